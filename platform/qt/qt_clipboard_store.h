// The clipboard store over the system clipboard (Qt), installed by the desktop program.
//
// Format ids map to MIME types: UNICODETEXT (UTF-16LE with a 2-octet terminator) and the ANSI
// TEXT and OEMTEXT that the program places (code page text with a 1-octet terminator) to
// text/plain; a registered name to "application/x-vantaro-" and the percent-encoded UTF-8 name
// (a name that holds a "/" is a MIME type and stays as it is), so "Byte String" travels between
// two running copies of the program; other predefined ids to "application/x-vantaro-cf-<id>".
// MIME types of other programs appear as formats registered under the MIME type's name.
//
// The formats placed between one empty() and the next go into one QMimeData, set again after
// each put. While that data is on the clipboard, listing and reading return exactly what was
// placed, in order. Otherwise the listing reads every format (on X11 a transfer each) and is
// kept until the clipboard reports a change. acquire() always succeeds: the system clipboard
// is never held open.
#pragma once

#include "platform/clipboard_store.h"

#include <QMetaObject>
#include <QString>

class QMimeData;

namespace platform {

class QtClipboardStore : public ClipboardStore {
public:
    QtClipboardStore();
    ~QtClipboardStore() override;

    bool acquire() override { return true; }
    void release() override {}
    std::vector<std::uint32_t> formats() override;
    std::optional<Octets> data(std::uint32_t format) override;
    bool empty() override;
    bool put(std::uint32_t format, Octets octets) override;

    // The MIME type a format travels under; empty for one that cannot be placed.
    static QString mimeTypeOf(std::uint32_t format);
    // The format a MIME type of the clipboard is listed as (registering names as needed).
    static std::uint32_t formatOfMimeType(const QString& mimeType);

private:
    struct Entry {
        std::uint32_t format;
        Octets octets;
    };
    bool ownsClipboard() const;
    const std::vector<Entry>& current();
    void publish();

    std::vector<Entry> placed_;
    const QMimeData* placedData_ = nullptr;
    std::vector<Entry> listing_;
    bool listingValid_ = false;
    QMetaObject::Connection changed_;
};

}  // namespace platform
