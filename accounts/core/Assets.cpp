#include "Assets.h"

#include "AcDataMdl.h"
#include "AcDataMdlRules.h"

#include "platform/db/Database.h"
#include "shell/core/Errors.h"
#include "shell/core/RowSave.h"
#include "shell/core/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace acrules;

const QString AssetPostedMessage = QStringLiteral(
    "Cannot edit this field as depreciation of this asset is already posted!\nPress ESC to cancel");

namespace {

const QString kAssets = QStringLiteral("select * from ASSET order by AC_CODE, ASSET_CODE");
const QString kAssetAccounts = QStringLiteral(
    "select A.AC_CODE, A.AC_NAME from ACMASTER A join ACLEVEL3 L on L.L3_CODE = A.PARENT_CODE "
    "where L.SUBGROUP_TYPE = 'A' order by A.AC_CODE");
// The prefix is bound, never spliced: a typed quote or wildcard stays part of the code.
const QString kSeriesMax =
    QStringLiteral("select max(ASSET_CODE) from ASSET where ASSET_CODE starting with :PREFIX");

// The accounting fields of an asset, locked once its depreciation is posted.
constexpr const char *kLockedFields[] = {"AC_CODE",      "ASSET_CODE", "PCH_DATE",    "COST",
                                         "OP_BOOKVALUE", "DEPR_PERC",  "RES_AC_CODE", "SALVAGE_VALUE"};
// Whether the stored asset is posted, its row held until the save's commit so that a posting waits.
const QString kStoredPosted =
    QStringLiteral("select POSTED from ASSET where AC_CODE = :A and ASSET_CODE = :C with lock");

// Calendar months from the month of `from` to the month of `to` (12 x years + months).
int monthsBetween(const QDate &from, const QDate &to) {
    return 12 * (to.year() - from.year()) + to.month() - from.month();
}

}  // namespace

TAssetMonth AssetMonth(const TAssetTerms &t, const QDate &asOn, const QDate &yearStart, int decimals) {
    TAssetMonth m;
    m.depreciable = t.cost - t.salvage;
    if (t.percent > 0 && t.purchaseDate.isValid())
        m.expiryDate = t.purchaseDate.addDays(qint64(std::floor(100.0 / t.percent * 365.0)));
    const double monthlyPercent = t.percent / 12.0;
    const Currency fullMonth = percentOf(m.depreciable, monthlyPercent, 4);
    m.oneMonth = percentOf(m.depreciable, monthlyPercent, decimals);
    if (!t.purchaseDate.isValid())
        return m;
    // The months of its life: from the purchase month (the first) to the one before the expiry month.
    const int life = m.expiryDate.isValid() ? monthsBetween(t.purchaseDate, m.expiryDate)
                                            : std::numeric_limits<int>::max();
    // Depreciation of its first n months: never above the depreciable value, all of it once the life is
    // over.
    const auto toDate = [&](int n) {
        if (n <= 0 || life <= 0)
            return Currency();
        return n >= life ? m.depreciable : std::min(m.depreciable, mulC(fullMonth, n));
    };
    if (t.purchaseDate < yearStart) {
        m.opDepreciation = toDate(monthsBetween(t.purchaseDate, yearStart));
        m.opCurYear = m.depreciable - m.opDepreciation;
    }
    if (asOn < t.purchaseDate)
        return m;  // not bought yet: no months, no book value
    m.months = monthsBetween(t.purchaseDate, asOn) + 1;
    m.total = toDate(m.months);
    // the month the value runs out, and the last month of the life, take what was left
    m.monthly = std::max(Currency(), m.total - toDate(m.months - 1));
    m.posting = m.monthly == fullMonth ? m.oneMonth : roundC(m.monthly, decimals);
    m.bookValue = t.cost - m.total;
    return m;
}

TAssetData::TAssetData()
    : Asset(QStringLiteral("Asset"), kAssets, UpdateMode::WhereKeyOnly),
      AssetAccounts(QStringLiteral("AssetAccounts"), kAssetAccounts) {
    cdsAsset.SetIndexFieldNames(QStringLiteral("AC_CODE"));
    cdsAsset.OnNewRecord = [this](DataSet &ds) { newRecord(ds); };
    // Fields declared before the first open so that their rules attach once.
    for (const char *name : kLockedFields) {
        Field &f = declare(cdsAsset, name);
        f.OnValidate = [](Field &field) {
            DataSet &ds = field.Owner();
            if (ds.State() == DataSetState::Edit &&
                F(ds, "POSTED").CurValue().toString() == QLatin1String("Y"))
                throw EMvException(AssetPostedMessage);
        };
    }
    for (const char *name : {"DESCRIPTION", "OP_DATE", "REMARKS", "WRITEOFF", "WRITEOFF_DATE", "POSTED"})
        declare(cdsAsset, name);
    F(cdsAsset, "COST").OnChange = [](Field &field) {
        DataSet &ds = field.Owner();
        Field &book = F(ds, "OP_BOOKVALUE");
        if (book.IsNull() || book.AsCurrency() == Currency())
            book.SetValue(field.Value());
    };
    F(cdsAsset, "PCH_DATE").OnChange = [](Field &field) {
        DataSet &ds = field.Owner();
        if (F(ds, "OP_DATE").IsNull())
            F(ds, "OP_DATE").SetValue(field.Value());
    };
}

