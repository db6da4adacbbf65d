/*
 * This measures how many records the database reads per table and whether that cost rises as
 * documents pile up. tableReads() takes the running counters, mark() stores them with a document
 * count, and the difference of two neighbouring marks is a window. Growth is judged by comparing
 * reads per document in the first window with those in the last; windows between them play no
 * part.
 */
#include "TableReads.h"

#include "platform/db/Database.h"

#include <QStringList>

#include <algorithm>

qint64 TableReads::total() const {
    qint64 t = 0;
    for (const TableReadCount &c : byTable) t += c.total();
    return t;
}

qint64 TableReads::seq() const {
    qint64 t = 0;
    for (const TableReadCount &c : byTable) t += c.seq;
    return t;
}

TableReads TableReads::operator-(const TableReads &before) const {
    TableReads d;
    for (auto it = byTable.cbegin(); it != byTable.cend(); ++it) {
        // A table missing from the earlier reading counts as zero there, so its whole count is
        // new. A table found only in the earlier reading drops out of the result.
        const TableReadCount b = before.byTable.value(it.key());
        d.byTable.insert(it.key(), {it->seq - b.seq, it->idx - b.idx});
    }
    return d;
}

TableReads tableReads(DbConnection &db) {
    // Firebird freezes the monitoring tables at their first use in a transaction, so each reading
    // needs a transaction of its own to see current counters.
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    // System tables are left out, which also keeps this query's own reads of the monitoring tables
    // from the counts.
    DbStatement st(tr,
                   QStringLiteral("SELECT TRIM(T.MON$TABLE_NAME), SUM(R.MON$RECORD_SEQ_READS), "
                                  "SUM(R.MON$RECORD_IDX_READS) FROM MON$TABLE_STATS T "
                                  "JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                                  "WHERE T.MON$STAT_GROUP = 1 AND T.MON$TABLE_NAME NOT STARTING WITH 'RDB$' "
                                  "AND T.MON$TABLE_NAME NOT STARTING WITH 'MON$' GROUP BY 1"));
    st.execute();
    TableReads r;
    while (st.next())
        r.byTable.insert(st.value(0).toString(), {st.value(1).toLongLong(), st.value(2).toLongLong()});
    tr.commit();
    return r;
}

void ReadGrowth::mark(DbConnection &db, qint64 documents) {
    marks_.push_back({documents, tableReads(db)});
}

// Window 0 lies between marks 0 and 1, so from + 1 must be an existing mark; nothing here checks
// it.
TableReads ReadGrowth::window(int from) const {
    return marks_[from + 1].reads - marks_[from].reads;
}

qint64 ReadGrowth::documentsIn(int from) const {
    // At least 1, so that a window in which no document was added can still be divided by.
    return std::max<qint64>(1, marks_[from + 1].documents - marks_[from].documents);
}

double ReadGrowth::perDocument(int from) const {
    return double(window(from).total()) / documentsIn(from);
}

bool ReadGrowth::grown(double factor) const {
    if (windows() < 2)
        return false;
    const double first = perDocument(0), last = perDocument(windows() - 1);
    // Both tests must hold. With a factor of 1.2, a rise from 2 to 2.5 passes the ratio but not
    // the extra read, and one from 100 to 110 passes the extra read but not the ratio.
    return last > first * factor && last > first + 1;
}

QString ReadGrowth::describe() const {
    if (windows() < 1)
        return QStringLiteral("reads per document: not measured");
    const int last = windows() - 1;
    const TableReads a = window(0), b = window(last);
    const double na = double(documentsIn(0)), nb = double(documentsIn(last));
    QString text = QStringLiteral("reads per document: first window %1 (seq %2), last window %3 (seq %4)")
                       .arg(a.total() / na, 0, 'f', 1)
                       .arg(a.seq() / na, 0, 'f', 1)
                       .arg(b.total() / nb, 0, 'f', 1)
                       .arg(b.seq() / nb, 0, 'f', 1);
    QStringList grew;
    for (auto it = b.byTable.cbegin(); it != b.byTable.cend(); ++it) {
        // A table not read in the first window starts from 0, so it is listed once it exceeds one
        // read per document. The 1.2 is fixed here and does not follow the factor given to
        // grown().
        const double before = a.byTable.value(it.key()).total() / na, after = it->total() / nb;
        if (after > before * 1.2 && after > before + 1)
            grew << QStringLiteral("%1 %2 -> %3").arg(it.key()).arg(before, 0, 'f', 1).arg(after, 0, 'f', 1);
    }
    if (!grew.isEmpty())
        text += QStringLiteral("; grew: ") + grew.join(QStringLiteral(", "));
    return text;
}
