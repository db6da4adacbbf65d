// The monthly bank reconciliation on a signed-in company: book entries refreshed from the ledger, ticked,
// saved, locked into the next month and then refused for change; the refresh after vouchers change or are
// cancelled; entries of earlier months; deleting a month in the middle of the history; the printout read
// back.
#include "BankReconFixture.h"

#include "accounts/documents/ui/BankRecon.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

namespace {

// Tests the monthly bank reconciliation on one deposit and one payment that SetUp posts on the
// bank. RefreshBookEntries fills cdsBankRecon from the ledger, Edit allows ticking, a ticked row
// counts into REC_BALANCE, and the statement closing is set in cdsBankBalance. Lock accepts the
// month when opening plus reconciled entries equals that closing, then moves the same
// TBankReconData on to the next month. The first test works through the form's buttons; the later
// ones call TBankReconData directly. Steps build on the month left open by the step before, so
// their order matters.
class MonthlyReconTest : public BankReconFixture {
protected:
    void SetUp() override {
        BankReconFixture::SetUp();
        // A fatal assertion leaves just the function it is in, so the base SetUp can fail and
        // still return here. Without this check the vouchers would be posted into a session that
        // was not set up.
        if (HasFatalFailure())
            return;
        // Side D puts 1000 into the bank and the payment takes 300 out, so the books stand at 1000
        // - 300 = 700 D. The closings in the tests are worked out from these two amounts.
        deposit = journal(QDate(2026, 1, 5), 1000, "D");
        payment = pay(QDate(2026, 1, 20), 300, QStringLiteral("CH1"));
    }
    // The monthly data opened on the bank account's last month.
    void openBank(TBankReconData &d) {
        d.ShowScreen();
        d.OpenBank(bank);
    }
    // The TRAN_NO of each voucher, used to locate its row in cdsBankRecon and to change it in the
    // ledger tables.
    qint64 deposit = 0, payment = 0;
};

}  // namespace

