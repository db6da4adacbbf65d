// Reading and writing the XML template format (.rtm files).
#include "platform/report/Report.h"
#include "platform/report/ReportNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <pugixml.hpp>

#include <cstring>

namespace {

// The writer stamps this number on templates and the reader accepts 1 up to it. Raising it keeps
// older templates readable, while a program with the lower number refuses the new ones.
constexpr int kTemplateVersion = 1;

// One entry of a name table: the word used in the XML and the enum value behind it, held as int so
// that tables for different enums share one type and the same lookups.
struct Names {
    const char *text;
    int value;
};

// These words are the element names of components: writeComponents writes them as tags and
// readComponents looks the tags up here. They are part of the file format, so changing one makes
// templates saved with it fail as an unknown component.
const Names kComponentNames[] = {
    {"label", int(ComponentKind::Label)},         {"dbtext", int(ComponentKind::DBText)},
    {"memo", int(ComponentKind::Memo)},           {"dbmemo", int(ComponentKind::DBMemo)},
    {"richtext", int(ComponentKind::RichText)},   {"dbrichtext", int(ComponentKind::DBRichText)},
    {"calc", int(ComponentKind::Calc)},           {"sysvar", int(ComponentKind::SystemVariable)},
    {"image", int(ComponentKind::Image)},         {"dbimage", int(ComponentKind::DBImage)},
    {"line", int(ComponentKind::Line)},           {"shape", int(ComponentKind::Shape)},
    {"region", int(ComponentKind::Region)},       {"subreport", int(ComponentKind::SubReport)},
    {"crosstab", int(ComponentKind::CrossTab)},   {"barcode", int(ComponentKind::Barcode)},
    {"dbbarcode", int(ComponentKind::DBBarcode)},
};
// Group headers and footers have no entry, as they are stored as header and footer elements inside
// their group. The switch in readReport needs a case for every kind listed here.
const Names kBandNames[] = {
    {"title", int(BandKind::Title)},
    {"pageheader", int(BandKind::PageHeader)},
    {"columnheader", int(BandKind::ColumnHeader)},
    {"detail", int(BandKind::Detail)},
    {"summary", int(BandKind::Summary)},
    {"pagefooter", int(BandKind::PageFooter)},
};
const Names kCalcNames[] = {{"sum", int(CalcKind::Sum)},     {"count", int(CalcKind::Count)},
                            {"min", int(CalcKind::Min)},     {"max", int(CalcKind::Max)},
                            {"avg", int(CalcKind::Average)}, {"variable", int(CalcKind::Variable)}};
const Names kVariableNames[] = {{"pageno", int(SystemVariableKind::PageNo)},
                                {"pagecount", int(SystemVariableKind::PageCount)},
                                {"pagenodesc", int(SystemVariableKind::PageNoDesc)},
                                {"pagesetdesc", int(SystemVariableKind::PageSetDesc)},
                                {"date", int(SystemVariableKind::Date)},
                                {"time", int(SystemVariableKind::Time)},
                                {"datetime", int(SystemVariableKind::DateTime)},
                                {"printdatetime", int(SystemVariableKind::PrintDateTime)}};
const Names kShapeNames[] = {{"rect", int(ShapeKind::Rectangle)},
                             {"roundrect", int(ShapeKind::RoundRect)},
                             {"ellipse", int(ShapeKind::Ellipse)}};
const Names kSubReportNames[] = {{"child", int(SubReportKind::Child)},
                                 {"section", int(SubReportKind::Section)}};
const Names kSearchNames[] = {{"equal", int(SearchOperator::Equal)},
                              {"notequal", int(SearchOperator::NotEqual)},
                              {"less", int(SearchOperator::Less)},
                              {"lessorequal", int(SearchOperator::LessOrEqual)},
                              {"greater", int(SearchOperator::Greater)},
                              {"greaterorequal", int(SearchOperator::GreaterOrEqual)},
                              {"beginswith", int(SearchOperator::BeginsWith)},
                              {"contains", int(SearchOperator::Contains)},
                              {"between", int(SearchOperator::Between)}};
// The reader assumes auto when the attribute is absent, and the writer leaves it out for that
// reason.
const Names kResetNames[] = {{"auto", int(CalcReset::Auto)},
                             {"report", int(CalcReset::Report)},
                             {"page", int(CalcReset::Page)},
                             {"group", int(CalcReset::Group)}};

// Splits on semicolons, drops empty parts and trims the rest: "id; line;" gives "id" and "line".
// writeReport joins the names with the same separator.
QStringList fieldList(const QString &text) {
    QStringList out;
    for (const QString &f : text.split(';', Qt::SkipEmptyParts)) out << f.trimmed();
    return out;
}

// Linear search by value, the reverse of valueOf. A value that is not in the table gives an empty
// string, not null, so the result can go straight to pugixml.
template <size_t N>
const char *nameOf(const Names (&table)[N], int value) {
    for (const Names &n : table)
        if (n.value == value)
            return n.text;
    return "";
}

// Exact, case-sensitive match. Not found is -1 and callers test for a negative result, so an enum
// kept in these tables must not use negative values.
template <size_t N>
int valueOf(const Names (&table)[N], const char *text) {
    for (const Names &n : table)
        if (std::strcmp(n.text, text) == 0)
            return n.value;
    return -1;
}

}  // namespace

