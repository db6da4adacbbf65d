#include "ExcelExchange.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/office/Xlsx.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void WriteDataSetToXlsx(DataSet &table, const QString &path) {
    XlsxWriter w(path);
    const int sheet = w.addSheet(QStringLiteral("Sheet1"));
    XlsxCellStyle bold;
    bold.bold = true;
    const QStringList names = table.FieldNames();
    for (int c = 0; c < names.size(); ++c) w.writeString(sheet, 0, c, names[c], bold);
    for (int r = 1; r <= table.RecordCount(); ++r)
        for (int c = 0; c < names.size(); ++c)
            w.write(sheet, r, c, table.ValueAt(r, table.FieldByName(names[c])));
    w.save();
}

void ReadXlsxIntoDataSet(const QString &path, DataSet &table) {
    const XlsxReader reader(path);
    const QList<QList<QVariant>> rows =
        reader.sheetNames().isEmpty() ? QList<QList<QVariant>>() : reader.readSheet(0);
    table.Close();
    table.FieldDefs().clear();
    QStringList names;
    if (!rows.isEmpty())
        for (const QVariant &v : rows.first()) {
            const QString n = v.toString().trimmed();
            // an unnamed or repeated column is not read
            names << (n.isEmpty() || names.contains(n, Qt::CaseInsensitive) ? QString() : n);
            if (names.last().isEmpty())
                continue;
            FieldDef d;
            d.name = n;
            d.type = FieldType::String;
            d.size = 255;
            table.FieldDefs() << d;
        }
    table.CreateDataSet();
    for (qsizetype r = 1; r < rows.size(); ++r) {
        table.Append();
        for (qsizetype c = 0; c < rows[r].size() && c < names.size(); ++c)
            if (Field *f = table.FindField(names[c]); f && !names[c].isEmpty()) {
                const QVariant v = rows[r][c];
                // whole numbers come back from the sheet as doubles; codes must not grow a ".0"
                if (v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble())))
                    f->SetAsString(QString::number(qint64(v.toDouble())));
                else
                    f->SetAsString(v.toString());
            }
        table.Post();
    }
}

namespace {
DataSource &sheetSource() {
    static DataSource source;
    return source;
}
}  // namespace

TImportXlsDataForm::TImportXlsDataForm(Mode mode, const QString &caption, QWidget *parent)
    : QDialog(parent), mode_(mode) {
    setObjectName(QStringLiteral("ImportXlsDataForm"));
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    layout->addWidget(lblFile);
    grdSheet = new DataGrid(this);
    grdSheet->setObjectName(QStringLiteral("grdSheet"));
    sheetSource().SetDataSet(&dmAccounts->MemTable);
    grdSheet->setDataSource(&sheetSource());
    grdSheet->createColumnsFromFields();
    layout->addWidget(grdSheet, 1);
    auto *buttons = new QHBoxLayout;
    const auto button = [this, buttons](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    btnOpen = button("btnOpen", QStringLiteral("Open"));
    btnImport = button("btnImport", QStringLiteral("Import"));
    btnSave = button("btnSave", QStringLiteral("Save"));
    buttons->addStretch();
    btnOk = button("btnOk", QStringLiteral("OK"));
    btnCancel = button("btnCancel", QStringLiteral("Cancel"));
    layout->addLayout(buttons);
    btnOpen->setVisible(mode == Mode::Import);
    btnImport->setVisible(mode == Mode::Import);
    btnSave->setVisible(mode == Mode::Export);
    btnOk->setVisible(mode == Mode::Import);
    const auto guarded = [this](void (TImportXlsDataForm::*handler)()) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const std::exception &e) {
                const auto *o = dynamic_cast<const OfficeError *>(&e);
                MessageDlg(o ? o->message() : QString::fromUtf8(e.what()), mtError, mbOK);
            }
        };
    };
    connect(btnOpen, &QPushButton::clicked, this, guarded(&TImportXlsDataForm::btnOpenClick));
    connect(btnImport, &QPushButton::clicked, this, guarded(&TImportXlsDataForm::btnImportClick));
    connect(btnSave, &QPushButton::clicked, this, guarded(&TImportXlsDataForm::btnSaveClick));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TImportXlsDataForm::~TImportXlsDataForm() {
    grdSheet->setDataSource(nullptr);
}

void TImportXlsDataForm::btnOpenClick() {
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(),
                                                   QStringLiteral("Spreadsheets (*.xlsx)"));
    if (!f.isEmpty()) {
        FileName = f;
        lblFile->setText(f);
    }
}

void TImportXlsDataForm::btnImportClick() {
    if (FileName.isEmpty())
        btnOpenClick();
    if (FileName.isEmpty())
        return;
    ReadXlsxIntoDataSet(FileName, dmAccounts->MemTable);
    grdSheet->createColumnsFromFields();
}

void TImportXlsDataForm::btnSaveClick() {
    if (FileName.isEmpty()) {
        QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Save"), QString(),
                                                 QStringLiteral("Spreadsheets (*.xlsx)"));
        if (f.isEmpty())
            return;
        if (!f.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
            f += QStringLiteral(".xlsx");
        FileName = f;
    }
    WriteDataSetToXlsx(dmAccounts->MemTable, FileName);
    lblFile->setText(FileName);
    accept();
}

bool ShowExcelExport(const QString &caption) {
    TImportXlsDataForm form(TImportXlsDataForm::Mode::Export, caption);
    return ExecModal(form) == QDialog::Accepted;
}

bool ImportFromExcel() {
    TImportXlsDataForm form(TImportXlsDataForm::Mode::Import, QStringLiteral("Import from Excel"));
    return ExecModal(form) == QDialog::Accepted && dmAccounts->MemTable.Active();
}
