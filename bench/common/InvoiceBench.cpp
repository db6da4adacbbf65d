/*
 * Measures how long a sale takes to save through the program's data modules, against a baseline
 * that writes the same rows with prepared SQL statements. RunInvoiceBench builds a throwaway
 * database, opens a session on it and draws sales from a seeded generator. In the warm-up both
 * writers save the same sale and the rows they leave are compared, and a difference ends the run
 * before anything is timed. The measured loop then saves each sale through both and prints
 * medians, page counts and their ratio. Both writers work on one database, so each save moves the
 * stock that the next one finds. Transaction code 7 takes the till path with payments, and other
 * codes take the invoice path.
 */
#include "InvoiceBench.h"
#include "ScriptDatabase.h"
#include "WriteCalls.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvPosDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/IvStatements.h"
#include "platform/db/Database.h"
#include "shell/core/Connections.h"
#include "shell/core/SessionState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

// Product keys run from 5000 to 5199. setupCompany inserts exactly this range and DrawBenchSale
// draws from it, so a drawn product has a master row and opening stock.
constexpr int Products = 200;
constexpr int FirstProduct = 5000;
// The SQL texts below repeat the inventory, cost and sales numbers as literals, in the product
// setup and the baseline's line insert, so a change here has to be made there too.
const QString CashAc = QStringLiteral("12020001");
const QString CardAc = QStringLiteral("12010001");
const QString InventoryAc = QStringLiteral("12040001");
const QString CostAc = QStringLiteral("51010001");
const QString SalesAc = QStringLiteral("41010001");

