// Customer checks before a sale (blocked parties, overdue invoices, the credit limit), the calendar
// reminders of an attached document's expiry, and the branch-synchronisation log.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"
#include "QueryValue.h"

#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

using namespace acrules;

namespace {
// Read through QueryValue in DueDaysBlocking, where nothing but the text "Y" turns the overdue
// check on for the active company.
const QString kDueDaysBlocking =
    QStringLiteral("SELECT DUEDAYS_BLOCKING FROM COMPANY WHERE COMPANY_CODE = :C");
// Counts rows still open and past due. The balance is rounded to whole units first, so 0.40 left
// over becomes 0 and is ignored while 0.60 becomes 1 and counts. The comparison with :W is strict,
// so an invoice due on that very day is not overdue yet. Rows whose due date equals the voucher
// date are left out altogether.
const QString kOverdueInvoices = QStringLiteral(
    "SELECT COUNT(*) FROM VI_LEDGER WHERE AC_CODE = :A AND TRAN_CODE = 1 AND ROUND(BAL_AMOUNT, 0) > 0 "
    "AND CAST(DUE_DATE AS DATE) < :W AND CAST(DUE_DATE AS DATE) <> VOUCHER_DATE");
// CheckDocExpiry reads these columns by position: 0 name, 1 expiry, 2 days, 3 user. Changing their
// order breaks it without any error here. DISTINCT folds a user listed twice in the group into one
// row, and the inner join gives no rows for a document whose group has no members.
const QString kExpiryMembers = QStringLiteral(
    "SELECT DISTINCT D.ATTACH_NAME, D.EXPIRY_DATE, D.REMIND_DAYS, G.USERID FROM DOCUMENTS D "
    "JOIN GROUPDET G ON G.GROUPID = D.GROUPID WHERE D.DOC_ID = :D ORDER BY 2, 4");
const QString kDropEvents = QStringLiteral("DELETE FROM SCHEDULER WHERE DOC_ID = :D");
const QString kAddEvent = QStringLiteral(
    "INSERT INTO SCHEDULER (ID, ACID, REMINDERDATE, SSTART, FINISH, ACTUALSTART, ACTUALFINISH, CAPTION, "
    "EVENTTYPE, "
    "LABELCOLOR, SOPTION, RECURRENCEINDEX, REMINDERMINUTESBEFORESTART, STATE, USERID, DOC_ID) "
    "VALUES (GEN_ID(SCHKEY, 1), 0, :REMIND, :START, :FINISH, 40748, 40749, :CAPTION, '0', 536870912, 7, -1, "
    "15, 0, "
    ":USERID, :D)");
const QString kLocation = QStringLiteral("SELECT LOCATION_CODE FROM COMPANY WHERE COMPANY_CODE = :C");
// Shared by the count and the update, so both address the same rows. In SQL a comparison with null
// is never true, which is why the key parts have to be bound as empty texts: one null among them
// and the record would not be found again.
const QString kSyncWhere = QStringLiteral(
    " WHERE TABLE_NAME = :T AND KEYFIELD_NAME = :N1 AND KEYFIELD_VALUE = :V1 AND KEYFIELD2_NAME = :N2 "
    "AND KEYFIELD2_VALUE = :V2 AND KEYFIELD3_NAME = :N3 AND KEYFIELD3_VALUE = :V3");
const QString kSyncInsert = QStringLiteral(
    "INSERT INTO SYNCLOG (ID, LOG_TIME, LOCATION_CODE, TABLE_NAME, KEYFIELD_NAME, KEYFIELD_VALUE, "
    "KEYFIELD2_NAME, "
    "KEYFIELD2_VALUE, KEYFIELD3_NAME, KEYFIELD3_VALUE) "
    "VALUES (GEN_ID(GEN_SYNCLOG_ID, 1), :NOW, :L, :T, :N1, :V1, :N2, :V2, :N3, :V3)");
// Asks the Firebird system tables whether the column exists at all. IsSyncEnabled needs the answer
// first, because kSyncSettings names that column and would fail on a database without it.
const QString kSyncColumn = QStringLiteral(
    "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'COMPANY' AND RDB$FIELD_NAME = "
    "'SYNC_ENABLED'");
const QString kSyncSettings =
    QStringLiteral("SELECT SYNC_ENABLED, SYNC_FOLDER FROM COMPANY WHERE COMPANY_CODE = :C");

// The time of the last change per location: one column per location code, no other name is ever built.
QString updateTimeColumn(const QString &location) {
    static const QStringList columns{QStringLiteral("UPD_TIME_01"), QStringLiteral("UPD_TIME_02"),
                                     QStringLiteral("UPD_TIME_03"), QStringLiteral("UPD_TIME_04"),
                                     QStringLiteral("UPD_TIME_05")};
    // A column name cannot be bound as a parameter, so it is pasted into the SQL text and must
    // come from the fixed list. " 03 " gives UPD_TIME_03, while "3" or "06" gives an empty result
    // and the caller then leaves that column out.
    const QString wanted = QStringLiteral("UPD_TIME_") + location.trimmed();
    return columns.contains(wanted) ? wanted : QString();
}
}  // namespace

