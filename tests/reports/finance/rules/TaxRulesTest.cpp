// The tax summaries against the ledger they summarise, the GST split, and the tax detail listings against
// the summary.

#include "tests/reports/finance/rules/TaxLedger.h"
#include "tests/support/CompanyDb.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "reports/finance/rules/TaxDetailData.h"
#include "reports/finance/rules/TaxReportData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace taxfx;

namespace {

// Adds a column over the rows that keep accepts, or over all rows when none is given. It moves the
// cursor to the end, so a test has to call locate again before it reads single fields.
double sum(DataSet &d, const char *field, const std::function<bool(DataSet &)> &keep = {}) {
    double s = 0;
    for (d.First(); !d.Eof(); d.Next())
        if (!keep || keep(d))
            s += d.FieldByName(QLatin1String(field)).AsFloat();
    return s;
}

int code(DataSet &d) {
    return d.FieldByName(QStringLiteral("tran_code")).AsInteger();
}

// Tells the output side by transaction code. In this ledger that means the invoices (1) and the
// credit note (11); the purchase (2), debit note (10), payment (4) and journal (5) count as input.
bool output(DataSet &d) {
    return code(d) == 1 || code(d) == 11 || code(d) == 21;
}

// On success the cursor stays on the row found, and the field checks after a call depend on that.
// The voucher number is the one given at posting, counted within its transaction code, so 1 occurs
// under several codes and needs the code beside it.
bool locate(DataSet &d, int tranCode, qint64 voucherNo, const QString &taxCode) {
    for (d.First(); !d.Eof(); d.Next())
        if (code(d) == tranCode && d.FieldByName(QStringLiteral("voucher_no")).AsLargeInt() == voucherNo &&
            d.FieldByName(QStringLiteral("tax_code")).AsString() == taxCode)
            return true;
    return false;
}

}  // namespace

// Fixture whose ledger is written and committed before each test, so the separate transactions of
// the tests and of movement() all see it. The keys serve tests that change a voucher afterwards.
class TaxRulesTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        keys = WriteTaxLedger(tr);
        tr.commit();
    }
    double movement() {
        DbTransaction tr(db);
        return TaxAccountMovement(tr);
    }
    Keys keys;
};

TEST(TaxBuilderChoice, ByPackagesAndBaseCurrency) {
    struct Case {
        QStringList packages;
        const char *currency;
        TaxBuilder builder;
    };
    // With IV among the packages the currency decides: INR gives the GST summary, BHD the VAT
    // summary. Without IV the accounts summary is chosen, even for INR. Upper and lower case make
    // no difference in either value.
    const Case cases[] = {
        {{"AC", "IV"}, "BHD", TaxBuilder::VatSummary},
        {{"AC", "IV"}, "INR", TaxBuilder::GstSummary},
        {{"AC", "iv"}, "inr", TaxBuilder::GstSummary},
        {{"AC"}, "INR", TaxBuilder::AccountsVatSummary},
        {{"AC", "E"}, "BHD", TaxBuilder::AccountsVatSummary},
        // The shipping and real-estate packages lead to no listing of their own.
        {{"AC", "IV", "SP"}, "BHD", TaxBuilder::VatSummary},
        {{"AC", "RE"}, "BHD", TaxBuilder::AccountsVatSummary},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseTaxBuilder(c.packages, QString::fromLatin1(c.currency)), c.builder)
            << c.packages.join(',').toStdString() << " " << c.currency;
    EXPECT_FALSE(BuilderShowsVatReturn(TaxBuilder::GstSummary));
    EXPECT_TRUE(BuilderShowsVatReturn(TaxBuilder::VatSummary));
}

