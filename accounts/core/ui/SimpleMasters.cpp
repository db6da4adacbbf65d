/*
 * Runs a set of code-list screens on one common pattern, plus a dialog that picks a parent group.
 * Constructors create the editors and tie them to columns by name. FormCreate, or FormShow for
 * payment methods and branches, then opens the datasets and fills the grid columns. A typical save
 * moves typed text into the row, checks the required fields, posts and applies, refreshes the main
 * dataset and reopens the matching lookup list. The datasets live in dmAccounts and are shared, so
 * a lookup list reopened by one screen is the one another screen's combo reads.
 */
#include "accounts/core/ui/SimpleMasters.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/QueryPrint.h"
#include "platform/data/DataSet.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The picker hands its result back through these two globals, because the dialog's own result only
// tells that it was accepted. Read them after Ok; closing the dialog another way leaves the values
// of an earlier choice.
QString ChosenParentGroupCode;
QString ChosenParentAlphaCodes;

namespace {

// Closes the dataset first when it is open, so that Open fetches its rows anew. A dataset that is
// still closed is just opened, which lets callers use this without knowing its state.
void reopen(DataSet &ds) {
    if (ds.Active())
        ds.Close();
    ds.Open();
}

}  // namespace

// ---- departments -----------------------------------------------------------------------------------------

TDepartmentForm::TDepartmentForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Department"));
    edtCode = AddText("edtCode", QStringLiteral("Dept Code"), "DEPTCODE", true);
    edtName = AddText("edtName", QStringLiteral("Description"), "DEPTNAME", true);
    // AddGroup hands back the form layout of the new group through job. The three editors below
    // pass it on and so land inside the group box, where hiding the box hides them all at once.
    QFormLayout *job = nullptr;
    grpJobNo = AddGroup("grpJobNo", QStringLiteral("Job No"), job);
    edtPrefix = AddText("edtPrefix", QStringLiteral("Prefix"), "PREFIX", true, job);
    edtJobNo = AddNumber("edtJobNo", QStringLiteral("Job No"), "JOB_NO", job);
    edtSuffix = AddText("edtSuffix", QStringLiteral("Suffix"), "SUFFIX", true, job);
}

void TDepartmentForm::FormCreate() {
    BindAndReopen(dmAccounts->cdsDept);
    ListColumns(cxGrid, {{"DEPTCODE", "Dept Code"}, {"DEPTNAME", "Description"}});
    // The job number fields stay bound to the row even while the group is hidden; only their
    // display depends on the AutoJobNo setting.
    grpJobNo->setVisible(AutoJobNo);
    TCodeListForm::FormCreate();
}

void TDepartmentForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    // The focus is set after the base class has started the new row, so typing begins in the code
    // of that row.
    edtCode->setFocus();
}

void TDepartmentForm::btnSaveClick() {
    // Text still sitting in the focused editor has not reached the dataset yet. Without this step
    // the check below would test the old code, and the save could miss the last thing typed.
    CommitEditors();
    // The exception leaves the method before anything is posted, so a row without a code is not
    // written and the entry can be completed.
    if (TrimmedField(dmAccounts->cdsDept, "DEPTCODE").isEmpty())
        throw EMvException(QStringLiteral("Department Code cannot be empty."));
    PostAndApply(-1);
    dmAccounts->cdsDept.Refresh();
    // cdsDeptL is a separate dataset that feeds the department combo of the salesman screen.
    // Refreshing cdsDept alone would leave that list without the new or renamed department.
    reopen(dmAccounts->cdsDeptL);
}

// ---- areas -----------------------------------------------------------------------------------------------

TAreaForm::TAreaForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Area"));
    edtCode = AddText("edtCode", QStringLiteral("Area Code"), "AREA_CODE", true);
    edtName = AddText("edtName", QStringLiteral("Description"), "AREA_NAME");
}

void TAreaForm::FormCreate() {
    BindAndReopen(dmAccounts->cdsArea);
    ListColumns(cxGrid, {{"AREA_CODE", "Area Code"}, {"AREA_NAME", "Description"}});
    TCodeListForm::FormCreate();
}

void TAreaForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtCode->setFocus();
}

void TAreaForm::btnSaveClick() {
    CommitEditors();
    // A blank code ends the save with a message and a plain return, not with an exception as for
    // departments. A caller therefore sees a normal return although nothing was written.
    if (TrimmedField(dmAccounts->cdsArea, "AREA_CODE").isEmpty()) {
        MessageDlg(QStringLiteral("Area Code cannot be empty."), mtInformation, mbOK);
        return;
    }
    PostAndApply(-1);
    dmAccounts->cdsArea.Refresh();
    reopen(dmAccounts->cdsAreaMasL);
}

