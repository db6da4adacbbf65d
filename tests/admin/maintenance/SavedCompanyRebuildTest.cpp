// The rebuilds give back, row for row, what the triggers and saves kept, on a company made through the save
// paths: vouchers of the voucher save sequence in the base currency and in dollars at rates other than 1,
// their allocations made in their saves (partial, across currencies, a settlement in the item's currency
// with a base residue, one taken back, one of a voucher cancelled after) with the exchange-difference
// journals the saves write, opening stock saved as the opening-stock screen saves it, and stock documents
// of every family posted as their saves post them. Each rebuild is run as the maintenance screens run it
// (the stock one with the opening stock in the first period of year 1) on the figures as kept (nothing
// may move) and again after its tables were scrambled.

#include "admin/maintenance/BalanceRebuild.h"
#include "inventory/core/I_InvOpStockData.h"
#include "tests/inventory/core/dm/IvModuleFixture.h"

#include "accounts/documents/AllocRows.h"
#include "accounts/documents/VoucherSave.h"
#include "platform/data/Field.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionState.h"

using namespace stock;

namespace {

using Rows = QList<QVariantList>;

std::string text(const QVariantList &row) {
    QStringList parts;
    for (const QVariant &v : row) parts << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return parts.join(QStringLiteral(" | ")).toStdString();
}

// Every balance table the triggers and postings keep, each row rounded where doubles are kept.
const QList<std::pair<const char *, const char *>> kTables = {
    {"account balances",
     "SELECT FIN_YR_CODE, AC_CODE, CAST(OP_AMOUNT AS NUMERIC(18, 4)), CAST(CUR_AMOUNT AS NUMERIC(18, 4)) "
     "FROM ACBALANCE WHERE ABS(OP_AMOUNT) > 0.00005 OR ABS(CUR_AMOUNT) > 0.00005 ORDER BY 1, 2"},
    {"open items",
     "SELECT TRAN_CODE, TRAN_NO, SERIAL_NO, AC_CODE, CAST(AMOUNT AS NUMERIC(18, 4)), "
     "CAST(FC_AMOUNT AS NUMERIC(18, 4)), DR_CR, CAST(BAL_AMOUNT AS NUMERIC(18, 4)), "
     "CAST(BAL_FC_AMOUNT AS NUMERIC(18, 4)), BAL_DR_CR, ALLOC_TAG, TRAN_DATE FROM UNALLOC ORDER BY 1, 2, 3"},
    {"products",
     "SELECT PRODKEY, CAST(LPKGSTOCK AS NUMERIC(18, 4)), CAST(LPKGCOST AS NUMERIC(18, 4)), "
     "CAST(COALESCE(ONORDER_QTY, 0) AS NUMERIC(18, 4)), CAST(COALESCE(RESERVED_QTY, 0) AS NUMERIC(18, 4)), "
     "CAST(COALESCE(LASTSALPRICE, 0) AS NUMERIC(18, 4)), CAST(COALESCE(LASTPURPRICE, 0) AS NUMERIC(18, 4)) "
     "FROM I_PRODUCT ORDER BY 1"},
    {"locations", "SELECT PRODKEY, LOCKEY, CAST(LPKGSTOCK AS NUMERIC(18, 4)) FROM I_PRODLOC ORDER BY 1, 2"},
    {"stock ledger",
     "SELECT PRODKEY, LOCKEY, TRAN_CODE, TRAN_NO, SERIAL_NO, CAST(QUANTITY AS NUMERIC(18, 4)), "
     "CAST(PRICE AS NUMERIC(18, 4)), CAST(AVGCOST AS NUMERIC(18, 4)) FROM I_TRANSPROD ORDER BY 1, 2, 3, 4, "
     "5"},
    {"issued quantities",
     "SELECT D.QUOTEKEY, D.SLKEY, CAST(D.ISSUEDQUANTITY AS NUMERIC(18, 4)), M.TRANSFERRED FROM I_QUOTEDET D "
     "JOIN I_QUOTEMAS M ON M.QUOTEKEY = D.QUOTEKEY ORDER BY 1, 2"},
    {"invoiced and purchased quantities",
     "SELECT 'D', DOKEY, SLKEY, CAST(INVQUANTITY AS NUMERIC(18, 4)) FROM I_DODET UNION ALL SELECT 'G', "
     "GRVKEY, "
     "SLKEY, CAST(PCHQUANTITY AS NUMERIC(18, 4)) FROM I_GRVDET ORDER BY 1, 2, 3"},
    {"voucher lines",
     "SELECT TRAN_CODE, TRAN_NO, AC_CODE, DR_CR, CAST(SUM(AMOUNT) AS NUMERIC(18, 4)), "
     "CAST(SUM(FC_AMOUNT) AS NUMERIC(18, 4)) FROM TRANDET GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4"},
};

const QString Dollar = QStringLiteral("USD");

class SavedCompanyRebuildTest : public IvModuleTest {
protected:
    void SetUp() override {
        IvModuleTest::SetUp();
        CurrentFinYrCode = 1;
        MultiCurrencyEnabled = true;
        lines_.cds.SetMasterSource(&head_.ds);
        lines_.cds.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
        lines_.cds.SetPacketRecords(0);
    }

