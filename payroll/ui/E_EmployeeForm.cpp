/*
 * Two screens: the employee master with its list, details, pay items, documents and work schedule,
 * and a small dialog that prints the employee list or one employee's details. The master builds
 * its widgets in the constructor and binds the datasets last; FormCreate then opens the data and
 * sets up the grid columns. From there dsEntryStateChange drives what can be edited, and
 * ShowWorkSchedule whether the schedule tab is seen. Two flags, built_ and created_, keep these
 * handlers from running too early. The print dialog uses reports and data that live outside it, so
 * previews stay readable after it closes.
 */
#include "E_EmployeeForm.h"

#include "E_Printing.h"
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SimpleMasters.h"
#include "payroll/E_Common.h"
#include "platform/data/Field.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Names and binds an editor and returns the same pointer with its own type, so creating, binding
// and storing it fit in one expression.
template <class Editor>
Editor *bound(Editor *e, const char *name, DataSource *source, const char *field) {
    e->setObjectName(QLatin1String(name));
    e->setDataSource(source);
    e->setDataField(QLatin1String(field));
    return e;
}

// The field receives the value of the key column while the user sees the shown columns; several
// shown columns are separated by semicolons. Clearing on Delete lets the user empty a reference
// again.
DBLookupCombo *lookup(QWidget *parent, const char *name, DataSource *source, const char *field, DataSet &list,
                      const char *key, const char *shown) {
    auto *c = bound(new DBLookupCombo(parent), name, source, field);
    c->setListSource(&list, QLatin1String(key), QLatin1String(shown));
    c->setClearOnDelete(true);
    return c;
}

// Shows hours and minutes only.
DBTimeEdit *timeEdit(QWidget *parent, const char *name, DataSource *source, const char *field) {
    auto *t = bound(new DBTimeEdit(parent), name, source, field);
    t->setDisplayFormat(QStringLiteral("HH:mm"));
    return t;
}

QPushButton *listButton(const char *name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    setTag(b, 5);  // enabled by the screen while the employee is edited
    return b;
}

// A grid of one of the employee's lists with its Add and Delete buttons under it.
QWidget *listPage(QWidget *parent, DataGrid *&grid, DataSource *source, const char *gridName,
                  QPushButton *&add, const char *addName, QPushButton *&remove, const char *removeName) {
    // The grid and both buttons are handed back through the reference parameters. They must be set
    // before connectEvents and dsEntryStateChange use them. The grid gets its columns later, in
    // FormCreate.
    auto *page = new QWidget(parent);
    auto *l = new QVBoxLayout(page);
    grid = new DataGrid(page);
    grid->setObjectName(QLatin1String(gridName));
    grid->setDataSource(source);
    l->addWidget(grid, 1);
    auto *b = new QHBoxLayout;
    add = listButton(addName, QStringLiteral("Add"), page);
    remove = listButton(removeName, QStringLiteral("Delete"), page);
    b->addWidget(add);
    b->addWidget(remove);
    b->addStretch();
    l->addLayout(b);
    return page;
}

}  // namespace

TE_EmployeeForm::TE_EmployeeForm(QWidget *parent) : TBaseMasterForm(parent) {
    setWindowTitle(QStringLiteral("Employee"));
    btnFind->hide();

    btnPrintList = new QPushButton(QStringLiteral("Print List"), Panel1);
    btnPrintList->setObjectName(QStringLiteral("btnPrintList"));
    btnPrintList->setToolTip(QStringLiteral("To Print The Current Record"));
    // Inserted before the last item of the bar. If the panel has another kind of layout, the
    // button exists but is not placed in it.
    if (auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout()))
        bar->insertWidget(bar->count() - 1, btnPrintList);

    auto *row = new QHBoxLayout;
    cxgrdEmployees = new DataGrid(ClientArea);
    cxgrdEmployees->setObjectName(QStringLiteral("cxgrdEmployees"));
    cxgrdEmployees->setDataSource(&dsEntry);
    cxgrdEmployees->setFindPanelVisible(true);
    setTag(cxgrdEmployees, 5);
    row->addWidget(cxgrdEmployees, 2);

    auto *record = new QWidget(ClientArea);
    record->setObjectName(QStringLiteral("RecordPanel"));
    auto *rl = new QVBoxLayout(record);
    buildDetails(record, rl);

    pgEmployee = new QTabWidget(record);
    pgEmployee->setObjectName(QStringLiteral("pgEmployee"));
    tsPay = listPage(pgEmployee, cxgrdPay, &dsPay, "cxgrdPay", btnAddPay, "btnAddPay", btnDeletePay,
                     "btnDeletePay");
    tsDocuments = listPage(pgEmployee, cxgrdDocs, &dsDocs, "cxgrdDocs", btnAddDoc, "btnAddDoc", btnDeleteDoc,
                           "btnDeleteDoc");
    // A doubled ampersand shows as one; a single one would mark a shortcut letter.
    pgEmployee->addTab(tsPay, QStringLiteral("Payments && Deductions"));
    pgEmployee->addTab(tsDocuments, QStringLiteral("Documents"));

    buildOthersPage();
    buildWorkSchedulePage();
    rl->addWidget(pgEmployee, 1);
    row->addWidget(record, 3);
    ClientLayout->addLayout(row);

    // The click handlers are connected before the datasets are bound, so the data change handler
    // is already in place for the first record.
    connectEvents();
    // Bound last: a state change calls the screen's handlers, which reach the widgets above.
    dsAccount.SetDataSet(&Data.cdsAccount);
    dsPhoto.SetDataSet(&Data.cdsPhoto);
    dsPay.SetDataSet(&Data.cdsPay);
    dsDocs.SetDataSet(&Data.cdsDocs);
    dsWork.SetDataSet(&Data.cdsWork);
    // Set just before the main source is bound, because binding it can raise a state change.
    // dsEntryStateChange skips its own part while this is false, so it first runs when the widgets
    // and the four detail sources are ready.
    built_ = true;
    dsEntry.SetDataSet(&Data.cdsEmployee);
}

