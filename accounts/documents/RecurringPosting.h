#pragma once
// The posting of recurring voucher templates (PJHEAD, PJDET, PJADNARR) into real vouchers without the
// posting screen's widgets. The due list is the accounts data module's cdsPJHdrL (templates of one kind
// with postings left, of the open year and earlier) with its working tick checkcol; a run turns every
// ticked template into one voucher dated on the posting date (journals optionally gathered into one),
// each written through the voucher save sequence on the data module's voucher datasets, so their
// new-record defaults and line rules apply. A template's remaining count and last posting date change
// in the transaction of its voucher, and only while it has postings left. The run stops at the first
// voucher that is refused: the vouchers saved before it stay, it and the templates after it are left as
// they were, and a new run continues with them. Main thread only; dmAccounts must exist.

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class DataSet;

struct TRecurringPostResult {
    QList<qint32> voucherNos;  // numbers of the vouchers saved, in order
    bool stopped = false;      // a voucher was refused; the templates from it on were left alone
    QString message;           // what stopped the run
};

class TRecurringPosting {
public:
    qint16 Kind =
        5;  // transaction code of the vouchers: 1 invoice, 2 purchase, 3 receipt, 4 payment, 5 journal
    bool SingleVoucher = false;  // journals only: all ticked templates in one voucher
    QDate PostingDate;
    // The add right of a voucher code; a run of a kind without it is refused. Unset: no right.
    std::function<bool(qint16 tranCode)> MayAddVoucher;

    DataSet &DueList() const;  // cdsPJHdrL
    // Reopens the due list (and its lines and narration) for the open year and Kind, nothing ticked.
    void ReloadDueTemplates();
    void SetAllTicked(bool ticked);
    void SetTicked(bool ticked);  // the current template
    bool IsTicked() const;
    int TickedCount() const;

    // Posts the ticked templates. A template last posted in the posting date's month is asked about
    // (Ask, Yes posts it again, No leaves it out of the run). Messages through Tell: the refusal that stopped
    // the run, then "Posted to voucher(s) " + the numbers when any voucher was saved. The due list is
    // reloaded.
    TRecurringPostResult PostTicked();
};

// The kinds a template can produce: TRANCTRL codes 1 to 5 with their names, by code.
QList<std::pair<qint16, QString>> RecurringVoucherKinds();

// The text of the box that lists the vouchers a run made.
QString PostedVouchersText(const QList<qint32> &voucherNos);
