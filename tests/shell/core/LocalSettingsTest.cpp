/*
 * Checks the settings kept for a workstation, a user and a company, the clearing of the local
 * cache, the user's output folder and the browser value. The fixture points UserSettings at an ini
 * file in a temporary folder, and keys are written there as registry-style paths under
 * Software\Molvo. Company settings also depend on the global company and package codes, which must
 * be set before the call. Reading is not passive: the first read of a missing value stores its
 * default.
 */
#include "platform/sys/UserSettings.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LocalSettings : public ::testing::Test {
protected:
    // Each test gets a new fixture object and so a new folder, which means that it starts with an
    // empty store.
    void SetUp() override {
        UserSettings::setFilePath(dir.filePath(QStringLiteral("user.ini")));
        CurrentCompCode = QStringLiteral("ABC");
        CurrentPkgCode = QStringLiteral("IV");
    }
    // The codes and the folder are globals and would otherwise reach the tests that follow.
    void TearDown() override {
        CurrentCompCode.clear();
        CurrentPkgCode.clear();
        UserDocumentsFolder.clear();
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(LocalSettings, FirstReadStoresTheDefault) {
    QString v;
    EXPECT_EQ(ReadWorkstationValue(QStringLiteral("BRSCol3")), QLatin1String("C"));
    // Looks into the store directly to show that the read above wrote the default "C" there.
    EXPECT_EQ(UserSettings::readString(QStringLiteral("Software\\Molvo"), QStringLiteral("BRSCol3")),
              QLatin1String("C"));
    ASSERT_TRUE(WriteLocalSetting(QStringLiteral("BRSCol3"), QStringLiteral("F")));
    // The default passed in is "C", but the stored "F" wins.
    ReadLocalSetting(QStringLiteral("BRSCol3"), QStringLiteral("C"), v);
    EXPECT_EQ(v, QLatin1String("F"));

    ReadLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("ANNA"), QStringLiteral("WXI"), v);
    EXPECT_EQ(v, QLatin1String("WXI"));
    ASSERT_TRUE(WriteLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("ANNA"),
                                        QStringLiteral("No Skin")));
    ReadLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("ANNA"), QStringLiteral("WXI"), v);
    EXPECT_EQ(v, QLatin1String("No Skin"));
    ReadLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("BOB"), QStringLiteral("WXI"), v);
    EXPECT_EQ(v, QLatin1String("WXI"));  // per user

    struct Row {
        const char *name, *value;
    };
    // Built-in defaults depend on the name alone: BRSCol1 to BRSCol5 give the letters A to E, and
    // BRSCol6, past the end of that run, gives an empty value.
    for (const Row &r :
         {Row{"SavePwd", "N"}, Row{"BackupReports", "Y"}, Row{"BRSCol1", "A"}, Row{"BRSCol5", "E"},
          Row{"BRSCol6", ""}, Row{"RefField", "0"}, Row{"StartupCaption", "..."},
          Row{"MolvoSkinPalette", "Default"}, Row{"LastUser", ""}})
        EXPECT_EQ(LocalSettingDefault(QLatin1String(r.name)), QLatin1String(r.value)) << r.name;
}