TEST_F(TaxRulesTest, VatSummaryTotalIsTheMovementOfTheTaxAccounts) {
    DataSet d;
    {
        // The transaction ends with this block while the data set is read after it, so the builder
        // must have brought all its rows into memory.
        DbTransaction tr(db);
        BuildVatSummary(tr, kFrom, kTo, false, d);
    }
    // The fixed -20 is checked beside the comparison, so that the ledger and the summary cannot
    // agree on a wrong figure such as 0.
    EXPECT_NEAR(movement(), -20, 1e-9);
    EXPECT_NEAR(sum(d, "total"), movement(), 1e-9);
    // Output tax less input tax is what is payable: the total, turned.
    const double out = sum(d, "credit", output) - sum(d, "debit", output);
    // Input tax is debited by 70, 30 and 20 and credited by the debit note's 10, which leaves 110.
    // The output side is 100 + 50 credit less 20 debit, that is 130.
    const double in = sum(d, "debit", [](DataSet &r) { return !output(r); }) -
                      sum(d, "credit", [](DataSet &r) { return !output(r); });
    EXPECT_NEAR(out, 130, 1e-9);
    EXPECT_NEAR(in, 110, 1e-9);

    // An assertion that ends the test, because the checks below read whatever row the cursor
    // stands on.
    ASSERT_TRUE(locate(d, 1, 1, QStringLiteral("VAT")));
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("amount")).AsFloat(), 1000);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("taxable_amount")).AsFloat(), 1000);
    // What is not taxable is the amount less the taxable amount: 1000 - 1000 here, and 400 - 0 for
    // the zero-rated invoice further down.
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("non_taxable")).AsFloat(), 0);
    EXPECT_EQ(d.FieldByName(QStringLiteral("ac_name")).AsString(), QStringLiteral("CUSTOMER A"));
    EXPECT_EQ(d.FieldByName(QStringLiteral("regno")).AsString(), QStringLiteral("27AAAAA0001"));
    EXPECT_EQ(d.FieldByName(QStringLiteral("tran_desc")).AsString(), QStringLiteral("Invoice"));
    // A journal's tax line: the amount is the taxable amount the rate gives, the account its own.
    ASSERT_TRUE(locate(d, 5, 1, QStringLiteral("EVAT")));
    // The journal's tax of 30 at 10% gives 30 * 100 / 10 = 300.
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("taxable_amount")).AsFloat(), 300);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("amount")).AsFloat(), 300);
    // The name comes from the tax account of the line, since a journal has no customer or supplier
    // to show.
    EXPECT_EQ(d.FieldByName(QStringLiteral("ac_name")).AsString(),
              QStringLiteral("INPUT VAT - GENERAL EXPENSES"));
    // The zero-rated invoice: listed once for its tax code, with its whole amount and nothing taxable.
    ASSERT_TRUE(locate(d, 1, 3, QStringLiteral("ZVAT")));
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("amount")).AsFloat(), 400);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("taxable_amount")).AsFloat(), 0);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("non_taxable")).AsFloat(), 400);
    // Neither the cancelled invoice nor the March one.
    EXPECT_FALSE(locate(d, 1, 4, QStringLiteral("VAT")));
    EXPECT_FALSE(locate(d, 1, 5, QStringLiteral("VAT")));
    // Ordered by transaction code, then voucher number.
    int lastCode = -1;
    for (d.First(); !d.Eof(); d.Next()) {
        EXPECT_GE(code(d), lastCode);
        lastCode = code(d);
    }
}

