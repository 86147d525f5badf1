// The dispatcher: an exception from a handler is shown in the exception box and the program
// goes on; one raised by a program write travels back to the writing handler.
#include "kit_test_support.h"
#include "kit/testing/scripted_services.h"

#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

using kit::testing::Script;
using kit_test::TestForm;

// The first click's handler throws and the second does not, so a second run proves the dispatcher
// carried on after the exception, and the box got the message once, with a period appended.
TEST(Dispatcher, ExceptionFromAClickIsShownAndTheProgramGoesOn) {
    TestForm form;
    auto* button = new kit::Button(&form, "Button", "go");
    form.show();
    int runs = 0;
    button->OnClick = [&](kit::Component*) {
        if (++runs == 1) throw std::runtime_error("boom");
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Script().exceptions, std::vector<QString>({"boom."}));
}

TEST(Dispatcher, ExceptionTextsAsTheBoxShowsThem) {
    TestForm form;
    auto* button = new kit::Button(&form, "Button");
    // These throwers cover a standard exception without a period, the kit's conversion error, a
    // message that already ends in a period and is not given a second one, and a thrown
    // non-exception value, which the box shows as an empty text.
    const std::function<void()> throwers[] = {
        [] { throw std::invalid_argument("Zero pointer"); },
        [] { kit::StrToInt("12x"); },
        [] { throw std::runtime_error("Ends with a period."); },
        [] { throw 42; },
    };
    for (const auto& thrower : throwers) {
        // The handler captures thrower by reference; each click() runs it before the loop moves
        // on, so every click raises its own thrower.
        button->OnClick = [&](kit::Component*) { thrower(); };
        button->click();
    }
    EXPECT_EQ(Script().exceptions,
              std::vector<QString>({"Zero pointer.", "'12x' is not a valid integer value.", "Ends with a period.", ""}));
}

TEST(Dispatcher, ExceptionOfAChangeRaisedByAWriteEndsTheWritingHandler) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    auto* button = new kit::Button(&form, "Operation");
    bool updating = false;
    bool finished = false;
    // The change handler throws whenever the field's text is not an integer, so the write in the
    // click handler raises it.
    edit->OnChange = [&](kit::Component*) { kit::StrToInt(edit->Text()); };
    button->OnClick = [&](kit::Component*) {
        // Restore clears updating in its destructor, so updating being false afterwards shows the
        // exception unwound through the click handler instead of stopping at SetText.
        struct Restore {
            bool& flag;
            ~Restore() { flag = false; }
        } restore{updating};
        updating = true;
        edit->SetText("not a number");
        finished = true;
    };
    button->click();
    // finished stays false because the exception ends the click handler at SetText; the box shows
    // it once, from the click's dispatch.
    EXPECT_FALSE(finished);
    EXPECT_FALSE(updating);
    EXPECT_EQ(Script().exceptions, std::vector<QString>({"'not a number' is not a valid integer value."}));
    // Written from plain code (no handler around it), the exception reaches the writer.
    EXPECT_THROW(edit->SetText("x"), kit::ConvertError);
}

TEST(Dispatcher, TimerTicksAndKeyPressesRunThroughIt) {
    TestForm form;
    auto* edit = new kit::RichEdit(&form, "Field");
    form.show();
    // The key's handler throws, so the key is dropped and its message joins the box as "key.".
    edit->OnKeyPress = [](kit::Component*, char16_t&) { throw std::runtime_error("key"); };
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(edit->Text(), "") << "a key whose handler threw is dropped";

    kit::Timer timer(&form, "Timer", 0);
    int ticks = 0;
    timer.OnTimer = [&](kit::Component*) {
        if (++ticks == 2) throw std::runtime_error("tick");
    };
    timer.SetEnabled(true);
    // The second tick throws; waiting for a third shows the timer kept ticking afterwards.
    ASSERT_TRUE(kit_test::WaitFor([&] { return ticks >= 3; }));
    timer.SetEnabled(false);
    EXPECT_EQ(Script().exceptions, std::vector<QString>({"key.", "tick."}));
}

// The constructor's write of "00" comes before FinishLoading and raises no OnChange; Loaded runs
// once loading is finished, so its write of "01" is the one change counted.
TEST(Dispatcher, FormsRaiseNoEventsWhileTheyAreDescribed) {
    struct Described : kit::Form {
        int changes = 0;
        int loadedAfter = -1;
        kit::RichEdit* field;
        Described() : kit::Form(nullptr, kit::FormKind::Dialog, "Described") {
            field = new kit::RichEdit(this, "Field");
            field->OnChange = [this](kit::Component*) { ++changes; };
            field->SetText("00");
            FinishLoading();
        }
        void Loaded() override {
            loadedAfter = changes;
            field->SetText("01");
        }
    } form;
    EXPECT_EQ(form.loadedAfter, 0);
    EXPECT_EQ(form.changes, 1);
}
