/*
 * Fills a test company with a month of trading, mostly March 2026 with opening balances in January
 * and two entries in April, by driving the application's own screens and data modules. SetUp
 * writes the master rows with SQL and then runs the stages in a fixed order, because later ones
 * build on earlier ones: receipts settle opening bills and invoices, the sales return names the
 * first invoice, and the last stage releases a cheque taken in March. The stages share the
 * inventory data module, the product keys, the working date and the list of shown messages, which
 * is printed when a check fails. Two small readers return balances and the ledger as stored.
 */
#include "MonthFixture.h"

#include "tests/payroll/PayrollFixture.h"
#include "tests/support/CompanyDb.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AcOpening.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/PdcPosting.h"
#include "accounts/documents/ui/HeldVoucherForms.h"
#include "accounts/documents/ui/Jv.h"
#include "accounts/documents/ui/Receipt.h"
#include "accounts/documents/ui/ReceiptPayment.h"
#include "accounts/documents/ui/SalesInv.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvPosDocs.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/IvStockDocs.h"
#include "payroll/E_PayRun.h"
#include "platform/data/Field.h"
#include "platform/sys/Questions.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QPushButton>

using namespace month;

namespace {

Field &fld(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name));
}

// Midnight of the day, because the date fields are filled with a date and time while the stages
// think in whole days.
QDateTime at(const QDate &d) {
    return QDateTime(d, QTime(0, 0));
}

// A document screen shown with a new document in it, as the user opens one and presses New.
template <class Form>
void showNew(Form &form) {
    form.show();
    // Lets the events queued by show() run first, so that New is pressed on a screen that has
    // finished opening.
    QApplication::processEvents();
    form.btnNew->click();
}

}  // namespace

void MonthTest::SetUp() {
    SignedInTest::SetUp();
    // A fatal assertion in the base SetUp returns from that method alone, so its outcome has to be
    // asked for here before anything is built on the session.
    if (HasFatalFailure())
        return;
    // Rights and company settings are given fixed values before any screen or data module is made,
    // so the documents below come out the same whatever values were there before.
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    IsTaxEnabled = true;
    MultiCurrencyEnabled = true;
    JobAllocationEnabled = false;
    DeptMandatory = false;
    TaxInclusive = QStringLiteral("N");
    SyncEnabled = false;
    CurrentProgCode = QStringLiteral("MOLVOI");
    TSearchExForm::AcctConnection = &AcctDataConnection();
    // Errors meant for the user are collected instead of displayed, and empty texts are dropped.
    // The list is joined with '|' in the assertion messages, so a refused save shows the reason.
    setUiErrorReporter([this](const QString &m) {
        if (!m.isEmpty())
            shown << m;
    });
    // Answers message boxes without a user. A confirmation that offers Yes gets Yes, even if its
    // default is No; any other box gets its default button. The text is recorded in both cases.
    SetMessageAnswerer([this](const MessageRecord &m) {
        shown << m.text;
        if (m.type == mtConfirmation && (m.buttons & mbYes))
            return static_cast<int>(mrYes);
        return static_cast<int>(ResultOfButton(m.defaultButton));
    });
    // Each stage reports trouble with ASSERT macros, which leave just the stage itself. This
    // wrapper makes SetUp stop at the first stage that failed instead of running the next ones on
    // incomplete data.
    ASSERT_NO_FATAL_FAILURE(masters());
    // Made after masters(), so whatever the data modules read on creation already includes the new
    // settings and products.
    inv = std::make_unique<TI_DataModule>();
    lkp = std::make_unique<TI_LkpDataModule>();
    lkp->SetFinYear(1);
    ASSERT_NO_FATAL_FAILURE(openings());
    ASSERT_NO_FATAL_FAILURE(purchases());
    ASSERT_NO_FATAL_FAILURE(sales());
    ASSERT_NO_FATAL_FAILURE(stockDocuments());
    ASSERT_NO_FATAL_FAILURE(tillBill());
    ASSERT_NO_FATAL_FAILURE(receiptsAndPayments());
    ASSERT_NO_FATAL_FAILURE(journals());
    ASSERT_NO_FATAL_FAILURE(accountsInvoice());
    ASSERT_NO_FATAL_FAILURE(payroll());
    ASSERT_NO_FATAL_FAILURE(releasePostDated());
}

// Adds one line to the sales invoice that is open in inv, so a new document must have been started
// first. A discount of 0 or an empty department or job leaves that field as Append set it. dept
// and job are tested by their first character, so they must be "" and not null when there is none.
void MonthTest::invoiceLine(const InvoiceLine &i) {
    DataSet &l = inv->SalesDocs().cdsInvDet;
    l.Append();
    fld(l, "PRODKEY").SetAsInteger(i.product);
    fld(l, "LOCKEY").SetAsInteger(Loc1);
    fld(l, "QUANTITY").SetAsFloat(i.quantity);
    fld(l, "PRICE").SetAsFloat(i.price);
    if (i.discount != 0)
        fld(l, "DISC_AMOUNT").SetAsFloat(i.discount);
    fld(l, "TAX_CODE").SetAsString(QLatin1String(i.tax));
    if (*i.dept)
        fld(l, "DEPTCODE").SetAsString(QLatin1String(i.dept));
    if (*i.job)
        fld(l, "JOB_NO").SetAsString(QLatin1String(i.job));
    l.Post();
}

