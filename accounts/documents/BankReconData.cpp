/*
 * Keeps the monthly reconciliation of a bank account: one BANKBALANCE row per bank and month, and
 * the BANKRECON entries that set each book line against its clearing at the bank. ShowScreen leads
 * through OpenBank to OpenMonth, which loads the month row and its entries into the data sets that
 * the commands then work on. Clearing rows needs Edit first, while refreshing and deleting are
 * refused during editing. An entry counts as cleared when its BDATE is set, and the month's
 * balances are recomputed from those entries. Lock closes a month and creates the next one from
 * its closing balance.
 */
#include "BankReconData.h"

#include "BankBookLines.h"
#include "VoucherSave.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <QHash>
#include <QLocale>
#include <QSet>

#include <initializer_list>
#include <tuple>

using namespace dsutil;

// Has to be assigned before a balance is asked for; BankBookBalance throws while it is empty.
std::function<Currency(const QString &acCode, const QDate &before)> BankBookBalanceBefore;

namespace {

// A month is listed only when a period starts on the same day and its year code is not after the
// current year's. The ascending order matters: callers use Last() to reach the newest month.
const QString kPeriods = QStringLiteral(
    "select B.RECON_ID, B.AC_CODE, M.AC_NAME, B.PERIOD_FROM, B.PERIOD_TO, B.STATUS from BANKBALANCE B "
    "join ACMASTER M on M.AC_CODE = B.AC_CODE where B.AC_CODE = :AC_CODE and exists (select 1 from PERIODS P "
    "where cast(P.START_DATE as date) = B.PERIOD_FROM and P.FIN_YR_CODE <= :FIN_YR_CODE) order by "
    "B.PERIOD_FROM");
const QString kMonthRow =
    QStringLiteral("select * from BANKBALANCE where AC_CODE = :AC_CODE and PERIOD_FROM = :PERIOD_FROM");
// The month's own entries, and the earlier ones still outstanding or cleared in the month.
const QString kEntries = QStringLiteral(
    "select * from BANKRECON where AC_CODE = :AC_CODE and ((ADATE between :F and :T) or (ADATE between :S "
    "and "
    ":T and (BDATE is null or BDATE between :F and :T))) order by ADATE, TRAN_CODE, VOUCHER_NO");
// The two dates from which ReconStartDate derives the first month; either can come back null.
const QString kOpDate = QStringLiteral("select first 1 BANKRECON_OPDATE from COMPANY");
const QString kFirstLedgerDate = QStringLiteral("select min(VOUCHER_DATE) from VI_LEDGER");
const QString kLastPeriodStart = QStringLiteral(
    "select first 1 cast(START_DATE as date) from PERIODS where FIN_YR_CODE = :Y order by PERIOD desc");
// A new month starts open ('O') with a closing balance of zero, still to be entered. Every balance
// is a pair of columns, an amount without sign and its side, 'D' or 'C'.
const QString kInsertMonth = QStringLiteral(
    "insert into BANKBALANCE (AC_CODE, PERIOD_FROM, PERIOD_TO, RECON_ID, OP_BALANCE, OP_DRCR, CL_BALANCE, "
    "CL_DRCR, SYS_BALANCE, SYS_DRCR, DIF_BALANCE, DIF_DRCR, REC_BALANCE, REC_DRCR, STATUS) values (:AC, :F, "
    ":T, gen_id(RECON_ID, 1), :OP, :OPS, 0, 'D', :SYS, :SYSS, 0, 'D', 0, 'D', 'O')");
const QString kMonthExists =
    QStringLiteral("select count(*) from BANKBALANCE where AC_CODE = :AC and PERIOD_FROM = :F");
// Deleting a month: its entries and later ones, the months, the clearings made in them, and the month
// before reopened.
const QStringList kDeleteMonth = {
    QStringLiteral("delete from BANKRECON where AC_CODE = :AC and ADATE >= :F"),
    QStringLiteral("delete from BANKBALANCE where AC_CODE = :AC and PERIOD_FROM >= :F"),
    QStringLiteral("update BANKRECON set BDATE = null, BDEBIT = null, BCREDIT = null, BCHEQUE_NO = null, "
                   "BCHEQUE_DATE = null where AC_CODE = :AC and BDATE >= :F"),
    QStringLiteral("update BANKBALANCE set STATUS = 'O' where AC_CODE = :AC and PERIOD_FROM = :P"),
};

const QString kLockQuestion = QStringLiteral(
    "Do you want to Lock %1 reconciliation\nand Create new reconciliation records for next month \nfor %2? "
    "\n\n(Note: Once locked you cannot edit this recociliation.)");

QVariant scalarOf(DbConnection &db, const QString &sql, const QVariantHash &params = {}) {
    return BankQueryValue(db, sql, params);
}

// Splits a signed value over an amount column and its side column; sided() is the inverse.
// Arithmetic belongs on the signed value, since the amount column alone does not tell a debit from
// a credit.
void setSided(DataSet &ds, const char *amount, const char *side, Currency value) {
    const SidedAmount s = SidedAmount::of(value);
    F(ds, amount).SetAsCurrency(s.amount);
    F(ds, side).SetAsString(s.side);
}

Currency sided(DataSet &ds, const char *amount, const char *side) {
    return SignedAmount(C(ds, amount), S(ds, side));
}

// The separators keep different keys apart: 1, 23, 4 gives "1/23/4" and 12, 3, 4 gives "12/3/4",
// where plain joining would give 1234 for both.
QString keyOf(int code, qint64 no, int serial) {
    return QStringLiteral("%1/%2/%3").arg(code).arg(no).arg(serial);
}

}  // namespace

