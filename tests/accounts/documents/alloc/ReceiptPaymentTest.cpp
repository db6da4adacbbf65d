// The one-party receipt screen offscreen: open items allocated on the screen, saved with the voucher,
// the refusals of an allocated voucher, and cancelling it.
#include "AllocFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/ui/ReceiptPayment.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/KeyEntry.h"

#include <QApplication>
#include <QPushButton>

#include <memory>

// Drives the receipt form through its buttons, datasets and a few key presses, then reads the
// tables to see what was stored. SetUp gives each test a fresh form working on transaction code 3,
// and TearDown drops an entry still open before the base fixture goes. A test usually makes bills
// with the base's helpers, starts a voucher, allocates through the form's Rows, saves, and looks
// the result up under the number from saved(). Some tests change tables by SQL behind the form's
// back, so the order of that SQL, the Reopen of the account list and the next Edit or Last
// matters.
class ReceiptPaymentTest : public AllocTestBase {
protected:
    void SetUp() override {
        AllocTestBase::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here. Leaving now keeps form null, which TearDown allows for.
        if (HasFatalFailure())
            return;
        // The code and the caption are set before the form is constructed; the tests later look
        // for its vouchers under TRAN_CODE 3.
        accountsMod->SetAC_ActiveTranCode(3);
        ActiveMenuCaption = QStringLiteral("Receipt");
        form = std::make_unique<TReceiptPaymentForm>();
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        if (form) {
            // Undo gives up an entry a test left open, so the form is not destroyed in the middle
            // of an edit; the form then goes before the base fixture does.
            form->btnUndo->click();
            form.reset();
        }
        AllocTestBase::TearDown();
    }
    DataSet &h() { return form->cdsTranHead; }
    DataSet &d() { return form->cdsTranDet; }
    // Starts a new voucher and sets the party before the amount, leaving it unsaved so that the
    // caller can allocate first.
    void enter(double amount) {
        form->btnNew->click();
        d().FieldByName(QStringLiteral("AC_CODE")).SetAsString(customer);
        d().FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(amount);
    }
    // Takes the highest receipt number of the year, which is the receipt just saved, as each test
    // saves one voucher. With no receipt MAX is NULL and the result 0, which is why a caller can
    // assert that it is above 0.
    qint64 saved() {
        return scalar(QStringLiteral(
                          "SELECT MAX(TRAN_NO) FROM TRANHEAD WHERE TRAN_CODE = 3 AND FIN_YR_CODE = 1"))
            .toLongLong();
    }
    std::unique_ptr<TReceiptPaymentForm> form;
};

TEST_F(ReceiptPaymentTest, AutoAllocateSettlesOldestFirstAndSavesWithTheVoucher) {
    const qint64 a = invoice(60, QStringLiteral("BHD"), 1, QDate(2026, 1, 10));
    const qint64 b = invoice(70, QStringLiteral("BHD"), 1, QDate(2026, 1, 20));
    ScopedMessageAnswerer messages;
    enter(100);
    // Both bills must be on offer once the party is set, or the split below would prove nothing.
    ASSERT_EQ(form->cdsUnalloc.RecordCount(), 2);
    form->btnAutoAllocate->click();
    // The 100 goes to the bill of 10 January first, which takes its full 60; the remaining 40 goes
    // to the one of 20 January.
    EXPECT_DOUBLE_EQ(applied(form->Rows, 1, a), 60);
    EXPECT_DOUBLE_EQ(applied(form->Rows, 1, b), 40);
    form->btnSave->click();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();

    const qint64 rec = saved();
    ASSERT_GT(rec, 0);
    EXPECT_DOUBLE_EQ(pair(3, rec, 1, 1, a, 999).appl, 60);
    EXPECT_DOUBLE_EQ(pair(3, rec, 1, 1, b, 999).appl, 40);
    EXPECT_EQ(item(1, a, 999).allocTag, QStringLiteral("Y"));
    // 70 less 40 leaves 30 open on the second bill, while the receipt has 100 - 60 - 40 = 0 left.
    EXPECT_DOUBLE_EQ(item(1, b, 999).balAmount, 30);
    EXPECT_DOUBLE_EQ(item(3, rec, 1).balAmount, 0);
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT AMOUNT FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
               {{QStringLiteral("N"), rec}})
            .toDouble(),
        100);

    // The saved voucher shows its allocations again; an allocated voucher keeps its party and currency.
    exec(
        QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CRESTRICT) "
                       "VALUES ('12010002', 'SECOND CUSTOMER', '1201', 'N')"));
    // The second customer was inserted by SQL, so the account list is read again; the refusal
    // below must be about the allocation and not about a code the list lacks.
    accountsMod->AcmasterL.Reopen();
    form->btnEdit->click();
    EXPECT_DOUBLE_EQ(applied(form->Rows, 1, a), 60);
    EXPECT_EQ(
        errorOf([&] { d().FieldByName(QStringLiteral("AC_CODE")).SetAsString(QStringLiteral("12010002")); }),
        QStringLiteral("This Voucher is already allocated! Before changing the party you should unallocate "
                       "that amount from previous party."));
    EXPECT_EQ(
        errorOf([&] { h().FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(QStringLiteral("USD")); }),
        QStringLiteral("Cannot change currency as this Voucher is already allocated! \nPlease unallocate "
                       "before changing currency."));
    // Leaves the edit, so that the cancellation starts from the voucher as stored.
    form->btnUndo->click();

    // Cancelling gives the bills their balances back.
    ScopedMessageAnswerer yes({mrYes});
    form->btnDelete->click();
    // The header row stays and only its status changes to C; the allocation rows, in contrast, are
    // gone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRAN_STATUS FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
                     {{QStringLiteral("N"), rec}})
                  .toString(),
              QStringLiteral("C"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BILLALLO")), 0);
    EXPECT_DOUBLE_EQ(item(1, a, 999).balAmount, 60);
    EXPECT_DOUBLE_EQ(item(1, b, 999).balAmount, 70);
    // The inner query sorts by SLKEY so that LIST joins the types in log order. The edit that was
    // undone has left no entry between the two.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(TRAN_TYPE, ',') FROM (SELECT TRAN_TYPE FROM TRANSLOG WHERE "
                                    "TRAN_CODE = 3 AND TRAN_NO = :N ORDER BY SLKEY)"),
                     {{QStringLiteral("N"), rec}})
                  .toString(),
              QStringLiteral("Insert,Cancel"));
}

