// An engineering-services firm's December on the program's own screens, typed as its accountant types it:
// a first start on an empty data folder makes the company through the wizard, the administrator signs in
// on the 20th, and the month is entered screen by screen with key presses (the mouse only where a user
// takes it: a ribbon item, a list's row, a grid's tick box, a button): the euro with two dated rates, an
// invoice dated back to the rate of its day, the customer's receipt at the later rate settled bill by bill
// with its exchange gain, a journal, a laptop in the asset register and its month's depreciation, an
// expense sheet, the office rent kept as a recurring journal and posted for two months, a post-dated
// cheque received and posted, a payment by cheque, an employee's pay run with her loan's instalment, the
// bank's statement imported from its file and reconciled to a difference of 0 with that cheque
// unpresented, the trial balance and the profit and loss read back from their printouts, the balance sheet
// mailed from its preview through the SMTP server set in the accountant's user settings and read back
// from the mail; then the year end, and the new year's trial balance opening on the
// old year's closing with its loss in retained earnings. Every figure is worked out by hand beside the step
// that makes it.
#include "tests/app/month/MonthHarness.h"

#include "accounts/core/ui/AssetForm.h"
#include "accounts/core/ui/ChartOfAccounts.h"
#include "accounts/core/ui/CurrencyForm.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/core/ui/SetupForm.h"
#include "platform/ui/DataControls.h"

#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include "accounts/documents/ui/Alloc.h"
#include "accounts/documents/ui/AssetDepreciation.h"
#include "accounts/documents/ui/BankReconEx.h"
#include "accounts/documents/ui/ExpenseSheet.h"
#include "accounts/documents/ui/HeldVoucherForms.h"
#include "accounts/documents/ui/Jv.h"
#include "accounts/documents/ui/PDPost.h"
#include "accounts/documents/ui/PJpost.h"
#include "accounts/documents/ui/SalesInv.h"
#include "admin/maintenance/ui/ConsolidationForm.h"
#include "admin/maintenance/ui/YearEndForm.h"
#include "payroll/ui/E_EmployeeForm.h"
#include "payroll/ui/E_LoanForm.h"
#include "payroll/ui/E_PayrollProcess.h"
#include "platform/ui/PivotGrid.h"
#include "reports/finance/Statement.h"
#include "reports/inventory/ui/I_StockValueReport.h"
#include "shell/ChangeCompFY.h"
#include "shell/UserManager.h"
#include "shell/core/SessionState.h"
#include "shell/uSMTPMailer.h"
#include "tests/support/LoopbackSmtp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include "reports/finance/BalanceSheet.h"
#include "reports/finance/DayBook.h"
#include "reports/finance/ProfitLoss.h"

namespace {

const QString kCash = QStringLiteral("12020001"), kBank = QStringLiteral("12030003"),
              kSales = QStringLiteral("41010001"), kExchange = QStringLiteral("42010002"),
              kCapital = QStringLiteral("31010001"), kPostage = QStringLiteral("52010005"),
              kRent = QStringLiteral("52020006"), kTelephone = QStringLiteral("52010004"),
              kComputers = QStringLiteral("11010004"), kDepReserve = QStringLiteral("11020004"),
              kDepreciation = QStringLiteral("52060003"), kSalaries = QStringLiteral("52030001"),
              kEuroBank = QStringLiteral("12030004");

class AccountantMonth : public KeyboardMonth {
protected:
    AccountantMonth() {
        companyCode = QStringLiteral("AMF");
        companyName = QStringLiteral("Accountant Month Firm");
        companyMail = QStringLiteral("books@amf.example");
        workingDate = day(20);
    }
    // A day of December of the company's first year (the wizard offers this year).
    static QDate day(int d) { return QDate(QDate::currentDate().year(), 12, d); }
    static QString digits(int d) { return day(d).toString(QStringLiteral("ddMMyyyy")); }

    // Enter pressed until the keyboard is on the named field (a control, or "grid:<field>" of a grid);
    // Tab from a memo, which keeps Enter for its lines.
    void enterTo(const QString &field, DataGrid *grid = nullptr) {
        QStringList stops;
        for (int i = 0; i < 25 && keyentry::focusedField(grid) != field; ++i) {
            press(qobject_cast<QPlainTextEdit *>(focused()) || qobject_cast<QTextEdit *>(focused())
                      ? Qt::Key_Tab
                      : Qt::Key_Return);
            stops << keyentry::focusedField(grid);
        }
        ASSERT_EQ(keyentry::focusedField(grid), field) << stops.join(QStringLiteral(" > ")).toStdString();
    }
    // The line's values typed field after field, the fields between passed with Enter (Tab from a memo).
    void typeLine(DataGrid *grid, const QList<std::pair<const char *, QString>> &values) {
        for (const auto &[field, text] : values) {
            ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("grid:") + QLatin1String(field), grid));
            type(text);
        }
    }
    // A key typed into an empty account cell of a template's line opens the account search; the row of the
    // account's name is clicked there, and OK.
    void searchAccount(DataGrid *grid, const QString &name) {
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("grid:AC_CODE"), grid));
        ScopedDialogAnswerer search(QStringLiteral("SearchExForm"), [&](QDialog &d) {
            auto &f = static_cast<TSearchExForm &>(d);
            showModal(d);
            const int row = rowShowing(f.cxgrdSearch, QStringLiteral("AC_NAME"), name);
            EXPECT_GE(row, 0) << name.toStdString();
            if (row >= 0)
                clickCell(f.cxgrdSearch, row, QStringLiteral("AC_NAME"));
            click(f.cxbtnOK);
            return d.result();
        });
        type(name.left(1));
        settle(50);
        ASSERT_EQ(search.count(), 1);
    }
    // The currency typed into the header's currency box; Enter takes the row the typing narrowed the
    // box's list to.
    void typeCurrency(const QString &code) {
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdblkpCurr")));
        type(code);
        press(Qt::Key_Return);
    }
    // The allocation dialog opened from the focused line's allocation cell by Space, Auto Allocate and
    // Apply reached with Tab and pressed with Space; what it showed to apply and left over.
    void autoAllocate(QString &toApply, QString &balance) {
        ScopedDialogAnswerer dialog(QStringLiteral("TAllocForm"), [&](QDialog &d) {
            auto &f = static_cast<TAllocForm &>(d);
            showModal(d);
            toApply = f.lblToApply->text();
            pressTo(Qt::Key_Tab, f.btnAutoAllocate);
            press(Qt::Key_Space);
            balance = f.lblBalance->text();
            pressTo(Qt::Key_Tab, f.btnApply);
            press(Qt::Key_Space);
            return d.result();
        });
        press(Qt::Key_Space);
        settle(50);
        ASSERT_EQ(dialog.count(), 1);
    }
    // A receipt's line of the party's amount, its allocation cell reached and allocated by Auto Allocate:
    // the whole amount to apply, nothing left over.
    void allocatedInFull(TReceiptForm *rc, const QString &party, const char *amount) {
        ASSERT_NO_FATAL_FAILURE(
            enterLine(rc->cxgrdAcEntry, {{"AC_CODE", qPrintable(party)}, {"FC_AMOUNT", amount}}));
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("grid:RECONCILED"), rc->cxgrdAcEntry));
        QString toApply, balance;
        ASSERT_NO_FATAL_FAILURE(autoAllocate(toApply, balance));
        EXPECT_EQ(toApply, QLatin1String(amount) + QStringLiteral(".00"));
        EXPECT_EQ(balance.toStdString(), "0.00");
    }
    static QString printed(int d) { return printed(day(d)); }
    static QString printed(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }
    // A day of January of the year after the first.
    static QDate january(int d) { return QDate(day(1).year() + 1, 1, d); }
    // A day typed into a date box: a click in it, Home to its first part, the digits, Tab.
    void typeDate(QDateEdit *box, int d) { typeDate(box, day(d)); }
    void typeDate(QDateEdit *box, const QDate &d) {
        ASSERT_NO_FATAL_FAILURE(click(box));
        press(Qt::Key_Home);
        type(d.toString(QStringLiteral("ddMMyyyy")));
        press(Qt::Key_Tab);
        ASSERT_EQ(box->date(), d);
    }
    // The euro bank, beside the bank account in the chart: kEuroBank, kept in euros.
    void openEuroBank() {
        auto *coa = open<TChartOfAccountsForm>(QStringLiteral("AC"), 101);
        ASSERT_TRUE(coa);
        ScopedMessageAnswerer messages;
        ASSERT_TRUE(coa->SelectNode(kBank));
        settle(50);
        ASSERT_NO_FATAL_FAILURE(click(coa->btnNewCurrent));
        ASSERT_EQ(coa->dbeditAcCode4->text(), kEuroBank);
        ASSERT_NO_FATAL_FAILURE(click(coa->dbeditAcName4));
        type(QStringLiteral("EURO BANK"));
        ASSERT_TRUE(coa->lcbCurrency->isVisible());
        ASSERT_NO_FATAL_FAILURE(click(coa->lcbCurrency));
        type(QStringLiteral("EUR"));
        press(Qt::Key_Return);
        shot(QStringLiteral("30-euro-bank"));
        ASSERT_NO_FATAL_FAILURE(click(coa->btnSave));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT AC_NAME || ' ' || CURRENCY_CODE FROM ACMASTER WHERE AC_CODE = "
                                  "'12030004'"))
                .toString()
                .toStdString(),
            "EURO BANK EUR");
        ASSERT_NO_FATAL_FAILURE(click(coa->CloseBtn));
    }
    // Setup, Other Settings, Multiple Currency ticked, saved.
    void keepMoreThanOneCurrency() {
        if (MultiCurrencyEnabled)
            return;
        auto *setup = open<TSetupForm>(QStringLiteral("AC"), 412);
        ASSERT_TRUE(setup);
        ScopedMessageAnswerer messages;
        auto *box = setup->findChild<DBCheckBox *>(QStringLiteral("chkMULTIPLE_CURRENCY"));
        ASSERT_TRUE(box);
        QTabBar *tabs = setup->pages->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Other Settings")) {
                ASSERT_NO_FATAL_FAILURE(click(tabs, tabs->tabRect(i).center()));
            }
        ASSERT_NO_FATAL_FAILURE(click(box));
        ASSERT_NO_FATAL_FAILURE(click(setup->btnCompanySave));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_TRUE(MultiCurrencyEnabled);
        closeByKeys(setup);
    }
    // The euro's dated rates typed into the currency screen (a day of December and the rate), saved; the
    // rates stored, as "day rate" listed.
    void euroRates(const QList<std::pair<int, const char *>> &rates, const char *stored) {
        QList<std::pair<QDate, const char *>> dated;
        for (const auto &[d, rate] : rates) dated.append({day(d), rate});
        euroRates(dated, stored);
    }
    void euroRates(const QList<std::pair<QDate, const char *>> &rates, const char *stored) {
        auto *form = open<TCurrencyForm>(QStringLiteral("AC"), 102);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        const int euro = rowShowing(form->cxGrid, QStringLiteral("CURRENCY_CODE"), QStringLiteral("EUR"));
        ASSERT_GE(euro, 0);
        ASSERT_NO_FATAL_FAILURE(clickCell(form->cxGrid, euro, QStringLiteral("CURRENCY_CODE")));
        for (const auto &[d, rate] : rates) {
            ASSERT_NO_FATAL_FAILURE(click(form->btnAddRate));
            ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("grid:NDATE"), form->cxgrdRates));
            type(d.toString(QStringLiteral("ddMMyyyy")));
            ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("grid:CONV_FACTOR"), form->cxgrdRates));
            type(QLatin1String(rate));
        }
        shot(QStringLiteral("01-currency-rates"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(EXTRACT(DAY FROM NDATE) || ' ' || CAST(CONV_FACTOR AS "
                                        "NUMERIC(9, 3)), ', ') FROM "
                                        "(SELECT NDATE, CONV_FACTOR FROM CURRDET WHERE CURRENCY_CODE = 'EUR' "
                                        "ORDER BY NDATE)"))
                      .toString()
                      .toStdString(),
                  stored);
        closeByKeys(form);
    }
    struct JournalLine {
        QString account;
        const char *amount, *side;
    };
    // The journal's lines typed field after field: the account, the narration, the amount and the side.
    void typeJournal(TJvForm *jv, const QString &narration, const QList<JournalLine> &lines) {
        for (const JournalLine &l : lines)
            ASSERT_NO_FATAL_FAILURE(typeLine(jv->cxgrdAcEntry, {{"AC_CODE", l.account},
                                                                {"NARRATION", narration},
                                                                {"FC_AMOUNT", QLatin1String(l.amount)},
                                                                {"DR_CR", QLatin1String(l.side)}}));
    }
    // A customer (form 110) or supplier (111) made by New, its name typed, the currency it is kept in
    // picked from its box when given, Save; its code.
    void newParty(int formNo, const QString &name, QString &code, const QString &currency = {}) {
        auto *form = qobject_cast<TPartyMasterForm *>(openFromRibbon(QStringLiteral("AC"), formNo));
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), form->edtName);
        type(name);
        if (!currency.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(click(form->lcbCurrency));
            type(currency);
            press(Qt::Key_Return);
            ASSERT_EQ(form->lcbCurrency->currentText(), currency);
        }
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        code = form->edtCode->text();
        ASSERT_FALSE(code.isEmpty());
        closeByKeys(form);
    }
    // The office rent, 300.000 a month in cash, kept as a recurring journal of twelve postings.
    void recurringRent() {
        auto *pjv = open<TPJvForm>(QStringLiteral("AC"), 20600006);
        ASSERT_TRUE(pjv);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbtxtNarr1")));
        type(QStringLiteral("Office rent"));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, pjv->cxdbtxtRemaining));  // the postings it makes
        type(QStringLiteral("12"));
        press(Qt::Key_Tab);
        EXPECT_EQ(pjv->Data.Header().FieldByName(QStringLiteral("REMAINING")).AsInteger(), 12);
        for (const auto &[account, side] :
             {std::pair{"RENTAL EXPENSES", "D"}, std::pair{"CASH ON HAND", "C"}}) {
            ASSERT_NO_FATAL_FAILURE(click(pjv->cxbtnAdd));  // a template's lines are added by the button
            ASSERT_NO_FATAL_FAILURE(searchAccount(pjv->cxgrdAcEntry, QLatin1String(account)));
            ASSERT_NO_FATAL_FAILURE(typeLine(
                pjv->cxgrdAcEntry, {{"FC_AMOUNT", QStringLiteral("300")}, {"DR_CR", QLatin1String(side)}}));
        }
        shot(QStringLiteral("06-recurring-rent"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM PJDET")).toInt(), 2);
        closeByKeys(pjv);
    }
    // The recurring postings screen: every template ticked, the posting date typed, Post.
    void postRecurring(const QDate &date) {
        auto *post = open<TPJpostForm>(QStringLiteral("AC"), 403);
        ASSERT_TRUE(post);
        ScopedMessageAnswerer messages({mrYes});
        ASSERT_NO_FATAL_FAILURE(click(post->cxbtnSelectAll));
        post->cxdtPostDate->setFocus(Qt::MouseFocusReason);  // a click into the date
        press(Qt::Key_A, Qt::ControlModifier);
        type(date.toString(QStringLiteral("ddMMyyyy")));
        ASSERT_EQ(post->cxdtPostDate->date(), date);
        ASSERT_NO_FATAL_FAILURE(click(post->cxbtnPost));
        EXPECT_EQ(messages.texts().value(messages.texts().size() - 1).left(20),
                  QStringLiteral("Posted to voucher(s)"))
            << messages.texts().join('|').toStdString();
        ASSERT_NO_FATAL_FAILURE(click(post->cxbtnClose));
    }
    // The year end: the next year opened through the wizard, by Enter, and the wizard closed by its Cancel;
    // then the session moved into the new year: its row clicked in the year chooser, Apply.
    void yearEnd() {
        {
            ScopedMessageAnswerer messages;
            QStringList log;
            answerWhenShown<QDialog>([&](QDialog &d) {
                auto *wizard = d.findChild<TYearEndForm *>();
                ASSERT_TRUE(wizard);
                showModal(d);
                ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, wizard->bbtnNext));
                press(Qt::Key_Return);  // the new year's settings
                ASSERT_EQ(focused(), wizard->edtEndMonth);
                ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Return, wizard->bbtnNext));
                press(Qt::Key_Return);  // the summary
                press(Qt::Key_Return);  // the year written
                log = wizard->LogLines();
                ASSERT_NO_FATAL_FAILURE(click(wizard->bbtnCancel));
            });
            main->dxBarBtnYearEnd->trigger();
            settle(100);
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
            EXPECT_EQ(log.value(log.size() - 1),
                      QStringLiteral("******************E N D*************************"))
                << log.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FINYEAR")).toInt(), 2);
        }
        ScopedMessageAnswerer messages;
        ScopedDialogAnswerer chooser(QStringLiteral("TChangeCompFYForm"), [&](QDialog &d) {
            auto &f = static_cast<TChangeCompFYForm &>(d);
            showModal(d);
            for (int i = 0; i < f.grdYears->count(); ++i)
                if (f.grdYears->item(i)->data(Qt::UserRole).toInt() == 2)
                    click(f.grdYears->viewport(), f.grdYears->visualItemRect(f.grdYears->item(i)).center());
            click(f.btnApply);
            return f.result();
        });
        main->dxBarBtnChangeFinYear->trigger();
        settle(100);
        EXPECT_EQ(chooser.count(), 1);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        ASSERT_EQ(CurrentFinYrCode, 2);
    }
    // A voucher of one line on the receipt screen (a receipt 20300003, a payment 20400004, a contra
    // 21100012): its head account, the currency typed when one is named, the line's account and amount,
    // saved.
    void voucher(int formNo, const QString &head, const QString &line, const char *currency,
                 const char *amount, const char *shotName = nullptr) {
        QWidget *w = openFromRibbon(QStringLiteral("AC"), formNo);
        auto *rv = qobject_cast<TReceiptForm *>(w);
        ASSERT_TRUE(rv) << nameOf(w).toStdString();
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(head);
        if (currency) {
            ASSERT_NO_FATAL_FAILURE(typeCurrency(QLatin1String(currency)));
        }
        ASSERT_NO_FATAL_FAILURE(
            typeLine(rv->cxgrdAcEntry, {{"AC_CODE", line}, {"FC_AMOUNT", QLatin1String(amount)}}));
        if (shotName)
            shot(QLatin1String(shotName));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        closeByKeys(rv);
    }
    // A box's list opened by a click, Up or Down in it to the row, Enter.
    void choose(QComboBox *box, const QString &text) {
        const int to = box->findText(text);
        ASSERT_GE(to, 0) << text.toStdString();
        ASSERT_NO_FATAL_FAILURE(click(box));
        for (int i = box->currentIndex(); i != to; i += i < to ? 1 : -1)
            press(i < to ? Qt::Key_Down : Qt::Key_Up);
        press(Qt::Key_Return);
        ASSERT_EQ(box->currentText(), text);
    }
    // The owner's capital paid into the cash box by a journal.
    void capitalIntoCash(const char *amount) {
        auto *jv = open<TJvForm>(QStringLiteral("AC"), 20500005);
        ASSERT_TRUE(jv);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(typeJournal(jv, QStringLiteral("Capital paid in"),
                                            {{kCash, amount, "D"}, {kCapital, amount, "C"}}));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        closeByKeys(jv);
    }
    // An invoice (form 20100001) or a supplier's bill (20200002) of one line, dated back to a day of
    // December, in the base currency or the one named.
    void bill(int formNo, int d, const QString &party, const QString &account, const char *amount,
              const char *currency = nullptr) {
        QWidget *w = openFromRibbon(QStringLiteral("AC"), formNo);
        auto *bill = qobject_cast<TSalesInvForm *>(w);
        ASSERT_TRUE(bill) << nameOf(w).toStdString();
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), bill->cxdbeVchDate) << nameOf(focused()).toStdString();
        type(digits(d));
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(party);
        if (currency) {
            ASSERT_NO_FATAL_FAILURE(typeCurrency(QLatin1String(currency)));
        }
        ASSERT_NO_FATAL_FAILURE(
            typeLine(bill->cxgrdAcEntry, {{"AC_CODE", account}, {"FC_AMOUNT", QLatin1String(amount)}}));
        shot(QStringLiteral("40-bill-%1").arg(d));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        closeByKeys(bill);
    }
    double rateOf(int tranCode, int voucherNo) {
        return scalar(
                   QStringLiteral("SELECT CONV_RATE FROM TRANHEAD WHERE TRAN_CODE = :C AND VOUCHER_NO = :V"),
                   {{QStringLiteral("C"), tranCode}, {QStringLiteral("V"), voucherNo}})
            .toDouble();
    }

    QString customer, employee;
};

}  // namespace

