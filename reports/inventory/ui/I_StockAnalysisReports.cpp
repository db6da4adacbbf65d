/*
 * Runs four stock report screens along one path. Each constructor builds the criteria widgets,
 * binds the Report to a pipeline over the form's dataset and loads the layout; FormCreate then
 * sets default dates and fills the lookups. cxbtnExecuteClick copies the widgets into a criteria
 * struct, opens the data with it, sets labels, formats and visibility on the layout and hands the
 * report to Output. The Report objects are reused from run to run, so a setting that varies must
 * be set again each time. Radio ids and combo positions serve as enum values and list indexes, so
 * their order matters.
 */
#include "reports/inventory/ui/I_StockAnalysisReports.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "reports/inventory/ui/I_StockListReports.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/UMPassword.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives an invalid date when there is no dmAccounts. An invalid QDate sorts before every valid
// one, so a caller that compares with it has to test isValid first.
QDate yearStart() {
    return dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate();
}
QDate yearEnd() {
    return dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate();
}
// The session's working date leads; the system date only stands in when none is set.
QDate workingDay() {
    return WorkingDate.isValid() ? WorkingDate : QDate::currentDate();
}
QString baseCurrency() {
    return dmAccounts ? dmAccounts->AC_BaseCurrency() : QString();
}

// A strip of criteria above the pages; returns its layout.
QVBoxLayout *criteriaAbove(TI_BaseRptDlgForm *form, QWidget **strip) {
    *strip = new QWidget(form);
    auto *l = new QVBoxLayout(*strip);
    l->setContentsMargins(0, 0, 0, 0);
    // The cast is unchecked: it relies on the base form's top-level layout being a box layout.
    static_cast<QBoxLayout *>(form->layout())->insertWidget(0, *strip);
    return l;
}

QGridLayout *criteriaBelow(TI_BaseRptDlgForm *form, QWidget **strip) {
    *strip = new QWidget(form);
    auto *g = new QGridLayout(*strip);
    g->setContentsMargins(0, 0, 0, 0);
    // Position 2 counts on criteriaAbove having run first: its strip is then at 0 and the base
    // form's first item at 1, so this strip comes directly after that item. Called the other way
    // round, it would end up one base item further down.
    static_cast<QBoxLayout *>(form->layout())->insertWidget(2, *strip);
    return g;
}

// The returned row holds the label at 0, the widget at 1 and a stretch at 2. Callers add more
// widgets at 2 and 3, which keeps them ahead of the stretch and so packed to the left.
QHBoxLayout *labelled(QVBoxLayout *layout, QWidget *parent, const QString &text, QWidget *w) {
    auto *row = new QHBoxLayout;
    auto *l = new QLabel(text, parent);
    // The buddy makes the & shortcut in the label text move the focus to w.
    l->setBuddy(w);
    row->addWidget(l);
    row->addWidget(w);
    row->addStretch();
    layout->addLayout(row);
    return row;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &text, bool on) {
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(on);
    return c;
}

void formatQuantities(Report &report, const QStringList &names, int decimals, bool signedValues) {
    for (const QString &n : names) SetReportQtyFormatByName(n, &report, decimals, signedValues);
}

}  // namespace

// ================================================================ product ageing (364)

