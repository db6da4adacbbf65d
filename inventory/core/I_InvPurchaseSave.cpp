// The saves of the purchase side on the one inventory save sequence: purchase order, goods received, goods
// return, purchase and purchase return, each with its checks before anything is written, and their
// cancellation (a save of the header with status "C" once no later document still uses it). The
// consignment costing's datasets, its save and its posting: the journal voucher of the charges, the
// costing's voucher number and the spreading of the charges over the consignment's purchases, all in the
// costing's own save transaction.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "InventoryServices.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

using namespace ivrules;

// saveShown puts this text in place of the database's "multiple rows in singleton select", which
// tells a user nothing about the lines at fault. The replacement hangs on the wording of that
// error, so a message worded differently would reach the user as the database gave it.
const QString SameItemTwoLocationsMessage =
    QStringLiteral("Cannot select the same item in different location in one purchase");
const QString PostCostingQuestion = QStringLiteral(
    "Are you sure you want to post this Consignment Costing?\n\rThis will also lock the purchase vouchers "
    "against this Consignment");

// ---- shared steps
// -------------------------------------------------------------------------------------------

const QString kNoRefNo = QStringLiteral("Ref No cannot be empty.");

// Throws on the first thing missing, party before date, so the user hears of one gap at a time;
// SavePurchase gathers its own messages instead. The date column differs from kind to kind and is
// taken from f.date, while AC_CODE has the same name in the families passed here.
void TI_DataModule::requirePartyAndDate(TIvFamily &f) {
    if (empty(f.master(), "AC_CODE"))
        throw InitError(kNoParty);
    if (isNull(f.master(), f.date))
        throw InitError(kNoDate);
}

void TI_DataModule::requireCurrencyAndRate(TIvFamily &f) {
    if (empty(f.master(), "CURRENCY_CODE"))
        throw InitError(kNoCurrency);
    // A rate of zero is refused like a negative one, because amounts are multiplied by CONV_RATE
    // to reach the base currency, as in GetConsDetails: 100 at a rate of 0 would count as 0.
    if (N(f.master(), "CONV_RATE") <= 0)
        throw InitError(kBadRate);
}

// Tells whether the stock at the lines' locations covers what the document takes. The lines are
// copied into a list first, because each tested line is compared with the whole document and a
// nested walk through the dataset would move its cursor. False means the user has already been
// told, so the callers return stopped() without a message of their own.
bool TI_DataModule::checkLocationStock(TIvFamily &f, const TIvStockCheck &check) {
    // NSTOCK 1 switches this check off entirely. The delivery order's doQuantityRule reads the
    // same setting and refuses a shortage only where it is 0.
    if (SettingInt("NSTOCK") == 1)
        return true;
    DataSet &l = f.lines();
    if (!l.Active() || l.IsEmpty())
        return true;
    struct Line {
        qint32 prod, loc;
        double base;
        bool check, drawn;
        QString desc;
    };
    QList<Line> lines;
    {
        ControlsOff quiet(l);
        // Every line goes into the list, although only those whose update status equals
        // check.which are tested: an unchanged line of the same product and location still takes
        // its share of the demand. A line with a key in the check.drawnKey column counts as drawn
        // and is left out both as a tested line and as demand.
        for (l.First(); !l.Eof(); l.Next())
            lines.append({I(l, "PRODKEY"), I(l, "LOCKEY"), N(l, "TOTALQTY"),
                          l.GetUpdateStatus() == check.which, check.drawnKey && !noKey(l, check.drawnKey),
                          S(l, "PRODDESC")});
        l.First();
    }
    for (const Line &line : lines) {
        if (!line.check || line.drawn || (check.stockOnly && NonStockitem(line.prod)))
            continue;
        // The demand is that of the whole document for this product and location. With 6 in stock,
        // two lines of 4 base units would each pass alone, but together they ask for 8 and are
        // refused.
        double demand = 0;
        for (const Line &other : lines)
            if (other.prod == line.prod && other.loc == line.loc && !other.drawn)
                demand += other.base;
        // The caller may supply stock that counts as available on top of the recorded figure;
        // without such a function it is 0. The 1e-9 absorbs the rounding of doubles: 0.1 + 0.2
        // comes out slightly above 0.3 and would otherwise be refused against a stock of 0.3.
        const double held = check.held ? check.held(line.prod, line.loc) : 0;
        if (GetProdLocStock(line.prod, line.loc) + held + 1e-9 < demand) {
            Tell(check.shortText + line.desc, check.type);
            return false;
        }
    }
    return true;
}

