/*
 * Shows the rows of a lookup list in a modal grid and hands back one field of the row the user
 * picks. ShowInvSearchKey and ShowInvSearchText both go through pick(), which reopens the list,
 * binds it to a temporary form and runs that form. The chosen row travels back as the list's own
 * current record, so the callers read the field from the data set once the form has gone.
 */
#include "I_SearchForm.h"

#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Closing the dialog by other means gives QDialog's 0, which pick() treats like Cancel because it
// accepts kOk alone.
constexpr int kOk = 1;
constexpr int kCancel = 2;
}  // namespace

TI_SearchForm::TI_SearchForm(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TI_SearchForm"));
    setWindowTitle(QStringLiteral("Search"));
    resize(228, 169);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    cxgrdInvSearch = new DataGrid(this);
    cxgrdInvSearch->setObjectName(QStringLiteral("cxgrdInvSearch"));
    cxgrdInvSearch->setDataSource(&dsInvSearch);
    cxgrdInvSearch->setEditable(false);
    cxgrdInvSearch->setIncrementalSearch(true);
    layout->addWidget(cxgrdInvSearch, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cxbtnOk = new QPushButton(QStringLiteral("Ok"), this);
    cxbtnOk->setObjectName(QStringLiteral("cxbtnOk"));
    cxbtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cxbtnCancel->setObjectName(QStringLiteral("cxbtnCancel"));
    buttons->addWidget(cxbtnOk);
    buttons->addWidget(cxbtnCancel);
    layout->addLayout(buttons);
    connect(cxbtnOk, &QPushButton::clicked, this, [this] { done(kOk); });
    connect(cxbtnCancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(cxgrdInvSearch, &DataGrid::rowDoubleClicked, this, [this](int) { cxbtnOk->click(); });
    cxgrdInvSearch->view()->installEventFilter(this);
}

// Both keys go through the buttons' click(), so the keyboard, the mouse and a double click end the
// dialog with the same result codes. Left to QDialog, Escape would reject with 0 instead of 2.
void TI_SearchForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cxbtnOk->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        cxbtnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {

// Runs the picker over the list; true when a row was picked with Ok.
bool pick(DataSet &lookup, QWidget *parent) {
    TI_SearchForm form(parent);
    // Closing first makes Open fetch the rows again rather than keep those of an earlier use.
    if (lookup.Active())
        lookup.Close();
    lookup.Open();
    form.dsInvSearch.SetDataSet(&lookup);
    form.cxgrdInvSearch->clearColumns();
    form.cxgrdInvSearch->createColumnsFromFields();
    form.cxgrdInvSearch->columnsChanged();
    const int result = ExecModal(form);
    // The list outlives the form on this stack frame, so it is detached before the form is
    // destroyed.
    form.dsInvSearch.SetDataSet(nullptr);
    // Cancel leaves the caller's value alone: only Ok picks.
    return result == kOk && lookup.Active() && !lookup.IsEmpty();
}

}  // namespace

qint32 ShowInvSearchKey(DataSet &lookup, const QString &keyField, QWidget *parent) {
    if (!pick(lookup, parent))
        return 0;
    return lookup.FieldByName(keyField).AsInteger();
}

void ShowInvSearchText(DataSet &lookup, const QString &keyField, QString &result, QWidget *parent) {
    if (pick(lookup, parent))
        result = lookup.FieldByName(keyField).AsString();
}
