#pragma once
// The inventory modules of the stock-engine company (IvModuleTest) with the inventory report data module,
// the inventory templates folder under the test folder, and small builders of categories and products.

#include "tests/inventory/core/dm/IvModuleFixture.h"

#include "reports/inventory/I_InvRptDataModule.h"

class IvReportTest : public IvModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void addCategory(int key, const QString &desc, int parent);
    // A product of the category (and manufacturer when given), current cost lpkgCost.
    int product(const QString &code, int catKey, double lpkgCost = 0, int manufKey = 0);
    // Rows of a statement, each a hash of its columns.
    QList<QVariantHash> rows(const QString &sql, const QVariantHash &params = {});

    std::unique_ptr<TI_RptDataModule> rpt;
    QString templates;
};
