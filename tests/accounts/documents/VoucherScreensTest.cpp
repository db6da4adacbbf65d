// Every voucher screen on the voucher base as the main window hosts it at 1366 x 768: it fits its tab with
// its lines and totals in view; and the totals follow a line typed by keys.
#include "VoucherScreenTest.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/ui/ExpenseSheet.h"
#include "accounts/documents/ui/HeldVoucherForms.h"
#include "accounts/documents/ui/Jv.h"
#include "accounts/documents/ui/Receipt.h"
#include "accounts/documents/ui/SalesInv.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FitPage.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

struct VoucherScreen {
    const char *name;
    std::function<TAcBaseTransForm *()> make;
};

// The screens of the dispatcher's codes, made as it makes them.
QList<VoucherScreen> voucherScreens() {
    QList<VoucherScreen> screens;
    for (qint16 code : {3, 4, 12, 16, 18})
        screens.append({"receipt", [code] {
                            CashBankTranCode = code;
                            OpenCashBankForms = 1;
                            return new TReceiptForm;
                        }});
    for (int code : {5, 7, 19, 20, 41})  // 7, 19 and 20: the system's, shown only
        screens.append({"journal", [code] {
                            auto *form = new TJvForm;
                            form->SetHint(QStringLiteral("%1#0").arg(code));
                            return form;
                        }});
    // sales and purchase invoices, debit and credit notes and their relatives
    for (int code : {1, 2, 10, 11, 13, 14, 15, 17, 21})
        screens.append({"invoice", [code] {
                            auto *form = new TSalesInvForm;
                            form->SetHint(QStringLiteral("%1#0").arg(code));
                            return form;
                        }});
    for (qint16 code : {8, 9})
        screens.append({"post-dated cheques", [code] {
                            PDCTranCode = code;
                            OpenPDCForms = 1;
                            return new TPDCForm;
                        }});
    screens.append({"recurring journal", [] { return new TPJvForm; }});
    screens.append({"expense sheet", [] { return new TExpenseSheetForm; }});
    return screens;
}

class VoucherScreensTest : public VoucherScreenTest {
protected:
    void SetUp() override {
        VoucherScreenTest::SetUp();
        // every row the header can show
        IsTaxEnabled = MultiCurrencyEnabled = JobAllocationEnabled = BranchEnabled = true;
        DeptMandatory = false;
    }
    void TearDown() override {
        CashBankTranCode = PDCTranCode = 0;
        VoucherScreenTest::TearDown();
    }
};

}  // namespace

