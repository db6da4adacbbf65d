// The selling road on the screens, offscreen: a sales order entered on its screen, delivered on the delivery
// order screen through its Sales Order button, invoiced on the invoice screen through its Delivery Order
// button, partly returned on the sales return screen; the delivery the invoice took cannot be cancelled on
// its screen; the delivery return screen takes back at most what was delivered.
#include "tests/inventory/masters/MastersFixture.h"

#include "inventory/core/ui/I_DownloadForms.h"
#include "inventory/core/ui/I_SalesDocForms.h"
#include "inventory/core/ui/I_SalesInvoice.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/TarvenMenus.h"

#include <QLabel>
#include <QPushButton>

using namespace stock;

namespace {

class SalesScreensTest : public MastersTest {
protected:
    void SetUp() override {
        MastersTest::SetUp();
        if (HasFatalFailure())
            return;
        setting(QStringLiteral("NSTOCK"), 0);
        a = addProduct(QStringLiteral("A"), 0, 2);
        exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1"));
        opening(a, Loc1, 100, 2);
    }
    void TearDown() override {
        for (const char *n : {"QuoteDwnloadForm", "DoDwnloadForm", "InvDwnloadForm"})
            SetDialogAnswerer(QLatin1String(n), {});
        MastersTest::TearDown();
    }
    double reserved() {
        return num(QStringLiteral("SELECT COALESCE(RESERVED_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                   {{QStringLiteral("P"), a}});
    }
    // The next download dialog of the name: the lines of its first document ticked, Download.
    static void takeAll(const QString &name) {
        SetDialogAnswerer(name, [](QDialog &d) {
            auto &dlg = static_cast<TI_BaseDownloadForm &>(d);
            dlg.cxBtnSelectAll->click();
            dlg.cxbtnDwnld->click();
            return dlg.result();
        });
    }
    template <class Form>
    Form *newOnScreen(Form *form) {
        ScopedMessageAnswerer messages;
        form->btnNew->click();
        EXPECT_TRUE(form->Header().IsEditing());
        type(form->cxdbbtnAcCodeH, Customer);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        return form;
    }
    QStringList save(TI_BaseTransForm *form) {
        ScopedMessageAnswerer messages;
        form->btnSave->click();
        return messages.texts();
    }
    static void quantity(DataSet &lines, double q) {
        lines.First();
        lines.Edit();
        lines.FieldByName(QStringLiteral("QUANTITY")).SetAsFloat(q);
        lines.Post();
    }
    int a = 0;
};

}  // namespace

TEST_F(SalesScreensTest, OrderDeliveryInvoiceAndReturnsOnTheirScreens) {
    TI_DataModule &m = iv();
    // The sales order screen: the mode the dispatcher sets makes it the sales order.
    QuoteMode = QStringLiteral("SOI");
    auto *order = newOnScreen(open<TI_QuoteForm>());
    EXPECT_EQ(order->windowTitle(), QStringLiteral("Sales Order"));
    EXPECT_EQ(order->TranCode(), 31);
    line(m.cdsQuoteDet, a, 10, 15);
    QStringList texts = save(order);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_FALSE(m.cdsQuoteMas.IsEditing());
    EXPECT_DOUBLE_EQ(reserved(), 10);

    // The delivery order screen: 6 of the order through its Sales Order button.
    auto *delivery = newOnScreen(open<TI_DeliveryOrderForm>());
    EXPECT_EQ(delivery->lblVchNo->text(), QStringLiteral("DO#"));
    EXPECT_TRUE(delivery->btnSalesOrder->isEnabled());
    takeAll(QStringLiteral("QuoteDwnloadForm"));
    delivery->btnSalesOrder->click();
    ASSERT_EQ(m.cdsDoDet.RecordCount(), 1);
    quantity(m.cdsDoDet, 6);
    texts = save(delivery);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    const int doNo = f(m.cdsDoMas, "DONO").AsInteger();
    EXPECT_GT(doNo, 0);
    EXPECT_FALSE(delivery->btnSalesOrder->isEnabled());
    EXPECT_DOUBLE_EQ(reserved(), 4);
    EXPECT_DOUBLE_EQ(stockOf(a), 94);

    // The invoice screen: the delivery through its Delivery Order button; no second issue.
    auto *invoice = newOnScreen(open<TI_SalesInvoiceForm>());
    takeAll(QStringLiteral("DoDwnloadForm"));
    invoice->btnDeliveryOrder->click();
    ASSERT_EQ(m.cdsInvDet.RecordCount(), 1);
    EXPECT_EQ(f(m.cdsInvDet, "DOKEY").AsInteger() > 0, true);
    texts = save(invoice);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    const int invNo = f(m.cdsInvMas, "INVNO").AsInteger();
    const int invKey = f(m.cdsInvMas, "INVKEY").AsInteger();
    EXPECT_DOUBLE_EQ(stockOf(a), 94);

    // The delivery the invoice took: its cancel is refused on its screen.
    delivery = open<TI_DeliveryOrderForm>();
    EXPECT_EQ(f(m.cdsDoMas, "DONO").AsInteger(), doNo);
    {
        ScopedMessageAnswerer messages({mrYes, mrYes});
        delivery->btnDelete->click();
        EXPECT_TRUE(messages.texts().contains(QStringLiteral("Transaction details found in INV: ") +
                                              QString::number(invNo)))
            << messages.texts().join('|').toStdString();
    }
    EXPECT_EQ(f(m.cdsDoMas, "TRAN_STATUS").AsString(), QStringLiteral("A"));

    // The sales return screen: 2 of the invoice's 6 back.
    auto *ret = newOnScreen(open<TI_SalesReturnForm>());
    {
        ScopedMessageAnswerer messages;
        ret->btnDownload->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Select Invoice No. and continue.")});
    }
    f(m.cdsSalRetMas, "INVKEY").SetAsInteger(invKey);
    takeAll(QStringLiteral("InvDwnloadForm"));
    ret->btnDownload->click();
    ASSERT_EQ(m.cdsSalRetDet.RecordCount(), 1);
    quantity(m.cdsSalRetDet, 2);
    texts = save(ret);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 96);

    // A second delivery of the 4 left, returned on the delivery return screen: at most what was delivered.
    delivery = newOnScreen(open<TI_DeliveryOrderForm>());
    takeAll(QStringLiteral("QuoteDwnloadForm"));
    delivery->btnSalesOrder->click();
    ASSERT_EQ(m.cdsDoDet.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(n(m.cdsDoDet, "QUANTITY"), 4);
    texts = save(delivery);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 92);
    EXPECT_DOUBLE_EQ(reserved(), 0);
    auto *back = newOnScreen(open<TI_DOReturnForm>());
    takeAll(QStringLiteral("DoDwnloadForm"));
    back->btnDeliveryOrder->click();
    ASSERT_EQ(m.cdsDORetDet.RecordCount(), 1);
    m.cdsDORetDet.Edit();
    EXPECT_EQ(errorOf([&] { f(m.cdsDORetDet, "QUANTITY").SetAsFloat(5); }),
              QStringLiteral("Only 4 quantity can be returned"));
    m.cdsDORetDet.Cancel();
    texts = save(back);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 96);
}
