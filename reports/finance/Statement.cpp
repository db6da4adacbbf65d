/*
 * Produces account statements, ageing reports and balance lists for the accounts ticked in a grid.
 * LoadAccountBalanceList reads the accounts of AcType, the option controls are gathered into
 * option structures when needed, and cxbtnExecuteClick passes the rows read for the ticked codes
 * to Printer or to the mail run. AcType and StType steer which controls show and which reader
 * runs, while Rows and BalanceRows keep the last results for the ledger page and for refiltering.
 * FormShow must run first, as it sets the dates, periods and account type. The flag flock_ keeps
 * the filter combo and the grid's own filters from triggering each other.
 */
#include "reports/finance/Statement.h"

#include "accounts/documents/DataUpdations.h"
#include "accounts/documents/ui/Alloc.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/VoucherDrillDown.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"
#include "shell/dxPrintPreview.h"
#include "shell/uSMTPMailer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

const QString StatementManyAccountsQuestion = QStringLiteral(
    "Selecting multiple account statements can cause considerable amount of time to process this "
    "report!\rAre your sure you want to select multiple accounts?");
const QString NoAccountsSelectedMessage = QStringLiteral("No Account's Selected");
const QString NoRecordsSelectedMessage = QStringLiteral("No records selected!");
const QString CustomFilterMessage =
    QStringLiteral("Please click the filter arrow in a corresponding column header");
const QString StatementInvalidDateMessage = QStringLiteral("Invalid Date!");
const QString StatementOtherYearMessage =
    QStringLiteral("This transaction is not in current financial year!");

namespace {

// The position in this list is the id of the radio button, and the kOutstanding to kBalanceAsOn
// values compared throughout the screen are such ids. kCodes and kCaptions are indexed with the
// same number, so an entry added or moved here must be added or moved in all three.
const QStringList kReportTypes = {QStringLiteral("Outstanding Statement"),
                                  QStringLiteral("Full Statement"),
                                  QStringLiteral("Aging Summary"),
                                  QStringLiteral("Aging Detailed"),
                                  QStringLiteral("Aging - Dept. wise Summary"),
                                  QStringLiteral("Aging - Dept. wise"),
                                  QStringLiteral("Aging - Salesman wise"),
                                  QStringLiteral("Outstanding Bills - Due date wise"),
                                  QStringLiteral("Balance List (current balance)"),
                                  QStringLiteral("Balance List (as on date)")};
// Two pairs of report types share a code: both department reports are "AGDPT" and both balance
// lists are "BAL". StType alone therefore cannot tell them apart; the checked id does, and
// layoutOptions passes it on as deptReport.
const char *const kCodes[] = {"OS", "FS", "AGS", "AGD", "AGDPT", "AGDPT", "AGSM", "OSB", "BAL", "BAL"};
const char *const kCaptions[] = {
    "Outstanding Statement", "Full Statement",   "Ageing Summary",       "Ageing Detailed",
    "Ageing Dept Wise",      "Ageing Dept Wise", "Ageing Salesman Wise", "Outstanding Bills - Due Date Wise",
    "Balance List",          "Balance List"};

// True for receivables and payables taken singly. The combined type "G" is not included, so
// callers that want it too test for it separately.
bool partyType(const QString &t) {
    return t == QLatin1String("R") || t == QLatin1String("P");
}

// Lets the reports follow the order in which the grid is sorted. Only code and name can be passed
// on: a grid sorted by name descending gives NameDesc, while one sorted by any other column, such
// as the sub group, falls back to CodeAsc.
AccountOrder orderOf(const DataGrid *g) {
    const bool desc = g->sortOrder() == Qt::DescendingOrder;
    if (g->sortField() == QLatin1String("AC_NAME"))
        return desc ? AccountOrder::NameDesc : AccountOrder::NameAsc;
    return g->sortField() == QLatin1String("AC_CODE") && desc ? AccountOrder::CodeDesc
                                                              : AccountOrder::CodeAsc;
}

// The default also replaces a value that was stored but is empty, so callers need not handle an
// empty text unless they pass one as the default.
QString setting(const QString &name, const QString &def) {
    QString v;
    ReadLocalSetting(name, def, v);
    return v.isEmpty() ? def : v;
}

// Reads from the "Statement" section with mode "R". Unlike setting(), an empty result is handed
// back as it is, and FormShow checks for that before it uses the layout number.
QString companySetting(const QString &name, const QString &def) {
    QString v;
    AccessCompanySetting(QStringLiteral("Statement"), name, def, QString(), QStringLiteral("R"), v);
    return v;
}

// Mode "W" makes the same routine store the value. It insists on a variable for the result, which
// is not needed here.
void writeCompanySetting(const QString &name, const QString &value) {
    QString v;
    AccessCompanySetting(QStringLiteral("Statement"), name, QString(), value, QStringLiteral("W"), v);
}

}  // namespace

TStatementForm::TStatementForm(QWidget *parent)
    : TAcBaseRptDlgForm(parent),
      cdsAcList(QStringLiteral("cdsAcList")),
      cdsLedger(QStringLiteral("cdsLedger")),
      cdsMailLog(QStringLiteral("cdsMailLog")),
      cdsBalanceList(QStringLiteral("cdsBalanceList")) {
    setWindowTitle(QStringLiteral("Statement of Account"));
    // The field order must match the value order in fillAccounts, because AppendRecord fills the
    // fields by position.
    cdsAcList.FieldDefs() = {InMemoryField("AC_CODE", FieldType::String, 8),
                             InMemoryField("AC_NAME", FieldType::String, 100),
                             InMemoryField("BILL_ALLOCATION", FieldType::String, 1),
                             InMemoryField("L3_NAME", FieldType::String, 100),
                             InMemoryField("SUBGROUP_TYPE", FieldType::String, 1),
                             InMemoryField("GRPTYPE", FieldType::String, 10),
                             InMemoryField("EMAIL", FieldType::String, 40),
                             InMemoryField("CONTACT_PERSON", FieldType::String, 50),
                             InMemoryField("CLIMIT", FieldType::Float),
                             InMemoryField("CR_PERIOD", FieldType::Integer),
                             InMemoryField("SALESMAN_NAME", FieldType::String, 30),
                             InMemoryField("BALANCE", FieldType::Float),
                             InMemoryField("PDCAMOUNT", FieldType::Float),
                             InMemoryField("curbal", FieldType::Float),
                             InMemoryField("ACURBAL", FieldType::Float),
                             InMemoryField("ACURDR_CR", FieldType::String, 1)};
    // ROWNO holds the index of the row in Rows.rows. currentRow uses it to get from a grid row
    // back to the full record, which has many more values than this set shows.
    cdsLedger.FieldDefs() = {InMemoryField("ROWNO", FieldType::Integer),
                             InMemoryField("AC_CODE", FieldType::String, 8),
                             InMemoryField("TRAN_ABBREV", FieldType::String, 3),
                             InMemoryField("VOUCHER_NO", FieldType::Integer),
                             InMemoryField("VOUCHER_DATE", FieldType::Date),
                             InMemoryField("REF_DOC_NO", FieldType::String, 20),
                             InMemoryField("CURRENCY_CODE", FieldType::String, 4),
                             InMemoryField("FC_AMOUNT", FieldType::Float),
                             InMemoryField("NARRATION", FieldType::String, 200),
                             InMemoryField("baldebit", FieldType::Float),
                             InMemoryField("balcredit", FieldType::Float),
                             InMemoryField("balance", FieldType::Float),
                             InMemoryField("baldr_cr", FieldType::String, 1)};
    cdsMailLog.FieldDefs() = {InMemoryField("ID", FieldType::Integer),
                              InMemoryField("STATUS", FieldType::String, 20),
                              InMemoryField("SENT_ON", FieldType::DateTime),
                              InMemoryField("SENT_TO", FieldType::String, 200),
                              InMemoryField("CONTACT_PERSON", FieldType::String, 100),
                              InMemoryField("AC_CODE", FieldType::String, 8),
                              InMemoryField("SENT_FROM", FieldType::String, 100),
                              InMemoryField("CC", FieldType::String, 200),
                              InMemoryField("USER_ID", FieldType::String, 20),
                              InMemoryField("REPORT_TYPE", FieldType::String, 30),
                              InMemoryField("STATUS_MESSAGE", FieldType::String, 200)};
    cdsBalanceList.FieldDefs() = {InMemoryField("AC_CODE", FieldType::String, 8),
                                  InMemoryField("AC_NAME", FieldType::String, 100),
                                  InMemoryField("BALANCE", FieldType::Float)};
    // These sets are display copies filled from results that were already read, so no change log
    // is kept for them.
    for (DataSet *d : {&cdsAcList, &cdsLedger, &cdsMailLog, &cdsBalanceList}) d->SetLogChanges(false);
    // The test looks at the filter combo and the output choice as well as at the row. A change of
    // either one has no effect on the visible rows until applyFilter has them tested again.
    cdsAcList.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        const auto choice = BalanceFilter(cbFilters->currentIndex());
        accept = PassesBalanceFilter(ds.FieldByName(QStringLiteral("BALANCE")).AsCurrency().toDouble(),
                                     choice, SuppressDecimal);
        // With "Email" only accounts with an address remain, together with an active balance condition.
        if (accept && cxRgPrintOption->checkedId() == kEmail && choice != BalanceFilter::All &&
            choice != BalanceFilter::Custom)
            accept = !ds.FieldByName(QStringLiteral("EMAIL")).AsString().trimmed().isEmpty();
    };
    // Data sets are attached to their sources before buildControls runs, because buildGridColumns
    // binds the grids to these sources.
    dsAcList.SetDataSet(&cdsAcList);
    dsLedger.SetDataSet(&cdsLedger);
    dsMailLog.SetDataSet(&cdsMailLog);
    dsBalanceList.SetDataSet(&cdsBalanceList);
    buildControls();
}

