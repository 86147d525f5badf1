/*
 * Implements the kit controls by pairing each Qt widget with the Control base, which forwards
 * name, enabling, focus, colour, cursor and geometry calls to the widget pointer it was given. Qt
 * signals become kit events through RaiseGuarded or Guarded, while the setters that raise an event
 * do so through Raise, so a handler's exception reaches their caller. A programmatic_ flag
 * silences the signal path while a setter changes state, so one change raises its event once.
 * Loading() looks up the parent Form and silences events while that form is loading. StrToInt is a
 * standalone parser with its own error type.
 */
#include "kit/controls.h"

#include "kit/form.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <limits>

namespace kit {

// ---- Control ----

Control::Control(QWidget* self, TColor defaultColor) : self_(self), color_(defaultColor) {}

QString Control::Name() const { return self_->objectName(); }
void Control::SetName(const QString& name) { self_->setObjectName(name); }
bool Control::Enabled() const { return self_->isEnabled(); }
void Control::SetEnabled(bool enabled) { self_->setEnabled(enabled); }
bool Control::Visible() const { return !self_->isHidden(); }
void Control::SetVisible(bool visible) { self_->setVisible(visible); }

bool Control::Focused() const {
    const QWidget* focus = self_->window()->focusWidget();
    // The window's focus widget is used rather than the application focus, and isAncestorOf counts
    // a composite control as focused when one of its children holds the focus.
    return focus != nullptr && (focus == self_ || self_->isAncestorOf(focus));
}

void Control::SetFocus() { self_->setFocus(Qt::OtherFocusReason); }
bool Control::TabStop() const { return (self_->focusPolicy() & Qt::TabFocus) != 0; }
void Control::SetTabStop(bool tabStop) {
    // ClickFocus keeps the control focusable by mouse but out of the Tab order; StrongFocus
    // includes the TabFocus bit that TabStop() tests.
    self_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void Control::SetColor(TColor color) {
    color_ = color;
    // ApplyColor is virtual: edits, lists and memos paint their Base role instead of the filled
    // window background.
    ApplyColor(ToQColor(color));
}

void Control::PaintRole(QPalette::ColorRole role, const QColor& color) {
    QPalette palette = self_->palette();
    palette.setColor(role, color);
    self_->setPalette(palette);
}

void Control::ApplyColor(const QColor& color) {
    PaintRole(QPalette::Window, color);
    self_->setAutoFillBackground(true);
}

void Control::SetCursor(kit::Cursor cursor) {
    QWidget* target = CursorWidget();
    // The widget's own cursor is saved only on the first call, so any cursor other than HourGlass
    // restores it rather than a wait cursor set earlier.
    if (!savedCursor_) savedCursor_ = target->cursor();
    cursor_ = cursor;
    target->setCursor(cursor == kit::Cursor::HourGlass ? QCursor(Qt::WaitCursor) : *savedCursor_);
}

QString Control::Hint() const { return self_->toolTip(); }
void Control::SetHint(const QString& hint) { self_->setToolTip(hint); }
void Control::SetBounds(int left, int top, int width, int height) {
    self_->setGeometry(left, top, width, height);
}

void Control::SetFont(const QString& family, int pixelHeight) {
    QFont font(family);
    font.setPixelSize(pixelHeight);
    self_->setFont(font);
}

Form* Control::ParentForm() const {
    for (QWidget* w = self_->parentWidget(); w != nullptr; w = w->parentWidget()) {
        // dynamic_cast passes over plain container widgets; the nearest Form ancestor is returned.
        if (auto* form = dynamic_cast<Form*>(w)) return form;
    }
    return nullptr;
}

bool Control::Loading() const {
    const Form* form = ParentForm();
    return form != nullptr && form->IsLoading();
}

bool Control::FilterKey(const KeyPressEvent& event, const QKeyEvent& key, QString& text) {
    text = key.text();
    // Keys whose text is not exactly one character, and shortcuts with Ctrl, Alt or Meta, return
    // false with text unchanged and reach the widget untouched.
    if (text.size() != 1) return false;
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    char16_t ch = text.at(0).unicode();
    // A line feed is handed to the handler as 13, the value Enter has for KeyPress.
    if (ch == u'\n') ch = u'\r';
    // Control characters other than Enter and Tab, and Delete (0x7F), are not character input and
    // never reach the handler.
    const bool plain = (ch >= 0x20 && ch != 0x7F) || ch == u'\r' || ch == u'\t';
    if (!plain) return false;
    const char16_t typed = ch;
    // ch goes to the handler, which may change it.
    if (!RaiseGuarded(event, this, ch)) return true;  // the handler threw: the key is lost
    // A handler that set the character to 0 swallows the key.
    if (ch == 0) return true;
    // Example: a handler turning 'a' into 'A' leaves text "A"; a line feed left as 13 keeps the
    // original text, since ch still equals typed.
    if (ch != typed) text = QString(QChar(ch));
    return false;
}

// ---- Button ----

Button::Button(QWidget* parent, const QString& name, const QString& caption)
    : QPushButton(caption, parent), Control(this) {
    setObjectName(name);
    // Auto-default is off, so Qt never makes this button the default; the kit's own default flag
    // is kept in default_.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // User clicks go through Guarded so a throwing handler is dispatched there, while Click()
        // from code lets exceptions reach its caller.
        if (!Loading()) Guarded([this] { Click(); });
    });
}

