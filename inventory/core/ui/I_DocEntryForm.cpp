/*
 * Gives inventory document screens their shared entry behaviour: product, party, job and cost
 * centre searches, the location of new lines, spreadsheet transfer and the choice between items
 * and services. A child screen calls SetEntrySide to describe itself, and the methods here read
 * that description from side_. A product code typed in the grid raises a line event, which queues
 * ProductCodeTyped; this either finds the product or opens the search, and both ways end in
 * takeProducts. The taking_ flag is up during that step so that codes set by the program are not
 * treated as typed. LocKey1 is read at show, follows the location box and is stored at close.
 */
#include "I_DocEntryForm.h"

#include "I_SearchForm.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvFieldRules.h"
#include "inventory/core/ui/IvScreenParts.h"
#include "platform/data/DataSet.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace {

TI_DataModule &iv() {
    return *I_DataModule;
}

TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}

// Opens the dataset only if it is closed, so rows already loaded are not refreshed. Returning it
// lets the call stand inside an expression.
DataSet &opened(DataSet &ds) {
    if (!ds.Active())
        ds.Open();
    return ds;
}

QString text(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsString();
}

template <class T>
T *named(T *w, const char *name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Returns the grid's own column, so the caller can go on to set more of its properties.
GridColumn &column(DataGrid *grid, const char *field, const QString &caption, ColumnEditor editor,
                   bool readOnly) {
    GridColumn &c = grid->addColumn(QLatin1String(field), caption);
    c.editor = editor;
    c.readOnly = readOnly;
    return c;
}

// Marks a product entry in progress, so that the codes it sets are not taken for typed ones.
struct Taking {
    bool &flag;
    explicit Taking(bool &f) : flag(f) { flag = true; }
    // Runs when an exception leaves the scope too, so a product that fails to be taken does not
    // leave later typed codes ignored. The flag is simply cleared, not restored, so two of these
    // must not be nested.
    ~Taking() { flag = false; }
};

}  // namespace

