// Post-dated cheques brought into the ledger: a due cheque becomes a receipt in the bank chosen for it and
// is marked posted in the same transaction; post-dated receipts are released; cancelled vouchers stay out.
#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/PdcPosting.h"
#include "accounts/documents/ui/PDPost.h"
#include "accounts/documents/ui/Receipt.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/TarvenMenus.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// Runs the posting of due cheques against a signed-in company database. SetUp stores one voucher
// of three cheques, dueCheques loads the list for a date, select ticks a row of it, and
// PostSelected does the work; the outcome is then read back with SQL as well as from the posting's
// own datasets. The order matters, because select looks for the cheque in the list that dueCheques
// loaded last.
class PdcPostingTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this test
        // the lines below would go on with a session that did not come up; leaving here keeps dm
        // null, which TearDown checks.
        if (HasFatalFailure())
            return;
        dm = accountsMod.get();
        WorkingDate = QDate(2026, 3, 31);
        CanAdd = CanEdit = CanDelete = true;
        IsTaxEnabled = false;
        SyncEnabled = false;
        {
            // The block ends the transaction before the cheques are inserted, so the party account
            // 12010001 that they name is already committed by then.
            DbTransaction tr(db());
            addAccount(tr, QStringLiteral("12010001"), QStringLiteral("ALPHA TRADING"), true);
            tr.commit();
        }
        posting.SetMode(QStringLiteral("PDR"));
        // The right to add vouchers is a replaceable hook. It says yes to every code here, and the
        // test about missing rights puts in one that refuses receipts.
        posting.MayAddVoucher = [](qint16) { return true; };
        // Received cheque voucher 1 for bank 12030003: three cheques of party 12010001.
        addCheques(2001, 1, 1, "A",
                   {{"000101", QDate(2026, 3, 10), 500},
                    {"000102", QDate(2026, 3, 20), 300},
                    {"000103", QDate(2026, 4, 15), 400}});
    }
    void TearDown() override {
        // An armed fault that no statement has used up yet is dropped first, so it cannot hit the
        // closing below or a later test.
        DbFaults::clear();
        // dm is null when SetUp left early. The datasets are closed before the base class ends the
        // session, with the lines of each voucher kind ahead of their header.
        if (dm)
            for (DataSet *ds : {&dm->cdsAddlNarrTrans, &dm->cdsTranDetDTrans, &dm->cdsTranDetTrans,
                                &dm->cdsTranHdrTrans, &dm->cdsPdDetTrans, &dm->cdsPdHdrTrans})
                ds->Close();
        SignedInTest::TearDown();
    }

    // One line of a cheque voucher. The date serves as both cheque date and effect date, and the
    // amount is stored as both AMOUNT and FC_AMOUNT.
    struct Cheque {
        const char *no;
        QDate date;
        double amount;
    };
    // Stores a cheque voucher with plain SQL, without the voucher screens. key becomes TRAN_NO and
    // must be unused, while voucherNo may repeat in another year. The header amounts stay 0, so
    // the money is found in the PDDET lines alone.
    void addCheques(qint32 key, int voucherNo, int year, const char *status,
                    std::initializer_list<Cheque> cheques) {
        exec(QStringLiteral(
                 "insert into PDHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, TRAN_DATE, TRAN_TYPE, USER_ID, "
                 "VOUCHER_NO, VOUCHER_DATE, AC_CODE, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, "
                 "TRAN_STATUS, NARRATION) values (8, :N, :Y, '2026-01-05', 'N', 'ADMIN', :V, "
                 "'2026-01-05', '12030003', :CUR, 1, 0, 0, 'D', :S, 'Cheques of Alpha ')"),
             {{"N", key},
              {"Y", year},
              {"V", voucherNo},
              {"CUR", dm->AC_BaseCurrency()},
              {"S", QString::fromLatin1(status)}});
        // Counted up before use, so serial numbers start at 1: cheque 000101 of voucher 2001 is
        // serial 1 and 000102 is serial 2, the numbers the tests hand to cheque().
        int serial = 0;
        for (const Cheque &c : cheques)
            exec(QStringLiteral(
                     "insert into PDDET (TRAN_CODE, TRAN_NO, SERIAL_NO, CHEQUE_NO, CHEQUE_DATE, "
                     "EFFECT_DATE, BANK, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, POSTED) values (8, :N, :S, "
                     ":C, :D, :D, 'NBD', '12010001', :A, :A, 'C', 'N')"),
                 {{"N", key},
                  {"S", ++serial},
                  {"C", QString::fromLatin1(c.no)},
                  {"D", QDateTime(c.date, QTime(0, 0))},
                  {"A", c.amount}});
    }
    QStringList dueCheques(const QDate &date) {
        // The refresh reads this date and may also change it: a date after the year end comes back
        // as the year's last day. A test that needs the date it asked for must stay within the
        // year.
        posting.PostingDate = date;
        posting.RefreshDuePostDatedCheques();
        QStringList out;
        DataSet &d = posting.cdsPDPosting;
        // The walk leaves the dataset past its last row, so a caller has to locate a row again
        // before reading or editing one.
        for (d.First(); !d.Eof(); d.Next()) out.append(d.FieldByName(QStringLiteral("CHEQUE_NO")).AsString());
        return out;
    }
    // Ticks the due row of the cheque (and gives it the bank when set).
    void select(const char *chequeNo, const char *bank = nullptr) {
        DataSet &d = posting.cdsPDPosting;
        // A failed assertion here leaves select but not the test that called it, so the test goes
        // on with nothing ticked. The cheque number in the message tells which call it was.
        ASSERT_TRUE(d.Locate(QStringLiteral("CHEQUE_NO"), QString::fromLatin1(chequeNo))) << chequeNo;
        d.Edit();
        d.FieldByName(QStringLiteral("SELECTITEM")).SetAsString(QStringLiteral("Y"));
        // Without a bank argument the row keeps the bank the due list gave it, which for voucher
        // 2001 comes from the voucher header.
        if (bank)
            d.FieldByName(QStringLiteral("HDRBANKCODE")).SetAsString(QString::fromLatin1(bank));
        d.Post();
    }
    // Reads from the stored line of voucher 2001, not from the loaded list. The columns text goes
    // into the select as it stands, so an expression such as POSTED || '/' || POSTED_TR_CODE works
    // and yields Y/3 for a posted cheque.
    QString cheque(int serial, const char *columns) {
        return scalar(QStringLiteral("select %1 from PDDET where TRAN_CODE = 8 and TRAN_NO = 2001 and "
                                     "SERIAL_NO = %2")
                          .arg(QLatin1String(columns))
                          .arg(serial))
            .toString();
    }
    // A receipt of 250 from the party into bank 12030002 dated 1 February, saved post-dated with its cheque
    // dated 5 March; returns its TRAN_NO.
    qint64 postDatedReceipt(int voucherNo, const char *chequeNo) {
        qint64 tranNo = 0;
        {
            // The receipt is first posted as an ordinary one and committed; the updates below then
            // turn that stored voucher into a post-dated one.
            DbTransaction tr(db());
            TestVoucher v;
            v.tranCode = 3;
            v.voucherNo = voucherNo;
            v.voucherDate = QDate(2026, 2, 1);
            v.acCode = QStringLiteral("12030002");
            v.amount = 250;
            v.currencyCode = dm->AC_BaseCurrency();
            v.lines = {{QStringLiteral("12010001"), 250, QStringLiteral("C")}};
            tranNo = postVoucher(tr, v);
            tr.commit();
        }
        // TRAN_TYPE P is what makes the receipt wait for its cheque date. A release sets it back
        // to N, so the tests read this column to tell whether the release took place.
        exec(QStringLiteral("update TRANHEAD set TRAN_TYPE = 'P' where TRAN_NO = %1").arg(tranNo));
        exec(QStringLiteral(
                 "update TRANDET set CHEQUE_NO = '%1', CHEQUE_DATE = '2026-03-05' where TRAN_NO = %2")
                 .arg(QLatin1String(chequeNo))
                 .arg(tranNo));
        return tranNo;
    }
    // Net amount of one account over receipts alone, debits positive and credits negative: a
    // receipt of 500 gives the bank 500 and the party -500. With no rows the sum would be null,
    // and coalesce turns that into 0.
    double ledger(const char *account) {
        return scalar(QStringLiteral(
                          "select coalesce(sum(NET_AMOUNT), 0) from VI_LEDGER where TRAN_CODE = 3 and "
                          "AC_CODE = '%1'")
                          .arg(QLatin1String(account)))
            .toDouble();
    }

    // Borrowed from accountsMod and not deleted here. Null means SetUp did not get as far as the
    // accounts module.
    TdmAccounts *dm = nullptr;
    // GoogleTest builds a new fixture object for each test, so mode, rights hook and posting date
    // do not carry over. The member is constructed before SetUp runs, which is why its settings
    // are made there.
    TPdcPosting posting;
};

}  // namespace

