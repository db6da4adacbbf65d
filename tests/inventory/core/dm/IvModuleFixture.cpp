/*
 * Builds the session the inventory modules expect around each test: two connections to the same
 * database file, the application-wide session variables, the accounts module and then the two
 * inventory modules. The document helpers write to the modules' datasets field by field, so the
 * rules run as they would for a user, while the master-data helpers insert rows by SQL. A test
 * normally sets up its master data, starts a document, adds lines and then calls save. Teardown
 * releases everything in the reverse direction, because global variables hold pointers to objects
 * this fixture owns.
 */
#include "IvModuleFixture.h"

#include "inventory/core/IvSalesDocs.h"

#include "inventory/core/IvPurchaseDocs.h"
#include "platform/sys/Questions.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/SessionState.h"

#include <tuple>

using namespace stock;

void IvModuleTest::SetUp() {
    StockTest::SetUp();
    // A fatal assertion in the base class only leaves the base method, so it has to be tested for
    // here. The pointers below then stay null, and TearDown, which GoogleTest still calls, has to
    // cope with that.
    if (HasFatalFailure())
        return;
    acct = std::make_unique<TConnection>(QStringLiteral("SQLConnAcctData"));
    direct = std::make_unique<TConnection>(QStringLiteral("FDConnection1"));
    acct->setTarget(ConnectionTarget{dbPath, {}, QStringLiteral("3050")});
    direct->setTarget(ConnectionTarget{dbPath, {}, QStringLiteral("3050")});
    // Raw pointers only: the fixture keeps ownership, so the entries must be cleared before the
    // connections are destroyed.
    AppConnections = {acct.get(), direct.get(), nullptr};

    // These are globals that TearDown does not restore, so each one a test depends on is given its
    // value here rather than left over from the previous test.
    CurrentUserID = QStringLiteral("ADMIN");
    CurrentUserName = QStringLiteral("Administrator");
    // Lies within the financial year set on the accounts module below, 1 January to 31 December
    // 2026.
    WorkingDate = QDate(2026, 2, 1);
    CanAdd = CanEdit = CanDelete = CanPrint = CanView = true;
    IsAdminUser = false;
    IsTaxEnabled = true;
    TaxInclusive = QStringLiteral("N");
    DeptMandatory = false;
    BranchEnabled = false;
    LCModuleEnabled = false;
    UserBranchCode.clear();
    DefaultTaxCode = QStringLiteral("N/A");

    accounts = std::make_unique<TdmAccounts>();
    accounts->SetAC_UserID(CurrentUserID);
    accounts->SetAC_ActiveFinYrCode(1);
    accounts->SetAC_BaseCurrency(QStringLiteral("AED"));
    accounts->SetAC_BaseCurrencyDecimals(2);
    accounts->SetAC_TrStDate(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    accounts->SetAC_TrEnDate(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    inv = std::make_unique<TI_DataModule>();
    lkp = std::make_unique<TI_LkpDataModule>();
    lkp->SetFinYear(1);
    // The sign-in opens the cost-centre list that the document lines look their code up in.
    ReopenDataSet(accounts->cdsCCentreL);

    // Questions that offer Yes are answered from answerYes, read when the question appears, so a
    // test can change it between steps. Any other message gets its default button, which keeps the
    // run from waiting for a user. The handler captures this fixture and must not outlive it.
    SetMessageAnswerer([this](const MessageRecord &m) {
        shown << m.text;
        if (m.type == mtConfirmation && (m.buttons & mbYes))
            return static_cast<int>(answerYes ? mrYes : mrNo);
        return static_cast<int>(ResultOfButton(m.defaultButton));
    });
}

void IvModuleTest::TearDown() {
    // Goes first, so that no message raised while the modules are released reaches this fixture.
    SetMessageAnswerer({});
    // The modules go before the connections.
    lkp.reset();
    inv.reset();
    accounts.reset();
    for (TConnection *c : {acct.get(), direct.get()})
        if (c)
            c->Close();
    AppConnections = {};
    acct.reset();
    direct.reset();
    StockTest::TearDown();
}

// Unlike addInvLine, this sets the location and always writes the price, so a price of 0 or below
// is entered as given.
void IvModuleTest::line(DataSet &l, int prod, double qty, double price, int unit) {
    l.Append();
    f(l, "PRODKEY").SetAsInteger(prod);
    // For pieces the unit is not written and stays as the rules set it on choosing the product.
    if (unit != Pcs)
        f(l, "UNITKEY").SetAsInteger(unit);
    f(l, "LOCKEY").SetAsInteger(Loc1);
    f(l, "QUANTITY").SetAsFloat(qty);
    f(l, "PRICE").SetAsFloat(price);
    l.Post();
}

void IvModuleTest::pick(DataSet &mas, DataSet &det, const char *key, int value, const char *tick, bool on) {
    ReopenDataSet(mas);
    // On a missing key this returns from pick only; the calling test runs on, already marked as
    // failed.
    ASSERT_TRUE(mas.Locate(QLatin1String(key), value)) << key << " " << value;
    // Opened after the master stands on the wanted row, so the loop works on the lines read for
    // that source.
    ReopenDataSet(det);
    for (det.First(); !det.Eof(); det.Next()) {
        det.Edit();
        f(det, tick).SetAsString(on ? QStringLiteral("Y") : QStringLiteral("N"));
        det.Post();
    }
}

// Works on whatever purchase is current, so the caller must have started or opened one.
void IvModuleTest::charge(int chargeKey, double amount, bool paidToSupplier) {
    DataSet &c = iv().PurchaseDocs().cdsPchAcc;
    c.Append();
    f(c, "CHARGEKEY").SetAsInteger(chargeKey);
    f(c, "AMOUNT").SetAsFloat(amount);
    f(c, "PAIDTOSUP").SetAsString(paidToSupplier ? QStringLiteral("Y") : QStringLiteral("N"));
    c.Post();
}

// Leaves the header unposted, so a test can set more header fields before adding lines.
void IvModuleTest::newInvoice(int code, const QString &party) {
    iv().Shared().NewDocument(iv().SalesDocs().famInv, code);
    f(iv().SalesDocs().cdsInvMas, "AC_CODE").SetAsString(party);
}

// The defaults mean "leave it to the rules": a negative price, a zero discount and an empty tax
// code are not written. A price of 0 is written, giving a free line, but a zero discount cannot be
// forced.
void IvModuleTest::addInvLine(int prod, double qty, int unit, double price, double discAmount,
                              const QString &tax) {
    DataSet &l = iv().SalesDocs().cdsInvDet;
    l.Append();
    f(l, "PRODKEY").SetAsInteger(prod);
    if (unit != Pcs)
        f(l, "UNITKEY").SetAsInteger(unit);
    f(l, "QUANTITY").SetAsFloat(qty);
    if (price >= 0)
        f(l, "PRICE").SetAsFloat(price);
    if (discAmount != 0)
        f(l, "DISC_AMOUNT").SetAsFloat(discAmount);
    if (!tax.isEmpty())
        f(l, "TAX_CODE").SetAsString(tax);
    l.Post();
}

TIvSaveResult IvModuleTest::save(TIvFamily &family) {
    const TIvSaveResult r = iv().Shared().SaveDocument(family);
    // Not fatal, so the result still reaches the caller; check saved() before using the number.
    EXPECT_TRUE(r.saved()) << r.message.toStdString();
    return r;
}

// Calling it again with the same code replaces the percentage instead of adding a row. The code
// also serves as the name.
void IvModuleTest::addTax(const QString &code, double percent) {
    exec(QStringLiteral(
             "UPDATE OR INSERT INTO TAX (TAX_CODE, TAX_NAME, TAX_PERC, PAC_CODE, RAC_CODE, IS_DEFAULT) "
             "VALUES (:C, :C, :P, '12070003', '21040001', 'N') MATCHING (TAX_CODE)"),
         {{QStringLiteral("C"), code}, {QStringLiteral("P"), percent}});
}

// One row per product and price type. A repeated call overwrites the default flag too, so leaving
// out isDefault clears it on an existing row.
void IvModuleTest::setPrice(int prod, int priceType, double price, bool isDefault) {
    exec(QStringLiteral(
             "UPDATE OR INSERT INTO I_PRODPRICE (PRODKEY, PTYPEKEY, PRICE, ISDEFAULT) VALUES (:P, :T, "
             ":PR, :D) MATCHING (PRODKEY, PTYPEKEY)"),
         {{QStringLiteral("P"), prod},
          {QStringLiteral("T"), priceType},
          {QStringLiteral("PR"), price},
          {QStringLiteral("D"), isDefault ? 1 : 0}});
}

int IvModuleTest::kit(int a, int b, double cost, int assembled) {
    // The key counter in the code keeps several kits in one test apart. The product comes first
    // because the component rows need its key.
    const int k = addProduct(QStringLiteral("KIT%1").arg(nextKey_), assembled, cost);
    for (const auto &[line, part, qty] : {std::tuple{1, a, 3}, std::tuple{2, b, 1}})
        exec(QStringLiteral("INSERT INTO I_PRODASM (PRODKEY, ASMKEY, RELPRODKEY, UNITKEY, QUANTITY) VALUES "
                            "(:K, :L, :P, 1, :Q)"),
             {{QStringLiteral("K"), k},
              {QStringLiteral("L"), line},
              {QStringLiteral("P"), part},
              {QStringLiteral("Q"), qty}});
    stocked(k);
    return k;
}

// A plain insert, unlike addTax and setPrice, so it does not update a row that is already there.
// kit calls it itself.
void IvModuleTest::stocked(int prod) {
    exec(QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY) VALUES (:P, :L)"),
         {{QStringLiteral("P"), prod}, {QStringLiteral("L"), Loc1}});
}
