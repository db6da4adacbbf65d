#pragma once
// TJvForm ("JV"): the journal voucher screen of transaction codes 5, 7, 19, 20 and 41, opened by the
// dispatcher with the mode text code + "#" + voucher number (0: the last voucher). A header with date,
// references, currency and narration over a grid of debit and credit lines; saving is posting. The
// datasets and rules are TJvData's (JvData.h); the screen binds them, turns buttons and keys into its
// calls and shows their messages. Main thread only.

#include "accounts/documents/JvData.h"

#include "accounts/core/ui/AcBaseTrans.h"

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

class TJvForm : public TAcBaseTransForm {
    Q_OBJECT
public:
    explicit TJvForm(QWidget *parent = nullptr);
    ~TJvForm() override;

protected:
    // A screen of another voucher kind on this one: its own data, owned by the screen.
    TJvForm(std::unique_ptr<TJvData> data, QWidget *parent);

private:
    std::unique_ptr<TJvData> data_;

public:
    TJvData &Data;
    DataSet &cdsTranHead = Data.cdsTranHead;
    DataSet &cdsTranDet = Data.cdsTranDet;
    DataSet &cdsAddlNarr = Data.cdsAddlNarr;
    qint16 &ATranCode = Data.ATranCode;

    // ---- components besides the base ones
    DBDateEdit *cxdbeRef2Date;  // DOC_CR_DATE
    DBMemo *cxdbmemNotes;       // NARRATION ("Notes")
    DBCheckBox *cxdbchkVerified, *cxdbchkReconciled;
    QLabel *lblVchNo, *lblRef1, *lblRefDate, *lblRef2, *lblRef2Date;
    QLabel *lblRecurringVoucher;
    QToolButton *btnSpreadsheet;
    QPushButton *btnDocuments;  // "Documents": the voucher's attachments
    QMenu *SpreadsheetPopup;
    QAction *Export1, *Import1, *DirectImport1;
    QAction *CopyNarration1, *DuplicateSelectedLine1, *DuplicateAllJobs1;
    // The .xlsx file of Direct Import: the open dialog ("Excel Files|*.xlsx"); tests answer it.
    std::function<QString()> OpenDialog1;

    // Opens voucher VchNo of TranCode in the active year with its lines and narration.
    void OpenTranHead(qint32 VchNo, qint16 TranCode);

    // ---- handlers
    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnDeleteClick() override;
    void btnUndoClick() override;
    void btnPrintClick() override;
    virtual void btnFindClick();
    virtual void btnPrintDirectClick();
    // The journal's attachments are those of its first line's voucher key and account.
    virtual void btnDocumentsClick();
    virtual void btnFirstClick();
    virtual void btnPriorClick();
    virtual void btnNextClick();
    virtual void btnLastClick();
    virtual void lblRecurringVoucherClick();
    virtual void CopyNarration1Click();
    virtual void DuplicateSelectedLine1Click();
    virtual void DuplicateAllJobs1Click();
    virtual void Export1Click();
    virtual void Import1Click();
    virtual void DirectImport1Click();
    void cxbtnAddClick() override;
    void dsEntryStateChange() override;
    virtual void dsEntryDataChange();
    virtual void cxgrdAcTransEntryDBTableViewAC_CODEPropertiesButtonClick();
    virtual void cxgrdAcTransEntryDBTableViewJOB_NOPropertiesButtonClick();
    virtual void cxgrdAcTransEntryDBTableViewColumn1PropertiesButtonClick();
    // Grid keys: F4 in the job column searches jobs, F5 in the narration column copies the header's.
    virtual bool cxgrdAcTransEntryDBTableViewEditKeyDown(QKeyEvent *Key);
    // Leaving the account cell of a line that has no account opens the account search.
    virtual void cxgrdAcTransEntryDBTableViewFocusedItemChanged(const QString &PrevField,
                                                                const QString &Field);

protected:
    virtual void ApplyJvTranCtrl();
    virtual void SetJvAmountFormats();
    QString VoucherText();

private:
    // The parts of the constructor, in the order it calls them.
    void bindHeaderGroups();
    void bindTotals();
    void buildLineGrid();
    void buildCommands();
    // Shows what an import could not take, one row per line; nothing when all went in.
    void ReportImportProblems(const QStringList &problems);
    bool opened_ = false;
};
