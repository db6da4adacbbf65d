#include "platform/report/ReportRenderer.h"

#include "platform/office/Rtf.h"
#include "platform/report/DisplayFormat.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QMap>
#include <QTextDocument>

#include <zint.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

constexpr double kMeasureDpi = 600.0;
constexpr double kMmPerInch = 25.4;
constexpr double kRichTextDpi = 96.0;

// A 600 dpi device for font metrics, so measured sizes do not depend on the screen.
QPaintDevice *measureDevice() {
    static QImage image = [] {
        QImage img(4, 4, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(kMeasureDpi / kMmPerInch * 1000));
        img.setDotsPerMeterY(qRound(kMeasureDpi / kMmPerInch * 1000));
        return img;
    }();
    return &image;
}

bool showsPageCount(Report &report) {
    bool found = false;
    report.forEachComponent([&](ReportComponent &c) {
        if (c.kind == ComponentKind::SystemVariable &&
            (c.variable == SystemVariableKind::PageCount || c.variable == SystemVariableKind::PageNoDesc ||
             c.variable == SystemVariableKind::PageSetDesc))
            found = true;
    });
    return found;
}

int zintSymbology(const QString &name) {
    const QString n = name.toLower();
    if (n == QLatin1String("code128"))
        return BARCODE_CODE128;
    if (n == QLatin1String("code39"))
        return BARCODE_CODE39;
    if (n == QLatin1String("ean13") || n == QLatin1String("ean"))
        return BARCODE_EANX;
    if (n == QLatin1String("qr") || n == QLatin1String("qrcode"))
        return BARCODE_QRCODE;
    if (n == QLatin1String("datamatrix"))
        return BARCODE_DATAMATRIX;
    if (n == QLatin1String("pdf417"))
        return BARCODE_PDF417;
    return -1;
}

}  // namespace

QImage renderBarcodeImage(const QString &symbology, const QString &text) {
    const int type = zintSymbology(symbology);
    if (type < 0)
        throw ReportError(QStringLiteral("The barcode type %1 is not known").arg(symbology));
    if (text.isEmpty())
        return {};
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol)
        throw ReportError(QStringLiteral("No memory for a barcode"));
    symbol->symbology = type;
    symbol->input_mode = UNICODE_MODE;
    symbol->scale = 2;
    const QByteArray data = text.toUtf8();
    const int error = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char *>(data.constData()),
                                                 int(data.size()), 0);
    if (error >= ZINT_ERROR) {
        const QString message = QString::fromUtf8(symbol->errtxt);
        ZBarcode_Delete(symbol);
        throw ReportError(QStringLiteral("The %1 barcode cannot encode \"%2\": %3").arg(symbology, text, message));
    }
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    for (int row = 0; row < symbol->bitmap_height; ++row)
        std::memcpy(image.scanLine(row), symbol->bitmap + size_t(row) * symbol->bitmap_width * 3,
                    size_t(symbol->bitmap_width) * 3);
    ZBarcode_Delete(symbol);
    return image;
}

QFont ReportRenderer::qfont(const ReportFont &f) {
    QFont font(f.family);
    font.setPointSizeF(f.pointSize > 0 ? f.pointSize : 10);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return font;
}

double ReportRenderer::lineHeight(const ReportFont &font) {
    QFontMetricsF fm(qfont(font), measureDevice());
    return fm.lineSpacing() * kMmPerInch / kMeasureDpi;
}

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

