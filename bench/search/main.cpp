// The search dialogs over large masters: the time to the first rows shown and to the rows of a typed text.
//
// Workload: a company database from the carried scripts; 50,000 active products (an optional argument sets
// the number), each with stock at two locations, 100,000 parties (with their party rows) and 100,000 other
// accounts; the products are then doubled and their searches measured again. Other engineers load the
// machine: every figure is the best of three runs, side by side in one run. For each search:
//   whole  the query read whole into a client dataset (how the dialog read it before it read by pages);
//   dialog the multi-select search dialog loaded (its first page read and its grid built) and, for a dialog
//          that opens in the order of a column, that order asked of the server; then a text typed into its
//          find box, empty and its rows shown before, the dialog shown: the time to the first paint of the
//          text's rows (a screenful painted before the rest of the page is read) and to its page read, then
//          the page behind it, as scrolling reads it (the last two left out of the ratio);
//   bare   the same first rows through the table's index in one statement (FIRST 100), the best bare way.
// The searches: the invoice's products (code, description, category, stock, manufacturer, packing, brand
// of the active products in stock, the stock the product's kept total), the same rows through the product
// view ("products (view)", whose stock sums the locations of each row it reads, as the invoice asked
// before; left out of the ratio), the product master's (in the order of the description, as its dialog
// opens), the purchase line's, the parties of a group (in the order of the name, as the party master's
// search opens; also its first page as the server sorts every party of the group by the name and the key,
// the way the dialog read it before its order came from an index) and the accounts of a voucher line
// (every active account, parties too); the parties' typed text also as tested on the dialog's output
// columns, upper-cased and after the join, as it was before the search named the columns to test inside
// (left out of the ratio). Ends with
// "ratio: <the worst of the dialogs' first rows and typed text, the view's left out / 50 ms>" (the goal:
// at most 1).

#include "accounts/core/CoreSearches.h"
#include "accounts/core/ui/SearchMulti.h"
#include "accounts/core/ui/SearchPager.h"
#include "bench/common/ScriptDatabase.h"
#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The best of three runs of fn, each after before (not timed).
double best(const std::function<void()> &fn, const std::function<void()> &before = {}) {
    double ms = 1e18;
    for (int i = 0; i < 3; ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        fn();
        ms = std::min(ms, t.nsecsElapsed() / 1e6);
    }
    return ms;
}

// The time on timer of the first paint of a grid's cells, and the rows it showed.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget &cells, DataGrid &grid) : cells_(cells), grid_(grid) {
        cells.installEventFilter(this);
    }
    ~FirstPaint() override { cells_.removeEventFilter(this); }
    const QElapsedTimer *timer = nullptr;
    double at = -1;
    int rows = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (timer && at < 0 && e->type() == QEvent::Paint) {
            at = timer->nsecsElapsed() / 1e6;
            rows = grid_.model()->rowCount();
        }
        return false;
    }

private:
    QWidget &cells_;
    DataGrid &grid_;
};

int readWhole(DbConnection &db, const TSearchQuery &sql) {
    SqlQuery q(db);
    sql.applyTo(q);
    Provider p(&q);
    DataSet ds;
    ds.SetProvider(&p);
    ds.Open();
    return ds.RecordCount();
}

int readBare(DbConnection &db, const QString &sql) {
    DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, sql);
    st.execute();
    int n = 0;
    while (st.next()) ++n;
    tr.commit();
    return n;
}

