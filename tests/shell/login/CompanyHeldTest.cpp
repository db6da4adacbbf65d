// A company kept on this computer, opened by two programs: the second is told, by name, that another
// program holds it and what to do, while the first saves on.
#include "tests/support/session/SessionEnv.h"

#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/Connections.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>

namespace {

class CompanyHeldTest : public LoginEnvTest {
protected:
    void SetUp() override {
        LoginEnvTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(makeCompany(QStringLiteral("TST"), QStringLiteral("Test Co")));
    }
    void TearDown() override {
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(5000);
        }
        LoginEnvTest::TearDown();
    }
    // Another program on this computer saving vouchers into the company, embedded; back once it holds it.
    // It waits before its last voucher until release(), so it holds the company while the test looks,
    // however fast it saves the others.
    void startHolder(int vouchers) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MOLVO_SAVE_CLIENT_LOG"), QStringLiteral("1"));
        holder.setProcessEnvironment(env);
        holder.start(QStringLiteral(MOLVO_SAVE_CLIENT),
                     {CompanyDatabasePath(data, QStringLiteral("TST")), QStringLiteral("1"),
                      QString::number(vouchers), QStringLiteral("--hold-at=%1").arg(vouchers - 1)});
        ASSERT_TRUE(holder.waitForStarted(10000));
        QElapsedTimer waited;
        waited.start();
        while (!output.contains("confirmed ") && waited.elapsed() < 60000 &&
               holder.state() == QProcess::Running) {
            holder.waitForReadyRead(100);
            output += holder.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("confirmed ")) << output.toStdString();
    }
    void signIn() {
        form->setResult(-1);
        form->FormActivate();
        form->FormShow();
        form->UserIDEdit->setText(QStringLiteral("ADMIN"));
        form->PasswordEdit->setText(adminPassword);
        form->OKBBtnClick();
    }
    void release() { holder.write("\n"); }
    int holderSaved() {
        release();
        holder.waitForFinished(120000);
        output += holder.readAllStandardOutput();
        return int(output.count("confirmed "));
    }

    QProcess holder;
    QByteArray output;
};

}  // namespace

TEST_F(CompanyHeldTest, TheSecondProgramIsToldWhoHoldsTheCompanyAndTheFirstSavesOn) {
    ASSERT_NO_FATAL_FAILURE(startHolder(300));
    ScopedMessageAnswerer messages;
    signIn();
    EXPECT_NE(form->result(), QDialog::Accepted);
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.texts().first(), CompanyHeldMessage(QStringLiteral("Test Co")));
    EXPECT_FALSE(messages.texts().first().contains(QStringLiteral("I/O error")));
    EXPECT_EQ(LoginFailures, 0);  // no wrong password
    // Any other use of the company meanwhile is told the same, not the engine's text.
    try {
        DbConnection other;
        other.open(companyParams(QStringLiteral("TST")));
        ADD_FAILURE() << "the company opened beside the other program";
    } catch (const DbError &e) {
        const QString shown = CompanyNameText;
        CompanyNameText = QStringLiteral("Test Co");
        EXPECT_EQ(exceptionText(e), CompanyHeldMessage(QStringLiteral("Test Co")));
        // A screen's own lead-in gives way to the shared words, and stays before any other failure.
        const QString lead = QStringLiteral("The following Database Error occured ");
        EXPECT_EQ(dbErrorText(e, lead), CompanyHeldMessage(QStringLiteral("Test Co")));
        const DbError other(DbError::Kind::Other, QStringLiteral("arithmetic exception"));
        EXPECT_EQ(dbErrorText(other, lead), lead + QStringLiteral("arithmetic exception"));
        CompanyNameText = shown;
    }
    EXPECT_EQ(holderSaved(), 300) << output.toStdString();
    EXPECT_EQ(holder.exitCode(), 0) << output.toStdString() << holder.readAllStandardError().toStdString();

    // The other program closed: the sign-in opens the company.
    messages.clear();
    signIn();
    EXPECT_EQ(form->result(), QDialog::Accepted) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalarOn(QStringLiteral("TST"), QStringLiteral("SELECT COUNT(*) FROM TRANHEAD")).toInt(), 300);
}
