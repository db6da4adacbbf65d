// The multi-line receipt and payment screen on the accounts data module's voucher datasets.
#include "accounts/documents/ui/Receipt.h"

#include "accounts/documents/VoucherSearches.h"

#include "accounts/documents/VoucherSave.h"
#include "accounts/documents/VoucherSets.h"
#include "accounts/documents/ui/Alloc.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/QuickReminder.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FormColumns.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/WaitWindow.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/TarvenMenus.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace acrules;

namespace {

const QString kNoAccount = QStringLiteral("You should enter A/c code.");

}  // namespace

// Shows or hides an editor together with its caption, so that no label is left standing alone. A
// null caption keeps the label's present text, while one that is empty but not null clears it.
void ShowFormRow(QWidget *editor, bool on, const QString &caption) {
    QFormLayout *form = FormLayoutOf(editor);
    // An editor outside any form layout has no row, so it is switched by itself and the caption is
    // ignored.
    if (!form) {
        editor->setVisible(on);
        return;
    }
    for (int row = 0; row < form->rowCount(); ++row) {
        if (!LayoutItemHolds(form->itemAt(row, QFormLayout::FieldRole), editor))
            continue;
        // Hides label and field as one row, and the layout closes the gap. The label text is
        // updated even while the row is hidden.
        form->setRowVisible(row, on);
        if (QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole); label && !caption.isNull())
            if (auto *l = qobject_cast<QLabel *>(label->widget()))
                l->setText(caption);
        return;
    }
    editor->setVisible(on);
}

// Lets the user pick an account, with the tag "H" for the header or "D" for a line choosing the
// filter that OpenCodeFilterAC writes into sql. The search key carries the voucher code, for
// example "Receipt-4", so each kind has its own. A cancelled search returns an empty string, which
// callers take to mean no change.
QString PickReceiptAccount(const QString &HDTag, qint32 TranCode) {
    QString sql;
    dmAccounts->OpenCodeFilterAC(HDTag, sql, TranCode);
    QVariant chosen;
    const QString key = QStringLiteral("Receipt-") + QString::number(TranCode);
    if (!TSearchExForm::OpenSearch(QStringLiteral("acmaster"), sql, QStringLiteral("AC_CODE"), chosen,
                                   QStringLiteral("AC_NAME"), key, key) ||
        !chosen.isValid())
        return {};
    return chosen.toString();
}

TReceiptForm::TReceiptForm(QWidget *parent) : TAcBaseTransForm(parent) {
    setObjectName(QStringLiteral("TReceiptForm"));
    setWindowTitle(QStringLiteral("Receipt"));
    // A positive CashBankTranCode wins, then the module's active code. FormShow may still replace
    // the result with the code in the mode text.
    TranCode = CashBankTranCode > 0 ? CashBankTranCode : (dmAccounts ? dmAccounts->AC_ActiveTranCode() : 3);
    BuildControls();
}

// The datasets belong to the data module, not to the screen, so the grid lets go of its source and
// the sources let go of their datasets before the screen is destroyed.
TReceiptForm::~TReceiptForm() {
    if (OpenCashBankForms > 0)
        --OpenCashBankForms;
    cxgrdAcEntry->setDataSource(nullptr);
    dsEntry.SetDataSet(nullptr);
    dsDetEntry.SetDataSet(nullptr);
    dsAddlNarr.SetDataSet(nullptr);
}

// The data sources get their datasets first, then the controls are bound, and the state handler
// comes last because it switches menu actions that buildCommands creates.
void TReceiptForm::BuildControls() {
    TdmAccounts &dm = *dmAccounts;
    dsEntry.SetDataSet(&dm.cdsTranHdrTrans);
    dsDetEntry.SetDataSet(&dm.cdsTranDetTrans);
    dsAddlNarr.SetDataSet(&dm.cdsAddlNarrTrans);

    bindHeaderFields();
    buildHeaderExtras();
    buildTotalsExtras();

    // The editors are numbered from 1, so the first shows LINE_1 and the fifth LINE_5. Their order
    // in the list decides which line each one edits.
    int i = 1;
    for (DBTextEdit *e :
         {cxdbtxtAddNarr1, cxdbtxtAddNarr2, cxdbtxtAddNarr3, cxdbtxtAddNarr4, cxdbtxtAddNarr5})
        e->setDataField(QStringLiteral("LINE_%1").arg(i++));

    buildLineGrid();
    buildCommands();
    FollowVoucherCurrency([this] { ShowVoucherCurrency(); });
    // Sets the first enabled state of the commands. Virtual calls in a constructor do not reach a
    // derived class anyway, and the qualified name makes that plain.
    TReceiptForm::dsEntryStateChange();
}

void TReceiptForm::bindHeaderFields() {
    TdmAccounts &dm = *dmAccounts;
    cxdbtxtVchNo->setDataField(QStringLiteral("VOUCHER_NO"));
    cxdbtxtVchNo->setReadOnly(true);
    cxdbeVchDate->setDataField(QStringLiteral("VOUCHER_DATE"));
    cxdbtxtRef1->setDataField(QStringLiteral("REF_DOC_NO"));
    cxdbeRefDate->setDataField(QStringLiteral("REF_DOC_DATE"));
    cxdbtxtRef2->setDataField(QStringLiteral("DOC_CR_REF"));
    cxdbbtnAcCodeH->setDataField(QStringLiteral("AC_CODE"));
    cxdbbtnAcCodeH->setUpperCase(true);
    cxdbtxtAcNameH->setDataField(QStringLiteral("ACNAME"));
    cxdbtxtAcNameH->setReadOnly(true);
    cxdbtxtNarr1->setDataField(QStringLiteral("NARRATION"));
    cxdbtxtNarr2->setDataField(QStringLiteral("NARRATION2"));
    cxDBDept->setDataField(QStringLiteral("DEPTCODE"));
    cxDBDept->setListSource(&dm.cdsDeptL, QStringLiteral("DEPTCODE"), QStringLiteral("DEPTCODE"));
    cxdblkpCurr->setDataField(QStringLiteral("CURRENCY_CODE"));
    cxdblkpCurr->setListSource(&dm.cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                               QStringLiteral("CURRENCY_CODE"));
    cxdbtxtCurrRate->setDataField(QStringLiteral("CONV_RATE"));
    cxdbtxtTotalBaseCurr->setDataField(QStringLiteral("AMOUNT"));
    cxdbtxtTotalBaseCurr->setReadOnly(true);
    cxdbtxtCreatedBy->setDataField(QStringLiteral("USER_ID"));
    cxdbtxtModifiedBy->setDataField(QStringLiteral("LASTUSER"));
    cxdbtxtModifiedOn->setDataField(QStringLiteral("TRAN_DATE"));
    // The header account is entered through cxdbbtnAcCodeH, so the base screen's lookup for it is
    // hidden.
    cxdbextlkpAcCode->hide();
    // Base class rows that this screen does not bind are hidden along with their captions. The
    // list names its element type because the editors are of different classes.
    for (QWidget *w :
         std::initializer_list<QWidget *>{cxdblkpSalesman, cxtxtCrDays, cxdbeDueDate, cxdbtxtSubTotal,
                                          cxdbtxtDiscPerc, cxdbtxtTotal, cxdbtxtDrCr4})
        ShowFormRow(w, false);
    cxdbtxtDrCr2->setDataField(QStringLiteral("DR_CR"));
    cxdbtxtDrCr2->setReadOnly(true);
}

