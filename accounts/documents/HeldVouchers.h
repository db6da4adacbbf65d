#pragma once
// Vouchers held outside the ledger, without their screens' widgets: recurring templates (PJHEAD, code 6)
// and post-dated cheque vouchers (PDHEAD, codes 8 and 9), on the accounts data module's datasets and
// rules (cdsPJHdrTrans ..., cdsPdHdrTrans ...). Opening by number in the active year, walking the
// numbers, and the save through the shared voucher save sequence after each form's own checks; a
// template is deleted with its lines and narration in one transaction, a cheque voucher is cancelled.
// Rules raise EMvException with the program's texts. Main thread only; dmAccounts must exist.

#include "VoucherSave.h"

#include "shell/core/DataChain.h"

#include <QString>

class THeldVoucherData {
public:
    virtual ~THeldVoucherData() = default;

    qint16 TranCode = 0;
    QString MenuCaption;  // the log's remarks

    DataSet &Header() const;
    DataSet &Lines() const;
    DataSet &Narration() const;
    bool HasVoucher() const;
    bool IsCancelled() const;
    qint32 VoucherNo() const;

    void OpenLast();
    void OpenFirst();
    void OpenByNo(qint32 n);
    // The nearest number below / above the shown one in the active year, 0 when there is none.
    qint32 PriorVoucherNo() const;
    qint32 NextVoucherNo() const;
    // The pending changes of lines, narration and header dropped.
    void CancelPending();
    // The header narration into the current line (only into an empty one when onlyEmpty).
    void CopyNarration(bool onlyEmpty);

    // The TRANCTRL row of the code: the screen's captions and optional parts.
    struct TControlRow {
        QString abbrev, addnNarration, showDept;
        int narrationLines = 0;
    };
    TControlRow ControlRow() const;

    // The form's checks, the save sequence, the saved voucher reopened. False when nothing was saved (the
    // reason has been shown); the form's refusals are raised.
    bool Save();

protected:
    THeldVoucherData(DataChain &header, DataChain &lines, DataChain &narration, const char *table);
    virtual void checkBeforeSave() = 0;
    // The details in the order they are written.
    virtual QList<DataSet *> details() const = 0;
    virtual std::function<TVoucherLogEntry(bool isNew)> logEntry() { return {}; }

private:
    void openHeader(const QString &condition, const QVariant &number);
    DataChain &header_, &lines_, &narration_;
    QString table_;
};

// Recurring voucher templates (TPJvForm).
class TPjvData : public THeldVoucherData {
public:
    TPjvData();
    // TRANCTRL codes 1 to 5 (TRAN_CODE, TRAN_ABBREV, TRAN_NAME_AC): the kinds a template produces.
    DataChain TranKinds;
    // The header's values when its edit began: the transaction log's previous values.
    TVoucherEditStart EditStart;
    // Deletes the shown template with its lines and narration; the last template is shown afterwards.
    void DeleteTemplate();

protected:
    void checkBeforeSave() override;
    QList<DataSet *> details() const override;
    std::function<TVoucherLogEntry(bool isNew)> logEntry() override;
};

// Post-dated cheque vouchers (TPDCForm).
class TPdcData : public THeldVoucherData {
public:
    TPdcData();
    // TRAN_STATUS "C" on the shown voucher and the save; cheques already posted keep their vouchers.
    bool CancelVoucher();

protected:
    void checkBeforeSave() override;
    QList<DataSet *> details() const override;
};
