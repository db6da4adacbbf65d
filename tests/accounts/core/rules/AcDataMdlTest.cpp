// The accounts data module on a copy of the company template: periods of the active year, decimals and
// rates of the currency list, and the general-purpose methods the voucher rules use.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "accounts/core/CoreSearches.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "tests/support/CompanyDb.h"

#include <memory>

// The fixture tests run TdmAccounts against a company database holding two financial years, with
// the second one active and BHD as the base currency. They add rows by SQL or by posting test
// vouchers, commit them, and compare what the module then answers. SetUp fills AppConnections
// before it builds the module, and TearDown takes the same things apart in the opposite order. The
// AcDataMdlMemory tests need no company: they check Currency arithmetic and the line totals of a
// dataset held in memory.
class AcDataMdlTest : public CompanyDbTest {
protected:
    void SetUp() override {
        CompanyDbTest::SetUp();
        {
            DbTransaction tr(db);
            addFinYear(tr, 1, 2025, 1);
            addFinYear(tr, 2, 2026, 1);
            tr.commit();
        }
        // The years are committed above, since this update needs their period rows. March 2025
        // becomes the one closed period, and it lies outside the active year.
        exec(QStringLiteral("UPDATE PERIODS SET CLOSED = 1 WHERE FIN_YR_CODE = 1 AND PERIOD = 3"));
        // Zero decimals is a real setting here, which lets the tests tell it from a currency that
        // is not found.
        exec(
            QStringLiteral("INSERT INTO CURRENCY (CURRENCY_CODE, CURRENCY_NAME, CONV_FACTOR, DECIMALS) "
                           "VALUES ('ZZZ', 'NO CENTS', 0.0123, 0)"));
        ConnectionTarget target;
        target.database = dbPath;
        acct = std::make_unique<TConnection>(QStringLiteral("SQLConnAcctData"));
        direct = std::make_unique<TConnection>(QStringLiteral("FDConnection1"));
        acct->setTarget(target);
        direct->setTarget(target);
        // AppConnections holds plain pointers; the fixture's unique_ptrs own both connections,
        // which open the same database file.
        AppConnections = {acct.get(), direct.get(), nullptr};
        dm = std::make_unique<TdmAccounts>();
        dm->SetAC_ActiveFinYrCode(2);
        dm->SetAC_BaseCurrency(QStringLiteral("BHD"));
        // The base has three decimals and USD has two, so a fallback to the base shows up in the
        // results.
        dm->SetAC_BaseCurrencyDecimals(3);
    }
    void TearDown() override {
        // The module goes before the connections, and AppConnections is emptied before the objects
        // it points to are destroyed.
        dm.reset();
        AppConnections = {};
        acct.reset();
        direct.reset();
        CompanyDbTest::TearDown();
    }
    std::unique_ptr<TConnection> acct, direct;
    std::unique_ptr<TdmAccounts> dm;
};

TEST_F(AcDataMdlTest, PeriodBoundsAreInclusiveAndClosedPeriodsOfAnyYearCount) {
    struct Case {
        QDate date;
        bool inYear;
        qint16 period;
        bool closed;
    };
    // The year flag and the period number follow the active year alone, while the closed check
    // looks at every year. 1 March 2025 therefore gives false, 0 and true. A date that belongs to
    // no year, as in 2020, counts as not closed.
    const QList<Case> cases = {
        {QDate(2026, 1, 1), true, 1, false},    {QDate(2026, 1, 31), true, 1, false},
        {QDate(2026, 12, 31), true, 12, false}, {QDate(2027, 1, 1), false, 0, false},
        {QDate(2025, 3, 1), false, 0, true},    {QDate(2025, 3, 31), false, 0, true},  // closed, other year
        {QDate(2025, 4, 1), false, 0, false},   {QDate(2020, 6, 1), false, 0, false},
    };
    for (const Case &c : cases) {
        const std::string d = c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dm->GetPeriod(c.date), c.inYear) << d;
        EXPECT_EQ(dm->GetPeriodEx(c.date), c.period) << d;
        EXPECT_EQ(dm->IsPeriodClosed(c.date), c.closed) << d;
    }
    // The answer follows the active year. Year 1 counts as done although April 2025 is still open,
    // so it doesn't depend on every period being closed.
    EXPECT_FALSE(dm->IsYearEndDone());
    dm->SetAC_ActiveFinYrCode(1);
    EXPECT_TRUE(dm->IsYearEndDone());
}