Currency BankBookBalance(const QString &acCode, const QDate &before) {
    if (!BankBookBalanceBefore)
        throw MolvoError(QStringLiteral("The book balance of the bank account cannot be read."));
    return BankBookBalanceBefore(acCode, before);
}

// Debit is positive: -250 becomes 250 with side "C". Zero gets side "D".
SidedAmount SidedAmount::of(Currency signedValue) {
    SidedAmount s;
    s.amount = signedValue < Currency() ? -signedValue : signedValue;
    s.side = signedValue < Currency() ? QStringLiteral("C") : QStringLiteral("D");
    return s;
}

// Any side other than "D" counts as a credit, an empty one included.
Currency SignedAmount(Currency amount, const QString &side) {
    return side == QLatin1String("D") ? amount : -amount;
}

TBankReconData::TBankReconData()
    : Bank(QStringLiteral("Bank"), BankAccountsQuery),
      Periods(QStringLiteral("Periods"), kPeriods, UpdateMode::WhereAll, DataChain::On::Direct),
      BankBalance(QStringLiteral("BankBalance"), kMonthRow, UpdateMode::WhereKeyOnly),
      Entries(QStringLiteral("BankRecon"), kEntries, UpdateMode::WhereKeyOnly),
      cdsOutstanding(QStringLiteral("cdsOutstanding")) {
    cdsBank.SetReadOnly(true);
    fdqPeriods.SetReadOnly(true);
    // The in-memory table of outstanding items. Apart from GRPHDG, its field names equal those of
    // the entries, because OpenOutstanding copies values by name; a field added to that copy list
    // is needed here too.
    for (const auto &[name, type, size] : std::initializer_list<std::tuple<const char *, FieldType, int>>{
             {"GRPHDG", FieldType::String, 30},
             {"TRAN_ABBREV", FieldType::String, 5},
             {"VOUCHER_NO", FieldType::Integer, 0},
             {"ADATE", FieldType::Date, 0},
             {"AREF_NO", FieldType::String, 20},
             {"ANARRATION", FieldType::String, 500},
             {"ACHEQUE_NO", FieldType::String, 10},
             {"ACHEQUE_DATE", FieldType::Date, 0},
             {"ADEBIT", FieldType::Float, 0},
             {"ACREDIT", FieldType::Float, 0}}) {
        FieldDef def;
        def.name = QLatin1String(name);
        def.type = type;
        def.size = size;
        cdsOutstanding.AddField(def);
    }
    fdqPeriods.AddCalcField(QStringLiteral("MonthYear"), FieldType::String, 20);
    // The C locale gives English month names whatever the user's regional settings are.
    fdqPeriods.OnCalcFields = [](DataSet &ds) {
        F(ds, "MonthYear")
            .SetAsString(QLocale::c().toString(F(ds, "PERIOD_FROM").AsDate(), QStringLiteral("MMMM yyyy")));
    };
    cdsBankRecon.AddCalcField(QStringLiteral("ReconMonth"), FieldType::String, 10);
    // Stays empty for an entry not yet cleared, so a filled month also shows that the row has a
    // BDATE.
    cdsBankRecon.OnCalcFields = [](DataSet &ds) {
        const Field &b = F(ds, "BDATE");
        F(ds, "ReconMonth")
            .SetAsString(b.IsNull() ? QString()
                                    : QLocale::c().toString(b.AsDate(), QStringLiteral("MMM-yy")));
    };
    cdsBankBalance.AddLookupField(QStringLiteral("AC_NAME"), FieldType::String, 100, &cdsBank,
                                  QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"),
                                  QStringLiteral("AC_NAME"));
    Bank.cds.BeforeOpen = [this](DataSet &) { Bank.ResolveConnection(); };
}

