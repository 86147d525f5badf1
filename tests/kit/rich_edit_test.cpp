// The data-field edit control on its own: the user's edits against a plain string model on
// short and multi-megabyte texts, colours through edits, the view's rows, keys and mouse.
#include "kit_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using kit_test::TestForm;

namespace {

constexpr kit::TColor red = 0x0000FF;
constexpr kit::TColor blue = 0xFF0000;

// A field shown on a form of a known size, in the fields' own font, focused.
struct Field {
    explicit Field(const QString& text = {}) {
        form.resize(300, 300);
        edit = new kit::RichEdit(&form, "Field");
        edit->SetFont("Courier New", 12);
        edit->SetBounds(0, 0, 200, 200);
        form.show();
        edit->SetFocus();
        edit->SetText(text);
        edit->OnChange = [this](kit::Component*) { ++changes; };
    }
    // The middle of the cell row/column as the control draws its caret there.
    QPoint PointOf(int position) {
        edit->SetSelStart(position);
        return edit->CaretRect().center() + QPoint(1, 0);
    }
    TestForm form;
    kit::RichEdit* edit;
    int changes = 0;
};

// One edit of the table: where the selection is put, what is done, and the model's answer.
enum class Act { Type, Delete, Backspace, Paste, Undo };
struct EditCase {
    const char* name;
    int from;  // negative: counted from the end of the text (-1 is the end)
    int length;
    Act act;
    const char* text;  // typed or pasted
};

const EditCase editCases[] = {
    {"type at the start", 0, 0, Act::Type, "7"},
    {"type at the end", -1, 0, Act::Type, "7"},
    {"type in the middle", 5, 0, Act::Type, "x"},
    {"type a line break", 4, 0, Act::Type, "\r"},
    {"delete at the start", 0, 0, Act::Delete, ""},
    {"delete at the end does nothing", -1, 0, Act::Delete, ""},
    {"backspace at the start does nothing", 0, 0, Act::Backspace, ""},
    {"backspace at the end", -1, 0, Act::Backspace, ""},
    {"paste in the middle", 6, 0, Act::Paste, "01 02\n03"},
    {"paste over a selection", 2, 5, Act::Paste, "ff"},
    {"type over a selection", 3, 4, Act::Type, "e"},
    {"delete a selection", 1, 8, Act::Delete, ""},
    {"backspace a selection at the end", -4, 3, Act::Backspace, ""},
};

void ApplyToModel(std::u16string& model, int& caret, const EditCase& c, int from, int length) {
    std::u16string text(c.text, c.text + std::char_traits<char>::length(c.text));
    caret = from;
    switch (c.act) {
        case Act::Type:
        case Act::Paste:
            for (char16_t& ch : text) ch = ch == u'\r' ? u'\n' : ch;  // Enter inserts a line break
            model.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(length), text);
            caret = from + static_cast<int>(text.size());
            break;
        case Act::Delete:
            if (length > 0) {
                model.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
            } else if (from < static_cast<int>(model.size())) {
                model.erase(static_cast<std::size_t>(from), 1);
            }
            break;
        case Act::Backspace:
            if (length > 0) {
                model.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
            } else if (from > 0) {
                model.erase(static_cast<std::size_t>(from - 1), 1);
                caret = from - 1;
            }
            break;
        case Act::Undo:
            break;
    }
}

void ApplyToField(Field& f, const EditCase& c, int from, int length) {
    f.edit->SetSelStart(from);
    f.edit->SetSelLength(length);
    switch (c.act) {
        case Act::Type: QTest::keyClicks(f.edit, c.text); break;
        case Act::Delete: QTest::keyClick(f.edit, Qt::Key_Delete); break;
        case Act::Backspace: QTest::keyClick(f.edit, Qt::Key_Backspace); break;
        case Act::Paste:
            QGuiApplication::clipboard()->setText(c.text);
            QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Act::Undo: QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier); break;
    }
}

