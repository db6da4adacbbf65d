#include "accounts/core/ui/BaseMaster.h"

#include "accounts/core/ui/ScreenForm.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/FitPage.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/UiTags.h"
#include "shell/UMPassword.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A null dataset is not being edited.
bool isEditing(const DataSet *ds) {
    return ds && ds->IsEditing();
}

bool isInside(const QWidget *w, const QWidget *ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// After New or Edit the keyboard goes to the first field that takes typing, unless it is in a field
// already: the button pressed is disabled by the entry it starts. The bar's last button comes before the
// fields in the tab order.
void focusFirstField(QWidget *clientArea, QWidget *lastButton) {
    if (isInside(QApplication::focusWidget(), clientArea))
        return;
    if (QWidget *first = NextFocusTarget(lastButton, clientArea, true, FocusStep::Enter))
        first->setFocus(Qt::TabFocusReason);
}

}  // namespace

TBaseMasterForm::TBaseMasterForm(QWidget *parent) : TScreenBase(parent) {
    SetFocusRoot(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(0, 0, 0, 0);
    cxDBNavigator = new DBNavigator(Panel1);
    cxDBNavigator->setObjectName(QStringLiteral("cxDBNavigator"));
    cxDBNavigator->setDataSource(&dsEntry);
    const auto button = [this, bar](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, Panel1);
        b->setObjectName(QString::fromLatin1(name));
        bar->addWidget(b);
        return b;
    };
    bar->addWidget(cxDBNavigator);
    btnFind = button("btnFind", QStringLiteral("Search"));
    btnNew = button("btnNew", QStringLiteral("&New"));
    btnEdit = button("btnEdit", QStringLiteral("&Edit"));
    btnSave = button("btnSave", QStringLiteral("&Save"));
    btnUndo = button("btnUndo", QStringLiteral("Undo"));
    btnDelete = button("btnDelete", QStringLiteral("&Delete"));
    btnDelete->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    bar->addStretch();
    CloseBtn = button("CloseBtn", QStringLiteral("&Close"));
    layout->addWidget(Panel1);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientLayout = new QVBoxLayout(ClientArea);
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ClientArea, 1);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (!PopupMenu->isEmpty())
            PopupMenu->popup(mapToGlobal(pos));
    });

    cxLabel = new QLabel(this);
    cxLabel->setObjectName(QStringLiteral("cxLabel"));
    cxDBLookupComboBox = new DBLookupCombo(this);
    cxDBLookupComboBox->setObjectName(QStringLiteral("cxDBLookupComboBox"));
    cxDBTextEdit = new DBTextEdit(this);
    cxDBTextEdit->setObjectName(QStringLiteral("cxDBTextEdit"));
    cxDBTextEdit->setUpperCase(true);
    cxLabel->hide();
    cxDBLookupComboBox->hide();
    cxDBTextEdit->hide();

    bindClick(btnNew, [this] { btnNewClick(); });
    bindClick(btnEdit, [this] { btnEditClick(); });
    bindClick(btnSave, [this] { btnSaveClick(); });
    bindClick(btnUndo, [this] { btnUndoClick(); });
    bindClick(btnDelete, [this] { btnDeleteClick(); });
    bindClick(CloseBtn, [this] { CloseBtnClick(); });
    dsEntry.OnStateChange = [this](DataSource &) { RunHandler([this] { dsEntryStateChange(); }); };

    // key preview: the screen sees every key of its widgets first
    qApp->installEventFilter(this);
    TBaseMasterForm::dsEntryStateChange();
}

TBaseMasterForm::~TBaseMasterForm() {
    qApp->removeEventFilter(this);
    dsEntry.OnStateChange = nullptr;
}

void TBaseMasterForm::bindClick(QPushButton *button, std::function<void()> handler) {
    connect(button, &QPushButton::clicked, this,
            [this, handler = std::move(handler)] { RunHandler(handler); });
}

void TBaseMasterForm::EnsureCreated() {
    if (created_)
        return;
    created_ = true;
    RunHandler([this] {
        FormCreate();
        editorStatus_.reset();  // the screen's own editors are made by now
        dsEntryStateChange();
    });
    CompactButtons(Panel1);
}

void TBaseMasterForm::showEvent(QShowEvent *event) {
    TScreenBase::showEvent(event);
    // Brought back to the front (its tab chosen again) the screen shows itself afresh, unless it holds
    // what the user typed: that stays as it was left.
    if (!event->spontaneous() && !HasUnsavedChanges())
        RunHandler([this] { FormShow(); });
}

bool TBaseMasterForm::HasUnsavedChanges() const {
    return dsEntry.GetDataSet() && btnUndo->isEnabled();
}

void TBaseMasterForm::closeEvent(QCloseEvent *event) {
    bool canClose = true;
    if (!RunHandler([&] { FormCloseQuery(canClose); }) || !canClose) {
        event->ignore();
        return;
    }
    RunHandler([this] { FormClose(); });
    event->accept();
}

