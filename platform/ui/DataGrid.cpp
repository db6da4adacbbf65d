/*
 * Shows the records of a DataSource as an editable table with grouping, sorting, filters, find,
 * tick marks, summaries, saved layouts and exports. The model turns the dataset into entries:
 * records by number, group headings as 0, the line being inserted as -1. The grid keeps the view's
 * cursor and the dataset's position in step, with syncing_ stopping one from driving the other
 * back. The delegate makes the cell editors, but their values reach the field through writeEditor
 * and the model's setData, and a refused value is kept by refuse until it can be shown. An
 * application-wide filter at the end writes the field being typed before a command runs.
 */
#include "DataGrid.h"

#include "DateDisplay.h"
#include "FocusChain.h"
#include "UiErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Filter.h"
#include "platform/office/Xlsx.h"
#include "platform/sys/IniFile.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>

// Declared ahead because the model's data() needs it; the definition stands with the grid's other
// cell text functions.
static QString columnText(DataSet *ds, int recNo, const QString &fieldName, const GridColumn *c);

namespace {

double toDouble(const QVariant &v) {
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    return v.toDouble();
}

// A value as its editor's text: an amount as its digits (a currency value has no text of its own).
QString editorText(const QVariant &v) {
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>().toString();
    return v.toString();
}

// The column's own setting wins, then a look-up list, then the field's type, so an Integer field
// with a lookupList gives Lookup and not Spin. The result is never Auto. The model, the delegate
// and the key handling all ask here, which keeps the editor opened, the cell painted and the value
// read back in agreement.
ColumnEditor editorOf(const GridColumn &c, const Field *f) {
    if (c.editor != ColumnEditor::Auto)
        return c.editor;
    if (c.lookupList)
        return ColumnEditor::Lookup;
    if (!f)
        return ColumnEditor::Text;
    switch (f->DataType()) {
        case FieldType::Float:
        case FieldType::Numeric:
        case FieldType::Currency:
            return ColumnEditor::Calc;
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::LargeInt:
            return ColumnEditor::Spin;
        case FieldType::Boolean:
            return ColumnEditor::Check;
        case FieldType::Date:
        case FieldType::DateTime:
            return ColumnEditor::Date;
        case FieldType::Time:
            return ColumnEditor::Time;
        case FieldType::Memo:
            return ColumnEditor::Memo;
        default:
            return ColumnEditor::Text;
    }
}

// The value a tick box stands for when on or off: the column's configured value if there is one,
// else "Y"/"N" for text fields, 1/0 for numeric ones and a plain bool for the rest. data()
// compares the field with the "on" value and setData writes either, so both must get their values
// here.
QVariant checkValueFor(const Field &f, const QVariant &configured, bool on) {
    if (configured.isValid())
        return configured;
    if (f.DataType() == FieldType::String || f.DataType() == FieldType::FixedChar)
        return on ? QStringLiteral("Y") : QStringLiteral("N");
    if (IsNumericType(f.DataType()))
        return on ? 1 : 0;
    return on;
}

// Three-way order used for sorting and for Min/Max. Nulls come before all values and equal each
// other. If either side is text both are compared as text, ignoring case, and a Currency on either
// side makes both doubles. Values QVariant cannot order count as equal, which leaves them in
// record order under the stable sort.
int compareValues(const QVariant &a, const QVariant &b) {
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    if (a.typeId() == qMetaTypeId<Currency>() || b.typeId() == qMetaTypeId<Currency>()) {
        const double x = toDouble(a), y = toDouble(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const QPartialOrdering o = QVariant::compare(a, b);
    if (o == QPartialOrdering::Less)
        return -1;
    if (o == QPartialOrdering::Greater)
        return 1;
    return 0;
}

// Makes a field name usable as an XML element name. "Unit Price" becomes "Unit_Price"; "2nd" keeps
// its characters but gets a leading underscore, "_2nd", because an element name may not start with
// a digit. An empty name becomes "_".
QString xmlName(const QString &name) {
    QString out;
    for (QChar c : name) out += (c.isLetterOrNumber() || c == '_' || c == '-' || c == '.') ? c : QChar('_');
    if (out.isEmpty() || !(out[0].isLetter() || out[0] == '_'))
        out.prepend('_');
    return out;
}

}  // namespace

// The record being edited, and the new line (recNo -1), are read from the field itself, so that a
// value just written shows before the post. Other records are read by number through ValueAt. An
// unknown field name gives an invalid variant.
QVariant GridRow::value(const QString &fieldName) const {
    Field *f = dataSet_.FindField(fieldName);
    if (!f)
        return {};
    if (recNo_ <= 0 || (dataSet_.IsEditing() && dataSet_.RecNo() == recNo_))
        return f->Value();
    return dataSet_.ValueAt(recNo_, *f);
}

// The texts an entry of a look-up cell's list shows, its code first.
constexpr int kEntryTextsRole = Qt::UserRole + 1;

// ---- in-place editors --------------------------------------------------------------------------------

namespace {

// A click on the current cell opens its editor at once. The base view waits out a double click first,
// and refuses every other edit meanwhile: the keys typed straight after the click were lost.
class GridView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // A click on the selected cell is passed on as AllEditTriggers, which the base opens straight
    // away instead of starting its double-click wait. The base still checks the cell's flags, so a
    // cell without ItemIsEditable stays closed.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override {
        // A tick box is no editor: its click goes to the delegate, which ticks it.
        if (trigger == SelectedClicked && (editTriggers() & SelectedClicked) &&
            !(model()->flags(index) & Qt::ItemIsUserCheckable))
            return QTableView::edit(index, AllEditTriggers, nullptr);
        return QTableView::edit(index, trigger, event);
    }
};

}  // namespace

// Makes, fills and reads the cell editors. The editor in use is recorded in the grid's openEditor_
// and editorIndex_, and its starting value in the widget's "gridStartValue" property:
// setEditorData sets that, unchanged() compares against it, and the grid's writeEditor moves it on
// after a write so that the same value is not written twice.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid &grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override {
        const GridColumn *c = grid_.model_->columnAt(index.column());
        // The tick column has no GridColumn behind it, and so no editor.
        if (!c)
            return nullptr;
        // Only the line the dataset stands on is edited: one it would not leave (a refused post) keeps
        // the cursor, and another line's cell does not open over it.
        if (grid_.model_->recNoAt(index.row()) != grid_.editedRecNo())
            return nullptr;
        Field *f = grid_.fieldOf(*c);
        QWidget *editor = nullptr;
        switch (editorOf(*c, f)) {
            case ColumnEditor::Check:
                return nullptr;  // toggled in place
            case ColumnEditor::Date: {
                auto *e = new QDateEdit(parent);
                e->setCalendarPopup(true);
                e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
                editor = e;
                break;
            }
            case ColumnEditor::Time: {
                auto *e = new QTimeEdit(parent);
                e->setDisplayFormat(QStringLiteral("hh:mm"));
                editor = e;
                break;
            }
            case ColumnEditor::Spin: {
                auto *e = new QDoubleSpinBox(parent);
                e->setRange(-1e12, 1e12);
                // Whole-number fields get no decimals. Anything else given a spin box, such as a
                // Float field whose column asks for Spin, gets two.
                e->setDecimals(f && IsNumericType(f->DataType()) && f->DataType() != FieldType::Float &&
                                       f->DataType() != FieldType::Numeric &&
                                       f->DataType() != FieldType::Currency
                                   ? 0
                                   : 2);
                editor = e;
                break;
            }
            case ColumnEditor::Lookup: {
                auto *e = new QComboBox(parent);
                e->setEditable(true);
                e->setInsertPolicy(QComboBox::NoInsert);
                // Called before the list is read, so that whatever it does to the list dataset is
                // already in the entries built below.
                if (c->beforeEdit)
                    c->beforeEdit();
                // lookupEditList is what may be chosen here, while columnText goes on using
                // lookupList to show the cell. A column can thus offer a narrower list and still
                // display the records that hold other keys.
                DataSet *list = c->lookupEditList ? c->lookupEditList : c->lookupList;
                if (list && list->Active()) {
                    Field *key = list->FindField(c->lookupKeyField);
                    QList<Field *> shown;
                    for (const QString &n : SplitFieldNames(c->lookupListFields))
                        if (Field *lf = list->FindField(n))
                            shown << lf;
                    // With no usable list field the key itself is shown, so that the entries are
                    // not blank.
                    if (shown.isEmpty() && key)
                        shown << key;
                    for (int r = 1; key && r <= list->RecordCount(); ++r) {
                        QStringList texts;
                        for (Field *lf : shown) texts << list->ValueAt(r, *lf).toString();
                        // The entry shows its fields joined, carries the key as its data and keeps
                        // the separate texts under kEntryTextsRole. A row with code A1 and name
                        // Apple reads "A1  |  Apple" and keeps ["A1", "Apple"], which is what
                        // valueOf hands to LookupEntryOf when the user types only "apple".
                        e->addItem(texts.join(QStringLiteral("  |  ")), list->ValueAt(r, *key));
                        e->setItemData(e->count() - 1, texts, kEntryTextsRole);
                    }
                }
                // A pick from the list leaves the keys with the cell, so that Enter goes on from it.
                QObject::connect(e, &QComboBox::activated, e, [e] {
                    // Put off until the event in hand is over, when the popup has closed and the
                    // focus can be placed. The editor is the timer's context object, so the call
                    // is dropped if the editor is deleted first.
                    QTimer::singleShot(0, e, [e] {
                        if (e->isVisible() && !e->view()->isVisible() && !e->hasFocus())
                            e->setFocus(Qt::PopupFocusReason);
                    });
                });
                if (e->completer()) {
                    // The typed text is looked for anywhere in an entry, so "ppl" offers "A1  |
                    // Apple". The suggestions open as a popup rather than completing inside the
                    // box, which would add characters the user did not type.
                    e->completer()->setFilterMode(Qt::MatchContains);
                    e->completer()->setCaseSensitivity(Qt::CaseInsensitive);
                    e->completer()->setCompletionMode(QCompleter::PopupCompletion);
                    // Enter in the suggestions takes one and goes on, as Enter in the cell does.
                    e->completer()->popup()->installEventFilter(&grid_);
                }
                e->view()->installEventFilter(&grid_);
                editor = e;
                break;
            }
            case ColumnEditor::Button: {
                auto *e = new QLineEdit(parent);
                QAction *a = e->addAction(grid_.style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                          QLineEdit::TrailingPosition);
                // The name is copied for the lambda. The column pointer goes into columns_, a
                // vector that moves its elements when it grows, so it must not be kept for as long
                // as the editor lives.
                const QString name = c->fieldName;
                QObject::connect(a, &QAction::triggered, &grid_,
                                 [this, name] { emit grid_.buttonClicked(name); });
                editor = e;
                break;
            }
            case ColumnEditor::Mru: {
                auto *e = new QComboBox(parent);
                e->setEditable(true);
                e->setInsertPolicy(QComboBox::NoInsert);
                e->addItems(MruList(c->mruFile).items());
                // Typing stops at the field's size for text fields; a size of 0 sets no limit.
                if (f && (f->DataType() == FieldType::String || f->DataType() == FieldType::FixedChar) &&
                    f->Size() > 0)
                    e->lineEdit()->setMaxLength(f->Size());
                editor = e;
                break;
            }
            default: {
                auto *e = new QLineEdit(parent);
                if (f && (f->DataType() == FieldType::String || f->DataType() == FieldType::FixedChar) &&
                    f->Size() > 0)
                    e->setMaxLength(f->Size());
                if (editorOf(*c, f) == ColumnEditor::UpperText)
                    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
                        if (t != t.toUpper()) {
                            // setText puts the cursor at the end, so its place is kept and put
                            // back; otherwise a letter typed in the middle of a word would throw
                            // the cursor to the end. textEdited is not emitted by setText, so this
                            // handler does not set itself off again.
                            const int p = e->cursorPosition();
                            e->setText(t.toUpper());
                            e->setCursorPosition(p);
                        }
                    });
                if (editorOf(*c, f) == ColumnEditor::Calc) {
                    e->setAlignment(Qt::AlignRight);
                    // the characters of a sum DBCalcEdit::evaluate works out, and no others
                    static const QRegularExpression sumChars(QStringLiteral("[0-9.,+\\-*/() ]*"));
                    e->setValidator(new QRegularExpressionValidator(sumChars, e));
                }
                editor = e;
                break;
            }
        }
        // The view adds the delegate as a filter once this returns, and Qt runs the filter
        // installed last first. Keys therefore pass the delegate's eventFilter before the grid's,
        // which is why that one lets Enter and Tab through untouched.
        editor->installEventFilter(&grid_);
        // From here on this is the editor writeEditor accepts. The index is kept as a persistent
        // one, so it follows its cell when rows are removed above it and turns invalid when the
        // model is reset.
        grid_.openEditor_ = editor;
        grid_.editorIndex_ = index;
        return editor;
    }

    // Enter and Tab belong to the grid, which writes the cell once and moves on (the base would queue a
    // second write of its own). Losing the focus writes the cell too, unless the grid is in the middle of
    // writing it or shows why it refused it: the editor then stays, with what was typed.
    bool eventFilter(QObject *object, QEvent *event) override {
        auto *editor = qobject_cast<QWidget *>(object);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab)
                return false;
        }
        if (editor && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)) {
            // Returning false here keeps the base from committing and closing the editor, so a
            // message box that takes the focus does not cost the user what was typed.
            if (grid_.writing_ || grid_.showingRefusal_)
                return false;
            if (editor == grid_.openEditor_ && !editor->isHidden() && event->type() == QEvent::FocusOut) {
                // Focus that went to a part of the editor, such as the popup of a combo box, has
                // not left it. Focus that went to no widget at all, as when another application
                // comes to the front, does count as leaving, and the cell is written.
                QWidget *to = QApplication::focusWidget();
                while (to && to != editor) to = to->parentWidget();
                if (!to && !grid_.writeEditor(editor)) {
                    // The editor is kept open by skipping the base, and the message waits: showing
                    // it inside a focus change would start another one.
                    grid_.showRefusalLater();
                    return false;
                }
            }
        }
        // The base asks for its own write and closes the editor. The write comes back through
        // setModelData to writeEditor, where a value just written equals the refreshed
        // "gridStartValue" and is left alone.
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // The current cell is framed, so that a whole-row selection still shows where typing goes.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        if (index != grid_.view_->currentIndex() || grid_.model_->isGroupRow(index.row()))
            return;
        painter->save();
        const bool focused = grid_.view_->hasFocus();
        QPen pen(focused ? option.palette.color(QPalette::Highlight).darker(160)
                         : option.palette.color(QPalette::Mid),
                 2);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A pen two pixels wide straddles the line it follows, so the frame is drawn one pixel
        // inside the cell and does not spill into its neighbours.
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
        painter->restore();
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        const QVariant v = index.data(Qt::EditRole);
        // The raw value, not the text shown, so that unchanged() can tell whether anything was
        // typed.
        editor->setProperty("gridStartValue", v);
        if (auto *d = qobject_cast<QDateEdit *>(editor))
            d->setDate(v.toDate().isValid() ? v.toDate() : QDate::currentDate());
        else if (auto *t = qobject_cast<QTimeEdit *>(editor))
            t->setTime(v.toDateTime().isValid() ? v.toDateTime().time() : v.toTime());
        else if (auto *s = qobject_cast<QDoubleSpinBox *>(editor))
            s->setValue(toDouble(v));
        else if (auto *cb = qobject_cast<QComboBox *>(editor)) {
            // Look-up entries are found by the key they carry. A value with no entry, as in an MRU
            // column or a look-up whose edit list leaves the key out, is put in the box as text.
            const int i = cb->findData(v);
            if (i >= 0)
                cb->setCurrentIndex(i);
            else
                cb->setEditText(editorText(v));
            if (cb->lineEdit())
                cb->lineEdit()->selectAll();  // what is typed replaces the shown entry
        } else if (auto *l = qobject_cast<QLineEdit *>(editor))
            l->setText(editorText(v));
    }

    // The view's own writes (a current cell left, a focus lost) take the grid's one road.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &) const override {
        grid_.writeEditor(editor);
    }

    // What the editor holds, as the field takes it; a text that names no entry of a look-up sets refusal.
    QVariant valueOf(QWidget *editor, const QModelIndex &index, QString *refusal = nullptr) const {
        const GridColumn *c = grid_.model_->columnAt(index.column());
        QVariant v;
        if (auto *d = qobject_cast<QDateEdit *>(editor))
            v = d->date();
        else if (auto *t = qobject_cast<QTimeEdit *>(editor))
            v = t->time();
        else if (auto *s = qobject_cast<QDoubleSpinBox *>(editor))
            v = s->value();
        else if (auto *cb = qobject_cast<QComboBox *>(editor)) {
            if (c && editorOf(*c, grid_.fieldOf(*c)) == ColumnEditor::Lookup) {
                // An entry's own text (a pick from the list), else the entry the typed text names.
                const QString typed = cb->currentText();
                // A pick from the list leaves the entry's full joined text in the box, so an exact
                // match is tried first. Typed text such as "apple" fails it and goes to
                // LookupEntryOf with the separate texts; for ["A1", "Apple"] it names that entry,
                // and the entry's key is the value.
                int i = cb->findText(typed, Qt::MatchExactly);
                if (i < 0 && !typed.trimmed().isEmpty()) {
                    QList<QStringList> entries;
                    for (int n = 0; n < cb->count(); ++n)
                        entries << cb->itemData(n, kEntryTextsRole).toStringList();
                    i = LookupEntryOf(entries, typed);
                    if (i < 0 && refusal) {
                        Field *f = grid_.fieldOf(*c);
                        *refusal = LookupRefusal(i, typed,
                                                 !c->caption.isEmpty() ? c->caption
                                                 : f                   ? f->DisplayLabel()
                                                                       : c->fieldName);
                    }
                }
                // A text that names no entry gives back the starting value, so a caller that
                // passes no refusal sees the cell as unchanged. A box that was emptied gives an
                // invalid variant instead, which clears the field.
                v = i >= 0 ? cb->itemData(i) : editor->property("gridStartValue");
                if (typed.trimmed().isEmpty())
                    v = QVariant();
            } else {
                v = cb->currentText();
                if (c && !c->mruFile.isEmpty()) {
                    // Reading the value also puts the text at the front of the column's MRU file;
                    // this happens before unchanged() is asked and before the field is given the
                    // value.
                    MruList mru(c->mruFile);
                    mru.add(cb->currentText());
                }
            }
        } else if (auto *l = qobject_cast<QLineEdit *>(editor)) {
            QString text = l->text();
            // An expression is worked out here, so "12*3+4" reaches the field as "40". Fifteen
            // significant digits hide the rounding tail of doubles: 0.1+0.2 gives "0.3". Text that
            // is no expression is passed on as typed, for the field to take or refuse.
            if (c && editorOf(*c, grid_.fieldOf(*c)) == ColumnEditor::Calc && !text.trimmed().isEmpty()) {
                double r = 0;
                if (DBCalcEdit::evaluate(text, r))
                    text = QString::number(r, 'g', 15);
            }
            v = text;
        }
        return v;
    }

    // The editor holds what it was given: nothing was typed.
    static bool unchanged(QWidget *editor, const QVariant &v) {
        // Values are compared as texts, and a null counts the same as an empty text. Opening an
        // empty text cell and leaving it again therefore writes nothing and does not put the
        // dataset into edit.
        const QVariant start = editor->property("gridStartValue");
        const auto blank = [](const QVariant &x) { return x.isNull() || editorText(x).isEmpty(); };
        if (blank(v) || blank(start))
            return blank(v) && blank(start);
        return editorText(v) == editorText(start);
    }