// Enters and saves an invoice to Coral dated and worked on the given day. CREDIT and the currency
// are left as the new document sets them; the cash invoice in sales() is the one that turns CREDIT
// to N. Nothing is asserted here, so the caller must check saved() on the result. WorkingDate
// stays at the given date afterwards.
TIvSaveResult MonthTest::saveCreditInvoice(const QDate &date, const QList<InvoiceLine> &lines) {
    TI_DataModule &m = *inv;
    WorkingDate = date;
    m.Shared().NewDocument(m.SalesDocs().famInv, 1);
    fld(m.SalesDocs().cdsInvMas, "AC_CODE").SetAsString(Coral);
    fld(m.SalesDocs().cdsInvMas, "INVDATE").SetAsDateTime(at(date));
    for (const InvoiceLine &i : lines) invoiceLine(i);
    return m.SalesDocs().SaveInvoice();
}

// Both handlers hold this fixture's pointer, so they are removed before it goes away. The two data
// modules are then released in the reverse of the order they were made, ahead of the base class's
// own teardown.
void MonthTest::TearDown() {
    SetMessageAnswerer({});
    setUiErrorReporter(nullptr);
    lkp.reset();
    inv.reset();
    SignedInTest::TearDown();
}

// The balance of an account in financial year 1, opening plus current, summed over its rows.
// Debits are positive and credits negative: the capital of 30,200 put in by openings() reads as
// -30200. An account without rows gives 0.
double MonthTest::stored(const QString &acCode) {
    return scalar(QStringLiteral("SELECT COALESCE(SUM(OP_AMOUNT + CUR_AMOUNT), 0) FROM ACBALANCE WHERE "
                                 "FIN_YR_CODE = 1 AND AC_CODE = :A"),
                  {{QStringLiteral("A"), acCode}})
        .toDouble();
}

// The whole ledger as text, one line per entry, for comparing two states of it. Sorting by voucher
// date first makes the text independent of the order of entry: the cash expense of 2 April is
// entered before the invoice of 25 March but is printed after it.
QString MonthTest::ledgerText() {
    // The transaction is just read from, so there is nothing to commit.
    DbTransaction tr(db());
    DbStatement st(
        tr, QStringLiteral("SELECT TRAN_CODE, VOUCHER_NO, CAST(VOUCHER_DATE AS DATE), SERIAL_NO, AC_CODE, "
                           "COALESCE(DEPTCODE, ''), COALESCE(JOB_NO, ''), NET_AMOUNT FROM VI_LEDGER "
                           "ORDER BY VOUCHER_DATE, TRAN_CODE, TRAN_NO, SERIAL_NO"));
    st.execute();
    QString out;
    while (st.next())
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                   .arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString(),
                        st.value(3).toString(), st.value(4).toString(), st.value(5).toString(),
                        st.value(6).toString())
                   .arg(st.value(7).toDouble(), 0, 'g', 17);
    return out;
}

// ---- masters
// -----------------------------------------------------------------------------------------------

