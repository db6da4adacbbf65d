// Attachments of a party on a real company database, through the attachment editor and the document list:
// stored under the file's base name, listed, viewed (a PDF in the viewer tab, a document by the desktop,
// anything else only written to the private folder) and deleted; the size limit of the company database.
#include "tests/support/session/MainWindowEnv.h"

#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/Documents.h"
#include "shell/core/GlobalVars.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace {

class Attachments : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        SysWorkstation::setDesktopOpener([this](const QString &path) {
            opened << path;
            return true;
        });
    }
    void TearDown() override {
        SysWorkstation::setDesktopOpener({});
        MainWindowTest::TearDown();
    }
    QString file(const QString &name, qint64 size = 64) {
        const QString path = QDir(root).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return path;
    }
    // Opens the party's attachment editor and runs work on it.
    void withEditor(const std::function<void(TDocumentsForm &)> &work) {
        ScopedDialogAnswerer answer(QStringLiteral("TDocumentsForm"), [&work](QDialog &d) {
            work(static_cast<TDocumentsForm &>(d));
            return d.result();
        });
        ShowPartyDocuments(QStringLiteral("D0001"));
        EXPECT_EQ(answer.count(), 1);
    }
    int rows(const QString &where = QStringLiteral("1 = 1")) {
        return scalarOn(companyCode, QStringLiteral("SELECT COUNT(*) FROM DOCUMENTS WHERE ") + where).toInt();
    }
    QStringList opened;
};

}  // namespace

TEST_F(Attachments, StoredListedViewedAndDeletedOnAParty) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages({mrYes});
    const QString pdf = file(QStringLiteral("scans/Invoice 12.pdf"));
    const QString text = file(QStringLiteral("scans/licence.txt"));
    withEditor([&](TDocumentsForm &f) {
        for (const QString &path : {pdf, text}) {
            f.OpenDialog = [path] { return path; };
            f.btnAdd->click();
        }
        EXPECT_EQ(f.data.cdsDocuments.RecordCount(), 2);
        f.btnClose->click();
    });
    EXPECT_EQ(
        rows(QStringLiteral("AC_CODE = 'D0001' AND ATTACH_FILENAME = 'Invoice 12.pdf' AND ATTACH_NAME = "
                            "'Invoice 12' AND ATTACH_FILEEXT = '.pdf' AND PRODKEY = -1 AND TRAN_CODE = -1")),
        1);
    EXPECT_EQ(rows(QStringLiteral("ATTACH_FILENAME = 'licence.txt' AND REMIND_DAYS = 0")), 1);

    // The PDF opens in a viewer tab titled with its file name; the text file goes to the desktop.
    withEditor([](TDocumentsForm &f) {
        ASSERT_TRUE(
            f.data.cdsDocuments.Locate(QStringLiteral("ATTACH_FILENAME"), QStringLiteral("Invoice 12.pdf")));
        f.ViewClick();
        EXPECT_EQ(f.LastView, TViewResult::PdfViewer);
    });
    ASSERT_TRUE(main->ActiveScreen());
    EXPECT_EQ(main->ActiveScreen()->objectName(), QStringLiteral("TPDFViewerForm"));
    EXPECT_EQ(main->TabCaption(main->cxPgMain->currentIndex()), QStringLiteral("Invoice 12.pdf"));
    withEditor([this](TDocumentsForm &f) {
        ASSERT_TRUE(
            f.data.cdsDocuments.Locate(QStringLiteral("ATTACH_FILENAME"), QStringLiteral("licence.txt")));
        f.ViewClick();
        EXPECT_EQ(f.LastView, TViewResult::Opened);
        EXPECT_EQ(opened, QStringList{f.LastViewPath});
        EXPECT_EQ(QFileInfo(f.LastViewPath).absolutePath(),
                  QFileInfo(PrivateAttachmentFolder()).absoluteFilePath());
    });

    // The list of all attachments shows both.
    TDocumentViewForm list;
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.data.cdsAll.RecordCount(), 2);

    withEditor([](TDocumentsForm &f) {
        ASSERT_TRUE(
            f.data.cdsDocuments.Locate(QStringLiteral("ATTACH_FILENAME"), QStringLiteral("licence.txt")));
        f.btnDelete->click();
        f.btnClose->click();
    });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Delete Record?")});
    EXPECT_EQ(rows(), 1);
}

TEST_F(Attachments, AFileNamedWithAFolderIsKeptUnderItsBaseNameAndNeverRun) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    file(QStringLiteral("x.sh"));
    file(QStringLiteral("scans/other.txt"));
    withEditor([&](TDocumentsForm &f) {
        f.OpenDialog = [this] { return QDir(root).filePath(QStringLiteral("scans/../x.sh")); };
        f.btnAdd->click();
        f.btnClose->click();
    });
    EXPECT_EQ(rows(QStringLiteral("ATTACH_FILENAME = 'x.sh'")), 1);
    // A row written elsewhere with a folder in its name.
    execOn(companyCode, QStringLiteral("UPDATE DOCUMENTS SET ATTACH_FILENAME = '../x.sh'"));
    withEditor([this](TDocumentsForm &f) {
        f.ViewClick();
        EXPECT_EQ(f.LastView, TViewResult::SavedOnly);
        EXPECT_EQ(QFileInfo(f.LastViewPath).fileName(), QStringLiteral("x.sh"));
        EXPECT_EQ(QFileInfo(f.LastViewPath).absolutePath(),
                  QFileInfo(PrivateAttachmentFolder()).absoluteFilePath());
        EXPECT_FALSE(QFileInfo(f.LastViewPath).isExecutable());
    });
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(
        QStringLiteral("This kind of file is not opened by the program.")));
}

TEST_F(Attachments, TheCompanyDatabaseTakesFilesUpToTwoMegabytes) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    const QString big = file(QStringLiteral("big.pdf"), 3 * 1024 * 1024);
    const QString limit = file(QStringLiteral("limit.pdf"), 2097152);
    withEditor([&](TDocumentsForm &f) {
        f.OpenDialog = [big] { return big; };
        f.btnAdd->click();
        f.OpenDialog = [limit] { return limit; };
        f.AttachClick();  // the same row takes the file that fits
        f.btnClose->click();
    });
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("Filesize more than 2 MB not allowed as attachment")});
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(rows(QStringLiteral("ATTACH_FILENAME = 'limit.pdf'")), 1);
}
