// The selling road through the download dialogs, offscreen on a company database: a quotation made into a
// sales order, delivered in two parts, invoiced from both deliveries at once and partly returned. After each
// step the next dialog shows what is still open, and the reservation and the stock are read back. The same
// road on the screens is SalesScreensTest.
#include "tests/inventory/masters/MastersFixture.h"

#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_DownloadForms.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/DataHelpers.h"

#include <QPushButton>

using namespace stock;

namespace {

class SellingRoadTest : public MastersTest {
protected:
    double reserved(int prod) {
        return num(QStringLiteral("SELECT COALESCE(RESERVED_QTY, 0) FROM I_PRODUCT WHERE PRODKEY = :P"),
                   {{QStringLiteral("P"), prod}});
    }
    // What the dialog's line grid shows in a column, row by row.
    static QStringList shownColumn(TI_BaseDownloadForm &dlg, const char *field) {
        QStringList texts;
        DataGrid *g = dlg.cxgrdDetTrans;
        for (int recNo : g->model()->dataRecNos()) texts << g->cellText(recNo, QLatin1String(field));
        return texts;
    }
    // Answers the next dialog of that name: what its lines show is kept, every line is ticked, Download.
    struct Answer {
        QStringList balances;
        int headers = -1;
    };
    void takeAll(const QString &name, Answer &seen,
                 const std::function<void(TI_BaseDownloadForm &)> &more = {}) {
        SetDialogAnswerer(name, [&seen, more](QDialog &d) {
            auto &dlg = static_cast<TI_BaseDownloadForm &>(d);
            seen.headers = dlg.dsHeader.GetDataSet()->RecordCount();
            seen.balances = shownColumn(dlg, "BALQTY");
            if (more)
                more(dlg);
            else
                dlg.cxBtnSelectAll->click();
            dlg.cxbtnDwnld->click();
            return dlg.result();
        });
    }
    void setQuantity(DataSet &lines, double qty) {
        lines.First();
        lines.Edit();
        f(lines, "QUANTITY").SetAsFloat(qty);
        lines.Post();
    }
    void TearDown() override {
        for (const char *n : {"QuoteDwnloadForm", "DoDwnloadForm", "InvDwnloadForm"})
            SetDialogAnswerer(QLatin1String(n), {});
        MastersTest::TearDown();
    }
};

}  // namespace

TEST_F(SellingRoadTest, QuotationToPartialReturnThroughTheDialogs) {
    TI_DataModule &m = iv();
    const int a = addProduct(QStringLiteral("A"), 0, 2);
    opening(a, Loc1, 100, 2);
    setting(QStringLiteral("NSTOCK"), 0);

    // A quotation of 10.
    m.OrderDocs().NewQuote(30);
    f(m.OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
    line(m.OrderDocs().cdsQuoteDet, a, 10, 15);
    ASSERT_TRUE(m.OrderDocs().SaveQuote().saved());
    EXPECT_DOUBLE_EQ(reserved(a), 0);

    // The sales order made of it reserves the 10.
    Answer seen;
    m.OrderDocs().NewQuote(31);
    f(m.OrderDocs().cdsQuoteMas, "AC_CODE").SetAsString(Customer);
    takeAll(QStringLiteral("QuoteDwnloadForm"), seen);
    ShowQuoteDownload(nullptr, Customer, 30, 31, false);
    EXPECT_EQ(seen.headers, 1);
    ASSERT_EQ(m.OrderDocs().cdsQuoteDet.RecordCount(), 1);
    const TIvSaveResult order = m.OrderDocs().SaveQuote();
    ASSERT_TRUE(order.saved());
    EXPECT_DOUBLE_EQ(reserved(a), 10);

    // Two deliveries of 6 and 4: the second dialog offers the 4 still open.
    const auto deliver = [&](double qty) {
        m.OrderDocs().NewDeliveryOrder(32);
        f(m.OrderDocs().cdsDoMas, "AC_CODE").SetAsString(Customer);
        takeAll(QStringLiteral("QuoteDwnloadForm"), seen);
        ShowQuoteDownload(nullptr, Customer, 31, 32, true);
        EXPECT_EQ(m.OrderDocs().cdsDoDet.RecordCount(), 1);
        setQuantity(m.OrderDocs().cdsDoDet, qty);
        const TIvSaveResult r = m.OrderDocs().SaveDeliveryOrder();
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r;
    };
    deliver(6);
    EXPECT_EQ(seen.balances, QStringList{QStringLiteral("10")});
    EXPECT_DOUBLE_EQ(reserved(a), 4);
    EXPECT_DOUBLE_EQ(stockOf(a), 94);
    deliver(4);
    EXPECT_EQ(seen.balances, QStringList{QStringLiteral("4")});
    EXPECT_DOUBLE_EQ(reserved(a), 0);
    EXPECT_DOUBLE_EQ(stockOf(a), 90);
    // Nothing of the order is open any more.
    lk().OpenQuoteSource(31, 1, Customer, true);
    EXPECT_TRUE(lk().cdsQUOForDOMas.IsEmpty());
    lk().CloseSource(lk().QUOForDOMas);

    // One invoice of both deliveries: no second issue of stock.
    m.Shared().NewDocument(m.SalesDocs().famInv, 1);
    takeAll(QStringLiteral("DoDwnloadForm"), seen, [](TI_BaseDownloadForm &dlg) {
        auto &d = static_cast<TI_DoDwnloadForm &>(dlg);
        d.cbMultipleDo->setChecked(true);
        d.btnSelectAllDO->click();
    });
    ShowDeliveryOrderDownload(nullptr, QString(), QStringLiteral("INV"), 0);
    EXPECT_EQ(seen.headers, 2);
    ASSERT_EQ(m.SalesDocs().cdsInvDet.RecordCount(), 2);
    const TIvSaveResult invoice = m.SalesDocs().SaveInvoice();
    ASSERT_TRUE(invoice.saved()) << invoice.message.toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 90);
    lk().OpenDOSource(Customer, 0);
    EXPECT_TRUE(lk().cdsDOForINVMas.IsEmpty());
    lk().CloseSource(lk().DOForINVMas);

    // A return of 3 of the invoice's 6; the next return is offered 3 and 4.
    const auto returnOf = [&](double qty) {
        m.SalesDocs().NewSalesReturn();
        f(m.SalesDocs().cdsSalRetMas, "AC_CODE").SetAsString(Customer);
        f(m.SalesDocs().cdsSalRetMas, "INVKEY").SetAsInteger(invoice.key);
        takeAll(QStringLiteral("InvDwnloadForm"), seen);
        ShowInvoiceDownloadForReturn(nullptr, invoice.key);
        m.SalesDocs().cdsSalRetDet.First();
        m.SalesDocs().cdsSalRetDet.Edit();
        f(m.SalesDocs().cdsSalRetDet, "QUANTITY").SetAsFloat(qty);
        m.SalesDocs().cdsSalRetDet.Post();
        while (m.SalesDocs().cdsSalRetDet.RecordCount() > 1) {
            m.SalesDocs().cdsSalRetDet.Last();
            m.SalesDocs().cdsSalRetDet.Delete();
        }
        const TIvSaveResult r = m.SalesDocs().SaveSalesReturn();
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
    };
    returnOf(3);
    EXPECT_EQ(seen.balances, (QStringList{QStringLiteral("6"), QStringLiteral("4")}));
    EXPECT_DOUBLE_EQ(stockOf(a), 93);
    returnOf(1);
    EXPECT_EQ(seen.balances, (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_DOUBLE_EQ(stockOf(a), 94);
}
