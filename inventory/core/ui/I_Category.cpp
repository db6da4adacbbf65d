/*
 * Edits a category tree beside the products of the chosen category, and offers the same tree as a
 * modal picker. The tree and the name box share the category dataset through dsEntry, while
 * product changes are held in Data and written separately. Clicking a node calls NodeChosen, which
 * reloads the product list. Edit sets productsEditable_, and Save or Undo clears it after both the
 * category and the products are dealt with. dsEntryStateChange turns that flag and unsaved product
 * changes into button states, so it must run whenever the flag changes. ShowCategorySearch lends
 * the picker a list that outlives the dialog and takes it back at the end.
 */
#include "inventory/core/ui/I_Category.h"

#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/TreeList.h"
#include "platform/ui/UiTags.h"
#include "shell/UMPassword.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

DataSet &categories() {
    return I_DataModule->cdsCategory;
}

// Inserts before the last item of the bar, so successive calls line up in call order ahead of that
// item. The bar must have a horizontal box layout, since the result of the cast is used unchecked.
QPushButton *barButton(QWidget *bar, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, bar);
    b->setObjectName(QLatin1String(name));
    auto *layout = qobject_cast<QHBoxLayout *>(bar->layout());
    layout->insertWidget(layout->count() - 1, b);
    return b;
}

}  // namespace

TI_CategoryForm::TI_CategoryForm(QWidget *parent) : TBaseMasterForm(parent) {
    setObjectName(QStringLiteral("I_CategoryForm"));
    setWindowTitle(QStringLiteral("Category"));
    cxDBNavigator->hide();
    btnFind->hide();
    btnExpand = barButton(Panel1, "btnExpand", QStringLiteral("Expand"));
    btnCollapse = barButton(Panel1, "btnCollapse", QStringLiteral("Collapse"));
    btnNewCurrent = barButton(Panel1, "btnNewCurrent", QStringLiteral("New Current Level"));
    btnNewNext = barButton(Panel1, "btnNewNext", QStringLiteral("New Next Level"));
    chkOrganise = new QCheckBox(QStringLiteral("Organise"), Panel1);
    chkOrganise->setObjectName(QStringLiteral("chkOrganise"));
    auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout());
    bar->insertWidget(bar->count() - 1, chkOrganise);

    auto *row = new QHBoxLayout;
    grdProducts = new DataGrid(ClientArea);
    grdProducts->setObjectName(QStringLiteral("grdProducts"));
    grdProducts->setDataSource(&Data.Products.ds);
    grdProducts->setFindPanelVisible(true);
    setTag(grdProducts, 5);
    auto *right = new QVBoxLayout;
    tlCategory = new DataTreeList(ClientArea);
    tlCategory->setObjectName(QStringLiteral("tlCategory"));
    tlCategory->setHeaderHidden(true);
    tlCategory->setDataSource(&dsEntry);
    tlCategory->setFields(QStringLiteral("CATKEY"), QStringLiteral("PARENTID"), QStringLiteral("CATDESC"));
    // In a Qt item view drops arrive at the viewport and not at the tree itself, so the filter has
    // to sit there.
    tlCategory->viewport()->installEventFilter(this);
    right->addWidget(tlCategory, 1);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Category"), ClientArea));
    edtName = new DBTextEdit(ClientArea);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setDataSource(&dsEntry);
    edtName->setDataField(QStringLiteral("CATDESC"));
    nameRow->addWidget(edtName, 1);
    right->addLayout(nameRow);
    row->addWidget(grdProducts, 3);
    row->addLayout(right, 2);
    ClientLayout->addLayout(row, 1);

    bindClick(btnExpand, [this] { tlCategory->expandAll(); });
    bindClick(btnCollapse, [this] { tlCategory->collapseAll(); });
    bindClick(btnNewCurrent, [this] { NewLevel(false); });
    bindClick(btnNewNext, [this] { NewLevel(true); });
    // Dragging is off until the box is ticked, so an ordinary click or slip of the mouse cannot
    // move a category.
    connect(chkOrganise, &QCheckBox::toggled, this, [this](bool on) {
        tlCategory->setDragEnabled(on);
        tlCategory->setAcceptDrops(on);
        tlCategory->setDropIndicatorShown(on);
        tlCategory->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    });
    connect(tlCategory, &QTreeView::clicked, this, [this] { RunHandler([this] { NodeChosen(); }); });
    // A rebuild opens the whole tree again, so branches the user collapsed stay closed only until
    // the next one.
    connect(tlCategory, &DataTreeList::rebuilt, this, [this] { tlCategory->expandAll(); });
    dsEntry.SetDataSet(&categories());  // last: its state change sets up the controls built above
}

