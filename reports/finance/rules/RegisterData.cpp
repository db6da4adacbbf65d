/*
 * Reads the vouchers of one transaction type into a register dataset, and supplies the smaller
 * lists and summaries around it. The Load and Build functions work inside a transaction given by
 * the caller, while the Read functions open one, call them and hand back the result. BuildRegister
 * is the involved part: it collects the ledger rows, indexes those that can take allocations,
 * fills in the allocations and only then writes the dataset. Its row values go by position and
 * must match RegisterFields.
 */
#include "reports/finance/rules/RegisterData.h"

#include "reports/finance/rules/FinRuleUtils.h"
#include "shell/core/DataChain.h"

#include <QHash>

// The administrator group, matched without regard to case, gets every enabled type that passes the
// base filter. Another group needs a rights row with both view and print, whose form number ends
// in the type's code: form 20010003 belongs to type 3.
QList<RegisterType> LoadRegisterTypes(DbTransaction &tr, const QString &groupId) {
    const bool admin = groupId.compare(QLatin1String("ADMINISTRATOR"), Qt::CaseInsensitive) == 0;
    QString sql = QStringLiteral(
        "SELECT C.TRAN_CODE, C.TRAN_ABBREV, C.TRAN_NAME_AC FROM TRANCTRL C "
        "WHERE C.ENABLED = 1 AND C.ISACTRAN = 1 AND COALESCE(TRIM(C.TRAN_NAME_AC), '') <> '' "
        "AND C.TRAN_CODE NOT IN (8, 9)");
    if (!admin)
        sql += QStringLiteral(
            " AND EXISTS (SELECT 1 FROM RIGHTS R WHERE R.PKGCODE = 'AC' AND R.FORMNO > 20000000 "
            "AND MOD(R.FORMNO, 100) = C.TRAN_CODE AND R.CANVIEW = 1 AND R.CANPRINT = 1 "
            "AND R.GROUPID = :G)");
    sql += QStringLiteral(" ORDER BY C.TRAN_CODE");
    DbStatement st(tr, sql);
    // The parameter exists only in the text built for other groups, so it is set under the same
    // condition.
    if (!admin)
        st.setParam(QStringLiteral("G"), groupId);
    st.execute();
    QList<RegisterType> types;
    while (st.next()) types.append({st.value(0).toInt(), st.value(1).toString(), st.value(2).toString()});
    return types;
}

// The order is a contract with BuildRegister: positions 0 to 12 hold the ledger columns, 13 to 32
// ten pairs of allocation fields, and 33 to 35 the user and entry date fields.
QList<FieldDef> RegisterFields() {
    QList<FieldDef> defs = {
        RuleField("TRAN_CODE", FieldType::Integer),    RuleField("TRAN_NO", FieldType::LargeInt),
        RuleField("VOUCHER_NO", FieldType::LargeInt),  RuleField("VOUCHER_DATE", FieldType::Date),
        RuleField("SERIAL_NO", FieldType::Integer),    RuleField("AC_CODE", FieldType::String, 8),
        RuleField("AC_NAME", FieldType::String, 45),   RuleField("NARRATION", FieldType::String, 100),
        RuleField("CHEQUE_NO", FieldType::String, 10), RuleField("CHEQUE_DATE", FieldType::DateTime),
        RuleField("BANK", FieldType::String, 10),      RuleField("AMOUNT", FieldType::Currency),
        RuleField("DR_CR", FieldType::String, 1)};
    for (int i = 1; i <= 10; ++i) {
        // Two digits are kept, giving INV01 to INV10 with AMT01 to AMT10 beside them.
        const QByteArray n = QByteArray::number(i).rightJustified(2, '0');
        defs.append(RuleField(("INV" + n).constData(), FieldType::LargeInt));
        defs.append(RuleField(("AMT" + n).constData(), FieldType::Currency));
    }
    defs << RuleField("LASTUSER", FieldType::String, 20) << RuleField("USER_ID", FieldType::String, 20)
         << RuleField("TRAN_DATE", FieldType::DateTime);
    return defs;
}

QString RegisterLayoutName(int tranCode) {
    if (tranCode == 3 || tranCode == 4)
        return QStringLiteral("ReceiptRegister");
    if (tranCode == 10 || tranCode == 11)
        return QStringLiteral("CreditNoteRegister");
    return QStringLiteral("InvoiceRegister");
}

