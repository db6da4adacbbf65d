/*
 * Runs the ledger screen: builds its controls in code, fills the group tree and the account list,
 * and hands the ticked accounts with the chosen options to one of three print builders. FormShow
 * reads the lists; a click in the tree changes groupCode_, by which the list's filter picks rows,
 * so nothing is read again. The period combo and the Upto box write both date edits through
 * periods_, and lastValidTo_ holds the To date to fall back on. FormClose closes the datasets that
 * FormShow opened.
 */
#include "reports/finance/Ledger.h"

#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/TreeList.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/Session.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

const QString LedgerToDateMessage =
    QStringLiteral("Invalid Date!  Please select the date within active financial year");

namespace {

// Report types of rgOrientation and outputs of cxrgbPrintOption (the values the screen works with).
enum { kPortrait = 0, kLandscape1 = 1, kLandscape2 = 2, kSummary = 3 };
// Excel is 3, not 2, so an output id is no index into the captions; buildControls passes these
// values as the button ids.
enum { kScreen = 0, kPrinter = 1, kExcel = 3 };
}  // namespace

TLedgerForm::TLedgerForm(QWidget *parent)
    : TAcBaseRptDlgForm(parent),
      cdsAcGroup(QStringLiteral("cdsAcGroup")),
      cdsAcList(QStringLiteral("cdsAcList")) {
    setWindowTitle(QStringLiteral("Ledger"));
    // Rows are appended by position, in FormShow for the groups and in fillAccountList for the
    // accounts, so a change in the order or number of these fields must be made there as well.
    cdsAcGroup.FieldDefs() = {
        InMemoryField("ID", FieldType::Integer), InMemoryField("PARENTID", FieldType::Integer),
        InMemoryField("ACNAME", FieldType::String, 100), InMemoryField("CODE", FieldType::String, 4)};
    cdsAcList.FieldDefs() = {InMemoryField("L3_CODE", FieldType::String, 4),
                             InMemoryField("L3_NAME", FieldType::String, 100),
                             InMemoryField("AC_CODE", FieldType::String, 8),
                             InMemoryField("AC_NAME", FieldType::String, 100),
                             InMemoryField("SUBGROUP_TYPE", FieldType::String, 1),
                             InMemoryField("DEBIT", FieldType::Float),
                             InMemoryField("CREDIT", FieldType::Float),
                             InMemoryField("SEL", FieldType::Integer),
                             InMemoryField("PL_BS", FieldType::String, 1)};
    cdsAcList.AddCalcField(QStringLiteral("type"), FieldType::String, 10);
    cdsAcList.OnCalcFields = [this](DataSet &ds) { cdsAcListCalcFields(ds); };
    // The tree chooses the group; the list's own filter keeps the grid's find and header filters free.
    cdsAcList.OnFilterRecord = [this](DataSet &ds, bool &accept) {
        // A prefix test: group code 12 keeps accounts with L3_CODE 1201 and 1234 and drops 1301.
        // With groupCode_ empty each code passes, so the whole list shows.
        accept = ds.FieldByName(QStringLiteral("L3_CODE")).AsString().startsWith(groupCode_);
    };
    for (DataSet *d : {&cdsAcGroup, &cdsAcList}) d->SetLogChanges(false);
    dsAcGroup.SetDataSet(&cdsAcGroup);
    dsAcList.SetDataSet(&cdsAcList);
    buildControls();
}

// The datasets and data sources are members and die before the base class deletes the child
// widgets. Detaching the grid and the tree first keeps them from holding pointers to sources
// already gone.
TLedgerForm::~TLedgerForm() {
    cxgrdLedgerAcDBTableView->setDataSource(nullptr);
    cxDBTreeAcGroup->setDataSource(nullptr);
}