TEST_F(AccountantMonth, FromTheWizardThroughTheMonth) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_EQ(WorkingDate, day(20));

    // ---- the company keeps more than one currency; the euro: 0.400 from 1 December, 0.410 from the 15th
    ASSERT_NO_FATAL_FAILURE(keepMoreThanOneCurrency());
    ASSERT_NO_FATAL_FAILURE(euroRates({{1, "0.4"}, {15, "0.41"}}, "1 0.400, 15 0.410"));

    // ---- the customer
    ASSERT_NO_FATAL_FAILURE(newParty(110, QStringLiteral("Euro Works"), customer));

    // ---- the invoice, typed on the 20th and dated the 5th: EUR 1,000 at that day's 0.400, 400.000
    {
        auto *inv = open<TSalesInvForm>(QStringLiteral("AC"), 20100001);
        ASSERT_TRUE(inv);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), inv->cxdbeVchDate) << nameOf(focused()).toStdString();
        type(digits(5));
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(customer);
        ASSERT_NO_FATAL_FAILURE(typeCurrency(QStringLiteral("EUR")));
        EXPECT_EQ(inv->cxdbtxtCurrRate->text().toStdString(), "0.4");
        ASSERT_NO_FATAL_FAILURE(
            enterLine(inv->cxgrdAcEntry, {{"AC_CODE", qPrintable(kSales)}, {"FC_AMOUNT", "1000"}}));
        shot(QStringLiteral("02-invoice"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(rateOf(1, 1), 0.4);
        EXPECT_DOUBLE_EQ(balanceOf(customer), 400);
        EXPECT_DOUBLE_EQ(balanceOf(kSales), -400);
        closeByKeys(inv);
    }

    // ---- the receipt of the 20th: EUR 1,000 in cash at 0.410 (410.000) settles the bill at its own
    // 400.000; the 10.000 between them is the exchange gain
    {
        auto *rc = qobject_cast<TReceiptForm *>(openFromRibbon(QStringLiteral("AC"), 20300003));
        ASSERT_TRUE(rc);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(typeCurrency(QStringLiteral("EUR")));
        EXPECT_EQ(rc->cxdbtxtCurrRate->text().toStdString(), "0.41");
        ASSERT_NO_FATAL_FAILURE(allocatedInFull(rc, customer, "1000"));
        // The allocation adds no empty line after the one allocated.
        EXPECT_EQ(rc->dsDetEntry.GetDataSet()->RecordCount(), 1);
        EXPECT_NE(rc->dsDetEntry.GetDataSet()->State(), DataSetState::Insert);
        shot(QStringLiteral("03-receipt"));
        if (rc->dsEntry.GetDataSet()->IsEditing())
            press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(rateOf(3, 1), 0.41);
        EXPECT_DOUBLE_EQ(balanceOf(kCash), 410);
        EXPECT_DOUBLE_EQ(balanceOf(customer), 0);     // 400 billed, 410 received, 10 gained
        EXPECT_DOUBLE_EQ(balanceOf(kExchange), -10);  // the gain, a credit
        closeByKeys(rc);
    }

    // ---- a journal typed by keys alone: the owner's capital of 6,200.000 brought in, 1,000.000 into the
    // cash box, 4,000.000 into the bank and a laptop of 1,200.000
    {
        auto *jv = open<TJvForm>(QStringLiteral("AC"), 20500005);
        ASSERT_TRUE(jv);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), jv->cxdbeVchDate) << nameOf(focused()).toStdString();
        ASSERT_NO_FATAL_FAILURE(typeJournal(jv, QStringLiteral("Capital paid in"),
                                            {{kCash, "1000", "D"},
                                             {kBank, "4000", "D"},
                                             {kComputers, "1200", "D"},
                                             {kCapital, "6200", "C"}}));
        shot(QStringLiteral("04-journal"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(balanceOf(kCash), 410 + 1000);
        EXPECT_DOUBLE_EQ(balanceOf(kBank), 4000);
        EXPECT_DOUBLE_EQ(balanceOf(kComputers), 1200);
        EXPECT_DOUBLE_EQ(balanceOf(kCapital), -6200);
        closeByKeys(jv);
    }

    // ---- the laptop in the asset register: 1,200.000 written off over five years (20 %), nothing kept
    // at the end, 20.000 a month
    {
        auto *form = open<TAssetForm>(QStringLiteral("AC"), 114);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), form->cxDBTextEdit1) << nameOf(focused()).toStdString();
        type(QStringLiteral("pc-"));  // the next of the series
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->cxDBDateEdit1, Qt::ShiftModifier));
        EXPECT_EQ(form->cxDBTextEdit1->text().toStdString(), "PC-0001");
        type(digits(20));  // bought on the 20th
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxDBTextEdit2")));
        type(QStringLiteral("Laptop"));
        for (const auto &[box, code] :
             {std::pair{"lcbAssetAc", kComputers}, std::pair{"lcbReserveAc", kDepReserve}}) {
            ASSERT_NO_FATAL_FAILURE(enterTo(QLatin1String(box)));
            type(code);  // the list narrowed to the account's row, Enter takes it
            press(Qt::Key_Return);
        }
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("edtCost")));
        type(QStringLiteral("1200"));
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("edtSalvage")));
        EXPECT_EQ(form->edtPercent->text().toStdString(), "20");
        EXPECT_EQ(form->edtDepreciable->text().toStdString(), "1200.000");
        shot(QStringLiteral("05a-asset"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT ASSET_CODE || ' ' || AC_CODE || ' ' || RES_AC_CODE || ' ' || "
                                  "CAST(COST AS NUMERIC(9, 3)) || ' ' || CAST(PCH_DATE AS DATE) FROM ASSET"))
                .toString(),
            QStringLiteral("PC-0001 ") + kComputers + QLatin1Char(' ') + kDepReserve +
                QStringLiteral(" 1200.000 ") + day(20).toString(Qt::ISODate));
        closeByKeys(form);
    }

    // ---- the expense sheet: a courier paid 25.000 in cash
    {
        auto *es = open<TExpenseSheetForm>(QStringLiteral("AC"), 21300023);
        ASSERT_TRUE(es);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(click(es->cxbtnAdd));
        ASSERT_NO_FATAL_FAILURE(typeLine(es->cxgrdAcEntry, {{"Exp_Ac_Code", kPostage},
                                                            {"Narration", QStringLiteral("Courier")},
                                                            {"Amount", QStringLiteral("25")}}));
        shot(QStringLiteral("05-expense-sheet"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(balanceOf(kPostage), 25);
        EXPECT_DOUBLE_EQ(balanceOf(kCash), 1410 - 25);
        closeByKeys(es);
    }

    // ---- the office rent, 300.000 a month in cash, kept as a recurring journal of twelve
    ASSERT_NO_FATAL_FAILURE(recurringRent());
    // Posted for November on the 30th and for December on the 20th: two journals of 300.000, ten
    // postings left.
    for (const QDate &date : {day(20).addMonths(-1).addDays(10), day(20)})
        ASSERT_NO_FATAL_FAILURE(postRecurring(date));
    // Ticked again on the 31st: posted for December already, it is asked about, and No posts nothing.
    {
        auto *post = open<TPJpostForm>(QStringLiteral("AC"), 403);
        ASSERT_TRUE(post);
        ScopedMessageAnswerer messages({mrYes, mrNo});
        ASSERT_NO_FATAL_FAILURE(click(post->cxbtnSelectAll));
        post->cxdtPostDate->setFocus(Qt::MouseFocusReason);
        press(Qt::Key_A, Qt::ControlModifier);
        type(digits(31));
        ASSERT_NO_FATAL_FAILURE(click(post->cxbtnPost));
        EXPECT_EQ(
            messages.texts().mid(1),
            QStringList{QStringLiteral("Recurring voucher 1 (Office rent) was posted for %1 already, on "
                                       "%2.\rPost it again?")
                            .arg(day(1).toString(QStringLiteral("MMMM yyyy")),
                                 day(20).toString(QStringLiteral("dd/MM/yyyy")))})
            << messages.texts().join('|').toStdString();
        ASSERT_NO_FATAL_FAILURE(click(post->cxbtnClose));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT REMAINING FROM PJHEAD")).toInt(), 10);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT LIST(CAST(VOUCHER_DATE AS DATE), ', ') FROM (SELECT VOUCHER_DATE "
                              "FROM TRANHEAD WHERE TRAN_CODE = 5 AND NARRATION = 'Office rent' ORDER BY "
                              "VOUCHER_DATE)"))
            .toString(),
        QStringList({day(20).addMonths(-1).addDays(10).toString(Qt::ISODate), day(20).toString(Qt::ISODate)})
            .join(QStringLiteral(", ")));
    EXPECT_DOUBLE_EQ(balanceOf(kRent), 600);
    EXPECT_DOUBLE_EQ(balanceOf(kCash), 1385 - 600);

    // ---- the telephone bill, 150.000 paid from the bank by cheque 000501 on the 20th
    {
        auto *py = qobject_cast<TReceiptForm *>(openFromRibbon(QStringLiteral("AC"), 20400004));
        ASSERT_TRUE(py);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(kBank);
        ASSERT_NO_FATAL_FAILURE(typeLine(py->cxgrdAcEntry, {{"AC_CODE", kTelephone},
                                                            {"CHEQUE_NO", QStringLiteral("000501")},
                                                            {"FC_AMOUNT", QStringLiteral("150")}}));
        shot(QStringLiteral("07-payment-by-cheque"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(balanceOf(kTelephone), 150);
        EXPECT_DOUBLE_EQ(balanceOf(kBank), 4000 - 150);
        closeByKeys(py);
    }

    // ---- a post-dated cheque of 200.000 from the customer, dated the 18th, received into the bank on the
    // 10th and posted on the 20th: the bank debited and the customer credited on the posting
    {
        auto *pdc = open<TPDCForm>(QStringLiteral("AC"), 20700008);
        ASSERT_TRUE(pdc);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), pdc->cxdbeVchDate) << nameOf(focused()).toStdString();
        type(digits(10));
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(kBank);
        ASSERT_NO_FATAL_FAILURE(click(pdc->cxbtnAdd));
        ASSERT_NO_FATAL_FAILURE(searchAccount(pdc->cxgrdAcEntry, QStringLiteral("EURO WORKS")));
        ASSERT_NO_FATAL_FAILURE(typeLine(pdc->cxgrdAcEntry, {{"CHEQUE_NO", QStringLiteral("000777")},
                                                             {"CHEQUE_DATE", digits(18)},
                                                             {"FC_AMOUNT", QStringLiteral("200")}}));
        press(Qt::Key_Return);
        shot(QStringLiteral("08-post-dated-cheque"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(CHEQUE_NO || ' ' || AC_CODE || ' ' || CAST(FC_AMOUNT AS "
                                        "NUMERIC(9, 3)) || ' ' || CAST(CHEQUE_DATE AS DATE)) FROM PDDET"))
                      .toString(),
                  QStringLiteral("000777 ") + customer + QStringLiteral(" 200.000 ") +
                      day(18).toString(Qt::ISODate));
        EXPECT_DOUBLE_EQ(balanceOf(kBank), 3850);  // nothing in the ledger before the posting
        closeByKeys(pdc);
    }
    {
        auto *post = open<TPDpostForm>(QStringLiteral("AC"), 401);
        ASSERT_TRUE(post);
        ScopedMessageAnswerer messages({mrYes});
        EXPECT_EQ(post->cxdtPostDate->date(), day(20));
        DataGrid *due = post->cxgrdDue;
        const int row = rowShowing(due, QStringLiteral("CHEQUE_NO"), QStringLiteral("000777"));
        ASSERT_GE(row, 0);
        // A click on its tick box, at the left of the Select cell.
        const QRect cell = due->view()->visualRect(
            due->model()->index(row, due->model()->columnOfField(QStringLiteral("SELECTITEM"))));
        ASSERT_NO_FATAL_FAILURE(
            click(due->view()->viewport(), QPoint(cell.left() + cell.height() / 2, cell.center().y())));
        ASSERT_NO_FATAL_FAILURE(click(post->cxbtnPost));
        EXPECT_EQ(messages.texts(),
                  QStringList{
                      QStringLiteral("Post Selected PD Voucher(s) with date of posting as %1. Are you sure?")
                          .arg(day(20).toString(QStringLiteral("dd/MM/yyyy")))});
        ASSERT_NO_FATAL_FAILURE(click(post->cxbtnClose));
    }
    EXPECT_DOUBLE_EQ(balanceOf(kBank), 3850 + 200);
    EXPECT_DOUBLE_EQ(balanceOf(customer), -200);

    // ---- the customer's outstanding statement in euros as on the 10th: the invoice of the 5th is open in
    // full (EUR 1,000, five days old), the receipt and the cheque of the 20th not yet there
    {
        auto *st = open<TStatementForm>(QStringLiteral("AC"), 307);
        ASSERT_TRUE(st);
        ASSERT_NO_FATAL_FAILURE(typeDate(st->cxdeToDate, 10));
        ASSERT_NO_FATAL_FAILURE(click(st->cxCmbOutputFormat));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_EQ(st->cxCmbOutputFormat->currentText(), QStringLiteral("Multi-Currency"));
        ASSERT_NO_FATAL_FAILURE(click(st->cxLkpCurrency));
        type(QStringLiteral("EUR"));
        press(Qt::Key_Return);
        ASSERT_EQ(st->cxLkpCurrency->currentText(), QStringLiteral("EUR"));
        ASSERT_NO_FATAL_FAILURE(clickAccount(st, customer));
        shot(QStringLiteral("08b-statement-in-euros"));
        // The ageing under it in euros too: the 1,000 in 0 - 30 days, and in all.
        expectPrinted(reportText(st, st->cxbtnExecute, QStringLiteral("statement-eur")),
                      {QStringLiteral("As on ") + printed(10), QStringLiteral("Currency: EUR"),
                       printed(5) + QStringLiteral(" INV 1 EUR 1,000.00 1,000.00 0.00 1,000.00 D"),
                       QStringLiteral("Total 1,000.00 0.00"), QStringLiteral("Closing Balance 1,000.00 Dr"),
                       QStringLiteral("1,000.00 0.00 0.00 0.00 0.00 1,000.00")});
        // ---- the same layout in the base currency, the full statement to the month's end: the receipt's
        // exchange gain of 10 stands on it as in the ledger, and it closes on the ledger's 200 in credit
        QAbstractButton *full = st->cxRgRptType->button(TStatementForm::kFull);
        ASSERT_NO_FATAL_FAILURE(click(full, QPoint(8, full->height() / 2)));  // on its circle
        ASSERT_NO_FATAL_FAILURE(typeDate(st->cxdeToDate, 31));
        // The layout's pages stay as the full statement is chosen: Currency in front, no Output Options.
        const auto layoutPages = [st] {
            EXPECT_EQ(st->cxPgStOpt->currentWidget(), st->cxTsPgCurrency);
            EXPECT_FALSE(st->cxPgStOpt->isTabVisible(st->cxPgStOpt->indexOf(st->cxTsPg1)));
        };
        layoutPages();
        shot(QStringLiteral("08c-full-statement-currency"));
        ASSERT_NO_FATAL_FAILURE(click(st->cxLkpCurrency));
        type(QStringLiteral("BHD"));
        press(Qt::Key_Return);
        ASSERT_EQ(st->cxLkpCurrency->currentText(), QStringLiteral("BHD"));
        expectPrinted(
            reportText(st, st->cxbtnExecute, QStringLiteral("statement-base")),
            {QStringLiteral("Currency: BHD"),
             printed(20) +
                 QStringLiteral(" SJV 1 Exchange Difference (RV 1) BHD 10.000 10.000 0.000 200.000 C"),
             QStringLiteral("Total 410.000 610.000"), QStringLiteral("Closing Balance 200.000 Cr")});
        layoutPages();
        ASSERT_NO_FATAL_FAILURE(click(st->btnClose));
    }

    // ---- December's depreciation, the laptop's 20.000, posted on the month's last day from the month the
    // working date gives
    {
        auto *form = open<TAssetDepreciationForm>(QStringLiteral("AC"), 405);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages({mrYes});
        EXPECT_EQ(form->cxLkpPeriod->currentText(), day(1).toString(QStringLiteral("MMMM yyyy")));
        EXPECT_EQ(form->cxGrdAssets->cellText(1, QStringLiteral("monthly_depreciation")).toStdString(),
                  "20.000");
        EXPECT_EQ(form->cxGrdJournal->footerText(QStringLiteral("Debit")).toStdString(), "20.000");
        EXPECT_EQ(form->cxGrdJournal->footerText(QStringLiteral("Credit")).toStdString(), "20.000");
        shot(QStringLiteral("08a-depreciation"));
        ASSERT_NO_FATAL_FAILURE(click(form->cxbtnPost));
        EXPECT_EQ(messages.texts().value(0).left(58).toStdString(),
                  "Post Depreciation Journal Voucher with date of posting as ")
            << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(CAST(VOUCHER_DATE AS DATE)) FROM TRANHEAD WHERE "
                                        "TRAN_CODE = 5 AND TRAN_TYPE = 'D'"))
                      .toString(),
                  day(31).toString(Qt::ISODate));
        EXPECT_DOUBLE_EQ(balanceOf(kDepreciation), 20);
        EXPECT_DOUBLE_EQ(balanceOf(kDepReserve), -20);
        closeByKeys(form);
    }

    // ---- the engineer on the payroll: Dana Reyes, a basic pay of 500.000 a month paid in cash
    {
        auto *form = open<TE_EmployeeForm>(QStringLiteral("E"), 101);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), form->edtName) << nameOf(focused()).toStdString();
        type(QStringLiteral("dana reyes"));
        employee = form->edtCode->text();
        EXPECT_EQ(employee.toStdString(), "1205D001");  // the group's letter series
        EXPECT_EQ(form->lcbPayAccount->keyValue().toString(), kCash);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->btnAddPay));  // the page scrolls to it
        press(Qt::Key_Space);
        type(QStringLiteral("basic"));
        ASSERT_NO_FATAL_FAILURE(typeLine(form->cxgrdPay, {{"AMOUNT", QStringLiteral("500")}}));
        press(Qt::Key_Return);
        shot(QStringLiteral("08b-employee"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(PAYMENTID || ' ' || CAST(AMOUNT AS NUMERIC(9, 3))) FROM "
                                        "E_EMPPAY WHERE AC_CODE = :C"),
                         {{QStringLiteral("C"), employee}})
                      .toString()
                      .toStdString(),
                  "1 500.000");
        closeByKeys(form);
    }
    // Her loan of 300.000, paid out in cash on the 20th, taken back in three instalments of 100.000 from
    // December's pay
    {
        auto *form = open<TE_LoanForm>(QStringLiteral("E"), 20200203);
        ASSERT_TRUE(form);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), form->edtDate) << nameOf(focused()).toStdString();
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->lcbEmployee));
        type(QStringLiteral("dana"));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->edtLoanAmount));
        type(QStringLiteral("300"));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->edtStartMonth));
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("12"));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->edtInstallments));
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("3"));
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, form->lcbPaidBy));
        type(kCash);
        press(Qt::Key_Return);
        shot(QStringLiteral("08c-loan"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(CAST(INST_DATE AS DATE) || ' ' || CAST(INST_AMOUNT AS "
                                        "NUMERIC(9, 3)), ', ') FROM (SELECT INST_DATE, INST_AMOUNT FROM "
                                        "E_LOANDET ORDER BY SERIAL_NO)"))
                      .toString(),
                  QStringLiteral("%1 100.000, %2 100.000, %3 100.000")
                      .arg(day(1).toString(Qt::ISODate), day(1).addMonths(1).toString(Qt::ISODate),
                           day(1).addMonths(2).toString(Qt::ISODate)));
        EXPECT_DOUBLE_EQ(balanceOf(employee), 300);
        EXPECT_DOUBLE_EQ(balanceOf(kCash), 785 - 300);
        closeByKeys(form);
    }
    // December's pay run: 500.000 earned, the instalment of 100.000 kept back, 400.000 paid in cash on the
    // 31st; she owes the 200.000 left of her loan
    {
        auto *form = open<TE_PayrollProcessForm>(QStringLiteral("E"), 20200201);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->Data.Month.monthYear(), day(1).toString(QStringLiteral("MMMM yyyy")));
        ScopedMessageAnswerer messages({mrYes});
        ASSERT_NO_FATAL_FAILURE(click(form->cxBtnGenerate));
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Generate Payroll for %1?")
                                                    .arg(day(1).toString(QStringLiteral("MMMM yyyy")))});
        EXPECT_DOUBLE_EQ(
            form->cxPivotSalary->cellValue({QStringLiteral("DANA REYES")}, {}, QStringLiteral("AMOUNT"))
                .toDouble(),
            400);
        shot(QStringLiteral("08d-pay-run"));
        messages.clear();
        messages.addAnswers({mrYes, mrOk});
        ScopedDialogAnswerer dialog(QStringLiteral("TE_PostPayrollForm"), [&](QDialog &d) {
            auto &post = static_cast<TE_PostPayrollForm &>(d);
            showModal(d);
            EXPECT_EQ(post.cxdePostingDate->date(), day(31));
            EXPECT_EQ(post.cxgrdEmployees->checkedRecNos().size(), 1);
            click(post.cxBtnOk);
            return post.result();
        });
        ASSERT_NO_FATAL_FAILURE(click(form->cxBtnPostPayroll));
        EXPECT_EQ(dialog.count(), 1);
        EXPECT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(balanceOf(kSalaries), 500);
        EXPECT_DOUBLE_EQ(balanceOf(employee), 300 - 500 + 400);
        EXPECT_DOUBLE_EQ(balanceOf(kCash), 485 - 400);
        ASSERT_NO_FATAL_FAILURE(click(form->btnClose));
    }

    // ---- the bank's December statement, imported from its file: the capital's 4,000 and the customer's
    // cheque of 200 paid in, the telephone's cheque not yet presented. Matched line by line, the bank's
    // 4,200 less the open cheque's 150 is the books' 4,050: a difference of 0
    {
        const QString file = programFolder + QStringLiteral("/bank-december.csv");
        {
            QFile csv(file);
            ASSERT_TRUE(csv.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // November's charges, left in the file the bank sent: no line of December's statement
            const QString d = day(20).toString(QStringLiteral("dd/MM/yyyy")),
                          november = day(30).addMonths(-1).toString(QStringLiteral("dd/MM/yyyy"));
            csv.write(QStringLiteral("Date,Particulars,Cheque No.,Debit,Credit\n"
                                     "%1,CAPITAL DEPOSIT,,,4000\n%1,CHEQUE DEPOSIT,000777,,200\n"
                                     "%2,BANK CHARGES,,5,\n")
                          .arg(d, november)
                          .toUtf8());
        }
        auto *rec = qobject_cast<TBankReconExForm *>(openFromRibbon(QStringLiteral("AC"), 418));
        ASSERT_TRUE(rec);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, rec->cmbBank));
        type(QStringLiteral("BANK ACCOUNT"));
        press(Qt::Key_Return);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, rec->edtFromDate));
        type(digits(1));
        press(Qt::Key_Tab);
        EXPECT_EQ(rec->edtToDate->value(), day(31));
        press(Qt::Key_S, Qt::AltModifier);  // the sheet, then its lines from the file
        ASSERT_TRUE(rec->data.HasSheet()) << messages.texts().join('|').toStdString();
        press(Qt::Key_E, Qt::AltModifier);
        // Import, the file opened, its lines from the second row, Import.
        const auto importFile = [&] {
            ASSERT_NO_FATAL_FAILURE(click(rec->btnImport));
            ASSERT_EQ(rec->pages->currentWidget(), rec->tsImport);
            // The file dialog, once it is up: the CSV type chosen in its type box, the file's path typed
            // where it offers a name, Enter.
            answerWhenShown<QFileDialog>([file](QFileDialog &dialog) {
                auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                ASSERT_TRUE(types && edit);
                dialog.windowHandle()->requestActivate();
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == dialog.windowHandle(); }));
                types->setFocus(Qt::MouseFocusReason);
                ASSERT_EQ(focused(), types);
                press(Qt::Key_Down);
                EXPECT_EQ(types->currentText(), QStringLiteral("CSV Files (*.csv)"));
                edit->setFocus(Qt::MouseFocusReason);
                edit->selectAll();
                type(file);
                press(Qt::Key_Return);
                EXPECT_FALSE(dialog.isVisible());
            });
            ASSERT_NO_FATAL_FAILURE(click(rec->btnOpen));
            settle(100);
            ASSERT_EQ(rec->lblFile->text(), file);
            ASSERT_NO_FATAL_FAILURE(click(rec->spnStartRow));  // the heading row is not a line
            press(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("2"));
            ASSERT_NO_FATAL_FAILURE(click(rec->btnImportEx));
        };
        ASSERT_NO_FATAL_FAILURE(importFile());
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(messages.texts().first().toStdString(),
                  QStringLiteral("2 records imported\n\nNot imported:\nRow 4: dated before %1")
                      .arg(day(1).toString(QStringLiteral("dd/MM/yyyy")))
                      .toStdString());
        messages.clear();
        // The file imported a second time: its lines are on the sheet already and none is taken twice.
        ASSERT_NO_FATAL_FAILURE(importFile());
        EXPECT_EQ(
            messages.texts(),
            QStringList{QStringLiteral("0 records imported\n\nNot imported:\nRow 2: already on the sheet\n"
                                       "Row 3: already on the sheet\nRow 4: dated before %1")
                            .arg(day(1).toString(QStringLiteral("dd/MM/yyyy")))});
        messages.clear();
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(rec->lblClosing->text(), QStringLiteral("4200.000 D"));
        EXPECT_EQ(rec->lblBookClosing->text(), QStringLiteral("4050.000 D"));
        press(Qt::Key_E, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(click(rec->btnReconcile));
        ASSERT_EQ(rec->pages->currentWidget(), rec->tsReconcile);
        ASSERT_EQ(rec->data.BankItems.size(), 2);
        ASSERT_EQ(rec->data.BookItems.size(), 3);  // the capital, the cheque paid in, the cheque paid out
        const auto tick = [](DataGrid *g, int row) {
            ASSERT_GE(row, 0);
            click(g->view()->viewport(), g->view()->visualRect(g->model()->index(row, 0)).center());
        };
        // The deposit of the capital with the journal, the cheque paid in with its receipt; F9 each.
        for (const auto &[particulars, abbrev] :
             {std::pair{"CAPITAL DEPOSIT", "JV"}, std::pair{"CHEQUE DEPOSIT", "RV"}}) {
            ASSERT_NO_FATAL_FAILURE(tick(
                rec->grdBankOpen,
                rowShowing(rec->grdBankOpen, QStringLiteral("PARTICULARS"), QLatin1String(particulars))));
            ASSERT_NO_FATAL_FAILURE(
                tick(rec->grdBookOpen,
                     rowShowing(rec->grdBookOpen, QStringLiteral("tran_abbrev"), QLatin1String(abbrev))));
            press(Qt::Key_F9);
        }
        EXPECT_TRUE(rec->data.BankItems.isEmpty());
        ASSERT_EQ(rec->data.BookItems.size(), 1);  // the telephone's cheque, not yet presented
        EXPECT_EQ(rec->lblTotals->text().simplified().toStdString(),
                  "Bank Balance 4200.000 Bank Open Items 0.000 Book Open Items -150.000 Total 4050.000 TB "
                  "Balance 4050.000 Difference 0.000");
        shot(QStringLiteral("09-bank-reconciliation"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_FALSE(rec->data.IsEditing());
        closeByKeys(rec);
    }

    // ---- the bank book of the year to the 20th as offered: the cheque received, the cheque paid (no date
    // was typed for it) and the capital paid in, 4,050 left; a row without a cheque date shows none
    {
        auto *book = open<TStatementForm>(QStringLiteral("AC"), 305);
        ASSERT_TRUE(book);
        ASSERT_NO_FATAL_FAILURE(clickAccount(book, kBank));
        expectPrinted(
            reportText(book, book->cxbtnExecute, QStringLiteral("bank-book")),
            {printed(20) + QStringLiteral(" RV 2 000777 ") + printed(18) +
                 QStringLiteral(" 200.000 0.000 200.000 D"),
             printed(20) + QStringLiteral(" PV 1 000501 0.000 150.000 50.000 D"),
             printed(20) + QStringLiteral(" JV 1 Capital paid in 4,000.000 0.000 4,050.000 D"),
             QStringLiteral("Total 4,200.000 150.000"), QStringLiteral("Closing Balance 4,050.000 Dr")});
        ASSERT_NO_FATAL_FAILURE(click(book->btnClose));
    }

    // ---- the trial balance: the period's debits 400 + 410 + 10 + 6,200 + 25 + 600 + 150 + 200 + 20 + 300
    // + 500 + 400 = 9,215 and credits the same; closing, cash 85, bank 4,050, the laptop 1,200, Dana's 200
    // left of her loan, postage 25, telephone 150, rent 600, depreciation 20 and salaries 500 against the
    // customer's advance 200, the reserve 20, sales 400, the gain 10 and capital 6,200, 6,830 each
    {
        expectPrinted(
            printedTrialBalance(QStringLiteral("tb")),
            {QStringLiteral("11010004 COMPUTERS & SOFTWARE 0.000 0.000 1,200.000 0.000 1,200.000 0.000"),
             QStringLiteral("11020004 COMPUTERS & SOFTWARE DEP. 0.000 0.000 0.000 20.000 0.000 20.000"),
             QStringLiteral("12020001 CASH ON HAND 0.000 0.000 1,410.000 1,325.000 85.000 0.000"),
             QStringLiteral("12030003 BANK ACCOUNT 0.000 0.000 4,200.000 150.000 4,050.000 0.000"),
             customer + QStringLiteral(" EURO WORKS 0.000 0.000 410.000 610.000 0.000 200.000"),
             employee + QStringLiteral(" DANA REYES 0.000 0.000 700.000 500.000 200.000 0.000"),
             QStringLiteral("31010001 SHARE CAPITAL 0.000 0.000 0.000 6,200.000 0.000 6,200.000"),
             QStringLiteral("41010001 SALES 0.000 0.000 0.000 400.000 0.000 400.000"),
             QStringLiteral("42010002 EXCHANGE REVENUE 0.000 0.000 0.000 10.000 0.000 10.000"),
             QStringLiteral("52010004 TELEPHONE & FAX & MOBILE 0.000 0.000 150.000 0.000 150.000 0.000"),
             QStringLiteral("52010005 POSTAGE & COURIER 0.000 0.000 25.000 0.000 25.000 0.000"),
             QStringLiteral("52020006 RENTAL EXPENSES 0.000 0.000 600.000 0.000 600.000 0.000"),
             QStringLiteral("52030001 SALARIES 0.000 0.000 500.000 0.000 500.000 0.000"),
             QStringLiteral("52060003 DEPRECIATION 0.000 0.000 20.000 0.000 20.000 0.000"),
             QStringLiteral("TOTAL 0.000 0.000 9,215.000 9,215.000 6,830.000 6,830.000")});
    }

    // ---- the profit and loss of the year so far: sales 400 and the exchange gain 10 against the courier's
    // 25 and the telephone's 150 (general expenses), two months' rent 600, the salary 500 and the
    // depreciation 20, a loss of 1,295 - 410 = 885
    {
        auto *pl = open<TProfitLossForm>(QStringLiteral("AC"), 323);
        ASSERT_TRUE(pl);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(click(pl->btnPrint));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const QString year = QString::number(day(1).year());
        expectPrinted(
            previewText(pl, QStringLiteral("pl")),
            {QStringLiteral("PROFIT & LOSS STATEMENT"), QStringLiteral("01/01/%1 - 31/12/%1").arg(year),
             QStringLiteral("Sales 400.000"), QStringLiteral("Non Operating Income 10.000"),
             QStringLiteral("Total Income 410.000"), QStringLiteral("General (175.000)"),
             QStringLiteral("Administration (600.000)"), QStringLiteral("Employee Related Costs (500.000)"),
             QStringLiteral("Deferred Charges (20.000)"), QStringLiteral("Total Expenditure (1,295.000)"),
             QStringLiteral("Net Profit / (Loss) (885.000)")});
        ASSERT_NO_FATAL_FAILURE(click(pl->btnClose));
    }
    // ---- the accountant's mail settings, kept in the user manager: his user's Edit User, the mail page,
    // "Via SMTP", his address and mail password, his own server (on this computer, where the installation
    // trusts its certificate) with its sign-in and port; Ok. The session takes them at once, the password
    // kept encrypted.
    LoopbackSmtp smtp;
    ASSERT_GT(smtp.port(), 0) << "the SMTP server did not start";
    MailSettings.Loaded = true;
    MailSettings.TrustedCertificateFile = smtp.certificate();
    {
        ScopedMessageAnswerer messages;
        ScopedDialogAnswerer manager(QStringLiteral("TUMForm"), [&](QDialog &d) {
            auto &um = static_cast<TUMForm &>(d);
            showModal(d);
            const int row = rowShowing(um.grdUsers, QStringLiteral("USERID"), QStringLiteral("ADMIN"));
            EXPECT_GE(row, 0);
            clickCell(um.grdUsers, row, QStringLiteral("USERID"));
            ScopedDialogAnswerer user(QStringLiteral("TUserForm"), [&](QDialog &u) {
                auto &f = static_cast<TUserForm &>(u);
                showModal(u);
                clickTab(f.pages, f.rgMailClient->parentWidget());
                for (QRadioButton *b : f.rgMailClient->findChildren<QRadioButton *>())
                    if (b->text() == QLatin1String("Via SMTP"))
                        click(b, QPoint(8, b->height() / 2));  // on its circle
                EXPECT_TRUE(f.edtServer->isVisible());
                const auto typeInto = [](QLineEdit *box, const QString &text) {
                    click(box);
                    press(Qt::Key_A, Qt::ControlModifier);
                    type(text);
                };
                typeInto(f.edtEmail, companyMail);
                typeInto(f.edtMailPassword, QStringLiteral("letmein"));
                typeInto(f.edtServer, QStringLiteral("127.0.0.1"));
                typeInto(f.edtLogonUsing, QStringLiteral("mailer"));
                typeInto(f.edtPort->findChild<QLineEdit *>(), QString::number(smtp.port()));
                click(f.btnOk);
                return u.result();
            });
            click(um.btnEditUser);
            EXPECT_EQ(user.count(), 1);
            click(um.btnClose);
            return d.result();
        });
        main->dxBarBtnUserManager->trigger();
        settle(100);
        EXPECT_EQ(manager.count(), 1);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(
            QStringList({SessionUser.USE_MAILCLIENT, SessionUser.EMAILADDRESS, SessionUser.MAILSERVER,
                         SessionUser.LOGONUSING, SessionUser.LOGONPASSWORD,
                         QString::number(SessionUser.MAILSERVER_PORT)})
                .join(QLatin1Char(' '))
                .toStdString(),
            QStringLiteral("N books@amf.example 127.0.0.1 mailer letmein %1").arg(smtp.port()).toStdString());
        const QString stored =
            scalar(QStringLiteral("SELECT LOGONPASSWORD FROM USERS WHERE USERID = 'ADMIN'")).toString();
        EXPECT_FALSE(stored.isEmpty() || stored.contains(QStringLiteral("letmein"))) << stored.toStdString();
    }

    // ---- the balance sheet, mailed from its preview to the owner through the accountant's server and read
    // back from the mail's PDF: the laptop 1,200 less its reserve 20, Dana's 200, cash 85 and bank 4,050
    // less the customer's advance 200, 5,315 of assets and no liabilities; the capital 6,200 less the loss
    // 885
    {
        auto *bs = open<TBalanceSheetForm>(QStringLiteral("AC"), 322);
        ASSERT_TRUE(bs);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(click(bs->btnPrint));
        settle(100);
        auto *preview = main->cxPgMain->currentWidget()->findChild<ReportPreview *>();
        ASSERT_TRUE(preview);
        QAction *mail = nullptr;
        QToolBar *bar = nullptr;
        for (QToolBar *b : preview->findChildren<QToolBar *>())
            for (QAction *a : b->actions())
                if (a->text() == QLatin1String("E-mail"))
                    mail = a, bar = b;
        ASSERT_TRUE(mail && mail->isEnabled());
        // The message shown before it goes: the owner's address typed where the keyboard is, Enter sends.
        QString subject;
        ScopedDialogAnswerer compose(QStringLiteral("ComposeMailForm"), [&](QDialog &d) {
            showModal(d);
            subject = d.findChild<QLineEdit *>(QStringLiteral("edtSubject"))->text();
            type(QStringLiteral("owner@amf.example"));
            press(Qt::Key_Return);
            return d.result();
        });
        ASSERT_NO_FATAL_FAILURE(click(bar->widgetForAction(mail)));
        settle(100);
        ASSERT_EQ(compose.count(), 1);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        const QStringList mailed = smtp.messages();
        ASSERT_EQ(mailed.size(), 1);
        const QString headers = smtp.headers(mailed[0]);
        EXPECT_TRUE(headers.contains(QStringLiteral("owner@amf.example"))) << headers.toStdString();
        EXPECT_TRUE(headers.contains(QStringLiteral("Subject: ") + subject)) << headers.toStdString();
        const auto parts = smtp.attachments(mailed[0]);
        ASSERT_EQ(parts.size(), 1);
        expectPrinted(parts[0].second,
                      {QStringLiteral("BALANCE SHEET"), QStringLiteral("Fixed Assets 1,200.000"),
                       QStringLiteral("Depreciation Reserves (20.000)"),
                       QStringLiteral("Trade Debtors (200.000)"), QStringLiteral("Employees 200.000"),
                       QStringLiteral("Cash 85.000"), QStringLiteral("Bank 4,050.000"),
                       QStringLiteral("Total Assets 5,315.000"), QStringLiteral("Share Capital 6,200.000"),
                       QStringLiteral("Current Period (Profit) / Loss (885.000)"),
                       QStringLiteral("Total Equity 5,315.000")});
        closePreview(preview);
        ASSERT_NO_FATAL_FAILURE(click(bs->btnClose));
    }

    // ---- the year end: the next year opened through the wizard, by Enter, and the session moved into it
    ASSERT_NO_FATAL_FAILURE(yearEnd());
    // ---- the new year's trial balance opens on the old year's closing: cash 85, bank 4,050, Dana's 200,
    // the laptop 1,200 and the loss 885 carried to retained earnings against the customer's advance 200,
    // the reserve 20 and capital 6,200, 6,420 each
    {
        const QString next = QString::number(day(1).year() + 1);
        expectPrinted(
            printedTrialBalance(QStringLiteral("tb-next-year")),
            {QStringLiteral("TRIAL BALANCE 01/01/%1 - 31/01/%1").arg(next),  // its first month, as offered
             QStringLiteral("11010004 COMPUTERS & SOFTWARE 1,200.000 0.000 0.000 0.000 1,200.000 0.000"),
             QStringLiteral("11020004 COMPUTERS & SOFTWARE DEP. 0.000 20.000 0.000 0.000 0.000 20.000"),
             customer + QStringLiteral(" EURO WORKS 0.000 200.000 0.000 0.000 0.000 200.000"),
             employee + QStringLiteral(" DANA REYES 200.000 0.000 0.000 0.000 200.000 0.000"),
             QStringLiteral("12020001 CASH ON HAND 85.000 0.000 0.000 0.000 85.000 0.000"),
             QStringLiteral("12030003 BANK ACCOUNT 4,050.000 0.000 0.000 0.000 4,050.000 0.000"),
             QStringLiteral("31010001 SHARE CAPITAL 0.000 6,200.000 0.000 0.000 0.000 6,200.000"),
             QStringLiteral("33010001 RETAINED EARNINGS 885.000 0.000 0.000 0.000 885.000 0.000"),
             QStringLiteral("TOTAL 6,420.000 6,420.000 0.000 0.000 6,420.000 6,420.000")});
    }
}

// A journal in euros at 0.410: the bank 1,000.10 debit, capital and sales 500.05 credit each. Each line's
// base amount is rounded on its own to the base currency's three decimals, half away from zero: the bank
// 410.041, each credit 205.0205, 205.021; the 0.001 the credits exceed the debit by is debited to the
// rounding account (the retained earnings), so the voucher, the ledger, the trial balance and the stored
// balances agree to the last decimal and balance.
TEST_F(AccountantMonth, AEuroJournalRoundsEachLineAndBalancesInTheBaseCurrency) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(keepMoreThanOneCurrency());
    ASSERT_NO_FATAL_FAILURE(euroRates({{15, "0.41"}}, "15 0.410"));
    const QString rounding =
        scalar(QStringLiteral("SELECT FIRST 1 ROUNDING_DIFF_ACCODE FROM DEFA_AC")).toString();
    ASSERT_EQ(rounding, QStringLiteral("33010001"));
    {
        auto *jv = open<TJvForm>(QStringLiteral("AC"), 20500005);
        ASSERT_TRUE(jv);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(typeCurrency(QStringLiteral("EUR")));
        EXPECT_EQ(jv->cxdbtxtCurrRate->text().toStdString(), "0.41");
        ASSERT_NO_FATAL_FAILURE(
            typeJournal(jv, QStringLiteral("Euro journal"),
                        {{kBank, "1000.10", "D"}, {kCapital, "500.05", "C"}, {kSales, "500.05", "C"}}));
        shot(QStringLiteral("20-euro-journal"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // The saved journal shows its fourth line, the rounding account's, without a euro amount.
        EXPECT_EQ(jv->cxgrdAcEntry->model()->rowCount(), 4);
        EXPECT_GE(rowShowing(jv->cxgrdAcEntry, QStringLiteral("AC_CODE"), rounding), 0);
        shot(QStringLiteral("21-euro-journal-saved"));
        closeByKeys(jv);
    }
    // The voucher's lines as stored, in euros and in the base currency.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(AC_CODE || ' ' || DR_CR || ' ' || CAST(FC_AMOUNT AS "
                                    "NUMERIC(18, 2)) || ' ' || CAST(AMOUNT AS NUMERIC(18, 4)), ', ') FROM "
                                    "(SELECT D.* FROM TRANDET D JOIN TRANHEAD H ON H.TRAN_CODE = D.TRAN_CODE "
                                    "AND H.TRAN_NO = D.TRAN_NO WHERE H.TRAN_CODE = 5 ORDER BY D.SERIAL_NO)"))
                  .toString(),
              kBank + QStringLiteral(" D 1000.10 410.0410, ") + kCapital +
                  QStringLiteral(" C 500.05 205.0210, ") + kSales + QStringLiteral(" C 500.05 205.0210, ") +
                  rounding + QStringLiteral(" D 0.00 0.0010"));
    // The ledger's lines of the voucher and the stored balances, figure by figure.
    for (const auto &[account, figure] : {std::pair{kBank, 410.041}, std::pair{kCapital, -205.021},
                                          std::pair{kSales, -205.021}, std::pair{rounding, 0.001}}) {
        EXPECT_NEAR(scalar(QStringLiteral("SELECT SUM(NET_AMOUNT) FROM VI_LEDGER WHERE TRAN_CODE = 5 AND "
                                          "AC_CODE = :A"),
                           {{QStringLiteral("A"), account}})
                        .toDouble(),
                    figure, 1e-9)
            << account.toStdString();
        EXPECT_NEAR(balanceOf(account), figure, 1e-9) << account.toStdString();
    }
    // The trial balance's printout: the four accounts of the voucher, debits and credits 410.042 each.
    {
        expectPrinted(printedTrialBalance(QStringLiteral("tb-euro")),
                      {QStringLiteral("12030003 BANK ACCOUNT 0.000 0.000 410.041 0.000 410.041 0.000"),
                       QStringLiteral("31010001 SHARE CAPITAL 0.000 0.000 0.000 205.021 0.000 205.021"),
                       QStringLiteral("33010001 RETAINED EARNINGS 0.000 0.000 0.001 0.000 0.001 0.000"),
                       QStringLiteral("41010001 SALES 0.000 0.000 0.000 205.021 0.000 205.021"),
                       QStringLiteral("TOTAL 0.000 0.000 410.042 410.042 410.042 410.042")});
    }
    // Consolidated from the Tools ribbon, the company ticked by the space bar: its December journal carries
    // the stored figures, the rounding account's 0.001 among them, and balances (the euros times the rate
    // had given 410.041 against 205.021 twice, and nothing on the rounding account).
    {
        main->dxBarBtnConsolidation->trigger();
        settle(50);
        auto *cons = qobject_cast<TConsolidationForm *>(main->ActiveScreen());
        ASSERT_TRUE(cons) << nameOf(main->ActiveScreen()).toStdString();
        ScopedMessageAnswerer messages;
        QTableWidget *companies = cons->grdCompanies;
        ASSERT_EQ(companies->rowCount(), 1);
        ASSERT_NO_FATAL_FAILURE(
            click(companies->viewport(), companies->visualItemRect(companies->item(0, 2)).center()));
        press(Qt::Key_Space);
        ASSERT_EQ(cons->TickedCompanies().size(), 1);
        ASSERT_NO_FATAL_FAILURE(click(cons->btnNext));
        ASSERT_NO_FATAL_FAILURE(click(cons->btnFinish));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        DbConnection cxd;
        cxd.open(testdb::embedded(cons->ConsolidatedDatabase()));
        DbTransaction tr(cxd);
        const auto figure = [&tr](const QString &sql, const QString &account = {}) {
            DbStatement st(tr, sql);
            if (!account.isEmpty())
                st.setParam(QStringLiteral("A"), account);
            st.execute();
            const double v = st.next() ? st.value(0).toDouble() : 0;
            st.close();
            return v;
        };
        for (const auto &[account, stored] : {std::pair{kBank, 410.041}, std::pair{kCapital, -205.021},
                                              std::pair{kSales, -205.021}, std::pair{rounding, 0.001}})
            EXPECT_NEAR(figure(QStringLiteral("SELECT SUM(IIF(DR_CR = 'D', AMOUNT, -AMOUNT)) FROM TRANDET "
                                              "WHERE AC_CODE = :A"),
                               account),
                        stored, 1e-9)
                << account.toStdString();
        EXPECT_NEAR(figure(QStringLiteral("SELECT SUM(IIF(DR_CR = 'D', AMOUNT, -AMOUNT)) FROM TRANDET")), 0,
                    1e-9);
        tr.commit();
        cxd.close();
        ASSERT_NO_FATAL_FAILURE(click(cons->btnCancel));
    }
}

