/*
 * Shows caller-owned actions as a tree of nested groups that folds away to a narrow strip with one
 * button. Tree nodes that stand for an action carry it in their data, and items_ pairs the two, so
 * a change of the action is copied to its nodes and a click on a node triggers the action. Group
 * visibility is derived from the nodes below, so it is worked out again after items change.
 */
#include "platform/ui/SideMenu.h"

#include "platform/ui/UiTags.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {
constexpr int kStripWidth = 34;
constexpr int kActionRole = Qt::UserRole + 7;
}  // namespace

SideMenu::SideMenu(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SideMenu"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    hamburger_ = new QToolButton(this);
    hamburger_->setText(QStringLiteral("\u2630"));
    hamburger_->setToolTip(QStringLiteral("Menu"));
    hamburger_->setAutoRaise(true);
    hamburger_->setFixedSize(kStripWidth, kStripWidth);
    QFont f = hamburger_->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    hamburger_->setFont(f);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setRootIsDecorated(true);
    tree_->setIndentation(14);
    tree_->setUniformRowHeights(true);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->header()->setStretchLastSection(true);
    layout->addWidget(hamburger_, 0, Qt::AlignLeft);
    layout->addWidget(tree_, 1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);

    connect(hamburger_, &QToolButton::clicked, this, [this] { setCollapsed(!collapsed_); });
    // Groups carry no action, so clicking one triggers nothing.
    auto run = [this](QTreeWidgetItem *item) {
        if (QAction *a = actionOf(item); a && a->isEnabled())
            a->trigger();
    };
    connect(tree_, &QTreeWidget::itemClicked, this, [run](QTreeWidgetItem *item, int) { run(item); });
    connect(tree_, &QTreeWidget::itemActivated, this, [run](QTreeWidgetItem *item, int) { run(item); });
    setExpandedWidth(expandedWidth_);
}

// A negative position, or one past the end, appends.
QTreeWidgetItem *SideMenu::addGroup(const QString &caption, const QIcon &icon, QTreeWidgetItem *parent,
                                    int position) {
    auto *group = new QTreeWidgetItem(QStringList{caption});
    group->setIcon(0, icon);
    QFont bold = tree_->font();
    bold.setBold(true);
    group->setFont(0, bold);
    group->setFlags(Qt::ItemIsEnabled);
    if (parent) {
        if (position < 0 || position > parent->childCount())
            parent->addChild(group);
        else
            parent->insertChild(position, group);
    } else if (position < 0 || position > tree_->topLevelItemCount()) {
        tree_->addTopLevelItem(group);
    } else {
        tree_->insertTopLevelItem(position, group);
    }
    return group;
}

// The position counts after the group has been taken out: in A, B, C, moving A to 2 gives B, C, A.
// Out-of-range values are clamped, so a negative one means first here, not last as in addGroup.
void SideMenu::moveGroup(QTreeWidgetItem *group, int position) {
    // The view forgets the expansion of a node that leaves the tree, so it is kept and set again.
    const bool expanded = group->isExpanded();
    if (QTreeWidgetItem *parent = group->parent()) {
        parent->removeChild(group);
        parent->insertChild(qBound(0, position, parent->childCount()), group);
    } else {
        const int index = tree_->indexOfTopLevelItem(group);
        tree_->takeTopLevelItem(index);
        tree_->insertTopLevelItem(qBound(0, position, tree_->topLevelItemCount()), group);
    }
    group->setExpanded(expanded);
}

