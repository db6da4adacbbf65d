// The ribbon's groups: a page wider than the ribbon collapses its largest groups into their drop-down
// buttons until it fits, and shows their items again when there is room; hidden items never count.
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

struct Page {
    Ribbon ribbon;
    RibbonPage *page = ribbon.addPage(QStringLiteral("Inventory"));
    std::vector<std::unique_ptr<QAction>> actions;
    RibbonGroup *group(const QString &title, int items) {
        RibbonGroup *g = page->addGroup(title);
        for (int i = 0; i < items; ++i) {
            actions.push_back(
                std::make_unique<QAction>(QStringLiteral("%1 report number %2").arg(title).arg(i)));
            g->addItem(actions.back().get());
        }
        return g;
    }
    // The widest the page wants, as the ribbon lays it out.
    int wanted() {
        page->layout()->invalidate();
        return page->layout()->sizeHint().width();
    }
};

}  // namespace

TEST(Ribbon, PageThatDoesNotFitCollapsesItsLargestGroupsFirst) {
    Page p;
    RibbonGroup *masters = p.group(QStringLiteral("Masters"), 9);
    RibbonGroup *reports = p.group(QStringLiteral("Reports"), 8);
    RibbonGroup *others = p.group(QStringLiteral("Others"), 2);
    RibbonGroup *many = p.group(QStringLiteral("Transactions"), 12);  // over the limit: collapsed anyway
    p.ribbon.resize(4000, 140);
    p.ribbon.show();
    settle();
    EXPECT_FALSE(masters->isCollapsed());
    EXPECT_FALSE(reports->isCollapsed());
    EXPECT_FALSE(others->isCollapsed());
    EXPECT_TRUE(many->isCollapsed());
    const int full = p.wanted();

    // Narrower than the page: Masters (9 items) goes first, then Reports; Others stays as long as it can.
    p.ribbon.resize(full - 50, 140);
    settle();
    EXPECT_TRUE(masters->isCollapsed());
    EXPECT_FALSE(others->isCollapsed());
    EXPECT_LE(p.wanted(), p.ribbon.width());
    p.ribbon.resize(300, 140);
    settle();
    EXPECT_TRUE(masters->isCollapsed());
    EXPECT_TRUE(reports->isCollapsed());
    // Room again: every group under its limit shows its items.
    p.ribbon.resize(4000, 140);
    settle();
    EXPECT_FALSE(masters->isCollapsed());
    EXPECT_FALSE(reports->isCollapsed());
    EXPECT_TRUE(many->isCollapsed());

    // Items hidden until only two of twelve show: the group shows them inline.
    for (size_t i = 21; i < p.actions.size(); ++i) p.actions[i]->setVisible(false);
    settle();
    EXPECT_EQ(many->visibleItemCount(), 2);
    EXPECT_FALSE(many->isCollapsed());
}
