// The month read through every report that adds up the ledger or the stock, for several date ranges: the
// reports agree with each other and with the stored balances, and the cash flow's rows are the cash that
// moved, worked out by hand.
#include "MonthFixture.h"

#include "admin/maintenance/BalanceRebuild.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "payroll/E_Loans.h"

#include "reports/finance/rules/BalanceCore.h"
#include "reports/finance/rules/CashFlowData.h"
#include "reports/finance/rules/DayBookData.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/finance/rules/FinStatements.h"
#include "reports/finance/rules/JobReportData.h"
#include "reports/finance/rules/LedgerData.h"
#include "reports/finance/rules/StatementData.h"
#include "reports/finance/rules/TaxReportData.h"
#include "reports/finance/rules/TrialBalanceData.h"
#include "reports/inventory/IvProfitData.h"
#include "reports/inventory/IvSalesAnalysisData.h"
#include "reports/inventory/IvStockAnalysisData.h"
#include "reports/inventory/StockValueData.h"

using namespace month;

namespace {

struct Range {
    QDate from, to;
    std::string name() const {
        return (from.toString(Qt::ISODate) + QStringLiteral("..") + to.toString(Qt::ISODate)).toStdString();
    }
};

// The year, March, its first half, the second half into April.
const Range kRanges[] = {{QDate(2026, 1, 1), QDate(2026, 12, 31)},
                         {QDate(2026, 3, 1), QDate(2026, 3, 31)},
                         {QDate(2026, 3, 1), QDate(2026, 3, 15)},
                         {QDate(2026, 3, 16), QDate(2026, 4, 30)}};

// Two figures that print alike in the base currency's three decimals.
constexpr double kPrinted = 0.0005 + 1e-9;

class IdentitiesTest : public MonthTest {
protected:
    // How far an account's ledger may part from the stock's costs kept in full: an inventory document's line
    // is taken in the base currency's decimals, half a unit at most, on top of the printed figure's own.
    double lineRounding(const QString &acCode, const QDate &from, const QDate &to) {
        return kPrinted +
               0.0005 *
                   scalar(QStringLiteral("SELECT COUNT(*) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
                                         "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE D.AC_CODE = :A AND "
                                         "H.MODULECODE = 'I' AND H.TRAN_STATUS IS DISTINCT FROM 'C' AND "
                                         "CAST(H.VOUCHER_DATE AS DATE) BETWEEN :F AND :T"),
                          {{QStringLiteral("A"), acCode},
                           {QStringLiteral("F"), from},
                           {QStringLiteral("T"), to}})
                       .toDouble();
    }
    TrialBalanceResult trialBalance(DbTransaction &tr, const Range &r) {
        return BuildTrialBalance(tr, ActiveFinYear(),
                                 {.fromDate = r.from, .toDate = r.to, .suppressZero = false});
    }
    // Debits equal credits; each account's closing is its ledger's and, at the year's end, its stored
    // balance; the day book's totals are the period's movements.
    void expectLedgerIdentities(DbTransaction &tr, const Range &r) {
        const TrialBalanceResult tb = trialBalance(tr, r);
        EXPECT_EQ(tb.totalOpDebit, tb.totalOpCredit);
        EXPECT_EQ(tb.totalCurDebit, tb.totalCurCredit);
        EXPECT_EQ(tb.totalClDebit, tb.totalClCredit);
        QList<QPair<QString, QString>> accounts;
        for (const TrialBalanceRow &row : tb.rows)
            if (!row.isZero())
                accounts.append({row.AC_CODE, row.AC_NAME});
        LedgerOptions lo{.fromDate = r.from, .toDate = r.to, .hideZero = false};
        const LedgerResult ledger = BuildLedgerPortrait(tr, ActiveFinYear(), accounts, lo);
        QHash<QString, double> ledgerClosing;
        for (const LedgerRow &l : ledger.rows) ledgerClosing[l.Ac_Code] = l.Balance;
        for (const TrialBalanceRow &row : tb.rows) {
            if (row.isZero())
                continue;
            EXPECT_NEAR(row.closing().toDouble(), ledgerClosing.value(row.AC_CODE), kPrinted)
                << row.AC_CODE.toStdString();
            if (r.to == QDate(2026, 12, 31)) {
                EXPECT_NEAR(row.closing().toDouble(), stored(row.AC_CODE), kPrinted)
                    << row.AC_CODE.toStdString();
            }
            // The discounts of the accounts-side invoice (25 March) and of the Coral invoice (5 % of 745 on
            // 5 March, its prices without tax) are on the sales discount account, each counted once.
            if (row.AC_CODE == SalesDisc) {
                const auto in = [&r](const QDate &d) { return r.from <= d && r.to >= d; };
                EXPECT_EQ(row.CUR_DEBIT, Currency::fromDouble((in(QDate(2026, 3, 25)) ? 53.088 : 0) +
                                                              (in(QDate(2026, 3, 5)) ? 37.25 : 0)));
            }
        }
        Currency dayDebit, dayCredit;
        for (const DayBookRow &d : BuildDayBook(tr, r.from, r.to)) {
            dayDebit += d.DEBIT;
            dayCredit += d.CREDIT;
        }
        EXPECT_NEAR(dayDebit.toDouble(), tb.totalCurDebit.toDouble(), kPrinted);
        EXPECT_NEAR(dayCredit.toDouble(), tb.totalCurCredit.toDouble(), kPrinted);
    }
    // The stock value report, the stock by location and the product transactions value the stock alike:
    // the inventory account's balance, and the quantity on hand times the average cost of the day.
    void expectStockIdentities(const Range &r) {
        const FinYearContext year = ActiveFinYear();
        double inventory = 0;
        {
            DbTransaction tr(db(), {DbIsolation::Snapshot, true});
            for (const TrialBalanceRow &row :
                 BuildTrialBalance(tr, year,
                                   {.fromDate = year.startDate, .toDate = r.to, .suppressZero = false})
                     .rows)
                if (row.AC_CODE == Inventory)
                    inventory = row.closing().toDouble();
        }
        TStockValueData report;
        DataSet &v = report.Open({.asOn = r.to, .skipZero = false});
        double valued = 0;
        QHash<int, double> qty;
        for (v.First(); !v.Eof(); v.Next()) {
            valued += v.FieldByName(QStringLiteral("stockvalue")).AsFloat();
            qty[v.FieldByName(QStringLiteral("PRODKEY")).AsInteger()] +=
                v.FieldByName(QStringLiteral("STOCK")).AsFloat();
        }
        EXPECT_NEAR(valued, inventory, lineRounding(Inventory, year.startDate, r.to));
        // Quantity on hand times the average cost of the day, product by product.
        double byHand = 0;
        for (int prod : {widget, gadget}) {
            const double onHand = scalar(QStringLiteral("SELECT COALESCE(SUM(QUANTITY), 0) FROM I_TRANSPROD "
                                                        "WHERE PRODKEY = :P AND VOUCHER_DATE < :T"),
                                         {{QStringLiteral("P"), prod},
                                          {QStringLiteral("T"), QDateTime(r.to.addDays(1), QTime(0, 0))}})
                                      .toDouble();
            const double cost = scalar(QStringLiteral("SELECT AVGCOST FROM PROC_GETAVGCOST(:P, :D, 0, 0)"),
                                       {{QStringLiteral("P"), prod},
                                        {QStringLiteral("D"), QDateTime(r.to, QTime(23, 59, 59))}})
                                    .toDouble();
            EXPECT_NEAR(qty.value(prod), onHand, 1e-9) << prod;
            byHand += onHand * cost;
        }
        EXPECT_NEAR(byHand, inventory, lineRounding(Inventory, year.startDate, r.to));
        // The two locations' stock values add up to the whole, each row rounded to the currency as it
        // prints.
        double byLocation = 0;
        int locationRows = 0;
        for (int loc : {Loc1, Loc2}) {
            TIvStkValLocData l;
            if (!l.Open({.locKey = loc, .asOn = r.to}))
                continue;
            for (l.cdsStkValRpt.First(); !l.cdsStkValRpt.Eof(); l.cdsStkValRpt.Next(), ++locationRows)
                byLocation += l.cdsStkValRpt.FieldByName(QStringLiteral("StkValue")).AsFloat();
        }
        EXPECT_NEAR(byLocation, inventory, kPrinted * (locationRows + 1));
        // The product transactions of the year end on the quantity on hand.
        TIvProdTransData trans;
        DataSet &t = trans.Open({.from = year.startDate,
                                 .to = r.to,
                                 .fromCode = QStringLiteral("A"),
                                 .toCode = QStringLiteral("Z")});
        QHash<int, double> last;
        for (t.First(); !t.Eof(); t.Next())
            last[t.FieldByName(QStringLiteral("PRODKEY")).AsInteger()] =
                t.FieldByName(QStringLiteral("balance")).AsFloat();
        for (int prod : {widget, gadget}) EXPECT_NEAR(last.value(prod), qty.value(prod), 1e-9) << prod;
        if (r.to == QDate(2026, 12, 31)) {
            EXPECT_DOUBLE_EQ(qty.value(widget), 114);
            EXPECT_DOUBLE_EQ(qty.value(gadget), 17);
        }
    }
    // Each party's statement, outstanding and full, closes on its ledger; the ageing as on the day spreads
    // that balance over its buckets; the balance list shows it (a payable's credit as a plain figure); the
    // parties of a type add up to their control group in the trial balance. The accounts' closings.
    QHash<QString, double> expectPartyIdentities(const Range &r) {
        const FinYearContext year = ActiveFinYear();
        const struct {
            QString type, group;
            QStringList parties;
            int sign;  // how the balance list shows the group's natural side
        } kinds[] = {{QStringLiteral("R"), QStringLiteral("1201"), {Coral, Union}, 1},
                     {QStringLiteral("P"), QStringLiteral("2101"), {Sands, United, Freight, Customs}, -1}};
        DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, false});
        const TrialBalanceResult tb =
            BuildTrialBalance(tr, year, {.fromDate = year.startDate, .toDate = r.to, .suppressZero = false});
        QHash<QString, double> closing, group;
        for (const TrialBalanceRow &row : tb.rows) {
            closing.insert(row.AC_CODE, row.closing().toDouble());
            group[row.L3_CODE] += row.closing().toDouble();
        }
        for (const auto &k : kinds) {
            SCOPED_TRACE(k.type.toStdString());
            StatementOptions o;
            o.acType = k.type;
            o.to = r.to;
            o.baseCurrency = ActiveBaseCurrency();
            o.baseDecimals = ActiveBaseDecimals();
            const StatementResult outstanding = BuildStatement(tr, year, k.parties, o);
            o.kind = StatementKind::Full;
            o.from = r.from;
            const StatementResult full = BuildStatement(tr, year, k.parties, o);
            FillSelectedAccounts(tr, k.parties);
            QHash<QString, double> aged, listed;
            for (const AgeingSummaryRow &a : AgeingSummaryAsOn(tr, {.asOn = r.to})) {
                double buckets = 0;
                for (double p : a.period) buckets += p;
                EXPECT_NEAR(buckets, a.BAL_AMOUNT, kPrinted) << a.AC_CODE.toStdString();
                aged.insert(a.AC_CODE, a.BAL_AMOUNT);
            }
            for (const BalanceListRow &b : LoadBalanceListAsOn(tr, r.to, k.type))
                listed.insert(b.AC_CODE, b.BALANCE);
            LedgerOptions lo{.fromDate = year.startDate, .toDate = r.to, .hideZero = false};
            QList<QPair<QString, QString>> accounts;
            for (const QString &p : k.parties) accounts.append({p, p});
            QHash<QString, double> ledger;
            for (const LedgerRow &l : BuildLedgerPortrait(tr, year, accounts, lo).rows)
                ledger[l.Ac_Code] = l.Balance;
            double parties = 0;
            for (const QString &p : k.parties) {
                SCOPED_TRACE(p.toStdString());
                const double book = closing.value(p);
                parties += book;
                EXPECT_NEAR(ledger.value(p), book, kPrinted);
                EXPECT_NE(outstanding.party(p), nullptr);
                if (!outstanding.party(p) || !full.party(p))
                    continue;
                EXPECT_NEAR(outstanding.party(p)->amount.toDouble(), book, kPrinted);
                EXPECT_NEAR(full.party(p)->amount.toDouble(), book, kPrinted);
                EXPECT_NEAR(aged.value(p), book, kPrinted);
                EXPECT_NEAR(listed.value(p), k.sign * book, kPrinted);
            }
            EXPECT_NEAR(parties, group.value(k.group), kPrinted);
        }
        tr.commit();
        return closing;
    }
    // The March sales as the ledger has them (the sales account's movement less the discounts the documents'
    // headers put on the sales discount account) and their cost (the cost of sales account's movement); the
    // profit statement takes them alike.
    std::pair<double, double> expectProfitStatementAsTheLedger() {
        const QDate from(2026, 3, 1), to(2026, 3, 31);
        double sales = 0, cost = 0;
        {
            DbTransaction tr(db(), {DbIsolation::Snapshot, true});
            DbStatement st(
                tr,
                QStringLiteral("SELECT SUM(IIF(V.AC_CODE = :S, V.NET_AMOUNT, 0)), SUM(IIF(V.AC_CODE = :C, "
                               "V.NET_AMOUNT, 0)) FROM VI_LEDGER V JOIN TRANHEAD H ON H.TRAN_CODE = "
                               "V.TRAN_CODE AND H.TRAN_NO = V.TRAN_NO WHERE H.MODULECODE = 'I' AND "
                               "V.TRAN_CODE IN (1, 7, 11, 21) AND V.VOUCHER_DATE BETWEEN :F AND :T"));
            st.setParam(QStringLiteral("S"), Sales);
            st.setParam(QStringLiteral("C"), Cogs);
            st.setParam(QStringLiteral("F"), from);
            st.setParam(QStringLiteral("T"), to);
            st.execute();
            EXPECT_TRUE(st.next());
            sales = -st.value(0).toDouble();
            cost = st.value(1).toDouble();
            DbStatement disc(
                tr, QStringLiteral("SELECT COALESCE(SUM(IIF(H.DR_CR = 'D', 1, -1) * H.DISC_AMOUNT), 0) "
                                   "FROM TRANHEAD H WHERE H.MODULECODE = 'I' AND H.TRAN_CODE IN (1, 7, "
                                   "11, 21) AND H.TRAN_STATUS = 'A' AND COALESCE(H.DISC_AMOUNT, 0) <> 0 "
                                   "AND H.VOUCHER_DATE BETWEEN :F AND :T AND ") +
                        HeaderDiscountOffTheLines());
            disc.setParam(QStringLiteral("F"), from);
            disc.setParam(QStringLiteral("T"), to);
            disc.execute();
            EXPECT_TRUE(disc.next());
            EXPECT_NEAR(disc.value(0).toDouble(), 37.25, kPrinted);
            sales -= disc.value(0).toDouble();
        }
        TProfitReportData profit;
        DataSet &p = profit.Open(
            {.page = TProfitPage::Date, .allKinds = true, .detail = true, .from = from, .to = to});
        double pAmount = 0, pCost = 0;
        for (p.First(); !p.Eof(); p.Next()) {
            pAmount += p.FieldByName(QStringLiteral("AMOUNT")).AsFloat();
            pCost += p.FieldByName(QStringLiteral("COST")).AsFloat();
        }
        EXPECT_NEAR(pAmount, sales, kPrinted);
        EXPECT_NEAR(pCost, cost, lineRounding(Cogs, from, to));
        return {sales, cost};
    }
};

}  // namespace

