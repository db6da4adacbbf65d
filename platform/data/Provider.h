#pragma once
// SqlQuery and Provider: the database side of a client dataset. SqlQuery holds a SELECT with named
// parameters (one name may occur several times) on a connection; Provider reads it into a dataset and
// writes the dataset's change log back as INSERT/UPDATE/DELETE statements with bound values, naming
// each row by its key fields or by all its old values. Neither owns the connection, which must outlive
// them. Reads run in the query's transaction when one is set and active, otherwise in the connection's
// kept read transaction (DbConnection::readTransaction), which starts none. Single-threaded.

#include "DataSet.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class DbConnection;
struct DbColumn;
class DbTransaction;

class SqlQuery {
public:
    SqlQuery() = default;
    explicit SqlQuery(DbConnection &connection, const QString &sql = {});

    DbConnection *Connection() const { return connection_; }
    void SetConnection(DbConnection *connection) { connection_ = connection; }
    const QString &SQL() const { return sql_; }
    // May change while the dataset is closed. The ":NAME" parameters of the text become Params
    // (values of names that stay are kept).
    void SetSQL(const QString &sql);
    Params &GetParams() { return params_; }
    Param &ParamByName(const QString &name) { return params_.ParamByName(name); }
    void SetParam(const QString &name, const QVariant &value) { params_.Add(name, value); }
    DbTransaction *Transaction() const { return transaction_; }
    void SetTransaction(DbTransaction *transaction) { transaction_ = transaction; }

private:
    DbConnection *connection_ = nullptr;
    QString sql_;
    Params params_;
    DbTransaction *transaction_ = nullptr;
};

enum class UpdateMode {
    WhereAll,      // rows are named by every pfInWhere field's old value: a row changed since it was
                   // read is not found and refused
    WhereChanged,  // by key fields and the old values of the changed fields
    WhereKeyOnly,  // by the pfInKey fields alone
};

class Provider {
public:
    Provider() = default;
    explicit Provider(SqlQuery *query, UpdateMode mode = UpdateMode::WhereAll)
        : query_(query), updateMode_(mode) {}

    SqlQuery *Query() const { return query_; }
    void SetQuery(SqlQuery *query) { query_ = query; }
    UpdateMode GetUpdateMode() const { return updateMode_; }
    void SetUpdateMode(UpdateMode mode) { updateMode_ = mode; }
    // The table written back; empty: the table of the query's first column.
    const QString &UpdateTableName() const { return updateTable_; }
    void SetUpdateTableName(const QString &table) { updateTable_ = table; }
    // Key fields when the table's primary key should not be used ("A;B"); empty: the primary key.
    const QString &KeyFields() const { return keyFields_; }
    void SetKeyFields(const QString &names) { keyFields_ = names; }

    // Used by DataSet: reads the query (column definitions and, unless structureOnly, every row) with
    // the dataset's parameters over the query's own; writes a dataset's change log.
    struct FetchResult {
        QList<FieldDef> columns;
        std::vector<std::vector<QVariant>> rows;
    };
    FetchResult Fetch(const Params &overrides, bool structureOnly);
    int Apply(DataSet &dataSet, DbTransaction &transaction, int maxErrors, bool &aborted);

private:
    FetchResult fetchIn(const Params &overrides, bool structureOnly);
    QList<FieldDef> defineColumns(DbTransaction &tr, const QList<DbColumn> &cols);
    SqlQuery *query_ = nullptr;
    UpdateMode updateMode_ = UpdateMode::WhereAll;
    QString updateTable_;
    QString keyFields_;
    QHash<QString, QStringList> primaryKeys_;
    QHash<QString, QStringList> computedColumns_;
    // The definitions last made, with the columns they were made of (held, so never taken for another
    // statement's) and the update table and key fields they were made for.
    struct Definitions;
    std::shared_ptr<const Definitions> defined_;
};

// Applies several datasets in one transaction: Apply writes each dataset's changes, Commit commits the
// transaction and then merges every applied change log; destroyed without Commit, it rolls back and
// every dataset keeps its changes pending, so the user can save again.
class UpdateBatch {
public:
    explicit UpdateBatch(DbTransaction &transaction);
    ~UpdateBatch();
    UpdateBatch(const UpdateBatch &) = delete;
    UpdateBatch &operator=(const UpdateBatch &) = delete;

    int Apply(DataSet &dataSet, int maxErrors = -1);  // returns the refused rows of this dataset
    int ErrorCount() const { return errors_; }
    // The server's message of the last row refused by an Apply of this batch; empty when none was.
    const QString &LastRefusal() const { return lastRefusal_; }
    // Every refused row was only a conflict with another transaction (true when none was refused).
    bool AllConflicts() const { return allConflicts_; }
    void Commit();  // raises what the commit raises; the change logs stay pending then
    // Merges the change logs as Commit does, for a commit whose answer was lost and that the database
    // then showed to have landed.
    void MarkCommitted();
    void Rollback();  // the change logs stay pending

private:
    DbTransaction &transaction_;
    std::vector<DataSet *> applied_;
    int errors_ = 0;
    bool done_ = false;
    QString lastRefusal_;
    bool allConflicts_ = true;
};
