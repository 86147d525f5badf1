/*
 * A text field that gives every UTF-16 unit one fixed cell, as wide as the font's "0". It wraps
 * into rows of columns_ cells and keeps paragraph tables only when the text has line breaks. Edits
 * go through Replace, which records an undo step, shifts the sorted colour runs, places the caret
 * and marks the layout dirty. RaiseChange then raises OnChange, and RewriteText can fold a
 * handler's clean-up into the edit's undo step. ViewChanged refreshes the scroll bar, the caret's
 * visibility and the painting, or waits while BeginUpdate/EndUpdate calls are open. Painting draws
 * only the dirty rows, in runs of constant colour and selection.
 */
#include "kit/rich_edit.h"

#include "kit/menu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {

// The cut at U+0000 comes first. "\r\n" is replaced before lone "\r", or each "\r\n" would become
// two breaks. For example, "a\r\nb\rc" becomes "a\nb\nc".
QString CleanControlText(QString text) {
    QString clean = std::move(text);
    const qsizetype nul = clean.indexOf(QChar(u'\0'));
    if (nul >= 0) clean.truncate(nul);
    if (clean.contains(QLatin1Char('\r'))) {
        clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        clean.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    return clean;
}

namespace {

// Text from Qt's clipboard or selection clipboard, nullopt when it offers none.
std::optional<QString> ClipboardText(QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The selection clipboard exists only on platforms that support it; elsewhere nothing is
    // pasted.
    if (mode == QClipboard::Selection && !clipboard->supportsSelection()) return std::nullopt;
    const QMimeData* source = clipboard->mimeData(mode);
    if (source == nullptr || !source->hasText()) return std::nullopt;
    return source->text();
}

// The installed sources; none installed, Qt's clipboards.
PasteSource& pasteSource() {
    // A function-local static that stays empty until SetPasteSource installs one. PasteText tests
    // it before calling.
    static PasteSource source;
    return source;
}

PasteSource& selectionPasteSource() {
    static PasteSource source;
    return source;
}

std::optional<QString> PasteText(const PasteSource& source, QClipboard::Mode mode) {
    // An installed source replaces Qt's clipboard completely. If it returns nullopt, nothing is
    // pasted.
    return source ? source() : ClipboardText(mode);
}

}  // namespace

// Installing an empty source makes pasting use Qt's clipboard again.
void SetPasteSource(PasteSource source) { pasteSource() = std::move(source); }

void SetSelectionPasteSource(PasteSource source) { selectionPasteSource() = std::move(source); }

namespace {

constexpr int margin = 3;  // pixels between the frame and the first cell or row
// The undo history keeps at most this many removed characters (the latest step always).
constexpr qsizetype undoCharLimit = qsizetype{1} << 26;

bool IsHighSurrogate(QChar c) { return c.isHighSurrogate(); }
bool IsLowSurrogate(QChar c) { return c.isLowSurrogate(); }

// The primary selection as a field offers it: the field's selected text, read only when
// another program asks for it, so that selecting in a long value copies nothing.
class SelectionOffer : public QMimeData {
public:
    // The field is held through a QPointer, so a request that arrives after the field is gone gets
    // empty data.
    explicit SelectionOffer(RichEdit* field) : field_(field) {}
    bool offeredBy(const RichEdit* field) const { return field_ == field; }
    QStringList formats() const override { return {plainText()}; }
    bool hasFormat(const QString& type) const override { return type == plainText(); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (field_.isNull() || type != plainText()) return {};
        // Read at request time, so another program receives the selection as it is then, not as it
        // was when the offer was made.
        return field_->SelText();
    }

private:
    static QString plainText() { return QStringLiteral("text/plain"); }
    QPointer<RichEdit> field_;
};

// Ctrl+Y and Ctrl+Shift+Z redo whatever the platform's key scheme lists.
bool IsRedoKey(const QKeyEvent* event) {
    const QKeyCombination key = event->keyCombination();
    return event->matches(QKeySequence::Redo) || key == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
           key == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

}  // namespace

// Key compression is off so each key press arrives as its own event. The input method is off, so
// only keyPressEvent supplies text.
RichEdit::RichEdit(QWidget* parent, const QString& name) : QAbstractScrollArea(parent), Control(this, clWindow) {
    setObjectName(name);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAttribute(Qt::WA_KeyCompression, false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    // This sets cellWidth_, lineHeight_ and columns_, which all row arithmetic divides by, before
    // any text arrives.
    UpdateMetrics();
}

// ---- Text ----

void RichEdit::SetText(QString text) {
    QString clean = CleanControlText(std::move(text));
    // A text that is unchanged, or that shares the stored data, returns here. History, the
    // modified flag, colours and OnChange are then left untouched.
    if (clean.constData() == text_.constData() || clean == text_) return;
    text_ = std::move(clean);
    ResetHistory();
    modified_ = false;
    // Anchor and caret collapse to the old caret, cut to the new length and moved back out of a
    // surrogate pair.
    anchor_ = caret_ = OutOfPair(std::min(caret_, text_.size()), false);
    TextChanged(text_.contains(QLatin1Char('\n')));
    RaiseChange(Edit::Program);
}

void RichEdit::ResetHistory() {
    // Colour runs go with the history because their positions refer to the old text.
    ClearColors();
    undo_.clear();
    redo_.clear();
    historyChars_ = 0;
    joinEdit_ = false;
}

void RichEdit::ClearRedo() {
    // The redo log's removed text is subtracted so historyChars_ counts only what stays.
    for (const UndoStep& step : redo_) historyChars_ -= step.removed.size();
    redo_.clear();
}

void RichEdit::TrimHistory() {
    // The oldest steps go first; the latest of each log stays.
    for (std::vector<UndoStep>* log : {&undo_, &redo_}) {
        // Each log keeps at least its latest step, so historyChars_ can stay above the limit when
        // a single step is that large.
        while (historyChars_ > undoCharLimit && log->size() > 1) {
            historyChars_ -= log->front().removed.size();
            log->erase(log->begin());
        }
    }
}

// The callback changes text_ in place and returns the index of the first changed character, or a
// negative number when it changed nothing.
void RichEdit::RewriteText(qsizetype from, qsizetype to, const std::function<qsizetype(QString&)>& rewrite) {
    const qsizetype oldSize = text_.size();
    from = std::clamp<qsizetype>(from, 0, oldSize);
    to = std::clamp<qsizetype>(to, from, oldSize);
    // Joined to the user's edit, its undo step grows to cover the rewrite too: the characters
    // the rewrite may change on either side of the edit's own text are kept for it.
    const bool join = joinEdit_ && from < to && !undo_.empty();
    qsizetype low = 0;
    qsizetype high = 0;
    QString before;
    QString after;
    if (join) {
        // The characters around the edit are copied before the callback runs, while they still
        // hold what the edit left. For example, typing "x" at 5 makes the step {5, 1, ""}. A
        // rewrite of [3, 8) gives low 3 and high 8, with before = text[3, 5) and after = text[6,
        // 8).
        const UndoStep& step = undo_.back();
        const qsizetype editEnd = step.position + step.inserted;
        low = std::min(step.position, from);
        high = std::max(editEnd, to);
        before = text_.mid(low, step.position - low);
        after = text_.mid(editEnd, high - editEnd);
    }
    const qsizetype first = rewrite(text_);
    // With nothing changed, the history, caret, layout and events are left as they were.
    if (first < 0) return;
    if (join) {
        ClearColors();
        UndoStep& step = undo_.back();
        historyChars_ += before.size() + after.size();
        if (!before.isEmpty() || !after.isEmpty()) step.removed = before + step.removed + after;
        step.position = low;
        // Continuing the example: if the rewrite grows the text by 2, inserted = 8 - 3 + 2 = 7 and
        // removed = before + "" + after, 4 characters. Undoing puts back the text as it was before
        // "x" was typed.
        step.inserted = high - low + (text_.size() - oldSize);
        if (step.inserted == 0 && step.removed.isEmpty()) undo_.pop_back();  // nothing left to undo
        TrimHistory();
    } else {
        // A rewrite that is not joined to a user's edit cannot be undone, so the whole history and
        // the colours are dropped, as in SetText.
        ResetHistory();
    }
    anchor_ = OutOfPair(std::min(anchor_, text_.size()), false);
    caret_ = OutOfPair(std::min(caret_, text_.size()), false);
    // Without line breaks before, only what the rewrite changed may hold one.
    const QStringView changed = QStringView(text_).sliced(std::min(first, text_.size()));
    // If the text had breaks, the rewrite may have removed them, so the whole text is searched.
    TextChanged((hasLineBreaks_ ? QStringView(text_) : changed).contains(QLatin1Char('\n')));
    RaiseChange(Edit::Program);
}

bool RichEdit::Replace(qsizetype from, qsizetype to, QString text, Edit kind) {
    // Returns whether the text changed. Raising OnChange is left to the caller, RaiseChange.
    if (from == to && text.isEmpty()) return false;
    const qsizetype removedLength = to - from;
    const qsizetype inserted = text.size();
    QString removed = text_.mid(from, removedLength);
    if (inserted == removedLength && removed == text) {
        // Nothing changes but the caret, which is drawn at its new place.
        MoveCaret(to, false);
        return false;
    }
    // The undo history: typing next to the typing before it extends that step. A new edit
    // ends what could be redone.
    joinEdit_ = false;
    ClearRedo();
    // Example: typing "a" at 10 pushes {10, 1, "", typing}. Typing "b" at 11 grows that step to
    // inserted = 2, so one undo removes both. Nothing is removed, so historyChars_ does not
    // change.
    if (!undo_.empty() && kind == Edit::Typing && removed.isEmpty() && undo_.back().typing &&
        undo_.back().position + undo_.back().inserted == from) {
        undo_.back().inserted += inserted;
    } else {
        historyChars_ += removed.size();
        undo_.push_back({from, inserted, std::move(removed), kind == Edit::Typing});
        TrimHistory();
    }
    const bool insertsLineBreaks = text.contains(QLatin1Char('\n'));
    if (from == 0 && to == text_.size()) {
        // A whole-text replacement takes the new string instead of copying it into text_.
        text_ = std::move(text);
    } else {
        text_.replace(from, removedLength, text);
    }
    // Shifting comes first, so the new text starts in the default colour. Then a colour chosen for
    // an empty selection covers exactly the inserted characters, once.
    ShiftColors(from, removedLength, inserted);
    if (pendingColorSet_ && inserted > 0) {
        pendingColorSet_ = false;
        SetRangeColor(static_cast<int>(from), static_cast<int>(inserted), pendingColor_);
    }
    // A text that ends in a high surrogate put before a low one makes a pair: the caret
    // goes after it.
    anchor_ = caret_ = OutOfPair(from + inserted, true);
    modified_ = true;
    // Line breaks: in the new text, or left elsewhere (a look through the whole text only
    // when it had some).
    TextChanged(insertsLineBreaks || (hasLineBreaks_ && text_.contains(QLatin1Char('\n'))));
    return true;
}

void RichEdit::ReplaceSelection(QString text, Edit kind) {
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    if (Replace(from, to, std::move(text), kind)) RaiseChange(kind);
}

void RichEdit::TextChanged(bool hasLineBreaks) {
    // Every text change clears the paragraph tables and the remembered column; the next row query
    // rebuilds the tables.
    hasLineBreaks_ = hasLineBreaks;
    layoutDirty_ = true;
    stickyColumn_ = -1;
    ViewChanged();
}

void RichEdit::RaiseChange(Edit kind) {
    // Changes from code never join; joinEdit_ stays false, as Replace left it.
    if (kind == Edit::Program) {
        Raise(OnChange, this);
        return;
    }
    // The clean-up that the Change of the user's edit makes joins the edit's undo step.
    joinEdit_ = kind != Edit::History && !undo_.empty();
    RaiseGuarded(OnChange, this);
    joinEdit_ = false;
}

void RichEdit::SetSelText(QString text) {
    const qsizetype from = std::min(anchor_, caret_);
    const qsizetype to = std::max(anchor_, caret_);
    // Program edits never merge into typing steps and go through Raise rather than RaiseGuarded.
    if (Replace(from, to, CleanControlText(std::move(text)), Edit::Program)) RaiseChange(Edit::Program);
}

void RichEdit::insertPlainText(QString text) {
    // Like a write from code, it works on a read-only control too.
    ReplaceSelection(CleanControlText(std::move(text)), Edit::User);
}

QString RichEdit::SelText() const { return text_.mid(std::min(anchor_, caret_), std::abs(caret_ - anchor_)); }

// ---- Caret and selection ----

void RichEdit::SetSelStart(int start) {
    // The selection collapses at the clamped position, and a later vertical move measures its
    // column anew.
    const qsizetype at = std::clamp<qsizetype>(start, 0, text_.size());
    stickyColumn_ = -1;
    MoveCaret(at, false);
}

void RichEdit::SetSelLength(int length) {
    const qsizetype start = std::min(anchor_, caret_);
    anchor_ = start;
    // The selection starts at its lower end, the anchor goes there, and the caret goes forward by
    // the length. A negative length gives an empty selection, and the caret never stops inside a
    // surrogate pair.
    caret_ = OutOfPair(std::clamp<qsizetype>(start + std::max(0, length), start, text_.size()), true);
    ViewChanged();
}

void RichEdit::SelectAll() {
    anchor_ = 0;
    caret_ = text_.size();
    ViewChanged();
}

// Example: in "a😀b" the emoji takes units 1 and 2. Position 2 lies between them, so it becomes 3
// when moving forward and 1 when moving back. Positions 0 and text_.size() are never moved.
qsizetype RichEdit::OutOfPair(qsizetype position, bool forward) const {
    if (position > 0 && position < text_.size() && IsLowSurrogate(text_.at(position)) &&
        IsHighSurrogate(text_.at(position - 1))) {
        return forward ? position + 1 : position - 1;
    }
    return position;
}

void RichEdit::MoveCaret(qsizetype position, bool keepAnchor) {
    position = std::clamp<qsizetype>(position, 0, text_.size());
    // A step into a pair goes on over it.
    position = OutOfPair(position, position > caret_);
    caret_ = position;
    if (!keepAnchor) anchor_ = position;
    // A move shows the caret at once and restarts the blink period.
    caretOn_ = true;
    if (hasFocus()) StartBlinking();
    ViewChanged();
}

// ---- Colours ----

void RichEdit::ClearColors() {
    colors_.clear();
    // A pending colour is dropped with the runs.
    pendingColorSet_ = false;
}

void RichEdit::ResetDefaultAttributes() {
    if (!colors_.empty()) viewport()->update();
    ClearColors();
}

void RichEdit::SetRangeColor(int start, int length, TColor color) {
    const qsizetype from = std::clamp<qsizetype>(start, 0, text_.size());
    const qsizetype to = std::clamp<qsizetype>(qsizetype{start} + std::max(0, length), from, text_.size());
    if (from == to) return;
    // The common case, runs set in order (the clean-up's invalid runs): appended.
    if (colors_.empty() || colors_.back().end <= from) {
        if (color == textColor_) return;
        if (!colors_.empty() && colors_.back().end == from && colors_.back().color == color) {
            colors_.back().end = to;
        } else {
            colors_.push_back({from, to, color});
        }
    } else {
        // General case: each run that overlaps is cut to its parts outside [from, to), the new run
        // is added, and all are sorted and merged. Example: red [0, 10) with blue set on [3, 5)
        // gives red [0, 3), blue [3, 5), red [5, 10).
        std::vector<ColorRun> runs;
        runs.reserve(colors_.size() + 2);
        for (const ColorRun& run : colors_) {
            if (run.end <= from || run.start >= to) {
                runs.push_back(run);
                continue;
            }
            if (run.start < from) runs.push_back({run.start, from, run.color});
            if (run.end > to) runs.push_back({to, run.end, run.color});
        }
        if (color != textColor_) runs.push_back({from, to, color});
        std::sort(runs.begin(), runs.end(), [](const ColorRun& a, const ColorRun& b) { return a.start < b.start; });
        colors_.clear();
        for (const ColorRun& run : runs) {
            if (!colors_.empty() && colors_.back().end == run.start && colors_.back().color == run.color) {
                colors_.back().end = run.end;
            } else {
                colors_.push_back(run);
            }
        }
    }
    viewport()->update();
}

void RichEdit::SetSelColor(TColor color) {
    if (SelLength() == 0) {
        // With no selection, the colour waits for the next inserted text, which Replace colours.
        // Clearing the colours drops it.
        pendingColorSet_ = true;
        pendingColor_ = color;
        return;
    }
    SetRangeColor(SelStart(), SelLength(), color);
}

TColor RichEdit::ColorAt(qsizetype position, qsizetype* runEnd) const {
    // upper_bound finds the first run that ends after the position; the position is in it only if
    // the run starts at or before it.
    auto it = std::upper_bound(colors_.begin(), colors_.end(), position,
                               [](qsizetype p, const ColorRun& run) { return p < run.end; });
    if (it != colors_.end() && it->start <= position) {
        if (runEnd != nullptr) *runEnd = it->end;
        return it->color;
    }
    // Outside a run, runEnd is where the default colour ends. Example: runs [2, 4) and [7, 9) at
    // position 5 give the default colour and runEnd 7; past the last run it is the text's end.
    if (runEnd != nullptr) *runEnd = it != colors_.end() ? it->start : text_.size();
    return textColor_;
}

TColor RichEdit::CharColor(int position) const { return ColorAt(position, nullptr); }

void RichEdit::ShiftColors(qsizetype from, qsizetype removed, qsizetype inserted) {
    // Runs before the replaced range stay, and runs after it move by delta. Overlapping runs keep
    // only their parts outside it. Example: run [0, 10) with [3, 5) replaced by 4 characters
    // (delta 2) becomes [0, 3) and [7, 12), and [3, 7) is default. Pieces are not merged.
    if (colors_.empty()) return;
    const qsizetype to = from + removed;
    const qsizetype delta = inserted - removed;
    std::vector<ColorRun> runs;
    runs.reserve(colors_.size() + 1);
    for (const ColorRun& run : colors_) {
        // What lay in the replaced range is gone; the new text has the default colour.
        if (run.end <= from) {
            runs.push_back(run);
        } else if (run.start >= to) {
            runs.push_back({run.start + delta, run.end + delta, run.color});
        } else {
            if (run.start < from) runs.push_back({run.start, from, run.color});
            if (run.end > to) runs.push_back({to + delta, run.end + delta, run.color});
        }
    }
    colors_ = std::move(runs);
}

void RichEdit::SetDefaultTextColor(TColor color) {
    // Existing runs keep their colours, and only characters without a run take the new default.
    textColor_ = color;
    PaintRole(QPalette::Text, ToQColor(color));
    viewport()->update();
}

// ---- Updates ----

void RichEdit::BeginUpdate() { ++updates_; }

void RichEdit::EndUpdate() {
    // Calls nest. Only the last EndUpdate runs a ViewChanged that was held back, and an EndUpdate
    // without a matching BeginUpdate is ignored.
    if (updates_ > 0 && --updates_ == 0 && viewPending_) ViewChanged();
}

void RichEdit::ViewChanged() {
    // Inside BeginUpdate/EndUpdate, scroll bar, caret scrolling and repainting are put off and
    // done once at the end.
    if (updates_ > 0) {
        viewPending_ = true;
        return;
    }
    viewPending_ = false;
    UpdateScrollBar();
    EnsureCaretVisible();
    viewport()->update();
}

void RichEdit::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // Read-only only hides the caret and stops edits. Selection, copying and caret movement still
    // work.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    viewport()->update();
}

void RichEdit::ApplyColor(const QColor& color) { PaintRole(QPalette::Base, color); }

// ---- Layout arithmetic ----
//
// The text is a list of paragraphs (split at the line breaks); a paragraph of L characters
// takes max(1, ceil(L / columns)) rows. A position at the end of a paragraph whose last row is
// full is drawn at the end of that row.

void RichEdit::UpdateMetrics() {
    const QFontMetricsF metrics(font());
    // The cell is the width of "0", at least one pixel; lineHeight_ is the font height rounded up.
    cellWidth_ = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('0')));
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.height())));
    ascent_ = static_cast<int>(std::ceil(metrics.ascent()));
    const int usable = viewport()->width() - 2 * margin - 2;
    int columns = std::max(1, static_cast<int>(std::floor(usable / cellWidth_)));
    // The usable width leaves the margins and 2 pixels more. An odd column count of 2 or more
    // drops to even: width 200 with a 7 px cell gives 192 / 7 = 27 columns, then 26.
    if (columns >= 2) columns &= ~1;
    if (columns != columns_) {
        columns_ = columns;
        // Only a change in column count makes the layout dirty; a font change that keeps the count
        // reuses the tables.
        layoutDirty_ = true;
    }
}