TI_DocEntryForm::TI_DocEntryForm(QWidget *parent) : TI_BaseTransForm(parent) {
    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { PartySearch(); }); });
    // Lets eventFilter see Enter in the party box before the box handles it.
    cxdbbtnAcCodeH->installEventFilter(this);

    // ---- the strip over the pages: downloads, location, spreadsheet
    QWidget *strip = named(new QWidget(cxpgTrans->parentWidget()), "pnlEntryStrip");
    stripLayout_ = new QHBoxLayout(strip);
    stripLayout_->setContentsMargins(2, 2, 2, 2);
    lblDownload = named(new QLabel(QStringLiteral("Download >"), strip), "lblDownload");
    lblDownload->hide();
    stripLayout_->addWidget(lblDownload);
    // The stretch keeps the download buttons at the left and the location and spreadsheet controls
    // at the right; downloadButton inserts before it.
    stripLayout_->addStretch();
    lblLocation = named(new QLabel(QStringLiteral("Location"), strip), "lblLocation");
    lkpLocation = named(new DBLookupCombo(strip), "lkpLocation");
    lkpLocation->setMinimumWidth(160);
    stripLayout_->addWidget(lblLocation);
    stripLayout_->addWidget(lkpLocation);
    connect(lkpLocation, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { lkpLocationChanged(); }); });
    btnSpreadsheet = named(new QToolButton(strip), "btnSpreadsheet");
    btnSpreadsheet->setText(QStringLiteral("Spreadsheet"));
    btnSpreadsheet->setPopupMode(QToolButton::InstantPopup);
    SpreadsheetPopup = named(new QMenu(btnSpreadsheet), "SpreadsheetPopup");
    Export1 = SpreadsheetPopup->addAction(QStringLiteral("Export"));
    Export1->setObjectName(QStringLiteral("Export1"));
    Import1 = SpreadsheetPopup->addAction(QStringLiteral("Import"));
    Import1->setObjectName(QStringLiteral("Import1"));
    btnSpreadsheet->setMenu(SpreadsheetPopup);
    stripLayout_->addWidget(btnSpreadsheet);
    connect(Export1, &QAction::triggered, this, [this] { RunHandler([this] { ExportLines(); }); });
    connect(Import1, &QAction::triggered, this, [this] { RunHandler([this] { ImportLines(); }); });
    // The state is read each time the menu opens, so Import is offered only while Save is enabled.
    connect(SpreadsheetPopup, &QMenu::aboutToShow, this,
            [this] { Import1->setEnabled(btnSave->isEnabled()); });
    // Inserting at the tab widget's own index puts the strip directly above it. If the parent has
    // no box layout, the strip is not placed in one.
    if (auto *pages = qobject_cast<QBoxLayout *>(cxpgTrans->parentWidget()->layout()))
        pages->insertWidget(pages->indexOf(cxpgTrans), strip);

    lblKeys = named(
        new QLabel(QStringLiteral("F3 - Transactions  F5 - QuickInfo  F12 - Scan Barcode   F6 - Reminder"),
                   cxgrpTotal),
        "lblKeys");
    qobject_cast<QGridLayout *>(cxgrpTotal->layout())->addWidget(lblKeys, 2, 0, 1, 8);

    PopupMenu->addSeparator();
    ApplySameTax1 = PopupMenu->addAction(QStringLiteral("Apply same Tax Code to all below"));
    ApplySameTax1->setObjectName(QStringLiteral("ApplySameTax1"));
    connect(ApplySameTax1, &QAction::triggered, this,
            [this] { RunHandler([this] { ApplyTaxCodeBelow(); }); });
    // As with Import, the entry follows the Save button at the moment the menu opens.
    connect(PopupMenu, &QMenu::aboutToShow, this,
            [this] { ApplySameTax1->setEnabled(btnSave->isEnabled()); });

    // ---- line grid keys and buttons
    cxgrdProdEntry->onKeyDown = [this](QKeyEvent *e) { return onGridKey(e); };
    // One handler serves the buttons of the line grid and tells them apart by field name; a button
    // on another field does nothing.
    connect(cxgrdProdEntry, &DataGrid::buttonClicked, this, [this](const QString &field) {
        RunHandler([this, field] {
            if (field == QLatin1String("PRODCODE"))
                ProductSearch();
            else if (field == QLatin1String("JOB_NO"))
                JobSearch(false);
            else if (field == QLatin1String("CCKEY"))
                CostCentrePick();
        });
    });
    connect(cxgrdChargesEntry, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (field == QLatin1String("JOB_NO"))
            RunHandler([this] { JobSearch(true); });
    });
    cxgrdChargesEntry->onKeyDown = [this](QKeyEvent *e) { return onChargesKey(e); };
    // Only the handler is set here. No events arrive until SetEntrySide gives the link its source.
    lineLink_.onEvent = [this](DataEvent event, Field *field) { onLineEvent(event, field); };
}

TI_DocEntryForm::~TI_DocEntryForm() {
    // FormClose detaches these links as well; doing it here covers a form destroyed without being
    // closed.
    lineLink_.SetSource(nullptr);
    headerLink_.SetSource(nullptr);
}

