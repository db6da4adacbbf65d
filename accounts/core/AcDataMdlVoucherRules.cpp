// The voucher header and line rules that every voucher dataset attaches: the date rule, the new
// header's stamp, the edit and post checks of a header, its currency, rate, terms and discount fields, its
// net and base amounts from the lines, the cancel, and the line account, amount and department rules.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"

#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

#include <QScopeGuard>

using namespace acrules;

namespace {
// The header and its lines come back in one result, told apart by HEAD; the descending order puts
// the header row, the one that carries the date, first. It has to be "union all": two lines with
// the same account, side and amount are separate entries, and a plain union would merge them and
// make CheckChangedBankEntries see a change where there is none.
const QString kStoredVoucherEntries = QStringLiteral(
    "select 1 as HEAD, VOUCHER_DATE, AC_CODE, DR_CR, AMOUNT from TRANHEAD where TRAN_CODE = :C and TRAN_NO = "
    ":N "
    "union all select 0, null, AC_CODE, DR_CR, AMOUNT from TRANDET where TRAN_CODE = :C and TRAN_NO = :N "
    "order by 1 desc");
const QString kCancelAllocated = QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated.");
}  // namespace

const QString PeriodClosedMessage = QStringLiteral("Period is Closed, Can't create/alter transaction.");
const QString OutsideYearMessage = QStringLiteral("Date is outside the active financial year.");
const QString FutureDateWarning = QStringLiteral("Check Date, You entered a future date !");
const QString FutureDateWarningJournal = QStringLiteral("Check date, you entered a future date !");

// The values are positional, so they must keep the order in which TVoucherDateRule declares its
// members; two swapped booleans would still compile. The message texts are defined above because
// these objects read them while being initialised. An empty warning text, as in
// VoucherDateOfRecurring, turns the future date warning off.
const TVoucherDateRule VoucherDateOfVouchers{true, FutureDateWarning, true, true};
const TVoucherDateRule VoucherDateOfJournal{true, FutureDateWarningJournal, false, false};
const TVoucherDateRule VoucherDateOfCashBank{true, FutureDateWarning, true, false};
const TVoucherDateRule VoucherDateOfPdc{false, FutureDateWarning, false, false};
const TVoucherDateRule VoucherDateOfRecurring{false, QString(), false, false};
const TVoucherDateRule VoucherDateOfInvoice{
    true,
    FutureDateWarningJournal,
    true,
    false,
    true,
    QStringLiteral(
        "Cannot reconcile!, Reconcilation already done and closed for this account for this month")};

// The refusals of period, year, account and bank month come first and throw, so a refused date
// leaves DUE_DATE and the rate as they were. The future date message only tells the user and lets
// the date through.
void TdmAccounts::ValidateVoucherDate(Field &date, const TVoucherDateRule &rule) {
    DataSet &h = date.Owner();
    const QDate d = date.AsDate();
    if (rule.refuseClosedPeriod && IsPeriodClosed(d))
        throw EMvException(PeriodClosedMessage);
    // Asked whatever the rule says: a rule that lets closed periods pass still needs a date that
    // falls in a period.
    if (!GetPeriod(d))
        throw EMvException(OutsideYearMessage);
    // Only a date the user gives warns: not the one a new voucher is stamped with, nor that date taken
    // again as it stands (Enter over it).
    const QVariant prior = date.PriorValue();
    // Days are compared, not times. With 5 March in the field, typing 5 March again gives false
    // and typing 6 March gives true; an empty field counts any date as given.
    const bool given = !FStampingNewVoucher && (prior.isNull() || prior.toDateTime().date() != d);
    if (!rule.futureDateWarning.isEmpty() && d > WorkingDate && given)
        Tell(rule.futureDateWarning, mtWarning);
    if (rule.headerAccountMustExist || rule.checkBankStatement) {
        const QString account = S(h, "AC_CODE");
        if (rule.headerAccountMustExist && !account.isEmpty() && !locateAccount(account))
            throw EMvException(QStringLiteral("A/c Code does not exist."));
        if (rule.checkBankStatement)
            checkBankMonthOpen(account, d, rule.bankClosedMessage);
    }
    // Codes 1 and 2 are left out so that taking a voucher date does not overwrite their due date.
    if (rule.dueDateFollows && !inCodes(F(h, "TRAN_CODE").AsInteger(), {1, 2}))
        F(h, "DUE_DATE").SetValue(date.Value());
    FollowRateToDate(date);
}

