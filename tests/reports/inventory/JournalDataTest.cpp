// The journals against the documents they list: for every journal the documents' totals equal the sum of
// their lines, the cancelled documents are listed apart, a location keeps its documents and lines, and a
// criterion is matched by value (a party code with a quote in it).

#include "IvReportFixture.h"

#include "reports/inventory/IvJournalData.h"

#include <gtest/gtest.h>

using namespace stock;

namespace {
double sum(DataSet &ds, const char *field) {
    double total = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) total += ds.FieldByName(QLatin1String(field)).AsFloat();
    return total;
}

struct Case {
    TIvJournalKind kind;
    int code;
    bool priced;  // the lines carry prices (transfers and adjustments carry costs the fixture leaves empty)
};
}  // namespace

class JournalDataTest : public IvReportTest {
protected:
    void SetUp() override {
        IvReportTest::SetUp();
        if (HasFatalFailure())
            return;
        a = product(QStringLiteral("A"), 1);
        b = product(QStringLiteral("B"), 1);
        opening(a, Loc1, 100, 2);
        opening(a, Loc2, 100, 2);
        opening(b, Loc1, 100, 2);
    }
    // Two active documents (one at the second location) and a cancelled one.
    void documents(int code) {
        post({.code = code,
              .date = QDate(2026, 2, 10),
              .lines = {{.prod = a, .qty = 2, .price = 10}, {.prod = b, .qty = 1, .price = 5}}});
        post({.code = code,
              .date = QDate(2026, 3, 5),
              .lines = {{.prod = a, .qty = 3, .price = 4, .loc = Loc2}}});
        post({.code = code,
              .date = QDate(2026, 3, 6),
              .lines = {{.prod = a, .qty = 1, .price = 100}},
              .status = QStringLiteral("C")});
    }
    TIvJournalCriteria year() const {
        TIvJournalCriteria c;
        c.from = QDate(2026, 1, 1);
        c.to = QDate(2026, 12, 31);
        return c;
    }
    int a = 0, b = 0;
    TIvJournalData data;
};

TEST_F(JournalDataTest, EveryJournalTotalsItsDocumentsAndTheirLines) {
    const Case cases[] = {
        {TIvJournalKind::Sales, 1, true},
        {TIvJournalKind::Quotation, 30, true},
        {TIvJournalKind::SalesOrder, 31, true},
        {TIvJournalKind::DeliveryOrder, 32, true},
        {TIvJournalKind::SalesReturn, 11, true},
        {TIvJournalKind::PurchaseOrder, 35, true},
        {TIvJournalKind::Purchase, 2, true},
        {TIvJournalKind::PurchaseReturn, 10, true},
        {TIvJournalKind::Grv, 36, true},
        {TIvJournalKind::GrvReturn, 37, true},
        {TIvJournalKind::DoReturn, 33, true},
        {TIvJournalKind::StockTransfer, 40, false},
        {TIvJournalKind::StockAdjustment, 41, false},
    };
    for (const Case &k : cases) documents(k.code);
    for (const Case &k : cases) {
        SCOPED_TRACE(IvJournal(k.kind).title.toStdString());
        const TIvJournalDef &def = IvJournal(k.kind);
        ASSERT_TRUE(data.Open(def, year(), 1));
        EXPECT_EQ(data.cdsJournal.RecordCount(), 2);
        EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), sum(data.cdsJournal, "AMOUNT"), 1e-9);
        EXPECT_NEAR(sum(data.cdsJournal, "BASETOT"), sum(data.cdsJournal, "NETTOT"), 1e-9);
        if (k.priced) {
            EXPECT_NEAR(sum(data.cdsJournal, "BASETOT"), 2 * 10 + 5 + 3 * 4, 1e-9);
        }
        EXPECT_EQ(data.cdsJournalLines.RecordCount(), 3);

        TIvJournalCriteria cancelled = year();
        cancelled.cancelled = true;
        ASSERT_TRUE(data.Open(def, cancelled, 1));
        // A journal of active documents alone never lists the cancelled one.
        EXPECT_EQ(data.cdsJournal.RecordCount(), def.activeOnly ? 2 : 1);
        if (k.priced && !def.activeOnly) {
            EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 100, 1e-9);
        }

        if (k.kind != TIvJournalKind::StockTransfer) {
            TIvJournalCriteria second = year();
            second.locKey = Loc2;
            ASSERT_TRUE(data.Open(def, second, 1));
            // The returns stay listed, each with its lines at the location.
            EXPECT_EQ(data.cdsJournal.RecordCount(), def.locationOfLines ? 2 : 1);
            EXPECT_EQ(data.cdsJournalLines.RecordCount(), 1);
            if (k.priced) {
                EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 12, 1e-9);
            }
        }

        TIvJournalCriteria february = year();
        february.to = QDate(2026, 2, 28);
        ASSERT_TRUE(data.Open(def, february, 1));
        EXPECT_EQ(data.cdsJournal.RecordCount(), 1);
    }
}

TEST_F(JournalDataTest, SalesJournalTypesCreditAndBaseTotal) {
    // Then a header discount of 4 and tax of 2.5, at two base units per unit: the tax is in the document's
    // currency, as the ledger posts it, so the base total converts it with the net.
    const int key =
        post({.code = 1, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 5, .price = 10}}});
    exec(QStringLiteral(
             "UPDATE I_INVMAS SET DISC_AMOUNT = 4, TAX_AMOUNT = 2.5, CONV_RATE = 2 WHERE INVKEY = :K"),
         {{QStringLiteral("K"), key}});
    post({.code = 21, .date = QDate(2026, 2, 2), .lines = {{.prod = b, .qty = 1, .price = 7}}});
    const TIvJournalDef &def = IvJournal(TIvJournalKind::Sales);
    TIvJournalCriteria c = year();
    c.tranCode = 1;
    ASSERT_TRUE(data.Open(def, c, 1));
    ASSERT_EQ(data.cdsJournal.RecordCount(), 1);
    EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("NETAMT")).AsFloat(), 46, 1e-9);
    EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("BASETOT")).AsFloat(), (46 + 2.5) * 2, 1e-9);
    EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 50, 1e-9);
    // Prices that include the tax: the total adds none of it, the tax column still shows it.
    const QVariant inclusive = scalar(QStringLiteral("SELECT TAX_INCLUSIVE FROM I_INVMAS WHERE INVKEY = :K"),
                                      {{QStringLiteral("K"), key}});
    exec(QStringLiteral("UPDATE I_INVMAS SET TAX_INCLUSIVE = 'Y' WHERE INVKEY = :K"),
         {{QStringLiteral("K"), key}});
    ASSERT_TRUE(data.Open(def, c, 1));
    EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("BASETOT")).AsFloat(), 46 * 2, 1e-9);
    EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("TAX_AMOUNT")).AsFloat(), 2.5, 1e-9);
    // The header back as posted, so that the ledger's vouchers still match it.
    exec(QStringLiteral(
             "UPDATE I_INVMAS SET DISC_AMOUNT = 0, TAX_AMOUNT = 0, CONV_RATE = 1, TAX_INCLUSIVE = :I WHERE "
             "INVKEY = :K"),
         {{QStringLiteral("K"), key}, {QStringLiteral("I"), inclusive}});

    c.tranCode = QVariant();  // All: every sales document of the year
    ASSERT_TRUE(data.Open(def, c, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 2);

    c.tranCode = 1;
    c.credit = TIvJournalCriteria::Credit::Cash;  // the fixture's invoices are all on credit
    EXPECT_FALSE(data.Open(def, c, 1));
    EXPECT_EQ(IvJournalCaption(def, c, QString(), QString(), QStringLiteral("dd/MM/yyyy")),
              QStringLiteral("CASH SALES - FROM: 01/01/2026 TO: 31/12/2026"));

    TIvJournalCriteria numbers;
    numbers.fromNo = 99999;  // a range whose first number is above the last selects nothing
    numbers.toNo = 1;
    EXPECT_FALSE(data.Open(def, numbers, 1));
}

