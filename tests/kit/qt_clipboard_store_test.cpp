// The clipboard store over Qt's clipboard (the offscreen platform's): what the program places
// reads back exactly; "Byte String" and text travel through MIME types another copy of the
// program reads; foreign MIME types are listed as registered names.
#include "qt_clipboard_store.h"

#include "platform/clipboard.h"
#include "platform/code_page.h"
#include "platform/data_limit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using platform::Octets;
using platform::QtClipboardStore;

namespace {

// Registered by name in several tests; each test expects the same name to give the same id and
// MIME type.
const std::u16string byteStringName = u"Byte String";

// Encodes each UTF-16 unit low octet first and adds a two-octet terminator, the layout of
// UNICODETEXT data: u"ab" gives 61 00 62 00 00 00, six octets.
Octets Utf16le(const std::u16string& text) {
    Octets octets;
    for (char16_t c : text) {
        octets.push_back(static_cast<std::uint8_t>(c & 0xFF));
        octets.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    octets.push_back(0);
    octets.push_back(0);
    return octets;
}

QByteArray Bytes(const Octets& octets) {
    return QByteArray(reinterpret_cast<const char*>(octets.data()), static_cast<qsizetype>(octets.size()));
}

}  // namespace

TEST(QtClipboardStore, PlacedFormatsReadBackInOrderAndReachOtherPrograms) {
    QtClipboardStore store;
    const std::uint32_t byteString = platform::registerClipboardFormat(byteStringName);
    // Zero octets at both ends and high octets, so any text conversion or cut at a zero octet
    // would change what reads back.
    const Octets value = {0x00, 0x11, 0x80, 0xFF, 0x00};
    const Octets text = Utf16le(u"0011 鍵");
    ASSERT_TRUE(store.acquire());
    ASSERT_TRUE(store.empty());
    EXPECT_TRUE(store.formats().empty());
    ASSERT_TRUE(store.put(byteString, value));
    ASSERT_TRUE(store.put(platform::CF_UNICODETEXT, text));
    store.release();

    // After release the store lists formats in the order they were placed, and reads back each one
    // octet for octet; TEXT was not placed, so data() has none.
    EXPECT_EQ(store.formats(), (std::vector<std::uint32_t>{byteString, platform::CF_UNICODETEXT}));
    EXPECT_EQ(store.data(byteString), value);
    EXPECT_EQ(store.data(platform::CF_UNICODETEXT), text);
    EXPECT_FALSE(store.data(platform::CF_TEXT).has_value());

    // Both formats sit in one QMimeData on the system clipboard.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QString::fromUtf16(u"0011 鍵"));
    // The registered name becomes a MIME type with its blank percent-encoded; UNICODETEXT travels
    // as text/plain, without its terminator.
    EXPECT_EQ(mime->data("application/x-vantaro-Byte%20String"), Bytes(value));

    // Another copy of the program (a second store) reads them as its own formats.
    QGuiApplication::clipboard()->setMimeData(nullptr);
    auto* foreign = new QMimeData;
    foreign->setData("application/x-vantaro-Byte%20String", Bytes(value));
    foreign->setText("ab");
    QGuiApplication::clipboard()->setMimeData(foreign);
    // The custom type maps back to byteString and text/plain to UNICODETEXT; the order is not
    // asserted, hence the search.
    const auto formats = store.formats();
    EXPECT_EQ(formats.size(), 2u);
    EXPECT_NE(std::find(formats.begin(), formats.end(), byteString), formats.end());
    EXPECT_EQ(store.data(byteString), value);
    // Text offered by another source comes back as UTF-16LE with the terminator, as the program
    // places it.
    EXPECT_EQ(store.data(platform::CF_UNICODETEXT), Utf16le(u"ab"));
}

// TEXT placed alone is decoded from the ANSI code page into text/plain, while the store still
// lists TEXT and returns the octets as placed, terminator included.
TEST(QtClipboardStore, AnsiTextPlacedByTheProgramBecomesPlainText) {
    QtClipboardStore store;
    const std::string ansi = platform::wideToMultiByte(platform::CP_ACP, u"ＡＢ12");
    Octets octets(ansi.begin(), ansi.end());
    octets.push_back(0);
    ASSERT_TRUE(store.empty());
    ASSERT_TRUE(store.put(platform::CF_TEXT, octets));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(u"ＡＢ12"));
    EXPECT_EQ(store.formats(), std::vector<std::uint32_t>{platform::CF_TEXT});
    EXPECT_EQ(store.data(platform::CF_TEXT), octets);

