// Statement sheets on a signed-in company: a bank's statement written by openpyxl imported (rows that
// cannot be taken named by their row), matched automatically by cheque and by hand, saved, its
// unmatched line carried into the next sheet, and the reconciled balance agreeing with the books; the
// match refusals, groups within one side, releasing matches, and the sheets' dates and numbers.
#include "BankReconFixture.h"

#include "accounts/documents/BankMatch.h"
#include "accounts/documents/BankStatementData.h"
#include "accounts/documents/ui/BankReconEx.h"
#include "platform/data/Field.h"
#include "platform/office/Csv.h"
#include "platform/office/Xlsx.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"
#include "tests/support/KeyEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

namespace {

using Mode = TBankStatementData::Mode;

class StatementSheetTest : public BankReconFixture {
protected:
    // A sheet of the bank for January 2026 with the lines given (date, particulars, cheque, debit, credit),
    // left editing.
    void sheetWith(TBankStatementData &d,
                   const QList<std::tuple<QDate, QString, QString, double, double>> &lines) {
        d.ShowScreen();
        d.NewSheet();
        d.SetBank(bank);
        d.SaveSheet(false);
        d.Edit();
        QList<QList<QVariant>> rows;
        for (const auto &[date, text, cheque, debit, credit] : lines)
            rows << QList<QVariant>{
                QDateTime(date, QTime()), text, cheque.isEmpty() ? QVariant() : QVariant(cheque),
                debit ? QVariant(debit) : QVariant(), credit ? QVariant(credit) : QVariant()};
        ScopedMessageAnswerer told;
        d.ImportRows(rows, BankImportColumns{});
        d.Reconcile();
    }
    int bankItem(TBankStatementData &d, const QString &particulars) {
        for (int i = 0; i < d.BankItems.size(); ++i)
            if (d.BankItems[i].particulars == particulars)
                return i;
        return -1;
    }
    int bookItem(TBankStatementData &d, qint64 tranNo) {
        for (int i = 0; i < d.BookItems.size(); ++i)
            if (d.BookItems[i].tranNo == tranNo)
                return i;
        return -1;
    }
    qint64 count(const QString &sql) { return scalar(sql).toLongLong(); }
};

}  // namespace