void TAreaForm::dsEntryStateChange() {
    TCodeListForm::dsEntryStateChange();
    DataSet *ds = dsEntry.GetDataSet();
    // The list is locked while an area is edited or inserted, so a click on another row cannot
    // move the dataset away from the unfinished entry. It is usable again in Browse, and also when
    // the dataset is closed or not yet bound.
    cxGrid->setEnabled(!ds || ds->State() == DataSetState::Browse || ds->State() == DataSetState::Inactive);
}

// ---- salesmen --------------------------------------------------------------------------------------------

TSalesmanForm::TSalesmanForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Salesman"));
    edtCode = AddText("edtCode", QStringLiteral("Code"), "SALESMAN_CODE", true);
    edtName = AddText("edtName", QStringLiteral("Name"), "SALESMAN_NAME", true);
    // The combo stores DEPTCODE in the salesman row but lists the department name first. Its rows
    // come from cdsDeptL, which FormCreate reopens before the list is loaded.
    lcbDepartment =
        AddLookup("lcbDepartment", QStringLiteral("Department"), "DEPTCODE", &dmAccounts->cdsDeptL,
                  QStringLiteral("DEPTCODE"), QStringLiteral("DEPTNAME;DEPTCODE"));
    lcbDepartment->setClearOnDelete(true);
    edtLastInvNo = AddNumber("edtLastInvNo", QStringLiteral("Last Invoice No"), "LAST_INVNO");
    // The caption was created by the form layout, so it is looked up here to be shown and hidden
    // together with its editor. The cast gives null when the layout has no QLabel for the field,
    // hence the test in FormCreate.
    lblLastInvNo = qobject_cast<QLabel *>(EditLayout->labelForField(edtLastInvNo));
    chkActive =
        AddCheck("chkActive", QStringLiteral("Active"), "ISACTIVE", QStringLiteral("Y"), QStringLiteral("N"));

    auto *customers = new QGroupBox(QStringLiteral("Customers"), EditPanel);
    auto *cl = new QVBoxLayout(customers);
    // The customers need a data source of their own, since dsEntry carries the salesman row. Two
    // datasets are thus edited on one screen, and save and undo have to deal with both.
    dsSalesmanCustomer.SetDataSet(&dmAccounts->cdsSalesmanCustomer);
    cxgrdCustomers = new DataGrid(customers);
    cxgrdCustomers->setObjectName(QStringLiteral("cxgrdCustomers"));
    cxgrdCustomers->setDataSource(&dsSalesmanCustomer);
    cxgrdCustomers->setAppendAllowed(true);
    cl->addWidget(cxgrdCustomers);
    auto *buttons = new QHBoxLayout;
    btnAddCustomer = new QPushButton(QStringLiteral("Add"), customers);
    btnAddCustomer->setObjectName(QStringLiteral("btnAddCustomer"));
    btnDeleteCustomer = new QPushButton(QStringLiteral("Delete"), customers);
    btnDeleteCustomer->setObjectName(QStringLiteral("btnDeleteCustomer"));
    setTag(btnAddCustomer, -1);
    setTag(btnDeleteCustomer, -1);
    buttons->addWidget(btnAddCustomer);
    buttons->addWidget(btnDeleteCustomer);
    buttons->addStretch();
    cl->addLayout(buttons);
    EditLayout->addRow(customers);

    btnPrint = new QToolButton(Panel1);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setText(QStringLiteral("Print"));
    btnPrint->setToolTip(QStringLiteral("Print Direct to Default Printer"));
    btnPrint->setPopupMode(QToolButton::InstantPopup);
    PrintMenu = new QMenu(btnPrint);
    PrintMenu->addAction(QStringLiteral("All"), this,
                         [this] { RunHandler([this] { PrintSalesmanCustomers(true); }); });
    PrintMenu->addAction(QStringLiteral("Selected"), this,
                         [this] { RunHandler([this] { PrintSalesmanCustomers(false); }); });
    btnPrint->setMenu(PrintMenu);
    btnRefresh = new QPushButton(QStringLiteral("Recreate Customer List"), Panel1);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setToolTip(
        QStringLiteral("Recreate Salesman wise Customer List from the Last Invoice raised under an account"));
    // Inserting at count() - 1 places a button just before the last item of the bar. With five
    // items Print goes to index 4; the bar then has six, so the second button goes to index 5,
    // after Print and still before the last item. If the panel has another kind of layout, the
    // buttons are not added to it.
    if (auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout())) {
        bar->insertWidget(bar->count() - 1, btnPrint);
        bar->insertWidget(bar->count() - 1, btnRefresh);
    }
    bindClick(btnRefresh, [this] { btnRefreshClick(); });
    // The salesman row is put into edit before the customer row is appended. The form follows the
    // state of dsEntry, so a change to the customers alone also counts as an open edit that can be
    // saved or undone.
    bindClick(btnAddCustomer, [this] {
        dsEntry.Edit();
        dmAccounts->cdsSalesmanCustomer.Append();
        cxgrdCustomers->focusFirstCellOfCurrentRow();
    });
    bindClick(btnDeleteCustomer, [this] {
        DataSet &c = dmAccounts->cdsSalesmanCustomer;
        // Delete does nothing on a closed or empty customer list, and in that case the salesman
        // row is not put into edit either.
        if (c.Active() && !c.IsEmpty()) {
            dsEntry.Edit();
            c.Delete();
        }
    });
}

