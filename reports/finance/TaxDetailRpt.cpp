/*
 * Collects a date range, tax direction, hide filters and grouping, and turns them into one of two
 * printed reports or a spreadsheet export. Print goes through btnExecuteClick, which picks the
 * report; each print method then reads its rows, refills the member pipelines, loads the layout,
 * sets labels and amount formats, and outputs. The export shares OpenTaxLines with the
 * voucher-line report, so both follow the same choices, but it passes its rows through the
 * accounts module's memory table. FormShow has to run before printing, because it fills the tax
 * list and the amount format the cross-tab uses.
 */
#include "reports/finance/TaxDetailRpt.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/AccountsServices.h"
#include "platform/data/Field.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The field lists given to the pipelines here fix the order of the values later passed to addRow.
// For plSummary that is Tax, tran_code, tran_abbrev, amount, the same order PrintTaxDetail uses,
// so a field added or moved here needs the same change there.
TTaxDetailRptForm::TTaxDetailRptForm(QWidget *parent)
    : TScreenBase(parent),
      plTaxDetailRpt(QStringLiteral("plTaxDetailRpt"), TaxTransactionFields()),
      plTaxRpt(QStringLiteral("plTaxRpt"), TaxLineFields()),
      plSummary(QStringLiteral("plSummary"), {QStringLiteral("Tax"), QStringLiteral("tran_code"),
                                              QStringLiteral("tran_abbrev"), QStringLiteral("amount")}) {
    setWindowTitle(QStringLiteral("Tax Detail Report"));
    auto *grid = new QGridLayout(this);
    auto *period = new QGroupBox(QStringLiteral("Period"), this);
    auto *pl = new QGridLayout(period);
    AddDateRange(period, pl, 0, 0, cxFromDate, cxToDate);
    // PeriodChoice creates the period widgets itself; the form keeps plain pointers to them so its
    // own methods can reach them. The "today" choice is hidden, leaving Upto and For.
    periods_ = new PeriodChoice(period, pl, 1, cxFromDate, cxToDate, true);
    cxCbUpto = periods_->upto;
    cxCbFor = periods_->forBox;
    cxLkpPeriod = periods_->period;
    periods_->today->hide();
    grid->addWidget(period, 0, 0, 1, 2);

    QGroupBox *formatBox = nullptr;
    // The explicit ids 1 to 4 make checkedId() equal the format number in the caption, which
    // btnExecuteClick and rgTypePropertiesChange compare against directly.
    rgType =
        MakeRadioGroup(this, QStringLiteral("Report Format"),
                       {QStringLiteral("Tax Report - Format 1"), QStringLiteral("Tax Report - Format 2"),
                        QStringLiteral("Tax Report - Format 3"), QStringLiteral("Tax Report - Format 4")},
                       1, &formatBox, {1, 2, 3, 4});
    rgType->button(4)->setChecked(true);
    grid->addWidget(formatBox, 1, 0);

    auto *taxBox = new QGroupBox(QStringLiteral("Tax"), this);
    auto *tl = new QVBoxLayout(taxBox);
    rgReportType = new QButtonGroup(taxBox);
    auto *dirs = new QHBoxLayout;
    int idDir = 0;
    // Ids count from 0 in list order, giving 0 Input, 1 Output and 2 Both. direction() depends on
    // these numbers, so reordering the captions would swap the directions.
    for (const char *t : {"Input", "Output", "Both"}) {
        auto *b = new QRadioButton(QLatin1String(t), taxBox);
        rgReportType->addButton(b, idDir++);
        dirs->addWidget(b);
    }
    rgReportType->button(2)->setChecked(true);
    tl->addLayout(dirs);
    auto *fl = new QHBoxLayout;
    fl->addWidget(new QLabel(QStringLiteral("Filter by"), taxBox));
    lkpTax = new QComboBox(taxBox);
    lkpTax->setObjectName(QStringLiteral("lkpTax"));
    // The box can be typed in to find a tax, while NoInsert keeps typed text from becoming a new
    // entry without a code behind it.
    lkpTax->setEditable(true);
    lkpTax->setInsertPolicy(QComboBox::NoInsert);
    lkpTax->setMaxVisibleItems(12);
    fl->addWidget(lkpTax, 1);
    tl->addLayout(fl);
    grid->addWidget(taxBox, 1, 1);

    auto *options = new QGroupBox(QStringLiteral("Options"), this);
    auto *ol = new QVBoxLayout(options);
    cbHideZero = new QCheckBox(QStringLiteral("Hide Zero Tax"), options);
    cbHideNA = new QCheckBox(QStringLiteral("Hide N/A"), options);
    cbHideZVAT = new QCheckBox(QStringLiteral("Hide ZVAT"), options);
    cbHideNA->setChecked(true);
    for (QCheckBox *c : {cbHideZero, cbHideNA, cbHideZVAT}) ol->addWidget(c);
    grid->addWidget(options, 2, 0);

    gbGrouping = new QGroupBox(QStringLiteral("Data Grouping"), this);
    auto *gl = new QVBoxLayout(gbGrouping);
    gbNone = new QRadioButton(QStringLiteral("None"), gbGrouping);
    gbByTax = new QRadioButton(QStringLiteral("By Tax"), gbGrouping);
    gbByType = new QRadioButton(QStringLiteral("By Transaction Type"), gbGrouping);
    gbNone->setChecked(true);
    for (QRadioButton *r : {gbNone, gbByTax, gbByType}) gl->addWidget(r);
    grid->addWidget(gbGrouping, 2, 1);

    auto *buttons = new QHBoxLayout;
    btnExecute = new QPushButton(QStringLiteral("Print"), this);
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    for (QPushButton *b : {btnExecute, btnExport, btnClose}) buttons->addWidget(b);
    grid->addLayout(buttons, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);

    // A change of format toggles two buttons, the old one off and the new one on. Acting on the
    // "on" signal alone runs the update once, when checkedId() already gives the new format.
    connect(rgType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            rgTypePropertiesChange();
    });
    connect(btnExecute, &QPushButton::clicked, this, [this] { RunHandler([this] { btnExecuteClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunHandler([this] { ExportTaxLines(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });

    // The cross-tab of the totals: captions and value formats.
    rptTaxFormat2.onComponent(QStringLiteral("TaxCrossTab")).crossTabCell = [this](ReportComponent &,
                                                                                   CrossTabCell &cell) {
        // Caption cells: the top left corner is blanked, the cell below it reads "Type" and the
        // one to its right "Tax". Further right in row 1 stand the tax codes, which become
        // captions that depend on the direction, except for the "Total" column.
        if (cell.caption) {
            if (cell.row == 0 && cell.column == 0)
                cell.text.clear();
            else if (cell.row == 1 && cell.column == 0)
                cell.text = QStringLiteral("Type");
            else if (cell.row == 0 && cell.column == 1)
                cell.text = QStringLiteral("Tax");
            else if (cell.row == 1 && cell.column > 0 && cell.text != QLatin1String("Total"))
                cell.text = TaxColumnCaption(cell.text, direction());
        } else if (cell.column > 0 && cell.row > 1) {
            // Body cells start below the two caption rows and right of the type column. fmt is
            // read when the cell is handled, not when the handler is installed, so the value set
            // later by FormShow is the one used.
            cell.displayFormat = fmt;
        }
    };
}

// Open previews refer to the two report members, so their tabs are closed here, while the reports
// still exist; members are destroyed only after this body has run.
TTaxDetailRptForm::~TTaxDetailRptForm() {
    CloseReportPreviewTabs(&rptTaxTransactions);
    CloseReportPreviewTabs(&rptTaxFormat2);
}

void TTaxDetailRptForm::FirstShow() {
    FormShow();
}

// Fills the tax list and resets the period. "<All>" must stay the first entry, because chosenTax()
// treats index 0 as no filter.
void TTaxDetailRptForm::FormShow() {
    lkpTax->clear();
    lkpTax->addItem(QStringLiteral("<All>"), QStringLiteral("<All>"));
    for (const TaxCodeRow &t : ReadTaxCodes()) lkpTax->addItem(t.name, t.code);
    lkpTax->setCurrentIndex(0);
    periods_->load();
    cxCbUpto->setChecked(true);
    // Set after the period choice is loaded and Upto is ticked, so the start of the financial year
    // replaces any from date those steps may have put in.
    cxFromDate->setDate(ActiveFinYear().startDate);
    GetAmountFormat(true, fmt);
}

// Each of these inputs is open for a single format: the tax filter for 2, Hide Zero Tax for 1 and
// the grouping for 3. With format 4 all three are disabled.
void TTaxDetailRptForm::rgTypePropertiesChange() {
    const int format = rgType->checkedId();
    lkpTax->setEnabled(format == 2);
    cbHideZero->setEnabled(format == 1);
    gbGrouping->setEnabled(format == 3);
}

// Translates the button ids given in the constructor. The default branch covers id 2 and also -1,
// which Qt returns when no button is checked, so the result is then Both.
TaxDirection TTaxDetailRptForm::direction() const {
    switch (rgReportType->checkedId()) {
        case 0:
            return TaxDirection::Input;
        case 1:
            return TaxDirection::Output;
        default:
            return TaxDirection::Both;
    }
}

// The code comes from the item data, not from the visible name. Index -1 (nothing selected), index
// 0 and the "<All>" marker all give an empty string, which PrintTaxDetail also uses to leave the
// tax label blank.
QString TTaxDetailRptForm::chosenTax() const {
    const QString code = lkpTax->currentData().toString();
    return lkpTax->currentIndex() <= 0 || code == QLatin1String("<All>") ? QString() : code;
}

void TTaxDetailRptForm::btnExecuteClick() {
    if (rgType->checkedId() == 4)
        PrintTaxDetail();
    else
        PrintTaxTransactions();
}

// Prints formats 1 to 3, which share this path and one layout; only the direction changes the
// names, the title and the amount format. The rows go from the reader through the pipeline to the
// report.
void TTaxDetailRptForm::PrintTaxTransactions() {
    QList<TaxTransactionRow> rows;
    {
        // The inner block ends the wait cursor once the rows are read, before the layout is loaded
        // and the output starts.
        WaitCursor wait;
        rows = ReadTaxTransactions(cxFromDate->date(), cxToDate->date(), cbHideNA->isChecked(),
                                   cbHideZero->isChecked(), direction());
    }
    // The pipeline is a member and keeps its rows between runs, so without the clear a second
    // print would show the first run's rows as well.
    plTaxDetailRpt.clear();
    for (const TaxTransactionRow &r : rows) plTaxDetailRpt.addRow(TaxTransactionValues(r));
    rptTaxTransactions.bindPipeline(&plTaxDetailRpt);
    LoadCarriedLayout(rptTaxTransactions, QStringLiteral("rptTaxTransactions"));
    const TaxDirection d = direction();
    // One layout for the three directions: its document name and title label differ.
    rptTaxTransactions.documentName = d == TaxDirection::Input    ? QStringLiteral("Tax Input")
                                      : d == TaxDirection::Output ? QStringLiteral("Tax Output")
                                                                  : QStringLiteral("Tax Transaction");
    // Labels are set after the layout is loaded, because the components named here come from that
    // layout.
    SetReportText(QStringLiteral("lblTitle"),
                  d == TaxDirection::Input    ? QStringLiteral("TAX INPUT TRANSACTIONS")
                  : d == TaxDirection::Output ? QStringLiteral("TAX OUTPUT TRANSACTIONS")
                                              : QStringLiteral("TAX REPORT"),
                  &rptTaxTransactions);
    SetReportText(QStringLiteral("lblFromTo"), cxFromDate->text() + QStringLiteral(" - ") + cxToDate->text(),
                  &rptTaxTransactions);
    if (d == TaxDirection::Input)
        FormatReportAmounts(ActiveBaseCurrency(), &rptTaxTransactions);
    else
        FormatReportAmountsSigned(ActiveBaseCurrency(), &rptTaxTransactions, true);
    lastTitle = d == TaxDirection::Input    ? QStringLiteral("Tax Input Report")
                : d == TaxDirection::Output ? QStringLiteral("Tax Output Report")
                                            : QStringLiteral("TAX REPORT");
    OutputReport(&rptTaxTransactions, {.title = lastTitle});
}

// Reads the tax lines for both format 4 and the export, so the two show the same lines for the
// same choices. Each row comes back as a plain list of values, which its users take by position.
QList<QVariantList> TTaxDetailRptForm::OpenTaxLines() {
    TaxLineOptions o;
    o.from = cxFromDate->date();
    o.to = cxToDate->date();
    o.hideNA = cbHideNA->isChecked();
    o.hideZVAT = cbHideZVAT->isChecked();
    o.hideZeroTax = cbHideZero->isChecked();
    // By Tax is tested first, then By Transaction Type; anything else means no grouping.
    o.grouping = gbByTax->isChecked()    ? TaxGrouping::ByTax
                 : gbByType->isChecked() ? TaxGrouping::ByType
                                         : TaxGrouping::None;
    o.direction = direction();
    WaitCursor wait;
    return ReadTaxLines(o);
}

// Prints format 4 from two reads: the voucher lines fill plTaxRpt and the totals per tax and
// transaction type fill plSummary. Both pipelines are bound to the same report, so they must be
// refilled together or lines and totals would come from different choices.
void TTaxDetailRptForm::PrintTaxDetail() {
    const QList<QVariantList> lines = OpenTaxLines();
    QList<TaxTotalRow> totals;
    totals = ReadTaxTotals(cxFromDate->date(), cxToDate->date(), direction(), chosenTax(),
                           cbHideNA->isChecked(), cbHideZVAT->isChecked());
    plTaxRpt.clear();
    for (const QVariantList &l : lines) plTaxRpt.addRow(l);
    plSummary.clear();
    for (const TaxTotalRow &t : totals) plSummary.addRow({t.tax, t.tranCode, t.abbrev, t.amount});
    rptTaxFormat2.bindPipeline(&plTaxRpt);
    rptTaxFormat2.bindPipeline(&plSummary);
    LoadCarriedLayout(rptTaxFormat2, QStringLiteral("rptTaxFormat2"));
    SetReportText(QStringLiteral("lblTaxType"), chosenTax().isEmpty() ? QString() : lkpTax->currentText(),
                  &rptTaxFormat2);
    SetReportText(QStringLiteral("lblFromTo"), cxFromDate->text() + QStringLiteral(" - ") + cxToDate->text(),
                  &rptTaxFormat2);
    const TaxDirection d = direction();
    lastTitle = d == TaxDirection::Input    ? QStringLiteral("INPUT TAX REPORT")
                : d == TaxDirection::Output ? QStringLiteral("OUTPUT TAX REPORT")
                                            : QStringLiteral("TAX REPORT");
    FormatReportAmounts(ActiveBaseCurrency(), &rptTaxFormat2);
    OutputReport(&rptTaxFormat2, {.title = lastTitle});
}

// Rebuilds the shared memory table from the tax lines and then calls the export service. It throws
// if the accounts data module does not exist, as the table belongs to that module.
void TTaxDetailRptForm::ExportTaxLines() {
    const QList<QVariantList> lines = OpenTaxLines();
    if (!dmAccounts)
        throw MolvoError(QStringLiteral("The accounts data module has not been created."));
    DataSet &m = dmAccounts->MemTable;
    // The table may still hold another use's fields and rows, so it is closed and its fields
    // cleared before the new definitions are set and the dataset is created.
    m.Close();
    m.ClearFields();
    m.FieldDefs() = {InMemoryField("VOUCHER_DATE", FieldType::Date),
                     InMemoryField("TRAN_ABBREV", FieldType::String, 5),
                     InMemoryField("VOUCHER_NO", FieldType::Integer),
                     InMemoryField("INV_NO", FieldType::String, 20),
                     InMemoryField("INV_DATE", FieldType::Date),
                     InMemoryField("AC_NAME", FieldType::String, 100),
                     InMemoryField("VAT_NO", FieldType::String, 25),
                     InMemoryField("CR_NO", FieldType::String, 25),
                     InMemoryField("NARRATION", FieldType::String, 200),
                     InMemoryField("AMOUNT", FieldType::Float),
                     InMemoryField("TAX_CODE", FieldType::String, 10),
                     InMemoryField("TAX_PERC", FieldType::Float),
                     InMemoryField("TAX_AMOUNT", FieldType::Float),
                     InMemoryField("NET_AMOUNT", FieldType::Float)};
    m.SetLogChanges(false);
    m.CreateDataSet();
    m.DisableControls();
    // Turns the controls back on from a destructor, so this also happens when appending a row
    // throws.
    struct Enable {
        DataSet &d;
        ~Enable() { d.EnableControls(); }
    } enable{m};
    // A leading quote keeps registration numbers from being read as numbers, which could cost them
    // digits or leading zeros: 00123 becomes '00123. Null stays null instead of becoming a lone
    // quote.
    auto text = [](const QVariant &v) {
        return v.isNull() ? QVariant() : QVariant(QLatin1Char('\'') + v.toString());
    };
    // Values are matched to the field definitions by position, so each line needs at least 15
    // values. Index 2 is left out, and index 12 is moved ahead of 10 and 11 because AMOUNT stands
    // before TAX_CODE and TAX_PERC. The narration is cut to the 200 characters its field holds.
    for (const QVariantList &l : lines)
        m.AppendRecord({l[0], l[1], l[3], l[4], l[5], l[6], text(l[7]), text(l[8]),
                        l[9].toString().trimmed().left(200), l[12], l[10], l[11], l[13], l[14]});
    // Only a name is passed; the rows stay in the memory table. When no export service is
    // installed, the table is filled and nothing else happens.
    if (AccountsServices.ShowExcelExport)
        AccountsServices.ShowExcelExport(QStringLiteral("Tax_Report_Export"));
}
