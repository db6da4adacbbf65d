#include "SchemaScripts.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A change: the objects it brings, as the script defines them, and statements that put existing rows in
// step with them (each runnable again).
struct Change {
    const char *version;
    const char *package;
    QStringList objects;
    QStringList statements;
    QStringList droppedIndexes = {};     // indexes the script no longer has, dropped where present
    QStringList droppedTriggers = {};    // triggers the script no longer has, dropped where present
    QStringList droppedProcedures = {};  // procedures the script no longer has, dropped where present
    QStringList droppedKeys = {};        // "TABLE.CONSTRAINT" keys the script no longer has, dropped too
};

// The statement that attaches an account group to a subgroup of the shipped balance sheet (schedule 5).
QString scheduleGroup(int slNo, int subSlNo, const char *subGroup, const char *parentCode) {
    return QStringLiteral(
               "INSERT INTO FINSCHACCT (FINSCHKEY, SLNO, SUBSLNO, SUBSUBSLNO, PARENT_CODE) SELECT 5, %1, %2, "
               "COALESCE((SELECT MAX(A.SUBSUBSLNO) FROM FINSCHACCT A WHERE A.FINSCHKEY = 5 AND A.SLNO = %1 "
               "AND A.SUBSLNO = %2), 0) + 1, '%4' FROM FINSCHSUBGROUP S JOIN FINSCH F ON F.FINSCHKEY = "
               "S.FINSCHKEY WHERE S.FINSCHKEY = 5 AND F.PL_BS = 'B' AND S.SLNO = %1 AND S.SUBSLNO = %2 AND "
               "S.SUBGROUPNAME = '%3' AND EXISTS (SELECT 1 FROM ACLEVEL3 L WHERE L.L3_CODE = '%4') AND NOT "
               "EXISTS (SELECT 1 FROM FINSCHACCT A WHERE A.FINSCHKEY = 5 AND A.PARENT_CODE = '%4')")
        .arg(slNo)
        .arg(subSlNo)
        .arg(QLatin1String(subGroup), QLatin1String(parentCode));
}

// The statements that add the rows of the table with the given keys (each the key's values as the script
// writes them, "'IV', 108"), as the defaults script carries them, to a company that lacks them; a row the
// company has (perhaps changed) stays as it is.
QStringList missingDefaultRows(const char *script, const char *table, const QStringList &keys) {
    const QRegularExpression row(
        QStringLiteral("^UPDATE OR INSERT INTO %1 \\(([^)]*)\\) VALUES \\((.*)\\) MATCHING \\(([^)]*)\\);$")
            .arg(QLatin1String(table)),
        QRegularExpression::MultilineOption);
    QStringList out;
    const QString text = schemaScriptText(QLatin1String(script));
    for (const QString &key : keys) {
        bool found = false;
        for (auto m = row.globalMatch(text); m.hasNext() && !found;) {
            const QRegularExpressionMatch x = m.next();
            const QStringList columns = x.captured(3).split(QStringLiteral(", "));
            const QStringList values = x.captured(2).split(QStringLiteral(", ")).mid(0, columns.size());
            if (values.join(QStringLiteral(", ")) != key)
                continue;
            found = true;
            QStringList match;
            for (qsizetype i = 0; i < columns.size(); ++i)
                match << columns[i] + QStringLiteral(" = ") + values[i];
            out << QStringLiteral(
                       "INSERT INTO %1 (%2) SELECT %3 FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 "
                       "FROM %1 WHERE %4)")
                       .arg(QLatin1String(table), x.captured(1), x.captured(2),
                            match.join(QStringLiteral(" AND ")));
        }
        if (!found)
            throw std::runtime_error(QStringLiteral("no row %1 of %2 in script %3")
                                         .arg(key, QLatin1String(table), QLatin1String(script))
                                         .toStdString());
    }
    return out;
}

// The statements that add the menu rows of the given form numbers, as the defaults script carries them,
// to a company that lacks them.
QStringList missingModuleRows(const char *script, const char *package, const QList<int> &formNos) {
    QStringList keys;
    for (const int formNo : formNos)
        keys << QStringLiteral("'%1', %2").arg(QLatin1String(package)).arg(formNo);
    return missingDefaultRows(script, "MODULES", keys);
}

