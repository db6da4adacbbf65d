// The download dialogs on one base: the grids of a source of the lookup module, its ticks, and the copy
// through the data module.
#include "I_DownloadForms.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvSalesDocs.h"
#include "platform/data/DataSetScopes.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/WinUtils.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/LocalSettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using dsutil::Suspended;

namespace {

TI_DataModule &module() {
    return *I_DataModule;
}
// Dereferences the global without a check, so these dialogs need the lookup module to exist for as
// long as they do. The destructor of TI_DoDwnloadForm tests the pointer itself before it comes
// here.
TI_LkpDataModule &lookups() {
    return *I_LkpDataModule;
}

// The stored values differ by grid, so the caller passes them: the header's CHECKCOL takes true
// and false, while a line's mark field takes "Y" and "N". A mismatch would leave the box out of
// step with the field.
GridColumn &tick(DataGrid *grid, const char *field, const QVariant &on, const QVariant &off) {
    GridColumn &c = grid->addColumn(QLatin1String(field), QStringLiteral(" "));
    c.editor = ColumnEditor::Check;
    c.checkedValue = on;
    c.uncheckedValue = off;
    c.width = 28;
    return c;
}

using SourceOpen = TI_BaseDownloadForm::SourceOpen;

qint32 activeYear() {
    return dmAccounts->AC_ActiveFinYrCode();
}

}  // namespace

// ---- base
// ---------------------------------------------------------------------------------------------------

TI_BaseDownloadForm::TI_BaseDownloadForm(const QString &objectName, QWidget *parent) : QDialog(parent) {
    setObjectName(objectName);
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    cxgrdHeaderTrans = new DataGrid(split);
    cxgrdHeaderTrans->setObjectName(QStringLiteral("cxgrdHeaderTrans"));
    cxgrdHeaderTrans->setFindPanelVisible(true);
    cxPageControl1 = new QTabWidget(split);
    tsItems = new QWidget;
    tsCharges = new QWidget;
    auto *items = new QVBoxLayout(tsItems);
    auto *marks = new QHBoxLayout;
    cxBtnSelectAll = new QPushButton(QStringLiteral("Select all"), tsItems);
    cxBtnClearAll = new QPushButton(QStringLiteral("Clear all"), tsItems);
    marks->addWidget(cxBtnSelectAll);
    marks->addWidget(cxBtnClearAll);
    marks->addStretch();
    items->addLayout(marks);
    cxgrdDetTrans = new DataGrid(tsItems);
    cxgrdDetTrans->setObjectName(QStringLiteral("cxgrdDetTrans"));
    items->addWidget(cxgrdDetTrans);
    auto *charges = new QVBoxLayout(tsCharges);
    cxgrdAccTrans = new DataGrid(tsCharges);
    cxgrdAccTrans->setObjectName(QStringLiteral("cxgrdAccTrans"));
    charges->addWidget(cxgrdAccTrans);
    // The order of the two tabs matters: bind and followHeader address the charges page as index
    // 1.
    cxPageControl1->addTab(tsItems, QStringLiteral("Items"));
    cxPageControl1->addTab(tsCharges, QStringLiteral("Charges"));
    split->addWidget(cxgrdHeaderTrans);
    split->addWidget(cxPageControl1);
    layout->addWidget(split, 1);
    bottomPanel = new QWidget(this);
    auto *bottom = new QHBoxLayout(bottomPanel);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    cxbtnDwnld = new QPushButton(QStringLiteral("Download"), bottomPanel);
    cxbtnCancel = new QPushButton(QStringLiteral("Close"), bottomPanel);
    bottom->addWidget(cxbtnDwnld);
    bottom->addWidget(cxbtnCancel);
    layout->addWidget(bottomPanel);
    for (DataGrid *g : {cxgrdHeaderTrans, cxgrdDetTrans, cxgrdAccTrans}) {
        g->setIncrementalSearch(true);
        g->setSortingAllowed(false);
    }
    // The grids are tied to the dialog's own data sources here, which have no data set yet. Each
    // derived dialog attaches the lookup module's data sets later through bind.
    cxgrdHeaderTrans->setDataSource(&dsHeader);
    cxgrdDetTrans->setDataSource(&dsLines);
    cxgrdAccTrans->setDataSource(&dsCharges);
    cxPageControl1->setCurrentWidget(tsItems);
    // This click is connected without RunHandler because cxbtnDwnldClick calls it itself: it needs
    // the result to decide whether the dialog closes.
    connect(cxbtnDwnld, &QPushButton::clicked, this, [this] { cxbtnDwnldClick(); });
    connect(cxbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxBtnSelectAll, &QPushButton::clicked, this,
            [this] { RunHandler([this] { cxBtnSelectAllClick(); }); });
    connect(cxBtnClearAll, &QPushButton::clicked, this,
            [this] { RunHandler([this] { cxBtnClearAllClick(); }); });
}

