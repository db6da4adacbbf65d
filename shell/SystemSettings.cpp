/*
 * Shows a menu of settings screens that depends on the program edition and the installed packages,
 * and a dialog for editing the company list. The dialog works directly on the dataset it is given,
 * so its two tabs and the sign-in screen share the same rows. ShowCompanySetup prepares that
 * dataset, runs the dialog and then refreshes the sign-in.
 */
#include "shell/SystemSettings.h"

#include "platform/db/Database.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/ScreenParts.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/WinUtils.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The match is exact and case-sensitive, so "MOLVOR" does not cover "MOLVORP" and each edition
// must be listed.
bool editionIn(std::initializer_list<const char *> editions) {
    for (const char *e : editions)
        if (CurrentProgCode == QLatin1String(e))
            return true;
    return false;
}
}  // namespace

TSystemSettingsForm::TSystemSettingsForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TSystemSettingsForm"));
    setWindowTitle(QStringLiteral("System Settings"));
    auto *layout = new QVBoxLayout(this);
    // The button is the sender: the settings' tab takes its caption, not whatever screen opened last.
    auto open = [this](const char *package, QPushButton *TSystemSettingsForm::*button) {
        // Holds a pointer to the member, not the button itself, because the button does not exist
        // yet when this runs: the member is assigned after GuardedButton returns. The click then
        // reads the finished button.
        return [this, package, button] { OpenSettingsScreen(QLatin1String(package), this->*button, 508); };
    };
    using F = TSystemSettingsForm;
    btnAccounts =
        GuardedButton(this, "btnAccounts", QStringLiteral("System Settings"), open("AC", &F::btnAccounts));
    btnInventory = GuardedButton(this, "btnInventory", QStringLiteral("Inventory Settings"),
                                 open("IV", &F::btnInventory));
    btnRealestate = GuardedButton(this, "btnRealestate", QStringLiteral("Realestate Settings"),
                                  open("RE", &F::btnRealestate));
    btnShipping =
        GuardedButton(this, "btnShipping", QStringLiteral("Shipping Settings"), open("SP", &F::btnShipping));
    btnPayroll =
        GuardedButton(this, "btnPayroll", QStringLiteral("Payroll Settings"), open("E", &F::btnPayroll));
    btnClose = GuardedButton(this, "btnClose", QStringLiteral("&Close"), [this] { close(); });
    for (QPushButton *b : {btnAccounts, btnInventory, btnRealestate, btnShipping, btnPayroll})
        layout->addWidget(b);
    layout->addStretch(1);
    layout->addWidget(btnClose);
}

void TSystemSettingsForm::showEvent(QShowEvent *event) {
    TScreenBase::showEvent(event);
    // Decided at each showing, so a screen opened again follows the current edition. "MOLVORP"
    // shows inventory and real estate but not shipping; "MOLVOSP" shows inventory and shipping.
    // The accounts button is not restricted.
    btnInventory->setVisible(editionIn({"MOLVOI", "MOLVOIP", "MOLVOIS", "MOLVORP", "MOLVOSP"}));
    btnShipping->setVisible(editionIn({"MOLVOS", "MOLVOSP", "MOLVOSDS"}));
    btnRealestate->setVisible(editionIn({"MOLVOR", "MOLVORP"}));
    // The payroll settings are where timesheets are switched on, so they cannot wait for them.
    btnPayroll->setVisible(InstalledPackages.contains(QStringLiteral("PY")));
}

// Keeps a reference to the caller's dataset, which must outlive the dialog. The window flags leave
// a title without a close button, so the ways out are the dialog's own buttons and Escape.
TCompSetupForm::TCompSetupForm(DataSet &companies, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), list(companies) {
    setObjectName(QStringLiteral("TCompSetupForm"));
    setWindowTitle(QStringLiteral("Edit Company List"));
    source.SetDataSet(&list);
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    auto *edit = new QWidget(pages);
    auto *form = new QFormLayout(edit);
    edtCode = new DBTextEdit(edit);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtName = new DBTextEdit(edit);
    edtName->setObjectName(QStringLiteral("edtName"));
    for (auto [e, f] : {std::pair{edtCode, "COMPANY_CODE"}, std::pair{edtName, "COMPANY_NAME"}}) {
        e->setUpperCase(true);
        e->setDataSource(&source);
        e->setDataField(QLatin1String(f));
    }
    form->addRow(QStringLiteral("Company Code"), edtCode);
    form->addRow(QStringLiteral("Company Name"), edtName);
    pages->addTab(edit, QStringLiteral("Edit"));
    auto *browse = new QWidget(pages);
    auto *browseLayout = new QVBoxLayout(browse);
    grdCompanies = new DataGrid(browse);
    grdCompanies->setObjectName(QStringLiteral("grdCompanies"));
    grdCompanies->setDataSource(&source);
    // Both columns are read-only, so typing happens on the Edit tab, whose fields follow the row
    // selected here.
    grdCompanies->addColumn(QStringLiteral("COMPANY_CODE"), QStringLiteral("Company Code")).readOnly = true;
    grdCompanies->addColumn(QStringLiteral("COMPANY_NAME"), QStringLiteral("Company Name")).readOnly = true;
    navCompanies = new DBNavigator(browse);
    navCompanies->setDataSource(&source);
    browseLayout->addWidget(grdCompanies, 1);
    browseLayout->addWidget(navCompanies);
    pages->addTab(browse, QStringLiteral("Browse"));
    layout->addWidget(pages, 1);
    auto *bar = new QHBoxLayout;
    btnNew = GuardedButton(this, "btnNew", QStringLiteral("&New"), [this] {
        // An entry still being typed is dropped, not posted, before the new row starts.
        if (list.IsEditing())
            list.Cancel();
        list.Append();
        edtCode->setFocus();
    });
    btnSave = GuardedButton(this, "btnSave", QStringLiteral("&Save"), [this] {
        // Text still in the editors is handed to the dataset first, so the Post below includes it.
        // An exception in any step skips accept() and keeps the dialog open for correction.
        edtCode->commit();
        edtName->commit();
        if (list.IsEditing())
            list.Post();
        SaveCompanyList(list);
        accept();
    });
    btnDelete = GuardedButton(this, "btnDelete", QStringLiteral("&Delete"), [this] {
        if (!list.IsEmpty())
            list.Delete();
    });
    btnClose = GuardedButton(this, "btnClose", QStringLiteral("&Close"), [this] { reject(); });
    for (QPushButton *b : {btnNew, btnSave, btnDelete, btnClose}) bar->addWidget(b);
    layout->addLayout(bar);
    NoDefaultButtons(this);  // Enter after a code or name must not press "&New" and drop the row
}

// The Close button and Escape both arrive here. The dataset lives on after the dialog, so a
// half-finished edit must not stay open in it.
void TCompSetupForm::reject() {
    if (list.IsEditing())
        list.Cancel();
    QDialog::reject();
}

void ShowCompanySetup() {
    if (!PasswordForm)
        return;
    RunHandler([] {
        DataSet &list = PasswordForm->cdsCompLib;
        if (!list.Active())
            LoadCompanyList(list);
        // The sort order is switched off while editing, since changing an indexed code or name
        // could move the row in the list. It is put back before the sign-in uses the list again.
        const QString index = list.IndexFieldNames();
        list.SetIndexFieldNames(QString());
        TCompSetupForm form(list, PasswordForm);
        ExecModal(form);
        list.SetIndexFieldNames(index);
        // Runs after saving and after closing alike, because the dialog's result is not looked at.
        PasswordForm->FormActivate();
    });
}