// Holds the working date within the active year. With a year from 1 April 2024 to 31 March 2025, a
// working date of 10 April 2025 gives 31 March 2025. A bound that is not valid leaves its side
// open.
QDate TdmAccounts::newVoucherDate() const {
    QDate d = WorkingDate;
    if (FAC_TrStDate.isValid() && d < FAC_TrStDate.date())
        d = FAC_TrStDate.date();
    if (FAC_TrEnDate.isValid() && d > FAC_TrEnDate.date())
        d = FAC_TrEnDate.date();
    return d;
}

// Both numbers are fetched before the first field is written, so a failure in either leaves the
// row untouched. The date goes in last because ValidateVoucherDate reads TRAN_CODE to decide
// whether DUE_DATE follows.
void TdmAccounts::stampNewVoucher(DataSet &ds, qint16 tranCode, const QDate &voucherDate) {
    // The key is taken in a read-only transaction of its own and the number shown read in the accounts
    // connection's kept read transaction: a new voucher starts no read-write transaction.
    const qint32 tranNo = GetGeneratorNext(DirectConnection(), QStringLiteral("TRANNO"));
    const qint32 voucherNo = GetNextVoucherNo(AcctDataConnection(), FAC_ActiveFinYrCode, tranCode);
    F(ds, "TRAN_CODE").SetAsInteger(tranCode);
    F(ds, "TRAN_NO").SetAsInteger(tranNo);
    F(ds, "FIN_YR_CODE").SetAsInteger(FAC_ActiveFinYrCode);
    F(ds, "VOUCHER_NO").SetAsInteger(voucherNo);
    FStampingNewVoucher = true;
    // The guard clears the flag even when setting the date throws. If it stayed set, later future
    // dates typed by the user would bring no warning.
    const auto typedAgain = qScopeGuard([this] { FStampingNewVoucher = false; });
    F(ds, "VOUCHER_DATE").SetAsDateTime(QDateTime(voucherDate, QTime(0, 0)));
}

void TdmAccounts::CheckVoucherPeriodOpen(DataSet &header) {
    const QDate date = F(header, "VOUCHER_DATE").AsDate();
    if (IsPeriodClosed(date))
        throw EMvException(PeriodClosedMessage);
    if (!GetPeriod(date))
        throw EMvException(QStringLiteral("Cannot locate period."));
}