void RichEdit::EnsureLayout() const {
    if (!layoutDirty_) return;
    layoutDirty_ = false;
    paragraphs_.clear();
    paragraphRows_.clear();
    // Without line breaks the tables stay empty, and the row functions work on the single
    // paragraph by plain division.
    if (!hasLineBreaks_) return;
    const QStringView view(text_);
    auto rowsOf = [this](qsizetype length) { return std::max<qsizetype>(1, (length + columns_ - 1) / columns_); };
    qsizetype start = 0;
    qsizetype rows = 0;
    for (;;) {
        paragraphs_.push_back(start);
        paragraphRows_.push_back(rows);
        const qsizetype end = view.indexOf(QLatin1Char('\n'), start);
        // paragraphs_ holds each paragraph's first position; paragraphRows_ holds its first row,
        // plus the total at the end. Example with 4 columns and "abcde\n\nxy": starts are 0, 6, 7
        // and rows 0, 2, 3, 4.
        if (end < 0) {
            rows += rowsOf(text_.size() - start);
            break;
        }
        rows += rowsOf(end - start);
        start = end + 1;
    }
    paragraphRows_.push_back(rows);
}

qsizetype RichEdit::ParagraphOf(qsizetype position) const {
    EnsureLayout();
    if (paragraphs_.empty()) return 0;
    // The last paragraph starting at or before the position. A "\n" belongs to the paragraph it
    // ends.
    return std::upper_bound(paragraphs_.begin(), paragraphs_.end(), position) - paragraphs_.begin() - 1;
}

