// The allocation writers. SQL runs on the caller's transaction with bound values; the BILLALLO and
// UNALLOC triggers of the AC script keep both items' balances, the settled tag and the date of the latest
// allocation from the allocations themselves.
#include "DataUpdations.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

// The header declares these three constants extern, and that declaration is what gives them
// external linkage here; without it a const at file level would stay private to this file and its
// users would not link.
const QString BalanceChangedMessage = QStringLiteral(
    "The balance of an allocated bill was changed by another user.\rOpen the allocation again and save.");
const QString NegativeAllocationMessage = QStringLiteral("Cannot accept negative amount");
const QString ExchDiffAccountMessage = QStringLiteral("Exchange Difference A/c Not set!");

namespace {

// WITH LOCK makes Firebird hold the row for this transaction, so another user's allocation of the
// same item waits or fails until this save commits or rolls back.
const QString kItemBalance = QStringLiteral(
    "SELECT BAL_AMOUNT, BAL_FC_AMOUNT FROM UNALLOC WHERE TRAN_CODE = :AC AND TRAN_NO = :AN "
    "AND SERIAL_NO = :AS WITH LOCK");
// The six columns that identify an allocation: C, N, S are the allocating line and AC, AN, AS the
// allocated item. The statements below are built from this text at start-up in order of
// definition, so it must stay above them.
const QString kPairKey = QStringLiteral(
    "TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S AND ALLOC_TRAN_CODE = :AC "
    "AND ALLOC_TRAN_NO = :AN AND ALLOC_SERIAL_NO = :AS");
const QString kPairApplied =
    QStringLiteral("SELECT APPL_AMOUNT FROM BILLALLO WHERE %1 WITH LOCK").arg(kPairKey);
const QString kInsertPair = QStringLiteral(
    "INSERT INTO BILLALLO (TRAN_CODE, TRAN_NO, SERIAL_NO, ALLOC_TRAN_CODE, ALLOC_TRAN_NO, ALLOC_SERIAL_NO, "
    "AC_CODE, APPL_FC_AMOUNT, DR_CR, CONV_FACTOR, APPL_AMOUNT) "
    "VALUES (:C, :N, :S, :AC, :AN, :AS, :A, :F, :D, :R, :B)");
const QString kUpdatePair =
    QStringLiteral(
        "UPDATE BILLALLO SET APPL_AMOUNT = :B, APPL_FC_AMOUNT = :F, DR_CR = :D, CONV_FACTOR = :R WHERE %1")
        .arg(kPairKey);
const QString kDeletePair = QStringLiteral("DELETE FROM BILLALLO WHERE %1").arg(kPairKey);

const QString kItemDate = QStringLiteral(
    "UPDATE UNALLOC SET TRAN_DATE = :D WHERE TRAN_CODE = :AC AND TRAN_NO = :AN AND SERIAL_NO = :AS");

// Key of one voucher line, shared by the EXCH_DIFF statements and bound by bindLine. Like kPairKey
// it must be defined before the texts that take it in.
const QString kLineKey = QStringLiteral("TRAN_CODE = :C AND TRAN_NO = :N AND SERIAL_NO = :S");
const QString kExchDiffCount = QStringLiteral("SELECT COUNT(*) FROM EXCH_DIFF WHERE %1").arg(kLineKey);
const QString kExchDiffInsert =
    QStringLiteral("INSERT INTO EXCH_DIFF (TRAN_CODE, TRAN_NO, SERIAL_NO, AMOUNT) VALUES (:C, :N, :S, :A)");
const QString kExchDiffUpdate = QStringLiteral("UPDATE EXCH_DIFF SET AMOUNT = :A WHERE %1").arg(kLineKey);
const QString kExchDiffDelete = QStringLiteral("DELETE FROM EXCH_DIFF WHERE %1").arg(kLineKey);

// Finds the journal through the OP_ columns, which hold the key of the line it belongs to. Should
// several match, the lowest TRAN_NO is used, so repeated saves keep refreshing the same one.
const QString kFindJournal = QStringLiteral(
    "SELECT FIRST 1 TRAN_NO FROM TRANHEAD WHERE TRAN_CODE = 19 AND OP_TRAN_CODE = :C AND OP_TRAN_NO = :N "
    "AND OP_SERIAL_NO = :S AND MODULECODE = 'J' ORDER BY TRAN_NO");
// The header carries zero amounts and account '0'; the money stands in the two lines. Code 19,
// module 'J' and the OP_ columns must agree with kFindJournal, or the next save would not find
// this journal and would create a second.
const QString kInsertJournal = QStringLiteral(
    "INSERT INTO TRANHEAD (FIN_YR_CODE, TRAN_CODE, TRAN_NO, TRAN_DATE, TRAN_TYPE, TRAN_TYPE_ID, USER_ID, "
    "VOUCHER_NO, VOUCHER_DATE, AC_CODE, OP_TRAN_CODE, OP_TRAN_NO, OP_SERIAL_NO, MODULECODE, CURRENCY_CODE, "
    "CONV_RATE, AMOUNT, FC_AMOUNT, DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, TRAN_STATUS, DR_CR, NARRATION, "
    "DOC_CR_REF) VALUES (:Y, 19, :T, :TD, 'N', 0, 'SYS', :V, :VD, '0', :C, :N, :S, 'J', :CUR, 1, 0, 0, 0, 0, "
    "0, 'A', 'D', :NARR, :REF)");
const QString kDeleteJournalLines =
    QStringLiteral("DELETE FROM TRANDET WHERE TRAN_CODE = 19 AND TRAN_NO = :T");
const QString kMoveJournal =
    QStringLiteral("UPDATE TRANHEAD SET VOUCHER_DATE = :VD WHERE TRAN_CODE = 19 AND TRAN_NO = :T");
const QString kExchDiffAccount = QStringLiteral("SELECT FIRST 1 EXCH_DIFF_ACCODE FROM DEFA_AC");
// M fills both AMOUNT and FC_AMOUNT, because the journal is kept in the base currency at rate 1.
const QString kInsertJournalLine = QStringLiteral(
    "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, "
    "DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, NARRATION) VALUES (:C, :T, :S, 0, :A, :M, :M, :D, 0, 0, 0, "
    ":NARR)");

// Sets the parameters named in kPairKey and nothing else; the insert and the update add their
// amounts, side and rate themselves.
void bindPair(DbStatement &st, qint32 tranCode, qint32 tranNo, qint32 serialNo, qint32 allocCode,
              qint32 allocNo, qint32 allocSerial) {
    st.setParam(QStringLiteral("C"), tranCode);
    st.setParam(QStringLiteral("N"), tranNo);
    st.setParam(QStringLiteral("S"), serialNo);
    st.setParam(QStringLiteral("AC"), allocCode);
    st.setParam(QStringLiteral("AN"), allocNo);
    st.setParam(QStringLiteral("AS"), allocSerial);
}

// Serves the EXCH_DIFF statements as well as kFindJournal and kInsertJournal, where the same three
// names stand for the OP_ columns.
void bindLine(DbStatement &st, qint32 tranCode, qint32 tranNo, qint32 serialNo) {
    st.setParam(QStringLiteral("C"), tranCode);
    st.setParam(QStringLiteral("N"), tranNo);
    st.setParam(QStringLiteral("S"), serialNo);
}

// A null amount reads as zero, so the comparisons with the caller's basis need no separate null
// case.
Currency money(const DbStatement &st, int column) {
    return st.isNull(column) ? Currency() : Currency::fromDouble(st.value(column).toDouble());
}

QString narrationOf(const QString &voucherText) {
    return QStringLiteral("Exchange Difference (") + voucherText + QLatin1Char(')');
}

// Both halves name the other voucher's own ledger line of the account, so each allocation is one row.
const QString kAllocations = QStringLiteral(
    "SELECT B.ALLOC_TRAN_CODE AS O_CODE, B.ALLOC_TRAN_NO AS O_NO, B.ALLOC_SERIAL_NO AS O_SERIAL, "
    "L.TRAN_ABBREV, L.VOUCHER_NO, L.VOUCHER_DATE, L.CURRENCY_CODE, L.CONV_RATE, B.APPL_FC_AMOUNT, "
    "B.APPL_AMOUNT FROM BILLALLO B JOIN VI_LEDGER L ON L.TRAN_CODE = B.ALLOC_TRAN_CODE "
    "AND L.TRAN_NO = B.ALLOC_TRAN_NO AND L.UNALLOCSLNO = B.ALLOC_SERIAL_NO AND L.AC_CODE = B.AC_CODE "
    "WHERE B.TRAN_CODE = :C AND B.TRAN_NO = :N AND B.SERIAL_NO = :S AND B.AC_CODE = :A "
    "UNION "
    "SELECT B.TRAN_CODE, B.TRAN_NO, B.SERIAL_NO, L.TRAN_ABBREV, L.VOUCHER_NO, L.VOUCHER_DATE, "
    "L.CURRENCY_CODE, L.CONV_RATE, B.APPL_FC_AMOUNT, B.APPL_AMOUNT FROM BILLALLO B JOIN VI_LEDGER L "
    "ON L.TRAN_CODE = B.TRAN_CODE AND L.TRAN_NO = B.TRAN_NO AND L.UNALLOCSLNO = B.SERIAL_NO "
    "AND L.AC_CODE = B.AC_CODE "
    "WHERE B.ALLOC_TRAN_CODE = :C AND B.ALLOC_TRAN_NO = :N AND B.ALLOC_SERIAL_NO = :S AND B.AC_CODE = :A "
    "ORDER BY 6, 4");
}  // namespace

