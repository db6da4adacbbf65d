// The SQL console on a real company database: who may open it, what it runs and logs, the INSERT
// script it writes and the databases it may be pointed at.
#include "tests/support/session/MainWindowEnv.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDlg.h"
#include "shell/SysQueryForm.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionState.h"
#include "shell/core/UserAdmin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Each test signs in through the main window, then drives a form as a user would: text is set, a
// button is clicked, and the outcome is read back. Outcomes come from the form's own data object,
// the console log file, the TRANSLOG rows of the company database and the texts gathered by a
// ScopedMessageAnswerer. Steps within a test build on each other, so their order matters: T1 has
// to exist before a row goes in, and the row before its script is generated. Message lists are
// compared whole, so a stray message from an earlier step also fails the comparison.
class Console : public MainWindowTest {
protected:
    // Reads the whole file again on each call, so text logged since the last call is seen. A log
    // that cannot be opened gives an empty string, which makes the contains() checks fail instead
    // of stopping the program.
    static QString logText() {
        QFile f(ConsoleLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

}  // namespace

TEST_F(Console, RefusesAUserWhoIsNotAnAdministrator) {
    addUser(companyCode, QStringLiteral("CLERK"), QStringLiteral("clerk pw"), QStringLiteral("CLERKS"),
            {QStringLiteral("AC"), QStringLiteral("IV"), QStringLiteral("E")});
    ASSERT_TRUE(signIn(QStringLiteral("CLERK"), QStringLiteral("clerk pw")));
    ScopedMessageAnswerer messages;
    EXPECT_EQ(main->CreateForm(QStringLiteral("TSysQueryForm"), main.get(), QString()), nullptr);
    EXPECT_EQ(messages.texts(), QStringList{AdministratorOnlyMessage});
    // Building the data object directly shows that the refusal sits in its constructor too, not
    // only on the path through CreateForm, which reports by message and a null result.
    EXPECT_THROW(TSysQueryData(), UMAccessError);
    // An administrator whose sign-in did not check his password is refused as well.
    CurrentUserID = QStringLiteral("ADMIN");
    // The globals are overwritten by hand, without a second sign-in; the guard has to read them
    // afresh each time a data object is built.
    SignInPasswordChecked = false;
    EXPECT_THROW(TSysQueryData(), UMAccessError);
}

TEST_F(Console, RunsAndLogsWhatTheAdministratorTypes) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    TSysQueryForm console;
    struct Case {
        const char *text;
        TConsoleCommand kind;
    };
    // The first two rows differ only in letter case and must give the same kind.
    const Case cases[] = {
        {"select * from company", TConsoleCommand::Select},
        {"SELECT * FROM COMPANY", TConsoleCommand::Select},
        {"select 1 as LAST_UPDATE from rdb$database", TConsoleCommand::Statement},  // "update" in a name
        {"commit work please", TConsoleCommand::Nothing},
    };
    for (const Case &c : cases) EXPECT_EQ(ClassifyConsoleText(QLatin1String(c.text)), c.kind) << c.text;
    console.memSQL->setPlainText(QStringLiteral("select * from company"));
    console.btnExecute->click();
    EXPECT_TRUE(console.data->cdsResult.Active());
    EXPECT_EQ(console.data->cdsResult.RecordCount(), 1);

    // The doubled quote is SQL's escape: the stored value is it's, with one apostrophe.
    for (const char *statement : {"create table T1 (D date, S varchar(10), N integer)",
                                  "insert into T1 values ('2024-01-05', 'it''s', 7)"}) {
        console.memSQL->setPlainText(QLatin1String(statement));
        console.btnExecute->click();
        // The select above left the result set open; running a statement must close it, or old
        // rows would stay on view.
        EXPECT_FALSE(console.data->cdsResult.Active());
        EXPECT_TRUE(logText().contains(QLatin1String(statement))) << statement;
    }
    // One select and two statements have run by now, so a count of 2 means the select adds no row
    // of this kind.
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -4 AND "
                                                   "TRAN_TYPE = 'SQ'"))
                  .toInt(),
              2);
    console.memSQL->setPlainText(QStringLiteral("select * from T1"));
    // Execute is not clicked first: the script is made from the query text itself.
    console.btnGenerateInsert->click();
    // The match is exact, spaces and line ends included. The date 2024-01-05 comes out as
    // '2024-Jan-05', the apostrophe is doubled again, and the number 7 stays unquoted.
    EXPECT_EQ(console.memScript->toPlainText(),
              QStringLiteral("INSERT INTO T1 (D , S , N ) \n     VALUES ('2024-Jan-05' , 'it''s' , 7 ); \n"));

    console.memSQL->setPlainText(QStringLiteral("select * from NO_SUCH_TABLE"));
    console.btnExecute->click();
    EXPECT_EQ(messages.texts(), QStringList{ConsoleErrorMessage});
    EXPECT_TRUE(messages.messages().size() == 1);
}

