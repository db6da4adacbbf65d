// The balance core's movements of every account, read in one pass over the range's headers and the lines
// of the numbers they span, against the same rules run by the engine (the filtered reads), on the
// vouchers where the two could part: numbers of other dates and cancelled vouchers inside the span, a
// header without lines, a journal with a line without a side and one without an amount, dollars, and
// header discounts on and off the lines.
#include "reports/finance/rules/BalanceCore.h"

#include "tests/support/CompanyDb.h"

#include <gtest/gtest.h>

using namespace testdb;

namespace {

const QString kCustomer = QStringLiteral("12010001"), kSupplier = QStringLiteral("21010001");
const QString kBank = QStringLiteral("12030003"), kSales = QStringLiteral("41010001");
const QString kPurchases = QStringLiteral("51020001"), kExpense = QStringLiteral("52010006");
const QString kSalesDisc = QStringLiteral("52040006"), kPurchDisc = QStringLiteral("42010010");
const QDate kFrom(2026, 3, 1), kTo(2026, 3, 31);

class BalanceCoreTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        DbTransaction tr(db);
        addFinYear(tr, 1, 2026);
        for (const QString &ac : {kCustomer, kSupplier, kPurchases})
            addAccount(tr, ac, QStringLiteral("ACCOUNT ") + ac, false);
        const QDate in(2026, 3, 10);
        // Posted in this order, so the numbers of the February and the cancelled vouchers lie between
        // those of the range's.
        // The header's amounts are gross of its discount.
        postVoucher(tr, {.tranCode = 1,  // discount off the lines: the sales discount has it
                         .voucherDate = in,
                         .acCode = kCustomer,
                         .amount = 100,
                         .drCr = "D",
                         .discAmount = 5,
                         .lines = {{kSales, 100, "C"}}});
        postVoucher(tr, {.tranCode = 1,  // of February
                         .voucherDate = QDate(2026, 2, 27),
                         .acCode = kCustomer,
                         .amount = 44,
                         .drCr = "D",
                         .discAmount = 4,
                         .lines = {{kSales, 44, "C"}}});
        postVoucher(tr, {.tranCode = 1,  // the discount on the lines already: nothing more
                         .voucherDate = in,
                         .acCode = kCustomer,
                         .amount = 100,
                         .drCr = "D",
                         .discAmount = 5,
                         .lines = {{kSales, 95, "C"}}});
        postVoucher(tr, {.tranCode = 1,
                         .voucherDate = in,
                         .acCode = kCustomer,
                         .amount = 33,
                         .drCr = "D",
                         .discAmount = 3,
                         .status = "C",
                         .lines = {{kSales, 33, "C"}}});
        postVoucher(tr, {.tranCode = 2,  // in dollars at 2.5, its discount off the lines
                         .voucherDate = QDate(2026, 3, 31),
                         .acCode = kSupplier,
                         .amount = 525,
                         .drCr = "C",
                         .discAmount = 25,
                         .convRate = 2.5,
                         .lines = {{kPurchases, 525, "D"}}});
        postVoucher(tr, {.tranCode = 3, .voucherDate = in, .acCode = kBank, .amount = 12, .drCr = "D"});
        postVoucher(tr, {.tranCode = 5,
                         .voucherDate = QDate(2026, 3, 1),
                         .acCode = kBank,
                         .lines = {{kExpense, 20, "D"}, {kBank, 20, "C"}}});
        postVoucher(tr, {.tranCode = 2,  // of April
                         .voucherDate = QDate(2026, 4, 1),
                         .acCode = kSupplier,
                         .amount = 70,
                         .drCr = "C",
                         .lines = {{kPurchases, 70, "D"}}});
        tr.commit();
        // One branch on every voucher: filtered by it, the engine reads the same vouchers its own way.
        exec(QStringLiteral("UPDATE TRANHEAD SET BRANCH_CODE = 'B1'"));
        // The journal's lines as a careless import leaves them: a bank line without a side and with a
        // discount, an expense line without an amount.
        exec(QStringLiteral("UPDATE TRANDET SET DR_CR = NULL, DISC_FC_AMOUNT = 2, DISC_AMOUNT = 2 WHERE "
                            "TRAN_CODE = 5 AND AC_CODE = '%1'")
                 .arg(kBank));
        exec(QStringLiteral("UPDATE TRANDET SET FC_AMOUNT = NULL, AMOUNT = NULL WHERE TRAN_CODE = 5 AND "
                            "AC_CODE = '%1'")
                 .arg(kExpense));
    }

    QHash<QString, DebitCredit> movements(const MovementFilter &filter = {}) {
        DbTransaction tr(db, {DbIsolation::Snapshot, true});
        return PeriodMovements(tr, LoadDefaultAccounts(tr), kFrom, kTo, filter);
    }
};

TEST_F(BalanceCoreTest, EveryAccountsMovementsAreTheEnginesByTheSameRules) {
    MovementFilter branch;
    branch.branchCode = QStringLiteral("B1");
    const QHash<QString, DebitCredit> all = movements(), engine = movements(branch);
    QStringList accounts = all.keys() + engine.keys();
    accounts.removeDuplicates();
    for (const QString &ac : accounts) {
        SCOPED_TRACE(ac.toStdString());
        EXPECT_TRUE(all.contains(ac) && engine.contains(ac));
        EXPECT_NEAR(all.value(ac).debit, engine.value(ac).debit, 1e-9);
        EXPECT_NEAR(all.value(ac).credit, engine.value(ac).credit, 1e-9);
    }
    // By hand: March's vouchers alone, net of their discounts, one discount on each side off the lines; a
    // line without a side is a credit, one without an amount adds nothing.
    struct Expected {
        QString ac;
        double debit, credit;
    };
    for (const Expected &e : std::initializer_list<Expected>{{kCustomer, 95 + 95, 0},
                                                             {kSales, 0, 100 + 95},
                                                             {kSalesDisc, 5, 0},
                                                             {kSupplier, 0, 500},
                                                             {kPurchases, 525, 0},
                                                             {kPurchDisc, 0, 25},
                                                             {kBank, 12, 20 - 2},
                                                             {kExpense, 0, 0}}) {
        SCOPED_TRACE(e.ac.toStdString());
        EXPECT_NEAR(all.value(e.ac).debit, e.debit, 1e-9);
        EXPECT_NEAR(all.value(e.ac).credit, e.credit, 1e-9);
    }
}

}  // namespace