TEST_F(MonthlyReconTest, AMonthIsReconciledLockedIntoTheNextAndThenRefusedForChange) {
    // One answer is queued, for the lock question. The message count checked after Lock covers the
    // whole test, so a message from an earlier step would fail it too.
    ScopedMessageAnswerer messages({mrYes});
    auto *form = new TBankReconForm;
    form->resize(1200, 700);
    form->show();
    QApplication::processEvents();
    TBankReconData &d = form->data;
    // Choosing the bank in the combo is what opens it: OpenBank is not called here, yet AcCode
    // must follow.
    form->LkpBank->setCurrentIndex(form->LkpBank->findData(bank));
    ASSERT_EQ(d.AcCode(), bank);
    EXPECT_EQ(d.PeriodFrom(), QDate(2026, 1, 1));
    EXPECT_EQ(form->LkpPeriod->currentText(), QStringLiteral("January 2026"));

    form->btnRefresh->click();
    ASSERT_EQ(d.cdsBankRecon.RecordCount(), 2);
    EXPECT_DOUBLE_EQ(d.cdsBankBalance.FieldByName(QStringLiteral("SYS_BALANCE")).AsFloat(), 700);
    // Refreshing does not start edit mode, so there is nothing to save until Edit is clicked.
    EXPECT_FALSE(form->btnSave->isEnabled());
    // the statement printed before anything is ticked: both entries outstanding
    form->report.deviceType = ReportDevice::Pdf;
    form->btnPrint->click();
    const QString printed = pdfText(form->report.textFileName);
    for (const char *text : {"BANK RECONCILIATION", "Outstanding Deposits", "Outstanding Withdrawals", "CH1",
                             "System Generated Bank Balance"})
        EXPECT_TRUE(printed.contains(QLatin1String(text))) << text << " in " << printed.toStdString();

    form->btnEdit->click();
    ASSERT_TRUE(d.IsEditMode);
    EXPECT_TRUE(form->btnSave->isEnabled());
    EXPECT_FALSE(form->LkpBank->isEnabled());
    // Two levels of editing: the month is already in edit mode, and the data set's own Edit and
    // Post enclose the change of its balance row.
    d.cdsBankBalance.Edit();
    d.cdsBankBalance.FieldByName(QStringLiteral("CL_BALANCE")).SetAsFloat(700);
    d.cdsBankBalance.Post();
    // the header of the arrow column ticks every row
    const int arrow = form->grdRecon->model()->columnOfField(QStringLiteral("MoveRight"));
    // The signal is emitted in place of a mouse click. The section comes from the field name, so
    // reordering the grid's columns does not break the test.
    emit form->grdRecon->view()->horizontalHeader()->sectionClicked(arrow);
    const int decimals = dmAccounts->AC_BaseCurrencyDecimals();
    // Opening 0 + 700 reconciled - closing 700 = 0; a zero difference is still shown with side D.
    EXPECT_EQ(form->lblDifference->text(), QLocale::c().toString(0.0, 'f', decimals) + QStringLiteral(" D"));
    EXPECT_EQ(form->lblReconciled->text(),
              QLocale::c().toString(700.0, 'f', decimals) + QStringLiteral(" D"));
    form->btnSave->click();
    EXPECT_FALSE(d.IsEditMode);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from BANKRECON where BDATE is not null")).toInt(), 2);

    form->btnLock->click();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.texts().first().startsWith(
        QStringLiteral("Do you want to Lock January 2026 reconciliation")));
    EXPECT_EQ(d.PeriodFrom(), QDate(2026, 2, 1));
    EXPECT_EQ(form->LkpPeriod->currentText(), QStringLiteral("February 2026"));
    // February opens on January's closing of 700.
    EXPECT_DOUBLE_EQ(d.cdsBankBalance.FieldByName(QStringLiteral("OP_BALANCE")).AsFloat(), 700);
    EXPECT_EQ(scalar(QStringLiteral(
                         "select STATUS from BANKBALANCE where PERIOD_FROM = '2026-01-01' and AC_CODE = '%1'")
                         .arg(bank))
                  .toString(),
              QStringLiteral("C"));

    // the locked month is shown but refused for change
    form->LkpPeriod->setCurrentIndex(form->LkpPeriod->findText(QStringLiteral("January 2026")));
    EXPECT_EQ(d.PeriodFrom(), QDate(2026, 1, 1));
    for (QPushButton *b : {form->btnEdit, form->btnRefresh, form->btnDelete, form->btnLock})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(form->btnPrint->isEnabled());
    // The data class refuses by itself, so a caller that bypasses the disabled buttons is stopped
    // as well.
    EXPECT_THROW(d.Edit(), EMvException);
    form->close();
    QApplication::processEvents();
}

TEST_F(MonthlyReconTest, LockRefusesAnyDifferenceAndTheNextMonthOpensOnTheStatementClosingSide) {
    ScopedMessageAnswerer messages({mrYes});
    TBankReconData d;
    openBank(d);
    d.RefreshBookEntries();
    d.Edit();
    d.ToggleAll();  // every row ticked, then every row cleared, then ticked again: 700 D reconciled
    d.ToggleAll();
    EXPECT_DOUBLE_EQ(d.cdsBankBalance.FieldByName(QStringLiteral("REC_BALANCE")).AsFloat(), 0);
    d.ToggleAll();
    EXPECT_DOUBLE_EQ(d.cdsBankBalance.FieldByName(QStringLiteral("REC_BALANCE")).AsFloat(), 700);
    // One hundredth above and one below the reconciled 700: a difference of either sign must block
    // the lock.
    for (const double closing : {700.01, 699.99}) {
        d.cdsBankBalance.Edit();
        d.cdsBankBalance.FieldByName(QStringLiteral("CL_BALANCE")).SetAsFloat(closing);
        d.cdsBankBalance.Post();
        d.RecalcBalances();
        EXPECT_THROW(d.Lock(), EMvException) << closing;
    }
    // Both refusals came as exceptions before the lock question was asked, so the queued answer is
    // still there for the Lock below.
    EXPECT_TRUE(messages.texts().isEmpty());
    // an overdrawn statement: opening 200 C, 700 in, closing 500 D
    d.cdsBankBalance.Edit();
    // With debits positive, the opening is -1200, the reconciled entries add 700, and the closing
    // is -500, entered as 500 C. The amounts stay positive and the side carries the sign.
    d.cdsBankBalance.FieldByName(QStringLiteral("OP_BALANCE")).SetAsFloat(1200);
    d.cdsBankBalance.FieldByName(QStringLiteral("OP_DRCR")).SetAsString(QStringLiteral("C"));
    d.cdsBankBalance.FieldByName(QStringLiteral("CL_BALANCE")).SetAsFloat(500);
    d.cdsBankBalance.FieldByName(QStringLiteral("CL_DRCR")).SetAsString(QStringLiteral("C"));
    d.cdsBankBalance.Post();
    d.RecalcBalances();
    // Save has not been called since Edit. February opening at 500 C shows that Lock takes the
    // pending figures along.
    ASSERT_TRUE(d.Lock());
    EXPECT_EQ(d.PeriodFrom(), QDate(2026, 2, 1));
    EXPECT_DOUBLE_EQ(d.cdsBankBalance.FieldByName(QStringLiteral("OP_BALANCE")).AsFloat(), 500);
    EXPECT_EQ(d.cdsBankBalance.FieldByName(QStringLiteral("OP_DRCR")).AsString(), QStringLiteral("C"));
}

