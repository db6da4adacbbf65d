/*
 * Both functions run a Python script on one file path; workbook() builds its file through
 * python(), so a broken row literal fails the test there.
 */
#include "tests/support/Openpyxl.h"

#include "tests/support/CompanyDb.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace testxl {

QByteArray python(const QString &script, const QString &path) {
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import sys, json, openpyxl\n") + script, path});
    // The failure is recorded without ending the test, so callers go on with an empty result.
    if (!py.waitForFinished(30000) || py.exitCode() != 0) {
        ADD_FAILURE() << py.readAllStandardError().toStdString();
        return {};
    }
    return py.readAllStandardOutput();
}

QString workbook(const QString &rows) {
    const QString path = testdb::tempPath(QStringLiteral(".xlsx"));
    // The rows are pasted into the script as source, not passed as data.
    python(QStringLiteral("wb = openpyxl.Workbook(); ws = wb.active\n"
                          "for r in %1: ws.append(r)\n"
                          "wb.save(sys.argv[1])\n")
               .arg(rows),
           path);
    return path;
}

}  // namespace testxl