TI_ProductAgeingForm::TI_ProductAgeingForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plProductAgeing(QStringLiteral("plProductAgeing"), data.cdsProductAgeing) {
    setObjectName(QStringLiteral("TI_ProductAgeingForm"));
    setWindowTitle(QStringLiteral("Product Ageing"));
    QWidget *top = nullptr;
    QVBoxLayout *tl = criteriaAbove(this, &top);
    cxdeAsOn = IvDateEdit(top, QStringLiteral("cxdeAsOn"));
    labelled(tl, top, QStringLiteral("&As on"), cxdeAsOn);
    pages = new TIvValuePages(this, top, tl);

    QWidget *bottom = nullptr;
    QGridLayout *g = criteriaBelow(this, &bottom);
    auto *ageing = new QGroupBox(QStringLiteral("Ageing"), bottom);
    ageing->setObjectName(QStringLiteral("grpAgeing"));
    auto *ag = new QHBoxLayout(ageing);
    const char *labels[] = {"0  -", "31 -", "61 -", "91 -", "Above"};
    // Each label starts one day after the limit before it, as in 31 after 30, and edtAgChanged
    // keeps that up. The fifth entry repeats the fourth, because the last bucket is open and
    // prints as "Above 120".
    const int limits[] = {30, 60, 90, 120, 120};
    for (int i = 0; i < 5; ++i) {
        lblAg[size_t(i)] = new QLabel(QLatin1String(labels[i]), ageing);
        lblAg[size_t(i)]->setObjectName(QStringLiteral("lblAg%1").arg(i + 1));
        auto *e = new QLineEdit(QString::number(limits[i]), ageing);
        e->setObjectName(QStringLiteral("edtAg%1").arg(i + 1));
        e->setValidator(new QIntValidator(0, 99999, e));
        e->setMaximumWidth(48);
        edtAg[size_t(i)] = e;
        ag->addWidget(lblAg[size_t(i)]);
        ag->addWidget(e);
        // The fifth box gets no handler: it only mirrors the fourth, and edtAgChanged(4) would
        // index lblAg[5], past the end of the array. The connection is made after the starting
        // text is set, so building the form triggers no recalculation.
        if (i < 4)
            connect(e, &QLineEdit::textChanged, this, [this, i] { edtAgChanged(i); });
    }
    edtAg[4]->setReadOnly(true);
    g->addWidget(ageing, 0, 0);
    rptTypeBox = new QWidget(bottom);
    auto *rt = new QVBoxLayout(rptTypeBox);
    rt->setContentsMargins(0, 0, 0, 0);
    cxRgRptType = RadioGroup(rptTypeBox, rt, QStringLiteral("cxRgRptType"),
                             {QStringLiteral("by Quantity"), QStringLiteral("by Value")}, Qt::Horizontal);
    g->addWidget(rptTypeBox, 1, 0);
    // Both layouts read the same pipeline and so the same rows; a run prints one of the two.
    for (Report *r : {&rptProductAgeing, &rptProductAgeingbyValue}) r->bindPipeline(&plProductAgeing);
    LoadInventoryLayout(rptProductAgeing, QStringLiteral("rptProductAgeing"));
    LoadInventoryLayout(rptProductAgeingbyValue, QStringLiteral("rptProductAgeingbyValue"));
}

TI_ProductAgeingForm::~TI_ProductAgeingForm() = default;

void TI_ProductAgeingForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    const QDate end = yearEnd();
    // The date is held back to the end of the year when the working day lies beyond it. Without
    // the isValid test an unknown year end would count as earlier than any working day and be put
    // into the box.
    cxdeAsOn->setDate(end.isValid() && workingDay() > end ? end : workingDay());
    // Hiding the box is what withholds the value report: cxbtnExecuteClick looks at its
    // visibility, not at CanViewCost again.
    rptTypeBox->setVisible(CanViewCost());
    pages->FillLookups();
}

// Handles one step and leaves the rest to Qt: setText on the next box fires its textChanged, which
// calls this method with the next index. With 45 typed in the first box, the second becomes 90
// under "46 -", the third 135 under "91 -", the fourth 180 under "136 -" and the fifth 180.
// Changing the second box to 50 while the first is 30 gives 80, 110 and 110. A box whose text does
// not change sends no signal, so the chain ends there. An empty box counts as 0.
void TI_ProductAgeingForm::edtAgChanged(int index) {
    const int v = edtAg[size_t(index)]->text().toInt();
    // The fourth limit ends the chain; the last label stays "Above", so only the number is copied.
    if (index == 3) {
        edtAg[4]->setText(edtAg[3]->text());
        return;
    }
    lblAg[size_t(index + 1)]->setText(QString::number(v + 1) + QStringLiteral(" -"));
    const int next = index == 0 ? 2 * v : v + edtAg[0]->text().toInt();
    edtAg[size_t(index + 1)]->setText(QString::number(next));
}

