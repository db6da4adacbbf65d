// The customers' balance list as a bookkeeper runs it on the statement screen: ALPHA LLC owes 5,000 (an
// invoice) and BETA LLC is owed 200 (a credit note), so the customers together owe 5,000 - 200 = 4,800,
// a debit. The totals on the screen and in its printouts read so.
#include "tests/reports/finance/FinanceFixture.h"

#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "reports/finance/Statement.h"
#include "shell/UMPassword.h"
#include "shell/core/GlobalVars.h"
#include "shell/dxPrintPreview.h"
#include "shell/uSMTPMailer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace fin;

namespace {

const QString kAlpha = QStringLiteral("12010001"), kBeta = QStringLiteral("12010002");

class BalanceListTest : public FinanceScreenTest {
protected:
    void writeLedger() override {
        DbTransaction tr(db());
        addAccount(tr, kAlpha, QStringLiteral("ALPHA LLC"), false);
        addAccount(tr, kBeta, QStringLiteral("BETA LLC"), false);
        postVoucher(tr, {.tranCode = 1,
                         .voucherDate = QDate(2026, 3, 2),
                         .acCode = kAlpha,
                         .amount = 5000,
                         .drCr = "D",
                         .lines = {{kSales, 5000, "C"}}});
        postVoucher(tr, {.tranCode = 11,
                         .voucherDate = QDate(2026, 3, 9),
                         .acCode = kBeta,
                         .amount = 200,
                         .drCr = "C",
                         .lines = {{kSales, 200, "D"}}});
        tr.commit();
        WorkingDate = QDate(2026, 3, 31);
    }
    std::unique_ptr<TStatementForm> open() {
        auto s = std::make_unique<TStatementForm>();
        s->setProperty("Hint", QStringLiteral("R"));
        s->resize(1366, 768);
        s->show();
        return s;
    }
    static QString footer(DataGrid *grid, const char *field) {
        auto *l = grid->findChild<QLabel *>(QStringLiteral("footer_") + QLatin1String(field));
        return l ? l->text() : QStringLiteral("<no footer>");
    }
    // The preview in front, as the last tab of the page control.
    template <class Form>
    Form *previewInFront() {
        QWidget *tab = tabs->currentWidget();
        return tab ? tab->findChild<Form *>() : nullptr;
    }
};

}  // namespace

// The list's own total and the printout of the list take the customers' signed balances with the side
// the rows show: 4,800.000 D, where the sizes were added up to "(5,200.000)".
TEST_F(BalanceListTest, TheTotalIsTheSignedBalanceWithItsSide) {
    auto s = open();
    DataGrid *list = s->cxgrdAcListDBTableView;
    ASSERT_EQ(list->model()->dataRowCount(), 2);
    EXPECT_EQ(footer(list, "ACURBAL").toStdString(), "4,800.000 D");

    // "Balance List (current balance)": the list as shown, its total printed under it.
    QTest::mouseClick(s->cxRgRptType->button(TStatementForm::kBalanceCurrent), Qt::LeftButton);
    QTest::mouseClick(s->cxbtnExecute, Qt::LeftButton);
    auto *grid = previewInFront<TdxPrintPreviewForm>();
    ASSERT_TRUE(grid);
    const QString gridPdf = QDir(UserDocumentsFolder).filePath(QStringLiteral("balance-list.pdf"));
    grid->PSPreviewWindow->exportTo(QStringLiteral("PDF"), gridPdf);
    const QString printed = pdfText(gridPdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("4,800.000 D"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("5,200"))) << printed.toStdString();

    // "Balance List (as on date)": the rows and their total in one form on the screen.
    QTest::mouseClick(s->cxRgRptType->button(TStatementForm::kBalanceAsOn), Qt::LeftButton);
    QTest::mouseClick(s->cxbtnExecute, Qt::LeftButton);
    DataGrid *asOn = s->cxgrdBalanceList;
    ASSERT_EQ(asOn->model()->dataRowCount(), 2);
    EXPECT_EQ(footer(asOn, "BALANCE").toStdString(), "4,800.000 D");
    QStringList rows;
    for (int r = 0; r < 2; ++r)
        rows << asOn->model()
                    ->index(r, asOn->model()->columnOfField(QStringLiteral("BALANCE")))
                    .data()
                    .toString();
    EXPECT_EQ(rows.join('|').toStdString(), "5,000.000 D|200.000 C");
}
