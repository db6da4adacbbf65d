/*
 * Works out one month's depreciation of the fixed assets and posts it as a single journal voucher.
 * A working date is first turned into an as-on date; the calculation then fills the asset list
 * from the database and sums it into the journal; posting copies that journal into the shared
 * voucher datasets of the accounts module and saves them. AsOnDate ties the steps together: the
 * list, the journal, the booked-cost check and the voucher's narration have to belong to the same
 * date.
 */
#include "AssetDepreciation.h"

#include "VoucherSave.h"
#include "VoucherSets.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "accounts/core/AccountsModule.h"
#include "accounts/core/Assets.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QLocale>

using namespace acrules;

const QString DepreciationAccountMissingMessage =
    QStringLiteral("Depreciation A/c not selected in Control Accounts.");
const QString DepreciationPostedMessage = QStringLiteral("This month depreciation already posted!");
const QString DepreciationOutsideYearMessage = QStringLiteral("Date is outside the active financial year");
const QString UnbookedCostQuestion = QStringLiteral(
    "The cost of the assets of these accounts is not booked in them by %1:\n%2\nPost their depreciation "
    "anyway?");
std::function<void(DataSet &list, const QString &title)> PrintAssetSchedule;

namespace {

// UnbookedCosts relies on the order by AC_CODE, because it adds up costs over neighbouring rows of
// one account. The left joins keep an asset whose account has no ACMASTER row; it is listed
// without a name.
const QString kAssets = QStringLiteral(
    "select S.*, A.AC_NAME, R.AC_NAME as RESAC_NAME from ASSET S "
    "left join ACMASTER A on A.AC_CODE = S.AC_CODE left join ACMASTER R on R.AC_CODE = S.RES_AC_CODE "
    "where S.WRITEOFF = 'N' and cast(S.PCH_DATE as date) <= :PDATE order by S.AC_CODE, S.ASSET_CODE");
// Because of the inner join, an account code without its ACMASTER row yields nothing, and
// CalculateDepreciation treats it as not selected.
const QString kDepreciationAccount = QStringLiteral(
    "select A.DEPR_ACCODE, B.AC_NAME from DEFA_AC A, ACMASTER B where A.DEPR_ACCODE = B.AC_CODE");
const QString kPeriods = QStringLiteral(
    "select FIN_YR_CODE, PERIOD, cast(START_DATE as date) START_DATE, cast(END_DATE as date) END_DATE, "
    "CLOSED "
    "from PERIODS where FIN_YR_CODE = :FIN_YR_CODE order by PERIOD");
// There is no status condition here, so cancelled journals stay in this list, while kPostedCount
// counts only those with status A.
const QString kPostedJV = QStringLiteral(
    "select VOUCHER_NO, VOUCHER_DATE, NARRATION from TRANHEAD "
    "where FIN_YR_CODE = :FIN_YR_CODE and TRAN_CODE = 5 and TRAN_TYPE = 'D' order by VOUCHER_NO");
const QString kPostedCount = QStringLiteral(
    "select count(*) from TRANHEAD where TRAN_CODE = 5 and NARRATION = :NARRATION and TRAN_STATUS = 'A'");
// What an account was debited by the date, its opening included: the cost booked in it.
const QString kBookedCost = QStringLiteral(
    "select coalesce(sum(AMOUNT), 0) from VI_LEDGER where AC_CODE = :A and DR_CR = 'D' and VOUCHER_DATE <= "
    ":D");
const QString kMarkPosted =
    QStringLiteral("update ASSET set POSTED = 'Y' where AC_CODE = :AC_CODE and ASSET_CODE = :ASSET_CODE");

FieldDef def(const char *name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = QLatin1String(name);
    d.type = type;
    d.size = size;
    return d;
}

// Counts in the caller's transaction: inside the save that includes the voucher just written and
// not yet committed, which a transaction of its own would not see.
qint64 countPosted(DbTransaction &tr, const QString &narration) {
    DbStatement st(tr, kPostedCount);
    st.setParam(QStringLiteral("NARRATION"), narration);
    st.execute();
    return st.next() ? st.value(0).toLongLong() : 0;
}

}  // namespace