// Locks and reads the item and the pair, compares both with what the caller had read, and then
// inserts, updates or deletes the BILLALLO row. BalAmount and BalFcAmount serve the below-zero
// test; no statement here writes them, since the triggers derive the balances from the
// allocations. A refusal comes before the first write.
void SaveBillAllocation(DbTransaction &tr, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                        qint32 AllocTranCode, qint32 AllocTranNo, qint32 AllocSerialNo, const QString &AcCode,
                        Currency ApplAmount, Currency ApplFcAmount, const QString &DrCr, Currency BalAmount,
                        Currency BalFcAmount, double ConvFactor, const QDateTime &TranDate,
                        const AllocationBasis &basis) {
    if (ApplAmount < Currency() || ApplFcAmount < Currency())
        throw EMvException(NegativeAllocationMessage);

    // Both rows are locked until the save ends, so nothing moves between this reading and the writes.
    bool itemExists = false;
    // With no UNALLOC row for the item these stay zero and itemExists stays false, which skips the
    // balance comparison altogether.
    Currency itemBal, itemBalFc;
    {
        DbStatement st(tr, kItemBalance);
        st.setParam(QStringLiteral("AC"), AllocTranCode);
        st.setParam(QStringLiteral("AN"), AllocTranNo);
        st.setParam(QStringLiteral("AS"), AllocSerialNo);
        st.execute();
        if (st.next()) {
            itemExists = true;
            itemBal = money(st, 0);
            itemBalFc = money(st, 1);
            st.close();
        }
    }
    // Kept apart from the amount because a row holding zero or null also reads as zero: whether
    // the row exists, not its amount, decides between insert and update. Without a row pairApplied
    // is zero, which meets the zero basis of a pair that was new when loaded.
    bool pairExists = false;
    Currency pairApplied;
    {
        DbStatement st(tr, kPairApplied);
        bindPair(st, TranCode, TranNo, SerialNo, AllocTranCode, AllocTranNo, AllocSerialNo);
        st.execute();
        if (st.next()) {
            pairExists = true;
            pairApplied = money(st, 0);
            st.close();
        }
    }
    // Another user changed this very pair: the caller's figures rest on an allocation that is gone.
    if (pairApplied != basis.applAmount)
        throw EMvException(BalanceChangedMessage);
    // Another voucher settled part of the item meanwhile: the caller's balance moves with it.
    if (itemExists && (itemBal != basis.balAmount || itemBalFc != basis.balFcAmount)) {
        // The caller's balance moves by what others changed since the reading. Example: read 100,
        // applied 30, so BalAmount is 70; another voucher settled 50 meanwhile, so itemBal is 50
        // and the result is 70 + (50 - 100) = 20, which passes. Had it settled 80, the result
        // would be -10 and the save is refused.
        BalAmount += itemBal - basis.balAmount;
        BalFcAmount += itemBalFc - basis.balFcAmount;
        if (BalAmount < Currency() || BalFcAmount < Currency())
            throw EMvException(BalanceChangedMessage);
    }

    if (!pairExists) {
        // The applied FC amount alone selects the action here and in the branches below; a new
        // pair with zero FC writes no row.
        if (ApplFcAmount > Currency()) {
            DbStatement st(tr, kInsertPair);
            bindPair(st, TranCode, TranNo, SerialNo, AllocTranCode, AllocTranNo, AllocSerialNo);
            st.setParam(QStringLiteral("A"), AcCode);
            st.setParam(QStringLiteral("F"), ApplFcAmount.toDouble());
            st.setParam(QStringLiteral("D"), DrCr);
            st.setParam(QStringLiteral("R"), ConvFactor);
            st.setParam(QStringLiteral("B"), ApplAmount.toDouble());
            st.execute();
        }
    } else if (ApplFcAmount != Currency()) {
        DbStatement st(tr, kUpdatePair);
        bindPair(st, TranCode, TranNo, SerialNo, AllocTranCode, AllocTranNo, AllocSerialNo);
        st.setParam(QStringLiteral("F"), ApplFcAmount.toDouble());
        st.setParam(QStringLiteral("D"), DrCr);
        st.setParam(QStringLiteral("R"), ConvFactor);
        st.setParam(QStringLiteral("B"), ApplAmount.toDouble());
        st.execute();
    } else {
        DbStatement st(tr, kDeletePair);
        bindPair(st, TranCode, TranNo, SerialNo, AllocTranCode, AllocTranNo, AllocSerialNo);
        st.execute();
    }
    // Both items now hold what their allocations leave open (the open-item trigger counts them); the
    // settled one takes the date of this allocation.
    DbStatement st(tr, kItemDate);
    // Runs after the pair is written, whichever branch was taken. For an item with no UNALLOC row
    // the update matches nothing and raises nothing.
    st.setParam(QStringLiteral("AC"), AllocTranCode);
    st.setParam(QStringLiteral("AN"), AllocTranNo);
    st.setParam(QStringLiteral("AS"), AllocSerialNo);
    st.setParam(QStringLiteral("D"), TranDate);
    st.execute();
}

