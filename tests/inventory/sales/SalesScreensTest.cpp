// The selling road on the screens, offscreen: a sales order entered on its screen, delivered on the delivery
// order screen through its Sales Order button, invoiced on the invoice screen through its Delivery Order
// button, partly returned on the sales return screen; the delivery the invoice took cannot be cancelled on
// its screen; the delivery return screen takes back at most what was delivered.
#include "tests/inventory/masters/MastersFixture.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/IvOrderDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_DownloadForms.h"
#include "inventory/core/ui/I_SalesDocForms.h"
#include "inventory/core/ui/I_SalesInvoice.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "tests/support/KeyEntry.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
    // A screen shown with a mode text, as the dispatcher opens it.
    template <class Form>
    Form *openWithHint(const QString &hint) {
        auto *form = new Form;
        setHint(form, hint);
        screen.reset(form);
        form->resize(1100, 720);
        form->show();
        QApplication::processEvents();
        return form;
    }
    // The next search dialog: the row of the key in the column chosen (ticked where rows are ticked).
    static std::unique_ptr<ScopedDialogAnswerer> answerSearch(const QString &column, QList<QVariant> keys) {
        return std::make_unique<ScopedDialogAnswerer>(
            QStringLiteral("SearchExForm"), [column, keys](QDialog &dlg) {
                auto &d = static_cast<TSearchExForm &>(dlg);
                DataSet *rows = d.dsSrch.GetDataSet();
                for (const QVariant &k : keys) {
                    EXPECT_TRUE(rows->Locate(column, k)) << k.toString().toStdString();
                    if (keys.size() > 1)
                        d.cxgrdSearch->setRowChecked(rows->RecNo(), true);
                }
                d.cxbtnOK->click();
                return d.result();
            });
    }
    static QString rowCaption(QWidget *editor) {
        auto *form = qobject_cast<QFormLayout *>(editor->parentWidget()->layout());
        auto *l = form ? qobject_cast<QLabel *>(form->labelForField(editor)) : nullptr;
        return l ? l->text() : QString();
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
    // A quotation of 10 on its screen: no reservation, no Downloads page.
    QuoteMode = QStringLiteral("QUI");
    auto *quote = newOnScreen(open<TI_QuoteForm>());
    EXPECT_EQ(quote->windowTitle(), QStringLiteral("Quotation"));
    EXPECT_FALSE(quote->cxpgTrans->isTabVisible(quote->cxpgTrans->indexOf(quote->cxTsDownloads)));
    line(m.OrderDocs().cdsQuoteDet, a, 10, 15);
    QStringList texts = save(quote);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_DOUBLE_EQ(reserved(), 0);
    screen.reset();

    // The sales order screen (the mode the dispatcher sets makes it the sales order) takes the quotation
    // through its Quotation button, and reserves the 10.
    QuoteMode = QStringLiteral("SOI");
    auto *order = newOnScreen(open<TI_QuoteForm>());
    EXPECT_EQ(order->windowTitle(), QStringLiteral("Sales Order"));
    EXPECT_EQ(order->TranCode(), 31);
    // A new order's lines show the product's free stock and take no location on the screen.
    EXPECT_TRUE(order->cxgrdProdEntry->columnByField(QStringLiteral("stock"))->visible);
    EXPECT_FALSE(order->cxgrdProdEntry->columnByField(QStringLiteral("LOCKEY"))->visible);
    takeAll(QStringLiteral("QuoteDwnloadForm"));
    order->btnQuotation->click();
    ASSERT_EQ(m.OrderDocs().cdsQuoteDet.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(n(m.OrderDocs().cdsQuoteDet, "QUANTITY"), 10);
    EXPECT_GT(f(m.OrderDocs().cdsQuoteDet, "SOQUOTEKEY").AsInteger(), 0);
    texts = save(order);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_FALSE(m.OrderDocs().cdsQuoteMas.IsEditing());
    EXPECT_FALSE(order->cxgrdProdEntry->columnByField(QStringLiteral("stock"))->visible);
    EXPECT_DOUBLE_EQ(reserved(), 10);

    // The delivery order screen: 6 of the order through its Sales Order button. A new delivery has no
    // charges, and its strip says so.
    auto *delivery = newOnScreen(open<TI_DeliveryOrderForm>());
    EXPECT_EQ(delivery->cxDBTextEdit6->text(), QStringLiteral("0.00"));
    EXPECT_EQ(delivery->lblVchNo->text(), QStringLiteral("DO#"));
    EXPECT_TRUE(delivery->btnSalesOrder->isEnabled());
    takeAll(QStringLiteral("QuoteDwnloadForm"));
    delivery->btnSalesOrder->click();
    ASSERT_EQ(m.OrderDocs().cdsDoDet.RecordCount(), 1);
    quantity(m.OrderDocs().cdsDoDet, 6);
    texts = save(delivery);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    const int doNo = f(m.OrderDocs().cdsDoMas, "DONO").AsInteger();
    EXPECT_GT(doNo, 0);
    EXPECT_FALSE(delivery->btnSalesOrder->isEnabled());
    EXPECT_DOUBLE_EQ(reserved(), 4);
    EXPECT_DOUBLE_EQ(stockOf(a), 94);

    // The invoice screen: the delivery through its Delivery Order button; no second issue.
    auto *invoice = newOnScreen(open<TI_SalesInvoiceForm>());
    takeAll(QStringLiteral("DoDwnloadForm"));
    invoice->btnDeliveryOrder->click();
    ASSERT_EQ(m.SalesDocs().cdsInvDet.RecordCount(), 1);
    EXPECT_EQ(f(m.SalesDocs().cdsInvDet, "DOKEY").AsInteger() > 0, true);
    texts = save(invoice);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    const int invNo = f(m.SalesDocs().cdsInvMas, "INVNO").AsInteger();
    const int invKey = f(m.SalesDocs().cdsInvMas, "INVKEY").AsInteger();
    EXPECT_DOUBLE_EQ(stockOf(a), 94);

    // The delivery the invoice took: its cancel is refused on its screen.
    delivery = open<TI_DeliveryOrderForm>();
    EXPECT_EQ(f(m.OrderDocs().cdsDoMas, "DONO").AsInteger(), doNo);
    {
        ScopedMessageAnswerer messages({mrYes, mrYes});
        delivery->btnDelete->click();
        EXPECT_TRUE(messages.texts().contains(QStringLiteral("Transaction details found in INV: ") +
                                              QString::number(invNo)))
            << messages.texts().join('|').toStdString();
    }
    EXPECT_EQ(f(m.OrderDocs().cdsDoMas, "TRAN_STATUS").AsString(), QStringLiteral("A"));

    // The sales return screen: 2 of the invoice's 6 back.
    auto *ret = newOnScreen(open<TI_SalesReturnForm>());
    {
        ScopedMessageAnswerer messages;
        ret->btnDownload->click();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Select Invoice No. and continue.")});
    }
    f(m.SalesDocs().cdsSalRetMas, "INVKEY").SetAsInteger(invKey);
    takeAll(QStringLiteral("InvDwnloadForm"));
    ret->btnDownload->click();
    ASSERT_EQ(m.SalesDocs().cdsSalRetDet.RecordCount(), 1);
    quantity(m.SalesDocs().cdsSalRetDet, 2);
    texts = save(ret);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 96);

    // A second delivery of the 4 left, returned on the delivery return screen: at most what was delivered.
    delivery = newOnScreen(open<TI_DeliveryOrderForm>());
    takeAll(QStringLiteral("QuoteDwnloadForm"));
    delivery->btnSalesOrder->click();
    ASSERT_EQ(m.OrderDocs().cdsDoDet.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(n(m.OrderDocs().cdsDoDet, "QUANTITY"), 4);
    texts = save(delivery);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 92);
    EXPECT_DOUBLE_EQ(reserved(), 0);
    auto *back = newOnScreen(open<TI_DOReturnForm>());
    takeAll(QStringLiteral("DoDwnloadForm"));
    back->btnDeliveryOrder->click();
    ASSERT_EQ(m.OrderDocs().cdsDORetDet.RecordCount(), 1);
    m.OrderDocs().cdsDORetDet.Edit();
    EXPECT_EQ(errorOf([&] { f(m.OrderDocs().cdsDORetDet, "QUANTITY").SetAsFloat(5); }),
              QStringLiteral("Only 4 quantity can be returned"));
    m.OrderDocs().cdsDORetDet.Cancel();
    texts = save(back);
    EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_DOUBLE_EQ(stockOf(a), 96);
    const int secondDoNo = int(num(QStringLiteral("SELECT MAX(DONO) FROM I_DOMAS WHERE TRAN_CODE = 32")));

    // Find on each screen lists the documents of its kind with their state; the one chosen is shown.
    const auto find = [](TI_BaseTransForm *form, const char *number, int pick) {
        QStringList rows;
        ScopedDialogAnswerer answer(QStringLiteral("SearchExForm"), [&](QDialog &dlg) {
            auto &d = static_cast<TSearchExForm &>(dlg);
            DataSet *found = d.dsSrch.GetDataSet();
            for (found->First(); !found->Eof(); found->Next())
                rows << found->FieldByName(QLatin1String(number)).AsString() + QLatin1Char(' ') +
                            found->FieldByName(QStringLiteral("STATUS")).AsString();
            EXPECT_TRUE(found->Locate(QLatin1String(number), pick));
            d.cxbtnOK->click();
            return d.result();
        });
        form->btnFind->click();
        return rows;
    };
    delivery = open<TI_DeliveryOrderForm>();
    EXPECT_EQ(find(delivery, "DONO", doNo), (QStringList{QStringLiteral("%1 Invoiced").arg(doNo),
                                                         QStringLiteral("%1 Pending").arg(secondDoNo)}));
    EXPECT_EQ(f(m.OrderDocs().cdsDoMas, "DONO").AsInteger(), doNo);
    screen.reset();
    order = open<TI_QuoteForm>();
    EXPECT_EQ(find(order, "QUOTENO", 1), QStringList{QStringLiteral("1 Open")});

    // The sales order's Downloads page lists the invoices whose lines name the order and then its
    // deliveries, their amounts summed; a cancelled delivery drops out. The invoice above names the
    // deliveries; its line is made to name the order as one drawn straight from it does.
    exec(QStringLiteral("UPDATE I_INVDET SET QUOTEKEY = (SELECT MAX(QUOTEKEY) FROM I_QUOTEMAS WHERE "
                        "TRAN_CODE = 31) WHERE INVKEY = :K"),
         {{QStringLiteral("K"), invKey}});
    order = open<TI_QuoteForm>();
    order->cxpgTrans->setCurrentWidget(order->cxTsDownloads);
    QApplication::processEvents();
    const auto drawn = [order] {
        QStringList rows;
        DataGrid *g = order->grdDownloads;
        for (int recNo : g->model()->dataRecNos())
            rows << g->cellText(recNo, QStringLiteral("VCHTYPE")) + QLatin1Char(' ') +
                        g->cellText(recNo, QStringLiteral("VCHNO")) + QLatin1Char(' ') +
                        g->cellText(recNo, QStringLiteral("AMOUNT"));
        return rows;
    };
    EXPECT_EQ(drawn(),
              (QStringList{QStringLiteral("INV %1 90.00").arg(invNo), QStringLiteral("DO %1 90.00").arg(doNo),
                           QStringLiteral("DO %1 60.00").arg(secondDoNo)}));
    EXPECT_EQ(order->grdDownloads->footerText(QStringLiteral("AMOUNT")), QStringLiteral("240.00"));
    EXPECT_EQ(exec(QStringLiteral("UPDATE I_DOMAS SET TRAN_STATUS = 'C' WHERE TRAN_CODE = 32 AND DONO = :N"),
                   {{QStringLiteral("N"), secondDoNo}}),
              1);
    order->cxpgTrans->setCurrentWidget(order->cxtbsProdEntry);
    order->cxpgTrans->setCurrentWidget(order->cxTsDownloads);
    QApplication::processEvents();
    EXPECT_EQ(drawn().size(), 2);
}

