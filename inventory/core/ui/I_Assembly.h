#pragma once
// The assembly (form 20213042, code 42, "Assemble / Dismantle"): lines of assembled products with their
// quantity, assembly location and components location; the issued stock derived from the products' bills
// of materials (one signed row per component and one for the product). Saving stores the document and
// moves nothing; Post writes the stock adjustment it generates (code 41) and posts it, in one transaction.
// A plain transaction screen, not an inventory document screen: no charges, totals or barcode box. The
// rules, the save and the posting are the stock documents' (TIvStockDocs, IvStockDocs.h).

#include "accounts/core/ui/BaseTrans.h"

#include "inventory/core/IvDocuments.h"
#include "platform/data/DataSource.h"

class DataGrid;
class QAction;
class QTabWidget;
class TIvLineEntry;

class TI_AssemblyForm : public TBaseTransForm {
    Q_OBJECT
public:
    explicit TI_AssemblyForm(QWidget *parent = nullptr);
    ~TI_AssemblyForm() override;

    // navigation and posting
    QWidget *pnlNavig;
    QPushButton *btnFirst, *btnPrior, *btnNext, *btnLast, *cxBtnPost;
    // header
    DBTextEdit *cxdbtxtAsmNo;
    DBDateEdit *cxdbeAsmDate;
    DBRadioGroup *cxRgAssemble;
    QLabel *lblPosted, *pnlCancelled;
    DBCheckBox *cxdbchkVerified;
    // pages
    QTabWidget *cxPageControl1;
    QWidget *cxTabAssembled, *cxTabIssued;
    DataGrid *cxgrdProdEntry, *cxgrdIssued;
    QPushButton *cxbtnAdd, *cxbtnDel;
    QLabel *lblLocation;
    QComboBox *cxlkpLocation;  // the location new lines take
    DataSource dsSubDetEntry;
    QAction *ProductTransaction1, *ProductQuickInfo1;
    TIvLineEntry *LineEntry;

    // The location box's location, 0 for none.
    qint32 LineLocation() const;
    void SetLineLocation(qint32 locKey);

    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void btnPrintClick() override;
    void dsEntryStateChange() override;
    void cxBtnPostClick();
    void btnFindClick();
    void Navigate(TIvMove move);
    void cxbtnAddClick();
    void cxbtnDelClick();
    void ProductSearch();
    void ShowProductQuickInfo();
    void ShowProductTransactions();

private:
    // The constructor's parts, in the order it runs them.
    void buildToolBar();
    void buildHeader();
    void buildPages();
    void buildLineMenu();
    void connectData();
    void documentShown();
    bool openNumber(qint32 number);
    qint32 shownNumber() const;
    qint32 focusedProduct() const;
    void showResult(const struct TIvSaveResult &result);
    bool closed_ = false;
};
