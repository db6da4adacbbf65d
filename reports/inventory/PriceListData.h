#pragma once
// The price list's rows: the selling prices of one price type for a selection of products (all or a code
// range, a category subtree, a manufacturer, a category subtree of one manufacturer, the products whose
// first supplier is a vendor), with their stock and cost, and the item text the QR layout encodes.
// Window-free; every value reaches the database bound. Main thread only.

#include "shell/core/DataChain.h"

#include <QString>
#include <QVariant>

enum class TPriceListPage { Code = 0, Category = 1, Manufacturer = 2, CategoryManufacturer = 3, Vendor = 4 };

struct TPriceListCriteria {
    TPriceListPage page = TPriceListPage::Code;
    QVariant priceType;
    // PRODCODE1, PRODDESC or PRODCODE2 .. PRODCODE5; anything else sorts by PRODCODE1.
    QString sortField = QStringLiteral("PRODCODE1");
    bool skipZero = false;
    // Code page: a range of code 1 when range is set (both ends needed).
    bool range = false;
    QString fromCode, toCode;
    QVariant catKey;    // category pages: the subtree's top; unassigned or 0: category 1
    QString catText;    // what the category picker shows (the check needs a category shown)
    QVariant manufKey;  // manufacturer pages
    QString vendor;     // vendor page: the supplier's account code
};

// The message that stops a print whose page lacks its choice, or "" when the criteria are complete.
QString PriceListCriteriaMissing(const TPriceListCriteria &criteria);

class TPriceListData {
public:
    TPriceListData();

    // fdqPriceList: rows of VI_I_PRICELIST (on FDConnection1) with the calculated text itemdesc and the
    // QR layout's qrtext (itemdesc behind a byte-order mark).
    DataChain PriceList;
    DataSet &fdqPriceList = PriceList.cds;

    // Builds the page's statement, opens the rows and returns them. Database errors propagate.
    DataSet &Open(const TPriceListCriteria &criteria);
    void Close();

    QString lastSql;  // the statement the last Open ran
};