// An exception leaving a destructor would end the program, so each data set is closed under its
// own catch; a failure in one does not keep the others from being closed.
TBankReconData::~TBankReconData() {
    for (DataSet *ds : {&cdsOutstanding, &cdsBankRecon, &cdsBankBalance, &fdqPeriods, &cdsBank}) {
        try {
            ds->Close();
        } catch (...) {
        }
    }
}

// ---- opening -------------------------------------------------------------------------------------------

QDate TBankReconData::ReconStartDate() {
    // The later of two month starts wins, and a missing date falls back to the start of the year.
    // With a setting of 15 April and a first ledger date of 10 June, the candidates are 1 April
    // and 1 June, and the result is 1 June.
    DbConnection &db = AcctDataConnection();
    const QDate yearStart = AccountsModule().AC_TrStDate().date();
    const QVariant op = scalarOf(db, kOpDate);
    const QDate fromSetting = StartOfMonthDate(op.isNull() ? yearStart : op.toDate());
    const QVariant first = scalarOf(db, kFirstLedgerDate);
    const QDate fromLedger = StartOfMonthDate(first.isNull() ? yearStart : first.toDate());
    return std::max(fromSetting, fromLedger);
}

// Runs in the caller's transaction, so the new month is committed or rolled back with whatever
// else that transaction holds. The period end is derived from the given start, which should be the
// first day of a month.
void TBankReconData::createMonth(DbTransaction &tr, const QString &acCode, const QDate &from,
                                 const SidedAmount &opening, const SidedAmount &system) {
    DbStatement st(tr, kInsertMonth);
    st.setParam(QStringLiteral("AC"), acCode);
    st.setParam(QStringLiteral("F"), from);
    st.setParam(QStringLiteral("T"), EndOfMonthDate(from));
    st.setParam(QStringLiteral("OP"), opening.amount.toDouble());
    st.setParam(QStringLiteral("OPS"), opening.side);
    st.setParam(QStringLiteral("SYS"), system.amount.toDouble());
    st.setParam(QStringLiteral("SYSS"), system.side);
    st.execute();
}

// Looks only for the row of the start month, so a bank that already has it is left alone and the
// method can run each time the screen is shown. Banks without it get their first month, all in one
// transaction and with a system balance of zero until the entries are refreshed.
void TBankReconData::CreateFirstBankBalances() {
    startDate_ = ReconStartDate();
    DbConnection &db = AcctDataConnection();
    if (!cdsBank.Active())
        cdsBank.Open();
    QStringList missing;
    for (int i = 1; i <= cdsBank.RecordCount(); ++i) {
        const QString ac = cdsBank.ValueAt(i, F(cdsBank, "AC_CODE")).toString();
        if (scalarOf(db, kMonthExists, {{QStringLiteral("AC"), ac}, {QStringLiteral("F"), startDate_}})
                .toInt() == 0)
            missing << ac;
    }
    if (missing.isEmpty())
        return;
    QList<SidedAmount> openings;
    for (const QString &ac : missing)
        openings << SidedAmount::of(BankBookBalance(ac, startDate_.addDays(-1)));
    SaveDataSets(db, {}, [&](DbTransaction &tr) {
        for (int i = 0; i < missing.size(); ++i)
            createMonth(tr, missing[i], startDate_, openings[i], SidedAmount());
    });
}

