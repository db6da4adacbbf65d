// Attachments of a party on a real company database, through the attachment editor and the document list:
// stored under the file's base name, listed, viewed (a PDF in the viewer tab, a document by the desktop,
// anything else only written to the private folder) and deleted; the size limit of the company database.
#include "tests/support/session/MainWindowEnv.h"

#include "platform/sys/Workstation.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/Documents.h"
#include "shell/core/Attachments.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>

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
        DocDatabaseEnabled = false;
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

// The user to remind is chosen from the members of the row's group; the group list offers every group.
TEST_F(Attachments, TheUserOfARowIsChosenFromTheMembersOfItsGroup) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages;
    for (const char *user : {"ALI", "BEN", "CARL"})
        execOn(companyCode,
               QStringLiteral("INSERT INTO USERS (USERID, USERNAME, UPASSWORD) VALUES ('%1', '%1', '-')")
                   .arg(QLatin1String(user)));
    execOn(companyCode, QStringLiteral("INSERT INTO GROUPMAS (PKGCODE, GROUPID, GROUPNAME) VALUES "
                                       "('AC', 'STORE', 'Store')"));
    for (const char *member : {"BEN", "ALI"})
        execOn(companyCode, QStringLiteral("INSERT INTO GROUPDET (PKGCODE, GROUPID, USERID) VALUES "
                                           "('AC', 'STORE', '%1')")
                                .arg(QLatin1String(member)));
    const QString pdf = file(QStringLiteral("permit.pdf"));
    withEditor([&](TDocumentsForm &f) {
        f.OpenDialog = [pdf] { return pdf; };
        f.btnAdd->click();
        DataGrid *g = f.grdDocuments;
        // What the User cell's editor offers while the row has the group.
        const auto offered = [&](const QString &group) {
            DataSet &ds = f.data.cdsDocuments;
            if (!ds.IsEditing())
                ds.Edit();
            ds.FieldByName(QStringLiteral("GROUPID")).SetAsString(group);
            QApplication::processEvents();
            const QModelIndex at =
                g->view()->model()->index(0, g->model()->columnOfField(QStringLiteral("USERID")));
            g->view()->setCurrentIndex(at);
            g->view()->edit(at);
            QStringList items;
            if (auto *editor = g->view()->findChild<QComboBox *>())
                for (int i = 0; i < editor->count(); ++i) items << editor->itemText(i);
            if (auto *editor = g->view()->findChild<QComboBox *>();
                editor && group == QLatin1String("STORE") &&
                qEnvironmentVariableIsSet("MOLVO_SCREENSHOT_DIR")) {
                f.resize(1000, 500);
                f.show();  // the answered editor is not shown of its own
                f.raise();
                settle(300);
                editor->showPopup();
                picture(f, QStringLiteral("attachments_group_users.png"));
                editor->hidePopup();
            }
            g->closeCellEditor();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor goes
            return items;
        };
        EXPECT_EQ(offered(QStringLiteral("STORE")),
                  (QStringList{QStringLiteral("ALI"), QStringLiteral("BEN")}));
        EXPECT_EQ(offered(QStringLiteral("ADMINISTRATOR")), QStringList{CurrentUserID});  // the one member
        EXPECT_EQ(offered(QString()), QStringList{});
        // A row's user that is no member of the group it now shows keeps its text.
        f.data.cdsDocuments.FieldByName(QStringLiteral("USERID")).SetAsString(QStringLiteral("CARL"));
        EXPECT_EQ(g->cellText(f.data.cdsDocuments.RecNo(), QStringLiteral("USERID")), QStringLiteral("CARL"));
        f.btnClose->click();
    });
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(QStringLiteral("USERID = 'CARL'")), 1);
}

// The attachments move into the company's document database: a row the document database refuses is
// asked about ("Error!": Abort, Retry, Ignore) and, ignored, keeps the company where it was; once every row
// goes over, the company uses the document database, its own rows are gone, the next attachment is keyed
// after the highest one moved and a 3 MB file fits. A move with nothing to move changes nothing.
TEST_F(Attachments, MovedIntoTheDocumentDatabaseTheyKeepTheirKeysAndLargerFilesFit) {
    ASSERT_TRUE(signIn());
    ScopedMessageAnswerer messages({mrIgnore});
    const QString before =
        scalarOn(companyCode, QStringLiteral("SELECT DOC_DATABASE FROM COMPANY")).toString();
    ASSERT_NE(before, QStringLiteral("Y"));
    ASSERT_FALSE(DocDatabaseEnabled);
    TConnection &docs = *AppConnections.DocConnection;
    CreateDocumentsDatabase(docs.params());
    const auto inDocs = [&docs](const QString &sql) {
        DbTransaction tr(docs.connection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, sql);
        st.execute();
        return st.next() ? st.value(0) : QVariant();
    };
    int copied = -1;
    EXPECT_EQ(MoveDocumentsToDocDatabase(DirectConnection(), docs.connection(), copied), 0);
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT DOC_DATABASE FROM COMPANY")).toString(), before);
    EXPECT_FALSE(DocDatabaseEnabled);

    const QString pdf = file(QStringLiteral("deed.pdf")), text = file(QStringLiteral("bad.txt"));
    withEditor([&](TDocumentsForm &f) {
        for (const QString &path : {pdf, text}) {
            f.OpenDialog = [path] { return path; };
            f.btnAdd->click();
        }
        f.btnClose->click();
    });
    const qint64 highest =
        scalarOn(companyCode, QStringLiteral("SELECT MAX(DOC_ID) FROM DOCUMENTS")).toLongLong();
    docs.connection().executeImmediate(
        QStringLiteral("ALTER TABLE DOCUMENTS ADD CONSTRAINT NOT_BAD CHECK (ATTACH_NAME <> 'bad')"));
    EXPECT_EQ(MoveDocumentsToDocDatabase(DirectConnection(), docs.connection(), copied), 2);
    EXPECT_EQ(copied, 1);
    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages().first().caption, QStringLiteral("Error!"));
    EXPECT_EQ(rows(), 2);
    EXPECT_FALSE(DocDatabaseEnabled);
    docs.connection().executeImmediate(QStringLiteral("ALTER TABLE DOCUMENTS DROP CONSTRAINT NOT_BAD"));
    EXPECT_EQ(MoveDocumentsToDocDatabase(DirectConnection(), docs.connection(), copied), 2);
    EXPECT_EQ(copied, 2);
    EXPECT_TRUE(DocDatabaseEnabled);
    EXPECT_EQ(scalarOn(companyCode, QStringLiteral("SELECT DOC_DATABASE FROM COMPANY")).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(inDocs(QStringLiteral("SELECT COUNT(*) FROM DOCUMENTS WHERE AC_CODE = 'D0001'")).toInt(), 2);

    const QString big = file(QStringLiteral("survey.pdf"), 3 * 1024 * 1024);
    withEditor([&](TDocumentsForm &f) {
        EXPECT_EQ(f.data.cdsDocuments.RecordCount(), 2);
        f.OpenDialog = [big] { return big; };
        f.btnAdd->click();
        f.btnClose->click();
    });
    EXPECT_EQ(messages.messages().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(inDocs(QStringLiteral("SELECT DOC_ID FROM DOCUMENTS WHERE ATTACH_FILENAME = 'survey.pdf'"))
                  .toLongLong(),
              highest + 1);
}
