/*
 * Connects the accounts side to the dialogs of this folder by filling the function hooks in
 * AccountsServices, and registers two screens by name. It has to run before a hook is called or
 * one of the screens is requested.
 */
#include "admin/ui/AdminServices.h"

#include "accounts/core/ui/AccountsServices.h"
#include "admin/ui/AbnLookupForm.h"
#include "admin/ui/ExcelExchangeForm.h"
#include "admin/ui/MapViewForm.h"
#include "admin/ui/SupportTicketForm.h"
#include "shell/ScreenRegistry.h"
#include "shell/core/GlobalVars.h"

void RegisterAdminServices() {
    AccountsServices.ShowABNLookup = [](const QString &number, TPartyDetails &details) {
        ShowABNLookup(number, details);
    };
    AccountsServices.ShowExcelExport = [](const QString &caption) { return ShowExcelExport(caption); };
    AccountsServices.ImportFromExcel = [] { return ImportFromExcel(); };
    AccountsServices.ImportExcelIntoDataSet = [](DataSet &source) { return ImportExcelIntoDataSet(source); };
    AccountsServices.ShowGoogleMap = [](const QString &name, const QString &address, QWidget *sender) {
        ShowGoogleMap(name, address, sender);
    };
    // ShowGoogleMap asks MainForm for the screen by this same string, so the two must change
    // together.
    RegisterScreen<TGoogleMapForm>(QStringLiteral("TGoogleMapForm"));
    RegisterScreen<TSupportTicketForm>(QStringLiteral("TSupportTicketForm"));
}
