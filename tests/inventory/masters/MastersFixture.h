#pragma once
// The inventory data modules on a stock-engine company (two locations, pieces and dozens) with the
// inventory screens registered: a screen is opened offscreen, shown and driven by its widgets; every
// message is recorded and answered as the test says.

#include "platform/sys/Questions.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"
#include "tests/inventory/core/dm/IvModuleFixture.h"

#include <QApplication>
#include <QWidget>

#include <memory>

class DBLookupCombo;
class TI_BaseTransForm;

// Jobs (with their departments) and cost centres in use while it lives; the company's options back after.
struct JobsAndCostCentresOn {
    bool jobs = JobAllocationEnabled, centres = LCModuleEnabled;
    JobsAndCostCentresOn() { JobAllocationEnabled = LCModuleEnabled = true; }
    ~JobsAndCostCentresOn() {
        JobAllocationEnabled = jobs;
        LCModuleEnabled = centres;
    }
};

class MastersTest : public IvModuleTest {
protected:
    void SetUp() override;
    void TearDown() override;
    template <class Form>
    Form *open() {
        ScopedMessageAnswerer messages;  // a screen opens without a message
        auto *f = new Form;
        screen.reset(f);
        f->resize(1100, 720);
        f->show();
        QApplication::processEvents();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
        return f;
    }
    // Types into an editor as the user does, then leaves it.
    void type(QWidget *editor, const QString &text);
    // Picks the row of the key from a lookup's drop-down, as the user does.
    void choose(DBLookupCombo *lookup, const QVariant &key);
    // A charge of the department's job (charge 9 "Delivery" of 5, department "D2", its open job "J3", all
    // made here) added to the document on screen, then Delete pressed on the charge's department in its grid.
    void deleteChargeDepartment(TI_BaseTransForm *form, DataSet &charges);
    // Saves a picture of the screen for a look by eye (outside the repository unless a path is given).
    void snap(QWidget *w, const QString &name);
    std::unique_ptr<QWidget> screen;
    std::unique_ptr<TPasswordForm> loginForm;
};
