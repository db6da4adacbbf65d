#pragma once
// The pay types of the point-of-sale entry (form 110): a description and the account its payments
// debit. The rows' key, change stamp and in-use refusal of a delete are the inventory data module's.

#include "accounts/core/ui/CodeListForm.h"

class TI_PayTypePOSForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TI_PayTypePOSForm(QWidget *parent = nullptr);
    DBTextEdit *edtDescription;
    DBLookupCombo *lcbAccount;
    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnSaveClick() override;
};
