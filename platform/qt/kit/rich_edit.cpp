#include "kit/rich_edit.h"

#include "kit/menu.h"

#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kit {

QString CleanControlText(const QString& text) {
    QString clean = text;
    const qsizetype nul = clean.indexOf(QChar(u'\0'));
    if (nul >= 0) clean.truncate(nul);
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    clean.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return clean;
}

namespace {

QString LineBreaksAsNewLines(QString text) {
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
    }
    return text;
}

}  // namespace

RichEdit::RichEdit(QWidget* parent, const QString& name) : QTextEdit(parent), Control(this, clWindow) {
    setObjectName(name);
    setAcceptRichText(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (silent_ == 0) UserChanged();
    });
}

template <class F>
void RichEdit::ProgramWrite(F&& write) {
    ++silent_;
    try {
        write();
    } catch (...) {
        --silent_;
        throw;
    }
    --silent_;
    QString now = Text();
    if (now != lastText_) {
        lastText_ = std::move(now);
        Raise(OnChange, this);
    }
}

void RichEdit::UserChanged() {
    QString now = Text();
    if (now == lastText_) return;  // a change of formatting only
    lastText_ = std::move(now);
    RaiseGuarded(OnChange, this);
}

QString RichEdit::Text() const { return LineBreaksAsNewLines(document()->toRawText()); }

int RichEdit::TextLength() const { return document()->characterCount() - 1; }

void RichEdit::SetText(const QString& text) {
    const QString clean = CleanControlText(text);
    const QString current = Text();
    if (clean == current) return;
    ProgramWrite([&] {
        // Only the differing middle is replaced (Text() counts as the document does: one
        // position per character and per line break); the whole text then has the default
        // format, as a new text.
        const qsizetype limit = qMin(clean.size(), current.size());
        qsizetype prefix = 0;
        while (prefix < limit && clean.at(prefix) == current.at(prefix)) ++prefix;
        qsizetype suffix = 0;
        while (suffix < limit - prefix &&
               clean.at(clean.size() - 1 - suffix) == current.at(current.size() - 1 - suffix))
            ++suffix;
        BeginUpdate();
        QTextCursor cursor(document());
        cursor.setPosition(static_cast<int>(prefix));
        cursor.setPosition(static_cast<int>(current.size() - suffix), QTextCursor::KeepAnchor);
        cursor.insertText(clean.mid(prefix, clean.size() - prefix - suffix), QTextCharFormat());
        ResetDefaultAttributes();
        EndUpdate();
        setCurrentCharFormat(QTextCharFormat());
        document()->clearUndoRedoStacks();
        document()->setModified(false);
    });
}

void RichEdit::BeginUpdate() {
    if (updates_++ == 0) {
        updateCursor_ = QTextCursor(document());
        updateCursor_.beginEditBlock();
    }
}

void RichEdit::EndUpdate() {
    if (updates_ > 0 && --updates_ == 0) {
        ++silent_;
        updateCursor_.endEditBlock();
        --silent_;
        updateCursor_ = QTextCursor();
    }
}

int RichEdit::SelStart() const { return textCursor().selectionStart(); }
int RichEdit::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }

void RichEdit::SetSelStart(int start) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(qBound(0, start, TextLength()));
    setTextCursor(cursor);
}

void RichEdit::SetSelLength(int length) {
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    cursor.setPosition(start);
    cursor.setPosition(qBound(start, start + qMax(0, length), TextLength()), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void RichEdit::SelectAll() { selectAll(); }

QString RichEdit::SelText() const { return LineBreaksAsNewLines(textCursor().selectedText()); }

void RichEdit::SetSelText(const QString& text) {
    ProgramWrite([&] {
        QTextCursor cursor = textCursor();
        cursor.insertText(CleanControlText(text));
        setTextCursor(cursor);
        document()->setModified(true);
    });
}

void RichEdit::SetRangeColor(int start, int length, TColor color) {
    ++silent_;
    QTextCursor cursor(document());
    const int end = TextLength();
    cursor.setPosition(qBound(0, start, end));
    cursor.setPosition(qBound(0, start + qMax(0, length), end), QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(ToQColor(color));
    cursor.mergeCharFormat(format);
    formatted_ = true;
    --silent_;
}

void RichEdit::SetSelColor(TColor color) {
    if (SelLength() == 0) {
        QTextCharFormat format;
        format.setForeground(ToQColor(color));
        mergeCurrentCharFormat(format);
        formatted_ = true;
        return;
    }
    SetRangeColor(SelStart(), SelLength(), color);
}

TColor RichEdit::CharColor(int position) const {
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.contains(position)) {
            const QTextCharFormat format = fragment.charFormat();
            if (format.hasProperty(QTextFormat::ForegroundBrush)) return FromQColor(format.foreground().color());
            break;
        }
    }
    return textColor_;
}

void RichEdit::ResetDefaultAttributes() {
    ++silent_;
    if (formatted_) {
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        cursor.setCharFormat(QTextCharFormat());
        formatted_ = false;
    }
    setCurrentCharFormat(QTextCharFormat());
    --silent_;
}

void RichEdit::SetDefaultTextColor(TColor color) {
    textColor_ = color;
    PaintRole(QPalette::Text, ToQColor(color));
}

void RichEdit::SetReadOnly(bool readOnly) {
    setReadOnly(readOnly);
    if (readOnly) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool RichEdit::Modified() const { return document()->isModified(); }
void RichEdit::SetModified(bool modified) { document()->setModified(modified); }

void RichEdit::ApplyColor(const QColor& color) { PaintRole(QPalette::Base, color); }

void RichEdit::keyPressEvent(QKeyEvent* event) {
    QString text;
    if (FilterKey(OnKeyPress, *event, text)) {
        event->accept();
        return;
    }
    if (text != event->text()) {
        QKeyEvent changed(event->type(), text == QLatin1String("\r") ? Qt::Key_Return : Qt::Key_unknown,
                          event->modifiers(), text);
        QTextEdit::keyPressEvent(&changed);
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RichEdit::mousePressEvent(QMouseEvent* event) {
    QTextEdit::mousePressEvent(event);
    MouseButton button;
    switch (event->button()) {
        case Qt::LeftButton: button = MouseButton::Left; break;
        case Qt::RightButton: button = MouseButton::Right; break;
        case Qt::MiddleButton: button = MouseButton::Middle; break;
        default: return;
    }
    const QPoint at = event->position().toPoint();
    RaiseGuarded(OnMouseDown, this, button, at.x(), at.y());
}

void RichEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (popup_ == nullptr) {
        QTextEdit::contextMenuEvent(event);
        return;
    }
    SetFocus();
    popup_->Popup(event->globalPos());
    event->accept();
}

void RichEdit::inputMethodEvent(QInputMethodEvent* event) {
    // The input method is off for these fields: composed text is not taken.
    event->accept();
}

bool RichEdit::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void RichEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    textCursor().insertText(CleanControlText(source->text()));
}

}  // namespace kit
