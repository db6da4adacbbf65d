#pragma once
// A chart over the rows of one dataset (or over points given directly): the rows grouped by the value of
// the active data group, each series the sum (or, for a series marked so, the value) of its field per
// group, drawn as bars, columns, stacked columns, lines, areas or a pie. With several data groups the user
// drills down: a click on a bar or column opens the next group within that value, "Up" goes back. A
// toolbox under the chart offers the diagrams the caller allows and, when asked, the series to show.
// The chart reads the dataset whenever it opens or its rows change; it never moves its cursor.
// Main thread only.

#include "DataControls.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <vector>

class QChart;
struct PivotCellTable;
class QChartView;
class QComboBox;
class QLabel;
class QToolButton;

enum class ChartDiagram { Bar, Column, StackedColumn, Line, Area, Pie };

struct ChartSeries {
    QString fieldName;
    QString caption;
    bool visible = true;
};

struct ChartGroup {
    QString fieldName;
    QString caption;
    bool visible = true;  // a hidden group is skipped in the drill-down
    // The text a group value shows ("Oct 26" for a month); unset: the value as text.
    std::function<QString(const QVariant &)> valueText;
};

// One category of what the chart shows, with one value per series (in the order of series()).
struct ChartPoint {
    QVariant key;
    QString label;
    std::vector<double> values;
};

class DataChart : public QWidget {
    Q_OBJECT
public:
    explicit DataChart(QWidget *parent = nullptr);
    ~DataChart() override;

    void setDataSource(DataSource *source);
    DataSet *dataSet() const;

    void setTitle(const QString &title);
    QString title() const;
    void addGroup(const ChartGroup &group);
    void addSeries(const ChartSeries &series);
    void setSeriesVisible(const QString &fieldName, bool visible);
    const std::vector<ChartSeries> &series() const { return series_; }
    void clearDefinition();

    void setDiagram(ChartDiagram diagram);
    ChartDiagram diagram() const { return diagram_; }
    // The diagrams the toolbox offers (all when never set).
    void setAllowedDiagrams(const QList<ChartDiagram> &diagrams);
    // Bars and columns sorted by the first shown series, greatest first.
    void setSortDescending(bool on);
    // Bar charts list their categories from the bottom up (the first at the top).
    void setReverseCategories(bool on);
    // Each value written outside the end of its bar.
    void setValueLabels(bool on, const QString &format = QStringLiteral("0"));
    void setLegendVisible(bool on);

    // Points given directly (a chart fed from a pivot's cells); the dataset is then ignored until the
    // next setDataSource.
    void setPoints(const QStringList &seriesCaptions, const std::vector<ChartPoint> &points);
    // The value cells of a pivot: a category per line, a series per column.
    void setPivotCells(const PivotCellTable &cells);

    // ---- drill-down
    int level() const { return level_; }
    QStringList drillPath() const;   // the values drilled into, outermost first
    void drillDown(int pointIndex);  // opens the next group within that point's value
    void drillUp();

    void refresh();
    const std::vector<ChartPoint> &points() const { return points_; }
    QImage toImage(const QSize &size = QSize(1000, 640)) const;
    QChartView *view() const { return view_; }

signals:
    void pointClicked(int index);

private:
    void rebuildChart();
    std::vector<int> visibleGroups() const;

    FunctionLink link_;
    QChart *chart_ = nullptr;
    QChartView *view_ = nullptr;
    QComboBox *diagrams_ = nullptr;
    QToolButton *up_ = nullptr;
    QLabel *path_ = nullptr;
    std::vector<ChartGroup> groups_;
    std::vector<ChartSeries> series_;
    std::vector<ChartPoint> points_;
    QList<QVariant> drilled_;
    QStringList drilledText_;
    int level_ = 0;
    ChartDiagram diagram_ = ChartDiagram::Column;
    QList<ChartDiagram> allowed_;
    bool sortDescending_ = false, reverse_ = false, valueLabels_ = false;
    QString valueFormat_ = QStringLiteral("0");
    bool direct_ = false;
    QStringList directCaptions_;
};
