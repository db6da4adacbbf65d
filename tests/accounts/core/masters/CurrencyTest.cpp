// The currency screen on a signed-in company: dated rates saved with their currency and used by the
// currency look-up of the data module, the save checks, and today's rate fetched from a SOAP service on
// loopback that this test runs: only a positive answer becomes a rate.
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/CurrencyConvertor.h"
#include "accounts/core/ui/CurrencyForm.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"
#include "tests/accounts/core/masters/Printers.h"
#include "tests/support/KeyEntry.h"
#include "tests/support/LoopbackHttp.h"
#include "tests/support/session/SessionEnv.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The rate service on loopback: every request is answered with the rate text given (or an HTTP error).
struct RateService {
    // The answer and status are captured by value, because the server calls the lambda for
    // requests that come long after the constructor has returned. With status 200 the text is put
    // unchanged into a SOAP envelope, so even "n/a" arrives as a well-formed reply; with another
    // status only a short plain body is sent.
    explicit RateService(QByteArray answer, int status = 200)
        : server([answer, status](const QByteArray &) {
              if (status != 200)
                  return LoopbackAnswer{status, "down"};
              return LoopbackAnswer{
                  200,
                  "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/"
                  "envelope/\"><soap:Body><ConversionRateResponse xmlns=\"http://rates.test/\">"
                  "<ConversionRateResult>" +
                      answer +
                      "</ConversionRateResult></ConversionRateResponse></soap:Body></soap:Envelope>"};
          }) {}
    QString url() const { return server.url(QStringLiteral("/CurrencyConvertor.asmx")); }
    // The raw requests are kept, so a test can check both the headers and the body that were sent.
    QList<QByteArray> requests() const { return server.requests(); }
    LoopbackHttpServer server;
};

// Runs the currency screen over the datasets of dmAccounts. The rates typed or fetched stay in
// those datasets until Save writes them, so the tests can compare the pending state with the
// database.
class CurrencyTest : public SignedInTest {
protected:
    void SetUp() override {
        SignedInTest::SetUp();
        CanAdd = CanEdit = CanDelete = true;
        // The pause is set to zero so that the tests lose no time in it.
        CurrencyRatePauseMs = 0;
        form = new TCurrencyForm;
        form->resize(1000, 700);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete form;
        // The service settings are shared by the whole program. Clearing them keeps the next test
        // from calling a server that is already gone.
        SetCurrencyServiceSettings({});
        SignedInTest::TearDown();
    }
    // Only the address is handed over, so the service must stay alive for as long as the form may
    // call it. The name space matches the one in the reply built above.
    void useService(const RateService &s) {
        CurrencyServiceSettings settings;
        settings.address = s.url();
        settings.nameSpace = QStringLiteral("http://rates.test/");
        settings.timeoutSeconds = 5;
        SetCurrencyServiceSettings(settings);
    }
    // The button opens a line under the current currency; its date and rate are then set through
    // the dataset and posted. This does not write to the database, which takes a click on btnSave.
    void addRate(const QDate &date, double rate) {
        form->btnAddRate->click();
        DataSet &det = dmAccounts->cdsCurrencyDet;
        // Qt turns the invalid time given with a valid date into midnight, so the rate is stored
        // for the day alone.
        det.FieldByName(QStringLiteral("NDATE")).SetAsDateTime(QDateTime(date, QTime()));
        det.FieldByName(QStringLiteral("CONV_FACTOR")).SetAsFloat(rate);
        det.Post();
    }
    TCurrencyForm *form = nullptr;
};

}  // namespace

TEST_F(CurrencyTest, TwoDatedRatesAreSavedAndTheLookupTakesTheLatest) {
    ScopedMessageAnswerer messages;
    // Rates go under the current currency, so the USD row has to be found first.
    ASSERT_TRUE(dmAccounts->cdsCurrency.Locate(QStringLiteral("CURRENCY_CODE"), QStringLiteral("USD")));
    addRate(QDate(2026, 2, 1), 0.376);
    addRate(QDate(2026, 2, 2), 0.3771);
    EXPECT_TRUE(form->btnSave->isEnabled());
    form->btnSave->click();
    ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CURRDET where CURRENCY_CODE = 'USD'")).toInt(), 2);
    // The currency's own rate follows the latest dated line: 0.3771 of 2 February replaces the
    // 0.376 of the day before.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select CONV_FACTOR from CURRENCY where CURRENCY_CODE = 'USD'")).toDouble(),
        0.3771);
    // the rest of the program sees the new rate at once
    EXPECT_DOUBLE_EQ(dmAccounts->GetCurrencyRate(QStringLiteral("USD")), 0.3771);
    // Save is off again because nothing is left to write.
    EXPECT_FALSE(form->btnSave->isEnabled());
}

