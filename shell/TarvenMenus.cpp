/*
 * Turns a package code and a form number into an open tab of the main window, subject to rights,
 * company options and one-at-a-time groups. Control runs from OpenScreen, which checks the view
 * right, through the package's row in kPackages to its opener, which looks up the form's class and
 * mode in a constant table and hands them to MainForm->CreateForm. The openers share the open-form
 * counters, the active caption and the DispatchServices hooks, so a guard has to test its counter
 * before the open attempt raises it. DispatchTable lists the same tables, and RefreshLookups
 * reloads the shared lookup data.
 */
#include "shell/TarvenMenus.h"

#include <iterator>

#include "platform/db/Database.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/DataVerification.h"
#include "shell/Main.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"

#include <QAbstractButton>
#include <QAction>

#include <array>

// Form numbers to leave out for one package. BuildHiddenFormList rebuilds the list, and since
// numbers repeat between packages it is meaningful only for the package last passed there.
QList<int> HiddenForms;
// Tells the two uses of TI_QuoteForm apart: "QUI" for form 20201030 and "SOI" for 20201031. Both
// table rows carry an empty mode, so OpenInventoryScreen sets this before it creates the screen.
QString QuoteMode = QStringLiteral("QUI");
// Nonzero only while OpenFormScreen is inside CreateForm; 0 means that no menu tag goes with the
// screen being opened.
int ActiveMenuTag = 0;
QString OpenCashBankFormName;
QString OpenPDCFormName;
// The transaction code of the guarded screen last started. TReceiptForm serves codes 3, 4, 12, 16
// and 18 with an empty mode, so the code is stored here before the screen is created; TPDCForm
// does the same with 8 and 9.
qint16 CashBankTranCode = 0, PDCTranCode = 0, RecurringTranCode = 0;
// False during a refresh and after one that threw; RefreshLookups sets it true as its last loading
// step.
bool LookupsLoaded = false;
bool SalesmanwiseInvoiceNo = false;
// Hooks into the other modules. Each one is tested before it is called here, so an unset hook
// skips its step or gives the neutral answer (0, false or an empty text).
TDispatchServices DispatchServices;

