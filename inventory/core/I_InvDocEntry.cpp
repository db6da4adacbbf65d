// What the document screens ask of the module while a document is entered, for every family: the product of
// a typed code, the products chosen in a search put into lines, one tax code copied down the lines, and the
// lines handed to and taken from the spreadsheet; the documents drawn from an order and the job pickers.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvSalesDocs.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/TextUtils.h"

using namespace ivrules;
using dsutil::AllOrNothing;

namespace {

// The order of these names is the order of the values ExportDocumentLines appends, so a column
// added or moved here needs the same change in its AppendRecord call and in the type and size
// choices there.
const QStringList &lineColumns() {
    static const QStringList columns{QStringLiteral("PRODCODE"), QStringLiteral("PRODDESC"),
                                     QStringLiteral("QUANTITY"), QStringLiteral("PRICE"),
                                     QStringLiteral("AMOUNT"),   QStringLiteral("DISC_AMOUNT"),
                                     QStringLiteral("NETAMOUNT")};
    return columns;
}

}  // namespace

// ---- products into lines
// ------------------------------------------------------------------------------------

qint32 TI_DataModule::ProductOfTypedCode(const QString &typed, bool refuseKits) {
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return 0;
    DataSet &p = shared_.productsL();
    // Locate also leaves the shared product list on the found row, which the ASSEMBLED and PRODKEY
    // reads below depend on.
    if (!p.Locate(QStringLiteral("PRODCODE1"), code, loCaseInsensitive)) {
        ReopenDataSet(p);  // a product made since the list was read
        if (!p.Locate(QStringLiteral("PRODCODE1"), code, loCaseInsensitive))
            return 0;
    }
    // The limit is above 1: ASSEMBLED 0 or 1 passes, 2 is refused with an exception instead of a
    // 0, so a caller can tell a refusal from an unknown code.
    if (refuseKits && I(p, "ASSEMBLED") > 1)
        throw InitError(QStringLiteral("Cannot select kit or assembled item"));
    return I(p, "PRODKEY");
}

// The first product goes into the current line and the following ones into appended lines. With
// one key the line is left in edit, unposted; with several, each filled line is posted. Three keys
// of which the second has no code give two posted lines and a result of 2.
int TI_DataModule::TakeChosenProducts(TIvFamily &f, const QList<qint32> &keys, qint32 locKey,
                                      double quantity) {
    DataSet &l = f.lines();
    int taken = 0;
    if (keys.isEmpty())
        return 0;
    if (l.IsEmpty() && !l.IsEditing())
        l.Append();
    ensureEditing(l);
    const bool several = keys.size() > 1;
    for (const qint32 key : keys) {
        const QString code = shared_.GetProdCodeFromProdKey(key).trimmed();
        if (code.isEmpty())
            continue;
        F(l, "PRODKEY").SetAsInteger(key);
        F(l, "PRODCODE").SetAsString(code);
        if (locKey > 0 && l.FindField(QStringLiteral("LOCKEY"))) {
            Detach quiet(l, {"LOCKEY"});
            F(l, "LOCKEY").SetAsInteger(locKey);
        }
        F(l, "QUANTITY").SetAsFloat(quantity);
        ++taken;
        if (several) {
            l.Post();
            l.Append();
        }
    }
    // After the last product an empty appended line remains and is dropped here. The state is
    // tested because an existing line in edit, when no key had a code, must not lose what was
    // typed in it.
    if (several && l.State() == DataSetState::Insert)
        l.Cancel();
    return taken;
}

// Works by record number, starting just after the current line: with five lines and the third
// current, records 4 and 5 are changed. An empty tax code is copied down too.
void TI_DataModule::ApplyTaxCodeBelow(TIvFamily &f) {
    DataSet &l = f.lines();
    if (!l.Active() || l.IsEmpty())
        return;
    if (l.IsEditing())
        l.Post();
    const QVariant tax = F(l, "TAX_CODE").Value();
    const int from = l.RecNo();
    for (int rec = from + 1; rec <= l.RecordCount(); ++rec) {
        l.SetRecNo(rec);
        l.Edit();
        F(l, "TAX_CODE").SetValue(tax);
        l.Post();
    }
    l.SetRecNo(from);
}

