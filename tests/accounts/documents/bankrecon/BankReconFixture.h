#pragma once
// A signed-in company with the rights of the bank reconciliation screens and vouchers on its bank account
// 12030003 ("BANK ACCOUNT"): journal lines on the bank and payments out of it.
#include "accounts/documents/BankReconData.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageDlg.h"
#include "reports/finance/FinRptDataModule.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "tests/support/CompanyDb.h"
#include "tests/support/ReadBack.h"
#include "tests/support/session/SessionEnv.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

class BankReconFixture : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        WorkingDate = QDate(2026, 1, 31);
        CanAdd = CanEdit = CanDelete = CanPrint = true;
        CurrentPkgCode = QStringLiteral("AC");
        BankBookBalanceBefore = BookBalanceBefore;
        out = std::make_unique<QTemporaryDir>(testdb::tempDir() + QStringLiteral("/out-XXXXXX"));
        savedFolder = UserDocumentsFolder;
        UserDocumentsFolder = out->path();
    }
    void TearDown() override {
        UserDocumentsFolder = savedFolder;
        out.reset();
        BankBookBalanceBefore = nullptr;
        SignedInTest::TearDown();
    }
    // A journal (code 5) line on the bank, against cash; side "D" puts money in. Returns TRAN_NO.
    qint64 journal(const QDate &date, double amount, const char *side, const QString &cheque = {}) {
        const QString s = QLatin1String(side);
        TestVoucher v;
        v.tranCode = 5;
        v.voucherDate = date;
        v.acCode = QStringLiteral("0");
        v.amount = amount;
        v.lines = {{bank, amount, s},
                   {QStringLiteral("12020001"), amount,
                    s == QLatin1String("D") ? QStringLiteral("C") : QStringLiteral("D")}};
        return post(v, cheque);
    }
    // The bank's opening balance of year 1 (debit positive), as the opening-balance screen stores it.
    void opening(double amount) {
        exec(QStringLiteral(
                 "insert into ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) values (1, :AC, "
                 ":A, 0)"),
             {{QStringLiteral("AC"), bank}, {QStringLiteral("A"), amount}});
    }
    // A payment (code 4) out of the bank to an expense, with the cheque on its line.
    qint64 pay(const QDate &date, double amount, const QString &cheque = {}) {
        TestVoucher v;
        v.tranCode = 4;
        v.voucherDate = date;
        v.acCode = bank;
        v.amount = amount;
        v.drCr = QStringLiteral("C");
        v.lines = {{QStringLiteral("31010001"), amount, QStringLiteral("D")}};
        return post(v, cheque);
    }
    qint64 post(const TestVoucher &v, const QString &cheque) {
        DbTransaction tr(db());
        const qint64 no = postVoucher(tr, v);
        if (!cheque.isEmpty()) {
            DbStatement st(
                tr,
                QStringLiteral("update TRANDET set CHEQUE_NO = :C where TRAN_CODE = :T and TRAN_NO = :N"));
            st.setParam(QStringLiteral("C"), cheque);
            st.setParam(QStringLiteral("T"), v.tranCode);
            st.setParam(QStringLiteral("N"), no);
            st.execute();
        }
        tr.commit();
        return no;
    }

    // The text of a printed PDF as pdftotext reads it back.
    static QString pdfText(const QString &path) { return PdfText(path); }

    const QString bank = QStringLiteral("12030003");
    std::unique_ptr<QTemporaryDir> out;  // the printouts
    QString savedFolder;
};
