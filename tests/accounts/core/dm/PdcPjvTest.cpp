// Post-dated cheque and recurring voucher rules of the accounts data module on a signed-in company.
#include "VoucherFixture.h"

#include "platform/data/Provider.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

namespace {
const QString kBank = QStringLiteral("12030003");
const QString kCustomer = QStringLiteral("12010001");
const QString kExpense = QStringLiteral("52010001");
}  // namespace

// Drives the cheque datasets the way a screen would: `openCheques` loads one voucher or none, the
// test appends or edits the header and its lines, and `saveCheques` writes everything in one
// transaction and returns the number. Field checks, defaults and header totals run inside the data
// module's own dataset events, so the helpers just set fields and post.
class PdcTest : public VoucherTest {
protected:
    DataSet &ph() { return dm->cdsPdHdrTrans; }
    DataSet &pl() { return dm->cdsPdDetTrans; }
    Field &phf(const char *name) { return ph().FieldByName(QLatin1String(name)); }
    Field &plf(const char *name) { return pl().FieldByName(QLatin1String(name)); }

    // The default number -1 matches no voucher and gives an empty header dataset ready for Append.
    // The current code and its control defaults are set before anything opens, since a new header
    // takes its `TRAN_CODE` from them.
    void openCheques(int code, qint64 tranNo = -1) {
        CurrentPDCTranCode = qint16(code);
        dm->GetTranControlDefaults(qint16(code));
        // The header is closed before its query and parameters change, so that the Open below
        // fetches with the new values instead of keeping the rows of an earlier call.
        ph().Close();
        dm->PdHdrTrans.sds.SetSQL(
            QStringLiteral("select * from PDHEAD where TRAN_CODE = :TC and TRAN_NO = :TN"));
        dm->PdHdrTrans.sds.SetParam(QStringLiteral("TC"), code);
        dm->PdHdrTrans.sds.SetParam(QStringLiteral("TN"), tranNo);
        ph().Open();
        pl().Open();
        dm->cdsPdAddlNarrTrans.Open();
        // Read again so that accounts the test has just added can be found by the account checks.
        dm->AcmasterL.Reopen();
    }
    void addCheque(const QString &account, double amount, const QString &side, QDate chequeDate = QDate()) {
        pl().Append();
        plf("AC_CODE").SetAsString(account);
        plf("DR_CR").SetAsString(side);
        plf("FC_AMOUNT").SetAsFloat(amount);
        // Without a valid date `CHEQUE_DATE` is left unset, which is how the foreign template and
        // plain cases stay free of a cheque date.
        if (chequeDate.isValid())
            plf("CHEQUE_DATE").SetAsDateTime(QDateTime(chequeDate, QTime(0, 0)));
        pl().Post();
    }
    qint64 saveCheques() {
        // The header is still being edited at this point; posting it first puts its latest totals
        // among the changes to apply.
        ph().Post();
        DbTransaction tr(AcctDataConnection());
        UpdateBatch batch(tr);
        // Each Apply returns its number of errors, so a sum of 0 means that header, lines and
        // narrations were all accepted.
        EXPECT_EQ(batch.Apply(ph(), 0) + batch.Apply(pl(), 0) + batch.Apply(dm->cdsPdAddlNarrTrans, 0), 0);
        batch.Commit();
        return phf("TRAN_NO").AsLargeInt();
    }
    // SetUp can fail before `dm` exists, hence the check. Lines and narrations are closed before
    // their headers, and all of them before the base class takes down what they depend on. The
    // template datasets are included for `PjvTest`, which inherits this.
    void TearDown() override {
        if (dm)
            for (DataSet *ds : {&dm->cdsPdAddlNarrTrans, &dm->cdsPdDetTrans, &dm->cdsPdHdrTrans,
                                &dm->cdsPJDetTrans, &dm->cdsPJAddlNarrTrans, &dm->cdsPJHdrTrans})
                ds->Close();
        VoucherTest::TearDown();
    }
};