// ---- customer checks ------------------------------------------------------------------------------------

bool TdmAccounts::DueDaysBlocking(const QString &Accode) {
    if (QueryValue(AcctDataConnection(), kDueDaysBlocking, {{QStringLiteral("C"), FAC_ActiveCompCode}})
            .toString() != QLatin1String("Y"))
        return false;
    // Measured against WorkingDate and not the system clock: with a working date of 10 June, an
    // invoice due on 9 June blocks and one due on 10 June does not.
    return QueryValue(AcctDataConnection(), kOverdueInvoices,
                      {{QStringLiteral("A"), Accode}, {QStringLiteral("W"), WorkingDate}})
               .toLongLong() > 0;
}

// Refuses by throwing and accepts by returning. The checks run from overdue invoices through the
// party's restriction to the credit limit, and the first one that fails decides the message. The
// overdue check comes before the party is looked up, so it also applies to an account without
// party terms.
void TdmAccounts::ValidateCustomer(const QString &Ac_code, Currency NewAmount, Currency PrevAmount,
                                   double Conv_Rate) {
    if (DueDaysBlocking(Ac_code))
        throw InitError(QStringLiteral("This Customer is blocked due to Outstanding Invoice(s)"));
    const std::optional<PartyTerms> party = partyOf(Ac_code);
    if (!party)
        return;
    if (party->restriction == QLatin1String("Y"))
        throw InitError(QStringLiteral("Cannot make transactions for this customer/supplier."));
    // A limit of zero or less means that no limit is kept for this party, so the balance is not
    // even read.
    const Currency limit = party->limit;
    if (limit <= Currency())
        return;
    // Only the change of the amount is added, converted at the voucher's rate. With a balance of
    // 900 and an amount raised from 200 to 300 at rate 2, the result is 900 + 100 * 2 = 1100,
    // which exceeds a limit of 1000. Landing exactly on the limit is accepted.
    const Currency balance = GetCurrentBalance(Ac_code) + mulC(NewAmount - PrevAmount, Conv_Rate);
    if (balance <= limit)
        return;
    // LocalLookup decides how hard the limit is: when set, the excess stops the caller with an
    // exception; otherwise the user gets a message and the method returns as if the check had
    // passed.
    if (LocalLookup)
        throw InitError(QStringLiteral("Credit Limit exceeds for this Customer."));
    Tell(QStringLiteral("Credit Limit exceeds for this Customer!"), mtInformation);
}

// ---- document expiry ------------------------------------------------------------------------------------

// The document's events are rebuilt for every member of its group in one transaction: each member keeps
// an event of his own, and the events of other users are replaced, never added again.
void TdmAccounts::CheckDocExpiry(qint32 DocID) {
    DbTransaction tr(AcctDataConnection());
    QList<QVariantList> members;
    {
        // All rows are fetched into memory and the statement goes out of scope before the delete
        // and the inserts start.
        DbStatement st(tr, kExpiryMembers);
        st.setParam(QStringLiteral("D"), DocID);
        st.execute();
        members = st.fetchAll();
    }
    // The old events go even when no row was read or no expiry date is set, so a document that has
    // lost its date ends up without reminders.
    DbStatement drop(tr, kDropEvents);
    drop.setParam(QStringLiteral("D"), DocID);
    drop.execute();
    DbStatement add(tr, kAddEvent);
    for (const QVariantList &m : members) {
        const QDate expiry = m.value(1).toDate();
        if (!expiry.isValid())
            continue;  // no expiry date, nothing to remind of
        // The day is counted as expiry + 1 - days: an expiry on 31 March with 7 days gives 31 - 6,
        // so 25 March at 23:45.
        add.setParam(QStringLiteral("REMIND"),
                     QDateTime(expiry.addDays(1 - m.value(2).toInt()), QTime(23, 45)));
        // The event covers the whole expiry day, from its midnight to the next one.
        add.setParam(QStringLiteral("START"), QDateTime(expiry, QTime(0, 0)));
        add.setParam(QStringLiteral("FINISH"), QDateTime(expiry.addDays(1), QTime(0, 0)));
        add.setParam(QStringLiteral("CAPTION"), m.value(0));
        add.setParam(QStringLiteral("USERID"), m.value(3));
        add.setParam(QStringLiteral("D"), DocID);
        add.execute();
    }
    tr.commit();
}

