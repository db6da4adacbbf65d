/*
 * Wires a journal voucher entry window to its data object: it binds the inherited header editors,
 * totals and line grid to dataset fields, adds its own buttons and menu actions, and turns clicks
 * and keys into calls on Data. The constructor builds the widgets; the first FormShow picks the
 * transaction code, loads a voucher and the lookup lists, then fits captions, rows and columns to
 * the transaction's control record. From then on the edit state of cdsTranHead steers the screen:
 * dsEntryStateChange sets the buttons and totals, and ends in dsEntryDataChange for what depends
 * on the current record. Paths that load another voucher have to set the amount formats again
 * afterwards, because the number of decimals comes from the voucher.
 */
#include "accounts/documents/ui/Jv.h"

#include "accounts/documents/VoucherSearches.h"

#include "accounts/documents/ui/Alloc.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/QuickReminder.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "shell/Documents.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

QString fieldText(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsString();
}

// Hides or shows an editor together with its caption, so that no orphan label stays behind. This
// works for a field placed directly in a form row; for one inside a nested layout labelForField
// finds nothing and just the editor changes, which is the case rowLabelOf serves.
void setRowShown(QWidget *field, bool shown) {
    field->setVisible(shown);
    if (auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout()))
        if (QWidget *label = form->labelForField(field))
            label->setVisible(shown);
}

// The label of a form-layout row whose field is a layout (a row of several editors).
QLabel *rowLabelOf(QWidget *fieldInRow) {
    auto *form = qobject_cast<QFormLayout *>(fieldInRow->parentWidget()->layout());
    if (!form)
        return nullptr;
    // labelForField does not look inside nested layouts, so the rows are walked and the one whose
    // field layout holds this widget gives the label. A row without a label does not end the walk,
    // and the result is null if nothing matches, which callers have to test.
    for (int r = 0; r < form->rowCount(); ++r) {
        QLayoutItem *item = form->itemAt(r, QFormLayout::FieldRole);
        if (item && item->layout() && item->layout()->indexOf(fieldInRow) >= 0)
            if (QLayoutItem *l = form->itemAt(r, QFormLayout::LabelRole))
                return qobject_cast<QLabel *>(l->widget());
    }
    return nullptr;
}

}  // namespace

TJvForm::TJvForm(QWidget *parent) : TJvForm(std::make_unique<TJvData>(), parent) {}

// data_ owns the data object and Data is a plain reference to it, so data_ must be initialized
// first and keep the same object for as long as the form lives.
TJvForm::TJvForm(std::unique_ptr<TJvData> data, QWidget *parent)
    : TAcBaseTransForm(parent), data_(std::move(data)), Data(*data_) {
    setObjectName(QStringLiteral("JvForm"));
    setWindowTitle(QStringLiteral("JV"));

    // The three builders create labels, boxes and actions that dsEntryStateChange uses without
    // null checks, so they have to run before the call at the end of this constructor.
    bindHeaderGroups();
    // The totals: debit and credit totals while entering, the balance and its side.
    bindTotals();
    buildLineGrid();
    buildCommands();
    // The amounts and the totals take the places of the currency chosen (they kept the base's).
    FollowVoucherCurrency([this] { SetJvAmountFormats(); });

    // Kept as a replaceable function instead of a direct call, so the file choice can be supplied
    // from elsewhere. Cancelling the dialog gives an empty string, which DirectImport1Click takes
    // as nothing to do.
    OpenDialog1 = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                            QStringLiteral("Excel Files (*.xlsx)"));
    };

    // the base binds the direct-print button to Print; it prints at once here
    disconnect(btnPrintDirect, &QPushButton::clicked, this, nullptr);
    bindClick(btnPrintDirect, [this] { btnPrintDirectClick(); });
    bindClick(btnFind, [this] { btnFindClick(); });
    bindClick(btnFirst, [this] { btnFirstClick(); });
    bindClick(btnPrior, [this] { btnPriorClick(); });
    bindClick(btnNext, [this] { btnNextClick(); });
    bindClick(btnLast, [this] { btnLastClick(); });
    dsEntry.SetDataSet(&cdsTranHead);
    dsDetEntry.SetDataSet(&cdsTranDet);
    dsAddlNarr.SetDataSet(&cdsAddlNarr);
    // Scrolling or changing a header field refreshes what depends on its content, such as the
    // rate's read-only state after the currency is changed.
    dsEntry.OnDataChange = [this](DataSource &, Field *) { RunHandler([this] { dsEntryDataChange(); }); };
    // Gives the widgets their first state before a voucher is loaded. The class name is spelled
    // out because a virtual call made from a constructor cannot reach a further derived override
    // anyway.
    TJvForm::dsEntryStateChange();
}