// Optional part, called by screens that offer the choice. Until it is called rgTranType stays
// unset, and the other methods test for that before using it.
DBRadioGroup *TI_DocEntryForm::addTranType(QWidget *box, bool inAccountsEdition) {
    tranTypeInAccountsEdition_ = inAccountsEdition;
    rgTranType = named(new DBRadioGroup(QString(), box), "rgTranType");
    rgTranType->setDataSource(&dsEntry);
    rgTranType->setDataField(QStringLiteral("TRAN_TYPE"));
    rgTranType->addItem(QStringLiteral("Items"), 0);
    rgTranType->addItem(QStringLiteral("Services"), 1);
    setTag(rgTranType, 1);  // read-only but while a new document is entered
    qobject_cast<QFormLayout *>(box->layout())->addRow(QStringLiteral("Type"), rgTranType);
    // Widgets in this list are hidden by showTranType whenever the document is of type 1.
    itemsOnly_ << cxDBTextEdit2;
    // Before the group stores the choice: a choice refused is put back first and so stored as it was.
    for (auto *choice : rgTranType->findChildren<QRadioButton *>())
        connect(choice, &QRadioButton::clicked, this, [this] { RunHandler([this] { TranTypeChosen(); }); });
    // Catches changes of the type that did not come from a click on the group. If it becomes 1
    // while the document has lines, it is put back to 0, which raises this event again and so
    // refreshes the tabs.
    headerLink_.onEvent = [this](DataEvent event, Field *field) {
        if (event != DataEvent::RecordChanged || !field || field->FieldName() != QLatin1String("TRAN_TYPE"))
            return;
        DataSet &l = Lines();
        // The write back is queued so that it does not happen inside the field's own change event.
        // By the time it runs the edit may have ended, so the header is fetched and tested again.
        if (field->AsInteger() == 1 && l.Active() && !l.IsEmpty())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    DataSet &h = Header();
                    if (h.IsEditing())
                        h.FieldByName(QStringLiteral("TRAN_TYPE")).SetAsInteger(0);
                },
                Qt::QueuedConnection);
        showTranType();
    };
    headerLink_.SetSource(&dsEntry);
    return rgTranType;
}

// The index is -1 when nothing is chosen. The data module decides which type stands, and the group
// then shows its answer, which may differ from the click.
void TI_DocEntryForm::TranTypeChosen() {
    const int chosen = rgTranType->itemIndex();
    if (chosen < 0 || !editing())
        return;
    rgTranType->setItemIndex(iv().ChooseTranType(Family(), chosen));
    showTranType();
}

void TI_DocEntryForm::showTranType() {
    DataSet &h = Header();
    // Type 1 counts only when the header has a record or one is being entered; a closed or empty
    // header shows the items layout.
    const bool services = rgTranType && h.Active() && (!h.IsEmpty() || h.IsEditing()) &&
                          h.FieldByName(QStringLiteral("TRAN_TYPE")).AsInteger() == 1;
    cxpgTrans->setTabText(cxpgTrans->indexOf(cxtbsChargesEntry),
                          services ? QStringLiteral("Services") : QStringLiteral("Charges"));
    cxpgTrans->setTabVisible(cxpgTrans->indexOf(cxtbsProdEntry), !services);
    // The list of drawn documents stays in view while the user moves between documents.
    if (!cxTsDownloads || cxpgTrans->currentWidget() != cxTsDownloads)
        cxpgTrans->setCurrentWidget(services ? cxtbsChargesEntry : cxtbsProdEntry);
    // These widgets are set on each call, so changing back to items brings them into view again.
    for (QWidget *w : std::as_const(itemsOnly_)) w->setVisible(!services);
}

void TI_DocEntryForm::DocumentShown() {
    TI_BaseTransForm::DocumentShown();
    if (rgTranType)
        showTranType();
}