// Counts the line's EXCH_DIFF rows to choose the statement, then passes the same amount on to the
// journal, so the table and the voucher move in one transaction.
void SaveExchangeDifference(DbTransaction &tr, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                            const QString &VoucherText, const QDateTime &VoucherDate, const QString &AcCode,
                            Currency Amount, const QString &LineDrCr) {
    qint64 rows = 0;
    {
        DbStatement st(tr, kExchDiffCount);
        bindLine(st, TranCode, TranNo, SerialNo);
        st.execute();
        if (st.next())
            rows = st.value(0).toLongLong();
        st.close();
    }
    const bool zero = Amount == Currency();
    // No row and a zero amount needs no statement. Otherwise no row means insert, a row with a
    // zero amount means delete, and a row with another amount means update.
    if (rows > 0 || !zero) {
        DbStatement st(tr, rows == 0 ? kExchDiffInsert : zero ? kExchDiffDelete : kExchDiffUpdate);
        bindLine(st, TranCode, TranNo, SerialNo);
        // The delete text has no parameter A, so the amount is bound for the insert and the update
        // alone.
        if (!zero)
            st.setParam(QStringLiteral("A"), Amount.toDouble());
        st.execute();
    }
    // Called for a zero amount too, because a journal from an earlier save must then be brought
    // down to zero lines.
    PostExchangeDifferenceVoucher(tr, TranCode, TranNo, SerialNo, VoucherText, VoucherDate, AcCode, Amount,
                                  LineDrCr);
}