void TSalesmanForm::FormCreate() {
    // The last invoice number belongs to the salesman only when invoices are numbered per
    // salesman. Otherwise both the editor and its caption are hidden.
    const bool perSalesman = dmAccounts->SalesmanWiseInvoiceNumbers();
    edtLastInvNo->setVisible(perSalesman);
    if (lblLastInvNo)
        lblLastInvNo->setVisible(perSalesman);
    reopen(dmAccounts->cdsDeptL);
    // The combo is filled again after its dataset was reopened, so it offers the departments just
    // read.
    lcbDepartment->reloadList();
    // The salesmen are opened before their customers: cdsSalesmanCustomer is a detail of the
    // salesman dataset and shows the rows of the current salesman.
    BindAndReopen(dmAccounts->cdsSalesMan);
    reopen(dmAccounts->cdsSalesmanCustomer);
    reopen(dmAccounts->cdsCustomerL);
    reopen(dmAccounts->cdsAcmasterL);
    ListColumns(cxGrid, {{"SALESMAN_CODE", "Code"}, {"SALESMAN_NAME", "Name"}});
    // Clearing first keeps the columns from doubling when this method runs again on the same grid.
    cxgrdCustomers->clearColumns();
    // Two columns show the same field, CUST_CODE. The first is a lookup that finds the code in
    // cdsCustomerL by AC_CODE and presents the account name; the second shows the stored code and
    // is read-only. Choosing a customer in the first column therefore changes what both display.
    GridColumn &name = cxgrdCustomers->addColumn(QStringLiteral("CUST_CODE"), QStringLiteral("Name"));
    name.editor = ColumnEditor::Lookup;
    name.lookupList = &dmAccounts->cdsCustomerL;
    name.lookupKeyField = QStringLiteral("AC_CODE");
    name.lookupListFields = QStringLiteral("AC_NAME;AC_CODE");
    GridColumn &code = cxgrdCustomers->addColumn(QStringLiteral("CUST_CODE"), QStringLiteral("Code"));
    code.readOnly = true;
    cxgrdCustomers->columnsChanged();
    TCodeListForm::FormCreate();
}

void TSalesmanForm::FormClose() {
    TCodeListForm::FormClose();
    // The customer rows and the customer lookup are closed with the screen. The department and
    // account lists opened in FormCreate are left open here.
    dmAccounts->cdsSalesmanCustomer.Close();
    dmAccounts->cdsCustomerL.Close();
}

void TSalesmanForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtCode->setFocus();
}

void TSalesmanForm::btnSaveClick() {
    CommitEditors();
    DataSet &s = dmAccounts->cdsSalesMan;
    DataSet &c = dmAccounts->cdsSalesmanCustomer;
    if (TrimmedField(s, "SALESMAN_CODE").isEmpty())
        throw EMvException(QStringLiteral("Salesman Code cannot be empty."));
    // The salesman first, so a new one exists before its customers refer to it.
    if (s.IsEditing())
        s.Post();
    // The salesmen and their customers are applied separately, each right after its own post,
    // because PostAndApply is not used for this pair of datasets.
    ApplyReporting(s, 0);
    if (c.IsEditing())
        c.Post();
    ApplyReporting(c, 0);
    // Both datasets are read again only after both were applied. A refresh of the salesmen any
    // earlier could disturb the customer rows that hang on the current salesman.
    s.Refresh();
    c.Refresh();
    reopen(dmAccounts->cdsSalesmanL);
    // Called directly so that the controls match the state reached after both datasets were
    // written and refreshed, including saves that touched only customers.
    dsEntryStateChange();
    btnNew->setFocus();
}

