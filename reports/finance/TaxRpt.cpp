/*
 * Generates a tax report for a period and optional branch, shows it in a grouped grid, and can
 * fill a VAT return workbook from the same rows. Generate picks a builder from the installed
 * packages and base currency, reads the rows into cdsVatReport and lays out the grid to match;
 * printing and export then work from that grid. The VAT return tab appears only after a run whose
 * builder supports it, and it loads stored templates into book_, which the spreadsheet view merely
 * points to. Grid and view are therefore detached before the data or workbook behind them is
 * replaced.
 */
#include "reports/finance/TaxRpt.h"

#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/SpreadsheetView.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Describes one grid column. layoutGrid pairs the spec at index i with dataset field i, and the
// column takes its name from the dataset, so the position in the list decides which data a caption
// stands over.
struct ColumnSpec {
    const char *field;  // nullptr: the field at this position, whatever its name
    QString caption;
    int width;
    bool visible;
    bool groupSum, footerSum;
};

}  // namespace

// Builds both tabs and wires the handlers. The period widgets belong to PeriodChoice and are kept
// here as plain pointers.
TTaxRptForm::TTaxRptForm(QWidget *parent)
    : TScreenBase(parent), cdsVatReport(QStringLiteral("cdsVatReport")) {
    setWindowTitle(QStringLiteral("Tax "));
    auto *main = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    main->addLayout(left);

    auto *period = new QGroupBox(QStringLiteral("Period"), this);
    auto *pl = new QGridLayout(period);
    AddDateRange(period, pl, 0, 0, cxFromDate, cxToDate);
    periods_ = new PeriodChoice(period, pl, 1, cxFromDate, cxToDate, true);
    cxCbUpto = periods_->upto;
    cxCbFor = periods_->forBox;
    cxLkpPeriod = periods_->period;
    periods_->today->hide();  // Upto and For only
    left->addWidget(period);

    cxcbItemDesc = new QCheckBox(QStringLiteral("Show Item details on Narration column"), this);
    cxcbItemDesc->setObjectName(QStringLiteral("cxcbItemDesc"));
    left->addWidget(cxcbItemDesc);

    gbBranch = new QGroupBox(QStringLiteral("Branch"), this);
    auto *bl = new QGridLayout(gbBranch);
    cmbBranch = new QComboBox(gbBranch);
    cmbBranch->setObjectName(QStringLiteral("cmbBranch"));
    lblReg = new QLabel(gbBranch);
    lblRegNo = new QLabel(gbBranch);
    lblRegNo->setObjectName(QStringLiteral("lblRegNo"));
    bl->addWidget(cmbBranch, 0, 0, 1, 2);
    bl->addWidget(lblReg, 1, 0);
    bl->addWidget(lblRegNo, 1, 1);
    left->addWidget(gbBranch);

    cxbtnExecute = new QPushButton(QStringLiteral("Generate"), this);
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    for (QPushButton *b : {cxbtnExecute, btnExport, btnPrint, CloseBtn}) left->addWidget(b);
    left->addStretch();

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    main->addWidget(cxPageControl1, 1);
    tsReport = new QWidget;
    auto *rl = new QVBoxLayout(tsReport);
    cxGrid1 = new DataGrid(tsReport);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditable(false);
    cxGrid1->setFindPanelVisible(true);
    cxGrid1->setFindExtendedSyntax(true);
    cxGrid1->setHeaderFiltersEnabled(true);
    cxGrid1->setFooterVisible(true);
    rl->addWidget(cxGrid1);
    cxPageControl1->addTab(tsReport, QStringLiteral("Report"));

    tsVATReturn = new QWidget;
    auto *vl = new QVBoxLayout(tsVATReturn);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Template"), tsVATReturn));
    cmbTemplate = new QComboBox(tsVATReturn);
    cmbTemplate->setObjectName(QStringLiteral("cmbTemplate"));
    cmbTemplate->setEditable(true);
    cmbTemplate->setInsertPolicy(QComboBox::NoInsert);
    cmbTemplate->setMinimumWidth(220);
    bar->addWidget(cmbTemplate);
    btnAdd = new QPushButton(QStringLiteral("Add"), tsVATReturn);
    cxButton1 = new QPushButton(QStringLiteral("Delete"), tsVATReturn);
    btnOpen = new QPushButton(QStringLiteral("Refresh"), tsVATReturn);
    btnSave = new QPushButton(QStringLiteral("Export"), tsVATReturn);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    for (QPushButton *b : {btnAdd, cxButton1, btnOpen, btnSave}) bar->addWidget(b);
    bar->addStretch();
    vl->addLayout(bar);
    sp = new SpreadsheetView(tsVATReturn);
    sp->setObjectName(QStringLiteral("sp"));
    vl->addWidget(sp, 1);
    cxPageControl1->addTab(tsVATReturn, QStringLiteral("VAT Return Form"));
    // The return tab stays hidden until a Generate run shows it, so it cannot be opened before
    // there are rows to fill it from.
    cxPageControl1->setTabVisible(1, false);

    cdsVatReport.SetLogChanges(false);
    dsVatReport_.SetDataSet(&cdsVatReport);
    // Print and Export work on the grid, so they stay disabled until the first Generate ends.
    btnExport->setEnabled(false);
    btnPrint->setEnabled(false);

    connect(cxbtnExecute, &QPushButton::clicked, this, [this] { cxbtnExecuteClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { RunHandler([this] { btnExportClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });
    connect(cmbBranch, &QComboBox::currentIndexChanged, this,
            [this] { cmbBranchPropertiesEditValueChanged(); });
    connect(cxPageControl1, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { cxPageControl1Change(); }); });
    // Refilling the combo box changes its index by itself. The flag holds the handler back
    // meanwhile, as each change would otherwise read a template from the database.
    connect(cmbTemplate, &QComboBox::currentIndexChanged, this, [this] {
        if (!loadingTemplates_)
            RunHandler([this] { cmbTemplatePropertiesEditValueChanged(); });
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunHandler([this] { btnAddClick(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { RunHandler([this] { cxButton1Click(); }); });
    connect(btnOpen, &QPushButton::clicked, this, [this] { RunHandler([this] { btnOpenClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { RunHandler([this] { btnSaveClick(); }); });
    // The return takes its period text from these edits but its figures from the last Generate. A
    // date change therefore goes back to the report tab, and the tab change in turn enables
    // Generate again.
    for (QDateEdit *e : {cxFromDate, cxToDate})
        connect(e, &QDateEdit::dateChanged, this, [this] {
            if (cxPageControl1->currentIndex() != 0)
                cxPageControl1->setCurrentIndex(0);
        });
}

// dsVatReport_ and book_ are members and go before the child widgets, which Qt deletes in the base
// destructor. Detaching first keeps the grid and the view from holding pointers to destroyed
// objects.
TTaxRptForm::~TTaxRptForm() {
    cxGrid1->setDataSource(nullptr);
    sp->setWorkbook(nullptr);
}

void TTaxRptForm::FirstShow() {
    FormShow();
}

// Puts the screen in its starting state: report tab in front, return tab and branch box hidden,
// dates reset. The branch box comes back only when there are branches to choose from.
void TTaxRptForm::FormShow() {
    cxPageControl1->setCurrentIndex(0);
    gbBranch->hide();
    cxPageControl1->setTabVisible(1, false);
    // This is a substring test without regard to case, so any entry containing "IV" shows the box.
    // The comma keeps two neighbours from matching together: "XI" and "VA" join to "XI,VA", which
    // does not match.
    cxcbItemDesc->setVisible(
        InstalledPackages.join(QLatin1Char(',')).contains(QLatin1String("IV"), Qt::CaseInsensitive));
    CurrFmt = GetDecimalFormat(ActiveBaseDecimals());
    BranchCode.clear();
    branches_ = ReadTaxBranches();
    // Signals are blocked so the branch handler does not run while the list is half filled. The
    // first item added already makes index 0 current, so the setCurrentIndex(0) below may emit
    // nothing; that is why the handler is also called by hand.
    cmbBranch->blockSignals(true);
    cmbBranch->clear();
    for (const BranchRow &b : branches_) cmbBranch->addItem(b.name, b.code);
    cmbBranch->blockSignals(false);
    if (!branches_.isEmpty()) {
        cmbBranch->setCurrentIndex(0);
        cmbBranchPropertiesEditValueChanged();
        gbBranch->show();
    }
    periods_->load();
    cxCbUpto->setChecked(true);
    // Both dates are set after the period choice is loaded and Upto ticked, so they stand over
    // whatever those steps entered.
    const FinYearContext year = ActiveFinYear();
    cxFromDate->setDate(year.startDate);
    cxToDate->setDate(ClampedWorkingDate(WorkingDate, year.startDate, year.endDate));
    lblReg->setText(Reg1Caption);
}

// Keeps the branch code and the registration number shown in step with the combo box. The index is
// checked against branches_, and with nothing selected (-1) both become empty.
void TTaxRptForm::cmbBranchPropertiesEditValueChanged() {
    const int i = cmbBranch->currentIndex();
    BranchCode = i >= 0 && i < branches_.size() ? branches_[i].code : QString();
    lblRegNo->setText(i >= 0 && i < branches_.size() ? branches_[i].regNo : QString());
}

// Switches Generate, Export and Print together; Close is left alone so the screen can be closed at
// any time.
void TTaxRptForm::setReportButtons(bool on) {
    for (QPushButton *b : {cxbtnExecute, btnExport, btnPrint}) b->setEnabled(on);
}

// Clears away the previous result, reads the new rows and lays out the grid. The return tab is
// hidden at the start and shown again only as the last step of a successful run, so a failed run
// leaves it hidden.
void TTaxRptForm::cxbtnExecuteClick() {
    setReportButtons(false);
    cxPageControl1->setCurrentIndex(0);
    cxPageControl1->setTabVisible(1, false);
    // The view holds a bare pointer to the workbook, so it has to let go before book_ is reset.
    sp->setWorkbook(nullptr);
    book_.reset();
    // The grid is detached so it does not follow the dataset while its fields and rows are being
    // replaced.
    cxGrid1->setDataSource(nullptr);
    const TaxBuilder builder = ChooseTaxBuilder(InstalledPackages, ActiveBaseCurrency());
    RunHandler([&] {
        WaitCursor wait;
        // The branch code is passed along with the visibility of the branch box, so the reader can
        // tell a real choice from a box that is not in use. The returned GstColumns supplies the
        // captions that layoutGrid cannot know beforehand.
        const GstColumns gst =
            ReadTaxSummary(builder,
                           {cxFromDate->date(), cxToDate->date(), cxcbItemDesc->isChecked(), BranchCode,
                            gbBranch->isVisible(), Reg1Caption},
                           cdsVatReport);
        // Set only after the read has succeeded, so it names the builder of the last report that
        // was read.
        lastBuilder = builder;
        layoutGrid(builder, gst);
        cxPageControl1->setTabVisible(1, BuilderShowsVatReturn(builder));
    });
    // layoutGrid already attaches the source, but it is not reached when the read fails. These two
    // steps stand outside the lambda so that the grid and the buttons also come back after such a
    // run.
    cxGrid1->setDataSource(&dsVatReport_);
    setReportButtons(true);
}

// Builds the column list for the chosen builder and applies it to the dataset's fields by
// position. It must run after the dataset is filled, because the number and names of the fields
// come from there.
void TTaxRptForm::layoutGrid(TaxBuilder builder, const GstColumns &gst) {
    for (int i = 0; i < cdsVatReport.FieldCount(); ++i) {
        Field &f = cdsVatReport.FieldAt(i);
        if (f.DataType() == FieldType::Float)
            f.SetDisplayFormat(CurrFmt);
    }
    QList<ColumnSpec> specs;
    QString group;
    if (builder == TaxBuilder::GstSummary) {
        specs = {{"TAXDESC", QStringLiteral("Type"), 0, false, false, false},
                 {"TRAN_CODE", QStringLiteral(" "), 60, false, false, false},
                 {"TRAN_ABBREV", QStringLiteral(" "), 70, true, false, false},
                 {"VOUCHER_NO", QStringLiteral("No"), 0, true, false, false},
                 {"VOUCHER_DATE", QStringLiteral("Date"), 130, true, false, false},
                 {"AC_NAME", QStringLiteral("Account Name"), 400, true, false, false},
                 {"DOC_CR_REF", QStringLiteral("Ref"), 0, true, false, false},
                 {nullptr, QString(), 0, false, false, false},
                 {"UFLD1", gst.registrationColumn, 190, true, false, false},
                 {"STATE_CODE", QStringLiteral("State Code"), 70, true, false, false},
                 {"PLACE_OF_DELIVERY", QStringLiteral("Place of Delivery"), 170, true, false, false},
                 {"NET_AMOUNT", QStringLiteral("Net Amount"), 130, true, true, false},
                 {"aTAX_AMOUNT", QStringLiteral("aTax Amount"), 130, false, true, true},
                 {"TAX_AMOUNT", QStringLiteral("Tax Amount"), 130, true, true, true},
                 {"AMOUNT", QStringLiteral("Total Amount"), 130, true, true, false},
                 {"MODULECODE", QString(), 0, false, false, false},
                 {"REGNO1", QString(), 0, false, false, false},
                 {"PLACE_OF_DELIVERY2", QString(), 0, false, false, false}};
        // One column per tax name follows the 18 fixed ones. With two names they take positions 18
        // and 19, and CGST, SGST and IGST move to 20, 21 and 22, so the dataset must have its
        // fields in this same order.
        for (int i = 0; i < gst.taxNames.size(); ++i)
            specs.append({nullptr, gst.taxNames[i], 135, true, true, false});
        for (const char *n : {"CGST", "SGST", "IGST"})
            specs.append({n, QLatin1String(n), 130, true, false, false});
        group = QStringLiteral("TAXDESC");
    } else {
        specs = {{"tran_code", QStringLiteral("Type"), 0, false, false, false},
                 {"tran_desc", QStringLiteral("Transaction"), 100, false, false, false},
                 {"tran_abbrev", QStringLiteral(" "), 50, true, false, false},
                 {"voucher_no", QStringLiteral("No"), 70, true, false, false},
                 {"voucher_date", QStringLiteral("Date"), 80, true, false, false},
                 {"ac_name", QStringLiteral("Account Name"), 160, true, false, false},
                 {"narration", QStringLiteral("Narration"), 150, true, false, false},
                 {"regno", Reg1Caption, 120, true, false, false},
                 {"tax_code", QStringLiteral("Tax Code"), 75, true, false, false},
                 {"amount", QStringLiteral("Amount"), 100, true, true, false},
                 {"taxable_amount", QStringLiteral("Taxable Amount"), 125, true, true, false}};
        // The extra column shifts the ones after it: debit, credit and total stand at 12 to 14 for
        // the VAT summary and at 11 to 13 for the other builders on this branch.
        if (builder == TaxBuilder::VatSummary)
            specs.append({"non_taxable", QStringLiteral("Non Taxable Amount"), 160, true, true, false});
        for (auto [f, c] :
             {std::pair{"debit", "Debit"}, std::pair{"credit", "Credit"}, std::pair{"total", "Total"}})
            specs.append({f, QLatin1String(c), 100, true, true, true});
        group = QStringLiteral("tran_desc");
    }
    cxGrid1->clearColumns();
    // Stops at the shorter of the two lists, so dataset fields beyond the specs get no column and
    // specs without a field are dropped.
    for (int i = 0; i < cdsVatReport.FieldCount() && i < specs.size(); ++i) {
        const ColumnSpec &s = specs[i];
        GridColumn &c = cxGrid1->addColumn(cdsVatReport.FieldAt(i).FieldName(), s.caption);
        c.visible = s.visible;
        c.width = s.width;
        c.readOnly = true;
        // Group and footer sums are set separately. Amount and taxable amount, for example, are
        // summed per group only, while debit, credit and total also get a sum in the footer.
        if (s.groupSum) {
            c.groupSummary = SummaryKind::Sum;
            c.groupFormat = CurrFmt;
        }
        if (s.footerSum) {
            c.footerSummary = SummaryKind::Sum;
            c.footerFormat = CurrFmt;
        }
    }
    cxGrid1->columnsChanged();
    cxGrid1->setDataSource(&dsVatReport_);
    // Grouping comes after the columns are in place, since it refers to one of them by field name.
    // That column is hidden in its own right in both layouts.
    cxGrid1->setGroupBy({group});
    cdsVatReport.First();
}

// Gives the heading of the printed grid. A branch is named only when the program code is none of
// the four listed, the branch box is visible and a name is chosen: "North" gives TAX REPORT FOR
// North BRANCH, with the period after the line break. Otherwise the heading is plain TAX REPORT
// with the period.
QString TTaxRptForm::PrintTitle() const {
    const QString period =
        QStringLiteral("FROM ") + cxFromDate->text() + QStringLiteral(" TO ") + cxToDate->text();
    const QString lineBreak = QStringLiteral("\n\r");
    const bool packageEdition = QStringList{QStringLiteral("MOLVOS"), QStringLiteral("MOLVOSP"),
                                            QStringLiteral("MOLVOR"), QStringLiteral("MOLVORP")}
                                    .contains(CurrentProgCode);
    if (!packageEdition && gbBranch->isVisible() && !cmbBranch->currentText().isEmpty())
        return QStringLiteral("TAX REPORT FOR ") + cmbBranch->currentText() + QStringLiteral(" BRANCH ") +
               lineBreak + period;
    return QStringLiteral("TAX REPORT") + lineBreak + period;
}

void TTaxRptForm::btnPrintClick() {
    cxPageControl1->setCurrentIndex(0);
    PreviewGrid(cxGrid1, QStringLiteral("Tax Report Preview"), PrintTitle(), false, true);
}

void TTaxRptForm::btnExportClick() {
    cxPageControl1->setCurrentIndex(0);
    QString path = ChooseSaveFile(this, QStringLiteral("Export"), QStringLiteral("Tax Report"),
                                  QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    // A name typed without the extension gets it, so "Tax" becomes "Tax.xlsx", while "Tax.XLSX" is
    // kept because the test ignores case.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    cxGrid1->exportToXlsx(path);
    lastExportFile = path;
    // The file is opened only if it is really there, so an export that wrote nothing does not lead
    // to opening a missing file.
    if (QFileInfo::exists(path))
        OpenSavedFile(path);
}

bool TTaxRptForm::vatReturnShown() const {
    return cxPageControl1->currentIndex() == 1;
}

// Reloads the template list and selects the one whose id is given. With ids 3, 7 and 9, asking for
// 7 selects index 1; an id not found, such as 0 here, selects the first, and an empty list gives
// -1. The change handler is held back throughout, so the caller has to load the workbook itself.
void TTaxRptForm::loadTemplates(int select) {
    templates_ = LoadXlTemplates(DirectConnection());
    loadingTemplates_ = true;
    cmbTemplate->clear();
    int index = templates_.isEmpty() ? -1 : 0;
    for (int i = 0; i < templates_.size(); ++i) {
        cmbTemplate->addItem(templates_[i].name, templates_[i].id);
        if (templates_[i].id == select)
            index = i;
    }
    cmbTemplate->setCurrentIndex(index);
    loadingTemplates_ = false;
}

// Entering the return tab disables the report buttons, reads the templates afresh and opens the
// first one. Leaving it drops the list and enables the buttons again.
void TTaxRptForm::cxPageControl1Change() {
    if (vatReturnShown()) {
        setReportButtons(false);
        loadTemplates(0);
        cmbTemplatePropertiesEditValueChanged();
    } else {
        templates_.clear();
        setReportButtons(true);
    }
}

void TTaxRptForm::cmbTemplatePropertiesEditValueChanged() {
    // With no template stored, the user is asked for a file. btnAddClick calls this method again
    // after adding one, and the exchange ends when the list has an entry or the file choice is
    // cancelled.
    if (templates_.isEmpty()) {
        btnAddClick();
        return;
    }
    const int i = cmbTemplate->currentIndex();
    if (i < 0 || i >= templates_.size())
        return;
    WaitCursor wait;
    // Assigning book_ destroys the previous workbook, so the view is detached first and given the
    // new one afterwards.
    sp->setWorkbook(nullptr);
    book_ = std::make_unique<XlsxTemplate>(ReadXlTemplate(DirectConnection(), templates_[i].id),
                                           templates_[i].name);
    sp->setWorkbook(book_.get());
    sp->setActiveSheet(0);
}

void TTaxRptForm::btnAddClick() {
    const QString file =
        ChooseOpenFile(this, QStringLiteral("Open"), QString(), QStringLiteral("Excel Files (*.xlsx)"));
    if (file.isEmpty())
        return;
    id = templates_.isEmpty() ? 0 : templates_.last().id;
    // The returned value is used as the id to select, so the template just added becomes the
    // current one and is then opened.
    const int current = AddXlTemplate(DirectConnection(), file);
    loadTemplates(current);
    cmbTemplatePropertiesEditValueChanged();
}

void TTaxRptForm::cxButton1Click() {
    const int i = cmbTemplate->currentIndex();
    if (i < 0 || i >= templates_.size())
        return;
    // When the delete reports false, the list and the open workbook are left as they are.
    if (!DeleteXlTemplate(DirectConnection(), templates_[i].id))
        return;
    sp->setWorkbook(nullptr);
    book_.reset();
    loadTemplates(0);
    // Skipped when the last template is gone, because loading with an empty list would at once ask
    // the user for a new file.
    if (!templates_.isEmpty())
        cmbTemplatePropertiesEditValueChanged();
}

// Fills the open template from the last generated rows, then brings its first sheet to the front.
// FillVatReturn notes the active sheet before that switch.
void TTaxRptForm::btnOpenClick() {
    FillVatReturn();
    sp->setActiveSheet(0);
}

// Needs a template, a loaded workbook and an open dataset. It first tries to obtain the missing
// template or workbook, and returns without changes if one of the three is still lacking.
void TTaxRptForm::FillVatReturn() {
    if (templates_.isEmpty()) {
        btnAddClick();
        if (templates_.isEmpty())
            return;
    }
    if (!book_)
        cmbTemplatePropertiesEditValueChanged();
    if (!book_ || !cdsVatReport.Active())
        return;
    WaitCursor wait;
    VatReturnFill fill;
    // The column set is judged from the dataset itself, so it fits the rows actually being read.
    fill.vatColumns = ReadsVatSummaryColumns(cdsVatReport);
    fill.period = cxFromDate->text() + QStringLiteral(" - ") + cxToDate->text();
    // A view without an active sheet may report a negative index, which is raised to 0, the first
    // sheet.
    fill.activeSheet = std::max(0, sp->activeSheet());
    fill.companyVatRegNo = ReadCompanyVatRegNo(CurrentCompCode);
    // The grid is detached while the fill works through the dataset, so it does not follow each
    // move. The Reattach destructor connects it again on leaving the method, also when the fill
    // throws.
    cxGrid1->setDataSource(nullptr);
    struct Reattach {
        TTaxRptForm *f;
        ~Reattach() { f->cxGrid1->setDataSource(&f->dsVatReport_); }
    } reattach{this};
    ::FillVatReturn(*book_, cdsVatReport, fill);
    // The fill writes into the workbook behind the view's back, so the view has to be told to
    // redraw.
    sp->refresh();
}

// Saves the open workbook under a name suggested from the template and the period. A template
// called Return for January to March 2025 gives "Return  Jan25-Mar25.xlsx"; the English locale
// keeps the month names the same on every system. Without a workbook or a chosen path nothing is
// written.
void TTaxRptForm::btnSaveClick() {
    if (!book_)
        return;
    const QLocale c(QLocale::English);
    const QString name = cmbTemplate->currentText() + QStringLiteral("  ") +
                         c.toString(cxFromDate->date(), QStringLiteral("MMMyy")) + QLatin1Char('-') +
                         c.toString(cxToDate->date(), QStringLiteral("MMMyy")) + QStringLiteral(".xlsx");
    QString path = ChooseSaveFile(this, QStringLiteral("Export"), name, QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    book_->save(path);
    lastExportFile = path;
}