private:
    DataGrid &grid_;
};

// ---- model ---------------------------------------------------------------------------------------------

DataGridModel::DataGridModel(DataGrid &grid) : QAbstractTableModel(&grid), grid_(grid) {}
DataGridModel::~DataGridModel() = default;

// A table has no children, so a valid parent has no rows. Group headings and the line being
// inserted count as rows like the records do.
int DataGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

int DataGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(grid_.columns_.size()) + (hasSelectionColumn() ? 1 : 0);
}

bool DataGridModel::hasSelectionColumn() const {
    return grid_.selectionColumn_;
}

// Model columns run one ahead of columns_ while the tick column, which is then column 0, is shown.
// Null means the tick column or a number out of range, and callers take null for "no field here".
// The pointer lasts only until columns_ changes.
const GridColumn *DataGridModel::columnAt(int column) const {
    const int i = column - (hasSelectionColumn() ? 1 : 0);
    return i >= 0 && i < int(grid_.columns_.size()) ? &grid_.columns_[size_t(i)] : nullptr;
}

// The inverse of columnAt: the model column, tick column counted in, of the first grid column over
// the field, ignoring case. Gives -1 when the grid has no such column.
int DataGridModel::columnOfField(const QString &fieldName) const {
    for (size_t i = 0; i < grid_.columns_.size(); ++i)
        if (grid_.columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i) + (hasSelectionColumn() ? 1 : 0);
    return -1;
}

// The numbers used throughout the grid: 1 and up for a record, -1 for the line being inserted, 0
// for a group heading and also for a row outside the table.
int DataGridModel::recNoAt(int row) const {
    return row >= 0 && row < int(entries_.size()) ? entries_[size_t(row)].recNo : 0;
}

// Searches the rows as they are shown, so a record hidden by a filter gives -1. That result is a
// row number; the same -1 passed in asks for the line being inserted. Callers must keep the two
// meanings apart.
int DataGridModel::rowOfRecNo(int recNo) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].recNo == recNo)
            return int(i);
    return -1;
}

bool DataGridModel::isGroupRow(int row) const {
    return row >= 0 && row < int(entries_.size()) && entries_[size_t(row)].recNo == 0;
}

// Counts the line being inserted as well as the records. dataRecNos below leaves that line out, so
// the two differ by one while a new line is open.
int DataGridModel::dataRowCount() const {
    return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry &e) { return e.recNo != 0; }));
}

QList<int> DataGridModel::dataRecNos() const {
    QList<int> out;
    for (const Entry &e : entries_)
        if (e.recNo > 0)
            out << e.recNo;
    return out;
}

QVariant DataGridModel::cellValue(int recNo, const Field &field) const {
    DataSet *ds = grid_.dataSet();
    if (!ds)
        return {};
    return GridRow(*ds, recNo).value(field.FieldName());
}

// The first style whose rule holds is used whole. If it sets only bold, a later style that also
// fits does not add its colour. The rules run again for each role the view asks for, so they
// should be cheap.
std::optional<RowStyle> DataGridModel::styleOf(int recNo) const {
    DataSet *ds = grid_.dataSet();
    if (!ds || recNo == 0)
        return std::nullopt;
    const GridRow row(*ds, recNo);
    for (const RowStyle &s : grid_.rowStyles_) {
        try {
            if (s.rule && s.rule(row))
                return s;
        } catch (const std::exception &) {
            // a rule that cannot read its row styles nothing
        }
    }
    return std::nullopt;
}

QVariant DataGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(entries_.size()))
        return {};
    const Entry &e = entries_[size_t(index.row())];
    if (e.recNo == 0) {
        // refresh() spans a heading across the whole row, so its text is given in column 0 alone.
        // Each level indents by four spaces: a heading of level 1 starts after four, one of level
        // 2 after eight.
        if (role == Qt::DisplayRole && index.column() == 0) {
            const QString summary = grid_.groupSummaryText(index.row());
            return QString(e.level * 4, QLatin1Char(' ')) + e.text +
                   (summary.isEmpty() ? QString() : QStringLiteral("   ") + summary);
        }
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (role == Qt::BackgroundRole)
            return QColor(235, 235, 235);
        return {};
    }
    const GridColumn *c = columnAt(index.column());
    if (!c) {  // selection column
        if (role == Qt::CheckStateRole)
            return grid_.rowChecked(e.recNo) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    Field *f = grid_.fieldOf(*c);
    if (!f)
        return {};
    const ColumnEditor kind = editorOf(*c, f);
    switch (role) {
        case Qt::DisplayRole:
            // A tick cell has no text, otherwise the "Y" or "1" of the field would stand beside
            // the box.
            if (kind == ColumnEditor::Check)
                return {};
            return columnText(grid_.dataSet(), e.recNo, c->fieldName, c);
        case Qt::EditRole:
            return cellValue(e.recNo, *f);
        case Qt::CheckStateRole:
            if (kind != ColumnEditor::Check)
                return {};
            {
                const QVariant v = cellValue(e.recNo, *f);
                // The field and the "on" value are compared as texts, ignoring case, so a stored
                // "y" ticks a column whose value is "Y". A null or any other value leaves the box
                // empty.
                const QVariant want = checkValueFor(*f, c->checkedValue, true);
                return v.isValid() && v.toString().compare(want.toString(), Qt::CaseInsensitive) == 0
                           ? Qt::Checked
                           : Qt::Unchecked;
            }
        case Qt::TextAlignmentRole:
            // A look-up over a numeric key shows a name, not a number, so it keeps the default
            // alignment.
            if (IsNumericType(f->DataType()) && !c->lookupList)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::BackgroundRole:
            if (auto s = styleOf(e.recNo); s && s->background.isValid())
                return s->background;
            return {};
        case Qt::ForegroundRole:
            if (auto s = styleOf(e.recNo); s && s->foreground.isValid())
                return s->foreground;
            return {};
        case Qt::FontRole:
            if (auto s = styleOf(e.recNo); s && s->bold) {
                QFont font;
                font.setBold(true);
                return font;
            }
            return {};
        default:
            return {};
    }
}

// Group headings are enabled but not selectable. An editable cell gets exactly one of two flags:
// tick boxes are checkable but not editable, so the view opens no editor on them; other cells are
// editable. setData accepts either flag, and the key handling uses ItemIsEditable to tell a cell
// where typing opens an editor.
Qt::ItemFlags DataGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (isGroupRow(index.row()))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn *c = columnAt(index.column());
    if (!c)
        return fl | Qt::ItemIsUserCheckable;
    Field *f = grid_.fieldOf(*c);
    DataSet *ds = grid_.dataSet();
    // The grid, the column, the field and the dataset can each forbid editing. Calculated, lookup
    // and aggregate fields are shut out by their kind, since their values are not stored in the
    // record.
    const bool editable = grid_.editable_ && !c->readOnly && f && !f->ReadOnly() && ds && !ds->ReadOnly() &&
                          f->Kind() != FieldKind::Calculated && f->Kind() != FieldKind::Lookup &&
                          f->Kind() != FieldKind::Aggregate;
    if (editable) {
        if (editorOf(*c, f) == ColumnEditor::Check)
            fl |= Qt::ItemIsUserCheckable;
        else
            fl |= Qt::ItemIsEditable;
    }
    return fl;
}

// Writes a cell's value, or a tick, into the dataset. The dataset is first moved to the row's
// record and put into edit through the source; either step can throw or be declined, and the value
// is written only once the dataset is editing. False means nothing was stored, and an exception is
// kept with refuse() for whoever called.
bool DataGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || isGroupRow(index.row()))
        return false;
    const int recNo = recNoAt(index.row());
    const GridColumn *c = columnAt(index.column());
    if (!c) {
        if (role != Qt::CheckStateRole)
            return false;
        grid_.setRowChecked(recNo, value.toInt() == Qt::Checked);
        return true;
    }
    DataSet *ds = grid_.dataSet();
    Field *f = grid_.fieldOf(*c);
    if (!ds || !f || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    try {
        if (recNo > 0 && ds->RecNo() != recNo)
            ds->SetRecNo(recNo);
        if (!ds->IsEditing()) {
            if (grid_.dataSource())
                grid_.dataSource()->Edit();
            // The source may decline to start an edit without throwing, so the state is checked
            // again before a value is set.
            if (!ds->IsEditing())
                return false;
        }
        if (role == Qt::CheckStateRole) {
            const bool on = value.toInt() == Qt::Checked;
            f->SetValue(checkValueFor(*f, on ? c->checkedValue : c->uncheckedValue, on));
        } else if (role == Qt::EditRole) {
            // Typed text goes through SetText, the field's own reading of text. A time typed over
            // a field that is not a time field keeps the field's date, so 14:30 on a timestamp of
            // 5 March stays on 5 March; a null field takes 30 December 1899, the date columnText
            // also gives to bare times.
            if (value.typeId() == QMetaType::QString)
                f->SetText(value.toString());
            else if (value.typeId() == QMetaType::QTime && f->DataType() != FieldType::Time)
                f->SetAsDateTime(QDateTime(f->IsNull() ? QDate(1899, 12, 30) : f->AsDate(), value.toTime()));
            else
                f->SetValue(value);
        } else {
            return false;
        }
    } catch (const std::exception &e) {
        // No message from inside the model: the editor's write shows it once it has returned, any other
        // caller (a check box clicked, a value set from code) once the event being handled is over.
        grid_.refuse(std::current_exception(), exceptionText(e));
        if (!grid_.writing_)
            grid_.showRefusalLater();
        return false;
    }
    // The whole row is repainted, because other cells may show or be styled by the value just
    // written. While a new line is open its row is found as -1, not by the dataset's record
    // number.
    const int row = rowOfRecNo(ds->State() == DataSetState::Insert ? -1 : ds->RecNo());
    if (row >= 0)
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    // Summaries read the record being edited from its fields, so the footer follows the new value
    // before the post.
    grid_.updateFooter();
    return true;
}

QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return role == Qt::DisplayRole ? QVariant() : QVariant();
    const GridColumn *c = columnAt(section);
    if (!c) {
        if (role == Qt::DisplayRole) {
            // The tick column's header shows a ticked box when all the records shown are ticked,
            // which is also what a click on that header tests. With no records it stays empty.
            const QList<int> recs = dataRecNos();
            const bool all = !recs.isEmpty() && std::all_of(recs.begin(), recs.end(),
                                                            [this](int r) { return grid_.rowChecked(r); });
            return all ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
        }
        return {};
    }
    const bool filtered = !grid_.columnFilter(c->fieldName).isEmpty();
    switch (role) {
        case Qt::DisplayRole: {
            QString caption = c->caption;
            if (caption.isEmpty())
                if (Field *f = grid_.fieldOf(*c))
                    caption = f->DisplayLabel();
            if (caption.isEmpty())
                caption = c->fieldName;
            // The arrow is part of the caption text. The exports that write captions take it out
            // again, so a change of the characters or the space here must be made there too.
            if (grid_.sortField_.compare(c->fieldName, Qt::CaseInsensitive) == 0)
                caption += grid_.sortOrder_ == Qt::AscendingOrder ? QStringLiteral(" \u25B2")
                                                                  : QStringLiteral(" \u25BC");
            return caption;
        }
        case Qt::DecorationRole:
            if (filtered)
                return grid_.style()->standardIcon(QStyle::SP_FileDialogContentsView);
            return {};
        case Qt::ToolTipRole: {
            QStringList tip;
            if (!c->hint.isEmpty())
                tip << c->hint;
            if (filtered)
                tip << QStringLiteral("Filtered: ") +
                           grid_.columnFilter(c->fieldName).join(QStringLiteral(", "));
            return tip.isEmpty() ? QVariant() : QVariant(tip.join(QLatin1Char('\n')));
        }
        default:
            return {};
    }
}

// Replaces all rows in one reset, which also clears the view's current cell and selection;
// refresh() puts the cursor back afterwards. The record count is kept (-1 with no open dataset) so
// that later events can tell whether the rows still fit the dataset.
void DataGridModel::rebuild() {
    beginResetModel();
    entries_ = builtEntries();
    DataSet *ds = grid_.dataSet();
    recordsAtRebuild_ = ds && ds->Active() ? ds->RecordCount() : -1;
    endResetModel();
}

// Builds the rows anew and compares them with those shown. If record count and entries are the
// same, the cells are repainted and true is returned, which keeps cursor, selection and scroll
// position. False tells the caller that a full refresh is needed. The count is compared first
// because it is the cheaper test.
bool DataGridModel::keepsRows() {
    DataSet *ds = grid_.dataSet();
    if (!ds || !ds->Active() || ds->RecordCount() != recordsAtRebuild_ || builtEntries() != entries_)
        return false;
    if (!entries_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    return true;
}

// Makes the rows in four steps: records are filtered, sorted by the group fields and then the sort
// column, given headings where a group changes, and followed by the line being inserted. It
// changes nothing itself, so keepsRows can call it just to compare.
std::vector<DataGridModel::Entry> DataGridModel::builtEntries() const {
    std::vector<Entry> entries;
    DataSet *ds = grid_.dataSet();
    if (ds && ds->Active()) {
        const int n = ds->RecordCount();
        QList<int> recs;
        recs.reserve(n);
        for (int r = 1; r <= n; ++r) {
            bool ok = true;
            // A record must pass each column filter. The filters compare the text shown in the
            // cell, not the stored value, because the header menu offers those texts.
            for (auto it = grid_.columnFilters_.cbegin(); ok && it != grid_.columnFilters_.cend(); ++it)
                if (!it.value().isEmpty() && !it.value().contains(grid_.cellText(r, it.key())))
                    ok = false;
            if (ok && grid_.findFiltering_ && !grid_.findText_.isEmpty())
                ok = grid_.rowMatchesFind(r);
            if (ok)
                recs << r;
        }
        // The group fields are sort keys ahead of the chosen sort column, which brings the records
        // of a group together. Grouping by City and sorting by Amount downwards gives the keys
        // City, Amount with desc false, true.
        QList<Field *> keys;
        QList<bool> desc;
        for (const QString &g : grid_.groupBy_)
            if (Field *f = ds->FindField(g)) {
                keys << f;
                desc << false;
            }
        if (!grid_.sortField_.isEmpty())
            if (Field *f = ds->FindField(grid_.sortField_)) {
                keys << f;
                desc << (grid_.sortOrder_ == Qt::DescendingOrder);
            }
        if (!keys.isEmpty()) {
            std::vector<std::pair<int, QVariantList>> rows;
            rows.reserve(size_t(recs.size()));
            // The values are read once per record before the sort, rather than at each of the many
            // comparisons.
            for (int r : recs) {
                QVariantList vals;
                for (Field *f : keys) vals << cellValue(r, *f);
                rows.emplace_back(r, vals);
            }
            // The stable sort keeps records with equal keys in the dataset's order, so repeated
            // refreshes do not shuffle them.
            std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
                for (int k = 0; k < keys.size(); ++k) {
                    const int c = compareValues(a.second[k], b.second[k]);
                    if (c != 0)
                        return desc[k] ? c > 0 : c < 0;
                }
                return false;
            });
            recs.clear();
            for (const auto &p : rows) recs << p.first;
        }
        // Holds the heading text last written at each level, to see where a group begins.
        QStringList current(grid_.groupBy_.size());
        bool first = true;
        for (int r : recs) {
            for (int level = 0; level < grid_.groupBy_.size(); ++level) {
                const QString text = grid_.cellText(r, grid_.groupBy_[level]);
                // The shown texts are compared, so dates or numbers that look alike share a
                // heading. The first record always gets its headings, even where its group text is
                // empty and equals the blank start of current.
                if (first || text != current[level]) {
                    // A change at one level writes the headings of all the levels below it again.
                    // Grouped by Country and City, going from France/Paris to Spain/Paris writes
                    // both "Spain" and "Paris", though the city's text is the same.
                    for (int l = level; l < grid_.groupBy_.size(); ++l) {
                        current[l] = grid_.cellText(r, grid_.groupBy_[l]);
                        QString caption = grid_.groupBy_[l];
                        if (const GridColumn *gc = grid_.columnByField(grid_.groupBy_[l]);
                            gc && !gc->caption.isEmpty())
                            caption = gc->caption;
                        else if (Field *f = ds->FindField(grid_.groupBy_[l]))
                            caption = f->DisplayLabel();
                        entries.push_back(Entry{0, l, caption + QStringLiteral(" : ") + current[l]});
                    }
                    break;
                }
            }
            first = false;
            entries.push_back(Entry{r, 0, {}});
        }
        // The new line comes last, whatever the filters and the sort, so the line being typed does
        // not vanish or jump about.
        if (ds->State() == DataSetState::Insert)
            entries.push_back(Entry{-1, 0, {}});
    }
    return entries;
}

// Removes the abandoned new line alone, without a reset, so the view keeps its other cells. If the
// number of records has changed since the last rebuild the rows may no longer fit, and false tells
// the caller to refresh instead.
bool DataGridModel::dropInsertRow() {
    const int row = rowOfRecNo(-1);
    DataSet *ds = grid_.dataSet();
    if (row < 0 || !ds || !ds->Active() || ds->RecordCount() != recordsAtRebuild_)
        return false;
    beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
    return true;
}

// ---- grid ----------------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    findPanel_ = new QWidget(this);
    auto *fl = new QHBoxLayout(findPanel_);
    fl->setContentsMargins(2, 2, 2, 2);
    findEdit_ = new QLineEdit(findPanel_);
    findEdit_->setPlaceholderText(QStringLiteral("Enter text to search..."));
    findEdit_->setClearButtonEnabled(true);
    auto *findBtn = new QPushButton(QStringLiteral("Find"), findPanel_);
    auto *clearBtn = new QPushButton(QStringLiteral("Clear"), findPanel_);
    // The buttons take no focus, so the keyboard stays in the find box after a click on them.
    findBtn->setFocusPolicy(Qt::NoFocus);
    clearBtn->setFocusPolicy(Qt::NoFocus);
    fl->addWidget(findEdit_, 1);
    fl->addWidget(findBtn);
    fl->addWidget(clearBtn);
    findPanel_->hide();
    layout->addWidget(findPanel_);
    connect(findEdit_, &QLineEdit::textChanged, this, [this](const QString &t) { setFindText(t); });
    connect(findBtn, &QPushButton::clicked, this, [this] {
        findMru_.add(findEdit_->text());
        setFindText(findEdit_->text());
    });
    connect(clearBtn, &QPushButton::clicked, this, [this] { findEdit_->clear(); });
    findEdit_->installEventFilter(this);

    bandBar_ = new QWidget(this);
    bandBar_->setFixedHeight(22);
    bandBar_->hide();
    layout->addWidget(bandBar_);

    view_ = new GridView(this);
    model_ = new DataGridModel(*this);
    view_->setModel(model_);
    // writeEditor casts the view's delegate back to GridDelegate with a static_cast, so this view
    // must not be given another kind of delegate.
    view_->setItemDelegate(new GridDelegate(*this));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                           QAbstractItemView::SelectedClicked);
    view_->verticalHeader()->setDefaultSectionSize(22);
    view_->verticalHeader()->setFixedWidth(18);
    view_->horizontalHeader()->setSectionsMovable(true);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    view_->installEventFilter(this);
    layout->addWidget(view_, 1);

    footer_ = new QWidget(this);
    footer_->setFixedHeight(22);
    footer_->hide();
    layout->addWidget(footer_);

    filterBar_ = new QWidget(this);
    auto *fb = new QHBoxLayout(filterBar_);
    fb->setContentsMargins(4, 1, 4, 1);
    auto *clearFilter = new QToolButton(filterBar_);
    clearFilter->setText(QStringLiteral("x"));
    clearFilter->setToolTip(QStringLiteral("Clear filter"));
    filterLabel_ = new QLabel(filterBar_);
    fb->addWidget(clearFilter);
    fb->addWidget(filterLabel_, 1);
    filterBar_->hide();
    layout->addWidget(filterBar_);
    connect(clearFilter, &QToolButton::clicked, this, [this] { clearFilters(); });

    QHeaderView *h = view_->horizontalHeader();
    // The viewport is watched for its resizing, which is when sizeColumns shares the free width
    // out again.
    view_->viewport()->installEventFilter(this);
    connect(h, &QHeaderView::sectionResized, this, [this](int logical, int oldSize, int newSize) {
        // A column whose width changes outside sizeColumns, by a drag or a call that sets it, is
        // remembered, and sizeColumns leaves it alone from then on. Changes from or to a width of
        // 0 are columns being hidden or shown and do not count.
        if (const GridColumn *c = model_->columnAt(logical);
            c && !sizingColumns_ && oldSize > 0 && newSize > 0)
            userSized_.insert(c->fieldName);
        updateFooter();
        updateBands();
    });
    // The footer and band labels are placed by hand over their columns, so they must be moved
    // whenever a column is resized or moved or the view scrolls sideways.
    connect(h, &QHeaderView::sectionMoved, this, [this] {
        updateFooter();
        updateBands();
    });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        updateFooter();
        updateBands();
    });
    connect(h, &QHeaderView::sectionClicked, this, [this](int section) {
        const GridColumn *c = model_->columnAt(section);
        // A click on the tick column's header ticks all the records shown, or clears them if all
        // were ticked already.
        if (!c) {
            const QList<int> recs = model_->dataRecNos();
            const bool all = !recs.isEmpty() &&
                             std::all_of(recs.begin(), recs.end(), [this](int r) { return rowChecked(r); });
            setAllChecked(!all);
            return;
        }
        if (!sortingAllowed_)
            return;
        // The first click on a column sorts it upwards, the next one downwards, then upwards
        // again; a click on another column starts upwards.
        const Qt::SortOrder order =
            sortField_.compare(c->fieldName, Qt::CaseInsensitive) == 0 && sortOrder_ == Qt::AscendingOrder
                ? Qt::DescendingOrder
                : Qt::AscendingOrder;
        setSortColumn(c->fieldName, order);
    });
    connect(h, &QHeaderView::customContextMenuRequested, this,
            [this, h](const QPoint &pos) { showHeaderFilterMenu(h->logicalIndexAt(pos)); });
    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const int recNo = model_->recNoAt(index.row());
        // A double click on an editable cell opens its editor, so the signal is kept for cells
        // that take no typing, tick boxes included.
        if (recNo > 0 && !(model_->flags(index) & Qt::ItemIsEditable))
            emit rowDoubleClicked(recNo);
    });
    // This fires for moves by the user and by the grid's own code alike; syncing_ tells
    // syncDataSetFromCurrent which of them should move the dataset.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { syncDataSetFromCurrent(); });
    connect(view_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this](QWidget *editor) {
        // closeCellEditor forgets the editor before it asks for the closing, and a new editor may
        // already be open by then; so only the editor still on record is cleared.
        if (editor == openEditor_) {
            openEditor_ = nullptr;
            editorIndex_ = QPersistentModelIndex();
        }
    });

    link_.onEvent = [this](DataEvent e, Field *f) { onDataEvent(e, f); };
    link_.onHoldEnded = [this] {
        // showRows also sums the footer, so one of the two is enough when a hold ends.
        if (shownDue_)
            showRows();
        else if (footerDue_)
            updateFooter();
    };
}

