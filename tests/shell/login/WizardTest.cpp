// The new-company wizard driven through its own buttons: the whole road from an empty data folder
// through the program's windows to a signed-in session and its close, a creation whose script fails
// half-way, and the rules of its pages.
#include "tests/support/session/MainWindowEnv.h"

#include "platform/sys/UserSettings.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/SideMenu.h"
#include "platform/ui/StatusPanels.h"
#include "schema/SchemaScripts.h"
#include "shell/Company.h"
#include "shell/Session.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {
// The defaults are chosen to be changed on the way: the brackets and the apostrophe are dropped,
// giving "New Trading Cos", and the user id ends up as ADMIN.
struct WizardInput {
    QString code = QStringLiteral("NEW");
    QString name = QStringLiteral("New (Trading) Co's");
    QString email = QStringLiteral("office@new.example");
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("Secret 1");
};

// Fills the pages, presses Finish and waits for the background creation; returns the dialog's result
// after "Close".
int runWizard(QDialog &dialog, const WizardInput &in, bool &finishedOk) {
    // The cast relies on the caller having registered for the dialog named TCompanyForm; no other
    // dialog may be passed.
    auto &w = static_cast<TCompanyForm &>(dialog);
    w.btnNext->click();  // welcome -> company
    w.edtCompanyCode->setText(in.code);
    w.edtCompanyName->setText(in.name);
    w.edtEmail->setText(in.email);
    w.btnNext->click();  // -> financial year (current year, January to December)
    w.btnNext->click();  // -> login
    w.edtUserID->setText(in.user);
    w.edtPassword->setText(in.password);
    w.edtConfirmPassword->setText(in.password);
    w.btnNext->click();  // -> summary
    // Page 4 is the summary. If a page refused its input the wizard is still on an earlier one,
    // and waiting for creationFinished would only run into the time limit. finishedOk then keeps
    // the value the caller gave it.
    if (w.pcMain->currentIndex() != 4)
        return QDialog::Rejected;
    QEventLoop loop;
    finishedOk = false;
    // Connected before Finish is pressed, so the signal cannot be missed. With the loop as context
    // object the connection ends together with the loop and the locals the lambda refers to.
    QObject::connect(&w, &TCompanyForm::creationFinished, &loop, [&](bool ok) {
        finishedOk = ok;
        loop.quit();
    });
    // An upper limit of ten minutes (600000 ms). If the signal never comes the loop still ends,
    // and finishedOk stays false.
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    w.btnNext->click();  // Finish
    loop.exec();
    // By now this button reads "Close". Pressing it ends the dialog, and the result read next
    // tells the caller how the wizard ended.
    w.btnCancel->click();
    return w.result();
}
}  // namespace

class WizardTest : public LoginEnvTest {};

// The program's own windows on a workstation whose data folder is empty: the main window's start-up finds
// no company list and runs the wizard, the sign-in dialog opens the new company, and closing the window
// ends the session.
class ProgramRoad : public WorkstationTest {};

