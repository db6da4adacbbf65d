// The saves of the stock documents on the shared save and cancel of the inventory documents, their checks
// and options as hooks: transfers between locations, adjustments of the stock at a location, and
// assemblies, which are saved without moving stock and posted through the stock adjustment they generate,
// written with the assembly in one transaction.
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvShared.h"
#include "IvStockDocs.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/ExceptionText.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"

#include <QMap>
#include <QPair>

using namespace ivrules;

namespace {

const QString kConfirmLocations =
    QStringLiteral("Please verify location and items are entered correctly.Confirm?");
const QString kAdjustmentNarration = QStringLiteral("Stock adjustment for assembled products");
const QString kAdjustmentPending =
    QStringLiteral("A stock adjustment is being entered.\rSave or undo it before posting an assembly.");

// Covers both kinds of unsaved work: a row still in edit, and rows posted to the dataset but not
// yet written to the database. A closed dataset has neither.
bool hasPending(DataSet &ds) {
    return ds.Active() && (ds.IsEditing() || ds.ChangeCount() > 0);
}

// Puts a stored header into edit without its edit rules (the posting rewrites its own adjustment).
void editWithoutRules(DataSet &header) {
    if (header.IsEditing())
        return;
    // Only BeforeEdit is silenced, and only for this call; the header's BeforePost still runs when
    // the row is posted.
    EventSuspend<DataSet::Event> noBefore(header.BeforeEdit);
    header.Edit();
}

// Lifts the client-side unique indexes of a dataset for a scope: a generated adjustment holds a line per
// issued row, so one product may occur in it more than once. They return once the dataset is closed.
class UniqueIndexesOff {
public:
    explicit UniqueIndexesOff(DataSet &ds) : ds_(ds) {
        // The definitions are collected first and deleted in a second loop, so the list is not
        // changed while it is being walked.
        for (const IndexDef &def : ds.IndexDefs())
            if (def.options & ixUnique)
                saved_ << def;
        for (const IndexDef &def : saved_) ds.DeleteIndex(def.name);
    }
    ~UniqueIndexesOff() {
        // The dataset must be empty of the duplicate rows before a unique index is put back over
        // it. Closing comes first for that reason, and whoever uses the dataset next has to open
        // it again.
        ds_.Close();
        for (const IndexDef &def : saved_)
            ds_.AddIndex(def.name, def.fields, def.options, def.descFields, def.caseInsFields);
    }
    // A copy would close the dataset and add the same indexes a second time.
    UniqueIndexesOff(const UniqueIndexesOff &) = delete;
    UniqueIndexesOff &operator=(const UniqueIndexesOff &) = delete;

private:
    DataSet &ds_;
    QList<IndexDef> saved_;
};

}  // namespace

// ---- new documents ---------------------------------------------------------------------------------------

void TIvStockDocs::NewTransfer() {
    m_.NewDocument(famTr, 40);
}

void TIvStockDocs::NewAdjustment() {
    // Key -1 opens the family without a document if it is closed. Append then fires the header's
    // BeforeInsert and OnNewRecord, which fill in key, number, date and type.
    dmAccounts->SetAC_ActiveTranCode(41);
    if (!cdsAdjMas.Active())
        m_.OpenDocument(famAdj, -1);
    cdsAdjMas.Append();
}

void TIvStockDocs::NewAssembly() {
    m_.NewDocument(famAsm, 42);
    DataSet &h = cdsAsmMas;
    // ADJKEY 0 means not posted, and AssemblyPosted and the cancel check both read it so. Type 1
    // assembles; RebuildAssemblyItems treats 2 as dismantling.
    F(h, "ADJKEY").SetAsInteger(0);
    F(h, "ASMTYPE").SetAsInteger(1);
}

// ---- the hooks of these families on the shared save and cancel -----------------------------------------