TAssetDepreciationData::TAssetDepreciationData()
    : Periods(QStringLiteral("Periods"), kPeriods), PostedJV(QStringLiteral("PostedJV"), kPostedJV) {
    QList<FieldDef> &f = cdsAssetTrans.FieldDefs();
    f << def("AC_CODE", FieldType::String, 8) << def("ASSET_CODE", FieldType::String, 10)
      << def("DESCRIPTION", FieldType::String, 45) << def("PCH_DATE", FieldType::Date)
      << def("DEPR_PERC", FieldType::Float) << def("COST", FieldType::Currency)
      << def("SALVAGE_VALUE", FieldType::Currency) << def("RES_AC_CODE", FieldType::String, 8)
      << def("REMARKS", FieldType::String, 60) << def("WRITEOFF_DATE", FieldType::Date)
      << def("ac_name", FieldType::String, 100) << def("resac_name", FieldType::String, 100)
      << def("expirydate", FieldType::Date) << def("depreciable_value", FieldType::Currency)
      << def("op_curyear", FieldType::Currency) << def("op_Depreciation", FieldType::Currency)
      << def("monthly_depreciation", FieldType::Currency) << def("months_depreciated", FieldType::Integer)
      << def("totalamount", FieldType::Currency) << def("bookValue", FieldType::Currency)
      << def("DEPRECIATIONCURRENTMONTH", FieldType::Currency)
      << def("CURRENT_DEPRECIATION", FieldType::Currency) << def("journal_amount", FieldType::Currency);
    cdsDeprJv.FieldDefs() << def("Ac_code", FieldType::String, 8) << def("Ac_name", FieldType::String, 100)
                          << def("Debit", FieldType::Currency) << def("Credit", FieldType::Currency);
    cdsPeriods.AddCalcField(QStringLiteral("MonthYear"), FieldType::String, 20);
    cdsPeriods.OnCalcFields = [](DataSet &ds) {
        F(ds, "MonthYear")
            .SetAsString(QLocale::c().toString(F(ds, "START_DATE").AsDate(), QStringLiteral("MMMM yyyy")));
    };
    for (DataSet *ds : {&cdsPeriods, &cdsPostedJV}) ds->SetReadOnly(true);
}

// Leaves cdsPeriods on the period it returns; OpenForWorkingDate calls it for that effect alone.
int TAssetDepreciationData::PeriodForWorkingDate(const QDate &workingDate) {
    DataSet &p = cdsPeriods;
    if (!p.Active() || p.IsEmpty())
        return 0;
    const QDate first(workingDate.year(), workingDate.month(), 1);
    if (p.Locate(QStringLiteral("START_DATE"), first))
        return F(p, "PERIOD").AsInteger();
    // Example for a year from 2024-01-01 with monthly periods: a working date of 2025-03-10 gives
    // 2025-03-01, where no period starts and which lies after the year's start, so the last period
    // is taken; a date in 2023 takes the first.
    if (first >= AccountsModule().AC_TrStDate().date())
        p.Last();
    else
        p.First();
    return F(p, "PERIOD").AsInteger();
}

QDate TAssetDepreciationData::OpenForWorkingDate(const QDate &workingDate) {
    Periods.sds.SetParam(QStringLiteral("FIN_YR_CODE"), AccountsModule().AC_ActiveFinYrCode());
    Periods.Reopen();
    PeriodForWorkingDate(workingDate);
    ReopenPostedJournals();
    const QDate start = AccountsModule().AC_TrStDate().date(), end = AccountsModule().AC_TrEnDate().date();
    if (workingDate > end)
        return end;
    if (workingDate < start)
        return start;
    return QDate(workingDate.year(), workingDate.month(), workingDate.daysInMonth());
}

void TAssetDepreciationData::ReopenPostedJournals() {
    PostedJV.sds.SetParam(QStringLiteral("FIN_YR_CODE"), AccountsModule().AC_ActiveFinYrCode());
    PostedJV.Reopen();
}

// This text is stored in the voucher and compared literally by kPostedCount. Changing the wording
// or the date format would make months posted earlier look unposted; the C locale keeps it equal
// on workstations of different languages. For 2024-01-31 it ends with "Jan 2024".
QString TAssetDepreciationData::NarrationFor(const QDate &asOn) {
    return QStringLiteral("Depreciation Posting for the month of ") +
           QLocale::c().toString(asOn, QStringLiteral("MMM yyyy"));
}

