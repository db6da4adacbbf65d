/*
 * Runs a search dialog in which several rows can be ticked and which outlives a single use.
 * CreateSearchMulti builds it and loads the rows, ShowSearchMulti then runs it modally as often as
 * needed and hands back the keys picked, and FreeSearchMulti ends it; all three share the one
 * dialog in SearchMultiForm. Rows come through the pager, or through the form's own query,
 * provider and dataset when the pager does not open the search. Showing without a prior create
 * returns false.
 */
#include "accounts/core/ui/SearchMulti.h"

#include "accounts/core/ui/SearchEx.h"
#include "accounts/core/ui/SearchPager.h"
#include "accounts/core/ui/SearchPrint.h"
#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "shell/core/TextUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TSearchMultiForm *SearchMultiForm = nullptr;

TSearchMultiForm::TSearchMultiForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SearchMultiForm"));
    setWindowTitle(QStringLiteral("Search"));
    resize(900, 550);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    cbFiltered = new QCheckBox(QStringLiteral("Filtered"), this);
    // Sets the tick only: the handler hangs on clicked, which setChecked does not emit.
    cbFiltered->setChecked(true);
    cbUseExtendedSyntax = new QCheckBox(QStringLiteral("Extended"), this);
    top->addStretch();
    top->addWidget(cbFiltered);
    top->addWidget(cbUseExtendedSyntax);
    layout->addLayout(top);
    cxgrdSearch = new DataGrid(this);
    cxgrdSearch->setObjectName(QStringLiteral("cxgrdSearch"));
    cxgrdSearch->setDataSource(&dsSearch);
    cxgrdSearch->setEditable(false);
    cxgrdSearch->setFindPanelVisible(true);
    cxgrdSearch->findMru().setMaxCount(1);
    pager = std::make_unique<TSearchPager>(*cxgrdSearch);
    layout->addWidget(cxgrdSearch, 1);
    auto *bottom = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    btnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    cxbtnOK = new QPushButton(QStringLiteral("&Ok"), this);
    cxbtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    for (QPushButton *b : {btnPrint, btnExport, btnRefresh, cxbtnOK, cxbtnCancel}) b->setAutoDefault(false);
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnExport);
    bottom->addWidget(btnRefresh);
    bottom->addStretch();
    bottom->addWidget(cxbtnOK);
    bottom->addWidget(cxbtnCancel);
    layout->addLayout(bottom);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(1000);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });
    connect(cbFiltered, &QCheckBox::clicked, this, [this] { cbFilteredClick(); });
    connect(cbUseExtendedSyntax, &QCheckBox::clicked, this, [this] { cbUseExtendedSyntaxClick(); });
    connect(cxbtnOK, &QPushButton::clicked, this, [this] { cxbtnOKClick(); });
    connect(cxbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(cxgrdSearch, &DataGrid::rowDoubleClicked, this, [this] { cxbtnOKClick(); });
    // Installed on the application, so eventFilter sees keys before whichever child has the focus;
    // the destructor must take it off again.
    qApp->installEventFilter(this);
}

TSearchMultiForm::~TSearchMultiForm() {
    qApp->removeEventFilter(this);
    // Detaches the rows while grid, source and dataset all still exist; the grid is a child
    // widget, deleted only later by the QWidget destructor.
    dsSearch.SetDataSet(nullptr);
}

void TSearchMultiForm::Load(DbConnection &connection, const TSearchQuery &sql, bool multiSelect,
                            bool columnAutoWidth, const QString &keyFieldName) {
    // Taken down from the user to the used: dataset, provider and query are linked by raw
    // pointers, so each goes before the one it points at.
    dsSearch.SetDataSet(nullptr);
    fdqSearch.reset();
    fdqSearchProvider.reset();
    fdqSearchQuery.reset();
    fdqSearch = std::make_unique<DataSet>(QStringLiteral("fdqSearch"));
    pager->Prepare(connection, sql);
    // When Open returns false the dataset gets its own provider here, and that provider is how
    // btnRefreshClick later tells the two cases apart.
    if (!pager->Open(QString(), *fdqSearch)) {
        fdqSearchQuery = std::make_unique<SqlQuery>(connection);
        sql.applyTo(*fdqSearchQuery);
        fdqSearchProvider = std::make_unique<Provider>(fdqSearchQuery.get());
        fdqSearch->SetProvider(fdqSearchProvider.get());
        fdqSearch->SetReadOnly(true);
        fdqSearch->Open();
    }
    dsSearch.SetDataSet(fdqSearch.get());
    cxgrdSearch->setKeyFieldName(fdqSearch->FindField(keyFieldName) ? keyFieldName : QString());
    MultiSelect = multiSelect;
    cxgrdSearch->setSelectionColumn(multiSelect);
    cxgrdSearch->setMultiSelect(multiSelect);
    cxgrdSearch->clearColumns();
    for (int i = 0; i < fdqSearch->FieldCount(); ++i) {
        Field &f = fdqSearch->FieldAt(i);
        GridColumn &c = cxgrdSearch->addColumn(f.FieldName(), FieldNameToCaption(f.FieldName()));
        c.readOnly = true;
        // Hidden key columns cost nothing: PickedKeys reads the dataset, not the grid's columns.
        c.visible = !TSearchExForm::IsHiddenKeyField(f.FieldName());
    }
    cxgrdSearch->columnsChanged();
    cxgrdSearch->fitColumns();
    cxgrdSearch->setColumnAutoWidth(columnAutoWidth);
}