// The first months have to exist before OpenBank reads the period list, or a new bank would show
// no month at all.
void TBankReconData::ShowScreen() {
    IsEditMode = false;
    ToggleSwitch = true;
    cdsBank.Close();
    cdsBank.Open();
    CreateFirstBankBalances();
    cdsBank.First();
    OpenBank(cdsBank.IsEmpty() ? QString() : S(cdsBank, "AC_CODE"));
}

void TBankReconData::LoadPeriods(const QString &acCode) {
    fdqPeriods.Close();
    Periods.ResolveConnection();
    Periods.sds.SetParam(QStringLiteral("AC_CODE"), acCode);
    Periods.sds.SetParam(QStringLiteral("FIN_YR_CODE"), CurrentFinYrCode);
    fdqPeriods.Open();
}

// Opens the newest month. With no month listed, the null date makes OpenMonth leave an empty month
// row and closed entries.
void TBankReconData::OpenBank(const QString &acCode) {
    LoadPeriods(acCode);
    fdqPeriods.Last();
    OpenMonth(acCode, fdqPeriods.IsEmpty() ? QDate() : F(fdqPeriods, "PERIOD_FROM").AsDate());
}

// Expects the period list of the same account to be loaded, because it also positions that list on
// the month.
void TBankReconData::OpenMonth(const QString &acCode, const QDate &periodFrom) {
    if (startDate_.isNull())
        startDate_ = ReconStartDate();
    BusyScope busy;
    cdsBankRecon.Close();
    cdsBankBalance.Close();
    BankBalance.sds.SetParam(QStringLiteral("AC_CODE"), acCode);
    // A null parameter equals no row in SQL, so without a month the data set is open but empty and
    // HasMonth() is false.
    BankBalance.sds.SetParam(QStringLiteral("PERIOD_FROM"),
                             periodFrom.isValid() ? QVariant(periodFrom) : QVariant());
    cdsBankBalance.Open();
    // Entries stay closed when the month is not in the period list; methods that read them test
    // Active() or IsEmpty() for this.
    if (!periodFrom.isValid() || !fdqPeriods.Locate(QStringLiteral("PERIOD_FROM"), periodFrom))
        return;
    Entries.sds.SetParam(QStringLiteral("AC_CODE"), acCode);
    Entries.sds.SetParam(QStringLiteral("F"), periodFrom);
    Entries.sds.SetParam(QStringLiteral("T"), EndOfMonthDate(periodFrom));
    // Lower bound for older entries: outstanding ones are carried into the month from the start
    // date on, not from before it.
    Entries.sds.SetParam(QStringLiteral("S"), startDate_);
    cdsBankRecon.Open();
}

QString TBankReconData::AcCode() const {
    return HasMonth() ? cdsBankBalance.FieldByName(QStringLiteral("AC_CODE")).AsString() : QString();
}
QDate TBankReconData::PeriodFrom() const {
    return HasMonth() ? cdsBankBalance.FieldByName(QStringLiteral("PERIOD_FROM")).AsDate() : QDate();
}
QDate TBankReconData::PeriodTo() const {
    return HasMonth() ? cdsBankBalance.FieldByName(QStringLiteral("PERIOD_TO")).AsDate() : QDate();
}
// The getters for account and dates go through this test and return empty values without a month,
// so they can be called at any time.
bool TBankReconData::HasMonth() const {
    return cdsBankBalance.Active() && !cdsBankBalance.IsEmpty();
}
bool TBankReconData::MonthIsOpen() const {
    return HasMonth() &&
           cdsBankBalance.FieldByName(QStringLiteral("STATUS")).AsString() == QLatin1String("O");
}

