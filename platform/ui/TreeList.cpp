/*
 * Turns the flat rows of a dataset into a tree of items and lets a field editor pick from it.
 * Dataset events arrive through link_: a scroll selects the matching node, while most others
 * rebuild the tree. Every item carries its row's key as text under Qt::UserRole, and selection,
 * paths, texts and entries are all read from there. DBTreeCombo shows a field's key as its node's
 * text, and turns a picked node or a typed text back into a key.
 */
#include "TreeList.h"

#include "UiErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

DataTreeList::DataTreeList(QWidget *parent) : QTreeView(parent), model_(new QStandardItemModel(this)) {
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Scrolling only moves the current node. StateChanged and UpdateData are passed over, and any
    // other event rebuilds the items. syncing_ stops a scroll event that arrives while a selection
    // is being made from starting another.
    link_.onEvent = [this](DataEvent e, Field *) {
        if (e == DataEvent::Scrolled) {
            if (!syncing_)
                if (DataSet *ds = link_.GetDataSet(); ds && ds->Active())
                    if (Field *k = ds->FindField(keyField_)) {
                        syncing_ = true;
                        selectKey(k->Value());
                        syncing_ = false;
                    }
        } else if (e != DataEvent::StateChanged && e != DataEvent::UpdateData) {
            rebuild();
        }
    };
    connect(this, &QTreeView::doubleClicked, this, [this] { emit keyChosen(currentKey()); });
}

DataTreeList::~DataTreeList() {
    // Members are destroyed in reverse order, so the model's field names and parentOf_ go before
    // link_. Detaching first keeps a late event from running the callback on members already gone.
    link_.SetSource(nullptr);
}

void DataTreeList::setDataSource(DataSource *source) {
    link_.SetSource(source);
    rebuild();
}

void DataTreeList::setFields(const QString &keyField, const QString &parentField,
                             const QString &displayFields) {
    keyField_ = keyField;
    parentField_ = parentField;
    displayFields_ = SplitFieldNames(displayFields);
    if (displayFields_.isEmpty())
        displayFields_ << keyField;
    rebuild();
}

// Works in two passes, first making the items of every row and then hanging them together, because
// a child's row may come before its parent's. When the dataset is closed or the key or parent
// field is missing, the tree is left empty and rebuilt() is not emitted.
void DataTreeList::rebuild() {
    // Read before clear(), which drops the current index along with the items.
    const QVariant keep = currentKey();
    model_->clear();
    parentOf_.clear();
    DataSet *ds = link_.GetDataSet();
    if (!ds || !ds->Active() || keyField_.isEmpty())
        return;
    Field *key = ds->FindField(keyField_);
    Field *parent = ds->FindField(parentField_);
    if (!key || !parent)
        return;
    QStringList headers;
    QList<Field *> shown;
    for (const QString &n : displayFields_)
        if (Field *f = ds->FindField(n)) {
            shown << f;
            headers << f->DisplayLabel();
        }
    model_->setHorizontalHeaderLabels(headers);
    QHash<QString, QList<QStandardItem *>> rows;
    QStringList order;
    // Dataset rows are numbered from 1. Keys are compared as text, so an integer parent 7 matches
    // a key stored as "7".
    for (int r = 1; r <= ds->RecordCount(); ++r) {
        const QString k = ds->ValueAt(r, *key).toString();
        QList<QStandardItem *> items;
        for (Field *f : shown) {
            auto *item = new QStandardItem(ds->ValueAt(r, *f).toString());
            // Set on the item of every column, so currentKey() works whichever column is current.
            item->setData(k, Qt::UserRole);
            items << item;
        }
        rows.insert(k, items);
        parentOf_.insert(k, ds->ValueAt(r, *parent).toString());
        order << k;
    }
    // Siblings keep the dataset's order. With keys 1 (no parent), 2 (parent 1) and 3 (parent 9,
    // not present), 2 goes under 1, and 1 and 3 become roots.
    for (const QString &k : order) {
        const QString p = parentOf_.value(k);
        // a parent that is missing, the row itself or one of its descendants makes the row a root
        bool cycle = false;
        for (QString a = p; !a.isEmpty() && rows.contains(a); a = parentOf_.value(a))
            if (a == k) {
                cycle = true;
                break;
            }
        if (!p.isEmpty() && p != k && rows.contains(p) && !cycle)
            rows[p].first()->appendRow(rows[k]);
        else
            model_->appendRow(rows[k]);
    }
    expandAll();
    // Done after expandAll(), since rows inside closed nodes are not measured.
    for (int c = 0; c < model_->columnCount(); ++c) resizeColumnToContents(c);
    if (keep.isValid())
        selectKey(keep);
    emit rebuilt();
}

// Searches column 0 through all levels and stops at the first hit. The key is turned into text
// first, to match how rebuild() stored it.
QStandardItem *DataTreeList::itemOf(const QVariant &key) const {
    const QModelIndexList hits = model_->match(model_->index(0, 0), Qt::UserRole, key.toString(), 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? nullptr : model_->itemFromIndex(hits.first());
}

QVariant DataTreeList::currentKey() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.data(Qt::UserRole) : QVariant();
}

bool DataTreeList::selectKey(const QVariant &key) {
    QStandardItem *item = itemOf(key);
    if (!item)
        return false;
    setCurrentIndex(item->index());
    scrollTo(item->index());
    return true;
}