// Adds the header fields that the base screen has no controls for, in a panel of their own at the
// end of the header group. ApplyTranCtrl later decides whether the second reference date and the
// branch are shown.
void TReceiptForm::buildHeaderExtras() {
    TdmAccounts &dm = *dmAccounts;
    auto *extra = new QWidget(cxgrpHD1);
    auto *ef = new QFormLayout(extra);
    ef->setContentsMargins(0, 0, 0, 0);
    cxdbeRef2Date = new DBDateEdit(extra);
    cxdbeRef2Date->setObjectName(QStringLiteral("cxdbeRef2Date"));
    cxdbeRef2Date->setDataSource(&dsEntry);
    cxdbeRef2Date->setDataField(QStringLiteral("DOC_CR_DATE"));
    ef->addRow(QStringLiteral("Ref2 Date"), cxdbeRef2Date);
    cxdblkpBranch = new DBLookupCombo(extra);
    cxdblkpBranch->setObjectName(QStringLiteral("cxdblkpBranch"));
    cxdblkpBranch->setDataSource(&dsEntry);
    cxdblkpBranch->setDataField(QStringLiteral("BRANCH_CODE"));
    cxdblkpBranch->setListSource(&dm.fdqBranchL, QStringLiteral("BRANCH_CODE"),
                                 QStringLiteral("BRANCH_CODE"));
    ef->addRow(QStringLiteral("Branch"), cxdblkpBranch);
    cxdbchkVerified = new DBCheckBox(QStringLiteral("Verified"), extra);
    cxdbchkReconciled = new DBCheckBox(QStringLiteral("Reconciled"), extra);
    cxdbchkVerified->setDataField(QStringLiteral("VERIFIED"));
    cxdbchkReconciled->setDataField(QStringLiteral("RECONCILED"));
    for (DBCheckBox *c : {cxdbchkVerified, cxdbchkReconciled}) {
        c->setDataSource(&dsEntry);
        // Both boxes store the text "Y" or "N" in the header record.
        c->setValues(QStringLiteral("Y"), QStringLiteral("N"));
        ef->addRow(QString(), c);
    }
    cxgrpHD1->layout()->addWidget(extra);
}

// Adds the foreign currency total and the tax amount below the base totals. Both are read-only,
// and their rows are shown or hidden by ShowVoucherCurrency and SetAmountFormats.
void TReceiptForm::buildTotalsExtras() {
    auto *totals = new QWidget(cxgrpAmt);
    auto *tf = new QFormLayout(totals);
    tf->setContentsMargins(0, 0, 0, 0);
    cxdbtxtFcTotal = new DBCalcEdit(totals);
    cxdbtxtFcTotal->setDataSource(&dsEntry);
    cxdbtxtFcTotal->setDataField(QStringLiteral("FC_AMOUNT"));
    cxdbtxtFcTotal->setReadOnly(true);
    cxdbtxtTaxAmount = new DBCalcEdit(totals);
    cxdbtxtTaxAmount->setDataSource(&dsEntry);
    cxdbtxtTaxAmount->setDataField(QStringLiteral("TAX_AMOUNT"));
    cxdbtxtTaxAmount->setReadOnly(true);
    lblTotalBase = new QLabel(totals);
    lblTotalBase->hide();  // holds the base total's caption for its row; never drawn where it was made
    lblTotalFc = new QLabel(totals);
    lblTaxAmount = new QLabel(QStringLiteral("Tax Amount"), totals);
    tf->addRow(lblTotalFc, cxdbtxtFcTotal);
    tf->addRow(lblTaxAmount, cxdbtxtTaxAmount);
    cxgrpAmt->layout()->addWidget(totals);
    // These three labels hold caption text and are not displayed. ApplyTranCtrl writes them and
    // passes the text to ShowFormRow, which puts it on the visible label of the row.
    lblVchNoCaption = new QLabel(this);
    lblNarration = new QLabel(this);
    lblNotes = new QLabel(this);
    lblVchNoCaption->hide();
    lblNarration->hide();
    lblNotes->hide();
}

