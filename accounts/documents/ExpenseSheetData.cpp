/*
 * Keeps an expense sheet, a voucher whose entry lines each pair an expense account with the cash
 * or bank account that paid, and stores each such line as two TRANDET rows, a debit and a credit.
 * ATran_Code and ATran_No name the current sheet and must be set before it is opened; opening
 * reads the header and then folds the row pairs into the in-memory lines. Saving runs the other
 * way: the pending line is settled, the date and amounts are checked, the header is stamped, and
 * SaveVoucher gets a callback that rewrites the rows on its transaction. The two account lists
 * feed the lookup names and the default paying account, so they should be open before lines are
 * entered.
 */
#include "ExpenseSheetData.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

using namespace dsutil;

namespace {

const QString kHeader =
    QStringLiteral("SELECT * FROM TRANHEAD WHERE TRAN_CODE = :TRAN_CODE AND TRAN_NO = :TRAN_NO");
// The order puts an expense row directly before its paying row, which LoadExpenseLines depends on.
// It also reads the columns by position, so a change to the select list must be carried over
// there.
const QString kLines = QStringLiteral(
    "SELECT SERIAL_NO, SNO, AC_CODE, NARRATION, CHEQUE_NO, CHEQUE_DATE, AMOUNT, DEPTCODE, JOB_NO FROM "
    "TRANDET "
    "WHERE TRAN_CODE = :C AND TRAN_NO = :N ORDER BY SERIAL_NO, SNO");
const QString kDropLines = QStringLiteral("DELETE FROM TRANDET WHERE TRAN_CODE = :C AND TRAN_NO = :N");
// CHQDATE fills both the cheque date and EFFECT_DATE, and AMOUNT fills both amount columns, as the
// sheet is in the base currency at rate 1.
const QString kInsertLine = QStringLiteral(
    "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, SNO, TRAN_TYPE_ID, AC_CODE, NARRATION, DEPTCODE, "
    "JOB_NO, "
    "CHEQUE_NO, CHEQUE_DATE, EFFECT_DATE, BANK, AMOUNT, FC_AMOUNT, DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, "
    "DR_CR, "
    "TAX_CODE, RECONCILED) VALUES (:C, :N, :SERIAL, :SNO, 0, :AC, :NARR, :DEPT, :JOB, :CHQ, :CHQDATE, "
    ":CHQDATE, "
    "NULL, :AMOUNT, :AMOUNT, 0, 0, 0, :DRCR, 'N/A', 'N')");
// The places take MIN or MAX, the financial year and an optional further condition, so one text
// serves first, last, prior and next.
const QString kYearSheets =
    QStringLiteral("SELECT %1(TRAN_NO) FROM TRANHEAD WHERE TRAN_CODE = 23 AND FIN_YR_CODE = %2%3");
const QString kListed = QStringLiteral("SELECT COUNT(*) FROM CODEFIL3 WHERE TRAN_CODE = :C AND CTYPE = :K");
// CODEFIL3.AC_CODE is compared with PARENT_CODE, so the entries there name level 3 groups and the
// accounts under them are listed. Like the two fallback lists, it must return AC_CODE, AC_NAME and
// SUBGROUP_TYPE.
const QString kListedAccounts = QStringLiteral(
    "SELECT M.AC_CODE, UPPER(M.AC_NAME) AC_NAME, L3.SUBGROUP_TYPE FROM ACMASTER M "
    "JOIN ACLEVEL3 L3 ON L3.L3_CODE = M.PARENT_CODE "
    "WHERE M.AC_CODE IS NOT NULL AND M.PARENT_CODE IN "
    "(SELECT F.AC_CODE FROM CODEFIL3 F WHERE F.TRAN_CODE = 23 AND F.CTYPE = '%1') ORDER BY M.AC_CODE");
// SUBGROUP_TYPE is selected as well as filtered, because a new line's default looks for the first
// 'C' account in this list.
const QString kPayingAccounts = QStringLiteral(
    "SELECT M.AC_CODE, M.AC_NAME, L3.SUBGROUP_TYPE FROM ACMASTER M "
    "JOIN ACLEVEL3 L3 ON L3.L3_CODE = M.PARENT_CODE WHERE L3.SUBGROUP_TYPE IN ('B', 'C') ORDER BY M.AC_NAME");
// The flags tested stand on the top level of the chart of accounts, so the query climbs from the
// account through three levels of parents.
const QString kExpenseAccounts = QStringLiteral(
    "SELECT M.AC_CODE, M.AC_NAME, L3.SUBGROUP_TYPE FROM ACMASTER M "
    "JOIN ACLEVEL3 L3 ON L3.L3_CODE = M.PARENT_CODE JOIN ACLEVEL2 L2 ON L2.L2_CODE = L3.PARENT_CODE "
    "JOIN ACLEVE1 L1 ON L1.L1_CODE = L2.PARENT_CODE WHERE L1.PL_BS = 'P' AND L1.DR_CR = 'D' ORDER BY "
    "M.AC_NAME");

DbTransactionOptions readOnly() {
    return DbTransactionOptions{DbIsolation::ReadCommitted, true};
}

// Size matters for text fields; the other types leave it at 0.
FieldDef def(const char *name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = QLatin1String(name);
    d.type = type;
    d.size = size;
    return d;
}

}  // namespace