// The changes of the versions up to 1.0.11.0, in their order.
QList<Change> firstChanges() {
    return {
        // Numbers that must be unique have a key; a header written without its number holds a stand-in.
        {"1010",
         "AC",
         {"TRIG_TRANHEAD_INSERT", "PJHEAD_IDX1", "PDHEAD_IDX1", "BANKSTHDR_IDX1", "E_LOANHDR_IDX1"},
         {}},
        // Every counter of the order documents ends the same whatever the order of a document's rows, and
        // the counters are counted again from the documents once.
        {"1010",
         "IV",
         {"FUNC_IV_DOCACTIVE",
          "PROC_IV_RESERVED",
          "PROC_IV_ONORDER",
          "PROC_IV_SOHOLD",
          "PROC_IV_ISSUEDOC",
          "PROC_IV_ORDERDOC",
          "PROC_IV_ORDERLINE",
          "PROC_IV_ISSUELINE",
          "PROC_IV_POSHEAD",
          "TRIG_INVMAS_INSERT",
          "TRIG_INVMAS_UPDATE",
          "TRIG_PCHMAS_INSERT",
          "TRIG_PCHMAS_UPDATE",
          "TRIG_POSMAS_INSERT",
          "TRIG_POSMAS_UPDATE",
          "TRIG_QUODET_INSERT",
          "TRIG_QUODET_UPDATE",
          "TRIG_QUODET_DELETE",
          "TRIG_QUOTEMAS_INSERT",
          "TRIG_QUOTEMAS_UPDATE",
          "TRIG_DOMAS_UPDATE",
          "TRIG_DOMAS_INSERT",
          "TRIG_PODET_INSERT",
          "TRIG_PODET_UPDATE",
          "TRIG_PODET_DELETE",
          "TRIG_GRVDET_ONORDER",
          "TRIG_GRVMAS_INSERT",
          "TRIG_GRVMAS_ONORDER",
          "TRIG_POMAS_INSERT",
          "TRIG_POMAS_UPDATE",
          "TRIG_POMAS_DELETE",
          "TRIG_PCHDET_INSERT",
          "TRIG_PCHDET_UPDATE",
          "TRIG_PCHDET_DELETE",
          "UI_ADJMAS",
          "UI_ASMMAS"},
         {"EXECUTE PROCEDURE PROC_RECALC_ONORDER", "EXECUTE PROCEDURE PROC_RECALC_SO_ISSUEDQTY",
          "EXECUTE PROCEDURE PROC_RECALC_RESERVED"}},
        // Every open item holds what its allocations leave open, in its own currency too, whatever the
        // order of the rows and however it was written, and the rebuilds give the figures the triggers
        // keep (the open items counted as the trigger counts them, the balances as exact sums); every
        // open item is counted again once.
        {"1020",
         "AC",
         {"PROC_UNALLOC_RECOUNT", "TRIG_BILLALLO_INSERT", "TRIG_BILLALLO_UPDATE", "TRIG_BILLALLO_DELETE",
          "TRIG_UNALLOC_UPDATE", "TRIG_TRANHEAD_OPENITEMS", "PROC_ACBALANCE_UPDATE"},
         {"UPDATE UNALLOC SET TRAN_DATE = TRAN_DATE"}},
        // The stock rebuild posts a return on the date its rows carry.
        {"1020", "IV", {"PROC_RECALCSTOCK"}, {}},
        // The shipped balance sheet holds the input and output tax groups where the default chart puts them:
        // each is attached, after the subgroup's last, where the schedule still has the shipped subgroup and
        // the firm has not attached the group anywhere in it.
        {"1030",
         "AC",
         {},
         {scheduleGroup(1, 2, "Current Assets", "1206"), scheduleGroup(1, 2, "Current Assets", "1207"),
          scheduleGroup(2, 1, "Current Liabilities", "2104"),
          scheduleGroup(2, 1, "Current Liabilities", "2105")}},
        // A sales line of the profit statement as the ledger takes it.
        {"1030", "IV", {"VI_I_PROFITSTATEMENT"}, {}},
        // The opening stock rebuild leaves the inventory accounts' openings to the opening entries.
        {"1040", "IV", {"PROC_INSERTOPENING"}, {}},
        // A voucher number claim that the engine fails with "no current record" under contention is tried
        // again.
        {"1040", "AC", {"PROC_CLAIM_VOUCHER_NO"}, {}},
        // Every document save writes a key of its attempt, so a save whose answer was lost knows whether it
        // landed.
        {"1050", "AC", {"SAVE_ATTEMPT"}, {}},
        // A header discount that no line carries is kept in the discount account's balance, and the
        // balances are counted again from the documents once.
        {"1060",
         "AC",
         {"PROC_HEADDISC_ADD", "PROC_ACBALANCE_UPDATE", "TRIG_TRANHEAD_DISC_BEFORE",
          "TRIG_TRANHEAD_DISC_AFTER"},
         {"EXECUTE PROCEDURE PROC_ACBALANCE_UPDATE('N')"}},
        // Goods received beyond a purchase order leave nothing on order for it instead of a negative
        // quantity, and the on-order quantities are counted again once.
        {"1070",
         "IV",
         {"PROC_IV_ONORDER", "PROC_IV_ORDERDOC", "PROC_IV_ORDERLINE", "PROC_RECALC_ONORDER"},
         {"EXECUTE PROCEDURE PROC_RECALC_ONORDER"}},
        // A till sale posts the tax of its lines, as its payments take the bill with the tax.
        {"1080", "IV", {"PROC_IV_TAXABLE", "PROC_UPDATE_POS"}, {}},
        // A sales-order line delivered or invoiced beyond its quantity reserves nothing instead of taking
        // off what other order lines hold, and the reservations are counted again once.
        {"1090",
         "IV",
         {"PROC_IV_RESERVED", "PROC_IV_QUOTEISSUED", "PROC_IV_SOHOLD", "PROC_IV_ISSUEDOC",
          "PROC_IV_ISSUELINE", "TRIG_QUODET_INSERT", "TRIG_QUODET_UPDATE", "TRIG_QUODET_DELETE",
          "PROC_RECALC_RESERVED"},
         {"EXECUTE PROCEDURE PROC_RECALC_RESERVED"}},
        // The shares of a consignment's charges add up to each charge: the last purchase takes the rounding.
        // A stock issue's line in a bigger unit keeps the price of its unit.
        {"10100", "IV", {"PROC_UPDATE_CONSCOST", "PROC_UPDATE_STOCKISSUE"}, {}},
        // A purchase whose lines carry no value debits its charges to their own accounts and credits its
        // discount to the purchase discount account, so its voucher balances.
        {"10110", "IV", {"PROC_UPDATE_PURCHASE"}, {}},
    };
}

