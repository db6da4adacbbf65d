#pragma once
// The price list's rows: the selling prices of one price type for a selection of products (all or a code
// range, a category subtree, a manufacturer, a category subtree of one manufacturer, the products whose
// first supplier is a vendor), with their stock and cost, and the item text the QR layout encodes.
// Window-free; every value reaches the database bound. Main thread only.

#include "reports/inventory/IvStockReports.h"
#include "shell/core/DataChain.h"

#include <QString>
#include <QVariant>

struct TPriceListCriteria {
    // The products: a code range (both ends), a category subtree, a manufacturer, both, or a vendor (the
    // product's first supplier); a category page without a category starts at category 1.
    TIvProductSelection selection;
    QVariant priceType;
    // PRODCODE1, PRODDESC or PRODCODE2 .. PRODCODE5; anything else sorts by PRODCODE1.
    QString sortField = QStringLiteral("PRODCODE1");
    bool skipZero = false;
};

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