TEST_F(TaxRulesTest, VatSummaryWithAHeaderDiscountAndTheItemDetails) {
    // The discount is put on the header after posting, so the voucher's lines and its tax of 100
    // stay as they were.
    exec(
        QStringLiteral(
            "UPDATE TRANHEAD SET DISC_AMOUNT = 25, DISC_FC_AMOUNT = 25 WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
        {{QStringLiteral("N"), keys.inv1}});
    exec(QStringLiteral("UPDATE TRANDET SET NARRATION = 'Ten chairs' WHERE TRAN_CODE = 1 AND TRAN_NO = :N "
                        "AND SERIAL_NO = 1"),
         {{QStringLiteral("N"), keys.inv1}});
    DataSet d;
    {
        DbTransaction tr(db);
        // The fourth argument asks for the item details, which are what fills the narration
        // checked at the end.
        BuildVatSummary(tr, kFrom, kTo, true, d);
    }
    ASSERT_TRUE(locate(d, 1, 1, QStringLiteral("VAT")));
    // The discount lowers the amount to 1000 - 25 = 975, while the taxable amount still follows
    // from the tax, 100 at 10% = 1000. The difference of -25 therefore shows as non-taxable.
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("amount")).AsFloat(), 975);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("non_taxable")).AsFloat(), -25);
    // Without an inventory document the first line's narration stands for the items.
    EXPECT_EQ(d.FieldByName(QStringLiteral("narration")).AsString(), QStringLiteral("Ten chairs"));
}

TEST_F(TaxRulesTest, AccountsSummaryTurnsJournalsBySideAndHasNoUntaxedRows) {
    DataSet d;
    {
        DbTransaction tr(db);
        BuildAccountsVatSummary(tr, kFrom, kTo, d);
    }
    // This builder leaves the column out altogether, so code that serves both summaries has to
    // look for it with FindField before reading it.
    EXPECT_EQ(d.FindField(QStringLiteral("non_taxable")), nullptr);
    EXPECT_NEAR(sum(d, "total"), movement(), 1e-9);
    EXPECT_FALSE(locate(d, 1, 3, QStringLiteral("ZVAT")));
    ASSERT_TRUE(locate(d, 5, 1, QStringLiteral("EVAT")));
    // The same journal shows 300 in both columns of the VAT summary. Here the taxable amount is
    // turned and the amount is not, so the two columns have opposite signs for a journal.
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("taxable_amount")).AsFloat(), -300);
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("amount")).AsFloat(), 300);
    ASSERT_TRUE(locate(d, 1, 2, QStringLiteral("VAT")));
    EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("taxable_amount")).AsFloat(), 500);
}