DataGrid::~DataGrid() {
    // the view asks the model (and the model this grid) while it is torn down: go first
    link_.SetSource(nullptr);
    delete view_;
    view_ = nullptr;
}

void DataGrid::setDataSource(DataSource *source) {
    link_.SetSource(source);
    refresh();
}

DataSet *DataGrid::dataSet() const {
    return link_.GetDataSet();
}

// Null while the dataset is missing or closed, or when it has no such field. The field is looked
// up each time instead of being kept, so no pointer outlives a reopening of the dataset.
Field *DataGrid::fieldOf(const GridColumn &column) const {
    DataSet *ds = dataSet();
    return ds && ds->Active() ? ds->FindField(column.fieldName) : nullptr;
}

// The reference points into a vector and lasts only until the next column is added or the columns
// are cleared. The refresh here runs before the caller has set anything through it, so a hidden
// flag or a width set afterwards takes effect with the next refresh.
GridColumn &DataGrid::addColumn(const QString &fieldName, const QString &caption) {
    GridColumn c;
    c.fieldName = fieldName;
    c.caption = caption;
    columns_.push_back(c);
    columnsChanged();
    return columns_.back();
}

void DataGrid::clearColumns() {
    columns_.clear();
    columnsChanged();
}

// Replaces the columns with one for each field, in the dataset's order. Captions are left empty,
// which makes the header use the field's own label. With no open dataset the grid ends up without
// columns.
void DataGrid::createColumnsFromFields() {
    columns_.clear();
    if (DataSet *ds = dataSet(); ds && ds->Active())
        for (int i = 0; i < ds->FieldCount(); ++i) {
            Field &f = ds->FieldAt(i);
            GridColumn c;
            c.fieldName = f.FieldName();
            c.visible = f.Visible();
            columns_.push_back(c);
        }
    columnsChanged();
}

GridColumn *DataGrid::columnByField(const QString &fieldName) {
    for (GridColumn &c : columns_)
        if (c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

void DataGrid::setColumnVisible(const QString &fieldName, bool visible) {
    if (GridColumn *c = columnByField(fieldName)) {
        const int column = model_->columnOfField(fieldName);
        // A column already shown (hidden) as asked leaves the header, the footer and the bands alone.
        if (c->visible == visible && view_->isColumnHidden(column) == !visible)
            return;
        c->visible = visible;
        view_->setColumnHidden(column, !visible);
        updateFooter();
        updateBands();
    }
}

// Moves the column only in the header's visual order; the model's numbering and columns_ stay as
// they are. The tick column, if shown, keeps the first place.
void DataGrid::moveColumnToFront(const QString &fieldName) {
    const int logical = model_->columnOfField(fieldName);
    if (logical < 0)
        return;
    QHeaderView *h = view_->horizontalHeader();
    h->moveSection(h->visualIndex(logical), model_->hasSelectionColumn() ? 1 : 0);
}

// Goes by the order on the screen, after any dragging, and leaves out hidden columns and the tick
// column. The exports take their columns from here, so a file has the same order as the grid.
QStringList DataGrid::visibleFieldsInOrder() const {
    QStringList out;
    QHeaderView *h = view_->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const GridColumn *c = model_->columnAt(logical);
        if (c && c->visible)
            out << c->fieldName;
    }
    return out;
}

// Gives each column its preset width, or the width of its contents. sizingColumns_ is not set
// here, so the widths that change are noted as set on purpose and sizeColumns does not overrule
// them later.
void DataGrid::fitColumns() {
    for (int i = 0; i < model_->columnCount(); ++i) {
        const GridColumn *c = model_->columnAt(i);
        if (!c) {
            view_->setColumnWidth(i, 30);
            continue;
        }
        if (c->width > 0)
            view_->setColumnWidth(i, c->width);
        else
            view_->resizeColumnToContents(i);
    }
    updateFooter();
    updateBands();
}

void DataGrid::setColumnAutoWidth(bool on) {
    autoWidth_ = on;
    view_->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
    // Stretch would widen the tick column like the rest, so it is held at its own width.
    // sizeColumns does nothing while automatic widths are on.
    if (on && model_->hasSelectionColumn())
        view_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
}

void DataGrid::columnsChanged() {
    refresh();
}

// The number returned is what a column's band must hold to stand under this caption. Adding a band
// also shows the band bar.
int DataGrid::addBand(const QString &caption) {
    bands_ << caption;
    setBandsVisible(true);
    return int(bands_.size()) - 1;
}

void DataGrid::setBandsVisible(bool on) {
    bandBar_->setVisible(on);
    updateBands();
}

namespace {

// The n-th of the labels kept on a bar, made (framed, aligned) only when the bar has fewer.
QLabel *keptLabel(QList<QLabel *> &labels, int n, QWidget *bar, Qt::Alignment alignment) {
    // Callers ask for labels in rising order from 0, so n is at most the number there are, and
    // being equal means that one more is needed. Reusing labels avoids making widgets at each
    // scroll step.
    if (n == labels.size()) {
        auto *made = new QLabel(bar);
        made->setAlignment(alignment);
        made->setFrameShape(QFrame::StyledPanel);
        labels << made;
    }
    return labels[n];
}

}  // namespace

// As the footer: the band labels are kept and moved.
void DataGrid::updateBands() {
    if (!bandBar_->isVisible())
        return;
    QList<QLabel *> labels = bandBar_->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    QHeaderView *h = view_->horizontalHeader();
    // Section positions count from the viewport's left edge, so the row header and the frame are
    // added to get a position on the bar.
    const int offset = view_->verticalHeader()->width() + view_->frameWidth();
    int n = 0;
    for (int b = 0; b < bands_.size(); ++b) {
        // A band reaches from the left edge of its leftmost visible column to the right edge of
        // its rightmost. Columns at 0 and 100, 100 and 80 wide, give a label from 0 to 180. With
        // no visible column left stays above right, and the band gets no label.
        int left = INT_MAX, right = INT_MIN;
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i].band != b || !columns_[i].visible)
                continue;
            const int logical = int(i) + (model_->hasSelectionColumn() ? 1 : 0);
            const int x = h->sectionViewportPosition(logical);
            left = std::min(left, x);
            right = std::max(right, x + h->sectionSize(logical));
        }
        if (left > right)
            continue;
        QLabel *l = keptLabel(labels, n++, bandBar_, Qt::AlignCenter);
        l->setText(bands_[b]);
        l->setGeometry(offset + left, 0, right - left, bandBar_->height());
        l->show();
    }
    while (labels.size() > n) delete labels.takeLast();
}

void DataGrid::setEditable(bool on) {
    if (editable_ == on)
        return;
    editable_ = on;
    // What was typed in an open editor is dropped when editing is switched off, not written.
    if (!on && editorOpen())
        emit view_->itemDelegate()->closeEditor(openEditor_, QAbstractItemDelegate::RevertModelCache);
    emit model_->dataChanged(model_->index(0, 0),
                             model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
}

// Gives up the open editor together with what was typed in it; commitCellEditor is the call that
// writes the value.
void DataGrid::closeCellEditor() {
    if (!editorOpen())
        return;
    QWidget *editor = openEditor_;
    openEditor_ = nullptr;  // deleted later: a post meanwhile must not write it
    editorIndex_ = QPersistentModelIndex();
    emit view_->itemDelegate()->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// Keeps the row the cursor is on. Without one it takes the dataset's row, or the new line while
// one is being inserted, and else the top row. The cell is the first visible column in screen
// order; the tick column is passed over.
void DataGrid::focusFirstCellOfCurrentRow() {
    int row = view_->currentIndex().row();
    if (row < 0)
        row = model_->rowOfRecNo(dataSet() && dataSet()->State() == DataSetState::Insert
                                     ? -1
                                     : (dataSet() ? dataSet()->RecNo() : 0));
    if (row < 0)
        row = 0;
    QHeaderView *h = view_->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const GridColumn *c = model_->columnAt(logical);
        if (c && c->visible) {
            view_->setCurrentIndex(model_->index(row, logical));
            break;
        }
    }
    view_->setFocus();
}

void DataGrid::editCurrentCell() {
    const QModelIndex i = view_->currentIndex();
    if (i.isValid() && (model_->flags(i) & Qt::ItemIsEditable))
        view_->edit(i);
}

// ---- data events ----------------------------------------------------------------------------------------

void DataGrid::refresh() {
    // Rows built again keep the cursor in its column; a refresh in the middle of a move leaves the
    // cursor to the move.
    if (view_->currentIndex().isValid())
        keptColumn_ = view_->currentIndex().column();
    // Resetting the model takes the current cell away, which without this flag could be taken for
    // a move by the user. The earlier state is put back rather than false, because a refresh may
    // run inside a move that still needs the flag.
    const bool moving = std::exchange(syncing_, true);
    model_->rebuild();
    // Hidden columns follow GridColumn::visible again after each rebuild, since the columns
    // themselves may have been replaced.
    for (int i = 0; i < model_->columnCount(); ++i) {
        const GridColumn *c = model_->columnAt(i);
        view_->setColumnHidden(i, c && !c->visible);
    }
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->isGroupRow(r))
            view_->setSpan(r, 0, 1, model_->columnCount());
    syncing_ = moving;
    // A held source (a document being saved) is shown once, when the hold ends.
    if (held()) {
        shownDue_ = true;
        return;
    }
    showRows();
}

bool DataGrid::held() const {
    return link_.Source() && link_.Source()->Held();
}

// The cursor is placed first, because keepCurrentShown judges by it. Columns are sized before the
// footer and bands, whose labels are laid out from the column positions.
void DataGrid::showRows() {
    shownDue_ = footerDue_ = false;
    syncCurrentFromDataSet();
    keepCurrentShown();
    sizeColumns();
    updateFooter();
    updateBands();
    updateFilterBar();
}

void DataGrid::sizeColumns() {
    if (autoWidth_)
        return;
    QHeaderView *h = view_->horizontalHeader();
    const QFontMetrics cells = view_->fontMetrics();
    // A date as the cells show it, with the room of the date editor's button.
    const int dateWidth = cells.horizontalAdvance(QStringLiteral("00/00/0000")) + 44;
    const auto isName = [](const GridColumn &c) {
        const QString shown = c.lookupList ? c.lookupListFields.section(QLatin1Char(';'), 0, 0) : c.fieldName;
        return shown.contains(QLatin1String("name"), Qt::CaseInsensitive) ||
               c.caption.contains(QLatin1String("name"), Qt::CaseInsensitive);
    };
    std::vector<std::pair<int, int>> widths;  // logical column, width
    QList<int> names;
    int used = 0;
    for (int i = 0; i < model_->columnCount(); ++i) {
        const GridColumn *c = model_->columnAt(i);
        if (view_->isColumnHidden(i))
            continue;
        // The tick column and columns with a width set on purpose keep it, but still use up room,
        // so they count in what is taken.
        if (!c || userSized_.contains(c->fieldName)) {
            used += h->sectionSize(i);
            continue;
        }
        const QString caption = model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // A column starts from its preset or default width and is widened to fit its caption.
        int w = std::max(c->width > 0 ? c->width : h->defaultSectionSize(),
                         h->fontMetrics().horizontalAdvance(caption) + 20);
        if (editorOf(*c, fieldOf(*c)) == ColumnEditor::Date)
            w = std::max(w, dateWidth);
        // Only columns without a preset width whose caption or shown field contains "name" take
        // part in sharing out the free room.
        if (c->width <= 0 && isName(*c))
            names << int(widths.size());
        widths.emplace_back(i, w);
        used += w;
    }
    // The room left over is split evenly among the name columns, and the first one takes the
    // remainder so that no pixel is lost. With 200 to spare and three columns they get 68, 66 and
    // 66. If the columns already fill the view nothing is shared and it scrolls.
    const int spare = view_->viewport()->width() - used;
    if (spare > 0 && !names.isEmpty())
        for (int n = 0; n < names.size(); ++n)
            widths[size_t(names[n])].second +=
                spare / int(names.size()) + (n == 0 ? spare % int(names.size()) : 0);
    // Tells the sectionResized handler that these changes are the grid's own, so the columns are
    // not recorded as sized by the user.
    const bool was = std::exchange(sizingColumns_, true);
    for (const auto &[logical, w] : widths)
        if (h->sectionSize(logical) != w)
            view_->setColumnWidth(logical, w);
    sizingColumns_ = was;
}

// A find text or a header filter that hides the row the dataset stands on moves it to the first row
// shown, so that the row highlighted is the one the dataset is on (Enter in a search takes it). A dataset
// being edited stays where it is.
void DataGrid::keepCurrentShown() {
    DataSet *ds = dataSet();
    if (!ds || !ds->Active() || syncing_ || ds->State() != DataSetState::Browse ||
        !(filterActive() || (findFiltering_ && !findText_.isEmpty())) || model_->rowOfRecNo(ds->RecNo()) >= 0)
        return;
    // syncing_ is off here, so making this row current also moves the dataset to it through
    // syncDataSetFromCurrent. Group headings are passed over.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->recNoAt(r) > 0) {
            view_->setCurrentIndex(model_->index(r, cursorColumn()));
            return;
        }
}

// Gives 0 for no cursor, a group heading and the new line alike, so a result above 0 is a stored
// record.
int DataGrid::currentRecNo() const {
    const QModelIndex cur = view_->currentIndex();
    const int recNo = cur.isValid() ? model_->recNoAt(cur.row()) : 0;
    return recNo > 0 ? recNo : 0;
}

// The column the cursor takes on a row: its own, else the one kept through a rebuild, else the first shown.
int DataGrid::cursorColumn() const {
    int col = view_->currentIndex().column();
    if (col < 0 && keptColumn_ >= 0 && keptColumn_ < model_->columnCount() &&
        !view_->isColumnHidden(keptColumn_))
        col = keptColumn_;
    if (col < 0) {
        QHeaderView *h = view_->horizontalHeader();
        for (int v = 0; v < h->count() && col < 0; ++v)
            if (!view_->isColumnHidden(h->logicalIndex(v)))
                col = h->logicalIndex(v);
    }
    return std::max(col, 0);
}

