// The services object: everything that asks the user something or tells them something.
//
// Modal forms, message boxes, file dialogs and the exception box go through the one installed
// services object: QtServices in the program, kit::testing::ScriptedServices in tests.
#pragma once

#include <QString>

#include <memory>

namespace kit {

class Form;
class FileDialog;

class Services {
public:
    virtual ~Services() = default;
    // Shows a form modally until it has a modal result; returns it.
    virtual int ShowModal(Form& form) = 0;
    // Message box with an OK button only.
    virtual void MessageBox(const QString& text, const QString& caption) = 0;
    // The application's exception box.
    virtual void ExceptionBox(const QString& text) = 0;
    // Runs an open or save dialog; true when a file was confirmed.
    virtual bool ExecuteFileDialog(FileDialog& dialog) = 0;
};

class QtServices : public Services {
public:
    int ShowModal(Form& form) override;
    void MessageBox(const QString& text, const QString& caption) override;
    void ExceptionBox(const QString& text) override;
    bool ExecuteFileDialog(FileDialog& dialog) override;
};

// The installed services (QtServices until one is set). Returns the one it replaces.
Services& services();
std::unique_ptr<Services> SetServices(std::unique_ptr<Services> replacement);

// The application's message box: text, caption, OK button only.
void ShowMessage(const QString& text, const QString& caption);

}  // namespace kit
