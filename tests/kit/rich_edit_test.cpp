// The data-field edit control on its own: the user's edits against a plain string model on
// short and multi-megabyte texts, undo and redo (also across a clean-up that the change
// handler makes), words, surrogate pairs, the primary selection's paste, colours through
// edits, the view's rows and painting, keys and mouse.
#include "kit_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <optional>
#include <random>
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
enum class Act { Type, Delete, Backspace, DeleteWordStart, DeleteWordEnd, Paste };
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
    {"ctrl+backspace in a run of digits", 6, 0, Act::DeleteWordStart, ""},
    {"ctrl+delete in a run of digits", 6, 0, Act::DeleteWordEnd, ""},
    {"ctrl+backspace a selection", 2, 3, Act::DeleteWordStart, ""},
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
        case Act::DeleteWordStart:  // the texts are one word: the selection, or to the word's start
            caret = length > 0 ? from : 0;
            model.erase(static_cast<std::size_t>(caret), static_cast<std::size_t>(length > 0 ? length : from));
            break;
        case Act::DeleteWordEnd:  // the selection, or to the end
            model.erase(static_cast<std::size_t>(from), length > 0 ? static_cast<std::size_t>(length) : std::u16string::npos);
            break;
        case Act::Backspace:
            if (length > 0) {
                model.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(length));
            } else if (from > 0) {
                model.erase(static_cast<std::size_t>(from - 1), 1);
                caret = from - 1;
            }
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
        case Act::DeleteWordStart: QTest::keyClick(f.edit, Qt::Key_Backspace, Qt::ControlModifier); break;
        case Act::DeleteWordEnd: QTest::keyClick(f.edit, Qt::Key_Delete, Qt::ControlModifier); break;
        case Act::Paste:
            QGuiApplication::clipboard()->setText(c.text);
            QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
            break;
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

        // Undo gives the text before the edit back, with the caret after what it restored;
        // redo, by either of its keys, the edited text; a new edit leaves nothing to redo.
        const QString edited = f.edit->Text();
        QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(f.edit->Text() == initial) << "undo";
        const int restoredEnd = c.length > 0                      ? from + c.length
                                : c.act == Act::Delete            ? from + 1
                                : c.act == Act::DeleteWordEnd     ? size
                                                                  : from;
        EXPECT_EQ(f.edit->SelStart(), changed ? restoredEnd : caret);
        for (const QKeyCombination redo :
             {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z, Qt::ControlModifier | Qt::Key_Y}) {
            QTest::keyClick(f.edit, redo.key(), redo.keyboardModifiers());
            EXPECT_TRUE(f.edit->Text() == edited) << "redo";
            EXPECT_EQ(f.edit->SelStart(), caret) << "redo";
            QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(f.edit->Text() == initial) << "undo after redo";
        }
        QTest::keyClicks(f.edit, "e");
        const QString typed = f.edit->Text();
        QTest::keyClick(f.edit, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_TRUE(f.edit->Text() == typed) << "nothing to redo after a new edit";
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

// A clean-up as a change handler makes one, in place through RewriteText: a '-' goes with the
// character before it and a '+' with the one after it (so a clean-up may reach either side of
// the text just typed or pasted).
void CleanUp(kit::RichEdit* edit) {
    qsizetype from = 0;
    qsizetype to = 0;
    {
        const QString text = edit->Text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != u'-' && text[i] != u'+') continue;
            const qsizetype low = text[i] == u'-' ? std::max<qsizetype>(0, i - 1) : i;
            const qsizetype high = text[i] == u'+' ? std::min(text.size(), i + 2) : i + 1;
            if (from == to) from = low;
            from = std::min(from, low);
            to = std::max(to, high);
        }
    }
    edit->RewriteText(from, to, [&](QString& text) -> qsizetype {
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] == u'-') {
                if (!out.isEmpty()) out.chop(1);
            } else if (text[i] == u'+') {
                ++i;
            } else {
                out += text[i];
            }
        }
        if (out == text) return -1;
        text = out;
        return from;
    });
}

