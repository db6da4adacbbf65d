/*
 * Runs the expense sheet screen by tying the widgets of the voucher base screen to the datasets in
 * Data and turning button clicks into calls on it. The constructor binds fields, grid columns and
 * report pipelines; the first FormShow opens the lookup lists, decides which optional columns
 * appear and loads the last sheet. Moving to an existing sheet, by search or by the first, prior,
 * next and last buttons, goes through showSheet, so the current number, the loaded data, the
 * cancelled stamp and the button state change together. Saving and cancelling share
 * Data.SaveExpenseSheet and differ in the letter passed to it.
 */
#include "accounts/documents/ui/ExpenseSheet.h"

#include "accounts/documents/VoucherSearches.h"
#include "accounts/documents/ui/Receipt.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QLabel>
#include <QPushButton>

TExpenseSheetForm::TExpenseSheetForm(QWidget *parent) : TAcBaseTransForm(parent) {
    setObjectName(QStringLiteral("ExpenseSheetForm"));
    setWindowTitle(QStringLiteral("Expense Sheet"));
    rptExpenseSheet.name = QStringLiteral("rptExpenseSheet");
    rptExpenseSheet.bindPipeline(&plExpHead);
    rptExpenseSheet.bindPipeline(&plExpDet);
    dsEntry.SetDataSet(&cdsExpHead);
    dsDetEntry.SetDataSet(&cdsExpDet);
    // A line carries two accounts: Exp_Ac_Code is the expense and Ac_Code the bank or cash account
    // that pays it. The base screen is pointed at the expense one.
    LineAccountField = QStringLiteral("Exp_Ac_Code");

    // ---- header: the number and the date; the sheet has no account, currency or totals of its own
    cxdbtxtVchNo->setDataField(QStringLiteral("VOUCHER_NO"));
    cxdbtxtVchNo->setReadOnly(true);
    cxdbeVchDate->setDataField(QStringLiteral("VOUCHER_DATE"));
    ShowFormRow(cxdbtxtVchNo, true, QStringLiteral("ES.NO"));
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbtxtRef1, cxdbeRefDate, cxdbtxtRef2})
        ShowFormRow(w, false);
    for (QWidget *w : std::initializer_list<QWidget *>{cxgrpHD2, cxgrpHD3, cxgrpAddnNarr, cxgrpAmt})
        w->hide();

    // ---- lines
    DataGrid *g = cxgrdAcEntry;
    g->clearColumns();
    GridColumn &expense = g->addColumn(QStringLiteral("Exp_Ac_Code"), QStringLiteral("Expense Name"));
    expense.editor = ColumnEditor::Lookup;
    expense.lookupList = &Data.qryExpList;
    expense.lookupKeyField = QStringLiteral("AC_CODE");
    expense.lookupListFields = QStringLiteral("AC_NAME;AC_CODE");
    g->addColumn(QStringLiteral("Narration"), QStringLiteral("Narration"));
    GridColumn &dept = g->addColumn(QStringLiteral("DeptCode"), QStringLiteral("Dept Code"));
    dept.editor = ColumnEditor::Lookup;
    dept.lookupList = &dmAccounts->cdsDeptL;
    dept.lookupKeyField = dept.lookupListFields = QStringLiteral("DEPTCODE");
    g->addColumn(QStringLiteral("Job_No"), QStringLiteral("Job No")).editor = ColumnEditor::Button;
    GridColumn &paying = g->addColumn(QStringLiteral("Ac_Code"), QStringLiteral("Bank / Cash Account"));
    paying.editor = ColumnEditor::Lookup;
    paying.lookupList = &Data.qryCashBankList;
    paying.lookupKeyField = QStringLiteral("AC_CODE");
    paying.lookupListFields = QStringLiteral("AC_NAME;AC_CODE");
    g->addColumn(QStringLiteral("Cheque_No"), QStringLiteral("Cheque#"));
    g->addColumn(QStringLiteral("Cheque_date"), QStringLiteral("Cheque Date")).editor = ColumnEditor::Date;
    // The footer adds up the Amount column. Its decimals are set in FormShow, not here.
    GridColumn &amount = g->addColumn(QStringLiteral("Amount"), QStringLiteral("Amount"));
    amount.editor = ColumnEditor::Calc;
    amount.footerSummary = SummaryKind::Sum;
    g->setFooterVisible(true);
    g->columnsChanged();
    // The grid has one signal for its button columns, so the field name decides which handler
    // runs.
    connect(g, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (field == QLatin1String("Job_No"))
            RunHandler([this] { JobButtonClick(); });
    });
    Reminder1->setVisible(false);

    bindClick(btnFind, [this] { btnFindClick(); });
    bindClick(btnFirst, [this] { btnFirstClick(); });
    bindClick(btnPrior, [this] { btnPriorClick(); });
    bindClick(btnNext, [this] { btnNextClick(); });
    bindClick(btnLast, [this] { btnLastClick(); });
}