void Button::Click() {
    // The form's ModalResult is set before OnClick runs, so a handler that sets ModalResult itself
    // has the last word.
    if (Form* form = ParentForm(); form != nullptr && modalResult_ != mrNone) {
        form->SetModalResult(modalResult_);
    }
    Raise(OnClick, this);
}

// ---- Label ----

Label::Label(QWidget* parent, const QString& name, const QString& caption)
    : QLabel(caption, parent), Control(this) {
    setObjectName(name);
}

// ---- CheckBox, RadioButton ----

CheckBox::CheckBox(QWidget* parent, const QString& name, const QString& caption)
    : QCheckBox(caption, parent), Control(this) {
    setObjectName(name);
    connect(this, &QCheckBox::toggled, this, [this](bool) {
        // setChecked from SetChecked also emits toggled; programmatic_ silences that emission so
        // SetChecked raises OnClick once, unguarded.
        if (!programmatic_) RaiseGuarded(OnClick, this);
    });
}

void CheckBox::SetChecked(bool checked) {
    // No change of state raises no event.
    if (checked == isChecked()) return;
    programmatic_ = true;
    setChecked(checked);
    programmatic_ = false;
    Raise(OnClick, this);
}

RadioButton::RadioButton(QWidget* parent, const QString& name, const QString& caption)
    : QRadioButton(caption, parent), Control(this) {
    setObjectName(name);
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        // Only the button that becomes checked raises Click; the sibling being unchecked emits
        // toggled(false) and is ignored.
        if (on && !programmatic_) RaiseGuarded(OnClick, this);
    });
}

void RadioButton::SetChecked(bool checked) {
    if (checked == isChecked()) return;
    programmatic_ = true;
    setChecked(checked);
    programmatic_ = false;
    // Unchecking from code raises nothing, as an unchecking by the user raises nothing.
    if (checked) Raise(OnClick, this);
}

// ---- Edit ----

Edit::Edit(QWidget* parent, const QString& name, const QString& text)
    : QLineEdit(text, parent), Control(this, clWindow) {
    setObjectName(name);
    // With input methods off, every character arrives as a key press and passes FilterKey.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // textEdited fires only for the user's edits, not for setText, which is why SetText raises
    // OnChange itself.
    connect(this, &QLineEdit::textEdited, this, [this](const QString&) { RaiseGuarded(OnChange, this); });
}

void Edit::SetText(const QString& text) {
    if (text == QLineEdit::text()) return;
    setText(text);
    Raise(OnChange, this);
}

