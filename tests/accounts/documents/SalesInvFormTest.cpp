// The accounts-side invoice screen offscreen on a signed-in company: a taxed invoice with line and header
// discounts typed in, saved with its generated lines, balanced in the ledger, held against cancelling while
// a receipt is allocated to it and cancelled once it is not; a purchase filled from an open purchase order
// that the save marks transferred, and not an earlier year's order of the same number.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/ui/SalesInv.h"
#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "shell/Documents.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/accounts/documents/VoucherScreenTest.h"
#include "tests/support/CompanyDb.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

const QString kCustomer = QStringLiteral("12010001");
const QString kSupplier = QStringLiteral("21010001");

class SalesInvFormTest : public VoucherScreenTest {
protected:
    void SetUp() override {
        VoucherScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        DeptMandatory = false;
        IsTaxEnabled = true;
        TaxInclusive = QStringLiteral("N");
        CurrentProgCode = QStringLiteral("MOLVOI");
        TSearchExForm::AcctConnection = &AcctDataConnection();
        for (const auto &[code, group] : {std::pair{kCustomer, "1201"}, std::pair{kSupplier, "2101"}})
            exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CRESTRICT) "
                                "VALUES (:C, :N, :P, 'N')"),
                 {{QStringLiteral("C"), code},
                  {QStringLiteral("N"), QStringLiteral("PARTY ") + code},
                  {QStringLiteral("P"), QLatin1String(group)}});
        dmAccounts->AcmasterL.Reopen();
    }
    void TearDown() override {
        delete form;
        form = nullptr;
        VoucherScreenTest::TearDown();
    }
    // Open purchase order 55 of this year (POKEY 1: 700 on one purchase account, 450 on another) and an
    // earlier year's open order 55 (POKEY 2).
    void addOpenOrders() {
        IsTaxEnabled = false;
        exec(
            QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, CATKEY, PUNITKEY, LUNITKEY, "
                           "LMFACTOR, PAC_CODE) VALUES (1, 'P1', 'Desks', 2, 1, 1, 1, '51010001')"));
        exec(
            QStringLiteral("INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, CATKEY, PUNITKEY, LUNITKEY, "
                           "LMFACTOR, PAC_CODE) VALUES (2, 'P2', 'Fitting', 2, 1, 1, 1, '52010006')"));
        exec(QStringLiteral(
                 "INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, TRAN_CODE, PODATE, AC_CODE, AMOUNT, "
                 "DISC_AMOUNT, TAX_AMOUNT, NARRATION, TRANSFERRED) VALUES (1, 1, 55, 30, '2026-03-02', :S, "
                 "1150, 0, 0, 'Office fit-out', 'N')"),
             {{QStringLiteral("S"), kSupplier}});
        // an earlier year's open order of the same number stays open
        exec(QStringLiteral(
                 "INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, TRAN_CODE, PODATE, AC_CODE, AMOUNT, "
                 "DISC_AMOUNT, TAX_AMOUNT, NARRATION, TRANSFERRED) VALUES (2, 0, 55, 30, '2025-03-02', :S, "
                 "300, 0, 0, 'Chairs', 'N')"),
             {{QStringLiteral("S"), kSupplier}});
        struct Line {
            int key, product;
            double qty, price;
        };
        for (const Line &d : {Line{1, 1, 10, 50}, Line{2, 1, 4, 50}, Line{3, 2, 1, 450}})
            exec(QStringLiteral("INSERT INTO I_PODET (POKEY, SLKEY, PRODKEY, PRODDESC, QUANTITY, PRICE) "
                                "VALUES (1, :K, :P, 'Item', :Q, :R)"),
                 {{QStringLiteral("K"), d.key},
                  {QStringLiteral("P"), d.product},
                  {QStringLiteral("Q"), d.qty},
                  {QStringLiteral("R"), d.price}});
    }
    void openForm(int code) {
        delete form;
        form = new TSalesInvForm;
        form->SetHint(QStringLiteral("%1#0").arg(code));
        form->resize(1300, 850);
        form->show();
        QApplication::processEvents();
    }

    // A new purchase filled from the order that picker gives in place of the registered one.
    void downloadPicked(const std::function<QString(qint32 &)> &picker) {
        const auto kept = DispatchServices.SelectOpenPurchaseOrder;
        DispatchServices.SelectOpenPurchaseOrder = picker;
        openForm(2);
        form->btnNew->click();
        form->mnuDownloadPO->trigger();
        DispatchServices.SelectOpenPurchaseOrder = kept;
    }

    DataSet &h() { return form->cdsTranHead; }
    DataSet &l() { return form->cdsTranDet; }
    Field &hf(const char *name) { return h().FieldByName(QLatin1String(name)); }
    Field &lf(const char *name) { return l().FieldByName(QLatin1String(name)); }

    void cell(const char *field, const QVariant &value) {
        DataGrid *g = form->cxgrdAcEntry;
        QAbstractItemModel *m = g->model();
        const int row = g->view()->currentIndex().row();
        ASSERT_TRUE(
            m->setData(m->index(row, g->model()->columnOfField(QLatin1String(field))), value, Qt::EditRole))
            << field;
    }
    void typeLine(const char *account, double amount, const char *tax, double discount = 0) {
        form->cxbtnAdd->click();
        cell("AC_CODE", QLatin1String(account));
        cell("FC_AMOUNT", amount);
        if (discount > 0)
            cell("DISC_FC_AMOUNT", discount);
        cell("TAX_CODE", QLatin1String(tax));
        l().Post();
    }
    double balance(const QString &account) {
        return scalar(QStringLiteral("select coalesce(sum(CUR_AMOUNT), 0) from ACBALANCE where AC_CODE = :A"),
                      {{QStringLiteral("A"), account}})
            .toDouble();
    }
    // What the voucher posts: the header's net on its side and every line's net on its own, debit positive.
    double imbalance(qint64 tranNo) {
        return scalar(QStringLiteral(
                          "select (select sum(iif(DR_CR = 'D', 1, -1) * (AMOUNT - coalesce(DISC_AMOUNT, 0))) "
                          "from TRANHEAD where TRAN_CODE = 1 and TRAN_NO = :N) + "
                          "(select sum(iif(DR_CR = 'D', 1, -1) * (AMOUNT - coalesce(DISC_AMOUNT, 0))) "
                          "from TRANDET where TRAN_CODE = 1 and TRAN_NO = :N) from RDB$DATABASE"),
                      {{QStringLiteral("N"), tranNo}})
            .toDouble();
    }

    TSalesInvForm *form = nullptr;
};

}  // namespace

