#pragma once
// The rows of the inventory quick view: the product list (active products unless the inactive are asked
// for) with its units, locations and prices, the transactions of one product across every inventory
// document that is not cancelled, the customers or suppliers with their party rows and the documents of
// one party, the pending order quantities of a product and the sold lines carrying a serial number.
// Window-free; main thread only.

#include "shell/core/DataChain.h"

#include <QString>
#include <QVariant>

class TIvQuickViewData {
public:
    TIvQuickViewData();

    DataChain ProdHV, ProdUnitHV, ProdLocHV, ProdPriceHV, ProdtransHV, PartyHV, PartyTrans, ProdTransSerial;
    DataSet &cdsProdHV = ProdHV.cds;
    DataSet &cdsProdUnitHV = ProdUnitHV.cds;
    DataSet &cdsProdLocHV = ProdLocHV.cds;
    DataSet &cdsProdPriceHV = ProdPriceHV.cds;
    DataSet &cdsProdtransHV = ProdtransHV.cds;
    DataSet &cdsPartyHV = PartyHV.cds;
    DataSet &cdsPartyTrans = PartyTrans.cds;
    DataSet &cdsProdTransSerial = ProdTransSerial.cds;

    // The product list with its three detail lists bound to it.
    void LoadProductList(bool showInactive);
    // The transactions of a product; without the cost right the purchase side, stock issues and
    // adjustments are left out.
    void LoadProductTransactions(const QVariant &prodKey, bool showCost);
    void LoadParties(const QString &subgroupType);  // "R" customers, "P" suppliers
    void LoadPartyTransactions(const QString &acCode);
    // Ordered less received and purchased over active purchase orders (or less delivered and invoiced
    // over active sales orders).
    double PendingPoQty(const QVariant &prodKey);
    double PendingSoQty(const QVariant &prodKey);
    // The sold lines of a serial number; false when none.
    bool FindBySerialNo(const QString &serialNo);
    void Close();
};

// The text a product's QR code carries: code, description and "Price: " with the retail price.
QString IvQuickViewQrText(const QString &code, const QString &desc, const QVariant &retailPrice);
