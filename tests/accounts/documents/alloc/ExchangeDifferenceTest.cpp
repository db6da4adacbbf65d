// A bill settled in its currency at another rate than its own, typed by keys on the receipt and payment
// screen and in the allocation dialog: the bill is settled in base at its own rate, the difference to the
// voucher's rate goes to the exchange account through the settlement's journal, and the party's open
// items, ageing and outstanding statement agree with its ledger in the currency and in base, after a
// full, a part and a taken-back settlement.
#include "AllocFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/documents/DataUpdations.h"
#include "accounts/documents/ui/Alloc.h"
#include "accounts/documents/ui/Receipt.h"
#include "accounts/documents/ui/ReceiptPayment.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/StatementData.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/KeyEntry.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
const QString kEuro = QStringLiteral("EUR");
const QString kExchange = QStringLiteral("42010002");
const QDate kBillDate(2026, 12, 5);
}  // namespace

class ExchangeDifferenceTest : public AllocTestBase {
protected:
    void SetUp() override {
        AllocTestBase::SetUp();
        if (HasFatalFailure())
            return;
        // The euro at 1.08 from 1 December and 1.10 from 15 December.
        WorkingDate = QDate(2026, 12, 20);
        exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = 1.1 WHERE CURRENCY_CODE = 'EUR'"));
        exec(
            QStringLiteral("INSERT INTO CURRDET (CURRENCY_CODE, NDATE, CONV_FACTOR) VALUES "
                           "('EUR', '2026-12-01', 1.08)"));
        exec(
            QStringLiteral("INSERT INTO CURRDET (CURRENCY_CODE, NDATE, CONV_FACTOR) VALUES "
                           "('EUR', '2026-12-15', 1.1)"));
        exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CRESTRICT) "
                            "VALUES (:C, 'FIRST SUPPLIER', '2101', 'N')"),
             {{QStringLiteral("C"), supplier}});
        accountsMod->CurrencyL.Reopen();
    }
    void TearDown() override {
        closeScreen();
        AllocTestBase::TearDown();
    }
    void openScreen(qint16 code) {
        closeScreen();
        CashBankTranCode = code;
        OpenCashBankForms = 1;
        ActiveMenuCaption = code == 3 ? QStringLiteral("Receipt") : QStringLiteral("Payment");
        form = std::make_unique<TReceiptForm>();
        form->resize(1366, 768);
        form->show();
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void closeScreen() {
        if (!form)
            return;
        if (h().Active() && h().State() != DataSetState::Browse)
            form->btnUndo->click();
        form.reset();
    }
    DataSet &h() { return accountsMod->cdsTranHdrTrans; }
    DataSet &l() { return accountsMod->cdsTranDetTrans; }

    // A new voucher typed by keys: the cash account, the currency, one line of the party and its amount;
    // then the line's allocation cell, where a key opens the allocation dialog.
    void typeVoucher(const QString &party, const QString &amount) {
        using namespace keyentry;
        DataGrid *g = form->cxgrdAcEntry;
        QStringList stops;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(h().State(), DataSetState::Insert);
        enterTo(g, QStringLiteral("cxdbbtnAcCodeH"), cash, stops);
        enterTo(g, QStringLiteral("cxdblkpCurr"), kEuro, stops);
        // The rows the typed code narrowed the list to are open: Enter takes the first, as the keyboard
        // reaches the open list.
        QWidget *rows = QApplication::activePopupWidget();
        ASSERT_NE(rows, nullptr);
        QTest::keyClick(rows->focusWidget() ? rows->focusWidget() : rows, Qt::Key_Return);
        ASSERT_EQ(h().FieldByName(QStringLiteral("CURRENCY_CODE")).AsString(), kEuro);
        // As the window manager gives the window back its activation when the list closes.
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_EQ(focusedField(g), QStringLiteral("cxdblkpCurr"));
        enterTo(g, QStringLiteral("grid:AC_CODE"), party, stops);
        enterTo(g, QStringLiteral("grid:FC_AMOUNT"), amount, stops);
        enterTo(g, QStringLiteral("grid:RECONCILED"), QString(), stops);
    }
    // The focused line's allocation cell pressed with Space: the dialog, worked by `keys` as a keyboard
    // user works it, and Apply reached with Tab and pressed with Space.
    void allocateByKeys(const std::function<void(TAllocForm &)> &keys) {
        using namespace keyentry;
        ScopedDialogAnswerer dialog(QStringLiteral("TAllocForm"), [&](QDialog &d) {
            auto &f = static_cast<TAllocForm &>(d);
            f.show();
            QApplication::setActiveWindow(&f);
            f.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
            keys(f);
            tabTo(f.btnApply);
            press(Qt::Key_Space);
            return f.result();
        });
        press(Qt::Key_Space);
        ASSERT_EQ(dialog.count(), 1);
        // As the window manager gives the screen back its activation when the dialog closes.
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    static void tabTo(QWidget *target) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) keyentry::press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
    }
    // The applied amount of the open item of voucher (code, number) typed into its cell.
    static void typeApplied(TAllocForm &f, int code, qint64 tranNo, const QString &amount) {
        using namespace keyentry;
        DataGrid *g = f.cxgrdAlloc;
        ASSERT_TRUE(f.cdsUnalloc.Locate(QStringLiteral("TRAN_CODE;TRAN_NO"), QVariantList{code, tranNo}));
        tabTo(g->view());
        for (int i = 0; i < 30 && focusedField(g) != QStringLiteral("grid:APPLIED_FC_AMOUNT"); ++i)
            press(Qt::Key_Return);
        ASSERT_EQ(focusedField(g), QStringLiteral("grid:APPLIED_FC_AMOUNT"));
        typeText(amount);
        press(Qt::Key_Return);
    }

    qint64 voucherNo(int code, int number) {
        return scalar(QStringLiteral("SELECT TRAN_NO FROM TRANHEAD WHERE TRAN_CODE = :C AND VOUCHER_NO = :V "
                                     "AND FIN_YR_CODE = 1"),
                      {{QStringLiteral("C"), code}, {QStringLiteral("V"), number}})
            .toLongLong();
    }
    // The lines of the exchange-difference journal of a voucher's line 1, "<account> <side> <amount>".
    std::string journalLines(int code, qint64 tranNo) {
        return scalar(
                   QStringLiteral("SELECT LIST(L, ', ') FROM (SELECT D.AC_CODE || ' ' || D.DR_CR || ' ' || "
                                  "CAST(D.AMOUNT AS NUMERIC(18, 3)) L FROM TRANDET D JOIN TRANHEAD H ON "
                                  "H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = "
                                  "19 AND H.OP_TRAN_CODE = :C AND H.OP_TRAN_NO = :N AND H.OP_SERIAL_NO = 1 "
                                  "AND H.MODULECODE = 'J' ORDER BY D.SERIAL_NO)"),
                   {{QStringLiteral("C"), code}, {QStringLiteral("N"), tranNo}})
            .toString()
            .toStdString();
    }

    // The party's balance in base in the ledger and in the currency over its entries in it, and what its
    // open items, open-item ageing, ageing as on the day and outstanding statement say: all the same.
    void expectOpenItemsAgreeWithLedger(const QString &party, const QString &type, double base,
                                        double euros) {
        SCOPED_TRACE(party.toStdString());
        const QVariantHash a{{QStringLiteral("A"), party}};
        EXPECT_NEAR(number(QStringLiteral("SELECT SUM(CUR_AMOUNT) FROM ACBALANCE WHERE AC_CODE = :A"), a),
                    base, 1e-9);
        EXPECT_NEAR(
            number(QStringLiteral("SELECT COALESCE(SUM(IIF(D.DR_CR = 'D', 1, -1) * D.FC_AMOUNT), 0) "
                                  "FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE AND "
                                  "H.TRAN_NO = D.TRAN_NO WHERE D.AC_CODE = :A AND H.CURRENCY_CODE = "
                                  "'EUR' AND H.TRAN_STATUS = 'A'"),
                   a) +
                number(QStringLiteral("SELECT COALESCE(SUM(IIF(H.DR_CR = 'D', 1, -1) * H.FC_AMOUNT), 0) "
                                      "FROM TRANHEAD H WHERE H.AC_CODE = :A AND H.CURRENCY_CODE = 'EUR' "
                                      "AND H.TRAN_STATUS = 'A'"),
                       a),
            euros, 1e-9);
        const QString open = QStringLiteral(
            "SELECT COALESCE(SUM(IIF(U.DR_CR = 'D', 1, -1) * U.%1), 0) FROM UNALLOC U JOIN TRANHEAD H ON "
            "H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO WHERE U.AC_CODE = :A AND H.TRAN_STATUS = "
            "'A'");
        EXPECT_NEAR(number(open.arg(QStringLiteral("BAL_AMOUNT")), a), base, 1e-9);
        EXPECT_NEAR(
            number(open.arg(QStringLiteral("BAL_FC_AMOUNT")) + QStringLiteral(" AND H.CURRENCY_CODE = 'EUR'"),
                   a),
            euros, 1e-9);

        DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, false});
        Currency aged;
        for (const OpenItemRow &r : LoadOpenItemAgeing(tr, {party}, type, WorkingDate, AgeingBuckets{}, 0))
            aged += r.total();
        EXPECT_NEAR(aged.toDouble(), base, 1e-9);
        FillSelectedAccounts(tr, {party});
        double asOn = 0;
        for (const AgeingSummaryRow &r : AgeingSummaryAsOn(tr, {.asOn = WorkingDate})) asOn += r.BAL_AMOUNT;
        EXPECT_NEAR(asOn, base, 1e-9);
        StatementOptions o;
        o.acType = type;
        o.to = WorkingDate;
        o.baseCurrency = ActiveBaseCurrency();
        o.baseDecimals = ActiveBaseDecimals();
        const StatementResult s = BuildStatement(tr, ActiveFinYear(), {party}, o);
        ASSERT_NE(s.party(party), nullptr);
        EXPECT_NEAR(s.party(party)->amount.toDouble(), base, 1e-9);
        Currency listed;
        for (const StatementRow &r : s.rows) listed += r.baldebit - r.balcredit;
        EXPECT_NEAR(listed.toDouble(), base, 1e-9);
        // In the party's currency, outstanding and full: the euros it owes, and its base beside them.
        for (const StatementKind kind : {StatementKind::Outstanding, StatementKind::Full}) {
            SCOPED_TRACE(int(kind));
            StatementOptions m = o;
            m.kind = kind;
            m.from = QDate(2026, 1, 1);
            m.multiCurrency = true;
            m.currency = kEuro;
            m.rate = 1.1;
            const StatementResult e = BuildStatement(tr, ActiveFinYear(), {party}, m);
            ASSERT_NE(e.party(party), nullptr);
            EXPECT_NEAR(e.party(party)->amountInCurrency, euros, 1e-9);
            EXPECT_NEAR(e.party(party)->amount.toDouble(), base, 1e-9);
            double running = 0;
            for (const StatementRow &r : e.rows) {
                running += r.mbaldebit - r.mbalcredit;
                EXPECT_NEAR(r.mbalance, std::abs(running), 1e-9) << r.TRAN_ABBREV.toStdString();
                if (r.exchangeDifference) {
                    EXPECT_EQ(r.mbaldebit + r.mbalcredit, 0);
                }
            }
            EXPECT_NEAR(running, euros, 1e-9);
        }
    }
    double number(const QString &sql, const QVariantHash &params = {}) {
        return scalar(sql, params).toDouble();
    }

    const QString supplier = QStringLiteral("21010001");
    std::unique_ptr<TReceiptForm> form;
};

