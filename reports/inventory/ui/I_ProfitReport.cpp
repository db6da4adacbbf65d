/*
 * Prints profit statements: sales, cost, profit and percentage by date, product, customer,
 * salesman, document number or tax. The layouts are described in code, and the constructor turns
 * each into a loaded report bound to the pipeline of its data set, both kept in maps by name. A
 * print takes the controls through Criteria() to data.Open(), which works out the rows, and
 * through LayoutName() to the report that shows them. The name strings tie these parts together,
 * so a layout or data set has to be renamed in each place that uses it. FormCreate reads the
 * product codes the code search needs, and FormShow fills the lookups before the user chooses.
 */
#include "reports/inventory/ui/I_ProfitReport.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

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
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using K = TIvLayoutColumn;

// The caption is read as UTF-8, the field name as Latin-1. Without a kind the column is plain
// text, so amounts, dates and percentages have to name theirs.
TIvLayoutColumn col(const char *caption, const char *field, double width, K::Kind kind = K::Text) {
    return {QString::fromUtf8(caption), QLatin1String(field), width, kind};
}

// The first argument is the field the rows are grouped by, the list holds the fields shown for the
// group. The two can differ: salesmen are grouped by name but show code and name.
TIvLayoutGroup grp(const char *field, std::initializer_list<const char *> shows) {
    TIvLayoutGroup g{QLatin1String(field), {}};
    for (const char *s : shows) g.shows << QLatin1String(s);
    return g;
}

// The pipeline name must be one of the keys the constructor puts into the pipelines map. amountTag
// is set for the date and number summaries and the tax report.
TIvListLayout layout(const char *name, const char *pipeline, QList<TIvLayoutGroup> groups,
                     QList<TIvLayoutColumn> columns, bool amountTag = false) {
    TIvListLayout l;
    l.name = QLatin1String(name);
    l.pipeline = QLatin1String(pipeline);
    l.documentName = QStringLiteral("Profit Statement");
    l.groups = groups;
    l.columns = columns;
    l.amountTag = amountTag;
    return l;
}

