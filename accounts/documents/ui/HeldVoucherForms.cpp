/*
 * Drives the entry screens for recurring journal templates and post-dated cheques through one
 * shared base. The base form holds a reference to the descendant's data object and sends saving,
 * undo, printing, walking and account searches to it. Each descendant builds its own header and
 * grid in its constructor, binding the datasets once its columns are in place. The first FormShow
 * calls prepareShow to fix the transaction code, then opens the lists and the last voucher, and
 * finally applies the control settings, amount formats and button state. Everything keyed by code,
 * such as searches, print calls and control defaults, relies on that order.
 */
#include "accounts/documents/ui/HeldVoucherForms.h"

#include "accounts/documents/VoucherSearches.h"

#include "accounts/documents/ui/Receipt.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/QuickReminder.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "shell/ReportDelivery.h"
#include "shell/TarvenMenus.h"
#include "shell/WinUtils.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// The field's text; empty while the dataset is closed.
QString text(DataSet &ds, const char *name) {
    // Lets callers ask for a field before anything is open, as the constructors do through
    // dsEntryStateChange.
    if (!ds.Active())
        return {};
    return ds.FieldByName(QLatin1String(name)).AsString();
}

}  // namespace

// ---- shared ---------------------------------------------------------------------------------------------

THeldVoucherForm::THeldVoucherForm(THeldVoucherData &data, QWidget *parent)
    : TAcBaseTransForm(parent), data_(data) {
    cxdbtxtVchNo->setDataField(QStringLiteral("VOUCHER_NO"));
    cxdbeVchDate->setDataField(QStringLiteral("VOUCHER_DATE"));
    cxdbtxtRef2->setDataField(QStringLiteral("DOC_CR_REF"));
    ShowFormRow(cxdbtxtRef2, true, QStringLiteral("Ref No"));
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbtxtRef1, cxdbeRefDate, cxdbtxtNarr2,
                                                       cxdblkpSalesman, cxtxtCrDays, cxdbeDueDate})
        ShowFormRow(w, false);
    cxdbtxtNarr1->setDataField(QStringLiteral("NARRATION"));
    cxdblkpCurr->setListSource(&dmAccounts->cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                               QStringLiteral("CURRENCY_CODE"));
    cxdbtxtCurrRate->setDataField(QStringLiteral("CONV_RATE"));
    // The boxes are found by object name, so the names in the base screen must keep this pattern:
    // cxdbtxtAddNarr1 is bound to LINE_1, and so on up to cxdbtxtAddNarr5 and LINE_5.
    for (int i = 0; i < 5; ++i)
        findChild<DBTextEdit *>(QStringLiteral("cxdbtxtAddNarr%1").arg(i + 1))
            ->setDataField(QStringLiteral("LINE_%1").arg(i + 1));
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbtxtDiscPerc, cxdbtxtDiscAmt, cxdbtxtDrCr4})
        w->hide();
    ShowFormRow(cxdbtxtDiscPerc, false);
    ShowFormRow(cxdbtxtDrCr4, false);

    DataGrid *g = cxgrdAcEntry;
    connect(g, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (field == QLatin1String("AC_CODE"))
            RunHandler([this] { LineAccountButtonClick(); });
    });
    // The result tells the grid whether the key has been used up. It starts as false, so a key
    // goes on to the cell unless GridEditKeyDown claims it.
    g->onKeyDown = [this](QKeyEvent *key) {
        bool swallowed = false;
        RunHandler([&] { swallowed = GridEditKeyDown(key); });
        return swallowed;
    };
    connect(Reminder1, &QAction::triggered, this,
            [this] { RunHandler([this] { ShowVoucherReminder(data_.Header()); }); });

    // Connections from this button to the form are dropped first, so that one click runs only the
    // direct print bound below.
    disconnect(btnPrintDirect, &QPushButton::clicked, this, nullptr);
    bindClick(btnPrintDirect, [this] { btnPrintDirectClick(); });
    bindClick(btnFind, [this] { btnFindClick(); });
    bindClick(btnFirst, [this] { btnFirstClick(); });
    bindClick(btnPrior, [this] { btnPriorClick(); });
    bindClick(btnNext, [this] { btnNextClick(); });
    bindClick(btnLast, [this] { btnLastClick(); });
}

