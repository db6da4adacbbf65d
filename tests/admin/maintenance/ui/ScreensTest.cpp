// The backup, restore, year-end and balance screens on a signed-in company, through their buttons and
// messages: what the user sees and what lands in the database.

#include "admin/maintenance/BackupSet.h"
#include "admin/maintenance/BalanceRebuild.h"
#include "admin/maintenance/ui/BackupForm.h"
#include "admin/maintenance/ui/BalanceUpdateForms.h"
#include "admin/maintenance/ui/RestoreForm.h"
#include "admin/maintenance/ui/YearEndForm.h"
#include "platform/db/Database.h"
#include "shell/core/Connections.h"
#include "shell/core/LocalSettings.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

// Drives the wizards and forms by their own widgets, with no main window around them, then reads
// the messages, the log lines and the tables. A ScopedMessageAnswerer holds the replies, so its
// list follows the order in which the screen asks, and it must exist before the click that raises
// the first message. The restore tests call backUp first: rows inserted after that call are
// missing from the archive, which is how a test tells whether a restore took place. InputBox,
// Restart and OpenBrowser are replaced by lambdas, so no prompt, restart or browser interrupts the
// run.
class MaintenanceScreensTest : public SignedInTest {
protected:
    // mkpath also succeeds when the folder is already there, so a test can call this again and
    // again and get the same path.
    QString backupFolder() {
        const QString folder = root + QStringLiteral("/backups");
        QDir().mkpath(folder);
        return folder;
    }
    // The form used in the archive's name: on 19 December 2026 the tests look for
    // TST_20261219.zip.
    QString today() const { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

    // Runs the backup screen into the folder; returns what it said.
    QStringList backUp(const QString &folder, QString *cancelCaption = nullptr) {
        TBackupForm form;
        form.chkReports->setChecked(false);
        // Only the folder part of this path counts. The archive is named from the company code and
        // the date, so no any-name.fbk is expected.
        form.cxmemFileDPath->setText(folder + QStringLiteral("/any-name.fbk"));
        // Two answers are on hand although the runs compared below show one message each; texts()
        // gives what was shown, not what was queued.
        ScopedMessageAnswerer answers({mrOk, mrOk});
        form.bbtnNext->click();
        form.bbtnNext->click();
        // Two clicks lead to the last page, where the same button is captioned Start; the third
        // click therefore runs the backup.
        EXPECT_EQ(form.bbtnNext->text(), QStringLiteral("Start"));
        form.bbtnNext->click();
        // Read before the form goes out of scope. The caption tells a finished run ("Close") from
        // a refused one ("Cancel").
        if (cancelCaption)
            *cancelCaption = form.bbtnCancel->text();
        return answers.texts();
    }
};

TEST_F(MaintenanceScreensTest, BackupWritesTheDatedArchiveAndSaysSo) {
    QString cancel;
    // The caption is checked straight after this call, because the second backup below writes into
    // the same variable.
    const QStringList said = backUp(backupFolder(), &cancel);
    EXPECT_EQ(cancel, QStringLiteral("Close"));
    EXPECT_EQ(
        said,
        QStringList{
            QStringLiteral("Database Backup Finished Successfully\nFiles:- \n  TST_%1.zip").arg(today())});
    EXPECT_TRUE(QFile::exists(backupFolder() + QStringLiteral("/TST_%1.zip").arg(today())));
    // No one has created this folder. The backup refuses it instead of making it, and the button
    // keeps its Cancel caption because nothing was finished.
    EXPECT_EQ(backUp(root + QStringLiteral("/nowhere"), &cancel),
              QStringList{QStringLiteral("Destination path not found.")});
    EXPECT_EQ(cancel, QStringLiteral("Cancel"));
}

// The restore's file chooser opens where the backups are written, never at the root of the disk.
TEST_F(MaintenanceScreensTest, TheRestoreChooserOpensWhereTheBackupsAre) {
    {
        // A form asked before this test writes the Backup setting or names a file, so the folder
        // has to come from a default. The block ends the form before the setting changes.
        TRestoreForm fresh;
        const QString start = fresh.ChooserFolder();
        EXPECT_FALSE(start.isEmpty());
        EXPECT_FALSE(QDir(start).isRoot()) << start.toStdString();
    }
    // The setting holds the path of a whole archive, and the chooser takes its folder. No archive
    // is written under this name here, so the file need not exist.
    WriteLocalSetting(QStringLiteral("Backup"), backupFolder() + QStringLiteral("/TST_20261219.zip"));
    TRestoreForm form;
    form.bbtnNext->click();
    EXPECT_EQ(form.ChooserFolder(), backupFolder());
    // The folder part of this path is "/" itself. Taking it as it stands would open the chooser on
    // the root, so some other folder has to be returned.
    WriteLocalSetting(QStringLiteral("Backup"), QStringLiteral("/TST_20261219.zip"));  // a backup at the root
    EXPECT_FALSE(QDir(form.ChooserFolder()).isRoot());
    // A file named on the form outranks the setting. The folder "elsewhere" is not created, yet it
    // is still returned.
    form.SetBackupFile(root + QStringLiteral("/elsewhere/TST_1.zip"));
    EXPECT_EQ(form.ChooserFolder(), root + QStringLiteral("/elsewhere"));
    // A backup just written, its window not closed: the restore opened next starts where it went.
    const QString other = root + QStringLiteral("/other");
    ASSERT_TRUE(QDir().mkpath(other));
    // value(0) gives an empty string when no message was shown, so a silent run fails here rather
    // than reading past the end of the list.
    ASSERT_TRUE(backUp(other).value(0).startsWith(QStringLiteral("Database Backup Finished Successfully")));
    // A new form on which no file has been set: it can learn of this folder only from what the
    // backup run left behind.
    TRestoreForm next;
    next.bbtnNext->click();
    EXPECT_EQ(next.ChooserFolder(), other);
}

// "Backup to Dropbox" is offered only when the company has its cloud backup enabled; a drive that cannot
// be reached is said in the log and the backup still stands.
TEST_F(MaintenanceScreensTest, TheCloudBoxFollowsTheCompanyAndAnUnreachableDriveKeepsTheBackup) {
    // The key and the secret are filled in from the start, so the enabled flag is all that differs
    // between the two forms.
    exec(QStringLiteral(
        "UPDATE COMPANY SET CLOUD_ENABLED = 0, CLOUD_KEY = 'app-key', CLOUD_SECRET = 'app-secret'"));
    {
        TBackupForm form;
        // isHidden reports the box's own hidden state. isVisible would be false in both cases,
        // because the form itself is not shown.
        EXPECT_TRUE(form.cbDropbox->isHidden());
    }
    exec(QStringLiteral("UPDATE COMPANY SET CLOUD_ENABLED = 1"));
    TBackupForm form;
    ASSERT_FALSE(form.cbDropbox->isHidden());
    // Offering the box does not tick it; the user has to choose the cloud copy.
    EXPECT_FALSE(form.cbDropbox->isChecked());
    form.cbDropbox->setChecked(true);
    // Returning false plays a desktop where no browser opens, so the permission step fails at
    // once, without any network.
    form.OpenBrowser = [](const QUrl &) { return false; };
    form.chkReports->setChecked(false);
    form.cxmemFileDPath->setText(backupFolder() + QStringLiteral("/any-name.fbk"));
    // One answer, for the finishing message. The drive's failure is looked for in the log instead.
    ScopedMessageAnswerer answers({mrOk});
    // Two clicks to reach the last page and a third to start, as in backUp.
    for (int i = 0; i < 3; ++i) form.bbtnNext->click();
    EXPECT_TRUE(answers.texts().value(0).startsWith(QStringLiteral("Database Backup Finished Successfully")))
        << answers.texts().join('|').toStdString();
    const QStringList log = form.LogLines();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Dropbox: No browser could be opened for the service's permission.")))
        << log.join('|').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to connect to Dropbox!"))) << log.join('|').toStdString();
}

TEST_F(MaintenanceScreensTest, RestoreAsksTheCodeUntilRightThenPutsTheBackupBack) {
    // The archive has to be made before the LATE row goes in. The row is then in the database but
    // not in the archive, and a count of 0 at the end proves that the data came from the archive.
    backUp(backupFolder());
    const QString archive = backupFolder() + QStringLiteral("/TST_%1.zip").arg(today());
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('LATE', 'After the backup')"));

    TRestoreForm form;
    // Taken from the same function and date as the screen's own code, so the test does not depend
    // on the day it runs.
    const int code = backup::DailySecurityCode(QDate::currentDate());
    // The prompt takes these in turn, a wrong code and then the day's code. The lambda holds the
    // list by reference, so what one prompt has taken is gone for the next.
    QStringList typed = {QStringLiteral("1"), QString::number(code)};
    form.InputBox = [&typed](const QString &, const QString &) -> std::optional<QString> {
        return typed.takeFirst();
    };
    bool restarted = false;
    // Only notes the request; a real restart would end the test before it could read the restored
    // tables.
    form.Restart = [&restarted]() { restarted = true; };
    form.bbtnNext->click();
    form.SetBackupFile(archive);
    {
        ScopedMessageAnswerer answers({mrOk});
        // The wizard stays on this page while the reason is empty, so the same button is pressed
        // again once it is filled in.
        form.bbtnNext->click();  // no reason yet
        EXPECT_EQ(answers.texts(),
                  QStringList{QStringLiteral("Please enter the reason for database restore")});
    }
    // The blanks on both sides test the trimming: the question and the TRANSLOG remark below both
    // show "disk failed" without them.
    form.cxMemoReason->setPlainText(QStringLiteral("  disk failed  "));
    form.bbtnNext->click();
    // In the order they are used: OK to the security code message that follows the wrong entry,
    // Yes to the question, OK to the finishing message.
    ScopedMessageAnswerer answers({mrOk, mrYes, mrOk});
    form.bbtnNext->click();  // Start
    // An ASSERT, because the checks below index the list up to 2.
    ASSERT_EQ(answers.texts().size(), 3);
    EXPECT_EQ(answers.texts()[0], QStringLiteral("Security Code: %1").arg(code));
    EXPECT_TRUE(answers.texts()[1].startsWith(
        QStringLiteral("Are you sure you want to restore data due to the following "
                       "reason!\nReason: disk failed\n")));
    EXPECT_EQ(answers.texts()[2],
              QStringLiteral("Database Restore Finished Succesfully.\rClick OK to restart application"));
    EXPECT_TRUE(restarted);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DEPTCODE = 'LATE'")).toInt(), 0);
    // This row can't come from the archive, which was made before the restore, so it has to be
    // logged after the data is back. Only the end of the remark is compared; what stands before it
    // is left open.
    EXPECT_TRUE(
        scalar(QStringLiteral("SELECT REMARKS FROM TRANSLOG WHERE TRAN_CODE = -5 AND TRAN_TYPE = 'RES'"))
            .toString()
            .endsWith(QStringLiteral(": Restore: disk failed")));
}

TEST_F(MaintenanceScreensTest, RestoreRefusesAnotherCompanysBackupAndANoLeavesAllAsItWas) {
    backUp(backupFolder());
    // The same archive under another name. As its contents are the company's own, the mismatch can
    // only be found from the XYZ at the front of the file name.
    const QString other = backupFolder() + QStringLiteral("/XYZ_backup.zip");
    QFile::copy(backupFolder() + QStringLiteral("/TST_%1.zip").arg(today()), other);
    // Inserted after the backup, so a restore in either case would remove it; a count of 1 shows
    // that none took place.
    exec(QStringLiteral("INSERT INTO DEPT (DEPTCODE, DEPTNAME) VALUES ('KEEP', 'Stays')"));
    struct Case {
        const char *name;
        QString file;
        QList<int> answers;
        QString first;
    };
    for (const Case &c : {Case{"another company",
                               other,
                               {mrOk},
                               QStringLiteral("Invalid backup file.\rCompany code mismatch.")},
                          Case{"answered No",
                               backupFolder() + QStringLiteral("/TST_%1.zip").arg(today()),
                               {mrNo},
                               QStringLiteral("Are you sure")}}) {
        SCOPED_TRACE(c.name);
        TRestoreForm form;
        // The right code at the first prompt, so no security code message comes before the one
        // under test.
        form.InputBox = [](const QString &, const QString &) -> std::optional<QString> {
            return QString::number(backup::DailySecurityCode(QDate::currentDate()));
        };
        // Neither case may get as far as the restart, so a call here is itself the failure.
        form.Restart = []() { ADD_FAILURE() << "restarted"; };
        form.bbtnNext->click();
        form.SetBackupFile(c.file);
        form.cxMemoReason->setPlainText(QStringLiteral("test"));
        form.bbtnNext->click();
        ScopedMessageAnswerer answers(c.answers);
        form.bbtnNext->click();
        // Exactly one message: the mismatch stops the run before the question is asked, and a No
        // ends it without a further word.
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith(c.first)) << answers.texts()[0].toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM DEPT WHERE DEPTCODE = 'KEEP'")).toInt(), 1);
    }
}

