/*
 * Feeds four charts from the row sets in data, each through its own DataSource, for the period in
 * the two date edits. The constructor wires everything and ends with FormCreate, which proposes
 * the period before anything is loaded. FormShow then starts Timer1, whose ticks walk the stage
 * counter x through the charts, while Refresh loads them directly without touching x. FormClose
 * stops the timer before it closes the data, so that no tick loads into closed sets.
 */
#include "reports/inventory/ui/I_Dashboard.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/ui/DataChart.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// FormShow compares the stored setting with this text and cbSetStartupClick writes it. It differs
// from the object name, and changing it would make choices already saved show as unticked.
const char *const kStartupValue = "I_DashboardForm";

// The three top-ten charts differ only in the field that names the bar; the value comes from a
// field called SALES in each of them, so every one of those row sets has to supply it.
DataChart *topChart(QWidget *parent, const QString &name, const QString &title, const char *category) {
    auto *c = new DataChart(parent);
    c->setObjectName(name);
    c->setTitle(title);
    c->addGroup({QLatin1String(category), QString(), true, {}});
    c->addSeries({QStringLiteral("SALES"), QStringLiteral("Sales"), true});
    c->setDiagram(ChartDiagram::Bar);
    c->setAllowedDiagrams({ChartDiagram::Bar, ChartDiagram::Pie});
    c->setSortDescending(true);
    c->setReverseCategories(true);
    c->setValueLabels(true, QStringLiteral("0"));
    return c;
}

}  // namespace

// PERIOD may arrive as a date or as a date with time. The C locale keeps the month names English
// on any system: 1 March 2025 gives "Mar 25". A null or unreadable value gives an empty label.
QString TI_DashboardForm::TrendPeriodText(const QVariant &period) {
    const QDate d = period.typeId() == QMetaType::QDate ? period.toDate() : period.toDateTime().date();
    return d.isValid() ? QLocale::c().toString(d, QStringLiteral("MMM yy")) : QString();
}

TI_DashboardForm::TI_DashboardForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TI_DashboardForm"));
    setWindowTitle(QStringLiteral("Dashboard"));
    // The row sets live inside data, which is declared before the sources and is therefore
    // destroyed after them.
    dsTopCustomers.SetDataSet(&data.TopCustomersRows.cds);
    dsTopProducts.SetDataSet(&data.TopProductsRows.cds);
    dsTopSalesman.SetDataSet(&data.TopSalesmanRows.cds);
    dsSalesTrend.SetDataSet(&data.SalesTrendRows.cds);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    FromDateEdit = new QDateEdit(this);
    FromDateEdit->setObjectName(QStringLiteral("FromDateEdit"));
    ToDateEdit = new QDateEdit(this);
    ToDateEdit->setObjectName(QStringLiteral("ToDateEdit"));
    for (QDateEdit *d : {FromDateEdit, ToDateEdit}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QtShortDateFormat());
    }
    btnApply = new QPushButton(QStringLiteral("Refresh"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setToolTip(QStringLiteral("Close this Voucher"));
    cbSetStartup = new QCheckBox(QStringLiteral("Set as Startup"), this);
    cbSetStartup->setObjectName(QStringLiteral("cbSetStartup"));
    top->addWidget(new QLabel(QStringLiteral("From"), this));
    top->addWidget(FromDateEdit);
    top->addWidget(new QLabel(QStringLiteral("To"), this));
    top->addWidget(ToDateEdit);
    top->addWidget(btnApply);
    top->addWidget(CloseBtn);
    top->addStretch();
    top->addWidget(cbSetStartup);
    layout->addLayout(top);

    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("cxPageControl1"));
    // With a single page and its tab bar hidden, the tab widget is just a container for the grid.
    pages->tabBar()->hide();
    auto *sales = new QWidget(pages);
    auto *grid = new QGridLayout(sales);
    chartTopCustomers =
        topChart(sales, QStringLiteral("chartTopCustomers"), QStringLiteral("Top 10 Customers"), "AC_NAME");
    chartTopProducts =
        topChart(sales, QStringLiteral("chartTopProducts"), QStringLiteral("Top 10 Products"), "PRODDESC");
    chartTopSalesman = topChart(sales, QStringLiteral("chartTopSalesman"), QStringLiteral("Top 10 Salesman"),
                                "SALESMAN_NAME");
    chartSalesTrend = new DataChart(sales);
    chartSalesTrend->setObjectName(QStringLiteral("chartSalesTrend"));
    chartSalesTrend->setTitle(QStringLiteral("Sales Trend"));
    // Sales and profit share the PERIOD category, and the function turns each period into its
    // label.
    chartSalesTrend->addGroup(
        {QStringLiteral("PERIOD"), QString(), true, &TI_DashboardForm::TrendPeriodText});
    chartSalesTrend->addSeries({QStringLiteral("SALES"), QStringLiteral("Sales"), true});
    chartSalesTrend->addSeries({QStringLiteral("PROFIT"), QStringLiteral("Profit"), true});
    chartSalesTrend->setDiagram(ChartDiagram::Column);
    chartSalesTrend->setAllowedDiagrams({ChartDiagram::Column, ChartDiagram::Bar, ChartDiagram::Line});
    grid->addWidget(chartTopCustomers, 0, 0);
    grid->addWidget(chartTopProducts, 0, 1);
    grid->addWidget(chartTopSalesman, 1, 0);
    grid->addWidget(chartSalesTrend, 1, 1);
    pages->addTab(sales, QStringLiteral("Sales"));
    layout->addWidget(pages, 1);
    chartTopCustomers->setDataSource(&dsTopCustomers);
    chartTopProducts->setDataSource(&dsTopProducts);
    chartTopSalesman->setDataSource(&dsTopSalesman);
    chartSalesTrend->setDataSource(&dsSalesTrend);

    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { RunHandler([this] { Timer1Timer(); }); });
    connect(btnApply, &QPushButton::clicked, this, [this] { RunHandler([this] { btnApplyClick(); }); });
    connect(cbSetStartup, &QCheckBox::clicked, this, [this] { RunHandler([this] { cbSetStartupClick(); }); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });
    // Comes last because it writes to the date edits created above.
    FormCreate();
}

