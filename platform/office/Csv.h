#pragma once
// Delimited text: one record a line, fields quoted with '"' when they hold the separator, a quote or a
// line break (quotes doubled inside). The reader accepts what the writer writes, CRLF or LF line ends,
// and line breaks inside quoted fields. UTF-8 throughout.

#include "platform/office/OfficeError.h"

#include <QList>
#include <QString>
#include <QStringList>

QString csvRecord(const QStringList &fields, QChar separator = ',');
QString csvText(const QList<QStringList> &rows, QChar separator = ',');
QList<QStringList> parseCsv(const QString &text, QChar separator = ',');

void writeCsvFile(const QString &path, const QList<QStringList> &rows, QChar separator = ',');
QList<QStringList> readCsvFile(const QString &path, QChar separator = ',');
