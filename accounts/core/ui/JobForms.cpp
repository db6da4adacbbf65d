/*
 * Builds and drives two entry forms over the same kind of job record: one for job costing with its
 * detail lists, one for jobs by department with budget and printing. Both bind their editors to
 * cdsJobDept of their Data object through dsEntry, and leave opening, saving and undoing to Data.
 * FormCreate opens the data before the lookup lists are reloaded, and FormClose closes it last.
 * State changes of the record decide which editors and buttons are usable, and saving first
 * commits the editors and then checks for missing fields.
 */
#include "accounts/core/ui/JobForms.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/QueryPrint.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/Field.h"
#include "platform/report/Report.h"
#include "platform/sys/Questions.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The parent owns the new editor through Qt's object tree, so callers may ignore the returned
// pointer.
DBDateEdit *dateEditor(QWidget *parent, DataSource *ds, const char *name, const char *field,
                       QFormLayout *into, const QString &caption) {
    auto *e = new DBDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setDataSource(ds);
    e->setDataField(QLatin1String(field));
    into->addRow(caption, e);
    return e;
}

// The record stores the letters O, C or U while the user sees the captions. The costing form
// passes false for cancelled and offers two choices; the department form passes true and offers
// three.
DBRadioGroup *statusGroup(QWidget *parent, DataSource *ds, bool cancelled) {
    auto *g = new DBRadioGroup(QStringLiteral("Status"), parent);
    g->setObjectName(QStringLiteral("rgStatus"));
    g->addItem(QStringLiteral("Open"), QStringLiteral("O"));
    g->addItem(QStringLiteral("Closed"), QStringLiteral("C"));
    if (cancelled)
        g->addItem(QStringLiteral("Cancelled"), QStringLiteral("U"));
    g->setDataSource(ds);
    g->setDataField(QStringLiteral("STATUS"));
    return g;
}

// Describes one grid column. With lookup set, the cell holds a value of the key field and the list
// shows the fields named in shows; with lookup null, key and shows are never read and may stay
// null.
struct Column {
    const char *field, *caption;
    DataSet *lookup = nullptr;
    const char *key = nullptr, *shows = nullptr;
};

// A page of a detail list: its grid with New and Delete buttons (insert or append).
DataGrid *detailPage(QTabWidget *pages, const QString &caption, const char *name, DataSource &source,
                     DataSet &rows, std::initializer_list<Column> columns, bool append,
                     const std::function<void(DataGrid *, QHBoxLayout *)> &more = {}) {
    auto *page = new QWidget(pages);
    auto *l = new QVBoxLayout(page);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("New"), page);
    add->setObjectName(QLatin1String(name) + QStringLiteral("New"));
    auto *del = new QPushButton(QStringLiteral("Delete"), page);
    del->setObjectName(QLatin1String(name) + QStringLiteral("Delete"));
    buttons->addWidget(add);
    buttons->addWidget(del);
    auto *grid = new DataGrid(page);
    grid->setObjectName(QLatin1String(name));
    // The grid keeps working through source and rows after this function returns, so both must
    // outlive it. That is why they come in by reference from the form and not as locals.
    source.SetDataSet(&rows);
    grid->setDataSource(&source);
    for (const Column &c : columns) {
        GridColumn &g = grid->addColumn(QLatin1String(c.field), QLatin1String(c.caption));
        if (c.lookup) {
            g.editor = ColumnEditor::Lookup;
            g.lookupList = c.lookup;
            g.lookupKeyField = QLatin1String(c.key);
            g.lookupListFields = QLatin1String(c.shows);
        }
    }
    grid->columnsChanged();
    // The extra buttons are added before the stretch, so they line up beside Delete and do not end
    // at the far right.
    if (more)
        more(grid, buttons);
    buttons->addStretch();
    l->addLayout(buttons);
    l->addWidget(grid, 1);
    pages->addTab(page, caption);
    // The grid is the connection's context object, so the connection ends with the grid. append is
    // copied into the lambda, while rows is held by reference.
    QObject::connect(add, &QPushButton::clicked, grid, [grid, &rows, append] {
        RunHandler([&] {
            if (append)
                rows.Append();
            else
                rows.Insert();
            grid->setFocus();
        });
    });
    QObject::connect(del, &QPushButton::clicked, grid, [&rows] {
        RunHandler([&] {
            // Delete is skipped on a closed or empty list, so a click there does nothing.
            if (rows.Active() && !rows.IsEmpty())
                rows.Delete();
        });
    });
    return grid;
}

}  // namespace