// Debits equal credits; each account's closing is its ledger's and, at the year's end, its stored
// balance; the day book's totals are the period's movements.
TEST_F(IdentitiesTest, TrialBalanceLedgerStoredBalanceAndDayBook) {
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name());
        expectLedgerIdentities(tr, r);
    }
}

// The statement's profit is the balance sheet's current-period line, and the sheet balances, on every
// date; as printed, net assets over equity read alike.
TEST_F(IdentitiesTest, ProfitAndLossAndBalanceSheet) {
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    const FinYearContext year = ActiveFinYear();
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name());
        const ProfitLossResult pl =
            BuildProfitLoss(tr, year, {.finSchKey = 6, .fromDate = year.startDate, .toDate = r.to});
        const BalanceSheetResult bs = BuildBalanceSheet(tr, year, {.finSchKey = 5, .asOn = r.to});
        EXPECT_EQ(bs.currentProfit, pl.net);
        EXPECT_EQ(bs.total, Currency());
        EXPECT_EQ(bs.residue, Currency());
        EXPECT_EQ(pl.unscheduled, Currency());
        Currency above, below, assets, liabilities, equity;
        for (const ScheduleLine &l : bs.lines) {
            EXPECT_NE(l.GROUPNAME, QStringLiteral("Accounts not in Schedule")) << l.L3_NAME.toStdString();
            (l.PL_BS_TYPE == QLatin1String("1") ? above : below) += l.OPBAL * Currency(l.blockSign);
            if (l.GROUPNAME == QLatin1String("Assets"))
                assets += l.OPBAL;
            else if (l.GROUPNAME == QLatin1String("Liabilities"))
                liabilities -= l.OPBAL;
            else
                equity -= l.OPBAL;
        }
        EXPECT_EQ(above, below);
        EXPECT_EQ(assets, liabilities + equity);
        // The profit is the trial balance's profit-and-loss accounts' movement of the year to date.
        const TrialBalanceResult tb =
            BuildTrialBalance(tr, year, {.fromDate = year.startDate, .toDate = r.to, .suppressZero = false});
        Currency plMovement;
        for (const TrialBalanceRow &row : tb.rows)
            if (row.L1_CODE >= QLatin1String("4"))
                plMovement += row.CUR_DEBIT - row.CUR_CREDIT;
        EXPECT_NEAR(plMovement.toDouble(), pl.net.toDouble(), kPrinted);
    }
}

