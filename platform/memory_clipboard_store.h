// The clipboard store kept in this process's memory: the default store, and the one tests use.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clipboard_store.h"

namespace platform {

class MemoryClipboardStore : public ClipboardStore {
public:
    bool acquire() override;
    void release() override;
    std::vector<std::uint32_t> formats() override;
    std::optional<Octets> data(std::uint32_t format) override;
    bool empty() override;
    bool put(std::uint32_t format, Octets octets) override;

    // Test hooks.
    // While set, another window holds the clipboard: acquire() fails.
    void holdElsewhere(bool held) { heldElsewhere_ = held; }
    // While set, empty() and put() are refused.
    void refuseChanges(bool refuse) { refuseChanges_ = refuse; }
    // Places a format whose data is no memory block (as a bitmap is): listed, without octets.
    void putWithoutMemoryBlock(std::uint32_t format);
    // Whether a window of this program holds the clipboard now.
    bool acquired() const { return acquired_; }

private:
    struct Entry {
        std::uint32_t format;
        std::optional<Octets> octets;
    };
    Entry& entryFor(std::uint32_t format);

    std::vector<Entry> entries_;
    bool acquired_ = false;
    bool heldElsewhere_ = false;
    bool refuseChanges_ = false;
};

}  // namespace platform
