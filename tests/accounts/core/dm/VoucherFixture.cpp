/*
 * Prepares a company session for voucher tests and drives the voucher datasets the way a screen
 * would. SetUp borrows the accounts module and fixes the global rights, date and options;
 * openVoucher or loadVoucher then chooses the header through the TC and TN parameters, addLine
 * fills lines, and save writes the result. The datasets are shared through dm, so a helper works
 * on whichever voucher was opened last. imbalance and balanceTotal query the database, and
 * therefore show saved vouchers and not pending edits.
 */
#include "VoucherFixture.h"

#include "platform/data/Provider.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

void VoucherTest::SetUp() {
    AccountsSessionTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
    // checked here before the module is used.
    if (HasFatalFailure())
        return;
    dm = accountsMod.get();
    WorkingDate = QDate(2026, 3, 10);
    CanAdd = CanEdit = CanDelete = true;
    IsTaxEnabled = false;
    TaxInclusive = QStringLiteral("N");
    CurrentPkgCode = QStringLiteral("AC");
    DeptMandatory = false;
    OEControl = false;
    dm->TranHdrTrans.sds.SetSQL(QStringLiteral(
        "select * from TRANHEAD where TRAN_CODE = :TC and TRAN_NO = :TN order by TRAN_CODE, TRAN_NO"));
    dm->TranHdrTrans.sds.SetParam(QStringLiteral("TC"), -1);
    dm->TranHdrTrans.sds.SetParam(QStringLiteral("TN"), -1);
}

void VoucherTest::TearDown() {
    // dm is still null when SetUp stopped early. Details are closed before the lines, and the
    // lines before the header they follow.
    if (dm) {
        for (DataSet *ds :
             {&dm->cdsTranDetDTrans, &dm->cdsAddlNarrTrans, &dm->cdsTranDetTrans, &dm->cdsTranHdrTrans})
            ds->Close();
    }
    AccountsSessionTest::TearDown();
}

void VoucherTest::openVoucher(int code) {
    CurrentTranCode = qint16(code);
    dm->SetAC_ActiveTranCode(qint16(code));
    dm->GetTranControlDefaults(qint16(code));
    h().Close();
    dm->TranHdrTrans.sds.SetParam(QStringLiteral("TC"), -1);
    dm->TranHdrTrans.sds.SetParam(QStringLiteral("TN"), -1);
    h().Open();
    l().Open();
    dm->cdsAddlNarrTrans.Open();
    dm->AcmasterL.Reopen();
}

void VoucherTest::newVoucher(int code) {
    openVoucher(code);
    h().Append();
}

void VoucherTest::loadVoucher(int code, qint64 tranNo) {
    CurrentTranCode = qint16(code);
    dm->GetTranControlDefaults(qint16(code));
    h().Close();
    dm->TranHdrTrans.sds.SetParam(QStringLiteral("TC"), code);
    dm->TranHdrTrans.sds.SetParam(QStringLiteral("TN"), tranNo);
    h().Open();
    l().Open();
    dm->AcmasterL.Reopen();
}

void VoucherTest::addLine(const QString &account, double fcAmount, const QString &side,
                          const QString &taxCode) {
    l().Append();
    lf("AC_CODE").SetAsString(account);
    lf("DR_CR").SetAsString(side);
    if (!taxCode.isEmpty())
        lf("TAX_CODE").SetAsString(taxCode);
    // The amount comes last, when account, side and tax code are in place, because the header
    // total follows it as soon as it is set.
    lf("FC_AMOUNT").SetAsFloat(fcAmount);
    l().Post();
}

qint64 VoucherTest::save() {
    DbTransaction tr(AcctDataConnection());
    // Read before Post, which ends the Insert state. Only a new header claims a number, in the
    // transaction that writes the voucher, so a rollback takes back both.
    const bool isNew = h().State() == DataSetState::Insert;
    const int code = hf("TRAN_CODE").AsInteger();
    if (isNew)
        hf("VOUCHER_NO")
            .SetAsInteger(
                ClaimNextVoucherNo(tr, dm->AC_ActiveFinYrCode(), code, 0, NumberingCaller::Accounts));
    h().Post();
    UpdateBatch batch(tr);
    int errors = batch.Apply(h(), 0) + batch.Apply(l(), 0);
    if (dm->cdsAddlNarrTrans.Active())
        errors += batch.Apply(dm->cdsAddlNarrTrans, 0);
    EXPECT_EQ(errors, 0) << dm->AC_ErrorMessage().toStdString();
    batch.Commit();
    return hf("TRAN_NO").AsLargeInt();
}

void VoucherTest::addParty(const QString &code, const QString &crestrict, double climit, int crPeriod,
                           const QString &currency) {
    exec(QStringLiteral("INSERT INTO PARTYMAS (AC_CODE, AC_NAME, PARENT_CODE, CRESTRICT, CLIMIT, CR_PERIOD, "
                        "DEFA_CURRENCY) VALUES (:C, :N, :P, :R, :L, :D, :Y)"),
         {{QStringLiteral("C"), code},
          {QStringLiteral("N"), QStringLiteral("PARTY ") + code},
          {QStringLiteral("P"), code.left(4)},
          {QStringLiteral("R"), crestrict},
          {QStringLiteral("L"), climit},
          {QStringLiteral("D"), crPeriod},
          {QStringLiteral("Y"), currency}});
    if (dm->cdsAcmasterL.Active())
        dm->AcmasterL.Reopen();
}

// Debits count plus and credits minus: a C header of 100 with a D line of 100 gives 0. UNION ALL
// keeps lines with equal side and amounts apart, where UNION would merge them. The status test
// covers the header alone.
double VoucherTest::imbalance(int code, qint64 tranNo) {
    return scalar(
               QStringLiteral(
                   "SELECT SUM(IIF(DR_CR = 'D', 1, -1) * (COALESCE(AMOUNT, 0) - COALESCE(DISC_AMOUNT, 0))) "
                   "FROM (SELECT DR_CR, AMOUNT, DISC_AMOUNT FROM TRANHEAD WHERE TRAN_CODE = :C AND "
                   "TRAN_NO = :N AND TRAN_STATUS = 'A' UNION ALL SELECT DR_CR, AMOUNT, DISC_AMOUNT FROM "
                   "TRANDET WHERE TRAN_CODE = :C AND TRAN_NO = :N)"),
               {{QStringLiteral("C"), code}, {QStringLiteral("N"), tranNo}})
        .toDouble();
}

double VoucherTest::balanceTotal() {
    return scalar(QStringLiteral("SELECT COALESCE(SUM(COALESCE(OP_AMOUNT, 0) + COALESCE(CUR_AMOUNT, 0)), 0) "
                                 "FROM ACBALANCE"))
        .toDouble();
}
