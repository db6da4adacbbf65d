/*
 * Stores Excel templates as rows of XLTEMPLATE and writes tax rows into a loaded workbook. The
 * storage functions each open their own transaction on the connection they are given. A fill runs
 * from FillVatReturn through FillVatReturnSheet, which turns the box number into a row filter with
 * VatBoxFilter and hands the matching rows one by one to WriteRow. The box number is also the
 * sheet index. All boxes share one DataSet, so its filter and cursor move during a fill; guard
 * objects reset them even when an exception ends it.
 */
#include "reports/finance/rules/VatReturnData.h"

#include "platform/data/Currency.h"
#include "platform/data/Field.h"
#include "platform/sys/Questions.h"
#include "shell/core/Errors.h"

#include <QFile>
#include <QFileInfo>

QList<XlTemplateRow> LoadXlTemplates(DbConnection &db) {
    QList<XlTemplateRow> rows;
    DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT ID, XLFILENAME FROM XLTEMPLATE ORDER BY ID"));
    st.execute();
    while (st.next()) rows.append({st.value(0).toInt(), st.value(1).toString()});
    tr.commit();
    return rows;
}

// An id without a row gives an empty array and no error, so the caller has to test the result
// before loading it as a workbook.
QByteArray ReadXlTemplate(DbConnection &db, int id) {
    DbTransaction tr(db, {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT XLFILE FROM XLTEMPLATE WHERE ID = :ID"));
    st.setParam(QStringLiteral("ID"), id);
    st.execute();
    QByteArray bytes = st.next() ? st.value(0).toByteArray() : QByteArray();
    st.close();
    tr.commit();
    return bytes;
}

// The file is read completely before the table is touched, so an unreadable file leaves the stored
// templates as they were.
int AddXlTemplate(DbConnection &db, const QString &filePath) {
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        throw MolvoError(QStringLiteral("Cannot open %1: %2").arg(filePath, f.errorString()));
    const QByteArray bytes = f.readAll();
    // Only the last extension is dropped: "VAT.Q1.xlsx" is stored as "VAT.Q1". The name is cut to
    // 50 characters before the comparison below, so two long names with the same first 50
    // characters count as one template.
    const QString name = QFileInfo(filePath).completeBaseName().left(50);
    int existing = 0;
    // The comparison is case-sensitive. The list comes in ID order, so if a name is stored twice
    // the highest ID is the one replaced.
    for (const XlTemplateRow &r : LoadXlTemplates(db))
        if (r.name == name)
            existing = r.id;
    DbTransaction tr(db);
    if (existing) {
        const int answer = PutQuestion(MakeMessage(
            QString(), QStringLiteral("This Excel template already exists!  Do you want to replace?"),
            mtWarning, mbYesNo, mbYes));
        // No statement has run on tr at this point, so leaving here changes nothing.
        if (answer != mrYes)
            return existing;
        DbStatement st(tr, QStringLiteral("UPDATE XLTEMPLATE SET XLFILE = :F WHERE ID = :ID"));
        st.setParam(QStringLiteral("F"), bytes);
        st.setParam(QStringLiteral("ID"), existing);
        st.execute();
        tr.commit();
        return existing;
    }
    // An empty table gives 0 + 1 = 1; IDs 1, 2 and 5 give 6, so gaps are not filled.
    DbStatement next(tr, QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM XLTEMPLATE"));
    next.execute();
    next.next();
    const int id = next.value(0).toInt();
    next.close();
    DbStatement st(tr,
                   QStringLiteral("INSERT INTO XLTEMPLATE (ID, XLFILENAME, XLFILE) VALUES (:ID, :N, :F)"));
    st.setParam(QStringLiteral("ID"), id);
    st.setParam(QStringLiteral("N"), name);
    st.setParam(QStringLiteral("F"), bytes);
    st.execute();
    tr.commit();
    return id;
}

// The question comes before the transaction is opened. An id that matches no row also ends in
// true, because the affected rows are not counted.
bool DeleteXlTemplate(DbConnection &db, int id) {
    if (PutQuestion(MakeMessage(QString(), QStringLiteral("Are you sure you want to delete this template?"),
                                mtWarning, mbYesNo, mbNo)) != mrYes)
        return false;
    DbTransaction tr(db);
    DbStatement st(tr, QStringLiteral("DELETE FROM XLTEMPLATE WHERE ID = :ID"));
    st.setParam(QStringLiteral("ID"), id);
    st.execute();
    tr.commit();
    return true;
}

bool ReadsVatSummaryColumns(const DataSet &rows) {
    return rows.FindField(QStringLiteral("account1")) == nullptr;
}

// Builds the filter text for the rows of one box. With vat set, no expression names impexp and
// exports are known by tax code EXPT alone. Otherwise impexp = 'Export' also moves a sale to box
// 5, and notExport keeps that sale out of boxes 3, 4 and 6.
QString VatBoxFilter(int box, bool vat) {
    const QString sales = QStringLiteral("tran_code IN (1, 21, 11)");
    const QString buys = QStringLiteral("tran_code IN (2, 4, 5, 10)");
    // The null test is spelled out because under SQL rules a comparison with null is not true, and
    // sales without an impexp value would drop out of their box.
    const QString notExport = vat ? QString() : QStringLiteral(" AND (impexp IS NULL OR impexp <> 'Export')");
    switch (box) {
        case 3:
            return QStringLiteral("tax_code IN ('VAT', 'VAT10') AND ") + sales + notExport;
        case 4:
            return QStringLiteral("tax_code = 'ZVAT' AND ") + sales + notExport;
        case 5:
            return sales + (vat ? QStringLiteral(" AND tax_code = 'EXPT'")
                                : QStringLiteral(" AND (impexp = 'Export' OR tax_code = 'EXPT')"));
        case 6: {
            // The outer brackets are needed: AND binds tighter than OR, so without them the
            // tran_code condition would apply to the null test only.
            const QString none = QStringLiteral("(tax_code IN ('N/A', 'EXMPT', '') OR tax_code IS NULL)");
            if (vat)
                return none + QStringLiteral(" AND tran_code IN (1, 11, 21, 5)");
            return none + QStringLiteral(" AND ((tran_code IN (1, 11, 21)") + notExport +
                   QStringLiteral(") OR (tran_code = 5 AND impexp = 'INC'))");
        }
        case 7:
            return QStringLiteral("tax_code IN ('VAT', 'VAT10', 'EVAT', 'EV10') AND ") + buys;
        case 8:
            return QStringLiteral("tax_code = 'IMPT' AND ") + buys;
        case 9:
            return QStringLiteral("tax_code = 'RCM' AND ") + buys;
        // The list is the union of the tax codes of boxes 7, 8 and 9. A code added to one of those
        // must be added here too, or its purchases appear in two boxes.
        case 10:
            return QStringLiteral("NOT (tax_code IN ('EVAT', 'EV10', 'VAT', 'VAT10', 'IMPT', 'RCM')) AND ") +
                   buys;
        case 14:
            return QStringLiteral("tax_code = 'GCC' AND ") + sales;
        default:
            return QStringLiteral("tran_code = -1");
    }
}

namespace {

// The detour through fixed point removes binary noise beyond four decimals, so 0.30000000000000004
// reaches the cell as 0.3.
double Fixed4(double v) {
    return Currency::fromDouble(v).toDouble();
}

// The cells of one summary row in a box's sheet row.
void WriteRow(XlsxTemplate &book, int sheet, int row, DataSet &rows, const VatReturnFill &fill, int box) {
    auto text = [&](int col, const char *field) {
        book.setText(sheet, row, col, rows.FieldByName(QLatin1String(field)).AsString());
    };
    auto amount = [&](int col, Currency v) { book.setNumber(sheet, row, col, Fixed4(v.toDouble())); };
    auto num = [&](const char *field) { return rows.FieldByName(QLatin1String(field)).AsCurrency(); };
    text(0, "voucher_no");
    book.setDate(sheet, row, 1, rows.FieldByName(QStringLiteral("voucher_date")).AsDate());
    book.setText(sheet, row, 2, fill.companyVatRegNo);
    const char *party = fill.vatColumns ? "ac_name" : "account1";
    switch (box) {
        case 3:
        case 4:
        case 7:
        case 14:
            text(3, party);
            text(4, "regno");
            // VAT summary rows carry the tax in debit or credit, so adding both finds it on either
            // side: amount 100, debit 0 and credit 5 give the cells 100, 5 and 105. Listing rows
            // bring tax and total ready made.
            if (fill.vatColumns) {
                amount(6, num("amount"));
                amount(7, num("debit") + num("credit"));
                amount(8, num("amount") + num("debit") + num("credit"));
            } else {
                text(5, "description");
                amount(6, num("amount"));
                amount(7, num("tax_amount"));
                amount(8, num("total"));
            }
            break;
        // This sheet has its party, number and amount one column further right than the first
        // group; column 3 is left as the template has it.
        case 10:
            text(4, party);
            text(5, "regno");
            if (fill.vatColumns) {
                amount(7, num("debit") - num("credit"));
            } else {
                text(6, "description");
                amount(7, num("amount"));
            }
            break;
        default:  // 5, 6, 8, 9
            text(3, party);
            text(4, fill.vatColumns ? "ac_name" : "description");
            amount(5, num("amount"));
            break;
    }
}

}  // namespace

int FillVatReturnSheet(XlsxTemplate &book, DataSet &rows, const VatReturnFill &fill, int box) {
    // Sheet index and box number are the same, so box 14 is written only when the workbook has at
    // least 15 sheets.
    if (box >= book.sheetCount())
        return 0;
    const int last = book.lastUsedRow(box);
    // Declared before the filter is set, so the rows are unfiltered on every way out, including an
    // exception from WriteRow.
    struct Unfilter {
        DataSet &d;
        ~Unfilter() { d.SetFiltered(false); }
    } unfilter{rows};
    rows.SetFilterOptions(foNoPartialCompare);
    rows.SetFilter(VatBoxFilter(box, fill.vatColumns));
    rows.SetFiltered(true);
    rows.First();
    int k = 0;
    while (!rows.Eof()) {
        ++k;
        // last is read once and not raised by insertions. With last = 5, rows 1 to 3 use the
        // template's own rows, and from k = 4 on every row gets an inserted one, which keeps the
        // end of the used range below the data.
        if (last < k + 2)
            book.insertRow(box, k);
        WriteRow(book, box, k, rows, fill, box);
        rows.Next();
    }
    return k;
}

void FillVatReturn(XlsxTemplate &book, DataSet &rows, const VatReturnFill &fill) {
    // Runs after the last box has removed its filter, so First lands on the first of all rows. A
    // closed DataSet is left alone.
    struct First {
        DataSet &d;
        ~First() {
            if (d.Active())
                d.First();
        }
    } first{rows};
    // Indices count from 0, so row 3, column 1 is B4. An activeSheet outside the workbook loses
    // only the period text; the boxes are still filled.
    if (fill.activeSheet >= 0 && fill.activeSheet < book.sheetCount())
        book.setText(fill.activeSheet, 3, 1, fill.period);
    for (int box : kVatReturnBoxes) FillVatReturnSheet(book, rows, fill, box);
}