// The delivery order's entry on its screen: the kind by the mode text, the references under the captions
// of the transaction control, the Code cell's product search with the settings' quantity at the location
// of new lines, one tax code copied down, the price reload in the line's unit at the document's rate, the
// ship-to taken from a party's details, and the lines out to the spreadsheet and back.
// Items or services: a new document turns to services only while it has no item lines, and the pages
// follow the type; a saved document keeps its type.
TEST_F(SalesScreensTest, ADocumentOfServicesShowsNoItemsPage) {
    TI_DataModule &m = iv();
    const auto check = [this](TI_DocEntryForm *form, DataSet &h, DataSet &l) {
        ASSERT_TRUE(form->rgTranType);
        EXPECT_TRUE(form->rgTranType->isVisibleTo(form));
        EXPECT_FALSE(form->rgTranType->readOnlyState());
        QTabWidget *pages = form->cxpgTrans;
        const int charges = pages->indexOf(form->cxtbsChargesEntry);
        const int items = pages->indexOf(form->cxtbsProdEntry);
        const auto setType = [&](int value) {
            f(h, "TRAN_TYPE").SetAsInteger(value);
            QApplication::processEvents();
        };
        setType(1);
        EXPECT_EQ(pages->tabText(charges), QStringLiteral("Services"));
        EXPECT_FALSE(pages->isTabVisible(items));
        EXPECT_EQ(pages->currentIndex(), charges);
        EXPECT_FALSE(form->cxDBTextEdit2->isVisibleTo(form));
        setType(0);
        EXPECT_EQ(pages->tabText(charges), QStringLiteral("Charges"));
        EXPECT_TRUE(pages->isTabVisible(items));
        EXPECT_TRUE(form->cxDBTextEdit2->isVisibleTo(form));

        line(l, a, 2, 5);
        setType(1);
        EXPECT_EQ(f(h, "TRAN_TYPE").AsInteger(), 0);
        EXPECT_TRUE(pages->isTabVisible(items));
        const QStringList texts = save(form);
        EXPECT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
        EXPECT_TRUE(form->rgTranType->readOnlyState());
    };
    check(newOnScreen(open<TI_DeliveryOrderForm>()), m.OrderDocs().cdsDoMas, m.OrderDocs().cdsDoDet);
    check(newOnScreen(open<TI_QuoteForm>()), m.OrderDocs().cdsQuoteMas, m.OrderDocs().cdsQuoteDet);
}

