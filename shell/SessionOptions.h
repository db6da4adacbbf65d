#pragma once
// The company options of the session read again from the login data module's company row, after the
// settings screen saved it (shell/Session.cpp reads them the same way at sign-in).

void RefreshCompanyOptions();
