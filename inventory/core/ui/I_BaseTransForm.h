#pragma once
// TI_BaseTransForm: the base of the inventory document screens. It lays out what every document shares
// (the header groups, the Items / Charges / Others pages with the line grid, the totals strip with the
// barcode box, the navigation buttons, the cancelled stamp, the line-grid menu) and does the generic work
// on the document family the screen names: open by number or from the mode text ("code#number"), First /
// Prior / Next / Last, Find, New, Edit, Save, Undo, Cancel with its two questions, Print and Print Direct,
// line Add / Delete, barcode and weighing-scale entry, the product quick info and transaction list of the
// focused line, the reminder, the user fields and the rich-text narration.
//
// A document screen is a subclass: its constructor calls SetDocument with its family, code, form number,
// caption and print kind, binds its header editors' fields, adds its line columns to cxgrdProdEntry (and
// charge columns to cxgrdChargesEntry), and it overrides SaveDocument and CancelDocument with its family's
// save and cancel of the data module (and NewDocument when its new document has defaults of its own).
// The screen holds no SQL and no arithmetic. Main thread only.

#include "accounts/core/ui/BaseTrans.h"

#include "inventory/core/IvDocuments.h"
#include "inventory/core/IvFamilies.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DataControls.h"

#include <QTextCharFormat>

#include <array>
#include <optional>

class DataGrid;
class Field;
class QAction;
class QFontComboBox;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

// The First / Prior / Next / Last buttons in a panel at the front of the screen's tool bar, in place of its
// data navigator; the buttons are returned through the pointers.
QWidget *AddNavigationPanel(TBaseTransForm &form, std::array<QPushButton **, 4> buttons,
                            std::array<const char *, 4> tips);
// The line in view taken off its document once the user says yes to "Delete this Record?"; a line still
// being added is given up. The lines' own rules follow (the totals, the tax). False when nothing went.
bool DeleteDocumentLine(DataSet *lines);

// What a document screen names for the base.
struct TIvDocScreen {
    TIvFamily *family = nullptr;  // &I_DataModule->SalesDocs().famInv ...
    qint32 tranCode = 0;          // the code of its documents; a mode text "32#0" replaces it
    bool byCode = true;           // its header has TRAN_CODE: navigation and Find keep to the code
    int formNo = 0;               // MODULES.FORMNO of the screen
    QString caption;              // the tab's and the caption label's text
    QString printKind;            // the print routine's kind ("INV", "DO" ...); empty: no printing
    QString locSection;           // the per-user section of the "Loc#" setting ("Invoice", "DO" ...)
    QString netField;             // the header's net total for the log; empty: AMOUNT
    QString findColumns;          // header columns of the Find list after number and date
    bool findShipTo = false;      // the Find list shows the narration row's ship-to name
    bool invoiceGroup = false;    // one of the dispatcher's invoice group (OpenInvoiceForms)
};

class TI_BaseTransForm : public TBaseTransForm {
    Q_OBJECT
public:
    explicit TI_BaseTransForm(QWidget *parent = nullptr);
    ~TI_BaseTransForm() override;

    // Binds the screen to its family: dsEntry, dsDetEntry, dsChargesEntry (the Charges page is hidden for
    // a family without charges), dsAddlNarr (narration, user fields, remarks), the number and date
    // editors; the caption.
    void SetDocument(const TIvDocScreen &document);
    const TIvDocScreen &Document() const { return doc_; }
    TIvFamily &Family() const { return *doc_.family; }
    qint32 TranCode() const { return tranCode_; }
    DataSet &Header() const { return doc_.family->master(); }
    // The number of the stored document in view, 0 for none (or a new one not yet saved).
    qint32 ShownNumber() const;
    bool IsCancelled() const;
    // The header as its edit began (the log's previous values); unset for a new document.
    const std::optional<TIvEditStart> &EditStart() const { return editStart_; }

