#pragma once
// The report object model: a Report holds its page setup, its bands in print order, its groups and the
// components of each band (a sub-report component owns a whole child Report). Templates are XML files of
// our own (.rtm) read and written by load()/save(); a template carries layout only, never code. C++
// handlers are registered on a Report by component or band name and survive a reload of the template.
// Data pipelines are bound by name with bindPipeline(); the Report does not own them. Main thread only.

#include "platform/report/Pipeline.h"
#include "platform/report/ReportChoice.h"
#include "platform/report/ReportError.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Report;

struct ReportFont {
    QString family = QStringLiteral("Helvetica");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
};

enum class ComponentKind {
    Label,
    DBText,
    Memo,
    DBMemo,
    RichText,
    DBRichText,
    Calc,
    SystemVariable,
    Image,
    DBImage,
    Line,
    Shape,
    Region,
    SubReport,
    CrossTab,
    Barcode,
    DBBarcode
};
enum class CalcKind { Sum, Count, Min, Max, Average, Variable };
enum class SystemVariableKind {
    PageNo,
    PageCount,
    PageNoDesc,
    PageSetDesc,
    Date,
    Time,
    DateTime,
    PrintDateTime
};
enum class ShapeKind { Rectangle, RoundRect, Ellipse };
// Child sub-reports print inside their band, below what precedes them; a section starts on a page of its
// own, with its own page header and footer, and the report above resumes on a new page after it.
enum class SubReportKind { Child, Section };
// When a calculation starts again: Auto goes by its band (group bands: their group; page footer: each
// page; elsewhere: once per report, so a page header shows the total brought forward).
enum class CalcReset { Auto, Report, Page, Group };

// How a barcode is drawn. Zero and defaults leave the choice to the symbology.
struct BarcodeStyle {
    int rotation = 0;         // degrees clockwise: 0, 90, 180, 270 (-90 is 270)
    double moduleSize = 0;    // pixels of the narrowest bar at 1:1; 0 = the engine's default
    bool showText = true;     // human-readable text under linear symbols
    bool checksum = false;    // the optional check character (Code 39, Interleaved 2 of 5, MSI)
    QString characterSet;     // Code 128: "", "A", "B" or "C"
    int errorCorrection = 0;  // QR: 0 default, 1 L, 2 M, 3 Q, 4 H
    int version = 0;          // QR: 0 automatic, 1 .. 40
    bool operator==(const BarcodeStyle &) const = default;
};

class ReportComponent {
public:
    explicit ReportComponent(ComponentKind kind) : kind(kind) {}

    ComponentKind kind;
    QString name;  // the user name handlers and helpers address
    int tag = 0;
    QRectF rect;  // millimetres, relative to the band (or the region that holds it)
    bool visible = true;
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool stretch = false;     // the band grows to fit the wrapped text
    bool hyperlinks = false;  // text that looks like an address is a link
    QColor backColor;         // invalid = transparent

    QString text;      // label, memo, rich text (HTML)
    QString pipeline;  // data-aware kinds; empty = the report's own pipeline
    QString field;
    QString displayFormat;

    CalcKind calcKind = CalcKind::Sum;
    CalcReset reset = CalcReset::Auto;
    QString resetGroup;  // CalcReset::Group: the group's name; empty = the group of the band
    // A calculation that prints its final value where it stands (a group total in the group header):
    // unset = yes in title and group header bands, no elsewhere. Such a report renders in two passes.
    std::optional<bool> lookAhead;
    SystemVariableKind variable = SystemVariableKind::PageNo;

    QByteArray imageData;  // PNG/JPEG bytes of an image component
    QImage image;          // decoded once when loaded or set

    double penWidth = 0.25;  // millimetres, lines and shapes
    QColor penColor = Qt::black;
    QColor brushColor;  // invalid = no fill
    ShapeKind shape = ShapeKind::Rectangle;

    // barcodes: code11, code39, code39ext, code93, code93ext, code128, ean8, ean13, itf, msi, upca, upce,
    // qr, datamatrix, pdf417
    QString symbology = QStringLiteral("code128");
    BarcodeStyle barcode;

    QString rowField, columnField, valueField;  // cross-tab; calcKind sums or counts the values

