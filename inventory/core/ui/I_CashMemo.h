#pragma once
// The counter screens of the sales invoice family, each a sales invoice screen with its code's layout and
// a few own steps:
//   TI_CashMemoForm (form 20204021, code 21): a cash sale to the cash account, the customer a name typed
//     or taken from a party; its show replaces the invoice's.
//   TI_POSForm ("POS"): the cash memo's layout for the stock issue and the job card; no menu opens it.
//   TI_CashCumDNForm (form 20215015): "Cash Cum Delivery Note", kept and posted as cash memos.
// Rules and saves are the invoice family's of the data module; these screens bind and call.

#include "inventory/core/ui/I_SalesInvoice.h"

// The job list of the accounts data module reopened with open jobs only.
void ReopenOpenJobs();

class TI_CashMemoForm : public TI_SalesInvoiceForm {
    Q_OBJECT
public:
    explicit TI_CashMemoForm(QWidget *parent = nullptr);

    QString FindSql() override;
    void FormCreate() override;
    void FormShow() override;
    void cxBtnSelectShiptoClick() override;
    QString ReminderText() override;

protected:
    // The screen's code (also InvTranCode), form number, caption and, when given, location section.
    void SetCounterDocument(qint16 tranCode, int formNo, const QString &caption,
                            const QString &locSection = {});
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The show of the cash memo family (steps shared by its children): the code's lists, the document of
    // the mode text or the last one, the code's column rules and the location of new lines from the
    // company setting of the section (the location list's current row when there is none).
    // fallbackLoc: the location when the setting holds none (0: the location list's current row).
    void ShowCounterDocument(const QString &locSection, qint32 fallbackLoc = 0);
    // Opens the document the mode text names ("code#number": the number of this screen's code), or the
    // last one of the year.
    void OpenHintDocument();
    QWidget *NarrationEditor = nullptr;  // leaving it goes on to the lines
};

class TI_POSForm : public TI_CashMemoForm {
    Q_OBJECT
public:
    explicit TI_POSForm(QWidget *parent = nullptr);
};

class TI_CashCumDNForm : public TI_CashMemoForm {
    Q_OBJECT
public:
    explicit TI_CashCumDNForm(QWidget *parent = nullptr);

    QPushButton *btnOptions;
    QMenu *OptionsMenu;
    QAction *GenerateReceiptVoucher1;

    void FormCreate() override;
    void btnNewClick() override;
    void dsEntryStateChange() override;
};
