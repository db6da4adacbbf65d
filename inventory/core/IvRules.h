#pragma once
// Small shared pieces of the inventory data module's rules: field access by name, writing a field with or
// without its rule, the "pending insert" test, and the texts several families refuse with. Internal to
// inventory/core; builds on the generic dataset helpers of platform/data/DataSetScopes.h. What screens and
// reports use of it is public: IvFieldRules.h (a field written without its rule) and IvStatements.h (the
// module's own statements).

#include "IvFieldRules.h"
#include "IvStatements.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/FieldDefs.h"
#include "platform/data/LinesAsTyped.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <initializer_list>

class DataChain;
struct TIvFamily;

namespace ivrules {

using dsutil::C;
using dsutil::ControlsOff;
using dsutil::declare;
using dsutil::ensureEditing;
using dsutil::F;
using dsutil::KeepPosition;
using dsutil::oldC;
using dsutil::readRowsAsTyped;
using dsutil::S;
using dsutil::Suspended;
using dsutil::trimControl;

inline double N(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsFloat();
}
// A money field read as currency (the columns' 4 decimals), as a double for the line arithmetic.
inline double M(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsCurrency().toDouble();
}
// A money figure as the value written to its field, rounded once to 4 decimals.
inline QVariant money(double value) {
    return QVariant::fromValue(Currency::fromDouble(value));
}
inline void setMoney(Field &f, double value) {
    f.SetAsCurrency(Currency::fromDouble(value));
}
// A quantity times a per-unit figure (a cost, which keeps all its places) as money, rounded half away
// from zero to `decimals` (0 to 4). The product is first taken to eight decimals, so that it rounds as
// its figures are written: 1 x 1.005 (held as 1.00499999...) gives 1.01. Raises std::overflow_error
// beyond 9.2e10.
Currency valueOfUnits(double quantity, double perUnit, int decimals);
inline int I(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsInteger();
}
inline bool isNull(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).IsNull();
}
inline bool empty(DataSet &ds, const char *name) {
    const Field &f = ds.FieldByName(QLatin1String(name));
    return f.IsNull() || f.AsString().trimmed().isEmpty();
}
// A key column that names no row: null, or 0 / -1 as the families write for "none".
inline bool noKey(DataSet &ds, const char *name) {
    const Field &f = ds.FieldByName(QLatin1String(name));
    return f.IsNull() || f.AsInteger() < 1;
}

// Declares the field (typed by its column at open) and attaches its validate rule.
inline Field &validate(DataSet &ds, const char *name, FieldRule body) {
    Field &f = declare(ds, name);
    f.OnValidate = rule(std::move(body));
    return f;
}

// A field kept in the rows read but never written back (a tick of a dialog, a figure of a rule).
inline Field &internalField(DataSet &ds, const char *name, FieldType type, int size = 0) {
    FieldDef def;
    def.name = QLatin1String(name);
    def.type = type;
    def.size = size;
    return ds.AddField(def, FieldKind::InternalCalc);
}

// Writes the field with its rule (the validate rule runs).
inline void put(DataSet &ds, const char *name, const QVariant &value) {
    ds.FieldByName(QLatin1String(name)).SetValue(value);
}
// Writes the field without its rule: its validate rule is detached for the write.
inline void putQuiet(DataSet &ds, const char *name, const QVariant &value) {
    Field &f = ds.FieldByName(QLatin1String(name));
    Detach off({&f});
    f.SetValue(value);
}

// In the rule of a document's date: a date of the same row that the document's date gave (its prior value
// plus days) moves with it, written without its rule; a date set otherwise stays, and an empty one stays
// empty unless fillEmpty. True when the date now follows the document's.
bool followDate(Field &docDate, const char *name, int days = 0, bool fillEmpty = false);

// A row that has not reached the database yet: being inserted, or appended and posted since the last save.

// Shows the rows of one category (CATKEY) of a product list; a null key shows them all.
inline void showCategory(DataSet &ds, const QVariant &catKey) {
    if (!catKey.isValid() || catKey.isNull()) {
        ds.SetFiltered(false);
        ds.SetFilter(QString());
        return;
    }
    ds.SetFilter(QStringLiteral("CATKEY=") + QString::number(catKey.toInt()));
    ds.SetFiltered(true);
}

inline bool pendingInsert(const DataSet &ds) {
    return ds.State() == DataSetState::Insert || ds.GetUpdateStatus() == UpdateStatus::Inserted;
}

inline int codeOf(DataSet &header) {
    return header.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger();
}

// A line a kit added for one of its components (GROUP_KEY names the kit's line): it goes at no price of
// its own, the kit's line carrying it.
inline bool kitComponent(DataSet &lines) {
    const Field *group = lines.FindField(QStringLiteral("GROUP_KEY"));
    return group && !group->IsNull() && group->AsInteger() > 0 && group->AsInteger() != I(lines, "SLKEY");
}
inline bool isYes(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsString() == QLatin1String("Y");
}

// The named fields the header has set to 0 without their rules (a new document's discount and totals).
inline void zeroQuiet(DataSet &h, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (h.FindField(QLatin1String(n)))
            putQuiet(h, n, 0.0);
}