// Each party's statement, outstanding and full, closes on its ledger; the ageing as on the day spreads
// that balance over its buckets; the balance list shows it (a payable's credit as a plain figure); the
// parties of a type add up to their control group in the trial balance.
TEST_F(IdentitiesTest, PartiesStatementLedgerAgeingBalanceListAndControlGroups) {
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name());
        const QHash<QString, double> closing = expectPartyIdentities(r);
        // Worked out by hand for the year: Coral's opening bill, invoices and return, less its receipt,
        // its posted cheque and its released post-dated cheque; the dollar customer's invoice less its
        // receipt and its post-dated cheque; the dollar supplier's bill less its payment.
        if (r.to == QDate(2026, 12, 31)) {
            EXPECT_NEAR(closing.value(Coral), 1000 + 750.5 - 47.025 + 1008.662 - 1300 - 300 - 200, kPrinted);
            EXPECT_NEAR(closing.value(Union), 497.64 - 377 - 37.7, kPrinted);
            EXPECT_NEAR(closing.value(United), -768.703 + 565.5, kPrinted);
        }
    }
}

// The cash flow opens and closes on the cash and bank balances of the trial balance (the post-dated
// cheques waiting in their account are no cash), and its rows and the receipts and payments summaries
// are the cash that moved, worked out by hand for March:
//   cash:  opening 10,000; +80 sales and +8 tax of the cash invoice, +60 of the till bill; -200 for the
//          cash purchase, -6,600 of the payroll; closing 3,348;
//   bank:  opening 20,000 (bank and card); +1,300, +377 and +300 from the customers, +39 of the till bill
//          by card; -800 and -565.5 to the suppliers, -10 charges, -1,000 to the second bank, -5,600 of
//          the payroll; closing 14,040.5;
//   BK2:   +1,000 from the bank.
// The cost of sales against the inventory of the invoices and the till bill moved no cash; nor did the
// dollar customer's post-dated cheque.
TEST_F(IdentitiesTest, CashFlowIsTheCashThatMoved) {
    const FinYearContext year = ActiveFinYear();
    const QStringList cashAndBank = {Cash, Card, Bank, Bank2};
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name());
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        const CashFlowStatement s = BuildCashFlow(tr, year, r.from, r.to);
        EXPECT_EQ(s.columns,
                  (QStringList{QStringLiteral("CASH"), QStringLiteral("BANK"), QStringLiteral("BK2")}));
        const TrialBalanceResult tb = trialBalance(tr, r);
        Currency tbOpening, tbClosing, opening, flows, closing;
        for (const TrialBalanceRow &row : tb.rows)
            if (cashAndBank.contains(row.AC_CODE)) {
                tbOpening += row.OP_DEBIT - row.OP_CREDIT;
                tbClosing += row.closing();
            }
        for (const QString &col : s.columns) {
            Currency sum;
            for (const CashFlowRow &row : s.rows) sum += row.amounts.value(col);
            EXPECT_EQ(sum, s.closing.value(col)) << col.toStdString();
            opening += s.rows[0].amounts.value(col);
            closing += s.closing.value(col);
        }
        EXPECT_EQ(opening, tbOpening);
        EXPECT_EQ(closing, tbClosing);
        // Receipts and payments are the flows but the transfers, by prefix and by department alike.
        Currency in, out, transfers;
        for (const CashFlowRow &row : s.rows) {
            if (row.Description.contains(QLatin1String("Inter Bank")))
                transfers += row.total();
            else if (row.Type == QLatin1String("Inflow"))
                in += row.total();
            else if (row.Type == QLatin1String("Outflow"))
                out -= row.total();
        }
        EXPECT_EQ(transfers, Currency());
        for (const auto &[kind, expected] :
             {std::pair{CashSummaryKind::Receipts, in}, std::pair{CashSummaryKind::Payments, out},
              std::pair{CashSummaryKind::DeptReceipts, in}, std::pair{CashSummaryKind::DeptPayments, out}}) {
            Currency total;
            for (const CashSummaryRow &row : BuildCashSummary(tr, r.from, r.to, kind).rows)
                total += row.total();
            EXPECT_EQ(total, expected) << int(kind);
        }
    }

    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    const CashFlowStatement march = BuildCashFlow(tr, year, QDate(2026, 3, 1), QDate(2026, 3, 31));
    QStringList rows;
    for (const CashFlowRow &row : march.rows)
        for (const QString &col : march.columns)
            if (row.amounts.value(col) != Currency())
                rows << QStringLiteral("%1%2 %3 %4")
                            .arg(row.Type, row.Description, col, row.amounts.value(col).toString());
    EXPECT_EQ(
        rows.join('|').toStdString(),
        (QStringList{"Opening Balance CASH 10000", "Opening Balance BANK 20000",
                     "Inflow    Accounts Receivables BANK 1977", "Inflow    Inter Bank Transfers BK2 1000",
                     "Inflow    Sales CASH 140", "Inflow    Sales BANK 39", "Inflow    Others CASH 8",
                     "Outflow    Accounts Payables BANK -1365.5", "Outflow    Expenses BANK -10",
                     "Outflow    Inter Bank Transfers BANK -1000", "Outflow    Others CASH -6800",
                     "Outflow    Others BANK -5600"})
            .join('|')
            .toStdString());
    EXPECT_EQ(march.closing.value(QStringLiteral("CASH")), Currency(3348));
    EXPECT_EQ(march.closing.value(QStringLiteral("BANK")), Currency::fromDouble(14040.5));
    EXPECT_EQ(march.closing.value(QStringLiteral("BK2")), Currency(1000));
    auto summary = [&](CashSummaryKind kind) {
        QStringList out;
        const CashSummary s = BuildCashSummary(tr, QDate(2026, 3, 1), QDate(2026, 3, 31), kind);
        for (const CashSummaryRow &row : s.rows)
            for (const QString &key : s.keys)
                if (row.amounts.value(key) != Currency())
                    out << QStringLiteral("%1 %2 %3").arg(row.AcCode, key, row.amounts.value(key).toString());
        return out;
    };
    // By the contra account's group name, then its code; the columns in the prefixes' order.
    EXPECT_EQ(summary(CashSummaryKind::Receipts).join('|').toStdString(),
              (QStringList{OutputVat + " CASH 8", Sales + " BANK 39", Sales + " CASH 140",
                           Coral + " BANK 1600", Union + " BANK 377"})
                  .join('|')
                  .toStdString());
    EXPECT_EQ(summary(CashSummaryKind::Payments).join('|').toStdString(),
              (QStringList{"1205A001 BANK 3400", "1205A002 BANK 2200", "1205B001 CASH 2350",
                           "1205B002 CASH 2000", "1205C001 CASH 2250", BankCharges + " BANK 10",
                           Inventory + " CASH 200", Sands + " BANK 800", United + " BANK 565.5"})
                  .join('|')
                  .toStdString());
    EXPECT_EQ(summary(CashSummaryKind::DeptPayments).filter(QStringLiteral(" ADM ")).join('|').toStdString(),
              (BankCharges + " ADM 10").toStdString());
}

