#include "reports/finance/rules/CashFlowData.h"

#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/TextUtils.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

Currency cur(double v) {
    return Currency::fromDouble(v);
}

struct AccountInfo {
    QString name, l3Name, subgroupType, plBs, l1DrCr, prefix;
    bool active = false;
};

bool isCash(const AccountInfo &a) {
    return a.subgroupType == QLatin1String("C") || a.subgroupType == QLatin1String("B");
}

// Every account with its groups; the post-dated cheques' account is none of the cash and bank accounts
// (its cheques are no money until their dates, when the receipt moves into the bank).
QHash<QString, AccountInfo> loadAccounts(DbTransaction &tr, const DefaultAccounts &defaults) {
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
        if (st.value(0).toString() == defaults.pdcAcCode && isCash(a))
            a.subgroupType = QStringLiteral("N");
        out.insert(st.value(0).toString(), a);
    }
    return out;
}

// The column of a cash or bank account: its prefix, else CASH or BANK, cleaned of blanks and symbols.
QString columnOf(const AccountInfo &a) {
    const QString p = !a.prefix.isEmpty()                    ? a.prefix
                      : a.subgroupType == QLatin1String("C") ? QStringLiteral("CASH")
                                                             : QStringLiteral("BANK");
    return StripSymbolsAndBlanks(p);
}

// Walks the ledger entries of every active voucher of the range (opening vouchers excluded), voucher by
// voucher: the header entry (not for journals and point of sale), the header discount on the sales- or
// purchase-discount account, then the lines. The lines come grouped by voucher (headers by the date
// index, each one's lines by key).
template <typename Visit>
void forEachVoucher(DbTransaction &tr, const DefaultAccounts &defaults, const QDate &from, const QDate &to,
                    Visit &&visit) {
    DbStatement st(
        tr, QStringLiteral("SELECT H.TRAN_CODE, H.TRAN_NO, H.AC_CODE, H.DR_CR, "
                           "(COALESCE(H.AMOUNT, 0) - COALESCE(H.DISC_AMOUNT, 0)), "
                           "IIF(COALESCE(H.DISC_FC_AMOUNT, 0) = 0, 0, IIF(") +
                HeaderDiscountOffTheLines() +
                QStringLiteral(
                    ", H.DISC_FC_AMOUNT * H.CONV_RATE, 0)), H.DEPTCODE, D.AC_CODE, D.DR_CR, "
                    "(COALESCE(D.AMOUNT, 0) - COALESCE(D.DISC_AMOUNT, 0)), D.DEPTCODE "
                    "FROM TRANHEAD H JOIN TRANDET D ON D.TRAN_CODE = H.TRAN_CODE AND D.TRAN_NO = H.TRAN_NO "
                    "WHERE H.VOUCHER_DATE >= :FROM_TS AND H.VOUCHER_DATE < :TO_TS AND H.TRAN_CODE <> 0 AND "
                    "H.TRAN_STATUS IS DISTINCT FROM 'C' "
                    "PLAN JOIN (H INDEX (TRANHEAD_VDATE), D INDEX (TRANDETPRIMARYKEY))"));
    st.setParam(QStringLiteral("FROM_TS"), QDateTime(from, QTime(0, 0)));
    st.setParam(QStringLiteral("TO_TS"), QDateTime(to.addDays(1), QTime(0, 0)));
    st.execute();
    QList<CashVoucherEntry> entries;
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
                entries.append(
                    {st.value(2).toString(), dept, cur((debit ? 1 : -1) * st.value(4).toDouble())});
            const double disc = st.value(5).toDouble();
            if (disc != 0) {
                const QString ac = debit ? defaults.salesDiscAcCode : defaults.purchDiscAcCode;
                if (!ac.isEmpty())
                    entries.append({ac, dept, cur(debit ? disc : -disc)});
            }
        }
        const bool debit = st.value(8).toString() == QLatin1String("D");
        entries.append({st.value(7).toString(), st.value(10).toString(),
                        cur((debit ? 1 : -1) * st.value(9).toDouble())});
    }
    flush();
}

template <typename Visit>
void forEachMovement(DbTransaction &tr, const DefaultAccounts &defaults,
                     const QHash<QString, AccountInfo> &accounts, const QDate &from, const QDate &to,
                     Visit &&visit) {
    const auto isCashAccount = [&accounts](const QString &ac) {
        const auto a = accounts.constFind(ac);
        return a != accounts.cend() && isCash(*a) && a->active;
    };
    forEachVoucher(tr, defaults, from, to, [&](const QList<CashVoucherEntry> &entries) {
        for (const CashMovement &m : CashMovementsOf(entries, isCashAccount)) visit(m);
    });
}

}  // namespace

