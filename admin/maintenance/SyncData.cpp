/*
 * Exchanges documents and master data between the databases of a company and its branches through
 * .cds files in a shared folder. An export reads one document by key and writes it as numbered
 * part files, header last. An import looks for header files, loads the other parts, swaps the
 * sender's keys for local ones and writes each document in one transaction; the files are deleted
 * after the commit. DocKind describes each kind of document, so the same code serves them all. A
 * Refusal ends one document with a note and leaves its files in place. RunSynchronise chooses the
 * imports for the site.
 */
#include "admin/maintenance/SyncData.h"

#include "inventory/core/InventoryServices.h"
#include "platform/data/Currency.h"
#include "platform/data/DataSetFile.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/sys/Files.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <cmath>
#include <memory>

namespace {

// Splits at the commas and trims each name, so the way a list is broken over source lines does not
// matter.
QStringList cols(const char *list) {
    QStringList out;
    for (const QString &c : QString::fromLatin1(list).split(QLatin1Char(','))) out << c.trimmed();
    return out;
}

// The columns each file carries, in this order.
const QStringList kPoMas = cols(
    "POKEY, FIN_YR_CODE, PONO, TRAN_CODE, PODATE, AC_CODE, REFNO, DELIVERYDATE, DUEDATE, CRDAYS, PAYTERMS, "
    "DELIVERYBY, PREPAREDBY, APPROVEDBY, PRIORITY, AMOUNT, CHARGEAMOUNT, DISC_PER, DISC_AMOUNT, "
    "CURRENCY_CODE, "
    "CONV_RATE, NARRATION, TRAN_STATUS, PURCHASE_TYPE, TRANSFERRED, VERIFIED, SHIPPINGMETHOD, SHIPPINGTERMS, "
    "SHIPPINGMARKS, FORWARDER, FORWARDER_CONTACT, FORWARDER_ADDRESS, INSURANCE, DOCS_REQUIRED, SHIPTONAME, "
    "SHIPTOCONTACT, SHIPTOADDR1, SHIPTOADDR2, SHIPTOADDR3, SHIPTOTEL1, SHIPTOTEL2, SHIPTOFAX, TRAN_TYPE, "
    "TAX_INCLUSIVE, TAX_AMOUNT, BRANCH_CODE");
// This list holds both PRODCODE and PRODKEY, as the two other inventory line lists do. That pair
// is what makes readRows fill an empty product code.
const QStringList kPoDet = cols(
    "POKEY, SLKEY, PRODKEY, PRODCODE, PRODDESC, LOCKEY, UNITKEY, QUANTITY, LQUANTITY, PRICE, COST, DISC_PER, "
    "DISC_AMOUNT, PURCHASED, PCHQUANTITY, PCHKEY, PCHSLKEY, TAX_CODE");
const QStringList kPoAcc = cols(
    "POKEY, SLKEY, CHARGEKEY, AMOUNT, PURCHASED, PCHKEY, CIF, NARRATION, DESCRIPTION, DEPTCODE, JOB_NO, "
    "TAX_CODE");
const QStringList kPchMas = cols(
    "PCHKEY, FIN_YR_CODE, PCHNO, TRAN_CODE, PCHDATE, AC_CODE, INVNO, REFNO, CONSNO, CRDAYS, DUEDATE, CREDIT, "
    "CURRENCY_CODE, CONV_RATE, AMOUNT, DISC_PER, DISC_AMOUNT, ACCAMOUNT, TOTCHARGEBC, COSTFACTOR, NARRATION, "
    "TRAN_STATUS, REFDATE, INVDATE, USER_ID, VERIFIED, GRVDATE, TRAN_TYPE, TAX_INCLUSIVE, TAX_AMOUNT, "
    "BRANCH_CODE");
const QStringList kPchDet = cols(
    "PCHKEY, SLKEY, PRODKEY, PRODCODE, PRODDESC, LOCKEY, UNITKEY, QUANTITY, LQUANTITY, PRICE, DISC_PER, "
    "DISC_AMOUNT, AC_CODE, POKEY, POSLKEY, RETQUANTITY, RETURNED, DEPTCODE, JOB_NO, CCKEY, GRVKEY, GRVSLKEY, "
    "EXPIRYDATE, TAX_CODE");
const QStringList kPchAmt = cols(
    "PCHKEY, SLKEY, CHARGEKEY, CURRENCY_CODE, CONV_RATE, AMOUNT, PAIDTOSUP, NARRATION, DEPTCODE, JOB_NO, "
    "TAX_CODE");
// Each header list needs BRANCH_CODE and the number column of its kind: export builds the file
// name from them, and import checks where the document comes from.
const QStringList kInvMas = cols(
    "INVKEY, FIN_YR_CODE, INVNO, TRAN_CODE, INVDATE, AC_CODE, CUST_CODE, LPONO, REFNO, CRDAYS, DUEDATE, "
    "TERMSKEY, PAYTERMS, SALESMAN_CODE, CREDIT, AMOUNT, ACCAMOUNT, CHARGEAMOUNT, CIFAMOUNT, DISC_PER, "
    "DISC_AMOUNT, CURRENCY_CODE, CONV_RATE, PTYPEKEY, NARRATION, TRAN_STATUS, PAIDAMOUNT, USERID, VERIFIED, "
    "PRINTCOUNT, SHIPPINGMETHOD, SHIPPINGTERMS, TRAN_TYPE, TAX_INCLUSIVE, TAX_AMOUNT, RECEIVED_AMOUNT, "
    "RECEIVED_AC_CODE, PM_ID, SHIFT_ID, BRANCH_CODE, OURREFNO");
const QStringList kInvDet = cols(
    "INVKEY, SLKEY, PRODKEY, PRODCODE, PRODDESC, LOCKEY, UNITKEY, QUANTITY, PRICE, COST, DISC_PER, "
    "DISC_AMOUNT, DOKEY, DOSLKEY, QUOTEKEY, QUOTESLKEY, RETQUANTITY, RETURNED, AC_CODE, CAC_CODE, GAC_CODE, "
    "ISEDITCOST, DEPTCODE, JOB_NO, CCKEY, SOQUOTEKEY, SOQUOTESLKEY, DONO, TOTALQTY, EXPIRYDATE, TAX_CODE, "
    "PRINT_ITEM, GROUP_KEY");
const QStringList kInvAcc = cols(
    "INVKEY, SLKEY, CHARGEKEY, AMOUNT, CIF, NARRATION, DESCRIPTION, DEPTCODE, JOB_NO, TAX_CODE, QUANTITY, "
    "PRICE");
const QStringList kAddlNarr = cols(
    "TRAN_CODE, TRAN_KEY, AC_NAME, CONTACT_PERSON, ADDRESS1, ADDRESS2, ADDRESS3, TELEPHONE1, TELEPHONE2, "
    "FACSIMILE, UFLD1, UFLD2, UFLD3, UFLD4, UFLD5, POSTED_TRAN_CODE, POSTED_TRAN_NO, REMARKS");
const QStringList kTranHead = cols(
    "TRAN_CODE, TRAN_NO, FIN_YR_CODE, TRAN_DATE, TRAN_TYPE, TRAN_TYPE_ID, USER_ID, VOUCHER_NO, VOUCHER_DATE, "
    "DUE_DATE, AC_CODE, REF_DOC_NO, REF_DOC_DATE, DOC_CR_REF, SALESMAN_CODE, CURRENCY_CODE, CONV_RATE, "
    "AMOUNT, "
    "FC_AMOUNT, DR_CR, DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, TRAN_STATUS, NARRATION, NARRATION2, "
    "MODULECODE, "
    "LASTUSER, EDITSTATUS, DEPTCODE, DOC_CR_DATE, OP_TRAN_CODE, OP_TRAN_NO, OP_SERIAL_NO, TERMSKEY, "
    "VERIFIED, "
    "RECONCILED, RECONCILED_DATE, PRINTCOUNT, TAX_INCLUSIVE, TAX_AMOUNT, RECEIVED_AMOUNT, RECEIVED_AC_CODE, "
    "BRANCH_CODE");
const QStringList kTranDet = cols(
    "TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, CHEQUE_NO, CHEQUE_DATE, EFFECT_DATE, BANK, JOB_NO, "
    "DEPTCODE, "
    "CCKEY, AC_CODE, AMOUNT, FC_AMOUNT, DR_CR, DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, NARRATION, SNO, "
    "RECONCILED, RECONCILED_DATE, TAX_CODE");
const QStringList kAcMaster = cols(
    "AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, PREFIX, ACNO, ACTIVEACC, MODIFIEDON, "
    "TAX_CODE");
const QStringList kPartyMas = cols(
    "AC_CODE, AC_NAME, CONTACT_PERSON, ADDRESS1, ADDRESS2, ADDRESS3, CITY, STATE, COUNTRY, POSTAL_CODE, "
    "TELEPHONE1, TELEPHONE2, FACSIMILE, EMAIL, CR_PERIOD, DEFA_CURRENCY, LOCAL_OVERSEAS, CRESTRICT, PTYPE, "
    "CATEGORY, CLIMIT, SDISCOUNT, AC_NO, BANK, AREA_CODE, C_CODE, A_CODE, FAX2, TELEX, WEB, MOBILE, PAGER, "
    "PTYPEKEY, TERMSKEY, MODIFIEDON, PARENT_CODE, PREFIX, REGNO1, REGNO2, TAGS");
const QStringList kProduct = cols(
    "PRODKEY, PRODCODE1, PRODCODE2, PRODCODE3, PRODCODE4, PRODCODE5, PRODDESC, PRODREMARKS, MANUFKEY, "
    "CATKEY, "
    "PUNITKEY, LUNITKEY, LMFACTOR, LPKGSTOCK, LPKGOCOST, LPKGCOST, WPRICE, RPRICE, DPRICE, LASTPURPRICE, "
    "LASTSALPRICE, DISC_LIMIT, MAXLEVEL, MINLEVEL, REORDLEVEL, SAC_CODE, PAC_CODE, IAC_CODE, UF1CODE, "
    "UF2CODE, "
    "UF3CODE, UF4CODE, UF5CODE, ADESC, OPDATE, MATERIALCOST, LABOURCOST, NONSTOCK, ASSEMBLED, CCKEY, "
    "ISACTIVE, "
    "TRANSFERRED, POS_TRANSFERRED, PACKING, BRAND, MODIFIEDON, EXPIRYDATE, TAX_CODE, PROD_LENGTH, "
    "PROD_WIDTH, "
    "PROD_HEIGHT, PROD_WEIGHT, PROD_SIZE, SUBST_PRODCODE1, SUBST_PRODCODE2, SUBST_PRODCODE3, "
    "SUBST_PRODCODE4, "
    "CREATEDON, LASTUSER, STANDARD_COST, COSTING_METHOD, RESERVED_QTY, ONORDER_QTY");
const QStringList kProdLoc = cols("PRODKEY, LOCKEY, LPKGSTOCK, LPKGOSTOCK");
// PRODKEY has to stay first: ImportMasterFiles puts the local product key into position 0 of each
// price row.
const QStringList kProdPrice = cols("PRODKEY, PTYPEKEY, PRICE, ISDEFAULT");
const QStringList kCategory = cols("CATKEY, CATDESC, PARENTID, MODIFIEDON");
// What the receiving stock engine keeps of a product: never overwritten by a product that arrives.
const QStringList kStockColumns =
    cols("LPKGSTOCK, LPKGCOST, LPKGOCOST, LASTPURPRICE, LASTSALPRICE, RESERVED_QTY, ONORDER_QTY");
const QString kLocField = QStringLiteral("I_PRODLOC");
const QString kPriceField = QStringLiteral("I_PRODPRICE");

// What the shared export and import code needs to know of one kind of document. The columns named
// in identity, lineMatch, chargeMatch and senderLinks must also stand in the matching column
// lists, since they are found there by position and a missing name would give the index -1.
struct DocKind {
    QString what;    // for notes: "purchase"
    QString prefix;  // "pch"
    // Decides the form of the file names. With branch B1, number 123 and part 1, true gives
    // "poB1_1000123.cds" and false gives "pch_1B1000123.cds".
    bool branchBeforeMarker = false;
    QString headTable, lineTable, chargeTable;
    const QStringList *head, *lines, *charges;
    QString keyColumn, numberColumn, generator;
    // Keys differ between databases, so an arriving document is recognised by these columns and
    // not by its key.
    QStringList identity;      // header columns that name the document in every database
    QStringList lineMatch;     // after the key column
    QStringList chargeMatch;   // after the key column
    // Also decides how the header is matched when it is written, see headMatch in applyDocument.
    bool hasNarration = true;  // a part 4 with the extra narration
    // When set, each line's product is looked up here by its code, and one unknown product refuses
    // the whole document.
    bool resolveProducts = true;
    // When set, PROC_UPDATESTOCK runs after the document is written.
    bool post = false;
    // Line columns holding keys of other documents of the sending database; they name nothing here.
    QStringList senderLinks;
};

// The values follow the order of the fields in DocKind, so a field added in the middle of the
// struct shifts all four definitions. An order is not posted to stock.
const DocKind kPo{QStringLiteral("purchase order"),
                  QStringLiteral("po"),
                  true,
                  QStringLiteral("I_POMAS"),
                  QStringLiteral("I_PODET"),
                  QStringLiteral("I_POACC"),
                  &kPoMas,
                  &kPoDet,
                  &kPoAcc,
                  QStringLiteral("POKEY"),
                  QStringLiteral("PONO"),
                  QStringLiteral("I_POKEY"),
                  cols("PONO, FIN_YR_CODE"),
                  cols("SLKEY"),
                  cols("SLKEY, CHARGEKEY"),
                  true,
                  true,
                  false,
                  cols("PCHKEY, PCHSLKEY")};
const DocKind kPch{QStringLiteral("purchase"),
                   QStringLiteral("pch"),
                   false,
                   QStringLiteral("I_PCHMAS"),
                   QStringLiteral("I_PCHDET"),
                   QStringLiteral("I_PCHAMT"),
                   &kPchMas,
                   &kPchDet,
                   &kPchAmt,
                   QStringLiteral("PCHKEY"),
                   QStringLiteral("PCHNO"),
                   QStringLiteral("I_PCHKEY"),
                   cols("PCHNO, FIN_YR_CODE"),
                   cols("SLKEY"),
                   cols("SLKEY, CHARGEKEY"),
                   true,
                   true,
                   true,
                   cols("POKEY, POSLKEY, GRVKEY, GRVSLKEY")};
// Invoices need TRAN_CODE as well to be recognised: two of them may share a number and a year
// under different codes.
const DocKind kInv{QStringLiteral("invoice"),
                   QStringLiteral("inv"),
                   false,
                   QStringLiteral("I_INVMAS"),
                   QStringLiteral("I_INVDET"),
                   QStringLiteral("I_INVACC"),
                   &kInvMas,
                   &kInvDet,
                   &kInvAcc,
                   QStringLiteral("INVKEY"),
                   QStringLiteral("INVNO"),
                   QStringLiteral("I_INVKEY"),
                   cols("INVNO, FIN_YR_CODE, TRAN_CODE"),
                   cols("SLKEY"),
                   cols("SLKEY, CHARGEKEY"),
                   true,
                   true,
                   true,
                   cols("DOKEY, DOSLKEY, QUOTEKEY, QUOTESLKEY, SOQUOTEKEY, SOQUOTESLKEY")};
// Vouchers have no charge table, so charges is null and has to be tested before it is used. Their
// lines are matched by TRAN_CODE and SERIAL_NO, and they carry no product codes to resolve.
const DocKind kVoucher{QStringLiteral("voucher"),
                       QStringLiteral("cm"),
                       false,
                       QStringLiteral("TRANHEAD"),
                       QStringLiteral("TRANDET"),
                       QString(),
                       &kTranHead,
                       &kTranDet,
                       nullptr,
                       QStringLiteral("TRAN_NO"),
                       QStringLiteral("VOUCHER_NO"),
                       QStringLiteral("TRANNO"),
                       cols("VOUCHER_NO, FIN_YR_CODE, TRAN_CODE"),
                       cols("TRAN_CODE, SERIAL_NO"),
                       {},
                       false,
                       false,
                       false,
                       {}};

// A file of the exchange refused: nothing of its document is written.
class Refusal : public MolvoError {
public:
    using MolvoError::MolvoError;
};

DbConnectParams syncParams(const QString &database) {
    DbConnectParams p;
    p.database = database;
    SetConnectionCredentials(p);
    return p;
}

// Raises a plain MolvoError and not a Refusal: without the folder there is nothing to go through,
// so the whole call ends and no note is written.
QString localFolder(const QString &folder) {
    const QString local = SysFiles::toLocalPath(folder.trimmed());
    if (local.isEmpty() || !QDir(local).exists())
        throw MolvoError(QStringLiteral("The exchange folder %1 does not exist.").arg(folder));
    return local;
}

// A branch code goes into file names: only a plain name may.
QString checkedBranch(const QString &code) {
    // Letters, digits, underscore and hyphen. Slashes and dots are ruled out, so a code cannot
    // lead to another folder, and neither can wildcards, which would widen the search for files.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString c = code.trimmed();
    if (!plain.match(c).hasMatch())
        throw MolvoError(QStringLiteral("The branch code \"%1\" cannot name an exchange file.").arg(c));
    return c;
}

// Six is the least width and not a limit: 123 becomes "000123", and 1234567 keeps its seven
// digits.
QString sixDigits(qint64 number) {
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

// importDocuments takes these names apart again, so the two have to change together.
QString partName(const DocKind &k, const QString &branch, int part, const QString &number) {
    const QString marker = QStringLiteral("_%1").arg(part);
    return (k.branchBeforeMarker ? k.prefix + branch + marker : k.prefix + marker + branch) + number +
           QStringLiteral(".cds");
}

// Rows read from a query into a dataset, with the provider and query it was read through.
struct Rows {
    // The provider points to the query and the dataset to the provider. The members are declared
    // in that order, so they are destroyed in reverse and the dataset goes first. readRows hands
    // the object out by unique_ptr, which keeps these addresses fixed.
    Rows(DbConnection &c, const QString &sql) : query(c, sql), provider(&query) { ds.SetProvider(&provider); }
    SqlQuery query;
    Provider provider;
    DataSet ds;
};

std::unique_ptr<Rows> readRows(DbConnection &c, const QString &table, const QStringList &columns,
                               const QString &where, const QVariantHash &params, const QString &order = {}) {
    // A line carries its product's first code, also where the document left its own code empty: the
    // receiving site finds the product by it.
    QStringList select = columns;
    // The expression is given the name PRODCODE again, so the dataset has the same fields as the
    // column list. The table's alias T lets the inner query refer to the line's own product.
    if (columns.contains(QLatin1String("PRODCODE")) && columns.contains(QLatin1String("PRODKEY")))
        select[columns.indexOf(QLatin1String("PRODCODE"))] = QStringLiteral(
            "COALESCE(NULLIF(TRIM(T.PRODCODE), ''), (SELECT P.PRODCODE1 FROM I_PRODUCT P WHERE P.PRODKEY = "
            "T.PRODKEY)) PRODCODE");
    QString sql =
        QStringLiteral("SELECT %1 FROM %2 T WHERE %3").arg(select.join(QStringLiteral(", ")), table, where);
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    auto rows = std::make_unique<Rows>(c, sql);
    // The parameters have to be set before Open, which runs the query.
    for (auto it = params.begin(); it != params.end(); ++it) rows->ds.SetParam(it.key(), it.value());
    rows->ds.Open();
    return rows;
}

void writeFile(DataSet &ds, const QString &folder, const QString &name) {
    DataSetFile::save(ds, QDir(folder).filePath(name));
}

// Suits kinds that have a charge table and lines ordered by SLKEY, since it dereferences
// k.charges. A document that does not exist or has no branch code has nobody to go to; both count
// as done and write nothing.
bool exportDocument(const DocKind &k, const QString &database, const QString &folder, qint64 key) {
    const QString dir = localFolder(folder);
    DbConnection c;
    c.open(syncParams(database));
    const QVariantHash byKey{{QStringLiteral("K"), key}};
    const QString whereKey = k.keyColumn + QStringLiteral(" = :K");
    // Whatever its status: a cancellation travels like any other change.
    auto head = readRows(c, k.headTable, *k.head, whereKey, byKey);
    if (head->ds.IsEmpty())
        return true;
    head->ds.First();
    const QString branch = head->ds.FieldByName(QStringLiteral("BRANCH_CODE")).AsString().trimmed();
    if (branch.isEmpty())
        return true;
    // Called for its check: the code becomes part of four file names below. A code that does not
    // pass raises an error before any file is written.
    checkedBranch(branch);
    const QString number = sixDigits(head->ds.FieldByName(k.numberColumn).AsLargeInt());
    auto lines = readRows(c, k.lineTable, *k.lines, whereKey, byKey, QStringLiteral("SLKEY"));
    auto charges = readRows(c, k.chargeTable, *k.charges, whereKey, byKey, QStringLiteral("SLKEY"));
    auto narration = readRows(
        c, QStringLiteral("I_ADDLNARR"), kAddlNarr, QStringLiteral("TRAN_CODE = :C AND TRAN_KEY = :K"),
        {{QStringLiteral("C"), head->ds.FieldByName(QStringLiteral("TRAN_CODE")).Value()},
         {QStringLiteral("K"), key}});
    // Lines and charges are written even when they are empty. An empty part tells the receiver
    // that the document has none left, so dropOthers can remove the ones stored there.
    writeFile(lines->ds, dir, partName(k, branch, 2, number));
    writeFile(charges->ds, dir, partName(k, branch, 3, number));
    const QString part4 = partName(k, branch, 4, number);
    if (!narration->ds.IsEmpty())
        writeFile(narration->ds, dir, part4);
    else
        QFile::remove(QDir(dir).filePath(part4));  // the narration of an earlier export is gone
    // The header goes last. importDocuments searches for header files, so once the header is
    // there, the parts belonging to it are in place too.
    writeFile(head->ds, dir, partName(k, branch, 1, number));
    return true;
}

// The product rows with their location and price rows nested.
void nestProducts(DbConnection &c, DataSet &products, DataSet &out) {
    // Copies field definitions without the read-only and required marks, because the new dataset
    // is filled with copied values, and those may be empty or belong to a read-only field.
    auto defsOf = [](const DataSet &ds) {
        QList<FieldDef> defs;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            FieldDef d = ds.FieldAt(i).Def();
            d.readOnly = d.required = false;
            defs << d;
        }
        return defs;
    };
    // Both queries are opened here with key 0 to learn their field definitions; the loop below
    // opens them again for each product.
    auto locs = readRows(c, QStringLiteral("I_PRODLOC"), kProdLoc, QStringLiteral("PRODKEY = :P"),
                         {{QStringLiteral("P"), 0}}, QStringLiteral("LOCKEY"));
    auto prices = readRows(c, QStringLiteral("I_PRODPRICE"), kProdPrice, QStringLiteral("PRODKEY = :P"),
                           {{QStringLiteral("P"), 0}}, QStringLiteral("PTYPEKEY"));
    FieldDef locDef;
    locDef.name = kLocField;
    locDef.type = FieldType::Nested;
    locDef.children = defsOf(locs->ds);
    FieldDef priceDef;
    priceDef.name = kPriceField;
    priceDef.type = FieldType::Nested;
    priceDef.children = defsOf(prices->ds);
    out.FieldDefs() = defsOf(products);
    // The nested fields come after the product's own, so positions 0 to n - 1 are the same in both
    // datasets and the rows can be copied by index.
    out.FieldDefs() << locDef << priceDef;
    out.CreateDataSet();
    const int n = products.FieldCount();
    for (products.First(); !products.Eof(); products.Next()) {
        const QVariant key = products.FieldByName(QStringLiteral("PRODKEY")).Value();
        out.Append();
        for (int i = 0; i < n; ++i) out.FieldAt(i).SetValue(products.FieldAt(i).Value());
        for (auto *inner : {locs.get(), prices.get()}) {
            // Closed before the parameter changes, so that Open runs the query again with this
            // product's key.
            inner->ds.Close();
            inner->ds.SetParam(QStringLiteral("P"), key);
            inner->ds.Open();
        }
        DataSet *locRows = out.FieldByName(kLocField).NestedDataSet();
        DataSet *priceRows = out.FieldByName(kPriceField).NestedDataSet();
        // Copies by position, which works because the nested fields were defined from these same
        // datasets.
        for (auto [from, to] : {std::pair{&locs->ds, locRows}, std::pair{&prices->ds, priceRows}}) {
            for (from->First(); !from->Eof(); from->Next()) {
                QVariantList values;
                for (int i = 0; i < from->FieldCount(); ++i) values << from->FieldAt(i).Value();
                to->AppendRecord(values);
            }
        }
        out.Post();
    }
    out.MergeChangeLog();
}

// ---- import --------------------------------------------------------------------------------------------

QVariant bindable(const QVariant &v) {
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toDouble();
    return v;
}

bool sameValue(const QVariant &a, const QVariant &b) {
    // Two missing values are equal, and a missing one differs from every other value, an empty
    // text and 0 included.
    const bool an = a.isNull() || !a.isValid(), bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn;
    const QVariant x = bindable(a), y = bindable(b);
    bool okx = false, oky = false;
    const double dx = x.toDouble(&okx), dy = y.toDouble(&oky);
    const auto isText = [](const QVariant &v) { return v.metaType() == QMetaType::fromType<QString>(); };
    // Amounts may differ in their last digits after the trip through a file. The tolerance grows
    // with the value: up to 1 it is 1e-9, at 100000 it is 0.0001. Text takes no part in this, so
    // "007" and "7" stay different.
    if (okx && oky && !isText(x) && !isText(y))
        return std::fabs(dx - dy) <= 1e-9 * std::max(1.0, std::fabs(dx));
    const auto isTime = [](const QVariant &v) {
        return v.metaType() == QMetaType::fromType<QDate>() ||
               v.metaType() == QMetaType::fromType<QDateTime>();
    };
    // A plain date is taken as midnight, so it equals a timestamp of the same day at 00:00.
    if (isTime(x) || isTime(y))
        return x.toDateTime() == y.toDateTime();
    return x.toString().trimmed() == y.toString().trimmed();
}

// A loaded part file. A part that is absent leaves rows empty and loaded false.
struct Part {
    QString name, path;
    bool loaded = false;
    DataSet ds;
};

// An absent optional part is no error: rows stay empty and loaded stays false. Name and path are
// set first, and loaded last, after the column check, so a part marked as loaded has passed it.
void loadPart(Part &p, const QString &dir, const QString &name, const QStringList &columns, bool required) {
    p.name = name;
    p.path = QDir(dir).filePath(name);
    if (!QFile::exists(p.path)) {
        if (required)
            throw Refusal(QStringLiteral("its part %1 is missing").arg(name));
        return;
    }
    try {
        DataSetFile::load(p.ds, p.path);
    } catch (const DataSetError &e) {
        throw Refusal(e.message());  // it names the file
    }
    // With this check done, rowsOf can ask for every column by name. Columns beyond the list are
    // allowed and go unread.
    for (const QString &c : columns)
        if (!p.ds.FindField(c))
            throw Refusal(QStringLiteral("%1 has no column %2; it is no file of its table").arg(name, c));
    p.loaded = true;
}

// Each row holds its values in the order of columns, whatever the order in the file. The functions
// below rely on this when they find a value by its column's index. The fields are looked up once
// and give the value of the row the cursor stands on.
QList<QVariantList> rowsOf(DataSet &ds, const QStringList &columns) {
    QList<QVariantList> out;
    QList<Field *> fields;
    for (const QString &c : columns) fields << &ds.FieldByName(c);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QVariantList row;
        for (Field *f : fields) row << bindable(f->Value());
        out << row;
    }
    return out;
}

