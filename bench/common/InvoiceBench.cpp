#include "InvoiceBench.h"
#include "ScriptDatabase.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvPosDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "platform/db/Database.h"
#include "shell/core/Connections.h"
#include "shell/core/SessionState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace {

constexpr int Products = 200;
constexpr int FirstProduct = 5000;
const QString CashAc = QStringLiteral("12020001");
const QString CardAc = QStringLiteral("12010001");

void exec(DbTransaction &tr, const QString &sql, const QVariantHash &p = {}) {
    DbStatement st(tr, sql);
    for (auto it = p.begin(); it != p.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
}

struct Sale {
    std::vector<int> prod;
    std::vector<double> qty, price;
    double total() const {
        double t = 0;
        for (size_t i = 0; i < prod.size(); ++i) t += qty[i] * price[i];
        return t;
    }
};

Sale draw(std::mt19937 &rnd, int lines) {
    std::uniform_int_distribution<int> product(0, Products - 1), qty(1, 3), cents(100, 2000);
    Sale s;
    for (int i = 0; i < lines; ++i) {
        s.prod.push_back(FirstProduct + product(rnd));
        s.qty.push_back(qty(rnd));
        s.price.push_back(cents(rnd) / 100.0);
    }
    return s;
}

void setupCompany(DbConnection &db) {
    DbTransaction tr(db);
    exec(tr, QStringLiteral("INSERT INTO FINYEAR (FIN_YR_CODE, START_MONTH, START_YEAR, END_MONTH, END_YEAR, "
                            "PERIODS, STATUS) VALUES (1, 1, 2026, 12, 2026, 12, 'O')"));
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
    const double half = std::round(bill * 50) / 100;
    return {{1, CashAc, half}, {2, CardAc, bill - half}};
}

struct Program {
    TI_DataModule &iv;
    int code;
    double save(const Sale &s) {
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
            for (const auto &[key, account, amount] : payments(iv.PosDocs().PosBill())) {
                p.Append();
                p.FieldByName(QStringLiteral("PAYKEY")).SetAsInteger(key);
                p.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(amount);
                p.Post();
            }
        }
        QElapsedTimer timer;
        timer.start();
        const TIvSaveResult r = code == 7 ? iv.PosDocs().SavePOS() : iv.SalesDocs().SaveInvoice();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!r.saved())
            throw std::runtime_error(("document refused: " + r.message).toStdString());
        return seconds;
    }
};

struct Baseline {
    DbConnection &db;
    int code;
    DbStatement head, line, pay, post;
    int key = 1900000000, number = 500000;
    Baseline(DbConnection &c, int tranCode)
        : db(c),
          code(tranCode),
          head(c,
               QStringLiteral(
                   "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, "
                   "AMOUNT, CHARGEAMOUNT, DISC_PER, DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, PTYPEKEY, "
                   "TRAN_STATUS, PAIDAMOUNT, USERID, TRAN_TYPE, TAX_INCLUSIVE, TAX_AMOUNT, CREDIT) "
                   "VALUES (:K, 1, :N, :C, :D, :A, :AMT, 0, 0, 0, 'AED', 1, 1, 'A', 0, 'ADMIN', 0, 'N', 0, "
                   "'Y')")),
          line(c, QStringLiteral(
                      "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, PRODDESC, LOCKEY, UNITKEY, QUANTITY, "
                      "TOTALQTY, PRICE, DISC_PER, DISC_AMOUNT, AC_CODE, CAC_CODE, GAC_CODE, PRINT_ITEM) "
                      "VALUES (:K, "
                      ":S, :P, :P, 1, 1, :Q, :Q, :PR, 0, 0, '41010001', '51010001', '51010001', 'Y')")),
          pay(c, QStringLiteral(
                     "INSERT INTO I_INVPOS (INVKEY, PAYKEY, AC_CODE, AMOUNT) VALUES (:K, :P, :A, :AMT)")),
          post(c, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :K, 0)")) {}

