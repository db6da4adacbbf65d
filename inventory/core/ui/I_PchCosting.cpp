/*
 * Enters a consignment's costing on the shared document screen of the inventory module. The
 * constructor describes the document to the base form, hides the header parts it does not need and
 * adds its own fields, the Post button and the charge grid. A new costing starts by picking a
 * consignment, which is handed to the purchase documents object; charge lines then get their
 * accounts from a search. Saving and posting are both carried out by that same object, while this
 * form opens, steps through and displays the documents.
 */
#include "I_PchCosting.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/UiTags.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

TI_DataModule &iv() {
    return *I_DataModule;
}

TIvPurchaseDocs &purchase() {
    return I_DataModule->PurchaseDocs();
}

// Builds a display format with a fixed number of decimals: 3 gives "0.000", while 0 or less gives
// "0" with no decimal point.
QString decimalsFormat(int decimals) {
    return decimals <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

}  // namespace

TI_PchCostingForm::TI_PchCostingForm(QWidget *parent) : TI_BaseTransForm(parent) {
    setObjectName(QStringLiteral("I_PchCostingForm"));
    TIvDocScreen doc;
    doc.family = &purchase().famCost;
    doc.tranCode = 43;
    doc.byCode = false;
    doc.formNo = 20214043;
    doc.caption = QStringLiteral("Consignment Costing");
    doc.printKind = QStringLiteral("COS");
    doc.netField = QStringLiteral("costfactor");
    doc.invoiceGroup = true;
    SetDocument(doc);

    // The header: the consignment with its pick, the date, the voucher it was posted as.
    for (QWidget *w :
         std::initializer_list<QWidget *>{lblVchNo, cxdbtxtVchNo, cxgrpHD2, cxgrpHD3, cxgrpTotal})
        w->hide();
    auto *hd1 = qobject_cast<QFormLayout *>(cxgrpHD1->layout());
    auto *cons = new QHBoxLayout;
    edtConsNo = new DBTextEdit(cxgrpHD1);
    edtConsNo->setObjectName(QStringLiteral("edtConsNo"));
    edtConsNo->setDataSource(&dsEntry);
    edtConsNo->setDataField(QStringLiteral("CONSNO"));
    edtConsNo->setReadOnly(true);
    setTag(edtConsNo, -1);
    cxbtnConsNo = new QToolButton(cxgrpHD1);
    cxbtnConsNo->setObjectName(QStringLiteral("cxbtnConsNo"));
    cxbtnConsNo->setText(QStringLiteral("..."));
    cons->addWidget(edtConsNo, 1);
    cons->addWidget(cxbtnConsNo);
    hd1->insertRow(0, QStringLiteral("Consign.No"), cons);
    edtJVNo = new DBTextEdit(cxgrpHD1);
    edtJVNo->setObjectName(QStringLiteral("edtJVNo"));
    edtJVNo->setDataSource(&dsEntry);
    edtJVNo->setDataField(QStringLiteral("JVNO"));
    edtJVNo->setReadOnly(true);
    setTag(edtJVNo, -1);
    hd1->addRow(QStringLiteral("J.V No"), edtJVNo);
    edtJVDate = new DBDateEdit(cxgrpHD1);
    edtJVDate->setObjectName(QStringLiteral("edtJVDate"));
    edtJVDate->setDataSource(&dsEntry);
    edtJVDate->setDataField(QStringLiteral("JVDATE"));
    hd1->addRow(QStringLiteral("J.V Date"), edtJVDate);
    // Makes a header figure that is only displayed: it is bound to its field, read-only, and takes
    // no focus, so neither Tab nor a click stops on it.
    const auto figure = [this, hd1](const char *name, const char *field, const QString &caption) {
        auto *e = new DBCalcEdit(cxgrpHD1);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        setTag(e, -1);
        hd1->addRow(caption, e);
        return e;
    };
    edtInvAmount = figure("edtInvAmount", "INVAMOUNT", QStringLiteral("Purchases"));
    edtChargeAmount = figure("edtChargeAmount", "CHARGEAMOUNT", QStringLiteral("Charges on them"));
    figure("edtAmount", "AMOUNT", QStringLiteral("Total"));
    edtCostFactor = figure("edtCostFactor", "costfactor", QStringLiteral("Cost Factor"));
    connect(cxbtnConsNo, &QToolButton::clicked, this, [this] { RunHandler([this] { cxbtnConsNoClick(); }); });

    cxBtnPost = new QPushButton(QStringLiteral("Post"), Panel1);
    cxBtnPost->setObjectName(QStringLiteral("cxBtnPost"));
    Panel1->layout()->addWidget(cxBtnPost);
    bindClick(cxBtnPost, [this] { cxBtnPostClick(); });

    // The charge lines ("Details"); the account lines are saved with them on their hidden page.
    cxpgTrans->setTabText(cxpgTrans->indexOf(cxtbsProdEntry), QStringLiteral("Details"));
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsChargesEntry), false);
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsOthers), false);
    dsChargesEntry.SetDataSet(&purchase().cdsCostDetAmt);
    DataGrid *g = cxgrdProdEntry;
    // Returns the new column by reference, so the caller can go on to set its footer sum or lookup
    // before columnsChanged is called.
    const auto column = [g](const char *field, const char *caption, ColumnEditor editor,
                            bool readOnly) -> GridColumn & {
        GridColumn &c = g->addColumn(QLatin1String(field), QLatin1String(caption));
        c.editor = editor;
        c.readOnly = readOnly;
        return c;
    };
    column("AC_CODE", "A/c Code", ColumnEditor::Button, false);
    column("acname", "Description", ColumnEditor::Auto, true);
    column("NARRATION", "Narration", ColumnEditor::Auto, false);
    column("AMOUNT", "Amount", ColumnEditor::Calc, false).footerSummary = SummaryKind::Sum;
    GridColumn &tax = column("TAX_CODE", "Tax", ColumnEditor::Lookup, false);
    tax.lookupList = &dmAccounts->cdsTaxL;
    tax.lookupKeyField = QStringLiteral("TAX_CODE");
    tax.lookupListFields = QStringLiteral("TAX_CODE;TAX_NAME");
    g->columnsChanged();
    connect(g, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (field == QLatin1String("AC_CODE"))
            RunHandler([this] { AccountSearch(); });
    });
}

