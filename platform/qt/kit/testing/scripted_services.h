// Services for tests: scripted answers instead of windows that wait for a user.
//
//   auto& script = kit::testing::Script();          // installed by the GUI test main
//   script.AnswerNextSave("/tmp/out.txt", 2);       // the next save dialog: this name, filter 2
//   script.AnswerNextModal(kit::mrOk, [](kit::Form& f) { ...set the form's controls... });
//   ...run the handler...
//   EXPECT_EQ(script.messages.at(0).text, "...");   // message boxes shown, in order
//   EXPECT_TRUE(script.exceptions.empty());         // texts of the exception box
//
// A modal form with no answer waiting, or a file dialog with none, throws std::logic_error
// (which the dispatcher shows in the exception box, so the test sees it there).
#pragma once

#include "kit/services.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

namespace kit {
class Form;
class FileDialog;
}

namespace kit::testing {

struct ShownMessage {
    QString text;
    QString caption;
};

// A file dialog as it was shown.
struct ShownFileDialog {
    QString name;
    bool save = false;
    QString filter;
    int filterIndex = 0;
    QString fileName;
    QString defaultExt;
    bool overwritePrompt = false;
};

class ScriptedServices : public Services {
public:
    // The next modal form: the form is shown, `before` runs (it may set controls or click
    // buttons), then the showing ends with `result`; with mrNone, with the form's own modal
    // result (Cancel when it has none).
    void AnswerNextModal(int result, std::function<void(Form&)> before = {});
    // The next open or save dialog: the user picks filter `filterIndex` (raising the type change
    // when it differs from the dialog's) and confirms `path` (the default extension is added
    // to a name without one).
    void AnswerNextFileDialog(const QString& path, int filterIndex);
    void AnswerNextOpen(const QString& path, int filterIndex) { AnswerNextFileDialog(path, filterIndex); }
    void AnswerNextSave(const QString& path, int filterIndex) { AnswerNextFileDialog(path, filterIndex); }
    void CancelNextFileDialog();
    // Answers not used yet.
    std::size_t PendingAnswers() const { return modal_.size() + files_.size(); }
    // Forgets the answers and the records.
    void Reset();

    std::vector<ShownMessage> messages;
    std::vector<QString> exceptions;
    std::vector<QString> modalForms;  // names of the forms shown modally
    std::vector<ShownFileDialog> fileDialogs;

    int ShowModal(Form& form) override;
    void MessageBox(const QString& text, const QString& caption) override;
    void ExceptionBox(const QString& text) override;
    bool ExecuteFileDialog(FileDialog& dialog) override;

private:
    struct ModalAnswer {
        int result;
        std::function<void(Form&)> before;
    };
    struct FileAnswer {
        bool confirm;
        QString path;
        int filterIndex;
    };
    std::deque<ModalAnswer> modal_;
    std::deque<FileAnswer> files_;
};

// The scripted services, installed on first use (replacing whatever was installed).
ScriptedServices& Script();

}  // namespace kit::testing
