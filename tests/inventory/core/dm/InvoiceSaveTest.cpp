// The save sequence of the inventory documents through the invoice family: a save writes the number, the
// log row, the counters and links beside the rows and the stock posting together or not at all; a
// refused save leaves the entry to be saved again; branch and salesman counters, edits, cancellations,
// long invoices and the stock check of the lines.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "inventory/core/IvPosDocs.h"
#include "platform/db/Database.h"
#include "shell/core/SaveAttempt.h"
#include "shell/core/SessionState.h"

using namespace stock;

namespace {

class InvoiceSaveTest : public IvModuleTest {
protected:
    DataSet &h() { return iv().SalesDocs().cdsInvMas; }
    DataSet &l() { return iv().SalesDocs().cdsInvDet; }
    double counter(int code = 1) {
        return num(QStringLiteral(
                       "SELECT COALESCE(MAX(VR_NO), 0) FROM TRANNO WHERE TRAN_CODE = :C AND FIN_YR_CODE = 1"),
                   {{QStringLiteral("C"), code}});
    }
    double logRows(const QString &type = QString()) {
        if (type.isEmpty())
            return num(QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE IN (1, 7)"));
        return num(QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = 1 AND TRAN_TYPE = :T"),
                   {{QStringLiteral("T"), type}});
    }
    double invoices() { return num(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS")); }
    QList<QVariantList> rows(const QString &sql, const QVariantHash &params = {}) {
        DbTransaction tr(db);
        DbStatement st(tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
        st.execute();
        return st.fetchAll();
    }
    QVariantList row(const QString &sql, const QVariantHash &params = {}) {
        const QList<QVariantList> all = rows(sql, params);
        return all.isEmpty() ? QVariantList() : all.first();
    }
    int product(double stock, double cost = 4) {
        const int p = addProduct(QStringLiteral("P%1").arg(nextKey_));
        opening(p, Loc1, stock, cost);
        return p;
    }
};

}  // namespace

TEST_F(InvoiceSaveTest, ANewInvoiceIsNumberedLoggedAndPostedInOneSave) {
    const int a = product(20);
    const double before = counter();
    newInvoice();
    addInvLine(a, 3, Pcs, 10);
    const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(r.number, before + 1);
    EXPECT_EQ(counter(), before + 1);
    EXPECT_EQ(stockAt(a, Loc1), 17);
    const QVariantList log =
        row(QStringLiteral("SELECT TRAN_TYPE, VOUCHER_NO, ITEM_TOTAL, NET_AMOUNT, REMARKS FROM "
                           "TRANSLOG WHERE TRAN_CODE = 1 AND TRAN_NO = :K"),
            {{QStringLiteral("K"), r.key}});
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log.at(0).toString(), QStringLiteral("Insert"));
    EXPECT_EQ(log.at(1).toInt(), r.number);
    EXPECT_DOUBLE_EQ(log.at(2).toDouble(), 30);
    EXPECT_DOUBLE_EQ(log.at(3).toDouble(), 30);
    EXPECT_TRUE(log.at(4).toString().endsWith(QStringLiteral(": INV"))) << log.at(4).toString().toStdString();
    // The saved invoice is in view again, browsing.
    EXPECT_EQ(h().State(), DataSetState::Browse);
    EXPECT_EQ(f(h(), "INVKEY").AsInteger(), r.key);
    EXPECT_EQ(l().RecordCount(), 1);
}

// The new invoice's number, the line's rules, the save's checks and the read-back of the saved invoice read
// in the connections' kept read transactions (started at their first use): besides the save's own
// transaction an invoice starts only the read-only one its key is taken in.
TEST_F(InvoiceSaveTest, AnInvoiceStartedTypedAndSavedStartsOnlyItsSavesTransaction) {
    const int a = product(20);
    newInvoice();
    addInvLine(a, 1, Pcs, 10);
    ASSERT_TRUE(iv().SalesDocs().SaveInvoice().saved());
    const auto transactions = [] {
        return AcctDataConnection().transactionsStarted() + DirectConnection().transactionsStarted();
    };
    qint64 started = transactions();
    newInvoice();
    EXPECT_EQ(transactions(), started + 1) << "a new invoice started a transaction besides its key's";
    EXPECT_EQ(f(iv().SalesDocs().cdsInvMas, "INVNO").AsInteger(), 2);
    started = transactions();
    addInvLine(a, 1, Pcs, 10);
    EXPECT_EQ(transactions(), started) << "the line's rules started a transaction";
    ASSERT_TRUE(iv().SalesDocs().SaveInvoice().saved());
    EXPECT_EQ(transactions(), started + 1);
}

// Whatever part of the save fails, nothing of it stays: no row, number, log entry, counter or payment,
// and the entry is there to be saved again.
TEST_F(InvoiceSaveTest, AFailedSaveLeavesNothingAndKeepsTheEntry) {
    BranchEnabled = true;
    exec(QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, INV_REFNO) VALUES ('B1', 'ONE', 0)"));
    setting(QStringLiteral("SALESMANWISEINVNO"), 1);
    exec(QStringLiteral(
        "INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME, LAST_INVNO) VALUES ('S1', 'ONE', 7)"));
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', :A)"),
         {{QStringLiteral("A"), CashAc}});
    const int a = product(20);
    struct Case {
        const char *what;
        const char *failing;
    };
    for (const Case &c :
         {Case{"stock posting", "PROC_UPDATESTOCK"}, Case{"payment row", "INSERT INTO I_INVPOS"},
          Case{"log row", "UPDATETRANSLOG"}, Case{"number claim", "PROC_CLAIM_VOUCHER_NO"}}) {
        SCOPED_TRACE(c.what);
        const double before = counter(7), logs = logRows(), rows = invoices();
        newInvoice(7);
        f(h(), "BRANCH_CODE").SetAsString(QStringLiteral("B1"));
        f(h(), "SALESMAN_CODE").SetAsString(QStringLiteral("S1"));
        addInvLine(a, 2, Pcs, 10);
        iv().PosDocs().cdsInvPos.Append();
        f(iv().PosDocs().cdsInvPos, "PAYKEY").SetAsInteger(1);
        f(iv().PosDocs().cdsInvPos, "AMOUNT").SetAsFloat(20);
        iv().PosDocs().cdsInvPos.Post();
        // a statement the database refuses: every attempt
        DbFaults::failNextExecuteOf(QLatin1String(c.failing), 10, QStringLiteral("refused by the test"));
        shown.clear();
        const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
        DbFaults::clear();
        EXPECT_FALSE(r.saved());
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(invoices(), rows);
        EXPECT_EQ(counter(7), before);
        EXPECT_EQ(logRows(), logs);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVPOS")), 0);
        EXPECT_EQ(num(QStringLiteral("SELECT LAST_INVNO FROM SALESMAN WHERE SALESMAN_CODE = 'S1'")), 7);
        EXPECT_EQ(stockAt(a, Loc1), 20);
        // The entry is as the user left it and saves once the database takes it.
        EXPECT_EQ(h().GetUpdateStatus(), UpdateStatus::Inserted);
        EXPECT_EQ(l().RecordCount(), 1);
        EXPECT_EQ(iv().PosDocs().cdsInvPos.RecordCount(), 1);
        const TIvSaveResult again = iv().SalesDocs().SaveInvoice();
        ASSERT_TRUE(again.saved()) << again.message.toStdString();
        EXPECT_EQ(again.number, before + 1);
        EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVPOS WHERE INVKEY = :K"),
                      {{QStringLiteral("K"), again.key}}),
                  1);
        EXPECT_EQ(num(QStringLiteral("SELECT LAST_INVNO FROM SALESMAN WHERE SALESMAN_CODE = 'S1'")), 8);
        EXPECT_EQ(f(h(), "REFNO").AsString(), QStringLiteral("S1-8"));
        exec(QStringLiteral("UPDATE SALESMAN SET LAST_INVNO = 7"));
        exec(QStringLiteral("DELETE FROM I_INVPOS"));
        setStatus(7, again.key, QStringLiteral("C"));
    }
}

