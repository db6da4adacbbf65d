// The saves of the purchase side on the shared save and cancel of the inventory documents: purchase order,
// goods received, goods return, purchase and purchase return, each with its checks before anything is
// written and its options as hooks, their cancellation (a save of the header with status "C" once no later
// document still uses it), and after the commit the received quantities of the orders they took from. The
// consignment costing's datasets, its save and its posting: the journal voucher of the charges, the
// costing's voucher number and the spreading of the charges over the consignment's purchases, all in the
// costing's own save transaction.
#include "I_InvLkpDataModule.h"
#include "InventoryServices.h"
#include "IvPurchaseDocs.h"
#include "IvRules.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

#include <utility>

using namespace ivrules;

const QString SameItemTwoLocationsMessage =
    QStringLiteral("Cannot select the same item in different location in one purchase");
const QString PostCostingQuestion = QStringLiteral(
    "Are you sure you want to post this Consignment Costing?\n\rThis will also lock the purchase vouchers "
    "against this Consignment");

const QString kNoRefNo = QStringLiteral("Ref No cannot be empty.");

// ---- the hooks of these families on the shared save and cancel ---------------------------------------

void TIvPurchaseDocs::InitPurchaseSaves() {
    famPo.saveHooks.check = [this] { return checkPurchaseOrderSave(); };
    famPo.saveHooks.options = [](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("PO");
        options.netAmountField = QStringLiteral("totalamount");
    };
    famPo.saveHooks.saved = [this](const TIvSaveResult &result) { purchaseOrderSaved(result); };
    famPo.cancelHooks.check = [this] { m_.ValidateOnPOCancel(I(cdsPoMas, "POKEY")); };

    famGRV.saveHooks.check = [this] { return checkGRVSave(); };
    famGRV.saveHooks.options = [this](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("GRV");
        options.netAmountField = QStringLiteral("netamount");
        options.beforeRows = [this](DbTransaction &tr, const TIvSaveContext &doc) {
            ordersBeforeSave_ = ordersOf(tr, doc.key, QStringLiteral("GRV"));
        };
    };
    famGRV.saveHooks.afterCommit = [this](qint32 key) {
        return UpdatePoStatusEx(key, QStringLiteral("GRV"), std::exchange(ordersBeforeSave_, {}));
    };
    famGRV.cancelHooks.check = [this] { m_.ValidateOnGRVCancel(I(cdsGRVMas, "GRVKEY")); };

    famGRVRet.saveHooks.check = [this] { return checkGRVReturnSave(); };
    famGRVRet.saveHooks.options = [this](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("GRR");
        options.beforeRows = [this](DbTransaction &tr, const TIvSaveContext &doc) {
            ordersBeforeSave_ = ordersOf(tr, doc.key, QStringLiteral("GRR"));
        };
    };
    // The goods sent back count off what their orders received.
    famGRVRet.saveHooks.afterCommit = [this](qint32 key) {
        return UpdatePoStatusEx(key, QStringLiteral("GRR"), std::exchange(ordersBeforeSave_, {}));
    };

    famPch.saveHooks.check = [this] { return checkPurchaseSave(); };
    famPch.saveHooks.options = [this](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("PCH");
        options.netAmountField = QStringLiteral("totamount");
        options.beforeRows = [this](DbTransaction &tr, const TIvSaveContext &doc) {
            ordersBeforeSave_ = ordersOf(tr, doc.key, QStringLiteral("PCH"));
        };
    };
    famPch.saveHooks.afterCommit = [this](qint32 key) {
        return UpdatePoStatusEx(key, QStringLiteral("PCH"), std::exchange(ordersBeforeSave_, {}));
    };
    famPch.saveHooks.saved = [this](const TIvSaveResult &result) { purchaseSaved(result); };
    famPch.cancelHooks.check = [this] { m_.ValidateOnPCHCancel(I(cdsPchMas, "PCHKEY")); };

    famPR.saveHooks.check = [this] { return checkPurchaseReturnSave(); };
    famPR.saveHooks.options = [](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("PR");
        options.netAmountField = QStringLiteral("totamount");
    };

    famCost.saveHooks.check = [this] { return checkCostingSave(); };
    famCost.saveHooks.options = [this](TIvSaveOptions &options) { costingSaveOptions(options); };
    famCost.saveHooks.sameItemText = false;
}