TEST_F(JournalDataTest, PurchaseChargesShownAtTheDocumentsRate) {
    // Charges of 8 in base currency at two base units per unit: 4 in the document's currency, beside the
    // purchase's net, in the purchase return's net total.
    const struct {
        TIvJournalKind kind;
        int code;
        const char *table, *key;
        double netTotal;
    } cases[] = {
        {TIvJournalKind::Purchase, 2, "I_PCHMAS", "PCHKEY", 30},
        {TIvJournalKind::PurchaseReturn, 10, "I_PRMAS", "PRKEY", 34},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.table);
        const int doc =
            post({.code = k.code, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 3, .price = 10}}});
        exec(QStringLiteral("UPDATE %1 SET TOTCHARGEBC = 8, CONV_RATE = 2 WHERE %2 = :K")
                 .arg(QLatin1String(k.table), QLatin1String(k.key)),
             {{QStringLiteral("K"), doc}});
        ASSERT_TRUE(data.Open(IvJournal(k.kind), year(), 1));
        ASSERT_EQ(data.cdsJournal.RecordCount(), 1);
        EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("CHARGEAMOUNT")).AsFloat(), 4, 1e-9);
        EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("NETTOT")).AsFloat(), k.netTotal, 1e-9);
        EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("BASETOT")).AsFloat(), k.netTotal * 2, 1e-9);
        exec(QStringLiteral("UPDATE %1 SET TOTCHARGEBC = 0, CONV_RATE = 1 WHERE %2 = :K")
                 .arg(QLatin1String(k.table), QLatin1String(k.key)),
             {{QStringLiteral("K"), doc}});
    }
}

TEST_F(JournalDataTest, APartyCodeWithAQuoteSelectsByItsValue) {
    {
        DbTransaction tr(db);
        addAccount(tr, QStringLiteral("1201O'B1"), QStringLiteral("O'Brien Traders"), false);
        tr.commit();
    }
    post({.code = 1,
          .date = QDate(2026, 2, 1),
          .lines = {{.prod = a, .qty = 1, .price = 3}},
          .acCode = QStringLiteral("1201O'B1")});
    post({.code = 1, .date = QDate(2026, 2, 1), .lines = {{.prod = a, .qty = 1, .price = 4}}});
    TIvJournalCriteria c = year();
    c.party = QStringLiteral("1201O'B1");
    const TIvJournalDef &def = IvJournal(TIvJournalKind::Sales);
    ASSERT_TRUE(data.Open(def, c, 1));
    ASSERT_EQ(data.cdsJournal.RecordCount(), 1);
    EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("AC_NAME")).AsString(),
              QStringLiteral("O'Brien Traders"));
    EXPECT_FALSE(data.lastDocumentsSql.contains(QStringLiteral("O'B")));
    EXPECT_EQ(
        IvJournalCaption(def, c, QStringLiteral("O'Brien Traders"), QString(), QStringLiteral("dd/MM/yyyy")),
        QStringLiteral("CUSTOMER: O'Brien Traders FROM: 01/01/2026 TO: 31/12/2026"));
}

TEST_F(JournalDataTest, EachJournalCaptionsItsRunInItsOwnWords) {
    enum Page { Period, Numbers, Party, Salesman };
    const struct {
        TIvJournalKind kind;
        Page page;
        const char *expected;
        const char *party = "Gulf Traders";
        TIvJournalCriteria::Credit credit = TIvJournalCriteria::Credit::Both;
    } cases[] = {
        {TIvJournalKind::Quotation, Numbers, "From 12 To 15"},
        {TIvJournalKind::Quotation, Period, "From 01/01/2026 To 31/12/2026"},
        {TIvJournalKind::Quotation, Party, "CUSTOMER : Gulf Traders FROM 01/01/2026 TO 31/12/2026"},
        // A name with a placeholder in it stays as it is.
        {TIvJournalKind::Quotation, Party, "CUSTOMER : 50%1 Off FROM 01/01/2026 TO 31/12/2026", "50%1 Off"},
        // The sales-order reports name the customer by code, whatever the name.
        {TIvJournalKind::SalesOrder, Party, "Customer: 1201C901 - 01/01/2026 - 31/12/2026"},
        {TIvJournalKind::SalesOrderList, Party, "Customer: 1201C901 - 01/01/2026 - 31/12/2026"},
        {TIvJournalKind::SalesOrder, Salesman, "Salesman: Ali Hasan - 01/01/2026 - 31/12/2026"},
        {TIvJournalKind::SalesOrder, Numbers, "12 - 15"},
        {TIvJournalKind::SalesOrderList, Period, "01/01/2026 - 31/12/2026"},
        {TIvJournalKind::Sales, Period, "CREDIT SALES - FROM: 01/01/2026 TO: 31/12/2026", "",
         TIvJournalCriteria::Credit::Credit},
        {TIvJournalKind::Sales, Salesman, "SALESPERSON: Ali Hasan FROM: 01/01/2026 TO: 31/12/2026"},
        {TIvJournalKind::DeliveryOrder, Numbers, "From DO# 12To DO# 15"},
        {TIvJournalKind::DeliveryOrder, Salesman, "SALESMAN : Ali Hasan FROM 01/01/2026 TO 31/12/2026"},
        {TIvJournalKind::PurchaseOrder, Numbers, "From 12To 15"},
        {TIvJournalKind::PurchaseOrder, Party, "SUPPLIER : Gulf Traders   FROM 01/01/2026 TO 31/12/2026"},
        // No cash or credit words before the purchases' captions.
        {TIvJournalKind::Purchase, Period, "From 01/01/2026 To 31/12/2026", "",
         TIvJournalCriteria::Credit::Cash},
        {TIvJournalKind::Purchase, Party, "Supplier : Gulf Traders From 01/01/2026 To 31/12/2026"},
        {TIvJournalKind::PurchaseReturn, Party, "SUPPLIER : Gulf Traders FROM 01/01/2026 TO 31/12/2026"},
        {TIvJournalKind::PurchaseReturn, Numbers, "From 12 To 15"},
        {TIvJournalKind::SalesReturn, Salesman, "Salesman : Ali Hasan FROM 01/01/2026 TO 31/12/2026"},
        {TIvJournalKind::SalesReturn, Party, "CUSTOMER : Gulf Traders FROM 01/01/2026 TO 31/12/2026"},
        // The transfer's customer, in force on every page, is not in the caption.
        {TIvJournalKind::StockTransfer, Party, "From 01/01/2026 To 31/12/2026"},
        {TIvJournalKind::StockTransfer, Numbers, "From 12 To 15"},
        {TIvJournalKind::DoReturn, Numbers, "From DOR# 12To DOR# 15"},
        {TIvJournalKind::DoReturn, Party, "CUSTOMER : Gulf Traders FROM 01/01/2026 TO 31/12/2026"},
        {TIvJournalKind::Grv, Period, "FROM: 01/01/2026 TO: 31/12/2026"},
        {TIvJournalKind::DeliveryDeptWise, Period, "01/01/2026 - 31/12/2026"},
        {TIvJournalKind::PosSales, Period, "From 01/01/2026 To 31/12/2026"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.expected);
        TIvJournalCriteria c;
        if (k.page == Numbers) {
            c.fromNo = 12;
            c.toNo = 15;
        } else {
            c = year();
        }
        if (k.page == Party)
            c.party = QStringLiteral("1201C901");
        if (k.page == Salesman)
            c.salesman = QStringLiteral("S1");
        c.credit = k.credit;
        EXPECT_EQ(IvJournalCaption(IvJournal(k.kind), c, QString::fromLatin1(k.party),
                                   QStringLiteral("Ali Hasan"), QStringLiteral("dd/MM/yyyy")),
                  QString::fromLatin1(k.expected));
    }
}

TEST_F(JournalDataTest, TransfersOfACustomerOnEveryPage) {
    const int forCustomer =
        post({.code = 40, .date = QDate(2026, 2, 10), .lines = {{.prod = a, .qty = 2, .price = 3}}});
    post({.code = 40, .date = QDate(2026, 2, 11), .lines = {{.prod = b, .qty = 5, .price = 1}}});
    exec(QStringLiteral("UPDATE I_TRMAS SET AC_CODE = :A WHERE TRKEY = :K"),
         {{QStringLiteral("A"), Customer}, {QStringLiteral("K"), forCustomer}});
    const TIvJournalDef &def = IvJournal(TIvJournalKind::StockTransfer);
    EXPECT_TRUE(def.partyOnAllPages);
    const int no = rows(QStringLiteral("SELECT TRNO FROM I_TRMAS WHERE TRKEY = :K"),
                        {{QStringLiteral("K"), forCustomer}})
                       .first()
                       .value(QStringLiteral("TRNO"))
                       .toInt();
    TIvJournalCriteria numbers;  // the number page: both transfers' numbers
    numbers.fromNo = 0;
    numbers.toNo = 999999;
    const struct {
        TIvJournalCriteria criteria;
        QString party;
        int documents;
        double quantity;
    } cases[] = {
        {year(), QString(), 2, 7},
        {year(), Customer, 1, 2},
        {numbers, Customer, 1, 2},
        {numbers, Supplier, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.party.toStdString() + (k.criteria.fromNo.isValid() ? " by number" : " by date"));
        TIvJournalCriteria c = k.criteria;
        c.party = k.party;
        EXPECT_EQ(data.Open(def, c, 1), k.documents > 0);
        EXPECT_EQ(data.cdsJournal.RecordCount(), k.documents);
        EXPECT_NEAR(sum(data.cdsJournalLines, "QUANTITY"), k.quantity, 1e-9);
        if (k.documents == 1) {
            EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("DOCNO")).AsInteger(), no);
        }
    }
    // A transfer's narration follows its locations; one without a narration names them alone.
    exec(QStringLiteral("UPDATE I_TRMAS SET NARRATION = 'For the site' WHERE TRKEY = :K"),
         {{QStringLiteral("K"), forCustomer}});
    ASSERT_TRUE(data.Open(def, year(), 1, false));
    QStringList names;
    for (DataSet &d = data.cdsJournal; !d.Eof(); d.Next())
        names << d.FieldByName(QStringLiteral("AC_NAME")).AsString().section(QStringLiteral(" -> "), 1);
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[0].endsWith(QStringLiteral("\r\nFor the site"))) << names[0].toStdString();
    EXPECT_FALSE(names[1].contains(QLatin1Char('\n'))) << names[1].toStdString();
}

