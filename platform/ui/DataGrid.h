#pragma once
// The data grid: a QTableView over the rows of the dataset of one DataSource, with columns bound to
// fields, in-place editors, bands, footer and group summaries, a find panel, incremental search, header
// filters, grouping, a selection check-box column, row styles, key handling for entry screens, a layout
// kept in an INI file and export to xlsx, text, HTML and XML.
//
// The grid never changes the dataset's own filter or index: its find text, header filters, sorting and
// grouping decide which dataset rows it shows and in which order (DataGridModel's row map). Editing a
// cell moves the dataset to that row, puts it into edit and sets the field. The grid does not own the
// source, the dataset or lookup lists. Main thread only.

#include "DataControls.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <vector>

class DataGrid;
class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

enum class ColumnEditor { Auto, Text, UpperText, Calc, Date, Time, Check, Spin, Lookup, Button, Memo, Mru };
enum class SummaryKind { None, Sum, Count, Min, Max, Average };

struct GridColumn {
    QString fieldName;
    QString caption;  // empty: the field's display label
    QString hint;     // the header's tooltip (the keys the column answers)
    bool visible = true;
    bool readOnly = false;
    int width = 0;  // pixels; 0: fitted
    ColumnEditor editor = ColumnEditor::Auto;
    QString displayFormat;  // empty: the field's
    int band = -1;          // index into the grid's bands, -1 none
    // Lookup editor: the column's field holds a key of lookupList; the cell shows its first list field.
    DataSet *lookupList = nullptr;
    QString lookupKeyField;
    QString lookupListFields;
    // The rows the lookup editor offers when they are fewer than those that name the values shown (the
    // units of the line product's family out of every unit), and what prepares them before each edit.
    DataSet *lookupEditList = nullptr;
    std::function<void()> beforeEdit;
    // Check editor: stored values (default as DBCheckBox)
    QVariant checkedValue, uncheckedValue;
    QString mruFile;  // Mru editor
    SummaryKind footerSummary = SummaryKind::None;
    // The field the footer summarizes when not the column's own: a column of sizes whose sides are
    // elsewhere totals the signed field they come from.
    QString footerField;
    QString footerFormat;  // display format of the footer value, e.g. "#,##0.00"; empty: the cells'
    SummaryKind groupSummary = SummaryKind::None;
    QString groupFormat;
};

// One row as a row-style rule sees it.
class GridRow {
public:
    GridRow(DataSet &dataSet, int recNo) : dataSet_(dataSet), recNo_(recNo) {}
    QVariant value(const QString &fieldName) const;
    int recNo() const { return recNo_; }

private:
    DataSet &dataSet_;
    int recNo_;
};

struct RowStyle {
    std::function<bool(const GridRow &)> rule;
    QColor background;  // invalid: unchanged
    QColor foreground;
    bool bold = false;
};

class DataGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataGridModel(DataGrid &grid);
    ~DataGridModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Map between view rows and dataset rows. recNo 0: a group row, or the row being inserted (-1).
    int recNoAt(int row) const;
    int rowOfRecNo(int recNo) const;
    bool isGroupRow(int row) const;
    int dataRowCount() const;                           // rows that are dataset rows
    QList<int> dataRecNos() const;                      // in view order
    int columnOfField(const QString &fieldName) const;  // model column, -1 absent
    bool hasSelectionColumn() const;
    const GridColumn *columnAt(int column) const;  // null for the selection column

    void rebuild();
    // The rows as they stand are those a rebuild would make (a post that moved no row, added or hid
    // none): their cells are repainted and the view keeps its place, its current cell and the click
    // it is taking. False when the rows must be built again.
    bool keepsRows();
    // The row of the record being inserted goes, the others stay (the insert was given up); false when
    // the rows must be built again.
    bool dropInsertRow();

