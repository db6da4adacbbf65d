#pragma once
// TSearchMultiForm: a search grid kept for the life of a document screen, from which the screen picks one
// or many rows at once. CreateSearchMulti loads it (one at a time, held in the module variable), each
// ShowSearchMulti shows it modally (ExecModal, object name "SearchMultiForm") with the rows as loaded, and
// FreeSearchMulti frees it in the screen's close handler. The query runs on the connection given to
// CreateSearchMulti, which must outlive the dialog. Main thread only.

#include "accounts/core/SearchQuery.h"
#include "platform/data/DataSource.h"

#include <QDialog>
#include <QVector>

#include <memory>

class DataGrid;
class DataSet;
class DbConnection;
class Provider;
class QCheckBox;
class QPushButton;
class QTimer;
class SqlQuery;
class TSearchPager;

class TSearchMultiForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchMultiForm(QWidget *parent = nullptr);
    ~TSearchMultiForm() override;

    // Most rows one pick returns (callers pass 51 elements: the count and 50 keys).
    static constexpr int MaxPicked = 50;

    // Reads the first page of sql (the whole of it when it cannot be read by pages); keyFieldName names
    // the rows ticked.
    void Load(DbConnection &connection, const TSearchQuery &sql, bool multiSelect, bool columnAutoWidth,
              const QString &keyFieldName = {});
    // The keys of the picked rows (data rows only) or, with none picked, of the current row.
    QList<int> PickedKeys(const QString &keyFieldName) const;
    int PickedCount() const;

    std::unique_ptr<SqlQuery> fdqSearchQuery;
    std::unique_ptr<Provider> fdqSearchProvider;
    std::unique_ptr<DataSet> fdqSearch;
    std::unique_ptr<TSearchPager> pager;
    DataSource dsSearch;
    DataGrid *cxgrdSearch;
    QCheckBox *cbFiltered;
    QCheckBox *cbUseExtendedSyntax;
    QPushButton *cxbtnOK;
    QPushButton *cxbtnCancel;
    QPushButton *btnPrint;
    QPushButton *btnExport;
    QPushButton *btnRefresh;
    QTimer *Timer1;
    bool MultiSelect = false;

    virtual void Timer1Timer();
    virtual void btnRefreshClick();
    virtual void cbFilteredClick();
    virtual void cbUseExtendedSyntaxClick();
    virtual void cxbtnOKClick();
    virtual void btnPrintClick();
    virtual void btnExportClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TSearchMultiForm *SearchMultiForm;

// Creates and loads the dialog into the module variable (the owner and the search column play no part;
// KeyFName names the rows ticked); returns false. A dialog still held is freed first.
bool CreateSearchMulti(QWidget *Owner, DbConnection &Connection, const TSearchQuery &SQL,
                       const QString &SearchFName, const QString &KeyFName, bool MultiSelect,
                       bool ColumnAutoWidth);
// Shows the loaded dialog; on OK AKeyValues[0] = the count and the following elements the keys. OK with
// more rows picked than AKeyValues can hold (at most MaxPicked) is refused with a message, so no choice
// is dropped unseen. False on Cancel (the array is left alone) or without a loaded dialog.
bool ShowSearchMulti(QWidget *Owner, const QString &KeyFName, QVector<int> &AKeyValues);
void FreeSearchMulti();
