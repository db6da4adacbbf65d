/*
 * Runs an administrator's own SQL against a company database: single statements, scripts, editable
 * selects, insert scripts and imports of sheet rows. TSysQueryData keeps a connection of its own,
 * so switching its company leaves the session's connections alone. A select flows from qryResult
 * through dspResult into cdsResult, and changed rows go back the same way through ApplyUpdates.
 * Execute, ApplyUpdates, RunScript and Import leave a trace in a log file and, for work that
 * changes data, a log event in the database. The free functions supply ready-made catalogue
 * queries and sort the console text into statement, select or nothing.
 */
#include "shell/core/SysQuery.h"

#include "platform/db/Database.h"
#include "platform/sys/Workstation.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"
#include "shell/core/UserAdmin.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

// The one message the console shows for any failed command; the database's own text goes to the
// log file.
const QString ConsoleErrorMessage = QStringLiteral("Table missing or wrong command!");

namespace {

// Firebird keeps a view's definition in rdb$view_blr, so null there means a table. The system flag
// is null or 0 for user tables. Catalogue names are padded with blanks, hence the trim.
const QString kTableList = QStringLiteral(
    "select trim(rdb$relation_name) as TableName from rdb$relations where rdb$view_blr is null and "
    "(rdb$system_flag is null or rdb$system_flag = 0) order by 1");
const QString kFieldList = QStringLiteral(
    "select trim(rdb$field_name) as FIELDNAME from rdb$relation_fields where rdb$relation_name = :TableName "
    "order by rdb$field_position");

// The translog event of the console, in a transaction of its own on the console's database.
void logEvent(DbConnection &c, const QString &remark) {
    WriteSystemLogEntry(c, -4, 0, QStringLiteral("SQ"), remark);
}

// Turns one column value into an SQL literal for GenerateInsertScript. Numbers and booleans stay
// unquoted, null becomes the word null, and a quote inside a text is doubled: O'Brien becomes
// 'O''Brien'.
QString sqlValue(const QVariant &v, DbType type) {
    if (!v.isValid() || v.isNull())
        return QStringLiteral("null");
    switch (type) {
        case DbType::Smallint:
        case DbType::Integer:
        case DbType::Bigint:
        case DbType::Float:
        case DbType::Double:
        case DbType::Numeric:
        case DbType::Boolean:
            return v.toString();
        case DbType::Date:
        case DbType::Timestamp: {
            // The C locale keeps the month names English whatever the workstation's language, as
            // in '2024-Mar-05'.
            const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date();
            return QLatin1Char('\'') + QLocale::c().toString(d, QStringLiteral("yyyy-MMM-dd")) +
                   QLatin1Char('\'');
        }
        default: {
            QString text = v.toString();
            text.replace(QLatin1Char('\''), QStringLiteral("''"));
            return QLatin1Char('\'') + text + QLatin1Char('\'');
        }
    }
}

}  // namespace