// The column must be in the list, because indexOf gives -1 for an unknown name. The same holds for
// valueOf.
void setColumn(QList<QVariantList> &rows, const QStringList &columns, const QString &column,
               const QVariant &v) {
    const int i = columns.indexOf(column);
    for (QVariantList &r : rows) r[i] = v;
}

QVariant valueOf(const QVariantList &row, const QStringList &columns, const QString &column) {
    return row.at(columns.indexOf(column));
}

// Firebird updates the row whose matching columns agree and inserts one if there is none. On an
// update the listed columns are all overwritten, a NULL included. The statement is prepared once
// and run for each row, with parameters named after the columns.
void upsert(DbTransaction &tr, const QString &table, const QStringList &columns,
            const QList<QVariantList> &rows, const QStringList &matching) {
    if (rows.isEmpty())
        return;
    QStringList names;
    for (const QString &c : columns) names << QLatin1Char(':') + c;
    DbStatement st(tr, QStringLiteral("UPDATE OR INSERT INTO %1 (%2) VALUES (%3) MATCHING (%4)")
                           .arg(dbIdentifier(table), columns.join(QStringLiteral(", ")),
                                names.join(QStringLiteral(", ")), matching.join(QStringLiteral(", "))));
    for (const QVariantList &r : rows) {
        for (int i = 0; i < columns.size(); ++i) st.setParam(columns.at(i), r.at(i));
        st.execute();
    }
}