void MonthTest::masters() {
    // The rate in the currency table is the same UsdRate that the dollar documents below enter
    // themselves, so both sources agree.
    exec(QStringLiteral("UPDATE CURRENCY SET CONV_FACTOR = :R WHERE CURRENCY_CODE = 'USD'"),
         {{QStringLiteral("R"), UsdRate}});
    // Group 1201 takes the customers, 2101 the suppliers and other creditors. Union and United
    // have the dollar as their currency, yet the stages still write currency and rate into their
    // documents explicitly.
    const struct {
        QString code;
        const char *name, *group, *currency;
    } parties[] = {
        {Coral, "CORAL STORES", "1201", "BHD"},    {Union, "UNION IMPORTS", "1201", "USD"},
        {Sands, "SANDS WHOLESALE", "2101", "BHD"}, {United, "UNITED EXPORTS", "2101", "USD"},
        {Freight, "FAST FREIGHT", "2101", "BHD"},  {Customs, "CUSTOMS AUTHORITY", "2101", "BHD"},
    };
    for (const auto &p : parties)
        exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CRESTRICT, DEFA_CURRENCY) "
                            "VALUES (:C, :N, :P, 'N', :Y)"),
             {{QStringLiteral("C"), p.code},
              {QStringLiteral("N"), QLatin1String(p.name)},
              {QStringLiteral("P"), QLatin1String(p.group)},
              {QStringLiteral("Y"), QLatin1String(p.currency)}});
    {
        // Committed and closed in its own block before the update of ACMASTER below, which runs
        // outside this transaction and has to find the Bank2 row.
        DbTransaction tr(db());
        addAccount(tr, Bank2, QStringLiteral("SECOND BANK"), false);
        addAccount(tr, Accruals, QStringLiteral("ACCRUED EXPENSES"), false);
        tr.commit();
    }
    exec(QStringLiteral("UPDATE ACMASTER SET PREFIX = 'BK2' WHERE AC_CODE = :A"),
         {{QStringLiteral("A"), Bank2}});
    // The lower rate, used by the repairs line of accountsInvoice(). The codes VAT, ZVAT and N/A
    // used elsewhere are not inserted here and have to be in the company database already.
    exec(QStringLiteral(
        "INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC, PAC_CODE, RAC_CODE, IS_DEFAULT) VALUES "
        "('VAT5', 'VAT 5%', 5, '12070003', '21040001', 'N')"));
    exec(QStringLiteral("UPDATE I_SETTINGS SET IV_AC_POSTING = 1, NSTOCK = 1"));
    exec(QStringLiteral(
        "INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (102, 'T2', 'Shop', 1)"));
    // The job belongs to Coral and to department MKT, and the lines that name J-01 in sales() and
    // journals() also carry MKT.
    exec(QStringLiteral(
             "INSERT INTO JOB_DEPT (JOB_NO, DEPTCODE, JOB_DESCRIPTION, CONTCODE, STATUS, JOB_DATE) VALUES "
             "('J-01', 'MKT', 'SHOP FIT-OUT', :A, 'O', '2026-01-01')"),
         {{QStringLiteral("A"), Coral}});
    // Keys 1 and 2 are the ones tillBill() pays with, so cash and card takings go to different
    // accounts.
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (1, 'CASH', :A)"),
         {{QStringLiteral("A"), Cash}});
    exec(QStringLiteral("INSERT INTO I_PAYTYPEPOS (PAYKEY, PAYDESC, AC_CODE) VALUES (2, 'CARD', :A)"),
         {{QStringLiteral("A"), Card}});
    int key = 5000;
    // The pointers lead to the fixture's members, so the loop hands out the keys as it inserts:
    // widget becomes 5001 and gadget 5002. The stages after this one name the products by these
    // members.
    for (auto [code, out] : {std::pair{"WIDGET", &widget}, std::pair{"GADGET", &gadget}}) {
        *out = ++key;
        exec(QStringLiteral(
                 "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, "
                 "ASSEMBLED, "
                 "NONSTOCK, LPKGCOST, LPKGSTOCK, IAC_CODE, PAC_CODE, SAC_CODE, COSTING_METHOD, CATKEY) "
                 "VALUES (:K, :C, :C, 1, 1, 1, 0, 0, 0, 0, :IAC, :PAC, :SAC, 0, 2)"),
             {{QStringLiteral("K"), *out},
              {QStringLiteral("C"), QLatin1String(code)},
              {QStringLiteral("IAC"), Inventory},
              {QStringLiteral("PAC"), Cogs},
              {QStringLiteral("SAC"), Sales}});
        // A row for both locations, because the stock bought into Loc1 is later moved in part to
        // Loc2.
        for (int loc : {Loc1, Loc2})
            exec(QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY) VALUES (:P, :L)"),
                 {{QStringLiteral("P"), *out}, {QStringLiteral("L"), loc}});
    }
    payrollseed::fiveEmployees(db());
    // Erin's weekend shifts make her pay her own (BOB's net pay is 2,200 as hers would be).
    payrollseed::addMonthPay(db(), QStringLiteral("1205C001"), 5, 50, QStringLiteral("Weekend shifts"));
    // The accounts above were written straight to the database, so the list that was already open
    // is read again to take them in.
    dmAccounts->AcmasterL.Reopen();
}

// ---- openings: the list balances and two bills -----------------------------------------------------------

void MonthTest::openings() {
    // Two passes are needed because the accounts are entered differently: bank, cash and capital
    // get a figure in the list, while customer and supplier get separate bills. Together they
    // balance: 20,000 + 10,000 + 1,000 on the debit side equals 30,200 + 800 on the credit side.
    WorkingDate = QDate(2026, 1, 1);
    TAcOpeningForm form;
    form.show();
    QApplication::processEvents();
    DataSet &list = form.cdsAcList;
    form.btnEdit->click();
    for (const auto &[ac, debit, credit] : {std::tuple{Bank, 20000.0, 0.0}, std::tuple{Cash, 10000.0, 0.0},
                                            std::tuple{Capital, 0.0, 30200.0}}) {
        ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), ac)) << ac.toStdString();
        list.Edit();
        // Exactly one side of each tuple is set; zero means that the figure belongs on the other
        // side.
        if (debit)
            fld(list, "DEBIT").SetAsFloat(debit);
        else
            fld(list, "CREDIT").SetAsFloat(credit);
        list.Post();
    }
    form.btnSave->click();
    // The bills of a customer and a supplier, each an open item.
    for (const auto &[ac, amount, ref] :
         {std::tuple{Coral, 1000.0, "OB-C1"}, std::tuple{Sands, 800.0, "OB-S1"}}) {
        // The account is found in the list before Edit is pressed, because the bill is added on
        // the opening page of that account. The check two lines down makes sure that page is open
        // before anything is typed.
        ASSERT_TRUE(list.Locate(QStringLiteral("AC_CODE"), ac)) << ac.toStdString();
        form.btnEdit->click();
        ASSERT_TRUE(form.OnOpeningPage());
        form.btnAdd->click();
        DataSet &e = form.cdsTranHead;
        fld(e, "REF_DOC_NO").SetAsString(QLatin1String(ref));
        // Entered as a positive amount for customer and supplier alike. No side is given here; the
        // checks at the end confirm that the customer's bill became a debit of 1,000 and the
        // supplier's a credit of 800.
        fld(e, "FC_AMOUNT").SetAsFloat(amount);
        e.Post();
        form.btnSave->click();
    }
    ASSERT_DOUBLE_EQ(stored(Capital), -30200) << shown.join('|').toStdString();
    ASSERT_DOUBLE_EQ(stored(Coral), 1000) << shown.join('|').toStdString();
    ASSERT_DOUBLE_EQ(stored(Sands), -800) << shown.join('|').toStdString();
}

