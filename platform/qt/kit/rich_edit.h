// Edit control holding plain text with per-character colours (the data fields).
//
// Positions count UTF-16 units; a line break is one character ("\r\n" and "\r" written into
// the control become one "\n"). Text written into it is cut at its first U+0000. Change runs
// for the user's edits and, synchronously, for every program write that changes the text;
// colour changes raise nothing. KeyPress sees only plain character input (Enter as 13);
// Backspace, Delete, Escape and shortcuts pass by it. Paste takes plain text only; the input
// method is off; the vertical scroll bar is always shown; Tab moves the focus. A right click
// runs MouseDown, then the control takes the focus and opens its popup menu.
//
// Editing as in the desktop's text fields: undo (Ctrl+Z) and redo (Ctrl+Shift+Z, Ctrl+Y);
// Ctrl+Left/Right move by words (with Shift they select), Ctrl+Backspace and Ctrl+Delete
// delete to where those would move. A word is a run of letters and digits (a field's digits
// are one word); every other character separates words. Where the window system has a
// primary selection (X11), the text the user selects with the mouse or the keys is offered as
// it (read when another program asks), and a middle click pastes it at the pointer. The caret
// and the selection's ends never stand between the two halves of a surrogate pair.
//
// Long texts: the fields hold up to tens of millions of characters in a fixed-pitch font, so
// the control lays nothing out. The text is one string; every character takes one cell, a row
// holds as many cells as the width allows (an even number, so that no octet is split), and
// lines wrap anywhere. Rows are counted by arithmetic (a table of line starts only when the
// text has line breaks), the scroll bar counts rows, and a paint draws the visible rows only.
// Colours are kept as runs. So an edit costs a move of the characters after it, and a paint
// costs what is on screen, whatever the length of the text.
#pragma once

#include "kit/controls.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>

#include <functional>
#include <optional>
#include <vector>

namespace kit {

class PopupMenu;

// Where paste() and Ctrl+V take their text from: nullopt when the clipboard offers none. By
// default the system clipboard through Qt; the program installs one that gives up on another
// program that does not answer in time, where Qt would wait for it on the GUI thread.
using PasteSource = std::function<std::optional<QString>()>;
void SetPasteSource(PasteSource source);
// Where a middle click takes its text from: the primary selection, nullopt when none is
// offered (the field then stays as it was). By default Qt's selection clipboard, where the
// platform has one.
void SetSelectionPasteSource(PasteSource source);

class RichEdit : public QAbstractScrollArea, public Control {
public:
    RichEdit(QWidget* parent, const QString& name);

    // The whole text: shares the control's own string, so it costs nothing to take.
    QString Text() const { return text_; }
    // Text written in is taken by value: a caller's temporary moves in and is not shared (a
    // later rewrite in place would copy it).
    void SetText(QString text);
    void Clear() { SetText(QString()); }
    int TextLength() const { return static_cast<int>(text_.size()); }

    int SelStart() const { return static_cast<int>(qMin(anchor_, caret_)); }
    int SelLength() const { return static_cast<int>(qAbs(caret_ - anchor_)); }
    // Puts the caret at `start` with nothing selected.
    void SetSelStart(int start);
    // Selects `length` characters from the selection's start.
    void SetSelLength(int length);
    void SelectAll();
    QString SelText() const;
    // Replaces the selection (or inserts at the caret); the caret ends after the new text.
    void SetSelText(QString text);
    // Lets `rewrite` change the text in place: it returns the first position it changed, or
    // -1 when it changed nothing, and it changes only [from, to): what stands before `from`
    // stays, and what stands from `to` on stays in order (moved by the change in length).
    // Every colour goes back to the default when the text changed, as after SetText(); the
    // caret is kept where it fits. For rewrites of long texts that must not copy them (the
    // field clean-up). Run from the Change of the user's edit, it is part of that edit: one
    // undo step takes both back. Otherwise it is a program write and ends the undo history.
    void RewriteText(qsizetype from, qsizetype to, const std::function<qsizetype(QString&)>& rewrite);

    // Text colour of the selection, of a range, and of one character.
    void SetSelColor(TColor color);
    void SetRangeColor(int start, int length, TColor color);
    TColor CharColor(int position) const;
    // Resets the whole text's colours to the control's default.
    void ResetDefaultAttributes();
    // Groups the writes and colour changes up to the matching EndUpdate(): the view is brought
    // up to date once, at the end. Nestable. Change events still run at each write.
    void BeginUpdate();
    void EndUpdate();
    // The default text colour (the system window-text colour).
    void SetDefaultTextColor(TColor color);

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    PopupMenu* Popup() const { return popup_; }
    void SetPopupMenu(PopupMenu* popup) { popup_ = popup; }

    // The editing actions behind the keys, as the user's own edits (a read-only control only
    // copies and selects).
    void selectAll() { SelectAll(); }
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();
    // Inserts text at the caret, replacing the selection, as the user's edit (what a paste of
    // that text does).
    void insertPlainText(QString text);

    // The view: the number of cells in a row and of rows in the text, the first row shown,
    // the position under a point of the viewport, and where the caret is drawn.
    int Columns() const { return columns_; }
    qsizetype RowCount() const;
    qsizetype TopRow() const;
    int PositionAt(const QPoint& point) const;
    QRect CaretRect() const;

