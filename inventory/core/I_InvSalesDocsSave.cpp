// The saves of the sales documents around the invoice on the one inventory save sequence: quotation and
// sales order, delivery order (with its stock check), delivery return and sales return, each with its checks
// before anything is written, and their cancellation (a save of the header with status "C" once no later
// document still uses it). What a sales order reserves and what its lines have issued follow in the
// database, whatever order the rows reach it in (the triggers of I_QUOTEDET, I_DODET and I_DOMAS).
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataHelpers.h"

using namespace ivrules;

namespace {

void zero(DataSet &h, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (h.FindField(QLatin1String(n)))
            putQuiet(h, n, 0.0);
}

}  // namespace

// When the transaction control of the document's code makes user field 1 mandatory, the field that shows
// it must be filled: "<its caption> cannot be empty.".
void TI_DataModule::requireUserField1(TIvFamily &f, const char *field, const QString &message, qint32 code) {
    DataSet &h = f.master();
    const QVariantList control =
        ivsql::row(AcctDataConnection(),
                   QStringLiteral("SELECT UFLD1MANDATORY, UFLD1CAPTION FROM TRANCTRL WHERE TRAN_CODE = :C"),
                   {{QStringLiteral("C"), code > 0 ? code : codeOf(h)}});
    if (!control.isEmpty() && control.at(0).toInt() == 1 && empty(h, field))
        throw InitError(!message.isEmpty()
                            ? message
                            : control.at(1).toString().trimmed() + QStringLiteral(" cannot be empty."));
}

// ---- quotation and sales order
// ------------------------------------------------------------------------------

void TI_DataModule::NewQuote(qint32 tranCode) {
    NewDocument(famQuote, tranCode);
    zero(cdsQuoteMas, {"DISC_PER", "DISC_AMOUNT", "CHARGEAMOUNT"});
    GenerateQuoteNoFromBranch();
}

TIvSaveResult TI_DataModule::SaveQuote(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsQuoteMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    finishPending(cdsQuoteDet, "PRODKEY");
    finishPending(cdsQuoteAcc, "CHARGEKEY");
    requirePartyAndDate(famQuote);
    if (N(h, "CONV_RATE") <= 0)
        throw InitError(kBadRate);
    requireUserField1(famQuote, "OURREF");
    TIvSaveOptions options;
    options.remarks = QStringLiteral("QUO");
    options.netAmountField = QStringLiteral("totalamount");
    options.editStart = editStart;
    options.branchCounter = codeOf(h) == 30 ? QStringLiteral("QTN_REFNO") : QStringLiteral("SO_REFNO");
    options.branchRefField = QStringLiteral("OURREF");
    return saveShown(famQuote, options);
}

TIvSaveResult TI_DataModule::CancelQuote(const std::optional<TIvEditStart> &editStart) {
    return cancelShown(
        famQuote, [this] { ValidateOnQuoteCancel(I(cdsQuoteMas, "QUOTEKEY")); },
        [this, editStart] { return SaveQuote(editStart); });
}

// ---- delivery order
// -----------------------------------------------------------------------------------------

void TI_DataModule::NewDeliveryOrder(qint32 tranCode) {
    NewDocument(famDo, tranCode);
    DataSet &h = cdsDoMas;
    zero(h, {"DISC_PER", "DISC_AMOUNT", "AMOUNT"});
    GenerateDONoFromBranch();
    if (JobCardFlag)
        put(h, "DODATE", QDateTime(F(h, "DODATE").AsDate(), QTime::currentTime()));
}

// Each line added since the document was last saved, of a stock product; the stock counted is the
// location's with what this document took there when it was saved before (its own rows are taken out first
// when it is posted again).
bool TI_DataModule::CheckDeliveryStock() {
    DataSet &h = cdsDoMas;
    const qint32 code = codeOf(h), key = I(h, "DOKEY");
    TIvStockCheck check;
    check.stockOnly = true;
    check.held = [this, code, key](qint32 prod, qint32 loc) { return -storedStockOf(code, key, prod, loc); };
    return checkLocationStock(famDo, check);
}

TIvSaveResult TI_DataModule::SaveDeliveryOrder(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsDoMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    finishPending(cdsDoDet, "PRODKEY");
    finishPending(cdsDoAcc, "CHARGEKEY");
    requirePartyAndDate(famDo);
    requireUserField1(famDo, "OURREF");
    if (!CheckDeliveryStock())
        return TIvSaveResult::stopped();
    TIvSaveOptions options;
    options.remarks = QStringLiteral("DO");
    options.netAmountField = QStringLiteral("totalamount");
    options.editStart = editStart;
    options.branchCounter = QStringLiteral("DO_REFNO");
    options.branchRefField = QStringLiteral("OURREF");
    return saveShown(famDo, options);
}

TIvSaveResult TI_DataModule::CancelDeliveryOrder(const std::optional<TIvEditStart> &editStart) {
    return cancelShown(
        famDo, [this] { ValidateOnDOCancel(I(cdsDoMas, "DOKEY")); },
        [this, editStart] { return SaveDeliveryOrder(editStart); });
}

// ---- delivery return
// ----------------------------------------------------------------------------------------

void TI_DataModule::NewDeliveryReturn() {
    NewDocument(famDORet, 33);
}

TIvSaveResult TI_DataModule::SaveDeliveryReturn(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsDORetMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    requirePartyAndDate(famDORet);
    finishPending(cdsDORetDet, "PRODKEY");
    TIvSaveOptions options;
    // A new return is logged under the delivery order's kind, a change of it under its own; quantities
    // only, so the logged amounts are 0.
    options.remarks = pendingInsert(h) ? QStringLiteral("DO") : QStringLiteral("DORET");
    options.zeroNetAmount = true;
    options.editStart = editStart;
    return saveShown(famDORet, options);
}

TIvSaveResult TI_DataModule::CancelDeliveryReturn(const std::optional<TIvEditStart> &editStart) {
    return cancelShown(famDORet, nullptr, [this, editStart] { return SaveDeliveryReturn(editStart); });
}

// ---- sales return
// -------------------------------------------------------------------------------------------

void TI_DataModule::NewSalesReturn() {
    NewDocument(famSalRet, 11);
    zero(cdsSalRetMas, {"DISC_PER", "DISC_AMOUNT"});
    ReopenDataSet(lookups().cdsSInvL1);
}

TIvSaveResult TI_DataModule::SaveSalesReturn(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsSalRetMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    finishPending(cdsSalRetDet, "PRODKEY");
    finishPending(cdsSalRetAcc, "CHARGEKEY");
    requirePartyAndDate(famSalRet);
    requireCurrencyAndRate(famSalRet);
    TIvSaveOptions options;
    options.remarks = QStringLiteral("SR");
    options.netAmountField = QStringLiteral("totalamount");
    options.editStart = editStart;
    return saveShown(famSalRet, options);
}

TIvSaveResult TI_DataModule::CancelSalesReturn(const std::optional<TIvEditStart> &editStart) {
    return cancelShown(famSalRet, nullptr, [this, editStart] { return SaveSalesReturn(editStart); });
}
