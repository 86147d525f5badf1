// The component kit's controls: Qt widgets with the behaviour the forms are written against.
//
// Each control is its Qt widget plus the Control interface (name, enabling, focus, colour,
// cursor, bounds, font). Methods are UpperCamelCase so that they never hide Qt's own. Events are
// public members assigned by the form; a form still being described raises none (see Form).
// Writes from code raise the same Change or Click events as the user's edits where the forms
// rely on it; each class states which.
#pragma once

#include "kit/events.h"

#include <QCheckBox>
#include <QCursor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <optional>
#include <stdexcept>
#include <vector>

class QButtonGroup;

namespace kit {

class Form;

// Anything a handler can be told about as its sender.
class Component {
public:
    virtual ~Component() = default;
    virtual QString Name() const = 0;
};

enum class Cursor { Default, HourGlass };

class Control : public Component {
public:
    explicit Control(QWidget* self, TColor defaultColor = clBtnFace);

    QWidget* Widget() const { return self_; }
    QString Name() const override;
    void SetName(const QString& name);

    bool Enabled() const;
    void SetEnabled(bool enabled);
    bool Visible() const;
    void SetVisible(bool visible);
    // The focus as the control's window sees it: true for the window's focus child even while
    // another window is active (tests run windows that never become active).
    bool Focused() const;
    void SetFocus();
    bool TabStop() const;
    void SetTabStop(bool tabStop);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    kit::Cursor Cursor() const { return cursor_; }
    void SetCursor(kit::Cursor cursor);
    QString Hint() const;
    void SetHint(const QString& hint);
    void SetBounds(int left, int top, int width, int height);
    void SetFont(const QString& family, int pixelHeight);

    // The form the control sits on, or null.
    Form* ParentForm() const;

protected:
    // True while the parent form is still being described: no event is raised then.
    virtual bool Loading() const;
    template <class... Args, class... P>
    void Raise(const Event<Args...>& event, P&&... args) const {
        if (!Loading()) event(std::forward<P>(args)...);
    }
    // For handlers that Qt starts: through the dispatcher. False when the handler threw.
    template <class... Args, class... P>
    bool RaiseGuarded(const Event<Args...>& event, P&&... args) const {
        if (Loading() || !event) return true;
        return Guarded([&] { event(args...); });
    }
    virtual QWidget* CursorWidget() const { return self_; }
    // Paints the control's background; by default the window role, filled.
    virtual void ApplyColor(const QColor& color);
    void PaintRole(QPalette::ColorRole role, const QColor& color);
    // The key filter of the edits: only plain character input (printable characters, Enter as
    // 13) reaches KeyPress; Backspace, Delete, Escape and shortcuts pass by it. Returns true when
    // the key is to be dropped; else `text` holds the text to insert (the handler may change it).
    bool FilterKey(const KeyPressEvent& event, const QKeyEvent& key, QString& text);

private:
    QWidget* self_;
    std::optional<QCursor> savedCursor_;
    TColor color_;
    kit::Cursor cursor_ = kit::Cursor::Default;
};

// Push button. Click from the user or from Click(): the form's ModalResult takes the button's,
// then OnClick runs.
class Button : public QPushButton, public Control {
public:
    Button(QWidget* parent, const QString& name, const QString& caption = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    // The form's Enter key clicks the default button, Escape the cancel button.
    bool IsDefault() const { return default_; }
    void SetDefault(bool isDefault) { default_ = isDefault; }
    bool IsCancel() const { return cancel_; }
    void SetCancel(bool isCancel) { cancel_ = isCancel; }
    // A click from code: exceptions reach the caller.
    void Click();

    NotifyEvent OnClick;

private:
    int modalResult_ = mrNone;
    bool default_ = false;
    bool cancel_ = false;
};

class Label : public QLabel, public Control {
public:
    Label(QWidget* parent, const QString& name, const QString& caption = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
};

// Check box; Click runs for the user's toggles and for SetChecked() when the state changes.
class CheckBox : public QCheckBox, public Control {
public:
    CheckBox(QWidget* parent, const QString& name, const QString& caption = {});
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);
    NotifyEvent OnClick;

private:
    bool programmatic_ = false;
};

// Radio button, exclusive with its siblings; Click runs when it becomes checked, by the user
// or by SetChecked(true).
class RadioButton : public QRadioButton, public Control {
public:
    RadioButton(QWidget* parent, const QString& name, const QString& caption = {});
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);
    NotifyEvent OnClick;

private:
    bool programmatic_ = false;
};

// Single-line edit. Change runs for the user's edits and for SetText() when the text changes.
class Edit : public QLineEdit, public Control {
public:
    Edit(QWidget* parent, const QString& name, const QString& text = {});
    QString Text() const { return text(); }
    void SetText(const QString& text);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }
    // Typing accepts digits only (pasting is not checked), as a number-only edit.
    void SetNumbersOnly(bool numbersOnly) { numbersOnly_ = numbersOnly; }
    bool NumbersOnly() const { return numbersOnly_; }
    void SetRightAligned(bool right);