// The descendant adds its own columns between this call and addTrailingLineColumnsAndBind: the job
// for a journal, the cheque details for a cheque voucher. The call order is the column order.
void THeldVoucherForm::addLeadingLineColumns() {
    DataGrid *g = cxgrdAcEntry;
    g->addColumn(QStringLiteral("AC_CODE"), QStringLiteral("A/c Code")).editor = ColumnEditor::Button;
    g->addColumn(QStringLiteral("acname"), QStringLiteral("A/c Name")).readOnly = true;
    g->addColumn(QStringLiteral("NARRATION"), QStringLiteral("Narration"));
    GridColumn &dept = g->addColumn(QStringLiteral("DEPTCODE"), QStringLiteral("Dept"));
    dept.editor = ColumnEditor::Lookup;
    dept.lookupList = &dmAccounts->cdsDeptL;
    dept.lookupKeyField = QStringLiteral("DEPTCODE");
    dept.lookupListFields = QStringLiteral("DEPTCODE");
}

void THeldVoucherForm::addTrailingLineColumnsAndBind() {
    DataGrid *g = cxgrdAcEntry;
    g->addColumn(QStringLiteral("FC_AMOUNT"), QStringLiteral("Amount")).editor = ColumnEditor::Calc;
    g->addColumn(QStringLiteral("DR_CR"), QStringLiteral("Dr/Cr")).editor = ColumnEditor::UpperText;
    // The columns were set up through the references addColumn returned, so the grid is told of
    // them once, when the list is complete, and before the datasets are bound.
    g->columnsChanged();
    bindDataSets();
}

void THeldVoucherForm::bindDataSets() {
    dsEntry.SetDataSet(&data_.Header());
    dsDetEntry.SetDataSet(&data_.Lines());
    dsAddlNarr.SetDataSet(&data_.Narration());
}

THeldVoucherForm::~THeldVoucherForm() {
    // The handler captures this form, while the grid belongs to the base screen and outlives this
    // part of the object.
    cxgrdAcEntry->onKeyDown = nullptr;
    dsEntry.Release();
    dsDetEntry.Release();
    dsAddlNarr.Release();
}

// Joins the prefix and the code, so that each kind of voucher has its own search name: "PJV-" with
// code 6 gives "PJV-6". TranCode must already be set by prepareShow.
QString THeldVoucherForm::searchName() const {
    return searchPrefix_ + QString::number(data_.TranCode);
}

