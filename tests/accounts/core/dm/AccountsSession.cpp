/*
 * Builds a signed-in accounts session on a temporary company database and takes it apart after
 * each test. Setup works from the outside in: folders and settings path, company rows, two
 * connections on the same database, the global session values, and last the data module, which
 * gets its context through setters and is then asked for the first period and the base currency.
 * Teardown releases the module first and the folder last.
 */
#include "AccountsSession.h"

#include "platform/data/Field.h"
#include "platform/sys/UserSettings.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionState.h"

#include <QDir>

void AccountsSessionTest::SetUp() {
    CompanyDbTest::SetUp();
    folder = std::make_unique<QTemporaryDir>(testdb::tempDir() + QStringLiteral("/session-XXXXXX"));
    // A failed ASSERT only returns from this function, so a derived SetUp has to test
    // HasFatalFailure() before it uses the session.
    ASSERT_TRUE(folder->isValid());
    SharedFolder = folder->filePath(QStringLiteral("share"));
    DatabaseLocation = folder->filePath(QStringLiteral("data"));
    QDir().mkpath(SharedFolder);
    QDir().mkpath(DatabaseLocation);
    UserSettings::setFilePath(folder->filePath(QStringLiteral("user.ini")));
    {
        // These rows must be committed before the connections below read them, since another
        // connection does not see uncommitted work.
        DbTransaction tr(db);
        addCompany(tr, companyCode, QStringLiteral("Test Trading Co"));
        addFinYear(tr, 1, 2026, 1);
        ::addUser(tr, QStringLiteral("ADMIN"), HashUserPassword(QStringLiteral("Adm1n pass")),
                  QStringLiteral("ADMINISTRATOR"),
                  {QStringLiteral("AC"), QStringLiteral("IV"), QStringLiteral("E")});
        tr.commit();
    }
    acct = std::make_unique<TConnection>(QStringLiteral("SQLConnAcctData"));
    direct = std::make_unique<TConnection>(QStringLiteral("FDConnection1"));
    ConnectionTarget target;
    target.database = dbPath;
    acct->setTarget(target);
    direct->setTarget(target);
    // These are borrowed pointers; acct and direct keep the ownership.
    AppConnections = {acct.get(), direct.get(), nullptr};

    // What the sign-in sets for this company and its administrator.
    CurrentSession() = TSessionState{};
    WorkingDate = QDate::currentDate();
    CurrentProgCode = QStringLiteral("MOLVOI");
    CurrentPkgCode = QStringLiteral("IV");
    CurrentUserID = QStringLiteral("ADMIN");
    CurrentCompCode = companyCode;
    CurrentFinYrCode = 1;
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    LCModuleEnabled = SalesmanMasterEnabled = AutoJobNo = LocalLookup = false;
    MultiCurrencyEnabled = JobAllocationEnabled = true;  // the row leaves them unset, which enables them
    OEControl = RLControl = DeptMandatory = BranchEnabled = SyncEnabled = false;
    TaxInclusive.clear();

    accountsMod = std::make_unique<TdmAccounts>();
    TdmAccounts &dm = *accountsMod;
    dm.SetAC_UserID(CurrentUserID);
    dm.SetAC_ActiveCompCode(companyCode);
    dm.SetAC_ActiveFinYrCode(1);
    dm.SetAC_ActiveNoPeriods(12);
    dm.SetAC_ActiveStMonth(1);
    dm.SetAC_ActiveStYear(2026);
    dm.SetAC_ActiveEnMonth(12);
    dm.SetAC_ActiveEnYear(2026);
    dm.SetAC_BaseCurrency(QStringLiteral("BHD"));
    dm.SetAC_TrStDate(QDate(2026, 1, 1).startOfDay());
    dm.SetAC_TrEnDate(QDate(2026, 12, 31).startOfDay());
    dm.SetInvDetails(InvDetEntry == QLatin1String("Y"));
    DataSet &periods = dm.ReopenPeriodList();
    // Locate also moves the cursor to period 1 of year 1, so the START_DATE read next is the first
    // day of the year.
    ASSERT_TRUE(periods.Locate(QStringLiteral("FIN_YR_CODE;PERIOD"), QVariantList{1, 1}));
    dm.SetAC_FinYrStartDate(
        FormatDateTime(ShortDateFormat, periods.FieldByName(QStringLiteral("START_DATE")).AsDateTime()));
    dm.reopen();
    const std::optional<CurrencyUnits> base = dm.find(QStringLiteral("BHD"));
    ASSERT_TRUE(base.has_value());
    CompanyDefaultDecimals = base->decimals;
    IsTaxEnabled = base->taxEnabled;
    dm.SetAC_BaseCurrencyDecimals(qint16(base->decimals));
    dm.close();
    // Keeps the working date inside the open year whatever day the tests run: 10 February 2027
    // becomes 31 December 2026.
    if (WorkingDate > QDate(2026, 12, 31))
        WorkingDate = QDate(2026, 12, 31);
    else if (WorkingDate < QDate(2026, 1, 1))
        WorkingDate = QDate(2026, 1, 1);
}

void AccountsSessionTest::TearDown() {
    // A setup that stopped early leaves these pointers null, hence the check in the loop.
    accountsMod.reset();
    for (TConnection *c : {acct.get(), direct.get()})
        if (c)
            c->Close();
    // Cleared before the connections are destroyed, so that the global list does not keep dangling
    // pointers.
    AppConnections = {};
    acct.reset();
    direct.reset();
    CompanyDbTest::TearDown();
    folder.reset();
}

void AccountsSessionTest::addUser(const QString &userId, const QString &password, const QString &groupId,
                                  const QStringList &packages) {
    // The :: in the call below is needed, because this member hides the free function of the same
    // name.
    DbTransaction tr(db);
    ::addUser(tr, userId, HashUserPassword(password), groupId, packages);
    tr.commit();
}
