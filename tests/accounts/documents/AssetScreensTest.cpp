// The fixed-asset screens offscreen on a signed-in company: the depreciation screen's month, journal and
// posting as a bookkeeper drives them, and the asset master's code series typed by key and its refusals.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AssetForm.h"
#include "accounts/documents/AssetDepreciation.h"
#include "accounts/documents/ui/AssetDepreciation.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

class AssetScreensTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        accountsMod->SetAC_BaseCurrencyDecimals(2);
        WorkingDate = QDate(2026, 3, 10);
        CanAdd = CanEdit = CanDelete = CanPrint = true;
        IsTaxEnabled = SyncEnabled = false;
        exec(
            "insert into ASSET (AC_CODE, ASSET_CODE, DESCRIPTION, COST, DEPR_PERC, PCH_DATE, WRITEOFF, "
            "RES_AC_CODE, "
            "SALVAGE_VALUE, POSTED) values ('11010004', 'PC-0001', 'Laptop', 13000, 20, '2026-01-20', 'N', "
            "'11020004', 1000, 'N')");
        // its cost booked in its account
        DbTransaction tr(db());
        TestVoucher v;
        v.tranCode = 0;
        v.voucherDate = QDate(2026, 1, 20);
        v.acCode = QStringLiteral("11010004");
        v.amount = 13000;
        v.currencyCode = accountsMod->AC_BaseCurrency();
        postVoucher(tr, v);
        tr.commit();
    }
    static TAssetForm *openMaster() {
        auto *form = new TAssetForm;
        form->resize(1000, 700);
        form->show();
        form->activateWindow();
        return form;
    }
};

}  // namespace

TEST_F(AssetScreensTest, TheDepreciationScreenShowsTheMonthAndPostsItsJournal) {
    ScopedMessageAnswerer messages;
    auto *form = new TAssetDepreciationForm;
    form->resize(1200, 800);
    form->show();
    QApplication::processEvents();
    // the working date's month, its last day as the posting date
    EXPECT_EQ(form->cxLkpPeriod->currentText(), "March 2026");
    EXPECT_TRUE(form->lblPostingDate->text().startsWith("Date of Posting: "))
        << form->lblPostingDate->text().toStdString();
    EXPECT_EQ(form->cxGrdAssets->cellText(1, "monthly_depreciation"), "200.00");
    EXPECT_EQ(form->cxGrdAssets->cellText(1, "months_depreciated"), "3");
    EXPECT_EQ(form->cxGrdJournal->footerText("Debit"), "200.00");
    EXPECT_EQ(form->cxGrdJournal->footerText("Credit"), "200.00");
    EXPECT_EQ(form->ScheduleTitle(), "SCHEDULE OF ASSETS AND DEPRECIATION AS ON 31-Mar-2026");

    // another month: the list is computed again for its last day
    form->cxLkpPeriod->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(form->cxGrdAssets->cellText(1, "months_depreciated"), "1");

    messages.addAnswers({mrYes});
    form->cxbtnPost->click();
    QApplication::processEvents();
    EXPECT_EQ(scalar("select count(*) from TRANHEAD where TRAN_CODE = 5 and TRAN_TYPE = 'D'").toInt(), 1)
        << messages.texts().join('|').toStdString();
    EXPECT_EQ(form->cxGrdPosted->dataSet()->RecordCount(), 1);
    EXPECT_TRUE(
        messages.texts().first().startsWith("Post Depreciation Journal Voucher with date of posting as "));
    form->close();
    QApplication::processEvents();
}