// Builds the whole list anew on each call, for the constructor and for ProfitLayoutXml. The names
// must match those LayoutName returns. The widest column set, docSum, adds up to 16 + 12 + 20 + 62
// + 3 x 24 + 14 = 196, a figure to compare with when adding or widening columns.
QList<TIvListLayout> layouts() {
    const TIvLayoutColumn sales = col("Sales Price", "AMOUNT", 24, K::Money),
                          cost = col("Cost Price", "COST", 24, K::Money),
                          profit = col("Profit", "PROFIT", 24, K::Money),
                          perc = col("%", "profitperc", 14, K::Percent);
    // One document per row with its customer. It serves the date and number summaries, and also
    // the product detail, where the rows stand under the product.
    const QList<TIvLayoutColumn> docSum = {col("Inv.No", "INVNO", 16),
                                           col("Type", "TRAN_ABBREV", 12),
                                           col("Inv.Date", "INVDATE", 20, K::Date),
                                           col("Customer", "AC_NAME", 62),
                                           sales,
                                           cost,
                                           profit,
                                           perc};
    // Document rows without the customer column, for the summaries grouped by customer or by
    // salesman.
    const QList<TIvLayoutColumn> docRow = {col("Inv.No", "INVNO", 18),
                                           col("Inv.Date", "INVDATE", 22, K::Date),
                                           col("Type", "TRAN_ABBREV", 14),
                                           sales,
                                           cost,
                                           profit,
                                           perc};
    // Product rows for the customer and salesman details, where the document is already named in
    // the inner group.
    const QList<TIvLayoutColumn> productRow = {
        col("Product Code", "PRODCODE1", 30), col("Product Name", "PRODDESC", 62), sales, cost, profit, perc};
    // Built apart from the others because it needs its own heading and two labels, which
    // cxbtnExecuteClick fills with the tax name and the period.
    TIvListLayout tax =
        layout("rptTaxReport", "fdqTaxReport", {},
               {col("Date", "INVDATE", 18, K::Date), col("Invoice#", "INVNO", 14),
                col("Customer Name", "AC_NAME", 44), col("Amount", "AMOUNT", 20, K::Money),
                col("Tax", "tax_amount", 18, K::Money), col("Net Amount", "net_amount", 20, K::Money),
                col("Cost", "COST", 20, K::Money), col("Profit", "profit", 20, K::Money),
                col("%", "profitperc", 13, K::Percent)},
               true);
    tax.heading = QStringLiteral("PROFIT STATEMENT - TAX WISE");
    tax.headerLabels = {QStringLiteral("SubHeading"), QStringLiteral("SubHeading1")};
    tax.percentTagged = true;
    return {
        layout("rptDateWiseSum", "cdsDateWise", {}, docSum, true),
        layout("rptDateWiseDetail", "cdsProfitReport",
               {grp("INVNO", {"INVNO", "AC_NAME", "INVDATE", "TRAN_ABBREV"})},
               {col("Product", "PRODDESC", 92), sales, cost, profit, perc}),
        layout(
            "rptProductSum", "cdsProductSum", {grp("CATDESC", {"CATDESC"})},
            {col("Code", "PRODCODE1", 30), col("Product Name", "PRODDESC", 62), sales, cost, profit, perc}),
        layout("rptProductDetail", "cdsProfitReport",
               {grp("CATDESC", {"CATDESC"}), grp("PRODCODE1", {"PRODCODE1", "PRODDESC"})}, docSum),
        layout("rptCustSum2", "cdsCustWise2", {},
               {col("Code", "AC_CODE", 22), col("Customer", "AC_NAME", 70), sales, cost, profit, perc}),
        layout("rptCustSum1", "cdsCustWise1", {grp("AC_NAME", {"AC_NAME", "AC_CODE"})}, docRow),
        layout("rptCustDetail", "cdsProfitReport",
               {grp("AC_NAME", {"AC_NAME", "AC_CODE"}), grp("INVNO", {"INVNO", "INVDATE", "TRAN_ABBREV"})},
               productRow),
        layout("rptSalesmanSum2", "cdsSalesmanWise2", {},
               {col("Code", "SALESMAN_CODE", 22), col("Salesman", "SALESMAN_NAME", 70), sales, cost, profit,
                perc}),
        layout("rptSalesmanSum1", "cdsSalesmanWise1",
               {grp("SALESMAN_NAME", {"SALESMAN_CODE", "SALESMAN_NAME"})}, docRow),
        layout("rptSalesmanDetail", "cdsProfitReport",
               {grp("SALESMAN_NAME", {"SALESMAN_CODE", "SALESMAN_NAME"}),
                grp("INVNO", {"INVNO", "INVDATE", "TRAN_ABBREV", "AC_CODE", "AC_NAME"})},
               productRow),
        layout("rptNoWiseSum", "cdsNoWise", {}, docSum, true),
        tax,
    };
}

