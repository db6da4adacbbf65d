/*
 * Lays caller-owned actions out as tabbed pages of button groups and searches them by caption. A
 * change to an action reaches its group, which signals its page and queues a rebuild of its
 * buttons for a later turn of the event loop; the ribbon hears the page and queues a fit if that
 * page is in front. The fit rebuilds the groups at once, then makes them compact one by one until
 * the page's size hint is no wider than the stack. Tabs, stack and page list share one index, so a
 * page has to enter all three at the same position.
 */
#include "platform/ui/Ribbon.h"

#include "platform/ui/UiTags.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Buttons fill a column of three before the next column starts, and a collapsed group's single
// button spans the same three rows.
constexpr int kRows = 3;
// Holds a result row's position in searchActions_, which is how a chosen row leads back to its
// action.
constexpr int kEntryRole = Qt::UserRole + 1;

QString plainCaption(const QAction *action) {
    return mnemonicFree(action->text());
}
}  // namespace

RibbonGroup::RibbonGroup(const QString &title, QWidget *parent) : QFrame(parent), title_(title) {
    setObjectName(title);
    setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(0);
    content_ = new QWidget(this);
    grid_ = new QGridLayout(content_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(2);
    grid_->setVerticalSpacing(0);
    caption_ = new QLabel(title, this);
    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    caption_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(content_, 1);
    layout->addWidget(caption_);
    collapsedIcon_ = style()->standardIcon(QStyle::SP_FileDialogListView);
}

void RibbonGroup::setCollapsedIcon(const QIcon &icon) {
    collapsedIcon_ = icon;
    scheduleRelayout();
}

void RibbonGroup::setInlineLimit(int limit) {
    inlineLimit_ = limit;
    scheduleRelayout();
}

void RibbonGroup::setSuppressed(bool suppressed) {
    suppressed_ = suppressed;
    scheduleRelayout();
}

// Rebuilds at once, unlike the other setters, because fitCurrentPage measures the page right after
// the call. No itemsChanged is emitted here, so a fit does not schedule another fit.
void RibbonGroup::setCompact(bool compact) {
    if (compact_ == compact)
        return;
    compact_ = compact;
    relayout();
}

void RibbonGroup::addItem(QAction *action) {
    items_.append(action);
    connect(action, &QAction::changed, this, &RibbonGroup::scheduleRelayout);
    // By the time destroyed is emitted the QAction part is gone, so the pointer is only compared,
    // not read. The removal comes before scheduleRelayout because its signal may lead listeners to
    // count the items.
    connect(action, &QObject::destroyed, this, [this, action] {
        items_.removeAll(action);
        scheduleRelayout();
    });
    scheduleRelayout();
}

void RibbonGroup::clearItems() {
    // Drops both connections made in addItem; otherwise an unlinked action would still cause
    // rebuilds, and one added again would be connected twice.
    for (QAction *a : std::as_const(items_)) disconnect(a, nullptr, this, nullptr);
    items_.clear();
    scheduleRelayout();
}

// Reads the actions' own visibility and not that of the buttons, so the count is right even while
// a rebuild is still pending.
int RibbonGroup::visibleItemCount() const {
    int n = 0;
    for (const QAction *a : items_) n += a->isVisible() ? 1 : 0;
    return n;
}

void RibbonGroup::scheduleRelayout() {
    // Comes before the pending check, so listeners hear of each change while a burst of changes
    // costs one rebuild. The buttons are still the old ones at this point.
    emit itemsChanged();
    if (pending_)
        return;
    pending_ = true;
    // The flag is tested again when the timer fires, since relayout may have been called directly
    // in the meantime, for instance by a fit.
    QTimer::singleShot(0, this, [this] {
        if (pending_)
            relayout();
    });
}

void RibbonGroup::relayout() {
    // Cleared first, which turns a rebuild that is still queued into a no-op.
    pending_ = false;
    // Out of the grid at once: the ribbon measures the new layout before the old buttons are deleted.
    for (QWidget *b : std::as_const(buttons_)) {
        grid_->removeWidget(b);
        b->hide();
        b->deleteLater();
    }
    buttons_.clear();
    QList<QAction *> shown;
    for (QAction *a : std::as_const(items_))
        if (a->isVisible())
            shown.append(a);
    // With the default limit of 9, nine visible items stay as three full columns and a tenth
    // collapses the group. A compact group with a single visible item keeps its plain button, as a
    // drop-down would gain nothing.
    collapsed_ = shown.size() > inlineLimit_ || (compact_ && shown.size() > 1);
    if (collapsed_) {
        auto *button = new QToolButton(content_);
        button->setText(title_);
        button->setIcon(collapsedIcon_);
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        button->setMinimumWidth(72);
        // Never narrower than its caption: a page that does not fit collapses groups instead.
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        auto *menu = new QMenu(button);
        for (QAction *a : std::as_const(items_))
            menu->addAction(a);  // the menu follows each action's visibility itself
        button->setMenu(menu);
        grid_->addWidget(button, 0, 0, kRows, 1);
        button->show();  // now, not on the next turn of the loop: the ribbon measures the group at once
        buttons_.append(button);
    } else {
        for (int i = 0; i < shown.size(); ++i) {
            auto *button = new QToolButton(content_);
            button->setDefaultAction(shown[i]);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setAutoRaise(true);
            button->setIconSize(QSize(16, 16));
            button->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
            // Fills downwards, then to the right: the fifth button (i = 4) lands in row 1, column
            // 1.
            grid_->addWidget(button, i % kRows, i / kRows);
            button->show();
            buttons_.append(button);
        }
    }
    // A hidden group takes no room in the page's layout, and fitCurrentPage passes it over when it
    // looks for one to collapse.
    setVisible(!shown.isEmpty() && !suppressed_);
    // Layouts cache their size hints, so each level from the grid up to the group is told to
    // measure again; a fit would otherwise work with the old width.
    grid_->invalidate();
    content_->updateGeometry();
    layout()->invalidate();
    updateGeometry();
}

RibbonPage::RibbonPage(const QString &title, QWidget *parent) : QWidget(parent), title_(title) {
    setObjectName(title);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    // Keeps the groups to the left. It must stay the last entry, since addGroup inserts in front
    // of it.
    layout->addStretch(1);
}

RibbonGroup *RibbonPage::addGroup(const QString &title) {
    auto *group = new RibbonGroup(title, this);
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    // The first group goes to 0. For the second the layout holds a group and the stretch, so at is
    // 1: the line goes to 1, the group to 2 and the stretch moves to 3.
    const int at = layout->count() - 1;  // before the stretch
    if (!groups_.isEmpty()) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        layout->insertWidget(at, line);
        // A separator shows only while the group after it does.
        connect(group, &RibbonGroup::itemsChanged, line, [group, line] {
            QTimer::singleShot(0, line, [group, line] {
                line->setVisible(group->visibleItemCount() > 0 && !group->isSuppressed());
            });
        });
        layout->insertWidget(at + 1, group);
    } else {
        layout->insertWidget(at, group);
    }
    groups_.append(group);
    connect(group, &RibbonGroup::itemsChanged, this, &RibbonPage::itemsChanged);
    return group;
}