void DataGrid::onDataEvent(DataEvent event, Field *field) {
    // The mark lasts for one event only. If the next event is not the DataSetChanged that belongs
    // to the dropped line, it is forgotten and later changes are handled in full.
    const bool insertDropped = std::exchange(insertDropped_, false);
    switch (event) {
        case DataEvent::RecordChanged: {
            DataSet *ds = dataSet();
            const int row =
                ds ? model_->rowOfRecNo(ds->State() == DataSetState::Insert ? -1 : ds->RecNo()) : -1;
            if (row >= 0)
                emit model_->dataChanged(model_->index(row, 0),
                                         model_->index(row, model_->columnCount() - 1));
            updateFooter();
            break;
        }
        case DataEvent::Scrolled:
            syncCurrentFromDataSet();
            break;
        case DataEvent::UpdateData:
            // The open editor of the row being posted is written first; a refused value stops the post.
            if (editorOpen() && model_->recNoAt(editorIndex_.row()) == editedRecNo() &&
                !writeEditor(openEditor_)) {
                refusalText_.clear();  // whoever posts shows it
                // refusal_ is set whenever writeEditor returns false, and that must stay so:
                // rethrowing an empty exception pointer is undefined.
                std::rethrow_exception(refusal_);
            }
            break;
        case DataEvent::StateChanged: {
            DataSet *ds = dataSet();
            const bool hasInsertRow = model_->rowOfRecNo(-1) >= 0;
            // Most state changes leave the rows alone. Only a new line that has begun or ended
            // without the rows showing it needs work here.
            if (!ds || (ds->State() == DataSetState::Insert) == hasInsertRow)
                break;
            // A new line given up goes alone: the other lines keep their cells, and the click that
            // gave it up still lands on the cell it was made on.
            if (hasInsertRow && model_->dropInsertRow()) {
                insertDropped_ = true;  // the change the cancel announces next is this one
                syncCurrentFromDataSet();
                updateFooter();
            } else {
                refresh();
            }
            break;
        }
        case DataEvent::DataSetChanged:
            // The new line is already out of the rows, so a repaint is enough as long as the
            // record count is the one the rows were built from.
            if (insertDropped && dataSet() && dataSet()->RecordCount() == model_->recordsAtRebuild_) {
                emit model_->dataChanged(model_->index(0, 0),
                                         model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
                break;
            }
            // A post or an edit that leaves the rows as they are repaints them: a reset in the middle of
            // a click (the line left is posted as the click moves on) would lose the view's place.
            if (!editorOpen() && model_->keepsRows()) {
                syncCurrentFromDataSet();
                keepCurrentShown();
                updateFooter();
                break;
            }
            refresh();
            break;
        default:
            refresh();
            break;
    }
}

// Moves the cursor to the dataset's record and keeps its column. The flag stops the resulting
// currentRowChanged from moving the dataset in turn. If a filter hides the record the cursor stays
// where it is.
void DataGrid::syncCurrentFromDataSet() {
    DataSet *ds = dataSet();
    if (!ds || !ds->Active() || syncing_)
        return;
    const int row = model_->rowOfRecNo(ds->State() == DataSetState::Insert ? -1 : ds->RecNo());
    if (row < 0 || view_->currentIndex().row() == row)
        return;
    syncing_ = true;
    view_->setCurrentIndex(model_->index(row, cursorColumn()));
    syncing_ = false;
}

// The other direction: the user has moved to another row and the dataset follows. Group headings
// and the new line have no record to go to, so the dataset stays put on them.
void DataGrid::syncDataSetFromCurrent() {
    if (syncing_)
        return;
    DataSet *ds = dataSet();
    if (!ds || !ds->Active())
        return;
    const int recNo = model_->recNoAt(view_->currentIndex().row());
    if (recNo <= 0 || recNo == ds->RecNo())
        return;
    // Set while the dataset moves, so that the Scrolled event it sends does not move the cursor
    // again in the middle of the step.
    syncing_ = true;
    try {
        ds->SetRecNo(recNo);
    } catch (const std::exception &e) {
        refuse(std::current_exception(), exceptionText(e));
        showRefusalLater();  // the view is changing its current cell: not now
        // The click that was refused selects its row once it is over: the line kept is selected again.
        QTimer::singleShot(0, this, [this] {
            if (view_->currentIndex().isValid())
                view_->selectionModel()->select(
                    view_->currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        });
    }
    syncing_ = false;
    // The dataset has the last word. If it refused to leave its record, or ended on another one,
    // the cursor goes to where the dataset really stands.
    syncCurrentFromDataSet();
}

// ---- the cell editor's one road to its field ----------------------------------------------------------

bool DataGrid::commitCellEditor() {
    // Writes the open cell and leaves its editor open; with no editor open there is nothing to
    // write and it succeeds. On false the refusal has already been shown, so the caller should
    // just stop.
    if (!editorOpen())
        return true;
    if (writeEditor(openEditor_))
        return true;
    showRefusal();
    return false;
}

// A closed editor is hidden at once but deleted only later, so a pointer that is not null does not
// prove that the cell is still being edited.
bool DataGrid::editorOpen() const {
    return openEditor_ && !openEditor_->isHidden() && editorIndex_.isValid();
}

// Uses the numbering of recNoAt, with -1 for the new line, so that the two can be compared
// directly. 0 means no open dataset.
int DataGrid::editedRecNo() const {
    DataSet *ds = dataSet();
    if (!ds || !ds->Active())
        return 0;
    return ds->State() == DataSetState::Insert ? -1 : ds->RecNo();
}

bool DataGrid::writeEditor(QWidget *editor) {
    // One write at a time: a post, a move or a focus change that the write itself sets off finds the
    // cell being written and leaves it alone.
    if (writing_ || !editor || editor != openEditor_ || !editorIndex_.isValid())
        return true;
    auto *delegate = static_cast<GridDelegate *>(view_->itemDelegate());
    // A plain copy is taken because the write may close the editor, which clears editorIndex_.
    const QModelIndex index = editorIndex_;
    QString refused;
    const QVariant value = delegate->valueOf(editor, index, &refused);
    if (!refused.isEmpty()) {
        // Wrapped in an exception although none was thrown, so that a post in progress can rethrow
        // this refusal like one made by the field.
        refuse(std::make_exception_ptr(std::runtime_error(refused.toStdString())), refused);
        return false;
    }
    if (GridDelegate::unchanged(editor, value))
        return true;
    // From here until setData returns, events set off by the write find writing_ on: writeEditor
    // returns at once for them and the delegate leaves the editor open. setData catches the
    // field's standard exceptions, so the flag is taken off again after a refusal.
    writing_ = true;
    refusal_ = nullptr;
    refusalText_.clear();
    const bool written = model_->setData(index, value, Qt::EditRole);
    writing_ = false;
    // An editor that is still open now starts from the value written, so leaving it writes nothing
    // more.
    if (written && editor == openEditor_)
        editor->setProperty("gridStartValue", value);
    return !refusal_;
}

// Keeps the exception for a caller that must rethrow it and the text for the message. showRefusal
// clears only the text, so the exception stays until the next write clears it or the next refusal
// replaces it.
void DataGrid::refuse(std::exception_ptr error, const QString &text) {
    refusal_ = error;
    refusalText_ = text;
}

void DataGrid::showRefusal() {
    if (showingRefusal_ || refusalText_.isEmpty())
        return;
    // The text is taken and cleared before it is reported, so that a second request made meanwhile
    // does not show the same message again.
    const QString text = refusalText_;
    refusalText_.clear();
    // Grid and editor are held by guarded pointers, as either may be gone by the time
    // reportUiError returns.
    const QPointer<DataGrid> self = this;
    const QPointer<QWidget> editor = editorOpen() ? openEditor_.data() : nullptr;
    showingRefusal_ = true;
    reportUiError(text);
    if (!self)
        return;
    showingRefusal_ = false;
    // Back to what was typed, to mend it or leave it with Escape.
    if (editor && editor == openEditor_ && !editor->isHidden()) {
        editor->setFocus();
        if (auto *l = qobject_cast<QLineEdit *>(editor.data()))
            l->selectAll();
    }
}

void DataGrid::showRefusalLater() {
    if (refusalText_.isEmpty() || refusalQueued_)
        return;
    // At most one showing is queued. If the text is cleared before the timer fires, as a post does
    // when its caller reports the error, nothing is shown.
    refusalQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refusalQueued_ = false;
        showRefusal();
    });
}

// ---- text of cells ---------------------------------------------------------------------------------------

