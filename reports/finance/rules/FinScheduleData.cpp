/*
 * Keeps financial schedules, trees of groups, subgroups and account codes, in memory and in the
 * FINSCH tables. The functions that take a transaction do the work; the overloads without one, at
 * the end, run them in a transaction on the accounts connection. A schedule is loaded or given a
 * new key, edited in memory, and written back whole, so edits reach the database only with a save.
 * Serial numbers tie the levels together in the tables, while the print order decides how groups
 * and subgroups are sequenced.
 */
#include "reports/finance/rules/FinScheduleData.h"

#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/Errors.h"
#include "shell/core/TextUtils.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

// Warns of what CreateDefaultFinSchedule does: it drops the schedule's groups and saves the
// rebuilt ones at once.
const QString FinSchDefaultQuestion =
    QStringLiteral("Create Schedule from Chart of Accounts\nThis will clear existing entries\nAre you sure?");

// Steps the generator by one and returns the new value, or 0 when there is no row or the value is
// below 1. Generators stand outside transaction control, so a number drawn in a transaction that
// rolls back is not handed out again.
int NextGeneratorValue(DbTransaction &tr, const QString &generator) {
    // An identifier cannot be bound as a parameter, so the name goes into the SQL text; it must
    // therefore be a letter followed by letters, digits, underscores or dollar signs.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!plain.match(generator).hasMatch())
        throw MolvoError(QStringLiteral("Invalid generator name: ") + generator);
    DbStatement st(tr, QStringLiteral("SELECT CAST(GEN_ID(") + generator +
                           QStringLiteral(",1) AS INTEGER) AS GetNextNo FROM rdb$Database"));
    st.execute();
    const int v = st.next() ? st.value(0).toInt() : 0;
    st.close();
    return v < 1 ? 0 : v;
}

// The schedules returned here have no groups. They serve for listing and choosing: passing one to
// SaveFinSchedule would delete its stored groups, so load it by key before editing.
QList<FinSchedule> LoadScheduleHeaders(DbTransaction &tr) {
    DbStatement st(tr, QStringLiteral("SELECT FINSCHKEY, FINSCHDESC, PL_BS, FINSCHDETAULT FROM FINSCH "
                                      "ORDER BY FINSCHKEY"));
    st.execute();
    QList<FinSchedule> out;
    while (st.next()) {
        FinSchedule s;
        s.FINSCHKEY = st.value(0).toInt();
        s.FINSCHDESC = st.value(1).toString();
        s.PL_BS = st.value(2).toString();
        s.FINSCHDETAULT = st.value(3).toString();
        out.append(s);
    }
    return out;
}

// Puts the tree in display order: groups and subgroups by print order with the serial number
// breaking ties, accounts by serial number alone. Groups with print order 2, 1, 1 and serials 1,
// 3, 2 come out as serials 2, 3, 1. Positions and references taken before the call may point at
// other entries afterwards.
void SortFinSchedule(FinSchedule &s) {
    std::stable_sort(s.groups.begin(), s.groups.end(), [](const FinSchGroup &a, const FinSchGroup &b) {
        return a.PRINTORDER != b.PRINTORDER ? a.PRINTORDER < b.PRINTORDER : a.SLNO < b.SLNO;
    });
    for (FinSchGroup &g : s.groups) {
        std::stable_sort(
            g.subGroups.begin(), g.subGroups.end(), [](const FinSchSubGroup &a, const FinSchSubGroup &b) {
                return a.PRINTORDER != b.PRINTORDER ? a.PRINTORDER < b.PRINTORDER : a.SUBSLNO < b.SUBSLNO;
            });
        for (FinSchSubGroup &sg : g.subGroups)
            std::stable_sort(
                sg.accounts.begin(), sg.accounts.end(),
                [](const FinSchAcct &a, const FinSchAcct &b) { return a.SUBSUBSLNO < b.SUBSUBSLNO; });
    }
}

