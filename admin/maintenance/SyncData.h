#pragma once
// The branch exchange: documents and masters travel between head office and branches as dataset files
// (platform/data/DataSetFile) in one shared exchange folder. A site writes files after a committed save;
// the other site applies and deletes them when its user synchronises.
//
// Files: "po<branch>_<part><number>.cds" for purchase orders, "pch_<part><branch><number>.cds",
// "inv_<part>..." and "cm_<part>..." for purchases, inventory invoices and accounts-side vouchers, the
// number zero-padded to six digits; part 1 the header, 2 the lines, 3 the charges, 4 the extra narration.
// Masters: "ma<branch>_ac.cds" (ACMASTER), "_pa" (PARTYMAS), "_pr" (I_PRODUCT with its price and location
// rows nested) and "_ca" (I_CATEGORY), the rows changed today. Every file is written to a temporary name and
// renamed into place; a document's header is written last, so a reader that finds it finds its parts.
//
// Internal keys are local to each database: the import finds a document again by its visible number, year
// (and transaction code) and a product by its first code, and rewrites the keys. Each document (all its
// part files) is applied in one transaction of a connection of its own, then its files are deleted; the
// master files are applied together in one. The document arrives whole: its status (a cancellation
// travels) and exactly the lines and charges it holds now. A file that cannot be read (damaged, truncated,
// no dataset file), does not carry the columns of its table, is addressed to another branch, comes from a
// branch the company does not list, names a product the company does not know or would overwrite another
// branch's document is refused: nothing of its document is written, its files stay in the folder (a later
// export replaces them) and a note says why. A document that arrives again unchanged is skipped with a note.
// Database and folder errors raise (DbError, MolvoError). Main thread; blocking.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

struct TSyncResult {
    bool applied = false;  // a document (or a master file with rows) was written
    QStringList notes;     // one line per file refused or skipped, for the log
};

// database: the attach string of the company database (the main connection's "Database"); the private
// connection takes the installation's credentials. folder: the exchange folder.
bool ExportPOFiles(const QString &database, const QString &folder, qint64 poKey);
bool ExportPchFiles(const QString &database, const QString &folder, qint64 pchKey);
bool ExportInvFiles(const QString &database, const QString &folder, qint64 invKey);
// The masters changed today for the branch, or for every row of BRANCH when the code is empty; a file
// only when it holds rows.
bool ExportMasterFiles(const QString &database, const QString &folder, const QString &branchCode);

// A branch: the purchase orders addressed to its own code.
TSyncResult ImportPOFiles(const QString &database, const QString &folder, const QString &ownBranchCode);
// Head office: the documents of every branch it lists in BRANCH (none listed: nothing is imported).
TSyncResult ImportPchFiles(const QString &database, const QString &folder);
TSyncResult ImportInvFiles(const QString &database, const QString &folder);
TSyncResult ImportCashMemoFiles(const QString &database, const QString &folder);
// A branch: the four master files of its own code.
TSyncResult ImportMasterFiles(const QString &database, const QString &folder, const QString &ownBranchCode);

// One synchronisation in the role of the database: a branch (own code given) imports masters, then
// purchase orders; head office imports purchases, inventory invoices, then vouchers. entry receives each
// line for the log as it happens: "Imported master", "Imported PO", "Imported Purchase", "Imported Stock
// Issues", "Imported Cash Memo", and the notes of refused and skipped files. An error ends the run.
void RunSynchronise(const QString &database, const QString &folder, const QString &branchCode,
                    const std::function<void(const QString &)> &entry);

// The local log "SyncLog.txt": one entry a line, newest first, "dd/mm/yyyy hh:nn " and the text; at most
// 50 lines when saved.
class TSyncLog {
public:
    static constexpr int MaxLines = 50;
    static QString Entry(const QString &text, const QDateTime &at);
    // The lines of the file; none when it is missing.
    static QStringList Load(const QString &path);
    // The newest 50 lines, replacing the file. Raises MolvoError naming the file when it cannot be written.
    static void Save(const QString &path, QStringList lines);
};

// Points the inventory saves' exchange hooks at the exports above (called once at program start).
void RegisterSyncExports();
