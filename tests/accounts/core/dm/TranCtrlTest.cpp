// Transaction control rows, voucher counters, navigation and the per-code account filters.
#include "VoucherFixture.h"

#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"

class TranCtrlTest : public VoucherTest {};

// SHOWDEPT and SHOWJOB correct each other as soon as a field is set: a shown job column forces the
// department column on, and hiding the department hides the job with it. Hiding the job alone
// leaves the department shown.
TEST_F(TranCtrlTest, JobColumnNeedsTheDepartmentColumn) {
    struct Case {
        const char *dept, *job;  // before
        const char *field, *value;
        const char *deptAfter, *jobAfter;
    };
    const Case cases[] = {
        {"Y", "Y", "SHOWDEPT", "N", "N", "N"},
        {"N", "N", "SHOWJOB", "Y", "Y", "Y"},
        {"Y", "N", "SHOWJOB", "Y", "Y", "Y"},
        {"Y", "Y", "SHOWJOB", "N", "Y", "N"},
    };
    dm->cdsTranCtrl.Open();
    ASSERT_TRUE(dm->cdsTranCtrl.Locate(QStringLiteral("TRAN_CODE"), 5));
    for (const Case &c : cases) {
        dm->cdsTranCtrl.Edit();
        // The starting pair passes through the same field rules as the tested change, so no case
        // asks for N with Y. In the second case N and N are set, then SHOWJOB becomes Y and pulls
        // SHOWDEPT to Y as well.
        dm->cdsTranCtrl.FieldByName(QStringLiteral("SHOWDEPT")).SetAsString(QLatin1String(c.dept));
        dm->cdsTranCtrl.FieldByName(QStringLiteral("SHOWJOB")).SetAsString(QLatin1String(c.job));
        dm->cdsTranCtrl.FieldByName(QLatin1String(c.field)).SetAsString(QLatin1String(c.value));
        EXPECT_EQ(dm->cdsTranCtrl.FieldByName(QStringLiteral("SHOWDEPT")).AsString(),
                  QLatin1String(c.deptAfter))
            << c.field << "=" << c.value;
        EXPECT_EQ(dm->cdsTranCtrl.FieldByName(QStringLiteral("SHOWJOB")).AsString(),
                  QLatin1String(c.jobAfter))
            << c.field << "=" << c.value;
        // Nothing is posted: Cancel drops the edit so the next case can call Edit on the row
        // again.
        dm->cdsTranCtrl.Cancel();
    }
}

