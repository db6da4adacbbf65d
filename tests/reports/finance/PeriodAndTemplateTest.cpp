// Period selection and the template register.
#include "tests/support/CompanyDb.h"

#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/PeriodSelection.h"
#include "reports/finance/ReportCentral.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

QList<PeriodRow> year2024() {
    QList<PeriodRow> rows;
    for (int m = 1; m <= 12; ++m) {
        const QDate s(2024, m, 1);
        rows.append({1, m, s, s.addMonths(1).addDays(-1), 0});
    }
    return rows;
}

TEST(PeriodSelectionTest, UptoAndPeriod) {
    PeriodSelector p(year2024(), PeriodSelector::YearStart::List, QDate(2024, 1, 1), QDate(2024, 12, 31),
                     QDate(2024, 6, 15));
    p.setUpto(true);
    p.applyPeriod(3);
    EXPECT_EQ(p.fromDate, QDate(2024, 1, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 3, 31));
    p.setUpto(false);
    EXPECT_EQ(p.fromDate, QDate(2024, 3, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 3, 31));
    // A value with no row keeps the current row.
    p.applyPeriod(42);
    EXPECT_EQ(p.fromDate, QDate(2024, 3, 1));
    EXPECT_EQ(QLocale().toString(QDate(2024, 3, 1), QStringLiteral("MMMM yyyy")), year2024()[2].monthYear());
}

TEST(PeriodSelectionTest, ChoiceVariant) {
    PeriodSelector p(year2024(), PeriodSelector::YearStart::Session, QDate(2024, 1, 1), QDate(2024, 12, 31),
                     QDate(2025, 2, 1));
    p.applyPeriod(5);
    p.clickToday(true, QDate(2024, 7, 9));
    EXPECT_FALSE(p.forChecked);
    EXPECT_FALSE(p.upto);
    EXPECT_EQ(p.fromDate, QDate(2024, 7, 9));
    EXPECT_EQ(p.toDate, QDate(2024, 7, 9));
    p.clickFor(true);
    EXPECT_FALSE(p.today);
    EXPECT_EQ(p.fromDate, QDate(2024, 5, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 5, 31));
    p.clickFor(false);  // working date after the year end: the year end
    EXPECT_EQ(p.fromDate, QDate(2024, 1, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 12, 31));
    p.clickUpto(true);
    EXPECT_EQ(p.fromDate, QDate(2024, 1, 1));
    EXPECT_EQ(p.toDate, QDate(2024, 12, 31));
}

class ReportCentralTest : public CompanyDbTest {};

TEST_F(ReportCentralTest, SaveDeleteAndTheLog) {
    RptTemplateRow row;
    {
        DbTransaction tr(db);
        row = NewTemplateRow(tr, QStringLiteral("AC"), QStringLiteral("SP"));
        EXPECT_EQ(row.VCHRTMTYPE, 400);
        EXPECT_EQ(row.RPTID, scalar("SELECT MAX(RPTID) + 1 FROM RPTTEMPLATES").toInt());
    }
    row.TRAN_CODE = 5;
    row.VCHRTMNAME = QStringLiteral("My Journal.rtm");
    row.VCHRPTDESC = QStringLiteral("My Journal");
    row.SORTORDER = 2;
    EXPECT_EQ(SaveTemplateRow(db, row, true), QString());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -6 AND TRAN_TYPE = 'Edit'").toInt(), 1);
    // The same description twice in one package is refused; nothing is written.
    RptTemplateRow twin = row;
    twin.RPTID += 1;
    const QString err = SaveTemplateRow(db, twin, true);
    EXPECT_TRUE(err.startsWith(QStringLiteral("Error: "))) << err.toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -6").toInt(), 1);
    EXPECT_EQ(DeleteTemplateRow(db, row), QString());
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM RPTTEMPLATES WHERE RPTID = :ID", {{QStringLiteral("ID"), row.RPTID}})
            .toInt(),
        0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM TRANSLOG WHERE TRAN_CODE = -6 AND TRAN_TYPE = 'Delete'").toInt(),
              1);
}

TEST_F(ReportCentralTest, ListsByPackage) {
    DbTransaction tr(db, {DbIsolation::Snapshot, true});
    const QList<RptTemplateRow> iv = LoadTemplateRows(tr, QStringLiteral("IV"));
    ASSERT_FALSE(iv.isEmpty());
    for (const RptTemplateRow &r : iv) EXPECT_EQ(r.PKGCODE, QStringLiteral("IV"));
    const QList<TranNameRow> ivNames = LoadTranNames(tr, QStringLiteral("IV"));
    const QList<TranNameRow> eNames = LoadTranNames(tr, QStringLiteral("E"));
    const QList<TranNameRow> acNames = LoadTranNames(tr, QStringLiteral("AC"));
    EXPECT_EQ(eNames.size(), acNames.size());
    for (const TranNameRow &n : ivNames)
        EXPECT_EQ(n.TRAN_NAME, scalar("SELECT TRAN_NAME_IV FROM TRANCTRL WHERE TRAN_CODE = :C",
                                      {{QStringLiteral("C"), n.TRAN_CODE}})
                                   .toString());
    EXPECT_TRUE(LoadTranNames(tr, QStringLiteral("X; DROP TABLE TRANCTRL")).isEmpty());
    // The first template of a code: lowest sort order, then description.
    TdmFinRpt fin(FinRptContext{&db});
    EXPECT_EQ(fin.FirstTemplateId(QStringLiteral("AC"), 4), 6);
    EXPECT_EQ(fin.GetVoucherTemplateName(6), QStringLiteral("Tax Payment.rtm"));
}

TEST_F(ReportCentralTest, TemplateFilesStayInThePackageFolder) {
    const QString root = testdb::tempPath(QStringLiteral("-reports"));
    const QString ac = PackageTemplateFolder(root, QStringLiteral("AC"));
    EXPECT_TRUE(PackageTemplateFolder(root, QStringLiteral("../x")).isEmpty());
    QDir().mkpath(ac);
    QDir().mkpath(root + QStringLiteral("/elsewhere"));
    QFile f(root + QStringLiteral("/elsewhere/Voucher A.rtm"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<report/>");
    f.close();
    EXPECT_EQ(PlaceTemplateFile(f.fileName(), ac), QStringLiteral("Voucher A.rtm"));
    EXPECT_TRUE(QFile::exists(ac + QStringLiteral("/Voucher A.rtm")));
    // A file already in the folder is taken as it is.
    EXPECT_EQ(PlaceTemplateFile(ac + QStringLiteral("/Voucher A.rtm"), ac), QStringLiteral("Voucher A.rtm"));
    EXPECT_TRUE(PlaceTemplateFile(root + QStringLiteral("/missing.rtm"), ac).isEmpty());
    for (const QString &bad :
         {QStringLiteral("../../etc/passwd"), QStringLiteral("sub/x.rtm"), QStringLiteral("C:\\x.rtm")})
        EXPECT_TRUE(TemplateFilePath(ac, bad).isEmpty()) << bad.toStdString();
    EXPECT_EQ(TemplateFilePath(ac, QStringLiteral("Journal.rtm")), ac + QStringLiteral("/Journal.rtm"));
    QDir(root).removeRecursively();
}

}  // namespace
