/*
 * Stores, lists and shows files attached to a party, product, user, voucher or job, kept as
 * DOCUMENTS rows. A TDocumentOwner selects the rows that TDocumentsData loads, and also fills the
 * key fields of new ones. Attach and Save move a file from disk through the client data set into
 * the database; View writes it back out to a private folder and decides how it may be opened.
 * DocumentsConnection picks the company or the separate document database by DocDatabaseEnabled,
 * so data sets get their connection in Open, not when constructed. MoveDocumentsToDocDatabase
 * copies the rows across and then switches that flag.
 */
#include "shell/core/Attachments.h"

#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/db/Script.h"
#include "platform/sys/Questions.h"
#include "platform/sys/Workstation.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Save calls this with the DOC_ID once the row has been written; it may be left unset. Deleting a
// document does not call it.
std::function<void(qint32 docId)> DocumentSavedHook;

namespace {

// Joined as kFields + ownerCondition + kOrder, so a condition must be complete in itself. For a
// product this gives "... where PRODKEY = :PRODKEY order by DOC_ID".
const QString kFields = QStringLiteral("select * from DOCUMENTS where ");
const QString kOrder = QStringLiteral(" order by DOC_ID");
const QString kGroups = QStringLiteral("select distinct GROUPID from GROUPDET order by GROUPID");
const QString kUsers = QStringLiteral("select USERID from USERS order by USERID");
const QString kGroupUsers =
    QStringLiteral("select distinct USERID from GROUPDET where GROUPID = :GROUPID order by USERID");
const QString kList = QStringLiteral(
    "select DOC_ID, ATTACH_NAME, ATTACH_FILENAME, ISSUE_DATE, EXPIRY_DATE from DOCUMENTS order by DOC_ID");
const QString kOneDocument = QStringLiteral("select * from DOCUMENTS where DOC_ID = :DOC_ID");

// 5 MB and 2 MB. Keep both whole multiples of 1048576, because sizeRefusal divides by that number
// without a remainder.
constexpr qint64 kDocDatabaseLimit = 5242880;
constexpr qint64 kCompanyDatabaseLimit = 2097152;

// The parameter names here must match those set in setOwnerParams. A voucher's acCode is not part
// of its condition; it is only written into new rows.
QString ownerCondition(const TDocumentOwner &o) {
    switch (o.kind) {
        case TDocumentOwner::Party:
            return QStringLiteral("AC_CODE = :AC_CODE");
        case TDocumentOwner::Product:
            return QStringLiteral("PRODKEY = :PRODKEY");
        case TDocumentOwner::User:
            return QStringLiteral("USERID = :USERID");
        case TDocumentOwner::Voucher:
            return QStringLiteral("TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO");
        case TDocumentOwner::VoucherOrJob:
            // An empty job number is left out of the condition, as comparing with it could bring
            // in unrelated rows whose JOB_NO is blank.
            return o.jobNo.isEmpty() ? QStringLiteral("TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO")
                                     : QStringLiteral(
                                           "(TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO) or "
                                           "JOB_NO = :JOB_NO");
    }
    // Reached only for a kind outside the switch; it then selects no rows instead of every
    // document.
    return QStringLiteral("1 = 0");
}

void setOwnerParams(SqlQuery &q, const TDocumentOwner &o) {
    switch (o.kind) {
        case TDocumentOwner::Party:
            q.SetParam(QStringLiteral("AC_CODE"), o.acCode);
            break;
        case TDocumentOwner::Product:
            q.SetParam(QStringLiteral("PRODKEY"), o.prodKey);
            break;
        case TDocumentOwner::User:
            q.SetParam(QStringLiteral("USERID"), o.userId);
            break;
        case TDocumentOwner::VoucherOrJob:
            // Must be the same test as in ownerCondition: without a job number the SQL has no
            // :JOB_NO to set. The voucher parameters are needed either way, hence the
            // fall-through.
            if (!o.jobNo.isEmpty())
                q.SetParam(QStringLiteral("JOB_NO"), o.jobNo);
            [[fallthrough]];
        case TDocumentOwner::Voucher:
            q.SetParam(QStringLiteral("TRAN_CODE"), o.tranCode);
            q.SetParam(QStringLiteral("TRAN_NO"), o.tranNo);
            break;
    }
}

QString sizeRefusal(qint64 limit) {
    return QStringLiteral("Filesize more than %1 MB not allowed as attachment").arg(limit / 1048576);
}

// Writes the bytes under the base name into the private folder, readable and writable by the user
// only and never executable.
QString writePrivate(const QString &fileName, const QByteArray &bytes) {
    // The stored name may carry folders. Keeping only its last part means "../../a.pdf" is written
    // as a.pdf inside the private folder.
    const QString name = AttachmentBaseName(fileName);
    if (name.isEmpty())
        throw MolvoError(QStringLiteral("The attachment has no usable file name."));
    const QString path = QDir(PrivateAttachmentFolder()).filePath(name);
    // Drops the copy from an earlier viewing, so the bytes go into a new file rather than through
    // whatever stood under that name. Truncate covers the case where the removal fails.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw MolvoError(QStringLiteral("The attachment cannot be written to %1.").arg(path));
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// PDF is tested first because IsDocumentFileName accepts it too and would send it to the desktop.
// For PdfViewer nothing is opened here; the result leaves that to the caller. Kinds not on the
// list are never handed to the desktop, so an attached program is saved but not run.
TViewResult viewFile(const QString &path) {
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return TViewResult::PdfViewer;
    if (!IsDocumentFileName(path))
        return TViewResult::SavedOnly;
    return SysWorkstation::openWithDesktop(path) ? TViewResult::Opened : TViewResult::NotOpened;
}

}  // namespace

TDocumentOwner TDocumentOwner::party(const QString &acCode) {
    TDocumentOwner o;
    o.kind = Party;
    o.acCode = acCode;
    return o;
}

TDocumentOwner TDocumentOwner::product(qint64 prodKey) {
    TDocumentOwner o;
    o.kind = Product;
    o.prodKey = prodKey;
    return o;
}

TDocumentOwner TDocumentOwner::user(const QString &userId) {
    TDocumentOwner o;
    o.kind = User;
    o.userId = userId;
    return o;
}

TDocumentOwner TDocumentOwner::voucher(int tranCode, qint64 tranNo, const QString &acCode) {
    TDocumentOwner o;
    o.kind = Voucher;
    o.tranCode = tranCode;
    o.tranNo = tranNo;
    o.acCode = acCode;
    return o;
}

TDocumentOwner TDocumentOwner::voucherOrJob(int tranCode, qint64 tranNo, const QString &acCode,
                                            const QString &jobNo) {
    // Built as a plain voucher first, so the kind has to be overwritten afterwards.
    TDocumentOwner o = voucher(tranCode, tranNo, acCode);
    o.kind = VoucherOrJob;
    o.jobNo = jobNo;
    return o;
}

// The flag is read at each call, and MoveDocumentsToDocDatabase can change it while the program
// runs. Ask again at each opening instead of keeping the reference.
DbConnection &DocumentsConnection() {
    if (DocDatabaseEnabled) {
        if (!AppConnections.DocConnection)
            throw MolvoError(QStringLiteral("DocConnection is not set up."));
        return AppConnections.DocConnection->connection();
    }
    return DirectConnection();
}

QString AttachmentBaseName(const QString &fileName) {
    QString name = fileName;
    // Names may come from Windows paths, so both separators are treated alike: C:\docs\a.pdf gives
    // a.pdf. A path that ends in a separator gives an empty name, which writePrivate refuses.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1).trimmed();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

bool IsDocumentFileName(const QString &fileName) {
    static const QStringList kinds = {QStringLiteral("pdf"),  QStringLiteral("doc"),  QStringLiteral("docx"),
                                      QStringLiteral("txt"),  QStringLiteral("rtf"),  QStringLiteral("xls"),
                                      QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("jpg"),
                                      QStringLiteral("jpeg"), QStringLiteral("tiff"), QStringLiteral("png")};
    // Only the part after the last dot counts, in any case: A.PDF is accepted, a.pdf.exe is not.
    return kinds.contains(QFileInfo(AttachmentBaseName(fileName)).suffix().toLower());
}

QString PrivateAttachmentFolder() {
    const QString base = TempFolder.isEmpty() ? QDir::tempPath() : TempFolder;
    // One folder per program user, under the configured temporary folder or else the system's.
    const QString folder =
        QDir(base).filePath(QStringLiteral("MolvoAttachments-") +
                            (CurrentUserID.isEmpty() ? QStringLiteral("user") : CurrentUserID));
    QDir().mkpath(folder);
    // Set on each call, so a folder that already existed is narrowed as well. On a directory the
    // execute right is what allows entering it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

// Wires each query through its provider to its client data set, but opens nothing. The owner's
// condition and parameters are fixed here for the life of the object; the connections follow in
// Open and OpenGroupUsers.
TDocumentsData::TDocumentsData(const TDocumentOwner &owner)
    : dspDocuments(&qryDocuments, UpdateMode::WhereKeyOnly),
      dspGroups(&qryGroups),
      dspUsers(&qryUsers),
      dspGroupUsers(&qryGroupUsers),
      owner_(owner) {
    qryDocuments.SetSQL(kFields + ownerCondition(owner_) + kOrder);
    setOwnerParams(qryDocuments, owner_);
    dspDocuments.SetUpdateTableName(QStringLiteral("DOCUMENTS"));
    cdsDocuments.SetProvider(&dspDocuments);
    dsDocuments.SetDataSet(&cdsDocuments);
    qryGroups.SetSQL(kGroups);
    qryUsers.SetSQL(kUsers);
    cdsGroups.SetProvider(&dspGroups);
    cdsUsers.SetProvider(&dspUsers);
    qryGroupUsers.SetSQL(kGroupUsers);
    cdsGroupUsers.SetProvider(&dspGroupUsers);
    for (DataSet *ds : {&cdsGroups, &cdsUsers, &cdsGroupUsers}) ds->SetReadOnly(true);
    // Copies the owner's keys into a new row so that the same owner's query finds it again later.
    // The DOC_ID is drawn from the database that holds the documents, at the moment the row is
    // created, so a cancelled row leaves a gap in the numbers.
    cdsDocuments.OnNewRecord = [this](DataSet &ds) {
        auto set = [&ds](const char *f, const QVariant &v) { ds.FieldByName(QLatin1String(f)).SetValue(v); };
        set("DOC_ID", DocumentsConnection().genId(QStringLiteral("DOC_ID")));
        set("AC_CODE", owner_.acCode);
        set("PRODKEY", owner_.prodKey);
        set("USERID", owner_.kind == TDocumentOwner::User ? owner_.userId : QString());
        set("TRAN_CODE", owner_.tranCode);
        set("TRAN_NO", owner_.tranNo);
        set("JOB_NO", owner_.jobNo);
        set("REMIND_DAYS", 0);
    };
    // Throwing here stops the post, so a row without a name does not get as far as ApplyUpdates.
    // The modification time is renewed at each post.
    cdsDocuments.BeforePost = [](DataSet &ds) {
        if (ds.FieldByName(QStringLiteral("ATTACH_NAME")).AsString().trimmed().isEmpty())
            throw InitError(QStringLiteral("Document Name cannot be empty."));
        ds.FieldByName(QStringLiteral("MODIFIED_DATE")).SetValue(QDateTime::currentDateTime());
    };
}

qint64 TDocumentsData::SizeLimit() const {
    return DocDatabaseEnabled ? kDocDatabaseLimit : kCompanyDatabaseLimit;
}

void TDocumentsData::Open() {
    // Fetched first because it throws when the document database is enabled but not set up; the
    // data sets are then still as they were.
    DbConnection &c = DocumentsConnection();
    qryDocuments.SetConnection(&c);
    cdsDocuments.Close();
    cdsDocuments.Open();
    // Groups and users are people of the company database, wherever the documents are.
    for (SqlQuery *q : {&qryGroups, &qryUsers, &qryGroupUsers}) q->SetConnection(&DirectConnection());
    // cdsGroupUsers is left out because its query needs a group; OpenGroupUsers opens it.
    for (DataSet *ds : {&cdsGroups, &cdsUsers}) {
        ds->Close();
        ds->Open();
    }
}

void TDocumentsData::Close() {
    for (DataSet *ds : {&cdsDocuments, &cdsGroups, &cdsUsers, &cdsGroupUsers}) ds->Close();
}

void TDocumentsData::OpenGroupUsers() {
    QString group;
    // With no current document the group stays empty and the query still runs with it.
    if (cdsDocuments.Active() && !cdsDocuments.IsEmpty())
        group = cdsDocuments.FieldByName(QStringLiteral("GROUPID")).AsString().trimmed();
    // Closed and opened again, so that the query runs with the new group.
    cdsGroupUsers.Close();
    qryGroupUsers.SetConnection(&DirectConnection());
    qryGroupUsers.SetParam(QStringLiteral("GROUPID"), group);
    cdsGroupUsers.Open();
}

void TDocumentsData::Add() {
    cdsDocuments.Append();
}

// Needs a current row, either a new one from Add or an existing one. Every check and the reading
// come before the row is touched, so a refused file changes nothing. The row is only filled here;
// Save writes it.
void TDocumentsData::Attach(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw InitError(QStringLiteral("File does not exist."));
    const qint64 limit = SizeLimit();
    if (info.size() > limit)
        throw InitError(sizeRefusal(limit));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MolvoError(QStringLiteral("The file %1 cannot be read.").arg(path));
    const QByteArray bytes = file.readAll();
    const QString name = AttachmentBaseName(info.fileName());
    // A row just appended by Add is already being edited; an existing one has to be switched over
    // first.
    if (!cdsDocuments.IsEditing())
        cdsDocuments.Edit();
    cdsDocuments.FieldByName(QStringLiteral("ATTACH_DOC")).SetValue(bytes);
    const QString suffix = QFileInfo(name).suffix();
    // "report.final.pdf" has 16 characters: less 3 for the suffix and 1 for the dot, the first 12
    // remain, "report.final". The name ".pdf" leaves an empty stem, which BeforePost refuses
    // unless a name is entered.
    const QString stem = suffix.isEmpty() ? name : name.left(name.size() - suffix.size() - 1);
    // The cuts at 100, 100 and 5 characters follow the column widths in DocumentsDatabaseSchema.
    // ".docx" just fits into the 5.
    cdsDocuments.FieldByName(QStringLiteral("ATTACH_NAME")).SetAsString(stem.left(100));
    cdsDocuments.FieldByName(QStringLiteral("ATTACH_FILENAME")).SetAsString(name.left(100));
    cdsDocuments.FieldByName(QStringLiteral("ATTACH_FILEEXT"))
        .SetAsString(suffix.isEmpty() ? QString() : (QLatin1Char('.') + suffix).left(5));
}

// Posts the row locally and then sends the changes to the database. With nothing changed it
// returns early, without calling the hook.
void TDocumentsData::Save() {
    if (cdsDocuments.IsEditing())
        cdsDocuments.Post();
    if (cdsDocuments.ChangeCount() == 0)
        return;
    const qint32 docId = cdsDocuments.FieldByName(QStringLiteral("DOC_ID")).AsInteger();
    QString refusal;
    // Keeps the first message, so the exception below names the original cause and not a later
    // one.
    cdsDocuments.OnReconcileError = [&refusal](DataSet &, const ReconcileError &e, UpdateKind,
                                               ReconcileAction &a) {
        if (refusal.isEmpty())
            refusal = e.message;
        a = ReconcileAction::Skip;
    };
    const int errors = cdsDocuments.ApplyUpdates(0);
    // The handler holds a reference to the local refusal, so it must not stay attached after this
    // method returns.
    cdsDocuments.OnReconcileError = nullptr;
    if (errors > 0)
        throw EMvException(refusal.isEmpty() ? QStringLiteral("The attachment could not be saved.")
                                             : refusal);
    if (DocumentSavedHook && !cdsDocuments.IsEmpty())
        DocumentSavedHook(docId);
}

void TDocumentsData::Delete() {
    if (cdsDocuments.IsEmpty())
        return;
    if (cdsDocuments.IsEditing())
        cdsDocuments.Cancel();
    cdsDocuments.Delete();
    // When the database refuses, the local deletion is taken back, so the list shows the row that
    // still exists.
    if (cdsDocuments.ApplyUpdates(0) > 0) {
        cdsDocuments.CancelUpdates();
        throw EMvException(QStringLiteral("The attachment could not be deleted."));
    }
}

TViewResult TDocumentsData::View(QString &path) {
    return ViewStoredDocument(cdsDocuments, path);
}

// Used by both View methods; the row must hold ATTACH_FILENAME and ATTACH_DOC. The path is filled
// once the file has been written, also for SavedOnly and NotOpened, so the caller can say where it
// lies. It stays empty for Nothing and when writing throws.
TViewResult ViewStoredDocument(DataSet &row, QString &path) {
    path.clear();
    if (!row.Active() || row.IsEmpty())
        return TViewResult::Nothing;
    const QString fileName = row.FieldByName(QStringLiteral("ATTACH_FILENAME")).AsString();
    if (fileName.trimmed().isEmpty())
        return TViewResult::Nothing;
    path = writePrivate(fileName, row.FieldByName(QStringLiteral("ATTACH_DOC")).AsBytes());
    return viewFile(path);
}

// kList leaves out ATTACH_DOC, so the list of all documents opens without loading their contents.
// View fetches the full row when it is needed.
TDocumentListData::TDocumentListData() : dspAll(&qryAll) {
    qryAll.SetSQL(kList);
    cdsAll.SetProvider(&dspAll);
    cdsAll.SetReadOnly(true);
    dsAll.SetDataSet(&cdsAll);
}

void TDocumentListData::Open() {
    qryAll.SetConnection(&DocumentsConnection());
    cdsAll.Close();
    cdsAll.Open();
}

TViewResult TDocumentListData::View(QString &path) {
    path.clear();
    if (!cdsAll.Active() || cdsAll.IsEmpty())
        return TViewResult::Nothing;
    // Reads the one row again with its content. If it has been deleted since the list was opened,
    // the result is Nothing. Query, provider and data set are declared in this order so that each
    // is destroyed before the one it points to.
    SqlQuery q(DocumentsConnection(), kOneDocument);
    q.SetParam(QStringLiteral("DOC_ID"), cdsAll.FieldByName(QStringLiteral("DOC_ID")).AsLargeInt());
    Provider p(&q);
    DataSet row;
    row.SetProvider(&p);
    row.Open();
    return ViewStoredDocument(row, path);
}

// The columns must stay in step with kColumns, which the copying uses. The generator serves genId,
// and the three indexes match the party, product and voucher conditions of ownerCondition.
const QString DocumentsDatabaseSchema = QStringLiteral(
    "CREATE GENERATOR DOC_ID;\n"
    "CREATE TABLE DOCUMENTS (\n"
    "    DOC_ID INTEGER NOT NULL,\n"
    "    ATTACH_NAME VARCHAR(100) NOT NULL,\n"
    "    ATTACH_DOC BLOB SUB_TYPE 0,\n"
    "    ATTACH_FILENAME VARCHAR(100),\n"
    "    ATTACH_FILEEXT VARCHAR(5),\n"
    "    ISSUE_DATE DATE,\n"
    "    EXPIRY_DATE DATE,\n"
    "    REMIND_DAYS SMALLINT,\n"
    "    GROUPID VARCHAR(20),\n"
    "    USERID VARCHAR(20),\n"
    "    AC_CODE VARCHAR(8),\n"
    "    PRODKEY INTEGER,\n"
    "    TRAN_CODE SMALLINT,\n"
    "    TRAN_NO INTEGER,\n"
    "    JOB_NO VARCHAR(15),\n"
    "    MODIFIED_DATE TIMESTAMP\n"
    ");\n"
    "ALTER TABLE DOCUMENTS ADD CONSTRAINT PK_DOCUMENTS PRIMARY KEY (DOC_ID);\n"
    "CREATE INDEX DOCUMENTS_IDX1 ON DOCUMENTS (AC_CODE);\n"
    "CREATE INDEX DOCUMENTS_IDX2 ON DOCUMENTS (PRODKEY);\n"
    "CREATE INDEX DOCUMENTS_IDX3 ON DOCUMENTS (TRAN_CODE, TRAN_NO);\n");

// The parameters are taken by value, so the page size set here does not reach the caller's copy.
void CreateDocumentsDatabase(DbConnectParams params) {
    params.pageSize = 8192;
    DbConnection c;
    c.create(params);
    DbScriptRunner(c).run(DocumentsDatabaseSchema);
    c.close();
}

namespace {
// DOC_ID must stay first, because the copying reads the key as column 0. The list is also split at
// comma plus space to get the parameter names, so that exact separator is needed throughout,
// including where the literals join.
const QString kColumns = QStringLiteral(
    "DOC_ID, ATTACH_NAME, ATTACH_DOC, ATTACH_FILENAME, ATTACH_FILEEXT, ISSUE_DATE, EXPIRY_DATE, REMIND_DAYS, "
    "GROUPID, USERID, AC_CODE, PRODKEY, TRAN_CODE, TRAN_NO, JOB_NO, MODIFIED_DATE");
}

// Returns the number of rows read and puts the number written in copied; the switch to the
// document database happens only when the two are equal and above zero. Both connections must be
// open, and the target must already have its table and generator.
int MoveDocumentsToDocDatabase(DbConnection &company, DbConnection &documents, int &copied) {
    copied = 0;
    int read = 0;
    qint64 highest = 0;
    const QStringList names = kColumns.split(QStringLiteral(", "));
    QStringList params;
    for (const QString &n : names) params << QLatin1Char(':') + n;
    {
        // The inner block ends this reading transaction before the company database is changed
        // further down.
        DbTransaction source(company, {DbIsolation::ReadCommitted, true});
        DbStatement rows(
            source, QStringLiteral("select ") + kColumns + QStringLiteral(" from DOCUMENTS order by DOC_ID"));
        rows.execute();
        while (rows.next()) {
            ++read;
            for (;;) {
                try {
                    // Each row, and each retry, gets its own transaction, so rows already copied
                    // stay committed when a later one fails.
                    DbTransaction target(documents);
                    // Matching on DOC_ID lets a broken-off move be run again: rows copied earlier
                    // are overwritten instead of failing on the primary key.
                    DbStatement put(target, QStringLiteral("UPDATE OR INSERT INTO DOCUMENTS (") + kColumns +
                                                QStringLiteral(") VALUES (") +
                                                params.join(QStringLiteral(", ")) +
                                                QStringLiteral(") MATCHING (DOC_ID)"));
                    for (int i = 0; i < names.size(); ++i) {
                        if (rows.isNull(i))
                            put.setParamNull(names[i]);
                        else
                            put.setParam(names[i], rows.value(i));
                    }
                    put.execute();
                    target.commit();
                    ++copied;
                    // The document generator is later set to the larger of this and its own value:
                    // with 120 here, a generator at 45 goes to 120, while one at 300 stays.
                    highest = std::max(highest, rows.value(0).toLongLong());
                    break;
                } catch (const DbError &e) {
                    const TMsgDlgButtons buttons = mbAbort | mbRetry | mbIgnore;
                    const int answer = PutQuestion(MakeMessage(QStringLiteral("Error!"), dbErrorText(e),
                                                               mtError, buttons, DefaultButtonOf(buttons)));
                    // Retry repeats the same row. Abort leaves at once with the company database
                    // unchanged, and any other answer counts as ignore and goes on to the next
                    // row.
                    if (answer == mrRetry)
                        continue;
                    if (answer == mrAbort)
                        return read;
                    break;  // ignored: the row stays in the company database
                }
            }
        }
    }
    // One ignored row is enough to stop the switch: with 10 read and 9 copied, the company rows
    // and the flag stay as they are. An empty table does not switch either.
    if (read == 0 || copied != read)
        return read;
    // The next key of the document database follows the highest one copied.
    documents.setGenerator(QStringLiteral("DOC_ID"),
                           std::max<qint64>(highest, documents.genId(QStringLiteral("DOC_ID"), 0)));
    // The flag and the deletion share one transaction, so the company database cannot end up
    // without its documents while still pointing to itself.
    DbTransaction tr(company);
    DbStatement(tr, QStringLiteral("UPDATE COMPANY SET DOC_DATABASE = 'Y'")).execute();
    DbStatement(tr, QStringLiteral("DELETE FROM DOCUMENTS")).execute();
    tr.commit();
    // Set only after the commit. From here DocumentsConnection returns the document database, and
    // data sets opened earlier must be opened again to follow.
    DocDatabaseEnabled = true;
    return read;
}
