// The sales invoice family (invoice, cash memo, point-of-sale entry, stock issue, job card,
// cash-cum-delivery note) on the shared save and cancel of the inventory documents: its hooks are the
// header, zero-price, stock and party checks, in the save's transaction the salesman's counter and the links
// between quotation, invoice and job card, after the commit the status of the delivery orders it took from
// and the branch exchange files; its cancel unassigns a job card's job row.
#include "I_InvLkpDataModule.h"
#include "InventoryServices.h"
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SaveRetry.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

const QString InsufficientStockMessage = QStringLiteral("Insufficient Stock for item(s)");

// Sets a line's department and job without their rules (they are the job card's own).
void ivrules::markWithJob(DataSet &rows, const QString &dept, const QString &jobNo) {
    if (!rows.Active() || rows.IsEmpty())
        return;
    Detach off(rows, {"DEPTCODE", "JOB_NO"});
    KeepPosition keep(rows);
    ControlsOff quiet(rows);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (S(rows, "DEPTCODE") == dept && S(rows, "JOB_NO") == jobNo)
            continue;
        rows.Edit();
        F(rows, "DEPTCODE").SetAsString(dept);
        F(rows, "JOB_NO").SetAsString(jobNo);
        rows.Post();
    }
}

// The stock of every new line of a stock product not drawn from a delivery order, against what all the
// document's lines of that product and location take in base units. The stock counted is the location's
// stock with what this document already took out of it when it was saved before (its own earlier rows
// are taken out first when it is posted again).
bool TIvSalesDocs::CheckLineStock() {
    DataSet &h = cdsInvMas;
    const qint32 code = codeOf(h), key = I(h, "INVKEY");
    TIvStockCheck check;
    check.drawnKey = "DOKEY";
    check.stockOnly = true;
    check.held = [code, key](qint32 prod, qint32 loc) {
        return -ivsql::number(ivsql::value(
            DirectConnection(),
            QStringLiteral(
                "SELECT SUM(T.QUANTITY) FROM I_TRANSPROD T WHERE T.TRAN_CODE = :C AND T.TRAN_NO = :K "
                "AND T.PRODKEY = :P AND T.LOCKEY = :L AND NOT EXISTS (SELECT 1 FROM I_INVDET D WHERE "
                "D.INVKEY = T.TRAN_NO AND D.SLKEY = T.SERIAL_NO AND D.DOKEY > 0)"),
            {{QStringLiteral("C"), code},
             {QStringLiteral("K"), key},
             {QStringLiteral("P"), prod},
             {QStringLiteral("L"), loc}}));
    };
    check.shortText = QStringLiteral("Insufficient stock for ");
    check.type = mtWarning;
    return m_.checkLocationStock(famInv, check);
}

// ---- the family's save and cancel ------------------------------------------------------------------------

void TIvSalesDocs::InitInvoiceSave() {
    TIvSaveHooks &save = famInv.saveHooks;
    save.check = [this] { return checkInvoiceSave(); };
    save.options = [this](TIvSaveOptions &options) { invoiceSaveOptions(options); };
    save.afterCommit = [this](qint32 key) {
        return drawsOnDeliveryOrder() ? m_.UpdateDoStatusEx(key) : QString();
    };
    save.saved = [this](const TIvSaveResult &result) { ExportInvoiceForSync(result.key); };
    save.sameItemText = false;
    TIvCancelHooks &cancel = famInv.cancelHooks;
    cancel.check = [this] { m_.ValidateOnINVCancel(I(cdsInvMas, "INVKEY")); };
    cancel.marking = [this] { markJobRowCancelled(); };
    cancel.alsoStored = {&cdsJobDept};
}

// A line of the saved document was drawn from a delivery order, whose status the save then sets again.
bool TIvSalesDocs::drawsOnDeliveryOrder() {
    DataSet &l = cdsInvDet;
    const Field *order = l.Active() ? l.FindField(QStringLiteral("DOKEY")) : nullptr;
    if (!order)
        return false;
    // The stored column alone: no line's calculated fields are worked out for it.
    for (int r = 1; r <= l.RecordCount(); ++r) {
        const QVariant key = l.ValueAt(r, *order);
        if (!key.isNull() && key.toLongLong() > 0)
            return true;
    }
    return false;
}

TIvSaveResult TIvSalesDocs::SaveInvoice(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famInv, editStart);
}

TIvSaveResult TIvSalesDocs::CancelInvoice(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famInv, editStart);
}

bool TIvSalesDocs::checkInvoiceSave() {
    DataSet &h = cdsInvMas;
    finishPending(cdsInvDetSlNo, "PRODKEY");
    finishPending(cdsInvDet, "PRODKEY");
    finishPending(cdsInvAcc, "CHARGEKEY");
    m_.requirePartyAndDate(famInv);
    m_.requireCurrencyAndRate(famInv);
    m_.requireUserField1(famInv, "LPONO");
    const bool cancelled = S(h, "TRAN_STATUS") == QLatin1String("C");
    if (!cancelled)
        RefuseZeroPrices();
    if (!CheckLineStock())
        return false;
    // A cancellation takes nothing more from the party: a blocked customer's invoice stays cancellable.
    if (!cancelled)
        dmAccounts->ValidateCustomer(S(h, "AC_CODE"), C(h, "totalamount"),
                                     Currency::fromDouble(m_.PrevInvTot), m_.rateOf(famInv));
    return true;
}

