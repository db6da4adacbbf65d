#pragma once
// A company session without a window: company TST (base currency BHD) with year 1 = January to December
// 2026 and the administrator ADMIN on a fresh copy of the company template, the accounts and direct
// connections on it, a shared folder of its own, and the accounts data module holding the session
// context that the sign-in hands it (year, periods, base currency and its decimals), the session values
// set as the sign-in sets them for this company.

#include "accounts/core/AcDataMdl.h"
#include "shell/core/Connections.h"
#include "tests/support/CompanyDb.h"

#include <QTemporaryDir>

#include <memory>

class AccountsSessionTest : public CompanyDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Another user of the company in the group of each package.
    void addUser(const QString &userId, const QString &password, const QString &groupId,
                 const QStringList &packages);

    const QString companyCode = QStringLiteral("TST");
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<TConnection> acct, direct;
    std::unique_ptr<TdmAccounts> accountsMod;
};
