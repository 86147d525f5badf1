#include "qt_clipboard_store.h"

#include "platform/clipboard.h"
#include "platform/code_page.h"
#include "platform/data_limit.h"
#include "x_selection.h"

#include <QClipboard>
#include <QCursor>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

const QString privatePrefix = QStringLiteral("application/x-vantaro-");
const QString predefinedPrefix = QStringLiteral("application/x-vantaro-cf-");
const QString plainText = QStringLiteral("text/plain");

// The text's UTF-16 units as little-endian octets, with a zero unit after them.
Octets utf16le(const QString& text) {
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16 units are copied as little-endian octets");
    const auto units = static_cast<std::size_t>(text.size());
    Octets octets(units * 2 + 2, 0);
    std::memcpy(octets.data(), text.utf16(), units * 2);
    return octets;
}

// UTF-16LE units up to the first zero unit.
QString fromUtf16le(const Octets& octets) {
    QString text;
    for (std::size_t i = 0; i + 1 < octets.size(); i += 2) {
        const auto unit = static_cast<char16_t>(octets[i] | (octets[i + 1] << 8));
        if (unit == 0) break;
        text.append(QChar(unit));
    }
    return text;
}

// Code-page text up to the first zero octet.
QString fromAnsi(const Octets& octets) {
    const auto end = std::find(octets.begin(), octets.end(), std::uint8_t{0});
    const auto count = static_cast<std::size_t>(end - octets.begin());
    return QString::fromStdU16String(multiByteToWide(CP_ACP, octets.data(), count));
}

bool isText(std::uint32_t format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT; }

// Targets of the X11 selection protocol that the clipboard may report among the data types;
// they describe the transfer, not data that was copied.
bool isSelectionProtocolTarget(const QString& type) {
    return type == QLatin1String("TARGETS") || type == QLatin1String("MULTIPLE") ||
           type == QLatin1String("TIMESTAMP") || type == QLatin1String("SAVE_TARGETS");
}

// The types of the X11 selection that hold text, best first (the reader's text targets): the
// place of a type among them, their end for any other type.
std::vector<std::string>::const_iterator findTextType(const QString& type) {
    const auto& names = XSelectionReader::textTargets();
    return std::find_if(names.begin(), names.end(),
                        [&](const std::string& name) { return type == QLatin1String(name.c_str()); });
}

// A text type, or any other text/plain with a character set.
bool isTextType(const QString& type) {
    return findTextType(type) != XSelectionReader::textTargets().end() || type.startsWith(QLatin1String("text/plain;"));
}

// Other encodings of text that the selection may offer; their text comes through the above.
bool isOtherTextType(const QString& type) {
    return type == QLatin1String("TEXT") || type == QLatin1String("COMPOUND_TEXT");
}

int textRank(const QString& type) {
    return static_cast<int>(findTextType(type) - XSelectionReader::textTargets().begin());
}

// Widens octets to UTF-16 units of the same values, up to the first that is not ASCII when
// asciiOnly is set (Latin-1 and ASCII map that way); returns the count widened. Sixteen
// octets at a time where the processor has SSE2.
std::size_t widen(const std::uint8_t* in, std::size_t count, char16_t* out, bool asciiOnly) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (asciiOnly && _mm_movemask_epi8(block) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(block, zero));
    }
#endif
    for (; i < count && !(asciiOnly && in[i] >= 0x80); ++i) out[i] = in[i];
    return i;
}

// Text of a selection type as it travelled: Latin-1 for STRING, UTF-8 for the others. The
// text of a paste is mostly ASCII (hexadecimal digits), which is widened as it is; from the
// first octet that is not ASCII on, UTF-8 goes through Qt's decoder.
QString decodeText(const QString& type, const Octets& octets) {
    const std::size_t count = octets.size();
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    const bool latin1 = type == QLatin1String("STRING");
    const std::size_t ascii = widen(octets.data(), count, reinterpret_cast<char16_t*>(text.data()), !latin1);
    if (ascii == count) return text;
    text.truncate(static_cast<qsizetype>(ascii));
    // A character starts where ASCII ends; its units fit in the room the octets took.
    text.append(QString::fromUtf8(reinterpret_cast<const char*>(octets.data()) + ascii,
                                  static_cast<qsizetype>(count - ascii)));
    return text;
}

using Selection = QtClipboardStore::Selection;

XSelectionReader::Selection readerSelection(Selection selection) {
    return selection == Selection::clipboard ? XSelectionReader::Selection::clipboard
                                             : XSelectionReader::Selection::primary;
}

