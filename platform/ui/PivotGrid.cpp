/*
 * Groups the records of a dataset by row and column fields, summarises their values and shows the
 * result as a table that can be folded, rearranged and exported. refresh reads the records into
 * two trees of group nodes and a table of aggregates per pair of nodes. rebuild turns the trees
 * into visible lines by the open and closed groups, and matrix lays these out as cells for the
 * view and the exports. A change of fields or data therefore needs refresh, while folding and
 * totals need just rebuild. Nodes, aggregates and lines live in one Engine, which points at the
 * grid's fields.
 */
#include "PivotGrid.h"

#include "DataGrid.h"
#include "platform/data/Currency.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/office/Xlsx.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/UserSettings.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Marks the drag data as a field name, so that a bar does not accept the entry of a drag that
// carries something else.
constexpr const char *kFieldMime = "application/x-molvo-pivot-field";

// These names go into saved layouts and into the keys of toggled groups, so changing one makes
// existing layouts lose that area. areaOf reads them back.
QString areaName(PivotArea area) {
    switch (area) {
        case PivotArea::Row:
            return QStringLiteral("row");
        case PivotArea::Column:
            return QStringLiteral("column");
        case PivotArea::Data:
            return QStringLiteral("data");
        case PivotArea::Filter:
            return QStringLiteral("filter");
    }
    return {};
}

std::optional<PivotArea> areaOf(const QString &name) {
    for (PivotArea a : {PivotArea::Row, PivotArea::Column, PivotArea::Data, PivotArea::Filter})
        if (areaName(a) == name)
            return a;
    return std::nullopt;
}

// Part of the saved layout as well: restoreLayout compares the stored text with these names.
const char *summaryName(PivotSummaryType t) {
    switch (t) {
        case PivotSummaryType::Sum:
            return "sum";
        case PivotSummaryType::Count:
            return "count";
        case PivotSummaryType::Average:
            return "average";
        case PivotSummaryType::Min:
            return "min";
        case PivotSummaryType::Max:
            return "max";
        case PivotSummaryType::Custom:
            return "custom";
    }
    return "";
}

bool isDateType(const QVariant &v) {
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Numbers as the summaries read them; false for values that are no number.
bool numberOf(const QVariant &v, double &out) {
    // Dates are no numbers here, so a date field can be counted but adds 0 to a sum.
    if (!v.isValid() || v.isNull() || isDateType(v))
        return false;
    if (v.typeId() == qMetaTypeId<Currency>()) {
        out = v.value<Currency>().toDouble();
        return true;
    }
    // Text is trimmed and read in the C locale, whatever the user's: 12.5 with blanks around it is
    // a number, while 1,5 with a comma fails.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

// A format given by the field wins. Without one, integral values are written in full and others
// with up to 15 significant digits, which hides binary rounding: 0.1 + 0.2 shows as 0.3.
QString formatNumber(const QString &format, double value, bool integral) {
    if (!format.isEmpty())
        return FormatFloat(format, value);
    if (integral)
        return QString::number(qint64(std::llround(value)));
    return QString::number(value, 'g', 15);
}

// Orders group values: empty first, then numbers, dates and texts each by their own order.
int compareKeys(const QVariant &a, const QVariant &b) {
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    double x = 0, y = 0;
    // Texts stay out of the numeric branch even when they look like numbers. Otherwise 9 < 10 as
    // numbers, 10 < 1A and 1A < 9 as texts would form a circle, and the sort needs a consistent
    // order.
    if (a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString && numberOf(a, x) &&
        numberOf(b, y))
        return x < y ? -1 : (x > y ? 1 : 0);
    if (isDateType(a) && isDateType(b)) {
        const QDateTime p = a.toDateTime(), q = b.toDateTime();
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    // Case is ignored at first; the exact comparison then decides ties, so abc and ABC, which are
    // separate groups, still get a fixed order.
    const int c = QString::localeAwareCompare(a.toString().toLower(), b.toString().toLower());
    return c != 0 ? c : QString::compare(a.toString(), b.toString());
}

// Identifies a group by its area and the texts on the way down from the root, so the same text
// under two parents gives two keys. The control character keeps the path a, b apart from the
// single text ab.
QString pathKey(PivotArea area, const QStringList &path) {
    return areaName(area) + QLatin1Char('|') + path.join(QChar(0x1f));
}

// Percent-encoding turns a comma inside a value into %2C, so a plain comma can be nothing but a
// separator. decodeList therefore has to split first and decode afterwards.
QString encodeList(const QStringList &values) {
    QStringList out;
    for (const QString &v : values) out << QString::fromLatin1(QUrl::toPercentEncoding(v));
    return out.join(QLatin1Char(','));
}

QStringList decodeList(const QString &text) {
    QStringList out;
    for (const QString &v : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << QUrl::fromPercentEncoding(v.toLatin1());
    return out;
}

// QSaveFile writes to a temporary file and replaces the target on commit, so a failed export
// leaves an existing file as it was and ends in MolvoUiError.
void writeTextFile(const QString &path, const QString &content) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit())
        throw MolvoUiError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
}

}  // namespace

// read_ is set by Engine::summary while it computes a custom summary. Without it the answer is 0,
// and so it is for a field that is not among the aggregated ones.
double PivotCustomSummary::sum(const QString &fieldName) const {
    return read_ ? read_(fieldName, false) : 0;
}

qint64 PivotCustomSummary::count(const QString &fieldName) const {
    return read_ ? qint64(read_(fieldName, true)) : 0;
}

// ---- the summaries

struct PivotGrid::Engine {
    // Running figures of one value field over the records of one cell. The average is not stored:
    // it comes from sum and count, so a total averages its records and not the averages below it.
    struct Agg {
        double sum = 0, min = 0, max = 0;
        qint64 count = 0;
        void add(double v) {
            // The first value sets both limits; starting from the initial 0 would give the values
            // 5 and 8 a minimum of 0.
            if (count == 0) {
                min = max = v;
            } else {
                min = std::min(min, v);
                max = std::max(max, v);
            }
            sum += v;
            ++count;
        }
    };
    // One group value within its parent. Nodes refer to each other by index and not by pointer,
    // because the vector grows while records are read. byText finds a child during reading,
    // children holds the display order, and path lists the texts from the outermost group down.
    struct Node {
        int parent = -1;
        int level = -1;  // -1: the root (grand total)
        QString text;
        QVariant key;
        std::vector<int> children;
        QHash<QString, int> byText;
        QStringList path;
    };
    // One visible row, or one visible column for one data field. The node is the group whose
    // figures the line shows; a total line points at the same node as its group and differs just
    // in the flag.
    struct Line {
        int node = 0;
        bool total = false;  // the total after an open group
        bool grand = false;
        int data = 0;  // column lines: the data field
    };

    QList<PivotField *> rowFields, columnFields, dataFields;
    // The position of a name here is also the position of its figures in each cell's vector, so
    // the list must not change once records are read.
    QStringList aggFields;  // upper-case dataset field names summed
    // Index 0 is the root of each tree, so the pair 0, 0 holds the grand total even when there are
    // no row or column fields.
    std::vector<Node> rows{Node()}, columns{Node()};
    // A pair of nodes gets an entry when the first record falls on it; a missing key means an
    // empty cell.
    QHash<qint64, std::vector<Agg>> cells;
    std::vector<std::pair<int, int>> leaves;  // per record: its row and column node, -1 when filtered out
    std::vector<Line> rowLines, columnLines;

    // The row goes into the upper 32 bits and the column into the lower ones: row 1, column 2
    // gives 4294967298. The unsigned cast keeps the column from spilling into the row's half.
    static qint64 cellKey(int row, int column) { return (qint64(row) << 32) | quint32(column); }

    // Finds or adds the child with this text. The text decides identity, so two raw values shown
    // alike, such as two days under a format that prints just the month, share one node, which
    // keeps the key of the first.
    int child(std::vector<Node> &tree, int parent, const QString &text, const QVariant &key) {
        auto it = tree[size_t(parent)].byText.constFind(text);
        if (it != tree[size_t(parent)].byText.constEnd())
            return it.value();
        Node n;
        n.parent = parent;
        n.level = tree[size_t(parent)].level + 1;
        n.text = text;
        n.key = key;
        n.path = tree[size_t(parent)].path;
        n.path << text;
        tree.push_back(std::move(n));
        const int id = int(tree.size()) - 1;
        // The parent is indexed anew here, since push_back may have moved the nodes and left an
        // earlier reference dangling.
        tree[size_t(parent)].children.push_back(id);
        tree[size_t(parent)].byText.insert(text, id);
        return id;
    }

    // Sorts just the lists of child indexes. The nodes keep their places, so the cell keys and the
    // leaves gathered before stay valid.
    void sortTree(std::vector<Node> &tree, const QList<PivotField *> &fields) {
        for (Node &n : tree) {
            if (n.children.empty())
                continue;
            // The children belong to the field one level below their parent. The root has level
            // -1, so its children use field 0.
            const PivotField *f = fields.value(n.level + 1);
            const bool descending = f && f->sortOrder == Qt::DescendingOrder;
            // Equal keys compare as false in both directions, as the sort requires, and keep the
            // order in which the records brought them.
            std::stable_sort(n.children.begin(), n.children.end(), [&](int a, int b) {
                const int c = compareKeys(tree[size_t(a)].key, tree[size_t(b)].key);
                return descending ? c > 0 : c < 0;
            });
        }
    }

    bool isAncestorOrSelf(const std::vector<Node> &tree, int ancestor, int node) const {
        for (int n = node; n >= 0; n = tree[size_t(n)].parent)
            if (n == ancestor)
                return true;
        return false;
    }

    // Climbs from a node to the group at the given level. A node that is already at or above that
    // level comes back unchanged.
    int ancestorAt(const std::vector<Node> &tree, int node, int level) const {
        int n = node;
        while (n >= 0 && tree[size_t(n)].level > level) n = tree[size_t(n)].parent;
        return n;
    }

    // Null when no record falls on the pair or the field is not aggregated. summary turns that
    // into an empty cell, the reader of custom summaries into 0.
    const Agg *agg(int row, int column, const QString &fieldName) const {
        const int index = aggFields.indexOf(fieldName.toUpper());
        auto it = cells.constFind(cellKey(row, column));
        if (index < 0 || it == cells.constEnd())
            return nullptr;
        return &it.value()[size_t(index)];
    }

    QVariant summary(int row, int column, PivotField &f) const {
        if (f.summaryType == PivotSummaryType::Custom) {
            if (!f.onCustomSummary || !cells.contains(cellKey(row, column)))
                return {};
            PivotCustomSummary event;
            // The reader refers to local variables of this call, so a handler may use the event
            // while it runs but must not keep a copy for later.
            event.read_ = [&](const QString &name, bool count) -> double {
                const Agg *a = agg(row, column, name);
                return a ? (count ? double(a->count) : a->sum) : 0.0;
            };
            f.onCustomSummary(event);
            return event.value;
        }
        const Agg *a = agg(row, column, f.fieldName);
        // Without a counted value the cell stays empty instead of showing 0, and the average below
        // cannot divide by zero.
        if (!a || a->count == 0)
            return {};
        switch (f.summaryType) {
            case PivotSummaryType::Sum:
                return a->sum;
            case PivotSummaryType::Count:
                return a->count;
            case PivotSummaryType::Average:
                return a->sum / double(a->count);
            case PivotSummaryType::Min:
                return a->min;
            case PivotSummaryType::Max:
                return a->max;
            case PivotSummaryType::Custom:
                break;
        }
        return {};
    }
};

namespace {

// What a record contributes to a tree: the key sorts the group, the text names it and decides
// which records share it.
struct GroupValue {
    QVariant key;
    QString text;
};

GroupValue formattedValue(const PivotField &f, const QVariant &v);

// A valueText callback replaces the text but not the key, so the groups still sort by the
// underlying value and not by the name shown. Null values skip the callback and stay in the blank
// group.
GroupValue groupValue(const PivotField &f, const QVariant &v) {
    GroupValue g = formattedValue(f, v);
    if (f.valueText && g.key.isValid())
        g.text = f.valueText(v);
    return g;
}

// Turns a raw value into key and text. Null gives an invalid key and an empty text; that group
// sorts first and is listed as blank in the value filter.
GroupValue formattedValue(const PivotField &f, const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (isDateType(v)) {
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        auto dateText = [&](const QVariant &value) {
            if (!f.displayFormat.isEmpty())
                return FormatDateTime(f.displayFormat, value.toDateTime());
            // Without a format the time is shown just when it is not midnight, so plain dates held
            // in a date-time column look like dates.
            if (value.typeId() == QMetaType::QDateTime && value.toDateTime().time() != QTime(0, 0))
                return QLocale().toString(value.toDateTime(), QLocale::ShortFormat);
            return QLocale().toString(value.toDate(), QLocale::ShortFormat);
        };
        switch (f.interval) {
            case PivotGroupInterval::Value:
                return {v, dateText(v)};
            case PivotGroupInterval::Date:
                return {QVariant(d), dateText(QVariant(d))};
            case PivotGroupInterval::Year:
                return {d.year(), QString::number(d.year())};
            case PivotGroupInterval::Quarter: {
                // May gives (5 - 1) / 3 + 1 = 2. The year is not part of the key, so the second
                // quarters of two years form one group unless a year field stands above this one.
                const int q = (d.month() - 1) / 3 + 1;
                return {q, QStringLiteral("Qtr %1").arg(q)};
            }
            case PivotGroupInterval::Month:
                // The month number is the key, so the groups follow the calendar and not the
                // alphabet of the month names.
                return {d.month(), QLocale().standaloneMonthName(d.month())};
        }
    }
    double number = 0;
    if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::Bool && numberOf(v, number)) {
        // Doubles, floats and Currency count as fractional even when the value is whole; other
        // numeric types print without decimals unless the field has a format.
        const bool integral = v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float &&
                              v.typeId() != qMetaTypeId<Currency>();
        return {number, formatNumber(f.displayFormat, number, integral)};
    }
    // Booleans and texts that look like numbers arrive here too, so they are grouped and sorted as
    // texts.
    QString text = v.toString();
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);  // CHAR columns keep their blanks
    return {text, text};
}

}  // namespace