// Replaces the base grid's columns with the table below, whose order is the order on screen. The
// table creates every column for all voucher kinds; ApplyTranCtrl and SetAmountFormats then show
// or hide the optional ones.
void TReceiptForm::buildLineGrid() {
    TdmAccounts &dm = *dmAccounts;
    DataGrid *g = cxgrdAcEntry;
    g->clearColumns();
    const struct {
        const char *field, *caption;
        ColumnEditor editor;
        bool readOnly;
    } cols[] = {{"AC_CODE", "A/c Code", ColumnEditor::Button, false},
                {"ACNAME", "A/c Name", ColumnEditor::Auto, true},
                {"NARRATION", "Narration", ColumnEditor::Auto, false},
                {"CCKEY", "Ref#", ColumnEditor::Auto, false},
                {"EFFECT_DATE", "Ref. Date", ColumnEditor::Date, false},
                {"DEPTCODE", "Dept", ColumnEditor::Lookup, false},
                {"JOB_NO", "Job No", ColumnEditor::Button, false},
                {"CHEQUE_NO", "Chq.No", ColumnEditor::Auto, false},
                {"BANK", "Bank", ColumnEditor::UpperText, false},
                {"CHEQUE_DATE", "Chq.Date", ColumnEditor::Date, false},
                {"FC_AMOUNT", "Amount", ColumnEditor::Calc, false},
                {"DR_CR", "D/C", ColumnEditor::UpperText, false},
                {"TAX_CODE", "Tax", ColumnEditor::Lookup, false},
                {"TAX_AMOUNT", "Tax Amount", ColumnEditor::Auto, true},
                {"NET_AMOUNT", "Net Amount", ColumnEditor::Auto, true},
                {"RECONCILED", "...", ColumnEditor::Button, false}};
    // The last entry is the allocation button. It is attached to the RECONCILED field to have a
    // column of its own, and clicks and keys there open the bill allocation instead of editing the
    // field.
    for (const auto &c : cols) {
        GridColumn &col = g->addColumn(QLatin1String(c.field), QLatin1String(c.caption));
        col.editor = c.editor;
        col.readOnly = c.readOnly;
    }
    // These lookups by name must match field names in the table above, since the results are used
    // without a check.
    GridColumn *dept = g->columnByField(QStringLiteral("DEPTCODE"));
    dept->lookupList = &dm.cdsDeptL;
    dept->lookupKeyField = dept->lookupListFields = QStringLiteral("DEPTCODE");
    GridColumn *tax = g->columnByField(QStringLiteral("TAX_CODE"));
    tax->lookupList = &dm.cdsTaxL;
    tax->lookupKeyField = tax->lookupListFields = QStringLiteral("TAX_CODE");
    g->columnByField(QStringLiteral("RECONCILED"))->width = 28;
    g->columnByField(QStringLiteral("FC_AMOUNT"))->footerSummary = SummaryKind::Sum;
    HintLineKeys();
    g->columnsChanged();
    // The field name is captured by value because the inner function is passed on to RunHandler.
    // Buttons on other columns do nothing.
    connect(g, &DataGrid::buttonClicked, this, [this](const QString &field) {
        RunHandler([this, field] {
            if (field == QLatin1String("AC_CODE"))
                cxgrdAcEntryAC_CODEButtonClick();
            else if (field == QLatin1String("JOB_NO"))
                cxgrdAcEntryJOB_NOButtonClick();
            else if (field == QLatin1String("RECONCILED"))
                cxgrdAcEntryAllocButtonClick();
        });
    });
    // Returning true means the key has been dealt with and goes no further; false leaves it to the
    // grid.
    g->onKeyDown = [this, g](QKeyEvent *e) {
        const GridColumn *c = g->model()->columnAt(g->view()->currentIndex().column());
        if (!c)
            return false;
        // Any key that produces text opens the allocation, Enter included. Arrow keys produce
        // none, so they still move between cells.
        if (c->fieldName == QLatin1String("RECONCILED") && !e->text().isEmpty()) {
            RunHandler([this] { cxgrdAcEntryAllocButtonClick(); });
            return true;
        }
        if (c->fieldName == QLatin1String("JOB_NO") && e->key() == Qt::Key_F4) {
            RunHandler([this] { cxgrdAcEntryJOB_NOButtonClick(); });
            return true;
        }
        if (c->fieldName == QLatin1String("NARRATION") && e->key() == Qt::Key_F5) {
            RunHandler([this] { CopyNarration1Click(); });
            return true;
        }
        return false;
    };
    // Leaving the account cell of a line that has none opens the search and comes back to the cell.
    connect(g->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, g](const QModelIndex &now, const QModelIndex &before) {
                // The search opens only when the user moved sideways within the row, the header is
                // being edited and the account is still empty. Moving to another row does not
                // trigger it.
                const GridColumn *was = g->model()->columnAt(before.column());
                DataSet &l = dmAccounts->cdsTranDetTrans;
                if (!was || was->fieldName != QLatin1String("AC_CODE") || now.row() != before.row() ||
                    !(dmAccounts->cdsTranHdrTrans).IsEditing() || !l.Active() || !S(l, "AC_CODE").isEmpty())
                    return;
                // The search is postponed until the view has finished changing its current cell,
                // because a modal dialog opened inside that signal would re-enter it. Going back
                // to the account cell raises the signal again, but that move starts in another
                // column, so the search does not open twice.
                QTimer::singleShot(0, this, [this, g, before] {
                    RunHandler([this] { cxgrdAcEntryAC_CODEButtonClick(); });
                    g->view()->setCurrentIndex(before);
                });
            });
    // Sends the header account's key presses through eventFilter, which gives Enter its special
    // meaning in an empty box.
    cxdbbtnAcCodeH->installEventFilter(this);
    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); }); });
}