TEST_F(AcDataMdlTest, DecimalsFallBackToTheBaseAndAreCached) {
    EXPECT_EQ(dm->GetDecimal(QStringLiteral("USD")), 2);
    EXPECT_EQ(dm->GetDecimal(QStringLiteral("NOPE")), 3);
    // NOPE was asked for just before, so its fallback of 3 must already be cached even though the
    // currency list has no such row.
    dm->cdsCurrencyL.Close();
    EXPECT_EQ(dm->GetDecimal(QStringLiteral("NOPE")), 3);
    EXPECT_FALSE(dm->cdsCurrencyL.Active());  // answered from the cache, no lookup
    // The 0 of ZZZ is returned as it is and not mistaken for a missing value, which would give 3.
    EXPECT_EQ(dm->GetTransCurrDecimal(QStringLiteral("ZZZ")), 0);
    EXPECT_EQ(dm->GetTransCurrDecimal(QStringLiteral("NOPE")), 3);
    EXPECT_EQ(BaseDecimalFormat, QStringLiteral("0.000"));

    // The -1 is a marker: an unknown code must leave the global untouched, unlike GetDecimal(),
    // which falls back to the base decimals.
    CurrencyFormatDecimals = -1;
    dm->SetDecimal(QStringLiteral("NOPE"));
    EXPECT_EQ(CurrencyFormatDecimals, -1);
    dm->SetDecimal(QStringLiteral("USD"));
    EXPECT_EQ(CurrencyFormatDecimals, 2);
}

TEST_F(AcDataMdlTest, ChangedDecimalsReachVouchersOnceTheCurrencyListIsReopened) {
    // This first call puts 2 into the cache. Without it the later 3 would prove nothing about the
    // cache being renewed.
    EXPECT_EQ(dm->GetDecimal(QStringLiteral("USD")), 2);
    exec(QStringLiteral("UPDATE CURRENCY SET DECIMALS = 3 WHERE CURRENCY_CODE = 'USD'"));
    dm->ReopenCurrencyList();  // what the currency master's save does
    EXPECT_EQ(dm->GetDecimal(QStringLiteral("USD")), 3);
}

TEST_F(AcDataMdlTest, TransDecimalFormatsFollowTheCurrency) {
    // The dataset is opened so that FC_AMOUNT is there to carry the formats.
    dm->cdsTranHdrTrans.Open();
    Field &fc = dm->cdsTranHdrTrans.FieldByName(QStringLiteral("FC_AMOUNT"));
    dm->SetTransDecimalFormat(QStringLiteral("BHD"));
    EXPECT_EQ(fc.DisplayFormat(), QStringLiteral("0.000"));
    EXPECT_EQ(fc.EditFormat(), QStringLiteral("0.000"));
    dm->SetTransDecimalFormat(QStringLiteral("ZZZ"));  // 0 decimals: the default formatting, not "0"
    EXPECT_EQ(fc.DisplayFormat(), QString());
    // Four decimals is the highest number that gets a format of its own; five gives an empty text,
    // as zero does.
    EXPECT_EQ(TransDecimalFormatText(4), QStringLiteral("0.0000"));
    EXPECT_EQ(TransDecimalFormatText(5), QString());
}

