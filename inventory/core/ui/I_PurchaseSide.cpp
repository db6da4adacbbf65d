#include "I_PurchaseSide.h"

#include "I_SearchForm.h"

#include "inventory/core/IvDocuments.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Main.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using ivpurchase::opened;

namespace {

TI_DataModule &iv() {
    return *I_DataModule;
}

TI_LkpDataModule &lk() {
    return *I_LkpDataModule;
}

QString text(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsString();
}

QFormLayout *formOf(QWidget *box) {
    return qobject_cast<QFormLayout *>(box->layout());
}

template <class T>
T *named(T *w, const char *name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

void setRowVisible(QWidget *field, bool on) {
    field->setVisible(on);
    if (auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout()))
        if (QWidget *label = form->labelForField(field))
            label->setVisible(on);
}

}  // namespace

DBRadioGroup *ivpurchase::headerChoice(QWidget *box, DataSource &source, const char *name, const char *field,
                                       const QString &caption,
                                       std::initializer_list<std::pair<const char *, QVariant>> items) {
    auto *g = named(new DBRadioGroup(QString(), box), name);
    g->setDataSource(&source);
    g->setDataField(QLatin1String(field));
    for (const auto &[text, value] : items) g->addItem(QLatin1String(text), value);
    formOf(box)->addRow(caption, g);
    return g;
}

// ---- the shared frame
// --------------------------------------------------------------------------------------------

TI_PurchaseSideForm::TI_PurchaseSideForm(QWidget *parent) : TI_BaseTransForm(parent) {
    lblCustomer->setText(SupplierCaption.isEmpty() ? QStringLiteral("Supplier") : SupplierCaption);
    setRowVisible(cxdblkpPriceType, false);
    lblSupplierName = named(new QLabel(cxgrpHD2), "lblSupplierName");
    lblSupplierName->setMinimumWidth(160);
    btnNewCust = named(new QToolButton(cxgrpHD2), "btnNewCust");
    btnNewCust->setText(QStringLiteral("+"));
    btnNewCust->setToolTip(QStringLiteral("Create new supplier"));
    auto *party = new QHBoxLayout;
    party->addWidget(lblSupplierName, 1);
    party->addWidget(btnNewCust);
    formOf(cxgrpHD2)->insertRow(1, QString(), party);
    connect(btnNewCust, &QToolButton::clicked, this, [this] {
        RunHandler([this] {
            if (MainForm)
                MainForm->CreateForm(QStringLiteral("TSupplierForm"), this, QStringLiteral("C"));
        });
    });
    connect(cxdbbtnAcCodeH, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { SupplierSearch(); }); });
    cxdbbtnAcCodeH->installEventFilter(this);

    // ---- the strip above the grid: downloads, location, spreadsheet
    QWidget *strip = named(new QWidget(cxtbsProdEntry), "pnlPurchaseStrip");
    stripLayout_ = new QHBoxLayout(strip);
    stripLayout_->setContentsMargins(2, 2, 2, 2);
    lblDownload = named(new QLabel(QStringLiteral("Download >"), strip), "lblDownload");
    lblDownload->hide();
    stripLayout_->addWidget(lblDownload);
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
    Import1 = SpreadsheetPopup->addAction(QStringLiteral("Import"));
    btnSpreadsheet->setMenu(SpreadsheetPopup);
    stripLayout_->addWidget(btnSpreadsheet);
    connect(Export1, &QAction::triggered, this, [this] { RunHandler([this] { ExportLines(); }); });
    connect(Import1, &QAction::triggered, this, [this] { RunHandler([this] { ImportLines(); }); });
    connect(SpreadsheetPopup, &QMenu::aboutToShow, this,
            [this] { Import1->setEnabled(btnSave->isEnabled()); });
    qobject_cast<QVBoxLayout *>(cxtbsProdEntry->layout())->insertWidget(0, strip);

    lblKeys = named(
        new QLabel(QStringLiteral("F3 - Transactions  F5 - QuickInfo  F12 - Scan Barcode   F6 - Reminder"),
                   cxgrpTotal),
        "lblKeys");
    qobject_cast<QGridLayout *>(cxgrpTotal->layout())->addWidget(lblKeys, 2, 0, 1, 8);

    ApplySameTax1 = PopupMenu->addAction(QStringLiteral("Apply same Tax Code to all below"));
    ApplySameTax1->setObjectName(QStringLiteral("ApplySameTax1"));
    connect(ApplySameTax1, &QAction::triggered, this,
            [this] { RunHandler([this] { ApplyTaxCodeBelow(); }); });
    connect(PopupMenu, &QMenu::aboutToShow, this,
            [this] { ApplySameTax1->setEnabled(btnSave->isEnabled()); });

    // ---- line grid keys and buttons
    cxgrdProdEntry->onKeyDown = [this](QKeyEvent *e) { return onGridKey(e); };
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
    lineLink_.onEvent = [this](DataEvent event, Field *field) { onLineEvent(event, field); };
    // The supplier's name follows its code.
    headerLink_.onEvent = [this](DataEvent event, Field *field) {
        if ((event == DataEvent::RecordChanged && field && field->FieldName() == QLatin1String("AC_CODE")) ||
            event == DataEvent::Scrolled || event == DataEvent::ActiveChanged)
            showSupplierName();
    };
}