// To be called by the child screen before the form is shown, since FormShow, the searches and the
// column rules read what it stores. It also starts the line events by giving lineLink_ its source.
void TI_DocEntryForm::SetEntrySide(const TIvDocScreen &document, const TIvEntrySide &side) {
    SetDocument(document);
    side_ = side;
    lineLink_.SetSource(&dsDetEntry);
    // The button needs both the screen's wish and an export service that has been set.
    btnSpreadsheet->setVisible(side.withSpreadsheet && bool(AccountsServices.ShowExcelExport));
    // The location box starts hidden; dsEntryStateChange shows it while a document is being
    // edited.
    for (QWidget *w : std::initializer_list<QWidget *>{lblLocation, lkpLocation}) w->setVisible(false);
    lkpLocation->setListSource(&opened(lk().cdsLocL), QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
}

GridColumn &TI_DocEntryForm::lineColumn(const char *field, const QString &caption, ColumnEditor editor,
                                        bool readOnly) {
    return column(cxgrdProdEntry, field, caption, editor, readOnly);
}

GridColumn &TI_DocEntryForm::chargeColumn(const char *field, const QString &caption, ColumnEditor editor,
                                          bool readOnly) {
    return column(cxgrdChargesEntry, field, caption, editor, readOnly);
}

// The grid keeps a pointer to the list, so the list must outlive the page. Once the page exists,
// showTranType no longer switches away from it while it is the current tab.
DataGrid *TI_DocEntryForm::addDownloadsPage(DataSource &list) {
    cxTsDownloads = named(new QWidget(cxpgTrans), "cxTsDownloads");
    auto *layout = new QVBoxLayout(cxTsDownloads);
    grdDownloads = named(new DataGrid(cxTsDownloads), "grdDownloads");
    grdDownloads->setDataSource(&list);
    grdDownloads->setEditable(false);
    grdDownloads->setFooterVisible(true);
    layout->addWidget(grdDownloads);
    cxpgTrans->addTab(cxTsDownloads, QStringLiteral("Downloads"));
    return grdDownloads;
}

QPushButton *TI_DocEntryForm::downloadButton(const char *name, const QString &caption) {
    auto *b = named(new QPushButton(caption, lblDownload->parentWidget()), name);
    setTag(b, -1);
    b->setAutoDefault(false);
    // The counter keeps the buttons in call order right after the label: with the label at index
    // 0, the first goes to 1, the second to 2 and the third to 3.
    stripLayout_->insertWidget(stripLayout_->indexOf(lblDownload) + 1 + downloads_++, b);
    lblDownload->show();
    return b;
}

bool TI_DocEntryForm::editing() const {
    DataSet &h = Header();
    return h.Active() && h.IsEditing();
}

// Cancels only the line now being entered or changed; lines already posted stay.
void TI_DocEntryForm::dropPendingLine() {
    DataSet &l = Lines();
    if (l.Active() && l.IsEditing())
        l.Cancel();
}

void TI_DocEntryForm::FormCreate() {
    TI_BaseTransForm::FormCreate();
    const bool tax = IsTaxEnabled;
    // Without tax the code columns are hidden in both grids, and the menu entry that copies a tax
    // code goes with them.
    cxgrdProdEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax);
    cxgrdChargesEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax);
    ApplySameTax1->setVisible(tax);
}

// The lists and the location are ready before the base show runs. The column rules come after it,
// because they depend on the transaction code settled there.
void TI_DocEntryForm::FormShow() {
    iv().Shared().OpenInvAcMasL(QStringLiteral("H"));
    opened(lk().cdsProdTransL);
    // The per-user default location, else the settings' location, else the first of the list.
    QString stored;
    AccessCompanySetting(Document().locSection, QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), stored);
    // The ok flag separates a stored location 0 from empty or unreadable text, which toInt would
    // also turn into 0.
    bool ok = false;
    qint32 loc = stored.toInt(&ok);
    DataSet &locations = opened(lk().cdsLocL);
    // Each choice must exist in the list. With 7 stored but not listed and 2 in the settings, 2 is
    // used if listed; otherwise the first row's key is used, or 1 when the list is empty.
    if (!ok || loc < 0 || !locations.Locate(QStringLiteral("LOCKEY"), loc)) {
        loc = iv().Shared().SettingInt("LOCKEY");
        if (!locations.Locate(QStringLiteral("LOCKEY"), loc)) {
            locations.First();
            loc = locations.IsEmpty() ? 1 : locations.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
        }
    }
    lkpLocation->reloadList();
    lkpLocation->setKeyValue(loc);
    // Set directly as well, because the combo raises no change signal when its index stays the
    // same.
    LocKey1 = loc;
    opened(dmAccounts->cdsCurrencyL);
    cxdblkpCurr->setListSource(&dmAccounts->cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                               QStringLiteral("CURRENCY_CODE;CURRENCY_NAME"));
    cxdblkpCurr->reloadList();
    const bool editDesc = iv().Shared().SettingText("ALLOW_EDIT_PRODDESC") == QLatin1String("Y");
    if (GridColumn *desc = cxgrdProdEntry->columnByField(QStringLiteral("PRODDESC"))) {
        // The description can be typed over only when the setting is exactly "Y"; an empty or
        // other value keeps it read-only.
        desc->readOnly = !editDesc;
        cxgrdProdEntry->columnsChanged();
    }
    TI_BaseTransForm::FormShow();
    SetupEntryFields();  // of the code the mode text gave
}