// Lays out the tree, the account list and the options side by side, then sets up the grid's
// columns and connects the handlers.
void TLedgerForm::buildControls() {
    cxpgRpts->tabBar()->hide();
    btnClose->hide();
    cxbtnExecute->setText(QStringLiteral("Preview"));

    auto *body = new QHBoxLayout;
    cxDBTreeAcGroup = new DataTreeList(cxtbsGen);
    cxDBTreeAcGroup->setObjectName(QStringLiteral("cxDBTreeAcGroup"));
    cxDBTreeAcGroup->setHeaderHidden(true);
    cxDBTreeAcGroup->setMaximumWidth(180);  // the groups' names; the accounts' list takes the width
    body->addWidget(cxDBTreeAcGroup, 1);

    auto *listSide = new QVBoxLayout;
    cxgrdLedgerAcDBTableView = new DataGrid(cxtbsGen);
    cxgrdLedgerAcDBTableView->setObjectName(QStringLiteral("cxgrdLedgerAcDBTableView"));
    listSide->addWidget(cxgrdLedgerAcDBTableView, 1);
    auto *listButtons = new QHBoxLayout;
    cxBtnRefresh = new QPushButton(QStringLiteral("Refresh"), cxtbsGen);
    cxBtnPrintList = new QPushButton(QStringLiteral("Print List"), cxtbsGen);
    btnExport = new QPushButton(QStringLiteral("Export List"), cxtbsGen);
    for (QPushButton *b : {cxBtnRefresh, cxBtnPrintList, btnExport}) listButtons->addWidget(b);
    listButtons->addStretch();
    listSide->addLayout(listButtons);
    body->addLayout(listSide, 4);

    auto *options = new QVBoxLayout;
    auto *periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(QStringLiteral("Period"), cxtbsGen));
    cxLkpPeriod = new QComboBox(cxtbsGen);
    cxLkpPeriod->setObjectName(QStringLiteral("cxLkpPeriod"));
    cxLkpPeriod->setMaxVisibleItems(12);
    periodRow->addWidget(cxLkpPeriod, 1);
    cxCbUpto = new QCheckBox(QStringLiteral("Upto"), cxtbsGen);
    periodRow->addWidget(cxCbUpto);
    options->addLayout(periodRow);
    // Builds one filter box with its All and Selected buttons and its combo, and hands all three
    // back through the reference parameters. The combo starts disabled; a click on Selected (id 1)
    // enables it.
    auto filter = [this, options](const QString &title, QGroupBox *&box, QButtonGroup *&all,
                                  QComboBox *&lookup, int rows) {
        all = MakeRadioGroup(cxtbsGen, title, {QStringLiteral("All"), QStringLiteral("Selected")}, 2, &box);
        lookup = new QComboBox(box);
        lookup->setMaxVisibleItems(rows);
        lookup->setEnabled(false);
        // The cast relies on MakeRadioGroup giving the box a grid layout; the combo goes below the
        // buttons, across two columns.
        static_cast<QGridLayout *>(box->layout())->addWidget(lookup, 1, 0, 1, 2);
        options->addWidget(box);
        connect(all, &QButtonGroup::idClicked, this,
                [this, lookup](int id) { RunHandler([lookup, id] { lookup->setEnabled(id == 1); }); });
    };
    filter(QStringLiteral("Branch"), pnlBranch, cxRgBranchAll, cxLkpBranch, 12);
    filter(QStringLiteral("Department"), pnlDept, cxRgDeptAll, cxLkpDept, 12);
    filter(QStringLiteral("Job"), pnlJob, cxRgJobAll, cxLkpJob, 24);
    QGroupBox *box = nullptr;
    cxrgbPrintOption =
        MakeRadioGroup(cxtbsGen, QStringLiteral("Output Report to"),
                       {QStringLiteral("Screen"), QStringLiteral("Printer"), QStringLiteral("Excel")}, 3,
                       &box, {kScreen, kPrinter, kExcel});
    options->addWidget(box);
    rgOrientation = MakeRadioGroup(cxtbsGen, QStringLiteral("Report Type"),
                                   {QStringLiteral("Portrait"), QStringLiteral("Landscape - Format 1"),
                                    QStringLiteral("Landscape - Format 2"), QStringLiteral("Summary Report")},
                                   2, &box, {kPortrait, kLandscape1, kLandscape2, kSummary});
    options->addWidget(box);
    cxCbExpanded = new QCheckBox(QStringLiteral("Expanded"), cxtbsGen);
    cbFCAmount = new QCheckBox(QStringLiteral("Show FC Amount"), cxtbsGen);
    cbHideZero = new QCheckBox(QStringLiteral("Hide Zero Values"), cxtbsGen);
    cbHideZero->setChecked(true);
    cxCbSaveReport = new QCheckBox(QStringLiteral("Save Report"), cxtbsGen);
    cxCbSaveReport->setToolTip(QStringLiteral("Save Report in PDF Format"));
    for (QCheckBox *c : {cxCbExpanded, cbFCAmount, cbHideZero, cxCbSaveReport}) options->addWidget(c);
    cxCbExpanded->hide();
    cbFCAmount->hide();
    btnOpenReport = new QPushButton(QStringLiteral("Open Saved Report"), cxtbsGen);
    options->addWidget(btnOpenReport);
    options->addStretch();
    body->addLayout(options, 1);
    GenLayout->addLayout(body, 1, 0, 1, -1);

    cxButton1 = new QPushButton(QStringLiteral("Close"), pnlRight);
    pnlRight->layout()->addWidget(cxButton1);

    DataGrid *g = cxgrdLedgerAcDBTableView;
    g->setDataSource(&dsAcList);
    g->addColumn(QStringLiteral("L3_CODE"), QStringLiteral("Group Code")).visible = false;
    // Widths that show a whole code and the balances in full on a 1366 x 768 screen; the name takes what
    // the list has left.
    g->addColumn(QStringLiteral("AC_CODE"), QStringLiteral("A/c Code")).width = 68;
    g->addColumn(QStringLiteral("AC_NAME"), QStringLiteral("A/c Name")).width = 100;
    g->addColumn(QStringLiteral("L3_NAME"), QStringLiteral("Group Name")).width = 95;
    g->addColumn(QStringLiteral("type"), QStringLiteral("Type")).width = 45;
    for (const char *f : {"DEBIT", "CREDIT"}) {
        GridColumn &c = g->addColumn(QString::fromLatin1(f),
                                     f[0] == 'D' ? QStringLiteral("Debit") : QStringLiteral("Credit"));
        c.footerSummary = SummaryKind::Sum;
        c.width = 85;
    }
    for (int i = 0; i < g->columnCount(); ++i) g->column(i).readOnly = true;
    g->columnsChanged();
    g->setSelectionColumn(true);
    g->setKeyFieldName(QStringLiteral("AC_CODE"));
    g->setMultiSelect(true);
    g->setFindPanelVisible(true);
    g->setFooterVisible(true);
    g->view()->horizontalHeader()->setSectionResizeMode(g->model()->columnOfField("AC_NAME"),
                                                        QHeaderView::Stretch);

    cxDBTreeAcGroup->setDataSource(&dsAcGroup);
    cxDBTreeAcGroup->setFields(QStringLiteral("ID"), QStringLiteral("PARENTID"), QStringLiteral("ACNAME"));
    connect(cxDBTreeAcGroup, &QTreeView::clicked, this,
            [this] { RunHandler([this] { cxDBTreeAcGroupClick(); }); });

    bindClick(cxBtnRefresh, [this] { cxBtnRefreshClick(); });
    bindClick(cxBtnPrintList, [this] { cxBtnPrintListClick(); });
    bindClick(btnExport, [this] { btnExportClick(); });
    bindClick(btnOpenReport, [this] { btnOpenReportClick(); });
    bindClick(cxButton1, [this] { close(); });
    connect(rgOrientation, &QButtonGroup::idClicked, this,
            [this] { RunHandler([this] { rgOrientationClick(); }); });
    connect(cxrgbPrintOption, &QButtonGroup::idClicked, this,
            [this] { RunHandler([this] { cxrgbPrintOptionClick(); }); });
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cxLkpPeriodPropertiesChange(); }); });
    connect(cxCbUpto, &QCheckBox::toggled, this,
            [this] { RunHandler([this] { cxLkpPeriodPropertiesChange(); }); });
    // editingFinished comes on Enter or loss of focus, so a half-typed date is not checked at each
    // keystroke.
    connect(cxdeToDate, &QDateEdit::editingFinished, this,
            [this] { RunHandler([this] { cxdeToDatePropertiesValidate(); }); });
}

