// Program entry: the application, the clipboard over the system clipboard, the services, the
// main window; runs until the main window closes and returns 0 in every case.
#include "MainUnit.h"
#include "kit/kit.h"
#include "qt_clipboard_store.h"

#include <QApplication>

#include <exception>
#include <memory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    try {
        kit::InstallFontSubstitutes();
        platform::setClipboardStore(std::make_unique<platform::QtClipboardStore>());
        kit::SetServices(std::make_unique<kit::QtServices>());
        TMainForm mainForm;
        mainForm.show();
        QApplication::exec();
    } catch (...) {
        // Start-up or the loop failed: shown in the exception box, and the exit code stays 0.
        kit::services().ExceptionBox(kit::ExceptionText(std::current_exception()));
    }
    // The Qt clipboard store must go before the application that its clipboard belongs to.
    platform::setClipboardStore(nullptr);
    return 0;
}