void TSalesmanForm::btnUndoClick() {
    DataSet &c = dmAccounts->cdsSalesmanCustomer;
    // The customers are undone before the salesman. A row still being edited or inserted is
    // cancelled first, then CancelUpdates drops the changes already posted but not applied; the
    // base class deals with the salesman row last.
    if (c.Active()) {
        if (c.State() != DataSetState::Browse)
            c.Cancel();
        c.CancelUpdates();
    }
    TCodeListForm::btnUndoClick();
}

void TSalesmanForm::btnRefreshClick() {
    if (MessageDlg(
            QStringLiteral("This will recreate customer list for each salesman\nfrom the last invoice of the "
                           "customer\nAre you sure you want to do this?"),
            mtInformation, mbYesNo) != mrYes)
        return;
    WaitCursor wait;
    btnRefresh->setEnabled(false);
    DataSet &list = dmAccounts->cdsSalesmanCustomer;
    // Shared by the success and the failure path: it enables the button, links the list to the
    // salesman again, lets the bound controls update and returns to the first salesman.
    const auto restore = [&] {
        btnRefresh->setEnabled(true);
        list.SetMasterSource(&dmAccounts->SalesMan.ds);
        list.EnableControls();
        dmAccounts->cdsSalesMan.First();
    };
    // One transaction: the old list stays whole unless the new one is written whole.
    try {
        dmAccounts->RebuildSalesmanCustomers();
    } catch (...) {
        // The screen is made usable again before the error travels on to the handler that reports
        // it.
        restore();
        throw;
    }
    // The list is closed before the link is restored and opened afterwards, so the rebuilt rows
    // are fetched once, for the first salesman, instead of the old rows being followed through
    // these steps.
    list.Close();
    restore();
    list.Open();
}

namespace {
QueryPrint &salesmanCustomerPrint() {
    // Built on the first print and kept until the program ends. Later prints use the same object,
    // and the report whose address is passed to OutputReport outlives the call.
    static QueryPrint print(SalesmanCustomersSql, QStringLiteral("cdsSalesmanCustomerRpt"),
                            QStringLiteral("plSalesmanCustomer"));
    return print;
}
}  // namespace

void TSalesmanForm::PrintSalesmanCustomers(bool all) {
    QueryPrint &p = salesmanCustomerPrint();
    DataSet &s = dmAccounts->cdsSalesMan;
    // The code falls back to an empty string when there is no current salesman, which avoids
    // reading a field of a closed or empty dataset.
    const QString code =
        s.Active() && !s.IsEmpty() ? s.FieldByName(QStringLiteral("SALESMAN_CODE")).AsString() : QString();
    // Both parameters are passed in either mode: "All" sends ALL_ROWS = 1, "Selected" sends 0
    // together with the current code. Nothing is output when Load returns false.
    if (p.Load(QStringLiteral("SalesmanCustomer.rtm"),
               {{QStringLiteral("ALL_ROWS"), all ? 1 : 0}, {QStringLiteral("SALESMAN_CODE"), code}}))
        OutputReport(&p.report, {.title = QStringLiteral("SALESMAN - CUSTOMER")});
}

// ---- terms -----------------------------------------------------------------------------------------------

TTermsForm::TTermsForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Terms"));
    edtDescription = AddText("edtDescription", QStringLiteral("Description"), "TERMSDESC");
    // The two boxes store different kinds of values: TERMSTYPE holds the numbers 1 and 0,
    // ENDOFMONTH the letters Y and N. The click handlers below compare accordingly.
    cxDBCheckBox1 = AddCheck("cxDBCheckBox1", QStringLiteral("Cash"), "TERMSTYPE", 1, 0);
    cxDBCheckBox2 = AddCheck("cxDBCheckBox2", QStringLiteral("End of Month"), "ENDOFMONTH",
                             QStringLiteral("Y"), QStringLiteral("N"));
    edtDays = AddNumber("edtDays", QStringLiteral("No of Days"), "NOOFDAYS");
    // Qt emits clicked for a user's click but not when the state is set by code. Clearing the
    // other box from a handler therefore does not start that box's handler in turn.
    connect(cxDBCheckBox1, &QCheckBox::clicked, this,
            [this] { RunHandler([this] { cxDBCheckBox1Click(); }); });
    connect(cxDBCheckBox2, &QCheckBox::clicked, this,
            [this] { RunHandler([this] { cxDBCheckBox2Click(); }); });
}