TEST_F(Console, PointsOnlyAtACompanyOfTheList) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    TSysQueryForm console;
    const QString before = console.data->DatabasePath();
    // AskDatabase is a replaceable hook, so the test supplies the answer itself.
    console.AskDatabase = [](const QString &) { return QStringLiteral("/tmp/other.fdb"); };
    console.btnSetDatabase->click();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("/tmp/other.fdb is not a company of the company list.")});
    EXPECT_EQ(console.data->DatabasePath(), before);
    // This time the answer is a bare company code instead of a file path, and it is accepted.
    console.AskDatabase = [this](const QString &) { return companyCode; };
    messages.clear();
    console.btnSetDatabase->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(console.data->CompanyCode(), companyCode);
}

// The maintenance screen's upgrade scripts: a row added and typed on the search page's form is saved back
// into Upgrade.cds; Save is live only while a row is being edited, Add and Delete only while none is.
TEST_F(Console, TheMaintenanceScreenKeepsTheUpgradeScriptsFile) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    DataSet &scripts = loginMod->cdsUpgradeScript;
    const auto field = [&scripts](const char *name) {
        return scripts.FieldByName(QLatin1String(name)).AsString();
    };
    // The list has to be set up before Append can add the first row.
    loginMod->CreateUpgradeScriptList();
    scripts.Append();
    scripts.FieldByName(QStringLiteral("PkgCode")).SetAsString(QStringLiteral("AC"));
    scripts.FieldByName(QStringLiteral("Version")).SetAsString(QStringLiteral("7001"));
    scripts.FieldByName(QStringLiteral("UpgradeScript"))
        .SetAsString(QStringLiteral("select 1 from rdb$database"));
    scripts.Post();
    // The folder may not exist yet, and the save below needs it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(UpgradeScriptPath()).path())) << UpgradeScriptPath().toStdString();
    scripts.SaveToFile(UpgradeScriptPath());
    {
        // The form lives in its own block, so it is gone before the file is read back.
        TUpgradeScriptForm form;
        form.show();
        // Gives one digit each for Add, Delete and Save: "110" means Add and Delete are enabled
        // and Save is not.
        const auto buttons = [&form] {
            return QString::fromLatin1("%1%2%3")
                .arg(form.btnAdd->isEnabled())
                .arg(form.btnDelete->isEnabled())
                .arg(form.btnSave->isEnabled());
        };
        EXPECT_EQ(buttons(), QStringLiteral("110"));
        form.btnAdd->click();
        EXPECT_EQ(buttons(), QStringLiteral("001"));
        const auto type = [&form](const char *name, const QString &text) {
            auto *edit = form.findChild<DBTextEdit *>(QLatin1String(name));
            // A failed ASSERT leaves only this lambda, not the test; it also requires the lambda
            // to return void.
            ASSERT_TRUE(edit) << name;
            edit->setFocus();
            QTest::keyClicks(edit, text);
            QTest::keyClick(edit, Qt::Key_Return);
        };
        type("edtSearchPkgCode", QStringLiteral("IV"));
        type("edtSearchVersion", QStringLiteral("7002"));
        form.btnSave->click();
        EXPECT_EQ(buttons(), QStringLiteral("110"));
        if (auto *pages = form.findChild<QTabWidget *>())
            pages->setCurrentIndex(2);
        form.resize(1366, 768);
        picture(form, QStringLiteral("maintenance_search_page.png"));
        form.btnClose->click();
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    // Closing and loading again makes the checks below read what reached the disk, not rows still
    // in memory.
    scripts.Close();
    scripts.LoadFromFile(UpgradeScriptPath());
    // One row was seeded and one typed, so 2 shows that the save kept the older row.
    ASSERT_EQ(scripts.RecordCount(), 2);
    scripts.Last();
    EXPECT_EQ(field("PkgCode"), QStringLiteral("IV"));
    EXPECT_EQ(field("Version"), QStringLiteral("7002"));
    // No step here sets ID, so the second row must have been numbered 2 by itself.
    EXPECT_EQ(field("ID"), QStringLiteral("2"));
}