namespace {

// One screen: the form number a menu asks for, the class name given to CreateForm and the mode
// text passed along with it. Numbers are unique only within a package: 101 is TChartOfAccountsForm
// in accounts and TE_EmployeeForm in payroll.
struct Row {
    int formNo;
    const char *className;
    const char *mode;
};

// Accounts screens below 1001; 105 and 117 carry a company-option rule, 401-403 and 414 a guard.
constexpr std::array kAccounts = {
    Row{101, "TChartOfAccountsForm", ""},
    Row{102, "TCurrencyForm", ""},
    Row{104, "TDepartmentForm", ""},
    Row{105, "TJobCostForm", ""},
    Row{105, "TJobDeptForm", ""},
    Row{107, "TAreaForm", ""},
    Row{108, "TSalesmanForm", ""},
    Row{110, "TCustomerForm", "D"},
    Row{111, "TSupplierForm", "C"},
    Row{114, "TAssetForm", ""},
    Row{115, "TTermsForm", ""},
    Row{116, "TCountryForm", ""},
    Row{117, "TTaxForm", ""},
    Row{118, "TPaymentMethodForm", ""},
    Row{119, "TTagsForm", ""},
    Row{120, "TBranchForm", ""},
    Row{301, "TCOAReportForm", ""},
    Row{302, "TPartyListForm", ""},
    Row{304, "TStatementForm", ""},
    Row{305, "TStatementForm", "B"},
    Row{306, "TStatementForm", "C"},
    Row{307, "TStatementForm", "R"},
    Row{308, "TStatementForm", "P"},
    Row{309, "TLedgerForm", ""},
    Row{310, "TTranListPrnDlgForm", ""},
    Row{311, "TJobListPrnForm", ""},
    Row{312, "TCostSheetForm", ""},
    Row{313, "TCostSheetSummaryForm", ""},
    Row{314, "TSMCommRptDlgForm", ""},
    Row{315, "TPdcRepOptForm", ""},
    Row{317, "TTrialBalanceForm", ""},
    Row{318, "TBudgetForm", ""},
    Row{320, "TJobLedgerForm", ""},
    Row{322, "TBalanceSheetForm", ""},
    Row{323, "TProfitLossForm", ""},
    Row{324, "TDailySummaryForm", ""},
    Row{325, "TJobSummaryForm", ""},
    Row{326, "TDayBookForm", ""},
    Row{327, "TTranStatisticsForm", ""},
    Row{328, "TCashFlowForm", ""},
    Row{329, "TInvoiceCollectionForm", ""},
    Row{330, "TRegisterRptForm", ""},
    Row{331, "TTaxRptForm", ""},
    Row{332, "TTaxDetailRptForm", ""},
    Row{401, "TPDpostForm", "PDR"},
    Row{402, "TPDpostForm", "PDI"},
    Row{403, "TPJpostForm", "PJI"},
    Row{405, "TAssetDepreciationForm", ""},
    Row{412, "TSetupForm", ""},
    Row{413, "TFinScheduleForm", ""},
    Row{414, "TAcOpeningForm", ""},
    Row{415, "TDocumentViewForm", ""},
    Row{416, "TBankReconForm", ""},
    Row{417, "TPDFViewerForm", ""},
    Row{418, "TBankReconExForm", ""},
    Row{601, "TAccountsAnalysisPivotForm", ""},
    Row{602, "TDeptAnalysisPivotForm", ""},
    Row{603, "TSalesmanAnalysisPivotForm", ""},
    Row{604, "TJobAnalysisPivotForm", ""},
    Row{605, "TJobCostAnalysisForm", ""},
    Row{606, "TSalesDataAnalysisForm", ""},
    Row{607, "TProfitLossAnalysisForm", ""},
};

// Which one-at-a-time rule applies to a transaction screen. CashBank and PostDatedCheque refuse
// while their counter is above 0; Recurring only records the code and refuses nothing.
enum class Guard { None, CashBank, PostDatedCheque, Recurring };

// A transaction screen found by its code instead of its full form number. The mode text is built
// when needed, so it cannot drift from the code.
struct TranRow {
    int code;
    const char *className;
    bool modeIsCode;  // the mode text is the code + "#0"
    Guard guard;
};

// Accounts transaction screens by transaction code (form number modulo 100). Codes 3 and 4 open the
// detailed receipt-and-payment screen when the control row asks for it, else the plain receipt screen.
constexpr std::array kAccountsTrans = {
    TranRow{1, "TSalesInvForm", true, Guard::None},
    TranRow{2, "TSalesInvForm", true, Guard::None},
    TranRow{3, "TReceiptForm", false, Guard::CashBank},
    TranRow{4, "TReceiptForm", false, Guard::CashBank},
    TranRow{5, "TJvForm", true, Guard::None},
    TranRow{6, "TPJvForm", false, Guard::Recurring},
    TranRow{7, "TJvForm", true, Guard::None},
    TranRow{8, "TPDCForm", false, Guard::PostDatedCheque},
    TranRow{9, "TPDCForm", false, Guard::PostDatedCheque},
    TranRow{10, "TSalesInvForm", true, Guard::None},
    TranRow{11, "TSalesInvForm", true, Guard::None},
    TranRow{12, "TReceiptForm", false, Guard::CashBank},
    TranRow{13, "TSalesInvForm", true, Guard::None},
    TranRow{14, "TSalesInvForm", true, Guard::None},
    TranRow{15, "TSalesInvForm", true, Guard::None},
    TranRow{16, "TReceiptForm", false, Guard::CashBank},
    TranRow{17, "TSalesInvForm", true, Guard::None},
    TranRow{18, "TReceiptForm", false, Guard::CashBank},
    TranRow{19, "TJvForm", true, Guard::None},
    TranRow{20, "TJvForm", true, Guard::None},
    TranRow{21, "TSalesInvForm", true, Guard::None},
    TranRow{23, "TExpenseSheetForm", false, Guard::None},
    TranRow{41, "TJvForm", true, Guard::None},
};
// Takes the place of TReceiptForm for codes 3 and 4 when isNewReceiptForm says so. It is kept
// outside the table because the lookup there yields one row per code.
constexpr const char *kReceiptPaymentForm = "TReceiptPaymentForm";

// Inventory screens, transactions included, are found by their full number, unlike the accounts
// transactions. Forms 20201030, 20201031 and 406 and the kInvoiceGroup numbers have extra rules in
// OpenInventoryScreen, so renumbering a row means changing it there too.
constexpr std::array kInventory = {
    Row{101, "TI_CategoryForm", ""},
    Row{102, "TI_LocationForm", ""},
    Row{103, "TI_BinForm", ""},
    Row{104, "TI_UnitForm", ""},
    Row{105, "TI_ManufForm", ""},
    Row{106, "TI_ProductForm", ""},
    Row{107, "TI_ChargesForm", ""},
    Row{108, "TI_LabRateForm", ""},
    Row{109, "TI_PriceTypeForm", ""},
    Row{110, "TI_PayTypePOSForm", ""},
    Row{301, "TI_ProdListPrnDlgForm", ""},
    Row{302, "TI_StkListPrnDlgForm", ""},
    Row{303, "TI_StockValueReportForm", ""},
    Row{304, "TI_StkValLocPrnDlgForm", ""},
    Row{305, "TI_PriceListPrnDlgForm", ""},
    Row{306, "TI_ReOrderPrnDlgForm", ""},
    Row{307, "TI_PhysicalStkRptDlgForm", ""},
    Row{308, "TI_BarCodeGenPrnDlgForm", ""},
    Row{309, "TI_NewArrivalRptDlgForm", ""},
    Row{310, "TI_BarCodeExForm", ""},
    Row{351, "TI_QuotePrnDlgForm", ""},
    Row{352, "TI_DoPrnDlgForm", ""},
    Row{353, "TI_SalesPrnDlgForm", ""},
    Row{354, "TI_SRPrnDlgForm", ""},
    Row{356, "TI_PoPrnDlgForm", ""},
    Row{357, "TI_PchPrnDlgForm", ""},
    Row{358, "TI_PrPrnDlgForm", ""},
    Row{359, "TI_StkTransferPrnDlgForm", ""},
    Row{360, "TI_AsmJournalForm", ""},
    Row{362, "TI_ProductTransactionForm", ""},
    Row{363, "TI_ProfitReportForm", ""},
    Row{364, "TI_ProductAgeingForm", ""},
    Row{365, "TI_ProdMovmentRptDlgForm", ""},
    Row{366, "TI_SalesAnlzRptDlgForm", ""},
    Row{377, "TI_PchAnlzRptDlgForm", ""},
    Row{378, "TI_UnderCostRptDlgForm", ""},
    Row{379, "TI_StockIssuesRptForm", ""},
    Row{380, "TI_SalesOrderPrnDlgForm", ""},
    Row{381, "TI_GRVJournalForm", ""},
    Row{382, "TI_GRRJournalForm", ""},
    Row{383, "TI_DORetJournalForm", ""},
    Row{384, "TI_AdjJournalForm", ""},
    Row{385, "TI_ExceptionReportsForm", ""},
    Row{386, "TI_StockForcastReportForm", ""},
    Row{387, "TI_JobCardReportForm", ""},
    Row{405, "TI_UpdatePriceForm", ""},
    Row{406, "TI_UpdateOpStockForm", ""},
    Row{408, "TI_BarcodeGeneratorForm", ""},
    Row{601, "TI_SalesAnalysisPivotForm", ""},
    Row{602, "TI_SalesmanwiseAnalysisPivotForm", ""},
    Row{603, "TI_ProductwiseAnalysisPivotForm", ""},
    Row{604, "TI_DeptProductwiseAnalysisPivotForm", ""},
    Row{605, "TI_PurchaseAnalysisPivotForm", ""},
    Row{606, "TI_DashboardForm", ""},
    Row{607, "TI_SalesDataAnalysisForm", ""},
    Row{608, "TI_StockLocAnalysisPivotForm", ""},
    Row{609, "TI_POAnalysisPivotForm", ""},
    Row{20201030, "TI_QuoteForm", ""},
    Row{20201031, "TI_QuoteForm", ""},
    Row{20202032, "TI_DeliveryOrderForm", "32#0"},
    Row{20202033, "TI_DOReturnForm", ""},
    Row{20202034, "TI_DeliveryOrderForm", "34#0"},
    Row{20202039, "TI_DeliveryOrderForm", "39#0"},
    Row{20203001, "TI_SalesInvoiceForm", ""},
    Row{20204021, "TI_CashMemoForm", ""},
    Row{20205007, "TI_POSEntryForm", ""},
    Row{20205022, "TI_POSEntryForm", ""},  // the menu row of the point-of-sale code
    Row{20207011, "TI_SalesReturnForm", ""},
    Row{20208035, "TI_POrderForm", ""},
    Row{20208036, "TI_GRVForm", ""},
    Row{20208037, "TI_GRVReturnForm", ""},
    Row{20209002, "TI_PurchaseForm", ""},
    Row{20210010, "TI_PchReturnForm", ""},
    Row{20211040, "TI_StockTransferForm", ""},
    Row{20212041, "TI_AdjustmentForm", ""},
    Row{20213042, "TI_AssemblyForm", ""},
    Row{20214043, "TI_PchCostingForm", ""},
    Row{20215015, "TI_CashCumDNForm", ""},
    Row{20216020, "TI_StockIssueForm", ""},
    Row{20216024, "TI_JobCardForm", ""},
};

// Payroll rows have no guards. The timesheet and leave numbers among them are repeated in
// BuildHiddenFormList and must stay in step with it.
constexpr std::array kPayroll = {
    Row{101, "TE_EmployeeForm", ""},
    Row{102, "TE_PositionForm", ""},
    Row{103, "TE_PaymentsForm", ""},
    Row{104, "TE_DocumentsForm", ""},
    Row{105, "TE_WorkSiteForm", ""},
    Row{106, "TE_WorkLocationForm", ""},
    Row{107, "TE_LeaveMasForm", ""},
    Row{301, "TE_PayslipReportForm", ""},
    Row{302, "TE_SalaryListReportForm", ""},
    Row{303, "TE_MyPayslipReportForm", ""},
    Row{304, "TE_DocExpiryReportForm", ""},
    Row{305, "TE_AttendanceForm", ""},
    Row{306, "TE_LoanListForm", ""},
    Row{307, "TE_EmployeeDetailsForm", ""},
    Row{308, "TE_SalaryPostingForm", ""},
    Row{310, "TTimesheetReportsForm", ""},
    Row{20200201, "TE_PayrollProcessForm", ""},
    Row{20200202, "TE_AddDedForm", ""},
    Row{20200203, "TE_LoanForm", ""},
    Row{20200204, "TE_TimesheetForm", ""},
    Row{20200205, "TE_TimesheetPostForm", ""},
    Row{20200206, "TE_LeaveTransForm", ""},
};

// The inventory invoice group: one of them open at a time.
constexpr std::array kInvoiceGroup = {20203001, 20204021, 20205007, 20205022,
                                      20214043, 20215015, 20216020, 20216024};

// Returns the first row with the number, or null when there is none. Accounts has 105 twice, so
// the second row is never found this way and OpenAccountsScreen picks the class for 105 itself. A
// template, because the tables are arrays of different lengths.
template <class Table>
const Row *find(const Table &table, int formNo) {
    for (const Row &r : table)
        if (r.formNo == formNo)
            return &r;
    return nullptr;
}

// The screen in a tab of the main window; false when nothing opened (no main window, a screen that is
// not available, the tab limit).
bool openForm(const QString &className, QObject *sender, const QString &mode) {
    // The null test comes first, so a call made without a main window returns false instead of
    // dereferencing it.
    return MainForm && MainForm->CreateForm(className, sender, mode);
}

void inform(const QString &text) {
    MessageDlg(text, mtInformation, mbOK);
}

QString pleaseClose(const QString &openName, const QString &opening) {
    return QStringLiteral("Please close ") + openName + QStringLiteral(" before opening ") + opening;
}

// A guarded screen counts as open only once it opened: a screen that is not available must not block
// its group for the rest of the run.
bool openCounted(int &counter, const QString &className, QObject *sender, const QString &mode) {
    // The count goes up before the screen is created, so code that runs during CreateForm already
    // sees the group as taken. It stays up when the screen opened.
    ++counter;
    if (openForm(className, sender, mode))
        return true;
    // Undoes the increment above: a failed open takes the counter from 1 back to 0, and the next
    // request passes the guard again.
    --counter;
    return false;
}

// With the hook unset the answer is false, and codes 3 and 4 open the plain TReceiptForm under the
// cash and bank guard.
bool isNewReceiptForm(int code) {
    return DispatchServices.IsNewReceiptForm && DispatchServices.IsNewReceiptForm(code);
}

// The caption of a ribbon or side-menu item as its menu row gives it ("Cash & Bank", not "Cash && Bank").
QString senderCaption(QObject *sender) {
    // A null sender or one that is not a QAction, such as a button, gives an empty caption;
    // callers that need a name test for that and use a fallback.
    auto *a = qobject_cast<QAction *>(sender);
    if (!a)
        return {};
    // The property holds the caption as the menu row has it. An action without it returns an
    // invalid QVariant, and the visible text is used with its mnemonic marks removed.
    const QVariant caption = a->property("Caption");
    return caption.isValid() ? caption.toString() : mnemonicFree(a->text());
}

// Opens an accounts transaction in a fixed order: make the code active, find the row, divert codes
// 3 and 4 if asked, then apply the guard. A guard that refuses puts the earlier code back, since
// the screen already open still belongs to it.
void openAccountsTransaction(QObject *sender, int formNo) {
    // Has to be read before SetActiveTranCode replaces it; refuse hands it back.
    const qint16 previous = DispatchServices.ActiveTranCode ? DispatchServices.ActiveTranCode() : 0;
    // The last two digits are the code: 20000012 % 100 = 12, which is a TReceiptForm row.
    const qint16 code = qint16(formNo % 100);
    if (DispatchServices.SetActiveTranCode)
        DispatchServices.SetActiveTranCode(code);
    ActiveMenuCaption = senderCaption(sender);
    const TranRow *row = nullptr;
    for (const TranRow &r : kAccountsTrans)
        if (r.code == code)
            row = &r;
    if (!row)
        return;  // the code stays the active one
    // This returns before the guard switch, so TReceiptPaymentForm neither tests nor raises the
    // cash and bank counter.
    if ((code == 3 || code == 4) && isNewReceiptForm(code)) {
        openForm(QLatin1String(kReceiptPaymentForm), sender, QString());
        return;
    }
    // Code 10 gives "10#0". Rows with modeIsCode false pass an empty mode, and the guarded ones
    // among them leave their code in a global instead.
    const QString mode = row->modeIsCode ? QString::number(code) + QStringLiteral("#0") : QString();
    // Restores the code first and shows the message second, so the earlier transaction is active
    // again while the message box is up.
    auto refuse = [&](const QString &openName) {
        if (DispatchServices.RestoreActiveTranCode)
            DispatchServices.RestoreActiveTranCode(previous);
        inform(pleaseClose(openName, ActiveMenuCaption));
    };
    switch (row->guard) {
        case Guard::CashBank:
            if (OpenCashBankForms > 0)
                return refuse(OpenCashBankFormName);
            // Stored after the guard has passed, so a refused request does not overwrite the code
            // of the screen that is open, and before the open, so the new screen can read it.
            CashBankTranCode = code;
            openCounted(OpenCashBankForms, QLatin1String(row->className), sender, mode);
            return;
        case Guard::PostDatedCheque:
            if (OpenPDCForms > 0)
                return refuse(OpenPDCFormName);
            PDCTranCode = code;
            openCounted(OpenPDCForms, QLatin1String(row->className), sender, mode);
            return;
        // Leaves the switch for the common open below, without a counter.
        case Guard::Recurring:
            RecurringTranCode = code;
            break;
        case Guard::None:
            break;
    }
    openForm(QLatin1String(row->className), sender, mode);
}

}  // namespace

