// The criteria builder: what reaches the statement text and what is bound, and on a real database that a
// typed code with a quote or LIKE characters selects by that code.

#include "IvReportFixture.h"

#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/Errors.h"

#include <gtest/gtest.h>

// Runs each builder call on a fresh TIvCriteria and compares both halves of its result, the WHERE
// text and the bound values, so a value that slipped into the text would fail. Column names cannot
// be bound, so a second test checks that malformed ones raise. The last test runs the built
// statement with its parameters against product rows, where the escaping has to work in the
// database itself.
TEST(IvCriteria, ValuesAreBoundAndTextStaysTheProgramsOwn) {
    struct Case {
        const char *what;
        std::function<void(TIvCriteria &)> build;
        const char *where;
        QVariantHash params;
    };
    // Placeholders are numbered as values are bound, so a blank bound uses up no number: the open
    // range's upper end is CR_1. An upper date becomes "before the next day", 31 January giving <
    // 1 February, which keeps rows timed during the 31st.
    const QList<Case> cases = {
        {"range",
         [](TIvCriteria &c) { c.range("a.prodcode1", "A'1", "B"); },
         " WHERE a.prodcode1 >= :CR_1 AND a.prodcode1 <= :CR_2",
         {{"CR_1", "A'1"}, {"CR_2", "B"}}},
        {"open range",
         [](TIvCriteria &c) { c.range("a.prodcode1", "", "Z"); },
         " WHERE a.prodcode1 <= :CR_1",
         {{"CR_1", "Z"}}},
        {"blank equals", [](TIvCriteria &c) { c.equals("a.manufkey", QVariant()); }, "", {}},
        {"dates",
         [](TIvCriteria &c) { c.dateRange("h.invdate", QDate(2026, 1, 1), QDate()); },
         " WHERE h.invdate >= :CR_1",
         {{"CR_1", QDate(2026, 1, 1)}}},
        {"the last day whole",
         [](TIvCriteria &c) { c.dateRange("h.invdate", QDate(), QDate(2026, 1, 31)); },
         " WHERE h.invdate < :CR_1",
         {{"CR_1", QDate(2026, 2, 1)}}},
        {"list",
         [](TIvCriteria &c) {
             // Each element gets its own placeholder. An empty list must select nothing (1 = 0),
             // unlike a blank equals, which adds no condition.
             c.inList("a.catkey", {3, 4});
         },
         " WHERE a.catkey IN (:CR_1, :CR_2)",
         {{"CR_1", 3}, {"CR_2", 4}}},
        {"empty list", [](TIvCriteria &c) { c.inList("a.catkey", {}); }, " WHERE 1 = 0", {}},
        {"like",
         [](TIvCriteria &c) { c.like("a.proddesc", "50%_a\\b", TIvCriteria::Like::StartsWith); },
         " WHERE a.proddesc LIKE :CR_1 ESCAPE '\\'",
         {{"CR_1", "50\\%\\_a\\\\b%"}}},
    };
    for (const Case &k : cases) {
        TIvCriteria c;
        k.build(c);
        EXPECT_EQ(c.whereClause(), QString::fromUtf8(k.where)) << k.what;
        EXPECT_EQ(c.params(), k.params) << k.what;
    }
    TIvCriteria joined;
    // The statement already has a WHERE, so the condition must join with AND, and the ordering
    // must follow it.
    joined.equals("a.manufkey", 5).orderBy({"e.catdesc", "a.prodcode1"});
    EXPECT_EQ(
        joined.sql("SELECT * FROM T a WHERE a.isactive = 1", true),
        "SELECT * FROM T a WHERE a.isactive = 1 AND a.manufkey = :CR_1 ORDER BY e.catdesc, a.prodcode1");
}

TEST(IvCriteria, RefusesColumnsThatAreNotPlainNames) {
    for (const char *bad : {"a.prodcode1; DROP TABLE X", "1=1 --", "a.b.c", "", "x'"}) {
        TIvCriteria c;
        EXPECT_THROW(c.equals(QString::fromUtf8(bad), 1), MolvoError) << bad;
        EXPECT_THROW(c.orderBy({QString::fromUtf8(bad)}), MolvoError) << bad;
    }
}

class IvCriteriaDbTest : public IvReportTest {};

TEST_F(IvCriteriaDbTest, TypedCodesWithQuotesAndLikeCharactersSelectByThatCode) {
    // The codes are near misses: 50X and 501 would also match if the typed % acted as a wildcard,
    // and 50%, 50X and 501 if the underscore did.
    for (const char *code : {"A'1", "A'10", "B", "50%", "50X", "5_1", "501"})
        product(QString::fromUtf8(code), 2);
    auto codesOf = [&](const TIvCriteria &c) {
        QStringList out;
        for (const QVariantHash &r :
             rows(c.sql("SELECT a.PRODCODE1 FROM I_PRODUCT a") + " ORDER BY 1", c.params()))
            out << r.value("PRODCODE1").toString();
        return out;
    };
    TIvCriteria range;
    // Equal ends select a single code; A'10 sorts after A'1 and must stay out.
    range.range("a.prodcode1", "A'1", "A'1");
    EXPECT_EQ(codesOf(range), QStringList({"A'1"}));
    TIvCriteria starts;
    starts.like("a.prodcode1", "50%", TIvCriteria::Like::StartsWith);
    EXPECT_EQ(codesOf(starts), QStringList({"50%"}));
    TIvCriteria underscore;
    underscore.like("a.prodcode1", "5_", TIvCriteria::Like::StartsWith);
    EXPECT_EQ(codesOf(underscore), QStringList({"5_1"}));
}
