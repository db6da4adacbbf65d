#pragma once
// TI_DocEntryForm: what the sales and purchase document screens share over the inventory document base
// while their lines are entered. The strip over the pages ("Download >" and the screen's download buttons,
// the default location of new lines kept per user as "Loc#" of the screen's section, the "Spreadsheet"
// menu), the party search of the header, the product search and typed codes of the line grid, the
// department / job / cost-centre pickers, the user fields and columns the transaction control shows, and
// "Apply same Tax Code to all below". A screen names what differs in a TIvEntrySide; the rules are the
// inventory data module's, the screen binds and calls. Main thread only.

#include "inventory/core/ui/I_BaseTransForm.h"

#include "inventory/core/I_InvDataModule.h"
#include "platform/ui/DataGrid.h"

#include <functional>

class QMenu;
class QToolButton;

// What an entry screen names beyond the base.
struct TIvEntrySide {
    TProdSearch productSearch = TProdSearch::PurchaseLine;
    std::function<QString()> productSql;  // the product search's query in place of productSearch's
    bool costColumn = true;               // the search shows costs to those who may see them (form 525)
    QString memory;                       // the searches' memory name ("Purchase", "DO" ...)
    QString partyMemoryKey;               // "2" ...
    QString productMemoryKey;             // "3" ...
    int partyCode = 2;                    // the transaction code whose party filter the party search uses
    bool multiPick = true;                // several products at once (else one, on the current line)
    double chosenQuantity = 1;            // the quantity of a chosen product's line
    bool defaultQuantity = false;         // ... the settings' DEFAULTQUANTITY instead
    bool refuseKits = true;               // a typed kit or assembly code is refused
    bool withDeptJob = true;              // the line grid has department and job (and cost centre) columns
    bool withCostCentre = false;
    bool withExpiry = false;
    bool withSpreadsheet = false;
    bool withLocationBox = true;
    bool jobWithoutDept =
        false;               // a line without department picks from every open job, taking its department
    QString spreadsheetTax;  // the tax code imported lines take (empty: the product's)
};

class TI_DocEntryForm : public TI_BaseTransForm {
    Q_OBJECT
public:
    explicit TI_DocEntryForm(QWidget *parent = nullptr);
    ~TI_DocEntryForm() override;

    void SetEntrySide(const TIvDocScreen &document, const TIvEntrySide &side);
    const TIvEntrySide &Side() const { return side_; }

    QLabel *lblDownload = nullptr;
    QLabel *lblLocation = nullptr;
    DBLookupCombo *lkpLocation = nullptr;  // the default location of new lines (LocKey1); not bound
    QToolButton *btnSpreadsheet = nullptr;
    QMenu *SpreadsheetPopup = nullptr;
    QAction *Export1 = nullptr, *Import1 = nullptr, *ApplySameTax1 = nullptr;
    QLabel *lblKeys = nullptr;
    DBRadioGroup *rgTranType = nullptr;  // where the document has items or services
    // Where the documents drawn from the shown one are listed: the page "Downloads" and its grid.
    QWidget *cxTsDownloads = nullptr;
    DataGrid *grdDownloads = nullptr;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void dsEntryStateChange() override;
    void ProductPicked(qint32 prodKey) override;
    void DocumentShown() override;
    void cxbtnAddClick() override;

    // The party search of the code's accounts; the chosen code into AC_CODE.
    virtual void PartySearch();
    virtual void ProductSearch();
    // A code typed into the line's Code: its product, else the search.
    virtual void ProductCodeTyped();
    virtual void JobSearch(bool charges);
    virtual void CostCentrePick();
    virtual void ExportLines();
    virtual void ImportLines();
    void ApplyTaxCodeBelow();
    void lkpLocationChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A column of the line grid with its caption and editor.
    GridColumn &lineColumn(const char *field, const QString &caption,
                           ColumnEditor editor = ColumnEditor::Auto, bool readOnly = false);
    GridColumn &chargeColumn(const char *field, const QString &caption,
                             ColumnEditor editor = ColumnEditor::Auto, bool readOnly = false);
    // The columns and user fields the transaction control of the code shows.
    virtual void SetupEntryFields();
    // The "Type" choice of items (0) or services (1) in the box, changed only while a new document without
    // lines and charges is entered (ChooseTranType); services while there are item lines go back to
    // items. The pages follow the type: for services the charges page is captioned "Services" and made
    // current, the items page and the itemsOnly_ totals are hidden. Hidden in the accounts edition unless
    // the screen keeps it there.
    DBRadioGroup *addTranType(QWidget *box, bool inAccountsEdition = false);
    void showTranType();
    // The radio's choice through the data module's rule; a refused choice is put back before it is stored.
    void TranTypeChosen();
    QList<QWidget *> itemsOnly_;  // totals shown only for a document of items (the item total ...)
    // The page "Downloads" over the list of drawn documents (the rules fill it, see OpenDocumentsOfOrder),
    // the amounts summed in the footer; the caller adds the grid's columns.
    DataGrid *addDownloadsPage(DataSource &list);
    // A button of the download strip, after those before it; enabled while the document is entered.
    QPushButton *downloadButton(const char *name, const QString &caption);
    // The party the search chose, empty when none (or when the document is not being entered).
    QString pickParty();
    bool editing() const;
    DataSet &Lines() const { return Family().lines(); }
    // A line being entered or changed is given up (before a download).
    void dropPendingLine();
    QHBoxLayout *stripLayout_ = nullptr;

private:
    void onLineEvent(DataEvent event, Field *field);
    bool onGridKey(QKeyEvent *event);
    bool onChargesKey(QKeyEvent *event);
    void takeProducts(const QList<qint32> &keys, qint32 locKey, double quantity);
    double chosenQuantity() const;
    TIvEntrySide side_;
    FunctionLink lineLink_, headerLink_;
    bool taking_ = false;
    bool tranTypeInAccountsEdition_ = false;
    int downloads_ = 0;
};