void TTermsForm::FormCreate() {
    BindAndReopen(dmAccounts->cdsTerms);
    ListColumns(cxGrid, {{"TERMSDESC", "Description"}, {"NOOFDAYS", "No of Days"}});
    TCodeListForm::FormCreate();
}

void TTermsForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtDescription->setFocus();
}

// Cash terms have no end of month and terms to the end of a month are no cash terms.
void TTermsForm::cxDBCheckBox1Click() {
    DataSet &ds = dmAccounts->cdsTerms;
    if (!ds.IsEditing())
        return;
    // The new tick has to reach the field before it is read, or the test would see the value from
    // before the click. Ticking Cash on a row with ENDOFMONTH = Y first writes TERMSTYPE = 1 and
    // then sets ENDOFMONTH to N. Removing the tick gives 0 and leaves ENDOFMONTH alone.
    cxDBCheckBox1->commit();
    if (ds.FieldByName(QStringLiteral("TERMSTYPE")).AsInteger() == 1)
        ds.FieldByName(QStringLiteral("ENDOFMONTH")).SetAsString(QStringLiteral("N"));
}

void TTermsForm::cxDBCheckBox2Click() {
    DataSet &ds = dmAccounts->cdsTerms;
    if (!ds.IsEditing())
        return;
    // The mirror case: ticking End of Month on a cash row writes Y and then resets TERMSTYPE from
    // 1 to 0. Both boxes may be empty, but a click cannot leave both set.
    cxDBCheckBox2->commit();
    if (ds.FieldByName(QStringLiteral("ENDOFMONTH")).AsString() == QLatin1String("Y"))
        ds.FieldByName(QStringLiteral("TERMSTYPE")).SetAsInteger(0);
}

void TTermsForm::btnSaveClick() {
    CommitEditors();
    if (TrimmedField(dmAccounts->cdsTerms, "TERMSDESC").isEmpty())
        throw InitError(QStringLiteral("Description cannot be empty."));
    PostAndApply(-1);
    dmAccounts->cdsTerms.Refresh();
    // Brings the separate lookup list of terms in line with the row just saved.
    reopen(dmAccounts->cdsTermsL);
}

// ---- countries -------------------------------------------------------------------------------------------

TCountryForm::TCountryForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Country"));
    edtCode = AddText("edtCode", QStringLiteral("Country Code"), "COUNTRY_CODE", true);
    edtName = AddText("edtName", QStringLiteral("Country Name"), "COUNTRY_NAME", true);
    edtNationality = AddText("edtNationality", QStringLiteral("Nationality"), "NATIONALITY", true);
    lcbCurrency =
        AddLookup("lcbCurrency", QStringLiteral("Currency Code"), "CURRENCY_CODE", &dmAccounts->cdsCurrencyL,
                  QStringLiteral("CURRENCY_CODE"), QStringLiteral("CURRENCY_CODE;CURRENCY_NAME"));
    edtLanguage = AddText("edtLanguage", QStringLiteral("Language"), "LANGUAGE", true);
}

void TCountryForm::FormCreate() {
    // The currency list is opened only if needed. When it is already open its present rows are
    // used, unlike the lookup lists that other screens reopen.
    if (!dmAccounts->cdsCurrencyL.Active())
        dmAccounts->cdsCurrencyL.Open();
    lcbCurrency->reloadList();
    BindAndReopen(dmAccounts->cdsCountry);
    ListColumns(cxGrid, {{"COUNTRY_CODE", "Country Code"}, {"COUNTRY_NAME", "Country Name"}});
    cxGrid->setSortColumn(QStringLiteral("COUNTRY_NAME"));
    TCodeListForm::FormCreate();
}

void TCountryForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtCode->setFocus();
}

void TCountryForm::btnSaveClick() {
    CommitEditors();
    DataSet &ds = dmAccounts->cdsCountry;
    // Problems are collected so the user sees them together: with code and name both blank, one
    // message box shows two lines. Nothing is posted until the text stays empty.
    QString messages;
    if (TrimmedField(ds, "COUNTRY_CODE").isEmpty())
        messages += QStringLiteral("Country Code cannot be empty.\n");
    if (TrimmedField(ds, "COUNTRY_NAME").isEmpty())
        messages += QStringLiteral("Country Name cannot be empty.\n");
    if (!messages.isEmpty()) {
        MessageDlg(messages, mtInformation, mbOK);
        return;
    }
    PostAndApply(-1);
    ds.Refresh();
}

