#pragma once
// TSalesInvForm ("Invoice "): the accounts-side invoice screen of the invoice-like codes (1, 2, 10, 11, 13,
// 14, 15, 17, 21; 22 from the reports), opened with the mode text code + "#" + voucher number. The journal
// screen with the invoice's data (SalesInvData.h): a header account (customer, supplier, cash or bank)
// with credit days and salesman, lines with discounts and tax, the header discount and the totals, the
// line descriptions, bill allocation of the header and of a line, and the purchase-order download of a
// purchase. Main thread only.

#include "accounts/documents/SalesInvData.h"
#include "accounts/documents/ui/Jv.h"

class QToolButton;

class TSalesInvForm : public TJvForm {
    Q_OBJECT
public:
    explicit TSalesInvForm(QWidget *parent = nullptr);
    ~TSalesInvForm() override;

    TSalesInvData &Inv;
    DataSet &cdsTranDetD = Inv.cdsTranDetD;

    DBCalcEdit *cxdbtxtTaxAmount = nullptr;
    DBCheckBox *cxdbchkTaxInclusive = nullptr;
    DBLookupCombo *cmbBranch = nullptr;
    QLabel *lblAcCodeH = nullptr, *lblBranch = nullptr;
    QToolButton *btnNewParty = nullptr;
    QToolButton *btnAllocate = nullptr;
    QMenu *AllocPopup = nullptr;
    QAction *Header1 = nullptr, *Detail1 = nullptr, *mnuDownloadPO = nullptr;

    void FormShow() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnUndoClick() override;
    void btnFindClick() override;
    void dsEntryStateChange() override;
    void dsEntryDataChange() override;
    virtual void btnNewPartyClick();
    virtual void cxdbbtnAcCodeHPropertiesButtonClick();
    virtual void Header1Click();
    virtual void Detail1Click();
    virtual void mnuDownloadPOClick();
    // The attachments of the voucher, or of its first line's job.
    void btnDocumentsClick() override;
    virtual void NarrationDetailsClick();
    virtual void TaxInclusiveChanged();
    bool cxgrdAcTransEntryDBTableViewEditKeyDown(QKeyEvent *Key) override;

protected:
    void ApplyJvTranCtrl() override;
    void SetJvAmountFormats() override;

private:
    void allocate(bool header);
    bool downloadOffered() const;
    bool showTaxInclusive() const;
};