// Takes the grids off their data sources first. Qt deletes the child widgets in the base
// destructor, which runs after the form's members are gone, so a grid still bound then would refer
// to a destroyed source.
TStatementForm::~TStatementForm() {
    for (DataGrid *g : {cxgrdAcListDBTableView, cxgrdLedger, cxgrdMailLog, cxgrdBalanceList})
        g->setDataSource(nullptr);
    // Preview tabs show the report objects themselves, so the tabs of each of these reports are
    // closed while the reports still exist.
    for (Report *r : {&Printer.OsReport_Ex, &Printer.OsGroupReport, &Printer.OsBillsRpt,
                      &Printer.rptAgeingSummaryEx, &Printer.rptAgeingSummaryEx3, &Printer.rptAgeingSummaryEx2,
                      &Printer.rptAgeingDetailEx, &Printer.AGReport, &Printer.AGDetailReport,
                      &Printer.AGDeptReport, &Printer.AGSMReport, &Printer.rptBalanceList})
        CloseReportPreviewTabs(r);
}

// Arranges the screen inside the general page of the base dialog. The pages are built first, then
// the grid columns, and the signals are connected last, so the initial values set during
// construction start no handler.
void TStatementForm::buildControls() {
    cxpgRpts->tabBar()->hide();
    auto *body = new QHBoxLayout;

    // Left: report type, layout and the option pages.
    auto *scroll = new QScrollArea(cxtbsGen);
    scroll->setWidgetResizable(true);
    auto *left = new QWidget(scroll);
    auto *leftLayout = new QVBoxLayout(left);
    QGroupBox *box = nullptr;
    QList<int> ids;
    // The ids are passed explicitly and equal the list positions, which is what makes
    // kCodes[checkedId()] valid.
    for (int i = 0; i < kReportTypes.size(); ++i) ids << i;
    cxRgRptType = MakeRadioGroup(left, QStringLiteral("Report Type"), kReportTypes, 1, &box, ids);
    leftLayout->addWidget(box);
    auto *layoutBox = new QGroupBox(QStringLiteral("Layout"), left);
    auto *layoutRow = new QHBoxLayout(layoutBox);
    cxCmbOutputFormat = new QComboBox(layoutBox);
    cxCmbOutputFormat->setObjectName(QStringLiteral("cxCmbOutputFormat"));
    cxCmbOutputFormat->addItems({QStringLiteral("Default"), QStringLiteral("Pre-Printed"),
                                 QStringLiteral("Multi-Currency"), QStringLiteral("Landscape")});
    layoutRow->addWidget(cxCmbOutputFormat);
    leftLayout->addWidget(layoutBox);

    // The pages are built in the order of their tabs. Later code finds a page through indexOf and
    // not by number, as which tabs show depends on the report type and the layout.
    cxPgStOpt = new QTabWidget(left);
    buildOutputOptionsPage();
    buildCurrencyPage();
    buildSettingsPage();
    buildAgeingOptionsPage();
    leftLayout->addWidget(cxPgStOpt);

    // The four ids are named constants given to the group, so code compares with kEmail or kExcel
    // and does not depend on the button positions.
    cxRgPrintOption = MakeRadioGroup(left, QStringLiteral("Output Report to"),
                                     {QStringLiteral("Screen"), QStringLiteral("Printer"),
                                      QStringLiteral("Email"), QStringLiteral("Excel")},
                                     4, &box, {kScreen, kPrinter, kEmail, kExcel});
    leftLayout->addWidget(box);
    cxCbSaveReport = new QCheckBox(QStringLiteral("Save Report"), left);
    cxCbSaveReport->setToolTip(QStringLiteral("Save Report in PDF Format"));
    btnOpenReport = new QPushButton(QStringLiteral("Open Saved Report"), left);
    leftLayout->addWidget(cxCbSaveReport);
    leftLayout->addWidget(btnOpenReport);
    leftLayout->addStretch();
    scroll->setWidget(left);
    body->addWidget(scroll, 1);

    // Right: account type, dates and the three pages.
    auto *right = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    cxAcType = new QComboBox(cxtbsGen);
    cxAcType->setObjectName(QStringLiteral("cxAcType"));
    top->addWidget(cxAcType);
    // The base's date row moves into this bar; its own captions give way to the screen's.
    for (QLabel *l : cxtbsGen->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) l->hide();
    lblFromDate = new QLabel(QStringLiteral("From"), cxtbsGen);
    lblToDate = new QLabel(QStringLiteral("As on"), cxtbsGen);
    cxLkpPeriod = new QComboBox(cxtbsGen);
    cxLkpPeriod->setObjectName(QStringLiteral("cxLkpPeriod"));
    cxCbUpto = new QCheckBox(QStringLiteral("Upto"), cxtbsGen);
    cxCbUpto->setChecked(true);
    for (QWidget *w : {static_cast<QWidget *>(lblFromDate), static_cast<QWidget *>(cxdeFrmDate),
                       static_cast<QWidget *>(lblToDate), static_cast<QWidget *>(cxdeToDate),
                       static_cast<QWidget *>(cxLkpPeriod), static_cast<QWidget *>(cxCbUpto)})
        top->addWidget(w);
    top->addStretch();
    right->addLayout(top);

    cxPC = new QTabWidget(cxtbsGen);
    cxPC->setObjectName(QStringLiteral("cxPC"));
    buildAccountsListPage();
    buildTransactionsPage();
    buildMailLogPage();
    right->addWidget(cxPC, 1);
    body->addLayout(right, 3);
    GenLayout->addLayout(body, 1, 0, 1, -1);

    buildGridColumns();
    connectEvents();
}

void TStatementForm::buildOutputOptionsPage() {
    QGroupBox *box = nullptr;
    cxTsPg1 = new QWidget;
    auto *opt = new QVBoxLayout(cxTsPg1);
    cxCBGroup = new QCheckBox(QStringLiteral("Merge Statements"), cxTsPg1);
    cxCBGroup->setToolTip(QStringLiteral(
        "Use this option to merge multiple account statements and show in a single statement"));
    cxcbPrintLines = new QCheckBox(QStringLiteral("Print Lines"), cxTsPg1);
    cxcbLogo = new QCheckBox(QStringLiteral("Print Company Name && Address"), cxTsPg1);
    cxcbLogo->setChecked(true);
    cxCBStretch = new QCheckBox(QStringLiteral("Stretch if column width does not fit"), cxTsPg1);
    cxCBStretch->setChecked(true);
    cxCBShowCode = new QCheckBox(QStringLiteral("Show A/c Code"), cxTsPg1);
    cxCbPDCDetails = new QCheckBox(QStringLiteral("Hide PDC Details"), cxTsPg1);
    cxCbPDCDetails->setChecked(true);
    cxCbShowSalesman = new QCheckBox(QStringLiteral("Show Salesman Name"), cxTsPg1);
    for (QCheckBox *c :
         {cxCBGroup, cxcbPrintLines, cxcbLogo, cxCBStretch, cxCBShowCode, cxCbPDCDetails, cxCbShowSalesman})
        opt->addWidget(c);
    cxCBShowCode->hide();
    cxRgRef =
        MakeRadioGroup(cxTsPg1, QStringLiteral("Show Transaction Field "),
                       {QStringLiteral("Ref#1"), QStringLiteral("Ref#2"), QStringLiteral("None")}, 3, &box);
    opt->addWidget(box);
    opt->addStretch();
    cxPgStOpt->addTab(cxTsPg1, QStringLiteral("Output Options"));
}

void TStatementForm::buildCurrencyPage() {
    cxTsPgCurrency = new QWidget;
    auto *cur = new QGridLayout(cxTsPgCurrency);
    cxLkpCurrency = new QComboBox(cxTsPgCurrency);
    cxLkpCurrency->setObjectName(QStringLiteral("cxLkpCurrency"));
    cxCurrencyRate = new QDoubleSpinBox(cxTsPgCurrency);
    cxCurrencyRate->setDecimals(5);
    cxCurrencyRate->setRange(0, 1e9);
    cxCurrencyRate->setValue(1);
    cbFilterByCurrency = new QCheckBox(QStringLiteral("Filter Transactions by Currency"), cxTsPgCurrency);
    cur->addWidget(new QLabel(QStringLiteral("Currency"), cxTsPgCurrency), 0, 0);
    cur->addWidget(cxLkpCurrency, 0, 1);
    cur->addWidget(new QLabel(QStringLiteral("Rate"), cxTsPgCurrency), 1, 0);
    cur->addWidget(cxCurrencyRate, 1, 1);
    cur->addWidget(cbFilterByCurrency, 2, 0, 1, 2);
    cur->setRowStretch(3, 1);
    cxPgStOpt->addTab(cxTsPgCurrency, QStringLiteral("Currency"));
}

// Builds the ageing limits and the footer text. The limits start as 30, 60, 90 and 120 days for
// the five-column form, and 150 and 180 are prepared for the seven-column one.
void TStatementForm::buildSettingsPage() {
    QGroupBox *box = nullptr;
    cxTsPg3 = new QWidget;
    auto *set = new QVBoxLayout(cxTsPg3);
    auto *agBox = new QGroupBox(QStringLiteral("Aging "), cxTsPg3);
    auto *ag = new QGridLayout(agBox);
    const char *labels[] = {"0  -", "31 -", "61 -", "91 -", "Above", "121 -", "Above"};
    const int values[] = {30, 60, 90, 120, 120, 150, 180};
    // These lower bounds hold until the first change of a limit. From then on SetBucketLimit
    // raises the minimum of each following box to one day above the limit before it; only the
    // first box keeps its 15.
    const int minima[] = {15, 60, 90, 120, 120, 150, 180};
    for (int i = 0; i < 7; ++i) {
        lblAg[i] = new QLabel(QString::fromLatin1(labels[i]), agBox);
        edtAg[i] = new QSpinBox(agBox);
        edtAg[i]->setObjectName(QStringLiteral("edtAg%1").arg(i + 1));
        edtAg[i]->setRange(minima[i], 9999);
        edtAg[i]->setValue(values[i]);
        ag->addWidget(lblAg[i], i, 0);
        ag->addWidget(edtAg[i], i, 1);
    }
    // These two boxes repeat the limit before them for the "Above" column and are not typed into.
    // Box 4 becomes an ordinary limit with seven columns, when rgAgColClick unlocks it; box 6
    // stays a repetition.
    edtAg[4]->setReadOnly(true);
    edtAg[6]->setReadOnly(true);
    // The two extra rows belong to the seven-column form, and rgAgColClick shows them when it is
    // chosen.
    for (int i : {5, 6}) {
        lblAg[i]->hide();
        edtAg[i]->hide();
    }
    rgAgCol =
        MakeRadioGroup(agBox, QString(), {QStringLiteral("5 Columns"), QStringLiteral("7 Columns")}, 2, &box);
    ag->addWidget(box, 7, 0, 1, 2);
    cbByDueDate = new QCheckBox(QStringLiteral("by Due date"), agBox);
    ag->addWidget(cbByDueDate, 8, 0, 1, 2);
    set->addWidget(agBox);
    set->addWidget(new QLabel(QStringLiteral("Statement Footer"), cxTsPg3));
    cxDBBlobEdit1 = new QPlainTextEdit(cxTsPg3);
    cxDBBlobEdit1->setObjectName(QStringLiteral("cxDBBlobEdit1"));
    set->addWidget(cxDBBlobEdit1);
    cxPgStOpt->addTab(cxTsPg3, QStringLiteral("Settings"));
}

