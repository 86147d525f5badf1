// Event semantics of the kit's controls where they differ from Qt's own.
#include "kit_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using kit_test::TestForm;

// Setting the choice from code calls OnClick just as a click does, but only when the index really
// changes. Clicking a button that is already chosen calls nothing.
TEST(RadioGroup, ChoiceFromCodeNotifiesLikeAClickOnlyWhenItChanges) {
    TestForm form;
    auto* group = new kit::RadioGroup(&form, "Group", "g", {"a", "b", "c"});
    form.show();
    std::vector<int> seen;
    // The handler records the index as it is during the call, so seen shows the value after each
    // change.
    group->OnClick = [&](kit::Component* sender) {
        EXPECT_EQ(sender, group);
        seen.push_back(group->ItemIndex());
    };

    EXPECT_EQ(group->ItemIndex(), -1);
    group->SetItemIndex(1);
    group->SetItemIndex(1);  // unchanged: no notification
    EXPECT_EQ(seen, std::vector<int>({1}));

    // -1 unchecks every button without calling the handler, and a later choice of any item counts
    // as a change again.
    group->SetItemIndex(-1);  // nothing chosen: no notification, no button checked
    EXPECT_EQ(seen, std::vector<int>({1}));
    EXPECT_EQ(group->ItemIndex(), -1);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(group->ItemButton(i)->isChecked());

    // Clicking item 2 adds 2; the second click on the same item adds nothing.
    QTest::mouseClick(group->ItemButton(2), Qt::LeftButton);
    QTest::mouseClick(group->ItemButton(2), Qt::LeftButton);  // already chosen
    EXPECT_EQ(seen, std::vector<int>({1, 2}));
    EXPECT_TRUE(group->ItemButton(2)->isChecked());
}