// A rate typed as the keys go: Add starts on today's line, Enter off its last cell opens an empty line
// that Save leaves out; a line given a date and no rate is refused by name, not by the engine.
TEST_F(CurrencyTest, RatesTypedWithTheKeysAndAnEmptyLineLeftBehind) {
    ASSERT_TRUE(dmAccounts->cdsCurrency.Locate(QStringLiteral("CURRENCY_CODE"), QStringLiteral("USD")));
    DataSet &det = dmAccounts->cdsCurrencyDet;
    const auto stored = [this] {
        return scalar(QStringLiteral("select count(*) from CURRDET where CURRENCY_CODE = 'USD'")).toInt();
    };
    // The counts below are compared with this starting value, so they do not depend on what the
    // company data holds.
    const int before = stored();
    struct Case {
        const char *date, *rate;
        const char *said;  // empty: saved
        // Counted from the start of the test and not per row. The second row expects 1 as well:
        // its own line is refused and the one from the first row remains.
        int stored;        // rates stored after the save, more than before
    };
    for (const Case &k :
         {Case{"", "0.38", "", 1}, Case{"15032026", "", "Enter the rate of the date (above 0).", 1}}) {
        ScopedMessageAnswerer messages;
        // Space on the button works as a click from the keyboard, and the focus must then land in
        // the date cell of the new line.
        QTest::keyClick(form->btnAddRate, Qt::Key_Space);
        ASSERT_EQ(keyentry::focusedField(form->cxgrdRates), QStringLiteral("grid:NDATE"));
        // An empty text types nothing, so the first row keeps the date that Add has put there.
        keyentry::typeText(QLatin1String(k.date));
        keyentry::press(Qt::Key_Return);
        ASSERT_EQ(keyentry::focusedField(form->cxgrdRates), QStringLiteral("grid:CONV_FACTOR"));
        keyentry::typeText(QLatin1String(k.rate));
        keyentry::press(Qt::Key_Return);
        // An empty string is told by its first character being the terminator.
        if (!*k.said) {
            // Enter on the rate, the last cell, has posted the typed line and opened another. Save
            // is then pressed with that empty line still open, and the count shows that only the
            // typed one is stored.
            EXPECT_EQ(det.State(), DataSetState::Insert);  // the next line, empty
        }
        QTest::keyClick(form->btnSave, Qt::Key_Space);
        if (*k.said) {
            EXPECT_TRUE(messages.texts().contains(QLatin1String(k.said)))
                << messages.texts().join('|').toStdString();
        } else {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        }
        EXPECT_EQ(stored(), before + k.stored) << k.date << k.rate;
        // Undo drops the refused line, which would otherwise still be pending in the shared
        // dataset.
        if (*k.said)
            QTest::keyClick(form->btnUndo, Qt::Key_Space);
    }
    // The refused date of March 2026 left no trace: the currency still has the rate from the first
    // row.
    EXPECT_DOUBLE_EQ(
        scalar(QStringLiteral("select CONV_FACTOR from CURRENCY where CURRENCY_CODE = 'USD'")).toDouble(),
        0.38);
}

TEST_F(CurrencyTest, SaveChecksStopTheSaveWithTheirMessage) {
    struct Case {
        const char *field;
        QVariant value;
        QString message;
    };
    // Each row spoils one field of an otherwise acceptable currency. The rate has two rows, since
    // both zero and a negative value have to be refused.
    const QList<Case> cases = {
        {"CURRENCY_CODE", QString(), "Currency Code cannot be empty."},
        {"DECIMALS", 0, "Invalid value for decimal."},
        {"PREFIX", QString(), "Prefix cannot be empty."},
        {"CONV_FACTOR", 0.0, "Invalid value for Conv.Rate"},
        {"CONV_FACTOR", -2.0, "Invalid value for Conv.Rate"},
    };
    DataSet &c = dmAccounts->cdsCurrency;
    for (const Case &k : cases) {
        ScopedMessageAnswerer messages;
        form->btnNew->click();
        // A new currency starts with rate 1, so a row that does not touch the rate passes that
        // check.
        EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat(), 1.0);
        c.FieldByName(QStringLiteral("CURRENCY_CODE")).SetAsString(QStringLiteral("XTS"));
        c.FieldByName(QStringLiteral("PREFIX")).SetAsString(QStringLiteral("TEST"));
        // Set after the good code and prefix, so the bad value overwrites one of them where the
        // row names that field. The order of these lines matters.
        c.FieldByName(QLatin1String(k.field)).SetValue(k.value);
        form->btnSave->click();
        EXPECT_EQ(messages.texts(), QStringList{k.message}) << k.field;
        EXPECT_EQ(c.State(), DataSetState::Insert) << k.field;  // the screen stays editing
        // Undo drops the refused row, so the next case starts from a new one instead of the
        // spoiled one.
        form->btnUndo->click();
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CURRENCY where CURRENCY_CODE = 'XTS'")).toInt(), 0);
}