// Closes the source when the scope that opened it ends, whether the dialog was accepted, cancelled
// or an exception passed through. Errors are swallowed because an exception leaving a destructor
// would end the program.
TI_BaseDownloadForm::SourceOpen::~SourceOpen() {
    try {
        lookups().CloseSource(master_);
    } catch (...) {
    }
}

// bind makes the header and line grids editable so that their ticks can be changed, so the other
// columns have to be locked one by one through this helper. The column is returned so that the
// caller can set its format, editor or visibility in the same statement.
GridColumn &TI_BaseDownloadForm::readOnly(DataGrid *grid, const char *field, const QString &caption) {
    GridColumn &c = grid->addColumn(QLatin1String(field), caption);
    c.readOnly = true;
    return c;
}

// The data sets belong to the lookup module, not to the dialog. The handler goes first because it
// captures this and detaching a data set could otherwise call back into a dialog that is being
// destroyed.
TI_BaseDownloadForm::~TI_BaseDownloadForm() {
    for (DataSource *s : {&dsHeader, &dsLines, &dsCharges}) {
        s->OnDataChange = nullptr;
        s->SetDataSet(nullptr);
    }
}

// Ties the dialog to one source. The caller passes null for charges when the source has none,
// which hides the charges page, and names the line field that holds the tick. That name is kept in
// lineMark_, because the marking methods hand it to the data module later.
void TI_BaseDownloadForm::bind(DataChain &header, DataChain &lines, DataChain *charges, const char *lineMark,
                               bool headerTick) {
    lineMark_ = lineMark;
    dsHeader.SetDataSet(&header.cds);
    dsLines.SetDataSet(&lines.cds);
    dsCharges.SetDataSet(charges ? &charges->cds : nullptr);
    cxPageControl1->setTabVisible(1, charges != nullptr);
    for (DataGrid *g : {cxgrdHeaderTrans, cxgrdDetTrans}) g->setEditable(true);
    if (headerTick)
        tick(cxgrdHeaderTrans, "CHECKCOL", true, false);
    tick(cxgrdDetTrans, lineMark, QStringLiteral("Y"), QStringLiteral("N"));
    // The handler is set after the data sets are attached. A change without a field is taken as a
    // move to another header or a reload, so the page and formats follow it; a change with a field
    // is an edit of that field.
    dsHeader.OnDataChange = [this, headerTick](DataSource &, Field *field) {
        if (!field) {
            followHeader();
            return;
        }
        // Only a tick made by the user is passed on to the lines. While marking_ is held, the
        // dialog itself is changing ticks, and reacting to those would start the marking again
        // from inside.
        if (headerTick && !marking_ &&
            field->FieldName().compare(QLatin1String("CHECKCOL"), Qt::CaseInsensitive) == 0)
            RunHandler([this, on = field->AsBoolean()] { HeaderTickChanged(on); });
    };
}

// Brings the lower half in step with the current header. The money formats come first, since they
// are needed even where there is no charges page and the method stops early.
void TI_BaseDownloadForm::followHeader() {
    DataSet *h = dsHeader.GetDataSet();
    formatFigures();
    if (!h || !h->Active() || !cxPageControl1->isTabVisible(1))
        return;
    const Field *type = h->FindField(QStringLiteral("TRAN_TYPE"));
    // Only TRAN_TYPE 1 on an existing record opens the charges page. A source without that field,
    // an empty header or any other value falls back to the items page.
    const bool services = type && !h->IsEmpty() && type->AsInteger() == 1;
    cxPageControl1->setCurrentWidget(services ? tsCharges : tsItems);
}

