#pragma once
// A company session (company TST, year 1 = 2026, ADMIN) with the accounts data module's voucher datasets
// ready: the header dataset selects one voucher (none at first), the lines follow it, and the account list
// is open. Helpers build a voucher through the module's rules and save it as the voucher screens do: one
// transaction with the number claim and the apply of header, lines and narration.

#include "AccountsSession.h"
#include "accounts/core/AcDataMdl.h"

#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"

#include <QString>

class VoucherTest : public AccountsSessionTest {
protected:
    void SetUp() override;
    void TearDown() override;

    DataSet &h() { return dm->cdsTranHdrTrans; }
    DataSet &l() { return dm->cdsTranDetTrans; }
    Field &hf(const char *name) { return h().FieldByName(QLatin1String(name)); }
    Field &lf(const char *name) { return l().FieldByName(QLatin1String(name)); }

    // The voucher screen of `code` in use: the control row loaded, header and lines open and empty.
    void openVoucher(int code);
    // openVoucher, then a new header through the rules.
    void newVoucher(int code);
    // Opens the saved voucher (code, tranNo) in the header and lines.
    void loadVoucher(int code, qint64 tranNo);
    // Appends and posts one line.
    void addLine(const QString &account, double fcAmount, const QString &side,
                 const QString &taxCode = QString());
    // Posts the header and writes the voucher in one transaction; returns TRAN_NO.
    qint64 save();

    // A customer (group 1201) or supplier (2101) with its party row.
    void addParty(const QString &code, const QString &crestrict = QStringLiteral("N"), double climit = 0,
                  int crPeriod = 0, const QString &currency = QStringLiteral("BHD"));
    // Debits less credits of the voucher's ledger rows as the triggers post them (AMOUNT - DISC_AMOUNT).
    double imbalance(int code, qint64 tranNo);
    // Sum of every ACBALANCE row: zero when every posting balanced.
    double balanceTotal();

    TdmAccounts *dm = nullptr;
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
