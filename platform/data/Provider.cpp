/*
 * Runs a dataset's query, turns its columns into field definitions and its rows into values, and
 * writes changed records back as INSERT, UPDATE and DELETE statements. The origins and flags set
 * by defineColumns are what Apply later reads from the fields to choose the table, the written
 * columns and the keys. Apply passes the changed records one at a time to a Writer and takes
 * refused ones to the dataset's reconcile handler. UpdateBatch joins the applies of several
 * datasets in one transaction and calls CommitUpdates on them only after the commit.
 */
#include "Provider.h"

#include "DataSetPrivate.h"
#include "ExceptionText.h"
#include "platform/db/Database.h"

#include <algorithm>
#include <map>

namespace {

// Currency goes to a statement parameter as a double; other values, invalid ones included, pass
// through unchanged.
QVariant bindable(const QVariant &v) {
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    return v;
}

FieldType fieldTypeOf(const DbColumn &c) {
    switch (c.type) {
        case DbType::Smallint:
            return FieldType::Smallint;
        case DbType::Integer:
            return FieldType::Integer;
        case DbType::Bigint:
            return FieldType::LargeInt;
        case DbType::Float:
        case DbType::Double:
            return FieldType::Float;
        case DbType::Numeric:
            return FieldType::Numeric;
        case DbType::Char:
            // Char and Varchar columns with character set 1 become Blob fields, so they get no
            // pfInWhere and their old values are not compared.
            return c.charSet == 1 ? FieldType::Blob : FieldType::FixedChar;
        case DbType::Varchar:
            return c.charSet == 1 ? FieldType::Blob : FieldType::String;
        case DbType::Date:
            return FieldType::Date;
        case DbType::Time:
            return FieldType::Time;
        case DbType::Timestamp:
            return FieldType::DateTime;
        case DbType::TextBlob:
            return FieldType::Memo;
        case DbType::BinaryBlob:
            return FieldType::Blob;
        case DbType::Boolean:
            return FieldType::Boolean;
        default:
            return FieldType::String;
    }
}

// Such columns are written like others, but defineColumns gives them no pfInWhere and whereFields
// passes over them when it adds changed columns to the keys.
bool isBlob(FieldType t) {
    return t == FieldType::Memo || t == FieldType::Blob;
}

// A modify or delete that found no row: someone else changed or deleted it since it was read.
struct RowChanged {};

// An origin has the form defineColumns builds, table, dot, column: "ITEMS.QTY" gives QTY here and
// ITEMS in tableOf. Without a dot the field's own name serves as the column.
QString columnOf(const Field &f) {
    const QString &o = f.Origin();
    const int dot = o.indexOf(QLatin1Char('.'));
    return dot >= 0 ? o.mid(dot + 1) : f.FieldName();
}

// Empty when the origin names no table; Apply does not shut out such a field as belonging to
// another table.
QString tableOf(const Field &f) {
    const QString &o = f.Origin();
    const int dot = o.indexOf(QLatin1Char('.'));
    return dot >= 0 ? o.left(dot) : QString();
}

// Writes the records of one dataset to one table during one Apply. It borrows the dataset, its
// fields and the transaction, and its statements are prepared on that transaction, so it must not
// outlive them.
struct Writer {
    DataSet &ds;
    DbTransaction &tr;
    QString table;
    std::vector<Field *> columns;  // writable fields of the table
    std::vector<Field *> keys;
    // Statements prepared by this apply, by their text: rows that write the same columns share one.
    std::map<QString, std::unique_ptr<DbStatement>> prepared{};
    // Inserts by the columns they write (places in `columns`): a row whose columns an earlier row of the
    // apply wrote binds its values to that statement by position, its text built once.
    std::map<std::vector<int>, std::unique_ptr<DbStatement>> inserts{};