QString DataGrid::cellText(int recNo, const QString &fieldName) const {
    // Text by field name alone. Where two columns stand over one field the settings of the last
    // one apply, so code that already holds the column calls columnText directly.
    const GridColumn *c = nullptr;
    for (const GridColumn &col : columns_)
        if (col.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            c = &col;
    return columnText(dataSet(), recNo, fieldName, c);
}

// The text of a cell of the column `c` (null: the field's own format): two columns over one field, such
// as a product's code and its description, each show their own lookup field.
static QString columnText(DataSet *ds, int recNo, const QString &fieldName, const GridColumn *c) {
    if (!ds || !ds->Active())
        return {};
    Field *f = ds->FindField(fieldName);
    if (!f)
        return {};
    const QVariant v = GridRow(*ds, recNo).value(f->FieldName());
    if (!v.isValid() || v.isNull())
        return {};
    // The stored key is looked up in the list and the first listed field shown; with none listed
    // the key field itself is. This takes lookupList, even for a column that is edited from
    // another list.
    if (c && c->lookupList && c->lookupList->Active()) {
        const QStringList shown = SplitFieldNames(c->lookupListFields);
        const QVariant text =
            c->lookupList->Lookup(c->lookupKeyField, v, shown.isEmpty() ? c->lookupKeyField : shown.first());
        return text.toString();
    }
    // The column's format goes before the field's own. Only number, date and time fields use it.
    const QString format = c && !c->displayFormat.isEmpty() ? c->displayFormat : f->DisplayFormat();
    switch (f->DataType()) {
        case FieldType::Float:
        case FieldType::Numeric:
        case FieldType::Currency:
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::LargeInt:
            if (!format.isEmpty())
                return FormatFloat(format, toDouble(v));
            return f->TextOf(v);  // a stock of 100000 is "100000", not the variant's "1e+05"
        case FieldType::Date:
        case FieldType::DateTime: {
            // A date column of a timestamp field (a cheque's date) shows the date its editor takes.
            const FieldType shown = c && c->editor == ColumnEditor::Date ? FieldType::Date : f->DataType();
            return FormatDateTime(format.isEmpty() ? DefaultDisplayFormat(shown) : format, v.toDateTime());
        }
        case FieldType::Time:
            // FormatDateTime takes a date and a time together, so a bare time is joined to a fixed
            // date.
            return FormatDateTime(format.isEmpty() ? DefaultDisplayFormat(f->DataType()) : format,
                                  QDateTime(QDate(1899, 12, 30), v.toTime()));
        case FieldType::Boolean:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case FieldType::Blob:
            return QStringLiteral("(BLOB)");
        default:
            return v.toString();
    }
}

// ---- footer and group summaries ----------------------------------------------------------------------

QVariant DataGrid::summarize(SummaryKind kind, const QList<QVariant> &values) {
    // Nulls are set aside first, so Count is the number of filled cells and they do not pull an
    // average down. The values 10, null and 20 give Count 2, Sum 30 and Average 15. With no values
    // Count and Sum are 0, while Average, Min and Max are invalid and show as nothing.
    QList<QVariant> present;
    for (const QVariant &v : values)
        if (v.isValid() && !v.isNull())
            present << v;
    switch (kind) {
        case SummaryKind::Count:
            return qint64(present.size());
        case SummaryKind::Sum:
        case SummaryKind::Average: {
            // summed in the currency type's fixed point when the values are currency, else as doubles
            double sum = 0;
            for (const QVariant &v : present) sum += toDouble(v);
            if (kind == SummaryKind::Average)
                return present.isEmpty() ? QVariant() : QVariant(sum / double(present.size()));
            return sum;
        }
        case SummaryKind::Min:
        case SummaryKind::Max: {
            QVariant best;
            for (const QVariant &v : present)
                if (!best.isValid() ||
                    (kind == SummaryKind::Min ? compareValues(v, best) < 0 : compareValues(v, best) > 0))
                    best = v;
            return best;
        }
        default:
            return {};
    }
}

QList<QVariant> DataGrid::valuesOf(const QString &fieldName, const QList<int> &recNos) const {
    QList<QVariant> out;
    DataSet *ds = dataSet();
    if (!ds)
        return out;
    for (int r : recNos) out << GridRow(*ds, r).value(fieldName);
    return out;
}

// Turns a summary into text by the type of its value. With no format a number gets two decimals,
// so 12.5 shows as "12.50", and a count stays a whole number. An invalid value, such as the
// average of nothing, gives an empty text.
QString DataGrid::formatSummary(const QVariant &value, const QString &format, SummaryKind kind) const {
    if (!value.isValid())
        return {};
    if (kind == SummaryKind::Count)
        return format.isEmpty() ? value.toString() : FormatFloat(format, value.toDouble());
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return FormatDateTime(format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : format, value.toDateTime());
    return format.isEmpty() ? QString::number(toDouble(value), 'f', 2) : FormatFloat(format, toDouble(value));
}

// The summary's own format comes first, then the column's, then that of a numeric field. A count
// uses only its own: the format of an amount does not suit a number of rows.
QString DataGrid::summaryFormat(const GridColumn &column, const QString &own, SummaryKind kind) const {
    if (!own.isEmpty() || kind == SummaryKind::Count || kind == SummaryKind::None)
        return own;
    if (!column.displayFormat.isEmpty())
        return column.displayFormat;
    const Field *f = fieldOf(column);
    return f && IsNumericType(f->DataType()) ? f->DisplayFormat() : QString();
}

// Summed over the records shown, so the footer follows the filters, plus the new line while it is
// being typed. With footerField set the figures come from another field than the one the column
// shows.
QVariant DataGrid::footerValue(const QString &fieldName) const {
    for (const GridColumn &c : columns_)
        if (c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) {
            QList<int> recs = model_->dataRecNos();
            if (model_->rowOfRecNo(-1) >= 0)
                recs << -1;
            return summarize(c.footerSummary,
                             valuesOf(c.footerField.isEmpty() ? c.fieldName : c.footerField, recs));
        }
    return {};
}

QString DataGrid::footerText(const QString &fieldName) const {
    for (const GridColumn &c : columns_)
        if (c.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return formatSummary(footerValue(fieldName), summaryFormat(c, c.footerFormat, c.footerSummary),
                                 c.footerSummary);
    return {};
}

void DataGrid::setFooterVisible(bool on) {
    footer_->setVisible(on);
    updateFooter();
}

bool DataGrid::footerVisible() const {
    return !footer_->isHidden();
}

// The labels are kept and moved, and only made where a summed column is new: a refresh while the screen
// is being destroyed (its sources going first) makes no widget under a window half gone.
void DataGrid::updateFooter() {
    // isHidden tells whether the footer was switched off, not whether the window is on screen, so
    // the labels are ready before the window is first shown.
    if (footer_->isHidden())
        return;
    if (held()) {  // summed once, when the hold ends
        footerDue_ = true;
        return;
    }
    footerDue_ = false;
    QHeaderView *h = view_->horizontalHeader();
    const int offset = view_->verticalHeader()->width() + view_->frameWidth();
    int n = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const GridColumn &c = columns_[i];
        if (c.footerSummary == SummaryKind::None || !c.visible)
            continue;
        QLabel *l = keptLabel(footerLabels_, n++, footer_, Qt::AlignRight | Qt::AlignVCenter);
        const int logical = int(i) + (model_->hasSelectionColumn() ? 1 : 0);
        // Named after its field, so that the label of a column can be found among the footer's
        // children.
        l->setObjectName(QStringLiteral("footer_") + c.fieldName);
        l->setText(footerText(c.fieldName));
        l->setGeometry(offset + h->sectionViewportPosition(logical), 0, h->sectionSize(logical),
                       footer_->height());
        l->show();
    }
    while (footerLabels_.size() > n) delete footerLabels_.takeLast();
}

QString DataGrid::groupSummaryText(int row) const {
    if (!model_->isGroupRow(row))
        return {};
    const int level = model_->entries_[size_t(row)].level;
    QList<int> recs;
    // A group runs until the next heading of the same or an outer level; headings further in do
    // not end it. For France at level 0 with Paris and Lyon at level 1 both cities are summed,
    // while the summary of Paris stops at Lyon. The new line is not counted.
    for (size_t i = size_t(row) + 1; i < model_->entries_.size(); ++i) {
        const auto &e = model_->entries_[i];
        if (e.recNo == 0 && e.level <= level)
            break;
        if (e.recNo > 0)
            recs << e.recNo;
    }
    QStringList parts;
    for (const GridColumn &c : columns_) {
        if (c.groupSummary == SummaryKind::None)
            continue;
        QString caption = c.caption;
        if (caption.isEmpty())
            if (Field *f = fieldOf(c))
                caption = f->DisplayLabel();
        parts << caption + QStringLiteral(": ") +
                     formatSummary(summarize(c.groupSummary, valuesOf(c.fieldName, recs)),
                                   summaryFormat(c, c.groupFormat, c.groupSummary), c.groupSummary);
    }
    return parts.join(QStringLiteral("  "));
}

// ---- find panel and incremental search ----------------------------------------------------------------

void DataGrid::setFindPanelVisible(bool on) {
    findPanel_->setVisible(on);
}

void DataGrid::setFindText(const QString &text) {
    // findTyped_ marks a text that the grid itself put in the box as the start of typing. Any
    // other text ends that.
    if (text != findTyped_)
        findTyped_.clear();
    if (findEdit_->text() != text) {
        findEdit_->setText(text);  // comes back here through textChanged
        return;
    }
    if (findText_ == text)
        return;
    findText_ = text;
    // With filtering on, the rows are cut down first, so the search for the exact row below runs
    // over the rows that remain. Without it all the rows stay and the cursor goes to the first one
    // that contains the text.
    if (findFiltering_)
        refresh();
    // The row that has the text as a whole (its code before its other columns) is the one found, before
    // the first row that contains it.
    const int exact = exactFindRow();
    if (exact >= 0) {
        view_->setCurrentIndex(model_->index(exact, cursorColumn()));
    } else if (!findFiltering_ && !text.isEmpty()) {
        for (int r = 0; r < model_->rowCount(); ++r) {
            const int recNo = model_->recNoAt(r);
            if (recNo > 0 && rowMatchesFind(recNo)) {
                view_->setCurrentIndex(model_->index(r, std::max(view_->currentIndex().column(), 0)));
                break;
            }
        }
    }
    updateFilterBar();
    emit filterChanged();
}

QString DataGrid::findText() const {
    return findText_;
}

void DataGrid::setFindFiltering(bool on) {
    if (findFiltering_ == on)
        return;
    findFiltering_ = on;
    refresh();
}

void DataGrid::setFindExtendedSyntax(bool on) {
    findExtended_ = on;
    if (!findText_.isEmpty())
        refresh();
}

void DataGrid::setFindColumns(const QStringList &fieldNames) {
    // An empty list means all visible columns. A column named here but hidden is still not
    // searched.
    findColumns_ = fieldNames;
    if (!findText_.isEmpty())
        refresh();
}

void DataGrid::focusFindPanel() {
    findPanel_->show();
    findEdit_->setFocus();
    // A text left from an earlier search is selected, so typing replaces it. A text the user has
    // just begun is not: the cursor goes behind it and typing carries on.
    if (findTyped_.isEmpty())
        findEdit_->selectAll();
    else
        findEdit_->end(false);
}

void DataGrid::startFindWithTyped(const QString &text) {
    // setFindText clears findTyped_ for any text that differs from it, so the mark can be set only
    // after that call.
    setFindText(text);
    findTyped_ = text;
    findEdit_->end(false);
}

bool DataGrid::textMatches(const QString &cell, const QString &pattern) const {
    // Without a star the pattern is simply looked for anywhere in the cell, ignoring case.
    if (!pattern.contains(QLatin1Char('*')))
        return cell.contains(pattern, Qt::CaseInsensitive);
    QString rx;
    // Each star stands for any run of characters and everything else is taken literally. "ab*cd"
    // becomes "ab.*cd" once the last ".*" is chopped off. The expression is not anchored, so it
    // also finds "xabYcdz".
    for (const QString &part : pattern.split(QLatin1Char('*')))
        rx += QRegularExpression::escape(part) + QStringLiteral(".*");
    rx.chop(2);
    return QRegularExpression(rx, QRegularExpression::CaseInsensitiveOption).match(cell).hasMatch();
}

int DataGrid::exactFindRow() const {
    const QString t = findText_.trimmed();
    if (t.isEmpty() || findExtended_)
        return -1;
    QStringList fields;
    for (const GridColumn &c : columns_)
        if (c.visible && (findColumns_.isEmpty() || findColumns_.contains(c.fieldName, Qt::CaseInsensitive)))
            fields << c.fieldName;
    // The outer loop goes over the columns, so a full match in the first column beats one in a
    // later column even if that one is higher up.
    for (const QString &field : fields)
        for (int r = 0; r < model_->rowCount(); ++r)
            if (const int recNo = model_->recNoAt(r);
                recNo > 0 && cellText(recNo, field).trimmed().compare(t, Qt::CaseInsensitive) == 0)
                return r;
    return -1;
}

bool DataGrid::rowMatchesFind(int recNo) const {
    if (findText_.isEmpty())
        return true;
    QStringList cells;
    // Hidden columns are not searched: a row found by a text the user cannot see would look like a
    // mistake.
    for (const GridColumn &c : columns_) {
        if (!c.visible)
            continue;
        if (!findColumns_.isEmpty() && !findColumns_.contains(c.fieldName, Qt::CaseInsensitive))
            continue;
        cells << columnText(dataSet(), recNo, c.fieldName, &c);
    }
    const auto anyCell = [&](const QString &pattern) {
        return std::any_of(cells.begin(), cells.end(),
                           [&](const QString &cell) { return textMatches(cell, pattern); });
    };
    if (!findExtended_)
        return anyCell(findText_);
    // In the extended syntax each term must be in some cell, not all in the same one, and a term
    // with a leading minus must be in none. The terms "pear" and "-green" keep a row with Pear and
    // Red and drop one with Pear and Green. A lone "-" is searched for as it is.
    for (const QString &term : FindTerms(findText_)) {
        if (term.startsWith(QLatin1Char('-')) && term.size() > 1) {
            if (anyCell(term.mid(1)))
                return false;
        } else if (!anyCell(term)) {
            return false;
        }
    }
    return true;
}

bool DataGrid::incrementalSearch(const QString &text) {
    const QModelIndex cur = view_->currentIndex();
    // The search runs in the cursor's column. On the tick column, or with no cursor, it takes the
    // first visible one.
    const GridColumn *c = model_->columnAt(cur.isValid() ? cur.column() : -1);
    if (!c) {
        for (const GridColumn &col : columns_)
            if (col.visible) {
                c = &col;
                break;
            }
    }
    if (!c)
        return false;
    const int column = model_->columnOfField(c->fieldName);
    const int start = std::max(cur.row(), 0);
    // Begins at the current row itself and wraps around, so a longer text may keep the row a
    // shorter one found. With five rows and the cursor on row 3 the order is 3, 4, 0, 1, 2. A
    // table without rows skips the loop, and with it the division by zero.
    for (int k = 0; k < model_->rowCount(); ++k) {
        const int r = (start + k) % model_->rowCount();
        const int recNo = model_->recNoAt(r);
        if (recNo > 0 &&
            columnText(dataSet(), recNo, c->fieldName, c).startsWith(text, Qt::CaseInsensitive)) {
            view_->setCurrentIndex(model_->index(r, column));
            return true;
        }
    }
    return false;
}

// ---- header filters --------------------------------------------------------------------------------------

void DataGrid::setColumnFilter(const QString &fieldName, const QStringList &values) {
    // Filters are stored under the upper-case field name, so that a name in any spelling finds
    // them. An empty list removes the filter instead of storing one that nothing could pass.
    if (values.isEmpty())
        columnFilters_.remove(fieldName.toUpper());
    else
        columnFilters_[fieldName.toUpper()] = values;
    refresh();
    emit filterChanged();
}

QStringList DataGrid::columnFilter(const QString &fieldName) const {
    return columnFilters_.value(fieldName.toUpper());
}

QStringList DataGrid::distinctValues(const QString &fieldName) const {
    QStringList out;
    DataSet *ds = dataSet();
    if (!ds || !ds->Active())
        return out;
    // Goes over all the records, not just those shown, so the menu still offers the values that
    // the present filter hides.
    for (int r = 1; r <= ds->RecordCount(); ++r) {
        const QString t = cellText(r, fieldName);
        if (!out.contains(t))
            out << t;
    }
    std::sort(out.begin(), out.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return out;
}

void DataGrid::clearFilters() {
    columnFilters_.clear();
    findText_.clear();
    // With signals on, clearing the box would call setFindText, which would refresh and emit
    // filterChanged a first time before the calls below do so again.
    findEdit_->blockSignals(true);
    findEdit_->clear();
    findEdit_->blockSignals(false);
    refresh();
    emit filterChanged();
}

// Looks at the header filters only. A find text hides rows too, but keepCurrentShown asks for that
// separately and the filter bar does not describe it.
bool DataGrid::filterActive() const {
    for (auto it = columnFilters_.cbegin(); it != columnFilters_.cend(); ++it)
        if (!it.value().isEmpty())
            return true;
    return false;
}

QString DataGrid::filterDescription() const {
    QStringList parts;
    // A single value reads "City = Paris", several read "Size in (S, M)", and the columns are
    // joined by "and". A filter on a field without a column is not mentioned.
    for (const GridColumn &c : columns_) {
        const QStringList v = columnFilter(c.fieldName);
        if (v.isEmpty())
            continue;
        QString caption = c.caption.isEmpty() ? c.fieldName : c.caption;
        parts << (v.size() == 1
                      ? caption + QStringLiteral(" = ") + v.first()
                      : caption + QStringLiteral(" in (") + v.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return parts.join(QStringLiteral(" and "));
}

void DataGrid::updateFilterBar() {
    filterBar_->setVisible(filterActive());
    filterLabel_->setText(filterDescription());
}

void DataGrid::showHeaderFilterMenu(int section) {
    const GridColumn *c = model_->columnAt(section);
    if (!c || !headerFilters_)
        return;
    // Copied, because the open menu lets other events run, and these could change the columns the
    // pointer goes into.
    const QString field = c->fieldName;
    QStringList current = columnFilter(field);
    QMenu menu(this);
    QAction *all = menu.addAction(QStringLiteral("(All)"));
    menu.addSeparator();
    for (const QString &v : distinctValues(field)) {
        QAction *a = menu.addAction(v.isEmpty() ? QStringLiteral("(Blanks)") : v);
        // The cell's own text travels as the action's data, because an empty one is shown as
        // "(Blanks)" and the caption could not be used as a filter value.
        a->setData(v);
        a->setCheckable(true);
        a->setChecked(current.contains(v));
    }
    QAction *chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return;
    if (chosen == all) {
        setColumnFilter(field, {});
        return;
    }
    const QString v = chosen->data().toString();
    // The action has already changed its tick when exec returns, so isChecked is the state the
    // user wants now. Taking the last value off leaves an empty list, which removes the column's
    // filter.
    if (chosen->isChecked()) {
        if (!current.contains(v))
            current << v;
    } else {
        current.removeAll(v);
    }
    setColumnFilter(field, current);
}

// ---- sorting and grouping ----------------------------------------------------------------------------

void DataGrid::setSortColumn(const QString &fieldName, Qt::SortOrder order) {
    sortField_ = fieldName;
    sortOrder_ = order;
    refresh();
}

void DataGrid::clearSorting() {
    sortField_.clear();
    refresh();
}

void DataGrid::setSortingAllowed(bool on) {
    sortingAllowed_ = on;
}

void DataGrid::setGroupBy(const QStringList &fieldNames) {
    groupBy_ = fieldNames;
    // Spans belong to row numbers. Left in place they would stretch ordinary records across the
    // table where a heading used to be.
    view_->clearSpans();
    refresh();
}

// ---- selection column -------------------------------------------------------------------------------------

void DataGrid::setSelectionColumn(bool on) {
    if (selectionColumn_ == on)
        return;
    // Switching the column on or off shifts the model's column numbers by one, so the rows are
    // rebuilt. All ticks are dropped either way.
    selectionColumn_ = on;
    checked_.clear();
    refresh();
    // Possible only after the refresh, when the model has the tick column as column 0.
    if (on)
        view_->setColumnWidth(0, 30);
}

// What a tick is remembered by. With a key field it is the record's key value, so ticks stay with
// their records when record numbers change, and records with the same key share one tick.
// Otherwise it is the record number, "#3" for record 3, which holds only as long as the numbers
// do.
QString DataGrid::rowKey(int recNo) const {
    DataSet *ds = dataSet();
    if (ds && !keyField_.isEmpty())
        if (ds->FindField(keyField_))
            return GridRow(*ds, recNo).value(keyField_).toString();
    return QStringLiteral("#") + QString::number(recNo);
}

void DataGrid::setRowChecked(int recNo, bool on) {
    // The new line and the group headings cannot be ticked.
    if (recNo <= 0)
        return;
    const QString key = rowKey(recNo);
    if (on)
        checked_.insert(key);
    else
        checked_.remove(key);
    const int row = model_->rowOfRecNo(recNo);
    if (row >= 0 && selectionColumn_)
        emit model_->dataChanged(model_->index(row, 0), model_->index(row, 0));
    // The header's own box depends on all the ticks, so it is redrawn with each change.
    emit model_->headerDataChanged(Qt::Horizontal, 0, 0);
    emit checkedChanged();
}

bool DataGrid::rowChecked(int recNo) const {
    return recNo > 0 && checked_.contains(rowKey(recNo));
}

void DataGrid::setAllChecked(bool on) {
    // Only the records shown are changed. Ticks on records that a filter hides stay as they were.
    for (int r : model_->dataRecNos()) {
        if (on)
            checked_.insert(rowKey(r));
        else
            checked_.remove(rowKey(r));
    }
    if (model_->rowCount() > 0)
        emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, 0));
    emit model_->headerDataChanged(Qt::Horizontal, 0, 0);
    emit checkedChanged();
}

QList<int> DataGrid::checkedRecNos() const {
    QList<int> out;
    // In the order of the rows, and limited to the records shown: a ticked record that a filter
    // hides is left out until it shows again.
    for (int r : model_->dataRecNos())
        if (rowChecked(r))
            out << r;
    return out;
}

QList<int> DataGrid::selectedRecNos() const {
    // With the tick column on, the ticks are the selection and the highlighted rows do not matter.
    // Without it the highlighted rows count, in which case the new line comes back as -1.
    if (selectionColumn_)
        return checkedRecNos();
    QList<int> out;
    for (const QModelIndex &i : view_->selectionModel()->selectedRows()) {
        const int r = model_->recNoAt(i.row());
        out << r;  // 0 for a group row
    }
    return out;
}

void DataGrid::setMultiSelect(bool on) {
    view_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void DataGrid::clearSelection() {
    view_->clearSelection();
    if (!checked_.isEmpty())
        setAllChecked(false);
}

void DataGrid::addRowStyle(const RowStyle &style) {
    rowStyles_.push_back(style);
    view_->viewport()->update();
}

void DataGrid::clearRowStyles() {
    rowStyles_.clear();
    view_->viewport()->update();
}

// ---- keys ----------------------------------------------------------------------------------------------

void DataGrid::moveToNextCell() {
    QModelIndex cur = view_->currentIndex();
    if (!cur.isValid()) {
        focusFirstCellOfCurrentRow();
        return;
    }
    QHeaderView *h = view_->horizontalHeader();
    // Enter stops only where something can be typed.
    const auto usable = [&](int logical) {
        const GridColumn *c = model_->columnAt(logical);
        return c && c->visible && !c->readOnly;
    };
    // Goes by the order on the screen, not the column numbers, so Enter follows columns that the
    // user has dragged about.
    for (int v = h->visualIndex(cur.column()) + 1; v < h->count(); ++v)
        if (usable(h->logicalIndex(v))) {
            view_->setCurrentIndex(model_->index(cur.row(), h->logicalIndex(v)));
            return;
        }
    // The cell the next line starts in: the first one in screen order that can be typed into.
    int first = -1;
    for (int v = 0; v < h->count() && first < 0; ++v)
        if (usable(h->logicalIndex(v)))
            first = h->logicalIndex(v);
    int row = cur.row() + 1;
    while (row < model_->rowCount() && model_->isGroupRow(row)) ++row;
    if (row < model_->rowCount()) {
        view_->setCurrentIndex(model_->index(row, first));
        return;
    }
    DataSet *ds = dataSet();
    // Past the last row a new line is started, if the grid takes them. If the dataset refuses, the
    // message is shown at once and the cursor stays.
    if (ds && appendAllowed_ && editable_ && !ds->ReadOnly()) {
        try {
            ds->Append();
        } catch (const std::exception &e) {
            refuse(std::current_exception(), exceptionText(e));
            showRefusal();
            return;
        }
        // The new line has the number -1 in the rows, whatever record number the dataset gives it.
        const int newRow = model_->rowOfRecNo(-1);
        if (newRow >= 0)
            view_->setCurrentIndex(model_->index(newRow, first));
    }
}

// Keyed into an empty grid that takes new lines, the first line starts at once, so typing goes into it.
void DataGrid::startFirstLine(Qt::FocusReason reason) {
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
        return;
    DataSet *ds = dataSet();
    // Only an open, empty dataset at rest gets a line this way; one that is already inserting
    // would be asked for a second.
    if (!ds || !ds->Active() || !ds->IsEmpty() || ds->State() != DataSetState::Browse || !appendAllowed_ ||
        !editable_ || ds->ReadOnly())
        return;
    try {
        ds->Append();
    } catch (const std::exception &e) {
        refuse(std::current_exception(), exceptionText(e));
        showRefusalLater();  // inside the focus change: not now
        return;
    }
    focusFirstCellOfCurrentRow();
}

// Takes the keys that reach the view itself and, through eventFilter, the Tab that ends a cell.
// True means the key is used up; false leaves it to the view, which moves the cursor or opens an
// editor. The order counts: the screen's hook comes first, and the space bar is handled before the
// typed search.
bool DataGrid::handleKey(QKeyEvent *event) {
    if (onKeyDown && onKeyDown(event))
        return true;
    const int key = event->key();
    if (key == Qt::Key_F4 && event->modifiers() == Qt::NoModifier) {
        // F4 on a cell picked from a list opens the list
        const QModelIndex cur = view_->currentIndex();
        const GridColumn *c = model_->columnAt(cur.column());
        if (c && editorOf(*c, fieldOf(*c)) == ColumnEditor::Lookup &&
            (model_->flags(cur) & Qt::ItemIsEditable)) {
            view_->edit(cur);
            if (auto *cb = qobject_cast<QComboBox *>(openEditor_.data()))
                cb->showPopup();
            return true;
        }
    }
    // While a typed search is running, with text and less than 1.5 seconds since the last key, a
    // space belongs to the search: in "new york" it must not tick the row.
    if (key == Qt::Key_Space && selectionColumn_ && event->modifiers() == Qt::NoModifier &&
        (!incremental_ || incrementalText_.isEmpty() ||
         QDateTime::currentMSecsSinceEpoch() - incrementalStamp_ > 1500)) {
        // The space bar ticks the row the keyboard is on, or takes its tick off, as a click on its box.
        const QModelIndex cur = view_->currentIndex();
        const int recNo = cur.isValid() ? model_->recNoAt(cur.row()) : 0;
        // On an editable cell the space bar starts typing, so there it ticks nothing; on the tick
        // column it does.
        if (recNo > 0 && (cur.column() == 0 || !(model_->flags(cur) & Qt::ItemIsEditable))) {
            setRowChecked(recNo, !rowChecked(recNo));
            return true;
        }
    }
    // The key counts as used whether or not the parent does anything with it, so the view does not
    // act on it as well.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // function keys belong to the screen
        if (QWidget *p = parentWidget())
            QCoreApplication::sendEvent(p, event);
        return true;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Tab turns the pages of the page control the grid stands on, as from any other field there
        for (QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (auto *pages = qobject_cast<QTabWidget *>(p)) {
                QCoreApplication::sendEvent(pages, event);
                return true;
            }
    }
    // Tab leaves the grid instead of going to the next cell, which is what Enter does. Ctrl+Tab in
    // a grid that stands on no page control ends up here too. Qt reports Shift+Tab as Backtab,
    // which goes backwards.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const bool forward = key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        emit tabOut(forward);
        if (QWidget *w = NextFocusTarget(this, FocusRootOf(this), forward, FocusStep::Tab))
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && enterMoves_) {
        moveToNextCell();
        return true;
    }
    if (key == Qt::Key_Down && appendAllowed_ && editable_) {
        const int row = view_->currentIndex().row();
        if (row == model_->rowCount() - 1 && model_->recNoAt(row) != -1) {
            moveToNextCell();  // walks off the last cell: appends
            return true;
        }
    }
    if (incremental_ && !event->text().isEmpty() && event->text().at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        const QModelIndex cur = view_->currentIndex();
        // On an editable cell a letter opens the editor, so the typed search works only on the
        // others.
        if (!(cur.isValid() && (model_->flags(cur) & Qt::ItemIsEditable))) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // A pause of more than 1.5 seconds starts a new search text; quicker keys add to the
            // last one.
            if (now - incrementalStamp_ > 1500)
                incrementalText_.clear();
            incrementalStamp_ = now;
            incrementalText_ += event->text();
            // A letter that leads nowhere is taken off again. After "pa" a mistyped "x" leaves
            // "pa", and the next right letter goes on from there.
            if (!incrementalSearch(incrementalText_))
                incrementalText_.chop(event->text().size());
            return true;
        }
    }
    return false;
}

// Watches the viewport (for its size), the view, the find box, the open cell editor and the popups
// of a look-up cell. Apart from the first two events below only key presses matter. True stops the
// event; false lets the widget have it.
bool DataGrid::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && watched == view_->viewport()) {
        sizeColumns();
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn && watched == view_) {
        startFirstLine(static_cast<QFocusEvent *>(event)->reason());
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    if (watched == findEdit_) {
        // (the box's window taking the focus selected it whole)
        if (!std::exchange(findTyped_, QString()).isEmpty() && findEdit_->selectedText() == findEdit_->text())
            findEdit_->end(false);
        // From the find box Down and Tab go to the rows found, not to the next field of the
        // screen.
        if (ke->key() == Qt::Key_Down || ke->key() == Qt::Key_Tab) {
            view_->setFocus();
            return true;
        }
        // The text has already been applied while it was typed, so Enter only records it, and the
        // key goes on to the box.
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            findMru_.add(findEdit_->text());
        return false;
    }
    if (watched == view_)
        return handleKey(ke);
    const int key = ke->key();
    const bool ending =
        key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
    // The rows of a look-up cell (its list, its suggestions): Enter takes the highlighted row, if any, into
    // the cell and goes on as Enter in the cell does; the list does not take it for a first Enter alone.
    if (auto *cb = qobject_cast<QComboBox *>(openEditor_.data());
        cb && (watched == cb->view() || (cb->completer() && watched == cb->completer()->popup()))) {
        if (!ending)
            return false;
        auto *rows = static_cast<QAbstractItemView *>(watched);
        const QModelIndex picked = rows->currentIndex();
        if (watched == cb->view()) {
            // Makes the box show the entry's full text, which valueOf then finds by its exact
            // match.
            if (picked.isValid())
                cb->setCurrentIndex(picked.row());
            cb->hidePopup();
        } else {
            // The suggestions have rows of their own that do not match the combo's, so the entry
            // is taken by its text and not by its row number.
            if (picked.isValid())
                cb->setEditText(picked.data(cb->completer()->completionRole()).toString());
            cb->completer()->popup()->hide();
        }
        // Handled again as if Enter or Tab had been pressed in the cell editor itself, so the
        // write and the move below are done in one place.
        return eventFilter(cb, event);
    }
    // a cell editor
    auto *editor = qobject_cast<QWidget *>(watched);
    if (!editor)
        return false;
    if (ending) {
        // Writing a value can run code that closes the editor or moves the cursor. The guard shows
        // whether the editor still exists, and the kept index whether the cursor is still on the
        // cell that was written.
        const QPointer<QWidget> guard = editor;
        const QPersistentModelIndex at = view_->currentIndex();
        if (!writeEditor(editor)) {
            // Refused: said once, the editor stays on what was typed and no line is started.
            showRefusal();
            return true;
        }
        // NoHint keeps the view from moving on by itself; the step to the next cell is taken
        // below, once.
        if (guard && guard == openEditor_ && !guard->isHidden())
            emit view_->itemDelegate()->closeEditor(guard, QAbstractItemDelegate::NoHint);
        view_->setFocus();
        // Tab leaves the grid through handleKey, Enter goes to the next cell.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            handleKey(ke);
        } else if (enterMoves_ && view_->currentIndex() == at) {
            moveToNextCell();  // (unless the value written sent the cursor on itself)
        }
        return true;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        // As in handleKey, the screen's hook has the first say; then F4 opens the list, and the
        // other function keys go to the parent.
        if (onKeyDown && onKeyDown(ke))
            return true;
        if (auto *cb = qobject_cast<QComboBox *>(editor);
            cb && key == Qt::Key_F4 && ke->modifiers() == Qt::NoModifier) {
            cb->showPopup();  // the list of a cell picked from one
            return true;
        }
        if (QWidget *p = parentWidget())
            QCoreApplication::sendEvent(p, ke);
        return true;
    }
    return false;
}

