/*
 * Keeps the one installed services object and implements QtServices with Qt's modal boxes and file
 * dialogs, each parented to the active window. services() creates QtServices on first use;
 * SetServices swaps in a replacement and returns what it replaced.
 */
#include "kit/services.h"

#include "kit/file_dialogs.h"
#include "kit/form.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace kit {

namespace {
std::unique_ptr<Services>& current() {
    static std::unique_ptr<Services> installed;
    return installed;
}
}  // namespace

Services& services() {
    // A null slot, including one left by SetServices(nullptr), gets a fresh QtServices here.
    if (!current()) current() = std::make_unique<QtServices>();
    return *current();
}

std::unique_ptr<Services> SetServices(std::unique_ptr<Services> replacement) {
    // Null when services() has not run yet.
    std::unique_ptr<Services> previous = std::move(current());
    current() = std::move(replacement);
    return previous;
}

void ShowMessage(const QString& text, const QString& caption) { services().MessageBox(text, caption); }

int QtServices::ShowModal(Form& form) { return form.ExecModal(); }

void QtServices::MessageBox(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void QtServices::ExceptionBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool QtServices::ExecuteFileDialog(FileDialog& dialog) {
    QFileDialog box(QApplication::activeWindow());
    SetUpQtFileDialog(box, dialog);
    // The choice is taken only from an accepted dialog.
    return box.exec() == QDialog::Accepted && TakeQtFileDialogChoice(box, dialog);
}

}  // namespace kit