// Shows the text field and keeps the key field as the item's data, which Criteria reads back. The
// first row becomes the selection, or none (-1) when there are no rows. The loop leaves the data
// set at its end.
void fill(QComboBox *box, DataSet &rows, const QString &key, const QString &text) {
    box->clear();
    for (rows.First(); !rows.Eof(); rows.Next())
        box->addItem(rows.FieldByName(text).AsString(), rows.FieldByName(key).Value());
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

QComboBox *combo(QWidget *parent, const QString &name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

// F4 does the same as the edit's button. The widget context limits the shortcut to the edit that
// has the focus, so the From and To boxes can both use the key without becoming ambiguous.
DBButtonEdit *codeEdit(QWidget *parent, const QString &name) {
    auto *e = new DBButtonEdit(parent);
    e->setObjectName(name);
    e->setUpperCase(true);
    auto *key = new QShortcut(QKeySequence(Qt::Key_F4), e, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(key, &QShortcut::activated, e, &DBButtonEdit::buttonClicked);
    return e;
}

}  // namespace

// Gives the generated layout for a name without needing the dialog. An unknown name yields an
// empty array, and the comparison is case-sensitive.
QByteArray ProfitLayoutXml(const QString &name) {
    for (const TIvListLayout &l : layouts())
        if (name == l.name)
            return IvListLayoutXml(l);
    return {};
}

// Maps page, report type and level to a name from layouts(). The level counts only for customer
// and salesman summaries; a detail ignores it, and the tax page ignores both.
QString TI_ProfitReportForm::LayoutName(TProfitPage page, bool detail, int level) {
    switch (page) {
        case TProfitPage::Date:
            return detail ? QStringLiteral("rptDateWiseDetail") : QStringLiteral("rptDateWiseSum");
        case TProfitPage::Product:
            return detail ? QStringLiteral("rptProductDetail") : QStringLiteral("rptProductSum");
        case TProfitPage::Customer:
            // The digits run crosswise: level 1 is the layout ending in 2, one row per customer,
            // and level 2 the one ending in 1, the documents grouped under each customer. The
            // salesman page does the same.
            return detail       ? QStringLiteral("rptCustDetail")
                   : level == 1 ? QStringLiteral("rptCustSum2")
                                : QStringLiteral("rptCustSum1");
        case TProfitPage::Salesman:
            return detail       ? QStringLiteral("rptSalesmanDetail")
                   : level == 1 ? QStringLiteral("rptSalesmanSum2")
                                : QStringLiteral("rptSalesmanSum1");
        case TProfitPage::No:
            // The number page has no detail layout of its own. Its detail comes from the same data
            // set, cdsProfitReport, as the date detail, so both share the layout.
            return detail ? QStringLiteral("rptDateWiseDetail") : QStringLiteral("rptNoWiseSum");
        case TProfitPage::Tax:
            break;
    }
    return QStringLiteral("rptTaxReport");
}

// Builds the pages and options first, then connects the signals, then creates pipelines and
// reports. As the connections come late, setting up the controls triggers no handler, and the
// matching enabled states are set by hand.
TI_ProfitReportForm::TI_ProfitReportForm(QWidget *parent) : TI_BaseRptDlgForm(parent) {
    setObjectName(QStringLiteral("TI_ProfitReportForm"));
    setWindowTitle(QStringLiteral("Profit Report"));
    setMinimumHeight(418);
    // The base form's general page becomes the Date page, and its lookup is not needed there.
    cxextlkpGen->hide();
    cxpgRpts->setObjectName(QStringLiteral("cxpgRpts"));
    tsDate = cxtbsGen;
    cxpgRpts->setTabText(cxpgRpts->indexOf(cxtbsGen), QStringLiteral("Date"));
    // AddPage points g at the grid of the page it has just made, so the controls of a page must be
    // added before the next AddPage call.
    QGridLayout *g = nullptr;
    tsProduct = AddPage(QStringLiteral("tsProduct"), QStringLiteral("Product"), &g);
    auto *codeBox = new QVBoxLayout;
    cxRgCode = RadioGroup(tsProduct, codeBox, QStringLiteral("cxRgCode"),
                          {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
    g->addLayout(codeBox, 0, 0, 1, 4);
    cxFromCode = codeEdit(tsProduct, QStringLiteral("cxFromCode"));
    cxToCode = codeEdit(tsProduct, QStringLiteral("cxToCode"));
    g->addWidget(new QLabel(QStringLiteral("From"), tsProduct), 1, 0);
    g->addWidget(cxFromCode, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("To"), tsProduct), 1, 2);
    g->addWidget(cxToCode, 1, 3);
    tsCustomer = AddPage(QStringLiteral("tsCustomer"), QStringLiteral("Customer"), &g);
    cxChkCust = new QCheckBox(QStringLiteral("All Customers"), tsCustomer);
    cxChkCust->setObjectName(QStringLiteral("cxChkCust"));
    cxChkCust->setChecked(true);
    cxExtLkpCbCust = combo(tsCustomer, QStringLiteral("cxExtLkpCbCust"));
    // Matches the ticked All box above; the toggled connection that keeps the two in step is made
    // only further down.
    cxExtLkpCbCust->setEnabled(false);
    g->addWidget(cxChkCust, 0, 0);
    g->addWidget(cxExtLkpCbCust, 1, 0, 1, 2);
    tsSalesman = AddPage(QStringLiteral("tsSalesman"), QStringLiteral("Salesman"), &g);
    cxChkSman = new QCheckBox(QStringLiteral("All Salesman"), tsSalesman);
    cxChkSman->setObjectName(QStringLiteral("cxChkSman"));
    cxChkSman->setChecked(true);
    cxLkpCbSman = combo(tsSalesman, QStringLiteral("cxLkpCbSman"));
    cxLkpCbSman->setEnabled(false);
    g->addWidget(cxChkSman, 0, 0);
    g->addWidget(cxLkpCbSman, 1, 0, 1, 2);
    tsNo = AddPage(QStringLiteral("tsNo"), QStringLiteral("No"), &g);
    cxGBNo = new QGroupBox(QStringLiteral("Invoice"), tsNo);
    cxGBNo->setObjectName(QStringLiteral("cxGBNo"));
    auto *noLayout = new QGridLayout(cxGBNo);
    cxLkpFromNo = combo(cxGBNo, QStringLiteral("cxLkpFromNo"));
    cxLkpToNo = combo(cxGBNo, QStringLiteral("cxLkpToNo"));
    // Editable, so that a number can be typed as well as picked. For that reason Criteria reads
    // the text and not the item data.
    for (QComboBox *c : {cxLkpFromNo, cxLkpToNo}) c->setEditable(true);
    noLayout->addWidget(new QLabel(QStringLiteral("From"), cxGBNo), 0, 0);
    noLayout->addWidget(cxLkpFromNo, 0, 1);
    noLayout->addWidget(new QLabel(QStringLiteral("To"), cxGBNo), 0, 2);
    noLayout->addWidget(cxLkpToNo, 0, 3);
    g->addWidget(cxGBNo, 0, 0);
    tsTax = AddPage(QStringLiteral("tsTax"), QStringLiteral("Tax"), &g);
    cxLkpCbTax = combo(tsTax, QStringLiteral("cxLkpCbTax"));
    cxLkpCbTax->setMaxVisibleItems(15);
    g->addWidget(new QLabel(QStringLiteral("Tax"), tsTax), 0, 0);
    g->addWidget(cxLkpCbTax, 0, 1);

    // The period under the pages, the options on the right.
    cxGBDate = new QGroupBox(QStringLiteral("Date"), this);
    cxGBDate->setObjectName(QStringLiteral("cxGBDate"));
    auto *dates = new QHBoxLayout(cxGBDate);
    cxdeFromDate = new QDateEdit(cxGBDate);
    cxdeFromDate->setObjectName(QStringLiteral("cxdeFromDate"));
    cxdeToDate = new QDateEdit(cxGBDate);
    cxdeToDate->setObjectName(QStringLiteral("cxdeToDate"));
    for (QDateEdit *d : {cxdeFromDate, cxdeToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QtShortDateFormat());
    }
    dates->addWidget(new QLabel(QStringLiteral("From"), cxGBDate));
    dates->addWidget(cxdeFromDate);
    dates->addWidget(new QLabel(QStringLiteral("To"), cxGBDate));
    dates->addWidget(cxdeToDate);
    // The cast is unchecked: it relies on the base form's outer layout being a box layout.
    // Position 1 is directly after the first item.
    static_cast<QBoxLayout *>(layout())->insertWidget(1, cxGBDate);
    auto *right = qobject_cast<QBoxLayout *>(pnlRight->layout());
    cxrgPtype =
        RadioGroup(pnlRight, right, QStringLiteral("cxrgPtype"),
                   {QStringLiteral("Invoice"), QStringLiteral("Cash Memo"), QStringLiteral("Point of Sale")},
                   Qt::Vertical);
    cxCbAll = new QCheckBox(QStringLiteral("All"), pnlRight);
    cxCbAll->setObjectName(QStringLiteral("cxCbAll"));
    cxrgRtype = RadioGroup(pnlRight, right, QStringLiteral("cxrgRtype"),
                           {QStringLiteral("Summary"), QStringLiteral("Detail")}, Qt::Vertical);
    cxRgLevel =
        RadioGroup(pnlRight, right, QStringLiteral("cxRgLevel"),
                   {QStringLiteral("Level 1"), QStringLiteral("Level 2")}, Qt::Vertical, QString(), 1);
    if (right) {
        // Each box is moved to position 0, so the last one in the list ends on top: document type,
        // report type, level. The All box then goes in at position 1, directly under the document
        // type it widens.
        for (QButtonGroup *grp : {cxRgLevel, cxrgRtype, cxrgPtype}) {
            QWidget *box = grp->buttons().first()->parentWidget();
            right->removeWidget(box);
            right->insertWidget(0, box);
        }
        right->insertWidget(1, cxCbAll);
    }
    // The group boxes are found as the parents of the radio buttons. They are kept because
    // cxpgRptsPageChanging hides or disables a whole box, frame and title included.
    cxRgLevelBox = qobject_cast<QGroupBox *>(cxRgLevel->buttons().first()->parentWidget());
    cxrgRtypeBox = qobject_cast<QGroupBox *>(cxrgRtype->buttons().first()->parentWidget());
    cxbtnExecute->setText(QStringLiteral("Print"));
    cxbtnCancel->setText(QStringLiteral("Close"));
    // The code range starts as All, so both edits start disabled, as cxRgCodePropertiesChange
    // would leave them.
    cxFromCode->setEnabled(false);
    cxToCode->setEnabled(false);

    // A change of type checks one button and unchecks another; acting only on the checked one
    // loads the document numbers once instead of twice.
    connect(cxrgPtype, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            RunHandler([this] { cxrgPtypePropertiesChange(); });
    });
    connect(cxrgRtype, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxpgRptsPageChanging();
    });
    connect(cxRgCode, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxRgCodePropertiesChange();
    });
    connect(cxpgRpts, &QTabWidget::currentChanged, this, [this] { cxpgRptsPageChanging(); });
    connect(cxChkCust, &QCheckBox::toggled, this, [this](bool all) { cxExtLkpCbCust->setEnabled(!all); });
    connect(cxChkSman, &QCheckBox::toggled, this, [this](bool all) { cxLkpCbSman->setEnabled(!all); });
    // The edit that was clicked comes first and its counterpart second, so the search can also
    // fill the other end of an empty range.
    connect(cxFromCode, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { searchCode(cxFromCode, cxToCode); }); });
    connect(cxToCode, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { searchCode(cxToCode, cxFromCode); }); });

    // The keys are the pipeline names used in layouts(). A layout naming a data set that is not
    // listed here would find an empty entry in the map and be bound to null.
    const std::pair<const char *, DataSet *> sets[] = {
        {"cdsProfitReport", &data.cdsProfitReport},   {"cdsDateWise", &data.cdsDateWise},
        {"cdsProductSum", &data.cdsProductSum},       {"cdsCustWise1", &data.cdsCustWise1},
        {"cdsCustWise2", &data.cdsCustWise2},         {"cdsSalesmanWise1", &data.cdsSalesmanWise1},
        {"cdsSalesmanWise2", &data.cdsSalesmanWise2}, {"cdsNoWise", &data.cdsNoWise},
        {"fdqTaxReport", &data.fdqTaxReport}};
    for (const auto &[name, ds] : sets)
        pipelines[QLatin1String(name)] = std::make_unique<DataSetPipeline>(QLatin1String(name), *ds);
    // Must come after the pipelines are made, since each report is bound to one of them. The map
    // owns the reports, and lastReport merely points into it.
    for (const TIvListLayout &l : layouts()) {
        auto report = std::make_unique<Report>();
        report->bindPipeline(pipelines[l.pipeline].get());
        LoadGeneratedLayout(*report, l);
        reports[l.name] = std::move(report);
    }
}

