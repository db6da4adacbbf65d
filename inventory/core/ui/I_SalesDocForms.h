#pragma once
// The sales documents besides the invoice on the shared entry frame (I_DocEntryForm): the delivery order
// (forms 20202032 / 34 / 39, codes 32, 34 and 39 by the mode text), the quotation and sales order
// (20201030 and 20201031, by the quotation mode), the sales return (20207011) and the delivery return
// (20202033). Each names its family and what its line entry differs in, binds its header, adds its line
// columns and download buttons; the saves, cancels and copies are the data module's, the download dialogs
// those of I_DownloadForms.

#include "inventory/core/ui/I_DocEntryForm.h"

#include "inventory/core/ui/IvScreenParts.h"

class DBCalcEdit;
class DBCheckBox;
class DBRadioGroup;

// What the sales documents share over the entry frame: the customer's name and the button that makes a new
// customer, salesman, branch, references under the transaction control's captions, the ship-to rows with
// their party pick, the price reload, the attached documents, the product lines' columns, the charges'
// columns the family carries, download buttons enabled while entering.
class TI_SalesDocForm : public TI_DocEntryForm {
    Q_OBJECT
public:
    TI_SalesDocForm(const TIvDocScreen &document, const TIvEntrySide &side, QWidget *parent = nullptr);

    DBTextEdit *cxDBTextEditAcName = nullptr;
    QPushButton *btnNewCust = nullptr;
    DBLookupCombo *cxdblkpSalesman = nullptr;
    QLabel *lblSalesman = nullptr;
    DBLookupCombo *cmbBranch = nullptr;  // where the header has a branch
    QLabel *lblBranch = nullptr;
    DBTextEdit *cxdbtxtOurRef = nullptr, *cxdbtxtYourRef = nullptr;  // where the header has references
    ivui::TShipToRows shipTo;                                        // where the document has a ship-to
    QPushButton *cxBtnReload = nullptr, *btnDocuments = nullptr;
    DBCalcEdit *edtTax = nullptr;
    QLabel *lblTax = nullptr;
    DBCheckBox *cxDBCheckBox1 = nullptr;  // Verified

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void dsEntryStateChange() override;

    void cxBtnSelectShiptoClick();
    void cxBtnReloadClick();
    void btnDocumentsClick();
    void btnNewCustClick();

protected:
    // A header text box in the first (1), second (2) or third (3) header group.
    DBTextEdit *addText(int group, const char *name, const char *field, const QString &caption);
    DBLookupCombo *addBranch();
    // "Our Ref" and "Your Ref", shown and captioned by the transaction control's user fields 1 and 3.
    void addReferences();
    void addShipTo(bool numberedAddress);
    void addReload();
    void addDocuments();
    // The tax total in the totals strip, shown with tax.
    void addTaxTotal();
    // "Verified" on the tool panel.
    void addVerified();
    // A download button after "Download >", enabled while the document is entered or changed; a line
    // being entered is given up first.
    QPushButton *addDownload(const char *name, const QString &caption, std::function<void()> run);
    // The product lines: code, description, location, unit, (the product's free stock,) quantity, and with
    // prices price and amount, with discounts discount and net amount, with tax the tax code.
    void addLineColumns(bool prices, bool discounts, bool tax, bool stock = false);
    void SetupEntryFields() override;
    QString party() const;
    bool entering() const { return editing(); }
};

class TI_DeliveryOrderForm : public TI_SalesDocForm {
    Q_OBJECT
public:
    explicit TI_DeliveryOrderForm(QWidget *parent = nullptr);
    QPushButton *btnQuotation, *btnSalesOrder;
    DBRadioGroup *rgStatus;
    QLabel *lblInvoiced;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void FormShow() override;
    void DocumentShown() override;
    QString ReminderText() override;
    void DownloadQuotes(quint32 source);
    QString FindSql() override;
};

class TI_QuoteForm : public TI_SalesDocForm {
    Q_OBJECT
public:
    explicit TI_QuoteForm(QWidget *parent = nullptr);
    QPushButton *btnQuotation;  // a sales order takes the lines of a quotation
    QLabel *lblValDate, *lblDeliveryBy;
    QPushButton *btnGenerateInvoice, *btnRefreshInvoice;
    QLabel *lblInvNo;
    // The invoices and delivery orders drawn from a sales order (its page "Downloads").
    DataSet cdsDownloads{QStringLiteral("cdsDownloads")};
    DataSource dsDownloads;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void FormShow() override;
    void FormClose() override;
    void DocumentShown() override;
    void dsEntryStateChange() override;
    void cxpgTransChange() override;
    QString ReminderText() override;
    void DownloadQuotation();
    void btnGenerateInvoiceClick();
    void btnRefreshInvoiceClick();
    void OpenQuoteDownloads();
    QString FindSql() override;

private:
    void showInvoiceLabel();
};

class TI_SalesReturnForm : public TI_SalesDocForm {
    Q_OBJECT
public:
    explicit TI_SalesReturnForm(QWidget *parent = nullptr);
    QPushButton *btnDownload;
    DBLookupCombo *cxdblkpInvNo;
    QPushButton *btnSearchInv;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    void DocumentShown() override;
    void dsEntryStateChange() override;
    void DownloadInvoice();
    void btnSearchInvClick();
};

class TI_DOReturnForm : public TI_SalesDocForm {
    Q_OBJECT
public:
    explicit TI_DOReturnForm(QWidget *parent = nullptr);
    QPushButton *btnDeliveryOrder;
    void NewDocument() override;
    TIvSaveResult SaveDocument() override;
    TIvSaveResult CancelDocument() override;
    QString ReminderText() override;
    void DownloadDelivery();
};
