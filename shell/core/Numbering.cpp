#include "shell/core/Numbering.h"

#include "shell/core/GlobalVars.h"
#include "shell/core/SaveRetry.h"

const QString VoucherNoTakenMessage =
    QStringLiteral("Voucher No already allocated to another user.\rSave again!!");
const QString VoucherNoUpdationFailedMessage = QStringLiteral("Voucher No Updation Failed");

namespace {

const QString SelectCounter =
    QStringLiteral("SELECT VR_NO FROM TRANNO WHERE FIN_YR_CODE = :YEAR AND TRAN_CODE = :CODE");
const QString InsertCounter =
    QStringLiteral("INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (:YEAR, :CODE, 0, 0)");
// A counter left NULL has handed out nothing yet: it counts as 0.
const QString ClaimCounter = QStringLiteral(
    "UPDATE TRANNO SET VR_NO = :CLAIMED WHERE FIN_YR_CODE = :YEAR AND TRAN_CODE = :CODE "
    "AND COALESCE(VR_NO, 0) = :CLAIMED - 1");

const QString ClaimNextCounter =
    QStringLiteral("EXECUTE PROCEDURE PROC_CLAIM_VOUCHER_NO(:YEAR, :CODE, :KEY)");

[[noreturn]] void lostRace(NumberingCaller caller) {
    if (caller == NumberingCaller::Accounts)
        throw RaceLostError<EMvException>(VoucherNoTakenMessage);
    throw RaceLostError<InitError>(VoucherNoUpdationFailedMessage);
}

// The counter row (year, code) with 0, committed at once; a row that another user created meanwhile
// serves as well.
void createCounter(DbTransaction &tr, qint32 finYrCode, qint32 tranCode) {
    DbTransaction own(tr.connection(), tr.options());
    try {
        DbStatement ins(own, InsertCounter);
        ins.setParam(QStringLiteral("YEAR"), finYrCode);
        ins.setParam(QStringLiteral("CODE"), tranCode);
        ins.execute();
        own.commit();
    } catch (const DbError &e) {
        if (!e.isUniqueViolation() && !e.isUpdateConflict())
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

}  // namespace

qint32 GetGeneratorNext(DbTransaction &tr, const QString &generator) {
    DbStatement st(tr, QStringLiteral("SELECT CAST(GEN_ID(%1, 1) AS INTEGER) AS NextNo FROM rdb$Database")
                           .arg(dbIdentifier(generator)));
    const qint64 v = singleValue(st);
    return v < 1 ? 0 : qint32(v);
}

qint32 GetGeneratorNextOn(DbTransaction &tr, const QString &generator) {
    return GetGeneratorNext(tr, generator);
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

void ClaimVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode, qint32 number,
                    NumberingCaller caller) {
    DbStatement st(tr, ClaimCounter);
    st.setParam(QStringLiteral("CLAIMED"), number);
    st.setParam(QStringLiteral("YEAR"), finYrCode);
    st.setParam(QStringLiteral("CODE"), tranCode);
    try {
        st.execute();
    } catch (const DbError &e) {
        if (e.isUpdateConflict())
            lostRace(caller);
        throw;
    }
    if (st.rowsAffected() < 1)
        lostRace(caller);
}

qint32 ClaimNextVoucherNo(DbTransaction &tr, qint32 finYrCode, qint32 tranCode, qint32 tranNo,
                          NumberingCaller caller) {
    DbStatement st(tr, ClaimNextCounter);
    st.setParam(QStringLiteral("YEAR"), finYrCode);
    st.setParam(QStringLiteral("CODE"), tranCode);
    st.setParam(QStringLiteral("KEY"), tranNo);
    for (bool created = false;; created = true) {
        try {
            st.execute();
        } catch (const DbError &e) {
            if (e.isUpdateConflict())
                lostRace(caller);
            throw;
        }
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
