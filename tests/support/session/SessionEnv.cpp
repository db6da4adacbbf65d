/*
 * Gives each test a fresh folder tree, points the program's global session variables at it and
 * builds the connections, forms and data modules that the login code reaches through global
 * pointers. Company databases are copied from the template and filled over short-lived
 * connections, separate from the three the program uses, so they can be prepared before a sign-in.
 * SignedInTest then runs the real login with its dialog answered, and its helpers work on the
 * connection which that login opened. TearDown takes things apart in the reverse direction, with
 * the folder last.
 */
#include "tests/support/session/SessionEnv.h"

#include "platform/sys/UserSettings.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/Session.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

DialogAnswerer SignInAnswer(const QString &user, const QString &password) {
    // The strings are captured by value, as the answerer runs after this function has returned.
    // The cast is unchecked, so register it for TPasswordForm dialogs and no others.
    return [user, password](QDialog &d) {
        auto &f = static_cast<TPasswordForm &>(d);
        f.UserIDEdit->setText(user);
        f.PasswordEdit->setText(password);
        // click() runs the form's handlers before it returns, so result() already holds what they
        // decided.
        f.OKBBtn->click();
        return f.result();
    };
}

void LoginEnvTest::SetUp() {
    dir = std::make_unique<QTemporaryDir>(testdb::tempDir() + QStringLiteral("/login-XXXXXX"));
    ASSERT_TRUE(dir->isValid());
    root = dir->path();
    share = root + QStringLiteral("/share");
    data = root + QStringLiteral("/data");
    QDir().mkpath(share);
    QDir().mkpath(data);
    UserSettings::setFilePath(root + QStringLiteral("/user.ini"));
    SharedFolder = share;
    DatabaseLocation = data;
    CurrentProgCode = QStringLiteral("MOLVOI");
    CurrentPkgCode = QStringLiteral("IV");
    // Globals outlive a test in the same process, so the user, company, year, failure count and
    // rights are put back to a known start.
    CurrentUserID.clear();
    CurrentCompCode.clear();
    CurrentFinYrCode = 0;
    CanChangeCompany = true;
    CompanyValueName = QStringLiteral("Company");
    LoginFailures = 0;
    IsAdminUser = false;
    RightsPkgCode.clear();
    CurrentGroupID.clear();
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    LoginSettings = TLoginSettings();
    LoginSettings.InitialDBAPassword = QStringLiteral("dba secret");
    LoginSettings.SecretKey = QStringLiteral("test key of this workstation");
    LoginSettings.Loaded = true;
    DatabaseCredentials = InstallationCredentials();

    acct = std::make_unique<TConnection>(QStringLiteral("SQLConnAcctData"));
    direct = std::make_unique<TConnection>(QStringLiteral("FDConnection1"));
    docs = std::make_unique<TConnection>(QStringLiteral("DocConnection"));
    // This list and the form and module pointers below borrow their objects; the fixture's
    // unique_ptrs own them.
    AppConnections = {acct.get(), direct.get(), docs.get()};
    SetAliasHandler = DefaultSetAlias;
    form = std::make_unique<TPasswordForm>();
    PasswordForm = form.get();
    loginMod = std::make_unique<TLoginDataMod>();
    LoginDataMod = loginMod.get();
    accountsMod = std::make_unique<TdmAccounts>();
}

void LoginEnvTest::TearDown() {
    accountsMod.reset();
    loginMod.reset();
    form.reset();
    for (TConnection *c : {acct.get(), direct.get(), docs.get()})
        if (c)
            c->Close();
    AppConnections = {};
    acct.reset();
    direct.reset();
    docs.reset();
    SessionHooks = TSessionHooks();
    // Deleting the folder removes the database files, so it waits until the connections are closed
    // and gone.
    dir.reset();
}

DbConnectParams LoginEnvTest::companyParams(const QString &code) const {
    return testdb::embedded(CompanyDatabasePath(data, code));
}