TEST_F(TaxRulesTest, GstSplitsByTheStatesOfBranchAndParty) {
    struct Expect {
        qint64 voucherNo;
        int code;
        const char *desc;
        double cgst, sgst, igst;
        const char *state;
    };
    auto run = [&](const QString &branch) {
        DataSet d;
        DbTransaction tr(db);
        // The registration caption becomes a column name: in "GST No." the blank turns into an
        // underscore and the full stop goes. The one tax name stands for the single TAX column
        // that this ledger fills.
        const GstColumns cols = BuildGstSummary(tr, {kFrom, kTo, branch, true, QStringLiteral("GST No.")}, d);
        EXPECT_EQ(cols.registrationColumn, QStringLiteral("GST_No"));
        EXPECT_EQ(cols.taxNames, QStringList{QStringLiteral("VAT 10%")});
        QList<Expect> rows;
        // Values are copied into plain rows because the data set and its transaction end with the
        // lambda.
        for (d.First(); !d.Eof(); d.Next())
            rows.append({d.FieldByName(QStringLiteral("VOUCHER_NO")).AsLargeInt(),
                         d.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(), nullptr,
                         d.FieldByName(QStringLiteral("CGST")).AsFloat(),
                         d.FieldByName(QStringLiteral("SGST")).AsFloat(),
                         d.FieldByName(QStringLiteral("IGST")).AsFloat(), nullptr});
        return std::make_pair(cols, rows);
    };
    {
        // Branch 27: the credit note and the purchase (Input Tax) before the invoice (Output Tax).
        const auto [cols, rows] = run(QStringLiteral("B1"));
        EXPECT_EQ(cols.companyRegistration, QStringLiteral("27ABCDE1234"));
        // B1 also has a journal in February, as well as a cancelled invoice and one in March. None
        // of these is listed, which leaves the purchase, the credit note and the first invoice.
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[0].code, 2);
        // Branch and supplier are both of 27, so the tax of 70 is halved into 35 and 35. In the
        // same way the credit note's 20 gives 10 and the invoice's 100 gives 50, with nothing
        // integrated.
        EXPECT_DOUBLE_EQ(rows[0].cgst, 35);
        EXPECT_EQ(rows[1].code, 11);
        EXPECT_DOUBLE_EQ(rows[1].sgst, 10);
        EXPECT_EQ(rows[2].code, 1);
        EXPECT_DOUBLE_EQ(rows[2].cgst, 50);
        EXPECT_DOUBLE_EQ(rows[2].igst, 0);
    }
    {
        // Branch 29: the invoice to a party of 29 splits, the debit note of a party of 27 is integrated.
        DataSet d;
        DbTransaction tr(db);
        // With an empty caption the registration column is named TIN.
        BuildGstSummary(tr, {kFrom, kTo, QStringLiteral("B2"), true, QString()}, d);
        ASSERT_NE(d.FindField(QStringLiteral("TIN")), nullptr);
        // The checks in the loop run just for rows that match, so these flags prove that both
        // vouchers were met. Without them a missing row would pass unnoticed.
        bool invoice = false, debitNote = false;
        for (d.First(); !d.Eof(); d.Next()) {
            const int c = d.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger();
            const qint64 no = d.FieldByName(QStringLiteral("VOUCHER_NO")).AsLargeInt();
            if (c == 1 && no == 2) {
                invoice = true;
                EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("CGST")).AsFloat(), 25);
                EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("SGST")).AsFloat(), 25);
                // TAX1 holds the whole tax of 50 under its tax name, beside the two halves of 25.
                EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("TAX1")).AsFloat(), 50);
                EXPECT_EQ(d.FieldByName(QStringLiteral("STATE_CODE")).AsString(), QStringLiteral("29"));
                EXPECT_EQ(d.FieldByName(QStringLiteral("UFLD1")).AsString(), QStringLiteral("29BBBBB0002"));
                EXPECT_EQ(d.FieldByName(QStringLiteral("TAXDESC")).AsString(), QStringLiteral("Output Tax"));
            }
            if (c == 10) {
                debitNote = true;
                // The supplier's 27 differs from the branch's 29, so the tax of 10 stays in one
                // piece and the halves are 0, not null as on an untaxed row.
                EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("IGST")).AsFloat(), 10);
                EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("CGST")).AsFloat(), 0);
                // A note is grouped on the side opposite to the document it corrects: the
                // supplier's debit note under Output Tax, the customer's credit note under Input
                // Tax. Its split shows 10, while aTAX_AMOUNT carries -10.
                EXPECT_EQ(d.FieldByName(QStringLiteral("TAXDESC")).AsString(), QStringLiteral("Output Tax"));
                EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("aTAX_AMOUNT")).AsFloat(), -10);
            }
            if (c == 1 && no == 3) {  // no tax: no split, the party's own state code stays
                EXPECT_TRUE(d.FieldByName(QStringLiteral("CGST")).IsNull());
                EXPECT_EQ(d.FieldByName(QStringLiteral("STATE_CODE")).AsString(), QStringLiteral("X"));
            }
        }
        EXPECT_TRUE(invoice);
        EXPECT_TRUE(debitNote);
    }
}

TEST(GstHalf, TiesGoToTheEvenUnit) {
    EXPECT_DOUBLE_EQ(HalfTaxToEven(18), 9);
    EXPECT_DOUBLE_EQ(HalfTaxToEven(0.0001), 0);
    EXPECT_DOUBLE_EQ(HalfTaxToEven(0.0003), 0.0002);
    EXPECT_DOUBLE_EQ(HalfTaxToEven(0.0005), 0.0002);
    EXPECT_DOUBLE_EQ(HalfTaxToEven(-0.0003), -0.0002);
}