void Edit::SetRightAligned(bool right) {
    setAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void Edit::keyPressEvent(QKeyEvent* event) {
    QString text;
    // The KeyPress handler dropped the key or threw; accepting the event ends its handling here.
    if (FilterKey(OnKeyPress, *event, text)) {
        event->accept();
        return;
    }
    // Printable characters other than digits are dropped; Delete (0x7F) is an editing key.
    if (numbersOnly_ && text.size() == 1 && text.at(0).unicode() >= 0x20 && text.at(0).unicode() != 0x7F &&
        !text.at(0).isDigit() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // The test runs on the text after the KeyPress handler, so a handler's replacement digit
        // is let through and a replacement letter is dropped.
        event->accept();
        return;
    }
    if (text != event->text()) {
        // The handler replaced the character, so QLineEdit gets a new event carrying only the new
        // text, with Key_unknown instead of the original key.
        QKeyEvent changed(event->type(), Qt::Key_unknown, event->modifiers(), text);
        QLineEdit::keyPressEvent(&changed);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void Edit::ApplyColor(const QColor& color) { PaintRole(QPalette::Base, color); }

// ---- UpDown ----

UpDown::UpDown(QWidget* parent, const QString& name) : QWidget(parent), Control(this) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    for (QToolButton* b : {up_, down_}) {
        b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
        // Auto-repeat makes a held arrow emit clicked again and again, each one a Step.
        b->setAutoRepeat(true);
        // NoFocus leaves the focus in the associated edit when an arrow is clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
        const int delta = b == up_ ? 1 : -1;
        connect(b, &QToolButton::clicked, this, [this, delta] {
            // Step writes the edit, whose OnChange handler may throw, hence Guarded.
            if (!Loading()) Guarded([this, delta] { Step(delta); });
        });
    }
}

int UpDown::Position() {
    if (edit_ != nullptr) {
        QString text = edit_->Text();
        // Commas are removed before parsing, so "1,234" reads as 1234.
        text.remove(QLatin1Char(','));
        bool ok = false;
        long long value = text.trimmed().toLongLong(&ok);
        if (ok) {
            // An out-of-range number is clamped and remembered, e.g. "150" with max 100 gives 100;
            // text that does not parse leaves position_ as it was.
            if (value < min_) value = min_;
            if (value > max_) value = max_;
            position_ = static_cast<int>(value);
        }
    }
    return position_;
}

QString UpDown::FormatPosition(int value) const {
    // The magnitude is taken as long long so the most negative int negates without overflow, and
    // the sign is added after grouping: -1234567 gives "1234567", commas at 4 then 1 give
    // "1,234,567", then "-1,234,567".
    QString digits = QString::number(value < 0 ? -static_cast<long long>(value) : value);
    if (thousands_) {
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    }
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

void UpDown::SetPosition(int position) {
    // Max is applied before min, so when min exceeds max the result is min.
    if (position > max_) position = max_;
    if (position < min_) position = min_;
    position_ = position;
    // Edit::SetText raises the edit's OnChange only when the text differs.
    if (edit_ != nullptr) edit_->SetText(FormatPosition(position));
}

void UpDown::Step(int delta) {
    // The position is re-read from the edit, so a typed value is the base of the step; long long
    // keeps INT_MAX + 1 from overflowing, and a step past a bound does nothing, e.g. 100 with max
    // 100 and +1.
    const long long next = static_cast<long long>(Position()) + delta;
    if (next < min_ || next > max_) return;
    SetPosition(static_cast<int>(next));
}

// ---- ComboList ----

ComboList::ComboList(QWidget* parent, const QString& name, const QStringList& items)
    : QComboBox(parent), Control(this, clWindow) {
    setObjectName(name);
    setEditable(false);
    addItems(items);
    // Index -1 leaves no item chosen after filling, so Text() is empty until a choice.
    setCurrentIndex(-1);
    // activated fires only for the user's choice, not for setCurrentIndex, so SetItemIndex raises
    // nothing.
    connect(this, &QComboBox::activated, this, [this](int) { RaiseGuarded(OnChange, this); });
}

QStringList ComboList::Items() const {
    QStringList items;
    for (int i = 0; i < count(); ++i) items << itemText(i);
    return items;
}

void ComboList::SetItems(const QStringList& items) {
    clear();
    addItems(items);
    setCurrentIndex(-1);
}

void ComboList::ApplyColor(const QColor& color) {
    PaintRole(QPalette::Base, color);
    PaintRole(QPalette::Button, color);
}

// ---- RadioGroup ----

RadioGroup::RadioGroup(QWidget* parent, const QString& name, const QString& caption,
                       const QStringList& items)
    : QGroupBox(caption, parent), Control(this), group_(new QButtonGroup(this)) {
    setObjectName(name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->setSpacing(0);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // Skipped: the unchecking half of a switch, changes made by Check(), and re-choosing the
        // current item. index_ is updated before OnClick so the handler reads the new ItemIndex.
        if (!on || programmatic_ || id == index_) return;
        index_ = id;
        RaiseGuarded(OnClick, this);
    });
    // SetItems gives each button its position as its group id, so the id in idToggled is the item
    // index.
    SetItems(items);
}

QStringList RadioGroup::Items() const {
    QStringList items;
    for (const QRadioButton* b : buttons_) items << b->text();
    return items;
}

void RadioGroup::SetItems(const QStringList& items) {
    for (QRadioButton* b : buttons_) {
        // Each old button leaves the group before it is deleted; index_ goes back to -1 because
        // the new buttons start unchecked.
        group_->removeButton(b);
        delete b;
    }
    buttons_.clear();
    index_ = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items.at(i), this);
        group_->addButton(b, i);
        layout()->addWidget(b);
        buttons_.push_back(b);
    }
}