// Each screen in the tab of a 1366 x 768 screen (1126 x 580 beside the menu, under the ribbon) with a new
// voucher: no taller than the tab, so nothing scrolls it, with every field of the header, the totals and
// four lines of the grid in view; the lines' captions and dates uncut, the width over given to the names.
TEST_F(VoucherScreensTest, EveryVoucherScreenFitsA1366By768ScreenWithItsTotals) {
    const QSize tab(1126, 580);
    for (const VoucherScreen &screen : voucherScreens()) {
        QWidget host;
        host.resize(tab);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        TAcBaseTransForm *form = nullptr;
        bool entering = false;  // the system's journals are not typed here
        {
            ScopedMessageAnswerer messages({mrOk, mrOk});
            form = screen.make();
            layout->addWidget(FitInScrollArea(form, &host));
            host.show();
            QApplication::processEvents();
            entering = form->btnNew->isVisible() && form->btnNew->isEnabled();
            if (entering)
                form->btnNew->click();
            QApplication::processEvents();
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        }
        SCOPED_TRACE(std::string(screen.name) + " " + form->windowTitle().toStdString());
        EXPECT_EQ(form->btnSave->isEnabled(), entering);
        EXPECT_LE(form->minimumSizeHint().height(), tab.height());
        EXPECT_LE(form->height(), tab.height());
        const QRect totals(form->cxgrpTotal->mapTo(form, QPoint()), form->cxgrpTotal->size());
        EXPECT_TRUE(form->rect().contains(totals)) << totals.bottom();
        QTableView *lines = form->cxgrdAcEntry->view();
        EXPECT_GE(lines->viewport()->height(), 4 * lines->verticalHeader()->defaultSectionSize());
        // The header's fields all in view at once, whatever has the keyboard: its area never scrolls.
        auto *header = form->findChild<QScrollArea *>(QStringLiteral("scrHeader"));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->verticalScrollBar()->maximum(), 0)
            << header->height() << " of " << header->widget()->sizeHint().height() << "; lines "
            << form->cxpgTrans->height() << ", totals " << form->cxgrpTotal->height() << " of "
            << form->cxgrpTotal->sizeHint().height();
        // Every column as wide as its caption and a date column as a date; the width over goes to the names.
        QHeaderView *captions = lines->horizontalHeader();
        int used = 0;
        bool names = false;
        for (int i = 0; i < captions->count(); ++i) {
            if (lines->isColumnHidden(i))
                continue;
            const QString caption = lines->model()->headerData(i, Qt::Horizontal).toString();
            EXPECT_GE(captions->sectionSize(i), captions->fontMetrics().horizontalAdvance(caption) + 8)
                << caption.toStdString();
            if (caption.contains(QLatin1String("Date"))) {
                EXPECT_GE(captions->sectionSize(i),
                          lines->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 40)
                    << caption.toStdString();
            }
            names = names || caption.contains(QLatin1String("Name"));
            used += captions->sectionSize(i);
        }
        if (names) {
            EXPECT_GE(used, lines->viewport()->width());
        }
        if (form->btnUndo->isEnabled())
            form->btnUndo->click();
        delete form;  // as the tab host closes a screen, before its tab goes
    }
}

// Each screen with a new voucher, keyed with Tab from its first field as a bookkeeper keys it: every stop
// is a control the keyboard can use (no read-only field such as the account's name), none is met twice
// (the keyboard is never held where it is), and the lines are reached.
TEST_F(VoucherScreensTest, TabFromTheFirstFieldReachesTheLinesStoppingOnlyWhereKeysAreTaken) {
    for (const VoucherScreen &screen : voucherScreens()) {
        TAcBaseTransForm *form = nullptr;
        {
            ScopedMessageAnswerer messages({mrOk, mrOk});
            form = screen.make();
            form->resize(1126, 580);
            form->show();
            QApplication::setActiveWindow(form);
            QApplication::processEvents();
            if (!form->btnNew->isVisible() || !form->btnNew->isEnabled()) {
                delete form;
                continue;  // the system's journals are not typed here
            }
            form->btnNew->click();
            QApplication::processEvents();
        }
        SCOPED_TRACE(std::string(screen.name) + " " + form->windowTitle().toStdString());
        ScopedMessageAnswerer messages;
        QStringList stops;
        QWidget *at = QApplication::focusWidget();
        ASSERT_TRUE(at && form->isAncestorOf(at));
        for (int i = 0; i < 30 && !form->cxgrdAcEntry->isAncestorOf(at); ++i) {
            QTest::keyClick(at, Qt::Key_Tab);
            QApplication::processEvents();
            at = QApplication::focusWidget();
            ASSERT_TRUE(at);
            QWidget *field = at;
            for (QWidget *w = at; w && w != form; w = w->parentWidget())
                if (dynamic_cast<DataEditor *>(w))
                    field = w;
            const QString name =
                field->objectName().isEmpty() ? field->metaObject()->className() : field->objectName();
            EXPECT_FALSE(stops.contains(name))
                << "met twice: " << stops.join(' ').toStdString() << " " << name.toStdString();
            if (stops.contains(name))
                break;
            stops << name;
            if (auto *e = dynamic_cast<DataEditor *>(field)) {
                EXPECT_FALSE(e->readOnlyState()) << name.toStdString();
            }
        }
        EXPECT_TRUE(form->cxgrdAcEntry->isAncestorOf(at)) << stops.join(' ').toStdString();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        if (form->btnUndo->isEnabled())
            form->btnUndo->click();
        delete form;
    }
}
