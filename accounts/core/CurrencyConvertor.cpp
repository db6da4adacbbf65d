/*
 * Asks a SOAP service for the rate between two currencies and stores it as today's row in a
 * dataset of dated rates. Currencies travel as positions in the code list: a code becomes an
 * ordinal, and the client turns that back into the text to send. The client keeps its own copy of
 * the settings, so a later change reaches only clients created afterwards. Updating all currencies
 * repeats the single update from the current row to the end.
 */
#include "CurrencyConvertor.h"

#include "platform/data/DataSet.h"
#include "platform/net/Soap.h"
#include "platform/sys/IniFile.h"
#include "shell/core/Errors.h"
#include "shell/core/Secrets.h"

#include <QThread>

#include <optional>

int CurrencyRatePauseMs = 2000;

// The position in this list is the ordinal, and TRY_ must stay last because StrToConvertorCurrency
// returns the last index for TRY. The literals join into one string, so each piece but the last
// needs its closing space to keep two codes from fusing.
const QStringList ConvertorCurrencyCodes =
    QStringLiteral(
        "AFA ALL DZD ARS AWG AUD BSD BHD BDT BBD BZD BMD BTN BOB BWP BRL GBP BND BIF XOF XAF KHR CAD CVE KYD "
        "CLP CNY "
        "COP KMF CRC HRK CUP CYP CZK DKK DJF DOP XCD EGP SVC EEK ETB EUR FKP GMD GHC GIP XAU GTQ GNF GYD HTG "
        "HNL HKD "
        "HUF ISK INR IDR IQD ILS JMD JPY JOD KZT KES KRW KWD LAK LVL LBP LSL LRD LYD LTL MOP MKD MGF MWK MYR "
        "MVR MTL "
        "MRO MUR MXN MDL MNT MAD MZM MMK NAD NPR ANG NZD NIO NGN KPW NOK OMR XPF PKR XPD PAB PGK PYG PEN PHP "
        "XPT PLN "
        "QAR ROL RUB WST STD SAR SCR SLL XAG SGD SKK SIT SBD SOS ZAR LKR SHP SDD SRG SZL SEK CHF SYP TWD TZS "
        "THB TOP "
        "TTD TND TRL USD AED UGX UAH UYU VUV VEB VND YER YUM ZMK ZWD TRY_")
        .split(QLatin1Char(' '));

namespace {

// Empty until SetCurrencyServiceSettings fills it; being a local static, it is built on first use.
std::optional<CurrencyServiceSettings> &overrideSettings() {
    static std::optional<CurrencyServiceSettings> s;
    return s;
}

class SoapConvertor : public CurrencyConvertorSoap {
public:
    explicit SoapConvertor(CurrencyServiceSettings s) : settings_(std::move(s)) {}

    double ConversionRate(int FromCurrency, int ToCurrency) override {
        if (settings_.address.isEmpty() || settings_.nameSpace.isEmpty())
            throw MolvoError(
                QStringLiteral("The currency-rate service is not set up (CURRENCY_SERVICE_URL, "
                               "CURRENCY_SERVICE_NAMESPACE)."));
        SoapRequest r;
        r.url = settings_.address;
        r.nameSpace = settings_.nameSpace;
        r.operation = QStringLiteral("ConversionRate");
        r.arguments = {{QStringLiteral("FromCurrency"), ConvertorCurrencyText(FromCurrency)},
                       {QStringLiteral("ToCurrency"), ConvertorCurrencyText(ToCurrency)}};
        r.timeoutSeconds = settings_.timeoutSeconds;
        const QString text = soapCall(r, QStringLiteral("ConversionRateResult"));
        bool ok = false;
        const double rate = text.toDouble(&ok);
        // Text that is no number clears ok. Writing !(rate > 0) rather than rate <= 0 also refuses
        // NaN, for which every such comparison is false.
        if (!ok || !(rate > 0))
            throw MolvoError(
                QStringLiteral("The currency-rate service gave no rate (answer \"%1\").").arg(text));
        return rate;
    }

private:
    CurrencyServiceSettings settings_;
};

int ordinalOrRaise(const QString &code) {
    const int n = StrToConvertorCurrency(code);
    if (n < 0)
        throw MolvoError(
            QStringLiteral("The currency-rate service does not know the currency %1.").arg(code));
    return n;
}

}  // namespace