namespace {

// The tables differ in length and therefore in type; a pointer with a count lets tableOf return
// any of them.
template <size_t N>
std::pair<const Names *, size_t> span(const Names (&table)[N]) {
    return {table, N};
}

std::pair<const Names *, size_t> tableOf(ReportNameList list) {
    switch (list) {
        case ReportNameList::Components:
            return span(kComponentNames);
        case ReportNameList::Calcs:
            return span(kCalcNames);
        case ReportNameList::Resets:
            return span(kResetNames);
        case ReportNameList::Variables:
            return span(kVariableNames);
        case ReportNameList::Shapes:
            return span(kShapeNames);
        case ReportNameList::SubReports:
            return span(kSubReportNames);
        case ReportNameList::SearchOperators:
            return span(kSearchNames);
    }
    // Reached only by a value outside the enum. The size of 0 makes the loops of the callers run
    // zero times.
    return {nullptr, 0};
}

}  // namespace

QStringList reportNames(ReportNameList list) {
    const auto [table, size] = tableOf(list);
    QStringList out;
    for (size_t i = 0; i < size; ++i) out << QString::fromLatin1(table[i].text);
    return out;
}

// An unknown value gives a null string, where nameOf gives an empty C string.
QString reportNameOf(ReportNameList list, int value) {
    const auto [table, size] = tableOf(list);
    for (size_t i = 0; i < size; ++i)
        if (table[i].value == value)
            return QString::fromLatin1(table[i].text);
    return {};
}

// Looks the name up as the file spells it, case included: "Sum" is not found, "sum" is. Not found
// is nullopt here, not the -1 of valueOf.
std::optional<int> reportValueOf(ReportNameList list, const QString &name) {
    const auto [table, size] = tableOf(list);
    for (size_t i = 0; i < size; ++i)
        if (name == QLatin1String(table[i].text))
            return table[i].value;
    return std::nullopt;
}

// Reads one template document; every failure names the source and the line.
class ReportTemplateReader {
public:
    ReportTemplateReader(const QByteArray &xml, QString source, Report::Check check)
        : xml_(xml), source_(std::move(source)), check_(check) {}

    // Parses the whole document, then checks the root element and the version, and only then
    // changes the report. Damaged XML, another kind of file or an unsupported version thus leaves
    // the report as it was.
    void read(Report &report) {
        pugi::xml_document doc;
        const pugi::xml_parse_result result = doc.load_buffer(xml_.constData(), xml_.size());
        if (!result)
            throw ReportError(QStringLiteral("The report template %1 is damaged: %2 at line %3")
                                  .arg(source_, QString::fromUtf8(result.description()))
                                  .arg(lineOf(result.offset)));
        const pugi::xml_node root = doc.child("report");
        if (!root)
            throw ReportError(QStringLiteral("The file %1 is not a report template").arg(source_));
        // A missing or non-numeric version reads as 0 and is refused like one that is too high.
        // The message quotes the attribute's own text.
        const int version = root.attribute("version").as_int(0);
        if (version < 1 || version > kTemplateVersion)
            throw ReportError(
                QStringLiteral("The report template %1 has version %2, which this program cannot read")
                    .arg(source_, QString::fromUtf8(root.attribute("version").value())));
        report.clear();
        readReport(root, report);
    }

private:
    int lineOf(ptrdiff_t offset) const {
        return 1 + int(std::count(xml_.constData(), xml_.constData() + qMin<ptrdiff_t>(offset, xml_.size()),
                                  '\n'));
    }
    int lineOf(const pugi::xml_node &node) const { return lineOf(node.offset_debug()); }

    // Being noreturn, it lets flag end without a return value and lets readComponent use the
    // alignment after its if chains.
    [[noreturn]] void fail(const pugi::xml_node &node, const QString &what) const {
        throw ReportError(QStringLiteral("The report template %1 is damaged: %2 at line %3")
                              .arg(source_, what)
                              .arg(lineOf(node)));
    }