    std::vector<std::unique_ptr<ReportComponent>> children;  // region
    std::unique_ptr<Report> subReport;                       // sub-report
    SubReportKind subReportKind = SubReportKind::Child;
    // Drill-down: the name of a component of the same band whose click in the preview opens or closes
    // this sub-report for that row; expanded is the state it starts in.
    QString drillDown;
    bool expanded = false;
    bool resetPageNo = false;  // section: its pages are numbered (and counted) from 1

    bool isDataAware() const;
    bool isTextual() const;
};

enum class BandKind {
    Title,
    PageHeader,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter
};

class ReportBand {
public:
    explicit ReportBand(BandKind kind) : kind(kind) {}
    BandKind kind;
    QString name;
    double height = 0;  // millimetres
    bool visible = true;
    std::vector<std::unique_ptr<ReportComponent>> components;
};

class ReportGroup {
public:
    QString name;
    QString field;     // the value whose change starts a new group
    QString pipeline;  // empty = the report's own pipeline
    bool newPage = false;
    bool reprintHeader = false;  // repeat the header at the top of a page the group continues on
    std::unique_ptr<ReportBand> header = std::make_unique<ReportBand>(BandKind::GroupHeader);
    std::unique_ptr<ReportBand> footer = std::make_unique<ReportBand>(BandKind::GroupFooter);
};

struct PageSetup {
    double width = 210, height = 297;  // millimetres, as printed (landscape swaps them)
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;
    bool landscape() const { return width > height; }
};

// One cell of a printed cross-tab. Rows 0 and 1 and column 0 are captions: row 0 holds the corner and the
// column dimension's caption, row 1 the row dimension's caption, the column values and "Total", column 0
// the row values and "Total"; the other cells hold values and totals.
struct CrossTabCell {
    int row = 0, column = 0;
    bool caption = false;
    QVariant value;         // value cells: the sum or count
    QString text;           // what prints
    QString displayFormat;  // value cells: the format of the text; setting another reformats it
};

struct ComponentHandlers {
    std::function<void(ReportComponent &)> beforePrint;
    std::function<void(ReportComponent &, QString &text)> getText;
    std::function<void(ReportComponent &, QVariant &value)> calc;  // per detail row, variables only
    std::function<void(ReportComponent &, CrossTabCell &cell)> crossTabCell;
};

struct BandHandlers {
    std::function<void(ReportBand &)> beforePrint;
    std::function<void(ReportBand &)> afterPrint;
};

// A search criterion the user is asked for before the report is generated (the search dialog). It keeps
// the rows of its pipeline whose field compares true with the value typed; an empty value keeps every
// row, unless the criterion is mandatory, which the dialog then refuses. Text compares without case,
// numbers and dates by value (typed in the workstation's format or as yyyy-mm-dd).
enum class SearchOperator {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    BeginsWith,
    Contains,
    Between
};
struct ReportSearchField {
    QString pipeline;  // empty = the report's own
    QString field;
    QString caption;  // empty = the field name
    SearchOperator op = SearchOperator::Equal;
    QString value, value2;  // value2: the upper end of Between
    bool mandatory = false;
    bool active() const { return !value.trimmed().isEmpty() || !value2.trimmed().isEmpty(); }
};

struct ReportEmailSettings {
    QStringList recipients, copies, blindCopies;
    QString subject, fromAddress, fromName, attachmentName;
    QStringList body;
    bool enabled = true;
    bool showDialog = false;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    // Template files. load() replaces the layout (handlers and bound pipelines stay); it raises
    // ReportError for a missing or damaged file and, unless only the layout is wanted (the designer),
    // for a pipeline name that is not bound.
    enum class Check { Pipelines, LayoutOnly };
    void load(const QString &path, Check check = Check::Pipelines);
    void loadFromData(const QByteArray &xml, const QString &source = QStringLiteral("template"),
                      Check check = Check::Pipelines);
    void save(const QString &path) const;
    QByteArray toXml() const;
    void clear();

    QString name;
    QString fileName;      // the template file last loaded or saved
    QString documentName;  // the title of previews, files and mail
    QString pipelineName;  // the pipeline the detail band walks; empty = detail prints once
    // A sub-report's link to the report above: its pipeline's detailFields must equal the masterFields
    // of the current row of the report above (";"-separated lists of the same length).
    QStringList masterFields, detailFields;
    PageSetup page;
    // The detail band across columns of columnWidth millimetres, filled left to right (labels, lists in
    // columns); 1 = one column as wide as the band.
    int detailColumns = 1;
    double columnWidth = 0;
    bool twoPass = false;  // force a second pass (a handler that asks for the page count gets one anyway)

