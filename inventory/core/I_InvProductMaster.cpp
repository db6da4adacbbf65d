// The product master's rules: one product at a time in cdsProduct (by key, by main code, the neighbours
// by key), its save in one transaction with the rewrite of its opening movements, the completion of a
// prefix code, the clone of a product, the cost refresh of a bill of components and the product list
// exchanged with a spreadsheet through a table of text columns.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/RowSave.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

using namespace ivrules;

// OpenProduct sets this only when the key was found, so a failed open leaves the earlier key in
// place.
qint32 LastProdKey = 0;

namespace {

// Shared by OpenProduct and CloneProduct, which load it into different datasets; both set the
// PRODKEY parameter before opening.
const QString kProductByKey = QStringLiteral("select * from I_PRODUCT where PRODKEY = :PRODKEY");

// The columns a clone leaves to the new product.
const QStringList kNotCloned = {
    QStringLiteral("PRODCODE1"),    QStringLiteral("PRODKEY"),      QStringLiteral("LPKGOSTOCK"),
    QStringLiteral("LPKGSTOCK"),    QStringLiteral("LASTSALPRICE"), QStringLiteral("LASTPURPRICE"),
    QStringLiteral("LPKGCOST"),     QStringLiteral("UF1CODE"),      QStringLiteral("UF2CODE"),
    QStringLiteral("UF3CODE"),      QStringLiteral("UF4CODE"),      QStringLiteral("UF5CODE"),
    QStringLiteral("TRANSFERRED"),  QStringLiteral("PRODCODE2"),    QStringLiteral("PRODCODE3"),
    QStringLiteral("PRODCODE4"),    QStringLiteral("PRODCODE5"),    QStringLiteral("POS_TRANSFERRED"),
    QStringLiteral("RESERVED_QTY"), QStringLiteral("ONORDER_QTY"),  QStringLiteral("CREATEDON")};

// The row in edit is cancelled first, then the posted changes still waiting to be saved. A closed
// dataset is left alone, so the whole product list can be passed through here whatever is open.
void cancelAll(DataSet &ds) {
    if (!ds.Active())
        return;
    if (ds.IsEditing())
        ds.Cancel();
    if (ds.ChangeCount() > 0)
        ds.CancelUpdates();
}

// True for a row still in edit as well as for posted changes not yet saved; SaveProduct asks
// before it posts anything, when either can be the case.
bool hasChanges(DataSet &ds) {
    return ds.Active() && (ds.IsEditing() || ds.ChangeCount() > 0);
}

}  // namespace

// The order matters to both users of the list: ExportProductList fills its table by position from
// a select in this order, and ImportProductList takes the first entry, PRODCODE1, as the key and
// the rest as the columns to update.
const QStringList &TI_DataModule::ProductListColumns() {
    static const QStringList columns = {
        QStringLiteral("PRODCODE1"),   QStringLiteral("PRODCODE2"), QStringLiteral("PRODCODE3"),
        QStringLiteral("PRODCODE4"),   QStringLiteral("PRODCODE5"), QStringLiteral("PRODDESC"),
        QStringLiteral("PRODREMARKS"), QStringLiteral("PACKING"),   QStringLiteral("BRAND"),
        QStringLiteral("TAX_CODE"),    QStringLiteral("UF1CODE"),   QStringLiteral("UF2CODE"),
        QStringLiteral("UF3CODE"),     QStringLiteral("UF4CODE"),   QStringLiteral("UF5CODE")};
    return columns;
}

// Opening, undoing and saving a product all walk this list, so a dataset added here takes part in
// the three of them.
QList<DataSet *> TI_DataModule::ProductDataSets() {
    // The order of the save: product, bins, components, labour, supplier and customer contracts, prices,
    // picture, locations, standard costs.
    return {&cdsProduct,  &cdsProdBin,   &cdsProdAsm,   &cdsProdLabRate, &cdsProdSupp,
            &cdsProdCust, &cdsProdPrice, &cdsProdImage, &cdsProdLoc,     &cdsProdCost};
}

// Shows one product with its dependent rows. When the key does not exist the datasets have still
// been reopened, the former product is gone from them and the result is false.
bool TI_DataModule::OpenProduct(qint32 key) {
    // The statement is set again only if it differs from the one this method needs.
    if (Product.sds.SQL() != kProductByKey)
        Product.sds.SetSQL(kProductByKey);
    Product.sds.SetParam(QStringLiteral("PRODKEY"), key);
    // Unsaved changes in any of the ten datasets are thrown away here, so a caller that wants to
    // keep them must save first.
    for (DataSet *ds : ProductDataSets()) cancelAll(*ds);
    ReopenDataSet(cdsProduct);
    for (DataSet *ds : ProductDataSets())
        if (ds != &cdsProduct)
            ReopenDataSet(*ds);
    const bool found = !cdsProduct.IsEmpty();
    if (found)
        LastProdKey = key;
    return found;
}