TEST_F(PdcTest, NewChequeVoucherIsDatedWithinTheYear) {
    struct Case {
        QDate working, date;
    };
    // A working date before the year gave a date the year's own check refused.
    for (const Case &c :
         {Case{QDate(2026, 3, 10), QDate(2026, 3, 10)}, Case{QDate(2025, 12, 20), QDate(2026, 1, 1)},
          Case{QDate(2027, 1, 4), QDate(2026, 12, 31)}}) {
        ScopedMessageAnswerer messages;
        WorkingDate = c.working;
        openCheques(8);
        ph().Append();
        EXPECT_EQ(phf("VOUCHER_DATE").AsDate(), c.date) << c.working.toString().toStdString();
        EXPECT_EQ(phf("TRAN_CODE").AsInteger(), 8);
        EXPECT_EQ(phf("DR_CR").AsString(), QStringLiteral("D"));
        EXPECT_EQ(phf("TRAN_STATUS").AsString(), QStringLiteral("A"));
        // No case saves its voucher, so the next free number is 1 each time.
        EXPECT_EQ(phf("VOUCHER_NO").AsInteger(), 1);
        // Drops the unsaved header so that the next case can open and append from a clean state.
        ph().Cancel();
    }
}

TEST_F(PdcTest, ChequesMakeTheHeaderTotalAndPostedOnesStay) {
    addParty(kCustomer);
    openCheques(8);
    ph().Append();
    phf("AC_CODE").SetAsString(kBank);
    addCheque(kCustomer, 500, QStringLiteral("C"), QDate(2026, 5, 15));
    pl().Append();
    EXPECT_EQ(plf("POSTED").AsString(), QStringLiteral("N"));
    EXPECT_EQ(plf("DR_CR").AsString(), QStringLiteral("C"));
    plf("AC_CODE").SetAsString(kCustomer);
    plf("NARRATION").SetAsString(QStringLiteral("second cheque"));
    plf("FC_AMOUNT").SetAsFloat(300);
    plf("EFFECT_DATE").SetAsDateTime(QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
    pl().Post();
    // Two credits, 500 and 300, make a header of 800 on the debit side: the header always balances
    // its lines.
    EXPECT_EQ(phf("FC_AMOUNT").AsFloat(), 800.0);
    EXPECT_EQ(phf("DR_CR").AsString(), QStringLiteral("D"));
    pl().Append();
    EXPECT_EQ(plf("NARRATION").AsString(), QStringLiteral("second cheque"));  // repeats the last line's
    pl().Cancel();
    pl().First();
    EXPECT_EQ(plf("EFFECT_DATE").AsDate(), QDate(2026, 5, 15));  // the cheque's date
    pl().Next();
    EXPECT_EQ(plf("EFFECT_DATE").AsDate(), QDate(2026, 6, 1));  // no cheque date: the effect date stays
    const qint64 no = saveCheques();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT AMOUNT FROM PDHEAD WHERE TRAN_NO = :N"), {{QStringLiteral("N"), no}})
            .toDouble(),
        800.0);

    // The posted flag is set behind the dataset's back, so the voucher is loaded again before the
    // refusals are tried.
    exec(QStringLiteral("UPDATE PDDET SET POSTED = 'Y' WHERE TRAN_NO = :N AND SERIAL_NO = 1"),
         {{QStringLiteral("N"), no}});
    openCheques(8, no);
    pl().First();
    {
        ScopedMessageAnswerer messages;
        // The refusal shows its message itself and then throws `SilentAbort`, which carries no
        // text for the caller to show. The dataset must stay in Browse with both lines in place.
        EXPECT_THROW(pl().Edit(), SilentAbort);
        EXPECT_THROW(pl().Delete(), SilentAbort);
        EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("Cannot Edit !Already Posted."),
                                                 QStringLiteral("Cannot Delete !Already Posted.")}));
        EXPECT_EQ(pl().State(), DataSetState::Browse);
        EXPECT_EQ(pl().RecordCount(), 2);
    }
    pl().Next();
    // The cursor is on the second cheque, which is not posted, so the refusal can come only from
    // the missing right. The rights are globals and are given back at once, or the next step would
    // be refused for the wrong reason.
    CanDelete = false;
    EXPECT_EQ(errorOf([&] { pl().Delete(); }), DeleteAccessDeniedMessage);
    CanDelete = true;
    CanAdd = false;
    EXPECT_EQ(errorOf([&] { pl().Append(); }), NewAccessDeniedMessage);
    CanAdd = true;

    // All cheques on the header's side: the side flips and the total stays positive.
    ph().Edit();
    pl().First();
    pl().Next();
    pl().Edit();
    plf("DR_CR").SetAsString(QStringLiteral("D"));
    pl().Post();
    // The cheques now stand at 500 credit and 300 debit. The net of 200 is still a credit, so the
    // header stays on the debit side.
    EXPECT_EQ(phf("FC_AMOUNT").AsFloat(), 200.0);
    EXPECT_EQ(phf("DR_CR").AsString(), QStringLiteral("D"));
    // A posted line cannot be edited, so the flag is taken back first. Loading again also drops
    // the unsaved change, and both cheques start as credits once more.
    exec(QStringLiteral("UPDATE PDDET SET POSTED = 'N' WHERE TRAN_NO = :N"), {{QStringLiteral("N"), no}});
    openCheques(8, no);
    for (pl().First(); !pl().Eof(); pl().Next()) {
        pl().Edit();
        plf("DR_CR").SetAsString(QStringLiteral("D"));
        pl().Post();
    }
    // Both cheques are debits now, so the net is 800 the other way; the sign moves into the
    // header's side, not into the amount.
    EXPECT_EQ(phf("FC_AMOUNT").AsFloat(), 800.0);
    EXPECT_EQ(phf("DR_CR").AsString(), QStringLiteral("C"));

    // The cancellation changes the status in the dataset only; the row in PDHEAD follows with the
    // save below.
    dm->PDHdrCancel();
    EXPECT_EQ(phf("TRAN_STATUS").AsString(), QStringLiteral("C"));
    saveCheques();
    EXPECT_EQ(scalar(QStringLiteral("SELECT TRAN_STATUS FROM PDHEAD WHERE TRAN_NO = :N"),
                     {{QStringLiteral("N"), no}})
                  .toString(),
              QStringLiteral("C"));
}