// A product picked whose price type has no price leaves its line at nothing: unless the settings allow a zero
// price, the save of every sales document refuses it by its place, writes nothing and keeps the entry; the
// price typed, it saves. A stock issue, valued at cost, and a cancellation are not sales at a price.
TEST_F(InvoiceSaveTest, ALineLeftAtNoPriceIsRefusedAtTheSaveOfEverySale) {
    const int priced = product(20), bare = product(20);
    setPrice(priced, 1, 10);
    for (const int code : {1, 21}) {
        SCOPED_TRACE(code);
        const double rows = invoices(), left = stockAt(bare, Loc1);
        newInvoice(code);
        f(h(), "PTYPEKEY").SetAsInteger(1);
        addInvLine(priced, 1);
        addInvLine(bare, 2);
        EXPECT_EQ(n(l(), "PRICE"), 0);
        EXPECT_EQ(errorOf([&] { iv().SalesDocs().SaveInvoice(); }),
                  QStringLiteral("Zero Price is not allowed: %1 on line 2 has no price.")
                      .arg(QStringLiteral("P%1").arg(bare)));
        EXPECT_EQ(invoices(), rows);
        EXPECT_EQ(stockAt(bare, Loc1), left);
        EXPECT_TRUE(h().IsEditing() || h().GetUpdateStatus() == UpdateStatus::Inserted);
        ASSERT_EQ(l().RecordCount(), 2);
        l().Last();
        l().Edit();
        f(l(), "PRICE").SetAsFloat(4);
        l().Post();
        const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        EXPECT_EQ(invoices(), rows + 1);
        EXPECT_EQ(stockAt(bare, Loc1), left - 2);
    }

    // Allowed by the settings, a line at nothing is saved, and cancelled once they allow it no more.
    setting(QStringLiteral("ZPRICE"), 1);
    iv().cdsInvSettings.Close();
    newInvoice();
    addInvLine(bare, 1);
    const TIvSaveResult free = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(free.saved()) << free.message.toStdString();
    setting(QStringLiteral("ZPRICE"), 0);
    iv().cdsInvSettings.Close();
    const TIvSaveResult cancelled = iv().SalesDocs().CancelInvoice();
    EXPECT_TRUE(cancelled.saved()) << cancelled.message.toStdString();

    // A stock issue of a product that cost nothing is valued at its cost, 0.
    const int gift = product(5, 0);
    newInvoice(20);
    addInvLine(gift, 1);
    EXPECT_EQ(n(l(), "PRICE"), 0);
    const TIvSaveResult issued = iv().SalesDocs().SaveInvoice();
    EXPECT_TRUE(issued.saved()) << issued.message.toStdString();
    EXPECT_EQ(stockAt(gift, Loc1), 4);
}