// A handler that sets the other group stops once a call changes nothing, so two groups kept in
// step cannot recurse without end.
TEST(RadioGroup, NestedChoicesFromHandlersEndWhenNothingChanges) {
    // Two groups that keep each other in step, as a dialog's presets do.
    TestForm form;
    auto* left = new kit::RadioGroup(&form, "Left", "l", {"x", "y"});
    auto* right = new kit::RadioGroup(&form, "Right", "r", {"x", "y"});
    int calls = 0;
    left->OnClick = [&](kit::Component*) { ++calls; right->SetItemIndex(left->ItemIndex()); };
    right->OnClick = [&](kit::Component*) { ++calls; left->SetItemIndex(right->ItemIndex()); };
    // Left goes to 1 and calls its handler (call 1), which sets right to 1 (call 2). Right's
    // handler sets left to 1, an unchanged value, so no third call follows.
    left->SetItemIndex(1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(right->ItemIndex(), 1);
}

// OnChange is for the user's choice only: choices and list replacements made by code are silent.
TEST(ComboList, ChangeRunsForTheUsersChoiceOnly) {
    TestForm form;
    auto* combo = new kit::ComboList(&form, "Combo", {"one", "two", "three"});
    form.show();
    int changes = 0;
    combo->OnChange = [&](kit::Component*) { ++changes; };

    // Setting the index, replacing the list and choosing again from code raise no OnChange, yet
    // the text still follows the new list.
    combo->SetItemIndex(0);
    combo->SetItems({"a", "b", "c"});
    combo->SetItemIndex(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(combo->Text(), "b");

    combo->SetFocus();
    // Down moves the choice from index 1 to 2 and raises exactly one change.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(combo->ItemIndex(), 2);
    EXPECT_EQ(combo->Text(), "c");
}

TEST(CheckBoxAndRadioButton, ClickFollowsStateChangesFromCodeAndUser) {
    TestForm form;
    auto* check = new kit::CheckBox(&form, "Check");
    auto* first = new kit::RadioButton(&form, "First", "1");
    auto* second = new kit::RadioButton(&form, "Second", "2");
    form.show();
    int checkClicks = 0, firstClicks = 0, secondClicks = 0;
    check->OnClick = [&](kit::Component*) { ++checkClicks; };
    first->OnClick = [&](kit::Component*) { ++firstClicks; };
    second->OnClick = [&](kit::Component*) { ++secondClicks; };

    // The first SetChecked(true) calls OnClick, and the repeat changes nothing. The mouse click
    // then unchecks the box and counts as the second call.
    check->SetChecked(true);
    check->SetChecked(true);
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(checkClicks, 2);
    EXPECT_FALSE(check->Checked());

    // Checking first from code calls its handler once.
    first->SetChecked(true);
    QTest::mouseClick(second, Qt::LeftButton);
    // The second click on the already checked button calls nothing.
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(firstClicks, 1);
    EXPECT_EQ(secondClicks, 1);
    // first is unchecked by its checked sibling without its own OnClick running, so firstClicks
    // stays 1.
    EXPECT_FALSE(first->Checked());
}

// Program writes report a change at once, before the write returns, and only when the text really
// differs.
TEST(RichEdit, ChangeRunsSynchronouslyForProgramWritesThatChangeTheText) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    std::vector<QString> seen;
    edit->OnChange = [&](kit::Component*) { seen.push_back(edit->Text()); };

    // A first entry "0a1b"; the repeat adds none.
    edit->SetText("0a1b");
    edit->SetText("0a1b");  // same text
    // Colours, default attributes and caret moves leave the text alone, so they raise no change.
    edit->SetRangeColor(1, 2, 0x0000FF);
    edit->ResetDefaultAttributes();
    edit->SetSelStart(2);
    // Inserting at offset 2 gives "0aff1b", the second entry.
    edit->SetSelText("ff");
    edit->SelectAll();
    // Replacing the whole selection with nothing gives the third entry, ""; the Clear after it
    // finds nothing to remove.
    edit->SetSelText("");
    edit->Clear();  // already empty
    EXPECT_EQ(seen, std::vector<QString>({"0a1b", "0aff1b", ""}));
}

TEST(RichEdit, LineBreaksCountOneCharacterAndTextStopsAtNul) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    // "\r\n", a lone "\r" and "\n" each become one "\n".
    edit->SetText("ab\r\ncd\ref\ngh");
    EXPECT_EQ(edit->Text(), "ab\ncd\nef\ngh");
    // a b \n c d \n e f \n g h counts 11, one per line break.
    EXPECT_EQ(edit->TextLength(), 11);
    edit->SetSelStart(3);
    // Four characters from offset 3 are c, d, the break and e.
    edit->SetSelLength(4);
    EXPECT_EQ(edit->SelText(), "cd\ne");

    // The text ends at the NUL, so "34" is dropped.
    edit->SetText(QString("12") + QChar(u'\0') + QString("34"));
    EXPECT_EQ(edit->Text(), "12");
    edit->SetSelStart(2);
    // The inserted text is also cut at its NUL, so only "5" goes in and the caret ends just after
    // it, at 3.
    edit->SetSelText(QString("5") + QChar(u'\0') + QString("6"));
    EXPECT_EQ(edit->Text(), "125");
    EXPECT_EQ(edit->SelStart(), 3);
}

TEST(RichEdit, ColoursByRangeAndDefaultAttributes) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    edit->SetText("0123\n4567");
    // clWindowText ^ 0xFF comes out as 0x0000FF, red in the low byte. The range covers characters
    // 1 and 2 only.
    edit->SetRangeColor(1, 2, kit::clWindowText ^ 0xFF);
    // Offset 6 is '5', counting the line break at offset 4 as one character.
    edit->SetRangeColor(6, 1, 0x00123456);
    EXPECT_EQ(edit->CharColor(0), kit::clWindowText);
    EXPECT_EQ(edit->CharColor(1), 0x0000FFu);
    EXPECT_EQ(edit->CharColor(2), 0x0000FFu);
    EXPECT_EQ(edit->CharColor(3), kit::clWindowText);
    EXPECT_EQ(edit->CharColor(6), 0x00123456u);
    // Resetting the default attributes returns every coloured character to the window text colour.
    edit->ResetDefaultAttributes();
    EXPECT_EQ(edit->CharColor(1), kit::clWindowText);
    EXPECT_EQ(edit->CharColor(6), kit::clWindowText);
    // A new text starts in the default colour even where the caret sat after a coloured one.
    edit->SetRangeColor(0, 4, 0x0000FF);
    edit->SetSelStart(4);
    edit->SetText("89");
    EXPECT_EQ(edit->CharColor(0), kit::clWindowText);
}

