/*
 * Runs the synchronisation on request and shows its log. The memo holds the working copy of that
 * log: FormShow fills it from LogFile, btnSyncClick puts new entries on top, and cxbtnCloseClick
 * writes it back. Entries of a run thus reach the file only when the Close button is used.
 */
#include "admin/maintenance/ui/SyncForm.h"

#include "admin/maintenance/SyncData.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Files.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionState.h"

#include <QDateTime>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

TSyncForm::TSyncForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TSyncForm"));
    setWindowTitle(QStringLiteral("Sync"));
    LogFile = SysFiles::joinPath(SysFiles::programFolder(), QStringLiteral("SyncLog.txt"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Synchronise Data"), this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    title->setFont(bold);
    titles->addWidget(title);
    titles->addWidget(new QLabel(
        QStringLiteral("This option is to Synchronise data between branch companies / locations"), this));
    top->addWidget(picture);
    top->addLayout(titles, 1);
    layout->addLayout(top);
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setReadOnly(true);
    cxMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Each line of the memo is one line of the log file, so long entries scroll sideways instead
    // of wrapping.
    cxMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(cxMemo1, 1);
    auto *buttons = new QHBoxLayout;
    btnSync = new QPushButton(QStringLiteral("Synchronise"), this);
    btnSync->setObjectName(QStringLiteral("btnSync"));
    cxbtnClose = new QPushButton(QStringLiteral("&Close"), this);
    cxbtnClose->setObjectName(QStringLiteral("cxbtnClose"));
    buttons->addStretch();
    buttons->addWidget(btnSync);
    buttons->addWidget(cxbtnClose);
    layout->addLayout(buttons);
    connect(btnSync, &QPushButton::clicked, this, [this] { btnSyncClick(); });
    connect(cxbtnClose, &QPushButton::clicked, this, [this] { cxbtnCloseClick(); });
}

void TSyncForm::FirstShow() {
    FormShow();
}

void TSyncForm::FormShow() {
    cxMemo1->setPlainText(TSyncLog::Load(LogFile).join(QLatin1Char('\n')));
}

void TSyncForm::btnSyncClick() {
    // Disabled for the length of the run so that a second one cannot be started from the button;
    // both the error path and the normal end enable it again.
    btnSync->setEnabled(false);
    // Puts each entry at the top to keep the newest first. Adding A to a memo holding B gives A, a
    // line break, B; an empty memo gets no line break, which would leave a blank last line.
    const auto addEntry = [this](const QString &text) {
        QTextCursor c(cxMemo1->document());
        c.movePosition(QTextCursor::Start);
        const bool empty = cxMemo1->document()->isEmpty();
        c.insertText(TSyncLog::Entry(text, QDateTime::currentDateTime()) +
                     (empty ? QString() : QStringLiteral("\n")));
    };
    try {
        // Declared inside the try block, so it is destroyed before the handler shows its message.
        // Entries added before an error stay in the memo.
        WaitCursor wait;
        RunSynchronise(AcctDataConnection().params().database, SyncFolder, CurrentBranchCode, addEntry);
    } catch (const std::exception &e) {
        btnSync->setEnabled(true);
        MessageDlg(exceptionText(e), mtError, mbOK);
        return;
    }
    btnSync->setEnabled(true);
}

void TSyncForm::cxbtnCloseClick() {
    QStringList lines = cxMemo1->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text gives one empty string, not an empty list; without this an empty
    // memo would be saved as a blank entry.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    // A failed save is reported but does not keep the form open: it closes either way, and the
    // entries not yet written are gone.
    try {
        TSyncLog::Save(LogFile, lines);
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtError, mbOK);
    }
    close();
}
