#pragma once
// Attachments: files kept as blobs in DOCUMENTS, in the company database or, when the company uses it
// (DocDatabaseEnabled), in its document database. TDocumentsData holds the attachments of one owner (a
// party, product, user, voucher or job) and every rule of them: the size limit, the names kept of a
// file (its base name only, never a folder), the private folder a file is written to for viewing, and
// which files are handed to the desktop (documents only; nothing is ever run). No windows; main thread.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"

#include <QString>

#include <functional>

class DbConnection;

struct TDocumentOwner {
    enum Kind { Party, Product, User, Voucher, VoucherOrJob } kind = Party;
    QString acCode;
    qint64 prodKey = -1;
    QString userId;
    int tranCode = -1;
    qint64 tranNo = -1;
    QString jobNo;

    static TDocumentOwner party(const QString &acCode);
    static TDocumentOwner product(qint64 prodKey);
    static TDocumentOwner user(const QString &userId);
    static TDocumentOwner voucher(int tranCode, qint64 tranNo, const QString &acCode);
    static TDocumentOwner voucherOrJob(int tranCode, qint64 tranNo, const QString &acCode,
                                       const QString &jobNo);
};

// Run after an attachment row was saved (the expiry reminder of the document); set by the program.
extern std::function<void(qint32 docId)> DocumentSavedHook;

// The connection attachments live on: the document database when the company uses it, else the
// company database (FDConnection1).
DbConnection &DocumentsConnection();

// The last part of a file name however it was written ("C:\a\b.pdf", "../x.sh" give "b.pdf", "x.sh").
QString AttachmentBaseName(const QString &fileName);
// True for the kinds of document the attach dialog offers (pdf, Word, text, Excel, pictures).
bool IsDocumentFileName(const QString &fileName);
// The folder attachments are written to for viewing: below the temporary folder, readable by the
// user only; made when missing.
QString PrivateAttachmentFolder();

enum class TViewResult {
    Nothing,    // the row has no file
    PdfViewer,  // a PDF: show it in the program's viewer (path)
    Opened,     // a document handed to the desktop's handler
    SavedOnly,  // not a document: written to the private folder and not opened
    NotOpened,  // a document the desktop's handler did not take
};

class TDocumentsData {
public:
    explicit TDocumentsData(const TDocumentOwner &owner);
    TDocumentsData(const TDocumentsData &) = delete;
    TDocumentsData &operator=(const TDocumentsData &) = delete;

    const TDocumentOwner &Owner() const { return owner_; }
    // 5 MB in the document database, 2 MB in the company database.
    qint64 SizeLimit() const;

    void Open();  // the owner's rows by DOC_ID, the group and user lists
    // The members of the current row's group (none without a group), the users a row's user is
    // chosen from.
    void OpenGroupUsers();
    void Close();
    void Add();  // a new row of the owner with the next DOC_ID
    // The file's bytes and names into the current row (in edit). Refused over the size limit with
    // "Filesize more than 5 MB not allowed as attachment" (2 MB) and the row is left unchanged.
    void Attach(const QString &path);
    void Save();    // posts a pending row (a name is required) and applies it
    void Delete();  // the current row, applied at once
    // Writes the current row's file into the private folder under its base name and returns the path
    // in path; a PDF goes to the viewer, another document to the desktop's handler, anything else is
    // only written.
    TViewResult View(QString &path);

    SqlQuery qryDocuments;
    Provider dspDocuments;
    DataSet cdsDocuments{QStringLiteral("cdsDocuments")};
    DataSource dsDocuments;
    SqlQuery qryGroups, qryUsers, qryGroupUsers;
    Provider dspGroups, dspUsers, dspGroupUsers;
    DataSet cdsGroups{QStringLiteral("cdsGroups")}, cdsUsers{QStringLiteral("cdsUsers")},
        cdsGroupUsers{QStringLiteral("cdsGroupUsers")};

private:
    TDocumentOwner owner_;
};

// The read-only list of every attachment of the company (the "Document View" list): the names and
// dates by DOC_ID, without the files' bytes, which are read for the one row viewed.
class TDocumentListData {
public:
    TDocumentListData();
    TDocumentListData(const TDocumentListData &) = delete;
    TDocumentListData &operator=(const TDocumentListData &) = delete;

    void Open();  // on DocumentsConnection()
    // Reads the current row's file by its DOC_ID and views it as TDocumentsData::View does.
    TViewResult View(QString &path);

    SqlQuery qryAll;
    Provider dspAll;
    DataSet cdsAll{QStringLiteral("cdsAll")};
    DataSource dsAll;
};

// The generator, table, key and indexes of a document database.
extern const QString DocumentsDatabaseSchema;
// Creates the document database at path (page size 8192, UTF8) with the schema above; raises the
// server's error (one that exists already, for instance).
void CreateDocumentsDatabase(DbConnectParams params);
// Copies every attachment of the company database into its document database (by DOC_ID, added or
// replaced). A row that fails asks Abort, Retry or Ignore. When rows were read and every one was copied,
// the company switches to the document database (COMPANY.DOC_DATABASE "Y", DocDatabaseEnabled), its own
// rows are deleted and the document database's next DOC_ID follows the highest one copied. Returns the
// rows read; copied gives the rows written.
int MoveDocumentsToDocDatabase(DbConnection &company, DbConnection &documents, int &copied);

// Writes DOCUMENTS row bytes of one DOC_ID into the private folder and views it as TDocumentsData::View
// does (the read-only document list uses it).
TViewResult ViewStoredDocument(DataSet &row, QString &path);