void TI_PchCostingForm::FormShow() {
    // The tax list belongs to the accounts data module, so it is opened only when it is not open
    // yet.
    if (!dmAccounts->cdsTaxL.Active())
        dmAccounts->cdsTaxL.Open();
    // The tax column is always built; only its visibility follows the setting, read again at each
    // show.
    cxgrdProdEntry->setColumnVisible(QStringLiteral("TAX_CODE"), IsTaxEnabled);
    const QString format = decimalsFormat(dmAccounts->AC_BaseCurrencyDecimals());
    if (GridColumn *amount = cxgrdProdEntry->columnByField(QStringLiteral("AMOUNT"))) {
        amount->displayFormat = format;
        cxgrdProdEntry->columnsChanged();
    }
    // The base show runs last, after the tax list, column visibility and amount format have been
    // set.
    TI_BaseTransForm::FormShow();
}

void TI_PchCostingForm::dsEntryStateChange() {
    TI_BaseTransForm::dsEntryStateChange();
    // The constructor calls SetDocument before it creates the Post button, so a state change
    // arriving in between has to stop here. The consignment button is created earlier than Post,
    // so this one check covers both.
    if (!cxBtnPost)
        return;
    DataSet &h = Header();
    // The consignment can be picked only while the costing is new; Post is open in both insert and
    // edit.
    cxbtnConsNo->setEnabled(h.State() == DataSetState::Insert);
    cxBtnPost->setEnabled(h.IsEditing());
}

void TI_PchCostingForm::NewDocument() {
    // The costing's own new-record rule gives its key, dates, year and verified mark.
    iv().Shared().OpenDocument(Family(), 0);
    Header().Append();
}

// Zero or a negative number asks for the last costing: with 12 as the last, 0 opens 12. If there
// is none, the number stays at 0 or below, the open still runs and the result is false. A number
// whose header comes back empty gives false too.
bool TI_PchCostingForm::OpenDocumentNo(qint32 number) {
    if (number <= 0)
        number = IvDocumentNumberAt(Family(), 0, TIvMove::Last, 0);
    iv().Shared().OpenDocument(Family(), number);
    return number > 0 && !Header().IsEmpty();
}