// Rebuilds the list from nothing, so no row of an earlier month survives. AssetMonth does the
// arithmetic for each asset from its terms, and only an asset that is due gets a row.
void TAssetDepreciationData::loadAssets(const QDate &asOn) {
    DataSet &list = cdsAssetTrans;
    list.Close();
    list.CreateDataSet();
    const QDate yearStart = AccountsModule().AC_TrStDate().date();
    const int decimals = AccountsModule().AC_BaseCurrencyDecimals();
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kAssets);
    st.setParam(QStringLiteral("PDATE"), asOn);
    st.execute();
    ControlsOff off(list);
    while (st.next()) {
        const auto col = [&st](const char *name) { return st.value(QLatin1String(name)); };
        TAssetTerms terms;
        terms.purchaseDate = col("PCH_DATE").toDateTime().date();
        terms.cost = Currency::fromDouble(col("COST").toDouble());
        terms.salvage = Currency::fromDouble(col("SALVAGE_VALUE").toDouble());
        terms.percent = col("DEPR_PERC").toDouble();
        const TAssetMonth m = AssetMonth(terms, asOn, yearStart, decimals);
        // Assets without a rate, in their expiry month or after it, or whose value ran out before this
        // month are not listed.
        if (!m.due())
            continue;
        list.Append();
        for (const char *name : {"AC_CODE", "ASSET_CODE", "DESCRIPTION", "PCH_DATE", "DEPR_PERC",
                                 "RES_AC_CODE", "REMARKS", "WRITEOFF_DATE", "AC_NAME", "RESAC_NAME"})
            list.FieldByName(QLatin1String(name)).SetValue(col(name));
        F(list, "COST").SetAsCurrency(terms.cost);
        F(list, "SALVAGE_VALUE").SetAsCurrency(terms.salvage);
        F(list, "expirydate").SetAsDate(m.expiryDate);
        F(list, "depreciable_value").SetAsCurrency(m.depreciable);
        F(list, "op_curyear").SetAsCurrency(m.opCurYear);
        F(list, "op_Depreciation").SetAsCurrency(m.opDepreciation);
        F(list, "monthly_depreciation").SetAsCurrency(m.monthly);
        F(list, "months_depreciated").SetAsInteger(m.months);
        F(list, "totalamount").SetAsCurrency(m.total);
        F(list, "bookValue").SetAsCurrency(m.bookValue);
        F(list, "DEPRECIATIONCURRENTMONTH").SetAsCurrency(m.oneMonth);
        F(list, "CURRENT_DEPRECIATION").SetAsCurrency(m.oneMonth);
        // The journal is summed from this column alone. It holds AssetMonth's posting figure, kept
        // apart from the one-month figure that fills both columns above.
        F(list, "journal_amount").SetAsCurrency(m.posting);
        list.Post();
    }
    st.close();
    tr.commit();
}

// Groups the list's journal_amount by reserve account into credits and closes with one debit of
// the total. Assets of 100 and 50 with reserve R1 and one of 30 with reserve R2 give credits of
// 150 and 30 and a debit of 180.
void TAssetDepreciationData::CalculateDepreciation(const QDate &asOn) {
    BusyScope busy;
    AsOnDate = asOn;
    loadAssets(asOn);
    DataSet &jv = cdsDeprJv;
    jv.Close();
    jv.CreateDataSet();
    DataSet &list = cdsAssetTrans;
    Currency total;
    {
        ControlsOff off(list);
        ControlsOff offJv(jv);
        for (list.First(); !list.Eof(); list.Next()) {
            const Currency amount = C(list, "journal_amount");
            const QString reserve = S(list, "RES_AC_CODE");
            // The list is ordered by asset account and not by reserve, so the reserve's row may
            // have been opened by any earlier asset and has to be searched for.
            if (jv.Locate(QStringLiteral("Ac_code"), reserve)) {
                jv.Edit();
            } else {
                jv.Append();
                F(jv, "Ac_code").SetAsString(reserve);
                F(jv, "Ac_name").SetAsString(S(list, "resac_name"));
                F(jv, "Debit").SetAsCurrency(0);
                F(jv, "Credit").SetAsCurrency(0);
            }
            F(jv, "Credit").SetAsCurrency(C(jv, "Credit") + amount);
            jv.Post();
            total += amount;
        }
    }
    QString account, name;
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kDepreciationAccount);
        st.execute();
        if (st.next()) {
            account = st.value(0).toString().trimmed();
            name = st.value(1).toString();
        }
        st.close();
        tr.commit();
    }
    if (account.isEmpty())
        throw EMvException(DepreciationAccountMissingMessage);
    // Added last because the total is known only after the whole list was read. Its positive debit
    // is what makes posting treat the row as the debit side.
    jv.Append();
    F(jv, "Ac_code").SetAsString(account);
    F(jv, "Ac_name").SetAsString(name);
    F(jv, "Debit").SetAsCurrency(total);
    F(jv, "Credit").SetAsCurrency(0);
    jv.Post();
    list.First();
}