QList<QAction *> RibbonPage::items() const {
    QList<QAction *> all;
    for (const RibbonGroup *g : groups_) all += g->items();
    return all;
}

Ribbon::Ribbon(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Ribbon"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 0);
    tabs_ = new QTabBar(this);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setFocusPolicy(Qt::TabFocus);
    quickBar_ = new QToolBar(this);
    quickBar_->setIconSize(QSize(16, 16));
    quickBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("RibbonSearch"));
    search_->setPlaceholderText(QStringLiteral("Type your search words here"));
    search_->setClearButtonEnabled(true);
    search_->setMaximumWidth(240);
    searchModel_ = new QStandardItemModel(this);
    completer_ = new QCompleter(searchModel_, this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setMaxVisibleItems(15);
    search_->setCompleter(completer_);
    top->addWidget(tabs_);
    top->addStretch(1);
    top->addWidget(quickBar_);
    top->addWidget(search_);
    layout->addLayout(top);
    stack_ = new QStackedWidget(this);
    stack_->setFixedHeight(96);
    layout->addWidget(stack_);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        // The first addTab makes its tab current while addPage has not yet appended to pages_, so
        // the index can be ahead of the list. That first change ends here and emits no
        // currentPageChanged.
        if (index < 0 || index >= pages_.size())
            return;
        stack_->setCurrentIndex(index);
        scheduleFit();
        emit currentPageChanged(pages_[index]);
    });
    connect(search_, &QLineEdit::textEdited, this, &Ribbon::refreshSearch);
    connect(completer_, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            [this](const QModelIndex &index) {
                const int entry = index.data(kEntryRole).toInt();
                // Waits a turn because the line edit writes the chosen completion into its own
                // text on the same signal; clearing earlier could be undone by that. The entry is
                // checked again as the action may have been deleted, which leaves its QPointer
                // null.
                QTimer::singleShot(0, this, [this, entry] {
                    if (entry >= 0 && entry < searchActions_.size() && searchActions_[entry]) {
                        QAction *a = searchActions_[entry];
                        // Clearing from code emits no textEdited, so searchActions_ is not rebuilt
                        // here.
                        search_->clear();
                        a->trigger();
                    }
                });
            });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // With the popup open, Enter belongs to the completer, and going on could trigger a second
        // action.
        if (completer_->popup()->isVisible())
            return;
        const QList<QAction *> found = findItems(search_->text());
        if (!found.isEmpty()) {
            search_->clear();
            found.first()->trigger();
        }
    });
}

