/*
 * Sums dataset rows into points_ and draws them with Qt Charts. refresh() does the reading: it
 * picks the group for the current drill level, adds each row to the point of its key, sorts if
 * asked and hands over to rebuildChart(), which throws away the old series and axes and builds new
 * ones. Settings that change only the drawing call rebuildChart() directly, while a drill step or
 * a dataset event goes through refresh(). Points set by the caller put the chart in direct mode,
 * in which dataset events and drilling down are ignored until setDataSource() is called.
 */
#include "DataChart.h"

#include "PivotGrid.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <map>

namespace {

// Indexed by the number of the ChartDiagram value, so the order must match the enum, and the bound
// 6 in setAllowedDiagrams() must match the length.
const char *const kDiagramNames[] = {"Bar", "Column", "Stacked Column", "Line", "Area", "Pie"};

// The text under which two values count as the same group. Times compare to the second, as
// 2026-03-15T14:30:00, so values differing only in milliseconds fall together, as do a null and an
// empty string.
QString keyText(const QVariant &v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

}  // namespace

DataChart::DataChart(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    chart_ = new QChart;
    chart_->setAnimationOptions(QChart::NoAnimation);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setTitleFont(QFont(font().family(), font().pointSize() + 1, QFont::Bold));
    // The view takes ownership of the chart, and the widget owns the view.
    view_ = new QChartView(chart_, this);
    view_->setObjectName(QStringLiteral("chartView"));
    view_->setRenderHint(QPainter::Antialiasing);
    layout->addWidget(view_, 1);
    auto *tools = new QHBoxLayout;
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("btnDrillUp"));
    up_->setText(QStringLiteral("Up"));
    up_->setEnabled(false);
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("lblDrillPath"));
    diagrams_ = new QComboBox(this);
    diagrams_->setObjectName(QStringLiteral("cmbDiagram"));
    tools->addWidget(up_);
    tools->addWidget(path_, 1);
    tools->addWidget(new QLabel(QStringLiteral("Diagram"), this));
    tools->addWidget(diagrams_);
    layout->addLayout(tools);
    setAllowedDiagrams({});
    connect(up_, &QToolButton::clicked, this, &DataChart::drillUp);
    // activated fires only for a choice made by the user, so the setCurrentIndex() calls in
    // setDiagram() and setAllowedDiagrams() do not come back through here.
    connect(diagrams_, &QComboBox::activated, this, [this](int i) {
        diagram_ = ChartDiagram(diagrams_->itemData(i).toInt());
        rebuildChart();
    });
    link_.onEvent = [this](DataEvent event, Field *) {
        if (!direct_ && (event == DataEvent::ActiveChanged || event == DataEvent::DataSetChanged ||
                         event == DataEvent::LayoutChanged))
            refresh();
    };
}

DataChart::~DataChart() = default;

void DataChart::setDataSource(DataSource *source) {
    // Must be cleared before refresh(), which in direct mode would only redraw the points it was
    // given.
    direct_ = false;
    link_.SetSource(source);
    refresh();
}

DataSet *DataChart::dataSet() const {
    return link_.GetDataSet();
}

void DataChart::setTitle(const QString &title) {
    chart_->setTitle(title);
}

QString DataChart::title() const {
    return chart_->title();
}

void DataChart::addGroup(const ChartGroup &group) {
    groups_.push_back(group);
}

void DataChart::addSeries(const ChartSeries &series) {
    series_.push_back(series);
}

// Redrawing is enough here: refresh() sums hidden series too, so their values are ready when they
// are shown.
void DataChart::setSeriesVisible(const QString &fieldName, bool visible) {
    for (ChartSeries &s : series_)
        if (s.fieldName == fieldName)
            s.visible = visible;
    rebuildChart();
}

// The drill state goes along with the groups, because level_ and the drilled values mean nothing
// without the group list they were taken from.
void DataChart::clearDefinition() {
    groups_.clear();
    series_.clear();
    drilled_.clear();
    drilledText_.clear();
    level_ = 0;
}

// A diagram missing from the toolbox list is still drawn; the box then simply keeps its old
// selection.
void DataChart::setDiagram(ChartDiagram diagram) {
    diagram_ = diagram;
    const int i = diagrams_->findData(int(diagram));
    if (i >= 0)
        diagrams_->setCurrentIndex(i);
    rebuildChart();
}

void DataChart::setAllowedDiagrams(const QList<ChartDiagram> &diagrams) {
    allowed_ = diagrams;
    diagrams_->clear();
    // The enum number travels as item data because rows shift when diagrams are left out: with
    // Line and Pie allowed, rows 0 and 1 carry 3 and 5.
    for (int d = 0; d < 6; ++d)
        if (allowed_.isEmpty() || allowed_.contains(ChartDiagram(d)))
            diagrams_->addItem(QLatin1String(kDiagramNames[d]), d);
    const int i = diagrams_->findData(int(diagram_));
    if (i >= 0)
        diagrams_->setCurrentIndex(i);
}