bool TCountryForm::FormKeyPress(QKeyEvent *Key) {
    // Language is the last field, so Enter there, on the main keys or the keypad, leads to the
    // Save button. The text is committed before the focus moves, and true tells the caller that
    // the key is dealt with. Other keys and fields keep the base class behaviour.
    if ((Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter) && edtLanguage->hasFocus()) {
        edtLanguage->commit();
        btnSave->setFocus();
        return true;
    }
    return TCodeListForm::FormKeyPress(Key);
}

// ---- tax codes -------------------------------------------------------------------------------------------

TTaxForm::TTaxForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Tax"));
    edtCode = AddText("edtCode", QStringLiteral("Tax Code"), "TAX_CODE", true);
    edtName = AddText("edtName", QStringLiteral("Tax Name"), "TAX_NAME", true);
    edtPerc = AddNumber("edtPerc", QStringLiteral("Tax Percentage"), "TAX_PERC");
    // Both tax accounts are chosen from the same account list, but the purchase side is stored in
    // PAC_CODE and the sales side in RAC_CODE.
    lcbInputTax =
        AddLookup("lcbInputTax", QStringLiteral("Input Tax (Purchases)"), "PAC_CODE",
                  &dmAccounts->cdsAcmasterL, QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    lcbOutputTax =
        AddLookup("lcbOutputTax", QStringLiteral("Output Tax (Sales)"), "RAC_CODE", &dmAccounts->cdsAcmasterL,
                  QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    lcbInputTax->setClearOnDelete(true);
    lcbOutputTax->setClearOnDelete(true);
    chkDefault = AddCheck("chkDefault", QStringLiteral("Default"), "IS_DEFAULT", QStringLiteral("Y"),
                          QStringLiteral("N"));
}

void TTaxForm::FormCreate() {
    // One reopen serves both combos, yet each has to load its list again. The grid columns below
    // show the stored account codes, not the names the combos offer.
    reopen(dmAccounts->cdsAcmasterL);
    lcbInputTax->reloadList();
    lcbOutputTax->reloadList();
    BindAndReopen(dmAccounts->cdsTAX);
    ListColumns(cxGrid, {{"TAX_CODE", "Code"},
                         {"TAX_NAME", "Name"},
                         {"TAX_PERC", "Percentage"},
                         {"PAC_CODE", "Input Tax A/c"},
                         {"RAC_CODE", "Output Tax A/c"}});
    TCodeListForm::FormCreate();
}

void TTaxForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtCode->setFocus();
}

void TTaxForm::btnSaveClick() {
    CommitEditors();
    if (TrimmedField(dmAccounts->cdsTAX, "TAX_CODE").isEmpty())
        throw EMvException(QStringLiteral("Tax Code cannot be empty."));
    PostAndApply(0);
    dmAccounts->cdsTAX.Refresh();
    // The payment method screen fills its tax combo from cdsTaxL, so a changed tax code has to
    // reach that list too.
    reopen(dmAccounts->cdsTaxL);
}

// ---- payment methods -------------------------------------------------------------------------------------

TPaymentMethodForm::TPaymentMethodForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Payment Method"));
    edtDescription = AddText("edtDescription", QStringLiteral("Payment Method"), "PM_DESC");
    lcbAccount = AddLookup("lcbAccount", QStringLiteral("Account "), "PM_AC_CODE", &dmAccounts->cdsCashBankL,
                           QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    rgPaymentType = new DBRadioGroup(QStringLiteral("Payment Type"), EditPanel);
    rgPaymentType->setObjectName(QStringLiteral("rgPaymentType"));
    // The second argument is the value stored in PM_TYPE, not the position of the button: "Round
    // off" is the third choice but stands for 3. Keep the numbers when reordering, since
    // dsEntryDataChange tests for 1.
    rgPaymentType->addItem(QStringLiteral("Cash / Bank"), 0);
    rgPaymentType->addItem(QStringLiteral("Advance Payment"), 1);
    rgPaymentType->addItem(QStringLiteral("Round off"), 3);
    rgPaymentType->setDataSource(&dsEntry);
    rgPaymentType->setDataField(QStringLiteral("PM_TYPE"));
    EditLayout->addRow(rgPaymentType);
    lcbTax = AddLookup("lcbTax", QStringLiteral("Tax"), "TAX_CODE", &dmAccounts->cdsTaxL,
                       QStringLiteral("TAX_CODE"), QStringLiteral("TAX_CODE;TAX_NAME"));
    lblTax = qobject_cast<QLabel *>(EditLayout->labelForField(lcbTax));
    // Moving to another row or changing a field can change the payment type, so the visibility of
    // the tax field is worked out again on each data change.
    dsEntry.OnDataChange = [this](DataSource &, Field *) { dsEntryDataChange(); };
}

