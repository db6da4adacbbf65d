// The sales journal (summary, a year of credit invoices) against a bare query of the same rows.
//
// Workload: a company database from the carried scripts (ScriptDatabase); 500 customers and 200,000
// invoices of code 1 over 2026 (a fixed seed), one in ten with a name of its own in I_ADDLNARR and one in
// fifty cancelled. Then, alternately five times each, in the same run: the journal's documents as the
// dialog opens them (TIvJournalData::Open of the sales journal, type Invoice, the period of the year: the
// statement with its bound criteria, fetched into the client dataset) walked to the last row summing
// BASETOT, and a bare statement of the same rows (the active invoices of the year and code in the period,
// with the account's name and the document's own, in number order) fetched to the last row, each value
// read, summing amount - discount + charges at the rate plus tax. Also shown: the journal's own statement
// fetched bare, without the dataset, and the number list the dialog's number boxes offer (every invoice
// number of the year and type, TIvJournalData::OpenNumbers). Figures: the best wall time of each; ends with
// "ratio: <journal / bare>". An optional argument sets the number of invoices.

#include "bench/common/ScriptDatabase.h"
#include "platform/db/Database.h"
#include "reports/inventory/IvJournalData.h"
#include "shell/core/Connections.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int Customers = 500;

void fill(DbConnection &db, int invoices) {
    DbTransaction tr(db);
    DbStatement ac(
        tr, QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE) VALUES (:C, :N, '1201')"));
    for (int i = 0; i < Customers; ++i) {
        ac.setParam(QStringLiteral("C"), QStringLiteral("1201%1").arg(i, 4, 10, QLatin1Char('0')));
        ac.setParam(QStringLiteral("N"), QStringLiteral("Customer %1 Trading").arg(i));
        ac.execute();
    }
    DbStatement inv(
        tr, QStringLiteral(
                "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, CREDIT, "
                "AMOUNT, CHARGEAMOUNT, DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS, TAX_AMOUNT) "
                "VALUES (:K, 1, :K, 1, :D, :AC, 'Y', :A, :CH, :DA, 'AED', 1, :S, :T)"));
    DbStatement narr(
        tr, QStringLiteral("INSERT INTO I_ADDLNARR (TRAN_CODE, TRAN_KEY, AC_NAME) VALUES (1, :K, :N)"));
    std::mt19937 rng(110);
    std::uniform_int_distribution<int> day(0, 364), party(0, Customers - 1), cents(100, 500000);
    for (int k = 1; k <= invoices; ++k) {
        const double amount = cents(rng) / 100.0;
        inv.setParam(QStringLiteral("K"), k);
        inv.setParam(QStringLiteral("D"),
                     QDateTime(QDate(2026, 1, 1).addDays(day(rng)), QTime(9 + k % 9, k % 60)));
        inv.setParam(QStringLiteral("AC"), QStringLiteral("1201%1").arg(party(rng), 4, 10, QLatin1Char('0')));
        inv.setParam(QStringLiteral("A"), amount);
        inv.setParam(QStringLiteral("CH"), k % 7 == 0 ? 5.0 : 0.0);
        inv.setParam(QStringLiteral("DA"), k % 5 == 0 ? 1.5 : 0.0);
        inv.setParam(QStringLiteral("S"), k % 50 == 0 ? QStringLiteral("C") : QStringLiteral("A"));
        inv.setParam(QStringLiteral("T"), std::round(amount * 5) / 100);
        inv.execute();
        if (k % 10 == 0) {
            narr.setParam(QStringLiteral("K"), k);
            narr.setParam(QStringLiteral("N"), QStringLiteral("Walk-in buyer %1").arg(k));
            narr.execute();
        }
    }
    tr.commit();
}

