// Inventory document printing without its output: every kind's statements against the schema, an
// invoice saved through the inventory module loaded for its layout (totals, words, line numbers, print
// status), the refusals (no document, no template) and the print count; the invoice total and tax split.

#include "IvReportFixture.h"

#include "inventory/core/IvSalesDocs.h"
#include "platform/db/Database.h"

#include <QFile>
#include <QTimeZone>

using namespace stock;

namespace {

// Prints documents without a printer: the fixture catches what would be output in a list, and the
// tests read the report module's datasets after each load. Documents are first posted through the
// inventory module, and the number it returns is what the print calls look up. A template name has
// to be set before printing. The last test needs no database and checks the total and tax
// arithmetic directly.
class IvDocumentsTest : public IvReportTest {
protected:
    void SetUp() override {
        IvReportTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on with an unfinished fixture.
        if (HasFatalFailure())
            return;
        // A stub is enough, because the tests check the loaded data and the captured output, not a
        // rendered page.
        QFile t(templates + QStringLiteral("/Invoice.rtm"));
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("<report/>");
        t.close();
        rpt->OutputVoucher = [this](const TIvVoucherOutput &o) { outputs << o; };
    }
    // A saved invoice of two lines (3 x 10 and 2 x 5 less 1 discount); its number.
    int invoice() {
        const int a = addProduct(QStringLiteral("A")), b = addProduct(QStringLiteral("B"));
        // Opening stock of 20 covers the 3 and 2 pieces sold below.
        opening(a, Loc1, 20, 4);
        opening(b, Loc1, 20, 2);
        newInvoice();
        addInvLine(a, 3, Pcs, 10);
        addInvLine(b, 2, Pcs, 5, 1);
        return save(iv().SalesDocs().famInv).number;
    }
    QList<TIvVoucherOutput> outputs;
};

}  // namespace

TEST_F(IvDocumentsTest, EveryKindsStatementsPrepareAgainstTheSchema) {
    for (DataChain *c : rpt->DocumentChains()) {
        SCOPED_TRACE(c->cds.Name().toStdString());
        ASSERT_FALSE(c->sds.SQL().isEmpty());
        DbTransaction tr(db);
        // Building the statement is the whole check here. A failure is recorded without stopping
        // the loop, so one run reports every chain that does not match the schema.
        EXPECT_NO_THROW(DbStatement(tr, c->sds.SQL())) << c->sds.SQL().toStdString();
    }
    for (const QString &kind : IvVoucherKinds()) {
        SCOPED_TRACE(kind.toStdString());
        // No document has this number, so each kind must load as "not found" by returning false
        // instead of raising.
        EXPECT_FALSE(rpt->LoadVoucher(kind, 1, 99999));
    }
}

TEST_F(IvDocumentsTest, AnInvoiceLoadsWithItsTotalsWordsAndLineNumbers) {
    const int no = invoice();
    rpt->SetVchRtmName(QStringLiteral("Invoice.rtm"));
    ASSERT_TRUE(rpt->PrintInvVch(1, no)) << shown.join(QStringLiteral("|")).toStdString();
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(outputs[0].report, QStringLiteral("INVVchReport"));
    EXPECT_EQ(outputs[0].title, QStringLiteral("Invoice"));
    DataSet &h = rpt->cdsInvMasVch;
    EXPECT_EQ(h.FieldByName(QStringLiteral("INVNO")).AsInteger(), no);
    // 3 x 10 = 30 and 2 x 5 - 1 = 9, together 39; the line discount is already inside the total.
    EXPECT_DOUBLE_EQ(h.FieldByName(QStringLiteral("totalamount")).AsFloat(), 39);
    EXPECT_FALSE(h.FieldByName(QStringLiteral("amtinwords")).AsString().isEmpty());
    EXPECT_TRUE(h.FieldByName(QStringLiteral("PrintStatus")).AsString().isEmpty());
    EXPECT_DOUBLE_EQ(h.FieldByName(QStringLiteral("ddiscount")).AsFloat(), 1);
    DataSet &d = rpt->cdsInvDetVch;
    ASSERT_EQ(d.RecordCount(), 2);
    d.First();
    EXPECT_EQ(d.FieldByName(QStringLiteral("serial_no")).AsInteger(), 1);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("netamount")).AsFloat(), 30);
    d.Next();
    EXPECT_EQ(d.FieldByName(QStringLiteral("serial_no")).AsInteger(), 2);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("netamount")).AsFloat(), 9);

    // Printed once to the printer: the next printout says it is a duplicate.
    rpt->IncrementInvPrintCount(1, no);
    // One print and one increment leave the count at 1, so printing alone does not count. The
    // increment is a separate call.
    EXPECT_EQ(num(QStringLiteral("SELECT PRINTCOUNT FROM I_INVMAS WHERE INVNO = :N AND TRAN_CODE = 1"),
                  {{QStringLiteral("N"), no}}),
              1);
    ASSERT_TRUE(rpt->PrintInvVch(1, no));
    EXPECT_EQ(rpt->cdsInvMasVch.FieldByName(QStringLiteral("PrintStatus")).AsString(),
              QStringLiteral("DUPLICATE"));
}

