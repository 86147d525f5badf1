// Scripted services: answers to modal forms and file dialogs, records of the boxes shown; and
// the modal loop of the Qt services with Escape, Enter and the title bar's close.
#include "kit_test_support.h"
#include "kit/testing/scripted_services.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

using kit::testing::Script;
using kit_test::TestForm;

namespace {

const QString dataSaveFilter =
    QStringLiteral("Hexファイル(*.hex)|*.hex|Hexファイル(*.txt)|*.txt|バイナリファイル(*.dat, *.*)|*.*");

// A save dialog whose type change sets the default extension by filter index.
struct SaveSetup {
    kit::SaveDialog dialog{nullptr, "SaveFileDialog"};
    int typeChanges = 0;
    SaveSetup() {
        dialog.OnTypeChange = [this](kit::Component*) {
            ++typeChanges;
            const QString exts[] = {"hex", "txt", ""};
            const int i = dialog.FilterIndex();
            dialog.SetDefaultExt(i >= 1 && i <= 3 ? exts[i - 1] : QString());
        };
    }
    void Prepare() {
        dialog.SetFilter(dataSaveFilter);
        dialog.SetFileName("");
        dialog.SetOverwritePrompt(true);
        dialog.SetDefaultExt("dat");
    }
};

}  // namespace

TEST(ScriptedServices, SaveDialogAnsweredWithPathAndFilterIndex) {
    SaveSetup save;
    save.Prepare();
    Script().AnswerNextSave("/tmp/out", 2);
    ASSERT_TRUE(save.dialog.Execute());
    EXPECT_EQ(save.dialog.FileName(), "/tmp/out.txt");
    EXPECT_EQ(save.dialog.FilterIndex(), 2);
    EXPECT_EQ(save.typeChanges, 1);
    ASSERT_EQ(Script().fileDialogs.size(), 1u);
    EXPECT_TRUE(Script().fileDialogs[0].save);
    EXPECT_EQ(Script().fileDialogs[0].filter, dataSaveFilter);
    EXPECT_EQ(Script().fileDialogs[0].filterIndex, 1);
    EXPECT_EQ(Script().fileDialogs[0].defaultExt, "dat");
    EXPECT_TRUE(Script().fileDialogs[0].overwritePrompt);

    // The index is kept for the next use; without a type change the "dat" of the set-up stays.
    save.Prepare();
    Script().AnswerNextSave("/tmp/second", 2);
    Script().AnswerNextSave("/tmp/third.bin", 3);
    ASSERT_TRUE(save.dialog.Execute());
    EXPECT_EQ(Script().fileDialogs[1].filterIndex, 2);
    EXPECT_EQ(save.dialog.FileName(), "/tmp/second.dat");
    save.Prepare();
    ASSERT_TRUE(save.dialog.Execute());
    EXPECT_EQ(save.dialog.FileName(), "/tmp/third.bin");
    EXPECT_EQ(save.typeChanges, 2);

    Script().CancelNextFileDialog();
    EXPECT_FALSE(save.dialog.Execute());
    EXPECT_EQ(save.dialog.FileName(), "/tmp/third.bin");
    EXPECT_EQ(Script().PendingAnswers(), 0u);
    EXPECT_THROW(save.dialog.Execute(), std::logic_error);
}

TEST(FileDialogs, FilterStringsBecomeQtNameFilters) {
    EXPECT_EQ(kit::QtNameFilters("Hexファイル(*.hex,*.txt)|*.hex;*.txt|バイナリファイル(*.*)|*.*"),
              QStringList({"Hexファイル(*.hex,*.txt) (*.hex *.txt)", "バイナリファイル(*.*) (*.*)"}));
    EXPECT_EQ(kit::QtNameFilters("鍵ファイル(*.key)|*.key|dangling"), QStringList({"鍵ファイル(*.key) (*.key)"}));
    EXPECT_TRUE(kit::QtNameFilters("").isEmpty());
}

TEST(ScriptedServices, MessageBoxesAreRecorded) {
    kit::ShowMessage("○ 正常な署名です", "署名検証結果");
    kit::ShowMessage("× 不正な暗号文です", "復号結果");
    ASSERT_EQ(Script().messages.size(), 2u);
    EXPECT_EQ(Script().messages[0].text, "○ 正常な署名です");
    EXPECT_EQ(Script().messages[0].caption, "署名検証結果");
    EXPECT_EQ(Script().messages[1].caption, "復号結果");
}

namespace {

struct Dialog : kit::Form {
    kit::Edit* Value;
    kit::Button* Ok;
    kit::Button* Cancel;
    int shows = 0;
    int cancelClicks = 0;
    Dialog() : kit::Form(nullptr, kit::FormKind::Dialog, "Dialog") {
        Value = new kit::Edit(this, "Value");
        Ok = new kit::Button(this, "Ok", "OK");
        Ok->SetModalResult(kit::mrOk);
        Ok->SetDefault(true);
        Cancel = new kit::Button(this, "Cancel", "キャンセル");
        Cancel->SetModalResult(kit::mrCancel);
        Cancel->SetCancel(true);
        Cancel->OnClick = [this](kit::Component*) { ++cancelClicks; };
        OnShow = [this](kit::Component*) { ++shows; };
        FinishLoading();
    }
};

}  // namespace

TEST(ScriptedServices, ModalFormsAnsweredAfterTheirControlsAreSet) {
    Dialog dialog;
    Script().AnswerNextModal(kit::mrOk, [](kit::Form& form) { static_cast<Dialog&>(form).Value->SetText("128"); });
    Script().AnswerNextModal(kit::mrCancel);
    Script().AnswerNextModal(kit::mrNone, [](kit::Form& form) { static_cast<Dialog&>(form).Ok->Click(); });
    EXPECT_EQ(dialog.ShowModal(), kit::mrOk);
    EXPECT_EQ(dialog.Value->Text(), "128");
    EXPECT_EQ(dialog.ShowModal(), kit::mrCancel);
    EXPECT_EQ(dialog.ShowModal(), kit::mrOk);
    EXPECT_EQ(dialog.shows, 3);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Script().modalForms, std::vector<QString>({"Dialog", "Dialog", "Dialog"}));
    EXPECT_THROW(dialog.ShowModal(), std::logic_error);
}

TEST(QtServices, ModalLoopEndsByEscapeEnterAndTheTitleBarsClose) {
    Dialog dialog;
    kit::QtServices qt;
    // Escape clicks the cancel button (its handler runs).
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(qt.ShowModal(dialog), kit::mrCancel);
    EXPECT_EQ(dialog.cancelClicks, 1);
    // Enter in an edit clicks the default button.
    QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(dialog.Value, Qt::Key_Return); });
    EXPECT_EQ(qt.ShowModal(dialog), kit::mrOk);
    // The title bar's close gives Cancel without a click.
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    EXPECT_EQ(qt.ShowModal(dialog), kit::mrCancel);
    EXPECT_EQ(dialog.cancelClicks, 1);
    EXPECT_EQ(dialog.shows, 3);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(QtServices, HiddenFormsTimersKeepRunning) {
    Dialog dialog;
    kit::Timer timer(&dialog, "Timer", 1);
    int ticks = 0;
    timer.OnTimer = [&](kit::Component*) { ++ticks; };
    timer.SetEnabled(true);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(kit_test::WaitFor([&] { return ticks >= 2; }));
}