void TE_EmployeeForm::buildDetails(QWidget *record, QVBoxLayout *rl) {
    auto *top = new QHBoxLayout;
    auto *photoBox = new QVBoxLayout;
    imgPhoto = bound(new DBImage(record), "imgPhoto", &dsPhoto, "EMPIMAGE");
    imgPhoto->setFixedSize(120, 140);
    imgPhoto->setFrameShape(QFrame::Box);
    setTag(imgPhoto, 5);
    btnChangePhoto = listButton("btnChangePhoto", QStringLiteral("Change Photo"), record);
    photoBox->addWidget(imgPhoto);
    photoBox->addWidget(btnChangePhoto);
    photoBox->addStretch();
    top->addLayout(photoBox);

    auto *grid = new QGridLayout;
    int r = 0;
    // Puts a caption and its editor side by side: column 0 uses grid columns 0 and 1, column 1
    // uses 2 and 3. The row advances only after a right-hand entry, so calls must come as left,
    // then right. Two left-hand calls in a row would land in the same cells.
    const auto add = [&](const QString &caption, QWidget *w, int column = 0) {
        grid->addWidget(new QLabel(caption, record), r, column * 2);
        grid->addWidget(w, r, column * 2 + 1);
        if (column == 1)
            ++r;
    };
    // The editors are created here in keyboard order and placed in the grid afterwards, since Qt's
    // default tab order follows creation and not position. Moving a line in this block changes
    // where Tab goes.
    edtCode = bound(new DBTextEdit(record), "edtCode", &dsEntry, "AC_CODE");
    edtCode->setUpperCase(true);
    setTag(edtCode, 5);  // enabled only while a new employee is entered
    edtName = bound(new DBTextEdit(record), "edtName", &dsEntry, "EMPNAME");
    edtName->setUpperCase(true);
    edtTitle = bound(new DBTextEdit(record), "edtTitle", &dsEntry, "SALUTATION");
    // The completer only suggests; another title can still be typed.
    edtTitle->setCompleter(new QCompleter(QStringList{"Mr.", "Ms.", "Mrs."}, edtTitle));
    chkActive = bound(new DBCheckBox(QStringLiteral("Active"), record), "chkActive", &dsEntry, "ISACTIVE");
    // The field holds 1 or 0, not a boolean.
    chkActive->setValues(1, 0);
    rgGender = bound(new DBRadioGroup(QString(), record), "rgGender", &dsEntry, "GENDER");
    rgGender->addItem(QStringLiteral("Male"), QStringLiteral("M"));
    rgGender->addItem(QStringLiteral("Female"), QStringLiteral("F"));
    edtAddress1 = bound(new DBTextEdit(record), "edtAddress1", &dsEntry, "ADDRESS1");
    edtAddress2 = bound(new DBTextEdit(record), "edtAddress2", &dsEntry, "ADDRESS2");
    edtAddress3 = bound(new DBTextEdit(record), "edtAddress3", &dsEntry, "ADDRESS3");
    edtDob = bound(new DBDateEdit(record), "edtDob", &dsEntry, "DOB");
    lcbPosition = lookup(record, "lcbPosition", &dsEntry, "POSITIONID", Data.PositionsL.cds, "POSITIONID",
                         "POSITIONDESC");
    edtID = bound(new DBTextEdit(record), "edtID", &dsEntry, "ID");
    lcbCountry = lookup(record, "lcbCountry", &dsEntry, "COUNTRY_CODE", Data.CountryL.cds, "COUNTRY_CODE",
                        "COUNTRY_NAME");
    edtTelephone = bound(new DBTextEdit(record), "edtTelephone", &dsEntry, "TELEPHONE");
    edtMobile = bound(new DBTextEdit(record), "edtMobile", &dsEntry, "MOBILE");
    edtEmail = bound(new DBTextEdit(record), "edtEmail", &dsEntry, "EMAIL");
    // Made where the keyboard reaches it: after the e-mail it stands beside.
    edtDoj = bound(new DBDateEdit(record), "edtDoj", &dsEntry, "DOJ");
    lcbDepartment = lookup(record, "lcbDepartment", &dsEntry, "DEPTCODE", Data.DeptL.cds, "DEPTCODE",
                           "DEPTNAME;DEPTCODE");
    add(QStringLiteral("Code"), edtCode);
    add(QStringLiteral("Title"), edtTitle, 1);
    add(QStringLiteral("Name"), edtName);
    add(QString(), chkActive, 1);
    add(QStringLiteral("Address"), edtAddress1);
    add(QString(), rgGender, 1);
    add(QString(), edtAddress2);
    add(QStringLiteral("Date of Birth"), edtDob, 1);
    add(QString(), edtAddress3);
    add(QStringLiteral("Position"), lcbPosition, 1);
    add(QStringLiteral("ID"), edtID);
    add(QStringLiteral("Country"), lcbCountry, 1);
    add(QStringLiteral("Telephone"), edtTelephone);
    add(QStringLiteral("Mobile"), edtMobile, 1);
    add(QStringLiteral("E-mail"), edtEmail);
    add(QStringLiteral("Date of Joining"), edtDoj, 1);
    add(QStringLiteral("Department"), lcbDepartment);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    top->addLayout(grid, 1);
    rl->addLayout(top);
}