// The table is shared with ImportDocumentLines, so an export replaces whatever sheet was waiting
// there to be imported.
void TI_DataModule::ExportDocumentLines(TIvFamily &f) {
    DataSet &table = dmAccounts->MemTable;
    if (table.Active())
        table.Close();
    table.ClearFields();
    table.FieldDefs().clear();
    for (const QString &name : lineColumns())
        table.FieldDefs().append(MakeFieldDef(name,
                                              name == QLatin1String("PRODCODE")   ? FieldType::String
                                              : name == QLatin1String("PRODDESC") ? FieldType::String
                                                                                  : FieldType::Float,
                                              name == QLatin1String("PRODCODE")   ? 25
                                              : name == QLatin1String("PRODDESC") ? 100
                                                                                  : 0));
    // Created before the lines are looked at: a document whose lines are not open still gives a
    // table with its column names and no rows.
    table.CreateDataSet();
    DataSet &l = f.lines();
    if (!l.Active())
        return;
    KeepPosition keep(l);
    ControlsOff quiet(l);
    for (l.First(); !l.Eof(); l.Next())
        table.AppendRecord({S(l, "PRODCODE"), S(l, "PRODDESC"), N(l, "QUANTITY"), M(l, "PRICE"),
                            M(l, "amount"), M(l, "DISC_AMOUNT"), M(l, "netamount")});
}

// Returns the number of lines added. Rows with a blank code, an unknown code or an ASSEMBLED value
// other than 0 are passed over without a message, while a row that fails stops the whole import.
int TI_DataModule::ImportDocumentLines(TIvFamily &f, qint32 locKey, const QString &taxCode) {
    DataSet &table = dmAccounts->MemTable;
    if (!table.Active() || table.IsEmpty())
        return 0;
    TdmAccounts::RequireSheetColumns(table, {QStringLiteral("PRODCODE"), QStringLiteral("QUANTITY"),
                                             QStringLiteral("PRICE"), QStringLiteral("DISC_AMOUNT")});
    DataSet &l = f.lines();
    DataSet &p = shared_.productsL();
    int added = 0, row = 1;  // sheet row 1 holds the column names
    ControlsOff quiet(l);
    // Header and lines are covered together, and an exception leaves before keep() is called; the
    // words "Nothing was imported" rest on that.
    AllOrNothing whole({&f.master(), &l});
    for (table.First(); !table.Eof(); table.Next()) {
        // Counted before a row can be passed over, so the number in a message is that of the
        // sheet: the first data row is row 2.
        ++row;
        const QString code = S(table, "PRODCODE").trimmed();
        // Locate must stand before the ASSEMBLED test, which reads the row it found.
        if (code.isEmpty() || !p.Locate(QStringLiteral("PRODCODE1"), code) || I(p, "ASSEMBLED") != 0)
            continue;
        try {
            l.Append();
            F(l, "PRODKEY").SetAsInteger(I(p, "PRODKEY"));
            F(l, "PRODCODE").SetAsString(code);
            if (locKey > 0) {
                Detach off(l, {"LOCKEY"});
                F(l, "LOCKEY").SetAsInteger(locKey);
            }
            if (!taxCode.isEmpty())
                F(l, "TAX_CODE").SetAsString(taxCode);
            F(l, "QUANTITY").SetAsFloat(N(table, "QUANTITY"));
            F(l, "PRICE").SetAsCurrency(C(table, "PRICE"));
            F(l, "DISC_AMOUNT").SetAsCurrency(C(table, "DISC_AMOUNT"));
            l.Post();
        } catch (const SilentAbort &) {
            throw EMvException(
                QStringLiteral("Row %1 (%2) was refused.\nNothing was imported.").arg(row).arg(code));
        } catch (const std::exception &e) {
            // Code and error text go in with one arg call: Qt then fills both places in a single
            // pass, and a percent sign with a digit in the code is not taken for a place.
            throw EMvException(QStringLiteral("Row %1 (%2): %3\nNothing was imported.")
                                   .arg(row)
                                   .arg(code, exceptionText(e)));
        }
        ++added;
    }
    whole.keep();
    return added;
}