void TStatementForm::buildAgeingOptionsPage() {
    QGroupBox *box = nullptr;
    cxTsPg4 = new QWidget;
    auto *o4 = new QVBoxLayout(cxTsPg4);
    cxRgAgRptType = MakeRadioGroup(
        cxTsPg4, QStringLiteral("Report Type"),
        {QStringLiteral("As on any date - Landscape"), QStringLiteral("As on any date - Potrait"),
         QStringLiteral("As on Current date - Potrait")},
        1, &box);
    o4->addWidget(box);
    o4->addStretch();
    cxPgStOpt->addTab(cxTsPg4, QStringLiteral("Options"));
}

// Puts two grids on the same page: the account list and the balance list as on a date. One is
// shown at a time, and the second stays hidden until LoadBalanceListAsOn has filled it.
void TStatementForm::buildAccountsListPage() {
    tsAccounts = new QWidget;
    auto *acl = new QVBoxLayout(tsAccounts);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("Show"), tsAccounts));
    cbFilters = new QComboBox(tsAccounts);
    cbFilters->setObjectName(QStringLiteral("cbFilters"));
    // The entries stand in the order of the BalanceFilter values, because the combo's index is
    // cast directly to that type in the filter and when a balance list is printed.
    cbFilters->addItems({QStringLiteral("All"), QStringLiteral("Debit Balance"),
                         QStringLiteral("Credit Balance"), QStringLiteral("Debit or Credit Balance"),
                         QStringLiteral("Zero Balance"), QStringLiteral("Custom")});
    filterRow->addWidget(cbFilters);
    cxBtnRefresh = new QPushButton(QStringLiteral("Refresh"), tsAccounts);
    cxbtnSelectAll = new QPushButton(QStringLiteral("Select all"), tsAccounts);
    cxbtnClearAll = new QPushButton(QStringLiteral("Clear all"), tsAccounts);
    for (QPushButton *b : {cxBtnRefresh, cxbtnSelectAll, cxbtnClearAll}) filterRow->addWidget(b);
    filterRow->addStretch();
    acl->addLayout(filterRow);
    cxgrdAcListDBTableView = new DataGrid(tsAccounts);
    cxgrdAcListDBTableView->setObjectName(QStringLiteral("cxgrdAcListDBTableView"));
    acl->addWidget(cxgrdAcListDBTableView, 1);
    cxgrdBalanceList = new DataGrid(tsAccounts);
    cxgrdBalanceList->setObjectName(QStringLiteral("cxgrdBalanceList"));
    cxgrdBalanceList->hide();
    acl->addWidget(cxgrdBalanceList, 1);
    cxPC->addTab(tsAccounts, QStringLiteral("Accounts List"));
}

void TStatementForm::buildTransactionsPage() {
    tsTransactions = new QWidget;
    auto *trl = new QVBoxLayout(tsTransactions);
    lblAccount = new QLabel(tsTransactions);
    trl->addWidget(lblAccount);
    cxgrdLedger = new DataGrid(tsTransactions);
    cxgrdLedger->setObjectName(QStringLiteral("cxgrdLedger"));
    trl->addWidget(cxgrdLedger, 1);
    auto *trButtons = new QHBoxLayout;
    cxBtnBillwiseAllocation = new QPushButton(QStringLiteral("Billwise Allocation"), tsTransactions);
    cxBtnBack = new QPushButton(QStringLiteral("Back"), tsTransactions);
    cxBtnOpenVoucher = new QPushButton(QStringLiteral("Open Voucher"), tsTransactions);
    btnShowAllocations = new QPushButton(QStringLiteral("Show Allocations"), tsTransactions);
    for (QPushButton *b : {cxBtnBillwiseAllocation, cxBtnBack, cxBtnOpenVoucher, btnShowAllocations})
        trButtons->addWidget(b);
    trButtons->addStretch();
    trl->addLayout(trButtons);
    cxPC->addTab(tsTransactions, QStringLiteral("Transactions"));
}

void TStatementForm::buildMailLogPage() {
    tsMailLog = new QWidget;
    auto *mll = new QVBoxLayout(tsMailLog);
    cxgrdMailLog = new DataGrid(tsMailLog);
    cxgrdMailLog->setObjectName(QStringLiteral("cxgrdMailLog"));
    mll->addWidget(cxgrdMailLog, 1);
    cxBtnBackLog = new QPushButton(QStringLiteral("Back"), tsMailLog);
    mll->addWidget(cxBtnBackLog, 0, Qt::AlignLeft);
    cxPC->addTab(tsMailLog, QStringLiteral("Email Sent Log"));
}

// Binds the four grids and defines their columns once, at construction. Number formats are added
// later by FormShow and LoadAccountBalanceList, since they depend on the decimals of the active
// base currency.
void TStatementForm::buildGridColumns() {
    DataGrid *g = cxgrdAcListDBTableView;
    g->setDataSource(&dsAcList);
    g->addColumn(QStringLiteral("AC_CODE"), QStringLiteral("A/c Code"));
    g->addColumn(QStringLiteral("AC_NAME"), QStringLiteral("A/c Name"));
    g->addColumn(QStringLiteral("CLIMIT"), QStringLiteral("Credit Limit"));
    g->addColumn(QStringLiteral("CR_PERIOD"), QStringLiteral("Credit Period"));
    g->addColumn(QStringLiteral("SALESMAN_NAME"), QStringLiteral("Salesman"));
    g->addColumn(QStringLiteral("L3_NAME"), QStringLiteral("Sub Group"));
    g->addColumn(QStringLiteral("EMAIL"), QStringLiteral("Email")).visible = false;
    GridColumn &bal = g->addColumn(QStringLiteral("ACURBAL"), QStringLiteral("Current Balance"));
    bal.footerSummary = SummaryKind::Sum;
    bal.footerField = QStringLiteral("BALANCE");  // the sizes total as the signed balances they show
    g->addColumn(QStringLiteral("ACURDR_CR"), QStringLiteral(" "));
    // These columns stay hidden but are part of the grid, so columnByField can find BALANCE when
    // the formats are set.
    for (const char *f : {"GRPTYPE", "BALANCE", "CONTACT_PERSON", "PDCAMOUNT"})
        g->addColumn(QString::fromLatin1(f)).visible = false;
    for (int i = 0; i < g->columnCount(); ++i) g->column(i).readOnly = true;
    g->columnsChanged();
    g->setSelectionColumn(true);
    // Ticks are tied to AC_CODE as the key of a row. SelectedCodes turns the ticked records back
    // into such codes for the readers.
    g->setKeyFieldName(QStringLiteral("AC_CODE"));
    g->setMultiSelect(true);
    g->setFindPanelVisible(true);
    g->setFooterVisible(true);
    g->setHeaderFiltersEnabled(true);
    g->setSortColumn(QStringLiteral("AC_CODE"));
    // Marks an account in red when its balance is above its credit limit: a limit of 5000 with a
    // balance of 6200 is marked, one with exactly 5000 is not. A limit of 0 counts as no limit.
    g->addRowStyle({[](const GridRow &r) {
                        const double limit = r.value(QStringLiteral("CLIMIT")).toDouble();
                        return limit > 0 && r.value(QStringLiteral("ACURBAL")).toDouble() > limit;
                    },
                    QColor(), QColor(Qt::red), false});

    DataGrid *b = cxgrdBalanceList;
    b->setDataSource(&dsBalanceList);
    b->addColumn(QStringLiteral("AC_CODE"), QStringLiteral("A/c Code"));
    b->addColumn(QStringLiteral("AC_NAME"), QStringLiteral("A/c Name"));
    b->addColumn(QStringLiteral("BALANCE"), QStringLiteral("Balance")).footerSummary = SummaryKind::Sum;
    b->columnsChanged();
    b->setFooterVisible(true);

    DataGrid *l = cxgrdLedger;
    l->setDataSource(&dsLedger);
    const std::pair<const char *, const char *> ledgerCols[] = {
        {"TRAN_ABBREV", "  "},      {"VOUCHER_NO", "Vch#"},    {"VOUCHER_DATE", "Date"},
        {"REF_DOC_NO", "Ref#"},     {"CURRENCY_CODE", "Cur."}, {"FC_AMOUNT", "Bill Amount"},
        {"NARRATION", "Narration"}, {"baldebit", "Debit"},     {"balcredit", "Credit"}};
    for (const auto &[f, c] : ledgerCols) {
        GridColumn &col = l->addColumn(QString::fromLatin1(f), QString::fromLatin1(c));
        col.readOnly = true;
        // The test is on the lower-case first letter, which only baldebit and balcredit have in
        // this list. Those two get a total; a new column whose field starts with "b" would get one
        // as well.
        if (f[0] == 'b')
            col.footerSummary = SummaryKind::Sum;
    }
    l->columnsChanged();
    l->setFooterVisible(true);

    DataGrid *m = cxgrdMailLog;
    m->setDataSource(&dsMailLog);
    const std::pair<const char *, const char *> logCols[] = {{"STATUS", "Status"},
                                                             {"SENT_ON", "Sent On"},
                                                             {"SENT_TO", "Sent To"},
                                                             {"CONTACT_PERSON", "Contact Person"},
                                                             {"AC_CODE", "A/c Code"},
                                                             {"SENT_FROM", "Sent From"},
                                                             {"CC", "CC"},
                                                             {"USER_ID", "User ID"},
                                                             {"REPORT_TYPE", "Report Type"},
                                                             {"STATUS_MESSAGE", "Status Message"}};
    for (const auto &[f, c] : logCols)
        m->addColumn(QString::fromLatin1(f), QString::fromLatin1(c)).readOnly = true;
    m->columnsChanged();
}

