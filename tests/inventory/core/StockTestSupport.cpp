/*
 * Writes test documents straight into the stock tables, has the database post them, and reads back
 * the stock and ledger figures that result. A document's code picks a Family, rowsOf fills that
 * family's SQL from the Doc, and inTransactions runs the resulting pieces either in one
 * transaction or in one each. The methods that edit a written document change its rows first and
 * then call the same posting procedure again. Products and documents draw their keys from one
 * counter, nextKey_. SetUp must have run first, because the inserts rely on year 1 and on its
 * accounts, and TearDown compares the stored totals with the movements and vouchers behind them.
 */
#include "StockTestSupport.h"

#include <algorithm>
#include <functional>
#include <vector>

using namespace stock;
using Row = SqlRow;

namespace {

// Ties a set of document codes to one pair of master and detail tables. A code stands in one
// family only, and familyOf returns the first match. The table and key names go into SQL as text,
// since identifiers cannot be bound as parameters.
struct Family {
    std::vector<int> codes;
    const char *master;
    const char *detail;
    const char *key;
    bool totalled;  // the header's AMOUNT is the sum of the line nets
    // Placeholders take their values from the map m in rowsOf, so a new placeholder needs an entry
    // there. Where a master has a document number, it is bound to :K as well, so number and key
    // are equal and the year is always 1.
    const char *insertMaster;
    // Filled once per line from the map p in rowsOf. The quote insert also derives LQUANTITY from
    // the unit: 3 of a unit whose LMFACTOR is 12 gives 36.
    const char *insertLine;
};

// The tables of each document kind and how the tests write a document of it.
const Family &familyOf(int code) {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference, as the lambdas in deleteDoc do.
    static const std::vector<Family> families = {
        {{1, 21, 7, 20, 24},
         "I_INVMAS",
         "I_INVDET",
         "INVKEY",
         true,
         "INSERT INTO I_INVMAS (INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, CREDIT, "
         "AMOUNT, CHARGEAMOUNT, DISC_PER, DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS, "
         "TAX_INCLUSIVE, TAX_AMOUNT, RECEIVED_AMOUNT, PM_ID, USERID) VALUES (:K, 1, :K, :C, :D, :AC, "
         "'Y', :AMT, 0, :DP, :DA, :CUR, :RATE, :S, :TI, :TAX, :R, :PM, 'TEST')",
         "INSERT INTO I_INVDET (INVKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, DISC_AMOUNT, "
         "DOKEY, DOSLKEY, QUOTEKEY, QUOTESLKEY, AC_CODE, CAC_CODE, GAC_CODE, TAX_CODE) VALUES (:K, "
         ":SL, :P, :L, :U, :Q, :PR, :DA, :DK, :DS, :QK, :QS, :SA, :CA, :CA, :TX)"},
        {{22},
         "I_POSMAS",
         "I_POSDET",
         "POSKEY",
         true,
         "INSERT INTO I_POSMAS (POSKEY, FIN_YR_CODE, POSNO, TRAN_CODE, POSDATE, AC_CODE, AMOUNT, "
         "DISC_PER, DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS, TAX_INCLUSIVE, TAX_AMOUNT, "
         "USERID) VALUES (:K, 1, :K, 22, :D, :AC, :AMT, :DP, :DA, :CUR, :RATE, :S, :TI, :TAX, 'TEST')",
         "INSERT INTO I_POSDET (POSKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, DISC_AMOUNT, "
         "AC_CODE, TAX_CODE) VALUES (:K, :SL, :P, :L, :U, :Q, :PR, :DA, :SA, :TX)"},
        {{11},
         "I_SRMAS",
         "I_SRDET",
         "SRKEY",
         true,
         "INSERT INTO I_SRMAS (SRKEY, FIN_YR_CODE, SRNO, TRAN_CODE, SRDATE, AC_CODE, CURRENCY_CODE, "
         "CONV_RATE, AMOUNT, CHARGEAMOUNT, DISC_PER, DISC_AMOUNT, TRAN_STATUS, TAX_INCLUSIVE, "
         "TAX_AMOUNT, USER_ID) VALUES (:K, 1, :K, 11, :D, :AC, :CUR, :RATE, :AMT, 0, :DP, :DA, :S, "
         ":TI, :TAX, 'TEST')",
         "INSERT INTO I_SRDET (SRKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, DISC_AMOUNT, "
         "AC_CODE, CAC_CODE, GAC_CODE, TAX_CODE, INVKEY, INVSLKEY) VALUES (:K, :SL, :P, :L, :U, :Q, "
         ":PR, :DA, :SA, :CA, :CA, :TX, :IK, :IS)"},
        {{32, 34, 39},
         "I_DOMAS",
         "I_DODET",
         "DOKEY",
         false,
         "INSERT INTO I_DOMAS (DOKEY, FIN_YR_CODE, DONO, TRAN_CODE, DODATE, AC_CODE, AMOUNT, "
         "CURRENCY_CODE, CONV_RATE, TRAN_STATUS) VALUES (:K, 1, :K, :C, :D, :AC, :AMT, :CUR, :RATE, "
         ":S)",
         "INSERT INTO I_DODET (DOKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, DISC_AMOUNT, "
         "QUOTEKEY, QUOTESLKEY) VALUES (:K, :SL, :P, :L, :U, :Q, :PR, :DA, :QK, :QS)"},
        {{33},
         "I_DORETMAS",
         "I_DORETDET",
         "DORETKEY",
         false,
         "INSERT INTO I_DORETMAS (DORETKEY, FIN_YR_CODE, DORETNO, TRAN_CODE, DORETDATE, AC_CODE, "
         "CURRENCY_CODE, CONV_RATE, TRAN_STATUS) VALUES (:K, 1, :K, 33, :D, :AC, :CUR, :RATE, :S)",
         "INSERT INTO I_DORETDET (DORETKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, DOKEY, "
         "DOSLKEY) VALUES (:K, :SL, :P, :L, :U, :Q, :PR, :DK, :DS)"},
        {{2},
         "I_PCHMAS",
         "I_PCHDET",
         "PCHKEY",
         true,
         "INSERT INTO I_PCHMAS (PCHKEY, FIN_YR_CODE, PCHNO, TRAN_CODE, PCHDATE, GRVDATE, AC_CODE, "
         "CREDIT, CURRENCY_CODE, CONV_RATE, AMOUNT, DISC_PER, DISC_AMOUNT, ACCAMOUNT, COSTFACTOR, "
         "TRAN_STATUS, CONSNO, TAX_INCLUSIVE, TAX_AMOUNT, USER_ID) VALUES (:K, 1, :K, 2, :D, :D, :AC, "
         "'Y', :CUR, :RATE, :AMT, :DP, :DA, :ACC, :CF, :S, :CN, :TI, :TAX, 'TEST')",
         "INSERT INTO I_PCHDET (PCHKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, DISC_AMOUNT, "
         "AC_CODE, POKEY, POSLKEY, GRVKEY, GRVSLKEY, TAX_CODE) VALUES (:K, :SL, :P, :L, :U, :Q, :PR, :DA, "
         ":IA, :PK, :PS, :GK, :GS, :TX)"},
        {{10},
         "I_PRMAS",
         "I_PRDET",
         "PRKEY",
         true,
         "INSERT INTO I_PRMAS (PRKEY, FIN_YR_CODE, PRNO, TRAN_CODE, PRDATE, AC_CODE, CREDIT, "
         "CURRENCY_CODE, CONV_RATE, AMOUNT, DISC_PER, DISC_AMOUNT, TRAN_STATUS, TAX_INCLUSIVE, "
         "TAX_AMOUNT, USER_ID) VALUES (:K, 1, :K, 10, :D, :AC, 'Y', :CUR, :RATE, :AMT, :DP, :DA, :S, "
         ":TI, :TAX, 'TEST')",
         "INSERT INTO I_PRDET (PRKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, DISC_AMOUNT, "
         "AC_CODE, TAX_CODE, PCHKEY, PCHSLKEY) VALUES (:K, :SL, :P, :L, :U, :Q, :PR, :DA, :IA, :TX, "
         ":HK, :HS)"},
        {{36},
         "I_GRVMAS",
         "I_GRVDET",
         "GRVKEY",
         false,
         "INSERT INTO I_GRVMAS (GRVKEY, FIN_YR_CODE, GRVNO, TRAN_CODE, GRVDATE, AC_CODE, AMOUNT, "
         "CURRENCY_CODE, CONV_RATE, TRAN_STATUS) VALUES (:K, 1, :K, 36, :D, :AC, :AMT, :CUR, :RATE, "
         ":S)",
         "INSERT INTO I_GRVDET (GRVKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, POKEY, POSLKEY) "
         "VALUES (:K, :SL, :P, :L, :U, :Q, :PR, :PK, :PS)"},
        {{37},
         "I_GRVRETMAS",
         "I_GRVRETDET",
         "GRVRETKEY",
         false,
         "INSERT INTO I_GRVRETMAS (GRVRETKEY, FIN_YR_CODE, GRVRETNO, TRAN_CODE, GRVRETDATE, AC_CODE, "
         "AMOUNT, CURRENCY_CODE, CONV_RATE, TRAN_STATUS) VALUES (:K, 1, :K, 37, :D, :AC, :AMT, :CUR, "
         ":RATE, :S)",
         "INSERT INTO I_GRVRETDET (GRVRETKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
         "GRVKEY, GRVSLKEY) VALUES (:K, :SL, :P, :L, :U, :Q, :PR, :GK, :GS)"},
        {{41},
         "I_ADJMAS",
         "I_ADJDET",
         "ADJKEY",
         false,
         "INSERT INTO I_ADJMAS (ADJKEY, FIN_YR_CODE, ADJNO, ADJDATE, AC_CODE, TRAN_STATUS, TRAN_CODE, "
         "VOUCHER_NO, USER_ID) VALUES (:K, 1, :K, :D, :AC, :S, 41, :K, 'TEST')",
         "INSERT INTO I_ADJDET (ADJKEY, SLKEY, PRODKEY, UNITKEY, LOCKEY, QUANTITY) VALUES (:K, :SL, "
         ":P, :U, :L, :Q)"},
        {{40},
         "I_TRMAS",
         "I_TRDET",
         "TRKEY",
         false,
         "INSERT INTO I_TRMAS (TRKEY, FIN_YR_CODE, TRNO, TRAN_CODE, TRDATE, FLOCKEY, TLOCKEY, "
         "TRAN_STATUS) VALUES (:K, 1, :K, 40, :D, :FL, :TL, :S)",
         "INSERT INTO I_TRDET (TRKEY, SLKEY, PRODKEY, UNITKEY, QUANTITY) VALUES (:K, :SL, :P, :U, :Q)"},
        {{30, 31},
         "I_QUOTEMAS",
         "I_QUOTEDET",
         "QUOTEKEY",
         false,
         "INSERT INTO I_QUOTEMAS (QUOTEKEY, FIN_YR_CODE, QUOTENO, TRAN_CODE, QUOTEDATE, AC_CODE, "
         "AMOUNT, TRAN_STATUS, CURRENCY_CODE, CONV_RATE) VALUES (:K, 1, :K, :C, :D, :AC, :AMT, :S, :CUR, "
         ":RATE)",
         "INSERT INTO I_QUOTEDET (QUOTEKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, LQUANTITY, "
         "PRICE) VALUES (:K, :SL, :P, :L, :U, :Q, :Q * (SELECT LMFACTOR FROM I_UNIT WHERE UNITKEY = "
         ":U), :PR)"},
        {{35},
         "I_POMAS",
         "I_PODET",
         "POKEY",
         false,
         "INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, TRAN_CODE, PODATE, AC_CODE, AMOUNT, "
         "TRAN_STATUS, CURRENCY_CODE, CONV_RATE) VALUES (:K, 1, :K, 35, :D, :AC, :AMT, :S, :CUR, :RATE)",
         "INSERT INTO I_PODET (POKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE) VALUES (:K, "
         ":SL, :P, :L, :U, :Q, :PR)"},
    };
    for (const Family &f : families)
        if (std::find(f.codes.begin(), f.codes.end(), code) != f.codes.end())
            return f;
    // An unknown code stops the test here, before any SQL is built from a wrong table name.
    throw std::runtime_error("no document family for code " + std::to_string(code));
}

// Executes one statement inside the caller's transaction and leaves the commit to the caller.
void run(DbTransaction &tr, const QString &sql, const QVariantHash &p) {
    DbStatement st(tr, sql);
    // Binds only the values the statement has a placeholder for. This lets rowsOf offer one large
    // map to every family, although I_TRMAS, for example, takes neither an account nor a currency.
    for (auto it = p.begin(); it != p.end(); ++it)
        if (st.hasParam(it.key()))
            st.setParam(it.key(), it.value());
    st.execute();
}

// Header totals follow the lines, as the screens keep them.
void retotal(DbTransaction &tr, int code, int key) {
    // Families that are not totalled are left alone; some of their masters, such as I_ADJMAS, are
    // written without an AMOUNT at all.
    const Family &f = familyOf(code);
    if (!f.totalled)
        return;
    const QVariantHash k{{QStringLiteral("K"), key}};
    // The line discounts are taken off here, but the header's own DISC_AMOUNT is not. Lines of 10
    // at 5 less 2 and of 1 at 20 give 48 + 20 = 68. With no lines left the sum is null, and
    // COALESCE makes it 0.
    run(tr,
        QStringLiteral(
            "UPDATE %1 M SET AMOUNT = (SELECT COALESCE(SUM(QUANTITY * PRICE - DISC_AMOUNT), 0) FROM %2 D "
            "WHERE D.%3 = M.%3) WHERE %3 = :K")
            .arg(QLatin1String(f.master), QLatin1String(f.detail), QLatin1String(f.key)),
        k);
    // Reads the AMOUNT just stored, so it has to follow the update above. With AMOUNT 68, a header
    // discount of 8 and tax of 3, ACCAMOUNT becomes 63, by the same formula as accAmount in
    // rowsOf.
    if (code == 2)
        run(tr,
            QStringLiteral("UPDATE I_PCHMAS SET ACCAMOUNT = AMOUNT - DISC_AMOUNT + COALESCE(TAX_AMOUNT, 0) "
                           "WHERE PCHKEY = :K"),
            k);
    if (code == 7)  // the till is paid what the sale comes to
        run(tr,
            QStringLiteral(
                "UPDATE I_INVPOS P SET AMOUNT = (SELECT AMOUNT - DISC_AMOUNT FROM I_INVMAS M WHERE "
                "M.INVKEY = P.INVKEY) WHERE INVKEY = :K"),
            k);
}

// Codes 30, 31 and 35, the ones kept in I_QUOTEMAS and I_POMAS, are written without running the
// stock procedure.
bool isPosting(int code) {
    return code != 30 && code != 31 && code != 35;
}

// What the saving screen runs after writing a document of a kind that posts.
void postStock(DbTransaction &tr, int code, int key) {
    // Does nothing for a kind that does not post, so the callers need no check of their own. The
    // procedure gets only the code and the key, so the rows must already be written when it runs.
    if (isPosting(code))
        run(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :K, 0)"),
            {{QStringLiteral("C"), code}, {QStringLiteral("K"), key}});
}

}  // namespace

