#pragma once
// Opening and closing the session: sign-in, schema upgrade, the company and financial year, the session
// context handed to the accounts data module, the company options, and what is remembered at close. The
// main window calls these with its own pieces plugged into SessionHooks (menus, splash, status bar);
// the accounts data module reaches the session through the TAccountsContext it registers, so the shell
// never includes it. Main thread only.

#include "shell/core/SessionReads.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class DataSet;

// The main window's parts of the session steps. Every hook may be left empty.
struct TSessionHooks {
    std::function<void(int)> AdvanceSplash;
    std::function<void()> HideSplash;
    std::function<void()> ShowSplash;
    std::function<void()> BuildMenus;  // ClearMenus ... PopulateSideMenu
    std::function<void()> RefreshLookups;
    std::function<void()> ApplyAmountFormats;
    std::function<void()> ShowCompanyTexts;  // after SetCompanyLogo: home page, status bar, bar items
};
extern TSessionHooks SessionHooks;

// The session values it sets are those of shell/core/SessionState.h.

// The edition's package used by the login: IV, SP, RE or AC.
QString EditionPackage(const QString &edition);
// The transaction period of the open year: the first day of its start month to the last day of its end
// month; false when no year is open.
bool TransactionPeriod(QDate &start, QDate &end);

// The whole login road; true when a company and year are open. args: the program's arguments.
bool LoginAndOpenCompany(const QStringList &args = {});
// Hands the open company and year to the accounts data module and reads the company options. Raises
// InitError "Cannot Locate Period" when the year has no period 1.
void LoadCompanySettings();
// Company texts of the home page and status bar (the Company* globals), then SessionHooks.ShowCompanyTexts.
void SetCompanyLogo();

// The per-user display values read when the main window is first shown (defaults written when empty).
struct TSessionDisplay {
    QString SkinName, SkinPaletteName;
    bool ShowNavBar = true, NavBarCollapsed = false;
};
TSessionDisplay ReadSessionDisplay();

// What the main window knows at close.
struct TSessionCloseState {
    bool Maximized = false;
    bool NavBarCollapsed = false;
    bool HomeTabActive = true;
};
// The sign-out row and the per-user values of the close; errors are swallowed, as the window closes.
void CloseSession(const TSessionCloseState &state);

// The change of company or year after the change dialog (showChangeDialog) was confirmed; the checks
// and messages before it. openTabs: tabs open; allTabsSwitchable: every tab's tag is -1199 or greater.
void SwitchCompanyYear(int openTabs, bool allTabsSwitchable, const std::function<bool()> &showChangeDialog);
// Log off: the checks and the question; true when the program should start again.
bool ConfirmLogOff(int openTabs, const QString &activeTabCaption);
// The stored start screen of the company: package, tag and caption.
void ReadStartupScreen(QString &package, int &tag, QString &caption);
