#pragma once
// Company databases for tests. The first call in a test program creates a template database from the four
// carried scripts (through the script runner) under $MOLVO_TEST_TMP; every test then works on a fresh file
// copy of it, so a test program pays for the scripts once. Files are removed when the test (copy) or the
// program (template) ends. Main thread only (a test may open further connections to its copy on other
// threads). The databases hold the default rows of a new company and nothing else: no COMPANY row, no
// financial year, no voucher; add what a test needs with the helpers below. Forced writes are off.
//
//   class MyTest : public CompanyDbTest {};          // db is open on a fresh copy in every test
//   TEST_F(MyTest, X) { DbTransaction tr(db); postVoucher(tr, {...}); tr.commit(); }

#include "platform/db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace testdb {

// Folder for test files: $MOLVO_TEST_TMP, else a folder under the system's temporary folder.
QString tempDir();

// A unique file path under tempDir() ending in suffix.
QString tempPath(const QString &suffix);

// Creates an empty database file (dialect 3, UTF8) with forced writes off, for tests that run scripts of
// their own; nothing stays attached. The caller owns the file.
void createEmptyDatabase(const QString &path);

// The template database of this program, created on first use. Never attach to it: copy it.
QString templatePath();

// A fresh copy of the template; the caller owns (and removes) the file.
QString freshCopy();

// Connection parameters of an embedded (in-process) database file.
DbConnectParams embedded(const QString &path);

// Waits until a statement of another connection whose text begins with `statement` is under way on the
// database: one that waits for a row a transaction of the caller holds. A connection of its own reads the
// monitoring tables afresh in each transaction. False when none came within two minutes.
bool awaitWaitingStatement(const DbConnectParams &params, const QString &statement);

}  // namespace testdb

// One open connection to a fresh copy per test; the copy is deleted in TearDown.
class CompanyDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One statement in a transaction of its own, committed; returns the rows affected.
    qint64 exec(const QString &sql, const QVariantHash &params = {});
    // First column of the first row (invalid QVariant when there is no row), in a transaction of its own.
    QVariant scalar(const QString &sql, const QVariantHash &params = {});

    DbConnection db;
    QString dbPath;
};

// ---- Accounts, years and vouchers ------------------------------------------------------------------------

// An account row of ACMASTER under the level-3 group of its first four characters.
void addAccount(DbTransaction &tr, const QString &acCode, const QString &name, bool billAllocation);

// A financial year row (FINYEAR) with its twelve monthly PERIODS from the given first month.
void addFinYear(DbTransaction &tr, int finYrCode, int startYear, int startMonth = 1);

// The COMPANY row of a company (base currency BHD, Manama, Bahrain) as the new-company wizard writes it.
void addCompany(DbTransaction &tr, const QString &code, const QString &name);

// A user (USERS, with the stored form of its password) in the group of each package (GROUPMAS, GROUPDET).
void addUser(DbTransaction &tr, const QString &userId, const QString &passwordHash, const QString &groupId,
             const QStringList &packages);

struct TestLine {
    QString acCode;
    double amount = 0;  // base currency; FC_AMOUNT = amount / convRate of the voucher unless fcAmount is set
    QString drCr = QStringLiteral("C");
    double discAmount = 0;
    double fcAmount = -1;  // -1: derived
    int serialNo = 0;      // 0: position in the voucher, from 1
};

struct TestVoucher {
    int tranCode = 5;
    qint64 tranNo = 0;  // 0: next value of the generator TRANNO
    int finYrCode = 1;
    int voucherNo = 0;  // 0: the TRAN_NO
    QDate voucherDate = QDate(2026, 1, 15);
    QString acCode{};  // header account
    double amount = 0;
    QString drCr = QStringLiteral("D");
    double discAmount = 0;
    double fcAmount = -1;  // -1: derived
    double convRate = 1;
    QString status = QStringLiteral("A");
    QString currencyCode = QStringLiteral("USD");
    QString refDocNo{};  // null: no reference
    QList<TestLine> lines{};
};

// The next value of the generator TRANNO.
qint64 nextTranNo(DbTransaction &tr);

// Inserts the header, then the lines, in the caller's transaction; returns TRAN_NO.
qint64 postVoucher(DbTransaction &tr, const TestVoucher &v);

// OP_AMOUNT and CUR_AMOUNT of ACBALANCE (year, account); both 0 and exists false when there is no row.
struct TestBalance {
    bool exists = false;
    double opAmount = 0;
    double curAmount = 0;
};
TestBalance balanceOf(DbTransaction &tr, int finYrCode, const QString &acCode);

// The UNALLOC row of one open item; exists false when there is none.
struct TestOpenItem {
    bool exists = false;
    QString acCode;
    double amount = 0, fcAmount = 0, balAmount = 0, balFcAmount = 0;
    QString drCr, allocTag;
    QDateTime tranDate;
};
TestOpenItem openItem(DbTransaction &tr, int tranCode, qint64 tranNo, int serialNo);

// An allocation row of BILLALLO: item (code, no, serial) applied against (allocCode, allocNo, allocSerial).
void allocate(DbTransaction &tr, int tranCode, qint64 tranNo, int serialNo, int allocCode, qint64 allocNo,
              int allocSerial, const QString &acCode, double applAmount, double applFcAmount);