// The one save of a document and what the user is told of it: a refusal of the database as an error, a
// stock the database refused as "Insufficient Stock for item(s)", any other failure as information; a
// saved document is opened again as stored, and a document that moves stock reads the product-location
// list again.
TIvSaveResult TI_DataModule::saveShown(TIvFamily &f, const TIvSaveOptions &options) {
    TIvSaveResult result = SaveDocument(f, options);
    if (!result.saved()) {
        // The text is tested before insufficientStock, so a result carrying both gets the message
        // about the locations. A result without any message ends here silently.
        if (result.message.contains(QLatin1String("multiple rows in singleton select"), Qt::CaseInsensitive))
            result.message = SameItemTwoLocationsMessage;
        else if (result.insufficientStock)
            result.message = InsufficientStockMessage;
        if (!result.message.isEmpty())
            Tell(result.message, result.outcome == TIvSaveResult::Outcome::Refused ? mtError : mtInformation);
        return result;
    }
    // The document is stored by now, so trouble with the status update is told as a warning and
    // the result stays a saved one.
    if (!StatusUpdateError().isEmpty())
        Tell(StatusUpdateError(), mtWarning);
    // After this the header holds the stored row. SavePurchaseOrder and SavePurchase read
    // BRANCH_CODE after saveShown and therefore see the value as saved.
    OpenDocument(f, result.key);
    if (f.posts)
        ReopenDataSet(lookups().cdsProdLocL);
    return result;
}

// Cancels the document in view: refused by `check` while a later document uses it; the header takes status
// "C" and is saved. A cancellation that does not go through leaves the document as it is stored.
TIvSaveResult TI_DataModule::cancelShown(TIvFamily &f, const std::function<void()> &check,
                                         const std::function<TIvSaveResult()> &save) {
    DataSet &h = f.master();
    // A document already cancelled stops here, before the check and the save, so cancelling twice
    // writes nothing the second time.
    if (!h.Active() || h.IsEmpty() || S(h, "TRAN_STATUS") == QLatin1String("C"))
        return TIvSaveResult::stopped();
    // The check returns nothing, so it can refuse only by throwing. It runs before the header is
    // put into edit, which is why it stands outside the try: there is nothing to put back yet.
    if (check)
        check();
    // Two steps are needed: Cancel drops an edit that is still open, and CancelUpdates drops a
    // status that was posted to the dataset but not saved. Without the second the header would go
    // on showing "C", and the next attempt would be stopped at the test above.
    const auto back = [&] {
        if (h.IsEditing())
            h.Cancel();
        h.CancelUpdates();
    };
    TIvSaveResult result;
    try {
        h.Edit();
        F(h, "TRAN_STATUS").SetAsString(QStringLiteral("C"));
        h.Post();
        // This is the ordinary save of the kind, so a cancellation has to pass the same required
        // fields and stock checks and can be refused by them with an exception. The catch below
        // then restores the header before the exception goes on.
        result = save();
    } catch (...) {
        back();
        throw;
    }
    if (!result.saved())
        back();
    return result;
}

// A new purchase-side document: the shared new header, and a credit document with no discount where the
// kind has those columns.
void TI_DataModule::NewPurchaseSide(TIvFamily &f, qint32 tranCode) {
    NewDocument(f, tranCode);
    DataSet &h = f.master();
    if (h.FindField(QStringLiteral("CREDIT")))
        F(h, "CREDIT").SetAsString(QStringLiteral("Y"));
    // The columns are looked up by name because the kinds sharing this function do not all have
    // them. Zero is written only over a null, so a value set by NewDocument stays.
    for (const char *zero : {"DISC_PER", "DISC_AMOUNT", "AMOUNT"})
        if (Field *z = h.FindField(QLatin1String(zero)); z && z->IsNull())
            z->SetAsFloat(0);
}

// ---- purchase order
// -----------------------------------------------------------------------------------------

bool TI_DataModule::IsOrderPurchased(qint32 PoKey) {
    // With ALLOW_PO_REUSE at "Y" an order counts as not purchased, whatever was bought against it.
    // Otherwise a partly purchased order already counts: one line with a PCHQUANTITY of 1 among
    // lines at 0 makes the sum 1 and the answer true.
    if (SettingText("ALLOW_PO_REUSE") == QLatin1String("Y"))
        return false;
    return ivsql::number(ivsql::value(AcctDataConnection(),
                                      QStringLiteral("SELECT SUM(PCHQUANTITY) FROM I_PODET WHERE POKEY = :K"),
                                      {{QStringLiteral("K"), PoKey}})) > 0;
}

