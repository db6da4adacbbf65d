// Tax arithmetic of voucher lines and the generated tax and header-discount lines; every voucher built
// through the rules and saved leaves the ledger balanced.
#include "VoucherFixture.h"

#include "shell/core/SessionState.h"

namespace {
const QString kBank = QStringLiteral("12030003");
const QString kExpense = QStringLiteral("52010001");
const QString kExpense2 = QStringLiteral("52010002");
const QString kInputTax = QStringLiteral("12070003");   // PAC_CODE of the test codes: debit side
const QString kOutputTax = QStringLiteral("21040001");  // RAC_CODE: credit side
const QString kPurchaseDiscount = QStringLiteral("42010010");

struct Generated {
    QString account, side, taxCode;
    double amount;
    bool operator==(const Generated &) const = default;
};
}  // namespace

class TaxTest : public VoucherTest {
protected:
    void SetUp() override {
        VoucherTest::SetUp();
        if (HasFatalFailure())
            return;
        IsTaxEnabled = true;
        exec(
            QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC, PAC_CODE, RAC_CODE, IS_DEFAULT) "
                           "VALUES ('T5', 'TAX 5', 5, '12070003', '21040001', 'N')"));
        exec(
            QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC, PAC_CODE, RAC_CODE, IS_DEFAULT) "
                           "VALUES ('T15', 'TAX 15', 15, '12070003', '21040001', 'N')"));
    }

    // A payment (code 4) from the bank, with the tax choice and header discount given.
    void newPayment(const QString &inclusive, double discPerc = 0) {
        newVoucher(4);
        hf("AC_CODE").SetAsString(kBank);
        hf("TAX_INCLUSIVE").SetAsString(inclusive);
        hf("DISC_PERC").SetAsFloat(discPerc);
    }

    // The generated lines (TRAN_TYPE_ID 99) of the voucher in the line dataset, in serial order.
    QList<Generated> generated() {
        QList<Generated> out;
        const bool filtered = l().Filtered();
        l().SetFiltered(false);
        for (l().First(); !l().Eof(); l().Next())
            if (lf("TRAN_TYPE_ID").AsInteger() == 99)
                out << Generated{lf("AC_CODE").AsString(), lf("DR_CR").AsString(), lf("TAX_CODE").AsString(),
                                 lf("FC_AMOUNT").AsFloat()};
        l().SetFiltered(filtered);
        return out;
    }
};

TEST_F(TaxTest, TaxInAnAmount) {
    struct Case {
        double amount, perc;
        const char *inclusive;
        double tax;
    };
    const Case cases[] = {
        {115, 15, "Y", 15}, {100, 15, "N", 15},      {100, 0, "Y", 0},          {10, 7, "Y", 0.6542},
        {10, 7, "N", 0.7},  {33.33, 5, "N", 1.6665}, {0.0003, 50, "N", 0.0002},  // rounded to the
                                                                                 // ten-thousandth, ties to
                                                                                 // even
    };
    for (const Case &c : cases)
        EXPECT_EQ(dm->GetTaxAmount(Currency::fromDouble(c.amount), c.perc, QLatin1String(c.inclusive)),
                  Currency::fromDouble(c.tax))
            << c.amount << " " << c.perc << c.inclusive;
    EXPECT_EQ(dm->GetTaxPerc(QStringLiteral("T15")), 15.0);
    EXPECT_EQ(dm->GetTaxPerc(QStringLiteral("N/A")), 0.0);
    EXPECT_EQ(dm->GetTaxPerc(QStringLiteral("NONE")), 0.0);
}

// Reporting success used to leave the header's tax and amount as they were until the next post.
TEST_F(TaxTest, ChangingTheTaxChoiceBringsTheHeaderUpToDate) {
    EXPECT_TRUE(dm->RecalculateTax(QStringLiteral("Y")));  // no voucher open: nothing to do
    newPayment(QStringLiteral("N"));
    addLine(kExpense, 115, QStringLiteral("D"), QStringLiteral("T15"));
    EXPECT_EQ(hf("TAX_AMOUNT").AsFloat(), 17.25);
    EXPECT_EQ(hf("FC_AMOUNT").AsFloat(), 132.25);
    EXPECT_TRUE(dm->RecalculateTax(QStringLiteral("Y")));
    EXPECT_EQ(hf("TAX_INCLUSIVE").AsString(), QStringLiteral("Y"));
    EXPECT_EQ(hf("TAX_AMOUNT").AsFloat(), 15);
    EXPECT_EQ(hf("FC_AMOUNT").AsFloat(), 115);
    EXPECT_EQ(hf("AMOUNT").AsFloat(), 115);
    EXPECT_TRUE(dm->RecalculateTax(QStringLiteral("N")));
    EXPECT_EQ(hf("FC_AMOUNT").AsFloat(), 132.25);
}