// An unknown code returns before OpenProduct is called, so the product shown and its unsaved
// changes stay as they are.
bool TI_DataModule::OpenProductByCode(const QString &code) {
    const QVariant key = ivsql::value(AcctDataConnection(),
                                      QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = :C"),
                                      {{QStringLiteral("C"), code}});
    return key.isValid() && !key.isNull() && OpenProduct(key.toInt());
}

// Neighbours go by key, not by code. With keys 3, 7 and 9, Next from 7 gives 9 and Next from 9
// gives 9 again; a table without products gives 0.
qint32 TI_DataModule::ProductKeyAt(TProdMove move, qint32 shown) {
    // With no product shown Prior acts as First and Next as Last; past either end the end stays.
    if (shown <= 0 && move == TProdMove::Prior)
        move = TProdMove::First;
    if (shown <= 0 && move == TProdMove::Next)
        move = TProdMove::Last;
    // MIN and MAX over no rows give null, which becomes 0 here. The moves below read 0 as "nothing
    // on that side", so product keys have to be above 0.
    const auto one = [](const char *sql, const QVariantHash &params = {}) {
        const QVariant v = ivsql::value(AcctDataConnection(), QLatin1String(sql), params);
        return v.isValid() && !v.isNull() ? v.toInt() : 0;
    };
    switch (move) {
        case TProdMove::First:
            return one("SELECT MIN(PRODKEY) FROM I_PRODUCT");
        case TProdMove::Last:
            return one("SELECT MAX(PRODKEY) FROM I_PRODUCT");
        case TProdMove::Next:
            if (const int k = one("SELECT MIN(PRODKEY) FROM I_PRODUCT WHERE PRODKEY > :K",
                                  {{QStringLiteral("K"), shown}}))
                return k;
            return one("SELECT MAX(PRODKEY) FROM I_PRODUCT");
        case TProdMove::Prior:
            if (const int k = one("SELECT MAX(PRODKEY) FROM I_PRODUCT WHERE PRODKEY < :K",
                                  {{QStringLiteral("K"), shown}}))
                return k;
            return one("SELECT MIN(PRODKEY) FROM I_PRODUCT");
    }
    return 0;
}

// The select yields a constant when period 1 of year code 1 is closed and no row otherwise, so a
// valid value alone answers the question.
bool TI_DataModule::LockOpening() {
    return ivsql::value(AcctDataConnection(),
                        QStringLiteral("SELECT FIRST 1 1 FROM PERIODS WHERE FIN_YR_CODE = 1 AND PERIOD = 1 "
                                       "AND CLOSED = 1"))
        .isValid();
}

// Turns a typed prefix such as "AB-" into the next numbered code of that prefix. Text that does
// not end in a hyphen is returned exactly as typed, blanks included.
QString TI_DataModule::CompletePrefixCode(const QString &typed) {
    const QString text = typed.trimmed();
    if (!text.endsWith(QLatin1Char('-')))
        return typed;
    const QString prefix = text.left(text.size() - 1) + QLatin1Char('-');
    // The highest number among the codes of the prefix, by value: a longer number is a higher one, so a
    // code past 9999 does not hide behind the text order, and a code whose rest is no number is passed
    // over, so the proposal never repeats a code that exists.
    const QList<QVariantList> codes =
        ivsql::rows(AcctDataConnection(),
                    QStringLiteral("SELECT PRODCODE1 FROM I_PRODUCT WHERE PRODCODE1 LIKE :P ESCAPE '!' "
                                   "ORDER BY CHAR_LENGTH(PRODCODE1) DESC, PRODCODE1 DESC"),
                    {{QStringLiteral("P"), LikePrefixPattern(prefix)}});
    // The starting value for a prefix without numbered codes; it sets the width of four digits, so
    // the first code of "AB-" is "AB-0001".
    QString last = QStringLiteral("0000");
    for (const QVariantList &r : codes) {
        const QString rest = r.value(0).toString().trimmed().mid(prefix.size());
        if (IsAllDigits(rest)) {
            last = rest;
            break;
        }
    }
    QString next = QString::number(last.toULongLong() + 1);
    // The new number is padded to the width of the last one: "0099" gives 100 and then "0100".
    // After "9999" the number is already longer, the difference is -1 and "10000" stays as it is.
    const int shorter = int(last.size() - next.size());
    if (shorter >= 1 && shorter <= 5)
        next = QString(shorter, QLatin1Char('0')) + next;
    return text + next;
}

