#pragma once
// The pivot grid: the rows of one dataset summarised by row, column and data fields. Row and column fields
// group the rows by their values (dates also by year, quarter or month); data fields sum, count, average
// or take the least or greatest value of a field per cell, or compute a custom summary from the sums of
// the cell. Groups expand and collapse, totals close each expanded group, grand totals close rows and
// columns; value filters on any field leave rows out. The user moves fields between the row, column,
// data and filter areas by dragging their buttons, and through each button's menu (hide, order, field
// list, summary type, sort order); the layout can be kept in an INI file, the per-user settings store or
// any key-value store.
//
// The grid reads the dataset of its data source whenever that opens or its rows change (and on
// refresh()); it never moves the dataset's cursor or changes it, and owns neither the source nor the
// dataset. Main thread only.

#include "DataControls.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class PivotCustomSummary;
class QTableView;

enum class PivotArea { Row, Column, Data, Filter };
enum class PivotGroupInterval { Value, Date, Year, Quarter, Month };
enum class PivotSummaryType { Sum, Count, Average, Min, Max, Custom };

struct PivotField {
    QString fieldName;  // the dataset's field
    QString caption;
    QString name;  // unique within the grid (layouts keep it); fieldName when not given
    PivotArea area = PivotArea::Filter;
    int areaIndex = 0;    // order within the area
    bool visible = true;  // a hidden field is in no area until the user shows it from the field list
    PivotGroupInterval interval = PivotGroupInterval::Value;
    PivotSummaryType summaryType = PivotSummaryType::Sum;
    QString displayFormat;  // numbers and dates of the field's values and summaries
    bool allowSort = true;
    bool allowMove = true;
    bool allowFilter = true;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool showTotals = true;      // row and column fields: a total after the values of an open group
    QStringList excludedValues;  // the value filter: value texts left out
    // Custom summaries: the data fields whose sums the handler reads (summed even when not shown).
    QStringList summarySources;
    std::function<void(PivotCustomSummary &)> onCustomSummary;
    // The text a value of a row or column field shows (its groups still collect and sort by the value):
    // an order number that shows the name of its item. Unset: the value formatted.
    std::function<QString(const QVariant &)> valueText;
};

// The cell a custom summary is computed for: the sums and counts of any data field or summary source
// of that cell (0 when the cell has none). The handler sets value; left invalid, the cell stays empty.
class PivotCustomSummary {
public:
    double sum(const QString &fieldName) const;
    qint64 count(const QString &fieldName) const;
    QVariant value;

private:
    friend class PivotGrid;
    std::function<double(const QString &, bool)> read_;
};

// What the grid shows, headers included: headerRows rows of column headers above, headerColumns columns of
// row headers on the left. Header cells of an open group span its values.
struct PivotCell {
    enum Kind { Empty, Caption, ColumnHeader, RowHeader, Value };
    Kind kind = Empty;
    QString text;
    QVariant value;  // value cells: the summary
    QString displayFormat;
    bool total = false;  // a total or grand total (header or value)
    int rowSpan = 1, columnSpan = 1;
    bool expandable = false, expanded = false;  // a header of a group that opens and closes
    int line = -1;                              // header cells: the row or column line they head
};

struct PivotMatrix {
    int headerRows = 0, headerColumns = 0;
    std::vector<std::vector<PivotCell>> cells;
    int rowCount() const { return int(cells.size()); }
    int columnCount() const { return cells.empty() ? 0 : int(cells.front().size()); }
    const PivotCell &at(int row, int column) const { return cells[size_t(row)][size_t(column)]; }
};

// What the grid shows as a table of its value cells without totals, for a chart or a summary list: one
// line per row line that is not a total (labelled by its innermost row header), one column per value
// column that is not a total (captioned by its innermost column header, "Total" when there is none).
// Only the selected cells count when asked; a line without any value is left out.
struct PivotCellTable {
    QStringList columns;
    struct Line {
        QString label;
        std::vector<double> values;  // 0 where the cell is empty
        std::vector<bool> present;
    };
    std::vector<Line> lines;
    // The present cells as rows of ROW, COLUMN and VALUE (out recreated).
    void fillRows(DataSet &out) const;
};