namespace {

// The packages in the order of their menu-tag digit (1 AC ... 5 E), each with its screen opener and the
// class names of the settings, balance-update and quick-view screens it has (null: none).
struct PackageRow {
    // The code is compared exactly, including case.
    const char *code;
    // Called by OpenPackageScreen once the row is found; the rights have been checked by then when
    // the call came through OpenScreen.
    void (*open)(QObject *sender, int formNo);
    const char *settings;
    const char *balanceUpdate;
    const char *quickView;
};
// A row's position is part of the menu tags: the index plus 1 is the digit that MenuTag writes and
// DecodeMenuTag reads. Moving a row changes the meaning of existing tags, and since a single digit
// is read there is room for nine rows at most.
const PackageRow kPackages[] = {
    {"AC", &OpenAccountsScreen, "TSetupForm", "TAcbalUpdateForm", "TQuickViewForm"},
    {"IV", &OpenInventoryScreen, "TI_SetupForm", "TIVBalUpdateForm", "TI_QuickViewForm"},
    {"RE", &OpenRealEstateScreen, nullptr, nullptr, "TQuickViewForm"},
    {"SP", &OpenShippingScreen, nullptr, nullptr, "TQuickViewForm"},
    {"E", &OpenPayrollScreen, "TE_SettingsForm", nullptr, "TQuickViewForm"},
};

// Returns null for an unknown package, and callers must test for it.
const PackageRow *packageRow(const QString &package) {
    for (const PackageRow &p : kPackages)
        if (package == QLatin1String(p.code))
            return &p;
    return nullptr;
}

}  // namespace

