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

protected:
    // The field's display text (a category's name, not its key) whether focused or not; a text typed
    // over it is what the field takes.
    void showValue(Field *field) override;
    void storeValue(Field &field) override;

private:
    QWidget *popup_;
    DataTreeList *tree_;
};