TEST_F(StatementSheetTest, AStatementIsImportedMatchedCarriedForwardAndAgreesWithTheBooks) {
    const qint64 dep = journal(QDate(2026, 1, 5), 1000, "D", QStringLiteral("C100"));
    const qint64 chq = pay(QDate(2026, 1, 20), 300, QStringLiteral("CH1"));
    const qint64 in600 = journal(QDate(2026, 1, 8), 600, "D");
    const qint64 in400 = journal(QDate(2026, 1, 9), 400, "D");
    const qint64 out75 = pay(QDate(2026, 1, 12), 75);

    const QString path = testdb::tempPath(QStringLiteral(".xlsx"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, datetime, openpyxl\n"
                             "wb = openpyxl.Workbook(); ws = wb.active\n"
                             "d = datetime.datetime\n"
                             "ws.append(['Date', 'Details', 'Cheque', 'Withdrawal', 'Deposit'])\n"
                             "ws.append([d(2026, 1, 5), 'deposit', 'C100', None, 1000])\n"
                             "ws.append([d(2026, 1, 21), 'cheque paid', 'CH1', 300, None])\n"
                             "ws.append([d(2026, 1, 10), 'transfer in', None, None, 1000])\n"
                             "ws.append([d(2026, 1, 13), 'charge a', None, 50, None])\n"
                             "ws.append([d(2026, 1, 13), 'charge b', None, 25, None])\n"
                             "ws.append(['hello', 'not a date', None, 5, None])\n"
                             "ws.append([d(2026, 2, 5), 'next month', None, 5, None])\n"
                             "ws.append([d(2026, 1, 30), None, None, 5, None])\n"
                             "ws.append([d(2026, 1, 31), 'bank fee', None, 10, None])\n"
                             "wb.save(sys.argv[1])\n"),
              path});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    ScopedMessageAnswerer messages;
    auto *form = new TBankReconExForm;
    form->resize(1300, 800);
    form->show();
    QApplication::processEvents();
    TBankStatementData &d = form->data;
    form->btnNew->click();
    ASSERT_TRUE(d.IsNew());
    form->cmbBank->setKeyValue(bank);
    d.SetBank(bank);
    EXPECT_EQ(d.FromDate(), QDate(2026, 1, 1));
    EXPECT_EQ(d.ToDate(), QDate(2026, 1, 31));
    form->btnSave->click();
    ASSERT_TRUE(d.HasSheet());
    EXPECT_EQ(d.SheetNo(), 1);
    EXPECT_FALSE(d.IsEditing());

    form->btnEdit->click();
    form->btnImport->click();
    EXPECT_EQ(form->pages->currentWidget(), form->tsImport);
    form->btnOpenClick(path);
    form->spnStartRow->setValue(2);
    // With MOLVO_SCREENSHOT_DIR set: the import page as the user sees it, the sheet loaded.
    if (const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/bank_statement_import.png")));
    }
    form->btnImportExClick();
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    const QString told = messages.texts().first();
    EXPECT_TRUE(told.startsWith(QStringLiteral("6 records imported"))) << told.toStdString();
    for (const char *row :
         {"Row 7: \"hello\" is not a date", "Row 8: dated after 31/01/2026", "Row 9: no particulars"})
        EXPECT_TRUE(told.contains(QLatin1String(row))) << row << " in " << told.toStdString();
    EXPECT_EQ(form->pages->currentWidget(), form->tsLines);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTDET where PARTICULARS = 'TRANSFER IN'")), 1);

    form->btnReconcile->click();
    EXPECT_EQ(form->pages->currentWidget(), form->tsReconcile);
    ASSERT_EQ(d.BankItems.size(), 6);
    ASSERT_EQ(d.BookItems.size(), 5);
    form->btnAutoReconcile->click();  // the deposit by C100 and the cheque CH1
    EXPECT_EQ(d.BankItems.size(), 4);
    EXPECT_EQ(d.BookItems.size(), 3);
    EXPECT_EQ(bookItem(d, dep), -1);
    EXPECT_EQ(bookItem(d, chq), -1);

    // by hand: one statement credit against two ledger debits, two statement debits against one credit
    const auto check = [&](DataGrid *grid, DataSet &items, int item) {
        ASSERT_GE(item, 0);
        for (int r = 1; r <= items.RecordCount(); ++r)
            if (items.ValueAt(r, items.FieldByName(QStringLiteral("ITEM"))).toInt() == item)
                grid->setRowChecked(r, true);
    };
    check(form->grdBankOpen, d.cdsBankOpenItems, bankItem(d, QStringLiteral("TRANSFER IN")));
    check(form->grdBookOpen, d.cdsBookOpenItems, bookItem(d, in600));
    check(form->grdBookOpen, d.cdsBookOpenItems, bookItem(d, in400));
    form->actRec->trigger();
    check(form->grdBankOpen, d.cdsBankOpenItems, bankItem(d, QStringLiteral("CHARGE A")));
    check(form->grdBankOpen, d.cdsBankOpenItems, bankItem(d, QStringLiteral("CHARGE B")));
    check(form->grdBookOpen, d.cdsBookOpenItems, bookItem(d, out75));
    form->actRec->trigger();
    ASSERT_EQ(d.BankItems.size(), 1);
    EXPECT_EQ(d.BankItems.first().particulars, QStringLiteral("BANK FEE"));
    EXPECT_TRUE(d.BookItems.isEmpty());
    EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(QLatin1Char('|')).toStdString();
    form->btnSave->click();
    EXPECT_FALSE(d.IsEditing());
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTALLOC where ID = %1").arg(d.SheetId())), 6);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTDET where RECONCILED = 'Y' and SLNO > 0")), 5);

    // the reconciled balance: statement closing and its open items make the book balance
    d.FillPrintItems();
    EXPECT_EQ(d.bankbal, Currency(1615));
    EXPECT_EQ(d.obankbal, Currency(10));
    EXPECT_EQ(d.obookbal, Currency());
    EXPECT_EQ(d.tbbal, Currency(1625));
    EXPECT_EQ(d.bdiff, Currency());
    EXPECT_EQ(d.cdsPrintItems.RecordCount(), 1);
    form->report.deviceType = ReportDevice::Pdf;
    form->btnPrint->click();
    const QString printed = pdfText(form->report.textFileName);
    for (const char *text : {"BANK RECONCILIATION", "Bank Open Items", "BANK FEE",
                             "TB Balance as on 31/01/2026", "Book Balance as on 31/01/2026"})
        EXPECT_TRUE(printed.contains(QLatin1String(text))) << text << " in " << printed.toStdString();

    // the next sheet: February, openings from January's closings, the bank fee carried in
    const qint64 first = d.SheetId();
    form->btnNew->click();
    d.SetBank(bank);
    EXPECT_EQ(d.FromDate(), QDate(2026, 2, 1));
    EXPECT_DOUBLE_EQ(d.fdqBankStHdr.FieldByName(QStringLiteral("OP_BALANCE")).AsFloat(), 1615);
    EXPECT_DOUBLE_EQ(d.fdqBankStHdr.FieldByName(QStringLiteral("BOP_BALANCE")).AsFloat(), 1625);
    form->btnSave->click();
    ASSERT_EQ(d.SheetNo(), 2);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from BANKSTDET where ID = %1 and EX = 'F' and RECONCILED = 'N' "
                             "and PARTICULARS = 'BANK FEE'")
                  .arg(d.SheetId())),
        1);
    EXPECT_DOUBLE_EQ(d.fdqBankStHdr.FieldByName(QStringLiteral("CL_BALANCE")).AsFloat(),
                     1615);  // dated before
    // a ledger row matched on the earlier sheet is no open item here
    form->btnEdit->click();
    form->btnReconcile->click();
    EXPECT_TRUE(d.BookItems.isEmpty());
    EXPECT_EQ(d.BankItems.size(), 1);
    form->btnUndo->click();

    form->btnFirst->click();
    EXPECT_EQ(d.SheetId(), first);
    const QString out = testdb::tempPath(QStringLiteral(".xlsx"));
    form->btnExportClick(out);
    XlsxReader exported(out);
    EXPECT_FALSE(exported.readSheet(0).isEmpty());
    form->close();
    QApplication::processEvents();
}

