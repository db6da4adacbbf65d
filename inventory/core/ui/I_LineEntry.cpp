/*
 * Puts a product on the current line of a stock document's grid, whichever way the user supplies
 * it: the code column's button, a typed code, or moving off another cell of a new line. The data
 * link and the grid's signals lead to Search or CodeTyped, and PutProduct writes what a typed code
 * or SearchProduct found. These writes raise the same events that report typing, so searching_ and
 * settingProduct_ keep the entry from answering itself. Work started by a changed or left cell is
 * queued with a zero timer. Two free functions trim the totals strip and pick the header's
 * account.
 */
#include "I_LineEntry.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/ui/I_BaseTransForm.h"
#include "inventory/core/ui/IvScreenParts.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetScopes.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "shell/WinUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QTimer>

namespace {

bool isCode(const QString &field) {
    return field.compare(QLatin1String("PRODCODE"), Qt::CaseInsensitive) == 0;
}

qint32 productOf(DataSet &lines) {
    Field *p = lines.FindField(QStringLiteral("PRODKEY"));
    return p && !p->IsNull() ? p->AsInteger() : 0;
}

}  // namespace

QLabel *ShowBarcodeAndHintOnly(TI_BaseTransForm &form) {
    for (QWidget *w :
         std::initializer_list<QWidget *>{form.cxDBTextEdit1, form.cxDBTextEdit2, form.cxDBTextEdit3,
                                          form.cxDBTextEdit6, form.cxdbtxtDiscPerc, form.cxdbtxtDiscAmt})
        w->hide();
    // The hint label is created after this loop; made earlier, it would be found among the group's
    // labels and hidden with them.
    for (QLabel *l : form.cxgrpTotal->findChildren<QLabel *>())
        if (l != form.cxlblBarCode)
            l->hide();
    auto *hint =
        new QLabel(QStringLiteral("F3 - Transactions  F5 - QuickInfo  F12 - Scan Barcode   F6 - Reminder"),
                   form.cxgrpTotal);
    hint->setObjectName(QStringLiteral("lblHint"));
    // The group's layout has to be a grid, or the cast gives null. The hint takes row 1 and spans
    // seven columns, 1 to 7.
    qobject_cast<QGridLayout *>(form.cxgrpTotal->layout())->addWidget(hint, 1, 1, 1, 7);
    return hint;
}

bool PickHeaderAccount(DataSet &header, qint32 tranCode, const QString &searchName) {
    QString sql;
    dmAccounts->OpenCodeFilterAC(QStringLiteral("H"), sql, tranCode);
    QVariant key;
    if (!TSearchExForm::OpenSearch(QStringLiteral("acmaster"), sql, QStringLiteral("ac_code"), key,
                                   QStringLiteral("AC_NAME"), searchName, QStringLiteral("AC")) ||
        !key.isValid() || key.isNull())
        return false;
    // Edit starts once a choice is certain, so a cancelled search leaves the header as it was.
    if (!header.IsEditing())
        header.Edit();
    header.FieldByName(QStringLiteral("AC_CODE")).SetAsString(key.toString());
    return true;
}

TIvLineEntry::TIvLineEntry(QWidget *screen, DataGrid *grid, std::function<void()> search)
    : QObject(screen), screen_(screen), grid_(grid), search_(std::move(search)) {
    link_ = std::make_unique<FunctionLink>();
    // An event without a field names no column, so it cannot be a typed code and is passed over.
    link_->onEvent = [this](DataEvent event, Field *field) {
        if (event == DataEvent::RecordChanged && field)
            onRecordChanged(field->FieldName());
    };
    link_->SetSource(grid_->dataSource());
    connect(grid_, &DataGrid::buttonClicked, this, [this](const QString &field) {
        if (isCode(field))
            Search();
    });
    // Bound to the selection model the view has now: a later setModel on the view would bring a
    // new one, and cells left would go unnoticed.
    connect(grid_->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // A cell left for another of the same line; a move onto a line just added, or onto the code
                // (where the grid puts a new line), needs no search.
                const GridColumn *to = grid_->model()->columnAt(current.column());
                if (previous.isValid() && current.row() == previous.row() && !(to && isCode(to->fieldName)))
                    onCellLeft(previous.column());
            });
}

// Defined here because the header only forward declares FunctionLink, and unique_ptr needs the
// complete type to delete it.
TIvLineEntry::~TIvLineEntry() = default;