// The stock value report, the stock by location and the product transactions value the stock alike: the
// inventory account's balance, and the quantity on hand times the average cost of the day. At the end 114
// widgets (10 in the shop) and 17 gadgets are left.
TEST_F(IdentitiesTest, StockValuationStockAccountAndStockLedger) {
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name());
        expectStockIdentities(r);
    }
}

// The VAT summary's tax is the tax accounts' movement; its taxable amounts are the taxed lines' nets,
// worked out by hand for March; each voucher's rows carry its amount once, with the part that bears no
// tax as their non-taxable amount, whatever the number of its tax codes and wherever its discount lies.
TEST_F(IdentitiesTest, TaxSummaryIsTheTaxAccountsMovement) {
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name());
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        DataSet out;
        BuildVatSummary(tr, r.from, r.to, false, out);
        double tax = 0;
        QHash<QString, double> amountOf, taxableOf;
        for (out.First(); !out.Eof(); out.Next()) {
            tax += out.FieldByName(QStringLiteral("total")).AsFloat();
            const QString key = out.FieldByName(QStringLiteral("tran_abbrev")).AsString() + QLatin1Char(' ') +
                                out.FieldByName(QStringLiteral("voucher_no")).AsString();
            amountOf[key] += out.FieldByName(QStringLiteral("amount")).AsFloat();
            taxableOf[key] += out.FieldByName(QStringLiteral("taxable_amount")).AsFloat();
        }
        double vatMovement = 0;
        for (const TrialBalanceRow &row : trialBalance(tr, r).rows)
            if (row.AC_CODE == OutputVat || row.AC_CODE == InputVat)
                vatMovement += (row.CUR_DEBIT - row.CUR_CREDIT).toDouble();
        EXPECT_NEAR(tax, vatMovement, kPrinted);
        if (r.from == QDate(2026, 3, 1) && r.to == QDate(2026, 3, 31)) {
            QStringList seen;
            for (auto it = amountOf.cbegin(); it != amountOf.cend(); ++it)
                seen << QStringLiteral("%1 %2 %3")
                            .arg(it.key())
                            .arg(it.value(), 0, 'f', 3)
                            .arg(taxableOf.value(it.key()), 0, 'f', 3);
            seen.sort();
            // The invoices net of their discounts: 427.5 + 280.25 (the widgets taxed), 452.4 in dollars, the
            // cash invoice 80, the accounts invoice 1,000 less 53.088 (475 and 285 of its services taxed at
            // the two rates, the goods zero-rated); the return 45; the dollar purchase's bill 731.757 (its
            // gadgets 369.46 taxed) and the cash purchase 200 without tax.
            EXPECT_EQ(seen.join('|').toStdString(),
                      "CN 1 42.750 42.750|INV 1 707.750 427.500|INV 2 452.400 452.400|INV 3 80.000 80.000|"
                      "INV 4 946.912 760.000|PUR 1 731.757 369.460|PUR 2 200.000 0.000");
        }
    }
}