    // Validity is compared first, so a null equals only another null and differs from 0 or an
    // empty text whatever compareValues makes of them.
    bool sameValue(const QVariant &a, const QVariant &b) const {
        return a.isValid() == b.isValid() && compareValues(a, b, false) == 0;
    }

    // Appends "COL = :On" or "COL IS NULL" for each field, naming the row by its old values.
    void where(QString &sql, const std::vector<Field *> &fields, const std::vector<QVariant> &old,
               QList<std::pair<QString, QVariant>> &params) const {
        QStringList parts;
        for (Field *f : fields) {
            const QVariant &v = old[f->Index()];
            const QString col = dbIdentifier(columnOf(*f));
            if (!v.isValid()) {
                parts << col + QStringLiteral(" IS NULL");
            } else {
                // The number is the count of parameters so far, the SET values included. After SET
                // QTY = :N0 the first condition is named :O1, and no two parameters of a statement
                // share a name.
                const QString p = QStringLiteral("O%1").arg(params.size());
                parts << col + QStringLiteral(" = :") + p;
                params.append({p, bindable(v)});
            }
        }
        sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }

    std::vector<Field *> whereFields(UpdateMode mode, const Record &r) const {
        std::vector<Field *> out;
        // With the key alone, a row that someone else changed in other columns is still found and
        // written.
        if (mode == UpdateMode::WhereKeyOnly)
            return keys;
        if (mode == UpdateMode::WhereChanged) {
            // The keys plus the old values of the columns changed here. Changing QTY from 5 to 6
            // in row 7 gives WHERE ID = 7 AND QTY = 5, so the row is not found if another user has
            // changed QTY, but a change to another column does no harm.
            out = keys;
            if (r.orig)
                for (Field *f : columns)
                    if (!(f->GetProviderFlags() & pfInKey) && !isBlob(f->DataType()) &&
                        !sameValue((*r.orig)[f->Index()], r.values[f->Index()]))
                        out.push_back(f);
            return out;
        }
        // What remains is WhereAll: each writable column flagged pfInWhere must still hold its old
        // value. The keys stand in when no column qualifies.
        for (Field *f : columns)
            if ((f->GetProviderFlags() & pfInWhere) && !isBlob(f->DataType()))
                out.push_back(f);
        if (out.empty())
            return keys;
        return out;
    }