qsizetype RichEdit::ParagraphEnd(qsizetype paragraph) const {
    EnsureLayout();
    // The result is the position of the "\n" that ends the paragraph, or the text's size for the
    // last paragraph.
    if (paragraphs_.empty() || static_cast<std::size_t>(paragraph + 1) >= paragraphs_.size()) return text_.size();
    return paragraphs_[static_cast<std::size_t>(paragraph + 1)] - 1;
}

qsizetype RichEdit::RowCount() const {
    EnsureLayout();
    // Even an empty text has one row.
    if (paragraphs_.empty()) return std::max<qsizetype>(1, (text_.size() + columns_ - 1) / columns_);
    return paragraphRows_.back();
}

qsizetype RichEdit::RowOf(qsizetype position) const {
    const qsizetype paragraph = ParagraphOf(position);
    const qsizetype start = paragraphs_.empty() ? 0 : paragraphs_[static_cast<std::size_t>(paragraph)];
    const qsizetype firstRow = paragraphs_.empty() ? 0 : paragraphRows_[static_cast<std::size_t>(paragraph)];
    const qsizetype offset = position - start;
    qsizetype row = offset / columns_;
    // Example with 4 columns and the paragraph "abcd" at 0: position 4 has offset 4, which would
    // be row 1, but it is the paragraph's end, so it stays on row 0 after "d". In "abcdef",
    // position 4 is on row 1.
    if (offset > 0 && offset % columns_ == 0 && position == ParagraphEnd(paragraph)) --row;
    return firstRow + row;
}