void PostExchangeDifferenceVoucher(DbTransaction &tr, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                                   const QString &VoucherText, const QDateTime &VoucherDate,
                                   const QString &AcCode, Currency Amount, const QString &LineDrCr) {
    // Stays 0 when the line has no journal yet, which is what selects creation over refresh below.
    qint32 journal = 0;
    {
        DbStatement st(tr, kFindJournal);
        bindLine(st, TranCode, TranNo, SerialNo);
        st.execute();
        if (st.next()) {
            journal = st.value(0).toInt();
            st.close();
        }
    }
    if (journal == 0) {
        // A line that never had a difference gets no journal, and no transaction or voucher number
        // is drawn for it.
        if (Amount == Currency())
            return;
        const qint32 year = CurrentFinYrCode;
        journal = GetGeneratorNext(tr, QStringLiteral("TRANNO"));
        // The journal goes in with a stand-in number of its own and is numbered by the claim, which a lost
        // race makes the whole save run again.
        DbStatement st(tr, kInsertJournal);
        bindLine(st, TranCode, TranNo, SerialNo);
        st.setParam(QStringLiteral("Y"), year);
        st.setParam(QStringLiteral("T"), journal);
        st.setParam(QStringLiteral("TD"), QDateTime(QDate::currentDate(), QTime(0, 0)));
        st.setParam(QStringLiteral("V"), -journal);
        st.setParam(QStringLiteral("VD"), VoucherDate);
        // Without the accounts data module the currency is written as an empty text instead of
        // dereferencing a null pointer.
        st.setParam(QStringLiteral("CUR"), dmAccounts ? dmAccounts->AC_BaseCurrency() : QString());
        st.setParam(QStringLiteral("NARR"), narrationOf(VoucherText));
        // The reference keeps the first 20 characters of the voucher text, while the narration
        // takes it whole.
        st.setParam(QStringLiteral("REF"), VoucherText.left(20));
        st.execute();
        ClaimNextVoucherNo(tr, year, 19, journal, NumberingCaller::Accounts);
    } else {
        // An existing journal keeps its TRAN_NO, voucher number and header texts. Its old lines
        // must go first, because the new ones use serials 1 and 2 again.
        DbStatement del(tr, kDeleteJournalLines);
        del.setParam(QStringLiteral("T"), journal);
        del.execute();
        DbStatement move(tr, kMoveJournal);
        move.setParam(QStringLiteral("T"), journal);
        move.setParam(QStringLiteral("VD"), VoucherDate);
        move.execute();
    }
    // Reached by both branches, so a refreshed journal with a zero amount ends with two zero lines
    // rather than none.
    AddExchangeDifferenceLines(tr, 19, journal, VoucherText, AcCode, Amount, LineDrCr);
}

