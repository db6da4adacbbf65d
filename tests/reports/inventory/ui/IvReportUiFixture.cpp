/*
 * Builds the surroundings that the inventory report screens expect after sign-in: folders, a tab
 * control for the report pages, the registered screens and the data modules. SetUp adds these to
 * the signed-in session of the base class, and TearDown takes them down in reverse before that
 * session ends. In between, the helpers write rows straight to the test database. A message that
 * no test has announced is collected all along and fails the test at the end.
 */
#include "IvReportUiFixture.h"

#include "platform/sys/Workstation.h"
#include "reports/inventory/ui/InventoryReportScreens.h"
#include "shell/ReportDelivery.h"
#include "shell/core/GlobalVars.h"
#include "tests/support/ReadBack.h"

#include <QDir>

QString IvPdfText(const QString &path) {
    return PdfText(path);
}

void IvReportUiTest::SetUp() {
    SignedInTest::SetUp();
    if (HasFatalFailure())
        return;
    // In place before the modules are built, so that a message raised during set-up is caught as
    // well.
    unexpected = std::make_unique<ScopedMessageAnswerer>();
    // A workstation with a program for every file the screens write: the files are not opened here.
    SysWorkstation::setDesktopOpener([](const QString &) { return true; });
    // The folders the start-up and the sign-in give a workstation, inside this test's own folder.
    ReportsFolder = share + QStringLiteral("/Reports");
    IVReportsFolder = ReportsFolder + QStringLiteral("/IV");
    UserDocumentsFolder = root + QStringLiteral("/documents");
    QDir().mkpath(UserDocumentsFolder);
    tabs = std::make_unique<QTabWidget>();
    ReportPageControl = tabs.get();
    RegisterInventoryReportScreens();
    inv = std::make_unique<TI_DataModule>();
    lkp = std::make_unique<TI_LkpDataModule>();
    // Matches the year 1 that the ledger helper below writes, and is set before the report module
    // is built.
    lkp->SetFinYear(1);
    rpt = std::make_unique<TI_RptDataModule>();
}

void IvReportUiTest::setShowCost(bool granted) {
    exec(
        QStringLiteral("UPDATE OR INSERT INTO GROUPMAS (PKGCODE, GROUPID, GROUPNAME) VALUES ('IV', 'STORE', "
                       "'Store') MATCHING (PKGCODE, GROUPID)"));
    // Only moves an existing membership: a user without a row for this package stays without a
    // group.
    exec(QStringLiteral("UPDATE GROUPDET SET GROUPID = 'STORE' WHERE PKGCODE = 'IV' AND USERID = :U"),
         {{QStringLiteral("U"), CurrentUserID}});
    exec(QStringLiteral("UPDATE OR INSERT INTO RIGHTS (PKGCODE, GROUPID, FORMNO, CANADD, CANEDIT, CANDELETE, "
                        "CANPRINT, CANVIEW) VALUES ('IV', 'STORE', 525, 0, 0, 0, 0, :V) MATCHING (PKGCODE, "
                        "GROUPID, FORMNO)"),
         {{QStringLiteral("V"), granted ? 1 : 0}});
    // Emptied once the rows have changed, so that rights loaded earlier are not taken as still
    // current.
    RightsPkgCode.clear();
}

void IvReportUiTest::TearDown() {
    RightsPkgCode.clear();
    // Still null when the base set-up failed, since SetUp then returned before creating it.
    if (unexpected) {
        EXPECT_TRUE(unexpected->texts().isEmpty())
            << unexpected->texts().join(QLatin1Char('\n')).toStdString();
    }
    SysWorkstation::setDesktopOpener({});
    rpt.reset();
    lkp.reset();
    inv.reset();
    // Cleared before the widget is deleted, so the global never points to a destroyed tab control.
    ReportPageControl = nullptr;
    tabs.reset();
    // Kept until now so that a message raised while the modules close still finds an answer.
    unexpected.reset();
    SignedInTest::TearDown();
}

void IvReportUiTest::addCategory(int key, const QString &desc, int parent) {
    exec(QStringLiteral("INSERT INTO I_CATEGORY (CATKEY, CATDESC, PARENTID) VALUES (:K, :D, :P)"),
         {{QStringLiteral("K"), key}, {QStringLiteral("D"), desc}, {QStringLiteral("P"), parent}});
}

int IvReportUiTest::addProduct(const QString &code, const QString &desc, int catKey, double lpkgCost) {
    const int key = nextProduct++;
    // Stock starts at zero and both units are the same with factor 1, so quantities need no
    // conversion and stock comes from ledger rows.
    exec(QStringLiteral(
             "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, CATKEY, PUNITKEY, LUNITKEY, LMFACTOR, "
             "LPKGCOST, LPKGSTOCK, ISACTIVE, COSTING_METHOD, ASSEMBLED, NONSTOCK) "
             "VALUES (:K, :C, :D, :CAT, 1, 1, 1, :COST, 0, 1, 0, 0, 0)"),
         {{QStringLiteral("K"), key},
          {QStringLiteral("C"), code},
          {QStringLiteral("D"), desc},
          {QStringLiteral("CAT"), catKey},
          {QStringLiteral("COST"), lpkgCost}});
    return key;
}

void IvReportUiTest::ledgerRow(int prod, int loc, const QDateTime &at, double qty, double price, int code,
                               int no) {
    // The number and the date are each passed twice, so both places of the procedure get the same
    // value.
    exec(QStringLiteral("EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, :C, :N, 1, :L, :D, :N, :Q, :PR, '', :D)"),
         {{QStringLiteral("P"), prod},
          {QStringLiteral("C"), code},
          {QStringLiteral("N"), no},
          {QStringLiteral("L"), loc},
          {QStringLiteral("D"), at},
          {QStringLiteral("Q"), qty},
          {QStringLiteral("PR"), price}});
}