TEST_F(StatementSheetTest, MatchRefusalsGroupsWithinOneSideAndReleasingMatches) {
    const qint64 out75 = pay(QDate(2026, 1, 12), 75);
    const qint64 in200 = journal(QDate(2026, 1, 14), 200, "D");
    const qint64 out200 = journal(QDate(2026, 1, 15), 200, "C");
    TBankStatementData d;
    sheetWith(d, {{QDate(2026, 1, 13), QStringLiteral("CHARGE A"), {}, 50, 0},
                  {QDate(2026, 1, 13), QStringLiteral("CHARGE B"), {}, 25, 0},
                  {QDate(2026, 1, 16), QStringLiteral("REVERSAL OUT"), {}, 40, 0},
                  {QDate(2026, 1, 16), QStringLiteral("REVERSAL IN"), {}, 0, 40}});
    ScopedMessageAnswerer messages({mrOk, mrOk, mrYes});
    const int a = bankItem(d, QStringLiteral("CHARGE A")), b = bankItem(d, QStringLiteral("CHARGE B"));
    EXPECT_FALSE(d.Match({a, b}, {bookItem(d, in200), bookItem(d, out200)}));
    EXPECT_FALSE(d.Match({a}, {bookItem(d, out75)}));
    EXPECT_FALSE(d.Match({a, b}, {}));
    EXPECT_EQ(
        messages.texts(),
        (QStringList{QStringLiteral("Multiple items should not be selected in both sides when reconciling"),
                     QStringLiteral("Amount not matching!  Difference: 25"),
                     QStringLiteral("Amount not matching")}));
    messages.clear();

    // statement lines among themselves, ledger rows among themselves
    ASSERT_TRUE(d.Match(
        {bankItem(d, QStringLiteral("REVERSAL OUT")), bankItem(d, QStringLiteral("REVERSAL IN"))}, {}));
    ASSERT_TRUE(d.Match({}, {bookItem(d, in200), bookItem(d, out200)}));
    ASSERT_TRUE(d.Match({bankItem(d, QStringLiteral("CHARGE A")), bankItem(d, QStringLiteral("CHARGE B"))},
                        {bookItem(d, out75)}));
    EXPECT_TRUE(d.BankItems.isEmpty());
    EXPECT_TRUE(d.BookItems.isEmpty());
    d.SaveSheet(true);
    const qint64 id = d.SheetId();
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from BANKSTALLOC2 where ID = %1 and ALLOC_TYPE = 1").arg(id)),
        2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTALLOC where ID = %1 and SLNO = -99").arg(id)),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTDET where ID = %1 and SLNO = -99").arg(id)),
              1);
    EXPECT_EQ(d.fdqBankStDet.RecordCount(), 4);  // the line -99 is never shown

    // un-allocating either charge releases both, as they share the ledger row
    d.LoadOpenItems();
    const int slnoA =
        scalar(
            QStringLiteral("select SLNO from BANKSTDET where ID = %1 and PARTICULARS = 'CHARGE A'").arg(id))
            .toInt();
    ASSERT_EQ(d.MatchedVouchers(slnoA).size(), 1);
    messages.addAnswers({mrYes});
    ASSERT_TRUE(d.Unallocate(slnoA));
    d.SaveSheet(true);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from BANKSTDET where ID = %1 and PARTICULARS starting 'CHARGE' "
                             "and RECONCILED = 'N'")
                  .arg(id)),
        2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTALLOC where ID = %1 and TRAN_NO = %2")
                        .arg(id)
                        .arg(out75)),
              0);
    d.LoadOpenItems();
    EXPECT_EQ(d.BankItems.size(), 2);
    EXPECT_EQ(d.BookItems.size(), 1);

    // un-allocating a line matched with another statement line releases both
    const int slnoOut =
        scalar(QStringLiteral("select SLNO from BANKSTDET where ID = %1 and PARTICULARS = 'REVERSAL OUT'")
                   .arg(id))
            .toInt();
    EXPECT_TRUE(d.MatchedVouchers(slnoOut).isEmpty());
    messages.addAnswers({mrYes});
    ASSERT_TRUE(d.Unallocate(slnoOut));
    d.SaveSheet(true);
    EXPECT_EQ(count(QStringLiteral(
                        "select count(*) from BANKSTDET where ID = %1 and PARTICULARS starting 'REVERSAL' "
                        "and RECONCILED = 'N'")
                        .arg(id)),
              2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTALLOC2 where ID = %1").arg(id)), 0);
    d.LoadOpenItems();
    EXPECT_EQ(d.BankItems.size(), 4);
    EXPECT_EQ(d.BookItems.size(), 1);
}