// A new purchase-side document: the shared new header, and a credit document with no discount where the
// kind has those columns.
void TIvPurchaseDocs::NewPurchaseSide(TIvFamily &f, qint32 tranCode) {
    m_.NewDocument(f, tranCode);
    DataSet &h = f.master();
    if (h.FindField(QStringLiteral("CREDIT")))
        F(h, "CREDIT").SetAsString(QStringLiteral("Y"));
    for (const char *zero : {"DISC_PER", "DISC_AMOUNT", "AMOUNT"})
        if (Field *z = h.FindField(QLatin1String(zero)); z && z->IsNull())
            z->SetAsFloat(0);
}

// ---- purchase order
// -----------------------------------------------------------------------------------------

bool TIvPurchaseDocs::IsOrderPurchased(qint32 PoKey) {
    if (m_.SettingText("ALLOW_PO_REUSE") == QLatin1String("Y"))
        return false;
    return ivsql::number(ivsql::value(AcctDataConnection(),
                                      QStringLiteral("SELECT SUM(PCHQUANTITY) FROM I_PODET WHERE POKEY = :K"),
                                      {{QStringLiteral("K"), PoKey}})) > 0;
}

bool TIvPurchaseDocs::checkPurchaseOrderSave() {
    DataSet &h = cdsPoMas;
    finishPending(cdsPoDet, "PRODKEY");
    finishPending(cdsPoAcc, "CHARGEKEY");
    m_.requirePartyAndDate(famPo);
    if (N(h, "CONV_RATE") <= 0)
        throw InitError(kBadRate);
    if (orderExchanges() && empty(h, "BRANCH_CODE"))
        throw InitError(QStringLiteral("Please select branch"));
    m_.requireUserField1(famPo, "REFNO", kNoRefNo, 35);
    return true;
}

// The company exchanges its orders with its branches.
bool TIvPurchaseDocs::orderExchanges() {
    return BranchEnabled && dmAccounts->IsSyncEnabled();
}

// The branch exchange files of a committed order: the masters of its branch and the order.
void TIvPurchaseDocs::purchaseOrderSaved(const TIvSaveResult &result) {
    DataSet &h = cdsPoMas;
    if (!orderExchanges())
        return;
    if (empty(h, "BRANCH_CODE")) {
        Tell(QStringLiteral("Branch Code not entered!"), mtInformation);
    } else if (InventoryServices.ExportPOFiles) {
        BusyScope busy;
        const QString database = AcctDataConnection().params().database;
        if (InventoryServices.ExportMasterFiles)
            InventoryServices.ExportMasterFiles(database, SyncFolder, S(h, "BRANCH_CODE").trimmed());
        InventoryServices.ExportPOFiles(database, SyncFolder, result.key);
    }
}

TIvSaveResult TIvPurchaseDocs::SavePurchaseOrder(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famPo, editStart);
}

TIvSaveResult TIvPurchaseDocs::CancelPurchaseOrder(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famPo, editStart);
}

// ---- goods received and goods return
// --------------------------------------------------------------------------

namespace {

// What the saved, active goods received voucher brings to the location of the product, in base units (the
// part a purchase took over included: that purchase brings it instead).
double receivedOnGRV(qint32 key, qint32 prod, qint32 loc) {
    return ivsql::number(ivsql::value(
        AcctDataConnection(),
        QStringLiteral("SELECT SUM(D.TOTALQTY) FROM I_GRVDET D JOIN I_GRVMAS M ON M.GRVKEY = D.GRVKEY WHERE "
                       "M.GRVKEY = :K AND M.TRAN_STATUS = 'A' AND D.PRODKEY = :P AND D.LOCKEY = :L"),
        {{QStringLiteral("K"), key}, {QStringLiteral("P"), prod}, {QStringLiteral("L"), loc}}));
}

}  // namespace

bool TIvPurchaseDocs::checkGRVSave() {
    finishPending(cdsGRVDet, "PRODKEY");
    m_.requirePartyAndDate(famGRV);
    m_.requireUserField1(famGRV, "REFNO", kNoRefNo, 36);
    // A changed line is refused only where what the voucher now brings to a location, less what it brought
    // there when saved, would leave that location's stock below nothing (a price corrected is not).
    const qint32 key = I(cdsGRVMas, "GRVKEY");
    return m_.checkLocationStock(
        famGRV, {.which = UpdateStatus::Modified,
                 .held = [key](qint32 prod, qint32 loc) { return receivedOnGRV(key, prod, loc); },
                 .incoming = true});
}