// Reads the header and then each level with one query, hanging the rows under their parents
// through lookup tables instead of querying per group. An unknown key returns a
// default-constructed schedule.
FinSchedule LoadFinSchedule(DbTransaction &tr, int finSchKey) {
    FinSchedule s;
    {
        DbStatement st(tr, QStringLiteral("SELECT FINSCHKEY, FINSCHDESC, PL_BS, FINSCHDETAULT FROM FINSCH "
                                          "WHERE FINSCHKEY = :K"));
        st.setParam(QStringLiteral("K"), finSchKey);
        st.execute();
        if (!st.next())
            return s;
        s.FINSCHKEY = st.value(0).toInt();
        s.FINSCHDESC = st.value(1).toString();
        s.PL_BS = st.value(2).toString();
        s.FINSCHDETAULT = st.value(3).toString();
    }
    // Maps a group's SLNO to its position in the list. Positions stay valid because the list only
    // grows until the sort at the end.
    QHash<int, int> groupIndex;
    {
        DbStatement st(tr, QStringLiteral("SELECT SLNO, GROUPNAME, PL_BS_TYPE, PRINTORDER FROM FINSCHGROUP "
                                          "WHERE FINSCHKEY = :K ORDER BY PRINTORDER, SLNO"));
        st.setParam(QStringLiteral("K"), finSchKey);
        st.execute();
        while (st.next()) {
            FinSchGroup g;
            g.SLNO = st.value(0).toInt();
            g.GROUPNAME = st.value(1).toString();
            g.PL_BS_TYPE = st.value(2).toString();
            g.PRINTORDER = st.value(3).toInt();
            groupIndex.insert(g.SLNO, int(s.groups.size()));
            s.groups.append(g);
        }
    }
    // Maps SLNO and SUBSLNO together to the positions of group and subgroup, since SUBSLNO is
    // numbered afresh within each group.
    QHash<QPair<int, int>, QPair<int, int>> subIndex;
    {
        DbStatement st(
            tr, QStringLiteral("SELECT SLNO, SUBSLNO, SUBGROUPNAME, PRINTORDER, PLGROUP FROM "
                               "FINSCHSUBGROUP WHERE FINSCHKEY = :K ORDER BY SLNO, PRINTORDER, SUBSLNO"));
        st.setParam(QStringLiteral("K"), finSchKey);
        st.execute();
        while (st.next()) {
            const auto g = groupIndex.constFind(st.value(0).toInt());
            // A subgroup whose group row does not exist has no place in the tree and is left out;
            // its accounts then find no entry in subIndex and are left out too.
            if (g == groupIndex.cend())
                continue;
            FinSchSubGroup sg;
            sg.SUBSLNO = st.value(1).toInt();
            sg.SUBGROUPNAME = st.value(2).toString();
            sg.PRINTORDER = st.value(3).toInt();
            sg.PLGROUP = st.value(4).toString();
            // The size before the append is the position the new subgroup is about to take, so
            // this line must come first.
            subIndex.insert({st.value(0).toInt(), sg.SUBSLNO}, {*g, int(s.groups[*g].subGroups.size())});
            s.groups[*g].subGroups.append(sg);
        }
    }
    {
        DbStatement st(tr, QStringLiteral("SELECT SLNO, SUBSLNO, SUBSUBSLNO, PARENT_CODE FROM FINSCHACCT "
                                          "WHERE FINSCHKEY = :K ORDER BY SLNO, SUBSLNO, SUBSUBSLNO"));
        st.setParam(QStringLiteral("K"), finSchKey);
        st.execute();
        while (st.next()) {
            const auto p = subIndex.constFind({st.value(0).toInt(), st.value(1).toInt()});
            if (p == subIndex.cend())
                continue;
            // Codes are trimmed here because AddFinSchAccount and VerifyFinSchedule compare them
            // as exact strings.
            s.groups[p->first].subGroups[p->second].accounts.append(
                {st.value(2).toInt(), st.value(3).toString().trimmed()});
        }
    }
    SortFinSchedule(s);
    return s;
}