bool TBankReconData::IsLastPeriodOfYear() {
    if (!HasMonth())
        return false;
    // Compares start dates: the month is the last one when it begins on the day the current year's
    // highest numbered period begins. If the year has no periods, the answer is false.
    const QVariant last =
        scalarOf(AcctDataConnection(), kLastPeriodStart, {{QStringLiteral("Y"), CurrentFinYrCode}});
    return !last.isNull() && last.toDate() == PeriodFrom();
}

// ---- commands ------------------------------------------------------------------------------------------

void TBankReconData::RefreshBookEntries() {
    // Brings the entries in line with the ledger: lines already loaded are updated, new ones
    // appended, and entries without a ledger line removed. It does nothing in a locked month, nor
    // during editing.
    if (!MonthIsOpen() || IsEditMode)
        return;
    BusyScope busy;
    const QString ac = AcCode();
    const QDate from = PeriodFrom(), to = PeriodTo();
    DbConnection &db = AcctDataConnection();
    DataSet &e = cdsBankRecon;
    ControlsOff off(e);

    QHash<QString, int> loaded;  // key -> record number
    // Becomes the date of the oldest loaded entry, which may lie months back when a cheque is
    // still outstanding. The removal step below has to read the ledger from there.
    QDate earliest = from;
    for (int i = 1; i <= e.RecordCount(); ++i) {
        e.SetRecNo(i);
        loaded.insert(
            keyOf(F(e, "TRAN_CODE").AsInteger(), F(e, "TRAN_NO").AsLargeInt(), F(e, "SERIAL_NO").AsInteger()),
            i);
        if (!F(e, "ADATE").IsNull())
            earliest = std::min(earliest, F(e, "ADATE").AsDate());
    }
    const QList<BankBookLine> lines = ReadMonthBookLines(db, ac, from, to);
    for (const BankBookLine &l : lines) {
        // The ledger key decides between update and append, so an entry keeps its ID and its
        // clearing when the voucher's amount, date or narration changes.
        const QString key = keyOf(l.tranCode, l.tranNo, l.serialNo);
        const auto found = loaded.constFind(key);
        if (found != loaded.constEnd()) {
            e.SetRecNo(found.value());
            e.Edit();
        } else {
            e.Append();
            F(e, "ID").SetAsLargeInt(db.genId(QStringLiteral("BANKRECON_ID")));
            F(e, "AC_CODE").SetAsString(ac);
            F(e, "TRAN_CODE").SetAsInteger(l.tranCode);
            F(e, "TRAN_NO").SetAsLargeInt(l.tranNo);
            F(e, "TRAN_ABBREV").SetAsString(l.tranAbbrev);
            F(e, "SERIAL_NO").SetAsInteger(l.serialNo);
            F(e, "VOUCHER_NO").SetAsInteger(l.voucherNo);
        }
        F(e, "ACHEQUE_NO").SetValue(l.chequeNo.isEmpty() ? QVariant() : QVariant(l.chequeNo));
        if (l.chequeDate.isValid())
            F(e, "ACHEQUE_DATE").SetAsDate(l.chequeDate);
        F(e, "ADATE").SetAsDate(l.date);
        F(e, "ANARRATION").SetAsString(l.narration.left(500));
        // Both sides are emptied first; a line that changed from debit to credit would otherwise
        // hold an amount on each.
        F(e, "ADEBIT").Clear();
        F(e, "ACREDIT").Clear();
        (l.drCr == QLatin1String("D") ? F(e, "ADEBIT") : F(e, "ACREDIT")).SetAsCurrency(l.amount);
        // A cleared entry's bank side follows its book side (a voucher changed after reconciling).
        if (!F(e, "BDATE").IsNull()) {
            F(e, "BDEBIT").SetValue(F(e, "ADEBIT").Value());
            F(e, "BCREDIT").SetValue(F(e, "ACREDIT").Value());
        }
        e.Post();
        if (found == loaded.constEnd())
            loaded.insert(key, -1);
    }

    // Entries whose ledger line is gone (a cancelled or removed voucher) drop out.
    QSet<QString> current;
    // Reading from the oldest entry keeps valid carried items. In April with an entry of 5 March
    // still open, a read from 1 April would not contain its key, and the loop below would delete
    // it.
    for (const BankBookLine &l : ReadMonthBookLines(db, ac, earliest, to))
        current.insert(keyOf(l.tranCode, l.tranNo, l.serialNo));
    e.First();
    // Next() is called only when the row stays, since after a delete the cursor already stands on
    // the following row.
    while (!e.Eof()) {
        if (!current.contains(keyOf(F(e, "TRAN_CODE").AsInteger(), F(e, "TRAN_NO").AsLargeInt(),
                                    F(e, "SERIAL_NO").AsInteger())))
            e.Delete();
        else
            e.Next();
    }
    e.First();

    DataSet &m = cdsBankBalance;
    m.Edit();
    // The balance is taken before a given date, so the day after the month's end is passed: for
    // April, before 1 May, which includes 30 April.
    setSided(m, "SYS_BALANCE", "SYS_DRCR", BankBookBalance(ac, to.addDays(1)));
    m.Post();
    SaveDataSets(db, {&m});
}