TEST_F(TranCtrlTest, PostingAControlRowShowsOrHidesItsScreensAndSavesAtOnce) {
    exec(
        QStringLiteral("UPDATE OR INSERT INTO MODULES (PKGCODE, FORMNO, FORMDESCRIPTION, SHOWITEM) "
                       "VALUES ('AC', 105, 'Not a voucher screen', 1) MATCHING (PKGCODE, FORMNO)"));
    const auto shown = [this](int formNo) {
        return scalar(QStringLiteral("SELECT SHOWITEM FROM MODULES WHERE FORMNO = :F"),
                      {{QStringLiteral("F"), formNo}})
            .toInt();
    };
    dm->cdsTranCtrl.Open();
    ASSERT_TRUE(dm->cdsTranCtrl.Locate(QStringLiteral("TRAN_CODE"), 5));
    dm->cdsTranCtrl.Edit();
    dm->cdsTranCtrl.FieldByName(QStringLiteral("ENABLED")).SetAsInteger(0);
    // No ApplyUpdates follows. Post alone has to write the row and switch the screens of code 5,
    // which is why no change may be left pending and the query on TRANCTRL must already find 0.
    dm->cdsTranCtrl.Post();
    EXPECT_EQ(shown(20500005), 0);
    EXPECT_EQ(shown(105), 1);       // form number 105 ends in 05 but is no voucher screen
    EXPECT_EQ(shown(20400004), 1);  // another code's screen
    EXPECT_EQ(dm->cdsTranCtrl.ChangeCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ENABLED FROM TRANCTRL WHERE TRAN_CODE = 5")).toInt(), 0);
}

TEST_F(TranCtrlTest, CounterBelowTheHighestNumberAsksWhichToKeep) {
    {
        // The block ends the transaction before the counter dataset is used. It leaves 7 and 9 as
        // the vouchers of code 4, so the highest number is 9.
        DbTransaction tr(db);
        for (int no : {7, 9}) {
            TestVoucher v;
            v.tranCode = 4;
            v.voucherNo = no;
            v.acCode = QStringLiteral("12030003");
            v.lines = {TestLine{QStringLiteral("52010001"), 10, QStringLiteral("D")}};
            postVoucher(tr, v);
        }
        tr.commit();
    }
    exec(QStringLiteral(
        "UPDATE OR INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (1, 4, 0, 9) "
        "MATCHING (FIN_YR_CODE, TRAN_CODE)"));
    struct Case {
        int typed;
        int answer;
        int kept;
        int questions;
    };
    // 5 lies below 9 and asks once; Yes and No both end at 9, which is the highest voucher and the
    // stored counter alike. Ignore keeps the typed 6. 12 is above 9, so it stays without a
    // question.
    const Case cases[] = {{5, mrYes, 9, 1}, {5, mrNo, 9, 1}, {6, mrIgnore, 6, 1}, {12, mrYes, 12, 0}};
    dm->TranNo.sds.SetParam(QStringLiteral("FIN_YR_CODE"), 1);
    dm->cdsTranNo.Open();
    for (const Case &c : cases) {
        ScopedMessageAnswerer answers({c.answer});
        ASSERT_TRUE(dm->cdsTranNo.Locate(QStringLiteral("TRAN_CODE"), 4));
        dm->cdsTranNo.Edit();
        dm->cdsTranNo.FieldByName(QStringLiteral("VR_NO")).SetAsInteger(c.typed);
        dm->cdsTranNo.Post();
        EXPECT_EQ(dm->cdsTranNo.FieldByName(QStringLiteral("VR_NO")).AsInteger(), c.kept) << c.typed;
        ASSERT_EQ(answers.messages().size(), c.questions) << c.typed;
        if (c.questions) {
            EXPECT_EQ(
                answers.texts().first(),
                QStringLiteral("The current running Voucher no is 9 !!\n\rDo you want to use this number?"));
        }
        // Post has left the value in the dataset's pending changes; dropping them brings the
        // counter back to 9 for the next case.
        dm->cdsTranNo.CancelUpdates();
    }
    // Deleting a counter is cancelled without a message; cancelling an edit drops every pending change.
    ASSERT_TRUE(dm->cdsTranNo.Locate(QStringLiteral("TRAN_CODE"), 4));
    EXPECT_THROW(dm->cdsTranNo.Delete(), SilentAbort);
    dm->cdsTranNo.Edit();
    dm->cdsTranNo.FieldByName(QStringLiteral("VR_NO")).SetAsInteger(20);
    dm->cdsTranNo.Post();
    // The second Edit changes nothing, yet its Cancel also takes back the 20 posted before it, so
    // the counter reads 9 again.
    dm->cdsTranNo.Edit();
    dm->cdsTranNo.Cancel();
    EXPECT_EQ(dm->cdsTranNo.ChangeCount(), 0);
    EXPECT_EQ(dm->cdsTranNo.FieldByName(QStringLiteral("VR_NO")).AsInteger(), 9);
}

TEST_F(TranCtrlTest, CounterNamesFollowTheEdition) {
    exec(QStringLiteral(
        "UPDATE TRANCTRL SET TRAN_NAME_AC = NULL WHERE TRAN_CODE = 30"));  // "Quotation" in IV only
    exec(QStringLiteral(
        "UPDATE OR INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (1, 30, 0, 0) "
        "MATCHING (FIN_YR_CODE, TRAN_CODE)"));
    exec(QStringLiteral(
        "UPDATE OR INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (1, 5, 0, 0) "
        "MATCHING (FIN_YR_CODE, TRAN_CODE)"));
    exec(QStringLiteral(
        "UPDATE OR INSERT INTO TRANNO (FIN_YR_CODE, TRAN_CODE, TRAN_NO, VR_NO) VALUES (1, 98, 0, 0) "
        "MATCHING (FIN_YR_CODE, TRAN_CODE)"));
    struct Case {
        const char *edition;
        int code;
        QString name;
    };
    // Code 30 has a name under MOLVOI, while under MOLVOS its emptied name shows as 40 dashes.
    // Code 5 is named there as usual, and code 98 gives an empty text.
    const Case cases[] = {
        {"MOLVOI", 30, QStringLiteral("Quotation")},
        {"MOLVOS", 30, QString(40, QLatin1Char('-'))},
        {"MOLVOS", 5, QStringLiteral("Journal")},
        {"MOLVOI", 98, QString()},
    };
    // CurrentProgCode is global, so its value is kept here and put back at the end for the tests
    // that follow.
    const QString edition = CurrentProgCode;
    dm->TranNo.sds.SetParam(QStringLiteral("FIN_YR_CODE"), 1);
    for (const Case &c : cases) {
        CurrentProgCode = QLatin1String(c.edition);
        // Reopened after each switch, so the names are worked out under the edition of this case.
        dm->TranNo.Reopen();
        ASSERT_TRUE(dm->cdsTranNo.Locate(QStringLiteral("TRAN_CODE"), c.code));
        EXPECT_EQ(dm->cdsTranNo.FieldByName(QStringLiteral("tranname")).AsString(), c.name)
            << c.edition << c.code;
    }
    CurrentProgCode = edition;
}

TEST_F(TranCtrlTest, NavigationStaysInTheYearAndCode) {
    {
        DbTransaction tr(db);
        addFinYear(tr, 2, 2027, 1);
        // Year, code and number. Code 4 has 3, 8 and 12 in year 1; 5 of year 2 and 6 of code 3 lie
        // between 3 and 8 and would turn up as neighbours if the search left its year or code.
        for (auto [year, code, no] : {std::tuple{1, 4, 3}, std::tuple{1, 4, 8}, std::tuple{1, 4, 12},
                                      std::tuple{2, 4, 5}, std::tuple{1, 3, 6}, std::tuple{2, 5, 12}}) {
            TestVoucher v;
            v.tranCode = code;
            v.finYrCode = year;
            v.voucherNo = no;
            v.voucherDate = QDate(2025 + year, 2, 1);
            v.acCode = QStringLiteral("12030003");
            postVoucher(tr, v);
        }
        tr.commit();
    }
    struct Case {
        int vchNo;
        int prior, next;
    };
    // 0 stands for no neighbour. The start number need not exist: from 6 the search finds 3 and 8,
    // and from 100 it finds 12 before and nothing after.
    for (const Case &c : {Case{3, 0, 8}, Case{8, 3, 12}, Case{12, 8, 0}, Case{6, 3, 8}, Case{100, 12, 0}}) {
        EXPECT_EQ(dm->PriorVoucher(4, c.vchNo, QStringLiteral("TRANHEAD"), QStringLiteral("VOUCHER_NO")),
                  c.prior)
            << c.vchNo;
        EXPECT_EQ(dm->NextVoucher(4, c.vchNo, QStringLiteral("TRANHEAD"), QStringLiteral("VOUCHER_NO")),
                  c.next)
            << c.vchNo;
    }
    EXPECT_EQ(dm->GetMaxVchNo(4, 1), 12);
    EXPECT_EQ(dm->GetMaxVchNo(4, 3), 0);
    EXPECT_TRUE(dm->IsTranHeadEmpty(9));
    EXPECT_FALSE(dm->IsTranHeadEmpty(4));
    EXPECT_FALSE(dm->IsTranHeadEmpty(5, 12));  // voucher 12 of code 5 counts in every year
    EXPECT_TRUE(dm->IsTranHeadEmpty(5, 13));
    EXPECT_TRUE(dm->IsPDHeadEmpty(8, 1));
    EXPECT_TRUE(dm->IsPJvHeadEmpty(6, 1));
    // Names that are no table or column of the company are refused before any SQL is built.
    EXPECT_THROW(
        dm->PriorVoucher(4, 5, QStringLiteral("TRANHEAD; DROP TABLE X"), QStringLiteral("VOUCHER_NO")),
        MolvoError);
    EXPECT_THROW(dm->NextVoucher(4, 5, QStringLiteral("TRANHEAD"), QStringLiteral("NO_SUCH_COLUMN")),
                 MolvoError);
}

TEST_F(TranCtrlTest, ReceiptScreenChoiceAndTheDefaultsRow) {
    EXPECT_TRUE(dm->IsNewReceiptForm(2));  // DET_VCH "Y"
    EXPECT_FALSE(dm->IsNewReceiptForm(3));
    EXPECT_FALSE(dm->IsNewReceiptForm(77));  // no control row
    dm->SetAC_ActiveTranCode(3);
    // Without an argument the active code is used, here 3; the call further down names code 4 and
    // loads that row instead.
    dm->GetTranControlDefaults();
    EXPECT_EQ(dm->cdsTranCtrlDef.FieldByName(QStringLiteral("DEF_HEADER_ACCODE")).AsString(),
              QStringLiteral("12020001"));
    dm->GetTranControlDefaults(4);
    EXPECT_EQ(dm->cdsTranCtrlDef.FieldByName(QStringLiteral("DR_CR_H")).AsString(), QStringLiteral("C"));
}

TEST_F(TranCtrlTest, AccountLookupOfEachSide) {
    // The caption becomes the column alias, with the blank turned into an underscore and the full
    // stop dropped: VAT_No. An empty second caption leaves REGNO2 out of the text.
    Reg1Caption = QStringLiteral("VAT No.");
    Reg2Caption.clear();
    QString sql;
    dm->OpenCodeFilterAC(QStringLiteral("H"), sql, 5);  // no filter rows: every active account
    EXPECT_FALSE(sql.contains(QStringLiteral("CODEFIL3")));
    dm->OpenCodeFilterAC(QStringLiteral("H"), sql, 4);  // cash and bank groups only
    EXPECT_TRUE(sql.contains(QStringLiteral("F.TRAN_CODE = 4 AND F.CTYPE = 'H'")));
    EXPECT_FALSE(sql.contains(QStringLiteral("PARTYMAS")));
    EXPECT_FALSE(dm->CodeFilterHasPartyGroups(4, QStringLiteral("H")));
    EXPECT_TRUE(dm->CodeFilterHasPartyGroups(1, QStringLiteral("H")));
    dm->OpenCodeFilterAC(QStringLiteral("H"), sql, 1);  // trade debtors: party columns and the caption's name
    EXPECT_TRUE(sql.contains(QStringLiteral("P.REGNO1 AS \"VAT_No\"")));
    EXPECT_FALSE(sql.contains(QStringLiteral("REGNO2")));

    // The texts run as they are: each lists the accounts of its groups.
    addParty(QStringLiteral("12010001"));
    // Each account is a member under one code and a stranger under the other, so a filter that
    // lets everything through fails as surely as one that lets nothing through.
    for (const auto &[code, member, stranger] :
         {std::tuple{4, "12030003", "12010001"}, std::tuple{1, "12010001", "12030003"}}) {
        dm->OpenCodeFilterAC(QStringLiteral("H"), sql, code);
        DbTransaction tr(db);
        DbStatement st(tr, sql);
        st.execute();
        QStringList accounts;
        while (st.next()) accounts << st.value(0).toString();
        EXPECT_TRUE(accounts.contains(QLatin1String(member))) << code;
        EXPECT_FALSE(accounts.contains(QLatin1String(stranger))) << code;
    }
    // The side is written into the text as a quoted literal, F.CTYPE = 'H', so a value that would
    // end the quote must be refused before the text is built.
    EXPECT_THROW(dm->OpenCodeFilterAC(QStringLiteral("X' OR 1=1 --"), sql, 4), MolvoError);
}
