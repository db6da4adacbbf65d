#pragma once
// Codes of the four-level account tree. A code extends its parent's: a group is the account type's digit
// and one digit (1..9), a sub-group the group and two digits (01..99), an account the sub-group and either
// a 4-digit serial (numeric mode) or a letter and a 3-digit serial (manual and alphabetic modes). The next
// code is worked out from the serials alone, never by adding to the whole code as a number, so a code
// keeps its leading digits and never runs into the next group's range: a full range raises
// EMvException with AccountCodeRangeFullMessage. Pure functions, no database.

#include <QString>
#include <QStringList>

// "All codes from %1 to %2 are used: no more can be added under %3."
QString AccountCodeRangeFullMessage(const QString &first, const QString &last, const QString &parent);

// The next group of account type l1Code, given the codes of its groups (any order): the highest second
// digit + 1; "1" when there is none.
QString NextGroupCode(const QString &l1Code, const QStringList &groupCodes);
// The next sub-group of group l2Code: the highest two-digit serial + 1, zero-padded.
QString NextSubGroupCode(const QString &l2Code, const QStringList &subGroupCodes);
// The next numeric account of sub-group l3Code: the highest 4-digit serial among the accounts whose
// code is the sub-group and four digits, + 1, zero-padded (0001 for an empty sub-group). Codes of other
// forms in the sub-group (letter codes) are passed over.
QString NextNumericAccountCode(const QString &l3Code, const QStringList &accountCodes);
// The next account of sub-group l3Code for the letter (A-Z, upper case): the highest 3-digit serial of
// the codes "l3Code + letter + three digits", + 1, zero-padded ("001" first).
QString NextLetterAccountCode(const QString &l3Code, QChar letter, const QStringList &accountCodes);

// The letter that starts a manual or alphabetic code: an ASCII letter, raised to upper case; a null QChar
// for any other character.
QChar AccountCodeLetter(QChar typed);