qsizetype RichEdit::ColumnOf(qsizetype position) const { return position - RowStart(RowOf(position)); }

qsizetype RichEdit::RowStart(qsizetype row) const {
    EnsureLayout();
    if (paragraphs_.empty()) return std::min(row * columns_, text_.size());
    // The search excludes the trailing total, so a row past the end maps into the last paragraph;
    // the result is cut at that paragraph's end.
    const auto it = std::upper_bound(paragraphRows_.begin(), paragraphRows_.end() - 1, row);
    const std::size_t paragraph = static_cast<std::size_t>(it - paragraphRows_.begin() - 1);
    return std::min(paragraphs_[paragraph] + (row - paragraphRows_[paragraph]) * columns_,
                    ParagraphEnd(static_cast<qsizetype>(paragraph)));
}

qsizetype RichEdit::RowEnd(qsizetype row) const {
    const qsizetype start = RowStart(row);
    // A row holds at most columns_ cells and stops before its paragraph's "\n".
    return std::min(start + columns_, ParagraphEnd(ParagraphOf(start)));
}

qsizetype RichEdit::PositionInRow(qsizetype row, qsizetype column) const {
    row = std::clamp<qsizetype>(row, 0, RowCount() - 1);
    const qsizetype start = RowStart(row);
    // The row is clamped into the text, and the column is clamped to the row. The column may equal
    // the row's length, which puts the caret after its last cell.
    return std::clamp<qsizetype>(start + column, start, RowEnd(row));
}