    QMap<QString, Rows> snapshot() {
        QMap<QString, Rows> all;
        DbTransaction tr(db);
        for (const auto &[name, sql] : kTables) {
            DbStatement st(tr, QString::fromLatin1(sql));
            st.execute();
            all[QLatin1String(name)] = st.fetchAll();
        }
        return all;
    }
    void expectSame(const QMap<QString, Rows> &kept, const char *after) {
        const QMap<QString, Rows> now = snapshot();
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            const Rows &a = it.value(), &b = now.value(it.key());
            EXPECT_EQ(a.size(), b.size()) << it.key().toStdString() << " after " << after;
            for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
                EXPECT_EQ(text(a[i]), text(b[i]))
                    << it.key().toStdString() << " after " << after << ", row " << i;
        }
    }

    // Opening stock typed into the opening-stock screen's table (quantities at the store, the cost) and
    // saved.
    void openingStock(const QList<std::tuple<QString, double, double>> &products) {
        TI_OpStockData op;
        op.Open();
        op.BuildEditTable();
        for (const auto &[code, qty, cost] : products) {
            ASSERT_TRUE(op.Edit.Locate(QStringLiteral("Code"), code)) << code.toStdString();
            op.Edit.Edit();
            op.Edit.FieldByName(QStringLiteral("Cost")).SetAsFloat(cost);
            op.Edit.FieldByName(op.LocationColumns().first()).SetAsFloat(qty);
            op.Edit.Post();
        }
        EXPECT_EQ(op.Save(), products.size());
    }

