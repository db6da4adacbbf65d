// The saves of the order side on the shared save and cancel of the inventory documents: quotation and
// sales order, delivery order (with its stock check) and delivery return, each with its checks before
// anything is written and its options as hooks, and their cancellation (a save of the header with status
// "C" once no later document still uses it). What a sales order reserves and what its lines have issued
// follow in the database, whatever order the rows reach it in (the triggers of I_QUOTEDET, I_DODET and
// I_DOMAS).
#include "IvOrderDocs.h"
#include "IvRules.h"
#include "IvShared.h"

#include "platform/db/Database.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"

using namespace ivrules;

// ---- the hooks of these families on the shared save and cancel ---------------------------------------

void TIvOrderDocs::InitOrderSaves() {
    famQuote.saveHooks.check = [this] { return checkQuoteSave(); };
    famQuote.saveHooks.options = [this](TIvSaveOptions &options) { quoteSaveOptions(options); };
    famQuote.cancelHooks.check = [this] { m_.ValidateOnQuoteCancel(I(cdsQuoteMas, "QUOTEKEY")); };

    famDo.saveHooks.check = [this] { return checkDeliveryOrderSave(); };
    famDo.saveHooks.options = [](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("DO");
        options.netAmountField = QStringLiteral("totalamount");
        options.branchCounter = QStringLiteral("DO_REFNO");
        options.branchRefField = QStringLiteral("OURREF");
    };
    famDo.cancelHooks.check = [this] { m_.ValidateOnDOCancel(I(cdsDoMas, "DOKEY")); };

    famDORet.saveHooks.check = [this] { return checkDeliveryReturnSave(); };
    famDORet.saveHooks.options = [this](TIvSaveOptions &options) {
        // A new return is logged under the delivery order's kind, a change of it under its own;
        // quantities only, so the logged amounts are 0.
        options.remarks = pendingInsert(cdsDORetMas) ? QStringLiteral("DO") : QStringLiteral("DORET");
        options.zeroNetAmount = true;
    };
}

// ---- quotation and sales order
// ------------------------------------------------------------------------------

void TIvOrderDocs::NewQuote(qint32 tranCode) {
    m_.NewDocument(famQuote, tranCode);
    zeroQuiet(cdsQuoteMas, {"DISC_PER", "DISC_AMOUNT", "CHARGEAMOUNT"});
    GenerateQuoteNoFromBranch();
}

bool TIvOrderDocs::checkQuoteSave() {
    finishPending(cdsQuoteDet, "PRODKEY");
    finishPending(cdsQuoteAcc, "CHARGEKEY");
    m_.requirePartyAndDate(famQuote);
    if (N(cdsQuoteMas, "CONV_RATE") <= 0)
        throw InitError(kBadRate);
    m_.requireUserField1(famQuote, "OURREF");
    return true;
}

void TIvOrderDocs::quoteSaveOptions(TIvSaveOptions &options) {
    options.remarks = QStringLiteral("QUO");
    options.netAmountField = QStringLiteral("totalamount");
    options.branchCounter =
        codeOf(cdsQuoteMas) == 30 ? QStringLiteral("QTN_REFNO") : QStringLiteral("SO_REFNO");
    options.branchRefField = QStringLiteral("OURREF");
}

TIvSaveResult TIvOrderDocs::SaveQuote(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famQuote, editStart);
}

TIvSaveResult TIvOrderDocs::CancelQuote(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famQuote, editStart);
}

// ---- delivery order
// -----------------------------------------------------------------------------------------

void TIvOrderDocs::NewDeliveryOrder(qint32 tranCode) {
    m_.NewDocument(famDo, tranCode);
    DataSet &h = cdsDoMas;
    zeroQuiet(h, {"DISC_PER", "DISC_AMOUNT", "AMOUNT", "CHARGEAMOUNT"});
    GenerateDONoFromBranch();
    if (JobCardFlag)
        put(h, "DODATE", QDateTime(F(h, "DODATE").AsDate(), QTime::currentTime()));
}

// Each line added since the document was last saved, of a stock product; the stock counted is the
// location's with what this document took there when it was saved before (its own rows are taken out first
// when it is posted again).
bool TIvOrderDocs::CheckDeliveryStock() {
    DataSet &h = cdsDoMas;
    const qint32 code = codeOf(h), key = I(h, "DOKEY");
    TIvStockCheck check;
    check.stockOnly = true;
    check.held = [this, code, key](qint32 prod, qint32 loc) {
        return -m_.storedStockOf(code, key, prod, loc);
    };
    return m_.checkLocationStock(famDo, check);
}

bool TIvOrderDocs::checkDeliveryOrderSave() {
    finishPending(cdsDoDet, "PRODKEY");
    finishPending(cdsDoAcc, "CHARGEKEY");
    m_.requirePartyAndDate(famDo);
    m_.requireUserField1(famDo, "OURREF");
    return CheckDeliveryStock();
}

TIvSaveResult TIvOrderDocs::SaveDeliveryOrder(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famDo, editStart);
}

TIvSaveResult TIvOrderDocs::CancelDeliveryOrder(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famDo, editStart);
}

// ---- delivery return
// ----------------------------------------------------------------------------------------

void TIvOrderDocs::NewDeliveryReturn() {
    m_.NewDocument(famDORet, 33);
}

bool TIvOrderDocs::checkDeliveryReturnSave() {
    m_.requirePartyAndDate(famDORet);
    finishPending(cdsDORetDet, "PRODKEY");
    return true;
}

TIvSaveResult TIvOrderDocs::SaveDeliveryReturn(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famDORet, editStart);
}

TIvSaveResult TIvOrderDocs::CancelDeliveryReturn(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famDORet, editStart);
}