// Handlers that can fail are wrapped in RunHandler so that no exception leaves a slot. Where a
// signal also fires for changes made by code, the handler is guarded by a flag, or the code that
// makes the change blocks the signal.
void TStatementForm::connectEvents() {
    connect(cxRgRptType, &QButtonGroup::idClicked, this,
            [this] { RunHandler([this] { cxRgRptTypeClick(); }); });
    connect(cxRgPrintOption, &QButtonGroup::idClicked, this,
            [this] { RunHandler([this] { cxRgPrintOptionClick(); }); });
    // activated fires only when the user picks an entry, so filling the combo and preselecting a
    // type in FormShow starts no reload.
    connect(cxAcType, &QComboBox::activated, this,
            [this] { RunHandler([this] { cxAcTypePropertiesChange(); }); });
    connect(cxCmbOutputFormat, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cxCmbOutputFormatPropertiesChange(); }); });
    connect(cbFilters, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cbFiltersPropertiesChange(); }); });
    // A click on the merge box puts the layout back to Default. If another layout was chosen, the
    // index change then runs the layout handler, which shows the option pages of the default
    // layout again.
    connect(cxCBGroup, &QCheckBox::clicked, this, [this] {
        RunHandler([this] { cxCmbOutputFormat->setCurrentIndex(StatementLayoutOptions::Default); });
    });
    connect(cxCBStretch, &QCheckBox::clicked, this, [this](bool on) {
        WriteLocalSetting(QStringLiteral("StretchColumn"), on ? QStringLiteral("Y") : QStringLiteral("N"));
    });
    // Stored at the moment of the click and read back by FormShow. A choice made by code through
    // setChecked emits no idClicked, so the field preset for pre-printed layouts or bank accounts
    // does not replace the user's stored one.
    connect(cxRgRef, &QButtonGroup::idClicked, this,
            [](int id) { WriteLocalSetting(QStringLiteral("RefField"), QString::number(id)); });
    // The rate travels as the data of the currency entry. One that is zero or missing leaves the
    // typed rate alone, as a statement cannot be converted with it.
    connect(cxLkpCurrency, &QComboBox::activated, this, [this] {
        const double rate = cxLkpCurrency->currentData().toDouble();
        if (rate > 0)
            cxCurrencyRate->setValue(rate);
    });
    // Boxes 0 to 5 are connected; the last one has no successor to update. Each handler sets the
    // next box, whose own signal then carries the change further down the chain.
    for (int i = 0; i < 6; ++i)
        connect(edtAg[i], &QSpinBox::valueChanged, this, [this, i](int v) { SetBucketLimit(i, v); });
    connect(rgAgCol, &QButtonGroup::idClicked, this, [this] { RunHandler([this] { rgAgColClick(); }); });
    // Marks the footer as changed on any edit. Loading the text sets the mark too, so FormShow
    // clears it right after filling the box.
    connect(cxDBBlobEdit1, &QPlainTextEdit::textChanged, this, [this] { footerEdited_ = true; });
    bindClick(cxBtnRefresh, [this] { LoadAccountBalanceList(AcType); });
    bindClick(cxbtnSelectAll, [this] { cxgrdAcListDBTableView->setAllChecked(true); });
    bindClick(cxbtnClearAll, [this] { cxgrdAcListDBTableView->setAllChecked(false); });
    bindClick(btnOpenReport, [this] { OpenSavedReport(this); });
    bindClick(cxBtnBack, [this] { cxPC->setCurrentWidget(tsAccounts); });
    bindClick(cxBtnBackLog, [this] { cxPC->setCurrentWidget(tsAccounts); });
    bindClick(cxBtnOpenVoucher, [this] { OpenStatementVoucher(); });
    bindClick(cxBtnBillwiseAllocation, [this] { BillwiseAllocation(); });
    bindClick(btnShowAllocations, [this] { ShowAllocations(); });
    connect(cxgrdLedger, &DataGrid::rowDoubleClicked, this,
            [this] { RunHandler([this] { OpenStatementVoucher(); }); });
    // A double click leads to the transactions only for the two statement types, because the
    // ledger page can read nothing else, and only when AccountsLinked is set.
    connect(cxgrdAcListDBTableView, &DataGrid::rowDoubleClicked, this, [this] {
        RunHandler([this] {
            const int item = cxRgRptType->checkedId();
            if (AccountsLinked && (item == kOutstanding || item == kFull))
                cxPC->setCurrentWidget(tsTransactions);
        });
    });
    // Shows "Custom" in the combo while a column header filter is active and "All" once it is
    // gone. The combo's signal is blocked because its handler would show the hint for "Custom"
    // and, for "All", clear the filters again.
    connect(cxgrdAcListDBTableView, &DataGrid::filterChanged, this, [this] {
        if (flock_)
            return;
        const QSignalBlocker block(cbFilters);
        cbFilters->setCurrentIndex(cxgrdAcListDBTableView->filterActive() ? int(BalanceFilter::Custom)
                                                                          : int(BalanceFilter::All));
    });
    connect(cxPC, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { ShowPage(cxPC->currentWidget()); }); });
    connect(cxdeFrmDate, &QDateEdit::editingFinished, this,
            [this] { RunHandler([this] { validDate(cxdeFrmDate, lastFrom_); }); });
    connect(cxdeToDate, &QDateEdit::editingFinished, this,
            [this] { RunHandler([this] { validDate(cxdeToDate, lastTo_); }); });
    // Choosing a period sets both dates from it. The handler does nothing before FormShow has
    // created the selector, and nothing for the outstanding statement, which works with a single
    // as-on date.
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this, [this] {
        RunHandler([this] {
            if (!periods_ || cxLkpPeriod->currentIndex() < 0 || cxRgRptType->checkedId() == kOutstanding)
                return;
            periods_->upto = cxCbUpto->isChecked();
            periods_->applyPeriod(cxLkpPeriod->currentData().toInt());
            cxdeFrmDate->setDate(periods_->fromDate);
            cxdeToDate->setDate(periods_->toDate);
            // The dates set here become the ones validDate falls back to after a wrong entry.
            lastFrom_ = periods_->fromDate;
            lastTo_ = periods_->toDate;
        });
    });
    // Recomputes the range of the chosen period when "Upto" changes. The new state is handed to
    // the selector first, and the dates are then read from it.
    connect(cxCbUpto, &QCheckBox::toggled, this, [this] {
        RunHandler([this] {
            if (periods_ && cxLkpPeriod->currentIndex() >= 0 && cxRgRptType->checkedId() != kOutstanding) {
                periods_->setUpto(cxCbUpto->isChecked());
                cxdeFrmDate->setDate(periods_->fromDate);
                cxdeToDate->setDate(periods_->toDate);
            }
        });
    });
}