void TReceiptForm::buildCommands() {
    btnSpreadsheet = new QToolButton(Panel1);
    btnSpreadsheet->setText(QStringLiteral("Spreadsheet"));
    btnSpreadsheet->setPopupMode(QToolButton::InstantPopup);
    SpreadsheetPopup = new QMenu(btnSpreadsheet);
    Export1 = SpreadsheetPopup->addAction(QStringLiteral("Export"), this,
                                          [this] { RunHandler([this] { Export1Click(); }); });
    Import1 = SpreadsheetPopup->addAction(QStringLiteral("Import"), this,
                                          [this] { RunHandler([this] { Import1Click(); }); });
    btnSpreadsheet->setMenu(SpreadsheetPopup);
    Panel1->layout()->addWidget(btnSpreadsheet);
    // The button appears when at least one of the two services is installed. Export1Click and
    // Import1Click each check their own, so the entry without a service does nothing.
    btnSpreadsheet->setVisible(AccountsServices.ShowExcelExport || AccountsServices.ImportFromExcel);
    CopyNarration1 = PopupMenu1->addAction(QStringLiteral("Copy Narration"), this,
                                           [this] { RunHandler([this] { CopyNarration1Click(); }); });
    CopyNarration1->setShortcut(QKeySequence(Qt::Key_F5));
    DuplicateSelectedLine1 = PopupMenu1->addAction(QStringLiteral("Duplicate Selected Line"), this, [this] {
        RunHandler([this] { DuplicateSelectedLine1Click(); });
    });
    // Adding the action to the form as well lets F5 work while the popup menu is closed.
    addAction(CopyNarration1);
    connect(Reminder1, &QAction::triggered, this,
            [this] { RunHandler([this] { ShowVoucherReminder(dmAccounts->cdsTranHdrTrans); }); });

    bindClick(btnFind, [this] { btnFindClick(); });
    // Drops whatever is already connected to this button's click, so that one click runs
    // btnPrintDirectClick and nothing else.
    QObject::disconnect(btnPrintDirect, &QPushButton::clicked, nullptr, nullptr);
    bindClick(btnPrintDirect, [this] { btnPrintDirectClick(); });
    bindClick(btnFirst, [this] { btnFirstClick(); });
    bindClick(btnPrior, [this] { btnPriorClick(); });
    bindClick(btnNext, [this] { btnNextClick(); });
    bindClick(btnLast, [this] { btnLastClick(); });
}

bool TReceiptForm::eventFilter(QObject *watched, QEvent *event) {
    // Enter in an empty header account opens the account search.
    if (watched == cxdbbtnAcCodeH && event->type() == QEvent::KeyPress) {
        // The search opens for an empty box while the header is being edited, and the key is then
        // consumed. With an account typed in, Enter goes on to the base class as usual.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            cxdbbtnAcCodeH->text().trimmed().isEmpty() && (dmAccounts->cdsTranHdrTrans).IsEditing()) {
            RunHandler([this] { cxdbbtnAcCodeHPropertiesButtonClick(); });
            return true;
        }
    }
    return TAcBaseTransForm::eventFilter(watched, event);
}

// ---- opening ------------------------------------------------------------------------------------------

void TReceiptForm::FormShow() {
    TAcBaseTransForm::FormShow();
    if (!ActiveMenuCaption.isEmpty())
        setWindowTitle(ActiveMenuCaption);
    lblTranName->setText(windowTitle());
    OpenCashBankFormName = windowTitle();
    TdmAccounts &dm = *dmAccounts;
    qint32 number = 0;
    const QString mode = Hint();
    // The mode text is the voucher code, "#" and the voucher number: "4#125" sets code 4 and opens
    // voucher 125. Without "#" the code stays as the constructor chose it and the number stays 0,
    // which opens the last voucher. A part that is not a number reads as 0, so a bad code is
    // ignored too.
    if (mode.contains(QLatin1Char('#'))) {
        bool ok = false;
        const int code = mode.section(QLatin1Char('#'), 0, 0).toInt(&ok);
        if (ok && code > 0)
            TranCode = qint16(code);
        number = mode.section(QLatin1Char('#'), 1).toInt();
    }
    // The global variable and the module both carry the active code, so they are set before
    // anything that depends on the voucher kind is loaded.
    CurrentTranCode = TranCode;
    dm.SetAC_ActiveTranCode(TranCode);
    // The lookup lists are shared through the data module, so they are read again here to show the
    // current records.
    for (DataChain *c :
         {&dm.DeptL, &dm.CurrencyL, &dm.SalesmanL, &dm.CCentreL, &dm.DefAcMasL, &dm.AcmasterL, &dm.TaxL})
        c->Reopen();
    if (BranchEnabled)
        dm.BranchL.Reopen();
    // The query takes two status parameters. Giving both the same value asks for jobs of that one
    // status.
    dm.JobDeptL.sds.SetParam(QStringLiteral("STATUS1"), QStringLiteral("O"));
    dm.JobDeptL.sds.SetParam(QStringLiteral("STATUS2"), QStringLiteral("O"));
    dm.JobDeptL.Reopen();
    // This loads the control row that ApplyTranCtrl reads, so the two calls must keep this order.
    dm.GetTranControlDefaults(TranCode);
    ApplyTranCtrl();
    if (number > 0)
        OpenVoucher(number);
    else
        OpenLast();
}

void TReceiptForm::FormClose() {
    TdmAccounts &dm = *dmAccounts;
    for (DataSet *ds : {&dm.cdsTranDetTrans, &dm.cdsAddlNarrTrans}) ds->Close();
    TAcBaseTransForm::FormClose();
}

