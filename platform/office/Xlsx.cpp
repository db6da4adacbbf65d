/*
 * Writes workbooks through libxlsxwriter and reads them by parsing the XML parts of the zip
 * package. A writer gathers sheets, cells and formats in memory and save() produces the file;
 * sheets come before their cells, and all of it before save(), which frees the workbook. The
 * reader's constructor loads what the sheets share: their names and paths, the shared strings, and
 * which cell styles are dates. readSheet() then opens the file again and resolves one sheet's
 * cells against those tables. While reading, bytes flow from the zip entry through RunGuard into
 * the XML parser inside Part, and limits on text, cells and nesting bound the memory used.
 */
#include "platform/office/Xlsx.h"

#include "platform/office/Zip.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <xlsxwriter.h>

#include <cmath>
#include <cstring>

namespace {

QString lxwMessage(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

// Day 0 of the serial day numbers, used in both directions. Counted from here, 1 March 1900 is day
// 61, which agrees with spreadsheets: they give number 60 to a 29 February 1900 that never was.
// Starting at 31 December 1899 would put later dates one day off.
const QDateTime kSerialEpoch(QDate(1899, 12, 30), QTime(0, 0));

}  // namespace

// Column letters are base 26 without a zero digit, hence the "- 1" before each division. Column 27
// starts as c = 28: remainder 1 gives "B" and leaves c = 1, which gives "A", so row 0 yields
// "AB1". Column 25 is "Z" and column 26 is "AA".
QString xlsxCellName(int row, int column) {
    QString letters;
    int c = column + 1;
    while (c > 0) {
        int rem = (c - 1) % 26;
        letters.prepend(QChar('A' + rem));
        c = (c - 1) / 26;
    }
    return letters + QString::number(row + 1);
}

// The workbook owns its worksheets and formats, so the pointers here are good only until
// workbook_close(). A null workbook means save() has run. The position in sheets is the sheet
// number callers pass.
struct XlsxWriter::Impl {
    QString path;
    lxw_workbook *workbook = nullptr;
    QList<lxw_worksheet *> sheets;
    QHash<QString, lxw_format *> formats;
    QStringList sheetNames;