// Stores the last location in the section FormShow reads, whether or not a document was saved. The
// links are detached before the base closes, so its closing steps cannot call the handlers.
void TI_DocEntryForm::FormClose() {
    QString unused;
    AccessCompanySetting(Document().locSection, QStringLiteral("Loc#"), QString(), QString::number(LocKey1),
                         QStringLiteral("W"), unused);
    lineLink_.SetSource(nullptr);
    headerLink_.SetSource(nullptr);
    TI_BaseTransForm::FormClose();
}

// Shows the five user fields and the optional line columns according to the control record of the
// current code. It can be run again, since each visibility is set both ways.
void TI_DocEntryForm::SetupEntryFields() {
    const TIvTranControl ctrl = IvTranControl(TranCode());
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        const bool on = ctrl.fieldVisible[i];
        lblUFld[i]->setVisible(on);
        cxdbtxtUFld[i]->setVisible(on);
        // An empty caption keeps the text the label already has.
        if (!ctrl.fieldCaption[i].isEmpty())
            lblUFld[i]->setText(ctrl.fieldCaption[i]);
        any = any || on;
    }
    // The box around the user fields is hidden when none of the five is shown.
    cxgrpUFlds->setVisible(any);
    // The conditions build on each other: the job column needs the department column, and the cost
    // centre needs the job. If showDept is off, all three are hidden even with showJob on.
    const bool dept = side_.withDeptJob && JobAllocationEnabled && ctrl.showDept;
    const bool job = dept && ctrl.showJob;
    cxgrdProdEntry->setColumnVisible(QStringLiteral("DEPTCODE"), dept);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("JOB_NO"), job);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("CCKEY"), side_.withCostCentre && job && LCModuleEnabled);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("EXPIRYDATE"),
                                     side_.withExpiry && iv().Shared().SettingInt("SHOWEXPIRYDATE") == 1);
}

void TI_DocEntryForm::dsEntryStateChange() {
    TI_BaseTransForm::dsEntryStateChange();
    // There is nothing to set until the constructor has built the location box.
    if (!lkpLocation)
        return;
    const bool on = side_.withLocationBox && editing();
    lblLocation->setVisible(on);
    lkpLocation->setVisible(on);
    if (rgTranType) {
        // Under this program code the group appears only if addTranType was told to show it there;
        // under any other code it is always visible.
        rgTranType->setVisible(tranTypeInAccountsEdition_ || CurrentProgCode != QLatin1String("MOLVOA"));
        rgTranType->setReadOnlyState(Header().State() != DataSetState::Insert);
    }
}

void TI_DocEntryForm::lkpLocationChanged() {
    const QVariant key = lkpLocation->keyValue();
    // A cleared box keeps the last location in LocKey1, so new lines never get an empty one from
    // here.
    if (key.isValid() && !key.isNull())
        LocKey1 = key.toInt();
}