TEST_F(PdcTest, HeaderAndChequeChecks) {
    // This party is blocked, and it is used to try the same refusal on the header's account and on
    // a cheque's account.
    addParty(QStringLiteral("12010009"), QStringLiteral("Y"));
    openCheques(9);
    ph().Append();
    struct Case {
        DataSet *ds;
        const char *field;
        QVariant value;
        QString message;
    };
    // The checks run when a field is assigned, not when the record is posted. A refused value
    // therefore leaves the header open for the next attempt.
    EXPECT_EQ(errorOf([&] { phf("VOUCHER_DATE").SetAsDateTime(QDateTime(QDate(2025, 8, 1), QTime(0, 0))); }),
              QStringLiteral("Date is outside the active financial year."));
    EXPECT_EQ(errorOf([&] { phf("AC_CODE").SetAsString(QStringLiteral("99999999")); }),
              QStringLiteral("A/c Code does not exist."));
    EXPECT_EQ(errorOf([&] { phf("AC_CODE").SetAsString(QStringLiteral("12010009")); }),
              QStringLiteral("Cannot make transactions for this account."));
    {
        // A future date inside the year is only pointed out with a message and does not throw,
        // unlike the date outside the year above.
        ScopedMessageAnswerer messages;
        phf("VOUCHER_DATE").SetAsDateTime(QDateTime(QDate(2026, 4, 1), QTime(0, 0)));
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Check Date, You entered a future date !")});
    }
    phf("AC_CODE").SetAsString(kBank);
    phf("CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    phf("CONV_RATE").SetAsFloat(0.2723);
    pl().Append();
    EXPECT_EQ(errorOf([&] { plf("AC_CODE").SetAsString(QStringLiteral("12010009")); }),
              QStringLiteral("Cannot make transactions for this account."));
    EXPECT_EQ(errorOf([&] { plf("FC_AMOUNT").SetAsFloat(-1); }),
              QStringLiteral("Cannot accept negative amount"));
    plf("AC_CODE").SetAsString(kExpense);

    // A foreign cheque: the line's base amount at the base decimals, the header's total unrounded.
    plf("FC_AMOUNT").SetAsFloat(1000.25);
    pl().Post();
    // 1000.25 at 0.2723 is 272.368075. The line and the header's `AMOUNT` keep three decimals,
    // 272.368, while `total` keeps the four decimals of a Currency, 272.3681.
    EXPECT_EQ(plf("AMOUNT").AsFloat(), 272.368);
    EXPECT_EQ(phf("AMOUNT").AsFloat(), 272.368);
    EXPECT_EQ(phf("total").AsCurrency(), Currency::fromDouble(272.3681));
    EXPECT_EQ(phf("totalfc").AsCurrency(), Currency::fromDouble(1000.25));
    const qint64 no = saveCheques();

    // April 2026 has a period, which is closed below; April 2025 has none, so the lookup itself
    // fails. Editing and deleting must give the same refusal.
    for (const auto &[date, message] :
         {std::pair{QDate(2026, 4, 1), QStringLiteral("Period is Closed, Can't create/alter transaction.")},
          std::pair{QDate(2025, 4, 1), QStringLiteral("Cannot locate period.")}}) {
        exec(QStringLiteral("UPDATE PERIODS SET CLOSED = 1 WHERE FIN_YR_CODE = 1 AND PERIOD = 4"));
        // The date goes in by SQL because the field's own check would refuse one outside the year.
        // The voucher is then opened again to pick it up.
        exec(QStringLiteral("UPDATE PDHEAD SET VOUCHER_DATE = :D WHERE TRAN_NO = :N"),
             {{QStringLiteral("D"), QDateTime(date, QTime(0, 0))}, {QStringLiteral("N"), no}});
        openCheques(9, no);
        EXPECT_EQ(errorOf([&] { ph().Edit(); }), message) << date.toString().toStdString();
        EXPECT_EQ(errorOf([&] { ph().Delete(); }), message) << date.toString().toStdString();
    }
}

// Works on the recurring templates in the same way as the base class does on cheques, with its own
// open, add and save helpers, and relies on the base class to close the datasets.
class PjvTest : public PdcTest {
protected:
    DataSet &jh() { return dm->cdsPJHdrTrans; }
    DataSet &jl() { return dm->cdsPJDetTrans; }
    Field &jhf(const char *name) { return jh().FieldByName(QLatin1String(name)); }
    Field &jlf(const char *name) { return jl().FieldByName(QLatin1String(name)); }

    // Unlike `openCheques`, this loads by financial year and not by number, so templates saved
    // earlier in a test are in the dataset too. The party list is read again as well, because the
    // lines look up the contact person.
    void openTemplates() {
        CurrentPJTranCode = 6;
        dm->GetTranControlDefaults(6);
        jh().Close();
        dm->PJHdrTrans.sds.SetParam(QStringLiteral("fin_yr_code"), 1);
        jh().Open();
        jl().Open();
        dm->cdsPJAddlNarrTrans.Open();
        dm->AcmasterL.Reopen();
        dm->PartyMasL.Reopen();
    }
    void addTemplateLine(const QString &account, double amount, const QString &side) {
        jl().Append();
        jlf("AC_CODE").SetAsString(account);
        jlf("DR_CR").SetAsString(side);
        jlf("FC_AMOUNT").SetAsFloat(amount);
        jl().Post();
    }
    // Works like `saveCheques`: the pending header is posted, the three datasets go through one
    // transaction, and the number is read from the saved header.
    qint64 saveTemplate() {
        jh().Post();
        DbTransaction tr(AcctDataConnection());
        UpdateBatch batch(tr);
        EXPECT_EQ(batch.Apply(jh(), 0) + batch.Apply(jl(), 0) + batch.Apply(dm->cdsPJAddlNarrTrans, 0), 0);
        batch.Commit();
        return jhf("TRAN_NO").AsLargeInt();
    }
};

TEST_F(PjvTest, TemplateDefaultsTotalsAndRights) {
    WorkingDate = QDate(2025, 11, 5);  // before the year: the template is dated on its first day
    openTemplates();
    jh().Append();
    EXPECT_EQ(jhf("VOUCHER_DATE").AsDate(), QDate(2026, 1, 1));
    // The voucher date is moved into the year, but the entry date keeps the real working date.
    EXPECT_EQ(jhf("TRAN_DATE").AsDate(), QDate(2025, 11, 5));
    EXPECT_EQ(jhf("TRAN_TYPE_ID").AsInteger(), 5);
    EXPECT_EQ(jhf("TRAN_CODE").AsInteger(), 6);
    EXPECT_EQ(jhf("DR_CR").AsString(), QStringLiteral("D"));
    jhf("NARRATION").SetAsString(QStringLiteral("rent"));
    addTemplateLine(kExpense, 100, QStringLiteral("D"));
    jl().Append();
    // The line before this one has no narration, and the header's "rent" is not taken over in its
    // place.
    EXPECT_EQ(jlf("NARRATION").AsString(), QString());
    jlf("NARRATION").SetAsString(QStringLiteral("monthly rent"));
    jlf("AC_CODE").SetAsString(kBank);
    jlf("DR_CR").SetAsString(QStringLiteral("C"));
    jlf("FC_AMOUNT").SetAsFloat(100);
    jl().Post();
    // `FC_AMOUNT` is the net of both sides, so 100 debit against 100 credit gives 0, while the two
    // totals keep each side's own sum.
    EXPECT_EQ(jhf("FC_AMOUNT").AsFloat(), 0.0);
    EXPECT_EQ(jhf("PJvDrTotal").AsCurrency(), Currency(100));
    EXPECT_EQ(jhf("PJvCrTotal").AsCurrency(), Currency(100));
    jl().Append();
    EXPECT_EQ(jlf("NARRATION").AsString(), QStringLiteral("monthly rent"));  // the last line's narration
    EXPECT_EQ(errorOf([&] { jlf("FC_AMOUNT").SetAsFloat(-3); }),
              QStringLiteral("Cannot accept negative amount"));
    jl().Cancel();
    EXPECT_EQ(errorOf([&] { jhf("VOUCHER_DATE").SetAsDateTime(QDateTime(QDate(2027, 1, 1), QTime(0, 0))); }),
              QStringLiteral("Date is outside the active financial year."));
    const qint64 no = saveTemplate();

    // Each case points at a global right, takes it away for one action and gives it back, so the
    // cases do not affect each other.
    struct Case {
        bool *right;
        std::function<void()> act;
        QString message;
    };
    const Case cases[] = {
        {&CanAdd, [&] { jh().Append(); }, NewAccessDeniedMessage},
        {&CanEdit, [&] { jh().Edit(); }, EditAccessDeniedMessage},
        {&CanDelete, [&] { jh().Delete(); }, DeleteAccessDeniedMessage},
        {&CanAdd, [&] { jl().Append(); }, NewAccessDeniedMessage},
    };
    for (const Case &c : cases) {
        *c.right = false;
        EXPECT_EQ(errorOf(c.act), c.message);
        *c.right = true;
        // Leaves no half-begun header record behind for the next case, whatever the action did.
        jh().Cancel();
    }
    // The template is dated 1 January, so closing period 1 is enough to refuse the edit even
    // though the right is there.
    exec(QStringLiteral("UPDATE PERIODS SET CLOSED = 1 WHERE FIN_YR_CODE = 1 AND PERIOD = 1"));
    EXPECT_EQ(errorOf([&] { jh().Edit(); }),
              QStringLiteral("Period is Closed, Can't create/alter transaction."));
    // The refused actions must not have touched the saved template: both of its lines are still in
    // the table.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM PJDET WHERE TRAN_NO = :N"), {{QStringLiteral("N"), no}})
            .toInt(),
        2);
}

