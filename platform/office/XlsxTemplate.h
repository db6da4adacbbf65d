#pragma once
// A spreadsheet (xlsx) opened for filling: its sheets are edited in place, so everything the writer of
// the template put there (formats, formulas, merged cells, print areas, other parts) stays as it was.
// Writing a cell keeps its format; inserting a row moves the rows below it down and moves every reference
// to them with it (formulas of every sheet, shared-formula ranges, merged cells, conditional formats,
// validations, hyperlinks, defined names), so a total under a block of rows grows with the block. The
// saved workbook carries no stale results: formula cells lose their cached values and the workbook asks
// to be calculated when it is opened. Rows and columns are 0-based. Raises OfficeError naming the
// workbook for a damaged file. Not thread-safe.

#include "platform/office/OfficeError.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class XlsxTemplate {
public:
    // name: what the errors call the workbook (a file name or a template name).
    XlsxTemplate(const QByteArray &xlsx, const QString &name);
    static XlsxTemplate fromFile(const QString &path);
    ~XlsxTemplate();
    XlsxTemplate(XlsxTemplate &&) noexcept;
    XlsxTemplate &operator=(XlsxTemplate &&) noexcept;

    int sheetCount() const;
    QStringList sheetNames() const;
    // The highest row index holding a cell (a value or a format); -1 for an empty sheet.
    int lastUsedRow(int sheet) const;
    int lastUsedColumn(int sheet) const;
    // What the cell shows as stored: double, QString, bool; null when empty or when a formula has no
    // stored result.
    QVariant value(int sheet, int row, int column) const;
    // The formula of a cell without the leading "=", empty when it has none.
    QString formula(int sheet, int row, int column) const;

    void setText(int sheet, int row, int column, const QString &text);
    void setNumber(int sheet, int row, int column, double value);
    // A date cell: the cell's own format when it already shows dates, else that format as a date.
    void setDate(int sheet, int row, int column, const QDate &date);
    // A formula (without "="); its result is calculated when the workbook is opened.
    void setFormula(int sheet, int row, int column, const QString &formula);
    void clearCell(int sheet, int row, int column);
    // Inserts one empty row at row (it and the rows below move down one), formatted as the row above.
    void insertRow(int sheet, int row);

    QByteArray toBytes() const;
    void save(const QString &path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Moves the row numbers of the references of formula that point at the sheet named target (a reference
// without a sheet names the sheet holding the formula, formulaSheet) and lie at or below the 1-based
// row fromRow by `by` rows. Texts in quotes and function names are left alone.
QString ShiftFormulaRows(const QString &formula, const QString &formulaSheet, const QString &target,
                         int fromRow, int by);