TEST_F(JournalDataTest, SalesOrderListAndTheClosedOrdersOfTheDetail) {
    // An open order of 2 x 10 with charges of 3 and a discount of 1 at two base units per unit; a closed
    // order; a cancelled one; a quotation.
    const int open = post({.code = 31, .lines = {{.prod = a, .qty = 2, .price = 10}}, .rate = 2});
    exec(QStringLiteral("UPDATE I_QUOTEMAS SET CHARGEAMOUNT = 3, DISC_AMOUNT = 1, STATUS = 'O', "
                        "NARRATION = 'By sea' WHERE QUOTEKEY = :K"),
         {{QStringLiteral("K"), open}});
    const int closed = post({.code = 31, .lines = {{.prod = b, .qty = 1, .price = 5}}});
    exec(QStringLiteral("UPDATE I_QUOTEMAS SET STATUS = 'C' WHERE QUOTEKEY = :K"),
         {{QStringLiteral("K"), closed}});
    post({.code = 31, .lines = {{.prod = a, .qty = 1, .price = 50}}, .status = QStringLiteral("C")});
    post({.code = 30, .lines = {{.prod = a, .qty = 1, .price = 70}}});

    const TIvJournalDef &so = IvJournal(TIvJournalKind::SalesOrder);
    ASSERT_EQ(so.reportTypes.size(), 3);
    const TIvJournalDef &list = IvJournal(TIvJournalKind(so.reportTypes[2].journal));
    EXPECT_EQ(list.kind, TIvJournalKind::SalesOrderList);
    ASSERT_TRUE(data.Open(list, year(), 1));
    ASSERT_EQ(data.cdsJournal.RecordCount(), 2);  // neither the cancelled order nor the quotation
    EXPECT_NEAR(sum(data.cdsJournal, "AMOUNT"), (20 + 3 - 1) * 2 + 5, 1e-9);
    data.cdsJournal.First();
    EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("NARRATION")).AsString(), QStringLiteral("By sea"));
    EXPECT_FALSE(data.cdsJournal.FieldByName(QStringLiteral("AC_NAME")).AsString().isEmpty());

    // The Show choice names the report.
    TIvJournalCriteria pending = year();
    pending.options = {1};
    EXPECT_EQ(IvJournalTitle(so, pending, so.heading), QStringLiteral("SALES ORDER JOURNAL - PENDING"));
    // The summary has headings of its own, with and without a Show choice.
    const TIvReportType &summary = so.reportTypes[0];
    const struct {
        int show;
        const char *heading;
    } headings[] = {{0, "SALES ORDER JOURNAL - SUMMARY"},
                    {1, "SALES ORDER JOURNAL SUMMARY - PENDING"},
                    {2, "SALES ORDER JOURNAL SUMMARY - DELIVERED"}};
    for (const auto &h : headings) {
        TIvJournalCriteria c = year();
        c.options = {h.show};
        EXPECT_EQ(IvJournalTitle(so, c, summary.heading, summary.headingAlone), QLatin1String(h.heading));
    }

    // The summary lists the closed order, the detail leaves its lines out.
    ASSERT_TRUE(data.Open(so, year(), 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 2);
    EXPECT_EQ(data.cdsJournalLines.RecordCount(), 1);
    EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 20, 1e-9);

    // What the summary shows of each order, at its rate: one of the open order's two issued; by Show.
    exec(QStringLiteral("UPDATE I_QUOTEDET SET ISSUEDQUANTITY = 1 WHERE QUOTEKEY = :K"),
         {{QStringLiteral("K"), open}});
    const struct {
        int show;
        QStringList rows;  // status, ordered, issued, left: quantity / value
    } shows[] = {
        {0, {"O 2/40 1/20 1/20", "C 1/5 0/0 1/5"}},
        {1, {"O 2/40 1/20 1/20"}},  // pending: open orders with something left
        {2, {"O 2/40 1/20 1/20"}},  // delivered: something issued
    };
    for (const auto &k : shows) {
        SCOPED_TRACE(k.show);
        TIvJournalCriteria c = year();
        c.options = {k.show};
        ASSERT_TRUE(data.Open(so, c, 1, false));
        QStringList got;
        for (DataSet &d = data.cdsJournal; !d.Eof(); d.Next()) {
            auto v = [&d](const char *f) {
                return QString::number(d.FieldByName(QLatin1String(f)).AsFloat());
            };
            got << d.FieldByName(QStringLiteral("STATUS")).AsString() + QLatin1Char(' ') + v("SOQTY") +
                       QLatin1Char('/') + v("SOAMOUNT") + QLatin1Char(' ') + v("ISSUEDQTY") +
                       QLatin1Char('/') + v("ISSUEDAMOUNT") + QLatin1Char(' ') + v("BALQTY") +
                       QLatin1Char('/') + v("BALAMOUNT");
        }
        EXPECT_EQ(got, k.rows);
    }
    // The detail's line of the open order at its rate: 10 a unit at 2, two ordered, one issued.
    ASSERT_TRUE(data.Open(so, year(), 1));
    DataSet &l = data.cdsJournalLines;
    EXPECT_DOUBLE_EQ(l.FieldByName(QStringLiteral("RPRICE")).AsFloat(), 20);
    EXPECT_DOUBLE_EQ(l.FieldByName(QStringLiteral("SOAMOUNT")).AsFloat(), 40);
    EXPECT_DOUBLE_EQ(l.FieldByName(QStringLiteral("ISSUEDAMOUNT")).AsFloat(), 20);
    EXPECT_DOUBLE_EQ(l.FieldByName(QStringLiteral("BALAMOUNT")).AsFloat(), 20);
}