TIvSaveResult TIvPurchaseDocs::SaveGRV(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famGRV, editStart);
}

TIvSaveResult TIvPurchaseDocs::CancelGRV(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famGRV, editStart);
}

bool TIvPurchaseDocs::checkGRVReturnSave() {
    m_.requirePartyAndDate(famGRVRet);
    finishPending(cdsGRVRetDet, "PRODKEY");
    return m_.checkLocationStock(famGRVRet, {});
}

TIvSaveResult TIvPurchaseDocs::SaveGRVReturn(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famGRVRet, editStart);
}

TIvSaveResult TIvPurchaseDocs::CancelGRVReturn(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famGRVRet, editStart);
}

// ---- purchase and purchase return
// -----------------------------------------------------------------------------

bool TIvPurchaseDocs::checkPurchaseSave() {
    DataSet &h = cdsPchMas;
    finishPending(cdsPchDet, "PRODKEY");
    finishPending(cdsPchAcc, "CHARGEKEY");
    // Every failing check in one message.
    QString failed;
    if (empty(h, "AC_CODE"))
        failed += kNoParty + QLatin1Char('\r');
    if (isNull(h, "PCHDATE"))
        failed += kNoDate + QLatin1Char('\r');
    if (empty(h, "INVNO"))
        failed += QStringLiteral("Purchase Invoice no cannot be empty.\r");
    if (empty(h, "CURRENCY_CODE"))
        failed += kNoCurrency + QLatin1Char('\r');
    if (N(h, "CONV_RATE") <= 0)
        failed += kBadRate + QLatin1Char('\r');
    if (!failed.isEmpty())
        throw InitError(failed);
    return true;
}

// The branch exchange files of a committed purchase of a branch, when the company synchronises.
void TIvPurchaseDocs::purchaseSaved(const TIvSaveResult &result) {
    if (InventoryServices.ExportPchFiles && dmAccounts->IsSyncEnabled() && !empty(cdsPchMas, "BRANCH_CODE")) {
        BusyScope busy;
        InventoryServices.ExportPchFiles(AcctDataConnection().params().database, SyncFolder, result.key);
    }
}

TIvSaveResult TIvPurchaseDocs::SavePurchase(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famPch, editStart);
}

TIvSaveResult TIvPurchaseDocs::CancelPurchase(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famPch, editStart);
}

bool TIvPurchaseDocs::checkPurchaseReturnSave() {
    m_.requirePartyAndDate(famPR);
    m_.requireCurrencyAndRate(famPR);
    if (cdsPRDet.Active() && cdsPRDet.IsEditing()) {
        if (noKey(cdsPRDet, "PRODKEY"))
            throw InitError(kProductNotFound);
        cdsPRDet.Post();
    }
    finishPending(cdsPRAcc, "CHARGEKEY");
    return true;
}

TIvSaveResult TIvPurchaseDocs::SavePurchaseReturn(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famPR, editStart);
}

TIvSaveResult TIvPurchaseDocs::CancelPurchaseReturn(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famPR, editStart);
}

// ---- consignment costing
// --------------------------------------------------------------------------------------