void TIvStockDocs::InitStockSaves() {
    // The Save and Cancel methods below only call the shared SaveFamily and CancelFamily; what is
    // particular to each document is in these hooks. PostAssembly goes straight to saveShown with
    // its own options, so it has to repeat the checks it needs.
    for (TIvFamily *f : {&famTr, &famAdj, &famAsm}) f->saveHooks.sameItemText = false;
    famTr.saveHooks.check = [this] { return checkTransferSave(); };
    famTr.saveHooks.options = [](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("STF");
        options.logAccount = false;
    };
    famTr.saveHooks.reopenStock = false;

    famAdj.saveHooks.check = [this] { return checkAdjustmentSave(); };
    famAdj.saveHooks.options = [](TIvSaveOptions &options) {
        options.remarks = QStringLiteral("Stock Adjustment");
        options.itemTotalField = QStringLiteral("TOTALVALUE");
        options.zeroNetAmount = true;
    };

    famAsm.saveHooks.check = [this] { return checkAssemblySave(); };
    famAsm.saveHooks.options = [](TIvSaveOptions &options) { options.remarks = QStringLiteral("ASM"); };
    famAsm.cancelHooks.check = [this] {
        // Once an adjustment exists its stock has moved, and cancelling the assembly alone would
        // leave that movement standing.
        if (I(cdsAsmMas, "ADJKEY") != 0)
            throw InitError(QStringLiteral("Already posted! Cannot Cancel"));
    };
    // The cancelled header alone is saved: its lines and issued rows stay as they are.
    famAsm.cancelHooks.save = [this](const std::optional<TIvEditStart> &) {
        TIvSaveOptions options;
        options.remarks = QStringLiteral("ASM");
        return m_.saveShown(famAsm, options);
    };
}

// ---- stock of the whole document
// ---------------------------------------------------------------------------

// Each line's own check sees only that line and the header as it stood then: several lines of one product,
// or a source location changed after the lines, are seen here, before anything is written.
void TIvStockDocs::refuseShortStock(DataSet &lines, qint32 code, qint32 key,
                                    const std::function<qint32(DataSet &)> &locOf, double sign) {
    // The net change in base units per product and location. Two transfer lines of 4 and 3 from a
    // location holding 6 each pass alone, but together give -7 and are refused.
    QMap<QPair<qint32, qint32>, double> change;
    {
        KeepPosition keep(lines);
        ControlsOff quiet(lines);
        for (lines.First(); !lines.Eof(); lines.Next()) {
            const qint32 prod = I(lines, "PRODKEY");
            // Lines without a known product and non-stock items take no part in the sum.
            if (prod < 1 || !m_.locateProduct(prod) || I(m_.productsL(), "NONSTOCK") == 1)
                continue;
            double factor = 1;
            m_.locateUnit(I(lines, "UNITKEY"), factor);
            // Transfers pass -1 because their quantities are positive issues; adjustments pass 1
            // because their quantities already carry the direction.
            change[{prod, locOf(lines)}] += sign * N(lines, "QUANTITY") * factor;
        }
    }
    for (auto it = change.cbegin(); it != change.cend(); ++it) {
        // A document that adds stock, or moves none on balance, passes even where the location is
        // already below zero.
        if (it.value() >= 0)
            continue;
        const auto [prod, loc] = it.key();
        // Takes the document's own stored movement out of the current stock: if the location shows
        // 1 and the stored transfer took 5, then 1 - (-5) = 6 is available to the new version.
        const double available = m_.GetProdLocStock(prod, loc) - m_.storedStockOf(code, key, prod, loc);
        // Leaves room for rounding in binary fractions: 0.1 + 0.2 comes out slightly above 0.3,
        // and without the tolerance taking exactly the last 0.3 would be refused.
        if (available + it.value() > -1e-9)
            continue;
        // The figure shown is in base units, so the product's lower unit is located to supply the
        // matching unit name. The factor is needed only for the call.
        double factor = 1;
        if (m_.locateProduct(prod))
            m_.locateUnit(I(m_.productsL(), "LUNITKEY"), factor);
        throw InitError(QStringLiteral("Insufficient Stock for ") + m_.GetProdCodeFromProdKey(prod) +
                        QStringLiteral(" in Location ") + m_.GetLocName(loc) +
                        QStringLiteral("\n\rAvailable only ") + TIvShared::figure(available) +
                        QLatin1Char(' ') + QLatin1Char('"') + S(m_.lookups().cdsUnitL, "UNITDESC") +
                        QStringLiteral("\"."));
    }
}