void TJvForm::bindHeaderGroups() {
    cxdbtxtVchNo->setDataField(QStringLiteral("VOUCHER_NO"));
    cxdbeVchDate->setDataField(QStringLiteral("VOUCHER_DATE"));
    cxdbtxtRef1->setDataField(QStringLiteral("REF_DOC_NO"));
    cxdbeRefDate->setDataField(QStringLiteral("REF_DOC_DATE"));
    cxdbtxtRef2->setDataField(QStringLiteral("DOC_CR_REF"));
    auto *hd1 = qobject_cast<QFormLayout *>(cxgrpHD1->layout());
    cxdbeRef2Date = new DBDateEdit(cxgrpHD1);
    cxdbeRef2Date->setObjectName(QStringLiteral("cxdbeRef2Date"));
    cxdbeRef2Date->setDataSource(&dsEntry);
    cxdbeRef2Date->setDataField(QStringLiteral("DOC_CR_DATE"));
    hd1->addRow(QStringLiteral("Ref2 Date"), cxdbeRef2Date);
    // Expects the field to sit directly in a row of a QFormLayout, as the casts are used without a
    // check. The labels are kept in members because ApplyJvTranCtrl later rewrites their text and
    // hides them with their editors.
    const auto label = [](QWidget *field) {
        return qobject_cast<QLabel *>(
            qobject_cast<QFormLayout *>(field->parentWidget()->layout())->labelForField(field));
    };
    lblVchNo = label(cxdbtxtVchNo);
    lblRef1 = label(cxdbtxtRef1);
    lblRefDate = label(cxdbeRefDate);
    lblRef2 = label(cxdbtxtRef2);
    lblRef2Date = label(cxdbeRef2Date);

    cxdbbtnAcCodeH->setDataField(QStringLiteral("AC_CODE"));
    cxdbbtnAcCodeH->setReadOnly(true);
    setTag(cxdbbtnAcCodeH, -2);
    cxdbtxtAcNameH->setDataField(QStringLiteral("ACNAME"));
    auto *hd2 = qobject_cast<QFormLayout *>(cxgrpHD2->layout());
    cxdbmemNotes = new DBMemo(cxgrpHD2);
    cxdbmemNotes->setObjectName(QStringLiteral("cxdbmemNotes"));
    cxdbmemNotes->setDataSource(&dsEntry);
    cxdbmemNotes->setDataField(QStringLiteral("NARRATION"));
    cxdbmemNotes->setMaximumHeight(44);  // two lines
    hd2->insertRow(hd2->rowCount(), QStringLiteral("Notes"), cxdbmemNotes);
    setTabOrder(cxDBDept, cxdbmemNotes);  // made after the base's editors: keyed in its place
    // The memo added above shows the narration in this editor's stead, so the single-line row is
    // taken out of view.
    setRowShown(cxdbtxtNarr1, false);
    cxdbtxtNarr2->setDataField(QStringLiteral("NARRATION2"));
    setRowShown(cxdblkpSalesman, false);
    cxDBDept->setListSource(&dmAccounts->cdsDeptL, QStringLiteral("DEPTCODE"), QStringLiteral("DEPTCODE"));
    cxdblkpCurr->setListSource(&dmAccounts->cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                               QStringLiteral("CURRENCY_CODE"));
    cxdbtxtCurrRate->setDataField(QStringLiteral("CONV_RATE"));
    setRowShown(cxtxtCrDays, false);
    setRowShown(cxdbeDueDate, false);
    auto *hd3 = qobject_cast<QFormLayout *>(cxgrpHD3->layout());
    cxdbchkVerified = new DBCheckBox(QStringLiteral("Verified"), cxgrpHD3);
    cxdbchkVerified->setObjectName(QStringLiteral("cxdbchkVerified"));
    cxdbchkReconciled = new DBCheckBox(QStringLiteral("Reconciled"), cxgrpHD3);
    cxdbchkReconciled->setObjectName(QStringLiteral("cxdbchkReconciled"));
    // Both boxes store a letter and not a boolean: ticked writes Y, unticked writes N.
    for (auto [box, field] :
         {std::pair{cxdbchkVerified, "VERIFIED"}, std::pair{cxdbchkReconciled, "RECONCILED"}}) {
        box->setDataSource(&dsEntry);
        box->setDataField(QLatin1String(field));
        box->setValues(QStringLiteral("Y"), QStringLiteral("N"));
        hd3->addRow(QString(), box);
    }
    // The chain runs due date, Verified, Reconciled. The due date row is hidden, but a hidden
    // widget still holds its place in the focus chain and is skipped when tabbing, so it can serve
    // as the anchor.
    setTabOrder(cxdbeDueDate, cxdbchkVerified);
    setTabOrder(cxdbchkVerified, cxdbchkReconciled);
}

// Gives inherited amount editors new meanings: the subtotal shows the debit total, the base
// currency total shows the credit total, and the total shows the header's FC_AMOUNT, which is the
// balance here. The allocation handler relies on that last meaning when it tests FC_AMOUNT for
// zero.
void TJvForm::bindTotals() {
    cxdbtxtSubTotal->setDataField(QStringLiteral("JVDRTOTAL"));
    cxdbtxtTotalBaseCurr->setDataField(QStringLiteral("JVCRTOTAL"));
    cxdbtxtTotal->setDataField(QStringLiteral("FC_AMOUNT"));
    cxdbtxtDrCr3->setDataField(QStringLiteral("BALANCE_DRCR"));  // the balance's own side
    if (QLabel *l = rowLabelOf(cxdbtxtSubTotal))
        l->setText(QStringLiteral("Debit Total"));
    if (QLabel *l = rowLabelOf(cxdbtxtTotalBaseCurr))
        l->setText(QStringLiteral("Credit Total"));
    if (QLabel *l = rowLabelOf(cxdbtxtTotal))
        l->setText(QStringLiteral("Balance"));
    // The discount row has no use in a journal; its label goes here, its editors and the percent
    // sign in the loops below.
    if (QLabel *l = rowLabelOf(cxdbtxtDiscPerc))
        l->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbtxtDiscPerc, cxdbtxtDiscAmt, cxdbtxtDrCr1,
                                                       cxdbtxtDrCr2, cxdbtxtDrCr4})
        w->hide();
    // The percent sign is a label of its own inside the row, not the row's caption, so rowLabelOf
    // does not return it and it is found by its text.
    for (QLabel *l : cxgrpAmt->findChildren<QLabel *>())
        if (l->text() == QLatin1String("%"))
            l->hide();
    // The href needs to be present for linkActivated to fire; its value is not used, since QLabel
    // opens no external links unless told to.
    lblRecurringVoucher = new QLabel(QStringLiteral("<a href=\"#\">Add to Recurring Voucher</a>"), cxgrpAmt);
    lblRecurringVoucher->setObjectName(QStringLiteral("lblRecurringVoucher"));
    qobject_cast<QFormLayout *>(cxgrpAmt->layout())->addRow(QString(), lblRecurringVoucher);
    connect(lblRecurringVoucher, &QLabel::linkActivated, this,
            [this] { RunHandler([this] { lblRecurringVoucherClick(); }); });
}

