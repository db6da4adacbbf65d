#include "shell/core/Numbering.h"

#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SaveRetry.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

const QString VoucherNoTakenMessage =
    QStringLiteral("Voucher No already allocated to another user.\rSave again!!");
const QString VoucherNoUpdationFailedMessage = QStringLiteral("Voucher No Updation Failed");
const QString AnotherWorkstationSavingNotice = QStringLiteral(
    "Another workstation is saving a document of this kind and holds its number.\rWaiting for it to "
    "finish... %1 s");
const QString CounterHeldMessage = QStringLiteral(
    "Another workstation has been saving a document of this kind for %1 s and still holds its number.\r"
    "Nothing was saved: save again when it has finished.");

namespace {

const QString SelectCounter =
    QStringLiteral("SELECT VR_NO FROM TRANNO WHERE FIN_YR_CODE = :YEAR AND TRAN_CODE = :CODE");
const QString InsertCounter = QStringLiteral(
    "INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (:YEAR, :CODE, 0, :START)");
const QString ClaimNextCounter =
    QStringLiteral("EXECUTE PROCEDURE PROC_CLAIM_VOUCHER_NO(:YEAR, :CODE, :KEY)");
// A counter behind the highest number the documents hold is raised to it (numbers kept as highest + 1).
const QString RaiseCounter = QStringLiteral(
    "UPDATE TRANNO SET VR_NO = :HIGHEST WHERE FIN_YR_CODE = :YEAR AND TRAN_CODE = :CODE "
    "AND COALESCE(VR_NO, 0) < :HIGHEST");
const QString CounterExists =
    QStringLiteral("SELECT 1 FROM TRANNO WHERE FIN_YR_CODE = :YEAR AND TRAN_CODE = :CODE");
const QString HighestSheetNo = QStringLiteral("SELECT MAX(SHEET_NO) FROM BANKSTHDR");
const QString HighestOpeningNo = QStringLiteral("SELECT MAX(VOUCHER_NO) FROM TRANHEAD WHERE TRAN_CODE = 0");
const QString ResetSheetCounter = QStringLiteral(
    "UPDATE TRANNO SET VR_NO = (SELECT COALESCE(MAX(SHEET_NO), 0) FROM BANKSTHDR) "
    "WHERE FIN_YR_CODE = :YEAR AND TRAN_CODE = :CODE");
// A branch counter below 1 is no counter: the document takes the company's number.
const QString ClaimBranchCounter =
    QStringLiteral("UPDATE BRANCH SET %1 = %1 + 1 WHERE BRANCH_CODE = :B AND %1 >= 1 RETURNING %1");
const QStringList BranchCounters = {QStringLiteral("QTN_REFNO"), QStringLiteral("SO_REFNO"),
                                    QStringLiteral("INV_REFNO"), QStringLiteral("DO_REFNO")};

// The refusal of a save whose counter another workstation held past the bound: not run again. The
// seconds are those the claim waited in all.
[[noreturn]] void counterHeld(NumberingCaller caller, qint64 waitedMs) {
    const QString text = CounterHeldMessage.arg(waitedMs / 1000);
    HideWaitNotice();
    if (caller == NumberingCaller::Accounts)
        throw EMvException(text);
    throw InitError(text);
}

// The counter row a claim moves, to ask whether another open save holds it: a statement reading it and
// its values.
struct CounterRow {
    QString sql;
    QVariantHash params;
};

// Whether another open transaction has changed the row and not finished: its newest version read without
// waiting. Asked before the claim waits, so the notice is up before the first wait, not after it. The look
// runs in the connection's kept look transaction: it starts no transaction of its own, whose start would
// write the database's header.
bool heldByAnother(DbTransaction &tr, const CounterRow &row) {
    DbTransaction &look = tr.connection().heldRowLook();
    try {
        DbStatement st(look, row.sql);
        for (auto it = row.params.cbegin(); it != row.params.cend(); ++it) st.setParam(it.key(), it.value());
        st.execute();
        st.next();  // the row is read (and found held) on the fetch
        st.close();
    } catch (const DbError &e) {
        if (!e.isUpdateConflict())
            throw;
        return true;
    }
    return false;
}

// A statement that moves a counter. The claim waits on the server for a counter another save holds, as
// long as the transaction's lock timeout, and takes the number after the one that save took once it lets
// go; a conflict that comes out of the statement is a counter still held when that wait ran out. A counter
// held when the claim begins puts up the notice that another workstation is saving at once; the claim
// waits again, the notice counting the seconds since the claim began, until the counter is let go or the
// policy's bound runs out (then the save is refused with the seconds it waited, and not run again). The
// engine ends a lock wait up to a second after its timeout; a wait on the server that could outlast the
// bound so (or one without a timeout) is a look without waiting every tenth of a second instead, so the
// refusal comes at the bound.
constexpr qint64 kLockWaitOvershootMs = 1000;

void failOnRace(DbTransaction &tr, DbStatement &st, NumberingCaller caller, const CounterRow &row) {
    QElapsedTimer waited;
    waited.start();
    const qint64 boundMs = qint64(SavePolicy().heldCounterWaitSec) * 1000;
    const qint64 serverWaitMs = tr.options().wait ? qint64(tr.options().lockTimeoutSec) * 1000 : 0;
    const auto notice = [&] { ShowWaitNotice(AnotherWorkstationSavingNotice.arg(waited.elapsed() / 1000)); };
    bool shown = false;
    if (heldByAnother(tr, row)) {
        notice();
        shown = true;
    }
    for (;;) {
        if (shown &&
            (serverWaitMs == 0 || boundMs - waited.elapsed() < serverWaitMs + kLockWaitOvershootMs)) {
            while (heldByAnother(tr, row)) {
                const qint64 left = boundMs - waited.elapsed();
                if (left <= 0)
                    counterHeld(caller, waited.elapsed());
                notice();
                QThread::msleep(ulong(std::min<qint64>(100, left)));
            }
        }
        try {
            st.execute();
            if (shown)
                HideWaitNotice();
            return;
        } catch (const DbError &e) {
            if (!e.isUpdateConflict())
                throw;
        }
        // The statement's own work was undone with its failure; the transaction goes on.
        if (waited.elapsed() >= boundMs)
            counterHeld(caller, waited.elapsed());
        notice();
        shown = true;
    }
}

CounterRow trannoRow(qint32 finYrCode, qint32 tranCode) {
    return {SelectCounter, {{QStringLiteral("YEAR"), finYrCode}, {QStringLiteral("CODE"), tranCode}}};
}

// The counter row (year, code) at `start`, committed at once; a row that another user created meanwhile
// serves as well.
void createCounter(DbTransaction &tr, qint32 finYrCode, qint32 tranCode, qint64 start = 0) {
    DbTransactionOptions options = tr.options();
    options.readOnly = false;  // tr may be the connection's kept read transaction
    DbTransaction own(tr.connection(), options);
    try {
        DbStatement ins(own, InsertCounter);
        ins.setParam(QStringLiteral("START"), start);
        ins.setParam(QStringLiteral("YEAR"), finYrCode);
        ins.setParam(QStringLiteral("CODE"), tranCode);
        ins.execute();
        own.commit();
    } catch (const DbError &e) {
        // A counter made meanwhile serves; one whose commit's answer was lost is there or is made again
        // by the next claim.
        if (!e.isUniqueViolation() && !e.isUpdateConflict() && !e.commitInDoubt())
            throw;
    }
}

qint64 singleValue(DbStatement &st) {
    st.execute();
    const bool found = st.next();
    const qint64 v = found && !st.isNull(0) ? st.value(0).toLongLong() : 0;
    st.close();
    return v;
}

// A generator's value as a key: 0 for none (a generator not yet moved past zero).
qint32 asKey(qint64 v) {
    return v < 1 ? 0 : qint32(v);
}

}  // namespace