// A bank kept in euros beside the base bank: opened in the chart of accounts, fed from the base bank by a
// contra at 0.410, a receipt into it and a payment out of it in euros, its balance in both currencies and
// its bank book; a contra from the cash box to the base bank.
TEST_F(AccountantMonth, AEuroBankFedByContrasWithItsReceiptsAndPayments) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(keepMoreThanOneCurrency());
    ASSERT_NO_FATAL_FAILURE(euroRates({{1, "0.4"}, {15, "0.41"}}, "1 0.400, 15 0.410"));
    ASSERT_NO_FATAL_FAILURE(openEuroBank());
    // Capital of 5,000 into the cash box.
    ASSERT_NO_FATAL_FAILURE(capitalIntoCash("5000"));
    // A contra of the 20th: 3,000 from the cash box into the bank.
    ASSERT_NO_FATAL_FAILURE(voucher(21100012, kCash, kBank, nullptr, "3000", "31-contra-cash-to-bank"));
    EXPECT_DOUBLE_EQ(balanceOf(kCash), 2000);
    EXPECT_DOUBLE_EQ(balanceOf(kBank), 3000);
    // EUR 2,000 bought into the euro bank from the bank at 0.410: 820.000
    ASSERT_NO_FATAL_FAILURE(
        voucher(21100012, kBank, kEuroBank, "EUR", "2000", "32-contra-bank-to-euro-bank"));
    EXPECT_DOUBLE_EQ(balanceOf(kBank), 3000 - 820);
    EXPECT_DOUBLE_EQ(balanceOf(kEuroBank), 820);
    // A receipt into the euro bank: EUR 500 of sales, 205.000; a payment out of it: EUR 300 of rent, 123.000
    ASSERT_NO_FATAL_FAILURE(voucher(20300003, kEuroBank, kSales, "EUR", "500"));
    ASSERT_NO_FATAL_FAILURE(voucher(20400004, kEuroBank, kRent, "EUR", "300"));
    EXPECT_DOUBLE_EQ(balanceOf(kSales), -205);
    EXPECT_DOUBLE_EQ(balanceOf(kRent), 123);
    // The euro bank: EUR 2,000 + 500 - 300 = 2,200, 820 + 205 - 123 = 902.000
    EXPECT_DOUBLE_EQ(balanceOf(kEuroBank), 902);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT LIST(TRAN_ABBREV || ' ' || DR_CR || ' ' || CAST(FC_AMOUNT AS "
                              "NUMERIC(18, 2)) || ' ' || CAST(AMOUNT AS NUMERIC(18, 3)), ', ') FROM "
                              "(SELECT * FROM VI_LEDGER WHERE AC_CODE = '12030004' ORDER BY TRAN_CODE)"))
            .toString()
            .toStdString(),
        "RV D 500.00 205.000, PV C 300.00 123.000, CV D 2000.00 820.000");
    // Its bank book to the 20th, in the base currency and in euros.
    {
        auto *book = open<TStatementForm>(QStringLiteral("AC"), 305);
        ASSERT_TRUE(book);
        ASSERT_NO_FATAL_FAILURE(clickAccount(book, kEuroBank));
        expectPrinted(reportText(book, book->cxbtnExecute, QStringLiteral("euro-bank-book")),
                      {printed(20) + QStringLiteral(" RV 1 205.000 0.000 205.000 D"),
                       printed(20) + QStringLiteral(" PV 1 0.000 123.000 82.000 D"),
                       printed(20) + QStringLiteral(" CV 2 820.000 0.000 902.000 D"),
                       QStringLiteral("Closing Balance 902.000 Dr")});
        ASSERT_NO_FATAL_FAILURE(click(book->cxCmbOutputFormat));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_EQ(book->cxCmbOutputFormat->currentText(), QStringLiteral("Multi-Currency"));
        ASSERT_NO_FATAL_FAILURE(click(book->cxLkpCurrency));
        type(QStringLiteral("EUR"));
        press(Qt::Key_Return);
        ASSERT_EQ(book->cxLkpCurrency->currentText(), QStringLiteral("EUR"));
        expectPrinted(
            reportText(book, book->cxbtnExecute, QStringLiteral("euro-bank-book-eur")),
            {QStringLiteral("Currency: EUR"), printed(20) + QStringLiteral(" RV 1 500.00 0.00 500.00 D"),
             printed(20) + QStringLiteral(" PV 1 0.00 300.00 200.00 D"),
             printed(20) + QStringLiteral(" CV 2 2,000.00 0.00 2,200.00 D"),
             QStringLiteral("Total 2,500.00 300.00"), QStringLiteral("Closing Balance 2,200.00 Dr")});
        ASSERT_NO_FATAL_FAILURE(click(book->btnClose));
    }
    {
        auto *db = open<TDayBookForm>(QStringLiteral("AC"), 326);
        ASSERT_TRUE(db);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(click(db->cxbtnExecute));
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // The day's five vouchers, the two contras with their legs, 9,148.000 on each side.
        expectPrinted(
            previewText(db, QStringLiteral("day-book")),
            {QStringLiteral("12030004 EURO BANK 820.000"), QStringLiteral("12030003 BANK ACCOUNT 820.000"),
             QStringLiteral("12030004 EURO BANK 205.000"), QStringLiteral("12030004 EURO BANK 123.000"),
             QStringLiteral("Total for ") + printed(20) + QStringLiteral(" 9,148.000 9,148.000")});
        ASSERT_NO_FATAL_FAILURE(click(db->cxbtnCancel));
    }
    {
        // The base bank's book: 3,000 in from the cash box, 820 out to the euro bank.
        auto *ledger = open<TStatementForm>(QStringLiteral("AC"), 305);
        ASSERT_TRUE(ledger);
        ASSERT_NO_FATAL_FAILURE(clickAccount(ledger, kBank));
        expectPrinted(reportText(ledger, ledger->cxbtnExecute, QStringLiteral("ledger-bank")),
                      {printed(20) + QStringLiteral(" CV 1 3,000.000 0.000 3,000.000 D"),
                       printed(20) + QStringLiteral(" CV 2 0.000 820.000 2,180.000 D"),
                       QStringLiteral("Closing Balance 2,180.000 Dr")});
        ASSERT_NO_FATAL_FAILURE(click(ledger->btnClose));
    }
    expectPrinted(printedTrialBalance(QStringLiteral("tb-euro-bank")),
                  {QStringLiteral("12030003 BANK ACCOUNT 0.000 0.000 3,000.000 820.000 2,180.000 0.000"),
                   QStringLiteral("12030004 EURO BANK 0.000 0.000 1,025.000 123.000 902.000 0.000"),
                   QStringLiteral("TOTAL 0.000 0.000 9,148.000 9,148.000 5,205.000 5,205.000")});
}