TEST_F(MaintenanceScreensTest, YearEndOpensTheNextYear) {
    TYearEndForm form;
    // The wizard works out the year to open from the last one, so without it the rest of the test
    // has nothing to check.
    ASSERT_TRUE(form.LastFinYr);
    form.bbtnNext->click();
    // Nothing has been typed: December 2027 is the wizard's own proposal for the end of the new
    // year.
    EXPECT_EQ(form.edtEndMonth->value(), 12);
    EXPECT_EQ(form.edtEndYear->value(), 2027);
    form.bbtnNext->click();
    EXPECT_TRUE(form.LogLines().contains(QStringLiteral("New Financial Year..Jan - 2027 - Dec - 2027")));
    // The third click does the writing. The closing line being the last in the log shows that the
    // run got to its end.
    form.bbtnNext->click();
    EXPECT_EQ(form.LogLines().last(), QStringLiteral("******************E N D*************************"));
    EXPECT_TRUE(form.LogLines().contains(QStringLiteral("Updating Settings entries.")));
    // January to December 2027 makes 12 periods, stored under the next year code, 2.
    EXPECT_EQ(scalar(QStringLiteral("SELECT PERIODS FROM FINYEAR WHERE FIN_YR_CODE = 2")).toInt(), 12);
}

// By Enter alone, the wizard as it stands in a tab of the main window: Enter presses the button that
// has the keyboard, goes down the year's fields and on to Next, never back a page, and opens the year.
TEST_F(MaintenanceScreensTest, YearEndByEnterGoesFromTheFieldsOnToNext) {
    TYearEndForm form;
    ASSERT_TRUE(form.LastFinYr);
    form.show();
    form.activateWindow();
    // Qt gives a widget the keyboard only in an active window, so the focus checks below would
    // fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.setFocus();  // as the main window gives a new screen the keyboard
    ASSERT_EQ(QApplication::focusWidget(), form.bbtnNext);
    // Keys go to whichever widget has the focus, not to a named button, so the test goes where a
    // user's key presses would go.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(form.Step(), 1);
    ASSERT_EQ(QApplication::focusWidget(), form.edtEndMonth);
    QStringList stops;
    // From the end month, two presses have to arrive at Next. The names of the stops are kept only
    // for the failure text.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        stops << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(QApplication::focusWidget(), form.bbtnNext) << stops.join(QLatin1Char(' ')).toStdString();
    ScopedMessageAnswerer messages;
    // One press leaves the year's page and the next one writes, like the last two clicks in
    // YearEndOpensTheNextYear.
    for (int press = 0; press < 2; ++press) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form.LogLines().last(), QStringLiteral("******************E N D*************************"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FINYEAR WHERE FIN_YR_CODE = 2")).toInt(), 1);
}

// Escape in the year-end wizard, opened as the Tools entry opens it, on each of its pages: the wizard
// closes as Cancel closes it, nothing is written, and the program goes on (its window was freed while
// the window's own Escape was being handled: SIGSEGV). Escape while the year is being written does
// nothing.
TEST_F(MaintenanceScreensTest, EscapeClosesTheYearEndWizardAsCancelDoes) {
    // Pages 0 to 2 are those reached before anything is written; one more click on the last would
    // open the year.
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // Matches no page, so the check below fails if the timer's code did not get as far as the
        // form.
        int reached = -1;
        // OpenYearEnd blocks while its window is open, so the keys are queued beforehand and run
        // inside the window's own event loop. The captured variables outlive the lambda because
        // the call returns later.
        QTimer::singleShot(0, [&] {
            // The wizard is a child of the modal window, not the window itself, and has to be
            // searched for.
            auto *form = QApplication::activeModalWidget()
                             ? QApplication::activeModalWidget()->findChild<TYearEndForm *>()
                             : nullptr;
            ASSERT_TRUE(form);
            for (int i = 0; i < page; ++i) form->bbtnNext->click();
            reached = form->Step();
            QWidget *keys = QApplication::focusWidget() ? QApplication::focusWidget() : form;
            QTest::keyClick(keys, Qt::Key_Escape);
        });
        OpenYearEnd(125);
        EXPECT_EQ(reached, page);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // The year that was there at the start is still the only one.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FINYEAR")).toInt(), 1);
    }
    // Escape while Cancel is disabled (the work running) leaves the wizard open; Cancel closes it.
    bool stayed = false;
    QTimer::singleShot(0, [&] {
        auto *form = QApplication::activeModalWidget()->findChild<TYearEndForm *>();
        form->bbtnCancel->setEnabled(false);
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
        // Noted here, while the window is still open; by the time OpenYearEnd returns there is
        // nothing left to look at.
        stayed = QApplication::activeModalWidget() && QApplication::activeModalWidget()->isVisible();
        // A disabled button ignores click(), so without this the window would stay open and
        // OpenYearEnd would not return.
        form->bbtnCancel->setEnabled(true);
        form->bbtnCancel->click();
    });
    OpenYearEnd(125);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The backup and the restore, given the keyboard as the main window gives a new screen, have it on Next.
TEST_F(MaintenanceScreensTest, TheBackupAndTheRestoreOpenWithTheKeyboardOnNext) {
    TBackupForm backup;
    TRestoreForm restore;
    // The list type is spelled out because the two pointers have different types and share only
    // the base TWizardForm.
    for (TWizardForm *form : std::initializer_list<TWizardForm *>{&backup, &restore}) {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form)) << form->objectName().toStdString();
        form->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), form->bbtnNext) << form->objectName().toStdString();
        // Takes this form off the screen so that it does not compete with the next one for the
        // active window.
        form->hide();
    }
}

