#pragma once
// A tree over the rows of a dataset whose rows name their parent: keyField identifies a row, parentField
// holds the parent's key (null, empty or a key not present: a root). DataTreeList shows the tree and keeps
// its current item and the dataset's current row together; DBTreeCombo is a field editor whose drop-down
// is such a tree (a chosen node's key goes into the field). Neither owns the dataset or source.

#include "DataControls.h"

#include <QTreeView>

class QStandardItemModel;
class QStandardItem;

class DataTreeList : public QTreeView {
    Q_OBJECT
public:
    explicit DataTreeList(QWidget *parent = nullptr);
    ~DataTreeList() override;

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return link_.Source(); }
    // displayFields: "A;B" shown as columns (the first holds the tree).
    void setFields(const QString &keyField, const QString &parentField, const QString &displayFields);
    void rebuild();
    QVariant currentKey() const;
    bool selectKey(const QVariant &key);            // false when the key is not in the tree
    QStringList pathOf(const QVariant &key) const;  // keys from the root down to key
    QString textOf(const QVariant &key) const;      // the first shown text of key's node; empty when absent
    // Every node, depth first: its key and the texts it shows.
    QList<QPair<QVariant, QStringList>> entries() const;
    QStandardItemModel *treeModel() const { return model_; }

signals:
    void keyChosen(const QVariant &key);  // double click or Enter
    void rebuilt();                       // the items were made afresh from the rows

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStandardItem *itemOf(const QVariant &key) const;
    FunctionLink link_;
    QStandardItemModel *model_;
    QString keyField_, parentField_;
    QStringList displayFields_;
    QHash<QString, QString> parentOf_;
    bool syncing_ = false;
};

// Field editor with a drop-down tree over a list dataset.
class DBTreeCombo : public DBButtonEdit {
    Q_OBJECT
public:
    explicit DBTreeCombo(QWidget *parent = nullptr);
    ~DBTreeCombo() override;
    void setListSource(DataSource *list, const QString &keyField, const QString &parentField,
                       const QString &displayFields);
    void showTree();
    DataTreeList *tree() const { return tree_; }
    void choose(const QVariant &key);  // as if the user picked key in the drop-down
    // What an entry of the tree is called in a refusal of a typed text ("category"); the field's label
    // when not set.
    void setEntryName(const QString &name) { entryName_ = name; }

protected:
    // The box shows the chosen node's text (the field's display text before the tree is built), focused or
    // not; a typed text is taken as LookupEntryOf finds it among the nodes' texts, a text that names none
    // is refused.
    void showValue(Field *field) override;
    void storeValue(Field &field) override;
    void focusOutEvent(QFocusEvent *event) override;  // not to its own drop-down: a pick follows

private:
    QWidget *popup_;
    QVariant chosen_;  // the key picked in the drop-down, on its way into the field
    QString entryName_;
    DataTreeList *tree_;
};
