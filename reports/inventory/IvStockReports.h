#pragma once
// What the stock reports share: the product selection of the list dialogs (a code range, a category with
// or without the categories below it, a manufacturer, a supplier, a location) turned into bound
// conditions, the category subtree as keys, the opening of a report chain from a statement, and the copy
// of a statement's rows into an in-memory dataset with the columns worked out after it was read.
// Window-free; main thread only.

#include "platform/data/Field.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantHash>
#include <QVariantList>

#include <functional>

class TIvCriteria;

enum class TIvSelection { Code, Category, Manufacturer, CategoryManufacturer, Vendor, Location };

struct TIvProductSelection {
    TIvSelection page = TIvSelection::Code;
    QString fromCode, toCode;  // Code: a range of code 1 (compared as text) when both are set
    QVariant catKey;           // Category, CategoryManufacturer
    QVariant manufKey;         // Manufacturer, CategoryManufacturer
    QString vendor;            // Vendor: the supplier's AC_CODE
    QVariant locKey;           // Location: one location; unassigned: every location
};

// How the category pages select: the chosen category and every category below it, or that category alone.
enum class TIvCategoryScope { Subtree, Alone };

// The selection's conditions on the product columns of alias (PRODKEY, PRODCODE1, CATKEY, MANUFKEY); the
// vendor page keeps the supplier's products (I_PRODSUP). The location page adds nothing here: its
// statements join the product's locations themselves.
void IvApplySelection(TIvCriteria &criteria, const TIvProductSelection &selection, const QString &alias,
                      TIvCategoryScope categoryManufacturer = TIvCategoryScope::Subtree);

// The category and every category below it at any depth (a loop in the tree ends the walk), ascending.
QVariantList IvCategoryWithDescendants(const QVariant &catKey);

// Closes the chain, sets its statement with the criteria's values and the named parameters, opens it.
void IvOpenChain(DataChain &chain, const QString &sql, const TIvCriteria &criteria,
                 const QVariantHash &params = {});

// Makes target afresh with the columns of source followed by extra, and appends every row of source in its
// order; fill (when given) works out the extra columns (and may change the others) of each row, by name.
void IvCopyRows(DataSet &source, DataSet &target, const QList<FieldDef> &extra,
                const std::function<void(QVariantHash &row)> &fill = {});

// The condition on the stock ledger rows of alias that make the stock on hand at the end of the as-on day
// (parameter ASONLIMIT: IvDayEnd of the day): the rows dated before the next midnight. An undated row is of
// no day and counts in no stock as on a day.
QString IvOnHandRows(const char *alias);

// The start of the day and the start of the day after.
inline QDateTime IvDayStart(const QDate &d) {
    return QDateTime(d, QTime(0, 0));
}
inline QDateTime IvDayEnd(const QDate &d) {
    return QDateTime(d.addDays(1), QTime(0, 0));
}