// The profit statement, the sales analysis and the sales summary take each sales line as the ledger does:
// net of the line's and the document's discount (the sales account's movement less the discounts the
// documents' headers put on the sales discount account), in base currency. March by hand: the Coral
// invoice 707.75 (745 less 5 %, the 37.25 on the discount account), the dollar invoice 452.4, the cash
// invoice 80, the till bill 99, the return -42.75 (45 less 5 %): 1,296.4 of sales; their cost is the cost
// of sales account's movement.
TEST_F(IdentitiesTest, ProfitStatementAndSalesAnalysesAgreeWithTheLedger) {
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    const auto [sales, cost] = expectProfitStatementAsTheLedger();
    EXPECT_NEAR(sales, 707.75 + 452.4 + 80 + 99 - 42.75, kPrinted);
    TSalesAnalysisData analysis;
    DataSet &a = analysis.GenerateSalAnlz({.from = from, .to = to});
    double aAmount = 0;
    for (a.First(); !a.Eof(); a.Next()) aAmount += a.FieldByName(QStringLiteral("AMOUNT")).AsFloat();
    EXPECT_NEAR(aAmount, sales, kPrinted);
    // The summary leaves the return out.
    DataSet &sum = analysis.GenerateSalesReport(from, to);
    double sAmount = 0;
    for (sum.First(); !sum.Eof(); sum.Next()) sAmount += sum.FieldByName(QStringLiteral("TAMOUNT")).AsFloat();
    EXPECT_NEAR(sAmount, sales + 42.75, kPrinted);
}