// Columns are known by their dataset field names, and the same strings are compared in the button,
// key and focus handlers and passed to setColumnVisible. Renaming a column means changing those
// places too. The references returned by addColumn are finished with before the next column is
// added; keep that order unless earlier references are known to stay valid.
void TJvForm::buildLineGrid() {
    DataGrid *g = cxgrdAcEntry;
    GridColumn &account = g->addColumn(QStringLiteral("AC_CODE"), QStringLiteral("A/c Code"));
    account.editor = ColumnEditor::Button;
    g->addColumn(QStringLiteral("ACNAME"), QStringLiteral("A/c Name")).readOnly = true;
    g->addColumn(QStringLiteral("NARRATION"), QStringLiteral("Narration"));
    GridColumn &dept = g->addColumn(QStringLiteral("DEPTCODE"), QStringLiteral("Dept."));
    dept.editor = ColumnEditor::Lookup;
    dept.lookupList = &dmAccounts->cdsDeptL;
    dept.lookupKeyField = QStringLiteral("DEPTCODE");
    dept.lookupListFields = QStringLiteral("DEPTCODE");
    g->addColumn(QStringLiteral("JOB_NO"), QStringLiteral("Job No")).editor = ColumnEditor::Button;
    g->addColumn(QStringLiteral("CCKEY"), QStringLiteral("Cost Centre")).editor = ColumnEditor::Button;
    GridColumn &tax = g->addColumn(QStringLiteral("TAX_CODE"), QStringLiteral("Tax"));
    tax.editor = ColumnEditor::Lookup;
    tax.lookupList = &dmAccounts->cdsTaxL;
    tax.lookupKeyField = QStringLiteral("TAX_CODE");
    tax.lookupListFields = QStringLiteral("TAX_CODE");
    GridColumn &amount = g->addColumn(QStringLiteral("FC_AMOUNT"), QStringLiteral("Amount"));
    amount.editor = ColumnEditor::Calc;
    g->addColumn(QStringLiteral("DR_CR"), QStringLiteral("Dr/Cr")).editor = ColumnEditor::UpperText;
    g->addColumn(QStringLiteral("ALLOCATE"), QStringLiteral("Allocate")).editor = ColumnEditor::Button;
    HintLineKeys();
    g->columnsChanged();
    // The signal carries the column's field name, which selects the handler. CCKEY and ALLOCATE
    // share one: both lead to bill allocation.
    connect(g, &DataGrid::buttonClicked, this, [this](const QString &field) {
        RunHandler([this, field] {
            if (field == QLatin1String("AC_CODE"))
                cxgrdAcTransEntryDBTableViewAC_CODEPropertiesButtonClick();
            else if (field == QLatin1String("JOB_NO"))
                cxgrdAcTransEntryDBTableViewJOB_NOPropertiesButtonClick();
            else if (field == QLatin1String("CCKEY") || field == QLatin1String("ALLOCATE"))
                cxgrdAcTransEntryDBTableViewColumn1PropertiesButtonClick();
        });
    });
    // Connected to the selection model the view has now. Giving the view another model would
    // replace the selection model in Qt and silently drop this connection.
    connect(g->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &now, const QModelIndex &before) {
                const GridColumn *from =
                    before.isValid() ? cxgrdAcEntry->model()->columnAt(before.column()) : nullptr;
                const GridColumn *to =
                    now.isValid() ? cxgrdAcEntry->model()->columnAt(now.column()) : nullptr;
                if (from && from != to)
                    RunHandler([this, f = from->fieldName, t = to ? to->fieldName : QString()] {
                        cxgrdAcTransEntryDBTableViewFocusedItemChanged(f, t);
                    });
            });
    // Returning true tells the grid that the key has been dealt with. The flag starts as false, so
    // a key stays with the grid unless the handler claims it. It is captured by reference, which
    // is sound as long as RunHandler runs the lambda before returning.
    g->onKeyDown = [this](QKeyEvent *key) {
        bool swallowed = false;
        RunHandler([&] { swallowed = cxgrdAcTransEntryDBTableViewEditKeyDown(key); });
        return swallowed;
    };
}

