// The job card: its job row follows the document's number, date, customer and order; its materials, job
// row and invoice link are written in one transaction or not at all; closed jobs stay as they are; the
// report's costs and profit.
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "platform/db/Database.h"

using namespace stock;

namespace {

// The tests work through the module's own open data sets: an entry is typed into the header and
// the job row, saved or cancelled by the sales module, and then checked twice, in those data sets
// for what the user would see and by SQL for what was stored.
class JobCardTest : public IvModuleTest {
protected:
    DataSet &h() { return iv().SalesDocs().cdsInvMas; }
    DataSet &job() { return iv().SalesDocs().cdsJobDept; }
    // The code takes its number from the fixture's key counter, and the opening stock is laid in
    // at Loc1 with the same cost as the product. Each call makes another product, so the stock
    // sold by invoice() does not disturb the stock of a product a test makes for its job card.
    int product(double stock = 20, double cost = 4) {
        const int p = addProduct(QStringLiteral("J%1").arg(nextKey_), 0, cost);
        opening(p, Loc1, stock, cost);
        return p;
    }
    // A saved invoice of the customer (numbered by its key) with one charge line described "Fit and test".
    int invoice(double amount) {
        // One piece at the full amount makes the invoice total equal to the argument, which the
        // contract amount is compared with later.
        const int key = post({.code = 1, .lines = {{.prod = product(), .qty = 1, .price = amount}}});
        exec(QStringLiteral("UPDATE I_INVMAS SET REFNO = 'R-7' WHERE INVKEY = :K"),
             {{QStringLiteral("K"), key}});
        // The charge line has amount 0: it supplies a description for the job's remarks without
        // changing what the invoice comes to.
        exec(QStringLiteral(
                 "INSERT INTO I_INVACC (INVKEY, SLKEY, CHARGEKEY, AMOUNT, DESCRIPTION) VALUES (:K, 1, "
                 "1, 0, 'Fit and test')"),
             {{QStringLiteral("K"), key}});
        return key;
    }
    // Counts the whole table, so the expected 0 and 1 hold as long as a test makes no second job
    // card.
    double jobRows() { return num(QStringLiteral("SELECT COUNT(*) FROM JOB_DEPT")); }
    // Returns the variant itself so that a NULL link can be told from a 0. An invoice that is not
    // found gives a null variant too, as value(0) of an empty list is a default one. The read has
    // its own transaction and does not lean on the state of the module's data sets.
    QVariant shiftOf(int invKey) {
        DbTransaction tr(db);
        DbStatement st(tr, QStringLiteral("SELECT SHIFT_ID FROM I_INVMAS WHERE INVKEY = :K"));
        st.setParam(QStringLiteral("K"), invKey);
        st.execute();
        return st.fetchAll().value(0).value(0);
    }
};

}  // namespace

TEST_F(JobCardTest, ANewJobCardHasOneJobRowOfItsNumberAndDate) {
    iv().SalesDocs().NewJobCard();
    EXPECT_EQ(f(h(), "AC_CODE").AsString(), Inventory);
    // Asserted, because the field checks below read the current job row.
    ASSERT_EQ(job().RecordCount(), 1);
    EXPECT_EQ(f(job(), "JOB_NO").AsString(), f(h(), "INVNO").AsString());
    EXPECT_EQ(f(job(), "STARTDATE").AsDateTime(), f(h(), "INVDATE").AsDateTime());
    EXPECT_EQ(f(job(), "INVKEY").AsInteger(), f(h(), "INVKEY").AsInteger());
    EXPECT_EQ(f(job(), "DEPTCODE").AsString(), f(accounts->cdsDeptL, "DEPTCODE").AsString());
    // Without this, two blank departments would satisfy the comparison above.
    EXPECT_FALSE(f(job(), "DEPTCODE").AsString().isEmpty());
    // Material cost follows the item total.
    addInvLine(product(), 3, Pcs, 1);
    EXPECT_DOUBLE_EQ(n(job(), "MATERIAL_COST"), n(h(), "AMOUNT"));
    // Three costs of 10 are posted one at a time, so the calculated fields must come to the
    // material cost plus 30. The overhead cost is left alone and adds nothing to the expected
    // total.
    for (const char *c : {"LABOUR_COST", "OTHER_COST", "DIRECT_COST"}) {
        job().Edit();
        f(job(), c).SetAsFloat(10);
        job().Post();
    }
    job().Edit();
    f(job(), "CONTRACTAMT").SetAsFloat(100);
    job().Post();
    EXPECT_DOUBLE_EQ(n(job(), "totalcost"), n(h(), "AMOUNT") + 30);
    // Profit is the contract amount less the total cost: 100 - (material + 30).
    EXPECT_DOUBLE_EQ(n(job(), "profit"), 100 - n(h(), "AMOUNT") - 30);
    // The money fields take the decimals of the currency they are shown in.
    exec(
        QStringLiteral("INSERT INTO CURRENCY (CURRENCY_CODE, CURRENCY_NAME, CONV_FACTOR, DECIMALS) VALUES "
                       "('XTD', 'THREE PLACES', 1, 3)"));
    // The currency was inserted by SQL behind the module's back, so the currency list is read
    // again before its three decimals are asked for.
    accounts->ReopenCurrencyList();
    iv().SalesDocs().SetJobDeptDecimalFormat(QStringLiteral("XTD"));
    for (const char *c :
         {"CONTRACTAMT", "MATERIAL_COST", "LABOUR_COST", "OTHER_COST", "DIRECT_COST", "OVERHEAD_COST"})
        EXPECT_EQ(f(job(), c).DisplayFormat(), QStringLiteral("0.000")) << c;
    // The card is never saved here. Cancel ends the edit in progress and CancelUpdates drops the
    // changes already posted to the data set, so nothing is left pending.
    h().Cancel();
    h().CancelUpdates();
}

