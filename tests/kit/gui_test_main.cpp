// GoogleTest main of the GUI tests: one QApplication (offscreen unless a platform is chosen),
// the fonts of the program, and scripted services that every test starts with afresh.
#include "kit/fonts.h"
#include "kit/testing/scripted_services.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>

namespace {

class ResetScript : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { kit::testing::Script().Reset(); }
};

}  // namespace

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    testing::InitGoogleTest(&argc, argv);
    if (listing) return RUN_ALL_TESTS();  // test discovery needs no display

    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kit::InstallFontSubstitutes();
    kit::testing::Script();
    testing::UnitTest::GetInstance()->listeners().Append(new ResetScript);
    return RUN_ALL_TESTS();
}
