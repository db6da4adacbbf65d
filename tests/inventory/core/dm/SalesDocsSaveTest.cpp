// The saves of quotations, sales orders, delivery orders and both returns through the data module: their
// header checks before anything is written, the delivery order's stock check, branch numbering, the
// transaction log, the cancel refusals, and a sales order's reservation and issued quantities through a
// delivery's save, edit, cancel, re-activation and delete, whatever order its rows are written in.
#include "IvModuleFixture.h"

#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvRules.h"
#include "inventory/core/IvSalesDocs.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

using namespace stock;

namespace {

class SalesDocsSaveTest : public IvModuleTest {
protected:
    DataSet &doh() { return iv().OrderDocs().cdsDoMas; }
    DataSet &dol() { return iv().OrderDocs().cdsDoDet; }
    void newDo(const QString &party = Customer) {
        iv().OrderDocs().NewDeliveryOrder(32);
        f(doh(), "AC_CODE").SetAsString(party);
    }
    double reserved(int prod) {
        return num(QStringLiteral("SELECT COALESCE(RESERVED_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                   {{QStringLiteral("P"), prod}});
    }
    double issued(int so) {
        return num(
            QStringLiteral("SELECT COALESCE(SUM(ISSUEDQUANTITY), 0) FROM I_QUOTEDET WHERE QUOTEKEY = :K"),
            {{QStringLiteral("K"), so}});
    }
    QString transferred(int so) {
        return scalar(QStringLiteral("SELECT TRANSFERRED FROM I_QUOTEMAS WHERE QUOTEKEY = :K"),
                      {{QStringLiteral("K"), so}})
            .toString();
    }
    double count(const char *table) {
        return num(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }
    // A saved sales order of qty pieces of the product, through the module.
    int salesOrder(int prod, double qty) {
        iv().OrderDocs().NewQuote(31);
        f(iv().OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
        line(iv().OrderDocs().cdsQuoteDet, prod, qty, 10);
        const TIvSaveResult r = iv().OrderDocs().SaveQuote();
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r.key;
    }
    // A delivery of qty from the order's first line, saved.
    TIvSaveResult deliver(int so, double qty) {
        newDo();
        pick(lk().cdsQUOForDOMas, lk().cdsQUOForDODet, "QUOTEKEY", so, "SALESORDER");
        iv().InsertFromQUOtoDO(true, Loc1);
        dol().First();
        dol().Edit();
        f(dol(), "QUANTITY").SetAsFloat(qty);
        dol().Post();
        const TIvSaveResult r = iv().OrderDocs().SaveDeliveryOrder();
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r;
    }
    // The log rows of a document: type, item total, net amount and the remarks after the workstation.
    QStringList logOf(int code, int key) {
        QStringList out;
        for (const QVariantList &r : ivsql::rows(
                 db,
                 QStringLiteral("SELECT TRAN_TYPE, ITEM_TOTAL, NET_AMOUNT, REMARKS FROM TRANSLOG WHERE "
                                "TRAN_CODE = :C AND TRAN_NO = :K ORDER BY SLKEY"),
                 {{QStringLiteral("C"), code}, {QStringLiteral("K"), key}}))
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r.at(0).toString(), QString::number(r.at(1).toDouble()),
                            QString::number(r.at(2).toDouble()),
                            r.at(3).toString().section(QStringLiteral(": "), 1));
        return out;
    }
    void drop(DataSet &h) {
        if (h.IsEditing())
            h.Cancel();
        h.CancelUpdates();
    }
};

}  // namespace

// Each kind refuses an incomplete header with its text before anything is written: the delivery order
// before its stock is looked at, the mandatory user field under its caption.
TEST_F(SalesDocsSaveTest, HeaderChecksStopTheSaveBeforeAnythingIsWritten) {
    const int a = addProduct(QStringLiteral("A"));
    opening(a, Loc1, 100, 2);
    exec(QStringLiteral(
        "UPDATE TRANCTRL SET UFLD1MANDATORY = 1, UFLD1CAPTION = 'Our Ref' WHERE TRAN_CODE = 31"));
    TI_DataModule &m = iv();
    struct Case {
        const char *what;
        std::function<void()> enter;
        std::function<TIvSaveResult()> save;
        const char *table;
        QString text;
    };
    const Case cases[] = {
        {"delivery order without customer",
         [&] {
             m.OrderDocs().NewDeliveryOrder(32);
             line(dol(), a, 500, 1);
         },
         [&] { return m.OrderDocs().SaveDeliveryOrder(); }, "I_DOMAS",
         QStringLiteral("A/c Code cannot be empty.")},
        {"quotation at rate 0",
         [&] {
             m.OrderDocs().NewQuote(30);
             f(m.OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
             ivrules::putQuiet(m.OrderDocs().cdsQuoteMas, "CONV_RATE", 0.0);
         },
         [&] { return m.OrderDocs().SaveQuote(); }, "I_QUOTEMAS", QStringLiteral("Invalid currency rate.")},
        {"sales order without its mandatory reference",
         [&] {
             m.OrderDocs().NewQuote(31);
             f(m.OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
         },
         [&] { return m.OrderDocs().SaveQuote(); }, "I_QUOTEMAS", QStringLiteral("Our Ref cannot be empty.")},
        {"delivery return without date",
         [&] {
             m.OrderDocs().NewDeliveryReturn();
             f(m.OrderDocs().cdsDORetMas, "AC_CODE").SetAsString(Customer);
             ivrules::putQuiet(m.OrderDocs().cdsDORetMas, "DORETDATE", QVariant());
         },
         [&] { return m.OrderDocs().SaveDeliveryReturn(); }, "I_DORETMAS",
         QStringLiteral("Date cannot be empty.")},
        {"sales return without currency",
         [&] {
             m.SalesDocs().NewSalesReturn();
             f(m.SalesDocs().cdsSalRetMas, "AC_CODE").SetAsString(Customer);
             ivrules::putQuiet(m.SalesDocs().cdsSalRetMas, "CURRENCY_CODE", QVariant());
         },
         [&] { return m.SalesDocs().SaveSalesReturn(); }, "I_SRMAS",
         QStringLiteral("Currency cannot be empty.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        shown.clear();
        c.enter();
        EXPECT_EQ(errorOf([&] { c.save(); }), c.text);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(count(c.table), 0);
    }
}

// The delivery order's stock check: new lines of one product and location are counted together; a
// non-stock product is never short; the lines of a saved delivery count what the stored document took
// there back, so adding to it asks only for what the added line needs; NSTOCK 1 lets any of it through.
TEST_F(SalesDocsSaveTest, TheDeliveryStockCheckCountsTheDocumentsLinesTogether) {
    setting(QStringLiteral("NSTOCK"), 0);
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    const int service = addProduct(QStringLiteral("SVC"), 1, 0);
    opening(a, Loc1, 10, 2);

    newDo();
    line(dol(), a, 6, 10);
    line(dol(), a, 6, 10);
    line(dol(), service, 50, 1);
    shown.clear();
    EXPECT_FALSE(iv().OrderDocs().SaveDeliveryOrder().saved());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Insufficient Stock for A")});
    EXPECT_EQ(count("I_DOMAS"), 0);
    dol().Last();
    dol().Delete();
    dol().Last();
    dol().Delete();
    ASSERT_TRUE(iv().OrderDocs().SaveDeliveryOrder().saved());
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 4);

    // 6 stored + 3 added = 9 of the 10 the location held before the delivery.
    line(dol(), a, 3, 10);
    ASSERT_TRUE(iv().OrderDocs().SaveDeliveryOrder().saved());
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), 1);
    // Two more of 1 each pass the line's own check but not the document's.
    line(dol(), a, 1, 10);
    line(dol(), a, 1, 10);
    shown.clear();
    EXPECT_FALSE(iv().OrderDocs().SaveDeliveryOrder().saved());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Insufficient Stock for A")});
    EXPECT_EQ(dol().RecordCount(), 4);  // the entry is kept
    drop(dol());
    drop(doh());

    setting(QStringLiteral("NSTOCK"), 1);
    iv().cdsInvSettings.Close();
    newDo();
    line(dol(), a, 6, 10);
    line(dol(), a, 6, 10);
    EXPECT_TRUE(iv().OrderDocs().SaveDeliveryOrder().saved());
    EXPECT_DOUBLE_EQ(stockAt(a, Loc1), -11);
}

// A branch with a counter numbers the new delivery order (its Our Ref too) and leaves TRANNO alone; without
// a counter TRANNO numbers it. The log names the kind and the header's figures.
TEST_F(SalesDocsSaveTest, BranchNumberingAndTheLog) {
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 100, 2);
    exec(QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, DO_REFNO) VALUES ('B1', 'One', 41)"));
    exec(QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, DO_REFNO) VALUES ('B0', 'Zero', 0)"));
    BranchEnabled = true;
    const auto tranno = [&] {
        return num(QStringLiteral(
            "SELECT COALESCE(MAX(VR_NO), 0) FROM TRANNO WHERE TRAN_CODE = 32 AND FIN_YR_CODE = 1"));
    };
    UserBranchCode = QStringLiteral("B1");
    newDo();
    EXPECT_EQ(f(doh(), "DONO").AsInteger(), 42);
    line(dol(), a, 2, 10);
    const TIvSaveResult branch = iv().OrderDocs().SaveDeliveryOrder();
    ASSERT_TRUE(branch.saved()) << branch.message.toStdString();
    EXPECT_EQ(branch.number, 42);
    EXPECT_EQ(f(doh(), "OURREF").AsString(), QStringLiteral("42"));
    EXPECT_EQ(num(QStringLiteral("SELECT DO_REFNO FROM BRANCH WHERE BRANCH_CODE = 'B1'")), 42);
    EXPECT_EQ(tranno(), 0);

    UserBranchCode = QStringLiteral("B0");
    newDo();
    line(dol(), a, 1, 10);
    const TIvSaveResult counted = iv().OrderDocs().SaveDeliveryOrder();
    ASSERT_TRUE(counted.saved());
    EXPECT_EQ(counted.number, 1);
    EXPECT_EQ(tranno(), 1);
    BranchEnabled = false;

    EXPECT_EQ(logOf(32, branch.key), QStringList{QStringLiteral("Insert 20 20 DO")});
}

// A sales order reserves its lines; a delivery drawn from it releases what it delivers and issues it, an
// edit of the delivery moves both, its cancellation gives everything back and a re-activation takes it
// again; deleting it gives it back too. Lines written before their header count the same.
TEST_F(SalesDocsSaveTest, ReservationAndIssuedFollowTheDeliveryThroughItsLife) {
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 100, 2);
    const int so = salesOrder(a, 10);
    EXPECT_DOUBLE_EQ(reserved(a), 10);

    const TIvSaveResult d = deliver(so, 4);
    EXPECT_DOUBLE_EQ(reserved(a), 6);
    EXPECT_DOUBLE_EQ(issued(so), 4);
    EXPECT_DOUBLE_EQ(stockOf(a), 96);

    dol().First();
    dol().Edit();
    f(dol(), "QUANTITY").SetAsFloat(3);
    dol().Post();
    ASSERT_TRUE(iv().OrderDocs().SaveDeliveryOrder().saved());
    EXPECT_DOUBLE_EQ(reserved(a), 7);
    EXPECT_DOUBLE_EQ(issued(so), 3);

    ASSERT_TRUE(iv().OrderDocs().CancelDeliveryOrder().saved());
    EXPECT_EQ(f(doh(), "TRAN_STATUS").AsString(), QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(reserved(a), 10);
    EXPECT_DOUBLE_EQ(issued(so), 0);
    EXPECT_DOUBLE_EQ(stockOf(a), 100);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRAN_TYPE FROM TRANSLOG WHERE TRAN_CODE = 32 AND TRAN_NO = :K "
                                    "ORDER BY SLKEY DESC ROWS 1"),
                     {{QStringLiteral("K"), d.key}})
                  .toString(),
              QStringLiteral("Cancel"));