void StockTest::SetUp() {
    CompanyDbTest::SetUp();
    // The base class has to be set up before this, as db is used from here on. Everything below is
    // committed together, so a test starts with all of these rows or, if a statement throws, with
    // none of them.
    DbTransaction tr(db);
    // Year 1 must exist because the inserts in familyOf, voucherLines and balance all use
    // FIN_YR_CODE 1. The two accounts that follow are the parties rowsOf falls back on when a Doc
    // names none.
    addFinYear(tr, 1, 2026, 1);
    addAccount(tr, Customer, QStringLiteral("CUSTOMER ONE"), true);
    addAccount(tr, Supplier, QStringLiteral("SUPPLIER ONE"), true);
    run(tr, QStringLiteral("UPDATE I_SETTINGS SET IV_AC_POSTING = 1, NSTOCK = 1"), {});
    run(tr,
        QStringLiteral(
            "INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (102, 'T2', 'Two', 1)"),
        {});
    run(tr,
        QStringLiteral("INSERT INTO PAYMENT_METHOD (PM_ID, PM_DESC, PM_AC_CODE, PM_TYPE) "
                       "VALUES (7, 'CASH', :AC, 0)"),
        {{QStringLiteral("AC"), CashAc}});
    tr.commit();
}

void StockTest::TearDown() {
    // After a fatal failure the data may be half written, and mismatches would only hide the first
    // cause. Failed EXPECT checks do not skip this. It runs before the base TearDown because it
    // still needs the database.
    if (!HasFatalFailure())
        checkInvariants();
    CompanyDbTest::TearDown();
}