void TI_ProductAgeingForm::cxbtnExecuteClick() {
    TIvAgeingCriteria c;
    // The page number is cast straight to the enum, so the order of the pages in TIvValuePages and
    // the values of TIvAgeingPage have to agree.
    c.page = static_cast<TIvAgeingPage>(pages->Page());
    c.asOn = cxdeAsOn->date();
    // Four limits describe all five buckets, since the fifth box is a copy of the fourth.
    for (int i = 0; i < 4; ++i) c.limits[size_t(i)] = edtAg[size_t(i)]->text().toInt();
    c.fromCode = pages->FromCode();
    c.toCode = pages->ToCode();
    c.catKey = pages->catKey;
    c.manufKey = pages->ManufKey();
    // isVisible is also false while the form itself is not on the screen, so a run started before
    // the form is shown gives the quantity report.
    c.byValue = rptTypeBox->isVisible() && cxRgRptType->checkedId() == 1;
    // Comes before the labels because criteriaText, printed further down, is read from data, which
    // learns of the criteria only here.
    data.Open(c);
    Report &report = c.byValue ? rptProductAgeingbyValue : rptProductAgeing;
    // Joins label and limit into the column heading: "31 -" and "60" print as "31 - 60", "Above"
    // and "120" as "Above 120". The headings therefore follow the limits the user typed.
    for (int i = 0; i < 5; ++i)
        SetReportText(QStringLiteral("lblAg%1").arg(i + 1),
                      lblAg[size_t(i)]->text() + QLatin1Char(' ') + edtAg[size_t(i)]->text().trimmed(),
                      &report);
    SetReportText(QStringLiteral("AsOnDate"), QStringLiteral("as on ") + cxdeAsOn->text(), &report);
    SetReportText(QStringLiteral("Criteria"), data.criteriaText, &report);
    FormatReportAmounts(baseCurrency(), &report);
    lastReport = &report;
    Output(report, QStringLiteral("PRODUCT AGEING"));
}

// ================================================================ product transactions (362)

TI_ProductTransactionForm::TI_ProductTransactionForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plProdTrans(QStringLiteral("plProdTrans"), data.cdsProdTrans) {
    setObjectName(QStringLiteral("TI_ProductTransactionForm"));
    setWindowTitle(QStringLiteral("Product Transaction"));
    QWidget *top = nullptr;
    QVBoxLayout *tl = criteriaAbove(this, &top);
    cxFromDate = IvDateEdit(top, QStringLiteral("cxFromDate"));
    cxToDate = IvDateEdit(top, QStringLiteral("cxToDate"));
    QHBoxLayout *dates = labelled(tl, top, QStringLiteral("Date  &From"), cxFromDate);
    // Positions 2 and 3 lie between the From date and the stretch that labelled added, which puts
    // both dates on one line.
    dates->insertWidget(2, new QLabel(QStringLiteral("To"), top));
    dates->insertWidget(3, cxToDate);
    cxFromCode = IvButtonEdit(top, QStringLiteral("cxFromCode"));
    cxToCode = IvButtonEdit(top, QStringLiteral("cxToCode"));
    QHBoxLayout *codes = labelled(tl, top, QStringLiteral("Product &Code"), cxFromCode);
    codes->insertWidget(2, cxToCode);
    range = new TIvCodeRange(this, cxFromCode, cxToCode);
    cxRgRptType = RadioGroup(
        top, tl, QStringLiteral("cxRgRptType"),
        {QStringLiteral("No Grouping"), QStringLiteral("By Location"), QStringLiteral("By Transaction")},
        Qt::Horizontal, QStringLiteral("Type"));
    // Removing a tab does not delete its page, so the general page is hidden as well. The three
    // pages added next stand in the same order as the radio buttons, which BindPageSelection ties
    // to them.
    cxtbsGen->hide();
    cxpgRpts->removeTab(0);
    AddPage(QStringLiteral("tsNoGrouping"), QStringLiteral("No Grouping"));
    QGridLayout *g = nullptr;
    QWidget *p = AddPage(QStringLiteral("tsLocation"), QStringLiteral("By Location"), &g);
    auto *locBox = new QVBoxLayout;
    cxRgLoc = RadioGroup(p, locBox, QStringLiteral("cxRgLoc"),
                         {QStringLiteral("All"), QStringLiteral("Selected ")}, Qt::Horizontal);
    g->addLayout(locBox, 0, 0);
    cxLkpLoc = IvCombo(p, QStringLiteral("cxLkpLoc"));
    cxLkpLoc->setEnabled(false);
    g->addWidget(cxLkpLoc, 0, 1);
    p = AddPage(QStringLiteral("tsTransaction"), QStringLiteral("By Transaction"), &g);
    auto *trBox = new QVBoxLayout;
    cxRgTrans = RadioGroup(p, trBox, QStringLiteral("cxRgTrans"),
                           {QStringLiteral("All"), QStringLiteral("Selected ")}, Qt::Horizontal);
    g->addLayout(trBox, 0, 0);
    cxCmbTrans = IvCombo(p, QStringLiteral("cxCmbTrans"));
    // Items go in unsorted and one for each kind, because cxbtnExecuteClick passes the combo
    // position as the kind.
    for (const TIvTransKindDef &k : IvTransKinds()) cxCmbTrans->addItem(k.caption);
    cxCmbTrans->setCurrentIndex(0);
    cxCmbTrans->setEnabled(false);
    g->addWidget(cxCmbTrans, 0, 1);
    BindPageSelection(cxRgRptType);
    // Going back to All only disables the combo and leaves its choice standing, so
    // cxbtnExecuteClick has to ask the radio group before it reads the combo. The transaction pair
    // works the same way.
    connect(cxRgLoc, &QButtonGroup::idToggled, this,
            [this] { cxLkpLoc->setEnabled(cxRgLoc->checkedId() == 1); });
    connect(cxRgTrans, &QButtonGroup::idToggled, this,
            [this] { cxCmbTrans->setEnabled(cxRgTrans->checkedId() == 1); });
    QWidget *bottom = nullptr;
    QGridLayout *b = criteriaBelow(this, &bottom);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    cxChkShowCost =
        check(bottom, QStringLiteral("cxChkShowCost"), QStringLiteral("Show Cost && Price"), false);
    b->addWidget(cxChkShowCost, 0, 0);
    rptProdTrans.bindPipeline(&plProdTrans);
    LoadInventoryLayout(rptProdTrans, QStringLiteral("rptProdTrans"));
}

