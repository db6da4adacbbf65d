/*
 * Opens an xlsx workbook, lets cells be read and set and rows inserted, and writes the result back
 * as an archive. The constructor unpacks the entries as bytes, then parses the workbook, sheet and
 * styles parts into DOM trees. Getters and setters work directly on those trees, while the
 * remaining entries pass through as bytes unless an inserted row makes the calculation chain
 * obsolete. Writing serialises copies of the sheets and workbook with formula results removed, so
 * the program that opens the file calculates them afresh. Cell positions in the public methods are
 * 0-based, whereas row numbers in the XML and in ShiftFormulaRows are 1-based.
 */
#include "platform/office/XlsxTemplate.h"

#include "platform/office/Zip.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace {

// The parts are parsed without namespace processing, so a tag keeps its prefix. Cutting at the
// last colon lets "x:row" and "row" match the same name.
QString localName(const QDomElement &e) {
    const QString tag = e.tagName();
    const int colon = tag.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? tag : tag.mid(colon + 1);
}

// Looks at direct children only and gives a null element when there is none. A null parent also
// gives null, so calls can be nested without a test at each level.
QDomElement child(const QDomNode &parent, const QString &name) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name)
            return e;
    return {};
}

// The list is a snapshot: callers may insert or remove nodes while looping over it. Its elements
// are handles to the nodes in the document, so changing one changes the tree.
QList<QDomElement> children(const QDomNode &parent, const QString &name) {
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name)
            list.append(e);
    return list;
}

// Every element of that local name below node, in document order.
void collect(const QDomNode &node, const QString &name, QList<QDomElement> &out) {
    // An element that matches is still searched itself, so matches nested inside it are found too.
    for (QDomElement e = node.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (localName(e) == name)
            out.append(e);
        collect(e, name, out);
    }
}

QString columnName(int column) {
    QString s;
    // Column letters have no zero digit, hence the c - 1 in both steps. Column 27 starts as c =
    // 28: 27 % 26 = 1 gives B, then c = 27 / 26 = 1 gives A, so the result is "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26) s.prepend(QChar('A' + (c - 1) % 26));
    return s;
}

// "B12" -> (11, 1); false for anything else.
bool parseRef(const QString &ref, int &row, int &column) {
    // Letters count in base 26 with A as 1, so "AB3" gives 1 * 26 + 2 = 28, which is column 27
    // once made 0-based. A "$" is not a letter, so absolute references are refused.
    int i = 0, col = 0;
    while (i < ref.size() && ref[i].isLetter()) col = col * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || col < 1)
        return false;
    // The outputs are written only on success; after a failure the caller's values stand as they
    // were.
    row = r - 1;
    column = col - 1;
    return true;
}

QString text(const QDomElement &e) {
    return e.text();
}

// What a shared string or an inline string holds: its runs' texts together.
QString stringItem(const QDomElement &si) {
    // Text with mixed formatting is split into several runs with a t element of their own, so
    // reading one t alone would lose the rest.
    QList<QDomElement> ts;
    collect(si, QStringLiteral("t"), ts);
    QString s;
    for (const QDomElement &t : ts) s += t.text();
    return s;
}

bool isDateFormatCode(QString code) {
    // Quoted text, bracketed sections and escaped characters go first, because their letters are
    // not date fields: "[Red]0.00" holds a d but is a plain number format.
    code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    return code.contains(QLatin1Char('d'), Qt::CaseInsensitive) ||
           code.contains(QLatin1Char('y'), Qt::CaseInsensitive);
}

// Built-in formats are known by id alone and need no numFmt entry in the styles part, so no format
// code may exist to examine.
bool isBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

QByteArray serialise(const QDomDocument &doc) {
    // An indent of -1 adds no whitespace between elements, so the writing itself puts no new text
    // nodes into the part.
    QByteArray xml = doc.toByteArray(-1);
    if (!xml.startsWith("<?xml"))
        xml.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    return xml;
}

}  // namespace