// EUR 1,000 billed at 1.08 (1,080.000) and received at 1.10 (1,100.000): Auto Allocate settles the bill
// at its own rate, and the receipt's save posts the gain of 20.000 to the exchange account, which leaves
// the customer at nothing in euros and in base.
TEST_F(ExchangeDifferenceTest, AReceiptAtALaterRateSettlesTheBillWithItsExchangeGain) {
    const qint64 bill = invoice(1000, kEuro, 1.08, kBillDate);
    ASSERT_NO_FATAL_FAILURE(openScreen(3));
    ScopedMessageAnswerer messages;
    ASSERT_NO_FATAL_FAILURE(typeVoucher(customer, QStringLiteral("1000")));
    EXPECT_DOUBLE_EQ(h().FieldByName(QStringLiteral("CONV_RATE")).AsFloat(), 1.1);  // the rate of 20 Dec
    QString toApply, balance;
    allocateByKeys([&](TAllocForm &f) {
        toApply = f.lblToApply->text();
        tabTo(f.btnAutoAllocate);
        keyentry::press(Qt::Key_Space);
        balance = f.lblBalance->text();
    });
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(toApply.toStdString(), "1000.00");
    EXPECT_EQ(balance.toStdString(), "0.00");

    const qint64 rec = voucherNo(3, 1);
    ASSERT_GT(rec, 0);
    const Pair p = pair(3, rec, 1, 1, bill, 999);
    EXPECT_DOUBLE_EQ(p.applFc, 1000);
    EXPECT_DOUBLE_EQ(p.appl, 1080);
    EXPECT_DOUBLE_EQ(p.rate, 1.08);
    const QVariantHash key{{QStringLiteral("N"), rec}};
    EXPECT_DOUBLE_EQ(
        number(QStringLiteral("SELECT AMOUNT FROM EXCH_DIFF WHERE TRAN_CODE = 3 AND TRAN_NO = :N "
                              "AND SERIAL_NO = 1"),
               key),
        -20);
    EXPECT_EQ(journalLines(3, rec), "12010001 D 20.000, 42010002 C 20.000");
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT NARRATION || ' ' || CAST(VOUCHER_DATE AS DATE) FROM TRANHEAD WHERE "
                              "TRAN_CODE = 19 AND OP_TRAN_CODE = 3 AND OP_TRAN_NO = :N"),
               key)
            .toString()
            .toStdString(),
        "Exchange Difference (RV 1) 2026-12-20");
    EXPECT_NEAR(number(QStringLiteral("SELECT SUM(CUR_AMOUNT) FROM ACBALANCE WHERE AC_CODE = :A"),
                       {{QStringLiteral("A"), kExchange}}),
                -20, 1e-9);
    for (const TestOpenItem &settled : {item(1, bill, 999), item(3, rec, 1)}) {
        EXPECT_DOUBLE_EQ(settled.balAmount, 0);
        EXPECT_DOUBLE_EQ(settled.balFcAmount, 0);
        EXPECT_EQ(settled.allocTag, QStringLiteral("Y"));
    }
    expectOpenItemsAgreeWithLedger(customer, QStringLiteral("R"), 0, 0);
}

