#pragma once
// Rounding of amounts, the display-format texts for a number of decimals, amounts in words and
// Arabic-Indic digits. Pure functions on the main thread; the currency questions go to the currency list
// that the accounts data module installs with SetCurrencyListSource (the shell never includes it).
//
// Format texts follow the float-format syntax of the grids and reports: sections separated by ";" for
// positive and negative values, "0" a mandatory digit, "#" an optional one, "," the thousands separator.

#include <QString>

#include <optional>

// RoundN: half away from zero to `decimals` places (-12..12; negative counts round to tens, hundreds ...).
// Raises ERangeError "RoundN: Invalid value" when |value| > 1e11 and "RoundN: Value must be in -12..12".
// The arithmetic is RoundHalfAway (platform/data/Rounding.h), which typed figures are rounded with too.
double RoundN(double value, int decimals);

// One row of the currency list (CURRENCY_CODE, DECIMALS, PREFIX, SUFFIX, CONV_FACTOR, TAX_ENABLED).
struct CurrencyUnits {
    int decimals = 0;
    QString prefix;  // written before the whole amount ("AED", "US $")
    QString suffix;  // name of the fraction unit ("FILS", "CENTS")
    double convFactor = 1;
    bool taxEnabled = false;  // TAX_ENABLED = "Y"
};

// The currency list of the session, installed by its owner (the accounts data module) at start-up; the
// one view the shell has of it (the sign-in reads the base currency's row through it too).
class CurrencyListSource {
public:
    virtual ~CurrencyListSource() = default;
    virtual bool isOpen() const = 0;
    virtual void open() = 0;           // raises when the list cannot be read
    virtual void reopen() { open(); }  // reads the list again from the database
    virtual void close() {}
    virtual std::optional<CurrencyUnits> find(const QString &currencyCode) const = 0;
};
void SetCurrencyListSource(CurrencyListSource *source);  // not owned; nullptr removes it
CurrencyListSource *InstalledCurrencyList();             // nullptr when none is installed

// Decimals of the base currency, set for the session at sign-in.
extern int CompanyDefaultDecimals;

int GetCurrencyDecimals(const QString &currencyCode);
int GetCurrencyUnits(const QString &currencyCode, QString &prefix, QString &suffix);
// CONV_FACTOR of the code (the list is opened when closed); 1 for an unknown code. Raises MolvoError
// when no currency list is installed, and whatever opening the list raises.
double GetCurrencyRate(const QString &currencyCode);

// Format texts for a decimal count; empty outside the listed range.
QString GetDecimalFormat(int decimals);        // 0..6: "0", "0.0" ... "0.000000"
QString GetBracketFormat(int decimals);        // 0..6: "0;(0)" ... "0.000000;(0.000000)"
QString GetAmountDisplayFormat(int decimals);  // 1..6: "#,0.0;(#,0.0)" ...; empty for 0
QString GetUnsignedFormat(int decimals);       // 0..6: "0; 0" ... (negatives without sign)
// A signed balance (debit positive) as its size and side, zero without one: 0..6 "#,0 D;#,0 C;#,0" ...
// "#,0.000000 D;#,0.000000 C;#,0.000000". Totals of balances that show a side take it too.
QString GetSidedFormat(int decimals);
// For the company default decimals: 1..4 plain "0.0".."0.0000" or, with thousands, the bracket format
// "#,0.0;(#,0.0)"...; any other default gives "0".
void GetAmountFormat(bool withThousands, QString &format);
// The currency's decimals 1..4 give "0.0".."0.0000"; other counts leave format as passed.
void GetCurrencyPlainFormat(const QString &currencyCode, QString &format);

// Formats the report procedures give to matched components (the walk over a report lives with the report
// helpers). Empty text for a decimal count outside the range: the general number format.
QString ReportAmountFormat(int tag, int decimals);                // tags 1, 2, 10 for decimals 1..4
QString ReportSignedAmountFormat(int decimals, bool reversed);    // tag 1, sections swapped when reversed
QString ReportQuantityFormat(int decimals, bool thousandsOnly);   // "#,0".. for 0..7 decimals
QString ReportPlainQuantityFormat(int decimals, bool plainOnly);  // "0".. for 0..7 decimals

// English words of a non-negative number (no "and"; joiners " Hundred ", " Thousand, ", " Million, ",
// " Billion, "). Takes 64 bits so that amounts of 2^31 and more read correctly.
void NumberToWords(qint64 n, QString &text);
// n > 0: n in decimal, "0"-padded on the left to width (never cut); n <= 0 leaves text unchanged.
void ZeroPadNumber(qint64 n, int width, QString &text);

// "AED One Thousand, Two Hundred Thirty Four and FILS Fifty  Only."; "Nil" for zero. An amount that the
// rounding refuses (out of its range) raises ERangeError, as the rounding does, rather than printing no
// words.
QString AmountInWords(const QString &currencyCode, double amount);
// As AmountInWords; the currency word only when asked; empty for zero.
QString AmountInWordsPlain(const QString &currencyCode, bool withCurrencyWord, double amount);
// Cheque form "***AED One Hundred  and Fifty  FILS Only***"; "***" for zero; "U" upper-cases it.
QString AmountInWordsStarred(const QString &currencyCode, bool withCurrencyWord, const QString &letterCase,
                             double amount);

// Digits 0-9 become U+0660..U+0669; everything else is kept.
QString ToArabicIndicDigits(const QString &text);