TI_ProductTransactionForm::~TI_ProductTransactionForm() = default;

void TI_ProductTransactionForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    const QDate start = yearStart(), end = yearEnd();
    // Without a known year start the range begins on 1 January of the working day's year.
    cxFromDate->setDate(start.isValid() ? start : QDate(workingDay().year(), 1, 1));
    cxToDate->setDate(end.isValid() && QDate::currentDate() > end ? end : workingDay());
    // A working day before the start of the year would turn the range round, so To is raised to
    // From.
    if (cxFromDate->date() > cxToDate->date())
        cxToDate->setDate(cxFromDate->date());
    // The same arrangement as for ageing by value: the run takes a hidden box as "no cost",
    // whatever its check state.
    cxChkShowCost->setVisible(CanViewCost());
    TI_LkpDataModule &lk = IvLookups();
    ReopenDataSet(lk.cdsLocL);
    IvFillLookup(cxLkpLoc, lk.cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
    ReopenDataSet(lk.cdsInvSettingsL);
    // The constructor made range without codes; they come from the settings dataset, which is
    // therefore reopened first.
    range->codes = IvProductCodesInUse(lk.cdsInvSettingsL);
}

void TI_ProductTransactionForm::cxbtnExecuteClick() {
    // Only the From code is demanded; an empty To code goes into the criteria as an empty string.
    Require(!cxFromCode->text().trimmed().isEmpty(), QStringLiteral("Please enter a product code!"));
    TIvProdTransCriteria c;
    c.from = cxFromDate->date();
    c.to = cxToDate->date();
    c.fromCode = cxFromCode->text().trimmed();
    c.toCode = cxToCode->text().trimmed();
    QString fromTo = cxFromDate->text() + QStringLiteral(" - ") + cxToDate->text();
    // A location or kind is set only when its page is chosen and "Selected" is on. Otherwise the
    // criteria keep their defaults, even if a combo on another page still holds a choice. The
    // chosen name is put in front of the dates, so the heading shows the restriction.
    if (cxRgRptType->checkedId() == 1 && cxRgLoc->checkedId() == 1) {
        c.locKey = cxLkpLoc->currentData();
        fromTo = cxLkpLoc->currentText() + QLatin1Char(' ') + fromTo;
    } else if (cxRgRptType->checkedId() == 2 && cxRgTrans->checkedId() == 1) {
        c.kind = cxCmbTrans->currentIndex();
        fromTo = cxCmbTrans->currentText() + QLatin1Char(' ') + fromTo;
    }
    SetReportText(QStringLiteral("LblFromTo"), fromTo, &rptProdTrans);
    data.Open(c);
    FormatReportAmounts(baseCurrency(), &rptProdTrans);
    formatQuantities(rptProdTrans,
                     {QStringLiteral("qtyin"), QStringLiteral("qtyout"), QStringLiteral("stock"),
                      QStringLiteral("totalqtyin"), QStringLiteral("totalqtyout"), QStringLiteral("balance"),
                      QStringLiteral("qty"), QStringLiteral("totalqty"), QStringLiteral("grandtotalqty")},
                     IvQtyDecimals(), true);
    const bool cost = cxChkShowCost->isVisible() && cxChkShowCost->isChecked();
    // Set in both directions on every run, since the layout would otherwise keep the state of the
    // run before. The two fields named below are switched by name in addition to the components
    // tagged 2.
    SetReportVisibleByTag(2, cost, &rptProdTrans);
    for (const char *n : {"DBTxtPrice", "DBTxtAvgCost"})
        SetReportComponentVisible(QLatin1String(n), cost, &rptProdTrans);
    lastReport = &rptProdTrans;
    Output(rptProdTrans, QStringLiteral("PRODUCT TRANSACTION REPORT"));
}

