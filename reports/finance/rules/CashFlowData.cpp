#include "reports/finance/rules/CashFlowData.h"

#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/TextUtils.h"

#include <algorithm>

namespace {

struct AccountInfo {
    QString name, l3Name, subgroupType, plBs, l1DrCr, prefix;
    bool active = false;
};

QHash<QString, AccountInfo> loadAccounts(DbTransaction &tr) {
    DbStatement st(tr, QStringLiteral("SELECT M.AC_CODE, M.AC_NAME, G3.L3_NAME, G3.SUBGROUP_TYPE, G1.PL_BS, "
                                      "G1.DR_CR, M.PREFIX, M.ACTIVEACC FROM ACMASTER M "
                                      "JOIN ACLEVEL3 G3 ON G3.L3_CODE = M.PARENT_CODE "
                                      "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
                                      "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE"));
    st.execute();
    QHash<QString, AccountInfo> out;
    while (st.next()) {
        AccountInfo a;
        a.name = st.value(1).toString();
        a.l3Name = st.value(2).toString();
        a.subgroupType = st.value(3).toString();
        a.plBs = st.value(4).toString();
        a.l1DrCr = st.value(5).toString();
        a.prefix = st.value(6).toString().trimmed();
        a.active = st.value(7).toInt() == 1;
        out.insert(st.value(0).toString(), a);
    }
    return out;
}

bool isCash(const AccountInfo &a) {
    return a.subgroupType == QLatin1String("C") || a.subgroupType == QLatin1String("B");
}

// The column of a cash or bank account: its prefix, else CASH or BANK, cleaned of blanks and symbols.
QString columnOf(const AccountInfo &a) {
    const QString p = !a.prefix.isEmpty()                    ? a.prefix
                      : a.subgroupType == QLatin1String("C") ? QStringLiteral("CASH")
                                                             : QStringLiteral("BANK");
    return StripSymbolsAndBlanks(p);
}

struct Entry {
    QString acCode, deptCode;
    double amount = 0;  // signed, debit positive
};

// Walks the ledger entries of every active voucher of the range (opening vouchers excluded), voucher by
// voucher: the lines, the header entry (not for journals and point of sale) and the header discount on
// the sales- or purchase-discount account. The lines come grouped by voucher (headers by the date index,
// each one's lines by key).
template <typename Visit>
void forEachVoucher(DbTransaction &tr, const DefaultAccounts &defaults, const QDate &from, const QDate &to,
                    Visit &&visit) {
    DbStatement st(
        tr, QStringLiteral(
                "SELECT H.TRAN_CODE, H.TRAN_NO, H.AC_CODE, H.DR_CR, "
                "(COALESCE(H.FC_AMOUNT, 0) - COALESCE(H.DISC_FC_AMOUNT, 0)) * H.CONV_RATE, "
                "COALESCE(H.DISC_FC_AMOUNT, 0) * H.CONV_RATE, H.DEPTCODE, D.AC_CODE, D.DR_CR, "
                "(COALESCE(D.FC_AMOUNT, 0) - COALESCE(D.DISC_FC_AMOUNT, 0)) * H.CONV_RATE, D.DEPTCODE "
                "FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
                "WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND H.TRAN_CODE <> 0 AND "
                "H.TRAN_STATUS IS DISTINCT FROM 'C' "
                "PLAN JOIN (H INDEX (TRANHEAD_VDATE), D INDEX (TRANDETPRIMARYKEY))"));
    st.setParam(QStringLiteral("FROM_TS"), QDateTime(from, QTime(0, 0)));
    st.setParam(QStringLiteral("TO_TS"), QDateTime(to.addDays(1), QTime(0, 0)));
    st.execute();
    QList<Entry> entries;
    int code = -1;
    qint64 no = -1;
    auto flush = [&] {
        if (!entries.isEmpty())
            visit(entries);
        entries.clear();
    };
    while (st.next()) {
        const int c = st.value(0).toInt();
        const qint64 n = st.value(1).toLongLong();
        if (c != code || n != no) {
            flush();
            code = c;
            no = n;
            const bool debit = st.value(3).toString() == QLatin1String("D");
            const QString dept = st.value(6).toString();
            if (c != 5 && c != 7)
                entries.append({st.value(2).toString(), dept, (debit ? 1 : -1) * st.value(4).toDouble()});
            const double disc = st.value(5).toDouble();
            if (disc != 0) {
                const QString ac = debit ? defaults.salesDiscAcCode : defaults.purchDiscAcCode;
                if (!ac.isEmpty())
                    entries.append({ac, dept, debit ? disc : -disc});
            }
        }
        const bool debit = st.value(8).toString() == QLatin1String("D");
        entries.append(
            {st.value(7).toString(), st.value(10).toString(), (debit ? 1 : -1) * st.value(9).toDouble()});
    }
    flush();
}

// One flow of a cash or bank account against one contra entry: +amount is money in.
struct Flow {
    QString cashAc, contraAc, contraDept;
    double amount = 0;
};

template <typename Visit>
void forEachFlow(DbTransaction &tr, const DefaultAccounts &defaults,
                 const QHash<QString, AccountInfo> &accounts, const QDate &from, const QDate &to,
                 Visit &&visit) {
    forEachVoucher(tr, defaults, from, to, [&](const QList<Entry> &entries) {
        QStringList cash;
        for (const Entry &e : entries) {
            const auto a = accounts.constFind(e.acCode);
            if (a != accounts.cend() && isCash(*a) && a->active && !cash.contains(e.acCode))
                cash.append(e.acCode);
        }
        // Against every other entry of a balanced voucher, the cash account's share is that entry's
        // amount with the opposite sign; together they make up the cash account's own entries.
        for (const QString &x : cash)
            for (const Entry &e : entries)
                if (e.acCode != x && e.amount != 0)
                    visit(Flow{x, e.acCode, e.deptCode, -e.amount});
    });
}

Currency cur(double v) {
    return Currency::fromDouble(v);
}

}  // namespace