// Gathers one line per missing field, so that the user sees the whole list at once. An empty text
// means that nothing is missing; SaveProduct stops a New save on anything else.
QString TI_DataModule::MissingProductFields() {
    DataSet &p = cdsProduct;
    QString text;
    const auto need = [&](const char *field, const char *message) {
        if (empty(p, field))
            text += QLatin1String(message) + QLatin1Char('\n');
    };
    if (shared_.SettingInt("AUTOPRODCODE") != 1)  // a numbered code is taken when the product is posted
        need("PRODCODE1", "Code cannot be empty.");
    need("CATKEY", "Category cannot be empty.");
    need("PRODDESC", "Description cannot be empty.");
    need("SAC_CODE", "Sales A/c cannot be empty.");
    need("PAC_CODE", "Cost of Sales A/c cannot be empty.");
    return text;
}

// Checks, posts the pending edits, then hands the datasets and the opening rewrite to SaveMasters
// and shows the result again. The edits are posted in the datasets before the database is written,
// so a failed save can leave posted but unsaved changes behind.
TIvSaveResult TI_DataModule::SaveProduct(TProdSaveMode mode) {
    TIvSaveResult result;
    DataSet &p = cdsProduct;
    // The required fields are checked in this mode only. The default location is added after the
    // check has passed, so a stopped save leaves the locations untouched.
    if (mode == TProdSaveMode::New) {
        const QString missing = MissingProductFields();
        if (!missing.isEmpty()) {
            result.outcome = TIvSaveResult::Outcome::Stopped;
            result.message = missing;
            return result;
        }
        AddDefaultLocation();
    }
    // Any transaction still active on the connection stops the save before a row is deleted or
    // posted.
    if (!AcctDataConnection().activeTransactions().isEmpty()) {
        result.outcome = TIvSaveResult::Outcome::Busy;
        result.message = QStringLiteral(
            "The product was not saved: another transaction is still open on this "
            "connection.\rSave again when it has finished.");
        return result;
    }
    // Taken now because a delete removes the row it is read from. It is not read again, so a new
    // product must already carry its PRODKEY at this point.
    const qint32 key = p.Active() && !p.IsEmpty() ? I(p, "PRODKEY") : 0;
    if (mode == TProdSaveMode::Delete) {
        if (key == 0)
            return result;  // nothing shown, nothing to delete
        p.Delete();         // the module's refusals stop here with nothing deleted
    }
    // The opening movements follow the location rows and the opening cost, the only figures they hold.
    const bool openingChanged =
        mode != TProdSaveMode::Delete &&
        (hasChanges(cdsProdLoc) ||
         (p.Active() && !p.IsEmpty() &&
          (pendingInsert(p) || N(p, "LPKGOCOST") != ivsql::number(F(p, "LPKGOCOST").OldValue()))));
    // Cost and location edits are settled first, then the product is posted, and the sweep over
    // the whole list comes last, so it also covers an edit that posting the product may have
    // opened.
    for (DataSet *ds : {&cdsProdCost, &cdsProdLoc})
        if (ds->Active())
            ds->CheckBrowseMode();
    if (p.IsEditing())
        p.Post();  // the product's posting rules
    for (DataSet *ds : ProductDataSets())
        if (ds->Active())
            ds->CheckBrowseMode();

    TRowSave save;
    // The datasets go in with the order of ProductDataSets; closed ones are left out.
    for (DataSet *ds : ProductDataSets())
        if (ds->Active())
            save.datasets << ds;
    // The step captures locals by reference, so it may run only while SaveProduct is still on the
    // stack. Its statements use the transaction it is handed, so they stand or fall with the rows
    // of the product.
    save.after = [&](DbTransaction &tr) {
        if (mode == TProdSaveMode::Delete) {
            // Only movements with TRAN_CODE 0 and TRAN_NO 0, the product's openings, are removed
            // here; movements of other documents are not touched by this list.
            for (const char *sql :
                 {"DELETE FROM I_TRANSPROD WHERE TRAN_CODE = 0 AND TRAN_NO = 0 AND PRODKEY = :P",
                  "DELETE FROM I_PRODLOC WHERE PRODKEY = :P", "DELETE FROM I_PRODCUST WHERE PRODKEY = :P",
                  "DELETE FROM I_PRODCOST WHERE PRODKEY = :P", "DELETE FROM I_PRODIMAGE WHERE PRODKEY = :P"})
                ivsql::exec(tr, QLatin1String(sql), {{QStringLiteral("P"), key}});
            return;
        }
        // A save that changed, say, only the description ends here and leaves the ledger as it is.
        // A new product, a touched location row or a different opening cost goes on to the
        // rewrite.
        if (!openingChanged)
            return;
        // A location row that is gone takes its opening movement with it; every row left gets its
        // opening rewritten (none for 0) and its stock read from the ledger.
        QStringList kept;
        QList<std::pair<qint32, double>> rows;
        cdsProdLoc.First();
        for (; !cdsProdLoc.Eof(); cdsProdLoc.Next()) {
            rows << std::make_pair(qint32(I(cdsProdLoc, "LOCKEY")), N(cdsProdLoc, "LPKGOSTOCK"));
            kept << QString::number(I(cdsProdLoc, "LOCKEY"));
        }
        // This reads every location that has an opening movement, the kept ones too; the test
        // against kept picks out those whose row is gone.
        const QList<QVariantList> stale = ivsql::rows(
            tr,
            QStringLiteral(
                "SELECT LOCKEY FROM I_TRANSPROD WHERE TRAN_CODE = 0 AND TRAN_NO = 0 AND PRODKEY = :P"),
            {{QStringLiteral("P"), key}});
        // A location that is gone joins the list with quantity 0. With rows for locations 1 and 2
        // and openings in the ledger for 1 and 3, the list becomes 1 and 2 with their quantities
        // and 3 with 0.
        for (const QVariantList &s : stale)
            if (!kept.contains(QString::number(s.value(0).toInt())))
                rows << std::make_pair(qint32(s.value(0).toInt()), 0.0);
        // The product has one opening cost, so the same price, rounded to four decimals, goes to
        // each location.
        const double cost = RoundN(N(p, "LPKGOCOST"), 4);
        for (const auto &[loc, qty] : rows) {
            DbStatement st(
                tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:PRODKEY, 0, 0, 0, :LOCKEY, "
                                   "NULL, 0, :QUANTITY, :PRICE, '', NULL)"));
            st.setParam(QStringLiteral("PRODKEY"), key);
            st.setParam(QStringLiteral("LOCKEY"), loc);
            st.setParam(QStringLiteral("QUANTITY"), qty);
            st.setParam(QStringLiteral("PRICE"), cost);
            st.execute();
        }
        // A location row whose product is gone from it keeps nothing the procedure made for it.
        for (const QVariantList &s : stale)
            if (!kept.contains(QString::number(s.value(0).toInt())))
                ivsql::exec(tr, QStringLiteral("DELETE FROM I_PRODLOC WHERE PRODKEY = :P AND LOCKEY = :L"),
                            {{QStringLiteral("P"), key}, {QStringLiteral("L"), s.value(0)}});
        // Comes after the rewrites and the removal of left-over location rows, so it works on the
        // final set of openings.
        settleOpenings(tr, key);
    };
    const TIvSaveResult saved = shared_.SaveMasters(save);
    if (!saved.saved()) {
        // After any other failed save the changes stay in the datasets, so the user can correct
        // them and save again.
        if (mode == TProdSaveMode::Delete)
            UndoProduct();  // a delete that did not go through shows the product whole again
        return saved;
    }
    result = saved;
    result.key = key;
    // After a delete the product with the highest key, else the one saved.
    OpenProduct(mode == TProdSaveMode::Delete ? ProductKeyAt(TProdMove::Last, 0) : key);
    // Lookup lists that are open are read again, so that they show the product as saved; closed
    // ones stay closed.
    for (DataSet *ds :
         {&shared_.lookups().cdsProductL, &shared_.lookups().cdsProdTransL, &shared_.lookups().cdsProdLocL})
        if (ds->Active())
            ReopenDataSet(*ds);
    return result;
}

