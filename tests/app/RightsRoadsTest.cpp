// Every road into a screen, tried in the real program by a user granted only the Ledger and the Bank
// Statements: the voucher behind a report row (the statement's, the quick view's and the analyses' drill-
// down), the inventory quick view's document, a due invoice of things to do, the bar's buttons, the
// reminders' calendar, the start screens and a ribbon item the ribbon hides. Each opens nothing and, where
// the user asked, says why; once the user is granted the journal, the report's drill-down opens it under
// the journal's rights.
#include "tests/app/ScreenWalk.h"

#include "accounts/core/ui/ReminderWindow.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "reports/finance/VoucherDrillDown.h"
#include "reports/inventory/ui/I_QuickView.h"
#include "reports/inventory/ui/ThingstodoIV.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QPushButton>

#include <functional>

namespace {

class RightsRoads : public ScreenWalkTest {
protected:
    void grant(const char *package, int formNo, const char *rights = "0, 0, 0, 1, 1") {
        execOn(companyCode, QStringLiteral("INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, "
                                           "CANDELETE, CANPRINT, CANVIEW) VALUES ('%1', 'READERS', %2, %3)")
                                .arg(QLatin1String(package))
                                .arg(formNo)
                                .arg(QLatin1String(rights)));
    }
    QStringList tabs() const {
        QStringList list;
        for (int i = 1; i < main->cxPgMain->count(); ++i)
            if (main->cxPgMain->isTabVisible(i))
                list << main->TabCaption(i);
        return list;
    }
};

QString refused(const char *caption) {
    return NotPermittedToOpenMessage.arg(QLatin1String(caption));
}

}  // namespace

TEST_F(RightsRoads, EveryRoadIntoAScreenAsksTheRightTheRibbonAsks) {
    addUser(companyCode, QStringLiteral("READER"), QStringLiteral("reader pw"), QStringLiteral("READERS"),
            {QStringLiteral("AC"), QStringLiteral("IV")});
    grant("AC", 309);  // Ledger
    grant("AC", 305);  // Bank Statements
    ASSERT_NO_FATAL_FAILURE(makeProgram());
    ASSERT_TRUE(signIn(QStringLiteral("READER"), QStringLiteral("reader pw")));
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_FALSE(main->btnThingsToDo->isVisible());

    TI_QuickViewForm quickView;
    TThingstodoIVForm thingsToDo;
    TRReminderForm reminders;
    struct Road {
        const char *what;
        std::function<void()> open;
        QStringList messages;
    };
    const Road roads[] = {
        {"journal from a report row",
         [] { OpenVoucherFromReport(5, 1, DrillDownScreens::Statement); },
         {refused("Journal")}},
        {"payroll posting from a report row",
         [] { OpenVoucherFromReport(19, 1, DrillDownScreens::QuickView); },
         {refused("System Journal")}},
        {"inventory quick view's invoice",
         [&quickView] { quickView.OpenTransactionScreen(1, 1); },
         {refused("Invoice")}},
        {"due invoice of things to do",
         [&thingsToDo] { thingsToDo.OpenDueInvoice(1); },
         {refused("Invoice")}},
        {"things to do on the bar", [this] { main->btnThingsToDo->trigger(); }, {refused("Things to do")}},
        {"calendar on the bar", [this] { main->btnCalendar->trigger(); }, {refused("Calendar")}},
        {"calendar of the reminders",
         [&reminders] { reminders.btnCalendar->click(); },
         {refused("Calendar")}},
        {"quick view on the bar", [this] { main->btnQuickView->trigger(); }, {refused("Quick View")}},
        {"journal item the ribbon hides",
         [this] {
             OpenScreen(QStringLiteral("AC"), menuItem(QStringLiteral("Journal"), -120500005), 20500005);
         },
         {refused("Journal")}},
        {"start screen",
         [this] {
             WriteLocalSubkeySetting(QStringLiteral("StartupPkg"), companyCode, QStringLiteral("AC"));
             WriteLocalSubkeySetting(QStringLiteral("StartupTag"), companyCode, QStringLiteral("20500005"));
             WriteLocalSubkeySetting(QStringLiteral("StartupCaption"), companyCode,
                                     QStringLiteral("Journal"));
             main->Timer1Timer();
         },
         {}},
        {"dashboard at start-up", [this] { main->OpenStartupForm(QStringLiteral("TI_DashboardForm")); }, {}},
    };
    for (const Road &r : roads) {
        ScopedMessageAnswerer messages;
        r.open();
        settle();
        EXPECT_EQ(messages.texts(), r.messages) << r.what;
        EXPECT_TRUE(tabs().isEmpty()) << r.what << ": " << tabs().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(OpenCashBankForms + OpenPDCForms + OpenInvoiceForms, 0) << r.what;
    }

    // Granted the journal (add and view), the report's drill-down opens it under the journal's tag and
    // rights, not the report's; the payroll posting stays closed.
    grant("AC", 20500005, "1, 0, 0, 0, 1");
    ScopedMessageAnswerer messages;
    OpenVoucherFromReport(19, 1, DrillDownScreens::Statement);
    EXPECT_EQ(messages.texts(), QStringList{refused("System Journal")});
    messages.clear();
    OpenVoucherFromReport(5, 0, DrillDownScreens::Statement);
    settle();
    EXPECT_EQ(tabs(), QStringList{QStringLiteral("Journal")});
    ASSERT_TRUE(main->ActiveScreen());
    EXPECT_EQ(tagOf(main->ActiveScreen()), MenuTag(QStringLiteral("AC"), 20500005));
    EXPECT_EQ((std::array<bool, 5>{CanAdd, CanEdit, CanDelete, CanPrint, CanView}),
              (std::array<bool, 5>{true, false, false, false, true}));
    main->ActiveScreen()->close();
    settle();
}
