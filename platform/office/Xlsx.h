#pragma once
// Spreadsheet files (xlsx). XlsxWriter builds a workbook in memory through libxlsxwriter and writes it on
// save(); XlsxReader reads the cell values of an existing workbook (libzip, parts parsed as they are
// unpacked). Rows and columns are 0-based. Both raise OfficeError naming the file; a writer destroyed
// without save() writes nothing. A workbook comes from outside: the reader checks every row number and
// cell reference against the format's bounds (1,048,576 rows, columns A to XFD), refuses parts that
// declare a document type, nest their elements more than 64 deep or unpack beyond ZipLimits, unfolds at
// most 2,097,152 cells of a sheet (row entries and cells up to the last of each row) and keeps at most
// 33,554,432 characters of text in all (shared strings, text cells, names), so a damaged or hostile file
// is refused with a message and never crashes the program or holds more than some 200 MB.

#include "platform/office/OfficeError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

struct XlsxCellStyle {
    bool bold = false;
    bool italic = false;
    QString numberFormat;  // spreadsheet number format, e.g. "#,##0.00"; empty = General
    int align = 0;         // 0 general, 1 left, 2 centre, 3 right
};

class XlsxWriter {
public:
    explicit XlsxWriter(const QString &path);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // Returns the sheet's index. Names longer than 31 characters or holding []:*?/\ are refused.
    int addSheet(const QString &name);
    void setColumnWidth(int sheet, int column, double width);  // in characters
    void writeString(int sheet, int row, int column, const QString &text, const XlsxCellStyle &style = {});
    void writeNumber(int sheet, int row, int column, double value, const XlsxCellStyle &style = {});
    void writeBoolean(int sheet, int row, int column, bool value, const XlsxCellStyle &style = {});
    // A date-time cell; an empty numberFormat becomes "dd/mm/yyyy".
    void writeDateTime(int sheet, int row, int column, const QDateTime &value,
                       const XlsxCellStyle &style = {});
    // Writes a QVariant by its type: numbers, booleans, dates and date-times typed, everything else text;
    // a null value leaves the cell empty.
    void write(int sheet, int row, int column, const QVariant &value, const XlsxCellStyle &style = {});
    void save();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class XlsxReader {
public:
    explicit XlsxReader(const QString &path);
    ~XlsxReader();

    QStringList sheetNames() const;
    // The used cells of one sheet as rows of values: double for numbers, QString for text, bool for
    // booleans, QDateTime for numbers styled as dates; empty cells are null QVariants.
    QList<QList<QVariant>> readSheet(int index) const;
    QList<QList<QVariant>> readSheet(const QString &name) const;

private:
    QString path_;
    QStringList sheetNames_;
    QStringList sheetPaths_;
    QStringList sharedStrings_;
    QList<bool> dateStyles_;  // per cell style index
    qint64 keptText_ = 0;     // what the names, targets, formats and shared strings count of the text bound
};

// "A1" style reference of a 0-based cell.
QString xlsxCellName(int row, int column);
