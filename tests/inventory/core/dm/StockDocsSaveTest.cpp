// The saves of transfers, adjustments and assemblies through the inventory data module: stock, cost and
// ledger across save, edit, cancel and posting again; the refusals and a posting that fails half way.
#include "IvModuleFixture.h"

#include "inventory/core/IvStockDocs.h"

#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"

using namespace stock;

namespace {

// Shortcuts to the header and line datasets of the three stock documents and to the rows an
// assembly issues. The helpers enter data through the datasets, so the field and post rules run as
// they do for a user, and the tests then compare stock, vouchers and log in the database.
class StockDocsSaveTest : public IvModuleTest {
protected:
    // The account stored here as LPOAC_CODE is the one a new adjustment takes as its AC_CODE,
    // which the ledger checks below rely on.
    void SetUp() override {
        IvModuleTest::SetUp();
        setting(QStringLiteral("LPOAC_CODE"), AdjustAc);
    }
    TIvStockDocs &docs() { return iv().StockDocs(); }
    DataSet &tr() { return docs().cdsTrMas; }
    DataSet &trl() { return docs().cdsTrDet; }
    DataSet &adj() { return docs().cdsAdjMas; }
    DataSet &adjl() { return docs().cdsAdjDet; }
    DataSet &as() { return docs().cdsAsmMas; }
    DataSet &asl() { return docs().cdsAsmDet; }
    DataSet &items() { return docs().cdsAsmItems; }

    // The log rows of a document: type, item total, previous item total, net amount, account, remarks.
    QList<QVariantList> log(int code, int key) {
        // Reads in a transaction of its own, in the order of SLKEY, so that row 0 is the insert
        // and later actions follow. The codes used in this file are 40 for transfers, 41 for
        // adjustments and 42 for assemblies.
        DbTransaction t(db);
        DbStatement st(t,
                       QStringLiteral("SELECT TRAN_TYPE, ITEM_TOTAL, PREV_ITEM_TOTAL, NET_AMOUNT, HAC_CODE, "
                                      "REMARKS FROM TRANSLOG WHERE TRAN_CODE = :C AND TRAN_NO = :K "
                                      "ORDER BY SLKEY"));
        st.setParam(QStringLiteral("C"), code);
        st.setParam(QStringLiteral("K"), key);
        st.execute();
        return st.fetchAll();
    }
    // The highest voucher number of a document type in year 1, or 0 when there is none. Compared
    // before and after an action, it shows whether a number was taken.
    double counter(int code) {
        return num(QStringLiteral(
                       "SELECT COALESCE(MAX(VR_NO), 0) FROM TRANNO WHERE TRAN_CODE = :C AND FIN_YR_CODE = 1"),
                   {{QStringLiteral("C"), code}});
    }

    // Sets both locations explicitly, the source first. Equal locations are refused when the
    // destination is set, so callers must pass two different ones.
    void newTransfer(int from = Loc1, int to = Loc2) {
        docs().NewTransfer();
        f(tr(), "FLOCKEY").SetAsInteger(from);
        f(tr(), "TLOCKEY").SetAsInteger(to);
    }
    void addTrLine(int prod, double qty) {
        trl().Append();
        f(trl(), "PRODKEY").SetAsInteger(prod);
        f(trl(), "QUANTITY").SetAsFloat(qty);
        trl().Post();
    }
    // If the quantity is refused, the exception leaves before the post and the line stays in edit.
    // The caller then has to cancel it or set another value.
    void setFirstLineQty(DataSet &lines, double qty) {
        lines.First();
        lines.Edit();
        f(lines, "QUANTITY").SetAsFloat(qty);
        lines.Post();
    }
    // The quantity is the signed difference, not the new stock. It is set last because its rule
    // checks the stock of the product at the location, and both must be known by then.
    void addAdjLine(int prod, double diff, int loc = Loc1) {
        adjl().Append();
        f(adjl(), "PRODKEY").SetAsInteger(prod);
        f(adjl(), "PRODCODE").SetAsString(iv().Shared().GetProdCodeFromProdKey(prod));
        f(adjl(), "LOCKEY").SetAsInteger(loc);
        f(adjl(), "QUANTITY").SetAsFloat(diff);
        adjl().Post();
    }
    // Enters the product to be assembled, not its components: those come from its bill when the
    // issued rows are built.
    void addAsmLine(int prod, double qty, int loc = Loc1) {
        asl().Append();
        f(asl(), "PRODKEY").SetAsInteger(prod);
        f(asl(), "LOCKEY").SetAsInteger(loc);
        f(asl(), "QUANTITY").SetAsFloat(qty);
        asl().Post();
    }
    // The issued rows in view as (SUBKEY, product, quantity).
    QList<std::tuple<int, int, double>> issued() {
        // Walks the dataset from the first row and leaves the cursor at the end. It sees the rows
        // as the dataset holds them now, saved or not.
        QList<std::tuple<int, int, double>> out;
        for (items().First(); !items().Eof(); items().Next())
            out.append({f(items(), "SUBKEY").AsInteger(), f(items(), "PRODKEY").AsInteger(),
                        n(items(), "QUANTITY")});
        return out;
    }
};

}  // namespace