// ---- the purchase side
// --------------------------------------------------------------------------------------

int TI_DataModule::ChooseTranType(TIvFamily &family, int wanted) {
    // The result is the type in force afterwards: wanted when it could be set, otherwise the old
    // one. The type can change only on a header still being inserted that has neither lines nor
    // charges.
    DataSet &h = family.master();
    const int current = I(h, "TRAN_TYPE");
    const bool hasLines = family.lines().Active() && !family.lines().IsEmpty();
    const bool hasCharges = family.hasCharges() && family.charges().Active() && !family.charges().IsEmpty();
    if (wanted == current || hasLines || hasCharges || h.State() != DataSetState::Insert)
        return current;
    F(h, "TRAN_TYPE").SetAsInteger(wanted);
    return wanted;
}

namespace {

// The documents drawn from an order in an in-memory table (VCHTYPE, VCHNO, VCHDATE, AC_NAME, CURRENCY_CODE,
// AMOUNT): each query gives those columns for the order's key, bound as :K.
void fillDrawnDocuments(DataSet &target, const QStringList &queries, qint32 key) {
    if (target.Active())
        target.Close();
    target.ClearFields();
    target.FieldDefs().clear();
    // Same order as the columns of each query, because the rows are appended by position.
    target.FieldDefs() << MakeFieldDef(QStringLiteral("VCHTYPE"), FieldType::String, 3)
                       << MakeFieldDef(QStringLiteral("VCHNO"), FieldType::Integer)
                       << MakeFieldDef(QStringLiteral("VCHDATE"), FieldType::DateTime)
                       << MakeFieldDef(QStringLiteral("AC_NAME"), FieldType::String, 100)
                       << MakeFieldDef(QStringLiteral("CURRENCY_CODE"), FieldType::String, 4)
                       << MakeFieldDef(QStringLiteral("AMOUNT"), FieldType::Float);
    target.CreateDataSet();
    const QVariantHash bound{{QStringLiteral("K"), key}};
    // The queries run one after the other, so the rows of the first stand above those of the
    // second and each ORDER BY sorts its own part alone.
    for (const QString &sql : queries)
        for (const QVariantList &r : ivsql::rows(AcctDataConnection(), sql, bound)) target.AppendRecord(r);
    target.First();
}

}  // namespace

// The order is matched through the lines, so a purchase with three lines of it is listed once. The
// amount is that of the whole document, whatever share came from the order: 500 less 20 discount
// plus 35 charges shows 515.
void TI_DataModule::OpenDocumentsOfOrder(DataSet &target, qint32 poKey) {
    const QString purchases = QStringLiteral(
        "SELECT T.TRAN_ABBREV, M.PCHNO, M.PCHDATE, A.AC_NAME, M.CURRENCY_CODE, "
        "COALESCE(M.AMOUNT, 0) - COALESCE(M.DISC_AMOUNT, 0) + COALESCE(M.TOTCHARGEBC, 0) FROM I_PCHMAS M "
        "LEFT JOIN TRANCTRL T ON T.TRAN_CODE = M.TRAN_CODE "
        "LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE WHERE M.TRAN_STATUS = 'A' AND M.PCHKEY IN "
        "(SELECT D.PCHKEY FROM I_PCHDET D WHERE D.POKEY = :K) ORDER BY M.PCHNO");
    const QString received = QStringLiteral(
        "SELECT T.TRAN_ABBREV, M.GRVNO, M.GRVDATE, A.AC_NAME, M.CURRENCY_CODE, "
        "COALESCE(M.AMOUNT, 0) - COALESCE(M.DISC_AMOUNT, 0) FROM I_GRVMAS M "
        "LEFT JOIN TRANCTRL T ON T.TRAN_CODE = M.TRAN_CODE "
        "LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE WHERE M.TRAN_STATUS = 'A' AND M.GRVKEY IN "
        "(SELECT D.GRVKEY FROM I_GRVDET D WHERE D.POKEY = :K) ORDER BY M.GRVNO");
    fillDrawnDocuments(target, {purchases, received}, poKey);
}