// The changes from version 1.0.12.0 on, in their order.
QList<Change> laterChanges() {
    return {
        // The joins of the write paths follow the keys whatever the size of the tables when a session first
        // runs them (a plan chosen on a young company scanned the headers for every open item written).
        {"10120", "AC", {"TRIG_UNALLOC_UPDATE"}, {}},
        {"10120",
         "IV",
         {"PROC_IV_DOHANDOVER", "PROC_UPDATESTOCK", "PROC_IV_RESERVED", "PROC_IV_ONORDER",
          "PROC_UPDATE_CONSCOST"},
         {}},
        // A post-dated cheque whose receipt or payment is cancelled or deleted waits again; the cheques
        // marked posted to such a voucher wait again once.
        {"10130",
         "AC",
         {"PDDET_IDX1", "TRIG_TRANHEAD_PDC"},
         {"UPDATE PDDET D SET POSTED = 'N', POSTED_TR_CODE = NULL, POSTED_TR_NO = NULL WHERE D.POSTED = 'Y' "
          "AND D.POSTED_TR_NO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM TRANHEAD H WHERE H.TRAN_CODE = "
          "D.POSTED_TR_CODE AND H.TRAN_NO = D.POSTED_TR_NO)",
          "UPDATE PDDET D SET POSTED = 'N' WHERE D.POSTED = 'Y' AND EXISTS (SELECT 1 FROM TRANHEAD H WHERE "
          "H.TRAN_CODE = D.POSTED_TR_CODE AND H.TRAN_NO = D.POSTED_TR_NO AND H.TRAN_STATUS = 'C')"}},
        // An allocating line's exchange difference is part of its settlement: its open item counts it and
        // the entry of its journal on the account is no open item of its own; those items are counted
        // again once.
        {"10140",
         "AC",
         {"TRIG_UNALLOC_UPDATE", "TRIG_EXCH_DIFF_OPENITEMS"},
         {"UPDATE UNALLOC U SET TRAN_DATE = TRAN_DATE WHERE EXISTS (SELECT 1 FROM EXCH_DIFF E WHERE "
          "E.TRAN_CODE = U.TRAN_CODE AND E.TRAN_NO = U.TRAN_NO AND E.SERIAL_NO = U.SERIAL_NO) OR "
          "(U.TRAN_CODE = 19 AND EXISTS (SELECT 1 FROM TRANHEAD H WHERE H.TRAN_CODE = 19 AND H.TRAN_NO = "
          "U.TRAN_NO AND H.MODULECODE = 'J' AND H.OP_TRAN_CODE IS NOT NULL))"}},
        // The labour rates, the stock value by location, the job card, its report and the cash-cum-delivery
        // note get menu rows, so that a user granted them can open them.
        {"10150", "IV", {}, missingModuleRows("IV_DEFAULTS", "IV", {108, 304, 387, 20215015, 20216024})},
        // The document discount of an invoice, cash memo or touch sale whose prices exclude tax stays on its
        // header and is counted on the sales discount account; its sales lines carry their full net.
        // (The sale's re-costing its posting now calls comes first.)
        {"10160",
         "IV",
         {"PROC_IV_BALANCE", "PROC_IV_RECOSTSALE", "PROC_UPDATE_SALES", "PROC_UPDATE_POSN"},
         {}},
        // A stock issue's header total and a job card's material cost follow its lines' cost; the stock
        // issues, job cards and adjustments a re-averaging re-costs are posted again.
        {"10160", "IV", {"PROC_IV_RECOST", "PROC_IV_REAVERAGE", "PROC_UPDATE_STOCKISSUE"}, {}},
        // A sale whose cost a re-averaging moved (a purchase before it edited) takes the new cost on its
        // lines and its cost-of-sales lines, as the cost-of-sales update posts them; its other lines stay.
        {"10170", "IV", {"PROC_IV_RECOSTSALE", "PROC_UPDATE_SALES", "PROC_UPDATE_COS", "PROC_IV_RECOST"}, {}},
        // A user's mail server port holds any port up to 65535 (it was a small integer, refusing or wrapping
        // one over 32767).
        {"10180", "AC", {}, {"ALTER TABLE USERS ALTER COLUMN MAILSERVER_PORT TYPE INTEGER"}},
        // The sales, the till's sales, the touch sales and the sales returns are costed by one procedure, the
        // lines that merge into one voucher line summed first; a re-averaging re-costs the sales of the days
        // whose cost it moves.
        {"10190",
         "IV",
         {"PROC_IV_SALECOSTLINES", "PROC_IV_RECOSTSALE", "PROC_UPDATE_POS", "PROC_UPDATE_POSN",
          "PROC_UPDATE_SALESRETURN", "PROC_IV_RECOST"},
         {}},
        // The product master's search opens in the order of the description without sorting every product.
        {"10200", "IV", {"I_PRODUCT_IDX2"}, {}},
        // The party master's search opens in the order of the name without sorting every party.
        {"10210", "AC", {"ACMASTER_IDX3"}, {}},
        // A voucher's log row carries its save's attempt key, so that a save writes no row of its own for it;
        // the number stamped into a header moves nothing of the ledger, and its triggers are told so.
        {"10220",
         "AC",
         {"TRANSLOG.ATTEMPT_KEY", "UPDATETRANSLOG", "PROC_CLAIM_VOUCHER_NO", "TRIG_TRANHEAD_UPDATE",
          "TRIG_TRANHEAD_DISC_BEFORE", "TRIG_TRANHEAD_DISC_AFTER", "TRIG_TRANHEAD_PDC",
          "TRIG_TRANHEAD_OPENITEMS"},
         {}},
        // A sale just posted walks no product whose later rows are all its own; the product master is written
        // once per posting.
        {"10230",
         "IV",
         {"PROC_IV_SETTLEOF", "PROC_IV_SETTLE", "PROC_UPDATESTOCK", "PROC_IV_REFRESHPROD"},
         {}},
        // A voucher's save writes no index that another serves (the lines are found by the primary key that
        // leads with their voucher, the balance parts by theirs), and its log row may come with a key taken
        // beforehand, so that the save moves no generator.
        {"10250", "AC", {"UPDATETRANSLOG", "TRANSLOG_INS"}, {}, {"TRANDET_IDX2", "ACBALANCE_PART_IDX1"}},
        // A voucher whose header carries no discount runs nothing for it: a new header posts its discount
        // in its insert trigger and a line's own triggers move it, reading the header they read anyway.
        {"10270",
         "AC",
         {"PROC_HEADDISC_POST", "PROC_HEADDISC_ADD", "TRIG_TRANHEAD_INSERT", "TRIG_TRANHEAD_DISC_AFTER",
          "TRIG_TRANDET_INSERT", "TRIG_TRANDET_UPDATE", "TRIG_TRANDET_DELETE"},
         {},
         {},
         {"TRIG_TRANDET_DISC_BEFORE", "TRIG_TRANDET_DISC_AFTER"}},
        // A posting writes its balance part in the procedure the ledger triggers call, one call fewer each.
        {"10270",
         "AC",
         {"PROC_ACBALANCE_ADD", "TRIG_ACBALANCE_INSERT", "TRIG_ACBALANCE_UPDATE"},
         {},
         {},
         {},
         {"PROC_ACBALANCE_ADDPART"}},
        // An open item is counted in its own trigger, without a procedure call for every item written.
        {"10270", "AC", {"TRIG_UNALLOC_UPDATE"}, {}, {}, {}, {"PROC_UNALLOC_OPEN"}},
        // A new header writes its own open item once, after it, counted with the header in place; the items
        // of lines written before it take its date as they are counted again, not in a write of their own.
        {"10270", "AC", {"PROC_UNALLOC_RECOUNT", "TRIG_TRANHEAD_INSERT", "TRIG_TRANHEAD_OPENITEMS"}, {}},
        // A product's master after a posting takes the last price of the latest row's own kind from that row,
        // without a second look down its ledger.
        {"10280", "IV", {"PROC_IV_REFRESHPROD"}, {}},
        // The log's rows are read by their date and by their document, never by their key (a number the
        // trigger takes from a generator): a save writes no index leaf for the key.
        {"10290", "AC", {}, {}, {}, {}, {}, {"TRANSLOG.PK_TRANSLOG"}},
        // A header waiting for its number holds a stand-in just after the code's numbers, on the index leaf
        // its number goes to.
        {"10300", "AC", {"TRIG_TRANHEAD_INSERT"}, {}},
        // The log keeps no index by document: the claim of a number finds the rows it numbers from the
        // earliest time the insert trigger noted, and a look by attempt key from the time the insert
        // returned.
        {"10310", "AC", {"TRANSLOG_INS", "UPDATETRANSLOG", "PROC_CLAIM_VOUCHER_NO"}, {}, {"TRANSLOG_IDX2"}},
        // A voucher of an inventory document at a rate of 1 takes its lines and its header in the base
        // currency's decimals.
        {"10330", "IV", {"PROC_IV_POSTLINE", "PROC_IV_WRITEHEAD"}, {}},
        // Without inventory posting, a purchase's charge not paid to the supplier comes off the goods' line
        // as a posted line, in the base currency's decimals.
        {"10360", "IV", {"PROC_UPDATE_PURCHASE"}, {}},
        // The ledger, the balance list and the tax registers show the base amounts as stored, the figures
        // the balances count.
        {"10370", "AC", {"VI_LEDGER", "PROC_BALANCELIST", "VI_TAX", "VI_TAX2"}, {}},
        // A voucher of an inventory document in another currency takes its lines and its header in the base
        // currency's decimals and in its own currency's, and what the roundings leave goes to the rounding
        // account, as for an accounts voucher.
        {"10370",
         "IV",
         {"FUNC_CURDECIMALS", "PROC_IV_POSTLINE", "PROC_IV_BALANCE", "PROC_IV_WRITEHEAD", "PROC_IV_INVHEAD",
          "PROC_IV_SRHEAD", "PROC_UPDATE_PURCHASE"},
         {}},
        // A payslip line keeps the account the pay run's journal charged it to; the lines of months
        // generated before take the employee's salary account of a fixed pay item and the pay item's own
        // account of a month's addition or deduction.
        {"10380",
         "AC",
         {"E_PAYSLIP.POST_AC_CODE"},
         {"UPDATE E_PAYSLIP S SET POST_AC_CODE = (SELECT IIF(M.PAYTYPE IN ('1', '2'), (SELECT FIRST 1 "
          "P.SALARY_AC_CODE FROM E_EMPPAY P WHERE P.AC_CODE = S.AC_CODE AND P.PAYMENTID = S.PAYMENTID), "
          "M.AC_CODE) FROM E_PAYMENTS M WHERE M.PAYMENTID = S.PAYMENTID) WHERE S.POST_AC_CODE IS NULL"}},
        // A till sale keeps the cash the customer handed over, for its receipt's change; a sale saved before
        // keeps none.
        {"10390", "IV", {"I_INVMAS.TENDERED"}, {}},
        // The till's entries have a transaction row of their own, so that the reports name them.
        {"10400", "IV", {}, missingDefaultRows("IV_DEFAULTS", "TRANCTRL", {QStringLiteral("7")})},
        // A cancelled till sale keeps its voucher's lines as they stood, as a cancelled invoice does: its
        // sales and tax lines had gone and its other lines were written again.
        {"10410", "IV", {"PROC_UPDATE_POS"}, {}},
    };
}