void THeldVoucherForm::FormShow() {
    TAcBaseTransForm::FormShow();
    // The rest is done once. A later show runs only the base part and keeps the open voucher.
    if (opened_)
        return;
    opened_ = true;
    // Must come first: it sets data_.TranCode, which the calls below pass on or depend on.
    prepareShow();
    data_.MenuCaption = ActiveMenuCaption;
    if (!ActiveMenuCaption.isEmpty())
        setWindowTitle(ActiveMenuCaption);
    lblTranName->setText(windowTitle());
    dmAccounts->SetAC_ActiveTranCode(data_.TranCode);
    dmAccounts->GetTranControlDefaults(data_.TranCode);
    // These lists are shared through dmAccounts, so one that is already open is left alone. The
    // account list below is reopened regardless.
    for (DataSet *list : {&dmAccounts->cdsDeptL, &dmAccounts->cdsCurrencyL, &dmAccounts->cdsPartyMasL})
        if (!list->Active())
            list->Open();
    dmAccounts->AcmasterL.Reopen();
    data_.OpenLast();
    const THeldVoucherData::TControlRow c = data_.ControlRow();
    SetTransactionCaption(this, data_.TranCode);
    // The label is found through the form layout, as the row's caption is not a member. An
    // abbreviation of "PDC" would make it "PDC.NO".
    if (QLabel *l = qobject_cast<QLabel *>(
            qobject_cast<QFormLayout *>(cxgrpHD1->layout())->labelForField(cxdbtxtVchNo)))
        l->setText(c.abbrev + QStringLiteral(".NO"));
    // The department column needs both the global job allocation switch and the "Y" in this code's
    // control row.
    cxgrdAcEntry->setColumnVisible(QStringLiteral("DEPTCODE"),
                                   JobAllocationEnabled && c.showDept == QLatin1String("Y"));
    const bool narration = c.addnNarration == QLatin1String("Y");
    cxgrpAddnNarr->setVisible(narration);
    // Shows as many narration boxes as the control row allows: with narrationLines at 3, boxes 1
    // to 3 appear and 4 and 5 are hidden. Without the "Y" none of them is shown.
    for (int i = 0; i < 5; ++i)
        findChild<DBTextEdit *>(QStringLiteral("cxdbtxtAddNarr%1").arg(i + 1))
            ->setVisible(narration && i < c.narrationLines);
    applyAmountFormats();
    dsEntryStateChange();
}

// Gives the amount fields the decimals of the voucher's currency. It has to run again whenever a
// voucher in another currency may have been loaded, which is why opening and saving are followed
// by it.
void THeldVoucherForm::applyAmountFormats() {
    DataSet &h = data_.Header();
    // The condition covers both tests before the question mark: with a voucher open or a header
    // being edited the header's currency counts, otherwise the base currency.
    const QString currency =
        data_.HasVoucher() || h.IsEditing() ? text(h, "CURRENCY_CODE") : dmAccounts->AC_BaseCurrency();
    const QString format = TransDecimalFormatText(dmAccounts->GetDecimal(currency));
    // One list of names serves both datasets and both kinds of voucher. FindField gives null for a
    // name the dataset lacks, and that name is skipped.
    for (DataSet *ds : {&h, &data_.Lines()})
        for (const char *name :
             {"FC_AMOUNT", "AMOUNT", "total", "totalfc", "totalFC", "PJvDrTotal", "PJvCrTotal"})
            if (Field *f = ds->FindField(QLatin1String(name)))
                f->SetDisplayFormat(format);
}

void THeldVoucherForm::dsEntryStateChange() {
    TAcBaseTransForm::dsEntryStateChange();
    DataSet &h = data_.Header();
    CancelledImage->setVisible(data_.IsCancelled());
    // The rate can be typed only while editing a voucher in a foreign currency. For the base
    // currency it stays locked.
    cxdbtxtCurrRate->setReadOnlyState(!h.IsEditing() ||
                                      text(h, "CURRENCY_CODE") == dmAccounts->AC_BaseCurrency());
}

void THeldVoucherForm::btnSaveClick() {
    // Formats and focus change only after a successful save. When Save returns false the entry
    // stays as it is, and just the button state is refreshed.
    if (data_.Save()) {
        applyAmountFormats();
        if (btnNew->isEnabled())
            btnNew->setFocus();
    }
    dsEntryStateChange();
}

void THeldVoucherForm::btnUndoClick() {
    TAcBaseTransForm::btnUndoClick();
    data_.CancelPending();
    dsEntryStateChange();
}

void THeldVoucherForm::btnPrintClick() {
    TAcBaseTransForm::btnPrintClick();
    // The print dialog is reached through a hook, and nothing happens while it is unset.
    // printKind_ is "C" for journals and "B" for cheques, set in the descendants' constructors.
    if (data_.HasVoucher() && ShowVoucherPrintDialogHook)
        ShowVoucherPrintDialogHook(data_.TranCode, data_.VoucherNo(), printKind_);
}