void TIvPurchaseDocs::InitCostRules() {
    TIvFamily &f = famCost;
    f.name = QStringLiteral("Cost");
    f.mas = &CostMas;
    f.det = &CostDet;
    f.others = {&CostDetAmt};
    f.key = "COSTKEY";
    f.number = "COSTKEY";  // no visible number: the log names the costing by its key
    f.date = "CONSDATE";
    f.masterTable = "I_COST";
    f.generator = "I_COSTKEY";
    f.defaultTranCode = 43;
    f.posts = false;
    f.numbered = false;

    DataSet &h = cdsCostMas;
    h.AddCalcField(QStringLiteral("costfactor"), FieldType::Float).SetDisplayFormat(kCostFactorFormat);
    h.AddCalcField(QStringLiteral("acname"), FieldType::String, 100);
    h.OnNewRecord = [this](DataSet &ds) {
        F(ds, "COSTKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("I_COSTKEY")));
        F(ds, "CONSDATE").SetAsDateTime(m_.DateInYear());
        F(ds, "JVDATE").SetAsDateTime(m_.DateInYear());
        F(ds, "FIN_YR_CODE").SetAsInteger(dmAccounts->AC_ActiveFinYrCode());
        F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    };
    h.OnCalcFields = [](DataSet &ds) {
        const double inv = M(ds, "INVAMOUNT");
        Field &cf = F(ds, "costfactor");
        if (inv > 0)
            cf.SetAsFloat((inv + M(ds, "AMOUNT") + M(ds, "CHARGEAMOUNT")) / inv);
        else
            cf.Clear();
        const QVariant name =
            empty(ds, "AC_CODE")
                ? QVariant()
                : ivsql::value(AcctDataConnection(),
                               QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :A"),
                               {{QStringLiteral("A"), S(ds, "AC_CODE")}});
        F(ds, "acname").SetAsString(name.toString());
    };
    h.BeforeEdit = [this](DataSet &) { m_.refuseClosedPeriod(famCost); };
    h.BeforePost = [this](DataSet &) { m_.refuseClosedPeriod(famCost); };
    validate(h, "CONSDATE", [this](Field &d) {
        m_.refuseDateOutsideYear(d.AsDate());
        followDate(d, "JVDATE");
    });
    validate(h, "CONSNO", [this](Field &) { GetConsDetails(); });
    validate(h, "AC_CODE", [this](Field &) { GetConsDetails(); });
    validate(h, "FCAMOUNT", [](Field &a) {
        if (a.AsCurrency() == Currency())
            throw InitError(QStringLiteral("Fc Amount could not be zero"));
    });

    // A new line takes the number after the last line's, read before the insert begins.
    const auto masterIntoEdit = [this](DataSet &) {
        if (cdsCostMas.Active())
            ensureEditing(cdsCostMas);
    };
    for (DataSet *lines : {&cdsCostDet, &cdsCostDetAmt}) {
        lines->BeforeInsert = [this, masterIntoEdit](DataSet &ds) {
            m_.SlKey = 1;
            if (!ds.IsEmpty()) {
                ds.Last();
                m_.SlKey = qint16(I(ds, "SLKEY") + 1);
            }
            masterIntoEdit(ds);
        };
        lines->OnNewRecord = [this](DataSet &ds) {
            F(ds, "SLKEY").SetAsInteger(m_.SlKey);
            F(ds, "AMOUNT").SetAsCurrency(Currency());
        };
        lines->BeforeEdit = masterIntoEdit;
        lines->BeforeDelete = masterIntoEdit;
    }
    DataSet &l = cdsCostDet;
    l.AddCalcField(QStringLiteral("acname"), FieldType::String, 100);
    l.OnCalcFields = [](DataSet &ds) {
        const QVariant name =
            empty(ds, "AC_CODE")
                ? QVariant()
                : ivsql::value(AcctDataConnection(),
                               QStringLiteral("SELECT AC_NAME FROM ACMASTER WHERE AC_CODE = :A"),
                               {{QStringLiteral("A"), S(ds, "AC_CODE")}});
        F(ds, "acname").SetAsString(name.toString());
    };
    validate(l, "REFNO", [](Field &r) {
        F(r.Owner(), "INVOICED")
            .SetAsString(r.AsString().trimmed().isEmpty() ? QStringLiteral("N") : QStringLiteral("Y"));
    });
    famCost.lineTotals = [this] {
        double sum = 0;
        readRowsAsTyped(cdsCostDet, [&] { sum += M(cdsCostDet, "AMOUNT"); });
        ensureEditing(cdsCostMas);
        setMoney(F(cdsCostMas, "AMOUNT"), sum);
    };
    l.AfterPost = [this](DataSet &) { famCost.lineTotals(); };
    l.AfterDelete = l.AfterPost;
}

// The consignment's active purchases, as the costing's header shows them: the ones its costs are spread
// over, so that the header's cost factor is the one they get.
void TIvPurchaseDocs::GetConsDetails() {
    DataSet &h = cdsCostMas;
    const QVariantList sums = ivsql::row(
        AcctDataConnection(),
        QStringLiteral("SELECT SUM(AMOUNT * CONV_RATE), SUM(AMOUNT), SUM(TOTCHARGEBC) FROM I_PCHMAS "
                       "WHERE trim(CONSNO) = :C AND TRAN_STATUS = 'A'"),
        {{QStringLiteral("C"), S(h, "CONSNO").trimmed()}});
    ensureEditing(h);
    const char *fields[] = {"INVAMOUNT", "INVFCAMOUNT", "CHARGEAMOUNT"};
    for (int i = 0; i < 3; ++i)
        setMoney(F(h, fields[i]), ivmath::at4(sums.isEmpty() ? 0.0 : ivsql::number(sums.at(i))));
}

// The costing takes the consignment chosen among the purchases: its number, supplier and amount.
void TIvPurchaseDocs::PickConsignment(const QString &consNo, const QString &acCode, double amount) {
    DataSet &h = cdsCostMas;
    ensureEditing(h);
    putQuiet(h, "CONSNO", consNo);
    putQuiet(h, "AC_CODE", acCode);
    setMoney(F(h, "FCAMOUNT"), amount);
    GetConsDetails();
}

bool TIvPurchaseDocs::checkCostingSave() {
    DataSet &h = cdsCostMas;
    finishPending(cdsCostDet, "AC_CODE");
    finishPending(cdsCostDetAmt, "AC_CODE");
    if (empty(h, "CONSNO"))
        throw InitError(QStringLiteral("Consignment No cannot be empty."));
    if (isNull(h, "CONSDATE"))
        throw InitError(kNoDate);
    return true;
}

// The log "COSTING" with the cost factor; a posting writes its voucher after the rows.
void TIvPurchaseDocs::costingSaveOptions(TIvSaveOptions &options) {
    options.remarks = QStringLiteral("COSTING");
    options.netAmountField = QStringLiteral("costfactor");
    if (postingCosting_)
        options.afterPost = [this](DbTransaction &tr, const TIvSaveContext &doc) {
            postCostingVoucher(tr, doc);
        };
}

TIvSaveResult TIvPurchaseDocs::SaveCosting(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famCost, editStart);
}