// The digit comes from the row's distance from the start of the table: "E" is at index 4 and gives
// 5. An unknown package gives 0, which no row has.
int PackageTagDigit(const QString &package) {
    const PackageRow *row = packageRow(package);
    return row ? int(row - kPackages) + 1 : 0;
}

// Packs package and form number into one negative int by writing the digit in front of the number:
// "IV" with 101 gives "2101" and so -2101. Eight-digit form numbers still fit: "E" with 20200201
// gives -520200201.
int MenuTag(const QString &package, int formNo) {
    const int digit = PackageTagDigit(package);
    // Without a digit the number stays as it is. A positive result is what tells DecodeMenuTag
    // that no package is encoded.
    if (digit == 0)
        return formNo;
    return -(QStringLiteral("%1%2").arg(digit).arg(formNo).toInt());
}

// The inverse of MenuTag. Returns true when the tag was a packed one, even if its digit matches no
// package; then package is unknownPackage and formNo is still filled in.
bool DecodeMenuTag(int tag, QString &package, int &formNo, const QString &unknownPackage) {
    if (tag >= 0) {
        package.clear();
        // A tag of 0 or above is a plain form number, so the package is left empty for the caller
        // to decide.
        formNo = tag;
        return false;
    }
    // The text starts with the minus sign, so the digit is at index 1 and the form number starts
    // at index 2: "-2101" splits into 2 and 101.
    const QString text = QString::number(tag);
    const int digit = text.mid(1, 1).toInt();
    package = digit >= 1 && digit <= int(std::size(kPackages)) ? QLatin1String(kPackages[digit - 1].code)
                                                               : unknownPackage;
    // A tag with nothing after the digit, such as -5, gives form number 0.
    formNo = text.mid(2).toInt();
    return true;
}