// The source's money at the decimals of its currency (the base currency's when it names none); quantities,
// rates and percentages as they are.
void TI_BaseDownloadForm::formatFigures() {
    DataSet *h = dsHeader.GetDataSet();
    if (!h || !h->Active())
        return;
    const Field *code = h->FindField(QStringLiteral("CURRENCY_CODE"));
    const QString currency = code && !h->IsEmpty() ? code->AsString().trimmed() : QString();
    // A blank currency code, a source without the field and an empty header all end up with the
    // base currency.
    const int d = dmAccounts->GetDecimal(currency.isEmpty() ? dmAccounts->AC_BaseCurrency() : currency);
    // Only 1 to 4 decimals give a format. With 3, the money fields get the text for three
    // decimals; with 0 or 5 the text stays empty and the method leaves the formats as they were.
    const QString money = d >= 1 && d <= 4 ? TransDecimalFormatText(d) : QString();
    if (money.isEmpty())
        return;
    for (DataSource *source : {&dsHeader, &dsLines, &dsCharges}) {
        DataSet *ds = source->GetDataSet();
        // The charges source has no data set when bind was given none, and a closed one has no
        // values to format.
        if (!ds || !ds->Active())
            continue;
        for (const QString &name : ds->FieldNames()) {
            Field &f = ds->FieldByName(name);
            const QString upper = name.toUpper();
            const bool figure = f.DataType() == FieldType::Float || f.DataType() == FieldType::Numeric ||
                                f.DataType() == FieldType::Currency;
            // Money is recognised by type and by part of the field name: a Float field PRICE or
            // TOTAL is formatted, while QUANTITY and BALQTY match none of the words and keep their
            // format. Comparing with the present format first avoids setting it again on each move
            // between headers of the same currency.
            if (figure && f.DisplayFormat() != money &&
                (upper.contains(QLatin1String("PRICE")) || upper.contains(QLatin1String("AMOUNT")) ||
                 upper.contains(QLatin1String("TOTAL")) || upper.contains(QLatin1String("COST"))))
                f.SetDisplayFormat(money);
        }
    }
}

// Carries a header's tick down to its lines. The flag is held for the whole method, so neither the
// post of the header nor the changes to the lines are taken for new ticks by the user.
void TI_BaseDownloadForm::HeaderTickChanged(bool on) {
    DataSet &h = *dsHeader.GetDataSet();
    const Suspended quiet(marking_);
    // The tick is still only in the edit buffer at this point, so it is posted before the lines
    // are marked.
    if (h.IsEditing())
        h.Post();
    module().MarkDownloadLines(*dsLines.GetDataSet(), lineMark_.constData(), on);
}

// Marks the lines in the line data set without touching the header's tick. Holding marking_ also
// keeps the delivery order dialog from answering each posted line with an update of its header.
void TI_BaseDownloadForm::cxBtnSelectAllClick() {
    const Suspended quiet(marking_);
    module().MarkDownloadLines(*dsLines.GetDataSet(), lineMark_.constData(), true);
}

void TI_BaseDownloadForm::cxBtnClearAllClick() {
    const Suspended quiet(marking_);
    module().MarkDownloadLines(*dsLines.GetDataSet(), lineMark_.constData(), false);
}

// Settles pending edits, copies through the derived dialog's copy and closes only when all of it
// succeeded. If RunHandler reports a failure the dialog stays open with its ticks. The charges are
// left out of the first step because bind does not make their grid editable.
void TI_BaseDownloadForm::cxbtnDwnldClick() {
    const bool copied = RunHandler([this] {
        for (DataSource *s : {&dsHeader, &dsLines})
            if (DataSet *ds = s->GetDataSet(); ds && ds->Active())
                ds->CheckBrowseMode();
        // The shared Downloading flag is held only around the copy and is released when the scope
        // ends, also when copy throws.
        const Suspended downloading(module().Shared().Downloading);
        copy();
    });
    if (copied)
        accept();
}

// ---- quotations and sales orders
// ----------------------------------------------------------------------------

