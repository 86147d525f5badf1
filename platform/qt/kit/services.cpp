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
    if (!current()) current() = std::make_unique<QtServices>();
    return *current();
}

std::unique_ptr<Services> SetServices(std::unique_ptr<Services> replacement) {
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
    const bool open = dialog.DialogKind() == FileDialog::Kind::Open;
    QFileDialog box(QApplication::activeWindow(), dialog.Title());
    // Qt's own dialog: the default extension can change while it is open.
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    box.setOption(QFileDialog::DontConfirmOverwrite, !dialog.OverwritePrompt());
    const QStringList filters = QtNameFilters(dialog.Filter());
    box.setNameFilters(filters);
    const int index = dialog.FilterIndex();
    if (index >= 1 && index <= filters.size()) box.selectNameFilter(filters.at(index - 1));
    box.setDefaultSuffix(dialog.DefaultExt());
    if (!dialog.FileName().isEmpty()) box.selectFile(dialog.FileName());
    QObject::connect(&box, &QFileDialog::filterSelected, &box, [&](const QString& chosen) {
        dialog.SetFilterIndex(static_cast<int>(filters.indexOf(chosen)) + 1);
        Guarded([&dialog] { dialog.OnTypeChange(&dialog); });
        box.setDefaultSuffix(dialog.DefaultExt());
    });
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return false;
    dialog.SetFileName(box.selectedFiles().constFirst());
    dialog.SetFilterIndex(static_cast<int>(filters.indexOf(box.selectedNameFilter())) + 1);
    return true;
}

}  // namespace kit