qsizetype RichEdit::TopRow() const { return verticalScrollBar()->value(); }

// Only whole rows count, and at least one.
int RichEdit::VisibleRows() const { return std::max(1, (viewport()->height() - margin) / lineHeight_); }

QRectF RichEdit::CellRect(qsizetype row, qsizetype column) const {
    return QRectF(margin + static_cast<qreal>(column) * cellWidth_,
                  margin + static_cast<qreal>(row - TopRow()) * lineHeight_, cellWidth_, lineHeight_);
}

qsizetype RichEdit::PositionAtPoint(const QPointF& point) const {
    const qsizetype row = TopRow() + static_cast<qsizetype>(std::floor((point.y() - margin) / lineHeight_));
    if (row < 0) return 0;
    if (row >= RowCount()) return text_.size();
    // Rounding picks the nearer cell boundary, so a click in a cell's right half puts the caret
    // after that character. Points above the first row give 0, and points below the last row give
    // the text's end.
    const qsizetype column = std::max<qsizetype>(0, std::llround((point.x() - margin) / cellWidth_));
    return PositionInRow(row, column);
}

int RichEdit::PositionAt(const QPoint& point) const { return static_cast<int>(PositionAtPoint(point)); }

QRect RichEdit::CaretRect() const {
    const QRectF cell = CellRect(RowOf(caret_), ColumnOf(caret_));
    // The caret is drawn one pixel wide at the cell's left edge. This 3-pixel rectangle around it
    // is what a blink repaints.
    return QRect(static_cast<int>(std::floor(cell.left())) - 1, static_cast<int>(cell.top()), 3, lineHeight_);
}

void RichEdit::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    const qsizetype rows = RowCount();
    const qsizetype maximum = std::max<qsizetype>(0, rows - visible);
    // The scroll bar's value is a row index, clamped to the int range that QScrollBar takes.
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(maximum, std::numeric_limits<int>::max())));
    bar->setPageStep(visible);
}

void RichEdit::EnsureCaretVisible() {
    const qsizetype row = RowOf(caret_);
    const qsizetype top = TopRow();
    const int visible = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    // Scrolls the least needed: a caret above the view becomes the top row, and one below it
    // becomes the bottom row.
    if (row < top) {
        bar->setValue(static_cast<int>(row));
    } else if (row >= top + visible) {
        bar->setValue(static_cast<int>(row - visible + 1));
    }
}

void RichEdit::resizeEvent(QResizeEvent* event) {
    // The first character shown stays the first shown.
    const qsizetype topPosition = RowStart(TopRow());
    QAbstractScrollArea::resizeEvent(event);
    UpdateMetrics();
    UpdateScrollBar();
    verticalScrollBar()->setValue(static_cast<int>(RowOf(topPosition)));
    viewport()->update();
}

void RichEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
        ViewChanged();
    } else if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange) {
        viewport()->update();
    }
}

// Painting works from TopRow, so a scroll repaints the whole viewport instead of moving pixels.
void RichEdit::scrollContentsBy(int, int) { viewport()->update(); }

// ---- Painting ----

void RichEdit::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QRect dirty = event->rect();
    const qsizetype top = TopRow();
    const qsizetype rows = RowCount();
    // Only the rows that meet the dirty rectangle are painted, clamped to the last row.
    const qsizetype first = top + std::max(0, (dirty.top() - margin) / lineHeight_);
    const qsizetype last = std::min(rows - 1, top + (dirty.bottom() - margin) / lineHeight_);
    for (qsizetype row = first; row <= last; ++row) {
        PaintRow(painter, row, margin + static_cast<qreal>(row - top) * lineHeight_);
    }
    // The caret is painted only with focus, in an editable field, and during the blink's on phase.
    if (caretOn_ && hasFocus() && !readOnly_) {
        const QRectF cell = CellRect(RowOf(caret_), ColumnOf(caret_));
        painter.fillRect(QRectF(cell.left(), cell.top(), 1, lineHeight_), palette().color(QPalette::Text));
    }
}