QString RenderedReport::pageText(int index) const {
    if (index < 0 || index >= int(pages.size()))
        return {};
    std::vector<const DisplayItem *> texts;
    for (const DisplayItem &item : pages[index].items)
        if ((item.kind == DisplayItemKind::Text || item.kind == DisplayItemKind::RichText) && !item.text.isEmpty())
            texts.push_back(&item);
    std::stable_sort(texts.begin(), texts.end(), [](const DisplayItem *a, const DisplayItem *b) {
        if (std::fabs(a->rect.top() - b->rect.top()) > 1.0)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QString out;
    double lineTop = -1e9;
    for (const DisplayItem *item : texts) {
        if (std::fabs(item->rect.top() - lineTop) > 1.0) {
            if (!out.isEmpty())
                out += '\n';
            lineTop = item->rect.top();
        } else {
            out += ' ';
        }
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
    explicit ReportRendererImpl(Report &report) : root_(report) {}

    RenderedReport run(bool emitItems, int pageCount) {
        emit_ = emitItems;
        root_.pageCount_ = pageCount;
        pages_.clear();
        active_.clear();
        frozen_.clear();
        accums_.clear();
        collectAccumulators(root_);
        startPage();
        layoutBody(root_);
        endPage();
        RenderedReport out;
        out.documentName = root_.documentName;
        out.page = root_.page;
        out.pages = std::move(pages_);
        out.noData = noData_;
        return out;
    }

private:
    struct Accum {
        ReportComponent *comp = nullptr;
        Report *owner = nullptr;
        BandKind scope = BandKind::Summary;
        ReportGroup *group = nullptr;
        double sum = 0, min = 0, max = 0;
        qint64 count = 0;
        QVariant variable;
        void reset() {
            sum = min = max = 0;
            count = 0;
            variable = QVariant();
        }
        QVariant result() const {
            switch (comp->calcKind) {
                case CalcKind::Sum: return sum;
                case CalcKind::Count: return count;
                case CalcKind::Min: return count ? QVariant(min) : QVariant(0.0);
                case CalcKind::Max: return count ? QVariant(max) : QVariant(0.0);
                case CalcKind::Average: return count ? QVariant(sum / double(count)) : QVariant(0.0);
                case CalcKind::Variable: return variable;
            }
            return {};
        }
    };

    // ---- data access

    ReportPipeline *pipelineOf(Report &owner, const QString &name) {
        const QString n = name.isEmpty() ? owner.pipelineName : name;
        if (n.isEmpty())
            return nullptr;
        ReportPipeline *p = owner.pipeline(n);
        if (!p)
            throw ReportError(QStringLiteral("The report %1 uses the data pipeline %2, which is not available")
                                  .arg(root_.name.isEmpty() ? root_.fileName : root_.name, n));
        return p;
    }

    QVariant fieldValue(Report &owner, const QString &pipelineName, const QString &field) {
        ReportPipeline *p = pipelineOf(owner, pipelineName);
        if (!p)
            throw ReportError(QStringLiteral("The field %1 has no data pipeline").arg(field));
        auto it = frozen_.find(p);
        if (it != frozen_.end()) {
            auto v = it->second.find(field.toUpper());
            if (v != it->second.end())
                return v->second;
        }
        if (p->eof()) {
            if (!p->hasField(field))
                throw ReportError(QStringLiteral("The data pipeline %1 has no field %2").arg(p->name(), field));
            return {};
        }
        return p->value(field);
    }

    ReportDataType dataTypeOf(Report &owner, const ReportComponent &c, const QVariant &value) {
        if (value.isNull())
            return ReportDataType::Other;
        const ReportDataType declared = pipelineOf(owner, c.pipeline)->fieldType(c.field);
        return declared != ReportDataType::Other ? declared : reportDataTypeOf(value);
    }

    // Every field of pipeline p that owner's layout reads, so the last row of a group can be kept while
    // the pipeline already stands on the next one.
    std::map<QString, QString> snapshotFields(Report &owner, ReportPipeline *p) {
        std::map<QString, QString> fields;
        std::function<void(ReportComponent &)> visit = [&](ReportComponent &c) {
            if (!c.field.isEmpty() && pipelineOf(owner, c.pipeline) == p)
                fields[c.field.toUpper()] = c.field;
            for (auto &child : c.children)
                visit(*child);
        };
        for (ReportBand *band : owner.bands())
            for (auto &c : band->components)
                visit(*c);
        for (auto &g : owner.groups)
            if (pipelineOf(owner, g->pipeline) == p)
                fields[g->field.toUpper()] = g->field;
        return fields;
    }

    // ---- accumulators

    void collectAccumulators(Report &owner) {
        for (ReportBand *band : owner.bands()) {
            ReportGroup *group = nullptr;
            for (auto &g : owner.groups)
                if (g->header.get() == band || g->footer.get() == band)
                    group = g.get();
            std::function<void(ReportComponent &)> visit = [&](ReportComponent &c) {
                if (c.kind == ComponentKind::Calc) {
                    Accum a;
                    a.comp = &c;
                    a.owner = &owner;
                    a.scope = band->kind;
                    a.group = group;
                    accums_[&c] = a;
                }
                if (c.subReport)
                    collectAccumulators(*c.subReport);
                for (auto &child : c.children)
                    visit(*child);
            };
            for (auto &c : band->components)
                visit(*c);
        }
    }

    void resetAccums(Report &owner, BandKind scope, ReportGroup *group) {
        for (auto &[comp, a] : accums_) {
            if (a.owner != &owner)
                continue;
            const bool groupScope = a.scope == BandKind::GroupHeader || a.scope == BandKind::GroupFooter;
            const bool pageScope = a.scope == BandKind::PageHeader || a.scope == BandKind::PageFooter;
            if (group ? (groupScope && a.group == group)
                      : (scope == BandKind::PageHeader ? pageScope : (!groupScope && !pageScope)))
                a.reset();
        }
    }

    void accumulate(Report &owner) {
        for (auto &[comp, a] : accums_) {
            // Page totals of the main report count the rows of the main report only.
            if (a.owner != &owner)
                continue;
            if (a.comp->calcKind == CalcKind::Variable) {
                const ComponentHandlers *h = owner.componentHandlers(a.comp->name);
                if (h && h->calc)
                    h->calc(*a.comp, a.variable);
                continue;
            }
            if (a.comp->field.isEmpty()) {
                ++a.count;
                continue;
            }
            const QVariant v = fieldValue(owner, a.comp->pipeline, a.comp->field);
            if (v.isNull())
                continue;
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok && a.comp->calcKind != CalcKind::Count)
                continue;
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

    // ---- pages

    double bottomLimit() const {
        double limit = root_.page.height - root_.page.marginBottom;
        if (root_.pageFooter->visible)
            limit -= root_.pageFooter->height;
        return limit;
    }

    void startPage() {
        pages_.emplace_back();
        pages_.back().width = root_.page.width;
        pages_.back().height = root_.page.height;
        root_.pageNo_ = int(pages_.size());
        y_ = root_.page.marginTop;
        resetAccums(root_, BandKind::PageHeader, nullptr);
        printBand(root_, *root_.pageHeader, false);
        if (pages_.size() == 1)
            printBand(root_, *root_.title, false);
        printBand(root_, *root_.columnHeader, false);
        for (Report *r : active_) {
            if (r == &root_)
                continue;
            printBand(*r, *r->columnHeader, false);
        }
        for (Report *r : active_)
            for (auto &g : r->groups)
                if (g->reprintHeader && openGroups_.count(g.get()))
                    printBand(*r, *g->header, false);
        pageEmpty_ = true;
    }

    void endPage() {
        ReportBand &footer = *root_.pageFooter;
        y_ = root_.page.height - root_.page.marginBottom - footer.height;
        printBand(root_, footer, false);
    }

    void newPage() {
        endPage();
        startPage();
    }

    // ---- the body of a report: its rows, groups and summary

    void layoutBody(Report &r) {
        ReportPipeline *pipe = pipelineOf(r, QString());
        if (pipe && std::find(walking_.begin(), walking_.end(), pipe) != walking_.end())
            throw ReportError(QStringLiteral("The sub-report walks the data pipeline %1, which its report is already walking")
                                  .arg(pipe->name()));
        active_.push_back(&r);
        if (&r != &root_) {
            printBand(r, *r.title, true);
            printBand(r, *r.columnHeader, true);
        }
        resetAccums(r, BandKind::Summary, nullptr);
        if (!pipe) {
            if (&r == &root_)
                noData_ = false;
            accumulate(r);
            printBand(r, *r.detail, true);
        } else {
            walking_.push_back(pipe);
            const std::map<QString, QString> keep = snapshotFields(r, pipe);
            std::map<QString, QVariant> last;
            std::vector<QString> previous(r.groups.size());
            bool firstRow = true;
            pipe->traverseFirst();
            if (&r == &root_)
                noData_ = pipe->eof();
            while (!pipe->eof()) {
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
                        frozen_[pipe] = last;
                        for (int gi = int(r.groups.size()) - 1; gi >= breakLevel; --gi)
                            closeGroup(r, *r.groups[gi]);
                        frozen_.erase(pipe);
                    }
                    for (size_t gi = size_t(breakLevel); gi < r.groups.size(); ++gi) {
                        ReportGroup &g = *r.groups[gi];
                        previous[gi] = fieldValue(r, g.pipeline, g.field).toString();
                        if (g.newPage && !firstRow && !pageEmpty_)
                            newPage();
                        resetAccums(r, BandKind::GroupHeader, &g);
                        printBand(r, *g.header, true);
                        openGroups_.insert(&g);
                    }
                }
                accumulate(r);
                printBand(r, *r.detail, true);
                for (const auto &[upper, field] : keep)
                    last[upper] = pipe->value(field);
                firstRow = false;
                pipe->traverseNext();
            }
            frozen_[pipe] = last;
            if (!firstRow)
                for (int gi = int(r.groups.size()) - 1; gi >= 0; --gi)
                    closeGroup(r, *r.groups[gi]);
            walking_.pop_back();
        }
        printBand(r, *r.summary, true);
        if (pipe)
            frozen_.erase(pipe);
        active_.pop_back();
    }

    void closeGroup(Report &r, ReportGroup &g) {
        printBand(r, *g.footer, true);
        openGroups_.erase(&g);
    }

    // ---- bands

    struct Prepared {
        ReportComponent *comp;
        QPointF offset;  // of the region holding it, relative to the band
        QString text;
        QVariant value;
        QImage image;
        double height;
    };

    void printBand(Report &owner, ReportBand &band, bool body) {
        if (band.components.empty() && band.height <= 0)
            return;
        const BandHandlers *handlers = band.name.isEmpty() ? nullptr : owner.bandHandlers(band.name);
        if (handlers && handlers->beforePrint)
            handlers->beforePrint(band);
        if (!band.visible)
            return;
        std::vector<Prepared> prepared;
        double height = band.height;
        prepare(owner, band.components, QPointF(0, 0), prepared, height);
        if (body && y_ + height > bottomLimit() + 1e-6 && !pageEmpty_)
            newPage();
        const double top = y_;
        const int page = int(pages_.size());
        std::vector<Prepared *> subReports;
        for (Prepared &p : prepared) {
            if (p.comp->kind == ComponentKind::SubReport)
                subReports.push_back(&p);
            else
                emitItem(owner, band, p, top);
        }
        y_ = top + height;
        if (body)
            pageEmpty_ = false;
        std::stable_sort(subReports.begin(), subReports.end(),
                         [](const Prepared *a, const Prepared *b) { return a->comp->rect.y() < b->comp->rect.y(); });
        for (Prepared *p : subReports) {
            if (int(pages_.size()) == page)
                y_ = top + p->offset.y() + p->comp->rect.y();
            layoutBody(*p->comp->subReport);
            if (int(pages_.size()) == page)
                y_ = std::max(y_, top + height);
        }
        if (handlers && handlers->afterPrint)
            handlers->afterPrint(band);
    }

    void prepare(Report &owner, std::vector<std::unique_ptr<ReportComponent>> &components, QPointF offset,
                 std::vector<Prepared> &out, double &bandHeight) {
        for (auto &cp : components) {
            ReportComponent &c = *cp;
            const ComponentHandlers *h = c.name.isEmpty() ? nullptr : owner.componentHandlers(c.name);
            if (h && h->beforePrint)
                h->beforePrint(c);
            if (!c.visible)
                continue;
            Prepared p{&c, offset, QString(), QVariant(), QImage(), c.rect.height()};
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
                    const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
                    p.text = bytes.trimmed().startsWith("{\\rtf") ? rtfToPlainText(bytes).trimmed() : v.toString();
                    break;
                }
                case ComponentKind::Calc:
                    p.value = accums_.at(&c).result();
                    p.text = formatReportValue(c.displayFormat, p.value);
                    break;
                case ComponentKind::Image:
                    p.image = c.image;
                    break;
                case ComponentKind::DBImage: {
                    const QVariant v = fieldValue(owner, c.pipeline, c.field);
                    if (!v.isNull())
                        p.image = QImage::fromData(v.toByteArray());
                    break;
                }
                case ComponentKind::Barcode:
                    p.image = renderBarcodeImage(c.symbology, c.text);
                    break;
                case ComponentKind::DBBarcode:
                    p.image = renderBarcodeImage(c.symbology, fieldValue(owner, c.pipeline, c.field).toString());
                    break;
                case ComponentKind::Region:
                    out.push_back(p);
                    prepare(owner, c.children, offset + c.rect.topLeft(), out, bandHeight);
                    continue;
                case ComponentKind::CrossTab:
                    p.height = crossTabHeight(owner, c);
                    break;
                default:
                    break;
            }
            if (c.isTextual() && c.kind != ComponentKind::SystemVariable && h && h->getText)
                h->getText(c, p.text);
            if (c.stretch && c.isTextual()) {
                double needed = c.kind == ComponentKind::RichText ? richTextHeight(p.text, c) :
                                textHeight(p.text, c.font, c.wordWrap ? c.rect.width() : 0);
                p.height = std::max(c.rect.height(), needed);
            }
            bandHeight = std::max(bandHeight, offset.y() + c.rect.y() + p.height);
            out.push_back(std::move(p));
        }
    }

    static double textHeight(const QString &text, const ReportFont &font, double width) {
        return ReportRenderer::textHeight(text, font, width);
    }

    static double richTextHeight(const QString &html, const ReportComponent &c) {
        QTextDocument doc;
        doc.setDefaultFont(ReportRenderer::qfont(c.font));
        doc.setHtml(html);
        // A document without a paint device lays out in pixels of the default 96 dpi.
        doc.setTextWidth(c.rect.width() * kRichTextDpi / kMmPerInch);
        return doc.size().height() * kMmPerInch / kRichTextDpi;
    }

    QString variableText(const ReportComponent &c) {
        const int pageNo = root_.pageNo_;
        const int count = root_.pageCount_ > 0 ? root_.pageCount_ : int(pages_.size());
        const QDateTime now = printTime();
        switch (c.variable) {
            case SystemVariableKind::PageNo: return QString::number(pageNo);
            case SystemVariableKind::PageCount: return QString::number(count);
            case SystemVariableKind::PageNoDesc: return QStringLiteral("Page %1 of %2").arg(pageNo).arg(count);
            case SystemVariableKind::PageSetDesc: return QStringLiteral("%1 of %2").arg(pageNo).arg(count);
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

    QDateTime printTime() {
        if (!printTime_.isValid())
            printTime_ = QDateTime::currentDateTime();
        return printTime_;
    }

    DisplayItem baseItem(const ReportBand &band, const Prepared &p, double top) const {
        const ReportComponent &c = *p.comp;
        DisplayItem item;
        item.rect = QRectF(root_.page.marginLeft + p.offset.x() + c.rect.x(), top + p.offset.y() + c.rect.y(),
                           c.rect.width(), p.height);
        item.font = c.font;
        item.alignment = c.alignment;
        item.wordWrap = c.wordWrap;
        item.band = band.kind;
        item.component = c.name;
        return item;
    }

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

    CrossTable crossTable(Report &owner, ReportComponent &c) {
        ReportPipeline *p = pipelineOf(owner, c.pipeline);
        if (!p)
            throw ReportError(QStringLiteral("The cross-tab %1 has no data pipeline").arg(c.name));
        if (std::find(walking_.begin(), walking_.end(), p) != walking_.end())
            throw ReportError(QStringLiteral("The cross-tab %1 walks the data pipeline %2, which the report is already walking")
                                  .arg(c.name, p->name()));
        CrossTable t;
        std::set<QString> rows, columns;
        for (p->first(); !p->eof(); p->next()) {
            const QString row = p->value(c.rowField).toString();
            const QString column = p->value(c.columnField).toString();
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
        t.rows = QStringList(rows.begin(), rows.end());
        t.columns = QStringList(columns.begin(), columns.end());
        return t;
    }

    double crossTabHeight(Report &owner, ReportComponent &c) {
        const CrossTable t = crossTable(owner, c);
        return (t.rows.size() + 2) * ReportRenderer::lineHeight(c.font) * 1.3;
    }

    void emitCrossTab(Report &owner, const ReportBand &band, ReportComponent &c, QPointF origin) {
        const CrossTable t = crossTable(owner, c);
        const double rowHeight = ReportRenderer::lineHeight(c.font) * 1.3;
        const double cellWidth = c.rect.width() / double(t.columns.size() + 2);
        std::vector<DisplayItem> &items = pages_.back().items;
        auto cell = [&](int row, int column, const QString &text, const QVariant &value, bool bold) {
            DisplayItem item;
            item.rect = QRectF(origin.x() + column * cellWidth, origin.y() + row * rowHeight, cellWidth, rowHeight);
            item.text = text;
            item.value = value;
            item.displayFormat = c.displayFormat;
            item.font = c.font;
            item.font.bold = bold;
            item.alignment = (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            item.band = band.kind;
            item.component = c.name;
            items.push_back(std::move(item));
        };
        auto number = [&](double v) { return formatReportValue(c.displayFormat, ReportDataType::Double, v); };
        for (int j = 0; j < t.columns.size(); ++j)
            cell(0, j + 1, t.columns[j], {}, true);
        cell(0, int(t.columns.size()) + 1, QStringLiteral("Total"), {}, true);
        for (int i = 0; i < t.rows.size(); ++i) {
            cell(i + 1, 0, t.rows[i], {}, true);
            for (int j = 0; j < t.columns.size(); ++j) {
                auto it = t.cells.find({t.rows[i], t.columns[j]});
                if (it != t.cells.end())
                    cell(i + 1, j + 1, number(it->second), it->second, false);
            }
            cell(i + 1, int(t.columns.size()) + 1, number(t.rowTotals.at(t.rows[i])), t.rowTotals.at(t.rows[i]), true);
        }
        const int last = int(t.rows.size()) + 1;
        cell(last, 0, QStringLiteral("Total"), {}, true);
        for (int j = 0; j < t.columns.size(); ++j)
            cell(last, j + 1, number(t.columnTotals.at(t.columns[j])), t.columnTotals.at(t.columns[j]), true);
        cell(last, int(t.columns.size()) + 1, number(t.total), t.total, true);
    }

    Report &root_;
    bool emit_ = true;
    bool noData_ = false;
    bool pageEmpty_ = true;
    double y_ = 0;
    std::vector<DisplayPage> pages_;
    std::vector<Report *> active_;
    std::vector<ReportPipeline *> walking_;
    std::set<ReportGroup *> openGroups_;
    std::map<ReportPipeline *, std::map<QString, QVariant>> frozen_;
    std::map<ReportComponent *, Accum> accums_;
    QDateTime printTime_;
};

RenderedReport ReportRenderer::render(Report &report) {
    if (report.parent())
        throw ReportError(QStringLiteral("A sub-report is rendered through its report"));
    if (report.beforePrint)
        report.beforePrint(report);
    ReportRendererImpl impl(report);
    RenderedReport out;
    struct PassGuard {
        Report &r;
        ~PassGuard() { r.passNo_ = 0; }
    } guard{report};
    if (report.twoPass || showsPageCount(report)) {
        report.passNo_ = 1;
        const int count = int(impl.run(false, 0).pages.size());
        report.passNo_ = 2;
        out = impl.run(true, count);
    } else {
        report.passNo_ = 1;
        out = impl.run(true, 0);
    }
    if (report.afterPrint)
        report.afterPrint(report);
    return out;
}