TEST_F(LocalSettings, CompanySettingsPerCompanyAndPackage) {
    QString v;
    // "R" reads and "W" writes. A read ignores the empty value argument, returns the default and
    // creates the key, whose path is company, package, then section.
    AccessCompanySetting(QStringLiteral("Invoice"), QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), v);
    EXPECT_EQ(v, QLatin1String("-1"));
    EXPECT_TRUE(UserSettings::keyExists(QStringLiteral("Software\\Molvo\\ABC\\IV\\Invoice")));

    // A write hands the new value back through v too.
    AccessCompanySetting(QStringLiteral("Invoice"), QStringLiteral("Loc#"), QStringLiteral("-1"),
                         QStringLiteral("4"), QStringLiteral("W"), v);
    EXPECT_EQ(v, QLatin1String("4"));
    AccessCompanySetting(QStringLiteral("Invoice"), QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), v);
    EXPECT_EQ(v, QLatin1String("4"));

    // The codes are looked up at each call, so changing the global is enough to switch trees. This
    // read creates the key that must survive the deletion below.
    CurrentPkgCode = QStringLiteral("AC");  // another package has its own tree
    AccessCompanySetting(QStringLiteral("Invoice"), QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), v);
    EXPECT_EQ(v, QLatin1String("-1"));

    CurrentPkgCode = QStringLiteral("IV");
    // Deletes only below the current company and package, so the section of the same name under AC
    // stays.
    EXPECT_TRUE(DeleteCompanySettingKey(QStringLiteral("Invoice")));
    EXPECT_FALSE(UserSettings::keyExists(QStringLiteral("Software\\Molvo\\ABC\\IV\\Invoice")));
    EXPECT_TRUE(UserSettings::keyExists(QStringLiteral("Software\\Molvo\\ABC\\AC\\Invoice")));
}

TEST_F(LocalSettings, ClearLocalCacheForgetsTheWorkstation) {
    UserDocumentsFolder = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(UserDocumentsFolder);
    // The cached dataset and the ini file with the I_ prefix must go; the plain ini file and the
    // user's report must stay.
    for (const char *name : {"Accounts.cds", "I_SA01.ini", "SA01.ini", "Report.pdf"}) {
        QFile f(UserDocumentsFolder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    WriteLocalSetting(CompanyValueName, QStringLiteral("ABC"));
    WriteLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("ANNA"), QStringLiteral("No Skin"));
    // A key outside Software\Molvo, to show that the clearing keeps to its own tree.
    UserSettings::writeString(QStringLiteral("Software\\Elsewhere"), QStringLiteral("X"),
                              QStringLiteral("1"));

    ClearLocalCache();

    EXPECT_EQ(QDir(UserDocumentsFolder).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("Report.pdf"), QStringLiteral("SA01.ini")}));
    EXPECT_TRUE(UserSettings::readString(QStringLiteral("Software\\Molvo"), CompanyValueName).isEmpty());
    QString skin;
    ReadLocalSubkeySetting(QStringLiteral("MolvoSkin"), QStringLiteral("ANNA"), QStringLiteral("WXI"), skin);
    EXPECT_EQ(skin, QLatin1String("WXI"));  // default skin again
    EXPECT_EQ(UserSettings::readString(QStringLiteral("Software\\Elsewhere"), QStringLiteral("X")),
              QLatin1String("1"));
}

TEST_F(LocalSettings, UserOutputFolder) {
    QStandardPaths::setTestModeEnabled(true);
    const QString base =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Molvo");
    // Spaces become underscores and digits are dropped, so "Anna Maria 2" gives "Anna_Maria_",
    // with the underscore of the last space kept.
    EXPECT_EQ(MakeUserOutputFolder(QStringLiteral("Anna Maria 2")), base + QStringLiteral("/Anna_Maria_"));
    EXPECT_TRUE(QDir(base + QStringLiteral("/Anna_Maria_")).exists());
    EXPECT_EQ(MakeUserOutputFolder(QStringLiteral("12345")), base);  // no letters: the Molvo folder itself
    // Removes only the user's folder and leaves the Molvo folder, which may hold other things.
    QDir(base + QStringLiteral("/Anna_Maria_")).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

TEST_F(LocalSettings, BrowserEmulationValue) {
    TBrowserEmulationAdjuster::SetBrowserEmulationDWORD(11001);
    // Internet Explorer keeps one value per program under this key, named after the program, so
    // the name here has to follow that of the test program.
    EXPECT_EQ(
        UserSettings::readNumber(
            QStringLiteral(
                "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION"),
            QStringLiteral("test_shell_core")),
        11001);
    // A value that cannot be stored must raise an error and not be lost silently.
    UserSettings::setFilePath(dir.path());  // a folder: nothing can be written
    EXPECT_THROW(TBrowserEmulationAdjuster::SetBrowserEmulationDWORD(11001), MolvoError);
}