// Lists every screen the tables can open, package by package. A number can appear twice where an
// option picks the class: accounts 105, and the transactions with codes 3 and 4. Guards and option
// rules are not part of the entries. Real estate and shipping have no table and add nothing.
QList<TDispatchEntry> DispatchTable() {
    QList<TDispatchEntry> all;
    auto add = [&all](const char *package, const auto &table) {
        for (const Row &r : table)
            all.append({QLatin1String(package), r.formNo, QLatin1String(r.className), QLatin1String(r.mode)});
    };
    add("AC", kAccounts);
    for (const TranRow &r : kAccountsTrans) {
        const QString mode = r.modeIsCode ? QString::number(r.code) + QStringLiteral("#0") : QString();
        // Builds a full number that OpenAccountsScreen takes back apart: code 12 becomes 20000012,
        // which is above 1001 and gives 12 again modulo 100.
        all.append({QStringLiteral("AC"), 20000000 + r.code, QLatin1String(r.className), mode});
        // Adds the alternative screen of codes 3 and 4 under the same number, right after the
        // plain one.
        if (r.code == 3 || r.code == 4)
            all.append(
                {QStringLiteral("AC"), 20000000 + r.code, QLatin1String(kReceiptPaymentForm), QString()});
    }
    add("IV", kInventory);
    add("E", kPayroll);
    return all;
}

// Sets the starting program and package codes and points the balance-update hook at
// OpenBalanceUpdate. It has to run before anything calls that hook.
void SetBuildEdition() {
    CurrentProgCode = QStringLiteral("MOLVOI");
    CurrentPkgCode = QStringLiteral("IV");
    OpenBalanceUpdateHandler = [](const QString &package, QWidget *sender, int formNo) {
        OpenBalanceUpdate(package, sender, formNo);
    };
}