// A program write replaces only what differs, yet the new text has the default colour
// throughout; writes and colours inside an update are one change, the caret asked for in it
// is read back at once and placed at its end.
TEST(RichEdit, UpdatesGroupWritesColoursAndCaret) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    edit->SetText("0123456789");
    edit->SetRangeColor(0, 10, 0x0000FF);
    // Only "45" differs from "xx", yet all ten characters come back in the default colour,
    // including the ones that were kept.
    edit->SetText("0123xx6789");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(edit->CharColor(i), kit::clWindowText) << i;

    int changes = 0;
    edit->OnChange = [&](kit::Component*) { ++changes; };
    // Between BeginUpdate and EndUpdate, text, colour and caret writes count as one change.
    edit->BeginUpdate();
    edit->SetText("abcdef");
    edit->SetRangeColor(2, 1, 0x0000FF);
    // The caret asked for inside the update reads back at once, with no selection.
    edit->SetSelStart(3);
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(edit->SelLength(), 0);
    edit->EndUpdate();
    // One OnChange at EndUpdate, and the colour of character 2 and the caret both survive it.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(edit->CharColor(2), 0x0000FFu);
    EXPECT_EQ(edit->CharColor(3), kit::clWindowText);
}

// A paste raises one change; what the handler writes in answer is part of the same change.
TEST(RichEdit, PasteAndTheHandlersCleanUpAreOneChange) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    form.show();
    std::vector<QString> seen;
    // The handler strips spaces and breaks and writes the result back from inside its own change.
    edit->OnChange = [&](kit::Component*) {
        seen.push_back(edit->Text());
        QString clean = edit->Text();
        clean.remove(QLatin1Char(' '));
        clean.remove(QLatin1Char('\n'));
        edit->SetText(clean);
        edit->SetSelStart(static_cast<int>(clean.size()));
    };
    QGuiApplication::clipboard()->setText("01 02\n03 04");
    // The paste reports the raw text. The handler's write then reports "01020304", and in that
    // nested call the cleaned text matches and the repeat write raises nothing, so the chain
    // stops.
    edit->paste();
    EXPECT_EQ(seen, std::vector<QString>({"01 02\n03 04", "01020304"}));
    EXPECT_EQ(edit->Text(), "01020304");
    // 8 is the length of "01020304", where the handler put the caret.
    EXPECT_EQ(edit->SelStart(), 8);
}

TEST(RichEdit, KeyPressSeesPlainCharactersAndCanDiscardThem) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    form.show();
    edit->SetFocus();
    std::vector<char16_t> typed;
    int changes = 0;
    edit->OnChange = [&](kit::Component*) { ++changes; };
    // The key comes by reference: setting it to 0 drops it and any other value replaces it.
    edit->OnKeyPress = [&](kit::Component*, char16_t& key) {
        typed.push_back(key);
        if (key <= 0x20) key = 0;  // blanks are discarded
        if (key == u'x') key = u'y';
    };

    // The space and Return (0x0D) are at most 0x20 and dropped, and 'x' becomes 'y', so only a, b
    // and y go in and make three changes.
    QTest::keyClicks(edit, "a bx");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->Text(), "aby");
    EXPECT_EQ(changes, 3);
    // Backspace, Delete and Escape pass by the handler.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->Text(), "ab");
    EXPECT_EQ(typed, std::vector<char16_t>({u'a', u' ', u'b', u'x', u'\r'}));
}