struct Best {
    double wallMs = 1e18;
    void keep(double ms) { wallMs = std::min(wallMs, ms); }
};

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 200000;
    const QString path = benchDatabasePath("sales_journal");
    int rc = 1;
    try {
        QElapsedTimer load;
        load.start();
        {
            DbConnection db;
            makeScriptDatabase(db, path, [invoices](DbConnection &db) { fill(db, invoices); });
        }
        std::printf("loaded %d invoices in %.1f s\n", invoices, load.nsecsElapsed() / 1e9);
        TConnection acct(QStringLiteral("SQLConnAcctData")), direct(QStringLiteral("FDConnection1"));
        ConnectionTarget target;
        target.database = path;
        acct.setTarget(target);
        direct.setTarget(target);
        AppConnections = {&acct, &direct, nullptr};

        const TIvJournalDef &def = IvJournal(TIvJournalKind::Sales);
        TIvJournalCriteria c;
        c.from = QDate(2026, 1, 1);
        c.to = QDate(2026, 12, 31);
        c.tranCode = 1;
        const QString bareSql = QStringLiteral(
            "SELECT m.INVKEY, m.INVNO, m.INVDATE, m.AC_CODE, a.AC_NAME, m.CURRENCY_CODE, m.AMOUNT, "
            "m.DISC_AMOUNT, m.CHARGEAMOUNT, m.TAX_AMOUNT, m.CONV_RATE, n.AC_NAME FROM I_INVMAS m "
            "LEFT JOIN ACMASTER a ON a.AC_CODE = m.AC_CODE "
            "LEFT JOIN I_ADDLNARR n ON n.TRAN_CODE = m.TRAN_CODE AND n.TRAN_KEY = m.INVKEY "
            "WHERE m.FIN_YR_CODE = 1 AND m.TRAN_CODE = 1 "
            "AND m.TRAN_STATUS <> 'C' AND m.INVDATE >= :F AND m.INVDATE < :T ORDER BY m.INVNO");
        Best journal, bare, statement;
        int journalRows = 0, bareRows = 0;
        double journalSum = 0, bareSum = 0;
        for (int round = 0; round < 5; ++round) {
            {
                TIvJournalData data;
                QElapsedTimer t;
                t.start();
                data.Open(def, c, 1, false);
                DataSet &d = data.cdsJournal;
                journalRows = 0;
                journalSum = 0;
                const Field &base = d.FieldByName(QStringLiteral("BASETOT"));
                for (d.First(); !d.Eof(); d.Next()) {
                    ++journalRows;
                    journalSum += base.AsFloat();
                }
                journal.keep(t.nsecsElapsed() / 1e6);
                // The journal's own statement fetched without the dataset.
                QElapsedTimer s;
                s.start();
                DbTransaction tr(direct.connection(), {DbIsolation::ReadCommitted, true});
                DbStatement st(tr, data.lastDocumentsSql);
                for (const QString &n : st.paramNames())
                    st.setParam(n, data.Journal.sds.GetParams().FindParam(n)->Value);
                st.execute();
                while (st.next()) {
                }
                st.close();
                tr.commit();
                statement.keep(s.nsecsElapsed() / 1e6);
            }
            {
                QElapsedTimer t;
                t.start();
                DbTransaction tr(direct.connection(), {DbIsolation::ReadCommitted, true});
                DbStatement st(tr, bareSql);
                st.setParam(QStringLiteral("F"), QDateTime(c.from, QTime(0, 0)));
                st.setParam(QStringLiteral("T"), QDateTime(c.to.addDays(1), QTime(0, 0)));
                st.execute();
                bareRows = 0;
                bareSum = 0;
                const int columns = st.columnCount();
                std::vector<QVariant> row(columns);
                while (st.next()) {
                    ++bareRows;
                    for (int i = 0; i < columns; ++i) row[i] = st.value(i);
                    bareSum +=
                        (row[6].toDouble() - row[7].toDouble() + row[8].toDouble()) * row[10].toDouble() +
                        row[9].toDouble();
                }
                st.close();
                tr.commit();
                bare.keep(t.nsecsElapsed() / 1e6);
            }
        }
        Best numbers;
        int numberCount = 0;
        for (int round = 0; round < 5; ++round) {
            TIvJournalData data;
            QElapsedTimer t;
            t.start();
            numberCount = int(data.OpenNumbers(def, 1, 1).size());
            numbers.keep(t.nsecsElapsed() / 1e6);
        }
        std::printf("number list: %d numbers, best wall %.1f ms\n", numberCount, numbers.wallMs);
        std::printf("journal: %d rows, base total %.2f, best wall %.1f ms\n", journalRows, journalSum,
                    journal.wallMs);
        std::printf("the journal's statement alone: best wall %.1f ms\n", statement.wallMs);
        std::printf("bare:    %d rows, base total %.2f, best wall %.1f ms\n", bareRows, bareSum, bare.wallMs);
        std::printf("ratio: %.2f\n", journal.wallMs / bare.wallMs);
        rc = journalRows == bareRows && std::abs(journalSum - bareSum) < 0.01 ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sales_journal: %s\n", e.what());
    }
    AppConnections = {};
    QFile::remove(path);
    return rc;
}