// ---- transfer --------------------------------------------------------------------------------------------

bool TIvStockDocs::checkTransferSave() {
    // The header is checked before the pending line is posted, and the question comes last, so the
    // user is asked only about an entry that has passed the rest. Answering No returns false and
    // stops the save without an error.
    DataSet &h = cdsTrMas;
    if (isNull(h, "TRDATE"))
        throw InitError(QStringLiteral("Date cannot be empty."));
    if (noKey(h, "FLOCKEY"))
        throw InitError(QStringLiteral("From location cannot be empty."));
    if (noKey(h, "TLOCKEY"))
        throw InitError(QStringLiteral("To location cannot be empty."));
    if (I(h, "FLOCKEY") == I(h, "TLOCKEY"))
        throw InitError(QStringLiteral("Source and Destination should not be the same."));
    // The line still being typed is posted first; otherwise the stock check below would miss its
    // quantity.
    finishPending(cdsTrDet, "PRODKEY");
    if (m_.SettingInt("NSTOCK") != 1) {
        const qint32 from = I(h, "FLOCKEY");
        refuseShortStock(
            cdsTrDet, 40, I(h, "TRKEY"), [from](DataSet &) { return from; }, -1);
    }
    return Ask(kConfirmLocations, mtConfirmation, mbYesNo) == mrYes;
}

TIvSaveResult TIvStockDocs::SaveTransfer(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famTr, editStart);
}

TIvSaveResult TIvStockDocs::CancelTransfer(const std::optional<TIvEditStart> &editStart) {
    return m_.CancelFamily(famTr, editStart);
}

// ---- adjustment ------------------------------------------------------------------------------------------

bool TIvStockDocs::checkAdjustmentSave() {
    DataSet &h = cdsAdjMas;
    // As with transfers, the open line has to be in the dataset before the lines are summed. Each
    // line names its own location here, so one adjustment may touch several.
    finishPending(cdsAdjDet, "PRODKEY");
    if (isNull(h, "ADJDATE"))
        throw InitError(QStringLiteral("Date cannot be empty."));
    if (m_.SettingInt("NSTOCK") == 0)
        refuseShortStock(
            cdsAdjDet, 41, I(h, "ADJKEY"), [](DataSet &l) { return I(l, "LOCKEY"); }, 1);
    return true;
}

TIvSaveResult TIvStockDocs::SaveAdjustment(const std::optional<TIvEditStart> &editStart) {
    return m_.SaveFamily(famAdj, editStart);
}

bool TIvStockDocs::GeneratedAdjustment() {
    DataSet &h = cdsAdjMas;
    return h.Active() && !h.IsEmpty() && I(h, "TRAN_TYPE") == 1;
}

// ---- assembly --------------------------------------------------------------------------------------------

bool TIvStockDocs::AssemblyPosted() {
    DataSet &h = cdsAsmMas;
    return h.Active() && !h.IsEmpty() && I(h, "ADJKEY") > 0;
}