void Ribbon::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    scheduleFit();
}

// Collects several requests into one fit. A direct call of fitCurrentPage clears the flag, and the
// queued one then does nothing.
void Ribbon::scheduleFit() {
    if (fitPending_)
        return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (fitPending_)
            fitCurrentPage();
    });
}

// Starts from all groups expanded on each run, so groups open again when the ribbon grows, then
// collapses as few steps as the width demands.
void Ribbon::fitCurrentPage() {
    fitPending_ = false;
    RibbonPage *page = currentPage();
    if (!page)
        return;
    const int available = stack_->width();
    for (RibbonGroup *g : page->groups()) {
        g->setCompact(false);
        // Needed also where setCompact changed nothing: a group may have a rebuild pending, and
        // its old buttons would be measured.
        g->relayout();
    }
    const auto wanted = [page] {
        page->layout()->invalidate();
        return page->layout()->sizeHint().width();
    };
    // Each pass collapses one more group, as a compact group with over one visible item is always
    // collapsed, so the loop ends after at most one pass per group. Of groups with 8, 5 and 8
    // visible items the first 8 goes first, then the other 8, then the 5. The test uses isHidden
    // rather than isVisible, which would be false for all groups while the ribbon itself is not on
    // screen.
    while (wanted() > available) {
        RibbonGroup *largest = nullptr;
        for (RibbonGroup *g : page->groups())
            if (!g->isHidden() && !g->isCollapsed() && g->visibleItemCount() > 1 &&
                (!largest || g->visibleItemCount() > largest->visibleItemCount()))
                largest = g;
        if (!largest)
            break;  // all collapsed: the page scrolls
        largest->setCompact(true);
    }
}

RibbonPage *Ribbon::addPage(const QString &title) {
    auto *page = new RibbonPage(title);
    auto *scroll = new QScrollArea(stack_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the page, which was created without a parent.
    scroll->setWidget(page);
    scroll->setBackgroundRole(QPalette::Base);
    stack_->addWidget(scroll);
    tabs_->addTab(title);
    pages_.append(page);
    // Pages behind are left alone; they are fitted when their tab comes to the front.
    connect(page, &RibbonPage::itemsChanged, this, [this, page] {
        if (page == currentPage())
            scheduleFit();
    });
    return page;
}

void Ribbon::setPageVisible(RibbonPage *page, bool visible) {
    const int index = pages_.indexOf(page);
    if (index >= 0)
        tabs_->setTabVisible(index, visible);
}

bool Ribbon::isPageVisible(const RibbonPage *page) const {
    const int index = pages_.indexOf(const_cast<RibbonPage *>(page));
    return index >= 0 && tabs_->isTabVisible(index);
}

// Null when there is no tab, and also while addPage has added the tab but not yet the page.
RibbonPage *Ribbon::currentPage() const {
    const int index = tabs_->currentIndex();
    return index >= 0 && index < pages_.size() ? pages_[index] : nullptr;
}

void Ribbon::setCurrentPage(RibbonPage *page) {
    const int index = pages_.indexOf(page);
    if (index >= 0)
        tabs_->setCurrentIndex(index);
}

// Blank text matches every visible, enabled item. An action linked in several groups is listed
// once, at its first place.
QList<QAction *> Ribbon::findItems(const QString &text) const {
    QList<QAction *> found;
    const QString wanted = text.trimmed();
    for (const RibbonPage *page : pages_) {
        if (!isPageVisible(page))
            continue;
        for (QAction *a : page->items()) {
            if (a->isVisible() && a->isEnabled() && !a->isSeparator() &&
                (wanted.isEmpty() || plainCaption(a).contains(wanted, Qt::CaseInsensitive)) &&
                !found.contains(a))
                found.append(a);
        }
    }
    return found;
}

// Rebuilds the whole list on each edit and leaves the filtering to the completer, hence the unused
// text. The completer matches the full row text, so page and group titles count too, unlike in
// findItems.
void Ribbon::refreshSearch(const QString &text) {
    Q_UNUSED(text);
    searchModel_->clear();
    searchActions_.clear();
    for (const RibbonPage *page : pages_) {
        if (!isPageVisible(page))
            continue;
        for (const RibbonGroup *group : page->groups()) {
            for (QAction *a : group->items()) {
                if (!a->isVisible() || !a->isEnabled() || a->isSeparator())
                    continue;
                // Captions repeat across packages; the page and group tell them apart.
                auto *item = new QStandardItem(
                    QStringLiteral("%1   (%2 - %3)").arg(plainCaption(a), page->title(), group->title()));
                // Taken before the append below, so it equals the index the action is about to
                // get: the third row carries 2.
                item->setData(int(searchActions_.size()), kEntryRole);
                searchModel_->appendRow(item);
                searchActions_.append(a);
            }
        }
    }
}