// Rows are held in memory first because allocations are added to rows already read; the dataset is
// rebuilt at the end, after both queries have succeeded.
void BuildRegister(DbTransaction &tr, int tranCode, const QDate &from, const QDate &to, DataSet &out) {
    struct Row {
        QVariantList values;
        bool header = false;
        // Number of allocation pairs already filled in this row, and so the index of the next free
        // pair.
        int allocations = 0;
    };
    QList<Row> rows;
    const QList<FieldDef> defs = RegisterFields();
    {
        DbStatement st(
            tr, QStringLiteral(
                    "SELECT V.TRAN_CODE, V.TRAN_NO, V.VOUCHER_NO, V.VOUCHER_DATE, V.SERIAL_NO, V.AC_CODE, "
                    "V.AC_NAME, V.NARRATION, V.CHEQUE_NO, V.CHEQUE_DATE, V.BANK, V.AMOUNT, V.DR_CR, "
                    "H.USER_ID, H.LASTUSER, H.TRAN_DATE, V.UNALLOCSLNO FROM VI_LEDGER V "
                    "JOIN TRANHEAD H ON H.TRAN_CODE = V.TRAN_CODE AND H.TRAN_NO = V.TRAN_NO "
                    "WHERE V.TRAN_CODE = :C AND V.VOUCHER_DATE >= :F AND V.VOUCHER_DATE < :T "
                    "ORDER BY V.VOUCHER_DATE, V.VOUCHER_NO, V.SERIAL_NO"));
        st.setParam(QStringLiteral("C"), tranCode);
        BindDayRange(st, from, to);
        st.execute();
        // Shortens text to the size of its field in RegisterFields and keeps a null as a null, so
        // the two sizes have to be changed together.
        auto cut = [](const QVariant &v, int size) {
            return v.isNull() ? v : QVariant(v.toString().left(size));
        };
        while (st.next()) {
            Row r;
            // A row counts as a header entry when UNALLOCSLNO differs from its serial number; a
            // null is read as 0.
            r.header = st.value(16).toInt() != st.value(4).toInt();
            r.values = {st.value(0),
                        st.value(1),
                        st.value(2),
                        st.value(3),
                        st.value(4),
                        cut(st.value(5), 8),
                        cut(st.value(6), 45),
                        cut(st.value(7), 100),
                        cut(st.value(8), 10),
                        st.isNull(9) ? QVariant() : QVariant(st.value(9).toDate().startOfDay()),
                        cut(st.value(10), 10),
                        st.value(11),
                        st.value(12)};
            // Reserves the 20 allocation positions as nulls, so that they can be assigned by index
            // later and the closing fields land at 33.
            for (int i = 0; i < 20; ++i) r.values.append(QVariant());
            // The query returns USER_ID before LASTUSER, but the fields have LASTUSER first, hence
            // 14 before 13.
            r.values << cut(st.value(14), 20) << cut(st.value(13), 20) << st.value(15);
            rows.append(r);
        }
    }
    // The rows an allocation can land on: for receipts and payments the party's line, for the other
    // types the voucher's header entry (which carries the transaction code as its serial).
    QHash<QPair<qint64, int>, int> byKey;
    const bool lines = tranCode == 3 || tranCode == 4;
    for (int i = 0; i < rows.size(); ++i) {
        // Leaves out the kind of row that cannot take an allocation: headers when lines is true,
        // all non-header rows when it is false.
        if (rows[i].header == lines)
            continue;
        const QPair<qint64, int> key{rows[i].values[1].toLongLong(), rows[i].values[4].toInt()};
        // If two rows share a transaction and serial number, the first in voucher order receives
        // the allocations.
        if (!byKey.contains(key))
            byKey.insert(key, i);
    }
    {
        DbStatement st(
            tr, QStringLiteral(
                    "SELECT B.TRAN_NO, B.SERIAL_NO, A.VOUCHER_NO, B.APPL_AMOUNT FROM BILLALLO B "
                    "JOIN TRANHEAD A ON A.TRAN_CODE = B.ALLOC_TRAN_CODE AND A.TRAN_NO = B.ALLOC_TRAN_NO "
                    "AND A.VOUCHER_DATE < :T1 WHERE B.TRAN_CODE = :C "
                    "ORDER BY A.VOUCHER_NO, B.SERIAL_NO, A.VOUCHER_DATE"));
        st.setParam(QStringLiteral("C"), tranCode);
        // An exclusive bound at midnight after the last day: with a range ending 31 March,
        // allocations against vouchers dated 1 April or later stay out.
        st.setParam(QStringLiteral("T1"), QDateTime(to.addDays(1), QTime(0, 0)));
        st.execute();
        while (st.next()) {
            // The second part must equal the serial stored in byKey: the allocation's own serial
            // for receipts and payments, the transaction code for the header entries of other
            // types.
            const QPair<qint64, int> key{st.value(0).toLongLong(), lines ? st.value(1).toInt() : tranCode};
            const auto it = byKey.constFind(key);
            // The query is not limited to the vouchers of the register, so allocations of vouchers
            // outside the date range are expected here and passed over.
            if (it == byKey.constEnd())
                continue;
            Row &r = rows[*it];
            // A row has room for ten pairs; further allocations are left out, and as the query
            // sorts by voucher number, the lowest numbers are kept.
            if (r.allocations >= 10)
                continue;
            // The third allocation finds the count at 2 and goes to positions 17 and 18, which are
            // INV03 and AMT03.
            r.values[13 + 2 * r.allocations] = st.value(2);
            r.values[14 + 2 * r.allocations] = st.value(3);
            ++r.allocations;
        }
    }
    RecreateRows(out, defs);
    for (const Row &r : rows) out.AppendRecord(r.values);
    out.SetIndexFieldNames(QStringLiteral("VOUCHER_DATE;VOUCHER_NO"));
    out.First();
}

