#pragma once
// Per-thread scratch memory for the digit routines: frames are taken and given back in
// stack order, so the arithmetic allocates from the heap only while the arena grows.

#include <cstddef>
#include <cstdint>

namespace quorvel::cells {

using cell_t = std::uint64_t;

// A block of uninitialised cells that lives until the frame is destroyed. Frames of one
// thread must be destroyed in the reverse order of their creation (plain scoping does that).
class ScratchFrame {
public:
    explicit ScratchFrame(std::size_t cells);
    ~ScratchFrame();
    ScratchFrame(const ScratchFrame&) = delete;
    ScratchFrame& operator=(const ScratchFrame&) = delete;

    cell_t* data() const noexcept { return data_; }
    // Hands out consecutive slices of the frame.
    cell_t* take(std::size_t cells) noexcept {
        cell_t* p = data_ + taken_;
        taken_ += cells;
        return p;
    }

private:
    cell_t* data_;
    std::size_t taken_ = 0;
    std::size_t savedBlock_;
    std::size_t savedOffset_;
};

}  // namespace quorvel::cells