int StockTest::addProduct(const QString &code, int assembled, double cost) {
    // Documents take their keys from the same counter, so a generated document key never equals a
    // product key. A test that mixes up the two finds no row instead of a wrong one.
    const int key = nextKey_++;
    // Purchase and stock unit are both 1 with a factor of 1, so quantities in unit 1 need no
    // conversion. Stock starts at 0, and a test that needs some calls opening. The cost passed in
    // is what avgCost reads until something updates LPKGCOST.
    exec(QStringLiteral(
             "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, "
             "ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, IAC_CODE, PAC_CODE, SAC_CODE, COSTING_METHOD) "
             "VALUES (:K, :C, :C, 1, 1, 1, :A, :NS, :COST, 0, :IAC, :PAC, :SAC, 0)"),
         {{QStringLiteral("K"), key},
          {QStringLiteral("C"), code},
          {QStringLiteral("A"), assembled},
          {QStringLiteral("NS"), (assembled == 1 || assembled == 2) ? 1 : 0},
          {QStringLiteral("COST"), cost},
          {QStringLiteral("IAC"), Inventory},
          {QStringLiteral("PAC"), Cogs},
          {QStringLiteral("SAC"), Sales}});
    return key;
}

void StockTest::setting(const QString &column, const QVariant &value) {
    // A column name cannot be bound, so it goes through dbIdentifier while the value stays a
    // parameter. There is no WHERE, so the change applies to the whole of I_SETTINGS.
    exec(QStringLiteral("UPDATE I_SETTINGS SET %1 = :V").arg(dbIdentifier(column)),
         {{QStringLiteral("V"), value}});
}

