// What the document screens ask of the module while a document is entered: products chosen in a search
// put into lines, a typed code, a tax code copied down, lines through the spreadsheet table and back, and
// the purchase side's own entry refusals and pickers.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/IvRules.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"

using namespace stock;

namespace {

class DocEntryTest : public IvModuleTest {
protected:
    DataSet &pch() { return iv().PurchaseDocs().cdsPchMas; }
    DataSet &pchLines() { return iv().PurchaseDocs().cdsPchDet; }
    void newPurchase() {
        iv().PurchaseDocs().NewPurchaseSide(iv().PurchaseDocs().famPch, 2);
        f(pch(), "AC_CODE").SetAsString(Supplier);
        f(pch(), "INVNO").SetAsString(QStringLiteral("S-%1").arg(nextKey_++));
    }
    QList<QVariantList> lineRows() {
        QList<QVariantList> rows;
        DataSet &l = pchLines();
        for (l.First(); !l.Eof(); l.Next())
            rows.append({f(l, "PRODKEY").AsInteger(), f(l, "PRODCODE").AsString(), f(l, "LOCKEY").AsInteger(),
                         n(l, "QUANTITY")});
        return rows;
    }
};

}  // namespace

// Three products chosen from a new empty line fill it and two more lines, each with its first code at the
// location given and the quantity asked, and no empty line is left; one product fills the current line.
TEST_F(DocEntryTest, ChosenProductsFillTheCurrentLineAndLinesAfterIt) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B")),
              c = addProduct(QStringLiteral("C"));
    newPurchase();
    pchLines().Append();
    EXPECT_EQ(iv().TakeChosenProducts(iv().PurchaseDocs().famPch, {a, b, c}, Loc2, 1), 3);
    EXPECT_EQ(pchLines().State(), DataSetState::Browse);
    EXPECT_EQ(lineRows(), (QList<QVariantList>{{a, QStringLiteral("A"), Loc2, 1.0},
                                               {b, QStringLiteral("B"), Loc2, 1.0},
                                               {c, QStringLiteral("C"), Loc2, 1.0}}));
    pchLines().Append();
    EXPECT_EQ(iv().TakeChosenProducts(iv().PurchaseDocs().famPch, {b}, Loc1, 0), 1);
    EXPECT_EQ(pchLines().State(), DataSetState::Insert);  // the user goes on with its quantity
    EXPECT_EQ(f(pchLines(), "PRODCODE").AsString(), QStringLiteral("B"));
    pchLines().Cancel();
    pch().Cancel();
}

// A typed code finds the product by its first code in any case; a kit or an assembly is refused where the
// screen says so; an unknown code finds nothing.
TEST_F(DocEntryTest, ATypedCodeFindsTheProductByItsFirstCode) {
    const int a = addProduct(QStringLiteral("ABC"));
    const int kit = addProduct(QStringLiteral("KIT"), 2);
    EXPECT_EQ(iv().ProductOfTypedCode(QStringLiteral(" abc "), true), a);
    EXPECT_EQ(iv().ProductOfTypedCode(QStringLiteral("NONE"), true), 0);
    EXPECT_EQ(iv().ProductOfTypedCode(QStringLiteral("KIT"), false), kit);
    EXPECT_EQ(errorOf([&] { iv().ProductOfTypedCode(QStringLiteral("KIT"), true); }),
              QStringLiteral("Cannot select kit or assembled item"));
}