// ================================================================ product movement (365)

TI_ProdMovmentRptDlgForm::TI_ProdMovmentRptDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plProdMovement(QStringLiteral("plProdMovement"), data.cdsProdMovement) {
    setObjectName(QStringLiteral("TI_ProdMovmentRptDlgForm"));
    setWindowTitle(QStringLiteral("Product Movement Report"));
    // This screen keeps the base form's general page, blanks its caption and hides its lookup,
    // then lays its own criteria out from grid row 1 down.
    cxpgRpts->setTabText(0, QString());
    cxextlkpGen->hide();
    cxLkpPeriod = IvCombo(cxtbsGen, QStringLiteral("cxLkpPeriod"));
    cxCbUpto = check(cxtbsGen, QStringLiteral("cxCbUpto"), QStringLiteral("&Upto"), true);
    cxDtFrom = IvDateEdit(cxtbsGen, QStringLiteral("cxDtFrom"));
    cxDtTo = IvDateEdit(cxtbsGen, QStringLiteral("cxDtTo"));
    GenLayout->addWidget(new QLabel(QStringLiteral("Period"), cxtbsGen), 1, 0);
    GenLayout->addWidget(cxLkpPeriod, 1, 1, 1, 2);  // wide enough for the whole month and year
    GenLayout->addWidget(cxCbUpto, 1, 3);
    GenLayout->addWidget(new QLabel(QStringLiteral("From"), cxtbsGen), 2, 0);
    GenLayout->addWidget(cxDtFrom, 2, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("To"), cxtbsGen), 2, 2);
    GenLayout->addWidget(cxDtTo, 2, 3);
    auto *prodBox = new QVBoxLayout;
    cxrgProduct = RadioGroup(cxtbsGen, prodBox, QStringLiteral("cxrgProduct"),
                             {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
    GenLayout->addLayout(prodBox, 3, 0, 1, 4);
    cxExtLkpCBpcodeF = IvCombo(cxtbsGen, QStringLiteral("cxExtLkpCBpcodeF"));
    cxExtLkpCBpcodeT = IvCombo(cxtbsGen, QStringLiteral("cxExtLkpCBpcodeT"));
    GenLayout->addWidget(new QLabel(QStringLiteral("From"), cxtbsGen), 4, 0);
    GenLayout->addWidget(cxExtLkpCBpcodeF, 4, 1);
    GenLayout->addWidget(new QLabel(QStringLiteral("To"), cxtbsGen), 4, 2);
    GenLayout->addWidget(cxExtLkpCBpcodeT, 4, 3);
    cbSuppressDecimals = check(cxtbsGen, QStringLiteral("cbSuppressDecimals"),
                               QStringLiteral("&Suppress decimals for Quantity"), true);
    GenLayout->addWidget(cbSuppressDecimals, 5, 0, 1, 4);
    auto *right = static_cast<QVBoxLayout *>(pnlRight->layout());
    auto *sortHolder = new QVBoxLayout;
    cxrgSort = RadioGroup(pnlRight, sortHolder, QStringLiteral("cxrgSort"),
                          {QStringLiteral("Code"), QStringLiteral("Description")}, Qt::Vertical,
                          QStringLiteral("Sort By"));
    right->insertLayout(0, sortHolder);
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this, [this] { cxLkpPeriodPropertiesChange(); });
    for (QCheckBox *c : {cxCbUpto, cbSuppressDecimals})
        connect(c, &QCheckBox::clicked, this, [this] { cxLkpPeriodPropertiesChange(); });
    // A change of choice raises idToggled twice, once for the button going off and once for the
    // one going on; the test on the flag lets the handler run once.
    connect(cxrgProduct, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxrgProductClick();
    });
    // Connecting does not report the present state, so the range boxes are brought into line with
    // the radio group by hand.
    cxrgProductClick();
    rptProdMovement.bindPipeline(&plProdMovement);
    LoadInventoryLayout(rptProdMovement, QStringLiteral("rptProdMovement"));
}