// Takes effect at the next refresh(), since sorting happens there and not in rebuildChart().
void DataChart::setSortDescending(bool on) {
    sortDescending_ = on;
}

void DataChart::setReverseCategories(bool on) {
    reverse_ = on;
}

void DataChart::setValueLabels(bool on, const QString &format) {
    valueLabels_ = on;
    valueFormat_ = format;
}

void DataChart::setLegendVisible(bool on) {
    chart_->legend()->setVisible(on);
}

// Each point needs one value per caption, as rebuildChart() indexes the values by series without
// checking. The caption also serves as field name, so setSeriesVisible() finds these series by
// caption.
void DataChart::setPoints(const QStringList &captions, const std::vector<ChartPoint> &points) {
    direct_ = true;
    directCaptions_ = captions;
    series_.clear();
    for (const QString &c : captions) series_.push_back({c, c, true});
    points_ = points;
    rebuildChart();
}

// Positions in groups_ of the groups not hidden. level_ counts within this list, not within
// groups_: with the second of three groups hidden the list is 0, 2, and level 1 means group 2.
std::vector<int> DataChart::visibleGroups() const {
    std::vector<int> out;
    for (int i = 0; i < int(groups_.size()); ++i)
        if (groups_[size_t(i)].visible)
            out.push_back(i);
    return out;
}

QStringList DataChart::drillPath() const {
    return drilledText_;
}

void DataChart::drillDown(int index) {
    const std::vector<int> groups = visibleGroups();
    // The last visible group cannot be opened further: with two groups, level 0 passes (1 < 2) and
    // level 1 stops (2 >= 2).
    if (direct_ || index < 0 || index >= int(points_.size()) || level_ + 1 >= int(groups.size()))
        return;
    // Key and label are copied now because refresh() empties points_. Both lists and level_ must
    // grow and shrink together, as refresh() reads one drilled value per outer level.
    drilled_ << points_[size_t(index)].key;
    drilledText_ << points_[size_t(index)].label;
    ++level_;
    refresh();
}

void DataChart::drillUp() {
    if (level_ == 0)
        return;
    --level_;
    drilled_.removeLast();
    drilledText_.removeLast();
    refresh();
}

void DataChart::refresh() {
    if (direct_) {
        rebuildChart();
        return;
    }
    // Cleared before the checks, so a closed or absent dataset leaves an empty chart rather than
    // old figures.
    points_.clear();
    DataSet *ds = dataSet();
    const std::vector<int> groups = visibleGroups();
    if (ds && ds->Active() && !groups.empty() && level_ < int(groups.size())) {
        const ChartGroup &group = groups_[size_t(groups[size_t(level_)])];
        std::vector<Field *> outer;
        for (int l = 0; l < level_; ++l)
            outer.push_back(ds->FindField(groups_[size_t(groups[size_t(l)])].fieldName));
        Field *key = ds->FindField(group.fieldName);
        std::vector<Field *> values;
        // A field not found stays in the list as null, which keeps positions equal to those in
        // series_; its sums remain 0.
        for (const ChartSeries &s : series_) values.push_back(ds->FindField(s.fieldName));
        // Maps a key's text to its position in points_. Points keep the order in which their keys
        // first appear: rows Jan 10, Feb 5, Jan 7 give Jan 17, then Feb 5.
        std::map<QString, size_t> index;
        const int count = ds->RecordCount();
        for (int r = 1; r <= count && key; ++r) {
            ds->ReadRecord(r, [&] {
                // A row counts only if it matches the drilled value at every outer level; the
                // return skips this one row, not the loop.
                for (int l = 0; l < level_; ++l)
                    if (!outer[size_t(l)] || keyText(outer[size_t(l)]->Value()) != keyText(drilled_.at(l)))
                        return;
                const QVariant k = key->Value();
                const QString kt = keyText(k);
                auto it = index.find(kt);
                if (it == index.end()) {
                    ChartPoint p;
                    p.key = k;
                    p.label = group.valueText ? group.valueText(k) : k.toString();
                    p.values.assign(series_.size(), 0.0);
                    // Stored before push_back, while the size is still the index the new point
                    // will get.
                    it = index.emplace(kt, points_.size()).first;
                    points_.push_back(p);
                }
                for (size_t s = 0; s < values.size(); ++s)
                    if (values[s])
                        points_[it->second].values[s] += values[s]->AsFloat();
            });
        }
    }
    // Sorting waits until all rows are summed, since the index above holds positions. The first
    // visible series decides, ties keep their order, and with no visible series nothing moves.
    if (sortDescending_) {
        size_t first = 0;
        while (first < series_.size() && !series_[first].visible) ++first;
        if (first < series_.size())
            std::stable_sort(points_.begin(), points_.end(),
                             [first](const ChartPoint &a, const ChartPoint &b) {
                                 return a.values[first] > b.values[first];
                             });
    }
    up_->setEnabled(level_ > 0);
    path_->setText(drilledText_.join(QStringLiteral(" > ")));
    rebuildChart();
}