TEST_F(JournalDataTest, PurchasesByVoucherOrInvoiceDateAndOrdersByBranch) {
    // A purchase of the year before whose supplier invoice is dated in January; one of January itself
    // invoiced in December.
    const int late =
        post({.code = 2, .date = QDate(2025, 12, 20), .lines = {{.prod = a, .qty = 1, .price = 8}}});
    const int early =
        post({.code = 2, .date = QDate(2026, 1, 10), .lines = {{.prod = b, .qty = 1, .price = 3}}});
    exec(QStringLiteral("UPDATE I_PCHMAS SET FIN_YR_CODE = 0, INVDATE = '2026-01-05' WHERE PCHKEY = :K"),
         {{QStringLiteral("K"), late}});
    exec(QStringLiteral("UPDATE I_PCHMAS SET INVDATE = '2025-12-28' WHERE PCHKEY = :K"),
         {{QStringLiteral("K"), early}});
    const TIvJournalDef &pch = IvJournal(TIvJournalKind::Purchase);
    TIvJournalCriteria january;
    january.from = QDate(2026, 1, 1);
    january.to = QDate(2026, 1, 31);
    const struct {
        bool invoiceDate;
        int key;
        QDate shown;
        double lines;
    } cases[] = {
        {false, early, QDate(2026, 1, 10), 3},
        {true, late, QDate(2026, 1, 5), 8},  // of the year before, by its invoice
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.invoiceDate);
        TIvJournalCriteria c = january;
        c.secondDate = k.invoiceDate;
        ASSERT_TRUE(data.Open(pch, c, 1));
        ASSERT_EQ(data.cdsJournal.RecordCount(), 1);
        EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("DOCKEY")).AsInteger(), k.key);
        EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("DOCDATE")).AsDateTime().date(), k.shown);
        EXPECT_EQ(data.cdsJournalLines.FieldByName(QStringLiteral("DOCDATE")).AsDateTime().date(), k.shown);
        EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), k.lines, 1e-9);
    }
    // A supplier with a range of numbers: the one purchase of the year numbered so.
    const int no =
        rows(QStringLiteral("SELECT PCHNO FROM I_PCHMAS WHERE PCHKEY = :K"), {{QStringLiteral("K"), early}})
            .first()
            .value(QStringLiteral("PCHNO"))
            .toInt();
    TIvJournalCriteria supplier = year();
    supplier.party = Supplier;
    supplier.fromNo = no;
    supplier.toNo = no;
    ASSERT_TRUE(data.Open(pch, supplier, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 1);
    EXPECT_EQ(
        IvJournalCaption(pch, supplier, QStringLiteral("Acme"), QString(), QStringLiteral("dd/MM/yyyy")),
        QStringLiteral("Supplier : Acme From 01/01/2026 To 31/12/2026"));
    // The number page takes this year's purchases and the later years', not the earlier ones.
    const int later =
        post({.code = 2, .date = QDate(2026, 3, 1), .lines = {{.prod = b, .qty = 1, .price = 6}}});
    exec(QStringLiteral("UPDATE I_PCHMAS SET FIN_YR_CODE = 2 WHERE PCHKEY = :K"),
         {{QStringLiteral("K"), later}});
    TIvJournalCriteria numbers;
    numbers.fromNo = 1;
    numbers.toNo = 999999;
    ASSERT_TRUE(data.Open(pch, numbers, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 2);
    EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 3 + 6, 1e-9);
    // A period stays in the year itself.
    ASSERT_TRUE(data.Open(pch, year(), 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 1);

    // Purchase orders of one branch.
    const int branched = post({.code = 35, .lines = {{.prod = a, .qty = 2, .price = 4}}});
    post({.code = 35, .lines = {{.prod = b, .qty = 9, .price = 1}}});
    exec(QStringLiteral("UPDATE I_POMAS SET BRANCH_CODE = 'B1' WHERE POKEY = :K"),
         {{QStringLiteral("K"), branched}});
    const TIvJournalDef &po = IvJournal(TIvJournalKind::PurchaseOrder);
    TIvJournalCriteria branch = year();
    branch.branch = QStringLiteral("B1");
    ASSERT_TRUE(data.Open(po, branch, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 1);
    EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 8, 1e-9);
    EXPECT_EQ(
        IvJournalCaption(po, branch, QStringLiteral("Head Office"), QString(), QStringLiteral("dd/MM/yyyy")),
        QStringLiteral("BRANCH : Head Office   FROM 01/01/2026 TO 31/12/2026"));
}

TEST_F(JournalDataTest, DeliveryLinesByDepartmentAtCost) {
    // Department D1: 10 delivered, 4 billed at a cost of 2 (job J1); 5 billed in full at 3 (job J2);
    // department D2: 3 not billed at 1. A cancelled order's line never counts.
    const int dord = post({.code = 32,
                           .lines = {{.prod = a, .qty = 10, .price = 9},
                                     {.prod = b, .qty = 5, .price = 9},
                                     {.prod = a, .qty = 3, .price = 9}}});
    exec(QStringLiteral(
             "UPDATE I_DODET SET DEPTCODE = IIF(SLKEY < 3, 'D1', 'D2'), JOB_NO = DECODE(SLKEY, 1, 'J1', 2, "
             "'J2', NULL), COST = DECODE(SLKEY, 1, 2, 2, 3, 1), INVQUANTITY = DECODE(SLKEY, 1, 4, 2, 5, 0) "
             "WHERE DOKEY = :K"),
         {{QStringLiteral("K"), dord}});
    const int gone =
        post({.code = 32, .lines = {{.prod = a, .qty = 7, .price = 9}}, .status = QStringLiteral("C")});
    exec(QStringLiteral("UPDATE I_DODET SET DEPTCODE = 'D1', COST = 9 WHERE DOKEY = :K"),
         {{QStringLiteral("K"), gone}});

    const TIvJournalDef &dept = IvJournal(TIvJournalKind::DeliveryDeptWise);
    const int show = dept.optionIndex(QStringLiteral("cxRgInv"));
    ASSERT_GE(show, 0);
    const struct {
        int item;
        int rows;
        double delivered, billed, unbilled;
        const char *title;
    } cases[] = {
        {0, 3, 20 + 15 + 3, 8 + 15, 12 + 3, "DELIVERY ORDER DEPARTMENT WISE"},
        {1, 1, 15, 15, 0, "DELIVERY ORDER DEPARTMENT WISE - FULLY INVOICED"},
        {2, 1, 20, 8, 12, "DELIVERY ORDER DEPARTMENT WISE - PARTIALLY INVOICED"},
        {3, 1, 3, 0, 3, "DELIVERY ORDER DEPARTMENT WISE - NOT INVOICED"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.title);
        TIvJournalCriteria c = year();
        c.options = QList<int>(dept.options.size(), -1);
        c.options[show] = k.item;
        EXPECT_TRUE(data.Open(dept, c, 1));
        EXPECT_EQ(data.cdsJournal.RecordCount(), k.rows);
        EXPECT_NEAR(sum(data.cdsJournal, "DOAMT"), k.delivered, 1e-9);
        EXPECT_NEAR(sum(data.cdsJournal, "TOTAL"), k.billed, 1e-9);
        EXPECT_NEAR(sum(data.cdsJournal, "UNBILLEDAMT"), k.unbilled, 1e-9);
        EXPECT_EQ(IvJournalTitle(dept, c, dept.title), QLatin1String(k.title));
    }
    // By department, then job.
    ASSERT_TRUE(data.Open(dept, year(), 1));
    QStringList order;
    for (DataSet &r = data.cdsJournal; !r.Eof(); r.Next())
        order << r.FieldByName(QStringLiteral("DEPTCODE")).AsString() + QLatin1Char('/') +
                     r.FieldByName(QStringLiteral("JOB_NO")).AsString();
    EXPECT_EQ(order, (QStringList{QStringLiteral("D1/J1"), QStringLiteral("D1/J2"), QStringLiteral("D2/")}));
}

TEST_F(JournalDataTest, PurchasesAndSalesReturnsCarryTheirReference) {
    const int pch = post({.code = 2, .lines = {{.prod = a, .qty = 1, .price = 2}}});
    exec(QStringLiteral("UPDATE I_PCHMAS SET INVNO = 'SUP-1' WHERE PCHKEY = :K"),
         {{QStringLiteral("K"), pch}});
    const int inv = post({.code = 1, .lines = {{.prod = a, .qty = 2, .price = 9}}});
    const int sr = post({.code = 11, .lines = {{.prod = a, .qty = 1, .price = 9}}});
    post({.code = 11, .lines = {{.prod = b, .qty = 1, .price = 4}}});  // of no invoice
    exec(QStringLiteral("UPDATE I_SRMAS SET INVKEY = :I WHERE SRKEY = :K"),
         {{QStringLiteral("I"), inv}, {QStringLiteral("K"), sr}});
    const QString invNo =
        rows(QStringLiteral("SELECT INVNO FROM I_INVMAS WHERE INVKEY = :K"), {{QStringLiteral("K"), inv}})
            .first()
            .value(QStringLiteral("INVNO"))
            .toString();
    auto refs = [&](TIvJournalKind kind) {
        QStringList out;
        if (data.Open(IvJournal(kind), year(), 1, false))
            for (DataSet &d = data.cdsJournal; !d.Eof(); d.Next())
                out << d.FieldByName(QStringLiteral("REFNO")).AsString();
        return out;
    };
    EXPECT_EQ(refs(TIvJournalKind::Purchase), QStringList{QStringLiteral("SUP-1")});
    EXPECT_EQ(refs(TIvJournalKind::SalesReturn), (QStringList{invNo, QString()}));  // blank for none
    EXPECT_EQ(refs(TIvJournalKind::Sales), QStringList{QString()});
    // A delivery order's own reference, as long as its column holds.
    const int dord = post({.code = 32, .lines = {{.prod = a, .qty = 1, .price = 2}}});
    const QString ref = QStringLiteral("REF-9").leftJustified(25, QLatin1Char('x'));
    exec(QStringLiteral("UPDATE I_DOMAS SET OURREF = :R WHERE DOKEY = :K"),
         {{QStringLiteral("R"), ref}, {QStringLiteral("K"), dord}});
    EXPECT_EQ(refs(TIvJournalKind::DeliveryOrder), QStringList{ref});
}

// A range of numbers selects in the years whose numbers the number boxes list: numbers start again every
// year, so a number picked from the active year's list must not print the year before's document too.
TEST_F(JournalDataTest, ANumberRangeSelectsTheYearsItsListOffers) {
    const struct {
        TIvJournalKind kind;
        int code;
        const char *table, *key, *number;
        int documents;  // those the range of the active year's number prints
    } cases[] = {
        {TIvJournalKind::DeliveryOrder, 32, "I_DOMAS", "DOKEY", "DONO", 1},
        {TIvJournalKind::PurchaseOrder, 35, "I_POMAS", "POKEY", "PONO", 1},
        {TIvJournalKind::StockAdjustment, 41, "I_ADJMAS", "ADJKEY", "ADJNO", 1},
        {TIvJournalKind::PurchaseReturn, 10, "I_PRMAS", "PRKEY", "PRNO", 1},
        {TIvJournalKind::Grv, 36, "I_GRVMAS", "GRVKEY", "GRVNO", 2},  // its list offers every year
    };
    for (const auto &k : cases) {
        const TIvJournalDef &def = IvJournal(k.kind);
        SCOPED_TRACE(def.title.toStdString());
        const int current = post({.code = k.code, .lines = {{.prod = a, .qty = 1, .price = 1}}});
        const int before = post({.code = k.code, .lines = {{.prod = a, .qty = 2, .price = 1}}});
        const QVariant number =
            rows(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :K")
                     .arg(QLatin1String(k.number), QLatin1String(k.table), QLatin1String(k.key)),
                 {{QStringLiteral("K"), current}})
                .value(0)
                .value(QLatin1String(k.number));
        exec(QStringLiteral("UPDATE %1 SET FIN_YR_CODE = 0, %3 = :N WHERE %2 = :K")
                 .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.number)),
             {{QStringLiteral("K"), before}, {QStringLiteral("N"), number}});
        TIvJournalCriteria numbers;
        numbers.fromNo = number;
        numbers.toNo = number;
        ASSERT_TRUE(data.Open(def, numbers, 1));
        EXPECT_EQ(data.cdsJournal.RecordCount(), k.documents);
        // The period pages still read every year of those journals: the dates bound them.
        if (def.allYears) {
            TIvJournalCriteria period = year();
            period.from = QDate(2025, 1, 1);
            ASSERT_TRUE(data.Open(def, period, 1));
            EXPECT_EQ(data.cdsJournal.RecordCount(), 2);
        }
    }
}

