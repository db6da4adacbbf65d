/*
 * Works out the next code under a parent from the codes already in use. Each public function trims
 * the parent, builds the prefix and hands it to next with a serial width; next asks serialOf for
 * each code's number and adds one to the highest. Nothing is stored, so callers must pass the
 * current list.
 */
#include "AccountCodes.h"

#include "shell/core/Errors.h"

namespace {

// The serial of code: the digits after prefix when code is exactly prefix + width digits, else -1.
int serialOf(const QString &code, const QString &prefix, int width) {
    const QString c = code.trimmed();
    if (c.size() != prefix.size() + width || !c.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    // Codes of another length or prefix have already left as -1, and the ASCII range check below
    // also turns away other scripts' digits.
    int n = 0;
    for (QChar ch : c.mid(prefix.size())) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return -1;
        n = n * 10 + ch.digitValue();
    }
    return n;
}

QString next(const QString &prefix, const QStringList &codes, int width, int first, const QString &parent) {
    // Starting at first - 1 lets an empty list, or one where each code gives -1, yield first. Gaps
    // are not filled: 1101 and 1103 under prefix 11 lead to 1104.
    int highest = first - 1;
    for (const QString &code : codes) highest = qMax(highest, serialOf(code, prefix, width));
    int limit = 1;
    for (int i = 0; i < width; ++i) limit *= 10;
    // With width 2 the limit is 100, so 99 in use raises the exception.
    if (highest + 1 >= limit)
        throw EMvException(AccountCodeRangeFullMessage(
            prefix + QString::number(first).rightJustified(width, QLatin1Char('0')),
            prefix + QString(width, QLatin1Char('9')), parent));
    return prefix + QString::number(highest + 1).rightJustified(width, QLatin1Char('0'));
}

}  // namespace

QString AccountCodeRangeFullMessage(const QString &first, const QString &last, const QString &parent) {
    return QStringLiteral("All codes from %1 to %2 are used: no more can be added under %3.")
        .arg(first, last, parent);
}

QString NextGroupCode(const QString &l1Code, const QStringList &groupCodes) {
    return next(l1Code.trimmed(), groupCodes, 1, 1, l1Code.trimmed());
}

QString NextSubGroupCode(const QString &l2Code, const QStringList &subGroupCodes) {
    return next(l2Code.trimmed(), subGroupCodes, 2, 1, l2Code.trimmed());
}

QString NextNumericAccountCode(const QString &l3Code, const QStringList &accountCodes) {
    return next(l3Code.trimmed(), accountCodes, 4, 1, l3Code.trimmed());
}

QString NextLetterAccountCode(const QString &l3Code, QChar letter, const QStringList &accountCodes) {
    const QString prefix = l3Code.trimmed() + letter.toUpper();
    return next(prefix, accountCodes, 3, 1,
                l3Code.trimmed() + QStringLiteral(" (") + letter.toUpper() + QLatin1Char(')'));
}

QChar AccountCodeLetter(QChar typed) {
    const QChar up = typed.toUpper();
    return (up >= QLatin1Char('A') && up <= QLatin1Char('Z')) ? up : QChar();
}