TEST_F(TaxTest, GeneratedLinesPerAccountSideAndCode) {
    struct Line {
        QString account;
        double amount;
        const char *side, *tax;
    };
    struct Case {
        const char *label;
        const char *inclusive;
        QList<Line> lines;
        QList<Generated> expected;
    };
    const Case cases[] = {
        {"no tax codes", "N", {{kExpense, 100, "D", "N/A"}}, {}},
        {"one line per code and side",
         "N",
         {{kExpense, 100, "C", "T5"}, {kExpense2, 140, "C", "T5"}},
         {{kOutputTax, "C", "T5", 12}}},
        {"debits go to the purchase account",
         "N",
         {{kExpense, 100, "D", "T5"}, {kExpense2, 200, "D", "T15"}},
         {{kInputTax, "D", "T5", 5}, {kInputTax, "D", "T15", 30}}},
        {"inclusive tax leaves the line's account",
         "Y",
         {{kExpense, 115, "C", "T15"}},
         {{kOutputTax, "C", "T15", 15}, {kExpense, "D", "T15", 15}}},
        // A line booked to the tax account itself keeps its own amount beside the generated one.
        {"ordinary line on the tax account",
         "N",
         {{kExpense, 100, "D", "T5"}, {kInputTax, 3, "D", "T5"}},
         {{kInputTax, "D", "T5", 5.15}}},
    };
    for (const Case &c : cases) {
        newPayment(QLatin1String(c.inclusive));
        for (const Line &line : c.lines)
            addLine(line.account, line.amount, QLatin1String(line.side), QLatin1String(line.tax));
        dm->PostTaxEntry();
        EXPECT_EQ(generated(), c.expected) << c.label;
        dm->PostTaxEntry();  // a second run gives the same lines
        EXPECT_EQ(generated(), c.expected) << c.label;
        EXPECT_EQ(l().RecordCount(), c.lines.size()) << c.label;  // generated lines stay hidden
        EXPECT_TRUE(l().Filtered());
        EXPECT_EQ(dm->cdsTaxPosting.Active(), false);
        const qint64 no = save();
        EXPECT_NEAR(imbalance(4, no), 0, 1e-9) << c.label;
    }

    // A voucher whose lines lose their tax loses the generated lines that were saved with it.
    newPayment(QStringLiteral("N"));
    addLine(kExpense, 100, QStringLiteral("D"), QStringLiteral("T5"));
    dm->PostTaxEntry();
    const qint64 no = save();
    loadVoucher(4, no);
    h().Edit();
    l().First();
    l().Edit();
    lf("TAX_CODE").SetAsString(QStringLiteral("N/A"));
    l().Post();
    dm->PostTaxEntry();
    EXPECT_TRUE(generated().isEmpty());
    save();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANDET WHERE TRAN_NO = :N AND TRAN_TYPE_ID = 99"),
                     {{QStringLiteral("N"), no}})
                  .toInt(),
              0);
    EXPECT_NEAR(imbalance(4, no), 0, 1e-9);
}

// A header discount left the voucher out of balance by the discount unless the amounts included tax, and
// with the generated lines counted twice its line took the discount of a total that held the tax twice.
TEST_F(TaxTest, VouchersBuiltThroughTheRulesBalanceTheLedger) {
    struct Case {
        const char *label;
        const char *inclusive;
        double discPerc;
        double header;  // FC_AMOUNT
        double discount;
        int generatedLines;
    };
    const Case cases[] = {
        {"exclusive", "N", 0, 335, 0, 2},
        {"inclusive", "Y", 0, 300, 0, 4},
        {"inclusive with header discount", "Y", 10, 300, 30, 5},
        {"exclusive with header discount", "N", 10, 331.5, 33.15, 3},
    };
    for (const Case &c : cases) {
        newPayment(QLatin1String(c.inclusive), c.discPerc);
        addLine(kExpense, 100, QStringLiteral("D"), QStringLiteral("T5"));
        addLine(kExpense2, 200, QStringLiteral("D"), QStringLiteral("T15"));
        dm->PostTaxEntry();
        EXPECT_EQ(generated().size(), c.generatedLines) << c.label;
        const qint64 no = save();
        EXPECT_EQ(hf("FC_AMOUNT").AsFloat(), c.header) << c.label;
        EXPECT_EQ(hf("DISC_FC_AMOUNT").AsFloat(), c.discount) << c.label;
        EXPECT_NEAR(imbalance(4, no), 0, 1e-9) << c.label;
        if (c.discount > 0) {
            EXPECT_EQ(
                scalar(QStringLiteral("SELECT AMOUNT FROM TRANDET WHERE TRAN_NO = :N AND AC_CODE = :A AND "
                                      "TRAN_TYPE_ID = 99"),
                       {{QStringLiteral("N"), no}, {QStringLiteral("A"), kPurchaseDiscount}})
                    .toDouble(),
                c.discount)
                << c.label;
        }
    }
    EXPECT_NEAR(balanceTotal(), 0, 1e-9);
}

TEST_F(TaxTest, ARefusedGeneratedLineEndsTheRunAndRestoresTheLines) {
    exec(QStringLiteral("INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC) VALUES ('NOAC', 'NO ACCOUNTS', 5)"));
    newPayment(QStringLiteral("N"));
    addLine(kExpense, 100, QStringLiteral("D"), QStringLiteral("NOAC"));
    EXPECT_EQ(errorOf([&] { dm->PostTaxEntry(); }), QStringLiteral("A/c Code does not exist."));
    EXPECT_TRUE(l().Filtered());
    EXPECT_EQ(l().State(), DataSetState::Browse);
    EXPECT_TRUE(generated().isEmpty());
    EXPECT_FALSE(l().ControlsDisabled());
    ASSERT_TRUE(l().AfterPost != nullptr);

    CanAdd = false;
    l().Edit();
    lf("TAX_CODE").SetAsString(QStringLiteral("T5"));
    l().Post();
    EXPECT_EQ(errorOf([&] { dm->PostTaxEntry(); }), QStringLiteral("New access denied."));
}