// ---- the table the grid shows

class PivotTableModel : public QAbstractTableModel {
public:
    explicit PivotTableModel(QObject *parent) : QAbstractTableModel(parent) {}
    // The reset makes the view drop its indexes into the old matrix, the current cell among them,
    // so the exchange has to lie between the two calls.
    void setMatrix(PivotMatrix m) {
        beginResetModel();
        matrix_ = std::move(m);
        endResetModel();
    }
    const PivotMatrix &matrix() const { return matrix_; }
    int rowCount(const QModelIndex & = {}) const override { return matrix_.rowCount(); }
    int columnCount(const QModelIndex & = {}) const override { return matrix_.columnCount(); }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid())
            return {};
        const PivotCell &c = matrix_.at(index.row(), index.column());
        switch (role) {
            case Qt::DisplayRole:
                // The sign is added for display alone. The text in the matrix stays plain, and
                // that is what the exports read.
                if (c.expandable)
                    return (c.expanded ? QStringLiteral("\u2212 ") : QStringLiteral("+ ")) + c.text;
                return c.text;
            case Qt::TextAlignmentRole:
                return int((c.kind == PivotCell::Value ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            case Qt::FontRole:
                if (c.kind == PivotCell::ColumnHeader || c.kind == PivotCell::RowHeader ||
                    c.kind == PivotCell::Caption || c.total) {
                    QFont f;
                    f.setBold(c.kind != PivotCell::Value || c.total);
                    return f;
                }
                return {};
            case Qt::BackgroundRole:
                if (c.kind == PivotCell::ColumnHeader || c.kind == PivotCell::RowHeader ||
                    c.kind == PivotCell::Caption)
                    return QColor(0xee, 0xee, 0xee);
                if (c.total)
                    return QColor(0xf6, 0xf6, 0xf0);
                return {};
            default:
                return {};
        }
    }
    QVariant headerData(int, Qt::Orientation, int) const override { return {}; }
    Qt::ItemFlags flags(const QModelIndex &index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    PivotMatrix matrix_;
};

// A row of field buttons that takes fields dropped on it.
class PivotAreaBar : public QWidget {
public:
    PivotAreaBar(PivotGrid *grid, PivotArea area, const QString &title) : grid_(grid), area_(area) {
        setAcceptDrops(true);
        setObjectName(QStringLiteral("area_") + areaName(area));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 1, 2, 1);
        layout->setSpacing(3);
        auto *label = new QLabel(title, this);
        label->setMinimumWidth(60);
        label->setStyleSheet(QStringLiteral("color: gray"));
        layout->addWidget(label);
        layout->addStretch();
    }
    PivotArea area() const { return area_; }
    void addButton(QToolButton *b) {
        auto *layout = static_cast<QHBoxLayout *>(this->layout());
        // The stretch has to stay the last item, so buttons go in just before it and remain packed
        // to the left.
        layout->insertWidget(layout->count() - 1, b);
        buttons_ << b;
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override {
        if (event->mimeData()->hasFormat(QString::fromLatin1(kFieldMime)))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override {
        // The name was put in as UTF-8 by eventFilter when the drag began. moveField ignores a
        // name this grid does not have.
        const QString name = QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(kFieldMime)));
        int index = 0;
        for (QToolButton *b : buttons_)
            if (b->geometry().center().x() < event->position().x())
                ++index;
        event->acceptProposedAction();
        // The dragged button goes when the fields are laid out again: that waits for the drag to end.
        if (grid_->dragging_)
            grid_->pendingMove_ = PivotGrid::PendingMove{name, area_, index};
        else
            grid_->moveField(name, area_, index);
    }

private:
    PivotGrid *grid_;
    PivotArea area_;
    QList<QToolButton *> buttons_;
};