    // INSERT INTO table (the columns) VALUES (:N0, :N1 ...).
    QString insertText(const std::vector<int> &written) const {
        QStringList cols, vals;
        for (int i : written) {
            cols << dbIdentifier(columnOf(*columns[i]));
            // The size is read before the append, so names count from 0 by place in written and
            // not in columns: places 0 and 3 become :N0 and :N1. write binds by the same
            // positions, so the two loops must keep the same order.
            vals << QStringLiteral(":N%1").arg(vals.size());
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(dbIdentifier(table), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
    }

    // Binds by name and runs the statement kept for this exact text. A null old value changes the
    // text to IS NULL, so such a row gets a statement of its own. If preparing throws, the slot
    // stays empty and the next row with that text prepares it again.
    void run(const QString &sql, const QList<std::pair<QString, QVariant>> &params, bool mustFind) {
        std::unique_ptr<DbStatement> &cached = prepared[sql];
        if (!cached)
            cached = std::make_unique<DbStatement>(tr, sql);
        DbStatement &st = *cached;
        for (const auto &[name, value] : params) st.setParam(name, value);
        st.execute();
        // The WHERE part names the row by its old values, so no affected row means that it is gone
        // or no longer holds them.
        if (mustFind && st.rowsAffected() == 0)
            throw RowChanged{};
    }

    // Sends one record as one statement, or as none when a modified record has no changed column
    // of this table. Database errors and RowChanged go up to Apply, which turns them into a
    // ReconcileError.
    void write(Record &r, UpdateKind kind, UpdateMode mode) {
        QList<std::pair<QString, QVariant>> params;
        QString sql;
        // A record without saved original values is named by its current ones.
        const std::vector<QVariant> &old = r.orig ? *r.orig : r.values;
        switch (kind) {
            case UpdateKind::Insert: {
                std::vector<int> written;
                for (int i = 0; i < int(columns.size()); ++i)
                    if (r.values[columns[i]->Index()].isValid())
                        written.push_back(i);  // a NULL is left to the column's default and the triggers
                if (written.empty())
                    throw DataSetError(QStringLiteral("Nothing to insert into %1").arg(table));
                std::unique_ptr<DbStatement> &st = inserts[written];
                if (!st)
                    st = std::make_unique<DbStatement>(tr, insertText(written));
                for (int n = 0; n < int(written.size()); ++n)
                    st->setParam(n, bindable(r.values[columns[written[n]]->Index()]));  // :Nn
                st->execute();
                return;
            }
            case UpdateKind::Modify: {
                QStringList sets;
                for (Field *f : columns) {
                    const QVariant &v = r.values[f->Index()];
                    // Unchanged columns stay out of the SET list, so an update does not write back
                    // values that another user may have changed meanwhile.
                    if (sameValue(old[f->Index()], v))
                        continue;
                    const QString p = QStringLiteral("N%1").arg(params.size());
                    sets << dbIdentifier(columnOf(*f)) + QStringLiteral(" = :") + p;
                    params.append({p, bindable(v)});
                }
                if (sets.isEmpty())
                    return;  // only fields of other tables or calculated fields changed
                sql = QStringLiteral("UPDATE %1 SET %2")
                          .arg(dbIdentifier(table), sets.join(QStringLiteral(", ")));
                where(sql, whereFields(mode, r), old, params);
                // The SET parameters come first in params and the old values after them; where
                // relies on that count for its names.
                run(sql, params, true);
                return;
            }
            case UpdateKind::Delete:
                sql = QStringLiteral("DELETE FROM %1").arg(dbIdentifier(table));
                where(sql, whereFields(mode, r), old, params);
                run(sql, params, true);
                return;
        }
    }

    // Reads the row again from the table by its key (or all old values); false when it is gone.
    bool refetch(Record &r) {
        QStringList cols;
        for (Field *f : columns) cols << dbIdentifier(columnOf(*f));
        QString sql =
            QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), dbIdentifier(table));
        QList<std::pair<QString, QVariant>> params;
        // The old values are used because the key itself may have been edited in this record, and
        // the table still has the row under its old key.
        const std::vector<QVariant> &old = r.orig ? *r.orig : r.values;
        where(sql, keys.empty() ? whereFields(UpdateMode::WhereAll, r) : keys, old, params);
        DbStatement st(tr, sql);
        for (const auto &[name, value] : params) st.setParam(name, value);
        st.execute();
        if (!st.next())
            return false;
        // The select list was built from columns in this order, so result column i belongs to
        // columns[i]. Fields outside columns, such as those of a joined table, keep the values
        // they had.
        for (size_t i = 0; i < columns.size(); ++i)
            r.values[columns[i]->Index()] =
                st.isNull(int(i)) ? QVariant() : columns[i]->Convert(st.value(int(i)));
        st.close();
        return true;
    }
};

}  // namespace

SqlQuery::SqlQuery(DbConnection &connection, const QString &sql) : connection_(&connection) {
    SetSQL(sql);
}

