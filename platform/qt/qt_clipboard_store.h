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
// placed, in order. Another program's formats are listed from the types it offers, without
// reading their data (dataAtHand is false for them); read() fetches one when it is asked for,
// waiting until clipboardDeadline() at the latest, and refuses data above the limit without
// taking it whole. On X11 this goes through an XSelectionReader of its own on a worker thread,
// not through Qt's clipboard, whose transfers wait up to 5 s each on the GUI thread; meanwhile
// the GUI thread goes on painting (user input waits, a busy cursor shows after a moment). What
// is learned of another program's clipboard is kept from acquire() to release() (one opening):
// a format whose data did not come in time stays absent for that opening. acquire() always
// succeeds: the system clipboard is never held open.
#pragma once

#include "platform/clipboard_store.h"

#include <QMetaObject>
#include <QString>

#include <map>
#include <memory>
#include <string>

class QMimeData;

namespace platform {

class QtClipboardStore : public ClipboardStore {
public:
    QtClipboardStore();
    ~QtClipboardStore() override;

    bool acquire() override;
    void release() override;
    std::vector<std::uint32_t> formats() override;
    std::optional<Octets> data(std::uint32_t format) override;
    bool empty() override;
    bool put(std::uint32_t format, Octets octets) override;
    bool dataAtHand(std::uint32_t format) override;
    ClipboardRead read(std::uint32_t format, std::size_t limit) override;

    // The MIME type a format travels under; empty for one that cannot be placed.
    static QString mimeTypeOf(std::uint32_t format);
    // The format a MIME type of the clipboard is listed as (registering names as needed).
    static std::uint32_t formatOfMimeType(const QString& mimeType);

private:
    struct Entry {
        std::uint32_t format;
        Octets octets;
    };
    // A format of another program: the types it is offered under, best first.
    struct Offer {
        std::uint32_t format;
        std::vector<QString> types;
    };
    bool ownsClipboard() const;
    // Drops what was learned of another program's clipboard.
    void forget();
    const std::vector<Offer>& offers();
    ClipboardRead readOffer(const Offer& offer, std::size_t limit);
    void publish();

    std::vector<Entry> placed_;
    const QMimeData* placedData_ = nullptr;
    std::unique_ptr<class XSelectionReader> reader_;  // on X11 only
    // Another program's clipboard as learned in the current opening.
    std::vector<Offer> offers_;
    bool offersValid_ = false;
    std::map<std::uint32_t, ClipboardRead> reads_;  // by format; absent: did not come in time
    QMetaObject::Connection changed_;
};

}  // namespace platform