void TBankReconData::Edit() {
    // Only sets the mode after checking rights and status. ReconcileRow, UnreconcileRow and the
    // toggles return without effect until this has succeeded.
    CheckEditAccess();
    if (!MonthIsOpen())
        throw EMvException(QStringLiteral("This reconciliation is locked."));
    IsEditMode = true;
}

void TBankReconData::ReconcileRow() {
    DataSet &e = cdsBankRecon;
    if (!IsEditMode || e.IsEmpty())
        return;
    ensureEditing(e);
    const QDate a = F(e, "ADATE").AsDate();
    // The clearing date is the entry's own date but not before the month: an entry of 28 March
    // reconciled in April gets 1 April, one of 12 April keeps its date.
    F(e, "BDATE").SetAsDate(a >= PeriodFrom() ? a : PeriodFrom());
    if (!F(e, "ADEBIT").IsNull())
        F(e, "BDEBIT").SetValue(F(e, "ADEBIT").Value());
    if (!F(e, "ACREDIT").IsNull())
        F(e, "BCREDIT").SetValue(F(e, "ACREDIT").Value());
    // The cheque number is copied even when null, whereas amounts and cheque date are copied only
    // when the book side has them.
    F(e, "BCHEQUE_NO").SetValue(F(e, "ACHEQUE_NO").Value());
    if (!F(e, "ACHEQUE_DATE").IsNull())
        F(e, "BCHEQUE_DATE").SetValue(F(e, "ACHEQUE_DATE").Value());
    e.Post();
}

void TBankReconData::UnreconcileRow() {
    DataSet &e = cdsBankRecon;
    if (!IsEditMode || e.IsEmpty())
        return;
    ensureEditing(e);
    // Emptying BDATE is what makes the entry outstanding again; the other bank columns go with it
    // so that no amount remains without a date.
    for (const char *f : {"BDATE", "BDEBIT", "BCREDIT", "BCHEQUE_NO", "BCHEQUE_DATE"}) F(e, f).Clear();
    e.Post();
}

void TBankReconData::ToggleRow() {
    if (!IsEditMode || cdsBankRecon.IsEmpty())
        return;
    // The current state of the row decides the direction, and the balances follow at once.
    if (F(cdsBankRecon, "BDATE").IsNull())
        ReconcileRow();
    else
        UnreconcileRow();
    RecalcBalances();
}

void TBankReconData::ToggleAll() {
    if (!IsEditMode)
        return;
    DataSet &e = cdsBankRecon;
    {
        ControlsOff off(e);
        KeepPosition keep(e);
        // One direction for every row, whatever its state: a first call clears all entries, the
        // next one undoes all. ReconcileRow and UnreconcileRow do not recompute the balances, so
        // that happens once after the loop.
        for (e.First(); !e.Eof(); e.Next()) ToggleSwitch ? ReconcileRow() : UnreconcileRow();
    }
    RecalcBalances();
    ToggleSwitch = !ToggleSwitch;
}

