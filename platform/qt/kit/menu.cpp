/*
 * Builds a tree of MenuItem objects over QMenu and QAction: the root wraps the popup's menu, and
 * each other item owns an action in its parent's menu and gets a submenu on its first Add.
 * Children are held by unique_ptr in items_, so clearing or destroying an item removes its whole
 * subtree with the actions.
 */
#include "kit/menu.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace kit {

namespace {
// The item whose click is being run: it must outlive its own handler.
const MenuItem* running = nullptr;
}  // namespace

MenuItem::MenuItem(MenuItem* parent, QMenu* owningMenu, const QString& caption, const QString& name)
    : parent_(parent), caption_(caption), name_(name) {
    if (owningMenu == nullptr) return;
    if (parent == nullptr) {  // the root shows its items in the popup itself
        submenu_ = owningMenu;
        return;
    }
    action_ = new QAction(owningMenu);
    action_->setObjectName(name);
    ShowCaption();
    owningMenu->addAction(action_);
    QObject::connect(action_, &QAction::triggered, action_, [this] {
        // Saved and restored rather than cleared, so a click run from another click's handler
        // leaves the outer item marked afterwards.
        const MenuItem* outer = running;
        running = this;
        Guarded([this] { OnClick(this); });
        running = outer;
    });
}

MenuItem::~MenuItem() {
    items_.clear();
    if (action_ != nullptr) {
        if (running == this) {
            // The action is still inside its own triggered signal, so it is detached and deleted
            // later instead of immediately.
            action_->setParent(nullptr);
            action_->deleteLater();
        } else {
            delete action_;
        }
    }
    delete submenu_;
}

void MenuItem::SetCaption(const QString& caption) {
    caption_ = caption;
    if (action_ != nullptr) ShowCaption();
}

void MenuItem::ShowCaption() {
    // A separator shows a line only: styles draw a separator's text beside it.
    action_->setText(IsSeparator() ? QString() : caption_);
    action_->setSeparator(IsSeparator());
}

void MenuItem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (action_ != nullptr) action_->setEnabled(enabled);
}

MenuItem* MenuItem::Add(const QString& caption, const QString& name) {
    if (submenu_ == nullptr) {
        submenu_ = new QMenu();
        action_->setMenu(submenu_);
    }
    items_.push_back(std::unique_ptr<MenuItem>(new MenuItem(this, submenu_, caption, name)));
    return items_.back().get();
}

void MenuItem::Clear() { items_.clear(); }

int MenuItem::MenuIndex() const {
    if (parent_ == nullptr) return -1;
    const auto& siblings = parent_->items_;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    return static_cast<int>(it - siblings.begin());
}

MenuItem* MenuItem::Find(const QString& name) {
    // Depth-first with the item itself first: with duplicate names, the first in that order wins.
    if (name_ == name) return this;
    for (const auto& item : items_) {
        if (MenuItem* found = item->Find(name)) return found;
    }
    return nullptr;
}

PopupMenu::PopupMenu(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    root_.reset(new MenuItem(nullptr, new QMenu(), QString(), name));
}

PopupMenu::~PopupMenu() = default;

QMenu* PopupMenu::Menu() const { return root_->SubMenu(); }

void PopupMenu::Popup(const QPoint& globalPosition) { Menu()->popup(globalPosition); }

}  // namespace kit