// A supplier's two bills, 300.000 of the 5th and 200.000 of the 10th, and a payment of 350.000 from the
// bank on the 20th allocated by hand 250.000 to the first and 100.000 to the second: 50.000 and 100.000
// left open, 150.000 owed; the supplier's statement and its ageing as on the 31st say so.
TEST_F(AccountantMonth, APaymentAllocatedPartlyToTwoBills) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    QString supplier;
    ASSERT_NO_FATAL_FAILURE(newParty(111, QStringLiteral("Office Landlord"), supplier));
    for (const auto &[d, account, amount] : {std::tuple{5, kRent, "300"}, std::tuple{10, kTelephone, "200"}})
        ASSERT_NO_FATAL_FAILURE(bill(20200002, d, supplier, account, amount));
    EXPECT_DOUBLE_EQ(balanceOf(supplier), -500);
    {
        auto *py = qobject_cast<TReceiptForm *>(openFromRibbon(QStringLiteral("AC"), 20400004));
        ASSERT_TRUE(py);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(kBank);
        ASSERT_NO_FATAL_FAILURE(
            typeLine(py->cxgrdAcEntry, {{"AC_CODE", supplier}, {"FC_AMOUNT", QStringLiteral("350")}}));
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("grid:RECONCILED"), py->cxgrdAcEntry));
        QString toApply, applied, balance;
        ScopedDialogAnswerer dialog(QStringLiteral("TAllocForm"), [&](QDialog &d) {
            auto &f = static_cast<TAllocForm &>(d);
            showModal(d);
            toApply = f.lblToApply->text();
            for (const auto &[no, amount] : {std::pair{"1", "250"}, std::pair{"2", "100"}}) {
                const int row = rowShowing(f.cxgrdAlloc, QStringLiteral("VOUCHER_NO"), QLatin1String(no));
                EXPECT_GE(row, 0) << no;
                if (row < 0)
                    continue;
                clickCell(f.cxgrdAlloc, row, QStringLiteral("APPLIED_FC_AMOUNT"));
                type(QLatin1String(amount));
                press(Qt::Key_Return);
            }
            // The labels follow the amount just typed, before the keyboard leaves its row.
            balance = f.lblBalance->text();
            applied = f.lblApplied->text();
            shot(QStringLiteral("41-allocation"));
            click(f.btnApply);
            return d.result();
        });
        press(Qt::Key_Space);
        settle(50);
        ASSERT_EQ(dialog.count(), 1);
        EXPECT_EQ(toApply.toStdString(), "350.000");
        EXPECT_EQ(applied.toStdString(), "350.000");
        EXPECT_EQ(balance.toStdString(), "0.000");
        if (py->dsEntry.GetDataSet()->IsEditing())
            press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        closeByKeys(py);
    }
    EXPECT_DOUBLE_EQ(balanceOf(supplier), -150);
    EXPECT_DOUBLE_EQ(balanceOf(kBank), -350);
    EXPECT_EQ(scalar(QStringLiteral(
                         "SELECT LIST(H.VOUCHER_NO || ' ' || CAST(A.APPL_AMOUNT AS NUMERIC(9, 3)), ', ') "
                         "FROM BILLALLO A JOIN TRANHEAD H ON H.TRAN_CODE = A.ALLOC_TRAN_CODE AND "
                         "H.TRAN_NO = A.ALLOC_TRAN_NO"))
                  .toString()
                  .toStdString(),
              "1 250.000, 2 100.000");
    {
        auto *st = open<TStatementForm>(QStringLiteral("AC"), 308);
        ASSERT_TRUE(st);
        ASSERT_NO_FATAL_FAILURE(typeDate(st->cxdeToDate, 31));
        ASSERT_NO_FATAL_FAILURE(clickAccount(st, supplier));
        // Open: 50.000 of the first bill, 100.000 of the second, both under 30 days old.
        expectPrinted(reportText(st, st->cxbtnExecute, QStringLiteral("supplier-outstanding")),
                      {printed(5) + QStringLiteral(" PUR 1 BHD 300.000 0.000 50.000 50.000 C"),
                       printed(10) + QStringLiteral(" PUR 2 BHD 200.000 0.000 100.000 150.000 C"),
                       QStringLiteral("Closing Balance 150.000 Cr"),
                       QStringLiteral("(150.000) 0.000 0.000 0.000 0.000 (150.000)")});
        QAbstractButton *full = st->cxRgRptType->button(TStatementForm::kFull);
        ASSERT_NO_FATAL_FAILURE(click(full, QPoint(8, full->height() / 2)));
        expectPrinted(
            reportText(st, st->cxbtnExecute, QStringLiteral("supplier-full")),
            {printed(20) + QStringLiteral(" PV 1 BHD 350.000 350.000 0.000 150.000 C"),
             QStringLiteral("Total 350.000 500.000"), QStringLiteral("Closing Balance 150.000 Cr")});
        ASSERT_NO_FATAL_FAILURE(click(st->btnClose));
    }
}