// Shapes the screen from the control row of the voucher kind: captions, optional header rows, grid
// columns and additional narration. It does not touch the voucher, so it can run before one is
// opened.
void TReceiptForm::ApplyTranCtrl() {
    TdmAccounts &dm = *dmAccounts;
    DataSet &t = dm.cdsTranCtrlDef;
    // With no control row the helpers below answer empty text and false. The optional reference
    // rows and columns are then hidden, and nothing is read from an empty dataset.
    const bool row = t.Active() && !t.IsEmpty();
    auto text = [&](const char *name) { return row ? S(t, name) : QString(); };
    auto flag = [&](const char *name) { return row && F(t, name).AsInteger() == 1; };
    // An abbreviation of "RV" gives the caption "RV.NO".
    lblVchNoCaption->setText(text("TRAN_ABBREV") + QStringLiteral(".NO"));
    ShowFormRow(cxdbtxtVchNo, true, lblVchNoCaption->text());
    lblNarration->setText(TranCode == 3   ? QStringLiteral("Received From/for")
                          : TranCode == 4 ? QStringLiteral("Paid to/for")
                                          : QStringLiteral("Narration"));
    ShowFormRow(cxdbtxtNarr1, true, lblNarration->text());
    lblNotes->setText(TranCode == 3 || TranCode == 4 ? QStringLiteral("Notes") : QString());
    ShowFormRow(cxdbtxtNarr2, true, lblNotes->text());
    // A caption from the control row wins; an empty one falls back to the built-in text.
    auto caption = [&](const char *name, const QString &fallback) {
        return text(name).isEmpty() ? fallback : text(name);
    };
    ShowFormRow(cxdbtxtRef1, flag("UFLD1VISIBLE"), caption("UFLD1CAPTION", QStringLiteral("Ref 1")));
    ShowFormRow(cxdbeRefDate, flag("UFLD2VISIBLE"), caption("UFLD2CAPTION", QStringLiteral("Ref Date")));
    ShowFormRow(cxdbtxtRef2, flag("UFLD3VISIBLE"), caption("UFLD3CAPTION", QStringLiteral("Ref No")));
    ShowFormRow(cxdbeRef2Date, flag("UFLD4VISIBLE"), caption("UFLD4CAPTION", QStringLiteral("Ref2 Date")));
    ShowFormRow(cxdblkpBranch, BranchEnabled);
    // Departments need both the company setting and SHOWDEPT. The job column also depends on the
    // department column, because the job search refuses to run until the line has a department.
    const bool dept = JobAllocationEnabled && text("SHOWDEPT") == QLatin1String("Y");
    DataGrid *g = cxgrdAcEntry;
    g->columnByField(QStringLiteral("DEPTCODE"))->visible = dept;
    g->columnByField(QStringLiteral("JOB_NO"))->visible = dept && text("SHOWJOB") == QLatin1String("Y");
    // PRINT_VR switches the line's reference number and reference date columns together.
    const bool refs = text("PRINT_VR") == QLatin1String("Y");
    g->columnByField(QStringLiteral("CCKEY"))->visible = refs;
    g->columnByField(QStringLiteral("EFFECT_DATE"))->visible = refs;
    const bool cheques = text("DET_CHQ") == QLatin1String("Y");
    // The module is given the same switch that the cheque columns follow, so screen and data
    // module agree on whether lines carry cheques.
    dm.DetChq = cheques;
    for (const char *f : {"CHEQUE_NO", "BANK", "CHEQUE_DATE"})
        g->columnByField(QLatin1String(f))->visible = cheques;
    cxgrpAddnNarr->setVisible(text("ADDN_NARRATION") == QLatin1String("Y"));
    const QString lines = text("ADDN_NARR_LINES");
    // The first character alone is read: "3" shows three lines, while empty text or a character
    // that is not a digit gives 0 and hides them all.
    const int count = lines.isEmpty() ? 0 : QString(lines.at(0)).toInt();
    // The counter goes up before the comparison, so a count of 2 shows the first and second
    // editors and hides the other three.
    int i = 0;
    for (DBTextEdit *e :
         {cxdbtxtAddNarr1, cxdbtxtAddNarr2, cxdbtxtAddNarr3, cxdbtxtAddNarr4, cxdbtxtAddNarr5})
        e->setVisible(++i <= count);
    g->columnsChanged();
}

// Gives the answer last worked out by SetAmountFormats. btnSaveClick uses it, so tax entries are
// posted just when the tax columns were on screen.
bool TReceiptForm::TaxColumnsShown() const {
    return shownTax_;
}

// Brings currency, tax columns and the cancelled mark into line with the voucher in the datasets.
// It has to run after each open, new or undo, because the next voucher may differ in all three.
// For code 4 with tax enabled, a stored voucher of another module hides the tax columns, while a
// new one shows them whatever its module code.
void TReceiptForm::SetAmountFormats() {
    ShowVoucherCurrency();
    TdmAccounts &dm = *dmAccounts;
    DataSet &h = dm.cdsTranHdrTrans;
    const bool any = h.Active() && !h.IsEmpty();
    // Tax on the lines: payments, contra vouchers and cash expenses written by the accounts module.
    shownTax_ = IsTaxEnabled && inCodes(TranCode, {4, 12, 16}) &&
                (!any || S(h, "MODULECODE") == QLatin1String("A") || h.State() == DataSetState::Insert);
    for (const char *f : {"TAX_CODE", "TAX_AMOUNT", "NET_AMOUNT"})
        cxgrdAcEntry->columnByField(QLatin1String(f))->visible = shownTax_;
    cxgrdAcEntry->columnsChanged();
    ShowFormRow(cxdbtxtTaxAmount, shownTax_);
    ShowCancelled();
}

void TReceiptForm::ShowVoucherCurrency() {
    TdmAccounts &dm = *dmAccounts;
    DataSet &h = dm.cdsTranHdrTrans;
    const bool any = h.Active() && !h.IsEmpty();
    // With no voucher open the base currency is assumed, which hides the foreign total and locks
    // the rate.
    const QString currency = any ? S(h, "CURRENCY_CODE") : dm.AC_BaseCurrency();
    dm.SetTransDecimalFormat(currency);
    lblTotalBase->setText(QStringLiteral("Total: ") + dm.AC_BaseCurrency());
    ShowFormRow(cxdbtxtTotalBaseCurr, true, lblTotalBase->text());
    lblTotalFc->setText(QStringLiteral("Total: ") + currency);
    // The second total and an editable rate make sense just for a voucher in another currency. In
    // the base currency both totals would be the same amount.
    const bool foreign = currency != dm.AC_BaseCurrency();
    ShowFormRow(cxdbtxtFcTotal, foreign, lblTotalFc->text());
    ShowFormRow(cxdbtxtDiscAmt, false);
    cxdbtxtCurrRate->setReadOnly(!foreign);
}

// The status "C" marks a cancelled voucher. A closed or empty header hides the mark instead of
// being read.
void TReceiptForm::ShowCancelled() {
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    CancelledImage->setVisible(h.Active() && !h.IsEmpty() && S(h, "TRAN_STATUS") == QLatin1String("C"));
}

// Loads the voucher's datasets by number and then refits the screen. Find, prior, next and the
// reload after a save all come through here.
void TReceiptForm::OpenVoucher(qint32 VoucherNo) {
    OpenVoucherSets(TranCode, TVoucherPick::Number, VoucherNo);
    SetAmountFormats();
}

void TReceiptForm::OpenFirst() {
    OpenVoucherSets(TranCode, TVoucherPick::First);
    SetAmountFormats();
}

void TReceiptForm::OpenLast() {
    OpenVoucherSets(TranCode, TVoucherPick::Last);
    SetAmountFormats();
}

void TReceiptForm::btnFirstClick() {
    OpenFirst();
}

void TReceiptForm::btnLastClick() {
    OpenLast();
}

