#pragma once
// TBankReconExForm (accounts form 418, "Bank Reconciliation"): statement sheets of the bank accounts on
// the master screen's frame. Three pages: the statement lines, the import of a bank spreadsheet, and the
// matching of the statement's open items against the books'. The screen builds and binds the widgets and
// turns each action into one call of TBankStatementData. Main thread only.

#include "accounts/core/ui/BaseMaster.h"
#include "accounts/documents/BankStatementData.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"

class DataGrid;
class DBCalcEdit;
class DBDateEdit;
class QAction;
class QComboBox;
class QSpinBox;
class QStackedWidget;
class QTableWidget;

class TBankReconExForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TBankReconExForm(QWidget *parent = nullptr);
    ~TBankReconExForm() override;

    TBankStatementData data;
    DataSource dsLines, dsBank;
    DataSet cdsSides;

    QPushButton *btnFirst, *btnPrior, *btnNext, *btnLast, *btnPrint, *btnRefresh;
    DBLookupCombo *cmbBank, *cmbOpSide, *cmbBopSide;
    DBDateEdit *edtFromDate, *edtToDate;
    DBCalcEdit *edtOpBalance, *edtBopBalance;
    QLabel *lblSheetNo, *lblClosing, *lblBookClosing, *lblClosed, *lblCurrency, *lblStatus;
    QStackedWidget *pages;
    QWidget *tsLines, *tsImport, *tsReconcile;
    // statement lines
    DataGrid *grdLines;
    QPushButton *btnAdd1, *btnDel1, *btnDeleteAll, *btnResetVerify, *btnReconcile, *btnImport, *btnExport;
    // import
    QPushButton *btnOpen, *btnImportEx, *btnBack;
    QLabel *lblFile;
    QTableWidget *sheetView;
    QComboBox *colPickers[7];
    QSpinBox *spnStartRow;
    // matching
    DataGrid *grdBankOpen, *grdBookOpen;
    QPushButton *btnAutoReconcile, *btnMatch, *btnBack2;
    QAction *actRec, *actRemoveFromList;
    QLabel *lblTotals, *lblSelected;

    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void dsEntryStateChange() override;
    void btnFindClick();
    void btnPrintClick();
    void btnImportClick();
    void btnOpenClick(const QString &fileName = {});
    void btnImportExClick();
    void btnExportClick(const QString &fileName = {});
    void btnReconcileClick();
    void actRecExecute();
    void btnAutoReconcileClick();
    void showMatches(int slno);
    BankImportColumns importColumns() const;
    void UpdateControls();
    // The statement's and the books' closings with their sides, as the sheet holds them now.
    void showClosings();

    Report report;

private:
    void buildLayout();
    // The builders of buildLayout, in the order it calls them: the bar, the sheet's header, the three
    // pages (statement lines, import, matching), the matching's actions and the buttons' clicks.
    void buildNavigationButtons();
    void buildSheetHeader();
    void buildLinesPage();
    void buildImportPage();
    void buildMatchingPage();
    void buildMatchingActions();
    void connectButtons();
    void refreshTotals();
    void showSelected();
    QList<int> itemsOf(DataGrid *grid, DataSet &items) const;
    QList<QList<QVariant>> importRows_;
    DataSetPipeline pipeline_{QStringLiteral("plBankRecon"), data.cdsPrintItems};
};
