/*
 * Lays out and draws a read-only text that wraps at the viewport's width. SetText cleans the text
 * and calls Rewrap, which sums character advances against the width to split the text into (start,
 * length) lines and then sizes the scroll bar in lines. paintEvent draws only the lines from the
 * scroll bar's value down to the bottom of the viewport. Advances come from a cache filled on
 * first use: a table for ASCII and a sorted vector for other code points. A font change empties
 * the cache and rewraps; a resize rewraps too.
 */
#include "kit/preview_memo.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

constexpr int margin = 2;  // pixels between the frame and the text on each side

// Only space and tab count as blanks. A line may end after one, and one that overflows is kept
// rather than pushed to the next line.
bool isBreakAfter(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

PreviewMemo::PreviewMemo(QWidget* parent, const QString& name) : QAbstractScrollArea(parent), Control(this, clWindow) {
    setObjectName(name);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The scroll bar's value is a line index, so one step scrolls exactly one visual line.
    verticalScrollBar()->setSingleStep(1);
}

void PreviewMemo::SetText(const QString& text) {
    text_ = CleanControlText(text);
    Rewrap();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

QStringList PreviewMemo::Lines() const {
    QStringList lines;
    for (const Line& line : lines_) lines << text_.mid(line.start, line.length);
    return lines;
}

int PreviewMemo::TopLine() const { return verticalScrollBar()->value(); }

void PreviewMemo::ApplyColor(const QColor& color) {
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Base);
}

// The first call measures all 128 ASCII characters at once. Any other code point is measured once
// and then kept in otherAdvance_, which stays sorted by character because each new entry goes in
// at its lower_bound position.
qreal PreviewMemo::Advance(char32_t c) {
    if (!asciiKnown_) {
        const QFontMetricsF metrics(font());
        for (char16_t a = 0; a < 128; ++a) asciiAdvance_[a] = metrics.horizontalAdvance(QChar(a));
        asciiKnown_ = true;
    }
    if (c < 128) return asciiAdvance_[c];
    auto at = std::lower_bound(otherAdvance_.begin(), otherAdvance_.end(), c,
                               [](const auto& entry, char32_t key) { return entry.first < key; });
    if (at != otherAdvance_.end() && at->first == c) return at->second;
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&c, 1));
    otherAdvance_.insert(at, {c, advance});
    return advance;
}

// A tab stop is every eight space widths. A tab's advance is the distance to the next stop from
// the current x, computed where it is used.
qreal PreviewMemo::TabWidth() { return 8 * Advance(U' '); }

// At least 1, so a zero-width viewport still wraps one character per line instead of looping with
// a non-positive width.
int PreviewMemo::TextWidth() const { return std::max(1, viewport()->width() - 2 * margin); }

int PreviewMemo::LineHeight() const { return std::max(1, QFontMetrics(font()).lineSpacing()); }

// Greedy word wrap: a line ends after its last blank that fits, or before the first character
// that does not fit when it has no blank; a blank that overflows stays at the end of its line.
// A character pair (a surrogate pair) is never split.
void PreviewMemo::Rewrap() {
    lines_.clear();
    const qreal width = TextWidth();
    const int n = static_cast<int>(text_.size());
    const QChar* data = text_.constData();
    int start = 0;
    // The loop runs while start <= n, so an empty text gives one empty line and a text ending in
    // "\n" gets an empty last line.
    while (start <= n) {
        qreal x = 0;
        int lastBreak = -1;  // index just after the last blank of the line
        int i = start;
        int end = -1;
        while (i < n && data[i] != QLatin1Char('\n')) {
            char32_t c = data[i].unicode();
            int units = 1;
            if (QChar::isHighSurrogate(c) && i + 1 < n && data[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(data[i], data[i + 1]);
                units = 2;
            }
            // For example, with a space 5 px wide the tab width is 40. At x = 52 a tab advances 40
            // - 12 = 28, which brings x to 80.
            const qreal advance = c == U'\t' ? TabWidth() - std::fmod(x, TabWidth()) : Advance(c);
            // The check `i > start` keeps at least one character on every line, even one wider
            // than the viewport. The check on blanks lets a blank overflow the width and stay on
            // its line.
            if (x + advance > width && i > start && !isBreakAfter(data[i].unicode())) {
                // Example with 10 px characters and width 50, text "ab cd ef": lastBreak becomes 3
                // after "ab " and 6 after "cd ". The space at index 5 overflows but is a blank, so
                // it stays. "e" overflows, so the line is "ab cd " (0, 6) and the next line starts
                // at 6 with "ef".
                end = lastBreak > start ? lastBreak : i;
                break;
            }
            x += advance;
            i += units;
            if (isBreakAfter(data[i - 1].unicode())) lastBreak = i;
        }
        if (end < 0) {
            lines_.push_back({start, i - start});
            // A line that ended at a "\n" or at the text's end skips one unit, and the break
            // itself is in no line. A wrapped line (the else branch) has no break to skip.
            start = i + 1;  // past the line break (or past the end)
        } else {
            lines_.push_back({start, end - start});
            start = end;
        }
    }
    UpdateScrollBar();
}

void PreviewMemo::UpdateScrollBar() {
    // The page is the number of whole lines that fit. The range stops where the last page is full,
    // so the scroll bar's value is the top line.
    const int visible = std::max(1, (viewport()->height() - 2 * margin) / LineHeight());
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(visible);
    bar->setRange(0, std::max(0, LineCount() - visible));
}

void PreviewMemo::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const QFontMetricsF metrics(font());
    const int height = LineHeight();
    const int top = TopLine();
    // The +1 covers a partly shown line at the bottom.
    const int visible = viewport()->height() / height + 1;
    for (int k = 0; k < visible && top + k < LineCount(); ++k) {
        const Line& line = lines_[top + k];
        const QString text = text_.mid(line.start, line.length);
        const qreal y = margin + k * height + metrics.ascent();
        if (!text.contains(QLatin1Char('\t'))) {
            painter.drawText(QPointF(margin, y), text);
            continue;
        }
        const QStringList pieces = text.split(QLatin1Char('\t'));
        qreal x = 0;
        for (qsizetype p = 0; p < pieces.size(); ++p) {
            // Each tab moves x to the next tab stop, as Rewrap measured it. Each piece is drawn at
            // its own x.
            if (p > 0) x += TabWidth() - std::fmod(x, TabWidth());
            painter.drawText(QPointF(margin + x, y), pieces[p]);
            x += metrics.horizontalAdvance(pieces[p]);
        }
    }
}

void PreviewMemo::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Rewrap();
}

void PreviewMemo::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Cached advances belong to the old font, so both caches are dropped before the rewrap
    // measures again.
    if (event->type() == QEvent::FontChange) {
        asciiKnown_ = false;
        otherAdvance_.clear();
        Rewrap();
    }
}

}  // namespace kit