QRadioButton* RadioGroup::ItemButton(int index) const {
    return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(index)]
                                                                  : nullptr;
}

void RadioGroup::Check(int index) {
    programmatic_ = true;
    if (index < 0) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // all are unchecked and then restored.
        group_->setExclusive(false);
        for (QRadioButton* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
    } else {
        // The index here is at most the last button, since SetItemIndex clamps it first.
        buttons_[static_cast<std::size_t>(index)]->setChecked(true);
    }
    programmatic_ = false;
}

void RadioGroup::SetItemIndex(int index) {
    const int count = static_cast<int>(buttons_.size());
    // Example: 7 with 3 items becomes 2, -5 becomes -1, and with no items every index becomes -1.
    if (index >= count) index = count - 1;
    if (index < -1) index = -1;
    if (index == index_) return;
    Check(index);
    // index_ is set here because programmatic_ kept the idToggled handler from setting it.
    index_ = index;
    // Choosing nothing (-1) raises no Click.
    if (index >= 0) Raise(OnClick, this);
}

// ---- Memo ----

Memo::Memo(QWidget* parent, const QString& name) : QPlainTextEdit(parent), Control(this, clWindow) {
    setObjectName(name);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

// CleanControlText cuts the text at U+0000 and turns CR and CRLF into LF before it reaches the
// document, for whole texts and inserted selections alike.
void Memo::SetText(const QString& text) { setPlainText(CleanControlText(text)); }

void Memo::SetSelText(const QString& text) { textCursor().insertText(CleanControlText(text)); }

void Memo::ApplyColor(const QColor& color) { PaintRole(QPalette::Base, color); }

// ---- ProgressBar, Panel ----

ProgressBar::ProgressBar(QWidget* parent, const QString& name) : QProgressBar(parent), Control(this) {
    setObjectName(name);
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void ProgressBar::SetPosition(int position) {
    // Out-of-range positions are clamped, where QProgressBar::setValue alone would leave the value
    // unchanged.
    if (position < minimum()) position = minimum();
    if (position > maximum()) position = maximum();
    setValue(position);
}

Panel::Panel(QWidget* parent, const QString& name, bool framed) : QFrame(parent), Control(this) {
    setObjectName(name);
    setFrameStyle(framed ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
}

// ---- Timer ----

Timer::Timer(QObject* parent, const QString& name, int intervalMs) : QObject(parent) {
    setObjectName(name);
    timer_.setInterval(intervalMs);
    // Ticks from the running timer go through Guarded; Tick() calls the handler directly.
    connect(&timer_, &QTimer::timeout, this, [this] { Guarded([this] { OnTimer(this); }); });
}

void Timer::SetInterval(int ms) { timer_.setInterval(ms); }

void Timer::SetEnabled(bool enabled) {
    // QTimer::start() on a running timer restarts its interval, so an unchanged state is left
    // alone.
    if (enabled == timer_.isActive()) return;
    if (enabled) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

// ---- StrToInt ----

int StrToInt(const QString& text) {
    // fail is typed to return int so every error path reads return fail(), though it always
    // throws.
    const auto fail = [&text]() -> int {
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    };
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && text.at(i).unicode() == u' ') ++i;
    bool negative = false;
    // The sign comes before any "$" or "0x" prefix, so "-$10" is read while "$-10" fails.
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
               (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A text with no digits after the prefix, such as "", "-" or "0x", fails.
    if (i >= n) return fail();
    unsigned long long value = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        if (d < 0) return fail();
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Accumulation stops past 32 bits, so a long run of digits cannot overflow the 64-bit
        // value.
        if (value > 0xFFFFFFFFull) return fail();
    }
    if (base == 10) {
        // Decimal allows down to -2147483648 but only up to 2147483647.
        const unsigned long long limit = negative ? 2147483648ull : 2147483647ull;
        if (value > limit) return fail();
        return negative ? static_cast<int>(-static_cast<long long>(value)) : static_cast<int>(value);
    }
    // Hexadecimal digits give the 32-bit pattern, as the run-time library reads them.
    const auto bits = static_cast<std::uint32_t>(value);
    const auto pattern = static_cast<std::int32_t>(bits);
    return negative ? static_cast<int>(-static_cast<long long>(pattern)) : pattern;
}

}  // namespace kit