// ---- the grid

PivotGrid::PivotGrid(QWidget *parent) : QWidget(parent), engine_(std::make_unique<Engine>()) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bars_ = new QWidget(this);
    new QVBoxLayout(bars_);
    bars_->layout()->setContentsMargins(0, 0, 0, 0);
    bars_->layout()->setSpacing(0);
    layout->addWidget(bars_);
    view_ = new QTableView(this);
    model_ = new PivotTableModel(this);
    view_->setModel(model_);
    // A bare header row: no captions (those are in the matrix), but edges to drag column widths by.
    view_->horizontalHeader()->setFixedHeight(6);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->verticalHeader()->hide();
    // Remembers the widths the user drags. Resizes made by rebuild come through the same signal;
    // without the rebuilding_ test the automatic widths would be stored as the user's choice. A
    // row header column is stored under its field's name, so the width follows the field when it
    // moves, while the value columns share one entry and take the width dragged last.
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (rebuilding_)
            return;
        const Engine &e = *engine_;
        if (column < std::max(1, int(e.rowFields.size())))
            widths_[e.rowFields.isEmpty() ? QStringLiteral("@row") : e.rowFields[column]->name] = size;
        else
            widths_[QStringLiteral("@value")] = size;
    });
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    layout->addWidget(view_, 1);
    connect(view_, &QTableView::clicked, this,
            [this](const QModelIndex &i) { toggleHeader(i.row(), i.column()); });
    connect(view_, &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { emit cellDoubleClicked(i.row(), i.column()); });
    // These three events make the grid read the records again; on others the figures shown stay as
    // they are.
    link_.onEvent = [this](DataEvent event, Field *) {
        if (event == DataEvent::ActiveChanged || event == DataEvent::DataSetChanged ||
            event == DataEvent::LayoutChanged)
            refresh();
    };
    rebuildBars();
    // Gives the model a matrix from the start. Without fields it is two rows by two columns: a
    // header row and one Grand Total line without a figure.
    rebuild();
}

PivotGrid::~PivotGrid() = default;

void PivotGrid::setDataSource(DataSource *source) {
    link_.SetSource(source);
    refresh();
}

DataSet *PivotGrid::dataSet() const {
    return link_.GetDataSet();
}

// Adds a field without regrouping, so several can be added before the caller refreshes once. The
// returned reference stays valid while more are added, because each field is allocated on its own;
// clearFields ends it.
PivotField &PivotGrid::addField(const QString &fieldName, const QString &caption, PivotArea area,
                                int areaIndex) {
    auto f = std::make_unique<PivotField>();
    f->fieldName = fieldName;
    f->caption = caption.isEmpty() ? fieldName : caption;
    f->name = fieldName;
    // Buttons, moves and layouts find a field by this name, so it must be unique: a second AMOUNT
    // becomes AMOUNT2, a third AMOUNT3.
    for (int n = 2; field(f->name); ++n) f->name = fieldName + QString::number(n);
    f->area = area;
    f->areaIndex = areaIndex < 0 ? int(fieldsInArea(area).size()) : areaIndex;
    fields_.push_back(std::move(f));
    return *fields_.back();
}

PivotField *PivotGrid::field(const QString &name) {
    for (auto &f : fields_)
        if (f->name == name)
            return f.get();
    return nullptr;
}

// Gives the visible fields of one area in display order. The stable sort lets fields with an equal
// areaIndex keep the order in which they were added.
QList<PivotField *> PivotGrid::fieldsInArea(PivotArea area) const {
    QList<PivotField *> out;
    for (const auto &f : fields_)
        if (f->visible && f->area == area)
            out << f.get();
    std::stable_sort(out.begin(), out.end(),
                     [](PivotField *a, PivotField *b) { return a->areaIndex < b->areaIndex; });
    return out;
}

// Closes gaps and ties, so the visible fields of the area are numbered from 0 without holes.
// Hidden ones keep their old number.
void PivotGrid::renumber(PivotArea area) {
    const QList<PivotField *> list = fieldsInArea(area);
    for (int i = 0; i < list.size(); ++i) list[i]->areaIndex = i;
}

// Puts a field at a place in an area and shows it if it was hidden. The index counts the other
// fields, as the field is taken out of the list first: with A, B, C, moving A to 1 gives B, A, C.
// A negative index, or one past the end, means the end.
void PivotGrid::moveField(const QString &name, PivotArea area, int index) {
    PivotField *f = field(name);
    if (!f)
        return;
    QList<PivotField *> list = fieldsInArea(area);
    list.removeAll(f);
    index = index < 0 ? int(list.size()) : std::min(index, int(list.size()));
    list.insert(index, f);
    const PivotArea old = f->area;
    f->area = area;
    f->visible = true;
    for (int i = 0; i < list.size(); ++i) list[i]->areaIndex = i;
    // The area the field left has a gap, which is closed here; for a move within one area this
    // changes nothing.
    renumber(old);
    fieldsChanged();
}

void PivotGrid::setFieldVisible(const QString &name, bool visible) {
    if (PivotField *f = field(name)) {
        f->visible = visible;
        // The field is visible by now and counts itself: beside two others numbered 0 and 1 it
        // gets 3, and renumber then makes that 2.
        if (visible)
            f->areaIndex = int(fieldsInArea(f->area).size());
        renumber(f->area);
        fieldsChanged();
    }
}

void PivotGrid::clearFields() {
    fields_.clear();
    // This has to follow the deletion directly, because the engine still points at the deleted
    // fields until refresh replaces it.
    fieldsChanged();
}

// Regroups before the signal goes out, so a slot connected to layoutChanged finds the new figures.
void PivotGrid::fieldsChanged() {
    refresh();
    emit layoutChanged();
}

void PivotGrid::setRowGrandTotals(bool on) {
    rowGrandTotals_ = on;
    rebuild();
}

void PivotGrid::setColumnGrandTotals(bool on) {
    columnGrandTotals_ = on;
    rebuild();
}

void PivotGrid::setColumnGrandTotalCaption(const QString &caption) {
    columnGrandTotalCaption_ = caption;
    rebuild();
}

void PivotGrid::setGrandTotalsForSingleValues(bool on) {
    grandTotalsForSingle_ = on;
    rebuild();
}

void PivotGrid::setTotalsForSingleValues(bool on) {
    totalsForSingle_ = on;
    rebuild();
}