void THeldVoucherForm::btnPrintDirectClick() {
    // Calls the base screen's version on purpose: the one in this class would also open the print
    // dialog.
    TAcBaseTransForm::btnPrintClick();
    if (data_.HasVoucher() && PrintVoucherDirectHook)
        PrintVoucherDirectHook(data_.TranCode, data_.VoucherNo(), printKind_);
}

void THeldVoucherForm::btnFirstClick() {
    data_.OpenFirst();
    applyAmountFormats();
}

void THeldVoucherForm::btnPriorClick() {
    // A number of zero or below means there is no voucher to go to, so the current one stays open.
    // btnNextClick follows the same rule.
    if (const qint32 n = data_.PriorVoucherNo(); n > 0)
        data_.OpenByNo(n);
}

void THeldVoucherForm::btnNextClick() {
    if (const qint32 n = data_.NextVoucherNo(); n > 0)
        data_.OpenByNo(n);
}

void THeldVoucherForm::btnLastClick() {
    data_.OpenLast();
    applyAmountFormats();
}

// Serves both the button in the account cell and typing into an empty one. The result matters to
// the second: false lets the typed key through to the cell.
bool THeldVoucherForm::LineAccountButtonClick() {
    DataSet &h = data_.Header();
    DataSet &l = data_.Lines();
    if (!h.IsEditing())
        return false;
    QString sql;
    // Fills sql with the account filter for this code; "D" is passed for line accounts, while the
    // cheque header's search passes "H".
    dmAccounts->OpenCodeFilterAC(QStringLiteral("D"), sql, data_.TranCode);
    QVariant key;
    if (!TSearchExForm::OpenSearch(QStringLiteral("acmaster"), sql, QStringLiteral("AC_CODE"), key,
                                   QStringLiteral("AC_NAME"), searchName(), QStringLiteral("AC")) ||
        !key.isValid())
        return false;
    if (!l.IsEditing())
        l.IsEmpty() ? l.Append() : l.Edit();
    l.FieldByName(QStringLiteral("AC_CODE")).SetAsString(key.toString());
    return true;
}

bool THeldVoucherForm::GridEditKeyDown(QKeyEvent *key) {
    // There is no column when no cell is current, and the key is then left to the grid.
    const GridColumn *c = cxgrdAcEntry->model()->columnAt(cxgrdAcEntry->view()->currentIndex().column());
    if (!c)
        return false;
    if (key->key() == Qt::Key_F5 && c->fieldName == QLatin1String("NARRATION")) {
        data_.CopyNarration(true);
        return true;
    }
    // A key typed into an empty account cell opens the search on it; where the search shows nothing or is
    // left, the key goes into the cell, which takes the code typed and judges it when committed. A code
    // taken goes on along the line, as Enter does.
    if (c->fieldName == QLatin1String("AC_CODE") && !key->text().trimmed().isEmpty() &&
        data_.Lines().Active() && text(data_.Lines(), "AC_CODE").trimmed().isEmpty()) {
        // Both objects must live until the search returns, so they are named locals and not
        // temporaries.
        const TSearchTyped start(key->text());
        const TSearchExForm::QuietWhenEmpty quiet;
        if (!LineAccountButtonClick())
            return false;
        cxgrdAcEntry->moveToNextCell();
        return true;
    }
    return false;
}

// ---- recurring templates ------------------------------------------------------------------------------