// ---- job costing

TJobCostForm::TJobCostForm(QWidget *parent) : TCodeListForm(parent) {
    setObjectName(QStringLiteral("JobCostForm"));
    setWindowTitle(QStringLiteral("Job"));
    // The editors added below bind to dsEntry, so they all show and change the current row of this
    // one dataset.
    dsEntry.SetDataSet(&Data.cdsJobDept);
    lkpDept = AddLookup("lkpDept", QStringLiteral("Department"), "DEPTCODE", &Data.DeptL.cds,
                        QStringLiteral("DEPTCODE"), QStringLiteral("DEPTNAME;DEPTCODE"));
    edtJobNo = AddText("edtJobNo", QStringLiteral("Job No"), "JOB_NO", true);
    edtDescription = AddText("edtDescription", QStringLiteral("Description"), "JOB_DESCRIPTION");
    dateEditor(EditPanel, &dsEntry, "edtJobDate", "JOB_DATE", EditLayout, QStringLiteral("Job Date"));
    dateEditor(EditPanel, &dsEntry, "edtStartDate", "STARTDATE", EditLayout, QStringLiteral("Start Date"));
    dateEditor(EditPanel, &dsEntry, "edtCompletionDate", "COMPLETIONDATE", EditLayout,
               QStringLiteral("Completion Date"));
    // Keyed on AC_NAME, so the job holds the client's name. The Contract A/c lookup further down
    // uses the same account list but is keyed on AC_CODE.
    lkpClient = AddLookup("lkpClient", QStringLiteral("Client"), "CLIENTNAME", &Data.AccountsL.cds,
                          QStringLiteral("AC_NAME"), QStringLiteral("AC_NAME;AC_CODE"));
    edtOfferNo = AddText("edtOfferNo", QStringLiteral("Offer No"), "OFFERNO");
    dateEditor(EditPanel, &dsEntry, "edtOfferDate", "OFFERDATE", EditLayout, QStringLiteral("Offer Date"));
    lkpEngineer = AddLookup("lkpEngineer", QStringLiteral("Engineer"), "ENGKEY", &Data.EngineerL.cds,
                            QStringLiteral("ENGKEY"), QStringLiteral("ENGNAME"));
    lkpConsultant = AddLookup("lkpConsultant", QStringLiteral("Consultant"), "CONSKEY", &Data.ConsultantL.cds,
                              QStringLiteral("CONSKEY"), QStringLiteral("CONSNAME"));
    lkpContract = AddLookup("lkpContract", QStringLiteral("Contract A/c"), "CONTCODE", &Data.AccountsL.cds,
                            QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    AddNumber("edtContract", QStringLiteral("Contract Amount"), "CONTRACTAMT");
    AddNumber("edtEstimate", QStringLiteral("Estimated Amount"), "ESTIMATEDAMT");
    // The variation, revised and retention totals are display fields here: the user can read them
    // next to the two editable amounts but cannot type into them.
    AddNumber("edtContVar", QStringLiteral("Contract Variation"), "CONTVARIANCETOTAL")->setReadOnly(true);
    AddNumber("edtEstVar", QStringLiteral("Estimate Variation"), "ESTVARIANCETOTAL")->setReadOnly(true);
    AddNumber("edtRevCont", QStringLiteral("Revised Contract"), "revContAmt")->setReadOnly(true);
    AddNumber("edtRevEst", QStringLiteral("Revised Estimate"), "revEstAmt")->setReadOnly(true);
    AddNumber("edtRetention", QStringLiteral("Retention Amount"), "RETTOTAL")->setReadOnly(true);
    rgStatus = statusGroup(EditPanel, &dsEntry, false);
    EditLayout->addRow(rgStatus);

    cxpgJobCosting = new QTabWidget(EditPanel);
    cxpgJobCosting->setObjectName(QStringLiteral("cxpgJobCosting"));
    DataSet *cc = &Data.CCentreL.cds;
    // The last argument is false for cost centres, variations and retention, so New inserts a row
    // there. Bill of quantity and details pass true, and New appends one.
    grdCC = detailPage(cxpgJobCosting, QStringLiteral("Cost Centres"), "grdCC", dsCC, Data.JobCC.cds,
                       {{"CCKEY", "Cost Centre", cc, "CCKEY", "CCDESC"},
                        {"AC_CODE", "Account", &Data.AccountsL.cds, "AC_CODE", "AC_NAME"},
                        {"CONTAMT", "Contract Amount"},
                        {"ESTAMT", "Estimated Amount"}},
                       false);
    grdVar = detailPage(cxpgJobCosting, QStringLiteral("Variations"), "grdVar", dsVar, Data.JobVar.cds,
                        {{"VDATE", "Date"},
                         {"CCKEY", "Cost Centre", cc, "CCKEY", "CCDESC"},
                         {"REF1", "Ref.No"},
                         {"DESCRIPTION", "Remarks"},
                         {"CONTVARIANCEAMT", "Contract Variance"},
                         {"ESTVARIANCEAMT", "Estimate Variance"}},
                        false);
    grdRetention = detailPage(cxpgJobCosting, QStringLiteral("Retention"), "grdRetention", dsRetention,
                              Data.JobRetention.cds,
                              {{"RETDATE", "Date"},
                               {"CCKEY", "Cost Centre", cc, "CCKEY", "CCDESC"},
                               {"REF1", "Ref.No"},
                               {"DESCRIPTION", "Remarks"},
                               {"RETAMT", "Amount"}},
                              false);
    grdBOQ = detailPage(cxpgJobCosting, QStringLiteral("Bill Of Quantity"), "grdBOQ", dsBOQ, Data.JobBOQ.cds,
                        {{"PRODCODE", "Code"},
                         {"DESCRIPTION", "Description"},
                         {"CCKEY", "Cost Centre", cc, "CCKEY", "CCDESC"},
                         {"ESTIMATEDCOST", "Estimated Cost"},
                         {"ESTIMATEDQTY", "Estimated Qty"},
                         {"totamt", "Estimated Amount"}},
                        true);
    // The callback puts two more buttons into this page's button row. They are created on
    // EditPanel because the page is not known here, and Qt moves them to the page once the row
    // joins its layout.
    grdTrans = detailPage(cxpgJobCosting, QStringLiteral("Details"), "grdTrans", dsTrans, Data.JobTrans.cds,
                          {{"FIN_YR_CODE", "Financial Year", &Data.FinYearL.cds, "FIN_YR_CODE", "YEARTEXT"},
                           {"MATERIAL", "Material"},
                           {"WAGES", "Wages/Labour"},
                           {"totexpenses", "Total Expenses"},
                           {"PAYAPPAMT", "Payment Applications"},
                           {"RECVDAMT", "Received"},
                           {"RETAMT", "Retention"}},
                          true, [this](DataGrid *, QHBoxLayout *buttons) {
                              auto *pay = new QPushButton(QStringLiteral("Payment Applications"), EditPanel);
                              pay->setObjectName(QStringLiteral("btnPaymtApp"));
                              auto *received = new QPushButton(QStringLiteral("Received"), EditPanel);
                              received->setObjectName(QStringLiteral("btnReceived"));
                              buttons->addWidget(pay);
                              buttons->addWidget(received);
                              // Both buttons work on existing detail rows, so with an empty list
                              // the click is ignored and the Data method is not called.
                              bindClick(pay, [this] {
                                  if (!Data.JobTrans.cds.IsEmpty())
                                      Data.FillPaymtAppAmount();
                              });
                              bindClick(received, [this] {
                                  if (!Data.JobTrans.cds.IsEmpty())
                                      Data.FillReceivedAmount();
                              });
                          });
    grdTrans->setColumnVisible(QStringLiteral("totexpenses"), true);
    EditLayout->addRow(cxpgJobCosting);
    btnPrint = new QPushButton(QStringLiteral("Print"), Panel1);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    Panel1->layout()->addWidget(btnPrint);
    // The button appears when a print function has been set in AccountsServices by the time the
    // form is built. Setting one later does not bring the button up on a form that already exists.
    btnPrint->setVisible(bool(AccountsServices.PrintContractCost));
    bindClick(btnPrint, [this] { btnPrintClick(); });
    bindClick(btnFind, [this] { btnFindClick(); });
    // Moving to another job or changing a field re-evaluates whether the detail pages may be used,
    // so they follow the job number as it is filled in or cleared.
    dsEntry.OnDataChange = [this](DataSource &, Field *) { enablePages(); };
}

TJobCostForm::~TJobCostForm() {
    // The handler captures this and reaches for the tab widget. Clearing it first keeps data
    // changes during destruction from calling into a form that is partly gone.
    dsEntry.OnDataChange = nullptr;
}

// Detail rows belong to a job, so the pages stay disabled until it has a number. A number of
// blanks alone is trimmed to nothing and counts as missing. Active is tested first, so no field is
// read from a closed dataset.
void TJobCostForm::enablePages() {
    const DataSet &j = Data.cdsJobDept;
    cxpgJobCosting->setEnabled(j.Active() &&
                               !j.FieldByName(QStringLiteral("JOB_NO")).AsString().trimmed().isEmpty());
}

// The order matters: the data is opened before the combos reload their lists from it, and the list
// columns are set before the inherited FormCreate runs. enablePages comes last to match the row
// that is current by then.
void TJobCostForm::FormCreate() {
    Data.Open();
    for (DBLookupCombo *l : {lkpDept, lkpClient, lkpEngineer, lkpConsultant, lkpContract}) l->reloadList();
    ListColumns(cxGrid, {{"JOB_NO", "Job No"}, {"DEPTCODE", "Dept"}, {"JOB_DESCRIPTION", "Description"}});
    cxpgJobCosting->setCurrentIndex(0);
    TCodeListForm::FormCreate();
    enablePages();
}

// The reverse of FormCreate: the inherited closing still finds the datasets open, and they are
// closed after it.
void TJobCostForm::FormClose() {
    TCodeListForm::FormClose();
    Data.Close();
}

// The cursor goes to the department, which together with the job number can be entered only while
// the row is new.
void TJobCostForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    lkpDept->setFocus();
}