TI_CategoryForm::~TI_CategoryForm() {
    // Child widgets are deleted in QWidget's destructor, after the members of the form classes are
    // gone. Detaching here keeps the tree from pointing at dsEntry by then.
    tlCategory->setDataSource(nullptr);
}

// The data is opened before the tree is rebuilt from it. The columns are cleared first, so showing
// the form a second time does not add them twice.
void TI_CategoryForm::FormShow() {
    Data.Open();
    ReopenDataSet(I_LkpDataModule->cdsCategoryL);
    tlCategory->rebuild();
    tlCategory->expandAll();
    grdProducts->clearColumns();
    grdProducts->addColumn(QStringLiteral("PRODCODE1"), QStringLiteral("Prod Code")).readOnly = true;
    grdProducts->addColumn(QStringLiteral("PRODDESC"), QStringLiteral("Product Description")).readOnly = true;
    // The one column left editable: it stores CATKEY but shows CATDESC from the lookup list.
    // Changing it moves the product to another category once saved. columnsChanged comes after the
    // settings so that the grid picks them up.
    GridColumn &cat = grdProducts->addColumn(QStringLiteral("CATKEY"), QStringLiteral("Category"));
    cat.editor = ColumnEditor::Lookup;
    cat.lookupList = &Data.Categories.cds;
    cat.lookupKeyField = QStringLiteral("CATKEY");
    cat.lookupListFields = QStringLiteral("CATDESC");
    grdProducts->columnsChanged();
    chkOrganise->setVisible(CanEdit);
    dsEntryStateChange();
}

void TI_CategoryForm::FormClose() {
    TBaseMasterForm::FormClose();
    Data.Close();
}

// With no node, or an empty key, a null value is passed on instead of a key of 0.
void TI_CategoryForm::NodeChosen() {
    const QVariant key = tlCategory->currentKey();
    Data.ShowProductsOf(key.isValid() && !key.toString().isEmpty() ? QVariant(key.toInt()) : QVariant());
}

void TI_CategoryForm::btnNewClick() {
    NewLevel(false);
}

// A false nextLevel adds beside the focused category and true adds under it. With no focused node
// the key passed is 0. Without the add right it throws before touching any data.
void TI_CategoryForm::NewLevel(bool nextLevel) {
    if (!CanAdd)
        throw InitError(QStringLiteral("New access denied."));
    DataSet &c = categories();
    // An edit still open is posted first, so the name typed for one category is kept before the
    // next one is added.
    if (c.IsEditing())
        c.Post();
    const QVariant focused = tlCategory->currentKey();
    Data.NewCategory(
        focused.isValid() && !focused.toString().isEmpty() ? QVariant(focused.toInt()) : QVariant(0),
        nextLevel);
    edtName->setFocus();
    edtName->selectAll();
}

// The flag is set after the base call, so if that throws the product grid stays locked. Setting it
// raises no dataset event, hence the direct call to dsEntryStateChange.
void TI_CategoryForm::btnEditClick() {
    TBaseMasterForm::btnEditClick();
    productsEditable_ = true;
    dsEntryStateChange();
    edtName->setFocus();
}

void TI_CategoryForm::btnSaveClick() {
    // Text still in the name box is moved into the field first; otherwise the post below could
    // miss the last typing.
    edtName->commit();
    TBaseMasterForm::btnSaveClick();  // the category is written by its own post
    const TIvSaveResult r = Data.SaveProducts();
    // When the products fail to save, productsEditable_ stays true, so Save and Undo remain
    // enabled for another try. The category has already been posted by then and is not taken back.
    if (!r.saved()) {
        dsEntryStateChange();
        // Adds the prefix only when it is absent: "Locked" becomes "Error: Locked", while "Error:
        // Locked" stays as it is.
        throw EMvException(r.message.startsWith(QLatin1String("Error: "))
                               ? r.message
                               : QStringLiteral("Error: ") + r.message);
    }
    productsEditable_ = false;
    dsEntryStateChange();
}

// Undoes the category edit first and the product changes second, then locks the grid again.
void TI_CategoryForm::btnUndoClick() {
    TBaseMasterForm::btnUndoClick();
    Data.UndoProducts();
    productsEditable_ = false;
    dsEntryStateChange();
}

void TI_CategoryForm::btnDeleteClick() {
    if (!CanDelete)
        throw InitError(QStringLiteral("Delete/Cancel access denied."));
    const QVariant key = tlCategory->currentKey();
    if (!key.isValid() || key.toString().isEmpty())
        return;
    // No is the default button, so pressing Enter in the box deletes nothing.
    if (MessageDlgCaption(QStringLiteral("Confirm"), QStringLiteral("Delete selected nodes?"), mtWarning,
                          mbYesNo, mbNo) != mrYes)
        return;
    const TIvSaveResult r = Data.DeleteCategory(key.toInt());
    // The focus returns to the tree before a failure is thrown, so it is there in either case.
    tlCategory->setFocus();
    if (!r.saved())
        throw EMvException(r.message);
}