// Works on the datasets alone and does not read the database, so changes saved by others meanwhile
// do not appear.
void TI_DataModule::UndoProduct() {
    for (DataSet *ds : ProductDataSets()) cancelAll(*ds);
}

// Prices the components as of the working date and puts their sum into the product. The product is
// left in edit: nothing reaches the database before SaveProduct, where a changed LPKGOCOST also
// causes the opening movements to be rewritten.
void TI_DataModule::RefreshComponentCosts() {
    DataSet &c = cdsProdAsm;
    double total = 0;
    {
        // The refusal of edits to the components of a product used in assemblies stands down here.
        EventSuspend<DataSet::Event> noGuard(c.BeforeEdit);
        // Declared inside the block together with the suspended guard, so the position and the
        // refusal of edits are both back before the product itself is changed.
        KeepPosition keep(c);
        for (c.First(); !c.Eof(); c.Next()) {
            c.Edit();
            putQuiet(c, "PRICE",
                     shared_.GetProdCost(I(c, "RELPRODKEY"), QDateTime(WorkingDate, QTime(0, 0))));
            c.Post();
            // Added after the post, from the values the row then holds: 2 pieces at 3.50 and 1 at
            // 4.00 give 11.00. Without components the total is 0, and 0 is written to the product.
            total += N(c, "QUANTITY") * N(c, "PRICE");
        }
    }
    ensureEditing(cdsProduct);
    put(cdsProduct, "LPKGOCOST", total);
    setMoney(F(cdsProduct, "STANDARD_COST"), total);
}

