#pragma once
// Pure text and date helpers shared by the subsystems: proper case, captions and identifiers made from
// names, symbol stripping, wildcard matching, placeholder replacement, random passwords and month
// arithmetic. No database, no state. "Letters" are the ASCII letters A-Z and a-z only.

#include <QDate>
#include <QList>
#include <QString>

// First character unchanged; a letter after a letter lower-cased, a lower-case letter after anything
// else upper-cased ("SALES INVOICE" -> "Sales Invoice", "mcDONALD's" -> "mcdonald'S").
QString ProperCase(const QString &text);
// "_" -> blank, proper-cased when longer than 3 characters ("AC_CODE" -> "Ac Code", "QTY" stays).
QString FieldNameToCaption(const QString &name);
// Without any of - * / + , ' ( ) [ ] = > <
QString StripSymbols(const QString &text);
// Without blanks, "#" and the characters of StripSymbols (column and component names from captions).
QString StripSymbolsAndBlanks(const QString &text);
// Only the characters 32..127 kept.
QString RemoveNonPrintable(const QString &text);
// Blanks become "_", ASCII letters stay, everything else (digits too) is dropped.
QString MakeIdentifier(const QString &text);
// Strictly between the first openMark and the first closeMark; empty when either is missing or the
// close mark comes first.
void TextBetween(const QString &text, QChar openMark, QChar closeMark, QString &result);
// Replaces every occurrence (case-sensitive) without searching inserted text again; true when the
// search text occurs. result is the text after replacing.
bool ReplaceAllText(const QString &text, const QString &searchText, const QString &replacement,
                    QString &result);
// Not blank and only the digits 0-9.
bool IsAllDigits(const QString &text);
bool IsIntInArray(int value, const QList<int> &values);
// The whole text matches the mask: "*" any run of characters, "?" one character, others exactly.
bool MatchesWildcard(const QString &text, const QString &mask);

enum PasswordClass {
    pcLower = 1 << 0,
    pcUpper = 1 << 1,
    pcDigits = 1 << 2,
    pcSymbols = 1 << 3,  // "_" and "."
};
// A password of `length` characters holding one character of each chosen class (at random places) and
// lower-case letters or digits elsewhere, from the system's secure random source. Length 0 or no class
// leaves password unchanged.
void RandomPassword(int length, int classes, QString &password);

int MonthLastDay(int month, int year);
int LastDayOfMonth(int month, int year);
QDate EndOfMonthDate(const QDate &date);
QDate StartOfMonthDate(const QDate &date);
// Forward by months (0 or more), the day cut to the target month's last day.
QDate AddMonthsClamped(int months, const QDate &date);
// 12 * (year1 - year2) + (month1 - month2); days are ignored.
int MonthsBetweenDates(const QDate &date1, const QDate &date2);
