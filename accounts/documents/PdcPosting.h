#pragma once
// The posting of due post-dated cheques without the posting screen's widgets. The due list holds, up to
// the posting date, the waiting lines of active cheque vouchers of one code (8 received, 9 issued) of the
// open year and earlier (kind "1"), and the receipts and payments saved as post-dated in the open year
// (kind "2", both modes). A ticked kind-1 line becomes a receipt (3) or payment (4) dated on the posting
// date, with the bank chosen in the list as its header account and one line for the party, written
// through the voucher save sequence on the accounts data module's voucher datasets; the cheque line is
// marked posted in the same transaction, and only while it is still waiting, so a cheque is never
// posted twice nor marked without its voucher. A ticked kind-2 voucher is released: it becomes an
// ordinary voucher dated on the posting date. Each cheque is its own transaction; a refused one is
// rolled back and the run goes on with the next. A cheque whose receipt or payment is cancelled or deleted
// waits again (the database's rule, whatever screen cancels it). Main thread only; dmAccounts must exist.

#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

struct TPdcPostResult {
    QList<qint32> voucherNos;  // receipts or payments made, in order
    int released = 0;          // post-dated vouchers released
    int failed = 0;            // rows whose posting or release was refused
    bool nothingSelected = false;
    bool dateRefused = false;  // the posting date lies outside the active year: nothing done
    bool bankMissing = false;  // a ticked row names no bank account: nothing done
};

class TPdcPosting {
public:
    TPdcPosting();
    TPdcPosting(const TPdcPosting &) = delete;
    TPdcPosting &operator=(const TPdcPosting &) = delete;

    // "PDR": received cheques (8) into receipts (3); anything else: issued cheques (9) into payments (4).
    void SetMode(const QString &mode);
    qint16 PdcTranCode = 8;
    qint16 CashBankTranCode = 3;
    QDate PostingDate;
    // The add right of a voucher code; posting without it is refused. Unset: no right.
    std::function<bool(qint16 tranCode)> MayAddVoucher;

    DataChain Due, Posted, Banks;
    DataSet &cdsPDPosting = Due.cds;  // the due list; SelectItem "Y"/"N" and HDRBANKCODE are the user's
    DataSet &cdsPostedPD = Posted.cds;
    DataSet &cdsBank = Banks.cds;  // accounts of groups of sub-group type "B", by name

    // The posting date kept within the active year, then the due list reopened, nothing ticked.
    void RefreshDuePostDatedCheques();
    void OpenPostedPD();
    void OpenBanks();
    void SetAllSelected(bool selected);

    // Posts and releases the ticked rows in the list's order, once confirm (when set) agreed after the
    // checks. Messages through Tell: "No records selected!", the posting date refusal, each row's
    // refusal. The lists are reopened afterwards.
    TPdcPostResult PostSelected(const std::function<bool()> &confirm = {});

private:
    bool postToAccounts(TPdcPostResult &result);
    bool releasePostDatedVoucher();
};