void TE_EmployeeForm::buildOthersPage() {
    tsOthers = new QWidget(pgEmployee);
    auto *others = new QFormLayout(tsOthers);
    rgPayslip = bound(new DBRadioGroup(QStringLiteral("Payslip Delivery"), tsOthers), "rgPayslip", &dsEntry,
                      "PRINT_PAYSLIP");
    // The second argument is what gets stored. None is listed last but stored as 0, so the stored
    // value is not the position in the group.
    rgPayslip->addItem(QStringLiteral("Print"), 1);
    rgPayslip->addItem(QStringLiteral("Email"), 2);
    rgPayslip->addItem(QStringLiteral("Print && Email"), 3);
    rgPayslip->addItem(QStringLiteral("None"), 0);
    lcbPayAccount = lookup(tsOthers, "lcbPayAccount", &dsEntry, "PAC_CODE", Data.CashBankL.cds, "AC_CODE",
                           "AC_NAME;AC_CODE");
    edtBankAcNo = bound(new DBTextEdit(tsOthers), "edtBankAcNo", &dsEntry, "BANKACNO");
    lcbUser = lookup(tsOthers, "lcbUser", &dsEntry, "USERID", Data.UsersL.cds, "USERID", "USERNAME");
    lcbSalesman = lookup(tsOthers, "lcbSalesman", &dsEntry, "SALESMAN_CODE", Data.SalesmanL.cds,
                         "SALESMAN_CODE", "SALESMAN_NAME");
    chkTimesheet = bound(new DBCheckBox(QStringLiteral("Timesheet Enabled"), tsOthers), "chkTimesheet",
                         &dsEntry, "HAS_TIMESHEET");
    chkTimesheet->setValues(1, 0);
    others->addRow(rgPayslip);
    others->addRow(QStringLiteral("Bank / Cash Payment Account"), lcbPayAccount);
    others->addRow(QStringLiteral("Employees Bank Account No"), edtBankAcNo);
    others->addRow(QStringLiteral("Link to User"), lcbUser);
    others->addRow(QStringLiteral("Link to Salesman"), lcbSalesman);
    others->addRow(chkTimesheet);
    pgEmployee->addTab(tsOthers, QStringLiteral("Others"));
}