// Wires the rules to the datasets. The header has its own chain and is updated by key, while the
// lines are a plain in-memory dataset that LoadExpenseLines fills and writeLines stores.
TExpenseSheetData::TExpenseSheetData()
    : ExpHead(QStringLiteral("ExpHead"), kHeader, UpdateMode::WhereKeyOnly),
      ExpList(QStringLiteral("ExpList"), kExpenseAccounts, UpdateMode::WhereAll, DataChain::On::Direct),
      CashBankList(QStringLiteral("CashBankList"), kPayingAccounts, UpdateMode::WhereAll,
                   DataChain::On::Direct) {
    DataSet &h = cdsExpHead;
    h.OnNewRecord = [this](DataSet &ds) { cdsExpHeadNewRecord(ds); };
    // A sheet is a voucher of the ledger: one in a closed period is neither edited nor cancelled.
    h.BeforeEdit = [](DataSet &ds) { AccountsModule().CheckVoucherPeriodOpen(ds); };
    declare(h, "VOUCHER_DATE").OnValidate = [this](Field &f) { cdsExpHeadVOUCHER_DATEValidate(f); };
    h.OnReconcileError = [](DataSet &ds, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
        AccountsModule().cdsACRaiseErrorMessage(ds, e, k, a);
    };
    qryExpList.SetReadOnly(true);
    qryCashBankList.SetReadOnly(true);

    DataSet &l = cdsExpDet;
    // One record holds both accounts, Exp_Ac_Code for the expense and Ac_Code for the payment,
    // where the database has two rows.
    l.FieldDefs() << def("Tran_Code", FieldType::Integer) << def("Tran_No", FieldType::Integer)
                  << def("Serial_No", FieldType::Smallint) << def("Exp_Ac_Code", FieldType::String, 8)
                  << def("Narration", FieldType::String, 100) << def("Cheque_No", FieldType::String, 10)
                  << def("Cheque_date", FieldType::Date) << def("Ac_Code", FieldType::String, 8)
                  << def("Amount", FieldType::Currency) << def("DeptCode", FieldType::String, 10)
                  << def("Job_No", FieldType::String, 15);
    // The names are looked up by code in the account lists and are never stored with the sheet.
    l.AddLookupField(QStringLiteral("ExpenseName"), FieldType::String, 50, &qryExpList,
                     QStringLiteral("Exp_Ac_Code"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    l.AddLookupField(QStringLiteral("CashBankName"), FieldType::String, 50, &qryCashBankList,
                     QStringLiteral("Ac_Code"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    l.OnNewRecord = [this](DataSet &ds) { cdsExpDetNewRecord(ds); };
    // Runs whenever a line is posted, except during loading, where this event and the one above
    // are suspended.
    l.BeforePost = [this](DataSet &ds) { cdsExpDetBeforePost(ds); };
}

// Closes the lines before the lists their lookup fields refer to. An exception is swallowed for
// its dataset alone, since one leaving a destructor would end the program, and the remaining
// datasets are still closed.
TExpenseSheetData::~TExpenseSheetData() {
    for (DataSet *ds : {&cdsExpDet, &cdsExpHead, &qryExpList, &qryCashBankList}) {
        try {
            ds->Close();
        } catch (...) {
        }
    }
}

// ---- lists ------------------------------------------------------------------------------------------------

QString TExpenseSheetData::ExpenseSheetLookupSQL(qint16 tranCode, const QString &kind) {
    // Anything but "H" is taken as "D", so the text placed into the SQL below can be just one of
    // these two letters.
    const QString k = kind == QLatin1String("H") ? QStringLiteral("H") : QStringLiteral("D");
    bool listed = false;
    {
        DbTransaction tr(AcctDataConnection(), readOnly());
        DbStatement st(tr, kListed);
        st.setParam(QStringLiteral("C"), tranCode);
        st.setParam(QStringLiteral("K"), k);
        st.execute();
        listed = st.next() && st.value(0).toLongLong() > 0;
    }
    // A configured list for this kind replaces the general one; with none configured, the choice
    // falls back to the paying or expense accounts of the whole chart.
    if (listed)
        return kListedAccounts.arg(k);
    return k == QLatin1String("H") ? kPayingAccounts : kExpenseAccounts;
}

// The SQL is chosen anew on each call, so a changed configuration takes effect the next time the
// lists are opened.
void TExpenseSheetData::OpenLists() {
    CashBankList.sds.SetSQL(ExpenseSheetLookupSQL(ATran_Code, QStringLiteral("H")));
    ExpList.sds.SetSQL(ExpenseSheetLookupSQL(ATran_Code, QStringLiteral("D")));
    CashBankList.Reopen();
    ExpList.Reopen();
}

// ---- opening and moving -----------------------------------------------------------------------------------

qint32 TExpenseSheetData::numberQuery(const QString &sql) const {
    DbTransaction tr(AcctDataConnection(), readOnly());
    DbStatement st(tr, sql);
    st.execute();
    // MIN and MAX over no rows still return one row holding null, so the null test is what detects
    // that no sheet was found. Callers see -1.
    if (!st.next() || st.value(0).isNull())
        return -1;
    return st.value(0).toInt();
}

// Gives -1 when the active year has no sheet.
qint32 TExpenseSheetData::FirstExpenseSheetNo() const {
    return numberQuery(
        kYearSheets.arg(QStringLiteral("MIN")).arg(AccountsModule().AC_ActiveFinYrCode()).arg(QString()));
}

qint32 TExpenseSheetData::LastExpenseSheetNo() const {
    return numberQuery(
        kYearSheets.arg(QStringLiteral("MAX")).arg(AccountsModule().AC_ActiveFinYrCode()).arg(QString()));
}

// Takes the highest number below the current one and stays put at the start. With sheets 101, 105
// and 109, 105 leads to 101, and 101 leads to itself.
qint32 TExpenseSheetData::PriorExpenseSheetNo() const {
    const qint32 n = numberQuery(kYearSheets.arg(QStringLiteral("MAX"))
                                     .arg(AccountsModule().AC_ActiveFinYrCode())
                                     .arg(QStringLiteral(" AND TRAN_NO < %1").arg(ATran_No)));
    return n < 0 ? ATran_No : n;
}

// The mirror of the prior search: the lowest number above the current one, or the current one at
// the end of the year's sheets.
qint32 TExpenseSheetData::NextExpenseSheetNo() const {
    const qint32 n = numberQuery(kYearSheets.arg(QStringLiteral("MIN"))
                                     .arg(AccountsModule().AC_ActiveFinYrCode())
                                     .arg(QStringLiteral(" AND TRAN_NO > %1").arg(ATran_No)));
    return n < 0 ? ATran_No : n;
}

bool TExpenseSheetData::HasSheet() const {
    return cdsExpHead.Active() && !cdsExpHead.IsEmpty();
}

// The cast is there because the reading helper takes a non-const dataset; the field is read and
// nothing is changed.
bool TExpenseSheetData::IsCancelled() const {
    return HasSheet() && S(const_cast<DataSet &>(cdsExpHead), "TRAN_STATUS") == QLatin1String("C");
}

// The header must be open before the lines load, because LoadExpenseLines asks HasSheet. A number
// that matches no sheet leaves an empty header and empty lines, not an error.
void TExpenseSheetData::OpenExpenseSheet() {
    DataSet &h = cdsExpHead;
    h.Close();
    ExpHead.sds.SetParam(QStringLiteral("TRAN_CODE"), ATran_Code);
    ExpHead.sds.SetParam(QStringLiteral("TRAN_NO"), ATran_No);
    h.Open();
    LoadExpenseLines();
}

void TExpenseSheetData::RefreshHeader() {
    // Reopening during an edit would throw away what the user has typed, so the call does nothing
    // then.
    if (!HasSheet() || cdsExpHead.IsEditing())
        return;
    // Read before the close below, while the record can still be reached. The entry lines are left
    // as they are.
    ATran_No = F(cdsExpHead, "TRAN_NO").AsInteger();
    DataSet &h = cdsExpHead;
    h.Close();
    // the sheet shown, also one saved new (the header was opened for no sheet before its insert)
    ExpHead.sds.SetParam(QStringLiteral("TRAN_CODE"), ATran_Code);
    ExpHead.sds.SetParam(QStringLiteral("TRAN_NO"), ATran_No);
    h.Open();
}

// Closing and creating again leaves an open dataset without records, also when the previous
// sheet's lines were still in it.
void TExpenseSheetData::createLines() {
    DataSet &l = cdsExpDet;
    l.Close();
    l.CreateDataSet();
}

// Folds the stored pairs into entry lines: a row with SNO 1 posts the line being built and starts
// the next, and the row after it adds the paying account. Rows with serials 1 to 4 therefore
// become two lines.
void TExpenseSheetData::LoadExpenseLines() {
    DataSet &l = cdsExpDet;
    createLines();
    if (!HasSheet())
        return;
    ControlsOff off(l);
    // With the events active, Append would fill in the default paying account, and Post would
    // refuse a stored line whose bank month has since been closed, so such a sheet could not be
    // shown.
    EventSuspend<DataSet::Event> noDefaults(l.OnNewRecord);
    EventSuspend<DataSet::Event> noChecks(l.BeforePost);
    DbTransaction tr(AcctDataConnection(), readOnly());
    DbStatement st(tr, kLines);
    st.setParam(QStringLiteral("C"), ATran_Code);
    st.setParam(QStringLiteral("N"), ATran_No);
    st.execute();
    bool building = false;
    while (st.next()) {
        if (st.value(1).toInt() == 1) {
            if (building)
                l.Post();
            l.Append();
            building = true;
            F(l, "Tran_Code").SetAsInteger(ATran_Code);
            F(l, "Tran_No").SetAsInteger(ATran_No);
            F(l, "Serial_No").SetAsInteger(st.value(0).toInt());
            F(l, "Narration").SetAsString(st.value(3).toString());
            F(l, "Cheque_No").SetAsString(st.value(4).toString());
            if (!st.value(5).isNull())
                F(l, "Cheque_date").SetAsDateTime(st.value(5).toDateTime());
            F(l, "Amount").SetAsCurrency(Currency::fromDouble(st.value(6).toDouble()));
            F(l, "Exp_Ac_Code").SetAsString(st.value(2).toString());
            F(l, "DeptCode").SetAsString(st.value(7).toString());
            F(l, "Job_No").SetAsString(st.value(8).toString());
        } else if (building) {
            // Reached for a row whose SNO is not 1, and just after a line was begun; such a row
            // with no expense row before it is passed over.
            F(l, "Ac_Code").SetAsString(st.value(2).toString());
        }
    }
    // The loop posts a line when the next one starts, so the last line still has to be posted
    // here.
    if (building)
        l.Post();
    l.First();
}

// ---- entry
// --------------------------------------------------------------------------------------------------

void TExpenseSheetData::NewSheet() {
    // Opening for TRAN_NO -1 gives an active but empty header to append to.
    if (!cdsExpHead.Active()) {
        ExpHead.sds.SetParam(QStringLiteral("TRAN_CODE"), ATran_Code);
        ExpHead.sds.SetParam(QStringLiteral("TRAN_NO"), -1);
        cdsExpHead.Open();
    }
    // Append fires cdsExpHeadNewRecord, which numbers and fills the sheet. An exception there,
    // such as a closed period, comes out of this call.
    cdsExpHead.Append();
}

void TExpenseSheetData::cdsExpHeadNewRecord(DataSet &ds) {
    TdmAccounts &m = AccountsModule();
    // The working date is brought inside the active year: a date before its start becomes the
    // start, one after its end becomes the end. The closed period test applies to the date that
    // results, and runs before the numbers are drawn, so a refusal uses none.
    QDate date = WorkingDate;
    if (date < m.AC_TrStDate().date())
        date = m.AC_TrStDate().date();
    if (date > m.AC_TrEnDate().date())
        date = m.AC_TrEnDate().date();
    if (m.IsPeriodClosed(date))
        throw EMvException(PeriodClosedMessage);
    qint32 tranNo = 0, voucherNo = 0;
    {
        // The numbers are fetched in a transaction of their own that commits at once, so none
        // stays open while the user fills in the sheet.
        DbTransaction tr(AcctDataConnection());
        tranNo = GetGeneratorNext(tr, QStringLiteral("TRANNO"));
        voucherNo = GetNextVoucherNoDirect(tr, m.AC_ActiveFinYrCode(), ATran_Code);
        tr.commit();
    }
    createLines();  // the new sheet's lines, before its date's rules look at them
    const QDateTime day(date, QTime(0, 0));
    F(ds, "TRAN_CODE").SetAsInteger(ATran_Code);
    F(ds, "TRAN_NO").SetAsInteger(tranNo);
    F(ds, "FIN_YR_CODE").SetAsInteger(m.AC_ActiveFinYrCode());
    F(ds, "VOUCHER_NO").SetAsInteger(voucherNo);
    // Setting the date runs its validation, which goes through the paying accounts of the lines;
    // those were emptied above, so the former sheet's accounts do not count.
    F(ds, "VOUCHER_DATE").SetAsDateTime(day);
    F(ds, "DUE_DATE").SetAsDateTime(day);
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    F(ds, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
    // The header has no account of its own and its amounts stay zero; the lines carry the sheet's
    // money.
    F(ds, "AC_CODE").SetAsString(QStringLiteral("0"));
    F(ds, "CURRENCY_CODE").SetAsString(m.AC_BaseCurrency());
    F(ds, "CONV_RATE").SetAsFloat(1);
    for (const char *name : {"AMOUNT", "FC_AMOUNT"}) F(ds, name).SetAsCurrency(0);
    F(ds, "DISC_PERC").SetAsFloat(0);
    for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT", "TAX_AMOUNT"}) F(ds, name).SetAsCurrency(0);
    F(ds, "DR_CR").SetAsString(QStringLiteral("D"));
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "MODULECODE").SetAsString(QStringLiteral("A"));
    F(ds, "EDITSTATUS").SetAsString(QStringLiteral("N"));
    F(ds, "TAX_INCLUSIVE").SetAsString(QStringLiteral("N"));
    // Set last, so if an assignment above raises, ATran_No still names the former sheet.
    ATran_No = tranNo;
}

// Refuses a date in a closed period, outside the active year, or in a closed bank month of a
// paying account. The last test repeats that of cdsExpDetBeforePost, because moving the date can
// invalidate lines that were already accepted.
void TExpenseSheetData::cdsExpHeadVOUCHER_DATEValidate(Field &Sender) {
    if (Sender.IsNull())
        return;
    TdmAccounts &m = AccountsModule();
    if (m.IsPeriodClosed(Sender.AsDate()))
        throw EMvException(PeriodClosedMessage);
    if (!m.GetPeriod(Sender.AsDate()))
        throw EMvException(QStringLiteral("Date is outside the active financial year."));
    // The paying bank accounts' statements of the new date must be open.
    DataSet &l = cdsExpDet;
    if (l.Active()) {
        // Rows are read by number, so the line the user stands on does not change during
        // validation.
        Field &paying = F(l, "Ac_Code");
        for (int r = 1; r <= l.RecordCount(); ++r)
            m.checkBankMonthOpen(l.ValueAt(r, paying).toString().trimmed(), Sender.AsDate());
    }
}

void TExpenseSheetData::cdsExpDetNewRecord(DataSet &ds) {
    F(ds, "Tran_Code").SetAsInteger(ATran_Code);
    F(ds, "Tran_No").SetAsInteger(ATran_No);
    F(ds, "Amount").SetAsCurrency(0);
    DataSet &list = qryCashBankList;
    // Without an open list the line simply starts without a paying account, and
    // cdsExpDetBeforePost then demands one.
    if (!list.Active())
        return;
    // Lookups use the same list, so its position is put back after the search, also on the early
    // return.
    KeepPosition keep(list);
    for (list.First(); !list.Eof(); list.Next())
        if (S(list, "SUBGROUP_TYPE") == QLatin1String("C")) {
            // The first 'C' account in list order becomes the default. With none in the list the
            // field stays blank.
            F(ds, "Ac_Code").SetAsString(S(list, "AC_CODE"));
            return;
        }
}

// Refuses the post by raising, which leaves the line in edit for the user to complete.
void TExpenseSheetData::cdsExpDetBeforePost(DataSet &ds) {
    if (S(ds, "Exp_Ac_Code").trimmed().isEmpty())
        throw EMvException(QStringLiteral("Expense account not selected"));
    if (S(ds, "Ac_Code").trimmed().isEmpty())
        throw EMvException(QStringLiteral("Bank / Cash account not selected"));
    if (cdsExpHead.Active() && !F(cdsExpHead, "VOUCHER_DATE").IsNull())
        AccountsModule().checkBankMonthOpen(S(ds, "Ac_Code").trimmed(),
                                            F(cdsExpHead, "VOUCHER_DATE").AsDate());
}

// ---- save
// ---------------------------------------------------------------------------------------------------

void TExpenseSheetData::settlePendingLine() {
    DataSet &l = cdsExpDet;
    if (!l.IsEditing())
        return;
    // A line appended and left with nothing typed (Enter off the last one) is no line of the sheet.
    const bool empty = S(l, "Exp_Ac_Code").trimmed().isEmpty() && C(l, "Amount") == Currency() &&
                       S(l, "Narration").trimmed().isEmpty() && S(l, "Cheque_No").trimmed().isEmpty();
    // The paying account is left out of the emptiness test because a new line gets one by default.
    // An existing line that was blanked is in edit, not insert, so it is posted and refused for
    // its lack of an expense account.
    if (l.State() == DataSetState::Insert && empty)
        l.Cancel();
    else
        l.Post();
}

// Moves the cursor from line to line and leaves it on the one it refuses, so the user lands where
// the amount is needed.
void TExpenseSheetData::refuseLinesWithoutAmount() {
    DataSet &l = cdsExpDet;
    if (!l.Active())
        return;
    for (int r = 1; r <= l.RecordCount(); ++r) {
        l.SetRecNo(r);
        if (C(l, "Amount") == Currency())
            throw EMvException(
                QStringLiteral("Line %1 has no amount.\rEnter its amount or delete the line.").arg(r));
    }
}

// Replaces the stored rows as a whole instead of comparing them, so deleted and reordered lines
// need no tracking. The caller's transaction covers both the delete and the inserts; a failure
// between them must be rolled back.
void TExpenseSheetData::writeLines(DbTransaction &tr) {
    {
        DbStatement drop(tr, kDropLines);
        drop.setParam(QStringLiteral("C"), ATran_Code);
        drop.setParam(QStringLiteral("N"), ATran_No);
        drop.execute();
    }
    DataSet &l = cdsExpDet;
    DbStatement st(tr, kInsertLine);
    ControlsOff off(l);
    KeepPosition keep(l);
    int n = 0;
    for (l.First(); !l.Eof(); l.Next()) {
        ++n;
        // A blank cheque date is written as null; any other is stored at midnight.
        const QVariant cheque = F(l, "Cheque_date").IsNull()
                                    ? QVariant()
                                    : QVariant(QDateTime(F(l, "Cheque_date").AsDate(), QTime(0, 0)));
        const double amount = C(l, "Amount").toDouble();
        // Pass 0 writes the expense debit with department and job; pass 1 writes the paying credit
        // of the same amount, with those two null.
        for (int row = 0; row < 2; ++row) {
            const bool expense = row == 0;
            st.setParam(QStringLiteral("C"), ATran_Code);
            st.setParam(QStringLiteral("N"), ATran_No);
            // Line n takes serials 2n - 1 and 2n, so the third line is stored as 5 and 6. The
            // numbers follow the present order of the lines; the Serial_No loaded with a line is
            // not used.
            st.setParam(QStringLiteral("SERIAL"), expense ? 2 * n - 1 : 2 * n);
            st.setParam(QStringLiteral("SNO"), expense ? 1 : 2);
            st.setParam(QStringLiteral("AC"), S(l, expense ? "Exp_Ac_Code" : "Ac_Code"));
            st.setParam(QStringLiteral("NARR"), S(l, "Narration"));
            st.setParam(QStringLiteral("DEPT"), expense ? F(l, "DeptCode").Value() : QVariant());
            st.setParam(QStringLiteral("JOB"), expense ? F(l, "Job_No").Value() : QVariant());
            st.setParam(QStringLiteral("CHQ"), F(l, "Cheque_No").Value());
            st.setParam(QStringLiteral("CHQDATE"), cheque);
            st.setParam(QStringLiteral("AMOUNT"), amount);
            st.setParam(QStringLiteral("DRCR"), expense ? QStringLiteral("D") : QStringLiteral("C"));
            st.execute();
        }
    }
}

// Lists the ledger effect the sheet will have, for CheckChangedBankEntries. It must mirror
// writeLines, a debit and a credit per line; a change to one needs the same change in the other.
QList<TVoucherEntry> TExpenseSheetData::ledgerEntries() {
    DataSet &h = cdsExpHead;
    if (S(h, "TRAN_STATUS") == QLatin1String("C"))
        return {};  // a cancelled sheet leaves the ledger
    QList<TVoucherEntry> entries{{S(h, "AC_CODE"), S(h, "DR_CR"), C(h, "AMOUNT")}};
    DataSet &l = cdsExpDet;
    ControlsOff off(l);
    KeepPosition keep(l);
    for (l.First(); !l.Eof(); l.Next()) {
        entries.append({S(l, "Exp_Ac_Code"), QStringLiteral("D"), C(l, "Amount")});
        entries.append({S(l, "Ac_Code"), QStringLiteral("C"), C(l, "Amount")});
    }
    return entries;
}

// Saves the sheet under the given status, where "C" cancels it. Returns false when there is no
// sheet to save or SaveVoucher reports it as not saved; a broken rule raises instead, and the date
// and amount rules are tested before the header is changed.
bool TExpenseSheetData::SaveExpenseSheet(const QString &status) {
    TdmAccounts &m = AccountsModule();
    DataSet &h = cdsExpHead;
    DataSet &l = cdsExpDet;
    // A sheet just appended is in edit though it may still count as empty, so the empty test alone
    // must not turn it away.
    if (!h.Active() || (h.IsEmpty() && !h.IsEditing()))
        return false;
    settlePendingLine();
    // Cancelling is allowed even when a line has no amount.
    if (status != QLatin1String("C"))
        refuseLinesWithoutAmount();
    if (!m.GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(QStringLiteral("Date is outside the active financial year"));
    if (m.IsPeriodClosed(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(PeriodClosedMessage);
    // Read before the save, while the header still shows that it is being inserted; afterwards a
    // new sheet could no longer be told from a changed one.
    const bool isNew = h.State() == DataSetState::Insert;
    ensureEditing(h);
    F(h, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    F(h, "DUE_DATE").SetAsDateTime(F(h, "VOUCHER_DATE").AsDateTime());
    F(h, "LASTUSER").SetAsString(CurrentUserID);
    F(h, "EDITSTATUS").SetAsString(isNew ? QStringLiteral("N") : QStringLiteral("M"));
    F(h, "TRAN_STATUS").SetAsString(status);
    // The new status is already in the header, so for a cancellation ledgerEntries returns an
    // empty list and the check sees the bank entries disappear. A new sheet has no earlier entries
    // to compare.
    if (!isNew)
        m.CheckChangedBankEntries(ATran_Code, ATran_No, F(h, "VOUCHER_DATE").AsDate(), ledgerEntries());
    // SaveVoucher gets the header and lines with the callbacks; the line rows are written by
    // afterApply on the transaction it is handed, not by the in-memory dataset itself.
    TVoucherSaveRequest request;
    request.header = &h;
    request.lines = &l;
    request.remarks = MenuCaption;
    request.logEntry = [&h](bool added) {
        TVoucherLogEntry e;
        e.kind = added ? QStringLiteral("Insert") : QStringLiteral("Edit");
        e.voucherDate = e.prevVoucherDate = F(h, "VOUCHER_DATE").AsDateTime();
        return e;
    };
    // A cancelled sheet keeps its rows as they stand; the header's status takes them out of the ledger.
    if (status != QLatin1String("C") || isNew)
        request.afterApply = [this](DbTransaction &tr) { writeLines(tr); };
    const TVoucherSaveResult saved = SaveVoucher(request);
    return saved.saved();
}

void TExpenseSheetData::Undo() {
    DataSet &h = cdsExpHead;
    if (h.Active()) {
        // Cancel drops the record still being typed; CancelUpdates then drops changes that were
        // posted to the dataset but not saved.
        if (h.IsEditing())
            h.Cancel();
        h.CancelUpdates();
    }
    // After a new sheet is abandoned ATran_No still holds its unused number, so it is taken from
    // the header record that remains, or else from the last sheet of the year. With no sheet at
    // all it becomes -1, and the reopening shows an empty one.
    if (HasSheet())
        ATran_No = F(h, "TRAN_NO").AsInteger();
    else
        ATran_No = LastExpenseSheetNo();
    // The lines are not covered by CancelUpdates, so reading them from the database again is what
    // discards their changes.
    OpenExpenseSheet();
}
