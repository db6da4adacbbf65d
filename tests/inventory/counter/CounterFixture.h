#pragma once
// A signed-in company with the inventory data modules and three stocked products (TEA 4.500, SUGAR 2.250
// and MILK 3.250, 50 of each at location 1 at a cost of 1), the cash and card pay types, rights to
// everything and messages shown through the answerer: the counter screens as the cashier and the
// storekeeper use them.

#include "tests/support/session/SessionEnv.h"

#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"

#include <QString>

#include <memory>

class QWidget;

class CounterTest : public SignedInTest {
protected:
    void SetUp() override;
    void TearDown() override;

    double count(const QString &sql) { return scalar(sql).toDouble(); }
    // The widget shown at a workable size, events processed.
    void showScreen(QWidget *screen);
    // MOLVO_SCREENSHOT_DIR=<folder> keeps a picture of the screen as its user sees it.
    void shoot(QWidget *screen, const QString &name);

    static inline const QString kCash = QStringLiteral("12020001");  // the settings' CAC_CODE
    static inline const QString kCard = QStringLiteral("12010001");
    std::unique_ptr<TI_DataModule> inv;
    std::unique_ptr<TI_LkpDataModule> lkp;
};