void TPaymentMethodForm::FormShow() {
    TCodeListForm::FormShow();
    reopen(dmAccounts->cdsCashBankL);
    lcbAccount->reloadList();
    // The tax list is fetched only when tax is enabled; otherwise the combo stays hidden and needs
    // no rows.
    if (IsTaxEnabled) {
        reopen(dmAccounts->cdsTaxL);
        lcbTax->reloadList();
    }
    BindAndReopen(dmAccounts->cdsPaymentMethod);
    ListColumns(cxGrid, {{"PM_DESC", "Payment Method"}, {"PM_AC_CODE", "Account"}});
    // Sets the tax field for the row that is current after opening, without relying on a later
    // change to do it.
    dsEntryDataChange();
}

void TPaymentMethodForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtDescription->setFocus();
}

void TPaymentMethodForm::dsEntryDataChange() {
    DataSet *ds = dsEntry.GetDataSet();
    const bool advance =
        ds && ds->Active() && !ds->IsEmpty() && ds->FieldByName(QStringLiteral("PM_TYPE")).AsInteger() == 1;
    // Tax is asked only for advance payments. The second half covers a row that is still being
    // entered: while the first method is inserted the dataset may still count as empty, which
    // makes advance false, but its state is no longer Browse and PM_TYPE = 1 shows the field.
    const bool shown =
        IsTaxEnabled && (advance || (ds && ds->Active() && ds->State() != DataSetState::Browse &&
                                     ds->FieldByName(QStringLiteral("PM_TYPE")).AsInteger() == 1));
    lcbTax->setVisible(shown);
    if (lblTax)
        lblTax->setVisible(shown);
}

void TPaymentMethodForm::btnSaveClick() {
    CommitEditors();
    DataSet &ds = dmAccounts->cdsPaymentMethod;
    if (TrimmedField(ds, "PM_DESC").isEmpty())
        throw EMvException(QStringLiteral("Payment Method cannot be empty."));
    // The account is required as well as the description. The checks run in order, so with both
    // blank only the missing description is reported.
    if (TrimmedField(ds, "PM_AC_CODE").isEmpty())
        throw EMvException(QStringLiteral("Payment Method Account cannot be empty."));
    PostAndApply(-1);
    ds.Refresh();
}

// ---- tags ------------------------------------------------------------------------------------------------

TTagsForm::TTagsForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Tags"));
    edtDescription = AddText("edtDescription", QStringLiteral("Description"), "TAG_DESCRIPTION");
}

void TTagsForm::FormCreate() {
    BindAndReopen(dmAccounts->cdsTags);
    ListColumns(cxGrid, {{"TAG_DESCRIPTION", "Description"}});
    TCodeListForm::FormCreate();
}

void TTagsForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtDescription->setFocus();
}

void TTagsForm::btnSaveClick() {
    CommitEditors();
    if (TrimmedField(dmAccounts->cdsTags, "TAG_DESCRIPTION").isEmpty())
        throw InitError(QStringLiteral("Description cannot be empty."));
    PostAndApply(-1);
    dmAccounts->cdsTags.Refresh();
    // Keeps the separate list of tags in step with the saved description.
    reopen(dmAccounts->cdsTagsL);
}

// ---- branches --------------------------------------------------------------------------------------------

TBranchForm::TBranchForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Branch"));
    edtCode = AddText("edtCode", QStringLiteral("Branch Code"), "BRANCH_CODE", true);
    setTag(edtCode, 5);  // editable only while a new branch is entered
    edtName = AddText("edtName", QStringLiteral("Branch Name"), "BRANCH_NAME", true);
    edtAddress = AddText("edtAddress", QStringLiteral("Address"), "ADDRESS");
    edtRegNo = AddText("edtRegNo", QStringLiteral("Registration No"), "REGNO1");
    QFormLayout *seq = nullptr;
    grpSequence = AddGroup("grpSequence", QStringLiteral("Sequence Numbers"), seq);
    edtQuotation = AddNumber("edtQuotation", QStringLiteral("Quotation"), "QTN_REFNO", seq);
    edtSalesOrder = AddNumber("edtSalesOrder", QStringLiteral("Sales Order"), "SO_REFNO", seq);
    edtDeliveryOrder = AddNumber("edtDeliveryOrder", QStringLiteral("Delivery Order"), "DO_REFNO", seq);
    edtInvoice = AddNumber("edtInvoice", QStringLiteral("Invoice"), "INV_REFNO", seq);
    edtLocCode = AddText("edtLocCode", QStringLiteral("Location Code"), "LOCCODE", true, seq);
}