void StockTest::opening(int prod, int loc, double qty, double price) {
    // Calls the movement procedure directly, so no master or detail row is written for opening
    // stock. The date is midnight on 1 January 2026, ahead of any later document of that year.
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, 0, 0, 0, :L, :D, 0, :Q, :PR, '', :D)"),
         {{QStringLiteral("P"), prod},
          {QStringLiteral("L"), loc},
          {QStringLiteral("D"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
          {QStringLiteral("Q"), qty},
          {QStringLiteral("PR"), price}});
}

namespace {
// Declared here because write uses it before its definition below. Both unnamed namespace blocks
// are the same namespace, so this is the same function.
QList<Row> rowsOf(Doc &d, int &nextKey);
}

int StockTest::write(DbTransaction &tr, Doc &d) {
    // Neither posts nor commits: the caller owns the transaction and decides what follows. The Doc
    // is taken by reference, so the key assigned in rowsOf is also left in the caller's object.
    for (const Row &r : rowsOf(d, nextKey_)) run(tr, r.sql, r.params);
    return d.key;
}

namespace {
// The master's row first, then the lines'.
QList<Row> rowsOf(Doc &d, int &nextKey) {
    QList<Row> rows;
    // A key of 0 asks for a new one; any other value is used as given, so a test can choose its
    // own.
    if (d.key == 0)
        d.key = nextKey++;
    double net = 0;
    for (const Line &l : d.lines) net += l.qty * l.price - l.disc;
    // A negative amount means that the header takes the sum of the lines. Zero counts as a given
    // amount: with lines worth 95, -1 stores 95, 0 stores 0 and 80 stores 80.
    const double amount = d.amount >= 0 ? d.amount : net;
    const bool purchaseSide = d.code == 2 || d.code == 10 || d.code == 35 || d.code == 36 || d.code == 37;
    const QString party = !d.acCode.isEmpty() ? d.acCode : (purchaseSide ? Supplier : Customer);
    const double accAmount = amount - d.discAmount + d.taxAmount;
    // The union of what all master inserts ask for; run picks out what each one needs. FL comes
    // from the first line because I_TRDET has no location column, so a transfer leaves from one
    // place and the loc of its later lines is not used.
    QVariantHash m{{QStringLiteral("K"), d.key},
                   {QStringLiteral("C"), d.code},
                   {QStringLiteral("D"), d.date},
                   {QStringLiteral("AC"), party},
                   {QStringLiteral("AMT"), amount},
                   {QStringLiteral("TAX"), d.taxAmount},
                   {QStringLiteral("DP"), d.discPer},
                   {QStringLiteral("DA"), d.discAmount},
                   {QStringLiteral("R"), d.received},
                   {QStringLiteral("PM"), d.pmId},
                   {QStringLiteral("TI"), d.taxInclusive},
                   {QStringLiteral("S"), d.status},
                   {QStringLiteral("CF"), d.costFactor},
                   {QStringLiteral("ACC"), accAmount},
                   {QStringLiteral("CN"), d.consNo.isEmpty() ? QVariant() : QVariant(d.consNo)},
                   {QStringLiteral("FL"), d.lines.isEmpty() ? Loc1 : d.lines.first().loc},
                   {QStringLiteral("TL"), d.toLoc},
                   {QStringLiteral("CUR"), d.currency},
                   {QStringLiteral("RATE"), d.rate}};
    const Family &f = familyOf(d.code);
    // Code 41 has its own default account; without this it would get the customer's from the
    // choice above.
    if (d.code == 41)
        m[QStringLiteral("AC")] = d.acCode.isEmpty() ? AdjustAc : d.acCode;
    // The master must stay at index 0, since post moves the first row to the end for LinesFirst.
    rows.push_back({QString::fromLatin1(f.insertMaster), m});

    int sl = 0;
    for (const Line &l : d.lines) {
        // Lines are numbered from 1 in the order of d.lines. This is the slkey that setLineQty and
        // deleteLine expect, so the third line of a Doc is 3.
        ++sl;
        // The purchase order link is passed as an empty QVariant when it is not positive. The
        // other link keys go through as they are, zero included.
        QVariantHash p{{QStringLiteral("K"), d.key},
                       {QStringLiteral("SL"), sl},
                       {QStringLiteral("P"), l.prod},
                       {QStringLiteral("L"), l.loc},
                       {QStringLiteral("U"), l.unit},
                       {QStringLiteral("Q"), l.qty},
                       {QStringLiteral("PR"), l.price},
                       {QStringLiteral("DA"), l.disc},
                       {QStringLiteral("DK"), l.doKey},
                       {QStringLiteral("DS"), l.doLine},
                       {QStringLiteral("QK"), l.soKey},
                       {QStringLiteral("QS"), l.soLine},
                       {QStringLiteral("GK"), l.grvKey},
                       {QStringLiteral("GS"), l.grvLine},
                       {QStringLiteral("PK"), l.poKey > 0 ? QVariant(l.poKey) : QVariant()},
                       {QStringLiteral("PS"), l.poLine > 0 ? QVariant(l.poLine) : QVariant()},
                       {QStringLiteral("IK"), l.invKey},
                       {QStringLiteral("IS"), l.invLine},
                       {QStringLiteral("HK"), l.pchKey},
                       {QStringLiteral("HS"), l.pchLine},
                       {QStringLiteral("TX"), l.tax.isEmpty() ? QVariant() : QVariant(l.tax)},
                       {QStringLiteral("SA"), Sales},
                       {QStringLiteral("CA"), Cogs},
                       {QStringLiteral("IA"), Inventory}};
        rows.push_back({QString::fromLatin1(f.insertLine), p});
    }
    // The payment is the header amount less the header discount. A line of 2 at 50 less 5 gives
    // 95, and a discount of 10 leaves 85. retotal uses the same sum after an edit, so the two must
    // be changed together.
    if (d.code == 7 && !d.paidTo.isEmpty()) {
        double total = 0;
        for (const Line &l : d.lines) total += l.qty * l.price - l.disc;
        rows.push_back(
            {QStringLiteral("INSERT INTO I_INVPOS (INVKEY, PAYKEY, AC_CODE, AMOUNT) VALUES (:K, 1, "
                            ":A, :M)"),
             {{QStringLiteral("K"), d.key},
              {QStringLiteral("A"), d.paidTo},
              {QStringLiteral("M"), (d.amount >= 0 ? d.amount : total) - d.discAmount}}});
    }
    return rows;
}
}  // namespace