// A closed or empty header counts as number 0. When PriorVoucher answers 0 there is nothing to go
// to, and the shown voucher stays.
void TReceiptForm::btnPriorClick() {
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    const qint32 current = h.Active() && !h.IsEmpty() ? F(h, "VOUCHER_NO").AsInteger() : 0;
    if (const qint32 n = dmAccounts->PriorVoucher(TranCode, current, QStringLiteral("TRANHEAD"),
                                                  QStringLiteral("VOUCHER_NO")))
        OpenVoucher(n);
}

// Works like btnPriorClick in the other direction, including staying in place when the answer is
// 0.
void TReceiptForm::btnNextClick() {
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    const qint32 current = h.Active() && !h.IsEmpty() ? F(h, "VOUCHER_NO").AsInteger() : 0;
    if (const qint32 n = dmAccounts->NextVoucher(TranCode, current, QStringLiteral("TRANHEAD"),
                                                 QStringLiteral("VOUCHER_NO")))
        OpenVoucher(n);
}

// Searches this year's vouchers of the current kind, with one query for the vouchers and one for
// their lines. The chosen value is the voucher number, which OpenVoucher takes; cancelling leaves
// the screen as it was.
void TReceiptForm::btnFindClick() {
    const QString code = QString::number(TranCode);
    QVariant chosen;
    if (TSearchExForm::GetCodeFromQuery(ReceiptSearchQuery(TranCode, dmAccounts->AC_ActiveFinYrCode()),
                                        ReceiptLineSearchQuery(TranCode, dmAccounts->AC_ActiveFinYrCode()),
                                        QStringLiteral("Voucher_No"), AcctDataConnection(), chosen,
                                        QStringLiteral("VOUCHER_NO"), QStringLiteral("Receipt-") + code,
                                        QStringLiteral("Receipt-") + code, false, false, {}) &&
        chosen.isValid())
        OpenVoucher(chosen.toInt());
}

// ---- entry ---------------------------------------------------------------------------------------------

void TReceiptForm::btnNewClick() {
    // The active code is shared with other screens and may have changed since this one was shown,
    // so it and the control defaults are set again before a voucher is started.
    dmAccounts->SetAC_ActiveTranCode(TranCode);
    CurrentTranCode = TranCode;
    dmAccounts->GetTranControlDefaults(TranCode);
    // Lines and additional narration must be open before the base class starts the new voucher.
    if (!dmAccounts->cdsTranDetTrans.Active())
        dmAccounts->cdsTranDetTrans.Open();
    if (!dmAccounts->cdsAddlNarrTrans.Active())
        dmAccounts->cdsAddlNarrTrans.Open();
    TAcBaseTransForm::btnNewClick();
    SetAmountFormats();
}

void TReceiptForm::cxbtnAddClick() {
    TAcBaseTransForm::cxbtnAddClick();
}

// Works while the header is being edited and is ignored otherwise. The voucher also takes over the
// currency of the chosen account when the account has one.
void TReceiptForm::cxdbbtnAcCodeHPropertiesButtonClick() {
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    if (!h.IsEditing())
        return;
    const QString chosen = PickReceiptAccount(QStringLiteral("H"), TranCode);
    if (chosen.isEmpty())
        return;
    F(h, "AC_CODE").SetAsString(chosen);
    const QString currency = AccountCurrency(chosen);
    // The currency is written just when it differs, so choosing an account in the same currency
    // does not set off the effects of a currency change.
    if (!currency.isEmpty() && currency != S(h, "CURRENCY_CODE"))
        F(h, "CURRENCY_CODE").SetAsString(currency);
}

// The account is picked before the line is put into edit, so a cancelled search leaves the line
// untouched.
void TReceiptForm::cxgrdAcEntryAC_CODEButtonClick() {
    DataSet &l = dmAccounts->cdsTranDetTrans;
    const QString chosen = PickReceiptAccount(QStringLiteral("D"), TranCode);
    if (chosen.isEmpty())
        return;
    ensureEditing(l);
    F(l, "AC_CODE").SetAsString(chosen);
}

// Jobs are searched within the line's department, so a line without one stops here with a message.
// As with the account, the line goes into edit once a job has been chosen.
void TReceiptForm::cxgrdAcEntryJOB_NOButtonClick() {
    DataSet &l = dmAccounts->cdsTranDetTrans;
    const QString dept = l.Active() && !l.IsEmpty() ? S(l, "DEPTCODE") : QString();
    if (dept.isEmpty())
        throw EMvException(QStringLiteral("Select Department and continue."));
    QVariant chosen;
    const QString key = QStringLiteral("Receipt-") + QString::number(TranCode);
    if (!TSearchExForm::GetCodeFromQuery(JobsOfDepartmentQuery(dept), QStringLiteral("JOB_NO"),
                                         AcctDataConnection(), chosen, QStringLiteral("JOB_DESCRIPTION"), key,
                                         key) ||
        !chosen.isValid())
        return;
    ensureEditing(l);
    F(l, "JOB_NO").SetAsString(chosen.toString());
}

// Fills the line's narration from the header when the line has none; text already there is not
// overwritten. The grid's F5 key and the popup menu both end up here.
void TReceiptForm::CopyNarration1Click() {
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    DataSet &l = dmAccounts->cdsTranDetTrans;
    if (!h.IsEditing() || !l.Active() || l.IsEmpty() || !S(l, "NARRATION").isEmpty())
        return;
    ensureEditing(l);
    F(l, "NARRATION").SetAsString(S(h, "NARRATION"));
}

void TReceiptForm::DuplicateSelectedLine1Click() {
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    DataSet &l = dmAccounts->cdsTranDetTrans;
    if (!h.IsEditing() || !l.Active() || l.IsEmpty())
        return;
    // Posts a line still being edited, so the copy holds its final values and Append starts from a
    // settled dataset.
    l.CheckBrowseMode();
    // The values are taken out first because Append moves the dataset off the line. The side, tax
    // and reference fields are not in the list, so the new line keeps its own starting values for
    // them.
    QVariantHash copy;
    for (const char *f :
         {"AC_CODE", "NARRATION", "CHEQUE_NO", "CHEQUE_DATE", "BANK", "DEPTCODE", "JOB_NO", "FC_AMOUNT"})
        copy.insert(QLatin1String(f), F(l, f).Value());
    l.Append();
    // A line without a cheque date leaves that field of the new line alone instead of writing a
    // null into it.
    for (auto it = copy.begin(); it != copy.end(); ++it)
        if (it.key() != QLatin1String("CHEQUE_DATE") || !it.value().isNull())
            l.FieldByName(it.key()).SetValue(it.value());
    l.Post();
}

