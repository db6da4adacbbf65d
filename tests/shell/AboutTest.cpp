// The release notes of the edition from the shared Updates folder, as the about box and the start-up
// show them.
#include "platform/office/Rtf.h"
#include "platform/ui/MessageDlg.h"
#include "shell/About.h"
#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

// SharedFolder and CurrentProgCode are globals that must be set before a form is built, because
// the page and its text are checked straight after construction with no call in between.
TEST(ReleaseNotes, TheEditionsFileOnItsPageAndNothingWithoutIt) {
    QTemporaryDir dir;
    SharedFolder = dir.path();
    QDir().mkpath(dir.filePath(QStringLiteral("Updates")));
    CurrentProgCode = QStringLiteral("MOLVOI");
    ScopedMessageAnswerer messages;
    {
        TReleaseNotesForm missing;
        // The page follows the edition code alone, so it is chosen even while the Updates folder
        // holds no notes.
        EXPECT_EQ(missing.cxPageControl1->currentWidget(), missing.reInventory);
        EXPECT_TRUE(missing.reInventory->toPlainText().isEmpty());
    }
    RtfWriter notes;
    notes.beginParagraph();
    notes.addText(QStringLiteral("Version 7.0.4: Profit & Loss by department"));
    notes.endParagraph();
    notes.save(dir.filePath(QStringLiteral("Updates/Molvo Pellory Release Notes.rtf")));
    TReleaseNotesForm shown;
    EXPECT_TRUE(shown.reInventory->toPlainText().contains(QStringLiteral("Profit & Loss by department")));
    EXPECT_TRUE(shown.reAccounts->toPlainText().isEmpty());
    // Covers both forms built so far: the missing file must stay silent too, not just the one that
    // was found.
    EXPECT_TRUE(messages.messages().isEmpty());
    CurrentProgCode = QStringLiteral("MOLVOA");
    TReleaseNotesForm accounts;  // another edition: its own page and file
    EXPECT_EQ(accounts.cxPageControl1->currentWidget(), accounts.reAccounts);
    EXPECT_TRUE(accounts.reAccounts->toPlainText().isEmpty());
    // The global outlives this test, so the code goes back to the value used at the top.
    CurrentProgCode = QStringLiteral("MOLVOI");
}