namespace {

using Units = std::int64_t;  // Currency's scaled units

// total split over the weights in proportion, the parts adding up to total exactly (largest remainder;
// ties to the earlier weight).
std::vector<Units> apportion(Units total, const std::vector<Units> &weights) {
    std::vector<Units> parts(weights.size(), 0);
    __int128 sum = 0;
    for (Units w : weights) sum += w;
    if (sum <= 0 || total == 0)
        return parts;
    std::vector<std::pair<__int128, size_t>> rest;
    Units given = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        const __int128 p = __int128(total) * weights[i];
        parts[i] = Units(p / sum);
        given += parts[i];
        rest.push_back({p % sum, i});
    }
    std::stable_sort(rest.begin(), rest.end(), [](const auto &a, const auto &b) {
        return (a.first < 0 ? -a.first : a.first) > (b.first < 0 ? -b.first : b.first);
    });
    const Units step = total > 0 ? 1 : -1;
    for (size_t k = 0; given != total && k < rest.size(); ++k) {
        parts[rest[k].second] += step;
        given += step;
    }
    return parts;
}

// A non-cash account of the voucher: its entries by department, its net, and the part of it set aside as
// balanced by other non-cash entries.
struct NonCash {
    QString acCode;
    int first = 0;  // position of its first entry in the voucher
    Units net = 0;
    Units internal = 0;
    QList<QPair<QString, Units>> byDept;
    Units side() const { return net < 0 ? -net : net; }
    Units free() const { return side() - internal; }
};

// Sets aside `amount` of the accounts of one side (indices) that balance entries of the other side: a set
// of whole accounts that makes it up exactly, the fewest and earliest first; else in proportion.
void setAside(std::vector<NonCash> &nc, const std::vector<size_t> &side, Units amount) {
    if (amount <= 0)
        return;
    std::vector<size_t> open;
    for (size_t i : side)
        if (nc[i].free() > 0)
            open.push_back(i);
    if (open.size() <= 16) {
        int best = -1;
        for (int mask = 1; mask < (1 << open.size()); ++mask) {
            Units sum = 0;
            for (size_t k = 0; k < open.size(); ++k)
                if (mask & (1 << k))
                    sum += nc[open[k]].free();
            if (sum != amount)
                continue;
            if (best < 0 || __builtin_popcount(unsigned(mask)) < __builtin_popcount(unsigned(best)))
                best = mask;
        }
        if (best > 0) {
            for (size_t k = 0; k < open.size(); ++k)
                if (best & (1 << k))
                    nc[open[k]].internal = nc[open[k]].side();
            return;
        }
    }
    std::vector<Units> weights;
    for (size_t i : open) weights.push_back(nc[i].free());
    const std::vector<Units> parts = apportion(amount, weights);
    for (size_t k = 0; k < open.size(); ++k) nc[open[k]].internal += parts[k];
}

// The non-cash entries (their amounts) shared out whole among the cash accounts (their amounts) so that
// each account's entries make up its amount exactly: the owner of each entry, or none when there is no
// such sharing or too many entries to look for one (twelve).
bool shareOut(const std::vector<Units> &amounts, const std::vector<Units> &targets, size_t target,
              unsigned open, std::vector<int> &owner) {
    if (target + 1 == targets.size()) {
        Units rest = 0;
        for (size_t j = 0; j < amounts.size(); ++j)
            if (open & (1u << j))
                rest += amounts[j];
        if (rest != targets[target])
            return false;
        for (size_t j = 0; j < amounts.size(); ++j)
            if (open & (1u << j))
                owner[j] = int(target);
        return true;
    }
    for (unsigned sub = open; sub != 0; sub = (sub - 1) & open) {
        Units sum = 0;
        for (size_t j = 0; j < amounts.size(); ++j)
            if (sub & (1u << j))
                sum += amounts[j];
        if (sum != targets[target] || !shareOut(amounts, targets, target + 1, open & ~sub, owner))
            continue;
        for (size_t j = 0; j < amounts.size(); ++j)
            if (sub & (1u << j))
                owner[j] = int(target);
        return true;
    }
    return false;
}

std::vector<int> partition(const std::vector<Units> &amounts, const std::vector<Units> &targets) {
    unsigned open = 0;
    for (size_t j = 0; j < amounts.size(); ++j)
        if (amounts[j] > 0)
            open |= 1u << j;
    std::vector<int> owner(amounts.size(), -1);
    if (amounts.size() > 12 || targets.empty() || !shareOut(amounts, targets, 0, open, owner))
        return {};
    return owner;
}