TEST_F(AssetScreensTest, TheAssetMasterNumbersTheCodeTypedWithADashAndRefusesAnAssetWithoutAccountOrDate) {
    ScopedMessageAnswerer messages;
    TAssetForm *form = openMaster();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->btnNew->click();
    QApplication::processEvents();
    ASSERT_TRUE(form->cxDBTextEdit1->hasFocus());
    keyentry::typeText("pc-");
    keyentry::press(Qt::Key_Tab);
    EXPECT_EQ(form->Data.cdsAsset.FieldByName("ASSET_CODE").AsString(), "PC-0002");
    form->cxDBTextEdit2->setFocus();
    keyentry::typeText("Printer");
    form->btnSave->click();
    QApplication::processEvents();
    EXPECT_EQ(messages.texts().value(0), "Asset A/c cannot be empty.");
    form->Data.cdsAsset.FieldByName("AC_CODE").SetAsString("11010004");
    // Without its purchase date the asset would never be depreciated: refused, nothing written.
    form->btnSave->click();
    QApplication::processEvents();
    EXPECT_EQ(messages.texts().value(1), "Purchase Date cannot be empty.");
    EXPECT_EQ(scalar("select count(*) from ASSET where ASSET_CODE = 'PC-0002'").toInt(), 0);
    form->cxDBDateEdit1->setFocus();
    keyentry::typeText("05032026");
    keyentry::press(Qt::Key_Tab);
    form->btnSave->click();
    QApplication::processEvents();
    EXPECT_EQ(scalar("select cast(PCH_DATE as date) from ASSET where ASSET_CODE = 'PC-0002'").toDate(),
              QDate(2026, 3, 5));
    EXPECT_EQ(scalar("select DESCRIPTION from ASSET where ASSET_CODE = 'PC-0002'").toString(), "Printer")
        << messages.texts().join('|').toStdString();
    form->close();
    QApplication::processEvents();
}

// The asset master open while the month's depreciation is posted elsewhere still shows the asset as it
// read it, not posted: its cost typed and saved by key is refused with the lock's words, as the database
// has the asset, and the cost stays.
TEST_F(AssetScreensTest, APostedAssetsCostIsRefusedThoughTheMasterReadItBeforeThePosting) {
    ScopedMessageAnswerer messages;
    TAssetForm *form = openMaster();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_EQ(form->Data.cdsAsset.FieldByName("ASSET_CODE").AsString(), "PC-0001");
    {
        TAssetDepreciationData depreciation;
        depreciation.CalculateDepreciation(QDate(2026, 3, 31));
        ASSERT_TRUE(depreciation.PostDepreciationVoucher()) << messages.texts().join('|').toStdString();
        depreciation.Close();
    }
    ASSERT_EQ(scalar("select POSTED from ASSET where ASSET_CODE = 'PC-0001'").toString(), "Y");
    messages.clear();  // the posting's warning of a date after the working date

    QTest::keyClick(form->btnEdit, Qt::Key_Space);
    form->edtCost->setFocus();
    keyentry::press(Qt::Key_A, Qt::ControlModifier);
    keyentry::typeText("14000");
    keyentry::press(Qt::Key_Tab);
    QTest::keyClick(form->btnSave, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(messages.texts().join('|').toStdString(), AssetPostedMessage.toStdString());
    EXPECT_EQ(scalar("select COST from ASSET where ASSET_CODE = 'PC-0001'").toDouble(), 13000);
    QTest::keyClick(form->btnUndo, Qt::Key_Space);
    form->close();
    QApplication::processEvents();
}

// A second asset of the account whose purchase was never booked: the posting pressed by key asks first,
// naming the account and what it holds against its assets' cost; No posts nothing, Yes posts the month.
TEST_F(AssetScreensTest, ThePostingAsksBeforeDepreciatingACostNeverBooked) {
    exec(
        "insert into ASSET (AC_CODE, ASSET_CODE, DESCRIPTION, COST, DEPR_PERC, PCH_DATE, WRITEOFF, "
        "RES_AC_CODE, SALVAGE_VALUE, POSTED) values ('11010004', 'PC-0002', 'Printer', 6000, 20, "
        "'2026-02-01', 'N', '11020004', 0, 'N')");
    ScopedMessageAnswerer messages;
    auto *form = new TAssetDepreciationForm;
    form->resize(1200, 800);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_EQ(form->cxGrdAssets->dataSet()->RecordCount(), 2);
    const auto vouchers = [this] {
        return scalar("select count(*) from TRANHEAD where TRAN_CODE = 5 and TRAN_TYPE = 'D'").toInt();
    };
    messages.addAnswers({mrYes, mrNo});
    QTest::keyClick(form->cxbtnPost, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.texts().last().contains("11010004 ")) << messages.texts().last().toStdString();
    EXPECT_TRUE(messages.texts().last().contains(": cost 19,000.00, booked 13,000.00"))
        << messages.texts().last().toStdString();
    EXPECT_EQ(messages.messages().last().defaultButton, mbNo);
    EXPECT_EQ(vouchers(), 0);

    messages.clear();
    messages.addAnswers({mrYes, mrYes});
    QTest::keyClick(form->cxbtnPost, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_EQ(vouchers(), 1) << messages.texts().join('|').toStdString();
    form->close();
    QApplication::processEvents();
}
