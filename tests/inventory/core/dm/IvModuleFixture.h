#pragma once
// The inventory data modules on a fresh company database of the stock-engine tests (year 1 = 2026, the
// customer, supplier, a second location, inventory posting on): the two window-free connections, the
// accounts data module with the session of that company, both inventory modules, and every message the
// rules show recorded (questions answered as the test says). The stock engine's invariants are checked
// after each test.

#include "tests/inventory/core/StockTestSupport.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"

#include <QStringList>

#include <memory>

class IvModuleTest : public StockTest {
protected:
    void SetUp() override;
    void TearDown() override;

    TI_DataModule &iv() { return *inv; }
    TI_LkpDataModule &lk() { return *lkp; }
    Field &f(DataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)); }
    double n(DataSet &ds, const char *name) { return ds.FieldByName(QLatin1String(name)).AsFloat(); }

    // A new invoice-family document (code) of the test customer through the module, its lines posted.
    void newInvoice(int code = 1, const QString &party = stock::Customer);
    void addInvLine(int prod, double qty, int unit = stock::Pcs, double price = -1, double discAmount = 0,
                    const QString &tax = QString());
    // A posted line of the product at the first location (the unit's factor from its rule).
    void line(DataSet &lines, int prod, double qty, double price, int unit = stock::Pcs);
    // A posted charge of the purchase in view, billed by the supplier or paid to another.
    void charge(int chargeKey, double amount, bool paidToSupplier);
    // Positions a download source on the document and ticks (or clears) every line.
    void pick(DataSet &mas, DataSet &det, const char *key, int value, const char *tick, bool on = true);
    // Saves the family's document in view; the test fails when the save does not succeed.
    TIvSaveResult save(TIvFamily &family);
    // Runs f and returns the message of the MolvoError it raised, or "" when it raised none.
    template <class Fn>
    QString errorOf(Fn &&fn) {
        try {
            fn();
        } catch (const MolvoError &e) {
            return e.message();
        } catch (const DataSetError &e) {
            return e.message();
        }
        return QString();
    }
    static QString kNoDeleteText() {
        return QStringLiteral("Cannot Delete! \rAlready some transaction exists.");
    }
    // An assembled product (code KITn, item type 3 unless given) made of 3 of a and 1 of b, stocked at the
    // first location.
    int kit(int a, int b, double cost, int assembled = 3);
    // The product's stock row at the first location, as the product master gives it.
    void stocked(int prod);
    // A tax code of the sales and purchase side.
    void addTax(const QString &code, double percent);
    void setPrice(int prod, int priceType, double price, bool isDefault = false);

    std::unique_ptr<TConnection> acct, direct;
    std::unique_ptr<TdmAccounts> accounts;
    std::unique_ptr<TI_DataModule> inv;
    std::unique_ptr<TI_LkpDataModule> lkp;
    QStringList shown;      // messages the rules showed, in order
    bool answerYes = true;  // the answer to every question
};