void TJvForm::buildCommands() {
    btnSpreadsheet = new QToolButton(Panel1);
    btnSpreadsheet->setObjectName(QStringLiteral("btnSpreadsheet"));
    btnSpreadsheet->setText(QStringLiteral("Spreadsheet"));
    btnSpreadsheet->setPopupMode(QToolButton::InstantPopup);
    SpreadsheetPopup = new QMenu(btnSpreadsheet);
    SpreadsheetPopup->setObjectName(QStringLiteral("SpreadsheetPopup"));
    Export1 = SpreadsheetPopup->addAction(QStringLiteral("Export"));
    Import1 = SpreadsheetPopup->addAction(QStringLiteral("Import"));
    DirectImport1 = SpreadsheetPopup->addAction(QStringLiteral("Direct Import"));
    btnSpreadsheet->setMenu(SpreadsheetPopup);
    auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout());
    // Inserting before Close, and then Documents before this button, gives the order Documents,
    // Spreadsheet, Close. If the anchor were not in the layout, indexOf would give -1 and the
    // button would land at the end.
    bar->insertWidget(bar->indexOf(CloseBtn), btnSpreadsheet);
    btnDocuments = new QPushButton(QStringLiteral("Documents"), Panel1);
    btnDocuments->setObjectName(QStringLiteral("btnDocuments"));
    // Keeps Enter in a dialog from pressing this button when the user is just confirming an
    // editor.
    btnDocuments->setAutoDefault(false);
    bar->insertWidget(bar->indexOf(btnSpreadsheet), btnDocuments);
    bindClick(btnDocuments, [this] { btnDocumentsClick(); });
    connect(Export1, &QAction::triggered, this, [this] { RunHandler([this] { Export1Click(); }); });
    connect(Import1, &QAction::triggered, this, [this] { RunHandler([this] { Import1Click(); }); });
    connect(DirectImport1, &QAction::triggered, this,
            [this] { RunHandler([this] { DirectImport1Click(); }); });

    CopyNarration1 = PopupMenu1->addAction(QStringLiteral("Copy Narration"));
    CopyNarration1->setShortcut(QKeySequence(Qt::Key_F5));
    // The shortcut works while the focus is in the widget that owns the action or in one of its
    // children. That is why the loop below also adds the actions to the form: belonging to the
    // popup menu alone would not make F5 work from the editors.
    CopyNarration1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    DuplicateSelectedLine1 = PopupMenu1->addAction(QStringLiteral("Duplicate Selected Line"));
    DuplicateAllJobs1 = PopupMenu1->addAction(QStringLiteral("Duplicate All Jobs"));
    for (QAction *a : {CopyNarration1, DuplicateSelectedLine1, DuplicateAllJobs1}) addAction(a);
    connect(CopyNarration1, &QAction::triggered, this,
            [this] { RunHandler([this] { CopyNarration1Click(); }); });
    connect(DuplicateSelectedLine1, &QAction::triggered, this,
            [this] { RunHandler([this] { DuplicateSelectedLine1Click(); }); });
    connect(DuplicateAllJobs1, &QAction::triggered, this,
            [this] { RunHandler([this] { DuplicateAllJobs1Click(); }); });
    connect(Reminder1, &QAction::triggered, this,
            [this] { RunHandler([this] { ShowVoucherReminder(Data.cdsTranHead); }); });
}

TJvForm::~TJvForm() {
    // The key handler captures this, so it is cleared first to keep a key event during teardown
    // from entering a half-destroyed form. The data sources are released here in the body because
    // members and the base class are destroyed after it.
    cxgrdAcEntry->onKeyDown = nullptr;
    dsEntry.Release();
    dsDetEntry.Release();
    dsAddlNarr.Release();
}

// ---- opening -------------------------------------------------------------------------------------------

void TJvForm::OpenTranHead(qint32 VchNo, qint16 TranCode) {
    Data.OpenTranHead(VchNo, TranCode);
    // The voucher just opened may be in a currency with other decimals than the previous one, so
    // the formats are set after the load and not before.
    SetJvAmountFormats();
}

// The base part runs at each show, the rest once. The order matters: the transaction code is
// settled first, then its control record is opened, then the voucher, and at the end the layout is
// fitted to what was loaded.
void TJvForm::FormShow() {
    TAcBaseTransForm::FormShow();
    if (opened_)
        return;
    // Set before the loading starts, so that a show arriving meanwhile, or after a load that
    // threw, does not start it again.
    opened_ = true;
    Data.MenuCaption = ActiveMenuCaption;
    if (!ActiveMenuCaption.isEmpty())
        setWindowTitle(ActiveMenuCaption);
    lblTranName->setText(windowTitle());
    const QString mode = Hint();
    // The module's active transaction code is used if it is positive; otherwise 5, one of the
    // codes ApplyJvTranCtrl treats as a journal. A code given in the hint takes precedence over
    // both.
    qint16 code = dmAccounts->AC_ActiveTranCode() > 0 ? dmAccounts->AC_ActiveTranCode() : qint16(5);
    qint32 number = 0;
    // The hint may name a voucher as code, hash, number: "7#120" gives code 7 and number 120. With
    // no hash, or with one in first place, the code above is kept and the number stays 0. Text
    // that is not a number converts to 0.
    if (const qsizetype hash = mode.indexOf(QLatin1Char('#')); hash > 0) {
        code = qint16(mode.left(hash).toInt());
        number = mode.mid(hash + 1).toInt();
    }
    ATranCode = code;
    dmAccounts->SetAC_ActiveTranCode(code);
    Data.OpenJvTranCtrl(code);
    // An empty hint opens the last voucher; otherwise the data object decides from the code and
    // number.
    if (mode.isEmpty())
        Data.OpenLastJv();
    else
        Data.OpenJvFromMode(code, number);
    // Closed before the parameters change, so that opening it again runs the query with the new
    // values.
    DataSet &jobs = dmAccounts->fdqJobDeptL;
    jobs.Close();
    dmAccounts->JobDeptL.sds.SetParam(QStringLiteral("STATUS1"), QStringLiteral("O"));
    dmAccounts->JobDeptL.sds.SetParam(QStringLiteral("STATUS2"), QStringLiteral("O"));
    jobs.Open();
    // These lists live in dmAccounts and not in this form, so one that is already open is left as
    // it is.
    for (DataSet *list : {&dmAccounts->cdsDeptL, &dmAccounts->cdsCurrencyL, &dmAccounts->cdsTaxL})
        if (!list->Active())
            list->Open();
    // Needs the control record opened above; run earlier, it would find no record and hide the
    // optional parts.
    ApplyJvTranCtrl();
    SetJvAmountFormats();
    dsEntryStateChange();
}

