/*
 * Holds one bank statement sheet in memory: its header, its statement lines, the ledger rows of
 * its dates and two sets of match rows. Field and record events keep the dates and the statement's
 * closing balance in step with what is typed, while the books' closing is worked out by
 * CalcSheetBalances. LoadOpenItems builds two lists of unmatched items from the rows, the matching
 * methods take indexes into those lists, and fillOpenItems turns the lists into totals and grid
 * rows. Matches and line edits stay pending until SaveSheet writes them, but voucher marks,
 * carried lines and sheet deletion go to the database at once. The order is a saved sheet in edit
 * mode, then book lines, balances and open items.
 */
#include "BankStatementData.h"

#include "BankBookLines.h"
#include "BankReconData.h"
#include "VoucherSave.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountsModule.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/office/Csv.h"
#include "platform/office/Xlsx.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"
#include "shell/core/TransLog.h"

#include <QFileInfo>
#include <QHash>

using namespace dsutil;

namespace {

const QString kHeader = QStringLiteral("select * from BANKSTHDR where SHEET_NO = :SHEET_NO");
const QString kLines = QStringLiteral("select * from BANKSTDET where ID = :ID order by ID, SLNO");
const QString kBookLines = QStringLiteral("select * from BOOKSTDET where ID = :ID order by ID, SLNO");
const QString kAlloc = QStringLiteral("select * from BANKSTALLOC where ID = :ID");
const QString kAlloc2 = QStringLiteral("select * from BANKSTALLOC2 where ID = :ID");
const QString kSheetOf = QStringLiteral(
    "select %1(SHEET_NO) from BANKSTHDR where (:N < 1 and %2) or (:N >= 1 and SHEET_NO %3 :N)");
const QString kMaxSheetNo = QStringLiteral("select coalesce(max(SHEET_NO), 0) from BANKSTHDR");
const QString kMinSheetOfAccount = QStringLiteral("select min(SHEET_NO) from BANKSTHDR where AC_CODE = :AC");
const QString kMaxToDate = QStringLiteral("select max(TO_DATE) from BANKSTHDR where AC_CODE = :AC");
// Previous here means the highest lower ID of the same account, whatever the dates.
// CalcSheetBalances reads the closing and its side as columns 1 and 2, so the order of the
// selected columns must stay.
const QString kPrevious = QStringLiteral(
    "select first 1 ID, CL_BALANCE, CL_DR_CR, BCL_BALANCE, BCL_DR_CR from BANKSTHDR where AC_CODE = :AC and "
    "ID < "
    ":ID order by ID desc");
// Finds a sheet by the day it ends on, not by its place in the ID order. The sheet being worked on
// is left out by its own ID.
const QString kSheetBefore = QStringLiteral(
    "select first 1 ID from BANKSTHDR where AC_CODE = :AC and TO_DATE = :D and ID <> :ID order by ID desc");
// The limit on ID takes in this sheet and those before it. A ledger row that was matched on a
// later sheet therefore still shows as open when an older sheet is looked at.
const QString kAllocatedUpTo =
    QStringLiteral("select TRAN_CODE, TRAN_NO, SERIAL_NO from BANKSTALLOC where AC_CODE = :AC and ID <= :ID");
// SLNO > 0 leaves out the internal line -99. CarryForwardUnmatched reads the five columns by
// position, so their order is fixed. Lines that were themselves carried into that sheet and stayed
// open qualify again, so an unmatched item travels on from sheet to sheet.
const QString kOpenOfPrevious = QStringLiteral(
    "select TRAN_DATE, PARTICULARS, CHEQUE_NO, DEBIT, CREDIT from BANKSTDET where ID = :ID and RECONCILED = "
    "'N' "
    "and SLNO > 0 order by SLNO");
const QString kHighestOfAccount = QStringLiteral("select max(SHEET_NO) from BANKSTHDR where AC_CODE = :AC");
const QString kVoucherOf = QStringLiteral(
    "select first 1 TRAN_ABBREV, VOUCHER_NO, VOUCHER_DATE from VI_LEDGER where TRAN_CODE = :C and TRAN_NO = "
    ":N "
    "and SERIAL_NO = :S");
const QString kClearMark =
    QStringLiteral("update TRANHEAD set RECONCILED = 'N' where TRAN_CODE = :C and TRAN_NO = :N");
// The order matters: the voucher marks are cleared through the rows of BANKSTALLOC, so that update
// has to run before those rows are deleted. The header goes last, after the rows that carry its
// ID.
const QStringList kDeleteSheet = {
    QStringLiteral(
        "update TRANHEAD h set RECONCILED = 'N' where exists (select 1 from BANKSTALLOC a where a.ID "
        "= :ID and a.TRAN_CODE = h.TRAN_CODE and a.TRAN_NO = h.TRAN_NO)"),
    QStringLiteral("delete from BANKSTALLOC where ID = :ID"),
    QStringLiteral("delete from BANKSTALLOC2 where ID = :ID"),
    QStringLiteral("delete from BANKSTDET where ID = :ID"),
    QStringLiteral("delete from BOOKSTDET where ID = :ID"),
    QStringLiteral("delete from BANKSTHDR where ID = :ID"),
};
const QString kReactivate =
    QStringLiteral("update BANKSTHDR set TRAN_STATUS = 'A' where AC_CODE = :AC and SHEET_NO = :N");

const QString kPeriodClosed = QStringLiteral("Period is Closed, Can't create/alter transaction.");

QVariant scalarOf(const QString &sql, const QVariantHash &params = {}) {
    return BankQueryValue(DirectConnection(), sql, params);
}

// Runs the statements in list order inside the caller's transaction. A value is bound where the
// statement has a parameter of that name, so one set of values can serve statements with different
// parameters.
void runAll(DbTransaction &tr, const QStringList &sqls, const QVariantHash &params) {
    for (const QString &sql : sqls) {
        DbStatement st(tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            if (st.hasParam(it.key()))
                st.setParam(it.key(), it.value());
        st.execute();
    }
}

// A null amount counts as zero, which lets the comparisons with an empty Currency treat unfilled
// and zero amounts alike.
Currency money(const Field &f) {
    return f.IsNull() ? Currency() : f.AsCurrency();
}

Currency signedOf(DataSet &ds, const char *amount, const char *side) {
    return SignedAmount(C(ds, amount), S(ds, side));
}

// Splits a signed value into amount and side, so -250 is stored as 250 with "C". On the statement
// opening both writes fire the closing calculation; the first run may still see the old side, and
// the run after the side leaves the right result. Keep the side as the last write.
void setSided(DataSet &ds, const char *amount, const char *side, Currency value) {
    const SidedAmount s = SidedAmount::of(value);
    F(ds, amount).SetAsCurrency(s.amount);
    F(ds, side).SetAsString(s.side);
}

// A ledger row is identified by three numbers together. The slashes keep neighbouring numbers
// apart: 1, 23, 4 gives "1/23/4" and 12, 3, 4 gives "12/3/4", which would be equal without them.
QString bookKey(int code, qint64 no, int serial) {
    return QStringLiteral("%1/%2/%3").arg(code).arg(no).arg(serial);
}

Field &addField(DataSet &ds, const char *name, FieldType type, int size = 0) {
    FieldDef def;
    def.name = QLatin1String(name);
    def.type = type;
    def.size = size;
    return ds.AddField(def);
}

// One layout serves the two grids and the print set. The book variant adds the voucher fields in
// place of the cheque date; the print set uses it too, because it holds items of both sides. The
// fields must be added before CreateDataSet, which builds the empty set from them.
void defineOpenItems(DataSet &ds, bool book) {
    addField(ds, "ITEM", FieldType::Integer);
    addField(ds, "group1", FieldType::Integer);
    addField(ds, "group1hdr", FieldType::String, 20);
    addField(ds, "id", FieldType::Integer);
    addField(ds, "slno", FieldType::Integer);
    addField(ds, "tran_date", FieldType::Date);
    addField(ds, "particulars", FieldType::String, 100);
    addField(ds, "cheque_no", FieldType::String, 10);
    addField(ds, "debit", FieldType::Currency);
    addField(ds, "credit", FieldType::Currency);
    addField(ds, "balance", FieldType::Currency);
    if (book) {
        addField(ds, "tran_code", FieldType::Integer);
        addField(ds, "tran_no", FieldType::Integer);
        addField(ds, "serial_no", FieldType::Integer);
        addField(ds, "tran_abbrev", FieldType::String, 3);
        addField(ds, "voucher_no", FieldType::Integer);
    } else {
        addField(ds, "cheque_date", FieldType::Date);
    }
    ds.CreateDataSet();
}

// Zero-based spreadsheet column of a letter "A" to "Z"; -1 when not used.
int columnOf(const QString &letter) {
    // Spaces and case do not matter, so " c " gives 2. "AA" has two characters and gives -1, so a
    // column past Z cannot be chosen.
    const QString l = letter.trimmed().toUpper();
    if (l.size() != 1 || l[0] < QLatin1Char('A') || l[0] > QLatin1Char('Z'))
        return -1;
    return l[0].unicode() - 'A';
}

// A column that is not used (-1), a row shorter than the column and a text of blanks all come back
// as a null value. The callers then need one test, isNull, for "nothing there".
QVariant cellOf(const QList<QVariant> &row, int column) {
    if (column < 0 || column >= row.size())
        return {};
    const QVariant v = row[column];
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
        return {};
    return v;
}

// A whole number from a spreadsheet is written without decimals or exponent, so a cheque number
// held as 100234.0 becomes "100234" and can be compared with one read as text. 12.5 falls through
// to the plain conversion.
QString textOf(const QVariant &v) {
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return v.toString().trimmed();
}

// A cell as a date: a date cell, a spreadsheet serial number, or text in a day-first or ISO form.
QDate dateOf(const QVariant &v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::Double) {
        // Serial numbers count days from 30 December 1899, so 45292 is 1 January 2024. A fraction,
        // which is the time of day, is cut off. The upper limit keeps the result at or before 31
        // December 9999; a number outside the range gives an invalid date.
        const double serial = v.toDouble();
        return serial >= 1 && serial < 2958466 ? QDate(1899, 12, 30).addDays(qint64(serial)) : QDate();
    }
    const QString t = v.toString().trimmed();
    // The first form that fits the whole text wins, and the forms with slashes put the day first,
    // so 03/04/2024 is 3 April. If none fits, the invalid date returned at the end makes the
    // import report the row.
    for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd-MM-yyyy", "d-M-yyyy", "dd.MM.yyyy",
                          "dd/MM/yy", "dd-MMM-yyyy", "d MMM yyyy"}) {
        QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid()) {
            // A two-digit year is read as 19xx. Years before 1950 are moved on by a century:
            // 05/03/24 is first read as 1924 and becomes 2024, while 05/03/75 stays 1975. The test
            // on the form keeps a year written with four digits as it stands.
            if (d.year() < 1950 && QLatin1String(f).endsWith(QLatin1String("yy")) &&
                !QLatin1String(f).endsWith(QLatin1String("yyyy")))
                d = d.addYears(100);
            return d;
        }
    }
    return {};
}