Currency CashFlowRow::total() const {
    Currency t;
    for (const Currency &c : amounts) t += c;
    return t;
}

Currency CashSummaryRow::total() const {
    Currency t;
    for (const Currency &c : amounts) t += c;
    return t;
}

QList<QPair<QString, QString>> CashFlowRowCaptions() {
    const QString in = QStringLiteral("Inflow"), out = QStringLiteral("Outflow");
    return {{QString(), QStringLiteral("Opening Balance")},
            {in, QStringLiteral("    Accounts Receivables")},
            {in, QStringLiteral("    Accounts Payables")},
            {in, QStringLiteral("    Inter Bank Transfers")},
            {in, QStringLiteral("    Sales")},
            {in, QStringLiteral("    Sales of Assets")},
            {in, QStringLiteral("    Others")},
            {out, QStringLiteral("    Accounts Receivables")},
            {out, QStringLiteral("    Accounts Payables")},
            {out, QStringLiteral("    Expenses")},
            {out, QStringLiteral("    Inter Bank Transfers")},
            {out, QStringLiteral("    Purchase of Assets")},
            {out, QStringLiteral("    Others")}};
}

CashFlowStatement BuildCashFlow(DbTransaction &tr, const FinYearContext &year, const QDate &from,
                                const QDate &to) {
    enum Row {
        Opening,
        InAR,
        InAP,
        InIBT,
        InSales,
        InAssets,
        InOthers,
        OutAR,
        OutAP,
        OutExpenses,
        OutIBT,
        OutAssets,
        OutOthers
    };
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    const QHash<QString, AccountInfo> accounts = loadAccounts(tr);
    CashFlowStatement s;
    for (const auto &[type, desc] : CashFlowRowCaptions()) s.rows.append({type, desc, {}});
    // Columns in the order of the level-3 code, then prefix, of the active cash and bank accounts.
    QStringList codes;
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it)
        if (isCash(*it) && it->active)
            codes.append(it.key());
    std::sort(codes.begin(), codes.end());
    for (const QString &c : codes) {
        const QString col = columnOf(accounts.value(c));
        if (!s.columns.contains(col))
            s.columns.append(col);
    }
    const QHash<QString, double> opening = OpeningBalances(tr, year, defaults, from);
    const QHash<QString, double> closing = OpeningBalances(tr, year, defaults, to.addDays(1));
    for (const QString &c : codes) {
        const QString col = columnOf(accounts.value(c));
        s.rows[Opening].amounts[col] += cur(opening.value(c));
        s.closing[col] += cur(closing.value(c));
    }
    forEachFlow(tr, defaults, accounts, from, to, [&](const Flow &f) {
        const AccountInfo contra = accounts.value(f.contraAc);
        const QString col = columnOf(accounts.value(f.cashAc));
        const bool in = f.amount > 0;
        Row row;
        if (isCash(contra))
            row = in ? InIBT : OutIBT;
        else if (contra.subgroupType == QLatin1String("R"))
            row = in ? InAR : OutAR;
        else if (contra.subgroupType == QLatin1String("P"))
            row = in ? InAP : OutAP;
        else if (contra.subgroupType == QLatin1String("A"))
            row = in ? InAssets : OutAssets;
        else if (contra.plBs == QLatin1String("P") && contra.l1DrCr == QLatin1String("C"))
            row = InSales;  // income, refunds as negative amounts
        else if (contra.plBs == QLatin1String("P") && contra.l1DrCr == QLatin1String("D"))
            row = OutExpenses;
        else
            row = in ? InOthers : OutOthers;
        s.rows[row].amounts[col] += cur(f.amount);
    });
    return s;
}

