#pragma once
// The side menu: a tree of groups (which may hold groups) and items, docked at the left of the main
// window, with a hamburger button that collapses it to a narrow strip and opens it again. Items are
// QActions the caller owns; an item row shows the action's caption and icon and is hidden while the
// action is, and a group while nothing in it shows. Enter, a click or a double click on an item triggers its
// action. Main thread only.

#include <QIcon>
#include <QList>
#include <QWidget>

class QAction;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class SideMenu : public QWidget {
    Q_OBJECT
public:
    explicit SideMenu(QWidget *parent = nullptr);

    // A group under parent (nullptr: top level) at position (-1: last).
    QTreeWidgetItem *addGroup(const QString &caption, const QIcon &icon = {},
                              QTreeWidgetItem *parent = nullptr, int position = -1);
    // Moves a group to a position among its siblings.
    void moveGroup(QTreeWidgetItem *group, int position);
    QTreeWidgetItem *addItem(QTreeWidgetItem *group, QAction *action);
    // Removes every group and item (the actions are the caller's).
    void clear();
    QAction *actionOf(const QTreeWidgetItem *item) const;
    QList<QAction *> items() const;
    QTreeWidget *tree() const { return tree_; }
    // Groups at the top level, in order.
    QList<QTreeWidgetItem *> groups() const;

    bool isCollapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);
    int expandedWidth() const { return expandedWidth_; }
    void setExpandedWidth(int width);

signals:
    void collapsedChanged(bool collapsed);

private:
    void syncItem(QAction *action);
    void syncGroups();
    QToolButton *hamburger_;
    QTreeWidget *tree_;
    QList<QPair<QTreeWidgetItem *, QAction *>> items_;
    bool collapsed_ = false;
    int expandedWidth_ = 240;
};