// The job card saves its lines, its job row and its invoice link together: the save then marks every line
// with the job, describes the job by its invoice and opens it; a failure anywhere leaves none of it.
TEST_F(JobCardTest, AJobCardPostsItsMaterialsJobRowAndInvoiceLinkInOneTransaction) {
    const int inv = invoice(150);
    // A product of its own, apart from the one on the invoice: its 20 pieces can be moved by the
    // job card alone.
    const int p = product();
    iv().SalesDocs().NewJobCard();
    // Applying the invoice fills the header's references and customer, the job's contract amount
    // (150) and the remarks, all before anything is saved.
    iv().SalesDocs().ApplyJobInvoice(inv);
    EXPECT_EQ(f(h(), "LPONO").AsString(), QString::number(inv));
    EXPECT_EQ(f(h(), "OURREFNO").AsString(), QStringLiteral("R-7"));
    EXPECT_EQ(f(h(), "CUST_CODE").AsString(), Customer);
    EXPECT_DOUBLE_EQ(n(job(), "CONTRACTAMT"), 150);
    EXPECT_TRUE(
        f(iv().SalesDocs().cdsInvAddlNarr, "REMARKS").AsString().startsWith(QLatin1String("Fit and test")));
    addInvLine(p, 2, Pcs, 1);
    // The save is refused in turn at the job row, at the invoice link and at the stock update. The
    // same unsaved entry is used for every round, so a failed save must also leave the card fit to
    // be saved again.
    for (const char *failing : {"INSERT INTO JOB_DEPT", "UPDATE I_INVMAS SET SHIFT_ID", "PROC_UPDATESTOCK"}) {
        SCOPED_TRACE(failing);
        DbFaults::failNextExecuteOf(QLatin1String(failing), 10, QStringLiteral("refused by the test"));
        const TIvSaveResult r = iv().SalesDocs().SaveJobCard();
        // Cleared before the checks, so that a fault that was not used up cannot hit a later
        // statement.
        DbFaults::clear();
        EXPECT_FALSE(r.saved());
        EXPECT_EQ(jobRows(), 0);
        EXPECT_TRUE(shiftOf(inv).isNull());
        // The 2 pieces have not left the stock: it is still the opening 20.
        EXPECT_EQ(stockAt(p, Loc1), 20);
    }
    const TIvSaveResult r = iv().SalesDocs().SaveJobCard();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(stockAt(p, Loc1), 18);
    // The invoice is linked by the job card's key, while the job row and the material lines carry
    // its number; the two must not be exchanged.
    EXPECT_EQ(shiftOf(inv).toInt(), r.key);
    ASSERT_EQ(jobRows(), 1);
    EXPECT_EQ(f(job(), "JOB_NO").AsString(), QString::number(r.number));
    EXPECT_EQ(f(job(), "STATUS").AsString(), QStringLiteral("O"));
    EXPECT_EQ(f(job(), "DEPTCODE").AsString(), QStringLiteral("ADM"));
    EXPECT_EQ(f(job(), "JOB_DESCRIPTION").AsString(), QStringLiteral("INV# %1 - CUSTOMER ONE").arg(inv));
    EXPECT_EQ(f(job(), "AC_CODE").AsString(), Customer);
    // The line was entered without department or job, so both values found here were put on it by
    // the save. The count of 1 is the one material line.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVDET WHERE INVKEY = :K AND DEPTCODE = 'ADM' AND "
                                 "JOB_NO = :J"),
                  {{QStringLiteral("K"), r.key}, {QStringLiteral("J"), QString::number(r.number)}}),
              1);
    // Cleared and saved again, the invoice is free for another job card; cancelled, the job is "U".
    h().Edit();
    // The link is removed in the entry first; the invoice row itself is released by the save that
    // follows.
    iv().SalesDocs().ClearJobInvoice();
    ASSERT_TRUE(iv().SalesDocs().SaveJobCard().saved());
    EXPECT_TRUE(shiftOf(inv).isNull());
    // On an open job the check passes silently. It throws for a closed one, which would end this
    // test here.
    iv().SalesDocs().CheckJobCardCancel();
    ASSERT_TRUE(iv().SalesDocs().CancelInvoice().saved());
    // Cancelling keeps the job row and changes its status, while the 2 pieces go back to stock: 18
    // + 2 = 20.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JOB_DEPT WHERE STATUS = 'U'")), 1);
    EXPECT_EQ(stockAt(p, Loc1), 20);
}

