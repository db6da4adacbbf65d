/*
 * Runs a query, or copies a dataset, shows the rows in a modal dialog and hands back values of the
 * row picked. The static entry points each fill a Call, whose run() loads the rows, builds the
 * dialog, waits for the answer and remembers the user's column choices per form. The rows live in
 * two file-wide chains, not in the dialog, so the entry points can still read the chosen record
 * once the dialog is gone. The next search frees them, so values have to be read first. The chains
 * and the typed start text are shared, unlocked state.
 */
#include "accounts/core/ui/SearchEx.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/TextUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

#include "accounts/core/ui/SearchPager.h"
#include "accounts/core/ui/SearchPrint.h"

TSearchExForm *SearchExForm = nullptr;
// Borrowed, never freed here. It has to be set before OpenSearch, which throws std::logic_error
// while it is null, and the Advanced page stays empty without it.
DbConnection *TSearchExForm::AcctConnection = nullptr;
int TSearchExForm::BaseCurrencyDecimals = 2;

namespace {

// One result chain: the query, its provider and the client dataset with every row.
struct ResultChain {
    // Each member holds a raw pointer to the one declared before it: the dataset to the provider,
    // the provider to the query. The declaration order therefore matters, as members are destroyed
    // from the last to the first.
    std::unique_ptr<SqlQuery> query;
    std::unique_ptr<Provider> provider;
    std::unique_ptr<DataSet> cds;
    // Frees from the top down, so that no object is left pointing at one already gone.
    void reset() {
        cds.reset();
        provider.reset();
        query.reset();
    }
    // The reference returned is good until the next open or reset of this chain. If the query
    // fails the chain stays half built, and the callers that catch the error reset it.
    DataSet &open(DbConnection &conn, const TSearchQuery &sql) {
        reset();
        query = std::make_unique<SqlQuery>(conn);
        sql.applyTo(*query);
        provider = std::make_unique<Provider>(query.get());
        cds = std::make_unique<DataSet>(QStringLiteral("cdsSearch"));
        cds->SetProvider(provider.get());
        cds->SetReadOnly(true);
        cds->Open();
        return *cds;
    }
};

// File-wide so that the rows outlive the dialog: the entry points read the chosen record after
// run() has destroyed it. Each new search resets NormalChain, so a dataset pointer kept from an
// earlier one dangles from then on.
ResultChain NormalChain, AdvancedChain;
QString CurrentFrmName, CurrentFrmKey;
QString TypedStart;  // TSearchTyped

// run() branches on only four of these: TwoQuery shows the page tabs, MultiPick adds the tick
// column, and OneKey and Text let a query error through to the caller. A Record search is
// recognised by its source dataset, not by its kind.
enum class Kind { OneKey, TwoQuery, MultiKey, ResultSet, Text, MultiPick, Record };

// An empty answer is taken by run() to mean that nothing is remembered yet.
QString readMemory(const QString &section, const QString &name) {
    QString result;
    AccessCompanySetting(section, name, QString(), QString(), QStringLiteral("R"), result);
    return result;
}

void writeMemory(const QString &section, const QString &name, const QString &value) {
    QString result;
    AccessCompanySetting(section, name, QString(), value, QStringLiteral("W"), result);
}

bool isText(FieldType t) {
    return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo;
}

}  // namespace

// ---- column rules ------------------------------------------------------------------------------------

// Key columns (…ID, …KEY) are hidden; words that merely end in those letters are not keys.
bool TSearchExForm::IsHiddenKeyField(const QString &fieldName) {
    // The exceptions are tested first, because PAID and VALID end in ID themselves: PRODKEY and
    // custid are hidden, AMOUNT_PAID and ISVALID stay visible.
    const QString n = fieldName.toUpper();
    if (n.endsWith(QLatin1String("PAID")) || n.endsWith(QLatin1String("VALID")))
        return false;
    return n.endsWith(QLatin1String("ID")) || n.endsWith(QLatin1String("KEY"));
}

// The amount columns, matched by whole name (a part of a name such as "NET" or "RE" is not an amount).
bool TSearchExForm::IsAmountField(const QString &fieldName) {
    // TAX_AMOUNT is not in the list on purpose of the whole-name match; InitializecxGrid gives it
    // a format of its own.
    static const QStringList amounts = {QStringLiteral("AMOUNT"), QStringLiteral("FC_AMOUNT"),
                                        QStringLiteral("RENT"),   QStringLiteral("PRICE"),
                                        QStringLiteral("TOTAL"),  QStringLiteral("NET_AMOUNT")};
    return amounts.contains(fieldName.trimmed(), Qt::CaseInsensitive);
}

// ---- dialog ------------------------------------------------------------------------------------------

