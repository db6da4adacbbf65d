#pragma once
// A signed-in company with a ledger for the financial reports: two years (2026 closed into 2027, the open
// year), vouchers of several codes in the base currency and in dollars at two rates, a discount on each
// side, a tax line, an allocated receipt, a post-dated cheque, a recurring template and a cancelled voucher.
// The report data module, a page control for preview tabs and the shipped templates are in place.

#include "tests/support/CompanyDb.h"
#include "tests/support/session/SessionEnv.h"

#include "platform/ui/MessageDlg.h"
#include "reports/finance/FinRptDataModule.h"

#include <QTabWidget>

#include <memory>

namespace fin {

inline const QString kBank = QStringLiteral("12030003"), kCash = QStringLiteral("12020001");
inline const QString kCustomer = QStringLiteral("12010001"), kSupplier = QStringLiteral("21010001");
inline const QString kSales = QStringLiteral("41010001"), kVat = QStringLiteral("21040001");
inline const QString kCapital = QStringLiteral("31010001"), kExpense = QStringLiteral("52010006");
inline const QString kRetained = QStringLiteral("33010001"), kSalesDisc = QStringLiteral("52040006");
inline const QString kPurchDisc = QStringLiteral("42010010"), kPurchases = QStringLiteral("51020001");

// The text pdftotext finds in a PDF (layout kept), as a reader searches it.
QString pdfText(const QString &path);
// The cell texts of the first sheet of an xlsx file, read by openpyxl, one row a line, cells tab-separated.
QString xlsxText(const QString &path);

}  // namespace fin

// A signed-in company with the workstation's report folders inside the test's own folder, the report data
// module and a page control for preview tabs; writeLedger puts a fixture's data in first.
class FinanceScreenTest : public SignedInTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual void writeLedger() {}

    // Messages no test asked for: each one fails the test (and none ever waits for a person).
    std::unique_ptr<ScopedMessageAnswerer> unexpected;
    std::unique_ptr<QTabWidget> tabs;
    std::unique_ptr<TdmFinRpt> fin;
};

class FinanceTest : public FinanceScreenTest {
protected:
    void writeLedger() override;

    // Makes year y the open year of the session, as the change of year does.
    void openYear(int y);

    qint64 invoice2026 = 0, receipt7 = 0, usdInvoice = 0;
};
