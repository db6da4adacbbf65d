#pragma once
// TSearchExForm: the lookup dialog every screen uses to pick a row. A call hands it a query, a connection
// and the field whose value it wants back; the dialog runs the query, shows the rows with a find panel and
// returns the chosen row's value(s). Per calling screen (FrmName, FrmKey) it remembers in the company
// settings the default column ("Key#"), the value last chosen in it ("SV#") and the searchable columns
// ("PSI#"). Every call creates a dialog, runs it modally (ExecModal, so tests answer it by the object name
// "SearchExForm") and frees it before returning. The Normal result chain lives until the next search starts
// (the result-set form hands it out). Main thread only.

#include "accounts/core/SearchQuery.h"
#include "platform/data/DataSource.h"

#include <QDialog>
#include <QList>
#include <QVariant>
#include <QVector>

#include <memory>

class DataGrid;
class DataSet;
class DbConnection;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TSearchPager;

class TSearchExForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchExForm(QWidget *parent = nullptr);
    ~TSearchExForm() override;

    // The Normal page's rows, read by pages from the server when there are many.
    TSearchPager &Pager() const { return *pager_; }

    // ---- program-wide settings of the searches
    // The accounts connection (SQLConnAcctData) used by OpenSearch and the Advanced page; set at login.
    static DbConnection *AcctConnection;
    // Base-currency decimals of the amount columns (AC_BaseCurrencyDecimals); set at login.
    static int BaseCurrencyDecimals;
    // While one lives, a search that finds no rows returns false without a word: a search opened by a key
    // typed into a cell leaves the key to the cell, which judges the code when it is committed.
    struct QuietWhenEmpty {
        QuietWhenEmpty() : was(quietWhenEmpty_) { quietWhenEmpty_ = true; }
        ~QuietWhenEmpty() { quietWhenEmpty_ = was; }
        QuietWhenEmpty(const QuietWhenEmpty &) = delete;
        QuietWhenEmpty &operator=(const QuietWhenEmpty &) = delete;
        bool was;
    };

    // ---- the call forms. KeyValue arguments are set to null at the start of every call.
    static bool GetCodeFromQuery(const TSearchQuery &SQL, const QString &KeyFName, DbConnection &ConnSQl,
                                 QVariant &KeyValue, const QString &SearchFName, const QString &FrmName,
                                 const QString &FrmKey, bool ColumnAutoWidth = false, bool Reload = false,
                                 const QList<int> &FilterColumns = {});
    static bool GetCodeFromQuery(const TSearchQuery &SQL1, const TSearchQuery &SQL2, const QString &KeyFName,
                                 DbConnection &ConnSQl, QVariant &KeyValue, const QString &SearchFName,
                                 const QString &FrmName, const QString &FrmKey, bool ColumnAutoWidth,
                                 bool Reload, const QList<int> &FilterColumns);
    static bool GetCodeFromQuery(const TSearchQuery &SQL, const QString &KeyFName1, const QString &KeyFName2,
                                 const QString &KeyFName3, const QString &KeyFName4, DbConnection &ConnSQl,
                                 QVariant &KeyValue1, QVariant &KeyValue2, QVariant &KeyValue3,
                                 QVariant &KeyValue4, const QString &SearchFName, const QString &FrmName,
                                 const QString &FrmKey, bool ColumnAutoWidth = false,
                                 const QList<int> &FilterColumns = {});
    // Seven keys: KeyFNames and KeyValues hold seven entries each (missing names count as empty).
    static bool GetCodeFromQuery7(const TSearchQuery &SQL, const QStringList &KeyFNames,
                                  DbConnection &ConnSQl, QList<QVariant> &KeyValues,
                                  const QString &SearchFName, const QString &FrmName, const QString &FrmKey,
                                  bool ColumnAutoWidth = false, const QList<int> &FilterColumns = {});
    // With result set: on OK cds points at the result, positioned on the chosen row, valid until the next
    // search starts.
    static bool GetCodeFromQuery(const TSearchQuery &SQL, const QString &KeyFName, DbConnection &ConnSQl,
                                 QVariant &KeyValue, const QString &SearchFName, const QString &FrmName,
                                 const QString &FrmKey, DataSet *&cds, bool ColumnAutoWidth = false,
                                 const QList<int> &FilterColumns = {});
    // Text: the chosen row's values at the FilterColumns positions, each followed by ";" (double quotes
    // become blanks); empty on Cancel or an empty result.
    static QString GetCodeFromQuery(const TSearchQuery &SQL, DbConnection &ConnSQl,
                                    const QString &SearchFName, const QString &FrmName, const QString &FrmKey,
                                    const QList<int> &FilterColumns);
    // Multi-row product pick: element 0 the count, then the PRODKEY values. AKeyValues keeps its size
    // (callers give 50 elements: up to 49 keys); more ticked rows than fit are refused with a message.
    static bool GetCodeFromQuery_Ex(const TSearchQuery &SQL, const QString &KeyFName, DbConnection &ConnSQl,
                                    QVector<int> &AKeyValues, const QString &SearchFName,
                                    const QString &FrmName, const QString &FrmKey,
                                    bool ColumnAutoWidth = false, const QList<int> &FilterColumns = {});
    // The one-key and four-key forms on AcctConnection; QueryName plays no part.
    static bool OpenSearch(const QString &QueryName, const TSearchQuery &SQL, const QString &KeyFName,
                           QVariant &KeyValue, const QString &SearchFName, const QString &FrmName,
                           const QString &FrmKey, bool ColumnAutoWidth = false,
                           const QList<int> &FilterColumns = {});
    static bool OpenSearch(const QString &QueryName, const TSearchQuery &SQL, const QString &KeyFName1,
                           const QString &KeyFName2, const QString &KeyFName3, const QString &KeyFName4,
                           QVariant &KeyValue1, QVariant &KeyValue2, QVariant &KeyValue3, QVariant &KeyValue4,
                           const QString &SearchFName, const QString &FrmName, const QString &FrmKey,
                           bool ColumnAutoWidth = false, const QList<int> &FilterColumns = {});
    // Searches a copy of the rows of Ds; on OK moves Ds to the chosen key.
    static bool SearchRecord(DataSet &Ds, const QString &KeyFName, const QString &SearchFName,
                             const QString &FrmName, const QString &FrmKey, bool ColumnAutoWidth = false);

    // Column rules of the result grid (kept as functions so that their edge cases are testable).
    static bool IsHiddenKeyField(const QString &fieldName);
    static bool IsAmountField(const QString &fieldName);

    // ---- components
    QTabWidget *cxPgSearch;
    QWidget *cxTabSheet1;
    QWidget *cxTabSheet2;
    DataGrid *cxgrdSearch;  // the Normal page's grid and its view
    DataSource dsSrch;
    QLabel *lblSearchableColumns;
    QComboBox *icbFindFilterColumns;
    QCheckBox *cbFiltered;
    QCheckBox *cbUseExtendedSyntax;
    DataGrid *cxGrdAdv;
    DataSource dsAdvSrch;
    QLabel *lblDefaultColumn;
    QComboBox *SelectCBox;
    QPushButton *cxbtnOK;
    QPushButton *cxbtnCancel;
    QPushButton *btnPrint;
    QPushButton *btnExport;

    QStringList FieldList1;
    int AItemIndex = 0;
    TSearchQuery FDvsql;  // the Advanced page's query
    QString sortedfield;

    // ---- handlers
    virtual void cbFilteredClick();
    virtual void cbUseExtendedSyntaxClick();
    virtual void SelectCBoxCloseUp();
    virtual void icbFindFilterColumnsChange();
    virtual void cxPgSearchChange();
    virtual void btnPrintClick();
    virtual void btnExportClick();
    virtual void cxbtnOKClick();

    // The grid and dataset of the visible page.
    DataGrid *ActiveGrid() const;
    DataSet *ActiveResult() const;
    // The searchable-columns choices after the columns were built: (caption, fields) with "All" first.
    QList<QPair<QString, QStringList>> SearchableChoices() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static inline bool quietWhenEmpty_ = false;
    struct Call;
    friend struct Call;
    void InitializecxGrid(DataGrid &grid, DataSet &result, bool formats);
    void BuildDefaultColumns(DataSet &result, const QString &defaultColumn);
    void BuildSearchableColumns();
    std::unique_ptr<TSearchPager> pager_;  // the Normal page's rows
    // Set by a call that limits how many rows may be ticked (multi-row pick); 0 for none.
    int maxTicked_ = 0;
};

// The current dialog of a search in progress (null between searches).
extern TSearchExForm *SearchExForm;

// While it lives, the next search dialog starts its find box with text: what the user typed where the code
// goes (the key that opened the search, a code that names no row), so that nothing typed is lost and the
// keys that follow go on with it.
class TSearchTyped {
public:
    explicit TSearchTyped(const QString &text);
    ~TSearchTyped();
    TSearchTyped(const TSearchTyped &) = delete;
    TSearchTyped &operator=(const TSearchTyped &) = delete;
    // The text, once: the dialog that takes it leaves none for a search after it.
    static QString take();

private:
    QString before_;
};
