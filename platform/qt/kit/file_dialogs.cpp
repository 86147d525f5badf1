/*
 * Carries a FileDialog's settings into Qt's own file dialog and the user's choice back out. The
 * filter string is split into label and pattern pairs, handed to Qt as name filters, and mapped
 * back to a 1-based index whenever Qt reports a filter. SetUpQtFileDialog prepares the box before
 * it is shown and TakeQtFileDialogChoice reads it after confirmation; while it is open, a type
 * change updates FilterIndex and the suffix.
 */
#include "kit/file_dialogs.h"

#include "kit/services.h"

#include <QFileDialog>
#include <QFileInfo>

namespace kit {

std::vector<FilterEntry> ParseFilter(const QString& filter) {
    std::vector<FilterEntry> entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Walks the pieces in pairs: "Text|*.txt|All|*.*|Extra" gives two entries, and the odd
    // trailing "Extra" has no pattern part, so it is dropped; "*.a;;*.b" yields two patterns.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        entries.push_back({parts.at(i), parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)});
    }
    return entries;
}

QStringList QtNameFilters(const QString& filter) {
    QStringList filters;
    for (const FilterEntry& entry : ParseFilter(filter)) {
        filters << entry.label + QStringLiteral(" (") + entry.patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

int QtNameFilterIndex(const QString& filter, const QString& reported) {
    const std::vector<FilterEntry> entries = ParseFilter(filter);
    const QStringList handed = QtNameFilters(filter);
    for (qsizetype i = 0; i < handed.size(); ++i) {
        if (handed.at(i) == reported) return static_cast<int>(i) + 1;
    }
    // Fallback for a dialog that reports the label it shows, compared with whitespace runs
    // collapsed, so "Text  files" matches "Text files".
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].label.simplified() == reported.simplified()) return static_cast<int>(i) + 1;
    }
    return 0;
}

void SetUpQtFileDialog(QFileDialog& box, FileDialog& dialog) {
    const bool open = dialog.DialogKind() == FileDialog::Kind::Open;
    // Qt's own dialog: the default extension can change while it is open.
    box.setOption(QFileDialog::DontUseNativeDialog, true);
    // Each type shows its label, which names its patterns; Qt would add them a second time.
    box.setOption(QFileDialog::HideNameFilterDetails, true);
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    box.setOption(QFileDialog::DontConfirmOverwrite, !dialog.OverwritePrompt());
    const QStringList filters = QtNameFilters(dialog.Filter());
    box.setNameFilters(filters);
    const int index = dialog.FilterIndex();
    // A kept index of 0 or past the last pair selects nothing here, so Qt keeps its own selection.
    if (index >= 1 && index <= filters.size()) box.selectNameFilter(filters.at(index - 1));
    box.setDefaultSuffix(dialog.DefaultExt());
    if (!dialog.FileName().isEmpty()) box.selectFile(dialog.FileName());
    // Without a title of its own the dialog keeps Qt's, which follows the accept mode.
    if (!dialog.Title().isEmpty()) box.setWindowTitle(dialog.Title());
    QObject::connect(&box, &QFileDialog::filterSelected, &box, [&box, &dialog](const QString& chosen) {
        // The index is set before OnTypeChange so the handler sees the new type, and the suffix is
        // read again after it so a DefaultExt the handler sets takes effect in this showing, even
        // if the handler threw.
        dialog.SetFilterIndex(QtNameFilterIndex(dialog.Filter(), chosen));
        Guarded([&dialog] { dialog.OnTypeChange(&dialog); });
        box.setDefaultSuffix(dialog.DefaultExt());
    });
}

bool TakeQtFileDialogChoice(const QFileDialog& box, FileDialog& dialog) {
    const QStringList chosen = box.selectedFiles();
    if (chosen.isEmpty()) return false;
    dialog.SetFileName(chosen.constFirst());
    dialog.SetFilterIndex(QtNameFilterIndex(dialog.Filter(), box.selectedNameFilter()));
    return true;
}

FileDialog::FileDialog(QObject* owner, const QString& name, Kind kind) : QObject(owner), kind_(kind) {
    setObjectName(name);
}

bool FileDialog::Execute() { return services().ExecuteFileDialog(*this); }

QString FileDialog::WithDefaultExt(const QString& path) const {
    if (defaultExt_.isEmpty() || path.isEmpty()) return path;
    // Only the file name part is checked: with DefaultExt "txt", "/a.b/notes" becomes
    // "/a.b/notes.txt", while "notes.md" stays as it is.
    if (QFileInfo(path).fileName().contains(QLatin1Char('.'))) return path;
    return path + QLatin1Char('.') + defaultExt_;
}

}  // namespace kit