// EUR 400 of the receipt typed against the bill: 400 of it settled at 1.08 (432.000), the gain on them
// 8.000; the bill and the rest of the receipt stay open, each at its own rate (600 at 1.08, 600 at 1.10).
// Taken back in the dialog, the gain goes with it; the receipt then cancels, and the customer owes the
// bill again.
TEST_F(ExchangeDifferenceTest, APartTypedByHandAndTakenBackAndTheReceiptCancelled) {
    const qint64 bill = invoice(1000, kEuro, 1.08, kBillDate);
    ASSERT_NO_FATAL_FAILURE(openScreen(3));
    ScopedMessageAnswerer messages;
    ASSERT_NO_FATAL_FAILURE(typeVoucher(customer, QStringLiteral("1000")));
    allocateByKeys([&](TAllocForm &f) { typeApplied(f, 1, bill, QStringLiteral("400")); });
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const qint64 rec = voucherNo(3, 1);
    ASSERT_GT(rec, 0);
    EXPECT_DOUBLE_EQ(pair(3, rec, 1, 1, bill, 999).appl, 432);
    EXPECT_EQ(journalLines(3, rec), "12010001 D 8.000, 42010002 C 8.000");
    EXPECT_DOUBLE_EQ(item(1, bill, 999).balAmount, 648);
    EXPECT_DOUBLE_EQ(item(1, bill, 999).balFcAmount, 600);
    EXPECT_DOUBLE_EQ(item(3, rec, 1).balAmount, 660);
    EXPECT_DOUBLE_EQ(item(3, rec, 1).balFcAmount, 600);
    // 1,080 billed, 1,100 received, 8 gained.
    expectOpenItemsAgreeWithLedger(customer, QStringLiteral("R"), 1080 - 1100 + 8, 0);

    // The allocation taken back: Remove Allocation and Apply.
    if (l().State() == DataSetState::Insert)  // the next line the allocation cell opened
        l().Cancel();
    l().First();
    form->cxgrdAcEntry->view()->setFocus(Qt::MouseFocusReason);  // a click into the line
    QStringList stops;
    keyentry::enterTo(form->cxgrdAcEntry, QStringLiteral("grid:RECONCILED"), QString(), stops);
    allocateByKeys([&](TAllocForm &f) {
        EXPECT_DOUBLE_EQ(f.Rows.SumAppliedFc().toDouble(), 400);
        tabTo(f.btnRemove);
        keyentry::press(Qt::Key_Space);
    });
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(pair(3, rec, 1, 1, bill, 999).exists);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EXCH_DIFF")), 0);
    EXPECT_EQ(journalLines(3, rec), "12010001 C 0.000, 42010002 D 0.000");
    expectOpenItemsAgreeWithLedger(customer, QStringLiteral("R"), 1080 - 1100, 0);

    form->btnUndo->click();
    messages.addAnswers({mrYes, mrYes});
    form->btnDelete->click();
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRAN_STATUS FROM TRANHEAD WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
                     {{QStringLiteral("N"), rec}})
                  .toString(),
              QStringLiteral("C"));
    expectOpenItemsAgreeWithLedger(customer, QStringLiteral("R"), 1080, 1000);
}