void TAssetData::newRecord(DataSet &ds) {
    F(ds, "WRITEOFF").SetAsString(QStringLiteral("N"));
    F(ds, "POSTED").SetAsString(QStringLiteral("N"));
    for (const char *name : {"COST", "OP_BOOKVALUE", "SALVAGE_VALUE"}) F(ds, name).SetAsCurrency(0);
    F(ds, "DEPR_PERC").SetAsFloat(20);
    if (!lastAccount_.isEmpty())
        F(ds, "AC_CODE").SetAsString(lastAccount_);
    if (!lastReserve_.isEmpty())
        F(ds, "RES_AC_CODE").SetAsString(lastReserve_);
}

void TAssetData::Open() {
    lastAccount_.clear();
    lastReserve_.clear();
    Asset.Reopen();
    AssetAccounts.Reopen();
}

void TAssetData::Close() {
    cdsAsset.Close();
    cdsAssetAccounts.Close();
}

QString TAssetData::CodeWithSeries(const QString &typed) {
    const QString code = typed.trimmed();
    if (!code.endsWith(QLatin1Char('-')))
        return typed;
    QString number = QStringLiteral("0000");
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kSeriesMax);
        st.setParam(QStringLiteral("PREFIX"), code);
        st.execute();
        if (st.next() && !st.isNull(0))
            number = st.value(0).toString().mid(code.size());
        st.close();
        tr.commit();
    }
    bool digits = !number.isEmpty();
    for (QChar c : number) digits = digits && c.isDigit();
    if (digits) {
        const qsizetype width = number.size();
        number = QString::number(number.toLongLong() + 1).rightJustified(width, QLatin1Char('0'));
    }
    return code + number;
}

void TAssetData::Save() {
    DataSet &ds = cdsAsset;
    if (S(ds, "ASSET_CODE").trimmed().isEmpty())
        throw EMvException(QStringLiteral("Code cannot be empty."));
    if (S(ds, "DESCRIPTION").trimmed().isEmpty())
        throw EMvException(QStringLiteral("Description cannot be empty."));
    if (S(ds, "AC_CODE").trimmed().isEmpty())
        throw EMvException(QStringLiteral("Asset A/c cannot be empty."));
    // Without it the asset would never take part in a month's depreciation.
    if (F(ds, "PCH_DATE").IsNull())
        throw EMvException(QStringLiteral("Purchase Date cannot be empty."));
    if (ds.IsEditing())
        ds.Post();
    const QString account = S(ds, "AC_CODE"), reserve = S(ds, "RES_AC_CODE");
    TRowSave save;
    save.datasets = {&ds};
    save.before = [this](DbTransaction &tr) { refusePostedChanges(tr); };
    const TRowSaveResult r = SaveRows(AcctDataConnection(), save);
    if (!r.saved()) {
        if (r.outcome == TRowSaveResult::Outcome::Failed && r.error)
            std::rethrow_exception(r.error);
        throw EMvException(QStringLiteral("Error: ") + r.message);
    }
    lastAccount_ = account;
    lastReserve_ = reserve;
    ds.Refresh();
}

void TAssetData::refusePostedChanges(DbTransaction &tr) {
    // The list's own flag may be older than a posting made while it was open: the database's counts.
    DataSet &ds = cdsAsset;
    KeepPosition keep(ds);
    ControlsOff off(ds);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (ds.GetUpdateStatus() != UpdateStatus::Modified)
            continue;
        bool changed = false;
        for (const char *name : kLockedFields)
            changed = changed || F(ds, name).Value() != F(ds, name).OldValue();
        if (!changed)
            continue;
        DbStatement st(tr, kStoredPosted);
        st.setParam(QStringLiteral("A"), F(ds, "AC_CODE").OldValue());
        st.setParam(QStringLiteral("C"), F(ds, "ASSET_CODE").OldValue());
        st.execute();
        if (st.next() && st.value(0).toString() == QLatin1String("Y"))
            throw EMvException(AssetPostedMessage);
    }
}