QTreeWidgetItem *SideMenu::addItem(QTreeWidgetItem *group, QAction *action) {
    auto *item = new QTreeWidgetItem(QStringList{mnemonicFree(action->text())});
    item->setIcon(0, action->icon());
    // Stored as a QObject pointer because actionOf reads that type back and casts it.
    item->setData(0, kActionRole, QVariant::fromValue(static_cast<QObject *>(action)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (group)
        group->addChild(item);
    else
        tree_->addTopLevelItem(item);
    items_.append({item, action});
    // Has to follow the insertion, as hiding works only on a node that is already in a tree;
    // syncGroups then reads this state.
    item->setHidden(!action->isVisible());
    syncGroups();
    connect(action, &QAction::changed, this, [this, action] { syncItem(action); });
    // The node stays in the tree but loses its pointer, which actionOf would otherwise follow to a
    // deleted object. The loop runs backwards because removeAt shifts the later entries.
    connect(action, &QObject::destroyed, this, [this, action] {
        for (int i = items_.size() - 1; i >= 0; --i)
            if (items_[i].second == action) {
                items_[i].first->setData(0, kActionRole, QVariant());
                items_.removeAt(i);
            }
    });
    return item;
}

void SideMenu::syncItem(QAction *action) {
    // Goes through the whole list, since one action may have nodes in several groups.
    for (const auto &entry : std::as_const(items_)) {
        if (entry.second != action)
            continue;
        entry.first->setText(0, mnemonicFree(action->text()));
        entry.first->setIcon(0, action->icon());
        entry.first->setHidden(!action->isVisible());
        entry.first->setDisabled(!action->isEnabled());
    }
    syncGroups();
}

// A group shows while it holds something shown: an item whose action is visible, or such a group.
void SideMenu::syncGroups() {
    // Works from the leaves up and returns whether the node counts as shown. A group with two
    // hidden items and a subgroup whose items are all hidden is hidden itself; one visible item
    // anywhere below brings back the whole chain above it.
    const std::function<bool(QTreeWidgetItem *)> shows = [&](QTreeWidgetItem *node) {
        if (actionOf(node))
            return !node->isHidden();
        bool any = false;
        // The call stands left of the || on purpose: the other way round, the first shown child
        // would stop the visits and later subgroups would keep an outdated state.
        for (int i = 0; i < node->childCount(); ++i) any = shows(node->child(i)) || any;
        const bool group = node->childCount() > 0;
        if (group)
            node->setHidden(!any);
        // A node with neither action nor children, such as a group just added, is left as it is
        // and counts as shown.
        return any || !group;
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) shows(tree_->topLevelItem(i));
}

void SideMenu::clear() {
    // Must come before the tree is emptied, as the handlers use nodes that tree_->clear() deletes.
    // Node pointers handed out by addGroup and addItem are invalid afterwards.
    for (const auto &entry : std::as_const(items_)) disconnect(entry.second, nullptr, this, nullptr);
    items_.clear();
    tree_->clear();
}

QAction *SideMenu::actionOf(const QTreeWidgetItem *item) const {
    if (!item)
        return nullptr;
    return qobject_cast<QAction *>(item->data(0, kActionRole).value<QObject *>());
}

// In the order of adding, not of the tree; an action added twice appears twice.
QList<QAction *> SideMenu::items() const {
    QList<QAction *> all;
    for (const auto &entry : items_) all.append(entry.second);
    return all;
}

// Top-level nodes only, which includes items added without a group.
QList<QTreeWidgetItem *> SideMenu::groups() const {
    QList<QTreeWidgetItem *> list;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) list.append(tree_->topLevelItem(i));
    return list;
}

void SideMenu::setCollapsed(bool collapsed) {
    // Keeps collapsedChanged to real changes.
    if (collapsed_ == collapsed)
        return;
    collapsed_ = collapsed;
    tree_->setVisible(!collapsed);
    setFixedWidth(collapsed ? kStripWidth : expandedWidth_);
    emit collapsedChanged(collapsed);
}

void SideMenu::setExpandedWidth(int width) {
    // The least width is 3 * 34 = 102, so 80 becomes 102 and 200 stays. While collapsed the width
    // is only remembered, and setCollapsed applies it on opening.
    expandedWidth_ = qMax(kStripWidth * 3, width);
    if (!collapsed_)
        setFixedWidth(expandedWidth_);
}
