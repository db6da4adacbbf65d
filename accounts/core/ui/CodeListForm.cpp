/*
 * Lays out a list beside a column of editors and carries what is typed there into the dataset
 * behind dsEntry. A derived screen adds its editors by field name, then binds and opens the
 * dataset with BindAndReopen; grid and editors share dsEntry. A save must run in order: editor
 * text into the fields, the base's post, then the change log to the database. Button states are
 * worked out again after a save or an undo, with HasPendingWork deciding whether rows still wait.
 */
#include "accounts/core/ui/CodeListForm.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/UiTags.h"
#include "shell/core/DataHelpers.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

// Both tests are needed: a posted row is no longer being edited but counts in ChangeCount until it
// is written. A null or closed dataset gives false before either is asked.
bool HasPendingWork(const DataSet *ds) {
    return ds && ds->Active() && (ds->IsEditing() || ds->ChangeCount() > 0);
}

TCodeListForm::TCodeListForm(QWidget *parent) : TBaseMasterForm(parent) {
    auto *row = new QHBoxLayout;
    cxGrid = new DataGrid(ClientArea);
    cxGrid->setObjectName(QStringLiteral("cxGrid"));
    cxGrid->setDataSource(&dsEntry);
    cxGrid->setFindPanelVisible(false);
    setTag(cxGrid, 5);  // the list is never edited in place
    EditPanel = new QWidget(ClientArea);
    EditPanel->setObjectName(QStringLiteral("EditPanel"));
    EditLayout = new QFormLayout(EditPanel);
    row->addWidget(cxGrid, 1);
    row->addWidget(EditPanel, 1);
    ClientLayout->addLayout(row);
}

void TCodeListForm::BindAndReopen(DataSet &dataSet) {
    // The binding is made once; a later call only reopens the dataset, so it should pass the same
    // one.
    if (!dsEntry.GetDataSet())
        dsEntry.SetDataSet(&dataSet);
    // Closed first so that Open reads the rows again instead of keeping those of an earlier visit.
    if (dataSet.Active())
        dataSet.Close();
    dataSet.Open();
    cxGrid->setDataSource(&dsEntry);
}

namespace {
// Returns the concrete editor type, so callers can go on to setUpperCase or setListSource. The
// field is passed by name, as dsEntry may still be without a dataset when a constructor adds
// editors.
template <class Editor>
Editor *place(TCodeListForm *form, Editor *e, const char *name, const QString &caption, const char *field,
              QFormLayout *layout) {
    e->setObjectName(QLatin1String(name));
    e->setDataSource(&form->dsEntry);
    e->setDataField(QLatin1String(field));
    layout->addRow(caption, e);
    return e;
}
}  // namespace

DBTextEdit *TCodeListForm::AddText(const char *name, const QString &caption, const char *field,
                                   bool upperCase, QFormLayout *into) {
    auto *e = place(this, new DBTextEdit(EditPanel), name, caption, field, into ? into : EditLayout);
    e->setUpperCase(upperCase);
    return e;
}

DBCalcEdit *TCodeListForm::AddNumber(const char *name, const QString &caption, const char *field,
                                     QFormLayout *into) {
    return place(this, new DBCalcEdit(EditPanel), name, caption, field, into ? into : EditLayout);
}

DBCheckBox *TCodeListForm::AddCheck(const char *name, const QString &caption, const char *field,
                                    const QVariant &checked, const QVariant &unchecked, QFormLayout *into) {
    auto *e = new DBCheckBox(caption, EditPanel);
    e->setValues(checked, unchecked);
    // The caption is already on the box itself, so the row's label stays empty.
    return place(this, e, name, QString(), field, into ? into : EditLayout);
}

DBLookupCombo *TCodeListForm::AddLookup(const char *name, const QString &caption, const char *field,
                                        DataSet *list, const QString &keyField, const QString &listFields,
                                        QFormLayout *into) {
    auto *e = place(this, new DBLookupCombo(EditPanel), name, caption, field, into ? into : EditLayout);
    e->setListSource(list, keyField, listFields);
    return e;
}

