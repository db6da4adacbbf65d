/*
 * Runs the company lookups against a small Firebird database created afresh for each test. The
 * fixture makes the tables and a few rows; a test then opens a transaction, calls the lookups and
 * compares the answers with those rows. Most lookups take the transaction, while the party details
 * take the connection itself. Much of the checking concerns what comes back when a row is absent
 * or a column is null: false, 0, an empty string, an invalid date or an untouched result,
 * depending on the lookup.
 */
#include "platform/db/Database.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/GlobalVars.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The few tables the lookups read, with rows that show each rule.
class CompanyLookups : public ::testing::Test {
protected:
    void SetUp() override {
        DbConnectParams p;
        p.database = dir.filePath(QStringLiteral("lookups.fdb"));
        p.user = QStringLiteral("SYSDBA");
        db.create(p);
        // Run in order, as the tables must exist before their rows. Year 1 is closed and has two
        // periods, year 2 is open with one. The nulls are there on purpose: the accounts of NIL,
        // the flag of transaction code 2, and the credit period and limit of Alpha.
        for (const char *sql :
             {"create table FINYEAR (FIN_YR_CODE integer not null, STATUS varchar(1))",
              "create table PERIODS (FIN_YR_CODE integer, PERIOD smallint, START_DATE timestamp, END_DATE "
              "timestamp)",
              "create table TAX (TAX_CODE varchar(5), PAC_CODE varchar(8), RAC_CODE varchar(8), IS_DEFAULT "
              "varchar(1))",
              "create table TRANCTRL (TRAN_CODE smallint, ENABLED smallint)",
              "create table ACMASTER (AC_CODE varchar(8), PARENT_CODE varchar(4))",
              "create table PARTYMAS (AC_CODE varchar(8), AC_NAME varchar(50), CR_PERIOD integer, CLIMIT "
              "double precision,"
              " PTYPEKEY integer, REGNO1 varchar(20))",
              "insert into FINYEAR values (1, 'C')", "insert into FINYEAR values (2, 'O')",
              "insert into PERIODS values (1, 1, '2025-01-01', '2025-01-31')",
              "insert into PERIODS values (1, 2, '2025-02-01', '2025-12-31')",
              "insert into PERIODS values (2, 1, '2026-01-01', '2026-12-31')",
              "insert into TAX values ('VAT5', '2101', '1301', 'Y')",
              "insert into TAX values ('NIL', null, null, 'N')", "insert into TRANCTRL values (1, 1)",
              "insert into TRANCTRL values (2, null)", "insert into ACMASTER values ('1201A001', '1201')",
              "insert into ACMASTER values ('1201A009', '1201')",
              "insert into ACMASTER values ('1201B999', '1201')",
              "insert into PARTYMAS values ('1201A001', 'Alpha', null, null, 3, 'R-1')"})
            db.executeImmediate(QLatin1String(sql));
    }
    // Declared before db, so the connection is destroyed first and the database file is no longer
    // in use when the folder is deleted.
    QTemporaryDir dir;
    DbConnection db;
};

}  // namespace

TEST_F(CompanyLookups, YearsAndPeriods) {
    DbTransaction tr(db);
    EXPECT_TRUE(IsLatestFinYear(tr, 2));
    EXPECT_FALSE(IsLatestFinYear(tr, 1));
    EXPECT_FALSE(IsLatestFinYear(tr, 3));  // above every year: the count is 0
    EXPECT_TRUE(IsFirstFinYear(tr, 1));
    EXPECT_EQ(GetLastFinYearCodeOf(tr), 2);
    EXPECT_TRUE(IsFinYearClosed(tr, 1));
    EXPECT_FALSE(IsFinYearClosed(tr, 2));
    // A year without a row counts as not closed.
    EXPECT_FALSE(IsFinYearClosed(tr, 9));
    // 30 June 2025 lies in the second period of year 1 (1 February to 31 December), yet the start
    // returned below is that of the first period, 1 January.
    EXPECT_EQ(GetFinYearOfDate(tr, QDate(2025, 6, 30)), 1);
    EXPECT_EQ(GetFinYearStartOfDate(tr, QDate(2025, 6, 30)), QDate(2025, 1, 1));
    // A date outside every period gives year 0 and an invalid start date, not the nearest year.
    EXPECT_EQ(GetFinYearOfDate(tr, QDate(2027, 1, 1)), 0);
    EXPECT_FALSE(GetFinYearStartOfDate(tr, QDate(2027, 1, 1)).isValid());
}