// Data belongs to this class and is destroyed before the inherited data sources, so they let go of
// its datasets here, while those still exist.
TExpenseSheetForm::~TExpenseSheetForm() {
    dsEntry.Release();
    dsDetEntry.Release();
}

void TExpenseSheetForm::FormShow() {
    TAcBaseTransForm::FormShow();
    // Later shows stop here, so a form that is hidden and shown again keeps the sheet it had
    // instead of jumping to the last one.
    if (opened_)
        return;
    opened_ = true;
    Data.MenuCaption = ActiveMenuCaption.isEmpty() ? windowTitle() : ActiveMenuCaption;
    lblTranName->setText(windowTitle());
    TdmAccounts &dm = *dmAccounts;
    // The amounts and their sum in the company's decimals, whatever the lines' dataset is reopened with.
    if (GridColumn *amount = cxgrdAcEntry->columnByField(QStringLiteral("Amount"))) {
        amount->displayFormat = amount->footerFormat = TransDecimalFormatText(dm.AC_BaseCurrencyDecimals());
        cxgrdAcEntry->columnsChanged();
    }
    Data.OpenLists();
    if (!dm.cdsDeptL.Active())
        dm.cdsDeptL.Open();
    dm.GetTranControlDefaults(Data.ATran_Code);
    DataSet &c = dm.cdsTranCtrlDef;
    // With no control row, text() gives an empty string for each setting and both optional columns
    // stay hidden.
    const bool row = c.Active() && !c.IsEmpty();
    const auto text = [&](const char *name) {
        return row ? c.FieldByName(QLatin1String(name)).AsString() : QString();
    };
    // Job_No depends on DeptCode because the job search needs a department. SHOWDEPT "Y" with
    // SHOWJOB "N" shows the department alone; SHOWDEPT "N" hides both, even when SHOWJOB is "Y".
    const bool deptShown = JobAllocationEnabled && text("SHOWDEPT") == QLatin1String("Y");
    cxgrdAcEntry->setColumnVisible(QStringLiteral("DeptCode"), deptShown);
    cxgrdAcEntry->setColumnVisible(QStringLiteral("Job_No"),
                                   deptShown && text("SHOWJOB") == QLatin1String("Y"));
    showSheet(Data.LastExpenseSheetNo());
}

// The number goes into Data first, because OpenExpenseSheet takes no argument and works from it.
// The stamp and buttons follow, since both depend on the sheet just opened.
void TExpenseSheetForm::showSheet(qint32 tranNo) {
    Data.ATran_No = tranNo;
    Data.OpenExpenseSheet();
    showCancelled();
    dsEntryStateChange();
}

void TExpenseSheetForm::showCancelled() {
    CancelledImage->setVisible(Data.IsCancelled());
    // Raising the stamp puts it above the sibling widgets that would otherwise cover it.
    if (Data.IsCancelled())
        CancelledImage->raise();
}

void TExpenseSheetForm::dsEntryStateChange() {
    TAcBaseTransForm::dsEntryStateChange();
}

// ---- commands
// -----------------------------------------------------------------------------------------------

void TExpenseSheetForm::btnNewClick() {
    // The right is checked before Data is touched, so a refusal leaves the sheet on screen as it
    // was.
    if (!CanAdd)
        throw InitError(QStringLiteral("New access denied."));
    Data.NewSheet();
    CancelledImage->hide();
    cxdbeVchDate->setFocus();
}

void TExpenseSheetForm::btnEditClick() {
    // The header is refreshed before the checks, so they judge its present state and not the one
    // first loaded. With no sheet, or a cancelled one, the click does nothing.
    Data.RefreshHeader();
    if (!Data.HasSheet() || Data.IsCancelled())
        return;
    TAcBaseTransForm::btnEditClick();
}