CashSummary BuildCashSummary(DbTransaction &tr, const QDate &from, const QDate &to, CashSummaryKind kind) {
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    const QHash<QString, AccountInfo> accounts = loadAccounts(tr);
    const bool receipts = kind == CashSummaryKind::Receipts || kind == CashSummaryKind::DeptReceipts;
    const bool byDept = kind == CashSummaryKind::DeptReceipts || kind == CashSummaryKind::DeptPayments;
    QHash<QString, int> index;
    CashSummary s;
    forEachFlow(tr, defaults, accounts, from, to, [&](const Flow &f) {
        if ((f.amount > 0) != receipts)
            return;
        const AccountInfo contra = accounts.value(f.contraAc);
        // Money moved between two cash or bank accounts is a transfer, neither received nor paid.
        if (isCash(contra))
            return;
        const QString key = byDept
                                ? (f.contraDept.trimmed().isEmpty() ? QStringLiteral("None") : f.contraDept)
                                : columnOf(accounts.value(f.cashAc));
        if (!s.keys.contains(key))
            s.keys.append(key);
        auto it = index.find(f.contraAc);
        if (it == index.end()) {
            s.rows.append({contra.l3Name, f.contraAc, contra.name, {}});
            it = index.insert(f.contraAc, int(s.rows.size()) - 1);
        }
        s.rows[*it].amounts[key] += cur(receipts ? f.amount : -f.amount);
    });
    std::sort(s.keys.begin(), s.keys.end());
    std::stable_sort(s.rows.begin(), s.rows.end(), [](const CashSummaryRow &a, const CashSummaryRow &b) {
        return a.AcGroup != b.AcGroup ? a.AcGroup < b.AcGroup : a.AcCode < b.AcCode;
    });
    return s;
}

CashFlowStatement BuildCashFlow(const FinYearContext &year, const QDate &from, const QDate &to) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return BuildCashFlow(tr, year, from, to); });
}

CashSummary BuildCashSummary(const QDate &from, const QDate &to, CashSummaryKind kind) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return BuildCashSummary(tr, from, to, kind); });
}