// Reads the whole dataset again into an empty engine: first the fields and the names to aggregate,
// then trees and cells record by record, at last the sorting. Folding survives this, since it is
// kept by path and not by node index. Without an active dataset the trees keep just their roots.
void PivotGrid::refresh() {
    rebuildBars();
    Engine &e = *engine_;
    e = Engine();
    e.rowFields = fieldsInArea(PivotArea::Row);
    e.columnFields = fieldsInArea(PivotArea::Column);
    e.dataFields = fieldsInArea(PivotArea::Data);
    // Data fields on the same dataset field share one set of aggregates, as a set holds sum, count
    // and limits at once. A custom summary can read the fields named in its summarySources and
    // those that other data fields aggregate; for the rest it gets 0.
    for (PivotField *f : e.dataFields) {
        if (f->summaryType != PivotSummaryType::Custom && !e.aggFields.contains(f->fieldName.toUpper()))
            e.aggFields << f->fieldName.toUpper();
        for (const QString &s : f->summarySources)
            if (!e.aggFields.contains(s.toUpper()))
                e.aggFields << s.toUpper();
    }
    DataSet *ds = dataSet();
    if (ds && ds->Active()) {
        // Dataset fields are looked up once, ahead of the loop, and a name the dataset lacks
        // raises MolvoUiError before a record is read.
        auto fieldOf = [&](const QString &name) {
            Field *f = ds->FindField(name);
            if (!f)
                throw MolvoUiError(QStringLiteral("The pivot grid's field %1 is not in the dataset %2")
                                       .arg(name, ds->Name()));
            return f;
        };
        std::vector<Field *> rowData, columnData, aggData;
        for (PivotField *f : e.rowFields) rowData.push_back(fieldOf(f->fieldName));
        for (PivotField *f : e.columnFields) columnData.push_back(fieldOf(f->fieldName));
        for (const QString &name : e.aggFields) aggData.push_back(fieldOf(name));
        std::vector<std::pair<PivotField *, Field *>> filters;
        // Excluded values filter the records whatever the area of their field, and a hidden field
        // goes on filtering.
        for (const auto &f : fields_)
            if (!f->excludedValues.isEmpty())
                filters.emplace_back(f.get(), fieldOf(f->fieldName));
        const int count = ds->RecordCount();
        // Records start out as filtered; one that passes gets its two nodes below. Record numbers
        // begin at 1 and the vector at 0, hence the rec - 1.
        e.leaves.assign(size_t(count), {-1, -1});
        std::vector<int> rowPath, columnPath;
        for (int rec = 1; rec <= count; ++rec) {
            ds->ReadRecord(rec, [&] {
                // Compares the group text and not the raw value, so excluding Qtr 2 drops the
                // whole quarter. The return leaves the callback for this record, and the loop goes
                // on with the next.
                for (const auto &[pf, df] : filters)
                    if (pf->excludedValues.contains(groupValue(*pf, df->Value()).text))
                        return;
                // The path starts at the root and grows by one node per field, so it ends up
                // holding the innermost group and its ancestors.
                rowPath.assign(1, 0);
                for (size_t i = 0; i < rowData.size(); ++i) {
                    const GroupValue g = groupValue(*e.rowFields[int(i)], rowData[i]->Value());
                    rowPath.push_back(e.child(e.rows, rowPath.back(), g.text, g.key));
                }
                columnPath.assign(1, 0);
                for (size_t i = 0; i < columnData.size(); ++i) {
                    const GroupValue g = groupValue(*e.columnFields[int(i)], columnData[i]->Value());
                    columnPath.push_back(e.child(e.columns, columnPath.back(), g.text, g.key));
                }
                e.leaves[size_t(rec - 1)] = {rowPath.back(), columnPath.back()};
                std::vector<double> values(aggData.size());
                std::vector<bool> present(aggData.size());
                // A value that is present but no number, such as a name, adds 0 and raises the
                // count, so Count works on text fields. A null adds nothing at all.
                for (size_t i = 0; i < aggData.size(); ++i)
                    present[i] = numberOf(aggData[i]->Value(), values[i]) || !aggData[i]->IsNull();
                // The record is added to each pair of a row node and a column node on its paths,
                // so totals need no later pass. With two row fields and one column field that is 3
                // x 2 = 6 cells per record, the grand total included.
                for (int r : rowPath)
                    for (int c : columnPath) {
                        std::vector<Engine::Agg> &cell = e.cells[Engine::cellKey(r, c)];
                        if (cell.empty())
                            cell.resize(aggData.size());
                        for (size_t i = 0; i < aggData.size(); ++i)
                            if (present[i])
                                cell[i].add(values[i]);
                    }
            });
        }
        // Sorting waits until the last record is read, because children are appended up to then.
        e.sortTree(e.rows, e.rowFields);
        e.sortTree(e.columns, e.columnFields);
    }
    rebuild();
}

void PivotGrid::expandAll() {
    expandedByDefault_ = true;
    // The set holds exceptions to the default, so it must be emptied when the default changes: an
    // entry that closed a group would otherwise open it, and the reverse.
    toggled_.clear();
    rebuild();
}

void PivotGrid::collapseAll() {
    expandedByDefault_ = false;
    toggled_.clear();
    rebuild();
}

// Stores just the groups that differ from the default, so a group that first appears with new data
// takes the default state.
void PivotGrid::setExpanded(PivotArea area, const QStringList &path, bool expanded) {
    const QString key = pathKey(area, path);
    if (expanded == expandedByDefault_)
        toggled_.remove(key);
    else
        toggled_.insert(key);
    rebuild();
}

bool PivotGrid::isExpanded(PivotArea area, const QStringList &path) const {
    // An entry in toggled_ flips the default: with groups open by default, a listed one is closed.
    return expandedByDefault_ != toggled_.contains(pathKey(area, path));
}

// Lines of one direction: an open group's values, then its total; a closed group or a value of the
// innermost field is one line; the grand total closes the list.
namespace {

// Each step emits one line per slot. Rows use a single slot; columns use one per data field, so
// their figures stand side by side. With 2 slots, an open group of 3 values gives 6 lines, and its
// total 2 more.
template <typename Node, typename Line, typename Expanded>
void buildLines(const std::vector<Node> &tree, int fieldCount, const QList<PivotField *> &fields, bool grand,
                bool grandForSingle, bool totalsForSingle, int slotCount, Expanded expanded,
                std::vector<Line> &out) {
    std::function<void(int)> walk = [&](int id) {
        const Node &n = tree[size_t(id)];
        auto add = [&](bool total) {
            for (int d = 0; d < slotCount; ++d) out.push_back(Line{id, total, false, d});
        };
        // The innermost field has nothing to open, so its values come out as plain lines whatever
        // the folding says.
        if (n.level < fieldCount - 1 && !n.children.empty() && expanded(n)) {
            for (int c : n.children) walk(c);
            // A total over a single child would repeat that child's figures, so it is left out
            // unless totalsForSingle asks for it.
            if (fields[n.level]->showTotals && (n.children.size() > 1 || totalsForSingle))
                add(true);
        } else {
            add(false);
        }
    };
    for (int c : tree[0].children) walk(c);
    // Without fields in this direction the grand total is the one line there is, so it comes
    // whatever the settings; otherwise the figures would have no row or column to stand in.
    if (fieldCount == 0 || (grand && (tree[0].children.size() > 1 || grandForSingle)))
        for (int d = 0; d < slotCount; ++d) out.push_back(Line{0, false, true, d});
}

}  // namespace