TEST_F(SalesInvFormTest, ATaxedInvoiceWithDiscountsIsSavedBalancedHeldByItsReceiptAndCancelled) {
    ScopedMessageAnswerer messages;
    openForm(1);
    form->btnNew->click();
    ASSERT_EQ(h().State(), DataSetState::Insert);
    hf("AC_CODE").SetAsString(kCustomer);
    typeLine("41010001", 100, "VAT");
    typeLine("41010002", 50, "VAT", 10);
    // tax on the lines after their discounts; the lines' nets make the header
    EXPECT_DOUBLE_EQ(hf("FC_AMOUNT").AsFloat(), 154.0);
    EXPECT_DOUBLE_EQ(hf("TAX_AMOUNT").AsFloat(), 14.0);
    EXPECT_EQ(hf("DR_CR").AsString(), "D");
    // a header discount of 5 %: the tax is on the discounted amounts, the discount on the total
    hf("DISC_PERC").SetAsFloat(5);
    form->Inv.HeaderDiscountEntered(true);
    EXPECT_NEAR(hf("TAX_AMOUNT").AsFloat(), 13.3, 1e-9);
    EXPECT_NEAR(hf("FC_AMOUNT").AsFloat(), 153.3, 1e-9);
    EXPECT_NEAR(hf("DISC_FC_AMOUNT").AsFloat(), 7.665, 1e-9);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_EQ(h().State(), DataSetState::Browse);
    EXPECT_EQ(hf("VOUCHER_NO").AsInteger(), 1);
    const qint64 tranNo = hf("TRAN_NO").AsInteger();
    EXPECT_EQ(l().RecordCount(), 2);  // the generated lines stay off the grid

    // the tax line on the tax code's sales account at serial 100, the discount line at 101
    struct Row {
        int serial;
        const char *account, *side;
        double amount;
    };
    const Row generated[] = {{100, "21040001", "C", 13.3}, {101, "52040006", "D", 7.665}};
    for (const Row &r : generated) {
        SCOPED_TRACE(r.serial);
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 1 and TRAN_NO = :N and "
                                  "SERIAL_NO = :S and AC_CODE = :A and DR_CR = :D and TRAN_TYPE_ID = 99 and "
                                  "abs(AMOUNT - :M) < 0.0001"),
                   {{QStringLiteral("N"), tranNo},
                    {QStringLiteral("S"), r.serial},
                    {QStringLiteral("A"), QLatin1String(r.account)},
                    {QStringLiteral("D"), QLatin1String(r.side)},
                    {QStringLiteral("M"), r.amount}})
                .toInt(),
            1);
    }
    EXPECT_NEAR(imbalance(tranNo), 0.0, 1e-9);
    EXPECT_NEAR(balance(kCustomer), 145.635, 1e-9);
    EXPECT_NEAR(balance(QStringLiteral("21040001")), -13.3, 1e-9);
    EXPECT_NEAR(balance(QStringLiteral("41010002")), -40.0, 1e-9);

    // a receipt allocated against the invoice's open item holds it
    {
        DbTransaction tr(db());
        TestVoucher receipt;
        receipt.tranCode = 3;
        receipt.voucherDate = QDate(2026, 3, 20);
        receipt.acCode = QStringLiteral("12020001");
        receipt.amount = 100;
        receipt.drCr = QStringLiteral("D");
        receipt.currencyCode = dmAccounts->AC_BaseCurrency();
        receipt.lines = {{kCustomer, 100, QStringLiteral("C")}};
        const qint64 r = postVoucher(tr, receipt);
        allocate(tr, 3, r, 1, 1, tranNo, 999, kCustomer, 100, 100);
        tr.commit();
    }
    messages.addAnswers({mrYes, mrOk});  // the one question, then the refusal
    form->btnDelete->click();
    EXPECT_TRUE(messages.texts().contains(
        QStringLiteral("Cannot Cancel this transaction.\rSome amount is allocated.")))
        << messages.texts().join('|').toStdString();
    messages.clear();
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_STATUS from TRANHEAD where TRAN_CODE = 1 and TRAN_NO = :N"),
                     {{QStringLiteral("N"), tranNo}})
                  .toString(),
              "A");

    // once the allocation is gone the invoice cancels: its lines stay, its postings go
    exec(QStringLiteral("delete from BILLALLO where ALLOC_TRAN_CODE = 1 and ALLOC_TRAN_NO = :N"),
         {{QStringLiteral("N"), tranNo}});
    messages.addAnswers({mrYes});
    form->btnDelete->click();
    EXPECT_EQ(hf("TRAN_STATUS").AsString(), "C") << messages.texts().join('|').toStdString();
    EXPECT_TRUE(form->CancelledImage->isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from TRANDET where TRAN_CODE = 1 and TRAN_NO = :N"),
                     {{QStringLiteral("N"), tranNo}})
                  .toInt(),
              4);
    EXPECT_NEAR(balance(QStringLiteral("21040001")), 0.0, 1e-9);
    EXPECT_NEAR(balance(QStringLiteral("41010001")), 0.0, 1e-9);
}