TEST_F(AcDataMdlTest, RatesAndConversionIntoTheBaseCurrency) {
    EXPECT_DOUBLE_EQ(dm->GetCurrencyRate(QStringLiteral("ZZZ")), 0.0123);
    // An unknown currency converts at 1.0, but the rate of an unknown voucher is 0.0, so callers
    // have to handle the two differently.
    EXPECT_DOUBLE_EQ(dm->GetCurrencyRate(QStringLiteral("NOPE")), 1.0);
    EXPECT_DOUBLE_EQ(dm->GetTransCurrencyRate(5, 4711), 0.0);
    {
        DbTransaction tr(db);
        addAccount(tr, QStringLiteral("10010001"), QStringLiteral("Cash"), false);
        TestVoucher v;
        v.tranNo = 77;
        v.finYrCode = 2;
        v.voucherDate = QDate(2026, 2, 1);
        v.acCode = QStringLiteral("10010001");
        v.convRate = 3.6725;
        // The account is committed on its own before the voucher that uses it is posted in a
        // second transaction.
        tr.commit();
        DbTransaction t2(db);
        postVoucher(t2, v);
        t2.commit();
    }
    // The voucher sets no tranCode and is found under 5, so 5 is what TestVoucher starts with.
    EXPECT_DOUBLE_EQ(dm->GetTransCurrencyRate(5, 77), 3.6725);

    // Two base decimals instead of the fixture's three, so that the last argument makes a visible
    // difference below.
    dm->SetAC_BaseCurrencyDecimals(2);
    const Currency hundred = Currency::fromDouble(100.00);
    EXPECT_EQ(dm->ToBaseCurrency(QStringLiteral("USD"), hundred, 3.6725, false),
              Currency::fromDouble(367.25));
    // 100 times 0.333333 is 33.3333. Without rounding the amount keeps Currency's four decimals;
    // with it the base's two decimals leave 33.33.
    EXPECT_EQ(dm->ToBaseCurrency(QStringLiteral("USD"), hundred, 0.333333, false),
              Currency::fromDouble(33.3333));
    EXPECT_EQ(dm->ToBaseCurrency(QStringLiteral("USD"), hundred, 0.333333, true),
              Currency::fromDouble(33.33));
    // An amount already in the base currency comes back unchanged and the rate of 0.5 is ignored.
    EXPECT_EQ(dm->ToBaseCurrency(QStringLiteral("BHD"), hundred, 0.5, true), hundred);
    // 1.005 is rounded as written, not as the double 1.00499... it would be held as
    EXPECT_EQ(dm->ToBaseCurrency(QStringLiteral("USD"), Currency::fromScaled(10050), 1.0, true),
              Currency::fromScaled(10100));
}

TEST(AcDataMdlMemory, CurrencyRoundsHalfAwayFromZeroOnItsOwnDigits) {
    struct Case {
        const char *value;
        int decimals;
        const char *rounded;
    };
    // Halves move away from zero on both sides: 1.005 gives 1.01 and -1.005 gives -1.01. All
    // digits count, so 1.0049 falls to 1. Negative decimals round to the left of the point, where
    // -2 means hundreds and 1250 becomes 1300.
    for (const Case &c :
         {Case{"1.005", 2, "1.01"}, Case{"-1.005", 2, "-1.01"}, Case{"0.145", 2, "0.15"},
          Case{"1.0049", 2, "1"}, Case{"-0.0049", 2, "0"}, Case{"2.5", 0, "3"}, Case{"-2.5", 0, "-3"},
          Case{"1.2345", 3, "1.235"}, Case{"1.2345", 4, "1.2345"}, Case{"1250", -2, "1300"}}) {
        Currency v, expected;
        // Parsing is asserted because a value that failed to parse would make the comparison below
        // meaningless.
        ASSERT_TRUE(Currency::tryParse(QLatin1String(c.value), v));
        ASSERT_TRUE(Currency::tryParse(QLatin1String(c.rounded), expected));
        EXPECT_EQ(acrules::roundC(v, c.decimals), expected) << c.value << " to " << c.decimals;
    }
    // An amount too large to be rounded must raise an error instead of returning a wrong number.
    EXPECT_THROW(acrules::roundC(Currency::fromDouble(2e11), 2), ERangeError);
}

TEST(AcDataMdlMemory, APercentageOfAnAmountIsRoundedOnce) {
    struct Case {
        const char *amount;
        double percent;
        int decimals;
        const char *expected;
    };
    // 0.145 and 0.115 were 0.14 and 0.11 through doubles; 1.15 is not exact as a double.
    for (const Case &c :
         {Case{"1", 14.5, 2, "0.15"}, Case{"1.45", 10, 2, "0.15"}, Case{"10", 1.15, 2, "0.12"},
          Case{"-1", 14.5, 2, "-0.15"}, Case{"1", 14.4999, 2, "0.14"}, Case{"1", 50, 0, "1"},
          Case{"100", 12.345, 3, "12.345"}, Case{"3", 33.333333, 4, "1"},
          Case{"100000000000", 100, 2, "100000000000"}}) {
        // The case of 14.4999 percent of 1 shows why a single rounding matters. The exact 0.144999
        // gives 0.14, but rounding it to four decimals first would make 0.1450 and then 0.15. In
        // the same way 3 at 33.333333 percent is 0.99999999, which is 1 at four decimals.
        Currency amount, expected;
        ASSERT_TRUE(Currency::tryParse(QLatin1String(c.amount), amount));
        ASSERT_TRUE(Currency::tryParse(QLatin1String(c.expected), expected));
        EXPECT_EQ(percentOf(amount, c.percent, c.decimals), expected)
            << c.percent << "% of " << c.amount << " to " << c.decimals;
    }
}