TSearchExForm::TSearchExForm(QWidget *parent) : QDialog(parent ? parent : QApplication::activeWindow()) {
    setObjectName(QStringLiteral("SearchExForm"));
    setWindowTitle(QStringLiteral("Search "));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    lblDefaultColumn = new QLabel(QStringLiteral("Default Column"), this);
    SelectCBox = new QComboBox(this);
    SelectCBox->setObjectName(QStringLiteral("SelectCBox"));
    lblSearchableColumns = new QLabel(QStringLiteral("Searchable Columns:"), this);
    icbFindFilterColumns = new QComboBox(this);
    icbFindFilterColumns->setObjectName(QStringLiteral("icbFindFilterColumns"));
    cbFiltered = new QCheckBox(QStringLiteral("Filtered"), this);
    cbFiltered->setObjectName(QStringLiteral("cbFiltered"));
    cbFiltered->setChecked(true);
    cbUseExtendedSyntax = new QCheckBox(QStringLiteral("Extended"), this);
    cbUseExtendedSyntax->setObjectName(QStringLiteral("cbUseExtendedSyntax"));
    top->addWidget(lblDefaultColumn);
    top->addWidget(SelectCBox);
    top->addWidget(lblSearchableColumns);
    top->addWidget(icbFindFilterColumns, 1);
    top->addWidget(cbFiltered);
    top->addWidget(cbUseExtendedSyntax);
    layout->addLayout(top);

    cxPgSearch = new QTabWidget(this);
    cxPgSearch->setObjectName(QStringLiteral("cxPgSearch"));
    cxTabSheet1 = new QWidget(cxPgSearch);
    cxTabSheet2 = new QWidget(cxPgSearch);
    cxgrdSearch = new DataGrid(cxTabSheet1);
    cxgrdSearch->setObjectName(QStringLiteral("cxgrdSearch"));
    cxGrdAdv = new DataGrid(cxTabSheet2);
    cxGrdAdv->setObjectName(QStringLiteral("cxGrdAdv"));
    (new QVBoxLayout(cxTabSheet1))->addWidget(cxgrdSearch);
    (new QVBoxLayout(cxTabSheet2))->addWidget(cxGrdAdv);
    cxPgSearch->addTab(cxTabSheet1, QStringLiteral("Normal"));
    cxPgSearch->addTab(cxTabSheet2, QStringLiteral("Advanced"));
    layout->addWidget(cxPgSearch, 1);
    // Both grids are read-only, but only the Normal one shows a find panel; the filter, syntax and
    // column boxes above act on that grid alone.
    for (DataGrid *g : {cxgrdSearch, cxGrdAdv}) {
        g->setEditable(false);
        g->setFindPanelVisible(g == cxgrdSearch);
        g->setIncrementalSearch(true);
        g->findMru().setMaxCount(1);
    }
    cxgrdSearch->setDataSource(&dsSrch);
    cxGrdAdv->setDataSource(&dsAdvSrch);
    // The pager keeps to the Normal grid, so it is made after it. As a member it is also destroyed
    // before the grid, which Qt deletes later as a child widget.
    pager_ = std::make_unique<TSearchPager>(*cxgrdSearch);

    auto *bottom = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    cxbtnOK = new QPushButton(QStringLiteral("&Ok"), this);
    cxbtnOK->setObjectName(QStringLiteral("cxbtnOK"));
    cxbtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cxbtnCancel->setObjectName(QStringLiteral("cxbtnCancel"));
    // Push buttons in a QDialog are auto-default and would answer Enter themselves; here Enter
    // belongs to eventFilter.
    for (QPushButton *b : {btnPrint, btnExport, cxbtnOK, cxbtnCancel}) b->setAutoDefault(false);
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnExport);
    bottom->addStretch();
    bottom->addWidget(cxbtnOK);
    bottom->addWidget(cxbtnCancel);
    layout->addLayout(bottom);

    // clicked and activated come from the user only, so code that changes these boxes has to call
    // the handler itself, as BuildDefaultColumns does. currentIndexChanged also fires when code
    // changes the index.
    connect(cbFiltered, &QCheckBox::clicked, this, [this] { cbFilteredClick(); });
    connect(cbUseExtendedSyntax, &QCheckBox::clicked, this, [this] { cbUseExtendedSyntaxClick(); });
    connect(SelectCBox, &QComboBox::activated, this, [this] { SelectCBoxCloseUp(); });
    connect(icbFindFilterColumns, &QComboBox::currentIndexChanged, this,
            [this] { icbFindFilterColumnsChange(); });
    connect(cxPgSearch, &QTabWidget::currentChanged, this, [this] { cxPgSearchChange(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(cxbtnOK, &QPushButton::clicked, this, [this] { cxbtnOKClick(); });
    connect(cxbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxgrdSearch, &DataGrid::rowDoubleClicked, this, [this] { cxbtnOKClick(); });
    connect(cxGrdAdv, &DataGrid::rowDoubleClicked, this, [this] { cxbtnOKClick(); });
    // On the application, not on the dialog, so that keys are seen before the focused editor or
    // grid can use them up. eventFilter then has to sort out the keys of other windows.
    qApp->installEventFilter(this);

    cxPgSearch->setCurrentIndex(0);
    icbFindFilterColumns->clear();
}

TSearchExForm::~TSearchExForm() {
    qApp->removeEventFilter(this);
    // run() has normally cleared the pointer by now; the test keeps a dialog from wiping a pointer
    // that belongs to another one.
    if (SearchExForm == this)
        SearchExForm = nullptr;
}

bool TSearchExForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    // A key that a widget ignores is offered to its parents too, and the filter sees it each time;
    // taking it at the focus widget only handles it once. The window test leaves alone keys meant
    // for a window of its own, such as a message box or an open drop-down list.
    if (!w || w != QApplication::focusWidget() || w->window() != this)
        return QDialog::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
        cxbtnOKClick();
        return true;
    }
    if (ke->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    // From the boxes and the find panel of the Normal page, Tab jumps straight to the rows. Once a
    // table has the focus, Tab keeps its usual meaning.
    if (ke->key() == Qt::Key_Tab && cxPgSearch->currentIndex() == 0 && !qobject_cast<QTableView *>(w)) {
        cxgrdSearch->view()->setFocus();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

DataGrid *TSearchExForm::ActiveGrid() const {
    return cxPgSearch->currentIndex() == 1 ? cxGrdAdv : cxgrdSearch;
}

// Null is possible on both pages: on Advanced when its query was not run or failed, on Normal once
// run() has detached dsSrch. run() therefore asks before it detaches.
DataSet *TSearchExForm::ActiveResult() const {
    return cxPgSearch->currentIndex() == 1 ? AdvancedChain.cds.get() : dsSrch.GetDataSet();
}

// The grid's filter setting alone does not reread anything from the server, so the pager is told
// to query again; the other two find settings do the same.
void TSearchExForm::cbFilteredClick() {
    cxgrdSearch->setFindFiltering(cbFiltered->isChecked());
    pager_->Requery();
}

void TSearchExForm::cbUseExtendedSyntaxClick() {
    cxgrdSearch->setFindExtendedSyntax(cbUseExtendedSyntax->isChecked());
    pager_->Requery();
}

void TSearchExForm::SelectCBoxCloseUp() {
    // FieldList1 runs parallel to the box: entry i of the box is field i of the list, so both must
    // be filled together.
    const int i = SelectCBox->currentIndex();
    DataSet *ds = dsSrch.GetDataSet();
    if (i < 0 || i >= FieldList1.size() || !ds)
        return;
    sortedfield = FieldList1[i];
    // With paged rows the client holds only part of the result, and sorting that part would give a
    // wrong order; the sort is passed to the pager instead. A result read whole is sorted by an
    // index here.
    if (pager_->Paged()) {
        pager_->SetSortField(sortedfield);  // the server's order
    } else {
        try {
            ds->SetIndexFieldNames(sortedfield);
        } catch (const std::exception &) {
            // a field the dataset cannot sort by leaves the query order
        }
    }
    cxgrdSearch->moveColumnToFront(sortedfield);
}

void TSearchExForm::icbFindFilterColumnsChange() {
    // The index is -1 while the box is empty, for instance after clear().
    const int i = icbFindFilterColumns->currentIndex();
    if (i < 0)
        return;
    // Kept for run(), which stores it as the PSI# setting when the user presses OK.
    AItemIndex = i;
    cxgrdSearch->setFindColumns(icbFindFilterColumns->itemData(i).toStringList());
    pager_->Requery();
}

void TSearchExForm::cxPgSearchChange() {
    if (cxPgSearch->currentIndex() != 1) {
        // The data source lets go before the chain is freed, otherwise the grid would still be
        // reading a deleted dataset. Coming back to the page runs the query afresh.
        dsAdvSrch.SetDataSet(nullptr);
        AdvancedChain.reset();
        return;
    }
    DbConnection *conn = AcctConnection;
    if (!conn || FDvsql.isEmpty())
        return;
    try {
        DataSet &adv = AdvancedChain.open(*conn, FDvsql);
        // Takes over the sort column of the Normal page. The second query need not return that
        // column, so a failure is swallowed here and the rows stay in query order; the outer catch
        // would throw the whole result away.
        if (!sortedfield.isEmpty()) {
            try {
                adv.AddIndex(QStringLiteral("idxSearch"), sortedfield);
                adv.SetIndexName(QStringLiteral("idxSearch"));
            } catch (const std::exception &) {
            }
        }
        dsAdvSrch.SetDataSet(&adv);
        InitializecxGrid(*cxGrdAdv, adv, false);
    } catch (const std::exception &e) {
        // Same order as when leaving the page: detach first, then free.
        dsAdvSrch.SetDataSet(nullptr);
        AdvancedChain.reset();
        MessageDlg(exceptionText(e), mtError, mbOK);
    }
}

void TSearchExForm::cxbtnOKClick() {
    // What is typed in the find box is searched first; then the row highlighted is the one taken, and
    // with no row shown (nothing ticked either) there is nothing to take.
    DataGrid *grid = ActiveGrid();
    grid->setFindText(grid->findEdit()->text());
    DataSet *result = ActiveResult();
    const int row = grid->currentRecNo();
    if (row <= 0 && grid->checkedRecNos().isEmpty())
        return;
    // The entry points read the dataset's current record, not the grid's, so the two are brought
    // together before the dialog closes.
    if (row > 0 && result && result->RecNo() != row)
        result->SetRecNo(row);
    // Zero means no limit. GetCodeFromQuery_Ex sets it to the room in the caller's array and
    // relies on this check when it copies the ticked rows. The dialog stays open, so rows can be
    // unticked.
    if (maxTicked_ > 0 && cxgrdSearch->checkedRecNos().size() > maxTicked_) {
        MessageDlg(QStringLiteral("Select at most %1 rows at a time.").arg(maxTicked_), mtWarning, mbOK);
        return;
    }
    accept();
}

void TSearchExForm::btnPrintClick() {
    PreviewGridPrint(*ActiveGrid(),
                     cxPgSearch->currentIndex() == 1 ? QStringLiteral("Search List - Advanced")
                                                     : QStringLiteral("Search List"),
                     this);
}

void TSearchExForm::btnExportClick() {
    const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Search List"),
                                                      QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // "Stock" becomes "Stock.xlsx", while "Stock.XLSX" is kept as typed.
    const QString file =
        path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".xlsx");
    try {
        ActiveGrid()->exportToXlsx(file);
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtError, mbOK);
        return;
    }
    if (QFileInfo::exists(file))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// Rebuilds the columns from the fields of the result. formats is on for the Normal grid only and
// adds the amount formats and the width limits. It has to run before BuildDefaultColumns, which
// leaves out the fields made invisible here.
void TSearchExForm::InitializecxGrid(DataGrid &grid, DataSet &result, bool formats) {
    grid.clearColumns();
    for (int i = 0; i < result.FieldCount(); ++i) {
        Field &f = result.FieldAt(i);
        GridColumn &c = grid.addColumn(f.FieldName(), FieldNameToCaption(f.FieldName()));
        c.readOnly = true;
        if (IsHiddenKeyField(f.FieldName())) {
            c.visible = false;
            // Hidden on the field as well as on the column: BuildDefaultColumns looks at the
            // field's flag.
            f.SetVisible(false);
        }
        if (!formats)
            continue;
        if (IsAmountField(f.FieldName()))
            c.displayFormat = GetAmountDisplayFormat(BaseCurrencyDecimals);
        else if (f.FieldName().compare(QLatin1String("TAX_AMOUNT"), Qt::CaseInsensitive) == 0)
            c.displayFormat = QStringLiteral(",") + GetDecimalFormat(BaseCurrencyDecimals);
    }
    grid.columnsChanged();
    grid.clearSorting();
    grid.fitColumns();
    if (formats)
        for (int i = 0; i < grid.columnCount(); ++i) {
            // Text columns only: a fitted width of 40 becomes 70 and one of 600 becomes 250, so
            // one long value cannot push the others out of view.
            Field *f = result.FindField(grid.column(i).fieldName);
            if (!f || !isText(f->DataType()))
                continue;
            const int logical = grid.model()->columnOfField(f->FieldName());
            const int w = grid.view()->columnWidth(logical);
            grid.view()->setColumnWidth(logical, std::clamp(w, 70, 250));
        }
}

// Fills the column box and FieldList1 with the visible, stored fields and applies the starting
// sort through SelectCBoxCloseUp, which also sets sortedfield. With no such field both stay empty
// and nothing is sorted.
void TSearchExForm::BuildDefaultColumns(DataSet &result, const QString &defaultColumn) {
    SelectCBox->clear();
    FieldList1.clear();
    for (int i = 0; i < result.FieldCount(); ++i) {
        Field &f = result.FieldAt(i);
        if (!f.Visible() || f.IsCalculated())
            continue;
        SelectCBox->addItem(FieldNameToCaption(f.FieldName()));  // as the grid's header names it
        FieldList1 << f.FieldName();
    }
    // Falls back to the first column shown when the default is unknown or hidden, the same choice
    // openPaged makes for the server's order.
    int index = 0;
    for (int i = 0; i < FieldList1.size(); ++i)
        if (FieldList1[i].compare(defaultColumn, Qt::CaseInsensitive) == 0)
            index = i;
    if (!FieldList1.isEmpty()) {
        SelectCBox->setCurrentIndex(index);
        // Setting the index from code does not raise activated, so the handler is called by hand.
        SelectCBoxCloseUp();
    }
}

QList<QPair<QString, QStringList>> TSearchExForm::SearchableChoices() const {
    QList<QPair<QString, QStringList>> out;
    for (int i = 0; i < icbFindFilterColumns->count(); ++i)
        out << qMakePair(icbFindFilterColumns->itemText(i), icbFindFilterColumns->itemData(i).toStringList());
    return out;
}

// Offers "All" and every unbroken run of neighbouring columns. For columns A, B, C the entries are
// 0 All, 1 A, 2 A; B, 3 A; B; C, 4 B, 5 B; C, 6 C. That is n(n+1)/2 + 1 entries, so 10 columns
// give 56. The position is what run() remembers, so a change to this order changes the meaning of
// stored settings.
void TSearchExForm::BuildSearchableColumns() {
    // The first item added to an empty box becomes current, which would start a requery halfway
    // through the filling; run() selects the entry and applies it afterwards.
    const QSignalBlocker block(icbFindFilterColumns);
    icbFindFilterColumns->clear();
    // Carries an empty field list, which is what setFindColumns then receives.
    icbFindFilterColumns->addItem(QStringLiteral("All"), QStringList());
    const QStringList fields = cxgrdSearch->visibleFieldsInOrder();
    QStringList captions;
    for (const QString &f : fields) {
        const GridColumn *c = cxgrdSearch->columnByField(f);
        captions << (c && !c->caption.isEmpty() ? c->caption : f);
    }
    for (int i = 0; i < fields.size(); ++i)
        for (int j = i; j < fields.size(); ++j)
            icbFindFilterColumns->addItem(captions.mid(i, j - i + 1).join(QStringLiteral("; ")),
                                          fields.mid(i, j - i + 1));
}

// ---- one search ----------------------------------------------------------------------------------------

namespace {

// The Normal page's rows: the first page, in the order of the default column when the dialog shows it,
// else of its first column shown (as the column box then chooses); read whole when the query cannot be
// read by pages.
DataSet *openPaged(TSearchExForm &dlg, DbConnection &conn, const TSearchQuery &sql,
                   const QString &defaultColumn) {
    // With columns CUSTID, CODE, NAME and default NAME, CUSTID is skipped, CODE is taken
    // provisionally and NAME replaces it. With an unknown default, or a key column as default,
    // CODE remains.
    QString sort;
    for (const TSearchColumn &c : dlg.Pager().Prepare(conn, sql)) {
        if (TSearchExForm::IsHiddenKeyField(c.name))
            continue;
        if (sort.isEmpty() || c.name.compare(defaultColumn, Qt::CaseInsensitive) == 0)
            sort = c.name;
        if (c.name.compare(defaultColumn, Qt::CaseInsensitive) == 0)
            break;
    }
    NormalChain.reset();
    NormalChain.cds = std::make_unique<DataSet>(QStringLiteral("cdsSearch"));
    if (dlg.Pager().Open(sort, *NormalChain.cds))
        return NormalChain.cds.get();
    // The pager declined, so the query is read whole; open() first discards the dataset made for
    // the pager.
    return &NormalChain.open(conn, sql);
}

}  // namespace

// One search from start to end: the entry point sets the inputs, run() shows the dialog and leaves
// the outcome in chosen and ticked. Those two mean something only when run() returned true.
struct TSearchExForm::Call {
    Call(Kind kind, const TSearchQuery &sql, DbConnection *conn, const QString &searchFName,
         const QString &frmName, const QString &frmKey, bool autoWidth = false)
        : kind(kind),
          sql(sql),
          conn(conn),
          searchFName(searchFName),
          frmName(frmName),
          frmKey(frmKey),
          autoWidth(autoWidth) {}

    Kind kind = Kind::OneKey;
    TSearchQuery sql, sql2;
    DbConnection *conn = nullptr;
    QString searchFName, frmName, frmKey;
    bool autoWidth = false;
    // When set, the rows are copied from this dataset, and neither sql nor conn is used; conn is
    // null then.
    DataSet *source = nullptr;  // SearchRecord
    QString pickKey;            // MultiPick
    // Zero for no limit; only the MultiPick search sets it.
    int maxTicked = 0;

    // Filled by run() on OK.
    DataSet *chosen = nullptr;
    // Row numbers ticked in the Normal grid, empty when the user just took the highlighted row.
    QList<int> ticked;

    // True on OK. Raises the query's error for the forms that let it through.
    bool run() {
        CurrentFrmName = frmName;
        CurrentFrmKey = frmKey;
        auto dlg = std::make_unique<TSearchExForm>();
        SearchExForm = dlg.get();
        // Declared after dlg and so destroyed before it: the global pointer is null on every way
        // out, exceptions included, by the time the dialog is deleted.
        struct Clear {
            ~Clear() { SearchExForm = nullptr; }
        } clear;
        dlg->cxPgSearch->tabBar()->setVisible(kind == Kind::TwoQuery);
        dlg->FDvsql = sql2;
        dlg->maxTicked_ = maxTicked;

        // The caller's column applies only until one is remembered. The settings sit in the
        // section frmName and end in frmKey, so with frmKey "2" they are Key#2 for the column,
        // SV#2 for its value and PSI#2 for the searchable columns. Without a frmName nothing is
        // read or written.
        QString defaultColumn = searchFName;
        QString rememberedValue;
        if (!frmName.isEmpty()) {
            const QString key = readMemory(frmName, QStringLiteral("Key#") + frmKey);
            if (key.isEmpty())
                writeMemory(frmName, QStringLiteral("Key#") + frmKey, searchFName);
            else
                defaultColumn = key;
            rememberedValue = readMemory(frmName, QStringLiteral("SV#") + frmKey);
        }

        // the result
        dlg->dsSrch.SetDataSet(nullptr);
        // From here on a dataset handed out by an earlier search is gone.
        NormalChain.reset();
        DataSet *result = nullptr;
        try {
            if (source) {
                NormalChain.cds = std::make_unique<DataSet>(QStringLiteral("cdsSearch"));
                DataSet &copy = *NormalChain.cds;
                // Calculated and other non-data fields are left out. The value loop below applies
                // the same test in the same order, since AppendRecord matches values to fields by
                // position.
                for (int i = 0; i < source->FieldCount(); ++i)
                    if (source->FieldAt(i).Kind() == FieldKind::Data)
                        copy.FieldDefs() << source->FieldAt(i).Def();
                copy.CreateDataSet();
                // Record numbers count from 1.
                for (int r = 1; r <= source->RecordCount(); ++r) {
                    QVariantList values;
                    for (int i = 0; i < source->FieldCount(); ++i)
                        if (source->FieldAt(i).Kind() == FieldKind::Data)
                            values << source->ValueAt(r, source->FieldAt(i));
                    copy.AppendRecord(values);
                }
                copy.MergeChangeLog();
                result = &copy;
            } else {
                result = openPaged(*dlg, *conn, sql, defaultColumn);
            }
        } catch (const std::exception &) {
            NormalChain.reset();
            if (!frmName.isEmpty())
                DeleteCompanySettingKey(frmName);
            // Only these two kinds pass the error on; for the others a failed query looks to the
            // caller like a cancelled search.
            if (kind == Kind::OneKey || kind == Kind::Text)
                throw;
            return false;
        }
        // Paged rows already come sorted from the server. For a Record copy or a query read whole
        // the sort is made here.
        if (!defaultColumn.isEmpty() && !dlg->Pager().Paged()) {
            try {
                result->AddIndex(QStringLiteral("idxSearch"), defaultColumn);
                result->SetIndexName(QStringLiteral("idxSearch"));
            } catch (const std::exception &) {
                // a remembered column the query no longer returns: rows stay in query order
            }
        }
        result->First();
        dlg->dsSrch.SetDataSet(result);
        dlg->InitializecxGrid(*dlg->cxgrdSearch, *result, true);

        // The dialog is never shown for an empty result, and the caller gets the same false as for
        // Cancel.
        if (result->IsEmpty()) {
            if (!quietWhenEmpty_)
                MessageDlg(QStringLiteral("No records found!"), mtInformation, mbOK);
            return false;
        }

        if (kind == Kind::MultiPick) {
            dlg->cxgrdSearch->setSelectionColumn(true);
            dlg->cxgrdSearch->setKeyFieldName(pickKey);
        }

        // size by the number of fields
        const int n = result->FieldCount();
        bool autoW = autoWidth;
        if (n <= 2) {
            dlg->resize(870, 450);
            autoW = true;
        } else if (n <= 6) {
            dlg->resize(900, 550);
        } else if (n <= 10) {
            dlg->resize(1000, 650);
        } else {
            dlg->resize(1200, 700);
        }
        dlg->cxgrdSearch->setColumnAutoWidth(autoW);

        dlg->BuildDefaultColumns(*result, defaultColumn);
        // Read after BuildDefaultColumns, which may have settled on another column than
        // defaultColumn. The remembered value belongs to the sort column, and if it cannot be
        // found the first row is highlighted.
        const QString sortField = dlg->sortedfield;
        result->First();
        if (!rememberedValue.isEmpty() && !sortField.isEmpty()) {
            try {
                if (!result->Locate(sortField, rememberedValue, 0))
                    result->First();
            } catch (const std::exception &) {
                result->First();
            }
        }

        // Comes after BuildDefaultColumns, which has moved the sort column to the front of the
        // grid, as the entries follow the grid's column order.
        dlg->BuildSearchableColumns();
        int psi = 0;
        if (!frmName.isEmpty()) {
            // A missing or non-numeric setting gives 0, "All"; so does a position beyond the list,
            // as when the query now returns fewer columns.
            bool ok = false;
            psi = readMemory(frmName, QStringLiteral("PSI#") + frmKey).toInt(&ok);
            if (!ok)
                psi = 0;
        }
        dlg->icbFindFilterColumns->setCurrentIndex(psi >= 0 && psi < dlg->icbFindFilterColumns->count() ? psi
                                                                                                        : 0);
        // The box already stands at 0, so selecting 0 raises no signal; the direct call makes sure
        // the columns are applied and AItemIndex is set.
        dlg->icbFindFilterColumnsChange();
        // Taken out of the shared text, so a later search does not start with the same letters.
        if (const QString typed = TSearchTyped::take(); !typed.isEmpty())
            dlg->cxgrdSearch->startFindWithTyped(typed);
        dlg->cxgrdSearch->focusFindPanel();

        const int answer = ExecModal(*dlg);
        const bool ok = answer == QDialog::Accepted;
        // Must be asked before the data sources are detached below, as the Normal result is found
        // through dsSrch.
        DataSet *current = dlg->ActiveResult();
        if (ok) {
            chosen = current;
            ticked = dlg->cxgrdSearch->checkedRecNos();
            if (!frmName.isEmpty() && !frmKey.isEmpty())
                writeMemory(frmName, QStringLiteral("PSI#") + frmKey, QString::number(dlg->AItemIndex));
        }
        // Unlike the searchable columns, which are stored on OK only, the sort column and the
        // value of the current row are remembered after Cancel as well.
        if (!frmName.isEmpty() && !frmKey.isEmpty() && !dlg->FieldList1.isEmpty()) {
            const QString column = dlg->sortedfield;
            writeMemory(frmName, QStringLiteral("Key#") + frmKey, column);
            Field *f = result->FindField(column);
            writeMemory(frmName, QStringLiteral("SV#") + frmKey,
                        f && !result->IsEmpty() ? f->AsString() : QString());
        }
        dlg->dsSrch.SetDataSet(nullptr);
        dlg->dsAdvSrch.SetDataSet(nullptr);
        // The Advanced rows are kept only if the chosen record is among them; the two-query
        // GetCodeFromQuery then reads its key and frees them.
        if (!ok || kind != Kind::TwoQuery || chosen != AdvancedChain.cds.get())
            AdvancedChain.reset();
        return ok;
    }
};

namespace {
// Gives an invalid QVariant for a missing dataset or an empty field name.
QVariant valueOf(DataSet *ds, const QString &field) {
    if (!ds || field.isEmpty())
        return {};
    return ds->FieldByName(field).Value();
}
}  // namespace

bool TSearchExForm::GetCodeFromQuery(const TSearchQuery &SQL, const QString &KeyFName, DbConnection &ConnSQl,
                                     QVariant &KeyValue, const QString &SearchFName, const QString &FrmName,
                                     const QString &FrmKey, bool ColumnAutoWidth, bool, const QList<int> &) {
    // Cleared first, so after Cancel or an error the caller does not find an old key in it.
    KeyValue = QVariant();
    Call call(Kind::OneKey, SQL, &ConnSQl, SearchFName, FrmName, FrmKey, ColumnAutoWidth);
    if (!call.run())
        return false;
    KeyValue = valueOf(call.chosen, KeyFName);
    return true;
}

bool TSearchExForm::GetCodeFromQuery(const TSearchQuery &SQL1, const TSearchQuery &SQL2,
                                     const QString &KeyFName, DbConnection &ConnSQl, QVariant &KeyValue,
                                     const QString &SearchFName, const QString &FrmName,
                                     const QString &FrmKey, bool ColumnAutoWidth, bool, const QList<int> &) {
    KeyValue = QVariant();
    Call call(Kind::TwoQuery, SQL1, &ConnSQl, SearchFName, FrmName, FrmKey, ColumnAutoWidth);
    call.sql2 = SQL2;
    if (!call.run())
        return false;
    KeyValue = valueOf(call.chosen, KeyFName);
    // Only after the key is read, because chosen may point into this chain.
    AdvancedChain.reset();
    return true;
}

bool TSearchExForm::GetCodeFromQuery7(const TSearchQuery &SQL, const QStringList &KeyFNames,
                                      DbConnection &ConnSQl, QList<QVariant> &KeyValues,
                                      const QString &SearchFName, const QString &FrmName,
                                      const QString &FrmKey, bool ColumnAutoWidth, const QList<int> &) {
    // At least seven slots: four names give seven values, nine names give nine. After OK the slots
    // without a name hold an empty string; after Cancel all slots are invalid variants.
    KeyValues = QList<QVariant>(std::max<qsizetype>(KeyFNames.size(), 7));
    Call call(Kind::MultiKey, SQL, &ConnSQl, SearchFName, FrmName, FrmKey, ColumnAutoWidth);
    if (!call.run())
        return false;
    for (int i = 0; i < KeyValues.size(); ++i) {
        const QString name = KeyFNames.value(i);
        KeyValues[i] = name.isEmpty() ? QVariant(QString()) : valueOf(call.chosen, name);
    }
    return true;
}

bool TSearchExForm::GetCodeFromQuery(const TSearchQuery &SQL, const QString &KeyFName1,
                                     const QString &KeyFName2, const QString &KeyFName3,
                                     const QString &KeyFName4, DbConnection &ConnSQl, QVariant &KeyValue1,
                                     QVariant &KeyValue2, QVariant &KeyValue3, QVariant &KeyValue4,
                                     const QString &SearchFName, const QString &FrmName,
                                     const QString &FrmKey, bool ColumnAutoWidth,
                                     const QList<int> &FilterColumns) {
    QList<QVariant> values;
    const bool ok = GetCodeFromQuery7(SQL, {KeyFName1, KeyFName2, KeyFName3, KeyFName4}, ConnSQl, values,
                                      SearchFName, FrmName, FrmKey, ColumnAutoWidth, FilterColumns);
    // value() returns an invalid variant for a position outside the list, and after Cancel the
    // four results are invalid too.
    KeyValue1 = values.value(0);
    KeyValue2 = values.value(1);
    KeyValue3 = values.value(2);
    KeyValue4 = values.value(3);
    return ok;
}

bool TSearchExForm::GetCodeFromQuery(const TSearchQuery &SQL, const QString &KeyFName, DbConnection &ConnSQl,
                                     QVariant &KeyValue, const QString &SearchFName, const QString &FrmName,
                                     const QString &FrmKey, DataSet *&cds, bool ColumnAutoWidth,
                                     const QList<int> &) {
    KeyValue = QVariant();
    Call call(Kind::ResultSet, SQL, &ConnSQl, SearchFName, FrmName, FrmKey, ColumnAutoWidth);
    if (!call.run())
        return false;
    KeyValue = valueOf(call.chosen, KeyFName);
    // Still owned by NormalChain: the caller must not delete it and must be done with it before
    // the next search. It is left untouched when the answer is false.
    cds = call.chosen;
    return true;
}

// Joins the fields at the given positions, counted from 0 with hidden columns included, each
// followed by a semicolon. Positions {0, 2} on a row 12, X, A"B give 12;A B; with the quote turned
// into a space. A position out of range adds nothing, not even a semicolon. Cancel gives an empty
// string.
QString TSearchExForm::GetCodeFromQuery(const TSearchQuery &SQL, DbConnection &ConnSQl,
                                        const QString &SearchFName, const QString &FrmName,
                                        const QString &FrmKey, const QList<int> &FilterColumns) {
    Call call(Kind::Text, SQL, &ConnSQl, SearchFName, FrmName, FrmKey);
    if (!call.run() || !call.chosen)
        return {};
    QString out;
    for (int pos : FilterColumns) {
        if (pos < 0 || pos >= call.chosen->FieldCount())
            continue;
        out += call.chosen->FieldAt(pos).AsString().replace(QLatin1Char('"'), QLatin1Char(' ')) +
               QLatin1Char(';');
    }
    return out;
}

bool TSearchExForm::GetCodeFromQuery_Ex(const TSearchQuery &SQL, const QString &KeyFName,
                                        DbConnection &ConnSQl, QVector<int> &AKeyValues,
                                        const QString &SearchFName, const QString &FrmName,
                                        const QString &FrmKey, bool ColumnAutoWidth, const QList<int> &) {
    // Slot 0 holds the number of keys and the keys follow from slot 1, so at least two slots are
    // needed. A smaller array grows to 50, room for 49 ticks; an array of 10 allows 9.
    if (AKeyValues.size() < 2)
        AKeyValues.resize(50);
    Call call(Kind::MultiPick, SQL, &ConnSQl, SearchFName, FrmName, FrmKey, ColumnAutoWidth);
    call.pickKey = QStringLiteral("PRODKEY");
    call.maxTicked = int(AKeyValues.size()) - 1;
    if (!call.run() || !call.chosen)
        return false;
    DataSet &ds = *call.chosen;
    // KeyFName counts only when the result has no PRODKEY column.
    Field *key = ds.FindField(QStringLiteral("PRODKEY"));
    if (!key)
        key = ds.FindField(KeyFName);
    if (!key)
        return false;
    // With nothing ticked the highlighted row is the pick: count 1 and its key.
    if (call.ticked.isEmpty()) {
        AKeyValues[0] = 1;
        AKeyValues[1] = key->AsInteger();
        return true;
    }
    AKeyValues[0] = int(call.ticked.size());
    // Stays within the array because cxbtnOKClick refuses more than maxTicked rows.
    for (int i = 0; i < call.ticked.size(); ++i) AKeyValues[i + 1] = ds.ValueAt(call.ticked[i], *key).toInt();
    return true;
}

bool TSearchExForm::OpenSearch(const QString &, const TSearchQuery &SQL, const QString &KeyFName,
                               QVariant &KeyValue, const QString &SearchFName, const QString &FrmName,
                               const QString &FrmKey, bool ColumnAutoWidth, const QList<int> &FilterColumns) {
    // Checked here because the reference passed on below cannot be null.
    if (!AcctConnection)
        throw std::logic_error("The accounts connection of the searches is not set");
    return GetCodeFromQuery(SQL, KeyFName, *AcctConnection, KeyValue, SearchFName, FrmName, FrmKey,
                            ColumnAutoWidth, false, FilterColumns);
}

bool TSearchExForm::OpenSearch(const QString &, const TSearchQuery &SQL, const QString &KeyFName1,
                               const QString &KeyFName2, const QString &KeyFName3, const QString &KeyFName4,
                               QVariant &KeyValue1, QVariant &KeyValue2, QVariant &KeyValue3,
                               QVariant &KeyValue4, const QString &SearchFName, const QString &FrmName,
                               const QString &FrmKey, bool ColumnAutoWidth, const QList<int> &FilterColumns) {
    if (!AcctConnection)
        throw std::logic_error("The accounts connection of the searches is not set");
    return GetCodeFromQuery(SQL, KeyFName1, KeyFName2, KeyFName3, KeyFName4, *AcctConnection, KeyValue1,
                            KeyValue2, KeyValue3, KeyValue4, SearchFName, FrmName, FrmKey, ColumnAutoWidth,
                            FilterColumns);
}

// Lets the user pick from a copy of Ds and then moves Ds itself to the row with the same key.
// KeyFName must be a stored field, as only those are copied, and should identify one row. False
// means no pick or no matching row.
bool TSearchExForm::SearchRecord(DataSet &Ds, const QString &KeyFName, const QString &SearchFName,
                                 const QString &FrmName, const QString &FrmKey, bool ColumnAutoWidth) {
    Call call(Kind::Record, TSearchQuery(), nullptr, SearchFName, FrmName, FrmKey, ColumnAutoWidth);
    call.source = &Ds;
    if (!call.run() || !call.chosen)
        return false;
    return Ds.Locate(KeyFName, valueOf(call.chosen, KeyFName), 0);
}

// Sets the start text for as long as the object lives and keeps the previous one, so nested
// objects restore each other's text in turn.
TSearchTyped::TSearchTyped(const QString &text) : before_(std::exchange(TypedStart, text)) {}

TSearchTyped::~TSearchTyped() {
    TypedStart = before_;
}

// Hands the text over and empties it, so it serves one search only; the destructor still puts back
// the text from before.
QString TSearchTyped::take() {
    return std::exchange(TypedStart, QString());
}
