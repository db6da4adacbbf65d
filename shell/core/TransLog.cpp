/*
 * Writes rows to the transaction log through a stored procedure, and builds the query that lists
 * them. The update functions end in writeRow, which works inside the caller's transaction and
 * leaves commit or rollback to it; WriteSystemLogEntry instead opens and commits a transaction of
 * its own. A database error during the insert becomes a false result, with its text kept for
 * LastTransLogError. A save that carries an attempt key is first looked up in the log, and
 * SaveAttemptLanded is thrown if an earlier run already wrote its row. One table of negative codes
 * names the system events for both the query and SystemLogEntryName.
 */
#include "shell/core/TransLog.h"

#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/sys/Workstation.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SaveAttempt.h"
#include "shell/core/SessionState.h"

const QString TransLogFailedMessage = QStringLiteral("Transaction log updation failed.");

namespace {

// One text per thread: it must be read on the thread that wrote the log, and before that thread's
// next write replaces or clears it.
thread_local QString lastError;

// The procedure takes its arguments by position, so the order here matters, while writeRow binds
// the values by name. A renamed placeholder must be changed in both places.
const QString ExecUpdateTransLog = QStringLiteral(
    "EXECUTE PROCEDURE UPDATETRANSLOG(:NPKGCODE, :NTRAN_CODE, :NTRAN_NO, :NTRAN_TYPE, :NVOUCHER_NO, "
    ":NVOUCHER_DATE, :NPREV_VOUCHER_DATE, :NHAC_CODE, :NPREV_HAC_CODE, :NITEM_TOTAL, :NPREV_ITEM_TOTAL, "
    ":NNET_AMOUNT, :NPREV_NET_AMOUNT, :NUSERID, :NREMARKS, :NATTEMPT_KEY, :NSLKEY)");
// The lower bound on TRAN_DATE keeps the search to rows written since the attempt was first noted,
// instead of the whole log.
const QString LoggedAttempt = QStringLiteral(
    "SELECT 1 FROM TRANSLOG WHERE TRAN_DATE >= :SINCE AND TRAN_CODE = :CODE AND TRAN_NO = :NO "
    "AND ATTEMPT_KEY = :KEY");

// The log row's key as the insert trigger makes it (the generator's value plus one), from a block of 32.
qint64 nextLogKey(DbTransaction &tr) {
    return tr.connection().nextFromBlock(tr, QStringLiteral("TRANSLOGSLKEY"), 32) + 1;
}

// Whether a log row of the document carries the attempt key already: an earlier run of its save landed.
// Only a run whose insert returned can have written one, from the earliest time such an insert returned.
bool attemptLogged(DbTransaction &tr, qint32 tranCode, qint32 tranNo, const QString &attemptKey) {
    // Without a noted insert there is nothing to find, so the answer comes without a query.
    const std::optional<QDateTime> since = LoggedSaveAttempt(attemptKey);
    if (!since)
        return false;
    DbStatement st(tr, LoggedAttempt);
    st.setParam(QStringLiteral("SINCE"), *since);
    st.setParam(QStringLiteral("CODE"), tranCode);
    st.setParam(QStringLiteral("NO"), tranNo);
    st.setParam(QStringLiteral("KEY"), attemptKey);
    st.execute();
    const bool found = st.next();
    st.close();
    return found;
}

QString workstation() {
    return WebRemoting::isActive() ? SysWorkstation::localIpAddress() : SysWorkstation::computerName();
}

// Date-time 0 of the stored form (30/12/1899) and anything before it mean "no previous value".
QVariant previousDate(const QDateTime &d) {
    // The comparison is strict, so exactly 30/12/1899 00:00 is stored as null, as is an invalid
    // date.
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return d.isValid() && d > zero ? QVariant(d) : QVariant();
}

// The common path of all log writes. It neither commits nor rolls back, so the row stands or falls
// with the caller's transaction, and a caller that gets false must decide what becomes of its own
// changes.
bool writeRow(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo, const QString &tranType,
              const QDateTime &voucherDate, const QDateTime &prevVoucherDate, const QString &account,
              const QString &prevAccount, Currency itemTotal, Currency prevItemTotal, Currency netAmount,
              Currency prevNetAmount, const QString &remarks, const QString &attemptKey = QString()) {
    // Looked up before the insert, so a repeated save does not log its document twice. It stands
    // outside the try: the exception, and a database error from the lookup itself, reach the
    // caller instead of turning into false.
    if (!attemptKey.isEmpty() && attemptLogged(tr, tranCode, tranNo, attemptKey))
        throw SaveAttemptLanded();
    try {
        DbStatement st(tr, ExecUpdateTransLog);
        st.setParam(QStringLiteral("NPKGCODE"), CurrentPkgCode);
        st.setParam(QStringLiteral("NTRAN_CODE"), tranCode);
        st.setParam(QStringLiteral("NTRAN_NO"), tranNo);
        st.setParam(QStringLiteral("NTRAN_TYPE"), tranType);
        st.setParam(QStringLiteral("NVOUCHER_NO"), voucherNo);
        st.setParam(QStringLiteral("NVOUCHER_DATE"),
                    voucherDate.isValid() ? QVariant(voucherDate) : QVariant());
        st.setParam(QStringLiteral("NPREV_VOUCHER_DATE"), previousDate(prevVoucherDate));
        st.setParam(QStringLiteral("NHAC_CODE"), account);
        st.setParam(QStringLiteral("NPREV_HAC_CODE"), prevAccount);
        // The columns are DOUBLE PRECISION: a four-decimal amount is exact there to well past 10^11.
        st.setParam(QStringLiteral("NITEM_TOTAL"), itemTotal.toDouble());
        st.setParam(QStringLiteral("NPREV_ITEM_TOTAL"), prevItemTotal.toDouble());
        st.setParam(QStringLiteral("NNET_AMOUNT"), netAmount.toDouble());
        st.setParam(QStringLiteral("NPREV_NET_AMOUNT"), prevNetAmount.toDouble());
        st.setParam(QStringLiteral("NUSERID"), CurrentUserID);
        // The cut applies to the whole text, including the workstation or module prefix the
        // callers put in front, so a long prefix shortens the remark itself.
        st.setParam(QStringLiteral("NREMARKS"), remarks.left(50));
        // Null rather than an empty text: a null never equals a key in SQL, so rows written
        // without one cannot be found by attemptLogged.
        st.setParam(QStringLiteral("NATTEMPT_KEY"), attemptKey.isEmpty() ? QVariant() : QVariant(attemptKey));
        // Drawn inside the try, so a database error while fetching the key is also reported as
        // false.
        st.setParam(QStringLiteral("NSLKEY"), nextLogKey(tr));
        st.execute();
        // The first column the procedure returns is taken as the time of the new row; it becomes
        // the SINCE bound of a later lookup.
        const QDateTime logged = st.next() ? st.value(0).toDateTime() : QDateTime();
        st.close();
        // A later look for the key starts at the row's time (at the log's beginning when none came back).
        if (!attemptKey.isEmpty())
            NoteSaveAttemptLogged(attemptKey,
                                  logged.isValid() ? logged : QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
        lastError.clear();
        return true;
    } catch (const DbError &e) {
        // Only DbError is turned into a result; other exceptions pass through and leave lastError
        // as it was.
        lastError = dbErrorText(e);
        return false;
    }
}

}  // namespace

bool UpdateTransLog(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo,
                    const QString &tranType, const QDateTime &voucherDate, const QDateTime &prevVoucherDate,
                    const QString &account, const QString &prevAccount, Currency itemTotal,
                    Currency prevItemTotal, Currency netAmount, Currency prevNetAmount,
                    const QString &remarks, const QString &attemptKey) {
    return writeRow(tr, tranCode, tranNo, voucherNo, tranType, voucherDate, prevVoucherDate, account,
                    prevAccount, itemTotal, prevItemTotal, netAmount, prevNetAmount,
                    workstation() + QStringLiteral(": ") + remarks, attemptKey);
}

// Passes no attempt key, so a repeated call is not recognised and writes another row. The fixed
// words of the remark use 14 of the 50 characters, leaving 36 for the module and computer names
// together; a long module name pushes the computer name out.
bool UpdateTransLogWithModule(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo,
                              const QString &moduleName, const QDateTime &voucherDate,
                              const QDateTime &prevVoucherDate, const QString &account,
                              const QString &prevAccount, Currency itemTotal, Currency prevItemTotal,
                              Currency netAmount, Currency prevNetAmount, const QString &tranType) {
    const QString pc = SysWorkstation::computerName();
    return writeRow(tr, tranCode, tranNo, voucherNo, tranType, voucherDate, prevVoucherDate, account,
                    prevAccount, itemTotal, prevItemTotal, netAmount, prevNetAmount,
                    QStringLiteral("Module: ") + moduleName + QStringLiteral("  PC: ") + pc);
}

// Uses the code as voucher number too: code -4 is stored as transaction code, transaction number
// and voucher number alike.
bool WriteSystemLogEntry(DbConnection &connection, qint32 code, const QString &tranType,
                         const QString &remarks) {
    return WriteSystemLogEntry(connection, code, code, tranType, remarks);
}

bool WriteSystemLogEntry(DbConnection &connection, qint32 code, qint32 voucherNo, const QString &tranType,
                         const QString &remarks) {
    // A transaction apart from any the caller has open, so the entry stays even if the caller's
    // own work is rolled back later.
    DbTransaction tr(connection);
    const QDateTime now = QDateTime::currentDateTime();
    // Both voucher dates get the same moment, and the accounts and amounts stay empty or zero, as
    // a system event has no document behind it.
    if (!UpdateTransLog(tr, code, code, voucherNo, tranType, now, now, QString(), QString(), 0, 0, 0, 0,
                        remarks))
        return false;
    // Reached only after a successful insert. It runs outside writeRow's catch, so an exception
    // raised here goes to the caller and does not set lastError.
    tr.commit();
    return true;
}

QString LastTransLogError() {
    return lastError;
}

namespace {

struct SystemEntry {
    int code;
    const char *name;
};
// The codes are matched against TRAN_CODE. TransLogQuery puts the names between single quotes
// without escaping, so a name must not contain an apostrophe.
constexpr SystemEntry kSystemEntries[] = {
    {-10, "Bank Reconciliation"},
    {-9, "Job Card"},
    {-8, "User Manager"},
    {-7, "Product Master"},
    {-6, "Report Modification"},
    {-5, "Database Restore"},
    {-4, "System Query Update"},
    {-3, "Inventory Balance Updation"},
    {-2, "Account Balance Updation"},
    {-1, "Login-Logout"},
};

// The date range is closed at both ends on the date part of the log time; the half-open form keeps the
// index on TRAN_DATE usable.
}  // namespace

// The caller binds fromdate and todate; a todate of 31 March takes in rows up to, but not
// including, midnight of 1 April. The left joins keep log rows that match no module, transaction
// type or account, with nulls in those columns. ACMASTER is joined twice, for the present and the
// previous account.
QString TransLogQuery() {
    QString names;
    for (const SystemEntry &e : kSystemEntries)
        names += QStringLiteral("when %1 then '%2' ").arg(e.code).arg(QLatin1String(e.name));
    return QStringLiteral(
               "select a.SLKEY, a.TRAN_DATE, b.MODULENAME, a.TRAN_TYPE, "
               "case a.TRAN_CODE ") +
           names +
           QStringLiteral(
               "else c.TRAN_NAME_AC end as TRAN_NAME_AC, c.TRAN_ABBREV, a.VOUCHER_NO, "
               "cast(a.VOUCHER_DATE as date) as VOUCHER_DATE, cast(a.PREV_VOUCHER_DATE as date) as "
               "PREV_VOUCHER_DATE, "
               "a.HAC_CODE as AC_CODE, d.AC_NAME, e.AC_NAME as PREV_AC_NAME, a.NET_AMOUNT, "
               "a.PREV_NET_AMOUNT, "
               "a.USERID, a.REMARKS "
               "from TRANSLOG a "
               "left join TARVEN b on b.PROGCODE = a.PKGCODE "
               "left join TRANCTRL c on c.TRAN_CODE = a.TRAN_CODE "
               "left join ACMASTER d on d.AC_CODE = a.HAC_CODE "
               "left join ACMASTER e on e.AC_CODE = a.PREV_HAC_CODE "
               "where a.TRAN_DATE >= :fromdate and a.TRAN_DATE < dateadd(1 day to cast(:todate as date)) "
               "order by a.SLKEY desc");
}

// Gives an empty text for a code outside the table, which includes every code of zero or above.
QString SystemLogEntryName(int tranCode) {
    for (const SystemEntry &e : kSystemEntries)
        if (e.code == tranCode)
            return QLatin1String(e.name);
    return {};
}
