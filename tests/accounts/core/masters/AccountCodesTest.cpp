// Codes of the account tree: each next code comes from its parent's code and the serials used, keeps
// its leading digits and never runs into the next group's range.
#include "accounts/core/AccountCodes.h"
#include "shell/core/Errors.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. The level under test is a function pointer, so group, sub-group and
// account rows run through the same loop.
struct NextCase {
    const char *what;
    QString (*next)(const QString &, const QStringList &);
    QString parent;
    QStringList used;
    QString expected;  // empty: the range is full
};

// The three wrappers give the functions one plain signature, which a row can hold as a pointer.
QString numeric(const QString &p, const QStringList &c) {
    return NextNumericAccountCode(p, c);
}
QString group(const QString &p, const QStringList &c) {
    return NextGroupCode(p, c);
}
QString subGroup(const QString &p, const QStringList &c) {
    return NextSubGroupCode(p, c);
}

}  // namespace

// The next serial follows the highest one used, not the first gap: 1201 and 1207 under 12 give
// 1208. The serial width depends on the level: one digit for a group, two for a sub-group, four
// for an account, so the last codes are 19, 1299 and 12049999.
TEST(AccountCodes, NextCodeOfEachLevel) {
    const QList<NextCase> cases = {
        {"first group of an empty type", group, "4", {}, "41"},
        {"group after 12", group, "1", {"11", "12"}, "13"},
        {"tenth group of a type", group, "1", {"11", "12", "13", "14", "15", "16", "17", "18", "19"}, ""},
        {"first sub-group", subGroup, "12", {}, "1201"},
        {"sub-group after a gap", subGroup, "12", {"1201", "1207"}, "1208"},
        {"sub-group 10 keeps two digits", subGroup, "21", {"2109"}, "2110"},
        {"hundredth sub-group", subGroup, "12", {"1299"}, ""},
        {"first account of 1204", numeric, "1204", {}, "12040001"},
        {"account after 0009", numeric, "1204", {"12040009"}, "12040010"},
        {"letter codes in the sub-group are passed over",
         numeric,
         "1202",
         {"12020003", "1202A001"},
         "12020004"},
        {"leading zero of the sub-group stays", numeric, "0101", {"01010041"}, "01010042"},
        {"the 10000th account", numeric, "1204", {"12049999"}, ""},
    };
    for (const NextCase &c : cases) {
        if (c.expected.isEmpty()) {
            // The refusal is caught by hand because its text is checked too. ADD_FAILURE does not
            // end the test, so the later rows still run.
            try {
                c.next(c.parent, c.used);
                ADD_FAILURE() << c.what << ": no refusal";
            } catch (const EMvException &e) {
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("All codes from "))) << c.what;
                // The message has to name the parent, so the user can tell which range is full.
                EXPECT_TRUE(e.message().contains(c.parent)) << c.what;
            }
        } else {
            EXPECT_EQ(c.next(c.parent, c.used), c.expected) << c.what;
        }
    }
}

TEST(AccountCodes, LetterCodesCountPerLetterAndStopAt999) {
    EXPECT_EQ(NextLetterAccountCode("2103", 'S', {}), "2103S001");
    // Each letter has its own count: T044 is ignored, and the highest S serial, 012, gives 013
    // although 003 stands after it in the list.
    EXPECT_EQ(NextLetterAccountCode("2103", 'S', {"2103S012", "2103S003", "2103T044"}), "2103S013");
    EXPECT_EQ(NextLetterAccountCode("1201", 'A', {"1201A001", "1201A007"}), "1201A008");
    // B has no code yet, so it starts at 001 whatever serials A has reached.
    EXPECT_EQ(NextLetterAccountCode("1201", 'B', {"1201A001", "1201A007"}), "1201B001");
    // A small letter counts together with its capital: with A001 used, 'a' gives A002.
    EXPECT_EQ(NextLetterAccountCode("1201", 'a', {"1201A001"}), "1201A002");
    // 1201A999 must not turn into 1202A000, a code of the next group
    EXPECT_THROW(NextLetterAccountCode("1201", 'A', {"1201A999"}), EMvException);
    EXPECT_EQ(AccountCodeLetter('s'), QChar('S'));
    // A null character is the answer for anything that cannot be the letter of a code, so callers
    // must test for it before they build a code.
    EXPECT_TRUE(AccountCodeLetter('5').isNull());
    EXPECT_TRUE(AccountCodeLetter(QChar(0xE9)).isNull());  // é is no letter of a code
}
