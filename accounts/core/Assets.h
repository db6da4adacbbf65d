#pragma once
// Fixed assets (ASSET): the straight-line depreciation figures of one asset for a month, and the rules of
// the asset master's dataset (TAssetData): new-row defaults, the accounting fields locked once a
// depreciation voucher was posted, and the numbered code series ("PC-" becomes "PC-0001"). No windows;
// main thread only; dmAccounts must exist for TAssetData.

#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>

class DbTransaction;

// What the figures of an asset depend on.
struct TAssetTerms {
    QDate purchaseDate;
    Currency cost, salvage;
    double percent = 0;  // yearly depreciation percentage
};

// One asset's figures for the month of an as-on date, in a year that starts on yearStart.
struct TAssetMonth {
    QDate expiryDate;      // purchase date + whole part of 100 / percent x 365 days; invalid without a rate
    Currency depreciable;  // cost less salvage value
    Currency opCurYear;    // depreciable value left at the start of the year (bought before it)
    Currency opDepreciation;  // depreciation before the year
    Currency monthly;         // this month's depreciation; the remainder in the month the value runs out
    int months = 0;           // months depreciated, the purchase month and this one both counted
    Currency total;           // depreciation to date, never above the depreciable value
    Currency bookValue;       // cost less depreciation to date; 0 before the purchase date
    Currency oneMonth;        // one full month, rounded to the given decimals (not reduced in the last month)
    Currency posting;         // this month's depreciation rounded once to the given decimals (the journal's)
    // Depreciates in this month: a rate, bought by the as-on date, not yet in its expiry month and value
    // left before this month.
    bool due() const { return monthly > Currency(); }
};

// An asset depreciates from its purchase month until the month before its expiry month; that last month
// takes what is left, so the asset reaches its salvage value by the end of its life however the days of
// its expiry date fall (a life of whole years from the first of a month ends a day short of its last
// month). A month's depreciation is the depreciable value times the rate / 12 at four decimals.
TAssetMonth AssetMonth(const TAssetTerms &terms, const QDate &asOn, const QDate &yearStart, int decimals);

extern const QString AssetPostedMessage;  // "Cannot edit this field as depreciation ... Press ESC to cancel"

class TAssetData {
public:
    TAssetData();
    TAssetData(const TAssetData &) = delete;
    TAssetData &operator=(const TAssetData &) = delete;

    DataChain Asset;          // ASSET by AC_CODE, ASSET_CODE
    DataChain AssetAccounts;  // accounts of level-3 groups of sub-group type "A"
    DataSet &cdsAsset = Asset.cds;
    DataSet &cdsAssetAccounts = AssetAccounts.cds;

    // Opens the list and the asset accounts; forgets the accounts remembered for a new asset.
    void Open();
    void Close();
    // The code typed with its series number: a code ending in "-" gets the next number of that prefix
    // (four digits the first time, the last number's width after); any other code stays as typed.
    QString CodeWithSeries(const QString &typed);
    // Checks code and description, then writes the list's changes; the accounts of the saved asset are
    // kept for the next new one. A change of an accounting field of an asset whose depreciation is posted
    // is refused (AssetPostedMessage) as the database has it inside the save's transaction: the list may
    // have been read before a posting. Raises EMvException with the refusal or the server's message.
    void Save();

private:
    void newRecord(DataSet &ds);
    void refusePostedChanges(DbTransaction &tr);
    QString lastAccount_, lastReserve_;
};