// ---- transfer --------------------------------------------------------------------------------------------

TEST_F(StockDocsSaveTest, ATransferMovesStockAtAverageCostThroughEditAndCancelAndPostsNoVoucher) {
    const int p = addProduct(QStringLiteral("TRF"));
    opening(p, Loc1, 10, 5);
    const double before = counter(40);
    newTransfer();
    addTrLine(p, 4);
    // A transfer is valued at cost: 4 x 5.
    EXPECT_DOUBLE_EQ(n(tr(), "AMOUNT"), 20);
    const TIvSaveResult r = docs().SaveTransfer();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(r.number, before + 1);
    // The save asked one question, and the fixture answers yes unless answerYes is turned off.
    EXPECT_EQ(shown,
              QStringList{QStringLiteral("Please verify location and items are entered correctly.Confirm?")});
    EXPECT_EQ(stockAt(p, Loc1), 6);
    EXPECT_EQ(stockAt(p, Loc2), 4);
    EXPECT_DOUBLE_EQ(avgCost(p), 5);

    // Raised to what the source held before the transfer: its own earlier move counts as available.
    setting(QStringLiteral("NSTOCK"), 0);
    // The setting is changed in the database, so the module's settings dataset has to be reopened
    // before the stock rule sees it.
    ReopenDataSet(iv().cdsInvSettings);
    setFirstLineQty(trl(), 10);
    ASSERT_TRUE(docs().SaveTransfer().saved());
    // The source holds 6 and this transfer already took 4, so 10 can go. Without counting the 4
    // back, the edit would be refused.
    EXPECT_EQ(stockAt(p, Loc1), 0);
    EXPECT_EQ(stockAt(p, Loc2), 10);
    EXPECT_TRUE(
        errorOf([&] {
            setFirstLineQty(trl(), 11);
        }).startsWith(QStringLiteral("Sorry! Maximum possible issues from this location is only 10")));
    // The refused 11 left both line and header in edit; they are dropped so that the cancellation
    // starts from the saved document.
    trl().Cancel();
    tr().Cancel();

    ASSERT_TRUE(docs().CancelTransfer().saved());
    EXPECT_EQ(f(tr(), "TRAN_STATUS").AsString(), QStringLiteral("C"));
    EXPECT_EQ(stockAt(p, Loc1), 10);
    EXPECT_EQ(stockAt(p, Loc2), 0);
    // Cancelling twice is stopped with an outcome and not an exception, while editing a cancelled
    // transfer raises an error.
    EXPECT_EQ(docs().CancelTransfer().outcome, TIvSaveResult::Outcome::Stopped);
    EXPECT_FALSE(errorOf([&] { tr().Edit(); }).isEmpty());

    // A transfer writes no voucher header, since the goods change place and not value. Its trace
    // is the log, with one row for each action that went through; the refused edit and the second
    // cancellation left none.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 40")), 0);
    const QList<QVariantList> rows = log(40, r.key);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Insert"));
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), 20);
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("Edit"));
    // The edited total is 10 x 5 = 50, and the row also keeps the 20 that it replaced.
    EXPECT_DOUBLE_EQ(rows[1][1].toDouble(), 50);
    EXPECT_DOUBLE_EQ(rows[1][2].toDouble(), 20);
    EXPECT_EQ(rows[2][0].toString(), QStringLiteral("Cancel"));
    for (const QVariantList &row : rows) {
        // No ledger account is involved, so the account column stays empty.
        EXPECT_TRUE(row[4].toString().isEmpty());
        EXPECT_TRUE(row[5].toString().endsWith(QStringLiteral("STF"))) << row[5].toString().toStdString();
    }
}

