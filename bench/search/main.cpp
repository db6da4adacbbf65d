// The search dialogs over large masters: the time to the first rows shown and to the rows of a typed text.
//
// Workload: a company database from the carried scripts; 50,000 active products (an optional argument sets
// the number), each with stock at two locations, and 100,000 parties. Other engineers load the machine:
// every figure is the best of three runs, side by side in one run. For each search:
//   whole  the query read whole into a client dataset (how the dialog read it before it read by pages);
//   dialog the multi-select search dialog loaded (its first page read and its grid built), then a text
//          typed into its find box (the rows of the text read from the server and shown);
//   bare   the same first rows through the table's index in one statement (FIRST 100), the best bare way.
// The product search is the invoice's: code, description, category, stock, manufacturer, packing, brand,
// key, of the active products in stock; "products" as the invoice asks it (the stock the product's kept
// total), "products (view)" the same rows through the product view, whose stock sums the locations of
// each row it reads, as the invoice asked before. Ends with "ratio: <the worst of the dialog's first
// rows and typed text, the view's left out / 50 ms>" (the goal: at most 1).

#include "accounts/core/ui/SearchMulti.h"
#include "bench/common/ScriptDatabase.h"
#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double best(const std::function<void()> &fn) {
    double ms = 1e18;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        ms = std::min(ms, t.nsecsElapsed() / 1e6);
    }
    return ms;
}

int readWhole(DbConnection &db, const QString &sql) {
    SqlQuery q(db, sql);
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
    QString sql, bare, typed;
};

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int products = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int parties = 100000;
    DbConnection db;
    const QString path = benchDatabasePath("search");
    makeScriptDatabase(db, path, [&](DbConnection &c) {
        DbTransaction tr(c);
        DbStatement prod(
            tr,
            QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, CATKEY, PUNITKEY, LUNITKEY, "
                           "LMFACTOR, ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, ISACTIVE, COSTING_METHOD) "
                           "VALUES (:K, :C, :D, 1, 1, 1, 1, 0, 0, 1, :S, 1, 0)"));
        DbStatement loc(tr, QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY, LPKGSTOCK, LPKGOSTOCK) "
                                           "VALUES (:K, :L, :Q, 0)"));
        for (int i = 0; i < products; ++i) {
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
        DbStatement party(tr,
                          QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, ACTIVEACC) "
                                         "VALUES (:C, :N, '1101', 1)"));
        for (int i = 0; i < parties; ++i) {
            party.setParam(QStringLiteral("C"), QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0')));
            party.setParam(QStringLiteral("N"), QStringLiteral("Customer %1 of town %2").arg(i).arg(i % 211));
            party.execute();
        }
        tr.commit();
    });
    std::printf("loaded %d products (2 stock rows each), %d parties\n", products, parties);
    std::printf("note: other engineers load this machine; figures are the best of three, side by side\n");

    const QString productSearch(QStringLiteral(
        "SELECT P.PRODCODE1 Code1, UPPER(P.PRODDESC) Description, UPPER(C.CATDESC) Category, "
        "ROUND(COALESCE(P.LPKGSTOCK, 0)) STOCK, UPPER(F.MANUFDESC) Manufacturer, P.PACKING, P.BRAND, "
        "P.PRODKEY "
        "FROM I_PRODUCT P LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY LEFT JOIN I_MANUF F ON "
        "F.MANUFKEY = P.MANUFKEY WHERE P.ISACTIVE = 1 AND COALESCE(P.LPKGSTOCK, 0) > 0.001"));
    const QString productsBare = QStringLiteral(
        "SELECT FIRST 100 P.PRODCODE1, P.PRODDESC, (SELECT SUM(L.LPKGSTOCK) FROM I_PRODLOC L "
        "WHERE L.PRODKEY = P.PRODKEY), P.PRODKEY FROM I_PRODUCT P ORDER BY P.PRODCODE1");
    const Search searches[] = {
        {"products", productSearch, productsBare, QStringLiteral("grade 42")},
        {"products (view)",
         QStringLiteral(
             "SELECT VI_I_PRODUCTS.PRODCODE1 Code1, UPPER(VI_I_PRODUCTS.PRODDESC) Description, "
             "UPPER(VI_I_PRODUCTS.CATDESC) Category, ROUND(VI_I_PRODUCTS.STOCK) STOCK, "
             "UPPER(VI_I_PRODUCTS.MANUFDESC) Manufacturer, VI_I_PRODUCTS.PACKING, VI_I_PRODUCTS.BRAND, "
             "VI_I_PRODUCTS.PRODKEY FROM VI_I_PRODUCTS WHERE VI_I_PRODUCTS.ISACTIVE = 1 AND "
             "VI_I_PRODUCTS.STOCK > 0.001"),
         productsBare, QStringLiteral("grade 42")},
        {"parties",
         QStringLiteral("SELECT AC_CODE, AC_NAME, PARENT_CODE FROM ACMASTER WHERE PARENT_CODE = '1101'"),
         QStringLiteral("SELECT FIRST 100 AC_CODE, AC_NAME, PARENT_CODE FROM ACMASTER ORDER BY AC_CODE"),
         QStringLiteral("town 42")},
    };
    double worst = 0;
    for (const Search &s : searches) {
        int wholeRows = 0, bareRows = 0, shown = 0, typedRows = 0;
        const double whole = best([&] { wholeRows = readWhole(db, s.sql); });
        const double bare = best([&] { bareRows = readBare(db, s.bare); });
        const double first = best([&] {
            CreateSearchMulti(nullptr, db, s.sql, QString(), QStringLiteral("PRODKEY"), true, false);
            shown = SearchMultiForm->fdqSearch->RecordCount();
        });
        const double typed = best([&] {
            SearchMultiForm->cxgrdSearch->setFindText(QString());
            SearchMultiForm->cxgrdSearch->setFindText(s.typed);
            typedRows = SearchMultiForm->cxgrdSearch->model()->rowCount();
        });
        FreeSearchMulti();
        std::printf(
            "%s: whole %.1f ms (%d rows), dialog first rows %.1f ms (%d rows), typed \"%s\" %.1f ms "
            "(%d rows), bare first rows %.1f ms (%d rows)\n",
            s.name, whole, wholeRows, first, shown, qPrintable(s.typed), typed, typedRows, bare, bareRows);
        if (std::strcmp(s.name, "products (view)") != 0)
            worst = std::max({worst, first, typed});
    }
    db.dropDatabase();
    std::printf("ratio: %.2f\n", worst / 50.0);
    return 0;
}