TEST_F(PdcPostingTest, TheDueListHoldsTheChequesWhoseDateIsReachedWithinTheYear) {
    // This voucher has number 1 like the one from SetUp; a different key and year code 0 keep the
    // two apart.
    addCheques(2002, 1, 0, "A", {{"000201", QDate(2025, 12, 20), 50}});  // an earlier year's cheque
    // On 9 March the cheque of December 2025 is the only one reached. One day later 000101, dated
    // 10 March, joins it, so a cheque is due on its own date and not a day after.
    EXPECT_EQ(dueCheques(QDate(2026, 3, 9)), QStringList{"000201"});
    EXPECT_EQ(dueCheques(QDate(2026, 3, 10)), (QStringList{"000201", "000101"}));
    // After the year end the date is set back to the year's last day.
    EXPECT_EQ(dueCheques(QDate(2027, 2, 1)).size(), 4);
    // The refresh writes the limited date back into PostingDate. With 31 December as the date, the
    // three cheques of SetUp and the earlier one make the four rows counted above.
    EXPECT_EQ(posting.PostingDate, QDate(2026, 12, 31));
    // Issued cheques are another list.
    posting.SetMode(QStringLiteral("PDI"));
    EXPECT_TRUE(dueCheques(QDate(2026, 12, 31)).isEmpty());
}