// Throws away the issued rows and derives them again from the lines, so edits to lines, locations
// or type cannot leave old rows behind. It does nothing unless header, lines and rows are all
// open. The signs it sets become the stock movements of the generated adjustment.
void TIvStockDocs::RebuildAssemblyItems() {
    DataSet &h = cdsAsmMas, &lines = cdsAsmDet, &items = cdsAsmItems;
    if (!h.Active() || !lines.Active() || !items.Active())
        return;
    finishPending(lines, "PRODKEY");
    const bool dismantle = I(h, "ASMTYPE") == 2;
    const qint32 asmKey = I(h, "ASMKEY");
    ControlsOff quietLines(lines);
    ControlsOff quietItems(items);
    KeepPosition keep(lines);
    // Each delete moves another row to the front, so the loop takes the first row until none is
    // left.
    while (!items.IsEmpty()) {
        items.First();
        items.Delete();
    }
    int subKey = 0;
    // Adds one row under the next SUBKEY. On failure the half-filled row is cancelled, so that it
    // does not stay in edit, and the message gets the product key added.
    const auto add = [&](qint32 slKey, qint32 prod, qint32 loc, const QVariant &unit, double qty) {
        try {
            items.Append();
            F(items, "ASMKEY").SetAsInteger(asmKey);
            F(items, "SLKEY").SetAsInteger(slKey);
            F(items, "SUBKEY").SetAsInteger(++subKey);
            F(items, "PRODKEY").SetAsInteger(prod);
            F(items, "LOCKEY").SetAsInteger(loc);
            F(items, "UNITKEY").SetValue(unit);
            F(items, "QUANTITY").SetAsFloat(qty);
            items.Post();
        } catch (const std::exception &) {
            if (items.IsEditing())
                items.Cancel();
            QString text;
            try {
                // Throws the caught exception again to sort it by type and fetch its text. One
                // that is none of the three types leaves the method unchanged.
                throw;
            } catch (const MolvoError &e) {
                text = e.message();
            } catch (const DataSetError &e) {
                text = e.message();
            } catch (const DbError &e) {
                text = dbErrorText(e);
            }
            throw InitError(text + QStringLiteral(" Product Key: ") + QString::number(prod));
        }
    };
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const qint32 prod = I(lines, "PRODKEY"), slKey = I(lines, "SLKEY");
        const double qty = N(lines, "QUANTITY");
        // The bill counts components per assembled unit of the lower unit: a line in a larger unit takes
        // its factor times as many.
        const double assembled = qty * m_.GetUnitFactor(I(lines, "UNITKEY"));
        // A product without a bill gives an empty list, and the line then adds only the row of the
        // product itself.
        const QList<QVariantList> bill = ivsql::rows(
            AcctDataConnection(),
            QStringLiteral("SELECT RELPRODKEY, UNITKEY, QUANTITY FROM I_PRODASM WHERE PRODKEY = :P "
                           "ORDER BY ASMKEY"),
            {{QStringLiteral("P"), prod}});
        // For 2 of a unit with factor 12 and a bill quantity of 3, assembled is 24 and the
        // component row gets -72 in the bill's unit; dismantling gives +72.
        for (const QVariantList &component : bill)
            add(slKey, component.at(0).toInt(), I(lines, "COMP_LOCKEY"), component.at(1),
                assembled * ivsql::number(component.at(2)) * (dismantle ? 1 : -1));
        // The product's own row keeps the line's unit and quantity, with no factor applied: +2 in
        // the example when assembling, -2 when dismantling.
        add(slKey, prod, I(lines, "LOCKEY"), F(lines, "UNITKEY").Value(), dismantle ? -qty : qty);
    }
    items.First();
}

void TIvStockDocs::DeleteAssemblyLine() {
    DataSet &lines = cdsAsmDet, &items = cdsAsmItems;
    if (!lines.Active() || lines.IsEmpty())
        return;
    // A line still being inserted is simply dropped: its issued rows are made only from posted
    // lines, so there are none to remove.
    if (lines.State() == DataSetState::Insert) {
        lines.Cancel();
        return;
    }
    ensureEditing(cdsAsmMas);
    // The key is read before anything is deleted, because the rows to remove are found by it.
    const qint32 slKey = I(lines, "SLKEY");
    if (items.Active()) {
        ControlsOff quiet(items);
        items.First();
        // After a delete the following row becomes the current one, so the loop moves on only when
        // it kept a row; otherwise it would skip one.
        while (!items.Eof()) {
            if (I(items, "SLKEY") == slKey)
                items.Delete();
            else
                items.Next();
        }
        items.First();
    }
    lines.Delete();
}