TEST_F(InvoiceSaveTest, AStockRefusalOfTheDatabaseIsShownAsInsufficientStock) {
    setting(QStringLiteral("NSTOCK"), 0);
    const int a = product(10);
    newInvoice();
    addInvLine(a, 4, Pcs, 10);
    const TIvSaveResult first = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(first.saved());
    // The line is raised to what the location holds, then another sale takes stock before the save.
    h().Edit();
    l().First();
    l().Edit();
    f(l(), "QUANTITY").SetAsFloat(10);
    l().Post();
    post({.code = 1, .lines = {{.prod = a, .qty = 5, .price = 10}}});
    const double logs = logRows();
    shown.clear();
    const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
    EXPECT_FALSE(r.saved());
    EXPECT_TRUE(r.insufficientStock);
    EXPECT_EQ(shown, QStringList{InsufficientStockMessage});
    EXPECT_EQ(logRows(), logs);
    EXPECT_EQ(stockAt(a, Loc1), 1);
    EXPECT_EQ(num(QStringLiteral("SELECT QUANTITY FROM I_INVDET WHERE INVKEY = :K"),
                  {{QStringLiteral("K"), first.key}}),
              4);
    EXPECT_EQ(h().State(), DataSetState::Edit);
    EXPECT_EQ(n(l(), "QUANTITY"), 10);
}