void RunEditTable(const QString& initial) {
    for (const EditCase& c : editCases) {
        SCOPED_TRACE(c.name);
        Field f(initial);
        f.changes = 0;
        std::u16string model(reinterpret_cast<const char16_t*>(initial.utf16()), static_cast<std::size_t>(initial.size()));
        const int size = static_cast<int>(model.size());
        const int from = c.from >= 0 ? c.from : size + 1 + c.from;
        int caret = 0;
        ApplyToModel(model, caret, c, from, c.length);
        ApplyToField(f, c, from, c.length);
        ASSERT_EQ(f.edit->TextLength(), static_cast<int>(model.size()));
        EXPECT_TRUE(f.edit->Text() == QString::fromStdU16String(model));
        EXPECT_EQ(f.edit->SelStart(), caret);
        EXPECT_EQ(f.edit->SelLength(), 0);
        const bool changed = f.edit->Text() != initial;
        EXPECT_EQ(f.changes > 0, changed);
        EXPECT_EQ(f.edit->Modified(), changed);

        // Undo gives the text before the edit back, with the caret after what it restored.
        QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(f.edit->Text() == initial) << "undo";
        const int restoredEnd = c.length > 0 ? from + c.length : c.act == Act::Delete ? from + 1 : from;
        EXPECT_EQ(f.edit->SelStart(), changed ? restoredEnd : caret);
    }
}

QString Digits(int count) {
    QString text(count, QLatin1Char('0'));
    for (int i = 0; i < count; ++i) text[i] = QLatin1Char("0123456789abcdef"[(i * 7 + i / 16) & 15]);
    return text;
}

}  // namespace

TEST(RichEditModel, EditsOfAShortText) { RunEditTable(Digits(20)); }

TEST(RichEditModel, EditsOfAMultiMegabyteText) { RunEditTable(Digits(2 << 20)); }

TEST(RichEditModel, TypingIsOneUndoStepAndAProgramWriteEndsTheHistory) {
    Field f(QStringLiteral("0011"));
    f.edit->SetSelStart(2);
    QTest::keyClicks(f.edit, "abc");
    EXPECT_EQ(f.edit->Text(), "00abc11");
    QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.edit->Text(), "0011");
    EXPECT_EQ(f.edit->SelStart(), 2);
    QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);  // nothing left
    EXPECT_EQ(f.edit->Text(), "0011");

    QTest::keyClicks(f.edit, "9");
    f.edit->SetText(QStringLiteral("ab"));
    QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.edit->Text(), "ab");
}

TEST(RichEditModel, ReadOnlyTakesNoEditsButSelectsAndCopies) {
    Field f(QStringLiteral("0123"));
    f.edit->SetReadOnly(true);
    QGuiApplication::clipboard()->setText(QStringLiteral("ff"));
    f.edit->SetSelStart(2);
    QTest::keyClicks(f.edit, "a");
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    QTest::keyClick(f.edit, Qt::Key_Delete);
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->Text(), "0123");
    EXPECT_EQ(f.changes, 0);
    QTest::keyClick(f.edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(f.edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "0123");
    QTest::keyClick(f.edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.edit->Text(), "0123");
}

// Colour runs move with the text: an insertion inside a run splits it (the new text in the
// default colour), a removal between two runs of one colour joins them, and a removal across
// runs keeps what is left of each.
TEST(RichEditColours, RunsSplitAndJoinThroughEdits) {
    Field f(QStringLiteral("0123456789"));
    auto colours = [&] {
        std::string out;
        for (int i = 0; i < f.edit->TextLength(); ++i) {
            const kit::TColor c = f.edit->CharColor(i);
            out += c == red ? 'r' : c == blue ? 'b' : '.';
        }
        return out;
    };
    f.edit->SetRangeColor(2, 4, red);
    f.edit->SetRangeColor(7, 2, red);
    EXPECT_EQ(colours(), "..rrrr.rr.");
    f.edit->SetSelStart(4);
    QTest::keyClicks(f.edit, "x");
    EXPECT_EQ(colours(), "..rr.rr.rr.");
    f.edit->SetSelStart(7);
    f.edit->SetSelLength(1);
    QTest::keyClick(f.edit, Qt::Key_Delete);
    EXPECT_EQ(colours(), "..rr.rrrr.");
    f.edit->SetRangeColor(3, 5, blue);
    EXPECT_EQ(colours(), "..rbbbbbr.");
    f.edit->SetSelStart(1);
    f.edit->SetSelLength(3);
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    EXPECT_EQ(colours(), ".bbbbr.");
    f.edit->ResetDefaultAttributes();
    EXPECT_EQ(colours(), ".......");
}