TI_ProdMovmentRptDlgForm::~TI_ProdMovmentRptDlgForm() = default;

void TI_ProdMovmentRptDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    SetDefaultPeriod(cxDtFrom, cxDtTo);
    TI_LkpDataModule &lk = IvLookups();
    ReopenDataSet(lk.cdsProductL);
    // The product code is the visible text and the key only the item data; cxbtnExecuteClick reads
    // the text, as its criteria range over codes.
    IvFillLookup(cxExtLkpCBpcodeF, lk.cdsProductL, QStringLiteral("PRODKEY"), QStringLiteral("PRODCODE1"));
    IvFillLookup(cxExtLkpCBpcodeT, lk.cdsProductL, QStringLiteral("PRODKEY"), QStringLiteral("PRODCODE1"));
}

// Rebuilds the period list on each showing, for the financial year active at that moment, and
// selects the current month. If no period starts on the first of this month nothing is selected,
// and the dates already in the boxes stay.
void TI_ProdMovmentRptDlgForm::FormShow() {
    periods_ = IvPeriods(dmAccounts ? dmAccounts->AC_ActiveFinYrCode() : 0);
    // Clearing, adding the first item and selecting would each change the current index and move
    // the dates in between. The handler is silenced here and called once at the end instead.
    const QSignalBlocker quiet(cxLkpPeriod);
    cxLkpPeriod->clear();
    int current = -1;
    const QDate monthStart(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    for (int i = 0; i < periods_.size(); ++i) {
        // Month names are in English whatever the system's language. Items are added in step with
        // periods_, so a combo position is an index into that list.
        cxLkpPeriod->addItem(
            QLocale(QLocale::English).toString(periods_[i].start, QStringLiteral("MMMM yyyy")));
        if (periods_[i].start == monthStart)
            current = i;
    }
    cxLkpPeriod->setCurrentIndex(current);
    if (current >= 0)
        cxLkpPeriodPropertiesChange();
}

void TI_ProdMovmentRptDlgForm::cxLkpPeriodPropertiesChange() {
    const int i = cxLkpPeriod->currentIndex();
    // The index is -1 when nothing is selected; the dates are then left alone.
    if (i < 0 || i >= periods_.size())
        return;
    // With Upto checked the range runs from the start of the year to the end of the period. For
    // May in a year that starts on 1 January that is 1 January to 31 May, and unchecked 1 May to
    // 31 May. Without a known year start Upto has no effect.
    cxDtFrom->setDate(cxCbUpto->isChecked() && yearStart().isValid() ? yearStart() : periods_[i].start);
    cxDtTo->setDate(periods_[i].end);
}

void TI_ProdMovmentRptDlgForm::cxrgProductClick() {
    const bool range = cxrgProduct->checkedId() == 1;
    for (QComboBox *c : {cxExtLkpCBpcodeF, cxExtLkpCBpcodeT}) {
        c->setEnabled(range);
        // Index -1 empties the box, so no old code stays on view next to "All".
        if (!range)
            c->setCurrentIndex(-1);
    }
}

void TI_ProdMovmentRptDlgForm::cxbtnExecuteClick() {
    const int decimals = cbSuppressDecimals->isChecked() ? 0 : IvQtyDecimals();
    // The columns of the kinds in use, closed up from the left.
    const QList<int> enabled = TIvProdMovementData::EnabledTranCodes();
    // Negative until the first column found in the layout supplies the left edge. That edge is
    // read before the column is tested for use, so a hidden first column still gives its place to
    // the next one shown.
    double x = -1;
    for (const TIvMovementColumn &col : IvMovementColumns()) {
        const QString field = QLatin1String(col.field);
        // A column with a negative tranCode belongs to no transaction kind and is shown in every
        // run.
        const bool shown = col.tranCode < 0 || enabled.contains(col.tranCode);
        SetReportComponentVisible(QStringLiteral("lbl") + field, shown, &rptProdMovement);
        SetReportComponentVisible(field.toLower(), shown, &rptProdMovement);
        if (x < 0)
            if (auto found = rptProdMovement.findByName(field.toLower()); !found.empty())
                x = found.front()->rect.x();
        if (!shown || x < 0)
            continue;
        // Label and value components move to the same x, including all that share a name. Hidden
        // columns are skipped and take no room: with a left edge of 200 and widths of 50, hiding
        // the second column puts the third at 251. A later run starts from the same edge, because
        // the first column is either hidden and unmoved or moved to where it already was.
        for (const QString &n : {QStringLiteral("lbl") + field, field.toLower()})
            for (ReportComponent *rc : rptProdMovement.findByName(n)) rc->rect.moveLeft(x);
        if (auto found = rptProdMovement.findByName(field.toLower()); !found.empty())
            x += found.front()->rect.width() + 1;
    }
    TIvProdMovementCriteria c;
    c.from = cxDtFrom->date();
    c.to = cxDtTo->date();
    // For "All" both codes stay at their defaults in the criteria.
    if (cxrgProduct->checkedId() == 1) {
        c.fromCode = cxExtLkpCBpcodeF->currentText();
        c.toCode = cxExtLkpCBpcodeT->currentText();
    }
    c.byDescription = cxrgSort->checkedId() == 1;
    data.Open(c);
    SetReportText(QStringLiteral("FromTo"), cxDtFrom->text() + QStringLiteral(" - ") + cxDtTo->text(),
                  &rptProdMovement);
    // Every column as the ledger signs it, in positive and out negative, so that a row adds up to its stock.
    QStringList quantities{QStringLiteral("stock")};
    for (const TIvMovementColumn &col : IvMovementColumns())
        quantities << QString::fromLatin1(col.field).toLower();
    // Formats are applied on each run because the number of decimals depends on the check box.
    formatQuantities(rptProdMovement, quantities, decimals, true);
    FormatReportAmounts(baseCurrency(), &rptProdMovement);
    lastReport = &rptProdMovement;
    Output(rptProdMovement, QStringLiteral("PRODUCT MOVEMENT REPORT"));
}

// ================================================================ stock forecast (386)

TI_StockForcastReportForm::TI_StockForcastReportForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plStockForecast(QStringLiteral("plStockForecast"), data.qryStockForecast) {
    setObjectName(QStringLiteral("TI_StockForcastReportForm"));
    setWindowTitle(QStringLiteral("Stock Forcast Report"));
    QWidget *top = nullptr;
    QVBoxLayout *tl = criteriaAbove(this, &top);
    cxdeAsOn = IvDateEdit(top, QStringLiteral("cxdeAsOn"));
    labelled(tl, top, QStringLiteral("&As on"), cxdeAsOn);
    pages = new TIvValuePages(this, top, tl);
    QWidget *bottom = nullptr;
    QGridLayout *g = criteriaBelow(this, &bottom);
    cxCbSort = IvCombo(bottom, QStringLiteral("cxCbSort"));
    cxCbCode = IvCombo(bottom, QStringLiteral("cxCbCode"));
    g->addWidget(new QLabel(QStringLiteral("Sort By"), bottom), 0, 0);
    g->addWidget(cxCbSort, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Show additional Code"), bottom), 1, 0);
    g->addWidget(cxCbCode, 1, 1);
    auto *showBox = new QVBoxLayout;
    rgReorderQtyType = RadioGroup(bottom, showBox, QStringLiteral("rgReorderQtyType"),
                                  {QStringLiteral("All"), QStringLiteral("Negative Reorder"),
                                   QStringLiteral("Positive Reorder"), QStringLiteral("Skip Zero")},
                                  Qt::Horizontal, QStringLiteral("Show Quantity"));
    g->addLayout(showBox, 2, 0, 1, 2);
    cbSuppressDecimals = check(bottom, QStringLiteral("cbSuppressDecimals"),
                               QStringLiteral("&Suppress decimals for Quantity"), true);
    g->addWidget(cbSuppressDecimals, 3, 0, 1, 2);
    rptStockForcast.bindPipeline(&plStockForecast);
    LoadInventoryLayout(rptStockForcast, QStringLiteral("rptStockForcast"));
    // A category group of one product prints no footer. The group is the run of rows from its first: by
    // manufacturer one category can stand in several groups.
    rptStockForcast.onBand(QStringLiteral("grpCategoryHeader")).beforePrint = [this](ReportBand &) {
        DataSet &q = data.qryStockForecast;
        const Field &f = q.FieldByName(QStringLiteral("CATDESC"));
        const QString cat = f.AsString();
        // Counts ahead when the header prints, since the footer needs the total and the current
        // row is then the group's first. For rows A, A, B, A the three headers count 2, 1 and 1,
        // so only the first group gets a footer. The limits on r stop the loop at the last row and
        // count nothing when there is no current row.
        groupRows_ = 0;
        for (int r = q.RecNo(); r >= 1 && r <= q.RecordCount() && q.ValueAt(r, f).toString() == cat; ++r)
            ++groupRows_;
    };
    rptStockForcast.onBand(QStringLiteral("grpCategoryFooter")).beforePrint = [this](ReportBand &b) {
        // Assigned both ways, because the same band object serves every group and would otherwise
        // stay hidden after the first single-row one.
        b.visible = groupRows_ > 1;
    };
}

TI_StockForcastReportForm::~TI_StockForcastReportForm() = default;

void TI_StockForcastReportForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    cxdeAsOn->setDate(IvClampIntoYear(workingDay(), yearStart(), yearEnd()));
    pages->FillLookups();
    // Taken after FillLookups, so that the sort list and the additional codes below offer the same
    // codes as the range boxes.
    codes_ = pages->range->codes;
    IvFillSortList(cxCbSort, sortFields_, codes_);
    cxCbCode->clear();
    // Cleared and filled together with the combo: position n in cxCbCode has to name the field at
    // position n in codeFields_.
    codeFields_.clear();
    for (const TIvProductCode &c : codes_) {
        cxCbCode->addItem(c.caption);
        codeFields_ << c.field;
    }
    cxCbCode->setCurrentIndex(0);
}

void TI_StockForcastReportForm::cxbtnExecuteClick() {
    const int decimals = cbSuppressDecimals->isChecked() ? 0 : IvQtyDecimals();
    TIvForecastCriteria c;
    c.page = static_cast<TIvForecastPage>(pages->Page());
    c.asOn = cxdeAsOn->date();
    c.fromCode = pages->FromCode();
    c.toCode = pages->ToCode();
    // A combo without a selection gives index -1, for which value() returns the fallback, so the
    // rows are sorted by PRODCODE1.
    c.sortField = sortFields_.value(cxCbSort->currentIndex(), QStringLiteral("PRODCODE1"));
    c.catKey = pages->catKey;
    c.manufKey = pages->ManufKey();
    // checkedId is -1 when no button is on; max turns that into 0, the "All" button. The buttons
    // have to keep the order of TIvReorderShow.
    c.show = static_cast<TIvReorderShow>(std::max(0, rgReorderQtyType->checkedId()));
    data.Open(c);
    formatQuantities(rptStockForcast,
                     {QStringLiteral("stock"), QStringLiteral("poqty"), QStringLiteral("soqty"),
                      QStringLiteral("minlevel"), QStringLiteral("maxlevel"), QStringLiteral("reorderqty")},
                     decimals, true);
    FormatReportAmounts(baseCurrency(), &rptStockForcast);
    SetReportText(QStringLiteral("AsOnDate"), QStringLiteral("as on ") + cxdeAsOn->text(), &rptStockForcast);
    const QString additional = codeFields_.value(cxCbCode->currentIndex(), QStringLiteral("PRODCODE1"));
    // The one layout column is pointed at the chosen field on each run, and its heading takes the
    // matching caption.
    SetReportDataField(QStringLiteral("DBTextCode1"), additional, &rptStockForcast);
    SetReportText(QStringLiteral("lblCode1"), cxCbCode->currentText(), &rptStockForcast);
    // Code 1 has a column of its own: chosen as the additional code it prints once.
    const bool another = additional != QLatin1String("PRODCODE1");
    for (const char *n : {"DBTextCode1", "lblCode1"})
        SetReportComponentVisible(QLatin1String(n), another, &rptStockForcast);
    lastReport = &rptStockForcast;
    Output(rptStockForcast, QStringLiteral("STOCK FORECAST REPORT"));
}

// Each name registered here equals the object name that the form's constructor sets.
void RegisterInventoryStockAnalysisScreens() {
    RegisterScreen<TI_ProductTransactionForm>(QStringLiteral("TI_ProductTransactionForm"));  // 362
    RegisterScreen<TI_ProductAgeingForm>(QStringLiteral("TI_ProductAgeingForm"));            // 364
    RegisterScreen<TI_ProdMovmentRptDlgForm>(QStringLiteral("TI_ProdMovmentRptDlgForm"));    // 365
    RegisterScreen<TI_StockForcastReportForm>(QStringLiteral("TI_StockForcastReportForm"));  // 386
}