// The page mixes two sources. Site, location, the usual working and break times and the overtime
// rate are fields of the employee record; the grid below holds the employee's dated schedule rows
// from dsWork.
void TE_EmployeeForm::buildWorkSchedulePage() {
    tsWork = new QWidget(pgEmployee);
    auto *work = new QVBoxLayout(tsWork);
    auto *wf = new QFormLayout;
    lcbWorkSite =
        lookup(tsWork, "lcbWorkSite", &dsEntry, "SITE_ID", Data.WorkSiteL.cds, "SITE_ID", "SITE_NAME");
    lcbWorkLocation =
        lookup(tsWork, "lcbWorkLocation", &dsEntry, "LOC_ID", Data.WorkLocationL.cds, "LOC_ID", "LOC_NAME");
    // Adding the editors to the layout moves them from the page into the small container, which
    // from then on owns them and is placed as one form field.
    const auto pair = [&](DBTimeEdit *a, DBTimeEdit *b) {
        auto *w = new QWidget(tsWork);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(a);
        h->addWidget(new QLabel(QStringLiteral("to"), w));
        h->addWidget(b);
        return w;
    };
    edtStart = timeEdit(tsWork, "edtStart", &dsEntry, "START_TIME");
    edtEnd = timeEdit(tsWork, "edtEnd", &dsEntry, "END_TIME");
    edtBreak1From = timeEdit(tsWork, "edtBreak1From", &dsEntry, "BREAK1_FROMTIME");
    edtBreak1To = timeEdit(tsWork, "edtBreak1To", &dsEntry, "BREAK1_TOTIME");
    edtBreak2From = timeEdit(tsWork, "edtBreak2From", &dsEntry, "BREAK2_FROMTIME");
    edtBreak2To = timeEdit(tsWork, "edtBreak2To", &dsEntry, "BREAK2_TOTIME");
    edtOtRate = bound(new DBCalcEdit(tsWork), "edtOtRate", &dsEntry, "OT_PERCENT");
    wf->addRow(QStringLiteral("Work Site"), lcbWorkSite);
    wf->addRow(QStringLiteral("Work Location"), lcbWorkLocation);
    wf->addRow(QStringLiteral("Working Time"), pair(edtStart, edtEnd));
    wf->addRow(QStringLiteral("Break Time"), pair(edtBreak1From, edtBreak1To));
    wf->addRow(QString(), pair(edtBreak2From, edtBreak2To));
    wf->addRow(QStringLiteral("OT Rate"), edtOtRate);
    work->addLayout(wf);
    work->addWidget(listPage(tsWork, cxgrdWork, &dsWork, "cxgrdWork", btnAddWork, "btnAddWork", btnDeleteWork,
                             "btnDeleteWork"),
                    1);
    pgEmployee->addTab(tsWork, QStringLiteral("Work Schedule"));
}

void TE_EmployeeForm::connectEvents() {
    bindClick(btnChangePhoto, [this] { btnChangePhotoClick(); });
    bindClick(btnPrintList, [this] { btnPrintListClick(); });
    // After a row is added, the focus goes to its first cell so that typing can start at once.
    bindClick(btnAddPay, [this] {
        Data.AddPayItem();
        cxgrdPay->focusFirstCellOfCurrentRow();
    });
    bindClick(btnDeletePay, [this] {
        // The question is asked only when there is a row to delete; Active is tested before
        // IsEmpty.
        if (Data.cdsPay.Active() && !Data.cdsPay.IsEmpty() &&
            MessageDlg(QStringLiteral("Are you sure you want to delete this payment?"), mtConfirmation,
                       mbYesNo) == mrYes)
            Data.cdsPay.Delete();
    });
    bindClick(btnAddDoc, [this] {
        Data.AddDocument();
        cxgrdDocs->focusFirstCellOfCurrentRow();
    });
    bindClick(btnDeleteDoc, [this] {
        if (Data.cdsDocs.Active() && !Data.cdsDocs.IsEmpty() &&
            MessageDlg(QStringLiteral("Are you sure you want to delete this document?"), mtConfirmation,
                       mbYesNo) == mrYes)
            Data.cdsDocs.Delete();
    });
    bindClick(btnAddWork, [this] {
        Data.AddWorkRow();
        cxgrdWork->focusFirstCellOfCurrentRow();
    });
    // Schedule rows are deleted without a question, unlike payments and documents.
    bindClick(btnDeleteWork, [this] {
        if (Data.cdsWork.Active() && !Data.cdsWork.IsEmpty())
            Data.cdsWork.Delete();
    });
    // Qt emits clicked for a user's action but not when the box is set from the record; that case
    // is covered by the data change handler below.
    connect(chkTimesheet, &QCheckBox::clicked, this, [this] { ShowWorkSchedule(); });
    dsEntry.OnDataChange = [this](DataSource &, Field *field) {
        // A change without a particular field, such as a move to another employee, is treated like
        // a change of HAS_TIMESHEET. Edits of other fields leave the tabs alone.
        if (!field || field->FieldName() == QLatin1String("HAS_TIMESHEET"))
            ShowWorkSchedule();
    };
}

// The handler captures this form. It is removed before the members and child widgets are torn
// down, because a late data change would otherwise call ShowWorkSchedule on a form that is half
// gone.
TE_EmployeeForm::~TE_EmployeeForm() {
    dsEntry.OnDataChange = nullptr;
    dsPay.OnDataChange = nullptr;
}