TI_PurchaseSideForm::~TI_PurchaseSideForm() {
    lineLink_.SetSource(nullptr);
    headerLink_.SetSource(nullptr);
}

void TI_PurchaseSideForm::SetPurchaseSide(const TIvDocScreen &document, const TIvPurchaseSide &side) {
    SetDocument(document);
    side_ = side;
    lineLink_.SetSource(&dsDetEntry);
    headerLink_.SetSource(&dsEntry);
    btnSpreadsheet->setVisible(side.withSpreadsheet && bool(AccountsServices.ShowExcelExport));
    for (QWidget *w : std::initializer_list<QWidget *>{lblLocation, lkpLocation}) w->setVisible(false);
    lkpLocation->setListSource(&opened(lk().cdsLocL), QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
}

namespace {

GridColumn &column(DataGrid *grid, const char *field, const QString &caption, ColumnEditor editor,
                   bool readOnly) {
    GridColumn &c = grid->addColumn(QLatin1String(field), caption);
    c.editor = editor;
    c.readOnly = readOnly;
    return c;
}

}  // namespace

GridColumn &TI_PurchaseSideForm::lineColumn(const char *field, const QString &caption, ColumnEditor editor,
                                            bool readOnly) {
    return column(cxgrdProdEntry, field, caption, editor, readOnly);
}

GridColumn &TI_PurchaseSideForm::chargeColumn(const char *field, const QString &caption, ColumnEditor editor,
                                              bool readOnly) {
    return column(cxgrdChargesEntry, field, caption, editor, readOnly);
}

QPushButton *TI_PurchaseSideForm::downloadButton(const char *name, const QString &caption) {
    auto *b = named(new QPushButton(caption, lblDownload->parentWidget()), name);
    setTag(b, -1);
    b->setAutoDefault(false);
    stripLayout_->insertWidget(stripLayout_->indexOf(lblDownload) + 1 +
                                   lblDownload->parentWidget()->findChildren<QPushButton *>().size() - 1,
                               b);
    lblDownload->show();
    return b;
}

bool TI_PurchaseSideForm::editing() const {
    DataSet &h = Header();
    return h.Active() && h.IsEditing();
}

void TI_PurchaseSideForm::FormCreate() {
    TI_BaseTransForm::FormCreate();
    const bool tax = IsTaxEnabled;
    cxgrdProdEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax);
    cxgrdChargesEntry->setColumnVisible(QStringLiteral("TAX_CODE"), tax);
    ApplySameTax1->setVisible(tax);
    btnNewCust->setVisible(CanViewForm(111, QStringLiteral("AC")));
}

