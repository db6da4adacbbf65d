#pragma once
// Enters the services of data administration that earlier subsystems reach through hooks: the
// business-register lookup, the spreadsheet export and import of the accounts' shared table, and the
// map of an address (accounts/core/AccountsServices.h); and the screens of the map and the support page.
// Called once from the program entry.

void RegisterAdminServices();