// Nets of the cash accounts, and of the non-cash accounts by department, in the voucher's order.
void netEntries(const QList<CashVoucherEntry> &entries,
                const std::function<bool(const QString &acCode)> &isCash, QList<QPair<QString, Units>> &cash,
                std::vector<NonCash> &nc) {
    for (int i = 0; i < entries.size(); ++i) {
        const CashVoucherEntry &e = entries[i];
        if (isCash(e.acCode)) {
            auto it =
                std::find_if(cash.begin(), cash.end(), [&](const auto &c) { return c.first == e.acCode; });
            if (it == cash.end())
                cash.append({e.acCode, e.amount.scaled()});
            else
                it->second += e.amount.scaled();
            continue;
        }
        auto it = std::find_if(nc.begin(), nc.end(), [&](const NonCash &n) { return n.acCode == e.acCode; });
        if (it == nc.end()) {
            nc.push_back({e.acCode, i, 0, 0, {}});
            it = nc.end() - 1;
        }
        it->net += e.amount.scaled();
        auto d = std::find_if(it->byDept.begin(), it->byDept.end(),
                              [&](const auto &p) { return p.first == e.deptCode; });
        if (d == it->byDept.end())
            it->byDept.append({e.deptCode, e.amount.scaled()});
        else
            d->second += e.amount.scaled();
    }
}

// Sets aside what the non-cash entries balance among themselves: exact pairs first, the nearest in the
// voucher's order; then the rest of the side that balances wholly against a part of the other.
void setAsideBalanced(std::vector<NonCash> &nc, const std::vector<size_t> &debitSide,
                      const std::vector<size_t> &creditSide, Units balanced) {
    while (balanced > 0) {
        size_t bestD = 0, bestC = 0;
        int bestGap = -1;
        for (size_t d : debitSide)
            for (size_t c : creditSide) {
                const Units a = nc[d].free();
                if (a <= 0 || a != nc[c].free() || a > balanced)
                    continue;
                const int gap = std::abs(nc[d].first - nc[c].first);
                if (bestGap < 0 || gap < bestGap ||
                    (gap == bestGap &&
                     std::min(nc[d].first, nc[c].first) < std::min(nc[bestD].first, nc[bestC].first))) {
                    bestGap = gap;
                    bestD = d;
                    bestC = c;
                }
            }
        if (bestGap < 0)
            break;
        const Units a = nc[bestD].free();
        nc[bestD].internal += a;
        nc[bestC].internal += a;
        balanced -= a;
    }
    if (balanced > 0) {
        Units freeDebits = 0, freeCredits = 0;
        for (size_t d : debitSide) freeDebits += nc[d].free();
        for (size_t c : creditSide) freeCredits += nc[c].free();
        if (freeDebits == balanced) {
            setAside(nc, debitSide, balanced);
            setAside(nc, creditSide, balanced);
        } else {
            setAside(nc, creditSide, balanced);
            setAside(nc, debitSide, balanced);
        }
    }
}