    struct Allocation {
        int code;
        qint64 tranNo;
        int serial;
        double appliedFc;  // in the allocating voucher's currency
    };
    // A receipt (3: the header on cash, debit) or payment (4: the header on cash, credit) of the party's one
    // line, typed and saved through the voucher save sequence, with its allocations made in the same save
    // (the exchange-difference journal of the line included); returns TRAN_NO.
    qint64 voucher(int code, const QString &party, double fcAmount, const QString &currency, double rate,
                   const QDate &date, const QList<Allocation> &allocations) {
        DataSet &h = head_.cds, &l = lines_.cds;
        l.Close();
        h.Close();
        head_.sds.SetParam(QStringLiteral("TRAN_CODE"), code);
        head_.sds.SetParam(QStringLiteral("TRAN_NO"), -1);
        h.Open();
        l.Open();
        h.Append();
        const auto set = [](DataSet &ds, const char *name, const QVariant &v) {
            ds.FieldByName(QLatin1String(name)).SetValue(v);
        };
        const qint64 tranNo = AcctDataConnection().genId(QStringLiteral("TRANNO"));
        const double amount = std::round(fcAmount * rate * 100) / 100;
        const bool receipt = code == 3;
        set(h, "TRAN_CODE", code);
        set(h, "TRAN_NO", tranNo);
        set(h, "FIN_YR_CODE", 1);
        set(h, "VOUCHER_NO", 0);
        set(h, "VOUCHER_DATE", QDateTime(date, QTime(0, 0)));
        set(h, "TRAN_DATE", QDateTime::currentDateTime());
        set(h, "AC_CODE", CashAc);
        set(h, "CURRENCY_CODE", currency);
        set(h, "CONV_RATE", rate);
        set(h, "AMOUNT", amount);
        set(h, "FC_AMOUNT", fcAmount);
        for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT", "DISC_PERC"}) set(h, name, 0.0);
        set(h, "DR_CR", receipt ? QStringLiteral("D") : QStringLiteral("C"));
        set(h, "TRAN_STATUS", QStringLiteral("A"));
        set(h, "TRAN_TYPE", QStringLiteral("N"));
        set(h, "MODULECODE", QStringLiteral("A"));
        set(h, "USER_ID", QStringLiteral("ADMIN"));
        h.Post();
        l.Append();
        set(l, "SERIAL_NO", 1);
        set(l, "TRAN_TYPE_ID", 0);
        set(l, "AC_CODE", party);
        set(l, "AMOUNT", amount);
        set(l, "FC_AMOUNT", fcAmount);
        set(l, "DR_CR", receipt ? QStringLiteral("C") : QStringLiteral("D"));
        set(l, "DISC_AMOUNT", 0.0);
        set(l, "DISC_FC_AMOUNT", 0.0);
        l.Post();

        TAllocRows rows;
        rows.baseCurrency = QStringLiteral("AED");
        rows.baseDecimals = 2;
        rows.line = {code,     qint32(tranNo), 1,
                     1,        party,          receipt ? QStringLiteral("C") : QStringLiteral("D"),
                     currency, rate,           accounts->GetDecimal(currency)};
        rows.Load();
        rows.ToAllocFcAmount = Currency::fromDouble(fcAmount);
        rows.RecalcTotals();
        for (const Allocation &a : allocations) {
            EXPECT_TRUE(rows.cdsUnalloc.Locate(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"),
                                               QVariantList{a.code, a.tranNo, a.serial}))
                << a.code << "/" << a.tranNo;
            rows.cdsUnalloc.Edit();
            rows.cdsUnalloc.FieldByName(QStringLiteral("APPLIED_FC_AMOUNT"))
                .SetAsCurrency(Currency::fromDouble(a.appliedFc));
            rows.cdsUnalloc.Post();
        }
        const bool saved =
            rows.SaveWithVoucher(h, l, receipt ? QStringLiteral("RV") : QStringLiteral("PV"),
                                 [&](const std::function<void(DbTransaction &, qint32)> &inside) {
                                     TVoucherSaveRequest r;
                                     r.header = &h;
                                     r.details = {&l};
                                     r.remarks = QStringLiteral("Receipt");
                                     r.afterNumber = inside;
                                     return SaveVoucher(r).saved();
                                 });
        EXPECT_TRUE(saved) << shown.join(QLatin1Char('|')).toStdString();
        return tranNo;
    }
    // The voucher's header item (an invoice's or a purchase's) as the database holds it.
    qint64 voucherOf(int code, int docNo) {
        return qint64(
            num(QStringLiteral("SELECT TRAN_NO FROM TRANHEAD WHERE TRAN_CODE = :C AND VOUCHER_NO = :N "
                               "AND FIN_YR_CODE = 1"),
                {{QStringLiteral("C"), code}, {QStringLiteral("N"), docNo}}));
    }
    double balance(int code, qint64 tranNo, int serial, const char *column = "BAL_AMOUNT") {
        return num(
            QStringLiteral("SELECT %1 FROM UNALLOC WHERE TRAN_CODE = :C AND TRAN_NO = :N AND "
                           "SERIAL_NO = :S")
                .arg(QLatin1String(column)),
            {{QStringLiteral("C"), code}, {QStringLiteral("N"), tranNo}, {QStringLiteral("S"), serial}});
    }

    DataChain head_{
        QStringLiteral("Head"),
        QStringLiteral("select * from TRANHEAD where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO"),
        UpdateMode::WhereKeyOnly};
    DataChain lines_{
        QStringLiteral("Lines"),
        QStringLiteral("select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO"),
        UpdateMode::WhereKeyOnly};
};

}  // namespace