TEST_F(StockDocsSaveTest, ATransferIsRefusedBeforeAnythingIsWritten) {
    const int p = addProduct(QStringLiteral("TRF"));
    opening(p, Loc1, 10, 5);
    struct Case {
        const char *field;
        QVariant value;
        QString message;
    };
    // One required header field is emptied in each round, with the message the save must give for
    // it.
    for (const Case &c : {Case{"TRDATE", QVariant(), QStringLiteral("Date cannot be empty.")},
                          Case{"FLOCKEY", QVariant(), QStringLiteral("From location cannot be empty.")},
                          Case{"TLOCKEY", QVariant(), QStringLiteral("To location cannot be empty.")}}) {
        SCOPED_TRACE(c.field);
        newTransfer();
        {
            Field &cleared = f(tr(), c.field);
            // The field's own rule is suspended while it is emptied, so that the refusal comes
            // from the save. The block ends the suspension before the save runs.
            EventSuspend<decltype(cleared.OnValidate)> noRule(cleared.OnValidate);
            cleared.Clear();
        }
        EXPECT_EQ(errorOf([&] { docs().SaveTransfer(); }), c.message);
        // Drops the refused entry so that the next round starts with a new transfer.
        tr().Cancel();
    }
    newTransfer();
    // Equal locations are refused as soon as the field is set, without waiting for the save.
    EXPECT_EQ(errorOf([&] { f(tr(), "TLOCKEY").SetAsInteger(Loc1); }),
              QStringLiteral("Source and Destination should not be the same."));
    f(tr(), "TLOCKEY").SetAsInteger(Loc2);
    addTrLine(p, 4);
    // The user does not confirm the locations: nothing is written and the entry stays.
    answerYes = false;
    EXPECT_EQ(docs().SaveTransfer().outcome, TIvSaveResult::Outcome::Stopped);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_TRMAS")), 0);
    // The header is still in insert and the line is still there, so the user can correct the
    // locations and save again.
    EXPECT_EQ(tr().State(), DataSetState::Insert);
    EXPECT_EQ(trl().RecordCount(), 1);
    EXPECT_EQ(stockAt(p, Loc1), 10);
}

// Each line's check sees that line alone and the header as it stood: the save sees the whole document.
TEST_F(StockDocsSaveTest, LinesThatTogetherTakeMoreThanALocationHoldsAreRefusedAtTheSave) {
    setting(QStringLiteral("NSTOCK"), 0);
    ReopenDataSet(iv().cdsInvSettings);
    const int p = addProduct(QStringLiteral("TWO"));
    opening(p, Loc1, 10, 5);
    // Checks the message together with the stock of both locations: a refused save must have moved
    // nothing, whichever document it was.
    const auto refused = [&](const QString &message) {
        EXPECT_TRUE(message.startsWith(QStringLiteral("Insufficient Stock for TWO in Location ")))
            << message.toStdString();
        EXPECT_EQ(stockAt(p, Loc1), 10);
        EXPECT_EQ(stockAt(p, Loc2), 0);
    };

    // transfer: two lines of one product; then a source changed after its lines were checked
    newTransfer();
    addTrLine(p, 6);
    // Each line of 6 fits into the 10 in stock, so both post; together they need 12 and the save
    // refuses them.
    addTrLine(p, 6);
    refused(errorOf([&] { docs().SaveTransfer(); }));
    EXPECT_EQ(tr().State(), DataSetState::Insert);
    // With 4 and 6 the lines fit the first location exactly, so the next refusal can come only
    // from the changed source.
    setFirstLineQty(trl(), 4);
    // The destination is emptied before the source changes, so that the swap does not pass through
    // two equal locations.
    f(tr(), "TLOCKEY").Clear();
    f(tr(), "FLOCKEY").SetAsInteger(Loc2);
    f(tr(), "TLOCKEY").SetAsInteger(Loc1);
    // The lines were checked against the first location; the source is now the second, which holds
    // nothing.
    refused(errorOf([&] { docs().SaveTransfer(); }));
    f(tr(), "TLOCKEY").Clear();
    f(tr(), "FLOCKEY").SetAsInteger(Loc1);
    f(tr(), "TLOCKEY").SetAsInteger(Loc2);
    const TIvSaveResult r = docs().SaveTransfer();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(stockAt(p, Loc1), 0);
    // an edit counts back what the transfer took: a second line of the product passes
    setFirstLineQty(trl(), 3);
    ASSERT_TRUE(docs().SaveTransfer().saved());
    EXPECT_EQ(stockAt(p, Loc1), 1);
    ASSERT_TRUE(docs().CancelTransfer().saved());

    // adjustment: a line moved to a location without the stock after its quantity was checked
    docs().NewAdjustment();
    addAdjLine(p, -6);
    // The quantity was accepted where 10 are in stock. Changing just the location does not stop
    // the line from posting, so the save has to find the shortage.
    adjl().Edit();
    f(adjl(), "LOCKEY").SetAsInteger(Loc2);
    adjl().Post();
    refused(errorOf([&] { docs().SaveAdjustment(); }));
    adjl().Edit();
    f(adjl(), "LOCKEY").SetAsInteger(Loc1);
    adjl().Post();
    ASSERT_TRUE(docs().SaveAdjustment().saved());
    // The cancelled transfer had given back its stock: 10 - 6 = 4.
    EXPECT_EQ(stockAt(p, Loc1), 4);
}

// ---- adjustment ------------------------------------------------------------------------------------------