TI_ProfitReportForm::~TI_ProfitReportForm() = default;

void TI_ProfitReportForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    // Without the lookup module codes_ stays empty, and the dialog still opens.
    if (I_LkpDataModule) {
        ReopenDataSet(I_LkpDataModule->cdsInvSettingsL);
        codes_ = IvProductCodesInUse(I_LkpDataModule->cdsInvSettingsL);
    }
}

void TI_ProfitReportForm::FormShow() {
    // The dialog starts on the Date page with the default period each time it is shown.
    cxpgRpts->setCurrentWidget(tsDate);
    SetDefaultPeriod(cxdeFromDate, cxdeToDate);
    if (I_LkpDataModule) {
        // The filter has to be set before the box is filled, because fill copies whatever rows the
        // lookup then holds.
        FilterPartyLookup(QLatin1Char('R'));
        fill(cxExtLkpCbCust, I_LkpDataModule->cdsPartyL, QStringLiteral("AC_CODE"),
             QStringLiteral("AC_NAME"));
        ReopenDataSet(I_LkpDataModule->cdsProductL);
    }
    if (dmAccounts) {
        ReopenDataSet(dmAccounts->cdsSalesmanL);
        // The name serves as key and text alike: the criteria identify a salesman by name, not by
        // code.
        fill(cxLkpCbSman, dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_NAME"),
             QStringLiteral("SALESMAN_NAME"));
        ReopenDataSet(dmAccounts->cdsTaxL);
        fill(cxLkpCbTax, dmAccounts->cdsTaxL, QStringLiteral("TAX_CODE"), QStringLiteral("TAX_NAME"));
    }
    LoadDocumentNumbers();
    cxpgRpts->setTabVisible(cxpgRpts->indexOf(tsTax), IsTaxEnabled);
    // Called directly because currentChanged is not emitted when the Date page was already the
    // current one, and the options must match the page in either case.
    cxpgRptsPageChanging();
}