void TJvForm::FormClose() {
    TAcBaseTransForm::FormClose();
}

// Fits the form to the control record of the transaction type. Without a record, text() returns an
// empty string, so the tests for Y fail and the line count is 0: reference fields, additional
// narration, department, job and cost centre are then hidden. The tax column depends on
// IsTaxEnabled alone.
void TJvForm::ApplyJvTranCtrl() {
    DataSet &c = Data.fdqTranCtrl;
    const bool control = c.Active() && !c.IsEmpty();
    const auto text = [&](const char *name) { return control ? fieldText(c, name) : QString(); };
    SetTransactionCaption(this, ATranCode);
    lblVchNo->setText(text("TRAN_ABBREV") + QStringLiteral(".NO"));
    const std::pair<QWidget *, QLabel *> refs[] = {{cxdbtxtRef1, lblRef1},
                                                   {cxdbeRefDate, lblRefDate},
                                                   {cxdbtxtRef2, lblRef2},
                                                   {cxdbeRef2Date, lblRef2Date}};
    // Index 0 reads UFLD1VISIBLE and UFLD1CAPTION, index 3 reads UFLD4VISIBLE and UFLD4CAPTION, so
    // the order of the refs table must match the numbering of the fields. The caption is left
    // unchanged when the field is hidden.
    for (int i = 0; i < 4; ++i) {
        const QByteArray flag = QByteArray("UFLD") + QByteArray::number(i + 1) + "VISIBLE";
        const QByteArray caption = QByteArray("UFLD") + QByteArray::number(i + 1) + "CAPTION";
        const bool shown = control && c.FieldByName(QLatin1String(flag)).AsInteger() == 1;
        refs[i].first->setVisible(shown);
        refs[i].second->setVisible(shown);
        if (shown)
            refs[i].second->setText(text(caption.constData()));
    }
    const bool narration = text("ADDN_NARRATION") == QLatin1String("Y");
    cxgrpAddnNarr->setVisible(narration);
    // A count of 3 shows LINE_1 to LINE_3 and hides the other two; an empty or non-numeric value
    // counts as 0, and a value above 5 shows the five editors there are.
    const int lines = text("ADDN_NARR_LINES").toInt();
    DBTextEdit *narr[5] = {cxdbtxtAddNarr1, cxdbtxtAddNarr2, cxdbtxtAddNarr3, cxdbtxtAddNarr4,
                           cxdbtxtAddNarr5};
    for (int i = 0; i < 5; ++i) {
        narr[i]->setDataField(QStringLiteral("LINE_%1").arg(i + 1));
        narr[i]->setVisible(narration && i < lines);
    }
    // The flags build on one another: cost centre needs job, and job needs department. The job
    // search depends on this, as it refuses to run until the line has a department.
    const bool dept = JobAllocationEnabled && text("SHOWDEPT") == QLatin1String("Y");
    const bool job = dept && text("SHOWJOB") == QLatin1String("Y");
    cxgrdAcEntry->setColumnVisible(QStringLiteral("DEPTCODE"), dept);
    cxgrdAcEntry->setColumnVisible(QStringLiteral("JOB_NO"), job);
    cxgrdAcEntry->setColumnVisible(QStringLiteral("CCKEY"), job && LCModuleEnabled);
    cxgrdAcEntry->setColumnVisible(QStringLiteral("TAX_CODE"), IsTaxEnabled);
    // a journal header carries no account
    const bool journal = ATranCode == 5 || ATranCode == 7 || ATranCode == 19;
    // For other transaction codes the header's account and its name are shown.
    setRowShown(cxdbbtnAcCodeH, !journal);
    setRowShown(cxdbtxtAcNameH, !journal);
}

void TJvForm::SetJvAmountFormats() {
    const QString format = TransDecimalFormatText(Data.VoucherDecimals());
    // The same names are tried on both datasets, and FindField lets a field that one of them lacks
    // be passed over.
    for (DataSet *ds : {&cdsTranHead, &cdsTranDet})
        for (const char *name : {"FC_AMOUNT", "JVDRTOTAL", "JVCRTOTAL"})
            if (Field *f = ds->FindField(QLatin1String(name)))
                f->SetDisplayFormat(format);
}

QString TJvForm::VoucherText() {
    DataSet &c = Data.fdqTranCtrl;
    // With the abbreviation JV and number 120 the result is "JV 120"; without a control record it
    // is the number with a leading blank.
    const QString abbrev = c.Active() && !c.IsEmpty() ? fieldText(c, "TRAN_ABBREV") : QString();
    return abbrev + QLatin1Char(' ') + fieldText(cdsTranHead, "VOUCHER_NO");
}