int StockTest::post(Doc d, Writing how) {
    // The Doc is a copy here, so the new key reaches the caller only as the return value. Posting
    // the same Doc with key 0 twice therefore makes two documents.
    QList<Row> rows = rowsOf(d, nextKey_);
    if (how.order == RowOrder::LinesFirst)
        rows.push_back(rows.takeFirst());
    QList<std::function<void(DbTransaction &)>> pieces;
    for (const Row &r : rows) pieces << [r](DbTransaction &tr) { run(tr, r.sql, r.params); };
    // Added after the reordering, so posting comes last in either order. Holding d by reference is
    // fine because the pieces run before this method returns.
    pieces << [&d](DbTransaction &tr) { postStock(tr, d.code, d.key); };
    inTransactions(how.rowByRow, pieces);
    return d.key;
}

// With each set, every piece is committed before the next one starts, so triggers and procedures
// meet the document half written. If a piece throws, the earlier ones stay committed. Otherwise
// all pieces share one transaction, and a throw skips its only commit.
void StockTest::inTransactions(bool each, const QList<std::function<void(DbTransaction &)>> &pieces) {
    if (!each) {
        DbTransaction tr(db);
        for (const auto &piece : pieces) piece(tr);
        tr.commit();
        return;
    }
    for (const auto &piece : pieces) {
        DbTransaction tr(db);
        piece(tr);
        tr.commit();
    }
}

