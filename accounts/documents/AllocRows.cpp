// The open items of an allocating line and the applied-amount rule. Amounts are 4-decimal currency
// values; every rounding to a currency's decimals is RoundN (half away from zero).
#include "AllocRows.h"

#include "DataUpdations.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/SessionState.h"

using namespace acrules;

const QString MoreThanBalanceMessage =
    QStringLiteral("Cannot Accept more than Balance Amount!\n\rPress ESC Key after clicking Ok button");
const QString SameVoucherMessage = QStringLiteral("Cannot allocate to the same voucher!");
const QString InvalidBalanceMessage = QStringLiteral("Invalid balance amount! check your entries");

namespace {

// Items of the account on the other side, of active vouchers of this or earlier years, still open above
// the company's residual threshold; the line itself is not offered.
const QString kOffered = QStringLiteral(
    "SELECT U.TRAN_CODE, U.TRAN_NO, U.SERIAL_NO, C.TRAN_ABBREV, H.VOUCHER_NO, H.VOUCHER_DATE, H.REF_DOC_NO, "
    "H.DOC_CR_REF, U.AMOUNT, U.FC_AMOUNT, U.DR_CR, U.BAL_AMOUNT, U.BAL_FC_AMOUNT, U.BAL_DR_CR, "
    "H.CURRENCY_CODE, H.CONV_RATE "
    "FROM UNALLOC U JOIN TRANHEAD H ON H.TRAN_CODE = U.TRAN_CODE AND H.TRAN_NO = U.TRAN_NO "
    "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = U.TRAN_CODE "
    "WHERE U.AC_CODE = :A AND NOT (U.TRAN_CODE = :C AND U.TRAN_NO = :N AND U.SERIAL_NO = :S) "
    "AND H.TRAN_STATUS = 'A' AND U.DR_CR <> :D AND H.FIN_YR_CODE <= :Y AND U.BAL_AMOUNT > :T "
    "ORDER BY H.VOUCHER_DATE, U.TRAN_CODE, U.TRAN_NO");
// The first sixteen columns stand in the order of kOffered so that Load can fill rows from either
// query by position; the applied amounts and the rate follow as 16 to 18. There is no balance test
// here: an item this line has settled in full must still be listed.
const QString kEarlier = QStringLiteral(
    "SELECT B.ALLOC_TRAN_CODE, B.ALLOC_TRAN_NO, B.ALLOC_SERIAL_NO, C.TRAN_ABBREV, H.VOUCHER_NO, "
    "H.VOUCHER_DATE, H.REF_DOC_NO, H.DOC_CR_REF, U.AMOUNT, U.FC_AMOUNT, U.DR_CR, U.BAL_AMOUNT, "
    "U.BAL_FC_AMOUNT, U.BAL_DR_CR, H.CURRENCY_CODE, H.CONV_RATE, B.APPL_AMOUNT, B.APPL_FC_AMOUNT, "
    "B.CONV_FACTOR "
    "FROM BILLALLO B JOIN UNALLOC U ON U.TRAN_CODE = B.ALLOC_TRAN_CODE AND U.TRAN_NO = B.ALLOC_TRAN_NO "
    "AND U.SERIAL_NO = B.ALLOC_SERIAL_NO "
    "JOIN TRANHEAD H ON H.TRAN_CODE = B.ALLOC_TRAN_CODE AND H.TRAN_NO = B.ALLOC_TRAN_NO "
    "LEFT JOIN TRANCTRL C ON C.TRAN_CODE = B.ALLOC_TRAN_CODE "
    "WHERE B.TRAN_CODE = :C AND B.TRAN_NO = :N AND B.SERIAL_NO = :S");
// Looks from the other end: this line is the item and the rows are allocations made against it.
// SUM over no rows gives null, which money() turns into zero.
const QString kByOthers = QStringLiteral(
    "SELECT SUM(APPL_AMOUNT) FROM BILLALLO WHERE AC_CODE = :A AND ALLOC_TRAN_CODE = :C "
    "AND ALLOC_TRAN_NO = :N AND ALLOC_SERIAL_NO = :S");

const Currency kOneCent = Currency::fromScaled(100);

FieldDef def(const char *name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = QLatin1String(name);
    d.type = type;
    d.size = size;
    d.providerFlags = 0;
    return d;
}

Currency money(const QVariant &v) {
    return v.isNull() ? Currency() : Currency::fromDouble(v.toDouble());
}

// amount / rate at four decimals; a missing or zero rate counts as 1.
Currency divC(Currency amount, double rate) {
    return mulC(amount, rate > 0 ? 1.0L / static_cast<long double>(rate) : 1.0L);
}

}  // namespace

