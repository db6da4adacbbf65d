#pragma once
// A workstation of its own for each test: shared folder, database folder and per-user store under a
// fresh temporary folder, the three main-window connections, the login data module, the login form and
// the accounts data module, and the installation settings of the sign-in. A company database made
// from the test template stands in for one the wizard made, with an administrator whose password is
// known.
//
// LoginEnvTest leaves the sign-in to the test; SignedInTest signs in through the program's own road
// (LoginAndOpenCompany) to company TST, year 1 = January to December 2026, as ADMIN, so a test starts
// with the session context of TdmAccounts set as the program sets it.

#include "accounts/core/AcDataMdl.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/UMPassword.h"
#include "shell/core/Connections.h"
#include "shell/core/LoginDat.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The sign-in dialog answered as a person would: the user id and password typed, "Sign in" pressed.
DialogAnswerer SignInAnswer(const QString &user, const QString &password);

class LoginEnvTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // DB_<code>.FDB in the database folder, copied from the template, with a COMPANY row, year 1
    // (January to December of year) with its periods, and the user ADMIN (group ADMINISTRATOR in AC, IV
    // and E) with password adminPassword; the company joins the company list.
    void makeCompany(const QString &code, const QString &name, int year = 2026);
    void addUser(const QString &code, const QString &userId, const QString &password, const QString &groupId,
                 const QStringList &packages);
    DbConnectParams companyParams(const QString &code) const;
    qint64 execOn(const QString &code, const QString &sql, const QVariantHash &params = {});
    QVariant scalarOn(const QString &code, const QString &sql, const QVariantHash &params = {});
    void writeCompanyList(const QList<QPair<QString, QString>> &companies);

    QString root, share, data;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TConnection> acct, direct, docs;
    std::unique_ptr<TLoginDataMod> loginMod;
    std::unique_ptr<TPasswordForm> form;
    std::unique_ptr<TdmAccounts> accountsMod;
    const QString adminPassword = QStringLiteral("Adm1n pass");
};

class SignedInTest : public LoginEnvTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One statement on the open company in a transaction of its own, committed; rows affected.
    qint64 exec(const QString &sql, const QVariantHash &params = {});
    // First column of the first row of a query on the open company (invalid QVariant when none).
    QVariant scalar(const QString &sql, const QVariantHash &params = {});
    // The direct connection (FDConnection1) to the open company.
    DbConnection &db();

    const QString companyCode = QStringLiteral("TST");
};