TEST_F(PdcPostingTest, ADueChequeBecomesAReceiptInTheChosenBankAndIsMarkedWithIt) {
    ScopedMessageAnswerer messages;
    dueCheques(QDate(2026, 3, 12));
    select("000101", "12030001");
    // Cheque 000101 is dated 10 March and posted on 12 March into 12030001, although its voucher
    // names 12030003. Date and bank both differ from the stored ones, so the checks below can tell
    // which of them the receipt took.
    const TPdcPostResult r = posting.PostSelected();
    ASSERT_EQ(r.voucherNos.size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_EQ(r.failed, 0);

    // The receipt is found through the number stored on the cheque line, so a wrong or missing
    // link makes these checks fail even if a receipt exists.
    const QString receipt = QStringLiteral(
        "select %1 from TRANHEAD where TRAN_CODE = 3 and TRAN_NO = (select POSTED_TR_NO from PDDET "
        "where TRAN_NO = 2001 and SERIAL_NO = 1)");
    EXPECT_EQ(scalar(receipt.arg("cast(VOUCHER_DATE as date)")).toDate(), QDate(2026, 3, 12));
    EXPECT_EQ(scalar(receipt.arg("AC_CODE")).toString(), "12030001");
    EXPECT_EQ(cheque(1, "POSTED || '/' || POSTED_TR_CODE"), "Y/3");
    // The expected text has two spaces before the bracket: the voucher's narration ends in a space
    // of its own, and the posting adds its suffix after another one.
    EXPECT_EQ(scalar(QStringLiteral("select NARRATION from TRANDET where TRAN_CODE = 3")).toString(),
              "Cheques of Alpha  (PDC Vch# 1)");
    // From the waiting cheques to the bank: the bank debited, the party credited.
    EXPECT_DOUBLE_EQ(ledger("12030001"), 500);
    EXPECT_DOUBLE_EQ(ledger("12010001"), -500);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from VI_PDC where CHEQUE_NO = '000101'")).toInt(), 0);
    // The list is looked at without a new refresh, which shows that PostSelected itself takes the
    // posted cheque out and brings the posted list up to date.
    EXPECT_FALSE(posting.cdsPDPosting.Locate(QStringLiteral("CHEQUE_NO"), QStringLiteral("000101")));
    ASSERT_EQ(posting.cdsPostedPD.RecordCount(), 1);
    EXPECT_EQ(posting.cdsPostedPD.FieldByName(QStringLiteral("CHEQUE_NO")).AsString(), "000101");

    // The posted cheque can no longer be changed; the others can.
    DataSet &h = dm->cdsPdHdrTrans;
    // The stored voucher is opened in the accounts module's own datasets, where the editing rules
    // apply. The SQL has to be set before Open to select this voucher.
    dm->PdHdrTrans.sds.SetSQL(QStringLiteral("select * from PDHEAD where TRAN_NO = 2001"));
    h.Open();
    dm->cdsPdDetTrans.Open();
    dm->AcmasterL.Reopen();
    DataSet &l = dm->cdsPdDetTrans;
    ASSERT_TRUE(l.Locate(QStringLiteral("SERIAL_NO"), 1));
    // The refusal is a message followed by SilentAbort, so both are checked.
    EXPECT_THROW(l.Edit(), SilentAbort);
    EXPECT_TRUE(messages.texts().contains("Cannot Edit !Already Posted."));
    ASSERT_TRUE(l.Locate(QStringLiteral("SERIAL_NO"), 2));
    // Here the check is that Edit does not throw. Cancel then leaves the edit state without
    // storing anything.
    l.Edit();
    l.Cancel();
}

// Cheques kept on the cheques-on-hand account: the posting screen offers no bank for them (nor that
// account among the banks), and Post, with the cheque ticked, names it and leaves the keyboard on its Bank
// cell; nothing is posted into the cheques account.
TEST_F(PdcPostingTest, AChequeKeptOnNoBankAsksForItsBankOnThePostingScreen) {
    // Changed before the form is built, because the form has a Posting of its own and loads its
    // own list; the fixture's posting object takes no part in this test.
    exec(QStringLiteral("update PDHEAD set AC_CODE = '12030002' where TRAN_NO = 2001"));  // cheques on hand
    auto *form = new TPDpostForm;
    form->SetHint(QStringLiteral("PDR"));
    form->resize(1100, 600);
    form->show();
    // Keyboard focus is reported for the active window, and the test later asks which cell has it.
    // The window is therefore made active and its pending events handled before any input.
    QApplication::setActiveWindow(form);
    QApplication::processEvents();
    ScopedMessageAnswerer messages;
    DataGrid *grid = form->cxgrdDue;
    DataGridModel *model = grid->model();
    ASSERT_TRUE(form->Posting.cdsPDPosting.Locate(QStringLiteral("CHEQUE_NO"), QStringLiteral("000101")));
    // The grid is addressed by model row and the dataset by record number, so the located record
    // is translated into its row first.
    const int row = model->rowOfRecNo(form->Posting.cdsPDPosting.RecNo());
    EXPECT_EQ(
        model->data(model->index(row, model->columnOfField(QStringLiteral("HDRBANKCODE"))), Qt::DisplayRole)
            .toString(),
        QString());
    // its amount in the company's format, as the voucher screens show it
    EXPECT_EQ(
        model->data(model->index(row, model->columnOfField(QStringLiteral("FC_AMOUNT"))), Qt::DisplayRole)
            .toString(),
        QStringLiteral("500.000"));
    const QRect tick =
        grid->view()->visualRect(model->index(row, model->columnOfField(QStringLiteral("SELECTITEM"))));
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the
    // view. It lands ten pixels in from the left edge of the cell, at half its height.
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                      QPoint(tick.left() + 10, tick.center().y()));
    ASSERT_EQ(form->Posting.cdsPDPosting.FieldByName(QStringLiteral("SELECTITEM")).AsString(), "Y");
    QTest::keyClick(form->cxbtnPost, Qt::Key_Space);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Choose the bank for cheque 000101 of PDR 1 in the Bank column.")});
    EXPECT_EQ(keyentry::focusedField(grid), QStringLiteral("grid:HDRBANKCODE"));
    // Finding 12030003 on the next line shows that the bank list is filled, so the missing cheques
    // account is really left out and not just absent from an empty list.
    EXPECT_FALSE(form->Posting.cdsBank.Locate(QStringLiteral("AC_CODE"), QStringLiteral("12030002")));
    EXPECT_TRUE(form->Posting.cdsBank.Locate(QStringLiteral("AC_CODE"), QStringLiteral("12030003")));
    EXPECT_EQ(cheque(1, "POSTED"), "N");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 3")).toInt(), 0);
    form->close();
    QApplication::processEvents();
}