// A cell as an amount; false when it holds something else.
bool amountOf(const QVariant &v, Currency &out) {
    // The result is cleared first, so an empty cell returns true with zero. False is kept for a
    // cell with content that is no number, which lets the import tell a missing amount from a bad
    // one.
    out = Currency();
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
        v.typeId() == QMetaType::LongLong) {
        out = Currency::fromDouble(v.toDouble());
        return true;
    }
    // Commas are taken as thousands separators and removed, so "1,234.50" is parsed as 1234.50.
    QString t = v.toString().trimmed();
    t.remove(QLatin1Char(','));
    return t.isEmpty() || Currency::tryParse(t, out);
}

}  // namespace

// Besides building the data chains, the constructor attaches the sheet's rules to the data sets as
// events. Code that writes a field sets off the same rules as typing does, which is why several
// methods below suspend an event or raise a flag before they write.
TBankStatementData::TBankStatementData()
    : Bank(QStringLiteral("Bank"), BankAccountsQuery, UpdateMode::WhereAll, DataChain::On::Direct),
      Header(QStringLiteral("BankStHdr"), kHeader, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      Lines(QStringLiteral("BankStDet"), kLines, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      BookLines(QStringLiteral("BookStDet"), kBookLines, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      Alloc(QStringLiteral("BankStAlloc"), kAlloc, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      Alloc2(QStringLiteral("BankStAlloc2"), kAlloc2, UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      cdsBankOpenItems(QStringLiteral("cdsBankOpenItems")),
      cdsBookOpenItems(QStringLiteral("cdsBookOpenItems")),
      cdsPrintItems(QStringLiteral("cdsPrintItems")) {
    fdqBank.SetReadOnly(true);
    // Four calculated fields give the amount and side pairs of the header as one signed value.
    for (const char *f : {"opbal", "clbal", "bopbal", "bclbal"}) declareCurrencyCalc(fdqBankStHdr, f);
    fdqBankStHdr.OnCalcFields = [](DataSet &ds) {
        F(ds, "opbal").SetAsCurrency(signedOf(ds, "OP_BALANCE", "OP_DR_CR"));
        F(ds, "clbal").SetAsCurrency(signedOf(ds, "CL_BALANCE", "CL_DR_CR"));
        F(ds, "bopbal").SetAsCurrency(signedOf(ds, "BOP_BALANCE", "BOP_DR_CR"));
        F(ds, "bclbal").SetAsCurrency(signedOf(ds, "BCL_BALANCE", "BCL_DR_CR"));
    };
    declare(fdqBankStHdr, "AC_CODE").OnChange = [this](Field &) { bankChosen(); };
    // SetFromDate writes this same field, and settingDates_ keeps that write from coming back in
    // here. Books and balances are read again just for a new sheet with a bank; on a saved sheet
    // they wait for Refresh or Reconcile.
    declare(fdqBankStHdr, "FROM_DATE").OnChange = [this](Field &f) {
        if (f.IsNull() || settingDates_)
            return;
        // a date typed into the editor goes through the same rule as the default
        SetFromDate(f.AsDate());
        if (IsNew() && !AcCode().isEmpty())
            booksOfNewSheet();
    };
    fdqBankStHdr.BeforePost = [](DataSet &ds) {
        F(ds, "LASTUSER").SetAsString(CurrentUserID);
        F(ds, "MODIFIED_ON").SetAsDate(QDate::currentDate());
    };
    for (const char *f : {"reconciled_amount", "unreconciled_amount"}) declareCurrencyCalc(fdqBankStDet, f);
    // The sign is that of the account on the statement: a debit takes money out and counts as
    // negative. The value goes to one of two columns by the RECONCILED flag and the other stays
    // null. An unmatched debit of 40 gives unreconciled_amount -40 and an empty reconciled_amount.
    fdqBankStDet.OnCalcFields = [](DataSet &ds) {
        Currency v;
        if (money(F(ds, "DEBIT")) > Currency())
            v = -money(F(ds, "DEBIT"));
        else if (money(F(ds, "CREDIT")) > Currency())
            v = money(F(ds, "CREDIT"));
        const bool matched = S(ds, "RECONCILED") == QLatin1String("Y");
        F(ds, "reconciled_amount").SetValue(matched ? QVariant::fromValue(v) : QVariant());
        F(ds, "unreconciled_amount").SetValue(matched ? QVariant() : QVariant::fromValue(v));
    };
    // LastDate becomes the date proposed by AddLine for the next line. Code that merely flags or
    // carries lines sets suspendAfterPost_, so that it neither changes that date nor runs the
    // closing again for each row.
    fdqBankStDet.AfterPost = [this](DataSet &ds) {
        if (suspendAfterPost_)
            return;
        if (!F(ds, "TRAN_DATE").IsNull())
            LastDate = F(ds, "TRAN_DATE").AsDate();
        statementClosing();  // the closing follows each line typed
    };
    fdqBankStDet.AfterDelete = [this](DataSet &) { statementClosing(); };
    // The closing is worked out again as soon as an amount is changed, before the line is posted.
    for (const char *f : {"DEBIT", "CREDIT"})
        declare(fdqBankStDet, f).OnChange = [this](Field &) { statementClosing(); };
    for (const char *f : {"OP_BALANCE", "OP_DR_CR"})
        declare(fdqBankStHdr, f).OnChange = [this](Field &) { statementClosing(); };
    // Lines numbered zero or below, such as the internal line -99, are hidden from the grid and
    // from loops over the set. Code that has to see them, or has to number past everything, lifts
    // the filter with FilterOff for its own scope.
    fdqBankStDet.SetFilter(QStringLiteral("SLNO > 0"));
    fdqBankStDet.SetFiltered(true);
    // The date is checked while it is being set. Carried lines lie before the sheet's first day
    // and would be refused here, so CarryForwardUnmatched suspends this check.
    declare(fdqBankStDet, "TRAN_DATE").OnValidate = [this](Field &f) {
        if (!f.IsNull())
            CheckLineDate(f.AsDate());
    };
    declare(fdqBankStDet, "PARTICULARS").OnSetText = [](Field &f, const QString &t) {
        f.SetAsString(t.toUpper());
    };
    defineOpenItems(cdsBankOpenItems, false);
    defineOpenItems(cdsBookOpenItems, true);
    defineOpenItems(cdsPrintItems, true);
    dsBankOpenItems.SetDataSet(&cdsBankOpenItems);
    dsBookOpenItems.SetDataSet(&cdsBookOpenItems);
}

TBankStatementData::~TBankStatementData() {
    // The match rows close first and the header and bank list last. Exceptions are swallowed
    // because one leaving a destructor would end the program.
    for (DataSet *ds :
         {&fdqBankStAlloc2, &fdqBankStAlloc, &fdqBookStDet, &fdqBankStDet, &fdqBankStHdr, &fdqBank}) {
        try {
            ds->Close();
        } catch (...) {
        }
    }
}

// ---- opening -------------------------------------------------------------------------------------------

void TBankStatementData::ShowScreen() {
    // The bank list is closed and opened again so that it is read afresh. It has to be open before
    // the sheet, because OpenSheet looks up the account's currency in it.
    fdqBank.Close();
    Bank.ResolveConnection();
    fdqBank.Open();
    OpenSheet(Mode::Last);
}

// Finds the sheet number for the mode, then reloads header and details. If the search finds
// nothing, the number passed in is kept: with sheets 3, 5 and 8, Next from 5 opens 8 and Next from
// 8 opens 8 again. Pending changes are not saved here.
void TBankStatementData::OpenSheet(Mode mode, int sheetNo) {
    int number = sheetNo;
    if (mode != Mode::Number) {
        const bool below1 = sheetNo < 1;
        QString sql;
        switch (mode) {
            case Mode::First:
                sql = QStringLiteral("select min(SHEET_NO) from BANKSTHDR");
                break;
            case Mode::Last:
                sql = QStringLiteral("select max(SHEET_NO) from BANKSTHDR");
                break;
            case Mode::Prior:
                sql = QStringLiteral("select max(SHEET_NO) from BANKSTHDR where SHEET_NO < :N");
                break;
            case Mode::Next:
                sql = QStringLiteral("select min(SHEET_NO) from BANKSTHDR where SHEET_NO > :N");
                break;
            case Mode::Number:
                break;
        }
        // Without a current sheet there is nothing to step from, so the number is used as it is
        // and no search runs.
        if ((mode == Mode::Prior || mode == Mode::Next) && below1) {
            number = sheetNo;
        } else {
            const QVariant v = scalarOf(sql, {{QStringLiteral("N"), sheetNo}});
            number = v.isNull() ? sheetNo : v.toInt();
        }
    }
    for (DataSet *ds : {&fdqBankStAlloc2, &fdqBankStAlloc, &fdqBookStDet, &fdqBankStDet, &fdqBankStHdr})
        ds->Close();
    Header.ResolveConnection();
    Header.sds.SetParam(QStringLiteral("SHEET_NO"), number);
    fdqBankStHdr.Open();
    // The details are selected by the header's ID, so the header has to be open by now. The
    // currency below depends on the header's account for the same reason.
    openDetails();
    const QString cur = CurrencyCode();
    CurDecimals = cur.isEmpty() ? 2 : GetCurrencyDecimals(cur);
    // Open items are not read on opening. The lists start empty, and the totals rest on the
    // header's balances alone until LoadOpenItems runs.
    BankItems.clear();
    BookItems.clear();
    fillOpenItems();
}

// With no sheet the ID -1 is used, so that the four sets are open with their fields even when
// there is nothing to show.
void TBankStatementData::openDetails() {
    const QVariant id = HasSheet() ? QVariant(SheetId()) : QVariant(-1);
    for (DataChain *c : {&Lines, &BookLines, &Alloc, &Alloc2}) {
        c->cds.Close();
        c->ResolveConnection();
        c->sds.SetParam(QStringLiteral("ID"), id);
        c->cds.Open();
    }
}

bool TBankStatementData::HasSheet() const {
    return fdqBankStHdr.Active() && !fdqBankStHdr.IsEmpty();
}
bool TBankStatementData::IsEditing() const {
    return fdqBankStHdr.Active() && fdqBankStHdr.IsEditing();
}
// A sheet counts as new while its header is being inserted and also after it was posted but not
// yet written to the database. The second test is needed because posting ends the insert state.
bool TBankStatementData::IsNew() const {
    return fdqBankStHdr.Active() &&
           (fdqBankStHdr.State() == DataSetState::Insert ||
            (!fdqBankStHdr.IsEmpty() && fdqBankStHdr.GetUpdateStatus() == UpdateStatus::Inserted));
}
qint64 TBankStatementData::SheetId() const {
    return fdqBankStHdr.Active() ? fdqBankStHdr.FieldByName(QStringLiteral("ID")).AsLargeInt() : 0;
}
int TBankStatementData::SheetNo() const {
    return fdqBankStHdr.Active() ? fdqBankStHdr.FieldByName(QStringLiteral("SHEET_NO")).AsInteger() : 0;
}
QString TBankStatementData::AcCode() const {
    return fdqBankStHdr.Active() ? fdqBankStHdr.FieldByName(QStringLiteral("AC_CODE")).AsString() : QString();
}
QDate TBankStatementData::FromDate() const {
    return fdqBankStHdr.Active() ? fdqBankStHdr.FieldByName(QStringLiteral("FROM_DATE")).AsDate() : QDate();
}
QDate TBankStatementData::ToDate() const {
    return fdqBankStHdr.Active() ? fdqBankStHdr.FieldByName(QStringLiteral("TO_DATE")).AsDate() : QDate();
}
QString TBankStatementData::BankName() const {
    DataSet &b = const_cast<DataSet &>(fdqBank);
    return b.Active() ? b.Lookup(QStringLiteral("AC_CODE"), AcCode(), QStringLiteral("AC_NAME")).toString()
                      : QString();
}
// Falls back to the base currency when no bank is chosen or the bank has a blank currency code.
// The result is empty if the accounts module object does not exist; the callers then use 2
// decimals.
QString TBankStatementData::CurrencyCode() const {
    DataSet &b = const_cast<DataSet &>(fdqBank);
    if (!b.Active() || AcCode().isEmpty())
        return dmAccounts ? dmAccounts->AC_BaseCurrency() : QString();
    const QString c =
        b.Lookup(QStringLiteral("AC_CODE"), AcCode(), QStringLiteral("CURRENCY_CODE")).toString().trimmed();
    return c.isEmpty() && dmAccounts ? dmAccounts->AC_BaseCurrency() : c;
}

// No account, or an account without saved sheets, counts as a first sheet. CalcSheetBalances
// relies on this: the statement opening of a first sheet is left as entered, while later ones take
// it from the sheet before.
bool TBankStatementData::IsFirstSheet() {
    if (AcCode().isEmpty())
        return true;
    const QVariant first = scalarOf(kMinSheetOfAccount, {{QStringLiteral("AC"), AcCode()}});
    return first.isNull() || first.toInt() == SheetNo();
}

// The sheet's first day alone decides whether its period is closed.
bool TBankStatementData::PeriodClosed() {
    return HasSheet() && FromDate().isValid() && AccountsModule().IsPeriodClosed(FromDate());
}

qint64 TBankStatementData::previousSheetId() {
    const QVariant v =
        scalarOf(kPrevious, {{QStringLiteral("AC"), AcCode()}, {QStringLiteral("ID"), SheetId()}});
    return v.isNull() ? 0 : v.toLongLong();
}

// Looks for the sheet that ends the day before this one begins: for a sheet from 1 April, one with
// TO_DATE 31 March. Unlike previousSheetId it goes by date, so a gap between sheets gives 0.
qint64 TBankStatementData::sheetBeforeFromDate() {
    const QVariant v = scalarOf(kSheetBefore, {{QStringLiteral("AC"), AcCode()},
                                               {QStringLiteral("D"), FromDate().addDays(-1)},
                                               {QStringLiteral("ID"), SheetId()}});
    return v.isNull() ? 0 : v.toLongLong();
}

// ---- the sheet -----------------------------------------------------------------------------------------

void TBankStatementData::NewSheet() {
    CheckNewAccess();
    DataSet &h = fdqBankStHdr;
    if (!h.Active())
        OpenSheet(Mode::Last);
    // Unsaved changes to the details of the sheet shown so far are dropped before the new header
    // is appended.
    for (DataSet *ds : {&fdqBankStAlloc2, &fdqBankStAlloc, &fdqBookStDet, &fdqBankStDet}) ds->CancelUpdates();
    h.Append();
    // The ID is drawn now, not on saving, so lines and book rows added before the first save can
    // already carry it.
    F(h, "ID").SetAsLargeInt(DirectConnection().genId(QStringLiteral("BANKRECON_ID")));
    F(h, "SHEET_NO").SetAsInteger(scalarOf(kMaxSheetNo).toInt() + 1);
    for (const char *f : {"OP_BALANCE", "BOP_BALANCE", "CL_BALANCE", "BCL_BALANCE"}) F(h, f).SetAsCurrency(0);
    for (const char *f : {"OP_DR_CR", "BOP_DR_CR", "CL_DR_CR", "BCL_DR_CR"})
        F(h, f).SetAsString(QStringLiteral("D"));
    F(h, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(h, "USER_ID").SetAsString(CurrentUserID);
    F(h, "LASTUSER").SetAsString(CurrentUserID);
    F(h, "CREATED_ON").SetAsDate(QDate::currentDate());
    F(h, "MODIFIED_ON").SetAsDate(QDate::currentDate());
    F(h, "FIN_YR_CODE").SetAsInteger(AccountsModule().AC_ActiveFinYrCode());
    // The start is the first day of the working month until a bank is chosen; bankChosen then
    // moves it to follow that account's last sheet. After this the details are opened again under
    // the new ID.
    SetFromDate(StartOfMonthDate(WorkingDate));
    openDetails();
    // A new sheet has no earlier book balance, so the log entry of its first save shows zero as
    // the old value.
    readBclAtEdit_ = Currency();
}

// Sets both dates from one. The end is the last day of the month of the given date, and both are
// held inside the financial year. In a year from 1 April 2023 to 31 March 2024, 15 January 2024
// gives 15 to 31 January 2024. An invalid year limit is ignored.
void TBankStatementData::SetFromDate(const QDate &f) {
    DataSet &h = fdqBankStHdr;
    ensureEditing(h);
    const QDate yearStart = AccountsModule().AC_TrStDate().date(),
                yearEnd = AccountsModule().AC_TrEnDate().date();
    QDate to = EndOfMonthDate(f);
    // A start outside the year is replaced by the year's first day. The end was taken from the
    // date as given, not from this corrected start, and is limited separately.
    const QDate from =
        (yearStart.isValid() && f < yearStart) || (yearEnd.isValid() && f > yearEnd) ? yearStart : f;
    if ((yearStart.isValid() && to < yearStart) || (yearEnd.isValid() && to > yearEnd))
        to = yearEnd;
    {
        // Writing FROM_DATE would fire its change event and call this method again with the date
        // just stored.
        Suspended quiet(settingDates_);
        F(h, "FROM_DATE").SetAsDate(from);
        F(h, "TO_DATE").SetAsDate(to);
    }
    LastDate = from;
}

// Only a new sheet can take a bank; on a saved one the call does nothing. Storing the code fires
// the field's change event, which runs bankChosen.
void TBankStatementData::SetBank(const QString &acCode) {
    if (!IsNew())
        return;
    ensureEditing(fdqBankStHdr);
    F(fdqBankStHdr, "AC_CODE").SetAsString(acCode);
}

// The new sheet starts the day after the account's latest TO_DATE, so sheets follow each other
// without a gap: a last sheet ending 31 March gives 1 to 30 April. The dates must be set before
// the books are read, because LoadBookLines selects by them.
void TBankStatementData::bankChosen() {
    if (!IsNew())
        return;
    const QString acCode = AcCode();
    const QVariant last = scalarOf(kMaxToDate, {{QStringLiteral("AC"), acCode}});
    SetFromDate(last.isNull() ? StartOfMonthDate(WorkingDate) : last.toDate().addDays(1));
    const QString cur = CurrencyCode();
    CurDecimals = cur.isEmpty() ? 2 : GetCurrencyDecimals(cur);
    booksOfNewSheet();
}

void TBankStatementData::booksOfNewSheet() {
    // The book lines of the chosen bank and dates are read at once, so the books' closing shows what
    // the ledger holds before the first save, not 0 until a refresh.
    LoadBookLines();
    CalcSheetBalances();
}

// Works out both pairs of balances in the header: the statement opening from the previous sheet's
// closing, the book opening from the ledger, then the two closings. It puts the header into edit
// mode if needed. BankBookBalance refuses with a message when no reading of the book balance has
// been entered, and that ends the calculation.
void TBankStatementData::CalcSheetBalances() {
    DataSet &h = fdqBankStHdr;
    if (!HasSheet() && h.State() != DataSetState::Insert)
        return;
    // A line still being edited is posted first, so that its amounts are among the rows added up
    // below.
    if (fdqBankStDet.IsEditing())
        fdqBankStDet.Post();
    ensureEditing(h);
    if (!IsFirstSheet()) {
        DbTransaction tr(DirectConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kPrevious);
        st.setParam(QStringLiteral("AC"), AcCode());
        st.setParam(QStringLiteral("ID"), SheetId());
        st.execute();
        // The opening stays zero if no sheet with a lower ID is found.
        Currency op;
        if (st.next())
            op = SignedAmount(Currency::fromDouble(st.value(1).toDouble()), st.value(2).toString());
        st.close();
        tr.commit();
        setSided(h, "OP_BALANCE", "OP_DR_CR", op);
    }
    // The books open as the ledger has them the day before the sheet, openings included, whatever the
    // sheets before it saw.
    Currency bookOpening;
    if (!AcCode().isEmpty() && FromDate().isValid())
        bookOpening = SheetBookBalanceBefore(DirectConnection(), AcCode(), FromDate(),
                                             BankBookBalance(AcCode(), FromDate()));
    setSided(h, "BOP_BALANCE", "BOP_DR_CR", bookOpening);
    // The statement's closing builds on the opening just stored, so this has to come after it.
    statementClosing();
    const QDate from = FromDate();
    Currency book = bookOpening;
    DataSet &b = fdqBookStDet;
    for (int i = 1; i <= b.RecordCount(); ++i) {
        // Book rows without a date or dated before the sheet are left out: the opening already
        // holds everything up to the day before, and they would count twice. With an opening of
        // 1000 D, a debit of 200 and a credit of 50, the closing is 1150 D.
        const QVariant d = b.ValueAt(i, F(b, "TRAN_DATE"));
        if (d.isNull() || d.toDate() < from)
            continue;
        book += Currency::fromDouble(b.ValueAt(i, F(b, "DEBIT")).toDouble());
        book -= Currency::fromDouble(b.ValueAt(i, F(b, "CREDIT")).toDouble());
    }
    setSided(h, "BCL_BALANCE", "BCL_DR_CR", book);
}

// Adds the sheet's lines to the statement opening and stores the closing. It runs from many
// events, so it does nothing while the header is not being edited, and computingClosing_ stops it
// from starting again inside itself.
void TBankStatementData::statementClosing() {
    DataSet &h = fdqBankStHdr;
    if (!h.IsEditing() || computingClosing_ || !fdqBankStDet.Active())
        return;
    Suspended busy(computingClosing_);
    const QDate from = FromDate();
    Currency statement = signedOf(h, "OP_BALANCE", "OP_DR_CR");
    // Lines dated before the first day were carried from an earlier sheet and are part of the
    // opening already. Debits lower a statement balance, the reverse of the books: opening 500,
    // debit 120 and credit 30 give 410. If a line has both amounts, the debit alone counts.
    const auto add = [&](const QVariant &date, const QVariant &debit, const QVariant &credit) {
        if (date.isNull() || date.toDate() < from)
            return;
        const Currency dr = Currency::fromDouble(debit.toDouble()),
                       cr = Currency::fromDouble(credit.toDouble());
        if (dr > Currency())
            statement -= dr;
        else if (cr > Currency())
            statement += cr;
    };
    DataSet &l = fdqBankStDet;  // its filter leaves out the lines that are no statement lines
    for (int i = 1; i <= l.RecordCount(); ++i)
        add(l.ValueAt(i, F(l, "TRAN_DATE")), l.ValueAt(i, F(l, "DEBIT")), l.ValueAt(i, F(l, "CREDIT")));
    if (l.State() == DataSetState::Insert)  // the line being typed, not yet among the rows
        add(F(l, "TRAN_DATE").Value(), F(l, "DEBIT").Value(), F(l, "CREDIT").Value());
    setSided(h, "CL_BALANCE", "CL_DR_CR", statement);
}

// Checks the right, recalculates, posts what is open and hands the five data sets to SaveDataSets
// together with a log entry. A new sheet is also given its final number, reopened under it and
// filled with the open lines of the sheet before. With keepEditing the header is in edit mode
// again afterwards.
void TBankStatementData::SaveSheet(bool keepEditing) {
    DataSet &h = fdqBankStHdr;
    if (!h.Active())
        return;
    IsNew() ? CheckNewAccess() : CheckEditAccess();
    if (h.State() == DataSetState::Insert && S(h, "AC_CODE").isEmpty())
        throw EMvException(QStringLiteral("Select the bank account."));
    CalcSheetBalances();
    // These values are taken before the save, because the header no longer counts as new once it
    // is written. sheetNo is not const: the lambdas capture it by reference, so the number claimed
    // while saving is the one opened below.
    const bool isNew = IsNew();
    int sheetNo = SheetNo();
    const QString ac = AcCode();
    const QDate from = FromDate();
    const Currency bcl = C(h, "BCL_BALANCE");
    const Currency bclBefore = readBclAtEdit_;
    for (DataSet *ds : {&h, &fdqBankStDet, &fdqBookStDet, &fdqBankStAlloc, &fdqBankStAlloc2})
        if (ds->IsEditing())
            ds->Post();
    SaveDataSets(
        DirectConnection(), {&h, &fdqBankStDet, &fdqBookStDet, &fdqBankStAlloc, &fdqBankStAlloc2},
        [&](DbTransaction &tr) {
            const QDateTime d(from, QTime(0, 0));
            UpdateTransLogWithModule(tr, BankSheetTranCode, 0, sheetNo, QStringLiteral("Bank Reconciliation"),
                                     d, d, ac, ac, bcl, 0, bclBefore, 0,
                                     isNew ? QStringLiteral("Insert") : QStringLiteral("Edit"));
        },
        [&](DbTransaction &tr) {
            if (!isNew)
                return;
            // The number shown on a new sheet is tentative: another workstation may have saved a sheet
            // since. The claim gives the next one, before the sheet is written under it.
            sheetNo = ClaimNextBankSheetNo(tr);
            ensureEditing(h);
            F(h, "SHEET_NO").SetAsInteger(sheetNo);
            h.Post();
        });
    // The balance just written becomes the old value for the log if the sheet is saved again in
    // the same edit.
    readBclAtEdit_ = bcl;
    if (isNew) {
        // Carrying lines forward needs the saved header as the current sheet, hence the first
        // opening. The second reads everything back as it now stands in the database.
        OpenSheet(Mode::Number, sheetNo);
        CarryForwardUnmatched();
        OpenSheet(Mode::Number, sheetNo);
        if (keepEditing)
            h.Edit();
        return;
    }
    if (keepEditing)
        h.Edit();
}

void TBankStatementData::Edit() {
    CheckEditAccess();
    if (!HasSheet())
        return;
    if (PeriodClosed())
        throw EMvException(kPeriodClosed);
    // Remembered before anything changes, so the log can show the book balance before and after
    // the edit.
    readBclAtEdit_ = C(fdqBankStHdr, "BCL_BALANCE");
    fdqBankStHdr.Edit();
}

// Works from the match rows up to the header. A record still open is cancelled first, then the
// posted but unsaved changes are dropped.
void TBankStatementData::Undo() {
    for (DataSet *ds : {&fdqBankStAlloc2, &fdqBankStAlloc, &fdqBookStDet, &fdqBankStDet, &fdqBankStHdr}) {
        if (!ds->Active())
            continue;
        if (ds->IsEditing())
            ds->Cancel();
        ds->CancelUpdates();
    }
    // Undoing a new sheet can leave no header at all, so the last saved sheet is shown instead.
    if (!HasSheet())
        OpenSheet(Mode::Last);
    // The lists may reflect matches that were just undone, so they are emptied and the totals
    // follow the restored header.
    BankItems.clear();
    BookItems.clear();
    fillOpenItems();
}

// The right, the period, the status, the delete permission and the user's answer are checked in
// that order before anything is touched. The deletion, the number counter and the reactivation
// share one transaction handle.
bool TBankStatementData::DeleteSheet() {
    CheckEditAccess();
    if (!HasSheet())
        return false;
    if (PeriodClosed())
        throw EMvException(kPeriodClosed);
    if (S(fdqBankStHdr, "TRAN_STATUS") == QLatin1String("C")) {
        Tell(QStringLiteral("Cannot delete closed Bank reconciliation!"), mtInformation);
        return false;
    }
    if (!CanDelete)
        throw InitError(QStringLiteral("Delete/Cancel access denied."));
    if (Ask(QStringLiteral("Are you sure to delete this entry ?"), mtConfirmation, mbYesNo) != mrYes)
        return false;
    // Account and ID are copied now, because they are needed for the statements and for choosing
    // the sheet to open afterwards.
    const QString ac = AcCode();
    const qint64 id = SheetId();
    SaveDataSets(DirectConnection(), {}, [&](DbTransaction &tr) {
        runAll(tr, kDeleteSheet, {{QStringLiteral("ID"), id}});
        // The next sheet takes the highest number left + 1.
        ResetBankSheetCounter(tr);
        DbStatement st(tr, kHighestOfAccount);
        st.setParam(QStringLiteral("AC"), ac);
        st.execute();
        const QVariant highest = st.next() && !st.isNull(0) ? st.value(0) : QVariant();
        st.close();
        // The account's highest remaining sheet gets status "A" again. If the deleted sheet was
        // the account's only one, there is nothing to reactivate.
        if (!highest.isNull())
            runAll(tr, {kReactivate}, {{QStringLiteral("AC"), ac}, {QStringLiteral("N"), highest}});
    });
    const QVariant highest = scalarOf(kHighestOfAccount, {{QStringLiteral("AC"), ac}});
    OpenSheet(highest.isNull() ? Mode::Last : Mode::Number, highest.toInt());
    return true;
}

// Both ends of the range are allowed. A missing start or end leaves that side unchecked.
void TBankStatementData::CheckLineDate(const QDate &date) const {
    const QDate from = FromDate(), to = ToDate();
    if ((from.isValid() && date < from) || (to.isValid() && date > to))
        throw EMvException(
            QStringLiteral("Invalid Date: Date should be between %1 and %2")
                .arg(from.toString(QStringLiteral("dd/MM/yyyy")), to.toString(QStringLiteral("dd/MM/yyyy"))));
}

int TBankStatementData::nextLineNo() {
    FilterOff all(fdqBankStDet);
    int high = 0;
    DataSet &l = fdqBankStDet;
    for (int i = 1; i <= l.RecordCount(); ++i) high = std::max(high, l.ValueAt(i, F(l, "SLNO")).toInt());
    return l.RecordCount() == 0 ? 2 : std::max(1, high + 1);
}

void TBankStatementData::AddLine() {
    if (!IsEditing())
        return;  // a new sheet takes lines too: they carry its key and are written with it
    DataSet &l = fdqBankStDet;
    // The number is taken before Append, so the scan does not run while a new row is open. The
    // line stays open for typing; posting it updates LastDate and the closing.
    const int no = nextLineNo();
    l.Append();
    F(l, "ID").SetAsLargeInt(SheetId());
    F(l, "SLNO").SetAsInteger(no);
    F(l, "RECONCILED").SetAsString(QStringLiteral("N"));
    F(l, "TRAN_DATE").SetAsDate(LastDate.isValid() ? LastDate : FromDate());
}

// Removes both kinds of match rows of a line and then clears the marks of its vouchers. Deleting
// moves the next row into the current place, so Next is called only when nothing was deleted. The
// vouchers are noted before their rows go.
void TBankStatementData::releaseMatchesOfLine(int slno) {
    QList<QPair<int, qint64>> vouchers;
    DataSet &a = fdqBankStAlloc;
    a.First();
    while (!a.Eof()) {
        if (F(a, "SLNO").AsInteger() == slno) {
            vouchers.append({F(a, "TRAN_CODE").AsInteger(), F(a, "TRAN_NO").AsLargeInt()});
            a.Delete();
        } else {
            a.Next();
        }
    }
    DataSet &a2 = fdqBankStAlloc2;
    a2.First();
    while (!a2.Eof()) {
        if (F(a2, "SLNO").AsInteger() == slno)
            a2.Delete();
        else
            a2.Next();
    }
    clearVoucherMarks(vouchers);
}

bool TBankStatementData::DeleteLine() {
    DataSet &l = fdqBankStDet;
    if (!IsEditing() || l.IsEmpty())
        return false;
    if (Ask(QStringLiteral("Delete Record"), mtConfirmation, mbYesNo, mbNo) != mrYes)
        return false;
    // The matches go first, while the line is still the current record and its number can be read.
    releaseMatchesOfLine(F(l, "SLNO").AsInteger());
    l.Delete();
    return true;
}

bool TBankStatementData::DeleteAll() {
    if (!IsEditing())
        return false;
    if (Ask(QStringLiteral("Do you want to clear all entries?"), mtWarning, mbYesNo, mbNo) != mrYes)
        return false;
    // Unsaved changes are dropped first, so the voucher list and the deletions below start from
    // the sheet as it was last saved.
    for (DataSet *ds : {&fdqBankStAlloc2, &fdqBankStAlloc, &fdqBookStDet, &fdqBankStDet}) {
        if (ds->IsEditing())
            ds->Cancel();
        ds->CancelUpdates();
    }
    // The vouchers have to be collected before the match rows are deleted, since those rows are
    // the only place here that names them.
    QList<QPair<int, qint64>> vouchers;
    for (int i = 1; i <= fdqBankStAlloc.RecordCount(); ++i)
        vouchers.append({fdqBankStAlloc.ValueAt(i, F(fdqBankStAlloc, "TRAN_CODE")).toInt(),
                         fdqBankStAlloc.ValueAt(i, F(fdqBankStAlloc, "TRAN_NO")).toLongLong()});
    {
        // With the filter on, the hidden line -99 would stay behind.
        FilterOff all(fdqBankStDet);
        for (DataSet *ds : {&fdqBookStDet, &fdqBankStAlloc2, &fdqBankStAlloc, &fdqBankStDet})
            while (!ds->IsEmpty()) {
                ds->First();
                ds->Delete();
            }
    }
    clearVoucherMarks(vouchers);
    // The emptied sheet is saved at once, so Undo cannot bring the lines back.
    SaveSheet(true);
    BankItems.clear();
    BookItems.clear();
    fillOpenItems();
    return true;
}

// Adds the usable rows of a bank's file to a saved sheet in edit mode; otherwise it returns an
// empty result without a message. A row that cannot be taken is listed with its number and reason
// and does not stop the others. If at least one row was added, the sheet is saved before the
// summary is shown.
BankImportResult TBankStatementData::ImportRows(const QList<QList<QVariant>> &rows,
                                                const BankImportColumns &c) {
    BankImportResult result;
    if (!IsEditing() || IsNew())
        return result;
    BusyScope busy;
    const int cDate = columnOf(c.date), cPart = columnOf(c.particulars), cCheque = columnOf(c.cheque),
              cDebit = columnOf(c.debit), cCredit = columnOf(c.credit), cAmount = columnOf(c.amount),
              cDrCr = columnOf(c.drCr);
    const QDate from = FromDate(), to = ToDate();
    DataSet &l = fdqBankStDet;
    ControlsOff off(l);
    // The sheet's lines by what a row gives: a file read again adds none of them twice, while a row the
    // file holds more often than the sheet is still taken.
    const auto keyOf = [](const QDate &date, const QString &particulars, const QString &cheque,
                          Currency debit, Currency credit) {
        // The separator is a control character not expected in typed text, so neighbouring parts
        // cannot run together. Amounts go in as scaled whole numbers, which makes 100 and 100.00
        // the same key.
        return QStringList{date.toString(Qt::ISODate), particulars, cheque, QString::number(debit.scaled()),
                           QString::number(credit.scaled())}
            .join(QChar(0x1f));
    };
    QHash<QString, int> onSheet;
    for (int i = 1; i <= l.RecordCount(); ++i)
        ++onSheet[keyOf(l.ValueAt(i, F(l, "TRAN_DATE")).toDate(),
                        l.ValueAt(i, F(l, "PARTICULARS")).toString().trimmed(),
                        l.ValueAt(i, F(l, "CHEQUE_NO")).toString().trimmed(),
                        Currency::fromDouble(l.ValueAt(i, F(l, "DEBIT")).toDouble()),
                        Currency::fromDouble(l.ValueAt(i, F(l, "CREDIT")).toDouble()))];
    // startRow counts from 1 as a spreadsheet does, the list from 0. A start row of 2 begins at
    // index 1, and a problem there is reported as "Row 2". Zero or less starts at the first row.
    for (int r = std::max(0, c.startRow - 1); r < rows.size(); ++r) {
        const QList<QVariant> &row = rows[r];
        const int sheetRow = r + 1;
        const auto skip = [&](const QString &reason) {
            result.notImported << QStringLiteral("Row %1: %2").arg(sheetRow).arg(reason);
        };
        // A row without content is passed over silently; it is not counted among the rows not
        // imported.
        bool blank = true;
        for (const QVariant &v : row)
            if (!v.isNull() && !textOf(v).isEmpty())
                blank = false;
        if (blank)
            continue;
        const QVariant dateCell = cellOf(row, cDate);
        if (dateCell.isNull()) {
            skip(QStringLiteral("no date"));
            continue;
        }
        const QDate date = dateOf(dateCell);
        if (!date.isValid()) {
            skip(QStringLiteral("\"%1\" is not a date").arg(textOf(dateCell)));
            continue;
        }
        // A line before the sheet's first day would be kept as one carried from the sheet before: out
        // of the statement's closing, yet open to matching.
        if (date < from) {
            skip(QStringLiteral("dated before %1").arg(from.toString(QStringLiteral("dd/MM/yyyy"))));
            continue;
        }
        if (date > to) {
            skip(QStringLiteral("dated after %1").arg(to.toString(QStringLiteral("dd/MM/yyyy"))));
            continue;
        }
        // Typed particulars are put in capitals by the field's own text event; imported ones are
        // converted here, so that both compare alike in the duplicate check.
        const QString particulars = textOf(cellOf(row, cPart)).toUpper();
        if (particulars.isEmpty()) {
            skip(QStringLiteral("no particulars"));
            continue;
        }
        // A cheque number that is too long is refused, not cut, because matching by cheque depends
        // on the whole number.
        const QString cheque = textOf(cellOf(row, cCheque));
        if (cheque.size() > 10) {
            skip(QStringLiteral("cheque number longer than 10 characters"));
            continue;
        }
        Currency debit, credit, amount;
        const QVariant dv = cellOf(row, cDebit), cv = cellOf(row, cCredit), av = cellOf(row, cAmount);
        if (!amountOf(dv, debit) || !amountOf(cv, credit) || !amountOf(av, amount)) {
            skip(QStringLiteral("an amount is not a number"));
            continue;
        }
        // Files come with separate debit and credit columns or with one amount and a marker. The
        // marker counts just as "D" or "C" together with a positive amount: "C" with 75 and an
        // empty debit column gives a credit of 75. Otherwise the separate columns decide, and
        // debit goes before credit.
        const QString dc = textOf(cellOf(row, cDrCr));
        Currency lineDebit, lineCredit;
        if (dc == QLatin1String("D") && amount > Currency())
            lineDebit = amount;
        else if (debit > Currency())
            lineDebit = debit;
        else if (dc == QLatin1String("C") && amount > Currency())
            lineCredit = amount;
        else if (credit > Currency())
            lineCredit = credit;
        // The reference points at the count of equal lines still unaccounted for on the sheet; an
        // unknown key starts at 0. With one such line on the sheet and two in the file, the first
        // takes the count from 1 to 0 and is skipped, the second is added.
        if (int &same = onSheet[keyOf(date, particulars.left(100), cheque, lineDebit, lineCredit)];
            same > 0) {
            --same;
            skip(QStringLiteral("already on the sheet"));
            continue;
        }
        const int no = nextLineNo();
        l.Append();
        F(l, "ID").SetAsLargeInt(SheetId());
        F(l, "SLNO").SetAsInteger(no);
        F(l, "RECONCILED").SetAsString(QStringLiteral("N"));
        {
            // The range was checked above with a reason per row. The event would raise an
            // exception instead, which would break off the whole import.
            EventSuspend<std::function<void(Field &)>> noCheck(F(l, "TRAN_DATE").OnValidate);
            F(l, "TRAN_DATE").SetAsDate(date);
        }
        F(l, "PARTICULARS").SetAsString(particulars.left(100));
        if (!cheque.isEmpty())
            F(l, "CHEQUE_NO").SetAsString(cheque);
        if (lineDebit > Currency())
            F(l, "DEBIT").SetAsCurrency(lineDebit);
        if (lineCredit > Currency())
            F(l, "CREDIT").SetAsCurrency(lineCredit);
        l.Post();
        ++result.added;
    }
    if (result.added > 0) {
        SaveSheet(true);
        CalcSheetBalances();
    }
    QString text = QStringLiteral("%1 records imported").arg(result.added);
    if (!result.notImported.isEmpty())
        text += QStringLiteral("\n\nNot imported:\n") + result.notImported.join(QLatin1Char('\n'));
    Tell(text, mtInformation);
    return result;
}

BankImportResult TBankStatementData::ImportFile(const QString &path, const BankImportColumns &columns) {
    return ImportRows(ReadStatementFile(path), columns);
}

// The file's extension decides the reader: csv, in whatever case, or else a workbook, of which the
// first sheet is read. Blank csv cells become null like empty workbook cells. Csv values are
// otherwise text, while a workbook can give numbers and dates, which is why the import accepts
// both.
QList<QList<QVariant>> ReadStatementFile(const QString &path) {
    QList<QList<QVariant>> rows;
    if (QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0) {
        for (const QStringList &r : readCsvFile(path)) {
            QList<QVariant> row;
            for (const QString &t : r) row << (t.trimmed().isEmpty() ? QVariant() : QVariant(t));
            rows << row;
        }
        return rows;
    }
    XlsxReader reader(path);
    if (!reader.sheetNames().isEmpty())
        rows = reader.readSheet(0);
    return rows;
}

// ---- matching ------------------------------------------------------------------------------------------

void TBankStatementData::LoadBookLines() {
    if (!HasSheet() && !IsNew())
        return;
    DataSet &b = fdqBookStDet;
    ControlsOff off(b);
    if (b.IsEditing())
        b.Cancel();
    // The old rows are replaced as a whole: pending changes are dropped, what is left is deleted
    // and the ledger is read again. Nothing is written until the sheet is saved.
    b.CancelUpdates();
    while (!b.IsEmpty()) {
        b.First();
        b.Delete();
    }
    // Numbering starts again at 1 with each load, so a book row's SLNO can change. Matches
    // therefore refer to the ledger row by TRAN_CODE, TRAN_NO and SERIAL_NO.
    int slno = 0;
    for (const BankBookLine &l :
         ReadSheetBookLines(DirectConnection(), AcCode(), FromDate(), ToDate(), sheetBeforeFromDate())) {
        b.Append();
        F(b, "ID").SetAsLargeInt(SheetId());
        F(b, "SLNO").SetAsInteger(++slno);
        F(b, "TRAN_CODE").SetAsInteger(l.tranCode);
        F(b, "TRAN_NO").SetAsLargeInt(l.tranNo);
        F(b, "SERIAL_NO").SetAsInteger(l.serialNo);
        F(b, "TRAN_ABBREV").SetAsString(l.tranAbbrev.left(3));
        F(b, "VOUCHER_NO").SetAsInteger(l.voucherNo);
        F(b, "TRAN_DATE").SetAsDate(l.date);
        F(b, "PARTICULARS").SetAsString(l.narration.left(100));
        if (!l.chequeNo.isEmpty())
            F(b, "CHEQUE_NO").SetAsString(l.chequeNo.left(10));
        (l.drCr == QLatin1String("D") ? F(b, "DEBIT") : F(b, "CREDIT")).SetAsCurrency(l.amount);
        b.Post();
    }
}

// Brings the open lines of the previous sheet into this one. Copies from an earlier run are
// removed first and made anew, so repeating it does not double them. The header must already be
// saved, because the lines are written straight away under its ID.
void TBankStatementData::CarryForwardUnmatched() {
    if (!HasSheet())
        return;
    const qint64 prev = previousSheetId();
    if (prev == 0)
        return;
    // Noted because the edit mode may be lost on the way; it is restored at the end.
    const bool editing = IsEditing();
    const QDate from = FromDate();
    DataSet &l = fdqBankStDet;
    {
        FilterOff all(l);
        l.First();
        while (!l.Eof()) {
            // A visible line dated before the sheet's first day can only be a carried one, since
            // typing and import refuse such dates. Its matches are released along with it.
            if (!F(l, "TRAN_DATE").IsNull() && F(l, "TRAN_DATE").AsDate() < from &&
                F(l, "SLNO").AsInteger() > 0) {
                releaseMatchesOfLine(F(l, "SLNO").AsInteger());
                l.Delete();
            } else {
                l.Next();
            }
        }
    }
    // New copies are numbered after the highest line left: if 2 to 5 remain, the first copy is 6.
    int no = 0;
    {
        FilterOff all(l);
        for (int i = 1; i <= l.RecordCount(); ++i) no = std::max(no, l.ValueAt(i, F(l, "SLNO")).toInt());
    }
    DbTransaction tr(DirectConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kOpenOfPrevious);
    st.setParam(QStringLiteral("ID"), prev);
    st.execute();
    // The rows are fetched in full, so the read transaction can end before the data set is
    // changed.
    const QList<QVariantList> open = st.fetchAll();
    tr.commit();
    {
        // Posting these old dates would otherwise set LastDate back and offer it for the next
        // typed line.
        Suspended quiet(suspendAfterPost_);
        for (const QVariantList &r : open) {
            l.Append();
            F(l, "ID").SetAsLargeInt(SheetId());
            F(l, "SLNO").SetAsInteger(++no);
            {
                // The dates lie before this sheet and are meant to; the range check would refuse
                // them.
                EventSuspend<std::function<void(Field &)>> noCheck(F(l, "TRAN_DATE").OnValidate);
                F(l, "TRAN_DATE").SetValue(r[0]);
            }
            F(l, "PARTICULARS").SetValue(r[1]);
            F(l, "CHEQUE_NO").SetValue(r[2]);
            if (!r[3].isNull())
                F(l, "DEBIT").SetValue(r[3]);
            if (!r[4].isNull())
                F(l, "CREDIT").SetValue(r[4]);
            F(l, "RECONCILED").SetAsString(QStringLiteral("N"));
            F(l, "EX").SetAsString(QStringLiteral("F"));
            l.Post();
        }
    }
    // written at once, with the matches the removed copies had
    SaveDataSets(DirectConnection(), {&l, &fdqBankStAlloc, &fdqBankStAlloc2});
    if (editing && !fdqBankStHdr.IsEditing())
        fdqBankStHdr.Edit();
}

// Looks at the match rows loaded for this sheet, saved or pending, and needs all three numbers to
// agree.
bool TBankStatementData::hasAlloc(const BankOpenItem &book) const {
    DataSet &a = const_cast<DataSet &>(fdqBankStAlloc);
    for (int i = 1; i <= a.RecordCount(); ++i)
        if (a.ValueAt(i, F(a, "TRAN_CODE")).toInt() == book.tranCode &&
            a.ValueAt(i, F(a, "TRAN_NO")).toLongLong() == book.tranNo &&
            a.ValueAt(i, F(a, "SERIAL_NO")).toInt() == book.serialNo)
            return true;
    return false;
}

// Rebuilds both lists of unmatched items and their totals. Indexes handed to the matching methods
// are positions in these lists, so those taken before a reload no longer hold.
void TBankStatementData::LoadOpenItems() {
    bankbal = obankbal = obookbal = ototal = tbbal = bdiff = Currency();
    BankItems.clear();
    BookItems.clear();
    if (!HasSheet()) {
        fillOpenItems();
        return;
    }
    {
        // The filter is lifted so that the rows are visited as stored. The internal line -99 still
        // stays out, because it carries the flag "Y".
        FilterOff all(fdqBankStDet);
        DataSet &l = fdqBankStDet;
        for (int i = 1; i <= l.RecordCount(); ++i) {
            l.SetRecNo(i);
            if (S(l, "RECONCILED") != QLatin1String("N"))
                continue;
            BankOpenItem it;
            it.slno = F(l, "SLNO").AsInteger();
            it.date = F(l, "TRAN_DATE").AsDate();
            it.particulars = S(l, "PARTICULARS");
            it.chequeNo = S(l, "CHEQUE_NO").trimmed();
            it.chequeDate = F(l, "CHEQUE_DATE").AsDate();
            it.debit = money(F(l, "DEBIT"));
            it.credit = money(F(l, "CREDIT"));
            BankItems << it;
        }
    }
    // A ledger row counts as matched if the database has a match on this or an earlier sheet, or
    // if one is pending here. Both sources are needed: the query does not see unsaved rows, and
    // the data set holds this sheet alone.
    QSet<QString> matched;
    {
        DbTransaction tr(DirectConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kAllocatedUpTo);
        st.setParam(QStringLiteral("AC"), AcCode());
        st.setParam(QStringLiteral("ID"), SheetId());
        st.execute();
        while (st.next())
            matched.insert(bookKey(st.value(0).toInt(), st.value(1).toLongLong(), st.value(2).toInt()));
        tr.commit();
        DataSet &a = fdqBankStAlloc;  // matches not saved yet
        for (int i = 1; i <= a.RecordCount(); ++i)
            matched.insert(bookKey(a.ValueAt(i, F(a, "TRAN_CODE")).toInt(),
                                   a.ValueAt(i, F(a, "TRAN_NO")).toLongLong(),
                                   a.ValueAt(i, F(a, "SERIAL_NO")).toInt()));
    }
    DataSet &b = fdqBookStDet;
    for (int i = 1; i <= b.RecordCount(); ++i) {
        b.SetRecNo(i);
        BankOpenItem it;
        it.tranCode = F(b, "TRAN_CODE").AsInteger();
        it.tranNo = F(b, "TRAN_NO").AsLargeInt();
        it.serialNo = F(b, "SERIAL_NO").AsInteger();
        if (matched.contains(bookKey(it.tranCode, it.tranNo, it.serialNo)))
            continue;
        it.slno = F(b, "SLNO").AsInteger();
        it.tranAbbrev = S(b, "TRAN_ABBREV");
        it.voucherNo = F(b, "VOUCHER_NO").AsInteger();
        it.date = F(b, "TRAN_DATE").AsDate();
        it.particulars = S(b, "PARTICULARS");
        it.chequeNo = S(b, "CHEQUE_NO").trimmed();
        it.debit = money(F(b, "DEBIT"));
        it.credit = money(F(b, "CREDIT"));
        BookItems << it;
    }
    // The stable sort keeps items of the same date in the order they were read.
    const auto byDate = [](const BankOpenItem &x, const BankOpenItem &y) { return x.date < y.date; };
    std::stable_sort(BankItems.begin(), BankItems.end(), byDate);
    std::stable_sort(BookItems.begin(), BookItems.end(), byDate);
    fillOpenItems();
}

// Recomputes the totals and refills both grids from the lists, without reading the database. It is
// called after each change to the lists. bdiff is what remains after the open items of both sides
// are added to the statement's closing and the books' closing is taken off; zero means the sheet
// reconciles.
void TBankStatementData::fillOpenItems() {
    // the totals follow the lists, so a match shows its effect at once
    obankbal = obookbal = Currency();
    for (const BankOpenItem &it : BankItems) obankbal += it.balance();
    for (const BankOpenItem &it : BookItems) obookbal += it.balance();
    DataSet &h = fdqBankStHdr;
    // A header being inserted counts as present although the set may still be empty.
    const bool has = h.Active() && (!h.IsEmpty() || h.State() == DataSetState::Insert);
    bankbal = has ? signedOf(h, "CL_BALANCE", "CL_DR_CR") : Currency();
    tbbal = has ? signedOf(h, "BCL_BALANCE", "BCL_DR_CR") : Currency();
    ototal = bankbal + obankbal + obookbal;
    bdiff = ototal - tbbal;
    const auto fill = [this](DataSet &ds, const QList<BankOpenItem> &items, bool book) {
        ControlsOff off(ds);
        ds.Close();
        ds.CreateDataSet();
        for (int i = 0; i < items.size(); ++i) {
            const BankOpenItem &it = items[i];
            ds.Append();
            // ITEM holds the position in the list, which is the index that Match and
            // RemoveFromList expect for a chosen grid row.
            F(ds, "ITEM").SetAsInteger(i);
            F(ds, "group1").SetAsInteger(1);
            F(ds, "group1hdr")
                .SetAsString(book ? QStringLiteral("Books Open Items") : QStringLiteral("Bank Open Items"));
            F(ds, "id").SetAsLargeInt(SheetId());
            F(ds, "slno").SetAsInteger(it.slno);
            F(ds, "tran_date").SetAsDate(it.date);
            F(ds, "particulars").SetAsString(it.particulars.left(100));
            F(ds, "cheque_no").SetAsString(it.chequeNo.left(10));
            // Zero amounts are left null, so the grid shows an empty cell.
            if (it.debit > Currency())
                F(ds, "debit").SetAsCurrency(it.debit);
            if (it.credit > Currency())
                F(ds, "credit").SetAsCurrency(it.credit);
            F(ds, "balance").SetAsCurrency(it.balance());
            if (book) {
                F(ds, "tran_code").SetAsInteger(it.tranCode);
                F(ds, "tran_no").SetAsLargeInt(it.tranNo);
                F(ds, "serial_no").SetAsInteger(it.serialNo);
                F(ds, "tran_abbrev").SetAsString(it.tranAbbrev.left(3));
                F(ds, "voucher_no").SetAsInteger(it.voucherNo);
            } else if (it.chequeDate.isValid()) {
                F(ds, "cheque_date").SetAsDate(it.chequeDate);
            }
            ds.Post();
        }
        ds.First();
    };
    fill(cdsBankOpenItems, BankItems, false);
    fill(cdsBookOpenItems, BookItems, true);
}

// Changes the flag of one line by number and does nothing if there is no such line. The after-post
// event is suspended because a flag changes neither the closing nor the date to propose next.
void TBankStatementData::setReconciled(int slno, const QString &flag) {
    FilterOff all(fdqBankStDet);
    DataSet &l = fdqBankStDet;
    if (!l.Locate(QStringLiteral("SLNO"), slno))
        return;
    Suspended quiet(suspendAfterPost_);
    l.Edit();
    F(l, "RECONCILED").SetAsString(flag);
    l.Post();
}

// Links a statement line to one ledger row. A line matched with three ledger rows has three of
// these. The row is pending until the sheet is saved.
void TBankStatementData::addAlloc(int slno, const BankOpenItem &book) {
    DataSet &a = fdqBankStAlloc;
    a.Append();
    F(a, "ID").SetAsLargeInt(SheetId());
    F(a, "SLNO").SetAsInteger(slno);
    F(a, "TRAN_CODE").SetAsInteger(book.tranCode);
    F(a, "TRAN_NO").SetAsLargeInt(book.tranNo);
    F(a, "SERIAL_NO").SetAsInteger(book.serialNo);
    F(a, "AC_CODE").SetAsString(AcCode());
    a.Post();
}

// Marks a statement line as matched with other statement lines; no ledger row is named. A line
// gets one such row at most, so a second call changes nothing.
void TBankStatementData::addAlloc2(int slno) {
    DataSet &a = fdqBankStAlloc2;
    for (int i = 1; i <= a.RecordCount(); ++i)
        if (a.ValueAt(i, F(a, "SLNO")).toInt() == slno)
            return;
    a.Append();
    F(a, "ID").SetAsLargeInt(SheetId());
    F(a, "SLNO").SetAsInteger(slno);
    F(a, "ALLOC_TYPE").SetAsInteger(1);
    F(a, "AC_CODE").SetAsString(AcCode());
    a.Post();
}

// Book items taken off the list without a statement line still need a line to hang their match
// rows on. Line -99 is made once for that: its number keeps it out of the filtered set, and the
// flag "Y" keeps it out of the open items.
void TBankStatementData::ensureLine99() {
    FilterOff all(fdqBankStDet);
    DataSet &l = fdqBankStDet;
    if (l.Locate(QStringLiteral("SLNO"), -99))
        return;
    Suspended quiet(suspendAfterPost_);
    l.Append();
    F(l, "ID").SetAsLargeInt(SheetId());
    F(l, "SLNO").SetAsInteger(-99);
    F(l, "PARTICULARS").SetAsString(QStringLiteral("Remove List"));
    F(l, "RECONCILED").SetAsString(QStringLiteral("Y"));
    l.Post();
}

// Zero means that the choice can be matched. Two or more items from one side alone have to cancel
// out among themselves and are summed with the base currency's decimals; any other choice compares
// the two sides with the account's decimals. An index out of range counts as an empty item.
Currency TBankStatementData::SelectedDifference(const QList<int> &bank, const QList<int> &book) const {
    QList<BankOpenItem> b, k;
    for (int i : bank) b << BankItems.value(i);
    for (int i : book) k << BookItems.value(i);
    if (b.size() >= 2 && k.isEmpty())
        return GroupSum(b, true, AccountsModule().AC_BaseCurrencyDecimals());
    if (b.isEmpty() && k.size() >= 2)
        return GroupSum(k, false, AccountsModule().AC_BaseCurrencyDecimals());
    return SelectionDifference(b, k, CurDecimals);
}

// Handles three cases: several statement lines that cancel out, several book items that cancel
// out, and lines against book items with one side holding a single item. The lists shrink by what
// was matched and the totals follow. False means that nothing was changed.
bool TBankStatementData::Match(const QList<int> &bank, const QList<int> &book) {
    for (DataSet *ds : {&cdsBankOpenItems, &cdsBookOpenItems})
        if (ds->IsEditing())
            ds->Post();
    QList<BankOpenItem> b, k;
    for (int i : bank) b << BankItems.value(i);
    for (int i : book) k << BookItems.value(i);
    if (b.isEmpty() && k.isEmpty())
        return false;
    // With several on both sides there would be no telling which line belongs to which voucher.
    if (b.size() >= 2 && k.size() >= 2) {
        Tell(QStringLiteral("Multiple items should not be selected in both sides when reconciling"),
             mtInformation);
        return false;
    }
    const Currency difference = SelectedDifference(bank, book);
    bool changed = false;
    if (b.size() >= 2 && k.isEmpty()) {
        if (difference != Currency()) {
            Ask(QStringLiteral("Amount not matching"), mtWarning, mbOK);
            return false;
        }
        // Such as a charge of 50 and its reversal of 50: no voucher is involved, so the lines are
        // flagged and noted in the second match set.
        for (const BankOpenItem &it : b) {
            setReconciled(it.slno, QStringLiteral("Y"));
            addAlloc2(it.slno);
        }
        changed = true;
    } else if (b.isEmpty() && k.size() >= 2) {
        if (difference != Currency()) {
            Ask(QStringLiteral("Amount not matching"), mtWarning, mbOK);
            return false;
        }
        // RemoveFromList adjusts the book list and the totals itself, so the removal at the end of
        // this method must not run as well.
        return RemoveFromList(book);
    } else {
        if (difference != Currency()) {
            Tell(QStringLiteral("Amount not matching!  Difference: ") +
                     FormatFloat(QStringLiteral("0.####"), difference.toDouble()),
                 mtInformation);
            return false;
        }
        // One match row is made per pair: one line against three book items gives three rows.
        // Pairs that exist already are left alone, and a lone item from one side makes no pair, so
        // it ends with nothing changed.
        int added = 0;
        for (const BankOpenItem &line : b) {
            for (const BankOpenItem &row : k) {
                bool exists = false;
                DataSet &a = fdqBankStAlloc;
                for (int i = 1; i <= a.RecordCount() && !exists; ++i)
                    exists = a.ValueAt(i, F(a, "SLNO")).toInt() == line.slno &&
                             a.ValueAt(i, F(a, "TRAN_CODE")).toInt() == row.tranCode &&
                             a.ValueAt(i, F(a, "TRAN_NO")).toLongLong() == row.tranNo &&
                             a.ValueAt(i, F(a, "SERIAL_NO")).toInt() == row.serialNo;
                if (!exists) {
                    addAlloc(line.slno, row);
                    ++added;
                }
            }
            if (added > 0)
                setReconciled(line.slno, QStringLiteral("Y"));
        }
        changed = added > 0;
    }
    if (!changed)
        return false;
    QList<int> bs = bank, ks = book;
    // Removal goes from the highest index down. Taking out index 1 before 3 would shift the list,
    // and 3 would then hit the item that was at 4.
    std::sort(bs.begin(), bs.end(), std::greater<int>());
    std::sort(ks.begin(), ks.end(), std::greater<int>());
    for (int i : bs) BankItems.removeAt(i);
    for (int i : ks) BookItems.removeAt(i);
    fillOpenItems();
    return true;
}

// Takes book items off the open list by matching them with the internal line -99. Bad indexes and
// items already matched are skipped, and the line is made just when the first item needs it.
bool TBankStatementData::RemoveFromList(const QList<int> &book) {
    QList<int> taken;
    bool lineMade = false;
    for (int i : book) {
        if (i < 0 || i >= BookItems.size() || hasAlloc(BookItems[i]))
            continue;
        if (!lineMade) {
            ensureLine99();
            lineMade = true;
        }
        addAlloc(-99, BookItems[i]);
        taken << i;
    }
    if (taken.isEmpty())
        return false;
    std::sort(taken.begin(), taken.end(), std::greater<int>());
    for (int i : taken) BookItems.removeAt(i);
    fillOpenItems();
    return true;
}

// Pairs the two lists by cheque and books the pairs in one pass; the result is the number of
// matches made. It works on the lists as they stand, so LoadOpenItems has to have run before.
int TBankStatementData::AutoReconcile() {
    const QList<QPair<int, int>> pairs = AutoMatchByCheque(BankItems, BookItems);
    if (pairs.isEmpty()) {
        Tell(NothingAutoMatched(BankItems, BookItems), mtInformation);
        return 0;
    }
    QSet<int> bankTaken, bookTaken;
    int matched = 0;
    {
        ControlsOff off1(fdqBankStDet), off2(fdqBankStAlloc);
        // A ledger row may be used once. Rows already matched on this sheet are in the set from
        // the start, and each new match is added before the next pair is looked at.
        QSet<QString> allocated;
        DataSet &a = fdqBankStAlloc;
        for (int i = 1; i <= a.RecordCount(); ++i)
            allocated.insert(bookKey(a.ValueAt(i, F(a, "TRAN_CODE")).toInt(),
                                     a.ValueAt(i, F(a, "TRAN_NO")).toLongLong(),
                                     a.ValueAt(i, F(a, "SERIAL_NO")).toInt()));
        // The map saves a search per pair. Record numbers depend on the filter, so it stays off
        // for the whole loop; changing RECONCILED does not move a row. Records count from 1, so
        // the 0 given for an unknown line means there is none.
        QHash<int, int> lineRec;  // statement line -> record number
        FilterOff all(fdqBankStDet);
        DataSet &l = fdqBankStDet;
        for (int i = 1; i <= l.RecordCount(); ++i) lineRec.insert(l.ValueAt(i, F(l, "SLNO")).toInt(), i);
        Suspended quiet(suspendAfterPost_);
        for (const auto &[bi, ki] : pairs) {
            const BankOpenItem &row = BookItems[ki];
            const QString key = bookKey(row.tranCode, row.tranNo, row.serialNo);
            if (allocated.contains(key))
                continue;
            allocated.insert(key);
            addAlloc(BankItems[bi].slno, row);
            if (const int rec = lineRec.value(BankItems[bi].slno)) {
                l.SetRecNo(rec);
                l.Edit();
                F(l, "RECONCILED").SetAsString(QStringLiteral("Y"));
                l.Post();
            }
            bankTaken.insert(bi);
            bookTaken.insert(ki);
            ++matched;
        }
    }
    // The pairs hold indexes into the original lists, so the lists are left alone during the loop
    // and rebuilt here from what was not taken.
    QList<BankOpenItem> bank, book;
    for (int i = 0; i < BankItems.size(); ++i)
        if (!bankTaken.contains(i))
            bank << BankItems[i];
    for (int i = 0; i < BookItems.size(); ++i)
        if (!bookTaken.contains(i))
            book << BookItems[i];
    BankItems = bank;
    BookItems = book;
    fillOpenItems();
    return matched;
}

// Suggests the first book item with the same amount on the opposite side, because a debit on the
// statement is a credit in the books: a bank debit of 75 finds a book credit of 75. The amounts
// must be equal exactly; -1 means none.
int TBankStatementData::BookItemForAmount(int bankItem) const {
    if (bankItem < 0 || bankItem >= BankItems.size())
        return -1;
    const BankOpenItem &b = BankItems[bankItem];
    for (int i = 0; i < BookItems.size(); ++i)
        if ((b.debit > Currency() && BookItems[i].credit == b.debit) ||
            (b.debit <= Currency() && b.credit > Currency() && BookItems[i].debit == b.credit))
            return i;
    return -1;
}

int TBankStatementData::BankItemForAmount(int bookItem) const {
    if (bookItem < 0 || bookItem >= BookItems.size())
        return -1;
    const BankOpenItem &k = BookItems[bookItem];
    for (int i = 0; i < BankItems.size(); ++i)
        if ((k.debit > Currency() && BankItems[i].credit == k.debit) ||
            (k.debit <= Currency() && k.credit > Currency() && BankItems[i].debit == k.credit))
            return i;
    return -1;
}

void TBankStatementData::Reconcile() {
    if (!IsEditing() || IsNew())
        return;
    // Saved first, so that line edits and matches are in the database before the book rows are
    // replaced and the open items are read.
    SaveSheet(true);
    LoadBookLines();
    CalcSheetBalances();  // the book closing of the lines just read
    LoadOpenItems();
}

void TBankStatementData::Refresh() {
    if (!IsEditing() || IsNew())
        return;
    BusyScope busy;
    // The lists come last because they are built from the statement lines and book rows that the
    // first two steps replace. Unlike Reconcile, this does not save the whole sheet.
    CarryForwardUnmatched();
    LoadBookLines();
    CalcSheetBalances();
    LoadOpenItems();
}

// Looks up the voucher behind each match row of the line. Rows whose ledger entry is not found are
// left out, and a voucher matched through two of its rows appears twice.
QList<BankMatchedVoucher> TBankStatementData::MatchedVouchers(int slno) {
    QList<BankMatchedVoucher> list;
    DataSet &a = fdqBankStAlloc;
    for (int i = 1; i <= a.RecordCount(); ++i) {
        if (a.ValueAt(i, F(a, "SLNO")).toInt() != slno)
            continue;
        const QVariant code = a.ValueAt(i, F(a, "TRAN_CODE")), no = a.ValueAt(i, F(a, "TRAN_NO")),
                       serial = a.ValueAt(i, F(a, "SERIAL_NO"));
        DbTransaction tr(DirectConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kVoucherOf);
        st.setParam(QStringLiteral("C"), code);
        st.setParam(QStringLiteral("N"), no);
        st.setParam(QStringLiteral("S"), serial);
        st.execute();
        if (st.next())
            list << BankMatchedVoucher{st.value(0).toString().trimmed(), st.value(1).toInt(),
                                       st.value(2).toDate()};
        st.close();
        tr.commit();
    }
    return list;
}

// Sets the vouchers back to "N" directly in the database, apart from the pending match rows. A
// voucher listed twice is simply updated twice.
void TBankStatementData::clearVoucherMarks(const QList<QPair<int, qint64>> &vouchers) {
    if (vouchers.isEmpty())
        return;
    SaveDataSets(DirectConnection(), {}, [&](DbTransaction &tr) {
        DbStatement st(tr, kClearMark);
        for (const auto &[code, no] : vouchers) {
            st.setParam(QStringLiteral("C"), code);
            st.setParam(QStringLiteral("N"), no);
            st.execute();
        }
    });
}

bool TBankStatementData::Unallocate(int slno) {
    if (!IsEditing())
        return false;
    if (Ask(QStringLiteral("Do you want to Un-allocate this reconciled entry?"), mtWarning, mbYesNo, mbNo) !=
        mrYes)
        return false;
    DataSet &a = fdqBankStAlloc;
    int first = 0;
    for (int i = 1; i <= a.RecordCount() && !first; ++i)
        if (a.ValueAt(i, F(a, "SLNO")).toInt() == slno)
            first = i;
    // Without a ledger match the line may still be matched with other statement lines, which are
    // kept in the second match set.
    if (!first)
        return releaseLinesMatchedAmongThemselves(slno);
    // The key is copied before the loop below deletes the row it comes from.
    const int code = a.ValueAt(first, F(a, "TRAN_CODE")).toInt();
    const qint64 no = a.ValueAt(first, F(a, "TRAN_NO")).toLongLong();
    const int serial = a.ValueAt(first, F(a, "SERIAL_NO")).toInt();
    // every statement line matched with the same ledger row is released, then the rest of this line's rows
    QList<int> released;
    a.First();
    while (!a.Eof()) {
        if (F(a, "TRAN_CODE").AsInteger() == code && F(a, "TRAN_NO").AsLargeInt() == no &&
            F(a, "SERIAL_NO").AsInteger() == serial) {
            released << F(a, "SLNO").AsInteger();
            a.Delete();
        } else {
            a.Next();
        }
    }
    QList<QPair<int, qint64>> vouchers{{code, no}};
    // A released line may have been matched with further ledger rows. Those go too, and their
    // vouchers join the list whose marks are cleared.
    for (int line : released) {
        setReconciled(line, QStringLiteral("N"));
        a.First();
        while (!a.Eof()) {
            if (F(a, "SLNO").AsInteger() == line) {
                vouchers.append({F(a, "TRAN_CODE").AsInteger(), F(a, "TRAN_NO").AsLargeInt()});
                a.Delete();
            } else {
                a.Next();
            }
        }
    }
    clearVoucherMarks(vouchers);
    return true;
}

// Statement lines matched among themselves keep no group of their own: every such line of the sheet is
// released with the one asked for, which leaves what stays matched netting to zero.
bool TBankStatementData::releaseLinesMatchedAmongThemselves(int slno) {
    DataSet &a2 = fdqBankStAlloc2;
    bool found = false;
    // If the line is not in this set either, it was not matched and nothing is changed.
    for (int i = 1; i <= a2.RecordCount() && !found; ++i)
        found = a2.ValueAt(i, F(a2, "SLNO")).toInt() == slno;
    if (!found)
        return false;
    QList<int> lines;
    while (!a2.IsEmpty()) {
        a2.First();
        lines << F(a2, "SLNO").AsInteger();
        a2.Delete();
    }
    for (int line : lines) setReconciled(line, QStringLiteral("N"));
    return true;
}

bool TBankStatementData::ResetReconciliation() {
    if (!IsEditing())
        return false;
    if (Ask(QStringLiteral("Do you want to Reset Reconciliation?"), mtWarning, mbYesNo, mbNo) != mrYes)
        return false;
    // Collected before the match rows are deleted, because the marks are cleared by voucher
    // afterwards.
    QList<QPair<int, qint64>> vouchers;
    DataSet &a = fdqBankStAlloc;
    for (int i = 1; i <= a.RecordCount(); ++i)
        vouchers.append(
            {a.ValueAt(i, F(a, "TRAN_CODE")).toInt(), a.ValueAt(i, F(a, "TRAN_NO")).toLongLong()});
    {
        FilterOff all(fdqBankStDet);
        DataSet &l = fdqBankStDet;
        Suspended quiet(suspendAfterPost_);
        for (l.First(); !l.Eof(); l.Next()) {
            // Lines numbered zero or below are passed over, so the internal line -99 keeps its "Y"
            // and does not turn up as an open item.
            if (F(l, "SLNO").AsInteger() <= 0 || S(l, "RECONCILED") == QLatin1String("N"))
                continue;
            l.Edit();
            F(l, "RECONCILED").SetAsString(QStringLiteral("N"));
            l.Post();
        }
    }
    for (DataSet *ds : {&fdqBankStAlloc, &fdqBankStAlloc2})
        while (!ds->IsEmpty()) {
            ds->First();
            ds->Delete();
        }
    clearVoucherMarks(vouchers);
    LoadOpenItems();
    return true;
}

// Reloads the open items and puts both lists into one set, with group 1 for the bank and group 2
// for the books. The two groups share the fields, so the voucher fields of bank items stay empty.
void TBankStatementData::FillPrintItems() {
    LoadOpenItems();
    DataSet &p = cdsPrintItems;
    p.Close();
    p.CreateDataSet();
    const auto add = [&p](const BankOpenItem &it, int group, const QString &heading) {
        p.Append();
        F(p, "group1").SetAsInteger(group);
        F(p, "group1hdr").SetAsString(heading);
        F(p, "slno").SetAsInteger(it.slno);
        F(p, "tran_date").SetAsDate(it.date);
        F(p, "particulars").SetAsString(it.particulars.left(100));
        F(p, "cheque_no").SetAsString(it.chequeNo.left(10));
        if (it.debit > Currency())
            F(p, "debit").SetAsCurrency(it.debit);
        if (it.credit > Currency())
            F(p, "credit").SetAsCurrency(it.credit);
        F(p, "balance").SetAsCurrency(it.balance());
        F(p, "tran_abbrev").SetAsString(it.tranAbbrev.left(3));
        if (it.voucherNo)
            F(p, "voucher_no").SetAsInteger(it.voucherNo);
        p.Post();
    };
    // Internal lines with a number of zero or below are kept off the printout.
    for (const BankOpenItem &it : BankItems)
        if (it.slno > 0)
            add(it, 1, QStringLiteral("Bank Open Items"));
    for (const BankOpenItem &it : BookItems) add(it, 2, QStringLiteral("Book Open Items"));
    p.First();
}