// A transfer's and an adjustment's lines keep their cost per piece; the printouts show it per the line's
// unit beside its quantity: a dozen at 4.000 the piece reads 1 at 48.000 for 48.000.
TEST_F(IvDocumentsTest, StockDocumentLinesPrintTheCostOfTheirOwnUnit) {
    const int p = addProduct(QStringLiteral("DOZ"));
    opening(p, Loc1, 24, 4);
    const int tr = post({.code = 40, .lines = {{.prod = p, .qty = 1, .price = 0, .unit = Dozen}}});
    // Fixes the transfer's cost per piece at 4 so the expected figure is known. The adjustment
    // gets no such update, and the only 4 it can draw on is the one given with the opening.
    exec(QStringLiteral("UPDATE I_TRDET SET COST = 4 WHERE TRKEY = :K"), {{QStringLiteral("K"), tr}});
    const int adj = post({.code = 41, .lines = {{.prod = p, .qty = 1, .price = 0, .unit = Dozen}}});
    // The two kinds name their amount column differently, and each case refers to the report's own
    // dataset, which LoadVoucher fills later in the loop.
    const struct {
        const char *kind;
        int code, no;
        DataSet &lines;
        const char *amount;
    } cases[] = {{"STF", 40, tr, rpt->TrDetVch.cds, "DAMOUNT"},
                 {"ADJ", 41, adj, rpt->AdjDetVch.cds, "NETAMT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(rpt->LoadVoucher(QLatin1String(c.kind), c.code, c.no));
        ASSERT_EQ(c.lines.RecordCount(), 1);
        EXPECT_DOUBLE_EQ(c.lines.FieldByName(QStringLiteral("QUANTITY")).AsFloat(), 1);
        // 12 pieces x 4 = 48 per dozen, and the amount is 1 x 48. Scaling the amount by the unit
        // again would give 576.
        EXPECT_DOUBLE_EQ(c.lines.FieldByName(QStringLiteral("COST")).AsFloat(), 48);
        EXPECT_DOUBLE_EQ(c.lines.FieldByName(QLatin1String(c.amount)).AsFloat(), 48);
    }
}

TEST_F(IvDocumentsTest, NoDocumentIsToldAndAMissingTemplateRaises) {
    const int no = invoice();
    // Drops messages from saving the invoice, so the one found below comes from the print.
    shown.clear();
    rpt->SetVchRtmName(QStringLiteral("Invoice.rtm"));
    EXPECT_FALSE(rpt->PrintInvVch(1, no + 50));
    EXPECT_TRUE(shown.contains(IvNoRecordsFoundMessage));
    rpt->SetVchRtmName(QStringLiteral("Missing.rtm"));
    // Here the document exists and only the template is missing, which raises instead of showing a
    // message. Neither refusal may reach the output.
    EXPECT_EQ(errorOf([&] { rpt->PrintInvVch(1, no); }), IvReportTemplateMissingMessage);
    EXPECT_TRUE(outputs.isEmpty());
    // A name leading out of the template folder is refused as soon as it is set, before any print.
    EXPECT_EQ(errorOf([&] { rpt->SetVchRtmName(QStringLiteral("../AC/Journal.rtm")); }).isEmpty(), false);
}

TEST(IvDocumentRules, InvoiceTotalAndTaxSplit) {
    struct Case {
        double amount, charges, disc, tax, received;
        bool inclusive;
        int pm;
        double total;
        QVariant roundOff, advance;
    };
    // The base is 100 + 10 - 5 = 105. Inclusive tax is not added, and round-off and advance stay
    // null. Otherwise 5.25 makes 110.25: with pm 3 the 0.25 received is round-off and lowers the
    // total to 110, while with pm 1 the 50 received is an advance and the total stands. The last
    // case rounds 1.0005 up to 1.001 at three decimals.
    for (const Case &c : {Case{100, 10, 5, 5.25, 0, true, 0, 105, QVariant(), QVariant()},
                          Case{100, 10, 5, 5.25, 0.25, false, 3, 110, 0.25, 0.0},
                          Case{100, 10, 5, 5.25, 50, false, 1, 110.25, 0.0, 50.0},
                          Case{1, 0, 0, 0.0005, 0, false, 0, 1.001, 0.0, 0.0}}) {
        const TIvInvoiceTotal t =
            IvInvoiceTotal(c.amount, c.charges, c.disc, c.tax, c.received, c.inclusive, c.pm, 3);
        EXPECT_DOUBLE_EQ(t.total, c.total);
        EXPECT_EQ(t.roundOff, c.roundOff);
        EXPECT_EQ(t.advancePayment, c.advance);
    }
    // Both numbers begin with 27, so the tax is halved, 10.01 giving 5.005 unrounded. With 27
    // against 29 the whole 10 goes to tax3.
    const TIvTaxSplit same =
        IvTaxSplit(QStringLiteral("INR"), 10.01, QStringLiteral("27AAA"), QStringLiteral("27BBB"));
    EXPECT_DOUBLE_EQ(same.tax1.toDouble(), 5.005);
    EXPECT_DOUBLE_EQ(same.tax3.toDouble(), 0);
    const TIvTaxSplit other =
        IvTaxSplit(QStringLiteral("INR"), 10, QStringLiteral("27AAA"), QStringLiteral("29BBB"));
    EXPECT_DOUBLE_EQ(other.tax3.toDouble(), 10);
    // Outside INR there is no split, and the parts stay invalid rather than zero.
    EXPECT_FALSE(IvTaxSplit(QStringLiteral("BHD"), 10, QString(), QString()).tax1.isValid());
    // The seconds are cut to 00, not rounded: 10:30:45 stays in minute 30.
    EXPECT_EQ(IvQrTimeStamp(QDateTime(QDate(2026, 3, 1), QTime(10, 30, 45), QTimeZone::utc())),
              QStringLiteral("2026-03-01T10:30:00Z"));
}