// Starts a new product filled from the saved state of the one shown. Prices, picture, suppliers
// and components come along; bins, labour, customer contracts, locations and standard costs are
// not read from the source. The copy exists only in the datasets until SaveProduct.
void TI_DataModule::CloneProduct() {
    // Read before Append, because afterwards cdsProduct stands on the new row.
    const qint32 source = I(cdsProduct, "PRODKEY");
    // The source is read from the database, so unsaved edits on the screen do not reach the clone.
    // All the reading is done before Append, and a product that no longer exists throws before a
    // new row is begun.
    Gen.sds.SetSQL(kProductByKey);
    Gen.sds.SetParam(QStringLiteral("PRODKEY"), source);
    ReopenDataSet(cdsGen);
    if (cdsGen.IsEmpty())
        throw InitError(kProductNotFound);
    const QList<QVariantList> prices = ivsql::rows(
        AcctDataConnection(),
        QStringLiteral("SELECT PTYPEKEY, PRICE FROM I_PRODPRICE WHERE PTYPEKEY >= 0 AND PRODKEY = :P"),
        {{QStringLiteral("P"), source}});
    const QVariantList image = ivsql::row(
        AcctDataConnection(), QStringLiteral("SELECT PRODIMAGE FROM I_PRODIMAGE WHERE PRODKEY = :P"),
        {{QStringLiteral("P"), source}});
    const QList<QVariantList> suppliers =
        ivsql::rows(AcctDataConnection(), QStringLiteral("SELECT AC_CODE FROM I_PRODSUP WHERE PRODKEY = :P"),
                    {{QStringLiteral("P"), source}});
    const QList<QVariantList> components = ivsql::rows(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT RELPRODKEY, RELPRODCODE, UNITKEY, LOCKEY, QUANTITY, LQUANTITY, PRICE, PRINT_ITEM "
            "FROM I_PRODASM WHERE PRODKEY = :P ORDER BY ASMKEY"),
        {{QStringLiteral("P"), source}});

    DataSet &p = cdsProduct;
    p.Append();  // the new-product defaults: key, a location row per location, a price row per type
    // Fields are matched by name, and only those that are real data columns of cdsProduct are
    // filled; the columns in kNotCloned keep what the new row was given.
    for (int i = 0; i < cdsGen.FieldCount(); ++i) {
        const Field &from = cdsGen.FieldAt(i);
        const QString name = from.FieldName().toUpper();
        if (kNotCloned.contains(name))
            continue;
        if (Field *to = p.FindField(name); to && to->Kind() == FieldKind::Data)
            putQuiet(p, name.toLatin1().constData(), from.Value());
    }
    // MODIFIEDON and LASTUSER are not in kNotCloned, so the loop has just copied the source's
    // values; they have to be set after it.
    F(p, "MODIFIEDON").SetAsDateTime(QDateTime::currentDateTime());
    F(p, "LASTUSER").SetAsString(CurrentUserID);
    DataSet &pr = cdsProdPrice;
    // The default price rows are removed first. Otherwise a type could appear twice, once by
    // default and once from the source.
    while (!pr.IsEmpty()) {
        pr.First();
        pr.Delete();
    }
    for (const QVariantList &r : prices) {
        pr.Append();
        F(pr, "PTYPEKEY").SetValue(r.value(0));
        F(pr, "PRICE").SetValue(r.value(1));
        pr.Post();
    }
    if (!image.isEmpty()) {
        cdsProdImage.Append();
        F(cdsProdImage, "PRODIMAGE").SetValue(image.value(0));
        cdsProdImage.Post();
    }
    // Only the supplier's account is taken over; the other columns of the supplier row keep what
    // Append gave them.
    for (const QVariantList &s : suppliers) {
        cdsProdSupp.Append();
        F(cdsProdSupp, "AC_CODE").SetValue(s.value(0));
        cdsProdSupp.Post();
    }
    DataSet &c = cdsProdAsm;
    // Components are numbered afresh in the order of the source's ASMKEY, so keys 2, 5 and 9
    // become 1, 2 and 3.
    int asmKey = 0;
    for (const QVariantList &r : components) {
        c.Append();
        F(c, "ASMKEY").SetAsInteger(++asmKey);
        // The names pair with the columns of the select above by position, so the two lists and
        // the count of eight in the loop must change together.
        const char *names[] = {"RELPRODKEY", "RELPRODCODE", "UNITKEY", "LOCKEY",
                               "QUANTITY",   "LQUANTITY",   "PRICE",   "PRINT_ITEM"};
        for (int i = 0; i < 8; ++i) putQuiet(c, names[i], r.value(i));
        c.Post();
    }
}