// A pending line or charge row of a save: dropped when it is being inserted and its key column names
// nothing, else posted (its rules run).
inline void finishPending(DataSet &ds, const char *key) {
    if (!ds.Active() || !ds.IsEditing())
        return;
    const Field &k = ds.FieldByName(QLatin1String(key));
    const bool blank = k.IsNull() || k.AsString().trimmed().isEmpty() ||
                       (k.DataType() != FieldType::String && k.AsInteger() < 1);
    if (ds.State() == DataSetState::Insert && blank)
        ds.Cancel();
    else
        ds.Post();
}

// Sets every line's department and job without their rules (a job card's lines, an invoice of its order).
void markWithJob(DataSet &rows, const QString &dept, const QString &jobNo);

// Stock issues (20) and job cards (24) take their price from the cost and refuse non-stock products.
inline bool issuesAtCost(int code) {
    return code == 20 || code == 24;
}

// A document is shown: a stored header or one being entered.
inline bool hasDocument(DataSet &h) {
    return h.Active() && (!h.IsEmpty() || h.IsEditing());
}

// A landed-cost factor as the screens show it.
inline const QString kCostFactorFormat = QStringLiteral("0.0000");

// A family's description: its chains, the names of its key, number and date, its table, the generator of
// its key and its default transaction code.
void describe(TIvFamily &f, const char *name, DataChain *mas, DataChain *det, DataChain *acc, DataChain *narr,
              const char *key, const char *number, const char *date, const char *table, const char *generator,
              int code);
// How a chain reads: its query, the master it follows (by the master's link fields, read into the
// detail's fields of the same position), and the client-side unique index it keeps.
void setUpChain(DataChain &chain, const char *sql, DataChain *master = nullptr,
                const char *masterFields = nullptr, const char *detailFields = nullptr,
                const char *unique = nullptr);
// One row of an owner's table of chains (the module's, a family class's), applied by applyChainSetups.
template <class Owner>
struct ChainSetup {
    DataChain Owner::*chain;
    const char *sql;
    DataChain Owner::*master = nullptr;
    const char *masterFields = nullptr;
    const char *detailFields = nullptr;  // index and link fields of the detail
    const char *unique = nullptr;        // fields of a client-side unique index
};
template <class Owner, std::size_t N>
void applyChainSetups(Owner &owner, const ChainSetup<Owner> (&setups)[N]) {
    for (const ChainSetup<Owner> &s : setups)
        setUpChain(owner.*s.chain, s.sql, s.master ? &(owner.*s.master) : nullptr, s.masterFields,
                   s.detailFields, s.unique);
}

// The texts several families refuse with.
inline const QString kNoParty = QStringLiteral("A/c Code cannot be empty.");
inline const QString kNoDate = QStringLiteral("Date cannot be empty.");
inline const QString kNoCurrency = QStringLiteral("Currency cannot be empty.");
inline const QString kBadRate = QStringLiteral("Invalid currency rate.");
inline const QString kCancelledNoEdit = QStringLiteral("Cancelled transaction cannot be edited.");
inline const QString kPeriodClosed = QStringLiteral("Period is Closed, Can't create/alter transaction.");
inline const QString kOutsideYear = QStringLiteral("Date is outside the active financial year.");
inline const QString kProductNotFound = QStringLiteral("Product not found.");
inline const QString kUnitNotFound = QStringLiteral("Unit not found.");
inline const QString kInactive = QStringLiteral("Product found to be In-Active.");
inline const QString kNegativeQty = QStringLiteral("Negative Quantity is not allowed.");
inline const QString kNegativeDiscount = QStringLiteral("Negative discount is not allowed.");
inline const QString kNegativeDiscountAmount = QStringLiteral("Negative Discount is not allowed.");
inline const QString kNegativeDiscountLine = QStringLiteral("Negative Discount not Allowed.");
inline const QString kDiscountOverAmount = QStringLiteral("Cannot accept discount more than amount");
inline const QString kNoProductChange = QStringLiteral("Can't change product code.");
inline const QString kProductLimit = QStringLiteral("Discount Limit for this Product is exceeded.");
inline const QString kPartyLimit = QStringLiteral("Discount Limit for this Party is exceeded.");
inline const QString kNegativePrice = QStringLiteral("Negative Price is not allowed.");
inline const QString kNotInLocation = QStringLiteral("Product not found in selected location!");
inline const QString kRestricted = QStringLiteral("Cannot make transactions for this customer/supplier.");
inline const QString kNoDeleteInUse = QStringLiteral("Cannot Delete! \rAlready some transaction exists.");
inline const QString kNoFactorChangeInUse =
    QStringLiteral("Cannot change the unit factor! \rAlready some transaction exists.");

// After a product's opening movements were written again: its stock rows are valued again from its first
// one (a later purchase blends with the new opening, the rows after it carry the new average) and its cost
// and last prices are read from the ledger, as a posting leaves them.
void settleOpenings(DbTransaction &tr, const QVariant &prodKey);

}  // namespace ivrules

// Base quantity of a line in a statement: QUANTITY x the factor of its unit (1 for a unit without one).
#define BASE_QTY(alias, unit) alias ".QUANTITY * coalesce(nullif(" unit ".LMFACTOR, 0), 1)"
