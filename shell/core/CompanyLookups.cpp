/*
 * Answers short questions about accounts, tax codes, financial years, parties and screen captions
 * with SQL reads. Most functions run in the caller's transaction and so see its own pending
 * changes; a few open a transaction of their own. A missing row or a null becomes a plain fallback
 * such as an empty string, 0 or false, so callers often cannot tell "not found" from "blank".
 * State that outlives a call is the job card flag, the default tax code and one shared signatory
 * dataset. LoadJobCardFlag has to run before the flag means anything, and the signatory dataset
 * holds the user opened last.
 */
#include "shell/core/CompanyLookups.h"

#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataChain.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"

#include <cmath>

// Stays false until LoadJobCardFlag has run.
bool JobCardFlag = false;

namespace {

// Folds "no row" (invalid) and a database null into an empty string, so callers need one isEmpty
// test or comparison for both.
QString text(const QVariant &v) {
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

}  // namespace

// Climbs from the account through levels 3 and 2 to its level 1 heading, whose pl_bs decides. The
// joins are inner, so an unknown account or a broken parent link gives no row and false: false
// does not prove a balance sheet account.
bool IsProfitLossAccount(DbTransaction &tr, const QString &accountCode) {
    const QVariant v =
        QueryFirstValue(tr,
                        QStringLiteral("select a.pl_bs from acleve1 a, aclevel2 b, aclevel3 c, acmaster d "
                                       "where a.l1_code=b.parent_code and b.l2_code=c.parent_code and "
                                       "c.l3_code=d.parent_code and d.ac_code=:AC"),
                        {{QStringLiteral("AC"), accountCode}});
    return text(v).trimmed() == QLatin1String("P");
}

void GetAccountCurrency(DbTransaction &tr, const QString &accountCode, QString &currency) {
    currency =
        text(QueryFirstValue(tr, QStringLiteral("select CURRENCY_CODE from ACMASTER where AC_CODE = :AC"),
                             {{QStringLiteral("AC"), accountCode}}))
            .trimmed();
    // The trim above makes a currency of blanks count as none. Without an AccountsContext there is
    // no base currency to fall back on and the result is empty, so callers must allow for that.
    if (currency.isEmpty())
        currency = AccountsContext ? AccountsContext->BaseCurrency() : QString();
}

QString AccountCurrency(const QString &accountCode) {
    // A separate read-committed transaction does not see changes the caller has not committed yet;
    // code that has just edited the account should call GetAccountCurrency with its own
    // transaction.
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    QString currency;
    GetAccountCurrency(tr, accountCode, currency);
    return currency;
}

void GetAccountRemarks(DbTransaction &tr, const QString &accountCode, QString &remarks) {
    const QVariant v =
        QueryFirstValue(tr, QStringLiteral("select REMARKS from ACREMARKS where AC_CODE = :AC"),
                        {{QStringLiteral("AC"), accountCode}});
    // The column is taken as bytes and decoded as UTF-8 here, which is why the text helper is not
    // used.
    remarks = v.isValid() && !v.isNull() ? QString::fromUtf8(v.toByteArray()) : QString();
}

bool HasDefaultAccounts(DbTransaction &tr) {
    DbStatement st(tr,
                   QStringLiteral("select pl_accode, exch_diff_accode, sales_disc_accode, purch_disc_accode "
                                  "from defa_ac"));
    st.execute();
    // Without a DEFA_AC row there are no defaults at all, which counts as not filled.
    if (!st.next())
        return false;
    auto filled = [&st](int i) { return !st.isNull(i) && !st.value(i).toString().trimmed().isEmpty(); };
    // Indexes follow the select list: 0 profit and loss, 2 sales discount, 3 purchase discount.
    // Index 1, the exchange difference account, is read but does not affect the answer. Reordering
    // the select means changing these numbers.
    const bool all = filled(0) && filled(2) && filled(3);
    st.close();
    return all;
}

// Reads the codes and works out the next one without reserving it: the same code comes back until
// an account using it is stored.
void GetNextAccountCodeInGroup(DbTransaction &tr, const QString &groupCode, QString &code) {
    code.clear();
    // -1 means no numeric code was found, since a code made of digits cannot give a negative
    // number.
    qint64 highest = -1;
    try {
        DbStatement st(tr, QStringLiteral("select AC_CODE from ACMASTER where AC_CODE starting with :G"));
        st.setParam(QStringLiteral("G"), groupCode);
        st.execute();
        while (st.next()) {
            const QString c = st.value(0).toString().trimmed();
            // The code must be longer than the group, so the group's own code is not counted, and
            // one non-digit rules it out. For group 1201, "12010007" counts while "1201" and
            // "1201A001" do not.
            bool digits = c.size() > groupCode.size();
            for (const QChar ch : c) digits = digits && ch.isDigit();
            if (digits)
                highest = qMax(highest, c.toLongLong());
        }
    } catch (const DbError &e) {
        // The error is shown and ends here instead of reaching the caller, so an empty code is the
        // sign of failure to test for.
        Tell(dbErrorText(e, QStringLiteral("The following Database Error occured ")), mtError);
        return;
    }
    // With 12010001 and 12010007 stored the result is 12010008. With none, "1201" + "0000" is read
    // as 12010000 and 1 is added, giving 12010001.
    if (highest < 0)
        code = QString::number((groupCode + QStringLiteral("0000")).toLongLong() + 1);
    else
        code = QString::number(highest + 1);
}

void GetTaxAccountForParty(DbTransaction &tr, const QString &taxCode, const QString &side, QString &account) {
    // A column name cannot be bound as a parameter, so it is put into the statement text; it comes
    // from these two literals and not from the caller's string.
    const QString column =
        side == QLatin1String("C") ? QStringLiteral("RAC_CODE") : QStringLiteral("PAC_CODE");
    account = text(QueryFirstValue(tr, QStringLiteral("select %1 from tax where tax_code=:T").arg(column),
                                   {{QStringLiteral("T"), taxCode}}));
}

void GetTaxAccountForTranCode(DbTransaction &tr, const QString &taxCode, int tranCode, QString &account) {
    const bool sales = tranCode == 1 || tranCode == 11 || tranCode == 14 || tranCode == 21;
    // Code 11 passes "C" and reads RAC_CODE; code 2 passes "S" and reads PAC_CODE.
    GetTaxAccountForParty(tr, taxCode, sales ? QStringLiteral("C") : QStringLiteral("S"), account);
}

QString DefaultTaxCode;

// Finds the tax code flagged as default that has the account on either its payable or its
// receivable side; empty when the account belongs to none.
void GetDefaultTaxCode(DbTransaction &tr, const QString &accountCode, QString &taxCode) {
    taxCode = text(QueryFirstValue(
        tr,
        QStringLiteral("select tax_code from tax where (pac_code=:AcCode or rac_code=:AcCode) and "
                       "is_default='Y'"),
        {{QStringLiteral("AcCode"), accountCode}}));
}

// Counts the years from this one upwards, itself included. With years 1, 2 and 3, code 3 counts 1
// and is the latest, code 2 counts 2 and is not. The code should be that of an existing year, as
// the query does not check it separately.
bool IsLatestFinYear(DbTransaction &tr, int yearCode) {
    return QueryFirstValue(tr,
                           QStringLiteral("select count(*) as VAL from finyear where fin_yr_code >=:finCode"),
                           {{QStringLiteral("finCode"), yearCode}})
               .toLongLong() == 1;
}

// The mirror of IsLatestFinYear: counts the years up to and including this one, so the first year
// counts 1.
bool IsFirstFinYear(DbTransaction &tr, int yearCode) {
    return QueryFirstValue(tr,
                           QStringLiteral("select count(*) as VAL from finyear where fin_yr_code <=:finCode"),
                           {{QStringLiteral("finCode"), yearCode}})
               .toLongLong() == 1;
}

// Gives 0 when there are no years, because max over no rows is null.
int GetLastFinYearCodeOf(DbTransaction &tr) {
    return QueryFirstValue(tr, QStringLiteral("select max(fin_yr_code) as VAL from finyear"), {}).toInt();
}

bool IsFinYearClosed(DbTransaction &tr, int yearCode) {
    DbStatement st(tr, QStringLiteral("select status from finyear where fin_yr_code=:Y"));
    st.setParam(QStringLiteral("Y"), yearCode);
    st.execute();
    // A year that does not exist is reported as not closed.
    if (!st.next())
        return false;
    const QString status = text(st.value(0)).trimmed();
    st.close();
    // Only "O" means open; any other status, a null or blank one included, counts as closed.
    return status != QLatin1String("O");
}

bool GetPreviousFinYearPeriod(DbTransaction &tr, int yearCode, QDate &start, QDate &end) {
    // Takes the nearest lower code instead of yearCode - 1, so gaps in the numbering do no harm.
    DbStatement st(tr,
                   QStringLiteral("select first 1 START_MONTH, START_YEAR, END_MONTH, END_YEAR from finyear "
                                  "where fin_yr_code < :Y order by fin_yr_code desc"));
    st.setParam(QStringLiteral("Y"), yearCode);
    st.execute();
    if (!st.next())
        return false;
    // QDate takes the year first while the select gives the month first, hence index 1 before
    // index 0.
    const QDate first(st.value(1).toInt(), st.value(0).toInt(), 1);
    const QDate lastMonth(st.value(3).toInt(), st.value(2).toInt(), 1);
    st.close();
    start = first;
    // The length of the month is worked out from its first day, so leap years come right: an end
    // month of February 2024 gives 29 February 2024.
    end = QDate(lastMonth.year(), lastMonth.month(), lastMonth.daysInMonth());
    return true;
}

// The casts drop any time of day and BETWEEN includes both ends, so the first and last day of a
// period belong to it.
int GetFinYearOfDate(DbTransaction &tr, const QDate &date) {
    return QueryFirstValue(
               tr,
               QStringLiteral(
                   "SELECT FIN_YR_CODE FROM PERIODS WHERE :START_DATE BETWEEN CAST(START_DATE AS DATE) "
                   "AND CAST(END_DATE AS DATE)"),
               {{QStringLiteral("START_DATE"), date}})
        .toInt();
}

QDate GetFinYearStartOfDate(DbTransaction &tr, const QDate &date) {
    const int year = GetFinYearOfDate(tr, date);
    if (year < 1)
        return {};
    return QueryFirstValue(
               tr,
               QStringLiteral("select first 1 cast(start_date as date) start_date from periods where "
                              "fin_yr_code=:fin_yr_code order by period"),
               {{QStringLiteral("fin_yr_code"), year}})
        .toDate();
}

// A transaction code without a row, or with a null in enabled, counts as disabled.
bool IsTranCodeEnabled(DbTransaction &tr, int tranCode) {
    return QueryFirstValue(tr, QStringLiteral("select enabled from tranctrl where tran_code=:C"),
                           {{QStringLiteral("C"), tranCode}})
               .toInt() != 0;
}

// The presence of the row is the whole answer; the value read is not looked at.
bool IsInventoryInstalled(DbTransaction &tr) {
    return QueryFirstValue(tr, QStringLiteral("select PROGCODE from tarven where progcode='IV'"), {})
        .isValid();
}

bool IsTimesheetEnabled(DbTransaction &tr) {
    try {
        return QueryFirstValue(tr, QStringLiteral("select timesheet_enabled from e_settings"), {}).toInt() ==
               1;
    } catch (const std::exception &) {
        // A failed query, for instance on a database without this table or column, means the
        // feature is off, so callers need no error handling of their own.
        return false;
    }
}

// The caption must match "Job Card" exactly, case and spaces included. The flag is set on each
// call, so a company without that caption turns it back to false.
void LoadJobCardFlag(DbTransaction &tr) {
    JobCardFlag =
        text(QueryFirstValue(tr,
                             QStringLiteral("SELECT FormDescription FROM MODULES WHERE PKGCODE='IV' AND "
                                            "FORMNO=20202032"),
                             {})) == QLatin1String("Job Card");
}

void GetSalesmanCaption(DbTransaction &tr, QString &caption) {
    // The default goes in first and is replaced only by a caption that is not null.
    caption = QStringLiteral("Salesman");
    const QVariant v = QueryFirstValue(
        tr, QStringLiteral("select formdescription from modules where pkgcode='AC' and formno=108"), {});
    if (v.isValid() && !v.isNull())
        caption = v.toString();
}

QString TransactionCaption(DbTransaction &tr, int tranCode) {
    const QString name =
        text(QueryFirstValue(tr, QStringLiteral("select TRAN_NAME_AC from TRANCTRL where TRAN_CODE = :C"),
                             {{QStringLiteral("C"), tranCode}}));
    // The company code and year text come from the session and not from tr, so they must already
    // be set for the company in use.
    return name + QStringLiteral("               [Company - ") + CurrentCompCode +
           QStringLiteral("] [Fin. Year -") + CompanyYearText + QLatin1Char(']');
}

QString TransactionCaption(int tranCode) {
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    return TransactionCaption(tr, tranCode);
}

int TranCtrlFormNo(int tranCode) {
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    return QueryFirstValue(tr, QStringLiteral("select FORMNO from TRANCTRL where TRAN_CODE = :C"),
                           {{QStringLiteral("C"), tranCode}})
        .toInt();
}

namespace {
// Built on first use and kept for the life of the program, so the reference SignatoriesDataSet
// returns stays valid while users are switched.
DataChain &signatories() {
    static DataChain chain(QStringLiteral("Signatories"),
                           QStringLiteral("select userid,username,signature from users where userid = :V"));
    return chain;
}

void openSignatory(const QString &sql, const QString &value) {
    DataChain &chain = signatories();
    // Closing first drops the previous user's row before the statement changes. Any sql passed in
    // must name its parameter V and should select the same three columns, since reports read them
    // from this dataset.
    chain.cds.Close();
    chain.sds.SetSQL(sql);
    chain.sds.SetParam(QStringLiteral("V"), value);
    chain.cds.Open();
}
}  // namespace

DataSet &SignatoriesDataSet() {
    return signatories().cds;
}

void OpenUserSignatureByName(const QString &userName) {
    // Leaves the dataset as it was, so a signatory opened earlier stays in it.
    if (userName.trimmed().isEmpty())
        return;
    openSignatory(QStringLiteral("select userid,username,signature from users where username = :V"),
                  userName.trimmed());
}

void OpenCurrentUserSignature() {
    openSignatory(QStringLiteral("select userid,username,signature from users where userid = :V"),
                  CurrentUserID);
}

// Parties are numbered per first letter within a parent. The positions below assume a
// four-character parent: the letter is character 5 and the serial characters 6 to 8. As with
// account codes, nothing is reserved.
void GetNextPartyAccountCode(DbTransaction &tr, const QString &name, const QString &parentCode,
                             QString &code) {
    const QString letter = name.left(1);
    const QVariant top =
        QueryFirstValue(tr,
                        QStringLiteral("SELECT AC_CODE FROM ACMASTER WHERE PARENT_CODE=:P AND "
                                       "SUBSTRING(AC_CODE FROM 5 FOR 1) = :L ORDER BY AC_CODE DESC"),
                        {{QStringLiteral("P"), parentCode}, {QStringLiteral("L"), letter}});
    if (!top.isValid() || top.isNull()) {
        code = parentCode + letter + QStringLiteral("001");
        return;
    }
    // QString counts from 0, so mid(5, 3) is the serial. The highest code "1201A007" gives 7, and
    // the next is "1201A008".
    const int n = text(top).mid(5, 3).toInt();
    QString serial;
    ZeroPadNumber(n + 1, 3, serial);
    code = parentCode + letter + serial;
}

void GetPartyDetails(DbConnection &connection, const QString &accountCode, TPartyDetails &d) {
    DbTransaction tr(connection, DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("select * from PARTYMAS where AC_CODE = :AC"));
    st.setParam(QStringLiteral("AC"), accountCode);
    st.execute();
    // An unknown account leaves d untouched, so callers who reuse a record should clear it first.
    if (!st.next())
        return;
    // The three helpers look columns up by name because the select is "*". A column this database
    // lacks leaves its field as it was, while a null clears it to empty or 0.
    auto s = [&](const char *column, QString &target) {
        const int i = st.columnIndex(QLatin1String(column));
        if (i >= 0)
            target = st.isNull(i) ? QString() : st.value(i).toString();
    };
    auto n = [&](const char *column, qint32 &target) {
        const int i = st.columnIndex(QLatin1String(column));
        if (i >= 0)
            target = st.isNull(i) ? 0 : st.value(i).toInt();
    };
    auto f = [&](const char *column, double &target) {
        const int i = st.columnIndex(QLatin1String(column));
        if (i >= 0)
            target = st.isNull(i) ? 0 : st.value(i).toDouble();
    };
    s("AC_CODE", d.Ac_Code);
    s("AC_NAME", d.Ac_Name);
    s("PARENT_CODE", d.Parent_Code);
    s("PREFIX", d.Prefix);
    s("CONTACT_PERSON", d.Contact_person);
    s("ADDRESS1", d.Address1);
    s("ADDRESS2", d.Address2);
    s("ADDRESS3", d.Address3);
    s("CITY", d.City);
    s("STATE", d.State);
    s("COUNTRY", d.Country);
    s("POSTAL_CODE", d.Postal_Code);
    s("TELEPHONE1", d.Telephone1);
    s("TELEPHONE2", d.Telephone2);
    s("FACSIMILE", d.Facsimile);
    s("EMAIL", d.Email);
    n("CR_PERIOD", d.Cr_period);
    f("CLIMIT", d.Climit);
    d.Climit = RoundN(d.Climit, 4);  // the credit limit is a four-decimal amount
    s("CATEGORY", d.Category);
    f("SDISCOUNT", d.Sdiscount);
    s("AC_NO", d.Ac_no);
    s("BANK", d.Bank);
    s("AREA_CODE", d.Area_code);
    s("LOCAL_OVERSEAS", d.Local_overseas);
    s("PTYPE", d.Ptype);
    s("CRESTRICT", d.Crestrict);
    s("FAX2", d.Fax2);
    s("WEB", d.Web);
    s("MOBILE", d.Mobile);
    n("PTYPEKEY", d.Ptypekey);
    n("TERMSKEY", d.Termskey);
    s("REGNO1", d.RegNo1);
    s("REGNO2", d.RegNo2);
    st.close();
}