TEST_F(StockDocsSaveTest, AnAdjustmentPostsItsDifferenceToTheLedgerAndAnEditReusesWhatItTook) {
    setting(QStringLiteral("NSTOCK"), 0);
    const int p = addProduct(QStringLiteral("ADJ"));
    opening(p, Loc1, 10, 4);
    docs().NewAdjustment();
    EXPECT_EQ(f(adj(), "AC_CODE").AsString(), AdjustAc);
    addAdjLine(p, -3);
    adjl().Append();  // a line left without a product is dropped
    const TIvSaveResult r = docs().SaveAdjustment();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(adjl().RecordCount(), 1);
    EXPECT_EQ(stockAt(p, Loc1), 7);
    // In these figures a credit is negative: 3 pieces at 4 leave the inventory account and the
    // same 12 is debited to the adjustment account.
    EXPECT_DOUBLE_EQ(voucherLines(41, r.number, Inventory), -12);
    EXPECT_DOUBLE_EQ(voucherLines(41, r.number, AdjustAc), 12);
    EXPECT_DOUBLE_EQ(n(adjl(), "COST"), 4);
    EXPECT_DOUBLE_EQ(n(adjl(), "ADJQUANTITY"), 7);  // the new stock, for the printout

    // Down to 1 on an edit: the 3 it took are there to take again; beyond what the location held, refused.
    adjl().First();
    adjl().Edit();
    // The location holds 7 and the saved line took 3, so at most 10 can go: 11 is refused and 9
    // passes. The line stays in edit after the refusal, so the second value is set without another
    // Edit.
    const QString refused = errorOf([&] { f(adjl(), "QUANTITY").SetAsFloat(-11); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Insufficient Stock for ADJ in Location")))
        << refused.toStdString();
    f(adjl(), "QUANTITY").SetAsFloat(-9);
    adjl().Post();
    ASSERT_TRUE(docs().SaveAdjustment().saved());
    EXPECT_EQ(stockAt(p, Loc1), 1);
    EXPECT_DOUBLE_EQ(n(adjl(), "ADJQUANTITY"), 1);  // what it took before is not taken twice
    // The voucher is rewritten with the new total, 9 x 4 = 36, not added to. The account's balance
    // confirms it: both vouchers together would give 48.
    EXPECT_DOUBLE_EQ(voucherLines(41, r.number, Inventory), -36);
    EXPECT_DOUBLE_EQ(balance(AdjustAc), 36);

    // Up: the inventory account is debited.
    setFirstLineQty(adjl(), 5);
    ASSERT_TRUE(docs().SaveAdjustment().saved());
    EXPECT_EQ(stockAt(p, Loc1), 15);
    EXPECT_DOUBLE_EQ(n(adjl(), "ADJQUANTITY"), 15);
    EXPECT_DOUBLE_EQ(voucherLines(41, r.number, Inventory), 20);
    EXPECT_DOUBLE_EQ(voucherLines(41, r.number, AdjustAc), -20);

    const QList<QVariantList> rows = log(41, r.key);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Insert"));
    EXPECT_DOUBLE_EQ(rows[0][1].toDouble(), -12);
    EXPECT_DOUBLE_EQ(rows[1][1].toDouble(), -36);
    // An edit is logged with the total before it, so the rows form a chain: -12, then -36 in place
    // of -12.
    EXPECT_DOUBLE_EQ(rows[1][2].toDouble(), -12);
    for (const QVariantList &row : rows) {
        EXPECT_DOUBLE_EQ(row[3].toDouble(), 0);
        // Unlike a transfer, an adjustment has a ledger account, and each of its log rows names
        // it.
        EXPECT_EQ(row[4].toString(), AdjustAc);
    }
}

// The cost is of one base unit: a line in a bigger unit is worth its quantity in base units at that cost,
// on the line, in the document's total and its log as in the ledger.
TEST_F(StockDocsSaveTest, ALineInABiggerUnitIsValuedAtItsBaseQuantity) {
    const int p = addProduct(QStringLiteral("DZ"));
    opening(p, Loc1, 48, 2);

    docs().NewAdjustment();
    adjl().Append();
    f(adjl(), "PRODKEY").SetAsInteger(p);
    f(adjl(), "PRODCODE").SetAsString(QStringLiteral("DZ"));
    f(adjl(), "LOCKEY").SetAsInteger(Loc1);
    // The unit is set before the quantity, so that the -1 is read as one dozen and not one piece.
    f(adjl(), "UNITKEY").SetAsInteger(Dozen);
    f(adjl(), "QUANTITY").SetAsFloat(-1);
    adjl().Post();
    // One dozen is 12 pieces at 2 each, hence -24. Pricing the entered quantity directly would
    // give -2.
    EXPECT_DOUBLE_EQ(n(adjl(), "acprice"), -24);
    EXPECT_DOUBLE_EQ(n(adj(), "TOTALVALUE"), -24);
    EXPECT_DOUBLE_EQ(n(adjl(), "ADJQUANTITY"), 3);  // 48 pieces are 4 dozen, less one
    const TIvSaveResult a = docs().SaveAdjustment();
    ASSERT_TRUE(a.saved()) << a.message.toStdString();
    // Stock is kept in pieces: 48 - 12 = 36. The line's ADJQUANTITY, in contrast, is in the line's
    // own unit.
    EXPECT_EQ(stockAt(p, Loc1), 36);
    EXPECT_DOUBLE_EQ(voucherLines(41, a.number, AdjustAc), 24);
    EXPECT_DOUBLE_EQ(n(adjl(), "acprice"), -24);
    EXPECT_DOUBLE_EQ(log(41, a.key).value(0).value(1).toDouble(), -24);

    newTransfer();
    trl().Append();
    f(trl(), "PRODKEY").SetAsInteger(p);
    f(trl(), "UNITKEY").SetAsInteger(Dozen);
    f(trl(), "QUANTITY").SetAsFloat(2);
    trl().Post();
    // Two dozen are 24 pieces, worth 48 at cost 2.
    EXPECT_DOUBLE_EQ(n(trl(), "amount"), 48);
    EXPECT_DOUBLE_EQ(n(tr(), "AMOUNT"), 48);
    const TIvSaveResult t = docs().SaveTransfer();
    ASSERT_TRUE(t.saved()) << t.message.toStdString();
    EXPECT_EQ(stockAt(p, Loc2), 24);
    EXPECT_DOUBLE_EQ(log(40, t.key).value(0).value(1).toDouble(), 48);
}

// A line's value is money: the quantity times the cost as the figures are written, rounded once. As
// doubles, 1 x 1.005 rounded to 1.00 and three lines of 0.1 summed to 0.30000000000000004.
TEST_F(StockDocsSaveTest, LineValuesAndTotalsAreExactMoney) {
    // The expected figures below hold only for a base currency with two decimals, so the test
    // stops here if that differs.
    ASSERT_EQ(dmAccounts->AC_BaseCurrencyDecimals(), 2);
    const int half = addProduct(QStringLiteral("HALF")), tenth = addProduct(QStringLiteral("TENTH"));
    opening(half, Loc1, 10, 1.005);
    opening(tenth, Loc1, 10, 0.1);

    docs().NewAdjustment();
    addAdjLine(half, -1);
    // The scaled value counts ten-thousandths, so -10100 is -1.01: the cost 1.005 is rounded up,
    // and not down to 1.00.
    EXPECT_EQ(f(adjl(), "acprice").AsCurrency(), Currency::fromScaled(-10100));
    addAdjLine(tenth, 3);
    // The total adds the rounded line values: -1.01 + 0.30 = -0.71.
    EXPECT_EQ(f(adj(), "TOTALVALUE").AsCurrency(), Currency::fromScaled(-10100 + 3000));
    const TIvSaveResult a = docs().SaveAdjustment();
    ASSERT_TRUE(a.saved()) << a.message.toStdString();
    // The comparison is exact on purpose. EXPECT_DOUBLE_EQ allows a difference of a few last
    // digits and would let 0.30000000000000004 pass for 0.3.
    EXPECT_EQ(num(QStringLiteral("SELECT TOTALVALUE FROM I_ADJMAS WHERE ADJKEY = :K"),
                  {{QStringLiteral("K"), a.key}}),
              -0.71);
    EXPECT_EQ(log(41, a.key).value(0).value(1).toDouble(), -0.71);

    newTransfer();
    // Three separate lines are needed: the error arose from summing 0.1 three times, not from a
    // single line.
    for (int i = 0; i < 3; ++i) addTrLine(tenth, 1);
    EXPECT_EQ(f(tr(), "AMOUNT").AsCurrency(), Currency::fromScaled(3000));
    const TIvSaveResult t = docs().SaveTransfer();
    ASSERT_TRUE(t.saved()) << t.message.toStdString();
    EXPECT_EQ(
        num(QStringLiteral("SELECT AMOUNT FROM I_TRMAS WHERE TRKEY = :K"), {{QStringLiteral("K"), t.key}}),
        0.3);
    EXPECT_EQ(log(40, t.key).value(0).value(1).toDouble(), 0.3);
}

// The quantity rule's reading of the location's stock is the one the line records at its post: a second
// reading would fail here.
TEST_F(StockDocsSaveTest, AnAdjustmentLineReadsTheStockBeforeItOnce) {
    setting(QStringLiteral("NSTOCK"), 0);
    ReopenDataSet(iv().cdsInvSettings);
    const int p = addProduct(QStringLiteral("ONCE"));
    opening(p, Loc1, 10, 4);
    // Part of the text of the query that reads what the document has already stored; the injected
    // fault recognises the statement by it.
    const QString storedStock = QStringLiteral("FROM I_TRANSPROD WHERE TRAN_CODE = :C AND TRAN_NO = :K");
    docs().NewAdjustment();
    adjl().Append();
    f(adjl(), "PRODKEY").SetAsInteger(p);
    f(adjl(), "PRODCODE").SetAsString(QStringLiteral("ONCE"));
    f(adjl(), "LOCKEY").SetAsInteger(Loc1);
    f(adjl(), "QUANTITY").SetAsFloat(-3);
    // The fault is set after the quantity rule has done its reading and before the post. The post
    // succeeds only if it does not run that query again.
    DbFaults::failNextExecuteOf(storedStock);
    const QString posted = errorOf([&] { adjl().Post(); });
    // A fault that was not hit stays armed, so it is cleared before the save, which may run the
    // query for good reason.
    DbFaults::clear();
    EXPECT_TRUE(posted.isEmpty()) << posted.toStdString();
    EXPECT_DOUBLE_EQ(n(adjl(), "ADJQUANTITY"), 7);
    ASSERT_TRUE(docs().SaveAdjustment().saved());

    // An edit reads it again, counting back what the stored adjustment took; a line moved to another
    // location after its quantity was checked is read there.
    adjl().First();
    adjl().Edit();
    f(adjl(), "QUANTITY").SetAsFloat(-5);
    f(adjl(), "LOCKEY").SetAsInteger(Loc2);
    adjl().Post();
    // The second location holds none of the product, so the line shows 0 - 5. The figure follows
    // the location at the post, not the one where the quantity was checked.
    EXPECT_DOUBLE_EQ(n(adjl(), "ADJQUANTITY"), -5);
    adjl().Edit();
    f(adjl(), "LOCKEY").SetAsInteger(Loc1);
    f(adjl(), "QUANTITY").SetAsFloat(-4);
    adjl().Post();
    // Back at the first location: 7 in stock, plus the 3 the saved adjustment took, less 4.
    EXPECT_DOUBLE_EQ(n(adjl(), "ADJQUANTITY"), 6);
}

// ---- assembly --------------------------------------------------------------------------------------------

TEST_F(StockDocsSaveTest, TheIssuedRowsFollowTheLinesTheirBillsAndTheDirection) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    // The bill of this kit takes 3 of the first product and 1 of the second, as the rows below
    // show.
    const int k = kit(a, b, 9);
    // A product without a bill gives a single row, itself, with the quantity of its line.
    const int bare = addProduct(QStringLiteral("BARE"), 3);
    stocked(bare);
    docs().NewAssembly();
    addAsmLine(k, 2);
    addAsmLine(k, 1);
    addAsmLine(bare, 4);
    docs().RebuildAssemblyItems();
    using Row = std::tuple<int, int, double>;
    // For type 1 the components go out and the product comes in: two kits give -6, -2 and +2. The
    // rows are numbered through the document, not started again for each line.
    EXPECT_EQ(
        issued(),
        (QList<Row>{{1, a, -6}, {2, b, -2}, {3, k, 2}, {4, a, -3}, {5, b, -1}, {6, k, 1}, {7, bare, 4}}));
    // Type 2 is the reverse, taking the product apart, so each sign turns. The rows are rebuilt
    // before they are read.
    f(as(), "ASMTYPE").SetAsInteger(2);
    docs().RebuildAssemblyItems();
    EXPECT_EQ(
        issued(),
        (QList<Row>{{1, a, 6}, {2, b, 2}, {3, k, -2}, {4, a, 3}, {5, b, 1}, {6, k, -1}, {7, bare, -4}}));

    // Saved, the rows are stored and no stock moves; deleting a line takes its rows with it.
    f(as(), "ASMTYPE").SetAsInteger(1);
    const TIvSaveResult r = docs().SaveAssembly();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_ASMITEMS WHERE ASMKEY = :K"), {{"K", r.key}}), 7);
    // An assembly only saved has not touched the stock, and an ADJKEY of 0 marks it as not posted.
    EXPECT_EQ(stockAt(a, Loc1), 0);
    EXPECT_EQ(f(as(), "ADJKEY").AsInteger(), 0);
    asl().First();
    // The first line takes its three rows along. The four that remain are numbered from 1 again
    // and carry the signs of type 1, without a rebuild called by the test.
    docs().DeleteAssemblyLine();
    ASSERT_TRUE(docs().SaveAssembly().saved());
    EXPECT_EQ(issued(), (QList<Row>{{1, a, -3}, {2, b, -1}, {3, k, 1}, {4, bare, 4}}));
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_ASMITEMS WHERE ASMKEY = :K"), {{"K", r.key}}), 4);
    const QList<QVariantList> rows = log(42, r.key);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("Insert"));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("Edit"));
}