TEST_F(TaxRulesTest, DetailListingsAddUpToTheSummary) {
    // One transaction serves all listings of this test; movement() opens another on the same
    // connection while this one is still open.
    DbTransaction tr(db);
    // Formats 1 to 3: the tax of each listed line is what the summary totals.
    const QList<TaxTransactionRow> both =
        BuildTaxTransactions(tr, kFrom, kTo, true, false, TaxDirection::Both);
    // The listing keeps the ledger's sign, debit positive, so output tax of -130 and input tax of
    // 110 add up to -20.
    double tax = 0;
    for (const TaxTransactionRow &r : both) tax += r.tax2;
    EXPECT_NEAR(tax, movement(), 1e-9);
    double in = 0, out = 0;
    for (const TaxTransactionRow &r : BuildTaxTransactions(tr, kFrom, kTo, true, false, TaxDirection::Input))
        in += r.tax2;
    for (const TaxTransactionRow &r : BuildTaxTransactions(tr, kFrom, kTo, true, false, TaxDirection::Output))
        out += r.tax2;
    // The two directions must split the listing without loss or overlap: 110 - 130 is the total
    // checked above.
    EXPECT_NEAR(in, 110, 1e-9);
    EXPECT_NEAR(out, -130, 1e-9);
    // A sales invoice turns negative, and a tax posting narration shows only the account.
    bool saw = false;
    for (const TaxTransactionRow &r : both)
        if (r.code == 1 && r.voucherNo == 1 && r.debit + r.credit > 0) {
            saw = true;
            // All figures of a sale are turned together, so the total remains their sum: -1000 -
            // 100 = -1100.
            EXPECT_DOUBLE_EQ(r.amount2, -1000);
            EXPECT_DOUBLE_EQ(r.taxable2, -1000);
            EXPECT_DOUBLE_EQ(r.tax2, -100);
            EXPECT_DOUBLE_EQ(r.total, -1100);
            EXPECT_EQ(r.narrationEx, QStringLiteral("CUSTOMER A"));
        }
    EXPECT_TRUE(saw);
    // Hide Zero Tax drops the zero-rated invoice.
    auto hasZero = [](const QList<TaxTransactionRow> &rows) {
        // Looks for the zero-rated invoice by transaction code and voucher number, because its tax
        // of 0 would not show in a sum.
        return std::any_of(rows.begin(), rows.end(),
                           [](const TaxTransactionRow &r) { return r.code == 1 && r.voucherNo == 3; });
    };
    EXPECT_TRUE(hasZero(both));
    // The fifth argument is the one difference from the first listing, so the missing invoice is
    // due to it.
    EXPECT_FALSE(hasZero(BuildTaxTransactions(tr, kFrom, kTo, true, true, TaxDirection::Both)));

    // Format 4 and the export: the tax lines of VI_TAX2 (output tax positive).
    TaxLineOptions o;
    o.from = kFrom;
    o.to = kTo;
    const QList<QVariantList> lines = BuildTaxLines(tr, o);
    double lineTax = 0;
    // The lines are untyped and read by position: 13 is the tax amount and, further down, 10 the
    // tax code. A column inserted before these would break the checks, and any reader that counts
    // the same way.
    for (const QVariantList &l : lines) lineTax += l[13].toDouble();
    // The sign is opposite to that of the listings above: 130 output less 110 input gives 20,
    // against a ledger movement of -20.
    EXPECT_NEAR(lineTax, -movement(), 1e-9);
    // The cross-tab's totals: the tax per code and the taxable amounts.
    double crossTax = 0;
    // The result mixes rows per tax code with rows of taxable amounts. Adding just the VAT and
    // EVAT rows keeps the taxable amounts out of the tax total.
    for (const TaxTotalRow &r : BuildTaxTotals(tr, kFrom, kTo, TaxDirection::Both, QString(), true, false))
        if (r.tax == QLatin1String("VAT") || r.tax == QLatin1String("EVAT"))
            crossTax += r.amount;
    EXPECT_NEAR(crossTax, -movement(), 1e-9);
    const QList<TaxTotalRow> evat =
        BuildTaxTotals(tr, kFrom, kTo, TaxDirection::Both, QStringLiteral("EVAT"), true, false);
    // A code that matched nothing would leave the loop below with nothing to check.
    ASSERT_FALSE(evat.isEmpty());
    for (const TaxTotalRow &r : evat) EXPECT_EQ(r.tax, QStringLiteral("EVAT"));
    // Hide ZVAT leaves the zero-rated line out of the lines.
    o.hideZVAT = true;
    // The options are those of the earlier call apart from hideZVAT, so the period stays the same.
    for (const QVariantList &l : BuildTaxLines(tr, o)) EXPECT_NE(l[10].toString(), QStringLiteral("ZVAT"));
}