void TBranchForm::FormShow() {
    TCodeListForm::FormShow();
    BindAndReopen(dmAccounts->fdqBranch);
    ListColumns(cxGrid, {{"BRANCH_CODE", "Branch Code"}, {"BRANCH_NAME", "Branch Name"}});
    // The sequence numbers are offered only under these three program codes; elsewhere the group
    // is hidden with its editors.
    grpSequence->setVisible(CurrentProgCode == QLatin1String("MOLVOI") ||
                            CurrentProgCode == QLatin1String("MOLVOIP") ||
                            CurrentProgCode == QLatin1String("MOLVOIS"));
    // Applies the read-only rule to the branch code at once, for the row found on opening.
    dsEntryStateChange();
}

void TBranchForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtCode->setFocus();
}

void TBranchForm::btnEditClick() {
    TCodeListForm::btnEditClick();
    edtCode->setFocus();
}

void TBranchForm::dsEntryStateChange() {
    TCodeListForm::dsEntryStateChange();
    DataSet *ds = dsEntry.GetDataSet();
    // Set after the base class has handled the state change, so this rule has the last word. The
    // code opens for typing in Insert and is locked in Edit and Browse, as well as without a
    // dataset.
    edtCode->setReadOnly(!ds || ds->State() != DataSetState::Insert);
}

// The post writes the branch at once; a refused one stays in edit with what was typed.
void TBranchForm::btnSaveClick() {
    CommitEditors();
    DataSet &ds = dmAccounts->fdqBranch;
    try {
        TCodeListForm::btnSaveClick();
    } catch (...) {
        // A change still pending while the state is Browse means the post went through locally but
        // the write was refused. Edit reopens the row with the typed values. If the row is still
        // in Edit or Insert, for instance after a failed check, nothing needs to be done.
        if (ds.ChangeCount() > 0 && ds.State() == DataSetState::Browse)
            ds.Edit();
        throw;
    }
    // The branch list is refreshed in place when open, and opened when not, so either way it holds
    // the saved branch afterwards.
    if (!dmAccounts->fdqBranchL.Active())
        dmAccounts->fdqBranchL.Open();
    else
        dmAccounts->fdqBranchL.Refresh();
}

// ---- group picker ----------------------------------------------------------------------------------------

TParentGroupForm::TParentGroupForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ParentGroupForm"));
    setWindowTitle(QStringLiteral("Group"));
    auto *layout = new QVBoxLayout(this);
    ParentGroupLabel = new QLabel(QStringLiteral("Group"), this);
    ParentGroupLabel->setObjectName(QStringLiteral("ParentGroupLabel"));
    ParentGroupCombo = new QComboBox(this);
    ParentGroupCombo->setObjectName(QStringLiteral("ParentGroupCombo"));
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    layout->addWidget(ParentGroupLabel);
    layout->addWidget(ParentGroupCombo);
    layout->addWidget(btnOk);
    // This dialog derives directly from QDialog and has no RunHandler of the list forms. It
    // catches exceptions itself, because Qt does not support letting them leave a slot.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        try {
            btnOkClick();
        } catch (const std::exception &e) {
            MessageDlg(exceptionText(e), mtError, mbOK);
        }
    });
}

void TParentGroupForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Runs each time the dialog is shown, so a reused dialog starts at the first group and not at
    // the previous choice.
    FormActivate();
}

void TParentGroupForm::FormActivate() {
    if (ParentGroupCombo->count() > 0)
        ParentGroupCombo->setCurrentIndex(0);
}

void TParentGroupForm::btnOkClick() {
    DataSet &groups = dmAccounts->cdsAcLevel3L;
    if (!groups.Active())
        groups.Open();
    // The combo holds only names, so the chosen text is looked up in L3_NAME to get the code. The
    // lookup list is opened first if no screen has done so.
    if (groups.Locate(QStringLiteral("L3_NAME"), ParentGroupCombo->currentText())) {
        ChosenParentGroupCode = groups.FieldByName(QStringLiteral("L3_CODE")).AsString();
        // Only the first character is kept: a value of "AB" gives "A", and an empty one stays
        // empty.
        ChosenParentAlphaCodes = groups.FieldByName(QStringLiteral("ALPHA_CODES")).AsString().left(1);
    }
    accept();
}