// The base adds the line first, and the location is then written into it. Nothing is written when
// the charges page is in front, when no new line was begun, or when the screen has no location box
// or the lines have no LOCKEY.
void TI_DocEntryForm::cxbtnAddClick() {
    TI_BaseTransForm::cxbtnAddClick();
    DataSet &l = Lines();
    if (cxpgTrans->currentWidget() == cxtbsProdEntry && l.State() == DataSetState::Insert &&
        l.FindField(QStringLiteral("LOCKEY")) && side_.withLocationBox) {
        // The guard has to be alive while LOCKEY is written, so the two statements must stay
        // together in this block.
        ivrules::Detach quiet(l, {"LOCKEY"});
        l.FieldByName(QStringLiteral("LOCKEY")).SetAsInteger(LocKey1);
    }
}

// ---- searches
// ------------------------------------------------------------------------------------------------------

QString TI_DocEntryForm::pickParty() {
    // An empty result covers both a document that is not being edited and a cancelled search, so
    // callers need only one test.
    if (!editing())
        return {};
    QString sql;
    dmAccounts->OpenCodeFilterAC(QStringLiteral("H"), sql, side_.partyCode);
    QVariant code;
    if (!TSearchExForm::OpenSearch(QStringLiteral("acmaster"), sql, QStringLiteral("ac_code"), code,
                                   QStringLiteral("ac_name"), side_.memory, side_.partyMemoryKey, true) ||
        !code.isValid())
        return {};
    return code.toString().trimmed();
}

void TI_DocEntryForm::PartySearch() {
    const QString code = pickParty();
    if (code.isEmpty())
        return;
    DataSet &h = Header();
    // The search dialog has run in between, so the header's state is looked at again before the
    // write.
    if (!h.IsEditing())
        h.Edit();
    h.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code);
}

// The company setting wins when the screen asks for it; otherwise the screen's own fixed quantity
// is used.
double TI_DocEntryForm::chosenQuantity() const {
    return side_.defaultQuantity ? double(iv().Shared().SettingInt("DEFAULTQUANTITY")) : side_.chosenQuantity;
}

// Typed, searched and picked products all come through here. While taking_ is up, onLineEvent
// ignores the product codes written to the lines; without it each one would queue another lookup.
void TI_DocEntryForm::takeProducts(const QList<qint32> &keys, qint32 locKey, double quantity) {
    Taking taking(taking_);
    cxgrdProdEntry->closeCellEditor();  // its text would land on the line the products leave current
    iv().TakeChosenProducts(Family(), keys, locKey, quantity);
}

void TI_DocEntryForm::ProductSearch() {
    if (!editing())
        return;
    // A screen may supply its own query. In the standard one the cost column appears only if the
    // screen wants it and the user may view costs.
    const QString sql =
        side_.productSql ? side_.productSql()
                         : iv().ProductSearchSQL(side_.productSearch, 0, side_.costColumn && CanViewCost());
    QList<qint32> keys;
    if (side_.multiPick) {
        QVector<int> chosen(50, 0);
        if (!TSearchExForm::GetCodeFromQuery_Ex(sql, QStringLiteral("PRODKEY"), AcctDataConnection(), chosen,
                                                QString(), side_.memory, side_.productMemoryKey))
            return;
        // Slot 0 holds the number of keys chosen and the keys start at slot 1: 3, 11, 12, 15 gives
        // products 11, 12 and 15. With 50 slots at most 49 keys fit, and the second test stops the
        // loop there.
        for (int i = 1; i <= chosen.value(0) && i < chosen.size(); ++i) keys << chosen.at(i);
    } else {
        QVariant key;
        if (!TSearchExForm::OpenSearch(QStringLiteral("i_product"), sql, QStringLiteral("PRODKEY"), key,
                                       QString(), side_.memory, side_.productMemoryKey) ||
            !key.isValid() || key.toInt() <= 0)
            return;
        keys << key.toInt();
    }
    // Screens without a location box pass 0 as the location instead of LocKey1.
    takeProducts(keys, side_.withLocationBox ? LocKey1 : 0, chosenQuantity());
    cxgrdProdEntry->setFocus();
}