// Leaves out the highlighted row, so 0 here can still give one key in PickedKeys.
int TSearchMultiForm::PickedCount() const {
    return int(cxgrdSearch->selectedRecNos().size());
}

// Gives the keys of the selected rows, or of the highlighted row when nothing is selected. Records
// 3 and 5 plus a group row selected give two keys; a group row alone gives an empty list, because
// the selection is then not empty and the highlighted row does not step in.
QList<int> TSearchMultiForm::PickedKeys(const QString &keyFieldName) const {
    QList<int> keys;
    DataSet *ds = fdqSearch.get();
    if (!ds)
        return keys;
    Field &key = ds->FieldByName(keyFieldName);
    for (int recNo : cxgrdSearch->selectedRecNos())
        if (recNo > 0)  // a group row has no key
            keys << ds->ValueAt(recNo, key).toInt();
    if (keys.isEmpty() && cxgrdSearch->selectedRecNos().isEmpty() && cxgrdSearch->currentRecNo() > 0)
        keys << ds->ValueAt(cxgrdSearch->currentRecNo(), key).toInt();  // the row highlighted
    return keys;
}

// Fires inside the modal loop, one second after ShowSearchMulti starts the timer.
void TSearchMultiForm::Timer1Timer() {
    Timer1->stop();
    cxgrdSearch->focusFindPanel();
}

void TSearchMultiForm::btnRefreshClick() {
    if (fdqSearch && fdqSearch->GetProvider())
        fdqSearch->Refresh();
    else if (fdqSearch)
        pager->Reload();
}

void TSearchMultiForm::cbFilteredClick() {
    cxgrdSearch->setFindFiltering(cbFiltered->isChecked());
    pager->Requery();
}

void TSearchMultiForm::cbUseExtendedSyntaxClick() {
    cxgrdSearch->setFindExtendedSyntax(cbUseExtendedSyntax->isChecked());
    pager->Requery();
}

// The OK button, a double click and Enter all end here; each return before accept leaves the
// dialog open with its ticks.
void TSearchMultiForm::cxbtnOKClick() {
    // What is typed in the find box is searched first; with no row shown or picked nothing is taken.
    cxgrdSearch->setFindText(cxgrdSearch->findEdit()->text());
    if (PickedCount() == 0 && cxgrdSearch->currentRecNo() <= 0)
        return;
    if (PickedCount() > MaxPicked) {
        MessageDlg(QStringLiteral("Select at most %1 rows at a time.").arg(MaxPicked), mtWarning, mbOK);
        return;
    }
    accept();
}

void TSearchMultiForm::btnPrintClick() {
    PreviewGridPrint(*cxgrdSearch, QString(), this);
}

void TSearchMultiForm::btnExportClick() {
    const QString path = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Search List"),
                                                      QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    try {
        // "list" is saved as "list.xlsx", while "LIST.XLSX" stays as typed.
        cxgrdSearch->exportToXlsx(path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
                                      ? path
                                      : path + QStringLiteral(".xlsx"));
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtError, mbOK);
    }
}

bool TSearchMultiForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        // A key press also passes through the window object and other windows' widgets. Only the
        // focused widget of this dialog counts, so message boxes and file dialogs keep their own
        // Enter and Escape.
        if (w && w == QApplication::focusWidget() && w->window() == this) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                cxbtnOKClick();
                // Consumes the key, so that a focused button or the find box does not act on it as
                // well.
                return true;
            }
            if (key == Qt::Key_Escape) {
                reject();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false in every case; whether a dialog exists shows in SearchMultiForm. If Load throws,
// the new dialog is freed and the pointer stays null, as the old one went first.
bool CreateSearchMulti(QWidget *, DbConnection &Connection, const TSearchQuery &SQL, const QString &,
                       const QString &KeyFName, bool MultiSelect, bool ColumnAutoWidth) {
    FreeSearchMulti();
    auto dialog = std::make_unique<TSearchMultiForm>();
    dialog->Load(Connection, SQL, MultiSelect, ColumnAutoWidth, KeyFName);
    SearchMultiForm = dialog.release();
    return false;
}

bool ShowSearchMulti(QWidget *, const QString &KeyFName, QVector<int> &AKeyValues) {
    TSearchMultiForm *dlg = SearchMultiForm;
    if (!dlg)
        return false;
    // The dialog is reused, so ticks from an earlier show would otherwise count again.
    dlg->cxgrdSearch->clearSelection();
    dlg->cxgrdSearch->findMru().clear();
    if (const QString typed = TSearchTyped::take(); !typed.isEmpty())
        dlg->cxgrdSearch->startFindWithTyped(typed);
    dlg->Timer1->start();
    dlg->setResult(0);  // the dialog is reused: no answer of an earlier show may count
    if (ExecModal(*dlg) != QDialog::Accepted) {
        // The dialog may close within the second, and the timer must not fire afterwards.
        dlg->Timer1->stop();
        return false;
    }
    dlg->Timer1->stop();
    const QList<int> keys = dlg->PickedKeys(KeyFName);
    // The array grows when needed but never shrinks: keys 7 and 9 in an array of 50 give 2, 7, 9
    // and leave the other 47 entries as they were. On Cancel nothing is written.
    if (AKeyValues.size() < keys.size() + 1)
        AKeyValues.resize(keys.size() + 1);
    AKeyValues[0] = int(keys.size());
    for (int i = 0; i < keys.size(); ++i) AKeyValues[i + 1] = keys[i];
    return true;
}

void FreeSearchMulti() {
    delete SearchMultiForm;
    // Reset so that a second call deletes nothing and ShowSearchMulti finds no dialog.
    SearchMultiForm = nullptr;
}