    // The default stands in for a missing attribute only. One that is present but empty gives an
    // empty string, even where a default is passed.
    QString str(const pugi::xml_node &n, const char *attr, const QString &def = {}) const {
        const pugi::xml_attribute a = n.attribute(attr);
        return a ? QString::fromUtf8(a.value()) : def;
    }
    double num(const pugi::xml_node &n, const char *attr, double def) const {
        const pugi::xml_attribute a = n.attribute(attr);
        if (!a)
            return def;
        bool ok = false;
        const double v = QString::fromUtf8(a.value()).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(n, QStringLiteral("%1=\"%2\" is not a number")
                        .arg(QString::fromUtf8(attr), QString::fromUtf8(a.value())));
        return v;
    }
    // Fails on "1.5" and on a number too large for int, such as 3000000000, rather than cutting it
    // down.
    int integer(const pugi::xml_node &n, const char *attr, int def) const {
        const pugi::xml_attribute a = n.attribute(attr);
        if (!a)
            return def;
        bool ok = false;
        const int v = QString::fromUtf8(a.value()).toInt(&ok);
        if (!ok)
            fail(n, QStringLiteral("%1=\"%2\" is not a whole number")
                        .arg(QString::fromUtf8(attr), QString::fromUtf8(a.value())));
        return v;
    }
    // Accepts exactly 1, true, 0 and false; "TRUE" or "yes" stops the load. The writer uses 1 and
    // 0.
    bool flag(const pugi::xml_node &n, const char *attr, bool def) const {
        const pugi::xml_attribute a = n.attribute(attr);
        if (!a)
            return def;
        const QString v = QString::fromUtf8(a.value());
        if (v == QLatin1String("1") || v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("0") || v == QLatin1String("false"))
            return false;
        fail(n, QStringLiteral("%1=\"%2\" is not 0 or 1").arg(QString::fromUtf8(attr), v));
    }
    // Takes the forms QColor::fromString knows, such as "#ff0000" or "red". A missing attribute
    // may give an invalid QColor, which callers pass as the default where no colour is set.
    QColor color(const pugi::xml_node &n, const char *attr, const QColor &def) const {
        const pugi::xml_attribute a = n.attribute(attr);
        if (!a)
            return def;
        QColor c = QColor::fromString(QString::fromUtf8(a.value()));
        if (!c.isValid())
            fail(n, QStringLiteral("%1=\"%2\" is not a colour")
                        .arg(QString::fromUtf8(attr), QString::fromUtf8(a.value())));
        return c;
    }
    // The default covers a missing attribute only, an unknown word always fails. The default may
    // be -1, which is how readReport notices a band without a kind.
    template <size_t N>
    int choice(const pugi::xml_node &n, const char *attr, const Names (&table)[N], int def) const {
        const pugi::xml_attribute a = n.attribute(attr);
        if (!a)
            return def;
        const int v = valueOf(table, a.value());
        if (v < 0)
            fail(n, QStringLiteral("%1=\"%2\" is not known")
                        .arg(QString::fromUtf8(attr), QString::fromUtf8(a.value())));
        return v;
    }

    // Stores nothing: it only checks that the report can find the pipeline, and only under
    // Check::Pipelines. An empty name passes, since naming a pipeline is optional.
    void readPipelineName(const pugi::xml_node &n, const QString &name, Report &report) {
        if (check_ == Report::Check::Pipelines && !name.isEmpty() && !report.pipeline(name))
            throw ReportError(
                QStringLiteral(
                    "The report template %1 names the data pipeline %2, which is not available (line %3)")
                    .arg(source_, name)
                    .arg(lineOf(n)));
    }