// A product picked whose price type has no price would be given away: the line is refused by its place as
// the user sees it. The price rule refuses a zero typed; this catches the price a pick or a scan left.
void TIvSalesDocs::RefuseZeroPrices() {
    if (m_.SettingInt("ZPRICE") != 0 || issuesAtCost(codeOf(cdsInvMas)))
        return;
    DataSet &lines = cdsInvDet;
    if (!lines.Active())
        return;
    QString product;
    int at = 0, refused = 0;
    readRowsAsTyped(lines, [&] {
        ++at;
        if (!refused && !kitComponent(lines) && M(lines, "PRICE") == 0) {
            refused = at;
            product = S(lines, "PRODDESC").trimmed();
        }
    });
    if (refused)
        throw InitError(QStringLiteral("Zero Price is not allowed: %1 on line %2 has no price.")
                            .arg(product)
                            .arg(refused));
}

// The log "INV" with the calculated total, the branch's INV_REFNO counter into "Our Ref#"; in the save's
// transaction the salesman's counter, the job of the sales order and the job card's link before the rows,
// the links between quotation, invoice and job card after the posting.
void TIvSalesDocs::invoiceSaveOptions(TIvSaveOptions &options) {
    options.remarks = QStringLiteral("INV");
    options.netAmountField = QStringLiteral("totalamount");
    options.branchCounter = QStringLiteral("INV_REFNO");
    options.branchRefField = QStringLiteral("REFNO");
    options.beforeRows = [this](DbTransaction &tr, const TIvSaveContext &doc) {
        claimSalesmanNumber(tr, doc);
        if (!doc.cancelled)
            markQuoteJob(tr, doc);
        if (doc.code == 24)
            linkJobCard(tr, doc);
    };
    options.afterPost = [this](DbTransaction &tr, const TIvSaveContext &doc) { UpdateQuoteLinks(tr, doc); };
}

// A job card's job row is unassigned ("U") with the card: changed while the header is still in edit, as a
// cancelled header takes no edit.
void TIvSalesDocs::markJobRowCancelled() {
    if (codeOf(cdsInvMas) != 24 || !cdsJobDept.Active() || cdsJobDept.IsEmpty())
        return;
    cdsJobDept.Edit();
    F(cdsJobDept, "STATUS").SetAsString(QStringLiteral("U"));
    cdsJobDept.Post();
}

// SALESMANWISEINVNO: a new document takes the salesman's next number as its "Our Ref#"; the salesman row is
// claimed by a guarded update, so two saves never give out one number.
void TIvSalesDocs::claimSalesmanNumber(DbTransaction &tr, const TIvSaveContext &doc) {
    DataSet &h = cdsInvMas;
    if (!doc.isNew || m_.SettingInt("SALESMANWISEINVNO") != 1 || empty(h, "SALESMAN_CODE"))
        return;
    const QString salesman = S(h, "SALESMAN_CODE");
    const QVariantList row =
        ivsql::row(tr, QStringLiteral("SELECT LAST_INVNO FROM SALESMAN WHERE SALESMAN_CODE = :S"),
                   {{QStringLiteral("S"), salesman}});
    if (row.isEmpty())
        return;
    const qint32 last = qint32(ivsql::number(row.at(0)));
    qint64 claimed = 0;
    try {
        claimed = ivsql::exec(
            tr,
            QStringLiteral("UPDATE SALESMAN SET LAST_INVNO = :N WHERE SALESMAN_CODE = :S AND "
                           "COALESCE(LAST_INVNO, 0) = :O"),
            {{QStringLiteral("N"), last + 1}, {QStringLiteral("S"), salesman}, {QStringLiteral("O"), last}});
    } catch (const DbError &e) {
        if (e.isUpdateConflict())
            throw RaceLostError<InitError>(VoucherNoUpdationFailedMessage);
        throw;
    }
    if (claimed < 1)
        throw RaceLostError<InitError>(VoucherNoUpdationFailedMessage);
    const QString ref = salesman + QLatin1Char('-') + QString::number(last + 1);
    if (S(h, "REFNO") != ref) {
        ensureEditing(h);
        putQuiet(h, "REFNO", ref);
        h.Post();
    }
}