// A department's profit and a job's ledger add up what their lines carry, worked out by hand for March:
// marketing sold 427.5 + 452.4 (the Coral invoice's 450 less its 5 %, which the header keeps) and took
// back 42.75, billed 1,000 of services and goods, and bore 112.761 + 153.181 - 11.276 of cost, 100 of
// office costs and 4,500 - 150 of pay; the job's sales line holds 450 (the document's discount is its
// header's, no job's) at a cost of 112.761, and it bore 100 of office costs.
TEST_F(IdentitiesTest, DepartmentAndJobFigures) {
    const FinYearContext year = ActiveFinYear();
    const QDate from(2026, 3, 1), to(2026, 3, 31);
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    const ProfitLossResult mkt = BuildProfitLoss(
        tr, year, {.finSchKey = 6, .fromDate = from, .toDate = to, .deptCode = QStringLiteral("MKT")});
    EXPECT_NEAR(mkt.net.toDouble(),
                -427.5 - 452.4 + 42.75 - 1000 + 112.761 + 153.181 - 11.276 + 100 + 4500 - 150, kPrinted);
    LedgerOptions lo{.fromDate = from, .toDate = to, .hideZero = false, .jobNo = QStringLiteral("J-01")};
    double sales = 0, office = 0;
    for (const LedgerRow &l :
         BuildLedgerPortrait(tr, year, {{Sales, Sales}, {OfficeExp, OfficeExp}}, lo).rows)
        (l.Ac_Code == Sales ? sales : office) = l.Balance;
    EXPECT_NEAR(sales, -450, kPrinted);
    EXPECT_NEAR(office, 100, kPrinted);
    tr.commit();
    DataSet job;
    BuildJobLedger(
        db(),
        {.from = from, .to = to, .fromJobNo = QStringLiteral("J-01"), .toJobNo = QStringLiteral("J-01")},
        job);
    double debit = 0, credit = 0;
    for (job.First(); !job.Eof(); job.Next()) {
        debit += job.FieldByName(QStringLiteral("DEBIT")).AsFloat();
        credit += job.FieldByName(QStringLiteral("CREDIT")).AsFloat();
    }
    EXPECT_NEAR(debit, 112.761 + 100, kPrinted);
    EXPECT_NEAR(credit, 450, kPrinted);

    // With tax the job's sales line adds its 10 %. A last invoice for the job of 150 and 30 with tax and 120
    // without, posted together on the sales line, adds 15 + 3: each document line's own tax once.
    auto jobWithTax = [&] {
        BuildJobLedger(db(),
                       {.includeTax = true,
                        .from = from,
                        .to = to,
                        .fromJobNo = QStringLiteral("J-01"),
                        .toJobNo = QStringLiteral("J-01")},
                       job);
        double sum = 0;
        for (job.First(); !job.Eof(); job.Next()) sum += job.FieldByName(QStringLiteral("CREDIT")).AsFloat();
        return sum;
    };
    EXPECT_NEAR(jobWithTax(), 450 + 45, kPrinted);
    const TIvSaveResult r = saveCreditInvoice(QDate(2026, 3, 31), {{widget, 10, 15, 0, "VAT", "MKT", "J-01"},
                                                                   {gadget, 4, 30, 0, "N/A", "MKT", "J-01"},
                                                                   {widget, 2, 15, 0, "VAT", "MKT", "J-01"}});
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();
    EXPECT_NEAR(jobWithTax(), 450 + 45 + 300 + 18, kPrinted);
}

