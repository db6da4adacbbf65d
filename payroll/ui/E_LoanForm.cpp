/*
 * Two payroll screens: a master form that edits one loan with its instalments, and a small filter
 * form that prints the loan list. On the master form the constructor binds the editors to dsEntry,
 * FormCreate attaches the loans dataset and opens Data, and FormClose takes the callback off
 * before Data closes. The form's own extra buttons run through RunHandler and then
 * dsEntryStateChange, which derives the buttons and the grid's editability from Data.Editing().
 * Both print paths fill pipelines first, then load a template, then set its labels, then output
 * the report.
 */
#include "E_LoanForm.h"

#include "E_Printing.h"
#include "E_ScreenParts.h"
#include "accounts/core/AcDataMdl.h"
#include "payroll/E_Common.h"
#include "platform/data/Field.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/ReportDelivery.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <memory>

namespace {
// Names an editor and ties it to one field, returning the same pointer in its own type so that
// creation, binding and assignment fit in one expression. The source may still be without a
// dataset here: the constructor binds to dsEntry before FormCreate attaches one.
template <class Editor>
Editor *bound(Editor *e, const char *name, DataSource *source, const char *field) {
    e->setObjectName(QLatin1String(name));
    e->setDataSource(source);
    e->setDataField(QLatin1String(field));
    return e;
}

// Two decimals whatever the currency: 1234.5 becomes 1,234.50 with comma and point as separators.
QString money(Currency c) {
    return FormatFloat(QStringLiteral("#,##0.00"), c.toDouble());
}

// The loan list's rows as the template reads them.
DataSet &loanListRows(const QList<TLoanListRow> &rows) {
    // Static, because the list form's pipeline is bound to this object once and goes on reading it
    // in later prints. Each call replaces the rows of the call before, so a caller can't hold two
    // lists at once.
    static DataSet ds(QStringLiteral("cdsLoanList"));
    if (ds.Active())
        ds.Close();
    // The definitions are needed only while the dataset has no fields; they must be in place
    // before CreateDataSet.
    if (ds.FieldCount() == 0) {
        ds.FieldDefs() = {MakeFieldDef("VOUCHER_NO", FieldType::Integer),
                          MakeFieldDef("VOUCHER_DATE", FieldType::Date),
                          MakeFieldDef("EMP_AC_CODE", FieldType::String, 8),
                          MakeFieldDef("EMPNAME", FieldType::String, 100),
                          MakeFieldDef("LOAN_AMOUNT", FieldType::Currency),
                          MakeFieldDef("PAID", FieldType::Currency),
                          MakeFieldDef("BALANCE", FieldType::Currency)};
    }
    ds.CreateDataSet();
    // Values go in by position, so this order must match the definitions above, from VOUCHER_NO to
    // BALANCE. An empty list adds nothing and leaves an open dataset without rows.
    for (const TLoanListRow &r : rows)
        ds.AppendRecord({r.voucherNo, r.date, r.acCode, r.empName, QVariant::fromValue(r.loanAmount),
                         QVariant::fromValue(r.paid), QVariant::fromValue(r.balance)});
    // Appending leaves the cursor on the last row; the caller gets the dataset back at its first.
    ds.First();
    return ds;
}
}  // namespace

// ---- loans ----------------------------------------------------------------------------------------------