TEST_F(SalesInvFormTest, APurchaseIsFilledFromAnOpenOrderAndMarksItTransferred) {
    addOpenOrders();
    ScopedMessageAnswerer messages;
    openForm(2);
    form->btnNew->click();
    ASSERT_TRUE(form->mnuDownloadPO->isVisible());
    {
        ScopedDialogAnswerer pick(QStringLiteral("SearchExForm"), [](QDialog &d) {
            auto &s = static_cast<TSearchExForm &>(d);
            EXPECT_TRUE(s.dsSrch.GetDataSet()->Locate(QStringLiteral("POKEY"), 1));
            s.cxbtnOK->click();
            return s.result();
        });
        form->mnuDownloadPO->trigger();
        EXPECT_EQ(pick.count(), 1);
    }
    EXPECT_EQ(hf("AC_CODE").AsString(), kSupplier);
    EXPECT_EQ(hf("DOC_CR_REF").AsString(), "55");
    EXPECT_EQ(hf("DOC_CR_DATE").AsDate(), QDate(2026, 3, 2));
    EXPECT_EQ(hf("NARRATION").AsString(), "Office fit-out");
    ASSERT_EQ(l().RecordCount(), 2);  // one line per purchase account
    l().First();
    EXPECT_EQ(lf("AC_CODE").AsString(), "51010001");
    EXPECT_DOUBLE_EQ(lf("FC_AMOUNT").AsFloat(), 700.0);
    EXPECT_EQ(lf("DR_CR").AsString(), "D");
    l().Next();
    EXPECT_EQ(lf("AC_CODE").AsString(), "52010006");
    EXPECT_DOUBLE_EQ(lf("FC_AMOUNT").AsFloat(), 450.0);
    EXPECT_DOUBLE_EQ(hf("FC_AMOUNT").AsFloat(), 1150.0);
    // the branch's exchange files are written into the synchronisation folder with the save
    const QString folder = testdb::tempPath(QStringLiteral("-sync"));
    ASSERT_TRUE(QDir().mkpath(folder));
    SyncFolder = folder;
    SyncEnabled = true;
    hf("BRANCH_CODE").SetAsString(QStringLiteral("B01"));
    form->btnSave->click();
    SyncEnabled = false;
    SyncFolder.clear();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(h().State(), DataSetState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("select TRANSFERRED from I_POMAS where POKEY = 1")).toString(), "Y");
    EXPECT_EQ(scalar(QStringLiteral("select TRANSFERRED from I_POMAS where POKEY = 2")).toString(), "N");
    EXPECT_NEAR(balance(kSupplier), -1150.0, 1e-9);
    for (const char *file : {"cm_1B01000001.cds", "cm_2B01000001.cds"}) {
        DataSet read(QStringLiteral("read"));
        read.LoadFromFile(QDir(folder).filePath(QLatin1String(file)));
        EXPECT_EQ(read.RecordCount(), file[3] == '1' ? 1 : 2) << file;
    }
    QDir(folder).removeRecursively();
}