TI_QuoteDwnloadForm::TI_QuoteDwnloadForm(QWidget *parent)
    : TI_BaseDownloadForm(QStringLiteral("QuoteDwnloadForm"), parent) {
    // The cast relies on the base constructor having given bottomPanel a horizontal layout.
    // Inserting at 0 to 2 puts these controls before the stretch, so they stay on the left and the
    // buttons on the right.
    auto *bottom = static_cast<QHBoxLayout *>(bottomPanel->layout());
    auto *lbl = new QLabel(QStringLiteral("Location"), bottomPanel);
    lkpLocation = new DBLookupCombo(bottomPanel);
    lkpLocation->setObjectName(QStringLiteral("lkpLocation"));
    cbCopyPrice = new QCheckBox(QStringLiteral("Copy Price from Quotation"), bottomPanel);
    cbCopyPrice->setChecked(true);
    bottom->insertWidget(0, lbl);
    bottom->insertWidget(1, lkpLocation);
    bottom->insertWidget(2, cbCopyPrice);
    connect(cxPageControl1, &QTabWidget::currentChanged, this, [this] {
        const bool items = cxPageControl1->currentWidget() == tsItems;
        cxBtnSelectAll->setVisible(items);
        cxBtnClearAll->setVisible(items);
    });
}

// Binding and columns wait until here instead of the constructor, because they depend on trncode
// and strncode, which ShowQuoteDownload sets after construction. It adds columns each time it
// runs, so it is meant to be called once per dialog.
void TI_QuoteDwnloadForm::FormShow() {
    TI_LkpDataModule &l = lookups();
    // With trncode 31 the dialog works on sales orders: the line tick is SALESORDER and the
    // balance column shows. Any other code gives quotations, ticked in INVOICED and without the
    // balance.
    const bool order = trncode == 31;
    bind(l.QUOForDOMas, l.QUOForDODet, &l.QuoCharges, order ? "SALESORDER" : "INVOICED", true);
    setWindowTitle(order ? QStringLiteral("Download Sales Order") : QStringLiteral("Download Quotation"));
    cbCopyPrice->setText(order ? QStringLiteral("Sales Order Price") : QStringLiteral("Quotation Price"));
    // The price box starts ticked from the constructor; for this target it starts cleared, and the
    // user can still tick it.
    if (strncode == 35)
        cbCopyPrice->setChecked(false);
    readOnly(cxgrdHeaderTrans, "QUOTENO", QStringLiteral("Quote#"));
    readOnly(cxgrdHeaderTrans, "QUOTEDATE", QStringLiteral("Date")).displayFormat =
        QStringLiteral("dd/mm/yyyy");
    readOnly(cxgrdHeaderTrans, "OURREF", QStringLiteral("Our Ref#"));
    readOnly(cxgrdHeaderTrans, "YOURREF", QStringLiteral("Your Ref#"));
    readOnly(cxgrdHeaderTrans, "AC_NAME", QStringLiteral("Customer"));
    readOnly(cxgrdHeaderTrans, "NARRATION", QStringLiteral("Narration"));
    readOnly(cxgrdHeaderTrans, "TOTAL", QStringLiteral("Amount"));
    readOnly(cxgrdDetTrans, "PRODCODE1", QStringLiteral("Code"));
    readOnly(cxgrdDetTrans, "PRODDESC", QStringLiteral("Product Description"));
    readOnly(cxgrdDetTrans, "PRICE", QStringLiteral("Price"));
    readOnly(cxgrdDetTrans, "UNITDESC", QStringLiteral("Unit"));
    readOnly(cxgrdDetTrans, "QUANTITY", QStringLiteral("Quantity"));
    readOnly(cxgrdDetTrans, "BALQTY", QStringLiteral("Balance")).visible = order;
    readOnly(cxgrdAccTrans, "NARRATION", QStringLiteral("Narration"));
    readOnly(cxgrdAccTrans, "DESCRIPTION", QStringLiteral("Description")).editor = ColumnEditor::Memo;
    readOnly(cxgrdAccTrans, "AMOUNT", QStringLiteral("Amount"));
    // The grids are told once after the last column is added, and after visibility and editors
    // have been set on them.
    for (DataGrid *g : {cxgrdHeaderTrans, cxgrdDetTrans, cxgrdAccTrans}) g->columnsChanged();

    DataSet &locs = l.cdsLocL;
    if (!locs.Active())
        locs.Open();
    lkpLocation->setListSource(&locs, QStringLiteral("LOCKEY"), QStringLiteral("LOCCODE;LOCDESC"));
    QString stored;
    // Reads the location last kept for the "Invoice" section. The default "-1" stands for nothing
    // stored and is refused by the check below.
    AccessCompanySetting(QStringLiteral("Invoice"), QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), stored);
    bool ok = false;
    qint32 loc = stored.toInt(&ok);
    // The location is chosen in three steps, each tested against the list. A stored "7" that
    // exists is taken at once; "-1", text that is no number or a location no longer listed falls
    // back to the LOCKEY setting, then to the first location, and to 0 when the list is empty.
    if (!ok || loc < 0 || !locs.Locate(QStringLiteral("LOCKEY"), loc)) {
        loc = module().Shared().SettingInt("LOCKEY");
        if (!locs.Locate(QStringLiteral("LOCKEY"), loc)) {
            locs.First();
            loc = locs.IsEmpty() ? 0 : locs.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
        }
    }
    lkpLocation->setKeyValue(loc);
    // The first header was current before the handler was installed, so its page and formats are
    // set here without waiting for a move.
    followHeader();
}