// Copies the lines into the module's MemTable, from which the export service takes them. The names
// of the columns are those Import1Click looks for, so an exported sheet can be read back in.
void TReceiptForm::Export1Click() {
    if (!AccountsServices.ShowExcelExport)
        return;
    TdmAccounts &dm = *dmAccounts;
    DataSet &l = dm.cdsTranDetTrans;
    DataSet &m = dm.MemTable;
    // MemTable is shared, with the import among others, so its old data and fields are removed
    // before the new columns are defined.
    m.Close();
    m.ClearFields();
    auto field = [](const char *name, FieldType type, int size) {
        FieldDef d;
        d.name = QLatin1String(name);
        d.type = type;
        d.size = size;
        return d;
    };
    m.FieldDefs() = {field("AC_CODE", FieldType::String, 8),     field("ACNAME", FieldType::String, 100),
                     field("NARRATION", FieldType::String, 100), field("DEPTCODE", FieldType::String, 10),
                     field("JOB_NO", FieldType::String, 15),     field("CHEQUE_NO", FieldType::String, 10),
                     field("CHEQUE_DATE", FieldType::Date, 0),   field("TAX_CODE", FieldType::String, 5),
                     field("FC_AMOUNT", FieldType::Float, 0),    field("DR_CR", FieldType::String, 1)};
    m.CreateDataSet();
    {
        // The loop walks the real line dataset. The two guards keep the grid from following it and
        // put the user back on the same line when the block ends.
        KeepPosition keep(l);
        ControlsOff off(l);
        for (l.First(); !l.Eof(); l.Next()) {
            m.Append();
            for (const char *f : {"AC_CODE", "ACNAME", "NARRATION", "DEPTCODE", "JOB_NO", "CHEQUE_NO",
                                  "TAX_CODE", "FC_AMOUNT", "DR_CR"})
                F(m, f).SetValue(F(l, f).Value());
            // An empty date is left unset, so it stays empty in the sheet.
            if (!F(l, "CHEQUE_DATE").IsNull())
                F(m, "CHEQUE_DATE").SetAsDate(F(l, "CHEQUE_DATE").AsDate());
            m.Post();
        }
    }
    DataSet &h = dm.cdsTranHdrTrans;
    AccountsServices.ShowExcelExport(windowTitle() + QLatin1Char(' ') +
                                     (h.Active() && !h.IsEmpty() ? S(h, "VOUCHER_NO") : QString()));
}

// Save being enabled stands for an editable voucher; otherwise nothing is imported. The service
// fills MemTable, and each usable row is appended as a line of its own.
void TReceiptForm::Import1Click() {
    if (!AccountsServices.ImportFromExcel || !btnSave->isEnabled())
        return;
    TdmAccounts &dm = *dmAccounts;
    if (!AccountsServices.ImportFromExcel())
        return;
    DataSet &m = dm.MemTable;
    if (!m.Active() || m.IsEmpty())
        return;
    DataSet &l = dm.cdsTranDetTrans;
    // A column missing from the sheet reads as empty text, so a sheet may leave out the optional
    // ones.
    auto text = [&](const char *name) {
        Field *f = m.FindField(QLatin1String(name));
        return f ? f->AsString().trimmed() : QString();
    };
    QStringList problems;
    int sheetRow = 1;  // the sheet's first row holds the field names
    for (m.First(); !m.Eof(); m.Next()) {
        // Counted before any row is skipped, so the messages match the sheet: the first data row
        // is reported as row 2.
        ++sheetRow;
        const QString account = text("AC_CODE");
        // A row with neither account nor amount is taken as blank and passed over without a
        // message.
        if (account.isEmpty() && text("FC_AMOUNT").isEmpty())
            continue;
        // Checked before Append, so an unknown account leaves no half-filled line behind.
        if (!dm.locateAccount(account)) {
            problems << QStringLiteral("Row %1: A/c Code does not exist.").arg(sheetRow);
            continue;
        }
        // Each row has its own try block: one that fails is cancelled and reported, and the rows
        // before and after it still go in.
        try {
            l.Append();
            // The account goes first, so that anything filled in by a change of account cannot
            // replace the values from the sheet.
            F(l, "AC_CODE").SetAsString(account);
            for (const char *f : {"NARRATION", "DEPTCODE", "JOB_NO", "TAX_CODE", "CHEQUE_NO"})
                if (!text(f).isEmpty())
                    F(l, f).SetAsString(text(f));
            if (!text("DR_CR").isEmpty())
                F(l, "DR_CR").SetAsString(text("DR_CR").toUpper());
            if (Field *amount = m.FindField(QStringLiteral("FC_AMOUNT")))
                F(l, "FC_AMOUNT").SetAsFloat(amount->AsFloat());
            // A cell is taken as the cheque date when the sheet delivered a real date. A date held
            // as text is left out, and the line goes in without it.
            if (Field *date = m.FindField(QStringLiteral("CHEQUE_DATE"));
                date && !date->IsNull() &&
                (date->DataType() == FieldType::Date || date->DataType() == FieldType::DateTime))
                F(l, "CHEQUE_DATE").SetAsDateTime(date->AsDateTime());
            l.Post();
        } catch (const std::exception &e) {
            // The error may have come before or after the line left edit mode, so Cancel is called
            // just when there is something to cancel.
            if (l.IsEditing())
                l.Cancel();
            const auto *known = dynamic_cast<const MolvoError *>(&e);
            problems << QStringLiteral("Row %1: %2")
                            .arg(sheetRow)
                            .arg(known ? known->message() : exceptionText(e));
        }
    }
    if (!problems.isEmpty())
        MessageDlg(QStringLiteral("These rows were not imported:\r") + problems.join(QLatin1Char('\r')),
                   mtWarning, mbOK);
}