    setStatus(32, d.key, QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(reserved(a), 7);
    EXPECT_DOUBLE_EQ(issued(so), 3);
    deleteDoc(32, d.key);
    EXPECT_DOUBLE_EQ(reserved(a), 10);
    EXPECT_DOUBLE_EQ(issued(so), 0);

    // The whole order delivered by one delivery whose line reaches the database before its header.
    {
        DbTransaction tr(db);
        ivsql::exec(
            tr,
            QStringLiteral("INSERT INTO I_DODET (DOKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY, PRICE, "
                           "QUOTEKEY, QUOTESLKEY) VALUES (9001, 1, :P, :L, 1, 10, 10, :Q, 1)"),
            {{QStringLiteral("P"), a}, {QStringLiteral("L"), Loc1}, {QStringLiteral("Q"), so}});
        ivsql::exec(
            tr,
            QStringLiteral("INSERT INTO I_DOMAS (DOKEY, DONO, TRAN_CODE, FIN_YR_CODE, DODATE, AC_CODE, "
                           "CONV_RATE, TRAN_STATUS, STATUS) VALUES (9001, 901, 32, 1, '2026-02-02', :C, "
                           "1, 'A', 'O')"),
            {{QStringLiteral("C"), Customer}});
        ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(32, 9001, 0)"));
        tr.commit();
    }
    EXPECT_DOUBLE_EQ(reserved(a), 0);
    EXPECT_DOUBLE_EQ(issued(so), 10);
    EXPECT_EQ(transferred(so), QStringLiteral("Y"));
    setStatus(32, 9001, QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(reserved(a), 10);
    EXPECT_EQ(transferred(so), QStringLiteral("N"));
}

// Cancelling is refused while a later document that is not cancelled uses the document: an order its
// delivery, a delivery its invoice (named by its abbreviation and number); after the invoice is cancelled
// the delivery cancels and its stock comes back. A delivery return gives back at most what was delivered
// and not invoiced; it is logged as "DO" when new and "DORET" afterwards, with amounts 0.
TEST_F(SalesDocsSaveTest, CancelRefusalsAndTheDeliveryReturn) {
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 100, 2);
    const int so = salesOrder(a, 10);
    const TIvSaveResult d = deliver(so, 6);
    iv().Shared().OpenDocument(iv().OrderDocs().famQuote, so);
    EXPECT_EQ(errorOf([&] { iv().OrderDocs().CancelQuote(); }),
              QStringLiteral("Transaction details found in Delivery Order: ") + QString::number(d.number));
    EXPECT_EQ(f(iv().OrderDocs().cdsQuoteMas, "TRAN_STATUS").AsString(), QStringLiteral("A"));

    // An invoice of 2 of the 6 delivered.
    iv().Shared().NewDocument(iv().SalesDocs().famInv, 1);
    lk().OpenDOSource(Customer, 0);
    ASSERT_TRUE(lk().cdsDOForINVMas.Locate(QStringLiteral("DOKEY"), d.key));
    iv().MarkDownloadLines(lk().cdsDOForINVDet, "INVOICED", true);
    iv().DownloadDOsToInvoice(true, false);
    iv().SalesDocs().cdsInvDet.First();
    iv().SalesDocs().cdsInvDet.Edit();
    f(iv().SalesDocs().cdsInvDet, "QUANTITY").SetAsFloat(2);
    iv().SalesDocs().cdsInvDet.Post();
    const TIvSaveResult invoice = iv().SalesDocs().SaveInvoice();
    ASSERT_TRUE(invoice.saved()) << invoice.message.toStdString();

    iv().Shared().OpenDocument(iv().OrderDocs().famDo, d.key);
    EXPECT_EQ(errorOf([&] { iv().OrderDocs().CancelDeliveryOrder(); }),
              QStringLiteral("Transaction details found in INV: ") + QString::number(invoice.number));
    EXPECT_EQ(f(doh(), "TRAN_STATUS").AsString(), QStringLiteral("A"));

    // The return: 4 delivered and not invoiced can come back, no more.
    iv().OrderDocs().NewDeliveryReturn();
    lk().OpenDOSource(Customer, d.key);
    ASSERT_EQ(lk().cdsDOForINVMas.RecordCount(), 1);
    lk().cdsDOForINVDet.First();
    EXPECT_DOUBLE_EQ(n(lk().cdsDOForINVDet, "BALQTY"), 4);
    iv().MarkDownloadLines(lk().cdsDOForINVDet, "INVOICED", true);
    iv().InsertFromDOtoDOR();
    DataSet &rl = iv().OrderDocs().cdsDORetDet;
    ASSERT_EQ(rl.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(n(rl, "QUANTITY"), 4);
    rl.Edit();
    EXPECT_EQ(errorOf([&] { f(rl, "QUANTITY").SetAsFloat(5); }),
              QStringLiteral("Only 4 quantity can be returned"));
    f(rl, "QUANTITY").SetAsFloat(3);
    rl.Post();
    const TIvSaveResult ret = iv().OrderDocs().SaveDeliveryReturn();
    ASSERT_TRUE(ret.saved()) << ret.message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 97);
    lk().OpenDOSource(Customer, d.key);
    lk().cdsDOForINVDet.First();
    EXPECT_DOUBLE_EQ(n(lk().cdsDOForINVDet, "BALQTY"), 1);
    iv().Shared().OpenDocument(iv().OrderDocs().famDo, d.key);
    EXPECT_TRUE(errorOf([&] {
                    iv().OrderDocs().CancelDeliveryOrder();
                }).startsWith(QStringLiteral("Transaction details")));

    iv().Shared().OpenDocument(iv().OrderDocs().famDORet, ret.key);
    ASSERT_TRUE(iv().OrderDocs().CancelDeliveryReturn().saved());
    EXPECT_DOUBLE_EQ(stockOf(a), 94);
    EXPECT_EQ(logOf(33, ret.key),
              (QStringList{QStringLiteral("Insert 0 0 DO"), QStringLiteral("Cancel 0 0 DORET")}));

    // With the invoice cancelled the delivery cancels, and its stock comes back.
    iv().Shared().OpenDocument(iv().SalesDocs().famInv, invoice.key);
    ASSERT_TRUE(iv().SalesDocs().CancelInvoice().saved());
    iv().Shared().OpenDocument(iv().OrderDocs().famDo, d.key);
    ASSERT_TRUE(iv().OrderDocs().CancelDeliveryOrder().saved());
    EXPECT_DOUBLE_EQ(stockOf(a), 100);
    EXPECT_DOUBLE_EQ(reserved(a), 10);
}

// A save while a transaction is open on the connection writes nothing and says so.
TEST_F(SalesDocsSaveTest, ASaveWhileATransactionIsOpenWritesNothing) {
    iv().OrderDocs().NewQuote(30);
    f(iv().OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
    DbTransaction open(AcctDataConnection());
    shown.clear();
    const TIvSaveResult r = iv().OrderDocs().SaveQuote();
    EXPECT_EQ(r.outcome, TIvSaveResult::Outcome::Busy);
    EXPECT_EQ(shown.size(), 1);
    open.rollback();
    EXPECT_EQ(count("I_QUOTEMAS"), 0);
    EXPECT_TRUE(iv().OrderDocs().SaveQuote().saved());
}

// The order screens' Find lists: each lists the year's documents of its own code with their state; a
// sales order's shows the invoice and job card made from it once job cards are in use, and every list the
// branch with branches on.
TEST_F(SalesDocsSaveTest, TheOrderFindListsShowTheDocumentsOfTheirCode) {
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 100, 2);
    iv().OrderDocs().NewQuote(30);
    f(iv().OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
    line(iv().OrderDocs().cdsQuoteDet, a, 1, 10);
    const TIvSaveResult quote = iv().OrderDocs().SaveQuote();
    ASSERT_TRUE(quote.saved()) << quote.message.toStdString();
    const int so = salesOrder(a, 5);
    const int soNo = num(QStringLiteral("SELECT QUOTENO FROM I_QUOTEMAS WHERE QUOTEKEY = :K"),
                         {{QStringLiteral("K"), so}});
    const TIvSaveResult delivery = deliver(so, 2);

    struct Listed {
        QList<QVariantList> rows;  // number, STATUS, BILL_TO
        QStringList has;           // of INVNO, JOBNO, BRANCH_CODE
    };
    const auto list = [&](const QString &sql) {
        DbTransaction tr(db);
        DbStatement st(tr, sql);
        st.execute();
        Listed out;
        for (const char *c : {"INVNO", "JOBNO", "BRANCH_CODE"})
            if (st.columnIndex(QLatin1String(c)) >= 0)
                out.has << QLatin1String(c);
        while (st.next())
            out.rows.append({st.value(0).toInt(), st.value(QStringLiteral("STATUS")).toString(),
                             st.value(QStringLiteral("BILL_TO")).toString()});
        return out;
    };
    const QString billTo = scalar(QStringLiteral("SELECT UPPER(AC_NAME) FROM PARTYMAS WHERE AC_CODE = :A"),
                                  {{QStringLiteral("A"), Customer}})
                               .toString();

    Listed l = list(iv().OrderDocs().QuoteFindSql(30));
    EXPECT_EQ(l.rows, (QList<QVariantList>{{quote.number, QStringLiteral("Open"), billTo}}));
    EXPECT_TRUE(l.has.isEmpty()) << l.has.join(QLatin1Char(' ')).toStdString();
    l = list(iv().OrderDocs().QuoteFindSql(31));
    EXPECT_EQ(l.rows, (QList<QVariantList>{{soNo, QStringLiteral("Open"), billTo}}));
    EXPECT_TRUE(l.has.isEmpty());
    l = list(iv().OrderDocs().DeliveryOrderFindSql(32));
    EXPECT_EQ(l.rows, (QList<QVariantList>{{delivery.number, QStringLiteral("Pending"), billTo}}));
    EXPECT_TRUE(list(iv().OrderDocs().DeliveryOrderFindSql(34)).rows.isEmpty());

    exec(QStringLiteral("INSERT INTO TRANCTRL (TRAN_CODE, TRAN_ABBREV) VALUES (24, 'JOB')"));
    BranchEnabled = true;
    EXPECT_EQ(list(iv().OrderDocs().QuoteFindSql(31)).has,
              (QStringList{QStringLiteral("INVNO"), QStringLiteral("JOBNO"), QStringLiteral("BRANCH_CODE")}));
    EXPECT_EQ(list(iv().OrderDocs().QuoteFindSql(30)).has, QStringList{QStringLiteral("BRANCH_CODE")});
    EXPECT_EQ(list(iv().OrderDocs().DeliveryOrderFindSql(32)).has,
              QStringList{QStringLiteral("BRANCH_CODE")});
    BranchEnabled = false;
}
