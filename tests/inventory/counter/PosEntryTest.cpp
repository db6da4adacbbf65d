// The cash register offscreen on a signed-in company: three items scanned and paid half in cash and half
// by card make one balanced voucher with two payment rows; a payment short of the bill is refused with
// nothing written; the receipt printed after the save holds the lines and totals (read back from PDF); the
// pole display's lines reach a pseudo-terminal; the hot view and the pay types.
#include "CounterFixture.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/InventoryServices.h"
#include "inventory/core/IvPosDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_POSEntry.h"
#include "inventory/core/ui/I_PayTypePOS.h"
#include "platform/data/Field.h"
#include "platform/sys/Questions.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "reports/inventory/ui/PosReceipt.h"
#include "shell/core/GlobalVars.h"
#include "tests/support/ReadBack.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

class PosEntryTest : public CounterTest {
protected:
    void SetUp() override {
        CounterTest::SetUp();
        if (HasFatalFailure())
            return;
        // The receipt goes to a PDF instead of the receipt printer.
        InventoryServices.PrintPOSRcpt = [this](int code, int no) {
            receipts << qMakePair(code, no);
            WritePOSRcpt(code, no, ReportDevice::Pdf, receiptPdf());
        };
    }
    void TearDown() override {
        delete form;
        form = nullptr;
        InventoryServices.PrintPOSRcpt = nullptr;
        PoleDisplayEnabled = false;
        PoleDisplayPort.clear();
        for (const char *name : {"TI_POSPayTypeForm", "TI_POSHotViewForm"})
            SetDialogAnswerer(QLatin1String(name), {});
        CounterTest::TearDown();
    }
    void open() {
        form = new TI_POSEntryForm;
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
    }
    void scan(const QString &text) {
        form->txtBarCode->setFocus();
        QTest::keyClicks(form->txtBarCode, text);
        QTest::keyClick(form->txtBarCode, Qt::Key_Return);
    }
    // The payment details answered: each (pay type, amount) added with "Add", then Ok.
    void payWith(const QList<QPair<int, double>> &payments) {
        SetDialogAnswerer(QStringLiteral("TI_POSPayTypeForm"), [payments](QDialog &d) {
            auto &dialog = static_cast<TI_POSPayTypeForm &>(d);
            DataSet &p = I_DataModule->PosDocs().cdsInvPos;
            for (const auto &[key, amount] : payments) {
                dialog.btnAdd->click();
                p.FieldByName(QStringLiteral("PAYKEY")).SetAsInteger(key);
                p.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(amount);
            }
            dialog.btnOk->click();
            return dialog.result();
        });
        key(Qt::Key_F8);
    }
    QString receiptPdf() const { return pdfDir.filePath(QStringLiteral("receipt.pdf")); }
    QString receiptText() const { return PdfText(receiptPdf()); }

    // A key as the cashier presses it: at the widget that has the focus.
    void key(Qt::Key k) {
        QWidget *at = QApplication::focusWidget();
        QTest::keyClick(at ? at : form, k);
    }

    TI_POSEntryForm *form = nullptr;
    QList<QPair<int, int>> receipts;
    QTemporaryDir pdfDir;
};

}  // namespace

TEST_F(PosEntryTest, ThreeScannedItemsPaidHalfCashHalfCardSaveOneBalancedVoucher) {
    ScopedMessageAnswerer answers;
    open();
    form->btnNew->click();
    ASSERT_TRUE(form->txtBarCode->hasFocus());
    scan(QStringLiteral("tea"));
    scan(QStringLiteral("2*SUGAR"));
    scan(QStringLiteral("MILK"));
    scan(QString());  // done: on to the discount
    EXPECT_EQ(I_DataModule->SalesDocs().cdsInvDet.RecordCount(), 3);
    EXPECT_DOUBLE_EQ(form->lblTotal->text().toDouble(), 12.25);
    shoot(form, QStringLiteral("point_of_sale.png"));
    payWith({{1, 6.125}, {2, 6.125}});
    // Tendered by card and cash alike: the change shown is what the tender leaves over.
    form->edtPaid->setFocus();
    QTest::keyClicks(form->edtPaid, QStringLiteral("12.25"));
    QTest::keyClick(form->edtPaid, Qt::Key_Return);
    ASSERT_TRUE(form->btnSave->hasFocus());
    form->btnSave->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    const int key = I_DataModule->SalesDocs().cdsInvMas.FieldByName(QStringLiteral("INVKEY")).AsInteger();
    const int number = I_DataModule->SalesDocs().cdsInvMas.FieldByName(QStringLiteral("INVNO")).AsInteger();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 7")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM I_INVPOS WHERE INVKEY = :K"),
                     {{QStringLiteral("K"), key}})
                  .toInt(),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 7")), 1);
    const QString lines = QStringLiteral(
        "SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
        "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 7 AND H.VOUCHER_NO = %1");
    EXPECT_NEAR(count(lines.arg(number)), 0, 1e-9);  // balanced
    EXPECT_NEAR(count(lines.arg(number) + QStringLiteral(" AND D.AC_CODE = '12020001'")), 6.125, 1e-9);
    EXPECT_NEAR(count(lines.arg(number) + QStringLiteral(" AND D.AC_CODE = '12010001'")), 6.125, 1e-9);
    EXPECT_EQ(count(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODLOC WHERE PRODKEY = 7002 AND LOCKEY = 1")),
              48);
    EXPECT_EQ(receipts, (QList<QPair<int, int>>{{7, number}}));
    const QString receipt = receiptText();
    for (const char *expected :
         {"TEA", "4.500", "SUGAR", "MILK", "3.250", "Sub Total", "12.250", "Paid", "Balance", "0.000"})
        EXPECT_TRUE(receipt.contains(QLatin1String(expected))) << expected << "\n" << receipt.toStdString();
}