// A tax line on an account whose highest rate is 0 has no taxable amount to gross up: the listing shows
// 0, as the summary does, and a journal's amount (its grossed-up line) is 0 with it.
TEST_F(TaxRulesTest, DetailListingOfAZeroRateTaxAccountHasNoTaxableAmount) {
    {
        // The change is committed in a block of its own before the listing opens its transaction.
        // An account may stand in either column of TAX, so both are matched; one tax left at 10%
        // would still be the highest rate.
        DbTransaction tr(db);
        DbStatement st(tr,
                       QStringLiteral("UPDATE TAX SET TAX_PERC = 0 WHERE PAC_CODE = :C OR RAC_CODE = :C"));
        st.setParam(QStringLiteral("C"), kExpenseVat);
        st.execute();
        tr.commit();
    }
    DbTransaction tr(db);
    int seen = 0;
    // The journal and the payment are the two vouchers that post to the expense tax account, and
    // both are on the input side.
    for (const TaxTransactionRow &r : BuildTaxTransactions(tr, kFrom, kTo, true, false, TaxDirection::Input))
        if ((r.code == 5 && r.voucherNo == 1) || (r.code == 4 && r.voucherNo == 1)) {
            ++seen;
            EXPECT_DOUBLE_EQ(r.taxable2, 0) << r.code;
            // The tax is the posted amount and does not depend on the rate, so it stays 30 and 20
            // though the rate is now 0. Dividing by that rate to find the taxable amount is what
            // has to be avoided.
            EXPECT_DOUBLE_EQ(r.tax2, r.code == 5 ? 30 : 20) << r.code;
            if (r.code == 5) {
                EXPECT_DOUBLE_EQ(r.amount2, 0);
            }
        }
    // Exactly one row for each of the two vouchers: a dropped row or a doubled one fails here.
    EXPECT_EQ(seen, 2);
}

TEST(TaxCrossTabCaption, RenamesAndPads) {
    // Captions are filled with blanks on the left to 16 characters. "Taxable Purchase" has 16
    // already and gets none, "Taxable Sales" has 13 and gets three. The leading blank of the
    // incoming name is part of that name and does not survive into the caption.
    EXPECT_EQ(TaxColumnCaption(QStringLiteral(" Taxable"), TaxDirection::Input),
              QStringLiteral("Taxable Purchase"));
    EXPECT_EQ(TaxColumnCaption(QStringLiteral(" Taxable"), TaxDirection::Output),
              QStringLiteral("   Taxable Sales"));
    // The rate is taken into the caption, VAT10 becoming "VAT 10%" with nine blanks before it.
    // ZVAT reads "VAT 0%", compared without its padding.
    EXPECT_EQ(TaxColumnCaption(QStringLiteral("VAT10"), TaxDirection::Both),
              QStringLiteral("         VAT 10%"));
    EXPECT_EQ(TaxColumnCaption(QStringLiteral("ZVAT"), TaxDirection::Both).trimmed(),
              QStringLiteral("VAT 0%"));
}
