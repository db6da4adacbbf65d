// The customers' balance list as a bookkeeper runs it on the statement screen: ALPHA LLC owes 5,000 (an
// invoice) and BETA LLC is owed 200 (a credit note), so the customers together owe 5,000 - 200 = 4,800,
// a debit. The totals on the screen and in its printouts read so, and the list is mailed from its preview
// through the user's SMTP server on loopback and read back from the mail.
#include "tests/reports/finance/FinanceFixture.h"

#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "reports/finance/Statement.h"
#include "shell/UMPassword.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"
#include "shell/uSMTPMailer.h"
#include "tests/support/LoopbackSmtp.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace fin;

namespace {

const QString kAlpha = QStringLiteral("12010001"), kBeta = QStringLiteral("12010002");

class BalanceListTest : public FinanceScreenTest {
protected:
    static void SetUpTestSuite() { server_ = new LoopbackSmtp; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void writeLedger() override {
        DbTransaction tr(db());
        addAccount(tr, kAlpha, QStringLiteral("ALPHA LLC"), false);
        addAccount(tr, kBeta, QStringLiteral("BETA LLC"), false);
        postVoucher(tr, {.tranCode = 1,
                         .voucherDate = QDate(2026, 3, 2),
                         .acCode = kAlpha,
                         .amount = 5000,
                         .drCr = "D",
                         .lines = {{kSales, 5000, "C"}}});
        postVoucher(tr, {.tranCode = 11,
                         .voucherDate = QDate(2026, 3, 9),
                         .acCode = kBeta,
                         .amount = 200,
                         .drCr = "C",
                         .lines = {{kSales, 200, "D"}}});
        tr.commit();
        WorkingDate = QDate(2026, 3, 31);
    }
    std::unique_ptr<TStatementForm> open() {
        auto s = std::make_unique<TStatementForm>();
        s->setProperty("Hint", QStringLiteral("R"));
        s->resize(1366, 768);
        s->show();
        return s;
    }
    static QString footer(DataGrid *grid, const char *field) {
        auto *l = grid->findChild<QLabel *>(QStringLiteral("footer_") + QLatin1String(field));
        return l ? l->text() : QStringLiteral("<no footer>");
    }
    // The preview in front, as the last tab of the page control.
    template <class Form>
    Form *previewInFront() {
        QWidget *tab = tabs->currentWidget();
        return tab ? tab->findChild<Form *>() : nullptr;
    }
    static inline LoopbackSmtp *server_ = nullptr;
};

}  // namespace

// The list's own total and the printout of the list take the customers' signed balances with the side
// the rows show: 4,800.000 D, where the sizes were added up to "(5,200.000)".
TEST_F(BalanceListTest, TheTotalIsTheSignedBalanceWithItsSide) {
    auto s = open();
    DataGrid *list = s->cxgrdAcListDBTableView;
    ASSERT_EQ(list->model()->dataRowCount(), 2);
    EXPECT_EQ(footer(list, "ACURBAL").toStdString(), "4,800.000 D");

    // "Balance List (current balance)": the list as shown, its total printed under it.
    QTest::mouseClick(s->cxRgRptType->button(TStatementForm::kBalanceCurrent), Qt::LeftButton);
    QTest::mouseClick(s->cxbtnExecute, Qt::LeftButton);
    auto *grid = previewInFront<TdxPrintPreviewForm>();
    ASSERT_TRUE(grid);
    const QString gridPdf = QDir(UserDocumentsFolder).filePath(QStringLiteral("balance-list.pdf"));
    grid->PSPreviewWindow->exportTo(ReportDevice::Pdf, gridPdf);
    const QString printed = pdfText(gridPdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("4,800.000 D"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("5,200"))) << printed.toStdString();

    // "Balance List (as on date)": the rows and their total in one form on the screen.
    QTest::mouseClick(s->cxRgRptType->button(TStatementForm::kBalanceAsOn), Qt::LeftButton);
    QTest::mouseClick(s->cxbtnExecute, Qt::LeftButton);
    DataGrid *asOn = s->cxgrdBalanceList;
    ASSERT_EQ(asOn->model()->dataRowCount(), 2);
    EXPECT_EQ(footer(asOn, "BALANCE").toStdString(), "4,800.000 D");
    QStringList rows;
    for (int r = 0; r < 2; ++r)
        rows << asOn->model()
                    ->index(r, asOn->model()->columnOfField(QStringLiteral("BALANCE")))
                    .data()
                    .toString();
    EXPECT_EQ(rows.join('|').toStdString(), "5,000.000 D|200.000 C");
}

// E-mail in the list's preview with "Via SMTP" chosen: the message is shown first, the address typed, Send;
// the mail reaches the server with the list as its PDF, the copy written for it was the user's alone and
// is gone once sent, and the mail is logged.
TEST_F(BalanceListTest, MailedFromThePreviewThroughTheUsersSmtpServer) {
    LoopbackSmtp &smtp = *server_;
    ASSERT_GT(smtp.port(), 0);
    SessionUser = TSessionUser();
    SessionUser.MAILSERVER = QStringLiteral("127.0.0.1");
    SessionUser.MAILSERVER_PORT = smtp.port();
    SessionUser.LOGONUSING = QStringLiteral("mailer");
    SessionUser.LOGONPASSWORD = QStringLiteral("letmein");
    SessionUser.EMAILADDRESS = QStringLiteral("accounts@example.invalid");
    SessionUser.USERNAME = QStringLiteral("Accounts");
    SessionUser.USE_MAILCLIENT = QStringLiteral("N");  // "Via SMTP"
    MailSettings.Loaded = true;
    MailSettings.TrustedCertificateFile = smtp.certificate();

    auto s = open();
    QTest::mouseClick(s->cxRgRptType->button(TStatementForm::kBalanceAsOn), Qt::LeftButton);
    QTest::mouseClick(s->cxbtnExecute, Qt::LeftButton);
    auto *preview = previewInFront<ReportPreview>();
    ASSERT_TRUE(preview);
    QAction *mail = nullptr;
    for (QAction *a : preview->findChild<QToolBar *>()->actions())
        if (a->text() == QLatin1String("E-mail"))
            mail = a;
    ASSERT_TRUE(mail && mail->isEnabled());

    QString copy, subject;
    QFile::Permissions folderRights, fileRights;
    ScopedDialogAnswerer compose(QStringLiteral("ComposeMailForm"), [&](QDialog &d) {
        d.show();
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        subject = d.findChild<QLineEdit *>(QStringLiteral("edtSubject"))->text();
        const QString name = d.findChild<QLabel *>(QStringLiteral("lblAttachment"))->text();
        for (const QFileInfo &f :
             QDir(QDir::tempPath()).entryInfoList({QStringLiteral("molvo-mail-*")}, QDir::Dirs))
            if (QFileInfo::exists(QDir(f.filePath()).filePath(name))) {
                copy = QDir(f.filePath()).filePath(name);
                folderRights = f.permissions();
                fileRights = QFileInfo(copy).permissions();
            }
        // Send without an address is refused; the address typed where the keyboard is, Enter sends.
        ScopedMessageAnswerer refused;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(refused.texts().join('|').toStdString(), "Enter the address the mail goes to.");
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Owner <owner@example.invalid>"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return d.result();
    });
    const QStringList before = smtp.messages();
    QWidget *button = preview->findChild<QToolBar *>()->widgetForAction(mail);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(compose.count(), 1);
    EXPECT_EQ(subject.toStdString(), "Balance List - Receivables");

    ASSERT_FALSE(copy.isEmpty()) << "no private copy of the report under " << QDir::tempPath().toStdString();
    EXPECT_EQ(folderRights, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(fileRights, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(QFile::exists(copy));  // gone once sent

    const QStringList mailed = smtp.messages().mid(before.size());
    ASSERT_EQ(mailed.size(), 1);
    const QString headers = smtp.headers(mailed[0]);
    EXPECT_TRUE(headers.contains(QStringLiteral("owner@example.invalid"))) << headers.toStdString();
    EXPECT_TRUE(headers.contains(QStringLiteral("Subject: Balance List - Receivables")))
        << headers.toStdString();
    const auto parts = smtp.attachments(mailed[0]);
    ASSERT_EQ(parts.size(), 1);
    EXPECT_TRUE(parts[0].first.endsWith(QStringLiteral(".pdf"))) << parts[0].first.toStdString();
    const QString text = parts[0].second;
    for (const char *want :
         {"BALANCE LIST - RECEIVABLES", "ALPHA LLC", "5,000.000", "BETA LLC", "(200.000)", "4,800.000"})
        EXPECT_TRUE(text.contains(QLatin1String(want))) << want << " in " << text.toStdString();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT SENT_TO || '|' || STATUS FROM EMAIL_SENTLOG")).toString().toStdString(),
        "Owner <owner@example.invalid>|SEND");
}