// Scans the text once to rebuild the parameter list. Each skipped part leaves i on its last
// character, and the loop's own step moves past it; a part that is never closed ends the scan.
void SqlQuery::SetSQL(const QString &sql) {
    sql_ = sql;
    // Names after ':' outside texts, quoted names and comments, in order of first use.
    QStringList names;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A doubled quote needs no special case: 'it''s :x' is read as two texts side by side, so
        // the colon inside stays hidden.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = sql.indexOf(c, i + 1);
            i = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            const int end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end;
        } else if (c == QLatin1Char('/') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 1;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() &&
                   (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            // j stops at the first character that cannot belong to a name: ":ID$1+2" gives ID$1,
            // and i is set back to the 1 so that the loop goes on at the plus sign.
            int j = i + 1;
            while (j < sql.size() &&
                   (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('$')))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            // Names differing only in case are one parameter, listed in the spelling met first.
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            i = j - 1;
        }
    }
    // A parameter whose name is also in the new text keeps its value, a new one starts null, and
    // one no longer used is dropped. The old list must stay whole until the new one is filled from
    // it.
    Params next;
    for (const QString &n : names) {
        const Param *old = params_.FindParam(n);
        next.Add(n, old ? old->Value : QVariant());
    }
    params_ = next;
}

// Checks that there is something to run and decides how a lost link is met. With structureOnly the
// statement is still executed, but no rows are read.
Provider::FetchResult Provider::Fetch(const Params &overrides, bool structureOnly) {
    if (!query_ || !query_->Connection())
        throw DataSetError(QStringLiteral("The provider has no query or connection"));
    if (query_->SQL().trimmed().isEmpty())
        throw DataSetError(QStringLiteral("The provider's query has no SQL text"));
    DbConnection &conn = *query_->Connection();
    // Inside the caller's open transaction the read runs once and a failure goes to the caller: a
    // new link could not carry on that transaction or the work already done in it.
    DbTransaction *tr = query_->Transaction();
    if (tr && tr->inTransaction())
        return fetchIn(overrides, structureOnly);
    // A read in a transaction of its own reads again after a lost link, on the link made again.
    return RunAgainAfterLostLink(conn, [&] { return fetchIn(overrides, structureOnly); });
}

// The result of one defineColumns call in defs, with the inputs it was made from, so fetchIn can
// tell whether it still holds.
struct Provider::Definitions {
    QList<DbColumn> from;
    QString table, keys;
    QList<FieldDef> defs;
};

