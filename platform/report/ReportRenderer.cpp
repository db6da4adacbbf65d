/*
 * Lays a report out over its data pipelines into pages of positioned display items, and along the
 * way draws barcodes and measures text. ReportRenderer::render runs the layout class once, or
 * twice when a page count or a look-ahead total must be known before it prints; the second pass
 * reads what the first recorded. In a pass, layoutBody walks the rows and groups of a report and
 * hands bands to printBand, which prepares their contents, finds a page with room, emits the items
 * and re-enters layoutBody for sub-reports. These methods share the open page, the vertical
 * position, the running totals and the stack of active reports, so their order counts: totals
 * start again before a group header prints, and a row is added to them before its detail band.
 */
#include "platform/report/ReportRenderer.h"

#include "platform/office/Rtf.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/ReportSearch.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QTextDocument>
#include <QTextLayout>

#include <zint.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// The layout works in millimetres. A size measured in pixels is turned back with kMmPerInch over
// the resolution it was measured at, so 600 pixels of the measuring device are 25.4 mm.
constexpr double kMeasureDpi = 600.0;
constexpr double kMmPerInch = 25.4;
constexpr double kRichTextDpi = 96.0;

// A 600 dpi device for font metrics, so measured sizes do not depend on the screen.
QPaintDevice *measureDevice() {
    // Built once, on the first call, and kept for the life of the program, so the returned pointer
    // stays valid. 600 / 25.4 * 1000 rounds to 23622 dots a metre.
    static QImage image = [] {
        QImage img(4, 4, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(kMeasureDpi / kMmPerInch * 1000));
        img.setDotsPerMeterY(qRound(kMeasureDpi / kMmPerInch * 1000));
        return img;
    }();
    return &image;
}

// Pairs a name of the template format with zint's symbology number. The lookup lower-cases what it
// is given, so a name in the table must be in lower case to be found.
struct SymbologyName {
    const char *name;
    int type;
};
// Code 93 encodes full ASCII in itself: both names draw the same symbol.
const SymbologyName kSymbologies[] = {
    {"code11", BARCODE_CODE11},      {"code39", BARCODE_CODE39},
    {"code39ext", BARCODE_EXCODE39}, {"code93", BARCODE_CODE93},
    {"code93ext", BARCODE_CODE93},   {"code128", BARCODE_CODE128},
    {"ean8", BARCODE_EANX},          {"ean13", BARCODE_EANX},
    {"ean", BARCODE_EANX},           {"itf", BARCODE_C25INTER},
    {"msi", BARCODE_MSI_PLESSEY},    {"upca", BARCODE_UPCA},
    {"upce", BARCODE_UPCE},          {"qr", BARCODE_QRCODE},
    {"qrcode", BARCODE_QRCODE},      {"datamatrix", BARCODE_DATAMATRIX},
    {"pdf417", BARCODE_PDF417},
};

// Returns -1 for an unknown name, which renderBarcodeImage turns into a ReportError.
int zintSymbology(const QString &name) {
    const QString n = name.toLower();
    for (const SymbologyName &s : kSymbologies)
        if (n == QLatin1String(s.name))
            return s.type;
    return -1;
}

}  // namespace

// The aliases "ean" and "qrcode" stay out of the offered list but are still accepted when a report
// uses them.
QStringList barcodeSymbologies() {
    QStringList names;
    for (const SymbologyName &s : kSymbologies)
        if (qstrcmp(s.name, "ean") != 0 && qstrcmp(s.name, "qrcode") != 0)
            names << QLatin1String(s.name);
    return names;
}

// An unknown symbology raises an error even when the text is empty; an empty text with a known one
// gives a null image, which emitItem leaves out. A moduleSize of 3 becomes zint scale 1.5, and 0
// or less becomes scale 2, four pixels a module.
QImage renderBarcodeImage(const QString &symbology, const QString &text, const BarcodeStyle &style) {
    const int type = zintSymbology(symbology);
    if (type < 0)
        throw ReportError(QStringLiteral("The barcode type %1 is not known").arg(symbology));
    if (text.isEmpty())
        return {};
    // The symbol belongs to this function and has to be freed on both ways out, after its error
    // text or its bitmap has been copied.
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol)
        throw ReportError(QStringLiteral("No memory for a barcode"));
    symbol->symbology = type;
    symbol->input_mode = UNICODE_MODE;
    // zint's scale 1 draws two pixels a module.
    symbol->scale = style.moduleSize > 0 ? float(style.moduleSize / 2.0) : 2.0f;
    symbol->show_hrt = style.showText ? 1 : 0;
    // What option_2 means depends on the symbology: a check digit for these types and for MSI, the
    // version for QR. It is therefore set per type and otherwise left as zint created it.
    if (style.checksum && (type == BARCODE_CODE39 || type == BARCODE_EXCODE39 || type == BARCODE_C25INTER))
        symbol->option_2 = 1;
    if (type == BARCODE_MSI_PLESSEY)
        symbol->option_2 = style.checksum ? 1 : 0;
    if (type == BARCODE_CODE128 && style.characterSet == QLatin1String("B"))
        symbol->symbology = BARCODE_CODE128B;  // no compaction into set C
    // Values outside these ranges, such as 0, leave the error correction level or the version for
    // zint to choose.
    if (type == BARCODE_QRCODE) {
        if (style.errorCorrection >= 1 && style.errorCorrection <= 4)
            symbol->option_1 = style.errorCorrection;
        if (style.version >= 1 && style.version <= 40)
            symbol->option_2 = style.version;
    }
    // Brings the angle into 0 to 359 first, as % keeps the sign: -90 becomes 270 and 450 becomes
    // 90. An angle that is no quarter turn, such as 45, draws unrotated.
    int rotation = ((style.rotation % 360) + 360) % 360;
    if (rotation != 90 && rotation != 180 && rotation != 270)
        rotation = 0;
    // The UTF-8 bytes match UNICODE_MODE above, and the array must live until the encoder has
    // returned because it is handed a bare pointer.
    const QByteArray data = text.toUtf8();
    const int error = ZBarcode_Encode_and_Buffer(
        symbol, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()), rotation);
    // Codes below ZINT_ERROR are warnings, and the symbol is still drawn. The message is copied
    // before the delete because errtxt is part of the symbol.
    if (error >= ZINT_ERROR) {
        const QString message = QString::fromUtf8(symbol->errtxt);
        ZBarcode_Delete(symbol);
        throw ReportError(
            QStringLiteral("The %1 barcode cannot encode \"%2\": %3").arg(symbology, text, message));
    }
    // Copied row by row because QImage pads its rows to four bytes while zint packs them: a width
    // of 101 takes 303 bytes in the bitmap and 304 in the image.
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    for (int row = 0; row < symbol->bitmap_height; ++row)
        std::memcpy(image.scanLine(row), symbol->bitmap + size_t(row) * symbol->bitmap_width * 3,
                    size_t(symbol->bitmap_width) * 3);
    ZBarcode_Delete(symbol);
    return image;
}

namespace {

// The face a report prints in: the one its font names where this machine has it, else the installed face
// of the same metrics (Liberation: Arial, Times New Roman and Courier New measure alike), never the one the
// font configuration happens to substitute, so a layout measures and prints the same on every machine.
QString installedFamily(const QString &family) {
    // The mutex guards the cache of choices, so renders on several threads can share it. The
    // installed families are searched once for each spelling of a name.
    static QMutex mutex;
    static QHash<QString, QString> chosen;
    const QMutexLocker lock(&mutex);
    const auto known = chosen.constFind(family);
    if (known != chosen.constEnd())
        return *known;
    QString face = family;
    // The installed list is matched without regard to case. A missing family falls to the serif or
    // monospaced face when it is listed below, and otherwise, an empty name included, to the sans
    // face.
    if (family.isEmpty() || !QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        static const QStringList serif{QStringLiteral("Times New Roman"),
                                       QStringLiteral("Times"),
                                       QStringLiteral("Georgia"),
                                       QStringLiteral("Garamond"),
                                       QStringLiteral("Book Antiqua"),
                                       QStringLiteral("Cambria"),
                                       QStringLiteral("serif")};
        static const QStringList mono{QStringLiteral("Courier New"), QStringLiteral("Courier"),
                                      QStringLiteral("Consolas"), QStringLiteral("Lucida Console"),
                                      QStringLiteral("monospace")};
        face = serif.contains(family, Qt::CaseInsensitive)  ? QStringLiteral("Liberation Serif")
               : mono.contains(family, Qt::CaseInsensitive) ? QStringLiteral("Liberation Mono")
                                                            : QStringLiteral("Liberation Sans");
    }
    chosen.insert(family, face);
    return face;
}

}  // namespace

