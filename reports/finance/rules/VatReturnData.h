#pragma once
// The VAT return workbook: the company's return templates kept in XLTEMPLATE (added, replaced, deleted,
// read back whole) and the filling of a loaded template from the rows of a tax summary, box by box into
// the template's sheets, keeping what the template holds around the written cells. Window-free: the
// replace and delete questions go through Ask; database errors propagate.

#include "platform/data/DataSet.h"
#include "platform/db/Database.h"
#include "platform/office/XlsxTemplate.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct XlTemplateRow {
    int id = 0;
    QString name;
};

// Every template, by key.
QList<XlTemplateRow> LoadXlTemplates(DbConnection &db);
QByteArray ReadXlTemplate(DbConnection &db, int id);

// Stores the file under its name without folder and extension: a name already stored asks whether to
// replace it (Yes replaces only the file), a new one gets the highest key + 1. Returns the key of the
// template now current (the one of that name also when the answer was No). Raises for an unreadable file.
int AddXlTemplate(DbConnection &db, const QString &filePath);
// Asks first; true when the template was deleted.
bool DeleteXlTemplate(DbConnection &db, int id);

// Which summary columns a box reads: those of the VAT summaries, unless the rows carry the columns of a
// package tax listing (its party column "account1"). Every edition's tax report gives a VAT summary here.
bool ReadsVatSummaryColumns(const DataSet &rows);

struct VatReturnFill {
    bool vatColumns = true;
    QString period;  // "<from> - <to>" as the two date edits show them, into B4 of activeSheet
    QString companyVatRegNo;
    int activeSheet = 0;
};
// The boxes written, in order (3, 4, 5, 6, 7, 8, 9, 10, 14); a box whose sheet the workbook lacks is
// skipped. rows is filtered box by box and left unfiltered on its first row.
constexpr int kVatReturnBoxes[] = {3, 4, 5, 6, 7, 8, 9, 10, 14};
void FillVatReturn(XlsxTemplate &book, DataSet &rows, const VatReturnFill &fill);
// One box: its rows from row 1 of sheet box on, a new row inserted for each row beyond what the sheet's
// used range leaves free. Returns the rows written.
int FillVatReturnSheet(XlsxTemplate &book, DataSet &rows, const VatReturnFill &fill, int box);
// The filter of a box's rows.
QString VatBoxFilter(int box, bool vatColumns);