// Builds the in-memory row set and hangs the rules on it. Applied amounts enter through
// APPLIED_FC_AMOUNT, whose validation derives the base amount and both balances; BeforePost marks
// changed rows and AfterPost refreshes the totals. While loading_ is set these handlers stand
// back, so Load can fill rows freely.
TAllocRows::TAllocRows(Variant variant) : variant_(variant) {
    auto &defs = cdsUnalloc.FieldDefs();
    // A row holds its amounts in several states. BAL_* and APPLIED_* change as the user allocates.
    // OLD_BAL_* is the balance before this line applied anything, and OLD_APPLIED_* is what it had
    // applied at load. READ_BAL_* keep the balances exactly as the query gave them.
    defs = {def("TRAN_CODE", FieldType::Smallint),
            def("TRAN_NO", FieldType::Integer),
            def("SERIAL_NO", FieldType::Smallint),
            def("TRAN_ABBREV", FieldType::String, 3),
            def("VOUCHER_NO", FieldType::Integer),
            def("VOUCHER_DATE", FieldType::DateTime),
            def("REF_DOC_NO", FieldType::String, 20),
            def("DOC_CR_REF", FieldType::String, 20),
            def("AMOUNT", FieldType::Currency),
            def("FC_AMOUNT", FieldType::Currency),
            def("DR_CR", FieldType::String, 1),
            def("BAL_AMOUNT", FieldType::Currency),
            def("BAL_FC_AMOUNT", FieldType::Currency),
            def("BAL_DR_CR", FieldType::String, 1),
            def("CURRENCY_CODE", FieldType::String, 4),
            def("CONV_RATE", FieldType::Float),
            def("CURRENT_RATE", FieldType::Float),
            def("APPLIED_AMOUNT", FieldType::Currency),
            def("APPLIED_FC_AMOUNT", FieldType::Currency),
            def("OLD_APPLIED_AMOUNT", FieldType::Currency),
            def("OLD_APPLIED_FC_AMOUNT", FieldType::Currency),
            def("OLD_BAL_AMOUNT", FieldType::Currency),
            def("OLD_BAL_FC_AMOUNT", FieldType::Currency),
            def("READ_BAL_AMOUNT", FieldType::Currency),
            def("READ_BAL_FC_AMOUNT", FieldType::Currency),
            def("exch_diff", FieldType::Currency),
            def("data_modified", FieldType::String, 1)};
    for (auto &d : defs) cdsUnalloc.AddField(d);
    Field &appliedFc = cdsUnalloc.FieldByName(QStringLiteral("APPLIED_FC_AMOUNT"));
    appliedFc.OnValidate = [this](Field &f) { APPLIED_FC_AMOUNTValidate(f); };
    // The totals follow an amount as it is taken, before its row is posted.
    appliedFc.OnChange = [this](Field &) {
        if (!loading_)
            RecalcTotals();
    };
    cdsUnalloc.BeforePost = [this](DataSet &ds) { cdsUnallocBeforePost(ds); };
    cdsUnalloc.AfterPost = [this](DataSet &ds) { cdsUnallocAfterPost(ds); };
    // Rows come from Load alone; an insert at other times ends silently, and so does a delete at
    // any time.
    cdsUnalloc.BeforeInsert = [this](DataSet &) {
        if (!loading_)
            throw SilentAbort();
    };
    cdsUnalloc.BeforeDelete = [](DataSet &) { throw SilentAbort(); };
    // No change log is kept; SaveModified finds its rows by data_modified instead.
    cdsUnalloc.SetLogChanges(false);
}

TAllocRows::~TAllocRows() = default;