void TI_PchCostingForm::Navigate(TIvMove move) {
    // Moving is ignored while the header is being edited, so the entry in progress is not replaced
    // by another document.
    DataSet &h = Header();
    if (h.Active() && h.IsEditing())
        return;
    // Past the last costing of the year an empty header shows.
    const qint32 key = IvDocumentNumberAt(Family(), 0, move, ShownNumber());
    // Only Next runs on to an empty header. When another move finds nothing, no document is opened
    // and the one in view stays.
    if (key <= 0 && move == TIvMove::Next)
        iv().Shared().OpenDocument(Family(), 0);
    else if (key > 0)
        iv().Shared().OpenDocument(Family(), key);
    DocumentShown();
}

QString TI_PchCostingForm::FindSql() {
    return TIvPurchaseDocs::CostingSearchSql(dmAccounts->AC_ActiveFinYrCode());
}

TIvSaveResult TI_PchCostingForm::SaveDocument() {
    return purchase().SaveCosting(EditStart());
}

// Cancels nothing and returns a default result; the delete button aborts before it could get here.
TIvSaveResult TI_PchCostingForm::CancelDocument() {
    return TIvSaveResult{};
}

void TI_PchCostingForm::btnDeleteClick() {
    throw SilentAbort();  // a costing is not cancelled; posting it again replaces its voucher
}

void TI_PchCostingForm::cxbtnConsNoClick() {
    DataSet &h = Header();
    // Repeats the condition that enables the button, so a call from elsewhere cannot change the
    // consignment of an existing costing.
    if (h.State() != DataSetState::Insert)
        return;
    // The search fills four values, but only three fields are named; the last is passed an empty
    // field name and its value is ignored.
    QVariant consNo, acCode, amount, unused;
    if (!TSearchExForm::GetCodeFromQuery(
            TIvPurchaseDocs::ConsignmentPickSql(dmAccounts->AC_ActiveFinYrCode()), QStringLiteral("CONSNO"),
            QStringLiteral("AC_CODE"), QStringLiteral("AMOUNT"), QString(), AcctDataConnection(), consNo,
            acCode, amount, unused, QStringLiteral("CONSNO"), QStringLiteral("PchCosting"),
            QStringLiteral("1")) ||
        !consNo.isValid() || consNo.toString().trimmed().isEmpty())
        return;
    purchase().PickConsignment(consNo.toString().trimmed(), acCode.toString().trimmed(), amount.toDouble());
    cxdbeVchDate->setFocus();
}

void TI_PchCostingForm::cxBtnPostClick() {
    // Moving the focus to Post makes the editor being typed in lose it, so an editor that writes
    // its value on leaving does so before the posting reads the data.
    if (QWidget *focus = focusWidget(); focus && isAncestorOf(focus))
        cxBtnPost->setFocus();
    // The document is shown again only after a successful post; otherwise the screen is left as it
    // stands.
    if (purchase().PostCosting(EditStart()).saved())
        DocumentShown();
}

// Picks the account for the current charge line. It needs the header in edit or insert and the
// lines open; a search that is closed or returns a blank code leaves the line untouched.
void TI_PchCostingForm::AccountSearch() {
    DataSet &l = purchase().cdsCostDet;
    if (!Header().IsEditing() || !l.Active())
        return;
    QString sql;
    // Fills sql with the account filter that the search below runs with.
    dmAccounts->OpenCodeFilterAC(QStringLiteral("D"), sql, 43);
    QVariant code;
    if (!TSearchExForm::OpenSearch(QStringLiteral("acmaster"), sql, QStringLiteral("ac_code"), code,
                                   QStringLiteral("ac_name"), QStringLiteral("PchCosting"),
                                   QStringLiteral("2")) ||
        !code.isValid() || code.toString().trimmed().isEmpty())
        return;
    // A line just being inserted already counts as editing and stays an insert; a line only being
    // viewed must enter edit before its field can be set.
    if (!l.IsEditing())
        l.Edit();
    l.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code.toString().trimmed());
}