void TBankReconData::RecalcBalances() {
    if (!cdsBankRecon.Active() || !HasMonth())
        return;
    DataSet &m = cdsBankBalance;
    // A closing balance still being typed is posted first, so the difference is computed with it.
    if (m.IsEditing())
        m.Post();
    const QDate to = PeriodTo();
    Currency sum;
    DataSet &e = cdsBankRecon;
    for (int i = 1; i <= e.RecordCount(); ++i) {
        // only what the bank cleared up to the month's end counts for the month
        const QVariant b = e.ValueAt(i, F(e, "BDATE"));
        if (b.isNull() || b.toDate() > to)
            continue;
        const QVariant dr = e.ValueAt(i, F(e, "BDEBIT")), cr = e.ValueAt(i, F(e, "BCREDIT"));
        if (!dr.isNull())
            sum += Currency::fromDouble(dr.toDouble());
        if (!cr.isNull())
            sum -= Currency::fromDouble(cr.toDouble());
    }
    // Cleared deposits add and cleared withdrawals subtract. An opening of 1000 D with 500
    // deposited and 200 withdrawn gives 1300 D; against a closing balance of 1250 D the difference
    // is 50 D.
    const Currency reconciled = sided(m, "OP_BALANCE", "OP_DRCR") + sum;
    const Currency closing = sided(m, "CL_BALANCE", "CL_DRCR");
    m.Edit();
    setSided(m, "REC_BALANCE", "REC_DRCR", reconciled);
    setSided(m, "DIF_BALANCE", "DIF_DRCR", reconciled - closing);
    m.Post();
}

void TBankReconData::Save() {
    CheckEditAccess();
    // Recomputed before saving, so the stored balances agree with the entries written in the same
    // call.
    RecalcBalances();
    SaveDataSets(AcctDataConnection(), {&cdsBankBalance, &cdsBankRecon});
    IsEditMode = false;
}

void TBankReconData::Undo() {
    for (DataSet *ds : {&cdsBankRecon, &cdsBankBalance})
        if (ds->Active()) {
            // The row being edited is cancelled first, then the posted but unsaved changes are
            // dropped. The month row is included because each toggle rewrites its balances.
            if (ds->IsEditing())
                ds->Cancel();
            ds->CancelUpdates();
        }
    IsEditMode = false;
}

bool TBankReconData::Lock() {
    CheckEditAccess();
    if (!MonthIsOpen() || IsLastPeriodOfYear())
        return false;
    DataSet &m = cdsBankBalance;
    if (m.IsEditing())
        m.Post();
    const Currency dif = C(m, "DIF_BALANCE");
    if (dif != Currency())
        throw EMvException(QStringLiteral("Bank balance not reconciled!  \n\rThere is a difference of ") +
                           FormatFloat(QStringLiteral("0.####"), dif.toDouble()) + QLatin1Char(' ') +
                           S(m, "DIF_DRCR"));
    const QString month = QLocale::c().toString(PeriodFrom(), QStringLiteral("MMMM yyyy"));
    const QString bank =
        cdsBank.Lookup(QStringLiteral("AC_CODE"), AcCode(), QStringLiteral("AC_NAME")).toString();
    if (Ask(kLockQuestion.arg(month, bank), mtInformation, mbYesNo) != mrYes)
        return false;
    RecalcBalances();
    // Account, next month and balances are copied before the data sets are reopened for the new
    // month. The entered closing balance becomes the next opening, while the system balance is
    // read from the books.
    const QString ac = AcCode();
    const QDate next = PeriodTo().addDays(1);
    const SidedAmount opening{C(m, "CL_BALANCE"), S(m, "CL_DRCR")};
    const SidedAmount system = SidedAmount::of(BankBookBalance(ac, next));
    m.Edit();
    F(m, "STATUS").SetAsString(QStringLiteral("C"));
    m.Post();
    // The closed status and the new month are passed in one save call, tying the lock to the month
    // that follows it.
    SaveDataSets(AcctDataConnection(), {&m, &cdsBankRecon},
                 [&](DbTransaction &tr) { createMonth(tr, ac, next, opening, system); });
    // Has to be reset before RefreshBookEntries, which returns at once in edit mode.
    IsEditMode = false;
    ToggleSwitch = true;
    // The list is read again so that it contains the month just created; OpenMonth would not find
    // it otherwise and would leave the entries closed.
    LoadPeriods(ac);
    fdqPeriods.Last();
    OpenMonth(ac, F(fdqPeriods, "PERIOD_FROM").AsDate());
    RefreshBookEntries();
    return true;
}

