#pragma once
// The sales documents besides the invoice on the inventory document base screen: the delivery order (forms
// 20202032 / 34 / 39, codes 32, 34 and 39 by the mode text), the quotation and sales order (20201030 and
// 20201031, by the quotation mode), the sales return (20207011) and the delivery return (20202033). Each
// names its family, binds its header, adds its line columns and download buttons; the saves, cancels and
// copies are the data module's, the download dialogs those of I_DownloadForms.

#include "inventory/core/ui/I_BaseTransForm.h"

class DBRadioGroup;

// What the sales documents share over the base: the party's name, salesman, branch, the location of new
// lines, the product lines' columns, the charges' columns, download buttons enabled while entering.
class TI_SalesDocForm : public TI_BaseTransForm {
    Q_OBJECT
public:
    explicit TI_SalesDocForm(const TIvDocScreen &document, QWidget *parent = nullptr);

    DBTextEdit *cxDBTextEditAcName = nullptr;
    DBLookupCombo *cxdblkpSalesman = nullptr;
    QLabel *lblSalesman = nullptr;
    DBLookupCombo *cmbBranch = nullptr;  // where the header has a branch
    QLabel *lblBranch = nullptr;
    DBLookupCombo *lkpLocation = nullptr;
    QLabel *lblLocation = nullptr, *lblDownload = nullptr;

    void FormShow() override;
    void FormClose() override;
    void dsEntryStateChange() override;
    void cxdbbtnAcCodeHPropertiesButtonClick();

protected:
    // A header text box in the first (1), second (2) or third (3) header group.
    DBTextEdit *addText(int group, const char *name, const char *field, const QString &caption);
    DBLookupCombo *addBranch();
    // A download button after "Download >", enabled while the document is entered or changed.
    QPushButton *addDownload(const char *name, const QString &caption, std::function<void()> run);
    // The product lines: code, description, location, unit, quantity, and with prices price and amount,
    // with discounts discount and net amount, with tax the tax code.
    void addLineColumns(bool prices, bool discounts, bool tax);
    QString party() const;
    // A line being entered or changed is given up before a download.
    void dropPendingLine();
    bool entering() const;

private:
    QList<QPushButton *> downloads_;
};

class TI_DeliveryOrderForm : public TI_SalesDocForm {
    Q_OBJECT
public:
    explicit TI_DeliveryOrderForm(QWidget *parent = nullptr);
    QPushButton *btnQuotation, *btnSalesOrder;
    DBRadioGroup *rgStatus;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void FormShow() override;
    void DownloadQuotes(quint32 source);
};

class TI_QuoteForm : public TI_SalesDocForm {
    Q_OBJECT
public:
    explicit TI_QuoteForm(QWidget *parent = nullptr);
    QPushButton *btnQuotation;  // a sales order takes the lines of a quotation
    QLabel *lblValDate, *lblDeliveryBy;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void FormShow() override;
    void FormClose() override;
    void DownloadQuotation();
};

class TI_SalesReturnForm : public TI_SalesDocForm {
    Q_OBJECT
public:
    explicit TI_SalesReturnForm(QWidget *parent = nullptr);
    QPushButton *btnDownload;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void DownloadInvoice();
};

class TI_DOReturnForm : public TI_SalesDocForm {
    Q_OBJECT
public:
    explicit TI_DOReturnForm(QWidget *parent = nullptr);
    QPushButton *btnDeliveryOrder;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void DownloadDelivery();
};
