/*
 * PdfBarcodes() turns each page into a PNG in a temporary directory and hands the pictures to
 * ImageBarcodes(), which picks type and text out of zbarimg's XML. A tool that fails to run leaves
 * an empty list, the same as a page without barcodes.
 */
#include "PdfBarcodes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

QStringList ImageBarcodes(const QString &imagePath) {
    QProcess scan;
    scan.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--xml"), imagePath});
    scan.waitForFinished(120000);
    const QString xml = QString::fromUtf8(scan.readAllStandardOutput());
    // The lazy matches keep each symbol to its own data when several share the XML, and the dot
    // matches newlines because a code's text may hold them.
    static const QRegularExpression symbol(
        QStringLiteral("<symbol type='([^']+)'[^>]*>.*?<data[^>]*><!\\[CDATA\\[(.*?)\\]\\]></data>"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList found;
    for (auto it = symbol.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        found << m.captured(1) + QLatin1Char(':') + m.captured(2);
    }
    return found;
}

QStringList PdfBarcodes(const QString &pdfPath, int dpi) {
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdfPath,
                  dir.filePath(QStringLiteral("page"))});
    render.waitForFinished(120000);
    QStringList found;
    // pdftoppm pads page numbers with zeros to equal width, so name order is page order.
    const QStringList pages =
        QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString &page : pages) found << ImageBarcodes(dir.filePath(page));
    return found;
}
