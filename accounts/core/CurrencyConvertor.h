#pragma once
// The currency-conversion client: one SOAP operation, ConversionRate(FromCurrency, ToCurrency), of an
// outside service whose address and XML namespace are settings (CURRENCY_SERVICE_URL and
// CURRENCY_SERVICE_NAMESPACE in section Settings of the settings file). A rate is accepted only when the
// answer is a number above 0; anything else is a failure, so no made-up rate is ever stored. Blocking;
// main thread (the rate updates edit the accounts data module's currency datasets).

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DataSet;

// The service's currency enumeration in its order (151 codes; the last is "TRY_", sent as "TRY").
extern const QStringList ConvertorCurrencyCodes;
// The ordinal of a code in that enumeration; -1 for a code the service does not know.
int StrToConvertorCurrency(const QString &code);
// The text sent for an ordinal ("TRY_" goes as "TRY").
QString ConvertorCurrencyText(int ordinal);

struct CurrencyServiceSettings {
    QString address;    // ".../CurrencyConvertor.asmx"
    QString nameSpace;  // the operation's XML namespace
    int timeoutSeconds = 30;
};
// Read from the settings file (empty values when not set).
CurrencyServiceSettings LoadCurrencyServiceSettings();
// For tests and for a settings screen: replaces what LoadCurrencyServiceSettings returns.
void SetCurrencyServiceSettings(const CurrencyServiceSettings &settings);

class CurrencyConvertorSoap {
public:
    virtual ~CurrencyConvertorSoap() = default;
    // Units of ToCurrency for one unit of FromCurrency (enumeration ordinals). Raises NetError or
    // MolvoError on any failure, also for an answer that is not a number above 0.
    virtual double ConversionRate(int FromCurrency, int ToCurrency) = 0;
};

// The service interface. useWSDL: address is the service description ("...?WSDL"), whose service is
// called at the same address without the query. An empty address takes the setting.
std::unique_ptr<CurrencyConvertorSoap> GetCurrencyRateService(bool useWSDL = false,
                                                              const QString &address = {});

// Milliseconds Update All waits between two currencies (the service's courtesy limit).
extern int CurrencyRatePauseMs;

// Fetches today's rate of the current currency of `currency` against baseCurrency and puts it into
// the currency's dated rate of today (edited when there is one, else appended) and so into the factor.
// The rows stay pending until the screen saves. Raises on any failure; nothing is changed then.
void UpdateSelectedCurrencyRate(DataSet &currency, DataSet &datedRates, const QString &baseCurrency,
                                CurrencyConvertorSoap &service);
// The same for the current currency and every one after it in code order; progress runs between two
// currencies (the screen lets the window repaint). Rates fetched before a failure stay.
void UpdateAllCurrencyRates(DataSet &currency, DataSet &datedRates, const QString &baseCurrency,
                            CurrencyConvertorSoap &service, const std::function<void()> &progress = {});