void TExpenseSheetForm::btnSaveClick() {
    // Focus moves to New only after a successful save and only if that button is enabled;
    // otherwise it stays where it was. The button state is refreshed in both cases.
    if (Data.SaveExpenseSheet(QStringLiteral("A")) && btnNew->isEnabled())
        btnNew->setFocus();
    dsEntryStateChange();
}

// Cancelling is a save with "C" where an ordinary save passes "A". The row is kept, and the stamp
// then shows its state.
void TExpenseSheetForm::btnDeleteClick() {
    if (!CanDelete)
        throw InitError(QStringLiteral("Cancel access denied."));
    Data.RefreshHeader();
    if (!Data.HasSheet() || Data.IsCancelled())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to cancel this voucher?"), mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    // The header enters edit only after the user has confirmed, so answering No leaves nothing to
    // undo.
    cdsExpHead.Edit();
    bool saved = false;
    try {
        saved = Data.SaveExpenseSheet(QStringLiteral("C"));
    } catch (...) {
        // A save that throws and one that returns false both end in Undo, so the header is not
        // left in the edit begun above. The exception is passed on for the caller to report.
        Data.Undo();
        throw;
    }
    if (!saved)
        Data.Undo();
    showCancelled();
    dsEntryStateChange();
}

void TExpenseSheetForm::btnUndoClick() {
    TAcBaseTransForm::btnUndoClick();
    Data.Undo();
    showCancelled();
    dsEntryStateChange();
}

void TExpenseSheetForm::btnPrintClick() {
    TAcBaseTransForm::btnPrintClick();
    // PrintScreenVoucher is a replaceable service; while none is set, or no sheet is open, nothing
    // is printed here.
    if (Data.HasSheet() && AccountsServices.PrintScreenVoucher)
        AccountsServices.PrintScreenVoucher(rptExpenseSheet, Data.ATran_Code);
}

void TExpenseSheetForm::cxbtnDelClick() {
    if (!cdsExpDet.Active() || cdsExpDet.IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to delete this line?"), mtConfirmation, mbYesNo) ==
        mrYes)
        cdsExpDet.Delete();
}

void TExpenseSheetForm::btnFindClick() {
    QVariant key;
    // The search covers the active financial year and returns Tran_No, the number showSheet
    // expects. Leaving it without a choice keeps the current sheet.
    if (TSearchExForm::GetCodeFromQuery(
            ExpenseSheetSearchQuery(dmAccounts->AC_ActiveFinYrCode()), QStringLiteral("Tran_No"),
            AcctDataConnection(), key, QStringLiteral("Voucher_No"),
            QStringLiteral("Expense Sheeet-") + QString::number(Data.ATran_Code), QStringLiteral("ES")) &&
        key.isValid())
        showSheet(key.toInt());
}

void TExpenseSheetForm::btnFirstClick() {
    showSheet(Data.FirstExpenseSheetNo());
}

void TExpenseSheetForm::btnPriorClick() {
    showSheet(Data.PriorExpenseSheetNo());
}

void TExpenseSheetForm::btnNextClick() {
    showSheet(Data.NextExpenseSheetNo());
}

void TExpenseSheetForm::btnLastClick() {
    showSheet(Data.LastExpenseSheetNo());
}

void TExpenseSheetForm::JobButtonClick() {
    DataSet &l = cdsExpDet;
    // A job can be picked only while the header is being edited and a line exists to receive it.
    if (!cdsExpHead.IsEditing() || !l.Active() || l.IsEmpty())
        return;
    // A department made up of blanks counts as none after trimming, and the user is asked for one
    // because the job query is limited to it.
    const QString dept = l.FieldByName(QStringLiteral("DeptCode")).AsString().trimmed();
    if (dept.isEmpty()) {
        MessageDlg(QStringLiteral("Select Department and continue."), mtInformation, mbOK);
        return;
    }
    QVariant key;
    if (!TSearchExForm::GetCodeFromQuery(
            JobsOfDepartmentQuery(dept), QStringLiteral("JOB_NO"), AcctDataConnection(), key,
            QStringLiteral("JOB_DESCRIPTION"),
            QStringLiteral("Invoice-") + QString::number(dmAccounts->AC_ActiveTranCode()),
            QStringLiteral("JOB")) ||
        !key.isValid())
        return;
    // The line enters edit only once a job has been chosen, so leaving the search does not alter
    // it.
    if (!l.IsEditing())
        l.Edit();
    l.FieldByName(QStringLiteral("Job_No")).SetAsString(key.toString());
}