// EUR 500 billed by the supplier at 1.08 (540.000) and paid at 1.10 (550.000): the payment settles the
// bill at its own rate and posts the loss of 10.000, debited to the exchange account.
TEST_F(ExchangeDifferenceTest, APaymentAtAHigherRateThanTheBillPostsALoss) {
    const qint64 bill =
        post(2, supplier, QStringLiteral("51010001"), 500, QStringLiteral("C"), kEuro, 1.08, kBillDate);
    ASSERT_NO_FATAL_FAILURE(openScreen(4));
    ScopedMessageAnswerer messages;
    ASSERT_NO_FATAL_FAILURE(typeVoucher(supplier, QStringLiteral("500")));
    allocateByKeys([&](TAllocForm &f) {
        tabTo(f.btnAutoAllocate);
        keyentry::press(Qt::Key_Space);
    });
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const qint64 pay = voucherNo(4, 1);
    ASSERT_GT(pay, 0);
    EXPECT_DOUBLE_EQ(pair(4, pay, 1, 2, bill, 998).appl, 540);
    EXPECT_EQ(journalLines(4, pay), "21010001 C 10.000, 42010002 D 10.000");
    expectOpenItemsAgreeWithLedger(supplier, QStringLiteral("P"), 0, 0);
}

// The journal voucher's line and a statement's ledger line allocated across rates post the difference
// of their line as the receipt's save does.
TEST_F(ExchangeDifferenceTest, TheJournalAndTheStatementAllocateAcrossRatesAsTheReceiptDoes) {
    const struct {
        int mode;
        const char *text;
    } modes[] = {{amLine, "JV 1"}, {amStatement, "JV 1"}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.mode);
        const qint64 bill = invoice(1000, kEuro, 1.08, kBillDate);
        const qint64 jv =
            post(5, sales, customer, 1000, QStringLiteral("D"), kEuro, 1.1, QDate(2026, 12, 18));
        ScopedMessageAnswerer messages;
        ScopedDialogAnswerer dialog(QStringLiteral("TAllocForm"), [](QDialog &d) {
            auto &f = static_cast<TAllocForm &>(d);
            f.btnAutoAllocate->click();
            f.btnApply->click();
            return f.result();
        });
        EXPECT_TRUE(ShowBillAllocation(m.mode, 5, qint32(jv), 1, QLatin1String(m.text),
                                       QDateTime(QDate(2026, 12, 18), QTime(0, 0)), customer,
                                       QStringLiteral("FIRST CUSTOMER"), Currency(1000), QStringLiteral("C"),
                                       kEuro, 1.1, nullptr, nullptr));
        EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_DOUBLE_EQ(pair(5, jv, 1, 1, bill, 999).appl, 1080);
        EXPECT_EQ(journalLines(5, jv), "12010001 D 20.000, 42010002 C 20.000");
        expectOpenItemsAgreeWithLedger(customer, QStringLiteral("R"), 0, 0);
    }
}