qint32 GetGeneratorNext(DbTransaction &tr, const QString &generator) {
    DbStatement st(tr, QStringLiteral("SELECT CAST(GEN_ID(%1, 1) AS INTEGER) AS NextNo FROM rdb$Database")
                           .arg(dbIdentifier(generator)));
    return asKey(singleValue(st));
}

qint32 GetGeneratorNextOn(DbTransaction &tr, const QString &generator) {
    return GetGeneratorNext(tr, generator);
}

qint32 GetGeneratorNext(DbConnection &connection, const QString &generator) {
    return asKey(connection.genId(generator));
}

qint32 GetNextMaxNo(DbTransaction &tr, const QString &table, const QString &column) {
    DbStatement st(
        tr,
        QStringLiteral("SELECT MAX(%1) AS NextNo FROM %2").arg(dbIdentifier(column), dbIdentifier(table)));
    const qint64 v = singleValue(st);
    return v < 1 ? 1 : qint32(v + 1);
}

qint32 GetNextMaxNoOn(DbTransaction &tr, const QString &table, const QString &column) {
    return GetNextMaxNo(tr, table, column);
}

qint32 GetNextVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode) {
    {
        DbStatement st(tr, SelectCounter);
        st.setParam(QStringLiteral("YEAR"), finYrCode);
        st.setParam(QStringLiteral("CODE"), tranCode);
        st.execute();
        if (st.next()) {
            const qint64 last = st.isNull(0) ? 0 : st.value(0).toLongLong();
            st.close();
            return qint32(last + 1);
        }
    }
    // First document of the code in this year.
    createCounter(tr, finYrCode, tranCode);
    return 1;
}

