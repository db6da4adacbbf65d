/*
 * Builds the month's payroll screen and the dialog that chooses what to post. The selected period
 * lives in Data.Month: FormShow and MonthChanged set it, and the generate, clear, post, payslip
 * and ledger handlers work from it. Most user actions go through RunHandler to a handler that
 * calls Data or Payslips and then redraws. The delivery and ledger pages load their data when they
 * are entered, while ShowSalaryList goes back to the first page after a month change, generation,
 * clearing or posting. Generate, Post and Clear are enabled by what Data allows, so SetButtons has
 * to follow each change to it.
 */
#include "E_PayrollProcess.h"

#include "E_PayslipOutput.h"
#include "E_Printing.h"
#include "E_ScreenParts.h"
#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/PivotGrid.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The parent owns the button, so callers never delete it. The object name is set apart from the
// caption, so captions can change without affecting code that finds the button by name.
QPushButton *button(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
QString shownDate(const QDate &date) {
    return date.toString(QtShortDateFormat());
}
}  // namespace

// ---- the posting dialog
// --------------------------------------------------------------------------------------

TE_PostPayrollForm::TE_PostPayrollForm(TE_PayRunData &data, QWidget *parent) : QDialog(parent), Data(data) {
    setObjectName(QStringLiteral("TE_PostPayrollForm"));
    setWindowTitle(QStringLiteral("Post Payroll"));
    resize(720, 460);
    // The grid works directly on the caller's PostRows, not on a copy. A paying account picked
    // here therefore lands in the same data object that the caller posts from afterwards.
    dsRows.SetDataSet(&Data.PostRows);
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Posting Date"), this));
    cxdePostingDate = new QDateEdit(this);
    cxdePostingDate->setObjectName(QStringLiteral("cxdePostingDate"));
    cxdePostingDate->setCalendarPopup(true);
    cxdePostingDate->setDisplayFormat(QtShortDateFormat());
    top->addWidget(cxdePostingDate);
    top->addStretch();
    l->addLayout(top);
    cxgrdEmployees = new DataGrid(this);
    cxgrdEmployees->setObjectName(QStringLiteral("cxgrdEmployees"));
    cxgrdEmployees->setDataSource(&dsRows);
    cxgrdEmployees->setFindPanelVisible(true);
    cxgrdEmployees->setSelectionColumn(true);
    cxgrdEmployees->setKeyFieldName(QStringLiteral("AC_CODE"));
    cxgrdEmployees->addColumn(QStringLiteral("AC_CODE"), QStringLiteral("A/c Code")).readOnly = true;
    cxgrdEmployees->addColumn(QStringLiteral("EMPNAME"), QStringLiteral("Employee")).readOnly = true;
    GridColumn &account =
        cxgrdEmployees->addColumn(QStringLiteral("PAC_CODE"), QStringLiteral("Cash  / Bank Account"));
    // The cell stores the AC_CODE of the chosen cash or bank account in PAC_CODE, while the
    // drop-down shows AC_NAME. It is the one column of this grid that isn't read-only.
    account.editor = ColumnEditor::Lookup;
    account.lookupList = &Data.cdsCashBankL;
    account.lookupKeyField = QStringLiteral("AC_CODE");
    account.lookupListFields = QStringLiteral("AC_NAME");
    cxgrdEmployees->addColumn(QStringLiteral("NET_PAY"), QStringLiteral("Net Pay")).readOnly = true;
    cxgrdEmployees->columnsChanged();
    cxgrdEmployees->setEditable(true);
    // The rows are the employees prepared for posting, so the user may change the account on a row
    // but may not add a row of his own.
    cxgrdEmployees->setAppendAllowed(false);
    l->addWidget(cxgrdEmployees, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    cxBtnOk = button(this, "cxBtnOk", QStringLiteral("Post"));
    btnClose = button(this, "btnClose", QStringLiteral("Close"));
    b->addWidget(cxBtnOk);
    b->addWidget(btnClose);
    l->addLayout(b);
    // Post goes through RunHandler because it edits the data set. Close rejects the dialog
    // directly and leaves the SELECTED marks unwritten.
    connect(cxBtnOk, &QPushButton::clicked, this, [this] { RunHandler([this] { cxBtnOkClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Asks for confirmation, copies the grid's ticks into the SELECTED field of each posting row and
// then accepts the dialog. An answer other than Yes returns with the dialog still open and the
// ticks unchanged.
void TE_PostPayrollForm::cxBtnOkClick() {
    if (MessageDlg(
            QStringLiteral("Are you sure you want to Post\n\rSelected Employees Payroll?\n\rPosting date: ") +
                shownDate(cxdePostingDate->date()),
            mtInformation, mbYesNo) != mrYes)
        return;
    DataSet &rows = Data.PostRows;
    // Ends an edit still open on the current row, such as an account just picked, before the loop
    // starts moving through the records.
    rows.CheckBrowseMode();
    // Taken once before the loop, because the loop moves through and edits the very rows the grid
    // is showing. The numbers count from 1, like SetRecNo: with three rows and the first and third
    // ticked, the list holds 1 and 3, and SELECTED becomes true, false, true.
    const QList<int> checked = cxgrdEmployees->checkedRecNos();
    for (int i = 1; i <= rows.RecordCount(); ++i) {
        rows.SetRecNo(i);
        rows.Edit();
        // Written for unticked rows as well, so that a mark left from an earlier pass can't stay
        // true.
        rows.FieldByName(QStringLiteral("SELECTED")).SetAsBoolean(checked.contains(i));
        rows.Post();
    }
    // Comes after the loop, so the caller sees Accepted only when all rows carry their mark. An
    // exception on the way leaves the dialog unaccepted.
    accept();
}

// Expects PostRows to be filled already, since the ticks are set on the rows present at this
// point. The reference postingDate serves both as the proposal and as the result.
bool ShowPostPayroll(TE_PayRunData &data, QDate &postingDate, const QDate &earliest, const QDate &latest,
                     QWidget *parent) {
    TE_PostPayrollForm dialog(data, parent);
    // The date editor holds its value within this range. A proposal of 31 January with a latest
    // date of 20 January is shown, and returned, as 20 January.
    dialog.cxdePostingDate->setDateRange(earliest, latest);
    dialog.cxdePostingDate->setDate(postingDate);
    dialog.cxgrdEmployees->setAllChecked(true);
    const bool confirmed = ExecModal(dialog) == QDialog::Accepted;
    postingDate = dialog.cxdePostingDate->date();
    return confirmed;
}

// ---- the pay-run screen
// ---------------------------------------------------------------------------------------

TE_PayrollProcessForm::TE_PayrollProcessForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Payroll Process"));
    // The pivot reads the payslip lines through this source, so it has to be bound to Data before
    // buildSalaryPivot hands it on.
    dsPayslipLines.SetDataSet(&Data.cdsPayslipLines);
    auto *l = new QVBoxLayout(this);
    // Created before buildTopBar, which puts this label into its heading row.
    lblTitle = new QLabel(QStringLiteral("Salary Process"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    lblTitle->setFont(f);

    buildTopBar(l);

    cxPageControl = new QTabWidget(this);
    cxPageControl->setObjectName(QStringLiteral("cxPageControl"));
    tsSalaryList = new QWidget(cxPageControl);
    auto *sl = new QVBoxLayout(tsSalaryList);
    cxPivotSalary = new PivotGrid(tsSalaryList);
    cxPivotSalary->setObjectName(QStringLiteral("cxPivotSalary"));
    sl->addWidget(cxPivotSalary);
    cxPageControl->addTab(tsSalaryList, QStringLiteral("Salary List"));

    // Deliver Payslips: the three lists by each employee's choice and the mail log.
    buildDeliverPage();

    // Salary Ledger: the month's lines by department with their accounts.
    buildLedgerPage();
    l->addWidget(cxPageControl, 1);

    // Connected only after the pages and check boxes exist. Adding the first page to a tab widget
    // changes its current page, and with the signals already connected that would run the page
    // handlers on a half-built form.
    connectEvents();

    // The salary list: employees down, headings and pay codes across (pay codes in their display order),
    // the net amount at the end.
    buildSalaryPivot();
}

void TE_PayrollProcessForm::buildTopBar(QVBoxLayout *l) {
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Month"), this));
    cmbMonth = new QComboBox(this);
    cmbMonth->setObjectName(QStringLiteral("cmbMonth"));
    cmbMonth->setMinimumWidth(160);
    top->addWidget(cmbMonth);
    cxBtnGenerate = button(this, "cxBtnGenerate", QStringLiteral("Generate"));
    cxBtnPostPayroll = button(this, "cxBtnPostPayroll", QStringLiteral("Post Payroll"));
    cxBtnClearPayroll = button(this, "cxBtnClearPayroll", QStringLiteral("Clear Payroll"));
    for (QPushButton *b : {cxBtnGenerate, cxBtnPostPayroll, cxBtnClearPayroll}) top->addWidget(b);
    grpOptions = new QGroupBox(QStringLiteral("Options"), this);
    grpOptions->setObjectName(QStringLiteral("grpOptions"));
    // The outputs above their choices, so that the bar fits a 1366 pixels wide screen.
    auto *ol = new QGridLayout(grpOptions);
    cxBtnPayslip = button(grpOptions, "cxBtnPayslip", QStringLiteral("Print Payslips"));
    cxBtnSalarySheet = button(grpOptions, "cxBtnSalarySheet", QStringLiteral("Salary Sheet"));
    btnExport = button(grpOptions, "btnExport", QStringLiteral("Export"));
    chkLoanDetails = new QCheckBox(QStringLiteral("Show Loan Details"), grpOptions);
    chkLoanDetails->setObjectName(QStringLiteral("chkLoanDetails"));
    chkBankAcNo = new QCheckBox(QStringLiteral("Show Bank A/c No"), grpOptions);
    chkBankAcNo->setObjectName(QStringLiteral("chkBankAcNo"));
    chkEmployeeId = new QCheckBox(QStringLiteral("Show Employee ID"), grpOptions);
    chkEmployeeId->setObjectName(QStringLiteral("chkEmployeeId"));
    // Ticked before the toggled signal is connected, so it runs no handler here. ShowSalaryList
    // applies the three choices through ApplyRowOptions when the form is shown: the ID appears,
    // and the loan and bank columns stay hidden until asked for.
    chkEmployeeId->setChecked(true);
    int column = 0;
    for (QWidget *w : {cxBtnPayslip, cxBtnSalarySheet, btnExport}) ol->addWidget(w, 0, column++);
    column = 0;
    for (QCheckBox *c : {chkLoanDetails, chkBankAcNo, chkEmployeeId}) ol->addWidget(c, 1, column++);
    top->addWidget(grpOptions);
    top->addStretch();
    // Close at the title's right; last in the keyboard's order.
    auto *head = new QHBoxLayout;
    head->addWidget(lblTitle);
    head->addStretch();
    // Qt's default tab order follows the order of creation, which is why this button is made after
    // the other controls of the bar although it sits in the row above them.
    btnClose = button(this, "btnClose", QStringLiteral("&Close"));
    head->addWidget(btnClose);
    // The heading row is built second but added first, which puts the title and Close above the
    // month and the action buttons.
    l->addLayout(head);
    l->addLayout(top);
}

void TE_PayrollProcessForm::buildDeliverPage() {
    tsDeliver = new QWidget(cxPageControl);
    auto *dl = new QVBoxLayout(tsDeliver);
    cxDeliverPages = new QTabWidget(tsDeliver);
    cxDeliverPages->setObjectName(QStringLiteral("cxDeliverPages"));
    // Makes the three employee lists from one set of columns. With ticks the grid gets a selection
    // column, whose checked rows checkedCodes later turns into account codes; without ticks the
    // list is for reading only and leaves out the pay account.
    const auto deliveryGrid = [](QWidget *page, const char *name, DataSource *source, bool ticks) {
        DataGrid *g = ListGrid(page, name, source,
                               {{"AC_CODE", "A/c Code"},
                                {"DEPTNAME", "Department"},
                                {"ID", "ID"},
                                {"SALUTATION", "Title"},
                                {"EMPNAME", "Employee Name"},
                                {"EMAIL", "Email"},
                                {"POSITIONDESC", "Position"},
                                {"PAYACNAME", "Account"},
                                {"SALARY", "Salary"}});
        if (ticks) {
            g->setSelectionColumn(true);
            g->setKeyFieldName(QStringLiteral("AC_CODE"));
        } else {
            g->setColumnVisible(QStringLiteral("PAYACNAME"), false);
        }
        return g;
    };
    tsToPrint = new QWidget(cxDeliverPages);
    auto *pl = new QVBoxLayout(tsToPrint);
    auto *pr = new QHBoxLayout;
    pr->addWidget(new QLabel(QStringLiteral("Print"), tsToPrint));
    cxseCopies = new QSpinBox(tsToPrint);
    cxseCopies->setObjectName(QStringLiteral("cxseCopies"));
    // A new spin box starts at 0, so setting this range also lifts the starting value to 1 copy.
    cxseCopies->setRange(1, 4);
    pr->addWidget(cxseCopies);
    pr->addWidget(new QLabel(QStringLiteral("Copies of each Payslip"), tsToPrint));
    btnPrintSelected = button(tsToPrint, "btnPrintSelected", QStringLiteral("Print"));
    pr->addWidget(btnPrintSelected);
    pr->addStretch();
    pl->addLayout(pr);
    cxgrdToPrint = deliveryGrid(tsToPrint, "cxgrdToPrint", &Payslips.ToPrint.ds, true);
    pl->addWidget(cxgrdToPrint, 1);
    cxDeliverPages->addTab(tsToPrint, QStringLiteral("To Print"));
    tsToEmail = new QWidget(cxDeliverPages);
    auto *el = new QVBoxLayout(tsToEmail);
    auto *ef = new QFormLayout;
    edtSubject = new QLineEdit(tsToEmail);
    edtSubject->setObjectName(QStringLiteral("edtSubject"));
    memMessage = new QPlainTextEdit(tsToEmail);
    memMessage->setObjectName(QStringLiteral("memMessage"));
    memMessage->setMaximumHeight(90);
    ef->addRow(QStringLiteral("Subject"), edtSubject);
    ef->addRow(QStringLiteral("Message"), memMessage);
    el->addLayout(ef);
    // The object name differs from the member's name but matches the handler, cxButton1Click. Code
    // that looks the button up by name has to use cxButton1.
    btnSend = button(tsToEmail, "cxButton1", QStringLiteral("Send"));
    el->addWidget(btnSend, 0, Qt::AlignLeft);
    cxgrdToEmail = deliveryGrid(tsToEmail, "cxgrdToEmail", &Payslips.ToEmail.ds, true);
    el->addWidget(cxgrdToEmail, 1);
    cxDeliverPages->addTab(tsToEmail, QStringLiteral("To Email"));
    tsNotToPrint = new QWidget(cxDeliverPages);
    auto *nl = new QVBoxLayout(tsNotToPrint);
    cxgrdNotToPrint = deliveryGrid(tsNotToPrint, "cxgrdNotToPrint", &Payslips.NotToPrint.ds, false);
    nl->addWidget(cxgrdNotToPrint);
    // A single ampersand in a tab caption marks a shortcut key, so it is doubled to show one
    // ampersand.
    cxDeliverPages->addTab(tsNotToPrint, QStringLiteral("Not to Print && Email"));
    tsSendLog = new QWidget(cxDeliverPages);
    auto *gl = new QVBoxLayout(tsSendLog);
    cxgrdSendLog = ListGrid(tsSendLog, "cxgrdSendLog", &Payslips.SendLog.ds,
                            {{"ID", "ID"},
                             {"STATUS", "Status"},
                             {"SENT_ON", "Sent On"},
                             {"SENT_TO", "Sent To"},
                             {"CONTACT_PERSON", "Contact Person"},
                             {"AC_CODE", "A/c Code"},
                             {"SENT_FROM", "Sent From"},
                             {"CC_ADDRESS", "CC"},
                             {"USER_ID", "User ID"},
                             {"REPORT_TYPE", "Report Type"},
                             {"STATUS_MESSAGE", "Status Message"}});
    gl->addWidget(cxgrdSendLog);
    cxDeliverPages->addTab(tsSendLog, QStringLiteral("Email Send Log"));
    dl->addWidget(cxDeliverPages);
    cxPageControl->addTab(tsDeliver, QStringLiteral("Deliver Payslips"));
}

void TE_PayrollProcessForm::buildLedgerPage() {
    tsLedger = new QWidget(cxPageControl);
    auto *ll = new QVBoxLayout(tsLedger);
    auto *lb = new QHBoxLayout;
    btnLedgerPrint = button(tsLedger, "btnLedgerPrint", QStringLiteral("Print"));
    btnLedgerExport = button(tsLedger, "btnLedgerExport", QStringLiteral("Export"));
    lb->addWidget(btnLedgerPrint);
    lb->addWidget(btnLedgerExport);
    lb->addStretch();
    ll->addLayout(lb);
    cxgrdLedger = new DataGrid(tsLedger);
    cxgrdLedger->setObjectName(QStringLiteral("cxgrdLedger"));
    cxgrdLedger->setDataSource(&Payslips.Ledger.ds);
    for (const auto &[field, caption] : {std::pair<const char *, const char *>{"DEPTNAME", "Department"},
                                         {"AC_CODE", "Emp. A/c Code"},
                                         {"EMPNAME", "Employee Name"},
                                         {"PAYMENTDESC", "Payment"},
                                         {"NARRATION", "Narration"},
                                         {"EXP_AC_CODE", "Exp. A/c Code"},
                                         {"AC_NAME", "Account"}})
        cxgrdLedger->addColumn(QLatin1String(field), QString::fromUtf8(caption)).readOnly = true;
    {
        // The same sum is shown at two levels, under each department and in the footer.
        // Departments of 1,000 and 2,500 give a footer of 3,500, and both levels share one format
        // so that the figures compare directly.
        GridColumn &amount = cxgrdLedger->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount"));
        amount.readOnly = true;
        amount.footerSummary = SummaryKind::Sum;
        amount.groupSummary = SummaryKind::Sum;
        amount.footerFormat = PayrollAmountFormat();
        amount.groupFormat = PayrollAmountFormat();
    }
    // Called once the columns are complete, including the amount's summaries and formats, and
    // before the grouping that refers to DEPTNAME.
    cxgrdLedger->columnsChanged();
    cxgrdLedger->setEditable(false);
    cxgrdLedger->setFindPanelVisible(true);
    cxgrdLedger->setFooterVisible(true);
    cxgrdLedger->setGroupBy({QStringLiteral("DEPTNAME")});
    ll->addWidget(cxgrdLedger, 1);
    cxPageControl->addTab(tsLedger, QStringLiteral("Salary Ledger"));
}

void TE_PayrollProcessForm::connectEvents() {
    // Wires a button to a member function through RunHandler, so the handlers may throw and leave
    // the exception to it. The connected lambda captures the form and the member pointer by value,
    // so it stays usable after this local helper is gone.
    const auto click = [this](QPushButton *b, void (TE_PayrollProcessForm::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    click(cxBtnGenerate, &TE_PayrollProcessForm::cxBtnGenerateClick);
    click(cxBtnClearPayroll, &TE_PayrollProcessForm::cxBtnClearPayrollClick);
    click(cxBtnPostPayroll, &TE_PayrollProcessForm::cxBtnPostPayrollClick);
    click(cxBtnSalarySheet, &TE_PayrollProcessForm::cxBtnSalarySheetClick);
    click(btnExport, &TE_PayrollProcessForm::btnExportClick);
    click(cxBtnPayslip, &TE_PayrollProcessForm::cxBtnPayslipClick);
    click(btnPrintSelected, &TE_PayrollProcessForm::btnPrintSelectedClick);
    click(btnSend, &TE_PayrollProcessForm::cxButton1Click);
    click(btnLedgerPrint, &TE_PayrollProcessForm::btnLedgerPrintClick);
    click(btnLedgerExport, &TE_PayrollProcessForm::btnLedgerExportClick);
    // Fires only when the inner tab changes. Entering the delivery page with the inner tab
    // unchanged sends no such signal, so EnterDeliverPage calls DeliverPageChanged itself.
    connect(cxDeliverPages, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { DeliverPageChanged(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    for (QCheckBox *c : {chkLoanDetails, chkBankAcNo, chkEmployeeId})
        connect(c, &QCheckBox::toggled, this, [this] { RunHandler([this] { ApplyRowOptions(); }); });
    // Runs on each change of the main page, including those the code makes through
    // setCurrentWidget. Handlers that switch to the salary list therefore bring back its title and
    // option buttons without doing so themselves.
    connect(cxPageControl, &QTabWidget::currentChanged, this, [this] {
        const bool list = cxPageControl->currentWidget() == tsSalaryList;
        // These outputs and choices belong to the salary list, so they are hidden and disabled
        // together on the other two pages.
        for (QWidget *w : std::initializer_list<QWidget *>{cxBtnPayslip, cxBtnSalarySheet, btnExport,
                                                           chkLoanDetails, chkBankAcNo, chkEmployeeId}) {
            w->setVisible(list);
            w->setEnabled(list);
        }
        // Data is loaded on entry, so each visit shows the month as it stands then. No reload is
        // needed while another page is open, because a month change goes back to the salary list
        // first.
        RunHandler([this] {
            if (cxPageControl->currentWidget() == tsDeliver)
                EnterDeliverPage();
            else if (cxPageControl->currentWidget() == tsLedger)
                EnterLedgerPage();
            else
                setWindowTitle(QStringLiteral("Payroll Process"));
            // The hook for derived forms runs after the page has loaded its data. If loading
            // throws, it is not reached.
            PageChanged();
        });
    });
}

// Lays out employees and their details as rows, pay type and pay code as columns, and the amount
// as data. The order of the addField calls within an area sets the nesting, so PAYTYPE stands
// above the pay codes.
void TE_PayrollProcessForm::buildSalaryPivot() {
    cxPivotSalary->setDataSource(&dsPayslipLines);
    cxPivotSalary->addField(QStringLiteral("EMPNAME"), QStringLiteral("Employee Name"), PivotArea::Row);
    cxPivotSalary->addField(QStringLiteral("ID"), QStringLiteral("ID"), PivotArea::Row);
    PivotField &loan =
        cxPivotSalary->addField(QStringLiteral("LOAN_AMOUNT"), QStringLiteral("Loan Amount"), PivotArea::Row);
    PivotField &balance = cxPivotSalary->addField(QStringLiteral("LOAN_BALANCE"),
                                                  QStringLiteral("Loan Balance"), PivotArea::Row);
    cxPivotSalary->addField(QStringLiteral("BANKACNO"), QStringLiteral("Bank A/c No"), PivotArea::Row);
    PivotField &heading =
        cxPivotSalary->addField(QStringLiteral("PAYTYPE"), QStringLiteral("Type"), PivotArea::Column);
    heading.sortOrder = Qt::DescendingOrder;
    PivotField &code = cxPivotSalary->addField(QStringLiteral("DISPLAY_ORDER"), QStringLiteral("Payment"),
                                               PivotArea::Column);
    // The column is grouped and sorted by DISPLAY_ORDER, but the reader needs the code, so the
    // caption is looked up from a payslip line with that order. Lines of one type that share a
    // DISPLAY_ORDER fall into one column under one caption, so codes need distinct orders to
    // appear separately.
    code.valueText = [this](const QVariant &order) {
        return Data.cdsPayslipLines
            .Lookup(QStringLiteral("DISPLAY_ORDER"), order, QStringLiteral("PAYMENTCODE"))
            .toString();
    };
    PivotField &amount =
        cxPivotSalary->addField(QStringLiteral("AMOUNT"), QStringLiteral("Net Amount"), PivotArea::Data);
    QString format;
    // Fills format through its second argument. The loan figures use it too, so they read like the
    // amounts beside them although they are row fields.
    GetAmountFormat(true, format);
    amount.displayFormat = format;
    loan.displayFormat = format;
    balance.displayFormat = format;
    cxPivotSalary->setColumnGrandTotalCaption(QStringLiteral("Net Amount"));
    // Comes last, after the captions and formats, so that the pivot takes up the finished field
    // list.
    cxPivotSalary->fieldsChanged();
}

TE_PayrollProcessForm::~TE_PayrollProcessForm() = default;

void TE_PayrollProcessForm::FormShow() {
    Data.LoadPeriods();
    cmbMonth->clear();
    // Items are added in the order of Data.Periods, so a combo index is also an index into that
    // list. MonthChanged relies on this; sorting or filtering the combo alone would select the
    // wrong period.
    for (const TPayPeriod &p : Data.Periods) cmbMonth->addItem(p.monthYear());
    const int index = DefaultPeriodIndex(Data.Periods);
    // A negative index means there is no default period, and then Data.Month is left as it was.
    // Otherwise SetMonth is called directly here, so the first display doesn't depend on the
    // combo's change signal.
    if (index >= 0) {
        cmbMonth->setCurrentIndex(index);
        Data.SetMonth(Data.Periods[index]);
    }
    if (!monthHooked_) {
        connect(cmbMonth, &QComboBox::currentIndexChanged, this,
                [this] { RunHandler([this] { MonthChanged(); }); });
        monthHooked_ = true;
    }
    ShowSalaryList();
    SetButtons();
}

void TE_PayrollProcessForm::FormClose() {
    if (monthHooked_)
        disconnect(cmbMonth, nullptr, this, nullptr);
    // The payslip, posting and voucher data are closed before the base class does its own closing.
    Data.cdsPayslipLines.Close();
    Data.PostRows.Close();
    Payslips.Close();
    Data.Voucher.Close();
    TScreenForm::FormClose();
}

void TE_PayrollProcessForm::MonthChanged() {
    // The index is -1 while the combo has no selection, for instance when it is emptied, and the
    // bounds check also keeps it from reaching past the period list.
    const int i = cmbMonth->currentIndex();
    if (i < 0 || i >= Data.Periods.size())
        return;
    // Has to come first: the list shows the lines of the month set here, and the buttons are
    // enabled by what Data allows for it.
    Data.SetMonth(Data.Periods[i]);
    ShowSalaryList();
    SetButtons();
}

// Brings the salary list to the front and redraws it from the current payslip lines. Row options
// are applied before the refresh, so the pivot is built once with the right fields, and expandAll
// follows it to open the groups just built.
void TE_PayrollProcessForm::ShowSalaryList() {
    cxPageControl->setCurrentWidget(tsSalaryList);
    ApplyRowOptions();
    cxPivotSalary->refresh();
    cxPivotSalary->expandAll();
}

// Runs on each toggle and whenever the salary list is shown. The loan amount and balance share one
// check box and so appear or disappear together; the employee name has no option and stays.
void TE_PayrollProcessForm::ApplyRowOptions() {
    cxPivotSalary->setFieldVisible(QStringLiteral("ID"), chkEmployeeId->isChecked());
    cxPivotSalary->setFieldVisible(QStringLiteral("LOAN_AMOUNT"), chkLoanDetails->isChecked());
    cxPivotSalary->setFieldVisible(QStringLiteral("LOAN_BALANCE"), chkLoanDetails->isChecked());
    cxPivotSalary->setFieldVisible(QStringLiteral("BANKACNO"), chkBankAcNo->isChecked());
}

// Holds no state of its own but asks Data each time. Call it after anything that may change
// whether the month is generated or posted, failed attempts included.
void TE_PayrollProcessForm::SetButtons() {
    cxBtnGenerate->setEnabled(Data.CanGenerate());
    cxBtnClearPayroll->setEnabled(Data.CanClear());
    cxBtnPostPayroll->setEnabled(Data.CanPost());
}

void TE_PayrollProcessForm::cxBtnGenerateClick() {
    if (!Data.Month.isValid())
        return;
    // Only an explicit Yes goes on; closing the box in another way counts as No.
    if (MessageDlg(QStringLiteral("Generate Payroll for ") + Data.Month.monthYear() + QLatin1Char('?'),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    cxPageControl->setCurrentWidget(tsSalaryList);
    try {
        // Lives inside the try block, so the wait cursor is already released when the catch block
        // runs and the error is passed on.
        WaitCursor wait;
        Data.Generate();
    } catch (...) {
        // A failed run may have changed what Data allows, so the buttons are brought up to date
        // before the same exception goes on to RunHandler.
        SetButtons();
        throw;
    }
    ShowSalaryList();
    SetButtons();
}

void TE_PayrollProcessForm::cxBtnClearPayrollClick() {
    // Switches before asking, so the user has the salary list in front of him while deciding. He
    // stays on it after a No as well.
    cxPageControl->setCurrentWidget(tsSalaryList);
    if (MessageDlg(QStringLiteral("Clear Payroll of ") + Data.Month.monthYear() + QLatin1Char('?'),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    Data.Clear();
    ShowSalaryList();
    SetButtons();
}

void TE_PayrollProcessForm::cxBtnPostPayrollClick() {
    cxPageControl->setCurrentWidget(tsSalaryList);
    // Must run before the dialog opens, because the dialog shows and ticks the rows in
    // Data.PostRows.
    Data.PreparePosting();
    QDate date = Data.Month.end;
    // Posting may be dated after the pay month, up to the last transaction date of the accounts.
    // For January with accounts open to 31 March, the dialog proposes 31 January and accepts 1
    // January to 31 March. Without the accounts module the month's own end is the limit.
    const QDate latest = dmAccounts ? dmAccounts->AC_TrEnDate().date() : Data.Month.end;
    if (!ShowPostPayroll(Data, date, Data.Month.start, latest, this))
        return;
    // Post can return false without throwing. The list and buttons are then still refreshed, but
    // no voucher is announced.
    bool posted = false;
    try {
        WaitCursor wait;
        posted = Data.Post(date);
    } catch (...) {
        SetButtons();
        throw;
    }
    ShowSalaryList();
    SetButtons();
    if (posted)  // the voucher the bookkeeper looks up in the ledger
        MessageDlg(QStringLiteral("The payroll of %1 is posted as journal voucher No. %2 dated %3.")
                       .arg(Data.Month.monthYear())
                       .arg(Data.LastVoucherNo)
                       .arg(date.toString(QStringLiteral("dd/MM/yyyy"))),
                   mtInformation, mbOK);
}

void TE_PayrollProcessForm::cxBtnSalarySheetClick() {
    // Prints the pivot itself, so the row options chosen on screen decide which details appear.
    // The blanks spread the three signature captions across the footer line.
    PreviewPivotGridWithFooter(
        cxPivotSalary, QStringLiteral("Salary Sheet Preview"),
        CompanyNameText + QStringLiteral("\r\nPayroll for the month of ") + Data.Month.monthYear(),
        QStringLiteral("Prepared by") + QString(100, QLatin1Char(' ')) + QStringLiteral("Reviewed by") +
            QString(100, QLatin1Char(' ')) + QStringLiteral("Approved by"),
        false, true);
}

void TE_PayrollProcessForm::btnExportClick() {
    QString path = AskSaveFileName(
        this, QStringLiteral("Export"), QStringLiteral("Salary Sheet.xlsx"),
        QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;HTML File (*.html);;XML File (*.xml)"));
    if (path.isEmpty())
        return;
    // The format follows the extension in the chosen name, not the filter picked in the dialog.
    // The lower-case copy serves only the comparison, so SHEET.HTM is exported as HTML and keeps
    // its spelling.
    const QString lower = path.toLower();
    if (lower.endsWith(QStringLiteral(".txt")))
        cxPivotSalary->exportToText(path);
    else if (lower.endsWith(QStringLiteral(".html")) || lower.endsWith(QStringLiteral(".htm")))
        cxPivotSalary->exportToHtml(path);
    else if (lower.endsWith(QStringLiteral(".xml")))
        cxPivotSalary->exportToXml(path);
    else {
        // Any other ending gets .xlsx added rather than replaced: "May" becomes May.xlsx and
        // "May.csv" becomes May.csv.xlsx.
        if (!lower.endsWith(QStringLiteral(".xlsx")))
            path += QStringLiteral(".xlsx");
        cxPivotSalary->exportToXlsx(path);
    }
}

// ---- payslips and the salary ledger
// ---------------------------------------------------------------------------

void TE_PayrollProcessForm::cxBtnPayslipClick() {
    // The lines have to be loaded first, since the report is built from Payslips. This button
    // takes the whole month, whereas btnPrintSelectedClick loads only the ticked employees.
    Payslips.LoadMonthLines(Data.Month);
    Report &report = PayslipReport(Payslips, Data.Month, Data.Month.end);
    // Without the accounts module an empty currency is passed, so the report can still be
    // formatted.
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &report);
    // Titled, so that the layout's heading and the file name are not left blank.
    OutputReport(&report, {.title = QStringLiteral("Payslip"), .singlePage = true});
}

void TE_PayrollProcessForm::EnterDeliverPage() {
    const QString month = Data.Month.monthYear();
    // Subject and message are written afresh on each entry, so wording the user typed earlier is
    // replaced when he comes back to the page.
    memMessage->setPlainText(QStringLiteral("Please find attached Payslip for ") + month);
    setWindowTitle(QStringLiteral("Payslip Delivery for ") + month);
    edtSubject->setText(QStringLiteral("Payslip for ") + month);
    Payslips.LoadLists(Data.Month);
    // Ticking has to follow LoadLists, as it applies to the rows just loaded. Everyone is selected
    // on entry, and earlier choices are not kept.
    cxgrdToPrint->setAllChecked(true);
    cxgrdToEmail->setAllChecked(true);
    DeliverPageChanged();
}

// Keeps the send log open only while its tab is the current one within the delivery pages. Each
// visit loads it again, and the Active test avoids closing a log that was never opened.
void TE_PayrollProcessForm::DeliverPageChanged() {
    if (cxDeliverPages->currentWidget() == tsSendLog)
        Payslips.LoadSendLog();
    else if (Payslips.SendLog.cds.Active())
        Payslips.SendLog.cds.Close();
}

namespace {
// Turns the grid's checked record numbers into account codes, so rows must be the data set that
// the grid is showing. With nothing ticked the list is empty.
QStringList checkedCodes(DataGrid *grid, DataSet &rows) {
    QStringList codes;
    for (int recNo : grid->checkedRecNos())
        codes << rows.ValueAt(recNo, rows.FieldByName(QStringLiteral("AC_CODE"))).toString();
    return codes;
}
}  // namespace

void TE_PayrollProcessForm::btnPrintSelectedClick() {
    const QStringList codes = checkedCodes(cxgrdToPrint, Payslips.ToPrint.cds);
    Payslips.LoadChosenLines(Data.Month, QSet<QString>(codes.begin(), codes.end()));
    // The calendar end of the month in which the period starts, not the period's own end: a start
    // of 1 February 2024 gives 29 February 2024.
    const QDate monthEnd(Data.Month.start.year(), Data.Month.start.month(), Data.Month.start.daysInMonth());
    Report &report = PayslipReport(Payslips, Data.Month, monthEnd);
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &report);
    // Set before output, from a spin box limited to 1 to 4. It applies to this print run and not
    // to the whole-month button.
    report.copies = cxseCopies->value();
    OutputReport(&report, {.title = QStringLiteral("Payslip"), .singlePage = true});
}

void TE_PayrollProcessForm::cxButton1Click() {
    // Uses the ticks of the email list, which are separate from those of the print list. Subject
    // and message are taken as they stand in the editors at this moment.
    const QStringList codes = checkedCodes(cxgrdToEmail, Payslips.ToEmail.cds);
    const TPayslipMailOutcome outcome =
        MailPayslips(Payslips, Data.Month, codes, edtSubject->text(), memMessage->toPlainText());
    MessageDlg(QStringLiteral("Number of Email(s) Sent: ") + QString::number(outcome.sent) +
                   QStringLiteral("\n\r") + QStringLiteral("Number of Email(s) Sent Failed: ") +
                   QString::number(outcome.failed),
               mtInformation, mbOK);
}

void TE_PayrollProcessForm::EnterLedgerPage() {
    Payslips.LoadLedger(Data.Month);
}

void TE_PayrollProcessForm::btnLedgerPrintClick() {
    PreviewGrid(cxgrdLedger, QStringLiteral("Salary Ledger Preview"),
                QStringLiteral("Salary Ledger ") + Data.Month.monthYear(), false, true);
}

// Unlike the salary sheet, the ledger is exported only as a workbook, which is then opened in the
// system's default program.
void TE_PayrollProcessForm::btnLedgerExportClick() {
    QString path = AskSaveFileName(this, QStringLiteral("Export"), QStringLiteral("Salary Ledger.xlsx"),
                                   QStringLiteral("Excel File (*.xlsx)"));
    if (path.isEmpty())
        return;
    if (!path.toLower().endsWith(QStringLiteral(".xlsx")))
        path += QStringLiteral(".xlsx");
    cxgrdLedger->exportToXlsx(path);
    // fromLocalFile is needed because a plain QUrl would read the drive letter of a Windows path
    // as a scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
