/*
 * Runs three payroll screens: the daily timesheet, its monthly posting, and leave entry. Each form
 * owns a Data object that does the reading, calculating and saving, while the form moves choices
 * into it and switches buttons. The daily form goes from Refresh (load a day) to Edit and then to
 * Save or Undo, with Viewing() setting what is enabled. The posting form goes from month to
 * Process to Post. The leave form builds on TCodeListForm and adds its own editors, columns and
 * print button. Month and department signals are connected at the end of FormShow and cut first in
 * FormClose.
 */
#include "E_TimesheetForms.h"

#include "E_ScreenParts.h"
#include "payroll/E_TimesheetDb.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Adds a column that stores the key field's value but shows the text of another field from the
// list. The column is returned so that the caller can still set its band.
GridColumn &lookupColumn(DataGrid *grid, const QString &field, const QString &caption, DataSet *list,
                         const QString &key, const QString &shown) {
    GridColumn &c = grid->addColumn(field, caption);
    c.editor = ColumnEditor::Lookup;
    c.lookupList = list;
    c.lookupKeyField = key;
    c.lookupListFields = shown;
    return c;
}
}  // namespace

// ---- daily timesheet ------------------------------------------------------------------------------------

TE_TimesheetForm::TE_TimesheetForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Timesheet"));
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    // The list starts empty with nothing chosen; FormShow fills it once Data.Open() has supplied
    // the periods.
    cmbMonth = MonthCombo(this, {}, -1);
    cxdeDate = new QDateEdit(this);
    cxdeDate->setObjectName(QStringLiteral("cxdeDate"));
    cxdeDate->setCalendarPopup(true);
    cxdeDate->setDisplayFormat(QtShortDateFormat());
    cmbDepartment = new QComboBox(this);
    cmbDepartment->setObjectName(QStringLiteral("cmbDepartment"));
    top->addWidget(new QLabel(QStringLiteral("Month"), this));
    top->addWidget(cmbMonth);
    top->addWidget(new QLabel(QStringLiteral("Date"), this));
    top->addWidget(cxdeDate);
    top->addWidget(new QLabel(QStringLiteral("Department"), this));
    top->addWidget(cmbDepartment);
    btnRefresh = PayrollButton(this, "btnRefresh", QStringLiteral("Refresh"));
    btnEdit = PayrollButton(this, "btnEdit", QStringLiteral("&Edit"));
    btnSave = PayrollButton(this, "btnSave", QStringLiteral("&Save"));
    btnUndo = PayrollButton(this, "btnUndo", QStringLiteral("Undo"));
    btnClear = PayrollButton(this, "btnClear", QStringLiteral("Clear"));
    btnPrint = PayrollButton(this, "btnPrint", QStringLiteral("Print"));
    btnClose = PayrollButton(this, "btnClose", QStringLiteral("&Close"));
    for (QPushButton *b : {btnRefresh, btnEdit, btnSave, btnUndo, btnClear, btnPrint, btnClose})
        top->addWidget(b);
    top->addStretch();
    l->addLayout(top);
    lblDay = new QLabel(this);
    lblDay->setObjectName(QStringLiteral("lblDay"));
    l->addWidget(lblDay);
    auto *body = new QHBoxLayout;
    lstDates = new QListWidget(this);
    lstDates->setObjectName(QStringLiteral("lstDates"));
    lstDates->setMaximumWidth(200);
    body->addWidget(lstDates);
    cxgrdTimesheet = new DataGrid(this);
    cxgrdTimesheet->setObjectName(QStringLiteral("cxgrdTimesheet"));
    cxgrdTimesheet->setDataSource(&Data.Day.ds);
    const int day = cxgrdTimesheet->addBand(QString());
    // Adds a plain column to the given band. Of the day's own columns only the Status lookup is
    // left editable; the others are passed as read-only.
    const auto add = [&](const char *field, const char *caption, int band,
                         bool readOnly = false) -> GridColumn & {
        GridColumn &c = cxgrdTimesheet->addColumn(QLatin1String(field), QString::fromUtf8(caption));
        c.band = band;
        c.readOnly = readOnly;
        return c;
    };
    add("ID", "ID", day, true);
    lookupColumn(cxgrdTimesheet, QStringLiteral("LEAVE_ID"), QStringLiteral("Status"), &Data.StatusL.cds,
                 QStringLiteral("LEAVE_ID"), QStringLiteral("LEAVE_NAME"))
        .band = day;
    add("NORMAL_HRS", "Scheduled", day, true);
    add("TOTAL_HRS", "Actual", day, true);
    add("OT_HRS", "Overtime", day, true);
    add("LEAVE_HRS", "Leave", day, true);
    add("EMPNAME", "Employee Name", day, true);
    add("LEAVE_DAYS", "Leave days", day, true);
    // Four equal bands follow, with the band number as the field suffix: for i = 2 the fields are
    // SITE_ID2, JOB_NO2, LOC_ID2, TIME_IN2 and TIME_OUT2.
    for (int i = 1; i <= 4; ++i) {
        const int band = cxgrdTimesheet->addBand(QStringLiteral("Site %1").arg(i));
        lookupColumn(cxgrdTimesheet, QStringLiteral("SITE_ID%1").arg(i), QStringLiteral("Site"),
                     &Data.SitesL.cds, QStringLiteral("SITE_ID"), QStringLiteral("SITE_NAME"))
            .band = band;
        // JOB_NO is both the key and the text shown, so the cell displays exactly what it stores.
        lookupColumn(cxgrdTimesheet, QStringLiteral("JOB_NO%1").arg(i), QStringLiteral("Job"),
                     &Data.JobsL.cds, QStringLiteral("JOB_NO"), QStringLiteral("JOB_NO"))
            .band = band;
        lookupColumn(cxgrdTimesheet, QStringLiteral("LOC_ID%1").arg(i), QStringLiteral("Location"),
                     &Data.LocationsL.cds, QStringLiteral("LOC_ID"), QStringLiteral("LOC_NAME"))
            .band = band;
        cxgrdTimesheet->addColumn(QStringLiteral("TIME_IN%1").arg(i), QStringLiteral("IN")).band = band;
        cxgrdTimesheet->addColumn(QStringLiteral("TIME_OUT%1").arg(i), QStringLiteral("OUT")).band = band;
    }
    // The row's text by its PAID_LEAVE: 1 red, 0 blue, 2 maroon.
    const std::pair<int, QColor> leaveColours[] = {
        {1, QColor(Qt::red)}, {0, QColor(Qt::blue)}, {2, QColor(128, 0, 0)}};
    // The rule keeps its own copy of paidLeave, because the grid calls it long after this loop has
    // ended.
    for (const auto &[paidLeave, colour] : leaveColours)
        cxgrdTimesheet->addRowStyle({[paidLeave](const GridRow &row) {
                                         const QVariant v = row.value(QStringLiteral("PAID_LEAVE"));
                                         // The null test is needed because a null value converts
                                         // to 0, which would paint rows without a PAID_LEAVE in
                                         // blue.
                                         return !v.isNull() && v.toInt() == paidLeave;
                                     },
                                     QColor(), colour});
    cxgrdTimesheet->setBandsVisible(true);
    cxgrdTimesheet->columnsChanged();
    cxgrdTimesheet->setEditable(false);
    cxgrdTimesheet->setAppendAllowed(false);
    body->addWidget(cxgrdTimesheet, 1);
    l->addLayout(body, 1);

    // Connects a button to a member function through RunHandler, so the click handlers all run the
    // same way.
    const auto click = [this](QPushButton *b, void (TE_TimesheetForm::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    click(btnRefresh, &TE_TimesheetForm::btnRefreshClick);
    click(btnEdit, &TE_TimesheetForm::btnEditClick);
    click(btnSave, &TE_TimesheetForm::btnSaveClick);
    click(btnUndo, &TE_TimesheetForm::btnUndoClick);
    click(btnClear, &TE_TimesheetForm::btnClearClick);
    click(btnPrint, &TE_TimesheetForm::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // Each list item carries its date under Qt::UserRole (see LoadDates), so the date is not
    // parsed back from the visible text. Putting it in the date box first matters, as
    // btnRefreshClick reads the day from there.
    connect(lstDates, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        cxdeDate->setDate(item->data(Qt::UserRole).toDate());
        RunHandler([this] { btnRefreshClick(); });
    });
    // Until the first Refresh no day is loaded, so there is nothing to edit, save, undo, clear or
    // print. Viewing() enables the buttons afterwards.
    for (QPushButton *b : {btnEdit, btnSave, btnUndo, btnClear, btnPrint}) b->setEnabled(false);
}

void TE_TimesheetForm::FormShow() {
    CreateTimesheetDatabase();  // made when timesheets were switched on; again if it went missing
    // Must come before the lists are filled: the departments, periods, month and date used below
    // are all read from Data.
    Data.Open();
    {
        const QSignalBlocker quiet(cmbDepartment);
        DataSet &d = Data.DepartmentsL.cds;
        cmbDepartment->clear();
        for (d.First(); !d.Eof(); d.Next())
            cmbDepartment->addItem(d.FieldByName(QStringLiteral("DEPTNAME")).AsString(),
                                   d.FieldByName(QStringLiteral("DEPTCODE")).AsString());
    }
    // The Clear button is shown only to the user DBA; for others it is hidden whatever Viewing()
    // enables.
    btnClear->setVisible(CurrentUserID == QLatin1String("DBA"));
    // indexOf gives -1 when Data.Month is not among the periods, and FillMonths then leaves the
    // box without a choice.
    FillMonths(cmbMonth, Data.Periods, Data.Periods.indexOf(Data.Month));
    cxdeDate->setDate(Data.Date);
    // Connected only now, after the boxes are filled, so that filling them does not run the
    // handlers. For the same reason LoadDates() is called directly below.
    connect(cmbMonth, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { MonthChanged(); }); });
    connect(cmbDepartment, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { DepartmentChanged(); }); });
    LoadDates();
    cmbMonth->setFocus();  // the keyboard starts on the first criterion
}