// Hands back the group's form layout through the reference; pass it as "into" to the Add methods
// to place editors inside the group. They are created on EditPanel, and Qt moves them to the group
// box when the layout takes them.
QGroupBox *TCodeListForm::AddGroup(const char *name, const QString &caption, QFormLayout *&layout) {
    auto *g = new QGroupBox(caption, EditPanel);
    g->setObjectName(QLatin1String(name));
    layout = new QFormLayout(g);
    EditLayout->addRow(g);
    return g;
}

void TCodeListForm::CommitEditors() {
    // The search is recursive, so editors inside groups are found too; those bound to another data
    // source are left alone.
    for (QObject *o : findChildren<QObject *>())
        if (auto *e = dynamic_cast<DataEditor *>(o); e && e->dataSource() == &dsEntry)
            e->commit();
}

void TCodeListForm::ApplyReporting(DataSet &ds, int maxErrors) {
    ApplyOrRaise(ds, maxErrors, QStringLiteral("Error: "));
}

void TCodeListForm::PostAndApply(int maxErrors) {
    DataSet *ds = dsEntry.GetDataSet();
    if (!ds)
        return;
    CommitEditors();
    // Named with its class to bypass the virtual call: a derived btnSaveClick that calls
    // PostAndApply would otherwise be entered again without end.
    TBaseMasterForm::btnSaveClick();
    try {
        ApplyReporting(*ds, maxErrors);
    } catch (...) {
        // The refused rows are still in the change log, so the buttons are set before the error
        // travels on to the user.
        dsEntryStateChange();
        throw;
    }
    dsEntryStateChange();  // written: nothing waits for Save or Undo any more
}

void TCodeListForm::btnUndoClick() {
    TBaseMasterForm::btnUndoClick();
    // Drops changes that were posted but not written, such as rows refused by an earlier save.
    if (DataSet *ds = dsEntry.GetDataSet(); ds && ds->Active() && ds->ChangeCount() > 0)
        ds->CancelUpdates();
    dsEntryStateChange();
}

void TCodeListForm::dsEntryStateChange() {
    TBaseMasterForm::dsEntryStateChange();
    DataSet *ds = dsEntry.GetDataSet();
    // Only adds to what the base has set. After a refused save the row is posted and ChangeCount
    // is 1, so the dataset is browsing, yet Save and Undo must stay available.
    if (HasPendingWork(ds) && !btnSave->isEnabled()) {
        // refused rows wait for a second save or an undo
        btnSave->setEnabled(true);
        btnUndo->setEnabled(true);
    }
}

void TCodeListForm::FormClose() {
    TBaseMasterForm::FormClose();
    if (DataSet *ds = dsEntry.GetDataSet())
        ds->Close();
}

void ListColumns(DataGrid *grid, std::initializer_list<std::pair<const char *, const char *>> columns) {
    // Starts from no columns, so calling this again does not double them; the grid is told once,
    // after the last one.
    grid->clearColumns();
    for (const auto &[field, caption] : columns) {
        GridColumn &c = grid->addColumn(QLatin1String(field), QString::fromUtf8(caption));
        c.readOnly = true;
    }
    grid->columnsChanged();
}

QString TrimmedField(DataSet &ds, const char *field) {
    return ds.FieldByName(QLatin1String(field)).AsString().trimmed();
}

namespace {

// Owned by the watched widget and deleted with it, so whatever f captures must live as long as the
// widget. The filter runs before the widget handles the event, and returning false lets the widget
// still handle it.
class FocusOut : public QObject {
public:
    FocusOut(QWidget *w, std::function<void()> f) : QObject(w), f_(std::move(f)) {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::FocusOut)
            f_();
        return false;
    }

private:
    std::function<void()> f_;
};

}  // namespace

void OnFocusOut(QWidget *widget, std::function<void()> f) {
    // The pointer is not kept because the widget is the parent. A second call on the same widget
    // adds a second filter, and both functions then run.
    new FocusOut(widget, std::move(f));
}