// ---- state ---------------------------------------------------------------------------------------------

void TJvForm::dsEntryStateChange() {
    TAcBaseTransForm::dsEntryStateChange();
    const bool isEditing = cdsTranHead.IsEditing();
    const bool may = Data.MayChange();
    // The base call above sets the three buttons for the edit state, and this can just narrow the
    // result. Without that call coming first, a button once disabled here would stay disabled.
    btnNew->setEnabled(btnNew->isEnabled() && may);
    btnEdit->setEnabled(btnEdit->isEnabled() && may);
    btnDelete->setEnabled(btnDelete->isEnabled() && may);
    cxgrdAcEntry->setFooterVisible(isEditing);
    // the debit and credit totals stay in view on a stored voucher too
    const bool totals = isEditing || Data.HasVoucher();
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbtxtSubTotal, cxdbtxtTotalBaseCurr})
        w->setVisible(totals);
    if (QLabel *l = rowLabelOf(cxdbtxtSubTotal))
        l->setVisible(totals);
    if (QLabel *l = rowLabelOf(cxdbtxtTotalBaseCurr))
        l->setVisible(totals);
    // Import follows the Save button as the base left it, because imported lines go into the
    // voucher being entered. The import handlers test the same button again.
    Import1->setEnabled(btnSave->isEnabled());
    DirectImport1->setEnabled(btnSave->isEnabled());
    Export1->setEnabled(Data.HasVoucher() || cdsTranHead.IsEditing());
    CopyNarration1->setEnabled(isEditing);
    DuplicateSelectedLine1->setEnabled(isEditing);
    DuplicateAllJobs1->setEnabled(isEditing);
    // The recurring link and the rate editor depend on the edit state as well as on the record, so
    // they are refreshed here too.
    dsEntryDataChange();
}

void TJvForm::dsEntryDataChange() {
    // The recurring link is offered for a stored voucher that is not being edited, with
    // TRAN_STATUS A and a MODULECODE that is empty or A.
    const bool shown = Data.HasVoucher() && !cdsTranHead.IsEditing();
    CancelledImage->setVisible(Data.IsCancelled());
    const QString module = shown ? fieldText(cdsTranHead, "MODULECODE") : QString();
    lblRecurringVoucher->setVisible(shown && fieldText(cdsTranHead, "TRAN_STATUS") == QLatin1String("A") &&
                                    (module.isEmpty() || module == QLatin1String("A")));
    // The rate can be typed in while editing, and then just for a currency other than the base
    // currency.
    cxdbtxtCurrRate->setReadOnlyState(!cdsTranHead.IsEditing() || fieldText(cdsTranHead, "CURRENCY_CODE") ==
                                                                      dmAccounts->AC_BaseCurrency());
}

// ---- buttons -------------------------------------------------------------------------------------------

void TJvForm::btnNewClick() {
    // Tested again although the button is disabled in this case, since the handler may be called
    // without the button. The same holds for btnEditClick.
    if (!Data.MayChange())
        return;
    TAcBaseTransForm::btnNewClick();
    SetJvAmountFormats();
}

void TJvForm::btnEditClick() {
    if (!Data.MayChange())
        return;
    TAcBaseTransForm::btnEditClick();
}

void TJvForm::btnSaveClick() {
    try {
        // SaveJv may have changed the dataset state before it failed, so the buttons are brought
        // in line before the exception is passed on to the caller.
        Data.SaveJv();
    } catch (...) {
        dsEntryStateChange();
        throw;
    }
    SetJvAmountFormats();
    if (btnNew->isEnabled())
        btnNew->setFocus();
    dsEntryStateChange();
}

// Deleting is done as a cancel that is then saved: CancelJv changes the voucher and SaveJv stores
// that change. An exception from the base step leaves before the voucher is touched.
void TJvForm::btnDeleteClick() {
    TAcBaseTransForm::btnDeleteClick();
    Data.CancelJv();
    try {
        Data.SaveJv();
    } catch (...) {
        // the cancel did not go through: the voucher shows as it is stored
        cdsTranHead.CancelUpdates();
        dsEntryStateChange();
        throw;
    }
}

void TJvForm::btnUndoClick() {
    for (DataSet *ds : {&cdsTranDet, &cdsAddlNarr})
        if (ds->Active()) {
            // The row being edited is cancelled first, then the changes still pending in the
            // dataset are dropped. Lines and additional narration are handled before the base step
            // and the header after it.
            if (ds->IsEditing())
                ds->Cancel();
            ds->CancelUpdates();
        }
    TAcBaseTransForm::btnUndoClick();
    if (cdsTranHead.Active())
        cdsTranHead.CancelUpdates();
    dsEntryStateChange();
}

void TJvForm::btnPrintClick() {
    TAcBaseTransForm::btnPrintClick();
    // Printing is reached through a hook that may be unset; then, or without a voucher, nothing
    // follows the base step.
    if (!Data.HasVoucher() || !ShowVoucherPrintDialogHook)
        return;
    ShowVoucherPrintDialogHook(ATranCode, cdsTranHead.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger(),
                               QStringLiteral("A"));
}

void TJvForm::btnPrintDirectClick() {
    // Direct printing shares the base's preparation with the normal print and differs in the hook
    // it calls.
    TAcBaseTransForm::btnPrintClick();
    if (!Data.HasVoucher() || !PrintVoucherDirectHook)
        return;
    PrintVoucherDirectHook(ATranCode, cdsTranHead.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger(),
                           QStringLiteral("A"));
}