bool TIvStockDocs::checkAssemblySave() {
    dmAccounts->SetAC_ActiveTranCode(42);
    finishPending(cdsAsmDet, "PRODKEY");
    if (isNull(cdsAsmMas, "ASMDATE"))
        throw InitError(QStringLiteral("Date cannot be empty."));
    // Comes after the date check, so a missing date stops the save before the issued rows are
    // thrown away and built again.
    RebuildAssemblyItems();
    return true;
}

TIvSaveResult TIvStockDocs::SaveAssembly() {
    return m_.SaveFamily(famAsm);
}

TIvSaveResult TIvStockDocs::CancelAssembly() {
    return m_.CancelFamily(famAsm);
}

// The adjustment of the assembly in view, in cdsAdjMas / cdsAdjDet: the one it generated before (its
// number and account kept) or a new one of TRAN_TYPE 1, dated on the assembly, with one line per issued
// row. The assembly takes the adjustment's key. A line the adjustment's rules refuse stops it with the
// rule's message and the row's product code.
void TIvStockDocs::buildAssemblyAdjustment() {
    DataSet &h = cdsAsmMas, &a = cdsAdjMas, &d = cdsAdjDet, &items = cdsAsmItems;
    const qint32 adjKey = I(h, "ADJKEY");
    m_.OpenDocument(famAdj, adjKey > 0 ? adjKey : -1);
    // Posting again edits the same adjustment. If no header is found under the stored key, a new
    // adjustment is made and the assembly takes its key.
    if (!a.IsEmpty()) {
        a.Edit();
    } else {
        a.Append();
        F(a, "TRAN_TYPE").SetAsInteger(1);
        F(a, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
        F(a, "NARRATION").SetAsString(kAdjustmentNarration);
        ensureEditing(h);
        // cdsAdjMasNewRecord has already drawn the key from the generator, so the assembly can
        // refer to the adjustment before either is written.
        putQuiet(h, "ADJKEY", I(a, "ADJKEY"));
    }
    put(a, "ADJDATE", F(h, "ASMDATE").Value());
    // The old lines are all removed and not matched up, because the issued rows may have changed
    // in number and order since the last posting.
    while (!d.IsEmpty()) {
        d.First();
        d.Delete();
    }
    ControlsOff quiet(items);
    KeepPosition keep(items);
    for (items.First(); !items.Eof(); items.Next()) {
        const qint32 prod = I(items, "PRODKEY"), loc = I(items, "LOCKEY");
        const double qty = N(items, "QUANTITY");
        const QString code = m_.GetProdCodeFromProdKey(prod);
        try {
            // A location that receives a product may be new to it and gets its entry here. A row
            // that takes stock out gets none, so the quantity rule refuses a stock item the
            // location does not carry.
            if (qty > 0 && !m_.IsExistInProdLoc(prod, loc))
                m_.InsertProdLoc(prod, loc);
            d.Append();
            // The order is needed: the PRODKEY rule fills unit, cost and a default location, the
            // next lines replace location and unit with those of the row, and the QUANTITY rule
            // then reads all three.
            put(d, "PRODKEY", prod);
            putQuiet(d, "PRODCODE", code);
            F(d, "LOCKEY").SetAsInteger(loc);
            F(d, "UNITKEY").SetValue(F(items, "UNITKEY").Value());
            put(d, "QUANTITY", qty);
            d.Post();
        } catch (const MolvoError &e) {
            if (d.IsEditing())
                d.Cancel();
            throw InitError(e.message() + QStringLiteral("\r\n Product Code: ") + code);
        } catch (const DataSetError &e) {
            if (d.IsEditing())
                d.Cancel();
            throw InitError(e.message() + QStringLiteral("\r\n Product Code: ") + code);
        }
    }
    // The header is posted after the lines because each posted line updates its TOTALVALUE.
    if (a.IsEditing())
        a.Post();
}

// Brings the assembly up to date, builds its adjustment in the adjustment datasets, then writes
// both and moves the stock in one save. Problems found before that save are thrown; the outcome of
// the save itself comes back in the result.
TIvSaveResult TIvStockDocs::PostAssembly() {
    DataSet &h = cdsAsmMas;
    if (!h.Active() || (h.IsEmpty() && !h.IsEditing()))
        return TIvSaveResult::stopped();
    if (S(h, "TRAN_STATUS") == QLatin1String("C"))
        throw InitError(kCancelledNoEdit);
    // The adjustment datasets are the posting's while it runs: an adjustment being entered is not lost.
    if (hasPending(cdsAdjMas) || hasPending(cdsAdjDet))
        throw InitError(kAdjustmentPending);
    // Remembers the adjustment on view, since the posting takes over its datasets; it is opened
    // again at the end.
    const qint32 shownAdjustment = cdsAdjMas.Active() && !cdsAdjMas.IsEmpty() ? I(cdsAdjMas, "ADJKEY") : 0;
    finishPending(cdsAsmDet, "PRODKEY");
    if (isNull(h, "ASMDATE"))
        throw InitError(QStringLiteral("Date cannot be empty."));
    // A stored assembly without changes is posted with the issued rows it was saved with, so a
    // bill changed since then does not alter them.
    if (h.IsEditing() || h.ChangeCount() > 0 || hasPending(cdsAsmDet) || hasPending(cdsAsmItems))
        RebuildAssemblyItems();

    // Taken before the adjustment's key enters the header. Without the restore, a failed posting
    // would leave ADJKEY set, and the assembly would count as posted and refuse to be cancelled.
    const DataSetSnapshot asBefore = h.TakeSnapshot();
    Suspended generating(generatingAdjustment_);
    TIvSaveResult result = TIvSaveResult::stopped();
    {
        // The inner block ends before the adjustment on view is reopened, because the destructor
        // closes the dataset and puts its unique indexes back.
        UniqueIndexesOff duplicatesAllowed(cdsAdjDet);
        try {
            dmAccounts->SetAC_ActiveTranCode(41);
            buildAssemblyAdjustment();
            if (m_.SettingInt("NSTOCK") == 0)
                refuseShortStock(
                    cdsAdjDet, 41, I(cdsAdjMas, "ADJKEY"), [](DataSet &l) { return I(l, "LOCKEY"); }, 1);
        } catch (...) {
            m_.CloseDocument(famAdj);
            h.RestoreSnapshot(asBefore);
            throw;
        }
        // Read before the save, while the header still counts as a pending insert, and captured by
        // value for the hook.
        const bool newAdjustment = pendingInsert(cdsAdjMas);
        const qint32 adjKey = I(cdsAdjMas, "ADJKEY");
        TIvSaveOptions options;
        options.remarks = QStringLiteral("ASM");
        options.alsoApply = {&cdsAdjMas, &cdsAdjDet};
        options.beforeRows = [this, newAdjustment](DbTransaction &tr, const TIvSaveContext &) {
            if (!newAdjustment)
                return;
            // The adjustment's number is claimed with the posting: a posting that fails keeps none.
            DataSet &a = cdsAdjMas;
            const qint32 year = I(a, "FIN_YR_CODE");
            const qint32 no = ClaimNextVoucherNo(tr, year, 41, 0, NumberingCaller::Inventory);
            // ADJNO was only a proposal; if another document has used that number since, the
            // header is changed before its row is written. The edit rules are left out, as they
            // could refuse the change in the middle of the save.
            if (I(a, "ADJNO") != no) {
                editWithoutRules(a);
                putQuiet(a, "ADJNO", no);
                a.Post();
            }
        };
        options.afterPost = [adjKey](DbTransaction &tr, const TIvSaveContext &) {
            // Moves stock for the adjustment, so it passes code 41 and the adjustment's key, not
            // the assembly's. Running on tr ties the movement to the same commit as the documents.
            DbStatement st(tr, QStringLiteral("EXECUTE PROCEDURE PROC_UPDATESTOCK(41, :K, 0)"));
            st.setParam(QStringLiteral("K"), adjKey);
            st.execute();
        };
        result = m_.saveShown(famAsm, options);
        if (!result.saved())
            h.RestoreSnapshot(asBefore);
        m_.CloseDocument(famAdj);
    }
    if (shownAdjustment > 0)
        m_.OpenDocument(famAdj, shownAdjustment);
    // The posting may have added product locations and changed their stock, so an open list is
    // read again.
    if (result.saved() && m_.lookups().cdsProdLocL.Active())
        ReopenDataSet(m_.lookups().cdsProdLocL);
    return result;
}

// ---- lists of the screens
// ----------------------------------------------------------------------------------

QString TIvStockDocs::TransferSearchSql(qint32 finYrCode) {
    // The inner joins leave out a transfer whose source or destination has no I_LOCATION row.
    return QStringLiteral(
               "select trm.trno, trm.trdate, trm.narration, floc.locdesc as FromLocation, tloc.locdesc as "
               "ToLocation from i_trmas TRM inner join i_location fLoc on (trm.flockey = floc.lockey) inner "
               "join i_location tLoc on (trm.tlockey = tloc.lockey) where trm.Fin_Yr_Code = ") +
           QString::number(finYrCode);
}

// Adjustments without an account are listed too.
QString TIvStockDocs::AdjustmentSearchSql(qint32 finYrCode) {
    return QStringLiteral(
               "select a.adjno, cast(a.adjdate as date) adjdate, a.ac_code, b.ac_name, a.narration, a.adjkey "
               "from i_adjmas a left join acmaster b on a.ac_code = b.ac_code where a.Fin_Yr_Code = ") +
           QString::number(finYrCode);
}

QString TIvStockDocs::AssemblySearchSql(qint32 finYrCode) {
    // The status is worked out from ADJKEY, in line with AssemblyPosted; a null key is listed as
    // not posted.
    return QStringLiteral(
               "select a.asmno, cast(a.asmdate as date) asmdate, a.user_id, a.refno, iif(a.adjkey > 0, "
               "'Posted', 'Not Posted') status, a.asmkey from i_asmmas a where a.fin_yr_code = ") +
           QString::number(finYrCode) + QStringLiteral(" order by a.asmno");
}

QString TIvStockDocs::AssemblyPrintHeadSql() {
    return QStringLiteral("SELECT ASMNO, ASMDATE FROM I_ASMMAS WHERE ASMKEY = :ASMKEY");
}

QString TIvStockDocs::AssemblyPrintLinesSql() {
    // Left joins keep a line on the printout even when its product, location or unit row is gone;
    // only the text is then empty.
    return QStringLiteral(
        "select D.SLKEY, P.PRODCODE1 PRODCODE, P.PRODDESC, L.LOCDESC, U.UNITDESC, D.QUANTITY from I_ASMDET D "
        "left join I_PRODUCT P on P.PRODKEY = D.PRODKEY left join I_LOCATION L on L.LOCKEY = D.LOCKEY left "
        "join I_UNIT U on U.UNITKEY = D.UNITKEY where D.ASMKEY = :ASMKEY order by D.SLKEY");
}

QString TIvStockDocs::AssemblyPrintItemsSql() {
    // Sorting by SUBKEY within the line prints the components first and the assembled product
    // last, the order in which RebuildAssemblyItems numbers them.
    return QStringLiteral(
        "select I.SLKEY, I.SUBKEY, P.PRODCODE1 PRODCODE, P.PRODDESC, L.LOCDESC, U.UNITDESC, I.QUANTITY from "
        "I_ASMITEMS I left join I_PRODUCT P on P.PRODKEY = I.PRODKEY left join I_LOCATION L on L.LOCKEY = "
        "I.LOCKEY left join I_UNIT U on U.UNITKEY = I.UNITKEY where I.ASMKEY = :ASMKEY order by I.SLKEY, "
        "I.SUBKEY");
}