TEST_F(StatementSheetTest, MatchingArithmeticRoundsEachAmountAndAutoMatchTakesTheFirstChequePartner) {
    const auto item = [](double debit, double credit, const char *cheque = "") {
        BankOpenItem i;
        i.debit = Currency::fromDouble(debit);
        i.credit = Currency::fromDouble(credit);
        i.chequeNo = QLatin1String(cheque);
        return i;
    };
    // a statement credit against a ledger debit at 2 decimals, each rounded half away from zero first
    EXPECT_EQ(SelectionDifference({item(0, 100.004)}, {item(100, 0)}, 2), Currency());
    EXPECT_NE(SelectionDifference({item(0, 100.005)}, {item(100, 0)}, 2), Currency());
    EXPECT_EQ(SelectionDifference({item(0, 1000)}, {item(600, 0), item(400, 0)}, 2), Currency());
    EXPECT_EQ(SelectionDifference({item(50, 0), item(25, 0)}, {item(0, 75)}, 2), Currency());
    EXPECT_EQ(GroupSum({item(40, 0), item(0, 40)}, true, 2), Currency());

    // bank: two consecutive items that find partners, one whose cheque partner differs in amount
    const QList<BankOpenItem> bankItems{item(300, 0, "7"), item(0, 500, "8"), item(90, 0, "9"),
                                        item(0, 1, "")};
    const QList<BankOpenItem> bookItems{item(0, 90.5, "9"), item(0, 300, "7"), item(500, 0, "8"),
                                        item(0, 90, "9")};
    EXPECT_EQ(AutoMatchByCheque(bankItems, bookItems), (QList<QPair<int, int>>{{0, 1}, {1, 2}}));
}

