// The saves of the sales documents around the invoice on the shared save and cancel of the inventory
// documents: quotation and sales order, delivery order (with its stock check), delivery return and sales
// return, each with its checks before anything is written and its options as hooks, and their cancellation
// (a save of the header with status "C" once no later document still uses it). What a sales order reserves
// and what its lines have issued follow in the database, whatever order the rows reach it in (the triggers of
// I_QUOTEDET, I_DODET and I_DOMAS).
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

// ---- the hooks of these families on the shared save and cancel ---------------------------------------

void TI_DataModule::InitSalesDocSaves() {
    famQuote.saveHooks.check = [this] { return checkQuoteSave(); };
    famQuote.saveHooks.options = [this](TIvSaveOptions &options) { quoteSaveOptions(options); };
    famQuote.cancelHooks.check = [this] { ValidateOnQuoteCancel(I(cdsQuoteMas, "QUOTEKEY")); };

    famDo.saveHooks.check = [this] { return checkDeliveryOrderSave(); };
    famDo.saveHooks.options = [](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("DO");
        options.netAmountField = QStringLiteral("totalamount");
        options.branchCounter = QStringLiteral("DO_REFNO");
        options.branchRefField = QStringLiteral("OURREF");
    };
    famDo.cancelHooks.check = [this] { ValidateOnDOCancel(I(cdsDoMas, "DOKEY")); };

    famDORet.saveHooks.check = [this] { return checkDeliveryReturnSave(); };
    famDORet.saveHooks.options = [this](TIvSaveOptions &options) {
        // A new return is logged under the delivery order's kind, a change of it under its own;
        // quantities only, so the logged amounts are 0.
        options.remarks = pendingInsert(cdsDORetMas) ? QStringLiteral("DO") : QStringLiteral("DORET");
        options.zeroNetAmount = true;
    };

    famSalRet.saveHooks.check = [this] { return checkSalesReturnSave(); };
    famSalRet.saveHooks.options = [](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("SR");
        options.netAmountField = QStringLiteral("totalamount");
    };
}

// ---- quotation and sales order
// ------------------------------------------------------------------------------

void TI_DataModule::NewQuote(qint32 tranCode) {
    NewDocument(famQuote, tranCode);
    zero(cdsQuoteMas, {"DISC_PER", "DISC_AMOUNT", "CHARGEAMOUNT"});
    GenerateQuoteNoFromBranch();
}

bool TI_DataModule::checkQuoteSave() {
    finishPending(cdsQuoteDet, "PRODKEY");
    finishPending(cdsQuoteAcc, "CHARGEKEY");
    requirePartyAndDate(famQuote);
    if (N(cdsQuoteMas, "CONV_RATE") <= 0)
        throw InitError(kBadRate);
    requireUserField1(famQuote, "OURREF");
    return true;
}

void TI_DataModule::quoteSaveOptions(TIvSaveOptions &options) {
    options.remarks = QStringLiteral("QUO");
    options.netAmountField = QStringLiteral("totalamount");
    options.branchCounter =
        codeOf(cdsQuoteMas) == 30 ? QStringLiteral("QTN_REFNO") : QStringLiteral("SO_REFNO");
    options.branchRefField = QStringLiteral("OURREF");
}

TIvSaveResult TI_DataModule::SaveQuote(const std::optional<TIvEditStart> &editStart) {
    return SaveFamily(famQuote, editStart);
}

TIvSaveResult TI_DataModule::CancelQuote(const std::optional<TIvEditStart> &editStart) {
    return CancelFamily(famQuote, editStart);
}

// ---- delivery order
// -----------------------------------------------------------------------------------------

void TI_DataModule::NewDeliveryOrder(qint32 tranCode) {
    NewDocument(famDo, tranCode);
    DataSet &h = cdsDoMas;
    zero(h, {"DISC_PER", "DISC_AMOUNT", "AMOUNT", "CHARGEAMOUNT"});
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

bool TI_DataModule::checkDeliveryOrderSave() {
    finishPending(cdsDoDet, "PRODKEY");
    finishPending(cdsDoAcc, "CHARGEKEY");
    requirePartyAndDate(famDo);
    requireUserField1(famDo, "OURREF");
    return CheckDeliveryStock();
}

TIvSaveResult TI_DataModule::SaveDeliveryOrder(const std::optional<TIvEditStart> &editStart) {
    return SaveFamily(famDo, editStart);
}

TIvSaveResult TI_DataModule::CancelDeliveryOrder(const std::optional<TIvEditStart> &editStart) {
    return CancelFamily(famDo, editStart);
}

// ---- delivery return
// ----------------------------------------------------------------------------------------

void TI_DataModule::NewDeliveryReturn() {
    NewDocument(famDORet, 33);
}

bool TI_DataModule::checkDeliveryReturnSave() {
    requirePartyAndDate(famDORet);
    finishPending(cdsDORetDet, "PRODKEY");
    return true;
}

TIvSaveResult TI_DataModule::SaveDeliveryReturn(const std::optional<TIvEditStart> &editStart) {
    return SaveFamily(famDORet, editStart);
}

TIvSaveResult TI_DataModule::CancelDeliveryReturn(const std::optional<TIvEditStart> &editStart) {
    return CancelFamily(famDORet, editStart);
}

// ---- sales return
// -------------------------------------------------------------------------------------------

void TI_DataModule::NewSalesReturn() {
    NewDocument(famSalRet, 11);
    zero(cdsSalRetMas, {"DISC_PER", "DISC_AMOUNT", "CHARGEAMOUNT"});
    ReopenDataSet(lookups().cdsSInvL1);
}

bool TI_DataModule::checkSalesReturnSave() {
    finishPending(cdsSalRetDet, "PRODKEY");
    finishPending(cdsSalRetAcc, "CHARGEKEY");
    requirePartyAndDate(famSalRet);
    requireCurrencyAndRate(famSalRet);
    return true;
}

TIvSaveResult TI_DataModule::SaveSalesReturn(const std::optional<TIvEditStart> &editStart) {
    return SaveFamily(famSalRet, editStart);
}

TIvSaveResult TI_DataModule::CancelSalesReturn(const std::optional<TIvEditStart> &editStart) {
    return CancelFamily(famSalRet, editStart);
}
