// The allocation dialog as its callers open it: line mode saving its allocations, the amount other
// vouchers already allocated, and a save that finds a transaction open.
#include "AllocFixture.h"

#include "accounts/documents/VoucherSave.h"
#include "accounts/documents/ui/Alloc.h"
#include "accounts/documents/ui/PrevAlloc.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/DataChain.h"

#include <QLabel>
#include <QPushButton>

class AllocFormTest : public AllocTestBase {
protected:
    bool open(qint64 rec, double amount, std::function<void(TAllocForm &)> answer) {
        ScopedDialogAnswerer answerer(QStringLiteral("TAllocForm"), [&](QDialog &d) {
            auto &f = static_cast<TAllocForm &>(d);
            answer(f);
            // The result is read after the script has run, because the button it pressed is what
            // decides it.
            return f.result();
        });
        const bool result = ShowBillAllocation(
            amLine, 3, qint32(rec), 1, QStringLiteral("RV 1"), QDateTime(QDate(2026, 3, 5), QTime(0, 0)),
            customer, QStringLiteral("FIRST CUSTOMER"), Currency::fromDouble(amount), QStringLiteral("C"),
            QStringLiteral("BHD"), 1, nullptr, nullptr);
        // Counts how often the dialog really came up; it is 0 when the call ends before showing
        // it.
        shown = answerer.count();
        return result;
    }
    int shown = 0;
};

// The 100 received goes to the older bill first: 60 settles it and the other 40 goes to the bill
// of 70, leaving 30 open there and nothing on the receipt.
TEST_F(AllocFormTest, LineModeSavesTheRowsAllocated) {
    const qint64 a = invoice(60, QStringLiteral("BHD"), 1, QDate(2026, 1, 10));
    const qint64 b = invoice(70, QStringLiteral("BHD"), 1, QDate(2026, 1, 20));
    const qint64 rec = receipt(100);
    ScopedMessageAnswerer messages;
    QString toApply, balance;
    EXPECT_TRUE(open(rec, 100, [&](TAllocForm &f) {
        // The labels are copied inside the script because the form cannot be reached once open()
        // has returned. The first is taken before allocating (100.000), the second between Auto
        // Allocate and Apply (0.000).
        toApply = f.lblToApply->text();
        f.btnAutoAllocate->click();
        balance = f.lblBalance->text();
        f.btnApply->click();
    }));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(toApply, QStringLiteral("100.000"));
    EXPECT_EQ(balance, QStringLiteral("0.000"));
    EXPECT_DOUBLE_EQ(pair(3, rec, 1, 1, a, 999).appl, 60);
    EXPECT_DOUBLE_EQ(pair(3, rec, 1, 1, b, 999).appl, 40);
    EXPECT_DOUBLE_EQ(item(1, b, 999).balAmount, 30);
    EXPECT_EQ(item(1, b, 999).tranDate.date(), QDate(2026, 3, 5));  // the allocating voucher's date
    EXPECT_DOUBLE_EQ(item(3, rec, 1).balAmount, 0);

    // Undo leaves the database as it was; so does a save while a transaction is open on the connection.
    EXPECT_FALSE(open(rec, 100, [](TAllocForm &f) {
        // Removing the allocations changes only the dialog's rows. They would reach the tables
        // with Apply, so Undo leaves the stored 60 and 40 alone.
        f.btnRemove->click();
        f.btnUndo->click();
    }));
    {
        // This transaction is held on the connection the dialog saves through, so Apply is refused
        // and open() returns false. The block ends it before the balances are checked.
        DbTransaction busy(AcctDataConnection());
        EXPECT_FALSE(open(rec, 100, [](TAllocForm &f) {
            f.btnRemove->click();
            f.btnApply->click();
        }));
    }
    // Exactly one message over all three openings: the refused save raised it, and the first save
    // and the Undo raised none.
    EXPECT_EQ(messages.texts(), QStringList{SaveInProgressMessage});
    EXPECT_DOUBLE_EQ(pair(3, rec, 1, 1, a, 999).appl, 60);
    EXPECT_DOUBLE_EQ(item(3, rec, 1).balAmount, 0);
}