// Sees committed vouchers only, so the answer may be outdated by the time of the save;
// PostDepreciationVoucher therefore counts again inside it.
bool TAssetDepreciationData::IsDepreciationPosted(const QString &narration) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    const qint64 n = countPosted(tr, narration);
    tr.commit();
    return n > 0;
}

// The date, an earlier posting and the booked costs are checked before the voucher datasets are
// touched, so a refusal there leaves them as they were. Then the header, the lines and the save
// follow in that order.
bool TAssetDepreciationData::PostDepreciationVoucher() {
    TdmAccounts &m = AccountsModule();
    const QDate asOn = AsOnDate;
    if (!asOn.isValid() || !m.GetPeriod(asOn))
        throw EMvException(DepreciationOutsideYearMessage);
    // A list and journal that are open are posted as they stand, without recalculation, so they
    // must have been calculated for the current AsOnDate.
    if (!cdsAssetTrans.Active() || !cdsDeprJv.Active())
        CalculateDepreciation(asOn);
    const QString narration = NarrationFor(asOn);
    if (IsDepreciationPosted(narration)) {
        Tell(DepreciationPostedMessage, mtInformation);
        return false;
    }
    if (const QStringList unbooked = UnbookedCosts();
        !unbooked.isEmpty() &&
        Ask(UnbookedCostQuestion.arg(asOn.toString(QtShortDateFormat()), unbooked.join(QLatin1Char('\n'))),
            mtWarning, mbYesNo, mbNo) != mrYes)
        return false;
    QList<std::pair<QString, QString>> depreciated;
    for (int i = 1; i <= cdsAssetTrans.RecordCount(); ++i)
        depreciated.append({cdsAssetTrans.ValueAt(i, F(cdsAssetTrans, "AC_CODE")).toString(),
                            cdsAssetTrans.ValueAt(i, F(cdsAssetTrans, "ASSET_CODE")).toString()});

    // Declared before the datasets are opened, so the destructor also runs when opening, filling
    // or saving throws. Each dataset has its own try block: a failure in one must not keep the
    // others open, and an exception leaving a destructor would end the program.
    struct CloseSets {
        TdmAccounts &m;
        ~CloseSets() {
            for (DataSet *ds : {&m.cdsAddlNarrTrans, &m.cdsTranDetTrans, &m.cdsTranHdrTrans}) {
                try {
                    if (ds->IsEditing())
                        ds->Cancel();
                    ds->Close();
                } catch (...) {
                }
            }
        }
    } closeSets{m};
    OpenEmptyVoucherSets(5);
    const int decimals = m.AC_BaseCurrencyDecimals();
    DataSet &h = m.cdsTranHdrTrans;
    h.Append();
    F(h, "VOUCHER_DATE").SetAsDateTime(QDateTime(asOn, QTime(0, 0)));
    F(h, "AC_CODE").SetAsString(QStringLiteral("0"));
    if (S(h, "CURRENCY_CODE") != m.AC_BaseCurrency())
        F(h, "CURRENCY_CODE").SetAsString(m.AC_BaseCurrency());
    // The journal is in base currency, hence the rate of 1 and the equal FC_AMOUNT and AMOUNT on
    // each line.
    F(h, "CONV_RATE").SetAsFloat(1);
    F(h, "NARRATION").SetAsString(narration);
    F(h, "TRAN_TYPE").SetAsString(QStringLiteral("D"));
    h.Post();
    DataSet &l = m.cdsTranDetTrans;
    DataSet &jv = cdsDeprJv;
    for (jv.First(); !jv.Eof(); jv.Next()) {
        const Currency debit = C(jv, "Debit");
        // A journal row carries one side only: a positive debit makes it the debit line, otherwise
        // its credit is taken. The rounding uses the same base currency decimals that loadAssets
        // hands to AssetMonth.
        const bool isDebit = debit > Currency();
        const Currency amount = roundC(isDebit ? debit : C(jv, "Credit"), decimals);
        if (amount == Currency())
            continue;  // an account with nothing to carry this month
        l.Append();
        F(l, "TRAN_CODE").SetAsInteger(5);
        F(l, "AC_CODE").SetAsString(S(jv, "Ac_code"));
        F(l, "DR_CR").SetAsString(isDebit ? QStringLiteral("D") : QStringLiteral("C"));
        F(l, "FC_AMOUNT").SetAsCurrency(amount);
        F(l, "AMOUNT").SetAsCurrency(amount);
        F(l, "NARRATION").SetAsString(narration);
        l.Post();
    }
    // Adding the lines may have put the header back into editing; it is posted so that the save
    // finds no pending edit.
    if (h.IsEditing())
        h.Post();

    TVoucherSaveRequest request;
    request.header = &h;
    request.details = {&l, &m.cdsAddlNarrTrans};
    request.remarks = QStringLiteral("Asset Depreciation");
    // Runs inside the save's transaction. The new voucher is itself among those counted, so 1 is
    // the normal result and 2 means that the month was posted twice; the throw comes before any
    // asset is marked.
    request.afterApply = [&](DbTransaction &tr) {
        // another workstation may have posted the month since the check above
        if (countPosted(tr, narration) > 1)
            throw EMvException(DepreciationPostedMessage);
        DbStatement st(tr, kMarkPosted);
        for (const auto &[account, code] : depreciated) {
            st.setParam(QStringLiteral("AC_CODE"), account);
            st.setParam(QStringLiteral("ASSET_CODE"), code);
            st.execute();
        }
    };
    const TVoucherSaveResult saved = SaveVoucher(request);
    // Reopened whether or not the save went through, since a refusal may mean that another
    // workstation has added a journal.
    ReopenPostedJournals();
    return saved.saved();
}