// Closing the till left it counted in the invoice group: no invoice, cash memo or stock issue opened again.
TEST_F(PosEntryTest, ClosingTheTillCountsItOutOfTheInvoiceGroup) {
    OpenInvoiceForms = 1;  // as the dispatcher counts the till in
    open();
    form->close();
    EXPECT_EQ(OpenInvoiceForms, 0);
    form->close();
    EXPECT_EQ(OpenInvoiceForms, 0);
}

TEST_F(PosEntryTest, APaymentShortOfTheBillIsRefusedWithNothingWritten) {
    ScopedMessageAnswerer answers;
    open();
    form->btnNew->click();
    scan(QStringLiteral("TEA"));
    payWith({{1, 2}, {2, 2}});
    form->btnSave->click();
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(
        answers.texts().first().startsWith(QStringLiteral("The payments do not add up to the bill.")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM I_INVPOS")), 0);
    EXPECT_TRUE(receipts.isEmpty());
    EXPECT_TRUE(I_DataModule->SalesDocs().cdsInvMas.IsEditing());  // the sale is still on the screen
    // Over-allocated, the payment details do not close.
    answers.clear();
    SetDialogAnswerer(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
        auto &dialog = static_cast<TI_POSPayTypeForm &>(d);
        DataSet &p = I_DataModule->PosDocs().cdsInvPos;
        p.Edit();
        p.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(10);
        dialog.btnOk->click();
        const bool stayed = dialog.isVisible() || dialog.result() == 0;
        p.Edit();
        p.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(2.5);
        dialog.btnOk->click();
        EXPECT_TRUE(stayed);
        return dialog.result();
    });
    key(Qt::Key_F8);
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_TRUE(answers.texts().first().startsWith(QStringLiteral("More amount allocated.")));
    form->btnSave->click();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS WHERE TRAN_CODE = 7")), 1);
}

TEST_F(PosEntryTest, ThePoleDisplayLinesReachAPseudoTerminal) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    PoleDisplayEnabled = true;
    PoleDisplayPort = QString::fromLatin1(name);
    const auto read = [&] {
        QByteArray all;
        char buf[256];
        fcntl(master, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) all.append(buf, int(n));
        return QString::fromLatin1(all);
    };
    ScopedMessageAnswerer answers;
    open();
    form->btnNew->click();
    scan(QStringLiteral("TEA"));
    EXPECT_EQ(read(), QStringLiteral("TEA                 ") + QStringLiteral("          4.500     "));
    scan(QString());
    EXPECT_EQ(read(), QStringLiteral("Total Amount :      ") + QStringLiteral("          4.500     "));
    form->btnUndo->click();
    EXPECT_EQ(read(), QStringLiteral("Welcome...          ") + QString(20, QLatin1Char(' ')));
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    ::close(slave);
    ::close(master);
}

TEST_F(PosEntryTest, TheHotViewShowsTheProductOfTheLineAndFindsOthersByCode) {
    ScopedMessageAnswerer answers;
    QStringList seen;
    SetDialogAnswerer(QStringLiteral("TI_POSHotViewForm"), [&](QDialog &d) {
        auto &hv = static_cast<TI_POSHotViewForm &>(d);
        seen << hv.lblDescription->text() << hv.lblPrice->text();
        QTest::keyClicks(hv.txtBarCode, QStringLiteral("milk"));
        QTest::keyClick(hv.txtBarCode, Qt::Key_Return);
        seen << hv.lblDescription->text();
        return int(QDialog::Accepted);
    });
    open();
    form->btnNew->click();
    scan(QStringLiteral("SUGAR"));
    key(Qt::Key_F2);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("SUGAR"), QStringLiteral("PRICE  :2.250"),
                                 QStringLiteral("MILK")}));
    EXPECT_TRUE(answers.texts().isEmpty());
}

