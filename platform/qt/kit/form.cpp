/*
 * Forms run a modal showing on a nested QEventLoop. ShowModal marks the form as shown modally and
 * hands it to the services; ExecModal runs the loop, which quits when SetModalResult gets a value
 * other than mrNone. Escape, Enter and the window's close request become clicks on the cancel or
 * default button, each run through Guarded. The page classes keep no captions of their own and use
 * the QTabWidget's tab text.
 */
#include "kit/form.h"

#include "kit/services.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QShowEvent>

namespace kit {

namespace {

// A click as the user's: only on an enabled button; what its handler throws goes to the box.
void ClickIfEnabled(Button* button) {
    if (button != nullptr && button->isEnabled()) Guarded([button] { button->Click(); });
}

}  // namespace

Form::Form(QWidget* owner, FormKind kind, const QString& name)
    : QWidget(owner, kind == FormKind::Dialog ? Qt::Dialog : Qt::Window), Control(this) {
    setObjectName(name);
}

Form::~Form() {
    if (modalLoop_ != nullptr) modalLoop_->quit();
}

void Form::SetClientSize(int width, int height) { setFixedSize(width, height); }

void Form::FinishLoading() {
    loading_ = false;
    Loaded();
}

int Form::ShowModal() {
    modalResult_ = mrNone;
    // The rollback restores the earlier flag when ShowModal returns, also on an exception.
    const QScopedValueRollback<bool> showing(showingModal_, true);
    return services().ShowModal(*this);
}

void Form::SetModalResult(int result) {
    modalResult_ = result;
    if (result != mrNone && modalLoop_ != nullptr) modalLoop_->quit();
}

int Form::ExecModal() {
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    if (QWidget* owner = parentWidget()) {
        // Centres the form on its owner's window: a 400x300 form with an owner frame centred at
        // (800,500) is moved to (600,350).
        move(owner->window()->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
    QEventLoop loop;
    modalLoop_ = &loop;
    // A handler run during show(), such as OnShow, may already have set a result or hidden the
    // form; the loop is then skipped because nothing would quit it.
    if (modalResult_ == mrNone && isVisible()) loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    // A showing that ends without a result reports mrCancel.
    return modalResult_ == mrNone ? mrCancel : modalResult_;
}

void Form::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only showings the program asks for raise OnShow; spontaneous show events from the window
    // system do not.
    if (!event->spontaneous()) RaiseGuarded(OnShow, this);
}

void Form::closeEvent(QCloseEvent* event) {
    if (ShownModally()) {
        // The title bar's close does what the cancel button does (its handler runs), and gives
        // Cancel even where no enabled cancel button sets it.
        if (modalResult_ == mrNone) ClickIfEnabled(FindButton(true));
        // Checked again because the cancel button's handler may have set its own result.
        if (modalResult_ == mrNone) SetModalResult(mrCancel);
        // Ignoring the close keeps the widget open, so ExecModal hides it once its loop returns.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

Button* Form::FindButton(bool cancel) const {
    for (Button* b : findChildren<Button*>()) {
        // The ParentForm check skips buttons of nested forms; the first match in findChildren
        // order wins.
        if (b->ParentForm() == this && (cancel ? b->IsCancel() : b->IsDefault())) return b;
    }
    return nullptr;
}

void Form::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is masked out so that the keypad's Enter counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        if (Button* cancel = FindButton(true)) {
            ClickIfEnabled(cancel);
        } else if (ShownModally()) {
            SetModalResult(mrCancel);
        }
        event->accept();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        auto* target = dynamic_cast<Button*>(focusWidget());
        // A focused button of this form takes Enter; otherwise the default button does, or nothing
        // when there is none.
        if (target == nullptr || target->ParentForm() != this) target = FindButton(false);
        ClickIfEnabled(target);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Pages ----

TabSheet::TabSheet(PageControl* pages, const QString& name, const QString& caption)
    : QWidget(pages), Control(this), pages_(pages) {
    setObjectName(name);
    pages->addTab(this, caption);
}

QString TabSheet::Caption() const { return pages_->tabText(PageIndex()); }
void TabSheet::SetCaption(const QString& caption) { pages_->setTabText(PageIndex(), caption); }
int TabSheet::PageIndex() const { return pages_->indexOf(const_cast<TabSheet*>(this)); }

PageControl::PageControl(QWidget* parent, const QString& name) : QTabWidget(parent), Control(this) {
    setObjectName(name);
}

TabSheet* PageControl::Page(int index) const { return dynamic_cast<TabSheet*>(widget(index)); }
TabSheet* PageControl::ActivePage() const { return dynamic_cast<TabSheet*>(currentWidget()); }
void PageControl::SetActivePage(TabSheet* page) { setCurrentWidget(page); }

}  // namespace kit