TE_LoanForm::TE_LoanForm(QWidget *parent) : TBaseMasterForm(parent) {
    setWindowTitle(QStringLiteral("Loans"));
    // The base form's Delete button is relabelled because btnDeleteClick here cancels the loan
    // through Data.CancelLoan.
    btnDelete->setText(QStringLiteral("&Cancel"));
    // Null if the panel's layout is of another kind; the buttons are then still created, but not
    // placed in it.
    auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout());
    btnPrint = PayrollButton(Panel1, "btnPrint", QStringLiteral("&Print"));
    btnApplyReset = PayrollButton(Panel1, "btnApplyReset", QStringLiteral("Apply/Reset"));
    btnRecalculate = PayrollButton(Panel1, "btnRecalculate", QStringLiteral("Recalculate"));
    btnLoanBalance = PayrollButton(Panel1, "btnLoanBalance", QStringLiteral("Loan Balance"));
    // Inserting at count() - 1 keeps the bar's last item last and the buttons in the order listed.
    // With 6 items in the bar, Print goes to index 5 and Apply/Reset, now counting 7, to index 6.
    for (QPushButton *b : {btnPrint, btnApplyReset, btnRecalculate, btnLoanBalance}) {
        setTag(b, 5);
        if (bar)
            bar->insertWidget(bar->count() - 1, b);
    }

    auto *row = new QHBoxLayout;
    cxgrdLoans = ListGrid(ClientArea, "cxgrdLoans", &dsEntry,
                          {{"VOUCHER_NO", "Vch#"},
                           {"VOUCHER_DATE", "Date"},
                           {"EMP_AC_CODE", "Code"},
                           {"EMPNAME", "Employee Name"}});
    setTag(cxgrdLoans, 5);
    row->addWidget(cxgrdLoans, 2);
    auto *record = new QWidget(ClientArea);
    auto *grid = new QGridLayout(record);
    int r = 0;
    // Puts a caption and its editor on the next grid row. The lambda shares r by reference and
    // raises it after the second widget, so the order of the calls is the order on screen. The
    // eleven calls below use rows 0 to 10, which leaves row 11 for the instalment grid.
    const auto add = [&](const QString &caption, QWidget *w) {
        grid->addWidget(new QLabel(caption, record), r, 0);
        grid->addWidget(w, r++, 1);
    };
    edtVoucherNo = bound(new DBTextEdit(record), "edtVoucherNo", &dsEntry, "VOUCHER_NO");
    setTag(edtVoucherNo, 5);
    edtVoucherNo->setReadOnly(true);
    edtDate = bound(new DBDateEdit(record), "edtDate", &dsEntry, "VOUCHER_DATE");
    lcbEmployee = bound(new DBLookupCombo(record), "lcbEmployee", &dsEntry, "EMP_AC_CODE");
    // AC_CODE is the key matched with the loan's EMP_AC_CODE; the name and code are what the list
    // shows.
    lcbEmployee->setListSource(&Data.EmployeesL.cds, QStringLiteral("AC_CODE"),
                               QStringLiteral("EMPNAME;AC_CODE"));
    edtLoanAmount = bound(new DBCalcEdit(record), "edtLoanAmount", &dsEntry, "LOAN_AMOUNT");
    edtOpBalance = bound(new DBCalcEdit(record), "edtOpBalance", &dsEntry, "OP_BALANCE");
    edtStartMonth = bound(new DBSpinEdit(record), "edtStartMonth", &dsEntry, "START_MONTH");
    edtStartMonth->setRange(1, 12);
    edtStartMonth->setDecimals(0);
    // Added below with an empty caption, so that month and year read as one entry under "Starting
    // on".
    edtStartYear = bound(new DBSpinEdit(record), "edtStartYear", &dsEntry, "START_YEAR");
    edtStartYear->setRange(2005, 2050);
    edtStartYear->setDecimals(0);
    edtInstallments = bound(new DBSpinEdit(record), "edtInstallments", &dsEntry, "INSTALLMENTS");
    edtInstallments->setRange(1, 99);
    edtInstallments->setDecimals(0);
    lcbPaidBy = bound(new DBLookupCombo(record), "lcbPaidBy", &dsEntry, "CR_AC_CODE");
    lcbPaidBy->setListSource(&Data.PaidByL.cds, QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    add(QStringLiteral("Vch#"), edtVoucherNo);
    add(QStringLiteral("Date"), edtDate);
    add(QStringLiteral("Employee"), lcbEmployee);
    add(QStringLiteral("Loan Amount"), edtLoanAmount);
    add(QStringLiteral("Opening Balance"), edtOpBalance);
    add(QStringLiteral("Starting on"), edtStartMonth);
    add(QString(), edtStartYear);
    add(QStringLiteral("Installments"), edtInstallments);
    add(QStringLiteral("Paid by"), lcbPaidBy);
    lblStatus = new QLabel(record);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    add(QStringLiteral("Status"), lblStatus);
    lblFigures = new QLabel(record);
    lblFigures->setObjectName(QStringLiteral("lblFigures"));
    add(QString(), lblFigures);
    cxgrdInstalments = new DataGrid(record);
    cxgrdInstalments->setObjectName(QStringLiteral("cxgrdInstalments"));
    cxgrdInstalments->setDataSource(&Data.Instalments.ds);
    setTag(cxgrdInstalments, 5);
    cxgrdInstalments->addColumn(QStringLiteral("SERIAL_NO"), QStringLiteral("Serial #")).readOnly = true;
    cxgrdInstalments->addColumn(QStringLiteral("INST_DATE"), QStringLiteral("Installment Date")).readOnly =
        true;
    // Unlike the serial number and date, this column isn't marked read-only: it is the one meant
    // for typing when dsEntryStateChange opens the grid. Its footer totals the instalments.
    GridColumn &amount =
        cxgrdInstalments->addColumn(QStringLiteral("INST_AMOUNT"), QStringLiteral("Instalment Amount"));
    amount.footerSummary = SummaryKind::Sum;
    amount.footerFormat = PayrollAmountFormat();
    cxgrdInstalments->columnsChanged();
    cxgrdInstalments->setFooterVisible(true);
    cxgrdInstalments->setAppendAllowed(false);
    // Locked from the start; dsEntryStateChange unlocks it while a loan is being edited.
    cxgrdInstalments->setEditable(false);
    grid->addWidget(cxgrdInstalments, r++, 0, 1, 2);
    row->addWidget(record, 3);
    ClientLayout->addLayout(row, 1);

    // Connects a button so that the button states are worked out again once its handler has run.
    // The handler is captured by copy, since the connection outlives the constructor.
    const auto click = [this](QPushButton *b, std::function<void()> handler) {
        connect(b, &QPushButton::clicked, this, [this, handler] {
            RunHandler(handler);
            dsEntryStateChange();
        });
    };
    click(btnApplyReset, [this] { Data.ApplyReset(); });
    click(btnRecalculate, [this] { Data.Recalculate(); });
    click(btnLoanBalance, [this] { btnLoanBalanceClick(); });
    click(btnPrint, [this] { btnPrintClick(); });
    dsEntry.OnDataChange = [this](DataSource &, Field *field) {
        // A null field means the change isn't confined to one field, as when another loan becomes
        // current. The paid and balance text may then belong to a different loan, so it is wiped
        // until Loan Balance is pressed again. A change to a single field leaves it standing.
        if (!field) {
            lblFigures->clear();
            ShowStatus();
        }
    };
}