// The left joins keep a group whose parent levels are not found; its DR_CR then comes back as an
// empty string.
QList<AccountGroup> LoadAccountGroups(DbTransaction &tr) {
    DbStatement st(tr,
                   QStringLiteral("SELECT L3.L3_NAME, L3.L3_CODE, L1.DR_CR FROM ACLEVEL3 L3 "
                                  "LEFT JOIN ACLEVEL2 L2 ON L2.L2_CODE = L3.PARENT_CODE "
                                  "LEFT JOIN ACLEVE1 L1 ON L1.L1_CODE = L2.PARENT_CODE ORDER BY L3.L3_NAME"));
    st.execute();
    QList<AccountGroup> groups;
    while (st.next()) groups.append({st.value(0).toString(), st.value(1).toString(), st.value(2).toString()});
    return groups;
}

// Gives one row per day and account with the net of amount less discount, debits positive. A
// credit of 100 with a discount of 5 sums to -95, which creditSide turns into 95. Days without
// entries give no row.
QList<DailyRow> BuildDailySummary(DbTransaction &tr, const QString &groupCode, bool creditSide,
                                  const QDate &from, const QDate &to) {
    DbStatement st(
        tr,
        QStringLiteral(
            "SELECT V.VOUCHER_DATE, V.AC_CODE, V.AC_NAME, "
            "SUM((COALESCE(V.AMOUNT, 0) - COALESCE(V.DISC_AMOUNT, 0)) * IIF(V.DR_CR = 'D', 1, -1)) "
            "FROM VI_LEDGER V WHERE V.PARENT_CODE = :P AND V.VOUCHER_DATE >= :F AND V.VOUCHER_DATE < :T "
            "GROUP BY V.VOUCHER_DATE, V.AC_CODE, V.AC_NAME ORDER BY V.VOUCHER_DATE, V.AC_CODE, V.AC_NAME"));
    st.setParam(QStringLiteral("P"), groupCode);
    BindDayRange(st, from, to);
    st.execute();
    QList<DailyRow> rows;
    while (st.next()) {
        const double amount = st.value(3).toDouble();
        rows.append({st.value(0).toDate(), st.value(1).toString(), st.value(2).toString(),
                     creditSide ? -amount : amount});
    }
    return rows;
}

// The counts are subqueries, so a type without vouchers in the range still has its row. NULLIF
// turns a count of 0 into null, and the values stay variants to carry that null to the caller.
QList<TranStatisticsRow> BuildTranStatistics(DbTransaction &tr, const QDate &from, const QDate &to) {
    DbStatement st(
        tr, QStringLiteral(
                "SELECT C.TRAN_ABBREV, C.TRAN_NAME_AC, "
                "(SELECT NULLIF(COUNT(*), 0) FROM TRANHEAD H WHERE H.TRAN_CODE = C.TRAN_CODE "
                "AND H.TRAN_STATUS = 'A' AND H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T), "
                "(SELECT NULLIF(COUNT(*), 0) FROM TRANHEAD H WHERE H.TRAN_CODE = C.TRAN_CODE "
                "AND H.TRAN_STATUS = 'C' AND H.VOUCHER_DATE >= :F AND H.VOUCHER_DATE < :T) "
                "FROM TRANCTRL C WHERE C.TRAN_CODE <> 0 AND C.ISACTRAN = 1 AND C.TRAN_CODE NOT IN (6, 8, 9) "
                "ORDER BY C.TRAN_CODE"));
    BindDayRange(st, from, to);
    st.execute();
    QList<TranStatisticsRow> rows;
    while (st.next()) rows.append({st.value(0).toString(), st.value(1).toString(), st.value(2), st.value(3)});
    return rows;
}

// ---- reads of their own
// ----------------------------------------------------------------------------------

QList<RegisterType> ReadRegisterTypes(const QString &groupId) {
    // Runs on DirectConnection, unlike the other reads here, which use the accounts database.
    DbTransaction tr(DirectConnection(), {DbIsolation::ReadCommitted, true});
    QList<RegisterType> types = LoadRegisterTypes(tr, groupId);
    tr.commit();
    return types;
}

void ReadRegister(int tranCode, const QDate &from, const QDate &to, DataSet &out) {
    // The snapshot lets the ledger and allocation queries of BuildRegister see the same state of
    // the data, even if vouchers are saved between them.
    DbTransaction tr(AcctDataConnection(), {DbIsolation::Snapshot, true});
    BuildRegister(tr, tranCode, from, to, out);
    tr.commit();
}

QList<AccountGroup> ReadAccountGroups() {
    return ReadAccounts([&](DbTransaction &tr) { return LoadAccountGroups(tr); });
}

QList<DailyRow> ReadDailySummary(const QString &groupCode, bool creditSide, const QDate &from,
                                 const QDate &to) {
    return ReadAccountsSnapshot(
        [&](DbTransaction &tr) { return BuildDailySummary(tr, groupCode, creditSide, from, to); });
}

QList<TranStatisticsRow> ReadTranStatistics(const QDate &from, const QDate &to) {
    return ReadAccountsSnapshot([&](DbTransaction &tr) { return BuildTranStatistics(tr, from, to); });
}