// Opens the data and lays out the four grids. The order matters: groups first, as nothing can be
// entered without one, then the datasets, then the combos and columns that read from them.
void TE_EmployeeForm::FormCreate() {
    pgEmployee->setCurrentIndex(0);
    GroupForm = new TParentGroupForm(this);
    GroupForm->ParentGroupLabel->setText(QStringLiteral("Employees Group"));
    if (!Data.LoadEmployeeGroups(QStringLiteral("E"))) {
        MessageDlg(NoEmployeeGroupMessage, mtError, mbOK);
        // The close is queued because the form is still being created; it runs once control is
        // back in the event loop. On this path created_ stays false and the base class's
        // FormCreate is not called.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
        return;
    }
    for (const TEmployeeGroup &g : Data.Groups) GroupForm->ParentGroupCombo->addItem(g.name);
    Data.Open();
    // The combos were given their lists in the constructor, before those datasets were open, so
    // they have to read them again now.
    for (DBLookupCombo *c : findChildren<DBLookupCombo *>()) c->reloadList();

    // Clearing first means that the grid shows exactly the columns listed here, in this order.
    cxgrdEmployees->clearColumns();
    for (const auto &[field, caption] :
         std::initializer_list<std::pair<const char *, const char *>>{{"EMPNAME", "Name"},
                                                                      {"SALUTATION", "Title"},
                                                                      {"ISACTIVE", "Is Active"},
                                                                      {"DEPTNAME", "Department"},
                                                                      {"ID", "ID"},
                                                                      {"AC_CODE", "A/ Code"},
                                                                      {"GENDER", "Gender"},
                                                                      {"ADDRESS1", "Address Line 1"},
                                                                      {"ADDRESS2", "Address Line 2"},
                                                                      {"ADDRESS3", "Address Line 3"},
                                                                      {"COUNTRY_CODE", "Country"},
                                                                      {"TELEPHONE", "Telephone"},
                                                                      {"MOBILE", "Mobile"},
                                                                      {"EMAIL", "Email"},
                                                                      {"DEPTCODE", "Dept"},
                                                                      {"DOJ", "Date of Joining"},
                                                                      {"PASSPORTNO", "Passport No"},
                                                                      {"BANKACNO", "Bank A/c"}}) {
        GridColumn &c = cxgrdEmployees->addColumn(QLatin1String(field), QLatin1String(caption));
        // The list is for finding and choosing; the record is edited in the panel beside it.
        c.readOnly = true;
        if (QLatin1String(field) == QLatin1String("ISACTIVE")) {
            c.editor = ColumnEditor::Check;
            c.checkedValue = 1;
            c.uncheckedValue = 0;
        }
    }
    // The department is shown by its name; the code column exists but starts hidden.
    cxgrdEmployees->setColumnVisible(QStringLiteral("DEPTCODE"), false);
    cxgrdEmployees->columnsChanged();

    cxgrdPay->clearColumns();
    // Each column reference is filled in completely before the next addColumn call, so nothing
    // relies on it staying valid while the column list grows. Keep it that way when adding
    // columns.
    GridColumn &item = cxgrdPay->addColumn(QStringLiteral("PAYMENTID"), QStringLiteral("Payment"));
    // The cell stores the payment's key and shows its description, taken from the same list the
    // data object opened above.
    item.editor = ColumnEditor::Lookup;
    item.lookupList = &Data.PayItemsL.cds;
    item.lookupKeyField = QStringLiteral("PAYMENTID");
    item.lookupListFields = QStringLiteral("PAYMENTDESC");
    GridColumn &account =
        cxgrdPay->addColumn(QStringLiteral("SALARY_AC_CODE"), QStringLiteral("Salary Account"));
    account.editor = ColumnEditor::Lookup;
    account.lookupList = &Data.AccountsL.cds;
    account.lookupKeyField = QStringLiteral("AC_CODE");
    account.lookupListFields = QStringLiteral("AC_CODE;AC_NAME");
    GridColumn &amount = cxgrdPay->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Amount"));
    // The footer totals the amounts of the rows shown, in the format GetAmountFormat fills in. The
    // sum runs over the AMOUNT column as it stands, whatever the kind of pay item.
    amount.footerSummary = SummaryKind::Sum;
    QString format;
    GetAmountFormat(true, format);
    amount.footerFormat = format;
    cxgrdPay->columnsChanged();
    cxgrdPay->setFooterVisible(true);

    cxgrdDocs->clearColumns();
    GridColumn &kind = cxgrdDocs->addColumn(QStringLiteral("DOC_CODE"), QStringLiteral("Document"));
    kind.editor = ColumnEditor::Lookup;
    kind.lookupList = &Data.DocKindsL.cds;
    kind.lookupKeyField = QStringLiteral("DOC_CODE");
    kind.lookupListFields = QStringLiteral("DOC_NAME");
    cxgrdDocs->addColumn(QStringLiteral("DOC_NO"), QStringLiteral("Document No")).editor =
        ColumnEditor::UpperText;
    cxgrdDocs->addColumn(QStringLiteral("EXPIRY_DATE"), QStringLiteral("Expiry Date")).editor =
        ColumnEditor::Date;
    GridColumn &active = cxgrdDocs->addColumn(QStringLiteral("ISACTIVE"), QStringLiteral("Active"));
    active.editor = ColumnEditor::Check;
    active.checkedValue = 1;
    active.uncheckedValue = 0;
    cxgrdDocs->columnsChanged();

    cxgrdWork->clearColumns();
    cxgrdWork->addColumn(QStringLiteral("FROMDATE"), QStringLiteral("From")).editor = ColumnEditor::Date;
    cxgrdWork->addColumn(QStringLiteral("TODATE"), QStringLiteral("To")).editor = ColumnEditor::Date;
    GridColumn &hours = cxgrdWork->addColumn(QStringLiteral("WORKTIME"), QStringLiteral("Working Hours"));
    hours.editor = ColumnEditor::Time;
    hours.displayFormat = QStringLiteral("hh:nn");
    cxgrdWork->columnsChanged();
    // Set before the base class runs, so a state change raised in there already updates the
    // schedule tab.
    created_ = true;
    TBaseMasterForm::FormCreate();
}

