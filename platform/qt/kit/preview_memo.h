// A read-only multi-line preview for long texts (the copy dialogs' previews of values up to
// megabytes). It wraps words at the viewport's width as a memo does, but lays out only by
// summing character advances and draws only the visible lines, so a text of millions of
// characters on one line costs milliseconds (Qt's text layout needs seconds for such a line).
//
// The text is stored as the text controls store it (CleanControlText: cut at the first U+0000,
// each "\r\n" or "\r" one "\n"). The vertical scroll bar is always shown; the wheel, the arrow
// and page keys scroll. There is no selection and no caret.
#pragma once

#include "kit/controls.h"

#include <QAbstractScrollArea>

#include <array>
#include <vector>

namespace kit {

class PreviewMemo : public QAbstractScrollArea, public Control {
public:
    PreviewMemo(QWidget* parent, const QString& name);

    QString Text() const { return text_; }
    void SetText(const QString& text);
    // The visual lines as the current width wraps the text (for tests).
    QStringList Lines() const;
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // The first visible line.
    int TopLine() const;

protected:
    void ApplyColor(const QColor& color) override;
    QWidget* CursorWidget() const override { return viewport(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Line {
        int start;
        int length;  // without the line break
    };
    void Rewrap();
    void UpdateScrollBar();
    qreal Advance(char32_t c);
    qreal TabWidth();
    int TextWidth() const;
    int LineHeight() const;

    QString text_;
    std::vector<Line> lines_;
    std::array<qreal, 128> asciiAdvance_{};
    bool asciiKnown_ = false;
    std::vector<std::pair<char32_t, qreal>> otherAdvance_;  // sorted by character
};

}  // namespace kit