namespace {
DbTransactionOptions readCommitted() {
    return DbTransactionOptions{DbIsolation::ReadCommitted, true};
}
}  // namespace

Currency TAllocRows::AllocatedByOthers() const {
    DbTransaction tr(AcctDataConnection(), readCommitted());
    return AllocatedByOthers(tr);
}

// Reads the sum and the rows in one transaction. A null othersBase skips the sum; the result tells
// whether there is a row to show.
bool TAllocRows::Load(Currency *othersBase) {
    DbTransaction tr(AcctDataConnection(), readCommitted());
    if (othersBase)
        *othersBase = AllocatedByOthers(tr);
    return Load(tr);
}

// The commit comes after both writes, so the exchange difference and the allocations are stored
// together or, when something throws, not at all.
void TAllocRows::SaveSettlement(const QString &voucherText, const QDateTime &journalDate,
                                const std::function<QDateTime(DataSet &row)> &dateOf) {
    SaveAttempts(AcctDataConnection(), {}).run([&](DbTransaction &tr) {
        SaveSettlement(tr, voucherText, journalDate, dateOf);
        tr.commit();
    });
}

void TAllocRows::SaveSettlement(DbTransaction &tr, const QString &voucherText, const QDateTime &journalDate,
                                const std::function<QDateTime(DataSet &row)> &dateOf) {
    // Without loaded rows there is nothing to settle, and the exchange difference worked out from
    // them would come out as zero.
    if (!cdsUnalloc.Active())
        return;
    SaveExchangeDifference(tr, line.tranCode, line.tranNo, line.serialNo, voucherText, journalDate,
                           line.acCode, ExchangeDifference(), line.excludeSide);
    SaveModified(tr, dateOf);
}

// What the items were settled for in base, less what the line's own rate makes of the same foreign
// total. With 100 applied to an item at rate 80 and a line at 82, that is 8000 - 8200 = -200.
Currency TAllocRows::ExchangeDifference() {
    return roundC(SumApplied() - mulC(SumAppliedFc(), line.currRate), baseDecimals);
}