void TE_EmployeeForm::FormShow() {
    // Without timesheets in the installation the box is hidden, and ShowWorkSchedule hides the tab
    // as well.
    chkTimesheet->setVisible(TimesheetEnabled);
    ShowWorkSchedule();
}

void TE_EmployeeForm::FormClose() {
    // The base class closes while the datasets are still open; they are closed after it.
    TBaseMasterForm::FormClose();
    Data.Close();
}

// Shows the schedule tab when timesheets are enabled and the current employee keeps one. During an
// edit a ticked box is enough, so the tab appears even if the tick has not reached the field yet.
// With no open dataset or no employee the tab is hidden.
void TE_EmployeeForm::ShowWorkSchedule() {
    DataSet &ds = Data.cdsEmployee;
    const bool keeps = ds.Active() && !ds.IsEmpty() &&
                       (ds.FieldByName(QStringLiteral("HAS_TIMESHEET")).AsInteger() == 1 ||
                        (ds.IsEditing() && chkTimesheet->isChecked()));
    pgEmployee->setTabVisible(pgEmployee->indexOf(tsWork), TimesheetEnabled && keeps);
}

// Returns true when the key is used up here and false when the focused editor should still get it.
// Special handling applies to the code box and, in group mode "Y", to the name box; other keys go
// to the base class. In mode "Y" the employee's code is drawn from a letter, which can be typed in
// either box.
bool TE_EmployeeForm::FormKeyPress(QKeyEvent *Key) {
    QWidget *focus = QApplication::focusWidget();
    const QString mode = Data.Chosen.mode;
    const bool inserting = Data.Inserting();
    if (focus == edtCode) {
        if (!inserting)
            return true;  // the code is fixed once the employee exists
        if (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) {
            // Enter may leave the code box only when it holds something other than blanks; the
            // base class then handles the key as usual.
            if (edtCode->text().trimmed().isEmpty()) {
                MessageDlg(QStringLiteral("Code cannot be empty!"), mtInformation, mbOK);
                return true;
            }
            return TBaseMasterForm::FormKeyPress(Key);
        }
        // Only printable characters count as a letter attempt. Arrow keys have no text and
        // Backspace gives a control character, so both pass on to the base class.
        if (mode == QLatin1String("Y") && !Key->text().isEmpty() && Key->text().at(0).isPrint()) {
            const QChar letter = Key->text().at(0).toUpper();
            // Only plain A to Z are accepted after upper-casing: "k" becomes K, while an accented
            // letter or a digit brings the message.
            if (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z')) {
                // the letter begins the name, where the keys that follow it go
                DataSet &e = Data.cdsEmployee;
                e.FieldByName(QStringLiteral("AC_CODE")).SetAsString(Data.GetNextEmployeeLetterCode(letter));
                // A name that is already there is kept; the letter then only decides the code.
                if (e.FieldByName(QStringLiteral("EMPNAME")).AsString().isEmpty())
                    e.FieldByName(QStringLiteral("EMPNAME")).SetAsString(QString(letter));
                // The editor takes over the new field value, and the cursor goes behind it so that
                // the next keys continue the name. Typing "ken" in the code box draws a code for K
                // and leaves KEN in the name box.
                edtName->reload();
                edtName->setFocus();
                edtName->setCursorPosition(edtName->text().size());
            } else {
                MessageDlg(FirstLetterMessage, mtError, mbOK);
            }
            return true;
        }
        return TBaseMasterForm::FormKeyPress(Key);
    }
    // The other way round: the user starts in the name box while the code is still empty. Once a
    // code is there, this branch no longer applies and further letters are plain typing.
    if (focus == edtName && inserting && mode == QLatin1String("Y") && edtCode->text().trimmed().isEmpty() &&
        !Key->text().isEmpty() && Key->text().at(0).isPrint()) {
        const QChar letter = Key->text().at(0).toUpper();
        if (letter < QLatin1Char('A') || letter > QLatin1Char('Z')) {
            MessageDlg(FirstLetterMessage, mtError, mbOK);
            return true;
        }
        Data.cdsEmployee.FieldByName(QStringLiteral("AC_CODE"))
            .SetAsString(Data.GetNextEmployeeLetterCode(letter));
        return false;  // the letter stays in the name
    }
    return TBaseMasterForm::FormKeyPress(Key);
}