// Compares the summed cost of each account's listed assets with the account's debits. Listed costs
// of 2,000 and 3,000 need debits of 5,000: with 4,500 booked the account is reported, with 5,000
// or more it is not. Credits are not deducted, and assets left out of the list do not count
// towards the cost.
QStringList TAssetDepreciationData::UnbookedCosts() {
    QStringList out;
    DataSet &list = cdsAssetTrans;
    if (!list.Active())
        return out;
    // the cost of the listed assets of each asset account, in the list's order
    QList<std::pair<QString, Currency>> costs;
    QStringList names;
    Field &account = F(list, "AC_CODE"), &cost = F(list, "COST"), &name = F(list, "ac_name");
    for (int r = 1; r <= list.RecordCount(); ++r) {
        const QString code = list.ValueAt(r, account).toString();
        // A change of account code starts a new sum, which is right only while equal codes stand
        // together. names grows in step, so names[i] belongs to costs[i].
        if (costs.isEmpty() || costs.last().first != code) {
            costs.append({code, Currency()});
            names << list.ValueAt(r, name).toString();
        }
        costs.last().second += toCurrency(list.ValueAt(r, cost));
    }
    const int decimals = AccountsModule().AC_BaseCurrencyDecimals();
    const QString format =
        decimals > 0 ? QStringLiteral("#,0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("#,0");
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kBookedCost);
    for (qsizetype i = 0; i < costs.size(); ++i) {
        st.setParam(QStringLiteral("A"), costs[i].first);
        st.setParam(QStringLiteral("D"), AsOnDate);
        st.execute();
        const Currency booked = st.next() ? toCurrency(st.value(0)) : Currency();
        st.close();
        if (booked < costs[i].second)
            out << QStringLiteral("%1 %2: cost %3, booked %4")
                       .arg(costs[i].first, names[i].trimmed(),
                            FormatFloat(format, costs[i].second.toDouble()),
                            FormatFloat(format, booked.toDouble()));
    }
    tr.commit();
    return out;
}

// AsOnDate is kept, so a later PostDepreciationVoucher finds the list closed and calculates it
// afresh for that date.
void TAssetDepreciationData::Close() {
    for (DataSet *ds : {&cdsAssetTrans, &cdsDeprJv, &cdsPostedJV, &cdsPeriods}) ds->Close();
}