TEST_F(ProgramRoad, EmptyDataFolderThroughWizardAndSignInToTheClosedWindow) {
    ASSERT_FALSE(QFile::exists(CompanyListPath()));
    // Gives the main window the real wizard to call when it finds no company; the window itself
    // decides whether to run it.
    context.newCompanyWizard = ShowNewCompanyWizard;
    bool created = false;
    QStringList wizardLog;
    QString waitText;
    // The log and the waiting text are copied while the dialog is still there, since the checks on
    // them come after the main window has been created.
    ScopedDialogAnswerer wizard(QStringLiteral("TCompanyForm"), [&](QDialog &d) {
        const int r = runWizard(d, WizardInput(), created);
        auto &w = static_cast<TCompanyForm &>(d);
        for (int i = 0; i < w.lbLog->count(); ++i) wizardLog << w.lbLog->item(i)->text();
        waitText = w.lblWait->text();
        return r;
    });
    ScopedMessageAnswerer messages;
    ASSERT_TRUE(createMainWindow()) << messages.texts().join(QLatin1Char('|')).toStdString()
                                    << wizardLog.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(created);
    // Exactly one run: the start-up must not offer the wizard again once the company has been
    // made.
    EXPECT_EQ(wizard.count(), 1);
    EXPECT_EQ(waitText, QStringLiteral("Database Created Successfully"));
    // The log speaks of what was made, not of the scripts that made it.
    EXPECT_TRUE(wizardLog.contains(QStringLiteral("Accounts tables created")) &&
                wizardLog.contains(QStringLiteral("Chart of accounts and settings added")))
        << wizardLog.join(QLatin1Char('|')).toStdString();
    for (const QString &line : wizardLog)
        EXPECT_FALSE(line.startsWith(QLatin1String("Ran ")) || line.contains(QLatin1String("_DEFAULTS")))
            << line.toStdString();
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();

    // The company list, both databases, the rows the wizard writes.
    DataSet list;
    ASSERT_TRUE(LoadCompanyList(list));
    ASSERT_TRUE(list.Locate(QStringLiteral("COMPANY_CODE"), QStringLiteral("NEW")));
    EXPECT_EQ(list.FieldByName(QStringLiteral("COMPANY_NAME")).AsString(), QStringLiteral("New Trading Cos"));
    // The main window keeps its own copy of the list, read before the company existed, so it must
    // have been refreshed after the wizard.
    EXPECT_TRUE(main->cdsCompLib.Locate(QStringLiteral("COMPANY_CODE"), QStringLiteral("NEW")));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/DB_NEW.FDB")));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/DOC_NEW.FDB")));
    // The wizard's year page is left as proposed, which is the current year, so the expected dates
    // come from the clock and not from a fixed year.
    const int year = QDate::currentDate().year();
    EXPECT_EQ(
        scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT COUNT(*) FROM PERIODS WHERE FIN_YR_CODE = 1"))
            .toInt(),
        12);
    EXPECT_EQ(
        scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT CAST(MAX(END_DATE) AS DATE) FROM PERIODS"))
            .toDate(),
        QDate(year, 12, 31));
    // Checked before the comparison below, because two empty tables would also have equal counts.
    EXPECT_GT(
        scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT COUNT(*) FROM TRANNO WHERE FIN_YR_CODE = 1"))
            .toInt(),
        0);
    // The count over all years equals the number of transaction types, so the single year has its
    // full set of number rows and no other year has any.
    EXPECT_EQ(scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT COUNT(*) FROM TRANNO")).toInt(),
              scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT COUNT(*) FROM TRANCTRL")).toInt());
    EXPECT_EQ(scalarOn(QStringLiteral("NEW"),
                       QStringLiteral("SELECT COUNT(*) FROM GROUPDET WHERE USERID = 'ADMIN'"))
                  .toInt(),
              3);
    EXPECT_EQ(scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT REG1CAPTION FROM COMPANY")).toString(),
              QStringLiteral("CR.No."));
    EXPECT_DOUBLE_EQ(
        scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT UPDATEVERSION FROM COMPANY")).toDouble(),
        7031);
    // Looked up under ADMIN although "admin" was typed, so the row must have been stored in upper
    // case. The password itself keeps its case.
    const QString stored =
        scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT UPASSWORD FROM USERS WHERE USERID = 'ADMIN'"))
            .toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("Secret")));
    EXPECT_TRUE(VerifyUserPassword(QStringLiteral("Secret 1"), stored));
    EXPECT_TRUE(VerifyUserPassword(
        QStringLiteral("dba secret"),
        scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT UPASSWORD FROM USERS WHERE USERID = 'DBA'"))
            .toString()));

    // Both databases keep forced writes on: the creation ran without them and switched them back.
    EXPECT_EQ(
        scalarOn(QStringLiteral("NEW"), QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt(),
        1);
    {
        // The documents database is a file of its own and needs its own connection; the block
        // closes it again before the window signs in.
        DbConnection doc;
        doc.open(testdb::embedded(data + QStringLiteral("/DOC_NEW.FDB")));
        DbTransaction tr(doc);
        DbStatement st(tr, QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
        st.execute();
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.value(0).toInt(), 1);
    }

    // Shown, the window signs in with the new administrator.
    ASSERT_TRUE(signIn(QStringLiteral("  admin "), QStringLiteral("Secret 1")));
    EXPECT_TRUE(signInMessages.isEmpty()) << signInMessages.join(QLatin1Char('|')).toStdString();
    // Still one: signing in to an existing company does not bring the wizard back.
    EXPECT_EQ(wizard.count(), 1);

    // The session context of the accounts data module.
    TdmAccounts &dm = *accountsMod;
    EXPECT_EQ(dm.AC_UserID(), QStringLiteral("ADMIN"));
    EXPECT_EQ(dm.AC_ActiveCompCode(), QStringLiteral("NEW"));
    EXPECT_EQ(dm.AC_ActiveFinYrCode(), 1);
    EXPECT_EQ(dm.AC_ActiveNoPeriods(), 12);
    EXPECT_EQ(dm.AC_ActiveStMonth(), 1);
    EXPECT_EQ(dm.AC_ActiveEnMonth(), 12);
    EXPECT_EQ(dm.AC_ActiveStYear(), year);
    EXPECT_EQ(dm.AC_BaseCurrency(), QStringLiteral("BHD"));
    EXPECT_EQ(dm.AC_BaseCurrencyDecimals(), 3);
    // Follows from the currency: the three decimals of BHD give three zeros after the point.
    EXPECT_EQ(BaseDecimalFormat, QStringLiteral("0.000"));
    EXPECT_EQ(dm.AC_TrStDate().date(), QDate(year, 1, 1));
    EXPECT_EQ(dm.AC_TrEnDate().date(), QDate(year, 12, 31));
    EXPECT_FALSE(dm.AC_FinYrStartDate().isEmpty());
    // 30 June lies inside the year, so one of the twelve periods must be found for it.
    EXPECT_TRUE(dm.GetPeriod(QDate(year, 6, 30)));
    EXPECT_EQ(CurrentCompCode, QStringLiteral("NEW"));
    EXPECT_EQ(CurrentFinYrCode, 1);
    EXPECT_EQ(CurrentUserName, QStringLiteral("ADMIN"));
    EXPECT_TRUE(IsAdminUser);
    EXPECT_TRUE(InstalledPackages.contains(QStringLiteral("IV")));
    // ... and what the window shows of it.
    EXPECT_EQ(main->dxStatusBar->text(2), QStringLiteral("NEW - New Trading Cos"));
    EXPECT_EQ(main->dxStatusBar->text(3), QStringLiteral("Financial year: Jan %1 - Dec %1").arg(year));
    EXPECT_EQ(main->dxStatusBar->text(4), QStringLiteral("User: ADMIN"));
    EXPECT_EQ(main->dxBarStaticUserName->text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(
        scalarOn(QStringLiteral("NEW"),
                 QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE USERID = 'ADMIN' AND TRAN_TYPE = 'IN'"))
            .toInt(),
        1);

    // Closing the window writes the sign-out row and what the close remembers.
    main->setWindowState(Qt::WindowMaximized);
    // Maximized and collapsed are set just before closing, so the two settings read back below
    // must come from this close.
    main->dxNavBar1->setCollapsed(true);
    settle();
    EXPECT_TRUE(main->close());
    settle();
    EXPECT_FALSE(main->SessionOpen());
    // CONTAINING matches a part of the text regardless of case, so the remark may hold more than
    // the word looked for. The count of 1 also excludes a second sign-out row.
    EXPECT_EQ(
        scalarOn(QStringLiteral("NEW"),
                 QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE USERID = 'ADMIN' AND TRAN_TYPE = 'OUT' "
                                "AND REMARKS CONTAINING 'Logout!'"))
            .toInt(),
        1);
    // The close writes under three keys: the user's own for window state, company and year, the
    // company's for the last transaction, and the program's for the company.
    const QString userKey = QStringLiteral("Software\\Molvo\\ADMIN");
    EXPECT_EQ(UserSettings::readString(userKey, QStringLiteral("WindowState")), QStringLiteral("Maximized"));
    EXPECT_EQ(UserSettings::readString(userKey, QStringLiteral("NavBarCollapsed")), QStringLiteral("Y"));
    EXPECT_EQ(UserSettings::readString(userKey, QStringLiteral("Company")), QStringLiteral("NEW"));
    EXPECT_EQ(UserSettings::readString(userKey, QStringLiteral("FinancialYear")), QStringLiteral("1"));
    EXPECT_EQ(UserSettings::readString(QStringLiteral("Software\\Molvo\\NEW"), QStringLiteral("LastTrans")),
              QStringLiteral("0"));
    EXPECT_EQ(UserSettings::readString(QStringLiteral("Software\\Molvo"), QStringLiteral("Company")),
              QStringLiteral("NEW"));
}

TEST_F(WizardTest, ScriptFailingHalfWayLeavesNoCompanyAndNoDatabase) {
    const auto saved = CompanyScriptSource;
    // Passes every script through unchanged and adds one failing statement at the end of
    // AC_DEFAULTS. The failure therefore comes after that script's own statements have run, when
    // there are already tables and rows to clean up.
    CompanyScriptSource = [](const QString &name) {
        QString text = schemaScriptText(name);
        if (name == QLatin1String("AC_DEFAULTS"))
            text += QStringLiteral("\nINSERT INTO NO_SUCH_TABLE (X) VALUES (1);\n");
        return text;
    };
    // Starts as true, so the false expected later must have been set during the run.
    bool ok = true;
    QStringList log;
    ScopedDialogAnswerer wizard(QStringLiteral("TCompanyForm"), [&](QDialog &d) {
        const int r = runWizard(d, WizardInput(), ok);
        auto &w = static_cast<TCompanyForm &>(d);
        for (int i = 0; i < w.lbLog->count(); ++i) log << w.lbLog->item(i)->text();
        EXPECT_NE(w.lblWait->text(), QStringLiteral("Database Created Successfully"));
        EXPECT_EQ(w.btnCancel->text(), QStringLiteral("Close"));
        return r;
    });
    ScopedMessageAnswerer messages;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(root);  // the error file goes to the working folder
    const bool created = ShowNewCompanyWizard();
    // The working folder and the script source belong to the whole process, so both are put back
    // before any check can end the test.
    QDir::setCurrent(cwd);
    CompanyScriptSource = saved;

    EXPECT_FALSE(created);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to create database for New company")))
        << log.join(QLatin1Char('|')).toStdString();
    // The log has to name the failing script, so a user can report where the creation stopped.
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QStringLiteral("AC_DEFAULTS")))
        << log.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(CompanyListHasCompanies());
    // Both files must be gone, since a database file left behind would make the wizard refuse the
    // same code on the next try.
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/DB_NEW.FDB")));
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/DOC_NEW.FDB")));
    EXPECT_FALSE(QDir(root).entryList({QStringLiteral("Error*.txt")}).isEmpty());
}