// A bank kept in euros gives a voucher it heads its currency and the day's rate, which stays editable: a
// receipt typed with the bank alone is in euros at 0.410, a payment at 0.420 typed over it. A voucher in
// another currency than the bank's is refused until it is in euros: a payment put back into dinars, a contra
// from the dinar bank onto the euro bank in dinars.
TEST_F(AccountantMonth, AEuroBankTakesItsVouchersInEurosOnly) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(keepMoreThanOneCurrency());
    ASSERT_NO_FATAL_FAILURE(euroRates({{1, "0.4"}, {15, "0.41"}}, "1 0.400, 15 0.410"));
    ASSERT_NO_FATAL_FAILURE(openEuroBank());
    const QString refused =
        QStringLiteral("The bank account 12030004 is kept in EUR.\rEnter the voucher in EUR, not in BHD.");
    struct Case {
        const char *what;
        int formNo;
        QString head, line;
        const char *amount;
        const char *rate;        // typed over the day's rate; null: as offered
        const char *firstTyped;  // the currency typed before the first save; null: as offered
        double euroBalance;      // the euro bank's balance after the save
    };
    const Case cases[] = {
        // EUR 500 of sales at 0.410: 205.000
        {"receipt", 20300003, kEuroBank, kSales, "500", nullptr, nullptr, 205},
        // EUR 300 of rent at 0.420: 126.000
        {"payment at its own rate", 20400004, kEuroBank, kRent, "300", "0.42", nullptr, 79},
        // EUR 100 of rent, first in dinars; in euros at 0.410: 41.000
        {"payment in dinars", 20400004, kEuroBank, kRent, "100", nullptr, "BHD", 38},
        // EUR 1,000 from the dinar bank, first in dinars; in euros at 0.410: 410.000
        {"contra in dinars", 21100012, kBank, kEuroBank, "1000", nullptr, "BHD", 448},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *w = openFromRibbon(QStringLiteral("AC"), c.formNo);
        auto *rv = qobject_cast<TReceiptForm *>(w);
        ASSERT_TRUE(rv) << nameOf(w).toStdString();
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(c.head);
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdblkpCurr")));
        const bool euroHead = c.head == kEuroBank;
        EXPECT_EQ(rv->cxdblkpCurr->currentText().toStdString(), euroHead ? "EUR" : "BHD");
        if (euroHead) {
            EXPECT_EQ(rv->cxdbtxtCurrRate->text().toStdString(), "0.41");
        }
        if (c.firstTyped) {
            ASSERT_NO_FATAL_FAILURE(typeCurrency(QLatin1String(c.firstTyped)));
        }
        if (c.rate) {
            ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbtxtCurrRate")));
            press(Qt::Key_A, Qt::ControlModifier);
            type(QLatin1String(c.rate));
        }
        ASSERT_NO_FATAL_FAILURE(
            typeLine(rv->cxgrdAcEntry, {{"AC_CODE", c.line}, {"FC_AMOUNT", QLatin1String(c.amount)}}));
        shot(QStringLiteral("33-euro-bank-") + QString::number(&c - cases));
        press(Qt::Key_S, Qt::AltModifier);
        if (c.firstTyped) {
            EXPECT_EQ(messages.texts(), QStringList{refused});
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_STATUS = 'A' AND "
                                            "CURRENCY_CODE = 'BHD' AND TRAN_CODE IN (4, 12)"))
                          .toInt(),
                      0);
            messages.clear();
            // The refusal's box leaves the keyboard nowhere: a click back into the currency box.
            ASSERT_NO_FATAL_FAILURE(click(rv->cxdblkpCurr));
            type(QStringLiteral("EUR"));
            press(Qt::Key_Return);
            EXPECT_EQ(rv->cxdbtxtCurrRate->text().toStdString(), "0.41");
            press(Qt::Key_S, Qt::AltModifier);
        }
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(balanceOf(kEuroBank), c.euroBalance);
        closeByKeys(rv);
    }
    EXPECT_DOUBLE_EQ(balanceOf(kSales), -205);
    EXPECT_DOUBLE_EQ(balanceOf(kRent), 126 + 41);
    EXPECT_DOUBLE_EQ(balanceOf(kBank), -410);
    // In euros: 500 - 300 - 100 + 1,000 = 1,100.00
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("SELECT SUM(IIF(DR_CR = 'D', FC_AMOUNT, -FC_AMOUNT)) FROM VI_LEDGER "
                              "WHERE AC_CODE = '12030004'"))
            .toDouble(),
        1100);
    // Its ledger in landscape with the euro amounts: the two check boxes it adds put Preview below the
    // window; Tab reaches it and the page follows, Space runs it.
    {
        TLedgerForm *ledger = nullptr;
        ASSERT_NO_FATAL_FAILURE(openLedgerTicked(ledger, kEuroBank));
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(click(ledger->rgOrientation->button(1)));
        settle(50);
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, ledger->cbFCAmount));
        press(Qt::Key_Space);
        ASSERT_TRUE(ledger->cbFCAmount->isChecked());
        ASSERT_NO_FATAL_FAILURE(pressTo(Qt::Key_Tab, ledger->cxbtnExecute));
        EXPECT_TRUE(shownOnPage(ledger->cxbtnExecute));
        shot(QStringLiteral("34-euro-bank-ledger-landscape"));
        press(Qt::Key_Space);
        settle(100);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // In euros, shown with the base currency's decimals: 500 in, 300 and 100 out, 1,000 in.
        expectPrinted(previewText(ledger, QStringLiteral("euro-bank-ledger-landscape")),
                      {printed(20) + QStringLiteral(" RV 1 500.000 0.000 500.000"),
                       printed(20) + QStringLiteral(" PV 1 0.000 300.000 200.000"),
                       printed(20) + QStringLiteral(" PV 2 0.000 100.000 100.000"),
                       printed(20) + QStringLiteral(" CV 1 1,000.000 0.000 1,100.000"),
                       QStringLiteral("Total: 1,500.000 400.000")});
        ASSERT_NO_FATAL_FAILURE(click(ledger->cxButton1));
    }
}

