/*
 * Turns records into delimited text and back, in memory or through a file. Writing builds up from
 * one record to the whole text to the file, and reading decodes the bytes and hands them to a
 * scanner that walks the characters once. The scanner's state is the field and row being filled
 * and whether a quote is open. Failures are thrown as OfficeError, to which the file functions add
 * the path.
 */
#include "platform/office/Csv.h"

#include <QFile>
#include <QSaveFile>

QString csvRecord(const QStringList &fields, QChar separator) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString &field : fields) {
        // A lone "\r" needs quotes too, because parseCsv ends a record at it. With a comma as
        // separator, a"b,c is written as "a""b,c".
        if (field.contains(separator) || field.contains('"') || field.contains('\n') || field.contains('\r'))
            out << '"' + QString(field).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + '"';
        else
            out << field;
    }
    return out.join(separator);
}

QString csvText(const QList<QStringList> &rows, QChar separator) {
    QString text;
    for (const QStringList &row : rows) text += csvRecord(row, separator) + QStringLiteral("\r\n");
    return text;
}

QList<QStringList> parseCsv(const QString &text, QChar separator) {
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Tells an empty last field from no field at all: a text ending in "a," still owes a second,
    // empty field, while one ending in a line break owes nothing.
    bool fieldStarted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && text.at(i + 1) == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field only while the field is empty; in ab"c it is an ordinary
        // character.
        if (c == '"' && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            row << field;
            field.clear();
            fieldStarted = true;
        } else if (c == '\r' || c == '\n') {
            // CRLF counts as one line end; taken singly, its "\n" would add a record with one
            // empty field.
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            row << field;
            rows << row;
            row.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        throw OfficeError(QStringLiteral("The text ends inside a quoted field"));
    if (fieldStarted || !field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

void writeCsvFile(const QString &path, const QList<QStringList> &rows, QChar separator) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OfficeError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // commit() also reports a failed write, and an existing file then stays as it was.
    file.write(csvText(rows, separator).toUtf8());
    if (!file.commit())
        throw OfficeError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QList<QStringList> readCsvFile(const QString &path, QChar separator) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OfficeError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    try {
        return parseCsv(QString::fromUtf8(data), separator);
    } catch (const OfficeError &e) {
        throw OfficeError(QStringLiteral("Cannot read %1: %2").arg(path, e.message()));
    }
}
