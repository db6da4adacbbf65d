#pragma once
// TAssetForm ("Asset", accounts form 114): the fixed assets with their accounts, cost, rate and salvage
// value beside the list of assets. An asset code typed with a trailing "-" takes the next number of its
// series when the code box is left. The rules are TAssetData's (accounts/core/Assets.h).

#include "accounts/core/Assets.h"
#include "accounts/core/ui/CodeListForm.h"

class TAssetForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TAssetForm(QWidget *parent = nullptr);
    ~TAssetForm() override;

    TAssetData Data;
    DBDateEdit *cxDBDateEdit1;                                  // purchase date
    DBTextEdit *cxDBTextEdit1, *cxDBTextEdit2, *cxDBTextEdit7;  // code, description, remarks
    DBCalcEdit *edtCost, *edtPercent, *edtSalvage;
    DBCheckBox *chkWriteOff;
    DBLookupCombo *lcbAssetAc, *lcbReserveAc;
    QLineEdit *edtDepreciable;  // read-only: cost less salvage value
    QPushButton *btnDocuments;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnDocumentsClick();
    void cxDBTextEdit1Exit();

private:
    void showDepreciable();
};
