/*
 * Stands in for the window services in tests: answers wait in two first-in, first-out queues, one
 * for modal forms and one for file dialogs. Each ShowModal or ExecuteFileDialog call records what
 * was shown, then takes the oldest answer of its kind, or throws std::logic_error when none waits.
 * Script() installs an instance as the global services and returns it.
 */
#include "kit/testing/scripted_services.h"

#include "kit/file_dialogs.h"
#include "kit/form.h"

#include <stdexcept>

namespace kit::testing {

void ScriptedServices::AnswerNextModal(int result, std::function<void(Form&)> before) {
    modal_.push_back({result, std::move(before)});
}

void ScriptedServices::AnswerNextFileDialog(const QString& path, int filterIndex) {
    files_.push_back({true, path, filterIndex});
}

void ScriptedServices::CancelNextFileDialog() { files_.push_back({false, QString(), 0}); }

void ScriptedServices::Reset() {
    modal_.clear();
    files_.clear();
    messages.clear();
    exceptions.clear();
    modalForms.clear();
    fileDialogs.clear();
}

int ScriptedServices::ShowModal(Form& form) {
    // The name is recorded before the check, so a form shown with no answer waiting still appears
    // in modalForms.
    modalForms.push_back(form.Name());
    if (modal_.empty()) {
        throw std::logic_error("No scripted answer for the modal form " + form.Name().toStdString());
    }
    ModalAnswer answer = std::move(modal_.front());
    modal_.pop_front();
    form.show();
    if (answer.before) answer.before(form);
    form.hide();
    // With mrNone the form decides: a before that sets its result to mrOk gives mrOk, and a form
    // left with mrNone gives mrCancel.
    if (answer.result != mrNone) return answer.result;
    return form.ModalResult() == mrNone ? mrCancel : form.ModalResult();
}

void ScriptedServices::MessageBox(const QString& text, const QString& caption) {
    messages.push_back({text, caption});
}

void ScriptedServices::ExceptionBox(const QString& text) { exceptions.push_back(text); }

bool ScriptedServices::ExecuteFileDialog(FileDialog& dialog) {
    // Recorded before an answer is taken, so an unanswered dialog is still listed.
    fileDialogs.push_back({dialog.Name(), dialog.DialogKind() == FileDialog::Kind::Save, dialog.Filter(),
                           dialog.FilterIndex(), dialog.FileName(), dialog.DefaultExt(),
                           dialog.OverwritePrompt()});
    if (files_.empty()) {
        throw std::logic_error("No scripted answer for the file dialog " + dialog.Name().toStdString());
    }
    const FileAnswer answer = files_.front();
    files_.pop_front();
    if (!answer.confirm) return false;
    // The type change is raised only when the filter differs, as it would be for a user's pick.
    if (answer.filterIndex != dialog.FilterIndex()) {
        dialog.SetFilterIndex(answer.filterIndex);
        dialog.OnTypeChange(&dialog);
    }
    dialog.SetFileName(dialog.WithDefaultExt(answer.path));
    return true;
}

ScriptedServices& Script() {
    static ScriptedServices* installed = nullptr;
    // A fresh instance is made when none exists yet, or when services() has since been replaced by
    // another one.
    if (installed == nullptr || &services() != installed) {
        auto fresh = std::make_unique<ScriptedServices>();
        installed = fresh.get();
        SetServices(std::move(fresh));
    }
    return *installed;
}

}  // namespace kit::testing