TPJvForm::TPJvForm(QWidget *parent) : THeldVoucherForm(Data, parent) {
    setObjectName(QStringLiteral("PJvForm"));
    setWindowTitle(QStringLiteral("Periodic Journal Voucher"));
    searchPrefix_ = QStringLiteral("PJV-");
    printKind_ = QStringLiteral("C");
    ShowFormRow(cxdbbtnAcCodeH, false);
    ShowFormRow(cxdbtxtAcNameH, false);
    ShowFormRow(cxDBDept, false);

    // The posting's fields under the narration, two to a row, keyed after it; the next posting date is
    // worked out from the last one and only shown.
    auto *hd2 = qobject_cast<QFormLayout *>(cxgrpHD2->layout());
    // The two widgets are created without a parent; adding them to the row's layout makes the row
    // their parent, and the row belongs to cxgrpHD2, so Qt deletes them with the form.
    const auto pair = [this, hd2](const QString &caption, QWidget *first, const QString &second,
                                  QWidget *last) {
        auto *row = new QWidget(cxgrpHD2);
        auto *l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(first, 1);
        l->addWidget(new QLabel(second, row));
        l->addWidget(last, 1);
        hd2->addRow(caption, row);
    };
    cxdblkpTranType = new DBLookupCombo;
    cxdblkpTranType->setObjectName(QStringLiteral("cxdblkpTranType"));
    cxdblkpTranType->setDataSource(&dsEntry);
    cxdblkpTranType->setDataField(QStringLiteral("TRAN_TYPE_ID"));
    cxdblkpTranType->setListSource(&Data.TranKinds.cds, QStringLiteral("TRAN_CODE"),
                                   QStringLiteral("TRAN_NAME_AC"));
    cxdbtxtRemaining = new DBCalcEdit;
    cxdbtxtRemaining->setObjectName(QStringLiteral("cxdbtxtRemaining"));
    cxdbtxtRemaining->setDataSource(&dsEntry);
    cxdbtxtRemaining->setDataField(QStringLiteral("REMAINING"));
    pair(QStringLiteral("Transaction Type"), cxdblkpTranType, QStringLiteral("No of Posting"),
         cxdbtxtRemaining);
    cxdbeLastPosted = new DBDateEdit;
    cxdbeLastPosted->setObjectName(QStringLiteral("cxdbeLastPosted"));
    cxdbeLastPosted->setDataSource(&dsEntry);
    cxdbeLastPosted->setDataField(QStringLiteral("LASTPOSTEDON"));
    cxdbeNextPosting = new DBDateEdit;
    cxdbeNextPosting->setObjectName(QStringLiteral("cxdbeNextPosting"));
    cxdbeNextPosting->setDataSource(&dsEntry);
    cxdbeNextPosting->setDataField(QStringLiteral("nextpostingdate"));
    // This date is for display only: read-only, with no calendar or arrows, and out of the focus
    // order, which is why the chain below leaves it out.
    cxdbeNextPosting->setReadOnlyState(true);
    cxdbeNextPosting->setCalendarPopup(false);
    cxdbeNextPosting->setButtonSymbols(QAbstractSpinBox::NoButtons);
    cxdbeNextPosting->setFocusPolicy(Qt::NoFocus);
    pair(QStringLiteral("Last Post date"), cxdbeLastPosted, QStringLiteral("Next Posting date"),
         cxdbeNextPosting);
    ChainFocusAfter(cxdbtxtNarr1, {cxdblkpTranType, cxdbtxtRemaining, cxdbeLastPosted});

    // The three total boxes of the base screen are reused here for the debit total, the credit
    // total and the balance, with DR_CR giving the side of the balance.
    cxdbtxtSubTotal->setDataField(QStringLiteral("PJvDrTotal"));
    cxdbtxtTotalBaseCurr->setDataField(QStringLiteral("PJvCrTotal"));
    cxdbtxtTotal->setDataField(QStringLiteral("FC_AMOUNT"));
    cxdbtxtDrCr3->setDataField(QStringLiteral("DR_CR"));
    for (QWidget *w : std::initializer_list<QWidget *>{cxdbtxtDrCr1, cxdbtxtDrCr2}) w->hide();
    ShowFormRow(cxdbtxtSubTotal, true, QStringLiteral("Debit Total"));
    ShowFormRow(cxdbtxtTotalBaseCurr, true, QStringLiteral("Credit Total"));
    ShowFormRow(cxdbtxtTotal, true, QStringLiteral("Balance"));

    DataGrid *g = cxgrdAcEntry;
    addLeadingLineColumns();
    g->addColumn(QStringLiteral("JOB_NO"), QStringLiteral("Job No"));
    addTrailingLineColumnsAndBind();
    // Sets the first button and row state. Virtual calls do not reach further descendants from a
    // constructor, and the class name makes that plain.
    TPJvForm::dsEntryStateChange();
}