TIvSaveResult TIvPurchaseDocs::PostCosting(const std::optional<TIvEditStart> &editStart) {
    if (Ask(PostCostingQuestion, mtConfirmation, mbYesNo, mbNo) != mrYes)
        return TIvSaveResult::stopped();
    Suspended posting(postingCosting_);
    return m_.SaveFamily(famCost, editStart);
}

// In the costing's save transaction, after its rows: the journal voucher of code 19 that credits each
// charge's account and debits the consignment costing account with their total (the voucher of an earlier
// posting keeps its number and takes the new date and lines), the voucher's number on the costing, and the
// charges spread over the consignment's purchases, which are posted again.
void TIvPurchaseDocs::postCostingVoucher(DbTransaction &tr, const TIvSaveContext &doc) {
    DataSet &h = cdsCostMas;
    const QVariantList setting = ivsql::row(tr, QStringLiteral("SELECT FIRST 1 AAC_CODE FROM I_SETTINGS"));
    const QString costingAc = setting.isEmpty() ? QString() : setting.at(0).toString().trimmed();
    if (costingAc.isEmpty())
        throw InitError(QStringLiteral("Costing Account not set"));
    const QString consNo = S(h, "CONSNO").trimmed();
    bool numeric = false;
    const qint32 consNumber = consNo.toInt(&numeric);
    if (!numeric)
        throw InitError(QStringLiteral("Consignment No ") + consNo + QStringLiteral(" is not a number."));
    const QDateTime consDate = F(h, "CONSDATE").AsDateTime();

    const QVariantList earlier = ivsql::row(
        tr,
        QStringLiteral(
            "SELECT TRAN_NO, VOUCHER_NO FROM TRANHEAD WHERE TRAN_CODE = 19 AND OP_TRAN_CODE = 43 AND "
            "OP_TRAN_NO = :K"),
        {{QStringLiteral("K"), doc.key}});
    qint32 tranNo = 0, voucherNo = 0;
    if (earlier.isEmpty()) {
        tranNo = dmAccounts->NextGeneratorValue(QStringLiteral("TRANNO"));
        voucherNo = ClaimNextVoucherNo(tr, doc.year, 19, 0, NumberingCaller::Inventory);
        ivsql::exec(
            tr,
            QStringLiteral(
                "INSERT INTO TRANHEAD (FIN_YR_CODE, TRAN_CODE, TRAN_NO, TRAN_DATE, TRAN_TYPE, TRAN_TYPE_ID, "
                "USER_ID, "
                "VOUCHER_NO, VOUCHER_DATE, AC_CODE, OP_TRAN_CODE, OP_TRAN_NO, OP_SERIAL_NO, MODULECODE, "
                "CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, "
                "TRAN_STATUS, "
                "DR_CR, NARRATION, DOC_CR_REF) VALUES (:Y, 19, :T, CURRENT_TIMESTAMP, 'N', 0, 'SYS', :V, "
                ":VD, '0', "
                "43, :K, 957, 'I', :CUR, 1, 0, 0, 0, 0, 0, 'A', 'D', :NARR, :REF)"),
            {{QStringLiteral("Y"), doc.year},
             {QStringLiteral("T"), tranNo},
             {QStringLiteral("V"), voucherNo},
             {QStringLiteral("VD"), consDate},
             {QStringLiteral("K"), doc.key},
             {QStringLiteral("CUR"), dmAccounts->AC_BaseCurrency()},
             {QStringLiteral("NARR"), QStringLiteral("Consignment Costing (") + consNo + QLatin1Char(')')},
             {QStringLiteral("REF"), consNo}});
    } else {
        tranNo = earlier.at(0).toInt();
        voucherNo = earlier.at(1).toInt();
        ivsql::exec(
            tr,
            QStringLiteral("UPDATE TRANHEAD SET VOUCHER_DATE = :VD WHERE TRAN_CODE = 19 AND TRAN_NO = :T"),
            {{QStringLiteral("VD"), consDate}, {QStringLiteral("T"), tranNo}});
    }

    ivsql::exec(tr, QStringLiteral("DELETE FROM TRANDET WHERE TRAN_CODE = 19 AND TRAN_NO = :T"),
                {{QStringLiteral("T"), tranNo}});
    static const QString line = QStringLiteral(
        "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, FC_AMOUNT, "
        "DR_CR, "
        "DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, NARRATION, TAX_CODE) VALUES (19, :T, :S, 0, :A, :M, :M, :D, "
        "0, "
        "0, 0, :NARR, :TAX)");
    qint32 serial = 0;
    double total = 0;
    for (const QVariantList &charge : ivsql::rows(
             tr,
             QStringLiteral("SELECT AC_CODE, AMOUNT, NARRATION, TAX_CODE FROM I_COSTDET WHERE COSTKEY = :K "
                            "ORDER BY SLKEY"),
             {{QStringLiteral("K"), doc.key}})) {
        const double amount = ivmath::at4(ivsql::number(charge.at(1)));
        total = ivmath::at4(total + amount);
        ivsql::exec(tr, line,
                    {{QStringLiteral("T"), tranNo},
                     {QStringLiteral("S"), ++serial},
                     {QStringLiteral("A"), charge.at(0)},
                     {QStringLiteral("M"), amount},
                     {QStringLiteral("D"), QStringLiteral("C")},
                     {QStringLiteral("NARR"), charge.at(2)},
                     {QStringLiteral("TAX"), charge.at(3)}});
    }
    ivsql::exec(tr, line,
                {{QStringLiteral("T"), tranNo},
                 {QStringLiteral("S"), ++serial},
                 {QStringLiteral("A"), costingAc},
                 {QStringLiteral("M"), total},
                 {QStringLiteral("D"), QStringLiteral("D")},
                 {QStringLiteral("NARR"), QStringLiteral("Ref# ") + consNo},
                 {QStringLiteral("TAX"), QVariant()}});
    ivsql::exec(tr, QStringLiteral("UPDATE I_COST SET JVNO = :V WHERE COSTKEY = :K"),
                {{QStringLiteral("V"), voucherNo}, {QStringLiteral("K"), doc.key}});
    ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATE_CONSCOST(:C)"),
                {{QStringLiteral("C"), consNumber}});
}