TEST_F(PjvTest, ForeignTemplateAndTheNextPostingDates) {
    openTemplates();
    jh().Append();
    jhf("CURRENCY_CODE").SetAsString(QStringLiteral("USD"));
    jhf("CONV_RATE").SetAsFloat(3.67255);
    addTemplateLine(kExpense, 100, QStringLiteral("C"));
    EXPECT_EQ(jhf("AMOUNT").AsFloat(), 367.255);  // four decimals, not the base currency's three
    EXPECT_EQ(jhf("total").AsCurrency(), Currency::fromDouble(367.255));
    EXPECT_EQ(jhf("totalFC").AsCurrency(), Currency(100));

    struct Case {
        QDate dated, today, next;
    };
    // The expected dates fit this rule: put the template's day into today's month, cut it to that
    // month's length, then go one month on. A template of the 31st seen on 10 April becomes 30
    // April and then 30 May; seen on 10 February it becomes 28 February and then 28 March, not the
    // 31st.
    for (const Case &c : {Case{QDate(2026, 1, 31), QDate(2026, 4, 10), QDate(2026, 5, 30)},
                          Case{QDate(2026, 1, 31), QDate(2026, 2, 10), QDate(2026, 3, 28)},
                          Case{QDate(2026, 1, 15), QDate(2026, 6, 1), QDate(2026, 7, 15)}}) {
        // The date is captured by value, so the function stays valid after the loop variable is
        // gone. It is set before the voucher date because that assignment is what brings the
        // calculated date up to date.
        dm->Today = [t = c.today] { return t; };
        jhf("VOUCHER_DATE").SetAsDateTime(QDateTime(c.dated, QTime(0, 0)));
        EXPECT_EQ(jhf("nextpostingdate2").AsDate(), c.next) << c.today.toString().toStdString();
    }
    EXPECT_TRUE(jhf("nextpostingdate").IsNull());
    jhf("LASTPOSTEDON").SetAsDateTime(QDateTime(QDate(2026, 1, 31), QTime(0, 0)));
    // This date counts from the last posting and is null until there is one. A month after 31
    // January is cut to 28 February, whatever `Today` returns.
    EXPECT_EQ(jhf("nextpostingdate").AsDate(), QDate(2026, 2, 28));
}

