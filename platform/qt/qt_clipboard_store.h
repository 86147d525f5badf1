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
// placed, in order; the same goes for whatever else this program put on the clipboard through
// Qt (a field's Ctrl+C), which Qt answers locally. Another program's formats are listed from
// the types it offers, without reading their data (dataAtHand is false for them); read()
// fetches one when it is asked for, waiting until clipboardDeadline() at the latest, and
// refuses data above the limit without taking it whole. On X11 this goes through an
// XSelectionReader of its own on a worker thread, not through Qt's clipboard, whose transfers
// wait up to 5 s each on the GUI thread; meanwhile the GUI thread goes on painting (user input
// waits, a busy cursor shows after a moment). What is learned of another program's clipboard
// is kept from acquire() to release() (one opening) and belongs to the owner it was learned
// of: a format whose data did not come in time stays absent for that opening, and once the
// owner changes nothing learned of the old one is used (the reads of that opening fail).
// acquire() always succeeds: the system clipboard is never held open.
#pragma once

#include "platform/clipboard_store.h"
#include "platform/data_limit.h"

#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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

    // The text a paste takes: the clipboard's (or the primary selection's) text when it holds
    // at most limit octets as it travels (its UTF-8 or Latin-1 octets from another program; two
    // octets a character for this program's own); nullopt when there is none, it is empty, it
    // is larger, it did not come in time or its owner changed meanwhile. Within an opening,
    // the clipboard's text is read from the owner the opening listed.
    enum class Selection { clipboard, primary };
    std::optional<QString> text(std::size_t limit, Selection selection = Selection::clipboard);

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
    // Another program's formats as learned at one time, and the owner they belong to.
    struct Listing {
        std::vector<Offer> offers;
        std::uint64_t owner = 0;
        bool remote = false;  // listed by our reader (owner holds its owner), not by Qt
    };
    bool ownsClipboard() const;
    // Whether Qt answers for the selection itself (this program placed what it holds, or there
    // is no reader of our own).
    bool answeredLocally(Selection selection) const;
    // Drops what was learned of another program's clipboard.
    void forget();
    // The owner that the current opening reads from has changed: it reads nothing more.
    void loseOwner();
    Listing list(Selection selection);
    const std::vector<Offer>& offers();
    // The data of a type of another program's selection, read from the owner of the listing.
    ClipboardRead fetch(Selection selection, const QString& type, std::uint64_t owner, std::size_t limit);
    ClipboardRead readOffer(const Offer& offer, std::size_t limit);
    void publish();

    std::vector<Entry> placed_;
    const QMimeData* placedData_ = nullptr;
    std::unique_ptr<class XSelectionReader> reader_;  // on X11 only
    // Another program's clipboard as learned in the current opening.
    Listing offers_;
    bool offersValid_ = false;
    std::uint64_t forgotten_ = 0;  // counts forget(): what a wait learned after one is dropped
    // The owner the current opening listed first, and whether it has changed since: then the
    // opening lists and reads nothing more.
    bool open_ = false;    // between acquire() and release()
    std::optional<std::uint64_t> openingOwner_;
    bool listed_ = false;  // the opening listed another program's formats
    bool ownerLost_ = false;
    std::map<std::uint32_t, ClipboardRead> reads_;  // by format; absent: did not come in time
    QMetaObject::Connection changed_;
};

// The text a paste takes from the clipboard, through the installed store: the text of the
// owner the current opening listed (the clipboard must be open), at most limit octets as it
// travels. Ctrl+V, the popup menu's paste and every other paste of text read through here.
std::optional<QString> readClipboardText(std::size_t limit = maxTextTransferOctets);
// The primary selection's text (a middle click pastes it), within the same bounds; nullopt
// where the system has no primary selection.
std::optional<QString> readPrimarySelectionText(std::size_t limit = maxTextTransferOctets);

}  // namespace platform
