#pragma once
// Inventory documents written straight into a company database and posted through PROC_UPDATESTOCK, for the
// stock-engine tests. Every document carries one key used as its number too; every helper works in its own
// committed transaction unless a DbTransaction is passed. After each test the fixture checks that stock
// columns equal the ledger sums and that every active inventory voucher balances.

#include "tests/support/CompanyDb.h"

#include <QDate>
#include <QList>
#include <QString>

namespace stock {

inline const QString Sales = QStringLiteral("41010001");
inline const QString Cogs = QStringLiteral("51010001");
inline const QString Inventory = QStringLiteral("12040001");
inline const QString CashCustomer = QStringLiteral("12020001");
inline const QString Customer = QStringLiteral("1201C001");
inline const QString Supplier = QStringLiteral("2101S001");
inline const QString AdjustAc = QStringLiteral("51040003");
inline const QString CashAc = QStringLiteral("12010001");

constexpr int Pcs = 1;    // unit factor 1
constexpr int Dozen = 3;  // unit factor 12
constexpr int Loc1 = 1;
constexpr int Loc2 = 102;

struct Line {
    int prod = 0;
    double qty = 0;
    double price = 0;
    int loc = Loc1;
    int unit = Pcs;
    double disc = 0;
    QString tax{};  // tax code, empty for none
    // Source links (-1: none): delivery-order line (invoices, delivery returns), sales-order line (delivery
    // orders, invoices), goods-received line (purchases, goods returns), purchase order (purchases), the
    // invoice line a sales return and the purchase line a purchase return gives back.
    int doKey = -1, doLine = -1;
    int soKey = -1, soLine = -1;
    int grvKey = -1, grvLine = -1;
    int poKey = -1, poLine = -1;
    int invKey = -1, invLine = -1;
    int pchKey = -1, pchLine = -1;
};

// How a document's rows reach the database: the header first or its lines first, all in one transaction
// with the posting, or each row and the posting in a transaction of its own (as a branch exchange or a
// restore may bring them).
enum class RowOrder { HeaderFirst, LinesFirst };
struct Writing {
    RowOrder order = RowOrder::HeaderFirst;
    bool rowByRow = false;
};
struct SqlRow {
    QString sql;
    QVariantHash params;
};

struct Doc {
    int code = 1;
    int key = 0;  // 0: a fresh key
    QDate date = QDate(2026, 2, 1);
    QList<Line> lines;
    QString status = QStringLiteral("A");
    QString acCode{};    // party; default by kind
    double amount = -1;  // header AMOUNT; -1: the sum of line nets
    double taxAmount = 0;
    double discPer = 0;
    double discAmount = 0;
    double received = 0;
    int pmId = 0;
    QString taxInclusive = QStringLiteral("N");
    QString currency = QStringLiteral("AED");
    double rate = 1;  // CONV_RATE: base currency per unit of the document's
    double costFactor = 1;
    QString consNo{};
    int toLoc = Loc2;  // transfers: FLOCKEY is the line's location
    // Point-of-sale sales (7): the account the sale's total is paid to, none when empty.
    QString paidTo{};
};

}  // namespace stock

class StockTest : public CompanyDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stock product (item type 0 unless given), base unit pieces.
    int addProduct(const QString &code, int assembled = 0, double cost = 0);
    void setting(const QString &column, const QVariant &value);
    void opening(int prod, int loc, double qty, double price);

    // Writes the document (master and lines) and posts it with PROC_UPDATESTOCK; returns its key.
    int post(stock::Doc d, stock::Writing how = {});
    int write(DbTransaction &tr, stock::Doc &d);
    void repost(int code, int key);
    // Each a change and its re-posting; row by row, the posting in a transaction of its own.
    void setStatus(int code, int key, const QString &status, stock::Writing how = {});
    void setLineQty(int code, int key, int slkey, double qty, stock::Writing how = {});
    // The master, whose delete trigger takes its lines; lines first: each line, then the master.
    void deleteDoc(int code, int key, stock::Writing how = {});
    void deleteLine(int code, int key, int slkey);
    // Rows of a document the writer has no family for, the header's first: written as `how` says, then
    // `after` (its posting) in their transaction or one of its own.
    void writeRows(QList<stock::SqlRow> rows, stock::Writing how,
                   const std::function<void(DbTransaction &)> &after = {});
    // Pieces of work in one transaction, or each in one of its own.
    void inTransactions(bool each, const QList<std::function<void(DbTransaction &)>> &pieces);

    double stockAt(int prod, int loc);
    double stockOf(int prod);
    double avgCost(int prod);  // I_PRODUCT.LPKGCOST
    double getAvgCost(int prod, const QDateTime &at, int code = 0, int no = 0);
    double num(const QString &sql, const QVariantHash &params = {});
    // Sum of the voucher's lines of an account (signed: debit positive).
    double voucherLines(int code, int docNo, const QString &acCode);
    double balance(const QString &acCode);  // ACBALANCE.CUR_AMOUNT of year 1

    void checkInvariants();
    int nextKey_ = 1000;
};
