#include "admin/ExcelExchange.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/office/Xlsx.h"
#include "shell/core/Errors.h"
#include "shell/core/TextUtils.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr int kTextSize = 200;
// The values an import puts into the table at most, each record counting its fields and kRecordValues
// more for itself: a sheet whose few cells stand far apart (A1 and A1048576) would otherwise ask for a
// million empty records, or a billion values under a wide header.
constexpr qint64 kMaxImportValues = qint64(1) << 22;
constexpr qint64 kRecordValues = 4;

bool isWhole(const QVariant &v) {
    const double d = v.toDouble();
    return d == double(qint64(d));
}

}  // namespace

// Whole numbers without a decimal part (codes typed as numbers), dates as dates.
QString SheetCellText(const QVariant &v) {
    if (IsNumericValue(v) && isWhole(v))
        return QString::number(qint64(v.toDouble()));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.date().toString(Qt::ISODate) : d.toString(Qt::ISODate);
    }
    return v.toString();
}

bool SheetCellEmpty(const QVariant &v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

namespace {

// Column index -> field name of the named columns of row 1; a repeated name is read once.
QList<std::pair<int, QString>> namedColumns(const SheetCells &cells) {
    QList<std::pair<int, QString>> out;
    if (cells.isEmpty())
        return out;
    QSet<QString> seen;
    const QList<QVariant> &header = cells.first();
    for (int c = 0; c < header.size(); ++c) {
        const QString name = SheetCellText(header[c]).trimmed();
        if (name.isEmpty() || seen.contains(name.toUpper()))
            continue;
        seen.insert(name.toUpper());
        out.append({c, name});
    }
    return out;
}

void setCell(Field &f, const QVariant &v) {
    switch (f.DataType()) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Memo:
            f.SetAsString(SheetCellText(v));
            break;
        default:
            f.SetValue(v);
    }
}

// Refuses, before anything changes, a sheet that would give the table more than kMaxImportValues values.
void checkImportSize(const SheetCells &cells, qsizetype fields) {
    const qint64 records = qMax<qint64>(0, cells.size() - 1);
    if (records * (fields + kRecordValues) > kMaxImportValues)
        throw MolvoError(QStringLiteral("The sheet is too large to import: %1 rows × %2 fields, more than "
                                        "the %3 values one import can take. Import it in parts.")
                             .arg(records)
                             .arg(fields)
                             .arg(kMaxImportValues));
}

// One record per sheet row below the headings, empty cells left empty; a row refused on its way in is not
// kept half made.
void appendRows(const SheetCells &cells, const QList<std::pair<int, Field *>> &fields, DataSet &table) {
    table.DisableControls();
    try {
        for (qsizetype r = 1; r < cells.size(); ++r) {
            table.Append();
            for (const auto &[c, field] : fields)
                if (const QVariant v = cells[r].value(c); !SheetCellEmpty(v))
                    setCell(*field, v);
            table.Post();
        }
    } catch (...) {
        if (table.State() == DataSetState::Insert)
            table.Cancel();
        table.EnableControls();
        throw;
    }
    table.EnableControls();
}

}  // namespace

// ---- sheet functions -------------------------------------------------------------------------------------

SheetCells SheetFromDataSet(DataSet &table) {
    SheetCells cells;
    QList<QVariant> header;
    QList<Field *> fields;
    for (int i = 0; i < table.FieldCount(); ++i) {
        Field &f = table.FieldAt(i);
        header << f.FieldName();
        fields << &f;
    }
    cells << header;
    for (int r = 1; r <= table.RecordCount(); ++r) {
        QList<QVariant> row;
        for (Field *f : fields) {
            const QVariant v = table.ValueAt(r, *f);
            if (v.typeId() == QMetaType::QString && v.toString().startsWith(QLatin1Char('\'')))
                row << QVariant(QLatin1Char(' ') + v.toString().mid(1) + QLatin1Char(' '));
            else if (v.typeId() == qMetaTypeId<Currency>())
                row << QVariant(v.value<Currency>().toDouble());
            else
                row << v;
        }
        cells << row;
    }
    return cells;
}

void WriteSheetToXlsx(const SheetCells &cells, const QString &path) {
    XlsxWriter w(path);
    const int sheet = w.addSheet(QStringLiteral("Sheet1"));
    XlsxCellStyle bold;
    bold.bold = true;
    for (int r = 0; r < cells.size(); ++r)
        for (int c = 0; c < cells[r].size(); ++c) {
            const QVariant &v = cells[r][c];
            if (r == 0)
                w.writeString(sheet, 0, c, v.toString(), bold);
            else if (v.typeId() == QMetaType::QString)
                w.writeString(sheet, r, c, v.toString());  // a text of digits stays a text
            else
                w.write(sheet, r, c, v);
        }
    w.save();
}

SheetCells ReadSheetFromXlsx(const QString &path) {
    const XlsxReader reader(path);
    return reader.sheetNames().isEmpty() ? SheetCells() : reader.readSheet(0);
}

void DataSetFromSheet(const SheetCells &cells, DataSet &table) {
    const QList<std::pair<int, QString>> columns = namedColumns(cells);
    checkImportSize(cells, columns.size());
    table.Close();
    table.ClearFields();
    for (const auto &[c, name] : columns) {
        FieldDef d;
        d.name = name;
        d.type = FieldType::String;
        d.size = kTextSize;
        const QVariant first = cells.size() > 1 ? cells[1].value(c) : QVariant();
        bool numbers = !SheetCellEmpty(first) && IsNumericValue(first), whole = true;
        int longest = 0;
        for (qsizetype r = 1; r < cells.size(); ++r) {
            const QVariant v = cells[r].value(c);
            if (SheetCellEmpty(v))
                continue;
            longest = qMax(longest, int(SheetCellText(v).size()));
            // a later cell that is no number keeps the column a text, so nothing of it is lost
            numbers = numbers && IsNumericValue(v);
            whole = whole && (!IsNumericValue(v) || isWhole(v));
        }
        if (numbers)
            d.type = whole ? FieldType::Integer : FieldType::Float;
        else
            d.size = qMax(kTextSize, longest);
        if (numbers)
            d.size = 0;
        table.FieldDefs() << d;
    }
    table.CreateDataSet();
    QList<std::pair<int, Field *>> fields;  // the fields in the columns' order, each found once
    for (qsizetype i = 0; i < columns.size(); ++i) fields.append({columns[i].first, &table.FieldAt(int(i))});
    appendRows(cells, fields, table);
}

void FillDataSetFromSheet(const SheetCells &cells, DataSet &table) {
    const QList<std::pair<int, QString>> columns = namedColumns(cells);
    for (const auto &column : columns) table.FieldByName(column.second);  // raises for a foreign column
    checkImportSize(cells, table.FieldCount());
    if (!table.Active())
        table.CreateDataSet();
    QList<std::pair<int, Field *>> fields;
    for (const auto &[c, name] : columns) fields.append({c, &table.FieldByName(name)});
    appendRows(cells, fields, table);
}