// The inventory's open-order picker writes its text without the supplier's name, so its amount and
// narration stand a place earlier: the order is read by the key it picked, as the accounts' own picker's.
TEST_F(SalesInvFormTest, AnOrderPickedByTheInventorysPickerIsReadByItsKey) {
    addOpenOrders();
    ScopedMessageAnswerer messages;
    downloadPicked([](qint32 &poKey) {
        poKey = 1;
        return QStringLiteral("55;02/03/2026;") + kSupplier +
               QStringLiteral(";;1150;;Office fit-out;;~51010001>700,52010006>450,");
    });
    EXPECT_EQ(hf("DOC_CR_REF").AsString(), "55");
    EXPECT_EQ(hf("NARRATION").AsString(), "Office fit-out");
    EXPECT_DOUBLE_EQ(hf("FC_AMOUNT").AsFloat(), 1150.0);
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select TRANSFERRED from I_POMAS where POKEY = 1")).toString(), "Y");
    EXPECT_EQ(scalar(QStringLiteral("select TRANSFERRED from I_POMAS where POKEY = 2")).toString(), "N");
}

// A purchase from the earlier year's order 55 is held to that order's amount, not to this year's order of
// the number nor to both.
TEST_F(SalesInvFormTest, APurchaseFromAPickedOrderIsHeldToThatOrder) {
    addOpenOrders();
    exec(
        QStringLiteral("INSERT INTO I_PODET (POKEY, SLKEY, PRODKEY, PRODDESC, QUANTITY, PRICE) "
                       "VALUES (2, 4, 1, 'Chairs', 6, 50)"));
    ScopedMessageAnswerer messages;
    downloadPicked([](qint32 &poKey) {
        poKey = 2;
        return QStringLiteral("55;");
    });
    EXPECT_EQ(hf("DOC_CR_REF").AsString(), "55");
    EXPECT_EQ(hf("NARRATION").AsString(), "Chairs");
    ASSERT_EQ(l().RecordCount(), 1);
    l().Edit();
    lf("FC_AMOUNT").SetAsFloat(400);
    l().Post();
    messages.addAnswers({mrOk});
    form->btnSave->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Amount more than LPO Amount (300)")});
    EXPECT_EQ(h().State(), DataSetState::Insert);
    messages.clear();

    l().Edit();
    lf("FC_AMOUNT").SetAsFloat(300);
    l().Post();
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(h().State(), DataSetState::Browse);
    EXPECT_EQ(scalar(QStringLiteral("select TRANSFERRED from I_POMAS where POKEY = 2")).toString(), "Y");
    EXPECT_EQ(scalar(QStringLiteral("select TRANSFERRED from I_POMAS where POKEY = 1")).toString(), "N");
}

