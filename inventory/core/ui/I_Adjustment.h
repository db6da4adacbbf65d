#pragma once
// The stock adjustment (form 20212041, code 41): each line raises or lowers the stock of a product at a
// location by a signed difference; the save books the moves at average cost and posts them against the
// adjustment account as a code-41 voucher. An adjustment an assembly generated is shown but not edited
// here; an adjustment is not cancelled. The rules and the save are the stock documents' (TIvStockDocs,
// IvStockDocs.h); the screen binds and calls.

#include "inventory/core/ui/I_BaseTransForm.h"

class TIvLineEntry;

class TI_AdjustmentForm : public TI_BaseTransForm {
    Q_OBJECT
public:
    explicit TI_AdjustmentForm(QWidget *parent = nullptr);

    DBLookupCombo *cxdblkpAcName;  // the name of the adjustment account
    DBCheckBox *cxdbchkVerified;
    QLabel *lblHint;
    TIvLineEntry *LineEntry;

    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    QString FindSql() override;

    void FormCreate() override;
    void btnEditClick() override;
    void btnNewClick() override;
    void ShowProductTransactions() override;
    void ShowReminder() override;
    void cxdbbtnAcCodeHPropertiesButtonClick();
    // The stock and assembled products, one chosen for the current line.
    void ProductSearch();
    // The locations of the line product, one chosen for the current line.
    void LocationSearch();
};
