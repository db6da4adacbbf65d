#pragma once
// A small trading firm's month, entered through the program's own saves on a signed-in company (TST, base
// currency BHD with three decimals, year 1 = 2026): the openings, purchases in dollars and in cash with
// freight, credit and cash invoices with tax on some lines and line and header discounts, a sales return,
// a transfer, an adjustment, a till bill paid in cash and by card, receipts and payments allocated to
// their bills, a post-dated receipt released in April, journals with departments and jobs, a bank transfer
// with charges, an accounts-side invoice and the March payroll, generated and paid from the bank and the
// cash. The masters (parties, products, employees) are written as rows; every document goes through the
// screen's or data module's save.

#include "tests/support/session/SessionEnv.h"

#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/data/Currency.h"

#include <QDate>
#include <QHash>
#include <QStringList>

#include <memory>

namespace month {

inline const QString Cash = QStringLiteral("12020001"), Card = QStringLiteral("12030001");
inline const QString Pdc = QStringLiteral("12030002"), Bank = QStringLiteral("12030003");
inline const QString Bank2 = QStringLiteral("12030004");
inline const QString Coral = QStringLiteral("1201C001"), Union = QStringLiteral("1201U001");
inline const QString Sands = QStringLiteral("2101S001"), United = QStringLiteral("2101U001");
inline const QString Freight = QStringLiteral("2101F001");
inline const QString Inventory = QStringLiteral("12040001"), Cogs = QStringLiteral("51010001");
inline const QString Sales = QStringLiteral("41010001"), Services = QStringLiteral("41010002");
inline const QString OutputVat = QStringLiteral("21040001"), InputVat = QStringLiteral("12070003");
inline const QString Capital = QStringLiteral("31010001"), Retained = QStringLiteral("33010001");
inline const QString OfficeExp = QStringLiteral("52010006"), Petrol = QStringLiteral("52010013");
inline const QString Telephone = QStringLiteral("52010004"), BankCharges = QStringLiteral("52050002");
inline const QString Accruals = QStringLiteral("21030001"), Duty = QStringLiteral("51020002");
inline const QString SalesDisc = QStringLiteral("52040006"), PurchDisc = QStringLiteral("42010010");
inline const QString StockAdj = QStringLiteral("52070001"), Customs = QStringLiteral("2101K001");

constexpr int Loc1 = 1, Loc2 = 102;
constexpr double UsdRate = 0.377;

}  // namespace month

class MonthTest : public SignedInTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The products' keys.
    int widget = 0, gadget = 0;
    int coralInvoiceKey = 0;
    // Every message a rule showed while the month was entered.
    QStringList shown;
    // The signed movement (debit positive) of an account in ACBALANCE for the year: opening and current.
    double stored(const QString &acCode);
    // The voucher lines of the ledger, as "CODE NO AC DEPT D/C AMOUNT", for a failure's message.
    QString ledgerText();

    // A line of a sales document: product, quantity, price, line discount, tax code, department, job.
    struct InvoiceLine {
        int product;
        double quantity, price, discount;
        const char *tax, *dept, *job;
    };
    void invoiceLine(const InvoiceLine &line);
    // A credit invoice to Coral on the date, saved through the data module.
    TIvSaveResult saveCreditInvoice(const QDate &date, const QList<InvoiceLine> &lines);

    // The payroll of the month of year 1 generated and posted (paid) on its last day.
    void payMonth(int period);

    std::unique_ptr<TI_DataModule> inv;
    std::unique_ptr<TI_LkpDataModule> lkp;

private:
    void masters();
    void openings();
    void purchases();
    void sales();
    void stockDocuments();
    void tillBill();
    void receiptsAndPayments();
    void journals();
    void accountsInvoice();
    void payroll();
    void releasePostDated();
};
