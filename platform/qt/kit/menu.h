// Popup menu whose items can be created and destroyed while the program runs.
//
// Captions take "&" access keys; "-" makes a separator. An item with sub-items opens a submenu;
// disabling it makes the submenu unreachable. A click runs the item's OnClick through the
// dispatcher with the item as sender, so one handler serves many items and learns the clicked
// one's MenuIndex() and Name().
#pragma once

#include "kit/events.h"
#include "kit/controls.h"

#include <QObject>

#include <memory>
#include <vector>

class QAction;
class QMenu;

namespace kit {

class MenuItem : public Component {
public:
    QString Name() const override { return name_; }
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsSeparator() const { return caption_ == QLatin1String("-"); }

    // Appends a sub-item; it belongs to this item.
    MenuItem* Add(const QString& caption, const QString& name = {});
    // Destroys every sub-item.
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    MenuItem* Item(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    MenuItem* Parent() const { return parent_; }
    // Position among the parent's sub-items, from 0.
    int MenuIndex() const;
    // This item or a sub-item, at any depth, by name; null when none.
    MenuItem* Find(const QString& name);
    // The item's click, from code: exceptions reach the caller.
    void Click() { OnClick(this); }

    NotifyEvent OnClick;

    ~MenuItem() override;
    QAction* Action() const { return action_; }
    QMenu* SubMenu() const { return submenu_; }

private:
    friend class PopupMenu;
    MenuItem(MenuItem* parent, QMenu* owningMenu, const QString& caption, const QString& name);
    void ShowCaption();

    MenuItem* parent_;
    QString caption_;
    QString name_;
    bool enabled_ = true;
    QAction* action_ = nullptr;   // null for the root
    QMenu* submenu_ = nullptr;    // the menu that shows the sub-items
    std::vector<std::unique_ptr<MenuItem>> items_;
};

class PopupMenu : public QObject, public Component {
public:
    PopupMenu(QObject* owner, const QString& name);
    ~PopupMenu() override;
    QString Name() const override { return objectName(); }
    // The top-level items.
    MenuItem& Items() { return *root_; }
    void Popup(const QPoint& globalPosition);
    QMenu* Menu() const;

private:
    std::unique_ptr<MenuItem> root_;
};

}  // namespace kit