void TLedgerForm::FormCreate() {
    const int dec = ActiveBaseDecimals();
    for (const char *f : {"DEBIT", "CREDIT"})
        if (GridColumn *c = cxgrdLedgerAcDBTableView->columnByField(QString::fromLatin1(f))) {
            c->displayFormat = GetBracketFormat(dec);
            c->footerFormat = GetDecimalFormat(dec);
        }
    cxgrdLedgerAcDBTableView->columnsChanged();
}

// Fills the screen afresh on each show. periods_ has to be made before a period is chosen in the
// combo, since that change runs cxLkpPeriodPropertiesChange, which needs it.
void TLedgerForm::FormShow() {
    if (IsWebRemoting)
        cxrgbPrintOption->button(kPrinter)->setChecked(true);
    // Called by hand because setChecked does not emit idClicked; otherwise the run button could
    // keep the caption of another output.
    cxrgbPrintOptionClick();
    // A hidden filter box counts as All, since chosen() ignores it; the same goes for the
    // department and job boxes at the end.
    pnlBranch->setVisible(BranchEnabled);
    const FinYearContext year = ActiveFinYear();
    // Once today is past the year end, To is the last day of the year; until then it is the
    // working date. From is the first of that month: a To of 15 March gives 1 March.
    const QDate to = QDate::currentDate() > year.endDate ? year.endDate : WorkingDate;
    const QDate from(to.year(), to.month(), 1);
    cxdeFrmDate->setDate(from);
    cxdeToDate->setDate(to);
    lastValidTo_ = to;

    LedgerScreenLists lists;
    {
        WaitCursor wait;
        lists = ReadLedgerScreenLists(year, ActiveAcGroupId());
    }
    periodRows_ = lists.periods;
    FillCodeCombo(cxLkpBranch, lists.branches);
    FillCodeCombo(cxLkpDept, lists.depts);
    FillCodeCombo(cxLkpJob, lists.jobs);
    periods_ = std::make_unique<PeriodSelector>(periodRows_, PeriodSelector::YearStart::List, year.startDate,
                                                year.endDate, WorkingDate);
    {
        // Without the blocker the first item added to the empty combo would become current and run
        // the period handler. Index -1 makes the choice below a real change, so the handler runs
        // even if the same period was chosen last time. If no period starts on From, the combo
        // stays blank and the dates above stand.
        const QSignalBlocker block(cxLkpPeriod);
        cxLkpPeriod->clear();
        for (const PeriodRow &p : periodRows_) cxLkpPeriod->addItem(p.monthYear(), p.period);
        cxLkpPeriod->setCurrentIndex(-1);
    }
    // The period that starts on From: choosing it puts that period's dates into the edits.
    for (int i = 0; i < periodRows_.size(); ++i)
        if (periodRows_[i].startDate == from)
            cxLkpPeriod->setCurrentIndex(i);

    cdsAcGroup.Close();
    cdsAcGroup.CreateDataSet();
    for (const AcGroupNode &n : lists.groups) cdsAcGroup.AppendRecord({n.ID, n.PARENTID, n.ACNAME, n.CODE});
    cdsAcGroup.First();
    cxDBTreeAcGroup->rebuild();
    fillAccountList(lists.accounts);
    // Selecting a key in code is not a click, so the prefix is cleared here by hand; the list
    // opens with the accounts of all groups.
    groupCode_.clear();
    cdsAcList.SetFiltered(true);
    cxDBTreeAcGroup->selectKey(0);
    cxDBTreeAcGroup->expandToDepth(0);
    cdsAcList.First();

    for (QWidget *w : {static_cast<QWidget *>(pnlDept), static_cast<QWidget *>(pnlJob)})
        w->setVisible(JobAllocationEnabled);
}