QClipboard::Mode modeOf(Selection selection) {
    return selection == Selection::clipboard ? QClipboard::Clipboard : QClipboard::Selection;
}

// Runs work on a worker thread and returns its result. The GUI thread meanwhile goes on with
// everything but user input, which waits until the work is done (so no handler runs in the
// middle of a clipboard operation); after a moment the cursor shows that the program waits.
// The work itself ends by its deadline.
template <class Work>
auto waitFor(Work work) -> decltype(work()) {
    decltype(work()) result{};
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return work();
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = work();
        done = true;
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    bool busy = false;
    QTimer cursor;
    cursor.setSingleShot(true);
    QObject::connect(&cursor, &QTimer::timeout, [&busy] {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        busy = true;
    });
    cursor.start(100);
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    cursor.stop();
    if (busy) QGuiApplication::restoreOverrideCursor();
    return result;
}

}  // namespace

QtClipboardStore::QtClipboardStore() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) reader_ = XSelectionReader::connect();
    changed_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] {
        // What an opening listed is no longer the clipboard's: it reads nothing more.
        if (listed_) loseOwner();
        forget();
        if (QGuiApplication::clipboard()->mimeData() != placedData_) placedData_ = nullptr;
    });
}

QtClipboardStore::~QtClipboardStore() { QObject::disconnect(changed_); }

bool QtClipboardStore::acquire() {
    forget();
    open_ = true;
    openingOwner_.reset();
    listed_ = false;
    ownerLost_ = false;
    return true;
}

void QtClipboardStore::release() {
    forget();
    open_ = false;
    listed_ = false;
    ownerLost_ = false;
}

void QtClipboardStore::loseOwner() {
    if (open_) ownerLost_ = true;
}

void QtClipboardStore::forget() {
    offers_ = {};
    offersValid_ = false;
    reads_.clear();
    ++forgotten_;
}

QString QtClipboardStore::mimeTypeOf(std::uint32_t format) {
    if (isText(format)) return plainText;
    if (format == 0) return QString();
    if (format < firstRegisteredFormat) return predefinedPrefix + QString::number(format);
    const QString name = QString::fromStdU16String(registeredClipboardFormatName(format));
    if (name.isEmpty()) return QString();
    if (name.contains(QLatin1Char('/'))) return name;
    return privatePrefix + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

std::uint32_t QtClipboardStore::formatOfMimeType(const QString& mimeType) {
    if (mimeType == plainText || mimeType.startsWith(plainText + QLatin1Char(';'))) return CF_UNICODETEXT;
    if (mimeType.startsWith(predefinedPrefix)) {
        bool ok = false;
        const uint id = mimeType.mid(predefinedPrefix.size()).toUInt(&ok);
        if (ok && id != 0 && id < firstRegisteredFormat) return id;
    }
    QString name = mimeType;
    if (mimeType.startsWith(privatePrefix)) {
        name = QUrl::fromPercentEncoding(mimeType.mid(privatePrefix.size()).toLatin1());
    }
    return registerClipboardFormat(name.toStdU16String());
}

bool QtClipboardStore::ownsClipboard() const {
    return placedData_ != nullptr && QGuiApplication::clipboard()->mimeData() == placedData_;
}

bool QtClipboardStore::answeredLocally(Selection selection) const {
    if (!reader_) return true;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return selection == Selection::clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection();
}

QtClipboardStore::Listing QtClipboardStore::list(Selection selection) {
    Listing listing;
    std::vector<QString> types;
    if (!answeredLocally(selection)) {
        const auto deadline = clipboardDeadline();
        XSelectionReader* reader = reader_.get();
        const auto which = readerSelection(selection);
        const std::uint64_t before = forgotten_;
        const XSelectionReader::Targets targets =
            waitFor([reader, which, deadline] { return reader->targets(which, deadline); });
        // The clipboard changed while the owner was asked: its answer is of no use.
        if (selection == Selection::clipboard &&
            (forgotten_ != before || targets.status == XSelectionReader::Status::ownerChanged))
            loseOwner();
        if (forgotten_ != before || targets.status != XSelectionReader::Status::ok) return {};
        listing.owner = targets.owner;
        listing.remote = true;
        for (const std::string& name : targets.names) types.push_back(QString::fromStdString(name));
    } else if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData(modeOf(selection))) {
        // Listing the types reads no data.
        for (const QString& type : mime->formats()) types.push_back(type);
    }
    for (const QString& type : types) {
        if (isSelectionProtocolTarget(type) || isOtherTextType(type)) continue;
        const std::uint32_t format = isTextType(type) ? CF_UNICODETEXT : formatOfMimeType(type);
        if (format == 0) continue;
        auto& offers = listing.offers;
        const auto it = std::find_if(offers.begin(), offers.end(), [format](const Offer& o) { return o.format == format; });
        if (it == offers.end()) {
            offers.push_back({format, {type}});
        } else {
            it->types.push_back(type);
        }
    }
    for (Offer& offer : listing.offers) {
        if (offer.format == CF_UNICODETEXT)
            std::stable_sort(offer.types.begin(), offer.types.end(),
                             [](const QString& a, const QString& b) { return textRank(a) < textRank(b); });
    }
    return listing;
}