void TE_TimesheetForm::FormClose() {
    // FormShow connects these signals at each showing, so they are cut here; otherwise a form
    // shown again would run each handler twice per change.
    disconnect(cmbMonth, nullptr, this, nullptr);
    disconnect(cmbDepartment, nullptr, this, nullptr);
    Data.Close();
    TScreenForm::FormClose();
}

// Moves Data to the chosen month, then takes over the date Data holds after that and lists the
// month's dates. The grid's day is not loaded here; that waits for Refresh.
void TE_TimesheetForm::MonthChanged() {
    const int i = cmbMonth->currentIndex();
    if (i < 0 || i >= Data.Periods.size())
        return;
    Data.SetMonth(Data.Periods[i]);
    cxdeDate->setDate(Data.Date);
    LoadDates();
}

void TE_TimesheetForm::DepartmentChanged() {
    Data.DeptCode = cmbDepartment->currentData().toString();
    LoadDates();
}

void TE_TimesheetForm::LoadDates() {
    // The department is put into Data first because DatesWithRows() takes no arguments and works
    // from what Data holds.
    Data.DeptCode = cmbDepartment->currentData().toString();
    lstDates->clear();
    for (const QDate &d : Data.DatesWithRows()) {
        auto *item = new QListWidgetItem(
            d.toString(QtShortDateFormat()) + QStringLiteral("  ") + QLocale().dayName(d.dayOfWeek()),
            lstDates);
        // The date is stored beside the text for the double click and for btnSaveClick, which
        // looks for the saved day's item.
        item->setData(Qt::UserRole, d);
    }
}