TEST(RichEdit, PasteTakesPlainTextOnly) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    int changes = 0;
    edit->OnChange = [&](kit::Component*) { ++changes; };
    // The clipboard takes ownership of the mime data once it is set, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setHtml("<b>bold</b>");
    mime->setText("01\r\n02");
    QGuiApplication::clipboard()->setMimeData(mime);
    // The HTML form is ignored and the plain text's "\r\n" becomes one "\n", in the default
    // colour, as a single change.
    edit->paste();
    EXPECT_EQ(edit->Text(), "01\n02");
    EXPECT_EQ(edit->CharColor(0), kit::clWindowText);
    EXPECT_EQ(changes, 1);
}

TEST(Edit, ChangeForUserAndProgramAndDigitsOnlyTyping) {
    TestForm form;
    auto* edit = new kit::Edit(&form, "Number", "1");
    form.show();
    // Numbers-only typing drops non-digit characters. Writes from code are not filtered, but no
    // written text here needs it.
    edit->SetNumbersOnly(true);
    int changes = 0;
    edit->OnChange = [&](kit::Component*) { ++changes; };
    // The first write changes "1" to "12" and counts once; the repeat is unchanged.
    edit->SetText("12");
    edit->SetText("12");
    EXPECT_EQ(changes, 1);
    edit->SetFocus();
    edit->end(false);
    // The caret is at the end. '3' and '4' are each one change, and 'a' is dropped, giving three
    // changes and "1234".
    QTest::keyClicks(edit, "3a4");
    EXPECT_EQ(edit->Text(), "1234");
    EXPECT_EQ(changes, 3);
    // Delete comes with the text U+007F on X11: an editing key, not a character to drop.
    edit->home(false);
    // With the caret at the start, Delete with text 0x7F removes '1' instead of being dropped as a
    // non-digit.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    QCoreApplication::sendEvent(edit, &del);
    EXPECT_EQ(edit->Text(), "234");
}

// Position parses the associated edit's text and clamps it, without writing the text back.
TEST(UpDown, PositionReadsTheEditsText) {
    TestForm form;
    auto* edit = new kit::Edit(&form, "Length");
    auto* updown = new kit::UpDown(&form, "LengthUpDown");
    updown->SetAssociate(edit);
    updown->SetMin(1);
    updown->SetMax(2000);
    struct Case {
        const char* text;
        int position;
    };
    // Thousands separators are accepted, out-of-range values are clamped to 1 or 2000, and
    // surrounding spaces are ignored. Text that does not parse leaves the position of 64 set just
    // before.
    const Case cases[] = {
        {"1,024", 1024}, {"2500", 2000}, {"0", 1}, {"-3", 1}, {" 77 ", 77},
        {"abc", 64},     {"", 64},       {"1,0x", 64},
    };
    for (const Case& c : cases) {
        updown->SetPosition(64);
        edit->SetText(c.text);
        EXPECT_EQ(updown->Position(), c.position) << c.text;
        EXPECT_EQ(edit->Text(), c.text) << "reading leaves the text as it is";
    }

    int changes = 0;
    edit->OnChange = [&](kit::Component*) { ++changes; };
    // Thousands grouping is on here, so 1500 is written as "1,500".
    updown->SetPosition(1500);
    EXPECT_EQ(edit->Text(), "1,500");
    updown->SetThousands(false);
    // 5000 is clamped to the maximum and written without a separator.
    updown->SetPosition(5000);
    EXPECT_EQ(edit->Text(), "2000");
    // Step(+1) at 2000 does nothing, and Step(-1) writes 1999. With "1,500" and "2000" that makes
    // three changes, because the handler was attached only after the loop.
    updown->Step(1);  // at the maximum: nothing changes
    updown->Step(-1);
    EXPECT_EQ(edit->Text(), "1999");
    EXPECT_EQ(changes, 3);
}