// Starts without an amount, so the rows taken have to supply it: 60 from the first bill, then 60 +
// 70 = 130 with the second.
TEST_F(ReceiptPaymentTest, RowsTakenByHandRaiseTheAmountAndSaveChecks) {
    const qint64 a = invoice(60, QStringLiteral("BHD"), 1, QDate(2026, 1, 10));
    const qint64 b = invoice(70, QStringLiteral("BHD"), 1, QDate(2026, 1, 20));
    ScopedMessageAnswerer messages;
    form->btnNew->click();
    form->btnSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Customer account not selected.")});
    // Forgets the refusal just checked, so that the empty list expected after the second save
    // speaks for that save alone. The refused entry is still open and is completed from here.
    messages.clear();
    d().FieldByName(QStringLiteral("AC_CODE")).SetAsString(customer);
    for (qint64 bill : {a, b}) {
        // The button handler is called directly and works on the current row, so Rows must stand
        // on the bill first.
        locate(form->Rows, 1, bill);
        form->cxgrdUnallocButtonClick();
    }
    EXPECT_DOUBLE_EQ(d().FieldByName(QStringLiteral("FC_AMOUNT")).AsFloat(), 130);
    form->btnSave->click();  // a cash deposit needs no cheque
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(item(1, a, 999).allocTag, QStringLiteral("Y"));
    EXPECT_EQ(item(1, b, 999).allocTag, QStringLiteral("Y"));
    EXPECT_EQ(item(3, saved(), 1).allocTag, QStringLiteral("Y"));
}

