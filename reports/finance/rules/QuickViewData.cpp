/*
 * Opens the list of parties of one kind through a dataset and reads one party's ledger entries as
 * a plain list. The two are independent: PartyEntries is static and leaves PartyHV alone.
 */
#include "reports/finance/rules/QuickViewData.h"

#include "reports/finance/rules/FinRuleUtils.h"

#include <algorithm>
#include <tuple>

const QString QuickViewPartiesSql = QStringLiteral(
    "SELECT M.AC_CODE, M.AC_NAME, P.CONTACT_PERSON, P.ADDRESS1, P.ADDRESS2, P.ADDRESS3, P.CITY, P.STATE, "
    "P.COUNTRY, P.POSTAL_CODE, P.TELEPHONE1, P.TELEPHONE2, P.FACSIMILE, P.EMAIL, P.DEFA_CURRENCY, "
    "P.CR_PERIOD, "
    "P.BANK, P.AC_NO, P.CLIMIT, P.MOBILE, P.WEB, P.LOCAL_OVERSEAS, P.CATEGORY, P.REGNO1, P.REGNO2, "
    "P.SALESMAN_CODE, P.AREA_CODE FROM ACMASTER M "
    "JOIN ACLEVEL3 L ON L.L3_CODE = M.PARENT_CODE LEFT JOIN PARTYMAS P ON P.AC_CODE = M.AC_CODE "
    "WHERE L.SUBGROUP_TYPE = :CType ORDER BY M.AC_CODE");

TQuickViewData::TQuickViewData() : PartyHV(QStringLiteral("PartyHV"), QuickViewPartiesSql) {}

// Closing first makes the reopened dataset run the query with the new type.
void TQuickViewData::OpenParties(const QString &type) {
    PartyHV.cds.Close();
    PartyHV.sds.SetParam(QStringLiteral("CType"), type);
    PartyHV.cds.Open();
}

// The wide date bounds stand for no date limit, since the loader expects a range.
QList<StatementRow> TQuickViewData::PartyEntries(const QString &acCode) {
    QList<StatementRow> rows = ReadAccountsSnapshot([&](DbTransaction &tr) {
        return LoadAccountEntries(tr, acCode, QDate(1900, 1, 1), QDate(9999, 12, 31), false);
    });
    // The stable sort keeps the loader's order for entries equal in date, code and number.
    std::stable_sort(rows.begin(), rows.end(), [](const StatementRow &a, const StatementRow &b) {
        return std::tie(a.VOUCHER_DATE, a.TRAN_CODE, a.VOUCHER_NO) <
               std::tie(b.VOUCHER_DATE, b.TRAN_CODE, b.VOUCHER_NO);
    });
    return rows;
}