TIvSaveResult TI_DataModule::SavePurchaseOrder(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsPoMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    // Lines and charges still being entered are dealt with before the checks, so that the save
    // works on finished rows.
    finishPending(cdsPoDet, "PRODKEY");
    finishPending(cdsPoAcc, "CHARGEKEY");
    requirePartyAndDate(famPo);
    if (N(h, "CONV_RATE") <= 0)
        throw InitError(kBadRate);
    // The branch is demanded only where branches and synchronisation are both on, because the
    // export after the save is addressed by it. Asking before the save keeps an order without a
    // branch from being stored first and then not sent.
    const bool exchanges = BranchEnabled && dmAccounts->IsSyncEnabled();
    if (exchanges && empty(h, "BRANCH_CODE"))
        throw InitError(QStringLiteral("Please select branch"));
    requireUserField1(famPo, "REFNO", kNoRefNo, 35);
    TIvSaveOptions options;
    options.remarks = QStringLiteral("PO");
    options.netAmountField = QStringLiteral("totalamount");
    options.editStart = editStart;
    const TIvSaveResult result = saveShown(famPo, options);
    if (result.saved() && exchanges) {
        // The order is already stored at this point, so a missing branch is only told and does not
        // turn the result into a failure. The export functions are optional hooks, passed over
        // where InventoryServices leaves them unset.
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
    return result;
}

TIvSaveResult TI_DataModule::CancelPurchaseOrder(const std::optional<TIvEditStart> &editStart) {
    return cancelShown(
        famPo, [this] { ValidateOnPOCancel(I(cdsPoMas, "POKEY")); },
        [this, editStart] { return SavePurchaseOrder(editStart); });
}

// ---- goods received and goods return
// --------------------------------------------------------------------------

TIvSaveResult TI_DataModule::SaveGRV(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsGRVMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    finishPending(cdsGRVDet, "PRODKEY");
    requirePartyAndDate(famGRV);
    requireUserField1(famGRV, "REFNO", kNoRefNo, 36);
    // Only lines changed since they were stored are tested. A line newly added is not tested
    // itself, but its quantity still counts in the demand for the same product and location.
    if (!checkLocationStock(famGRV, {.which = UpdateStatus::Modified}))
        return TIvSaveResult::stopped();
    TIvSaveOptions options;
    options.remarks = QStringLiteral("GRV");
    options.netAmountField = QStringLiteral("netamount");
    options.editStart = editStart;
    return saveShown(famGRV, options);
}

TIvSaveResult TI_DataModule::CancelGRV(const std::optional<TIvEditStart> &editStart) {
    return cancelShown(
        famGRV, [this] { ValidateOnGRVCancel(I(cdsGRVMas, "GRVKEY")); },
        [this, editStart] { return SaveGRV(editStart); });
}

TIvSaveResult TI_DataModule::SaveGRVReturn(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsGRVRetMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    requirePartyAndDate(famGRVRet);
    finishPending(cdsGRVRetDet, "PRODKEY");
    if (!checkLocationStock(famGRVRet, {}))
        return TIvSaveResult::stopped();
    TIvSaveOptions options;
    options.remarks = QStringLiteral("GRR");
    options.editStart = editStart;
    return saveShown(famGRVRet, options);
}

TIvSaveResult TI_DataModule::CancelGRVReturn(const std::optional<TIvEditStart> &editStart) {
    // With no check passed, cancelShown goes straight to the save, so only the save's own tests
    // can refuse this cancellation.
    return cancelShown(famGRVRet, nullptr, [this, editStart] { return SaveGRVReturn(editStart); });
}

// ---- purchase and purchase return
// -----------------------------------------------------------------------------

TIvSaveResult TI_DataModule::SavePurchase(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsPchMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    finishPending(cdsPchDet, "PRODKEY");
    finishPending(cdsPchAcc, "CHARGEKEY");
    // Every failing check in one message.
    QString failed;
    // Each text ends in a carriage return to keep the messages apart. A purchase without a date
    // and with a rate of 0 throws one InitError holding kNoDate and kBadRate, so the user can mend
    // both before trying again.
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
    TIvSaveOptions options;
    options.remarks = QStringLiteral("PCH");
    options.netAmountField = QStringLiteral("totamount");
    options.editStart = editStart;
    const TIvSaveResult result = saveShown(famPch, options);
    // The export follows a successful save only. A purchase without a branch code is stored and
    // simply not exported, whereas the purchase order demands the branch beforehand.
    if (result.saved() && InventoryServices.ExportPchFiles && dmAccounts->IsSyncEnabled() &&
        !empty(h, "BRANCH_CODE")) {
        BusyScope busy;
        InventoryServices.ExportPchFiles(AcctDataConnection().params().database, SyncFolder, result.key);
    }
    return result;
}

TIvSaveResult TI_DataModule::CancelPurchase(const std::optional<TIvEditStart> &editStart) {
    return cancelShown(
        famPch, [this] { ValidateOnPCHCancel(I(cdsPchMas, "PCHKEY")); },
        [this, editStart] { return SavePurchase(editStart); });
}

TIvSaveResult TI_DataModule::SavePurchaseReturn(const std::optional<TIvEditStart> &editStart) {
    DataSet &h = cdsPRMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    requirePartyAndDate(famPR);
    requireCurrencyAndRate(famPR);
    // A line still in edit without a product stops the save with an error; with a product it is
    // posted, so that its values are among the rows saved.
    if (cdsPRDet.Active() && cdsPRDet.IsEditing()) {
        if (noKey(cdsPRDet, "PRODKEY"))
            throw InitError(kProductNotFound);
        cdsPRDet.Post();
    }
    finishPending(cdsPRAcc, "CHARGEKEY");
    TIvSaveOptions options;
    options.remarks = QStringLiteral("PR");
    options.netAmountField = QStringLiteral("totamount");
    options.editStart = editStart;
    return saveShown(famPR, options);
}

TIvSaveResult TI_DataModule::CancelPurchaseReturn(const std::optional<TIvEditStart> &editStart) {
    return cancelShown(famPR, nullptr, [this, editStart] { return SavePurchaseReturn(editStart); });
}

// ---- consignment costing
// --------------------------------------------------------------------------------------

void TI_DataModule::InitCostRules() {
    // The family record filled here is what the shared save, open and guard functions work from;
    // the rest hangs the field and row rules on the costing's datasets. CostDet and CostDetAmt
    // share their line numbering and both put the header into edit, but only the lines of CostDet
    // are summed into the header's AMOUNT.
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
        F(ds, "CONSDATE").SetAsDateTime(DateInYear());
        F(ds, "JVDATE").SetAsDateTime(DateInYear());
        F(ds, "FIN_YR_CODE").SetAsInteger(dmAccounts->AC_ActiveFinYrCode());
        F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    };
    h.OnCalcFields = [](DataSet &ds) {
        // The factor is the landed cost over the value of the purchases: INVAMOUNT 1000, AMOUNT
        // 150 and CHARGEAMOUNT 50 give 1200 / 1000 = 1.2. Without a purchase value the field is
        // cleared, which avoids a division by zero and shows no factor at all.
        const double inv = N(ds, "INVAMOUNT");
        Field &cf = F(ds, "costfactor");
        if (inv > 0)
            cf.SetAsFloat((inv + N(ds, "AMOUNT") + N(ds, "CHARGEAMOUNT")) / inv);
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
    h.BeforeEdit = [this](DataSet &) { refuseClosedPeriod(famCost); };
    h.BeforePost = [this](DataSet &) { refuseClosedPeriod(famCost); };
    // The year is checked first, so a refused date leaves JVDATE as it was.
    validate(h, "CONSDATE", [this](Field &d) {
        refuseDateOutsideYear(d.AsDate());
        followDate(d, "JVDATE");
    });
    validate(h, "CONSNO", [this](Field &) { GetConsDetails(); });
    validate(h, "AC_CODE", [this](Field &) { GetConsDetails(); });
    validate(h, "FCAMOUNT", [](Field &a) {
        if (a.AsFloat() == 0)
            throw InitError(QStringLiteral("Fc Amount could not be zero"));
    });

    // A new line takes the number after the last line's, read before the insert begins.
    const auto masterIntoEdit = [this](DataSet &) {
        if (cdsCostMas.Active())
            ensureEditing(cdsCostMas);
    };
    // SlKey carries the number from BeforeInsert to OnNewRecord, which works for both datasets
    // because the two events of one insert follow each other. After a last line numbered 7 the new
    // one takes 8; numbers freed by deleting earlier lines are not used again. This relies on the
    // last row having the highest SLKEY.
    for (DataSet *lines : {&cdsCostDet, &cdsCostDetAmt}) {
        lines->BeforeInsert = [this, masterIntoEdit](DataSet &ds) {
            SlKey = 1;
            if (!ds.IsEmpty()) {
                ds.Last();
                SlKey = qint16(I(ds, "SLKEY") + 1);
            }
            masterIntoEdit(ds);
        };
        lines->OnNewRecord = [this](DataSet &ds) {
            F(ds, "SLKEY").SetAsInteger(SlKey);
            F(ds, "AMOUNT").SetAsFloat(0);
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
    // INVOICED is derived from the reference and not entered: a reference of blanks counts as none
    // and gives "N".
    validate(l, "REFNO", [](Field &r) {
        F(r.Owner(), "INVOICED")
            .SetAsString(r.AsString().trimmed().isEmpty() ? QStringLiteral("N") : QStringLiteral("Y"));
    });
    // AMOUNT on the header feeds the cost factor, so it is summed afresh over the lines after each
    // post and delete instead of being adjusted by a difference. The position is kept because
    // these events run while the user stands on a line.
    const auto total = [this](DataSet &lines) {
        double sum = 0;
        {
            KeepPosition keep(lines);
            ControlsOff quiet(lines);
            for (lines.First(); !lines.Eof(); lines.Next()) sum += N(lines, "AMOUNT");
        }
        ensureEditing(cdsCostMas);
        F(cdsCostMas, "AMOUNT").SetAsFloat(sum);
    };
    l.AfterPost = total;
    l.AfterDelete = total;
}

// The consignment's purchases, of every status, as the costing's header shows them.
void TI_DataModule::GetConsDetails() {
    DataSet &h = cdsCostMas;
    const QVariantList sums = ivsql::row(
        AcctDataConnection(),
        QStringLiteral("SELECT SUM(AMOUNT * CONV_RATE), SUM(AMOUNT), SUM(TOTCHARGEBC) FROM I_PCHMAS "
                       "WHERE trim(CONSNO) = :C"),
        {{QStringLiteral("C"), S(h, "CONSNO").trimmed()}});
    ensureEditing(h);
    // The values are assigned by position, so this list must keep the order of the SELECT. Two
    // purchases of 100 and 200 at a rate of 3.5 give an INVAMOUNT of 1050 and an INVFCAMOUNT of
    // 300.
    const char *fields[] = {"INVAMOUNT", "INVFCAMOUNT", "CHARGEAMOUNT"};
    for (int i = 0; i < 3; ++i)
        F(h, fields[i]).SetAsFloat(ivmath::at4(sums.isEmpty() ? 0.0 : ivsql::number(sums.at(i))));
}

// The costing takes the consignment chosen among the purchases: its number, supplier and amount.
void TI_DataModule::PickConsignment(const QString &consNo, const QString &acCode, double amount) {
    DataSet &h = cdsCostMas;
    ensureEditing(h);
    // Number and supplier are written quietly because the rule of each would read the
    // consignment's sums; the single GetConsDetails at the end reads them once, with both in
    // place.
    putQuiet(h, "CONSNO", consNo);
    putQuiet(h, "AC_CODE", acCode);
    F(h, "FCAMOUNT").SetAsFloat(amount);
    GetConsDetails();
}

// SaveCosting and PostCosting both end here and differ only in the afterPost hook. The hook works
// on the save's own transaction, so costing and voucher stand or fall together.
TIvSaveResult TI_DataModule::saveCosting(const std::optional<TIvEditStart> &editStart, bool post) {
    DataSet &h = cdsCostMas;
    if (!hasDocument(h))
        return TIvSaveResult::stopped();
    finishPending(cdsCostDet, "AC_CODE");
    finishPending(cdsCostDetAmt, "AC_CODE");
    if (empty(h, "CONSNO"))
        throw InitError(QStringLiteral("Consignment No cannot be empty."));
    if (isNull(h, "CONSDATE"))
        throw InitError(kNoDate);
    TIvSaveOptions options;
    options.remarks = QStringLiteral("COSTING");
    options.netAmountField = QStringLiteral("costfactor");
    options.editStart = editStart;
    if (post)
        options.afterPost = [this](DbTransaction &tr, const TIvSaveContext &doc) {
            postCostingVoucher(tr, doc);
        };
    TIvSaveResult result = SaveDocument(famCost, options);
    if (!result.saved()) {
        if (!result.message.isEmpty())
            Tell(result.message, result.outcome == TIvSaveResult::Outcome::Refused ? mtError : mtInformation);
        return result;
    }
    OpenDocument(famCost, result.key);
    return result;
}

TIvSaveResult TI_DataModule::SaveCosting(const std::optional<TIvEditStart> &editStart) {
    return saveCosting(editStart, false);
}

TIvSaveResult TI_DataModule::PostCosting(const std::optional<TIvEditStart> &editStart) {
    // Any answer other than yes stops before a row is written. A plain SaveCosting asks nothing
    // and writes no voucher.
    if (Ask(PostCostingQuestion, mtConfirmation, mbYesNo, mbNo) != mrYes)
        return TIvSaveResult::stopped();
    return saveCosting(editStart, true);
}

// In the costing's save transaction, after its rows: the journal voucher of code 19 that credits each
// charge's account and debits the consignment costing account with their total (the voucher of an earlier
// posting keeps its number and takes the new date and lines), the voucher's number on the costing, and the
// charges spread over the consignment's purchases, which are posted again.
void TI_DataModule::postCostingVoucher(DbTransaction &tr, const TIvSaveContext &doc) {
    DataSet &h = cdsCostMas;
    const QVariantList setting = ivsql::row(tr, QStringLiteral("SELECT FIRST 1 AAC_CODE FROM I_SETTINGS"));
    const QString costingAc = setting.isEmpty() ? QString() : setting.at(0).toString().trimmed();
    if (costingAc.isEmpty())
        throw InitError(QStringLiteral("Costing Account not set"));
    const QString consNo = S(h, "CONSNO").trimmed();
    bool numeric = false;
    // CONSNO is text, but the procedure at the end takes an integer. "0012" passes as 12, while
    // "A12" is refused here, before any voucher row is written.
    const qint32 consNumber = consNo.toInt(&numeric);
    if (!numeric)
        throw InitError(QStringLiteral("Consignment No ") + consNo + QStringLiteral(" is not a number."));
    const QDateTime consDate = F(h, "CONSDATE").AsDateTime();

    // OP_TRAN_CODE 43 with the costing's key in OP_TRAN_NO ties the voucher to its costing. The
    // insert below writes the same pair; if the two stopped agreeing, each posting would create
    // another voucher.
    const QVariantList earlier = ivsql::row(
        tr,
        QStringLiteral(
            "SELECT TRAN_NO, VOUCHER_NO FROM TRANHEAD WHERE TRAN_CODE = 19 AND OP_TRAN_CODE = 43 AND "
            "OP_TRAN_NO = :K"),
        {{QStringLiteral("K"), doc.key}});
    qint32 tranNo = 0, voucherNo = 0;
    if (earlier.isEmpty()) {
        // TRAN_NO is the key by which the lines belong to the voucher. VOUCHER_NO is the number
        // claimed in this transaction for the year and code 19, and it is the one that goes to the
        // costing as JVNO.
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

    // The lines are removed and written anew, so a charge deleted or changed since the last
    // posting leaves nothing behind. For a new voucher this finds no rows.
    ivsql::exec(tr, QStringLiteral("DELETE FROM TRANDET WHERE TRAN_CODE = 19 AND TRAN_NO = :T"),
                {{QStringLiteral("T"), tranNo}});
    // AMOUNT and FC_AMOUNT take the same parameter, because the voucher is in the base currency at
    // a rate of 1.
    static const QString line = QStringLiteral(
        "INSERT INTO TRANDET (TRAN_CODE, TRAN_NO, SERIAL_NO, TRAN_TYPE_ID, AC_CODE, AMOUNT, FC_AMOUNT, "
        "DR_CR, "
        "DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, NARRATION, TAX_CODE) VALUES (19, :T, :S, 0, :A, :M, :M, :D, "
        "0, "
        "0, 0, :NARR, :TAX)");
    qint32 serial = 0;
    double total = 0;
    // The charges are read through tr and not from cdsCostDet, so the voucher is built from the
    // rows this save has just written.
    for (const QVariantList &charge : ivsql::rows(
             tr,
             QStringLiteral("SELECT AC_CODE, AMOUNT, NARRATION, TAX_CODE FROM I_COSTDET WHERE COSTKEY = :K "
                            "ORDER BY SLKEY"),
             {{QStringLiteral("K"), doc.key}})) {
        // Each amount is rounded before it is both written and added, so the debit equals the
        // credits as posted. Two charges of 10.00004 are credited as 10.0000 each and debited as
        // 20.0000; rounding only their raw sum would give 20.0001.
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
    // Run on tr, the procedure can see the costing's rows and voucher number although they are not
    // committed yet.
    ivsql::exec(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATE_CONSCOST(:C)"),
                {{QStringLiteral("C"), consNumber}});
}