TEST_F(PjvTest, PostingListsAndLineBalances) {
    addParty(kCustomer);
    exec(QStringLiteral("UPDATE PARTYMAS SET CONTACT_PERSON = 'Ms Amal' WHERE AC_CODE = :A"),
         {{QStringLiteral("A"), kCustomer}});
    openTemplates();
    int number = 0;
    // The middle template has no postings left, so the lists below must leave it out.
    for (int remaining : {3, 0, 2}) {
        jh().Append();
        jhf("VOUCHER_NO").SetAsInteger(++number);  // as the screen's save claims them
        jhf("REMAINING").SetAsInteger(remaining);
        jhf("NARRATION").SetAsString(QStringLiteral("template %1").arg(remaining));
        addTemplateLine(kCustomer, 40, QStringLiteral("C"));
        addTemplateLine(kExpense, 40, QStringLiteral("D"));
        saveTemplate();
    }
    jh().Last();
    jl().First();
    EXPECT_EQ(jlf("contact_person").AsString(), QStringLiteral("Ms Amal"));
    // Without an ACBALANCE row for the account the balance is zero, not an error.
    EXPECT_EQ(jlf("current_balance").AsCurrency(), Currency());
    exec(QStringLiteral(
             "INSERT INTO ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) VALUES (1, :A, 10, 15)"),
         {{QStringLiteral("A"), kCustomer}});
    // Leaving the line and coming back makes its calculated fields run again; only then does the
    // new row show, as opening 10 plus current 15.
    jl().Next();
    jl().First();
    EXPECT_EQ(jlf("current_balance").AsCurrency(), Currency(25));

    dm->PJHdrL.sds.SetParam(QStringLiteral("FIN_YR_CODE"), 1);
    dm->PJHdrL.sds.SetParam(QStringLiteral("TRAN_TYPE_ID"), 5);
    dm->cdsPJHdrL.Open();
    dm->cdsPJDetL.Open();
    dm->cdsPJParty.Open();
    // Stops the test on a wrong count, since the checks below depend on the last row being the
    // template with 2 postings left.
    ASSERT_EQ(dm->cdsPJHdrL.RecordCount(), 2);  // templates with postings still to come
    dm->cdsPJHdrL.Last();
    EXPECT_EQ(dm->cdsPJHdrL.FieldByName(QStringLiteral("slkey")).AsInteger(), 2);
    EXPECT_EQ(dm->cdsPJHdrL.FieldByName(QStringLiteral("REMAINING")).AsInteger(), 2);
    // The line list follows the current header row, so it holds the two lines of this template and
    // not the four of both.
    EXPECT_EQ(dm->cdsPJDetL.RecordCount(), 2);
    EXPECT_EQ(dm->cdsPJParty.FieldByName(QStringLiteral("CONTACT_PERSON")).AsString(),
              QStringLiteral("Ms Amal"));

    dm->PJList.sds.SetParam(QStringLiteral("FIN_YR_CODE"), 1);
    dm->PJList.sds.SetParam(QStringLiteral("TRAN_TYPE_ID"), 5);
    dm->fdqPJList.Open();
    // This list has one row per template line: two templates with postings left, two lines each.
    // The finished template would have made it 6.
    EXPECT_EQ(dm->fdqPJList.RecordCount(), 4);
    EXPECT_EQ(dm->fdqPJList.FieldByName(QStringLiteral("CONTACT_PERSON")).AsString(),
              QStringLiteral("Ms Amal"));
    // These lists are not among the datasets that TearDown closes, so the test closes them itself,
    // the header list last.
    for (DataSet *ds : {&dm->fdqPJList, &dm->cdsPJParty, &dm->cdsPJDetL, &dm->cdsPJHdrL}) ds->Close();
}