void TI_PurchaseSideForm::FormShow() {
    iv().OpenInvAcMasL(QStringLiteral("H"));
    opened(lk().cdsProdTransL);
    SetupEntryFields();
    // The per-user default location, else the settings' location, else the first of the list.
    QString stored;
    AccessCompanySetting(Document().locSection, QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), stored);
    bool ok = false;
    qint32 loc = stored.toInt(&ok);
    DataSet &locations = opened(lk().cdsLocL);
    if (!ok || loc < 0 || !locations.Locate(QStringLiteral("LOCKEY"), loc)) {
        loc = iv().SettingInt("LOCKEY");
        if (!locations.Locate(QStringLiteral("LOCKEY"), loc)) {
            locations.First();
            loc = locations.IsEmpty() ? 1 : locations.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
        }
    }
    lkpLocation->reloadList();
    lkpLocation->setKeyValue(loc);
    LocKey1 = loc;
    const bool editDesc = iv().SettingText("ALLOW_EDIT_PRODDESC") == QLatin1String("Y");
    if (GridColumn *desc = cxgrdProdEntry->columnByField(QStringLiteral("PRODDESC"))) {
        desc->readOnly = !editDesc;
        cxgrdProdEntry->columnsChanged();
    }
    TI_BaseTransForm::FormShow();
}

void TI_PurchaseSideForm::FormClose() {
    QString unused;
    AccessCompanySetting(Document().locSection, QStringLiteral("Loc#"), QString(), QString::number(LocKey1),
                         QStringLiteral("W"), unused);
    lineLink_.SetSource(nullptr);
    headerLink_.SetSource(nullptr);
    TI_BaseTransForm::FormClose();
}

void TI_PurchaseSideForm::SetupEntryFields() {
    const TIvTranControl ctrl = IvTranControl(TranCode());
    bool any = false;
    for (int i = 0; i < 5; ++i) {
        const bool on = ctrl.fieldVisible[i];
        lblUFld[i]->setVisible(on);
        cxdbtxtUFld[i]->setVisible(on);
        if (!ctrl.fieldCaption[i].isEmpty())
            lblUFld[i]->setText(ctrl.fieldCaption[i]);
        any = any || on;
    }
    cxgrpUFlds->setVisible(any);
    const bool dept = side_.withDeptJob && JobAllocationEnabled && ctrl.showDept;
    const bool job = dept && ctrl.showJob;
    cxgrdProdEntry->setColumnVisible(QStringLiteral("DEPTCODE"), dept);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("JOB_NO"), job);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("CCKEY"), side_.withCostCentre && job && LCModuleEnabled);
    cxgrdProdEntry->setColumnVisible(QStringLiteral("EXPIRYDATE"),
                                     side_.withExpiry && iv().SettingInt("SHOWEXPIRYDATE") == 1);
}

void TI_PurchaseSideForm::dsEntryStateChange() {
    TI_BaseTransForm::dsEntryStateChange();
    if (!lkpLocation)
        return;
    const bool on = side_.withLocationBox && editing();
    lblLocation->setVisible(on);
    lkpLocation->setVisible(on);
}

void TI_PurchaseSideForm::DocumentShown() {
    TI_BaseTransForm::DocumentShown();
    showSupplierName();
}

void TI_PurchaseSideForm::showSupplierName() {
    DataSet &h = Header();
    lblSupplierName->setText(h.Active() && !h.IsEmpty() ? dmAccounts->GetAcName(text(h, "AC_CODE").trimmed())
                                                        : QString());
}

void TI_PurchaseSideForm::lkpLocationChanged() {
    const QVariant key = lkpLocation->keyValue();
    if (key.isValid() && !key.isNull())
        LocKey1 = key.toInt();
}

void TI_PurchaseSideForm::cxbtnAddClick() {
    TI_BaseTransForm::cxbtnAddClick();
    DataSet &l = Lines();
    if (cxpgTrans->currentWidget() == cxtbsProdEntry && l.State() == DataSetState::Insert &&
        l.FindField(QStringLiteral("LOCKEY")) && side_.withLocationBox) {
        Field &loc = l.FieldByName(QStringLiteral("LOCKEY"));
        const auto rule = std::exchange(loc.OnValidate, nullptr);
        loc.SetAsInteger(LocKey1);
        loc.OnValidate = rule;
    }
}