// An invoice made from a sales order for which a job card was raised: its lines and charges carry the job
// card's department and job.
void TIvSalesDocs::markQuoteJob(DbTransaction &tr, const TIvSaveContext &doc) {
    DataSet &h = cdsInvMas;
    if (doc.code != 1 || noKey(h, "QUOTEKEY"))
        return;
    const QVariantList job = ivsql::row(
        tr,
        QStringLiteral(
            "SELECT B.INVNO FROM I_QUOTEMAS A JOIN I_INVMAS B ON B.INVKEY = A.JOBKEY WHERE A.JOBKEY IS "
            "NOT NULL AND B.TRAN_CODE = 24 AND A.QUOTEKEY = :Q"),
        {{QStringLiteral("Q"), I(h, "QUOTEKEY")}});
    if (job.isEmpty() || job.at(0).isNull())
        return;
    const QString jobNo = job.at(0).toString();
    const QVariantList dept =
        ivsql::row(tr, QStringLiteral("SELECT DEPTCODE FROM JOB_DEPT WHERE JOB_NO = :J"),
                   {{QStringLiteral("J"), jobNo}});
    const QString deptCode = dept.isEmpty() ? QString() : dept.at(0).toString();
    markWithJob(cdsInvDet, deptCode, jobNo);
    markWithJob(cdsInvAcc, deptCode, jobNo);
}

// The links between quotation, invoice and job card, in the save's transaction: the sales order an invoice
// was made from names it; a job card raised for a sales order (its "Our Ref#" is the order's number) is named
// by the order, and the order's invoice takes the job card's department and job, posted again so that its
// ledger lines carry them too.
void TIvSalesDocs::UpdateQuoteLinks(DbTransaction &tr, const TIvSaveContext &doc) {
    DataSet &h = cdsInvMas;
    if (doc.cancelled) {
        // A cancelled job card leaves its sales order free for another one.
        if (doc.code == 24)
            ivsql::exec(
                tr,
                QStringLiteral("UPDATE I_QUOTEMAS SET JOBKEY = NULL WHERE JOBKEY = :K AND TRAN_CODE = 31"),
                {{QStringLiteral("K"), doc.key}});
        return;
    }
    if (doc.code == 1 && !noKey(h, "QUOTEKEY")) {
        ivsql::exec(tr, QStringLiteral("UPDATE I_QUOTEMAS SET INVKEY = :I WHERE QUOTEKEY = :Q"),
                    {{QStringLiteral("I"), doc.key}, {QStringLiteral("Q"), I(h, "QUOTEKEY")}});
        return;
    }
    if (doc.code != 24 || empty(h, "REFNO"))
        return;
    bool ok = false;
    const qint32 quoteNo = S(h, "REFNO").trimmed().toInt(&ok);
    if (!ok || quoteNo < 1)
        return;
    const QVariantList quote =
        ivsql::row(tr,
                   QStringLiteral("SELECT FIRST 1 QUOTEKEY, INVKEY FROM I_QUOTEMAS WHERE QUOTENO = :N AND "
                                  "TRAN_CODE = 31 AND FIN_YR_CODE = :Y ORDER BY QUOTEKEY DESC"),
                   {{QStringLiteral("N"), quoteNo}, {QStringLiteral("Y"), doc.year}});
    if (quote.isEmpty())
        return;
    ivsql::exec(tr, QStringLiteral("UPDATE I_QUOTEMAS SET JOBKEY = :K, YOURREF = :NO WHERE QUOTEKEY = :Q"),
                {{QStringLiteral("K"), doc.key},
                 {QStringLiteral("NO"), QString::number(doc.number)},
                 {QStringLiteral("Q"), quote.at(0)}});
    const qint32 invoice = quote.at(1).isNull() ? 0 : quote.at(1).toInt();
    if (invoice < 1)
        return;
    const QString jobNo = QString::number(doc.number);
    const QVariantList dept =
        ivsql::row(tr, QStringLiteral("SELECT DEPTCODE FROM JOB_DEPT WHERE JOB_NO = :J"),
                   {{QStringLiteral("J"), jobNo}});
    const QVariantHash mark{{QStringLiteral("D"), dept.isEmpty() ? QVariant() : dept.at(0)},
                            {QStringLiteral("J"), jobNo},
                            {QStringLiteral("I"), invoice}};
    ivsql::exec(tr, QStringLiteral("UPDATE I_INVDET SET DEPTCODE = :D, JOB_NO = :J WHERE INVKEY = :I"), mark);
    ivsql::exec(tr, QStringLiteral("UPDATE I_INVACC SET DEPTCODE = :D, JOB_NO = :J WHERE INVKEY = :I"), mark);
    const QVariantList invoiceCode =
        ivsql::row(tr, QStringLiteral("SELECT TRAN_CODE FROM I_INVMAS WHERE INVKEY = :I"),
                   {{QStringLiteral("I"), invoice}});
    if (!invoiceCode.isEmpty())
        ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(:C, :I, 0)"),
                    {{QStringLiteral("C"), invoiceCode.at(0)}, {QStringLiteral("I"), invoice}});
}

// After a committed save of a branch company that synchronises: the invoice's exchange files, read
// through a connection of their own. Without the exchange writers nothing is written.
void TIvSalesDocs::ExportInvoiceForSync(qint32 invKey) {
    if (!InventoryServices.ExportInvFiles || !dmAccounts->IsSyncEnabled())
        return;
    DataSet &h = cdsInvMas;
    if (!h.Active() || h.IsEmpty() || empty(h, "BRANCH_CODE"))
        return;
    BusyScope busy;
    InventoryServices.ExportInvFiles(AcctDataConnection().params().database, SyncFolder, invKey);
}