// The period is tested before the first write, so a refused header keeps its old stamp. TRAN_DATE
// takes the clock time of the post, not the voucher's date.
void TdmAccounts::StampVoucherPost(DataSet &header) {
    if (IsPeriodClosed(F(header, "VOUCHER_DATE").AsDate()))
        throw EMvException(PeriodClosedMessage);
    F(header, "EDITSTATUS").SetAsString(QStringLiteral("C"));
    F(header, "LASTUSER").SetAsString(CurrentUserID);
    F(header, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
}

// The terms are a number of days counted from the voucher date: 30 on 1 March gives 31 March.
// Empty terms, or a header without a date, leave DUE_DATE alone.
void TdmAccounts::ValidateVoucherTerms(Field &Sender) {
    if (Sender.IsNull())
        return;
    DataSet &h = Sender.Owner();
    const QDateTime date = F(h, "VOUCHER_DATE").AsDateTime();
    if (date.isValid())
        F(h, "DUE_DATE").SetAsDateTime(date.addDays(Sender.AsInteger()));
}

// Zero is accepted, as it stands for no discount; only an amount below it throws.
void TdmAccounts::ValidateVoucherDiscount(Field &Sender) {
    if (Sender.AsCurrency() < Currency())
        throw EMvException(QStringLiteral("Discount should be greater than zero"));
}

// Both ends are allowed: 0 and 100 pass, 100.5 is refused.
void TdmAccounts::RefuseDiscountPercentOutOfRange(const Field &percent) {
    const double p = percent.AsFloat();
    if (p < 0 || p > 100)
        throw EMvException(QStringLiteral("A discount is a percentage from 0 to 100: %1 % is refused.")
                               .arg(percent.AsString()));
}

// With no amount in the header there is nothing to take a percentage of, so the discount amount is
// set to zero; otherwise this method leaves that amount as it is.
void TdmAccounts::ValidateVoucherDiscountPerc(Field &Sender) {
    RefuseDiscountPercentOutOfRange(Sender);
    DataSet &h = Sender.Owner();
    if (C(h, "FC_AMOUNT") == Currency())
        F(h, "DISC_FC_AMOUNT").SetAsCurrency(0);
}

// The rate is the one for the voucher's own date, not today's. When clearDiscount is set, the
// percentage and the amount both go, since an amount entered in the former currency would mean
// something else in the new one.
void TdmAccounts::ValidateVoucherCurrency(Field &Sender, bool clearDiscount) {
    DataSet &h = Sender.Owner();
    const QString currency = Sender.AsString();
    F(h, "CONV_RATE").SetAsFloat(RateOn(currency, F(h, "VOUCHER_DATE").AsDate()));
    SetDecimal(currency);
    if (clearDiscount) {
        F(h, "DISC_PERC").SetAsFloat(0);
        F(h, "DISC_FC_AMOUNT").SetAsCurrency(0);
    }
}

// A change of rate alters the base value of every line, so each line is asked about by its serial
// number and the first one refused stops the change with the caller's message.
void TdmAccounts::ValidateVoucherRate(Field &Sender, DataSet &lines, const QString &allocatedMessage) {
    DataSet &h = Sender.Owner();
    const qint32 code = F(h, "TRAN_CODE").AsInteger();
    const qint32 no = F(h, "TRAN_NO").AsInteger();
    IsAllocated(S(h, "AC_CODE"), code, no);
    if (!lines.Active() || lines.IsEmpty())
        return;
    KeepPosition keep(lines);
    for (lines.First(); !lines.Eof(); lines.Next())
        if (!ValidToEditTrans(code, no, qint32(F(lines, "SERIAL_NO").AsInteger())))
            throw EMvException(allocatedMessage);
}

// Lines on the side opposite to the header add and lines on its own side subtract. For a header on
// C, lines of D 100 and C 30 give 70 and the side stays; D 30 and C 100 give -70, so the header
// turns to D and 70 is returned. A line for which amountOf gives no value is left out. The caller
// stores the result, but the side is already changed here, so the two belong together.
Currency TdmAccounts::NetOfLines(DataSet &header, DataSet &lines,
                                 const std::function<std::optional<Currency>(DataSet &line)> &amountOf,
                                 int flipDecimals) {
    const QString side = S(header, "DR_CR");
    Currency n;
    if (lines.Active()) {
        // Each line read where it stands, the one being typed as typed: nothing is posted or moved.
        const auto add = [&] {
            const std::optional<Currency> v = amountOf(lines);
            if (!v)
                return;
            if (S(lines, "DR_CR") != side)
                n += *v;
            else
                n -= *v;
        };
        readRowsAsTyped(lines, add);
    }
    ensureEditing(header);
    if (n < Currency()) {
        // Anything other than C, a blank side included, turns to C. A net of exactly zero does not
        // get here and keeps the side.
        F(header, "DR_CR")
            .SetAsString(side != QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("D"));
        // A negative flipDecimals means no rounding. A net that did not flip is returned as
        // summed, whatever flipDecimals says.
        n = flipDecimals >= 0 ? roundC(absC(n), flipDecimals) : absC(n);
    }
    return n;
}

// A foreign amount is multiplied by CONV_RATE, so 100.00 at 3.5 gives 350.00. In a base currency
// voucher the rate is ignored, whatever the field holds.
Currency TdmAccounts::HeaderBaseAmount(DataSet &h, Currency fc, bool rounded) {
    const Currency base = isForeignVoucher(h) ? mulC(fc, F(h, "CONV_RATE").AsFloat()) : fc;
    return rounded ? roundC(base, FAC_BaseCurrencyDecimals) : base;
}

// Works from FC_AMOUNT and DISC_FC_AMOUNT as they stand, so those must be set first. Each amount
// is converted and rounded on its own.
void TdmAccounts::SetVoucherBaseAmounts(DataSet &h) {
    ensureEditing(h);
    F(h, "AMOUNT").SetAsCurrency(HeaderBaseAmount(h, C(h, "FC_AMOUNT"), true));
    F(h, "DISC_AMOUNT").SetAsCurrency(HeaderBaseAmount(h, C(h, "DISC_FC_AMOUNT"), true));
}

// Rewrites the base amounts of the lines at the header's present rate. Each line is really edited
// and posted, so BeforePost is suspended to keep the line checks from running on rows the user did
// not touch; quietTotals silences AfterPost as well. withHidden also takes in the lines a filter
// hides.
void TdmAccounts::RebaseVoucherLines(DataSet &h, DataSet &l, bool withHidden, bool quietTotals) {
    EventSuspend<DataSet::Event> noChecks(l.BeforePost);
    // Optional objects, so that a suspension or lifted filter begun inside an "if" lasts to the
    // end of the method. They are undone in reverse order: the filter comes back before the
    // position is restored, and the controls come on after both.
    std::optional<EventSuspend<DataSet::Event>> noTotals;
    if (quietTotals)
        noTotals.emplace(l.AfterPost);
    ControlsOff off(l);
    KeepPosition keep(l);
    std::optional<FilterOff> all;
    if (withHidden)
        all.emplace(l);
    const bool foreign = isForeignVoucher(h);
    const double rate = F(h, "CONV_RATE").AsFloat();
    for (l.First(); !l.Eof(); l.Next()) {
        l.Edit();
        setLineBaseAmounts(l, foreign, rate, FAC_BaseCurrencyDecimals);
        l.Post();
    }
}

// Cancelling marks the header and leaves the lines in place. Every check runs before the header is
// put in edit, so a refusal changes nothing. An invoice is asked about as a whole, other vouchers
// line by line.
void TdmAccounts::CancelVoucher(DataSet &h, DataSet &l) {
    const qint32 code = F(h, "TRAN_CODE").AsInteger();
    const qint32 no = F(h, "TRAN_NO").AsInteger();
    if (isInvoiceCode(code)) {
        if (!ValidToEditTrans(code, no))
            throw EMvException(kCancelAllocated);
    } else if (l.Active()) {
        KeepPosition keep(l);
        for (l.First(); !l.Eof(); l.Next())
            if (!ValidToEditTrans(code, no, qint32(F(l, "SERIAL_NO").AsInteger())))
                throw EMvException(kCancelAllocated);
    }
    CheckVoucherBankMonths(h, l, F(h, "VOUCHER_DATE").AsDate());
    ensureEditing(h);
    F(h, "TRAN_STATUS").SetAsString(QStringLiteral("C"));
    h.Post();
}

// Rows are read by number, counted from 1, so the line cursor does not move and needs no
// restoring.
void TdmAccounts::CheckVoucherBankMonths(DataSet &h, DataSet &l, const QDate &date) {
    checkBankMonthOpen(S(h, "AC_CODE"), date);
    if (!l.Active())
        return;
    // only the header's own lines (a detail set may still show another voucher's while a header is new)
    Field &account = F(l, "AC_CODE"), &key = F(l, "TRAN_NO");
    const QVariant own = F(h, "TRAN_NO").Value();
    for (int r = 1; r <= l.RecordCount(); ++r)
        if (l.ValueAt(r, key).toLongLong() == own.toLongLong())
            checkBankMonthOpen(l.ValueAt(r, account).toString(), date);
}

// Applies to the header's account and to each line's, hidden lines included. A voucher in EUR on a
// bank account kept in USD is refused; an account for which foreignBankCurrency gives nothing
// passes. A cancelled voucher is let through, so a mismatch does not stop its cancelling.
void TdmAccounts::RefuseOtherCurrencyOnForeignBanks(DataSet &h, DataSet &l) {
    if (S(h, "TRAN_STATUS") == QLatin1String("C"))
        return;
    const QString currency = S(h, "CURRENCY_CODE");
    const auto refuse = [&currency, this](const QString &account) {
        const QString bank = foreignBankCurrency(account);
        if (!bank.isEmpty() && bank != currency)
            throw EMvException(QStringLiteral("The bank account %1 is kept in %2.\rEnter the voucher in %2, "
                                              "not in %3.")
                                   .arg(account, bank, currency));
    };
    refuse(S(h, "AC_CODE"));
    if (!l.Active())
        return;
    ControlsOff off(l);
    KeepPosition keep(l);
    FilterOff all(l);
    const qint64 own = F(h, "TRAN_NO").AsInteger();
    Field &account = F(l, "AC_CODE"), &no = F(l, "TRAN_NO");
    for (int r = 1; r <= l.RecordCount(); ++r)
        if (l.ValueAt(r, no).toLongLong() == own)
            refuse(l.ValueAt(r, account).toString());
}

// Gathers the voucher as it now stands, header entry first, for comparison with what is stored.
// The inner block ends before the comparison, so filter, position and controls are restored by
// then.
void TdmAccounts::CheckEditedVoucherBankMonths(DataSet &h, DataSet &l) {
    const qint64 own = F(h, "TRAN_NO").AsInteger();
    QList<TVoucherEntry> entries{{S(h, "AC_CODE"), S(h, "DR_CR"), C(h, "AMOUNT")}};
    if (l.Active()) {
        ControlsOff off(l);
        KeepPosition keep(l);
        FilterOff all(l);  // the generated lines are entries too
        Field &account = F(l, "AC_CODE"), &side = F(l, "DR_CR"), &amount = F(l, "AMOUNT"),
              &no = F(l, "TRAN_NO");
        for (int r = 1; r <= l.RecordCount(); ++r)
            if (l.ValueAt(r, no).toLongLong() == own)
                entries.append({l.ValueAt(r, account).toString(), l.ValueAt(r, side).toString(),
                                Currency::fromDouble(l.ValueAt(r, amount).toDouble())});
    }
    CheckChangedBankEntries(F(h, "TRAN_CODE").AsInteger(), own, F(h, "VOUCHER_DATE").AsDate(), entries);
}

// The date is cleared first and set only from the header row, so an invalid date tells the caller
// that no header was found. The rows are copied out and the shared Gen is closed again, so a
// caller must not be reading from Gen across this call.
QList<TVoucherEntry> TdmAccounts::StoredVoucherEntries(qint32 tranCode, qint64 tranNo, QDate &date) {
    QList<TVoucherEntry> entries;
    date = QDate();
    openStatement(Gen, kStoredVoucherEntries,
                  {{QStringLiteral("C"), tranCode}, {QStringLiteral("N"), tranNo}});
    for (DataSet &r = Gen.cds; !r.Eof(); r.Next()) {
        if (F(r, "HEAD").AsInteger() == 1)
            date = F(r, "VOUCHER_DATE").AsDate();
        entries.append({S(r, "AC_CODE"), S(r, "DR_CR"), C(r, "AMOUNT")});
    }
    Gen.cds.Close();
    return entries;
}

// Checks the bank month only for accounts whose entries differ from the stored ones, so an edit
// that touches neither date, account, side nor amount still passes after the month is closed.
// Moving 100 from bank A to bank B checks A on the stored date and B on the new one; changing only
// the date checks each account on both dates.
void TdmAccounts::CheckChangedBankEntries(qint32 tranCode, qint64 tranNo, const QDate &date,
                                          const QList<TVoucherEntry> &entries) {
    using Entries = QList<std::pair<QString, qint64>>;
    const auto byAccount = [](const QList<TVoucherEntry> &list) {
        QHash<QString, Entries> to;
        for (const TVoucherEntry &e : list)
            if (!e.account.isEmpty())
                to[e.account].append({e.side, e.amount.scaled()});
        // Amounts are compared as scaled integers, so equality is exact.
        return to;
    };
    QDate was;
    const QHash<QString, Entries> before = byAccount(StoredVoucherEntries(tranCode, tranNo, was));
    if (!was.isValid())
        return;  // not stored yet
    const QHash<QString, Entries> after = byAccount(entries);
    // Keys from both sides are needed: an account dropped from the voucher is found only in
    // "before", a newly added one only in "after".
    QStringList accounts = before.keys() + after.keys();
    accounts.removeDuplicates();
    for (const QString &account : accounts) {
        Entries old = before.value(account), fresh = after.value(account);
        // Sorted so that the order of the lines does not count; two lines that merely changed
        // places compare equal.
        std::sort(old.begin(), old.end());
        std::sort(fresh.begin(), fresh.end());
        if (was == date && old == fresh)
            continue;
        if (!old.isEmpty())
            checkBankMonthOpen(account, was);
        if (!fresh.isEmpty())
            checkBankMonthOpen(account, date);
    }
}

// An account without party terms passes; only a party whose restriction is Y is refused.
void TdmAccounts::CheckEntryAccount(const QString &account) {
    if (!locateAccount(account))
        throw EMvException(QStringLiteral("A/c Code does not exist."));
    if (const std::optional<PartyTerms> party = partyOf(account);
        party && party->restriction == QLatin1String("Y"))
        throw EMvException(QStringLiteral("Cannot make transactions for this account."));
}

void TdmAccounts::RequireLineAccount(DataSet &line) {
    if (S(line, "AC_CODE").trimmed().isEmpty())
        throw EMvException(QStringLiteral("Account Code not Selected!"));
}

// The allocation is asked about only when the code differs from accountAtEdit, so entering the
// same account again on an allocated line is accepted.
void TdmAccounts::ValidateLineAccount(Field &Sender, DataSet &h, const QString &accountAtEdit) {
    DataSet &l = Sender.Owner();
    const QString account = Sender.AsString();
    // Asked here ahead of the bank month, so an unknown code gets this message first;
    // CheckEntryAccount then adds the party restriction.
    if (!locateAccount(account))
        throw EMvException(QStringLiteral("A/c Code does not exist."));
    if (h.Active())
        checkBankMonthOpen(account, F(h, "VOUCHER_DATE").AsDate());
    CheckEntryAccount(account);
    if (account != accountAtEdit &&
        CheckAllocation(F(l, "TRAN_CODE").AsInteger(), F(l, "TRAN_NO").AsInteger(),
                        F(l, "SERIAL_NO").AsInteger()))
        throw EMvException(
            QStringLiteral("This Voucher is already allocated! Before changing the party you should "
                           "unallocate that amount from previous party."));
}

// Zero is allowed and clears the line's discount, since nothing is left to discount. The new
// amount is handed to ValidToEditTrans, so the answer depends on the figure entered. Invoice codes
// skip that question, and with the header closed there is no voucher to ask about.
void TdmAccounts::ValidateLineAmount(Field &Sender, DataSet &h) {
    DataSet &l = Sender.Owner();
    const Currency amount = Sender.AsCurrency();
    if (amount < Currency())
        throw EMvException(QStringLiteral("Cannot accept negative amount"));
    if (amount == Currency()) {
        F(l, "DISC_FC_AMOUNT").SetAsCurrency(0);
        F(l, "DISC_PERC").SetAsFloat(0);
    }
    if (!h.Active())
        return;
    const qint32 code = F(h, "TRAN_CODE").AsInteger();
    if (!isInvoiceCode(code) &&
        !ValidToEditTrans(code, F(h, "TRAN_NO").AsInteger(), qint32(F(l, "SERIAL_NO").AsInteger()), amount))
        throw EMvException(QStringLiteral("Cannot Accept this amount.\rMore amount is allocated."));
}

// Rounds to the decimals of the voucher's currency, or of the base currency when the header is
// closed: 250.00 at 10 % gives 25.00.
void TdmAccounts::LineDiscountFromPercent(Field &Sender, DataSet &h) {
    DataSet &l = Sender.Owner();
    const qint16 d = GetDecimal(h.Active() ? S(h, "CURRENCY_CODE") : FAC_BaseCurrency);
    F(l, "DISC_FC_AMOUNT").SetAsCurrency(percentOf(Sender.AsCurrency(), F(l, "DISC_PERC").AsFloat(), d));
}

// A code of spaces counts as missing. The database is asked only when a department is mandatory
// and absent, and only a profit and loss account is then refused; other accounts may go without
// one.
void TdmAccounts::CheckLineDepartment(DataSet &line) {
    const Field &dept = F(line, "DEPTCODE");
    if (!DeptMandatory || !(dept.IsNull() || dept.AsString().trimmed().isEmpty()))
        return;
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    if (IsProfitLossAccount(tr, S(line, "AC_CODE")))
        throw EMvException(QStringLiteral("Dept Code not Selected!"));
}
