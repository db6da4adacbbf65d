/*
 * Builds and runs a report window in which one in-memory row set feeds two views, a flat list with
 * sums and a pivot. The constructor binds both views to dsRows, so one fill of Rows serves them
 * together. FormShow restores the saved pivot layout and proposes a date range, Generate fills the
 * rows for that range, and FormClose saves the layout and then releases the rows. Expand, Print
 * and Export act according to the tab that is in front at the moment of the click.
 */
#include "E_TimesheetReports.h"

#include "E_Printing.h"
#include "E_ScreenParts.h"
#include "accounts/core/AcDataMdl.h"
#include "payroll/E_Timesheet.h"
#include "payroll/E_TimesheetDb.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PivotGrid.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Widgets get this form or the tab control as parent, so Qt destroys them with the window. dsRows
// is attached to Rows first, so both views are bound to a source that already has its dataset.
TTimesheetReportsForm::TTimesheetReportsForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Timesheet Reports"));
    dsRows.SetDataSet(&Rows);
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    cxdeFrom = new QDateEdit(this);
    cxdeFrom->setObjectName(QStringLiteral("cxdeFrom"));
    cxdeTo = new QDateEdit(this);
    cxdeTo->setObjectName(QStringLiteral("cxdeTo"));
    for (QDateEdit *d : {cxdeFrom, cxdeTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QtShortDateFormat());
    }
    top->addWidget(new QLabel(QStringLiteral("From"), this));
    top->addWidget(cxdeFrom);
    top->addWidget(new QLabel(QStringLiteral("To"), this));
    top->addWidget(cxdeTo);
    btnGenerate = PayrollButton(this, "btnGenerate", QStringLiteral("Generate"));
    btnExpand = PayrollButton(this, "btnExpand", QStringLiteral("Expand"));
    btnPrint = PayrollButton(this, "btnPrint", QStringLiteral("Print"));
    btnExport = PayrollButton(this, "btnExport", QStringLiteral("Export"));
    btnClose = PayrollButton(this, "btnClose", QStringLiteral("&Close"));
    for (QPushButton *b : {btnGenerate, btnExpand, btnPrint, btnExport}) top->addWidget(b);
    top->addStretch();
    top->addWidget(btnClose);
    l->addLayout(top);
    cxPages = new QTabWidget(this);
    cxPages->setObjectName(QStringLiteral("cxPages"));
    cxgrdList = new DataGrid(cxPages);
    cxgrdList->setObjectName(QStringLiteral("cxgrdList"));
    cxgrdList->setDataSource(&dsRows);
    for (const auto &[field, caption] : {std::pair<const char *, const char *>{"ts_date", "Date"},
                                         {"job_no", "Job No"},
                                         {"job_description", "Job Description"},
                                         {"deptcode", "Dept. Code"},
                                         {"deptname", "Dept. Name"},
                                         {"empname", "Employee Name"},
                                         {"site_name", "Site Name"}})
        cxgrdList->addColumn(QLatin1String(field), QString::fromUtf8(caption)).readOnly = true;
    // The hour columns are summed in the footer and in group rows, shown with two decimals. The
    // descriptive columns above carry no summary.
    for (const auto &[field, caption] : {std::pair<const char *, const char *>{"total_hrs", "Total Hrs."},
                                         {"ot_hrs", "OT Hrs."},
                                         {"leave_hrs", "Leave Hrs."},
                                         {"annual_leave", "Annual Leave"},
                                         {"other_leave", "Other Leave"}}) {
        GridColumn &c = cxgrdList->addColumn(QLatin1String(field), QString::fromUtf8(caption));
        c.readOnly = true;
        c.displayFormat = QStringLiteral("0.00");
        c.footerSummary = c.groupSummary = SummaryKind::Sum;
        c.footerFormat = c.groupFormat = QStringLiteral("0.00");
    }
    // Called once, after the last column has its formats and summaries, rather than after each
    // addition.
    cxgrdList->columnsChanged();
    cxgrdList->setEditable(false);
    cxgrdList->setFooterVisible(true);
    cxPages->addTab(cxgrdList, QStringLiteral("List"));
    cxPivot = new PivotGrid(cxPages);
    cxPivot->setObjectName(QStringLiteral("cxPivot"));
    cxPivot->setDataSource(&dsRows);
    // The row fields are added from the outside in: department, then job, then site, with total
    // hours as the one data field of the starting layout.
    cxPivot->addField(QStringLiteral("deptname"), QStringLiteral("Dept. Name"), PivotArea::Row);
    cxPivot->addField(QStringLiteral("job_no"), QStringLiteral("Job No"), PivotArea::Row);
    cxPivot->addField(QStringLiteral("site_name"), QStringLiteral("Site Name"), PivotArea::Row);
    cxPivot->addField(QStringLiteral("total_hrs"), QStringLiteral("Total Hrs."), PivotArea::Data);
    for (const auto &[field, caption] :
         {std::pair<const char *, const char *>{"job_description", "Job Description"},
          {"deptcode", "Dept. Code"},
          {"leave_hrs", "Leave Hrs."},
          {"annual_leave", "Annual Leave"},
          {"other_leave", "Other Leave"},
          {"ot_hrs", "OT Hrs."},
          {"empname", "Employee Name"}})
        cxPivot->addField(QLatin1String(field), QString::fromUtf8(caption), PivotArea::Filter);
    cxPivot->fieldsChanged();
    cxPages->addTab(cxPivot, QStringLiteral("Pivot"));
    l->addWidget(cxPages, 1);
    // Member handlers are called inside RunHandler, so the four commands share one way of being
    // run. Close is connected directly because it does nothing but close the window.
    const auto click = [this](QPushButton *b, void (TTimesheetReportsForm::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    };
    click(btnGenerate, &TTimesheetReportsForm::btnGenerateClick);
    click(btnExpand, &TTimesheetReportsForm::btnExpandClick);
    click(btnPrint, &TTimesheetReportsForm::btnPrintClick);
    click(btnExport, &TTimesheetReportsForm::btnExportClick);
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

namespace {
// The pivot's layout, kept in the user's folder between sessions.
QString pivotLayoutFile() {
    // An empty result means that no user folder is known. Both callers test for it and then leave
    // the pivot layout unread or unsaved.
    return UserDocumentsFolder.isEmpty() ? QString()
                                         : QDir(UserDocumentsFolder).filePath(QStringLiteral("TSGrid.ini"));
}
}  // namespace

// The layout is restored here, after the constructor has added the pivot's fields, and
// CreateTimesheetDatabase runs before the user can ask for rows.
void TTimesheetReportsForm::FormShow() {
    if (const QString ini = pivotLayoutFile(); !ini.isEmpty() && QFileInfo::exists(ini))
        cxPivot->restoreLayout(ini, QStringLiteral("Pivot"));
    CreateTimesheetDatabase();
    const QDate start = dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate();
    const QDate end = dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate();
    QDate to = WorkingDate;
    // The end date is the working date brought into the accounting period. With a period of 1
    // January to 31 December 2024, a working date of 15 February 2025 gives 31 December 2024, and
    // one in 2023 gives 1 January 2024. A missing working date falls back to the period's start.
    if (start.isValid() && (!to.isValid() || to < start))
        to = start;
    if (end.isValid() && to > end)
        to = end;
    // QDateEdit ignores an invalid date, so without a period the From box keeps the date it
    // already shows.
    cxdeFrom->setDate(start);
    cxdeTo->setDate(to);
}

// The layout is saved while the pivot still has its rows; the base class does its own closing work
// last.
void TTimesheetReportsForm::FormClose() {
    if (const QString ini = pivotLayoutFile(); !ini.isEmpty())
        cxPivot->saveLayout(ini, QStringLiteral("Pivot"));
    if (Rows.Active())
        Rows.Close();
    TScreenForm::FormClose();
}

// The pivot is told to recompute once the rows for the chosen range are complete.
void TTimesheetReportsForm::btnGenerateClick() {
    FillTimesheetReport(Rows, cxdeFrom->date(), cxdeTo->date());
    cxPivot->refresh();
}

void TTimesheetReportsForm::btnExpandClick() {
    // The button's caption is the toggle's state, so the text compared here has to match the texts
    // set below.
    const bool expand = btnExpand->text() == QLatin1String("Expand");
    if (cxPages->currentWidget() == cxPivot) {
        if (expand)
            cxPivot->expandAll();
        else
            cxPivot->collapseAll();
    }
    btnExpand->setText(expand ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
}

void TTimesheetReportsForm::btnPrintClick() {
    if (cxPages->currentWidget() == cxPivot)
        PreviewPivotGrid(cxPivot, QStringLiteral("Timesheet Report"), QStringLiteral("Timesheet Report"),
                         false, true);
    else
        PreviewGrid(cxgrdList, QStringLiteral("Timesheet Report"), QStringLiteral("Timesheet Report"), false,
                    true);
}

void TTimesheetReportsForm::btnExportClick() {
    QString path =
        AskSaveFileName(this, QStringLiteral("Export"), QStringLiteral("Timesheet Report.xlsx"),
                        QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;HTML (*.html);;XML (*.xml)"));
    if (path.isEmpty())
        return;
    // For the pivot the format follows the typed extension, whatever its case. A name with another
    // ending gets .xlsx added: "hours.csv" is written as "hours.csv.xlsx".
    const QString lower = path.toLower();
    if (cxPages->currentWidget() == cxPivot) {
        if (lower.endsWith(QStringLiteral(".txt")))
            cxPivot->exportToText(path);
        else if (lower.endsWith(QStringLiteral(".html")))
            cxPivot->exportToHtml(path);
        else if (lower.endsWith(QStringLiteral(".xml")))
            cxPivot->exportToXml(path);
        else
            cxPivot->exportToXlsx(lower.endsWith(QStringLiteral(".xlsx")) ? path
                                                                          : path + QStringLiteral(".xlsx"));
        return;
    }
    cxgrdList->exportToXlsx(lower.endsWith(QStringLiteral(".xlsx")) ? path : path + QStringLiteral(".xlsx"));
}