// The words are searched anywhere in the text, and the changing ones come first: "insert into A
// select * from B" also contains SELECT but must run as a statement, because it returns no rows to
// show.
TConsoleCommand ClassifyConsoleText(const QString &text) {
    static const QRegularExpression statement(QStringLiteral("UPDATE|INSERT|CREATE|ALTER|DROP|DELETE"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (text.contains(statement))
        return TConsoleCommand::Statement;
    if (text.contains(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return TConsoleCommand::Select;
    return TConsoleCommand::Nothing;
}

QString ConsoleLogPath() {
    return QDir(SysWorkstation::errorLogFolder()).filePath(QStringLiteral("SystemQuery.log"));
}

QString TablesQuery() {
    return QStringLiteral(
        "select trim(rdb$relation_name) tablename \nfrom rdb$relations \nwhere rdb$view_blr is null \nand "
        "(rdb$system_flag is null or rdb$system_flag = 0); ");
}

QString ViewsQuery() {
    return QStringLiteral(
        "select trim(rdb$relation_name) viewname \nfrom rdb$relations \nwhere rdb$view_blr is not null \nand "
        "(rdb$system_flag is null or rdb$system_flag = 0); ");
}

// The join to rdb$relations is there only to leave out the columns of views and system tables.
QString FieldsQuery() {
    return QStringLiteral(
        "select trim(f.rdb$relation_name) tablename, trim(f.rdb$field_name) fieldname \nfrom "
        "rdb$relation_fields f "
        "\njoin rdb$relations r on f.rdb$relation_name = r.rdb$relation_name \nand r.rdb$view_blr is null "
        "\nand "
        "(r.rdb$system_flag is null or r.rdb$system_flag = 0) \norder by 1, 2; ");
}

// A generator's name cannot be passed as a parameter, so the block builds one small select per
// generator and runs it. A step of 0 reads the value without advancing it: a generator at 41 shows
// 41 and still gives 42 next.
QString GeneratorsQuery() {
    return QStringLiteral(
        "execute block returns (out_name char(31), out_value bigint) \nas \ndeclare variable gen_name "
        "char(31); "
        "\nbegin \n  for select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) <> "
        "1 "
        "into :gen_name do \n  begin \n    out_name = :gen_name; \n    execute statement 'select gen_id(' || "
        ":gen_name || ', 0) from rdb$database' into :out_value; \n    suspend; \n  end \nend");
}

// Each ledger line lands in one of the two columns, net of its discount: a D line of 100 with
// discount 10 counts as DEBIT 90 and CREDIT 0. Without the coalesce a null discount would turn the
// whole amount into null.
QString MismatchedTransactionsQuery() {
    return QStringLiteral(
        "select TRAN_CODE, VOUCHER_NO, VOUCHER_DATE, sum(DEBIT) as DEBIT, sum(CREDIT) as CREDIT from ( \n"
        "  select TRAN_CODE, VOUCHER_NO, VOUCHER_DATE, \n"
        "    case when DR_CR = 'D' then AMOUNT - coalesce(DISCOUNT, 0) else 0 end as DEBIT, \n"
        "    case when DR_CR = 'C' then AMOUNT - coalesce(DISCOUNT, 0) else 0 end as CREDIT \n"
        "  from VI_LEDGER) \n"
        "group by TRAN_CODE, VOUCHER_NO, VOUCHER_DATE \n"
        "having trunc(sum(DEBIT), 2) - trunc(sum(CREDIT), 2) > 1 \n"
        "order by TRAN_CODE, VOUCHER_NO, VOUCHER_DATE");
}

TSysQueryData::TSysQueryData() : dspResult(&qryResult) {
    // Comes before the connection is set up, so a user who is refused gets an exception and no
    // console object.
    CheckAdministratorSignIn();
    cdsResult.SetProvider(&dspResult);
    dsResult.SetDataSet(&cdsResult);
    company_ = CurrentCompCode;
    connection_ = std::make_unique<TConnection>(QStringLiteral("SysQuery"));
    connection_->setTarget(ComputeConnectionTargets(DatabaseLocation, company_).direct);
}

TSysQueryData::~TSysQueryData() {
    // Closed here, while the query, the provider and the connection it hangs on still exist.
    cdsResult.Close();
}

DbConnection &TSysQueryData::Connection() {
    return connection_->connection();
}

QString TSysQueryData::DatabasePath() const {
    return connection_->target().database;
}

// Accepts a company code in any case or the path of a company's database, but only for companies
// of the list; the typed text itself never becomes the target. An unknown answer throws and leaves
// the present connection as it was.
void TSysQueryData::SetDatabase(const QString &answer, const QStringList &companies) {
    const QString wanted = answer.trimmed();
    for (const QString &code : companies) {
        const ConnectionTarget target = ComputeConnectionTargets(DatabaseLocation, code).direct;
        if (wanted.compare(code, Qt::CaseInsensitive) == 0 ||
            QDir::cleanPath(wanted) == QDir::cleanPath(target.database)) {
            // The result set is closed before its connection, and the connection before it gets a
            // new target. company_ changes last, so log lines do not name the new company before
            // the switch is done.
            cdsResult.Close();
            connection_->Close();
            connection_->setTarget(target);
            company_ = code;
            return;
        }
    }
    throw EMvException(QStringLiteral("%1 is not a company of the company list.").arg(wanted));
}

void TSysQueryData::log(const QString &text, const QString &remark) {
    // Line breaks and runs of blanks become single spaces, so a statement of many lines stays one
    // line of the log.
    QString line = text.simplified();
    try {
        QFile file(ConsoleLogPath());
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write((SysWorkstation::errorLogPrefix(QDateTime::currentDateTime()) + CurrentUserID +
                        QStringLiteral(" on ") + company_ + QStringLiteral(": ") + line + QLatin1Char('\n'))
                           .toUtf8());
        // An empty remark means file only. Selects and failed commands use that; the event would
        // also need a working connection.
        if (!remark.isEmpty())
            logEvent(Connection(), remark);
    } catch (const std::exception &) {
        // The statement already ran; a log that cannot be written does not undo it.
    }
}

// Runs a statement at once or opens a select in cdsResult, and tells the caller which it was. Text
// that is neither is returned as Nothing, without running or logging. The index fields matter only
// for a select.
TConsoleCommand TSysQueryData::Execute(const QString &text, const QString &indexFields) {
    const QString sql = text.trimmed();
    cdsResult.Close();
    const TConsoleCommand kind = ClassifyConsoleText(sql);
    try {
        if (kind == TConsoleCommand::Statement) {
            Connection().executeImmediate(sql);
            log(sql, QStringLiteral("System Query Execute"));
        } else if (kind == TConsoleCommand::Select) {
            qryResult.SetConnection(&Connection());
            qryResult.SetSQL(sql);
            // Index and fields still belong to the previous result and need not exist in the new
            // one, so both are cleared before opening. The new index is set afterwards, when the
            // new columns are known.
            cdsResult.SetIndexFieldNames(QString());
            cdsResult.ClearFields();
            cdsResult.Open();
            if (!indexFields.trimmed().isEmpty())
                cdsResult.SetIndexFieldNames(indexFields.trimmed());
            log(sql, QString());
        }
    } catch (const std::exception &e) {
        // Leaves no half-opened result behind. The full error is logged first, because the
        // exception below carries only the fixed message.
        cdsResult.Close();
        log(sql + QStringLiteral("  -- failed: ") + QString::fromUtf8(e.what()), QString());
        throw EMvException(ConsoleErrorMessage);
    }
    return kind;
}

int TSysQueryData::ApplyUpdates() {
    if (!cdsResult.Active())
        return 0;
    // Posts a row still being edited, so that its values belong to the changes sent back.
    if (cdsResult.IsEditing())
        cdsResult.Post();
    log(qryResult.SQL() + QStringLiteral("  -- %1 row(s) written back").arg(cdsResult.ChangeCount()),
        QStringLiteral("System Query Update"));
    return cdsResult.ApplyUpdates(-1);
}

void TSysQueryData::RunScript(const QString &script) {
    // Logged before it runs, so a script that stops halfway is recorded as well.
    log(script, QStringLiteral("System Query Script"));
    if (!RunSqlScript(Connection(), script, true))
        throw EMvException(QStringLiteral("The script did not run to its end."));
}

// Writes one INSERT per result row. All column names go into a single table's statement, so the
// select should read from one table and keep its column names. No rows give an empty script.
QString TSysQueryData::GenerateInsertScript(const QString &selectText) {
    DbTransaction tr(Connection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, selectText.trimmed());
    st.execute();
    const QList<DbColumn> &columns = st.columns();
    QString table;
    QStringList names;
    for (const DbColumn &c : columns) {
        names << c.name;
        // Takes the first column that names a table, so a leading column without one does not
        // leave the name empty.
        if (table.isEmpty())
            table = c.relation.trimmed();
    }
    QString script;
    while (st.next()) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i) values << sqlValue(st.value(i), columns[i].type);
        script += QStringLiteral("INSERT INTO ") + table.toUpper() + QStringLiteral(" (") +
                  names.join(QStringLiteral(" , ")) + QStringLiteral(" ) \n     VALUES (") +
                  values.join(QStringLiteral(" , ")) + QStringLiteral(" ); \n");
    }
    return script;
}

QStringList TSysQueryData::Tables() {
    QStringList names;
    DbTransaction tr(Connection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kTableList);
    st.execute();
    while (st.next()) names << st.value(0).toString().trimmed();
    return names;
}

QStringList TSysQueryData::Fields(const QString &table) {
    QStringList names;
    DbTransaction tr(Connection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kFieldList);
    // Firebird stores unquoted names in upper case, so the typed name is raised to match. An
    // unknown table gives an empty list.
    st.setParam(QStringLiteral("TableName"), table.trimmed().toUpper());
    st.execute();
    while (st.next()) names << st.value(0).toString().trimmed();
    return names;
}

// A negative keyColumn inserts each sheet row; otherwise each row updates the records whose
// keyField equals the cell in keyColumn. Rows count from 1 and columns from 0. The result is the
// number of rows whose statement ran and was committed, so it can be smaller than the range.
int TSysQueryData::Import(const QString &table, const QList<TImportField> &fields,
                          const QList<QStringList> &sheet, int firstRow, int lastRow, const QString &keyField,
                          int keyColumn) {
    if (lastRow < firstRow || fields.isEmpty())
        return 0;
    DbConnection &c = Connection();
    // Table and field names are checked against the catalogue before they enter the statement; the
    // cells travel as parameters.
    QString checkedTable, checkedKey;
    QStringList names;
    {
        // The block ends this transaction before the row transactions start. names stays parallel
        // to fields, which the index i relies on from here on.
        DbTransaction tr(c, {DbIsolation::ReadCommitted, true});
        checkedTable = CheckedTableName(tr, table);
        for (const TImportField &f : fields) names << CheckedColumnName(tr, checkedTable, f.field);
        if (keyColumn >= 0)
            checkedKey = CheckedColumnName(tr, checkedTable, keyField);
    }
    QString sql;
    QList<int> used;  // indexes into fields that the statement binds
    if (keyColumn < 0) {
        QStringList params;
        // An insert names every field, including those without a sheet column, which are bound as
        // null. Fields A and B of table T give "insert into T (A, B) values (:P0, :P1)".
        for (int i = 0; i < names.size(); ++i) {
            params << QStringLiteral(":P%1").arg(i);
            used << i;
        }
        sql = QStringLiteral("insert into ") + checkedTable + QStringLiteral(" (") +
              names.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
              params.join(QStringLiteral(", ")) + QStringLiteral(")");
    } else {
        QStringList sets;
        // An update leaves out fields without a column, so their stored values survive, and the
        // key's own column. Parameters keep the field's index: with the key in the second of three
        // fields, the statement uses P0 and P2, and used holds 0 and 2.
        for (int i = 0; i < names.size(); ++i)
            if (fields[i].column >= 0 && fields[i].column != keyColumn) {
                sets << names[i] + QStringLiteral(" = :P%1").arg(i);
                used << i;
            }
        // With nothing to set, the update would have no valid SQL text.
        if (sets.isEmpty())
            return 0;
        sql = QStringLiteral("update ") + checkedTable + QStringLiteral(" set ") +
              sets.join(QStringLiteral(", ")) + QStringLiteral(" where ") + checkedKey +
              QStringLiteral(" = :KEYVALUE");
    }
    QHash<int, qint64> nextAuto;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].autoInc && keyColumn < 0) {
            DbTransaction tr(c, {DbIsolation::ReadCommitted, true});
            DbStatement st(
                tr, QStringLiteral("SELECT MAX(") + names[i] + QStringLiteral(") ID FROM ") + checkedTable);
            st.execute();
            // Numbering goes on from the highest stored value: 57 gives 58, and an empty table,
            // where MAX is null, gives 1. It is read once, before the first row, and then counted
            // in memory.
            nextAuto[i] = (st.next() && !st.isNull(0) ? st.value(0).toLongLong() : 0) + 1;
        }
    // A row or column outside the sheet and an empty cell both give an unset value, which is bound
    // as null. Short rows therefore need no padding.
    auto cell = [&sheet](int row, int column) -> QVariant {
        if (row < 1 || row > sheet.size() || column < 0 || column >= sheet[row - 1].size())
            return {};
        const QString v = sheet[row - 1][column];
        return v.isEmpty() ? QVariant() : QVariant(v);
    };
    int written = 0;
    // One entry covers the whole import; it holds the statement and the row range, not the cell
    // values.
    log(sql + QStringLiteral("  -- rows %1 to %2").arg(firstRow).arg(lastRow),
        QStringLiteral("System Query Import"));
    for (int row = firstRow; row <= lastRow; ++row) {
        try {
            // Each row has its own transaction, so a refused row is undone alone and the rows
            // before it stay written.
            DbTransaction tr(c);
            DbStatement st(tr, sql);
            for (int i : used) {
                const TImportField &f = fields[i];
                const QString param = QStringLiteral("P%1").arg(i);
                // The number is used up even when the row is then refused: if 58 fails, the next
                // row gets 59.
                if (f.autoInc && keyColumn < 0)
                    st.setParam(param, nextAuto[i]++);
                else if (f.column >= 0 && !cell(row, f.column).isNull())
                    st.setParam(param, cell(row, f.column));
                else
                    st.setParamNull(param);
            }
            if (keyColumn >= 0)
                st.setParam(QStringLiteral("KEYVALUE"), cell(row, keyColumn));
            st.execute();
            tr.commit();
            // Counted after the commit, so a row that fails there is not included.
            ++written;
        } catch (const std::exception &) {
            // A row the table refuses is skipped.
        }
    }
    return written;
}
