/*
 * Each reader here runs an outside program through run() and returns its text, so a failure comes
 * back as a bracketed message instead of an exception or an empty string. PDF text is folded by
 * ReaderText() only on request; office and workbook text always is. The calls block until the
 * program ends or its time runs out.
 */
#include "ReadBack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// A reader's standard output, or what went wrong; a busy machine gets minutes, not seconds.
QString run(const QString &program, const QStringList &args, bool withErrors = false) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(60000))
        return QStringLiteral("<%1: %2>").arg(program, p.errorString());
    if (!p.waitForFinished(600000)) {
        p.kill();
        // Waits for the killed process to be gone before its QProcess is destroyed.
        p.waitForFinished();
        return QStringLiteral("<%1: no answer>").arg(program);
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // This comes before the exit check, so a failed program's error output is returned as it is,
    // without the brackets.
    if (withErrors)
        return out + err;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1: exit %2: %3>").arg(program).arg(p.exitCode()).arg(err);
    return out;
}

}  // namespace

QString ReaderText(const QString &text) {
    return text.normalized(QString::NormalizationForm_KC);
}

QString PdfText(const QString &pdfPath, PdfReading how) {
    QStringList args;
    if (how.layout)
        args << QStringLiteral("-layout");
    // The final "-" makes pdftotext write to standard output, where run() collects it.
    args << pdfPath << QStringLiteral("-");
    const QString text = run(QStringLiteral("pdftotext"), args);
    return how.fold ? ReaderText(text) : text;
}

QString OfficeText(const QString &path) {
    const QString root = qEnvironmentVariable("MOLVO_TEST_TMP", QDir::tempPath());
    // One profile per test program: two programs sharing one would hand their files to each other's
    // running office.
    const QString profile = root + QStringLiteral("/office-profile/") + QCoreApplication::applicationName();
    // A fresh output directory per call keeps a text left by an earlier conversion from being
    // taken for this one's.
    QTemporaryDir out(root + QStringLiteral("/office-text-XXXXXX"));
    const QString result =
        run(QStringLiteral("soffice"),
            {QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
             QStringLiteral("--convert-to"), QStringLiteral("txt:Text"), QStringLiteral("--outdir"),
             out.path(), path});
    // The office names its output after the input with only the last extension replaced: a.b.xlsx
    // becomes a.b.txt. The file's presence, not the exit code, decides whether the conversion
    // worked.
    QFile txt(out.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".txt")));
    if (!txt.open(QIODevice::ReadOnly))
        return QStringLiteral("<soffice wrote no text: %1>").arg(result);
    QString text = QString::fromUtf8(txt.readAll());
    // The byte order mark would otherwise stand in front of the first word and spoil comparisons
    // with the start of the text.
    text.remove(QChar(0xFEFF));
    return ReaderText(text);
}

QString XlsxText(const QString &path) {
    return ReaderText(
        run(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                            "for row in ws.iter_rows(values_only=True):\n"
                            "    print('\\t'.join('' if v is None else str(v) for v in row))\n"),
             path},
            true));
}