TEST_F(AcDataMdlTest, FoundBindsItsValuesAndRefusesOtherConditions) {
    EXPECT_TRUE(dm->Found(QStringLiteral("CURRENCY"), QStringLiteral("CURRENCY_CODE = 'USD'")));
    // Found() leaves the matching row in cdsLookup, so further columns can be read without a
    // second query.
    EXPECT_EQ(dm->cdsLookup.FieldByName(QStringLiteral("DECIMALS")).AsInteger(), 2);
    EXPECT_TRUE(
        dm->Found(QStringLiteral("CURRENCY"), QStringLiteral("CURRENCY_CODE = 'ZZZ' and DECIMALS = 0")));
    // The doubled quote stands for one quote inside the value. When nothing matches, the dataset
    // is still open but empty, so testing Active() does not tell whether a row was found.
    EXPECT_FALSE(dm->Found(QStringLiteral("CURRENCY"), QStringLiteral("CURRENCY_CODE = 'it''s'")));
    EXPECT_TRUE(dm->cdsLookup.Active());
    EXPECT_TRUE(dm->cdsLookup.IsEmpty());
    // Accepted conditions compare a column with a value, joined by "and". An alternative, a
    // comparison without a column, a second statement and an empty condition must all throw.
    for (const QString &bad : {QStringLiteral("CURRENCY_CODE = 'X' OR 1 = 1"), QStringLiteral("1 = 1"),
                               QStringLiteral("CURRENCY_CODE = 'X'; DELETE FROM CURRENCY"), QString()})
        EXPECT_THROW(dm->Found(QStringLiteral("CURRENCY"), bad), MolvoError) << bad.toStdString();
    // The table name is checked as well; the test accepts an exception of any type here.
    EXPECT_ANY_THROW(
        dm->Found(QStringLiteral("CURRENCY; DROP TABLE X"), QStringLiteral("CURRENCY_CODE = 'USD'")));
}

TEST_F(AcDataMdlTest, PartyLookupsTakeCodesAsValues) {
    {
        // A party row writes its account as well.
        DbTransaction tr(db);
        for (const QString &code :
             {QStringLiteral("10010001"), QStringLiteral("10020001"), QStringLiteral("A'B")}) {
            DbStatement st(
                tr, QStringLiteral(
                        "INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CRESTRICT, CR_PERIOD, CLIMIT) "
                        "VALUES (:A, :A, :P, 'Y', 45, 1250.5)"));
            st.setParam(QStringLiteral("A"), code);
            // The group is the first four characters: 1001 and 1002 for the numeric codes. A'B is
            // shorter than that, so it becomes its own group, which the search further down relies
            // on.
            st.setParam(QStringLiteral("P"), code.left(4));
            st.execute();
        }
        tr.commit();
    }
    const std::optional<TdmAccounts::PartyTerms> party = dm->partyOf(QStringLiteral("A'B"));
    ASSERT_TRUE(party);
    EXPECT_EQ(party->restriction, QStringLiteral("Y"));
    EXPECT_EQ(party->creditPeriod.toInt(), 45);
    EXPECT_EQ(party->limit, Currency::fromDouble(1250.5));
    // The insert names no currency, and that arrives as an empty text.
    EXPECT_TRUE(party->currency.isEmpty());
    EXPECT_FALSE(dm->partyOf(QStringLiteral("'OR''='")));  // quoted into the text it matched every party

    // The party search of a group lists that group's parties only, whatever the group code holds.
    const auto partiesListed = [this](const QString &group) {
        const TSearchQuery search = PartySearchQuery(group, QStringLiteral("Reg. no"), QString());
        DbTransaction tr(db);
        DbStatement st(tr, search.text);
        // The query carries its values separately from its text, so each has to be bound by name
        // before the statement is executed.
        for (auto it = search.values.cbegin(); it != search.values.cend(); ++it)
            st.setParam(it.key(), it.value());
        st.execute();
        QStringList codes;
        while (st.next()) codes << st.value(QStringLiteral("AC_CODE")).toString();
        return codes;
    };
    // 10020001 belongs to group 1002 and must be absent.
    EXPECT_EQ(partiesListed(QStringLiteral("1001")), QStringList{QStringLiteral("10010001")});
    EXPECT_EQ(partiesListed(QStringLiteral("A'B")), QStringList{QStringLiteral("A'B")});
    // The whole text is compared as one group code, and no party has such a parent.
    EXPECT_TRUE(partiesListed(QStringLiteral("1001' OR '1'='1")).isEmpty());
}