// Switches between looking and editing. The day, month and department can change only while
// viewing, so the criteria stay those of the rows being edited; Save and Undo work only while
// editing. Clear stays enabled in both states.
void TE_TimesheetForm::Viewing(bool viewing) {
    btnRefresh->setEnabled(viewing);
    btnEdit->setEnabled(viewing);
    btnPrint->setEnabled(viewing);
    btnSave->setEnabled(!viewing);
    btnUndo->setEnabled(!viewing);
    btnClear->setEnabled(true);
    cxdeDate->setEnabled(viewing);
    cmbDepartment->setEnabled(viewing);
    cmbMonth->setEnabled(viewing);
    cxgrdTimesheet->setEditable(!viewing);
    // The rows come from Data, so adding rows in the grid stays off even while it is editable.
    cxgrdTimesheet->setAppendAllowed(false);
}

void TE_TimesheetForm::btnRefreshClick() {
    WaitCursor wait;
    // The day is loaded from the date box and the department's code. Viewing(true) comes after it,
    // so if loading throws, the buttons keep their earlier state.
    Data.LoadDay(cxdeDate->date(), cmbDepartment->currentData().toString());
    LoadDates();
    Viewing(true);
    // The label takes the date from Data instead of the date box, so it names the day that was
    // loaded.
    const QDate d = Data.Date;
    lblDay->setText(d.toString(QtShortDateFormat()) + QStringLiteral("  ") +
                    QLocale().dayName(d.dayOfWeek()));
}

