// Open and save dialogs that keep their filter index and file name between uses.
//
// The filter is written as "label|*.a;*.b|label|*.c"; FilterIndex counts its pairs from 1. When
// the user picks another file type, FilterIndex follows and OnTypeChange runs while the dialog
// is open; a DefaultExt it sets applies to that showing. Execute() goes through the services
// object (kit/services.h), so tests answer dialogs without a display.
#pragma once

#include "kit/controls.h"

#include <vector>

class QFileDialog;

namespace kit {

struct FilterEntry {
    QString label;
    QStringList patterns;
};
// Splits a "label|patterns|label|patterns" filter; a label without patterns is dropped.
std::vector<FilterEntry> ParseFilter(const QString& filter);
// The name filters handed to a Qt file dialog for it: "label (*.a *.b)". The dialog reads the
// patterns from the last parentheses and, since the labels already name their patterns,
// shows the label alone.
QStringList QtNameFilters(const QString& filter);
// The index (from 1) of the name filter that a Qt dialog reports, as it was handed over or as
// the label it shows; 0 when it is neither.
int QtNameFilterIndex(const QString& filter, const QString& reported);

class FileDialog : public QObject, public Component {
public:
    enum class Kind { Open, Save };
    FileDialog(QObject* owner, const QString& name, Kind kind);
    QString Name() const override { return objectName(); }
    Kind DialogKind() const { return kind_; }

    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    QString FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }
    QString DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const QString& ext) { defaultExt_ = ext; }
    bool OverwritePrompt() const { return overwritePrompt_; }
    void SetOverwritePrompt(bool prompt) { overwritePrompt_ = prompt; }
    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Shows the dialog; true when the user confirmed a file (FileName and FilterIndex hold it).
    bool Execute();
    // A chosen name without an extension gets DefaultExt (when set).
    QString WithDefaultExt(const QString& path) const;

    NotifyEvent OnTypeChange;

private:
    Kind kind_;
    QString filter_;
    int filterIndex_ = 1;
    QString fileName_;
    QString defaultExt_;
    QString title_;
    bool overwritePrompt_ = false;
};

// Qt's own dialog made ready for `dialog`: its kind, the name filters with the kept index,
// the default extension, the kept name and the overwrite question. While it is open, a type
// the user picks moves FilterIndex, runs OnTypeChange and applies the DefaultExt it leaves.
void SetUpQtFileDialog(QFileDialog& box, FileDialog& dialog);
// After the user confirmed: the chosen name and filter index into `dialog`; false when no
// file was chosen.
bool TakeQtFileDialogChoice(const QFileDialog& box, FileDialog& dialog);

class OpenDialog : public FileDialog {
public:
    OpenDialog(QObject* owner, const QString& name) : FileDialog(owner, name, Kind::Open) {}
};

class SaveDialog : public FileDialog {
public:
    SaveDialog(QObject* owner, const QString& name) : FileDialog(owner, name, Kind::Save) {}
};

}  // namespace kit
