/*
 * Lets the user pick one of the company's financial years and leaves the login data module's year
 * dataset standing on the pick. Setup fills the list from that dataset, runs the dialog and moves
 * the dataset's cursor afterwards, so callers read the chosen year from there and only learn from
 * the result whether it was applied.
 */
#include "shell/ChangeCompFY.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/Errors.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionState.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TChangeCompFYForm::TChangeCompFYForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TChangeCompFYForm"));
    setWindowTitle(QStringLiteral("Change Financial Year"));
    auto *layout = new QVBoxLayout(this);
    grdYears = new QListWidget(this);
    grdYears->setObjectName(QStringLiteral("grdYears"));
    grdYears->setSelectionMode(QAbstractItemView::SingleSelection);
    grdYears->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grdYears);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnApply->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // Without a current row Apply does nothing and the dialog stays open, so an accepted dialog
    // has a year to read. The double-click goes through this button to meet the same check.
    connect(btnApply, &QPushButton::clicked, this, [this] {
        if (grdYears->currentItem())
            accept();
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdYears, &QListWidget::itemDoubleClicked, this, [this] { btnApply->click(); });
}

bool TChangeCompFYForm::Setup() {
    if (!LoginDataMod)
        throw MolvoError(QStringLiteral("The login data module has not been created."));
    DataSet &years = LoginDataMod->cdsFinYr;
    LoginDataMod->FinYr.Reopen();
    grdYears->clear();
    for (years.First(); !years.Eof(); years.Next()) {
        auto *item = new QListWidgetItem(years.FieldByName(QStringLiteral("yearstr")).AsString(), grdYears);
        const int code = years.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
        item->setData(Qt::UserRole, code);
        if (code == CurrentFinYrCode)
            grdYears->setCurrentItem(item);
    }
    const bool applied = ExecModal(*this) == QDialog::Accepted && grdYears->currentItem();
    // The listing loop has left the cursor past the last row, so it must be placed again even
    // after Close, then on the session's year.
    const int chosen = applied ? grdYears->currentItem()->data(Qt::UserRole).toInt() : CurrentFinYrCode;
    years.Locate(QStringLiteral("FIN_YR_CODE"), chosen);
    return applied;
}

bool ShowChangeCompanyYear() {
    TChangeCompFYForm form;
    return form.Setup();
}