TEST_F(AcDataMdlTest, UsageChecksOfTheMasters) {
    {
        DbTransaction tr(db);
        addAccount(tr, QStringLiteral("10010001"), QStringLiteral("Cash"), false);
        addAccount(tr, QStringLiteral("10010002"), QStringLiteral("Bank"), false);
        TestVoucher v;
        v.finYrCode = 2;
        v.voucherDate = QDate(2026, 2, 1);
        v.acCode = QStringLiteral("10010001");
        v.amount = 10;
        v.lines = {TestLine{QStringLiteral("10010002"), 10}};
        postVoucher(tr, v);
        tr.commit();
    }
    // True means that the account is in use: 10010001 as the voucher's own account and 10010002 on
    // its line. The codes below that no posting mentions give false.
    EXPECT_TRUE(dm->ValidateAccount(QStringLiteral("10010001")));
    EXPECT_TRUE(dm->ValidateAccount(QStringLiteral("10010002")));
    EXPECT_FALSE(dm->ValidateAccount(QStringLiteral("99999999")));
    EXPECT_FALSE(dm->ValidateCCentre(12345));
    EXPECT_FALSE(dm->ValidateSalesMan(QStringLiteral("S1")));
    EXPECT_FALSE(dm->ValidateAreaCode(QStringLiteral("A1")));
}

// The two account trees as their screens read them: every node with its parent and, for the chart, the
// codes of the levels above it, parents before children.
TEST_F(AcDataMdlTest, AccountTreesGiveEveryNodeItsParentAndLevels) {
    {
        DbTransaction tr(db);
        addAccount(tr, QStringLiteral("11019001"), QStringLiteral("A NODE"), false);
        tr.commit();
    }
    // Returns the column values by key together with the keys in the order they were read. The
    // separate list is needed because a QHash keeps no order.
    const auto rows = [this](const QString &sql, const QString &key, const QStringList &columns) {
        QHash<QString, QStringList> byKey;
        QStringList order;
        DbTransaction tr(db);
        DbStatement st(tr, sql);
        st.execute();
        while (st.next()) {
            QStringList values;
            // Trimmed so that values padded with blanks still equal the plain expected texts.
            for (const QString &c : columns) values << st.value(c).toString().trimmed();
            const QString k = st.value(key).toString().trimmed();
            byKey.insert(k, values);
            order << k;
        }
        return std::pair{byKey, order};
    };
    const auto [chart, chartOrder] =
        rows(AccountTreeSql, QStringLiteral("CODE"),
             {QStringLiteral("PARENT"), QStringLiteral("L1"), QStringLiteral("L2"), QStringLiteral("L3"),
              QStringLiteral("LVL")});
    // The values are the parent, the three level codes and the depth counted from 0. A group also
    // fills its own level, so 1101 has parent 11, levels 1, 11 and 1101, and depth 2. Levels below
    // a node hold 0.
    const QList<std::pair<QString, QStringList>> chartCases = {
        {QStringLiteral("1"), {"0", "1", "0", "0", "0"}},
        {QStringLiteral("11"), {"1", "1", "11", "0", "1"}},
        {QStringLiteral("1101"), {"11", "1", "11", "1101", "2"}},
        {QStringLiteral("11019001"), {"1101", "1", "11", "1101", "3"}},
    };
    for (const auto &[code, expected] : chartCases) {
        EXPECT_EQ(chart.value(code), expected) << code.toStdString();
        const QString parent = expected.first();
        // A parent of 0 means a top node; no row has that code, so there is no position to
        // compare.
        if (parent != QLatin1String("0")) {
            EXPECT_LT(chartOrder.indexOf(parent), chartOrder.indexOf(code)) << code.toStdString();
        }
    }

    const auto [groups, groupOrder] =
        rows(OpeningGroupTreeSql, QStringLiteral("CODE"), {QStringLiteral("ID"), QStringLiteral("PARENTID")});
    EXPECT_EQ(groupOrder.first(), QString());  // the root comes first
    // Here the root is a row of its own with ID 0 and parent -1, and the main group 1 hangs below
    // it. In the chart the same group has 0 as its parent without any such row.
    for (const auto &[code, expected] :
         QList<std::pair<QString, QStringList>>{{QString(), {"0", "-1"}},
                                                {QStringLiteral("1"), {"1", "0"}},
                                                {QStringLiteral("11"), {"11", "1"}},
                                                {QStringLiteral("1101"), {"1101", "11"}}})
        EXPECT_EQ(groups.value(code), expected) << code.toStdString();
    EXPECT_FALSE(groups.contains(QStringLiteral("11019001")));  // accounts are the list's, not the tree's
}

