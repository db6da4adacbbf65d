#pragma once
// A ribbon: a row of pages (tabs), each a row of titled groups of items, built at run time. Items are
// QActions that the caller owns; a group only links them, so an item's caption, icon, tag and visibility
// stay on the action and every view of it (ribbon button, drop-down entry, search result) follows.
// A group shows its visible items as buttons in columns of three; a group with more visible items than
// its limit collapses into one drop-down button titled like the group, and while the page in front is
// wider than the ribbon its largest groups collapse too, until it fits. The quick bar at the right end
// of the tab row takes the caller's fixed commands and the search box that finds any visible item by
// caption. Main thread only.

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QCompleter;
class QGridLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class QToolBar;
class QToolButton;

class RibbonGroup : public QFrame {
    Q_OBJECT
public:
    explicit RibbonGroup(const QString &title, QWidget *parent = nullptr);

    QString title() const { return title_; }
    // The icon of the drop-down button the group becomes when it collapses.
    void setCollapsedIcon(const QIcon &icon);
    // A group whose visible items are more than this shows them in one drop-down button.
    void setInlineLimit(int limit);
    // A suppressed group stays hidden whatever its items say (its items are still built).
    void setSuppressed(bool suppressed);
    bool isSuppressed() const { return suppressed_; }

    // A compact group shows its items in the drop-down button whatever their number (the ribbon makes
    // groups compact while their page does not fit).
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

    void addItem(QAction *action);
    // Unlinks every item (the actions themselves are the caller's).
    void clearItems();
    const QList<QAction *> &items() const { return items_; }
    int visibleItemCount() const;
    bool isCollapsed() const { return collapsed_; }
    // Rebuilds the buttons now instead of on the next turn of the event loop.
    void relayout();

signals:
    void itemsChanged();

private:
    void scheduleRelayout();
    QString title_;
    QIcon collapsedIcon_;
    int inlineLimit_ = 9;
    QList<QAction *> items_;
    QWidget *content_;
    QGridLayout *grid_;
    QLabel *caption_;
    QList<QWidget *> buttons_;
    bool collapsed_ = false;
    bool compact_ = false;
    bool suppressed_ = false;
    bool pending_ = false;
};

class RibbonPage : public QWidget {
    Q_OBJECT
public:
    explicit RibbonPage(const QString &title, QWidget *parent = nullptr);
    QString title() const { return title_; }
    RibbonGroup *addGroup(const QString &title);
    const QList<RibbonGroup *> &groups() const { return groups_; }
    // Every item of every group, in order.
    QList<QAction *> items() const;

signals:
    // A group's items changed (added, removed, shown or hidden).
    void itemsChanged();

private:
    QString title_;
    QList<RibbonGroup *> groups_;
};

class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget *parent = nullptr);

    RibbonPage *addPage(const QString &title);
    const QList<RibbonPage *> &pages() const { return pages_; }
    void setPageVisible(RibbonPage *page, bool visible);
    bool isPageVisible(const RibbonPage *page) const;
    RibbonPage *currentPage() const;
    void setCurrentPage(RibbonPage *page);

    // The fixed commands at the right end of the tab row.
    QToolBar *quickBar() const { return quickBar_; }
    // "Type your search words here": typing offers the visible, enabled items of the visible pages whose
    // caption holds the text; choosing one triggers it.
    QLineEdit *searchBox() const { return search_; }
    // The items the search offers for a text, in page order.
    QList<QAction *> findItems(const QString &text) const;

    // Collapses the largest groups of the page in front until it fits the ribbon's width; the others show
    // their items again. Runs by itself after a resize, a page change or a change of items.
    void fitCurrentPage();

signals:
    void currentPageChanged(RibbonPage *page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleFit();
    void refreshSearch(const QString &text);
    bool fitPending_ = false;
    QTabBar *tabs_;
    QStackedWidget *stack_;
    QToolBar *quickBar_;
    QLineEdit *search_;
    QCompleter *completer_;
    QStandardItemModel *searchModel_;
    QList<RibbonPage *> pages_;
    QList<QPointer<QAction>> searchActions_;
};