// Focused follows the form's focus child even while the window is not active, so exactly one
// control reports focus.
TEST(Focus, FollowsTheFormsFocusChildWhileTheWindowIsInactive) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    auto* combo = new kit::ComboList(&form, "Combo", {"a"});
    auto* line = new kit::Edit(&form, "Line");
    form.show();
    edit->SetFocus();
    EXPECT_TRUE(edit->Focused());
    EXPECT_FALSE(combo->Focused());
    combo->SetFocus();
    EXPECT_TRUE(combo->Focused());
    EXPECT_FALSE(edit->Focused());
    line->SetFocus();
    EXPECT_TRUE(line->Focused());
    EXPECT_FALSE(combo->Focused());
}

TEST(PopupMenu, ItemsMadeAndDestroyedAtRunTimeTellTheirHandlerWhichWasClicked) {
    TestForm form;
    kit::PopupMenu menu(&form, "PopupMenuDataIo");
    // Add returns the item it makes, under the given name.
    kit::MenuItem* copy = menu.Items().Add("値をコピー(&C)", "PopupItemCopy");
    // The caption "-" makes a separator whose action has no text.
    menu.Items().Add("-", "PopupItemSeparator1");
    kit::MenuItem* binary = menu.Items().Add("バイト列と見なして貼り付け(&G)", "PopupItemPasteBinary");
    EXPECT_TRUE(menu.Items().Item(1)->IsSeparator());
    EXPECT_TRUE(menu.Items().Item(1)->Action()->isSeparator());
    EXPECT_TRUE(menu.Items().Item(1)->Action()->text().isEmpty()) << "a separator draws no text";

    std::vector<std::pair<int, QString>> clicked;
    const auto handler = [&](kit::Component* sender) {
        auto* item = static_cast<kit::MenuItem*>(sender);
        clicked.emplace_back(item->MenuIndex(), item->Name());
    };
    // Building the submenu twice checks that Clear removes the first round, leaving three items
    // with unique names.
    for (int round = 0; round < 2; ++round) {
        binary->Clear();
        for (int i = 0; i < 3; ++i) {
            kit::MenuItem* item = binary->Add(QString("format %1").arg(i), "PopupItemPasteBinary" + QString::number(i));
            item->OnClick = handler;
            // Item 1's enabled state is passed on to its action.
            item->SetEnabled(i != 1);
        }
    }
    ASSERT_EQ(binary->Count(), 3);
    EXPECT_FALSE(binary->Item(1)->Action()->isEnabled());
    // Find looks through nested items as well, by name.
    EXPECT_EQ(menu.Items().Find("PopupItemPasteBinary2"), binary->Item(2));
    // The handler receives the item as sender and reads its index and name, so one handler can
    // serve every runtime item.
    binary->Item(2)->Action()->trigger();
    binary->Item(0)->Action()->trigger();
    EXPECT_EQ(clicked, (std::vector<std::pair<int, QString>>{{2, "PopupItemPasteBinary2"}, {0, "PopupItemPasteBinary0"}}));

    copy->SetEnabled(false);
    EXPECT_FALSE(copy->Action()->isEnabled());
    // Clear empties both the item list and the Qt submenu's actions.
    binary->Clear();
    EXPECT_EQ(binary->Count(), 0);
    EXPECT_TRUE(binary->SubMenu()->actions().isEmpty());
}