// Fills both number boxes with the documents of the chosen type in the active financial year.
// Without the accounts module the year passed is 0.
void TI_ProfitReportForm::LoadDocumentNumbers() {
    if (!I_LkpDataModule)
        return;
    DataChain &chain = I_LkpDataModule->SInvL;
    CloseDataSet(chain.cds);
    // Indexed by the position of the type's radio button: Invoice is 1, Cash Memo 21, Point of
    // Sale 22. A new type needs its code here at the same position, and its caption in
    // cxrgPtypePropertiesChange.
    static const int codes[] = {1, 21, 22};
    chain.sds.SetParam(QStringLiteral("FIN_YR_CODE"), dmAccounts ? dmAccounts->AC_ActiveFinYrCode() : 0);
    chain.sds.SetParam(QStringLiteral("TRAN_CODE"), codes[std::max(0, cxrgPtype->checkedId())]);
    // The set was closed above, so the reopening runs with the new year and type instead of
    // showing the earlier rows.
    chain.Reopen();
    for (QComboBox *c : {cxLkpFromNo, cxLkpToNo}) {
        fill(c, chain.cds, QStringLiteral("INVNO"), QStringLiteral("INVNO"));
        // fill selects the first number; this clears it again, and the text of the editable box
        // with it. Until the user enters numbers, the criteria therefore carry empty ones.
        c->setCurrentIndex(-1);
    }
}

