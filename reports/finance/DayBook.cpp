/*
 * Prints the day book for a range of dates or exports it to a file. Both commands get their rows
 * from readRows, so they cover the same dates and entries. Print copies the rows into a pipeline
 * bound to the report; Export copies them into an in-memory dataset shown to a hidden grid, which
 * writes the chosen format. DayBookFields and DayBookValues must agree in order, as values are
 * matched to fields by position. lastOutputFile is cleared at the start of either command and set
 * when a file has been written to.
 */
#include "reports/finance/DayBook.h"

#include "platform/report/ReportDevices.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/BalanceSheet.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/Session.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TDayBookForm::TDayBookForm(QWidget *parent)
    : TScreenBase(parent),
      fdqDaybook(QStringLiteral("fdqDaybook")),
      plDayBook(QStringLiteral("plDayBook"), DayBookFields()) {
    setWindowTitle(QStringLiteral("Day Book"));
    auto *grid = new QGridLayout(this);
    auto *period = new QGroupBox(QStringLiteral("Period"), this);
    auto *pl = new QGridLayout(period);
    AddDateRange(period, pl, 0, 0, cxFromDate, cxToDate);
    // Takes the two date boxes, so AddDateRange must have created them first. The members below
    // are shortcuts to controls that periods_ holds.
    periods_ = new PeriodChoice(period, pl, 1, cxFromDate, cxToDate, true);
    cxCbUpto = periods_->upto;
    cxCbFor = periods_->forBox;
    cxcbToday = periods_->today;
    cxLkpPeriod = periods_->period;
    grid->addWidget(period, 0, 0);
    auto *buttons = new QHBoxLayout;
    cxbtnExecute = new QPushButton(QStringLiteral("Print"), this);
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    cxbtnCancel = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    for (QPushButton *b : {cxbtnExecute, btnExport, cxbtnCancel}) buttons->addWidget(b);
    grid->addLayout(buttons, 1, 0);
    grid->setRowStretch(2, 1);
    // The export grid is never shown; it only writes the file.
    cxExportGrid = new DataGrid(this);
    cxExportGrid->setObjectName(QStringLiteral("cxExportGrid"));
    cxExportGrid->hide();
    fdqDaybook.SetLogChanges(false);
    dsDaybook_.SetDataSet(&fdqDaybook);

    const FinYearContext year = ActiveFinYear();
    // The working date is brought within the open year, and both boxes get the result, so the form
    // opens on a single day.
    const QDate to = ClampedWorkingDate(WorkingDate, year.startDate, year.endDate);
    cxToDate->setDate(to);
    cxFromDate->setDate(to);

    connect(cxbtnExecute, &QPushButton::clicked, this, [this] { cxbtnExecuteClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunHandler([this] { btnExportClick(); }); });
    connect(cxbtnCancel, &QPushButton::clicked, this, [this] { close(); });
}

TDayBookForm::~TDayBookForm() {
    // The tabs are closed here because the report and its pipeline are destroyed right after this
    // body.
    CloseReportPreviewTabs(&rptDayBook);
}

void TDayBookForm::FirstShow() {
    FormShow();
}

void TDayBookForm::FormShow() {
    periods_->load();
}

QList<DayBookRow> TDayBookForm::readRows() {
    return ReadDayBook(cxFromDate->date(), cxToDate->date());
}

void TDayBookForm::cxbtnExecuteClick() {
    cxbtnExecute->setEnabled(false);
    lastOutputFile.clear();
    RunHandler([this] {
        QList<DayBookRow> rows;
        {
            WaitCursor wait;
            rows = readRows();
        }
        // The pipeline is reused from one print to the next, so the old rows are removed first.
        plDayBook.clear();
        for (const DayBookRow &r : rows) plDayBook.addRow(DayBookValues(r));
        rptDayBook.bindPipeline(&plDayBook);
        LoadCarriedLayout(rptDayBook, QStringLiteral("rptDayBook"));
        SetReportText(QStringLiteral("LblFromTo"),
                      cxFromDate->text() + QStringLiteral(" - ") + cxToDate->text(), &rptDayBook);
        FormatReportAmounts(ActiveBaseCurrency(), &rptDayBook);
        // The choice depends on the size: a book with more rows than kDayBookSinglePageRows is
        // output with singlePage set, one with exactly that number is not.
        lastSinglePage = rows.size() > kDayBookSinglePageRows;
        OutputReport(&rptDayBook, {.title = QStringLiteral("Day Book"), .singlePage = lastSinglePage});
        // The device is looked at after the output, and a printer or screen run leaves
        // lastOutputFile empty.
        if (isFileDevice(rptDayBook.deviceType))
            lastOutputFile = rptDayBook.textFileName;
    });
    // Also after a database error: the user can print again.
    cxbtnExecute->setEnabled(true);
}

