#pragma once
// The monthly depreciation of the fixed assets without the screen's widgets: the list of the active
// assets with their figures for a month of the open year (cdsAssetTrans), the month's journal
// (cdsDeprJv: each reserve account credited with its assets' depreciation, the depreciation expense
// account of the control accounts debited with the total), the periods of the year and the depreciation
// journals posted in it. Posting writes the journal as one voucher of code 5 through the voucher save
// sequence, and marks the depreciated assets posted in the same transaction; a month is posted once
// (its narration names it; a cancelled voucher frees the month again). Main thread only; dmAccounts must
// exist.

#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

extern const QString
    DepreciationAccountMissingMessage;                // "Depreciation A/c not selected in Control Accounts."
extern const QString DepreciationPostedMessage;       // "This month depreciation already posted!"
extern const QString DepreciationOutsideYearMessage;  // "Date is outside the active financial year"
// "The cost of the assets of these accounts is not booked in them by %1:\n%2\nPost ... anyway?"
extern const QString UnbookedCostQuestion;

// The schedule of assets printout of a depreciation list and its title; the financial reports set it
// when they register (unset: the screen offers no printout of it).
extern std::function<void(DataSet &list, const QString &title)> PrintAssetSchedule;

class TAssetDepreciationData {
public:
    TAssetDepreciationData();
    TAssetDepreciationData(const TAssetDepreciationData &) = delete;
    TAssetDepreciationData &operator=(const TAssetDepreciationData &) = delete;

    DataSet cdsAssetTrans{QStringLiteral("cdsAssetTrans")};  // in memory, by AC_CODE, ASSET_CODE
    DataSet cdsDeprJv{QStringLiteral("cdsDeprJv")};          // Ac_code, Ac_name, Debit, Credit
    DataChain Periods, PostedJV;
    DataSet &cdsPeriods = Periods.cds;    // periods of the open year, with MonthYear
    DataSet &cdsPostedJV = PostedJV.cds;  // depreciation journals of the open year

    QDate AsOnDate;  // the last day of the chosen month

    // Opens the periods and the posted journals and picks the month of the working date: returns the
    // as-on date (the year's end after it, the year's start before it).
    QDate OpenForWorkingDate(const QDate &workingDate);
    // The period whose start date is the first day of the working date's month; otherwise the last
    // period when that day is on or after the year's start, else the first. 0 without periods.
    int PeriodForWorkingDate(const QDate &workingDate);
    void ReopenPostedJournals();
    // The list and the journal for the month of asOn (AsOnDate becomes asOn). Raises
    // DepreciationAccountMissingMessage when the control accounts name no depreciation account.
    void CalculateDepreciation(const QDate &asOn);
    // "Depreciation Posting for the month of " + "MMM yyyy" of the date.
    static QString NarrationFor(const QDate &asOn);
    bool IsDepreciationPosted(const QString &narration);
    // The asset accounts of the list whose debits by AsOnDate (opening included) fall short of the cost
    // of their listed assets, "code name: cost c, booked b": the purchase of some of them is not in the
    // books, and their depreciation would stand against nothing.
    QStringList UnbookedCosts();
    // Posts the journal of AsOnDate. Raises DepreciationOutsideYearMessage for a date outside the open
    // year; tells DepreciationPostedMessage and returns false for a month already posted; asks first,
    // No by default, when an asset's cost is not booked (UnbookedCosts) and returns false unless told to
    // go on; false also when the save did not go through (the sequence showed why). The posted journals
    // are reopened.
    bool PostDepreciationVoucher();
    void Close();

private:
    void loadAssets(const QDate &asOn);
};
