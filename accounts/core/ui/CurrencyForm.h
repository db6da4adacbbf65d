#pragma once
// TCurrencyForm (accounts form 102, "Currency"): the company's currencies with their factor, decimals and
// words, and the dated rates of each (cdsCurrency and its detail cdsCurrencyDet of dmAccounts). Today's
// rate of one or all currencies can be fetched from the currency-rate service (CurrencyConvertor.h);
// fetched rates are pending changes until Save. Main thread only.

#include "accounts/core/ui/CodeListForm.h"

class CurrencyConvertorSoap;
class QLabel;
class QMenu;
class QToolButton;

class TCurrencyForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TCurrencyForm(QWidget *parent = nullptr);
    ~TCurrencyForm() override;

    DBTextEdit *edtCode, *edtName, *edtPrefix, *edtSuffix;
    DBCalcEdit *edtDecimals, *edtRate;
    DataSource dsCurrencyDet;
    DataGrid *cxgrdRates;
    QPushButton *btnAddRate, *btnDeleteRate;
    QToolButton *btnGetRate;
    QMenu *GetRateMenu;
    QLabel *lblGettingRate;

    void FormCreate() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void dsEntryStateChange() override;
    void btnAddRateClick();
    void btnDeleteRateClick();
    void UpdateSelected1Click();
    void UpdateAll1Click();

    // The service the fetches use; null: GetCurrencyRateService() for each fetch (tests set their own).
    CurrencyConvertorSoap *Service = nullptr;

private:
    void listColumns();
    void fetchRates(bool all);
};