void TI_PurchaseSideForm::cxbtnDelClick() {
    TI_BaseTransForm::cxbtnDelClick();
}

// ---- searches
// ------------------------------------------------------------------------------------------------------

void TI_PurchaseSideForm::SupplierSearch() {
    QString sql;
    dmAccounts->OpenCodeFilterAC(QStringLiteral("H"), sql, side_.partyCode);
    QVariant code;
    if (!TSearchExForm::OpenSearch(QStringLiteral("acmaster"), sql, QStringLiteral("ac_code"), code,
                                   QStringLiteral("ac_name"), side_.memory, side_.supplierMemoryKey, true) ||
        !code.isValid() || code.toString().trimmed().isEmpty())
        return;
    DataSet &h = Header();
    if (!h.IsEditing())
        h.Edit();
    h.FieldByName(QStringLiteral("AC_CODE")).SetAsString(code.toString().trimmed());
}

void TI_PurchaseSideForm::ProductSearch() {
    if (!editing())
        return;
    const QString sql = iv().ProductSearchSQL(side_.productSearch, 0, CanViewForm(525, QStringLiteral("IV")));
    QList<qint32> keys;
    if (side_.multiPick) {
        QVector<int> chosen(50, 0);
        if (!TSearchExForm::GetCodeFromQuery_Ex(sql, QStringLiteral("PRODKEY"), AcctDataConnection(), chosen,
                                                QString(), side_.memory, side_.productMemoryKey))
            return;
        for (int i = 1; i <= chosen.value(0) && i < chosen.size(); ++i) keys << chosen.at(i);
    } else {
        QVariant key;
        if (!TSearchExForm::OpenSearch(QStringLiteral("i_product"), sql, QStringLiteral("PRODKEY"), key,
                                       QString(), side_.memory, side_.productMemoryKey) ||
            !key.isValid() || key.toInt() <= 0)
            return;
        keys << key.toInt();
    }
    taking_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{taking_};
    iv().TakeChosenProducts(Family(), keys, side_.withLocationBox ? LocKey1 : 0, side_.chosenQuantity);
    cxgrdProdEntry->setFocus();
}

void TI_PurchaseSideForm::ProductCodeTyped() {
    DataSet &l = Lines();
    const QString typed = text(l, "PRODCODE").trimmed();
    const qint32 key = typed.isEmpty() ? 0 : iv().ProductOfTypedCode(typed, side_.refuseKits);
    if (key <= 0) {
        ProductSearch();
        return;
    }
    if (l.FieldByName(QStringLiteral("PRODKEY")).AsInteger() == key)
        return;
    taking_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{taking_};
    iv().TakeChosenProducts(Family(), {key}, side_.withLocationBox ? LocKey1 : 0, side_.chosenQuantity);
}

void TI_PurchaseSideForm::ProductPicked(qint32 prodKey) {
    taking_ = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{taking_};
    iv().TakeChosenProducts(Family(), {prodKey}, 0,
                            Lines().FieldByName(QStringLiteral("QUANTITY")).AsFloat());
}

void TI_PurchaseSideForm::JobSearch(bool charges) {
    DataSet *ds = (charges ? dsChargesEntry : dsDetEntry).GetDataSet();
    if (!ds || !ds->Active() || !editing())
        return;
    const QString dept = text(*ds, "DEPTCODE").trimmed();
    if (dept.isEmpty())
        return;
    QVariant job;
    if (!TSearchExForm::GetCodeFromQuery(TI_DataModule::JobSearchSql(dept, charges), QStringLiteral("JOB_NO"),
                                         AcctDataConnection(), job, QStringLiteral("Description"),
                                         charges ? QStringLiteral("Invoice") : side_.memory,
                                         QStringLiteral("7"), false, true) ||
        !job.isValid() || job.toString().isEmpty())
        return;
    if (!ds->IsEditing())
        ds->Edit();
    ds->FieldByName(QStringLiteral("JOB_NO")).SetAsString(job.toString());
}