// Rewrites the rows of references to the target sheet and copies the rest of the formula.
// formulaSheet is the sheet meant by a reference without a sheet name. Rows are 1-based: with
// fromRow 4 and by 1, SUM(A3:A5) becomes SUM(A3:A6), while A1:A3 stays, so a range that ends just
// above the new row does not grow.
QString ShiftFormulaRows(const QString &formula, const QString &formulaSheet, const QString &target,
                         int fromRow, int by) {
    // The groups are the sheet name with its quotes, the column with its dollar signs, the row,
    // and the same two for the second corner. "$B$7:$C9" gives "$B$", "7", "$C" and "9", so the
    // dollar signs survive although absolute rows move as well.
    static const QRegularExpression ref(
        QStringLiteral("(?:('(?:[^']|'')+'|[A-Za-z_][A-Za-z0-9_.]*)!)?(\\$?[A-Za-z]{1,3}\\$?)(\\d+)(?::(\\$?["
                       "A-Za-z]{1,3}\\$?)(\\d+))?"));
    auto identChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
    };
    QString out;
    out.reserve(formula.size() + 8);
    const int n = int(formula.size());
    int i = 0;
    while (i < n) {
        const QChar c = formula[i];
        if (c == QLatin1Char('"')) {  // a text: copied as it stands, "" is a quote inside it
            int j = i + 1;
            while (j < n) {
                if (formula[j] == QLatin1Char('"')) {
                    if (j + 1 < n && formula[j + 1] == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // With no closing quote j ends at n; mid() stops at the end of the formula and the
            // loop finishes.
            out += formula.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // A reference cannot start inside a longer word or number. In 1E5 the E follows a digit,
        // so E5 is copied as part of a number instead of being moved as a cell.
        const bool boundary = i == 0 || !identChar(formula[i - 1]);
        if (boundary) {
            // The match is anchored at i; without that the expression would find a reference
            // further on and the text before it would be lost.
            const QRegularExpressionMatch m = ref.match(formula, i, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                const int end = int(m.capturedEnd());
                const QChar after = end < n ? formula[end] : QChar();
                // The character after the match decides whether it was a cell at all: LOG10( is a
                // function and Q1_total a name, though both begin like a reference.
                if (!(identChar(after) || after == QLatin1Char('(') || after == QLatin1Char('!'))) {
                    QString sheet = m.captured(1);
                    // For the comparison only, the outer quotes go and doubled quotes become
                    // single: 'Bob''s'! names the sheet Bob's.
                    if (sheet.startsWith(QLatin1Char('\'')))
                        sheet =
                            sheet.mid(1, sheet.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
                    const QString &named = sheet.isEmpty() ? formulaSheet : sheet;
                    // Sheet names are compared without regard to case, as spreadsheets treat them.
                    const bool moves = named.compare(target, Qt::CaseInsensitive) == 0;
                    // Applied to each corner on its own, so a range that spans fromRow stretches:
                    // only the corner at or below it moves.
                    auto row = [&](const QString &r) {
                        const int v = r.toInt();
                        return QString::number(moves && v >= fromRow ? v + by : v);
                    };
                    // The sheet name goes back as it was written, quotes included, not in the form
                    // used for comparing.
                    QString part = m.captured(1).isEmpty() ? QString() : m.captured(1) + QLatin1Char('!');
                    part += m.captured(2) + row(m.captured(3));
                    // A group that took no part in the match starts at -1, which tells a single
                    // cell from a range.
                    if (m.capturedStart(4) >= 0)
                        part += QLatin1Char(':') + m.captured(4) + row(m.captured(5));
                    out += part;
                    i = end;
                    continue;
                }
            }
        }
        if (c.isLetter() || c == QLatin1Char('_')) {  // a name or a function: never a reference inside it
            int j = i;
            while (j < n && identChar(formula[j])) ++j;
            out += formula.mid(i, j - i);
            i = j;
            continue;
        }
        // Reached by characters that start neither a text, a reference nor a name, such as
        // operators, brackets and digits.
        out += c;
        ++i;
    }
    return out;
}

struct XlsxTemplate::Impl {
    // Used in error messages; it is the path when the workbook came through fromFile().
    QString name;
    // Writing walks this list, so an entry removed from the hash has to leave the list too, or it
    // would be written as an empty part.
    QStringList order;  // entry names as the archive had them
    QHash<QString, QByteArray> entries;
    struct Sheet {
        QString name, path;
        QDomDocument doc;
        bool changed = false;
    };
    QList<Sheet> sheets;
    // Position matters: cells of type "s" hold an index into this list. It is read at load and not
    // extended, since setText() stores its text in the cell.
    QStringList shared;
    // The styles document stays null when the workbook has no styles part; date formats are then
    // left out.
    QDomDocument workbook, styles;
    QString workbookPath = QStringLiteral("xl/workbook.xml"), stylesPath;
    QHash<int, int> dateStyleOf;  // cell format -> the same format showing dates

    // Does not return, so the callers need no path for carrying on after a failed check.
    [[noreturn]] void fail(const QString &what) const {
        throw OfficeError(QStringLiteral("The workbook %1 cannot be read: %2").arg(name, what));
    }

    QDomDocument parse(const QString &path) const {
        QDomDocument doc;
        QString message;
        int line = 0;
        // Namespace processing is off, which keeps names such as "r:id" whole; the lookups here
        // depend on that. An absent entry reads as empty bytes and fails like damaged XML.
        if (!doc.setContent(entries.value(path), false, &message, &line))
            fail(QStringLiteral("%1 (%2, line %3)").arg(message, path).arg(line));
        return doc;
    }

    // Turns a relationship target into an entry name. With base "xl/workbook.xml",
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", "/xl/styles.xml" loses its
    // slash, and "../docs/a.xml" steps out of "xl/" to give "docs/a.xml".
    static QString resolve(const QString &base, QString target) {
        if (target.startsWith(QLatin1Char('/')))
            return target.mid(1);
        QString folder = base.left(base.lastIndexOf(QLatin1Char('/')) + 1);
        while (target.startsWith(QStringLiteral("../"))) {
            target = target.mid(3);
            folder = folder.left(folder.lastIndexOf(QLatin1Char('/'), folder.size() - 2) + 1);
        }
        return folder + target;
    }

    // The relationships have to be read before the sheets: the workbook part gives a sheet only a
    // name and a relationship id, and the targets map leads from that id to its entry.
    void load() {
        if (!entries.contains(workbookPath))
            fail(QStringLiteral("it holds no workbook"));
        workbook = parse(workbookPath);
        QHash<QString, QString> targets;
        const QString relsPath = QStringLiteral("xl/_rels/workbook.xml.rels");
        if (entries.contains(relsPath)) {
            const QDomDocument rels = parse(relsPath);
            for (const QDomElement &r : children(rels.documentElement(), QStringLiteral("Relationship"))) {
                targets.insert(r.attribute(QStringLiteral("Id")),
                               resolve(workbookPath, r.attribute(QStringLiteral("Target"))));
                if (r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/styles")))
                    stylesPath = resolve(workbookPath, r.attribute(QStringLiteral("Target")));
                if (r.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/sharedStrings"))) {
                    const QString path = resolve(workbookPath, r.attribute(QStringLiteral("Target")));
                    // A missing shared string part is tolerated: the list stays empty and cells
                    // that point into it read as null.
                    if (entries.contains(path))
                        for (const QDomElement &si :
                             children(parse(path).documentElement(), QStringLiteral("si")))
                            shared.append(stringItem(si));
                }
            }
        }
        for (const QDomElement &s :
             children(child(workbook.documentElement(), QStringLiteral("sheets")), QStringLiteral("sheet"))) {
            QString id;
            const QDomNamedNodeMap attrs = s.attributes();
            // The prefix of the relationship id is the file's own choice, so any name ending in
            // ":id" is taken. The separate "sheetId" attribute has no colon and does not match.
            for (int i = 0; i < attrs.count(); ++i) {
                const QDomAttr a = attrs.item(i).toAttr();
                if (a.name() == QLatin1String("id") || a.name().endsWith(QLatin1String(":id")))
                    id = a.value();
            }
            Sheet sheet;
            sheet.name = s.attribute(QStringLiteral("name"));
            // An unknown id gives an empty path, which is not among the entries, so the check
            // below refuses the workbook with the sheet's name.
            sheet.path = targets.value(id);
            if (!entries.contains(sheet.path))
                fail(QStringLiteral("the sheet %1 is missing").arg(sheet.name));
            sheet.doc = parse(sheet.path);
            // Must come before any lookup or edit, because findRow(), findCell() and insertRow()
            // go by these references.
            numberRows(sheet.doc);
            sheets.append(std::move(sheet));
        }
        if (!stylesPath.isEmpty() && entries.contains(stylesPath))
            styles = parse(stylesPath);
    }

    // Rows and cells may leave out their references; give every one its own so edits can find them.
    static void numberRows(QDomDocument &doc) {
        QDomElement data = child(doc.documentElement(), QStringLiteral("sheetData"));
        int r = 0;
        for (QDomElement row : children(data, QStringLiteral("row"))) {
            // A row without a number follows the one before it: 3, none, 7 becomes 3, 4, 7.
            r = row.hasAttribute(QStringLiteral("r")) ? row.attribute(QStringLiteral("r")).toInt() : r + 1;
            row.setAttribute(QStringLiteral("r"), r);
            int c = -1;
            for (QDomElement cell : children(row, QStringLiteral("c"))) {
                int cr = 0, cc = 0;
                if (parseRef(cell.attribute(QStringLiteral("r")), cr, cc))
                    c = cc;
                else
                    ++c;
                // The reference is rebuilt even where one was present, so its row part agrees with
                // the row element and its letters are upper case. findCell() compares whole
                // strings and relies on both.
                cell.setAttribute(QStringLiteral("r"), columnName(c) + QString::number(r));
            }
        }
    }

    Sheet &sheet(int index) {
        // The message counts sheets from 1, so index 2 is reported as sheet 3.
        if (index < 0 || index >= sheets.size())
            throw OfficeError(QStringLiteral("The workbook %1 has no sheet %2.").arg(name).arg(index + 1));
        return sheets[index];
    }
    const Sheet &sheet(int index) const { return const_cast<Impl *>(this)->sheet(index); }

    static QDomElement sheetData(const QDomDocument &doc) {
        return child(doc.documentElement(), QStringLiteral("sheetData"));
    }

    static QDomElement findRow(const QDomDocument &doc, int row) {
        for (QDomElement r : children(sheetData(doc), QStringLiteral("row")))
            if (r.attribute(QStringLiteral("r")).toInt() == row + 1)
                return r;
        return {};
    }

    static QDomElement findCell(const QDomDocument &doc, int row, int column) {
        const QDomElement r = findRow(doc, row);
        // Comparing text is enough because numberRows() has put the references into exactly this
        // form.
        const QString ref = columnName(column) + QString::number(row + 1);
        for (QDomElement c : children(r, QStringLiteral("c")))
            if (c.attribute(QStringLiteral("r")) == ref)
                return c;
        return {};
    }

    // Finds the row or creates it at its place. Rows must stand in ascending order in the file, so
    // a new one goes before the first with a higher number, or at the end.
    static QDomElement ensureRow(QDomDocument &doc, int row) {
        QDomElement data = sheetData(doc);
        if (data.isNull()) {
            data = doc.createElement(QStringLiteral("sheetData"));
            doc.documentElement().appendChild(data);
        }
        for (QDomElement r : children(data, QStringLiteral("row"))) {
            const int at = r.attribute(QStringLiteral("r")).toInt();
            if (at == row + 1) {
                // The spans attribute states which columns the row uses; a cell added outside them
                // would contradict it. It is optional, so dropping it is enough.
                r.removeAttribute(QStringLiteral("spans"));
                return r;
            }
            if (at > row + 1) {
                QDomElement n = doc.createElement(QStringLiteral("row"));
                n.setAttribute(QStringLiteral("r"), row + 1);
                data.insertBefore(n, r);
                return n;
            }
        }
        QDomElement n = doc.createElement(QStringLiteral("row"));
        n.setAttribute(QStringLiteral("r"), row + 1);
        data.appendChild(n);
        return n;
    }

    // Works as ensureRow() does, within one row: cells stay ordered by column, and a missing one
    // is created before the first cell further right. With B5 and D5 present, asking for column 2
    // puts C5 between them.
    static QDomElement ensureCell(QDomDocument &doc, int row, int column) {
        QDomElement r = ensureRow(doc, row);
        for (QDomElement c : children(r, QStringLiteral("c"))) {
            int cr = 0, cc = 0;
            parseRef(c.attribute(QStringLiteral("r")), cr, cc);
            if (cc == column)
                return c;
            if (cc > column) {
                QDomElement n = doc.createElement(QStringLiteral("c"));
                n.setAttribute(QStringLiteral("r"), columnName(column) + QString::number(row + 1));
                r.insertBefore(n, c);
                return n;
            }
        }
        QDomElement n = doc.createElement(QStringLiteral("c"));
        n.setAttribute(QStringLiteral("r"), columnName(column) + QString::number(row + 1));
        r.appendChild(n);
        return n;
    }

    static void empty(QDomElement &cell) {
        while (!cell.firstChild().isNull()) cell.removeChild(cell.firstChild());
        // The type describes the content just removed; left as "s", a number set next would be
        // read as a shared string index. The style attribute stays, so the cell keeps its look.
        cell.removeAttribute(QStringLiteral("t"));
    }

    QDomElement cellXfs() const { return child(styles.documentElement(), QStringLiteral("cellXfs")); }

    // The style is an index into cellXfs. Its number format id is tried against the built-in
    // ranges first, then looked up among the workbook's own formats; an index out of range is no
    // date.
    bool isDateStyle(int s) const {
        const QList<QDomElement> xfs = children(cellXfs(), QStringLiteral("xf"));
        if (s < 0 || s >= xfs.size())
            return false;
        const int id = xfs[s].attribute(QStringLiteral("numFmtId")).toInt();
        if (isBuiltInDateFormat(id))
            return true;
        for (const QDomElement &f :
             children(child(styles.documentElement(), QStringLiteral("numFmts")), QStringLiteral("numFmt")))
            if (f.attribute(QStringLiteral("numFmtId")).toInt() == id)
                return isDateFormatCode(f.attribute(QStringLiteral("formatCode")));
        return false;
    }

    // The cell format s showing dates: s itself when it does, else a copy of it with a date format.
    int dateStyle(int s) {
        if (styles.isNull() || isDateStyle(s))
            return s;
        // Without this lookup, filling many cells of one format would append an identical cell
        // format for each of them.
        if (dateStyleOf.contains(s))
            return dateStyleOf.value(s);
        QDomElement root = styles.documentElement();
        QDomElement fmts = child(root, QStringLiteral("numFmts"));
        if (fmts.isNull()) {
            fmts = styles.createElement(QStringLiteral("numFmts"));
            // numFmts has to be the first child of the style sheet, and inserting before the first
            // element puts it there.
            root.insertBefore(fmts, root.firstChildElement());
        }
        // A new id lies one above the highest in use: with 164 and 170 present it is 171, and with
        // none it is 164. An id of 0 means that no dd/mm/yyyy format was found to reuse.
        int id = 0, maxId = 163;
        for (const QDomElement &f : children(fmts, QStringLiteral("numFmt"))) {
            maxId = std::max(maxId, f.attribute(QStringLiteral("numFmtId")).toInt());
            if (f.attribute(QStringLiteral("formatCode")) == QLatin1String("dd/mm/yyyy"))
                id = f.attribute(QStringLiteral("numFmtId")).toInt();
        }
        if (id == 0) {
            id = maxId + 1;
            QDomElement f = styles.createElement(QStringLiteral("numFmt"));
            f.setAttribute(QStringLiteral("numFmtId"), id);
            f.setAttribute(QStringLiteral("formatCode"), QStringLiteral("dd/mm/yyyy"));
            fmts.appendChild(f);
            fmts.setAttribute(QStringLiteral("count"), children(fmts, QStringLiteral("numFmt")).size());
        }
        QDomElement xfs = cellXfs();
        const QList<QDomElement> list = children(xfs, QStringLiteral("xf"));
        // Copying keeps the font, fill and borders of the original, which itself stays unchanged
        // for the other cells that use it.
        QDomElement xf = s >= 0 && s < list.size() ? list[s].cloneNode(true).toElement()
                                                   : styles.createElement(QStringLiteral("xf"));
        xf.setAttribute(QStringLiteral("numFmtId"), id);
        xf.setAttribute(QStringLiteral("applyNumberFormat"), 1);
        for (const char *a : {"fontId", "fillId", "borderId", "xfId"})
            if (!xf.hasAttribute(QLatin1String(a)))
                xf.setAttribute(QLatin1String(a), 0);
        xfs.appendChild(xf);
        xfs.setAttribute(QStringLiteral("count"), list.size() + 1);
        // Cell formats are addressed by position, so the appended one has the old count as its
        // index: with 5 formats the copy is number 5 and the count becomes 6.
        dateStyleOf.insert(s, int(list.size()));
        return int(list.size());
    }

    // Space-separated references of one sheet (merged cells, formats, validations).
    static void shiftAttribute(QDomElement e, const QString &attr, const QString &sheetName, int fromRow) {
        if (e.hasAttribute(attr))
            e.setAttribute(attr, ShiftFormulaRows(e.attribute(attr), sheetName, sheetName, fromRow, 1));
    }

    // The calculation chain lists formula cells by address, which an inserted row makes wrong. It
    // is an optional part, so it is removed together with its relationship and content type;
    // leaving either behind would point to an entry that no longer exists. A second call finds
    // nothing and returns.
    void dropCalcChain() {
        const QString chain = QStringLiteral("xl/calcChain.xml");
        if (!entries.contains(chain))
            return;
        entries.remove(chain);
        order.removeAll(chain);
        auto dropFrom = [&](const QString &path, const QString &tag, auto matches) {
            if (!entries.contains(path))
                return;
            // These two parts are not held as trees, so they are parsed, changed and put back as
            // bytes on the spot.
            QDomDocument doc = parse(path);
            for (QDomElement e : children(doc.documentElement(), tag))
                if (matches(e))
                    doc.documentElement().removeChild(e);
            entries[path] = serialise(doc);
        };
        dropFrom(QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("Relationship"),
                 [](const QDomElement &e) {
                     return e.attribute(QStringLiteral("Type")).endsWith(QLatin1String("/calcChain"));
                 });
        dropFrom(QStringLiteral("[Content_Types].xml"), QStringLiteral("Override"), [](const QDomElement &e) {
            return e.attribute(QStringLiteral("PartName")) == QLatin1String("/xl/calcChain.xml");
        });
    }

    // Builds the entries to write without touching the object, so it can be edited further and
    // written again.
    QHash<QString, QByteArray> finished() const {
        QHash<QString, QByteArray> out = entries;
        for (const Sheet &s : sheets) {
            // Copying a QDomDocument shares the tree, hence the deep clone. Without it, removing
            // the results below would also take them away from value().
            QDomDocument doc = s.doc.cloneNode(true).toDocument();
            // Results of formulas are worked out again when the workbook is opened.
            QList<QDomElement> formulas;
            collect(sheetData(doc), QStringLiteral("f"), formulas);
            for (QDomElement f : formulas) {
                QDomElement cell = f.parentNode().toElement();
                for (QDomElement v : children(cell, QStringLiteral("v"))) cell.removeChild(v);
                // The type belonged to the result just removed and goes with it.
                cell.removeAttribute(QStringLiteral("t"));
            }
            // The used range as it now stands.
            int maxRow = -1, maxCol = -1, minCol = 1 << 20, minRow = 1 << 22;
            for (const QDomElement &r : children(sheetData(doc), QStringLiteral("row")))
                for (const QDomElement &c : children(r, QStringLiteral("c"))) {
                    int cr = 0, cc = 0;
                    if (parseRef(c.attribute(QStringLiteral("r")), cr, cc)) {
                        maxRow = std::max(maxRow, cr);
                        minRow = std::min(minRow, cr);
                        maxCol = std::max(maxCol, cc);
                        minCol = std::min(minCol, cc);
                    }
                }
            QDomElement dim = child(doc.documentElement(), QStringLiteral("dimension"));
            if (!dim.isNull() && maxRow >= 0)
                dim.setAttribute(QStringLiteral("ref"), columnName(minCol) + QString::number(minRow + 1) +
                                                            QLatin1Char(':') + columnName(maxCol) +
                                                            QString::number(maxRow + 1));
            out[s.path] = serialise(doc);
        }
        QDomDocument wb = workbook.cloneNode(true).toDocument();
        QDomElement root = wb.documentElement();
        QDomElement calc = child(root, QStringLiteral("calcPr"));
        if (calc.isNull()) {
            calc = wb.createElement(QStringLiteral("calcPr"));
            QDomElement after;
            // The children of the workbook element have a fixed order, and calcPr comes after
            // these four. The last one present wins, so the new element lands behind it.
            for (const char *n : {"sheets", "functionGroups", "externalReferences", "definedNames"}) {
                const QDomElement e = child(root, QLatin1String(n));
                if (!e.isNull())
                    after = e;
            }
            if (after.isNull())
                root.appendChild(calc);
            else
                root.insertAfter(calc, after);
        }
        // Asks the opening program to calculate everything on load, which is needed because the
        // formula cells are written without results.
        calc.setAttribute(QStringLiteral("fullCalcOnLoad"), 1);
        out[workbookPath] = serialise(wb);
        if (!styles.isNull())
            out[stylesPath] = serialise(styles);
        return out;
    }

    void write(const QString &path) const {
        const QHash<QString, QByteArray> out = finished();
        ZipWriter zip(path);
        // The original order of the entries is kept; the edited parts replace their old bytes
        // under the same names.
        for (const QString &e : order) zip.addBytes(e, out.value(e));
        zip.close();
    }
};

XlsxTemplate::XlsxTemplate(const QByteArray &xlsx, const QString &name) : d(std::make_unique<Impl>()) {
    d->name = name;
    QTemporaryFile file;
    // ZipReader opens a file by name, so the bytes have to be on disk: a short write is an error,
    // and the flush empties the buffer before the second open.
    if (!file.open() || file.write(xlsx) != xlsx.size() || !file.flush())
        throw OfficeError(QStringLiteral("The workbook %1 cannot be read: no temporary file.").arg(name));
    try {
        ZipReader zip(file.fileName());
        for (const QString &e : zip.entries()) {
            // Folder entries carry no data and are not written back.
            if (e.endsWith(QLatin1Char('/')))
                continue;
            d->order.append(e);
            d->entries.insert(e, zip.read(e));
        }
    } catch (const OfficeError &e) {
        // Repeats the archive's message inside one that names the workbook, since the temporary
        // file's name would mean nothing to the user.
        d->fail(QString::fromUtf8(e.what()));
    }
    d->load();
}

XlsxTemplate XlsxTemplate::fromFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw OfficeError(QStringLiteral("The workbook %1 cannot be opened: %2").arg(path, f.errorString()));
    return XlsxTemplate(f.readAll(), path);
}

// The destructor and the moves are defined here because they need the complete Impl.
XlsxTemplate::~XlsxTemplate() = default;
XlsxTemplate::XlsxTemplate(XlsxTemplate &&) noexcept = default;
XlsxTemplate &XlsxTemplate::operator=(XlsxTemplate &&) noexcept = default;

int XlsxTemplate::sheetCount() const {
    return int(d->sheets.size());
}

QStringList XlsxTemplate::sheetNames() const {
    QStringList names;
    for (const auto &s : d->sheets) names.append(s.name);
    return names;
}

// A row counts when it holds any cell element, even one with only a format, so a formatted empty
// row can be the last. The result is 0-based, and -1 for a sheet without such rows.
int XlsxTemplate::lastUsedRow(int sheet) const {
    int last = -1;
    for (const QDomElement &r : children(Impl::sheetData(d->sheet(sheet).doc), QStringLiteral("row")))
        if (!r.firstChildElement().isNull())
            last = std::max(last, r.attribute(QStringLiteral("r")).toInt() - 1);
    return last;
}

// As with lastUsedRow(), cells that carry only a format count, and -1 means there are none.
int XlsxTemplate::lastUsedColumn(int sheet) const {
    int last = -1;
    for (const QDomElement &r : children(Impl::sheetData(d->sheet(sheet).doc), QStringLiteral("row")))
        for (const QDomElement &c : children(r, QStringLiteral("c"))) {
            int cr = 0, cc = 0;
            if (parseRef(c.attribute(QStringLiteral("r")), cr, cc))
                last = std::max(last, cc);
        }
    return last;
}

// The type attribute decides how the stored text is read. Dates come back as their day number, for
// the style is not consulted. A formula cell gives the result stored in the file, or null once
// setFormula() has replaced it.
QVariant XlsxTemplate::value(int sheet, int row, int column) const {
    const QDomElement c = Impl::findCell(d->sheet(sheet).doc, row, column);
    if (c.isNull())
        return {};
    const QString t = c.attribute(QStringLiteral("t"));
    if (t == QLatin1String("inlineStr"))
        return stringItem(child(c, QStringLiteral("is")));
    const QDomElement v = child(c, QStringLiteral("v"));
    if (v.isNull())
        return {};
    if (t == QLatin1String("s")) {
        const int i = text(v).toInt();
        // An index outside the shared strings gives null rather than an error.
        return i >= 0 && i < d->shared.size() ? QVariant(d->shared[i]) : QVariant();
    }
    // Text results of formulas and error values such as #DIV/0! both come back as text.
    if (t == QLatin1String("str") || t == QLatin1String("e"))
        return text(v);
    if (t == QLatin1String("b"))
        return text(v) == QLatin1String("1");
    // Numbers usually carry no type and end up here; content that is not a number reads as 0.
    return text(v).toDouble();
}

// The text has no leading "=". A missing cell or one without a formula gives an empty string,
// since the null elements pass through the calls.
QString XlsxTemplate::formula(int sheet, int row, int column) const {
    return child(Impl::findCell(d->sheet(sheet).doc, row, column), QStringLiteral("f")).text();
}

void XlsxTemplate::setText(int sheet, int row, int column, const QString &value) {
    Impl::Sheet &s = d->sheet(sheet);
    QDomElement c = Impl::ensureCell(s.doc, row, column);
    Impl::empty(c);
    // The text is stored in the cell itself, so the shared string part needs no change and the
    // indices of other cells stay valid.
    c.setAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
    QDomElement is = s.doc.createElement(QStringLiteral("is"));
    QDomElement t = s.doc.createElement(QStringLiteral("t"));
    // Without this, leading and trailing spaces may be dropped when the workbook is opened.
    t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    t.appendChild(s.doc.createTextNode(value));
    is.appendChild(t);
    c.appendChild(is);
    s.changed = true;
}

void XlsxTemplate::setNumber(int sheet, int row, int column, double value) {
    Impl::Sheet &s = d->sheet(sheet);
    QDomElement c = Impl::ensureCell(s.doc, row, column);
    Impl::empty(c);
    QDomElement v = s.doc.createElement(QStringLiteral("v"));
    // Infinity and NaN cannot be stored as a cell number and become 0. Seventeen significant
    // digits are enough for a double to be read back unchanged.
    v.appendChild(s.doc.createTextNode(QString::number(std::isfinite(value) ? value : 0.0, 'g', 17)));
    c.appendChild(v);
    s.changed = true;
}

// A date is a number that a date format makes readable, so both are set. An invalid date empties
// the cell instead.
void XlsxTemplate::setDate(int sheet, int row, int column, const QDate &date) {
    if (!date.isValid()) {
        clearCell(sheet, row, column);
        return;
    }
    Impl::Sheet &s = d->sheet(sheet);
    QDomElement c = Impl::ensureCell(s.doc, row, column);
    const int style = d->dateStyle(c.attribute(QStringLiteral("s"), QStringLiteral("0")).toInt());
    // Days are counted from 30 December 1899, which agrees with spreadsheets from 1 March 1900 on:
    // that day is 61, and 1 January 2024 is 45292.
    setNumber(sheet, row, column, double(QDate(1899, 12, 30).daysTo(date)));
    if (!d->styles.isNull())
        Impl::findCell(s.doc, row, column).setAttribute(QStringLiteral("s"), style);
}

void XlsxTemplate::setFormula(int sheet, int row, int column, const QString &formula) {
    Impl::Sheet &s = d->sheet(sheet);
    QDomElement c = Impl::ensureCell(s.doc, row, column);
    Impl::empty(c);
    QDomElement f = s.doc.createElement(QStringLiteral("f"));
    // The file stores formulas without the equals sign, so "=SUM(A1:A3)" and "SUM(A1:A3)" give the
    // same cell.
    f.appendChild(s.doc.createTextNode(formula.startsWith(QLatin1Char('=')) ? formula.mid(1) : formula));
    c.appendChild(f);
    s.changed = true;
}

// Removes the content and keeps the format. A cell that does not exist is not created.
void XlsxTemplate::clearCell(int sheet, int row, int column) {
    QDomElement c = Impl::findCell(d->sheet(sheet).doc, row, column);
    if (!c.isNull())
        Impl::empty(c);
}

// Works in three stages: renumber the rows below, move the references that point at them, then add
// the new row under the number that has become free. Inserting at row 4 gives from = 5, so the old
// row 5 becomes 6.
void XlsxTemplate::insertRow(int sheet, int row) {
    Impl::Sheet &target = d->sheet(sheet);
    const int from = row + 1;  // 1-based: this row and those below move down
    QDomElement data = Impl::sheetData(target.doc);
    QDomElement above, before;
    for (QDomElement r : children(data, QStringLiteral("row"))) {
        const int at = r.attribute(QStringLiteral("r")).toInt();
        if (at == from - 1)
            above = r;
        if (at < from)
            continue;
        // The first row that moves marks the place for the new one. Renumbering does not change
        // the order of the elements, so it still holds at the end.
        if (before.isNull())
            before = r;
        r.setAttribute(QStringLiteral("r"), at + 1);
        r.removeAttribute(QStringLiteral("spans"));
        for (QDomElement c : children(r, QStringLiteral("c"))) {
            int cr = 0, cc = 0;
            // The parsed row is 0-based, so one step back to 1-based and one step down make 2: B5
            // parses as row 4 and becomes B6.
            if (parseRef(c.attribute(QStringLiteral("r")), cr, cc))
                c.setAttribute(QStringLiteral("r"), columnName(cc) + QString::number(cr + 2));
        }
    }
    // Every formula of the workbook that reaches the moved rows follows them.
    for (Impl::Sheet &s : d->sheets) {
        QList<QDomElement> formulas;
        collect(Impl::sheetData(s.doc), QStringLiteral("f"), formulas);
        for (QDomElement f : formulas) {
            // Other sheets are included because they can refer to this one by name; their
            // references without a sheet name mean their own cells and stay.
            const QString moved = ShiftFormulaRows(f.text(), s.name, target.name, from, 1);
            if (moved != f.text()) {
                while (!f.firstChild().isNull()) f.removeChild(f.firstChild());
                f.appendChild(s.doc.createTextNode(moved));
                s.changed = true;
            }
            // Shared and array formulas also name the range they cover, which has to move with
            // their cells.
            if (&s == &target)
                Impl::shiftAttribute(f, QStringLiteral("ref"), target.name, from);
        }
    }
    // Merged cells, conditional formats, validations and links keep their ranges outside the rows,
    // so renumbering the cells does not reach them.
    QDomElement root = target.doc.documentElement();
    for (QDomElement m : children(child(root, QStringLiteral("mergeCells")), QStringLiteral("mergeCell")))
        Impl::shiftAttribute(m, QStringLiteral("ref"), target.name, from);
    for (QDomElement cf : children(root, QStringLiteral("conditionalFormatting")))
        Impl::shiftAttribute(cf, QStringLiteral("sqref"), target.name, from);
    for (QDomElement v :
         children(child(root, QStringLiteral("dataValidations")), QStringLiteral("dataValidation")))
        Impl::shiftAttribute(v, QStringLiteral("sqref"), target.name, from);
    for (QDomElement h : children(child(root, QStringLiteral("hyperlinks")), QStringLiteral("hyperlink")))
        Impl::shiftAttribute(h, QStringLiteral("ref"), target.name, from);
    for (QDomElement n : children(child(d->workbook.documentElement(), QStringLiteral("definedNames")),
                                  QStringLiteral("definedName"))) {
        // Defined names belong to no sheet here, so the owner is empty and only references that
        // name the target sheet move, such as Sheet1!$A$1:$D$20.
        const QString moved = ShiftFormulaRows(n.text(), QString(), target.name, from, 1);
        if (moved != n.text()) {
            while (!n.firstChild().isNull()) n.removeChild(n.firstChild());
            n.appendChild(d->workbook.createTextNode(moved));
        }
    }
    // The new row takes the formats of the row above it.
    QDomElement fresh = target.doc.createElement(QStringLiteral("row"));
    fresh.setAttribute(QStringLiteral("r"), from);
    // Inserting at row 0 has no row above, and a gap in the numbering has none either; the new row
    // then starts without formats.
    if (!above.isNull()) {
        for (const char *a : {"s", "customFormat", "ht", "customHeight"})
            if (above.hasAttribute(QLatin1String(a)))
                fresh.setAttribute(QLatin1String(a), above.attribute(QLatin1String(a)));
        for (const QDomElement &c : children(above, QStringLiteral("c"))) {
            int cr = 0, cc = 0;
            if (!c.hasAttribute(QStringLiteral("s")) || !parseRef(c.attribute(QStringLiteral("r")), cr, cc))
                continue;
            QDomElement n = target.doc.createElement(QStringLiteral("c"));
            n.setAttribute(QStringLiteral("r"), columnName(cc) + QString::number(from));
            // Only the format is copied, not the value or the formula, so the new cells read as
            // null until they are set.
            n.setAttribute(QStringLiteral("s"), c.attribute(QStringLiteral("s")));
            fresh.appendChild(n);
        }
    }
    if (before.isNull())
        data.appendChild(fresh);
    else
        data.insertBefore(fresh, before);
    target.changed = true;
    // Comes after the formulas have moved, and changes only the entries, not the sheet trees.
    d->dropCalcChain();
}

QByteArray XlsxTemplate::toBytes() const {
    QTemporaryFile file;
    if (!file.open())
        throw OfficeError(
            QStringLiteral("The workbook %1 cannot be written: no temporary file.").arg(d->name));
    // The temporary file is opened just to obtain a unique name and closed so that the archive can
    // be written under it. The object must live until the bytes are read, because its destructor
    // deletes the file.
    file.close();
    d->write(file.fileName());
    QFile f(file.fileName());
    if (!f.open(QIODevice::ReadOnly))
        throw OfficeError(
            QStringLiteral("The workbook %1 cannot be written: %2").arg(d->name, f.errorString()));
    return f.readAll();
}

// The edits stay in memory after saving, so the same template can be changed and saved again under
// another path.
void XlsxTemplate::save(const QString &path) const {
    d->write(path);
}