TEST_F(MaintenanceScreensTest, AccountsVerificationRebuildsTheBalances) {
    // The voucher goes straight into the table, so no balance is posted for it. With the stored
    // balance then set to 7, only a rebuild from the vouchers can give the debit of 40.
    exec(QStringLiteral(
        "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, VOUCHER_DATE, AC_CODE, "
        "CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, DISC_AMOUNT, DISC_FC_AMOUNT, TRAN_STATUS) "
        "VALUES (3, 1, 1, 1, '2026-03-01', '12010001', 'USD', 1, 40, 40, 'D', 0, 0, 'A')"));
    exec(
        QStringLiteral("UPDATE ACBALANCE SET CUR_AMOUNT = 7 WHERE AC_CODE = '12010001' AND FIN_YR_CODE = 1"));
    TAcbalUpdateForm form;
    ScopedMessageAnswerer answers({mrOk});
    form.btnExecute2->click();
    EXPECT_EQ(answers.texts(),
              QStringList{QStringLiteral("Accounts balance updation process completed Successfully")});
    EXPECT_DOUBLE_EQ(
        scalar(
            QStringLiteral("SELECT CUR_AMOUNT FROM ACBALANCE WHERE AC_CODE = '12010001' AND FIN_YR_CODE = 1"))
            .toDouble(),
        40);
}