// What the chart of accounts and the opening balances ask before a row changes: whether an account still
// has entries, a sub-group accounts, an account opening entries, whether an opening entry is allocated on
// either side, and whether the openings are locked.
TEST_F(AcDataMdlTest, ChecksBeforeAChartRowOrAnOpeningEntryChanges) {
    // Each account stands for one situation. The ledger has a voucher, typed has just an opening
    // balance, and zero has a balance row of 0. Bill and payment have opening entries that are
    // allocated, one on each side, while the opening entry of idle is not.
    const QString ledger = QStringLiteral("10010001"), typed = QStringLiteral("10010002"),
                  zero = QStringLiteral("10010003"), bill = QStringLiteral("21010001"),
                  payment = QStringLiteral("21010002"), idle = QStringLiteral("21010003");
    qint64 billEntry = 0, paymentEntry = 0, idleEntry = 0;
    {
        DbTransaction tr(db);
        for (const QString &a : {ledger, typed, zero}) addAccount(tr, a, a, false);
        for (const QString &a : {bill, payment, idle}) addAccount(tr, a, a, true);
        TestVoucher v;
        v.finYrCode = 2;
        v.voucherDate = QDate(2026, 2, 1);
        v.acCode = ledger;
        v.amount = 10;
        v.lines = {TestLine{QStringLiteral("10010004"), 10}};
        // The line above already names this account, but it only has to exist by the time
        // postVoucher() runs.
        addAccount(tr, QStringLiteral("10010004"), QStringLiteral("OTHER"), false);
        postVoucher(tr, v);
        // Posts an opening entry, marked by tranCode 0 and dated the day before the active year,
        // and returns the number by which the allocations and checks refer to it.
        const auto opening = [&tr](const QString &account) {
            TestVoucher o;
            o.tranCode = 0;
            o.voucherDate = QDate(2025, 12, 31);
            o.acCode = account;
            o.amount = 5;
            o.drCr = QStringLiteral("C");
            return postVoucher(tr, o);
        };
        billEntry = opening(bill);
        paymentEntry = opening(payment);
        idleEntry = opening(idle);
        TestVoucher pay;
        pay.acCode = QStringLiteral("10010001");
        pay.amount = 5;
        pay.lines = {TestLine{bill, 5, QStringLiteral("D")}};
        const qint64 paid = postVoucher(tr, pay);
        // The opening entry of bill stands on the first side of its allocation and that of payment
        // on the second. A check that looked at one side alone would miss one of them.
        allocate(tr, 0, billEntry, 0, 5, paid, 1, bill, 5, 5);
        allocate(tr, 5, paid, 1, 0, paymentEntry, 0, payment, 5, 5);
        tr.commit();
    }
    // "Update or insert" works whether or not the account already has a balance row for the year.
    for (const auto &[account, op] : {std::pair{typed, 7.0}, std::pair{zero, 0.0}})
        exec(QStringLiteral("update or insert into ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) "
                            "values (2, :A, :OP, 0) matching (FIN_YR_CODE, AC_CODE)"),
             {{QStringLiteral("A"), account}, {QStringLiteral("OP"), op}});

    // An opening balance of 7 counts as an entry without any voucher, but a balance row holding 0
    // does not. The last code contains quotes and must be treated as an ordinary unknown account.
    for (const auto &[account, entries] :
         {std::pair{ledger, true}, std::pair{typed, true}, std::pair{zero, false},
          std::pair{QStringLiteral("99999999"), false}, std::pair{QStringLiteral("'OR''='"), false}})
        EXPECT_EQ(dm->AccountHasEntries(account), entries) << account.toStdString();
    for (const auto &[subGroup, accounts] :
         {std::pair{"2101", true}, std::pair{"1201", false}, std::pair{"9999", false}})
        EXPECT_EQ(dm->SubGroupHasAccounts(QLatin1String(subGroup)), accounts) << subGroup;

    // Account and entry have to belong together: the entry of bill is allocated, yet asked for
    // under payment it gives false.
    for (const auto &[account, entry, allocated] :
         {std::tuple{bill, billEntry, true}, std::tuple{payment, paymentEntry, true},
          std::tuple{idle, idleEntry, false}, std::tuple{payment, billEntry, false}})
        EXPECT_EQ(dm->OpeningEntryAllocated(account, entry), allocated)
            << account.toStdString() << " " << entry;
    EXPECT_TRUE(dm->HasOpeningEntries(idle));
    // The ledger has a voucher but no opening entry, so ordinary postings must not count here.
    EXPECT_FALSE(dm->HasOpeningEntries(ledger));

    EXPECT_FALSE(dm->OpeningsLocked());
    exec(QStringLiteral("update PERIODS set CLOSED = 1 where FIN_YR_CODE = 2 and PERIOD = 1"));
    EXPECT_FALSE(dm->OpeningsLocked());  // the first year's first period locks, no other
    // Year 1 decides although year 2 is the active one.
    exec(QStringLiteral("update PERIODS set CLOSED = 1 where FIN_YR_CODE = 1 and PERIOD = 1"));
    EXPECT_TRUE(dm->OpeningsLocked());
}

