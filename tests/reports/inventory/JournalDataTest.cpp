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
        if (k.priced)
            EXPECT_NEAR(sum(data.cdsJournal, "BASETOT"), 2 * 10 + 5 + 3 * 4, 1e-9);
        EXPECT_EQ(data.cdsJournalLines.RecordCount(), 3);

        TIvJournalCriteria cancelled = year();
        cancelled.cancelled = true;
        ASSERT_TRUE(data.Open(def, cancelled, 1));
        EXPECT_EQ(data.cdsJournal.RecordCount(), 1);
        if (k.priced)
            EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 100, 1e-9);

        if (k.kind != TIvJournalKind::StockTransfer) {
            TIvJournalCriteria second = year();
            second.locKey = Loc2;
            ASSERT_TRUE(data.Open(def, second, 1));
            EXPECT_EQ(data.cdsJournal.RecordCount(), 1);
            EXPECT_EQ(data.cdsJournalLines.RecordCount(), 1);
            if (k.priced)
                EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 12, 1e-9);
        }

        TIvJournalCriteria february = year();
        february.to = QDate(2026, 2, 28);
        ASSERT_TRUE(data.Open(def, february, 1));
        EXPECT_EQ(data.cdsJournal.RecordCount(), 1);
    }
}

TEST_F(JournalDataTest, SalesJournalTypesCreditAndBaseTotal) {
    // Then a header discount of 4 and tax of 2.5, at two base units per unit.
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
    EXPECT_NEAR(data.cdsJournal.FieldByName(QStringLiteral("BASETOT")).AsFloat(), 46 * 2 + 2.5, 1e-9);
    EXPECT_NEAR(sum(data.cdsJournalLines, "DTOTAL"), 50, 1e-9);
    // The header back as posted, so that the ledger's vouchers still match it.
    exec(QStringLiteral(
             "UPDATE I_INVMAS SET DISC_AMOUNT = 0, TAX_AMOUNT = 0, CONV_RATE = 1 WHERE INVKEY = :K"),
         {{QStringLiteral("K"), key}});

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