const std::vector<QtClipboardStore::Offer>& QtClipboardStore::offers() {
    if (offersValid_ || ownerLost_) return offers_.offers;
    offers_ = list(Selection::clipboard);
    // An opening reads from one owner: one listed after another in the same opening gives
    // nothing, as does every listing after one that the owner's change ended.
    if (offers_.remote && openingOwner_.value_or(offers_.owner) != offers_.owner) {
        loseOwner();
        offers_ = {};
    } else if (offers_.remote) {
        openingOwner_ = offers_.owner;
    }
    // Nothing offered may be an owner that did not answer yet: asked again next time.
    offersValid_ = !offers_.offers.empty();
    listed_ = listed_ || offersValid_;
    return offers_.offers;
}

ClipboardRead QtClipboardStore::fetch(Selection selection, const QString& type, std::uint64_t owner,
                                      std::size_t limit) {
    using Status = ClipboardRead::Status;
    if (answeredLocally(selection)) {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData(modeOf(selection));
        if (mime == nullptr || !mime->hasFormat(type)) return {};
        const QByteArray bytes = mime->data(type);
        if (static_cast<std::size_t>(bytes.size()) > limit) return {Status::tooLarge, {}};
        return {Status::ok, Octets(bytes.begin(), bytes.end())};
    }
    const auto deadline = clipboardDeadline();
    XSelectionReader* reader = reader_.get();
    const auto which = readerSelection(selection);
    const std::string target = type.toStdString();
    const std::uint64_t before = forgotten_;
    XSelectionReader::Data data = waitFor(
        [reader, which, target, owner, limit, deadline] { return reader->read(which, target, owner, limit, deadline); });
    if (data.status == XSelectionReader::Status::tooLarge) return {Status::tooLarge, {}};
    if (data.status == XSelectionReader::Status::ownerChanged) {
        if (selection == Selection::clipboard) {
            forget();
            loseOwner();
        }
        return {};
    }
    if (data.status != XSelectionReader::Status::ok || forgotten_ != before) return {};
    return {Status::ok, std::move(data.octets)};
}

ClipboardRead QtClipboardStore::readOffer(const Offer& offer, std::size_t limit) {
    using Status = ClipboardRead::Status;
    const QString type = offer.types.front();
    const bool text = offer.format == CF_UNICODETEXT;
    // Text travels as UTF-8 (or Latin-1), where a UTF-16 unit takes one to three octets.
    const std::size_t sourceLimit = text ? 3 * (limit / 2) + 3 : limit;
    ClipboardRead read = fetch(Selection::clipboard, type, offers_.owner, sourceLimit);
    if (read.status != Status::ok || !text) return read;
    Octets octets = utf16le(decodeText(type, read.octets));
    if (octets.size() > limit) return {Status::tooLarge, {}};
    return {Status::ok, std::move(octets)};
}

std::optional<QString> QtClipboardStore::text(std::size_t limit, Selection selection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (selection == Selection::primary && !clipboard->supportsSelection()) return std::nullopt;
    if (reader_ && answeredLocally(selection)) {
        // This program's own text, which Qt holds.
        const QMimeData* mime = clipboard->mimeData(modeOf(selection));
        if (mime == nullptr || !mime->hasText()) return std::nullopt;
        QString text = mime->text();
        if (text.isEmpty() || static_cast<std::size_t>(text.size()) > limit / 2) return std::nullopt;
        return text;
    }
    // The clipboard's offers of this opening, the primary selection's as they are now.
    Listing primary;
    if (selection == Selection::primary) {
        primary = list(selection);
    } else {
        offers();
    }
    const Listing& listing = selection == Selection::clipboard ? offers_ : primary;
    const auto offer = std::find_if(listing.offers.begin(), listing.offers.end(),
                                    [](const Offer& o) { return o.format == CF_UNICODETEXT; });
    if (offer == listing.offers.end()) return std::nullopt;
    const QString type = offer->types.front();
    const ClipboardRead read = fetch(selection, type, listing.owner, limit);
    if (read.status != ClipboardRead::Status::ok || read.octets.empty()) return std::nullopt;
    return decodeText(type, read.octets);
}