// The charts are child widgets and are deleted by the QWidget base destructor, after the
// DataSource members are gone. Detaching them here keeps them from reaching a destroyed source.
TI_DashboardForm::~TI_DashboardForm() {
    Timer1.stop();
    for (DataChart *c : {chartTopCustomers, chartTopProducts, chartTopSalesman, chartSalesTrend})
        c->setDataSource(nullptr);
}

void TI_DashboardForm::FormCreate() {
    QDate from, to;
    DashboardPeriod(QDate::currentDate(), dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate(), from, to);
    FromDateEdit->setDate(from);
    ToDateEdit->setDate(to);
}

void TI_DashboardForm::FirstShow() {
    FormShow();
}

// A window can receive more than one close event; closed_ makes the clean-up run for the first
// only.
void TI_DashboardForm::closeEvent(QCloseEvent *event) {
    if (!closed_) {
        closed_ = true;
        RunHandler([this] { FormClose(); });
    }
    QWidget::closeEvent(event);
}

// The stage is set before the timer starts, so the first tick finds 1 and loads the customers.
void TI_DashboardForm::FormShow() {
    x = 1;
    Timer1.start();
    QString startup;
    // The setting is kept per company code, so each company can have its own startup screen.
    ReadLocalSubkeySetting(QStringLiteral("StartupForm"), CurrentCompCode, QString(), startup);
    // Setting the box from code does not emit clicked, so reading the setting does not write it
    // back.
    cbSetStartup->setChecked(startup == QLatin1String(kStartupValue));
}

void TI_DashboardForm::FormClose() {
    Timer1.stop();
    data.Close();
}

// The dates are read at each call, so a period changed during the staged load applies to the
// charts still to come. No chart is called here: they follow their row sets through the data
// sources.
void TI_DashboardForm::load(TIvDashboardData::Chart chart) {
    data.Load(chart, FromDateEdit->date(), ToDateEdit->date());
}

void TI_DashboardForm::Timer1Timer() {
    // x is 0 while a stage loads, so that a tick arriving meanwhile loads nothing; a failing stage ends
    // the staged load with the timer off.
    const int stage = x;
    if (stage >= 1 && stage <= 3) {
        x = 0;
        Timer1.stop();
        load(stage == 1   ? TIvDashboardData::TopCustomers
             : stage == 2 ? TIvDashboardData::TopProducts
                          : TIvDashboardData::TopSalesmen);
        // Restarted only after the load, so the next 100 ms count from its end and the window can
        // paint the new chart between stages. Stage 1 leaves x at 2, and stage 3 leaves it at 4
        // for the trend.
        Timer1.start();
        x = stage + 1;
    } else if (stage == 4) {
        // The last stage leaves x at 0 and the timer off, which ends the staged load; from then on
        // only Refresh loads.
        x = 0;
        Timer1.stop();
        load(TIvDashboardData::SalesTrend);
    }
    update();
}

// An exception leaves the loop, so the charts after the failing one are not reloaded.
void TI_DashboardForm::btnApplyClick() {
    for (TIvDashboardData::Chart c : {TIvDashboardData::TopCustomers, TIvDashboardData::TopProducts,
                                      TIvDashboardData::TopSalesmen, TIvDashboardData::SalesTrend})
        load(c);
}

// Unticking clears the company's setting; it does not bring back a startup screen chosen earlier.
void TI_DashboardForm::cbSetStartupClick() {
    WriteLocalSubkeySetting(QStringLiteral("StartupForm"), CurrentCompCode,
                            cbSetStartup->isChecked() ? QString::fromLatin1(kStartupValue) : QString());
}
