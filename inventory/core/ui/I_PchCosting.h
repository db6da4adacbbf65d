#pragma once
// The consignment costing (form 20214043, caption "Consignment Costing"): the landed charges of one
// consignment as account lines, saved as a costing and posted as a journal voucher of code 19 whose
// charges the database spreads over the consignment's purchases. One of the dispatcher's counted
// transaction screens. The rules are the inventory data module's (IvPurchaseDocsSave.cpp).

#include "inventory/core/ui/I_BaseTransForm.h"

class TI_PchCostingForm : public TI_BaseTransForm {
    Q_OBJECT
public:
    explicit TI_PchCostingForm(QWidget *parent = nullptr);

    DBTextEdit *edtConsNo = nullptr, *edtJVNo = nullptr;
    QToolButton *cxbtnConsNo = nullptr;
    DBDateEdit *edtJVDate = nullptr;
    DBCalcEdit *edtCostFactor = nullptr, *edtInvAmount = nullptr, *edtChargeAmount = nullptr;
    QPushButton *cxBtnPost = nullptr;

    void FormShow() override;
    void dsEntryStateChange() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void NewDocument() override;
    bool OpenDocumentNo(qint32 number) override;
    void Navigate(TIvMove move) override;
    QString FindSql() override;
    void btnDeleteClick() override;
    void cxbtnConsNoClick();
    void cxBtnPostClick();
    void AccountSearch();
};
