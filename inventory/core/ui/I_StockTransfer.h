#pragma once
// The stock transfer (form 20211040, code 40): products moved from one location to another at their
// average cost; it writes no voucher. The header names the two locations, the lines product, unit and
// quantity. A saved transfer changes only by its cancellation. The rules and the save are the stock
// documents' (TIvStockDocs, IvStockDocs.h); the screen binds and calls.

#include "inventory/core/ui/I_BaseTransForm.h"

class TIvLineEntry;

class TI_StockTransferForm : public TI_BaseTransForm {
    Q_OBJECT
public:
    explicit TI_StockTransferForm(QWidget *parent = nullptr);

    DBLookupCombo *cxdblkpFromLoc, *cxdblkpToLoc;
    QLabel *lblFromLoc, *lblToLoc, *lblAcName, *lblHint;
    TIvLineEntry *LineEntry;

    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    QString FindSql() override;
    void DocumentShown() override;
    void ProductPicked(qint32 prodKey) override;

    void FormShow() override;
    void btnUndoClick() override;
    void dsEntryStateChange() override;
    void ShowReminder() override;
    // The account search of the header box (Enter in the empty box runs it too).
    void cxdbbtnAcCodeHPropertiesButtonClick();
    // The products of the source location: several may be chosen, each on a line of quantity 1.
    void ProductSearch();

private:
    void showAccountName();
};