// ---- purchases -------------------------------------------------------------------------------------------

void MonthTest::purchases() {
    // The two purchases bring in 150 widgets and 50 gadgets, which the sales, the transfer, the
    // adjustment and the till then draw on.
    TI_DataModule &m = *inv;
    DataSet &h = m.PurchaseDocs().cdsPchMas, &l = m.PurchaseDocs().cdsPchDet;
    // Fills a line of whichever purchase is open, since both documents pass through the same two
    // datasets. A discount of 0 is not written at all, and a line without a tax code given gets
    // N/A.
    auto line = [&](int prod, double qty, double price, double disc = 0, const char *tax = "N/A") {
        l.Append();
        fld(l, "PRODKEY").SetAsInteger(prod);
        fld(l, "LOCKEY").SetAsInteger(Loc1);
        fld(l, "QUANTITY").SetAsFloat(qty);
        fld(l, "PRICE").SetAsFloat(price);
        if (disc != 0)
            fld(l, "DISC_AMOUNT").SetAsFloat(disc);
        fld(l, "TAX_CODE").SetAsString(QLatin1String(tax));
        l.Post();
    };
    // 2 March, on credit from the dollar supplier: 100 widgets at USD 10 less USD 50, 50 gadgets at USD 20
    // with tax, freight of USD 30 on the supplier's bill and duty of BHD 15 owed to customs; 2 % off.
    WorkingDate = QDate(2026, 3, 2);
    // The lines come to 100 x 10 - 50 = 950 and 50 x 20 = 1,000, together USD 1,950. The header's
    // 2 % takes off USD 39 and leaves 1,911 before tax and charges.
    m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famPch, 2);
    fld(h, "AC_CODE").SetAsString(United);
    fld(h, "INVNO").SetAsString(QStringLiteral("UE-771"));
    fld(h, "PCHDATE").SetAsDateTime(at(QDate(2026, 3, 2)));
    fld(h, "CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    fld(h, "CONV_RATE").SetAsFloat(UsdRate);
    line(widget, 100, 10, 50);
    line(gadget, 50, 20, 0, "VAT");
    fld(h, "DISC_PER").SetAsFloat(2);
    // Charges are entered in the currency of the bill. The duty is fixed in dinars, so it is
    // divided by the rate here and comes back to BHD 15 when converted. PAIDTOSUP keeps it off the
    // supplier's account.
    for (const auto &[charge, amount, toSupplier] :
         {std::tuple{1, 30.0, true}, std::tuple{2, 15.0 / UsdRate, false}}) {
        DataSet &c = m.PurchaseDocs().cdsPchAcc;
        c.Append();
        fld(c, "CHARGEKEY").SetAsInteger(charge);
        fld(c, "AMOUNT").SetAsFloat(amount);
        fld(c, "PAIDTOSUP").SetAsString(toSupplier ? QStringLiteral("Y") : QStringLiteral("N"));
        c.Post();
    }
    TIvSaveResult r = m.PurchaseDocs().SavePurchase();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();

    // 3 March, for cash from the local wholesaler: 50 widgets at 4.
    WorkingDate = QDate(2026, 3, 3);
    m.PurchaseDocs().NewPurchaseSide(m.PurchaseDocs().famPch, 2);
    fld(h, "AC_CODE").SetAsString(Sands);
    fld(h, "INVNO").SetAsString(QStringLiteral("SW-12"));
    fld(h, "PCHDATE").SetAsDateTime(at(QDate(2026, 3, 3)));
    // N makes this a cash purchase, of 50 x 4 = 200. Currency and rate are left as the new
    // document sets them.
    fld(h, "CREDIT").SetAsString(QStringLiteral("N"));
    line(widget, 50, 4);
    r = m.PurchaseDocs().SavePurchase();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();
}

// ---- sales -----------------------------------------------------------------------------------------------