// ---- layout ------------------------------------------------------------------------------------------

bool DataGrid::saveLayout(const QString &iniPath, const QString &section) const {
    IniFile ini(iniPath);
    // Emptied first, so that columns which no longer exist leave no old entries behind.
    ini.eraseSection(section);
    QStringList order;
    QHeaderView *h = view_->horizontalHeader();
    // The order on the screen, hidden columns included. The names are joined with commas and split
    // at them again, so a field name must not contain one.
    for (int v = 0; v < h->count(); ++v)
        if (const GridColumn *c = model_->columnAt(h->logicalIndex(v)))
            order << c->fieldName;
    ini.writeString(section, QStringLiteral("ColumnOrder"), order.join(QLatin1Char(',')));
    for (size_t i = 0; i < columns_.size(); ++i) {
        const GridColumn &c = columns_[i];
        const int logical = int(i) + (model_->hasSelectionColumn() ? 1 : 0);
        // A hidden column has a section size of 0, which restoreLayout skips, so such a column
        // comes back with its ordinary width.
        ini.writeString(section, c.fieldName + QStringLiteral(".Width"),
                        QString::number(h->sectionSize(logical)));
        ini.writeString(section, c.fieldName + QStringLiteral(".Visible"),
                        c.visible ? QStringLiteral("1") : QStringLiteral("0"));
    }
    ini.writeString(section, QStringLiteral("SortField"), sortField_);
    ini.writeString(section, QStringLiteral("SortOrder"),
                    sortOrder_ == Qt::AscendingOrder ? QStringLiteral("Asc") : QStringLiteral("Desc"));
    ini.writeString(section, QStringLiteral("GroupBy"), groupBy_.join(QLatin1Char(',')));
    return ini.save();
}