TEST_F(PdcPostingTest, AChequeIsMarkedOnlyWithItsVoucherAndTheRunGoesOn) {
    ScopedMessageAnswerer messages;
    dueCheques(QDate(2026, 3, 25));
    select("000101");
    select("000102");
    // The first update of PDDET fails, which is the marking of 000101. The second cheque's update
    // goes through, so the run has one failure and one voucher.
    DbFaults::failNextExecuteOf(QStringLiteral("update PDDET"), 1, QStringLiteral("lock conflict"));
    const TPdcPostResult r = posting.PostSelected();
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(r.voucherNos.size(), 1);
    EXPECT_EQ(cheque(1, "POSTED"), "N");
    EXPECT_EQ(cheque(2, "POSTED"), "Y");
    // One receipt, not two: the one for 000101 was undone together with its failed mark. The party
    // is credited with 300, the amount of 000102.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 3")).toInt(), 1);
    EXPECT_DOUBLE_EQ(ledger("12010001"), -300);

    // A cheque posted meanwhile elsewhere is not posted again.
    dueCheques(QDate(2026, 3, 25));
    select("000101");
    // The mark is set behind the loaded list, so the row is still there and ticked when
    // PostSelected runs. The posting has to notice the change in the database.
    exec(QStringLiteral("update PDDET set POSTED = 'Y' where TRAN_NO = 2001 and SERIAL_NO = 1"));
    const TPdcPostResult twice = posting.PostSelected();
    EXPECT_EQ(twice.failed, 1);
    EXPECT_TRUE(messages.texts().contains("Updation to PDC transaction failed."))
        << messages.texts().join('|').toStdString();
    // The count is still 1, so the receipt begun for the cheque was not kept.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 3")).toInt(), 1);
}

