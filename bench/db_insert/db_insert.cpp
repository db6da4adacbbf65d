// Parameterised inserts through the access layer against the bare client API.
// Workload: 100,000 rows of 10 columns (INTEGER, VARCHAR(20), VARCHAR(60), DOUBLE PRECISION,
// NUMERIC(15,2), DATE, TIMESTAMP, SMALLINT, VARCHAR(100), BIGINT) inserted in one transaction into an
// embedded database, statement prepared once. Each side runs three times into its own table; the best
// time of each counts. Prints both figures and "ratio: <layer / bare>".

#include "platform/db/Database.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>

#include <cstdio>
#include <cstring>

using namespace Firebird;

namespace {

// Times the same rows inserted by two routes into one scratch database. viaLayer goes through
// DbTransaction and DbStatement on the connection main opened, while viaBareApi opens its own
// attachment by path and fills one message buffer that it executes for each row. main creates
// every table first, then runs the two in turn each round and keeps the lowest time of each. Both
// return seconds from the start of the transaction to the end of its commit, so their ratio
// compares like with like.
constexpr int kRows = 100000;
constexpr int kRounds = 3;

const char *kTable =
    "CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(20), NAME VARCHAR(60), QTY DOUBLE "
    "PRECISION,"
    " AMOUNT NUMERIC(15,2), DT DATE, TS TIMESTAMP, FLAG SMALLINT, NOTE VARCHAR(100), BIG BIGINT)";

// The clock covers starting the transaction, preparing, binding and committing. Parameters are set
// by zero-based position, so the setParam calls must follow the order of the names in the VALUES
// list.
double viaLayer(DbConnection &conn, const QString &table) {
    QElapsedTimer t;
    t.start();
    DbTransaction tr(conn);
    DbStatement ins(tr,
                    QStringLiteral("INSERT INTO %1 VALUES (:ID, :CODE, :NAME, :QTY, :AMOUNT, :DT, :TS, :FLAG,"
                                   " :NOTE, :BIG)")
                        .arg(table));
    const QDate base(2026, 1, 1);
    const QDateTime stamp(base, QTime(12, 30));
    for (int i = 0; i < kRows; ++i) {
        ins.setParam(0, i);
        ins.setParam(1, QStringLiteral("C%1").arg(i));
        ins.setParam(2, QStringLiteral("Product name %1").arg(i));
        ins.setParam(3, i * 0.5);
        ins.setParam(4, i * 1.25);
        ins.setParam(5, base.addDays(i % 365));
        ins.setParam(6, stamp);
        ins.setParam(7, i % 2);
        ins.setParam(8, QStringLiteral("note"));
        ins.setParam(9, qint64(i) * 1000);
        ins.execute();
    }
    tr.commit();
    return t.nsecsElapsed() / 1e9;
}

// CheckStatusWrapper records an error instead of throwing, so a failure goes unnoticed until this
// is called. It prints the formatted status and ends the process.
void check(CheckStatusWrapper &st) {
    if (st.getState() & IStatus::STATE_ERRORS) {
        char buf[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(buf, sizeof buf, &st);
        std::fprintf(stderr, "%s\n", buf);
        std::exit(1);
    }
}

// A VARCHAR in the message is a two-byte length followed by the bytes, with no terminator. The
// length is not compared with the column's size, so callers must pass text that fits: the longest
// name, "Product name 99999", takes 18 bytes of 60.
void putText(unsigned char *msg, IMessageMetadata *meta, CheckStatusWrapper &st, unsigned i,
             const QByteArray &s) {
    unsigned char *p = msg + meta->getOffset(&st, i);
    const quint16 len = quint16(s.size());
    std::memcpy(p, &len, 2);
    std::memcpy(p + 2, s.constData(), size_t(s.size()));
}

// Copies sizeof(T) bytes at the column's offset, so T must match the column's type in the message
// exactly; a wider type would overwrite what follows.
template <typename T>
void put(unsigned char *msg, IMessageMetadata *meta, CheckStatusWrapper &st, unsigned i, T v) {
    std::memcpy(msg + meta->getOffset(&st, i), &v, sizeof v);
}

// The same rows written straight into the message buffer of the client API.
double viaBareApi(const QString &path, const QString &table) {
    IMaster *master = fb_get_master_interface();
    IStatus *status = master->getStatus();
    CheckStatusWrapper st(status);
    IProvider *prov = master->getDispatcher();
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    // The text is sent as UTF-8 bytes, so the attachment must declare that character set.
    dpb->insertString(&st, isc_dpb_lc_ctype, "UTF8");
    const QByteArray p = path.toUtf8();
    IAttachment *att =
        prov->attachDatabase(&st, p.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    check(st);

    // Started after attaching, because viaLayer also receives a connection that is already open.
    QElapsedTimer t;
    t.start();
    ITransaction *tra = att->startTransaction(&st, 0, nullptr);
    const QByteArray sql =
        QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(table).toUtf8();
    IStatement *stmt = att->prepare(&st, tra, 0, sql.constData(), 3, 0);
    check(st);
    IMessageMetadata *meta = stmt->getInputMetadata(&st);
    std::vector<unsigned char> msg(meta->getMessageLength(&st), 0);
    unsigned char *m = msg.data();
    const unsigned count = meta->getCount(&st);
    for (unsigned i = 0; i < count; ++i)
        put<short>(m, meta, st, i, 0);  // placeholder, null flags are set below
    // The flag positions are the same for every row, so they are read once before the loop.
    std::vector<unsigned> nullOffsets(count);
    for (unsigned i = 0; i < count; ++i) nullOffsets[i] = meta->getNullOffset(&st, i);
    // The engine counts dates in days from 17 November 1858, which is Julian day 2400001; 1
    // January 2026 is 2461042 and becomes 61041.
    const ISC_DATE base = ISC_DATE(QDate(2026, 1, 1).toJulianDay() - 2400001);
    // Times are in ten-thousandths of a second: 12:30 is 45,000 s, stored as 450,000,000.
    ISC_TIMESTAMP stamp{base, ISC_TIME((12 * 3600 + 30 * 60) * 10000)};
    for (int i = 0; i < kRows; ++i) {
        // A zero flag marks the value as not null.
        for (unsigned n : nullOffsets) std::memset(m + n, 0, sizeof(short));
        put<qint32>(m, meta, st, 0, i);
        putText(m, meta, st, 1, QStringLiteral("C%1").arg(i).toUtf8());
        putText(m, meta, st, 2, QStringLiteral("Product name %1").arg(i).toUtf8());
        put<double>(m, meta, st, 3, i * 0.5);
        // NUMERIC(15,2) travels as a whole number of hundredths: row 3 writes 375, the 3.75 that
        // viaLayer passes as 3 * 1.25.
        put<qint64>(m, meta, st, 4, qint64(i) * 125);
        put<ISC_DATE>(m, meta, st, 5, ISC_DATE(base + i % 365));
        put<ISC_TIMESTAMP>(m, meta, st, 6, stamp);
        put<qint16>(m, meta, st, 7, qint16(i % 2));
        putText(m, meta, st, 8, QByteArrayLiteral("note"));
        put<qint64>(m, meta, st, 9, qint64(i) * 1000);
        stmt->execute(&st, tra, meta, m, nullptr, nullptr);
        check(st);
    }
    tra->commit(&st);
    check(st);
    // Read before the handles are released, so cleanup is not counted.
    const double secs = t.nsecsElapsed() / 1e9;
    meta->release();
    stmt->free(&st);
    att->detach(&st);
    dpb->dispose();
    status->dispose();
    return secs;
}

}  // namespace

int main() {
    const QString dir = QDir::tempPath() + QStringLiteral("/molvo-bench");
    QDir().mkpath(dir);
    DbConnectParams params;
    params.database =
        dir + QStringLiteral("/db_insert-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128));
    DbConnection conn;
    conn.create(params);
    // Each round has its own pair of tables, since every run inserts the IDs 0 to 99,999 again and
    // would break the primary key in a shared one.
    for (int r = 0; r < kRounds; ++r) {
        conn.executeImmediate(QString::fromLatin1(kTable).arg(QStringLiteral("L%1").arg(r)));
        conn.executeImmediate(QString::fromLatin1(kTable).arg(QStringLiteral("B%1").arg(r)));
    }

    double bestLayer = 1e9, bestBare = 1e9;
    for (int r = 0; r < kRounds; ++r) {
        bestLayer = std::min(bestLayer, viaLayer(conn, QStringLiteral("L%1").arg(r)));
        bestBare = std::min(bestBare, viaBareApi(params.database, QStringLiteral("B%1").arg(r)));
    }
    conn.dropDatabase();

    std::printf("workload: %d inserts of a 10-column row, one transaction, prepared once, best of %d\n",
                kRows, kRounds);
    std::printf("platform/db: %.3f s (%.2f us/row)\n", bestLayer, bestLayer * 1e6 / kRows);
    std::printf("bare client API: %.3f s (%.2f us/row)\n", bestBare, bestBare * 1e6 / kRows);
    // Above 1 means the layer took longer than the bare API.
    std::printf("ratio: %.3f\n", bestLayer / bestBare);
    return 0;
}