    double save(const Sale &s) {
        QElapsedTimer timer;
        timer.start();
        ++key;
        ++number;
        DbTransaction tr(db);
        const double bill = s.total();
        head.setParam(QStringLiteral("K"), key);
        head.setParam(QStringLiteral("N"), number);
        head.setParam(QStringLiteral("C"), code);
        head.setParam(QStringLiteral("D"), QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
        head.setParam(QStringLiteral("A"), CashAc);
        head.setParam(QStringLiteral("AMT"), bill);
        head.execute(tr);
        for (size_t i = 0; i < s.prod.size(); ++i) {
            line.setParam(QStringLiteral("K"), key);
            line.setParam(QStringLiteral("S"), int(i) + 1);
            line.setParam(QStringLiteral("P"), s.prod[i]);
            line.setParam(QStringLiteral("Q"), s.qty[i]);
            line.setParam(QStringLiteral("PR"), s.price[i]);
            line.execute(tr);
        }
        if (code == 7)
            for (const auto &[payKey, account, amount] : payments(bill)) {
                pay.setParam(QStringLiteral("K"), key);
                pay.setParam(QStringLiteral("P"), payKey);
                pay.setParam(QStringLiteral("A"), account);
                pay.setParam(QStringLiteral("AMT"), amount);
                pay.execute(tr);
            }
        post.setParam(QStringLiteral("C"), code);
        post.setParam(QStringLiteral("K"), key);
        post.execute(tr);
        tr.commit();
        return timer.nsecsElapsed() / 1e9;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int RunInvoiceBench(int argc, char **argv, const TInvoiceBench &bench) {
    QCoreApplication app(argc, argv);
    const QString path = benchDatabasePath(bench.name);
    int rc = 1;
    try {
        {
            DbConnection db;
            makeScriptDatabase(db, path, setupCompany);
        }
        TConnection acct(QStringLiteral("SQLConnAcctData")), direct(QStringLiteral("FDConnection1"));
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
        TdmAccounts accounts;
        accounts.SetAC_UserID(CurrentUserID);
        accounts.SetAC_ActiveFinYrCode(1);
        accounts.SetAC_BaseCurrency(QStringLiteral("AED"));
        accounts.SetAC_BaseCurrencyDecimals(2);
        accounts.SetAC_TrStDate(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        accounts.SetAC_TrEnDate(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
        TI_DataModule iv;
        TI_LkpDataModule lkp;
        lkp.SetFinYear(1);

        std::mt19937 rnd(bench.seed);
        Program program{iv, bench.tranCode};
        Baseline baseline(direct.connection(), bench.tranCode);
        for (int i = 0; i < bench.warmUp; ++i) {
            program.save(draw(rnd, bench.lines));
            baseline.save(draw(rnd, bench.lines));
        }
        std::vector<double> p, b;
        for (int i = 0; i < bench.documents; ++i) {
            const Sale s = draw(rnd, bench.lines);
            if (i % 2) {
                b.push_back(baseline.save(s));
                p.push_back(program.save(s));
            } else {
                p.push_back(program.save(s));
                b.push_back(baseline.save(s));
            }
        }
        const double pm = median(p), bm = median(b);
        std::printf(
            "documents of code %d: %d of %d lines%s, one transaction each, forced writes on "
            "(after a warm-up of %d)\n",
            bench.tranCode, bench.documents, bench.lines, bench.tranCode == 7 ? " and two payments" : "",
            bench.warmUp);
        std::printf("program (the save path): median %.2f ms, slowest %.2f ms\n", pm * 1e3,
                    *std::max_element(p.begin(), p.end()) * 1e3);
        std::printf("baseline (bare statements): median %.2f ms, slowest %.2f ms\n", bm * 1e3,
                    *std::max_element(b.begin(), b.end()) * 1e3);
        std::printf("ratio: %.2f\n", pm / bm);
        rc = 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", bench.name, e.what());
    }
    AppConnections = {};
    QFile::remove(path);
    return rc;
}
