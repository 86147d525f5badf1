#include "kit/events.h"

#include "kit/services.h"

#include <stdexcept>

namespace kit {

QString ExceptionText(const std::exception_ptr& error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        // Not one of ours: shown with an empty message.
    }
    // The box shows a message as a sentence.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

bool Guarded(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (...) {
        const QString text = ExceptionText(std::current_exception());
        try {
            services().ExceptionBox(text);
        } catch (...) {
            // The box itself failed; nothing more can be shown.
        }
        return false;
    }
}

QColor ToQColor(TColor color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

TColor FromQColor(const QColor& color) {
    return static_cast<TColor>(color.red()) | (static_cast<TColor>(color.green()) << 8) |
           (static_cast<TColor>(color.blue()) << 16);
}

}  // namespace kit