TEST_F(JournalDataTest, NumberListsOfferTheDocumentsOfTheirYearsAndType) {
    // Per journal: an active and a cancelled document of the active year; of the year before one numbered 9
    // and one numbered as the active one; one numbered 0; and, where the table holds another type, one of it.
    const struct {
        TIvJournalKind kind;
        int code, otherCode;  // otherCode: another type kept in the same table, or 0
        QVariant type;        // the type chosen in the dialog
        const char *table, *key, *number;
        bool everyYear;
    } cases[] = {
        {TIvJournalKind::Sales, 1, 21, 1, "I_INVMAS", "INVKEY", "INVNO", false},
        {TIvJournalKind::Quotation, 30, 31, {}, "I_QUOTEMAS", "QUOTEKEY", "QUOTENO", false},
        {TIvJournalKind::Purchase, 2, 0, {}, "I_PCHMAS", "PCHKEY", "PCHNO", false},
        {TIvJournalKind::StockAdjustment, 41, 0, {}, "I_ADJMAS", "ADJKEY", "ADJNO", false},
        {TIvJournalKind::Grv, 36, 0, {}, "I_GRVMAS", "GRVKEY", "GRVNO", true},
        {TIvJournalKind::DoReturn, 33, 0, {}, "I_DORETMAS", "DORETKEY", "DORETNO", true},
    };
    for (const auto &k : cases) {
        const TIvJournalDef &def = IvJournal(k.kind);
        SCOPED_TRACE(def.title.toStdString());
        auto doc = [&](int code, const char *status = "A") {
            return post({.code = code,
                         .lines = {{.prod = a, .qty = 1, .price = 1}},
                         .status = QString::fromLatin1(status)});
        };
        const int active = doc(k.code), cancelled = doc(k.code, "C");
        auto renumber = [&](int key, int number, bool yearBefore) {
            exec(QStringLiteral("UPDATE %1 SET %3 = :N%4 WHERE %2 = :K")
                     .arg(QLatin1String(k.table), QLatin1String(k.key), QLatin1String(k.number),
                          yearBefore ? QStringLiteral(", FIN_YR_CODE = 0") : QString()),
                 {{QStringLiteral("N"), number}, {QStringLiteral("K"), key}});
        };
        renumber(doc(k.code), 9, true);
        renumber(doc(k.code), active, true);
        renumber(doc(k.code), 0, false);
        const int other = k.otherCode ? doc(k.otherCode) : 0;
        // Every state, each number once, in the order of the numbers.
        QStringList expected{QString::number(active), QString::number(cancelled)};
        if (k.everyYear)
            expected.prepend(QStringLiteral("9"));
        EXPECT_EQ(data.OpenNumbers(def, k.type, 1), expected);
        if (other && def.types.size() > 1) {
            // "All": the documents of every type.
            expected << QString::number(other);
            EXPECT_EQ(data.OpenNumbers(def, QVariant(), 1), expected);
        }
    }
}

TEST_F(JournalDataTest, LineTaxOnTheAmountAfterTheLineDiscount) {
    exec(QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC) VALUES ('T10', 'Ten', 10)"));
    // A line of 10 at 5 with a discount of 5 and tax at 10 %: purchase and sale take the tax on 45, as the
    // documents themselves do.
    const struct {
        TIvJournalKind kind;
        int code;
        double tax, net;
    } cases[] = {
        {TIvJournalKind::Purchase, 2, 4.5, 49.5},
        {TIvJournalKind::Sales, 1, 4.5, 49.5},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.code);
        const int key =
            post({.code = k.code,
                  .lines = {{.prod = a, .qty = 10, .price = 5, .disc = 5, .tax = QStringLiteral("T10")}}});
        TIvJournalCriteria c = year();
        c.tranCode = k.code == 1 ? QVariant(1) : QVariant();
        ASSERT_TRUE(data.Open(IvJournal(k.kind), c, 1));
        ASSERT_TRUE(IvJournal(k.kind).lineTax);
        DataSet &l = data.cdsJournalLines;
        for (l.First(); !l.Eof() && l.FieldByName(QStringLiteral("DOCKEY")).AsInteger() != key; l.Next()) {
        }
        ASSERT_FALSE(l.Eof());
        EXPECT_NEAR(l.FieldByName(QStringLiteral("DTOTAL")).AsFloat(), 45, 1e-9);
        EXPECT_NEAR(l.FieldByName(QStringLiteral("LTAX")).AsFloat(), k.tax, 1e-9);
        EXPECT_NEAR(l.FieldByName(QStringLiteral("LNET")).AsFloat(), k.net, 1e-9);
    }
}

namespace {
// One further choice of a journal and the lines it keeps: the products of those lines in order.
struct OptionCase {
    TIvJournalKind kind;
    const char *option;
    int item;
    QList<int> products;
    int number = 0;  // the one document of that number; 0: all
};
}  // namespace

class JournalLinesTest : public JournalDataTest {
protected:
    // The product of each line the journal lists, in order, under the one choice (the others default).
    QList<int> linesOf(TIvJournalKind kind, const char *option, int item, int number = 0) {
        const TIvJournalDef &def = IvJournal(kind);
        TIvJournalCriteria c = year();
        if (number) {
            c.fromNo = number;
            c.toNo = number;
        }
        const int o = def.optionIndex(QLatin1String(option));
        EXPECT_GE(o, 0) << option;
        c.options = QList<int>(def.options.size(), -1);
        if (o >= 0)
            c.options[o] = item;
        QList<int> out;
        if (!data.Open(def, c, 1))
            return out;
        for (DataSet &l = data.cdsJournalLines; !l.Eof(); l.Next())
            out << l.FieldByName(QStringLiteral("PRODKEY")).AsInteger();
        return out;
    }
    // QTY1..QTY3 of the first line of product prod.
    QList<double> quantitiesOf(TIvJournalKind kind, int prod) {
        EXPECT_TRUE(data.Open(IvJournal(kind), year(), 1));
        for (DataSet &l = data.cdsJournalLines; !l.Eof(); l.Next())
            if (l.FieldByName(QStringLiteral("PRODKEY")).AsInteger() == prod)
                return {l.FieldByName(QStringLiteral("QTY1")).AsFloat(),
                        l.FieldByName(QStringLiteral("QTY2")).AsFloat(),
                        l.FieldByName(QStringLiteral("QTY3")).AsFloat()};
        ADD_FAILURE() << "no line of product " << prod;
        return {};
    }
    int c = 0, z = 0;
};