// The cash widgets of 3 March bought at 6, not 4, entered after the month (a back-dated edit of the
// purchase), then the stock rebuilt for the year: the 100 more paid in cash go to the stock and to the cost
// of what was sold, given out and adjusted after the purchase, so the stock value and the profit statement
// agree with the ledger again; the rebuild leaves every posting, stored balance and line cost as the edit
// left them.
TEST_F(IdentitiesTest, ABackDatedPurchaseEditAndARebuildKeepEveryIdentity) {
    const QStringList costed = {Inventory, Cogs, StockAdj};
    const auto movement = [&](const QStringList &accounts) {
        double sum = 0;
        for (const QString &a : accounts) sum += stored(a);
        return sum;
    };
    const double costedBefore = movement(costed), cashBefore = stored(Cash);
    const int key = scalar(QStringLiteral("SELECT PCHKEY FROM I_PCHMAS WHERE INVNO = 'SW-12'")).toInt();
    ASSERT_GT(key, 0);
    TI_DataModule &m = *inv;
    WorkingDate = QDate(2026, 4, 2);
    m.Shared().OpenDocument(m.PurchaseDocs().famPch, key);
    DataSet &l = m.PurchaseDocs().cdsPchDet;
    l.First();
    l.Edit();
    l.FieldByName(QStringLiteral("PRICE")).SetAsFloat(6);
    l.Post();
    const TIvSaveResult r = m.PurchaseDocs().SavePurchase();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();
    EXPECT_NEAR(stored(Cash) - cashBefore, -100, kPrinted);
    EXPECT_NEAR(movement(costed) - costedBefore, 100, kPrinted);

    const QString postings = QStringLiteral(
        "SELECT D.TRAN_CODE, D.TRAN_NO, D.AC_CODE, D.DR_CR, CAST(SUM(D.AMOUNT) AS NUMERIC(18, 4)) FROM "
        "TRANDET D GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4");
    const QString lineCosts =
        QStringLiteral("SELECT INVKEY, SLKEY, CAST(COST AS NUMERIC(18, 6)) FROM I_INVDET ORDER BY 1, 2");
    const auto read = [&](const QString &sql) {
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        DbStatement st(tr, sql);
        st.execute();
        return st.fetchAll();
    };
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "rebuilt" : "edited");
        const QList<QVariantList> before = read(postings), costs = read(lineCosts);
        if (rebuilt) {
            rebuild::RecalcStock(db(), QDate(2026, 1, 1), QDate(2026, 12, 31));
            EXPECT_TRUE(read(postings) == before);
            EXPECT_TRUE(read(lineCosts) == costs);
        }
        DbTransaction tr(db(), {DbIsolation::Snapshot, true});
        for (const Range &range : kRanges) {
            SCOPED_TRACE(range.name());
            expectLedgerIdentities(tr, range);
            expectStockIdentities(range);
        }
        tr.commit();
        expectProfitStatementAsTheLedger();
    }
}

