// Forms and the page control.
//
// A form is written in two phases, as a described window is loaded:
//
//   TSomeForm::TSomeForm(QWidget* owner) : kit::Form(owner, kit::FormKind::Dialog, "SomeForm") {
//       ...create the controls with their starting values and assign their events...
//       FinishLoading();   // events are live from here; runs the virtual Loaded()
//       ...the rest of the constructor...
//   }
//
// While loading, no control raises an event. ShowModal() goes through the services object
// (kit/services.h), so tests answer modal forms without a display. In a modal showing, Enter
// clicks the focused button or else the default button, Escape clicks the cancel button (or
// gives Cancel when there is none), and the title bar's close (the window manager's close
// request) clicks the enabled cancel button as Escape does and ends the showing with Cancel in
// any case: a form's own cancel handling runs however the user dismisses it.
#pragma once

#include "kit/controls.h"

#include <QTabWidget>
#include <QWidget>

class QEventLoop;

namespace kit {

enum class FormKind { Main, Dialog };

class Form : public QWidget, public Control {
public:
    Form(QWidget* owner, FormKind kind, const QString& name);
    ~Form() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    // Fixes the client area's size (the forms have fixed borders).
    void SetClientSize(int width, int height);

    bool IsLoading() const { return loading_; }
    // Shows the form modally through the services; returns the modal result.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    // Setting a result other than mrNone ends a modal showing.
    void SetModalResult(int result);
    bool InModalLoop() const { return modalLoop_ != nullptr; }
    // Whether the form is shown by ShowModal() or runs a modal loop.
    bool ShownModally() const { return showingModal_ || modalLoop_ != nullptr; }
    // Runs a modal showing on a Qt event loop (used by the Qt services).
    int ExecModal();
    // Closes the form (the main form's close ends the program).
    void Close() { close(); }

    NotifyEvent OnShow;

protected:
    // Ends the description: events become live and Loaded() runs.
    void FinishLoading();
    // The form's own handling once its description is loaded.
    virtual void Loaded() {}
    bool Loading() const override { return loading_; }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Button* FindButton(bool cancel) const;
    bool loading_ = true;
    bool showingModal_ = false;
    int modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
};

class PageControl;

// One page of a page control; its caption is the page's tab text.
class TabSheet : public QWidget, public Control {
public:
    TabSheet(PageControl* pages, const QString& name, const QString& caption);
    QString Caption() const;
    void SetCaption(const QString& caption);
    int PageIndex() const;

private:
    PageControl* pages_;
};

class PageControl : public QTabWidget, public Control {
public:
    PageControl(QWidget* parent, const QString& name);
    int PageCount() const { return count(); }
    TabSheet* Page(int index) const;
    TabSheet* ActivePage() const;
    void SetActivePage(TabSheet* page);
};

}  // namespace kit