// The numbers belong to one document type, so a change reloads them and drops what was entered
// before.
void TI_ProfitReportForm::cxrgPtypePropertiesChange() {
    LoadDocumentNumbers();
    static const char *const captions[] = {"Invoice", "Cash Memo", "Point of Sale"};
    cxGBNo->setTitle(QLatin1String(captions[std::max(0, cxrgPtype->checkedId())]));
}

// Brings the options into line with the active page and report type; it runs on a change of either
// and at the end of FormShow.
void TI_ProfitReportForm::cxpgRptsPageChanging() {
    const QWidget *page = cxpgRpts->currentWidget();
    const bool numbers = page == tsNo;
    // A number range is meaningful within one document type only, so All is cleared and locked
    // here. The tick does not come back when the page is left.
    if (numbers)
        cxCbAll->setChecked(false);
    cxCbAll->setEnabled(!numbers);
    // The number page selects by number alone, so the period is hidden.
    cxGBDate->setVisible(!numbers);
    // The level is offered for the customer and salesman summaries only, the cases in which
    // LayoutName uses it. With Detail chosen on the Customer page, for instance, the box
    // disappears.
    cxRgLevelBox->setVisible((page == tsCustomer || page == tsSalesman) && cxrgRtype->checkedId() == 0);
    // The tax page has a single layout, so the choice between Summary and Detail has no effect
    // there.
    cxrgRtypeBox->setEnabled(page != tsTax);
}

// Going back to All only disables the edits. Their text stays, so the codeRange flag in the
// criteria tells whether it counts.
void TI_ProfitReportForm::cxRgCodePropertiesChange() {
    const bool range = cxRgCode->checkedId() == 1;
    cxFromCode->setEnabled(range);
    cxToCode->setEnabled(range);
}

void TI_ProfitReportForm::searchCode(DBButtonEdit *edit, DBButtonEdit *other) {
    if (!TSearchExForm::AcctConnection)
        throw MolvoError(QStringLiteral("The search has no connection."));
    // The search returns its result from the column of the first product code in use. That column
    // is derived from the code's caption, so the same codes_ must feed both the name and the
    // query.
    const QString keyField = IvCaptionColumnName(codes_.value(0).caption, QStringLiteral("PRODCODE1"));
    QVariant code, desc, unused3, unused4;
    // When the search returns nothing, both edits keep their text.
    if (!TSearchExForm::GetCodeFromQuery(IvProductCodeSearchSql(codes_), keyField,
                                         QStringLiteral("Description"), QString(), QString(),
                                         *TSearchExForm::AcctConnection, code, desc, unused3, unused4,
                                         keyField, QStringLiteral("ProductTrans"), QStringLiteral("1"), true))
        return;
    edit->setText(code.toString());
    // A first pick makes a range of one product: choosing A10 for From with To empty gives A10 to
    // A10. An end that is already filled is left alone.
    if (other->text().isEmpty())
        other->setText(code.toString());
}