// The checks come before any change to the line or the database. Then the line's amount is fitted
// and posted, and the settlement runs inside save's transaction once the voucher number is known.
bool TAllocRows::SaveWithVoucher(DataSet &h, DataSet &d, const QString &voucherText,
                                 const VoucherAllocationSave &save) {
    if (HasNegativeBalance())
        throw EMvException(InvalidBalanceMessage);
    if (S(h, "AC_CODE").trimmed().isEmpty())
        throw EMvException(QStringLiteral("You should enter A/c code."));
    if (!dmAccounts->GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(QStringLiteral("Date is outside the active financial year."));
    // A transaction already open on the connection: the save sequence refuses with its message.
    const Currency sf = SumAppliedFc();
    // Codes whose line amount follows the applied total when it was left short.
    if (inCodes(F(h, "TRAN_CODE").AsInteger(), {3, 4, 5, 7, 12, 16, 17, 19})) {
        // Raises a line amount that is zero or below the applied total: 100 with 120 applied
        // becomes 120, while 150 stays as it is.
        const Currency amount = C(d, "FC_AMOUNT");
        if (amount == Currency() || amount < sf) {
            ensureEditing(d);
            F(d, "FC_AMOUNT").SetAsCurrency(sf);
        }
    }
    if (d.IsEditing())
        d.Post();
    // Keeps the part before the first space; the number from save is added to it, so "JV 12" saved
    // as voucher 57 gives "JV 57".
    const QString abbrev = voucherText.section(QLatin1Char(' '), 0, 0);
    return save([&, abbrev](DbTransaction &tr, qint32 voucherNo) {
        const QDateTime date = F(h, "VOUCHER_DATE").AsDateTime();
        SaveSettlement(tr, abbrev + QLatin1Char(' ') + QString::number(voucherNo), date,
                       [date](DataSet &) { return date; });
    });
}

Currency TAllocRows::AllocatedByOthers(DbTransaction &tr) const {
    DbStatement st(tr, kByOthers);
    st.setParam(QStringLiteral("A"), line.acCode);
    st.setParam(QStringLiteral("C"), line.tranCode);
    st.setParam(QStringLiteral("N"), line.tranNo);
    st.setParam(QStringLiteral("S"), line.serialNo);
    st.execute();
    Currency total;
    if (st.next()) {
        total = money(st.value(0));
        st.close();
    }
    return total;
}

Currency TAllocRows::ToLineCurrency(Currency baseAmount) const {
    if (line.currCode == baseCurrency)
        return baseAmount;
    return roundC(divC(baseAmount, line.currRate), line.noOfDecimals);
}

double TAllocRows::billRate(DataSet &ds) const {
    const double rate = F(ds, "CONV_RATE").AsFloat();
    return rate > 0 ? rate : line.currRate;
}

qint16 TAllocRows::decimalsOf(const QString &currency) const {
    return dmAccounts ? dmAccounts->GetDecimal(currency) : baseDecimals;
}

// The line's currency is tested first, so a base item under a base line counts as Line; Base comes
// up only when the line is foreign.
TAllocRows::RowCurrency TAllocRows::currencyOf(DataSet &ds) const {
    const QString currency = S(ds, "CURRENCY_CODE");
    if (currency == line.currCode)
        return RowCurrency::Line;
    if (currency == baseCurrency)
        return RowCurrency::Base;
    return RowCurrency::Other;
}

// Works in three passes: the offered items, then this line's earlier allocations merged into them,
// then the values derived from both. Returns whether any row resulted.
bool TAllocRows::Load(DbTransaction &tr) {
    // Without loading_ raised, the first Append would be aborted by BeforeInsert, and the amounts
    // set below would pass through the allocation rule.
    Suspended loading(loading_);
    cdsUnalloc.CreateDataSet();
    DataSet &ds = cdsUnalloc;
    const char *itemColumns[] = {"TRAN_CODE",     "TRAN_NO",      "SERIAL_NO",     "TRAN_ABBREV",
                                 "VOUCHER_NO",    "VOUCHER_DATE", "REF_DOC_NO",    "DOC_CR_REF",
                                 "AMOUNT",        "FC_AMOUNT",    "DR_CR",         "BAL_AMOUNT",
                                 "BAL_FC_AMOUNT", "BAL_DR_CR",    "CURRENCY_CODE", "CONV_RATE"};
    auto fillItem = [&](DbStatement &st) {
        for (int i = 0; i < int(std::size(itemColumns)); ++i) F(ds, itemColumns[i]).SetValue(st.value(i));
        // Kept aside because the allocation rule overwrites BAL_*; SaveModified hands these on as
        // the balances the work was based on.
        F(ds, "READ_BAL_AMOUNT").SetValue(F(ds, "BAL_AMOUNT").Value());
        F(ds, "READ_BAL_FC_AMOUNT").SetValue(F(ds, "BAL_FC_AMOUNT").Value());
        F(ds, "data_modified").SetAsString(QStringLiteral("N"));
    };
    {
        DbStatement st(tr, kOffered);
        st.setParam(QStringLiteral("A"), line.acCode);
        st.setParam(QStringLiteral("C"), line.tranCode);
        st.setParam(QStringLiteral("N"), line.tranNo);
        st.setParam(QStringLiteral("S"), line.excludeSerial);
        st.setParam(QStringLiteral("D"), line.excludeSide);
        st.setParam(QStringLiteral("Y"), CurrentFinYrCode);
        st.setParam(QStringLiteral("T"), RoundN(SuppressDecimal, 4));
        st.execute();
        while (st.next()) {
            ds.Append();
            fillItem(st);
            ds.Post();
        }
    }
    {
        DbStatement st(tr, kEarlier);
        st.setParam(QStringLiteral("C"), line.tranCode);
        st.setParam(QStringLiteral("N"), line.tranNo);
        st.setParam(QStringLiteral("S"), line.serialNo);
        st.execute();
        while (st.next()) {
            const Currency applied = money(st.value(16));
            const QVariantList key{st.value(0).toInt(), st.value(1).toInt(), st.value(2).toInt()};
            // An item still open is in the list already and gets its applied amounts written
            // there, which avoids a second row for it. One missing from the offer, such as a fully
            // settled item, is appended.
            if (ds.Locate(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"), key)) {
                ds.Edit();
                // An item in the line's currency was applied its own amount; another's, the base amount
                // at the line's rate.
                F(ds, "APPLIED_FC_AMOUNT")
                    .SetAsCurrency(currencyOf(ds) == RowCurrency::Line
                                       ? money(st.value(17))
                                       : roundC(divC(applied, line.currRate), line.noOfDecimals));
            } else {
                ds.Append();
                fillItem(st);
                F(ds, "APPLIED_FC_AMOUNT").SetAsCurrency(money(st.value(17)));
            }
            F(ds, "APPLIED_AMOUNT").SetAsCurrency(applied);
            F(ds, "CURRENT_RATE").SetValue(st.value(18));
            ds.Post();
        }
    }
    // Rebuilds the balances from before this line's allocation, since the stored ones already have
    // it taken off: 30 open with 70 applied gives an OLD_BAL_AMOUNT of 100.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        const Currency applied = C(ds, "APPLIED_AMOUNT");
        const Currency appliedFc = C(ds, "APPLIED_FC_AMOUNT");
        F(ds, "APPLIED_AMOUNT").SetAsCurrency(applied);
        F(ds, "APPLIED_FC_AMOUNT").SetAsCurrency(appliedFc);
        F(ds, "OLD_APPLIED_AMOUNT").SetAsCurrency(applied);
        F(ds, "OLD_APPLIED_FC_AMOUNT").SetAsCurrency(appliedFc);
        F(ds, "OLD_BAL_AMOUNT").SetAsCurrency(C(ds, "BAL_AMOUNT") + applied);
        F(ds, "exch_diff").SetAsCurrency(Currency());
        Field &rate = F(ds, "CURRENT_RATE");
        const bool noRate = rate.IsNull() || rate.AsFloat() == 0;
        switch (currencyOf(ds)) {
            case RowCurrency::Line:
                F(ds, "OLD_BAL_FC_AMOUNT").SetAsCurrency(C(ds, "BAL_FC_AMOUNT") + appliedFc);
                if (noRate)
                    rate.SetAsFloat(billRate(ds));
                break;
            case RowCurrency::Base:
                F(ds, "OLD_BAL_FC_AMOUNT").SetAsCurrency(C(ds, "OLD_BAL_AMOUNT"));
                if (noRate)
                    rate.SetAsFloat(1);
                break;
            case RowCurrency::Other: {
                // The applied base amount goes back into the item's currency at the item's rate:
                // 800 at 80 adds 10 to its balance.
                Currency old = C(ds, "BAL_FC_AMOUNT") + roundC(divC(applied, F(ds, "CONV_RATE").AsFloat()),
                                                               decimalsOf(S(ds, "CURRENCY_CODE")));
                // Rounding in that conversion can lift the result above the item's original
                // amount, which caps it in the Dialog variant.
                if (variant_ == Variant::Dialog && old > C(ds, "FC_AMOUNT"))
                    old = C(ds, "FC_AMOUNT");
                F(ds, "OLD_BAL_FC_AMOUNT").SetAsCurrency(old);
                if (noRate)
                    rate.SetValue(F(ds, "CONV_RATE").Value());
                break;
            }
        }
        ds.Post();
    }
    ds.First();
    RecalcTotals();
    return !ds.IsEmpty();
}

void TAllocRows::Close() {
    cdsUnalloc.Close();
}

// BalFcAmtToApply is derived afresh for Dialog; for OneParty it stays as AutoAllocate and
// AllocateRow last set it.
void TAllocRows::RecalcTotals() {
    AppliedFcAmount = SumAppliedFc();
    if (variant_ == Variant::Dialog)
        BalFcAmtToApply = ToAllocFcAmount - AppliedFcAmount;
    if (OnTotalsChanged)
        OnTotalsChanged();
}

// Reads rows by number from 1 instead of moving the cursor, because the totals are also taken
// while a row is still being edited.
Currency TAllocRows::SumApplied() {
    Currency total;
    if (!cdsUnalloc.Active())
        return total;
    Field &f = F(cdsUnalloc, "APPLIED_AMOUNT");
    for (int r = 1; r <= cdsUnalloc.RecordCount(); ++r) total += toCurrency(cdsUnalloc.ValueAt(r, f));
    return total;
}

Currency TAllocRows::SumAppliedFc() {
    Currency total;
    if (!cdsUnalloc.Active())
        return total;
    Field &f = F(cdsUnalloc, "APPLIED_FC_AMOUNT");
    for (int r = 1; r <= cdsUnalloc.RecordCount(); ++r) total += toCurrency(cdsUnalloc.ValueAt(r, f));
    return total;
}

bool TAllocRows::HasNegativeBalance() {
    if (!cdsUnalloc.Active())
        return false;
    Field &bal = F(cdsUnalloc, "BAL_AMOUNT");
    Field &balFc = F(cdsUnalloc, "BAL_FC_AMOUNT");
    for (int r = 1; r <= cdsUnalloc.RecordCount(); ++r)
        if (toCurrency(cdsUnalloc.ValueAt(r, bal)) < Currency() ||
            toCurrency(cdsUnalloc.ValueAt(r, balFc)) < Currency())
            return true;
    return false;
}

// Runs before a new applied amount is taken; throwing rejects it. Balances are worked out from
// OLD_BAL_*, not from the current ones, so typing 40 and then 60 on an item of 100 leaves 40, not
// 0.
void TAllocRows::APPLIED_FC_AMOUNTValidate(Field &Sender) {
    if (loading_)
        return;
    DataSet &ds = Sender.Owner();
    const Currency appliedFc = Sender.AsCurrency();
    const RowCurrency kind = currencyOf(ds);
    const bool sameCurrency = kind == RowCurrency::Line;
    const qint16 bd = baseDecimals;
    const qint16 rowDecimals = decimalsOf(S(ds, "CURRENCY_CODE"));
    const Currency oldBal = C(ds, "OLD_BAL_AMOUNT");
    const Currency oldBalFc = C(ds, "OLD_BAL_FC_AMOUNT");
    // flag_ marks a value set by setProgramValue. It is lowered straight away so that a throw
    // below can't let it cover a later typed amount.
    const bool program = flag_;
    flag_ = false;
    // An applied amount below zero would raise the item's balance above what is open.
    if (appliedFc < Currency())
        throw EMvException(NegativeAllocationMessage);
    if (!program) {
        // Dialog compares at the base decimals, OneParty at all four: against 100, a typed 100.004
        // passes the first at two decimals and is refused by the second.
        if (sameCurrency) {
            // The limit is the item's balance before this line applied anything to it.
            const bool over = variant_ == Variant::OneParty ? appliedFc > oldBalFc
                                                            : roundC(appliedFc, bd) > roundC(oldBalFc, bd);
            if (over)
                throw EMvException(MoreThanBalanceMessage);
        } else {
            Currency limit = roundC(divC(oldBal, line.currRate), line.noOfDecimals);
            if (F(ds, "CONV_RATE").AsFloat() != line.currRate)
                limit -= Currency(2);
            if (appliedFc > limit)
                throw EMvException(MoreThanBalanceMessage);
        }
    }
    Currency applied, balFc;
    if (sameCurrency) {
        balFc = variant_ == Variant::OneParty ? oldBalFc - appliedFc
                                              : roundC(oldBalFc, bd) - roundC(appliedFc, bd);
        if (balFc < Currency())
            throw EMvException(MoreThanBalanceMessage);
        // Settled in base at the item's own rate, the whole of what is open of it when it is settled in
        // full: what that differs from the line's share is the line's exchange difference.
        applied = balFc == Currency() && appliedFc != Currency() ? oldBal
                                                                 : roundC(mulC(appliedFc, billRate(ds)), bd);
    } else {
        // Goes through base: 10 at a line rate of 82 is 820, and at a CURRENT_RATE of 90 that
        // takes 9.11 off the item, so 50 becomes 40.89.
        applied = roundC(mulC(appliedFc, line.currRate), bd);
        balFc = roundC(oldBalFc - divC(applied, F(ds, "CURRENT_RATE").AsFloat()), rowDecimals);
        if (balFc < Currency()) {
            // A residue of rounding settles the item; anything more is more than its balance.
            if (variant_ == Variant::OneParty || balFc <= -kOneCent)
                throw EMvException(MoreThanBalanceMessage);
            // With three decimals, -0.004 ends as zero, while -0.010 has already been refused.
            balFc = Currency();
        }
    }
    Currency bal = roundC(oldBal - applied, bd);
    balFc = roundC(balFc, rowDecimals);
    // The two balances reach zero together. Rounding could otherwise leave 0.03 open in one
    // currency on an item settled in the other.
    if (balFc == Currency() && bal != Currency())
        bal = Currency();
    else if (balFc != Currency() && bal == Currency())
        balFc = Currency();
    F(ds, "APPLIED_AMOUNT").SetAsCurrency(applied);
    F(ds, "BAL_FC_AMOUNT").SetAsCurrency(balFc);
    F(ds, "BAL_AMOUNT").SetAsCurrency(bal);
}

void TAllocRows::cdsUnallocBeforePost(DataSet &ds) {
    if (loading_)
        return;
    Field &applied = F(ds, "APPLIED_AMOUNT");
    // Compares with the value the row held before the edit. The mark is set but never taken back,
    // so a row changed, posted and then restored is still written.
    if (toCurrency(applied.Value()) != toCurrency(applied.CurValue()))
        F(ds, "data_modified").SetAsString(QStringLiteral("Y"));
}

void TAllocRows::cdsUnallocAfterPost(DataSet &) {
    if (!loading_)
        RecalcTotals();
}

// Stores an amount worked out by the code and posts the row. When the rule refuses it, the edit is
// cancelled and the flag lowered before the error goes on, so the next typed amount gets its limit
// check.
void TAllocRows::setProgramValue(Currency value) {
    DataSet &ds = cdsUnalloc;
    ensureEditing(ds);
    flag_ = true;
    try {
        F(ds, "APPLIED_FC_AMOUNT").SetAsCurrency(value);
    } catch (...) {
        flag_ = false;
        ds.Cancel();
        throw;
    }
    flag_ = false;
    ds.Post();
}

// Puts the row back to the state before this line applied anything, not to the state at load.
void TAllocRows::ClearRow() {
    DataSet &ds = cdsUnalloc;
    if (!ds.Active() || ds.IsEmpty())
        return;
    ensureEditing(ds);
    {
        Field &applied = F(ds, "APPLIED_FC_AMOUNT");
        // The rule would recompute the balances, so it is lifted while the old ones are copied
        // back. The block ends before Post, which puts the rule in force again.
        EventSuspend<std::function<void(Field &)>> noRule(applied.OnValidate);
        applied.SetAsCurrency(Currency());
        F(ds, "APPLIED_AMOUNT").SetAsCurrency(Currency());
        F(ds, "BAL_FC_AMOUNT").SetAsCurrency(C(ds, "OLD_BAL_FC_AMOUNT"));
        F(ds, "BAL_AMOUNT").SetAsCurrency(C(ds, "OLD_BAL_AMOUNT"));
        F(ds, "exch_diff").SetAsCurrency(Currency());
    }
    ds.Post();
}

// Works as a switch: a row with an amount applied is cleared, an empty one gets as much of its
// balance as the line can still cover.
void TAllocRows::AllocateRow() {
    DataSet &ds = cdsUnalloc;
    if (!CanAllocate || !ds.Active() || ds.IsEmpty())
        return;
    AmtToApply = Currency();
    if (C(ds, "APPLIED_FC_AMOUNT") != Currency()) {
        ClearRow();
        return;
    }
    const Currency balFc = C(ds, "BAL_FC_AMOUNT");
    if (balFc > Currency()) {
        // An item in another currency is converted by the two rates: 50 at a CURRENT_RATE of 90
        // under a line at 82 gives 50 * 90 / 82 = 54.88.
        if (currencyOf(ds) == RowCurrency::Line)
            AmtToApply = roundC(balFc, baseDecimals);
        else
            AmtToApply = roundC(mulC(balFc, static_cast<long double>(F(ds, "CURRENT_RATE").AsFloat()) /
                                                (line.currRate > 0 ? line.currRate : 1.0)),
                                line.noOfDecimals);
    }
    // A ToAllocFcAmount of zero sets no cap. Otherwise, with 50 left, an item of 70 takes 50 and
    // leaves nothing, and one of 30 leaves 20.
    if (ToAllocFcAmount != Currency()) {
        if (AmtToApply > BalFcAmtToApply) {
            AmtToApply = BalFcAmtToApply;
            BalFcAmtToApply = Currency();
        } else {
            BalFcAmtToApply -= AmtToApply;
        }
    }
    // Nothing free (typed amounts already use more than the line has) allocates nothing.
    if (AmtToApply < Currency())
        AmtToApply = Currency();
    setProgramValue(AmtToApply);
}

void TAllocRows::RowButton() {
    DataSet &ds = cdsUnalloc;
    if (!ds.Active() || ds.IsEmpty())
        return;
    if (F(ds, "TRAN_CODE").AsInteger() == line.tranCode && F(ds, "TRAN_NO").AsInteger() == line.tranNo) {
        Tell(SameVoucherMessage, mtInformation);
        return;
    }
    if (variant_ == Variant::Dialog && line.currCode != baseCurrency &&
        S(ds, "CURRENCY_CODE") != line.currCode) {
        Tell(QStringLiteral("Cannot allocate to a currency other than ") + line.currCode, mtInformation);
        return;
    }
    AllocateRow();
}

// Spends what the line has left from the top down. Offered items come oldest voucher first, so 100
// over items of 60 and 70 gives 60 and 40.
void TAllocRows::AutoAllocate() {
    DataSet &ds = cdsUnalloc;
    if (!ds.Active() || ds.IsEmpty())
        return;
    BalFcAmtToApply = ToAllocFcAmount - AppliedFcAmount;
    if (BalFcAmtToApply <= Currency())
        return;
    const bool foreign = line.currCode != baseCurrency;
    ControlsOff off(ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (variant_ == Variant::OneParty) {
            if (foreign || currencyOf(ds) != RowCurrency::Line)
                continue;
        } else if (foreign && S(ds, "CURRENCY_CODE") != line.currCode) {
            continue;
        }
        // Clearing comes first because AllocateRow on a row with an amount would just clear it and
        // stop.
        ClearRow();
        AllocateRow();
    }
    ds.First();
}

void TAllocRows::RemoveAllocation() {
    DataSet &ds = cdsUnalloc;
    if (!ds.Active() || ds.IsEmpty())
        return;
    {
        ControlsOff off(ds);
        for (ds.First(); !ds.Eof(); ds.Next()) ClearRow();
    }
    ds.First();
}

void TAllocRows::SaveModified(DbTransaction &tr, const std::function<QDateTime(DataSet &row)> &dateOf) {
    DataSet &ds = cdsUnalloc;
    if (!ds.Active())
        return;
    // Posts a row still being typed, so that BeforePost can mark it before the loop looks at the
    // marks.
    ds.CheckBrowseMode();
    KeepPosition keep(ds);
    ControlsOff off(ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (S(ds, "data_modified") != QLatin1String("Y"))
            continue;
        // A cleared row is written too, with zero applied. The basis gives SaveBillAllocation the
        // balances as read and the amount applied at load beside the new figures.
        SaveBillAllocation(tr, line.tranCode, line.tranNo, line.serialNo, F(ds, "TRAN_CODE").AsInteger(),
                           F(ds, "TRAN_NO").AsInteger(), F(ds, "SERIAL_NO").AsInteger(), line.acCode,
                           C(ds, "APPLIED_AMOUNT"), C(ds, "APPLIED_FC_AMOUNT"), S(ds, "DR_CR"),
                           C(ds, "BAL_AMOUNT"), C(ds, "BAL_FC_AMOUNT"), F(ds, "CURRENT_RATE").AsFloat(),
                           dateOf(ds),
                           AllocationBasis{C(ds, "READ_BAL_AMOUNT"), C(ds, "READ_BAL_FC_AMOUNT"),
                                           C(ds, "OLD_APPLIED_AMOUNT")});
    }
}