// Replaces the stored schedule with the one in memory: the header is updated or inserted by key,
// and the detail rows are deleted and written anew. The steps belong in one transaction, otherwise
// a failure halfway would leave the schedule without part of its details. The caller's copy ends
// up sorted and no longer marked as new.
void SaveFinSchedule(DbTransaction &tr, FinSchedule &s) {
    const QVariantHash key{{QStringLiteral("K"), s.FINSCHKEY}};
    {
        DbStatement st(
            tr, QStringLiteral("UPDATE OR INSERT INTO FINSCH (FINSCHKEY, FINSCHDESC, PL_BS, FINSCHDETAULT) "
                               "VALUES (:K, :DESC, :PL_BS, :DEF) MATCHING (FINSCHKEY)"));
        st.setParam(QStringLiteral("K"), s.FINSCHKEY);
        st.setParam(QStringLiteral("DESC"), s.FINSCHDESC);
        st.setParam(QStringLiteral("PL_BS"), s.PL_BS);
        st.setParam(QStringLiteral("DEF"), s.FINSCHDETAULT);
        st.execute();
    }
    // Deletes from the lowest level upwards, and the inserts below run from the top down, so no
    // detail row is ever stored without its parent.
    for (const char *table : {"FINSCHACCT", "FINSCHSUBGROUP", "FINSCHGROUP"}) {
        DbStatement del(tr, QStringLiteral("DELETE FROM ") + QLatin1String(table) +
                                QStringLiteral(" WHERE FINSCHKEY = :K"));
        del.setParam(QStringLiteral("K"), s.FINSCHKEY);
        del.execute();
    }
    // The three inserts are prepared once and executed again with fresh values for each row.
    DbStatement g(
        tr, QStringLiteral("INSERT INTO FINSCHGROUP (FINSCHKEY, SLNO, GROUPNAME, PL_BS_TYPE, PRINTORDER) "
                           "VALUES (:K, :SLNO, :NAME, :TYPE, :PO)"));
    DbStatement sg(
        tr, QStringLiteral("INSERT INTO FINSCHSUBGROUP (FINSCHKEY, SLNO, SUBSLNO, SUBGROUPNAME, PRINTORDER, "
                           "PLGROUP) VALUES (:K, :SLNO, :SUBSLNO, :NAME, :PO, :PLGROUP)"));
    DbStatement a(tr,
                  QStringLiteral("INSERT INTO FINSCHACCT (FINSCHKEY, SLNO, SUBSLNO, SUBSUBSLNO, PARENT_CODE) "
                                 "VALUES (:K, :SLNO, :SUBSLNO, :SUBSUBSLNO, :CODE)"));
    for (const FinSchGroup &grp : s.groups) {
        g.setParam(QStringLiteral("K"), s.FINSCHKEY);
        g.setParam(QStringLiteral("SLNO"), grp.SLNO);
        g.setParam(QStringLiteral("NAME"), grp.GROUPNAME);
        g.setParam(QStringLiteral("TYPE"), grp.PL_BS_TYPE);
        g.setParam(QStringLiteral("PO"), grp.PRINTORDER);
        g.execute();
        for (const FinSchSubGroup &sub : grp.subGroups) {
            sg.setParam(QStringLiteral("K"), s.FINSCHKEY);
            sg.setParam(QStringLiteral("SLNO"), grp.SLNO);
            sg.setParam(QStringLiteral("SUBSLNO"), sub.SUBSLNO);
            sg.setParam(QStringLiteral("NAME"), sub.SUBGROUPNAME);
            sg.setParam(QStringLiteral("PO"), sub.PRINTORDER);
            sg.setParam(QStringLiteral("PLGROUP"), sub.PLGROUP);
            sg.execute();
            for (const FinSchAcct &ac : sub.accounts) {
                a.setParam(QStringLiteral("K"), s.FINSCHKEY);
                a.setParam(QStringLiteral("SLNO"), grp.SLNO);
                a.setParam(QStringLiteral("SUBSLNO"), sub.SUBSLNO);
                a.setParam(QStringLiteral("SUBSUBSLNO"), ac.SUBSUBSLNO);
                a.setParam(QStringLiteral("CODE"), ac.PARENT_CODE);
                a.execute();
            }
        }
    }
    s.isNew = false;
    SortFinSchedule(s);
}

