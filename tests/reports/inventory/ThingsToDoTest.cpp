// The things-to-do lists on a company database: the re-order boundary, the list read once, and the
// employee documents expiring by the end of the working month.

#include "IvReportFixture.h"

#include "reports/inventory/IvThingsToDoData.h"

#include <gtest/gtest.h>

class ThingsToDoTest : public IvReportTest {};

TEST_F(ThingsToDoTest, ReorderListHoldsTheProductsBelowEitherLevelAndIsReadOnce) {
    // New products hold no stock; the levels are set around it.
    const struct {
        const char *code;
        double min, reorder;
    } cases[] = {{"AT", 0, 0},         // at both levels
                 {"BELOWRE", 0, 1},    // one below the re-order level
                 {"BELOWMIN", 1, 0}};  // one below the minimum
    for (const auto &c : cases) {
        const int p = product(QLatin1String(c.code), 2);
        exec(QStringLiteral("UPDATE I_PRODUCT SET MINLEVEL = :M, REORDLEVEL = :R WHERE PRODKEY = :K"),
             {{QStringLiteral("M"), c.min}, {QStringLiteral("R"), c.reorder}, {QStringLiteral("K"), p}});
    }
    TThingsToDoData data;
    data.LoadReorderItems();
    QStringList listed;
    for (data.cdsStock.First(); !data.cdsStock.Eof(); data.cdsStock.Next())
        listed << data.cdsStock.FieldByName(QStringLiteral("PRODCODE1")).AsString();
    EXPECT_TRUE(listed.contains(QStringLiteral("BELOWMIN")));
    EXPECT_TRUE(listed.contains(QStringLiteral("BELOWRE")));
    EXPECT_FALSE(listed.contains(QStringLiteral("AT")));
    const int count = data.cdsStock.RecordCount();
    exec(QStringLiteral("UPDATE I_PRODUCT SET REORDLEVEL = 5 WHERE PRODCODE1 = 'AT'"));
    data.LoadReorderItems();  // entered again: the rows read the first time
    EXPECT_EQ(data.cdsStock.RecordCount(), count);
}

TEST_F(ThingsToDoTest, DocumentsExpiringByTheEndOfTheWorkingMonthAreListed) {
    exec(QStringLiteral("INSERT INTO E_EMPMAS (AC_CODE, ID, EMPNAME) VALUES ('E0001', '7', 'NORA')"));
    const struct {
        int serial;
        QDate expiry;
        int active;
    } docs[] = {{1, QDate(2026, 2, 28), 1},
                {2, QDate(2026, 3, 1), 1},
                {3, QDate(2026, 1, 10), 0},
                {4, QDate(2025, 12, 1), 1}};
    for (const auto &d : docs)
        exec(QStringLiteral(
                 "INSERT INTO E_EMPDOCS (AC_CODE, SERIAL_NO, DOC_CODE, DOC_NO, EXPIRY_DATE, ISACTIVE) "
                 "VALUES ('E0001', :S, 'PP', :N, :E, :A)"),
             {{QStringLiteral("S"), d.serial},
              {QStringLiteral("N"), QString::number(d.serial)},
              {QStringLiteral("E"), d.expiry},
              {QStringLiteral("A"), d.active}});
    TThingsToDoData data;
    data.LoadDocumentExpiry(QDate(2026, 2, 10));
    QStringList numbers;
    for (data.scdsDocExpiry.First(); !data.scdsDocExpiry.Eof(); data.scdsDocExpiry.Next())
        numbers << data.scdsDocExpiry.FieldByName(QStringLiteral("DOC_NO")).AsString();
    EXPECT_EQ(numbers, (QStringList{"4", "1"}));  // by expiry; the last day of the month included
}