// The one-party receipt screen settles the bill the same way, and its cancel, which takes the voucher's
// allocations with it, takes the exchange difference back.
TEST_F(ExchangeDifferenceTest, TheOnePartyReceiptSettlesAcrossRatesAndItsCancelTakesTheGainBack) {
    const qint64 bill = invoice(1000, kEuro, 1.08, kBillDate);
    accountsMod->SetAC_ActiveTranCode(3);
    ActiveMenuCaption = QStringLiteral("Receipt");
    auto screen = std::make_unique<TReceiptPaymentForm>();
    screen->show();
    QApplication::processEvents();
    ScopedMessageAnswerer messages;
    screen->btnNew->click();
    screen->cdsTranHead.FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(kEuro);
    screen->cdsTranDet.FieldByName(QStringLiteral("AC_CODE")).SetAsString(customer);
    screen->cdsTranDet.FieldByName(QStringLiteral("FC_AMOUNT")).SetAsFloat(1000);
    locate(screen->Rows, 1, bill);
    screen->cxgrdUnallocButtonClick();
    screen->btnSave->click();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    const qint64 rec = voucherNo(3, 1);
    ASSERT_GT(rec, 0);
    EXPECT_DOUBLE_EQ(pair(3, rec, 1, 1, bill, 999).appl, 1080);
    EXPECT_EQ(journalLines(3, rec), "12010001 D 20.000, 42010002 C 20.000");
    expectOpenItemsAgreeWithLedger(customer, QStringLiteral("R"), 0, 0);

    messages.addAnswers({mrYes});
    screen->btnDelete->click();
    EXPECT_EQ(journalLines(3, rec), "12010001 C 0.000, 42010002 D 0.000");
    expectOpenItemsAgreeWithLedger(customer, QStringLiteral("R"), 1080, 1000);
    screen.reset();
}