TPJvForm::~TPJvForm() {
    Data.TranKinds.cds.Close();
    for (DataSet *ds : {&Data.Narration(), &Data.Lines(), &Data.Header()}) ds->Close();
}

// Uses the code chosen by the dispatcher, or 6 when none is set. The transaction kinds are
// reopened before the combo reloads its list from them.
void TPJvForm::prepareShow() {
    Data.TranCode = RecurringTranCode > 0 ? RecurringTranCode : qint16(6);
    CurrentPJTranCode = Data.TranCode;
    Data.TranKinds.Reopen();
    cxdblkpTranType->reloadList();
}

void TPJvForm::dsEntryStateChange() {
    THeldVoucherForm::dsEntryStateChange();
    // Debit and credit totals appear only while the template is being edited; the balance row
    // stays visible in both states.
    const bool editing = Data.Header().IsEditing();
    ShowFormRow(cxdbtxtSubTotal, editing);
    ShowFormRow(cxdbtxtTotalBaseCurr, editing);
}

void TPJvForm::btnEditClick() {
    DataSet &h = Data.Header();
    if (Data.HasVoucher())
        Data.EditStart = {QString(), h.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime(),
                          h.FieldByName(QStringLiteral("AMOUNT")).AsCurrency(),
                          h.FieldByName(QStringLiteral("FC_AMOUNT")).AsCurrency()};
    THeldVoucherForm::btnEditClick();
}

void TPJvForm::btnDeleteClick() {
    if (!Data.HasVoucher())
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to Delete this voucher?"), mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    // Reached only when a template is open and the user has answered Yes. The state is refreshed
    // afterwards because the header has changed.
    Data.DeleteTemplate();
    dsEntryStateChange();
}

void TPJvForm::btnFindClick() {
    QVariant key;
    if (TSearchExForm::GetCodeFromQuery(
            RecurringTemplateSearchQuery(Data.TranCode, dmAccounts->AC_ActiveFinYrCode()),
            QStringLiteral("Voucher_No"), AcctDataConnection(), key, QStringLiteral("AC_NAME"), searchName(),
            QStringLiteral("PJV")) &&
        key.isValid())
        Data.OpenByNo(key.toInt());
}

// ---- post-dated cheques -------------------------------------------------------------------------------

TPDCForm::TPDCForm(QWidget *parent) : THeldVoucherForm(Data, parent) {
    setObjectName(QStringLiteral("PDCForm"));
    setWindowTitle(QStringLiteral("PDC"));
    searchPrefix_ = QStringLiteral("PDC-");
    printKind_ = QStringLiteral("B");
    cxdbbtnAcCodeH->setDataField(QStringLiteral("AC_CODE"));
    cxdbtxtAcNameH->setDataField(QStringLiteral("acname"));
    cxDBDept->setListSource(&dmAccounts->cdsDeptL, QStringLiteral("DEPTCODE"), QStringLiteral("DEPTCODE"));
    cxDBDept->setDataField(QStringLiteral("deptcode"));
    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { HeaderAccountButtonClick(); }); });

    // Here the boxes show AMOUNT in the base currency and FC_AMOUNT in the voucher's own, both
    // with the same DR_CR side. dsEntryStateChange sets their captions.
    cxdbtxtTotalBaseCurr->setDataField(QStringLiteral("AMOUNT"));
    cxdbtxtDrCr2->setDataField(QStringLiteral("DR_CR"));
    cxdbtxtTotal->setDataField(QStringLiteral("FC_AMOUNT"));
    cxdbtxtDrCr3->setDataField(QStringLiteral("DR_CR"));
    ShowFormRow(cxdbtxtSubTotal, false);

    DataGrid *g = cxgrdAcEntry;
    addLeadingLineColumns();
    g->addColumn(QStringLiteral("CHEQUE_NO"), QStringLiteral("Chq.No"));
    g->addColumn(QStringLiteral("BANK"), QStringLiteral("Bank")).editor = ColumnEditor::UpperText;
    g->addColumn(QStringLiteral("CHEQUE_DATE"), QStringLiteral("Chq.Date")).editor = ColumnEditor::Date;
    addTrailingLineColumnsAndBind();
    TPDCForm::dsEntryStateChange();
}