// Starts from an empty list on each call, so it must be called again when the package or one of
// the option flags changes. Packages other than accounts and payroll hide nothing.
void BuildHiddenFormList(const QString &package) {
    HiddenForms.clear();
    if (package == QLatin1String("AC")) {
        // The three tax screens: TTaxForm, TTaxRptForm and TTaxDetailRptForm. OpenAccountsScreen
        // also refuses 117 by itself while tax is off.
        if (!IsTaxEnabled)
            HiddenForms << 117 << 331 << 332;
        if (!BranchEnabled)
            HiddenForms << 120;
    } else if (package == QLatin1String("E") && !TimesheetEnabled) {
        // The timesheet reports read the timesheet database, which exists only once timesheets are on.
        HiddenForms << 105 << 106 << 107 << 310 << 20200204 << 20200205 << 20200206;
    }
}

// Notes how many forms the main window has opened and the five right flags, for the destructor to
// compare or restore. It must therefore be created before the code that changes rights or opens a
// screen.
TRightsKeeper::TRightsKeeper()
    : opened_(MainForm ? MainForm->FormsOpened() : 0),
      flags_{CanAdd, CanEdit, CanDelete, CanPrint, CanView} {}

// Settles the right flags when an open attempt ends, on whichever return path.
TRightsKeeper::~TRightsKeeper() {
    if (MainForm) {
        // An unchanged count means no screen was opened, so the active tab's rights are applied
        // again. If the count moved, the flags are left as they are for the new screen.
        if (MainForm->FormsOpened() == opened_)
            MainForm->ApplyActiveTabRights();
        return;
    }
    // With no main window there is no tab to take rights from, so the saved flags go back, in the
    // order in which the constructor stored them.
    CanAdd = flags_[0];
    CanEdit = flags_[1];
    CanDelete = flags_[2];
    CanPrint = flags_[3];
    CanView = flags_[4];
}

const QString NotPermittedToOpenMessage = QStringLiteral("You are not permitted to open %1.");

bool MayOpenScreen(const QString &package, int formNo) {
    return CanViewForm(formNo, package);
}

// Opens a screen by class name without going through the tables, so the form number serves for the
// rights check and the menu tag. Returns null without a main window, without the view right, or
// when CreateForm gives nothing.
QWidget *OpenFormScreen(const QString &package, int formNo, const QString &frmClass, const QString &caption,
                        const QString &mode) {
    if (!MainForm)
        return nullptr;
    TRightsKeeper keep;
    if (!MayOpenScreen(package, formNo)) {
        inform(NotPermittedToOpenMessage.arg(caption));
        return nullptr;
    }
    ActiveMenuCaption = caption;
    // CreateForm gets no sender here, so the caption and this tag identify the menu entry while it
    // runs.
    ActiveMenuTag = MenuTag(package, formNo);
    QWidget *form = MainForm->CreateForm(frmClass, nullptr, mode);
    // Cleared at once, so a later screen opened by another route does not pick up this tag.
    ActiveMenuTag = 0;
    return form;
}

void OpenScreen(const QString &package, QObject *sender, int formNo) {
    // Nothing came to the front (an unknown package, a refused guard, a screen that is not available):
    // the rights of the active tab are applied again instead of the dispatcher's.
    TRightsKeeper keep;
    if (!MayOpenScreen(package, formNo)) {
        // An unknown package is refused without a message. For a known one the message names the
        // clicked item, or the last active caption when the sender has none.
        if (packageRow(package)) {
            const QString caption = senderCaption(sender);
            inform(NotPermittedToOpenMessage.arg(caption.isEmpty() ? ActiveMenuCaption : caption));
        }
        return;
    }
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    OpenPackageScreen(package, sender, formNo);
}

// Passes the request to the package's opener and does nothing for an unknown package. It does not
// check rights itself; OpenScreen does so before calling it.
void OpenPackageScreen(const QString &package, QObject *sender, int formNo) {
    if (const PackageRow *row = packageRow(package))
        row->open(sender, formNo);
}

void OpenAccountsScreen(QObject *sender, int formNo) {
    // Table numbers end at 607, so 1001 separates them from the transaction numbers, which are
    // reduced to their last two digits.
    if (formNo >= 1001) {
        openAccountsTransaction(sender, formNo);
        return;
    }
    const Row *row = find(kAccounts, formNo);
    if (!row)
        return;
    switch (formNo) {
        // Two classes share this number, so the company option chooses between them and the row
        // found above serves only as proof that the number exists.
        case 105:
            openForm(LCModuleEnabled ? QStringLiteral("TJobCostForm") : QStringLiteral("TJobDeptForm"),
                     sender, QString());
            return;
        // With tax off the request ends here without a message.
        case 117:
            if (IsTaxEnabled)
                openForm(QLatin1String(row->className), sender, QString());
            return;
        // The two posting screens occupy both the post-dated cheque and the cash and bank group,
        // so neither may have a screen open.
        case 401:
        case 402: {
            // The messages name the screen being opened: the clicked item, else what the caller set.
            if (const QString caption = senderCaption(sender); !caption.isEmpty())
                ActiveMenuCaption = caption;
            // A flag instead of an early return, so that with both groups busy the user is told
            // about both screens to close.
            bool refused = false;
            if (OpenPDCForms > 0) {
                inform(pleaseClose(OpenPDCFormName, ActiveMenuCaption));
                refused = true;
            }
            if (OpenCashBankForms > 0) {
                inform(pleaseClose(OpenCashBankFormName, ActiveMenuCaption));
                refused = true;
            }
            if (refused)
                return;
            // Both counters go up together and come down together if the open fails. openCounted
            // handles a single counter, so its steps are written out here.
            ++OpenPDCForms;
            ++OpenCashBankForms;
            if (!openForm(QLatin1String(row->className), sender, QLatin1String(row->mode))) {
                --OpenPDCForms;
                --OpenCashBankForms;
            }
            return;
        }
        // Takes the cash and bank group only; an open post-dated cheque screen does not stand in
        // its way.
        case 403:
            if (OpenCashBankForms > 0) {
                inform(QStringLiteral("Please close ") + OpenCashBankFormName +
                       QStringLiteral(" before opening Recurring voucher Posting"));
                return;
            }
            openCounted(OpenCashBankForms, QLatin1String(row->className), sender, QLatin1String(row->mode));
            return;
        // Outside the first financial year this stops with a message; otherwise it goes on to the
        // common open below.
        case 414:
            if (!IsFirstFinYearOfSession()) {
                inform(QStringLiteral("Opening balance can be entered only in the first financial year"));
                return;
            }
            break;
        default:
            break;
    }
    openForm(QLatin1String(row->className), sender, QLatin1String(row->mode));
}