// A new receipt takes the rate in force on its date, typed by keys: dated 5 December it gets 1.08 (the
// newest rate, 1.10 from 15 December, is not yet in force); the date moved to the 16th moves the rate it
// gave to 1.10, and back; a rate the user typed stays when the date moves.
TEST_F(ExchangeDifferenceTest, ANewVoucherTakesTheRateInForceOnItsDate) {
    using namespace keyentry;
    ASSERT_NO_FATAL_FAILURE(openScreen(3));
    ScopedMessageAnswerer messages;
    const auto typeDate = [&](const QString &digits) {
        form->cxdbeVchDate->setFocus(Qt::MouseFocusReason);  // a click into the date
        press(Qt::Key_A, Qt::ControlModifier);
        typeText(digits);
        press(Qt::Key_Return);
    };
    const auto rate = [&] { return h().FieldByName(QStringLiteral("CONV_RATE")).AsFloat(); };
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_EQ(h().State(), DataSetState::Insert);
    typeDate(QStringLiteral("05122026"));
    ASSERT_EQ(h().FieldByName(QStringLiteral("VOUCHER_DATE")).AsDate(), kBillDate);
    QStringList stops;
    enterTo(form->cxgrdAcEntry, QStringLiteral("cxdbbtnAcCodeH"), cash, stops);
    enterTo(form->cxgrdAcEntry, QStringLiteral("cxdblkpCurr"), kEuro, stops);
    QWidget *rows = QApplication::activePopupWidget();
    ASSERT_NE(rows, nullptr);
    QTest::keyClick(rows->focusWidget() ? rows->focusWidget() : rows, Qt::Key_Return);
    QApplication::setActiveWindow(form.get());
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_EQ(h().FieldByName(QStringLiteral("CURRENCY_CODE")).AsString(), kEuro);
    EXPECT_DOUBLE_EQ(rate(), 1.08);
    EXPECT_EQ(form->cxdbtxtCurrRate->text().toStdString(), "1.08");

    const struct {
        const char *date;
        const char *typedRate;  // typed into the rate before the date moves; empty: none
        double rate;
    } moves[] = {{"16122026", "", 1.10}, {"06122026", "", 1.08}, {"17122026", "1.09", 1.09}};
    for (const auto &m : moves) {
        SCOPED_TRACE(m.date);
        if (*m.typedRate) {
            form->cxdbtxtCurrRate->setFocus(Qt::MouseFocusReason);
            press(Qt::Key_A, Qt::ControlModifier);
            typeText(QLatin1String(m.typedRate));
            press(Qt::Key_Return);
        }
        typeDate(QLatin1String(m.date));
        EXPECT_EQ(
            h().FieldByName(QStringLiteral("VOUCHER_DATE")).AsDate().toString(QStringLiteral("ddMMyyyy")),
            QLatin1String(m.date));
        EXPECT_DOUBLE_EQ(rate(), m.rate);
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}