private:
    friend class DataGrid;
    struct Entry {
        int recNo = 0;  // >0 dataset row; 0 group; -1 the record being inserted
        int level = 0;
        QString text;  // group caption
        bool operator==(const Entry &) const = default;
    };
    std::vector<Entry> builtEntries() const;
    QVariant cellValue(int recNo, const Field &field) const;
    std::optional<RowStyle> styleOf(int recNo) const;
    DataGrid &grid_;
    std::vector<Entry> entries_;
    int recordsAtRebuild_ = -1;
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return link_.Source(); }
    DataSet *dataSet() const;
    QTableView *view() const { return view_; }
    DataGridModel *model() const { return model_; }

    // ---- columns (model columns follow this order; the selection column, when shown, comes first)
    GridColumn &addColumn(const QString &fieldName, const QString &caption = {});
    void clearColumns();
    void createColumnsFromFields();  // one column per visible field
    int columnCount() const { return int(columns_.size()); }
    GridColumn &column(int index) { return columns_[size_t(index)]; }
    const GridColumn &column(int index) const { return columns_[size_t(index)]; }
    GridColumn *columnByField(const QString &fieldName);
    void setColumnVisible(const QString &fieldName, bool visible);
    void moveColumnToFront(const QString &fieldName);  // in the visual order
    QStringList visibleFieldsInOrder() const;          // visual order
    void fitColumns();
    void setColumnAutoWidth(bool on);
    void columnsChanged();  // call after editing GridColumn members directly

    // ---- bands: captions over groups of columns (GridColumn::band)
    int addBand(const QString &caption);
    void setBandsVisible(bool on);

    // ---- editing
    void setEditable(bool on);  // editing, appending and inserting (the read-only walk of the screens)
    bool editable() const { return editable_; }
    void setAppendAllowed(bool on) { appendAllowed_ = on; }
    bool appendAllowed() const { return appendAllowed_; }
    void setEnterMovesToNextCell(bool on) { enterMoves_ = on; }
    void setDeleteConfirmation(bool on) { deleteConfirmation_ = on; }
    void focusFirstCellOfCurrentRow();
    // On from the current cell as Enter goes: the next cell that takes typing, else the next line's first,
    // else a new line where the grid takes them.
    void moveToNextCell();
    // The dataset row of the highlighted line; 0 when no row is highlighted (none shown).
    int currentRecNo() const;
    void editCurrentCell();
    // The open cell editor is closed without writing its text (the row is being filled another way).
    void closeCellEditor();
    // What the open cell editor holds is written into its field; false when the field refused it (said).
    bool commitCellEditor();

    // ---- footer and group summaries
    void setFooterVisible(bool on);
    bool footerVisible() const;
    QVariant footerValue(const QString &fieldName) const;  // raw summary over the shown rows
    QString footerText(const QString &fieldName) const;    // formatted as in the footer
    static QVariant summarize(SummaryKind kind, const QList<QVariant> &values);

    // ---- find panel: filters (or, with filtering off, only moves to) rows whose searchable columns
    // contain the text ("*" stands for any text; case ignored). Extended syntax: blank-separated terms
    // that must all occur, "-term" must not occur, "quoted text" is one term.
    void setFindPanelVisible(bool on);
    void setFindText(const QString &text);
    QString findText() const;
    void setFindFiltering(bool on);
    bool findFiltering() const { return findFiltering_; }
    void setFindExtendedSyntax(bool on);
    bool findExtendedSyntax() const { return findExtended_; }
    void setFindColumns(const QStringList &fieldNames);  // empty: every visible column
    const QStringList &findColumns() const { return findColumns_; }
    void focusFindPanel();
    // The find box starts with text the user typed before it opened: the keys that follow go on after it,
    // not over it (focusFindPanel and the box taking the focus leave it unselected).
    void startFindWithTyped(const QString &text);
    QLineEdit *findEdit() const { return findEdit_; }
    MruList &findMru() { return findMru_; }
    bool rowMatchesFind(int recNo) const;

    // ---- incremental search: typing in a read-only cell moves to the next row whose text in that
    // column starts with what was typed
    void setIncrementalSearch(bool on) { incremental_ = on; }
    bool incrementalSearch(const QString &text);  // the same from code; false when nothing matches

    // ---- header filters: per column the display texts let through
    void setHeaderFiltersEnabled(bool on) { headerFilters_ = on; }
    void setColumnFilter(const QString &fieldName, const QStringList &values);  // empty: none
    QStringList columnFilter(const QString &fieldName) const;
    QStringList distinctValues(const QString &fieldName) const;
    void clearFilters();  // header filters and find text
    bool filterActive() const;
    QString filterDescription() const;  // e.g. "CODE in (A, B)", shown in the filter bar

    // ---- sorting and grouping (the grid's own; the dataset keeps its order)
    void setSortColumn(const QString &fieldName, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSorting();
    void setSortingAllowed(bool on);
    QString sortField() const { return sortField_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    void setGroupBy(const QStringList &fieldNames);
    const QStringList &groupBy() const { return groupBy_; }
    QString groupSummaryText(int row) const;  // the summary text of a group row

    // ---- selection column: a first column of check boxes; its header ticks or clears every shown row, the
    // space bar the row the keyboard is on (but within a search typed into the rows)
    void setSelectionColumn(bool on);
    void setKeyFieldName(const QString &fieldName) { keyField_ = fieldName; }
    const QString &keyFieldName() const { return keyField_; }
    void setRowChecked(int recNo, bool on);
    bool rowChecked(int recNo) const;
    void setAllChecked(bool on);
    QList<int> checkedRecNos() const;   // in view order
    QList<int> selectedRecNos() const;  // checked rows when the selection column is shown, else selected rows
    void setMultiSelect(bool on);
    void clearSelection();

    // ---- row styles, first matching rule wins
    void addRowStyle(const RowStyle &style);
    void clearRowStyles();

    // ---- layout: column order, widths, visibility, sorting and grouping
    bool saveLayout(const QString &iniPath, const QString &section) const;
    void restoreLayout(const QString &iniPath, const QString &section);  // unknown fields are skipped

    // ---- export of the shown columns and rows (captions first; footer last when it is shown).
    // Raise OfficeError (xlsx) or MolvoUiError naming the file when it cannot be written.
    void exportToXlsx(const QString &path, const QString &sheetName = QStringLiteral("Sheet1")) const;
    void exportToText(const QString &path, QChar separator = QLatin1Char('\t')) const;
    void exportToHtml(const QString &path) const;
    void exportToXml(const QString &path) const;

    // Text of a cell as shown (lookup text, display format).
    QString cellText(int recNo, const QString &fieldName) const;

    // A key hook run before the grid's own handling; return true to consume the key.
    std::function<bool(QKeyEvent *)> onKeyDown;

signals:
    void buttonClicked(const QString &fieldName);  // the button of a button editor
    void rowDoubleClicked(int recNo);
    void filterChanged();
    void checkedChanged();
    void tabOut(bool forward);  // Tab left the grid

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class DataGridModel;
    friend class GridDelegate;
    void onDataEvent(DataEvent event, Field *field);
    void syncCurrentFromDataSet();
    void syncDataSetFromCurrent();
    void keepCurrentShown();
    int cursorColumn() const;
    void refresh();
    // The current row, the column widths, the footer, the bands and the filter bar of the rows built.
    void showRows();
    bool held() const;  // its source is held: the rows are kept in step, the rest waits for the end
    void updateFooter();
    void updateBands();
    void updateFilterBar();
    void startFirstLine(Qt::FocusReason reason);
    bool handleKey(QKeyEvent *event);
    void showHeaderFilterMenu(int section);
    QString rowKey(int recNo) const;
    QList<QVariant> valuesOf(const QString &fieldName, const QList<int> &recNos) const;
    QString formatSummary(const QVariant &value, const QString &format, SummaryKind kind) const;
    // The format of a summary of the column: its own, else (a sum, minimum, maximum or average) the
    // format its cells show.
    QString summaryFormat(const GridColumn &column, const QString &own, SummaryKind kind) const;
    bool textMatches(const QString &cell, const QString &pattern) const;
    int exactFindRow() const;  // the view row whose find column holds the find text as a whole, else -1
    Field *fieldOf(const GridColumn &column) const;
    // The widths of the columns the program and the user left alone: at least the caption's and, for a
    // date, a date's; the width the view has over goes to the columns of names.
    void sizeColumns();

    FunctionLink link_;
    std::vector<GridColumn> columns_;
    QStringList bands_;
    QTableView *view_;
    DataGridModel *model_;
    QWidget *findPanel_;
    QLineEdit *findEdit_;
    QWidget *bandBar_;
    QWidget *footer_;
    QList<QLabel *> footerLabels_;
    QWidget *filterBar_;
    QLabel *filterLabel_;
    MruList findMru_;
    bool shownDue_ = false;   // rows built while the source was held
    bool footerDue_ = false;  // a footer put off while the source was held
    bool editable_ = false;
    bool appendAllowed_ = false;
    bool enterMoves_ = true;
    bool deleteConfirmation_ = true;
    bool findFiltering_ = true;
    bool findExtended_ = false;
    QStringList findColumns_;
    QString findText_;
    QString findTyped_;  // startFindWithTyped's text, until the next key in the box
    bool incremental_ = true;
    QString incrementalText_;
    qint64 incrementalStamp_ = 0;
    bool headerFilters_ = true;
    QHash<QString, QStringList> columnFilters_;  // by upper-case field name
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sortingAllowed_ = true;
    QStringList groupBy_;
    bool selectionColumn_ = false;
    QString keyField_;
    QSet<QString> checked_;
    std::vector<RowStyle> rowStyles_;
    bool syncing_ = false;
    bool autoWidth_ = false;
    bool sizingColumns_ = false;
    QSet<QString> userSized_;     // the columns the user or a saved layout gave a width
    int keptColumn_ = -1;         // the cursor's column before the rows were built again
    bool insertDropped_ = false;  // the last event took away the new line alone

    // The cell editor's one road to its field (Enter, Tab, a post, the view's own commits): written at
    // most once at a time, nothing written when nothing was typed. False when the field refused the
    // value: the refusal is kept, to be shown once the write has returned (never from inside the model or
    // the delegate), and the editor stays open on what was typed.
    bool writeEditor(QWidget *editor);
    void refuse(std::exception_ptr error, const QString &text);
    void showRefusal();       // now, from an event handler of the grid's own
    void showRefusalLater();  // once the event being handled is over
    bool editorOpen() const;
    int editedRecNo() const;  // the dataset row being edited as the model numbers it (-1 the new one)
    QPointer<QWidget> openEditor_;
    QPersistentModelIndex editorIndex_;  // the cell the open editor writes
    bool writing_ = false;
    bool showingRefusal_ = false;
    bool refusalQueued_ = false;
    std::exception_ptr refusal_;
    QString refusalText_;
};

// The field that has the keyboard (a bound editor or a grid cell being typed) writes what it holds, as
// leaving it would; false when the field refused it (said, naming the field). Every button pressed by its key
// or without taking the focus, and every shortcut, comes after it.
bool CommitFieldBeingTyped();

// Write failure of a text, HTML or XML export.
class MolvoUiError : public std::runtime_error {
public:
    explicit MolvoUiError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};
