#pragma once
// "Invoice Collection" (accounts form 329): for the customer invoices (and opening balances) on receivable
// accounts, how much receipts collected against each and how soon after the invoice date, in five columns
// of days, with the credit notes taken off the invoice amount, the balance and the total collected, grouped
// by salesman. TInvoiceCollectionData holds the rows of the rules (InvoiceCollectionData.h) and prints
// rptInvColl; TInvoiceCollectionForm is its dialog. Writes nothing. Main thread only; dmAccounts
// must exist.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/InvoiceCollectionData.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>
#include <QWidget>

#include <array>

class TInvoiceCollectionData {
public:
    TInvoiceCollectionData();
    TInvoiceCollectionData(const TInvoiceCollectionData &) = delete;
    TInvoiceCollectionData &operator=(const TInvoiceCollectionData &) = delete;

    DataChain InvColl;
    DataSet cdsInvColl{QStringLiteral("cdsInvColl")};  // one row per invoice, in report order
    DataSetPipeline InvCollPipeline;
    Report rptInvColl;

    // The limits that follow from a first one (30: 30, 60, 90, 120).
    static std::array<int, 4> LimitsFrom(int first);
    // Builds cdsInvColl for the options; false when it holds no row.
    bool Open(const TInvoiceCollectionOptions &o);
    // Open, then the report through the shared output; "Sorry !!! No Records Found." when empty.
    void Print(const TInvoiceCollectionOptions &o);
};

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TInvoiceCollectionForm : public QWidget {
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
    void showEvent(QShowEvent *event) override;

private:
    bool shown_ = false;
};