// ---- purchase-order status ----------------------------------------------------------------------------

// The orders the lines of a purchase ("PCH"), of a goods return through the goods received it sends back
// ("GRR"), or of goods received (any other text) take from.
QList<qint32> TIvPurchaseDocs::ordersOf(DbTransaction &tr, qint32 key, const QString &tbl) {
    const QString sql =
        tbl == QLatin1String("PCH")
            ? QStringLiteral("SELECT DISTINCT POKEY FROM I_PCHDET WHERE PCHKEY = :K AND POKEY > 0")
        : tbl == QLatin1String("GRR")
            ? QStringLiteral(
                  "SELECT DISTINCT G.POKEY FROM I_GRVRETDET R JOIN I_GRVDET G ON G.GRVKEY = "
                  "R.GRVKEY AND G.SLKEY = R.GRVSLKEY WHERE R.GRVRETKEY = :K AND G.POKEY > 0")
            : QStringLiteral("SELECT DISTINCT POKEY FROM I_GRVDET WHERE GRVKEY = :K AND POKEY > 0");
    QList<qint32> keys;
    for (const QVariantList &o : ivsql::rows(tr, sql, {{QStringLiteral("K"), key}})) keys << o.at(0).toInt();
    return keys;
}

QString TIvPurchaseDocs::UpdatePoStatusEx(qint32 PKey, const QString &tbl,
                                          const QList<qint32> &formerOrders) {
    try {
        const auto own = ivsql::ownConnection();
        DbTransaction tr(*own);
        QList<qint32> orders = ordersOf(tr, PKey, tbl);
        for (qint32 o : formerOrders)
            if (!orders.contains(o))
                orders << o;
        for (qint32 o : orders) RecomputeOrderReceipts(tr, o);
        tr.commit();
    } catch (const std::exception &e) {
        return exceptionText(e);
    }
    return QString();
}