DataSet *TIvLineEntry::lines() const {
    DataSet *ds = grid_->dataSet();
    return ds && ds->Active() ? ds : nullptr;
}

void TIvLineEntry::AddCodeColumn(const QString &caption) {
    GridColumn &c = grid_->addColumn(QStringLiteral("PRODCODE"), caption);
    c.editor = ColumnEditor::Button;
    c.hint = QStringLiteral("Type a code or press the button to search");
    grid_->columnsChanged();
}

void TIvLineEntry::AddUnitColumn(const QString &caption) {
    ivui::unitColumn(grid_->addColumn(QStringLiteral("UNITKEY"), caption), grid_);
    grid_->columnsChanged();
}

void TIvLineEntry::Search() {
    if (searching_ || !lines())
        return;
    dsutil::Suspended searching(searching_);
    search_();
}

void TIvLineEntry::CodeTyped(const QString &typed) {
    DataSet *l = lines();
    if (!l)
        return;
    const QString code = typed.trimmed();
    if (code.isEmpty()) {
        Search();
        return;
    }
    const qint32 prod = I_DataModule->ProductOfTypedCode(code, false);
    if (prod <= 0) {
        const TSearchTyped start(code);  // the search goes on from what was typed
        Search();
        return;
    }
    // A code that leads back to the product already on the line writes nothing, so the line is not
    // put into edit for it.
    if (prod != productOf(*l))
        PutProduct(prod);
}

void TIvLineEntry::PutProduct(qint32 prod) {
    DataSet *l = lines();
    if (!l)
        return;
    // Without the flag, writing PRODCODE below would come back through onRecordChanged as if the
    // user had typed it.
    dsutil::Suspended setting(settingProduct_);
    if (!l->IsEditing())
        l->Edit();
    l->FieldByName(QStringLiteral("PRODKEY")).SetAsInteger(prod);
    l->FieldByName(QStringLiteral("PRODCODE"))
        .SetAsString(I_DataModule->Shared().GetProdCodeFromProdKey(prod));
}

void TIvLineEntry::SearchProduct(const QString &sql, const QString &searchName) {
    QVariant key;
    if (TSearchExForm::GetCodeFromQuery(sql, QStringLiteral("PRODKEY"), AcctDataConnection(), key,
                                        QStringLiteral("PRODKEY"), searchName, searchName) &&
        key.isValid() && !key.isNull() && key.toInt() > 0)
        PutProduct(key.toInt());
}

void TIvLineEntry::onRecordChanged(const QString &fieldName) {
    if (settingProduct_ || searching_ || !isCode(fieldName))
        return;
    DataSet *l = lines();
    if (!l || !l->IsEditing())
        return;
    const QString typed = l->FieldByName(QStringLiteral("PRODCODE")).AsString();
    const qint32 prod = productOf(*l);
    if (prod > 0 && I_DataModule->Shared().GetProdCodeFromProdKey(prod) == typed)
        return;  // the code the product put there
    // After the grid has finished writing the cell: the line rules and the search may change the row.
    QTimer::singleShot(0, this, [this, typed] { RunHandler([this, typed] { CodeTyped(typed); }); });
}

void TIvLineEntry::onCellLeft(int fromColumn) {
    const GridColumn *left = grid_->model()->columnAt(fromColumn);
    DataSet *l = lines();
    // Asks for a product just while the line is being inserted. A stored line without one, opened
    // in edit, can be walked through without the search coming up.
    if (!left || isCode(left->fieldName) || !l || l->State() != DataSetState::Insert || productOf(*l) > 0 ||
        searching_)
        return;
    QTimer::singleShot(0, this, [this] {
        DataSet *l = lines();
        // Tested again because the line may have been posted, cancelled or given a product between
        // the queueing and this call.
        if (!l || l->State() != DataSetState::Insert || productOf(*l) > 0)
            return;
        RunHandler([this] { Search(); });
        // The cursor returns to the code after a cancelled search too, in the row that is current
        // by then. A grid without the code column gives a negative index and the cursor stays.
        const int code = grid_->model()->columnOfField(QStringLiteral("PRODCODE"));
        if (code >= 0)
            grid_->view()->setCurrentIndex(grid_->model()->index(grid_->view()->currentIndex().row(), code));
    });
}