// Deletes the rows of the document `key` (matching[0] names its column) that the file no longer holds: a
// line removed at the sending site goes here too, and every row when the file holds none.
void dropOthers(DbTransaction &tr, const QString &table, const QStringList &columns,
                const QList<QVariantList> &rows, const QStringList &matching, const QVariant &key) {
    // The position of each matching column in a file row. A stored row needs no such map, as it is
    // selected in the order of matching.
    QList<int> at;
    for (const QString &m : matching) at << columns.indexOf(m);
    QStringList where;
    for (const QString &m : matching) where << m + QStringLiteral(" = :") + m;
    DbStatement list(tr, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K")
                             .arg(matching.join(QStringLiteral(", ")), table, matching.first()));
    list.setParam(QStringLiteral("K"), key);
    list.execute();
    // Read in full before the first delete, so the rows are not removed under an open cursor.
    const QList<QVariantList> present = list.fetchAll();
    DbStatement drop(
        tr, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND "))));
    for (const QVariantList &p : present) {
        bool kept = false;
        for (const QVariantList &r : rows) {
            bool same = true;
            for (int i = 1; i < at.size() && same; ++i) same = sameValue(p.at(i), r.at(at.at(i)));
            if (same) {
                kept = true;
                break;
            }
        }
        if (kept)
            continue;
        for (int i = 0; i < matching.size(); ++i) drop.setParam(matching.at(i), p.at(i));
        drop.execute();
    }
}

QList<QVariantList> stored(DbTransaction &tr, const QString &table, const QStringList &columns,
                           const QString &where, const QVariantHash &params, const QString &order) {
    DbStatement st(tr, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                           .arg(columns.join(QStringLiteral(", ")), table, where, order));
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.fetchAll();
}

// Compares row by row in the given order, so both lists must be sorted alike; applyDocument uses
// sortedBy and the order of stored for this.
bool sameRows(const QList<QVariantList> &a, const QList<QVariantList> &b) {
    if (a.size() != b.size())
        return false;
    for (int r = 0; r < a.size(); ++r)
        for (int i = 0; i < a.at(r).size(); ++i)
            if (!sameValue(a.at(r).at(i), b.at(r).at(i)))
                return false;
    return true;
}

// Rows ordered as the database gives them back, for the comparison with what is stored.
QList<QVariantList> sortedBy(QList<QVariantList> rows, const QList<int> &by) {
    // Goes on to the next column when two values count as the same. Values that both read as
    // numbers are compared as numbers, so 9 comes before 10, where a text comparison would put it
    // after. Rows equal in all the columns return false, as the sort requires.
    std::stable_sort(rows.begin(), rows.end(), [&by](const QVariantList &x, const QVariantList &y) {
        for (int i : by) {
            const QVariant a = x.at(i), b = y.at(i);
            if (sameValue(a, b))
                continue;
            bool ok1 = false, ok2 = false;
            const double da = a.toDouble(&ok1), db = b.toDouble(&ok2);
            if (ok1 && ok2)
                return da < db;
            return a.toString() < b.toString();
        }
        return false;
    });
    return rows;
}

// An invalid result means that no product has this first code. The callers test isValid: a
// document line is refused, while a master row gets a new key.
QVariant productKey(DbTransaction &tr, const QString &code) {
    DbStatement st(tr, QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C"));
    st.setParam(QStringLiteral("C"), code.trimmed());
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

// Skipped means the stored document already equals the file. In both cases the caller commits and
// removes the files.
enum class Outcome { Applied, Skipped };

// Writes one document of the loaded parts in the transaction; raises Refusal when it must not be written.
Outcome applyDocument(const DocKind &k, DbConnection &c, DbTransaction &tr, Part &head, Part &lines,
                      Part &charges, Part &narration) {
    if (head.ds.RecordCount() != 1)
        throw Refusal(QStringLiteral("%1 holds no single document header").arg(head.name));
    QList<QVariantList> headRows = rowsOf(head.ds, *k.head);
    const QVariantList h = headRows.first();
    const QString branch = valueOf(h, *k.head, QStringLiteral("BRANCH_CODE")).toString().trimmed();

    // The document's key here: the one of the same number, year (and code), or a new one.
    QStringList where;
    QVariantHash ids;
    // Inside this loop c is a column name and hides the connection, which is used again further
    // down.
    for (const QString &c : k.identity) {
        where << c + QStringLiteral(" = :") + c;
        ids.insert(c, valueOf(h, *k.head, c));
    }
    DbStatement find(tr, QStringLiteral("SELECT %1, BRANCH_CODE FROM %2 WHERE %3")
                             .arg(k.keyColumn, k.headTable, where.join(QStringLiteral(" AND "))));
    for (auto it = ids.begin(); it != ids.end(); ++it) find.setParam(it.key(), it.value());
    find.execute();
    QVariant key;
    bool exists = false;
    if (find.next()) {
        // The same number and year under another branch code is a different document, and updating
        // it would overwrite someone else's. It is therefore refused; an empty code there means
        // that this company entered it itself.
        exists = true;
        key = find.value(0);
        const QString theirs = find.value(1).toString().trimmed();
        find.close();
        if (theirs != branch)
            throw Refusal(QStringLiteral("%1 %2 of year %3 is already a document of %4 here")
                              .arg(k.what, valueOf(h, *k.head, k.numberColumn).toString(),
                                   valueOf(h, *k.head, QStringLiteral("FIN_YR_CODE")).toString(),
                                   theirs.isEmpty() ? QStringLiteral("this company")
                                                    : QStringLiteral("branch ") + theirs));
    } else {
        // A generator's value does not return with a rollback, so a document refused further down
        // leaves a gap in the keys.
        key = c.genId(k.generator);
    }

    // From here on the rows carry the local key, so they can be compared with the stored ones and
    // written without further change.
    setColumn(headRows, *k.head, k.keyColumn, key);
    QList<QVariantList> lineRows = rowsOf(lines.ds, *k.lines);
    setColumn(lineRows, *k.lines, k.keyColumn, key);
    for (QVariantList &r : lineRows) {
        // The numbers would point to unrelated documents of this database, so a filled link
        // becomes 0. An empty one stays empty.
        for (const QString &link : k.senderLinks) {
            QVariant &v = r[k.lines->indexOf(link)];
            if (!v.isNull())
                v = 0;
        }
        if (!k.resolveProducts)
            continue;
        // The sender's product key means nothing here, so the code decides. All lines are resolved
        // before the first write.
        const QString code = valueOf(r, *k.lines, QStringLiteral("PRODCODE")).toString();
        const QVariant prod = productKey(tr, code);
        if (!prod.isValid())
            throw Refusal(QStringLiteral("%1 names product %2, which this company does not have")
                              .arg(lines.name, code.trimmed()));
        r[k.lines->indexOf(QStringLiteral("PRODKEY"))] = prod;
    }
    QList<QVariantList> chargeRows;
    // Without a charge file the stored charges are left as they are; a file without rows removes
    // them.
    if (k.charges && charges.loaded) {
        chargeRows = rowsOf(charges.ds, *k.charges);
        setColumn(chargeRows, *k.charges, k.keyColumn, key);
    }
    QList<QVariantList> narrRows;
    if (narration.loaded) {
        narrRows = rowsOf(narration.ds, kAddlNarr);
        setColumn(narrRows, kAddlNarr, QStringLiteral("TRAN_KEY"), key);
    }

    // The key column must stay first, because dropOthers takes it as the document's column.
    const QStringList lineMatch = QStringList{k.keyColumn} + k.lineMatch;
    const QStringList chargeMatch = QStringList{k.keyColumn} + k.chargeMatch;
    // Kinds with a narration part match the header by what identifies the document; the voucher
    // matches by its code and local key.
    const QStringList headMatch =
        k.hasNarration ? k.identity : QStringList{QStringLiteral("TRAN_CODE"), k.keyColumn};
    const QVariantHash byKey{{QStringLiteral("K"), key}};
    const QString whereKey = k.keyColumn + QStringLiteral(" = :K");
    auto indexes = [](const QStringList &all, const QStringList &of) {
        QList<int> out;
        for (const QString &c : of) out << all.indexOf(c);
        return out;
    };
    // Compares the arriving document with the stored one, part by part. If nothing differs,
    // neither the tables nor the stock procedure are touched, which makes importing the same files
    // twice harmless. The rows are sorted by the matching columns, the order in which stored
    // returns them.
    if (exists) {
        const QString lineOrder = lineMatch.join(QStringLiteral(", "));
        bool same = sameRows(headRows, stored(tr, k.headTable, *k.head, whereKey, byKey, k.keyColumn)) &&
                    sameRows(sortedBy(lineRows, indexes(*k.lines, lineMatch)),
                             stored(tr, k.lineTable, *k.lines, whereKey, byKey, lineOrder));
        // A part that did not arrive is not compared, just as it would not be written.
        if (same && k.charges && charges.loaded)
            same = sameRows(sortedBy(chargeRows, indexes(*k.charges, chargeMatch)),
                            stored(tr, k.chargeTable, *k.charges, whereKey, byKey,
                                   chargeMatch.join(QStringLiteral(", "))));
        if (same && narration.loaded)
            same = sameRows(narrRows,
                            stored(tr, QStringLiteral("I_ADDLNARR"), kAddlNarr,
                                   QStringLiteral("TRAN_CODE = :C AND TRAN_KEY = :K"),
                                   {{QStringLiteral("C"), valueOf(h, *k.head, QStringLiteral("TRAN_CODE"))},
                                    {QStringLiteral("K"), key}},
                                   QStringLiteral("TRAN_KEY")));
        if (same)
            return Outcome::Skipped;
    }

    // Header first, then its lines, charges and narration, which carry the key the header now has.
    upsert(tr, k.headTable, *k.head, headRows, headMatch);
    // Updating and inserting alone would leave a line behind that the sender has deleted. A new
    // document has no stored rows to remove.
    if (exists) {
        dropOthers(tr, k.lineTable, *k.lines, lineRows, lineMatch, key);
        if (k.charges && charges.loaded)
            dropOthers(tr, k.chargeTable, *k.charges, chargeRows, chargeMatch, key);
    }
    upsert(tr, k.lineTable, *k.lines, lineRows, lineMatch);
    if (k.charges)
        upsert(tr, k.chargeTable, *k.charges, chargeRows, chargeMatch);
    upsert(tr, QStringLiteral("I_ADDLNARR"), kAddlNarr, narrRows, cols("TRAN_CODE, TRAN_KEY"));
    // Runs last, when all rows of the document are in the transaction, and in that same
    // transaction: if the procedure fails, the document is not written either.
    if (k.post) {
        DbStatement st(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :K, 0)"));
        st.setParam(QStringLiteral("C"), valueOf(headRows.first(), *k.head, QStringLiteral("TRAN_CODE")));
        st.setParam(QStringLiteral("K"), key);
        st.execute();
    }
    return Outcome::Applied;
}

QStringList branchCodes(DbConnection &c) {
    DbTransaction tr(c, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT BRANCH_CODE FROM BRANCH ORDER BY BRANCH_CODE"));
    st.execute();
    QStringList out;
    while (st.next()) out << st.value(0).toString().trimmed();
    return out;
}

// Applies every document of the kind in the folder whose header passes accept (which raises Refusal).
TSyncResult importDocuments(const DocKind &k, const QString &database, const QString &folder,
                            const QString &ownBranch, const std::function<void(const QString &)> &accept) {
    TSyncResult result;
    // Raised outside the loop's try, so a missing folder ends the import with an error and not
    // with a note.
    const QString dir = localFolder(folder);
    DbConnection c;
    c.open(syncParams(database));
    const QString lead =
        k.branchBeforeMarker ? k.prefix + ownBranch + QStringLiteral("_1") : k.prefix + QStringLiteral("_1");
    // Finds the header files alone. Sorted by name, the padded numbers put 000009 before 000010,
    // so documents of one branch come in the order of their numbers.
    const QStringList names = QDir(dir).entryList({lead + QStringLiteral("*.cds")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        // Takes the header's name apart to build the others. From "poB1_1000123.cds" with the lead
        // "poB1_1", rest is "000123.cds" and stem is "poB1", so part 2 is "poB1_2000123.cds". For
        // purchases the branch is part of rest: "pch_1B1000123.cds" leads to "pch_2B1000123.cds".
        const QString rest = name.mid(lead.size());
        const QString stem = lead.left(lead.size() - 2);
        auto nameOf = [&](int part) { return stem + QStringLiteral("_%1").arg(part) + rest; };
        Part head, lines, charges, narration;
        try {
            // Header and lines are required. The sender is checked between the two, so a document
            // from the wrong branch is refused before its other parts are read.
            loadPart(head, dir, name, *k.head, true);
            if (head.ds.RecordCount() != 1)
                throw Refusal(QStringLiteral("%1 holds no single document header").arg(name));
            head.ds.First();
            accept(head.ds.FieldByName(QStringLiteral("BRANCH_CODE")).AsString().trimmed());
            loadPart(lines, dir, nameOf(2), *k.lines, true);
            if (k.charges)
                loadPart(charges, dir, nameOf(3), *k.charges, false);
            if (k.hasNarration)
                loadPart(narration, dir, nameOf(4), kAddlNarr, false);
            // Declared inside the try, so an exception leaves this scope without a commit and
            // nothing of the document remains.
            DbTransaction tr(c);
            const Outcome o = applyDocument(k, c, tr, head, lines, charges, narration);
            tr.commit();
            if (o == Outcome::Applied)
                result.applied = true;
            else
                result.notes << QStringLiteral("Skipped %1: already imported").arg(name);
        } catch (const Refusal &e) {
            // The files stay in the folder, so the document is tried again in the next run, for
            // example after a missing product has been added.
            result.notes << QStringLiteral("Refused %1: %2").arg(name, e.message());
            continue;
        } catch (const DbError &e) {
            result.notes << QStringLiteral("Refused %1: %2").arg(name, dbErrorText(e));
            continue;
        }
        // Deleted after the commit. If the program stops between the two, the next run finds the
        // document unchanged, skips it and then removes the files.
        for (const Part *p : {&head, &lines, &charges, &narration})
            if (p->loaded)
                QFile::remove(p->path);
    }
    return result;
}

TSyncResult importHeadOffice(const DocKind &k, const QString &database, const QString &folder) {
    QStringList branches;
    {
        // The connection is closed at the end of this block, before importDocuments opens one of
        // its own.
        DbConnection c;
        c.open(syncParams(database));
        branches = branchCodes(c);
    }
    // A company without branches accepts no documents: the folder is not searched and the files
    // stay.
    if (branches.isEmpty())
        return {};
    return importDocuments(k, database, folder, QString(), [&branches](const QString &branch) {
        if (!branches.contains(branch))
            throw Refusal(branch.isEmpty()
                              ? QStringLiteral("it carries no branch code")
                              : QStringLiteral("it comes from branch %1, which this company does not "
                                               "list")
                                    .arg(branch));
    });
}

// Accounts, parties, products, categories. writeMasters and ImportMasterFiles go through their
// arrays with the same index, so the order must be the same in all of them.
const char *const kMasterSuffixes[] = {"_ac.cds", "_pa.cds", "_pr.cds", "_ca.cds"};

void writeMasters(const QString &dir, const QString &branch, DataSet &accounts, DataSet &parties,
                  DataSet &products, DataSet &categories) {
    DataSet *sets[] = {&accounts, &parties, &products, &categories};
    // An empty set writes no file. The import treats each of the four as optional, so a missing
    // one is fine there.
    for (int i = 0; i < 4; ++i)
        if (!sets[i]->IsEmpty())
            writeFile(*sets[i], dir, QStringLiteral("ma") + branch + QLatin1String(kMasterSuffixes[i]));
}

}  // namespace

bool ExportPOFiles(const QString &database, const QString &folder, qint64 poKey) {
    return exportDocument(kPo, database, folder, poKey);
}

bool ExportPchFiles(const QString &database, const QString &folder, qint64 pchKey) {
    return exportDocument(kPch, database, folder, pchKey);
}

bool ExportInvFiles(const QString &database, const QString &folder, qint64 invKey) {
    return exportDocument(kInv, database, folder, invKey);
}

bool ExportMasterFiles(const QString &database, const QString &folder, const QString &branchCode) {
    const QString dir = localFolder(folder);
    DbConnection c;
    c.open(syncParams(database));
    QStringList branches;
    // Without a branch code the files are written for each branch on the list. All the codes are
    // checked before the first file is written.
    if (!branchCode.trimmed().isEmpty())
        branches << checkedBranch(branchCode);
    else
        for (const QString &b : branchCodes(c)) branches << checkedBranch(b);
    if (branches.isEmpty())
        return true;
    // The limit is midnight of the current day, so a row changed yesterday evening is not part of
    // an export made this morning.
    const QVariantHash today{{QStringLiteral("D"), QDateTime(QDate::currentDate(), QTime(0, 0))}};
    const QString changed = QStringLiteral("MODIFIEDON >= :D");
    auto accounts =
        readRows(c, QStringLiteral("ACMASTER"), kAcMaster, changed, today, QStringLiteral("AC_CODE"));
    auto parties =
        readRows(c, QStringLiteral("PARTYMAS"), kPartyMas, changed, today, QStringLiteral("AC_CODE"));
    auto products =
        readRows(c, QStringLiteral("I_PRODUCT"), kProduct, changed, today, QStringLiteral("PRODKEY"));
    auto categories =
        readRows(c, QStringLiteral("I_CATEGORY"), kCategory, changed, today, QStringLiteral("CATKEY"));
    DataSet nested;
    // Built once and saved for each branch, as the content is the same and the file name alone
    // differs.
    nestProducts(c, products->ds, nested);
    for (const QString &b : branches) writeMasters(dir, b, accounts->ds, parties->ds, nested, categories->ds);
    return true;
}

TSyncResult ImportPOFiles(const QString &database, const QString &folder, const QString &ownBranchCode) {
    const QString own = checkedBranch(ownBranchCode);
    // The name alone does not settle it, because a branch code may hold an underscore: the file
    // "poB1_1_1000123.cds" of branch B1_1 also fits the search for branch B1. The code in the
    // header decides.
    return importDocuments(kPo, database, folder, own, [&own](const QString &branch) {
        if (branch != own)
            throw Refusal(QStringLiteral("it is addressed to branch %1").arg(branch));
    });
}

TSyncResult ImportPchFiles(const QString &database, const QString &folder) {
    return importHeadOffice(kPch, database, folder);
}

TSyncResult ImportInvFiles(const QString &database, const QString &folder) {
    return importHeadOffice(kInv, database, folder);
}

TSyncResult ImportCashMemoFiles(const QString &database, const QString &folder) {
    return importHeadOffice(kVoucher, database, folder);
}

// Applies the four master files in one transaction, so either all of them arrive or none does. The
// files remain in the folder after a refusal and are removed after the commit.
TSyncResult ImportMasterFiles(const QString &database, const QString &folder, const QString &ownBranchCode) {
    TSyncResult result;
    const QString dir = localFolder(folder);
    const QString own = checkedBranch(ownBranchCode);
    Part accounts, parties, products, categories;
    Part *parts[] = {&accounts, &parties, &products, &categories};
    const QStringList *columns[] = {&kAcMaster, &kPartyMas, &kProduct, &kCategory};
    const QString stem = QStringLiteral("ma") + own;
    // The name used in a refusal's note: the single file while the parts are being loaded, and the
    // common stem such as "maB1" once they are being written together.
    QString current;
    try {
        for (int i = 0; i < 4; ++i) {
            current = stem + QLatin1String(kMasterSuffixes[i]);
            loadPart(*parts[i], dir, current, *columns[i], false);
        }
        // loadPart checks the plain columns; this makes sure that prices are there as nested rows
        // before the code below opens them.
        if (products.loaded && (!products.ds.FindField(kPriceField) ||
                                products.ds.FieldByName(kPriceField).DataType() != FieldType::Nested))
            throw Refusal(QStringLiteral("%1 carries no price rows").arg(products.name));
        bool any = false;
        for (const Part *p : parts) any = any || (p->loaded && !p->ds.IsEmpty());
        // Files without a single row have nothing to apply. They are removed, and applied stays
        // false, so no entry reports an import.
        if (!any) {
            for (const Part *p : parts)
                if (p->loaded)
                    QFile::remove(p->path);
            return result;
        }
        current = stem;
        DbConnection c;
        c.open(syncParams(database));
        DbTransaction tr(c);
        // Categories first: products name them.
        if (categories.loaded)
            upsert(tr, QStringLiteral("I_CATEGORY"), kCategory, rowsOf(categories.ds, kCategory),
                   cols("CATKEY"));
        if (accounts.loaded)
            upsert(tr, QStringLiteral("ACMASTER"), kAcMaster, rowsOf(accounts.ds, kAcMaster),
                   cols("AC_CODE"));
        if (parties.loaded)
            upsert(tr, QStringLiteral("PARTYMAS"), kPartyMas, rowsOf(parties.ds, kPartyMas), cols("AC_CODE"));
        if (products.loaded) {
            // The sales, purchase and stock accounts of this company replace those of the sender.
            // A setting that is empty leaves the arriving account in place.
            QVariantList defaults;
            {
                DbStatement st(tr,
                               QStringLiteral("SELECT FIRST 1 SAC_CODE, PAC_CODE, IAC_CODE FROM I_SETTINGS"));
                st.execute();
                if (st.next())
                    defaults = {st.value(0), st.value(1), st.value(2)};
                st.close();
            }
            const QStringList accountCols = cols("SAC_CODE, PAC_CODE, IAC_CODE");
            // The product columns without those kept by the local stock engine, used to update a
            // product that already exists.
            QStringList kept = kProduct;
            for (const QString &s : kStockColumns) kept.removeAll(s);
            DataSet &pr = products.ds;
            // Fetched once before the loop; its rows are those of the product on which pr stands
            // at the time.
            DataSet *prices = pr.FieldByName(kPriceField).NestedDataSet();
            for (pr.First(); !pr.Eof(); pr.Next()) {
                QVariantList row;
                for (const QString &col : kProduct) row << bindable(pr.FieldByName(col).Value());
                const QString code = valueOf(row, kProduct, QStringLiteral("PRODCODE1")).toString();
                // Products are recognised by their first code, since keys differ between the
                // databases. The local key then replaces the sender's in the product and in its
                // prices.
                QVariant key = productKey(tr, code);
                const bool exists = key.isValid();
                if (!exists)
                    key = c.genId(QStringLiteral("I_PRODKEY"));
                row[kProduct.indexOf(QStringLiteral("PRODKEY"))] = key;
                row[kProduct.indexOf(QStringLiteral("PRODCODE1"))] = code.trimmed();
                for (int i = 0; i < defaults.size(); ++i)
                    if (!defaults.at(i).toString().trimmed().isEmpty())
                        row[kProduct.indexOf(accountCols.at(i))] = defaults.at(i);
                if (exists) {
                    // An existing product takes the shortened column list, so its stock, costs and
                    // last prices stay as they are here.
                    QVariantList keptRow;
                    for (const QString &col : kept) keptRow << valueOf(row, kProduct, col);
                    upsert(tr, QStringLiteral("I_PRODUCT"), kept, {keptRow}, cols("PRODKEY"));
                } else {
                    // A new product starts with no stock here: quantities on hand, reserved or on
                    // order at the sender do not exist in this database. Its cost and price
                    // columns are taken over as they came.
                    for (const char *zero : {"LPKGSTOCK", "RESERVED_QTY", "ONORDER_QTY"})
                        row[kProduct.indexOf(QLatin1String(zero))] = 0;
                    upsert(tr, QStringLiteral("I_PRODUCT"), kProduct, {row}, cols("PRODKEY"));
                }
                QList<QVariantList> priceRows;
                for (prices->First(); !prices->Eof(); prices->Next()) {
                    QVariantList p;
                    for (const QString &col : kProdPrice) {
                        // The columns of the nested rows have not been checked before, so a
                        // missing one gives an empty value and no error.
                        Field *f = prices->FindField(col);
                        p << (f ? bindable(f->Value()) : QVariant());
                    }
                    p[0] = key;
                    priceRows << p;
                }
                // Matched by product and price type: a price that arrives replaces the one of its
                // type, and types missing from the file keep theirs.
                upsert(tr, QStringLiteral("I_PRODPRICE"), kProdPrice, priceRows, cols("PRODKEY, PTYPEKEY"));
            }
        }
        tr.commit();
        result.applied = true;
    } catch (const Refusal &e) {
        result.notes << QStringLiteral("Refused %1: %2").arg(current, e.message());
        return result;
    } catch (const DbError &e) {
        result.notes << QStringLiteral("Refused %1: %2").arg(current, dbErrorText(e));
        return result;
    }
    for (const Part *p : parts)
        if (p->loaded)
            QFile::remove(p->path);
    return result;
}

void RunSynchronise(const QString &database, const QString &folder, const QString &branchCode,
                    const std::function<void(const QString &)> &entry) {
    // Notes come first and the closing line last; that line appears when at least one document or
    // master set was applied.
    auto report = [&entry](const TSyncResult &r, const QString &done) {
        for (const QString &n : r.notes) entry(n);
        if (r.applied)
            entry(done);
    };
    // With a branch code the site acts as a branch, without one as the head office. A branch takes
    // the master data before the orders, because an order line with an unknown product refuses its
    // order, and the product may be in the files just arrived.
    if (!branchCode.trimmed().isEmpty()) {
        report(ImportMasterFiles(database, folder, branchCode), QStringLiteral("Imported master"));
        report(ImportPOFiles(database, folder, branchCode), QStringLiteral("Imported PO"));
    } else {
        report(ImportPchFiles(database, folder), QStringLiteral("Imported Purchase"));
        report(ImportInvFiles(database, folder), QStringLiteral("Imported Stock Issues"));
        report(ImportCashMemoFiles(database, folder), QStringLiteral("Imported Cash Memo"));
    }
}

// The time stands first, with a blank already in the format: "05/03/2024 14:30 Imported PO".
QString TSyncLog::Entry(const QString &text, const QDateTime &at) {
    return at.toString(QStringLiteral("dd/MM/yyyy hh:mm ")) + text;
}

// A log that cannot be opened, such as one not yet written, gives an empty list. The empty text
// after the last line break is dropped, and so is a carriage return left at the end of a line.
QStringList TSyncLog::Load(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// Lines beyond MaxLines are dropped from the end, so a caller has to put the newest entry at the
// front.
void TSyncLog::Save(const QString &path, QStringList lines) {
    while (lines.size() > MaxLines) lines.removeLast();
    // Written beside the old log and put in its place by commit, so a failed write leaves the
    // earlier log as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw MolvoError(QStringLiteral("The log %1 cannot be written: %2").arg(path, f.errorString()));
    for (const QString &l : lines) f.write((l + QLatin1Char('\n')).toUtf8());
    if (!f.commit())
        throw MolvoError(QStringLiteral("The log %1 cannot be written: %2").arg(path, f.errorString()));
}

// Puts the exports into the slots of InventoryServices, so the inventory code can call them
// without including this unit. It has to run before the first such call. The returned bool is
// dropped, and a failure reaches the caller as an exception.
void RegisterSyncExports() {
    InventoryServices.ExportInvFiles = [](const QString &database, const QString &folder, qint64 key) {
        ExportInvFiles(database, folder, key);
    };
    InventoryServices.ExportPchFiles = [](const QString &database, const QString &folder, qint64 key) {
        ExportPchFiles(database, folder, key);
    };
    InventoryServices.ExportPOFiles = [](const QString &database, const QString &folder, qint64 key) {
        ExportPOFiles(database, folder, key);
    };
    InventoryServices.ExportMasterFiles = [](const QString &database, const QString &folder,
                                             const QString &branch) {
        ExportMasterFiles(database, folder, branch);
    };
}