std::vector<std::uint32_t> QtClipboardStore::formats() {
    std::vector<std::uint32_t> ids;
    if (ownsClipboard()) {
        for (const Entry& entry : placed_) ids.push_back(entry.format);
    } else {
        for (const Offer& offer : offers()) ids.push_back(offer.format);
    }
    return ids;
}

bool QtClipboardStore::dataAtHand(std::uint32_t) { return ownsClipboard(); }

ClipboardRead QtClipboardStore::read(std::uint32_t format, std::size_t limit) {
    using Status = ClipboardRead::Status;
    if (ownsClipboard()) {
        for (const Entry& entry : placed_) {
            if (entry.format != format) continue;
            if (entry.octets.size() > limit) return {Status::tooLarge, {}};
            return {Status::ok, entry.octets};
        }
        return {};
    }
    // What was learned in this opening: the data, an absence (also one that did not come in
    // time), or a refusal under a limit no larger than this one.
    if (const auto it = reads_.find(format); it != reads_.end()) {
        const ClipboardRead& known = it->second;
        if (known.status == Status::absent) return {};
        if (known.status == Status::ok) {
            if (known.octets.size() > limit) return {Status::tooLarge, {}};
            return known;
        }
    }
    const auto& list = offers();
    const auto offer = std::find_if(list.begin(), list.end(), [format](const Offer& o) { return o.format == format; });
    if (offer == list.end()) return {};
    const std::uint64_t before = forgotten_;
    ClipboardRead result = readOffer(*offer, limit);
    // A read that ended with the owner's change is not kept for the next owner.
    if (result.status != Status::tooLarge && forgotten_ == before) reads_[format] = result;
    return result;
}

std::optional<Octets> QtClipboardStore::data(std::uint32_t format) {
    ClipboardRead result = read(format, maxDataOctets);
    if (result.status != ClipboardRead::Status::ok) return std::nullopt;
    return std::move(result.octets);
}

bool QtClipboardStore::empty() {
    placed_.clear();
    publish();
    return true;
}

bool QtClipboardStore::put(std::uint32_t format, Octets octets) {
    if (mimeTypeOf(format).isEmpty()) return false;
    if (!ownsClipboard()) placed_.clear();  // another program placed data since our empty()
    const auto it = std::find_if(placed_.begin(), placed_.end(), [format](const Entry& e) { return e.format == format; });
    if (it != placed_.end()) {
        it->octets = std::move(octets);
    } else {
        placed_.push_back({format, std::move(octets)});
    }
    publish();
    return true;
}

void QtClipboardStore::publish() {
    auto* mime = new QMimeData;
    // text/plain from UNICODETEXT when placed, else from TEXT, else from OEMTEXT.
    const Entry* text = nullptr;
    for (std::uint32_t preferred : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
        for (const Entry& entry : placed_) {
            if (text == nullptr && entry.format == preferred) text = &entry;
        }
    }
    if (text != nullptr) mime->setText(text->format == CF_UNICODETEXT ? fromUtf16le(text->octets) : fromAnsi(text->octets));
    for (const Entry& entry : placed_) {
        if (isText(entry.format)) continue;
        mime->setData(mimeTypeOf(entry.format),
                      QByteArray(reinterpret_cast<const char*>(entry.octets.data()),
                                 static_cast<qsizetype>(entry.octets.size())));
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    placedData_ = mime;
}

std::optional<QString> readClipboardText(std::size_t limit) {
    if (auto* store = dynamic_cast<QtClipboardStore*>(&clipboardStore())) return store->text(limit);
    // Any other store: its UNICODETEXT (or the text derived from its TEXT) up to the first
    // zero unit.
    const ClipboardRead read = copyClipboardData(CF_UNICODETEXT, limit);
    if (read.status != ClipboardRead::Status::ok) return std::nullopt;
    const std::size_t units = read.octets.size() / 2;
    QString text(static_cast<qsizetype>(units), Qt::Uninitialized);
    std::memcpy(text.data(), read.octets.data(), units * 2);
    if (const qsizetype end = text.indexOf(QChar(0)); end >= 0) text.truncate(end);
    if (text.isEmpty()) return std::nullopt;
    return text;
}

std::optional<QString> readPrimarySelectionText(std::size_t limit) {
    auto* store = dynamic_cast<QtClipboardStore*>(&clipboardStore());
    if (store == nullptr) return std::nullopt;
    return store->text(limit, QtClipboardStore::Selection::primary);
}

}  // namespace platform