    // ---- header
    QGroupBox *cxgrpTransH;
    QGroupBox *cxgrpHD1, *cxgrpHD2, *cxgrpHD3;
    QHBoxLayout *HeaderLayout;  // the three boxes; documents may add further groups
    DBTextEdit *cxdbtxtVchNo;   // Tag -1: read-only in every state
    QLabel *lblVchNo, *lblVchDate, *lblCustomer, *lblPriceType, *lblCurrency, *lblCurrencyRate, *lblNarration;
    DBDateEdit *cxdbeVchDate;
    DBButtonEdit *cxdbbtnAcCodeH;
    DBLookupCombo *cxdblkpPriceType;
    DBLookupCombo *cxdblkpCurr;
    DBCalcEdit *cxdbtxtCurrRate;
    DBCheckBox *cxCbTaxInclusive;
    DBTextEdit *cxdbtxtNarr;
    DBMemo *edtRemarks;
    // ---- pages
    QTabWidget *cxpgTrans;
    QWidget *cxtbsProdEntry, *cxtbsChargesEntry, *cxtbsOthers;
    DataGrid *cxgrdProdEntry;  // the line entry view on dsDetEntry; documents add their columns
    DataGrid *cxgrdChargesEntry;
    DBRichEdit *cxDBRichEdit1;
    QWidget *StandardToolBar;
    QFontComboBox *cxFontNameComboBox1;
    QSpinBox *FontSize;
    QToolButton *BoldButton, *ItalicButton, *UnderlineButton, *LeftAlign, *CenterAlign, *RightAlign,
        *BulletsButton;
    QGroupBox *cxgrpUFlds;
    DBTextEdit *cxdbtxtUFld[5];
    QLabel *lblUFld[5];
    QWidget *pnlDet;
    QPushButton *cxbtnAdd, *cxbtnDel;
    // ---- totals strip
    QGroupBox *cxgrpTotal;
    DBCalcEdit *cxDBTextEdit2;  // Item Total
    QLabel *lblItemTotal;       // its caption
    DBCalcEdit *cxDBTextEdit3;  // Net Amount
    DBCalcEdit *cxDBTextEdit6;  // Other Charges
    DBCalcEdit *cxDBTextEdit1;  // Total Amount
    DBCalcEdit *cxdbtxtDiscPerc, *cxdbtxtDiscAmt;
    QLabel *lblDiscPerc, *lblDiscH;
    // A box of the totals strip: the field it shows and, where one is given, the caption above it; hidden
    // with its caption.
    void SetTotal(DBCalcEdit *box, const char *field, const QString &caption = {});
    void HideTotal(DBCalcEdit *box);
    QLabel *TotalCaption(DBCalcEdit *box) const;
    QLineEdit *cxtxtBarCode;
    QLabel *cxlblBarCode;
    QLabel *CancelledImage;
    // ---- navigation
    QWidget *pnlNavig;
    QPushButton *btnFirst, *btnPrior, *btnNext, *btnLast;
    // ---- line menu
    QAction *ProductTransaction1, *ProductQuickInfo1, *ScanBarcode1, *Reminder1;
    // ---- data sources
    DataSource dsChargesEntry, dsAddlNarr, dsCurrencyL;

    // Barcode entry: the product of the last scan and its location.
    qint32 ProdKey = 0;
    qint32 LocKey1 = 1;

    // ---- the document's hooks
    // A new document of the family and code (the data module's NewDocument by default).
    virtual void NewDocument();
    // The family's save and cancel of the data module, with the edit start.
    virtual TIvSaveResult SaveDocument() = 0;
    virtual TIvSaveResult CancelDocument() = 0;
    // Opens the stored document of the number (0: the last one); false when there is none.
    virtual bool OpenDocumentNo(qint32 number);
    virtual QString FindSql();
    // After a document came into view (opened, saved, cancelled, undone): the stamp and the buttons.
    virtual void DocumentShown();
    // The product quick info picked a substitute: a document may put it on the line.
    virtual void ProductPicked(qint32 prodKey);
    // A line changed or another line came into view (field: the field set, null for the whole row); the
    // base keeps LastProdKey on the line's product. Documents call the base first.
    virtual void dsDetEntryDataChange(Field *field);

    // ---- handlers
    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void btnPrintClick() override;
    virtual void btnPrintDirectClick();
    virtual void btnFindClick();
    virtual void Navigate(TIvMove move);
    void dsEntryStateChange() override;
    virtual void cxpgTransChange();
    virtual void cxbtnAddClick();
    virtual void cxbtnDelClick();
    virtual void cxtxtBarCodeEnter();
    virtual void cxtxtBarCodeExit();
    virtual void ScanBarCode();  // Enter in the barcode box
    virtual void ShowProductQuickInfo();
    virtual void ShowProductTransactions();
    virtual void ShowReminder();
    // The text of the reminder of the document in view (the print kind, number and account by default).
    virtual QString ReminderText();
    // The date the reminder is due (the document's date by default).
    virtual QDate ReminderDate();
    // Enables each line-menu entry by the view right of the form its Tag names (package "IV").
    void EnablePopupItems();
    // Rich-text helpers of the Others page.
    void SetDefaultRichTextFont();
    void UpdateRichTextToolbar();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The product of the focused line, 0 for none.
    qint32 LineProduct() const;
    // How the focus left the barcode box last (Tab, a click ...), for cxtxtBarCodeExit.
    Qt::FocusReason barcodeExitReason_ = Qt::OtherFocusReason;

private:
    // The constructor's parts, in the order it runs them.
    void buildHeader();
    void buildPages();
    void buildTotals();
    void buildNavigation();
    void buildLineMenu();
    void connectActions();
    void openFromHint();
    void hideFieldsTheHeaderLacks();
    void foldHeader();
    void buildRichTextBar(QWidget *page);
    QTextCharFormat currentAttributes() const;
    void mergeAttributes(const QTextCharFormat &format);
    TIvDocScreen doc_;
    qint32 tranCode_ = 0;
    std::optional<TIvEditStart> editStart_;
    bool FUpdating = false;
    bool closed_ = false;
    bool headerFolded_ = false;
    QWidget *headerFirst_ = nullptr;  // the date, the first of the header's fields the base makes
    FunctionLink formatLink_;         // the amounts follow the currency of the document shown
};