void RichEdit::PaintRow(QPainter& painter, qsizetype row, qreal y) {
    const qsizetype start = RowStart(row);
    const qsizetype end = RowEnd(row);
    const qsizetype selFrom = std::min(anchor_, caret_);
    const qsizetype selTo = std::max(anchor_, caret_);
    const QPalette::ColorGroup group = !isEnabled() ? QPalette::Disabled
                                       : hasFocus() ? QPalette::Active
                                                    : QPalette::Inactive;
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightedText = palette().color(group, QPalette::HighlightedText);
    const QColor disabledText = palette().color(QPalette::Disabled, QPalette::Text);

    qsizetype position = start;
    while (position < end) {
        qsizetype runEnd = end;
        const TColor color = ColorAt(position, &runEnd);
        const bool selected = position >= selFrom && position < selTo;
        // Each segment keeps one colour and one selection state. It ends at the row's end, the
        // colour run's end (at least one unit on), or a selection boundary.
        qsizetype segmentEnd = std::min(end, std::max(runEnd, position + 1));
        if (selected) {
            segmentEnd = std::min(segmentEnd, selTo);
        } else if (selFrom > position) {
            segmentEnd = std::min(segmentEnd, selFrom);
        }
        const qreal x = margin + static_cast<qreal>(position - start) * cellWidth_;
        const qreal width = static_cast<qreal>(segmentEnd - position) * cellWidth_;
        if (selected) painter.fillRect(QRectF(x, y, width, lineHeight_), highlight);
        QColor pen = selected ? highlightedText : ToQColor(color);
        // A disabled field greys only text in the default colour. Explicit colours and selected
        // text keep theirs.
        if (!isEnabled() && !selected && color == textColor_) pen = disabledText;
        painter.setPen(pen);

        // Plain ASCII goes out as one string; any other character alone in its cell.
        QString ascii;
        ascii.reserve(segmentEnd - position);
        bool plain = true;
        for (qsizetype i = position; i < segmentEnd; ++i) {
            const char16_t c = text_.at(i).unicode();
            if (c >= 0x80) {
                plain = false;
                break;
            }
            // Control characters are drawn as spaces so that later cells stay in their columns.
            ascii.append(c < 0x20 || c == 0x7F ? QLatin1Char(' ') : QChar(c));
        }
        if (plain) {
            painter.drawText(QPointF(x, y + ascent_), ascii);
        } else {
            const QFontMetricsF metrics(painter.font());
            for (qsizetype i = position; i < segmentEnd; ++i) {
                const QChar c = text_.at(i);
                // A low surrogate's cell stays empty: its pair is drawn from the high surrogate's
                // cell, which is squeezed into one cell width.
                if (c.unicode() < 0x20 || c.unicode() == 0x7F || IsLowSurrogate(c)) continue;
                QString glyph(c);
                if (IsHighSurrogate(c) && i + 1 < text_.size() && IsLowSurrogate(text_.at(i + 1))) {
                    glyph.append(text_.at(i + 1));
                }
                const qreal cellX = margin + static_cast<qreal>(i - start) * cellWidth_;
                if (c.unicode() < 0x80) {
                    painter.drawText(QPointF(cellX, y + ascent_), glyph);
                } else {
                    // Only non-ASCII glyphs go through PaintCell; ASCII characters here are drawn
                    // at their cell's position as they are.
                    PaintCell(painter, glyph, metrics.horizontalAdvance(glyph), cellX, y);
                }
            }
        }
        position = segmentEnd;
    }
}

void RichEdit::PaintCell(QPainter& painter, const QString& glyph, qreal advance, qreal x, qreal y) {
    painter.save();
    painter.setClipRect(QRectF(x, y, cellWidth_, lineHeight_), Qt::IntersectClip);
    // Wider glyphs are squeezed horizontally to exactly one cell: an advance of 14 in a 7 px cell
    // is scaled by 0.5. Narrower glyphs are drawn as they are, clipped to their cell.
    if (advance > cellWidth_) {
        painter.translate(x, y + ascent_);
        painter.scale(cellWidth_ / advance, 1);
        painter.drawText(QPointF(0, 0), glyph);
    } else {
        painter.drawText(QPointF(x, y + ascent_), glyph);
    }
    painter.restore();
}

void RichEdit::RepaintCaret() { viewport()->update(CaretRect()); }

void RichEdit::StartBlinking() {
    // Each phase, on or off, lasts half the platform's flash time. Starting again restarts the
    // timer; a zero period stops blinking with the caret left on.
    const int period = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (period > 0) {
        blink_.start(period, this);
    } else {
        blink_.stop();
    }
}

void RichEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    caretOn_ = true;
    StartBlinking();
    viewport()->update();
}

void RichEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretOn_ = false;
    viewport()->update();
}