// Measuring and line breaking both get their font here, so a change of face or size applies to
// them alike. A point size of 0 or less counts as 10.
QFont ReportRenderer::qfont(const ReportFont &f) {
    QFont font(installedFamily(f.family));
    // No ligature glyphs: a PDF reader finds "fi" and "fl" in the text as typed, not as one sign.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(f.pointSize > 0 ? f.pointSize : 10);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

// The line spacing in millimetres, the unit in which emitAcrossPages counts how many lines fit: a
// spacing of 100 pixels is 100 * 25.4 / 600, about 4.23 mm.
double ReportRenderer::lineHeight(const ReportFont &font) {
    QFontMetricsF fm(qfont(font), measureDevice());
    return fm.lineSpacing() * kMmPerInch / kMeasureDpi;
}

// With a width of 0 or less nothing wraps and the height is the number of lines times the spacing:
// "a\nb" is two lines and an empty text is one. Otherwise Qt wraps the text at words in a box so
// tall that its height never limits the result.
double ReportRenderer::textHeight(const QString &text, const ReportFont &font, double widthMm) {
    QFontMetricsF fm(qfont(font), measureDevice());
    if (widthMm <= 0) {
        const int lines = int(text.count('\n')) + 1;
        return lines * fm.lineSpacing() * kMmPerInch / kMeasureDpi;
    }
    const QRectF bounds =
        fm.boundingRect(QRectF(0, 0, widthMm * kMeasureDpi / kMmPerInch, 1e9), Qt::TextWordWrap, text);
    return bounds.height() * kMmPerInch / kMeasureDpi;
}

// Rebuilds readable text from the placed items: those at about the same height are joined by a
// space from left to right, and lower ones start a new line. A page index out of range gives an
// empty string.
QString RenderedReport::pageText(int index) const {
    if (index < 0 || index >= int(pages.size()))
        return {};
    std::vector<const DisplayItem *> texts;
    for (const DisplayItem &item : pages[index].items)
        if ((item.kind == DisplayItemKind::Text || item.kind == DisplayItemKind::RichText) &&
            !item.text.isEmpty())
            texts.push_back(&item);
    std::stable_sort(texts.begin(), texts.end(), [](const DisplayItem *a, const DisplayItem *b) {
        if (std::fabs(a->rect.top() - b->rect.top()) > 1.0)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QString out;
    // Holds the top of the first item of the current line, and starts so far up that the first
    // item opens a line. With tops of 10.0, 10.4 and 12.0 mm the first two share a line and the
    // third begins the next.
    double lineTop = -1e9;
    for (const DisplayItem *item : texts) {
        if (std::fabs(item->rect.top() - lineTop) > 1.0) {
            if (!out.isEmpty())
                out += '\n';
            lineTop = item->rect.top();
        } else {
            out += ' ';
        }
        // A rich text item carries HTML, so its tags are taken off before it joins the plain text.
        if (item->kind == DisplayItemKind::RichText) {
            QTextDocument doc;
            doc.setHtml(item->text);
            out += doc.toPlainText();
        } else {
            out += item->text;
        }
    }
    return out;
}

// ---- layout

class ReportRendererImpl {
public:
    // Holds the report by reference, so the report must outlive this object. One object serves
    // both passes, as the first pass leaves its results in members for the second.
    explicit ReportRendererImpl(Report &report) : root_(report) {}

    // One pass. The second pass of a two-pass render reads what the first recorded: the page count of
    // each numbering set and the final value of each look-ahead calculation.
    RenderedReport run(bool emitItems) {
        // Everything a pass builds up is cleared, but previousFinals_, previousSetCounts_ and
        // printTime_ are kept: they carry the first pass's results and the print time into the
        // second. Without emitItems the same layout runs and the pages merely stay without items.
        emit_ = emitItems;
        pages_.clear();
        pageOpen_ = false;
        pageReport_ = &root_;
        // Leaves the root's title to the first openPage, which prints it below the page header.
        pendingTitle_ = &root_;
        pendingRow_.owner = nullptr;
        active_.clear();
        walking_.clear();
        openGroups_.clear();
        frozen_.clear();
        accums_.clear();
        drillPath_.clear();
        drillCounts_.clear();
        finals_.clear();
        setCounts_.clear();
        setStack_.clear();
        // Must come before any page opens, as openPage counts the page in the set on top of the
        // stack. The totals must likewise exist before layoutBody restarts them.
        startPageSet();
        collectAccumulators(root_);
        layoutBody(root_, false);
        closePage();
        // A report in which nothing printed still gives one page with its heads and footer.
        if (pages_.empty()) {
            openPage();
            closePage();
        }
        // A total is normally recorded when it starts again, and the last group, page or report
        // has no such restart, so its value is recorded here. An instance of -1 means that the
        // total never started.
        for (auto &[comp, a] : accums_)
            if (a.lookAhead && a.instance >= 0)
                recordFinal(a);
        RenderedReport out;
        out.documentName = root_.documentName;
        out.page = root_.page;
        out.pages = std::move(pages_);
        out.noData = noData_;
        // Handed over only at the end, because accumValue and variableText read the previous
        // pass's values all through this one.
        previousFinals_ = std::move(finals_);
        previousSetCounts_ = std::move(setCounts_);
        return out;
    }

    // Two passes are needed for a page count, for a look-ahead calculation, or for a calculation
    // in a title or group header that leaves look-ahead unset, as makeAccum then turns it on. That
    // default must stay the same here and in makeAccum, or such a total would print its running
    // value.
    bool needsTwoPasses() {
        bool found = root_.twoPass;
        root_.forEachComponent([&](ReportComponent &c) {
            if (c.kind == ComponentKind::SystemVariable && (c.variable == SystemVariableKind::PageCount ||
                                                            c.variable == SystemVariableKind::PageNoDesc ||
                                                            c.variable == SystemVariableKind::PageSetDesc))
                found = true;
            if (c.kind == ComponentKind::Calc && c.lookAhead.value_or(false))
                found = true;
        });
        if (!found)
            visitBands(root_, [&](Report &, ReportBand &band, ReportGroup *) {
                if (band.kind == BandKind::Title || band.kind == BandKind::GroupHeader)
                    for (auto &c : band.components) found = found || hasDefaultLookAhead(*c);
            });
        return found;
    }

private:
    // Says what makes a total start again: a new run of its report, a new page, or a new value of
    // its group.
    enum class Scope { Report, Page, Group };

    // The running state of one calculation. min and max mean something only once count is above 0,
    // and group is set only for the Group scope.
    struct Accum {
        ReportComponent *comp = nullptr;
        Report *owner = nullptr;
        Scope scope = Scope::Report;
        ReportGroup *group = nullptr;
        bool lookAhead = false;
        // Goes from -1 to 0 at the first restart and then numbers the groups, pages or runs. It is
        // the index under which the first pass stores a final value and the second finds it.
        int instance = -1;  // how often it started again, less one
        double sum = 0, min = 0, max = 0;
        qint64 count = 0;
        QVariant variable;
        void clear() {
            sum = min = max = 0;
            count = 0;
            variable = QVariant();
        }
        // Min, Max and Average of no values give 0.0 rather than null, which also avoids a
        // division by zero. A Variable gives whatever its handler left, null when there was none.
        QVariant result() const {
            switch (comp->calcKind) {
                case CalcKind::Sum:
                    return sum;
                case CalcKind::Count:
                    return count;
                case CalcKind::Min:
                    return count ? QVariant(min) : QVariant(0.0);
                case CalcKind::Max:
                    return count ? QVariant(max) : QVariant(0.0);
                case CalcKind::Average:
                    return count ? QVariant(sum / double(count)) : QVariant(0.0);
                case CalcKind::Variable:
                    return variable;
            }
            return {};
        }
    };

    // Looks through nested children such as those of a region. It does not enter sub-reports,
    // since visitBands already visits their bands.
    static bool hasDefaultLookAhead(const ReportComponent &c) {
        if (c.kind == ComponentKind::Calc && !c.lookAhead)
            return true;
        for (const auto &child : c.children)
            if (hasDefaultLookAhead(*child))
                return true;
        return false;
    }

    // Every band of a report and of its sub-reports, with the group a group band belongs to.
    static void visitBands(Report &owner,
                           const std::function<void(Report &, ReportBand &, ReportGroup *)> &visit) {
        // A band is matched to its group by address, and group stays null for a band that is
        // neither header nor footer of one. Sub-reports are entered wherever they sit, also inside
        // regions.
        for (ReportBand *band : owner.bands()) {
            ReportGroup *group = nullptr;
            for (auto &g : owner.groups)
                if (g->header.get() == band || g->footer.get() == band)
                    group = g.get();
            visit(owner, *band, group);
            std::function<void(ReportComponent &)> down = [&](ReportComponent &c) {
                if (c.subReport)
                    visitBands(*c.subReport, visit);
                for (auto &child : c.children) down(*child);
            };
            for (auto &c : band->components) down(*c);
        }
    }

    // ---- data access

    ReportPipeline *pipelineOf(Report &owner, const QString &name) {
        // An empty name stands for the report's own pipeline. The result is null only when neither
        // is named, which lets a report without data print; a named pipeline that cannot be found
        // raises an error.
        const QString n = name.isEmpty() ? owner.pipelineName : name;
        if (n.isEmpty())
            return nullptr;
        ReportPipeline *p = owner.pipeline(n);
        if (!p)
            throw ReportError(
                QStringLiteral("The report %1 uses the data pipeline %2, which is not available")
                    .arg(root_.name.isEmpty() ? root_.fileName : root_.name, n));
        return p;
    }

    // Reads the kept last row first, then the live pipeline. While a group footer prints, the
    // pipeline already stands on the next group's row, so a live read would show the wrong
    // customer or date.
    QVariant pipelineValue(ReportPipeline *p, const QString &field) {
        auto it = frozen_.find(p);
        if (it != frozen_.end()) {
            auto v = it->second.find(field.toUpper());
            if (v != it->second.end())
                return v->second;
        }
        // Past the end there is no row, so the value is null, but a field name the pipeline lacks
        // is still reported instead of printing blank.
        if (p->eof()) {
            if (!p->hasField(field))
                throw ReportError(
                    QStringLiteral("The data pipeline %1 has no field %2").arg(p->name(), field));
            return {};
        }
        return p->value(field);
    }

    QVariant fieldValue(Report &owner, const QString &pipelineName, const QString &field) {
        ReportPipeline *p = pipelineOf(owner, pipelineName);
        if (!p)
            throw ReportError(QStringLiteral("The field %1 has no data pipeline").arg(field));
        return pipelineValue(p, field);
    }

    // The value must come from the same component's field: a non-null value proves that a pipeline
    // exists, so the pointer needs no check. A declared type wins, and the value's own type serves
    // when the pipeline declares none.
    ReportDataType dataTypeOf(Report &owner, const ReportComponent &c, const QVariant &value) {
        if (value.isNull())
            return ReportDataType::Other;
        const ReportDataType declared = pipelineOf(owner, c.pipeline)->fieldType(c.field);
        return declared != ReportDataType::Other ? declared : reportDataTypeOf(value);
    }

    // Every field of pipeline p that owner's layout (and the links of its sub-reports) reads, so the last
    // row of a group can be kept while the pipeline already stands on the next one.
    std::map<QString, QString> snapshotFields(Report &owner, ReportPipeline *p) {
        // Maps the upper-case name to the name as written, so "City" and "CITY" are kept once and
        // found in either spelling.
        std::map<QString, QString> fields;
        std::function<void(ReportComponent &)> visit = [&](ReportComponent &c) {
            if (!c.field.isEmpty() && pipelineOf(owner, c.pipeline) == p)
                fields[c.field.toUpper()] = c.field;
            // A sub-report in a group footer is linked after the pipeline has moved on, so its
            // link fields are kept too, whether the sub-report names them or its pipeline has
            // them.
            if (c.subReport) {
                for (const QString &f : c.subReport->masterFields) fields[f.toUpper()] = f;
                ReportPipeline *detail = c.subReport->pipeline(c.subReport->pipelineName);
                if (detail && detail->masterPipeline() == p)
                    for (const QString &f : detail->masterFields()) fields[f.toUpper()] = f;
            }
            for (auto &child : c.children) visit(*child);
        };
        for (ReportBand *band : owner.bands())
            for (auto &c : band->components) visit(*c);
        for (auto &g : owner.groups)
            if (pipelineOf(owner, g->pipeline) == p)
                fields[g->field.toUpper()] = g->field;
        return fields;
    }

    // ---- accumulators

    void collectAccumulators(Report &top) {
        // The totals are keyed by the address of the component, so components must not be replaced
        // while a render runs.
        visitBands(top, [&](Report &owner, ReportBand &band, ReportGroup *group) {
            std::function<void(ReportComponent &)> visit = [&](ReportComponent &c) {
                if (c.kind == ComponentKind::Calc)
                    accums_[&c] = makeAccum(owner, band, group, c);
                for (auto &child : c.children) visit(*child);
            };
            for (auto &c : band.components) visit(*c);
        });
    }

    // Works out when a calculation starts again and whether it prints its total ahead of its rows.
    // An explicit look-ahead setting wins; unset, it is on in titles and group headers, which
    // print before the rows they total.
    Accum makeAccum(Report &owner, const ReportBand &band, ReportGroup *group, ReportComponent &c) {
        Accum a;
        a.comp = &c;
        a.owner = &owner;
        a.lookAhead =
            c.lookAhead.value_or(band.kind == BandKind::Title || band.kind == BandKind::GroupHeader);
        switch (c.reset) {
            // Automatic scope follows the band: a group header or footer totals its group, a page
            // footer its page, and the remaining bands the whole report.
            case CalcReset::Auto:
                a.scope = group                               ? Scope::Group
                          : band.kind == BandKind::PageFooter ? Scope::Page
                                                              : Scope::Report;
                a.group = group;
                break;
            case CalcReset::Report:
                a.scope = Scope::Report;
                break;
            case CalcReset::Page:
                a.scope = Scope::Page;
                break;
            case CalcReset::Group:
                a.scope = Scope::Group;
                a.group = group;
                // Without a group name the group of the band applies, so an unnamed Group reset in
                // a detail band raises the error below, as does a name the report does not have.
                if (!c.resetGroup.isEmpty()) {
                    a.group = nullptr;
                    for (auto &g : owner.groups)
                        if (g->name == c.resetGroup)
                            a.group = g.get();
                }
                if (!a.group)
                    throw ReportError(
                        QStringLiteral(
                            "The calculation %1 starts again with the group %2, which its report lacks")
                            .arg(c.name, c.resetGroup));
                break;
        }
        return a;
    }

    // Exchanges the totals but not the instance number, so a restart made in the meantime keeps
    // its place in the recorded finals.
    static void swapValues(Accum &a, Accum &b) {
        std::swap(a.sum, b.sum);
        std::swap(a.min, b.min);
        std::swap(a.max, b.max);
        std::swap(a.count, b.count);
        std::swap(a.variable, b.variable);
    }

    // Trades the totals with the pending row for those with it (page totals already start afresh).
    void swapPendingRow() {
        // Calling it a second time undoes the first, so openPage calls it in pairs around the
        // heads.
        for (auto &[comp, before] : pendingRow_.before)
            if (before.scope != Scope::Page)
                swapValues(accums_.at(comp), before);
    }

    // Needs an instance of 0 or more. The list grows as needed, and an instance not yet recorded
    // holds a null value.
    void recordFinal(Accum &a) {
        std::vector<QVariant> &values = finals_[a.comp];
        if (int(values.size()) <= a.instance)
            values.resize(size_t(a.instance) + 1);
        values[size_t(a.instance)] = a.result();
    }

    // Stores the finished value before clearing it. With groups A and B, the restart for A moves
    // the instance to 0, and the restart for B stores A's total at index 0 and moves the instance
    // to 1.
    void restart(Accum &a) {
        if (a.lookAhead && a.instance >= 0)
            recordFinal(a);
        ++a.instance;
        a.clear();
    }

    // A null owner restarts the totals of all reports, as a new page does. The group matters for
    // the Group scope alone, so a break in one group leaves the totals of the others running.
    void restartAccums(Report *owner, Scope scope, ReportGroup *group) {
        for (auto &[comp, a] : accums_)
            if (a.scope == scope && (!owner || a.owner == owner) &&
                (scope != Scope::Group || a.group == group))
                restart(a);
    }

    // A look-ahead total takes the first pass's final value of the same instance: with finals of
    // 120 and 80, the second group's header prints 80. This holds because both passes restart
    // totals in the same order. In the first pass nothing is recorded yet and the running value is
    // used.
    QVariant accumValue(const Accum &a) const {
        if (a.lookAhead) {
            auto it = previousFinals_.find(a.comp);
            if (it != previousFinals_.end() && a.instance >= 0 && a.instance < int(it->second.size()))
                return it->second[size_t(a.instance)];
        }
        return a.result();
    }

    // Adds the current row to the totals of this report. openPage passes the Page scope to count a
    // moved row again in page totals that have just been cleared, which also calls the handler of
    // a page-scoped Variable again for that row.
    void accumulate(Report &owner, std::optional<Scope> only = std::nullopt) {
        for (auto &[comp, a] : accums_) {
            // Each report counts its own rows: a total of the main report leaves sub-report rows out.
            if (a.owner != &owner || (only && a.scope != *only))
                continue;
            if (a.comp->calcKind == CalcKind::Variable) {
                const ComponentHandlers *h = owner.componentHandlers(a.comp->name);
                if (h && h->calc)
                    h->calc(*a.comp, a.variable);
                continue;
            }
            // A calculation without a field counts rows, so every row adds one whatever it holds.
            if (a.comp->field.isEmpty()) {
                ++a.count;
                continue;
            }
            const QVariant v = fieldValue(owner, a.comp->pipeline, a.comp->field);
            // Null values are left out of the count as well: 2, null and 4 average to 3. A text
            // that is no number is skipped too, except by Count, which needs only that a value is
            // there.
            if (v.isNull())
                continue;
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok && a.comp->calcKind != CalcKind::Count)
                continue;
            // The first value sets both limits, as comparing with the initial 0 would make 0 the
            // maximum of all-negative values.
            if (a.count == 0) {
                a.min = a.max = d;
            } else {
                a.min = std::min(a.min, d);
                a.max = std::max(a.max, d);
            }
            a.sum += d;
            ++a.count;
        }
    }

    // ---- pages. A page opens when the first band prints on it, so a section ending the report leaves
    // no empty page behind.

    void startPageSet() {
        // The id is the place of the set in setCounts_, which keeps its entry after the set leaves
        // the stack. Sets get their ids in the order they start, so the second pass finds the
        // first pass's count under the same id.
        setStack_.push_back({int(setCounts_.size()), 0});
        setCounts_.push_back(0);
    }

    // The lowest position body bands may reach: a page 297 mm high with a bottom margin of 10 and
    // a visible footer of 15 gives 272.
    double bottomLimit() const {
        double limit = pageReport_->page.height - pageReport_->page.marginBottom;
        if (pageReport_->pageFooter->visible)
            limit -= pageReport_->pageFooter->height;
        return limit;
    }

    // Starts a page of the size of pageReport_ and prints its heads: page header, a waiting title,
    // column headers, and the repeated headers of open groups. On return y_ is where the body
    // begins.
    void openPage() {
        column_ = 0;
        pageOpen_ = true;
        pages_.emplace_back();
        const PageSetup &setup = pageReport_->page;
        pages_.back().width = setup.width;
        pages_.back().height = setup.height;
        // pageNo_ counts all pages of the output, while set.page counts within the current
        // numbering set and is what page number variables print.
        root_.pageNo_ = int(pages_.size());
        PageSet &set = setStack_.back();
        ++set.page;
        setCounts_[size_t(set.id)] = set.page;
        y_ = setup.marginTop;
        // Comes before the heads, so a page total in the page header belongs to the new page.
        restartAccums(nullptr, Scope::Page, nullptr);
        // The heads of a page show what was brought forward, without the row that moved here.
        const bool moving = pendingRow_.owner != nullptr;
        // The row that did not fit was already added to the totals. The page totals have just been
        // cleared, so it is counted in them again; the other totals are put back to their values
        // before the row while the heads print, and restored afterwards.
        if (moving) {
            accumulate(*pendingRow_.owner, Scope::Page);
            swapPendingRow();
        }
        printBand(*pageReport_, *pageReport_->pageHeader, false);
        if (pendingTitle_ == pageReport_) {
            // Cleared before the title prints, so the title appears on one page and layoutBody can
            // tell that it has been shown.
            pendingTitle_ = nullptr;
            printBand(*pageReport_, *pageReport_->title, false);
        }
        printBand(*pageReport_, *pageReport_->columnHeader, false);
        // active_ runs from the outermost report inward. Reports inside pageReport_ repeat their
        // column headers; those around a section do not, as the section's pages are its own.
        const auto owner = std::find(active_.begin(), active_.end(), pageReport_);
        for (auto it = owner == active_.end() ? active_.begin() : owner + 1; it != active_.end(); ++it)
            printBand(**it, *(*it)->columnHeader, false);
        // Starts at the page's own report, whose open groups repeat their headers as well.
        for (auto it = owner == active_.end() ? active_.begin() : owner; it != active_.end(); ++it)
            for (auto &g : (*it)->groups)
                if (g->reprintHeader && openGroups_.count(g.get()))
                    printBand(**it, *g->header, false);
        if (moving)
            swapPendingRow();
        // Heads do not count as content. A band that does not fit right below them therefore
        // prints here instead of asking for one new page after another.
        pageEmpty_ = true;
    }

    // Does nothing when no page is open, so sections and the end of a run can call it freely.
    void closePage() {
        if (!pageOpen_)
            return;
        // A row that moves to the next page counts in that page's totals, not in this one's.
        if (pendingRow_.owner)
            for (auto &[comp, before] : pendingRow_.before)
                if (before.scope == Scope::Page)
                    swapValues(accums_.at(comp), before);
        // The footer sits at a fixed place above the bottom margin, however little the body
        // filled. The page must still count as open while it prints, because printBand would
        // otherwise open another.
        ReportBand &footer = *pageReport_->pageFooter;
        y_ = pageReport_->page.height - pageReport_->page.marginBottom - footer.height;
        printBand(*pageReport_, footer, false);
        pageOpen_ = false;
    }

    void newPage() {
        closePage();
        openPage();
    }

    // Ends a row of detail columns that is not full yet: what follows starts below its tallest cell.
    void finishColumnRow() {
        if (column_ == 0)
            return;
        column_ = 0;
        y_ = std::max(y_, columnBottom_);
    }

    // ---- the body of a report: its rows, groups and summary

    // Sets the master-field link of a sub-report's pipeline for the current row of the report above and
    // clears it again, also when the walk fails.
    struct LinkGuard {
        ReportPipeline *pipe = nullptr;
        ~LinkGuard() {
            if (pipe)
                pipe->clearLink();
        }
    };

    // Links by the sub-report's own master fields when it has some, else by the master pipeline
    // its data pipeline names; with neither it walks all its rows. The values go through
    // pipelineValue, so a sub-report in a group footer is linked to the last row of that group.
    void linkToMaster(Report &r, ReportPipeline *pipe, LinkGuard &guard) {
        if (!pipe || !r.parent())
            return;
        QVariantList values;
        if (!r.masterFields.isEmpty()) {
            ReportPipeline *master = pipelineOf(*r.parent(), QString());
            if (!master)
                throw ReportError(
                    QStringLiteral("The sub-report %1 is linked to a report without a data pipeline")
                        .arg(r.name));
            for (const QString &f : r.masterFields) values << pipelineValue(master, f);
            pipe->setLink(r.detailFields, values);
        } else if (ReportPipeline *master = pipe->masterPipeline()) {
            for (const QString &f : pipe->masterFields()) values << pipelineValue(master, f);
            pipe->setLink(pipe->detailFields(), values);
        } else {
            return;
        }
        guard.pipe = pipe;
    }

    void layoutBody(Report &r, bool section) {
        // Lays out one report from title to summary, for the root as well as for each printing of
        // a sub-report. A pipeline has one current row, so a report may not walk one that an
        // enclosing report is still walking.
        ReportPipeline *pipe = pipelineOf(r, QString());
        if (pipe && std::find(walking_.begin(), walking_.end(), pipe) != walking_.end())
            throw ReportError(
                QStringLiteral(
                    "The sub-report walks the data pipeline %1, which its report is already walking")
                    .arg(pipe->name()));
        LinkGuard guard;
        linkToMaster(r, pipe, guard);
        active_.push_back(&r);
        // A sub-report's totals start again each time it prints, so each master row gets its own.
        restartAccums(&r, Scope::Report, nullptr);
        // The report's first page carries its page header and title before any section.
        if (&r == &root_ &&
            (hasContent(*r.pageHeader) || hasContent(*r.title) || hasContent(*r.columnHeader)))
            ensurePage();
        // A section's title and column header wait for openPage, which puts them below the
        // section's page header. A child sub-report prints them in the flow, while the root's come
        // with its first page.
        if (section) {
            pendingTitle_ = &r;
        } else if (&r != &root_) {
            printBand(r, *r.title, true);
            printBand(r, *r.columnHeader, true);
        }
        // Without a pipeline the detail band prints once and counts as one row.
        if (!pipe) {
            if (&r == &root_)
                noData_ = false;
            accumulate(r);
            printBand(r, *r.detail, true);
        } else {
            walkRows(r, pipe);
        }
        // walkRows leaves the last row frozen, so fields in the summary show its values although
        // the pipeline is at its end. The entry is dropped afterwards, or the next walk of this
        // pipeline would read old values.
        printBand(r, *r.summary, true);
        if (pipe)
            frozen_.erase(pipe);
        if (pendingTitle_ == &r) {
            // A section that printed nothing still shows its title.
            ensurePage();
        }
        active_.pop_back();
    }

    // Prints one detail band for each row, closing and opening groups wherever a group field
    // changes. Keys are compared as text, so a null and an empty value fall into the same group.
    void walkRows(Report &r, ReportPipeline *pipe) {
        walking_.push_back(pipe);
        const std::map<QString, QString> keep = snapshotFields(r, pipe);
        std::map<QString, QVariant> last;
        std::vector<QString> previous(r.groups.size());
        bool firstRow = true;
        pipe->traverseFirst();
        if (&r == &root_)
            noData_ = pipe->eof();
        while (!pipe->eof()) {
            // The outermost group whose value changed; the groups inside it break with it. With
            // groups region and city, a new city in the same region gives 1 and ends the city
            // alone, while a new region gives 0 and ends both.
            int breakLevel = -1;
            for (size_t gi = 0; gi < r.groups.size(); ++gi) {
                const QString key = fieldValue(r, r.groups[gi]->pipeline, r.groups[gi]->field).toString();
                if (firstRow || key != previous[gi]) {
                    breakLevel = int(gi);
                    break;
                }
            }
            if (breakLevel >= 0) {
                if (!firstRow) {
                    // The pipeline is already on the first row of the next group, so the finished
                    // group's last row stands in for it while the footers print, innermost first.
                    frozen_[pipe] = last;
                    for (int gi = int(r.groups.size()) - 1; gi >= breakLevel; --gi)
                        closeGroup(r, *r.groups[gi]);
                    frozen_.erase(pipe);
                }
                for (size_t gi = size_t(breakLevel); gi < r.groups.size(); ++gi) {
                    ReportGroup &g = *r.groups[gi];
                    previous[gi] = fieldValue(r, g.pipeline, g.field).toString();
                    // The first row and a page without body content need no break, which would
                    // leave an empty page.
                    if (g.newPage && !firstRow && !pageEmpty_)
                        newPage();
                    // The restart comes first so that a look-ahead total in the header takes the
                    // value of the new group. The group counts as open only after its header, or a
                    // page break caused by that header would print it twice.
                    restartAccums(&r, Scope::Group, &g);
                    printBand(r, *g.header, true);
                    openGroups_.insert(&g);
                }
            }
            // Keeps the totals as they stood before this row. If the detail band has to move to a
            // new page, closePage and openPage use them to print the footer and the heads without
            // it.
            pendingRow_.owner = &r;
            pendingRow_.before.clear();
            for (const auto &[comp, a] : accums_)
                if (a.owner == &r)
                    pendingRow_.before.emplace_back(comp, a);
            accumulate(r);
            printBand(r, *r.detail, true);
            // Also needed when the band was hidden and printBand returned early, as a later page
            // break would otherwise take the row for one that moved.
            pendingRow_.owner = nullptr;
            // Must be read before traverseNext, since the next turn may find a group break and
            // need this row.
            for (const auto &[upper, field] : keep) last[upper] = pipe->value(field);
            firstRow = false;
            pipe->traverseNext();
        }
        // Stays in place for the summary, and layoutBody removes it. Without rows the map is
        // empty, so fields read as null at the end of the pipeline.
        frozen_[pipe] = last;
        if (!firstRow)
            for (int gi = int(r.groups.size()) - 1; gi >= 0; --gi) closeGroup(r, *r.groups[gi]);
        walking_.pop_back();
    }

    // The group stays open while its footer prints, so a page break before the footer still
    // repeats the group header above it.
    void closeGroup(Report &r, ReportGroup &g) {
        printBand(r, *g.footer, true);
        openGroups_.erase(&g);
    }

    static bool hasContent(const ReportBand &band) {
        return band.visible && (band.height > 0 || !band.components.empty());
    }

    void ensurePage() {
        if (!pageOpen_)
            openPage();
    }

    // ---- bands

    struct Prepared {
        ReportComponent *comp;
        QPointF offset;  // of the region holding it, relative to the band
        QString text;
        QVariant value;
        QImage image;
        // Millimetres; at least the designed height for a stretched text and the computed height
        // for a cross-tab.
        double height;
        QString drillKey;  // a drill-down component: the key of the sub-report it opens
        double top() const { return offset.y() + comp->rect.y(); }
        double bottom() const { return top() + height; }
    };

    // Points into the vector of prepared components, so that vector must not grow while runs
    // exist. The key stays empty for sections, and shown is false for a collapsed drill-down.
    struct SubReportRun {
        Prepared *p;
        QString key;
        bool shown;
    };

    // The key of one printing of a sub-report: the key of the sub-report instance it sits in, its name
    // and how often it printed there. Stable between renders, so a drill-down toggle survives a re-render.
    QString instanceKey(const ReportComponent &c) {
        // The second printing of Orders gets "/Orders#1", and Lines inside it "/Orders#1/Lines#0".
        // Each call moves the counter on, so call it once per printing. A component without a name
        // is known by its address, so its key holds only as long as the component lives.
        const QString id = c.name.isEmpty() ? QStringLiteral("@%1").arg(quintptr(&c), 0, 16) : c.name;
        const QString base = drillPath_ + QLatin1Char('/') + id;
        return base + QLatin1Char('#') + QString::number(drillCounts_[base]++);
    }

    // Prints one band at y_ and moves y_ below it. body is false for heads and page footers, which
    // never break the page and do not count as content.
    void printBand(Report &owner, ReportBand &band, bool body) {
        if (band.components.empty() && band.height <= 0)
            return;
        // The handler runs before the visibility check, so it can hide or show the band for this
        // printing. A hidden band gets no afterPrint call.
        const BandHandlers *handlers = band.name.isEmpty() ? nullptr : owner.bandHandlers(band.name);
        if (handlers && handlers->beforePrint)
            handlers->beforePrint(band);
        if (!band.visible)
            return;
        const bool across =
            body && &band == owner.detail.get() && owner.detailColumns > 1 && owner.columnWidth > 0;
        if (!across)
            finishColumnRow();
        // The contents, calculations included, are settled before the band finds its page, because
        // stretched texts decide its height. System variables wait for emitItem, when the page
        // number is known.
        std::vector<Prepared> prepared;
        prepare(owner, band.components, QPointF(0, 0), prepared);

        std::vector<SubReportRun> children, sections;
        double subTop = 1e18, subBottom = -1;
        for (Prepared &p : prepared) {
            if (p.comp->kind != ComponentKind::SubReport || !p.comp->subReport)
                continue;
            if (p.comp->subReportKind == SubReportKind::Section) {
                sections.push_back({&p, QString(), true});
                continue;
            }
            const QString key = instanceKey(*p.comp);
            bool shown = true;
            // A toggle reverses the designed state: an expanded sub-report is hidden once its key
            // is in drillToggles_, and a collapsed one is shown. The component named by drillDown
            // receives the key, which its display item then carries.
            if (!p.comp->drillDown.isEmpty()) {
                shown = p.comp->expanded != root_.drillToggles_.contains(key);
                for (Prepared &q : prepared)
                    if (q.comp->name == p.comp->drillDown && q.drillKey.isEmpty())
                        q.drillKey = key;
            }
            children.push_back({&p, key, shown});
            subTop = std::min(subTop, p.top());
            subBottom = std::max(subBottom, p.top() + p.comp->rect.height());
        }
        std::stable_sort(children.begin(), children.end(), [](const SubReportRun &a, const SubReportRun &b) {
            return a.p->top() < b.p->top();
        });

        // Without child sub-reports the band is one block. With them, what lies below the lowest
        // sub-report prints after the sub-reports, wherever they ended.
        std::vector<Prepared *> lead, trailing;
        // With a sub-report from 10 to 20 mm in a band of 40, a component at 5 leads and one at 25
        // trails; one beside it, at 12, leads as well. The lead is at least 10 mm high, or as far
        // down as its lowest component reaches.
        double leadHeight = children.empty() ? band.height : subTop;
        double tailBottom = band.height;
        for (Prepared &p : prepared) {
            if (p.comp->kind == ComponentKind::SubReport)
                continue;
            if (!children.empty() && p.top() >= subBottom - 1e-6) {
                trailing.push_back(&p);
                tailBottom = std::max(tailBottom, p.bottom());
            } else {
                lead.push_back(&p);
                leadHeight = std::max(leadHeight, p.bottom());
            }
        }
        // A band holding nothing but sections prints no page of its own.
        if (!lead.empty() || !children.empty() || sections.empty()) {
            ensurePage();
            // Later cells of a column row print beside the first without a check of their own, so
            // a row stays on one page.
            const bool nextColumn = across && children.empty() && column_ > 0;
            // The small tolerance keeps rounding from moving a band that fits exactly. A band too
            // tall for an empty page stays and is cut by emitAcrossPages.
            if (!nextColumn && body && y_ + leadHeight > bottomLimit() + 1e-6 && !pageEmpty_)
                newPage();
            // Page breaks after this point, in sub-reports or further slices of the band, must
            // leave the row counted where it began.
            if (pendingRow_.owner == &owner && &band == owner.detail.get())
                pendingRow_.owner = nullptr;  // the row prints here
            const double top = nextColumn ? columnTop_ : y_;
            const int page = int(pages_.size());
            if (across && children.empty()) {
                // One cell of a row of columns: the row's top, shifted to the column.
                if (column_ == 0) {
                    columnTop_ = top;
                    columnBottom_ = top;
                }
                for (Prepared *p : lead) {
                    // With a column width of 60, the third cell, column_ 2, moves 120 mm to the
                    // right.
                    p->offset.rx() += column_ * owner.columnWidth;
                    emitItem(owner, band, *p, top);
                }
                // Until the row is full, y_ returns to the row's top; then finishColumnRow moves
                // it below the tallest cell.
                columnBottom_ = std::max(columnBottom_, top + leadHeight);
                if (++column_ >= owner.detailColumns)
                    finishColumnRow();
                else
                    y_ = columnTop_;
            } else if (body && children.empty() && top + leadHeight > bottomLimit() + 1e-6) {
                y_ = emitAcrossPages(owner, band, lead, top, leadHeight);
            } else {
                for (Prepared *p : lead) emitItem(owner, band, *p, top);
                y_ = top + leadHeight;
            }
            if (body)
                pageEmpty_ = false;

            if (!children.empty()) {
                // Each sub-report starts at its place in the band, or below the one before when that grew.
                double previousEnd = -1e18;
                for (const SubReportRun &run : children) {
                    // Nor above what was designed above it, as that grew (a stretched memo).
                    double above = -1e18;
                    for (const Prepared *p : lead)
                        if (p->top() + p->comp->rect.height() <= run.p->top() + 1e-6)
                            above = std::max(above, top + p->bottom());
                    // Positions from the design hold only on the page where the band began. After
                    // a page break, top belongs to an earlier page and the sub-report simply
                    // follows at y_.
                    if (int(pages_.size()) == page)
                        y_ = std::max({top + run.p->top(), previousEnd, above});
                    previousEnd = y_;
                    if (!run.shown)
                        continue;
                    // The printing key becomes the path for sub-reports inside this one, and is
                    // put back so that its neighbours get keys of their own.
                    const QString saved = drillPath_;
                    drillPath_ = run.key;
                    layoutBody(*run.p->comp->subReport, false);
                    drillPath_ = saved;
                    // A section inside the sub-report leaves its page closed, and whatever follows
                    // needs an open one.
                    ensurePage();
                    previousEnd = y_;
                }
                // A component beside the sub-reports may reach lower than they did.
                if (int(pages_.size()) == page)
                    y_ = std::max(y_, top + leadHeight);
                const double tail = std::max(0.0, tailBottom - subBottom);
                if (!trailing.empty() && body && y_ + tail > bottomLimit() + 1e-6 && !pageEmpty_)
                    newPage();
                // Trailing components keep their distance to the lowest designed sub-report edge:
                // with that edge at 20, a component at 25 prints 5 mm below where the sub-reports
                // ended.
                const double base = y_;
                for (Prepared *p : trailing) emitItem(owner, band, *p, base - subBottom);
                y_ = base + tail;
            }
        }

        // Sections print after the rest of the band, each on pages with its own size, header and
        // footer. The open page is closed first, while pageReport_ still names the report whose
        // footer it needs.
        for (const SubReportRun &run : sections) {
            closePage();
            Report *saved = pageReport_;
            Report &section = *run.p->comp->subReport;
            pageReport_ = &section;
            // A set of its own numbers the section from 1. Once it is popped the outer count goes
            // on: after main pages 1 and 2 and a section of three, the next main page is 3.
            if (run.p->comp->resetPageNo)
                startPageSet();
            const QString savedPath = drillPath_;
            drillPath_ = instanceKey(*run.p->comp);
            layoutBody(section, true);
            drillPath_ = savedPath;
            // Comes before the pop and before pageReport_ is restored, so the last footer still
            // shows the section's own page number.
            closePage();
            if (run.p->comp->resetPageNo)
                setStack_.pop_back();
            pageReport_ = saved;
        }
        if (handlers && handlers->afterPrint)
            handlers->afterPrint(band);
    }

    // A band taller than a page (a stretched memo with a long text) goes on over further pages, each
    // page showing the slice of the band that fits below its heads. A stretched text that a page end cuts
    // is cut between its lines and goes on at the top of the next slice; anything else that the page end
    // cuts moves there whole, unless it is taller than a page itself. Returns where the band ends.
    double emitAcrossPages(Report &owner, ReportBand &band, const std::vector<Prepared *> &lead, double top,
                           double height) {
        // A copy and not a pointer, since a text that is cut prints in parts with changing text
        // and height.
        struct Piece {
            Prepared p;
            double at;  // from the top of the band
        };
        std::vector<Piece> pending;
        for (Prepared *p : lead) pending.push_back({*p, p->top()});
        // Positions here are in the band, not on the page. With slices of 242 mm and a memo of 100
        // lines of 5 mm, 48 lines print, the rest goes on at 242, another 48 print, and the last 4
        // start at 484. bandEnd grows from 500 to 504, so the band ends 20 mm below the heads of
        // the third page.
        double bandEnd = height, sliceStart = 0, pageTop = top;
        for (;;) {
            const double sliceEnd = sliceStart + std::max(0.0, bottomLimit() - pageTop);
            auto place = [&](Piece &piece) {
                // emitItem adds the component's designed top itself, so it is taken off here and
                // the piece lands at pageTop + at - sliceStart.
                emitItem(owner, band, piece.p, pageTop + piece.at - sliceStart - piece.p.top());
            };
            std::vector<Piece> later;
            bool printed = false;
            for (Piece &piece : pending) {
                if (piece.at >= sliceEnd - 1e-6) {
                    later.push_back(piece);
                    continue;
                }
                if (piece.at + piece.p.height <= sliceEnd + 1e-6) {
                    place(piece);
                    printed = true;
                    continue;
                }
                if (splitsByLines(piece.p)) {
                    // Must wrap at the same width by which prepare measured the height, or the
                    // number of lines would not match the space kept for them.
                    const ReportComponent &c = *piece.p.comp;
                    const QStringList lines =
                        wrappedLines(piece.p.text, c.font, c.wordWrap ? c.rect.width() : 0);
                    const double line = ReportRenderer::lineHeight(c.font);
                    const int fit = int((sliceEnd - piece.at + 1e-6) / line);
                    Piece rest = piece;
                    rest.p.value = QVariant();  // the text is what prints, in parts
                    if (fit > 0) {
                        Piece head = rest;
                        head.p.text = lines.mid(0, fit).join('\n');
                        head.p.height = fit * line;
                        place(head);
                        printed = true;
                        rest.p.text = lines.mid(fit).join('\n');
                    }
                    // When not even one line fits, fit is 0 and the whole text moves on. What
                    // remains takes up at least one line.
                    rest.p.height = std::max(line, (lines.size() - fit) * line);
                    rest.at = sliceEnd;
                    bandEnd = std::max(bandEnd, rest.at + rest.p.height);
                    later.push_back(rest);
                } else if (piece.p.height > sliceEnd - sliceStart - 1e-6) {
                    place(piece);  // taller than a page by itself: the page end cuts it
                    printed = true;
                } else {
                    // The piece moves to the start of the next slice, and the band grows by the
                    // gap this leaves.
                    piece.at = sliceEnd;
                    bandEnd = std::max(bandEnd, piece.at + piece.p.height);
                    later.push_back(piece);
                }
            }
            if (later.empty())
                return pageTop + std::max(0.0, bandEnd - sliceStart);
            if (!printed && sliceStart > 0) {
                // A whole page took nothing (its heads leave no room for a line): the rest prints here,
                // cut by the page end, rather than on pages without end.
                for (Piece &piece : later) place(piece);
                return bottomLimit();
            }
            pending = std::move(later);
            pageEmpty_ = false;
            newPage();
            // The heads of the new page decide where the slice begins, and they can differ in
            // height from page to page.
            pageTop = y_;
            sliceStart = sliceEnd;
        }
    }

    // DBRichText can be cut because it prints as plain text. RichText holds HTML, which cannot be
    // divided at a line number.
    static bool splitsByLines(const Prepared &p) {
        switch (p.comp->kind) {
            case ComponentKind::Label:
            case ComponentKind::Memo:
            case ComponentKind::DBText:
            case ComponentKind::DBMemo:
            case ComponentKind::DBRichText:
                return p.comp->stretch;
            default:
                return false;
        }
    }

    // The lines of a text as it prints: broken at word boundaries to widthMm (or only at its line ends
    // when widthMm <= 0), trailing blanks dropped.
    static QStringList wrappedLines(const QString &text, const ReportFont &font, double widthMm) {
        // An empty paragraph stays an empty line, so blank lines keep their height when a text is
        // cut. The breaks are found on the same 600 dpi device that measured the height.
        QStringList out;
        const QFont f(ReportRenderer::qfont(font), measureDevice());
        for (const QString &paragraph : text.split('\n')) {
            if (widthMm <= 0 || paragraph.isEmpty()) {
                out << paragraph;
                continue;
            }
            QTextLayout layout(paragraph, f, measureDevice());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(widthMm * kMeasureDpi / kMmPerInch);
                QString part = paragraph.mid(line.textStart(), line.textLength());
                while (part.endsWith(' ')) part.chop(1);
                out << part;
            }
            layout.endLayout();
        }
        return out;
    }

    // Fills in the text, value or image of each visible component and works out its height. The
    // beforePrint handler comes first and may hide the component or change what is read from it
    // here.
    void prepare(Report &owner, std::vector<std::unique_ptr<ReportComponent>> &components, QPointF offset,
                 std::vector<Prepared> &out) {
        for (auto &cp : components) {
            ReportComponent &c = *cp;
            const ComponentHandlers *h = c.name.isEmpty() ? nullptr : owner.componentHandlers(c.name);
            if (h && h->beforePrint)
                h->beforePrint(c);
            if (!c.visible)
                continue;
            Prepared p{&c, offset, QString(), QVariant(), QImage(), c.rect.height(), QString()};
            switch (c.kind) {
                case ComponentKind::Label:
                case ComponentKind::Memo:
                case ComponentKind::RichText:
                    p.text = c.text;
                    break;
                case ComponentKind::DBText:
                case ComponentKind::DBMemo:
                    p.value = fieldValue(owner, c.pipeline, c.field);
                    p.text = formatReportValue(c.displayFormat, dataTypeOf(owner, c, p.value), p.value);
                    break;
                case ComponentKind::DBRichText: {
                    const QVariant v = fieldValue(owner, c.pipeline, c.field);
                    const QByteArray bytes =
                        v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
                    // A database field may hold RTF or ordinary text. Only content starting with
                    // the RTF signature is converted; the rest prints as it is.
                    p.text =
                        bytes.trimmed().startsWith("{\\rtf") ? rtfToPlainText(bytes).trimmed() : v.toString();
                    break;
                }
                case ComponentKind::Calc:
                    p.value = accumValue(accums_.at(&c));
                    p.text = formatReportValue(c.displayFormat, p.value);
                    break;
                case ComponentKind::Image:
                    p.image = c.image;
                    break;
                case ComponentKind::DBImage: {
                    const QVariant v = fieldValue(owner, c.pipeline, c.field);
                    // A null field leaves the image null, and emitItem then prints nothing for it.
                    if (!v.isNull())
                        p.image = QImage::fromData(v.toByteArray());
                    break;
                }
                case ComponentKind::Barcode:
                    p.image = renderBarcodeImage(c.symbology, c.text, c.barcode);
                    break;
                case ComponentKind::DBBarcode:
                    p.image = renderBarcodeImage(
                        c.symbology, fieldValue(owner, c.pipeline, c.field).toString(), c.barcode);
                    break;
                case ComponentKind::Region:
                    // The region goes in before its children so that its background is drawn
                    // beneath them. Their positions are relative to it, so its corner is added to
                    // the offset at each level.
                    out.push_back(p);
                    prepare(owner, c.children, offset + c.rect.topLeft(), out);
                    continue;
                case ComponentKind::CrossTab:
                    p.height = crossTabHeight(owner, c);
                    break;
                default:
                    break;
            }
            // The handler may replace the text, so it has to run before the height is measured.
            // System variables get their call in emitItem, once their text exists.
            if (c.isTextual() && c.kind != ComponentKind::SystemVariable && h && h->getText)
                h->getText(c, p.text);
            // Stretching makes a component taller but never shorter: a field designed 5 mm high
            // stays 5 for a text of 4 and becomes 12 for a text of 12.
            if (c.stretch && c.isTextual()) {
                double needed = c.kind == ComponentKind::RichText
                                    ? richTextHeight(p.text, c)
                                    : textHeight(p.text, c.font, c.wordWrap ? c.rect.width() : 0);
                p.height = std::max(c.rect.height(), needed);
            }
            out.push_back(std::move(p));
        }
    }

    static double textHeight(const QString &text, const ReportFont &font, double width) {
        return ReportRenderer::textHeight(text, font, width);
    }

    // Lays the HTML out at the component's width and returns the height in millimetres; a width of
    // 100 mm is about 378 pixels here.
    static double richTextHeight(const QString &html, const ReportComponent &c) {
        QTextDocument doc;
        doc.setDefaultFont(ReportRenderer::qfont(c.font));
        doc.setHtml(html);
        // A document without a paint device lays out in pixels of the default 96 dpi.
        doc.setTextWidth(c.rect.width() * kRichTextDpi / kMmPerInch);
        return doc.size().height() * kMmPerInch / kRichTextDpi;
    }

    // Page numbers count within the numbering set of the page (a section may start its own).
    QString variableText(const ReportComponent &c) {
        // The count comes from the first pass when it recorded one. Otherwise it is the number of
        // pages so far, which is what a single pass or a counting pass shows.
        const PageSet &set = setStack_.back();
        const int pageNo = set.page;
        auto known = previousSetCounts_.size() > size_t(set.id) ? previousSetCounts_[size_t(set.id)] : 0;
        const int count = known > 0 ? known : setCounts_[size_t(set.id)];
        const QDateTime now = printTime();
        switch (c.variable) {
            case SystemVariableKind::PageNo:
                return QString::number(pageNo);
            case SystemVariableKind::PageCount:
                return QString::number(count);
            case SystemVariableKind::PageNoDesc:
                return QStringLiteral("Page %1 of %2").arg(pageNo).arg(count);
            case SystemVariableKind::PageSetDesc:
                return QStringLiteral("%1 of %2").arg(pageNo).arg(count);
            case SystemVariableKind::Date:
                return formatReportValue(c.displayFormat, ReportDataType::Date, now.date());
            case SystemVariableKind::Time:
                return formatReportValue(c.displayFormat, ReportDataType::Time, now.time());
            case SystemVariableKind::DateTime:
            case SystemVariableKind::PrintDateTime:
                return formatReportValue(c.displayFormat, ReportDataType::DateTime, now);
        }
        return {};
    }

    // Taken on first use and kept for both passes, so all dates and times in one output agree even
    // when the render runs past midnight.
    QDateTime printTime() {
        if (!printTime_.isValid())
            printTime_ = QDateTime::currentDateTime();
        return printTime_;
    }

    // The rectangle is in millimetres from the corner of the page. top is where the band starts on
    // the page, and the height is the prepared one, so a stretched component gets its grown size.
    DisplayItem baseItem(const ReportBand &band, const Prepared &p, double top) const {
        const ReportComponent &c = *p.comp;
        DisplayItem item;
        item.rect = QRectF(pageReport_->page.marginLeft + p.offset.x() + c.rect.x(),
                           top + p.offset.y() + c.rect.y(), c.rect.width(), p.height);
        item.font = c.font;
        item.alignment = c.alignment;
        item.wordWrap = c.wordWrap;
        item.band = band.kind;
        item.component = c.name;
        item.drillDown = p.drillKey;
        return item;
    }

    // Called once the page is settled, so page numbers are right. The getText handler runs here in
    // the counting pass too, before the check of emit_, so handlers see the same calls in both
    // passes.
    void emitItem(Report &owner, const ReportBand &band, Prepared &p, double top) {
        ReportComponent &c = *p.comp;
        if (c.kind == ComponentKind::SystemVariable) {
            p.text = variableText(c);
            const ComponentHandlers *h = c.name.isEmpty() ? nullptr : owner.componentHandlers(c.name);
            if (h && h->getText)
                h->getText(c, p.text);
        }
        if (!emit_)
            return;
        std::vector<DisplayItem> &items = pages_.back().items;
        DisplayItem item = baseItem(band, p, top);
        switch (c.kind) {
            case ComponentKind::Label:
            case ComponentKind::Memo:
            case ComponentKind::DBText:
            case ComponentKind::DBMemo:
            case ComponentKind::DBRichText:
            case ComponentKind::Calc:
            case ComponentKind::SystemVariable:
                item.kind = DisplayItemKind::Text;
                item.text = p.text;
                item.brushColor = c.backColor;
                item.value = p.value;
                item.displayFormat = c.displayFormat;
                break;
            case ComponentKind::RichText:
                item.kind = DisplayItemKind::RichText;
                item.text = p.text;
                break;
            case ComponentKind::Image:
            case ComponentKind::DBImage:
            case ComponentKind::Barcode:
            case ComponentKind::DBBarcode:
                if (p.image.isNull())
                    return;
                item.kind = DisplayItemKind::Image;
                item.image = p.image;
                break;
            case ComponentKind::Line:
                item.kind = DisplayItemKind::Line;
                item.penColor = c.penColor;
                item.penWidth = c.penWidth;
                break;
            case ComponentKind::Shape:
            case ComponentKind::Region:
                // A region with neither a fill nor a border serves to group its children and draws
                // nothing. With a fill alone, the pen colour is made invalid below so that no
                // border is asked for.
                if (c.kind == ComponentKind::Region && !c.brushColor.isValid() && c.penWidth <= 0)
                    return;
                item.kind = c.shape == ShapeKind::Ellipse     ? DisplayItemKind::Ellipse
                            : c.shape == ShapeKind::RoundRect ? DisplayItemKind::RoundRect
                                                              : DisplayItemKind::Rect;
                item.penColor = c.penColor;
                item.penWidth = c.penWidth;
                item.brushColor = c.brushColor;
                if (c.kind == ComponentKind::Region && c.penWidth <= 0)
                    item.penColor = QColor();
                break;
            case ComponentKind::CrossTab:
                // A cross-tab adds its own items, one for each cell, so the base item gives it no
                // more than a position.
                emitCrossTab(owner, band, c, item.rect.topLeft());
                return;
            case ComponentKind::SubReport:
                return;
        }
        items.push_back(std::move(item));
    }

    // ---- cross-tab: rows by rowField, columns by columnField, cells the sum (or count) of valueField

    struct CrossTable {
        QStringList rows, columns;
        std::map<std::pair<QString, QString>, double> cells;
        std::map<QString, double> rowTotals, columnTotals;
        double total = 0;
    };

    // Reads the whole pipeline once and moves its current row, which is why a pipeline being
    // walked by a report is refused. Rows its filter does not keep are skipped.
    CrossTable crossTable(Report &owner, ReportComponent &c) {
        ReportPipeline *p = pipelineOf(owner, c.pipeline);
        if (!p)
            throw ReportError(QStringLiteral("The cross-tab %1 has no data pipeline").arg(c.name));
        if (std::find(walking_.begin(), walking_.end(), p) != walking_.end())
            throw ReportError(
                QStringLiteral(
                    "The cross-tab %1 walks the data pipeline %2, which the report is already walking")
                    .arg(c.name, p->name()));
        CrossTable t;
        std::set<QString> rows, columns;
        for (p->first(); !p->eof(); p->next()) {
            if (!p->keepsRow())
                continue;
            const QString row = p->value(c.rowField).toString();
            const QString column = p->value(c.columnField).toString();
            // Count adds 1 for each row and needs no value field; the other kinds add up the
            // field, where a null or a text that is no number counts as 0.
            double v = 1;
            if (c.calcKind != CalcKind::Count) {
                if (c.valueField.isEmpty())
                    throw ReportError(QStringLiteral("The cross-tab %1 has no value field").arg(c.name));
                v = p->value(c.valueField).toDouble();
            }
            rows.insert(row);
            columns.insert(column);
            t.cells[{row, column}] += v;
            t.rowTotals[row] += v;
            t.columnTotals[column] += v;
            t.total += v;
        }
        // The sets give names in text order without duplicates, so "10" comes before "9".
        t.rows = QStringList(rows.begin(), rows.end());
        t.columns = QStringList(columns.begin(), columns.end());
        return t;
    }

    // Three lines are added to the rows: the column field's name, the column names and the totals.
    // Four rows thus take seven lines, each 1.3 times the line spacing. emitCrossTab has to use
    // the same measure to stay within this height.
    double crossTabHeight(Report &owner, ReportComponent &c) {
        const CrossTable t = crossTable(owner, c);
        return (t.rows.size() + 3) * ReportRenderer::lineHeight(c.font) * 1.3;
    }

    void emitCrossTab(Report &owner, const ReportBand &band, ReportComponent &c, QPointF origin) {
        const CrossTable t = crossTable(owner, c);
        const ComponentHandlers *h = c.name.isEmpty() ? nullptr : owner.componentHandlers(c.name);
        const double rowHeight = ReportRenderer::lineHeight(c.font) * 1.3;
        // One column for the row names and one for the totals are added: four data columns in a
        // width of 120 mm make six cells of 20 mm.
        const int columnCount = int(t.columns.size()) + 2;
        const double cellWidth = c.rect.width() / double(columnCount);
        std::vector<DisplayItem> &items = pages_.back().items;
        auto cell = [&](int row, int column, const QString &text, const QVariant &value, bool bold) {
            CrossTabCell data;
            data.row = row;
            data.column = column;
            // A cell without a value is a caption, which the handler can tell by this flag.
            data.caption = !value.isValid();
            data.value = value;
            data.displayFormat = c.displayFormat;
            data.text = text;
            // The handler may change the text or the format. When it changes just the format of a
            // number, the text is made again from the value; a text it set itself is kept.
            if (h && h->crossTabCell) {
                h->crossTabCell(c, data);
                if (!data.caption && data.displayFormat != c.displayFormat && data.text == text)
                    data.text = formatReportValue(data.displayFormat, ReportDataType::Double, value);
            }
            // Empty cells give no item, so the top left corner stays blank unless a handler fills
            // it.
            if (data.text.isEmpty())
                return;
            DisplayItem item;
            // The column field's name, at row 0 and column 1, stretches over all columns but the
            // first.
            item.rect =
                QRectF(origin.x() + column * cellWidth, origin.y() + row * rowHeight,
                       column == 1 && row == 0 ? cellWidth * (columnCount - 1) : cellWidth, rowHeight);
            item.text = data.text;
            item.value = value;
            item.displayFormat = data.displayFormat;
            item.font = c.font;
            item.font.bold = bold;
            item.alignment = (column == 0 || row == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            item.band = band.kind;
            item.component = c.name;
            items.push_back(std::move(item));
        };
        auto number = [&](double v) { return formatReportValue(c.displayFormat, ReportDataType::Double, v); };
        cell(0, 0, QString(), {}, true);
        cell(0, 1, c.columnField, {}, true);
        cell(1, 0, c.rowField, {}, true);
        for (int j = 0; j < t.columns.size(); ++j) cell(1, j + 1, t.columns[j], {}, true);
        cell(1, columnCount - 1, QStringLiteral("Total"), {}, true);
        for (int i = 0; i < t.rows.size(); ++i) {
            cell(i + 2, 0, t.rows[i], {}, true);
            for (int j = 0; j < t.columns.size(); ++j) {
                // A pair of row and column without data stays blank, which sets it apart from a
                // sum of 0.
                auto it = t.cells.find({t.rows[i], t.columns[j]});
                if (it != t.cells.end())
                    cell(i + 2, j + 1, number(it->second), it->second, false);
            }
            const double total = t.rowTotals.at(t.rows[i]);
            cell(i + 2, columnCount - 1, number(total), total, true);
        }
        const int last = int(t.rows.size()) + 2;
        cell(last, 0, QStringLiteral("Total"), {}, true);
        for (int j = 0; j < t.columns.size(); ++j)
            cell(last, j + 1, number(t.columnTotals.at(t.columns[j])), t.columnTotals.at(t.columns[j]), true);
        cell(last, columnCount - 1, number(t.total), t.total, true);
    }

    // One run of page numbers. id is its place in setCounts_, which remembers the count after the
    // set itself is gone.
    struct PageSet {
        int id = 0;
        int page = 0;  // pages so far
    };

    Report &root_;
    bool emit_ = true;
    bool noData_ = false;
    // True from the end of the heads until a body band prints. It keeps page breaks from leaving
    // pages that hold nothing but heads.
    bool pageEmpty_ = true;
    int column_ = 0;  // the next column of a detail row across columns; 0: a new row
    double columnTop_ = 0, columnBottom_ = 0;
    bool pageOpen_ = false;
    // Where the next band starts, in millimetres from the top of the page.
    double y_ = 0;
    Report *pageReport_ = nullptr;    // the report whose page header, footer and size the page has
    Report *pendingTitle_ = nullptr;  // its title prints at the top of the next page
    std::vector<DisplayPage> pages_;
    // The reports being laid out, outermost first; a sub-report is on it for as long as its
    // layoutBody runs.
    std::vector<Report *> active_;
    std::vector<ReportPipeline *> walking_;
    std::set<ReportGroup *> openGroups_;
    // Per pipeline, the last row by upper-case field name. An entry exists while footers or a
    // summary print after the pipeline has moved on.
    std::map<ReportPipeline *, std::map<QString, QVariant>> frozen_;
    std::map<ReportComponent *, Accum> accums_;
    QString drillPath_;
    std::map<QString, int> drillCounts_;
    // The detail row being printed until it has found its page, with its page totals before it.
    struct {
        Report *owner = nullptr;
        std::vector<std::pair<ReportComponent *, Accum>> before;
    } pendingRow_;
    std::vector<PageSet> setStack_;
    std::vector<int> setCounts_, previousSetCounts_;
    std::map<ReportComponent *, std::vector<QVariant>> finals_, previousFinals_;
    QDateTime printTime_;
};

// Entry point for a whole report. A sub-report is refused because it takes its link and its page
// from the report that holds it.
RenderedReport ReportRenderer::render(Report &report) {
    if (report.parent())
        throw ReportError(QStringLiteral("A sub-report is rendered through its report"));
    if (report.beforePrint)
        report.beforePrint(report);
    // Lives until the function returns, so both passes and the afterPrint handler run while it is
    // in place.
    const ReportSearchFilters filters(report);
    ReportRendererImpl impl(report);
    RenderedReport out;
    // Sets the pass number and page count back to 0 on every way out, also when a handler or a
    // pipeline throws.
    struct PassGuard {
        Report &r;
        ~PassGuard() {
            r.passNo_ = 0;
            r.pageCount_ = 0;
        }
    } guard{report};
    report.pageCount_ = 0;
    // The counting pass emits no items but lays everything out, so its page count holds for the
    // second pass, which prints.
    if (impl.needsTwoPasses()) {
        report.passNo_ = 1;
        const int count = int(impl.run(false).pages.size());
        report.passNo_ = 2;
        report.pageCount_ = count;
        out = impl.run(true);
    } else {
        report.passNo_ = 1;
        // Cleared just before the pass, so that a request left over from an earlier render does
        // not cause a second layout.
        report.pageCountAsked_ = false;
        out = impl.run(true);
        if (report.pageCountAsked_) {
            // A handler asked for the page count (a last-page footer): lay out again knowing it.
            report.passNo_ = 2;
            report.pageCount_ = int(out.pages.size());
            out = impl.run(true);
        }
    }
    // Runs after the last pass, while pass number and page count are still set, and not at all
    // when a pass has thrown.
    if (report.afterPrint)
        report.afterPrint(report);
    return out;
}
