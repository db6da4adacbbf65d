#include "platform/office/Xlsx.h"

#include "platform/office/Zip.h"

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstring>

namespace {

QString lxwMessage(lxw_error error) {
    return QString::fromUtf8(lxw_strerror(error));
}

const QDateTime kSerialEpoch(QDate(1899, 12, 30), QTime(0, 0));

}  // namespace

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

struct XlsxWriter::Impl {
    QString path;
    lxw_workbook *workbook = nullptr;
    QList<lxw_worksheet *> sheets;
    QHash<QString, lxw_format *> formats;
    QStringList sheetNames;

    lxw_format *format(const XlsxCellStyle &style) {
        if (!style.bold && !style.italic && style.numberFormat.isEmpty() && style.align == 0)
            return nullptr;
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

    void check(lxw_error error, int row, int column) const {
        if (error != LXW_NO_ERROR)
            throw OfficeError(QStringLiteral("Cannot write cell %1 of %2: %3")
                                  .arg(xlsxCellName(row, column), path, lxwMessage(error)));
    }
};

XlsxWriter::XlsxWriter(const QString &path) : d(std::make_unique<Impl>()) {
    d->path = path;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    d->workbook = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!d->workbook)
        throw OfficeError(QStringLiteral("Cannot create the workbook %1").arg(path));
}

XlsxWriter::~XlsxWriter() {
    // libxlsxwriter only frees a workbook by writing it; an unsaved one is written to a path we then
    // remove, so nothing half-made stays behind.
    if (d->workbook) {
        workbook_close(d->workbook);
        QFile::remove(d->path);
    }
}

int XlsxWriter::addSheet(const QString &name) {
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
    d->check(worksheet_set_column(d->sheet(sheet), column, column, width, nullptr), 0, column);
}

void XlsxWriter::writeString(int sheet, int row, int column, const QString &text,
                             const XlsxCellStyle &style) {
    d->check(
        worksheet_write_string(d->sheet(sheet), row, column, text.toUtf8().constData(), d->format(style)),
        row, column);
}

void XlsxWriter::writeNumber(int sheet, int row, int column, double value, const XlsxCellStyle &style) {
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
    if (s.numberFormat.isEmpty())
        s.numberFormat = QStringLiteral("dd/mm/yyyy");
    const double serial = kSerialEpoch.msecsTo(QDateTime(value.date(), value.time())) / 86400000.0;
    d->check(worksheet_write_number(d->sheet(sheet), row, column, serial, d->format(s)), row, column);
}

void XlsxWriter::write(int sheet, int row, int column, const QVariant &value, const XlsxCellStyle &style) {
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
    if (d->sheets.isEmpty())
        addSheet(QStringLiteral("Sheet1"));
    lxw_error error = workbook_close(d->workbook);
    d->workbook = nullptr;
    if (error != LXW_NO_ERROR)
        throw OfficeError(QStringLiteral("Cannot write the workbook %1: %2").arg(d->path, lxwMessage(error)));
}

// ---- reading

namespace {

pugi::xml_document parseXml(const QByteArray &data, const QString &what) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(data.constData(), data.size());
    if (!result)
        throw OfficeError(QStringLiteral("%1 is not well-formed XML: %2")
                              .arg(what, QString::fromUtf8(result.description())));
    return doc;
}

// Child by local name, ignoring any namespace prefix.
bool isNamed(const pugi::xml_node &node, const char *local) {
    const char *name = node.name();
    const char *colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

pugi::xml_node child(const pugi::xml_node &parent, const char *local) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        if (isNamed(n, local))
            return n;
    return {};
}

QString textOf(const pugi::xml_node &node) {
    // A string item is <t> or runs <r><t>; phonetic runs <rPh> are not part of the value.
    QString out;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (isNamed(n, "t"))
            out += QString::fromUtf8(n.text().get());
        else if (isNamed(n, "r"))
            out += textOf(n);
    }
    return out;
}

bool parseCellRef(const QString &ref, int &row, int &column) {
    int i = 0;
    column = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    row = ref.mid(i).toInt(&ok) - 1;
    column -= 1;
    return ok && row >= 0;
}

bool isDateFormat(int id, const QString &code) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    if (code.isEmpty())
        return false;
    QString plain = code;
    plain.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    return plain.contains(QRegularExpression(QStringLiteral("[dDyY]|[hH].*[mM]|[mM].*[sS]")));
}

}  // namespace