TEST_F(CompanyLookups, TaxAccountsAndFlags) {
    DbTransaction tr(db);
    QString a;
    GetTaxAccountForTranCode(tr, QStringLiteral("VAT5"), 11, a);  // credit note: receivable
    EXPECT_EQ(a, QLatin1String("1301"));
    GetTaxAccountForTranCode(tr, QStringLiteral("VAT5"), 2, a);  // purchase: payable
    EXPECT_EQ(a, QLatin1String("2101"));
    // The account is null in the table. The variable still holds 2101 from the call before, so
    // this also shows that it is cleared.
    GetTaxAccountForParty(tr, QStringLiteral("NIL"), QStringLiteral("C"), a);
    EXPECT_TRUE(a.isEmpty());
    // Finds the default tax by one of its accounts: 1301 belongs to VAT5, which is marked 'Y'. An
    // account that no tax uses clears the result.
    GetDefaultTaxCode(tr, QStringLiteral("1301"), a);
    EXPECT_EQ(a, QLatin1String("VAT5"));
    GetDefaultTaxCode(tr, QStringLiteral("9999"), a);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(IsTranCodeEnabled(tr, 1));
    // Both a null flag and a missing row (77) mean not enabled.
    EXPECT_FALSE(IsTranCodeEnabled(tr, 2));
    EXPECT_FALSE(IsTranCodeEnabled(tr, 77));
}

TEST_F(CompanyLookups, NextPartyCodePerInitialLetter) {
    DbTransaction tr(db);
    struct Case {
        const char *name, *code;
    };
    // The number follows the highest one for the same letter: A009 gives A010, and after B999 it
    // goes on to B1000 instead of starting over. The letter is taken as typed, so cedar gets a
    // small c, and a letter without codes starts at 001.
    for (const Case &c : {Case{"Acme", "1201A010"}, Case{"Beta", "1201B1000"}, Case{"cedar", "1201c001"},
                          Case{"O'Neil", "1201O001"}}) {
        QString code;
        GetNextPartyAccountCode(tr, QLatin1String(c.name), QStringLiteral("1201"), code);
        EXPECT_EQ(code, QLatin1String(c.code)) << c.name;
    }
}

TEST_F(CompanyLookups, PartyDetails) {
    TPartyDetails d;
    GetPartyDetails(db, QStringLiteral("1201A001"), d);
    EXPECT_EQ(d.Ac_Name, QLatin1String("Alpha"));
    EXPECT_EQ(d.Cr_period, 0);  // null
    EXPECT_EQ(d.Climit, 0.0);   // null
    EXPECT_EQ(d.Ptypekey, 3);
    EXPECT_EQ(d.RegNo1, QLatin1String("R-1"));

    // With no matching row the record is left as it was, so a caller who reuses one keeps the old
    // values.
    TPartyDetails untouched;
    untouched.Ac_Name = QStringLiteral("kept");
    GetPartyDetails(db, QStringLiteral("NOPE"), untouched);
    EXPECT_EQ(untouched.Ac_Name, QLatin1String("kept"));
}