    // Returns null, the library's default format, for a plain style. Other styles share one format
    // per distinct combination, so a large sheet does not create a format for each cell.
    lxw_format *format(const XlsxCellStyle &style) {
        if (!style.bold && !style.italic && style.numberFormat.isEmpty() && style.align == 0)
            return nullptr;
        // The number format goes last because it is free text: there, a "|" in it cannot be
        // confused with a separator, and no later arg() call can replace a "%" sequence it
        // contains.
        const QString key = QStringLiteral("%1|%2|%3|%4")
                                .arg(style.bold)
                                .arg(style.italic)
                                .arg(style.align)
                                .arg(style.numberFormat);
        auto it = formats.find(key);
        if (it != formats.end())
            return it.value();
        lxw_format *f = workbook_add_format(workbook);
        if (style.bold)
            format_set_bold(f);
        if (style.italic)
            format_set_italic(f);
        if (!style.numberFormat.isEmpty())
            format_set_num_format(f, style.numberFormat.toUtf8().constData());
        static const uint8_t aligns[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
        // An alignment outside 1 to 3 sets nothing, which also keeps the index within the table.
        if (style.align > 0 && style.align < 4)
            format_set_align(f, aligns[style.align]);
        formats.insert(key, f);
        return f;
    }

    lxw_worksheet *sheet(int index) const {
        if (index < 0 || index >= sheets.size())
            throw OfficeError(QStringLiteral("The workbook %1 has no sheet %2").arg(path).arg(index));
        return sheets[index];
    }

    // The row and column serve only to name the cell in the message: row 4, column 2 is reported
    // as C5.
    void check(lxw_error error, int row, int column) const {
        if (error != LXW_NO_ERROR)
            throw OfficeError(QStringLiteral("Cannot write cell %1 of %2: %3")
                                  .arg(xlsxCellName(row, column), path, lxwMessage(error)));
    }
};

XlsxWriter::XlsxWriter(const QString &path) : d(std::make_unique<Impl>()) {
    d->path = path;
    lxw_workbook_options options = {};
    // Cells stay in memory until the workbook is closed, so callers may write them in any order;
    // the constant memory mode would demand row after row.
    options.constant_memory = LXW_FALSE;
    d->workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!d->workbook)
        throw OfficeError(QStringLiteral("Cannot create the workbook %1").arg(path));
}

XlsxWriter::~XlsxWriter() {
    // libxlsxwriter only frees a workbook by writing it; an unsaved one is written to a path we then
    // remove, so nothing half-made stays behind.
    if (d->workbook) {
        // Reached only when save() was not, since save() clears the pointer; a file it has written
        // is therefore left in place.
        workbook_close(d->workbook);
        QFile::remove(d->path);
    }
}

int XlsxWriter::addSheet(const QString &name) {
    // Spreadsheet programs refuse these characters, names over 31 characters, and names differing
    // only in case: after "Data", a sheet "DATA" is rejected. Checking before the library is
    // called leaves the workbook unchanged on a bad name.
    static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
    if (name.isEmpty() || name.size() > 31 || name.contains(bad) ||
        d->sheetNames.contains(name, Qt::CaseInsensitive))
        throw OfficeError(QStringLiteral("The sheet name \"%1\" is not valid for %2").arg(name, d->path));
    lxw_worksheet *sheet = workbook_add_worksheet(d->workbook, name.toUtf8().constData());
    if (!sheet)
        throw OfficeError(QStringLiteral("Cannot add the sheet \"%1\" to %2").arg(name, d->path));
    d->sheets << sheet;
    d->sheetNames << name;
    return d->sheets.size() - 1;
}

void XlsxWriter::setColumnWidth(int sheet, int column, double width) {
    // Covers the one column, as first and last are the same. A width belongs to no row, so row 0
    // is there for the error text alone.
    d->check(worksheet_set_column(d->sheet(sheet), column, column, width, nullptr), 0, column);
}

void XlsxWriter::writeString(int sheet, int row, int column, const QString &text,
                             const XlsxCellStyle &style) {
    d->check(
        worksheet_write_string(d->sheet(sheet), row, column, text.toUtf8().constData(), d->format(style)),
        row, column);
}

void XlsxWriter::writeNumber(int sheet, int row, int column, double value, const XlsxCellStyle &style) {
    // A number cell has no form for NaN or infinity, and the reader refuses them as well.
    if (!std::isfinite(value))
        throw OfficeError(QStringLiteral("Cell %1 of %2: the number is not finite")
                              .arg(xlsxCellName(row, column), d->path));
    d->check(worksheet_write_number(d->sheet(sheet), row, column, value, d->format(style)), row, column);
}

void XlsxWriter::writeBoolean(int sheet, int row, int column, bool value, const XlsxCellStyle &style) {
    d->check(worksheet_write_boolean(d->sheet(sheet), row, column, value ? 1 : 0, d->format(style)), row,
             column);
}

void XlsxWriter::writeDateTime(int sheet, int row, int column, const QDateTime &value,
                               const XlsxCellStyle &style) {
    XlsxCellStyle s = style;
    // The file stores a date as a plain number, and only its number format marks it as a date.
    // Without one the cell would show digits, and readSheet() would return a double.
    if (s.numberFormat.isEmpty())
        s.numberFormat = QStringLiteral("dd/mm/yyyy");
    // Rebuilding the value from its date and time parts drops its time zone, so the cell shows the
    // clock time the caller sees. Whole days are the integer part and the time of day is the
    // fraction: 18:00 is 0.75.
    const double serial = kSerialEpoch.msecsTo(QDateTime(value.date(), value.time())) / 86400000.0;
    d->check(worksheet_write_number(d->sheet(sheet), row, column, serial, d->format(s)), row, column);
}

void XlsxWriter::write(int sheet, int row, int column, const QVariant &value, const XlsxCellStyle &style) {
    // A null value writes nothing, not even the style, so a cell written earlier keeps its
    // content.
    if (value.isNull())
        return;
    switch (value.typeId()) {
        case QMetaType::Bool:
            writeBoolean(sheet, row, column, value.toBool(), style);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Number cells hold doubles, so integers beyond 2^53 can lose their last digits.
            writeNumber(sheet, row, column, value.toDouble(), style);
            break;
        case QMetaType::QDate:
            writeDateTime(sheet, row, column, QDateTime(value.toDate(), QTime(0, 0)), style);
            break;
        case QMetaType::QDateTime:
            writeDateTime(sheet, row, column, value.toDateTime(), style);
            break;
        default:
            writeString(sheet, row, column, value.toString(), style);
    }
}

void XlsxWriter::save() {
    if (!d->workbook)
        throw OfficeError(QStringLiteral("The workbook %1 is already saved").arg(d->path));
    // A workbook must have at least one sheet to be opened.
    if (d->sheets.isEmpty())
        addSheet(QStringLiteral("Sheet1"));
    lxw_error error = workbook_close(d->workbook);
    // workbook_close() frees the workbook even when it fails. The pointer is cleared before the
    // error is looked at, so that the destructor does not close it a second time.
    d->workbook = nullptr;
    if (error != LXW_NO_ERROR)
        throw OfficeError(QStringLiteral("Cannot write the workbook %1: %2").arg(d->path, lxwMessage(error)));
}

// ---- reading

namespace {

// The format's own bounds: a sheet has 1,048,576 rows of 16,384 columns (A to XFD).
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// What one sheet may unfold to in memory: row entries plus cells up to the last one of each row.
constexpr qint64 kMaxCells = qint64(1) << 21;
// The shared strings kept in memory: their number. The text the reader keeps in all (shared strings,
// sheet names, relation targets, number formats, and the text cells of the sheet read) is bounded by
// kMaxTextChars, each item kept counting kItemChars more for what holding it costs; one value as it is
// read by kMaxValueChars.
constexpr qint64 kMaxStrings = qint64(1) << 21;
constexpr qint64 kMaxTextChars = qint64(1) << 25;
// Makes empty items count as well: at 16 each, 2^21 of them use up the whole 2^25 of
// kMaxTextChars.
constexpr qint64 kItemChars = 16;
constexpr qint64 kMaxValueChars = qint64(4) << 20;
// Bounds the number formats and the cell styles separately, and is the highest style number a cell
// may name.
constexpr int kMaxStyles = 65536;
// Elements nested in one part: a real workbook's parts nest about a dozen deep.
constexpr int kMaxDepth = 64;
// Day numbers of 1 January 0001 and 31 December 9999: a date cell outside them reads as a number.
constexpr double kFirstSerial = -693593, kLastSerial = 2958465;

// The longest run of a part between two "<": a cell holds at most 32,767 characters, so no tag or text of
// a real workbook comes near it. The parser keeps a run whole in memory; a longer one is refused.
constexpr qint64 kMaxRun = qint64(4) << 20;

// The unpacked bytes of a part on their way to the parser, failing on a run beyond kMaxRun.
class RunGuard : public QIODevice {
public:
    // The device must be open before the parser can read from it. Unbuffered keeps QIODevice from
    // holding a second copy of the data.
    explicit RunGuard(ZipEntryReader &in) : in_(in) {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // The guard's own finding comes first; otherwise this passes on what the unpacking reported.
    QString failure() const { return failure_.isEmpty() ? in_.failure() : failure_; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        if (!failure_.isEmpty())
            return -1;
        const qint64 n = in_.read(data, maxSize);
        for (qint64 i = 0; i < n; ++i) {
            // The count lives in a member, so a run split over several reads is still measured
            // whole. After "<v>12" it stands at 4, and the next "<" sets it back to 0.
            run_ = data[i] == '<' ? 0 : run_ + 1;
            if (run_ > kMaxRun) {
                failure_ = QStringLiteral("it holds more than %1 bytes without markup").arg(kMaxRun);
                setErrorString(failure_);
                return -1;
            }
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    ZipEntryReader &in_;
    qint64 run_ = 0;
    QString failure_;
};

// The text the reader keeps, against kMaxTextChars.
class TextBudget {
public:
    // readSheet() starts from the amount the constructor had reached, so the shared text and the
    // sheet's own text count against one limit.
    explicit TextBudget(qint64 used = 0) : used_(used) {}
    void keep(qint64 chars) {
        used_ += chars + kItemChars;
        if (used_ > kMaxTextChars)
            throw OfficeError(QStringLiteral("the workbook holds more text than can be read (at most %1 "
                                             "characters)")
                                  .arg(kMaxTextChars));
    }
    qint64 used() const { return used_; }

private:
    qint64 used_;
};

// One part of the workbook, parsed as it is unpacked: memory stays bounded by the cells kept, not by the
// part's size. A part that declares a document type is refused (a workbook never has one, and its
// entities could expand without end), and so is one that nests its elements deeper than kMaxDepth (the
// parser keeps every open element). Every token is read through next(), which keeps the depth.
class Part {
public:
    // The parser reads from the guard and the guard from the entry, so the members must be
    // declared in that order: each is built after the one it uses and destroyed before it.
    Part(const ZipReader &zip, const QString &entry, QString what)
        : in_(zip.open(entry)), guard_(*in_), what_(std::move(what)) {
        xml_.setDevice(&guard_);
    }
    bool atEnd() const { return xml_.atEnd(); }
    QXmlStreamReader::TokenType next() {
        const QXmlStreamReader::TokenType t = xml_.readNext();
        if (t == QXmlStreamReader::DTD)
            throw OfficeError(QStringLiteral("%1 declares a document type").arg(what_));
        // The element just opened is counted before the test, so the 64th level is accepted and
        // the 65th refused.
        if (t == QXmlStreamReader::StartElement && ++depth_ > kMaxDepth)
            throw OfficeError(
                QStringLiteral("%1 nests its elements more than %2 deep").arg(what_).arg(kMaxDepth));
        if (t == QXmlStreamReader::EndElement)
            --depth_;
        return t;
    }
    // The text of the element the reader stands on, its children's included; ends on its end element.
    QString text() {
        QString out;
        // The element's own end tag is what takes depth_ below its starting value. Standing on a
        // <v> at depth 5, a child goes to 6 and back to 5, and </v> gives 4 and ends the loop. The
        // size is tested before appending, so the result never passes the limit.
        for (const int until = depth_; depth_ >= until && !atEnd();) {
            if (next() != QXmlStreamReader::Characters)
                continue;
            if (out.size() + xml_.text().size() > kMaxValueChars)
                throw OfficeError(QStringLiteral("%1 holds a value of more than %2 characters")
                                      .arg(what_)
                                      .arg(kMaxValueChars));
            out += xml_.text();
        }
        check();
        return out;
    }
    // Passes over the element the reader stands on, to its end element.
    void skip() {
        for (const int until = depth_; depth_ >= until && !atEnd();) next();
        check();
    }
    // The next start element, false at the end of the part.
    bool nextStart() {
        // atEnd() is true after an error as well, so check() has to tell a finished part from a
        // broken one.
        while (!atEnd())
            if (next() == QXmlStreamReader::StartElement)
                return true;
        check();
        return false;
    }
    QXmlStreamReader &xml() { return xml_; }
    QStringView name() const { return xml_.name(); }
    QString attribute(QLatin1String name) const { return xml_.attributes().value(name).toString(); }
    // Goes from cause to effect: a failed unpacking or an overlong run also leaves the parser with
    // broken XML, and its message would hide the real reason. Loops that stop at atEnd() need this
    // call before their result is used.
    void check() const {
        if (!in_->failure().isEmpty())
            throw OfficeError(in_->failure());
        if (!guard_.failure().isEmpty())
            throw OfficeError(QStringLiteral("%1 is damaged: %2").arg(what_, guard_.failure()));
        if (xml_.hasError())
            throw OfficeError(QStringLiteral("%1 is not well-formed XML: %2 (line %3)")
                                  .arg(what_, xml_.errorString())
                                  .arg(xml_.lineNumber()));
    }

private:
    std::unique_ptr<ZipEntryReader> in_;
    RunGuard guard_;
    QXmlStreamReader xml_;
    QString what_;
    int depth_ = 0;
};

// A string item is <t> or runs <r><t>; phonetic runs <rPh> are not part of the value. The reader stands
// on the item's start element and ends on its end element.
QString stringItem(Part &p) {
    QString out;
    QXmlStreamReader &x = p.xml();
    // Counts only the elements opened in this loop, because text() and skip() consume their own
    // end tags. Two runs <r><t>ab</t></r><r><t>cd</t></r> give "abcd", and the item's end tag
    // brings the count to 0.
    int depth = 1;
    while (depth > 0 && !x.atEnd()) {
        const QXmlStreamReader::TokenType t = p.next();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("t")) {
                out += p.text();
                if (out.size() > kMaxValueChars)
                    throw OfficeError(
                        QStringLiteral("a text holds more than %1 characters").arg(kMaxValueChars));
            } else if (x.name() == QLatin1String("rPh")) {
                p.skip();
            } else {
                ++depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    p.check();
    return out;
}

// A whole number of digits only, within [low, high]; false for anything else.
bool boundedNumber(QStringView digits, int low, int high, int &out) {
    // Nine digits at most fit an int, so the conversion at the end cannot overflow. Signs, blanks
    // and digits of other scripts are refused, leading zeros are not, and out keeps its old value
    // on failure.
    if (digits.isEmpty() || digits.size() > 9)
        return false;
    qint64 n = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        n = n * 10 + (c.unicode() - '0');
    }
    if (n < low || n > high)
        return false;
    out = int(n);
    return true;
}

// "A1" .. "XFD1048576" into 0-based row and column.
bool parseCellRef(const QString &ref, int &row, int &column) {
    int i = 0, c = 0;
    // Reads up to four letters so that a fourth one is noticed and refused below. Letters count A
    // = 1 to Z = 26: "AB" is 1 * 26 + 2 = 28, column 27 from zero, and "XFD" is 24 * 676 + 6 * 26
    // + 4 = 16384, the last one allowed. The outputs are set only when the whole reference is
    // good.
    while (i < ref.size() && i < 4 && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || i > 3 || c > kMaxColumns)
        return false;
    int r = 0;
    if (!boundedNumber(QStringView(ref).mid(i), 1, kMaxRows, r))
        return false;
    row = r - 1;
    column = c - 1;
    return true;
}

bool isDateFormat(int id, const QString &code) {
    // These numbers are built-in date and time formats, which a styles part may use without
    // spelling out their codes.
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    if (code.isEmpty())
        return false;
    QString plain = code;
    // Quoted text, bracketed sections and escaped characters go first, since their letters are no
    // date fields: the "d" in [Red]0.00 "days" would otherwise make it a date. An "m" counts only
    // after an hour or before seconds, as in hh:mm or mm:ss.
    plain.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    return plain.contains(QRegularExpression(QStringLiteral("[dDyY]|[hH].*[mM]|[mM].*[sS]")));
}

}  // namespace

XlsxReader::XlsxReader(const QString &path) : path_(path) {
    try {
        ZipReader zip(path);
        TextBudget text;
        // Relation id to part path, filled before the workbook part is read because its sheets
        // refer to these ids.
        QHash<QString, QString> targets;
        if (zip.contains(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
            Part rels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"),
                      QStringLiteral("The relations part"));
            while (rels.nextStart()) {
                if (rels.name() != QLatin1String("Relationship"))
                    continue;
                QString target = rels.attribute(QLatin1String("Target"));
                // A target with a leading slash counts from the package root, others from xl/:
                // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" name the same part. Zip
                // entry names carry no leading slash.
                if (target.startsWith('/'))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                text.keep(target.size());
                targets.insert(rels.attribute(QLatin1String("Id")), target);
            }
        }
        {
            Part workbook(zip, QStringLiteral("xl/workbook.xml"), QStringLiteral("The workbook part"));
            int n = 0;
            while (workbook.nextStart()) {
                if (workbook.name() != QLatin1String("sheet"))
                    continue;
                ++n;
                sheetNames_ << workbook.attribute(QLatin1String("name"));
                text.keep(sheetNames_.last().size());
                QString rid;
                // The prefix of the relation id is the file's own choice, so only the ending is
                // compared; the sheetId attribute has no colon and does not match.
                for (const QXmlStreamAttribute &a : workbook.xml().attributes())
                    if (a.qualifiedName().endsWith(QLatin1String(":id")))
                        rid = a.value().toString();
                // A sheet without a known relation falls back to the usual name by position: the
                // third becomes xl/worksheets/sheet3.xml. Names and paths grow together, so one
                // index serves both.
                sheetPaths_ << targets.value(rid, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
            }
        }
        if (zip.contains(QStringLiteral("xl/sharedStrings.xml"))) {
            Part sst(zip, QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("The shared strings"));
            while (sst.nextStart()) {
                if (sst.name() != QLatin1String("si"))
                    continue;
                // Cells refer to these strings by position, so an empty item must be kept too, or
                // the later ones would shift.
                sharedStrings_ << stringItem(sst);
                text.keep(sharedStrings_.last().size());
                if (sharedStrings_.size() > kMaxStrings)
                    throw OfficeError(
                        QStringLiteral("The shared strings hold more items than can be read (at "
                                       "most %1)")
                            .arg(kMaxStrings));
            }
        }
        if (zip.contains(QStringLiteral("xl/styles.xml"))) {
            Part styles(zip, QStringLiteral("xl/styles.xml"), QStringLiteral("The styles part"));
            QHash<int, QString> codes;
            QList<int> formats;  // of each cell style, in order
            // <xf> elements also occur in other lists of the part, but a cell's style number
            // counts only those inside cellXfs.
            bool inCellXfs = false;
            QXmlStreamReader &x = styles.xml();
            while (!styles.atEnd()) {
                const QXmlStreamReader::TokenType t = styles.next();
                if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs"))
                    inCellXfs = false;
                if (t != QXmlStreamReader::StartElement)
                    continue;
                if (x.name() == QLatin1String("numFmt")) {
                    if (codes.size() >= kMaxStyles)
                        throw OfficeError(QStringLiteral("The styles part holds too many number formats"));
                    const QString code = x.attributes().value(QLatin1String("formatCode")).toString();
                    text.keep(code.size());
                    codes.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(), code);
                } else if (x.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    if (formats.size() >= kMaxStyles)
                        throw OfficeError(QStringLiteral("The styles part holds too many cell styles"));
                    formats << x.attributes().value(QLatin1String("numFmtId")).toInt();
                    styles.skip();  // an xf's children are no further styles
                }
            }
            styles.check();
            // Resolved after the whole part is read, so the order of formats and styles in it does
            // not matter. The result has one entry for each cell style, at the position a cell's
            // "s" attribute names.
            for (int id : formats) dateStyles_ << isDateFormat(id, codes.value(id));
        }
        keptText_ = text.used();
    } catch (const OfficeError &e) {
        throw OfficeError(QStringLiteral("Cannot read the workbook %1: %2").arg(path, e.message()));
    }
}

XlsxReader::~XlsxReader() = default;

QStringList XlsxReader::sheetNames() const {
    return sheetNames_;
}

QList<QList<QVariant>> XlsxReader::readSheet(const QString &name) const {
    // The name must match exactly, upper and lower case included; with equal names the first sheet
    // is taken.
    const int index = sheetNames_.indexOf(name);
    if (index < 0)
        throw OfficeError(QStringLiteral("The workbook %1 has no sheet \"%2\"").arg(path_, name));
    return readSheet(index);
}

QList<QList<QVariant>> XlsxReader::readSheet(int index) const {
    if (index < 0 || index >= sheetPaths_.size())
        throw OfficeError(QStringLiteral("The workbook %1 has no sheet %2").arg(path_).arg(index));
    QList<QList<QVariant>> rows;
    try {
        // The file is opened anew for each sheet, so it must still be at its path after the
        // constructor has finished.
        ZipReader zip(path_);
        Part sheet(zip, sheetPaths_[index], QStringLiteral("The sheet"));
        TextBudget text(keptText_);  // the workbook's own text is held while the sheet is
        qint64 cells = 0;            // row entries and cells unfolded so far
        // Called before the lists grow, so an excessive sheet is refused before its memory is
        // claimed. A lone value in C5 costs 5 row entries and 3 cells, 8 in all.
        const auto unfold = [&cells](qint64 more) {
            cells += more;
            if (cells > kMaxCells)
                throw OfficeError(QStringLiteral("the sheet holds more cells than can be read (at most %1)")
                                      .arg(kMaxCells));
        };
        bool inData = false;
        // nextRow is the number of the last row counted from 1, which is also the next row's index
        // from 0. After a row numbered 5, a row without a number becomes row 6, index 5.
        int rowIndex = -1, nextRow = 0, nextColumn = 0;
        QXmlStreamReader &x = sheet.xml();
        while (!sheet.atEnd()) {
            const QXmlStreamReader::TokenType t = sheet.next();
            if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("sheetData"))
                inData = false;
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == QLatin1String("sheetData")) {
                inData = true;
                continue;
            }
            if (!inData)
                continue;
            if (x.name() == QLatin1String("row")) {
                const QStringView r = x.attributes().value(QLatin1String("r"));
                int number = nextRow + 1;
                if (!r.isNull() && !boundedNumber(r, 1, kMaxRows, number))
                    throw OfficeError(QStringLiteral("bad row number %1").arg(r.toString()));
                // Only a row without a number of its own can get here too large, when it follows
                // the last row the format allows.
                if (number > kMaxRows)
                    throw OfficeError(QStringLiteral("more than %1 rows").arg(kMaxRows));
                rowIndex = number - 1;
                nextRow = number;
                nextColumn = 0;
                continue;
            }
            if (x.name() != QLatin1String("c"))
                continue;
            if (rowIndex < 0)
                throw OfficeError(QStringLiteral("a cell stands outside any row"));
            // Position by order of appearance, for cells without a reference. A reference replaces
            // both values, the row included.
            int row = rowIndex, column = nextColumn;
            const QString ref = x.attributes().value(QLatin1String("r")).toString();
            if (!ref.isEmpty() && !parseCellRef(ref, row, column))
                throw OfficeError(QStringLiteral("bad cell reference %1").arg(ref));
            // parseCellRef() has its own bound, so this catches a cell without a reference after
            // column XFD.
            if (column >= kMaxColumns)
                throw OfficeError(
                    QStringLiteral("row %1 holds more than %2 columns").arg(row + 1).arg(kMaxColumns));
            nextColumn = column + 1;
            const QString type = x.attributes().value(QLatin1String("t")).toString();
            const QStringView styleText = x.attributes().value(QLatin1String("s"));
            int style = -1;
            // A bad style number is no reason to refuse the sheet: the cell just counts as having
            // no style.
            if (!styleText.isEmpty() && !boundedNumber(styleText, 0, kMaxStyles, style))
                style = -1;
            QString v;
            QString inlineText;
            // the cell's children: <v>, <is>, <f> (formula text, not a value)
            for (int depth = 1; depth > 0 && !x.atEnd();) {
                const QXmlStreamReader::TokenType ct = sheet.next();
                if (ct == QXmlStreamReader::StartElement) {
                    if (x.name() == QLatin1String("v")) {
                        v = sheet.text();
                    } else if (x.name() == QLatin1String("is")) {
                        inlineText = stringItem(sheet);
                    } else {
                        // Skipping the formula leaves <v>, the result stored with it, as the
                        // cell's value. Each branch consumes its element's end tag, so the only
                        // end tag left for the loop is that of the cell.
                        sheet.skip();
                    }
                } else if (ct == QXmlStreamReader::EndElement) {
                    --depth;
                }
            }
            // A cell cut short ends the loop above as well; this throws before its partial value
            // is used.
            sheet.check();
            const QString where = xlsxCellName(row, column);
            QVariant value;
            if (type == QLatin1String("s")) {
                // Stays -1 when the cell has no <v>, and the value then remains null. Shared
                // strings are not charged to the text budget again, since keptText_ already
                // includes them.
                int i = -1;
                if (!v.isEmpty() && (!boundedNumber(v, 0, int(kMaxStrings), i) || i >= sharedStrings_.size()))
                    throw OfficeError(QStringLiteral("cell %1 names a missing shared string").arg(where));
                if (i >= 0)
                    value = sharedStrings_[i];
            } else if (type == QLatin1String("inlineStr")) {
                text.keep(inlineText.size());
                // Stored as read, with the text runs already joined by stringItem().
                value = inlineText;
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                // Covers formula results that are text, and error values, which come back as their
                // text, such as #DIV/0!.
                text.keep(v.size());
                value = v;
            } else if (type == QLatin1String("b")) {
                value = v == QLatin1String("1");
            } else if (type == QLatin1String("d")) {
                if (!v.isEmpty()) {
                    const QDateTime when = QDateTime::fromString(v, Qt::ISODate);
                    // A date that does not parse is returned as its text, and only then is it
                    // charged to the text budget.
                    if (!when.isValid())
                        text.keep(v.size());
                    value = when.isValid() ? QVariant(when) : QVariant(v);
                }
            } else if (!v.isEmpty()) {
                bool ok = false;
                const double number = v.toDouble(&ok);
                if (!ok || !std::isfinite(number))
                    throw OfficeError(QStringLiteral("cell %1 holds no number: %2").arg(where, v.left(40)));
                // Outside the range of dates the number itself is returned, so a huge value with a
                // date style cannot overflow the milliseconds. Inside it, the fraction becomes the
                // time of day, rounded to a whole millisecond: 0.25 * 86400000 is 21600000 ms, six
                // hours.
                if (style >= 0 && style < dateStyles_.size() && dateStyles_[style] &&
                    number >= kFirstSerial && number <= kLastSerial)
                    value = kSerialEpoch.addMSecs(qRound64(number * 86400000.0));
                else
                    value = number;
            }
            // Cells with a style but no value end here, so formatted empty areas do not lengthen
            // the result.
            if (value.isNull())
                continue;
            // Rows and lines grow only as far as a value needs. Rows left out in between are empty
            // lists, gaps within a line are null values, and lines can differ in length, so
            // callers must check the size before indexing. A cell given twice keeps its last
            // value.
            if (rows.size() <= row) {
                unfold(row + 1 - rows.size());
                rows.resize(row + 1);
            }
            QList<QVariant> &line = rows[row];
            if (line.size() <= column) {
                unfold(column + 1 - line.size());
                line.resize(column + 1);
            }
            line[column] = value;
        }
        sheet.check();
    } catch (const OfficeError &e) {
        throw OfficeError(
            QStringLiteral("Cannot read sheet \"%1\" of %2: %3").arg(sheetNames_[index], path_, e.message()));
    }
    return rows;
}