void DataGrid::restoreLayout(const QString &iniPath, const QString &section) {
    IniFile ini(iniPath);
    // Without a saved section the grid keeps the layout it has.
    if (!ini.sections().contains(section, Qt::CaseInsensitive))
        return;
    // Visibility, sorting and grouping are set first and take effect with the one refresh below.
    // Order and widths belong to the header, so they follow once the columns have been rebuilt.
    for (GridColumn &c : columns_) {
        const QString visible = ini.readString(section, c.fieldName + QStringLiteral(".Visible"));
        if (!visible.isEmpty())
            c.visible = visible == QStringLiteral("1");
    }
    sortField_ = ini.readString(section, QStringLiteral("SortField"));
    // A sort or group field that has no column any more is dropped.
    if (!sortField_.isEmpty() && !columnByField(sortField_))
        sortField_.clear();
    sortOrder_ = ini.readString(section, QStringLiteral("SortOrder")) == QStringLiteral("Desc")
                     ? Qt::DescendingOrder
                     : Qt::AscendingOrder;
    QStringList groups;
    for (const QString &g :
         ini.readString(section, QStringLiteral("GroupBy")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (columnByField(g))
            groups << g;
    groupBy_ = groups;
    view_->clearSpans();
    refresh();
    QHeaderView *h = view_->horizontalHeader();
    // Each saved name is moved to the next place from the left, after the tick column. With
    // columns A, B, C and the saved order "C,A,B", C goes to 0, A to 1 and B is already at 2.
    // Columns the saved order does not know end up at the right.
    int target = model_->hasSelectionColumn() ? 1 : 0;
    for (const QString &name :
         ini.readString(section, QStringLiteral("ColumnOrder")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int logical = model_->columnOfField(name);
        if (logical < 0)
            continue;
        h->moveSection(h->visualIndex(logical), target++);
    }
    for (size_t i = 0; i < columns_.size(); ++i) {
        bool ok = false;
        // A missing or unreadable width fails the conversion and leaves the column as it is.
        const int w = ini.readString(section, columns_[i].fieldName + QStringLiteral(".Width")).toInt(&ok);
        if (ok && w > 0)
            view_->setColumnWidth(int(i) + (model_->hasSelectionColumn() ? 1 : 0), w);
    }
    updateFooter();
    updateBands();
}

// ---- export ------------------------------------------------------------------------------------------

namespace {
// A column as the workbook export needs it: the field, the caption without its sort arrow, and the
// grid column, whose pointer is good only while the export runs.
struct ExportColumn {
    QString field;
    QString caption;
    const GridColumn *column;
};
}  // namespace

// Writes the visible columns and the records shown, in the order on the screen: captions in row 0,
// then one row for each record, then the footer. Numbers, dates and booleans go out as real values
// with a format rather than as text, so the sheet can calculate with them.
void DataGrid::exportToXlsx(const QString &path, const QString &sheetName) const {
    DataSet *ds = dataSet();
    XlsxWriter w(path);
    const int sheet = w.addSheet(sheetName);
    QList<ExportColumn> cols;
    for (const QString &f : visibleFieldsInOrder()) {
        const int logical = model_->columnOfField(f);
        cols << ExportColumn{f, model_->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString(),
                             model_->columnAt(logical)};
        cols.back().caption.remove(QStringLiteral(" \u25B2")).remove(QStringLiteral(" \u25BC"));
    }
    XlsxCellStyle bold;
    bold.bold = true;
    for (int c = 0; c < cols.size(); ++c) {
        w.writeString(sheet, 0, c, cols[c].caption, bold);
        const int logical = model_->columnOfField(cols[c].field);
        // Pixels are turned into character widths at seven pixels each, with at least 8: a column
        // 140 pixels wide gets 20, the width of a narrow one becomes 8.
        w.setColumnWidth(sheet, c, std::max(8.0, view_->columnWidth(logical) / 7.0));
    }
    int row = 1;
    for (int recNo : model_->dataRecNos()) {
        for (int c = 0; c < cols.size(); ++c) {
            Field *f = ds ? ds->FindField(cols[c].field) : nullptr;
            if (!f)
                continue;
            const QVariant v = GridRow(*ds, recNo).value(f->FieldName());
            if (!v.isValid() || v.isNull())
                continue;
            XlsxCellStyle style;
            const QString fmt = cols[c].column && !cols[c].column->displayFormat.isEmpty()
                                    ? cols[c].column->displayFormat
                                    : f->DisplayFormat();
            // Tested before the numeric types, because a look-up over a numeric key must show its
            // text and not the key.
            if (cols[c].column && cols[c].column->lookupList)
                w.writeString(sheet, row, c, columnText(ds, recNo, cols[c].field, cols[c].column));
            else if (IsNumericType(f->DataType())) {
                style.numberFormat = fmt;
                w.writeNumber(sheet, row, c, toDouble(v), style);
            } else if (f->DataType() == FieldType::Date || f->DataType() == FieldType::DateTime) {
                style.numberFormat = f->DataType() == FieldType::Date ? QStringLiteral("dd/mm/yyyy")
                                                                      : QStringLiteral("dd/mm/yyyy hh:mm");
                w.writeDateTime(sheet, row, c, v.toDateTime(), style);
            } else if (f->DataType() == FieldType::Boolean)
                w.writeBoolean(sheet, row, c, v.toBool());
            else
                w.writeString(sheet, row, c, columnText(ds, recNo, cols[c].field, cols[c].column));
        }
        ++row;
    }
    // row stands one past the last record here, so the summaries follow the data directly.
    if (footerVisible()) {
        for (int c = 0; c < cols.size(); ++c) {
            if (!cols[c].column || cols[c].column->footerSummary == SummaryKind::None)
                continue;
            const QVariant v = footerValue(cols[c].field);
            if (!v.isValid())
                continue;
            XlsxCellStyle style = bold;
            style.numberFormat =
                summaryFormat(*cols[c].column, cols[c].column->footerFormat, cols[c].column->footerSummary);
            if (v.typeId() == QMetaType::QString)
                w.writeString(sheet, row, c, v.toString(), style);
            else
                w.writeNumber(sheet, row, c, toDouble(v), style);
        }
    }
    w.save();
}

namespace {
void writeTextFile(const QString &path, const QString &content) {
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed export
    // leaves an earlier file as it was. Any failure is thrown with the path and the reason, and
    // the caller has to report it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit())
        throw MolvoUiError(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
}
}  // namespace

void DataGrid::exportToText(const QString &path, QChar separator) const {
    const QStringList fields = visibleFieldsInOrder();
    QStringList lines;
    QStringList header;
    for (const QString &f : fields) {
        QString caption =
            model_->headerData(model_->columnOfField(f), Qt::Horizontal, Qt::DisplayRole).toString();
        header << caption.remove(QStringLiteral(" \u25B2")).remove(QStringLiteral(" \u25BC"));
    }
    lines << header.join(separator);
    // One line for each record, as the grid shows it. Separators and line breaks inside a cell
    // become spaces, since nothing is quoted: with ";" a cell "a;b" is written "a b" and the
    // columns stay in line.
    for (int recNo : model_->dataRecNos()) {
        QStringList cells;
        for (const QString &f : fields)
            cells << cellText(recNo, f)
                         .replace(separator, QLatin1Char(' '))
                         .replace(QLatin1Char('\n'), QLatin1Char(' '));
        lines << cells.join(separator);
    }
    if (footerVisible()) {
        QStringList cells;
        // The footer line is written only if some column has a summary to show; otherwise it would
        // be a row of bare separators.
        bool any = false;
        for (const QString &f : fields) {
            cells << footerText(f);
            any = any || !cells.back().isEmpty();
        }
        if (any)
            lines << cells.join(separator);
    }
    writeTextFile(path, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void DataGrid::exportToHtml(const QString &path) const {
    // All text from the data or the captions is escaped, so a "<" in a cell stays text and does
    // not become markup.
    const QStringList fields = visibleFieldsInOrder();
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n<table border=\"1\">\n<tr>");
    for (const QString &f : fields) {
        QString caption =
            model_->headerData(model_->columnOfField(f), Qt::Horizontal, Qt::DisplayRole).toString();
        caption.remove(QStringLiteral(" \u25B2")).remove(QStringLiteral(" \u25BC"));
        html += QStringLiteral("<th>") + caption.toHtmlEscaped() + QStringLiteral("</th>");
    }
    html += QStringLiteral("</tr>\n");
    for (int recNo : model_->dataRecNos()) {
        html += QStringLiteral("<tr>");
        for (const QString &f : fields)
            html += QStringLiteral("<td>") + cellText(recNo, f).toHtmlEscaped() + QStringLiteral("</td>");
        html += QStringLiteral("</tr>\n");
    }
    if (footerVisible()) {
        html += QStringLiteral("<tr>");
        for (const QString &f : fields)
            html += QStringLiteral("<td><b>") + footerText(f).toHtmlEscaped() + QStringLiteral("</b></td>");
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body></html>\n");
    writeTextFile(path, html);
}

// One "row" element for each record shown, with one child per visible field named by xmlName and
// holding the cell's text. The writer escapes that text. Neither captions nor the footer are
// written.
void DataGrid::exportToXml(const QString &path) const {
    const QStringList fields = visibleFieldsInOrder();
    QString out;
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("rows"));
    for (int recNo : model_->dataRecNos()) {
        x.writeStartElement(QStringLiteral("row"));
        for (const QString &f : fields) x.writeTextElement(xmlName(f), cellText(recNo, f));
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    writeTextFile(path, out);
}

// ---- commands and the field being typed ---------------------------------------------------------------

namespace {

// The caption the screen gives an editor: its form row's label or a label that is its buddy, else the
// field's own label.
QString captionOf(QWidget *editor, const Field *f) {
    // Labels carry an "&" for their shortcut key and often a colon; "&Name:" should read "Name" in
    // a message.
    const auto clean = [](QString t) {
        return t.remove(QLatin1Char('&')).remove(QLatin1Char(':')).trimmed();
    };
    if (QWidget *parent = editor->parentWidget()) {
        for (auto *form : parent->findChildren<QFormLayout *>())
            if (auto *label = qobject_cast<QLabel *>(form->labelForField(editor));
                label && !label->text().isEmpty())
                return clean(label->text());
        for (auto *label : parent->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == editor && !label->text().isEmpty())
                return clean(label->text());
    }
    return f ? f->DisplayLabel() : editor->objectName();
}

// A command given while the keyboard stays in a field (its key, Alt+S, a shortcut; a click on a button
// that takes no focus) finds what the field holds written, as leaving the field writes it. A value the
// field refuses is said, naming the field, and the command is not given.
class CommitBeforeCommand : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        bool command = false;
        if (event->type() == QEvent::Shortcut) {
            // Qt sends the Shortcut event to the button or action the shortcut belongs to, which
            // tells a command from other shortcuts.
            command = qobject_cast<QAbstractButton *>(watched) || qobject_cast<QAction *>(watched);
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto *button = qobject_cast<QAbstractButton *>(watched);
            // A button that takes the focus on a click needs no help here, since the field is
            // written when it loses the focus. Only buttons that leave the focus in the field
            // count as commands.
            command = button && button->isEnabled() && !(button->focusPolicy() & Qt::ClickFocus);
            // (the buttons of an editor or a grid, such as a field's search button, are parts of them)
            for (QWidget *w = button ? button->parentWidget() : nullptr; w && command; w = w->parentWidget())
                command = !dynamic_cast<DataEditor *>(w) && !qobject_cast<DataGrid *>(w);
        }
        // True swallows the event, so the command does not run. The order matters: the field is
        // written only for a real command, and not for one that gives the entry up.
        return command && !givesUpEntry(watched) && !CommitFieldBeingTyped();
    }

private:
    // A command that gives up what is being typed (Undo, Cancel, Close) is never held up by it.
    static bool givesUpEntry(QObject *command) {
        QString caption;
        if (auto *b = qobject_cast<QAbstractButton *>(command))
            caption = b->text();
        else if (auto *a = qobject_cast<QAction *>(command))
            caption = a->text();
        // The whole caption is compared, without its shortcut mark, so "&Cancel" counts and
        // "Cancel order" does not. A new button meant to drop the entry must have one of these
        // words as its caption.
        caption = caption.remove(QLatin1Char('&')).trimmed();
        for (const char *word : {"Undo", "Cancel", "Close", "Exit"})
            if (caption.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
};

void installCommitBeforeCommand() {
    qApp->installEventFilter(new CommitBeforeCommand(qApp));
}

}  // namespace

// Qt calls this when the application object is created, so the filter works on all screens without
// any of them installing it. The application object owns the filter.
Q_COREAPP_STARTUP_FUNCTION(installCommitBeforeCommand)

bool CommitFieldBeingTyped() {
    // Goes from the focused widget outwards to the nearest grid or bound editor. A cell's editor
    // is an ordinary widget inside the grid, so it is the grid that gets to write it. DataEditor
    // is no QObject, hence the dynamic_cast.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<DataGrid *>(w))
            return grid->commitCellEditor();
        if (auto *editor = dynamic_cast<DataEditor *>(w)) {
            try {
                editor->commit();
            } catch (const std::exception &e) {
                // commit() throws what the field refuses. The message names the field as the
                // screen labels it, since the user may be looking at the button and not at the
                // field.
                reportUiError(QStringLiteral("%1: %2").arg(captionOf(w, editor->field()), exceptionText(e)));
                return false;
            }
            return true;
        }
    }
    // The keyboard is in nothing bound to a field, so nothing is waiting to be written and the
    // command may go on.
    return true;
}
