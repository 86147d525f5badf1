// Program entry: the start-up values every unit relies on, the application with Qt's Japanese
// texts, the clipboard over the system clipboard, the services, the main window and the
// dialogs; runs until the main window closes and returns 0 in every case.
#include "CopyHexUnit.h"
#include "CopyStrUnit.h"
#include "MainUnit.h"
#include "RsaKeyGenUnit.h"
#include "SharedKeyGenUnit.h"
#include "bigint/long_int.h"
#include "bigint/startup_time.h"
#include "kit/kit.h"
#include "platform/clipboard.h"
#include "qt_clipboard_store.h"

#include <QApplication>

#include <exception>
#include <optional>
#include <memory>

namespace {

// What the form units set up before the entry runs, in their order: the digit widths of the
// big-integer capacities they use and the start time, each once.
void InitializeUnits() {
    // Key-pair generation.
    quorvel::NLongInt<32768>::initDigitWidth();
    quorvel::NLongInt<98304>::initDigitWidth();
    quorvel::NLongInt<65536>::initDigitWidth();
    quorvel::NLongInt<131072>::initDigitWidth();
    quorvel::NLongInt<196608>::initDigitWidth();
    quorvel::initStartupTime();
    // DES / AES key generation.
    quorvel::initStartupTime();
    // Main window.
    quorvel::NLongInt<32768>::initDigitWidth();
    quorvel::NLongInt<16384>::initDigitWidth();
    quorvel::initStartupTime();
    quorvel::NLongInt<65536>::initDigitWidth();
    quorvel::NLongInt<98304>::initDigitWidth();
    quorvel::NLongInt<131072>::initDigitWidth();
}

// A dialog's single instance, owned by the main window (which it is shown centred over) and
// reachable through its unit's global pointer while it lives; it goes before the main window.
template <class Form>
class SingleForm {
public:
    SingleForm(Form*& global, QWidget* owner) : global_(global), form_(owner) { global_ = &form_; }
    ~SingleForm() { global_ = nullptr; }
    SingleForm(const SingleForm&) = delete;
    SingleForm& operator=(const SingleForm&) = delete;

private:
    Form*& global_;
    Form form_;
};

}  // namespace

int main(int argc, char** argv) {
    InitializeUnits();
    QApplication application(argc, argv);
    try {
        kit::InstallFontSubstitutes();
        // Qt's own texts (file dialogs, standard buttons) in Japanese where the system has
        // them; before the first dialog, and kept until the forms are gone.
        const std::unique_ptr<QTranslator> qtTexts = kit::InstallQtTranslations();
        platform::setClipboardStore(std::make_unique<platform::QtClipboardStore>());
        // Ctrl+V in a field takes its text through the same bounded path as the popup menu's
        // paste: Qt's clipboard would wait for another program on the GUI thread, for a
        // stopped one many seconds, and read any amount of text whole.
        kit::SetPasteSource([]() -> std::optional<QString> {
            if (!platform::openClipboard(nullptr)) return std::nullopt;
            std::optional<QString> text = platform::readClipboardText();
            platform::closeClipboard();
            return text;
        });
        // A middle click takes the primary selection's text through the same bounds.
        kit::SetSelectionPasteSource([] { return platform::readPrimarySelectionText(); });
        kit::SetServices(std::make_unique<kit::QtServices>());

        // The forms, in this order; the first is the main window (a top-level window with its
        // own task-bar entry), the dialogs stay hidden until shown modally.
        TMainForm mainForm;
        // ---- The dialogs, created here after the main window, in this order:
        //      TRsaKeyGenForm, TSharedKeyGenForm, TCopyHexForm, TCopyStrForm ----
        SingleForm<TRsaKeyGenForm> rsaKeyGenForm(RsaKeyGenForm, &mainForm);
        SingleForm<TSharedKeyGenForm> sharedKeyGenForm(SharedKeyGenForm, &mainForm);
        SingleForm<TCopyHexForm> copyHexForm(CopyHexForm, &mainForm);
        SingleForm<TCopyStrForm> copyStrForm(CopyStrForm, &mainForm);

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