// Climbs from the node to its root, putting each key in front: for 9 under 4 under 1 the result is
// "1", "4", "9". An absent key gives an empty list.
QStringList DataTreeList::pathOf(const QVariant &key) const {
    QStringList path;
    for (QStandardItem *item = itemOf(key); item; item = item->parent())
        path.prepend(item->data(Qt::UserRole).toString());
    return path;
}

QString DataTreeList::textOf(const QVariant &key) const {
    // An invalid key would turn into an empty text and could match a row whose key is empty, so it
    // is ruled out first.
    const QStandardItem *item = key.isValid() ? itemOf(key) : nullptr;
    return item ? item->text() : QString();
}

QList<QPair<QVariant, QStringList>> DataTreeList::entries() const {
    QList<QPair<QVariant, QStringList>> out;
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model_->rowCount(parent); ++r) {
            const QModelIndex first = model_->index(r, 0, parent);
            QStringList texts;
            for (int c = 0; c < model_->columnCount(parent); ++c)
                texts << model_->index(r, c, parent).data().toString();
            out.append({first.data(Qt::UserRole), texts});
            walk(first);
        }
    };
    walk(QModelIndex());
    return out;
}

void DataTreeList::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key is invalid when no node is current; DBTreeCombo::choose() ignores such a key.
        emit keyChosen(currentKey());
        return;
    }
    QTreeView::keyPressEvent(event);
}

DBTreeCombo::DBTreeCombo(QWidget *parent) : DBButtonEdit(parent), popup_(new QWidget(this, Qt::Popup)) {
    auto *layout = new QVBoxLayout(popup_);
    layout->setContentsMargins(1, 1, 1, 1);
    tree_ = new DataTreeList(popup_);
    layout->addWidget(tree_);
    popup_->resize(320, 260);
    connect(this, &DBButtonEdit::buttonClicked, this, &DBTreeCombo::showTree);
    connect(tree_, &DataTreeList::keyChosen, this, [this](const QVariant &key) {
        popup_->hide();
        choose(key);
    });
    // The nodes' texts known once the tree is built: the value shows as its text, unless being typed.
    connect(tree_, &DataTreeList::rebuilt, this, [this] {
        if (!hasFocus() || !isModified())
            reload();
    });
}

DBTreeCombo::~DBTreeCombo() = default;

void DBTreeCombo::setListSource(DataSource *list, const QString &keyField, const QString &parentField,
                                const QString &displayFields) {
    // On the first call the rebuild inside setDataSource() stops at the still empty key field, and
    // setFields() then builds the tree.
    tree_->setDataSource(list);
    tree_->setFields(keyField, parentField, displayFields);
}

void DBTreeCombo::showTree() {
    if (isReadOnly())
        return;
    // Selects the field's present value first, so the list opens at that node.
    if (Field *f = field())
        tree_->selectKey(f->Value());
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    tree_->setFocus();
}

void DBTreeCombo::choose(const QVariant &key) {
    if (!key.isValid() || !userChanging())
        return;
    // Kept so that storeValue() can write the picked key itself. The text alone would not do when
    // two nodes show the same one.
    chosen_ = key;
    setText(tree_->textOf(key));
    // This runs from a signal handler, and Qt does not support exceptions passing through signals,
    // so a refused value is reported here.
    try {
        commit();
    } catch (const std::exception &e) {
        reportUiError(e);
    }
}

void DBTreeCombo::showValue(Field *f) {
    if (!f || f->IsNull()) {
        setText(QString());
        return;
    }
    const QString text = tree_->textOf(f->Value());
    // Falls back to the field's own text when the key has no node or the node's first text is
    // empty.
    setText(text.isEmpty() ? f->DisplayText() : text);
}

void DBTreeCombo::storeValue(Field &f) {
    // Taken and cleared in one step, so a pick counts once even if writing the field throws.
    const QVariant chosen = std::exchange(chosen_, QVariant());
    const QString typed = text().trimmed();
    if (chosen.isValid()) {
        f.SetValue(chosen);
    } else if (typed.isEmpty()) {
        f.Clear();
    } else if (f.IsNull() || (typed != tree_->textOf(f.Value()) && typed != f.DisplayText())) {
        // Reached only when the typed text differs from what the field already shows. If keys 3
        // and 8 both read "Other" and the field holds 8, committing the unchanged text leaves 8 in
        // place.
        const QList<QPair<QVariant, QStringList>> nodes = tree_->entries();
        QList<QStringList> texts;
        for (const auto &n : nodes) texts << n.second;
        // texts has the same order as nodes, so the index found is valid for both; a negative
        // result means the text was refused, and the field is not touched.
        const int entry = LookupEntryOf(texts, typed);
        if (entry < 0)
            throw DataSetError(
                LookupRefusal(entry, typed, entryName_.isEmpty() ? f.DisplayLabel() : entryName_));
        f.SetValue(nodes[entry].first);
    }
    // Replaces what was typed with the text belonging to the stored value.
    showValue(&f);
}

void DBTreeCombo::focusOutEvent(QFocusEvent *event) {
    // showTree() shows the popup before it gives the tree focus, so this already holds when the
    // box loses focus to it. Calling QLineEdit's handler directly leaves out whatever DBTextEdit
    // does on leaving the field.
    if (popup_->isVisible()) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    DBTextEdit::focusOutEvent(event);
}