// A step that needs what another workstation's open save is writing waits a moment, then names the company
// and says what to do, with nothing written; once the save is done, the step goes through. The balance
// rebuild and a day of the stock rebuild.
TEST_F(MaintenanceScreensTest, AStepOthersHoldUpNamesTheCompanyAndSaysWhatToDo) {
    // The setting is returned by reference and shared by the whole program. One second keeps the
    // held-up steps short; the last line of the test puts it back to 10 for the tests that follow.
    rebuild::StepLockWaitSec() = 1;
    const QString inUse = CompanyInUseMessage(CurrentCompanyName());
    EXPECT_TRUE(
        inUse.contains(QStringLiteral("Ask everyone to leave the company \"%1\"").arg(CompanyNameText)))
        << inUse.toStdString();
    // The other workstation. It needs a connection of its own, because a transaction is held up by
    // another one's uncommitted rows, not by its own.
    DbConnection other;
    other.open(db().params());
    // Writes the voucher and leaves the transaction open; the caller decides when the hold ends,
    // by rollback or by commit.
    const auto holdLedger = [&other](DbTransaction &save) {
        DbStatement(
            save, QStringLiteral("INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, VOUCHER_NO, "
                                 "VOUCHER_DATE, AC_CODE, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DR_CR, "
                                 "DISC_AMOUNT, DISC_FC_AMOUNT, TRAN_STATUS) VALUES (3, 1, 1, 1, "
                                 "'2026-03-01', '12010001', 'USD', 1, 40, 40, 'D', 0, 0, 'A')"))
            .execute();
    };
    {
        DbTransaction save(other);
        holdLedger(save);
        TAcbalUpdateForm form;
        {
            ScopedMessageAnswerer answers({mrOk});
            form.btnExecute2->click();
            EXPECT_EQ(answers.texts(), QStringList{inUse});
        }
        // Takes away both the hold and the voucher, so the same form can now finish and the same
        // voucher number can be used again below.
        save.rollback();
        ScopedMessageAnswerer answers({mrOk});
        form.btnExecute2->click();
        EXPECT_EQ(answers.texts(),
                  QStringList{QStringLiteral("Accounts balance updation process completed Successfully")});
    }
    TIVBalUpdateForm form;
    form.FormShow();
    form.cbDay->setChecked(true);
    form.edtFromDate->setDate(QDate(2026, 3, 4));
    form.edtToDate->setDate(QDate(2026, 3, 4));
    DbTransaction save(other);
    holdLedger(save);
    {
        ScopedMessageAnswerer answers({mrOk});
        form.btnExecute->click();
        ASSERT_EQ(answers.texts().size(), 1);
        EXPECT_TRUE(answers.texts()[0].startsWith(QStringLiteral("The rebuild did not finish.\n")));
        // The name of the step stands between the two compared parts and is left open; the end has
        // to be the same in-use message as for the balances.
        EXPECT_TRUE(answers.texts()[0].endsWith(QStringLiteral(" failed: ") + inUse))
            << answers.texts()[0].toStdString();
    }
    EXPECT_EQ(form.lblStatus->text(), QStringLiteral("-- NOT FINISHED --"));
    // This time the save is kept, so the rebuild also goes through once the other side's voucher
    // has really arrived.
    save.commit();
    ScopedMessageAnswerer answers;
    form.btnExecute->click();
    // The day-by-day run ends with two blanks before the dashes, the run by periods with one; the
    // text is compared exactly.
    EXPECT_EQ(form.lblStatus->text(), QStringLiteral("-- DONE  --"));
    rebuild::StepLockWaitSec() = 10;
}