void TLedgerForm::FormClose() {
    if (dmFinRpt)
        dmFinRpt->CloseLedgerData();
    cdsAcList.Close();
    cdsAcGroup.Close();
}

// Replaces all rows of the list. Controls are disabled meanwhile, so that the grid does not follow
// each append.
void TLedgerForm::fillAccountList(const QList<AcListRow> &rows) {
    cdsAcList.DisableControls();
    cdsAcList.Close();
    cdsAcList.CreateDataSet();
    for (const AcListRow &r : rows)
        cdsAcList.AppendRecord(
            {r.L3_CODE, r.L3_NAME, r.AC_CODE, r.AC_NAME, r.SUBGROUP_TYPE, r.DEBIT, r.CREDIT, 0, r.PL_BS});
    cdsAcList.First();
    cdsAcList.EnableControls();
}

// Only SUBGROUP_TYPE is filled in the temporary row, to reuse AcListRow's type() for the text
// rather than repeat its rule here. This holds as long as type() needs no other field.
void TLedgerForm::cdsAcListCalcFields(DataSet &ds) {
    AcListRow r;
    r.SUBGROUP_TYPE = ds.FieldByName(QStringLiteral("SUBGROUP_TYPE")).AsString();
    ds.FieldByName(QStringLiteral("type")).SetAsString(r.type());
}