    NotifyEvent OnChange;
    KeyPressEvent OnKeyPress;
    MouseEvent OnMouseDown;

protected:
    QWidget* CursorWidget() const override { return viewport(); }
    void ApplyColor(const QColor& color) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    struct ColorRun {
        qsizetype start;
        qsizetype end;
        TColor color;
    };
    // One step of the undo history: `inserted` characters at `position` replaced `removed`.
    struct UndoStep {
        qsizetype position;
        qsizetype inserted;
        QString removed;
        bool typing;  // typed characters, merged with the typing next to them
    };
    // Program: a write from code; User: the user's edit; Typing: typed characters; History:
    // an undo or a redo.
    enum class Edit { Program, User, Typing, History };

    // Replaces [from, to) by `text` (already cleaned), the caret after it; colours and undo
    // follow. Returns false when nothing changed. The text is taken over, so that a long text
    // replacing the whole field is not shared with its caller (a rewrite in place would copy
    // it).
    bool Replace(qsizetype from, qsizetype to, QString text, Edit kind);
    void ReplaceSelection(QString text, Edit kind);
    void TextChanged(bool hasLineBreaks);
    void RaiseChange(Edit kind);
    void MoveCaret(qsizetype position, bool keepAnchor);
    // A position between the halves of a surrogate pair moved after the pair (forward) or
    // before it; any other position as it is.
    qsizetype OutOfPair(qsizetype position, bool forward) const;
    void ClearColors();
    // A new text from the program: no colours, no undo history.
    void ResetHistory();
    // Undo and redo: the last step of one log applied, and the step that takes it back put
    // on the other.
    void StepHistory(std::vector<UndoStep>& from, std::vector<UndoStep>& to);
    void ClearRedo();
    void TrimHistory();

    // Words: the character at a position (a surrogate pair whole), its neighbours, and where
    // Ctrl+Right and Ctrl+Left go from a position.
    bool IsWordChar(qsizetype position) const;
    qsizetype NextChar(qsizetype position) const { return OutOfPair(position + 1, true); }
    qsizetype PreviousChar(qsizetype position) const { return OutOfPair(position - 1, false); }
    qsizetype NextWordStart(qsizetype position) const;
    qsizetype PreviousWordStart(qsizetype position) const;

    // The primary selection: the selection offered, and a middle click's paste.
    void OfferSelection();
    void PasteSelectionAt(const QPointF& point);
    void ShiftColors(qsizetype from, qsizetype removed, qsizetype inserted);

    // Layout arithmetic.
    void UpdateMetrics();
    void EnsureLayout() const;
    void ViewChanged();
    void UpdateScrollBar();
    void EnsureCaretVisible();
    int VisibleRows() const;
    qsizetype ParagraphOf(qsizetype position) const;
    qsizetype ParagraphEnd(qsizetype paragraph) const;
    qsizetype RowOf(qsizetype position) const;
    qsizetype ColumnOf(qsizetype position) const;
    qsizetype RowStart(qsizetype row) const;
    qsizetype RowEnd(qsizetype row) const;
    qsizetype PositionInRow(qsizetype row, qsizetype column) const;
    qsizetype PositionAtPoint(const QPointF& point) const;
    QRectF CellRect(qsizetype row, qsizetype column) const;
    void RepaintCaret();
    void StartBlinking();

    void PaintRow(QPainter& painter, qsizetype row, qreal y);
    // One character that is not plain ASCII, within its cell: narrowed to the cell's width
    // when it is wider (a full-width character), and clipped to the cell.
    void PaintCell(QPainter& painter, const QString& glyph, qreal advance, qreal x, qreal y);
    TColor ColorAt(qsizetype position, qsizetype* runEnd) const;

    QString text_;
    qsizetype anchor_ = 0;
    qsizetype caret_ = 0;
    qsizetype stickyColumn_ = -1;  // the column Up and Down keep, or -1
    std::vector<ColorRun> colors_;  // sorted, disjoint, none of the default colour
    bool pendingColorSet_ = false;  // a colour chosen for the next typed text
    TColor pendingColor_ = clWindowText;
    TColor textColor_ = clWindowText;
    std::vector<UndoStep> undo_;
    std::vector<UndoStep> redo_;  // the steps undone, the next to redo last
    qsizetype historyChars_ = 0;  // the removed characters the two logs keep
    // While the Change of the user's edit runs: the last undo step is that edit's, and a
    // rewrite joins it.
    bool joinEdit_ = false;

    // Layout: paragraph starts (the first is 0) and the first row of each; empty while the
    // text has no line break (one paragraph, its rows by division). Rebuilt lazily.
    mutable std::vector<qsizetype> paragraphs_;
    mutable std::vector<qsizetype> paragraphRows_;
    mutable bool layoutDirty_ = true;
    bool hasLineBreaks_ = false;
    int columns_ = 1;
    qreal cellWidth_ = 8;
    int lineHeight_ = 14;
    int ascent_ = 11;

    PopupMenu* popup_ = nullptr;
    bool readOnly_ = false;
    bool modified_ = false;
    int updates_ = 0;
    bool viewPending_ = false;
    bool caretOn_ = false;
    bool selecting_ = false;  // the left button is down in the text
    QPoint dragPoint_;
    QBasicTimer blink_;
    QBasicTimer autoScroll_;
};

}  // namespace kit