void TE_TimesheetForm::btnEditClick() {
    DataSet &day = Data.cdsDay;
    // Record numbers start at 1, so a day of three rows visits 1, 2 and 3. Each row is edited and
    // posted without a change from the user, just to run the calculation tied to posting.
    for (int r = 1; r <= day.RecordCount(); ++r) {
        day.SetRecNo(r);
        day.Edit();
        day.Post();  // recalculates the hours and leave days
    }
    // The loop ends on the last row; editing starts from the first.
    day.First();
    Viewing(false);
}

void TE_TimesheetForm::btnSaveClick() {
    // Asked before saving, because afterwards the date would be found whether it was new or not.
    // Only a new date needs the list rebuilt.
    const bool known = Data.DatesWithRows().contains(Data.Date);
    try {
        Data.Save();
    } catch (...) {
        // A failed save also leaves edit mode. The exception is thrown on, so the caller learns of
        // the failure.
        Viewing(true);
        throw;
    }
    Viewing(true);
    if (known)
        return;
    LoadDates();
    // Marks the newly saved day in the rebuilt list. Choosing a row this way does not reload the
    // day, as only a double click is connected.
    for (int i = 0; i < lstDates->count(); ++i)
        if (lstDates->item(i)->data(Qt::UserRole).toDate() == Data.Date)
            lstDates->setCurrentRow(i);
}

void TE_TimesheetForm::btnUndoClick() {
    Data.Undo();
    Viewing(true);
}

void TE_TimesheetForm::btnClearClick() {
    // Any answer but Yes, closing the box included, leaves the day as it is.
    if (MessageDlg(QStringLiteral("Are you sure you want to clear this timesheet entries?"), mtInformation,
                   mbYesNo) != mrYes)
        return;
    // The date list is read again after clearing, since the cleared day may no longer have rows.
    Data.ClearDay();
    LoadDates();
    Viewing(true);
}

void TE_TimesheetForm::btnPrintClick() {
    // The heading joins the department in capitals and the date: "Stores" gives "STORES - DAILY
    // STAFF ATTENDANCE - " followed by the date box's text.
    PreviewGrid(cxgrdTimesheet, QStringLiteral("Timesheet Preview"),
                cmbDepartment->currentText().toUpper() + QStringLiteral(" - DAILY STAFF ATTENDANCE - ") +
                    cxdeDate->text(),
                false, false);
}

// ---- timesheet posting ----------------------------------------------------------------------------------