void TJobCostForm::dsEntryStateChange() {
    TCodeListForm::dsEntryStateChange();
    if (!edtJobNo || !lkpDept)  // the editors are not built yet
        return;
    // Job number and department are open for entry during an insert alone. On an existing job both
    // are locked, so an edit cannot change them.
    const bool inserting = Data.cdsJobDept.State() == DataSetState::Insert;
    edtJobNo->setEnabled(inserting);
    lkpDept->setEnabled(inserting);
}

void TJobCostForm::btnSaveClick() {
    // Text still sitting in the focused editor has to reach the record first, or the check below
    // would judge the old values.
    CommitEditors();
    const QString missing = Data.MissingCostingFields();
    // An empty string means nothing is missing. Otherwise the text is shown as it is and the
    // record stays unsaved, with the entries kept for completion.
    if (!missing.isEmpty()) {
        Tell(missing, mtInformation);
        return;
    }
    Data.Save();
    dsEntryStateChange();
}

void TJobCostForm::btnUndoClick() {
    Data.Undo();
    dsEntryStateChange();
}

// The right to delete is checked first, then that there is a row, then the user's answer.
// Data.Delete is reached after all three, so a refusal or a No leaves the job untouched.
void TJobCostForm::btnDeleteClick() {
    if (!CanDelete) {
        Tell(QStringLiteral("Delete/Cancel access denied."), mtError);
        return;
    }
    if (Data.cdsJobDept.IsEmpty())
        return;
    if (Ask(QStringLiteral("Are you sure to delete this entry ?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    Data.Delete();
}

void TJobCostForm::btnPrintClick() {
    btnPrint->setEnabled(false);
    // The destructor enables the button again however the function is left, also when printing
    // throws. Without it an error would leave Print disabled for as long as the form is open.
    struct Enable {
        QPushButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{btnPrint};
    // The print function is tested again at the click because calling it unset would fail, and an
    // empty list has no job number to pass.
    if (AccountsServices.PrintContractCost && !Data.cdsJobDept.IsEmpty())
        AccountsServices.PrintContractCost(Data.cdsJobDept.FieldByName(QStringLiteral("JOB_NO")).AsString());
}

void TJobCostForm::btnFindClick() {
    QVariant job;
    // The search hands back the chosen job number in job, and Locate then moves the form to that
    // row. If nothing was chosen the current row stays as it is.
    if (TSearchExForm::GetCodeFromQuery(JobFindQuery, QStringLiteral("job_no"), AcctDataConnection(), job,
                                        QStringLiteral("job_no"), objectName(), QStringLiteral("JobCost")))
        Data.cdsJobDept.Locate(QStringLiteral("JOB_NO"), job);
}

// ---- jobs by department

TJobDeptForm::TJobDeptForm(QWidget *parent) : TCodeListForm(parent) {
    setObjectName(QStringLiteral("JobDeptForm"));
    setWindowTitle(QStringLiteral("Job"));
    setMinimumSize(980, 500);
    dsEntry.SetDataSet(&Data.cdsJobDept);
    pgMain = new QTabWidget(EditPanel);
    pgMain->setObjectName(QStringLiteral("pgMain"));
    auto *details = new QWidget(pgMain);
    // This layout is passed to the Add functions as their last argument, which places the editors
    // on the tab page and not in the form's common EditLayout.
    auto *dl = new QFormLayout(details);
    dateEditor(details, &dsEntry, "edtJobDate", "JOB_DATE", dl, QStringLiteral("Date"));
    edtDescription = AddText("edtDescription", QStringLiteral("Description"), "JOB_DESCRIPTION", false, dl);
    lkpDept = AddLookup("lkpDept", QStringLiteral("Department"), "DEPTCODE", &Data.DeptL.cds,
                        QStringLiteral("DEPTCODE"), QStringLiteral("DEPTNAME;DEPTCODE"), dl);
    edtJobNo = AddText("edtJobNo", QStringLiteral("Job No"), "JOB_NO", true, dl);
    lkpCustomer = AddLookup("lkpCustomer", QStringLiteral("Customer"), "AC_CODE", &Data.CustomerL.cds,
                            QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"), dl);
    lkpSalesman = AddLookup("lkpSalesman", QStringLiteral("Salesman"), "SALESMAN_CODE", &Data.SalesmanL.cds,
                            QStringLiteral("SALESMAN_CODE"), QStringLiteral("SALESMAN_NAME"), dl);
    dateEditor(details, &dsEntry, "edtStartDate", "STARTDATE", dl, QStringLiteral("Start Date"));
    dateEditor(details, &dsEntry, "edtCompletionDate", "COMPLETIONDATE", dl,
               QStringLiteral("Completion Date"));
    rgStatus = statusGroup(details, &dsEntry, true);
    dl->addRow(rgStatus);
    auto *percent = new DBSpinEdit(details);
    percent->setObjectName(QStringLiteral("edtPercent"));
    // Whole percentages from 0 to 100; the arrows move by 5, so 40 becomes 45, while typing can
    // reach the values between.
    percent->setRange(0, 100);
    percent->setSingleStep(5);
    percent->setDecimals(0);
    percent->setDataSource(&dsEntry);
    percent->setDataField(QStringLiteral("PERCENT_COMPLETED"));
    dl->addRow(QStringLiteral("% Completed"), percent);
    pgMain->addTab(details, QStringLiteral("Job Details"));

    auto *budget = new QWidget(pgMain);
    auto *bl = new QVBoxLayout(budget);
    auto *bb = new QHBoxLayout;
    btnAddBudget = new QPushButton(QStringLiteral("Add"), budget);
    btnAddBudget->setObjectName(QStringLiteral("btnAddBudget"));
    btnDeleteBudget = new QPushButton(QStringLiteral("Delete"), budget);
    btnDeleteBudget->setObjectName(QStringLiteral("btnDeleteBudget"));
    btnRecalculate = new QPushButton(QStringLiteral("Recalculate"), budget);
    btnRecalculate->setObjectName(QStringLiteral("btnRecalculate"));
    for (QPushButton *b : {btnAddBudget, btnDeleteBudget, btnRecalculate}) bb->addWidget(b);
    bb->addStretch();
    bl->addLayout(bb);
    grdBudget = new DataGrid(budget);
    grdBudget->setObjectName(QStringLiteral("grdBudget"));
    dsBudget.SetDataSet(&Data.JobBudget.cds);
    grdBudget->setDataSource(&dsBudget);
    // The user picks an account by name from PlAccountsL, and its AC_CODE is what goes into the
    // row's ACCODE field.
    GridColumn &ac = grdBudget->addColumn(QStringLiteral("ACCODE"), QStringLiteral("Account"));
    ac.editor = ColumnEditor::Lookup;
    ac.lookupList = &Data.PlAccountsL.cds;
    ac.lookupKeyField = QStringLiteral("AC_CODE");
    ac.lookupListFields = QStringLiteral("AC_NAME");
    // All three amounts get a sum in the footer. BUDGETAMT is the one that can be typed; the
    // comparison at the end of the loop makes VARIANCEAMT and Variance read-only.
    for (const auto &[field, caption] :
         {std::pair{"BUDGETAMT", "Budget"}, std::pair{"VARIANCEAMT", "Variation"},
          std::pair{"Variance", "Difference"}}) {
        GridColumn &c = grdBudget->addColumn(QLatin1String(field), QLatin1String(caption));
        c.footerSummary = SummaryKind::Sum;
        c.readOnly = QLatin1String(field) != QLatin1String("BUDGETAMT");
    }
    grdBudget->columnsChanged();
    grdBudget->setFooterVisible(true);
    grdBudget->setToolTip(QStringLiteral("Enter Budget figures in negative (-) for expenses"));
    bl->addWidget(grdBudget, 1);
    pgMain->addTab(budget, QStringLiteral("Budgeting"));

    auto *order = new QWidget(pgMain);
    auto *ol = new QFormLayout(order);
    edtOfferNo = AddText("edtOfferNo", QStringLiteral("No"), "OFFERNO", false, ol);
    dateEditor(order, &dsEntry, "edtOfferDate", "OFFERDATE", ol, QStringLiteral("Date"));
    for (const auto &[name, caption, field] :
         {std::tuple{"edtAmount", "Amount", "CONTRACTAMT"},
          std::tuple{"edtMaterial", "Material", "MATERIAL_COST"},
          std::tuple{"edtLabour", "Labour", "LABOUR_COST"}, std::tuple{"edtOther", "Other", "OTHER_COST"},
          std::tuple{"edtDirect", "Direct", "DIRECT_COST"},
          std::tuple{"edtOverhead", "Overhead", "OVERHEAD_COST"}})
        AddNumber(name, QLatin1String(caption), field, ol);
    // Total cost and profit are shown for reading, beside the amounts entered above.
    AddNumber("edtTotalCost", QStringLiteral("Total Cost"), "totalcost", ol)->setReadOnly(true);
    AddNumber("edtProfit", QStringLiteral("Profit"), "profit", ol)->setReadOnly(true);
    pgMain->addTab(order, QStringLiteral("Order Details"));
    EditLayout->addRow(pgMain);

    btnPrintDirect = new QPushButton(QStringLiteral("Print"), Panel1);
    btnPrintDirect->setObjectName(QStringLiteral("btnPrintDirect"));
    btnPrintDirect->setToolTip(QStringLiteral("Print Direct to Default Printer"));
    Panel1->layout()->addWidget(btnPrintDirect);
    bindClick(btnPrintDirect, [this] { btnPrintDirectClick(); });
    // This form has no separate search dialog; FormCreate turns on the grid's own find panel and
    // incremental search for that purpose.
    btnFind->hide();
    bindClick(btnAddBudget, [this] {
        Data.JobBudget.cds.Append();
        grdBudget->setFocus();
    });
    bindClick(btnDeleteBudget, [this] {
        if (!Data.JobBudget.cds.IsEmpty())
            Data.JobBudget.cds.Delete();
    });
    bindClick(btnRecalculate, [this] { Data.RecalculateJobActuals(); });
    // Leaving the job number field lets Data complete the number. The focus event is not a button
    // click bound by bindClick, so the call is wrapped in RunHandler here, as the detail page
    // buttons do.
    OnFocusOut(edtJobNo, [this] { RunHandler([this] { edtJobNoExit(); }); });
}

TJobDeptForm::~TJobDeptForm() = default;

void TJobDeptForm::FormCreate() {
    pgMain->setCurrentIndex(0);
    Data.Open();
    for (DBLookupCombo *l : {lkpDept, lkpCustomer, lkpSalesman}) l->reloadList();
    // Columns left from an earlier call are dropped first, so a second FormCreate does not list
    // them twice.
    cxGrid->clearColumns();
    for (auto [f, caption] :
         {std::pair{"JOB_NO", "Job No"}, std::pair{"JOB_DATE", "Job Date"},
          std::pair{"JOB_DESCRIPTION", "Description"}, std::pair{"DEPTCODE", "Department"},
          std::pair{"STATUS", "Status"}, std::pair{"PERCENT_COMPLETED", "% Completed"}})
        cxGrid->addColumn(QLatin1String(f), QLatin1String(caption)).readOnly = true;
    cxGrid->columnsChanged();
    cxGrid->setFindPanelVisible(true);
    cxGrid->setIncrementalSearch(true);
    // The budget footers follow the decimals of the base currency, which is why the format is set
    // on opening and not in the constructor. The column fields named here must match those added
    // there; one that is not found is skipped.
    const QString format = GetDecimalFormat(dmAccounts->AC_BaseCurrencyDecimals());
    for (const char *n : {"BUDGETAMT", "VARIANCEAMT", "Variance"})
        if (GridColumn *c = grdBudget->columnByField(QLatin1String(n)))
            c->footerFormat = format;
    grdBudget->columnsChanged();
    // Index 2 is Order Details, after Job Details at 0 and Budgeting at 1. Adding or moving a tab
    // before it in the constructor means changing this number too.
    pgMain->setTabVisible(2, CurrentProgCode == QLatin1String("MOLVOI"));
    TCodeListForm::FormCreate();
}

void TJobDeptForm::FormClose() {
    TCodeListForm::FormClose();
    Data.Close();
}

void TJobDeptForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    pgMain->setCurrentIndex(0);
    // The number may still be locked from the job shown before, so it is opened for typing before
    // it takes the focus.
    edtJobNo->setReadOnly(false);
    edtJobNo->setFocus();
}

void TJobDeptForm::btnEditClick() {
    TCodeListForm::btnEditClick();
    pgMain->setCurrentIndex(0);
    // An existing job keeps its number; the other fields stay editable.
    edtJobNo->setReadOnly(true);
}

void TJobDeptForm::dsEntryStateChange() {
    TCodeListForm::dsEntryStateChange();
    if (!edtJobNo)  // the editors are not built yet
        return;
    const DataSetState s = Data.cdsJobDept.State();
    // The button is created later in the constructor than edtJobNo, so it needs its own test.
    // Printing is allowed in Browse with a row present, which keeps half-entered jobs off paper.
    if (btnPrintDirect)
        btnPrintDirect->setEnabled(s == DataSetState::Browse && !Data.cdsJobDept.IsEmpty());
    edtJobNo->setReadOnly(s != DataSetState::Insert);
    // While a job is being entered or edited the list is disabled, so the user cannot move to
    // another row in the middle of an entry.
    cxGrid->setEnabled(s == DataSetState::Browse);
}

namespace {
// Built on the first call and kept until the program ends, so the report pointer handed out by
// PrepareJobDetails stays valid after it returns. All callers share this one object, and the next
// Load replaces what it holds.
QueryPrint &jobDetailsPrint() {
    static QueryPrint print(JobDetailsQuery, QStringLiteral("cdsJobDetails"), QStringLiteral("plJobDetails"));
    return print;
}
}  // namespace

Report *TJobDeptForm::PrepareJobDetails() {
    // Comes before Load, so that budget changes are handed on before the print query runs.
    Data.ApplyBudget();
    QueryPrint &p = jobDetailsPrint();
    DataSet &job = Data.cdsJobDept;
    // Job number and department together select what is printed. When Load reports failure the
    // caller gets null and no report is put out.
    if (!p.Load(QStringLiteral("JobDetails.rtm"),
                {{QStringLiteral("JOB"), job.FieldByName(QStringLiteral("JOB_NO")).AsString()},
                 {QStringLiteral("DEPT"), job.FieldByName(QStringLiteral("DEPTCODE")).AsString()}}))
        return nullptr;
    // Formatting comes after Load because it works on the loaded report. Without the accounts
    // module an empty currency name is passed.
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &p.report);
    return &p.report;
}

void TJobDeptForm::btnPrintDirectClick() {
    if (Report *report = PrepareJobDetails())
        OutputReport(report, {.title = QStringLiteral("JOB DETAILS")});
}

// An existing job's number must not be altered on leaving the field, hence the return outside
// Insert. The commit puts the typed text into the record first, so the completion works on what
// the user just entered.
void TJobDeptForm::edtJobNoExit() {
    if (Data.cdsJobDept.State() != DataSetState::Insert)
        return;
    edtJobNo->commit();
    Data.CompleteJobNoSeries();
}

void TJobDeptForm::btnSaveClick() {
    // As in the costing form, the editors are committed before the check. When something is
    // missing the current tab stays in front; after a save the form goes back to Job Details and
    // the buttons are set anew.
    CommitEditors();
    const QString missing = Data.MissingDepartmentFields();
    if (!missing.isEmpty()) {
        Tell(missing, mtInformation);
        return;
    }
    Data.Save();
    pgMain->setCurrentIndex(0);
    dsEntryStateChange();
}
