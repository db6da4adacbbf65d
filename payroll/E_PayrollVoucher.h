#pragma once
// The system journal vouchers the payroll writes (transaction code 19): the month's pay-run voucher, the
// posting vouchers and the payout voucher of each loan. Their header carries account "0" and amount 0;
// the lines carry the money. A voucher is opened by its number (or started afresh), its lines replaced
// by the payroll's arithmetic and saved through the accounts' voucher save sequence: one transaction for
// the number claim, the log row, the header, the lines and whatever the caller writes with them, which
// all commit or all roll back. Main thread only; dmAccounts must exist.

#include "accounts/documents/VoucherSave.h"
#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One line as the payroll computes it: the side and the amount are final.
struct TPayrollVoucherLine {
    QString acCode;
    QString deptCode;  // empty: none
    QString narration;
    QString drCr = QStringLiteral("D");
    Currency amount;  // not negative
};

class TE_PayrollVoucher {
public:
    TE_PayrollVoucher();
    TE_PayrollVoucher(const TE_PayrollVoucher &) = delete;
    TE_PayrollVoucher &operator=(const TE_PayrollVoucher &) = delete;

    DataChain Head, Lines;
    DataSet &cdsHead = Head.cds;
    DataSet &cdsLines = Lines.cds;

    // Opens the code-19 voucher of the number in the year and puts it into editing; false (and the
    // datasets empty) when there is none or the number is 0.
    bool OpenForEdit(qint32 finYrCode, qint32 voucherNo);
    // Starts a new voucher in the year: the next internal key, the tentative number, the defaults of the
    // payroll's vouchers; drCr empty leaves the header's side unset.
    void StartNew(qint32 finYrCode, const QString &drCr = QStringLiteral("C"));
    // The voucher date, refused outside the active financial year and in a closed period.
    void SetVoucherDate(const QDate &date);
    // The lines become these, numbered 1, 2, 3 ... in order (rows kept where they stand, so no key is
    // deleted and inserted again in one save).
    void ReplaceLines(const QList<TPayrollVoucherLine> &lines);
    bool IsNew() const;
    qint32 VoucherNo() const;
    qint32 TranNo() const;

    // Saves through the voucher save sequence with the log remarks, first refusing (EMvException) an
    // entry on a bank whose month is closed to it (TdmAccounts::checkBankMonthOpen): each account whose
    // entries change, at the stored date for what it had and at the new date for what it gets; afterApply
    // writes the caller's own rows in the same transaction, afterNumber those that record the voucher's
    // number (known only once it is claimed, just before the commit). The log row is "Insert", "Edit" or
    // "Cancel" as the header stands.
    TVoucherSaveResult Save(const QString &remarks, const std::function<void(DbTransaction &)> &afterApply,
                            const std::function<void(DbTransaction &, qint32)> &afterNumber = {},
                            bool writeLog = true);
    void Close();

private:
    void checkBankMonths();

    TVoucherEditStart editStart_;
    QList<TPayrollVoucherLine> storedLines_;  // as OpenForEdit read them
};

// The signed sum of the lines (debits positive); 0 for a balanced voucher.
Currency VoucherBalance(const QList<TPayrollVoucherLine> &lines);
