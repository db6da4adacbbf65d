/*
 * Builds the payroll master screens and the payroll settings screen in code. Constructors create
 * the editors and tie them to fields by name, FormCreate opens the dataset and sets up the grid,
 * and the button handlers hand the work to the form's own Data object. On the code lists a save
 * runs in a fixed order: commit the editors, call the save method of Data, refresh the state, move
 * the focus to New. The settings screen opens its data in FormShow instead, and UpdateState
 * derives what is writable from Data.SettingsEditing() after Edit, Save and Undo and whenever one
 * of its three data sources changes state.
 */
#include "E_MasterForms.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "payroll/E_Common.h"
#include "payroll/E_TimesheetDb.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Main.h"
#include "shell/core/DataChain.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The parent owns the button, so the forms keep plain pointers and do not delete them.
QPushButton *smallButton(const char *name, const QString &caption, QWidget *parent, int tag = 0) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // A tag of 0 means none: the settings buttons are made without one, while the arrows and the
    // job buttons pass their own.
    if (tag)
        setTag(b, tag);
    return b;
}
}  // namespace

// ---- the code lists
// ----------------------------------------------------------------------------------------

TE_MasterListForm::TE_MasterListForm(QWidget *parent) : TCodeListForm(parent) {
    // The button belongs to the base class, so it is hidden and not deleted; the pointer stays
    // valid for base code.
    btnFind->hide();
}

// Replaces the grid's columns with read-only ones, so a record is changed through the bound
// editors and not in the list cells. Field names are read as Latin-1, captions as UTF-8.
void TE_MasterListForm::listColumns(std::initializer_list<std::pair<const char *, const char *>> columns) {
    cxGrid->clearColumns();
    for (const auto &[field, caption] : columns) {
        GridColumn &c = cxGrid->addColumn(QLatin1String(field), QString::fromUtf8(caption));
        c.readOnly = true;
    }
    // Called once, after the last column is in and its flags are set. The other grids below are
    // set up in the same order.
    cxGrid->columnsChanged();
}

TE_PositionForm::TE_PositionForm(QWidget *parent) : TE_MasterListForm(parent) {
    setWindowTitle(QStringLiteral("Position"));
    edtPosition = AddText("edtPosition", QStringLiteral("Position"), "POSITIONDESC");
}

// The list is bound and its columns are set before the base FormCreate runs. The other code lists
// below keep this order.
void TE_PositionForm::FormCreate() {
    BindAndReopen(Data.cdsPositions);
    listColumns({{"POSITIONDESC", "Position"}});
    TE_MasterListForm::FormCreate();
}

// The focus is set after the base handler, so this form has the last word on where typing starts.
void TE_PositionForm::btnNewClick() {
    TE_MasterListForm::btnNewClick();
    edtPosition->setFocus();
}

// The editors are committed first because the save works on the record, and text still sitting in
// an editor would be missed. If the save throws, the last two lines are skipped and the focus does
// not move on to New.
void TE_PositionForm::btnSaveClick() {
    CommitEditors();
    Data.SavePosition();
    dsEntryStateChange();
    btnNew->setFocus();
}