void TE_LoanForm::FormCreate() {
    // Attached first, so that the base FormCreate already finds the loans on dsEntry.
    dsEntry.SetDataSet(&Data.cdsLoans);
    TBaseMasterForm::FormCreate();
    Data.Open();  // on the last loan, after the base form's first row
    ShowStatus();
}

void TE_LoanForm::FormClose() {
    // Cleared before Data closes, so that closing the dataset doesn't call back into the labels.
    dsEntry.OnDataChange = nullptr;
    Data.Close();
    TBaseMasterForm::FormClose();
}

void TE_LoanForm::ShowStatus() {
    DataSet &loans = Data.cdsLoans;
    // With no current loan there is no ISACTIVE to read, so the label is blanked instead.
    if (!loans.Active() || loans.IsEmpty()) {
        lblStatus->clear();
        return;
    }
    // Only 1 counts as active; any other value reads as cancelled.
    lblStatus->setText(loans.FieldByName(QStringLiteral("ISACTIVE")).AsInteger() == 1
                           ? QStringLiteral("Active")
                           : QStringLiteral("Cancelled"));
}

void TE_LoanForm::btnNewClick() {
    // dsEntryStateChange enables New and Edit by edit state alone, so the access right is enforced
    // here and in btnEditClick. The throw comes before Data.New, leaving the dataset untouched.
    if (!CanAdd)
        throw InitError(QStringLiteral("New access denied."));
    Data.New();
    edtDate->setFocus();
}

void TE_LoanForm::btnEditClick() {
    if (!CanEdit)
        throw InitError(QStringLiteral("Edit access denied."));
    Data.Edit();
}

void TE_LoanForm::btnSaveClick() {
    // Focus moves to New only when Save reports success; otherwise it stays where the user was.
    if (Data.Save())
        btnNew->setFocus();
}

void TE_LoanForm::btnUndoClick() {
    Data.Undo();
    TBaseMasterForm::btnUndoClick();
}