TEST_F(StockDocsSaveTest, PostingConsumesTheComponentsAndEveryPostingRebuildsTheSameAdjustment) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    opening(a, Loc1, 30, 2);
    opening(b, Loc1, 10, 3);
    const int k = kit(a, b, 9);  // built cost 3 x 2 + 3
    docs().NewAssembly();
    addAsmLine(k, 2);
    addAsmLine(k, 1);  // the same product twice: two lines in the adjustment
    ASSERT_TRUE(docs().SaveAssembly().saved());
    // Posting creates an adjustment, so the number to watch is that of type 41 and not the
    // assembly's own.
    const double adjustments = counter(41);
    const TIvSaveResult r = docs().PostAssembly();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_TRUE(docs().AssemblyPosted());
    const int adjKey = f(as(), "ADJKEY").AsInteger();
    const int adjNo =
        int(num(QStringLiteral("SELECT ADJNO FROM I_ADJMAS WHERE ADJKEY = :K"), {{"K", adjKey}}));
    EXPECT_EQ(adjNo, adjustments + 1);
    EXPECT_EQ(counter(41), adjustments + 1);
    // Three kits use 9 of the first component and 3 of the second: 30 - 9 = 21 and 10 - 3 = 7.
    EXPECT_EQ(stockAt(a, Loc1), 21);
    EXPECT_EQ(stockAt(b, Loc1), 7);
    EXPECT_EQ(stockAt(k, Loc1), 3);
    // The components leave at their cost and the product enters at its built cost: the inventory keeps
    // its value and nothing is left on the adjustment account.
    EXPECT_DOUBLE_EQ(voucherLines(41, adjNo, Inventory), 0);
    EXPECT_DOUBLE_EQ(balance(AdjustAc), 0);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT SUM(COST * QUANTITY) FROM I_ADJDET WHERE ADJKEY = :K AND "
                                        "PRODKEY = :P"),
                         {{"K", adjKey}, {"P", k}}),
                     27);
    EXPECT_EQ(num(QStringLiteral("SELECT TRAN_TYPE FROM I_ADJMAS WHERE ADJKEY = :K"), {{"K", adjKey}}), 1);

    // Posting again without a change rewrites the same adjustment.
    ASSERT_TRUE(docs().PostAssembly().saved());
    EXPECT_EQ(f(as(), "ADJKEY").AsInteger(), adjKey);
    EXPECT_EQ(counter(41), adjustments + 1);
    // Two assembly lines of three rows each make 6. The second posting replaced them; had it added
    // its own, there would be 12.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_ADJDET WHERE ADJKEY = :K"), {{"K", adjKey}}), 6);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_ADJMAS")), 1);
    EXPECT_EQ(stockAt(a, Loc1), 21);

    // An edit saved moves nothing until it is posted.
    setFirstLineQty(asl(), 3);
    ASSERT_TRUE(docs().SaveAssembly().saved());
    EXPECT_EQ(stockAt(a, Loc1), 21);
    ASSERT_TRUE(docs().PostAssembly().saved());
    // The lines are now 3 and 1, so four kits use 12 of the 30. The adjustment is rebuilt from the
    // whole assembly, not from the difference to the last posting.
    EXPECT_EQ(stockAt(a, Loc1), 18);
    EXPECT_EQ(stockAt(k, Loc1), 4);

    EXPECT_EQ(errorOf([&] { docs().CancelAssembly(); }), QStringLiteral("Already posted! Cannot Cancel"));
    // The generated adjustment changes only through its assembly.
    iv().Shared().OpenDocument(docs().famAdj, adjKey);
    EXPECT_TRUE(docs().GeneratedAdjustment());
    EXPECT_EQ(errorOf([&] { adj().Edit(); }),
              QStringLiteral(
                  "Cannot edit this transaction! \n\rthis is automatically created thru assembly module"));
    adjl().First();
    EXPECT_FALSE(errorOf([&] { adjl().Edit(); }).isEmpty());
}

