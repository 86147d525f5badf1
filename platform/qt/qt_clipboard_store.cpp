#include "qt_clipboard_store.h"

#include "platform/code_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace platform {

namespace {

const QString privatePrefix = QStringLiteral("application/x-vantaro-");
const QString predefinedPrefix = QStringLiteral("application/x-vantaro-cf-");
const QString plainText = QStringLiteral("text/plain");

Octets utf16le(const QString& text) {
    Octets octets;
    octets.reserve(static_cast<std::size_t>(text.size()) * 2 + 2);
    for (const QChar c : text) {
        octets.push_back(static_cast<std::uint8_t>(c.unicode() & 0xFF));
        octets.push_back(static_cast<std::uint8_t>(c.unicode() >> 8));
    }
    octets.push_back(0);
    octets.push_back(0);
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

}  // namespace

QtClipboardStore::QtClipboardStore() {
    changed_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [this] {
        listingValid_ = false;
        if (QGuiApplication::clipboard()->mimeData() != placedData_) placedData_ = nullptr;
    });
}

QtClipboardStore::~QtClipboardStore() { QObject::disconnect(changed_); }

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

const std::vector<QtClipboardStore::Entry>& QtClipboardStore::current() {
    if (ownsClipboard()) return placed_;
    if (!listingValid_) {
        listing_.clear();
        if (const QMimeData* mime = QGuiApplication::clipboard()->mimeData()) {
            for (const QString& type : mime->formats()) {
                if (isSelectionProtocolTarget(type)) continue;
                const std::uint32_t format = formatOfMimeType(type);
                if (format == 0) continue;
                const bool listed = std::any_of(listing_.begin(), listing_.end(),
                                                [format](const Entry& e) { return e.format == format; });
                if (listed) continue;
                if (format == CF_UNICODETEXT) {
                    listing_.push_back({format, utf16le(mime->text())});
                } else {
                    const QByteArray bytes = mime->data(type);
                    listing_.push_back({format, Octets(bytes.begin(), bytes.end())});
                }
            }
        }
        listingValid_ = true;
    }
    return listing_;
}

std::vector<std::uint32_t> QtClipboardStore::formats() {
    std::vector<std::uint32_t> ids;
    for (const Entry& entry : current()) ids.push_back(entry.format);
    return ids;
}

std::optional<Octets> QtClipboardStore::data(std::uint32_t format) {
    for (const Entry& entry : current()) {
        if (entry.format == format) return entry.octets;
    }
    return std::nullopt;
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
    listingValid_ = false;
}

}  // namespace platform