// The lines go out to the spreadsheet table and come back as new lines; rows of an unknown code or of an
// assembled product are passed over without a word. The tax code of one line is copied to those below it.
TEST_F(DocEntryTest, LinesGoToTheSpreadsheetAndComeBack) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    addProduct(QStringLiteral("ASM"), 3);
    addTax(QStringLiteral("VAT"), 5);
    newPurchase();
    pchLines().Append();
    iv().TakeChosenProducts(iv().PurchaseDocs().famPch, {a, b}, Loc1, 2);
    pchLines().First();
    pchLines().Edit();
    f(pchLines(), "PRICE").SetAsFloat(10);
    f(pchLines(), "DISC_AMOUNT").SetAsFloat(5);
    pchLines().Post();
    pchLines().Next();
    pchLines().Edit();
    f(pchLines(), "QUANTITY").SetAsFloat(3);
    f(pchLines(), "PRICE").SetAsFloat(4);
    pchLines().Post();
    iv().ExportDocumentLines(iv().PurchaseDocs().famPch);
    DataSet &table = accounts->MemTable;
    ASSERT_EQ(table.RecordCount(), 2);
    table.First();
    EXPECT_EQ(f(table, "PRODCODE").AsString(), QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(n(table, "AMOUNT"), 20);
    EXPECT_DOUBLE_EQ(n(table, "NETAMOUNT"), 15);
    table.AppendRecord({QStringLiteral("NONE"), QString(), 1.0, 1.0});
    table.AppendRecord({QStringLiteral("ASM"), QString(), 1.0, 1.0});
    pch().Cancel();
    pch().CancelUpdates();

    newPurchase();
    EXPECT_EQ(iv().ImportDocumentLines(iv().PurchaseDocs().famPch, Loc2, QStringLiteral("VAT")), 2);
    EXPECT_EQ(lineRows(), (QList<QVariantList>{{a, QStringLiteral("A"), Loc2, 2.0},
                                               {b, QStringLiteral("B"), Loc2, 3.0}}));
    pchLines().First();
    EXPECT_DOUBLE_EQ(n(pchLines(), "DISC_AMOUNT"), 5);
    EXPECT_DOUBLE_EQ(n(pch(), "AMOUNT"), 27);

    pchLines().Edit();
    f(pchLines(), "TAX_CODE").SetAsString(QStringLiteral("N/A"));
    pchLines().Post();
    iv().ApplyTaxCodeBelow(iv().PurchaseDocs().famPch);
    pchLines().Last();
    EXPECT_EQ(f(pchLines(), "TAX_CODE").AsString(), QStringLiteral("N/A"));
    pch().Cancel();
    pch().CancelUpdates();
}