// Writes the party line as serial 1 and the exchange difference line as serial 2, with equal
// amounts on opposite sides, so the journal balances whatever the sign.
void AddExchangeDifferenceLines(DbTransaction &tr, qint32 TranCode, qint32 TranNo, const QString &VoucherText,
                                const QString &AcCode, Currency Amount, const QString &LineDrCr) {
    QString exchAccount;
    {
        DbStatement st(tr, kExchDiffAccount);
        st.execute();
        if (st.next()) {
            exchAccount = st.value(0).toString().trimmed();
            st.close();
        }
    }
    // A blank account counts as not set. By now the caller may have inserted the journal header or
    // deleted its old lines, so this exception must lead to a rollback.
    if (exchAccount.isEmpty())
        throw EMvException(ExchDiffAccountMessage);
    const bool positive = Amount >= Currency();
    // Any side other than "C" counts as debit.
    const bool lineDebit = LineDrCr != QLatin1String("C");
    // Example with a debit line: 12.50 debits the party and credits the exchange account by 12.50;
    // -12.50 credits the party and debits the exchange account. The sign is spent here, and the
    // amount is written as a magnitude.
    const bool partyDebit = positive ? lineDebit : !lineDebit;
    const double magnitude = (positive ? Amount : -Amount).toDouble();
    // One statement runs twice, with its parameters set again on each pass.
    DbStatement st(tr, kInsertJournalLine);
    const struct {
        int serial;
        QString account;
        bool debit;
    } lines[] = {{1, AcCode, partyDebit}, {2, exchAccount, !partyDebit}};
    for (const auto &line : lines) {
        st.setParam(QStringLiteral("C"), TranCode);
        st.setParam(QStringLiteral("T"), TranNo);
        st.setParam(QStringLiteral("S"), line.serial);
        st.setParam(QStringLiteral("A"), line.account);
        st.setParam(QStringLiteral("M"), magnitude);
        st.setParam(QStringLiteral("D"), line.debit ? QStringLiteral("D") : QStringLiteral("C"));
        st.setParam(QStringLiteral("NARR"), narrationOf(VoucherText));
        st.execute();
    }
}

// The list is closed before its SQL and parameters are replaced, then left open for the caller.
// The four parameters are set once although both halves of the UNION use them.
void OpenPreviousAllocations(DataChain &list, qint32 TranCode, qint32 TranNo, qint32 SerialNo,
                             const QString &AcCode) {
    list.cds.Close();
    list.sds.SetSQL(kAllocations);
    list.sds.SetParam(QStringLiteral("C"), TranCode);
    list.sds.SetParam(QStringLiteral("N"), TranNo);
    list.sds.SetParam(QStringLiteral("S"), SerialNo);
    list.sds.SetParam(QStringLiteral("A"), AcCode);
    list.cds.Open();
}