struct Search {
    const char *name;
    TSearchQuery sql;  // as the dialog takes it (the columns a typed text is tested on inside included)
    QString bare, typed;
    QString order;   // the column the dialog opens in the order of; empty: the query's order
    QString sorted;  // the same first page as the server sorts it whole by that column and the key
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int products = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int parties = 100000, accounts = 100000;
    DbConnection db;
    const QString path = benchDatabasePath("search");
    const auto addProducts = [&](DbConnection &c, int from, int to) {
        DbTransaction tr(c);
        DbStatement prod(
            tr,
            QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, CATKEY, PUNITKEY, LUNITKEY, "
                           "LMFACTOR, ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, ISACTIVE, COSTING_METHOD) "
                           "VALUES (:K, :C, :D, 1, 1, 1, 1, 0, 0, 1, :S, 1, 0)"));
        DbStatement loc(tr, QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY, LPKGSTOCK, LPKGOSTOCK) "
                                           "VALUES (:K, :L, :Q, 0)"));
        for (int i = from; i < to; ++i) {
            prod.setParam(QStringLiteral("K"), 1000 + i);
            prod.setParam(QStringLiteral("C"), QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
            prod.setParam(QStringLiteral("D"), QStringLiteral("Product %1 grade %2").arg(i).arg(i % 97));
            prod.setParam(QStringLiteral("S"), 2.0 * (1 + i % 13));  // the total the stock triggers keep
            prod.execute();
            for (int l = 1; l <= 2; ++l) {
                loc.setParam(QStringLiteral("K"), 1000 + i);
                loc.setParam(QStringLiteral("L"), l);
                loc.setParam(QStringLiteral("Q"), double(1 + i % 13));
                loc.execute();
            }
        }
        tr.commit();
    };
    makeScriptDatabase(db, path, [&](DbConnection &c) {
        addProducts(c, 0, products);
        DbTransaction tr(c);
        DbStatement account(tr,
                            QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, ACTIVEACC) "
                                           "VALUES (:C, :N, :G, 1)"));
        // a party's row writes its account (TRIG_PARTYMAS_UPDATE)
        DbStatement party(tr,
                          QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, "
                                         "CONTACT_PERSON, POSTAL_CODE, TELEPHONE1) VALUES (:C, :N, '1201', "
                                         ":P, :Z, :T)"));
        for (int i = 0; i < parties; ++i) {
            party.setParam(QStringLiteral("C"), QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0')));
            party.setParam(QStringLiteral("N"), QStringLiteral("Customer %1 of town %2").arg(i).arg(i % 211));
            party.setParam(QStringLiteral("P"), QStringLiteral("Contact %1").arg(i % 1009));
            party.setParam(QStringLiteral("Z"), QStringLiteral("%1").arg(10000 + i % 8999));
            party.setParam(QStringLiteral("T"), QStringLiteral("555-%1").arg(i, 7, 10, QLatin1Char('0')));
            party.execute();
        }
        for (int i = 0; i < accounts; ++i) {
            account.setParam(QStringLiteral("C"), QStringLiteral("L%1").arg(i, 7, 10, QLatin1Char('0')));
            account.setParam(QStringLiteral("N"), QStringLiteral("Ledger %1 of town %2").arg(i).arg(i % 211));
            account.setParam(QStringLiteral("G"), QStringLiteral("1101"));
            account.execute();
        }
        tr.commit();
    });
    std::printf("loaded %d products (2 stock rows each), %d parties, %d other accounts\n", products, parties,
                accounts);
    std::printf("note: other engineers load this machine; figures are the best of three, side by side\n");

    // The product searches as the invoice (DocumentProductSearchSql), the product master and the purchase
    // line (ProductSearchSQL) ask them with the default settings.
    const QString productJoins = QStringLiteral(
        " FROM I_PRODUCT P LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY LEFT JOIN I_MANUF F ON "
        "F.MANUFKEY = P.MANUFKEY");
    const QString productsBare = QStringLiteral(
        "SELECT FIRST 100 P.PRODCODE1, P.PRODDESC, (SELECT SUM(L.LPKGSTOCK) FROM I_PRODLOC L "
        "WHERE L.PRODKEY = P.PRODKEY), P.PRODKEY FROM I_PRODUCT P ORDER BY P.PRODCODE1");
    const Search productSearches[] = {
        {"products",
         QStringLiteral("SELECT P.PRODCODE1 Code1, UPPER(P.PRODDESC) Description, UPPER(C.CATDESC) Category, "
                        "ROUND(COALESCE(P.LPKGSTOCK, 0)) STOCK, UPPER(F.MANUFDESC) Manufacturer, P.PACKING, "
                        "P.BRAND, P.PRODKEY") +
             productJoins + QStringLiteral(" WHERE P.ISACTIVE = 1 AND COALESCE(P.LPKGSTOCK, 0) > 0.001"),
         productsBare, QStringLiteral("grade 42"), QString()},
        {"products (view)",
         QStringLiteral(
             "SELECT VI_I_PRODUCTS.PRODCODE1 Code1, UPPER(VI_I_PRODUCTS.PRODDESC) Description, "
             "UPPER(VI_I_PRODUCTS.CATDESC) Category, ROUND(VI_I_PRODUCTS.STOCK) STOCK, "
             "UPPER(VI_I_PRODUCTS.MANUFDESC) Manufacturer, VI_I_PRODUCTS.PACKING, VI_I_PRODUCTS.BRAND, "
             "VI_I_PRODUCTS.PRODKEY FROM VI_I_PRODUCTS WHERE VI_I_PRODUCTS.ISACTIVE = 1 AND "
             "VI_I_PRODUCTS.STOCK > 0.001"),
         productsBare, QStringLiteral("grade 42"), QString()},
        {"product master",
         QStringLiteral("SELECT P.PRODCODE1 AS \"CODE1\", CAST(CASE P.ASSEMBLED WHEN 1 THEN 'Non Stock' WHEN "
                        "2 THEN 'Kit' WHEN 3 THEN 'Assembled' ELSE 'Stock' END AS VARCHAR(10)) AS ITEMTYPE, "
                        "P.PRODDESC, C.CATDESC, F.MANUFDESC, P.PRODKEY") +
             productJoins + QStringLiteral(" ORDER BY P.PRODCODE1"),
         QStringLiteral("SELECT FIRST 100 P.PRODCODE1, P.PRODDESC, P.PRODKEY FROM I_PRODUCT P ORDER BY "
                        "P.PRODDESC"),
         QStringLiteral("grade 42"), QStringLiteral("PRODDESC")},
        {"purchase line",
         QStringLiteral("SELECT P.PRODCODE1 AS \"CODE1\", UPPER(P.PRODDESC) AS DESCRIPTION, UPPER(C.CATDESC) "
                        "AS CATEGORY, COALESCE(P.LPKGSTOCK, 0) AS STOCK, UPPER(F.MANUFDESC) AS MANUFACTURER, "
                        "P.PACKING, P.BRAND, P.PRODKEY") +
             productJoins + QStringLiteral(" WHERE P.ISACTIVE = 1 AND P.ASSEMBLED = 0 ORDER BY P.PRODCODE1"),
         productsBare, QStringLiteral("grade 42"), QString()},
    };
    // the party master's search of group 1201
    const TSearchQuery partySearch = PartySearchQuery(QStringLiteral("1201"), QString(), QString());
    TSearchQuery partyOnOutput = partySearch;  // the typed text tested on its output columns, as before
    partyOnOutput.findOn.clear();
    QString partyText = partySearch.text;
    partyText.replace(QStringLiteral(":PARENT_CODE"), QStringLiteral("'1201'"));
    const Search otherSearches[] = {
        {"parties", partySearch,
         QStringLiteral(
             "SELECT FIRST 100 B.AC_NAME, A.AC_CODE, A.POSTAL_CODE FROM ACMASTER B JOIN PARTYMAS A "
             "ON A.AC_CODE = B.AC_CODE WHERE B.PARENT_CODE = '1201' ORDER BY B.AC_NAME"),
         QStringLiteral("town 42"), QStringLiteral("AC_NAME"),
         QStringLiteral("SELECT Q.* FROM (") + partyText +
             QStringLiteral(") Q ORDER BY Q.AC_NAME, Q.AC_CODE ROWS 1 TO 100")},
        {"parties (typed on the output)", partyOnOutput,
         QStringLiteral(
             "SELECT FIRST 100 B.AC_NAME, A.AC_CODE, A.POSTAL_CODE FROM ACMASTER B JOIN PARTYMAS A "
             "ON A.AC_CODE = B.AC_CODE WHERE B.PARENT_CODE = '1201' ORDER BY B.AC_NAME"),
         QStringLiteral("town 42"), QStringLiteral("AC_NAME"), QString()},
        {"accounts",
         QStringLiteral(
             "SELECT AC_CODE, UPPER(AC_NAME) AS ac_name FROM ACMASTER WHERE ACTIVEACC = 1 ORDER BY "
             "AC_CODE"),
         QStringLiteral("SELECT FIRST 100 AC_CODE, AC_NAME FROM ACMASTER ORDER BY AC_CODE"),
         QStringLiteral("town 42"), QString()},
    };
    double worst = 0;
    const auto measure = [&](const Search &s, int rows) {
        int wholeRows = 0, bareRows = 0, shown = 0, typedRows = 0, sortedRows = 0;
        const double whole = best([&] { wholeRows = readWhole(db, s.sql); });
        const double bare = best([&] { bareRows = readBare(db, s.bare); });
        const double sorted = s.sorted.isEmpty() ? 0 : best([&] { sortedRows = readBare(db, s.sorted); });
        const double first = best([&] {
            CreateSearchMulti(nullptr, db, s.sql, QString(), QStringLiteral("PRODKEY"), true, false);
            if (!s.order.isEmpty())
                SearchMultiForm->pager->SetSortField(s.order);
            shown = SearchMultiForm->fdqSearch->RecordCount();
        });
        // the text typed with the dialog shown: the time to the first paint of its rows and to its page
        SearchMultiForm->show();
        QElapsedTimer exposing;
        exposing.start();
        while (!SearchMultiForm->windowHandle()->isExposed() && exposing.elapsed() < 5000)
            QCoreApplication::processEvents();
        DataGrid &grid = *SearchMultiForm->cxgrdSearch;
        QWidget *cells = grid.view()->viewport();
        double typed = 1e18, page = 1e18;
        int paintedRows = 0;
        for (int i = 0; i < 3; ++i) {
            // the box emptied and its rows shown first, as a user starts typing into it
            grid.setFindText(QString());
            cells->repaint();
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            FirstPaint paint(*cells, grid);
            paint.timer = &t;
            grid.setFindText(s.typed);
            page = std::min(page, t.nsecsElapsed() / 1e6);
            if (paint.at < 0)
                cells->repaint();  // the paint the event loop makes next
            typed = std::min(typed, paint.at);
            paintedRows = paint.rows;
            typedRows = grid.model()->rowCount();
        }
        const double next = best([&] { SearchMultiForm->pager->FetchMore(); },
                                 [&] {
                                     grid.setFindText(QString());
                                     grid.setFindText(s.typed);
                                 });
        const int nextRows = grid.model()->rowCount() - typedRows;
        FreeSearchMulti();
        std::printf(
            "%s at %d: whole %.1f ms (%d rows), dialog first rows%s%s %.1f ms (%d rows), typed \"%s\" "
            "its first rows painted %.1f ms (%d rows), its page %.1f ms (%d rows), the page behind %.1f ms "
            "(%d rows), bare first rows %.1f ms (%d rows)\n",
            s.name, rows, whole, wholeRows, s.order.isEmpty() ? "" : " by ", qPrintable(s.order), first,
            shown, qPrintable(s.typed), typed, paintedRows, page, typedRows, next, nextRows, bare, bareRows);
        if (!s.sorted.isEmpty())
            std::printf("%s at %d: the first page sorted whole on the server %.1f ms (%d rows)\n", s.name,
                        rows, sorted, sortedRows);
        if (std::strcmp(s.name, "products (view)") != 0 &&
            std::strcmp(s.name, "parties (typed on the output)") != 0)
            worst = std::max({worst, first, typed});
    };
    for (const Search &s : productSearches) measure(s, products);
    for (const Search &s : otherSearches) measure(s, parties);
    addProducts(db, products, 2 * products);
    for (const Search &s : productSearches) measure(s, 2 * products);
    db.dropDatabase();
    std::printf("ratio: %.2f\n", worst / 50.0);
    return 0;
}