    // UNICODETEXT placed as well wins the text/plain.
    ASSERT_TRUE(store.put(platform::CF_UNICODETEXT, Utf16le(u"unicode")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "unicode");
    // empty() clears the system clipboard as well, so its text is then empty.
    ASSERT_TRUE(store.empty());
    EXPECT_TRUE(store.formats().empty());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// A foreign MIME type is listed as a registered format id at or above firstRegisteredFormat; the
// selection-protocol targets are left out, so only one format is listed.
TEST(QtClipboardStore, ForeignTypesAreRegisteredNamesAndTheListingFollowsChanges) {
    QtClipboardStore store;
    auto* mime = new QMimeData;
    mime->setData("image/png", QByteArray("\x89PNG", 4));
    // What an X11 clipboard reports of the selection protocol is no data.
    for (const char* target : {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS"}) mime->setData(target, "x");
    QGuiApplication::clipboard()->setMimeData(mime);
    const std::uint32_t png = platform::registerClipboardFormat(u"image/png");
    EXPECT_GE(png, platform::firstRegisteredFormat);
    EXPECT_EQ(store.formats(), std::vector<std::uint32_t>{png});
    EXPECT_EQ(store.data(png), (Octets{0x89, 'P', 'N', 'G'}));

    // The store has not acquired here, so each formats() call lists the clipboard as it stands:
    // after setText only UNICODETEXT, after clear nothing.
    QGuiApplication::clipboard()->setText("fresh");
    EXPECT_EQ(store.formats(), std::vector<std::uint32_t>{platform::CF_UNICODETEXT});
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(store.formats().empty());
}

// Both text formats map to text/plain, and text/plain with a charset parameter maps back to
// UNICODETEXT; a predefined format such as CF_DSPTEXT gets a type built from its id; 0 and an id
// never registered get no type.
TEST(QtClipboardStore, MimeTypesOfFormats) {
    const std::uint32_t byteString = platform::registerClipboardFormat(byteStringName);
    EXPECT_EQ(QtClipboardStore::mimeTypeOf(byteString), "application/x-vantaro-Byte%20String");
    EXPECT_EQ(QtClipboardStore::formatOfMimeType("application/x-vantaro-Byte%20String"), byteString);
    EXPECT_EQ(QtClipboardStore::mimeTypeOf(platform::CF_UNICODETEXT), "text/plain");
    EXPECT_EQ(QtClipboardStore::mimeTypeOf(platform::CF_TEXT), "text/plain");
    EXPECT_EQ(QtClipboardStore::formatOfMimeType("text/plain;charset=utf-8"), platform::CF_UNICODETEXT);
    EXPECT_EQ(QtClipboardStore::mimeTypeOf(platform::CF_DSPTEXT), "application/x-vantaro-cf-129");
    EXPECT_EQ(QtClipboardStore::formatOfMimeType("application/x-vantaro-cf-129"), platform::CF_DSPTEXT);
    EXPECT_TRUE(QtClipboardStore::mimeTypeOf(0).isEmpty());
    EXPECT_TRUE(QtClipboardStore::mimeTypeOf(0xBFFF + 0x3000).isEmpty()) << "an id never registered";
}

namespace {

// Another program's data as Qt hands it to the store: every read of a format's data counted.
class CountingMimeData : public QMimeData {
public:
    // Mutable because retrieveData is const; it counts every data fetch Qt makes through this
    // object.
    mutable int reads = 0;

protected:
    // QMimeData::data reaches the stored bytes through this hook, so counting here and delegating
    // sees each read without changing what is returned.
    QVariant retrieveData(const QString& type, QMetaType metaType) const override {
        ++reads;
        return QMimeData::retrieveData(type, metaType);
    }
};

}  // namespace

TEST(QtClipboardStore, ForeignFormatsAreListedWithoutReadingAndReadOnDemandUpToTheLimit) {
    QtClipboardStore store;
    const std::uint32_t png = platform::registerClipboardFormat(u"image/png");
    const std::uint32_t big = platform::registerClipboardFormat(u"application/x-big");
    auto* mime = new CountingMimeData;
    mime->setData("image/png", QByteArray("\x89PNG", 4));
    // One octet above maxDataOctets, so no limit the platform allows can take it.
    mime->setData("application/x-big", QByteArray(static_cast<qsizetype>(platform::maxDataOctets) + 1, 'x'));
    mime->setText("00ff");
    QGuiApplication::clipboard()->setMimeData(mime);

    const auto formats = store.formats();
    EXPECT_EQ(formats.size(), 3u);
    for (std::uint32_t format : {png, big, platform::CF_UNICODETEXT}) {
        EXPECT_NE(std::find(formats.begin(), formats.end(), format), formats.end()) << format;
        // Listing uses type names alone, so no format's data is held yet and reads stays zero.
        EXPECT_FALSE(store.dataAtHand(format)) << format;
    }
    EXPECT_EQ(mime->reads, 0) << "listing read data";

    // Read when asked for, under a limit; above it refused.
    using Status = platform::ClipboardRead::Status;
    // The limit is inclusive: png's 4 octets pass at 4 and fail at 3; "00ff" as UTF-16LE is 4×2+2
    // = 10 octets, within 64 but over 4; a refused read carries no octets; gif is registered but
    // not offered, so it is absent.
    const struct {
        std::uint32_t format;
        std::size_t limit;
        Status status;
        Octets octets;
    } cases[] = {
        {png, 4, Status::ok, {0x89, 'P', 'N', 'G'}},
        {png, 3, Status::tooLarge, {}},
        {platform::CF_UNICODETEXT, 64, Status::ok, Utf16le(u"00ff")},
        {platform::CF_UNICODETEXT, 4, Status::tooLarge, {}},
        {big, platform::maxDataOctets, Status::tooLarge, {}},
        {platform::registerClipboardFormat(u"image/gif"), 64, Status::absent, {}},
    };
    for (const auto& c : cases) {
        const platform::ClipboardRead read = store.read(c.format, c.limit);
        EXPECT_EQ(read.status, c.status) << c.format << " limit " << c.limit;
        EXPECT_EQ(read.octets, c.octets) << c.format << " limit " << c.limit;
    }
    // data() takes no limit and still refuses big, since it is above the platform's limit.
    EXPECT_FALSE(store.data(big).has_value()) << "above the platform's limit";
}

TEST(QtClipboardStore, TheClipboardFunctionsLeaveForeignSizesUnknownAndReadThemOnRequest) {
    platform::setClipboardStore(std::make_unique<QtClipboardStore>());
    auto* mime = new CountingMimeData;
    mime->setText("00ff");
    QGuiApplication::clipboard()->setMimeData(mime);
    ASSERT_TRUE(platform::openClipboard(nullptr));
    std::vector<std::uint32_t> listed;
    // enumClipboardFormats(0) gives the first format and each call with the last one gives the
    // next, until 0; offered text alone yields UNICODETEXT plus TEXT and OEMTEXT derived from it.
    for (std::uint32_t f = platform::enumClipboardFormats(0); f != 0; f = platform::enumClipboardFormats(f))
        listed.push_back(f);
    EXPECT_EQ(listed, (std::vector<std::uint32_t>{platform::CF_UNICODETEXT, platform::CF_TEXT, platform::CF_OEMTEXT}));
    for (std::uint32_t f : listed) EXPECT_FALSE(platform::clipboardDataSizeKnown(f)) << f;
    EXPECT_EQ(mime->reads, 0);
    // TEXT converted from the other program's text, with its terminator.
    const platform::ClipboardRead text = platform::copyClipboardData(platform::CF_TEXT, 16);
    EXPECT_EQ(text.status, platform::ClipboardRead::Status::ok);
    EXPECT_EQ(text.octets, (Octets{'0', '0', 'f', 'f', 0}));
    EXPECT_EQ(platform::copyClipboardData(platform::CF_TEXT, 4).status, platform::ClipboardRead::Status::tooLarge);
    platform::closeClipboard();
    // Leaves no store installed for the tests that follow.
    platform::setClipboardStore(nullptr);
}

// The text a paste takes is decoded as it travelled: UTF-8 (its ASCII widened sixteen octets at
// a time, the rest through Qt's decoder), Latin-1 for STRING; above the limit, or empty, none.
TEST(QtClipboardStore, PastedTextIsDecodedAsItTravelled) {
    QtClipboardStore store;
    // 17 octets repeated 61 times is 1037, which is 64 blocks of sixteen plus 13, so the fast
    // ASCII path also ends on a partial block.
    const QByteArray ascii = QByteArray("0123456789abcdef ").repeated(61);  // 1037 octets
    struct Case {
        const char* label;
        const char* type;
        QByteArray octets;
        std::size_t limit;
        std::optional<QString> text;
    };
    // A lone lead octet followed by ASCII digits becomes one U+FFFD; STRING is read as Latin-1;
    // exactly 1037 octets pass a limit of 1037 but not 1036; empty data gives no text rather than
    // an empty one.
    const Case cases[] = {
        {"ASCII", "text/plain", ascii, 4096, QString::fromLatin1(ascii)},
        {"ASCII, then other characters", "text/plain", ascii + "鍵 é" + ascii, 4096,
         QString::fromLatin1(ascii) + QString::fromUtf16(u"鍵 é") + QString::fromLatin1(ascii)},
        {"a character cut short", "text/plain", ascii + "\xE9" "00", 4096,
         QString::fromLatin1(ascii) + QChar(0xFFFD) + QStringLiteral("00")},
        {"Latin-1", "STRING", ascii + "\xE9\xFF", 4096, QString::fromLatin1(ascii) + QString::fromUtf16(u"éÿ")},
        {"exactly the limit", "text/plain", ascii, 1037, QString::fromLatin1(ascii)},
        {"above the limit", "text/plain", ascii, 1036, std::nullopt},
        {"empty", "text/plain", QByteArray(), 4096, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* mime = new QMimeData;
        mime->setData(c.type, c.octets);
        QGuiApplication::clipboard()->setMimeData(mime);
        // Each case acquires afresh, so text() reads the clipboard just set.
        ASSERT_TRUE(store.acquire());
        EXPECT_EQ(store.text(c.limit), c.text);
        store.release();
    }
}

// An opening reads from the clipboard it listed: once another program copies, that opening
// takes nothing, not even what the new owner offers; the next opening reads afresh.
TEST(QtClipboardStore, AnOpeningReadsNothingOnceTheClipboardChanged) {
    QtClipboardStore store;
    auto* first = new QMimeData;
    first->setText("aaaa");
    QGuiApplication::clipboard()->setMimeData(first);
    ASSERT_TRUE(store.acquire());
    EXPECT_EQ(store.formats(), std::vector<std::uint32_t>{platform::CF_UNICODETEXT});
    auto* second = new QMimeData;
    second->setText("bbbb");
    // Once another owner replaces the listed data, this opening returns no text, no formats and an
    // absent read, even though "bbbb" is on offer; a new acquire reads it.
    QGuiApplication::clipboard()->setMimeData(second);
    EXPECT_EQ(store.text(64), std::nullopt);
    EXPECT_TRUE(store.formats().empty());
    EXPECT_EQ(store.read(platform::CF_UNICODETEXT, 64).status, platform::ClipboardRead::Status::absent);
    store.release();
    ASSERT_TRUE(store.acquire());
    EXPECT_EQ(store.text(64), QStringLiteral("bbbb"));
    store.release();
}