void StockTest::writeRows(QList<SqlRow> rows, Writing how,
                          const std::function<void(DbTransaction &)> &after) {
    // For LinesFirst the caller must have put the master's row first in the list. Unlike in post,
    // the list may be empty here, and takeFirst needs an element.
    if (how.order == RowOrder::LinesFirst && !rows.isEmpty())
        rows.push_back(rows.takeFirst());
    QList<std::function<void(DbTransaction &)>> pieces;
    for (const SqlRow &r : rows) pieces << [r](DbTransaction &tr) { run(tr, r.sql, r.params); };
    // Calling an empty std::function would throw, so it is added only when given. It runs after
    // all rows, whatever their order.
    if (after)
        pieces << after;
    inTransactions(how.rowByRow, pieces);
}

void StockTest::repost(int code, int key) {
    // Calls the procedure for whatever code is given, without the isPosting check that postStock
    // makes. Nothing else about the document changes, so a test can compare the figures before and
    // after.
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :K, 0)"),
         {{QStringLiteral("C"), code}, {QStringLiteral("K"), key}});
}

void StockTest::setStatus(int code, int key, const QString &status, Writing how) {
    const Family &f = familyOf(code);
    // No line changes, so the header total is left as it is. Row by row, the new status is
    // committed before the posting starts. Only rowByRow is used from the Writing, as there is a
    // single row to change.
    inTransactions(
        how.rowByRow,
        {[&](DbTransaction &tr) {
             run(tr, QStringLiteral("UPDATE %1 SET TRAN_STATUS = :S WHERE %2 = :K").arg(f.master, f.key),
                 {{QStringLiteral("S"), status}, {QStringLiteral("K"), key}});
         },
         [&](DbTransaction &tr) { postStock(tr, code, key); }});
}