TEST_F(PdcPostingTest, ACancelledVoucherLeavesTheListAndCannotBeEdited) {
    ScopedMessageAnswerer messages;
    dueCheques(QDate(2026, 3, 12));
    select("000101");
    ASSERT_EQ(posting.PostSelected().voucherNos.size(), 1);
    exec(QStringLiteral("update PDHEAD set TRAN_STATUS = 'C' where TRAN_NO = 2001"));
    // The cheques 000102 and 000103 are unposted and their dates are reached by the year end, so
    // it is the voucher's status that keeps them out. The receipt already made from 000101 stays,
    // as the next line checks.
    EXPECT_TRUE(dueCheques(QDate(2026, 12, 31)).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 3")).toInt(), 1);

    dm->PdHdrTrans.sds.SetSQL(QStringLiteral("select * from PDHEAD where TRAN_NO = 2001"));
    dm->cdsPdHdrTrans.Open();
    dm->cdsPdDetTrans.Open();
    EXPECT_THROW(dm->cdsPdHdrTrans.Edit(), EMvException);
    ASSERT_TRUE(dm->cdsPdDetTrans.Locate(QStringLiteral("SERIAL_NO"), 2));
    EXPECT_THROW(dm->cdsPdDetTrans.Edit(), EMvException);
}

TEST_F(PdcPostingTest, APostDatedReceiptIsReleasedIntoTheChosenBankOnThePostingDate) {
    ScopedMessageAnswerer messages;
    const qint64 tranNo = postDatedReceipt(7, "777");
    // The cheque is dated 5 March: on the 4th it is not listed yet, on the 6th it is.
    EXPECT_FALSE(dueCheques(QDate(2026, 3, 4)).contains("777"));
    posting.SetMode(QStringLiteral("PDI"));  // listed in both modes
    ASSERT_TRUE(dueCheques(QDate(2026, 3, 6)).contains("777"));
    select("777", "12030003");
    const TPdcPostResult r = posting.PostSelected();
    // A release changes the receipt that exists already, and is counted in released.
    EXPECT_EQ(r.released, 1) << messages.texts().join('|').toStdString();
    const QString head = QStringLiteral("select %1 from TRANHEAD where TRAN_NO = %2");
    EXPECT_EQ(scalar(head.arg("TRAN_TYPE").arg(tranNo)).toString(), "N");
    // The voucher date becomes the posting date, 6 March, and not the cheque date, 5 March. The
    // old date, 1 February, moves to DOC_CR_DATE, and the voucher number stays 7.
    EXPECT_EQ(scalar(head.arg("cast(VOUCHER_DATE as date)").arg(tranNo)).toDate(), QDate(2026, 3, 6));
    EXPECT_EQ(scalar(head.arg("cast(DOC_CR_DATE as date)").arg(tranNo)).toDate(), QDate(2026, 2, 1));
    EXPECT_EQ(scalar(head.arg("AC_CODE").arg(tranNo)).toString(), "12030003");
    EXPECT_EQ(scalar(head.arg("VOUCHER_NO").arg(tranNo)).toInt(), 7);
    EXPECT_FALSE(posting.cdsPDPosting.Locate(QStringLiteral("CHEQUE_NO"), QStringLiteral("777")));
}

TEST_F(PdcPostingTest, PostingNothingOrOutsideTheYearDoesNothing) {
    ScopedMessageAnswerer messages;
    dueCheques(QDate(2026, 1, 1));
    // On 1 January no cheque of SetUp is due, the first being dated 10 March, so there is nothing
    // to tick.
    EXPECT_TRUE(posting.PostSelected().nothingSelected);
    EXPECT_EQ(messages.texts(), QStringList{"No records selected!"});
    dueCheques(QDate(2026, 3, 12));
    select("000101");
    // Set without a refresh, which would have moved it back into the year. PostSelected therefore
    // meets the foreign date itself and has to refuse it.
    posting.PostingDate = QDate(2027, 1, 5);
    EXPECT_TRUE(posting.PostSelected().dateRefused);
    posting.PostingDate = QDate(2026, 3, 12);
    select("000101");
    posting.MayAddVoucher = [](qint16 code) { return code != 3; };
    // A missing right ends the run with an exception, unlike the refused date, which is told in
    // the result. The two checks after it cover all three attempts of this test.
    EXPECT_THROW(posting.PostSelected(), UMAccessError);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 3")).toInt(), 0);
    EXPECT_EQ(cheque(1, "POSTED"), "N");
}

TEST_F(PdcPostingTest, AReleaseIsRefusedWhereEitherDateIsInAClosedPeriod) {
    const qint64 tranNo = postDatedReceipt(8, "778");
    const QString head = QStringLiteral("select %1 from TRANHEAD where TRAN_NO = %2");
    // The voucher's own month (February) closed, then the posting date's (March).
    for (const char *closed : {"2026-02-15", "2026-03-15"}) {
        SCOPED_TRACE(closed);
        // The statement sets the flag on every period, 1 where the date falls in it and 0
        // elsewhere, so the second round opens February again while it closes March.
        exec(QStringLiteral("update PERIODS set CLOSED = iif(START_DATE <= '%1' and END_DATE >= '%1', 1, 0)")
                 .arg(QLatin1String(closed)));
        // A new collector for each round makes the first message below that round's own. value(0)
        // gives an empty text when there was none, so the comparison fails instead of reading past
        // the list.
        ScopedMessageAnswerer messages;
        ASSERT_TRUE(dueCheques(QDate(2026, 3, 6)).contains("778"));
        select("778", "12030003");
        EXPECT_EQ(posting.PostSelected().released, 0);
        EXPECT_EQ(messages.texts().value(0),
                  QStringLiteral("Period is Closed, Can't create/alter transaction."));
        // Type, date and bank are the columns a release rewrites; all three must still hold what
        // postDatedReceipt stored.
        EXPECT_EQ(scalar(head.arg("TRAN_TYPE").arg(tranNo)).toString(), "P");
        EXPECT_EQ(scalar(head.arg("cast(VOUCHER_DATE as date)").arg(tranNo)).toDate(), QDate(2026, 2, 1));
        EXPECT_EQ(scalar(head.arg("AC_CODE").arg(tranNo)).toString(), "12030002");
    }
    // With all periods open the same receipt is released, which shows that the closed periods were
    // the reason for both refusals.
    exec(QStringLiteral("update PERIODS set CLOSED = 0"));
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(dueCheques(QDate(2026, 3, 6)).contains("778"));
    select("778", "12030003");
    EXPECT_EQ(posting.PostSelected().released, 1) << messages.texts().join('|').toStdString();
}

// A release moves the voucher's entries out of its own bank's month and into the chosen bank's: a locked
// reconciliation month on either side refuses it, nothing stored changes.
TEST_F(PdcPostingTest, AReleaseIsRefusedWhereEitherBankMonthIsLocked) {
    const qint64 tranNo = postDatedReceipt(9, "779");
    const QString head = QStringLiteral("select %1 from TRANHEAD where TRAN_NO = %2");
    // One locked month of one bank, written as a BANKBALANCE row with status C.
    struct Lock {
        const char *bank, *from, *to;
    };
    // The voucher's bank in February, then the chosen bank in March.
    for (const Lock &lock :
         {Lock{"12030002", "2026-02-01", "2026-02-28"}, Lock{"12030003", "2026-03-01", "2026-03-31"}}) {
        SCOPED_TRACE(lock.bank);
        // Clears the previous round's lock, so that a refusal can come only from the bank and
        // month under test.
        exec(QStringLiteral("delete from BANKBALANCE"));
        exec(QStringLiteral("insert into BANKBALANCE (AC_CODE, PERIOD_FROM, PERIOD_TO, RECON_ID, STATUS) "
                            "values (:A, :F, :T, 1, 'C')"),
             {{"A", QString::fromLatin1(lock.bank)},
              {"F", QString::fromLatin1(lock.from)},
              {"T", QString::fromLatin1(lock.to)}});
        ScopedMessageAnswerer messages;
        ASSERT_TRUE(dueCheques(QDate(2026, 3, 6)).contains("779"));
        select("779", "12030003");
        EXPECT_EQ(posting.PostSelected().released, 0);
        EXPECT_EQ(messages.texts().value(0),
                  QStringLiteral("Reconcilation already done and closed for this account for this month"));
        EXPECT_EQ(scalar(head.arg("TRAN_TYPE").arg(tranNo)).toString(), "P");
        EXPECT_EQ(scalar(head.arg("cast(VOUCHER_DATE as date)").arg(tranNo)).toDate(), QDate(2026, 2, 1));
        EXPECT_EQ(scalar(head.arg("AC_CODE").arg(tranNo)).toString(), "12030002");
    }
    // The release that was refused twice now goes through with the same bank and date, so the
    // locks alone had held it back.
    exec(QStringLiteral("delete from BANKBALANCE"));
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(dueCheques(QDate(2026, 3, 6)).contains("779"));
    select("779", "12030003");
    EXPECT_EQ(posting.PostSelected().released, 1) << messages.texts().join('|').toStdString();
}

// A posted cheque counts where its receipt counts. The receipt cancelled on the receipt screen puts the
// cheque back among the waiting ones: due again, in the waiting cheques, out of the posted list and out of
// the ledger, and it posts again into a new receipt. That receipt cancelled and made active again takes
// the cheque back; edited, it keeps it; deleted, it lets the cheque wait again.
TEST_F(PdcPostingTest, AChequeWhoseReceiptIsCancelledWaitsAgain) {
    ScopedMessageAnswerer messages;
    dueCheques(QDate(2026, 3, 12));
    select("000101", "12030001");
    ASSERT_EQ(posting.PostSelected().voucherNos.size(), 1) << messages.texts().join('|').toStdString();
    // Kept to recognise the receipt on the screen and to tell it from the one the second posting
    // makes.
    const qint64 first = cheque(1, "POSTED_TR_NO").toLongLong();
    // Puts the six places where the cheque shows into one text, so that a mismatch prints them all
    // at once. Calling it loads the lists again and leaves the posting date at 31 March, so a
    // later posting must set its own date.
    const auto waiting = [&] {
        posting.OpenPostedPD();
        return QStringLiteral("%1 due=%2 pdc=%3 posted=%4 bank=%5 party=%6")
            .arg(cheque(1, "POSTED"))
            .arg(dueCheques(QDate(2026, 3, 31)).contains("000101"))
            .arg(scalar(QStringLiteral("select count(*) from VI_PDC where CHEQUE_NO = '000101'")).toInt())
            .arg(posting.cdsPostedPD.RecordCount())
            .arg(ledger("12030001"))
            .arg(ledger("12010001"));
    };
    ASSERT_EQ(waiting().toStdString(), "Y due=0 pdc=0 posted=1 bank=500 party=-500");

    // The receipt screen opens on the last receipt, the cheque's; Cancel and Yes.
    CanDelete = CanPrint = true;
    // The context of the receipt screen is held in globals, so they are set before the form is
    // constructed.
    CurrentPkgCode = QStringLiteral("AC");
    CashBankTranCode = 3;
    OpenCashBankForms = 1;
    ActiveMenuCaption = QStringLiteral("Receipt");
    {
        TReceiptForm form;
        form.show();
        QApplication::processEvents();
        // Makes sure the screen shows the cheque's receipt before Cancel is pressed. Being fatal,
        // it stops the test rather than cancel another voucher.
        ASSERT_EQ(dm->cdsTranHdrTrans.FieldByName(QStringLiteral("TRAN_NO")).AsLargeInt(), first);
        messages.clear();
        // The answer is queued before the click, because the question is asked while the click is
        // being handled.
        messages.addAnswers({mrYes});
        form.btnDelete->click();
        QApplication::processEvents();
        EXPECT_EQ(messages.texts(), QStringList{"Are you sure to cancel this transaction ?"});
        EXPECT_FALSE(form.CancelledImage->isHidden());
        form.close();
    }
    OpenCashBankForms = 0;
    EXPECT_EQ(waiting().toStdString(), "N due=1 pdc=1 posted=0 bank=0 party=0");

    // Posted again, into a new receipt.
    dueCheques(QDate(2026, 3, 20));
    select("000101", "12030001");
    ASSERT_EQ(posting.PostSelected().voucherNos.size(), 1) << messages.texts().join('|').toStdString();
    const qint64 second = cheque(1, "POSTED_TR_NO").toLongLong();
    // The second posting makes a new receipt; the cancelled one is not brought back into use.
    EXPECT_NE(second, first);
    EXPECT_EQ(waiting().toStdString(), "Y due=0 pdc=0 posted=1 bank=500 party=-500");

    // From here the receipt is changed by plain SQL, without the receipt screen, so the cheque has
    // to follow the stored receipt however it was changed.
    const auto receipt = [&](const QString &sql) { exec(sql.arg(second)); };
    receipt(QStringLiteral("update TRANHEAD set TRAN_STATUS = 'C' where TRAN_CODE = 3 and TRAN_NO = %1"));
    EXPECT_EQ(waiting().toStdString(), "N due=1 pdc=1 posted=0 bank=0 party=0");
    receipt(QStringLiteral("update TRANHEAD set TRAN_STATUS = 'A' where TRAN_CODE = 3 and TRAN_NO = %1"));
    EXPECT_EQ(waiting().toStdString(), "Y due=0 pdc=0 posted=1 bank=500 party=-500");
    receipt(QStringLiteral(
        "update TRANHEAD set NARRATION = 'Alpha, March' where TRAN_CODE = 3 and TRAN_NO = %1"));
    EXPECT_EQ(waiting().toStdString(), "Y due=0 pdc=0 posted=1 bank=500 party=-500");
    receipt(QStringLiteral("delete from TRANHEAD where TRAN_CODE = 3 and TRAN_NO = %1"));
    EXPECT_EQ(waiting().toStdString(), "N due=1 pdc=1 posted=0 bank=0 party=0");
    // After the deletion the link to the receipt must be gone too; coalesce accepts either null or
    // 0 for that.
    EXPECT_EQ(cheque(1, "coalesce(POSTED_TR_NO, 0)"), "0");
}