// Lays out the groups anew without reading the dataset. It relies on the engine's field lists
// still matching its trees, so a change of fields has to go through refresh.
void PivotGrid::rebuild() {
    Engine &e = *engine_;
    e.rowLines.clear();
    e.columnLines.clear();
    auto rowOpen = [&](const Engine::Node &n) { return isExpanded(PivotArea::Row, n.path); };
    auto columnOpen = [&](const Engine::Node &n) { return isExpanded(PivotArea::Column, n.path); };
    buildLines(e.rows, int(e.rowFields.size()), e.rowFields, rowGrandTotals_, grandTotalsForSingle_,
               totalsForSingle_, 1, rowOpen, e.rowLines);
    buildLines(e.columns, int(e.columnFields.size()), e.columnFields, columnGrandTotals_,
               grandTotalsForSingle_, totalsForSingle_, std::max(1, int(e.dataFields.size())), columnOpen,
               e.columnLines);
    rebuilding_ = true;
    model_->setMatrix(matrix());
    // Spans belong to the view and not to the model, so those of the last matrix have to go before
    // the new ones are set.
    view_->clearSpans();
    const PivotMatrix &m = model_->matrix();
    for (int r = 0; r < m.rowCount(); ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            if (m.at(r, c).rowSpan > 1 || m.at(r, c).columnSpan > 1)
                view_->setSpan(r, c, m.at(r, c).rowSpan, m.at(r, c).columnSpan);
    view_->resizeColumnsToContents();
    // Widths the user gave: header columns by their row field, value columns all alike.
    for (int c = 0; c < m.columnCount(); ++c) {
        const QString key = c >= m.headerColumns    ? QStringLiteral("@value")
                            : e.rowFields.isEmpty() ? QStringLiteral("@row")
                                                    : e.rowFields[c]->name;
        if (widths_.contains(key))
            view_->setColumnWidth(c, widths_.value(key));
    }
    rebuilding_ = false;
}

// Builds the table from the engine's lines: header rows on top, header columns on the left, then
// one row per row line and one column per column line. It changes nothing in the grid, so
// cellTable can call it too.
PivotMatrix PivotGrid::matrix() const {
    const Engine &e = *engine_;
    PivotMatrix m;
    const int rowLevels = int(e.rowFields.size()), columnLevels = int(e.columnFields.size());
    const int dataCount = int(e.dataFields.size());
    m.headerColumns = std::max(1, rowLevels);
    // Two column fields with two data fields give three header rows, the last one for the data
    // captions. With one data field the caption fits into the corner and that row falls away.
    m.headerRows = columnLevels == 0 ? 1 : columnLevels + (dataCount > 1 ? 1 : 0);
    const int rows = m.headerRows + int(e.rowLines.size());
    const int columns = m.headerColumns + int(e.columnLines.size());
    m.cells.assign(size_t(rows), std::vector<PivotCell>(size_t(columns)));
    auto cell = [&](int r, int c) -> PivotCell & { return m.cells[size_t(r)][size_t(c)]; };

    // Corner: the row fields' captions; with column fields and one data field, that field's caption.
    for (int i = 0; i < rowLevels; ++i) {
        PivotCell &c = cell(m.headerRows - 1, i);
        c.kind = PivotCell::Caption;
        c.text = e.rowFields[i]->caption;
    }
    // With a single header row the first corner cell already carries a row field's caption, so the
    // data caption is placed just when there are more rows.
    if (m.headerRows > 1 && dataCount == 1) {
        cell(0, 0).kind = PivotCell::Caption;
        cell(0, 0).text = e.dataFields[0]->caption;
    }

    // The owner of a header cell at one level of a line: the group (or its total, or the grand total)
    // whose text it shows; equal owners side by side become one spanning cell.
    struct Owner {
        int node = -1;
        int kind = 0;  // 0 none (covered), 1 group or value, 2 total, 3 grand total
        bool operator==(const Owner &) const = default;
    };
    // Levels count from the outside. Above the line's own node the owner is the enclosing group,
    // at its level the node itself, and below it nothing, because the header there already
    // stretches over the place. A total has another kind than its group, so the two headers do not
    // merge.
    auto ownerOf = [&](const std::vector<Engine::Node> &tree, const Engine::Line &line, int level) -> Owner {
        if (line.grand)
            return level == 0 ? Owner{0, 3} : Owner{};
        const int nodeLevel = tree[size_t(line.node)].level;
        if (level < nodeLevel)
            return Owner{e.ancestorAt(tree, line.node, level), 1};
        if (level == nodeLevel)
            return Owner{line.node, line.total ? 2 : 1};
        return Owner{};
    };
    auto headerText = [&](const std::vector<Engine::Node> &tree, const Owner &o, bool columnsDirection) {
        if (o.kind == 3)
            return columnsDirection && !columnGrandTotalCaption_.isEmpty() ? columnGrandTotalCaption_
                                                                           : QStringLiteral("Grand Total");
        const QString text = tree[size_t(o.node)].text;
        return o.kind == 2 ? text + QStringLiteral(" Total") : text;
    };
    // One routine serves both directions: for columns the lines run across and the levels down,
    // for rows it is the other way round.
    auto fill = [&](bool columnsDirection) {
        const auto &tree = columnsDirection ? e.columns : e.rows;
        const auto &lines = columnsDirection ? e.columnLines : e.rowLines;
        const int levels = columnsDirection ? columnLevels : rowLevels;
        const PivotArea area = columnsDirection ? PivotArea::Column : PivotArea::Row;
        for (int level = 0; level < std::max(1, levels); ++level) {
            for (int i = 0; i < int(lines.size());) {
                const Owner o = ownerOf(tree, lines[size_t(i)], level);
                // Takes in the following lines with the same owner. The lines of several data
                // fields share one node, so two data fields give each column value a header two
                // cells wide above their captions.
                int j = i + 1;
                while (j < int(lines.size()) && o.kind != 0 && ownerOf(tree, lines[size_t(j)], level) == o)
                    ++j;
                if (o.kind != 0 && (levels > 0 || o.kind == 3)) {
                    PivotCell &c =
                        columnsDirection ? cell(level, m.headerColumns + i) : cell(m.headerRows + i, level);
                    c.kind = columnsDirection ? PivotCell::ColumnHeader : PivotCell::RowHeader;
                    c.text = headerText(tree, o, columnsDirection);
                    c.total = o.kind >= 2;
                    // The first line of the span is remembered, so that toggleHeader can get from
                    // the cell back to its group.
                    c.line = i;
                    const int across = j - i;
                    // A value, a closed group, a total or the grand total reaches down to the last level;
                    // an open group heads its values at its own level only.
                    const bool heading = o.kind == 1 && level < tree[size_t(lines[size_t(i)].node)].level;
                    // With three levels, a closed group at level 1 stretches over 3 - 1 = 2 of
                    // them, its own and the one its values would take.
                    const int down = heading ? 1 : std::max(1, levels) - level;
                    (columnsDirection ? c.columnSpan : c.rowSpan) = across;
                    (columnsDirection ? c.rowSpan : c.columnSpan) = down;
                    // Totals and values of the innermost field cannot be folded; an open heading
                    // and a closed group can.
                    if (o.kind == 1 && tree[size_t(o.node)].level < levels - 1 &&
                        !tree[size_t(o.node)].children.empty()) {
                        c.expandable = true;
                        c.expanded = isExpanded(area, tree[size_t(o.node)].path);
                    }
                }
                i = j;
            }
        }
    };
    // Without column fields the one header row belongs to the data captions further down, so the
    // columns get no headers of their own here.
    if (columnLevels > 0)
        fill(true);
    fill(false);
    // Data field captions: the header row under the column values, or the only header row.
    const int captionRow = columnLevels == 0 ? 0 : (dataCount > 1 ? m.headerRows - 1 : -1);
    if (captionRow >= 0)
        for (int j = 0; j < int(e.columnLines.size()); ++j) {
            PivotCell &c = cell(captionRow, m.headerColumns + j);
            c.kind = PivotCell::ColumnHeader;
            c.text = dataCount > 0 ? e.dataFields[e.columnLines[size_t(j)].data]->caption : QString();
            c.total = e.columnLines[size_t(j)].total || e.columnLines[size_t(j)].grand;
        }
    // Values.
    for (int i = 0; i < int(e.rowLines.size()); ++i) {
        const Engine::Line &row = e.rowLines[size_t(i)];
        for (int j = 0; j < int(e.columnLines.size()); ++j) {
            const Engine::Line &column = e.columnLines[size_t(j)];
            PivotCell &c = cell(m.headerRows + i, m.headerColumns + j);
            c.kind = PivotCell::Value;
            c.total = row.total || row.grand || column.total || column.grand;
            // Without data fields there is still one column per group, but its data index points
            // at no field and must not be used.
            if (dataCount == 0)
                continue;
            PivotField &f = *e.dataFields[column.data];
            c.value = e.summary(row.node, column.node, f);
            c.displayFormat = f.displayFormat;
            double d = 0;
            // A custom summary may return text, which is shown as it is; a result that reads as a
            // number gets the number format. Counts are printed as whole numbers.
            if (numberOf(c.value, d))
                c.text = formatNumber(
                    f.displayFormat, d,
                    f.summaryType == PivotSummaryType::Count || c.value.typeId() == QMetaType::LongLong);
            else
                c.text = c.value.toString();
        }
    }
    return m;
}

// Finds a figure by the texts of its groups, also inside closed ones, since it reads the trees and
// not the visible lines. An empty path means the root, so two empty paths give the grand total. An
// unknown path or field gives an invalid value.
QVariant PivotGrid::cellValue(const QStringList &rowPath, const QStringList &columnPath,
                              const QString &dataField) const {
    const Engine &e = *engine_;
    auto find = [](const std::vector<Engine::Node> &tree, const QStringList &path) {
        int n = 0;
        for (const QString &text : path) {
            auto it = tree[size_t(n)].byText.constFind(text);
            if (it == tree[size_t(n)].byText.constEnd())
                return -1;
            n = it.value();
        }
        return n;
    };
    const int r = find(e.rows, rowPath), c = find(e.columns, columnPath);
    PivotField *f = nullptr;
    for (PivotField *d : e.dataFields)
        if (d->name == dataField)
            f = d;
    // The unique name has been tried first. The dataset field's name is the fallback and takes the
    // first data field on it, which matters when one field is shown both as a sum and as a count.
    for (PivotField *d : e.dataFields)
        if (!f && d->fieldName.compare(dataField, Qt::CaseInsensitive) == 0)
            f = d;
    if (r < 0 || c < 0 || !f)
        return {};
    return e.summary(r, c, *f);
}

// Lists the numbers, counted from 1, of the records behind a value cell. A record belongs when its
// innermost groups lie at or under the groups of the cell, so a subtotal lists its whole group and
// the grand total each record the filters let through. A header cell gives an empty list.
QList<int> PivotGrid::drillDownRecNos(int row, int column) const {
    const Engine &e = *engine_;
    const PivotMatrix &m = model_->matrix();
    const int i = row - m.headerRows, j = column - m.headerColumns;
    if (i < 0 || j < 0 || i >= int(e.rowLines.size()) || j >= int(e.columnLines.size()))
        return {};
    const int r = e.rowLines[size_t(i)].node, c = e.columnLines[size_t(j)].node;
    QList<int> out;
    for (int rec = 0; rec < int(e.leaves.size()); ++rec) {
        const auto &[leafRow, leafColumn] = e.leaves[size_t(rec)];
        if (leafRow >= 0 && e.isAncestorOrSelf(e.rows, r, leafRow) &&
            e.isAncestorOrSelf(e.columns, c, leafColumn))
            out << rec + 1;
    }
    return out;
}

// The x is the column and the y the row, so the two have to be swapped when they are passed on to
// drillDownRecNos. Without a current cell both are -1.
QPoint PivotGrid::focusedCell() const {
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? QPoint(i.column(), i.row()) : QPoint(-1, -1);
}

void PivotGrid::toggleHeader(int row, int column) {
    const PivotMatrix &m = model_->matrix();
    if (row < 0 || column < 0 || row >= m.rowCount() || column >= m.columnCount())
        return;
    const PivotCell &c = m.at(row, column);
    if (!c.expandable)
        return;
    const Engine &e = *engine_;
    const bool columnsDirection = c.kind == PivotCell::ColumnHeader;
    const auto &tree = columnsDirection ? e.columns : e.rows;
    const auto &lines = columnsDirection ? e.columnLines : e.rowLines;
    const int level = columnsDirection ? row : column;
    // The header of an open group starts on the line of its first value, whose node lies deeper;
    // climbing to the header's level gives the group itself. For columns the level equals the
    // table row, for rows the table column.
    const int node = e.ancestorAt(tree, lines[size_t(c.line)].node, level);
    const PivotArea area = columnsDirection ? PivotArea::Column : PivotArea::Row;
    // This replaces the matrix behind m and c, so neither may be read for the old state
    // afterwards.
    setExpanded(area, tree[size_t(node)].path, !c.expanded);
}

// ---- export

template <typename Write>
void PivotGrid::exportExpanded(Write write) {
    // Exports contain the groups opened, whatever the screen shows, so the user's folding is set
    // aside while write runs.
    const bool byDefault = expandedByDefault_;
    const QSet<QString> toggled = toggled_;
    expandedByDefault_ = true;
    toggled_.clear();
    rebuild();
    // Puts the folding back when the scope ends, also when write throws because the file could not
    // be written.
    struct Restore {
        PivotGrid *grid;
        bool byDefault;
        QSet<QString> toggled;
        ~Restore() {
            grid->expandedByDefault_ = byDefault;
            grid->toggled_ = toggled;
            grid->rebuild();
        }
    } restore{this, byDefault, toggled};
    write(model_->matrix());
}

void PivotGrid::exportToXlsx(const QString &path, const QString &sheetName) {
    exportExpanded([&](const PivotMatrix &m) {
        XlsxWriter w(path);
        const int sheet = w.addSheet(sheetName);
        for (int c = 0; c < m.columnCount(); ++c) w.setColumnWidth(sheet, c, c < m.headerColumns ? 24 : 14);
        for (int r = 0; r < m.rowCount(); ++r)
            for (int c = 0; c < m.columnCount(); ++c) {
                const PivotCell &cell = m.at(r, c);
                XlsxCellStyle style;
                style.bold = cell.kind != PivotCell::Value || cell.total;
                double d = 0;
                // Figures go in as numbers with a format, so the sheet can calculate with them;
                // other cells go in as their displayed text, and empty ones are left out.
                if (cell.kind == PivotCell::Value && numberOf(cell.value, d)) {
                    // Brings a short thousands mark into the form spreadsheets use: #,0.00 becomes
                    // #,##0.00, while #,##0 stays as it is.
                    style.numberFormat =
                        QString(cell.displayFormat)
                            .replace(QRegularExpression(QStringLiteral("#,#*0")), QStringLiteral("#,##0"));
                    w.writeNumber(sheet, r, c, d, style);
                } else if (!cell.text.isEmpty()) {
                    w.writeString(sheet, r, c, cell.text, style);
                }
            }
        w.save();
    });
}

void PivotGrid::exportToText(const QString &path, QChar separator) {
    exportExpanded([&](const PivotMatrix &m) {
        QStringList lines;
        for (const auto &row : m.cells) {
            QStringList cells;
            // A separator inside a text would shift the columns after it, so it becomes a blank.
            // This is done on a copy, as the matrix is still the one the view shows.
            for (const PivotCell &c : row) cells << QString(c.text).replace(separator, QLatin1Char(' '));
            lines << cells.join(separator);
        }
        writeTextFile(path, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    });
}

void PivotGrid::exportToHtml(const QString &path) {
    exportExpanded([&](const PivotMatrix &m) {
        QString html = QStringLiteral(
            "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n"
            "<table border=\"1\">\n");
        for (int r = 0; r < m.rowCount(); ++r) {
            html += QStringLiteral("<tr>");
            for (int c = 0; c < m.columnCount(); ++c) {
                const PivotCell &cell = m.at(r, c);
                const bool header = cell.kind != PivotCell::Value && cell.kind != PivotCell::Empty;
                const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
                QString attrs;
                if (cell.rowSpan > 1)
                    attrs += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan);
                if (cell.columnSpan > 1)
                    attrs += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan);
                if (cell.kind == PivotCell::Value)
                    attrs += QStringLiteral(" align=\"right\"");
                // Cells a spanning header covers are left out, as HTML tables expect.
                bool covered = false;
                // A cell is covered when the span of an earlier cell reaches over it: a header in
                // column 1 with a span of 2 covers column 2, since 1 + 2 > 2. Writing it anyway
                // would push the rest of the row to the right.
                for (int rr = 0; rr <= r && !covered; ++rr)
                    for (int cc = 0; cc <= c && !covered; ++cc) {
                        const PivotCell &o = m.at(rr, cc);
                        covered = (rr != r || cc != c) && rr + o.rowSpan > r && cc + o.columnSpan > c &&
                                  (o.rowSpan > 1 || o.columnSpan > 1);
                    }
                if (!covered)
                    html += QLatin1Char('<') + tag + attrs + QLatin1Char('>') + cell.text.toHtmlEscaped() +
                            QStringLiteral("</") + tag + QLatin1Char('>');
            }
            html += QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n</body></html>\n");
        writeTextFile(path, html);
    });
}

void PivotGrid::exportToXml(const QString &path) {
    exportExpanded([&](const PivotMatrix &m) {
        QString out;
        QXmlStreamWriter x(&out);
        x.setAutoFormatting(true);
        x.writeStartDocument();
        x.writeStartElement(QStringLiteral("pivot"));
        for (int r = 0; r < m.rowCount(); ++r) {
            x.writeStartElement(QStringLiteral("row"));
            for (int c = 0; c < m.columnCount(); ++c) {
                const PivotCell &cell = m.at(r, c);
                x.writeStartElement(QStringLiteral("cell"));
                // The attribute carries the raw figure and the element its formatted text, so a
                // reader of the file need not undo the display format.
                if (cell.kind == PivotCell::Value && cell.value.isValid())
                    x.writeAttribute(QStringLiteral("value"), cell.value.toString());
                if (cell.total)
                    x.writeAttribute(QStringLiteral("total"), QStringLiteral("1"));
                x.writeCharacters(cell.text);
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeEndDocument();
        writeTextFile(path, out);
    });
}

// Turns the visible grid into a plain table of captions, labels and figures. It follows the
// folding on the screen, so a closed group gives one line and not its values.
PivotCellTable PivotGrid::cellTable(bool onlySelected) const {
    PivotCellTable out;
    const PivotMatrix m = matrix();
    QSet<QPair<int, int>> selected;
    if (onlySelected)
        for (const QModelIndex &i : view_->selectionModel()->selectedIndexes())
            selected.insert({i.row(), i.column()});
    // Totals are left out, unless the grand totals are all there is (no column or no row field).
    const auto totalColumn = [&m](int c) { return m.headerRows > 0 && m.at(m.headerRows - 1, c).total; };
    const auto totalLine = [&m](int r) {
        for (int c = 0; c < m.headerColumns; ++c)
            if (m.at(r, c).total)
                return true;
        return false;
    };
    bool onlyTotalColumns = true, onlyTotalLines = true;
    for (int c = m.headerColumns; c < m.columnCount(); ++c)
        onlyTotalColumns = onlyTotalColumns && totalColumn(c);
    for (int r = m.headerRows; r < m.rowCount(); ++r) onlyTotalLines = onlyTotalLines && totalLine(r);
    QList<int> valueColumns;
    for (int c = m.headerColumns; c < m.columnCount(); ++c) {
        if (totalColumn(c) && !onlyTotalColumns)
            continue;
        QString caption;
        // Searches the header rows from the bottom up, and in each row to the left, for a header
        // whose span reaches this column, since covered cells have no text. The lowest one wins:
        // the data caption with several data fields, otherwise the innermost value.
        for (int r = m.headerRows - 1; r >= 0 && caption.isEmpty(); --r)
            for (int cc = c; cc >= m.headerColumns && caption.isEmpty(); --cc)
                if (m.at(r, cc).kind == PivotCell::ColumnHeader && m.at(r, cc).columnSpan > c - cc)
                    caption = m.at(r, cc).text;
        out.columns << (caption.isEmpty() ? QStringLiteral("Total") : caption);
        valueColumns << c;
    }
    for (int r = m.headerRows; r < m.rowCount(); ++r) {
        if (totalLine(r) && !onlyTotalLines)
            continue;
        PivotCellTable::Line line;
        // The last header text on the line wins, so a line that starts both an outer and an inner
        // group is labelled with the inner one.
        for (int c = 0; c < m.headerColumns; ++c) {
            const PivotCell &h = m.at(r, c);
            if (h.kind == PivotCell::RowHeader && !h.text.isEmpty())
                line.label = h.text;
        }
        bool any = false;
        for (int c : valueColumns) {
            const QVariant v = onlySelected && !selected.contains({r, c}) ? QVariant() : m.at(r, c).value;
            line.values.push_back(v.toDouble());
            line.present.push_back(v.isValid());
            any = any || v.isValid();
        }
        // Lines without a figure are dropped; with onlySelected this leaves just the lines of
        // selected cells that hold one.
        if (any)
            out.lines.push_back(std::move(line));
    }
    return out;
}

// Replaces the structure and the records of the given dataset by one record per present figure: 2
// lines by 3 columns with one gap give 5 records. Its former fields are gone afterwards, and it is
// left on the first record.
void PivotCellTable::fillRows(DataSet &out) const {
    out.Close();
    out.ClearFields();
    out.FieldDefs().clear();
    const auto def = [](const char *name, FieldType type, int size) {
        FieldDef d;
        d.name = QLatin1String(name);
        d.type = type;
        d.size = size;
        return d;
    };
    out.FieldDefs() << def("ROW", FieldType::String, 200) << def("COLUMN", FieldType::String, 200)
                    << def("VALUE", FieldType::Float, 0);
    out.CreateDataSet();
    for (const Line &line : lines)
        for (size_t i = 0; i < line.values.size(); ++i)
            if (line.present[i])
                out.AppendRecord({line.label, columns.value(qsizetype(i)), line.values[i]});
    out.First();
}

// ---- layout

QMap<QString, QString> PivotGrid::layout() const {
    QMap<QString, QString> out;
    for (const auto &f : fields_) {
        const QString p = f->name + QLatin1Char('.');
        out[p + QStringLiteral("Area")] = areaName(f->area);
        out[p + QStringLiteral("Index")] = QString::number(f->areaIndex);
        out[p + QStringLiteral("Visible")] = f->visible ? QStringLiteral("1") : QStringLiteral("0");
        out[p + QStringLiteral("Sort")] =
            f->sortOrder == Qt::AscendingOrder ? QStringLiteral("asc") : QStringLiteral("desc");
        out[p + QStringLiteral("Summary")] = QString::fromLatin1(summaryName(f->summaryType));
        out[p + QStringLiteral("Filter")] = encodeList(f->excludedValues);
    }
    for (auto it = widths_.begin(); it != widths_.end(); ++it)
        out[it.key() + QStringLiteral(".Width")] = QString::number(it.value());
    out[QStringLiteral("Expanded")] = expandedByDefault_ ? QStringLiteral("1") : QStringLiteral("0");
    // The entries are exceptions to the value of Expanded, so the two mean something just
    // together, and restoreLayout reads them as a pair.
    out[QStringLiteral("Toggled")] = encodeList(QStringList(toggled_.begin(), toggled_.end()));
    return out;
}

// Applies stored values to the fields that exist now. A field the layout does not know keeps its
// settings; the layout neither creates nor deletes fields.
void PivotGrid::restoreLayout(const QMap<QString, QString> &layout) {
    for (const auto &f : fields_) {
        const QString p = f->name + QLatin1Char('.');
        if (!layout.contains(p + QStringLiteral("Area")))
            continue;
        // An unknown area name leaves the field where it is.
        if (const auto area = areaOf(layout.value(p + QStringLiteral("Area"))))
            f->area = *area;
        f->areaIndex = layout.value(p + QStringLiteral("Index")).toInt();
        f->visible = layout.value(p + QStringLiteral("Visible"), QStringLiteral("1")) != QLatin1String("0");
        f->sortOrder = layout.value(p + QStringLiteral("Sort")) == QLatin1String("desc") ? Qt::DescendingOrder
                                                                                         : Qt::AscendingOrder;
        const QString summary = layout.value(p + QStringLiteral("Summary"));
        // Custom is missing from this list and a custom field keeps its type, because its figures
        // come from a handler that a stored name cannot supply.
        for (PivotSummaryType t : {PivotSummaryType::Sum, PivotSummaryType::Count, PivotSummaryType::Average,
                                   PivotSummaryType::Min, PivotSummaryType::Max})
            if (summary == QLatin1String(summaryName(t)) && f->summaryType != PivotSummaryType::Custom)
                f->summaryType = t;
        f->excludedValues = decodeList(layout.value(p + QStringLiteral("Filter")));
    }
    for (auto it = layout.begin(); it != layout.end(); ++it)
        if (it.key().endsWith(QLatin1String(".Width")) && it.value().toInt() > 0)
            widths_[it.key().chopped(6)] = it.value().toInt();
    if (layout.contains(QStringLiteral("Expanded"))) {
        expandedByDefault_ = layout.value(QStringLiteral("Expanded")) != QLatin1String("0");
        const QStringList toggled = decodeList(layout.value(QStringLiteral("Toggled")));
        toggled_ = QSet<QString>(toggled.begin(), toggled.end());
    }
    // Restored fields and those the layout did not know may share numbers or leave gaps, so the
    // areas are numbered afresh before the grid is refreshed once for the lot.
    for (PivotArea a : {PivotArea::Row, PivotArea::Column, PivotArea::Data, PivotArea::Filter}) renumber(a);
    fieldsChanged();
}

bool PivotGrid::saveLayout(const QString &iniPath, const QString &section) const {
    IniFile ini(iniPath);
    // The section is emptied first, so entries of fields the grid no longer has do not linger in
    // it.
    ini.eraseSection(section);
    const QMap<QString, QString> values = layout();
    for (auto it = values.begin(); it != values.end(); ++it) ini.writeString(section, it.key(), it.value());
    return ini.save();
}

void PivotGrid::restoreLayout(const QString &iniPath, const QString &section) {
    const IniFile ini(iniPath);
    if (!ini.exists())
        return;
    QMap<QString, QString> values;
    for (const QString &key : ini.keys(section)) values[key] = ini.readString(section, key);
    // An empty section leaves the present layout alone, as a missing file does.
    if (!values.isEmpty())
        restoreLayout(values);
}

bool PivotGrid::saveLayoutToUserSettings(const QString &key) const {
    UserSettings::deleteKey(key);
    const QMap<QString, QString> values = layout();
    bool ok = true;
    // The write stands to the left of the &&, so the loop goes on after a failure, and the result
    // is true just when each write succeeded.
    for (auto it = values.begin(); it != values.end(); ++it)
        ok = UserSettings::writeString(key, it.key(), it.value()) && ok;
    return ok;
}

void PivotGrid::restoreLayoutFromUserSettings(const QString &key) {
    QMap<QString, QString> values;
    for (const QString &name : UserSettings::valueNames(key))
        values[name] = UserSettings::readString(key, name);
    if (!values.isEmpty())
        restoreLayout(values);
}

// ---- field buttons, their menu, the field list and value filters

void PivotGrid::rebuildBars() {
    // Inside a button's menu or drag the old bars go later: their button is still in use.
    QLayout *layout = bars_->layout();
    // takeAt hands over the layout item but does not delete the bar it refers to, so both have to
    // be disposed of here.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            if (inButtonEvent_) {
                w->hide();
                // The old bar lives on until the event loop deletes it; without its name, a search
                // by object name finds the new bar.
                w->setObjectName(QString());
                w->deleteLater();
            } else {
                delete w;
            }
        }
        delete item;
    }
    const std::pair<PivotArea, QString> areas[] = {{PivotArea::Filter, tr("Filter")},
                                                   {PivotArea::Column, tr("Columns")},
                                                   {PivotArea::Data, tr("Data")},
                                                   {PivotArea::Row, tr("Rows")}};
    for (const auto &[area, title] : areas) {
        auto *bar = new PivotAreaBar(this, area, title);
        for (PivotField *f : fieldsInArea(area)) {
            auto *b = new QToolButton(bar);
            QString text = f->caption;
            if ((area == PivotArea::Row || area == PivotArea::Column) && f->allowSort)
                text += f->sortOrder == Qt::AscendingOrder ? QStringLiteral(" \u25B2")
                                                           : QStringLiteral(" \u25BC");
            if (!f->excludedValues.isEmpty())
                text += QStringLiteral(" \u2731");
            b->setText(text);
            b->setObjectName(QStringLiteral("field_") + f->name);
            // eventFilter reads this to find the field. A name can be looked up again at each
            // event, whereas a pointer could outlast its field.
            b->setProperty("pivotField", f->name);
            b->setContextMenuPolicy(Qt::DefaultContextMenu);
            b->installEventFilter(this);
            bar->addButton(b);
        }
        layout->addWidget(bar);
    }
}