// An empty code, or one that names no product, leads to the search. Otherwise the product found is
// taken into the lines.
void TI_DocEntryForm::ProductCodeTyped() {
    DataSet &l = Lines();
    const QString typed = text(l, "PRODCODE").trimmed();
    const qint32 key = typed.isEmpty() ? 0 : iv().ProductOfTypedCode(typed, side_.refuseKits);
    if (key <= 0) {
        // Must stay alive until ProductSearch returns, so it is a named local and not a temporary.
        const TSearchTyped start(typed);  // the search goes on from what was typed
        ProductSearch();
        return;
    }
    // The line already holds this product, so taking it again would only overwrite what was
    // entered.
    if (l.FieldByName(QStringLiteral("PRODKEY")).AsInteger() == key)
        return;
    takeProducts({key}, side_.withLocationBox ? LocKey1 : 0, chosenQuantity());
}

// Unlike the search, this keeps the quantity already on the current line and passes no location.
void TI_DocEntryForm::ProductPicked(qint32 prodKey) {
    takeProducts({prodKey}, 0, Lines().FieldByName(QStringLiteral("QUANTITY")).AsFloat());
}

void TI_DocEntryForm::JobSearch(bool charges) {
    // The same search serves both grids; the flag picks the dataset the job is written to.
    DataSet *ds = (charges ? dsChargesEntry : dsDetEntry).GetDataSet();
    if (!ds || !editing())
        return;
    // For charges the two switches are always false and true, whatever the screen says; for
    // product lines both follow jobWithoutDept.
    ivui::pickRowJob(*ds, side_.jobWithoutDept && !charges, charges || side_.jobWithoutDept,
                     charges ? QStringLiteral("Invoice") : side_.memory);
}

void TI_DocEntryForm::CostCentrePick() {
    if (editing())
        ivui::pickLineCostCentre(Lines(), this);
}

// ---- spreadsheet and tax
// ----------------------------------------------------------------------------------------------

void TI_DocEntryForm::ExportLines() {
    // The export service may not be set, in which case nothing is prepared either.
    if (!AccountsServices.ShowExcelExport)
        return;
    iv().ExportDocumentLines(Family());
    // The number the header holds: for a new document the one it is expected to take.
    DataSet &h = Header();
    // With no document open the title ends after the word Export.
    const QString number =
        h.Active() && !h.IsEmpty() ? h.FieldByName(QLatin1String(Family().number)).AsString() : QString();
    AccountsServices.ShowExcelExport(QStringLiteral("Export ") + number);
}

void TI_DocEntryForm::ImportLines() {
    // The tests run from left to right, so the import dialog opens only while a document is being
    // edited and the service is set. A false answer from it ends the import.
    if (!editing() || !AccountsServices.ImportFromExcel || !AccountsServices.ImportFromExcel())
        return;
    WaitCursor wait;
    iv().ImportDocumentLines(Family(), side_.withLocationBox ? LocKey1 : 0, side_.spreadsheetTax);
    // The table is closed only after the lines have been taken into the document.
    dmAccounts->MemTable.Close();
}

void TI_DocEntryForm::ApplyTaxCodeBelow() {
    if (!editing())
        return;
    iv().ApplyTaxCodeBelow(Family());
}

// ---- the line grid's events
// -------------------------------------------------------------------------------------------

void TI_DocEntryForm::onLineEvent(DataEvent event, Field *field) {
    // Lets through only a change of PRODCODE on a line being edited, and not one made by
    // takeProducts.
    if (taking_ || event != DataEvent::RecordChanged || !field ||
        field->FieldName() != QLatin1String("PRODCODE"))
        return;
    DataSet &l = Lines();
    if (!l.IsEditing())
        return;
    // A typed code: the product it names, else the search.
    const QString code = field->AsString().trimmed();
    const qint32 shown = l.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
    // Skips a code that already belongs to the line's product, ignoring case and outer spaces:
    // "ab12" typed over "AB12" starts no new lookup.
    if (shown > 0 &&
        iv().Shared().GetProdCodeFromProdKey(shown).trimmed().compare(code, Qt::CaseInsensitive) == 0)
        return;
    // Queued so that the field change finishes first; the handler may open a dialog and alter
    // lines, which must not happen inside the dataset's own event.
    QMetaObject::invokeMethod(
        this, [this] { RunHandler([this] { ProductCodeTyped(); }); }, Qt::QueuedConnection);
}