qint64 LoginEnvTest::execOn(const QString &code, const QString &sql, const QVariantHash &params) {
    DbConnection c;
    c.open(companyParams(code));
    return c.executeImmediate(sql, params);
}

// The transaction is not committed here, so use this for queries and execOn() for changes.
QVariant LoginEnvTest::scalarOn(const QString &code, const QString &sql, const QVariantHash &params) {
    DbConnection c;
    c.open(companyParams(code));
    DbTransaction tr(c);
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

void LoginEnvTest::writeCompanyList(const QList<QPair<QString, QString>> &companies) {
    DataSet list;
    // Starts from a new list, so the saved one holds just the given companies; no database is made
    // for them.
    CreateCompanyList(list);
    for (const auto &c : companies) {
        list.Append();
        list.FieldByName(QStringLiteral("COMPANY_CODE")).SetAsString(c.first);
        list.FieldByName(QStringLiteral("COMPANY_NAME")).SetAsString(c.second);
        list.Post();
    }
    SaveCompanyList(list);
}

void LoginEnvTest::addUser(const QString &code, const QString &userId, const QString &password,
                           const QString &groupId, const QStringList &packages) {
    DbConnection c;
    c.open(companyParams(code));
    // The leading :: below picks the free function that writes the rows, as the plain name would
    // find this member again.
    DbTransaction tr(c);
    ::addUser(tr, userId, HashUserPassword(password), groupId, packages);
    tr.commit();
}

void LoginEnvTest::makeCompany(const QString &code, const QString &name, int year) {
    const QString path = CompanyDatabasePath(data, code);
    // QFile::copy() does not overwrite, so making the same code twice in one test fails here.
    ASSERT_TRUE(QFile::copy(testdb::templatePath(), path));
    {
        // The inner block ends this connection, its rows committed, before addUser() opens one of
        // its own.
        DbConnection c;
        c.open(companyParams(code));
        DbTransaction tr(c);
        addCompany(tr, code, name);
        addFinYear(tr, 1, year, 1);
        tr.commit();
    }
    addUser(code, QStringLiteral("ADMIN"), adminPassword, QStringLiteral("ADMINISTRATOR"),
            {QStringLiteral("AC"), QStringLiteral("IV"), QStringLiteral("E")});
    DataSet list;
    // The existing list is loaded and extended, so a second company joins the first instead of
    // replacing it.
    LoadCompanyList(list);
    list.Append();
    list.FieldByName(QStringLiteral("COMPANY_CODE")).SetAsString(code);
    list.FieldByName(QStringLiteral("COMPANY_NAME")).SetAsString(name);
    list.Post();
    SaveCompanyList(list);
}

void SignedInTest::SetUp() {
    LoginEnvTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(makeCompany(companyCode, QStringLiteral("Test Trading Co")));
    WriteLocalSetting(CompanyValueName, companyCode);
    // The answerers must be in place before LoginAndOpenCompany(), which shows the dialog and
    // returns when the login is over.
    ScopedDialogAnswerer login(QStringLiteral("TPasswordForm"),
                               SignInAnswer(QStringLiteral("ADMIN"), adminPassword));
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(LoginAndOpenCompany()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // A message shown during an otherwise successful login also fails the set-up.
    ASSERT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
}

void SignedInTest::TearDown() {
    LoginEnvTest::TearDown();
}

DbConnection &SignedInTest::db() {
    return direct->connection();
}

qint64 SignedInTest::exec(const QString &sql, const QVariantHash &params) {
    DbTransaction tr(db());
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    // The count is read while the statement and its transaction are still active, then the commit
    // follows.
    const qint64 rows = st.rowsAffected();
    tr.commit();
    return rows;
}

QVariant SignedInTest::scalar(const QString &sql, const QVariantHash &params) {
    DbTransaction tr(db());
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    // The value is fetched before the statement and transaction end with this scope.
    return st.next() ? st.value(0) : QVariant();
}