// Returns an empty schedule with an unused key and statement type B; nothing is stored until it is
// saved. With a highest stored key of 12 and a generator that yields 1, the loop draws on until it
// gets 13.
FinSchedule NewFinSchedule(DbTransaction &tr) {
    FinSchedule s;
    s.FINSCHKEY = NextGeneratorValue(tr, QStringLiteral("GEN_FINSCH_ID"));
    // The generator starts at 0 while the shipped schedules hold keys of their own.
    DbStatement st(tr, QStringLiteral("SELECT COALESCE(MAX(FINSCHKEY), 0) FROM FINSCH"));
    st.execute();
    const int highest = st.next() ? st.value(0).toInt() : 0;
    st.close();
    while (s.FINSCHKEY <= highest) s.FINSCHKEY = NextGeneratorValue(tr, QStringLiteral("GEN_FINSCH_ID"));
    s.PL_BS = QStringLiteral("B");
    s.isNew = true;
    return s;
}

// Appends a group numbered one above the highest serial, so serials 1 and 3 give 4 and a gap is
// not refilled. The returned reference points into the list and is good only until the list is
// next changed.
FinSchGroup &AddFinSchGroup(FinSchedule &s) {
    int serial = 0;
    for (const FinSchGroup &g : s.groups) serial = std::max(serial, g.SLNO);
    FinSchGroup g;
    g.SLNO = serial + 1;
    g.PL_BS_TYPE = QStringLiteral("1");
    s.groups.append(g);
    return s.groups.last();
}

// Numbers the subgroup within its own group, by the same rule as AddFinSchGroup, and starts it
// with PLGROUP N. The reference is likewise lost when the group's list next changes.
FinSchSubGroup &AddFinSchSubGroup(FinSchGroup &g) {
    int serial = 0;
    for (const FinSchSubGroup &sg : g.subGroups) serial = std::max(serial, sg.SUBSLNO);
    FinSchSubGroup sg;
    sg.SUBSLNO = serial + 1;
    sg.PLGROUP = QStringLiteral("N");
    g.subGroups.append(sg);
    return g.subGroups.last();
}

// Refuses a code this subgroup already has and returns false. Other subgroups are not looked at;
// VerifyFinSchedule reports a code that is selected in several places.
bool AddFinSchAccount(FinSchSubGroup &sg, const QString &parentCode) {
    int serial = 0;
    for (const FinSchAcct &a : sg.accounts) {
        if (a.PARENT_CODE == parentCode)
            return false;
        serial = std::max(serial, a.SUBSUBSLNO);
    }
    sg.accounts.append({serial + 1, parentCode});
    return true;
}

// Trades places with the neighbour above or below; returns false, changing nothing, when the index
// is out of range or there is no neighbour.
bool MoveFinSchAccount(FinSchSubGroup &sg, int index, bool down) {
    const int other = down ? index + 1 : index - 1;
    if (index < 0 || index >= sg.accounts.size() || other < 0 || other >= sg.accounts.size())
        return false;
    // Serials are swapped along with the entries, so each position keeps its number: 1 A, 2 B
    // becomes 1 B, 2 A. Swapping the entries alone would be undone by the next sort, which goes by
    // serial.
    std::swap(sg.accounts[index].SUBSUBSLNO, sg.accounts[other].SUBSUBSLNO);
    sg.accounts.swapItemsAt(index, other);
    return true;
}

// Only the top level of the chart carries PL_BS, so level 3 is joined up through level 2 to filter
// on it. Codes come back as stored; the callers here trim them before comparing.
QList<Level3Group> LoadLevel3Groups(DbTransaction &tr, const QString &plBs) {
    DbStatement st(tr, QStringLiteral("SELECT G3.L3_CODE, G3.L3_NAME, G1.PL_BS FROM ACLEVEL3 G3 "
                                      "JOIN ACLEVEL2 G2 ON G2.L2_CODE = G3.PARENT_CODE "
                                      "JOIN ACLEVE1 G1 ON G1.L1_CODE = G2.PARENT_CODE "
                                      "WHERE G1.PL_BS = :PL_BS ORDER BY G3.L3_CODE"));
    st.setParam(QStringLiteral("PL_BS"), plBs);
    st.execute();
    QList<Level3Group> out;
    while (st.next()) out.append({st.value(0).toString(), st.value(1).toString(), st.value(2).toString()});
    return out;
}