    // Fills one report from its element. It calls itself through readBand, readComponents and
    // readComponent when a band holds a sub-report, so whatever the nested report takes from its
    // parent must be set before the bands are read.
    void readReport(const pugi::xml_node &root, Report &report) {
        report.name = str(root, "name");
        report.documentName = str(root, "documentName");
        report.pipelineName = str(root, "pipeline");
        // A count of 0 or less is raised to 1.
        report.detailColumns = std::max(1, integer(root, "columns", 1));
        report.columnWidth = num(root, "columnWidth", 0);
        report.twoPass = flag(root, "twoPass", false);
        report.masterFields = fieldList(str(root, "masterFields"));
        report.detailFields = fieldList(str(root, "detailFields"));
        // Master and detail fields are kept as two lists of equal length. "a;b" against "x" is
        // refused as 2 to 1.
        if (report.masterFields.size() != report.detailFields.size())
            fail(root, QStringLiteral("%1 master fields are linked to %2 detail fields")
                           .arg(report.masterFields.size())
                           .arg(report.detailFields.size()));
        readPipelineName(root, report.pipelineName, report);
        if (report.parent())
            report.page = report.parent()->page;  // a sub-report without a page of its own uses its report's
        // Looked up ahead of the loop, so the place of the element in the file does not matter and
        // sub-reports read inside the loop copy a finished page. Attributes missing from an
        // existing page element take the fixed defaults below, not the parent's values: a
        // sub-report with only a width of 100 gets a height of 297.
        if (const pugi::xml_node p = root.child("page")) {
            report.page.width = num(p, "width", 210);
            report.page.height = num(p, "height", 297);
            report.page.marginLeft = num(p, "left", 10);
            report.page.marginTop = num(p, "top", 10);
            report.page.marginRight = num(p, "right", 10);
            report.page.marginBottom = num(p, "bottom", 10);
            if (report.page.width <= 0 || report.page.height <= 0)
                fail(p, QStringLiteral("the page has no size"));
        }
        for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
            // Comments and stray text between elements are passed over; an element with an unknown
            // name is an error.
            if (n.type() != pugi::node_element)
                continue;
            const char *tag = n.name();
            if (std::strcmp(tag, "page") == 0)
                continue;
            if (std::strcmp(tag, "band") == 0) {
                const int kind = choice(n, "kind", kBandNames, -1);
                if (kind < 0)
                    fail(n, QStringLiteral("a band without kind"));
                // The kind picks the member to fill. kBandNames lists exactly the six kinds
                // handled here, so slot is set when the switch ends. A second band of the same
                // kind replaces the first, and a kind that is absent from the file leaves the
                // report's existing band in place.
                std::unique_ptr<ReportBand> *slot = nullptr;
                switch (BandKind(kind)) {
                    case BandKind::Title:
                        slot = &report.title;
                        break;
                    case BandKind::PageHeader:
                        slot = &report.pageHeader;
                        break;
                    case BandKind::ColumnHeader:
                        slot = &report.columnHeader;
                        break;
                    case BandKind::Detail:
                        slot = &report.detail;
                        break;
                    case BandKind::Summary:
                        slot = &report.summary;
                        break;
                    case BandKind::PageFooter:
                        slot = &report.pageFooter;
                        break;
                    default:
                        break;
                }
                *slot = std::make_unique<ReportBand>(BandKind(kind));
                readBand(n, **slot, report);
            } else if (std::strcmp(tag, "search") == 0) {
                // Search values are asked for once for the whole report, so nested reports may not
                // carry any.
                if (report.parent())
                    fail(n, QStringLiteral("search fields belong to the main report"));
                ReportSearchField f;
                f.pipeline = str(n, "pipeline");
                f.field = str(n, "field");
                f.caption = str(n, "caption");
                f.op = SearchOperator(choice(n, "operator", kSearchNames, int(SearchOperator::Equal)));
                f.value = str(n, "value");
                f.value2 = str(n, "value2");
                f.mandatory = flag(n, "mandatory", false);
                if (f.field.isEmpty())
                    fail(n, QStringLiteral("a search field without field"));
                // An empty name is left as it is; the search code then falls back to the report's
                // main pipeline.
                readPipelineName(n, f.pipeline, report);
                report.searchFields.push_back(f);
            } else if (std::strcmp(tag, "group") == 0) {
                // Groups are kept in the order of the file. The header and footer bands exist as
                // soon as the group does, so a missing element leaves the band it was created
                // with.
                auto group = std::make_unique<ReportGroup>();
                group->name = str(n, "name");
                group->field = str(n, "field");
                group->pipeline = str(n, "pipeline");
                group->newPage = flag(n, "newPage", false);
                group->reprintHeader = flag(n, "reprintHeader", false);
                if (group->field.isEmpty())
                    fail(n, QStringLiteral("the group %1 has no field").arg(group->name));
                readPipelineName(n, group->pipeline, report);
                if (const pugi::xml_node h = n.child("header"))
                    readBand(h, *group->header, report);
                if (const pugi::xml_node f = n.child("footer"))
                    readBand(f, *group->footer, report);
                report.groups.push_back(std::move(group));
            } else {
                fail(n, QStringLiteral("unknown element <%1>").arg(QString::fromUtf8(tag)));
            }
        }
    }

    void readBand(const pugi::xml_node &n, ReportBand &band, Report &report) {
        band.name = str(n, "name");
        band.height = num(n, "height", 0);
        band.visible = flag(n, "visible", true);
        if (band.height < 0)
            fail(n, QStringLiteral("a band of negative height"));
        readComponents(n, band.components, report);
    }

    // Shared by bands and regions, which both hold a plain list of components. The order of the
    // elements becomes the order of the list, and writeComponents keeps it.
    void readComponents(const pugi::xml_node &parent, std::vector<std::unique_ptr<ReportComponent>> &out,
                        Report &report) {
        for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element)
                continue;
            const int kind = valueOf(kComponentNames, n.name());
            if (kind < 0)
                fail(n, QStringLiteral("unknown component <%1>").arg(QString::fromUtf8(n.name())));
            out.push_back(readComponent(n, ComponentKind(kind), report));
        }
    }

    // Reads the attributes of every kind into one component, whatever the kind uses, then checks
    // the rules of the kind and last reads the content of the element. A default given here has to
    // agree with the condition under which writeComponents leaves the attribute out, or a value
    // would change between saving and loading.
    std::unique_ptr<ReportComponent> readComponent(const pugi::xml_node &n, ComponentKind kind,
                                                   Report &report) {
        auto c = std::make_unique<ReportComponent>(kind);
        c->name = str(n, "name");
        c->tag = integer(n, "tag", 0);
        c->rect = QRectF(num(n, "x", 0), num(n, "y", 0), num(n, "width", 0), num(n, "height", 0));
        c->visible = flag(n, "visible", true);
        // Family and size fall back to what a new component starts with, so those defaults live in
        // one place.
        c->font.family = str(n, "font", c->font.family);
        c->font.pointSize = num(n, "size", c->font.pointSize);
        c->font.bold = flag(n, "bold", false);
        c->font.italic = flag(n, "italic", false);
        c->font.underline = flag(n, "underline", false);
        c->font.strikeOut = flag(n, "strikeout", false);
        c->font.color = color(n, "color", Qt::black);
        const QString align = str(n, "align", QStringLiteral("left"));
        const QString valign = str(n, "valign", QStringLiteral("top"));
        // Horizontal and vertical parts are read separately and joined. Either word being unknown
        // ends in fail, so the value is complete when it is stored.
        Qt::Alignment a;
        if (align == QLatin1String("left"))
            a = Qt::AlignLeft;
        else if (align == QLatin1String("center"))
            a = Qt::AlignHCenter;
        else if (align == QLatin1String("right"))
            a = Qt::AlignRight;
        else
            fail(n, QStringLiteral("align=\"%1\" is not known").arg(align));
        if (valign == QLatin1String("top"))
            a |= Qt::AlignTop;
        else if (valign == QLatin1String("middle"))
            a |= Qt::AlignVCenter;
        else if (valign == QLatin1String("bottom"))
            a |= Qt::AlignBottom;
        else
            fail(n, QStringLiteral("valign=\"%1\" is not known").arg(valign));
        c->alignment = a;
        // Memos wrap unless told otherwise, other kinds do not. The writer repeats this condition
        // to decide when the attribute is needed.
        c->wordWrap = flag(n, "wrap", kind == ComponentKind::Memo || kind == ComponentKind::DBMemo);
        c->stretch = flag(n, "stretch", false);
        c->hyperlinks = flag(n, "hyperlinks", false);
        c->backColor = color(n, "back", QColor());
        c->pipeline = str(n, "pipeline");
        c->field = str(n, "field");
        c->displayFormat = str(n, "format");
        c->calcKind = CalcKind(choice(n, "calc", kCalcNames, int(CalcKind::Sum)));
        c->reset = CalcReset(choice(n, "reset", kResetNames, int(CalcReset::Auto)));
        c->resetGroup = str(n, "resetGroup");
        // Set only when the attribute is there, because unset is a state of its own beside true
        // and false. Passing a default instead would lose it.
        if (n.attribute("lookAhead"))
            c->lookAhead = flag(n, "lookAhead", false);
        c->subReportKind = SubReportKind(choice(n, "type", kSubReportNames, int(SubReportKind::Child)));
        c->drillDown = str(n, "drillDown");
        c->expanded = flag(n, "expanded", false);
        c->resetPageNo = flag(n, "resetPageNo", false);
        c->variable = SystemVariableKind(choice(n, "var", kVariableNames, int(SystemVariableKind::PageNo)));
        c->penWidth = num(n, "pen", 0.25);
        c->penColor = color(n, "penColor", Qt::black);
        c->brushColor = color(n, "brush", QColor());
        c->shape = ShapeKind(choice(n, "shape", kShapeNames, int(ShapeKind::Rectangle)));
        c->symbology = str(n, "symbology", c->symbology);
        c->barcode.rotation = integer(n, "rotation", 0);
        c->barcode.moduleSize = num(n, "module", 0);
        c->barcode.showText = flag(n, "showText", true);
        c->barcode.checksum = flag(n, "checksum", false);
        c->barcode.characterSet = str(n, "charset");
        c->barcode.errorCorrection = integer(n, "ecc", 0);
        c->barcode.version = integer(n, "version", 0);
        c->rowField = str(n, "rowField");
        c->columnField = str(n, "columnField");
        c->valueField = str(n, "valueField");
        readPipelineName(n, c->pipeline, report);

        // Calculations are left out here because whether they need a field depends on what they
        // compute, which the next check decides.
        if (c->isDataAware() && kind != ComponentKind::Calc && c->field.isEmpty())
            fail(n, QStringLiteral("the component %1 has no field").arg(c->name));
        // A count needs no field and a variable has none to read, but sum, min, max and avg do.
        if (kind == ComponentKind::Calc && c->calcKind != CalcKind::Variable &&
            c->calcKind != CalcKind::Count && c->field.isEmpty())
            fail(n, QStringLiteral("the calculation %1 has no field").arg(c->name));

        switch (kind) {
            case ComponentKind::Label:
            case ComponentKind::Memo:
            case ComponentKind::RichText:
            case ComponentKind::Barcode:
                // Takes the text inside the element; an element without text gives an empty
                // string.
                c->text = QString::fromUtf8(n.child_value());
                break;
            case ComponentKind::Image: {
                // The decoded file bytes are kept beside the picture so that saving writes the
                // same bytes back instead of encoding the picture again. An empty element is
                // allowed and leaves the image blank.
                c->imageData = QByteArray::fromBase64(QByteArray(n.child_value()).trimmed());
                if (!c->imageData.isEmpty() && !c->image.loadFromData(c->imageData))
                    fail(n, QStringLiteral("the picture of %1 cannot be read").arg(c->name));
                break;
            }
            case ComponentKind::Region:
                // A region nests to any depth, as its children are read by the method that is
                // reading the region.
                readComponents(n, c->children, report);
                break;
            case ComponentKind::SubReport: {
                const pugi::xml_node child = n.child("report");
                if (!child)
                    fail(n, QStringLiteral("the sub-report %1 has no report").arg(c->name));
                // A drill-down is possible for child sub-reports only.
                if (c->subReportKind == SubReportKind::Section && !c->drillDown.isEmpty())
                    fail(n, QStringLiteral("the section %1 cannot be a drill-down").arg(c->name));
                c->subReport = std::make_unique<Report>();
                // Must come before readReport, which asks for the parent to copy its page and to
                // refuse search fields. The component owns the sub-report, while this pointer back
                // to the enclosing report owns nothing.
                c->subReport->parent_ = &report;
                readReport(child, *c->subReport);
                break;
            }
            case ComponentKind::CrossTab:
                // The value field is not demanded here, only the two fields that span the table.
                if (c->rowField.isEmpty() || c->columnField.isEmpty())
                    fail(n, QStringLiteral("the cross-tab %1 needs a row and a column field").arg(c->name));
                break;
            default:
                break;
        }
        return c;
    }

    // A reference, not a copy: the bytes must outlive the reader. loadFromData meets this by
    // creating and using the reader in one expression.
    const QByteArray &xml_;
    QString source_;
    Report::Check check_;
};