// The 40 is stored from the invoice's side (code 1, serial 999), with the receipt in the ALLOC_
// columns. The dialog must therefore look for the receipt in both positions of BILLALLO to arrive
// at 100 - 40 = 60.
TEST_F(AllocFormTest, WhatOtherVouchersAllocatedIsTakenOff) {
    const qint64 inv = invoice(100);
    const qint64 rec = receipt(100);
    // The invoice screen allocated 40 of the receipt against the invoice.
    exec(
        QStringLiteral("INSERT INTO BILLALLO (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, "
                       "ALLOC_SERIAL_NO, AC_CODE, APPL_AMOUNT, APPL_FC_AMOUNT, CONV_FACTOR, DR_CR) "
                       "VALUES (1, :I, 999, 3, :R, 1, :A, 40, 40, 1, 'C')"),
        {{QStringLiteral("I"), inv}, {QStringLiteral("R"), rec}, {QStringLiteral("A"), customer}});
    {
        // The block ends this answerer before the next one is made, so each collects the messages
        // of its own opening.
        ScopedMessageAnswerer messages;
        QString toApply;
        EXPECT_FALSE(open(rec, 100, [&](TAllocForm &f) {
            toApply = f.lblToApply->text();
            f.btnUndo->click();
        }));
        EXPECT_EQ(toApply, QStringLiteral("60.000"));
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("BHD. 40 of this voucher is already allocated from "
                                             "another voucher(s)!\n\rOnly BHD. 60 can be "
                                             "allocated")});
    }
    ScopedMessageAnswerer messages;
    // With a line of 40, the 40 already allocated leaves 0. The call gives its message and returns
    // without the dialog, so the empty script is never run.
    EXPECT_FALSE(open(rec, 40, [](TAllocForm &) {}));
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().endsWith(QStringLiteral("There is nothing to allocate! ")));
}

TEST_F(AllocFormTest, StatementModeDatesAndTheEarlierAllocationsList) {
    const qint64 a = invoice(60, QStringLiteral("BHD"), 1, QDate(2026, 1, 10));
    const qint64 b = invoice(70, QStringLiteral("BHD"), 1, QDate(2026, 1, 20));
    const qint64 rec = receipt(100);
    // ShowBillAllocation is called directly here, since open() is tied to line mode.
    ScopedDialogAnswerer answerer(QStringLiteral("TAllocForm"), [](QDialog &d) {
        auto &f = static_cast<TAllocForm &>(d);
        f.btnAutoAllocate->click();
        f.btnApply->click();
        return f.result();
    });
    // The date passed is again 5 March, but both items must keep their January dates, unlike in
    // line mode.
    ASSERT_TRUE(ShowBillAllocation(
        amStatement, 3, qint32(rec), 1, QStringLiteral("RV 1"), QDateTime(QDate(2026, 3, 5), QTime(0, 0)),
        customer, QString(), Currency(100), QStringLiteral("C"), QStringLiteral("BHD"), 1, nullptr, nullptr));
    // In statement mode each settled item keeps its own voucher's date.
    EXPECT_EQ(item(1, a, 999).tranDate.date(), QDate(2026, 1, 10));
    EXPECT_EQ(item(1, b, 999).tranDate.date(), QDate(2026, 1, 20));

    // The list form is never shown: OpenAllocations fills its dataset, and the lambda walks
    // through that.
    TPrevAllocForm list;
    auto numbers = [&](int code, qint64 no, int serial) {
        list.OpenAllocations(code, qint32(no), serial, customer);
        QList<qint64> out;
        // The numbers collected are VOUCHER_NO values but are compared with the TRAN_NO values
        // post() returned. This relies on the two being equal for vouchers posted with the default
        // voucherNo of 0.
        for (list.cdsPrevAlloc.First(); !list.cdsPrevAlloc.Eof(); list.cdsPrevAlloc.Next())
            out << list.cdsPrevAlloc.FieldByName(QStringLiteral("VOUCHER_NO")).AsLargeInt();
        return out;
    };
    EXPECT_EQ(numbers(1, a, 999), QList<qint64>{rec});     // the receipt that settled the bill
    EXPECT_EQ(numbers(3, rec, 1), (QList<qint64>{a, b}));  // the bills the receipt settled
}