void RichEdit::timerEvent(QTimerEvent* event) {
    // Each tick flips the caret and repaints only its rectangle.
    if (event->timerId() == blink_.timerId()) {
        caretOn_ = !caretOn_;
        RepaintCaret();
        return;
    }
    if (event->timerId() == autoScroll_.timerId()) {
        // Dragging a selection past the top or the bottom scrolls a row at a time.
        const int y = dragPoint_.y();
        QScrollBar* bar = verticalScrollBar();
        if (y < 0) {
            bar->setValue(bar->value() - 1);
        } else if (y > viewport()->height()) {
            bar->setValue(bar->value() + 1);
        } else {
            autoScroll_.stop();
        }
        MoveCaret(PositionAtPoint(dragPoint_), true);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

// ---- Editing actions ----

void RichEdit::copy() {
    if (anchor_ == caret_) return;
    QGuiApplication::clipboard()->setText(SelText());
}

void RichEdit::cut() {
    // Cutting copies first, then removes the selection as a user's edit that can be undone.
    if (anchor_ == caret_ || readOnly_) return;
    copy();
    ReplaceSelection(QString(), Edit::User);
}

void RichEdit::paste() {
    if (readOnly_) return;
    // Without text from the source nothing changes, not even the selection.
    std::optional<QString> text = PasteText(pasteSource(), QClipboard::Clipboard);
    if (!text) return;
    ReplaceSelection(CleanControlText(std::move(*text)), Edit::User);
}

void RichEdit::StepHistory(std::vector<UndoStep>& from, std::vector<UndoStep>& to) {
    if (readOnly_ || from.empty()) return;
    // The step is moved to the other log, inverted. Example: undoing {4, 3, "ab"} puts "ab" back
    // in place of text[4, 7). The redo log gets {4, 2, the three replaced characters}, and the
    // caret goes after "ab".
    const UndoStep step = std::move(from.back());
    from.pop_back();
    historyChars_ -= step.removed.size();
    to.push_back({step.position, step.removed.size(), text_.mid(step.position, step.inserted), false});
    historyChars_ += to.back().removed.size();
    text_.replace(step.position, step.inserted, step.removed);
    ShiftColors(step.position, step.inserted, step.removed.size());
    anchor_ = caret_ = OutOfPair(step.position + step.removed.size(), true);
    // The text counts as modified after any undo or redo, even one that brings back the original.
    modified_ = true;
    // Typing after an undo starts a step of its own.
    if (!undo_.empty()) undo_.back().typing = false;
    joinEdit_ = false;
    TrimHistory();
    TextChanged(text_.contains(QLatin1Char('\n')));
    RaiseChange(Edit::History);
}

void RichEdit::undo() { StepHistory(undo_, redo_); }

void RichEdit::redo() { StepHistory(redo_, undo_); }

// ---- Words and the primary selection ----

bool RichEdit::IsWordChar(qsizetype position) const {
    const QChar c = text_.at(position);
    char32_t code = c.unicode();
    if (IsHighSurrogate(c) && position + 1 < text_.size() && IsLowSurrogate(text_.at(position + 1))) {
        code = QChar::surrogateToUcs4(c, text_.at(position + 1));
    }
    // A surrogate pair is judged by its whole code point; other characters by their own unit.
    return QChar::isLetterOrNumber(code);
}

qsizetype RichEdit::NextWordStart(qsizetype position) const {
    while (position < text_.size() && IsWordChar(position)) position = NextChar(position);
    while (position < text_.size() && !IsWordChar(position)) position = NextChar(position);
    return position;
}

qsizetype RichEdit::PreviousWordStart(qsizetype position) const {
    while (position > 0 && !IsWordChar(PreviousChar(position))) position = PreviousChar(position);
    while (position > 0 && IsWordChar(PreviousChar(position))) position = PreviousChar(position);
    return position;
}

void RichEdit::OfferSelection() {
    // Only a non-empty selection is offered, and only where the platform has a primary selection.
    if (anchor_ == caret_) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) return;
    // Taken once for every selection this field makes while it holds the primary selection:
    // the offer reads the selection when asked.
    if (clipboard->ownsSelection()) {
        const auto* offer = dynamic_cast<const SelectionOffer*>(clipboard->mimeData(QClipboard::Selection));
        // If this field's own offer is still in place, it already reads the live selection, so
        // nothing is set again.
        if (offer != nullptr && offer->offeredBy(this)) return;
    }
    clipboard->setMimeData(new SelectionOffer(this), QClipboard::Selection);
}

void RichEdit::PasteSelectionAt(const QPointF& point) {
    if (readOnly_) return;
    std::optional<QString> text = PasteText(selectionPasteSource(), QClipboard::Selection);
    if (!text) return;
    setFocus(Qt::MouseFocusReason);
    stickyColumn_ = -1;
    // The caret moves to the clicked point first, collapsing any selection, so the text is
    // inserted there rather than over the selection.
    MoveCaret(PositionAtPoint(point), false);
    ReplaceSelection(CleanControlText(std::move(*text)), Edit::User);
}

// ---- Keys and mouse ----

void RichEdit::keyPressEvent(QKeyEvent* event) {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const qsizetype selFrom = std::min(anchor_, caret_);
    const qsizetype selTo = std::max(anchor_, caret_);
    // With Shift the anchor stays and the selection grows, and that selection is offered.
    // keepSticky restores the remembered column after the move.
    auto move = [&](qsizetype position, bool keepSticky = false) {
        const qsizetype sticky = stickyColumn_;
        MoveCaret(position, shift);
        if (keepSticky) stickyColumn_ = sticky;
        if (shift) OfferSelection();
        event->accept();
    };
    // Backspace, Delete and their word forms: the selection, or from the caret to `to`.
    auto erase = [&](qsizetype to) {
        // A selection is always erased whole; otherwise the range runs between the caret and `to`,
        // and nothing happens if they are equal.
        if (selFrom != selTo) {
            ReplaceSelection(QString(), Edit::User);
        } else if (to != caret_) {
            if (Replace(std::min(caret_, to), std::max(caret_, to), QString(), Edit::User)) RaiseChange(Edit::User);
        }
    };
    auto vertical = [&](qsizetype rows) {
        // The first vertical move remembers the caret's column, and later ones reuse it. Example:
        // a caret at column 10 moves to column 3 on a 3-character row, then back to column 10 on a
        // longer row after it.
        if (stickyColumn_ < 0) stickyColumn_ = ColumnOf(caret_);
        const qsizetype row = RowOf(caret_) + rows;
        // Moving above the first row goes to the text's start; moving below the last row goes to
        // its end.
        if (row < 0) return move(0, true);
        if (row >= RowCount()) return move(text_.size(), true);
        move(PositionInRow(row, stickyColumn_), true);
    };

    if (event == QKeySequence::SelectAll) {
        SelectAll();
        OfferSelection();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::Cut) {
        cut();
    } else if (event == QKeySequence::Paste) {
        paste();
    } else if (IsRedoKey(event)) {
        redo();
    } else if (event == QKeySequence::Undo) {
        undo();
    } else if (event == QKeySequence::MoveToNextWord || event == QKeySequence::SelectNextWord) {
        move(NextWordStart(caret_));
    } else if (event == QKeySequence::MoveToPreviousWord || event == QKeySequence::SelectPreviousWord) {
        move(PreviousWordStart(caret_));
    } else if (event == QKeySequence::MoveToNextChar || event == QKeySequence::SelectNextChar) {
        // Without Shift, Right with a selection collapses to the selection's end, and Left to its
        // start.
        move(!shift && selFrom != selTo ? selTo : caret_ + 1);
    } else if (event == QKeySequence::MoveToPreviousChar || event == QKeySequence::SelectPreviousChar) {
        move(!shift && selFrom != selTo ? selFrom : caret_ - 1);
    } else if (event == QKeySequence::MoveToNextLine || event == QKeySequence::SelectNextLine) {
        vertical(1);
    } else if (event == QKeySequence::MoveToPreviousLine || event == QKeySequence::SelectPreviousLine) {
        vertical(-1);
    } else if (event == QKeySequence::MoveToNextPage || event == QKeySequence::SelectNextPage) {
        // Page keys scroll the view by a page and move the caret the same number of rows.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + VisibleRows());
        vertical(VisibleRows());
    } else if (event == QKeySequence::MoveToPreviousPage || event == QKeySequence::SelectPreviousPage) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() - VisibleRows());
        vertical(-VisibleRows());
    } else if (event == QKeySequence::MoveToStartOfLine || event == QKeySequence::SelectStartOfLine ||
               event == QKeySequence::MoveToStartOfBlock || event == QKeySequence::SelectStartOfBlock) {
        move(RowStart(RowOf(caret_)));
    } else if (event == QKeySequence::MoveToEndOfLine || event == QKeySequence::SelectEndOfLine ||
               event == QKeySequence::MoveToEndOfBlock || event == QKeySequence::SelectEndOfBlock) {
        move(RowEnd(RowOf(caret_)));
    } else if (event == QKeySequence::MoveToStartOfDocument || event == QKeySequence::SelectStartOfDocument) {
        move(0);
    } else if (event == QKeySequence::MoveToEndOfDocument || event == QKeySequence::SelectEndOfDocument) {
        move(text_.size());
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (readOnly_) return event->ignore();
        erase(PreviousWordStart(caret_));
    } else if (event == QKeySequence::DeleteEndOfWord) {
        if (readOnly_) return event->ignore();
        erase(NextWordStart(caret_));
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) {
        if (readOnly_) return event->ignore();
        erase(caret_ > 0 ? PreviousChar(caret_) : caret_);
    } else if (event == QKeySequence::Delete) {
        if (readOnly_) return event->ignore();
        erase(caret_ < text_.size() ? NextChar(caret_) : caret_);
    } else {
        QString text;
        // When FilterKey returns true, the key counts as handled and nothing is typed. Otherwise
        // the text it left in `text` is typed below.
        if (FilterKey(OnKeyPress, *event, text)) return event->accept();
        if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            return event->ignore();
        }
        const char16_t first = text.at(0).unicode();
        // Control characters other than Enter and Tab, and DEL, are passed on unhandled.
        if ((first < 0x20 && first != u'\r' && first != u'\n' && first != u'\t') || first == 0x7F) {
            return event->ignore();
        }
        if (readOnly_) return event->ignore();
        ReplaceSelection(CleanControlText(std::move(text)), Edit::Typing);  // Enter's '\r' becomes '\n'
    }
    event->accept();
}