TEST_F(JournalLinesTest, WhatBecameOfTheLinesOfOrdersAndReceipts) {
    c = product(QStringLiteral("C"), 1);
    z = product(QStringLiteral("Z"), 1);
    opening(c, Loc1, 100, 2);
    // A delivery order: 10 of A, 4 invoiced, 1 returned (and 2 more on a cancelled return); 3 of B
    // invoiced in full; 5 of C not invoiced. A second one, closed.
    const int dord = post({.code = 32,
                           .lines = {{.prod = a, .qty = 10, .price = 2},
                                     {.prod = b, .qty = 3, .price = 2},
                                     {.prod = c, .qty = 5, .price = 2}}});
    exec(QStringLiteral("UPDATE I_DODET SET INVQUANTITY = CASE SLKEY WHEN 1 THEN 4 WHEN 2 THEN 3 ELSE 0 END "
                        "WHERE DOKEY = :K"),
         {{QStringLiteral("K"), dord}});
    post({.code = 33, .lines = {{.prod = a, .qty = 1, .price = 2, .doKey = dord, .doLine = 1}}});
    post({.code = 33,
          .lines = {{.prod = a, .qty = 2, .price = 2, .doKey = dord, .doLine = 1}},
          .status = QStringLiteral("C")});
    const int closed = post({.code = 32, .lines = {{.prod = z, .qty = 1, .price = 1}}});
    exec(QStringLiteral("UPDATE I_DOMAS SET STATUS = 'C' WHERE DOKEY = :K"), {{QStringLiteral("K"), closed}});

    // A purchase order: 10 of A, 3 received on goods received and 2 on a purchase (a cancelled goods
    // received of 4 does not count); 2 of B received in full; 0 of C; 4 of Z nothing received.
    const int po = post({.code = 35,
                         .lines = {{.prod = a, .qty = 10, .price = 1},
                                   {.prod = b, .qty = 2, .price = 1},
                                   {.prod = c, .qty = 0, .price = 1},
                                   {.prod = z, .qty = 4, .price = 1}}});
    const int grvA = post({.code = 36,
                           .lines = {{.prod = a, .qty = 3, .price = 1, .poKey = po, .poLine = 1},
                                     {.prod = b, .qty = 2, .price = 1, .poKey = po, .poLine = 2}}});
    post({.code = 36,
          .lines = {{.prod = a, .qty = 4, .price = 1, .poKey = po, .poLine = 1}},
          .status = QStringLiteral("C")});
    post({.code = 2, .lines = {{.prod = a, .qty = 2, .price = 1, .poKey = po, .poLine = 1}}});
    exec(QStringLiteral("UPDATE I_POMAS SET PURCHASE_TYPE = 'L' WHERE POKEY = :K"),
         {{QStringLiteral("K"), po}});
    // Goods received of 10 of C: 6 purchased, 1 returned; 5 of Z with nothing against it; 2 of B
    // purchased in full.
    const int grv = post({.code = 36,
                          .lines = {{.prod = c, .qty = 10, .price = 1},
                                    {.prod = z, .qty = 5, .price = 1},
                                    {.prod = b, .qty = 2, .price = 1}}});
    post({.code = 2,
          .lines = {{.prod = c, .qty = 6, .price = 1, .grvKey = grv, .grvLine = 1},
                    {.prod = b, .qty = 2, .price = 1, .grvKey = grv, .grvLine = 3}}});
    post({.code = 37, .lines = {{.prod = c, .qty = 1, .price = 1, .grvKey = grv, .grvLine = 1}}});

    EXPECT_EQ(quantitiesOf(TIvJournalKind::DeliveryOrder, a), (QList<double>{4, 1, 5}));
    EXPECT_EQ(quantitiesOf(TIvJournalKind::PurchaseOrder, a), (QList<double>{5, 5, 0}));
    EXPECT_EQ(quantitiesOf(TIvJournalKind::Grv, c), (QList<double>{6, 1, 3}));

    const OptionCase cases[] = {
        {TIvJournalKind::DeliveryOrder, "cxRgInv", 0, {a, b, c}},
        {TIvJournalKind::DeliveryOrder, "cxRgInv", 1, {b}},
        {TIvJournalKind::DeliveryOrder, "cxRgInv", 2, {a}},
        {TIvJournalKind::DeliveryOrder, "cxRgInv", 3, {c}},
        {TIvJournalKind::DeliveryOrder, "cxrdgrpStatus", 1, {z}},
        {TIvJournalKind::DeliveryOrder, "cxrdgrpStatus", 2, {a, b, c, z}},
        {TIvJournalKind::PurchaseOrder, "cxRGpo", 0, {a, b, c, z}},
        {TIvJournalKind::PurchaseOrder, "cxRGpo", 1, {b}},
        {TIvJournalKind::PurchaseOrder, "cxRGpo", 2, {a}},
        {TIvJournalKind::PurchaseOrder, "cxRGpo", 3, {z}},
        {TIvJournalKind::PurchaseOrder, "cxRGpo", 4, {a, z}},
        {TIvJournalKind::PurchaseOrder, "cxRgPoType", 1, {}},
        {TIvJournalKind::Grv, "cxRgInv", 0, {c, z, b}, grv},
        {TIvJournalKind::Grv, "cxRgInv", 1, {b}, grv},
        {TIvJournalKind::Grv, "cxRgInv", 2, {c}, grv},
        {TIvJournalKind::Grv, "cxRgInv", 3, {z}, grv},
        {TIvJournalKind::Grv, "cxRgInv", 3, {a, b}, grvA},
    };
    for (const OptionCase &k : cases) {
        SCOPED_TRACE(std::string(k.option) + " " + std::to_string(k.item) + " of " +
                     IvJournal(k.kind).title.toStdString());
        EXPECT_EQ(linesOf(k.kind, k.option, k.item, k.number), k.products);
    }
    // A document with no line left by the choice is not listed.
    const TIvJournalDef &grvDef = IvJournal(TIvJournalKind::Grv);
    TIvJournalCriteria fully = year();
    fully.options = {1};
    ASSERT_TRUE(data.Open(grvDef, fully, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 1);
    EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("DOCKEY")).AsInteger(), grv);
}

TEST_F(JournalLinesTest, AssembliesByTypeAndPostingAndAdjustmentsByOrigin) {
    c = product(QStringLiteral("KIT"), 1);
    const int adj = post({.code = 41, .lines = {{.prod = a, .qty = -2}}});
    post({.code = 41, .lines = {{.prod = b, .qty = -1}}});
    // Assembly 1 assembles a kit from 2 of A at the first location and is posted by the adjustment;
    // assembly 2 dismantles one at the second and is not posted; a cancelled one is never listed.
    auto assembly = [&](int key, int type, int adjKey, int loc, const QString &status) {
        exec(QStringLiteral("INSERT INTO I_ASMMAS (ASMKEY, FIN_YR_CODE, ASMNO, ASMDATE, ASMTYPE, ADJKEY, "
                            "TRAN_STATUS) VALUES (:K, 1, :K, :D, :T, :A, :S)"),
             {{QStringLiteral("K"), key},
              {QStringLiteral("D"), QDateTime(QDate(2026, 2, key), QTime(10, 0))},
              {QStringLiteral("T"), type},
              {QStringLiteral("A"), adjKey},
              {QStringLiteral("S"), status}});
        exec(QStringLiteral("INSERT INTO I_ASMDET (ASMKEY, SLKEY, PRODKEY, LOCKEY, UNITKEY, QUANTITY) "
                            "VALUES (:K, 1, :P, :L, 1, 1)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("P"), c}, {QStringLiteral("L"), loc}});
        for (int sl : {1, 2})
            exec(QStringLiteral("INSERT INTO I_ASMITEMS (ASMKEY, SLKEY, SUBKEY, PRODKEY, LOCKEY, UNITKEY, "
                                "QUANTITY) VALUES (:K, :SL, 1, :P, :L, 1, :Q)"),
                 {{QStringLiteral("K"), key},
                  {QStringLiteral("SL"), sl},
                  {QStringLiteral("P"), sl == 1 ? a : b},
                  {QStringLiteral("L"), loc},
                  {QStringLiteral("Q"), sl == 1 ? 2 : 1}});
    };
    assembly(1, 1, adj, Loc1, QStringLiteral("A"));
    assembly(2, 2, 0, Loc2, QStringLiteral("A"));
    assembly(3, 1, 0, Loc1, QStringLiteral("C"));

    const TIvJournalDef &def = IvJournal(TIvJournalKind::Assembly);
    auto assemblies = [&](int show, int type, const QVariant &loc = QVariant()) {
        TIvJournalCriteria k = year();
        k.options = {show, type};
        k.locKey = loc;
        QList<int> nos;
        if (data.Open(def, k, 1))
            for (DataSet &l = data.cdsJournalLines; !l.Eof(); l.Next())
                nos << l.FieldByName(QStringLiteral("DOCNO")).AsInteger();
        return nos;
    };
    EXPECT_EQ(assemblies(0, 0), (QList<int>{1, 1}));  // the kit's two components
    EXPECT_EQ(assemblies(0, 1), (QList<int>{2, 2}));
    EXPECT_EQ(assemblies(0, 2), (QList<int>{1, 1, 2, 2}));
    EXPECT_EQ(assemblies(1, 2), (QList<int>{1, 1}));
    EXPECT_EQ(assemblies(2, 2), (QList<int>{2, 2}));
    EXPECT_EQ(assemblies(0, 2, Loc2), (QList<int>{2, 2}));
    {
        // The last day of the period counts whole: the assembly of 1 February at ten o'clock.
        TIvJournalCriteria first = year();
        first.to = QDate(2026, 2, 1);
        first.options = {0, 2};
        ASSERT_TRUE(data.Open(def, first, 1));
        EXPECT_EQ(data.cdsJournal.RecordCount(), 1);
    }
    ASSERT_TRUE(data.Open(def, year(), 1));
    DataSet &l = data.cdsJournalLines;
    EXPECT_EQ(l.FieldByName(QStringLiteral("ASM_PRODCODE")).AsString(), QStringLiteral("KIT"));
    EXPECT_EQ(l.FieldByName(QStringLiteral("PRODKEY")).AsInteger(), a);
    EXPECT_DOUBLE_EQ(l.FieldByName(QStringLiteral("QUANTITY")).AsFloat(), 2);

    // The adjustment the first assembly made is an assembly adjustment, the other a stock adjustment.
    const TIvJournalDef &adjDef = IvJournal(TIvJournalKind::StockAdjustment);
    for (int show : {1, 2}) {
        TIvJournalCriteria k = year();
        k.options = {show};
        ASSERT_TRUE(data.Open(adjDef, k, 1));
        ASSERT_EQ(data.cdsJournal.RecordCount(), 1);
        EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("DOCKEY")).AsInteger() == adj, show == 2);
        // The assembly's number beside the adjustment it made, on the document and on its lines.
        const QString asmNo = show == 2 ? QStringLiteral("1") : QString();
        EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("REFNO")).AsString(), asmNo);
        EXPECT_EQ(data.cdsJournalLines.FieldByName(QStringLiteral("REFNO")).AsString(), asmNo);
    }
}