// Makes IV the active package and lets the inventory settings reopen before any screen is created,
// then applies the rules for quotations, the invoice group and opening stock.
void OpenInventoryScreen(QObject *sender, int formNo) {
    SetActivePackage(QStringLiteral("IV"));
    if (DispatchServices.ReopenInventorySettings)
        DispatchServices.ReopenInventorySettings();
    // Quotation and sales order are the same class and share QuoteMode, so a second one of either
    // kind is refused while one is open. This return also skips the LastTrans entry at the end.
    if ((formNo == 20201030 || formNo == 20201031) && DispatchServices.QuotationOpen &&
        DispatchServices.QuotationOpen()) {
        inform(QStringLiteral("Cannot use Quotation and Sales Order at the same time"));
        return;
    }
    if (const Row *row = find(kInventory, formNo)) {
        const bool invoiceGroup =
            std::find(kInvoiceGroup.begin(), kInvoiceGroup.end(), formNo) != kInvoiceGroup.end();
        // Set before the open further down, because the screen's own mode text is empty.
        if (formNo == 20201030)
            QuoteMode = QStringLiteral("QUI");
        else if (formNo == 20201031)
            QuoteMode = QStringLiteral("SOI");
        // One counter covers all eight numbers of the group: with a cash memo open (20204021), a
        // request for 20203001 is refused. Only the wording differs, for 20214043 and 20215015.
        if (invoiceGroup) {
            if (OpenInvoiceForms > 0)
                inform(formNo == 20214043 || formNo == 20215015
                           ? QStringLiteral("Cannot open more than one Transaction Forms")
                           : QStringLiteral("Cannot open Invoice, Cash Memo or Stock Issue same time"));
            else
                openCounted(OpenInvoiceForms, QLatin1String(row->className), sender,
                            QLatin1String(row->mode));
        } else if (formNo == 406) {
            // Two separate conditions with their own messages: the financial year code must be
            // below 2, and that year must not be closed yet.
            if (CurrentFinYrCode >= 2)
                inform(QStringLiteral("You can edit opening stock only in first financial year"));
            else if (IsFinYearOfSessionClosed())
                inform(QStringLiteral(
                    "First financial year is already closed, You cannot make changes to opening stock"));
            else
                openForm(QLatin1String(row->className), sender, QString());
        } else {
            openForm(QLatin1String(row->className), sender, QLatin1String(row->mode));
        }
    }
    // Reached for unknown numbers and for refusals by the group or opening-stock rules as well, so
    // it records the form last asked for, not the one last opened.
    WriteLocalSubkeySetting(QStringLiteral("LastTrans"), CurrentCompCode, QString::number(formNo));
}

// Makes the package active even when the number is not in the table; in that case no screen opens.
void OpenPayrollScreen(QObject *sender, int formNo) {
    SetActivePackage(QStringLiteral("E"));
    if (const Row *row = find(kPayroll, formNo))
        openForm(QLatin1String(row->className), sender, QLatin1String(row->mode));
}

// Switches the active package and opens no screen. Under OpenScreen the form count is then
// unchanged, so its TRightsKeeper applies the active tab's rights again.
void OpenShippingScreen(QObject *, int) {
    SetActivePackage(QStringLiteral("SP"));
}

// Works as OpenShippingScreen does, for RE.
void OpenRealEstateScreen(QObject *, int) {
    SetActivePackage(QStringLiteral("RE"));
}

// The package's screen named by `screen` of its row, under the package and the form's rights.
static void openPackageScreen(const QString &package, QObject *sender, int formNo,
                              const char *PackageRow::*screen) {
    // Shared by OpenSettingsScreen and OpenBalanceUpdate, which pass the PackageRow member to use.
    // With the settings member, "IV" opens TI_SetupForm, while "RE" has null there and opens
    // nothing.
    TRightsKeeper keep;
    SetActivePackage(package);
    // Sets the right flags for this form, so CanView below is the answer for it. Without the view
    // right the function returns without a message.
    SetFormRights(formNo, package);
    if (!CanView)
        return;
    const PackageRow *row = packageRow(package);
    if (row && row->*screen)
        openForm(QLatin1String(row->*screen), sender, QString());
}