TEST_F(MaintenanceScreensTest, ADayByDayStockRunOverAReversedRangeIsRefusedNotReportedDone) {
    TIVBalUpdateForm form;
    form.FormShow();
    form.cbDay->setChecked(true);
    // The 5th to the 4th holds no day at all. A loop over the days would do nothing and still come
    // to its end, so the range has to be refused before the run starts.
    form.edtFromDate->setDate(QDate(2026, 3, 5));
    form.edtToDate->setDate(QDate(2026, 3, 4));
    {
        ScopedMessageAnswerer answers({mrOk});
        form.btnExecute->click();
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("From date should be less than To date!")});
    }
    EXPECT_NE(form.lblStatus->text(), QStringLiteral("-- DONE  --"));
    // The button stays usable so that the dates can be corrected and the run started again on the
    // same form.
    EXPECT_TRUE(form.btnExecute->isEnabled());
    // one day is a range
    form.edtToDate->setDate(QDate(2026, 3, 5));
    ScopedMessageAnswerer none;
    form.btnExecute->click();
    EXPECT_TRUE(none.texts().isEmpty());
    EXPECT_EQ(form.lblStatus->text(), QStringLiteral("-- DONE  --"));
}

// A step that fails ends the rebuild: it is named with the database's message, nothing after it is reported
// done, and no finished rebuild is logged. The next run, with nothing failing, finishes.
TEST_F(MaintenanceScreensTest, AFailedStockRebuildStepEndsTheRunAndSaysItDidNotFinish) {
    // Counts the logged rebuilds afresh at each call: 0 after the failed run, 1 after the one that
    // finishes.
    const auto ivbRows = [this]() {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_TYPE = 'IVB'")).toInt();
    };
    TIVBalUpdateForm form;
    form.FormShow();
    // More than one period is needed, so that the failing step has work after it that must not be
    // reported done.
    ASSERT_GT(form.lstPeriods->count(), 1);
    form.cxCBSelect->click();
    {
        // The fault meets the next statement that names this procedure. clear() follows the click
        // so that no leftover fault reaches a later run.
        DbFaults::failNextExecuteOf(QStringLiteral("PROC_RECALCSTOCK"), 1, QStringLiteral("lock conflict"));
        // Yes to the question before the run by periods, OK to the failure. The day-by-day run
        // below asks no question and needs the OK alone.
        ScopedMessageAnswerer answers({mrYes, mrOk});
        form.btnExecute->click();
        DbFaults::clear();
        ASSERT_EQ(answers.texts().size(), 2);
        EXPECT_EQ(answers.texts()[1],
                  QStringLiteral("The rebuild did not finish.\nRecalculating Stock failed: lock conflict"));
    }
    EXPECT_EQ(form.lblStatus->text(), QStringLiteral("-- NOT FINISHED --"));
    EXPECT_EQ(form.lblStatus2->text(), QStringLiteral("Recalculating Stock failed: lock conflict"));
    EXPECT_EQ(ivbRows(), 0);
    EXPECT_TRUE(form.btnExecute->isEnabled());
    {
        ScopedMessageAnswerer answers({mrYes});
        form.btnExecute->click();
        // The question is the only message: a run that succeeds says so in the label and not in a
        // box.
        EXPECT_EQ(answers.texts().size(), 1);
    }
    EXPECT_EQ(form.lblStatus->text(), QStringLiteral("-- DONE --"));
    // The failure text of the run before has to go, or it would stand beside the new result.
    EXPECT_TRUE(form.lblStatus2->text().isEmpty());
    EXPECT_EQ(ivbRows(), 1);

    // day by day, and the recalculations of the second tab
    form.cbDay->setChecked(true);
    // Three days, yet one message: the run ends at the first failure instead of failing again on
    // the 5th and the 6th.
    form.edtFromDate->setDate(QDate(2026, 3, 4));
    form.edtToDate->setDate(QDate(2026, 3, 6));
    {
        DbFaults::failNextExecuteOf(QStringLiteral("PROC_RECALCSTOCK"), 1, QStringLiteral("lock conflict"));
        ScopedMessageAnswerer answers({mrOk});
        form.btnExecute->click();
        DbFaults::clear();
        EXPECT_EQ(answers.texts().size(), 1);
    }
    EXPECT_EQ(form.lblStatus->text(), QStringLiteral("-- NOT FINISHED --"));
    EXPECT_TRUE(form.lblStatus2->text().endsWith(QStringLiteral(" failed: lock conflict")));
    // Two recalculations are ticked and one is made to fail; the single message names that one and
    // nothing is said of the other.
    form.chkAssemblyCost->setChecked(true);
    form.chkReserved->setChecked(true);
    DbFaults::failNextExecuteOf(QStringLiteral("PROC_UPDATE_ASSEMBLY_COST"), 1, QStringLiteral("no space"));
    ScopedMessageAnswerer answers({mrOk});
    form.btnRecalc->click();
    DbFaults::clear();
    EXPECT_EQ(
        answers.texts(),
        QStringList{QStringLiteral("The rebuild did not finish.\nUpdating Assembly Cost failed: no space")});
    EXPECT_TRUE(form.btnRecalc->isEnabled());
}

}  // namespace
