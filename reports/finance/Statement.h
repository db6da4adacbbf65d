#pragma once
// TStatementForm (accounts forms 304-308, caption "Statement of Account"): statements of account, ageing,
// the bills due by date and balance lists of one account type (the mode text: "" chosen on the screen,
// "B" banks, "C" cash, "R" receivables, "P" payables). The account list with balances and ticks, the
// statement rows of the ticked accounts ("Transactions") and the log of mailed statements ("Email Sent
// Log"); the run button previews, prints, exports or mails the chosen report. Thin: the rows come from
// StatementData.h, the printouts and the mail run from StatementPrint.h.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/finance/AcBaseRptDlg.h"
#include "reports/finance/StatementPrint.h"
#include "reports/finance/rules/PeriodSelection.h"

#include <memory>

class DataGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;

extern const QString StatementManyAccountsQuestion;
extern const QString NoAccountsSelectedMessage;  // "No Account's Selected"
extern const QString NoRecordsSelectedMessage;   // "No records selected!"
extern const QString CustomFilterMessage;
extern const QString StatementInvalidDateMessage;  // "Invalid Date!"
extern const QString StatementOtherYearMessage;    // "This transaction is not in current financial year!"

class TStatementForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    // Report types (items of cxRgRptType).
    enum {
        kOutstanding,
        kFull,
        kAgeingSummary,
        kAgeingDetailed,
        kDeptSummary,
        kDept,
        kSalesman,
        kBillsDue,
        kBalanceCurrent,
        kBalanceAsOn
    };
    enum { kScreen = 0, kPrinter = 1, kEmail = 2, kExcel = 3 };

    explicit TStatementForm(QWidget *parent = nullptr);
    ~TStatementForm() override;

    QString AcType, StType;
    TStatementPrinter Printer;
    DataSet cdsAcList, cdsLedger, cdsMailLog, cdsBalanceList;
    DataSource dsAcList, dsLedger, dsMailLog, dsBalanceList;
    QList<StatementListAccount> Accounts;
    StatementResult Rows;
    QList<BalanceListRow> BalanceRows;

    QComboBox *cxAcType = nullptr, *cxCmbOutputFormat = nullptr, *cbFilters = nullptr,
              *cxLkpCurrency = nullptr, *cxLkpPeriod = nullptr;
    QButtonGroup *cxRgRptType = nullptr, *cxRgPrintOption = nullptr, *cxRgRef = nullptr, *rgAgCol = nullptr,
                 *cxRgAgRptType = nullptr;
    QCheckBox *cxCBGroup = nullptr, *cxcbPrintLines = nullptr, *cxcbLogo = nullptr, *cxCBStretch = nullptr,
              *cxCBShowCode = nullptr, *cxCbPDCDetails = nullptr, *cxCbShowSalesman = nullptr,
              *cbFilterByCurrency = nullptr, *cxCbSaveReport = nullptr, *cbByDueDate = nullptr,
              *cxCbUpto = nullptr;
    QDoubleSpinBox *cxCurrencyRate = nullptr;
    QSpinBox *edtAg[7] = {};
    QLabel *lblAg[7] = {}, *lblFromDate = nullptr, *lblToDate = nullptr, *lblAccount = nullptr;
    QPlainTextEdit *cxDBBlobEdit1 = nullptr;
    QTabWidget *cxPC = nullptr, *cxPgStOpt = nullptr;
    QWidget *tsAccounts = nullptr, *tsTransactions = nullptr, *tsMailLog = nullptr;
    QWidget *cxTsPg1 = nullptr, *cxTsPgCurrency = nullptr, *cxTsPg3 = nullptr, *cxTsPg4 = nullptr;
    DataGrid *cxgrdAcListDBTableView = nullptr, *cxgrdLedger = nullptr, *cxgrdMailLog = nullptr,
             *cxgrdBalanceList = nullptr;
    QPushButton *cxBtnRefresh = nullptr, *cxbtnSelectAll = nullptr, *cxbtnClearAll = nullptr,
                *btnOpenReport = nullptr, *cxBtnBack = nullptr, *cxBtnOpenVoucher = nullptr,
                *cxBtnBackLog = nullptr, *cxBtnBillwiseAllocation = nullptr, *btnShowAllocations = nullptr;

    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;

    void cxAcTypePropertiesChange();
    void ApplyAccountTypeLayout();
    void cxRgRptTypeClick();
    void cxRgPrintOptionClick();
    void cxCmbOutputFormatPropertiesChange();
    // The option pages the chosen layout shows, and the one in front.
    void showLayoutPages();
    void cbFiltersPropertiesChange();
    void LoadAccountBalanceList(const QString &acType);
    void LoadBalanceListAsOn();
    void ShowPage(QWidget *page);
    void OpenStatementVoucher();
    void BillwiseAllocation();
    void ShowAllocations();
    void SetBucketLimit(int index, int value);  // the chained limits of the Settings page
    void rgAgColClick();

    // Ticked account codes in list order (the first of a merged statement leads).
    QStringList SelectedCodes() const;
    bool tickAccount(const QString &acCode, bool on = true);
    void chooseReportType(int item);
    void chooseOutput(int id);
    StatementOptions statementOptions(StatementKind kind) const;
    StatementLayoutOptions layoutOptions() const;
    AgeingBuckets buckets() const;
    QString lastOutputFile;

private:
    void buildControls();
    // The builders of buildControls, in the order it calls them: the option pages, the right-hand pages,
    // the grids' columns and the controls' events.
    void buildOutputOptionsPage();
    void buildCurrencyPage();
    void buildSettingsPage();
    void buildAgeingOptionsPage();
    void buildAccountsListPage();
    void buildTransactionsPage();
    void buildMailLogPage();
    void buildGridColumns();
    void connectEvents();
    void fillAccounts();
    void loadSelectedReportData();
    void printSelectedReport();
    void mailRun();
    void applyFilter();
    void fillLedgerRows();
    void reopenMailLog();
    const StatementRow *currentRow() const;
    void saveFooter();
    QString layoutFile() const;
    bool validDate(QDateEdit *edit, QDate &last);
    bool flock_ = false;
    bool footerEdited_ = false;
    QList<PeriodRow> periodRows_;
    std::unique_ptr<PeriodSelector> periods_;
    QDate lastFrom_, lastTo_;
};