// Settles the group first, then starts the new record, since the group's mode decides how the code
// is made and which box gets the focus. With several groups the user chooses; otherwise the first
// one is taken.
void TE_EmployeeForm::btnNewClick() {
    CheckNewAccess();
    if (Data.Groups.size() > 1) {
        // Cancelling leaves before a record is started, so there is nothing to undo.
        if (ExecModal(*GroupForm) != QDialog::Accepted)
            return;
        // The dialog's choice is matched by code, with surrounding blanks removed from the chosen
        // one.
        for (int i = 0; i < Data.Groups.size(); ++i)
            if (Data.Groups[i].code == ChosenParentGroupCode.trimmed())
                Data.ChooseGroup(i);
    } else {
        Data.ChooseGroup(0);
    }
    Data.New();
    pgEmployee->setCurrentIndex(0);
    // Only mode "N" locks the code box; dsEntryStateChange applies the same rule, so the two must
    // be changed together.
    const bool typed = Data.Chosen.mode != QLatin1String("N");
    edtCode->setReadOnly(!typed);
    edtCode->setEnabled(typed);
    // a letter code comes from the name's first letter: only a made-up code ("M") starts in the code box
    (Data.Chosen.mode == QLatin1String("M") ? static_cast<QWidget *>(edtCode) : edtName)->setFocus();
}

void TE_EmployeeForm::btnEditClick() {
    CheckEditAccess();
    Data.Edit();
    // The code of an existing employee is fixed, so editing starts at the name.
    edtName->setFocus();
}

void TE_EmployeeForm::btnSaveClick() {
    // An editor may still hold text that has not reached its field, for example the one with the
    // focus. Committing them all first makes Save see what the user sees. The cast picks the data
    // editors out of the other child objects.
    for (QObject *o : findChildren<QObject *>())
        if (auto *e = dynamic_cast<DataEditor *>(o))
            e->commit();
    // With no code the box is opened for typing even in mode "N". Save is still called, and if it
    // refuses by raising an error, the lines after it are skipped and the focus stays in the code
    // box.
    if (Data.CurrentCode().isEmpty()) {
        edtCode->setEnabled(true);
        edtCode->setReadOnly(false);
        edtCode->setFocus();
    }
    Data.Save();
    // Brings buttons, grids and the code box in line with the saved record, and locks the code box
    // that may have been opened above.
    dsEntryStateChange();
    btnNew->setFocus();
}

void TE_EmployeeForm::btnUndoClick() {
    // The data is put back before the base class acts, and the controls are refreshed last, when
    // the record has its final state.
    Data.Undo();
    TBaseMasterForm::btnUndoClick();
    dsEntryStateChange();
}