// The clean-up that the change of the user's edit makes is part of that edit: one undo takes
// both back, one redo does both again; with nothing to clean, the edit is undone alone.
TEST(RichEditModel, UndoTakesBackAnEditWithItsCleanUp) {
    struct Case {
        const char* name;
        const char* initial;
        int caret;
        bool paste;  // else typed
        const char* text;
        const char* cleaned;
    };
    const Case cases[] = {
        {"a paste cleaned within itself", "12", 2, true, "3-4+5", "124"},
        {"typing that takes the character before it", "123", 3, false, "-", "12"},
        {"typing that takes the character after it", "123", 1, false, "+", "13"},
        {"a paste that takes characters on both sides", "abcd", 2, true, "-xy+", "axyd"},
        {"typed characters each cleaned", "ab", 2, false, "1-2", "ab2"},
        {"a paste with nothing to clean", "ab", 1, true, "xy", "axyb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(c.initial);
        f.edit->OnChange = [&f](kit::Component*) { CleanUp(f.edit); };
        f.edit->SetSelStart(c.caret);
        if (c.paste) {
            QGuiApplication::clipboard()->setText(c.text);
            QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(f.edit, c.text);
        }
        EXPECT_EQ(f.edit->Text(), c.cleaned);
        QTest::keyClick(f.edit, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(f.edit->Text(), c.initial) << "undo";
        QTest::keyClick(f.edit, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(f.edit->Text(), c.cleaned) << "redo";
        f.edit->undo();
        EXPECT_EQ(f.edit->Text(), c.initial) << "undo after redo";
        f.edit->undo();
        EXPECT_EQ(f.edit->Text(), c.initial) << "nothing before";
    }

    // A rewrite outside the change of the user's edit is the program's: it ends the history.
    Field f(QStringLiteral("12"));
    f.edit->SetSelStart(2);
    QTest::keyClicks(f.edit, "3+4");
    EXPECT_EQ(f.edit->Text(), "123+4");
    CleanUp(f.edit);
    EXPECT_EQ(f.edit->Text(), "123");
    f.edit->undo();
    EXPECT_EQ(f.edit->Text(), "123");
}

// Words are runs of letters and digits: Ctrl+Right goes to the start of the next word (the
// end of the text after the last), Ctrl+Left to the start of this or the previous word; with
// Shift they select, Ctrl+Delete and Ctrl+Backspace delete as far.
TEST(RichEditModel, WordMovesAndDeletes) {
    const QString text = QString::fromUtf16(u"12 ab,,cd\nef\U0001D7D8g\u30A2 h");
    struct Case {
        const char* name;
        int caret;
        QKeyCombination key;
        int selStart;
        int selLength;
        const char16_t* after;  // null: the text unchanged
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shiftCtrl = Qt::ControlModifier | Qt::ShiftModifier;
    const Case cases[] = {
        {"right from a word's start", 0, ctrl | Qt::Key_Right, 3, 0, nullptr},
        {"right from within a word over punctuation", 4, ctrl | Qt::Key_Right, 7, 0, nullptr},
        {"right over a line break", 8, ctrl | Qt::Key_Right, 10, 0, nullptr},
        {"right over a pair and a katakana letter in a word", 10, ctrl | Qt::Key_Right, 17, 0, nullptr},
        {"right from the last word to the end", 17, ctrl | Qt::Key_Right, 18, 0, nullptr},
        {"left from within a word", 5, ctrl | Qt::Key_Left, 3, 0, nullptr},
        {"left from a word's start to the previous one", 7, ctrl | Qt::Key_Left, 3, 0, nullptr},
        {"left over a pair", 15, ctrl | Qt::Key_Left, 10, 0, nullptr},
        {"left at the start", 0, ctrl | Qt::Key_Left, 0, 0, nullptr},
        {"shift selects to the next word", 3, shiftCtrl | Qt::Key_Right, 3, 4, nullptr},
        {"shift selects back", 9, shiftCtrl | Qt::Key_Left, 7, 2, nullptr},
        {"ctrl+delete to the next word", 3, ctrl | Qt::Key_Delete, 3, 0, u"12 cd\nef\U0001D7D8g\u30A2 h"},
        {"ctrl+backspace to the word's start", 9, ctrl | Qt::Key_Backspace, 7, 0,
         u"12 ab,,\nef\U0001D7D8g\u30A2 h"},
        {"ctrl+backspace over a pair", 16, ctrl | Qt::Key_Backspace, 10, 0, u"12 ab,,cd\n h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(text);
        f.edit->SetSelStart(c.caret);
        QTest::keyClick(f.edit, c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(f.edit->SelStart(), c.selStart);
        EXPECT_EQ(f.edit->SelLength(), c.selLength);
        EXPECT_EQ(f.edit->Text(), c.after != nullptr ? QString::fromUtf16(c.after) : text);
    }
}

// The caret and the anchor never stand inside a surrogate pair, whatever put them there: a
// program write over a caret that stood anywhere, a selection's length, keys, clicks, undo;
// and so no typing or deleting ever splits a pair.
TEST(RichEditModel, CaretNeverInsideASurrogatePair) {
    Field f;
    std::mt19937 rng(20240612);
    const QString pair = QString::fromUtf16(u"\U0001F600");
    auto randomText = [&] {
        QString text;
        for (int n = static_cast<int>(rng() % 12); n > 0; --n) {
            text += rng() % 3 == 0 ? pair : QString(QChar(u'0' + static_cast<char16_t>(rng() % 10)));
        }
        return text;
    };
    auto check = [&](const char* what) {
        const QString text = f.edit->Text();
        auto insidePair = [&](int p) {
            return p > 0 && p < text.size() && text[p].isLowSurrogate() && text[p - 1].isHighSurrogate();
        };
        EXPECT_FALSE(insidePair(f.edit->SelStart())) << what << ": " << text.toStdString();
        EXPECT_FALSE(insidePair(f.edit->SelStart() + f.edit->SelLength())) << what << ": " << text.toStdString();
        for (int i = 0; i < text.size(); ++i) {
            const bool whole = text[i].isHighSurrogate()  ? i + 1 < text.size() && text[i + 1].isLowSurrogate()
                               : text[i].isLowSurrogate() ? i > 0 && text[i - 1].isHighSurrogate()
                                                          : true;
            EXPECT_TRUE(whole) << what << ": a split pair at " << i;
        }
    };
    const QSize view = f.edit->viewport()->size();
    for (int i = 0; i < 400; ++i) {
        f.edit->SetSelStart(static_cast<int>(rng() % 14));
        f.edit->SetText(randomText());
        check("a program write");
        QTest::keyClicks(f.edit, "a");
        check("typing after a program write");
        const QPoint point(static_cast<int>(rng() % static_cast<unsigned>(view.width())),
                           static_cast<int>(rng() % static_cast<unsigned>(view.height())));
        switch (rng() % 9) {
            case 0: f.edit->SetSelLength(static_cast<int>(rng() % 6)); check("a selection's length"); break;
            case 1: QTest::keyClick(f.edit, Qt::Key_Left, Qt::ShiftModifier); check("shift+left"); break;
            case 2: QTest::keyClick(f.edit, Qt::Key_Right); check("right"); break;
            case 3: QTest::keyClick(f.edit, Qt::Key_Backspace); check("backspace"); break;
            case 4: QTest::keyClick(f.edit, Qt::Key_Delete); check("delete"); break;
            case 5:
                QTest::mouseClick(f.edit->viewport(), Qt::LeftButton, Qt::NoModifier, point);
                check("a click");
                break;
            case 6:
                QTest::mouseDClick(f.edit->viewport(), Qt::LeftButton, Qt::NoModifier, point);
                check("a double click");
                break;
            case 7: QTest::keyClick(f.edit, Qt::Key_End, Qt::ShiftModifier); check("shift+end"); break;
            default: f.edit->undo(); check("undo"); break;
        }
        QTest::keyClicks(f.edit, "b");
        check("typing");
    }
}

// A middle click pastes the primary selection's text at the pointer, as the user's edit (one
// undo step), in an editable field; with nothing offered the field and its selection stay.
TEST(RichEditModel, MiddleClickPastesThePrimarySelection) {
    struct Case {
        const char* name;
        std::optional<QString> offered;
        bool readOnly;
        const char* after;
        int caret;  // after the paste
    };
    const Case cases[] = {
        {"pasted at the pointer", QStringLiteral("ab"), false, "01ab23", 4},
        {"line breaks as a paste has them", QStringLiteral("a\r\nb\rc"), false, "01a\nb\nc23", 7},
        {"nothing offered", std::nullopt, false, "0123", 3},
        {"a read-only field", QStringLiteral("ab"), true, "0123", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(QStringLiteral("0123"));
        const QPoint point = f.PointOf(2);
        f.edit->SetSelStart(3);
        f.edit->SetSelLength(1);
        f.edit->SetReadOnly(c.readOnly);
        int asked = 0;
        kit::SetSelectionPasteSource([&]() -> std::optional<QString> {
            ++asked;
            return c.offered;
        });
        f.changes = 0;
        QTest::mouseClick(f.edit->viewport(), Qt::MiddleButton, Qt::NoModifier, point);
        kit::SetSelectionPasteSource(nullptr);
        EXPECT_EQ(asked, c.readOnly ? 0 : 1);
        EXPECT_EQ(f.edit->Text(), c.after);
        EXPECT_EQ(f.edit->SelStart(), c.caret);
        const bool pasted = f.edit->Text() != "0123";
        EXPECT_EQ(f.edit->SelLength(), pasted ? 0 : 1);
        EXPECT_EQ(f.changes, pasted ? 1 : 0);
        EXPECT_EQ(f.edit->Modified(), pasted);
        f.edit->SetReadOnly(false);
        f.edit->undo();
        EXPECT_EQ(f.edit->Text(), "0123") << "undo";
    }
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

// A character wider than a cell (a full-width one from a fallback font) is drawn within its
// own cell: the cells beside it stay as the background, while it leaves ink in its own.
TEST(RichEditView, FullWidthCharacterStaysInItsCell) {
    for (const char16_t* wide : {u"\u3042", u"\uFF10", u"\uFF27"}) {
        SCOPED_TRACE(QString::fromUtf16(wide).toStdString());
        Field f(QStringLiteral(" ") + QString::fromUtf16(wide) + QStringLiteral("  "));
        f.edit->SetReadOnly(true);  // no caret drawn
        std::vector<int> starts;     // where each cell begins, as the caret is drawn there
        for (int i = 0; i <= 4; ++i) {
            f.edit->SetSelStart(i);
            starts.push_back(f.edit->CaretRect().left() + 1);
        }
        const QRect row = f.edit->CaretRect();
        const QImage image = f.edit->viewport()->grab().toImage();
        const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
        auto inkIn = [&](int from, int to) {
            int ink = 0;
            for (int x = from; x < to; ++x) {
                for (int y = row.top(); y <= row.bottom(); ++y) ink += image.pixel(x, y) != background;
            }
            return ink;
        };
        // One pixel at each border may take a little of the edge's smoothing.
        EXPECT_EQ(inkIn(starts[0], starts[1] - 1), 0) << "the cell before";
        EXPECT_GT(inkIn(starts[1], starts[2]), 0) << "its own cell";
        EXPECT_EQ(inkIn(starts[2] + 1, starts[4]), 0) << "the cells after";
    }
}

// A write that changes nothing but moves the caret repaints where the caret was and where it
// is now.
TEST(RichEditView, AWriteThatOnlyMovesTheCaretRepaintsIt) {
    struct PaintLog : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    };
    Field f(QStringLiteral("0123456789"));
    f.edit->SetSelStart(6);
    QTest::keyClick(f.edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(f.edit, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(f.edit, Qt::Key_Left, Qt::ShiftModifier);
    const QRect before = f.edit->CaretRect();
    QCoreApplication::processEvents();
    PaintLog log;
    f.edit->viewport()->installEventFilter(&log);
    f.edit->SetSelText(QStringLiteral("345"));  // the same characters
    EXPECT_EQ(f.edit->Text(), "0123456789");
    EXPECT_EQ(f.edit->SelStart(), 6);
    const QRect after = f.edit->CaretRect();
    ASSERT_NE(before, after);
    EXPECT_TRUE(kit_test::WaitFor([&] { return log.painted.contains(before) && log.painted.contains(after); }));
    f.edit->viewport()->removeEventFilter(&log);
}