TE_TimesheetPostForm::TE_TimesheetPostForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Post Timesheet"));
    // The grid below reads Data.Summary through this source, so the results of Process() reach it
    // without being copied into the grid.
    dsSummary.SetDataSet(&Data.Summary);
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    cmbMonth = MonthCombo(this, {}, -1);
    top->addWidget(new QLabel(QStringLiteral("Month"), this));
    top->addWidget(cmbMonth);
    btnProcess = PayrollButton(this, "btnProcess", QStringLiteral("Process Timesheet"));
    btnPost = PayrollButton(this, "btnPost", QStringLiteral("Post Timesheet"));
    btnPrint = PayrollButton(this, "btnPrint", QStringLiteral("Print"));
    btnClose = PayrollButton(this, "btnClose", QStringLiteral("&Close"));
    for (QPushButton *b : {btnProcess, btnPost, btnPrint}) top->addWidget(b);
    top->addStretch();
    top->addWidget(btnClose);
    l->addLayout(top);
    cxgrdSummary = ListGrid(this, "cxgrdSummary", &dsSummary,
                            {{"DEPTNAME", "Department"},
                             {"EMPNAME", "Employee Name"},
                             {"ID", "ID"},
                             {"TOTAL_HRS", "Total Hrs."},
                             {"OT_HRS", "OT Hrs."},
                             {"LEAVE_HRS", "Leave Hrs."},
                             {"LEAVE_DAYS", "Leave days"},
                             {"SALARY_AMT", "Salary"},
                             {"ALLOWANCE_AMT", "Allowance"},
                             {"OT_AMT", "Overtime"},
                             {"DED_AMT", "Leave Deduction"},
                             {"OTHER_DED_AMT", "Other Deduction"},
                             {"NET_AMOUNT", "Net Amount"}});
    // Rows are grouped by department, the first column of the list above.
    cxgrdSummary->setGroupBy({QStringLiteral("DEPTNAME")});
    cxgrdSummary->setFooterVisible(true);
    l->addWidget(cxgrdSummary, 1);
    const auto click = [this](QPushButton *b, void (TE_TimesheetPostForm::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    click(btnProcess, &TE_TimesheetPostForm::btnProcessClick);
    click(btnPost, &TE_TimesheetPostForm::btnPostClick);
    click(btnPrint, &TE_TimesheetPostForm::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    // Print stays off until btnProcessClick has produced rows.
    btnPrint->setEnabled(false);
}

void TE_TimesheetPostForm::FormShow() {
    CreateTimesheetDatabase();
    Data.LoadPeriods();
    const int index = DefaultPeriodIndex(Data.Periods);
    FillMonths(cmbMonth, Data.Periods, index);
    // Called directly because the signal is connected only on the next line; it passes the default
    // month to Data and sets the buttons.
    MonthChanged();
    connect(cmbMonth, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { MonthChanged(); }); });
}

void TE_TimesheetPostForm::FormClose() {
    disconnect(cmbMonth, nullptr, this, nullptr);
    // The summary may never have been opened if the user leaves without processing, so it is
    // closed only when active.
    if (Data.Summary.Active())
        Data.Summary.Close();
    TScreenForm::FormClose();
}

void TE_TimesheetPostForm::MonthChanged() {
    const int i = cmbMonth->currentIndex();
    // With no valid choice Data gets a default TPayPeriod, so it does not keep the month chosen
    // before.
    Data.SetMonth(i >= 0 && i < Data.Periods.size() ? Data.Periods[i] : TPayPeriod());
    // Whether the month can be posted is read after SetMonth, as the answer belongs to the new
    // month. Print goes off until that month is processed.
    btnPost->setEnabled(Data.CanPost);
    btnPrint->setEnabled(false);
}

void TE_TimesheetPostForm::btnProcessClick() {
    WaitCursor wait;
    Data.Process();
    // An empty summary leaves Print disabled, as there would be nothing to preview.
    btnPrint->setEnabled(!Data.Summary.IsEmpty());
}

void TE_TimesheetPostForm::btnPostClick() {
    // Posting needs a processed summary with rows; without one the click does nothing and shows no
    // message.
    if (!Data.Summary.Active() || Data.Summary.IsEmpty())
        return;
    {
        // The inner block ends the wait cursor before the message box opens, so the user does not
        // answer it under a busy pointer.
        WaitCursor wait;
        Data.Post();
    }
    MessageDlg(QStringLiteral("Posted to Additions / Deductions"), mtInformation, mbOK);
}

void TE_TimesheetPostForm::btnPrintClick() {
    // For a month starting on 1 March 2024 the heading reads "Timesheet Summary for March, 2024",
    // with the month's name in the user's locale.
    PreviewGrid(cxgrdSummary, QStringLiteral("Timesheet Summary Preview"),
                QStringLiteral("Timesheet Summary for ") +
                    QLocale().toString(Data.Month.start, QStringLiteral("MMMM, yyyy")),
                false, true);
}

// ---- leave entry ----------------------------------------------------------------------------------------