// A new date is refused, the old one kept, for a bank header account whose statement of that month is
// closed, and for a header account that is no longer among the accounts.
TEST_F(SalesInvFormTest, TheDateIsRefusedOnAClosedBankMonthOrAMissingAccount) {
    const QString bank = QStringLiteral("12030001"), gone = QStringLiteral("12030009");
    exec(QStringLiteral("UPDATE ACMASTER SET CURRENCY_CODE = 'BHD' WHERE AC_CODE = :A"),
         {{QStringLiteral("A"), bank}});
    exec(QStringLiteral("INSERT INTO BANKSTHDR (ID, SHEET_NO, FROM_DATE, TO_DATE, AC_CODE, TRAN_STATUS) "
                        "VALUES (1, 1, '2026-03-01', '2026-03-31', :A, 'C')"),
         {{QStringLiteral("A"), bank}});
    exec(QStringLiteral(
             "INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, ACTIVEACC) VALUES (:A, 'OLD BANK', "
             "'1203', 1)"),
         {{QStringLiteral("A"), gone}});
    dmAccounts->AcmasterL.Reopen();
    IsTaxEnabled = false;
    ScopedMessageAnswerer messages;
    openForm(1);
    form->btnNew->click();
    const QDateTime february(QDate(2026, 2, 2), QTime(0, 0)), march(QDate(2026, 3, 5), QTime(0, 0));
    hf("VOUCHER_DATE").SetAsDateTime(february);
    const auto refusal = [&](const QDateTime &date) {
        try {
            hf("VOUCHER_DATE").SetAsDateTime(date);
        } catch (const std::exception &e) {
            return exceptionText(e);
        }
        return QString();
    };
    hf("AC_CODE").SetAsString(bank);
    EXPECT_EQ(
        refusal(march),
        QStringLiteral(
            "Cannot reconcile!, Reconcilation already done and closed for this account for this month"));
    EXPECT_EQ(hf("VOUCHER_DATE").AsDateTime(), february);
    hf("AC_CODE").SetAsString(gone);
    exec(QStringLiteral("DELETE FROM ACMASTER WHERE AC_CODE = :A"), {{QStringLiteral("A"), gone}});
    dmAccounts->AcmasterL.Reopen();
    EXPECT_EQ(refusal(march), QStringLiteral("A/c Code does not exist."));
    EXPECT_EQ(hf("VOUCHER_DATE").AsDateTime(), february);
    hf("AC_CODE").SetAsString(kCustomer);
    EXPECT_EQ(refusal(march), QString());
    EXPECT_EQ(hf("VOUCHER_DATE").AsDateTime(), march);
    form->btnUndo->click();
}