// One side's cash (total, in or out) against the free part of the other side's non-cash entries, by
// department; what is left of it went to or came from the other cash accounts.
void settleSide(bool moneyIn, Units total, const QList<QPair<QString, Units>> &cash,
                const std::vector<NonCash> &nc, const std::vector<size_t> &debitSide,
                const std::vector<size_t> &creditSide, QList<CashMovement> &moves) {
    if (total == 0)
        return;
    const std::vector<size_t> &contra = moneyIn ? creditSide : debitSide;
    Units freeContra = 0;
    for (size_t k : contra) freeContra += nc[k].free();
    const Units againstNonCash = std::min(total, freeContra);
    std::vector<QString> accountsOfSide, otherCash;
    std::vector<Units> nets, otherNets;
    for (const auto &c : cash) {
        if ((c.second > 0) == moneyIn && c.second != 0) {
            accountsOfSide.push_back(c.first);
            nets.push_back(c.second > 0 ? c.second : -c.second);
        } else if (c.second != 0) {
            otherCash.push_back(c.first);
            otherNets.push_back(c.second > 0 ? c.second : -c.second);
        }
    }
    const std::vector<Units> shares = apportion(againstNonCash, nets);
    const Units sign = moneyIn ? 1 : -1;
    std::vector<Units> freeOf;
    for (size_t k : contra) freeOf.push_back(nc[k].free());
    // Several cash accounts that together settle the non-cash entries: each its own whole entries
    // where they make up its amount exactly (a payroll paid partly from the bank, partly in cash).
    const std::vector<int> owner = accountsOfSide.size() > 1 && againstNonCash == freeContra
                                       ? partition(freeOf, shares)
                                       : std::vector<int>();
    for (size_t a = 0; a < accountsOfSide.size(); ++a) {
        // Against the non-cash entries, by account and department.
        std::vector<Units> weights = freeOf;
        if (!owner.empty())
            for (size_t j = 0; j < weights.size(); ++j)
                if (owner[j] != int(a))
                    weights[j] = 0;
        const std::vector<Units> perAccount = apportion(shares[a], weights);
        for (size_t j = 0; j < contra.size(); ++j) {
            if (perAccount[j] == 0)
                continue;
            const NonCash &n = nc[contra[j]];
            std::vector<Units> deptWeights;
            for (const auto &d : n.byDept) {
                const Units v = d.second * (n.net < 0 ? -1 : 1);
                deptWeights.push_back(v > 0 ? v : 0);
            }
            std::vector<Units> perDept = apportion(perAccount[j], deptWeights);
            if (std::all_of(deptWeights.begin(), deptWeights.end(), [](Units w) { return w == 0; }))
                perDept.assign(1, perAccount[j]);
            for (size_t q = 0; q < perDept.size(); ++q)
                if (perDept[q] != 0)
                    moves.append({accountsOfSide[a], n.acCode,
                                  deptWeights.size() == perDept.size() ? n.byDept[int(q)].first : QString(),
                                  Currency::fromScaled(sign * perDept[q])});
        }
        // The rest to or from the other cash accounts.
        const Units transfer = nets[a] - shares[a];
        if (transfer == 0)
            continue;
        const std::vector<Units> perCash =
            otherCash.empty() ? std::vector<Units>{transfer} : apportion(transfer, otherNets);
        for (size_t q = 0; q < perCash.size(); ++q)
            if (perCash[q] != 0)
                moves.append({accountsOfSide[a], otherCash.empty() ? QString() : otherCash[q], QString(),
                              Currency::fromScaled(sign * perCash[q])});
    }
}

}  // namespace

QList<CashMovement> CashMovementsOf(const QList<CashVoucherEntry> &entries,
                                    const std::function<bool(const QString &acCode)> &isCash) {
    QList<QPair<QString, Units>> cash;
    std::vector<NonCash> nc;
    netEntries(entries, isCash, cash, nc);
    Units in = 0, out = 0, debits = 0, credits = 0;
    for (const auto &c : cash) (c.second > 0 ? in : out) += c.second > 0 ? c.second : -c.second;
    if (in == 0 && out == 0)
        return {};
    std::vector<size_t> debitSide, creditSide;
    for (size_t i = 0; i < nc.size(); ++i) {
        if (nc[i].net > 0) {
            debits += nc[i].net;
            debitSide.push_back(i);
        } else if (nc[i].net < 0) {
            credits -= nc[i].net;
            creditSide.push_back(i);
        }
    }

    // What the non-cash entries balance among themselves: the credits beyond the money in, which are the
    // debits beyond the money out.
    const Units balanced = std::max<Units>(0, std::min(credits - in, debits - out));
    setAsideBalanced(nc, debitSide, creditSide, balanced);

    QList<CashMovement> moves;
    settleSide(true, in, cash, nc, debitSide, creditSide, moves);
    settleSide(false, out, cash, nc, debitSide, creditSide, moves);
    return moves;
}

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
    const QHash<QString, AccountInfo> accounts = loadAccounts(tr, defaults);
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
    forEachMovement(tr, defaults, accounts, from, to, [&](const CashMovement &f) {
        const AccountInfo contra = accounts.value(f.contraAc);
        const QString col = columnOf(accounts.value(f.cashAc));
        const bool in = f.amount > Currency();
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
        s.rows[row].amounts[col] += f.amount;
    });
    return s;
}

CashSummary BuildCashSummary(DbTransaction &tr, const QDate &from, const QDate &to, CashSummaryKind kind) {
    const DefaultAccounts defaults = LoadDefaultAccounts(tr);
    const QHash<QString, AccountInfo> accounts = loadAccounts(tr, defaults);
    const bool receipts = kind == CashSummaryKind::Receipts || kind == CashSummaryKind::DeptReceipts;
    const bool byDept = kind == CashSummaryKind::DeptReceipts || kind == CashSummaryKind::DeptPayments;
    QHash<QString, int> index;
    CashSummary s;
    forEachMovement(tr, defaults, accounts, from, to, [&](const CashMovement &f) {
        if ((f.amount > Currency()) != receipts)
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
        s.rows[*it].amounts[key] += receipts ? f.amount : -f.amount;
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
