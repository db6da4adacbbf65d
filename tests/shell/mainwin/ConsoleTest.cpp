// The SQL console on a real company database: who may open it, what it runs and logs, the INSERT
// script it writes and the databases it may be pointed at.
#include "tests/support/session/MainWindowEnv.h"

#include "platform/ui/MessageDlg.h"
#include "shell/SysQueryForm.h"
#include "shell/core/UserAdmin.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class Console : public MainWindowTest {
protected:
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
    EXPECT_THROW(TSysQueryData(), UMAccessError);
    // An administrator whose sign-in did not check his password is refused as well.
    CurrentUserID = QStringLiteral("ADMIN");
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

    for (const char *statement : {"create table T1 (D date, S varchar(10), N integer)",
                                  "insert into T1 values ('2024-01-05', 'it''s', 7)"}) {
        console.memSQL->setPlainText(QLatin1String(statement));
        console.btnExecute->click();
        EXPECT_FALSE(console.data->cdsResult.Active());
        EXPECT_TRUE(logText().contains(QLatin1String(statement))) << statement;
    }
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -4 AND "
                                                   "TRAN_TYPE = 'SQ'"))
                  .toInt(),
              2);
    console.memSQL->setPlainText(QStringLiteral("select * from T1"));
    console.btnGenerateInsert->click();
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
    console.AskDatabase = [](const QString &) { return QStringLiteral("/tmp/other.fdb"); };
    console.btnSetDatabase->click();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("/tmp/other.fdb is not a company of the company list.")});
    EXPECT_EQ(console.data->DatabasePath(), before);
    console.AskDatabase = [this](const QString &) { return companyCode; };
    messages.clear();
    console.btnSetDatabase->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(console.data->CompanyCode(), companyCode);
}
