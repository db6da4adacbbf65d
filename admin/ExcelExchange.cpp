#include "ExcelExchange.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSet.h"
#include "platform/office/Xlsx.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Session.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/TextUtils.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kTextSize = 200;

bool isNumber(const QVariant &v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
           v.typeId() == QMetaType::LongLong;
}

bool isWhole(const QVariant &v) {
    const double d = v.toDouble();
    return d == double(qint64(d));
}

// A cell as text: whole numbers without a decimal part (codes typed as numbers), dates as dates.
QString cellText(const QVariant &v) {
    if (isNumber(v) && isWhole(v))
        return QString::number(qint64(v.toDouble()));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        return d.time() == QTime(0, 0) ? d.date().toString(Qt::ISODate) : d.toString(Qt::ISODate);
    }
    return v.toString();
}

bool empty(const QVariant &v) {
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Column index -> field name of the named columns of row 1; a repeated name is read once.
QList<std::pair<int, QString>> namedColumns(const SheetCells &cells) {
    QList<std::pair<int, QString>> out;
    if (cells.isEmpty())
        return out;
    QSet<QString> seen;
    const QList<QVariant> &header = cells.first();
    for (int c = 0; c < header.size(); ++c) {
        const QString name = cellText(header[c]).trimmed();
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
            f.SetAsString(cellText(v));
            break;
        default:
            f.SetValue(v);
    }
}

// One record per sheet row below the headings, empty cells left empty; a row refused on its way in is not
// kept half made.
void appendRows(const SheetCells &cells, const QList<std::pair<int, QString>> &columns, DataSet &table) {
    table.DisableControls();
    try {
        for (qsizetype r = 1; r < cells.size(); ++r) {
            table.Append();
            for (const auto &[c, name] : columns)
                if (const QVariant v = cells[r].value(c); !empty(v))
                    setCell(table.FieldByName(name), v);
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

QString startFolder() {
    return CurrentUserID.isEmpty() ? QString() : MakeUserOutputFolder(CurrentUserID);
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
    table.Close();
    table.ClearFields();
    for (const auto &[c, name] : columns) {
        FieldDef d;
        d.name = name;
        d.type = FieldType::String;
        d.size = kTextSize;
        const QVariant first = cells.size() > 1 ? cells[1].value(c) : QVariant();
        bool numbers = !empty(first) && isNumber(first), whole = true;
        int longest = 0;
        for (qsizetype r = 1; r < cells.size(); ++r) {
            const QVariant v = cells[r].value(c);
            if (empty(v))
                continue;
            longest = qMax(longest, int(cellText(v).size()));
            // a later cell that is no number keeps the column a text, so nothing of it is lost
            numbers = numbers && isNumber(v);
            whole = whole && (!isNumber(v) || isWhole(v));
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
    appendRows(cells, columns, table);
}

void FillDataSetFromSheet(const SheetCells &cells, DataSet &table) {
    const QList<std::pair<int, QString>> columns = namedColumns(cells);
    for (const auto &column : columns) table.FieldByName(column.second);  // raises for a foreign column
    if (!table.Active())
        table.CreateDataSet();
    appendRows(cells, columns, table);
}

// ---- the dialog ------------------------------------------------------------------------------------------

TXLImportExportForm::TXLImportExportForm(Mode mode, const QString &caption, QWidget *parent)
    : QDialog(parent), mode_(mode), startFolder_(startFolder()) {
    setObjectName(QStringLiteral("XLImportExportForm"));
    setWindowTitle(caption);
    setWindowState(windowState() | Qt::WindowMaximized);
    auto *layout = new QVBoxLayout(this);
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    layout->addWidget(lblFile);
    Spreadsheet = new QTableWidget(this);
    Spreadsheet->setObjectName(QStringLiteral("Spreadsheet"));
    Spreadsheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(Spreadsheet, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    // export: Save stands where Open stands on import
    if (mode == Mode::Export) {
        btnSave = button("btnSave", QStringLiteral("Save"));
        btnOpen = button("btnOpen", QStringLiteral("Open"));
    } else {
        btnOpen = button("btnOpen", QStringLiteral("Open"));
        btnSave = button("btnSave", QStringLiteral("Save"));
    }
    btnImport = button("btnImport", QStringLiteral("Import"));
    buttons->addStretch();
    btnClose = button("btnClose", QStringLiteral("Close"));
    layout->addLayout(buttons);
    btnOpen->setVisible(mode != Mode::Export);
    btnImport->setVisible(mode != Mode::Export);
    btnImport->setEnabled(false);  // until a workbook is open
    btnSave->setVisible(mode == Mode::Export);

    const auto guarded = [this](void (TXLImportExportForm::*handler)()) {
        return [this, handler] {
            try {
                WaitCursor wait;
                (this->*handler)();
            } catch (const OfficeError &e) {
                MessageDlg(e.message(), mtError, mbOK);
            } catch (const std::exception &e) {
                MessageDlg(exceptionText(e), mtError, mbOK);
            }
        };
    };
    connect(btnOpen, &QPushButton::clicked, this, guarded(&TXLImportExportForm::btnOpenClick));
    connect(btnImport, &QPushButton::clicked, this,
            guarded(mode == Mode::ImportIntoStructure ? &TXLImportExportForm::btnImport2Click
                                                      : &TXLImportExportForm::btnImportClick));
    connect(btnSave, &QPushButton::clicked, this, guarded(&TXLImportExportForm::btnSaveClick));
    connect(btnClose, &QPushButton::clicked, this, guarded(&TXLImportExportForm::btnCloseClick));
}

TXLImportExportForm::~TXLImportExportForm() = default;

void TXLImportExportForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormShow();
}

void TXLImportExportForm::FormShow() {
    if (startFolder_.isEmpty())
        startFolder_ = startFolder();
}

void ShowSheetCells(QTableWidget *grid, const SheetCells &cells) {
    int columns = 0;
    for (const QList<QVariant> &row : cells) columns = qMax(columns, int(row.size()));
    grid->clear();
    grid->setRowCount(int(cells.size()));
    grid->setColumnCount(columns);
    for (int r = 0; r < cells.size(); ++r)
        for (int c = 0; c < cells[r].size(); ++c)
            if (!empty(cells[r][c]))
                grid->setItem(r, c, new QTableWidgetItem(cellText(cells[r][c])));
}

void TXLImportExportForm::LoadSheet(const SheetCells &cells) {
    Cells = cells;
    ShowSheetCells(Spreadsheet, cells);
}

void TXLImportExportForm::btnOpenClick() {
    QString file = FileName;
    if (file.isEmpty())
        file = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), startFolder_,
                                            QStringLiteral("Excel Files (*.xlsx)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    btnImport->setEnabled(false);
    LoadSheet({});
    LoadSheet(ReadSheetFromXlsx(file));  // a file that is no workbook raises, Import stays disabled
    FileName = file;
    lblFile->setText(file);
    btnImport->setEnabled(true);
}

void TXLImportExportForm::btnImportClick() {
    DataSetFromSheet(Cells, dmAccounts->MemTable);
    accept();
}

void TXLImportExportForm::btnImport2Click() {
    FillDataSetFromSheet(Cells, dmAccounts->MemTable);
    accept();
}

void TXLImportExportForm::btnSaveClick() {
    QString file = FileName;
    if (file.isEmpty()) {
        const QString proposed = StripSymbolsAndBlanks(windowTitle()) + QStringLiteral(".xlsx");
        file = QFileDialog::getSaveFileName(
            this, QStringLiteral("Save"),
            startFolder_.isEmpty() ? proposed : startFolder_ + QLatin1Char('/') + proposed,
            QStringLiteral("Excel Files (*.xlsx)"));
        if (file.isEmpty())
            return;
        if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            file += QStringLiteral(".xlsx");
    }
    WriteSheetToXlsx(Cells, file);
    FileName = file;
    lblFile->setText(file);
}

void TXLImportExportForm::btnCloseClick() {
    reject();
}

// ---- procedures ------------------------------------------------------------------------------------------

bool ShowExcelExport(const QString &caption) {
    TXLImportExportForm form(TXLImportExportForm::Mode::Export, caption);
    DataSet &mem = dmAccounts->MemTable;
    {
        WaitCursor wait;
        form.LoadSheet(mem.Active() ? SheetFromDataSet(mem) : SheetCells());
        mem.Close();
    }
    return ExecModal(form) == QDialog::Accepted;
}

bool ImportFromExcel() {
    TXLImportExportForm form(TXLImportExportForm::Mode::Import, QStringLiteral("Import from Excel"));
    return ExecModal(form) == QDialog::Accepted;
}

bool ImportExcelIntoDataSet(DataSet &source) {
    DataSet &mem = dmAccounts->MemTable;
    mem.Close();
    mem.ClearFields();
    for (int i = 0; i < source.FieldCount(); ++i) {
        const Field &f = source.FieldAt(i);
        if (f.Kind() != FieldKind::Data)
            continue;
        FieldDef d = f.Def();
        d.required = false;
        d.readOnly = false;
        d.origin.clear();
        mem.FieldDefs() << d;
    }
    mem.CreateDataSet();
    TXLImportExportForm form(TXLImportExportForm::Mode::ImportIntoStructure,
                             QStringLiteral("Import from Excel"));
    return ExecModal(form) == QDialog::Accepted;
}