// Rebuilds the schedule from the chart of accounts: level 1 becomes groups, level 2 subgroups and
// level 3 the account codes. The header's PL_BS picks the part of the chart, so it must be set
// beforehand. The result is saved in the same transaction.
void CreateDefaultFinSchedule(DbTransaction &tr, FinSchedule &s) {
    QString plCode;
    {
        DbStatement st(tr, QStringLiteral("SELECT FIRST 1 PL_ACCODE FROM DEFA_AC"));
        st.execute();
        // Level 3 codes are compared with the first four characters of this account code. Without
        // a row or a code it stays empty and no subgroup gets PLGROUP Y.
        if (st.next())
            plCode = st.value(0).toString().trimmed().left(4);
    }
    s.groups.clear();
    DbStatement l1(
        tr, QStringLiteral("SELECT L1_CODE, L1_NAME FROM ACLEVE1 WHERE PL_BS = :PL_BS ORDER BY L1_CODE"));
    l1.setParam(QStringLiteral("PL_BS"), s.PL_BS);
    l1.execute();
    // The rows are collected first and the cursor closed, so the nested reads below do not run
    // inside an open one.
    QList<QPair<QString, QString>> level1;
    while (l1.next()) level1.append({l1.value(0).toString(), l1.value(1).toString()});
    l1.close();
    DbStatement l2(
        tr, QStringLiteral("SELECT L2_CODE, L2_NAME FROM ACLEVEL2 WHERE PARENT_CODE = :P ORDER BY L2_CODE"));
    DbStatement l3(tr,
                   QStringLiteral("SELECT L3_CODE FROM ACLEVEL3 WHERE PARENT_CODE = :P ORDER BY L3_CODE"));
    int groupOrder = 0;
    for (const auto &[code1, name1] : level1) {
        FinSchGroup &g = AddFinSchGroup(s);
        g.GROUPNAME = ProperCase(name1);
        // Trimmed for the comparison only; the query for level 2 below binds the code as it was
        // read.
        const QString c = code1.trimmed();
        g.PL_BS_TYPE = c == QLatin1String("1") || c == QLatin1String("2") || c == QLatin1String("4")
                           ? QStringLiteral("1")
                           : QStringLiteral("2");
        g.PRINTORDER = ++groupOrder;
        l2.setParam(QStringLiteral("P"), code1);
        l2.execute();
        QList<QPair<QString, QString>> level2;
        while (l2.next()) level2.append({l2.value(0).toString(), l2.value(1).toString()});
        // Closed so the same statement can be executed again with the next parent code.
        l2.close();
        int subOrder = 0;
        for (const auto &[code2, name2] : level2) {
            FinSchSubGroup &sg = AddFinSchSubGroup(g);
            sg.SUBGROUPNAME = ProperCase(name2);
            sg.PRINTORDER = ++subOrder;
            l3.setParam(QStringLiteral("P"), code2);
            l3.execute();
            while (l3.next()) {
                const QString code3 = l3.value(0).toString().trimmed();
                // One matching account is enough to mark the whole subgroup; the others keep the N
                // set by AddFinSchSubGroup.
                if (!plCode.isEmpty() && code3 == plCode)
                    sg.PLGROUP = QStringLiteral("Y");
                AddFinSchAccount(sg, code3);
            }
            l3.close();
        }
    }
    SaveFinSchedule(tr, s);
}