// Handles the events of the field buttons: a press is noted, a move beyond the drag distance
// starts a drag, a release without a drag turns the sort order, and a context menu request opens
// the menu. Objects that stand for no known field are left to QWidget.
bool PivotGrid::eventFilter(QObject *watched, QEvent *event) {
    auto *button = qobject_cast<QToolButton *>(watched);
    PivotField *f = button ? field(button->property("pivotField").toString()) : nullptr;
    if (!f)
        return QWidget::eventFilter(watched, event);
    // Menus and drags run event loops of their own, in which another button event can arrive here.
    // The outermost call alone clears the flag; if an inner one did, rebuildBars would delete a
    // button that is still handling its event.
    const bool outer = !inButtonEvent_;
    inButtonEvent_ = true;
    struct Reset {
        bool &flag;
        bool outer;
        ~Reset() {
            if (outer)
                flag = false;
        }
    } reset{inButtonEvent_, outer};
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton)
                button->setProperty("pressAt", me->position().toPoint());
            return false;
        }
        case QEvent::MouseMove: {
            auto *me = static_cast<QMouseEvent *>(event);
            const QPoint from = button->property("pressAt").toPoint();
            if (!(me->buttons() & Qt::LeftButton) || !f->allowMove ||
                (me->position().toPoint() - from).manhattanLength() < QApplication::startDragDistance())
                return false;
            // Without the mark, the release that follows a drag is not taken for a click and
            // leaves the sort order alone.
            button->setProperty("pressAt", QVariant());
            auto *drag = new QDrag(this);
            auto *mime = new QMimeData;
            mime->setData(QString::fromLatin1(kFieldMime), f->name.toUtf8());
            drag->setMimeData(mime);
            drag->setPixmap(button->grab());
            // The drop arrives while drag->exec is still running, so dropEvent just notes the move
            // in pendingMove_. It is then queued and carried out after this handler has returned,
            // because moving the field replaces the button.
            dragging_ = true;
            pendingMove_ = PendingMove();
            drag->exec(Qt::MoveAction);
            dragging_ = false;
            if (!pendingMove_.name.isEmpty()) {
                const auto move = pendingMove_;
                pendingMove_ = PendingMove();
                QMetaObject::invokeMethod(
                    this, [this, move] { moveField(move.name, move.area, move.index); },
                    Qt::QueuedConnection);
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton && button->property("pressAt").isValid() && f->allowSort &&
                (f->area == PivotArea::Row || f->area == PivotArea::Column)) {
                f->sortOrder = f->sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
                // The buttons are rebuilt once this event is over.
                QMetaObject::invokeMethod(
                    this, [this] { fieldsChanged(); }, Qt::QueuedConnection);
            }
            return false;
        }
        case QEvent::ContextMenu:
            showFieldMenu(*f, static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void PivotGrid::showFieldMenu(PivotField &f, QPoint globalPos) {
    // The actions look the field up by name when they run and do not hold on to f, which serves to
    // build the menu.
    const QString name = f.name;
    QMenu menu(this);
    menu.addAction(tr("Hide"), this, [this, name] { setFieldVisible(name, false); });
    QMenu *order = menu.addMenu(tr("Order"));
    const QList<PivotField *> inArea = fieldsInArea(f.area);
    // moveField counts the places without the field itself, so at + 1 moves it one place to the
    // right and at - 1 one to the left.
    const int at = int(inArea.indexOf(&f));
    const PivotArea area = f.area;
    order->addAction(tr("Move to Beginning"), this, [=, this] { moveField(name, area, 0); })
        ->setEnabled(at > 0);
    order->addAction(tr("Move Left"), this, [=, this] { moveField(name, area, at - 1); })->setEnabled(at > 0);
    order->addAction(tr("Move Right"), this, [=, this] { moveField(name, area, at + 1); })
        ->setEnabled(at + 1 < inArea.size());
    order->addAction(tr("Move to End"), this, [=, this] { moveField(name, area, -1); })
        ->setEnabled(at + 1 < inArea.size());
    if (f.allowMove) {
        QMenu *move = menu.addMenu(tr("Move to"));
        for (const auto &[target, title] :
             {std::pair{PivotArea::Row, tr("Row Area")}, std::pair{PivotArea::Column, tr("Column Area")},
              std::pair{PivotArea::Data, tr("Data Area")}, std::pair{PivotArea::Filter, tr("Filter Area")}})
            move->addAction(title, this, [=, this] { moveField(name, target, -1); })
                ->setEnabled(target != area);
    }
    if (f.allowFilter)
        menu.addAction(tr("Filter..."), this, [this, name, globalPos] {
            if (PivotField *pf = field(name))
                showValueFilter(*pf, globalPos);
        });
    menu.addAction(tr("Field List..."), this, [this] { showFieldList(); });
    // Custom fields get no such menu: Custom is not among the choices, so there would be no way
    // back to the handler's figures.
    if (f.area == PivotArea::Data && f.summaryType != PivotSummaryType::Custom) {
        QMenu *summary = menu.addMenu(tr("Summary Type"));
        for (const auto &[type, title] :
             {std::pair{PivotSummaryType::Sum, tr("Sum")}, std::pair{PivotSummaryType::Count, tr("Count")},
              std::pair{PivotSummaryType::Average, tr("Average")},
              std::pair{PivotSummaryType::Min, tr("Min")}, std::pair{PivotSummaryType::Max, tr("Max")}}) {
            QAction *a = summary->addAction(title, this, [this, name, type] {
                if (PivotField *pf = field(name)) {
                    pf->summaryType = type;
                    fieldsChanged();
                }
            });
            a->setCheckable(true);
            a->setChecked(f.summaryType == type);
        }
    }
    menu.exec(globalPos);
}

// Lists the hidden fields and shows one again on a double-click. The dialog stays open, so several
// can be brought back in turn while the grid behind it updates.
void PivotGrid::showFieldList() {
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Field List"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(tr("Double-click a field to show it again:"), &dialog));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstHiddenFields"));
    for (const auto &f : fields_)
        if (!f->visible) {
            auto *item = new QListWidgetItem(f->caption, list);
            item->setData(Qt::UserRole, f->name);
        }
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, [this, list](QListWidgetItem *item) {
        // The name is read before the item goes. takeItem merely releases the item from the list,
        // so it has to be deleted here.
        setFieldVisible(item->data(Qt::UserRole).toString(), true);
        delete list->takeItem(list->row(item));
    });
    dialog.exec();
}