// Restores the stored choices, then sets the dates, periods and account type, and finally picks a
// report type and loads the accounts. The controls come before the load because the list is read
// in the order of the restored grid layout and filtered by what the controls say.
void TStatementForm::FormShow() {
    cxgrdAcListDBTableView->restoreLayout(layoutFile(), QStringLiteral("cxgrdAcListDBTableView"));
    // The mail log page appears only with output to email, so it starts hidden.
    // cxRgPrintOptionClick shows and enables it.
    tsMailLog->setEnabled(false);
    cxPC->setTabVisible(cxPC->indexOf(tsMailLog), false);
    cxCBStretch->setChecked(setting(QStringLiteral("StretchColumn"), QStringLiteral("Y")) ==
                            QLatin1String("Y"));
    bool ok = false;
    const int ref = setting(QStringLiteral("RefField"), QStringLiteral("0")).toInt(&ok);
    // Anything that is not a number from 0 to 2 selects the first button: "5" or "x" both give
    // "Ref#1". The check is needed because button() returns null for an unknown id.
    cxRgRef->button(ok && ref >= 0 && ref <= 2 ? ref : 0)->setChecked(true);
    setWindowTitle(QStringLiteral("Outstanding Statement"));
    const QString layout = companySetting(QStringLiteral("Key#2"), QString());
    // The stored text must be all digits and below the number of layouts. With four entries, "3"
    // is taken and "4" is ignored, which leaves the combo as it was.
    if (!layout.isEmpty() && IsAllDigits(layout) && layout.toInt() < cxCmbOutputFormat->count())
        cxCmbOutputFormat->setCurrentIndex(layout.toInt());
    cxCbShowSalesman->setChecked(companySetting(QStringLiteral("Key#3"), QStringLiteral("True")) ==
                                 QLatin1String("True"));
    // Called directly, because setCurrentIndex emits nothing when the stored layout is already the
    // current one, and the option pages would then not be arranged.
    cxCmbOutputFormatPropertiesChange();
    cxPgStOpt->setCurrentIndex(0);
    const int dec = ActiveBaseDecimals();
    for (const char *f : {"ACURBAL", "CLIMIT", "BALANCE"})
        if (GridColumn *c = cxgrdAcListDBTableView->columnByField(QString::fromLatin1(f)))
            c->displayFormat = GetBracketFormat(dec);
    for (const char *f : {"baldebit", "balcredit", "FC_AMOUNT"})
        if (GridColumn *c = cxgrdLedger->columnByField(QString::fromLatin1(f))) {
            c->displayFormat = GetBracketFormat(dec);
            c->footerFormat = GetDecimalFormat(dec);
        }
    cxgrdLedger->columnsChanged();

    // The hint of the screen can fix the account type it was opened for. An empty hint means that
    // the user chooses it, and the combo further down is filled for that case.
    AcType = hintOf(this);
    cxPgStOpt->setTabVisible(cxPgStOpt->indexOf(cxTsPg4), false);
    const FinYearContext year = ActiveFinYear();
    try {
        // Brings the working date into the active year. For a year from 1 January to 31 December,
        // a working date of 3 February of the next year gives 31 December, and an invalid or
        // earlier one gives 1 January.
        QDate from = year.startDate, to = WorkingDate;
        if (!to.isValid() || to < from)
            to = from;
        if (to > year.endDate)
            to = year.endDate;
        cxdeFrmDate->setDate(from);
        cxdeToDate->setDate(to);
        lastFrom_ = from;
        lastTo_ = to;
        const StatementScreenSetup setup = ReadStatementScreenSetup();
        const QStringList &types = setup.accountTypes;
        periodRows_ = setup.periods;
        cxDBBlobEdit1->setPlainText(setup.footer);
        // setPlainText has just fired textChanged and set the mark. Without this reset, saveFooter
        // would write the unchanged footer back on the next run or on closing.
        footerEdited_ = false;
        cxLkpCurrency->clear();
        for (const auto &[code, rate] : setup.currencies) cxLkpCurrency->addItem(code, rate);
        cxLkpCurrency->setCurrentIndex(cxLkpCurrency->findText(ActiveBaseCurrency()));
        // The base currency has been preselected by code, which does not fire activated, so its
        // rate is set here by hand.
        cxCurrencyRate->setValue(1);
        periods_ = std::make_unique<PeriodSelector>(periodRows_, PeriodSelector::YearStart::Session,
                                                    year.startDate, year.endDate, WorkingDate);
        {
            // Blocked so that the preselected period does not replace the dates set above: the
            // screen opens with the range from the year start to the working date, whatever month
            // the combo shows.
            const QSignalBlocker block(cxLkpPeriod);
            cxLkpPeriod->clear();
            for (const PeriodRow &p : periodRows_) cxLkpPeriod->addItem(p.monthYear(), p.period);
            const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
            int pick = -1;
            for (int i = 0; i < periodRows_.size(); ++i)
                if (periodRows_[i].startDate == first)
                    pick = i;
            // When no period starts in the current month, the last one is taken if the month lies
            // at or after the year start, and the first one if it lies before it. With twelve
            // periods that is index 11 or 0. An empty list leaves -1, meaning no choice.
            if (pick < 0 && !periodRows_.isEmpty())
                pick = first >= year.startDate ? int(periodRows_.size()) - 1 : 0;
            cxLkpPeriod->setCurrentIndex(pick);
        }
        cxAcType->setVisible(AccountsLinked && AcType.isEmpty());
        if (AcType.isEmpty()) {
            static const QList<std::pair<const char *, const char *>> names = {
                {"A", "Assets"}, {"B", "Bank"},      {"C", "Cash"}, {"R", "Receivables"}, {"P", "Payables"},
                {"O", "Others"}, {"E", "Employees"}, {"N", "N/A"},  {"T", "Tax"}};
            const QSignalBlocker block(cxAcType);
            cxAcType->clear();
            // The entries follow the order of the types that were read. A type without a name in
            // the table is left out, and the combined "G" is added at the end.
            for (const QString &t : types)
                for (const auto &[code, name] : names)
                    if (t == QLatin1String(code))
                        cxAcType->addItem(QString::fromLatin1(name), t);
            cxAcType->addItem(QStringLiteral("Receivables & Payables"), QStringLiteral("G"));
            // With no type given, the screen starts on receivables. AcType is set directly and
            // does not depend on the combo, so it holds "R" even if that entry is not in the list.
            AcType = QStringLiteral("R");
            cxAcType->setCurrentIndex(cxAcType->findData(AcType));
        }
        ApplyAccountTypeLayout();
    } catch (const std::exception &) {
        // The screen opens with what was set.
    }
    // Outside the try block on purpose of order: the report type and the account list are set up
    // even when one of the reads above failed. Party accounts start with the outstanding
    // statement, other types with the full one.
    chooseReportType(partyType(AcType) || AcType == QLatin1String("G") ? kOutstanding : kFull);
    LoadAccountBalanceList(AcType);
}

// Writes the footer only after an edit. It is called at the start of each run and on closing, so a
// printed statement and the stored footer agree.
void TStatementForm::saveFooter() {
    if (!footerEdited_)
        return;
    WriteStatementFooter(cxDBBlobEdit1->toPlainText());
    footerEdited_ = false;
}

QString TStatementForm::layoutFile() const {
    return QDir(UserDocumentsFolder).filePath(QStringLiteral("SA01.ini"));
}