TEST_F(InvoiceSaveTest, ASaveWhileATransactionIsOpenIsRefused) {
    const int a = product(10);
    newInvoice();
    addInvLine(a, 1, Pcs, 10);
    const double rows = invoices();
    TIvSaveResult r;
    {
        DbTransaction open(DirectConnection());
        r = iv().SalesDocs().SaveInvoice();
    }
    EXPECT_EQ(r.outcome, TIvSaveResult::Outcome::Busy);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(invoices(), rows);
    EXPECT_TRUE(iv().SalesDocs().SaveInvoice().saved());
}

TEST_F(InvoiceSaveTest, ABranchWithACounterNumbersItsInvoices) {
    BranchEnabled = true;
    exec(QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, INV_REFNO) VALUES ('B1', 'ONE', 41)"));
    exec(QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, INV_REFNO) VALUES ('B0', 'NONE', 0)"));
    const int a = product(10);
    // A new invoice of the user's branch shows the number the branch gives.
    UserBranchCode = QStringLiteral("B1");
    iv().SalesDocs().NewInvoiceDocument(1);
    EXPECT_EQ(f(h(), "INVNO").AsInteger(), 42);
    h().Cancel();
    struct Case {
        const char *branch;
        int number;  // 0: from TRANNO
    };
    for (const Case &c : {Case{"B1", 42}, Case{"B1", 43}, Case{"B0", 0}}) {
        SCOPED_TRACE(c.branch);
        const double before = counter();
        newInvoice();
        f(h(), "BRANCH_CODE").SetAsString(QLatin1String(c.branch));
        addInvLine(a, 1, Pcs, 10);
        const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
        ASSERT_TRUE(r.saved()) << r.message.toStdString();
        if (c.number > 0) {
            EXPECT_EQ(r.number, c.number);
            EXPECT_EQ(f(h(), "REFNO").AsString(), QString::number(c.number));
            EXPECT_EQ(counter(), before);
        } else {
            EXPECT_EQ(r.number, before + 1);
            EXPECT_EQ(counter(), before + 1);
        }
    }
    EXPECT_EQ(num(QStringLiteral("SELECT INV_REFNO FROM BRANCH WHERE BRANCH_CODE = 'B1'")), 43);
    EXPECT_EQ(num(QStringLiteral("SELECT INV_REFNO FROM BRANCH WHERE BRANCH_CODE = 'B0'")), 0);
}

TEST_F(InvoiceSaveTest, AnEditAndACancellationAreLoggedWithTheValuesFromBeforeThem) {
    const int a = product(10);
    newInvoice();
    addInvLine(a, 2, Pcs, 10);
    const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved());
    h().Edit();
    l().First();
    l().Edit();
    f(l(), "QUANTITY").SetAsFloat(3);
    l().Post();
    ASSERT_TRUE(iv().SalesDocs().SaveInvoice().saved());
    EXPECT_EQ(stockAt(a, Loc1), 7);
    // The customer is blocked meanwhile: his invoice can still be cancelled, and gives its stock back.
    exec(QStringLiteral("UPDATE PARTYMAS SET CRESTRICT = 'Y' WHERE AC_CODE = :A"),
         {{QStringLiteral("A"), Customer}});
    const TIvSaveResult cancelled = iv().SalesDocs().CancelInvoice();
    ASSERT_TRUE(cancelled.saved()) << cancelled.message.toStdString();
    EXPECT_EQ(f(h(), "TRAN_STATUS").AsString(), QStringLiteral("C"));
    EXPECT_EQ(stockAt(a, Loc1), 10);
    const QList<QVariantList> log = rows(
        QStringLiteral("SELECT TRAN_TYPE, ITEM_TOTAL, PREV_ITEM_TOTAL FROM TRANSLOG WHERE TRAN_CODE = 1 AND "
                       "TRAN_NO = :K ORDER BY SLKEY"),
        {{QStringLiteral("K"), r.key}});
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log.at(1).at(0).toString(), QStringLiteral("Edit"));
    EXPECT_DOUBLE_EQ(log.at(1).at(1).toDouble(), 30);
    EXPECT_DOUBLE_EQ(log.at(1).at(2).toDouble(), 20);
    EXPECT_EQ(log.at(2).at(0).toString(), QStringLiteral("Cancel"));
    EXPECT_DOUBLE_EQ(log.at(2).at(2).toDouble(), 30);
    // A cancelled invoice is not cancelled again.
    EXPECT_EQ(iv().SalesDocs().CancelInvoice().outcome, TIvSaveResult::Outcome::Stopped);
    EXPECT_EQ(logRows(QStringLiteral("Cancel")), 1);
}