XlsxReader::XlsxReader(const QString &path) : path_(path) {
    try {
        ZipReader zip(path);
        const auto workbook =
            parseXml(zip.read(QStringLiteral("xl/workbook.xml")), QStringLiteral("The workbook part"));
        QHash<QString, QString> targets;
        if (zip.contains(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
            const auto rels = parseXml(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")),
                                       QStringLiteral("The relations part"));
            for (pugi::xml_node r = child(rels, "Relationships").first_child(); r; r = r.next_sibling()) {
                QString target = QString::fromUtf8(r.attribute("Target").value());
                if (target.startsWith('/'))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                targets.insert(QString::fromUtf8(r.attribute("Id").value()), target);
            }
        }
        const pugi::xml_node sheets = child(child(workbook, "workbook"), "sheets");
        int n = 0;
        for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
            ++n;
            sheetNames_ << QString::fromUtf8(s.attribute("name").value());
            QString rid;
            for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute())
                if (QByteArray(a.name()).endsWith(":id"))
                    rid = QString::fromUtf8(a.value());
            sheetPaths_ << targets.value(rid, QStringLiteral("xl/worksheets/sheet%1.xml").arg(n));
        }
        if (zip.contains(QStringLiteral("xl/sharedStrings.xml"))) {
            const auto sst = parseXml(zip.read(QStringLiteral("xl/sharedStrings.xml")),
                                      QStringLiteral("The shared strings"));
            for (pugi::xml_node si = child(sst, "sst").first_child(); si; si = si.next_sibling())
                if (isNamed(si, "si"))
                    sharedStrings_ << textOf(si);
        }
        if (zip.contains(QStringLiteral("xl/styles.xml"))) {
            const auto styles =
                parseXml(zip.read(QStringLiteral("xl/styles.xml")), QStringLiteral("The styles part"));
            const pugi::xml_node root = child(styles, "styleSheet");
            QHash<int, QString> codes;
            for (pugi::xml_node f = child(root, "numFmts").first_child(); f; f = f.next_sibling())
                codes.insert(f.attribute("numFmtId").as_int(),
                             QString::fromUtf8(f.attribute("formatCode").value()));
            for (pugi::xml_node xf = child(root, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
                const int id = xf.attribute("numFmtId").as_int();
                dateStyles_ << isDateFormat(id, codes.value(id));
            }
        }
    } catch (const OfficeError &e) {
        throw OfficeError(QStringLiteral("Cannot read the workbook %1: %2").arg(path, e.message()));
    }
}

XlsxReader::~XlsxReader() = default;

QStringList XlsxReader::sheetNames() const {
    return sheetNames_;
}

QByteArray XlsxReader::readEntry(const QString &entry) const {
    ZipReader zip(path_);
    return zip.read(entry);
}

QList<QList<QVariant>> XlsxReader::readSheet(const QString &name) const {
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
        const auto doc =
            parseXml(readEntry(sheetPaths_[index]), QStringLiteral("Sheet \"%1\"").arg(sheetNames_[index]));
        const pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
        int nextRow = 0;
        for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
            if (!isNamed(r, "row"))
                continue;
            int rowIndex = r.attribute("r") ? r.attribute("r").as_int() - 1 : nextRow;
            nextRow = rowIndex + 1;
            int nextColumn = 0;
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (!isNamed(c, "c"))
                    continue;
                int row = rowIndex, column = nextColumn;
                if (c.attribute("r") &&
                    !parseCellRef(QString::fromUtf8(c.attribute("r").value()), row, column))
                    throw OfficeError(QStringLiteral("bad cell reference %1")
                                          .arg(QString::fromUtf8(c.attribute("r").value())));
                nextColumn = column + 1;
                const QString type = QString::fromUtf8(c.attribute("t").value());
                const QString v = QString::fromUtf8(child(c, "v").text().get());
                QVariant value;
                if (type == QLatin1String("s")) {
                    const int i = v.toInt();
                    if (i < 0 || i >= sharedStrings_.size())
                        throw OfficeError(QStringLiteral("cell %1 names a missing shared string")
                                              .arg(xlsxCellName(row, column)));
                    value = sharedStrings_[i];
                } else if (type == QLatin1String("inlineStr")) {
                    value = textOf(child(c, "is"));
                } else if (type == QLatin1String("str")) {
                    value = v;
                } else if (type == QLatin1String("b")) {
                    value = v == QLatin1String("1");
                } else if (type == QLatin1String("e")) {
                    value = v;
                } else if (!v.isEmpty()) {
                    const double number = v.toDouble();
                    const int style = c.attribute("s").as_int();
                    if (style >= 0 && style < dateStyles_.size() && dateStyles_[style])
                        value = kSerialEpoch.addMSecs(qRound64(number * 86400000.0));
                    else
                        value = number;
                }
                if (value.isNull())
                    continue;
                while (rows.size() <= row) rows.append(QList<QVariant>());
                QList<QVariant> &cells = rows[row];
                while (cells.size() <= column) cells.append(QVariant());
                cells[column] = value;
            }
        }
    } catch (const OfficeError &e) {
        throw OfficeError(
            QStringLiteral("Cannot read sheet \"%1\" of %2: %3").arg(sheetNames_[index], path_, e.message()));
    }
    return rows;
}