// The Date page is the fallback for a page that matches none of the others.
TProfitPage TI_ProfitReportForm::Page() const {
    const QWidget *page = cxpgRpts->currentWidget();
    return page == tsProduct    ? TProfitPage::Product
           : page == tsCustomer ? TProfitPage::Customer
           : page == tsSalesman ? TProfitPage::Salesman
           : page == tsNo       ? TProfitPage::No
           : page == tsTax      ? TProfitPage::Tax
                                : TProfitPage::Date;
}

// Takes a snapshot of the controls of all pages, not only the active one. The page field says
// which of the values apply.
TProfitCriteria TI_ProfitReportForm::Criteria() const {
    TProfitCriteria c;
    c.page = Page();
    // The radio position is cast straight to the enum, so the buttons must stay in the order of
    // TProfitKind. No button checked (-1) counts as the first.
    c.kind = TProfitKind(std::max(0, cxrgPtype->checkedId()));
    c.allKinds = cxCbAll->isChecked();
    c.detail = cxrgRtype->checkedId() == 1;
    // Position 0 is level 1; anything else, no selection included, is level 2.
    c.level = cxRgLevel->checkedId() == 0 ? 1 : 2;
    c.from = cxdeFromDate->date();
    c.to = cxdeToDate->date();
    c.codeRange = cxRgCode->checkedId() == 1;
    c.fromCode = cxFromCode->text();
    c.toCode = cxToCode->text();
    c.allCustomers = cxChkCust->isChecked();
    // An empty box has index -1 and gives an empty customer code.
    c.customer = cxExtLkpCbCust->currentIndex() >= 0 ? cxExtLkpCbCust->currentData().toString() : QString();
    c.allSalesmen = cxChkSman->isChecked();
    c.salesman = cxLkpCbSman->currentIndex() >= 0 ? cxLkpCbSman->currentText() : QString();
    // Typed numbers may carry stray spaces, hence the trimming.
    c.fromNo = cxLkpFromNo->currentText().trimmed();
    c.toNo = cxLkpToNo->currentText().trimmed();
    c.taxCode = cxLkpCbTax->currentIndex() >= 0 ? cxLkpCbTax->currentData().toString() : QString();
    return c;
}

// The rows and the layout are both chosen from the same criteria copy, so the report's pipeline
// and the data set opened for it belong together. The labels come after Open, because the overall
// percentage is read from data.
void TI_ProfitReportForm::cxbtnExecuteClick() {
    const TProfitCriteria c = Criteria();
    DataSet &ds = data.Open(c);
    // The name must exist in layouts(); for an unknown one the map would give a null report, which
    // is dereferenced below.
    Report *report = reports[LayoutName(c.page, c.detail, c.level)].get();
    lastReport = report;
    // Without the cost right the sales alone.
    HideCostsWithoutRight(*report,
                          {QStringLiteral("COST"), QStringLiteral("PROFIT"), QStringLiteral("profitperc")},
                          {QStringLiteral("ProfitSummPerc")});
    // The tax report has its own labels, title and empty check, so it is finished here and does
    // not reach the common part.
    if (c.page == TProfitPage::Tax) {
        if (ds.IsEmpty()) {
            ShowNoRecordsFound();
            return;
        }
        FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), report);
        SetReportText(QStringLiteral("SubHeading"), cxLkpCbTax->currentText(), report);
        SetReportText(QStringLiteral("SubHeading1"),
                      cxdeFromDate->text() + QStringLiteral(" - ") + cxdeToDate->text(), report);
        // Two decimals, padded to eight characters: 12.5 becomes "12.50" with three spaces in
        // front.
        SetReportText(QStringLiteral("ProfitSummPerc"), QString::asprintf("%8.2f", data.overallPerc), report);
        Output(*report, QStringLiteral("Tax - Sales Report"));
        return;
    }
    // The line describing the range is built from the criteria used for the rows, so the heading
    // states what was really selected.
    SetReportText(QStringLiteral("LblHCaptPO1"), ProfitRangeLine(c, QtShortDateFormat()), report);
    SetReportText(QStringLiteral("ProfitSummPerc"), QString::asprintf("%8.2f", data.overallPerc), report);
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), report);
    Output(*report, ProfitReportTitle(c.page));
}