TEST(AcDataMdlMemory, TotalsAndSerialNumbersOfLines) {
    // No connections are set up, so the methods used here must manage with the dataset they are
    // given.
    TdmAccounts dm;
    DataSet lines;
    FieldDef amount;
    amount.name = QStringLiteral("AMOUNT");
    amount.type = FieldType::Float;
    FieldDef side;
    side.name = QStringLiteral("DR_CR");
    side.size = 1;
    FieldDef serial;
    serial.name = QStringLiteral("SERIAL_NO");
    serial.type = FieldType::Integer;
    lines.FieldDefs() << amount << side << serial;
    lines.CreateDataSet();
    Currency dr, cr;
    dm.GetCrDrTotal(lines.FieldByName(QStringLiteral("AMOUNT")), lines.FieldByName(QStringLiteral("DR_CR")),
                    dr, cr);
    EXPECT_EQ(dr, Currency());
    EXPECT_EQ(cr, Currency());
    // With no lines yet, numbering starts at 1.
    dm.SetTranDetSNo(lines);
    EXPECT_EQ(dm.VarTranDetSNo, 1);

    // The third line has no side, so it belongs to neither total, and its number 5 leaves a gap
    // after 2.
    for (const auto &[a, s, n] :
         {std::tuple{10.5, "D", 1}, std::tuple{4.25, "C", 2}, std::tuple{99.0, "", 5}}) {
        lines.Append();
        lines.FieldByName(QStringLiteral("AMOUNT")).SetAsFloat(a);
        lines.FieldByName(QStringLiteral("DR_CR")).SetAsString(QLatin1String(s));
        lines.FieldByName(QStringLiteral("SERIAL_NO")).SetAsInteger(n);
        lines.Post();
    }
    // The cursor is put on the second record, neither first nor last, so that a method that moved
    // it without returning would be caught.
    lines.First();
    lines.Next();
    dm.GetCrDrTotal(lines.FieldByName(QStringLiteral("AMOUNT")), lines.FieldByName(QStringLiteral("DR_CR")),
                    dr, cr);
    EXPECT_EQ(dr, Currency::fromDouble(10.5));
    EXPECT_EQ(cr, Currency::fromDouble(4.25));
    EXPECT_EQ(lines.RecNo(), 2);  // the position is kept
    // The plain sum ignores the side: 10.5 + 4.25 + 99 is 113.75, while the two totals above add
    // up to 14.75.
    EXPECT_EQ(dm.SumOfField(lines.FieldByName(QStringLiteral("AMOUNT"))), Currency::fromDouble(113.75));
    dm.SetTranDetSNo(lines);
    // The next number is one above the 5 already used, not one above the count of lines, which
    // would give 4.
    EXPECT_EQ(dm.VarTranDetSNo, 6);
}