TEST_F(MonthlyReconTest, RefreshFollowsChangedAndCancelledVouchersAndCarriesOutstandingEntries) {
    ScopedMessageAnswerer messages({mrYes, mrYes});
    TBankReconData d;
    openBank(d);
    d.RefreshBookEntries();
    d.Edit();
    // ToggleRow works on the current row, so the deposit has to be located first.
    d.cdsBankRecon.Locate(QStringLiteral("TRAN_NO"), deposit);
    d.ToggleRow();  // the deposit cleared in January, the payment left outstanding
    d.cdsBankBalance.Edit();
    d.cdsBankBalance.FieldByName(QStringLiteral("CL_BALANCE")).SetAsFloat(1000);
    d.cdsBankBalance.Post();
    d.Save();

    // the deposit's amount changed after clearing: book and bank side follow it
    exec(QStringLiteral("update TRANDET set AMOUNT = 900, FC_AMOUNT = 900 where TRAN_NO = %1").arg(deposit));
    d.RefreshBookEntries();
    ASSERT_TRUE(d.cdsBankRecon.Locate(QStringLiteral("TRAN_NO"), deposit));
    EXPECT_DOUBLE_EQ(d.cdsBankRecon.FieldByName(QStringLiteral("ADEBIT")).AsFloat(), 900);
    EXPECT_DOUBLE_EQ(d.cdsBankRecon.FieldByName(QStringLiteral("BDEBIT")).AsFloat(), 900);
    exec(
        QStringLiteral("update TRANDET set AMOUNT = 1000, FC_AMOUNT = 1000 where TRAN_NO = %1").arg(deposit));
    // The amount is put back to 1000 before locking, because the closing was saved as 1000; with
    // 900 cleared there would be a difference of 100.
    d.RefreshBookEntries();
    d.Edit();
    d.Save();
    ASSERT_TRUE(d.Lock());

    // February: the January payment is still outstanding; cleared now it takes February's first day
    const qint64 feb = journal(QDate(2026, 2, 3), 50, "D");
    d.RefreshBookEntries();
    // The uncleared January payment and the new February deposit; the deposit cleared in January
    // does not come along.
    ASSERT_EQ(d.cdsBankRecon.RecordCount(), 2);
    ASSERT_TRUE(d.cdsBankRecon.Locate(QStringLiteral("TRAN_NO"), payment));
    EXPECT_TRUE(d.cdsBankRecon.FieldByName(QStringLiteral("ReconMonth")).AsString().isEmpty());
    d.Edit();
    d.ToggleRow();
    // The payment is dated 20 January, before the month being reconciled, so its clearing date is
    // moved up to 1 February.
    EXPECT_EQ(d.cdsBankRecon.FieldByName(QStringLiteral("BDATE")).AsDate(), QDate(2026, 2, 1));
    EXPECT_EQ(d.cdsBankRecon.FieldByName(QStringLiteral("ReconMonth")).AsString(), QStringLiteral("Feb-26"));
    d.Save();
    d.OpenOutstanding();
    EXPECT_EQ(d.cdsOutstanding.RecordCount(), 1);  // the February deposit only
    EXPECT_EQ(d.cdsOutstanding.FieldByName(QStringLiteral("GRPHDG")).AsString(),
              QStringLiteral("Outstanding Deposits"));

    // a cancelled voucher drops out at the next refresh
    exec(QStringLiteral("update TRANHEAD set TRAN_STATUS = 'C' where TRAN_NO = %1").arg(feb));
    d.RefreshBookEntries();
    d.Edit();
    d.Save();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from BANKRECON where TRAN_NO = %1").arg(feb)).toInt(),
              0);
}