// Finds the code of the clicked node in the group dataset by its ID. Without a valid key the code
// is empty and the list shows each account.
void TLedgerForm::cxDBTreeAcGroupClick() {
    const QVariant key = cxDBTreeAcGroup->currentKey();
    const QVariant code =
        key.isValid() ? cdsAcGroup.Lookup(QStringLiteral("ID"), key, QStringLiteral("CODE")) : QVariant();
    groupCode_ = code.toString().trimmed();
    // Ticks are dropped with the change of group, so a run covers just the accounts ticked under
    // the group on view.
    cxgrdLedgerAcDBTableView->setAllChecked(false);
    // Switching the filter off and on makes the list apply the new groupCode_, which the filter
    // handler reads only when it runs.
    cdsAcList.SetFiltered(false);
    cdsAcList.SetFiltered(true);
    cdsAcList.First();
}

// Reads the accounts alone. groupCode_ is kept, so the chosen group still limits the refreshed
// list.
void TLedgerForm::cxBtnRefreshClick() {
    // The same figures as when shown: the retained-earnings row keeps its brought-forward figure.
    QList<AcListRow> accounts;
    {
        WaitCursor wait;
        accounts = ReadAccountList(ActiveFinYear(), ActiveAcGroupId(), true);
    }
    fillAccountList(accounts);
    cdsAcList.SetFiltered(true);
}

// For the summary the filter boxes are disabled, not cleared, so their choices are there again
// when another type is picked.
void TLedgerForm::rgOrientationClick() {
    const int type = rgOrientation->checkedId();
    const bool landscape = type == kLandscape1 || type == kLandscape2;
    cxCbExpanded->setVisible(landscape);
    cbFCAmount->setVisible(landscape);
    for (QGroupBox *b : {pnlBranch, pnlDept, pnlJob}) b->setEnabled(type != kSummary);
}

void TLedgerForm::cxrgbPrintOptionClick() {
    const int id = cxrgbPrintOption->checkedId();
    cxbtnExecute->setText(id == kExcel     ? QStringLiteral("Generate")
                          : id == kPrinter ? QStringLiteral("Print")
                                           : QStringLiteral("Preview"));
}

// Does nothing before the first show or while no period is chosen. Otherwise the selector turns
// the period number in the combo's item data and the Upto tick into both dates, and the new To
// date becomes the one to fall back on.
void TLedgerForm::cxLkpPeriodPropertiesChange() {
    if (!periods_ || cxLkpPeriod->currentIndex() < 0)
        return;
    periods_->upto = cxCbUpto->isChecked();
    periods_->applyPeriod(cxLkpPeriod->currentData().toInt());
    cxdeFrmDate->setDate(periods_->fromDate);
    cxdeToDate->setDate(periods_->toDate);
    lastValidTo_ = periods_->toDate;
}

// Accepts a To date within the active year, first and last day included. A refused date is
// replaced by the last accepted one: in a year ending 31 December, 5 January typed over 30
// November goes back to 30 November.
bool TLedgerForm::cxdeToDatePropertiesValidate() {
    const FinYearContext year = ActiveFinYear();
    const QDate d = cxdeToDate->date();
    if (d.isValid() && d >= year.startDate && d <= year.endDate) {
        lastValidTo_ = d;
        return true;
    }
    MessageDlg(LedgerToDateMessage, mtError, mbOK);
    cxdeToDate->setDate(lastValidTo_);
    cxdeToDate->setFocus();
    return false;
}

// Gives the code for one filter, or an empty string for no filter. isVisibleTo asks whether the
// box is hidden within the form, so the answer does not depend on the form itself being on screen.
QString TLedgerForm::chosen(QButtonGroup *all, QComboBox *lookup) const {
    return all->checkedId() == 1 && lookup->parentWidget()->isVisibleTo(this) ? ComboCode(lookup) : QString();
}

QList<QPair<QString, QString>> TLedgerForm::tickedAccounts() const {
    QList<QPair<QString, QString>> out;
    DataSet &list = const_cast<DataSet &>(cdsAcList);
    if (!list.Active())
        return out;
    const Field &code = list.FieldByName(QStringLiteral("AC_CODE"));
    const Field &name = list.FieldByName(QStringLiteral("AC_NAME"));
    for (int recNo : cxgrdLedgerAcDBTableView->checkedRecNos())
        out.append({list.ValueAt(recNo, code).toString(), list.ValueAt(recNo, name).toString()});
    return out;
}