void TJvForm::btnDocumentsClick() {
    DataSet &l = cdsTranDet;
    if (!Data.HasVoucher() || !l.Active() || l.RecordCount() == 0)
        return;
    // Reads from row 1 whatever line the cursor is on, so the documents stay tied to the voucher's
    // first line. The record count test above guarantees that this row exists.
    const auto first = [&l](const char *name) { return l.ValueAt(1, l.FieldByName(QLatin1String(name))); };
    ShowVoucherDocuments(first("TRAN_CODE").toInt(), first("TRAN_NO").toLongLong(),
                         first("AC_CODE").toString(), this);
}

void TJvForm::btnFindClick() {
    const QString code = QString::number(ATranCode);
    const QString sql = JournalSearchQuery(ATranCode, dmAccounts->AC_ActiveFinYrCode());
    QVariant key;
    // The chosen key is the voucher number. Leaving the search without a choice keeps the present
    // voucher open. The settings name carries the transaction code, for example JV-5, so it
    // differs from one code to the next.
    if (TSearchExForm::GetCodeFromQuery(sql, QStringLiteral("Voucher_No"), AcctDataConnection(), key,
                                        QStringLiteral("AC_NAME"), QStringLiteral("JV-") + code,
                                        QStringLiteral("JV")) &&
        key.isValid())
        OpenTranHead(key.toInt(), ATranCode);
}

void TJvForm::btnFirstClick() {
    // Goes straight to the data object and not through OpenTranHead, so the formats have to be set
    // here; btnLastClick does the same.
    Data.OpenFirstJv();
    SetJvAmountFormats();
}

void TJvForm::btnPriorClick() {
    // A number of 0 or less means there is nothing to move to, and the present voucher stays;
    // btnNextClick works alike.
    if (const qint32 n = Data.PriorVoucherNo(); n > 0)
        OpenTranHead(n, ATranCode);
}

void TJvForm::btnNextClick() {
    if (const qint32 n = Data.NextVoucherNo(); n > 0)
        OpenTranHead(n, ATranCode);
}

void TJvForm::btnLastClick() {
    Data.OpenLastJv();
    SetJvAmountFormats();
}

void TJvForm::lblRecurringVoucherClick() {
    if (!CanEdit)
        throw InitError(QStringLiteral("Edit access denied."));
    if (MessageDlg(QStringLiteral("Add this voucher to Recurring Voucher?"), mtConfirmation, mbYesNo) !=
        mrYes)
        return;
    try {
        Data.AddToRecurringVoucher();
    } catch (const SilentAbort &) {
        throw;
    } catch (const MolvoError &e) {
        MessageDlg(e.message(), mtInformation, mbOK);
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtInformation, mbOK);
    }
}

void TJvForm::CopyNarration1Click() {
    Data.CopyNarration(false);
}

void TJvForm::DuplicateSelectedLine1Click() {
    Data.DuplicateJvLine();
}

void TJvForm::DuplicateAllJobs1Click() {
    if (!cdsTranDet.Active() || cdsTranDet.IsEmpty())
        return;
    // Settles a pending edit before the department and job are read, so that the values passed on
    // are those of the line as it then stands.
    cdsTranDet.CheckBrowseMode();
    Data.DuplicateJvLineForJobs(fieldText(cdsTranDet, "DEPTCODE"), fieldText(cdsTranDet, "JOB_NO"));
}

void TJvForm::cxbtnAddClick() {
    TAcBaseTransForm::cxbtnAddClick();
}

// ---- spreadsheet ---------------------------------------------------------------------------------------

void TJvForm::Export1Click() {
    // Tested before the table is filled, so no work is done when no export service is set.
    if (!AccountsServices.ShowExcelExport)
        return;
    Data.FillExportTable();
    AccountsServices.ShowExcelExport(windowTitle() + QLatin1Char(' ') + fieldText(cdsTranHead, "VOUCHER_NO"));
}

void TJvForm::Import1Click() {
    // The order of the tests matters: the last one runs the import service itself, and a false
    // result ends the action before lines are taken over.
    if (!btnSave->isEnabled() || !AccountsServices.ImportFromExcel || !AccountsServices.ImportFromExcel())
        return;
    ReportImportProblems(Data.ImportJvLines());
}

void TJvForm::DirectImport1Click() {
    if (!btnSave->isEnabled())
        return;
    const QString file = OpenDialog1 ? OpenDialog1() : QString();
    if (file.isEmpty())
        return;
    ReportImportProblems(Data.DirectImportJvLines(file));
}

// Rows that were refused are reported together in one warning, one per line; an empty list means
// there is nothing to report.
void TJvForm::ReportImportProblems(const QStringList &problems) {
    if (problems.isEmpty())
        return;
    MessageDlg(QStringLiteral("These rows were not imported:\r") + problems.join(QLatin1Char('\r')),
               mtWarning, mbOK);
}

// ---- grid ----------------------------------------------------------------------------------------------