TPDCForm::~TPDCForm() {
    // The test keeps the count from falling below zero.
    if (OpenPDCForms > 0)
        --OpenPDCForms;
    for (DataSet *ds : {&Data.Narration(), &Data.Lines(), &Data.Header()}) ds->Close();
}

void TPDCForm::prepareShow() {
    // Only 9 selects code 9; any other value, zero included, falls back to 8.
    Data.TranCode = PDCTranCode == 9 ? qint16(9) : qint16(8);
    CurrentPDCTranCode = Data.TranCode;
    OpenPDCFormName = ActiveMenuCaption.isEmpty() ? windowTitle() : ActiveMenuCaption;
}

void TPDCForm::dsEntryStateChange() {
    THeldVoucherForm::dsEntryStateChange();
    DataSet &h = Data.Header();
    const QString currency = text(h, "CURRENCY_CODE");
    // The second total appears only for a foreign voucher. With base currency EUR, a USD voucher
    // shows "Total: EUR" and "Total: USD", while a EUR voucher, or one with no currency, shows
    // just the first.
    const bool foreign = !currency.isEmpty() && currency != dmAccounts->AC_BaseCurrency();
    ShowFormRow(cxdbtxtTotalBaseCurr, true, QStringLiteral("Total: ") + dmAccounts->AC_BaseCurrency());
    ShowFormRow(cxdbtxtTotal, foreign, QStringLiteral("Total: ") + currency);
}

void TPDCForm::btnDeleteClick() {
    TAcBaseTransForm::btnDeleteClick();
    Data.CancelVoucher();
    dsEntryStateChange();
}

void TPDCForm::btnFindClick() {
    const qint32 year = dmAccounts->AC_ActiveFinYrCode();
    QVariant key;
    // Passes two queries, one for vouchers and one for cheques, both limited to this code and the
    // active year. The result is read from Voucher_No and opened by that number.
    if (TSearchExForm::GetCodeFromQuery(
            PdcSearchQuery(Data.TranCode, year), PdcChequeSearchQuery(Data.TranCode, year),
            QStringLiteral("Voucher_No"), AcctDataConnection(), key, QStringLiteral("Account"), searchName(),
            searchName(), false, false, {}) &&
        key.isValid())
        Data.OpenByNo(key.toInt());
}

// Picks the account of the header, where LineAccountButtonClick picks that of a line. Leaving the
// search without a choice returns before the header is touched.
void TPDCForm::HeaderAccountButtonClick() {
    QString sql;
    dmAccounts->OpenCodeFilterAC(QStringLiteral("H"), sql, Data.TranCode);
    QVariant key;
    if (!TSearchExForm::OpenSearch(QStringLiteral("acmaster"), sql, QStringLiteral("AC_CODE"), key,
                                   QStringLiteral("AC_NAME"), searchName(), QStringLiteral("AC")) ||
        !key.isValid())
        return;
    DataSet &h = Data.Header();
    if (!h.IsEditing())
        h.Edit();
    h.FieldByName(QStringLiteral("AC_CODE")).SetAsString(key.toString());
}
