#pragma once
// "Invoice Collection" (accounts form 329): for the customer invoices (and opening balances) on receivable
// accounts, how much receipts collected against each and how soon after the invoice date, in five columns
// of days, with the credit notes taken off the invoice amount, the balance and the total collected, grouped
// by salesman. TInvoiceCollectionData (InvoiceCollectionData.h) holds the rows of the rules for
// rptInvColl; TInvoiceCollectionForm is its dialog and prints it. Writes nothing. Main thread only;
// dmAccounts must exist.

#include "reports/finance/rules/InvoiceCollectionData.h"
#include "shell/ScreenBase.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TInvoiceCollectionForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TInvoiceCollectionForm(QWidget *parent = nullptr);
    ~TInvoiceCollectionForm() override;

    TInvoiceCollectionData Data;
    QComboBox *cxLkpPeriod, *cxLkpCbSman;
    QCheckBox *cxCbUpto, *cbSalesman, *cbHideNoReceipts;
    QDateEdit *cxFromDate, *cxToDate;
    QLineEdit *edtAg[5];
    QLabel *lblAg[5];
    QPushButton *btnPrint, *btnClose;

    TInvoiceCollectionOptions Options() const;
    virtual void FormShow();
    virtual void btnPrintClick();
    virtual void RangeChanged();
    virtual void LimitChanged(int index);

protected:
    void FirstShow() override;

private:
};