TEST_F(ReceiptPaymentTest, WhatIsAllocatedFromOrAgainstTheReceiptBoundsItsAmountPartyAndCancel) {
    const QString moreAllocated = QStringLiteral("Cannot Accept this amount.\rMore amount is allocated.");
    const qint64 a = invoice(60, QStringLiteral("BHD"), 1, QDate(2026, 1, 10));
    const qint64 b = invoice(70, QStringLiteral("BHD"), 1, QDate(2026, 1, 20));
    ScopedMessageAnswerer messages;
    enter(100);
    form->btnAutoAllocate->click();
    Field &amount = d().FieldByName(QStringLiteral("FC_AMOUNT"));
    // 100 is allocated, so 50 would no longer cover it. A negative amount has a message of its
    // own, and after both refusals the field still holds 100.
    EXPECT_EQ(errorOf([&] { amount.SetAsFloat(50); }), moreAllocated);
    EXPECT_EQ(errorOf([&] { amount.SetAsFloat(-5); }), QStringLiteral("Cannot accept negative amount"));
    EXPECT_DOUBLE_EQ(amount.AsFloat(), 100);
    // With the allocations gone the lower bound goes too, and 80 is accepted although it is less
    // than the former 100.
    form->btnRemoveAllocation->click();
    amount.SetAsFloat(80);  // nothing allocated any more
    form->btnSave->click();
    ASSERT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const qint64 rec = saved();

    // A later credit entry of the customer was settled with 30 of this receipt.
    exec(
        QStringLiteral("INSERT INTO BILLALLO (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, "
                       "ALLOC_SERIAL_NO, AC_CODE, APPL_AMOUNT, APPL_FC_AMOUNT, CONV_FACTOR, DR_CR) "
                       "VALUES (1, :I, 999, 3, :R, 1, :A, 30, 30, 1, 'D')"),
        {{QStringLiteral("I"), b}, {QStringLiteral("R"), rec}, {QStringLiteral("A"), customer}});
    // Loads the voucher from the database again, so that the form meets the allocation row just
    // inserted by SQL.
    form->btnLast->click();
    ASSERT_EQ(h().FieldByName(QStringLiteral("TRAN_NO")).AsInteger(), rec);
    form->btnEdit->click();
    // The receipt has allocated nothing itself, yet 20 is refused because the other voucher
    // already holds 30 of it.
    EXPECT_EQ(errorOf([&] { d().FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(20); }), moreAllocated);
    // Every row the receipt itself takes still fits beside what the other voucher holds of it.
    locate(form->Rows, 1, a);
    form->cxgrdUnallocButtonClick();
    // The bill is open for 60, but only 80 - 30 = 50 of the receipt is free, so 50 is taken. The
    // amount stays at 80, unlike in the test above, where it began empty and grew with the rows.
    EXPECT_DOUBLE_EQ(applied(form->Rows, 1, a), 50);
    EXPECT_DOUBLE_EQ(d().FieldByName(QStringLiteral("FC_AMOUNT")).AsFloat(), 80);
    exec(
        QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CRESTRICT) "
                       "VALUES ('12010002', 'SECOND CUSTOMER', '1201', 'N')"));
    accountsMod->AcmasterL.Reopen();
    // This removes the receipt's own 50 but not the 30 held by the other voucher, so the party
    // must still be refused. Only the presence of an error is checked, not its wording.
    form->btnRemoveAllocation->click();
    EXPECT_FALSE(errorOf([&] {
                     d().FieldByName(QStringLiteral("AC_CODE")).SetAsString(QStringLiteral("12010002"));
                 }).isEmpty());
    form->btnUndo->click();

    // Cancelling it would leave the bill settled by a cancelled receipt: refused, nothing changes.
    messages.clear();
    messages.addAnswers({mrYes});
    form->btnDelete->click();
    // The refusal is the last text, since the question answered with yes may stand before it. On
    // an empty list value() gives an empty string instead of failing on the index.
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1),
              QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated."));
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRAN_STATUS FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
                     {{QStringLiteral("N"), rec}})
                  .toString(),
              QStringLiteral("A"));
    // The row inserted by SQL still counts on both sides: 70 - 30 = 40 on the bill and 80 - 30 =
    // 50 on the receipt.
    EXPECT_DOUBLE_EQ(item(1, b, 999).balAmount, 40);
    EXPECT_DOUBLE_EQ(item(3, rec, 1).balAmount, 50);
}