TEST_F(WizardTest, PagesRefuseBadInputBeforeAnyDatabaseWork) {
    // OLD is in the list without a database, and DB_DISK.FDB is a file without a list row. Each of
    // the two refusals for a used code can thus come only from its own check.
    writeCompanyList({{QStringLiteral("OLD"), QStringLiteral("Old Co")}});
    QFile(data + QStringLiteral("/DB_DISK.FDB")).open(QIODevice::WriteOnly);
    struct Case {
        QString code, name, email, user, password, confirm;
        QString message;
        // Page 1 is the company page and page 3 the login page, the two on which input is refused
        // here.
        int page;  // the page the wizard stays on
    };
    // Each row breaks one rule and fills the fields before it correctly, so exactly one message is
    // due. "()'" loses all its characters and counts as no name, and a user id of one blank counts
    // as none. Rows refused on page 1 leave the login fields empty because they are never reached.
    const QList<Case> cases = {
        {QString(),
         QStringLiteral("N"),
         QStringLiteral("a@b.cc"),
         {},
         {},
         {},
         QStringLiteral("Enter Company code and proceed."),
         1},
        {QStringLiteral("OLD"),
         QStringLiteral("N"),
         QStringLiteral("a@b.cc"),
         {},
         {},
         {},
         QStringLiteral("Company Code already Exists!\n\rPlease use another code"),
         1},
        {QStringLiteral("DISK"),
         QStringLiteral("N"),
         QStringLiteral("a@b.cc"),
         {},
         {},
         {},
         QStringLiteral("Database already exists with this code!\n\rPlease use another code"),
         1},
        {QStringLiteral("X1"),
         QStringLiteral("()'"),
         QStringLiteral("a@b.cc"),
         {},
         {},
         {},
         QStringLiteral("Enter Company Name and proceed."),
         1},
        {QStringLiteral("X1"),
         QStringLiteral("N"),
         QString(),
         {},
         {},
         {},
         QStringLiteral("Enter Email address and proceed."),
         1},
        {QStringLiteral("X1"),
         QStringLiteral("N"),
         QStringLiteral("not-an-address"),
         {},
         {},
         {},
         QStringLiteral("Enter a valid Email address and proceed."),
         1},
        {QStringLiteral("X1"), QStringLiteral("N"), QStringLiteral("a@b.cc"), QStringLiteral(" "),
         QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("Enter User ID to Logon to the Database"),
         3},
        {QStringLiteral("X1"), QStringLiteral("N"), QStringLiteral("a@b.cc"), QStringLiteral("ADMIN"),
         QString(), QString(), QStringLiteral("Enter a password for the Admin user."), 3},
        {QStringLiteral("X1"), QStringLiteral("N"), QStringLiteral("a@b.cc"), QStringLiteral("ADMIN"),
         QStringLiteral("one"), QStringLiteral("two"),
         QStringLiteral("The password and its confirmation differ."), 3},
    };
    for (const Case &c : cases) {
        // A new form for each case, so no field or page carries over from the one before.
        TCompanyForm w;
        w.FormShow();
        ScopedMessageAnswerer messages;
        w.btnNext->click();
        w.edtCompanyCode->setText(c.code);
        w.edtCompanyName->setText(c.name);
        w.edtEmail->setText(c.email);
        w.btnNext->click();
        // Page 2 is reached only when the company page accepted its input; otherwise further
        // clicks would repeat the refusal and add a second message.
        if (w.pcMain->currentIndex() == 2) {
            w.btnNext->click();
            w.edtUserID->setText(c.user);
            w.edtPassword->setText(c.password);
            w.edtConfirmPassword->setText(c.confirm);
            w.btnNext->click();
        }
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.message.toStdString();
        EXPECT_EQ(w.pcMain->currentIndex(), c.page) << c.message.toStdString();
    }
    // X1 passed the company page in several cases without Finish being pressed, so no file may
    // exist for it.
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/DB_X1.FDB")));
}