TE_LeaveTransForm::TE_LeaveTransForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Leave Entry"));
    btnFind->hide();
    lcbEmployee = AddLookup("lcbEmployee", QStringLiteral("Employee Name"), "AC_CODE", &Data.EmployeesL.cds,
                            QStringLiteral("AC_CODE"), QStringLiteral("EMPNAME;ID"));
    lcbLeave = AddLookup("lcbLeave", QStringLiteral("Leave Name"), "LEAVE_ID", &Data.LeaveKindsL.cds,
                         QStringLiteral("LEAVE_ID"), QStringLiteral("LEAVE_NAME"));
    edtFrom = new DBDateEdit(EditPanel);
    edtFrom->setObjectName(QStringLiteral("edtFrom"));
    edtTo = new DBDateEdit(EditPanel);
    edtTo->setObjectName(QStringLiteral("edtTo"));
    // Both date editors work on the entry's record through dsEntry, one on FROM_DATE and the other
    // on TO_DATE.
    for (auto [editor, field] :
         {std::pair<DBDateEdit *, const char *>{edtFrom, "FROM_DATE"}, {edtTo, "TO_DATE"}}) {
        editor->setDataSource(&dsEntry);
        editor->setDataField(QLatin1String(field));
    }
    EditLayout->addRow(QStringLiteral("From"), edtFrom);
    EditLayout->addRow(QStringLiteral("To"), edtTo);
    edtNarration = AddText("edtNarration", QStringLiteral("Narration"), "NARRATION");
    lblPayRun = new QLabel(EditPanel);
    lblPayRun->setObjectName(QStringLiteral("lblPayRun"));
    lblPayRun->setWordWrap(true);
    EditLayout->addRow(lblPayRun);
    // The note is fetched again whenever the entry's data change, such as on moving to another
    // record or editing a field, so the label keeps up with the record.
    dsEntry.OnDataChange = [this](DataSource &, Field *) { lblPayRun->setText(Data.PayRunNote()); };
    btnPrint = PayrollButton(Panel1, "btnPrint", QStringLiteral("Print"));
    setTag(btnPrint, 5);
    if (auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout()))
        bar->insertWidget(bar->count() - 1, btnPrint);
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        RunHandler([this] {
            PreviewGrid(cxGrid, QStringLiteral("Employee Leave Preview"), QStringLiteral("Employee Leave"),
                        true, false);
        });
    });
}

void TE_LeaveTransForm::FormCreate() {
    // The entry source is attached and the data opened before the base FormCreate runs, so the
    // base form starts with its dataset ready.
    dsEntry.SetDataSet(&Data.fdqLeaves);
    Data.Open();
    // The grid's existing columns are replaced by the leave columns, all read-only; changes are
    // made through the editors of the panel.
    cxGrid->clearColumns();
    for (const auto &[field, caption] : {std::pair<const char *, const char *>{"EMPNAME", "Employee Name"},
                                         {"ID", "ID"},
                                         {"DEPTNAME", "Department"},
                                         {"LEAVE_NAME", "Leave Name"},
                                         {"FROM_DATE", "From"},
                                         {"TO_DATE", "To"}})
        cxGrid->addColumn(QLatin1String(field), QString::fromUtf8(caption)).readOnly = true;
    cxGrid->columnsChanged();
    TCodeListForm::FormCreate();
    // Sets the note for the starting record directly, without waiting for a data change.
    lblPayRun->setText(Data.PayRunNote());
}

void TE_LeaveTransForm::FormClose() {
    // The callback is removed before the data are closed, so closing them cannot call PayRunNote()
    // or touch the label.
    dsEntry.OnDataChange = nullptr;
    Data.Close();
    TCodeListForm::FormClose();
}

void TE_LeaveTransForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    // The base handler starts the new entry first; then the keyboard goes to the employee, the
    // first field to fill.
    lcbEmployee->setFocus();
}

void TE_LeaveTransForm::btnSaveClick() {
    // Has to come before the save, so that a value still being typed in an editor is part of the
    // record.
    CommitEditors();
    Data.Save();
    // Called by hand to bring the form in line with the entry's state after the save; the focus
    // then moves to New, ready for another entry.
    dsEntryStateChange();
    btnNew->setFocus();
}
