#pragma once
// The dashboard: for a period, the ten best customers, products and salesmen and the monthly sales and
// profit, four charts in two rows of two. At opening the charts fill one per tick of a 100 ms timer, so
// that the screen shows at once; "Refresh" loads all four again. "Set as Startup" makes it the screen
// that opens by itself after login to the company. Main thread only.

#include "reports/inventory/IvAnalysisData.h"
#include "shell/ScreenBase.h"

#include "platform/data/DataSource.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class DataChart;
class QCheckBox;
class QDateEdit;
class QPushButton;

class TI_DashboardForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TI_DashboardForm(QWidget *parent = nullptr);
    ~TI_DashboardForm() override;

    TIvDashboardData data;
    DataSource dsTopCustomers, dsTopProducts, dsTopSalesman, dsSalesTrend;
    QDateEdit *FromDateEdit = nullptr, *ToDateEdit = nullptr;
    QPushButton *btnApply = nullptr, *CloseBtn = nullptr;
    QCheckBox *cbSetStartup = nullptr;
    DataChart *chartTopCustomers = nullptr, *chartTopProducts = nullptr, *chartTopSalesman = nullptr,
              *chartSalesTrend = nullptr;
    QTimer Timer1;
    int x = 0;  // the stage of the first load: 1 customers, 2 products, 3 salesmen, 4 the trend

    void FormCreate();
    void FormShow();
    void FormClose();
    void Timer1Timer();
    void btnApplyClick();
    void cbSetStartupClick();

    // "Oct 26": the month of a trend period.
    static QString TrendPeriodText(const QVariant &period);

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void load(TIvDashboardData::Chart chart);
    bool closed_ = false;
};
