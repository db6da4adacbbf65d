/*
 * Splits scanned text into a product code and quantity text, then turns that text into a number.
 * ParseScan runs first; its starPos tells ScanQuantity whether a quantity was given.
 */
#include "IvScan.h"

#include "shell/core/Errors.h"

namespace {

qint64 wholeNumber(const QString &text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw InitError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

}  // namespace

TIvScan ParseScan(const QString &text, const TIvScaleFormat &scale) {
    TIvScan scan;
    const int star = text.indexOf(QLatin1Char('*'));
    scan.starPos = star + 1;
    if (star >= 0) {
        scan.qtyText = text.left(star);
        scan.code = text.mid(star + 1);
    } else {
        scan.code = text;
    }
    if (scan.code.trimmed().isEmpty())
        throw InitError(QStringLiteral("Invalid Product Code *"));
    if (star < 0 && scale.prefixLength >= 0 && scan.code.left(scale.prefixLength) == scale.prefix &&
        scan.code.size() > 6) {
        // With the default format, 450012301500 gives code 123 and 1500 grams, so quantity 1.5.
        const qint64 grams =
            wholeNumber(scan.code.mid(scale.prefixLength + scale.codeLength, scale.weightLength));
        const qint64 code = wholeNumber(scan.code.mid(scale.prefixLength, scale.codeLength));
        // A weight field of exactly 1 counts as quantity 1, not 0.001.
        scan.qtyText = grams == 1 ? QStringLiteral("1") : QString::number(double(grams) / 1000.0, 'g', 15);
        scan.code = QString::number(code);
        // Nonzero, so ScanQuantity reads the weight instead of returning 1.
        scan.starPos = 1;
    }
    scan.code = scan.code.trimmed().toUpper();
    return scan;
}

// Text such as "*ABC" has a star but no quantity, so it raises the error rather than defaulting to
// 1.
double ScanQuantity(const TIvScan &scan) {
    if (scan.starPos == 0)
        return 1;
    bool ok = false;
    const double q = scan.qtyText.trimmed().toDouble(&ok);
    if (!ok)
        throw InitError(QStringLiteral("'%1' is not a valid floating point value").arg(scan.qtyText));
    return q;
}