qint32 GetNextVoucherNoDirect(DbTransaction &tr, qint32 finYrCode, qint32 tranCode) {
    return GetNextVoucherNo(tr, finYrCode, tranCode);
}

qint32 GetNextVoucherNo(DbConnection &connection, qint32 finYrCode, qint32 tranCode) {
    return RunAgainAfterLostLink(
        connection, [&] { return GetNextVoucherNo(connection.readTransaction(), finYrCode, tranCode); });
}

qint32 ClaimNextVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode, qint32 tranNo,
                          NumberingCaller caller) {
    const CounterRow counter = trannoRow(finYrCode, tranCode);
    DbStatement st(tr, ClaimNextCounter);
    st.setParam(QStringLiteral("YEAR"), finYrCode);
    st.setParam(QStringLiteral("CODE"), tranCode);
    // No key: no voucher is stamped (the procedure's updates match no row).
    st.setParam(QStringLiteral("KEY"), tranNo != 0 ? QVariant(tranNo) : QVariant());
    for (bool created = false;; created = true) {
        failOnRace(tr, st, caller, counter);
        const bool claimed = st.next() && !st.isNull(0);
        const qint64 number = claimed ? st.value(0).toLongLong() : 0;
        st.close();
        if (claimed)
            return qint32(number);
        if (created)
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("The number counter of code %1 in year %2 cannot be created")
                              .arg(tranCode)
                              .arg(finYrCode));
        createCounter(tr, finYrCode, tranCode);
    }
}

namespace {

// The next number after both the counter and the highest number the documents hold.
qint32 claimAfterHighest(DbTransaction &tr, qint32 finYrCode, qint32 tranCode, const QString &highestSql,
                         NumberingCaller caller) {
    qint64 highest = 0;
    {
        DbStatement st(tr, highestSql);
        highest = std::max<qint64>(0, singleValue(st));
    }
    bool exists = false;
    {
        DbStatement st(tr, CounterExists);
        st.setParam(QStringLiteral("YEAR"), finYrCode);
        st.setParam(QStringLiteral("CODE"), tranCode);
        st.execute();
        exists = st.next();
        st.close();
    }
    if (!exists) {
        createCounter(tr, finYrCode, tranCode, highest);
    } else if (highest > 0) {
        DbStatement st(tr, RaiseCounter);
        st.setParam(QStringLiteral("HIGHEST"), highest);
        st.setParam(QStringLiteral("YEAR"), finYrCode);
        st.setParam(QStringLiteral("CODE"), tranCode);
        const CounterRow counter = trannoRow(finYrCode, tranCode);
        failOnRace(tr, st, caller, counter);
    }
    return ClaimNextVoucherNo(tr, finYrCode, tranCode, 0, caller);
}

}  // namespace

qint32 ClaimNextBankSheetNo(DbTransaction &tr) {
    return claimAfterHighest(tr, BankSheetCounterYear, BankSheetTranCode, HighestSheetNo,
                             NumberingCaller::Accounts);
}

qint32 ClaimNextOpeningNo(DbTransaction &tr) {
    return claimAfterHighest(tr, OpeningCounterYear, 0, HighestOpeningNo, NumberingCaller::Accounts);
}

void ResetBankSheetCounter(DbTransaction &tr) {
    DbStatement st(tr, ResetSheetCounter);
    st.setParam(QStringLiteral("YEAR"), BankSheetCounterYear);
    st.setParam(QStringLiteral("CODE"), BankSheetTranCode);
    const CounterRow counter = trannoRow(BankSheetCounterYear, BankSheetTranCode);
    failOnRace(tr, st, NumberingCaller::Accounts, counter);
}

qint32 ClaimNextBranchNo(DbTransaction &tr, const QString &column, const QString &branch,
                         NumberingCaller caller) {
    const QString col = column.toUpper();
    if (!BranchCounters.contains(col))
        throw DbError(DbError::Kind::Other, QStringLiteral("%1 is not a branch counter").arg(column));
    DbStatement st(tr, ClaimBranchCounter.arg(col));
    st.setParam(QStringLiteral("B"), branch);
    const CounterRow counter{QStringLiteral("SELECT %1 FROM BRANCH WHERE BRANCH_CODE = :B").arg(col),
                             {{QStringLiteral("B"), branch}}};
    failOnRace(tr, st, caller, counter);
    const bool claimed = st.next() && !st.isNull(0);
    const qint64 number = claimed ? st.value(0).toLongLong() : 0;
    st.close();
    return qint32(number);
}