TEST_F(SalesScreensTest, DeliveryOrderEntryOnItsScreen) {
    TI_DataModule &m = iv();
    exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, CONTACT_PERSON, ADDRESS1, REGNO1) VALUES "
                        "(:A, 'Quay Depot', 'R. Vane', 'Pier 4', 'R-77')"),
         {{QStringLiteral("A"), Customer}});
    for (const auto &[hint, caption, code] :
         {std::tuple{"34#0", "SDO#", 34}, std::tuple{"39#0", "SO#", 39}, std::tuple{"", "DO#", 32}}) {
        auto *shown = openWithHint<TI_DeliveryOrderForm>(QLatin1String(hint));
        EXPECT_EQ(shown->lblVchNo->text(), QLatin1String(caption)) << hint;
        EXPECT_EQ(shown->TranCode(), code) << hint;
    }
    exec(
        QStringLiteral("UPDATE TRANCTRL SET UFLD1VISIBLE = 1, UFLD1CAPTION = 'Site Ref', UFLD3VISIBLE = 0 "
                       "WHERE TRAN_CODE = 32"));
    const int b = addProduct(QStringLiteral("B"), 0, 1);
    opening(b, Loc1, 50, 1);
    exec(QStringLiteral("UPDATE I_PRODUCT SET ISACTIVE = 1"));
    lk().cdsProdTransL.Close();  // the screen reads the products again
    setting(QStringLiteral("DEFAULTQUANTITY"), 3);
    iv().cdsInvSettings.Close();  // read again
    addTax(QStringLiteral("VAT"), 5);
    setPrice(a, 1, 10, true);
    QList<QStringList> exported;
    AccountsServices.ShowExcelExport = [&exported](const QString &caption) {
        QStringList rows{caption};
        DataSet &t = dmAccounts->MemTable;
        for (t.First(); !t.Eof(); t.Next())
            rows << t.FieldByName(QStringLiteral("PRODCODE")).AsString() + QLatin1Char('=') +
                        t.FieldByName(QStringLiteral("QUANTITY")).AsString();
        exported << rows;
        return true;
    };
    AccountsServices.ImportFromExcel = [] {
        DataSet &t = dmAccounts->MemTable;  // the exported table, with a row of an unknown code
        t.AppendRecord({QStringLiteral("NONE"), QString(), 1.0, 1.0});
        return true;
    };
    struct Hooks {
        ~Hooks() { AccountsServices.ShowExcelExport = nullptr, AccountsServices.ImportFromExcel = nullptr; }
    } hooks;

    auto *form = newOnScreen(open<TI_DeliveryOrderForm>());
    EXPECT_EQ(rowCaption(form->cxdbtxtOurRef), QStringLiteral("Site Ref"));
    EXPECT_TRUE(form->cxdbtxtOurRef->isVisibleTo(form));
    EXPECT_FALSE(form->cxdbtxtYourRef->isVisibleTo(form));
    DataSet &l = m.OrderDocs().cdsDoDet;
    {
        const auto pick = answerSearch(QStringLiteral("PRODKEY"), {a, b});
        ScopedMessageAnswerer messages;
        form->cxbtnAdd->click();
        emit form->cxgrdProdEntry->buttonClicked(QStringLiteral("PRODCODE"));
        QApplication::processEvents();
        EXPECT_EQ(pick->count(), 1);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    ASSERT_EQ(l.RecordCount(), 2);
    for (l.First(); !l.Eof(); l.Next()) {
        EXPECT_DOUBLE_EQ(n(l, "QUANTITY"), 3);
        EXPECT_EQ(f(l, "LOCKEY").AsInteger(), form->LocKey1);
    }

    // The tax code of the first line goes to the lines below it.
    l.First();
    l.Edit();
    f(l, "TAX_CODE").SetAsString(QStringLiteral("VAT"));
    f(l, "UNITKEY").SetAsInteger(Dozen);
    l.Post();
    form->ApplySameTax1->trigger();
    l.Last();
    EXPECT_EQ(f(l, "TAX_CODE").AsString(), QStringLiteral("VAT"));

    // Prices again: -1 is the customer's last sales price, none for a product never sold to them; the
    // list price 10 a piece is 60 a dozen at a rate of 2.
    DataSet &h = m.OrderDocs().cdsDoMas;
    setPrice(b, 1, 4);
    f(h, "CONV_RATE").SetAsFloat(2);
    f(h, "PTYPEKEY").SetAsInteger(-1);
    form->cxBtnReload->click();
    l.First();
    EXPECT_DOUBLE_EQ(n(l, "PRICE"), 0);
    f(h, "PTYPEKEY").SetAsInteger(1);
    form->cxBtnReload->click();
    l.First();
    EXPECT_DOUBLE_EQ(n(l, "PRICE"), 60);
    EXPECT_DOUBLE_EQ(n(l, "QUANTITY"), 3);
    l.Last();
    EXPECT_DOUBLE_EQ(n(l, "PRICE"), 2);

    // The ship-to from a party's details, taken again after it was cleared.
    DataSet &ship = m.OrderDocs().cdsDoAddlNarr;
    ship.Edit();
    for (const char *name : {"AC_NAME", "ADDRESS1", "UFLD1"}) f(ship, name).Clear();
    m.SalesDocs().SetNarrationParty(m.OrderDocs().famDo, Customer,
                                    true);  // what the party the button's search chose gives
    EXPECT_EQ(f(ship, "AC_NAME").AsString(), QStringLiteral("Quay Depot"));
    EXPECT_EQ(f(ship, "ADDRESS1").AsString(), QStringLiteral("Pier 4"));
    EXPECT_EQ(f(ship, "UFLD1").AsString(), QStringLiteral("R-77"));

    // Out to the spreadsheet and back: the known codes come in again, the unknown one is passed over.
    form->Export1->trigger();
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(exported[0], (QStringList{QStringLiteral("Export ") + f(h, "DONO").AsString(),
                                        QStringLiteral("A=3"), QStringLiteral("B=3")}));
    {
        ScopedMessageAnswerer messages;
        form->Import1->trigger();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    EXPECT_EQ(l.RecordCount(), 4);
    l.Last();
    EXPECT_EQ(f(l, "PRODKEY").AsInteger(), b);
    EXPECT_EQ(f(l, "LOCKEY").AsInteger(), form->LocKey1);
    form->btnUndo->click();
}

// The sales return's invoice search gives the return its invoice and the invoice's customer; the
// quotation's Generate Invoice is refused while an invoice screen is open, and names the year of an
// invoice generated in another one.
TEST_F(SalesScreensTest, TheReturnsInvoiceSearchAndTheOrdersInvoice) {
    TI_DataModule &m = iv();
    newInvoice();
    addInvLine(a, 2, Pcs, 15);
    const TIvSaveResult invoice = IvModuleTest::save(m.SalesDocs().famInv);
    ASSERT_TRUE(invoice.saved()) << invoice.message.toStdString();
    auto *ret = open<TI_SalesReturnForm>();
    {
        ScopedMessageAnswerer messages;
        ret->btnNew->click();
        const auto pick = answerSearch(QStringLiteral("INVKEY"), {invoice.key});
        ret->btnSearchInv->click();
        EXPECT_EQ(pick->count(), 1);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    }
    EXPECT_EQ(f(m.SalesDocs().cdsSalRetMas, "INVKEY").AsInteger(), invoice.key);
    EXPECT_EQ(f(m.SalesDocs().cdsSalRetMas, "AC_CODE").AsString(), Customer);
    takeAll(QStringLiteral("InvDwnloadForm"));
    ret->btnDownload->click();
    EXPECT_EQ(m.SalesDocs().cdsSalRetDet.RecordCount(), 1);
    ret->btnUndo->click();

    // A services sales order whose invoice lies in a later year, then one without an invoice while an
    // invoice screen is open.
    QuoteMode = QStringLiteral("SOI");
    auto *order = newOnScreen(open<TI_QuoteForm>());
    f(m.OrderDocs().cdsQuoteMas, "TRAN_TYPE").SetAsInteger(1);
    EXPECT_TRUE(save(order).isEmpty());
    EXPECT_TRUE(order->btnGenerateInvoice->isVisibleTo(order));
    exec(QStringLiteral("UPDATE I_INVMAS SET FIN_YR_CODE = FIN_YR_CODE + 1 WHERE INVKEY = :K"),
         {{QStringLiteral("K"), invoice.key}});
    exec(QStringLiteral("UPDATE I_QUOTEMAS SET INVKEY = :K WHERE QUOTEKEY = :Q"),
         {{QStringLiteral("K"), invoice.key},
          {QStringLiteral("Q"), f(m.OrderDocs().cdsQuoteMas, "QUOTEKEY").AsInteger()}});
    order->btnRefreshInvoice->click();
    EXPECT_EQ(order->lblInvNo->text(), QStringLiteral("Invoice # ") + QString::number(invoice.number));
    const QString about = QStringLiteral("Invoice #") + QString::number(invoice.number) +
                          QStringLiteral(" against this Sales Order exists in next financial year");
    {
        ScopedMessageAnswerer messages;
        order->btnGenerateInvoice->click();
        EXPECT_EQ(messages.texts(), QStringList{about});
    }
    OpenInvoiceForms = 1;
    {
        ScopedMessageAnswerer messages;
        order->btnGenerateInvoice->click();
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Invoice, Cash Memo or Stock Issue Screen already open")});
    }
    OpenInvoiceForms = 0;
}

// The charges' headings typed on a sales order are offered again on the next sales order, apart from those
// of quotations.
TEST_F(SalesScreensTest, ChargeHeadingsAreOfferedAgainPerCode) {
    QTemporaryDir temp;
    const QString kept = TempFolder;
    TempFolder = temp.path() + QLatin1Char('/');
    // Opens the Heading editor of a new charge: what it offers; the text typed is committed.
    const auto heading = [this](const QString &mode, const QString &text) {
        QuoteMode = mode;
        auto *form = newOnScreen(open<TI_QuoteForm>());
        form->cxpgTrans->setCurrentWidget(form->cxtbsChargesEntry);
        DataSet &charges = iv().OrderDocs().cdsQuoteAcc;
        charges.Append();
        DataGrid *g = form->cxgrdChargesEntry;
        QApplication::processEvents();
        const QModelIndex at = g->view()->model()->index(
            g->model()->rowCount() - 1, g->model()->columnOfField(QStringLiteral("NARRATION")));
        g->view()->setCurrentIndex(at);
        g->view()->edit(at);
        auto *editor = g->view()->findChild<QComboBox *>();
        QStringList offered;
        if (!editor) {
            ADD_FAILURE() << "no heading editor";
            return offered;
        }
        for (int i = 0; i < editor->count(); ++i) offered << editor->itemText(i);
        if (!text.isEmpty()) {
            editor->setEditText(text);
            g->view()->itemDelegateForIndex(at)->setModelData(editor, g->view()->model(), at);
        }
        g->closeCellEditor();
        form->btnUndo->click();
        screen.reset();
        return offered;
    };
    EXPECT_EQ(heading(QStringLiteral("SOI"), QStringLiteral("Freight to site")), QStringList{});
    EXPECT_EQ(heading(QStringLiteral("SOI"), QStringLiteral("Packing")),
              QStringList{QStringLiteral("Freight to site")});
    EXPECT_EQ(heading(QStringLiteral("QUI"), QString()), QStringList{});
    EXPECT_EQ(heading(QStringLiteral("SOI"), QString()),
              (QStringList{QStringLiteral("Packing"), QStringLiteral("Freight to site")}));
    EXPECT_TRUE(QFile::exists(TempFolder + QStringLiteral("31.mru")));
    TempFolder = kept;
}

// A services sales order's invoice: Generate Invoice fills a new invoice from the order (the rules call the
// button makes in the invoice screen it opens); once that invoice is saved, Refresh names it on the order.
TEST_F(SalesScreensTest, AServicesOrderNamesTheInvoiceGeneratedFromIt) {
    TI_DataModule &m = iv();
    exec(
        QStringLiteral("INSERT INTO I_CHARGES (CHARGEKEY, PAC_CODE, SAC_CODE, CHARGEDESC, SORP) "
                       "VALUES (904, '41020001', '41020001', 'FITTING', 'S')"));
    lk().cdsChargesL.Close();  // the screen reads the charges again
    QuoteMode = QStringLiteral("SOI");
    auto *order = newOnScreen(open<TI_QuoteForm>());
    f(m.OrderDocs().cdsQuoteMas, "TRAN_TYPE").SetAsInteger(1);
    DataSet &services = m.OrderDocs().cdsQuoteAcc;
    services.Append();
    f(services, "CHARGEKEY").SetAsInteger(904);
    f(services, "QUANTITY").SetAsFloat(1);
    f(services, "PRICE").SetAsFloat(250);
    f(services, "AMOUNT").SetAsFloat(250);
    services.Post();
    QStringList texts = save(order);
    ASSERT_TRUE(texts.isEmpty()) << texts.join('|').toStdString();
    EXPECT_TRUE(order->btnGenerateInvoice->isVisibleTo(order));
    EXPECT_TRUE(order->lblInvNo->text().isEmpty());

    m.GenerateInvoiceFromSO(f(m.OrderDocs().cdsQuoteMas, "QUOTEKEY").AsInteger());
    EXPECT_EQ(f(m.SalesDocs().cdsInvMas, "AC_CODE").AsString(), Customer);
    ASSERT_EQ(m.SalesDocs().cdsInvAcc.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(n(m.SalesDocs().cdsInvAcc, "AMOUNT"), 250);
    const TIvSaveResult invoice = m.SalesDocs().SaveInvoice();
    ASSERT_TRUE(invoice.saved()) << invoice.message.toStdString();
    order->btnRefreshInvoice->click();
    EXPECT_EQ(order->lblInvNo->text(), QStringLiteral("Invoice # ") + QString::number(invoice.number));
}

// The sales return's lines downloaded from the invoice: a click on a line's quantity (the line picked
// first, then its cell) and a number typed at once over it changes the quantity; the totals show the
// currency's decimals.
TEST_F(SalesScreensTest, AQuantityTypedOverADownloadedReturnLineIsTaken) {
    TI_DataModule &m = iv();
    newInvoice();
    addInvLine(a, 2, Pcs, 15);
    addInvLine(a, 3, Pcs, 12);
    const TIvSaveResult invoice = IvModuleTest::save(m.SalesDocs().famInv);
    ASSERT_TRUE(invoice.saved()) << invoice.message.toStdString();
    auto *ret = newOnScreen(open<TI_SalesReturnForm>());
    f(m.SalesDocs().cdsSalRetMas, "INVKEY").SetAsInteger(invoice.key);
    takeAll(QStringLiteral("InvDwnloadForm"));
    ret->btnDownload->click();
    ASSERT_EQ(m.SalesDocs().cdsSalRetDet.RecordCount(), 2);
    DataGrid *g = ret->cxgrdProdEntry;
    QApplication::processEvents();
    ScopedMessageAnswerer messages;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex at = g->model()->index(row, g->model()->columnOfField(QStringLiteral("QUANTITY")));
        for (int click = 0; click < 2; ++click)
            QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, g->view()->visualRect(at).center());
        keyentry::typeText(QStringLiteral("1"));
        keyentry::press(Qt::Key_Return);
        QApplication::processEvents();
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    QStringList quantities;
    for (m.SalesDocs().cdsSalRetDet.First(); !m.SalesDocs().cdsSalRetDet.Eof();
         m.SalesDocs().cdsSalRetDet.Next())
        quantities << f(m.SalesDocs().cdsSalRetDet, "QUANTITY").AsString();
    EXPECT_EQ(quantities, (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_EQ(ret->cxDBTextEdit2->text(), QStringLiteral("27.00"));
    EXPECT_EQ(ret->cxDBTextEdit6->text(), QStringLiteral("0.00"));  // no charges: nothing, not a blank
    ret->btnUndo->click();
}

// On the charges of the delivery order and the sales return, Delete on a charge's department takes its
// job with it (a job belongs to its department), and leaves the charge's other fields as they were.
TEST_F(SalesScreensTest, DeleteOnAChargesDepartmentClearsItsJobToo) {
    const auto check = [this](TI_SalesDocForm *form) {
        SCOPED_TRACE(form->windowTitle().toStdString());
        DataSet &c = form->Family().charges();
        deleteChargeDepartment(form, c);
        EXPECT_TRUE(f(c, "DEPTCODE").IsNull());
        EXPECT_TRUE(f(c, "JOB_NO").IsNull());
        EXPECT_EQ(f(c, "CHARGEKEY").AsInteger(), 9);
        EXPECT_DOUBLE_EQ(f(c, "AMOUNT").AsFloat(), 5);
        c.CancelUpdates();
        form->Header().Cancel();
        form->Header().CancelUpdates();
    };
    check(newOnScreen(open<TI_DeliveryOrderForm>()));
    check(newOnScreen(open<TI_SalesReturnForm>()));
}