void TIvPurchaseDocs::RecomputeOrderReceipts(DbTransaction &tr, qint32 poKey) {
    // Received per order line in base units: active purchases taken from the order, and active goods
    // received from it less what active goods returns sent back of them. A purchase made from goods
    // received links the receipt, not the order, so it is not counted twice.
    static const QString received = QStringLiteral(
        "SELECT L.SLKEY, "
        " (SELECT coalesce(sum(" BASE_QTY("P", "UP") "), 0) FROM I_PCHDET P JOIN I_PCHMAS PM ON "
        "   PM.PCHKEY = P.PCHKEY JOIN I_UNIT UP ON UP.UNITKEY = P.UNITKEY WHERE PM.TRAN_STATUS = 'A' AND "
        "   P.POKEY = L.POKEY AND P.POSLKEY = L.SLKEY) + "
        " (SELECT coalesce(sum(" BASE_QTY("G", "UG") " - (SELECT coalesce(sum(" BASE_QTY("Q", "UQ") "), 0) "
        "   FROM I_GRVRETDET Q JOIN I_GRVRETMAS QM ON QM.GRVRETKEY = Q.GRVRETKEY JOIN I_UNIT UQ ON "
        "   UQ.UNITKEY = Q.UNITKEY WHERE QM.TRAN_STATUS = 'A' AND Q.GRVKEY = G.GRVKEY AND Q.GRVSLKEY = "
        "   G.SLKEY)), 0) "
        "   FROM I_GRVDET G JOIN I_GRVMAS GM ON GM.GRVKEY = G.GRVKEY JOIN I_UNIT UG ON UG.UNITKEY = "
        "   G.UNITKEY WHERE GM.TRAN_STATUS = 'A' AND G.POKEY = L.POKEY AND G.POSLKEY = L.SLKEY), "
        " " BASE_QTY("L", "UL") " FROM I_PODET L LEFT JOIN I_UNIT UL ON UL.UNITKEY = L.UNITKEY "
        "WHERE L.POKEY = :P");
    const QList<QVariantList> lines = ivsql::rows(tr, received, {{QStringLiteral("P"), poKey}});
    bool complete = !lines.isEmpty();
    for (const QVariantList &l : lines) {
        const double got = ivsql::number(l.at(1));
        const double ordered = ivsql::number(l.at(2));
        ivsql::exec(
            tr, QStringLiteral("UPDATE I_PODET SET PCHQUANTITY = :Q WHERE POKEY = :P AND SLKEY = :S"),
            {{QStringLiteral("Q"), got}, {QStringLiteral("P"), poKey}, {QStringLiteral("S"), l.at(0)}});
        // A line counts as received when its base quantity is met (to a millionth of a base unit).
        complete = complete && got >= ordered - 1e-6;
    }
    if (lines.isEmpty())
        return;  // an order without lines keeps its flag
    ivsql::exec(tr,
                QStringLiteral("UPDATE I_POMAS SET TRANSFERRED = :T WHERE POKEY = :P AND TRAN_STATUS = 'A'"),
                {{QStringLiteral("T"), complete ? QStringLiteral("Y") : QStringLiteral("N")},
                 {QStringLiteral("P"), poKey}});
}