// The year end with euro bills open: a customer's invoice of EUR 1,000 of the 5th at 0.400 (400.000) and a
// supplier's bill of EUR 500 of the 12th at 0.400 (200.000) left open at the year's end, EUR 1,000 bought
// into the euro bank at 0.410 (410.000), capital 2,000 and the rent's recurring journal. In the new year,
// the euro at 0.420 from 1 January: the opening trial balance carries the balances and the loss of 100 in
// retained earnings; the parties' open items and ageing read the old year's bills; a receipt into the euro
// bank on 10 January settles the invoice at 420.000 with its gain of 20 in the new year; the rent posts as
// the template's third posting in the new year.
TEST_F(AccountantMonth, TheYearEndCarriesTheEuroBillsIntoTheNewYear) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(keepMoreThanOneCurrency());
    ASSERT_NO_FATAL_FAILURE(euroRates({{1, "0.4"}, {15, "0.41"}}, "1 0.400, 15 0.410"));
    ASSERT_NO_FATAL_FAILURE(openEuroBank());
    QString supplier;
    ASSERT_NO_FATAL_FAILURE(newParty(110, QStringLiteral("Euro Works"), customer));
    ASSERT_NO_FATAL_FAILURE(newParty(111, QStringLiteral("Euro Supplies"), supplier));
    ASSERT_NO_FATAL_FAILURE(capitalIntoCash("2000"));
    ASSERT_NO_FATAL_FAILURE(bill(20100001, 5, customer, kSales, "1000", "EUR"));
    ASSERT_NO_FATAL_FAILURE(bill(20200002, 12, supplier, kRent, "500", "EUR"));
    EXPECT_DOUBLE_EQ(balanceOf(customer), 400);
    EXPECT_DOUBLE_EQ(balanceOf(supplier), -200);
    ASSERT_NO_FATAL_FAILURE(voucher(21100012, kCash, kEuroBank, "EUR", "1000", "50-contra-to-euro-bank"));
    EXPECT_DOUBLE_EQ(balanceOf(kEuroBank), 410);
    ASSERT_NO_FATAL_FAILURE(recurringRent());
    ASSERT_NO_FATAL_FAILURE(postRecurring(day(20)));
    EXPECT_DOUBLE_EQ(balanceOf(kCash), 2000 - 410 - 300);

    ASSERT_NO_FATAL_FAILURE(yearEnd());
    EXPECT_EQ(WorkingDate, january(1));
    ASSERT_NO_FATAL_FAILURE(euroRates({{january(1), "0.42"}}, "1 0.400, 15 0.410, 1 0.420"));

    // ---- the opening trial balance: cash 1,290, the euro bank 410, the customer 400 and the loss of 100
    // (sales 400 against rent 200 + 300) in retained earnings against capital 2,000 and the supplier's 200
    expectPrinted(printedTrialBalance(QStringLiteral("tb-opening")),
                  {QStringLiteral("12020001 CASH ON HAND 1,290.000 0.000 0.000 0.000 1,290.000 0.000"),
                   QStringLiteral("12030004 EURO BANK 410.000 0.000 0.000 0.000 410.000 0.000"),
                   customer + QStringLiteral(" EURO WORKS 400.000 0.000 0.000 0.000 400.000 0.000"),
                   supplier + QStringLiteral(" EURO SUPPLIES 0.000 200.000 0.000 0.000 0.000 200.000"),
                   QStringLiteral("31010001 SHARE CAPITAL 0.000 2,000.000 0.000 0.000 0.000 2,000.000"),
                   QStringLiteral("33010001 RETAINED EARNINGS 100.000 0.000 0.000 0.000 100.000 0.000"),
                   QStringLiteral("TOTAL 2,200.000 2,200.000 0.000 0.000 2,200.000 2,200.000")});

    // ---- the customer's open items as on 10 January, in euros and in the base currency: the invoice of
    // the 5th open in full, 36 days old
    const auto statement = [&](int formNo, const QString &party, const QDate &asOn, const char *currency,
                               const QString &name, const QStringList &expected, bool full = false) {
        auto *st = open<TStatementForm>(QStringLiteral("AC"), formNo);
        ASSERT_TRUE(st);
        if (full) {
            QAbstractButton *button = st->cxRgRptType->button(TStatementForm::kFull);
            ASSERT_NO_FATAL_FAILURE(click(button, QPoint(8, button->height() / 2)));  // on its circle
        }
        ASSERT_NO_FATAL_FAILURE(typeDate(st->cxdeToDate, asOn));
        if (currency) {
            ASSERT_NO_FATAL_FAILURE(choose(st->cxCmbOutputFormat, QStringLiteral("Multi-Currency")));
            ASSERT_EQ(st->cxCmbOutputFormat->currentText(), QStringLiteral("Multi-Currency"));
            ASSERT_NO_FATAL_FAILURE(click(st->cxLkpCurrency));
            type(QLatin1String(currency));
            press(Qt::Key_Return);
            ASSERT_EQ(st->cxLkpCurrency->currentText(), QLatin1String(currency));
        }
        ASSERT_NO_FATAL_FAILURE(choose(st->cbFilters, QStringLiteral("All")));  // a settled party too
        ASSERT_NO_FATAL_FAILURE(clickAccount(st, party));
        shot(name);
        expectPrinted(reportText(st, st->cxbtnExecute, name), expected);
        ASSERT_NO_FATAL_FAILURE(click(st->btnClose));
    };
    ASSERT_NO_FATAL_FAILURE(
        statement(307, customer, january(10), "EUR", QStringLiteral("51-customer-eur"),
                  {printed(5) + QStringLiteral(" INV 1 EUR 1,000.00 1,000.00 0.00 1,000.00 D"),
                   QStringLiteral("Closing Balance 1,000.00 Dr"),
                   QStringLiteral("0.00 1,000.00 0.00 0.00 0.00 1,000.00")}));
    ASSERT_NO_FATAL_FAILURE(statement(307, customer, january(10), nullptr, QStringLiteral("52-customer-base"),
                                      {QStringLiteral("Closing Balance 400.000 Dr"),
                                       QStringLiteral("0.000 400.000 0.000 0.000 0.000 400.000")}));

    // ---- the receipt of 10 January into the euro bank: EUR 1,000 at 0.420, 420.000, settles the invoice
    // of 400.000; the gain of 20.000 is the new year's
    {
        auto *rc = qobject_cast<TReceiptForm *>(openFromRibbon(QStringLiteral("AC"), 20300003));
        ASSERT_TRUE(rc);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_EQ(focused(), rc->cxdbeVchDate) << nameOf(focused()).toStdString();
        type(january(10).toString(QStringLiteral("ddMMyyyy")));
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(kEuroBank);
        // The bank gives it its euros at the new year's rate.
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdblkpCurr")));
        EXPECT_EQ(rc->cxdblkpCurr->currentText().toStdString(), "EUR");
        EXPECT_EQ(rc->cxdbtxtCurrRate->text().toStdString(), "0.42");
        ASSERT_NO_FATAL_FAILURE(allocatedInFull(rc, customer, "1000"));
        shot(QStringLiteral("53-receipt-new-year"));
        if (rc->dsEntry.GetDataSet()->IsEditing())
            press(Qt::Key_S, Qt::AltModifier);
        // Dated after the working date the session took in the new year, its first day: warned, saved.
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Check Date, You entered a future date !")});
        closeByKeys(rc);
    }
    EXPECT_DOUBLE_EQ(balanceOf(customer), 0);
    EXPECT_DOUBLE_EQ(balanceOf(kEuroBank), 410 + 420);
    EXPECT_DOUBLE_EQ(balanceOf(kExchange), -20);
    // The receipt and its exchange difference (a system journal) both in the new year, on its day.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LIST(FIN_YR_CODE || ' ' || CAST(VOUCHER_DATE AS DATE) || ' ' || "
                                    "TRAN_CODE, ', ') FROM (SELECT * FROM TRANHEAD WHERE FIN_YR_CODE = 2 OR "
                                    "VOUCHER_DATE > :D ORDER BY TRAN_CODE)"),
                     {{QStringLiteral("D"), day(31)}})
                  .toString(),
              QStringLiteral("2 %1 3, 2 %1 19").arg(january(10).toString(Qt::ISODate)));

    // ---- the rent posted for January on the 20th: the template's next posting, in the new year
    ASSERT_NO_FATAL_FAILURE(postRecurring(january(20)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT REMAINING FROM PJHEAD")).toInt(), 10);
    EXPECT_DOUBLE_EQ(balanceOf(kRent), 500 + 300);

    // ---- the supplier's bill still open as on 20 January, 39 days old, in euros and in the base currency
    ASSERT_NO_FATAL_FAILURE(statement(308, supplier, january(20), "EUR", QStringLiteral("54-supplier-eur"),
                                      {printed(12) + QStringLiteral(" PUR 1 EUR 500.00 0.00 500.00 500.00 C"),
                                       QStringLiteral("Closing Balance 500.00 Cr"),
                                       QStringLiteral("0.00 (500.00) 0.00 0.00 0.00 (500.00)")}));
    ASSERT_NO_FATAL_FAILURE(statement(308, supplier, january(20), nullptr, QStringLiteral("55-supplier-base"),
                                      {QStringLiteral("Closing Balance 200.000 Cr"),
                                       QStringLiteral("0.000 (200.000) 0.000 0.000 0.000 (200.000)")}));

    // ---- the new year's full statements to the 31st, in euros: the customer opens on the old year's
    // EUR 1,000 and closes on nothing; the euro bank opens on its EUR 1,000 and closes on EUR 2,000
    ASSERT_NO_FATAL_FAILURE(statement(
        307, customer, january(31), "EUR", QStringLiteral("56-customer-full-eur"),
        {QStringLiteral("Opening Balance B/F Opening Balance B/F EUR 1,000.00 1,000.00 0.00 1,000.00 D"),
         january(10).toString(QStringLiteral("dd/MM/yyyy")) +
             QStringLiteral(" RV 1 EUR 1,000.00 0.00 1,000.00 0.00 D"),
         QStringLiteral("Closing Balance 0.00 Dr")},
        true));
    ASSERT_NO_FATAL_FAILURE(
        statement(305, kEuroBank, january(31), "EUR", QStringLiteral("57-euro-bank-eur"),
                  {QStringLiteral("Opening Balance B/F Opening Balance B/F 1,000.00 0.00 1,000.00 D"),
                   january(10).toString(QStringLiteral("dd/MM/yyyy")) +
                       QStringLiteral(" RV 1 1,000.00 0.00 2,000.00 D"),
                   QStringLiteral("Closing Balance 2,000.00 Dr")}));
    // and in the base currency: 410 brought forward and the receipt's 420
    ASSERT_NO_FATAL_FAILURE(statement(305, kEuroBank, january(31), nullptr,
                                      QStringLiteral("58-euro-bank-base"),
                                      {QStringLiteral("Closing Balance 830.000 Dr")}));
    // ---- the new year's profit and loss: the gain of 20 against the rent of 300, a loss of 280; the old
    // year's loss of 100 stands in the balance sheet's retained earnings
    {
        auto *pl = open<TProfitLossForm>(QStringLiteral("AC"), 323);
        ASSERT_TRUE(pl);
        ASSERT_NO_FATAL_FAILURE(typeDate(pl->cxToDate, january(31)));
        expectPrinted(
            reportText(pl, pl->btnPrint, QStringLiteral("pl-january")),
            {QStringLiteral("Non Operating Income 20.000"), QStringLiteral("Administration (300.000)"),
             QStringLiteral("Net Profit / (Loss) (280.000)")});
        ASSERT_NO_FATAL_FAILURE(click(pl->btnClose));
    }
    {
        auto *bs = open<TBalanceSheetForm>(QStringLiteral("AC"), 322);
        ASSERT_TRUE(bs);
        ASSERT_NO_FATAL_FAILURE(typeDate(bs->cxAsOnDate, january(31)));
        expectPrinted(reportText(bs, bs->btnPrint, QStringLiteral("bs-january")),
                      {QStringLiteral("Cash 990.000"), QStringLiteral("Bank 830.000"),
                       QStringLiteral("Trade Creditors 200.000"), QStringLiteral("Share Capital 2,000.000"),
                       QStringLiteral("Retained Earnings (100.000)"),
                       QStringLiteral("Current Period (Profit) / Loss (280.000)")});
        ASSERT_NO_FATAL_FAILURE(click(bs->btnClose));
    }

    // ---- the new year's trial balance to the 31st: the receipt's 420 into the euro bank, the gain of 20
    // on the customer, the rent of 300 from the cash box
    expectPrinted(printedTrialBalance(QStringLiteral("tb-january")),
                  {QStringLiteral("12020001 CASH ON HAND 1,290.000 0.000 0.000 300.000 990.000 0.000"),
                   QStringLiteral("12030004 EURO BANK 410.000 0.000 420.000 0.000 830.000 0.000"),
                   customer + QStringLiteral(" EURO WORKS 400.000 0.000 20.000 420.000 0.000 0.000"),
                   QStringLiteral("42010002 EXCHANGE REVENUE 0.000 0.000 0.000 20.000 0.000 20.000"),
                   QStringLiteral("52020006 RENTAL EXPENSES 0.000 0.000 300.000 0.000 300.000 0.000"),
                   QStringLiteral("TOTAL 2,200.000 2,200.000 740.000 740.000 2,220.000 2,220.000")});
}

// A trading firm's supplier kept in euros: 0.410 from the 1st, 0.420 from the 15th. An order of the 10th
// for ten dozen widgets at EUR 100 the dozen with VAT 10 %, the purchase drawn from it the same day at
// 0.410 with EUR 50 of freight owed to the carrier spread onto the goods; the payment of the 20th in euros
// at 0.420 allocated to it, its exchange loss; a dozen sent back on the 20th at that day's rate; the
// supplier's statement and ageing in both currencies and the trial balance.
TEST_F(AccountantMonth, AEuroSupplierFromTheOrderToTheReturn) {
    ASSERT_NO_FATAL_FAILURE(firstStart());
    ASSERT_NO_FATAL_FAILURE(keepMoreThanOneCurrency());
    ASSERT_NO_FATAL_FAILURE(euroRates({{1, "0.41"}, {15, "0.42"}}, "1 0.410, 15 0.420"));
    const QString kStock = QStringLiteral("12040001"), kInputTax = QStringLiteral("12070003"),
                  kFreight = QStringLiteral("51020001"), kStockIssues = QStringLiteral("51040002");
    QString supplier;
    ASSERT_NO_FATAL_FAILURE(newParty(111, QStringLiteral("Euro Supplies"), supplier, QStringLiteral("EUR")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT DEFA_CURRENCY FROM PARTYMAS WHERE AC_CODE = :C"),
                     {{QStringLiteral("C"), supplier}})
                  .toString()
                  .toStdString(),
              "EUR");
    const int prodKey =
        enterProduct(QStringLiteral("wid-"), QStringLiteral("WID-0001"), QStringLiteral("PCS"),
                     QStringLiteral("DOZ"), QStringLiteral("Widget"), QStringLiteral("72"));
    ASSERT_GT(prodKey, 0);
    const QVariantHash product{{QStringLiteral("P"), prodKey}};
    const auto pieceCost = [&] {
        return scalar(QStringLiteral("SELECT LPKGCOST FROM I_PRODUCT WHERE PRODKEY = :P"), product)
            .toDouble();
    };
    const auto stock = [&] {
        return scalar(QStringLiteral("SELECT SUM(LPKGSTOCK) FROM I_PRODLOC WHERE PRODKEY = :P"), product)
            .toDouble();
    };

    // ---- the order of the 10th: the supplier's euros at that day's 0.410; EUR 1,000 and VAT 100
    {
        auto *po = qobject_cast<TI_BaseTransForm *>(openFromRibbon(QStringLiteral("IV"), 20208035));
        ASSERT_TRUE(po);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(po, supplier, {{po->cxdbeVchDate, digits(10)}}));
        press(Qt::Key_Return);
        ASSERT_EQ(po->cxdbeVchDate->date(), day(10));
        EXPECT_EQ(po->cxdblkpCurr->currentText().toStdString(), "EUR");
        EXPECT_EQ(po->cxdbtxtCurrRate->text().toStdString(), "0.41");
        ASSERT_NO_FATAL_FAILURE(
            enterLine(po->cxgrdProdEntry, {{"PRODCODE", "WID-0001"}, {"QUANTITY", "10"}, {"PRICE", "100"}}));
        shot(QStringLiteral("50-euro-order"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(po->cxDBTextEdit1->text().toStdString(), "1100.00");
        closeByKeys(po);
    }

    // ---- the purchase drawn from the order, the same day and rate, with the carrier's freight of EUR 50
    // (20.500): the goods 410.000 and the freight make the stock 430.500, a cost factor of 430.5 / 410 =
    // 1.05; the supplier is owed EUR 1,100, 451.000; the piece costs 430.5 / 120 = 3.5875
    {
        auto *pch = open<TI_PurchaseForm>(QStringLiteral("IV"), 20209002);
        ASSERT_TRUE(pch);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(
            pch, supplier, {{pch->cxdbeVchDate, digits(10)}, {pch->edtInvNo, QStringLiteral("EP-301")}}));
        press(Qt::Key_Return);
        EXPECT_EQ(pch->cxdblkpCurr->currentText().toStdString(), "EUR");
        EXPECT_EQ(pch->cxdbtxtCurrRate->text().toStdString(), "0.41");
        ASSERT_NO_FATAL_FAILURE(
            download(pch->cxbtnPODwnld, QStringLiteral("PODwnloadForm"), {QStringLiteral("10")}));
        ASSERT_NO_FATAL_FAILURE(clickTab(pch->cxpgTrans, pch->cxtbsChargesEntry));
        ASSERT_NO_FATAL_FAILURE(click(pch->cxbtnAdd));
        ASSERT_NO_FATAL_FAILURE(
            enterLine(pch->cxgrdChargesEntry, {{"CHARGEKEY", "Freight"}, {"AMOUNT", "50"}}));
        press(Qt::Key_Return);
        shot(QStringLiteral("51-euro-purchase-charges"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(pch->edtTax->text().toStdString(), "100.00");
        EXPECT_EQ(pch->edtCostFactor->text().toStdString(), "1.0500");
        EXPECT_EQ(pch->edtPayable->text().toStdString(), "1100.00");
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT LIST(CONV_RATE) FROM I_PCHMAS")).toDouble(), 0.41);
        EXPECT_DOUBLE_EQ(stock(), 120);
        EXPECT_DOUBLE_EQ(pieceCost(), 3.5875);
        EXPECT_DOUBLE_EQ(balanceOf(supplier), -451);
        EXPECT_DOUBLE_EQ(balanceOf(kStock), 430.5);
        EXPECT_DOUBLE_EQ(balanceOf(kInputTax), 41);
        EXPECT_DOUBLE_EQ(balanceOf(kFreight), -20.5);
        // The supplier's bill in his euros: the carrier's freight is not his.
        expectPrinted(
            printedText(pch, QStringLiteral("pch")),
            {QStringLiteral("WID-0001 WIDGET 10 DOZEN 100.00 1,000.00"), QStringLiteral("Other Charges 0.00"),
             QStringLiteral("Tax 100.00"), QStringLiteral("Net Amount 1,100.00"),
             QStringLiteral("EUR One Thousand, One Hundred Only.")});
        shot(QStringLiteral("52-euro-purchase"));
        closeByKeys(pch);
    }

    // ---- the payment of the 20th from the bank: EUR 1,100 at 0.420, 462.000, allocated to the purchase,
    // which stands at 451.000; the 11.000 between them is the exchange loss
    {
        auto *py = qobject_cast<TReceiptForm *>(openFromRibbon(QStringLiteral("AC"), 20400004));
        ASSERT_TRUE(py);
        ScopedMessageAnswerer messages;
        press(Qt::Key_N, Qt::AltModifier);
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("cxdbbtnAcCodeH")));
        type(kBank);
        ASSERT_NO_FATAL_FAILURE(typeCurrency(QStringLiteral("EUR")));
        EXPECT_EQ(py->cxdbtxtCurrRate->text().toStdString(), "0.42");
        ASSERT_NO_FATAL_FAILURE(
            typeLine(py->cxgrdAcEntry, {{"AC_CODE", supplier}, {"FC_AMOUNT", QStringLiteral("1100")}}));
        ASSERT_NO_FATAL_FAILURE(enterTo(QStringLiteral("grid:RECONCILED"), py->cxgrdAcEntry));
        QString toApply, balance;
        ASSERT_NO_FATAL_FAILURE(autoAllocate(toApply, balance));
        EXPECT_EQ(toApply.toStdString(), "1100.00");
        EXPECT_EQ(balance.toStdString(), "0.00");
        shot(QStringLiteral("53-euro-payment"));
        if (py->dsEntry.GetDataSet()->IsEditing())
            press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_DOUBLE_EQ(rateOf(4, 1), 0.42);
        EXPECT_DOUBLE_EQ(balanceOf(kBank), -462);
        EXPECT_NEAR(balanceOf(supplier), 0, 1e-9);
        EXPECT_DOUBLE_EQ(balanceOf(kExchange), 11);  // the loss, a debit
        // The printout names the purchase it settles in the purchase's euros.
        expectPrinted(
            printedText(py, QStringLiteral("py")),
            {QStringLiteral("PAYMENT"), QStringLiteral("Currency: EUR PUR# 1 EUR 1100"),
             QStringLiteral("1 ") + supplier + QStringLiteral(" EURO SUPPLIES 1,100.00 0.00"),
             QStringLiteral("PUR 1 ") + printed(10) + QStringLiteral(" EP-301 EUR 1,100.00"),
             QStringLiteral("Amount: 1,100.00"), QStringLiteral("EUR One Thousand, One Hundred Only.")});
        closeByKeys(py);
    }

    // ---- a dozen sent back on the 20th at that day's 0.420: EUR 100 and its VAT 10, 46.200 owed back by
    // the supplier; the stock gives the dozen up at its cost 12 x 3.5875 = 43.050, the 1.050 above the
    // goods' 42.000 a stock issue
    {
        auto *pr = open<TI_PchReturnForm>(QStringLiteral("IV"), 20210010);
        ASSERT_TRUE(pr);
        ScopedMessageAnswerer messages;
        ASSERT_NO_FATAL_FAILURE(newDocumentFor(pr, supplier, {{pr->cmbPurchase, QStringLiteral("1")}}));
        press(Qt::Key_Return);
        EXPECT_EQ(pr->cxdblkpCurr->currentText().toStdString(), "EUR");
        ASSERT_NO_FATAL_FAILURE(
            download(pr->cxbtnPchDwnld, QStringLiteral("PchDwnloadForm"), {QStringLiteral("10")}));
        ASSERT_NO_FATAL_FAILURE(
            retypeQuantity(pr->cxgrdProdEntry, QStringLiteral("WID-0001"), QStringLiteral("1")));
        // The purchase's rate comes with its lines; the day's is typed over it.
        EXPECT_EQ(pr->cxdbtxtCurrRate->text().toStdString(), "0.41");
        ASSERT_NO_FATAL_FAILURE(click(pr->cxdbtxtCurrRate));
        press(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("0.42"));
        press(Qt::Key_Tab);
        EXPECT_EQ(pr->cxdbtxtCurrRate->text().toStdString(), "0.42");
        shot(QStringLiteral("54-euro-purchase-return"));
        press(Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(pr->edtTax->text().toStdString(), "10.00");
        EXPECT_DOUBLE_EQ(stock(), 108);
        EXPECT_DOUBLE_EQ(pieceCost(), 3.5875);
        EXPECT_NEAR(balanceOf(supplier), 46.2, 1e-9);
        EXPECT_NEAR(balanceOf(kStock), 387.45, 1e-9);
        EXPECT_NEAR(balanceOf(kInputTax), 36.8, 1e-9);
        EXPECT_NEAR(balanceOf(kStockIssues), 1.05, 1e-9);
        expectPrinted(
            printedText(pr, QStringLiteral("pr")),
            {QStringLiteral("PURCHASE RETURN"), QStringLiteral("WID-0001 WIDGET 1 DOZEN 100.00 100.00"),
             QStringLiteral("Tax 10.00"), QStringLiteral("Net Amount 110.00")});
        closeByKeys(pr);
    }
    // ---- the stock: 108 pieces at the average 3.5875, 387.450, as the ledger's stock account holds
    {
        auto *sv = open<TI_StockValueReportForm>(QStringLiteral("IV"), 303);
        ASSERT_TRUE(sv);
        expectPrinted(reportText(sv, sv->cxbtnExecute, QStringLiteral("euro-stock-value")),
                      {QStringLiteral("WID-0001 WIDGET PCS 3.587500 108.000 387.450"),
                       QStringLiteral("Total Stock Value 387.450")});
        closeByKeys(sv);
    }
    // ---- the trial balance: the supplier's 46.200 in debit, the stock's 387.450, the tax paid 41 - 4.2,
    // the exchange loss 11 and the stock issue 1.05 against the bank's 462 and the freight's 20.5; 482.500
    // each side
    expectPrinted(printedTrialBalance(QStringLiteral("tb-euro-supplier")),
                  {QStringLiteral("12030003 BANK ACCOUNT 0.000 0.000 0.000 462.000 0.000 462.000"),
                   QStringLiteral("12040001 INVENTORY 0.000 0.000 430.500 43.050 387.450 0.000"),
                   QStringLiteral("12070003 INPUT VAT - PURCHASE 0.000 0.000 41.000 4.200 36.800 0.000"),
                   supplier + QStringLiteral(" EURO SUPPLIES 0.000 0.000 508.200 462.000 46.200 0.000"),
                   QStringLiteral("42010002 EXCHANGE REVENUE 0.000 0.000 11.000 0.000 11.000 0.000"),
                   QStringLiteral("51020001 FREIGHT CHARGES 0.000 0.000 0.000 20.500 0.000 20.500"),
                   QStringLiteral("51040002 STOCK ISSUES 0.000 0.000 1.050 0.000 1.050 0.000"),
                   QStringLiteral("TOTAL 0.000 0.000 991.750 991.750 482.500 482.500")});
    // ---- the supplier's statement as on the 31st: the purchase settled, the return open, EUR 110 or
    // 46.200 owed back, under 30 days old; in full in euros the payment's exchange loss stands in base
    // alone
    {
        auto *st = open<TStatementForm>(QStringLiteral("AC"), 308);
        ASSERT_TRUE(st);
        ASSERT_NO_FATAL_FAILURE(typeDate(st->cxdeToDate, 31));
        ASSERT_NO_FATAL_FAILURE(clickAccount(st, supplier));
        expectPrinted(reportText(st, st->cxbtnExecute, QStringLiteral("euro-supplier-outstanding")),
                      {printed(20) + QStringLiteral(" DN 1 EUR 110.000 46.200 0.000 46.200 D"),
                       QStringLiteral("Closing Balance 46.200 Dr"),
                       QStringLiteral("46.200 0.000 0.000 0.000 0.000 46.200")});
        ASSERT_NO_FATAL_FAILURE(click(st->cxCmbOutputFormat));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        ASSERT_EQ(st->cxCmbOutputFormat->currentText(), QStringLiteral("Multi-Currency"));
        ASSERT_NO_FATAL_FAILURE(click(st->cxLkpCurrency));
        type(QStringLiteral("EUR"));
        press(Qt::Key_Return);
        ASSERT_EQ(st->cxLkpCurrency->currentText(), QStringLiteral("EUR"));
        expectPrinted(reportText(st, st->cxbtnExecute, QStringLiteral("euro-supplier-outstanding-eur")),
                      {QStringLiteral("Currency: EUR"),
                       printed(20) + QStringLiteral(" DN 1 EUR 110.00 110.00 0.00 110.00 D"),
                       QStringLiteral("Closing Balance 110.00 Dr"),
                       QStringLiteral("110.00 0.00 0.00 0.00 0.00 110.00")});
        QAbstractButton *full = st->cxRgRptType->button(TStatementForm::kFull);
        ASSERT_NO_FATAL_FAILURE(click(full, QPoint(8, full->height() / 2)));
        expectPrinted(
            reportText(st, st->cxbtnExecute, QStringLiteral("euro-supplier-full-eur")),
            {printed(10) + QStringLiteral(" PUR 1 EP-301 EUR 1,100.00 0.00 1,100.00 1,100.00 C"),
             printed(20) + QStringLiteral(" PV 1 EUR 1,100.00 1,100.00 0.00 0.00 D"),
             printed(20) + QStringLiteral(" DN 1 EUR 110.00 110.00 0.00 110.00 D"),
             printed(20) + QStringLiteral(" SJV 1 Exchange Difference (PV 1) BHD 11.00 0.00 0.00 110.00 D"),
             QStringLiteral("Total 1,210.00 1,100.00"), QStringLiteral("Closing Balance 110.00 Dr")});
        ASSERT_NO_FATAL_FAILURE(click(st->btnClose));
    }
}