// Walked by the keyboard forth and back: Back is live on every page after the welcome and returns one page;
// the texts read right, and the base currencies are those still in use, each with its name.
TEST_F(WizardTest, BackReturnsFromEveryPageAndThePagesReadRight) {
    TCompanyForm w;
    w.FormShow();
    w.show();
    // Keyboard focus belongs to the active window; without this focusWidget() in the loop below
    // could come back empty.
    QApplication::setActiveWindow(&w);
    ScopedMessageAnswerer messages;
    // Space presses the focused button, so the pages are walked as a keyboard user would and not
    // through click().
    const auto pressOn = [](QPushButton *b) {
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Space);
    };
    EXPECT_FALSE(w.btnBack->isEnabled());
    pressOn(w.btnNext);
    w.edtCompanyCode->setText(QStringLiteral("KB1"));
    w.edtCompanyName->setText(QStringLiteral("Keyboard Co"));
    w.edtEmail->setText(QStringLiteral("kb@example.com"));
    // The passwords can be filled in before their page is shown. The user id is left as the form
    // offers it, and the login page must accept it.
    w.edtPassword->setText(QStringLiteral("pw"));
    w.edtConfirmPassword->setText(QStringLiteral("pw"));
    for (int page = 1; page <= 4; ++page) {
        ASSERT_EQ(w.pcMain->currentIndex(), page) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(w.btnBack->isEnabled()) << "page " << page;
        if (page == 3) {  // Enter from the page's last field reaches Next, and Enter there goes on
            w.edtConfirmPassword->setFocus();
            QTest::keyClick(w.edtConfirmPassword, Qt::Key_Return);
            ASSERT_EQ(QApplication::focusWidget(), w.btnNext);
            QTest::keyClick(w.btnNext, Qt::Key_Return);
        } else if (page < 4) {
            pressOn(w.btnNext);
        }
    }
    // Three presses, not four: from the summary the first Back lands on page 2, so page is moved
    // from 3 to 2 to match, and the next two presses reach 1 and 0. Each time the button must read
    // "Next >" again, also after the summary has used it for Finish.
    for (int page = 3; page >= 0; --page) {
        pressOn(w.btnBack);
        if (page == 3)  // from the summary Back goes to the year, as from the login page
            page = 2;
        EXPECT_EQ(w.pcMain->currentIndex(), page);
        EXPECT_EQ(w.btnBack->isEnabled(), page > 0) << "page " << page;
        EXPECT_EQ(w.btnNext->text(), QStringLiteral("Next >"));
    }
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();

    QStringList texts;
    for (QLabel *l : w.findChildren<QLabel *>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Login details"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("User ID is not case sensitive")));
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains(QLatin1String("detaiils")) || t.contains(QLatin1String("in sensitive")))
            << t.toStdString();

    QStringList offered;
    for (int i = 0; i < w.cbBaseCurrency->count(); ++i) {
        offered << w.cbBaseCurrency->itemData(i).toString();
        // The code and the separator, as in "BHD - ", take six characters, so a longer text shows
        // that a name follows.
        EXPECT_GT(w.cbBaseCurrency->itemText(i).size(), 6) << w.cbBaseCurrency->itemText(i).toStdString();
    }
    for (const char *gone : {"CYP", "FRF", "IEP", "DEM"}) EXPECT_FALSE(offered.contains(QLatin1String(gone)));
    EXPECT_TRUE(offered.contains(QStringLiteral("EUR")) && offered.contains(QStringLiteral("BHD")));
    const int bhd = w.cbBaseCurrency->findData(QStringLiteral("BHD"));
    EXPECT_EQ(w.cbBaseCurrency->itemText(bhd), QStringLiteral("BHD - BAHRAINI DINAR"));
}