    NotifyEvent OnChange;
    KeyPressEvent OnKeyPress;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void ApplyColor(const QColor& color) override;

private:
    bool numbersOnly_ = false;
};

// Up-down arrows bound to an edit. The edit's text may hold anything: Position() reads it
// (digit-group commas allowed), clamps it to the range and remembers it; a text that is no
// number gives the last position. SetPosition() and the arrows write the position into the edit
// (with digit grouping unless SetThousands(false)), which raises the edit's Change.
class UpDown : public QWidget, public Control {
public:
    UpDown(QWidget* parent, const QString& name);
    void SetAssociate(Edit* edit) { edit_ = edit; }
    Edit* Associate() const { return edit_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetMin(int min) { min_ = min; }
    void SetMax(int max) { max_ = max; }
    int Position();
    void SetPosition(int position);
    void SetThousands(bool thousands) { thousands_ = thousands; }
    // One step up (+1) or down (-1), as an arrow click.
    void Step(int delta);
    // The text SetPosition() writes for a value.
    QString FormatPosition(int value) const;

private:
    Edit* edit_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    bool thousands_ = true;
    QToolButton* up_;
    QToolButton* down_;
};

// Drop-down list without typing. Items may be rebuilt at any time; SetItemIndex() raises
// nothing; Change runs only for the user's choices.
class ComboList : public QComboBox, public Control {
public:
    ComboList(QWidget* parent, const QString& name, const QStringList& items = {});
    QStringList Items() const;
    void SetItems(const QStringList& items);
    void Clear() { clear(); }
    void Add(const QString& item) { addItem(item); }
    int Count() const { return count(); }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
    // The chosen item's text, empty when none is chosen.
    QString Text() const { return currentText(); }
    void SetDropDownCount(int lines) { setMaxVisibleItems(lines); }

    NotifyEvent OnChange;

protected:
    void ApplyColor(const QColor& color) override;
};

// Framed group of exclusive radio items. ItemIndex -1 means none chosen. A choice from code
// raises Click like the user's, and only when it changes the choice; choosing nothing raises
// nothing.
class RadioGroup : public QGroupBox, public Control {
public:
    RadioGroup(QWidget* parent, const QString& name, const QString& caption = {},
               const QStringList& items = {});
    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const { return index_; }
    void SetItemIndex(int index);
    QRadioButton* ItemButton(int index) const;

    NotifyEvent OnClick;

private:
    void Check(int index);
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
    int index_ = -1;
    bool programmatic_ = false;
};

// Text as the text controls store it: cut at U+0000, each "\r\n" or "\r" made one "\n".
QString CleanControlText(QString text);

// Multi-line plain text, normally read-only (previews). Text is cut at the first U+0000.
class Memo : public QPlainTextEdit, public Control {
public:
    Memo(QWidget* parent, const QString& name);
    QString Text() const { return toPlainText(); }
    void SetText(const QString& text);
    void SelectAll() { selectAll(); }
    // Replaces the selection (or inserts at the caret).
    void SetSelText(const QString& text);
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }

protected:
    QWidget* CursorWidget() const override { return viewport(); }
    void ApplyColor(const QColor& color) override;
};

class ProgressBar : public QProgressBar, public Control {
public:
    ProgressBar(QWidget* parent, const QString& name);
    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    void SetMin(int min) { setMinimum(min); }
    void SetMax(int max) { setMaximum(max); }
    int Position() const { return value(); }
    void SetPosition(int position);
};

// A framed box (bevel) or a plain panel that holds other controls.
class Panel : public QFrame, public Control {
public:
    Panel(QWidget* parent, const QString& name, bool framed = false);
};

// Timer; keeps running while its form is hidden. Its ticks run through the dispatcher.
class Timer : public QObject, public Component {
public:
    Timer(QObject* parent, const QString& name, int intervalMs = 1000);
    QString Name() const override { return objectName(); }
    int Interval() const { return timer_.interval(); }
    void SetInterval(int ms);
    bool Enabled() const { return timer_.isActive(); }
    void SetEnabled(bool enabled);
    // One tick, as the timer would run it (for tests): exceptions reach the caller.
    void Tick() { OnTimer(this); }

    NotifyEvent OnTimer;

private:
    QTimer timer_;
};

// The platform's decimal string-to-integer conversion: an optional sign and decimal digits (or
// "$"/"0x" and hexadecimal digits), blanks around allowed, within signed 32 bits; anything
// else throws ConvertError "'text' is not a valid integer value".
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
int StrToInt(const QString& text);

}  // namespace kit