// Locate moves the list to the account and RecNo then names the row to tick, so the call also
// changes the current row.
bool TLedgerForm::tickAccount(const QString &acCode, bool on) {
    if (!cdsAcList.Locate(QStringLiteral("AC_CODE"), acCode))
        return false;
    cxgrdLedgerAcDBTableView->setRowChecked(cdsAcList.RecNo(), on);
    return true;
}

// Gathers the options once, then runs the builder for the report type. lastOutputFile is cleared
// first, so that a run without output leaves no path of an earlier one.
void TLedgerForm::cxbtnExecuteClick() {
    lastOutputFile.clear();
    LedgerOptions o;
    o.fromDate = cxdeFrmDate->date();
    o.toDate = cxdeToDate->date();
    o.hideZero = cbHideZero->isChecked();
    o.deptCode = chosen(cxRgDeptAll, cxLkpDept);
    o.jobNo = chosen(cxRgJobAll, cxLkpJob);
    o.branchCode = chosen(cxRgBranchAll, cxLkpBranch);
    const int out = cxrgbPrintOption->checkedId();
    o.output = out == kExcel     ? ReportChoice::Excel
               : out == kPrinter ? ReportChoice::Printer
                                 : ReportChoice::Screen;
    o.saveReport = cxCbSaveReport->isChecked();
    const QString deptText = cxLkpDept->currentText();
    switch (rgOrientation->checkedId()) {
        case kLandscape1:
        case kLandscape2:
            // Read for the landscape types alone: the boxes keep their ticks while hidden, and a
            // tick left there must not reach another type.
            o.showFcAmount = cbFCAmount->isChecked();
            o.expanded = cxCbExpanded->isChecked();
            PrintLedgerLandscape(tickedAccounts(), o, rgOrientation->checkedId() == kLandscape2,
                                 cxLkpBranch->currentText(), cxLkpJob->currentText(), deptText,
                                 &lastOutputFile);
            break;
        case kSummary:
            PrintLedgerSummary(tickedAccounts(), o, &lastOutputFile);
            break;
        // Portrait, and also the case that no type is checked (id -1).
        default:
            // Zeroed first, so that a run for which the builder returns false does not keep the
            // totals of the one before.
            CurrDrtot = CurrCrTot = Currency();
            if (PrintLedgerPortrait(tickedAccounts(), o, deptText, &lastOutputFile)) {
                // The period totals of the account built last, as the portrait builder leaves them.
                DataSet &s = dmFinRpt->cdsLedgSumm;
                s.Last();
                CurrDrtot = s.FieldByName(QStringLiteral("CurrDr")).AsCurrency();
                CurrCrTot = s.FieldByName(QStringLiteral("CurrCr")).AsCurrency();
            }
            break;
    }
    // A job filter is never combined with a department filter: the department choice goes back to "All".
    if (!o.jobNo.isEmpty()) {
        cxRgDeptAll->button(0)->setChecked(true);
        // The button was set by code, which runs no click handler, so the combo is disabled here.
        cxLkpDept->setEnabled(false);
    }
}

void TLedgerForm::cxBtnPrintListClick() {
    PreviewGrid(cxgrdLedgerAcDBTableView, QStringLiteral("Ledger List Preview"),
                QStringLiteral("Ledger List\n\rFROM ") + cxdeFrmDate->text() + QStringLiteral(" TO ") +
                    cxdeToDate->text(),
                true, true);
}

// An empty path means there is no file to record, and lastOutputFile keeps its value. The file is
// opened only if it is found on disk.
void TLedgerForm::btnExportClick() {
    const QString path = ExportGridToChosenFile(
        this, cxgrdLedgerAcDBTableView, QStringLiteral("Export List"),
        QDir(UserDocumentsFolder).filePath(QStringLiteral("Ledger List")), QStringLiteral(".htm"));
    if (path.isEmpty())
        return;
    lastOutputFile = path;
    if (QFileInfo::exists(path))
        OpenSavedFile(path);
}

void TLedgerForm::btnOpenReportClick() {
    OpenSavedReport(this);
}
