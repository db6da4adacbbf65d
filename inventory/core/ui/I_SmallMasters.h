#pragma once
// The small inventory lists, each a code list over one dataset of the inventory data module: storage
// locations (form 102), bins (103), units (104), manufacturers (105), additional charges (107), labour
// charges (108) and price types (109). The rows' rules (keys, defaults, unit kinds, delete refusals) are
// the module's; a screen checks what a save needs and writes its list through the module's master save,
// which keeps a refused row pending on the screen. Main thread only.

#include "accounts/core/ui/CodeListForm.h"

class DataChain;
class QLabel;

// What the seven lists share: the dataset, its save checks (message and field, in order) and the lookup
// that follows a save.
class TI_MasterListForm : public TCodeListForm {
    Q_OBJECT
public:
    TI_MasterListForm(DataChain &list, DataChain *lookup, const QString &caption, QWidget *parent = nullptr);
    void FormCreate() override;
    void btnNewClick() override;
    void btnSaveClick() override;

protected:
    // A save check: the field's trimmed text may not be empty.
    void Require(const char *field, const QString &message);
    // The first editor, focused by New.
    QWidget *FirstEditor = nullptr;
    // After a saved write: the list read again (the row kept current) and the lookup reopened.
    virtual void AfterSave();
    // Checks beyond the required fields, before the row is posted.
    virtual void CheckRow() {}
    DataChain &List;
    DataChain *Lookup;

private:
    QList<std::pair<const char *, QString>> required_;
};

class TI_LocationForm : public TI_MasterListForm {
    Q_OBJECT
public:
    explicit TI_LocationForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtDesc;
    DBCheckBox *chkActive;

protected:
    void AfterSave() override;
};

class TI_BinForm : public TI_MasterListForm {
    Q_OBJECT
public:
    explicit TI_BinForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtDesc;
};

class TI_UnitForm : public TI_MasterListForm {
    Q_OBJECT
public:
    explicit TI_UnitForm(QWidget *parent = nullptr);
    DBTextEdit *edtDesc;
    DBCalcEdit *edtFactor;
    DBLookupCombo *lcbLowerUnit;
    DBCheckBox *chkPrimary;
    QLabel *lblOne, *lblEquals;
    void FormCreate() override;
    void FormClose() override;
    void chkPrimaryClick();
    // The factor, the "=" and the lower unit are shown for a packing unit only.
    void ShowUnitKind();
};

class TI_ManufForm : public TI_MasterListForm {
    Q_OBJECT
public:
    explicit TI_ManufForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtDesc;
};

class TI_ChargesForm : public TI_MasterListForm {
    Q_OBJECT
public:
    explicit TI_ChargesForm(QWidget *parent = nullptr);
    DBTextEdit *edtDesc;
    DBRadioGroup *rgApplicable;
    QGroupBox *grpSales, *grpPurchase;
    DBLookupCombo *lcbSalesAc, *lcbPurchaseAc, *lcbTax;
    QLabel *lblTax;
    void FormCreate() override;
    // The account groups follow "Applicable for".
    void ShowAccounts();

protected:
    void CheckRow() override;
};

class TI_LabRateForm : public TI_MasterListForm {
    Q_OBJECT
public:
    explicit TI_LabRateForm(QWidget *parent = nullptr);
    DBTextEdit *edtCode, *edtDesc;
    DBCalcEdit *edtRate;
};

class TI_PriceTypeForm : public TI_MasterListForm {
    Q_OBJECT
public:
    explicit TI_PriceTypeForm(QWidget *parent = nullptr);
    DBTextEdit *edtDesc;
};