const QList<Change> &changes() {
    static const QList<Change> list = firstChanges() + laterChanges();
    return list;
}

enum class ObjectKind { Routine, View, Index, Table, Column };

// The catalogue table that lists an object created when missing, and the column of its name.
const char *catalogueOf(ObjectKind kind) {
    return kind == ObjectKind::Table ? "RDB$RELATIONS WHERE RDB$RELATION_NAME"
                                     : "RDB$INDICES WHERE RDB$INDEX_NAME";
}

QRegularExpression tableHead(const QString &name) {
    return QRegularExpression(QStringLiteral("^CREATE TABLE %1\\b").arg(QRegularExpression::escape(name)),
                              QRegularExpression::CaseInsensitiveOption);
}

// The line of column `name` ("TABLE.COLUMN") inside its table's definition, -1 when there is none.
qsizetype columnLine(const QStringList &lines, const QString &name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return -1;
    const QRegularExpression table = tableHead(name.left(dot));
    const QRegularExpression column(
        QStringLiteral("^\\s+%1\\s").arg(QRegularExpression::escape(name.mid(dot + 1))),
        QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!table.match(lines[i]).hasMatch())
            continue;
        for (qsizetype j = i + 1; j < lines.size() && lines[j].trimmed() != QLatin1String(");"); ++j)
            if (column.match(lines[j]).hasMatch())
                return j;
    }
    return -1;
}