TEST(PopupMenu, AnItemMayClearItsOwnMenuFromItsHandler) {
    TestForm form;
    kit::PopupMenu menu(&form, "Menu");
    kit::MenuItem* parent = menu.Items().Add("parent", "Parent");
    kit::MenuItem* item = parent->Add("child", "Child");
    // The handler clears the menu that holds its own item while that item's click is still
    // running.
    item->OnClick = [&](kit::Component*) { parent->Clear(); };
    item->Action()->trigger();
    EXPECT_EQ(parent->Count(), 0);
    // This flushes deletions posted during the click while the form still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PageControl, TabCaptionsAndCursorsPerSheet) {
    TestForm form;
    auto* pages = new kit::PageControl(&form, "Pages");
    auto* first = new kit::TabSheet(pages, "First", "DES / AES");
    auto* second = new kit::TabSheet(pages, "Second", "RSA");
    // SetCaption updates the tab's text as well as the sheet's own caption.
    second->SetCaption("RSA 16384");
    EXPECT_EQ(pages->tabText(1), "RSA 16384");
    EXPECT_EQ(second->Caption(), "RSA 16384");
    pages->SetActivePage(second);
    EXPECT_EQ(pages->ActivePage(), second);
    // The hourglass maps to Qt's wait cursor on that sheet only, and Default returns it to the
    // arrow.
    first->SetCursor(kit::Cursor::HourGlass);
    EXPECT_EQ(first->Cursor(), kit::Cursor::HourGlass);
    EXPECT_EQ(first->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(second->cursor().shape(), Qt::ArrowCursor);
    first->SetCursor(kit::Cursor::Default);
    EXPECT_EQ(first->cursor().shape(), Qt::ArrowCursor);

    auto* edit = new kit::RichEdit(first, "Field");
    edit->SetCursor(kit::Cursor::HourGlass);
    // A rich edit's cursor is set on its viewport, where Default gives the I-beam used for text.
    EXPECT_EQ(edit->viewport()->cursor().shape(), Qt::WaitCursor);
    edit->SetCursor(kit::Cursor::Default);
    EXPECT_EQ(edit->viewport()->cursor().shape(), Qt::IBeamCursor);
}

TEST(Colours, ColorrefValuesKeepTheirXorTints) {
    // COLORREF keeps red in the low byte: 0x00332211 is red 0x11, green 0x22, blue 0x33.
    EXPECT_EQ(kit::ToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(kit::FromQColor(QColor(0x11, 0x22, 0x33)), 0x00332211u);
    // The tint of required fields on a white window is a pale green, the letter-case tint a
    // light green, invalid characters on black text red.
    EXPECT_EQ(kit::ToQColor(kit::clWindow ^ 0x220033), QColor(0xCC, 0xFF, 0xDD));
    EXPECT_EQ(kit::ToQColor(kit::clWindow ^ 0x660033), QColor(0xCC, 0xFF, 0x99));
    EXPECT_EQ(kit::ToQColor(kit::clWindowText ^ 0xFF), QColor(0xFF, 0, 0));

    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    // The set colour is also used for the disabled palette's base, and Color() returns the value
    // as it was set.
    edit->SetColor(kit::clWindow ^ 0x220033);
    edit->SetEnabled(false);
    EXPECT_EQ(edit->palette().color(QPalette::Disabled, QPalette::Base), QColor(0xCC, 0xFF, 0xDD));
    EXPECT_EQ(edit->Color(), kit::clWindow ^ 0x220033);
}

TEST(StrToInt, DecimalConversionOfTheRunTimeLibrary) {
    // Leading spaces, a plus sign, the full int range, '$' or "0x" hex and leading zeros are
    // accepted.
    const std::pair<const char*, int> good[] = {
        {"0", 0}, {"  12", 12}, {"+7", 7}, {"-2147483648", -2147483647 - 1}, {"2147483647", 2147483647},
        {"$FF", 255}, {"0x10", 16}, {"00064", 64},
    };
    for (const auto& [text, value] : good) EXPECT_EQ(kit::StrToInt(text), value) << text;
    // Empty text, trailing spaces, values past the int range, separators, bare signs or prefixes,
    // and full-width digits each throw ConvertError.
    for (const char* bad : {"", "12 ", "2147483648", "-2147483649", "1,024", "abc", "-", "$", "１２"}) {
        EXPECT_THROW(kit::StrToInt(QString::fromUtf8(bad)), kit::ConvertError) << bad;
    }
    try {
        kit::StrToInt("abc");
    } catch (const kit::ConvertError& e) {
        // The message quotes the text as given.
        EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
    }
}