// A cancellation the database refuses leaves the job card and its job row as they are stored: nothing of
// the cancellation stays pending to be written by the next save.
TEST_F(JobCardTest, ACancellationThatDoesNotGoThroughLeavesTheJobRowAsStored) {
    const int p = product();
    iv().SalesDocs().NewJobCard();
    addInvLine(p, 2, Pcs, 1);
    ASSERT_TRUE(iv().SalesDocs().SaveJobCard().saved());
    // The refusal comes at the stock update, so whatever the cancellation had changed by then has
    // to be undone in the database and in the data sets alike.
    DbFaults::failNextExecuteOf(QLatin1String("PROC_UPDATESTOCK"), 10, QStringLiteral("refused by the test"));
    const TIvSaveResult refused = iv().SalesDocs().CancelInvoice();
    DbFaults::clear();
    EXPECT_FALSE(refused.saved());
    EXPECT_EQ(f(h(), "TRAN_STATUS").AsString(), QStringLiteral("A"));
    EXPECT_EQ(f(job(), "STATUS").AsString(), QStringLiteral("O"));
    // A change still counted here would be written by the next save of the card, although the
    // cancellation had been refused.
    EXPECT_EQ(h().ChangeCount(), 0);
    EXPECT_EQ(job().ChangeCount(), 0);
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JOB_DEPT WHERE STATUS = 'O'")), 1);
    EXPECT_EQ(stockAt(p, Loc1), 18);
    // The same call goes through once the fault is gone, with no need to open the card again.
    ASSERT_TRUE(iv().SalesDocs().CancelInvoice().saved());
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM JOB_DEPT WHERE STATUS = 'U'")), 1);
    EXPECT_EQ(stockAt(p, Loc1), 20);
}