void RichEdit::mousePressEvent(QMouseEvent* event) {
    MouseButton button;
    // Buttons other than these three are ignored entirely: no caret move and no OnMouseDown.
    switch (event->button()) {
        case Qt::LeftButton: button = MouseButton::Left; break;
        case Qt::RightButton: button = MouseButton::Right; break;
        case Qt::MiddleButton: button = MouseButton::Middle; break;
        default: return;
    }
    if (event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        stickyColumn_ = -1;
        // Shift+click extends the selection from the anchor. A right click does not move the
        // caret.
        MoveCaret(PositionAtPoint(event->position()), (event->modifiers() & Qt::ShiftModifier) != 0);
        selecting_ = true;
        dragPoint_ = event->position().toPoint();
    } else if (event->button() == Qt::MiddleButton) {
        PasteSelectionAt(event->position());
    }
    event->accept();
    const QPoint at = event->position().toPoint();
    // OnMouseDown runs after the caret move or middle-button paste, with the point in viewport
    // coordinates.
    RaiseGuarded(OnMouseDown, this, button, at.x(), at.y());
}

void RichEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    dragPoint_ = event->position().toPoint();
    MoveCaret(PositionAtPoint(event->position()), true);
    if (dragPoint_.y() < 0 || dragPoint_.y() > viewport()->height()) {
        // Past the top or bottom, a single timer keeps scrolling while the pointer stays out, even
        // if the mouse stops moving.
        if (!autoScroll_.isActive()) autoScroll_.start(50, this);
    } else {
        autoScroll_.stop();
    }
}

void RichEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && selecting_) {
        selecting_ = false;
        autoScroll_.stop();
        // The selection a drag made is offered once, at its end.
        OfferSelection();
    }
}

void RichEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    // A non-left double click counts as a plain press, so a middle double click pastes again.
    if (event->button() != Qt::LeftButton) return mousePressEvent(event);
    // The word under the pointer.
    const qsizetype at = OutOfPair(PositionAtPoint(event->position()), false);
    qsizetype from = at;
    qsizetype to = at;
    while (from > 0 && IsWordChar(PreviousChar(from))) from = PreviousChar(from);
    while (to < text_.size() && IsWordChar(to)) to = NextChar(to);
    anchor_ = from;
    caret_ = to;
    selecting_ = false;
    ViewChanged();
    OfferSelection();
}

void RichEdit::contextMenuEvent(QContextMenuEvent* event) {
    // With no popup menu set, the event is ignored.
    if (popup_ == nullptr) return event->ignore();
    SetFocus();
    popup_->Popup(event->globalPos());
    event->accept();
}

void RichEdit::inputMethodEvent(QInputMethodEvent* event) {
    // The input method is off for these fields: composed text is not taken.
    event->accept();
}

}  // namespace kit