// The answer of a save's commit is lost with the connection, for a new invoice and for one edited after:
// each is told "saved" with its number, once, and is written once; an edit whose outcome could not be asked
// about is told at its next save that it had been saved, and is not logged twice.
TEST_F(InvoiceSaveTest, ASaveWhoseAnswerIsLostIsToldItWasSavedAlsoAsAnEdit) {
    const QString kind = QStringLiteral("INV");  // what the invoice's save calls it
    const int a = product(10);
    newInvoice();
    addInvLine(a, 2, Pcs, 10);
    shown.clear();
    DbFaults::failNext(DbFaults::Op::CommitAnswer);
    const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(shown, QStringList{SavedAfterLostAnswerMessage(kind, r.number)});
    EXPECT_EQ(invoices(), 1);

    const auto edit = [&](double quantity) {
        h().Edit();
        l().First();
        l().Edit();
        f(l(), "QUANTITY").SetAsFloat(quantity);
        l().Post();
    };
    edit(3);
    shown.clear();
    DbFaults::failNext(DbFaults::Op::CommitAnswer);
    const TIvSaveResult edited = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(edited.saved()) << edited.message.toStdString();
    EXPECT_EQ(edited.number, r.number);
    EXPECT_EQ(shown, QStringList{SavedAfterLostAnswerMessage(kind, r.number)});
    EXPECT_EQ(stockAt(a, Loc1), 7);

    edit(4);
    shown.clear();
    DbReconnect().pauseMs = 10;
    DbReconnect().waitMs = 200;
    DbFaults::failNext(DbFaults::Op::CommitAnswer);
    DbFaults::failNext(DbFaults::Op::Connect, 1000000);  // the server does not come back in time
    const TIvSaveResult unknown = iv().SalesDocs().SaveInvoice();
    DbFaults::clear();
    DbReconnect() = DbReconnectPolicy();
    EXPECT_FALSE(unknown.saved());
    EXPECT_EQ(shown, QStringList{SaveOutcomeUnknownMessage(kind)});
    shown.clear();
    const TIvSaveResult resaved = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(resaved.saved()) << resaved.message.toStdString();
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("was saved as No. %1").arg(r.number)))
        << shown[0].toStdString();
    EXPECT_EQ(stockAt(a, Loc1), 6);
    EXPECT_EQ(logRows(QStringLiteral("Edit")), 2);
    EXPECT_EQ(invoices(), 1);

    // A new invoice whose outcome could not be asked about, saved again: told, and written once.
    newInvoice();
    addInvLine(a, 1, Pcs, 10);
    shown.clear();
    DbReconnect().pauseMs = 10;
    DbReconnect().waitMs = 200;
    DbFaults::failNext(DbFaults::Op::CommitAnswer);
    DbFaults::failNext(DbFaults::Op::Connect, 1000000);
    EXPECT_FALSE(iv().SalesDocs().SaveInvoice().saved());
    DbFaults::clear();
    DbReconnect() = DbReconnectPolicy();
    shown.clear();
    const TIvSaveResult second = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(second.saved()) << second.message.toStdString();
    ASSERT_EQ(shown.size(), 1) << shown.join('|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("was saved as No. %1").arg(second.number)))
        << shown[0].toStdString();
    EXPECT_EQ(invoices(), 2);
    EXPECT_EQ(stockAt(a, Loc1), 5);
    // The log rows told the saves apart: none wrote an attempt row of its own.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM SAVE_ATTEMPT")), 0);
}