    std::unique_ptr<ReportBand> title, pageHeader, columnHeader, detail, summary, pageFooter;
    std::vector<std::unique_ptr<ReportGroup>> groups;  // outermost first
    std::vector<ReportSearchField> searchFields;       // the main report's only

    // Output settings, used by the shell's output procedures and the preview.
    ReportDevice deviceType = ReportDevice::Screen;
    QString textFileName;
    // The text file's character grid of a page; 0 = 10 characters and 6 lines an inch.
    int textColumns = 0, textLines = 0;
    bool showSearchDialog = false;  // ask for the search fields before printing or previewing
    bool showPrintDialog = true;
    bool allowPrintToFile = true;
    int copies = 1;
    QString printerName;
    QString pdfAuthor, pdfTitle;
    ReportEmailSettings email;
    bool textSearch = true;
    bool singlePageOnly = false;
    int previewZoom = 100;          // percent
    bool previewPageWidth = false;  // the preview opens fitted to the page width

    // Sub-reports: the report holding the sub-report component, null at the top.
    Report *parent() const { return parent_; }
    // Gives component a new, empty sub-report that sees this report's pipelines and handlers.
    Report &createSubReport(ReportComponent &component);
    Report &root();

    // Pipelines by name (case-insensitive); a sub-report sees the pipelines of the report above it.
    void bindPipeline(ReportPipeline *pipeline);
    ReportPipeline *pipeline(const QString &name) const;
    QStringList pipelineNames() const;  // bound here or above, sorted

    // Handlers by component or band name; a sub-report's components also find the handlers of the
    // report above it.
    ComponentHandlers &onComponent(const QString &name) { return componentHandlers_[name]; }
    BandHandlers &onBand(const QString &name) { return bandHandlers_[name]; }
    const ComponentHandlers *componentHandlers(const QString &name) const;
    const BandHandlers *bandHandlers(const QString &name) const;
    std::function<void(Report &)> beforePrint;  // before the first pass
    std::function<void(Report &)> afterPrint;

    // Bands in print order: title, page header, column header, group headers outer to inner, detail,
    // group footers inner to outer, summary, page footer.
    std::vector<ReportBand *> bands() const;

    // The report walk: every component of every band in band order, a sub-report's own components
    // first and then the sub-report component itself; region members follow their region.
    void forEachComponent(const std::function<void(ReportComponent &)> &visit);
    std::vector<ReportComponent *> findByName(const QString &name);
    std::vector<ReportComponent *> findByTag(int tag);
    ReportBand *findBand(const QString &name);

    // Drill-down sub-reports: a click on a drill-down component toggles that row's sub-report (the key is
    // DisplayItem::drillDown); setDrillDownsExpanded opens or closes all of them and forgets the toggles.
    void toggleDrillDown(const QString &key);
    void setDrillDownsExpanded(bool expanded);
    bool drillDownToggled(const QString &key) const { return root_().drillToggles_.contains(key); }

    // Set by the renderer while it lays out pages; read by handlers.
    int absolutePageNo() const { return root_().pageNo_; }
    // 0 in a first pass; asking for it there makes the renderer lay the pages out a second time.
    int absolutePageCount() const {
        const Report &root = root_();
        if (root.passNo_ == 1)
            root.pageCountAsked_ = true;
        return root.pageCount_;
    }
    int passNo() const { return root_().passNo_; }

private:
    friend class ReportRenderer;
    friend class ReportRendererImpl;
    friend class ReportTemplateReader;
    const Report &root_() const { return parent_ ? parent_->root_() : *this; }

    Report *parent_ = nullptr;
    QHash<QString, ReportPipeline *> pipelines_;
    QHash<QString, ComponentHandlers> componentHandlers_;
    QHash<QString, BandHandlers> bandHandlers_;
    int pageNo_ = 0, pageCount_ = 0, passNo_ = 0;
    mutable bool pageCountAsked_ = false;
    QSet<QString> drillToggles_;
};