bool TBaseMasterForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        // once per key: at the focus widget, before it (or a parent it passes the key to) sees it
        if (w && w == QApplication::focusWidget() && isInside(w, this)) {
            bool swallowed = false;
            RunHandler([&] { swallowed = FormKeyPress(static_cast<QKeyEvent *>(event)); });
            if (swallowed)
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Tab and Shift+Tab walk the screen's own fields and commands, not the main window's around it.
bool TBaseMasterForm::focusNextPrevChild(bool next) {
    return TabWithin(this, next) || QWidget::focusNextPrevChild(next);
}

// ---- handlers -------------------------------------------------------------------------------------------

void TBaseMasterForm::FormCreate() {
    if (DataSet *ds = dsEntry.GetDataSet(); ds && ds->Active()) {
        try {
            ds->First();
        } catch (const std::exception &) {
            // positioning is a convenience; the screen opens either way
        }
    }
}

void TBaseMasterForm::FormShow() {}

void TBaseMasterForm::FormClose() {
    setAttribute(Qt::WA_DeleteOnClose);
}

void TBaseMasterForm::FormCloseQuery(bool &CanClose) {
    if (!dsEntry.GetDataSet())
        return;
    CanClose = !HasUnsavedChanges();
    if (!CanClose)
        MessageDlg(QStringLiteral("Use Undo button to discard changes and\r\nSave button to save changes"),
                   mtInformation, mbOK);
}

bool TBaseMasterForm::FormKeyPress(QKeyEvent *Key) {
    if (Key->key() != Qt::Key_Return && Key->key() != Qt::Key_Enter)
        return false;
    return EnterGoesOn(this);
}

void TBaseMasterForm::btnNewClick() {
    if (!CanAdd)
        throw InitError(QStringLiteral("New access denied."));
    if (DataSet *ds = dsEntry.GetDataSet()) {
        ds->Append();
        focusFirstField(ClientArea, CloseBtn);
    }
}

void TBaseMasterForm::btnEditClick() {
    if (!CanEdit)
        throw InitError(QStringLiteral("Edit access denied."));
    if (DataSet *ds = dsEntry.GetDataSet(); ds && ds->Active() && !ds->IsEmpty()) {
        ds->Edit();
        focusFirstField(ClientArea, CloseBtn);
    }
}

void TBaseMasterForm::btnSaveClick() {
    if (DataSet *ds = dsEntry.GetDataSet())
        ds->Post();
    btnNew->setFocus();
}

void TBaseMasterForm::btnUndoClick() {
    DataSet *ds = dsEntry.GetDataSet();
    if (isEditing(ds)) {
        try {
            ds->Cancel();
        } catch (const std::exception &) {
            // the buttons below are reset whatever the cancel says
        }
    }
    btnNew->setEnabled(true);
    btnEdit->setEnabled(btnNew->isEnabled());
    btnSave->setEnabled(!btnNew->isEnabled());
    btnUndo->setEnabled(btnSave->isEnabled());
    btnNew->setFocus();
}

void TBaseMasterForm::btnDeleteClick() {
    if (!CanDelete)
        throw InitError(QStringLiteral("Delete/Cancel access denied."));
    DataSet *ds = dsEntry.GetDataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("Are you sure to delete this entry ?"), mtConfirmation, mbYesNo) != mrYes)
        return;
    ds->Delete();
    if (!ds->GetProvider())
        return;
    // A refused delete must not look done: the row comes back and the server's message is shown.
    ApplyOrRaise(*ds, -1, QStringLiteral("Error: "), true);
}

void TBaseMasterForm::CloseBtnClick() {
    close();
}

void TBaseMasterForm::dsEntryStateChange() {
    const bool editing = isEditing(dsEntry.GetDataSet());
    btnSave->setEnabled(editing);
    btnUndo->setEnabled(btnSave->isEnabled());
    btnNew->setEnabled(!editing);
    cxDBNavigator->setEnabled(btnNew->isEnabled());
    btnDelete->setEnabled(btnNew->isEnabled());
    btnEdit->setEnabled(btnNew->isEnabled());
    btnFind->setEnabled(btnNew->isEnabled());
    ChangeStatus(btnEdit->isEnabled());
}

// Editor status rule, first matching row wins:
//   bound editor, Tag 0            read-only := status (a button editor is also disabled)
//   image editor, Tag 0            enabled := not status
//   button, Tag -1 or above 100    enabled := not status
//   data grid, any tag             editing and appending allowed := not status
//   data navigator, Tag -1         enabled := not status
// A control that must stay read-only in every state carries another tag.
void TBaseMasterForm::ChangeStatus(bool ReadOnlyStatus) {
    // Each step of a save tells the state again: the walk runs when the status changes.
    if (editorStatus_ == ReadOnlyStatus)
        return;
    editorStatus_ = ReadOnlyStatus;
    ChangeEditorStatus(this, ReadOnlyStatus);
}

void ChangeEditorStatus(QWidget *root, bool ReadOnlyStatus) {
    // Every kind the rule names is a widget: the other objects (layouts, actions, a line edit's text
    // control) are not cast at all.
    for (QWidget *o : root->findChildren<QWidget *>()) {
        // The tag is read of the kinds the rule names only: most children are labels and frames.
        if (auto *image = qobject_cast<DBImage *>(o)) {
            if (tagOf(o) == 0)
                image->setEnabled(!ReadOnlyStatus);
            continue;
        }
        if (auto *editor = dynamic_cast<DataEditor *>(o)) {
            if (tagOf(o) == 0) {
                editor->setReadOnlyState(ReadOnlyStatus);
                if (editor->hasButton())
                    o->setEnabled(!ReadOnlyStatus);
            }
            continue;
        }
        if (auto *b = qobject_cast<QAbstractButton *>(o)) {
            if (const int tag = tagOf(o); tag == -1 || tag > 100)
                b->setEnabled(!ReadOnlyStatus);
            continue;
        }
        if (auto *grid = qobject_cast<DataGrid *>(o)) {
            grid->setEditable(!ReadOnlyStatus);
            continue;
        }
        if (auto *nav = qobject_cast<DBNavigator *>(o)) {
            if (tagOf(o) == -1)
                nav->setEnabled(!ReadOnlyStatus);
            continue;
        }
    }
}
