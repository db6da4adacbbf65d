#pragma once
// A signed-in session (company TST in BHD, three decimals, year 1 = 2026) with a customer whose open items
// the tests settle: invoices, receipts and notes written straight into the ledger tables in any currency,
// so the ledger triggers open their items, and readers of UNALLOC, BILLALLO and the exchange difference.

#include "accounts/documents/AllocRows.h"
#include "shell/core/Errors.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include <QDate>
#include <QString>

class AllocTestBase : public SignedInTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A voucher of one header and one line: the header on headerAccount (side headerSide), the line on
    // lineAccount (the other side), both for fcAmount in currency at rate; returns TRAN_NO.
    qint64 post(int code, const QString &headerAccount, const QString &lineAccount, double fcAmount,
                const QString &headerSide, const QString &currency = QStringLiteral("BHD"), double rate = 1,
                const QDate &date = QDate(2026, 2, 1), int voucherNo = 0);
    // An invoice of the customer (its open item is the header, serial 999) and a receipt from the customer
    // (its open item is line 1).
    qint64 invoice(double fcAmount, const QString &currency = QStringLiteral("BHD"), double rate = 1,
                   const QDate &date = QDate(2026, 2, 1));
    qint64 receipt(double fcAmount, const QString &currency = QStringLiteral("BHD"), double rate = 1,
                   const QDate &date = QDate(2026, 3, 1));

    // The open item as the database holds it now.
    TestOpenItem item(int code, qint64 tranNo, int serial);
    struct Pair {
        bool exists = false;
        double appl = 0, applFc = 0, rate = 0;
        QString drCr;
    };
    Pair pair(int code, qint64 tranNo, int serial, int allocCode, qint64 allocNo, int allocSerial);
    int count(const QString &sql, const QVariantHash &params = {});

    // The rows of a receipt line (code 3, serial 1) of the customer, loaded.
    void loadRows(TAllocRows &rows, qint64 receiptNo, const QString &currency = QStringLiteral("BHD"),
                  double rate = 1, TAllocRows::Variant variant = TAllocRows::Variant::Dialog);
    // Moves the rows to the item (code, number).
    void locate(TAllocRows &rows, int code, qint64 tranNo);
    double applied(TAllocRows &rows, int code, qint64 tranNo);

    const QString customer = QStringLiteral("12010001");
    const QString cash = QStringLiteral("12020001");
    const QString sales = QStringLiteral("41010001");
};

// Runs f and returns the message of the MolvoError it raised, or "" when it raised none.
template <class F>
QString errorOf(F &&f) {
    try {
        f();
    } catch (const MolvoError &e) {
        return e.message();
    }
    return QString();
}