TEST_F(ReceiptPaymentTest, AReceiptOfAClosedPeriodOrOfAClosedBankStatementIsNotChanged) {
    const QString closed = QStringLiteral("Period is Closed, Can't create/alter transaction.");
    ScopedMessageAnswerer messages;
    enter(100);
    form->btnSave->click();
    ASSERT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const qint64 rec = saved();
    // Reads the database at each call, so it shows what is stored and not what the form holds.
    const auto status = [&] {
        return scalar(QStringLiteral("SELECT TRAN_STATUS FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
                      {{QStringLiteral("N"), rec}})
            .toString();
    };

    // March, the receipt's month, closed: no edit, no cancel.
    exec(QStringLiteral(
        "UPDATE PERIODS SET CLOSED = IIF(START_DATE <= '2026-03-10' AND END_DATE >= '2026-03-10', 1, 0)"));
    // The update has no WHERE: it sets the flag to 1 for the period around 10 March and to 0 for
    // the others, so March alone is closed.
    form->btnEdit->click();
    EXPECT_EQ(messages.texts(), QStringList{closed});
    messages.clear();
    messages.addAnswers({mrYes});
    form->btnDelete->click();
    EXPECT_EQ(messages.texts().value(messages.texts().size() - 1), closed);
    EXPECT_EQ(status(), QStringLiteral("A"));
    form->btnUndo->click();

    // February closed instead: the receipt is not dated into it.
    exec(QStringLiteral(
        "UPDATE PERIODS SET CLOSED = IIF(START_DATE <= '2026-02-10' AND END_DATE >= '2026-02-10', 1, 0)"));
    // The same kind of update has opened March again while closing February, so this Edit goes
    // through and only the new date can be refused.
    form->btnEdit->click();
    Field &date = h().FieldByName(QStringLiteral("VOUCHER_DATE"));
    EXPECT_EQ(errorOf([&] { date.SetAsDateTime(QDateTime(QDate(2026, 2, 10), QTime(0, 0))); }), closed);
    // The refused date leaves the field at 10 March and the edit open; the bank is entered in that
    // same edit below.
    EXPECT_EQ(date.AsDate(), QDate(2026, 3, 10));

    // Paid into a bank whose statement of March is closed: the save is refused and nothing changes.
    exec(QStringLiteral("UPDATE PERIODS SET CLOSED = 0"));
    const QString bank = QStringLiteral("12030003");
    exec(QStringLiteral("UPDATE ACMASTER SET CURRENCY_CODE = 'BHD' WHERE AC_CODE = :A"),
         {{QStringLiteral("A"), bank}});
    // The statement runs from 1 to 31 March with status C, so it covers the receipt's date of 10
    // March.
    exec(QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                        "VALUES (1, 1, '2026-03-01', '2026-03-31', :A, 'C')"),
         {{QStringLiteral("A"), bank}});
    accountsMod->AcmasterL.Reopen();
    // AC_CODE in the header is the account the money is paid into; in the detail line it is the
    // customer.
    h().FieldByName(QStringLiteral("AC_CODE")).SetAsString(bank);
    // A cheque number is given so that the closed statement is the only reason left to refuse the
    // save.
    d().FieldByName(QStringLiteral("CHEQUE_NO")).SetAsString(QStringLiteral("000777"));
    messages.clear();
    form->btnSave->click();
    EXPECT_EQ(
        messages.texts(),
        QStringList{QStringLiteral("Reconcilation already done and closed for this account for this month")});
    // The form holds the bank by now, but the stored header must still name the cash account.
    EXPECT_EQ(scalar(QStringLiteral("SELECT AC_CODE FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
                     {{QStringLiteral("N"), rec}})
                  .toString(),
              cash);
}

// A saved receipt into a bank whose March is then locked in the monthly reconciliation: its date typed over
// as 2 April is refused at the save (the bank's entry would leave the locked month) and nothing stored
// changes; with March open again the same edit saves.
TEST_F(ReceiptPaymentTest, AReceiptInALockedBankMonthIsNotMovedOutOfIt) {
    const QString bank = QStringLiteral("12030003");
    // Key presses go to the widget with the focus, and Qt gives the focus only within the active
    // window.
    QApplication::setActiveWindow(form.get());
    ScopedMessageAnswerer messages;
    enter(100);
    h().FieldByName(QStringLiteral("AC_CODE")).SetAsString(bank);
    d().FieldByName(QStringLiteral("CHEQUE_NO")).SetAsString(QStringLiteral("000777"));
    form->btnSave->click();
    ASSERT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const qint64 rec = saved();
    // Asks the table and not the dataset, which keeps the typed date after a refused save.
    const auto storedDate = [&] {
        return scalar(
                   QStringLiteral("SELECT VOUCHER_DATE FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
                   {{QStringLiteral("N"), rec}})
            .toDate();
    };
    // The month is locked only after the receipt is in it. The lock here is a BANKBALANCE row,
    // where the test before used a BANKSTHDR one; the message is the same.
    exec(QStringLiteral("INSERT INTO BANKBALANCE (AC_CODE, PERIOD_FROM, PERIOD_TO, RECON_ID, STATUS) "
                        "VALUES (:A, '2026-03-01', '2026-03-31', 1, 'C')"),
         {{QStringLiteral("A"), bank}});
    WorkingDate = QDate(2026, 6, 30);  // April is no future date

    // Runs twice, with March locked and with it open. Its ASSERTs leave only the lambda, so the
    // checks after each call run even if one of them fails.
    const auto moveToApril = [&] {
        messages.clear();
        form->btnEdit->click();
        ASSERT_EQ(h().State(), DataSetState::Edit);
        // typed into the date editor, which keeps the focus from New through the save and Edit
        form->edtDate->setFocus();
        // Day, month and year without separators: 02042026 is 2 April 2026. Return writes it into
        // the dataset, which takes it; the lock is met only at the save.
        keyentry::typeText(QStringLiteral("02042026"));
        keyentry::press(Qt::Key_Return);
        ASSERT_EQ(h().FieldByName(QStringLiteral("VOUCHER_DATE")).AsDate(), QDate(2026, 4, 2))
            << messages.texts().join(QLatin1Char('|')).toStdString();
        form->btnSave->click();
    };
    moveToApril();
    // 2 April lies outside the locked month, so the refusal has to come from the date already
    // stored, 10 March.
    EXPECT_EQ(
        messages.texts(),
        QStringList{QStringLiteral("Reconcilation already done and closed for this account for this month")});
    EXPECT_EQ(storedDate(), QDate(2026, 3, 10));
    // Drops the refused date, so that the second round begins with a new Edit of the stored
    // voucher.
    form->btnUndo->click();

    exec(QStringLiteral("DELETE FROM BANKBALANCE"));
    moveToApril();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(storedDate(), QDate(2026, 4, 2));
}