void TDayBookForm::btnExportClick() {
    lastOutputFile.clear();
    QString filter;
    const QString file = ChooseSaveFile(
        this, QStringLiteral("Export"), QString(),
        QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;HTML File (*.htm);;XML File (*.xml)"),
        &filter);
    // An empty name means the dialog was cancelled; nothing has been changed by then except the
    // cleared lastOutputFile.
    if (file.isEmpty())
        return;
    // The last field of the day book is left out of the export. The rows below are cut to the same
    // length, so values and fields still line up.
    const QStringList fields = DayBookFields().mid(0, DayBookFields().size() - 1);
    QList<FieldDef> defs;
    for (const QString &f : fields) {
        // The type is chosen by field name, and a field not named here becomes text with room for
        // 500 characters.
        const FieldType t = f == QLatin1String("DEBIT") || f == QLatin1String("CREDIT") ? FieldType::Currency
                            : f == QLatin1String("VOUCHER_DATE")                        ? FieldType::Date
                            : f == QLatin1String("TRAN_NO") || f == QLatin1String("VOUCHER_NO")
                                ? FieldType::LargeInt
                                : FieldType::String;
        defs.append(InMemoryField(f.toLatin1().constData(), t, t == FieldType::String ? 500 : 0));
    }
    // The rows and the grid's binding live only while the file is written, whatever happens.
    struct Unbind {
        TDayBookForm *f;
        // Runs on a normal end and on an exception. The grid lets go of the source before the
        // dataset closes.
        ~Unbind() {
            f->cxExportGrid->setDataSource(nullptr);
            f->fdqDaybook.Close();
        }
    } unbind{this};
    fdqDaybook.Close();
    fdqDaybook.FieldDefs() = defs;
    fdqDaybook.CreateDataSet();
    for (const DayBookRow &r : readRows()) fdqDaybook.AppendRecord(DayBookValues(r).mid(0, fields.size()));
    // The grid is bound after the dataset has been created and filled, and its columns are rebuilt
    // from the same field list.
    cxExportGrid->setDataSource(&dsDaybook_);
    cxExportGrid->clearColumns();
    for (const QString &f : fields) cxExportGrid->addColumn(f, f);
    cxExportGrid->columnsChanged();
    // The format follows the filter picked in the dialog, not the typed extension, and falls back
    // to Excel when no other pattern matches.
    const QString suffix = filter.contains(QLatin1String("*.txt"))   ? QStringLiteral(".txt")
                           : filter.contains(QLatin1String("*.htm")) ? QStringLiteral(".htm")
                           : filter.contains(QLatin1String("*.xml")) ? QStringLiteral(".xml")
                                                                     : QStringLiteral(".xlsx");
    // The suffix is added unless the name already ends with it in any case. With the text filter,
    // "book" becomes "book.txt", "book.TXT" stays, and "book.csv" becomes "book.csv.txt".
    const QString path = file.endsWith(suffix, Qt::CaseInsensitive) ? file : file + suffix;
    if (suffix == QLatin1String(".txt"))
        cxExportGrid->exportToText(path);
    else if (suffix == QLatin1String(".htm"))
        cxExportGrid->exportToHtml(path);
    else if (suffix == QLatin1String(".xml"))
        cxExportGrid->exportToXml(path);
    else
        cxExportGrid->exportToXlsx(path);
    // Reached after the export call has returned, so an exception there leaves lastOutputFile
    // empty.
    lastOutputFile = path;
    if (QFileInfo::exists(path))
        OpenSavedFile(path);
}
