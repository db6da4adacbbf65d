/*
 * Brings spreadsheet rows into one database table through a field mapping kept in the database.
 * Import reads what is common to the run into a Context, then hands each sheet row, in a
 * transaction of its own, to importRow. There the mapped cells are read, the row is completed for
 * its table, inserted, and followed by the records that belong to it. Row and Remembered carry the
 * values between these steps, and each step relies on what the one before it set. A step returning
 * false skips the row; a DbError becomes that row's error text, and the run goes on.
 */
#include "admin/maintenance/DataImport.h"

#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Numbering.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <cmath>
#include <optional>

namespace dataimport {

namespace {

// Returns the whole result at once, so a caller can run further statements in the same transaction
// while it walks the rows, as addWhatGoesWithRow does with the price types.
QList<QVariantList> rows(DbTransaction &tr, const QString &sql, const QVariantHash &params = {}) {
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.fetchAll();
}

// Values travel as bound parameters. A table or column name cannot be bound, so one that comes
// from the mapping passes dbIdentifier before it is put into the text.
void exec(DbTransaction &tr, const QString &sql, const QVariantHash &params = {}) {
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
}

// Blank text counts as empty but a zero does not: a cell holding 0 is written, while a cell of two
// spaces is treated like a missing one.
bool empty(const QVariant &v) {
    return !v.isValid() || v.isNull() ||
           (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// A cell as text: a whole number without its ".0".
QString cellText(const QVariant &v) {
    // 1042.0 becomes "1042". Below 1e15 a double holds every whole number exactly, so the cast
    // loses nothing. Fractions and larger numbers are printed with 15 significant digits, which
    // turns 0.1 + 0.2 into "0.3".
    if (IsNumericValue(v)) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    // The time of day is dropped, so a date cell becomes a text such as "2024-03-05".
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(Qt::ISODate);
    return v.toString();
}

bool isText(const MapField &f) {
    return f.type.compare(QLatin1String("VARCHAR"), Qt::CaseInsensitive) == 0;
}

// The value a field takes from a cell or a fixed text, in the field's type; a text that is no number of a
// number field is kept as it is, for the database to refuse.
QVariant typed(const MapField &f, const QVariant &v) {
    const QString type = f.type.toUpper();
    if (type == QLatin1String("VARCHAR")) {
        // Trimmed before it is cut, so leading blanks do not use up the field's size: with size 3,
        // "  ABCD" becomes "ABC". A size of 0 means no cut.
        QString t = cellText(v).trimmed();
        if (f.size > 0)
            t = t.left(f.size);
        return t;
    }
    if (type == QLatin1String("INTEGER") || type == QLatin1String("SMALLINT") ||
        type == QLatin1String("AUTOINC")) {
        // Numbers round to the nearest whole one, halves away from zero: 2.5 gives 3 and -2.5
        // gives -3. Text is not rounded: "12" gives 12, but "12.5" does not parse as a whole
        // number and stays text.
        if (IsNumericValue(v))
            return qint64(std::llround(v.toDouble()));
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? QVariant(n) : v;
    }
    if (type == QLatin1String("DOUBLE") || type == QLatin1String("CURRENCY")) {
        if (IsNumericValue(v))
            return v.toDouble();
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? QVariant(d) : v;
    }
    if (type == QLatin1String("DATE")) {
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime();
        const QString t = v.toString().trimmed();
        // The first format that fits wins, so "05/03/2024" is 5 March. "5/3/2024" lacks the
        // leading zeros of the first format and is caught by the last one, with the day first as
        // well.
        for (const char *format : {"dd/MM/yyyy", "yyyy-MM-dd", "d/M/yyyy"}) {
            const QDate d = QDate::fromString(t, QLatin1String(format));
            if (d.isValid())
                return QDateTime(d, QTime(0, 0));
        }
        return v;
    }
    return v;
}

// Unlike typed, this gives 0 for a text that is no number, so its callers see "n/a" as no cost, no
// stock or no rate.
double numberOf(const QVariant &v) {
    return IsNumericValue(v) ? v.toDouble() : v.toString().trimmed().toDouble();
}

// Lives for one Import call and refers to the caller's connection and request, so both must
// outlast it. The lists are read once before the first row, and the rows use them without asking
// the database again.
struct Context {
    DbConnection &c;
    const Request &r;
    QString alphaCodes;           // of the table's group
    QStringList productAccounts;  // SAC_CODE, PAC_CODE, IAC_CODE of I_SETTINGS
    QSet<QString> tableColumns;
};

// The system table keeps unquoted names in upper case, hence toUpper for the table. TRIM removes
// the padding of the stored names, without which insertRow would not find its field names in the
// set.
QSet<QString> columnsOf(DbTransaction &tr, const QString &table) {
    QSet<QString> out;
    for (const QVariantList &r :
         rows(tr,
              QStringLiteral(
                  "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T"),
              {{QStringLiteral("T"), table.toUpper()}}))
        out.insert(r.first().toString());
    return out;
}

// A group without a row gives an empty text here, which newAccountCode handles like every code
// other than "M" and "N".
QString alphaCodesOf(DbTransaction &tr, const QString &group) {
    return QueryFirstValue(tr, QStringLiteral("SELECT ALPHA_CODES FROM ACLEVEL3 WHERE L3_CODE = :G"),
                           {{QStringLiteral("G"), group}})
        .toString()
        .trimmed();
}

// The name has to match exactly and within the group: the same name under another group does not
// count.
bool accountNameExists(DbTransaction &tr, const QString &name, const QString &group) {
    return QueryFirstValue(
               tr, QStringLiteral("SELECT COUNT(*) FROM ACMASTER WHERE AC_NAME = :N AND PARENT_CODE = :G"),
               {{QStringLiteral("N"), name}, {QStringLiteral("G"), group}})
               .toLongLong() > 0;
}

// The code a new account of the group takes by the group's numbering.
QString newAccountCode(DbTransaction &tr, const QString &alpha, const QString &own, const QString &name,
                       const QString &group) {
    // For "M" the code is the one read from the sheet, which may be empty; completeRow then skips
    // the row. The other two ways have the numbering functions fill code by reference, the last
    // one from the name in upper case.
    QString code;
    if (alpha == QLatin1String("M"))
        code = own;
    else if (alpha == QLatin1String("N"))
        GetNextAccountCodeInGroup(tr, group, code);
    else
        GetNextPartyAccountCode(tr, name.toUpper(), group, code);
    return code;
}

void addImportedAccount(DbTransaction &tr, const QString &code, const QString &name, const QString &group) {
    // Looks again although completeRow has already checked the name: if the group holds it by now,
    // that account stands and no second one is added.
    if (accountNameExists(tr, name.trimmed(), group))
        return;
    exec(tr,
         QStringLiteral("INSERT INTO ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, ACTIVEACC) "
                        "VALUES (:C, :N, :G, 'Y', 1)"),
         {{QStringLiteral("C"), code}, {QStringLiteral("N"), name.trimmed()}, {QStringLiteral("G"), group}});
}

// Writes one voucher header dated the day before the year begins: with a year starting on 1
// January 2024 the balance is dated 31 December 2023. The sign decides the side and the amount is
// stored without it, so -250 becomes 250 with DR_CR "C". The caller leaves out a balance of zero.
void postOpeningBalance(DbTransaction &tr, const Request &r, const QString &code, double amount) {
    const qint32 tranNo = GetGeneratorNext(tr, QStringLiteral("TRANNO"));
    const qint32 voucherNo = ClaimNextOpeningNo(tr);
    const QDateTime day(r.yearStart.addDays(-1), QTime(0, 0));
    exec(tr,
         QStringLiteral(
             "INSERT INTO TRANHEAD (TRAN_CODE, TRAN_NO, FIN_YR_CODE, TRAN_DATE, VOUCHER_DATE, TRAN_TYPE, "
             "USER_ID, VOUCHER_NO, AC_CODE, REF_DOC_NO, CURRENCY_CODE, CONV_RATE, AMOUNT, FC_AMOUNT, "
             "DR_CR, DISC_PERC, DISC_AMOUNT, DISC_FC_AMOUNT, TRAN_STATUS) VALUES (0, :T, 1, :D, :D, 'N', "
             ":U, :V, :A, 'OPB', :CUR, 1, :AMT, :AMT, :DC, 0, 0, 0, 'A')"),
         {{QStringLiteral("T"), tranNo},
          {QStringLiteral("D"), day},
          {QStringLiteral("U"), r.userId},
          {QStringLiteral("V"), voucherNo},
          {QStringLiteral("A"), code},
          {QStringLiteral("CUR"), r.baseCurrency},
          {QStringLiteral("AMT"), std::fabs(amount)},
          {QStringLiteral("DC"), amount >= 0 ? QStringLiteral("D") : QStringLiteral("C")}});
}

QVariant findOrAddUnit(DbTransaction &tr, const QString &text) {
    const QString t = text.trimmed();
    // Matched without regard to case, so "pcs" finds "PCS". What comes back is the LUNITKEY of the
    // row found, not its UNITKEY.
    const QVariant found =
        QueryFirstValue(tr, QStringLiteral("SELECT LUNITKEY FROM I_UNIT WHERE UPPER(UNITDESC) = :T"),
                        {{QStringLiteral("T"), t.toUpper()}});
    if (found.isValid() && !found.isNull())
        return found;
    // A new unit is its own base unit: LUNITKEY takes the new key itself and the factor is 1.
    const qint32 key = GetGeneratorNext(tr, QStringLiteral("I_UNITKEY"));
    exec(tr,
         QStringLiteral(
             "INSERT INTO I_UNIT (UNITKEY, UNITDESC, ISLUNIT, LMFACTOR, LUNITKEY) VALUES (:K, :T, 1, 1, :K)"),
         {{QStringLiteral("K"), key}, {QStringLiteral("T"), t}});
    return key;
}

// The description must match exactly, unlike that of a unit: "Tools" and "TOOLS" become two
// categories. A new one is placed under parent 1.
QVariant findOrAddCategory(DbTransaction &tr, const QString &text) {
    const QString t = text.trimmed();
    const QVariant found = QueryFirstValue(
        tr, QStringLiteral("SELECT CATKEY FROM I_CATEGORY WHERE CATDESC = :T"), {{QStringLiteral("T"), t}});
    if (found.isValid())
        return found;
    const qint32 key = GetGeneratorNext(tr, QStringLiteral("I_CATKEY"));
    exec(tr, QStringLiteral("INSERT INTO I_CATEGORY (CATKEY, CATDESC, PARENTID) VALUES (:K, :T, 1)"),
         {{QStringLiteral("K"), key}, {QStringLiteral("T"), t}});
    return key;
}

// The value of a field with a lookup table: the key (or, for a text field, the lookup row's column of the
// field's own name) of the row whose text column holds the cell's text; a missing row of an integer field
// is added. Units and categories are added complete, as the product needs them.
QVariant lookupLinkValue(DbTransaction &tr, const Context &x, const MapField &f, const QVariant &cell) {
    // These names come from the mapping and are put into the SQL text below, so each one passes
    // dbIdentifier first.
    const QString table = dbIdentifier(f.linkTable), textCol = dbIdentifier(f.linkField),
                  keyCol = dbIdentifier(f.linkIdField);
    const QString text = cellText(cell).trimmed();
    // A text field takes the lookup row's column that bears the field's own name; every other type
    // takes the key column.
    const QString want = isText(f) ? dbIdentifier(f.name) : keyCol;
    const QVariant found =
        QueryFirstValue(tr, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :T").arg(want, table, textCol),
                        {{QStringLiteral("T"), text}});
    if (found.isValid())
        return found;
    // Without a match, a field that is not INTEGER gets an invalid value. insertRow drops empty
    // values, so the column is left out of the insert and the row itself goes on.
    if (f.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) != 0)
        return QVariant();
    if (table == QLatin1String("I_UNIT"))
        return findOrAddUnit(tr, text);
    if (table == QLatin1String("I_CATEGORY"))
        return findOrAddCategory(tr, text);
    QString generator;
    // The generator belongs to the lookup table, so it is searched among the mapped tables. A
    // lookup table that is not listed there leaves it empty.
    for (const MapTable &t : Tables(x.c))
        if (t.tableName.compare(f.linkTable, Qt::CaseInsensitive) == 0)
            generator = t.generator;
    // Without a generator the new key is one above the largest: with 41 as the highest key the new
    // row gets 42, and an empty table starts at 1.
    const qint64 key =
        generator.isEmpty()
            ? QueryFirstValue(tr, QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2").arg(keyCol, table))
                      .toLongLong() +
                  1
            : GetGeneratorNext(tr, generator);
    // In Firebird a refused statement is undone alone, so the transaction stays usable and the row
    // can still be written after the catch.
    try {
        exec(tr, QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:K, :T)").arg(table, keyCol, textCol),
             {{QStringLiteral("K"), key}, {QStringLiteral("T"), text}});
    } catch (const DbError &) {
        // the lookup row could not be added: the field still takes the key
    }
    return key;
}

// Two fields may share a name, one hidden and one mapped to a column. The visible one is preferred
// because a hidden "=" field looks here for a column to read. The pointer leads into the given
// list and lasts as long as that list.
const MapField *fieldNamed(const QList<MapField> &fields, const QString &name) {
    for (const MapField &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0 && !f.hidden())
            return &f;
    for (const MapField &f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Sheet rows count from 1 and the list from 0. A column of -1, which ColumnIndex gives for "None",
// or one past the end of a short row yields an invalid value, which the caller treats as an empty
// cell.
QVariant cellAt(const Request &r, int sheetRow, int column) {
    if (column < 0 || sheetRow < 1 || sheetRow > r.cells.size())
        return QVariant();
    return r.cells.at(sheetRow - 1).value(column);
}

// Values by upper-case field name, with the order in which the names first came. Setting a name
// again replaces its value and keeps its place, which lets completeRow overwrite what the sheet
// gave without listing a column twice.
struct Row {
    QStringList order;
    QHash<QString, QVariant> values;
    void set(const QString &name, const QVariant &v) {
        const QString n = name.toUpper();
        if (!values.contains(n))
            order << n;
        values.insert(n, v);
    }
    // The key is looked up as given, while set stores names in upper case, so callers pass
    // upper-case names.
    QVariant get(const char *name) const { return values.value(QLatin1String(name)); }
    bool has(const char *name) const { return !empty(values.value(QLatin1String(name))); }
};

// What a row remembers besides its fields.
struct Remembered {
    QString ownCode;
    // Unset when the sheet gave no readable balance; it leads to a voucher after the row is
    // written, not to a column of the row.
    std::optional<double> openingBalance;
    // Category and unit keep the raw cell, since their text is needed to find or add the lookup
    // row. Price, cost and stock keep the converted value; the stock must be held here because
    // completeRow sets the row's own stock to 0.
    QVariant category, unit, price, cost, stock;
    QHash<QString, QVariant> asset;
};

// The table a row goes into, and which of the tables with a completion of their own it is.
struct Target {
    explicit Target(const QString &name)
        : table(name.toUpper()),
          party(table == QLatin1String("PARTYMAS")),
          employee(table == QLatin1String("E_EMPMAS")),
          product(table == QLatin1String("I_PRODUCT")),
          asset(table == QLatin1String("ASSET")) {}
    // Declared before the flags on purpose: members are initialised in order of declaration, and
    // the flags compare the finished table name.
    const QString table;
    const bool party, employee, product, asset;
};

// The mapped cells of the sheet row into row (and what the completion needs into m): false when the row
// is skipped, its value of a unique field being there already.
bool readMappedFields(DbTransaction &tr, Context &x, const Target &t, int sheetRow, Row &row, Remembered &m) {
    const Request &r = x.r;
    const QString &table = t.table;
    const bool party = t.party, employee = t.employee, product = t.product, asset = t.asset;
    // The counter is read once for the row and then counted on. Without a generator and with 120
    // as the largest key, a first AutoInc field takes 121 and a second one 122. The row before is
    // already committed, so its key is included in that maximum.
    qint64 counter = 0;
    bool counterRead = false;
    for (const MapField &f : r.fields) {
        if (f.column.compare(QLatin1String("AutoInc"), Qt::CaseInsensitive) == 0 ||
            f.type.compare(QLatin1String("AUTOINC"), Qt::CaseInsensitive) == 0) {
            if (!counterRead) {
                counterRead = true;
                counter =
                    r.table.generator.isEmpty()
                        ? QueryFirstValue(tr, QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2")
                                                  .arg(dbIdentifier(r.table.idField), dbIdentifier(table)))
                              .toLongLong()
                        : GetGeneratorNext(tr, r.table.generator);
            }
            row.set(f.name, ++counter);
            continue;
        }
        QVariant cell;
        const MapField *source = &f;
        // A hidden field with the value "5" gives that text for each row. One with "=AC_NAME"
        // reads the cell of the column mapped to AC_NAME and also takes over that field's lookup
        // settings through source.
        if (f.hidden() && !f.value.startsWith(QLatin1Char('='))) {
            cell = f.value;
        } else if (f.hidden()) {
            source = fieldNamed(r.fields, f.value.mid(1));
            if (source)
                cell = cellAt(r, sheetRow, ColumnIndex(source->column));
        } else {
            cell = cellAt(r, sheetRow, ColumnIndex(f.column));
        }
        // An empty cell leaves the field out of the row altogether, so it is not written as an
        // empty value and the column's default in the database can apply.
        if (empty(cell) || !source)
            continue;
        const QString name = f.name.toUpper();
        // Remembered ahead of the checks below, because a group numbered "M" takes its account
        // code from here.
        if ((party || employee) && name == QLatin1String("AC_CODE"))
            m.ownCode = cellText(cell).trimmed();
        // The opening balance becomes a voucher of its own and is not set in the row. A text that
        // is no number leaves it unset without an error.
        if (party && name == QLatin1String("OPBAL")) {
            bool ok = IsNumericValue(cell);
            const double amount = ok ? cell.toDouble() : cell.toString().trimmed().toDouble(&ok);
            if (ok)
                m.openingBalance = RoundN(amount, 4);
            continue;
        }
        // Compares the converted value, in the form the insert would use. A hit ends the row at
        // once, and whatever it has added so far, such as a lookup row, goes back with the
        // transaction. Fields filled through a lookup table are not tested.
        if (source->linkTable.isEmpty() && f.unique) {
            const QVariant v = typed(f, cell);
            if (QueryFirstValue(tr,
                                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :V")
                                    .arg(dbIdentifier(table), dbIdentifier(f.name)),
                                {{QStringLiteral("V"), v}})
                    .toLongLong() > 0)
                return false;
        }
        // Stands after the uniqueness test, so a field marked this way can still cause the row to
        // be skipped although its value is not written.
        if (source->linkField == QLatin1String("Not Mapped"))
            continue;
        const QVariant v =
            source->linkTable.isEmpty() ? typed(f, cell) : lookupLinkValue(tr, x, *source, cell);
        row.set(f.name, v);
        if (product) {
            if (name == QLatin1String("CATKEY"))
                m.category = cell;
            else if (name == QLatin1String("LUNITKEY"))
                m.unit = cell;
            else if (name == QLatin1String("RPRICE"))
                m.price = v;
            else if (name == QLatin1String("LPKGCOST"))
                m.cost = v;
            else if (name == QLatin1String("LPKGSTOCK"))
                m.stock = v;
        }
        if (asset)
            m.asset.insert(name, v);
    }
    return true;
}

// The row completed by its table: an account's code and group, a product's unit, category, costs and
// accounts, an asset's accounts and rate. False when the row is skipped (an account without a name, or
// with a name its group has, or no code to give it).
bool completeRow(DbTransaction &tr, Context &x, const Target &t, Row &row, const Remembered &m,
                 QString &accountName, QString &group) {
    const Request &r = x.r;
    const QString &table = t.table;
    const bool party = t.party, employee = t.employee, product = t.product, asset = t.asset;
    if (party || employee || table == QLatin1String("ACMASTER")) {
        const char *nameField = employee ? "EMPNAME" : "AC_NAME";
        accountName = row.get(nameField).toString().trimmed();
        // Each chart of accounts row names its own parent group, whereas parties and employees all
        // go under the group set for the mapped table.
        group = table == QLatin1String("ACMASTER") ? row.get("PARENT_CODE").toString().trimmed()
                                                   : r.table.parentCode;
        // Checked before a code is drawn, so a skipped row does not use up a number of the group.
        if (accountName.isEmpty() || accountNameExists(tr, accountName, group))
            return false;
        // A chart of accounts row may belong to any group, so its numbering is read per row; for
        // the other tables the one read at the start of the run serves.
        const QString alpha = table == QLatin1String("ACMASTER") ? alphaCodesOf(tr, group) : x.alphaCodes;
        const QString code = newAccountCode(tr, alpha, m.ownCode, accountName, group);
        if (code.isEmpty())
            return false;
        row.set(QLatin1String(nameField), accountName);
        row.set(QStringLiteral("AC_CODE"), code);
        // Set after the mapped cells have been read, so these values replace whatever the sheet
        // gave for the same fields.
        if (party) {
            row.set(QStringLiteral("PARENT_CODE"), group);
            row.set(QStringLiteral("DEFA_CURRENCY"), r.baseCurrency);
            row.set(QStringLiteral("LOCAL_OVERSEAS"), QStringLiteral("L"));
            row.set(QStringLiteral("CRESTRICT"), QStringLiteral("A"));
            row.set(QStringLiteral("PTYPE"), QStringLiteral("W"));
        }
        if (table == QLatin1String("ACMASTER")) {
            row.set(QStringLiteral("PARENT_CODE"), group);
            row.set(QStringLiteral("ACTIVEACC"), 1);
        }
    } else if (product) {
        // The stock unit and the purchase unit both become the unit found or added for the cell's
        // text, which replaces the key set from the lookup.
        if (!empty(m.unit)) {
            const QVariant unit = findOrAddUnit(tr, cellText(m.unit));
            row.set(QStringLiteral("LUNITKEY"), unit);
            row.set(QStringLiteral("PUNITKEY"), unit);
        }
        if (!row.has("CATKEY") && !empty(m.category))
            row.set(QStringLiteral("CATKEY"), findOrAddCategory(tr, cellText(m.category)));
        // Both cost columns receive the same figure, and 0 when the sheet has none or holds text
        // that is no number.
        const double cost = empty(m.cost) ? 0.0 : numberOf(m.cost);
        row.set(QStringLiteral("LPKGCOST"), cost);
        row.set(QStringLiteral("LPKGOCOST"), cost);
        if (!row.has("RPRICE") && !empty(m.price))
            row.set(QStringLiteral("RPRICE"), m.price);
        // A factor given in the sheet is kept, a 0 included, since has treats 0 as a value.
        if (!row.has("LMFACTOR"))
            row.set(QStringLiteral("LMFACTOR"), 1);
        // The stock arrives through the stock ledger below, so the product starts without any.
        row.set(QStringLiteral("LPKGSTOCK"), 0);
        for (const char *zero : {"ASSEMBLED", "NONSTOCK", "COSTING_METHOD", "LABOURCOST", "STANDARD_COST"})
            row.set(QLatin1String(zero), 0);
        row.set(QStringLiteral("ISACTIVE"), 1);
        // The names stand in the order in which Import reads the three columns of I_SETTINGS.
        // Without a settings row the list is empty and value(i) gives an empty text, so the
        // sheet's accounts stay.
        const char *accounts[] = {"SAC_CODE", "PAC_CODE", "IAC_CODE"};
        for (int i = 0; i < 3; ++i)
            if (!x.productAccounts.value(i).isEmpty())
                row.set(QLatin1String(accounts[i]), x.productAccounts.at(i));
    } else if (asset) {
        // The sheet may name an asset's accounts by name or by code. The name goes first; if it is
        // empty or no account bears it, the code from the sheet is used, and if that is missing
        // too, insertRow leaves the column out.
        const auto remembered = [&m](const char *n) { return m.asset.value(QLatin1String(n)); };
        const auto byName = [&tr](const QVariant &name, const QVariant &fallback) {
            if (empty(name))
                return fallback;
            const QVariant code =
                QueryFirstValue(tr, QStringLiteral("SELECT AC_CODE FROM ACMASTER WHERE AC_NAME = :N"),
                                {{QStringLiteral("N"), name.toString().trimmed()}});
            return code.isValid() ? code : fallback;
        };
        row.set(QStringLiteral("AC_CODE"), byName(remembered("ASSET_ACNAME"), remembered("AC_CODE")));
        row.set(QStringLiteral("RES_AC_CODE"), byName(remembered("DEPR_ACNAME"), remembered("RES_AC_CODE")));
        const QVariant perc = remembered("DEPR_PERC");
        // A missing rate, a rate of 0 and a text that is no number all become 20; a rate of 15
        // stays 15.
        row.set(QStringLiteral("DEPR_PERC"), empty(perc) || numberOf(perc) == 0 ? 20.0 : numberOf(perc));
        row.set(QStringLiteral("OP_DATE"), remembered("PCH_DATE"));
    }
    return true;
}

// Writes the row: the mapped fields that are columns of the table; false when there are none.
bool insertRow(DbTransaction &tr, const Context &x, const QString &table, const Row &row) {
    QStringList names, params;
    QVariantHash values;
    // Helper fields such as ASSET_ACNAME serve the completion and need not be columns of the
    // table; those that are not drop out here. Empty values drop out too.
    for (const QString &n : row.order) {
        if (!x.tableColumns.contains(n) || empty(row.values.value(n)))
            continue;
        names << dbIdentifier(n);
        params << QLatin1Char(':') + n;
        values.insert(n, row.values.value(n));
    }
    if (names.isEmpty())
        return false;
    exec(tr,
         QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
             .arg(dbIdentifier(table), names.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
         values);
    return true;
}

// What goes with the written row: a party's or employee's account and a party's opening balance, a
// product's opening stock and its price in every price type.
void addWhatGoesWithRow(DbTransaction &tr, const Context &x, const Target &t, const Row &row,
                        const Remembered &m, const QString &accountName, const QString &group) {
    const Request &r = x.r;
    const bool party = t.party, employee = t.employee, product = t.product;
    // The account takes the code from the completed row, so the master row and its account agree.
    // The balance comes last because its voucher names that code.
    if (party || employee) {
        const QString code = row.get("AC_CODE").toString();
        addImportedAccount(tr, code, accountName, group);
        if (party && m.openingBalance && *m.openingBalance != 0)
            postOpeningBalance(tr, r, code, *m.openingBalance);
    }
    if (product) {
        const QVariant key = row.get("PRODKEY");
        // The row holds 0 by now, so the quantity comes from what was remembered. With no stock
        // the procedure is not called.
        const double stock = empty(m.stock) ? 0.0 : numberOf(m.stock);
        try {
            if (stock != 0)
                exec(tr,
                     QStringLiteral(
                         "EXECUTE PROCEDURE PROC_UPDATETRANSPROD(:P, 0, 0, 0, 1, :D, 0, :Q, :C, '', :D)"),
                     {{QStringLiteral("P"), key},
                      {QStringLiteral("D"), QDateTime(r.yearStart, QTime(0, 0))},
                      {QStringLiteral("Q"), stock},
                      {QStringLiteral("C"), empty(m.cost) ? 0.0 : numberOf(m.cost)}});
        } catch (const DbError &) {
            // the opening stock can be entered on the opening stock screen
        }
        // One price from the sheet serves all price types. Each type has its own try, so a refused
        // insert does not hold back the others.
        const QVariant price = empty(m.price) ? row.get("RPRICE") : m.price;
        if (!empty(price)) {
            for (const QVariantList &t :
                 rows(tr, QStringLiteral("SELECT PTYPEKEY FROM I_PRICETYPE ORDER BY PTYPEKEY"))) {
                try {
                    exec(tr,
                         QStringLiteral(
                             "INSERT INTO I_PRODPRICE (PRODKEY, PTYPEKEY, PRICE, ISDEFAULT) VALUES (:P, :T, "
                             ":PR, :D)"),
                         {{QStringLiteral("P"), key},
                          {QStringLiteral("T"), t.first()},
                          {QStringLiteral("PR"), numberOf(price)},
                          {QStringLiteral("D"), t.first().toInt() == 2 ? 1 : 0}});
                } catch (const DbError &) {
                    // a price already there stays
                }
            }
        }
    }
}

// One sheet row into the table: false when it is skipped. Raises DbError when the database refuses it.
bool importRow(DbTransaction &tr, Context &x, int sheetRow) {
    // The order is fixed: completeRow needs the cells that were read, and the account, stock and
    // prices need the code or key of the row written before them.
    const Target t(x.r.table.tableName);
    Row row;
    Remembered m;
    if (!readMappedFields(tr, x, t, sheetRow, row, m))
        return false;
    QString accountName, group;
    if (!completeRow(tr, x, t, row, m, accountName, group))
        return false;
    if (!insertRow(tr, x, t.table, row))
        return false;
    addWhatGoesWithRow(tr, x, t, row, m, accountName, group);
    return true;
}

}  // namespace

QList<MapTable> Tables(DbConnection &c) {
    // Opens a short read-only transaction of its own, so it can also be called while a row's
    // transaction is open on the same connection, as lookupLinkValue does.
    DbTransaction tr(c, {DbIsolation::ReadCommitted, true});
    QList<MapTable> out;
    for (const QVariantList &r :
         rows(tr, QStringLiteral("SELECT TABLE_ID, TABLE_NAME, TABLE_NAME_DESC, ID_FIELD, "
                                 "PARENT_CODE, GENERATOR_NAME FROM MAP_TABLES ORDER BY TABLE_ID")))
        out << MapTable{r.at(0).toInt(),
                        r.at(1).toString().trimmed(),
                        r.at(2).toString().trimmed(),
                        r.at(3).toString().trimmed(),
                        r.at(4).toString().trimmed(),
                        r.at(5).toString().trimmed()};
    return out;
}

TableRows ReadTable(DbConnection &c, const QString &tableName) {
    DbTransaction tr(c, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT * FROM %1").arg(dbIdentifier(tableName)));
    st.execute();
    TableRows table;
    // The names are taken from the statement, so an empty table still comes back with its columns.
    for (int i = 0; i < st.columnCount(); ++i) table.columns << st.column(i).name;
    table.rows = st.fetchAll();
    return table;
}

QList<MapField> Fields(DbConnection &c, int tableId) {
    DbTransaction tr(c, {DbIsolation::ReadCommitted, true});
    QList<MapField> out;
    for (const QVariantList &r :
         rows(tr,
              QStringLiteral(
                  "SELECT FIELD_ID, FIELD_NAME, FIELD_NAME_DESC, FIELD_TYPE, FIELD_SIZE, FIELD_VALUE, "
                  "EXCEL_COLUMN, IS_UNIQUE, LINK_TABLE_NAME, LINK_TABLE_FIELD_NAME, LINK_TABLE_ID_FIELD_NAME "
                  "FROM MAP_FIELDS WHERE TABLE_ID = :T ORDER BY FIELD_ID"),
              {{QStringLiteral("T"), tableId}})) {
        // A NULL in the mapping turns into an empty text or 0 here. That is why the rest of the
        // code tests for an empty link table or a size of 0 and does not look for NULL.
        MapField f;
        f.id = r.at(0).toInt();
        f.name = r.at(1).toString().trimmed();
        f.description = r.at(2).toString().trimmed();
        f.type = r.at(3).toString().trimmed();
        f.size = r.at(4).toInt();
        f.value = r.at(5).toString().trimmed();
        f.column = r.at(6).toString().trimmed();
        f.unique = r.at(7).toString().trimmed() == QLatin1String("Y");
        f.linkTable = r.at(8).toString().trimmed();
        f.linkField = r.at(9).toString().trimmed();
        f.linkIdField = r.at(10).toString().trimmed();
        out << f;
    }
    return out;
}

void SetFieldColumn(DbConnection &c, int fieldId, const QString &column) {
    // An empty choice is stored as NULL, which Fields gives back as an empty text.
    c.executeImmediate(QStringLiteral("UPDATE MAP_FIELDS SET EXCEL_COLUMN = :C WHERE FIELD_ID = :F"),
                       {{QStringLiteral("C"), column.isEmpty() ? QVariant() : QVariant(column)},
                        {QStringLiteral("F"), fieldId}});
}

QStringList ColumnChoices() {
    // 54 entries in all: the two words, 26 single letters and 26 pairs beginning with A.
    // ColumnIndex understands the same letters and pairs, so the two have to be extended together.
    QStringList out{QStringLiteral("AutoInc"), QStringLiteral("None")};
    for (char a = 'A'; a <= 'Z'; ++a) out << QString(QLatin1Char(a));
    for (char a = 'A'; a <= 'Z'; ++a) out << QStringLiteral("A") + QLatin1Char(a);
    return out;
}

int ColumnIndex(const QString &column) {
    const QString c = column.trimmed().toUpper();
    if (c.size() == 1 && c.at(0) >= QLatin1Char('A') && c.at(0) <= QLatin1Char('Z'))
        return c.at(0).unicode() - 'A';
    // The pairs follow on from Z at 25: "AA" is 26 + 0 and "AD" is 26 + 3 = 29. Pairs that begin
    // with another letter give -1.
    if (c.size() == 2 && c.at(0) == QLatin1Char('A') && c.at(1) >= QLatin1Char('A') &&
        c.at(1) <= QLatin1Char('Z'))
        return 26 + c.at(1).unicode() - 'A';
    return -1;
}

Result Import(DbConnection &c, const Request &request) {
    Result result;
    Context x{c, request, {}, {}, {}};
    {
        DbTransaction tr(c, {DbIsolation::ReadCommitted, true});
        // Called for its check alone. It stands outside the try of the rows, so a table name that
        // is refused ends the import before anything is written.
        dbIdentifier(request.table.tableName);
        x.tableColumns = columnsOf(tr, request.table.tableName);
        if (!request.table.parentCode.isEmpty())
            x.alphaCodes = alphaCodesOf(tr, request.table.parentCode);
        if (request.table.tableName.compare(QLatin1String("I_PRODUCT"), Qt::CaseInsensitive) == 0) {
            const QList<QVariantList> s =
                rows(tr, QStringLiteral("SELECT FIRST 1 SAC_CODE, PAC_CODE, IAC_CODE FROM I_SETTINGS"));
            if (!s.isEmpty())
                for (const QVariant &v : s.first()) x.productAccounts << v.toString().trimmed();
        }
    }
    // The range is cut to the rows that exist: from row 2 to row 500 on a sheet of 120 rows, rows
    // 2 to 120 are read. The default ending row of 0 imports nothing.
    const int last = std::min<int>(request.endingRow, int(request.cells.size()));
    for (int sheetRow = std::max(1, request.startingRow); sheetRow <= last; ++sheetRow) {
        // One transaction per row keeps a refused row from taking the others with it, and lets the
        // next row see the keys and names this one has committed.
        DbTransaction tr(c);
        try {
            if (!importRow(tr, x, sheetRow))
                continue;  // the transaction rolls back whatever the row began
            tr.commit();
            ++result.imported;
        } catch (const DbError &e) {
            // Rows refused by the database are listed; skipped rows appear neither here nor in the
            // count.
            result.errors << QStringLiteral("Row %1: %2").arg(sheetRow).arg(dbErrorText(e));
        }
    }
    // Sets the generator to the largest product key after the rows are committed. With 80 as the
    // highest key, the next product entered in the program gets 81 and does not meet an imported
    // one.
    if (request.table.tableName.compare(QLatin1String("I_PRODUCT"), Qt::CaseInsensitive) == 0 &&
        result.imported > 0) {
        DbTransaction tr(c);
        const qint64 top =
            QueryFirstValue(tr, QStringLiteral("SELECT COALESCE(MAX(PRODKEY), 0) FROM I_PRODUCT"))
                .toLongLong();
        tr.commit();
        c.setGenerator(QStringLiteral("I_PRODKEY"), top);
    }
    return result;
}

QString ResultText(const Result &result) {
    return result.imported == 0 ? QStringLiteral("No records imported!")
                                : QStringLiteral("%1 records imported").arg(result.imported);
}

}  // namespace dataimport