// ---- branch synchronisation -----------------------------------------------------------------------------

void TdmAccounts::InsertSyncLog(const QString &TableName, const QString &KeyFieldName,
                                const QString &KeyFieldValue, const QString &KeyField2Name,
                                const QString &KeyField2Value, const QString &KeyField3Name,
                                const QString &KeyField3Value) {
    // Keeps one log record per table and key: the first change inserts it, later ones refresh its
    // time and location. The commit is inside the try, so a database error there is reported like
    // one in a statement. Exceptions other than DbError pass through unchanged.
    try {
        DbTransaction tr(AcctDataConnection());
        // The location is read once and kept in LocCode for later calls. While it stays empty,
        // each call asks again.
        if (LocCode.isEmpty()) {
            DbStatement st(tr, kLocation);
            st.setParam(QStringLiteral("C"), FAC_ActiveCompCode);
            st.execute();
            if (st.next())
                LocCode = st.value(0).toString();
            st.close();
        }
        const QVariantHash keys{{QStringLiteral("T"), TableName},       {QStringLiteral("N1"), KeyFieldName},
                                {QStringLiteral("V1"), KeyFieldValue},  {QStringLiteral("N2"), KeyField2Name},
                                {QStringLiteral("V2"), KeyField2Value}, {QStringLiteral("N3"), KeyField3Name},
                                {QStringLiteral("V3"), KeyField3Value}};
        auto bind = [&keys](DbStatement &st) {
            // Empty names and values are stored and compared as empty texts, never as nulls.
            for (auto it = keys.begin(); it != keys.end(); ++it) {
                const QString value = it.value().toString();
                st.setParam(it.key(), value.isNull() ? QStringLiteral("") : value);
            }
        };
        qint64 count = 0;
        {
            DbStatement st(tr, QStringLiteral("SELECT COUNT(*) FROM SYNCLOG") + kSyncWhere);
            bind(st);
            st.execute();
            count = st.next() ? st.value(0).toLongLong() : 0;
            st.close();
        }
        // Taken once, so that LOG_TIME and the location's own column receive the same instant.
        const QDateTime now = QDateTime::currentDateTime();
        if (count == 0) {
            DbStatement st(tr, kSyncInsert);
            bind(st);
            st.setParam(QStringLiteral("NOW"), now);
            st.setParam(QStringLiteral("L"), LocCode);
            st.execute();
        } else {
            // For location 02 the SET list ends in "LOG_TIME = :NOW, UPD_TIME_02 = :NOW". A
            // location without a column of its own refreshes LOG_TIME only.
            const QString column = updateTimeColumn(LocCode);
            DbStatement st(
                tr, QStringLiteral("UPDATE SYNCLOG SET KEYFIELD_VALUE = :V1, LOCATION_CODE = :L, "
                                   "LOG_TIME = :NOW%1")
                            .arg(column.isEmpty() ? QString() : QStringLiteral(", %1 = :NOW").arg(column)) +
                        kSyncWhere);
            bind(st);
            st.setParam(QStringLiteral("NOW"), now);
            st.setParam(QStringLiteral("L"), LocCode);
            st.execute();
        }
        tr.commit();
    } catch (const DbError &e) {
        // The caller's save is committed and stays; the missing record must not go unnoticed.
        throw EMvException(
            QStringLiteral(
                "The change is saved, but it could not be recorded for branch synchronisation.\n") +
            dbErrorText(e));
    }
}

// Besides answering, this loads SyncFolder, and does so even when synchronisation is switched off.
// If the column or the company row is missing, SyncFolder keeps its former value and the answer is
// false.
bool TdmAccounts::IsSyncEnabled() {
    if (QueryValue(AcctDataConnection(), kSyncColumn, {}).toLongLong() == 0)
        return false;
    openStatement(Gen, kSyncSettings, {{QStringLiteral("C"), FAC_ActiveCompCode}});
    // Both texts are taken out of cdsGen before it is closed, since the row is gone afterwards.
    const bool found = !cdsGen.IsEmpty();
    const QString enabled = found ? S(cdsGen, "SYNC_ENABLED") : QString();
    if (found)
        SyncFolder = S(cdsGen, "SYNC_FOLDER");
    cdsGen.Close();
    return enabled == QLatin1String("Y");
}