// The caller's table is rebuilt from nothing: its earlier rows and columns are lost.
void TI_DataModule::ExportProductList(DataSet &table) {
    if (table.Active())
        table.Close();
    table.ClearFields();
    table.FieldDefs().clear();
    for (const QString &name : ProductListColumns()) {
        FieldDef def;
        def.name = name;
        def.type = FieldType::String;
        // The first test catches PRODDESC and PRODREMARKS, which begin with PROD but not with
        // PRODCODE. The five codes and the UF columns fall through to 25.
        def.size = name.startsWith(QLatin1String("PROD")) && !name.startsWith(QLatin1String("PRODCODE")) ? 200
                   : name == QLatin1String("PACKING") || name == QLatin1String("BRAND")                  ? 10
                   : name == QLatin1String("TAX_CODE")                                                   ? 5
                                                                                                         : 25;
        table.FieldDefs().append(def);
    }
    table.CreateDataSet();
    const QList<QVariantList> rows = ivsql::rows(
        DirectConnection(), QStringLiteral("SELECT ") + ProductListColumns().join(QLatin1Char(',')) +
                                QStringLiteral(" FROM I_PRODUCT ORDER BY PRODCODE1"));
    for (const QVariantList &r : rows) {
        QVariantList values;
        // Text is trimmed, while null stays null and does not turn into an empty text.
        for (const QVariant &v : r) values << (v.isNull() ? QVariant() : QVariant(v.toString().trimmed()));
        table.AppendRecord(values);
    }
}

// Updates existing products by PRODCODE1. A code that is not in I_PRODUCT matches no row and no
// product is added, so the result can be smaller than the number of rows in the sheet.
int TI_DataModule::ImportProductList(DataSet &table) {
    if (!table.Active() || table.IsEmpty())
        return 0;
    const QStringList &columns = ProductListColumns();
    // A column the sheet lacks would empty that column of every product.
    TdmAccounts::RequireSheetColumns(table, columns);
    QStringList sets;
    // The first column is left out because it is the key in the WHERE clause; its value is still
    // bound with the others below.
    for (const QString &c : columns.mid(1)) sets << c + QStringLiteral(" = :") + c;
    const QString sql = QStringLiteral("UPDATE I_PRODUCT SET ") + sets.join(QStringLiteral(", ")) +
                        QStringLiteral(", MODIFIEDON = CURRENT_TIMESTAMP WHERE PRODCODE1 = :PRODCODE1");
    // One transaction: a sheet is taken whole or not at all, and the failing row is named.
    DbTransaction tr(DirectConnection());
    // Rows are counted from 1 at the first data row, and the error message uses this number.
    int written = 0, row = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        ++row;
        QVariantHash params;
        for (const QString &c : columns) {
            const QString text = table.FieldByName(c).AsString().trimmed();
            // An empty cell empties the column; the description, which may not be null, becomes empty.
            const bool keepsText =
                !text.isEmpty() || c == QLatin1String("PRODCODE1") || c == QLatin1String("PRODDESC");
            params.insert(c, keepsText ? QVariant(text) : QVariant());
        }
        try {
            written += int(ivsql::exec(tr, sql, params));
        } catch (const DbError &e) {
            // The throw leaves before the commit, so rows already updated are not kept. The code
            // and the error text go in through one arg call, so a "%3" inside a code is not taken
            // for a place marker.
            throw InitError(QStringLiteral("Row %1 (%2): %3")
                                .arg(row)
                                .arg(params.value(QStringLiteral("PRODCODE1")).toString(), dbErrorText(e)));
        }
    }
    tr.commit();
    return written;
}