// The bank's file read in again, one row changed and one charge more: the rows already on the sheet are
// named and not taken twice, two like charges of one day stay two lines, the new and the changed rows come
// in, and the statement closes on the lines the bank sent.
TEST_F(StatementSheetTest, AFileImportedAgainAddsOnlyTheRowsNotOnTheSheet) {
    TBankStatementData d;
    const QDate d5(2026, 1, 5), d13(2026, 1, 13), d21(2026, 1, 21);
    ASSERT_NO_FATAL_FAILURE(sheetWith(d, {{d5, QStringLiteral("deposit"), QStringLiteral("C100"), 0, 1000},
                                          {d13, QStringLiteral("charge"), {}, 50, 0},
                                          {d13, QStringLiteral("charge"), {}, 50, 0}}));
    ASSERT_EQ(count(QStringLiteral("select count(*) from BANKSTDET where SLNO > 0")), 3);
    const QList<QList<QVariant>> again{
        {QDateTime(d5, QTime()), QStringLiteral("deposit"), QStringLiteral("C100"), QVariant(), 1000},
        {QDateTime(d13, QTime()), QStringLiteral("charge"), QVariant(), 50, QVariant()},
        {QDateTime(d13, QTime()), QStringLiteral("charge"), QVariant(), 50, QVariant()},
        {QDateTime(d13, QTime()), QStringLiteral("charge"), QVariant(), 50, QVariant()},
        {QDateTime(d21, QTime()), QStringLiteral("cheque paid"), QStringLiteral("CH1"), 300, QVariant()},
        {QDateTime(d21, QTime()), QStringLiteral("deposit"), QStringLiteral("C100"), QVariant(), 1000}};
    ScopedMessageAnswerer messages;
    EXPECT_EQ(d.ImportRows(again, BankImportColumns{}).added, 3);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("3 records imported\n\nNot imported:\nRow 1: already "
                                         "on the sheet\nRow 2: already on the sheet\nRow 3: "
                                         "already on the sheet")});
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTDET where SLNO > 0")), 6);
    // 1,000 + 1,000 paid in, three charges of 50 and the cheque's 300 paid out
    EXPECT_DOUBLE_EQ(d.fdqBankStHdr.FieldByName(QStringLiteral("CL_BALANCE")).AsFloat(), 1550);
    messages.clear();
    EXPECT_EQ(d.ImportRows(again, BankImportColumns{}).added, 0);
    EXPECT_EQ(messages.texts().value(0).left(18), QStringLiteral("0 records imported"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTDET where SLNO > 0")), 6);
}

TEST_F(StatementSheetTest, SheetDatesNumbersAndDeletion) {
    ScopedMessageAnswerer messages({mrOk, mrYes, mrYes});
    TBankStatementData d;
    d.ShowScreen();
    EXPECT_FALSE(d.HasSheet());
    const auto newSheet = [&](const QString &ac) {
        d.NewSheet();
        d.SetBank(ac);
        d.SaveSheet(false);
    };
    newSheet(bank);                        // 1: January (the working date's month)
    newSheet(QStringLiteral("12030001"));  // 2: the other account's January
    newSheet(bank);                        // 3: February
    EXPECT_EQ(d.SheetNo(), 3);
    EXPECT_EQ(d.FromDate(), QDate(2026, 2, 1));
    d.OpenSheet(Mode::Prior, 3);
    EXPECT_EQ(d.AcCode(), QStringLiteral("12030001"));
    d.OpenSheet(Mode::Next, 2);
    EXPECT_EQ(d.SheetNo(), 3);
    d.OpenSheet(Mode::Next, 3);
    EXPECT_EQ(d.SheetNo(), 3);

    // a from-date past the year's end becomes its start; a month past the end is cut at the end
    WorkingDate = QDate(2027, 3, 10);
    d.NewSheet();
    EXPECT_EQ(d.FromDate(), QDate(2026, 1, 1));
    d.SetFromDate(QDate(2026, 12, 15));
    EXPECT_EQ(d.ToDate(), QDate(2026, 12, 31));
    d.Undo();

    // a closed sheet is not deleted; deleting the account's last sheet reactivates the one before
    exec(QStringLiteral("update BANKSTHDR set TRAN_STATUS = 'C' where SHEET_NO = 1"));
    d.OpenSheet(Mode::Number, 1);
    EXPECT_FALSE(d.DeleteSheet());
    EXPECT_EQ(messages.texts().last(), QStringLiteral("Cannot delete closed Bank reconciliation!"));
    d.OpenSheet(Mode::Number, 3);
    ASSERT_TRUE(d.DeleteSheet());
    EXPECT_EQ(d.SheetNo(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select TRAN_STATUS from BANKSTHDR where SHEET_NO = 1")).toString(),
              QStringLiteral("A"));
    // the only sheet of an account gone: the last sheet of all is shown
    d.OpenSheet(Mode::Number, 2);
    ASSERT_TRUE(d.DeleteSheet());
    EXPECT_EQ(d.SheetNo(), 1);
    // the next sheet takes the highest number left + 1
    newSheet(bank);
    EXPECT_EQ(d.SheetNo(), 2);

    // a number shown on a new sheet that another workstation took meanwhile goes to the next one
    d.NewSheet();
    EXPECT_EQ(d.SheetNo(), 3);
    {
        DbTransaction other(db());
        const qint32 taken = ClaimNextBankSheetNo(other);
        DbStatement st(other, QStringLiteral("insert into BANKSTHDR (ID, SHEET_NO, AC_CODE, FROM_DATE, "
                                             "TO_DATE, TRAN_STATUS) values (GEN_ID(BANKRECON_ID, 1), :N, "
                                             "'12030001', '2026-02-01', '2026-02-28', 'A')"));
        st.setParam(QStringLiteral("N"), taken);
        st.execute();
        other.commit();
        EXPECT_EQ(taken, 3);
    }
    d.SetBank(bank);
    d.SaveSheet(false);
    EXPECT_EQ(d.SheetNo(), 4);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTHDR")),
              count(QStringLiteral("select count(distinct SHEET_NO) from BANKSTHDR")));
    messages.addAnswers({mrYes, mrYes, mrYes});
    for (const int n : {4, 3, 2}) {
        d.OpenSheet(Mode::Number, n);
        ASSERT_TRUE(d.DeleteSheet());
    }

    // a csv statement with an amount and a D/C column: "D" 150 a debit, "C" 80 a credit, a negative amount
    // without a side gives a line without amount
    const QString csv = testdb::tempPath(QStringLiteral(".csv"));
    writeCsvFile(csv, {{QStringLiteral("05/01/2026"), QStringLiteral("fee"), QString(), QStringLiteral("150"),
                        QStringLiteral("D")},
                       {QStringLiteral("06/01/2026"), QStringLiteral("interest"), QString(),
                        QStringLiteral("80"), QStringLiteral("C")},
                       {QStringLiteral("07/01/2026"), QStringLiteral("odd"), QString(), QStringLiteral("-5"),
                        QString()},
                       {QStringLiteral("08/01/2026"), QStringLiteral("bad"), QString(), QStringLiteral("12x"),
                        QStringLiteral("D")}});
    d.OpenSheet(Mode::Number, 1);
    d.Edit();
    BankImportColumns columns;
    columns.debit = columns.credit = QString();
    columns.amount = QStringLiteral("D");
    columns.drCr = QStringLiteral("E");
    messages.addAnswers({mrOk});
    const BankImportResult r = d.ImportFile(csv, columns);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.notImported, QStringList{QStringLiteral("Row 4: an amount is not a number")});
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from BANKSTDET where PARTICULARS = 'FEE' and DEBIT = 150")), 1);
    EXPECT_EQ(count(QStringLiteral(
                  "select count(*) from BANKSTDET where PARTICULARS = 'INTEREST' and CREDIT = 80")),
              1);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from BANKSTDET where PARTICULARS = 'ODD' and DEBIT is null and "
                             "CREDIT is null")),
        1);
    d.Undo();

    CanAdd = false;
    EXPECT_THROW(d.NewSheet(), UMAccessError);
    CanEdit = false;
    EXPECT_THROW(d.Edit(), UMAccessError);
}