// The cashier's path by the keyboard: from the salesman to the barcode, from an empty barcode to the
// discount, on to the amount tendered, and from it with Enter to Save.
TEST_F(PosEntryTest, TabAndEnterFollowTheCashiersPath) {
    ScopedMessageAnswerer answers;
    open();
    form->btnNew->click();
    form->lcbSalesman->setFocus();
    key(Qt::Key_Tab);
    EXPECT_TRUE(form->txtBarCode->hasFocus());
    scan(QStringLiteral("TEA"));
    key(Qt::Key_Return);  // an empty barcode: the scanning is done
    EXPECT_TRUE(form->edtDiscPer->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(form->edtDiscAmt->hasFocus());
    key(Qt::Key_Tab);
    EXPECT_TRUE(form->edtPaid->hasFocus());
    QTest::keyClicks(form->edtPaid, QStringLiteral("10"));
    key(Qt::Key_Return);
    EXPECT_TRUE(form->btnSave->hasFocus());
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    form->btnUndo->click();
}

// The amount tendered is taken however the cashier leaves the box: by Tab as by Enter, PAID and the change
// shown, and the bill stored as what was paid.
TEST_F(PosEntryTest, ATenderLeftByTabIsTakenAsByEnter) {
    ScopedMessageAnswerer answers;
    open();
    form->btnNew->click();
    scan(QStringLiteral("TEA"));
    key(Qt::Key_Return);  // on to the discount
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    ASSERT_TRUE(form->edtPaid->hasFocus());
    QTest::keyClicks(form->edtPaid, QStringLiteral("10"));
    key(Qt::Key_Tab);
    ASSERT_TRUE(form->btnSave->hasFocus());
    EXPECT_EQ(form->lblPaid->text(), QStringLiteral("10.000"));
    EXPECT_EQ(form->lblChange->text(), QStringLiteral("5.500"));
    key(Qt::Key_Space);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT PAIDAMOUNT FROM I_INVMAS WHERE TRAN_CODE = 7")), 4.5);
}

// A bill that changes after the tender (one more item scanned, a discount given): PAID stays what was
// handed over, CHANGE is of the bill in view, and the sale keeps the bill as what was paid.
TEST_F(PosEntryTest, PaidAndChangeFollowTheBillAfterTheTender) {
    ScopedMessageAnswerer answers;
    open();
    const auto tender = [this](const char *amount) {
        form->edtPaid->setFocus();
        QTest::keyClicks(form->edtPaid, QLatin1String(amount));
        key(Qt::Key_Return);
    };
    const auto panel = [this] {
        QApplication::processEvents();
        return QStringList{form->lblTotal->text(), form->lblPaid->text(), form->lblChange->text()};
    };
    form->btnNew->click();
    scan(QStringLiteral("TEA"));
    tender("10");
    EXPECT_EQ(panel(),
              (QStringList{QStringLiteral("4.500"), QStringLiteral("10.000"), QStringLiteral("5.500")}));
    scan(QStringLiteral("TEA"));
    EXPECT_EQ(panel(),
              (QStringList{QStringLiteral("9.000"), QStringLiteral("10.000"), QStringLiteral("1.000")}));
    form->btnSave->setFocus();
    key(Qt::Key_Space);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT PAIDAMOUNT FROM I_INVMAS WHERE TRAN_CODE = 7")), 9);

    // A discount after the tender, then more items than the tender covers.
    form->btnNew->click();
    scan(QStringLiteral("2*TEA"));
    tender("10");
    form->edtDiscPer->setFocus();
    QTest::keyClicks(form->edtDiscPer, QStringLiteral("50"));
    key(Qt::Key_Return);
    EXPECT_EQ(panel(),
              (QStringList{QStringLiteral("4.500"), QStringLiteral("10.000"), QStringLiteral("5.500")}));
    scan(QStringLiteral("4*TEA"));
    const QStringList grown = panel();
    ASSERT_GT(grown.at(0).toDouble(), 10);
    EXPECT_EQ(grown.mid(1), (QStringList{QStringLiteral("10.000"), QStringLiteral("0.000")}));
    form->btnUndo->click();
}

// The firm sets up its own pay type on the pay type master: a description typed and the account it
// debits picked. The till then takes it beside cash for one sale, and each pay type's account takes its
// share.
TEST_F(PosEntryTest, APayTypeSetUpOnItsMasterTakesItsShareOfASplitPayment) {
    const QString bank = QStringLiteral("12030001");
    ScopedMessageAnswerer answers;
    auto *types = new TI_PayTypePOSForm;
    showScreen(types);
    types->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(types));
    types->btnNew->click();
    QTest::keyClicks(types->edtDescription, QStringLiteral("VOUCHER CARD"));
    types->lcbAccount->setFocus();  // the account picked from its list
    types->lcbAccount->setKeyValue(bank);
    emit types->lcbAccount->activated(types->lcbAccount->currentIndex());
    types->btnSave->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(types->btnUndo->isEnabled());  // saved: the master closes without a word
    types->close();
    QApplication::processEvents();
    const int card =
        scalar(
            QStringLiteral("SELECT PAYKEY FROM I_PAYTYPEPOS WHERE PAYDESC = 'VOUCHER CARD' AND AC_CODE = :A"),
            {{QStringLiteral("A"), bank}})
            .toInt();
    ASSERT_GT(card, 2);

    open();
    form->btnNew->click();
    scan(QStringLiteral("2*TEA"));
    scan(QString());
    payWith({{1, 5}, {card, 4}});
    form->edtPaid->setFocus();
    QTest::keyClicks(form->edtPaid, QStringLiteral("9"));
    QTest::keyClick(form->edtPaid, Qt::Key_Return);
    form->btnSave->click();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    const int number = I_DataModule->SalesDocs().cdsInvMas.FieldByName(QStringLiteral("INVNO")).AsInteger();
    const QString debit = QStringLiteral(
        "SELECT SUM(IIF(D.DR_CR = 'D', D.AMOUNT, -D.AMOUNT)) FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = "
        "D.TRAN_CODE AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 7 AND H.VOUCHER_NO = %1 AND D.AC_CODE = "
        "'%2'");
    EXPECT_NEAR(count(debit.arg(number).arg(kCash)), 5, 1e-9);
    EXPECT_NEAR(count(debit.arg(number).arg(bank)), 4, 1e-9);
}