void TI_QuoteDwnloadForm::copy() {
    // The dialog closes after a copy: its buttons stay off.
    for (QPushButton *b : {cxbtnDwnld, cxBtnSelectAll, cxBtnClearAll}) b->setEnabled(false);
    // The marked lines are not passed: the data module finds them in the source. An empty location
    // box arrives as 0, since an invalid QVariant converts to 0.
    module().DownloadQuote(qint32(strncode), cbCopyPrice->isChecked(), lkpLocation->keyValue().toInt());
}

void ShowQuoteDownload(QWidget *owner, const QString &account, quint32 source, quint32 target,
                       bool pendingOnly) {
    TI_QuoteDwnloadForm dlg(owner);
    dlg.trncode = source;
    dlg.strncode = target;
    // Created before the source is opened, so a failure while opening also closes it. Being
    // declared after the dialog, it closes the source while the dialog is still bound, which is
    // why followHeader and formatFigures check that the header is active.
    SourceOpen open(lookups().QUOForDOMas);
    lookups().OpenQuoteSource(qint32(source), activeYear(), account.trimmed(), pendingOnly);
    // Called after the source is open, because followHeader does nothing on a closed header.
    dlg.FormShow();
    ExecModal(dlg);
}

// ---- delivery orders
// ----------------------------------------------------------------------------------------