TEST(NewCompanyPeriods, MonthlyPeriodsFromTheYearsDates) {
    struct Case {
        // Start month and year, end month and year, then the number of periods expected.
        int sm, sy, em, ey, count;
        QDate lastEnd;
    };
    // The count is the span in months with both ends included: April 2024 to March 2025 gives 12 +
    // 3 - 4 + 1 = 12, and January 2024 to June 2025 gives 12 + 6 - 1 + 1 = 18. February 2024 alone
    // is one period ending on the 29th, as it is a leap year.
    for (const Case &c :
         {Case{1, 2026, 12, 2026, 12, QDate(2026, 12, 31)}, Case{4, 2024, 3, 2025, 12, QDate(2025, 3, 31)},
          Case{1, 2024, 6, 2025, 18, QDate(2025, 6, 30)}, Case{2, 2024, 2, 2024, 1, QDate(2024, 2, 29)}}) {
        const QList<NewPeriod> p = GeneratePeriodDates(c.sm, c.sy, c.em, c.ey);
        ASSERT_EQ(p.size(), c.count) << c.sm << "/" << c.sy;
        EXPECT_EQ(p.first().startDate, QDate(c.sy, c.sm, 1));
        EXPECT_EQ(p.last().endDate, c.lastEnd);
        // Every period starts the day after the one before it ends, so no date falls between two
        // periods or into both.
        for (int i = 1; i < p.size(); ++i) EXPECT_EQ(p[i].startDate, p[i - 1].endDate.addDays(1));
    }
    // Lists compare by position, so the order is part of the rule: the tables of both packages
    // come first, then the default rows that go into them. MOLVOA leaves out the two IV scripts.
    EXPECT_EQ(CompanyScriptNames(QStringLiteral("MOLVOI")),
              (QStringList{QStringLiteral("AC"), QStringLiteral("IV"), QStringLiteral("AC_DEFAULTS"),
                           QStringLiteral("IV_DEFAULTS")}));
    EXPECT_EQ(CompanyScriptNames(QStringLiteral("MOLVOA")),
              (QStringList{QStringLiteral("AC"), QStringLiteral("AC_DEFAULTS")}));
}