void TE_LoanForm::btnDeleteClick() {
    // Cancelling works only on a loan already in edit mode; otherwise the click does nothing.
    if (!Data.Editing())
        return;
    // Comes before the question, so that if this check throws, the user isn't asked to confirm a
    // cancellation that can't go ahead.
    Data.CheckCancel();
    if (MessageDlg(QStringLiteral("Are you sure you want to cancel this Loan"), mtInformation, mbYesNo) !=
        mrYes)
        return;
    Data.CancelLoan();
}

void TE_LoanForm::dsEntryStateChange() {
    TBaseMasterForm::dsEntryStateChange();
    // The base form sets its states first and the lines below then have the last word. Save, Undo,
    // Apply/Reset, Recalculate and the grid follow this flag; New, Edit, Print and Loan Balance
    // take its opposite.
    const bool editing = Data.Editing();
    btnSave->setEnabled(editing);
    btnUndo->setEnabled(editing);
    btnNew->setEnabled(!editing);
    btnEdit->setEnabled(!editing);
    // The && reads ISACTIVE only while editing, when there is a current record. A loan already
    // cancelled can't be cancelled again.
    btnDelete->setEnabled(editing && Data.cdsLoans.FieldByName(QStringLiteral("ISACTIVE")).AsInteger() == 1);
    btnApplyReset->setEnabled(editing);
    btnRecalculate->setEnabled(editing);
    btnPrint->setEnabled(!editing);
    btnLoanBalance->setEnabled(!editing);
    cxgrdInstalments->setEditable(editing);
    // Opening the grid for typing must not open it for new instalment rows.
    cxgrdInstalments->setAppendAllowed(false);
    ShowStatus();
}

void TE_LoanForm::btnLoanBalanceClick() {
    // Worked out on request, not on each move through the list. The text stays until OnDataChange
    // clears it.
    const TLoanFigures f = Data.CurrentFigures();
    lblFigures->setText(QStringLiteral("Paid: ") + money(f.paid) + QStringLiteral("   Balance: ") +
                        money(f.balance));
}

void TE_LoanForm::btnPrintClick() {
    if (Data.cdsLoans.IsEmpty())
        return;
    btnPrint->setEnabled(false);
    // Keeps the report together with the pipelines it points to. Members are destroyed in reverse
    // order, so report, declared last, goes before head and lines; keep it last.
    struct LoanPrint {
        DataSetPipeline head, lines;
        Report report;
        LoanPrint(DataSet &h, DataSet &l)
            : head(QStringLiteral("plLoan"), h), lines(QStringLiteral("plInstalments"), l) {
            report.bindPipeline(&head);
            report.bindPipeline(&lines);
        }
    };
    // Static, so that the report and its pipelines live on after this method returns, until the
    // next print replaces them. The new object is fully built before the old one is destroyed.
    static std::unique_ptr<LoanPrint> print;
    print = std::make_unique<LoanPrint>(Data.cdsLoans, Data.cdsInstalments);
    const TLoanFigures f = Data.CurrentFigures();
    BindCompanyPipeline(print->report);
    print->report.loadFromData(PayrollLayout(QStringLiteral("EmployeeLoan.rtm")),
                               QStringLiteral("EmployeeLoan.rtm"));
    // The labels come from the template, so their text can be set only after loadFromData.
    SetReportText(QStringLiteral("LblPaid"), money(f.paid), &print->report);
    SetReportText(QStringLiteral("LblBalance"), money(f.balance), &print->report);
    try {
        OutputReport(&print->report, {.title = QStringLiteral("EMPLOYEE LOAN"), .singlePage = true});
    } catch (...) {
        // Enables the button again on failure too, then passes the error on to the caller.
        btnPrint->setEnabled(true);
        throw;
    }
    btnPrint->setEnabled(true);
}

// ---- loan list ------------------------------------------------------------------------------------------