void TI_DataModule::OpenDocumentsOfQuote(DataSet &target, qint32 quoteKey) {
    const QString invoices = QStringLiteral(
        "SELECT T.TRAN_ABBREV, M.INVNO, M.INVDATE, A.AC_NAME, M.CURRENCY_CODE, "
        "COALESCE(M.AMOUNT, 0) - COALESCE(M.DISC_AMOUNT, 0) + COALESCE(M.CHARGEAMOUNT, 0) FROM I_INVMAS M "
        "LEFT JOIN TRANCTRL T ON T.TRAN_CODE = M.TRAN_CODE "
        "LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE WHERE M.TRAN_STATUS = 'A' AND M.INVKEY IN "
        "(SELECT D.INVKEY FROM I_INVDET D WHERE D.QUOTEKEY = :K) ORDER BY M.INVDATE, M.INVNO");
    const QString deliveries = QStringLiteral(
        "SELECT T.TRAN_ABBREV, M.DONO, M.DODATE, A.AC_NAME, M.CURRENCY_CODE, "
        "COALESCE(M.AMOUNT, 0) - COALESCE(M.DISC_AMOUNT, 0) FROM I_DOMAS M "
        "LEFT JOIN TRANCTRL T ON T.TRAN_CODE = M.TRAN_CODE "
        "LEFT JOIN ACMASTER A ON A.AC_CODE = M.AC_CODE WHERE M.TRAN_STATUS = 'A' AND M.DOKEY IN "
        "(SELECT D.DOKEY FROM I_DODET D WHERE D.QUOTEKEY = :K) ORDER BY M.DODATE, M.DONO");
    fillDrawnDocuments(target, {invoices, deliveries}, quoteKey);
}

// The dataset is handed back closed with the new job bound, and the caller opens it. Rows of an
// earlier job go with the close.
DataSet &TI_DataModule::JobCostCentres(const QString &jobNo) {
    if (JobCentreL.cds.Active())
        JobCentreL.cds.Close();
    JobCentreL.sds.SetParam(QStringLiteral("JOB_NO"), jobNo);
    return JobCentreL.cds;
}

// Null means the product was not found. Otherwise the list is the lookup module's own dataset,
// tied to the PRODKEY of its product list in InitLists, so it is not the caller's to free.
DataSet *TI_DataModule::ProductLocations(qint32 prodKey) {
    if (!shared_.locateProduct(prodKey))
        return nullptr;
    return &shared_.lookups().cdsProdLocTransL;
}

// ---- the job pickers
// -----------------------------------------------------------------------------

TSearchQuery TI_DataModule::JobSearchSql(const QString &deptCode, bool openOnly) {
    // Without a department openOnly has no say: open jobs of all departments are listed, with
    // DEPTCODE as a third column.
    if (deptCode.trimmed().isEmpty())
        return QStringLiteral(
            "SELECT JOB_NO as Job_No,JOB_DESCRIPTION as Description, DEPTCODE FROM JOB_DEPT WHERE STATUS = "
            "'O'  ORDER BY JOB_NO");
    // The department is bound as a parameter, not joined into the text, and the cast gives it a
    // type of its own instead of the column's.
    return {QStringLiteral(
                "SELECT JOB_NO as Job_No,JOB_DESCRIPTION as Description FROM JOB_DEPT WHERE DEPTCODE = "
                "CAST(:DEPTCODE AS VARCHAR(60))") +
                (openOnly ? QStringLiteral(" AND STATUS = 'O' ") : QString()) +
                QStringLiteral(" ORDER BY JOB_NO"),
            {{QStringLiteral("DEPTCODE"), deptCode}}};
}