TEST_F(CompanyLookups, AccountsDefaultsAndFlags) {
    // Extends the tables of SetUp for this test only. The existing ACMASTER rows get a null
    // currency, and the new columns must exist before the second loop fills them.
    for (const char *sql :
         {"alter table ACMASTER add CURRENCY_CODE varchar(4)",
          "create table ACREMARKS (AC_CODE varchar(8), REMARKS blob sub_type 0)",
          "create table DEFA_AC (PL_ACCODE varchar(8), EXCH_DIFF_ACCODE varchar(8), SALES_DISC_ACCODE "
          "varchar(8), "
          "PURCH_DISC_ACCODE varchar(8))",
          "create table TARVEN (PROGCODE varchar(3))",
          "create table MODULES (PKGCODE varchar(10), FORMNO integer, FORMDESCRIPTION varchar(75))",
          "alter table FINYEAR add START_MONTH smallint, add START_YEAR smallint, add END_MONTH smallint, "
          "add END_YEAR smallint"})
        db.executeImmediate(QLatin1String(sql));
    for (const char *sql :
         {"insert into ACMASTER (AC_CODE, PARENT_CODE, CURRENCY_CODE) values ('12010005', '1201', 'USD')",
          "insert into ACMASTER (AC_CODE, PARENT_CODE) values ('1202A001', '1202')",
          "insert into ACREMARKS values ('12010005', 'Paid by cheque only')",
          "insert into DEFA_AC values ('3101', '', '4101', '5101')", "insert into TARVEN values ('AC')",
          "insert into MODULES values ('AC', 108, 'Sales Executive')",
          "insert into MODULES values ('IV', 20202032, 'Job Card')",
          "update FINYEAR set START_MONTH = 4, START_YEAR = 2024, END_MONTH = 3, END_YEAR = 2025 where "
          "FIN_YR_CODE = 1"})
        db.executeImmediate(QLatin1String(sql));
    DbTransaction tr(db);
    QString s;
    GetAccountCurrency(tr, QStringLiteral("12010005"), s);
    EXPECT_EQ(s, QStringLiteral("USD"));
    GetAccountRemarks(tr, QStringLiteral("12010005"), s);
    EXPECT_EQ(s, QStringLiteral("Paid by cheque only"));
    GetAccountRemarks(tr, QStringLiteral("9999"), s);
    EXPECT_TRUE(s.isEmpty());
    // EXCH_DIFF_ACCODE is empty in the row above while the other three accounts are set.
    EXPECT_TRUE(HasDefaultAccounts(tr));  // the exchange-difference account is not required

    // Parties' letter codes do not count as the group's highest code; an empty group starts at 0001,
    // and a group beginning with 0 loses it.
    struct Case {
        const char *group;
        const char *next;
    };
    // In 1201 the highest code made of digits is 12010005, so 12010006 follows despite 1201A009
    // and 1201B999. Group 1202 holds only a party and counts as empty. For 0101 the code 01010001
    // is treated as a number and becomes 1010001.
    for (const Case &c : {Case{"1201", "12010006"}, Case{"1202", "12020001"}, Case{"1301", "13010001"},
                          Case{"0101", "1010001"}}) {
        GetNextAccountCodeInGroup(tr, QLatin1String(c.group), s);
        EXPECT_EQ(s, QLatin1String(c.next)) << c.group;
    }

    QDate start, end;
    // The dates come from the month and year columns of FINYEAR, not from PERIODS, where year 1
    // starts on 1 January 2025. The end is the last day of its month: 3/2025 gives 31 March.
    EXPECT_TRUE(GetPreviousFinYearPeriod(tr, 2, start, end));
    EXPECT_EQ(start, QDate(2024, 4, 1));
    EXPECT_EQ(end, QDate(2025, 3, 31));
    EXPECT_FALSE(GetPreviousFinYearPeriod(tr, 1, start, end));  // no earlier year: the dates stay
    EXPECT_EQ(start, QDate(2024, 4, 1));

    // TARVEN lists only 'AC'; the 'IV' row in MODULES does not make inventory count as installed.
    EXPECT_FALSE(IsInventoryInstalled(tr));
    EXPECT_FALSE(IsTimesheetEnabled(tr));  // no E_SETTINGS here: false, not an error
    // Returns nothing: the answer is left in the global JobCardFlag, which has to be loaded before
    // it is read.
    LoadJobCardFlag(tr);
    EXPECT_TRUE(JobCardFlag);
    // The caption is the description stored in MODULES, so the wording shown can differ between
    // databases.
    GetSalesmanCaption(tr, s);
    EXPECT_EQ(s, QStringLiteral("Sales Executive"));
}