int StrToConvertorCurrency(const QString &code) {
    const QString c = code.trimmed().toUpper();
    // TRY is listed as TRY_, so a plain lookup would miss it. The reverse also holds: the listed
    // spelling TRY_ is found by indexOf but refused below, while " usd " is trimmed and found as
    // USD.
    if (c == QLatin1String("TRY"))
        return int(ConvertorCurrencyCodes.size()) - 1;
    const int i = int(ConvertorCurrencyCodes.indexOf(c));
    return c.endsWith(QLatin1Char('_')) ? -1 : i;
}

QString ConvertorCurrencyText(int ordinal) {
    if (ordinal < 0 || ordinal >= ConvertorCurrencyCodes.size())
        return {};
    QString t = ConvertorCurrencyCodes.at(ordinal);
    if (t.endsWith(QLatin1Char('_')))
        t.chop(1);
    return t;
}

CurrencyServiceSettings LoadCurrencyServiceSettings() {
    // An override replaces the settings as a whole, and the file is then not read. From the file
    // come only the address and the namespace, so the timeout keeps its default of 30 seconds.
    if (overrideSettings())
        return *overrideSettings();
    const IniFile ini(SettingsFilePath());
    CurrencyServiceSettings s;
    s.address = ini.readString(QStringLiteral("Settings"), QStringLiteral("CURRENCY_SERVICE_URL"));
    s.nameSpace = ini.readString(QStringLiteral("Settings"), QStringLiteral("CURRENCY_SERVICE_NAMESPACE"));
    return s;
}

void SetCurrencyServiceSettings(const CurrencyServiceSettings &settings) {
    overrideSettings() = settings;
}

std::unique_ptr<CurrencyConvertorSoap> GetCurrencyRateService(bool useWSDL, const QString &address) {
    CurrencyServiceSettings s = LoadCurrencyServiceSettings();
    if (!address.isEmpty())
        s.address = address;
    // Runs after the address is chosen, so a query is cut from the configured address as well as
    // from a given one. The namespace comes from the settings in both cases.
    if (useWSDL) {
        const qsizetype q = s.address.indexOf(QLatin1Char('?'));
        if (q >= 0)
            s.address.truncate(q);
    }
    return std::make_unique<SoapConvertor>(s);
}

void UpdateSelectedCurrencyRate(DataSet &currency, DataSet &datedRates, const QString &baseCurrency,
                                CurrencyConvertorSoap &service) {
    const QString code = currency.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString();
    // The fetch has to stay ahead of any move or edit in datedRates, so that an unknown currency
    // or a failed call leaves its row and state alone.
    const double rate = service.ConversionRate(ordinalOrRaise(code), ordinalOrRaise(baseCurrency));
    const QDate today = QDate::currentDate();
    bool found = false;
    Field &date = datedRates.FieldByName(QStringLiteral("NDATE"));
    // Rows are matched by date alone, so datedRates must hold only the rates of the current
    // currency. The field reference follows the cursor and gives the value of each row in turn.
    for (datedRates.First(); !datedRates.Eof(); datedRates.Next())
        if (date.AsDateTime().date() == today) {
            found = true;
            break;
        }
    if (found) {
        datedRates.Edit();
    } else {
        datedRates.Append();
        // A valid date with a null QTime becomes midnight of that day.
        date.SetAsDateTime(QDateTime(today, QTime()));
    }
    datedRates.FieldByName(QStringLiteral("CONV_FACTOR")).SetAsFloat(rate);
    datedRates.Post();
}

void UpdateAllCurrencyRates(DataSet &currency, DataSet &datedRates, const QString &baseCurrency,
                            CurrencyConvertorSoap &service, const std::function<void()> &progress) {
    // There is no First here: rows before the current one are not updated, and a cursor already at
    // the end means no call at all.
    while (!currency.Eof()) {
        UpdateSelectedCurrencyRate(currency, datedRates, baseCurrency, service);
        // A row still being edited or inserted is posted before the cursor moves on.
        if (currency.State() != DataSetState::Browse)
            currency.Post();
        if (progress)
            progress();
        // The wait also follows the last currency: at 2000 ms, 10 rows pause for 20 seconds in
        // all. Zero or less turns it off.
        if (CurrencyRatePauseMs > 0)
            QThread::msleep(ulong(CurrencyRatePauseMs));
        currency.Next();
    }
}