void OpenSettingsScreen(const QString &package, QObject *sender, int formNo) {
    openPackageScreen(package, sender, formNo, &PackageRow::settings);
}

// Leaves the active package as it is. The view right is checked first, and a sender without a
// caption is named "Quick View" in the refusal.
void OpenQuickView(const QString &package, QObject *sender, int formNo) {
    TRightsKeeper keep;
    if (!MayOpenScreen(package, formNo)) {
        const QString caption = senderCaption(sender);
        inform(NotPermittedToOpenMessage.arg(caption.isEmpty() ? QStringLiteral("Quick View") : caption));
        return;
    }
    const PackageRow *row = packageRow(package);
    // Inventory has its own quick view; the other packages, and a code not in kPackages, use
    // TQuickViewForm.
    openForm(QLatin1String(row ? row->quickView : "TQuickViewForm"), sender, QString());
}

void OpenBalanceUpdate(const QString &package, QObject *sender, int formNo) {
    openPackageScreen(package, sender, formNo, &PackageRow::balanceUpdate);
}

// The package argument is ignored. Number 517 has no row in the accounts table, which does not
// matter because the class is passed directly; it serves for the rights check and gives the menu
// tag -1517.
void OpenThingsToDo(const QString &) {
    // Under the Tools item's form, whichever button asked.
    OpenFormScreen(QStringLiteral("AC"), 517, QStringLiteral("TThingstodoIVForm"),
                   QStringLiteral("Things to do"), QString());
}

void OpenSynchronise() {
    // Set by hand because the sender is the main window, not a menu action that could supply a
    // caption. The tag is 0 as no form number belongs to this screen.
    ActiveMenuCaption = QStringLiteral("Synchronise data");
    ActiveMenuTag = 0;
    openForm(QStringLiteral("TSyncForm"), MainForm, QString());
}

// Reloads the lookup groups in sequence on the calling thread and reports progress through the
// hooks. Depending on tax, branches and inventory, two to five groups run, each followed by one
// progress step.
void RefreshLookups() {
    auto status = [](const QString &text) {
        if (DispatchServices.ShowRefreshStatus)
            DispatchServices.ShowRefreshStatus(text);
    };
    auto step = [](int by) {
        if (DispatchServices.StepRefreshProgress)
            DispatchServices.StepRefreshProgress(by);
    };
    // Steps even when the hook is unset, so the number of steps depends on the options and not on
    // which hooks are present.
    auto run = [&step](const std::function<void()> &group) {
        if (group)
            group();
        step(1);
    };
    status(QStringLiteral("Refreshing..."));
    step(0);
    LookupsLoaded = false;
    // The first group that throws ends the loading: later groups are skipped, and those already
    // reloaded keep their new data.
    try {
        run(DispatchServices.RefreshAccountsLookups);
        if (IsTaxEnabled) {
            run(DispatchServices.RefreshTaxCodes);
            // Read after the tax codes have been reloaded, and only while tax is on; otherwise the
            // earlier value stays.
            DefaultTaxCode = ReadDefaultTaxCode();
        }
        run(DispatchServices.RefreshCashBankAndTags);
        if (BranchEnabled)
            run(DispatchServices.RefreshBranches);
        // The inventory settings are reopened before the options are read from them, and the flags
        // below follow from that read. Without the inventory package these flags keep their
        // values.
        if (InstalledPackages.contains(QStringLiteral("IV"))) {
            run(DispatchServices.RefreshInventoryLookups);
            if (DispatchServices.ReopenInventorySettings)
                DispatchServices.ReopenInventorySettings();
            const TInventoryOptions options = ReadInventoryOptions();
            SalesmanwiseInvoiceNo = options.salesmanwiseInvoiceNo;
            IVAccountsPosting = options.accountsPosting;
            ReadJobCardFlag();
        }
        LookupsLoaded = true;
    } catch (const std::exception &) {
        // A lookup that cannot be loaded leaves LookupsLoaded false; the screens load their own.
    }
    // Runs after a failure too, so the status text and the progress do not stay at the point where
    // loading stopped.
    status(QString());
    step(0);
}

// The package argument makes no difference: the full refresh runs.
void RefreshLookupsFor(const QString &) {
    RefreshLookups();
}

// Changes report only when accounts is the current package, the template type is 100 and the
// report hook is set. Otherwise the caller's pointer stays, so it must hold a valid or null value
// beforehand.
void GetTemplateReport(Report *&report) {
    if (CurrentPkgCode == QLatin1String("AC") && DispatchServices.CurrentTemplateType &&
        DispatchServices.CurrentTemplateType() == 100 && DispatchServices.AccountsVoucherReport)
        report = DispatchServices.AccountsVoucherReport();
}

// Sets the key to 0 before the selection, so without the hook the caller gets key 0 and an empty
// text and never an old key.
void PickPurchaseOrderForInvoice(QString &result, qint32 &poKey) {
    poKey = 0;
    result = DispatchServices.SelectOpenPurchaseOrder ? DispatchServices.SelectOpenPurchaseOrder(poKey)
                                                      : QString();
}