// A true result means the key was used here, and false leaves it to the grid. With no current cell
// or a closed dataset no key is used.
bool TI_DocEntryForm::onGridKey(QKeyEvent *event) {
    DataSet &l = Lines();
    const QModelIndex at = cxgrdProdEntry->view()->currentIndex();
    const GridColumn *column = at.isValid() ? cxgrdProdEntry->model()->columnAt(at.column()) : nullptr;
    if (!column || !l.Active())
        return false;
    const QString field = column->fieldName;
    // F4 opens the search only while the job is empty. The editing test is left to JobSearch, so
    // when browsing the key is used up without effect.
    if (event->key() == Qt::Key_F4 && field == QLatin1String("JOB_NO") &&
        text(l, "JOB_NO").trimmed().isEmpty()) {
        RunHandler([this] { JobSearch(false); });
        return true;
    }
    if (event->key() == Qt::Key_F4 && field == QLatin1String("CCKEY") &&
        l.FieldByName(QStringLiteral("CCKEY")).AsInteger() <= 0) {
        RunHandler([this] { CostCentrePick(); });
        return true;
    }
    // Clears just the focused field, where onChargesKey clears the job along with the department.
    // The line is put into edit first if needed.
    if (event->key() == Qt::Key_Delete &&
        (field == QLatin1String("DEPTCODE") || field == QLatin1String("JOB_NO")) && editing()) {
        RunHandler([&l, field] {
            if (!l.IsEditing())
                l.Edit();
            l.FieldByName(field).Clear();
        });
        return true;
    }
    // Enter on the code of a line that names no product opens the search; Tab leaves the lines.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        field == QLatin1String("PRODCODE") && l.IsEditing() &&
        l.FieldByName(QStringLiteral("PRODKEY")).AsInteger() <= 0 &&
        text(l, "PRODCODE").trimmed().isEmpty()) {
        RunHandler([this] { ProductSearch(); });
        return true;
    }
    return false;
}

bool TI_DocEntryForm::onChargesKey(QKeyEvent *event) {
    DataSet *c = dsChargesEntry.GetDataSet();
    const QModelIndex at = cxgrdChargesEntry->view()->currentIndex();
    const GridColumn *column = at.isValid() ? cxgrdChargesEntry->model()->columnAt(at.column()) : nullptr;
    // Only Delete on the department column of a document being edited is handled; every other key
    // goes on to the grid.
    if (!c || !c->Active() || !column || event->key() != Qt::Key_Delete ||
        column->fieldName != QLatin1String("DEPTCODE") || !editing())
        return false;
    // A charge's job belongs to its department: Delete clears both.
    RunHandler([c] {
        if (!c->IsEditing())
            c->Edit();
        c->FieldByName(QStringLiteral("DEPTCODE")).Clear();
        // JOB_NO is looked up with FindField because the charges dataset may lack it; the
        // department is cleared either way.
        if (Field *job = c->FindField(QStringLiteral("JOB_NO")))
            job->Clear();
    });
    return true;
}

bool TI_DocEntryForm::eventFilter(QObject *watched, QEvent *event) {
    // Enter in an empty party box opens the party search.
    if (watched == cxdbbtnAcCodeH && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A box with text, or a read-only one, leaves Enter to the base. When the search opens,
        // the key is consumed so that it does not also act as ordinary input.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && cxdbbtnAcCodeH->text().trimmed().isEmpty() &&
            !cxdbbtnAcCodeH->isReadOnly()) {
            RunHandler([this] { PartySearch(); });
            return true;
        }
    }
    return TI_BaseTransForm::eventFilter(watched, event);
}