void MonthTest::sales() {
    // The three invoices reuse one header and one line dataset, so each has to be saved before the
    // next new document is started. The return has a pair of its own.
    TI_DataModule &m = *inv;
    DataSet &h = m.SalesDocs().cdsInvMas;
    auto line = [&](int prod, double qty, double price, double disc, const char *tax, const char *dept,
                    const char *job) {
        invoiceLine({prod, qty, price, disc, tax, dept, job});
    };
    // 5 March, on credit to Coral: 30 widgets at 15 with tax for the job, 10 gadgets at 30 less 5; 5 % off.
    WorkingDate = QDate(2026, 3, 5);
    // The lines come to 30 x 15 = 450 and 10 x 30 - 5 = 295, together 745. The header's 5 % takes
    // off 37.25 and leaves 707.75 before tax, which applies to the widgets alone.
    m.Shared().NewDocument(m.SalesDocs().famInv, 1);
    fld(h, "AC_CODE").SetAsString(Coral);
    fld(h, "INVDATE").SetAsDateTime(at(QDate(2026, 3, 5)));
    line(widget, 30, 15, 0, "VAT", "MKT", "J-01");
    line(gadget, 10, 30, 5, "N/A", "ADM", "");
    fld(h, "DISC_PER").SetAsFloat(5);
    TIvSaveResult r = m.SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();
    // Kept for the return of 10 March, which has to name this invoice. It is taken after the
    // check, so a failed save leaves no key behind.
    coralInvoiceKey = r.key;

    // 6 March, on credit to the dollar customer: 20 gadgets at USD 60 with tax.
    WorkingDate = QDate(2026, 3, 6);
    m.Shared().NewDocument(m.SalesDocs().famInv, 1);
    fld(h, "AC_CODE").SetAsString(Union);
    fld(h, "INVDATE").SetAsDateTime(at(QDate(2026, 3, 6)));
    fld(h, "CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    fld(h, "CONV_RATE").SetAsFloat(UsdRate);
    // USD 1,200 before tax. The receipt of USD 1,000 on 17 March therefore leaves part of this
    // invoice open.
    line(gadget, 20, 60, 0, "VAT", "MKT", "");
    r = m.SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();

    // 8 March, a cash invoice: 5 widgets at 16 with tax, paid in cash.
    WorkingDate = QDate(2026, 3, 8);
    m.Shared().NewDocument(m.SalesDocs().famInv, 1);
    fld(h, "AC_CODE").SetAsString(Coral);
    fld(h, "INVDATE").SetAsDateTime(at(QDate(2026, 3, 8)));
    fld(h, "CREDIT").SetAsString(QStringLiteral("N"));
    line(widget, 5, 16, 0, "VAT", "", "");
    r = m.SalesDocs().SaveInvoice();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();

    // 10 March, Coral returns 3 widgets of the first invoice, at its 5 % off.
    WorkingDate = QDate(2026, 3, 10);
    m.Shared().NewDocument(m.SalesDocs().famSalRet, 11);
    DataSet &rh = m.SalesDocs().cdsSalRetMas, &rl = m.SalesDocs().cdsSalRetDet;
    fld(rh, "AC_CODE").SetAsString(Coral);
    fld(rh, "SRDATE").SetAsDateTime(at(QDate(2026, 3, 10)));
    fld(rh, "DISC_PER").SetAsFloat(5);
    rl.Append();
    fld(rl, "PRODKEY").SetAsInteger(widget);
    fld(rl, "LOCKEY").SetAsInteger(Loc1);
    fld(rl, "PRICE").SetAsFloat(15);
    // Ties the return to its origin: the invoice by key and the line by serial 1, which is the
    // widget line because it was entered first. Price, tax, department and the header's 5 % repeat
    // those of the sale, so 3 x 15 = 45 less 2.25 gives 42.75 before tax.
    fld(rl, "INVKEY").SetAsInteger(coralInvoiceKey);
    fld(rl, "INVSLKEY").SetAsInteger(1);
    fld(rl, "QUANTITY").SetAsFloat(3);
    fld(rl, "TAX_CODE").SetAsString(QStringLiteral("VAT"));
    fld(rl, "DEPTCODE").SetAsString(QStringLiteral("MKT"));
    rl.Post();
    r = m.SalesDocs().SaveSalesReturn();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();
}

// ---- transfer and adjustment -----------------------------------------------------------------------------

void MonthTest::stockDocuments() {
    // A transfer names both locations once in its header, so the line needs just product and
    // quantity. An adjustment has its location on the line.
    TI_DataModule &m = *inv;
    WorkingDate = QDate(2026, 3, 11);
    m.StockDocs().NewTransfer();
    fld(m.StockDocs().cdsTrMas, "TRDATE").SetAsDateTime(at(QDate(2026, 3, 11)));
    fld(m.StockDocs().cdsTrMas, "FLOCKEY").SetAsInteger(Loc1);
    fld(m.StockDocs().cdsTrMas, "TLOCKEY").SetAsInteger(Loc2);
    m.StockDocs().cdsTrDet.Append();
    fld(m.StockDocs().cdsTrDet, "PRODKEY").SetAsInteger(widget);
    fld(m.StockDocs().cdsTrDet, "QUANTITY").SetAsFloat(10);
    m.StockDocs().cdsTrDet.Post();
    TIvSaveResult r = m.StockDocs().SaveTransfer();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();

    WorkingDate = QDate(2026, 3, 12);
    m.StockDocs().NewAdjustment();
    fld(m.StockDocs().cdsAdjMas, "ADJDATE").SetAsDateTime(at(QDate(2026, 3, 12)));
    m.StockDocs().cdsAdjDet.Append();
    fld(m.StockDocs().cdsAdjDet, "PRODKEY").SetAsInteger(gadget);
    fld(m.StockDocs().cdsAdjDet, "PRODCODE").SetAsString(QStringLiteral("GADGET"));
    fld(m.StockDocs().cdsAdjDet, "LOCKEY").SetAsInteger(Loc1);
    // A negative quantity takes stock out. Going by the quantities entered, 50 gadgets bought less
    // 10 and 20 sold leaves 20 before this, and 18 after it.
    fld(m.StockDocs().cdsAdjDet, "QUANTITY").SetAsFloat(-2);
    m.StockDocs().cdsAdjDet.Post();
    r = m.StockDocs().SaveAdjustment();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();
}

// ---- the till --------------------------------------------------------------------------------------------

void MonthTest::tillBill() {
    TI_DataModule &m = *inv;
    WorkingDate = QDate(2026, 3, 13);
    // A till bill uses the same line dataset as the invoices but is started by its own call and
    // saved through PosDocs. Its lines are given no location here.
    m.SalesDocs().NewInvoiceDocument(7);
    DataSet &l = m.SalesDocs().cdsInvDet;
    for (const auto &[prod, qty, price] : {std::tuple{widget, 4.0, 16.0}, std::tuple{gadget, 1.0, 35.0}}) {
        l.Append();
        fld(l, "PRODKEY").SetAsInteger(prod);
        fld(l, "QUANTITY").SetAsFloat(qty);
        fld(l, "PRICE").SetAsFloat(price);
        l.Post();
    }
    // The payments must cover the bill: 4 x 16 + 35 = 99, met by 60 in cash and 39 by card.
    for (const auto &[pay, amount] : {std::pair{1, 60.0}, std::pair{2, 39.0}}) {
        m.PosDocs().cdsInvPos.Append();
        fld(m.PosDocs().cdsInvPos, "PAYKEY").SetAsInteger(pay);
        fld(m.PosDocs().cdsInvPos, "AMOUNT").SetAsFloat(amount);
        m.PosDocs().cdsInvPos.Post();
    }
    const TIvSaveResult r = m.PosDocs().SavePOS();
    ASSERT_TRUE(r.saved()) << r.message.toStdString() << shown.join('|').toStdString();
}

// ---- receipts and payments -------------------------------------------------------------------------------

void MonthTest::receiptsAndPayments() {
    // Enters one receipt (code 3) or payment (code 4) with a single party line. The transaction
    // code and menu caption are set before the form is made. The assertion at the end leaves just
    // this lambda; SetUp sees the failure when the whole stage returns.
    auto onePartyVoucher = [&](int code, const QDate &date, const QString &cashBank, const QString &party,
                               double amount, const QString &currency, bool postDated,
                               const QDate &chequeDate) {
        WorkingDate = date;
        dmAccounts->SetAC_ActiveTranCode(qint16(code));
        ActiveMenuCaption = code == 3 ? QStringLiteral("Receipt") : QStringLiteral("Payment");
        TReceiptPaymentForm form;
        showNew(form);
        DataSet &h = form.cdsTranHead, &d = form.cdsTranDet;
        fld(h, "VOUCHER_DATE").SetAsDateTime(at(date));
        if (currency != QLatin1String("BHD")) {
            fld(h, "CURRENCY_CODE").SetAsString(currency);
            fld(h, "CONV_RATE").SetAsFloat(UsdRate);
        }
        // A post-dated voucher gets type P in place of a bank, so cashBank is ignored for it. The
        // bank is chosen when the cheque is released, as releasePostDated() does.
        if (postDated)
            fld(h, "TRAN_TYPE").SetAsString(QStringLiteral("P"));
        else
            fld(h, "AC_CODE").SetAsString(cashBank);
        fld(d, "AC_CODE").SetAsString(party);
        fld(d, "FC_AMOUNT").SetAsFloat(amount);
        fld(d, "CHEQUE_NO").SetAsString(QStringLiteral("CHQ-%1").arg(amount));
        // An empty cheque date, passed as {}, falls back to the voucher's own date.
        fld(d, "CHEQUE_DATE").SetAsDateTime(at(chequeDate.isValid() ? chequeDate : date));
        // Sets the amount against the party's open bills, so the 1,300 from Coral covers the
        // opening bill of 1,000 and 300 of the first invoice. Post-dated cheques are saved without
        // allocation.
        if (!postDated)
            form.btnAutoAllocate->click();
        form.btnSave->click();
        // The header returns to Browse once the voucher is saved; a refused save would leave it in
        // another state, with the reason in the collected messages.
        ASSERT_EQ(h.State(), DataSetState::Browse) << shown.join('|').toStdString();
    };
    // 15 March: Coral pays its opening bill and part of the first invoice into the bank.
    onePartyVoucher(3, QDate(2026, 3, 15), Bank, Coral, 1300, QStringLiteral("BHD"), false, {});
    // 16 March: the opening bill of the wholesaler paid from the bank.
    onePartyVoucher(4, QDate(2026, 3, 16), Bank, Sands, 800, QStringLiteral("BHD"), false, {});
    // 17 March: the dollar customer pays USD 1,000 into the bank.
    onePartyVoucher(3, QDate(2026, 3, 17), Bank, Union, 1000, QStringLiteral("USD"), false, {});
    // 18 March: USD 1,500 to the dollar supplier from the bank.
    onePartyVoucher(4, QDate(2026, 3, 18), Bank, United, 1500, QStringLiteral("USD"), false, {});
    // 19 March: Coral's cheque of 200 dated 10 April, post-dated; 24 March: the dollar customer's cheque
    // of USD 100 dated 20 May, post-dated, still held at the end.
    onePartyVoucher(3, QDate(2026, 3, 19), Bank, Coral, 200, QStringLiteral("BHD"), true, QDate(2026, 4, 10));
    onePartyVoucher(3, QDate(2026, 3, 24), Bank, Union, 100, QStringLiteral("USD"), true, QDate(2026, 5, 20));

    // 22 March: two cheques of Coral entered as received, of 300 dated 28 March and 400 dated 15 May; the
    // first is posted into the bank on its date, the second is still waiting at the end.
    {
        WorkingDate = QDate(2026, 3, 22);
        // Set before the form is made, like the transaction code of the other vouchers. Unlike the
        // post-dated receipts above, this document names the bank in its header and holds several
        // cheques, each a line of its own.
        PDCTranCode = 8;
        ActiveMenuCaption = QStringLiteral("P D C Receipt");
        TPDCForm form;
        showNew(form);
        DataSet &h = form.Data.Header(), &l = form.Data.Lines();
        fld(h, "VOUCHER_DATE").SetAsDateTime(at(QDate(2026, 3, 22)));
        fld(h, "AC_CODE").SetAsString(Bank);
        for (const auto &[no, amount, date] : {std::tuple{"000301", 300.0, QDate(2026, 3, 28)},
                                               std::tuple{"000302", 400.0, QDate(2026, 5, 15)}}) {
            form.cxbtnAdd->click();
            fld(l, "AC_CODE").SetAsString(Coral);
            fld(l, "DR_CR").SetAsString(QStringLiteral("C"));
            fld(l, "FC_AMOUNT").SetAsFloat(amount);
            fld(l, "CHEQUE_NO").SetAsString(QLatin1String(no));
            fld(l, "CHEQUE_DATE").SetAsDateTime(at(date));
            l.Post();
        }
        form.btnSave->click();
        ASSERT_FALSE(h.IsEditing()) << shown.join('|').toStdString();
        // Put back by hand so that the count does not carry over to a later use of the same
        // global.
        OpenPDCForms = 0;
    }
    {
        WorkingDate = QDate(2026, 3, 28);
        TPdcPosting posting;
        posting.SetMode(QStringLiteral("PDR"));
        // Answers the question about the right to add a voucher with yes, whatever transaction
        // code is asked about.
        posting.MayAddVoucher = [](qint16) { return true; };
        posting.PostingDate = QDate(2026, 3, 28);
        posting.RefreshDuePostDatedCheques();
        DataSet &d = posting.cdsPDPosting;
        int due = 0;
        // Picks the cheque by number, so anything else in the list stays unticked. Cheque 000302
        // is dated 15 May and is not wanted on 28 March. The count must end at exactly 1: zero
        // would mean the cheque was not offered, more that it was offered twice.
        for (d.First(); !d.Eof(); d.Next())
            if (fld(d, "CHEQUE_NO").AsString() == QLatin1String("000301")) {
                d.Edit();
                fld(d, "SELECTITEM").SetAsString(QStringLiteral("Y"));
                fld(d, "HDRBANKCODE").SetAsString(Bank);
                d.Post();
                ++due;
            }
        ASSERT_EQ(due, 1) << shown.join('|').toStdString();
        const TPdcPostResult r = posting.PostSelected();
        ASSERT_EQ(r.voucherNos.size(), 1) << shown.join('|').toStdString();
    }
}

// ---- journals, the transfer between the banks, a cash expense ---------------------------------------------

void MonthTest::journals() {
    // 20 March: office costs accrued for two departments, one line for the job.
    {
        // The voucher balances: 200 for ADM and 100 for MKT on the debit side against 300 accrued
        // on the credit side. The accrual line has no department or job, so those fields are not
        // touched.
        WorkingDate = QDate(2026, 3, 20);
        ActiveMenuCaption = QStringLiteral("Journal Voucher");
        TJvForm form;
        form.SetHint(QStringLiteral("5#0"));
        showNew(form);
        DataSet &h = form.cdsTranHead, &l = form.cdsTranDet;
        fld(h, "VOUCHER_DATE").SetAsDateTime(at(QDate(2026, 3, 20)));
        for (const auto &[ac, amount, side, dept, job] :
             {std::tuple{OfficeExp, 200.0, "D", "ADM", ""}, std::tuple{OfficeExp, 100.0, "D", "MKT", "J-01"},
              std::tuple{Accruals, 300.0, "C", "", ""}}) {
            form.cxbtnAdd->click();
            fld(l, "AC_CODE").SetAsString(ac);
            fld(l, "DR_CR").SetAsString(QLatin1String(side));
            fld(l, "FC_AMOUNT").SetAsFloat(amount);
            if (*dept)
                fld(l, "DEPTCODE").SetAsString(QLatin1String(dept));
            if (*job)
                fld(l, "JOB_NO").SetAsString(QLatin1String(job));
            l.Post();
        }
        form.btnSave->click();
        ASSERT_EQ(h.State(), DataSetState::Browse) << shown.join('|').toStdString();
    }
    // 21 March: 1,010 leaves the bank, 1,000 reaches the second bank, 10 are charges. 2 April: petrol and
    // telephone paid in cash.
    auto cashVoucher = [&](int code, const QDate &date, const QString &header,
                           const QList<std::tuple<QString, double, const char *>> &lines) {
        WorkingDate = date;
        CashBankTranCode = qint16(code);
        OpenCashBankForms = 1;
        ActiveMenuCaption = QStringLiteral("Payment");
        TReceiptForm form;
        showNew(form);
        DataSet &h = dmAccounts->cdsTranHdrTrans, &l = dmAccounts->cdsTranDetTrans;
        fld(h, "VOUCHER_DATE").SetAsDateTime(at(date));
        fld(h, "AC_CODE").SetAsString(header);
        for (const auto &[ac, amount, dept] : lines) {
            form.cxbtnAdd->click();
            fld(l, "AC_CODE").SetAsString(ac);
            fld(l, "FC_AMOUNT").SetAsFloat(amount);
            if (*dept)
                fld(l, "DEPTCODE").SetAsString(QLatin1String(dept));
            l.Post();
        }
        form.btnSave->click();
        ASSERT_EQ(h.State(), DataSetState::Browse) << shown.join('|').toStdString();
        // Cleared again so that the code of this voucher does not stay in force for the screens
        // opened later.
        CashBankTranCode = 0;
    };
    // The lines are the amounts that leave the header account: 1,000 + 10 = 1,010 from the bank,
    // then 50 + 30 = 80 from cash.
    cashVoucher(4, QDate(2026, 3, 21), Bank, {{Bank2, 1000, ""}, {BankCharges, 10, "ADM"}});
    cashVoucher(4, QDate(2026, 4, 2), Cash, {{Petrol, 50, "MKT"}, {Telephone, 30, "ADM"}});
}

// ---- the accounts-side invoice ---------------------------------------------------------------------------

void MonthTest::accountsInvoice() {
    // 25 March: services of 500 with tax, goods of 200 zero-rated and repairs of 300 at the lower rate to
    // Coral, 5 % off the whole.
    WorkingDate = QDate(2026, 3, 25);
    // The accounts package is made current before its invoice screen is created; payMonth()
    // switches away from it and back.
    CurrentPkgCode = QStringLiteral("AC");
    TSalesInvForm form;
    form.SetHint(QStringLiteral("1#0"));
    showNew(form);
    DataSet &h = form.cdsTranHead, &l = form.cdsTranDet;
    fld(h, "VOUCHER_DATE").SetAsDateTime(at(QDate(2026, 3, 25)));
    fld(h, "AC_CODE").SetAsString(Coral);
    for (const auto &[ac, amount, tax] :
         {std::tuple{Services, 500.0, "VAT"}, std::tuple{Sales, 200.0, "ZVAT"},
          std::tuple{Services, 300.0, "VAT5"}}) {
        form.cxbtnAdd->click();
        fld(l, "AC_CODE").SetAsString(ac);
        fld(l, "FC_AMOUNT").SetAsFloat(amount);
        fld(l, "TAX_CODE").SetAsString(QLatin1String(tax));
        fld(l, "DEPTCODE").SetAsString(QStringLiteral("MKT"));
        l.Post();
    }
    fld(h, "DISC_PERC").SetAsFloat(5);
    // The percentage is written to the dataset and not typed on the screen, so the discount step
    // is called by hand. It comes after the lines, so that it covers all three: 500 + 200 + 300 =
    // 1,000, less 5 % is 950 before tax.
    form.Inv.HeaderDiscountEntered(true);
    form.btnSave->click();
    ASSERT_EQ(h.State(), DataSetState::Browse) << shown.join('|').toStdString();
}

// ---- the March payroll -----------------------------------------------------------------------------------

void MonthTest::payroll() {
    payMonth(3);
}

// Generates and posts the payroll of one month of 2026. The period must be from 1 to 12, and the
// period with that number in year 1 is taken as the calendar month. The accounts package is
// current again afterwards, whatever was current before.
void MonthTest::payMonth(int period) {
    // The last day of the month, without a table of lengths: for period 3, 1 March becomes 1 April
    // and then 31 March. December works too, by way of 1 January.
    const QDate end = QDate(2026, period, 1).addMonths(1).addDays(-1);
    WorkingDate = end;
    CurrentPkgCode = QStringLiteral("E");
    TE_PayRunData run;
    run.LoadPeriods();
    for (const TPayPeriod &p : run.Periods)
        if (p.finYrCode == 1 && p.period == period)
            run.SetMonth(p);
    // If no period matched, the loop selected nothing; this stops the run before pay is generated
    // for some other month.
    ASSERT_EQ(run.Month.period, period);
    ASSERT_TRUE(run.Generate()) << shown.join('|').toStdString();
    // Posting works on what these steps leave in run, so the order is generate, prepare, post.
    run.PreparePosting();
    ASSERT_TRUE(run.Post(end)) << shown.join('|').toStdString();
    CurrentPkgCode = QStringLiteral("AC");
}

// ---- 10 April: the post-dated cheque released into the bank ----------------------------------------------

void MonthTest::releasePostDated() {
    // Runs last, on the date of the cheque itself, which shows that a cheque counts as due on its
    // own day.
    WorkingDate = QDate(2026, 4, 10);
    TPdcPosting posting;
    posting.SetMode(QStringLiteral("PDR"));
    posting.MayAddVoucher = [](qint16) { return true; };
    posting.PostingDate = QDate(2026, 4, 10);
    posting.RefreshDuePostDatedCheques();
    DataSet &d = posting.cdsPDPosting;
    int ticked = 0;
    // Ticks by party and not by cheque number, so it relies on Coral having one cheque due by now.
    // That is the 200 dated 10 April: the 300 was already posted on 28 March, and the 400 is dated
    // 15 May. The dollar customer's cheque of 20 May is passed over.
    for (d.First(); !d.Eof(); d.Next()) {
        if (fld(d, "AC_CODE").AsString() != Coral)
            continue;
        d.Edit();
        fld(d, "SELECTITEM").SetAsString(QStringLiteral("Y"));
        fld(d, "HDRBANKCODE").SetAsString(Bank);
        d.Post();
        ++ticked;
    }
    ASSERT_EQ(ticked, 1);
    const TPdcPostResult r = posting.PostSelected();
    // Counts releases, not new voucher numbers as on 28 March: the receipt was already saved on 19
    // March as a post-dated voucher.
    ASSERT_EQ(r.released, 1) << shown.join('|').toStdString();
}