TEST_F(SalesInvFormTest, DocumentsAreThoseOfTheVoucherOrItsFirstLinesJob) {
    IsTaxEnabled = false;
    ScopedMessageAnswerer messages;
    openForm(1);
    form->btnNew->click();
    hf("AC_CODE").SetAsString(kCustomer);
    typeLine("41010001", 100, "N/A");
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    const qint64 tranNo = hf("TRAN_NO").AsInteger();
    exec(QStringLiteral("UPDATE TRANDET SET JOB_NO = 'J-7' WHERE TRAN_CODE = 1 AND TRAN_NO = :N"),
         {{QStringLiteral("N"), tranNo}});
    form->OpenTranHead(hf("VOUCHER_NO").AsInteger(), 1);

    TDocumentOwner owner;
    ScopedDialogAnswerer editor(QStringLiteral("TDocumentsForm"), [&owner](QDialog &d) {
        owner = static_cast<TDocumentsForm &>(d).data.Owner();
        return int(QDialog::Rejected);
    });
    form->btnDocuments->click();
    ASSERT_EQ(editor.count(), 1) << messages.texts().join('|').toStdString();
    EXPECT_EQ(owner.kind, TDocumentOwner::VoucherOrJob);
    EXPECT_EQ(owner.tranCode, 1);
    EXPECT_EQ(owner.tranNo, tranNo);
    EXPECT_EQ(owner.acCode, kCustomer);
    EXPECT_EQ(owner.jobNo, QStringLiteral("J-7"));
}

// The invoice's and the credit note's total follows each line as it is typed by keys, before it is
// posted: a line typed and given up by Delete, a line typed over its amount, a line deleted; a new one
// after the document given up starts from nothing.
TEST_F(SalesInvFormTest, TheTotalFollowsEachLineAsItIsTyped) {
    using namespace keyentry;
    IsTaxEnabled = false;
    for (int code : {1, 11}) {
        SCOPED_TRACE(code);
        openForm(code);
        ASSERT_NO_FATAL_FAILURE(activate(form));
        ScopedMessageAnswerer messages({mrYes, mrYes, mrYes, mrYes});
        DataGrid *g = form->cxgrdAcEntry;
        const auto total = [this] { return form->cxdbtxtTotalBaseCurr->text().toStdString(); };
        const auto typeLine = [&](const char *account, const char *amount) {
            typeLineByKeys(form->cxbtnAdd, g,
                           {{QStringLiteral("AC_CODE"), QLatin1String(account)},
                            {QStringLiteral("FC_AMOUNT"), QLatin1String(amount)}});
        };
        form->btnNew->click();
        ASSERT_EQ(h().State(), DataSetState::Insert);
        hf("AC_CODE").SetAsString(kCustomer);
        const std::string none = total();
        ASSERT_NO_FATAL_FAILURE(typeLine("41010001", "100"));
        EXPECT_EQ(l().State(), DataSetState::Insert);
        EXPECT_EQ(total(), "100.000");
        form->cxbtnDel->click();  // given up
        EXPECT_EQ(l().RecordCount(), 0);
        EXPECT_EQ(total(), none);
        ASSERT_NO_FATAL_FAILURE(typeLine("41010001", "100"));
        ASSERT_NO_FATAL_FAILURE(typeLine("41010002", "50"));
        EXPECT_EQ(total(), "150.000");
        press(Qt::Key_Tab);  // the lines left: the line posted
        typeOverCell(g, 1, QStringLiteral("FC_AMOUNT"), QStringLiteral("80"));
        EXPECT_EQ(l().State(), DataSetState::Edit);
        EXPECT_EQ(total(), "180.000");
        form->cxbtnDel->click();
        EXPECT_EQ(total(), "100.000");
        form->btnUndo->click();
        QApplication::processEvents();
        form->btnNew->click();
        EXPECT_EQ(total(), none);
        form->btnUndo->click();
    }
}