void TE_EmployeeForm::btnDeleteClick() {
    // The access right is checked first, then that there is a row, and only then is the user
    // asked.
    CheckDeleteAccess();
    if (!Data.cdsEmployee.Active() || Data.cdsEmployee.IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure to delete this entry ?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    Data.Delete();
}

// Sets what can be used from whether the employee record is being edited. The base class handles
// the common controls first; this part adds the list, the row buttons, the three detail grids and
// the code box.
void TE_EmployeeForm::dsEntryStateChange() {
    TBaseMasterForm::dsEntryStateChange();
    if (!built_)
        return;
    const bool open = Data.cdsEmployee.IsEditing();
    // The list is locked during an edit, so a click in it cannot move away from the record that is
    // open.
    cxgrdEmployees->setEnabled(!open);
    for (QPushButton *b :
         {btnChangePhoto, btnAddPay, btnDeletePay, btnAddDoc, btnDeleteDoc, btnAddWork, btnDeleteWork})
        b->setEnabled(open);
    for (DataGrid *g : {cxgrdPay, cxgrdDocs, cxgrdWork}) g->setEditable(open);
    // The code can be typed only for a new employee whose group mode is not "N"; while an existing
    // one is edited the box stays locked.
    const bool typed = Data.Inserting() && Data.Chosen.mode != QLatin1String("N");
    edtCode->setEnabled(typed);
    edtCode->setReadOnly(!typed);
    // Before FormCreate has set up the grids the tab is left as it is.
    if (created_)
        ShowWorkSchedule();
}

void TE_EmployeeForm::btnChangePhotoClick() {
    if (!Data.Editing())
        return;
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Change Photo"), UserDocumentsFolder, QStringLiteral("Jpeg Image (*.jpg)"));
    // An empty path means that the file dialog was cancelled.
    if (path.isEmpty())
        return;
    const QByteArray bytes = ReadPhotoFile(path);
    // An unreadable or empty file raises the error before SetPhoto is reached, so the present
    // photo stays.
    if (bytes.isEmpty())
        throw InitError(QStringLiteral("The picture %1 cannot be read.").arg(path));
    Data.SetPhoto(bytes);
}

void TE_EmployeeForm::btnPrintListClick() {
    PreviewGrid(cxgrdEmployees, QStringLiteral("Employee List Preview"), QStringLiteral("Employee List"),
                true, false);
}

// ---- employee details
// --------------------------------------------------------------------------------------

namespace {
// The printouts outlive the screen: their preview tabs keep reading the reports and rows.
struct EmployeePrints {
    // The order of the members matters: the pipelines are built on the datasets in data, so data
    // comes first. Destruction runs backwards, so the reports go before the pipelines bound to
    // them.
    TE_EmployeeReportData data;
    DataSetPipeline list{QStringLiteral("plEmployeeList"), data.List.cds};
    DataSetPipeline one{QStringLiteral("plEmployee"), data.One.cds};
    DataSetPipeline pay{QStringLiteral("plEmployeePay"), data.OnePay.cds};
    Report listReport, detailsReport;
    EmployeePrints() {
        listReport.bindPipeline(&list);
        detailsReport.bindPipeline(&one);
        // The details report reads two pipelines, the employee and his pay items.
        detailsReport.bindPipeline(&pay);
    }
};
EmployeePrints &prints() {
    // Built at the first printing and kept until the program ends. One set serves every printing,
    // so each run reopens its rows and loads the layout again.
    static EmployeePrints p;
    return p;
}

}  // namespace

TE_EmployeeDetailsForm::TE_EmployeeDetailsForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Employee Details"));
    auto *l = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    lcbEmployee = new DBLookupCombo(this);
    lcbEmployee->setObjectName(QStringLiteral("lcbEmployee"));
    lcbEmployee->setListSource(&Data.EmployeesL.cds, QStringLiteral("AC_CODE"), QStringLiteral("EMPNAME"));
    chkAll = new QCheckBox(QStringLiteral("All Employees"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    chkAll->setChecked(true);
    chkActive = new QCheckBox(QStringLiteral("Active Employees"), this);
    chkActive->setObjectName(QStringLiteral("chkActive"));
    chkActive->setChecked(true);
    // Disabled by hand to match the ticked box, because the connection that keeps the two in step
    // is made further down, after the box was ticked.
    lcbEmployee->setEnabled(false);
    f->addRow(QStringLiteral("Employee"), lcbEmployee);
    f->addRow(chkAll);
    f->addRow(chkActive);
    l->addLayout(f);
    auto *b = new QHBoxLayout;
    cxbtnExecute = new QPushButton(QStringLiteral("Print"), this);
    cxbtnExecute->setObjectName(QStringLiteral("cxbtnExecute"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    b->addStretch();
    b->addWidget(cxbtnExecute);
    b->addWidget(btnClose);
    l->addLayout(b);
    l->addStretch();
    connect(chkAll, &QCheckBox::toggled, lcbEmployee, [this](bool all) { lcbEmployee->setEnabled(!all); });
    connect(cxbtnExecute, &QPushButton::clicked, this, [this] {
        // The button stays off while the report is made, so a second click cannot start another
        // run in between.
        cxbtnExecute->setEnabled(false);
        RunHandler([this] { cxbtnExecuteClick(); });
        cxbtnExecute->setEnabled(true);
    });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

void TE_EmployeeDetailsForm::FormShow() {
    // Read again at each showing so that employees added meanwhile appear; the combo then reloads
    // from the reopened list.
    Data.EmployeesL.Reopen();
    lcbEmployee->reloadList();
}

// Prints either the list or one employee. Both branches follow the same order: open the rows, bind
// the company data, load the layout, output. The active filter applies to the list only.
void TE_EmployeeDetailsForm::cxbtnExecuteClick() {
    EmployeePrints &p = prints();
    if (chkAll->isChecked()) {
        p.data.OpenList(chkActive->isChecked());
        // An empty list ends with a message before a layout is loaded or a preview opened.
        if (p.data.List.cds.IsEmpty()) {
            ShowNoRecordsFound();
            return;
        }
        BindCompanyPipeline(p.listReport);
        p.listReport.loadFromData(PayrollLayout(QStringLiteral("EmployeeList.rtm")),
                                  QStringLiteral("EmployeeList.rtm"));
        OutputReport(&p.listReport, {.title = QStringLiteral("Employee List")});
        return;
    }
    const QString code = lcbEmployee->keyValue().toString();
    // Nothing chosen gives an empty key, which is refused before the report's rows are opened.
    if (code.isEmpty())
        throw InitError(QStringLiteral("Please select Employee!"));
    p.data.OpenOne(code);
    BindCompanyPipeline(p.detailsReport);
    p.detailsReport.loadFromData(PayrollLayout(QStringLiteral("EmployeeDetails.rtm")),
                                 QStringLiteral("EmployeeDetails.rtm"));
    // Comes after the layout is loaded, because the amount fields to be formatted are part of the
    // layout. The accounts module may be absent, hence the test before its base currency is read.
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &p.detailsReport);
    OutputReport(&p.detailsReport, {.title = QStringLiteral("Employee Details")});
}