TEST_F(MonthlyReconTest, DeletingAMonthRemovesItAndLaterOnesAndReleasesTheirClearings) {
    ScopedMessageAnswerer messages({mrYes, mrYes, mrYes, mrYes});
    TBankReconData d;
    openBank(d);
    d.RefreshBookEntries();
    d.Edit();
    d.Save();
    d.cdsBankBalance.Edit();
    d.cdsBankBalance.FieldByName(QStringLiteral("CL_BALANCE")).SetAsFloat(0);
    d.cdsBankBalance.Post();
    // With nothing ticked, 0 + 0 = 0 matches the closing of 0, so a month can be locked with both
    // entries outstanding.
    ASSERT_TRUE(d.Lock());  // January, nothing cleared
    d.Edit();
    // No refresh is called after Lock, so the outstanding entries must already be in the new
    // month. Ticking both gives the 700 set as closing below.
    d.ToggleAll();  // both January entries cleared in February
    d.cdsBankBalance.Edit();
    d.cdsBankBalance.FieldByName(QStringLiteral("CL_BALANCE")).SetAsFloat(700);
    d.cdsBankBalance.Post();
    d.Save();
    ASSERT_TRUE(d.Lock());  // February; March open
    ASSERT_EQ(d.PeriodFrom(), QDate(2026, 3, 1));

    d.OpenMonth(bank, QDate(2026, 2, 1));
    EXPECT_FALSE(d.MonthIsOpen());
    // A locked month is refused with a false result, while missing rights raise an exception.
    EXPECT_FALSE(d.DeleteMonth(QStringLiteral("BANK ACCOUNT"), QStringLiteral("February 2026")));  // locked
    // February reopened by deleting March, then deleted with what it cleared
    d.OpenMonth(bank, QDate(2026, 3, 1));
    ASSERT_TRUE(d.DeleteMonth(QStringLiteral("BANK ACCOUNT"), QStringLiteral("March 2026")));
    EXPECT_EQ(d.PeriodFrom(), QDate(2026, 2, 1));
    EXPECT_TRUE(d.MonthIsOpen());
    // February needs no OpenMonth: deleting March has already moved to it and opened it again.
    ASSERT_TRUE(d.DeleteMonth(QStringLiteral("BANK ACCOUNT"), QStringLiteral("February 2026")));
    EXPECT_EQ(d.PeriodFrom(), QDate(2026, 1, 1));
    EXPECT_TRUE(d.MonthIsOpen());
    // Both clearings were made in February, so no bank date may remain once that month is gone.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from BANKRECON where BDATE is not null")).toInt(), 0);
    // January's balance row is the one left.
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) from BANKBALANCE where AC_CODE = '%1'").arg(bank)).toInt(), 1);
}

TEST_F(MonthlyReconTest, RightsAreCheckedAndAnAccountWithoutEntriesStartsAtZero) {
    TBankReconData d;
    d.ShowScreen();
    d.OpenBank(QStringLiteral("12030001"));  // no ledger entries
    ASSERT_TRUE(d.HasMonth());
    EXPECT_DOUBLE_EQ(d.cdsBankBalance.FieldByName(QStringLiteral("OP_BALANCE")).AsFloat(), 0);
    EXPECT_EQ(d.cdsBankBalance.FieldByName(QStringLiteral("OP_DRCR")).AsString(), QStringLiteral("D"));
    CanEdit = false;
    EXPECT_THROW(d.Edit(), UMAccessError);
    // Locking depends on the edit right, deleting on its own right below.
    EXPECT_THROW(d.Lock(), UMAccessError);
    CanDelete = false;
    // Empty texts are enough here, since the call ends at the rights check.
    EXPECT_THROW(d.DeleteMonth(QString(), QString()), UMAccessError);
}