// ---- allocation ------------------------------------------------------------------------------------------

void TReceiptForm::cxgrdAcEntryAllocButtonClick() {
    TdmAccounts &dm = *dmAccounts;
    DataSet &h = dm.cdsTranHdrTrans;
    DataSet &l = dm.cdsTranDetTrans;
    // A line allocated stays the current one; any other goes on to the next line, as Enter there does.
    if (l.Active() && !l.IsEmpty() && dm.CheckBillwiseAlloc(S(l, "AC_CODE"))) {
        // The pending edit is posted first, because the allocation below works from the line's
        // stored key and amount.
        if (l.IsEditing())
            l.Post();
        const QString text = S(dm.cdsTranCtrlDef, "TRAN_ABBREV") + QLatin1Char(' ') + S(h, "VOUCHER_NO");
        // The amount to allocate includes the tax: a line of 100 with 5 tax is allocated as 105.
        // If the allocation has to save the voucher, the function passed last reopens it under the
        // number it was given.
        const bool saved = ShowBillAllocation(
            amVoucher, F(l, "TRAN_CODE").AsInteger(), F(l, "TRAN_NO").AsInteger(),
            F(l, "SERIAL_NO").AsInteger(), text, F(h, "VOUCHER_DATE").AsDateTime(), S(l, "AC_CODE"),
            S(l, "ACNAME"), C(l, "FC_AMOUNT") + C(l, "TAX_AMOUNT"), S(l, "DR_CR"), S(h, "CURRENCY_CODE"),
            F(h, "CONV_RATE").AsFloat(), &h, &l,
            ShownVoucherAllocationSave(windowTitle(), [this](qint32 voucherNo) { OpenVoucher(voucherNo); }));
        // After a saved allocation the voucher goes back into edit, so the user can carry on with
        // it.
        if (saved && h.Active() && !h.IsEmpty())
            h.Edit();
        return;
    }
    // An account without bill-wise allocation has nothing to open here, so the button starts the
    // next line with the cursor in its first cell.
    if (h.IsEditing()) {
        l.Append();
        cxgrdAcEntry->focusFirstCellOfCurrentRow();
    }
}

// ---- save, cancel, undo ---------------------------------------------------------------------------------

bool TReceiptForm::SaveShownVoucher() {
    const TVoucherSaveResult result = SaveAccountsVoucher(windowTitle());
    if (!result.saved())
        return false;
    OpenVoucher(result.voucherNo);
    return true;
}

void TReceiptForm::btnSaveClick() {
    TdmAccounts &dm = *dmAccounts;
    DataSet &h = dm.cdsTranHdrTrans;
    if (!h.Active())
        return;
    // The header account and the date are checked before anything is changed, so a refusal leaves
    // the voucher exactly as the user entered it.
    if (S(h, "AC_CODE").trimmed().isEmpty())
        throw EMvException(kNoAccount);
    if (!dm.GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(OutsideYearMessage);
    // A line still being typed must be settled before the tax entry and the save read the lines.
    SettlePendingLine(dm.cdsTranDetTrans);
    // A cancelled voucher gets no tax entry, nor does a kind whose tax columns are hidden.
    if (S(h, "TRAN_STATUS") != QLatin1String("C") && IsTaxEnabled && TaxColumnsShown())
        dm.PostTaxEntry();
    SaveShownVoucher();
}

// Deleting means cancelling: the header is cancelled and the voucher is then saved, not removed.
// The account and period checks of btnSaveClick are not run on this path.
void TReceiptForm::btnDeleteClick() {
    TAcBaseTransForm::btnDeleteClick();
    dmAccounts->TranHdrCancel();
    SaveShownVoucher();
}

void TReceiptForm::btnUndoClick() {
    TdmAccounts &dm = *dmAccounts;
    // Undo works in two steps: Cancel drops the row being edited, and CancelUpdates drops rows
    // already posted in memory but not saved. Lines and additional narration are undone before the
    // header.
    if (dm.cdsTranDetTrans.IsEditing())
        dm.cdsTranDetTrans.Cancel();
    dm.cdsTranDetTrans.CancelUpdates();
    if (dm.cdsAddlNarrTrans.IsEditing())
        dm.cdsAddlNarrTrans.Cancel();
    dm.cdsAddlNarrTrans.CancelUpdates();
    TAcBaseTransForm::btnUndoClick();
    dm.cdsTranHdrTrans.CancelUpdates();
    // The undo may bring back another currency or tax setting, so the screen is fitted again.
    SetAmountFormats();
}

// The print dialog is a hook that may not be installed; without it, or with no voucher on screen,
// nothing more happens after the base step.
void TReceiptForm::btnPrintClick() {
    TAcBaseTransForm::btnPrintClick();
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    if (h.Active() && !h.IsEmpty() && ShowVoucherPrintDialogHook)
        ShowVoucherPrintDialogHook(TranCode, F(h, "VOUCHER_NO").AsInteger(), QStringLiteral("A"));
}

// Takes the same base step as btnPrintClick and then uses the hook that prints without the dialog.
void TReceiptForm::btnPrintDirectClick() {
    TAcBaseTransForm::btnPrintClick();
    DataSet &h = dmAccounts->cdsTranHdrTrans;
    if (h.Active() && !h.IsEmpty() && PrintVoucherDirectHook)
        PrintVoucherDirectHook(TranCode, F(h, "VOUCHER_NO").AsInteger(), QStringLiteral("A"));
}

// The base class has just set the Save button for the new state, so its enabled state tells
// whether the voucher can be edited. The actions are tested for null because a state change can
// arrive before buildCommands has created them.
void TReceiptForm::dsEntryStateChange() {
    TAcBaseTransForm::dsEntryStateChange();
    const bool editing = btnSave->isEnabled();
    if (Import1)
        Import1->setEnabled(editing);
    if (CopyNarration1)
        CopyNarration1->setEnabled(editing);
    if (DuplicateSelectedLine1)
        DuplicateSelectedLine1->setEnabled(editing);
    if (CancelledImage && dmAccounts)
        ShowCancelled();
}