TEST_F(CurrencyTest, TodaysRateComesFromTheServiceOnlyWhenPositive) {
    DataSet &c = dmAccounts->cdsCurrency;
    DataSet &det = dmAccounts->cdsCurrencyDet;
    ASSERT_TRUE(c.Locate(QStringLiteral("CURRENCY_CODE"), QStringLiteral("USD")));
    {
        // The block keeps this service alive until its rate has been fetched and saved; later
        // cases start their own.
        RateService service("0.377");
        useService(service);
        ScopedMessageAnswerer messages;
        form->UpdateSelected1Click();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        // One selected currency means exactly one request. It is an ASSERT because the first
        // request is read next.
        ASSERT_EQ(service.requests().size(), 1);
        const QByteArray request = service.requests().first();
        // The action is the configured name space followed by the method name, in quotes.
        EXPECT_TRUE(request.contains("SOAPAction: \"http://rates.test/ConversionRate\""));
        EXPECT_TRUE(request.contains("<FromCurrency>USD</FromCurrency>"));
        // The rate is asked for from the foreign currency to BHD, so 0.377 means that one USD is
        // worth 0.377 BHD.
        EXPECT_TRUE(request.contains("<ToCurrency>BHD</ToCurrency>"));
        // The fetched rate is already in the dataset before Save; the database is checked after
        // it.
        EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat(), 0.377);
        EXPECT_EQ(det.FieldByName(QStringLiteral("NDATE")).AsDateTime().date(), QDate::currentDate());
        form->btnSave->click();
        EXPECT_DOUBLE_EQ(
            scalar(QStringLiteral("select CONV_FACTOR from CURRDET where CURRENCY_CODE = 'USD'")).toDouble(),
            0.377);
    }
    // zero, text, an HTTP error and no service at all: reported, no rate stored, nothing pending
    for (const auto &[answer, status] :
         {std::pair<QByteArray, int>{"0", 200}, {"-1.5", 200}, {"n/a", 200}, {"", 500}}) {
        RateService service(answer, status);
        useService(service);
        // EUR has no dated rates yet, so a single line left behind by a failed fetch would show in
        // the record count.
        ASSERT_TRUE(c.Locate(QStringLiteral("CURRENCY_CODE"), QStringLiteral("EUR")));
        ScopedMessageAnswerer messages;
        form->UpdateSelected1Click();
        EXPECT_EQ(
            messages.texts(),
            QStringList{"Cannot connect to webservice to get currency rate!\nPlease enter rates manually."})
            << answer.toStdString();
        EXPECT_EQ(det.RecordCount(), 0) << answer.toStdString();
        // No pending change may remain, or a later Save would write a rate that never came. The
        // currency also keeps its old rate of 5.
        EXPECT_EQ(c.ChangeCount(), 0) << answer.toStdString();
        EXPECT_DOUBLE_EQ(c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat(), 5.0);
    }
    // Nothing is expected to listen on this loopback port, so the connection itself fails. The
    // timeout is short, so the test does not hang if no refusal comes back.
    SetCurrencyServiceSettings({QStringLiteral("http://127.0.0.1:1/CurrencyConvertor.asmx"),
                                QStringLiteral("http://rates.test/"), 2});
    ScopedMessageAnswerer unreachable;
    form->UpdateSelected1Click();
    // Only the number of messages is checked here, and the query below confirms that no EUR rate
    // was stored by any of the failed tries.
    EXPECT_EQ(unreachable.texts().size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CURRDET where CURRENCY_CODE = 'EUR'")).toInt(), 0);
}

TEST_F(CurrencyTest, UpdateAllStartsAtTheCurrentCurrency) {
    RateService service("2.5");
    useService(service);
    DataSet &c = dmAccounts->cdsCurrency;
    // The run goes from the current row to the end of the list, so this position decides which
    // currencies are asked for.
    ASSERT_TRUE(c.Locate(QStringLiteral("CURRENCY_CODE"), QStringLiteral("SGD")));
    ScopedMessageAnswerer messages;
    form->UpdateAll1Click();
    // SGD, TWD, USD and ZAR are known to the service; the codes before SGD are left alone
    EXPECT_EQ(service.requests().size(), 4) << messages.texts().join('|').toStdString();
    // A single Save writes the rates of all four currencies, not only those of the current one.
    form->btnSave->click();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CURRDET")).toInt(), 4);
    // Each currency takes the fetched 2.5 as its own rate, beside the dated line counted above.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CURRENCY where CONV_FACTOR = 2.5")).toInt(), 4);
    // The codes are compared as text, so this covers the currencies listed before SGD.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CURRDET where CURRENCY_CODE < 'SGD'")).toInt(), 0);
}
