// Rich-text edit control holding plain text with per-character colours (the data fields).
//
// Positions count UTF-16 units; a line break is one character ("\r\n" and "\r" written into
// the control become one "\n"). Text written into it is cut at its first U+0000. Change runs
// for the user's edits and, synchronously, for every program write that changes the text;
// colour changes raise nothing. KeyPress sees only plain character input (Enter as 13);
// Backspace, Delete, Escape and shortcuts pass by it. Paste takes plain text only; the input
// method is off; the vertical scroll bar is always shown; Tab moves the focus. A right click
// runs MouseDown, then the control takes the focus and opens its popup menu.
//
// Long texts: lines wrap anywhere (hexadecimal text has no word boundaries, and looking for
// one makes Qt's layout of a long paragraph quadratic); a program write replaces only the
// part of the text that differs; and BeginUpdate()/EndUpdate() group a text write and colour
// changes so that the paragraph is laid out once, at EndUpdate().
#pragma once

#include "kit/controls.h"

#include <QTextCursor>
#include <QTextEdit>

namespace kit {

class PopupMenu;

class RichEdit : public QTextEdit, public Control {
public:
    RichEdit(QWidget* parent, const QString& name);

    QString Text() const;
    void SetText(const QString& text);
    void Clear() { SetText(QString()); }
    int TextLength() const;

    int SelStart() const;
    int SelLength() const;
    // Puts the caret at `start` with nothing selected.
    void SetSelStart(int start);
    // Selects `length` characters from the selection's start.
    void SetSelLength(int length);
    void SelectAll();
    QString SelText() const;
    // Replaces the selection (or inserts at the caret); the caret ends after the new text.
    void SetSelText(const QString& text);

    // Text colour of the selection, of a range, and of one character.
    void SetSelColor(TColor color);
    void SetRangeColor(int start, int length, TColor color);
    TColor CharColor(int position) const;
    // Resets the whole text's character formatting to the control's default (nothing to do
    // when no colour was set since the last reset).
    void ResetDefaultAttributes();
    // Groups the writes and colour changes up to the matching EndUpdate() into one change of
    // the document, laid out once. Nestable. Change events still run at each write.
    void BeginUpdate();
    void EndUpdate();
    // The default text colour (the system window-text colour).
    void SetDefaultTextColor(TColor color);

    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly);
    bool Modified() const;
    void SetModified(bool modified);

    PopupMenu* Popup() const { return popup_; }
    void SetPopupMenu(PopupMenu* popup) { popup_ = popup; }

    NotifyEvent OnChange;
    KeyPressEvent OnKeyPress;
    MouseEvent OnMouseDown;

protected:
    QWidget* CursorWidget() const override { return viewport(); }
    void ApplyColor(const QColor& color) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Runs a change made by the program: Qt's signals are ignored meanwhile; Change follows
    // when the text differs.
    template <class F>
    void ProgramWrite(F&& write);
    void UserChanged();

    PopupMenu* popup_ = nullptr;
    int silent_ = 0;
    int updates_ = 0;
    QTextCursor updateCursor_;
    bool formatted_ = false;  // a colour was set since the last reset
    QString lastText_;
    TColor textColor_ = clWindowText;
};

}  // namespace kit