void TJvForm::cxgrdAcTransEntryDBTableViewAC_CODEPropertiesButtonClick() {
    if (!cdsTranHead.IsEditing())
        return;
    QString sql;
    // Fills sql with the account filter for this transaction code, which the search below then
    // uses.
    dmAccounts->OpenCodeFilterAC(QStringLiteral("D"), sql, ATranCode);
    QVariant key;
    if (!TSearchExForm::OpenSearch(
            QStringLiteral("acmaster"), sql, QStringLiteral("AC_CODE"), key, QStringLiteral("AC_NAME"),
            QStringLiteral("JV-") + QString::number(ATranCode), QStringLiteral("AC")) ||
        !key.isValid())
        return;
    // A field can be written just while the line is in edit or insert state. An empty grid gets a
    // new line; otherwise the current line is changed.
    if (!cdsTranDet.IsEditing())
        cdsTranDet.IsEmpty() ? cdsTranDet.Append() : cdsTranDet.Edit();
    cdsTranDet.FieldByName(QStringLiteral("AC_CODE")).SetAsString(key.toString());
}

void TJvForm::cxgrdAcTransEntryDBTableViewJOB_NOPropertiesButtonClick() {
    if (!cdsTranHead.IsEditing() || !cdsTranDet.Active())
        return;
    const QString dept = fieldText(cdsTranDet, "DEPTCODE").trimmed();
    // The search is limited to the jobs of the line's department, so a blank one, spaces included,
    // stops here with a message.
    if (dept.isEmpty())
        throw EMvException(QStringLiteral("Select Department and continue."));
    const TSearchQuery sql = JobsOfDepartmentQuery(dept);
    QVariant key;
    if (!TSearchExForm::GetCodeFromQuery(
            sql, QStringLiteral("JOB_NO"), AcctDataConnection(), key, QStringLiteral("JOB_DESCRIPTION"),
            QStringLiteral("JV-") + QString::number(ATranCode), QStringLiteral("JOB")) ||
        !key.isValid())
        return;
    if (!cdsTranDet.IsEditing())
        cdsTranDet.Edit();
    cdsTranDet.FieldByName(QStringLiteral("JOB_NO")).SetAsString(key.toString());
}

void TJvForm::cxgrdAcTransEntryDBTableViewColumn1PropertiesButtonClick() {
    DataSet &l = cdsTranDet;
    if (!l.Active() || l.IsEmpty())
        return;
    const QString account = fieldText(l, "AC_CODE");
    // A line without an account, or whose account is not allocated bill by bill, is passed over
    // without a message.
    if (account.isEmpty() || !dmAccounts->CheckBillwiseAlloc(account))
        return;
    // The line is posted first so that the two tests below see it: the balance then includes its
    // amount and the change count its edit.
    if (l.IsEditing())
        l.Post();
    // The header's FC_AMOUNT is the balance between debits and credits. A balance of 50 is refused
    // here; a balance of 0 goes on to the next test.
    if (cdsTranHead.FieldByName(QStringLiteral("FC_AMOUNT")).AsCurrency() != Currency())
        throw EMvException(QStringLiteral("You can allocate only if the JV is tallied!"));
    // Allocation refers to the line by its transaction and serial numbers, so the voucher must be
    // stored as shown. One pending change in the lines or header, or a header still being
    // inserted, is enough to refuse.
    if (l.ChangeCount() > 0 || cdsTranHead.ChangeCount() > 0 || cdsTranHead.State() == DataSetState::Insert)
        throw EMvException(QStringLiteral("Please Save this JV before allocating"));
    const bool committed =
        ShowBillAllocation(amLine, l.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(),
                           l.FieldByName(QStringLiteral("TRAN_NO")).AsInteger(),
                           l.FieldByName(QStringLiteral("SERIAL_NO")).AsInteger(), VoucherText(),
                           cdsTranHead.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime(), account,
                           fieldText(l, "ACNAME"), l.FieldByName(QStringLiteral("FC_AMOUNT")).AsCurrency(),
                           fieldText(l, "DR_CR"), fieldText(cdsTranHead, "CURRENCY_CODE"),
                           cdsTranHead.FieldByName(QStringLiteral("CONV_RATE")).AsFloat(), &cdsTranHead, &l);
    // A committed allocation puts the stored header into edit, so that the user can go on to save
    // the voucher.
    if (committed && Data.HasVoucher() && !cdsTranHead.IsEditing())
        cdsTranHead.Edit();
}

bool TJvForm::cxgrdAcTransEntryDBTableViewEditKeyDown(QKeyEvent *Key) {
    const int column = cxgrdAcEntry->view()->currentIndex().column();
    const GridColumn *c = cxgrdAcEntry->model()->columnAt(column);
    // With no current cell the column index is -1 and no column is found, so the key is left to
    // the grid.
    if (!c)
        return false;
    if (Key->key() == Qt::Key_F4 && c->fieldName == QLatin1String("JOB_NO")) {
        cxgrdAcTransEntryDBTableViewJOB_NOPropertiesButtonClick();
        return true;
    }
    // In the narration column F5 passes true to CopyNarration, while the menu action with the same
    // key passes false.
    if (Key->key() == Qt::Key_F5 && c->fieldName == QLatin1String("NARRATION")) {
        Data.CopyNarration(true);
        return true;
    }
    return false;
}

// Opens the account search when the user leaves an empty account cell, with spaces counting as
// empty. It applies while both header and line are being edited, so merely browsing a voucher does
// not bring up the search.
void TJvForm::cxgrdAcTransEntryDBTableViewFocusedItemChanged(const QString &PrevField, const QString &) {
    if (PrevField != QLatin1String("AC_CODE") || !cdsTranHead.IsEditing() || !cdsTranDet.IsEditing())
        return;
    if (fieldText(cdsTranDet, "AC_CODE").trimmed().isEmpty())
        cxgrdAcTransEntryDBTableViewAC_CODEPropertiesButtonClick();
}