// The lines where the object's definitions start, in the script's order (a procedure is declared with an
// empty body before the triggers that call it and defined after them).
QList<qsizetype> definitionStarts(const QStringList &lines, const QString &name) {
    const QRegularExpression head(
        QStringLiteral("^(?:CREATE(?: OR ALTER)?|RECREATE|ALTER) (PROCEDURE|FUNCTION|TRIGGER|VIEW) %1\\b")
            .arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression index(QStringLiteral("^CREATE (?:UNIQUE )?(?:ASC |DESC )?INDEX %1\\b")
                                       .arg(QRegularExpression::escape(name)),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression table = tableHead(name);
    QList<qsizetype> starts;
    if (const qsizetype column = columnLine(lines, name); column >= 0)
        return {column};
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (head.match(lines[i]).hasMatch() || index.match(lines[i]).hasMatch() ||
            table.match(lines[i]).hasMatch())
            starts << i;
    return starts;
}

// The line where the object's last definition starts, -1 when there is none.
qsizetype definitionStart(const QStringList &lines, const QString &name, ObjectKind &kind) {
    const QRegularExpression head(
        QStringLiteral("^(?:CREATE(?: OR ALTER)?|RECREATE|ALTER) (PROCEDURE|FUNCTION|TRIGGER|VIEW) %1\\b")
            .arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression index(QStringLiteral("^CREATE (?:UNIQUE )?(?:ASC |DESC )?INDEX %1\\b")
                                       .arg(QRegularExpression::escape(name)),
                                   QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression table = tableHead(name);
    if (const qsizetype column = columnLine(lines, name); column >= 0) {
        kind = ObjectKind::Column;
        return column;
    }
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (const QRegularExpressionMatch m = head.match(lines[i]); m.hasMatch()) {
            kind = m.captured(1).compare(QLatin1String("VIEW"), Qt::CaseInsensitive) == 0
                       ? ObjectKind::View
                       : ObjectKind::Routine;
            return i;
        }
        if (index.match(lines[i]).hasMatch()) {
            kind = ObjectKind::Index;
            return i;
        }
        if (table.match(lines[i]).hasMatch()) {
            kind = ObjectKind::Table;
            return i;
        }
    }
    return -1;
}

QString quoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

namespace {
// The text of the definition starting at line `start`: a procedure, function, trigger or view as CREATE
// OR ALTER (closed by "^" as under SET TERM ^), an index or a table as its statement.
QString definitionAt(const QStringList &lines, qsizetype start, ObjectKind kind) {
    if (kind == ObjectKind::Column) {  // added where missing: the line of the column, its comma dropped
        qsizetype head = start;
        while (head > 0 && !lines[head].startsWith(QLatin1String("CREATE TABLE "), Qt::CaseInsensitive))
            --head;
        const QString table = lines[head].mid(13).section(QLatin1Char(' '), 0, 0).trimmed();
        QString column = lines[start].trimmed();
        if (column.endsWith(QLatin1Char(',')))
            column.chop(1);
        const QString name = column.section(QLatin1Char(' '), 0, 0);
        return QStringLiteral(
                   "EXECUTE BLOCK AS\nBEGIN\n  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS WHERE "
                   "RDB$RELATION_NAME = %1 AND RDB$FIELD_NAME = %2)) THEN\n    EXECUTE STATEMENT %3;\nEND^")
            .arg(quoted(table.toUpper()), quoted(name.toUpper()),
                 quoted(QStringLiteral("ALTER TABLE %1 ADD %2").arg(table, column)));
    }
    if (kind == ObjectKind::Index) {
        QString statement = lines[start].trimmed();
        if (statement.endsWith(QLatin1Char(';')))
            statement.chop(1);
        return statement;
    }
    if (kind == ObjectKind::Table) {  // through the line that closes its columns
        QStringList statement;
        for (qsizetype i = start; i < lines.size(); ++i) {
            statement << lines[i];
            if (lines[i].trimmed() == QLatin1String(");"))
                break;
        }
        QString text = statement.join(QLatin1Char('\n'));
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        return text;
    }
    // A routine ends at its "END^", a view at the first line that closes a statement.
    QStringList body;
    for (qsizetype i = start; i < lines.size(); ++i) {
        body << lines[i];
        const QString line = lines[i].trimmed();
        if (kind == ObjectKind::View ? line.endsWith(QLatin1Char(';')) : line == QLatin1String("END^"))
            break;
    }
    static const QRegularExpression create(QStringLiteral("^(?:CREATE(?: OR ALTER)?|RECREATE|ALTER) "),
                                           QRegularExpression::CaseInsensitiveOption);
    body[0].replace(create, QStringLiteral("CREATE OR ALTER "));
    if (kind == ObjectKind::View)
        body.last() = body.last().trimmed().chopped(1) + QLatin1Char('^');
    return body.join(QLatin1Char('\n'));
}
}  // namespace

QString schemaObjectText(const QString &script, const QString &name) {
    const QStringList lines = schemaScriptText(script).split(QLatin1Char('\n'));
    ObjectKind kind = ObjectKind::Routine;
    const qsizetype start = definitionStart(lines, name, kind);
    return start < 0 ? QString() : definitionAt(lines, start, kind);
}

QList<SchemaUpgrade> schemaUpgrades() {
    QList<SchemaUpgrade> out;
    for (const Change &c : changes()) {
        const QString script = QLatin1String(c.package);
        const QStringList lines = schemaScriptText(script).split(QLatin1Char('\n'));
        // The objects in the order the script creates them, so that each finds what it calls.
        QList<std::pair<qsizetype, QString>> objects;
        for (const QString &name : c.objects) {
            const QList<qsizetype> starts = definitionStarts(lines, name);
            if (starts.isEmpty())
                throw std::runtime_error(
                    QStringLiteral("%1 is not in script %2").arg(name, script).toStdString());
            for (const qsizetype at : starts) objects.push_back({at, name});
        }
        std::sort(objects.begin(), objects.end());
        QStringList text{QStringLiteral("SET SQL DIALECT 3;"), QStringLiteral("SET TERM ^ ;")};
        for (const auto &[at, name] : objects) {
            ObjectKind kind = ObjectKind::Routine;
            definitionStart(lines, name, kind);
            const QString object = definitionAt(lines, at, kind);
            if (kind == ObjectKind::Column ||
                object.startsWith(QLatin1String("CREATE OR ALTER"), Qt::CaseInsensitive)) {
                text << object;
                continue;
            }
            // An index or a table is created where it is missing, so that the script can run again.
            text << QStringLiteral(
                        "EXECUTE BLOCK AS\nBEGIN\n  IF (NOT EXISTS (SELECT 1 FROM %1 = %2)) THEN\n"
                        "    EXECUTE STATEMENT %3;\nEND^")
                        .arg(QLatin1String(catalogueOf(kind)), quoted(name.toUpper()), quoted(object));
        }
        // Objects the script no longer has are dropped where present, so that the script can run again.
        const auto dropWith = [&text](const char *catalogue, const QString &name, const QString &ddl) {
            text << QStringLiteral(
                        "EXECUTE BLOCK AS\nBEGIN\n  IF (EXISTS (SELECT 1 FROM %1 = %2)) THEN\n"
                        "    EXECUTE STATEMENT %3;\nEND^")
                        .arg(QLatin1String(catalogue), quoted(name.toUpper()), quoted(ddl));
        };
        const auto drop = [&dropWith](const char *catalogue, const char *kind, const QString &name) {
            dropWith(catalogue, name, QStringLiteral("DROP %1 %2").arg(QLatin1String(kind), name.toUpper()));
        };
        for (const QString &key : c.droppedKeys) {
            const QStringList parts = key.split(QLatin1Char('.'));
            dropWith("RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME", parts.value(1),
                     QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2")
                         .arg(parts.value(0).toUpper(), parts.value(1).toUpper()));
        }
        for (const QString &index : c.droppedIndexes)
            drop("RDB$INDICES WHERE RDB$INDEX_NAME", "INDEX", index);
        for (const QString &trigger : c.droppedTriggers)
            drop("RDB$TRIGGERS WHERE RDB$TRIGGER_NAME", "TRIGGER", trigger);
        for (const QString &procedure : c.droppedProcedures)
            drop("RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME", "PROCEDURE", procedure);
        text << QStringLiteral("SET TERM ; ^") << QStringLiteral("COMMIT;");
        for (const QString &statement : c.statements) text << statement + QLatin1Char(';');
        text << QStringLiteral("COMMIT;");
        out.push_back({QLatin1String(c.version), script, text.join(QLatin1Char('\n')) + QLatin1Char('\n')});
    }
    return out;
}