TE_PaymentsForm::TE_PaymentsForm(QWidget *parent) : TE_MasterListForm(parent) {
    setWindowTitle(QStringLiteral("Payments"));
    edtName = AddText("edtName", QStringLiteral("Payment Name"), "PAYMENTDESC");
    // The combo stores AC_CODE and lists name and code. It takes the address of a dataset inside
    // Data, which is a base class member and so already exists here; FormCreate loads the rows.
    lcbAccount = AddLookup("lcbAccount", QStringLiteral("Account"), "AC_CODE", &Data.PaymentAccounts.cds,
                           QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    edtCode = AddText("edtCode", QStringLiteral("Payment Code"), "PAYMENTCODE", true);
    // PAYTYPE is stored as the texts 1 to 4 given here. ShowBasicPay compares against "1", so the
    // value of Payment cannot change in one place alone.
    rgType = new DBRadioGroup(QStringLiteral("Type"), EditPanel);
    rgType->setObjectName(QStringLiteral("rgType"));
    rgType->addItem(QStringLiteral("Payment"), QStringLiteral("1"));
    rgType->addItem(QStringLiteral("Deduction"), QStringLiteral("2"));
    rgType->addItem(QStringLiteral("Monthly Addition"), QStringLiteral("3"));
    rgType->addItem(QStringLiteral("Monthly Deduction"), QStringLiteral("4"));
    rgType->setDataSource(&dsEntry);
    rgType->setDataField(QStringLiteral("PAYTYPE"));
    EditLayout->addRow(rgType);
    chkBasicPay = AddCheck("chkBasicPay", QStringLiteral("Is Basic Pay"), "BASICPAY", 1, 0);
    // Up and Down beside the list move the current item in the list's order.
    auto *arrows = new QVBoxLayout;
    btnUp = smallButton("btnUp", QStringLiteral("Up"), ClientArea, 5);
    btnDown = smallButton("btnDown", QStringLiteral("Down"), ClientArea, 5);
    arrows->addStretch();
    arrows->addWidget(btnUp);
    arrows->addWidget(btnDown);
    arrows->addStretch();
    // Index 1 puts the arrows directly after the first item of the row. The cast yields null when
    // the first item of ClientLayout is not a horizontal row, and the arrows are then not placed.
    if (auto *row = qobject_cast<QHBoxLayout *>(ClientLayout->itemAt(0)->layout()))
        row->insertLayout(1, arrows);
    // The arrows start locked. Edit unlocks them, Save and Undo lock them again, and New leaves
    // them as they are.
    btnUp->setEnabled(false);
    btnDown->setEnabled(false);
    // The argument is the step in the list: -1 moves the current payment one place up, 1 one place
    // down.
    bindClick(btnUp, [this] { Data.MovePayment(-1); });
    bindClick(btnDown, [this] { Data.MovePayment(1); });
    // The Basic Pay box depends on the current record, so it is checked again whenever the data
    // changes, be it another row or another type.
    dsEntry.OnDataChange = [this](DataSource &, Field *) { ShowBasicPay(); };
}

// The accounts are reopened and the combo reloaded before the payments are bound, so that the
// first record shown can already find its account in the list.
void TE_PaymentsForm::FormCreate() {
    Data.PaymentAccounts.Reopen();
    lcbAccount->reloadList();
    BindAndReopen(Data.cdsPayments);
    listColumns({{"PAYMENTDESC", "Payments"}, {"PAYMENTCODE", "Code"}});
    TE_MasterListForm::FormCreate();
    // Sets the starting visibility explicitly, which also covers an empty list.
    ShowBasicPay();
}

void TE_PaymentsForm::ShowBasicPay() {
    DataSet &ds = Data.cdsPayments;
    // The tests run left to right, so the field is read only when the dataset is open and has a
    // row. With PAYTYPE "1" the box shows; with "3", or with no rows, it is hidden. Hiding it does
    // not change the stored BASICPAY value.
    chkBasicPay->setVisible(ds.Active() && !ds.IsEmpty() &&
                            ds.FieldByName(QStringLiteral("PAYTYPE")).AsString() == QLatin1String("1"));
}

void TE_PaymentsForm::btnNewClick() {
    TE_MasterListForm::btnNewClick();
    edtName->setFocus();
}

// The base handler goes first: if it throws, the arrows stay locked.
void TE_PaymentsForm::btnEditClick() {
    TE_MasterListForm::btnEditClick();
    btnUp->setEnabled(true);
    btnDown->setEnabled(true);
}

// The arrows are locked only after SavePayment returns. If it throws they stay usable, so the user
// can go on with the same edit.
void TE_PaymentsForm::btnSaveClick() {
    CommitEditors();
    Data.SavePayment();
    btnUp->setEnabled(false);
    btnDown->setEnabled(false);
    dsEntryStateChange();
    btnNew->setFocus();
}

void TE_PaymentsForm::btnUndoClick() {
    TE_MasterListForm::btnUndoClick();
    btnUp->setEnabled(false);
    btnDown->setEnabled(false);
}

TE_DocumentsForm::TE_DocumentsForm(QWidget *parent) : TE_MasterListForm(parent) {
    setWindowTitle(QStringLiteral("Documents"));
    edtCode = AddText("edtCode", QStringLiteral("Document Code"), "DOC_CODE", true);
    edtName = AddText("edtName", QStringLiteral("Document Name"), "DOC_NAME", true);
    // editingFinished fires on Enter and also when the field loses focus. The state test keeps the
    // focus from jumping to Save when the user merely passes through the field while browsing.
    connect(edtName, &QLineEdit::editingFinished, this, [this] {
        if (dsEntry.GetDataSet() && dsEntry.GetDataSet()->IsEditing())
            btnSave->setFocus();
    });
}

void TE_DocumentsForm::FormCreate() {
    BindAndReopen(Data.cdsDocumentKinds);
    listColumns({{"DOC_CODE", "Code"}, {"DOC_NAME", "Name"}});
    TE_MasterListForm::FormCreate();
}

void TE_DocumentsForm::btnNewClick() {
    TE_MasterListForm::btnNewClick();
    edtCode->setFocus();
}

void TE_DocumentsForm::btnSaveClick() {
    CommitEditors();
    Data.SaveDocumentKind();
    dsEntryStateChange();
    btnNew->setFocus();
}

TE_WorkLocationForm::TE_WorkLocationForm(QWidget *parent) : TE_MasterListForm(parent) {
    setWindowTitle(QStringLiteral("Work Location"));
    edtName = AddText("edtName", QStringLiteral("Work Location"), "LOC_NAME", true);
    chkActive = AddCheck("chkActive", QStringLiteral("Active"), "ISACTIVE", 1, 0);
}

void TE_WorkLocationForm::FormCreate() {
    BindAndReopen(Data.fdqWorkLocations);
    listColumns({{"LOC_NAME", "Location"}});
    TE_MasterListForm::FormCreate();
}

void TE_WorkLocationForm::btnNewClick() {
    TE_MasterListForm::btnNewClick();
    edtName->setFocus();
}

void TE_WorkLocationForm::btnSaveClick() {
    CommitEditors();
    Data.SaveWorkLocation();
    dsEntryStateChange();
    btnNew->setFocus();
}

TE_WorkSiteForm::TE_WorkSiteForm(QWidget *parent) : TE_MasterListForm(parent) {
    setWindowTitle(QStringLiteral("Work Site"));
    edtName = AddText("edtName", QStringLiteral("Work Site"), "SITE_NAME", true);
    chkActive = AddCheck("chkActive", QStringLiteral("Active"), "ISACTIVE", 1, 0);
    lcbLocation = AddLookup("lcbLocation", QStringLiteral("Site Location"), "LOC_ID",
                            &Data.SiteLocationsL.cds, QStringLiteral("LOC_ID"), QStringLiteral("LOC_NAME"));
    auto *jobs = new QGroupBox(QStringLiteral("Jobs"), EditPanel);
    auto *jl = new QVBoxLayout(jobs);
    // The jobs have a data source of their own beside dsEntry, so the grid follows fdqSiteJobs
    // while the editors follow the work site.
    dsJobs.SetDataSet(&Data.fdqSiteJobs);
    cxgrdJobs = new DataGrid(jobs);
    cxgrdJobs->setObjectName(QStringLiteral("cxgrdJobs"));
    cxgrdJobs->setDataSource(&dsJobs);
    setTag(cxgrdJobs, 5);
    jl->addWidget(cxgrdJobs);
    auto *buttons = new QHBoxLayout;
    btnAddJob = smallButton("btnAddJob", QStringLiteral("Add"), jobs, 5);
    btnDeleteJob = smallButton("btnDeleteJob", QStringLiteral("Delete"), jobs, 5);
    buttons->addWidget(btnAddJob);
    buttons->addWidget(btnDeleteJob);
    buttons->addStretch();
    jl->addLayout(buttons);
    EditLayout->addRow(jobs);
    bindClick(btnAddJob, [this] { btnAddJobClick(); });
    bindClick(btnDeleteJob, [this] { Data.RemoveCurrentJob(); });
}

// As with the payment accounts, the locations are loaded before the sites are bound, so the first
// site can show its location name.
void TE_WorkSiteForm::FormCreate() {
    Data.SiteLocationsL.Reopen();
    lcbLocation->reloadList();
    BindAndReopen(Data.fdqWorkSites);
    listColumns({{"SITE_NAME", "Work Site"}});
    cxgrdJobs->clearColumns();
    // The job columns are read-only: a site's jobs change through the Add and Delete buttons, not
    // by typing in the cells.
    for (const auto &[field, caption] :
         {std::pair{"JOB_NO", "Job No"}, std::pair{"JOB_DESCRIPTION", "Job Description"},
          std::pair{"DEPTCODE", "Dept Code"}})
        cxgrdJobs->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = true;
    cxgrdJobs->columnsChanged();
    TE_MasterListForm::FormCreate();
}

void TE_WorkSiteForm::btnNewClick() {
    TE_MasterListForm::btnNewClick();
    edtName->setFocus();
}

void TE_WorkSiteForm::btnSaveClick() {
    CommitEditors();
    Data.SaveWorkSite();
    dsEntryStateChange();
    btnNew->setFocus();
}

// Extends the base rule to the two job buttons, which work only while the site is being edited.
// Without a dataset the test gives false and both are disabled. btnSaveClick calls this as well,
// so they lock again after a save.
void TE_WorkSiteForm::dsEntryStateChange() {
    TE_MasterListForm::dsEntryStateChange();
    const bool open = dsEntry.GetDataSet() && dsEntry.GetDataSet()->IsEditing();
    btnAddJob->setEnabled(open);
    btnDeleteJob->setEnabled(open);
}

void TE_WorkSiteForm::btnAddJobClick() {
    QVariant job;
    // A false result means no job was picked, and the site's jobs are left as they were.
    if (!TSearchExForm::GetCodeFromQuery(TE_MastersData::JobSearchSql, QStringLiteral("JOB_NO"),
                                         DirectConnection(), job, QStringLiteral("JOB_NO"),
                                         QStringLiteral("E_Worksite"), QStringLiteral("Job_no")))
        return;
    Data.AssignJob(job.toString());
}

TE_LeaveMasForm::TE_LeaveMasForm(QWidget *parent) : TE_MasterListForm(parent) {
    setWindowTitle(QStringLiteral("Leave"));
    edtName = AddText("edtName", QStringLiteral("Leave Name"), "LEAVE_NAME", true);
    // The stored values do not follow the order on screen: the second choice, Unpaid Leave, stores
    // 0 and the third stores 2. Each caption must keep its number if the items are reordered, or
    // existing records would show another type.
    rgType = new DBRadioGroup(QStringLiteral("Leave Type"), EditPanel);
    rgType->setObjectName(QStringLiteral("rgType"));
    rgType->addItem(QStringLiteral("Paid Leave"), 1);
    rgType->addItem(QStringLiteral("Unpaid Leave"), 0);
    rgType->addItem(QStringLiteral("Deduct Salary"), 2);
    rgType->setDataSource(&dsEntry);
    rgType->setDataField(QStringLiteral("PAID_LEAVE"));
    EditLayout->addRow(rgType);
}

void TE_LeaveMasForm::FormCreate() {
    BindAndReopen(Data.fdqLeaveKinds);
    listColumns({{"LEAVE_NAME", "Leave Name"}});
    TE_MasterListForm::FormCreate();
}

void TE_LeaveMasForm::btnNewClick() {
    TE_MasterListForm::btnNewClick();
    edtName->setFocus();
}

void TE_LeaveMasForm::btnSaveClick() {
    CommitEditors();
    Data.SaveLeaveKind();
    dsEntryStateChange();
    btnNew->setFocus();
}

// ---- settings
// ------------------------------------------------------------------------------------------------

TE_SettingsForm::TE_SettingsForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Payroll Settings"));
    // The sources are attached to their datasets here, but the data itself is opened in FormShow.
    dsSettings.SetDataSet(&Data.fdqSettings);
    dsWorkDays.SetDataSet(&Data.cdsWorkDays);
    dsHolidays.SetDataSet(&Data.cdsHolidays);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnEdit = smallButton("btnEdit", QStringLiteral("&Edit"), this);
    btnSave = smallButton("btnSave", QStringLiteral("&Save"), this);
    btnUndo = smallButton("btnUndo", QStringLiteral("Undo"), this);
    btnClose = smallButton("btnClose", QStringLiteral("&Close"), this);
    for (QPushButton *b : {btnEdit, btnSave, btnUndo}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(btnClose);
    layout->addLayout(bar);

    auto *body = new QHBoxLayout;
    auto *form = new QFormLayout;
    // Returns the editor with its own type, so the result fits the typed member. Binding to
    // dsSettings is also what makes UpdateState and btnSaveClick find an editor; one added through
    // this helper is locked and committed without further code.
    const auto bind = [this](auto *editor, const char *name, const char *field) {
        editor->setObjectName(QLatin1String(name));
        editor->setDataSource(&dsSettings);
        editor->setDataField(QLatin1String(field));
        return editor;
    };
    edtWorkingHours = bind(new DBTimeEdit(this), "edtWorkingHours", "NORMAL_HRS");
    edtWorkingHours->setDisplayFormat(QStringLiteral("HH:mm"));
    edtOvertimeRate = bind(new DBCalcEdit(this), "edtOvertimeRate", "OT_PERCENT");
    // The pay item combos share one list and differ only in the settings field they write.
    const auto payItem = [&](const char *name, const char *field) {
        auto *c = bind(new DBLookupCombo(this), name, field);
        c->setListSource(&Data.SettingsPayItemsL.cds, QStringLiteral("PAYMENTID"),
                         QStringLiteral("PAYMENTDESC"));
        return c;
    };
    lcbTimesheetPayment = payItem("lcbTimesheetPayment", "TS_PAYMENTID");
    lcbOvertimePayment = payItem("lcbOvertimePayment", "OT_PAYMENTID");
    lcbLeaveDeduction = payItem("lcbLeaveDeduction", "LEAVE_PAYMENTID");
    lcbContribution = payItem("lcbContribution", "CONTRIBUTION_PAYMENTID");
    // This combo gets no list here, because the accounts belong to dmAccounts; FormShow attaches
    // them.
    lcbSalaryAccount = bind(new DBLookupCombo(this), "lcbSalaryAccount", "SALARY_AC_CODE");
    chkTimesheet =
        bind(new DBCheckBox(QStringLiteral("Timesheet Enabled"), this), "chkTimesheet", "TIMESHEET_ENABLED");
    chkTimesheet->setValues(1, 0);
    form->addRow(QStringLiteral("Working Hours"), edtWorkingHours);
    form->addRow(QStringLiteral("Overtime Rate"), edtOvertimeRate);
    form->addRow(QStringLiteral("Timesheet Payment"), lcbTimesheetPayment);
    form->addRow(QStringLiteral("Overtime Payment"), lcbOvertimePayment);
    form->addRow(QStringLiteral("Leave Deduction"), lcbLeaveDeduction);
    form->addRow(QStringLiteral("Contribution Payment"), lcbContribution);
    form->addRow(QStringLiteral("Salary Account"), lcbSalaryAccount);
    form->addRow(chkTimesheet);
    body->addLayout(form, 1);

    auto *days = new QGroupBox(QStringLiteral("Daily Working Hours"), this);
    auto *dl = new QVBoxLayout(days);
    cxgrdWorkDays = new DataGrid(days);
    cxgrdWorkDays->setObjectName(QStringLiteral("cxgrdWorkDays"));
    cxgrdWorkDays->setDataSource(&dsWorkDays);
    dl->addWidget(cxgrdWorkDays);
    body->addWidget(days, 1);

    auto *holidays = new QGroupBox(QStringLiteral("Holiday Calendar"), this);
    auto *hl = new QVBoxLayout(holidays);
    cxgrdHolidays = new DataGrid(holidays);
    cxgrdHolidays->setObjectName(QStringLiteral("cxgrdHolidays"));
    cxgrdHolidays->setDataSource(&dsHolidays);
    hl->addWidget(cxgrdHolidays);
    auto *hb = new QHBoxLayout;
    btnAddHoliday = smallButton("btnAddHoliday", QStringLiteral("Add"), holidays);
    btnDeleteHoliday = smallButton("btnDeleteHoliday", QStringLiteral("Delete"), holidays);
    hb->addWidget(btnAddHoliday);
    hb->addWidget(btnDeleteHoliday);
    hb->addStretch();
    hl->addLayout(hb);
    body->addWidget(holidays, 1);
    layout->addLayout(body, 1);

    // The handler is copied into the connection, so it outlives this constructor, and it runs
    // through RunHandler like the checkbox handler below.
    const auto click = [this](QPushButton *b, std::function<void()> f) {
        connect(b, &QPushButton::clicked, this, [this, f] { RunHandler(f); });
    };
    click(btnEdit, [this] { btnEditClick(); });
    click(btnSave, [this] { btnSaveClick(); });
    click(btnUndo, [this] { btnUndoClick(); });
    click(btnClose, [this] { close(); });
    // The new row starts in its first cell, the date, so typing can begin at once.
    click(btnAddHoliday, [this] {
        Data.cdsHolidays.Append();
        cxgrdHolidays->focusFirstCellOfCurrentRow();
    });
    // The button's enabled state depends on editing and not on rows, so an empty calendar has to
    // be caught here.
    click(btnDeleteHoliday, [this] {
        if (Data.cdsHolidays.Active() && !Data.cdsHolidays.IsEmpty())
            Data.cdsHolidays.Delete();
    });
    // clicked is emitted for a user's click and not when code sets the box, so loading settings
    // with the box ticked does not start the database creation.
    connect(chkTimesheet, &QCheckBox::clicked, this, [this] { RunHandler([this] { chkTimesheetClick(); }); });
    // Listening to all three sources keeps the buttons and editors right even when a dataset
    // changes state without one of the buttons above.
    for (DataSource *s : {&dsSettings, &dsWorkDays, &dsHolidays})
        s->OnStateChange = [this](DataSource &) { UpdateState(); };
}

// Runs at showing time because the lists and the dates come from dmAccounts, which may be null.
// Then the salary account combo gets no list and OpenSettings receives two null dates.
void TE_SettingsForm::FormShow() {
    if (dmAccounts) {
        dmAccounts->AcmasterL.Reopen();
        lcbSalaryAccount->setListSource(&dmAccounts->cdsAcmasterL, QStringLiteral("AC_CODE"),
                                        QStringLiteral("AC_NAME;AC_CODE"));
    }
    const QDate start = dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate();
    const QDate end = dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate();
    Data.OpenSettings(start, end);
    // This form does not open the pay item list itself, so the combos are reloaded only after
    // OpenSettings has run.
    for (DBLookupCombo *c :
         {lcbTimesheetPayment, lcbOvertimePayment, lcbLeaveDeduction, lcbContribution, lcbSalaryAccount})
        c->reloadList();
    // Clearing first keeps the columns from doubling when the form is shown again. The day name is
    // fixed; only the hours and the working day flag can be edited.
    cxgrdWorkDays->clearColumns();
    cxgrdWorkDays->addColumn(QStringLiteral("DAYNAME"), QStringLiteral("Day")).readOnly = true;
    GridColumn &hours = cxgrdWorkDays->addColumn(QStringLiteral("WORKTIME"), QStringLiteral("Working Hours"));
    hours.editor = ColumnEditor::Time;
    hours.displayFormat = QStringLiteral("hh:nn");
    GridColumn &working =
        cxgrdWorkDays->addColumn(QStringLiteral("WORKINGDAY"), QStringLiteral("Working Day"));
    working.editor = ColumnEditor::Check;
    working.checkedValue = 1;
    working.uncheckedValue = 0;
    cxgrdWorkDays->columnsChanged();
    cxgrdHolidays->clearColumns();
    GridColumn &date = cxgrdHolidays->addColumn(QStringLiteral("HOLIDAY_DATE"), QStringLiteral("Date"));
    date.editor = ColumnEditor::Date;
    cxgrdHolidays->addColumn(QStringLiteral("HOLIDAY_NAME"), QStringLiteral("Holiday"));
    cxgrdHolidays->columnsChanged();
    UpdateState();
    edtWorkingHours->setFocus();  // the keyboard starts on the first field
}

// Counterpart of OpenSettings in FormShow: the data is closed before the base class closes the
// form.
void TE_SettingsForm::FormClose() {
    Data.CloseSettings();
    TScreenForm::FormClose();
}

// Safe to repeat, since it sets each state outright and toggles nothing. While the settings are in
// edit, Save, Undo, the grids and the holiday buttons are on and Edit is off; otherwise the
// reverse.
void TE_SettingsForm::UpdateState() {
    const bool open = Data.SettingsEditing();
    // The search goes over QObject children and cross-casts to DataEditor, so it covers every kind
    // of editor. The source test leaves out those bound to another data source.
    for (QObject *o : findChildren<QObject *>())
        if (auto *e = dynamic_cast<DataEditor *>(o); e && e->dataSource() == &dsSettings)
            e->setReadOnlyState(!open);
    btnEdit->setEnabled(!open);
    btnSave->setEnabled(open);
    btnUndo->setEnabled(open);
    cxgrdWorkDays->setEditable(open);
    cxgrdHolidays->setEditable(open);
    btnAddHoliday->setEnabled(open);
    btnDeleteHoliday->setEnabled(open);
}

// The focus comes last, when UpdateState has already made the field writable.
void TE_SettingsForm::btnEditClick() {
    Data.EditSettings();
    UpdateState();
    edtWorkingHours->setFocus();
}

// Commits the same set of editors that UpdateState locks, so a value still being typed reaches the
// record before SaveSettings runs.
void TE_SettingsForm::btnSaveClick() {
    for (QObject *o : findChildren<QObject *>())
        if (auto *e = dynamic_cast<DataEditor *>(o); e && e->dataSource() == &dsSettings)
            e->commit();
    const bool screensChanged = Data.SaveSettings();
    UpdateState();
    // The menus are rebuilt only when the save reports a change that affects them and a main
    // window exists. The form's own state is refreshed before that.
    if (screensChanged && MainForm)
        MainForm->RebuildPayrollMenus();
}

void TE_SettingsForm::btnUndoClick() {
    Data.UndoSettings();
    UpdateState();
}

// Acts only when the box has just been ticked during an edit; clearing it does nothing here. The
// database is created at the click and not at Save, and btnUndoClick has no step that reverses it.
void TE_SettingsForm::chkTimesheetClick() {
    if (!chkTimesheet->isChecked() || !Data.SettingsEditing())
        return;
    // A local object, so it lasts until the function ends, also when the creation throws.
    WaitCursor wait;
    CreateTimesheetDatabase();
}