TEST_F(StockDocsSaveTest, APostingThatFailsLeavesTheAssemblyUnpostedAndNothingOfTheAdjustment) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    opening(a, Loc1, 30, 2);
    // Two kits need 2 of this component and there is 1: enough for the first attempt to fail on
    // stock.
    opening(b, Loc1, 1, 3);
    const int k = kit(a, b, 9);
    docs().NewAssembly();
    addAsmLine(k, 2);
    ASSERT_TRUE(docs().SaveAssembly().saved());
    const double adjustments = counter(41);
    // Looks at both sides after a failed posting: the open dataset must be back in browse without
    // an adjustment key, and the database must hold no adjustment, no link to one, no number taken
    // and no stock moved.
    const auto nothingPosted = [&] {
        EXPECT_EQ(f(as(), "ADJKEY").AsInteger(), 0);
        EXPECT_EQ(as().State(), DataSetState::Browse);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_ADJMAS")), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT MAX(ADJKEY) FROM I_ASMMAS")), 0);
        EXPECT_EQ(counter(41), adjustments);
        EXPECT_EQ(stockAt(a, Loc1), 30);
        EXPECT_EQ(stockAt(k, Loc1), 0);
    };
    // A component short of stock stops the posting with the adjustment's message and the product's code.
    setting(QStringLiteral("NSTOCK"), 0);
    ReopenDataSet(iv().cdsInvSettings);
    const QString shortage = errorOf([&] { docs().PostAssembly(); });
    EXPECT_TRUE(shortage.startsWith(QStringLiteral("Insufficient Stock for B"))) << shortage.toStdString();
    // The user entered the kit and not its components, so the message ends with the code of the
    // component that is short.
    EXPECT_TRUE(shortage.endsWith(QStringLiteral("\r\n Product Code: B"))) << shortage.toStdString();
    nothingPosted();

    // The database refuses the posting: all of it rolls back, and the next posting goes through.
    setting(QStringLiteral("NSTOCK"), 1);
    ReopenDataSet(iv().cdsInvSettings);
    // The fault hits the stock update of the adjustment, a step inside the posting, so there is
    // work to roll back.
    DbFaults::failNextExecuteOf(QStringLiteral("PROC_UPDATESTOCK(41"), 10,
                                QStringLiteral("refused by the test"));
    shown.clear();
    // A refusal by the database comes back as an unsaved result with one message shown, whereas
    // the shortage above was raised as an error. The messages are cleared first so that the count
    // covers this attempt alone.
    EXPECT_FALSE(docs().PostAssembly().saved());
    DbFaults::clear();
    EXPECT_EQ(shown.size(), 1);
    nothingPosted();
    ASSERT_TRUE(docs().PostAssembly().saved());
    // 1 - 2 = -1, which the setting now allows.
    EXPECT_EQ(stockAt(b, Loc1), -1);
    // Three attempts used one number: the two that failed gave none away.
    EXPECT_EQ(counter(41), adjustments + 1);
}