// The source is used in error messages only, so it may be any text that tells the user where the
// XML came from.
void Report::loadFromData(const QByteArray &xml, const QString &source, Check check) {
    ReportTemplateReader(xml, source, check).read(*this);
}

void Report::load(const QString &path, Check check) {
    QFile file(path);
    // Tested apart from opening, so that a missing file gets a clearer message than a system
    // error.
    if (!file.exists())
        throw ReportError(QStringLiteral("The report template %1 does not exist").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("The report template %1 cannot be read: %2").arg(path, file.errorString()));
    loadFromData(file.readAll(), path, check);
    // Set last: when loading throws, the path is not recorded.
    fileName = path;
}

// ---- writing

namespace {

// Written in every case, unlike the helpers below. Ten significant digits with no trailing zeros:
// 210 gives "210", 0.25 gives "0.25" and a third gives "0.3333333333".
void setNum(pugi::xml_node &n, const char *attr, double v) {
    n.append_attribute(attr).set_value(QString::number(v, 'g', 10).toUtf8().constData());
}
// An empty string is left out, as str reads a missing attribute as empty unless it is given
// another default.
void setStr(pugi::xml_node &n, const char *attr, const QString &v) {
    if (!v.isEmpty())
        n.append_attribute(attr).set_value(v.toUtf8().constData());
}
// Writes the flag only when it differs from def, so def must be the default the reader passes to
// flag for the same attribute.
void setFlag(pugi::xml_node &n, const char *attr, bool v, bool def) {
    if (v != def)
        n.append_attribute(attr).set_value(v ? "1" : "0");
}
// An invalid colour means none and is left out. With QColor() as def, every valid colour is
// written.
void setColor(pugi::xml_node &n, const char *attr, const QColor &c, const QColor &def) {
    if (c.isValid() && c != def)
        n.append_attribute(attr).set_value(c.name().toUtf8().constData());
}

// Declared ahead because writeComponents and writeReport call each other for sub-reports.
void writeReport(pugi::xml_node &node, const Report &report);

// The counterpart of readComponents and readComponent. A new attribute has to be added on both
// sides with the same name and the same default.
void writeComponents(pugi::xml_node &parent,
                     const std::vector<std::unique_ptr<ReportComponent>> &components) {
    for (const auto &cp : components) {
        const ReportComponent &c = *cp;
        pugi::xml_node n = parent.append_child(nameOf(kComponentNames, int(c.kind)));
        setStr(n, "name", c.name);
        if (c.tag != 0)
            n.append_attribute("tag").set_value(c.tag);
        setNum(n, "x", c.rect.x());
        setNum(n, "y", c.rect.y());
        setNum(n, "width", c.rect.width());
        setNum(n, "height", c.rect.height());
        setFlag(n, "visible", c.visible, true);
        // Font and text layout are written just for kinds that show text. Others are read back
        // with the reader's defaults.
        if (c.isTextual() || c.kind == ComponentKind::CrossTab) {
            setStr(n, "font", c.font.family);
            setNum(n, "size", c.font.pointSize);
            setFlag(n, "bold", c.font.bold, false);
            setFlag(n, "italic", c.font.italic, false);
            setFlag(n, "underline", c.font.underline, false);
            setFlag(n, "strikeout", c.font.strikeOut, false);
            setColor(n, "color", c.font.color, Qt::black);
            // Left and top are what the reader assumes, so neither gets an attribute.
            if (c.alignment & Qt::AlignHCenter)
                n.append_attribute("align").set_value("center");
            else if (c.alignment & Qt::AlignRight)
                n.append_attribute("align").set_value("right");
            if (c.alignment & Qt::AlignVCenter)
                n.append_attribute("valign").set_value("middle");
            else if (c.alignment & Qt::AlignBottom)
                n.append_attribute("valign").set_value("bottom");
            setFlag(n, "wrap", c.wordWrap, c.kind == ComponentKind::Memo || c.kind == ComponentKind::DBMemo);
            setFlag(n, "stretch", c.stretch, false);
            setFlag(n, "hyperlinks", c.hyperlinks, false);
        }
        setColor(n, "back", c.backColor, QColor());
        setStr(n, "pipeline", c.pipeline);
        setStr(n, "field", c.field);
        setStr(n, "format", c.displayFormat);
        // The cross-tab shares calcKind with calculations, so both write it, even when it is the
        // default sum.
        if (c.kind == ComponentKind::Calc || c.kind == ComponentKind::CrossTab)
            n.append_attribute("calc").set_value(nameOf(kCalcNames, int(c.calcKind)));
        if (c.kind == ComponentKind::Calc) {
            if (c.reset != CalcReset::Auto)
                n.append_attribute("reset").set_value(nameOf(kResetNames, int(c.reset)));
            setStr(n, "resetGroup", c.resetGroup);
            // Tests whether the option is set, not its value: an explicit false is written as 0
            // and so stays distinct from unset.
            if (c.lookAhead)
                n.append_attribute("lookAhead").set_value(*c.lookAhead ? "1" : "0");
        }
        if (c.kind == ComponentKind::SubReport) {
            if (c.subReportKind != SubReportKind::Child)
                n.append_attribute("type").set_value(nameOf(kSubReportNames, int(c.subReportKind)));
            setStr(n, "drillDown", c.drillDown);
            setFlag(n, "expanded", c.expanded, false);
            setFlag(n, "resetPageNo", c.resetPageNo, false);
        }
        if (c.kind == ComponentKind::SystemVariable)
            n.append_attribute("var").set_value(nameOf(kVariableNames, int(c.variable)));
        if (c.kind == ComponentKind::Line || c.kind == ComponentKind::Shape) {
            setNum(n, "pen", c.penWidth);
            setColor(n, "penColor", c.penColor, Qt::black);
            setColor(n, "brush", c.brushColor, QColor());
        }
        if (c.kind == ComponentKind::Shape)
            n.append_attribute("shape").set_value(nameOf(kShapeNames, int(c.shape)));
        if (c.kind == ComponentKind::Barcode || c.kind == ComponentKind::DBBarcode) {
            setStr(n, "symbology", c.symbology);
            const BarcodeStyle &b = c.barcode;
            // Zero is the reader's default for rotation, module, ecc and version, so it is left
            // out for each of them.
            if (b.rotation != 0)
                n.append_attribute("rotation").set_value(b.rotation);
            if (b.moduleSize > 0)
                setNum(n, "module", b.moduleSize);
            setFlag(n, "showText", b.showText, true);
            setFlag(n, "checksum", b.checksum, false);
            setStr(n, "charset", b.characterSet);
            if (b.errorCorrection != 0)
                n.append_attribute("ecc").set_value(b.errorCorrection);
            if (b.version != 0)
                n.append_attribute("version").set_value(b.version);
        }
        setStr(n, "rowField", c.rowField);
        setStr(n, "columnField", c.columnField);
        setStr(n, "valueField", c.valueField);
        // The content of the element depends on the kind, following the switch in readComponent:
        // plain text, base64 bytes, child components or a whole nested report.
        switch (c.kind) {
            case ComponentKind::Label:
            case ComponentKind::Memo:
            case ComponentKind::RichText:
            case ComponentKind::Barcode:
                if (!c.text.isEmpty())
                    n.text().set(c.text.toUtf8().constData());
                break;
            case ComponentKind::Image:
                // Base64 keeps the picture's bytes intact inside XML text.
                if (!c.imageData.isEmpty())
                    n.text().set(c.imageData.toBase64().constData());
                break;
            case ComponentKind::Region:
                writeComponents(n, c.children);
                break;
            case ComponentKind::SubReport:
                if (c.subReport) {
                    pugi::xml_node r = n.append_child("report");
                    writeReport(r, *c.subReport);
                }
                break;
            default:
                break;
        }
    }
}

// Used for report bands and for group headers and footers alike. The kind is not written here,
// since only the former need it and writeReport adds it.
void writeBand(pugi::xml_node &n, const ReportBand &band) {
    setStr(n, "name", band.name);
    setNum(n, "height", band.height);
    setFlag(n, "visible", band.visible, true);
    writeComponents(n, band.components);
}

void writeReport(pugi::xml_node &node, const Report &report) {
    // Sub-reports pass through here too and carry the number, but the reader checks it on the
    // outermost report alone.
    node.append_attribute("version").set_value(kTemplateVersion);
    setStr(node, "name", report.name);
    setStr(node, "documentName", report.documentName);
    setStr(node, "pipeline", report.pipelineName);
    // One column is the default, and then the column width is left out as well; it reads back as
    // 0.
    if (report.detailColumns > 1) {
        node.append_attribute("columns").set_value(report.detailColumns);
        setNum(node, "columnWidth", report.columnWidth);
    }
    setFlag(node, "twoPass", report.twoPass, false);
    setStr(node, "masterFields", report.masterFields.join(';'));
    setStr(node, "detailFields", report.detailFields.join(';'));
    const PageSetup &pg = report.page;
    const Report *up = report.parent();
    // A sub-report whose page equals its parent's in all six values is saved without a page
    // element and takes the parent's page again on loading. The exact comparison works because an
    // inherited page is a plain copy. The main report has no parent, so its page is always
    // written.
    const bool samePage = up && pg.width == up->page.width && pg.height == up->page.height &&
                          pg.marginLeft == up->page.marginLeft && pg.marginTop == up->page.marginTop &&
                          pg.marginRight == up->page.marginRight && pg.marginBottom == up->page.marginBottom;
    if (!samePage) {
        pugi::xml_node p = node.append_child("page");
        setNum(p, "width", pg.width);
        setNum(p, "height", pg.height);
        setNum(p, "left", pg.marginLeft);
        setNum(p, "top", pg.marginTop);
        setNum(p, "right", pg.marginRight);
        setNum(p, "bottom", pg.marginBottom);
    }
    // Skips a band with no height, no components and no name. On loading, the report then keeps
    // the band it already has. The bands are dereferenced below without a test, so a report must
    // hold all six when it is saved.
    auto band = [&](const ReportBand &b, const char *kind) {
        if (b.height <= 0 && b.components.empty() && !b.name.size())
            return;
        pugi::xml_node n = node.append_child("band");
        n.append_attribute("kind").set_value(kind);
        writeBand(n, b);
    };
    for (const ReportSearchField &f : report.searchFields) {
        pugi::xml_node n = node.append_child("search");
        setStr(n, "pipeline", f.pipeline);
        setStr(n, "field", f.field);
        setStr(n, "caption", f.caption);
        // Equal is the reader's default operator and is left out.
        if (f.op != SearchOperator::Equal)
            n.append_attribute("operator").set_value(nameOf(kSearchNames, int(f.op)));
        setStr(n, "value", f.value);
        setStr(n, "value2", f.value2);
        setFlag(n, "mandatory", f.mandatory, false);
    }
    band(*report.title, "title");
    band(*report.pageHeader, "pageheader");
    band(*report.columnHeader, "columnheader");
    for (const auto &g : report.groups) {
        pugi::xml_node n = node.append_child("group");
        setStr(n, "name", g->name);
        setStr(n, "field", g->field);
        setStr(n, "pipeline", g->pipeline);
        setFlag(n, "newPage", g->newPage, false);
        setFlag(n, "reprintHeader", g->reprintHeader, false);
        // Unlike the bands of the report, a group's header and footer are written even when empty.
        pugi::xml_node h = n.append_child("header");
        writeBand(h, *g->header);
        pugi::xml_node f = n.append_child("footer");
        writeBand(f, *g->footer);
    }
    band(*report.detail, "detail");
    band(*report.summary, "summary");
    band(*report.pageFooter, "pagefooter");
}

// pugixml hands over its output in pieces, so each call appends to the buffer.
struct ByteWriter : pugi::xml_writer {
    QByteArray out;
    void write(const void *data, size_t size) override {
        out.append(static_cast<const char *>(data), qsizetype(size));
    }
};

}  // namespace

// Builds the whole document in memory and returns it as UTF-8, indented by two spaces.
// loadFromData reads the result back.
QByteArray Report::toXml() const {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("report");
    writeReport(root, *this);
    ByteWriter writer;
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return writer.out;
}

void Report::save(const QString &path) const {
    // QSaveFile writes to a temporary file and puts it in place of the target on commit, so a
    // failed save leaves an existing template untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("The report template %1 cannot be written: %2").arg(path, file.errorString()));
    file.write(toXml());
    // commit also fails when an earlier write did, which is why the result of write is not tested
    // on its own.
    if (!file.commit())
        throw ReportError(
            QStringLiteral("The report template %1 cannot be written: %2").arg(path, file.errorString()));
}