void TI_PurchaseSideForm::CostCentrePick() {
    DataSet &l = Lines();
    if (!l.Active() || !editing())
        return;
    const QString job = text(l, "JOB_NO").trimmed();
    if (job.isEmpty())
        return;
    const qint32 key = ShowInvSearchKey(iv().JobCostCentres(job), QStringLiteral("CCKEY"), this);
    if (key <= 0)
        return;
    if (!l.IsEditing())
        l.Edit();
    l.FieldByName(QStringLiteral("CCKEY")).SetAsInteger(key);
}

// ---- spreadsheet and tax
// ----------------------------------------------------------------------------------------------

void TI_PurchaseSideForm::ExportLines() {
    if (!AccountsServices.ShowExcelExport)
        return;
    iv().ExportDocumentLines(Family());
    AccountsServices.ShowExcelExport(QStringLiteral("Export ") + QString::number(ShownNumber()));
}

void TI_PurchaseSideForm::ImportLines() {
    if (!editing() || !AccountsServices.ImportFromExcel || !AccountsServices.ImportFromExcel())
        return;
    WaitCursor wait;
    iv().ImportDocumentLines(Family(), LocKey1, side_.spreadsheetTax);
    dmAccounts->MemTable.Close();
}

void TI_PurchaseSideForm::ApplyTaxCodeBelow() {
    if (!editing())
        return;
    iv().ApplyTaxCodeBelow(Family());
}

// ---- the line grid's events
// -------------------------------------------------------------------------------------------

void TI_PurchaseSideForm::onLineEvent(DataEvent event, Field *field) {
    if (taking_ || event != DataEvent::RecordChanged || !field ||
        field->FieldName() != QLatin1String("PRODCODE"))
        return;
    DataSet &l = Lines();
    if (!l.IsEditing())
        return;
    // A typed code: the product it names, else the search.
    const QString code = field->AsString().trimmed();
    const qint32 shown = l.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
    if (shown > 0 && iv().GetProdCodeFromProdKey(shown).trimmed().compare(code, Qt::CaseInsensitive) == 0)
        return;
    QMetaObject::invokeMethod(
        this, [this] { RunHandler([this] { ProductCodeTyped(); }); }, Qt::QueuedConnection);
}

bool TI_PurchaseSideForm::onGridKey(QKeyEvent *event) {
    DataSet &l = Lines();
    const QModelIndex at = cxgrdProdEntry->view()->currentIndex();
    const GridColumn *column = at.isValid() ? cxgrdProdEntry->model()->columnAt(at.column()) : nullptr;
    if (!column || !l.Active())
        return false;
    const QString field = column->fieldName;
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
    if (event->key() == Qt::Key_Delete &&
        (field == QLatin1String("DEPTCODE") || field == QLatin1String("JOB_NO")) && editing()) {
        RunHandler([&l, field] {
            if (!l.IsEditing())
                l.Edit();
            l.FieldByName(field).Clear();
        });
        return true;
    }
    // Leaving the code of a line that names no product opens the search.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        field == QLatin1String("PRODCODE") && l.IsEditing() &&
        l.FieldByName(QStringLiteral("PRODKEY")).AsInteger() <= 0 &&
        text(l, "PRODCODE").trimmed().isEmpty()) {
        RunHandler([this] { ProductSearch(); });
        return true;
    }
    return false;
}

bool TI_PurchaseSideForm::eventFilter(QObject *watched, QEvent *event) {
    // Enter in an empty supplier box opens the supplier search.
    if (watched == cxdbbtnAcCodeH && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && cxdbbtnAcCodeH->text().trimmed().isEmpty() &&
            !cxdbbtnAcCodeH->isReadOnly()) {
            RunHandler([this] { SupplierSearch(); });
            return true;
        }
    }
    return TI_BaseTransForm::eventFilter(watched, event);
}
