// The change of financial year through the main window: the chooser opens on the session's year, and
// "Apply" hands the chosen year to the accounts data module, the status bar and the user's settings.
#include "tests/support/session/MainWindowEnv.h"

#include "platform/sys/UserSettings.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/StatusPanels.h"
#include "shell/ChangeCompFY.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QListWidget>
#include <QPushButton>

class YearChange : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        DbConnection c;
        c.open(companyParams(companyCode));
        DbTransaction tr(c);
        addFinYear(tr, 2, 2027);
        tr.commit();
        MainWindowServices.ShowChangeCompanyYear = ShowChangeCompanyYear;  // as the program wires it
    }
    void TearDown() override {
        MainWindowServices.ShowChangeCompanyYear = nullptr;
        MainWindowTest::TearDown();
    }
    // Opens the chooser from the window, picks the row of the year (or leaves the row when 0) and
    // presses the button; the years the chooser listed and the one it opened on.
    void change(int year, bool apply, QStringList &listed, int &openedOn) {
        ScopedDialogAnswerer chooser(QStringLiteral("TChangeCompFYForm"), [&](QDialog &d) {
            auto &f = static_cast<TChangeCompFYForm &>(d);
            listed.clear();
            for (int i = 0; i < f.grdYears->count(); ++i) listed << f.grdYears->item(i)->text();
            openedOn = f.grdYears->currentItem() ? f.grdYears->currentItem()->data(Qt::UserRole).toInt() : 0;
            for (int i = 0; i < f.grdYears->count(); ++i)
                if (f.grdYears->item(i)->data(Qt::UserRole).toInt() == year)
                    f.grdYears->setCurrentRow(i);
            (apply ? f.btnApply : f.btnClose)->click();
            return f.result();
        });
        main->SwitchCompanyYear();
        EXPECT_EQ(chooser.count(), 1);
    }
};

TEST_F(YearChange, ChosenYearBecomesTheSessionsAndCloseKeepsIt) {
    ASSERT_TRUE(signIn());
    EXPECT_EQ(CurrentFinYrCode, 2);  // a first sign-in opens the last year
    QStringList listed;
    int openedOn = 0;

    change(1, true, listed, openedOn);
    EXPECT_EQ(listed,
              (QStringList{QStringLiteral("Jan 2026 - Dec 2026"), QStringLiteral("Jan 2027 - Dec 2027")}));
    EXPECT_EQ(openedOn, 2);
    EXPECT_EQ(CurrentFinYrCode, 1);
    EXPECT_EQ(accountsMod->AC_ActiveFinYrCode(), 1);
    EXPECT_EQ(accountsMod->AC_TrEnDate().date(), QDate(2026, 12, 31));
    EXPECT_EQ(main->dxStatusBar->text(3), QStringLiteral("Financial year: Jan 2026 - Dec 2026"));
    EXPECT_EQ(
        UserSettings::readString(QStringLiteral("Software\\Molvo\\ADMIN"), QStringLiteral("FinancialYear")),
        QStringLiteral("1"));
    EXPECT_GE(WorkingDate, QDate(2026, 1, 1));

    change(2, false, listed, openedOn);  // opens on the session's year though it is not the last
    EXPECT_EQ(openedOn, 1);
    EXPECT_EQ(CurrentFinYrCode, 1);
    EXPECT_EQ(accountsMod->AC_ActiveFinYrCode(), 1);
}