// A sheet is taken whole or not at all, on every document that imports lines: a sheet that lacks a column
// the import reads is refused naming it, and a row refused by a line rule leaves the document's lines and
// totals as they were before the import, naming the row.
TEST_F(DocEntryTest, ASheetIsImportedWholeOrNotAtAll) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    opening(a, Loc1, 50, 2);
    opening(b, Loc1, 50, 2);
    DataSet &table = accounts->MemTable;
    const auto sheet = [&table](bool withDiscount, const QList<QVariantList> &rows) {
        table.Close();
        table.ClearFields();
        table.FieldDefs().clear();
        table.FieldDefs() << MakeFieldDef(QStringLiteral("PRODCODE"), FieldType::String, 25)
                          << MakeFieldDef(QStringLiteral("QUANTITY"), FieldType::Float)
                          << MakeFieldDef(QStringLiteral("PRICE"), FieldType::Float);
        if (withDiscount)
            table.FieldDefs() << MakeFieldDef(QStringLiteral("DISC_AMOUNT"), FieldType::Float);
        table.CreateDataSet();
        for (const QVariantList &r : rows) table.AppendRecord(r);
    };
    TI_DataModule &m = iv();
    struct Case {
        const char *name;
        TIvFamily *family;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"stock issue", &m.SalesDocs().famInv, [&m] { m.SalesDocs().NewInvoiceDocument(20); }},
        {"job card", &m.SalesDocs().famInv, [&m] { m.SalesDocs().NewJobCard(); }},
        {"purchase", &m.PurchaseDocs().famPch, [this] { newPurchase(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        DataSet &h = c.family->master(), &l = c.family->lines();
        line(l, a, 1, 3);
        const double amount = n(h, "AMOUNT");
        sheet(false, {{QStringLiteral("A"), 2.0, 3.0}, {QStringLiteral("B"), 1.0, 4.0}});
        EXPECT_EQ(errorOf([&] { m.ImportDocumentLines(*c.family, Loc1); }),
                  QStringLiteral("The sheet has no column \"DISC_AMOUNT\". Nothing was imported."));
        EXPECT_EQ(l.RecordCount(), 1);
        sheet(true, {{QStringLiteral("A"), 2.0, 3.0, 0.0}, {QStringLiteral("B"), -1.0, 4.0, 0.0}});
        EXPECT_EQ(errorOf([&] { m.ImportDocumentLines(*c.family, Loc1); }),
                  QStringLiteral("Row 3 (B): Negative Quantity is not allowed.\nNothing was imported."));
        EXPECT_EQ(l.RecordCount(), 1);
        EXPECT_EQ(l.State(), DataSetState::Browse);
        EXPECT_DOUBLE_EQ(n(h, "AMOUNT"), amount);
        sheet(true, {{QStringLiteral("A"), 2.0, 3.0, 0.0}, {QStringLiteral("B"), 1.0, 4.0, 1.0}});
        EXPECT_EQ(m.ImportDocumentLines(*c.family, Loc1), 2);
        EXPECT_EQ(l.RecordCount(), 3);
        h.Cancel();
        h.CancelUpdates();
        l.CancelUpdates();
    }
}

// The order screens' families keep the same rule: a charge line fixes the type, either way.
TEST_F(DocEntryTest, AChargeLineFixesTheTypeOfADeliveryOrderOrQuotation) {
    TI_DataModule &m = iv();
    for (const auto &[family, code] :
         {std::pair{&m.OrderDocs().famDo, 32}, std::pair{&m.OrderDocs().famQuote, 30}}) {
        m.Shared().NewDocument(*family, code);
        EXPECT_EQ(m.ChooseTranType(*family, 1), 1) << code;
        DataSet &c = family->charges();
        c.Append();
        f(c, "CHARGEKEY").SetAsInteger(1);
        f(c, "AMOUNT").SetAsFloat(5);
        c.Post();
        EXPECT_EQ(m.ChooseTranType(*family, 0), 1) << code;
        EXPECT_EQ(f(family->master(), "TRAN_TYPE").AsInteger(), 1) << code;
        m.Shared().CloseDocument(*family);
    }
}

// Items or services only while a new purchase has neither lines nor charges; the only line taken from an
// order is not deleted; a return's purchase must be chosen and not cancelled.
TEST_F(DocEntryTest, PurchaseSideEntryRefusals) {
    const int a = addProduct(QStringLiteral("A"));
    newPurchase();
    EXPECT_EQ(iv().ChooseTranType(iv().PurchaseDocs().famPch, 1), 1);
    EXPECT_EQ(iv().ChooseTranType(iv().PurchaseDocs().famPch, 0), 0);
    line(pchLines(), a, 1, 10);
    EXPECT_EQ(iv().ChooseTranType(iv().PurchaseDocs().famPch, 1), 0);  // lines exist: items it stays
    iv().PurchaseDocs().CheckPurchaseLineDelete();                     // not from an order
    pchLines().Edit();
    ivrules::putQuiet(pchLines(), "POKEY", 5);
    pchLines().Post();
    EXPECT_EQ(
        errorOf([&] { iv().PurchaseDocs().CheckPurchaseLineDelete(); }),
        QStringLiteral("Deleting all items downloaded from PO not allowed!, Change the quantity to Zero"));
    pch().Cancel();
    pch().CancelUpdates();

    const int bought = post(Doc{2, 0, QDate(2026, 2, 1), {Line{a, 2, 5}}});
    const int cancelled = post(Doc{2, 0, QDate(2026, 2, 1), {Line{a, 2, 5}}, QStringLiteral("C")});
    iv().PurchaseDocs().NewPurchaseSide(iv().PurchaseDocs().famPR, 10);
    EXPECT_EQ(errorOf([&] { iv().PurchaseDocs().CheckPurchaseForReturn(); }),
              QStringLiteral("Select Purchase No. and continue."));
    iv().PurchaseDocs().TakePurchaseForReturn(cancelled, Supplier);
    EXPECT_EQ(errorOf([&] { iv().PurchaseDocs().CheckPurchaseForReturn(); }),
              QStringLiteral("Selected Purchase entry already cancelled."));
    iv().PurchaseDocs().TakePurchaseForReturn(bought, Supplier);
    EXPECT_EQ(errorOf([&] { iv().PurchaseDocs().CheckPurchaseForReturn(); }), QString());
    EXPECT_EQ(f(iv().PurchaseDocs().cdsPRMas, "AC_CODE").AsString(), Supplier);
    iv().PurchaseDocs().cdsPRMas.Cancel();
}

// The consignment pick offers the year's consignments that have no costing; a costing saved without a
// consignment number does not hide the others.
TEST_F(DocEntryTest, TheConsignmentPickOffersConsignmentsWithoutCosting) {
    const int a = addProduct(QStringLiteral("A"));
    Doc p1{2, 0, QDate(2026, 2, 1), {Line{a, 1, 5}}};
    p1.consNo = QStringLiteral("7");
    Doc p2 = p1;
    p2.consNo = QStringLiteral("8");
    post(p1);
    post(p2);
    exec(QStringLiteral("INSERT INTO I_COST (COSTKEY, FIN_YR_CODE, CONSNO) VALUES (1, 1, '7')"));
    exec(QStringLiteral("INSERT INTO I_COST (COSTKEY, FIN_YR_CODE, CONSNO) VALUES (2, 1, NULL)"));
    const QList<QVariantList> offered =
        ivsql::rows(AcctDataConnection(), TIvPurchaseDocs::ConsignmentPickSql(1));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.at(0).at(0).toString().trimmed(), QStringLiteral("8"));
}