// Runs a one-off statement inside the caller's transaction and leaves the commit to the caller.
void exec(DbTransaction &tr, const QString &sql, const QVariantHash &p = {}) {
    DbStatement st(tr, sql);
    for (auto it = p.begin(); it != p.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
}

using Sale = TBenchSale;

Sale draw(std::mt19937 &rnd, int lines) {
    return DrawBenchSale(rnd, lines);
}

// Fills the new database in a single transaction: financial year 1 with its periods, settings, pay
// types and products with stock. Year code 1 is also fixed in the baseline's SQL and set in the
// session, so the three must agree.
void setupCompany(DbConnection &db) {
    DbTransaction tr(db);
    exec(tr, QStringLiteral("INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, "
                            "PERIODS, STATUS) VALUES (1, 1, 2026, 12, 2026, 12, 'O')"));
    // A period ends on the day before the next month's first: for m = 2, 1 February plus a month
    // is 1 March, less a day is 28 February 2026. No table of month lengths is needed.
    for (int m = 1; m <= 12; ++m) {
        const QDate s(2026, m, 1);
        exec(tr,
             QStringLiteral(
                 "INSERT INTO PERIODS (FIN_YR_CODE, PERIOD, START_DATE, END_DATE, CLOSED) VALUES (1, :P, "
                 ":S, :E, 0)"),
             {{QStringLiteral("P"), m},
              {QStringLiteral("S"), QDateTime(s, QTime(0, 0))},
              {QStringLiteral("E"), QDateTime(s.addMonths(1).addDays(-1), QTime(0, 0))}});
    }
    exec(tr, QStringLiteral("UPDATE I_SETTINGS SET IV_AC_POSTING = 1, NSTOCK = 1, POS_PRNONSAVE = 0"));
    // EnterBenchSale gives the program only the pay key, while the baseline writes the account
    // that payments() names. The keys and accounts here and in payments() therefore have to stay
    // alike, or the voucher lines would differ.
    exec(tr, QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', :A)"),
         {{QStringLiteral("A"), CashAc}});
    exec(tr, QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (2, 'CARD', :A)"),
         {{QStringLiteral("A"), CardAc}});
    for (int p = 0; p < Products; ++p) {
        exec(tr,
             QStringLiteral(
                 "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, "
                 "ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, IAC_CODE, PAC_CODE, SAC_CODE, COSTING_METHOD, "
                 "ISACTIVE) VALUES (:K, :C, :C, 1, 1, 1, 0, 0, 0.5, 0, '12040001', '51010001', '41010001', "
                 "0, 1)"),
             {{QStringLiteral("K"), FirstProduct + p}, {QStringLiteral("C"), QStringLiteral("P%1").arg(p)}});
        // The procedure is called with 1 January, a month before the sales' day, so opening stock
        // is dated well ahead of the cut-off in the baseline's cost query. An unset QTime beside a
        // valid date gives midnight. The 0.5 equals the LPKGCOST inserted above.
        exec(tr,
             QStringLiteral(
                 "EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, 0, 0, 0, 1, :D, 0, 100000, 0.5, '', :D)"),
             {{QStringLiteral("P"), FirstProduct + p},
              {QStringLiteral("D"), QDateTime(QDate(2026, 1, 1), QTime())}});
    }
    tr.commit();
}

// The two payment rows of a point-of-sale bill: half cash, the rest by card.
std::vector<std::tuple<int, QString, double>> payments(double bill) {
    // Rounds half the bill to whole cents and leaves the remainder to the card, so the two parts
    // add up to the bill. A bill of 12.25 gives round(612.5) = 613, so 6.13 in cash and 6.12 by
    // card.
    const double half = std::round(bill * 50) / 100;
    return {{1, CashAc, half}, {2, CardAc, bill - half}};
}

// The engine removes a committed save's old row versions in a thread of its own once a later transaction
// starts, and then writes the pages it finds dirty, the running save's among them: a save begun right after
// another has part of its pages written beside it. A user's save finds that done, and so does the
// program's here: New takes the document's key in a committed transaction of its own and the typing
// follows. The baseline's save starts the same way: a committed read-only transaction, then nothing timed
// until the process has written no page for 10 ms (at most half a second). The wait keeps its thread busy,
// as the typing does: one that sleeps hands the processor to the machine's other work and the save after
// it starts cold.
void settle(DbConnection &db) {
    DbTransactionOptions readOnly;
    readOnly.readOnly = true;
    DbTransaction tr(db, readOnly);
    tr.commit();
    QElapsedTimer quiet, total;
    quiet.start();
    total.start();
    qint64 written = processPagesWritten();
    // Any change in the page count restarts the quiet timer but not the total one, so a process
    // that keeps writing still leaves the loop after 500 ms.
    while (quiet.elapsed() < 10 && total.elapsed() < 500) {
        const qint64 now = processPagesWritten();
        if (now != written) {
            written = now;
            quiet.restart();
        }
    }
}

// The program's side of the comparison. It borrows the data module, keeps the last saved result so
// the warm-up can find the document's rows, and adds up pages written until the caller resets the
// sum.
struct Program {
    TI_DataModule &iv;
    int code;
    TIvSaveResult last;
    qint64 pages = 0;
    // Entering the sale and flushing stdout come before the page count and the timer are read, so
    // the returned seconds cover only the SavePOS or SaveInvoice call.
    double save(const Sale &s) {
        EnterBenchSale(iv, code, s);
        std::fflush(stdout);
        const qint64 written = processPagesWritten();
        QElapsedTimer timer;
        timer.start();
        const TIvSaveResult r = code == 7 ? iv.PosDocs().SavePOS() : iv.SalesDocs().SaveInvoice();
        const double seconds = timer.nsecsElapsed() / 1e9;
        pages += processPagesWritten() - written;
        // A refused document ends the whole run through the exception, because a save that wrote
        // nothing would otherwise count as a fast one. `last` is thus set only from saved
        // documents.
        if (!r.saved())
            throw std::runtime_error(("document refused: " + r.message).toStdString());
        last = r;
        return seconds;
    }
};

// The same sale written with bare prepared statements, as a careful engineer would post it without the
// program's procedures: the header (its trigger writes the voucher header), the average cost of each
// product read once from its latest ledger row before the sale's day + 2 h (else its master's cost), the
// lines with that cost, one stock row per line (its trigger moves the stock columns), the product's cost
// and, for an invoice, its last sale price, and the voucher's lines summed in the client: inventory credit
// and cost-of-sales debit at cost, for the till the payments, and the sales credit.
void run(DbStatement &st, DbTransaction &tr, const QVariantHash &p) {
    // The statement is executed in the transaction passed in, which lets Baseline keep one set of
    // statements while opening a new transaction for every save.
    for (auto it = p.begin(); it != p.end(); ++it) st.setParam(it.key(), it.value());
    st.execute(tr);
}

struct Baseline {
    DbConnection &db;
    int code;
    DbStatement head, cost, line, stock, product, pay, voucher, ledger;
    // Both are raised before use, so the first document gets key 1900000001 and number 500001.
    // documentRows and the voucher lookup find rows by these values, so they must not meet those
    // of the program's own documents. As an int, the key has room for about 247 million more.
    int key = 1900000000, number = 500000;
    qint64 pages = 0;
    // Only the product update depends on the code: the till form has no :PR parameter. In the cost
    // query a latest average of 0 counts as missing, so 0 with an LPKGCOST of 0.5 yields 0.5.
    // Stock rows are stamped with the sale's day plus the server's time of day, which the cost
    // query's cut-off is compared with.
    Baseline(DbConnection &c, int tranCode)
        : db(c),
          code(tranCode),
          head(c, QStringLiteral(
                      "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, "
                      "AMOUNT, CHARGEAMOUNT, DISC_PER, DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, PTYPEKEY, "
                      "TRAN_STATUS, PAIDAMOUNT, USERID, TRAN_TYPE, TAX_INCLUSIVE, TAX_AMOUNT, CREDIT) "
                      "VALUES (:K, 1, :N, :C, :D, :A, :AMT, 0, 0, 0, 'AED', 1, 1, 'A', :PAID, 'ADMIN', 0, "
                      "'N', 0, "
                      ":CR)")),
          cost(c, QStringLiteral(
                      "SELECT COALESCE(NULLIF((SELECT FIRST 1 T.AVGCOST FROM I_TRANSPROD T WHERE T.PRODKEY = "
                      "P.PRODKEY AND T.VOUCHER_DATE < :L ORDER BY T.PRODKEY DESC, T.VOUCHER_DATE DESC, "
                      "T.TRAN_NO DESC, T.SERIAL_NO DESC), 0), P.LPKGCOST, 0) FROM I_PRODUCT P WHERE "
                      "P.PRODKEY = :P")),
          line(c,
               QStringLiteral(
                   "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, PRODDESC, LOCKEY, UNITKEY, QUANTITY, "
                   "TOTALQTY, PRICE, DISC_PER, DISC_AMOUNT, AC_CODE, CAC_CODE, GAC_CODE, PRINT_ITEM, COST) "
                   "VALUES (:K, :S, :P, :P, 1, 1, :Q, :Q, :PR, 0, 0, '41010001', '51010001', '51010001', "
                   "'Y', :COST)")),
          stock(c,
                QStringLiteral(
                    "INSERT INTO I_TRANSPROD (PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, VOUCHER_DATE, "
                    "VOUCHER_NO, QUANTITY, PRICE, AVGCOST, AC_CODE) VALUES (:P, 1, :C, :K, :S, "
                    "CAST(:D AS DATE) + CAST(CURRENT_TIMESTAMP AS TIME), :N, :Q, :PR, :COST, :A)")),
          product(c, tranCode == 7
                         ? QStringLiteral("UPDATE I_PRODUCT SET LPKGCOST = :COST WHERE PRODKEY = :P")
                         : QStringLiteral("UPDATE I_PRODUCT SET LPKGCOST = :COST, LASTSALPRICE = :PR WHERE "
                                          "PRODKEY = :P")),
          pay(c, QStringLiteral(
                     "INSERT INTO I_INVPOS (INVKEY, PAYKEY, AC_CODE, AMOUNT) VALUES (:K, :P, :A, :AMT)")),
          voucher(c,
                  QStringLiteral("SELECT TRAN_NO FROM TRANHEAD WHERE FIN_YR_CODE = 1 AND TRAN_CODE = :C AND "
                                 "VOUCHER_NO = :N")),
          ledger(c,
                 QStringLiteral(
                     "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
                     "DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, DEPTCODE, JOB_NO, CCKEY) VALUES (:C, :V, :S, "
                     ":A, :AMT, :AMT, :DC, 0, 0, 0, :DEPT, :JOB, :CC)")) {}

    struct Posted {
        int key, number;
    };

    // Writes one sale in one transaction and stores the elapsed time through `seconds` after the
    // commit, so a throw leaves that value untouched. The wait in settle comes before the timer
    // starts. The header goes in first because its trigger makes the voucher header that is looked
    // up further down.
    Posted save(const Sale &s, double *seconds) {
        settle(db);
        std::fflush(stdout);
        const qint64 written = processPagesWritten();
        QElapsedTimer timer;
        timer.start();
        ++key;
        ++number;
        DbTransaction tr(db);
        // The same day as the session's WorkingDate. The warm-up compares the dates of the stock
        // rows and the voucher header, so the two have to change together.
        const QDateTime day(QDate(2026, 2, 1), QTime(0, 0));
        const double bill = s.total();
        run(head, tr,
            {{QStringLiteral("K"), key},
             {QStringLiteral("N"), number},
             {QStringLiteral("C"), code},
             {QStringLiteral("D"), day},
             {QStringLiteral("A"), CashAc},
             {QStringLiteral("AMT"), bill},
             {QStringLiteral("PAID"), code == 7 ? bill : 0.0},
             {QStringLiteral("CR"), code == 7 ? QStringLiteral("N") : QStringLiteral("Y")}});
        // One read per distinct product, before this sale's own stock rows exist, so repeated
        // lines of a product share one cost.
        std::map<int, double> avg;
        for (const int p : s.prod) {
            if (avg.count(p))
                continue;
            // 7200 seconds puts the cut-off at 02:00 on the sale's day; rows stamped at that time
            // or later do not supply the cost.
            run(cost, tr, {{QStringLiteral("P"), p}, {QStringLiteral("L"), day.addSecs(7200)}});
            avg[p] = cost.next() ? cost.value(0).toDouble() : 0;
            cost.close();
        }
        double costTotal = 0;
        // A product sold on two lines keeps the later price: 3.00 and then 4.50 leaves 4.50. The
        // map also reduces the product updates to one per product.
        std::map<int, double> lastPrice;
        for (size_t i = 0; i < s.prod.size(); ++i) {
            const double c = avg[s.prod[i]];
            run(line, tr,
                {{QStringLiteral("K"), key},
                 {QStringLiteral("S"), int(i) + 1},
                 {QStringLiteral("P"), s.prod[i]},
                 {QStringLiteral("Q"), s.qty[i]},
                 {QStringLiteral("PR"), s.price[i]},
                 {QStringLiteral("COST"), c}});
            // A sale takes stock out, so the quantity is negated: 3 sold is written as -3. TRAN_NO
            // here holds the document key, whereas in the voucher lines TRAN_NO is the number read
            // back from TRANHEAD.
            run(stock, tr,
                {{QStringLiteral("P"), s.prod[i]},
                 {QStringLiteral("C"), code},
                 {QStringLiteral("K"), key},
                 {QStringLiteral("S"), int(i) + 1},
                 {QStringLiteral("D"), day},
                 {QStringLiteral("N"), number},
                 {QStringLiteral("Q"), -s.qty[i]},
                 {QStringLiteral("PR"), s.price[i]},
                 {QStringLiteral("COST"), c},
                 {QStringLiteral("A"), CashAc}});
            costTotal += c * s.qty[i];
            lastPrice[s.prod[i]] = s.price[i];
        }
        for (const auto &[p, price] : lastPrice) {
            QVariantHash values{{QStringLiteral("P"), p}, {QStringLiteral("COST"), avg[p]}};
            // The price is bound only for invoices, since the till's form of this statement has no
            // parameter for it.
            if (code != 7)
                values.insert(QStringLiteral("PR"), price);
            run(product, tr, values);
        }
        if (code == 7)
            for (const auto &[payKey, account, amount] : payments(bill))
                run(pay, tr,
                    {{QStringLiteral("K"), key},
                     {QStringLiteral("P"), payKey},
                     {QStringLiteral("A"), account},
                     {QStringLiteral("AMT"), amount}});
        // The client does not know the TRAN_NO that the trigger gave the voucher, so it is read
        // back by code and number within the same transaction, where the uncommitted header is
        // visible. Without it the lines below could not be attached.
        run(voucher, tr, {{QStringLiteral("C"), code}, {QStringLiteral("N"), number}});
        if (!voucher.next())
            throw std::runtime_error("baseline: no voucher header");
        const int vno = voucher.value(0).toInt();
        voucher.close();
        int serial = 0;
        // Numbers voucher lines from 1 in the order of the calls. SERIAL_NO is among the compared
        // columns, so reordering the calls below makes the warm-up fail even when the amounts are
        // right.
        const auto post = [&](const QString &account, const char *side, double amount, const QVariant &dept,
                              const QVariant &job, const QVariant &cc) {
            run(ledger, tr,
                {{QStringLiteral("C"), code},
                 {QStringLiteral("V"), vno},
                 {QStringLiteral("S"), ++serial},
                 {QStringLiteral("A"), account},
                 {QStringLiteral("AMT"), amount},
                 {QStringLiteral("DC"), QString::fromLatin1(side)},
                 {QStringLiteral("DEPT"), dept},
                 {QStringLiteral("JOB"), job},
                 {QStringLiteral("CC"), cc}});
        };
        // `none` is an invalid variant and `blank` holds a QString. same() tells a null cell from
        // one that is not, so the choice for department, job and cost centre matters in each call.
        const QVariant none, blank = QString();
        // With no cost both lines are left out together, which keeps the pair balanced and moves
        // later serials up. A costed till sale with two payments gives five lines: inventory C,
        // cost D, two payments D, sales C.
        if (costTotal != 0) {
            post(InventoryAc, "C", costTotal, code == 7 ? blank : none, none, none);
            post(CostAc, "D", costTotal, blank, code == 7 ? none : blank, none);
        }
        if (code == 7) {
            for (const auto &[payKey, account, amount] : payments(bill))
                if (amount != 0)
                    post(account, "D", amount, none, none, none);
            post(SalesAc, "C", bill, blank, none, none);
        } else {
            post(SalesAc, "C", bill, blank, blank, 0);
        }
        // The commit falls inside the timed span, so writing the transaction to disk is part of
        // the baseline's figure.
        tr.commit();
        *seconds = timer.nsecsElapsed() / 1e9;
        pages += processPagesWritten() - written;
        return {key, number};
    }
};

// The rows a sale leaves that the two writers must agree on: its stock rows, its lines' cost, its voucher
// header and lines, and the stock, cost and last sale price of its products (stock as the move it made).
struct Rows {
    QList<QVariantList> stock, lines, head, voucher;
};

// The set lists each product once in key order, so row i is the same product in every snapshot of
// one sale. moved() relies on that, and on the two stock columns being at positions 1 and 2.
QList<QVariantList> productRows(DbConnection &db, const Sale &s) {
    QList<QVariantList> rows;
    for (const int p : std::set<int>(s.prod.begin(), s.prod.end()))
        rows += ivsql::rows(
            db,
            QStringLiteral("SELECT P.PRODKEY, P.LPKGSTOCK, L.LPKGSTOCK, P.LPKGCOST, P.LASTSALPRICE FROM "
                           "I_PRODUCT P JOIN I_PRODLOC L ON L.PRODKEY = P.PRODKEY AND L.LOCKEY = 1 "
                           "WHERE P.PRODKEY = :P"),
            {{QStringLiteral("P"), p}});
    return rows;
}

// Collects a document's rows in a fixed order for comparison. Stock rows and lines are found by
// document key, the voucher by its number. Those identifiers are not selected because they differ
// between the two documents, and the stamps are cut to the date because the time of day differs
// too.
Rows documentRows(DbConnection &db, int code, int key, int number) {
    const QVariantHash k{
        {QStringLiteral("C"), code}, {QStringLiteral("K"), key}, {QStringLiteral("N"), number}};
    Rows r;
    r.stock =
        ivsql::rows(db,
                    QStringLiteral("SELECT SERIAL_NO, PRODKEY, LOCKEY, QUANTITY, PRICE, AVGCOST, AC_CODE, "
                                   "CAST(VOUCHER_DATE AS DATE) FROM I_TRANSPROD WHERE TRAN_CODE = :C AND "
                                   "TRAN_NO = :K ORDER BY SERIAL_NO"),
                    k);
    r.lines = ivsql::rows(
        db,
        QStringLiteral(
            "SELECT SLKEY, PRODKEY, QUANTITY, PRICE, COST FROM I_INVDET WHERE INVKEY = :K ORDER BY SLKEY"),
        k);
    r.head = ivsql::rows(
        db,
        QStringLiteral("SELECT AC_CODE, DR_CR, AMOUNT, FC_AMOUNT, TRAN_STATUS, CAST(VOUCHER_DATE AS "
                       "DATE) FROM TRANHEAD WHERE FIN_YR_CODE = 1 AND TRAN_CODE = :C AND VOUCHER_NO "
                       "= :N"),
        k);
    r.voucher = ivsql::rows(
        db,
        QStringLiteral("SELECT D.SERIAL_NO, D.AC_CODE, D.DR_CR, D.AMOUNT, D.FC_AMOUNT, D.DEPTCODE, "
                       "D.JOB_NO, D.CCKEY, D.TAX_CODE FROM TRANDET D JOIN TRANHEAD H ON "
                       "H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.FIN_YR_CODE = 1 "
                       "AND H.TRAN_CODE = :C AND H.VOUCHER_NO = :N ORDER BY "
                       "D.SERIAL_NO"),
        k);
    return r;
}

// Flattens rows for the error message, cells split by a bar and rows by a semicolon. Nulls are
// spelled out so that they can be told from empty text.
QString text(const QList<QVariantList> &rows) {
    QStringList out;
    for (const QVariantList &r : rows) {
        QStringList cells;
        for (const QVariant &v : r) cells << (v.isNull() ? QStringLiteral("null") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QStringLiteral("; "));
}

// Rows must agree in count, width, position and null state. Cells other than doubles are compared
// as text.
bool same(const QList<QVariantList> &a, const QList<QVariantList> &b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        for (qsizetype j = 0; j < a[i].size(); ++j) {
            const QVariant &x = a[i][j], &y = b[i][j];
            if (x.isNull() != y.isNull())
                return false;
            // One double is enough to compare by number, so an integer on the other side still
            // matches. The tolerance lets 0.1 + 0.2 equal 0.3, whose texts differ.
            if (x.typeId() == QMetaType::Double || y.typeId() == QMetaType::Double) {
                if (std::abs(x.toDouble() - y.toDouble()) > 1e-9)
                    return false;
            } else if (x.toString() != y.toString()) {
                return false;
            }
        }
    }
    return true;
}

// The exception carries both row sets in its text and is caught in RunInvoiceBench, which prints
// it and returns 1 without timings.
void expectSame(const char *what, const QList<QVariantList> &program, const QList<QVariantList> &baseline) {
    if (!same(program, baseline))
        throw std::runtime_error(
            QStringLiteral("the baseline's %1 differ from the program's:\n  program:  %2\n"
                           "  baseline: %3")
                .arg(QLatin1String(what), text(program), text(baseline))
                .toStdString());
}

// The product rows after a sale, its stock columns as the move from `before`.
QList<QVariantList> moved(const QList<QVariantList> &before, QList<QVariantList> after) {
    // Both writers sell from the same stock one after the other, so levels differ while moves
    // should not: 100000 to 99997 and then 99997 to 99994 are both -3. Cost and last price stay
    // absolute. `after` is a copy, so the caller's snapshot can serve as the next `before`.
    for (qsizetype i = 0; i < after.size() && i < before.size(); ++i)
        for (int c : {1, 2}) after[i][c] = after[i][c].toDouble() - before[i][c].toDouble();
    return after;
}

// Sorts its own copy and takes the upper middle value for an even count: 1, 2, 3, 4 gives 3. An
// empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

// Draws product, quantity and price in that order for every line, so the same seed repeats the
// same sales within one standard library. Quantities are 1 to 3 and prices 1.00 to 20.00. A
// product may come up twice in one sale.
TBenchSale DrawBenchSale(std::mt19937 &rnd, int lines) {
    std::uniform_int_distribution<int> product(0, Products - 1), qty(1, 3), cents(100, 2000);
    TBenchSale s;
    for (int i = 0; i < lines; ++i) {
        s.prod.push_back(FirstProduct + product(rnd));
        s.qty.push_back(qty(rnd));
        s.price.push_back(cents(rnd) / 100.0);
    }
    return s;
}

// Rounds the sum to cents, which removes binary noise: 3 at 1.10 adds up to slightly over 3.3 and
// comes out as 3.3.
double TBenchSale::total() const {
    double t = 0;
    for (size_t i = 0; i < prod.size(); ++i) t += qty[i] * price[i];
    return std::round(t * 100) / 100;
}

// Types a sale into the program's datasets without saving it. With newDocument false the lines go
// into the document already open. For an invoice the account is set on the header; a till sale
// gets payments instead.
void EnterBenchSale(TI_DataModule &iv, int code, const TBenchSale &s, bool newDocument) {
    if (newDocument)
        iv.SalesDocs().NewInvoiceDocument(code);
    if (code != 7)
        iv.SalesDocs().cdsInvMas.FieldByName(QStringLiteral("AC_CODE")).SetAsString(CashAc);
    DataSet &l = iv.SalesDocs().cdsInvDet;
    for (size_t i = 0; i < s.prod.size(); ++i) {
        l.Append();
        l.FieldByName(QStringLiteral("PRODKEY")).SetAsInteger(s.prod[i]);
        l.FieldByName(QStringLiteral("QUANTITY")).SetAsFloat(s.qty[i]);
        l.FieldByName(QStringLiteral("PRICE")).SetAsFloat(s.price[i]);
        l.Post();
    }
    if (code == 7) {
        DataSet &p = iv.PosDocs().cdsInvPos;
        // The bill is read once, after the lines are posted, because the split depends on their
        // total.
        for (const auto &[key, account, amount] : payments(iv.PosDocs().PosBill())) {
            p.Append();
            p.FieldByName(QStringLiteral("PAYKEY")).SetAsInteger(key);
            p.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(amount);
            p.Post();
        }
    }
}

void MakeInvoiceBenchCompany(const QString &path) {
    DbConnection db;
    makeScriptDatabase(db, path, setupCompany);
}

// Sets process-wide state, so only one session should exist at a time. Connections, user and
// working date are in place before the modules are built, so whatever those read while being
// constructed is there. Year 1 and AED match the literals in the baseline's SQL.
TInvoiceBenchSession::TInvoiceBenchSession(const QString &path)
    : acct(QStringLiteral("SQLConnAcctData")), direct(QStringLiteral("FDConnection1")) {
    ConnectionTarget target;
    target.database = path;
    acct.setTarget(target);
    direct.setTarget(target);
    AppConnections = {&acct, &direct, nullptr};
    CurrentPkgCode = QStringLiteral("IV");
    CurrentUserID = QStringLiteral("ADMIN");
    CurrentUserName = QStringLiteral("Administrator");
    WorkingDate = QDate(2026, 2, 1);
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    SyncEnabled = false;
    accounts = std::make_unique<TdmAccounts>();
    accounts->SetAC_UserID(CurrentUserID);
    accounts->SetAC_ActiveFinYrCode(1);
    accounts->SetAC_BaseCurrency(QStringLiteral("AED"));
    accounts->SetAC_BaseCurrencyDecimals(2);
    accounts->SetAC_TrStDate(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    accounts->SetAC_TrEnDate(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    iv = std::make_unique<TI_DataModule>();
    lkp = std::make_unique<TI_LkpDataModule>();
    lkp->SetFinYear(1);
}

// Modules go in the reverse order of their creation while the connections still exist.
// AppConnections is cleared because it points at members of this object; the other globals keep
// their values.
TInvoiceBenchSession::~TInvoiceBenchSession() {
    lkp.reset();
    iv.reset();
    accounts.reset();
    AppConnections = {};
}

int RunInvoiceBench(int argc, char **argv, const TInvoiceBench &bench) {
    QCoreApplication app(argc, argv);
    const QString path = benchDatabasePath(bench.name);
    TInvoiceBench run = bench;
    // The first argument overrides the number of measured documents. atoi turns text that is no
    // number into 0, which is raised to 1.
    if (argc > 1)
        run.documents = std::max(1, std::atoi(argv[1]));
    // Failure is assumed until the report has been printed, so any exception on the way leaves an
    // exit code of 1.
    int rc = 1;
    try {
        MakeInvoiceBenchCompany(path);
        // Declaration order matters here: locals are destroyed in reverse, so the baseline's
        // statements go before the session that owns their connection.
        TInvoiceBenchSession session(path);
        TI_DataModule &iv = *session.iv;
        TConnection &direct = session.direct;
        std::mt19937 rnd(bench.seed);
        Program program{iv, bench.tranCode};
        Baseline baseline(direct.connection(), bench.tranCode);
        DbConnection &db = direct.connection();
        double seconds = 0;
        // The warm-up saves each sale through both and checks that they leave the same rows.
        for (int i = 0; i < bench.warmUp; ++i) {
            const Sale s = draw(rnd, bench.lines);
            // Three snapshots bracket the two saves; the middle one ends the program's move and
            // starts the baseline's.
            const QList<QVariantList> before = productRows(db, s);
            program.save(s);
            const QList<QVariantList> afterProgram = productRows(db, s);
            const Baseline::Posted b = baseline.save(s, &seconds);
            const QList<QVariantList> afterBaseline = productRows(db, s);
            const Rows pr = documentRows(db, bench.tranCode, program.last.key, program.last.number),
                       br = documentRows(db, bench.tranCode, b.key, b.number);
            expectSame("stock rows", pr.stock, br.stock);
            expectSame("lines", pr.lines, br.lines);
            expectSame("voucher header", pr.head, br.head);
            expectSame("voucher lines", pr.voucher, br.voucher);
            expectSame("products", moved(before, afterProgram), moved(afterProgram, afterBaseline));
        }
        std::vector<double> p, b;
        // Drops the pages counted in the warm-up, so the averages below cover measured saves only.
        program.pages = baseline.pages = 0;
        for (int i = 0; i < run.documents; ++i) {
            const Sale s = draw(rnd, bench.lines);
            // Both writers save the same sale, and the second may find its pages already in
            // memory. Swapping the order on every other document shares that advantage out.
            if (i % 2) {
                baseline.save(s, &seconds);
                b.push_back(seconds);
                p.push_back(program.save(s));
            } else {
                p.push_back(program.save(s));
                baseline.save(s, &seconds);
                b.push_back(seconds);
            }
        }
        const double pm = median(p), bm = median(b);
        std::printf(
            "documents of code %d: %d of %d lines%s, one transaction each, forced writes on "
            "(after a warm-up of %d, each saved by both, their rows equal)\n",
            bench.tranCode, run.documents, bench.lines, bench.tranCode == 7 ? " and two payments" : "",
            bench.warmUp);
        std::printf("program (the save path): median %.2f ms, slowest %.2f ms, %.1f pages written per save\n",
                    pm * 1e3, *std::max_element(p.begin(), p.end()) * 1e3,
                    double(program.pages) / run.documents);
        std::printf(
            "baseline (bare statements): median %.2f ms, slowest %.2f ms, %.1f pages written per save\n",
            bm * 1e3, *std::max_element(b.begin(), b.end()) * 1e3, double(baseline.pages) / run.documents);
        // Above 1 the program is the slower one: 2.40 ms against 2.00 ms prints 1.20.
        std::printf("ratio: %.2f\n", pm / bm);
        rc = 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", bench.name, e.what());
    }
    // Runs after the try block, when the session and its connections are gone, and on failure as
    // well as success.
    QFile::remove(path);
    return rc;
}
