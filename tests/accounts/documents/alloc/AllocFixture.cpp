/*
 * Vouchers are posted in committed transactions of their own, and the tests then read back the
 * open items and allocations that resulted. post() is the one writer, with invoice() and receipt()
 * choosing its code, accounts and side. item(), pair() and count() query the tables afresh at each
 * call, while loadRows() fills a TAllocRows through the accounts connection, which locate() and
 * applied() then move about in. SetUp has to run first, since the customer and the dollar rate
 * come from it.
 */
#include "AllocFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/Session.h"
#include "shell/core/SessionState.h"

void AllocTestBase::SetUp() {
    SignedInTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is tested here
    // before anything touches the database.
    if (HasFatalFailure())
        return;
    WorkingDate = QDate(2026, 3, 10);
    CanAdd = CanEdit = CanDelete = CanPrint = true;
    CurrentPkgCode = QStringLiteral("AC");
    SuppressDecimal = 0;
    MultiCurrencyEnabled = true;
    exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = 0.377 WHERE CURRENCY_CODE = 'USD'"));
    exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CRESTRICT) "
                        "VALUES (:C, 'FIRST CUSTOMER', '1201', 'N')"),
         {{QStringLiteral("C"), customer}});
    // The reopening comes after the rate change so that the currency list is read again with 0.377
    // in it.
    accountsMod->CurrencyL.Reopen();
}

void AllocTestBase::TearDown() {
    SignedInTest::TearDown();
}

qint64 AllocTestBase::post(int code, const QString &headerAccount, const QString &lineAccount,
                           double fcAmount, const QString &headerSide, const QString &currency, double rate,
                           const QDate &date, int voucherNo) {
    TestVoucher v;
    v.tranCode = code;
    v.voucherNo = voucherNo;
    v.voucherDate = date;
    v.acCode = headerAccount;
    v.currencyCode = currency;
    v.convRate = rate;
    // The base amount is rounded to the dinar's three decimals: 100 dollars at 0.377 give 37.700,
    // while fcAmount stays 100.
    v.amount = RoundN(fcAmount * rate, 3);
    v.fcAmount = fcAmount;
    v.drCr = headerSide;
    // The single line carries the same two amounts as the header on the opposite side, so the
    // voucher balances.
    v.lines = {{lineAccount, v.amount,
                headerSide == QLatin1String("D") ? QStringLiteral("C") : QStringLiteral("D"), 0, fcAmount}};
    DbTransaction tr(db());
    // The number is drawn in the transaction that posts the voucher, and before refDocNo, which is
    // built from it.
    v.tranNo = nextTranNo(tr);
    v.refDocNo = QStringLiteral("REF") + QString::number(v.tranNo);
    const qint64 no = postVoucher(tr, v);
    tr.commit();
    return no;
}

qint64 AllocTestBase::invoice(double fcAmount, const QString &currency, double rate, const QDate &date) {
    return post(1, customer, sales, fcAmount, QStringLiteral("D"), currency, rate, date);
}

qint64 AllocTestBase::receipt(double fcAmount, const QString &currency, double rate, const QDate &date) {
    return post(3, cash, customer, fcAmount, QStringLiteral("D"), currency, rate, date);
}

TestOpenItem AllocTestBase::item(int code, qint64 tranNo, int serial) {
    DbTransaction tr(db());
    return openItem(tr, code, tranNo, serial);
}

AllocTestBase::Pair AllocTestBase::pair(int code, qint64 tranNo, int serial, int allocCode, qint64 allocNo,
                                        int allocSerial) {
    DbTransaction tr(db());
    DbStatement st(tr,
                   QStringLiteral("SELECT APPL_AMOUNT, APPL_FC_AMOUNT, CONV_FACTOR, DR_CR FROM BILLALLO "
                                  "WHERE TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S AND "
                                  "ALLOC_TRAN_CODE = :AC AND ALLOC_TRAN_NO = :AN AND ALLOC_SERIAL_NO = :AS"));
    st.setParam(QStringLiteral("C"), code);
    st.setParam(QStringLiteral("N"), tranNo);
    st.setParam(QStringLiteral("S"), serial);
    st.setParam(QStringLiteral("AC"), allocCode);
    st.setParam(QStringLiteral("AN"), allocNo);
    st.setParam(QStringLiteral("AS"), allocSerial);
    st.execute();
    // When no settlement row matches, p keeps its defaults, so exists stays false and the amounts
    // are zero.
    Pair p;
    if (st.next()) {
        p = {true, st.value(0).toDouble(), st.value(1).toDouble(), st.value(2).toDouble(),
             st.value(3).toString()};
        st.close();
    }
    return p;
}

int AllocTestBase::count(const QString &sql, const QVariantHash &params) {
    return scalar(sql, params).toInt();
}

void AllocTestBase::loadRows(TAllocRows &rows, qint64 receiptNo, const QString &currency, double rate,
                             TAllocRows::Variant) {
    rows.baseCurrency = QStringLiteral("BHD");
    rows.baseDecimals = 3;
    rows.line.tranCode = 3;
    rows.line.tranNo = qint32(receiptNo);
    rows.line.serialNo = rows.line.excludeSerial = 1;
    rows.line.acCode = customer;
    // The receipt line credits the customer, so the credit side is left out and only debit items
    // can be offered to it.
    rows.line.excludeSide = QStringLiteral("C");
    rows.line.currCode = currency;
    rows.line.currRate = rate;
    rows.line.noOfDecimals = accountsMod->GetDecimal(currency);
    DbTransaction tr(AcctDataConnection());
    rows.Load(tr);
    tr.commit();
}

void AllocTestBase::locate(TAllocRows &rows, int code, qint64 tranNo) {
    ASSERT_TRUE(rows.cdsUnalloc.Locate(QStringLiteral("TRAN_CODE;TRAN_NO"), QVariantList{code, tranNo}))
        << code << "/" << tranNo;
}

// Returns -1 when the item is not among the rows, which differs from an offered item with 0
// applied. When found, the item stays the current row, and tests read its other fields straight
// after this call.
double AllocTestBase::applied(TAllocRows &rows, int code, qint64 tranNo) {
    if (!rows.cdsUnalloc.Locate(QStringLiteral("TRAN_CODE;TRAN_NO"), QVariantList{code, tranNo}))
        return -1;
    return rows.cdsUnalloc.FieldByName(QStringLiteral("APPLIED_FC_AMOUNT")).AsFloat();
}