// Checks the schedule as it stands in memory, unsaved edits included, against the level 3 codes of
// its PL_BS. Codes missing from the schedule are listed first, then those selected more than once,
// in one running numbering.
QString VerifyFinSchedule(DbTransaction &tr, const FinSchedule &s) {
    const QList<Level3Group> groups = LoadLevel3Groups(tr, s.PL_BS);
    QHash<QString, int> count;
    // Holds each selected code once, because a QHash has no defined order and the report should
    // list codes in a fixed one.
    QStringList order;
    for (const FinSchGroup &g : s.groups)
        for (const FinSchSubGroup &sg : g.subGroups)
            for (const FinSchAcct &a : sg.accounts) {
                if (!count.contains(a.PARENT_CODE))
                    order.append(a.PARENT_CODE);
                ++count[a.PARENT_CODE];
            }
    // Names are read for the whole chart, not just for this PL_BS, so a repeated code from the
    // other part still gets its name.
    QHash<QString, QString> names;
    {
        DbStatement st(tr, QStringLiteral("SELECT L3_CODE, L3_NAME FROM ACLEVEL3"));
        st.execute();
        while (st.next()) names.insert(st.value(0).toString().trimmed(), st.value(1).toString());
    }
    QStringList lines;
    auto add = [&](const QString &name, const QString &code, const QString &tail) {
        // Gives lines such as "1. Cash(1101) not selected". The three texts are filled in by a
        // single arg call, so a percent sign in an account name is not taken for a placeholder.
        lines << QStringLiteral("%1. %2(%3)%4").arg(lines.size() + 1).arg(ProperCase(name), code, tail);
    };
    for (const Level3Group &g : groups)
        if (!count.contains(g.L3_CODE.trimmed()))
            add(g.L3_NAME, g.L3_CODE.trimmed(), QStringLiteral(" not selected"));
    std::sort(order.begin(), order.end());
    for (const QString &code : order)
        if (count.value(code) > 1)
            add(names.value(code), code, QStringLiteral(" selected %1 times").arg(count.value(code)));
    if (lines.isEmpty())
        return QStringLiteral("No errors found");
    return QStringLiteral("Following error(s) found:-\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Flattens the schedule into nodes that name their parent by id, each parent ahead of its
// children. A group with one subgroup of two accounts gets ids 1, 2, 3, 4 with parents 0, 1, 2, 2.
// Account nodes carry the serials of their subgroup, and a code not in level3 gets an empty
// caption.
QList<FinSchTreeNode> FinScheduleTree(const FinSchedule &s, const QList<Level3Group> &level3) {
    QHash<QString, QString> names;
    for (const Level3Group &g : level3) names.insert(g.L3_CODE.trimmed(), g.L3_NAME);
    QList<FinSchTreeNode> nodes;
    int id = 0;
    for (const FinSchGroup &g : s.groups) {
        const int gid = ++id;
        nodes.append({gid, 0, g.GROUPNAME, g.SLNO, 0});
        for (const FinSchSubGroup &sg : g.subGroups) {
            const int sid = ++id;
            nodes.append({sid, gid, sg.SUBGROUPNAME, g.SLNO, sg.SUBSLNO});
            for (const FinSchAcct &a : sg.accounts)
                nodes.append({++id, sid, ProperCase(names.value(a.PARENT_CODE)), g.SLNO, sg.SUBSLNO});
        }
    }
    return nodes;
}

QList<FinSchedule> LoadScheduleHeaders() {
    return ReadAccounts([](DbTransaction &tr) { return LoadScheduleHeaders(tr); });
}

QList<Level3Group> LoadLevel3Groups(const QString &plBs) {
    return ReadAccounts([&](DbTransaction &tr) { return LoadLevel3Groups(tr, plBs); });
}

// Also fills level3 with the codes for the schedule's own PL_BS, which is known only once the
// header has been read.
FinSchedule LoadFinSchedule(int finSchKey, QList<Level3Group> &level3) {
    return ReadAccounts([&](DbTransaction &tr) {
        FinSchedule s = LoadFinSchedule(tr, finSchKey);
        level3 = LoadLevel3Groups(tr, s.PL_BS);
        return s;
    });
}

FinSchedule NewFinSchedule() {
    return WriteAccounts([](DbTransaction &tr) { return NewFinSchedule(tr); });
}

// The unit may run a second time after a lost link; as the details are deleted before they are
// inserted, a repeat stores the same rows.
void SaveFinSchedule(FinSchedule &schedule) {
    WriteAccounts([&](DbTransaction &tr) { SaveFinSchedule(tr, schedule); });
}

QString VerifyFinSchedule(const FinSchedule &s) {
    return ReadAccounts([&](DbTransaction &tr) { return VerifyFinSchedule(tr, s); });
}

// A repeat after a lost link starts clean, because the groups are cleared before they are rebuilt.
void CreateDefaultFinSchedule(FinSchedule &s) {
    WriteAccounts([&](DbTransaction &tr) { CreateDefaultFinSchedule(tr, s); });
}