TEST_F(JobCardTest, AJobCardOfASalesOrderIsDescribedByItAndMarksItsInvoice) {
    // The invoice is of 90, unlike the order's figure, so the contract amount checked below can be
    // seen to come from the order.
    const int invKey = invoice(90);
    exec(QStringLiteral(
             "INSERT INTO I_QUOTEMAS (QUOTEKEY, FIN_YR_CODE, QUOTENO, TRAN_CODE, QUOTEDATE, AC_CODE, "
             "AMOUNT, CHARGEAMOUNT, DISC_AMOUNT, CONV_RATE, TRAN_STATUS, INVKEY) VALUES (501, 1, 12, 31, "
             "'2026-01-20', :A, 100, 20, 10, 2, 'A', :I)"),
         {{QStringLiteral("A"), Customer}, {QStringLiteral("I"), invKey}});
    exec(
        QStringLiteral("INSERT INTO I_QUOTEACC (QUOTEKEY, SLKEY, CHARGEKEY, DESCRIPTION) VALUES (501, 1, 1, "
                       "'{\\rtf1\\ansi Install}')"));
    iv().SalesDocs().NewJobCard();
    // The order is applied by its number, 12, not by its key, 501. The invoice reference comes
    // along through the order's INVKEY.
    iv().SalesDocs().ApplyJobSalesOrder(12);
    EXPECT_EQ(f(h(), "REFNO").AsString(), QStringLiteral("12"));
    EXPECT_EQ(f(h(), "LPONO").AsString(), QString::number(invKey));
    // The order's amount plus charges less discount, at its rate: (100 + 20 - 10) x 2 = 220.
    EXPECT_DOUBLE_EQ(n(job(), "CONTRACTAMT"), 220);
    // The charge description is stored as rich text and arrives in the remarks as plain text.
    EXPECT_EQ(f(iv().SalesDocs().cdsInvAddlNarr, "REMARKS").AsString().trimmed(), QStringLiteral("Install"));
    addInvLine(product(), 1, Pcs, 1);
    const TIvSaveResult r = iv().SalesDocs().SaveJobCard();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(f(job(), "JOB_DESCRIPTION").AsString(), QStringLiteral("SO# 12 - CUSTOMER ONE"));
    EXPECT_EQ(num(QStringLiteral("SELECT JOBKEY FROM I_QUOTEMAS WHERE QUOTEKEY = 501")), r.key);
    // The lines counted are those of the order's invoice, not of the job card: saving the card
    // writes the job number on them as well.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_INVDET WHERE INVKEY = :K AND JOB_NO = :J"),
                  {{QStringLiteral("K"), invKey}, {QStringLiteral("J"), QString::number(r.number)}}),
              1);
    // The report: order amount, costs, profit and its percentage; a closed job stays as it is.
    exec(QStringLiteral("UPDATE JOB_DEPT SET LABOUR_COST = 50, STATUS = 'C'"));
    const QList<TIvJobCardReportRow> rows =
        iv().SalesDocs().JobCardReport(QDate(2026, 1, 1), QDate(2026, 12, 31), kAllCustomers);
    ASSERT_EQ(rows.size(), 1);
    const TIvJobCardReportRow &row = rows.first();
    EXPECT_EQ(row.soNo, QStringLiteral("12"));
    EXPECT_EQ(row.invoiceNo, QString::number(invKey));
    EXPECT_DOUBLE_EQ(row.soAmount, 220);
    EXPECT_DOUBLE_EQ(row.totalCost(), row.material + 50);
    ASSERT_TRUE(row.profitPercent().has_value());
    // The percentage is the profit over the order amount, rounded to a whole number. A total cost
    // of 55, for example, would give 165 / 220, or 75.
    EXPECT_EQ(*row.profitPercent(), std::llround((220 - row.totalCost()) / 220 * 100));
    // The same period for another account is empty: the report filters on the customer of the job.
    EXPECT_TRUE(iv().SalesDocs().JobCardReport(QDate(2026, 1, 1), QDate(2026, 12, 31), Supplier).isEmpty());
    // A row with no figures has no percentage at all, which is different from a percentage of 0.
    TIvJobCardReportRow none;
    EXPECT_FALSE(none.profitPercent().has_value());
    // The closed status was written by SQL, so the document is opened again; the checks below
    // would otherwise look at the job row as it was last read.
    iv().Shared().OpenDocument(iv().SalesDocs().famInv, r.key);
    EXPECT_EQ(errorOf([&] { iv().SalesDocs().CheckJobCardEdit(); }),
              QStringLiteral("Closed Job cannot be edited!"));
    EXPECT_EQ(errorOf([&] { iv().SalesDocs().CheckJobCardCancel(); }),
              QStringLiteral("Closed Job cannot be cancelled!"));
}

// A cancelled job card lets its sales order go: the order is offered for a new job card again.
TEST_F(JobCardTest, ACancelledJobCardFreesItsSalesOrder) {
    exec(QStringLiteral(
             "INSERT INTO I_QUOTEMAS (QUOTEKEY, FIN_YR_CODE, QUOTENO, TRAN_CODE, QUOTEDATE, AC_CODE, "
             "AMOUNT, CHARGEAMOUNT, DISC_AMOUNT, CONV_RATE, TRAN_STATUS) VALUES (502, 1, 13, 31, "
             "'2026-01-20', :A, 100, 0, 0, 1, 'A')"),
         {{QStringLiteral("A"), Customer}});
    // Runs the module's own search statement and collects the order numbers from its first column.
    // A new transaction at each call lets it see what the save or the cancellation has just
    // committed.
    const auto offered = [&] {
        DbTransaction tr(db);
        DbStatement st(tr, ivcounter::jobSalesOrderSearchSql());
        st.setParam(QStringLiteral("Y"), 1);
        st.execute();
        QList<int> numbers;
        for (const QVariantList &row : st.fetchAll()) numbers << row.value(0).toInt();
        return numbers;
    };
    // The starting point: the order must be on offer now, or its absence after the save would
    // prove nothing.
    ASSERT_EQ(offered(), QList<int>{13});
    iv().SalesDocs().NewJobCard();
    iv().SalesDocs().ApplyJobSalesOrder(13);
    addInvLine(product(), 1, Pcs, 1);
    const TIvSaveResult r = iv().SalesDocs().SaveJobCard();
    ASSERT_TRUE(r.saved()) << r.message.toStdString();
    EXPECT_EQ(num(QStringLiteral("SELECT JOBKEY FROM I_QUOTEMAS WHERE QUOTEKEY = 502")), r.key);
    EXPECT_TRUE(offered().isEmpty());
    iv().SalesDocs().CheckJobCardCancel();
    ASSERT_TRUE(iv().SalesDocs().CancelInvoice().saved());
    // The condition asks for NULL itself, so a link set to 0 would not pass as released.
    EXPECT_EQ(num(QStringLiteral("SELECT COUNT(*) FROM I_QUOTEMAS WHERE QUOTEKEY = 502 AND JOBKEY IS NULL")),
              1);
    EXPECT_EQ(offered(), QList<int>{13});
}