TI_DoDwnloadForm::TI_DoDwnloadForm(QWidget *parent)
    : TI_BaseDownloadForm(QStringLiteral("DoDwnloadForm"), parent) {
    // Unlike the quotation dialog, this one binds in its constructor, so the source has to be open
    // before the dialog is created.
    TI_LkpDataModule &l = lookups();
    bind(l.DOForINVMas, l.DOForINVDet, &l.DOForINVAcc, "INVOICED", true);
    setWindowTitle(JobCardFlag ? QStringLiteral("Download from Job Card")
                               : QStringLiteral("Download from Delivery Order"));
    auto *bottom = static_cast<QHBoxLayout *>(bottomPanel->layout());
    cbCopyPrice = new QCheckBox(QStringLiteral("Copy Price from DO"), bottomPanel);
    cbCopyPrice->setChecked(true);
    cbMultipleDo = new QCheckBox(QStringLiteral("Download from Multiple DO"), bottomPanel);
    bottom->insertWidget(0, cbCopyPrice);
    bottom->insertWidget(1, cbMultipleDo);
    auto *top = new QWidget(this);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    btnSelectAllDO = new QPushButton(QStringLiteral("Select all"), top);
    btnClearAllDO = new QPushButton(QStringLiteral("Clear all"), top);
    topLayout->addWidget(btnSelectAllDO);
    topLayout->addWidget(btnClearAllDO);
    topLayout->addStretch();
    // The row for whole delivery orders goes above the splitter, next to the header grid it acts
    // on. The cast relies on the vertical layout made by the base constructor.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, top);

    readOnly(cxgrdHeaderTrans, "DONO", QStringLiteral("DO#"));
    readOnly(cxgrdHeaderTrans, "DODATE", QStringLiteral("Date")).displayFormat = QStringLiteral("dd/mm/yyyy");
    readOnly(cxgrdHeaderTrans, "OURREF", QStringLiteral("Ref#"));
    readOnly(cxgrdHeaderTrans, "ACNAME", QStringLiteral("Customer"));
    readOnly(cxgrdHeaderTrans, "NARRATION", QStringLiteral("Narration"));
    readOnly(cxgrdDetTrans, "PRODCODE1", QStringLiteral("Code"));
    readOnly(cxgrdDetTrans, "PRODDESC", QStringLiteral("Product Name"));
    readOnly(cxgrdDetTrans, "PRICE", QStringLiteral("Price"));
    readOnly(cxgrdDetTrans, "UNITDESC", QStringLiteral("Unit"));
    readOnly(cxgrdDetTrans, "QUANTITY", QStringLiteral("Quantity"));
    readOnly(cxgrdDetTrans, "BALQTY", QStringLiteral("Balance"));
    readOnly(cxgrdAccTrans, "DESCRIPTION", QStringLiteral("Description")).editor = ColumnEditor::Memo;
    readOnly(cxgrdAccTrans, "NARRATION", QStringLiteral("Narration"));
    readOnly(cxgrdAccTrans, "AMOUNT", QStringLiteral("Amount"));
    for (DataGrid *g : {cxgrdHeaderTrans, cxgrdDetTrans, cxgrdAccTrans}) g->columnsChanged();
    // Run once by hand because the box starts cleared and toggled fires only on a change.
    cbMultipleDoPropertiesEditValueChanged();

    // A line the user ticks or clears ticks its delivery order.
    l.cdsDOForINVDet.AfterPost = [this](DataSet &) {
        // Marking in bulk posts lines too. Without this test each of those posts would update the
        // header's tick in the middle of the marking.
        if (!marking_)
            module().DownloadLineTicked(*dsHeader.GetDataSet());
    };
    connect(cbMultipleDo, &QCheckBox::toggled, this, [this] { cbMultipleDoPropertiesEditValueChanged(); });
    connect(btnSelectAllDO, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnSelectAllDOClick(); }); });
    connect(btnClearAllDO, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnClearAllDOClick(); }); });
}

// The handler sits on a data set of the lookup module, which can outlive the dialog, and it
// captures this, so it must be removed here. The module may already be gone at shutdown, hence the
// test of the pointer.
TI_DoDwnloadForm::~TI_DoDwnloadForm() {
    if (I_LkpDataModule)
        lookups().cdsDOForINVDet.AfterPost = nullptr;
}

// Switches between two ways of choosing. For several delivery orders the header ticks and the
// buttons above the header grid are shown; for a single one only the buttons over its lines.
void TI_DoDwnloadForm::cbMultipleDoPropertiesEditValueChanged() {
    const bool multiple = cbMultipleDo->isChecked();
    cxgrdHeaderTrans->setColumnVisible(QStringLiteral("CHECKCOL"), multiple);
    cxBtnSelectAll->setVisible(!multiple);
    cxBtnClearAll->setVisible(!multiple);
    btnSelectAllDO->setVisible(multiple);
    btnClearAllDO->setVisible(multiple);
}

// Works on all headers of the source, where cxBtnSelectAllClick marks only through the line data
// set. marking_ keeps the header and line handlers quiet while both are changed.
void TI_DoDwnloadForm::btnSelectAllDOClick() {
    const Suspended quiet(marking_);
    module().TickAllDownloadHeaders(*dsHeader.GetDataSet(), *dsLines.GetDataSet(), "INVOICED", true);
}

void TI_DoDwnloadForm::btnClearAllDOClick() {
    const Suspended quiet(marking_);
    module().TickAllDownloadHeaders(*dsHeader.GetDataSet(), *dsLines.GetDataSet(), "INVOICED", false);
}

// Only the way to an invoice uses the two check boxes, which is why ShowDeliveryOrderDownload
// hides them for the other target.
void TI_DoDwnloadForm::copy() {
    if (ToInvoice)
        module().DownloadDOsToInvoice(cbCopyPrice->isChecked(), cbMultipleDo->isChecked());
    else
        module().InsertFromDOtoDOR();
}

