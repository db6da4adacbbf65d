#pragma once
// TI_SearchForm: the small borderless picker of the inventory documents (locations, units, departments,
// cost centres): the rows of a lookup list in a read-only grid with incremental search, Ok and Cancel.
// A double click or Enter picks the current row. Main thread only.

#include "platform/data/DataSource.h"

#include <QDialog>

class DataGrid;
class DataSet;
class QPushButton;

class TI_SearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_SearchForm(QWidget *parent = nullptr);

    DataSource dsInvSearch;
    DataGrid *cxgrdInvSearch;
    QPushButton *cxbtnOk;      // modal result 1
    QPushButton *cxbtnCancel;  // modal result 2

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The picker over the lookup list (reopened, one column per field): the key field's value of the row
// picked with Ok, 0 when the picker was cancelled or the list is empty.
qint32 ShowInvSearchKey(DataSet &lookup, const QString &keyField, QWidget *parent = nullptr);
// The same giving the key field's text; the result is left as it was when nothing was picked.
void ShowInvSearchText(DataSet &lookup, const QString &keyField, QString &result, QWidget *parent = nullptr);
