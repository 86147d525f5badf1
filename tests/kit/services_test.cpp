// Scripted services: answers to modal forms and file dialogs, records of the boxes shown; and
// the modal loop of the Qt services with Escape, Enter and the title bar's close.
#include "kit_test_support.h"
#include "kit/testing/scripted_services.h"
#include "kit/translations.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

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

// Qt's dialog as the program shows it: each type by its label alone (the labels name their
// patterns; Qt used to add them a second time, "鍵ファイル(*.key) (*.key)"), starting on the
// kept index, and following a type the user picks with the index, the type change and the
// default extension.
TEST(FileDialogs, QtDialogShowsEachLabelOnceAndFollowsTheChosenType) {
    QTemporaryDir folder;
    const QString existing = folder.filePath("v.hex");
    QFile(existing).open(QIODevice::WriteOnly);
    const struct {
        bool save;
        QString filter;
        QStringList shown;
    } cases[] = {
        {false, "Hexファイル(*.hex,*.txt)|*.hex;*.txt|バイナリファイル(*.*)|*.*",
         {"Hexファイル(*.hex,*.txt)", "バイナリファイル(*.*)"}},
        {false, "鍵ファイル(*.key)|*.key|Hexファイル(*.hex,*.txt)|*.hex;*.txt",
         {"鍵ファイル(*.key)", "Hexファイル(*.hex,*.txt)"}},
        {true, dataSaveFilter, {"Hexファイル(*.hex)", "Hexファイル(*.txt)", "バイナリファイル(*.dat, *.*)"}},
        {true, "鍵ファイル(*.key)|*.key|Hexファイル(*.hex)|*.hex|Hexファイル(*.txt)|*.txt",
         {"鍵ファイル(*.key)", "Hexファイル(*.hex)", "Hexファイル(*.txt)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        std::unique_ptr<kit::FileDialog> dialog;
        if (c.save) {
            dialog = std::make_unique<kit::SaveDialog>(nullptr, "SaveFileDialog");
        } else {
            dialog = std::make_unique<kit::OpenDialog>(nullptr, "OpenFileDialog");
        }
        dialog->SetFilter(c.filter);
        dialog->SetFilterIndex(2);
        dialog->SetDefaultExt("dat");
        int typeChanges = 0;
        dialog->OnTypeChange = [&](kit::Component*) {
            ++typeChanges;
            dialog->SetDefaultExt(QStringLiteral("ext%1").arg(dialog->FilterIndex()));
        };
        QFileDialog box;
        kit::SetUpQtFileDialog(box, *dialog);
        auto* types = box.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        QStringList shown;
        for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
        EXPECT_EQ(shown.join(" | ").toStdString(), c.shown.join(" | ").toStdString());
        EXPECT_EQ(types->currentIndex(), 1);
        EXPECT_EQ(kit::QtNameFilterIndex(c.filter, box.selectedNameFilter()), 2);
        EXPECT_EQ(box.nameFilters(), kit::QtNameFilters(c.filter)) << "the patterns still choose the files";
        EXPECT_EQ(box.defaultSuffix(), "dat");

        // The user steps back to the first type in the list.
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Up);
        EXPECT_EQ(types->currentIndex(), 0);
        EXPECT_EQ(dialog->FilterIndex(), 1);
        EXPECT_EQ(typeChanges, 1);
        EXPECT_EQ(box.defaultSuffix(), "ext1");

        box.selectFile(existing);
        ASSERT_TRUE(kit::TakeQtFileDialogChoice(box, *dialog));
        EXPECT_EQ(dialog->FileName(), existing);
        EXPECT_EQ(dialog->FilterIndex(), 1);
    }
}

TEST(FileDialogs, ReportedNameFiltersGiveTheirIndex) {
    const QString filter = "鍵ファイル(*.key)|*.key|Hexファイル(*.hex,*.txt)|*.hex;*.txt";
    const struct {
        const char* reported;
        int index;
    } cases[] = {
        {"鍵ファイル(*.key) (*.key)", 1}, {"Hexファイル(*.hex,*.txt) (*.hex *.txt)", 2},
        {"Hexファイル(*.hex,*.txt)", 2},    {"鍵ファイル(*.key)", 1},
        {"", 0},                           {"Hexファイル", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(kit::QtNameFilterIndex(filter, c.reported), c.index) << c.reported;
}

// Qt's own texts in Japanese (they come with qt6-translations-l10n, which build.sh installs):
// the file dialogs' titles, labels and buttons; English again once the translator is gone.
TEST(QtTranslations, FileDialogsSpeakJapanese) {
    ASSERT_TRUE(QFile::exists(QDir(kit::QtTranslationsFolder()).filePath(kit::QtJapaneseCatalogue() + ".qm")))
        << "Qt's Japanese translation is missing: install qt6-translations-l10n";
    const struct {
        bool save;
        const char* english;
        const char* japanese;
    } titles[] = {{false, "Open", "開く"}, {true, "Save As", "名前を付けて保存"}};
    const auto shown = [](bool save) {
        auto dialog = save ? std::unique_ptr<kit::FileDialog>(std::make_unique<kit::SaveDialog>(nullptr, "Save"))
                           : std::unique_ptr<kit::FileDialog>(std::make_unique<kit::OpenDialog>(nullptr, "Open"));
        dialog->SetFilter(dataSaveFilter);
        auto box = std::make_unique<QFileDialog>();
        kit::SetUpQtFileDialog(*box, *dialog);
        return std::make_pair(box->windowTitle(), box->labelText(QFileDialog::FileType) + "|" +
                                                      box->labelText(QFileDialog::Reject));
    };
    {
        const std::unique_ptr<QTranslator> translator = kit::InstallQtTranslations();
        ASSERT_NE(translator, nullptr);
        for (const auto& t : titles) {
            const auto [title, labels] = shown(t.save);
            EXPECT_EQ(title, t.japanese);
            EXPECT_EQ(labels, "ファイルの種類:|キャンセル");
        }
    }
    for (const auto& t : titles) EXPECT_EQ(shown(t.save).first, t.english);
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
    // The title bar's close clicks the enabled cancel button as Escape does, so that the form's
    // own cancel handling runs; with the button disabled it gives Cancel without a click.
    for (const bool cancelEnabled : {true, false}) {
        const int clicksBefore = dialog.cancelClicks;
        dialog.Cancel->SetEnabled(cancelEnabled);
        QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
        EXPECT_EQ(qt.ShowModal(dialog), kit::mrCancel);
        EXPECT_EQ(dialog.cancelClicks, clicksBefore + (cancelEnabled ? 1 : 0)) << cancelEnabled;
        EXPECT_FALSE(dialog.isVisible());
    }
    EXPECT_EQ(dialog.shows, 4);
}

// A close while the form is shown by ShowModal through the scripted services is the same
// close: the cancel button's click and Cancel. Outside a modal showing it only hides the form.
TEST(ScriptedServices, TitleBarCloseOfAModalFormClicksCancel) {
    Dialog dialog;
    Script().AnswerNextModal(kit::mrNone, [](kit::Form& form) { form.close(); });
    EXPECT_EQ(dialog.ShowModal(), kit::mrCancel);
    EXPECT_EQ(dialog.ModalResult(), kit::mrCancel);
    EXPECT_EQ(dialog.cancelClicks, 1);
    dialog.show();
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.cancelClicks, 1);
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
