/*
 * Rebuilds a derived ledger database by reading each source company into memory and writing it
 * back as openings and monthly vouchers. Run prepares the target first: openTarget opens or
 * creates it, then resetTarget empties it and puts back the control accounts, the periods and the
 * voucher counter that the later writes rely on. For each company, readCompanyFigures then gathers
 * signed openings and monthly debits and credits, and writeConsolidatedFigures stores them in one
 * transaction. The companies share the target's voucher numbers, so they are written one after
 * another. SessionRequest builds the input for Run from a signed-in session.
 */
#include "admin/maintenance/Consolidation.h"

#include "platform/db/Script.h"
#include "schema/SchemaScripts.h"
#include "shell/core/Connections.h"
#include "shell/core/NumberFormats.h"

#include <QFile>
#include <QHash>
#include <QMap>

#include <cmath>

namespace consolidate {

namespace {

// Ledger rows of active vouchers other than openings: account, side, stored base value (AMOUNT less its
// discount), year, date, code, discounts of the header. The stored base amounts are what the company's
// ledger holds: a foreign voucher's lines are rounded one by one and its rounding line carries the rest, so
// its amount times the rate would leave a month's journal out of balance.
const QString kLedger = QStringLiteral(
    "SELECT H.AC_CODE AC, H.DR_CR S, COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0) V, H.FIN_YR_CODE Y, "
    "CAST(H.VOUCHER_DATE AS DATE) D, H.TRAN_CODE C, COALESCE(H.DISC_AMOUNT, 0) DA, "
    "COALESCE(H.DISC_AMOUNT, 0) DF, 1 HD "
    "FROM TRANHEAD H WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE <> 0 AND H.AC_CODE IS NOT NULL AND H.AC_CODE "
    "<> '0' "
    "UNION ALL "
    "SELECT L.AC_CODE, L.DR_CR, COALESCE(L.AMOUNT, 0) - COALESCE(L.DISC_AMOUNT, 0), "
    "H.FIN_YR_CODE, CAST(H.VOUCHER_DATE AS DATE), H.TRAN_CODE, 0, 0, 0 "
    "FROM TRANDET L JOIN TRANHEAD H ON H.TRAN_CODE = L.TRAN_CODE AND H.TRAN_NO = L.TRAN_NO "
    "WHERE H.TRAN_STATUS = 'A' AND H.TRAN_CODE <> 0 AND L.AC_CODE IS NOT NULL AND L.AC_CODE <> '0'");
// The left joins keep an account whose group chain is broken; its SUBGROUP_TYPE or PL_BS is then
// null and reads as an empty string. Such an account counts as neither balance sheet nor profit
// and loss. The columns are read by position, so their order must match the fields of Account
// after the code.
const QString kAccounts = QStringLiteral(
    "SELECT M.AC_CODE, M.AC_NAME, M.PARENT_CODE, M.BILL_ALLOCATION, M.MAX_LIMIT, M.PREFIX, M.TAX_CODE, "
    "L3.SUBGROUP_TYPE, L1.PL_BS FROM ACMASTER M LEFT JOIN ACLEVEL3 L3 ON L3.L3_CODE = M.PARENT_CODE "
    "LEFT JOIN ACLEVEL2 L2 ON L2.L2_CODE = L3.PARENT_CODE LEFT JOIN ACLEVE1 L1 ON L1.L1_CODE = "
    "L2.PARENT_CODE");
const QString kDefaults =
    QStringLiteral("SELECT FIRST 1 PL_ACCODE, SALES_DISC_ACCODE, PURCH_DISC_ACCODE FROM DEFA_AC");
// Aggregates without GROUP BY give one row even when no period matches, with nulls in both
// columns.
const QString kYearDates =
    QStringLiteral("SELECT MIN(START_DATE), MAX(END_DATE) FROM PERIODS WHERE FIN_YR_CODE = :Y");
const QString kBaseCurrency = QStringLiteral("SELECT FIRST 1 BC_CODE FROM COMPANY");
const QString kBalances = QStringLiteral(
    "SELECT FIN_YR_CODE, AC_CODE, COALESCE(OP_AMOUNT, 0), COALESCE(CUR_AMOUNT, 0) FROM ACBALANCE");

// Filled by position from kAccounts, so a field added or moved here needs the same change in the
// query and in readCompanyFigures.
struct Account {
    QString name, parent, billAllocation, maxLimit, prefix, taxCode, subgroupType, plBs;
};

// Runs one query and returns its rows in memory. The statement ends with the function, so callers
// can commit the transaction straight after it.
QList<QVariantList> all(DbTransaction &tr, const QString &sql, const QVariantHash &params = {}) {
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.fetchAll();
}

// For statements run once. Loops over many rows keep one DbStatement and set its parameters again
// instead.
void exec(DbTransaction &tr, const QString &sql, const QVariantHash &params = {}) {
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
}

// Leaves target open, creating the database when needed. Only a local path can be tested for
// existence beforehand; a remote one is tried first, and a connection error there is taken as the
// sign to create it.
DbConnection &openTarget(DbConnection &target, const DbConnectParams &params) {
    const bool missing = !params.isRemote() && !QFile::exists(params.database);
    if (!missing) {
        try {
            target.open(params);
            return target;
        } catch (const DbError &e) {
            // A local file that exists but does not open is an error for the caller, as is an
            // error of another kind on a remote database. Neither may fall through to create.
            if (e.kind() != DbError::Kind::Connection || !params.isRemote())
                throw;
        }
    }
    // The scripts run only on a newly created database; an existing one keeps its schema and is
    // merely emptied by resetTarget.
    target.create(params);
    DbScriptRunner runner(target);
    for (const QString &name : {QStringLiteral("AC"), QStringLiteral("AC_DEFAULTS")})
        runner.run(schemaScriptText(name));
    return target;
}

// Brings the target to the same starting state for each run, with a single commit at the end.
// ACMASTER is only partly cleared: accounts outside the two party groups stay, which is why the
// later account copy inserts only the codes that are absent.
void resetTarget(DbConnection &target, const Request &r) {
    DbTransaction tr(target);
    for (const char *table : {"BILLALLO", "TRANDET", "TRANHEAD", "UNALLOC", "TRANNO", "PARTYMAS", "DEPT",
                              "ACBALANCE_PART", "PERIODS", "FINYEAR"})
        exec(tr, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    // The control accounts belong to these two groups themselves, so this delete has to come
    // before they are inserted again below.
    exec(tr, QStringLiteral("DELETE FROM ACMASTER WHERE PARENT_CODE IN ('1201', '2101')"));
    struct Control {
        QString code, name, group;
    };
    for (const Control &c :
         {Control{ReceivablesAc, QStringLiteral("ACCOUNTS RECEIVABLES"), QStringLiteral("1201")},
          Control{PayablesAc, QStringLiteral("ACCOUNTS PAYABLES"), QStringLiteral("2101")}}) {
        exec(
            tr,
            QStringLiteral(
                "INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, ACTIVEACC, "
                "TAX_CODE) VALUES (:A, :N, :G, 'Y', 'N', 1, 'N/A')"),
            {{QStringLiteral("A"), c.code}, {QStringLiteral("N"), c.name}, {QStringLiteral("G"), c.group}});
        exec(tr, QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE) VALUES (:A, :N, :G)"),
             {{QStringLiteral("A"), c.code}, {QStringLiteral("N"), c.name}, {QStringLiteral("G"), c.group}});
        // The party trigger rewrites the account's name and group; the control account keeps its tax code.
        exec(tr, QStringLiteral("UPDATE ACMASTER SET TAX_CODE = 'N/A', ACTIVEACC = 1 WHERE AC_CODE = :A"),
             {{QStringLiteral("A"), c.code}});
    }
    // The consolidated company's one financial year is the active year, with its monthly periods.
    int months = 0;
    // Starts from the first day of the month, so each step lands on a first day and the day before
    // the next one is the month's end. A year from 1 April 2024 to 31 March 2025 gives 12 periods,
    // the last ending on 31 March 2025.
    for (QDate d = QDate(r.yearStart.year(), r.yearStart.month(), 1); d <= r.yearEnd; d = d.addMonths(1)) {
        ++months;
        const QDate end = d.addMonths(1).addDays(-1);
        exec(tr,
             QStringLiteral("INSERT INTO PERIODS (FIN_YR_CODE, PERIOD, START_DATE, END_DATE, CLOSED) VALUES "
                            "(1, :P, :S, :E, 0)"),
             {{QStringLiteral("P"), months},
              {QStringLiteral("S"), QDateTime(d, QTime(0, 0))},
              {QStringLiteral("E"), QDateTime(end, QTime(0, 0))}});
    }
    exec(tr,
         QStringLiteral("INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, "
                        "PERIODS, STATUS) "
                        "VALUES (1, :SM, :SY, :EM, :EY, :N, 'O')"),
         {{QStringLiteral("SM"), r.yearStart.month()},
          {QStringLiteral("SY"), r.yearStart.year()},
          {QStringLiteral("EM"), r.yearEnd.month()},
          {QStringLiteral("EY"), r.yearEnd.year()},
          {QStringLiteral("N"), months}});
    // The counter row for code 5 must exist, because writeConsolidatedFigures only updates it;
    // without the row that update would change nothing.
    exec(tr,
         QStringLiteral("INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (1, 5, 0, 0)"));
    tr.commit();
}

// What a company brings into the consolidation: its chart, its signed openings (debit positive) and its
// debits and credits by account and month end.
struct CompanyFigures {
    QHash<QString, Account> accounts;
    // Keyed by the source company's own account code; the collapse onto control accounts happens
    // only when writing. The key can be empty when a default account is not set, and the writer
    // skips that entry.
    QMap<QString, double> opening;
    QMap<QPair<QString, QDate>, QPair<double, double>> monthly;  // (account, month end) -> (debit, credit)
};

// The company's figures of the year, read in one snapshot of its database.
CompanyFigures readCompanyFigures(const Company &company, int year, const Request &r) {
    // Three sources add up here: ledger rows dated before the year, ledger rows within it, and the
    // stored balances. Each test on year and date below decides which source supplies which part
    // of an opening, so changing one can count an amount twice or drop it.
    CompanyFigures f;
    auto &accounts = f.accounts;
    auto &opening = f.opening;
    auto &monthly = f.monthly;
    DbConnection source;
    source.open(company.database);
    DbTransaction src(source, {DbIsolation::Snapshot, true});

    for (const QVariantList &a : all(src, kAccounts))
        accounts.insert(a[0].toString(),
                        {a[1].toString(), a[2].toString(), a[3].toString(), a[4].toString(), a[5].toString(),
                         a[6].toString(), a[7].toString(), a[8].toString()});
    QString re, salesDisc, purchDisc;
    if (const QList<QVariantList> d = all(src, kDefaults); !d.isEmpty()) {
        re = d[0][0].toString();
        salesDisc = d[0][1].toString();
        purchDisc = d[0][2].toString();
    }
    // value() returns an empty Account for an unknown code and adds nothing to the hash, so both
    // tests are false for an account outside the chart.
    auto isBs = [&accounts](const QString &ac) { return accounts.value(ac).plBs == QLatin1String("B"); };
    auto isPl = [&accounts](const QString &ac) { return accounts.value(ac).plBs == QLatin1String("P"); };

    // Openings, signed (debit positive): splitting a balance into a debit and a credit and adding their
    // difference gives the balance itself.
    const QDate D = r.yearStart;
    for (const QVariantList &row : all(src, kLedger)) {
        const QString ac = row[0].toString();
        const bool debit = row[1].toString() == QLatin1String("D");
        const double v = row[2].toDouble();
        const int y = row[3].toInt();
        const QDate date = row[4].toDate();
        const int code = row[5].toInt();
        const double da = row[6].toDouble(), df = row[7].toDouble();
        const bool header = row[8].toInt() == 1;
        const double sv = debit ? v : -v;
        // Vouchers booked in this year but dated before its first day belong to the opening, not
        // to a month. A debit header of 100 with a discount of 5 has v = 95, so 95 goes to its
        // account and 5 to the sales discount account, matching 100 of credit lines. A credit
        // header puts -95 and -5 on its account and the purchase discount account.
        if (y == year && date < D) {
            opening[ac] += sv;
            if (header && debit)
                opening[salesDisc] += da;
            if (header && !debit)
                opening[purchDisc] -= da;
        }
        // For earlier years the ledger supplies only what belongs to the account in re: its own
        // rows and the header discounts, which go straight to it. Other accounts get their earlier
        // years from the stored balances further down, so adding their rows here would count them
        // twice.
        if (y < year && date < D) {
            if (header)
                opening[re] += debit ? da : -da;
            if (ac == re)
                opening[re] += sv;
        }
        // Goes by date alone, whatever year code the row carries. The opening branches require a
        // date before the first day, so a row never counts both as opening and as movement.
        if (date >= D && date <= r.yearEnd) {
            // First of the month, one month on, one day back: 10 February 2024 gives 29 February
            // 2024.
            const QDate monthEnd = QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
            auto &m = monthly[{ac, monthEnd}];
            (debit ? m.first : m.second) += v;
            // The header's value is already net of its discount, so the discount is added as a
            // movement of its own on the same side. It is keyed to the last day of the year, not
            // to the voucher's month, so a year's discounts gather in one entry per discount
            // account. Without a matching code or a default account no entry is made.
            if (header && df != 0) {
                QString discAc;
                if (code == 1 || code == 11 || code == 21 || code == 22)
                    discAc = salesDisc;
                else if (code == 2 || code == 10)
                    discAc = purchDisc;
                if (!discAc.isEmpty()) {
                    auto &dm = monthly[{discAc, r.yearEnd}];
                    (debit ? dm.first : dm.second) += df;
                }
            }
        }
    }
    // For a balance sheet account, earlier years bring opening plus movement and the current year
    // brings only its opening. With year 3 and a year 2 row of 200 opening and 50 movement, 250 is
    // added.
    for (const QVariantList &b : all(src, kBalances)) {
        const int y = b[0].toInt();
        const QString ac = b[1].toString();
        const double op = b[2].toDouble(), cur = b[3].toDouble();
        if (isBs(ac) && ac != re && y < year)
            opening[ac] += op + cur;
        // The account in re has its earlier movements from the ledger rows above, so only its
        // first opening is taken here. When the year is 1, the next test already adds that same
        // opening, and the year != 1 condition prevents counting it twice.
        if (ac == re && year != 1 && isBs(re) && y == 1)
            opening[re] += op;
        if (isBs(ac) && y == year)
            opening[ac] += op;
        // Profit and loss accounts start a year at zero, so their earlier results are carried into
        // re: a year 2 movement of -500, a credit, lowers opening[re] by 500.
        if (isPl(ac) && y < year)
            opening[re] += op + cur;
        if (isPl(ac) && y == year)
            opening[re] += op;
    }
    src.commit();
    // Everything needed is in memory by now, so the source is not held open while the target is
    // written.
    source.close();
    return f;
}

// The company's figures into the consolidated company: a department named for it, its openings, the
// accounts the consolidated chart lacks and a voucher per month end.
void writeConsolidatedFigures(DbConnection &target, const Company &company, const CompanyFigures &f,
                              const Request &r) {
    const auto &accounts = f.accounts;
    // Decides by SUBGROUP_TYPE, not by the code's digits. A code outside the chart has no type and
    // passes through unchanged.
    auto mapped = [&accounts](const QString &ac) {
        const QString type = accounts.value(ac).subgroupType;
        if (type == QLatin1String("R"))
            return ReceivablesAc;
        if (type == QLatin1String("P"))
            return PayablesAc;
        return ac;
    };
    const auto &opening = f.opening;
    const auto &monthly = f.monthly;
    DbTransaction tr(target);
    exec(tr, QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES (:C, :N)"),
         {{QStringLiteral("C"), company.code}, {QStringLiteral("N"), company.name}});
    {
        DbStatement add(tr, QStringLiteral("EXECUTE PROCEDURE PROC_ACBALANCE_ADD(1, :A, 0, :V)"));
        for (auto it = opening.begin(); it != opening.end(); ++it) {
            // Sums of doubles can leave a tiny remainder where the true balance is zero. Amounts
            // under half a unit of the fourth decimal are dropped: 0.00004 is skipped, 0.0001 is
            // written.
            if (it.key().isEmpty() || std::abs(it.value()) < 0.00005)
                continue;
            // Many customers map to one control account, so the procedure is called once for each
            // source account and can receive the same code repeatedly.
            add.setParam(QStringLiteral("A"), mapped(it.key()));
            add.setParam(QStringLiteral("V"), it.value());
            add.execute();
        }
    }
    {
        // Accounts the consolidated chart lacks, other than customers and suppliers.
        DbStatement copy(
            tr,
            QStringLiteral(
                "INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, PREFIX, "
                "TAX_CODE, ACTIVEACC) SELECT :A, :N, :P, :B, :M, :X, :T, 1 FROM RDB$DATABASE "
                "WHERE NOT EXISTS (SELECT 1 FROM ACMASTER WHERE AC_CODE = :A)"));
        // Customers and suppliers are left out because their figures are written under the control
        // accounts. When companies share a code, the account already in the target keeps its name
        // and group.
        for (auto it = accounts.begin(); it != accounts.end(); ++it) {
            if (it->subgroupType == QLatin1String("R") || it->subgroupType == QLatin1String("P"))
                continue;
            copy.setParam(QStringLiteral("A"), it.key());
            copy.setParam(QStringLiteral("N"), it->name);
            copy.setParam(QStringLiteral("P"), it->parent);
            copy.setParam(QStringLiteral("B"), it->billAllocation);
            copy.setParam(QStringLiteral("M"), it->maxLimit);
            copy.setParam(QStringLiteral("X"), it->prefix);
            copy.setParam(QStringLiteral("T"), it->taxCode);
            copy.execute();
        }
    }
    // Numbering continues from the vouchers already written in this run. If the first company used
    // 1 to 12, the next starts at 13; right after the reset both values are 0.
    qint64 tranNo = 0, voucherNo = 0;
    for (const QVariantList &m :
         all(tr, QStringLiteral("SELECT COALESCE(MAX(TRAN_NO), 0), COALESCE(MAX(VOUCHER_NO), 0) "
                                "FROM TRANHEAD"))) {
        tranNo = m[0].toLongLong();
        voucherNo = m[1].toLongLong();
    }
    // The header carries no money: its account is '0' and its amounts are zero, and the whole
    // entry lies in the detail lines. kLedger leaves out such headers in the same way.
    DbStatement head(
        tr, QStringLiteral(
                "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, VOUCHER_NO, FIN_YR_CODE, TRAN_DATE, TRAN_TYPE, "
                "TRAN_TYPE_ID, USER_ID, VOUCHER_DATE, AC_CODE, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, "
                "DISC_AMOUNT, DISC_FC_AMOUNT, DR_CR, TRAN_STATUS, MODULECODE, EDITSTATUS, DEPTCODE, "
                "TAX_INCLUSIVE, TAX_AMOUNT) VALUES (5, :N, :V, 1, CURRENT_TIMESTAMP, 'N', 0, :U, :D, '0', "
                ":CUR, 1, 0, 0, 0, 0, 'D', 'A', 'A', 'C', :DEPT, 'Y', 0)"));
    // The one parameter AMT fills both the base and the foreign amount, which agree because the
    // header uses the base currency at rate 1.
    DbStatement line(
        tr,
        QStringLiteral(
            "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, DEPTCODE, AC_CODE, AMOUNT, "
            "FC_AMOUNT, DR_CR, DISC_AMOUNT, DISC_FC_AMOUNT, TAX_CODE) VALUES (5, :N, :S, 0, :DEPT, :A, "
            ":AMT, :AMT, :DC, 0, 0, 'N/A')"));
    // Rows in order of month end: a voucher per month.
    QMap<QDate, QList<QPair<QString, QPair<double, double>>>> byMonth;
    // Turns the map from account first to month first. Each side is rounded to 3 decimals before
    // netting, and the accounts keep their sorted order within a month.
    for (auto it = monthly.begin(); it != monthly.end(); ++it)
        byMonth[it.key().second].append(
            {it.key().first, {RoundN(it.value().first, 3), RoundN(it.value().second, 3)}});
    // The months come in ascending order, so voucher numbers rise with the dates. A company with
    // no movements gets no voucher, only its department, openings and accounts.
    for (auto month = byMonth.begin(); month != byMonth.end(); ++month) {
        ++tranNo;
        ++voucherNo;
        head.setParam(QStringLiteral("N"), tranNo);
        head.setParam(QStringLiteral("V"), voucherNo);
        head.setParam(QStringLiteral("U"), r.userId);
        head.setParam(QStringLiteral("D"), QDateTime(month.key(), QTime(0, 0)));
        head.setParam(QStringLiteral("CUR"), r.baseCurrency);
        head.setParam(QStringLiteral("DEPT"), company.code);
        head.execute();
        int serial = 0;
        for (const auto &row : month.value()) {
            // An account gets one line with the net of its two sides: debit 30 and credit 100 give
            // 70 on side C. Equal sides still give a line, of 0 on side D. The later rounding
            // clears binary residue of the subtraction, such as 0.3 - 0.1 giving
            // 0.19999999999999998.
            const double net = row.second.first - row.second.second;
            line.setParam(QStringLiteral("N"), tranNo);
            line.setParam(QStringLiteral("S"), ++serial);
            line.setParam(QStringLiteral("DEPT"), company.code);
            line.setParam(QStringLiteral("A"), mapped(row.first));
            line.setParam(QStringLiteral("AMT"), RoundN(std::abs(net), 4));
            line.setParam(QStringLiteral("DC"), net >= 0 ? QStringLiteral("D") : QStringLiteral("C"));
            line.execute();
        }
    }
    // Stores the last numbers used, in the same transaction as the vouchers, so the counter and
    // the vouchers cannot part.
    exec(tr,
         QStringLiteral("UPDATE TRANNO SET TRAN_NO = :N, VR_NO = :V WHERE FIN_YR_CODE = 1 AND TRAN_CODE = 5"),
         {{QStringLiteral("N"), tranNo}, {QStringLiteral("V"), voucherNo}});
    tr.commit();
}

// The read finishes and closes its source before the target's transaction begins.
void consolidateCompany(DbConnection &target, const Company &company, int year, const Request &r) {
    writeConsolidatedFigures(target, company, readCompanyFigures(company, year, r), r);
}

}  // namespace

// With server "srv", folder "/data" and a start of 1 April 2024 the result is
// "srv:/data/CXD0424.FDB". Either kind of trailing slash is accepted, and without a server the
// plain path is returned.
QString ConsolidatedDatabasePath(const QString &location, const QDate &yearStart) {
    QString server, folder;
    SplitDatabaseLocation(location, server, folder);
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    path += QStringLiteral("CXD") + yearStart.toString(QStringLiteral("MMyy")) + QStringLiteral(".FDB");
    return server.isEmpty() ? path : server + QLatin1Char(':') + path;
}

// A year without periods yields a row of nulls, which turn into invalid dates here; the empty
// check covers only a result with no row.
std::pair<QDate, QDate> YearDates(DbConnection &company, int finYrCode) {
    DbTransaction tr(company, {DbIsolation::ReadCommitted, true});
    const QList<QVariantList> rows = all(tr, kYearDates, {{QStringLiteral("Y"), finYrCode}});
    tr.commit();
    if (rows.isEmpty())
        return {};
    return {rows[0][0].toDateTime().date(), rows[0][1].toDateTime().date()};
}

Request SessionRequest(DbConnection &company, int finYrCode, const QString &databaseLocation,
                       const QString &userId, const QList<std::pair<QString, QString>> &companies) {
    Request request;
    // The year has to be read first, because the target's file name below is built from yearStart.
    std::tie(request.yearStart, request.yearEnd) = YearDates(company, finYrCode);
    {
        DbTransaction tr(company, {DbIsolation::ReadCommitted, true});
        const QList<QVariantList> rows = all(tr, kBaseCurrency);
        tr.commit();
        request.baseCurrency = rows.isEmpty() ? QString() : rows[0][0].toString();
    }
    request.userId = userId;
    request.target.database = ConsolidatedDatabasePath(databaseLocation, request.yearStart);
    SetConnectionCredentials(request.target);
    for (const auto &[code, name] : companies) {
        Company c;
        c.code = code;
        c.name = name;
        c.database.database = ComputeConnectionTargets(databaseLocation, code).direct.attachString();
        SetConnectionCredentials(c.database);
        request.companies << c;
    }
    return request;
}

// Matches the exact first day, ignoring any time part. If several years have a period starting on
// that day, the lowest year code is returned.
int FindSourceYear(DbConnection &source, const QDate &yearStart) {
    DbTransaction tr(source, {DbIsolation::ReadCommitted, true});
    const QList<QVariantList> rows = all(tr,
                                         QStringLiteral("SELECT FIRST 1 FIN_YR_CODE FROM PERIODS WHERE "
                                                        "CAST(START_DATE AS DATE) = :D ORDER BY FIN_YR_CODE"),
                                         {{QStringLiteral("D"), yearStart}});
    tr.commit();
    return rows.isEmpty() ? 0 : rows[0][0].toInt();
}

void Run(const Request &request, const std::function<void(const QString &)> &progress) {
    DbConnection target;
    openTarget(target, request.target);
    resetTarget(target, request);
    for (const Company &c : request.companies) {
        // Reported before the company's work begins, so the name shown is the one being processed.
        // An empty progress function is allowed.
        if (progress)
            progress(QStringLiteral("Processing\n\r") + c.name);
        // Year codes can differ between companies, so the year is looked up by its start date in
        // each one. This short connection is closed again before consolidateCompany opens its own.
        DbConnection source;
        source.open(c.database);
        const int year = FindSourceYear(source, request.yearStart);
        source.close();
        consolidateCompany(target, c, year, request);
    }
    target.close();
}

}  // namespace consolidate