class PivotGrid : public QWidget {
    Q_OBJECT
public:
    explicit PivotGrid(QWidget *parent = nullptr);
    ~PivotGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return link_.Source(); }
    DataSet *dataSet() const;

    // ---- fields
    PivotField &addField(const QString &fieldName, const QString &caption, PivotArea area,
                         int areaIndex = -1);
    PivotField *field(const QString &name);  // by unique name; null when absent
    const std::vector<std::unique_ptr<PivotField>> &fields() const { return fields_; }
    QList<PivotField *> fieldsInArea(PivotArea area) const;          // the visible ones, in order
    void moveField(const QString &name, PivotArea area, int index);  // index -1: at the end
    void setFieldVisible(const QString &name, bool visible);
    void clearFields();
    // Call after changing PivotField members directly.
    void fieldsChanged();

    // ---- totals
    void setRowGrandTotals(bool on);
    void setColumnGrandTotals(bool on);
    // The caption of the grand total that closes the columns (a net amount); "Grand Total" unless set.
    void setColumnGrandTotalCaption(const QString &caption);
    // Grand totals (totals) also where there is only one value (one value in the group).
    void setGrandTotalsForSingleValues(bool on);
    void setTotalsForSingleValues(bool on);

    // ---- data and expansion
    void refresh();  // reads the dataset again; raises MolvoUiError for a field the dataset lacks
    void expandAll();
    void collapseAll();
    // One group, by the value texts from the outermost field down ("Acme", "Widget").
    void setExpanded(PivotArea area, const QStringList &path, bool expanded);
    bool isExpanded(PivotArea area, const QStringList &path) const;

    // ---- what shows
    PivotMatrix matrix() const;
    // The summary of a data field for a row and a column path (empty paths: the grand totals); an
    // invalid value when the cell is empty.
    QVariant cellValue(const QStringList &rowPath, const QStringList &columnPath,
                       const QString &dataField) const;
    // The dataset rows (record numbers) behind a cell of the matrix; empty for headers.
    QList<int> drillDownRecNos(int row, int column) const;
    QTableView *view() const { return view_; }
    QPoint focusedCell() const;  // matrix row and column
    PivotCellTable cellTable(bool onlySelected = false) const;

    // ---- export of the matrix with every group open; raise OfficeError (xlsx) or MolvoUiError naming
    // the file when it cannot be written
    void exportToXlsx(const QString &path, const QString &sheetName = QStringLiteral("Sheet1"));
    void exportToText(const QString &path, QChar separator = QLatin1Char('\t'));
    void exportToHtml(const QString &path);
    void exportToXml(const QString &path);

    // ---- layout: areas, order, visibility, sorting, summary types, value filters, widths, expansion
    QMap<QString, QString> layout() const;
    void restoreLayout(const QMap<QString, QString> &layout);  // unknown fields are skipped
    bool saveLayout(const QString &iniPath, const QString &section) const;
    void restoreLayout(const QString &iniPath, const QString &section);
    // The layout as the values of one key of the per-user settings store (the key's old values go).
    bool saveLayoutToUserSettings(const QString &key) const;
    void restoreLayoutFromUserSettings(const QString &key);

signals:
    void cellDoubleClicked(int row, int column);
    void layoutChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class PivotTableModel;
    friend class PivotAreaBar;
    struct Engine;
    void rebuild();
    void rebuildBars();
    void showFieldMenu(PivotField &field, QPoint globalPos);
    void showFieldList();
    void showValueFilter(PivotField &field, QPoint globalPos);
    void toggleHeader(int row, int column);
    void renumber(PivotArea area);
    template <typename Write>
    void exportExpanded(Write write);

    FunctionLink link_;
    std::vector<std::unique_ptr<PivotField>> fields_;
    std::unique_ptr<Engine> engine_;
    QTableView *view_ = nullptr;
    class PivotTableModel *model_ = nullptr;
    QWidget *bars_ = nullptr;
    bool rowGrandTotals_ = true, columnGrandTotals_ = true;
    QString columnGrandTotalCaption_;
    bool grandTotalsForSingle_ = false, totalsForSingle_ = false;
    bool expandedByDefault_ = true;
    QSet<QString> toggled_;  // groups opened or closed against the default, by area and value path
    bool dragging_ = false;
    bool rebuilding_ = false;
    QHash<QString, int> widths_;  // column widths the user gave, by row field ("@value" for values)
    bool inButtonEvent_ = false;
    struct PendingMove {
        QString name;
        PivotArea area = PivotArea::Filter;
        int index = -1;
    };
    PendingMove pendingMove_;  // a field dropped while its button was being dragged
};