// A new sheet as a bookkeeper keys it in: the from-date typed digit by digit is the sheet's, the books'
// closing shows before any save or refresh, statement lines go in before the first save, the columns say
// whose side a debit is, and the matching tab's footer shows the very difference the match button judges
// by: a deposit keyed as a statement debit is refused with the difference the footer showed.
TEST_F(StatementSheetTest, ANewSheetKeyedInAndOneRuleForTheMatchAndItsFooter) {
    const qint64 deposit = journal(QDate(2026, 2, 3), 200, "D");
    ScopedMessageAnswerer messages;
    auto *form = new TBankReconExForm;
    form->resize(1300, 800);
    form->show();
    QApplication::setActiveWindow(form);
    QApplication::processEvents();
    TBankStatementData &d = form->data;
    QTest::keyClick(form->btnNew, Qt::Key_Space);
    ASSERT_TRUE(d.IsNew());
    form->cmbBank->setKeyValue(bank);
    d.SetBank(bank);
    EXPECT_TRUE(form->btnAdd1->isEnabled());  // lines before the first save
    form->edtFromDate->setFocus();
    QTest::keyClicks(form->edtFromDate, QStringLiteral("01022026"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(d.FromDate(), QDate(2026, 2, 1));
    EXPECT_EQ(d.ToDate(), QDate(2026, 2, 28));
    EXPECT_EQ(form->lblBookClosing->text(), QStringLiteral("200.000 D"));  // the ledger's February, at once

    form->btnAdd1->setFocus();
    QTest::keyClick(form->btnAdd1, Qt::Key_Space);
    DataSet &l = d.fdqBankStDet;
    ASSERT_EQ(l.State(), DataSetState::Insert) << messages.texts().join('|').toStdString();
    EXPECT_EQ(l.FieldByName(QStringLiteral("TRAN_DATE")).AsDate(), QDate(2026, 2, 1));
    l.FieldByName(QStringLiteral("PARTICULARS")).SetAsString(QStringLiteral("CASH DEPOSIT"));
    l.FieldByName(QStringLiteral("DEBIT")).SetAsFloat(200);  // keyed on the wrong side
    l.Post();
    QTest::keyClick(form->btnSave, Qt::Key_Space);
    ASSERT_TRUE(d.HasSheet()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(d.fdqBankStDet.RecordCount(), 1);

    const auto captions = [](DataGrid *g) {
        QStringList list;
        for (const char *f : {"DEBIT", "CREDIT", "debit", "credit"})
            if (const GridColumn *c = g->columnByField(QLatin1String(f)))
                list << c->caption;
        return list;
    };
    EXPECT_TRUE(captions(form->grdLines).contains(QStringLiteral("Bank Debit (paid out)")));
    EXPECT_TRUE(captions(form->grdLines).contains(QStringLiteral("Bank Credit (paid in)")));
    QTest::keyClick(form->btnEdit, Qt::Key_Space);
    QTest::keyClick(form->btnReconcile, Qt::Key_Space);
    ASSERT_EQ(form->pages->currentWidget(), form->tsReconcile);
    EXPECT_TRUE(captions(form->grdBankOpen).contains(QStringLiteral("Bank Debit (paid out)")));
    EXPECT_TRUE(captions(form->grdBookOpen).contains(QStringLiteral("Book Debit (paid in)")));
    EXPECT_TRUE(captions(form->grdBookOpen).contains(QStringLiteral("Book Credit (paid out)")));
    ASSERT_EQ(d.BankItems.size(), 1);
    ASSERT_EQ(d.BookItems.size(), 1);
    ASSERT_EQ(d.BookItems[0].tranNo, deposit);
    // The open items show their whole dates (they were cut to "20...").
    for (DataGrid *g : {form->grdBankOpen, form->grdBookOpen}) {
        const int column = g->model()->columnOfField(QStringLiteral("tran_date"));
        const QString shown = g->model()->data(g->model()->index(0, column), Qt::DisplayRole).toString();
        ASSERT_FALSE(shown.isEmpty()) << g->objectName().toStdString();
        EXPECT_GE(g->view()->columnWidth(column), g->view()->fontMetrics().horizontalAdvance(shown) + 6)
            << g->objectName().toStdString() << ' ' << shown.toStdString();
    }
    form->grdBankOpen->setRowChecked(1, true);
    form->grdBookOpen->setRowChecked(1, true);
    EXPECT_TRUE(form->lblSelected->text().endsWith(QStringLiteral("Difference -400.000")))
        << form->lblSelected->text().toStdString();
    messages.clear();
    form->btnMatch->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Amount not matching!  Difference: -400")});
    EXPECT_EQ(d.BankItems.size(), 1);

    // keyed again as money paid in, the footer says 0 and the match is made
    QTest::keyClick(form->btnBack2, Qt::Key_Space);
    l.First();
    l.Edit();
    l.FieldByName(QStringLiteral("DEBIT")).Clear();
    l.FieldByName(QStringLiteral("CREDIT")).SetAsFloat(200);
    l.Post();
    QTest::keyClick(form->btnReconcile, Qt::Key_Space);
    form->grdBankOpen->setRowChecked(1, true);
    form->grdBookOpen->setRowChecked(1, true);
    EXPECT_TRUE(form->lblSelected->text().endsWith(QStringLiteral("Difference 0.000")))
        << form->lblSelected->text().toStdString();
    messages.clear();
    form->btnMatch->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(d.BankItems.isEmpty() && d.BookItems.isEmpty());
    QTest::keyClick(form->btnSave, Qt::Key_Space);
    delete form;
}

namespace {

// The sheet screen in a window of its own, keys delivered through its window as the system delivers
// them (a popup that closes gives the window back its activation, as a window manager does).
struct KeyedSheet {
    TBankReconExForm *form = new TBankReconExForm;
    KeyedSheet() {
        form->resize(1366, 768);
        form->show();
        back();
    }
    ~KeyedSheet() { delete form; }
    void back() {
        if (!QApplication::activeWindow() && !QApplication::activePopupWidget()) {
            form->activateWindow();
            (void)QTest::qWaitForWindowActive(form);
        }
    }
    QWindow *window() {
        back();
        QWidget *w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::focusWidget() ? QApplication::focusWidget()->window() : form;
        return w->windowHandle();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window(), Qt::Key(key), modifiers);
        QTest::qWait(modifiers & Qt::AltModifier ? 200 : 0);
        QApplication::processEvents();
    }
    void type(const QString &text) {
        for (const QChar ch : text) {
            const char latin = ch.toLatin1();
            const Qt::Key key =
                latin > ' ' && latin < 127 ? Qt::Key(QTest::asciiToKey(latin)) : Qt::Key_Space;
            QTest::sendKeyEvent(QTest::Click, window(), key, QString(ch),
                                ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        }
        QApplication::processEvents();
    }
    bool on(QWidget *target) const {
        QWidget *f = QApplication::focusWidget();
        return f && (f == target || target->isAncestorOf(f));
    }
    void tabTo(QWidget *target) {
        QStringList stops;
        for (int i = 0; i < 40 && !on(target); ++i) {
            press(Qt::Key_Tab);
            stops << keyentry::focusedField(nullptr);
        }
        ASSERT_TRUE(on(target)) << stops.join(QLatin1String(" > ")).toStdString();
    }
    // Alt+N, the bank by its name, the from-date typed; the to-date follows.
    void newSheet(const QString &fromDigits) {
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(tabTo(form->cmbBank));
        type(QStringLiteral("BANK ACCOUNT"));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(tabTo(form->edtFromDate));
        type(fromDigits);
        press(Qt::Key_Tab);
    }
    // A statement line typed after Add: each field reached by Enter.
    void addLine(const QList<std::pair<const char *, QString>> &values) {
        ASSERT_NO_FATAL_FAILURE(tabTo(form->btnAdd1));
        press(Qt::Key_Space);
        QStringList stops;
        for (const auto &[field, text] : values) {
            const QString target = QStringLiteral("grid:") + QLatin1String(field);
            for (int i = 0; i < 12 && keyentry::focusedField(form->grdLines) != target; ++i) {
                press(Qt::Key_Return);
                stops << keyentry::focusedField(form->grdLines);
            }
            ASSERT_EQ(keyentry::focusedField(form->grdLines), target)
                << stops.join(QLatin1String(" > ")).toStdString();
            type(text);
        }
        press(Qt::Key_Return);
    }
};

}  // namespace

// The books' side of a sheet is the ledger's, opening balance included, and every figure follows what was
// typed at once with its side: a first sheet for February after an opening of 20,000 and a January cheque
// of 9,300 opens the books at 20,000 - 9,300 = 10,700 Dr and closes them at 10,700 - 410 = 10,290 Dr after
// February's cheque 000123 of 410; the statement's own closing follows its typed line (10,700 - 410);
// Auto Reconcile pairs the cheque, and with nothing left to pair says why.
TEST_F(StatementSheetTest, TheBooksOpenAndCloseAsTheLedgerAndTheBankClosingFollowsItsLines) {
    opening(20000);
    pay(QDate(2026, 1, 10), 9300);
    const qint64 cheque = pay(QDate(2026, 2, 12), 410, QStringLiteral("000123"));
    ScopedMessageAnswerer messages;
    KeyedSheet s;
    TBankReconExForm *form = s.form;
    ASSERT_NO_FATAL_FAILURE(s.newSheet(QStringLiteral("01022026")));
    ASSERT_EQ(form->data.FromDate(), QDate(2026, 2, 1));
    EXPECT_EQ(form->edtBopBalance->text().toStdString(), "10700.000");
    EXPECT_EQ(form->cmbBopSide->currentText().toStdString(), "D");
    EXPECT_EQ(form->lblBookClosing->text().toStdString(), "10290.000 D");
    ASSERT_NO_FATAL_FAILURE(s.tabTo(form->edtOpBalance));
    s.type(QStringLiteral("10700"));
    s.press(Qt::Key_Tab);
    EXPECT_EQ(form->lblClosing->text().toStdString(), "10700.000 D");
    ASSERT_NO_FATAL_FAILURE(s.addLine({{"PARTICULARS", QStringLiteral("CHQ 000123")},
                                       {"CHEQUE_NO", QStringLiteral("000123")},
                                       {"DEBIT", QStringLiteral("410")}}));
    EXPECT_EQ(form->lblClosing->text().toStdString(), "10290.000 D");  // before any save
    if (const QString dir = qEnvironmentVariable("MOLVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(form->grab().save(dir + QStringLiteral("/bank_sheet_balances.png")));
    }
    s.press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(form->data.HasSheet()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(
        scalar(QStringLiteral("select cast(BOP_BALANCE as numeric(18, 3)) || ' ' || BOP_DR_CR || ' ' || "
                              "cast(BCL_BALANCE as numeric(18, 3)) || ' ' || BCL_DR_CR || ' ' || "
                              "cast(CL_BALANCE as numeric(18, 3)) || ' ' || CL_DR_CR from BANKSTHDR"))
            .toString()
            .toStdString(),
        "10700.000 D 10290.000 D 10290.000 D");
    EXPECT_EQ(form->lblBookClosing->text().toStdString(), "10290.000 D");

    s.press(Qt::Key_E, Qt::AltModifier);
    ASSERT_NO_FATAL_FAILURE(s.tabTo(form->btnReconcile));
    s.press(Qt::Key_Space);
    ASSERT_EQ(form->pages->currentWidget(), form->tsReconcile);
    ASSERT_EQ(form->data.BookItems.size(), 1);
    ASSERT_NO_FATAL_FAILURE(s.tabTo(form->btnAutoReconcile));
    messages.clear();
    s.press(Qt::Key_Space);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(form->data.BankItems.isEmpty());
    EXPECT_TRUE(form->data.BookItems.isEmpty());
    EXPECT_EQ(form->data.bdiff, Currency());
    s.press(Qt::Key_Space);  // nothing left: told, not silent
    EXPECT_EQ(messages.texts().join('|').toStdString(), "Nothing was matched: no statement line is open.");
    s.press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(count(QStringLiteral("select count(*) from BANKSTALLOC where TRAN_NO = %1").arg(cheque)), 1);
}

// An overdraft keeps its side wherever it shows: an opening of 300 and a February cheque of 400.94 close
// the books at 300 - 400.94 = -100.94, "100.940 C", before the save and after it, and a statement line
// paid out of an empty opening closes the bank at 400.940 C.
TEST_F(StatementSheetTest, AnOverdraftShowsOnTheCreditSide) {
    opening(300);
    pay(QDate(2026, 2, 20), 400.94);
    ScopedMessageAnswerer messages;
    KeyedSheet s;
    TBankReconExForm *form = s.form;
    ASSERT_NO_FATAL_FAILURE(s.newSheet(QStringLiteral("01022026")));
    EXPECT_EQ(form->edtBopBalance->text().toStdString(), "300.000");
    EXPECT_EQ(form->lblBookClosing->text().toStdString(), "100.940 C");
    ASSERT_NO_FATAL_FAILURE(
        s.addLine({{"PARTICULARS", QStringLiteral("CHQ PAID")}, {"DEBIT", QStringLiteral("400.94")}}));
    EXPECT_EQ(form->lblClosing->text().toStdString(), "400.940 C");
    s.press(Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(form->data.HasSheet()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(form->lblBookClosing->text().toStdString(), "100.940 C");
    EXPECT_EQ(form->lblClosing->text().toStdString(), "400.940 C");
}

// A bank kept in a currency of its own opens its books in that currency: an opening of 400 BHD at the
// factor 0.4 is 1,000 EUR, a January cheque written in EUR counts at its own 100 EUR (41 BHD at 0.41), a
// payment in another currency (20 BHD) at the factor, 50 EUR: February opens at 1,000 - 100 - 50 = 850 EUR.
TEST_F(StatementSheetTest, AForeignBankOpensItsBooksInItsCurrency) {
    exec(QStringLiteral("update CURRENCY set CONV_FACTOR = 0.4 where CURRENCY_CODE = 'EUR'"));
    exec(QStringLiteral("update ACMASTER set CURRENCY_CODE = 'EUR' where AC_CODE = '12030003'"));
    opening(400);
    TestVoucher v;
    v.tranCode = 4;
    v.voucherDate = QDate(2026, 1, 10);
    v.acCode = bank;
    v.amount = 41;
    v.drCr = QStringLiteral("C");
    v.currencyCode = QStringLiteral("EUR");
    v.convRate = 0.41;
    v.lines = {{QStringLiteral("31010001"), 41, QStringLiteral("D")}};
    post(v, {});
    pay(QDate(2026, 1, 12), 20);  // in USD at 1
    TBankStatementData d;
    d.ShowScreen();
    d.NewSheet();
    d.SetBank(bank);
    d.SetFromDate(QDate(2026, 2, 1));
    d.CalcSheetBalances();
    EXPECT_EQ(d.fdqBankStHdr.FieldByName(QStringLiteral("BOP_BALANCE")).AsCurrency(), Currency(850));
    EXPECT_EQ(d.fdqBankStHdr.FieldByName(QStringLiteral("BOP_DR_CR")).AsString(), QStringLiteral("D"));
}
