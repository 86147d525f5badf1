// The clipboard store over Qt's clipboard (the offscreen platform's): what the program places
// reads back exactly; "Byte String" and text travel through MIME types another copy of the
// program reads; foreign MIME types are listed as registered names.
#include "qt_clipboard_store.h"

#include "platform/code_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <algorithm>

using platform::Octets;
using platform::QtClipboardStore;

namespace {

const std::u16string byteStringName = u"Byte String";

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
    const Octets value = {0x00, 0x11, 0x80, 0xFF, 0x00};
    const Octets text = Utf16le(u"0011 鍵");
    ASSERT_TRUE(store.acquire());
    ASSERT_TRUE(store.empty());
    EXPECT_TRUE(store.formats().empty());
    ASSERT_TRUE(store.put(byteString, value));
    ASSERT_TRUE(store.put(platform::CF_UNICODETEXT, text));
    store.release();

    EXPECT_EQ(store.formats(), (std::vector<std::uint32_t>{byteString, platform::CF_UNICODETEXT}));
    EXPECT_EQ(store.data(byteString), value);
    EXPECT_EQ(store.data(platform::CF_UNICODETEXT), text);
    EXPECT_FALSE(store.data(platform::CF_TEXT).has_value());

    // Both formats sit in one QMimeData on the system clipboard.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), QString::fromUtf16(u"0011 鍵"));
    EXPECT_EQ(mime->data("application/x-vantaro-Byte%20String"), Bytes(value));

    // Another copy of the program (a second store) reads them as its own formats.
    QGuiApplication::clipboard()->setMimeData(nullptr);
    auto* foreign = new QMimeData;
    foreign->setData("application/x-vantaro-Byte%20String", Bytes(value));
    foreign->setText("ab");
    QGuiApplication::clipboard()->setMimeData(foreign);
    const auto formats = store.formats();
    EXPECT_EQ(formats.size(), 2u);
    EXPECT_NE(std::find(formats.begin(), formats.end(), byteString), formats.end());
    EXPECT_EQ(store.data(byteString), value);
    EXPECT_EQ(store.data(platform::CF_UNICODETEXT), Utf16le(u"ab"));
}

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
    ASSERT_TRUE(store.empty());
    EXPECT_TRUE(store.formats().empty());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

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

    QGuiApplication::clipboard()->setText("fresh");
    EXPECT_EQ(store.formats(), std::vector<std::uint32_t>{platform::CF_UNICODETEXT});
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(store.formats().empty());
}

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