void PivotGrid::showValueFilter(PivotField &f, QPoint globalPos) {
    // The values the field has in the rows, whatever its own filter leaves out.
    QStringList values;
    if (DataSet *ds = dataSet(); ds && ds->Active())
        if (Field *df = ds->FindField(f.fieldName)) {
            // Values pass through groupValue as they do in refresh, so the texts stored as
            // excluded match the ones compared there.
            std::vector<GroupValue> found;
            QSet<QString> seen;
            for (int rec = 1; rec <= ds->RecordCount(); ++rec)
                ds->ReadRecord(rec, [&] {
                    GroupValue g = groupValue(f, df->Value());
                    if (!seen.contains(g.text)) {
                        seen.insert(g.text);
                        found.push_back(std::move(g));
                    }
                });
            // Sorted by key like the groups themselves, so months are listed by the calendar, but
            // in ascending order whatever the field's sort order.
            std::stable_sort(found.begin(), found.end(), [](const GroupValue &a, const GroupValue &b) {
                return compareKeys(a.key, b.key) < 0;
            });
            for (const GroupValue &g : found) values << g.text;
        }
    QDialog dialog(this);
    dialog.setWindowTitle(f.caption);
    dialog.move(globalPos);
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstValues"));
    for (const QString &v : values) {
        auto *item = new QListWidgetItem(v.isEmpty() ? tr("(Blank)") : v, list);
        // The real text is kept beside the shown one, because a blank value is displayed under a
        // label.
        item->setData(Qt::UserRole, v);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(f.excludedValues.contains(v) ? Qt::Unchecked : Qt::Checked);
    }
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The list is built anew from the unchecked boxes, so an excluded value that no record holds
    // any more drops out of the filter.
    QStringList excluded;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Unchecked)
            excluded << list->item(i)->data(Qt::UserRole).toString();
    f.excludedValues = excluded;
    fieldsChanged();
}
