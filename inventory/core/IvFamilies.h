#pragma once
// A document family of the inventory data module: the chains of its header, lines, charge lines and
// narration row, the names of its key, number and date, the tables and generator behind them, the
// parameters with which the family's rules call the shared line arithmetic, and the hooks its save and
// cancel add to the shared ones. Each family belongs to a family class of the inventory data module
// (TIvSalesDocs, TIvOrderDocs, TIvPurchaseDocs, TIvStockDocs), which owns the value and its chains.
// Also the request and result of a document save.

#include "IvLineMath.h"
#include "platform/data/DataSet.h"
#include "platform/sys/Questions.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class DataChain;
class DataSet;
class DbTransaction;

// The kind of line a later document takes from.
enum class TIvSource { OrderLine, ReceivedLine, PurchaseLine };

// What the header held when its edit began, as the screen kept it: the transaction log's previous values.
struct TIvEditStart {
    QDateTime date;
    QString acCode;
    Currency itemTotal;
    Currency netAmount;
};

// The document being saved, as the writes beside its rows see it in each attempt.
struct TIvSaveContext {
    bool isNew = false;
    qint32 code = 0;    // TRAN_CODE
    qint32 key = 0;     // the internal key (INVKEY ...)
    qint32 number = 0;  // the visible number, claimed for a new document
    qint32 year = 0;    // FIN_YR_CODE
    bool cancelled = false;
};

// What a document kind adds to the one save sequence of the inventory documents (SaveDocument).
struct TIvSaveOptions {
    QString remarks;  // the transaction log's remarks: the document kind ("INV", "DO" ...)
    // The log's net amount: a header field (the calculated total of a sales document); empty: AMOUNT.
    QString netAmountField;
    // The log's item total: a header field; empty: AMOUNT.
    QString itemTotalField;
    bool zeroNetAmount = false;  // the log's net amounts are 0
    bool logAccount = true;      // the log names the header's AC_CODE (else blank accounts)
    // The header at edit start; unset: the stored date, party and item total, the net as the item total.
    std::optional<TIvEditStart> editStart;
    // Datasets of a further document the save writes with this one (the adjustment an assembly posts
    // through), applied after the family's in the same transaction; on a failure they are put back too.
    QList<DataSet *> alsoApply;
    // Branch numbering: the BRANCH column holding the last number of this kind ("INV_REFNO", "DO_REFNO"
    // ...). A new document of a branch company whose BRANCH_CODE names a branch with a counter of 1 or
    // more takes counter + 1, claimed by a guarded update of the branch row, as its number (and in
    // branchRefField when one is named) and leaves TRANNO alone; otherwise TRANNO numbers it.
    QString branchCounter;
    QString branchRefField;
    // Writes of the save beside its rows, in its transaction, once per attempt; raising rolls everything
    // back and every dataset returns to the user's entry. beforeRows runs after the number claim and the
    // log row, before the datasets are applied (it may still change their rows); afterPost after the rows
    // were applied and the stock procedure posted the document.
    std::function<void(DbTransaction &, const TIvSaveContext &)> beforeRows;
    std::function<void(DbTransaction &, const TIvSaveContext &)> afterPost;
};

// What a save's stock check of the document's lines counts (TIvShared::checkLocationStock).
struct TIvStockCheck {
    UpdateStatus which = UpdateStatus::Inserted;  // the lines checked
    // Lines with this key set are drawn from another document that took their stock: neither checked nor
    // counted.
    const char *drawnKey = nullptr;
    bool stockOnly = false;  // lines of non-stock products are not checked
    // What the document held at the product and location when it was saved before (added to the stock).
    std::function<double(qint32 prod, qint32 loc)> held{};
    // The document brings its lines into stock: it is refused only where what it now brings, less what it
    // brought when saved before (held), would leave the location below nothing.
    bool incoming = false;
    QString shortText = QStringLiteral("Insufficient Stock for ");  // the shortage message, before the item
    TMsgDlgType type = mtInformation;
};