void StockTest::setLineQty(int code, int key, int slkey, double qty, Writing how) {
    const Family &f = familyOf(code);
    inTransactions(
        how.rowByRow,
        {[&](DbTransaction &tr) {
             run(tr,
                 QStringLiteral("UPDATE %1 SET QUANTITY = :Q WHERE %2 = :K AND SLKEY = :SL")
                     .arg(f.detail, f.key),
                 {{QStringLiteral("Q"), qty}, {QStringLiteral("K"), key}, {QStringLiteral("SL"), slkey}});
             if (code == 30 || code == 31)
                 run(tr, QStringLiteral("UPDATE I_QUOTEDET SET LQUANTITY = QUANTITY WHERE QUOTEKEY = :K"),
                     {{QStringLiteral("K"), key}});
         },
         [&](DbTransaction &tr) {
             // The total has to be right before posting, so that the procedure finds header and
             // lines in agreement. Both steps are one piece: even row by row they share a
             // transaction, and only the quantity change is committed ahead of them.
             retotal(tr, code, key);
             postStock(tr, code, key);
         }});
}

void StockTest::deleteDoc(int code, int key, Writing how) {
    const Family &f = familyOf(code);
    const QVariantHash k{{QStringLiteral("K"), key}};
    QList<std::function<void(DbTransaction &)>> pieces;
    // In this order each line is deleted by its own statement before the master. In the other
    // order only the master is deleted here, and what becomes of its lines is left to the
    // database. Neither way calls the stock procedure.
    if (how.order == RowOrder::LinesFirst) {
        QList<int> lines;
        {
            // The keys are read in a block of their own, so this transaction has ended before the
            // first delete opens another. It only reads, so there is nothing to commit.
            DbTransaction tr(db);
            DbStatement st(tr, QStringLiteral("SELECT SLKEY FROM %1 WHERE %2 = :K").arg(f.detail, f.key));
            st.setParam(QStringLiteral("K"), key);
            st.execute();
            while (st.next()) lines << st.value(0).toInt();
        }
        for (const int sl : lines)
            pieces << [&f, k, sl](DbTransaction &tr) {
                // The line number is captured by value because the loop has finished by the time
                // the piece runs. The family may be held by reference, since familyOf's table
                // outlives the call.
                QVariantHash p = k;
                p[QStringLiteral("SL")] = sl;
                run(tr, QStringLiteral("DELETE FROM %1 WHERE %2 = :K AND SLKEY = :SL").arg(f.detail, f.key),
                    p);
            };
    }
    pieces << [&f, k](DbTransaction &tr) {
        run(tr, QStringLiteral("DELETE FROM %1 WHERE %2 = :K").arg(f.master, f.key), k);
    };
    inTransactions(how.rowByRow, pieces);
}

void StockTest::deleteLine(int code, int key, int slkey) {
    const Family &f = familyOf(code);
    DbTransaction tr(db);
    run(tr, QStringLiteral("DELETE FROM %1 WHERE %2 = :K AND SLKEY = :SL").arg(f.detail, f.key),
        {{QStringLiteral("K"), key}, {QStringLiteral("SL"), slkey}});
    retotal(tr, code, key);
    postStock(tr, code, key);
    tr.commit();
}