bool TBankReconData::DeleteMonth(const QString &bankText, const QString &monthText) {
    CheckDeleteAccess();
    if (!MonthIsOpen() || IsEditMode)
        return false;
    if (Ask(QStringLiteral("Are you sure to delete reconciliation of %1 for %2?").arg(bankText, monthText),
            mtInformation, mbYesNo) != mrYes)
        return false;
    // Kept in locals because the month row they come from is reopened after the delete.
    const QString ac = AcCode();
    const QDate from = PeriodFrom();
    SaveDataSets(DirectConnection(), {}, [&](DbTransaction &tr) {
        for (const QString &sql : kDeleteMonth) {
            DbStatement st(tr, sql);
            st.setParam(QStringLiteral("AC"), ac);
            // The statements share one loop though each names only some parameters: the last takes
            // P, the others F. For a month from 1 April, P is 1 March, reached through 31 March.
            // When no earlier month exists, that update touches no row.
            if (st.hasParam(QStringLiteral("F")))
                st.setParam(QStringLiteral("F"), from);
            if (st.hasParam(QStringLiteral("P")))
                st.setParam(QStringLiteral("P"), StartOfMonthDate(from.addDays(-1)));
            st.execute();
        }
    });
    // Shows the newest month left, or an empty screen if the first one was deleted.
    OpenBank(ac);
    return true;
}

void TBankReconData::OpenOutstanding() {
    DataSet &o = cdsOutstanding;
    o.Close();
    // Recreated empty on each call, so rows of a month shown before cannot remain, even when no
    // entries are open.
    o.CreateDataSet();
    DataSet &e = cdsBankRecon;
    if (!e.Active())
        return;
    const QDate to = PeriodTo();
    const char *copied[] = {"TRAN_ABBREV", "VOUCHER_NO",   "ADATE",  "AREF_NO", "ANARRATION",
                            "ACHEQUE_NO",  "ACHEQUE_DATE", "ADEBIT", "ACREDIT"};
    for (const bool deposits : {true, false}) {
        for (int i = 1; i <= e.RecordCount(); ++i) {
            const QVariant a = e.ValueAt(i, F(e, "ADATE")), b = e.ValueAt(i, F(e, "BDATE"));
            const double amount = e.ValueAt(i, F(e, deposits ? "ADEBIT" : "ACREDIT")).toDouble();
            // Outstanding is judged as of the month's end: an entry of 20 April cleared on 3 May
            // still counts for April. A null amount reads as 0 and is skipped, which keeps
            // withdrawals out of the deposits pass and the reverse.
            if (a.isNull() || a.toDate() > to || (!b.isNull() && b.toDate() <= to) || amount <= 0)
                continue;
            o.Append();
            F(o, "GRPHDG")
                .SetAsString(deposits ? QStringLiteral("Outstanding Deposits")
                                      : QStringLiteral("Outstanding Withdrawals"));
            for (const char *f : copied) F(o, f).SetValue(e.ValueAt(i, F(e, f)));
            o.Post();
        }
    }
    // Sorting by heading first keeps each group together, deposits ahead of withdrawals by
    // alphabet.
    o.SetIndexFieldNames(QStringLiteral("GRPHDG;TRAN_ABBREV;ADATE"));
    o.First();
}