struct TIvSaveResult {
    enum class Outcome {
        Saved,
        Busy,     // a transaction was open on the connection: nothing written
        Refused,  // the database refused rows: rolled back, the entry kept
        Failed,   // an exception: rolled back, the entry kept
        Stopped,  // a check of the document stopped the save before anything was written
    };
    Outcome outcome = Outcome::Failed;
    qint32 key = 0;
    qint32 number = 0;
    QString message;                 // "Error: " and the database's message, the refusal's text
    bool insufficientStock = false;  // the stock procedure refused: a location would go below nothing
    int attempts = 0;                // runs of the save, the first included
    bool saved() const { return outcome == Outcome::Saved; }
    // A save that found nothing to save, or that a check stopped before anything was written.
    static TIvSaveResult stopped() {
        TIvSaveResult r;
        r.outcome = Outcome::Stopped;
        return r;
    }
};

// What a family adds to the shared save of the document in view (TIvShared::SaveFamily), attached
// where the family's save is written: named handlers of its own behind each hook.
struct TIvSaveHooks {
    // Before anything is written: finishes the pending rows and checks the document; a refusal raises
    // InitError with its text, false stops the save silently (the check told the user already).
    std::function<bool()> check;
    // The family's options of the one save sequence, filled once the checks passed (the edit start is the
    // shared save's).
    std::function<void(TIvSaveOptions &)> options;
    // After the commit, on a connection of its own: the status of the documents the save took from; the
    // message of what failed, empty when all went well (StatusUpdateError).
    std::function<QString(qint32 key)> afterCommit;
    // After the saved document was opened again (the branch exchange files ...).
    std::function<void(const TIvSaveResult &)> saved;
    // The database's refusal of one product at two locations is shown by its own text.
    bool sameItemText = true;
    // A saved document that posts stock reads the product-location list again.
    bool reopenStock = true;
};

// What a family adds to the shared cancel of the document in view (TIvShared::CancelFamily).
struct TIvCancelHooks {
    // Refuses while a later document uses the document (InitError), before anything changes.
    std::function<void()> check;
    // Further changes while the header is in edit with status "C" (a job card's job row).
    std::function<void()> marking;
    // Datasets that show as stored again, with the header, when the cancellation does not go through.
    QList<DataSet *> alsoStored;
    // The save of the cancelled header; unset: the family's own save.
    std::function<TIvSaveResult(const std::optional<TIvEditStart> &)> save;
};

struct TIvFamily {
    QString name;  // "Inv", "SalRet" ...
    DataChain *mas = nullptr, *det = nullptr, *acc = nullptr, *narr = nullptr;
    QList<DataChain *> others;  // further details, applied after the charges (serial numbers, payment split)
    const char *key = nullptr;  // INVKEY
    const char *number = nullptr;  // INVNO
    const char *date = nullptr;    // INVDATE
    const char *masterTable = nullptr;
    const char *generator = nullptr;  // of the key
    int defaultTranCode = 0;
    bool direct = false;   // its chains and its save run on FDConnection1
    bool posts = true;     // its save runs the stock procedure
    bool numbered = true;  // its save claims the visible number from TRANNO
    bool logged = true;    // its save writes the transaction log
    // Line arithmetic: how a line's amount and net are kept, and the totals it writes.
    ivmath::Keep amountKeep = ivmath::Keep::Four;
    ivmath::Keep netKeep = ivmath::Keep::Four;
    ivmath::TotalsRules totals;
    bool writesChargeTotal = false;  // the totals write CHARGEAMOUNT (else the charge rule keeps it)
    bool taxAtBaseDecimals = false;  // TAX_AMOUNT rounded to the base currency's decimals
    // The fields its charge lines carry beside CHARGEKEY, NARRATION, AMOUNT and TAX_CODE (of DESCRIPTION,
    // DEPTCODE, JOB_NO, QUANTITY, PRICE, DISC_PER, DISC_AMOUNT): the columns a screen shows of them.
    QStringList chargeFields;
    // The header's totals from the lines, and from the charge lines, as they stand: run after a line is
    // posted or deleted and, through the module's followers, as a line is typed or given up.
    std::function<void()> lineTotals, chargeTotals;
    // The family's save and cancel on the shared ones.
    TIvSaveHooks saveHooks;
    TIvCancelHooks cancelHooks;

    DataSet &master() const;
    DataSet &lines() const;
    // The document as stored again: the pending edits of its further details, narration, charges and lines,
    // then of its header, given up (Undo).
    void CancelEdits() const;
    bool hasCharges() const { return acc != nullptr; }
    DataSet &charges() const;
};