// The field definitions of a statement's columns: their types, which columns of the update table are
// written and compared, its key. A kept statement hands out the same columns each time it runs: what was
// made of them is used again.
QList<FieldDef> Provider::defineColumns(DbTransaction &tr, const QList<DbColumn> &cols) {
    QList<FieldDef> defs;
    // Without a set update table, the first column that comes from a table decides. In a join the
    // order of the select list therefore chooses which table is written.
    QString table = updateTable_;
    if (table.isEmpty())
        for (const DbColumn &c : cols)
            if (!c.relation.isEmpty()) {
                table = c.relation;
                break;
            }
    table = table.trimmed().toUpper();
    // The system tables are read once for each table name. A table without a primary key is
    // remembered too, with an empty list, so it is not asked for again.
    if (!table.isEmpty() && !primaryKeys_.contains(table)) {
        QStringList pk, computed;
        DbStatement k(
            tr, QStringLiteral("SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c "
                               "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
                               "WHERE c.RDB$RELATION_NAME = :T AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                               "ORDER BY s.RDB$FIELD_POSITION"));
        k.setParam(QStringLiteral("T"), table);
        k.execute();
        while (k.next()) pk << k.value(0).toString().trimmed();
        DbStatement cc(tr,
                       QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf "
                                      "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                                      "WHERE rf.RDB$RELATION_NAME = :T AND f.RDB$COMPUTED_BLR IS NOT NULL"));
        cc.setParam(QStringLiteral("T"), table);
        cc.execute();
        while (cc.next()) computed << cc.value(0).toString().trimmed();
        primaryKeys_.insert(table, pk);
        computedColumns_.insert(table, computed);
    }
    const QStringList keyNames =
        keyFields_.isEmpty() ? primaryKeys_.value(table) : SplitFieldNames(keyFields_);
    const QStringList computed = computedColumns_.value(table);
    QSet<QString> used;
    for (const DbColumn &c : cols) {
        FieldDef def;
        QString name = c.name.isEmpty() ? c.field : c.name;
        if (name.isEmpty())
            name = QStringLiteral("COLUMN");
        QString unique = name;
        // Repeated names get a number, compared without case: ID, id and ID become ID, id_1 and
        // ID_2. Field names are thus unique within the dataset.
        for (int n = 1; used.contains(unique.toUpper()); ++n) unique = name + QStringLiteral("_%1").arg(n);
        used.insert(unique.toUpper());
        def.name = unique;
        def.type = fieldTypeOf(c);
        def.size = (c.type == DbType::Char || c.type == DbType::Varchar) ? c.charLength : 0;
        def.scale = c.type == DbType::Numeric ? -c.scale : 0;
        // Precision follows from the storage length in bytes: up to 2 gives 4 digits, up to 4
        // gives 9, more gives 18. The column's scale is negative for decimals, so length 4 with
        // scale -2 becomes precision 9, scale 2.
        def.precision = c.type == DbType::Numeric ? (c.length <= 2 ? 4 : c.length <= 4 ? 9 : 18) : 0;
        def.origin =
            c.relation.isEmpty() ? QString() : c.relation.trimmed() + QLatin1Char('.') + c.field.trimmed();
        def.providerFlags = 0;
        const bool ofTable = !c.relation.isEmpty() &&
                             c.relation.trimmed().compare(table, Qt::CaseInsensitive) == 0 &&
                             !c.field.isEmpty();
        // Computed columns and those of other tables or expressions keep neither update nor
        // compare flag, so they never enter a SET list or a comparison of old values.
        if (ofTable && !computed.contains(c.field.trimmed(), Qt::CaseInsensitive)) {
            def.providerFlags = pfInUpdate;
            if (!isBlob(def.type))
                def.providerFlags |= pfInWhere;
        }
        // Key fields set by the caller are matched by the dataset's field name, after numbering; a
        // primary key from the system tables is matched by the table's column name. An alias thus
        // hides a column from the first but not from the second.
        const QString keyName = keyFields_.isEmpty() ? c.field.trimmed() : unique;
        if ((ofTable || !keyFields_.isEmpty()) && keyNames.contains(keyName, Qt::CaseInsensitive))
            def.providerFlags |= pfInKey;
        defs.append(def);
    }
    // The kept copy of cols shares its data with the statement's list, which is what lets fetchIn
    // recognise the same columns later.
    defined_ = std::make_shared<const Definitions>(Definitions{cols, updateTable_, keyFields_, defs});
    return defs;
}

Provider::FetchResult Provider::fetchIn(const Params &overrides, bool structureOnly) {
    DbConnection &conn = *query_->Connection();
    DbTransaction *tr = query_->Transaction();
    // A read of its own needs no one view of the data: it runs in the connection's kept read transaction,
    // which starts and ends none (each would write a page of the database).
    if (!tr || !tr->inTransaction())
        tr = &conn.readTransaction();
    DbStatement st(*tr, query_->SQL());
    // A value in overrides wins over the query's own parameter of that name, and a name found in
    // neither is bound as null.
    for (const QString &name : st.paramNames()) {
        if (const Param *p = overrides.FindParam(name))
            st.setParam(name, bindable(p->Value));
        else if (const Param *q = query_->GetParams().FindParam(name))
            st.setParam(name, bindable(q->Value));
        else
            st.setParamNull(name);
    }
    st.execute();

    FetchResult res;
    const QList<DbColumn> &cols = st.columns();
    // isSharedWith compares the list's storage and not its contents, so the test is cheap. Holding
    // the copy in defined_ keeps that storage from being reused for other columns. The update
    // table and key fields are compared as well because the flags depend on them.
    if (defined_ && cols.isSharedWith(defined_->from) && defined_->table == updateTable_ &&
        defined_->keys == keyFields_)
        res.columns = defined_->defs;
    else
        res.columns = defineColumns(*tr, cols);
    if (!structureOnly) {
        const int n = int(cols.size());
        while (st.next()) {
            // Values start out invalid, and a null column is left that way: an invalid value is
            // how null is told throughout, down to the WHERE text.
            std::vector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                if (!st.isNull(i))
                    row[i] = st.value(i);
            res.rows.push_back(std::move(row));
        }
    }
    st.close();
    return res;
}

// Writes the changed records and returns the number of errors still counted. It neither commits
// nor rolls back; that is left to the transaction's owner.
int Provider::Apply(DataSet &ds, DbTransaction &transaction, int maxErrors, bool &aborted) {
    aborted = false;
    DataSet::Private *d = ds.d.get();
    if (!d->store)
        return 0;
    std::vector<Record *> changed;
    for (auto &r : d->store->records)
        if (r->status != UpdateStatus::Unmodified)
            changed.push_back(r.get());
    if (changed.empty())
        return 0;
    // Changes go out in the order they were made and not in row order, so a statement that depends
    // on an earlier change finds it done.
    std::stable_sort(changed.begin(), changed.end(),
                     [](const Record *a, const Record *b) { return a->changeSeq < b->changeSeq; });

    Writer w{ds, transaction, updateTable_.trimmed().toUpper(), {}, {}};
    // With no update table set, the first data field whose origin names a table decides, much as
    // in defineColumns.
    if (w.table.isEmpty())
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (ds.FieldAt(i).Kind() == FieldKind::Data && !tableOf(ds.FieldAt(i)).isEmpty()) {
                w.table = tableOf(ds.FieldAt(i)).toUpper();
                break;
            }
    if (w.table.isEmpty())
        throw DataSetError(QStringLiteral("Dataset '%1': no table to write its changes to").arg(ds.Name()));
    for (int i = 0; i < ds.FieldCount(); ++i) {
        Field &f = ds.FieldAt(i);
        if (f.Kind() != FieldKind::Data)
            continue;
        const QString t = tableOf(f);
        if (!t.isEmpty() && t.compare(w.table, Qt::CaseInsensitive) != 0)
            continue;  // a column of another table of a join
        if (f.GetProviderFlags() & pfInUpdate)
            w.columns.push_back(&f);
        if (f.GetProviderFlags() & pfInKey)
            w.keys.push_back(&f);
    }
    // Only WhereAll can name a row by its other columns; the other modes would have nothing to put
    // in the WHERE part.
    if (w.keys.empty() && updateMode_ != UpdateMode::WhereAll)
        throw DataSetError(
            QStringLiteral("Dataset '%1': no key fields to identify the rows of %2").arg(ds.Name(), w.table));

    int errors = 0;
    for (Record *r : changed) {
        const UpdateKind kind = r->status == UpdateStatus::Inserted  ? UpdateKind::Insert
                                : r->status == UpdateStatus::Deleted ? UpdateKind::Delete
                                                                     : UpdateKind::Modify;
        ReconcileError err;
        try {
            w.write(*r, kind, updateMode_);
            // The record is only marked here and keeps its status, since the transaction may still
            // be rolled back.
            r->applied = true;
            continue;
        } catch (const RowChanged &) {
            err.message = QStringLiteral("The row was changed or deleted by another user since it was read");
            err.rowNotFound = true;
        } catch (const DbError &e) {
            err.message = exceptionText(e);
            err.errorCode = int(e.gdsCode());
            err.conflict = e.isUpdateConflict();
        }
        ++errors;
        // Skip stands when there is no handler or the handler leaves it: the record keeps its
        // change and stays unapplied.
        ReconcileAction action = ReconcileAction::Skip;
        if (ds.OnReconcileError) {
            // reconcileRec points at the refused record only while the handler runs; the
            // destructor clears it even if the handler throws.
            struct Scope {
                DataSet::Private *d;
                ~Scope() { d->reconcileRec = nullptr; }
            } scope{d};
            d->reconcileRec = r;
            ds.OnReconcileError(ds, err, kind, action);
        }
        switch (action) {
            case ReconcileAction::Skip:
                break;
            // Ends at once with this error counted. Records already written stay in the
            // transaction until its owner decides.
            case ReconcileAction::Abort:
                aborted = true;
                return errors;
            case ReconcileAction::Merge:
            case ReconcileAction::Correct:
                // One more try, with the values the record has after the handler ran. Merge names
                // the row by its key alone, so another user's changes to other columns no longer
                // stop it. Success takes the error back; a second refusal stays counted and the
                // handler is not asked again.
                try {
                    w.write(*r, kind,
                            action == ReconcileAction::Merge ? UpdateMode::WhereKeyOnly : updateMode_);
                    r->applied = true;
                    --errors;
                } catch (const RowChanged &) {
                } catch (const DbError &) {
                }
                break;
            case ReconcileAction::Cancel:
                d->revertRecord(r);
                break;
            case ReconcileAction::Refresh:
                // A refused insert has no stored row to read, so it is reverted. Otherwise the
                // values read from the table are merged into the record, or the record is dropped
                // when the row no longer exists.
                if (kind == UpdateKind::Insert) {
                    d->revertRecord(r);
                } else if (w.refetch(*r)) {
                    d->mergeRecord(r);
                    ++d->store->version;
                } else {
                    d->store->remove(r);
                }
                break;
        }
        // A negative maxErrors sets no limit; 0 stops after the first error that remains counted,
        // 2 after the third. The records behind it are not tried, and aborted stays false.
        if (maxErrors >= 0 && errors > maxErrors)
            break;
    }
    return errors;
}

UpdateBatch::UpdateBatch(DbTransaction &transaction) : transaction_(transaction) {}

// A batch left without Commit, MarkCommitted or Rollback is rolled back here. An exception must
// not leave a destructor, so a failing rollback is swallowed.
UpdateBatch::~UpdateBatch() {
    if (!done_) {
        try {
            Rollback();
        } catch (...) {
        }
    }
}

int UpdateBatch::Apply(DataSet &dataSet, int maxErrors) {
    // The dataset's own reconcile handler still decides; the batch only notes the server's message.
    auto own = dataSet.OnReconcileError;
    // The wrapper notes the latest message and whether all refusals so far were update conflicts,
    // then passes the action on to the dataset's own handler. It captures this batch, so it must
    // be taken off again on both ways out of the method.
    dataSet.OnReconcileError = [this, own](DataSet &d, const ReconcileError &e, UpdateKind k,
                                           ReconcileAction &a) {
        lastRefusal_ = e.message;
        allConflicts_ = allConflicts_ && e.conflict;
        if (own)
            own(d, e, k, a);
    };
    int n = 0;
    try {
        n = dataSet.ApplyUpdates(maxErrors, transaction_);
    } catch (...) {
        dataSet.OnReconcileError = std::move(own);
        throw;
    }
    dataSet.OnReconcileError = std::move(own);
    // The dataset is listed even when some of its rows were refused, but not when the apply threw.
    // The pointer is used again at the commit, so the dataset must live until then.
    applied_.push_back(&dataSet);
    errors_ += n;
    return n;
}

// If the commit throws, done_ stays false: the datasets keep their pending changes and the
// destructor rolls back.
void UpdateBatch::Commit() {
    transaction_.commit();
    MarkCommitted();
}

// Tells the datasets that their changes are stored; call it directly only when the transaction has
// been committed elsewhere.
void UpdateBatch::MarkCommitted() {
    done_ = true;
    for (DataSet *ds : applied_) ds->CommitUpdates();
}

void UpdateBatch::Rollback() {
    // Set before the rollback, so one that throws is not tried again by the destructor. The
    // datasets are not told, and their changes remain pending.
    done_ = true;
    if (transaction_.inTransaction())
        transaction_.rollback();
}