// Rows hold an even number of cells; a line break starts a new row and counts one position.
TEST(RichEditView, RowsByDivisionAndLineBreaks) {
    Field f;
    const int columns = f.edit->Columns();
    ASSERT_GE(columns, 4);
    EXPECT_EQ(columns % 2, 0);
    f.edit->SetText(Digits(columns * 3));
    EXPECT_EQ(f.edit->RowCount(), 3);
    f.edit->SetText(Digits(columns * 3 + 1));
    EXPECT_EQ(f.edit->RowCount(), 4);
    f.edit->SetText(Digits(columns + 2) + "\n\n" + Digits(3));
    EXPECT_EQ(f.edit->RowCount(), 4);  // two rows, an empty one, one

    // Down keeps the column through the empty row; End goes to the end of the row.
    f.edit->SetSelStart(1);
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.edit->SelStart(), columns + 1);
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.edit->SelStart(), columns + 3);  // the empty paragraph
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.edit->SelStart(), columns + 5);
    QTest::keyClick(f.edit, Qt::Key_End);
    EXPECT_EQ(f.edit->SelStart(), columns + 7);
    QTest::keyClick(f.edit, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(f.edit->SelStart(), columns + 4);
    EXPECT_EQ(f.edit->SelLength(), 3);
}

// A drag from one row to a later one selects every character between, and the position under
// the pointer is the cell boundary nearest to it.
TEST(RichEditView, MouseSelectionAcrossRows) {
    Field f(Digits(500));
    const int columns = f.edit->Columns();
    const QPoint from = f.PointOf(3);
    const QPoint to = f.PointOf(2 * columns + 5);
    f.edit->SetSelStart(0);
    QTest::mousePress(f.edit->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(f.edit->viewport(), to);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), f.edit->viewport()->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.edit->viewport(), &move);
    QTest::mouseRelease(f.edit->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(f.edit->SelStart(), 3);
    EXPECT_EQ(f.edit->SelLength(), 2 * columns + 2);
    EXPECT_EQ(f.edit->SelText(), Digits(500).mid(3, 2 * columns + 2));
    // Shift and a click extend it.
    QTest::mouseClick(f.edit->viewport(), Qt::LeftButton, Qt::ShiftModifier, f.edit->CaretRect().center() + QPoint(0, f.edit->CaretRect().height()));
    EXPECT_EQ(f.edit->SelStart(), 3);
    EXPECT_EQ(f.edit->SelLength(), 3 * columns + 2);
}

// In a text of millions of rows the keys and the wheel keep the caret in view and the scroll
// bar counts rows; a wider view keeps the first character shown.
TEST(RichEditView, ScrollingALongText) {
    Field f(Digits(16 << 20));
    const int columns = f.edit->Columns();
    QScrollBar* bar = f.edit->verticalScrollBar();
    const qsizetype rows = f.edit->RowCount();
    EXPECT_EQ(rows, (qsizetype{16} << 20) / columns + ((16 << 20) % columns != 0));
    EXPECT_EQ(bar->maximum() + bar->pageStep(), rows);

    QTest::keyClick(f.edit, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.edit->SelStart(), 16 << 20);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(f.edit->viewport()->rect().contains(f.edit->CaretRect().center()));

    QTest::keyClick(f.edit, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(f.edit, Qt::Key_PageDown);
    EXPECT_EQ(f.edit->SelStart(), bar->pageStep() * columns);
    EXPECT_EQ(bar->value(), bar->pageStep());

    const QPoint centre = f.edit->viewport()->rect().center();
    QWheelEvent wheel(centre, f.edit->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    const int before = bar->value();
    QCoreApplication::sendEvent(f.edit->viewport(), &wheel);
    EXPECT_GT(bar->value(), before);

    bar->setValue(1000);
    const qsizetype first = f.edit->TopRow() * columns;
    f.edit->SetBounds(0, 0, 280, 200);
    ASSERT_GT(f.edit->Columns(), columns);
    EXPECT_EQ(f.edit->TopRow(), first / f.edit->Columns());
}
