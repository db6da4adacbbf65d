/*
 * Hands a small openpyxl script to python3 and returns what it printed.
 */
#include "XlsxText.h"

#include <QProcess>
#include <QStringList>

QString XlsxText(const QString &path) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                            "for row in ws.iter_rows(values_only=True):\n"
                            "    print('\\t'.join('' if v is None else str(v) for v in row))\n"),
             path});
    p.waitForFinished(30000);
    // Standard output comes first and the error text after it, so a Python traceback is part of
    // the result.
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}
