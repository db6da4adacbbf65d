#pragma once
// A document family of the inventory data module: the chains of its header, lines, charge lines and
// narration row, the names of its key, number and date, the tables and generator behind them, and the
// parameters with which the family's rules call the shared line arithmetic. The module owns one value per
// family; the chains belong to the module. Also the request and result of a document save.

#include "IvLineMath.h"

#include <QList>
#include <QString>

#include <functional>

class DataChain;
class DataSet;
class DbTransaction;

// The kind of line a later document takes from.
enum class TIvSource { OrderLine, ReceivedLine, PurchaseLine };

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

    DataSet &master() const;
    DataSet &lines() const;
    bool hasCharges() const { return acc != nullptr; }
    DataSet &charges() const;
};

struct TIvSaveOptions {
    QString remarks;  // the transaction log's remarks (the menu caption)
    // Further writes inside the save's transaction after the datasets were applied and the document was
    // posted; raising rolls everything back.
    std::function<void(DbTransaction &)> afterPost;
};

struct TIvSaveResult {
    enum class Outcome {
        Saved,
        Busy,     // a transaction was open on the connection: nothing written
        Refused,  // the database refused rows: rolled back, the entry kept
        Failed,   // an exception: rolled back, the entry kept
    };
    Outcome outcome = Outcome::Failed;
    qint32 key = 0;
    qint32 number = 0;
    QString message;  // "Error: " and the database's message, the refusal's text
    bool saved() const { return outcome == Outcome::Saved; }
};