TEST_F(StockDocsSaveTest, APostingWhoseLinesTogetherNeedMoreThanTheComponentsStockIsRefused) {
    setting(QStringLiteral("NSTOCK"), 0);
    ReopenDataSet(iv().cdsInvSettings);
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    opening(a, Loc1, 5, 2);
    // The second component is plentiful, so the refusal can only be about the first.
    opening(b, Loc1, 10, 3);
    const int k = kit(a, b, 9);
    docs().NewAssembly();
    addAsmLine(k, 1);
    addAsmLine(k, 1);  // 3 of a each: 6 of the 5 there
    ASSERT_TRUE(docs().SaveAssembly().saved());
    // The saved assembly is no reservation: stock is checked when it is posted. Either line alone
    // needs 3 of the 5 and would pass, so the check has to add up both.
    const QString refused = errorOf([&] { docs().PostAssembly(); });
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Insufficient Stock for A in Location ")))
        << refused.toStdString();
    EXPECT_EQ(f(as(), "ADJKEY").AsInteger(), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_ADJMAS")), 0);
    EXPECT_EQ(stockAt(a, Loc1), 5);
    EXPECT_EQ(stockAt(k, Loc1), 0);
}

TEST_F(StockDocsSaveTest, CancellingAnUnpostedAssemblyIsLoggedAndMovesNothing) {
    const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
    // No stock is opened for the components: saving and cancelling must work without any.
    const int k = kit(a, b, 9);
    docs().NewAssembly();
    addAsmLine(k, 1);
    const TIvSaveResult r = docs().SaveAssembly();
    ASSERT_TRUE(r.saved());
    ASSERT_TRUE(docs().CancelAssembly().saved());
    EXPECT_EQ(f(as(), "TRAN_STATUS").AsString(), QStringLiteral("C"));
    // A second cancellation is stopped quietly, as for a transfer, while editing or posting a
    // cancelled assembly raises an error.
    EXPECT_EQ(docs().CancelAssembly().outcome, TIvSaveResult::Outcome::Stopped);
    EXPECT_EQ(errorOf([&] { as().Edit(); }), QStringLiteral("Cancelled transaction cannot be edited."));
    EXPECT_EQ(errorOf([&] { docs().PostAssembly(); }),
              QStringLiteral("Cancelled transaction cannot be edited."));
    const QList<QVariantList> rows = log(42, r.key);
    // Just the insert and the first cancellation are logged; the refused actions add no rows.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("Cancel"));
    EXPECT_EQ(stockAt(k, Loc1), 0);
}