TEST_F(JournalLinesTest, SalesBySupplierProductAndTaxCode) {
    exec(QStringLiteral("INSERT INTO I_PRODSUP (PRODKEY, AC_CODE, UNITKEY, PRICE) VALUES (:P, :S, 1, 1)"),
         {{QStringLiteral("P"), a}, {QStringLiteral("S"), Supplier}});
    exec(QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC) VALUES ('V5', 'Five', 5)"));
    exec(QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC) VALUES ('V0', 'Zero', 0)"));
    exec(QStringLiteral("INSERT INTO SALESMAN (SALESMAN_CODE, SALESMAN_NAME) VALUES ('S1', 'Sam')"));
    // An invoice at two base units a unit, a cash memo, and a cancelled invoice.
    const int inv = post(
        {.code = 1,
         .date = QDate(2026, 2, 1),
         .lines = {{.prod = a, .qty = 3, .price = 10.0043, .disc = 0.01}, {.prod = b, .qty = 1, .price = 4}},
         .rate = 2});
    const int memo =
        post({.code = 21, .date = QDate(2026, 2, 2), .lines = {{.prod = a, .qty = 1, .price = 7}}});
    post({.code = 1,
          .date = QDate(2026, 2, 3),
          .lines = {{.prod = a, .qty = 1, .price = 100}},
          .status = QStringLiteral("C")});
    exec(QStringLiteral("UPDATE I_INVDET SET TAX_CODE = CASE PRODKEY WHEN :A THEN 'V5' ELSE 'V0' END"),
         {{QStringLiteral("A"), a}});
    exec(QStringLiteral("UPDATE I_INVMAS SET SALESMAN_CODE = 'S1' WHERE INVKEY = :K"),
         {{QStringLiteral("K"), memo}});
    const TIvJournalDef &sales = IvJournal(TIvJournalKind::Sales);

    TIvJournalCriteria k = year();
    k.allYears = true;
    k.supplier = Supplier;
    ASSERT_TRUE(data.Open(sales, k, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 2);  // the invoice and the cash memo, not the cancelled one
    EXPECT_EQ(data.cdsJournalLines.RecordCount(), 2);
    EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 3 * 10.0043 - 0.01 + 7, 1e-9);

    k.supplier.clear();
    k.prodKey = a;
    ASSERT_TRUE(data.Open(sales, k, 1));
    EXPECT_EQ(data.cdsJournalLines.RecordCount(), 2);
    k.salesman = QStringLiteral("S1");
    ASSERT_TRUE(data.Open(sales, k, 1));
    ASSERT_EQ(data.cdsJournalLines.RecordCount(), 1);
    EXPECT_EQ(data.cdsJournalLines.FieldByName(QStringLiteral("DOCKEY")).AsInteger(), memo);
    k.prodKey = b;
    EXPECT_FALSE(data.Open(sales, k, 1));

    // By tax code: the lines' net at the document's rate, its tax at the code's percentage.
    const TIvJournalDef &tax = IvJournal(TIvJournalKind::SalesTax);
    TIvJournalCriteria t = year();
    t.taxCode = QStringLiteral("V5");
    ASSERT_TRUE(data.Open(tax, t, 1));
    ASSERT_EQ(data.cdsJournal.RecordCount(), 2);
    DataSet &r = data.cdsJournal;
    EXPECT_EQ(r.FieldByName(QStringLiteral("DOCKEY")).AsInteger(), inv);
    EXPECT_NEAR(r.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 60.0058, 1e-9);     // (30.0129 - 0.01) x 2
    EXPECT_NEAR(r.FieldByName(QStringLiteral("TAX_AMOUNT")).AsFloat(), 3.0003, 1e-9);  // 3.00029 rounded
    EXPECT_NEAR(r.FieldByName(QStringLiteral("BASETOT")).AsFloat(), 63.0061, 1e-9);
    r.Next();
    EXPECT_NEAR(r.FieldByName(QStringLiteral("TAX_AMOUNT")).AsFloat(), 0.35, 1e-9);
    t.taxCode.clear();  // every code: the invoice once for each of its codes
    ASSERT_TRUE(data.Open(tax, t, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 3);
    EXPECT_NEAR(sum(data.cdsJournal, "AMOUNT"), 60.0058 + 8 + 7, 1e-9);
}

TEST_F(JournalLinesTest, PointOfSaleJournalsAndPaymentSummaries) {
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', :A)"),
         {{QStringLiteral("A"), CashAc}});
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (2, 'CARD', :A)"),
         {{QStringLiteral("A"), CashAc}});
    auto pay = [this](int inv, int key, double amount) {
        exec(
            QStringLiteral("INSERT INTO I_INVPOS (INVKEY, PAYKEY, AC_CODE, AMOUNT) VALUES (:I, :P, :AC, :A)"),
            {{QStringLiteral("I"), inv},
             {QStringLiteral("P"), key},
             {QStringLiteral("AC"), CashAc},
             {QStringLiteral("A"), amount}});
    };
    // Two point-of-sale sales of user TEST at location code S1 and one of user EVE at S2, a cancelled one,
    // and an invoice paid at the counter too.
    const int p1 = post({.code = 7, .lines = {{.prod = a, .qty = 2, .price = 5}}});
    const int p2 = post({.code = 7, .lines = {{.prod = b, .qty = 1, .price = 8}}});
    const int p3 = post({.code = 7, .lines = {{.prod = a, .qty = 1, .price = 4}}});
    const int p4 =
        post({.code = 7, .lines = {{.prod = a, .qty = 1, .price = 50}}, .status = QStringLiteral("C")});
    const int inv = post({.code = 1, .lines = {{.prod = b, .qty = 1, .price = 3}}});
    exec(QStringLiteral("UPDATE I_INVMAS SET LPONO = 'S1'"));
    exec(QStringLiteral("UPDATE I_INVMAS SET USERID = 'EVE', LPONO = 'S2' WHERE INVKEY = :K"),
         {{QStringLiteral("K"), p3}});
    pay(p1, 1, 6);
    pay(p1, 2, 4);
    pay(p2, 1, 8);
    pay(p3, 2, 4);
    pay(p4, 1, 50);
    pay(inv, 1, 3);
    for (int k : {p1, p2, p3}) repost(7, k);  // the sale's voucher takes its payments

    const TIvJournalDef &pos = IvJournal(TIvJournalKind::PosSales);
    TIvJournalCriteria c = year();
    ASSERT_TRUE(data.Open(pos, c, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 3);  // code 7 alone, not the cancelled one
    EXPECT_EQ(data.cdsJournal.FieldByName(QStringLiteral("USERID")).AsString(), QStringLiteral("EVE"));
    EXPECT_EQ(data.cdsJournalPayments.RecordCount(), 4);
    EXPECT_NEAR(sum(data.cdsJournalPayments, "PAYAMOUNT"), 22, 1e-9);
    c.userId = QStringLiteral("TEST");
    ASSERT_TRUE(data.Open(pos, c, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 2);
    EXPECT_EQ(data.cdsJournalPayments.RecordCount(), 3);

    // By user, location code and payment type, over every document with payments.
    const TIvJournalDef &summary = IvJournal(TIvJournalKind::PosPayments);
    ASSERT_TRUE(data.Open(summary, year(), 1));
    QStringList got;
    for (DataSet &r = data.cdsJournal; !r.Eof(); r.Next())
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(r.FieldByName(QStringLiteral("USERID")).AsString(),
                        r.FieldByName(QStringLiteral("LOCCODE")).AsString(),
                        r.FieldByName(QStringLiteral("PAYDESC")).AsString())
                   .arg(r.FieldByName(QStringLiteral("AMOUNT")).AsFloat());
    EXPECT_EQ(got, (QStringList{QStringLiteral("EVE S2 CARD 4"), QStringLiteral("TEST S1 CARD 4"),
                                QStringLiteral("TEST S1 CASH 17")}));
    TIvJournalCriteria eve = year();
    eve.userId = QStringLiteral("EVE");
    ASSERT_TRUE(data.Open(summary, eve, 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 1);

    // The till's own documents: its journal lists the printed lines of active documents of codes 7 and 22,
    // its summary the active documents with an account and a location, by location.
    const int t1 =
        post({.code = 22, .lines = {{.prod = a, .qty = 1, .price = 6}, {.prod = b, .qty = 1, .price = 2}}});
    post({.code = 22, .lines = {{.prod = b, .qty = 2, .price = 2}}});
    post({.code = 22, .lines = {{.prod = b, .qty = 1, .price = 9}}, .status = QStringLiteral("C")});
    exec(QStringLiteral("UPDATE I_POSDET SET PRINT_ITEM = CASE WHEN PRODKEY = :A THEN 'Y' ELSE 'N' END"),
         {{QStringLiteral("A"), a}});
    exec(QStringLiteral("UPDATE I_POSMAS SET LOCKEY = 1 WHERE POSKEY = :K"), {{QStringLiteral("K"), t1}});
    ASSERT_TRUE(data.Open(IvJournal(TIvJournalKind::TillSales), year(), 1));
    EXPECT_EQ(data.cdsJournal.RecordCount(), 2);
    EXPECT_EQ(data.cdsJournalLines.RecordCount(), 1);
    ASSERT_TRUE(data.Open(IvJournal(TIvJournalKind::TillSummary), year(), 1, false));
    ASSERT_EQ(data.cdsJournal.RecordCount(), 1);  // the second has no location
    EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("NETAMOUNT")).AsFloat(), 8, 1e-9);
    TIvJournalCriteria at1 = year();
    at1.locKey = Loc1;
    ASSERT_TRUE(data.Open(IvJournal(TIvJournalKind::TillPayments), at1, 1, false));
    ASSERT_EQ(data.cdsJournal.RecordCount(), 1);
    EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("AMOUNT")).AsFloat(), 8, 1e-9);
}