double StockTest::num(const QString &sql, const QVariantHash &params) {
    // A null result reads as 0, for example a SUM over no rows. A test that expects 0 therefore
    // cannot tell a missing row from a stored zero.
    const QVariant v = scalar(sql, params);
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

double StockTest::stockAt(int prod, int loc) {
    // Reads the stored figure, not the sum of the movements; checkInvariants compares the two at
    // the end of the test.
    return num(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
               {{QStringLiteral("P"), prod}, {QStringLiteral("L"), loc}});
}

double StockTest::stockOf(int prod) {
    return num(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODUCT WHERE PRODKEY = :P"),
               {{QStringLiteral("P"), prod}});
}

double StockTest::avgCost(int prod) {
    return num(QStringLiteral("SELECT LPKGCOST FROM I_PRODUCT WHERE PRODKEY = :P"),
               {{QStringLiteral("P"), prod}});
}

double StockTest::getAvgCost(int prod, const QDateTime &at, int code, int no) {
    // Asks the procedure for the cost as of a moment and a document, where avgCost reads the
    // figure stored on the product.
    return num(
        QStringLiteral("SELECT AVGCOST FROM PROC_GETAVGCOST(:PRODKEY,:VOUCHER_DATE,:TRAN_CODE,:TRAN_NO)"),
        {{QStringLiteral("PRODKEY"), prod},
         {QStringLiteral("VOUCHER_DATE"), at},
         {QStringLiteral("TRAN_CODE"), code},
         {QStringLiteral("TRAN_NO"), no}});
}

double StockTest::voucherLines(int code, int docNo, const QString &acCode) {
    // Debits count as plus and the rest as minus, so a debit of 100 and a credit of 30 on the
    // account give 70. docNo is matched with VOUCHER_NO; TRAN_NO serves only to join head and
    // lines.
    return num(
        QStringLiteral("SELECT SUM(IIF(D.DR_CR = 'D', 1, -1) * D.AMOUNT) FROM TRANDET D JOIN TRANHEAD H "
                       "ON H.TRAN_CODE = D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = :C "
                       "AND H.VOUCHER_NO = :N AND H.FIN_YR_CODE = 1 AND D.AC_CODE = :A"),
        {{QStringLiteral("C"), code}, {QStringLiteral("N"), docNo}, {QStringLiteral("A"), acCode}});
}

double StockTest::balance(const QString &acCode) {
    return num(QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND AC_CODE = :A"),
               {{QStringLiteral("A"), acCode}});
}

void StockTest::checkInvariants() {
    // All checks read through one transaction, which is never committed because nothing is
    // written. They use EXPECT, so a single run reports each mismatch instead of stopping at the
    // first.
    DbTransaction tr(db);
    {
        // Works from the rows of I_PRODLOC, with nulls taken as 0. Movements of +10 and -4 at a
        // location must leave 6 stored there, within a tolerance for doubles.
        DbStatement st(tr, QStringLiteral("SELECT L.PRODKEY, L.LOCKEY, COALESCE(L.LPKGSTOCK, 0), "
                                          "COALESCE((SELECT SUM(T.QUANTITY) FROM I_TRANSPROD T WHERE "
                                          "T.PRODKEY = L.PRODKEY AND T.LOCKEY = L.LOCKEY), 0) "
                                          "FROM I_PRODLOC L"));
        st.execute();
        while (st.next())
            EXPECT_NEAR(st.value(2).toDouble(), st.value(3).toDouble(), 1e-6)
                << "stock of product " << st.value(0).toInt() << " at location " << st.value(1).toInt();
    }
    {
        // The same comparison over all locations together, so a product total that was not updated
        // along with its locations shows up here.
        DbStatement st(tr, QStringLiteral("SELECT P.PRODKEY, COALESCE(P.LPKGSTOCK, 0), "
                                          "COALESCE((SELECT SUM(T.QUANTITY) FROM I_TRANSPROD T WHERE "
                                          "T.PRODKEY = P.PRODKEY), 0) FROM I_PRODUCT P"));
        st.execute();
        while (st.next())
            EXPECT_NEAR(st.value(1).toDouble(), st.value(2).toDouble(), 1e-6)
                << "total stock of product " << st.value(0).toInt();
    }
    {
        // A header discount that no line carries is posted on its discount account.
        DbStatement st(
            tr, QStringLiteral(
                    "SELECT C, N, V + IIF(DISC <> 0 AND 2 * ABS(V) > ABS(DISC), DISC, 0) FROM (SELECT "
                    "H.TRAN_CODE C, H.VOUCHER_NO N, IIF(H.DR_CR = 'D', 1, -1) * COALESCE(H.DISC_AMOUNT, 0) "
                    "DISC, IIF(H.DR_CR = 'D', 1, -1) * (COALESCE(H.AMOUNT, 0) - "
                    "COALESCE(H.DISC_AMOUNT, 0)) + COALESCE((SELECT SUM(IIF(D.DR_CR = 'D', 1, -1) * "
                    "(COALESCE(D.AMOUNT, 0) - "
                    "COALESCE(D.DISC_AMOUNT, 0))) FROM TRANDET D WHERE D.TRAN_CODE = H.TRAN_CODE AND "
                    "D.TRAN_NO = H.TRAN_NO), 0) V "
                    "FROM TRANHEAD H WHERE H.MODULECODE = 'I' AND H.TRAN_STATUS IS DISTINCT FROM 'C')"));
        // V is near 0 when the lines carry the discount and near minus DISC when they do not; half
        // the discount separates the cases. Take a debit header of 100 with discount 10. A credit
        // line of 100 with discount 10 gives 90 - 90 = 0, and nothing is added. A credit line of
        // 100 without discount gives -10, and adding 10 brings it to 0. IS DISTINCT FROM keeps
        // vouchers whose status is null, which a plain inequality would drop.
        st.execute();
        while (st.next())
            EXPECT_NEAR(st.value(2).toDouble(), 0.0, 1e-6)
                << "voucher " << st.value(0).toInt() << "/" << st.value(1).toInt() << " does not balance";
    }
    // The ledger triggers keep ACBALANCE from balanced vouchers only, so the year's balances sum to zero.
    DbStatement st(
        tr, QStringLiteral("SELECT COALESCE(SUM(CUR_AMOUNT), 0) FROM ACBALANCE WHERE FIN_YR_CODE = 1"));
    st.execute();
    // The value may be read only once a row has been fetched, so a failure here leaves the method
    // at once.
    ASSERT_TRUE(st.next());
    EXPECT_NEAR(st.value(0).toDouble(), 0.0, 1e-6) << "account balances of the year do not sum to zero";
}