// What stops a sale is told to the cashier at the till: no pay types set up yet (at New, naming where they
// are set up), a payment row without its pay type (the payment details stay open until it is mended or
// given up by Cancel, which always closes and leaves nothing of what was typed), a sale with nothing paid.
TEST_F(PosEntryTest, TheCashierIsToldWhatStopsASale) {
    ScopedMessageAnswerer answers;
    exec(QStringLiteral("DELETE FROM I_PAYTYPEPOS"));
    open();
    form->activateWindow();
    form->btnNew->setFocus();
    key(Qt::Key_Space);
    EXPECT_EQ(answers.texts(), QStringList{TIvPosDocs::kNoPayTypes});
    EXPECT_FALSE(I_DataModule->SalesDocs().cdsInvMas.IsEditing());
    answers.clear();
    exec(
        QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', '12020001')"));
    key(Qt::Key_Space);
    ASSERT_TRUE(I_DataModule->SalesDocs().cdsInvMas.IsEditing())
        << answers.texts().join(QLatin1Char('|')).toStdString();
    scan(QStringLiteral("TEA"));

    DataSet &p = I_DataModule->PosDocs().cdsInvPos;
    int shown = 0;
    SetDialogAnswerer(QStringLiteral("TI_POSPayTypeForm"), [&](QDialog &d) {
        auto &dialog = static_cast<TI_POSPayTypeForm &>(d);
        ++shown;
        dialog.btnAdd->click();
        p.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(4.5);  // no pay type chosen
        dialog.btnOk->click();
        EXPECT_EQ(dialog.result(), 0);  // still open
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Payment Type cannot be empty.")});
        dialog.btnCancel->click();
        return dialog.result();
    });
    key(Qt::Key_F8);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(p.RecordCount(), 0);
    EXPECT_FALSE(p.IsEditing());
    answers.clear();
    form->btnSave->click();
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().first().startsWith(QStringLiteral("No payment was taken")))
        << answers.texts().first().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS")), 0);
    form->btnUndo->click();
}

// A quantity typed before the code at the till is taken in the quantity decimals, as one typed in the line:
// tea weighed 1.23456 is sold as the 1.235 its line shows, 1.235 x 4.500 = 5.558 (not 5.556 as typed).
TEST_F(PosEntryTest, AQuantityScannedWithTheCodeIsTakenInTheQuantityDecimals) {
    ScopedMessageAnswerer answers;
    open();
    form->btnNew->click();
    scan(QStringLiteral("1.23456*TEA"));
    DataSet &lines = I_DataModule->SalesDocs().cdsInvDet;
    ASSERT_EQ(lines.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(lines.FieldByName(QStringLiteral("QUANTITY")).AsFloat(), 1.235);
    QApplication::processEvents();
    EXPECT_EQ(form->lblTotal->text(), QStringLiteral("5.558"));
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join(QLatin1Char('|')).toStdString();
    form->btnUndo->click();
}
