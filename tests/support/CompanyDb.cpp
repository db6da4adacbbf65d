/*
 * Builds throwaway Firebird databases for tests and fills them with accounting rows. The schema
 * scripts run once per program into a template file; each fixture then opens its own file copy, so
 * tests never see each other's data. The row helpers work in the transaction passed to them and
 * leave the commit to the caller, whereas the fixture's exec and scalar need no transaction from
 * the test. The helpers insert or read plain rows and do not check that the accounts, years or
 * vouchers they refer to exist.
 */
#include "CompanyDb.h"

#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

#include <cstdlib>

namespace testdb {

QString tempDir() {
    // An unset variable and one set to an empty string both lead to the fallback folder.
    QString dir = qEnvironmentVariable("MOLVO_TEST_TMP");
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/molvo-tests");
    // mkpath also creates missing parent folders and succeeds when the folder is already there, so
    // calling this for every path is harmless.
    QDir().mkpath(dir);
    return dir;
}

QString tempPath(const QString &suffix) {
    // The random UUID keeps names apart even when several test programs share the folder at the
    // same time.
    return tempDir() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
}

DbConnectParams embedded(const QString &path) {
    DbConnectParams p;
    p.database = path;
    return p;
}

namespace {

// Holds the template's path, empty until the template is complete. As a function-local static it
// is constructed on the first call, which templatePath makes before it registers removeTemplate
// with atexit. Exit work runs in reverse order, so the string still exists when removeTemplate
// reads it.
QString &templateFile() {
    static QString path;
    return path;
}

// Test databases need not survive a power cut: without forced writes a commit skips the disk flush, which
// halves the time of the scripts and of every committing test. The copies inherit the setting. Where the
// tool is missing the databases simply keep forced writes.
void switchOffForcedWrites(const QString &file) {
    const QString gfix = QStandardPaths::findExecutable(QStringLiteral("gfix"));
    if (gfix.isEmpty())
        return;
    QProcess p;
    // The file is passed as an argument of its own, not through a shell, so a path with spaces
    // needs no quoting.
    p.start(gfix, {QStringLiteral("-write"), QStringLiteral("async"), file});
    // Blocks for at most 30 seconds so that gfix is done with the file before the caller opens or
    // copies it. A process still running after that is killed when p is destroyed on return.
    p.waitForFinished(30000);
}

void removeTemplate() {
    if (!templateFile().isEmpty())
        QFile::remove(templateFile());
}

}  // namespace

void createEmptyDatabase(const QString &path) {
    {
        // The inner scope ends the creating connection before gfix works on the same file.
        DbConnection conn;
        conn.create(embedded(path));
    }
    switchOffForcedWrites(path);
}

// Later calls return the stored path at once. The first call builds the file, and the path is
// stored only after every script has run, so an exception on the way leaves it empty and the next
// call starts again with a new file.
QString templatePath() {
    QString &path = templateFile();
    if (!path.isEmpty())
        return path;
    const QString file = tempPath(QStringLiteral("-template.fdb"));
    {
        createEmptyDatabase(file);
        DbConnection conn;
        conn.open(embedded(file));
        DbScriptRunner runner(conn);
        // The scripts run in the order schemaScriptNames lists them, all on one connection.
        for (const QString &name : schemaScriptNames()) runner.run(schemaScriptText(name));
        // Nothing may stay attached to the template from here on, because freshCopy copies it as
        // an ordinary file.
        conn.close();
    }
    path = file;
    // Reached once per program, since later calls return early above.
    std::atexit(removeTemplate);
    return path;
}

QString freshCopy() {
    const QString source = templatePath();
    const QString copy = tempPath(QStringLiteral(".fdb"));
    // QFile::copy refuses to overwrite an existing file. Throwing here keeps SetUp from going on
    // to open a database that is not there.
    if (!QFile::copy(source, copy))
        throw std::runtime_error(QStringLiteral("Cannot copy %1 to %2").arg(source, copy).toStdString());
    // QFile::copy carries the source's permissions over; this sets them explicitly so that the
    // owner can write to the copy.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// Polls the monitoring tables about every 5 ms. The text comparison is case-sensitive and starts
// at the first character, so the prefix must match the SQL exactly as the other connection sent
// it, leading spaces included.
bool awaitWaitingStatement(const DbConnectParams &params, const QString &statement) {
    DbConnection monitor;
    monitor.open(params);
    const QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        // Firebird freezes the MON$ tables at their first read in a transaction. Reusing one
        // transaction for the whole loop would show the same picture until the deadline.
        DbTransaction tr(monitor);
        // State 1 means active, which includes a statement blocked on a row lock. Excluding
        // CURRENT_CONNECTION matters because this query is itself active and would match a prefix
        // such as "SELECT".
        DbStatement st(tr, QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                          "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                          "AND MON$SQL_TEXT STARTING WITH :U"));
        st.setParam(QStringLiteral("U"), statement);
        st.execute();
        if (st.next() && st.value(0).toInt() > 0)
            return true;
        tr.commit();
        QThread::msleep(5);
    }
    return false;
}

}  // namespace testdb

// The first test of a program also pays for building the template here.
void CompanyDbTest::SetUp() {
    dbPath = testdb::freshCopy();
    db.open(testdb::embedded(dbPath));
}

void CompanyDbTest::TearDown() {
    // The connection is closed first so that the file is no longer in use when it is removed.
    db.close();
    QFile::remove(dbPath);
}

qint64 CompanyDbTest::exec(const QString &sql, const QVariantHash &params) {
    return db.executeImmediate(sql, params);
}

QVariant CompanyDbTest::scalar(const QString &sql, const QVariantHash &params) {
    DbTransaction tr(db);
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    // Stays invalid when the query yields no row, which lets a test tell that case from a value of
    // 0.
    QVariant v;
    if (st.next())
        v = st.value(0);
    st.close();
    tr.commit();
    return v;
}

// Matching on AC_CODE makes a repeated call overwrite the name, parent and allocation flag instead
// of adding a second row.
void addAccount(DbTransaction &tr, const QString &acCode, const QString &name, bool billAllocation) {
    DbStatement st(tr, QStringLiteral("UPDATE OR INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, "
                                      "BILL_ALLOCATION, MAX_LIMIT, ACTIVEACC) "
                                      "VALUES (:AC, :NAME, :PARENT, :BILL, 'N', 1) MATCHING (AC_CODE)"));
    st.setParam(QStringLiteral("AC"), acCode);
    st.setParam(QStringLiteral("NAME"), name);
    // For example, "11010001" goes under "1101". A code of four characters or fewer would become
    // its own parent.
    st.setParam(QStringLiteral("PARENT"), acCode.left(4));
    st.setParam(QStringLiteral("BILL"), billAllocation ? QStringLiteral("Y") : QStringLiteral("N"));
    st.execute();
}

void addFinYear(DbTransaction &tr, int finYrCode, int startYear, int startMonth) {
    const QDate start(startYear, startMonth, 1);
    // Eleven months after the first gives the closing month: a start of April 2025 stores
    // END_MONTH 3 and END_YEAR 2026.
    const QDate last = start.addMonths(11);
    DbStatement y(tr, QStringLiteral("INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, "
                                     "END_YEAR, PERIODS, STATUS) "
                                     "VALUES (:Y, :SM, :SY, :EM, :EY, 12, 'O')"));
    y.setParam(QStringLiteral("Y"), finYrCode);
    y.setParam(QStringLiteral("SM"), start.month());
    y.setParam(QStringLiteral("SY"), start.year());
    y.setParam(QStringLiteral("EM"), last.month());
    y.setParam(QStringLiteral("EY"), last.year());
    y.execute();
    DbStatement p(tr, QStringLiteral("INSERT INTO PERIODS (FIN_YR_CODE, PERIOD, START_DATE, END_DATE, "
                                     "CLOSED) VALUES (:Y, :P, :S, :E, 0)"));
    for (int i = 0; i < 12; ++i) {
        const QDate s = start.addMonths(i);
        p.setParam(QStringLiteral("Y"), finYrCode);
        p.setParam(QStringLiteral("P"), i + 1);
        p.setParam(QStringLiteral("S"), QDateTime(s, QTime(0, 0)));
        // The first of the following month minus one day handles every month length. With an April
        // 2025 start, period 11 runs from 2026-02-01 to 2026-02-28. END_DATE is midnight at the
        // beginning of that last day.
        p.setParam(QStringLiteral("E"), QDateTime(s.addMonths(1).addDays(-1), QTime(0, 0)));
        p.execute();
    }
}

// Only the code and the name vary; the other columns are fixed literals, so a test that needs
// different values must update the row afterwards.
void addCompany(DbTransaction &tr, const QString &code, const QString &name) {
    DbStatement st(tr,
                   QStringLiteral("INSERT INTO COMPANY (COMPANY_CODE, COMPANY_NAME, BC_CODE, CITY, COUNTRY, "
                                  "TELEPHONE1, UPDATEVERSION) VALUES (:C, :N, 'BHD', 'Manama', 'Bahrain', "
                                  "'1234', 7031)"));
    st.setParam(QStringLiteral("C"), code);
    st.setParam(QStringLiteral("N"), name);
    st.execute();
}

// The password text is stored exactly as given, so the caller must hash it first. The id also
// serves as USERNAME, and an empty package list leaves the user without a group.
void addUser(DbTransaction &tr, const QString &userId, const QString &passwordHash, const QString &groupId,
             const QStringList &packages) {
    DbStatement user(tr,
                     QStringLiteral("INSERT INTO USERS (USERID, USERNAME, UPASSWORD) VALUES (:U, :U, :P)"));
    user.setParam(QStringLiteral("U"), userId);
    user.setParam(QStringLiteral("P"), passwordHash);
    user.execute();
    // Update-or-insert lets several users share one group. Membership below is a plain insert, so
    // list each package only once.
    DbStatement group(
        tr, QStringLiteral("UPDATE OR INSERT INTO GROUPMAS (PKGCODE, GROUPID, GROUPNAME) VALUES (:K, :G, :G) "
                           "MATCHING (PKGCODE, GROUPID)"));
    DbStatement member(tr,
                       QStringLiteral("INSERT INTO GROUPDET (PKGCODE, GROUPID, USERID) VALUES (:K, :G, :U)"));
    for (const QString &pkg : packages) {
        group.setParam(QStringLiteral("K"), pkg);
        group.setParam(QStringLiteral("G"), groupId);
        group.execute();
        member.setParam(QStringLiteral("K"), pkg);
        member.setParam(QStringLiteral("G"), groupId);
        member.setParam(QStringLiteral("U"), userId);
        member.execute();
    }
}

// Generators work outside transaction control: a number drawn here is not given back on rollback,
// so gaps are normal.
qint64 nextTranNo(DbTransaction &tr) {
    DbStatement g(tr, QStringLiteral("SELECT GEN_ID(TRANNO, 1) FROM RDB$DATABASE"));
    g.execute();
    // RDB$DATABASE always holds exactly one row, so this fetch has a row to deliver.
    g.next();
    return g.value(0).toLongLong();
}

// Amounts are stored as given, without checking that the lines balance the header. convRate must
// not be 0, because the discount is divided by it even when fcAmount is set.
qint64 postVoucher(DbTransaction &tr, const TestVoucher &v) {
    const qint64 tranNo = v.tranNo ? v.tranNo : nextTranNo(tr);
    DbStatement h(tr, QStringLiteral("INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, TRAN_DATE, "
                                     "VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
                                     "CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, DISC_AMOUNT, "
                                     "DISC_FC_AMOUNT, TRAN_STATUS, MODULECODE, REF_DOC_NO) "
                                     "VALUES (:CODE, :NO, :Y, CURRENT_TIMESTAMP, :VNO, :VDATE, :AC, :CUR, "
                                     ":RATE, :AMT, :FC, :DRCR, :DISC, "
                                     ":DISCFC, :STATUS, 'A', :REF)"));
    h.setParam(QStringLiteral("CODE"), v.tranCode);
    h.setParam(QStringLiteral("NO"), tranNo);
    h.setParam(QStringLiteral("Y"), v.finYrCode);
    h.setParam(QStringLiteral("VNO"), v.voucherNo ? qint64(v.voucherNo) : tranNo);
    h.setParam(QStringLiteral("VDATE"), QDateTime(v.voucherDate, QTime(0, 0)));
    // A null string becomes SQL NULL, while an empty but non-null one is stored as an empty
    // string. REF and the line accounts follow the same rule.
    h.setParam(QStringLiteral("AC"), v.acCode.isNull() ? QVariant() : QVariant(v.acCode));
    h.setParam(QStringLiteral("RATE"), v.convRate);
    h.setParam(QStringLiteral("AMT"), v.amount);
    // Any negative fcAmount means derived, so an explicit 0 is kept. An amount of 376 at rate
    // 0.376 gives 1000.
    h.setParam(QStringLiteral("FC"), v.fcAmount >= 0 ? v.fcAmount : v.amount / v.convRate);
    h.setParam(QStringLiteral("DRCR"), v.drCr);
    h.setParam(QStringLiteral("DISC"), v.discAmount);
    h.setParam(QStringLiteral("DISCFC"), v.discAmount / v.convRate);
    h.setParam(QStringLiteral("STATUS"), v.status);
    h.setParam(QStringLiteral("CUR"), v.currencyCode);
    h.setParam(QStringLiteral("REF"), v.refDocNo.isNull() ? QVariant() : QVariant(v.refDocNo));
    h.execute();

    DbStatement d(tr, QStringLiteral("INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, "
                                     "AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
                                     "DISC_AMOUNT, DISC_FC_AMOUNT, SNO) VALUES (:CODE, :NO, :SER, 0, :AC, "
                                     ":AMT, :FC, :DRCR, :DISC, :DISCFC, :SER)"));
    for (int i = 0; i < v.lines.size(); ++i) {
        const TestLine &l = v.lines[i];
        d.setParam(QStringLiteral("CODE"), v.tranCode);
        d.setParam(QStringLiteral("NO"), tranNo);
        // Serials 0, 5, 0 are stored as 1, 5, 3: the default is the position in the list, not the
        // previous serial plus one. An explicit serial can therefore collide with a later default.
        // The value fills both SERIAL_NO and SNO.
        d.setParam(QStringLiteral("SER"), l.serialNo ? l.serialNo : i + 1);
        d.setParam(QStringLiteral("AC"), l.acCode.isNull() ? QVariant() : QVariant(l.acCode));
        d.setParam(QStringLiteral("AMT"), l.amount);
        // Lines have no rate of their own; the voucher's rate applies to all of them.
        d.setParam(QStringLiteral("FC"), l.fcAmount >= 0 ? l.fcAmount : l.amount / v.convRate);
        d.setParam(QStringLiteral("DRCR"), l.drCr);
        d.setParam(QStringLiteral("DISC"), l.discAmount);
        d.setParam(QStringLiteral("DISCFC"), l.discAmount / v.convRate);
        d.execute();
    }
    return tranNo;
}

// The exists flag separates a missing row from one whose amounts are both 0.
TestBalance balanceOf(DbTransaction &tr, int finYrCode, const QString &acCode) {
    DbStatement st(
        tr, QStringLiteral(
                "SELECT OP_AMOUNT, CUR_AMOUNT FROM ACBALANCE WHERE FIN_YR_CODE = :Y AND AC_CODE = :AC"));
    st.setParam(QStringLiteral("Y"), finYrCode);
    st.setParam(QStringLiteral("AC"), acCode);
    st.execute();
    TestBalance b;
    if (st.next()) {
        b.exists = true;
        b.opAmount = st.value(0).toDouble();
        b.curAmount = st.value(1).toDouble();
    }
    st.close();
    return b;
}

TestOpenItem openItem(DbTransaction &tr, int tranCode, qint64 tranNo, int serialNo) {
    // The reads below go by column position, so a change to this select list must be matched
    // there.
    DbStatement st(tr, QStringLiteral("SELECT AC_CODE, AMOUNT, FC_AMOUNT, BAL_AMOUNT, BAL_FC_AMOUNT, DR_CR, "
                                      "ALLOC_TAG, TRAN_DATE FROM UNALLOC "
                                      "WHERE TRAN_CODE = :CODE AND TRAN_NO = :NO AND SERIAL_NO = :SER"));
    st.setParam(QStringLiteral("CODE"), tranCode);
    st.setParam(QStringLiteral("NO"), tranNo);
    st.setParam(QStringLiteral("SER"), serialNo);
    st.execute();
    TestOpenItem item;
    if (st.next()) {
        item.exists = true;
        item.acCode = st.value(0).toString();
        item.amount = st.value(1).toDouble();
        item.fcAmount = st.value(2).toDouble();
        item.balAmount = st.value(3).toDouble();
        item.balFcAmount = st.value(4).toDouble();
        item.drCr = st.value(5).toString();
        item.allocTag = st.value(6).toString();
        item.tranDate = st.value(7).toDateTime();
    }
    st.close();
    return item;
}

// Both amounts are written as passed; neither is derived from the other, and CONV_FACTOR is always
// 1 and DR_CR always 'D'.
void allocate(DbTransaction &tr, int tranCode, qint64 tranNo, int serialNo, int allocCode, qint64 allocNo,
              int allocSerial, const QString &acCode, double applAmount, double applFcAmount) {
    DbStatement st(tr, QStringLiteral("INSERT INTO BILLALLO (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, "
                                      "ALLOC_TRAN_NO, ALLOC_SERIAL_NO, "
                                      "AC_CODE, APPL_AMOUNT, APPL_FC_AMOUNT, CONV_FACTOR, DR_CR) "
                                      "VALUES (:C, :N, :S, :AC_, :AN, :AS_, :ACC, :AMT, :FC, 1, 'D')"));
    st.setParam(QStringLiteral("C"), tranCode);
    st.setParam(QStringLiteral("N"), tranNo);
    st.setParam(QStringLiteral("S"), serialNo);
    // AC_ is the allocating transaction's code, whereas ACC below is the account.
    st.setParam(QStringLiteral("AC_"), allocCode);
    st.setParam(QStringLiteral("AN"), allocNo);
    st.setParam(QStringLiteral("AS_"), allocSerial);
    st.setParam(QStringLiteral("ACC"), acCode);
    st.setParam(QStringLiteral("AMT"), applAmount);
    st.setParam(QStringLiteral("FC"), applFcAmount);
    st.execute();
}