// The job search of a line's department binds the department, quote and all: it lists that department's
// jobs (the open ones when asked), and without a department every open job with its own.
TEST_F(DocEntryTest, TheJobSearchListsTheJobsOfTheLinesDepartment) {
    for (const char *row : {"'O''Neil', 'J1', 'O'", "'O''Neil', 'J2', 'C'", "'ONeil', 'J3', 'O'"})
        exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES (") +
             QString::fromLatin1(row) + QLatin1Char(')'));
    const auto jobs = [](const QString &dept, bool openOnly) {
        const TSearchQuery q = TI_DataModule::JobSearchSql(dept, openOnly);
        QStringList out;
        for (const QVariantList &r : ivsql::rows(AcctDataConnection(), q.text, q.values))
            out << r.value(0).toString().trimmed();
        return out;
    };
    EXPECT_EQ(jobs(QStringLiteral("O'Neil"), false), (QStringList{"J1", "J2"}));
    EXPECT_EQ(jobs(QStringLiteral("O'Neil"), true), QStringList{"J1"});
    EXPECT_EQ(jobs(QString(), true), (QStringList{"J1", "J3"}));
    EXPECT_TRUE(jobs(QStringLiteral("x' OR 'a'='a"), false).isEmpty());
}

// An account created elsewhere after the session read its account list is taken by a purchase line and a
// delivery return at once; a code that is nowhere is still refused.
TEST_F(DocEntryTest, AnAccountCreatedAfterTheListWasReadIsTaken) {
    newPurchase();
    ASSERT_TRUE(dmAccounts->cdsAcmasterL.Active());
    for (const char *code : {"12030078", "52010078"})
        exec(
            QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, "
                           "ACTIVEACC) VALUES ('%1', 'NEW %1', '%2', 'N', 'N', 1)")
                .arg(QLatin1String(code), QString::fromLatin1(code).left(4)));
    pchLines().Append();
    EXPECT_EQ(errorOf([&] { f(pchLines(), "AC_CODE").SetAsString(QStringLiteral("52010078")); }), QString());
    EXPECT_EQ(errorOf([&] { f(pchLines(), "AC_CODE").SetAsString(QStringLiteral("52019999")); }),
              QStringLiteral("A/c Code does not exist."));
    pchLines().Cancel();
    pch().Cancel();
    iv().OrderDocs().NewDeliveryReturn();
    EXPECT_EQ(
        errorOf([&] { f(iv().OrderDocs().cdsDORetMas, "AC_CODE").SetAsString(QStringLiteral("12030078")); }),
        QString());
    EXPECT_EQ(
        errorOf([&] { f(iv().OrderDocs().cdsDORetMas, "AC_CODE").SetAsString(QStringLiteral("12039999")); }),
        QStringLiteral("A/c Code not found."));
}

// A product's cost centre goes with it onto the lines that carry one and shows by its code; the lines
// of an order, which carry none, take the same product and calculate as before.
TEST_F(DocEntryTest, TheCostCentreShowsOnTheLinesThatCarryOne) {
    exec(QStringLiteral(
        "INSERT INTO CCENTRE (CCKEY, CCCODE, CCDESC, CTYPE) VALUES (7, 'WS', 'Workshop', 'I')"));
    const int a = addProduct(QStringLiteral("A"));
    exec(QStringLiteral("UPDATE I_PRODUCT SET CCKEY = 7 WHERE PRODKEY = :P"), {{QStringLiteral("P"), a}});
    opening(a, Loc1, 10, 2);
    ReopenDataSet(accounts->cdsCCentreL);
    newInvoice();
    addInvLine(a, 1, Pcs, 5);
    EXPECT_EQ(f(iv().SalesDocs().cdsInvDet, "cccode").AsString(), QStringLiteral("WS"));
    iv().SalesDocs().cdsInvMas.Cancel();
    iv().Shared().NewDocument(iv().PurchaseDocs().famPo, 35);
    f(iv().PurchaseDocs().cdsPoMas, "AC_CODE").SetAsString(Supplier);
    line(iv().PurchaseDocs().cdsPoDet, a, 3, 4);
    EXPECT_EQ(iv().PurchaseDocs().cdsPoDet.FindField(QStringLiteral("cccode")), nullptr);
    EXPECT_DOUBLE_EQ(n(iv().PurchaseDocs().cdsPoDet, "amount"), 12);
    iv().PurchaseDocs().cdsPoMas.Cancel();
}