void DataChart::rebuildChart() {
    chart_->removeAllSeries();
    // removeAxis() gives ownership back to the caller, hence the delete; removeAllSeries() deletes
    // the series itself.
    for (QAbstractAxis *axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    QStringList labels;
    for (const ChartPoint &p : points_) labels << p.label;
    std::vector<size_t> shown;
    for (size_t s = 0; s < series_.size(); ++s)
        if (series_[s].visible)
            shown.push_back(s);
    if (diagram_ == ChartDiagram::Pie) {
        auto *pie = new QPieSeries;
        // A pie shows only the first visible series, and a negative sum becomes a slice of 0.
        if (!shown.empty())
            for (const ChartPoint &p : points_) pie->append(p.label, std::max(0.0, p.values[shown.front()]));
        pie->setLabelsVisible(valueLabels_);
        chart_->addSeries(pie);
        connect(pie, &QPieSeries::clicked, this, [this, pie](QPieSlice *slice) {
            // Slices were appended in the order of points_, so a slice's place is its point's
            // index.
            const int i = int(pie->slices().indexOf(slice));
            emit pointClicked(i);
            drillDown(i);
        });
        return;
    }
    if (diagram_ == ChartDiagram::Line || diagram_ == ChartDiagram::Area) {
        auto *x = new QBarCategoryAxis;
        x->append(labels);
        auto *y = new QValueAxis;
        chart_->addAxis(x, Qt::AlignBottom);
        chart_->addAxis(y, Qt::AlignLeft);
        double lo = 0, hi = 0;
        for (size_t s : shown) {
            auto *line = new QLineSeries;
            line->setName(series_[s].caption);
            for (size_t i = 0; i < points_.size(); ++i) {
                // The category axis centres category i on x = i, so the point's index serves as
                // its x value.
                line->append(double(i), points_[i].values[s]);
                lo = std::min(lo, points_[i].values[s]);
                hi = std::max(hi, points_[i].values[s]);
            }
            QAbstractSeries *added = line;
            if (diagram_ == ChartDiagram::Area) {
                auto *area = new QAreaSeries(line);
                area->setName(series_[s].caption);
                added = area;
            }
            chart_->addSeries(added);
            added->attachAxis(x);
            added->attachAxis(y);
        }
        // lo and hi start at 0, so zero stays in view: a highest value of 200 gives a top of 220,
        // and all zeros give 0 to 1 instead of an empty range.
        y->setRange(lo, hi > lo ? hi * 1.1 : lo + 1);
        return;
    }
    QAbstractBarSeries *bars = nullptr;
    const bool horizontal = diagram_ == ChartDiagram::Bar;
    if (horizontal)
        bars = new QHorizontalBarSeries;
    else if (diagram_ == ChartDiagram::StackedColumn)
        bars = new QStackedBarSeries;
    else
        bars = new QBarSeries;
    // Horizontal bars draw the first category at the bottom; reversed, the first stands at the top.
    std::vector<size_t> order(points_.size());
    // Maps a drawn position to an index in points_: three points reversed give 2, 1, 0, so a click
    // on position 0 means point 2.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (horizontal && reverse_)
        std::reverse(order.begin(), order.end());
    QStringList ordered;
    for (size_t i : order) ordered << points_[i].label;
    double lo = 0, hi = 0;
    for (size_t s : shown) {
        auto *set = new QBarSet(series_[s].caption);
        for (size_t i : order) {
            const double v = points_[i].values[s];
            *set << v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        bars->append(set);
    }
    if (valueLabels_) {
        bars->setLabelsVisible(true);
        bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        bars->setLabelsFormat(QStringLiteral("@value"));
        // Twelve significant digits keep a sum such as 1234567.89 whole, where the default of six
        // would round it.
        bars->setLabelsPrecision(12);
    }
    chart_->addSeries(bars);
    auto *categories = new QBarCategoryAxis;
    categories->append(ordered);
    auto *values = new QValueAxis;
    // Values from -20 to 200 give an axis from -23 to 230; with nothing above zero the top is 1.
    values->setRange(lo < 0 ? lo * 1.15 : 0, hi > 0 ? hi * 1.15 : 1);
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart_->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart_->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    bars->attachAxis(categories);
    bars->attachAxis(values);
    // order is captured by copy because the click comes long after this method has returned.
    connect(bars, &QAbstractBarSeries::clicked, this, [this, order](int index, QBarSet *) {
        if (index < 0 || index >= int(order.size()))
            return;
        const int i = int(order[size_t(index)]);
        emit pointClicked(i);
        drillDown(i);
    });
}

QImage DataChart::toImage(const QSize &size) const {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the view, scaled with its proportions kept, may not
    // cover the whole size; what is left over stays white.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    view_->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

void DataChart::setPivotCells(const PivotCellTable &cells) {
    std::vector<ChartPoint> points;
    // The line's label doubles as its key, and its values must follow the order of the columns.
    for (const PivotCellTable::Line &line : cells.lines)
        points.push_back({line.label, line.label, line.values});
    setPoints(cells.columns, points);
}