// Stores the grid layout, the footer and the two company settings before the data sets are closed.
// FormShow reads the same keys and the same layout file on the next opening.
void TStatementForm::FormClose() {
    cxgrdAcListDBTableView->saveLayout(layoutFile(), QStringLiteral("cxgrdAcListDBTableView"));
    saveFooter();
    writeCompanySetting(QStringLiteral("Key#2"), QString::number(cxCmbOutputFormat->currentIndex()));
    writeCompanySetting(QStringLiteral("Key#3"),
                        cxCbShowSalesman->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
    for (DataSet *d : {&cdsAcList, &cdsLedger, &cdsMailLog, &cdsBalanceList}) d->Close();
}

// Leaves the transactions page first, which closes the ledger rows of the old type. The accounts
// are then read for the new type, and the report type changes only if the checked one is not the
// default for it.
void TStatementForm::cxAcTypePropertiesChange() {
    const QString type = cxAcType->currentData().toString();
    cxPC->setCurrentWidget(tsAccounts);
    AcType = type;
    LoadAccountBalanceList(AcType);
    const int want = partyType(type) || type == QLatin1String("G") ? kOutstanding : kFull;
    if (cxRgRptType->checkedId() != want)
        chooseReportType(want);
    ApplyAccountTypeLayout();
}

// Fits the report types, columns and output choice to AcType. Outstanding statements exist for R,
// P and G, and the ageing and bill reports for R and P only. The full statement and the balance
// lists are not touched here and so remain available for each type.
void TStatementForm::ApplyAccountTypeLayout() {
    const bool party = partyType(AcType);
    const bool partyOrBoth = party || AcType == QLatin1String("G");
    cxRgRptType->button(kOutstanding)->setVisible(partyOrBoth);
    for (int i = kAgeingSummary; i <= kBillsDue; ++i) cxRgRptType->button(i)->setVisible(party);
    cxgrdAcListDBTableView->setColumnVisible(QStringLiteral("SALESMAN_NAME"), AcType == QLatin1String("R"));
    cxgrdAcListDBTableView->setColumnVisible(QStringLiteral("CLIMIT"), partyOrBoth);
    cxgrdAcListDBTableView->setColumnVisible(QStringLiteral("CR_PERIOD"), partyOrBoth);
    // Bank accounts preselect the button with id 2, "None", so their statements show no reference
    // field unless the user picks one again.
    if (AcType == QLatin1String("B"))
        cxRgRef->button(2)->setChecked(true);
    // Output goes back to the screen because email depends on the account type. The handler is
    // called by hand, as setChecked emits no idClicked.
    cxRgPrintOption->button(kScreen)->setChecked(true);
    cxRgPrintOptionClick();
    // Other account types have only the full statement, so it is chosen outright. For party types
    // just the code is set, which matches the button that both callers take care of.
    if (!partyOrBoth) {
        StType = QStringLiteral("FS");
        chooseReportType(kFull);
    } else {
        StType = QStringLiteral("OS");
    }
}

// Does in code what a click does: checks the button and then runs the click handler, since
// setChecked alone would leave StType and the controls unchanged.
void TStatementForm::chooseReportType(int item) {
    if (QAbstractButton *b = cxRgRptType->button(item))
        b->setChecked(true);
    cxRgRptTypeClick();
}

void TStatementForm::chooseOutput(int id) {
    cxRgPrintOption->button(id)->setChecked(true);
    cxRgPrintOptionClick();
}

// Derives StType and the window title from the checked button, then arranges the controls for it.
// Everything that an earlier type may have locked is unlocked first and locked again below where
// needed, so the result does not depend on which type was active before. It is also run again by
// cxbtnExecuteClick just before a report is made.
void TStatementForm::cxRgRptTypeClick() {
    const int item = cxRgRptType->checkedId();
    // checkedId is -1 while no button is checked, and that must not be used as an index into
    // kCodes.
    if (item < 0)
        return;
    StType = QString::fromLatin1(kCodes[item]);
    setWindowTitle(QString::fromLatin1(kCaptions[item]));
    cxdeToDate->setEnabled(true);
    cxdeToDate->setReadOnly(false);
    cxbtnSelectAll->setEnabled(true);
    cxbtnClearAll->setEnabled(true);
    const bool full = item == kFull;
    // Only the full statement covers a range; the other types work as on one date, so the start
    // date and its caption are hidden for them.
    for (QWidget *w : {static_cast<QWidget *>(lblFromDate), static_cast<QWidget *>(cxdeFrmDate)})
        w->setVisible(full);
    cxLkpPeriod->setVisible(full || (item >= kDeptSummary && item <= kSalesman && cxLkpPeriod->isVisible()));
    cxCbUpto->setVisible(cxLkpPeriod->isVisible());
    lblToDate->setText(full ? QStringLiteral("To") : QStringLiteral("As On"));
    if (item >= kAgeingSummary && item != kBillsDue && cxdeFrmDate->date() > cxdeToDate->date())
        cxdeToDate->setDate(cxdeFrmDate->date());
    cxCBGroup->setVisible(item == kOutstanding || full);
    cxCBShowCode->setVisible(item == kAgeingSummary);
    cxCbPDCDetails->setVisible(item == kOutstanding || item >= kBalanceCurrent);
    const bool statement = item == kOutstanding || full;
    cxCbShowSalesman->setVisible(statement);
    cxCmbOutputFormat->parentWidget()->setVisible(statement);
    const int opt4 = cxPgStOpt->indexOf(cxTsPg4), opt1 = cxPgStOpt->indexOf(cxTsPg1);
    // Each group of types brings its own option page to the front: the paper form for the ageing
    // summary, the day limits for the detailed and grouped ageing, and the output options for the
    // rest.
    if (item == kAgeingSummary) {
        cxPgStOpt->setTabVisible(opt4, true);
        cxPgStOpt->setTabVisible(opt1, false);
        cxPgStOpt->setCurrentWidget(cxTsPg4);
    } else if (item == kAgeingDetailed || (item >= kDeptSummary && item <= kSalesman)) {
        cxPgStOpt->setTabVisible(opt4, false);
        cxPgStOpt->setTabVisible(opt1, false);
        cxPgStOpt->setCurrentWidget(cxTsPg3);
    } else {
        cxPgStOpt->setTabVisible(opt1, true);
        cxPgStOpt->setTabVisible(opt4, false);
        cxPgStOpt->setCurrentIndex(0);
        // A statement keeps the pages of its layout: the multi-currency one its Currency page in front.
        if (statement)
            showLayoutPages();
    }
    if (item >= kDeptSummary && item <= kSalesman) {
        cxdeToDate->setEnabled(false);
        cxdeToDate->setReadOnly(true);
    }
    const bool balance = item == kBalanceCurrent || item == kBalanceAsOn;
    if (item == kBalanceCurrent)
        cxdeToDate->setEnabled(false);
    // Balance lists take in the whole filtered list, so the tick column and the two buttons that
    // set ticks are switched off.
    cxgrdAcListDBTableView->setSelectionColumn(!balance);
    cxbtnSelectAll->setEnabled(!balance);
    cxbtnClearAll->setEnabled(!balance);
    // The as-on list replaces the account grid only once it has been read. Until then the account
    // grid stays visible, also with that type chosen.
    cxgrdAcListDBTableView->setVisible(item != kBalanceAsOn || !cdsBalanceList.Active());
    cxgrdBalanceList->setVisible(item == kBalanceAsOn && cdsBalanceList.Active());
    cdsAcList.SetFiltered(false);
    applyFilter();
}

// Adjusts columns, button text and the mail log page to the output choice, and ends with a
// refilter because the email choice is part of the row test.
void TStatementForm::cxRgPrintOptionClick() {
    int id = cxRgPrintOption->checkedId();
    // Only outstanding statements of receivables can be mailed. For any other combination the
    // choice is moved back to the screen, and the rest of the method works with the corrected id.
    if (id == kEmail && !(AcType == QLatin1String("R") && StType == QLatin1String("OS"))) {
        cxRgPrintOption->button(kScreen)->setChecked(true);
        id = kScreen;
    }
    cxgrdAcListDBTableView->setColumnVisible(QStringLiteral("EMAIL"), id == kEmail);
    cxgrdAcListDBTableView->setColumnVisible(QStringLiteral("L3_NAME"), id != kEmail);
    cxCbSaveReport->setVisible(cxCBGroup->isVisible());
    cxbtnExecute->setText(id == kEmail     ? QStringLiteral("Email")
                          : id == kExcel   ? QStringLiteral("Generate")
                          : id == kPrinter ? QStringLiteral("Print")
                                           : QStringLiteral("Preview"));
    cxPC->setTabVisible(cxPC->indexOf(tsMailLog), id == kEmail);
    tsMailLog->setEnabled(id == kEmail);
    applyFilter();
}

void TStatementForm::cxCmbOutputFormatPropertiesChange() {
    // Pre-printed forms start with button 1, "Ref#2". The user can still change it, and the stored
    // preference is not affected.
    if (cxCmbOutputFormat->currentIndex() == StatementLayoutOptions::PrePrinted)
        cxRgRef->button(1)->setChecked(true);
    showLayoutPages();
}

// Shows the option pages that go with the layout. Default has the output options, pre-printed only
// the settings, and multi-currency its Currency page, which falls back to the settings when
// MultiCurrencyEnabled is off. Landscape has no case of its own and keeps the tabs as they stand.
void TStatementForm::showLayoutPages() {
    const int pg1 = cxPgStOpt->indexOf(cxTsPg1), cur = cxPgStOpt->indexOf(cxTsPgCurrency);
    switch (cxCmbOutputFormat->currentIndex()) {
        case StatementLayoutOptions::Default:
            cxPgStOpt->setTabVisible(pg1, true);
            cxPgStOpt->setTabVisible(cur, false);
            break;
        case StatementLayoutOptions::PrePrinted:
            cxPgStOpt->setTabVisible(pg1, false);
            cxPgStOpt->setTabVisible(cur, false);
            cxPgStOpt->setCurrentWidget(cxTsPg3);
            break;
        case StatementLayoutOptions::MultiCurrency:
            cxPgStOpt->setTabVisible(pg1, false);
            cxPgStOpt->setTabVisible(cur, MultiCurrencyEnabled);
            cxPgStOpt->setCurrentWidget(MultiCurrencyEnabled ? cxTsPgCurrency : cxTsPg3);
            break;
        default:
            break;
    }
}

// Switching the filter off and on has each row tested again with the present state of the
// controls. The flag is held meanwhile, so that a filterChanged from the grid does not move the
// combo. Without an open list there is nothing to test.
void TStatementForm::applyFilter() {
    if (!cdsAcList.Active())
        return;
    flock_ = true;
    cdsAcList.SetFiltered(false);
    cdsAcList.SetFiltered(true);
    cdsAcList.First();
    flock_ = false;
}

// Applies a choice from the combo to both lists. "Custom" cannot be applied from here, as such a
// filter is made in the column headers, so only a hint is shown.
void TStatementForm::cbFiltersPropertiesChange() {
    if (flock_)
        return;
    if (cbFilters->currentIndex() == int(BalanceFilter::Custom)) {
        MessageDlg(CustomFilterMessage, mtInformation, mbOK);
        return;
    }
    // Clearing the header filters makes the grid report a change, and its handler would set the
    // combo to "All" over the user's choice. The flag suppresses that.
    flock_ = true;
    cxgrdAcListDBTableView->clearFilters();
    flock_ = false;
    applyFilter();
    // The balance list is rebuilt from BalanceRows, which keeps the full result of the last read.
    // Widening the filter therefore brings rows back without another query.
    if (cdsBalanceList.Active()) {
        cdsBalanceList.DisableControls();
        cdsBalanceList.Close();
        cdsBalanceList.CreateDataSet();
        for (const BalanceListRow &r : BalanceRows)
            if (PassesBalanceFilter(r.BALANCE, BalanceFilter(cbFilters->currentIndex()), SuppressDecimal))
                cdsBalanceList.AppendRecord({r.AC_CODE, r.AC_NAME, r.BALANCE});
        cdsBalanceList.First();
        cdsBalanceList.EnableControls();
    }
}

// Reads the accounts of a type into Accounts, copies them to the grid's data set and sets the
// totals' formats. The reader gets the grid's present sort order, so records and grid start out
// alike.
void TStatementForm::LoadAccountBalanceList(const QString &acType) {
    {
        WaitCursor wait;
        Accounts = ReadStatementAccounts(ActiveFinYear(), acType, orderOf(cxgrdAcListDBTableView),
                                         QDate::currentDate());
    }
    fillAccounts();
    // A total of balances reads as its rows do: its size and side.
    const QString format = GetSidedFormat(ActiveBaseDecimals());
    for (DataGrid *g : {cxgrdAcListDBTableView, cxgrdBalanceList})
        for (const char *f : {"ACURBAL", "BALANCE"})
            if (GridColumn *c = g->columnByField(QString::fromLatin1(f)))
                c->footerFormat = format;
    cxgrdBalanceList->columnByField(QStringLiteral("BALANCE"))->displayFormat = format;
    cxgrdAcListDBTableView->columnsChanged();
    cxgrdBalanceList->columnsChanged();
    // After a load the list shows accounts that have a balance on either side. The combo's handler
    // is blocked because it would also clear the header filters; applyFilter does the part that is
    // needed.
    const QSignalBlocker block(cbFilters);
    cbFilters->setCurrentIndex(int(BalanceFilter::DebitOrCredit));
    applyFilter();
}

// Controls are disabled during the refill, so the grid is updated once at the end and not for each
// account. The values are given by position and must stay in the order of the field definitions.
void TStatementForm::fillAccounts() {
    cdsAcList.DisableControls();
    cdsAcList.Close();
    cdsAcList.CreateDataSet();
    for (const StatementListAccount &a : Accounts)
        cdsAcList.AppendRecord({a.AC_CODE, a.AC_NAME, a.BILL_ALLOCATION, a.L3_NAME, a.SUBGROUP_TYPE,
                                a.GRPTYPE(), a.EMAIL, a.CONTACT_PERSON, a.CLIMIT, a.CR_PERIOD,
                                a.SALESMAN_NAME, a.BALANCE, a.PDCAMOUNT, a.curbal(), a.ACURBAL(),
                                a.ACURDR_CR()});
    cdsAcList.First();
    cdsAcList.EnableControls();
}

// Reads the balances as on the chosen date and swaps the two grids. The emptied set is opened
// first, because cbFiltersPropertiesChange fills it only while it is active.
void TStatementForm::LoadBalanceListAsOn() {
    {
        WaitCursor wait;
        BalanceRows = ReadBalanceListAsOn(cxdeToDate->date(), AcType);
    }
    cdsBalanceList.Close();
    cdsBalanceList.CreateDataSet();
    cbFiltersPropertiesChange();
    cxgrdAcListDBTableView->setVisible(false);
    cxgrdBalanceList->setVisible(true);
}

// Returns the codes of the ticked rows, or an empty list when the accounts are not loaded. ValueAt
// reads by record number, so the cursor and with it the focused row stay where they are. The
// const_cast is there for the accessors, and nothing is changed through it.
QStringList TStatementForm::SelectedCodes() const {
    QStringList out;
    DataSet &list = const_cast<DataSet &>(cdsAcList);
    if (!list.Active())
        return out;
    const Field &code = list.FieldByName(QStringLiteral("AC_CODE"));
    for (int recNo : cxgrdAcListDBTableView->checkedRecNos()) out << list.ValueAt(recNo, code).toString();
    return out;
}

// Ticks one account by its code. Locate moves the cursor to that account, as the record number
// needed for the tick is taken from the current record.
bool TStatementForm::tickAccount(const QString &acCode, bool on) {
    if (!cdsAcList.Locate(QStringLiteral("AC_CODE"), acCode))
        return false;
    cxgrdAcListDBTableView->setRowChecked(cdsAcList.RecNo(), on);
    return true;
}

// Collects the day limits for the readers. With five columns, boxes 4 and 5 do not hold limits of
// their own, so these two are computed: for 30, 60, 90 and 120 they become 120 + 30 = 150 and 150
// + 30 = 180.
AgeingBuckets TStatementForm::buckets() const {
    AgeingBuckets b;
    b.sevenColumns = rgAgCol->checkedId() == 1;
    for (int k = 0; k < 6; ++k) b.limits[k] = edtAg[k]->value();
    if (!b.sevenColumns) {
        b.limits[4] = b.limits[3] + b.limits[0];
        b.limits[5] = b.limits[4] + b.limits[0];
    }
    return b;
}

// Takes a snapshot of the controls that decide which rows are read and how they are computed. Both
// the ledger page and the printed statement get their options from here, so the two show the same
// figures for the same settings.
StatementOptions TStatementForm::statementOptions(StatementKind kind) const {
    StatementOptions o;
    o.kind = kind;
    o.from = cxdeFrmDate->date();
    o.to = cxdeToDate->date();
    o.acType = AcType;
    o.hidePdc = cxCbPDCDetails->isChecked();
    o.merge = cxCBGroup->isChecked() && cxCBGroup->isVisible();
    o.multiCurrency = cxCmbOutputFormat->currentIndex() == StatementLayoutOptions::MultiCurrency;
    o.filterByCurrency = cbFilterByCurrency->isChecked();
    o.currency = cxLkpCurrency->currentText();
    o.rate = cxCurrencyRate->value();
    o.buckets = buckets();
    o.suppress = SuppressDecimal;
    o.baseDecimals = ActiveBaseDecimals();
    o.baseCurrency = ActiveBaseCurrency();
    return o;
}

// Collects what concerns the look and the destination of a report, apart from the row selection in
// statementOptions. An output id other than Excel, printer or email means the screen.
StatementLayoutOptions TStatementForm::layoutOptions() const {
    StatementLayoutOptions lo;
    lo.layout = cxCmbOutputFormat->currentIndex();
    lo.refField = cxRgRef->checkedId();
    lo.printLines = cxcbPrintLines->isChecked();
    lo.logo = cxcbLogo->isChecked();
    lo.stretch = cxCBStretch->isChecked();
    lo.showSalesman = cxCbShowSalesman->isChecked();
    lo.showCode = cxCBShowCode->isChecked();
    const int id = cxRgPrintOption->checkedId();
    lo.output = id == kExcel     ? ReportChoice::Excel
                : id == kPrinter ? ReportChoice::Printer
                : id == kEmail   ? ReportChoice::Email
                                 : ReportChoice::Screen;
    lo.saveReport = cxCbSaveReport->isChecked();
    lo.footer = cxDBBlobEdit1->toPlainText();
    lo.deptReport = cxRgRptType->checkedId();
    return lo;
}

// Carries a changed limit on to the boxes after it. Each setValue fires the next box's signal,
// which calls this method again, so one edit runs through the whole chain. Raising the first limit
// from 30 to 45 gives 90, 135 and 180 for the next three, and "Above" 180.
void TStatementForm::SetBucketLimit(int index, int value) {
    const int b1 = edtAg[0]->value();
    const bool seven = rgAgCol->checkedId() == 1;
    // The next bucket starts one day after the limit and is as wide as the first one: from 60 with
    // a first limit of 30, the label reads "61 -", the minimum is 61 and the value 90. The minimum
    // is set before the value, so the box cannot stay below its own start.
    auto chain = [&](int next, int from) {
        lblAg[next]->setText(QString::number(from + 1) + QStringLiteral(" -"));
        edtAg[next]->setMinimum(from + 1);
        edtAg[next]->setValue(from + b1);
    };
    switch (index) {
        case 0:
        case 1:
        case 2:
            chain(index + 1, value);
            break;
        // Box 4 has two roles. With seven columns it is the next limit of the chain; with five it
        // shows the "Above" column and repeats the limit of box 3.
        case 3:
            if (seven) {
                chain(4, value);
            } else {
                lblAg[4]->setText(QStringLiteral("Above"));
                edtAg[4]->setMinimum(value);
                edtAg[4]->setValue(value);
            }
            break;
        case 4:
            if (seven)
                chain(5, value);
            break;
        // The last column is open-ended, so its box repeats the limit before it with no day added.
        case 5:
            edtAg[6]->setMinimum(value);
            edtAg[6]->setValue(value);
            break;
        default:
            break;
    }
}

// After the switch the chain is run again from box 3 to give the later boxes their new role. With
// 120 in box 3, seven columns give 121 to 150, 151 to 180 and above 180; going back to five makes
// box 4 "Above" 120 again.
void TStatementForm::rgAgColClick() {
    const bool seven = rgAgCol->checkedId() == 1;
    edtAg[4]->setReadOnly(!seven);
    for (int i : {5, 6}) {
        lblAg[i]->setVisible(seven);
        edtAg[i]->setVisible(seven);
    }
    SetBucketLimit(3, edtAg[3]->value());
}

// Accepts a date only within the active financial year, both ends included. A rejected date is
// replaced by the last accepted one, which the caller keeps separately for each of the two
// editors.
bool TStatementForm::validDate(QDateEdit *edit, QDate &last) {
    const FinYearContext year = ActiveFinYear();
    const QDate d = edit->date();
    if (d.isValid() && d >= year.startDate && d <= year.endDate) {
        last = d;
        // A new date makes the rows of an open ledger page outdated. Going back to the accounts
        // closes them, and they are read anew when the page is opened again.
        if (cxPC->currentWidget() != tsAccounts)
            cxPC->setCurrentWidget(tsAccounts);
        return true;
    }
    MessageDlg(StatementInvalidDateMessage, mtError, mbOK);
    edit->setDate(last);
    return false;
}

// Loads a page's data when it is shown and drops it when it is left. The account type and the
// settings can be changed only on the accounts page, because the rows on the other pages were read
// with them.
void TStatementForm::ShowPage(QWidget *page) {
    cdsMailLog.Close();
    cxTsPg3->setEnabled(page == tsAccounts);
    cxAcType->setEnabled(page == tsAccounts);
    if (page == tsAccounts) {
        cdsLedger.Close();
    } else if (page == tsTransactions) {
        loadSelectedReportData();
        fillLedgerRows();
        // Bills can be allocated only for receivables and payables, and only from the two
        // statement types, whose rows carry the document behind a line.
        cxBtnBillwiseAllocation->setEnabled(partyType(AcType) &&
                                            (StType == QLatin1String("OS") || StType == QLatin1String("FS")));
    } else if (page == tsMailLog) {
        reopenMailLog();
    }
}

// Copies Rows into the ledger set. The counter stored as ROWNO starts at 0 and must follow the
// order of Rows.rows, since currentRow uses it as the index.
void TStatementForm::fillLedgerRows() {
    cdsLedger.DisableControls();
    cdsLedger.Close();
    cdsLedger.CreateDataSet();
    int n = 0;
    for (const StatementRow &r : Rows.rows)
        cdsLedger.AppendRecord({n++, r.AC_CODE, r.TRAN_ABBREV,
                                r.broughtForward ? QVariant() : QVariant(r.VOUCHER_NO),
                                r.broughtForward ? QVariant() : QVariant(r.VOUCHER_DATE), r.REF_DOC_NO,
                                r.CURRENCY_CODE, r.FC_AMOUNT, r.NARRATION, r.baldebit.toDouble(),
                                r.balcredit.toDouble(), r.balance.toDouble(), r.baldr_cr});
    cdsLedger.First();
    cdsLedger.EnableControls();
    const StatementParty *p = Rows.parties.isEmpty() ? nullptr : &Rows.parties.first();
    lblAccount->setText(QStringLiteral("Account  ") + (p ? p->AC_NAME : QString()));
}

// Closing and creating the set empties it, so the log can be read again after a mail run without
// doubling its rows.
void TStatementForm::reopenMailLog() {
    cdsMailLog.Close();
    cdsMailLog.CreateDataSet();
    for (const QVariantList &row : ReadStatementMailLog()) cdsMailLog.AppendRecord(row);
    cdsMailLog.Last();
}

// Finds the statement record behind the focused ledger row. It returns null when the set is closed
// or empty, when the stored index does not fit Rows, and for a brought-forward line, so callers
// need only one test. The pointer is valid until Rows is read again.
const StatementRow *TStatementForm::currentRow() const {
    DataSet &rows = const_cast<DataSet &>(cdsLedger);
    if (!rows.Active() || rows.IsEmpty())
        return nullptr;
    const int row = rows.FieldByName(QStringLiteral("ROWNO")).AsInteger();
    if (row < 0 || row >= Rows.rows.size() || Rows.rows[row].broughtForward)
        return nullptr;
    return &Rows.rows[row];
}

void TStatementForm::BillwiseAllocation() {
    const StatementRow *row = currentRow();
    if (!row)
        return;
    // A copy is taken because the pointer leads into Rows, and that is replaced by the reload
    // after a successful allocation.
    const StatementRow r = *row;
    if (ShowBillAllocation(1, r.TRAN_CODE, qint32(r.TRAN_NO), qint32(r.UNALLOCSLNO),
                           r.TRAN_ABBREV + QLatin1Char(' ') + QString::number(r.VOUCHER_NO),
                           QDateTime(r.VOUCHER_DATE, QTime(0, 0)), r.AC_CODE, r.AC_NAME,
                           Currency::fromDouble(r.netfcamount()), r.DR_CR, r.CURRENCY_CODE, r.CONV_RATE,
                           nullptr, nullptr)) {
        // The allocation changes what is still open on the bills, so the statement is read again
        // and the ledger filled from the new rows.
        loadSelectedReportData();
        fillLedgerRows();
    }
}

void TStatementForm::ShowAllocations() {
    if (const StatementRow *r = currentRow())
        ShowPreviousAllocations(r->TRAN_CODE, qint32(r->TRAN_NO), qint32(r->UNALLOCSLNO), r->AC_CODE);
}

void TStatementForm::OpenStatementVoucher() {
    const StatementRow *row = currentRow();
    if (!row)
        return;
    const StatementRow &r = *row;
    // A voucher of another financial year can appear in an outstanding statement but cannot be
    // opened from the current year, so the user gets a message instead.
    if (r.FIN_YR_CODE != CurrentFinYrCode) {
        MessageDlg(StatementOtherYearMessage, mtWarning, mbOK);
        return;
    }
    OpenVoucherFromReport(r.TRAN_CODE, r.VOUCHER_NO, DrillDownScreens::Statement);
}

// Reads the statement rows for the ticked accounts into Rows. Only the two statement types are
// handled; the ageing and balance reports read their data where they are printed.
void TStatementForm::loadSelectedReportData() {
    const QStringList codes = SelectedCodes();
    if (codes.isEmpty())
        return;
    if (StType == QLatin1String("OS") || StType == QLatin1String("FS")) {
        WaitCursor wait;
        const FinYearContext year = ActiveFinYear();
        const StatementOptions so = statementOptions(
            StType == QLatin1String("OS") ? StatementKind::Outstanding : StatementKind::Full);
        Rows = ReadStatement(year, codes, so);
    }
}

// Reads and prints the reports that need ticked accounts. Statements go through Rows, which the
// ledger page shares, while ageing and bill rows are read into local results and passed straight
// on to Printer.
void TStatementForm::printSelectedReport() {
    const QStringList codes = SelectedCodes();
    const StatementLayoutOptions lo = layoutOptions();
    const QDate asOn = cxdeToDate->date();
    const AgeingBuckets b = buckets();
    // Cleared first, so that after a failed run the name of an earlier file does not pass for the
    // new one.
    lastOutputFile.clear();
    if (StType == QLatin1String("OS") || StType == QLatin1String("FS")) {
        loadSelectedReportData();
        const StatementOptions so = statementOptions(
            StType == QLatin1String("OS") ? StatementKind::Outstanding : StatementKind::Full);
        if (so.merge) {
            Printer.PrintMergedStatement(Rows, so, lo);
        } else {
            const StatementListAccount *a = nullptr;
            for (const StatementListAccount &x : Accounts)
                if (x.AC_CODE == cdsAcList.FieldByName(QStringLiteral("AC_CODE")).AsString())
                    a = &x;
            Printer.PrintStatement(Rows, so, lo, a ? a->AC_NAME : QString(), a ? a->EMAIL : QString(),
                                   a ? a->CONTACT_PERSON : QString());
        }
    } else {
        WaitCursor wait;
        // The rows are read on a worker's attachment of their own; the screen keeps painting meanwhile.
        const QString type = AcType;
        const double suppress = SuppressDecimal;
        // From cxbtnExecuteClick the ageing summary arrives here only with the "As on Current
        // date" form; the as-on forms are handled there before this method is called.
        if (StType == QLatin1String("AGS") || StType == QLatin1String("AGD")) {
            const bool summary = StType == QLatin1String("AGS");
            const OpenItemAgeing a =
                ReadOpenItemAgeing(codes, type, asOn, b, suppress, OpenItemGrouping::Account, summary);
            if (summary)
                Printer.PrintOpenItemSummary(a.summary, asOn, b, AcType, lo);
            else
                Printer.PrintOpenItemDetailed(a.items, asOn, b, AcType, lo);
        } else if (StType == QLatin1String("AGDPT") || StType == QLatin1String("AGSM")) {
            const bool dept = StType == QLatin1String("AGDPT");
            const OpenItemAgeing a =
                ReadOpenItemAgeing(codes, type, asOn, b, suppress,
                                   dept ? OpenItemGrouping::Department : OpenItemGrouping::Salesman, false);
            if (dept)
                Printer.PrintDeptAgeing(a.items, asOn, b, AcType, lo);
            else
                Printer.PrintSalesmanAgeing(a.items, asOn, b, lo);
        } else if (StType == QLatin1String("OSB")) {
            Printer.PrintOutstandingBills(ReadDueDateBills(codes, asOn), asOn, lo);
        }
    }
    lastOutputFile = Printer.LastFile;
}

// Sends an outstanding statement to each ticked account. The recipients are shown for confirmation
// first, and the statement rows are read one account at a time while the mails go out.
void TStatementForm::mailRun() {
    QList<StatementListAccount> chosen;
    QStringList recipients;
    for (const QString &code : SelectedCodes())
        for (const StatementListAccount &a : Accounts)
            if (a.AC_CODE == code) {
                // Both lists grow together, so the recipient line at a position belongs to the
                // account at the same position.
                chosen << a;
                recipients << StatementRecipientLine(a.CONTACT_PERSON, a.EMAIL);
            }
    const CompanyMailText company = ReadCompanyMailText();
    QTextEdit message;
    message.setPlainText(StatementMailMessage(company.emailBody, company.companyName));
    QString subject = QStringLiteral("Outstanding Statement");
    QString cc = setting(QStringLiteral("Statement_CC"), QString());
    QString bcc = setting(QStringLiteral("Statement_BCC"), QString());
    const bool confirmed = ConfirmEmailRecipients(subject, cc, bcc, &message, recipients);
    // The copy addresses are stored before the answer is checked, so they are offered again next
    // time even when the run was cancelled.
    WriteLocalSetting(QStringLiteral("Statement_CC"), cc);
    WriteLocalSetting(QStringLiteral("Statement_BCC"), bcc);
    if (!confirmed)
        return;
    const StatementOptions so = statementOptions(StatementKind::Outstanding);
    StatementMailOutcome outcome;
    {
        WaitCursor wait;
        outcome = Printer.MailStatements(
            chosen, [&so](const QString &code) { return ReadStatement(ActiveFinYear(), {code}, so); }, so,
            layoutOptions(), subject, cc, bcc, message.toPlainText());
    }
    MessageDlg(QStringLiteral("Number of Email(s) Sent: %1\n\rNumber of Email(s) Sent Failed: %2")
                   .arg(outcome.sent)
                   .arg(outcome.failed),
               mtInformation, mbOK);
    // The log was read when its page was opened, so it is read again if the user is still looking
    // at it.
    if (cxPC->currentWidget() == tsMailLog)
        reopenMailLog();
}

// Runs the chosen report. The order of the branches matters: email leaves first, then the
// large-selection question, the as-on ageing and the balance lists, and whatever remains needs
// ticked accounts and goes to printSelectedReport.
void TStatementForm::cxbtnExecuteClick() {
    saveFooter();
    [this] {
        const int item = cxRgRptType->checkedId();
        const int out = cxRgPrintOption->checkedId();
        QStringList codes = SelectedCodes();
        if (codes.isEmpty() && item != kBalanceCurrent && item != kBalanceAsOn && cdsAcList.Active() &&
            !cdsAcList.IsEmpty()) {
            // Nothing ticked: the focused row counts as chosen.
            tickAccount(cdsAcList.FieldByName(QStringLiteral("AC_CODE")).AsString());
            codes = SelectedCodes();
        }
        if (out == kEmail) {
            mailRun();
            return;
        }
        // The question comes only for statements and only above 20 accounts: 20 run at once, 21
        // ask first. Any answer other than Yes ends the run.
        if ((StType == QLatin1String("OS") || StType == QLatin1String("FS")) && codes.size() > 20 &&
            MessageDlg(StatementManyAccountsQuestion, mtConfirmation, mbYesNo) != mrYes)
            return;
        // Run again so that StType and the locked controls match the checked button before the
        // options are read.
        cxRgRptTypeClick();
        const StatementLayoutOptions lo = layoutOptions();
        // The detailed ageing takes this branch in each case, the summary only for the two "As on
        // any date" forms. The third form, id 2, continues to printSelectedReport and its
        // open-item figures.
        if ((StType == QLatin1String("AGS") || StType == QLatin1String("AGD")) &&
            (StType == QLatin1String("AGD") || cxRgAgRptType->checkedId() != 2)) {
            if (codes.isEmpty()) {
                MessageDlg(NoRecordsSelectedMessage, mtInformation, mbOK);
                return;
            }
            AgeingAsOnOptions ao;
            ao.asOn = cxdeToDate->date();
            ao.byDueDate = cbByDueDate->isChecked();
            ao.buckets = buckets();
            ao.order = orderOf(cxgrdAcListDBTableView);
            ao.suppress = SuppressDecimal;
            WaitCursor wait;
            const bool summary = StType == QLatin1String("AGS");
            const AgeingAsOn a = ReadAgeingAsOn(codes, ao, summary);
            if (summary)
                Printer.PrintAgeingSummaryAsOn(a.summary, ao, cxRgAgRptType->checkedId(), AcType, lo);
            else
                Printer.PrintAgeingDetailAsOn(a.details, ao, AcType, lo);
            lastOutputFile = Printer.LastFile;
            return;
        }
        // This list is a preview of the account grid itself, so it shows the filter, order and
        // columns the user sees, and no accounts need to be ticked.
        if (item == kBalanceCurrent) {
            PreviewGrid(cxgrdAcListDBTableView, QStringLiteral("Balance List Preview"),
                        QStringLiteral("Balance List\n As on ") + cxdeToDate->text(), true, true);
            return;
        }
        // The rows are read again on each run, because the date may have changed since the list
        // was last shown. Printer gets the complete rows together with the filter choice.
        if (item == kBalanceAsOn) {
            LoadBalanceListAsOn();
            Printer.PrintBalanceList(BalanceRows, BalanceFilter(cbFilters->currentIndex()), SuppressDecimal,
                                     AcType, cxdeToDate->date(), lo);
            lastOutputFile = Printer.LastFile;
            return;
        }
        // Still empty here means that nothing was ticked and the list had no focused row to take
        // instead.
        if (codes.isEmpty()) {
            MessageDlg(NoAccountsSelectedMessage, mtInformation, mbOK);
            return;
        }
        printSelectedReport();
    }();
}