TE_LoanListForm::TE_LoanListForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Loan List"));
    auto *l = new QGridLayout(this);
    cxdeAsOn = new QDateEdit(this);
    cxdeAsOn->setObjectName(QStringLiteral("cxdeAsOn"));
    cxdeAsOn->setCalendarPopup(true);
    cxdeAsOn->setDisplayFormat(QtShortDateFormat());
    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    // The index is cast straight to TLoanListKind when printing, so the order here must match that
    // enum: "Completed" is passed as TLoanListKind(2).
    cmbType->addItems({QStringLiteral("All"), QStringLiteral("Outstanding"), QStringLiteral("Completed")});
    cmbEmployeeChoice = new QComboBox(this);
    cmbEmployeeChoice->setObjectName(QStringLiteral("cmbEmployeeChoice"));
    cmbEmployeeChoice->addItems({QStringLiteral("All"), QStringLiteral("Selected")});
    cmbEmployee = new QComboBox(this);
    cmbEmployee->setObjectName(QStringLiteral("cmbEmployee"));
    // The choice box already stands on "All", and its signal is connected only further down, so
    // the starting state is set by hand.
    cmbEmployee->setEnabled(false);
    btnPrint = PayrollButton(this, "btnPrint", QStringLiteral("Print"));
    btnClose = PayrollButton(this, "btnClose", QStringLiteral("Close"));
    l->addWidget(new QLabel(QStringLiteral("As On"), this), 0, 0);
    l->addWidget(cxdeAsOn, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Type"), this), 1, 0);
    l->addWidget(cmbType, 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Employee"), this), 2, 0);
    l->addWidget(cmbEmployeeChoice, 2, 1);
    l->addWidget(cmbEmployee, 3, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(btnPrint);
    b->addWidget(btnClose);
    l->addLayout(b, 4, 0, 1, 2);
    l->setRowStretch(5, 1);
    // Index 1 is "Selected", the same test btnPrintClick uses to decide whether the employee
    // counts.
    connect(cmbEmployeeChoice, &QComboBox::currentIndexChanged, this,
            [this](int i) { cmbEmployee->setEnabled(i == 1); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

void TE_LoanListForm::FormShow() {
    const QDate end = dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate();
    // Once today is past a valid end date, the list defaults to that end date; otherwise, or
    // without dmAccounts, to WorkingDate. If the end was yesterday the box shows yesterday; if it
    // is tomorrow, WorkingDate.
    cxdeAsOn->setDate(end.isValid() && QDate::currentDate() > end ? end : WorkingDate);
    // Rebuilt at each showing; without the clear, reopening the form would list everybody twice.
    cmbEmployee->clear();
    // The code travels as item data, so printing needn't pick it out of the "name (code)" text.
    for (const TLoanListEmployee &e : LoanListEmployees())
        cmbEmployee->addItem(e.empName + QStringLiteral(" (") + e.acCode + QLatin1Char(')'), e.acCode);
}

void TE_LoanListForm::btnPrintClick() {
    btnPrint->setEnabled(false);
    // Enables the button on every way out, including an exception from loading or output.
    const auto enable = qScopeGuard([this] { btnPrint->setEnabled(true); });
    // The code stays empty for "All", even if an employee is still picked in the disabled box.
    const QString employee =
        cmbEmployeeChoice->currentIndex() == 1 ? cmbEmployee->currentData().toString() : QString();
    DataSet &rows =
        loanListRows(LoanListRows(cxdeAsOn->date(), TLoanListKind(cmbType->currentIndex()), employee));
    // Built on the first print only, from the dataset of that call. It stays valid because
    // loanListRows returns the same object each time, refilled above before the report reads it.
    static DataSetPipeline pipeline(QStringLiteral("plLoanList"), rows);
    static Report report;
    static bool bound = false;
    // The report is static as well, so the flag keeps the pipeline from being bound again at each
    // print.
    if (!bound) {
        report.bindPipeline(&pipeline);
        bound = true;
    }
    BindCompanyPipeline(report);
    report.loadFromData(PayrollLayout(QStringLiteral("LoanList.rtm")), QStringLiteral("LoanList.rtm"));
    SetReportText(QStringLiteral("LblFromTo"), QStringLiteral("As on ") + cxdeAsOn->text(), &report);
    // Done after the template is loaded, as it works on the report's contents; without dmAccounts
    // there is no base currency to format by.
    if (dmAccounts)
        FormatReportAmounts(dmAccounts->AC_BaseCurrency(), &report);
    OutputReport(&report, {.title = QStringLiteral("Loan List")});
}
