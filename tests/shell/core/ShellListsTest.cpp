// The lists the shell's screens show, read on a company database: the side menu of each edition and the
// document list, whose files are read for the one row viewed.
#include "shell/core/Attachments.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"
#include "tests/support/MainConnectionsDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

class ShellListsTest : public MainConnectionsDbTest {
protected:
    // The base class is set up first and torn down last, so the settings made here exist only
    // while its database does.
    void SetUp() override {
        MainConnectionsDbTest::SetUp();
        DocDatabaseEnabled = false;
        CurrentUserID = QStringLiteral("ANNA");
        // The folder is stored with its closing slash, and it disappears with the fixture, which
        // is why TearDown clears the global.
        TempFolder = temp.path() + QLatin1Char('/');
    }
    void TearDown() override {
        TempFolder.clear();
        MainConnectionsDbTest::TearDown();
    }
    // Runs the menu query of one edition and gathers its package codes. A set is used because a
    // package appears once for each of its menu entries, and only its presence matters here.
    QSet<QString> sideMenuPackages(const QString &edition) {
        DataChain menu(QStringLiteral("SideMenu"), SideMenuSql(edition));
        menu.Reopen();
        QSet<QString> packages;
        for (menu.cds.First(); !menu.cds.Eof(); menu.cds.Next())
            packages << menu.cds.FieldByName(QStringLiteral("PKGCODE")).AsString().trimmed();
        return packages;
    }
    // The packages in order, comma-separated, as a failure shows them.
    static std::string text(const QSet<QString> &packages) {
        // A QSet has no fixed order, so the codes are sorted. Without that, equal sets could give
        // different texts and fail the comparison.
        QStringList list(packages.values());
        list.sort();
        return list.join(QLatin1Char(',')).toStdString();
    }
    QTemporaryDir temp;
};

TEST_F(ShellListsTest, SideMenuShowsTheInstalledPackagesOfTheEdition) {
    // A shipping package installed, with one menu entry.
    exec(QStringLiteral("INSERT INTO TARVEN (PROGCODE, ACCLINK, MODULENAME) VALUES ('SP', 1, 'Shipping')"));
    // The menu entry belongs to the package through the code SP, which both rows carry.
    exec(
        QStringLiteral("INSERT INTO MODULES (PKGCODE, FORMNO, FORMDESCRIPTION, SHOWITEM, MENUGROUP, "
                       "MENUGROUPORDER, MENUORDER) VALUES ('SP', 101, 'Vessels', 1, 'Master', 1, 1)"));
    const QSet<QString> all = sideMenuPackages(QStringLiteral("MOLVOX"));  // no filter of its own
    // Stops the test if a package is absent from the unfiltered menu. An edition that lacks it
    // would otherwise prove nothing about the filter.
    ASSERT_TRUE(all.contains(QStringLiteral("AC")) && all.contains(QStringLiteral("IV")) &&
                all.contains(QStringLiteral("SP")))
        << text(all);
    // Package E is expected in the editions only if this database has it in the unfiltered menu,
    // so the test holds with or without it.
    const QSet<QString> payroll =
        all.contains(QStringLiteral("E")) ? QSet<QString>{QStringLiteral("E")} : QSet<QString>{};
    const struct {
        const char *edition;
        QSet<QString> packages;
    } cases[] = {
        {"MOLVOA", QSet<QString>{QStringLiteral("AC")} + payroll},
        {"MOLVOI", QSet<QString>{QStringLiteral("AC"), QStringLiteral("IV")} + payroll},
        {"MOLVOIS", QSet<QString>{QStringLiteral("AC"), QStringLiteral("IV")} + payroll},
        {"MOLVOR", QSet<QString>{QStringLiteral("AC")} + payroll},
        {"MOLVORP", QSet<QString>{QStringLiteral("AC"), QStringLiteral("IV")} + payroll},
        {"MOLVOSP",
         QSet<QString>{QStringLiteral("AC"), QStringLiteral("IV"), QStringLiteral("SP")} + payroll},
    };
    // Compared as sorted texts, so a failure lists the package codes of both sides next to the
    // edition.
    for (const auto &c : cases)
        EXPECT_EQ(text(sideMenuPackages(QLatin1String(c.edition))), text(c.packages)) << c.edition;
}

TEST_F(ShellListsTest, DocumentListReadsTheFileOfTheViewedRowOnly) {
    TDocumentListData list;
    list.Open();
    // Viewing an empty list must also clear the path, or a caller could go on with the file of an
    // earlier view.
    QString path = QStringLiteral("stale");
    EXPECT_EQ(list.View(path), TViewResult::Nothing);
    EXPECT_TRUE(path.isEmpty());

    // The two files differ in name and content, so reading the wrong row would show in both.
    for (int id : {1, 2})
        exec(QStringLiteral("INSERT INTO DOCUMENTS (DOC_ID, ATTACH_NAME, ATTACH_DOC, ATTACH_FILENAME) "
                            "VALUES (:ID, :NAME, :DOC, :FILE)"),
             {{QStringLiteral("ID"), id},
              {QStringLiteral("NAME"), QStringLiteral("Scan %1").arg(id)},
              {QStringLiteral("DOC"), QByteArray("bytes of ") + QByteArray::number(id)},
              {QStringLiteral("FILE"), QStringLiteral("scan%1.bin").arg(id)}});
    // Opened again to pick up the rows just inserted, as the first Open found none.
    list.Open();
    EXPECT_EQ(list.cdsAll.RecordCount(), 2);
    EXPECT_EQ(list.cdsAll.FindField(QStringLiteral("ATTACH_DOC")), nullptr);  // the list carries no bytes
    // View works on the current row. The second one is chosen so that a read of the first row
    // would be noticed.
    ASSERT_TRUE(list.cdsAll.Locate(QStringLiteral("DOC_ID"), 2));
    // Not a document kind: written to the private folder, not opened.
    EXPECT_EQ(list.View(path), TViewResult::SavedOnly);
    // The file keeps the name stored with the document and lands directly in the private folder.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("scan2.bin"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(PrivateAttachmentFolder()).absoluteFilePath());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("bytes of 2"));
    // Fetching the file must not leave a transaction open on the main connection.
    EXPECT_FALSE(connection.InTransaction());
}

}  // namespace