// The receipt of Coral's cheque of 300 posted into the bank on 28 March cancelled: the cheque waits again
// among the received ones, Coral owes the 300 again and the bank has it no more; the ledger, the stored
// balances, the statements, the ageing and the balance list agree with each other and with these figures.
TEST_F(IdentitiesTest, AChequesReceiptCancelledKeepsEveryIdentity) {
    const QVariant receipt =
        scalar(QStringLiteral("SELECT POSTED_TR_NO FROM PDDET WHERE CHEQUE_NO = '000301' AND POSTED = 'Y'"));
    ASSERT_TRUE(receipt.isValid() && !receipt.isNull());
    const double bank = stored(Bank), pdc = stored(Pdc);
    exec(QStringLiteral("UPDATE TRANHEAD SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 3 AND TRAN_NO = :N"),
         {{QStringLiteral("N"), receipt}});
    EXPECT_EQ(scalar(QStringLiteral("SELECT POSTED FROM PDDET WHERE CHEQUE_NO = '000301'")).toString(),
              QStringLiteral("N"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM VI_PDC WHERE CHEQUE_NO = '000301'")).toInt(), 1);
    EXPECT_NEAR(stored(Bank) - bank, -300, kPrinted);
    EXPECT_NEAR(stored(Pdc) - pdc, 0, kPrinted);
    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name());
        expectLedgerIdentities(tr, r);
        const QHash<QString, double> closing = expectPartyIdentities(r);
        if (r.to == QDate(2026, 12, 31)) {
            EXPECT_NEAR(closing.value(Coral), 1000 + 750.5 - 47.025 + 1008.662 - 1300 - 200, kPrinted);
        }
    }
}

// Two loans paid out from the bank in April, 300 to 1205A001 in three instalments from April and 200 to
// 1205B001 from May, and April's payroll run: the second loan's cancel takes its payout back; the first,
// whose April instalment was taken, cannot be cancelled. The first employee owes 200 more, the second
// nothing more; the ledger, the stored balances, the statements, the ageing and the balance list agree.
TEST_F(IdentitiesTest, ALoanCancelledOrRefusedKeepsEveryIdentity) {
    const QString first = QStringLiteral("1205A001"), second = QStringLiteral("1205B001");
    const double firstBefore = stored(first), secondBefore = stored(second);
    CurrentPkgCode = QStringLiteral("E");
    TE_LoanData loans;
    loans.Open();
    for (const auto &[employee, amount, day, startMonth, count] :
         {std::tuple{first, 300.0, 1, 4, 3}, std::tuple{second, 200.0, 2, 5, 2}}) {
        WorkingDate = QDate(2026, 4, day);
        loans.New();
        DataSet &l = loans.cdsLoans;
        l.FieldByName(QStringLiteral("EMP_AC_CODE")).SetAsString(employee);
        l.FieldByName(QStringLiteral("VOUCHER_DATE")).SetAsDate(QDate(2026, 4, day));
        l.FieldByName(QStringLiteral("LOAN_AMOUNT")).SetAsFloat(amount);
        l.FieldByName(QStringLiteral("START_MONTH")).SetAsInteger(startMonth);
        l.FieldByName(QStringLiteral("START_YEAR")).SetAsInteger(2026);
        l.FieldByName(QStringLiteral("INSTALLMENTS")).SetAsInteger(count);
        l.FieldByName(QStringLiteral("CR_AC_CODE")).SetAsString(Bank);
        ASSERT_TRUE(loans.Save()) << shown.join('|').toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(payMonth(4));
    CurrentPkgCode = QStringLiteral("E");
    loans.Open();
    ASSERT_TRUE(loans.cdsLoans.Locate(QStringLiteral("EMP_AC_CODE"), second));
    loans.Edit();
    ASSERT_TRUE(loans.CancelLoan()) << shown.join('|').toStdString();
    ASSERT_TRUE(loans.cdsLoans.Locate(QStringLiteral("EMP_AC_CODE"), first));
    loans.Edit();
    QString refusal;
    try {
        loans.CancelLoan();
    } catch (const InitError &e) {
        refusal = e.message();
    }
    EXPECT_EQ(refusal, LoanRepaidCancelMessage);
    loans.Undo();
    CurrentPkgCode = QStringLiteral("AC");
    EXPECT_NEAR(stored(first) - firstBefore, 300 - 100, kPrinted);
    EXPECT_NEAR(stored(second) - secondBefore, 0, kPrinted);

    DbTransaction tr(db(), {DbIsolation::Snapshot, true});
    for (const Range &r : kRanges) {
        SCOPED_TRACE(r.name());
        expectLedgerIdentities(tr, r);
        expectPartyIdentities(r);
    }
}