void ShowDeliveryOrderDownload(QWidget *owner, const QString &account, const QString &target, qint32 doKey) {
    // Declared before the dialog and therefore destroyed after it: the dialog detaches its data
    // sources and its AfterPost handler before the source is closed.
    SourceOpen open(lookups().DOForINVMas);
    lookups().OpenDOSource(account.trimmed(), doKey);
    TI_DoDwnloadForm dlg(owner);
    // Only the exact text "INV" leads to an invoice; any other target, also "inv", takes the way
    // of InsertFromDOtoDOR. It can be set after construction because the constructor does not read
    // it.
    dlg.ToInvoice = target == QLatin1String("INV");
    dlg.cbCopyPrice->setVisible(dlg.ToInvoice);
    dlg.cbMultipleDo->setVisible(dlg.ToInvoice);
    ExecModal(dlg);
}

// ---- invoices
// -----------------------------------------------------------------------------------------------

TI_InvDwnloadForm::TI_InvDwnloadForm(bool toReturn, QWidget *parent)
    : TI_BaseDownloadForm(QStringLiteral("InvDwnloadForm"), parent), DownloadToSR(toReturn) {
    TI_LkpDataModule &l = lookups();
    // Neither invoice source has charges, so the charges page is hidden and followHeader only sets
    // the formats. Both use RETURNED as the line tick.
    if (toReturn)
        bind(l.INVForSRMas, l.INVForSRDet, nullptr, "RETURNED", true);
    else
        bind(l.InvForInvMas, l.InvForInvDet, nullptr, "RETURNED", true);
    setWindowTitle(toReturn ? QStringLiteral("Download Invoice")
                            : QStringLiteral("Copy from another Invoice"));
    // Set before the dialog is shown, as Qt hides a visible widget when its window flags change.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    readOnly(cxgrdHeaderTrans, "INVNO", QStringLiteral("Inv#"));
    readOnly(cxgrdHeaderTrans, "INVDATE", QStringLiteral("Date")).displayFormat =
        QStringLiteral("dd/mm/yyyy");
    readOnly(cxgrdHeaderTrans, "LPONO", QStringLiteral("Ref#"));
    readOnly(cxgrdHeaderTrans, "AC_NAME", QStringLiteral("Customer"));
    readOnly(cxgrdHeaderTrans, "NARRATION", QStringLiteral("Narration"));
    readOnly(cxgrdDetTrans, "PRODCODE1", QStringLiteral("Code"));
    readOnly(cxgrdDetTrans, "PRODDESC", QStringLiteral("Product Description"));
    readOnly(cxgrdDetTrans, "PRICE", QStringLiteral("Price"));
    readOnly(cxgrdDetTrans, "UNITDESC", QStringLiteral("Unit"));
    readOnly(cxgrdDetTrans, "QUANTITY", QStringLiteral("Quantity"));
    readOnly(cxgrdDetTrans, "RETQTY", QStringLiteral("Returns"));
    readOnly(cxgrdDetTrans, "BALQTY", QStringLiteral("Balance"));
    for (DataGrid *g : {cxgrdHeaderTrans, cxgrdDetTrans}) g->columnsChanged();
}

// Follows the same flag that chose the source in the constructor, so the rule reads the data sets
// the user ticked.
void TI_InvDwnloadForm::copy() {
    if (DownloadToSR)
        module().SalesDocs().InsertFromINVtoSR();
    else
        module().SalesDocs().InsertFromINVtoINV();
}

void ShowInvoiceDownloadForReturn(QWidget *owner, qint32 invKey) {
    SourceOpen open(lookups().INVForSRMas);
    // The true given here and the true given to the dialog must agree: the first selects the
    // source that is opened, the second the one that is bound and copied from. The master handed
    // to SourceOpen has to belong to the same pair.
    lookups().OpenInvoiceSource(true, activeYear(), invKey);
    TI_InvDwnloadForm dlg(true, owner);
    ExecModal(dlg);
}

void ShowInvoiceDownloadForClone(QWidget *owner) {
    SourceOpen open(lookups().InvForInvMas);
    lookups().OpenInvoiceSource(false, activeYear(), 0);
    TI_InvDwnloadForm dlg(false, owner);
    ExecModal(dlg);
}
