/*
 * Answers what the reports ask about the signed-in session, preferring the accounts data module
 * already in memory and falling back to a query or the login data when it cannot answer. Nothing
 * is cached here, so each call sees the current company, year and user.
 */
#include "reports/finance/rules/FinSession.h"

#include "accounts/core/AcDataMdl.h"
#include "shell/core/DataChain.h"
#include "shell/core/LoginDat.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"

FinYearContext ActiveFinYear() {
    // The module's dates count only while its year code equals CurrentFinYrCode; after a switch it
    // has not followed, the year is read from the database instead.
    if (dmAccounts && dmAccounts->AC_ActiveFinYrCode() == CurrentFinYrCode &&
        dmAccounts->AC_TrStDate().isValid())
        return {dmAccounts->AC_ActiveFinYrCode(), dmAccounts->AC_TrStDate().date(),
                dmAccounts->AC_TrEnDate().date()};
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    FinYearContext year = LoadFinYear(tr, CurrentFinYrCode);
    tr.commit();
    return year;
}

QString ActiveBaseCurrency() {
    if (dmAccounts && !dmAccounts->AC_BaseCurrency().isEmpty())
        return dmAccounts->AC_BaseCurrency();
    if (LoginDataMod && LoginDataMod->cdsCompany.Active() && !LoginDataMod->cdsCompany.IsEmpty())
        return LoginDataMod->cdsCompany.FieldByName(QStringLiteral("BC_CODE")).AsString().trimmed();
    // Empty when neither module can name a currency.
    return {};
}

int ActiveBaseDecimals() {
    if (dmAccounts && !dmAccounts->AC_BaseCurrency().isEmpty())
        return dmAccounts->AC_BaseCurrencyDecimals();
    return GetCurrencyDecimals(ActiveBaseCurrency());
}

void EnsureCurrencyList() {
    if (dmAccounts && !dmAccounts->isOpen())
        dmAccounts->open();
}

QString ActiveAcGroupId() {
    if (CurrentUserID.isEmpty())
        return {};
    return ReadUserGroupId(QStringLiteral("AC"), CurrentUserID);
}
