#pragma once
// The engine's record reads table by table (MON$TABLE_STATS of every attachment to the database, so a
// program that writes through several connections is counted whole), and the check that a write path
// reads no more per document as the documents before it grow: a statement whose plan was chosen on
// young tables and scans shows as reads per document that rise with the table.

#include <QHash>
#include <QString>

class DbConnection;

struct TableReadCount {
    qint64 seq = 0, idx = 0;
    qint64 total() const { return seq + idx; }
};

struct TableReads {
    QHash<QString, TableReadCount> byTable;
    qint64 total() const;
    qint64 seq() const;
    TableReads operator-(const TableReads &before) const;
};

// The reads of every attachment to db's database so far, by table; the system tables left out.
TableReads tableReads(DbConnection &db);

// Reads per document over windows of a growing run: mark() at the start of a window and at its end with
// the documents written so far; grown() compares the last window with the first.
class ReadGrowth {
public:
    void mark(DbConnection &db, qint64 documents);
    // Reads per document of the window from mark `from` to mark `from + 1`.
    double perDocument(int from) const;
    int windows() const { return int(marks_.size()) - 1; }
    // The last window reads more per document than the first by over `factor` (and by more than one
    // read per document, so that a few reads of a tiny table do not count).
    bool grown(double factor = 1.2) const;
    // "reads per document: first window 41.0 (seq 0.0), last window 41.0 (seq 0.0)" and the tables whose
    // reads per document grew.
    QString describe() const;

private:
    struct Mark {
        qint64 documents;
        TableReads reads;
    };
    TableReads window(int from) const;
    qint64 documentsIn(int from) const;
    QList<Mark> marks_;
};