TEST_F(JournalDataTest, ChargesOfTheDocumentsWithTheirNarration) {
    exec(QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC) VALUES ('T10', 'Ten', 10)"));
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, CHARGEDESC) VALUES (901, 'Freight')"));
    exec(QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, CHARGEDESC) VALUES (902, 'Insurance')"));
    // The first document carries two charges, the second none, the cancelled one its own; a purchase's
    // charges carry their tax at their tax code.
    const struct {
        TIvJournalKind kind;
        int code;
        const char *table, *key;
        double tax;
    } cases[] = {
        {TIvJournalKind::Sales, 1, "I_INVACC", "INVKEY", 0},
        {TIvJournalKind::Quotation, 30, "I_QUOTEACC", "QUOTEKEY", 0},
        {TIvJournalKind::SalesReturn, 11, "I_SRACC", "SRKEY", 0},
        {TIvJournalKind::Purchase, 2, "I_PCHAMT", "PCHKEY", 0.5},
        {TIvJournalKind::PurchaseReturn, 10, "I_PRAMT", "PRKEY", 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.table);
        const int first = post({.code = k.code, .lines = {{.prod = a, .qty = 1, .price = 10}}});
        post({.code = k.code, .lines = {{.prod = b, .qty = 1, .price = 4}}});
        const int cancelled = post(
            {.code = k.code, .lines = {{.prod = a, .qty = 1, .price = 9}}, .status = QStringLiteral("C")});
        const QString insert = QStringLiteral(
                                   "INSERT INTO %1 (%2, SLKEY, CHARGEKEY, AMOUNT, NARRATION, TAX_CODE) "
                                   "VALUES (:K, :S, :C, :A, :N, 'T10')")
                                   .arg(QLatin1String(k.table), QLatin1String(k.key));
        for (const auto &[key, sl, charge, amount, narration] :
             {std::tuple{first, 2, 902, 3.0, "Door to door"},
              {first, 1, 901, 5.0, "By sea"},
              {cancelled, 1, 901, 70.0, "Void"}})
            exec(insert, {{QStringLiteral("K"), key},
                          {QStringLiteral("S"), sl},
                          {QStringLiteral("C"), charge},
                          {QStringLiteral("A"), amount},
                          {QStringLiteral("N"), QString::fromLatin1(narration)}});
        const TIvJournalDef &def = IvJournal(k.kind);
        TIvJournalCriteria c = year();
        c.tranCode = k.code;
        ASSERT_TRUE(data.Open(def, c, 1));
        DataSet &ch = data.cdsJournalCharges;
        ASSERT_EQ(ch.RecordCount(), 2);
        ch.First();  // in the document's order of charges
        EXPECT_EQ(ch.FieldByName(QStringLiteral("DOCKEY")).AsInteger(), first);
        EXPECT_EQ(ch.FieldByName(QStringLiteral("CHARGEDESC")).AsString(), QStringLiteral("Freight"));
        EXPECT_EQ(ch.FieldByName(QStringLiteral("NARRATION")).AsString(), QStringLiteral("By sea"));
        EXPECT_NEAR(ch.FieldByName(QStringLiteral("CTAX")).AsFloat(), k.tax, 1e-9);
        EXPECT_NEAR(sum(ch, "CHARGES"), 8, 1e-9);
        EXPECT_NEAR(sum(ch, "CNET"), 8 + (k.tax > 0 ? 0.8 : 0), 1e-9);
        // The cancelled run: the cancelled document's charge alone.
        c.cancelled = true;
        ASSERT_TRUE(data.Open(def, c, 1));
        EXPECT_EQ(ch.RecordCount(), 1);
        EXPECT_NEAR(sum(ch, "CHARGES"), 70, 1e-9);
        // A journal without charges opens none.
        data.Open(IvJournal(TIvJournalKind::PurchaseOrder), year(), 1);
        EXPECT_FALSE(ch.Active());
        exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(k.table)));
    }
}

TEST_F(JournalDataTest, DeliveryLinesCarryTheirDepartmentAndTheValueOfTheirBalance) {
    // The balance at the line's net unit value, rounded to four decimals first; a line of no quantity
    // is worth nothing.
    const int key = post({.code = 32,
                          .lines = {{.prod = a, .qty = 4, .price = 10, .disc = 2},
                                    {.prod = b, .qty = 3, .price = 10, .disc = 1},
                                    {.prod = a, .qty = 1, .price = 10}}});
    exec(QStringLiteral("UPDATE I_DODET SET INVQUANTITY = 1, DEPTCODE = 'D1' WHERE DOKEY = :K AND SLKEY = 1"),
         {{QStringLiteral("K"), key}});
    exec(QStringLiteral("UPDATE I_DODET SET QUANTITY = 0 WHERE DOKEY = :K AND SLKEY = 3"),
         {{QStringLiteral("K"), key}});
    ASSERT_TRUE(data.Open(IvJournal(TIvJournalKind::DeliveryOrder), year(), 1));
    const struct {
        double value;
        const char *dept;
    } expected[] = {{3 * 9.5, "D1"}, {3 * 9.6667, ""}, {0, ""}};
    DataSet &l = data.cdsJournalLines;
    ASSERT_EQ(l.RecordCount(), 3);
    l.First();
    for (const auto &e : expected) {
        SCOPED_TRACE(e.value);
        EXPECT_NEAR(l.FieldByName(QStringLiteral("BALVALUE")).AsFloat(), e.value, 1e-9);
        EXPECT_EQ(l.FieldByName(QStringLiteral("DEPTCODE")).AsString(), QLatin1String(e.dept));
        l.Next();
    }
}