TEST_F(InvoiceSaveTest, ALongInvoiceIsPostedInItsOwnSave) {
    const int a = product(1000, 2);
    newInvoice();
    for (int i = 0; i < 250; ++i) addInvLine(a, 1, Pcs, 5);
    const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVDET WHERE INVKEY = :K"),
                  {{QStringLiteral("K"), r.key}}),
              250);
    EXPECT_EQ(stockAt(a, Loc1), 750);
    EXPECT_DOUBLE_EQ(voucherLines(1, r.number, Sales), -1250);
}

TEST_F(InvoiceSaveTest, TheLineStockCheckCountsEveryLineOfAProductAtItsLocation) {
    setting(QStringLiteral("NSTOCK"), 0);
    const int a = product(10);
    const int service = addProduct(QStringLiteral("SERVICE"), 1);
    newInvoice();
    addInvLine(a, 6, Pcs, 10);
    addInvLine(service, 50, Pcs, 10);
    EXPECT_TRUE(iv().SalesDocs().CheckLineStock());
    ASSERT_TRUE(iv().SalesDocs().SaveInvoice().saved());
    // The saved six are out of the stock already: two more lines of two fit, two of three do not, though
    // each line alone fits the four left.
    for (const auto &[more, fits] : std::vector<std::pair<double, bool>>{{2, true}, {3, false}}) {
        h().Edit();
        addInvLine(a, more, Pcs, 10);
        addInvLine(a, more, Pcs, 10);
        shown.clear();
        EXPECT_EQ(iv().SalesDocs().CheckLineStock(), fits) << more;
        if (!fits) {
            EXPECT_EQ(shown,
                      QStringList{QStringLiteral("Insufficient stock for ") + f(l(), "PRODDESC").AsString()});
        }
        iv().SalesDocs().cdsInvDet.CancelUpdates();
        h().Cancel();
    }
    setting(QStringLiteral("NSTOCK"), 1);
    iv().cdsInvSettings.Close();
    h().Edit();
    addInvLine(a, 50, Pcs, 10);
    EXPECT_TRUE(iv().SalesDocs().CheckLineStock());
}

TEST_F(InvoiceSaveTest, AnInvoiceFromASalesOrderNamesItAndTakesItsJobCard) {
    const int a = product(10);
    const int order = post({.code = 31, .lines = {{.prod = a, .qty = 2, .price = 10}}});
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('D1', 'ONE')"));
    exec(QStringLiteral("INSERT INTO JOB_DEPT (DEPTCODE, JOB_NO, STATUS) VALUES ('D1', '77', 'O')"));
    const int job = post({.code = 24, .lines = {{.prod = a, .qty = 1, .price = 4}}});
    exec(QStringLiteral("UPDATE I_INVMAS SET INVNO = 77 WHERE INVKEY = :J"), {{QStringLiteral("J"), job}});
    exec(QStringLiteral("UPDATE I_QUOTEMAS SET JOBKEY = :J WHERE QUOTEKEY = :Q"),
         {{QStringLiteral("J"), job}, {QStringLiteral("Q"), order}});
    newInvoice();
    f(h(), "QUOTEKEY").SetAsInteger(order);
    addInvLine(a, 2, Pcs, 10);
    const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(num(QStringLiteral("SELECT INVKEY FROM I_QUOTEMAS WHERE QUOTEKEY = :Q"),
                  {{QStringLiteral("Q"), order}}),
              r.key);
    const QVariantList line = row(QStringLiteral("SELECT DEPTCODE, JOB_NO FROM I_INVDET WHERE INVKEY = :K"),
                                  {{QStringLiteral("K"), r.key}});
    ASSERT_EQ(line.size(), 2);
    EXPECT_EQ(line.at(0).toString(), QStringLiteral("D1"));
    EXPECT_EQ(line.at(1).toString(), QStringLiteral("77"));
}
