/*
 * Provides the scratch database and the objects that read from it. The first call of db() creates
 * the file and its tables, and reset() then brings the rows to a fixed state in one transaction. A
 * Chain carries query rows from conn through a provider into a client dataset, while scalar()
 * checks the stored result over the second connection and therefore sees committed data alone.
 */
#pragma once
// The embedded database of the dataset tests: created once per test program, reset by each test.

#include "DataTestUtil.h"
#include "platform/data/Provider.h"

// One embedded database for the whole program; each test resets the rows it uses.
struct Db {
    DbConnectParams params;
    DbConnection conn;   // the program's connection
    DbConnection other;  // another user

    // The tables are made over conn before other is opened. HEAD and LINES have compound keys and
    // SETTINGS has none, so writes with and without a key can be tested.
    Db() {
        params.database = testdb::tempPath(".fdb");
        conn.create(params);
        for (const char *ddl : {
                 "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER,"
                 " PRICE DOUBLE PRECISION, VDATE DATE, CODE CHAR(3), NOTE BLOB SUB_TYPE TEXT, AMT "
                 "NUMERIC(15,2),"
                 " TWICE COMPUTED BY (QTY * 2))",
                 "CREATE UNIQUE INDEX ITEMS_NAME ON ITEMS (NAME)",
                 "CREATE TABLE HEAD (TRAN_CODE SMALLINT NOT NULL, TRAN_NO INTEGER NOT NULL, NARRATION "
                 "VARCHAR(40),"
                 " PRIMARY KEY (TRAN_CODE, TRAN_NO))",
                 "CREATE TABLE LINES (TRAN_CODE SMALLINT NOT NULL, TRAN_NO INTEGER NOT NULL, SERIAL_NO "
                 "SMALLINT NOT NULL,"
                 " AC_CODE VARCHAR(8), AMOUNT DOUBLE PRECISION, PRIMARY KEY (TRAN_CODE, TRAN_NO, SERIAL_NO))",
                 "CREATE TABLE SETTINGS (NAME VARCHAR(20), VAL VARCHAR(20))",
             })
            conn.executeImmediate(QString::fromLatin1(ddl));
        other.open(params);
    }
    // other goes first, since a database that is still in use elsewhere cannot be dropped. An
    // error must not leave a destructor, so a failed drop falls back to deleting the file.
    ~Db() {
        other.close();
        try {
            conn.dropDatabase();
        } catch (...) {
            QFile::remove(params.database);
        }
    }
    void reset() {
        DbTransaction tr(conn);
        for (const char *sql :
             {"DELETE FROM ITEMS", "DELETE FROM LINES", "DELETE FROM HEAD", "DELETE FROM SETTINGS",
              "INSERT INTO ITEMS (ID, NAME, QTY, PRICE, VDATE, CODE, AMT) VALUES (1, 'apple', 5, 1.5, "
              "'2024-01-10', 'A', 10.25)",
              "INSERT INTO ITEMS (ID, NAME, QTY, PRICE) VALUES (2, 'banana', NULL, 0.25)",
              "INSERT INTO ITEMS (ID, NAME, QTY, PRICE) VALUES (3, 'cherry', 120, 7)",
              "INSERT INTO HEAD VALUES (5, 1, 'first')", "INSERT INTO HEAD VALUES (5, 2, 'second')",
              "INSERT INTO LINES VALUES (5, 1, 1, '1001', 100)",
              "INSERT INTO LINES VALUES (5, 1, 2, '2001', -100)",
              "INSERT INTO LINES VALUES (5, 2, 1, '1001', 40)", "INSERT INTO SETTINGS VALUES ('A', '1')",
              "INSERT INTO SETTINGS VALUES ('B', '2')"}) {
            DbStatement st(tr, QString::fromLatin1(sql));
            st.execute();
        }
        tr.commit();  // one commit: each one waits for the disk
    }
    // Returns the first column of the first row, or an invalid QVariant if there is no row.
    QVariant scalar(const QString &sql) {
        DbTransaction tr(other);
        DbStatement st(tr, sql);
        st.execute();
        const QVariant v = st.next() ? st.value(0) : QVariant();
        st.close();
        tr.commit();
        return v;
    }
};

// The static is built on the first call, so a run that never asks for it creates no database.
inline Db &db() {
    static Db instance;
    return instance;
}

// query -> provider -> client dataset, as the data modules chain them
struct Chain {
    // The order of these members matters: provider points to query and cds to provider, and
    // destruction runs the other way round.
    SqlQuery query;
    Provider provider;
    DataSet cds;
    Chain(const QString &sql, UpdateMode mode) : query(db().conn, sql), provider(&query, mode) {
        cds.SetProvider(&provider);
    }
};
