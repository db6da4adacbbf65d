#pragma once
// What the product quick info and the product transaction list show of one product, window-free: the
// product row, its prices, stock per location and picture, its movements with a party and all its
// movements, the open quantities of sales and purchase orders, and the document lines of every kind in
// base currency. Without the cost right (view right of inventory form 525) the purchase-side movements
// and the costs are left out. Reads only, on SQLConnAcctData. Main thread only.

#include "shell/core/DataChain.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

class TI_ProductViewData {
public:
    TI_ProductViewData();
    ~TI_ProductViewData();

    // The product, its prices (PTYPEDESC, PRICE), stock (LOCDESC, LPKGSTOCK), picture and its movements
    // with the party (TRAN_ABBREV, VOUCHER_NO, VOUCHER_DATE, QUANTITY, PRICE), for prodKey.
    DataChain Product, Prices, Stock, PartyMoves;
    // Every movement with an account (TRAN_ABBREV, VOUCHER_NO, VOUCHER_DATE, AC_NAME, QUANTITY, PRICE,
    // TRAN_CODE, AVGCOST), loaded on demand.
    std::unique_ptr<DataChain> AllMoves;
    // The document lines of the product (TRAN_CODE, TYPE, VCHNO, VCHDATE, AC_NAME, QUANTITY, PRICE,
    // AMOUNT, DISCOUNT, NETAMOUNT).
    std::unique_ptr<DataChain> Transactions;

    // Loads the quick info of the product for the party (empty: none).
    void Load(qint32 prodKey, const QString &acCode);
    void LoadAllMoves(qint32 prodKey, bool costs);
    void LoadTransactions(qint32 prodKey, bool costs);
    void Close();
    QByteArray Picture(qint32 prodKey);
    // The main code's product, 0 when none.
    static qint32 KeyOfCode(const QString &code);
    // The substitutes' codes of the loaded product (SUBST_PRODCODE1 to 4, filled ones, in order).
    QStringList Substitutes();
    // What active sales orders still owe of the product, and what active purchase orders still bring,
    // in its lowest unit.
    static double OpenSalesOrderQty(qint32 prodKey);
    static double OpenPurchaseOrderQty(qint32 prodKey);
    // The document kinds the transaction list shows, in its order, as the TYPE column names them.
    static const QStringList &TransactionKinds();
};