// Builds the select of a product search. The column list, the joins with their condition and the
// sort are put together in that order; the columns begin with PRODCODE1 and end with PRODKEY,
// whatever the kind. The meaning of key depends on the kind: Component takes a product,
// TransferLine a location, and the others ignore it.
QString TI_DataModule::ProductSearchSQL(TProdSearch kind, qint32 key, bool withCost) {
    const auto caption = [this](int n) {
        // Captions name columns: blanks and symbols go, and the name is quoted as an identifier.
        QString name = StripSymbolsAndBlanks(
            shared_.SettingText(QStringLiteral("PCODE%1CAPTION").arg(n).toLatin1().constData()));
        // A caption that is empty after stripping falls back to a numbered name, so code 3 without
        // a caption becomes "CODE3" and the column still has a valid name.
        if (name.isEmpty())
            name = QStringLiteral("CODE%1").arg(n);
        return QStringLiteral("\"") + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
               QStringLiteral("\"");
    };
    // The product's own row with its category and maker: a search dialog passes over every column of
    // each row before it tests the typed text on it, so nothing here sums or looks up more than that (the
    // stock is the total the stock triggers keep; VI_I_PRODUCTS sums the locations).
    const QString stock = QStringLiteral("COALESCE(P.LPKGSTOCK, 0)");
    QStringList cols{QStringLiteral("P.PRODCODE1 AS ") + caption(1)};
    const QString itemType = QStringLiteral(
        "CAST(CASE P.ASSEMBLED WHEN 1 THEN 'Non Stock' WHEN 2 THEN 'Kit' WHEN 3 THEN 'Assembled' "
        "ELSE 'Stock' END AS VARCHAR(10)) AS ITEMTYPE");
    switch (kind) {
        case TProdSearch::Master:
            cols << itemType << QStringLiteral("P.PRODDESC") << QStringLiteral("C.CATDESC")
                 << QStringLiteral("F.MANUFDESC");
            break;
        case TProdSearch::Component:
            cols << QStringLiteral("P.PRODDESC") << QStringLiteral("C.CATDESC")
                 << QStringLiteral("F.MANUFDESC") << stock + QStringLiteral(" AS STOCK");
            break;
        case TProdSearch::Substitute:
            cols << QStringLiteral("UPPER(P.PRODDESC) AS PRODDESC")
                 << QStringLiteral("UPPER(C.CATDESC) AS CATDESC") << QStringLiteral("P.PRODREMARKS")
                 << stock + QStringLiteral(" AS STOCK") << QStringLiteral("P.PACKING")
                 << QStringLiteral("P.BRAND") << QStringLiteral("F.MANUFDESC");
            break;
        case TProdSearch::PurchaseLine:
        case TProdSearch::ReturnLine:
        case TProdSearch::OrderLine:
            // The three kinds share their tail; an order line differs in cutting description and
            // category to 40 and 30 characters.
            if (kind == TProdSearch::OrderLine)
                cols << QStringLiteral("UPPER(SUBSTRING(P.PRODDESC FROM 1 FOR 40)) AS DESCRIPTION")
                     << QStringLiteral("UPPER(SUBSTRING(C.CATDESC FROM 1 FOR 30)) AS CATEGORY");
            else
                cols << QStringLiteral("UPPER(P.PRODDESC) AS DESCRIPTION")
                     << QStringLiteral("UPPER(C.CATDESC) AS CATEGORY");
            cols << stock + QStringLiteral(" AS STOCK");
            // The cost column exists only for purchase, return and order lines; the other kinds do
            // not look at withCost.
            if (withCost)
                cols << QStringLiteral("P.LPKGCOST AS COST");
            cols << QStringLiteral("UPPER(F.MANUFDESC) AS MANUFACTURER") << QStringLiteral("P.PACKING")
                 << QStringLiteral("P.BRAND");
            break;
        case TProdSearch::TransferLine:
            // The stock here is that of one location. L is joined in the second switch under the
            // same kind, so neither part works without the other.
            cols << QStringLiteral("UPPER(SUBSTRING(P.PRODDESC FROM 1 FOR 40)) AS DESCRIPTION")
                 << QStringLiteral("UPPER(SUBSTRING(C.CATDESC FROM 1 FOR 30)) AS CATEGORY")
                 << QStringLiteral("L.LPKGSTOCK AS STOCK") << QStringLiteral("P.PACKING")
                 << QStringLiteral("P.BRAND") << QStringLiteral("UPPER(F.MANUFDESC) AS MANUFACTURER");
            break;
        case TProdSearch::AdjustmentLine:
            cols << QStringLiteral("UPPER(P.PRODDESC) AS DESCRIPTION")
                 << QStringLiteral("UPPER(C.CATDESC) AS CATEGORY") << stock + QStringLiteral(" AS STOCK")
                 << QStringLiteral("F.MANUFDESC AS MANUFACTURER");
            break;
        case TProdSearch::AssemblyLine:
            cols << QStringLiteral("P.PRODDESC AS DESCRIPTION") << QStringLiteral("C.CATDESC AS CATEGORY")
                 << stock + QStringLiteral(" AS STOCK") << QStringLiteral("F.MANUFDESC AS MANUFACTURER");
            break;
        case TProdSearch::PosButton:
            cols << itemType << QStringLiteral("UPPER(SUBSTRING(P.PRODDESC FROM 1 FOR 30)) AS DESCRIPTION")
                 << QStringLiteral("UPPER(SUBSTRING(C.CATDESC FROM 1 FOR 20)) AS CATEGORY")
                 << QStringLiteral("SUBSTRING(F.MANUFDESC FROM 1 FOR 20) AS MANUFACTURER");
            break;
    }
    // The first code is always shown; codes 2 to 5 appear only where their setting is 1, so the
    // number of columns varies with the settings.
    for (int n = 2; n <= 5; ++n)
        if (shared_.SettingInt(QStringLiteral("PCODE%1VISIBLE").arg(n).toLatin1().constData()) == 1)
            cols << QStringLiteral("P.PRODCODE%1 AS ").arg(n) + caption(n);
    cols << QStringLiteral("P.PRODKEY");
    QString sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) +
                  QStringLiteral(
                      " FROM I_PRODUCT P LEFT JOIN I_CATEGORY C ON C.CATKEY = P.CATKEY "
                      "LEFT JOIN I_MANUF F ON F.MANUFKEY = P.MANUFKEY");
    switch (kind) {
        // The product being edited is kept out of its own component list, and going by the item
        // types above, non-stock items and kits are kept out too.
        case TProdSearch::Component:
            sql += QStringLiteral(" WHERE P.ISACTIVE = 1 AND P.ASSEMBLED IN (0, 3) AND P.PRODKEY <> %1")
                       .arg(key);
            break;
        case TProdSearch::PurchaseLine:
            sql += QStringLiteral(" WHERE P.ISACTIVE = 1 AND P.ASSEMBLED = 0");
            break;
        case TProdSearch::OrderLine:
        case TProdSearch::PosButton:
            sql += QStringLiteral(" WHERE P.ISACTIVE = 1");
            break;
        // Unlike a purchase line, a return does not ask for an active product, so goods of a
        // product since made inactive can still be found.
        case TProdSearch::ReturnLine:
            sql += QStringLiteral(" WHERE P.ASSEMBLED = 0");
            break;
        // The join is added here because it has to follow the other joins and come before WHERE.
        // With location 4 and NSTOCK 0 the condition reads L.LOCKEY = 4 AND L.LPKGSTOCK > 0.
        case TProdSearch::TransferLine:
            // the products held at the source location (with NSTOCK 0 only those with stock there)
            sql += QStringLiteral(
                       " JOIN I_PRODLOC L ON L.PRODKEY = P.PRODKEY AND L.LOCKEY = %1%2 WHERE P.ISACTIVE = 1")
                       .arg(key)
                       .arg(shared_.SettingInt("NSTOCK") == 0 ? QStringLiteral(" AND L.LPKGSTOCK > 0")
                                                              : QString());
            break;
        case TProdSearch::AdjustmentLine:
            sql += QStringLiteral(" WHERE P.ISACTIVE = 1 AND P.ASSEMBLED IN (0, 3)");
            break;
        case TProdSearch::AssemblyLine:
            sql += QStringLiteral(" WHERE P.ISACTIVE = 1 AND P.ASSEMBLED = 3");
            break;
        // Master and Substitute have no condition and list inactive products too.
        default:
            break;
    }
    // The sort is added last, as it must follow whatever WHERE clause the kind has brought.
    return sql + QStringLiteral(" ORDER BY P.PRODCODE1");
}