void TI_CategoryForm::dsEntryStateChange() {
    TBaseMasterForm::dsEntryStateChange();
    const DataSet &p = Data.Products.cds;
    // Both a row still being edited and changes posted but not yet saved count as pending.
    const bool pending = p.Active() && (p.IsEditing() || p.ChangeCount() > 0);
    // Overrides the button states the base has just set from the category dataset alone, which
    // knows nothing of product changes. It must therefore come after the base call.
    if (productsEditable_ || pending) {
        btnSave->setEnabled(true);
        btnUndo->setEnabled(true);
        btnNew->setEnabled(false);
        btnEdit->setEnabled(false);
        btnDelete->setEnabled(false);
    }
    // The grid follows the flag and not the pending changes, so only Edit opens it for typing.
    grdProducts->setEditable(productsEditable_);
    const bool browse = btnNew->isEnabled();
    // The level buttons stay enabled while the category dataset is open, even when New is off,
    // because NewLevel posts an open edit itself.
    btnNewCurrent->setEnabled(browse || categories().State() != DataSetState::Inactive);
    btnNewNext->setEnabled(btnNewCurrent->isEnabled());
}

bool TI_CategoryForm::eventFilter(QObject *watched, QEvent *event) {
    if (tlCategory && watched == tlCategory->viewport() && event->type() == QEvent::Drop &&
        chkOrganise->isChecked()) {
        auto *drop = static_cast<QDropEvent *>(event);
        const QModelIndex target = tlCategory->indexAt(drop->position().toPoint());
        const QVariant moved = tlCategory->currentKey();
        // The drop is accepted with IgnoreAction and the event is consumed, so the view moves no
        // rows itself; the change goes through MoveCategory instead.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        // The dragged node is the tree's current one, and the node under the mouse gives the new
        // parent's key. A drop on empty space has no target and moves nothing.
        if (target.isValid() && moved.isValid()) {
            const QVariant parent = target.data(Qt::UserRole);
            RunHandler([&] { Data.MoveCategory(moved.toInt(), parent.toInt()); });
        }
        return true;
    }
    return TBaseMasterForm::eventFilter(watched, event);
}

// ---- the picker -----------------------------------------------------------------------------------------

TI_CategSearchForm::TI_CategSearchForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("I_CategSearchForm"));
    setWindowTitle(QStringLiteral("Category"));
    auto *layout = new QVBoxLayout(this);
    tlCategory = new DataTreeList(this);
    tlCategory->setObjectName(QStringLiteral("tlCategory"));
    tlCategory->setHeaderHidden(true);
    layout->addWidget(tlCategory, 1);
    navigator = new DBNavigator(this);
    layout->addWidget(navigator);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btnExpand = button("btnExpand", QStringLiteral("Expand"));
    btnCollapse = button("btnCollapse", QStringLiteral("Collapse"));
    btnFind = button("btnFind", QStringLiteral("&Find"));
    btnNew = button("btnNew", QStringLiteral("&New"));
    buttons->addStretch();
    btnOk = button("btnOk", QStringLiteral("&Ok"));
    btnCancel = button("btnCancel", QStringLiteral("&Cancel"));
    layout->addLayout(buttons);
    connect(btnExpand, &QPushButton::clicked, tlCategory, &QTreeView::expandAll);
    connect(btnCollapse, &QPushButton::clicked, tlCategory, &QTreeView::collapseAll);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing a key in the tree closes the dialog just as Ok does.
    connect(tlCategory, &DataTreeList::keyChosen, this, &QDialog::accept);
    resize(360, 460);
}

// Result is emptied first, so Cancel, or Ok with no node focused, leaves it null and never an
// earlier value.
void ShowCategorySearch(QVariant &Result) {
    Result = QVariant();
    TI_CategSearchForm dialog;
    DataChain &list = I_LkpDataModule->CategoryL;
    ReopenDataSet(list.cds);
    dialog.tlCategory->setDataSource(&list.ds);
    dialog.navigator->setDataSource(&list.ds);
    dialog.tlCategory->setFields(QStringLiteral("CATKEY"), QStringLiteral("PARENTID"),
                                 QStringLiteral("CATDESC"));
    dialog.tlCategory->rebuild();
    dialog.tlCategory->expandAll();
    if (ExecModal(dialog) == QDialog::Accepted) {
        const QVariant key = dialog.tlCategory->currentKey();
        if (key.isValid() && !key.toString().isEmpty())
            Result = key.toInt();
    }
    // The list belongs to the lookup data module and outlives this local dialog, so both controls
    // let go of it before they are destroyed.
    dialog.tlCategory->setDataSource(nullptr);
    dialog.navigator->setDataSource(nullptr);
}