TEST_F(SavedCompanyRebuildTest, EveryRebuildGivesBackWhatTheSavesKept) {
    exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = 3.6725 WHERE CURRENCY_CODE = 'USD'"));
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1"));
    openingStock({{QStringLiteral("A"), 40, 10}, {QStringLiteral("B"), 30, 4}});
    const QDate jan(2026, 1, 15), feb(2026, 2, 10), mar(2026, 3, 5);

    // The stock documents of every family, some in dollars.
    const int po = post({.code = 35, .date = jan, .lines = {{.prod = a, .qty = 20, .price = 3}}});
    const int grv = post(
        {.code = 36, .date = jan, .lines = {{.prod = a, .qty = 8, .price = 3, .poKey = po, .poLine = 1}}});
    const int pch = post({.code = 2,
                          .date = jan.addDays(2),
                          .lines = {{.prod = a, .qty = 6, .price = 3, .grvKey = grv, .grvLine = 1},
                                    {.prod = a, .qty = 5, .price = 3.2, .poKey = po, .poLine = 1}},
                          .currency = Dollar,
                          .rate = 3.6725});
    post({.code = 37, .date = jan.addDays(3), .lines = {{.prod = a, .qty = 1, .grvKey = grv, .grvLine = 1}}});
    post({.code = 10,
          .date = jan.addDays(4),
          .lines = {{.prod = a, .qty = 2, .price = 3.2, .pchKey = pch, .pchLine = 2}},
          .currency = Dollar,
          .rate = 3.6725});
    const int q = post({.code = 30, .date = feb, .lines = {{.prod = b, .qty = 3, .price = 9}}});
    const int so = post({.code = 31,
                         .date = feb,
                         .lines = {{.prod = a, .qty = 10, .price = 20}, {.prod = b, .qty = 4, .price = 9}}});
    const int dorder = post({.code = 32,
                             .date = feb.addDays(1),
                             .lines = {{.prod = a, .qty = 4, .price = 20, .soKey = so, .soLine = 1},
                                       {.prod = b, .qty = 2, .price = 9, .soKey = q, .soLine = 1}}});
    post({.code = 33,
          .date = feb.addDays(2),
          .lines = {{.prod = a, .qty = 1, .price = 20, .doKey = dorder, .doLine = 1}}});
    const int invA = post({.code = 1,
                           .date = feb.addDays(3),
                           .lines = {{.prod = a, .qty = 3, .price = 20, .doKey = dorder, .doLine = 1},
                                     {.prod = a, .qty = 5, .price = 20, .soKey = so, .soLine = 1}}});
    const int invU = post({.code = 1,
                           .date = feb.addDays(4),
                           .lines = {{.prod = b, .qty = 10, .price = 10}},
                           .currency = Dollar,
                           .rate = 3.6725});
    const int invU2 = post({.code = 1,
                            .date = feb.addDays(4),
                            .lines = {{.prod = b, .qty = 5, .price = 10}},
                            .currency = Dollar,
                            .rate = 3.70});
    post({.code = 21, .date = feb.addDays(5), .lines = {{.prod = b, .qty = 1, .price = 12}}});
    post(
        {.code = 7, .date = feb.addDays(5), .lines = {{.prod = b, .qty = 1, .price = 12}}, .paidTo = CashAc});
    post({.code = 22, .date = feb.addDays(5), .lines = {{.prod = b, .qty = 2, .price = 11}}});
    post({.code = 11,
          .date = feb.addDays(6),
          .lines = {{.prod = a, .qty = 1, .price = 20, .invKey = invA, .invLine = 2}}});
    post({.code = 40, .date = feb.addDays(7), .lines = {{.prod = a, .qty = 5}}});
    post({.code = 41, .date = feb.addDays(8), .lines = {{.prod = b, .qty = -2}}});
    post({.code = 20, .date = feb.addDays(9), .lines = {{.prod = a, .qty = 2}}});
    post({.code = 24, .date = feb.addDays(9), .lines = {{.prod = b, .qty = 1}}});
    const int cancelled =
        post({.code = 1, .date = feb.addDays(9), .lines = {{.prod = a, .qty = 1, .price = 20}}});
    setStatus(1, cancelled, QStringLiteral("C"));
    post({.code = 2, .date = mar, .lines = {{.prod = a, .qty = 10, .price = 4}}});

    // Receipts and a payment with their allocations, saved through the voucher save sequence.
    const qint64 vA = voucherOf(1, invA), vU = voucherOf(1, invU), vU2 = voucherOf(1, invU2),
                 vP = voucherOf(2, pch);
    ASSERT_GT(vA * vU * vU2 * vP, 0);
    // 150 of the invoice of 160 in dirhams.
    const qint64 r1 = voucher(3, Customer, 150, QStringLiteral("AED"), 1, mar, {{1, vA, 999, 150}});
    EXPECT_DOUBLE_EQ(balance(1, vA, 999), 10);
    // 30 dollars at 3.70 against the invoice of 100 dollars at 3.6725.
    voucher(3, Customer, 30, Dollar, 3.70, mar, {{1, vU, 999, 30}});
    EXPECT_DOUBLE_EQ(balance(1, vU, 999, "BAL_FC_AMOUNT"), 70);
    // 100 dirhams against the same invoice: 100 / 3.6725 dollars off it.
    voucher(3, Customer, 100, QStringLiteral("AED"), 1, mar.addDays(1), {{1, vU, 999, 100}});
    EXPECT_NEAR(balance(1, vU, 999, "BAL_FC_AMOUNT"), 42.77, 1e-9);
    // The rest in dollars at 3.60: settled in dollars, the base residue goes with it.
    const qint64 r4 = voucher(3, Customer, 42.77, Dollar, 3.60, mar.addDays(2), {{1, vU, 999, 42.77}});
    EXPECT_DOUBLE_EQ(balance(1, vU, 999, "BAL_FC_AMOUNT"), 0);
    EXPECT_DOUBLE_EQ(balance(1, vU, 999), 0);
    // The second dollar invoice settled at a lower rate than its own, and that settlement taken back.
    const qint64 r5 = voucher(3, Customer, 50, Dollar, 3.6725, mar.addDays(2), {{1, vU2, 999, 50}});
    EXPECT_DOUBLE_EQ(balance(1, vU2, 999), 0);
    {
        TAllocRows back;
        back.baseCurrency = QStringLiteral("AED");
        back.baseDecimals = 2;
        back.line = {3, qint32(r5), 1, 1, Customer, QStringLiteral("C"), Dollar, 3.6725, 2};
        back.Load();
        ASSERT_TRUE(back.cdsUnalloc.Locate(QStringLiteral("TRAN_CODE;TRAN_NO"), QVariantList{1, vU2}));
        back.ClearRow();
        const QDateTime date(QDate(2026, 3, 9), QTime(0, 0));
        back.SaveSettlement(QStringLiteral("RV 5"), date, [date](DataSet &) { return date; });
    }
    EXPECT_DOUBLE_EQ(balance(1, vU2, 999), 185);
    EXPECT_DOUBLE_EQ(balance(1, vU2, 999, "BAL_FC_AMOUNT"), 50);
    // A payment of the dollar purchase, in dollars at another rate.
    voucher(4, Supplier, 20, Dollar, 3.66, mar.addDays(3), {{2, vP, 998, 20}});
    // The first receipt cancelled: its allocation no longer settles the invoice.
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{"N", r1}});
    EXPECT_DOUBLE_EQ(balance(1, vA, 999), 160);
    EXPECT_DOUBLE_EQ(balance(3, r4, 1), 0);
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_ACBALANCE_FOLD"));

    const QMap<QString, Rows> kept = snapshot();
    ASSERT_GT(kept.value(QStringLiteral("open items")).size(), 8);

    // Account balances and open items.
    rebuild::AccountBalances(db, true);
    expectSame(kept, "the account rebuild");
    exec(QStringLiteral("UPDATE ACBALANCE SET CUR_AMOUNT = CUR_AMOUNT + 7"));
    exec(QStringLiteral("DELETE FROM UNALLOC WHERE TRAN_CODE = 3"));
    exec(QStringLiteral("UPDATE UNALLOC SET AMOUNT = AMOUNT + 1, FC_AMOUNT = 0"));
    rebuild::AccountBalances(db, true);
    expectSame(kept, "the account rebuild of scrambled balances");

    // Stock, costs and the inventory postings, period by period as the screen runs it.
    const auto stockRebuild = [&] {
        for (const rebuild::RebuildYear &year : rebuild::OpenYears(db))
            for (const rebuild::RebuildPeriod &p : year.periods) {
                if (year.code == 1 && p.period == 1)
                    rebuild::InsertOpeningStock(db);
                rebuild::RecalcStock(db, p.start, p.end);
            }
        rebuild::RecalcProducts(db);
    };
    stockRebuild();
    expectSame(kept, "the stock rebuild");
    exec(QStringLiteral("UPDATE I_PRODUCT SET LPKGSTOCK = 999, LPKGCOST = 1, LASTSALPRICE = 0"));
    exec(QStringLiteral("UPDATE I_PRODLOC SET LPKGSTOCK = 3"));
    exec(QStringLiteral("DELETE FROM I_TRANSPROD WHERE TRAN_CODE <> 0"));
    stockRebuild();
    expectSame(kept, "the stock rebuild of scrambled stock");

    // Cost of sales, day by day.
    for (QDate d = feb; d <= mar.addDays(3); d = d.addDays(1)) rebuild::UpdateCos(db, d);
    expectSame(kept, "the cost-of-sales postings");

    // On order, reserved and issued quantities.
    for (int round = 0; round < 2; ++round) {
        rebuild::RecalcOnOrder(db);
        rebuild::RecalcReserved(db);
        rebuild::RecalcIssuedQty(db);
        expectSame(kept, round == 0 ? "the quantity rebuilds" : "the quantity rebuilds of scrambled figures");
        exec(QStringLiteral("UPDATE I_PRODUCT SET ONORDER_QTY = 5, RESERVED_QTY = 7"));
        exec(QStringLiteral("UPDATE I_QUOTEDET SET ISSUEDQUANTITY = 0"));
    }
}
