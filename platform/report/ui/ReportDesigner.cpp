/*
 * Edits a report layout in a dialog with a tree of the report's parts, editors for the selected
 * part's properties and a preview. Each tree node holds an index into items_, whose entries point
 * into the report. Selecting a node builds its editors, and they write through setPropertyValue,
 * which checks the name and calls the setter for that kind of item. An accepted change marks the
 * layout modified and starts a short timer for the next preview. Adding, removing or loading parts
 * must be followed by rebuildTree and a new selection, because the old items may point at freed
 * parts.
 */
#include "platform/report/ui/ReportDesigner.h"

#include "platform/report/ReportRenderer.h"

#include "platform/report/DisplayFormat.h"
#include "platform/report/ReportNames.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// One row of a small lookup table: the word shown in a combo box and accepted by the property
// setters, and the number it stands for. The three templates below read such a table in both
// directions.
struct Choice {
    const char *text;
    int value;
};

// Holds horizontal flags only, so propertyValue must mask out the vertical part of an alignment
// before it looks a value up here.
const Choice kAligns[] = {
    {"left", int(Qt::AlignLeft)}, {"center", int(Qt::AlignHCenter)}, {"right", int(Qt::AlignRight)}};
const Choice kVAligns[] = {
    {"top", int(Qt::AlignTop)}, {"middle", int(Qt::AlignVCenter)}, {"bottom", int(Qt::AlignBottom)}};
// Three states for an optional flag: -1 stands for "not set", 0 and 1 for a fixed no or yes.
// propertyValue and setComponentProperty convert to and from std::optional<bool>.
const Choice kLookAheads[] = {{"auto", -1}, {"yes", 1}, {"no", 0}};
// The numbers go unused: setReportProperty asks only whether the text is listed and then compares
// it with "landscape" itself.
const Choice kOrientations[] = {{"portrait", 0}, {"landscape", 1}};

// Finds the word for a value. N is deduced from the array, so a table can grow without a separate
// count. A value not in the table gives an empty string, as when an alignment has no horizontal
// flag set.
template <size_t N>
QString textOf(const Choice (&table)[N], int value) {
    for (const Choice &c : table)
        if (c.value == value)
            return QString::fromLatin1(c.text);
    return {};
}

// The reverse of textOf. The match is exact and case-sensitive: "left" is found, "Left" gives
// nullopt, which the setters turn into a refusal.
template <size_t N>
std::optional<int> valueOf(const Choice (&table)[N], const QString &text) {
    for (const Choice &c : table)
        if (text == QLatin1String(c.text))
            return c.value;
    return std::nullopt;
}

// Keeps the order of the table, which becomes the order of the entries in the combo box.
template <size_t N>
QStringList textsOf(const Choice (&table)[N]) {
    QStringList out;
    for (const Choice &c : table) out << QString::fromLatin1(c.text);
    return out;
}

QString kindName(ComponentKind kind) {
    return reportNameOf(ReportNameList::Components, int(kind));
}

// Builds the tree text of a band, for example "Group Header: Group1 (CITY) [top]" for a group band
// whose own name is "top". The group is null for bands outside a group, and an empty band name
// adds nothing.
QString bandTitle(const ReportBand &band, const ReportGroup *group) {
    QString title;
    // There is no default case: a BandKind added later needs its own case here, or its node starts
    // with an empty title.
    switch (band.kind) {
        case BandKind::Title:
            title = QStringLiteral("Title");
            break;
        case BandKind::PageHeader:
            title = QStringLiteral("Page Header");
            break;
        case BandKind::ColumnHeader:
            title = QStringLiteral("Column Header");
            break;
        case BandKind::GroupHeader:
            title = QStringLiteral("Group Header");
            break;
        case BandKind::Detail:
            title = QStringLiteral("Detail");
            break;
        case BandKind::GroupFooter:
            title = QStringLiteral("Group Footer");
            break;
        case BandKind::Summary:
            title = QStringLiteral("Summary");
            break;
        case BandKind::PageFooter:
            title = QStringLiteral("Page Footer");
            break;
    }
    // Both values go into one arg() call, so a "%2" inside the group's name is not taken for the
    // placeholder of the field.
    if (group)
        title += QStringLiteral(": %1 (%2)").arg(group->name, group->field);
    if (!band.name.isEmpty())
        title += QStringLiteral(" [%1]").arg(band.name);
    return title;
}

// Decides whether the "text" property exists for a kind and whether the tree quotes its text.
// These takes... functions drive propertyNames, so changing one changes what can be read and
// written, not just what is shown.
bool takesText(ComponentKind k) {
    return k == ComponentKind::Label || k == ComponentKind::Memo || k == ComponentKind::RichText ||
           k == ComponentKind::Barcode;
}

// Kinds bound to a pipeline field. Calc belongs here too, but addComponent leaves it out when it
// fills in a first field, since a new Calc starts as a count.
bool takesField(ComponentKind k) {
    return k == ComponentKind::DBText || k == ComponentKind::DBMemo || k == ComponentKind::DBRichText ||
           k == ComponentKind::DBImage || k == ComponentKind::DBBarcode || k == ComponentKind::Calc;
}

// A cross table takes a format although it has no single "field" property; listEditor offers it
// the formats for numbers.
bool takesFormat(ComponentKind k) {
    return k == ComponentKind::DBText || k == ComponentKind::DBMemo || k == ComponentKind::Calc ||
           k == ComponentKind::SystemVariable || k == ComponentKind::CrossTab;
}

// Takes the whole component because isTextual() is asked of it. A cross table has a font and
// alignment but gets no wrap, stretch or background, which propertyNames ties to isTextual()
// alone.
bool takesFont(const ReportComponent &c) {
    return c.isTextual() || c.kind == ComponentKind::CrossTab;
}

// These kinds get the pen width, the pen colour and also the fill.
bool takesPen(ComponentKind k) {
    return k == ComponentKind::Line || k == ComponentKind::Shape || k == ComponentKind::Region;
}

// The list a component sits in: a band's or a region's.
std::vector<std::unique_ptr<ReportComponent>> *containerOf(
    std::vector<std::unique_ptr<ReportComponent>> &list, const ReportComponent *c) {
    // Searches depth first and returns the list itself, so that callers can insert beside the
    // component or erase it. Sub-reports are not entered: their components have bands of their
    // own, and the search starts from the band of the item.
    for (auto &p : list) {
        if (p.get() == c)
            return &list;
        if (auto *inner = containerOf(p->children, c))
            return inner;
    }
    return nullptr;
}

// Text counts as true only for "1" or "true" in any case. QVariant's own conversion would take any
// text other than empty, "0" or "false" as true, so "no" would switch a property on.
bool toBool(const QVariant &v) {
    if (v.typeId() == QMetaType::QString)
        return v.toString() == QLatin1String("1") ||
               v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toBool();
}

// Reads a length in millimetres and gives nullopt for what cannot be one. Both 0 and 5000 are
// accepted, -1 and 5000.5 are refused.
std::optional<double> toMm(const QVariant &v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    // The isfinite test is needed because "nan" converts without error and then compares false
    // with both limits, so it would pass the range check.
    if (!ok || !std::isfinite(d) || d < 0 || d > 5000)
        return std::nullopt;
    return d;
}

// A colour from its name; an empty text is no colour where allowNone.
bool parseColor(const QString &text, QColor &target, bool allowNone) {
    // Must come before the parsing below, since an empty text is not a valid colour. The invalid
    // QColor stored here is what propertyValue shows as an empty text again.
    if (allowNone && text.trimmed().isEmpty()) {
        target = QColor();
        return true;
    }
    // Accepts what Qt knows as a colour, such as "#b00000" or "red". On failure the target keeps
    // its old colour.
    const QColor c = QColor::fromString(text.trimmed());
    if (!c.isValid())
        return false;
    target = c;
    return true;
}

// Writes the target only when toMm accepts the value. The bool result lets the setters chain it
// straight into their ok flag.
bool parseMm(const QVariant &value, double &target) {
    const auto v = toMm(value);
    if (!v)
        return false;
    target = *v;
    return true;
}

// Field names separated by ';'.
bool parseFields(const QString &text, QStringList &target) {
    // The new list replaces the old one, so "CUSTNO; YEAR;" gives the two names CUSTNO and YEAR,
    // the blank after the separator trimmed. An empty text clears the list. The constant true lets
    // it fit the ok flag of setReportProperty like the other parsers.
    target.clear();
    for (const QString &f : text.split(';', Qt::SkipEmptyParts)) target << f.trimmed();
    return true;
}

// The captions of the properties in the editor.
const QHash<QString, QString> &propertyLabels() {
    // Built once, on the first call. The keys are the names used by propertyNames, so a renamed
    // property has to be renamed here as well.
    static const QHash<QString, QString> labels = {
        {"name", "Name"},
        {"documentName", "Document name"},
        {"pipeline", "Data pipeline"},
        {"masterFields", "Master fields"},
        {"detailFields", "Detail fields"},
        {"twoPass", "Two passes"},
        {"orientation", "Orientation"},
        {"pageWidth", "Page width (mm)"},
        {"pageHeight", "Page height (mm)"},
        {"marginLeft", "Left margin (mm)"},
        {"marginTop", "Top margin (mm)"},
        {"marginRight", "Right margin (mm)"},
        {"marginBottom", "Bottom margin (mm)"},
        {"bandName", "Band name"},
        {"height", "Height (mm)"},
        {"visible", "Visible"},
        {"groupName", "Group name"},
        {"groupField", "Group field"},
        {"groupPipeline", "Group pipeline"},
        {"newPage", "New page"},
        {"reprintHeader", "Header on each page"},
        {"tag", "Tag"},
        {"x", "Left (mm)"},
        {"y", "Top (mm)"},
        {"width", "Width (mm)"},
        {"text", "Text"},
        {"field", "Data field"},
        {"format", "Display format"},
        {"calc", "Calculation"},
        {"reset", "Starts again"},
        {"resetGroup", "Reset group"},
        {"lookAhead", "Final value"},
        {"variable", "Variable"},
        {"rowField", "Row field"},
        {"columnField", "Column field"},
        {"valueField", "Value field"},
        {"symbology", "Symbology"},
        {"imageFile", "Picture file"},
        {"subReportType", "Kind"},
        {"drillDown", "Opened by"},
        {"expanded", "Open at start"},
        {"resetPageNo", "Own page numbers"},
        {"font", "Font"},
        {"fontSize", "Size"},
        {"bold", "Bold"},
        {"italic", "Italic"},
        {"underline", "Underline"},
        {"color", "Colour"},
        {"align", "Alignment"},
        {"valign", "Vertical alignment"},
        {"wrap", "Word wrap"},
        {"stretch", "Grows with its text"},
        {"back", "Background"},
        {"pen", "Pen width (mm)"},
        {"penColor", "Pen colour"},
        {"brush", "Fill"},
        {"shape", "Shape"},
    };
    return labels;
}

}  // namespace

// What a tree node stands for. The kind tells which pointers are set: a report item has only the
// report, a band item also its band and perhaps its group, a component item the report, the band
// it lies in and the component. The pointers are borrowed, the report owns the parts, so an Item
// must not be used after its part is deleted.
struct ReportDesigner::Item {
    ItemKind kind = ItemKind::None;
    Report *report = nullptr;
    ReportBand *band = nullptr;
    ReportGroup *group = nullptr;
    ReportComponent *component = nullptr;
};

// The order matters: buildUi creates the tree and the property form that the other two calls fill.
// Selecting the report then raises the tree's signal, which builds the first set of editors.
ReportDesigner::ReportDesigner(Report &report, QWidget *parent) : QDialog(parent), report_(report) {
    setObjectName(QStringLiteral("ReportDesigner"));
    buildUi();
    rebuildTree();
    selectReport();
}

// Defined here and not in the header because Item is complete only in this file, and destroying
// the unique_ptrs in items_ needs the complete type.
ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::buildUi() {
    setWindowTitle(tr("Report Designer"));
    resize(1200, 800);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *add = new QToolButton(this);
    add->setObjectName(QStringLiteral("btnAdd"));
    add->setText(tr("Add"));
    add->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(add);
    for (const QString &name : reportNames(ReportNameList::Components)) {
        // The optional is dereferenced without a test because the name has just come from the same
        // Components list.
        const ComponentKind kind = ComponentKind(*reportValueOf(ReportNameList::Components, name));
        menu->addAction(name, this, [this, kind] { addComponent(kind); });
    }
    add->setMenu(menu);
    bar->addWidget(add);
    auto button = [&](const QString &name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // A push button in a dialog is an auto-default button unless told otherwise, so Enter in a
        // property's line edit would press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("btnAddGroup"), tr("Add Group"), [this] {
        Report *r = selectedReport();
        const QStringList fields =
            r && r->pipeline(r->pipelineName) ? r->pipeline(r->pipelineName)->fieldNames() : QStringList();
        // The group starts on the first field of the selected report's pipeline. Without a
        // pipeline or fields it gets the placeholder FIELD, since addGroup refuses an empty field.
        // With nothing selected addGroup returns null.
        addGroup(fields.value(0, QStringLiteral("FIELD")));
    });
    button(QStringLiteral("btnDelete"), tr("Delete"), [this] { deleteSelected(); });
    button(QStringLiteral("btnPreview"), tr("Preview"), [this] { refreshPreview(); });
    bar->addStretch();
    button(QStringLiteral("btnSave"), tr("Save"), [this] { save(); });
    button(QStringLiteral("btnClose"), tr("Close"), [this] { reject(); });
    layout->addLayout(bar);

    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QSplitter(Qt::Vertical, split);
    tree_ = new QTreeWidget(left);
    tree_->setObjectName(QStringLiteral("tvLayout"));
    tree_->setHeaderHidden(true);
    // The link between tree and editors: code that changes the current node gets new editors
    // without asking, unless it blocks the tree's signals.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { rebuildProperties(); });
    auto *scroll = new QScrollArea(left);
    scroll->setWidgetResizable(true);
    propertyPanel_ = new QWidget(scroll);
    properties_ = new QFormLayout(propertyPanel_);
    scroll->setWidget(propertyPanel_);
    left->addWidget(tree_);
    left->addWidget(scroll);
    left->setSizes({420, 380});
    preview_ = new ReportPreview(split);
    preview_->setMailAvailable(false);  // the designer previews; mailing is the report screens' business
    connect(preview_, &ReportPreview::closeRequested, this, [this] { reject(); });
    split->addWidget(left);
    split->addWidget(preview_);
    split->setSizes({380, 820});
    layout->addWidget(split, 1);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    previewTimer_ = new QTimer(this);
    // Single-shot, so that a burst of edits ends in one preview; changed() restarts it on each
    // edit.
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(300);
    connect(previewTimer_, &QTimer::timeout, this, [this] { refreshPreview(); });
    auto *saveKey = new QShortcut(QKeySequence::Save, this);
    connect(saveKey, &QShortcut::activated, this, [this] { save(); });
    auto *deleteKey = new QShortcut(QKeySequence::Delete, tree_);
    connect(deleteKey, &QShortcut::activated, this, [this] { deleteSelected(); });
}

// ---- files

bool ReportDesigner::openTemplate(const QString &path) {
    if (!QFileInfo::exists(path)) {
        // Starts from an empty layout and records the path, which is what save() needs later. No
        // file is created until the user saves.
        report_.clear();
        report_.fileName = path;
        report_.name = QFileInfo(path).completeBaseName();
        MessageDlg(tr("The report template %1 does not exist; a new layout will be saved under that name.")
                       .arg(path),
                   mtInformation, mbOK);
    } else {
        try {
            report_.load(path, Report::Check::LayoutOnly);
        } catch (const ReportError &e) {
            MessageDlg(e.message(), mtError, mbOK);
            return false;
        }
    }
    // A new or freshly loaded layout counts as unchanged, so closing it at once asks nothing.
    modified_ = false;
    setWindowTitle(tr("Report Designer - %1").arg(QFileInfo(path).fileName()));
    // The load has replaced the parts the old items pointed at, so the tree must be rebuilt before
    // something reads the selection.
    rebuildTree();
    selectReport();
    refreshPreview();
    return true;
}

// Returns false both without a file name and when saveAs fails; done() relies on this to keep the
// dialog open.
bool ReportDesigner::save() {
    if (report_.fileName.isEmpty()) {
        MessageDlg(tr("The report layout has no file name."), mtError, mbOK);
        return false;
    }
    return saveAs(report_.fileName);
}

bool ReportDesigner::saveAs(const QString &path) {
    try {
        // Only a layout that reads back is written: a calculation without its field, say, is refused.
        Report probe;
        // Writes the layout to XML in memory and reads it into a second report. If that throws,
        // the catch below runs before report_.save, and the file on disk is not touched.
        probe.loadFromData(report_.toXml(), path, Report::Check::LayoutOnly);
        report_.save(path);
    } catch (const ReportError &e) {
        MessageDlg(e.message(), mtError, mbOK);
        return false;
    }
    // Reached only after a successful write, so a failed save keeps the old name and leaves the
    // layout marked as modified.
    report_.fileName = path;
    modified_ = false;
    status_->setText(tr("Saved %1").arg(path));
    return true;
}

// accept, reject, Escape and the window's close button all end here in a QDialog, so this one
// check covers the ways out of the dialog.
void ReportDesigner::done(int result) {
    if (modified_) {
        const int answer = MessageDlg(tr("Save the changes to the report template %1?").arg(report_.fileName),
                                      mtConfirmation, mbYesNoCancel);
        // Returning without calling QDialog::done keeps the dialog open: on Cancel, and on Yes
        // when saving failed, so that the edits are not lost. No goes on and closes without
        // writing.
        if (answer == mrCancel || (answer == mrYes && !save()))
            return;
    }
    QDialog::done(result);
}

// ---- the tree

void ReportDesigner::rebuildTree() {
    // Clearing the tree changes its current item. Without the blocker that would run
    // rebuildProperties while the tree and items_ are out of step. The blocker ends with this
    // method, and no node is current afterwards, so callers select one next.
    const QSignalBlocker block(tree_);
    tree_->clear();
    items_.clear();
    auto *root = new QTreeWidgetItem(tree_);
    addReportItems(root, report_);
    tree_->expandAll();
}

// Adds a report, its bands and their components below the given node. It and addComponentItems
// call each other for sub-reports, so nested reports appear to their full depth.
void ReportDesigner::addReportItems(QTreeWidgetItem *item, Report &report) {
    auto record = [&](QTreeWidgetItem *treeItem, Item value) {
        // The node stores the position in items_, which is why the entry is appended before the
        // index is taken. Entries are held by pointer, so an Item keeps its address while the
        // vector grows.
        items_.push_back(std::make_unique<Item>(value));
        treeItem->setData(0, Qt::UserRole, int(items_.size()) - 1);
    };
    item->setText(0, (report.parent() ? tr("Sub-report %1") : tr("Report %1")).arg(report.name) +
                         (report.pipelineName.isEmpty() ? QString()
                                                        : QStringLiteral(" (%1)").arg(report.pipelineName)));
    record(item, Item{ItemKind::Report, &report, nullptr, nullptr, nullptr});
    for (ReportBand *band : report.bands()) {
        ReportGroup *group = nullptr;
        // A band does not know its group, so the group is found by comparing addresses. Header and
        // footer both get it, which lets either node edit or delete the group.
        for (auto &g : report.groups)
            if (g->header.get() == band || g->footer.get() == band)
                group = g.get();
        auto *bandItem = new QTreeWidgetItem(item, {bandTitle(*band, group)});
        record(bandItem, Item{ItemKind::Band, &report, band, group, nullptr});
        addComponentItems(bandItem, report, *band, band->components);
    }
}

void ReportDesigner::addComponentItems(QTreeWidgetItem *parent, Report &report, ReportBand &band,
                                       std::vector<std::unique_ptr<ReportComponent>> &components) {
    for (auto &c : components) {
        // The node's text is the kind, then the name, then either the field in brackets or the
        // first 30 characters of the text in quotes. setComponentProperty flags name, field and
        // text as structural for this reason.
        QString text = kindName(c->kind);
        if (!c->name.isEmpty())
            text += QLatin1Char(' ') + c->name;
        if (!c->field.isEmpty())
            text += QStringLiteral(" [%1]").arg(c->field);
        else if (takesText(c->kind) && !c->text.isEmpty())
            text += QStringLiteral(" \"%1\"").arg(c->text.left(30));
        auto *item = new QTreeWidgetItem(parent, {text});
        items_.push_back(std::make_unique<Item>(Item{ItemKind::Component, &report, &band, nullptr, c.get()}));
        item->setData(0, Qt::UserRole, int(items_.size()) - 1);
        // A region's children become nodes below it but keep the band of the region, so a
        // component item leads to its band however deep it lies.
        addComponentItems(item, report, band, c->children);
        if (c->subReport)
            addReportItems(new QTreeWidgetItem(item), *c->subReport);
    }
}

// Valid only until the next rebuildTree, which frees the items. Callers that rebuild must copy the
// pointers they still need first.
const ReportDesigner::Item *ReportDesigner::currentItem() const {
    const QTreeWidgetItem *item = tree_->currentItem();
    if (!item)
        return nullptr;
    const int index = item->data(0, Qt::UserRole).toInt();
    return index >= 0 && index < int(items_.size()) ? items_[size_t(index)].get() : nullptr;
}

// Finds the node for a report, band or component by its address. The target is compared and not
// dereferenced. If no node stands for it, the report at the root is selected, so callers that care
// must check the selection afterwards.
void ReportDesigner::reselect(const void *target) {
    QTreeWidgetItemIterator it(tree_);
    for (; *it; ++it) {
        const int index = (*it)->data(0, Qt::UserRole).toInt();
        const Item &i = *items_[size_t(index)];
        // The kind has to choose the pointer: a component item also carries its band and report,
        // so comparing all three would stop at the wrong node.
        const void *stands = i.kind == ItemKind::Component ? static_cast<const void *>(i.component)
                             : i.kind == ItemKind::Band    ? static_cast<const void *>(i.band)
                                                           : static_cast<const void *>(i.report);
        if (stands == target) {
            tree_->setCurrentItem(*it);
            return;
        }
    }
    selectReport();
}

ReportDesigner::ItemKind ReportDesigner::selectedKind() const {
    const Item *i = currentItem();
    return i ? i->kind : ItemKind::None;
}

// The report the item lies in, which inside a sub-report is the sub-report. The node of a
// sub-report component still gives the outer report; the report node below it gives the inner one.
Report *ReportDesigner::selectedReport() const {
    const Item *i = currentItem();
    return i ? i->report : nullptr;
}

// For a component this is the band it lies in, so a non-null result does not mean that a band node
// is selected.
ReportBand *ReportDesigner::selectedBand() const {
    const Item *i = currentItem();
    return i ? i->band : nullptr;
}

ReportGroup *ReportDesigner::selectedGroup() const {
    const Item *i = currentItem();
    return i && i->kind == ItemKind::Band ? i->group : nullptr;
}

ReportComponent *ReportDesigner::selectedComponent() const {
    const Item *i = currentItem();
    return i ? i->component : nullptr;
}

// Takes the first match when several components share the name. The final comparison is needed
// because reselect falls back to the report when the tree has no such node.
bool ReportDesigner::selectComponent(const QString &name) {
    const auto found = report_.findByName(name);
    if (found.empty())
        return false;
    reselect(found.front());
    return selectedComponent() == found.front();
}

// Looks for a band by its own name first and then by one of six fixed words, so a band that was
// named "detail" wins over the detail band. The fixed words refer to the main report, not to a
// selected sub-report.
bool ReportDesigner::selectBand(const QString &bandName) {
    ReportBand *band = report_.findBand(bandName);
    const std::pair<const char *, ReportBand *> fixed[] = {{"title", report_.title.get()},
                                                           {"pageheader", report_.pageHeader.get()},
                                                           {"columnheader", report_.columnHeader.get()},
                                                           {"detail", report_.detail.get()},
                                                           {"summary", report_.summary.get()},
                                                           {"pagefooter", report_.pageFooter.get()}};
    for (const auto &[name, b] : fixed)
        if (!band && bandName == QLatin1String(name))
            band = b;
    if (!band)
        return false;
    reselect(band);
    // The kind is tested too, because a selected component of this band would also return the
    // band.
    return selectedBand() == band && selectedKind() == ItemKind::Band;
}

void ReportDesigner::selectReport() {
    if (QTreeWidgetItem *root = tree_->topLevelItem(0))
        tree_->setCurrentItem(root);
}

// ---- properties

QStringList ReportDesigner::propertyNames() const {
    const Item *i = currentItem();
    if (!i)
        return {};
    // This list decides which properties exist: propertyValue and setPropertyValue refuse names
    // that are not in it. Its order is the order of the rows in the editor.
    QStringList names;
    if (i->kind == ItemKind::Report) {
        names << QStringLiteral("name") << QStringLiteral("documentName") << QStringLiteral("pipeline");
        // The link fields join a sub-report to its parent, so the main report does not offer them.
        if (i->report->parent())
            names << QStringLiteral("masterFields") << QStringLiteral("detailFields");
        names << QStringLiteral("twoPass") << QStringLiteral("orientation") << QStringLiteral("pageWidth")
              << QStringLiteral("pageHeight") << QStringLiteral("marginLeft") << QStringLiteral("marginTop")
              << QStringLiteral("marginRight") << QStringLiteral("marginBottom");
        return names;
    }
    if (i->kind == ItemKind::Band) {
        names << QStringLiteral("bandName") << QStringLiteral("height") << QStringLiteral("visible");
        if (i->group)
            names << QStringLiteral("groupName") << QStringLiteral("groupField")
                  << QStringLiteral("groupPipeline") << QStringLiteral("newPage")
                  << QStringLiteral("reprintHeader");
        return names;
    }
    // Report and band items have returned above and rebuildTree records no item of kind None, so
    // the component is set here.
    const ReportComponent &c = *i->component;
    names << QStringLiteral("name") << QStringLiteral("tag") << QStringLiteral("visible")
          << QStringLiteral("x") << QStringLiteral("y") << QStringLiteral("width")
          << QStringLiteral("height");
    if (takesText(c.kind))
        names << QStringLiteral("text");
    // A cross table reads a pipeline but names its fields through rowField, columnField and
    // valueField below instead of "field".
    if (takesField(c.kind) || c.kind == ComponentKind::CrossTab)
        names << QStringLiteral("pipeline");
    if (takesField(c.kind))
        names << QStringLiteral("field");
    if (takesFormat(c.kind))
        names << QStringLiteral("format");
    if (c.kind == ComponentKind::Calc)
        names << QStringLiteral("calc") << QStringLiteral("reset") << QStringLiteral("resetGroup")
              << QStringLiteral("lookAhead");
    if (c.kind == ComponentKind::SystemVariable)
        names << QStringLiteral("variable");
    if (c.kind == ComponentKind::CrossTab)
        names << QStringLiteral("rowField") << QStringLiteral("columnField") << QStringLiteral("valueField")
              << QStringLiteral("calc");
    if (c.kind == ComponentKind::Barcode || c.kind == ComponentKind::DBBarcode)
        names << QStringLiteral("symbology");
    if (c.kind == ComponentKind::Image)
        names << QStringLiteral("imageFile");
    if (c.kind == ComponentKind::SubReport)
        names << QStringLiteral("subReportType") << QStringLiteral("drillDown") << QStringLiteral("expanded")
              << QStringLiteral("resetPageNo");
    if (takesFont(c)) {
        names << QStringLiteral("font") << QStringLiteral("fontSize") << QStringLiteral("bold")
              << QStringLiteral("italic") << QStringLiteral("underline") << QStringLiteral("color")
              << QStringLiteral("align") << QStringLiteral("valign");
        if (c.isTextual())
            names << QStringLiteral("wrap") << QStringLiteral("stretch") << QStringLiteral("back");
    }
    if (takesPen(c.kind))
        names << QStringLiteral("pen") << QStringLiteral("penColor") << QStringLiteral("brush");
    if (c.kind == ComponentKind::Shape)
        names << QStringLiteral("shape");
    return names;
}

// Gives the value as the editors show it: enumerations as words, colours as names, field lists
// joined by ";". An invalid QVariant means the selected item has no such property.
QVariant ReportDesigner::propertyValue(const QString &p) const {
    const Item *i = currentItem();
    if (!i || !propertyNames().contains(p))
        return {};
    // The branch on the kind is needed because names are shared: "name", "height", "visible" and
    // "pipeline" mean different fields on different items.
    if (i->kind == ItemKind::Report) {
        const Report &r = *i->report;
        if (p == QLatin1String("name"))
            return r.name;
        if (p == QLatin1String("documentName"))
            return r.documentName;
        if (p == QLatin1String("pipeline"))
            return r.pipelineName;
        if (p == QLatin1String("masterFields"))
            return r.masterFields.join(';');
        if (p == QLatin1String("detailFields"))
            return r.detailFields.join(';');
        if (p == QLatin1String("twoPass"))
            return r.twoPass;
        if (p == QLatin1String("orientation"))
            return r.page.landscape() ? QStringLiteral("landscape") : QStringLiteral("portrait");
        if (p == QLatin1String("pageWidth"))
            return r.page.width;
        if (p == QLatin1String("pageHeight"))
            return r.page.height;
        if (p == QLatin1String("marginLeft"))
            return r.page.marginLeft;
        if (p == QLatin1String("marginTop"))
            return r.page.marginTop;
        if (p == QLatin1String("marginRight"))
            return r.page.marginRight;
        if (p == QLatin1String("marginBottom"))
            return r.page.marginBottom;
        return {};
    }
    if (i->kind == ItemKind::Band) {
        const ReportBand &b = *i->band;
        if (p == QLatin1String("bandName"))
            return b.name;
        if (p == QLatin1String("height"))
            return b.height;
        if (p == QLatin1String("visible"))
            return b.visible;
        // The group is set when this line is reached: the three names above have returned, and
        // propertyNames offers the others only for a band with a group.
        const ReportGroup &g = *i->group;
        if (p == QLatin1String("groupName"))
            return g.name;
        if (p == QLatin1String("groupField"))
            return g.field;
        if (p == QLatin1String("groupPipeline"))
            return g.pipeline;
        if (p == QLatin1String("newPage"))
            return g.newPage;
        if (p == QLatin1String("reprintHeader"))
            return g.reprintHeader;
        return {};
    }
    const ReportComponent &c = *i->component;
    if (p == QLatin1String("name"))
        return c.name;
    if (p == QLatin1String("tag"))
        return c.tag;
    if (p == QLatin1String("visible"))
        return c.visible;
    if (p == QLatin1String("x"))
        return c.rect.x();
    if (p == QLatin1String("y"))
        return c.rect.y();
    if (p == QLatin1String("width"))
        return c.rect.width();
    if (p == QLatin1String("height"))
        return c.rect.height();
    if (p == QLatin1String("text"))
        return c.text;
    if (p == QLatin1String("pipeline"))
        return c.pipeline;
    if (p == QLatin1String("field"))
        return c.field;
    if (p == QLatin1String("format"))
        return c.displayFormat;
    if (p == QLatin1String("calc"))
        return reportNameOf(ReportNameList::Calcs, int(c.calcKind));
    if (p == QLatin1String("reset"))
        return reportNameOf(ReportNameList::Resets, int(c.reset));
    if (p == QLatin1String("resetGroup"))
        return c.resetGroup;
    // An unset value becomes -1 and shows as "auto"; false becomes 0, "no", and true becomes 1,
    // "yes".
    if (p == QLatin1String("lookAhead"))
        return textOf(kLookAheads, c.lookAhead ? int(*c.lookAhead) : -1);
    if (p == QLatin1String("variable"))
        return reportNameOf(ReportNameList::Variables, int(c.variable));
    if (p == QLatin1String("rowField"))
        return c.rowField;
    if (p == QLatin1String("columnField"))
        return c.columnField;
    if (p == QLatin1String("valueField"))
        return c.valueField;
    if (p == QLatin1String("symbology"))
        return c.symbology;
    // The component keeps the picture's bytes and not the path it came from, so there is nothing
    // to show.
    if (p == QLatin1String("imageFile"))
        return QString();
    if (p == QLatin1String("subReportType"))
        return reportNameOf(ReportNameList::SubReports, int(c.subReportKind));
    if (p == QLatin1String("drillDown"))
        return c.drillDown;
    if (p == QLatin1String("expanded"))
        return c.expanded;
    if (p == QLatin1String("resetPageNo"))
        return c.resetPageNo;
    if (p == QLatin1String("font"))
        return c.font.family;
    if (p == QLatin1String("fontSize"))
        return c.font.pointSize;
    if (p == QLatin1String("bold"))
        return c.font.bold;
    if (p == QLatin1String("italic"))
        return c.font.italic;
    if (p == QLatin1String("underline"))
        return c.font.underline;
    if (p == QLatin1String("color"))
        return c.font.color.name();
    // The mask removes the other direction: right and middle together, masked, leave just
    // AlignRight, which the table knows as "right". Unmasked, the sum would match no entry.
    if (p == QLatin1String("align"))
        return textOf(kAligns, int(c.alignment & Qt::AlignHorizontal_Mask));
    if (p == QLatin1String("valign"))
        return textOf(kVAligns, int(c.alignment & Qt::AlignVertical_Mask));
    if (p == QLatin1String("wrap"))
        return c.wordWrap;
    if (p == QLatin1String("stretch"))
        return c.stretch;
    // An invalid colour means no background. It must be turned into an empty text here, because
    // name() of an invalid QColor is black.
    if (p == QLatin1String("back"))
        return c.backColor.isValid() ? c.backColor.name() : QString();
    if (p == QLatin1String("pen"))
        return c.penWidth;
    if (p == QLatin1String("penColor"))
        return c.penColor.name();
    if (p == QLatin1String("brush"))
        return c.brushColor.isValid() ? c.brushColor.name() : QString();
    if (p == QLatin1String("shape"))
        return reportNameOf(ReportNameList::Shapes, int(c.shape));
    return {};
}

// The one way in for edits, from the editors and from callers. It checks the name against the
// selection, lets the setter for the kind convert the value, refreshes the tree if its texts
// changed and then calls changed(). A refused value returns false without marking the layout
// modified.
bool ReportDesigner::setPropertyValue(const QString &p, const QVariant &value) {
    const Item *i = currentItem();
    if (!i || !propertyNames().contains(p))
        return false;
    bool ok = true;
    bool structural = false;  // the tree's texts change
    if (i->kind == ItemKind::Report)
        ok = setReportProperty(*i->report, p, value, structural);
    else if (i->kind == ItemKind::Band)
        ok = setBandProperty(*i, p, value, structural);
    else
        ok = setComponentProperty(*i->component, p, value, structural);
    if (!ok)
        return false;
    if (structural) {
        // Copied before the rebuild, since rebuildTree frees the Item that i points to.
        const void *target = i->kind == ItemKind::Component ? static_cast<const void *>(i->component)
                             : i->kind == ItemKind::Band    ? static_cast<const void *>(i->band)
                                                            : static_cast<const void *>(i->report);
        // Keeps the current editors alive. The call usually comes from an editor's own signal; if
        // reselect raised currentItemChanged, rebuildProperties would delete that editor in the
        // middle of its signal, and typing would lose the focus after each letter.
        const QSignalBlocker block(tree_);
        rebuildTree();
        reselect(target);
    }
    changed();
    return true;
}

bool ReportDesigner::setReportProperty(Report &r, const QString &p, const QVariant &value, bool &structural) {
    const QString text = value.toString();
    // A name that no branch knows would count as accepted, so a property added to propertyNames
    // needs its branch here as well. The same holds for the other setters.
    bool ok = true;
    if (p == QLatin1String("name"))
        r.name = text, structural = true;
    else if (p == QLatin1String("documentName"))
        r.documentName = text;
    else if (p == QLatin1String("pipeline"))
        r.pipelineName = text.trimmed(), structural = true;
    else if (p == QLatin1String("masterFields"))
        ok = parseFields(text, r.masterFields);
    else if (p == QLatin1String("detailFields"))
        ok = parseFields(text, r.detailFields);
    else if (p == QLatin1String("twoPass"))
        r.twoPass = toBool(value);
    else if (p == QLatin1String("orientation")) {
        // Orientation is not stored but follows from the page size: choosing landscape for 210 by
        // 297 swaps it to 297 by 210. The swap is skipped when the page already lies that way, or
        // choosing the same word twice would turn it back.
        const bool landscape = text == QLatin1String("landscape");
        if (!valueOf(kOrientations, text))
            ok = false;
        else if (landscape != r.page.landscape())
            std::swap(r.page.width, r.page.height);
    } else if (p == QLatin1String("pageWidth"))
        ok = parseMm(value, r.page.width) && r.page.width > 0;
    else if (p == QLatin1String("pageHeight"))
        ok = parseMm(value, r.page.height) && r.page.height > 0;
    else if (p == QLatin1String("marginLeft"))
        ok = parseMm(value, r.page.marginLeft);
    else if (p == QLatin1String("marginTop"))
        ok = parseMm(value, r.page.marginTop);
    else if (p == QLatin1String("marginRight"))
        ok = parseMm(value, r.page.marginRight);
    else if (p == QLatin1String("marginBottom"))
        ok = parseMm(value, r.page.marginBottom);
    return ok;
}

// Takes the whole item because the group's properties are reached through the group header or
// footer. The group is not tested, since propertyNames offers those names only where one exists.
bool ReportDesigner::setBandProperty(const Item &item, const QString &p, const QVariant &value,
                                     bool &structural) {
    const Item *i = &item;
    ReportBand &b = *i->band;
    const QString text = value.toString();
    bool ok = true;
    if (p == QLatin1String("bandName"))
        b.name = text, structural = true;
    else if (p == QLatin1String("height"))
        ok = parseMm(value, b.height);
    else if (p == QLatin1String("visible"))
        b.visible = toBool(value);
    else if (p == QLatin1String("groupName"))
        i->group->name = text, structural = true;
    else if (p == QLatin1String("groupField")) {
        // A group needs a field to group by, so a blank text is refused and the old field stays.
        ok = !text.trimmed().isEmpty();
        if (ok)
            i->group->field = text.trimmed(), structural = true;
    } else if (p == QLatin1String("groupPipeline"))
        i->group->pipeline = text.trimmed();
    else if (p == QLatin1String("newPage"))
        i->group->newPage = toBool(value);
    else if (p == QLatin1String("reprintHeader"))
        i->group->reprintHeader = toBool(value);
    return ok;
}

// What a component holds and where it stands; its look is setComponentLook's.
bool ReportDesigner::setComponentProperty(ReportComponent &c, const QString &p, const QVariant &value,
                                          bool &structural) {
    const QString text = value.toString();
    bool ok = true;
    if (p == QLatin1String("name"))
        c.name = text.trimmed(), structural = true;
    else if (p == QLatin1String("tag")) {
        // Goes through text so that a number from the spin box and a string both work. "12a" is
        // refused and leaves the tag as it was.
        bool isInt = false;
        const int tag = text.toInt(&isInt);
        ok = isInt;
        if (ok)
            c.tag = tag;
    } else if (p == QLatin1String("visible"))
        c.visible = toBool(value);
    else if (p == QLatin1String("x") || p == QLatin1String("y") || p == QLatin1String("width") ||
             p == QLatin1String("height")) {
        const auto v = toMm(value);
        ok = v.has_value();
        if (ok) {
            // moveLeft and moveTop shift the rectangle and keep its size, where setLeft and setTop
            // would resize it. With a left of 10 and a width of 40, setting x to 20 gives 20 to
            // 60.
            QRectF r = c.rect;
            if (p == QLatin1String("x"))
                r.moveLeft(*v);
            else if (p == QLatin1String("y"))
                r.moveTop(*v);
            else if (p == QLatin1String("width"))
                r.setWidth(*v);
            else
                r.setHeight(*v);
            c.rect = r;
        }
    } else if (p == QLatin1String("text"))
        c.text = text, structural = true;
    else if (p == QLatin1String("pipeline"))
        c.pipeline = text.trimmed();
    else if (p == QLatin1String("field"))
        c.field = text.trimmed(), structural = true;
    else if (p == QLatin1String("format"))
        c.displayFormat = text;
    else if (p == QLatin1String("calc")) {
        // The word must be one of the list that also fills the combo box; anything else is refused
        // before the cast, so no unknown number becomes a CalcKind.
        const auto v = reportValueOf(ReportNameList::Calcs, text);
        ok = v.has_value();
        if (ok)
            c.calcKind = CalcKind(*v);
    } else if (p == QLatin1String("reset")) {
        const auto v = reportValueOf(ReportNameList::Resets, text);
        ok = v.has_value();
        if (ok)
            c.reset = CalcReset(*v);
    } else if (p == QLatin1String("resetGroup"))
        c.resetGroup = text.trimmed();
    else if (p == QLatin1String("lookAhead")) {
        const auto v = valueOf(kLookAheads, text);
        ok = v.has_value();
        // The way back from the table: -1 clears the setting, 1 stores true, 0 stores false.
        if (ok)
            c.lookAhead = *v < 0 ? std::nullopt : std::optional<bool>(*v == 1);
    } else if (p == QLatin1String("variable")) {
        const auto v = reportValueOf(ReportNameList::Variables, text);
        ok = v.has_value();
        if (ok)
            c.variable = SystemVariableKind(*v);
    } else if (p == QLatin1String("rowField"))
        c.rowField = text.trimmed();
    else if (p == QLatin1String("columnField"))
        c.columnField = text.trimmed();
    else if (p == QLatin1String("valueField"))
        c.valueField = text.trimmed();
    else if (p == QLatin1String("symbology")) {
        ok = barcodeSymbologies().contains(text);
        if (ok)
            c.symbology = text;
    } else if (p == QLatin1String("imageFile")) {
        QFile file(text);
        QImage image;
        // A file that cannot be opened gives empty bytes, so a missing file, an empty file and
        // data Qt cannot decode all end in the same message.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        ok = !bytes.isEmpty() && image.loadFromData(bytes);
        if (ok) {
            // The bytes and the decoded picture are replaced together and only after decoding has
            // worked, so they belong to the same file and a failed attempt keeps the old picture.
            c.imageData = bytes;
            c.image = image;
        } else {
            MessageDlg(tr("The picture %1 cannot be read.").arg(text), mtError, mbOK);
        }
    } else if (p == QLatin1String("subReportType")) {
        const auto v = reportValueOf(ReportNameList::SubReports, text);
        // A Section cannot have a component that opens it, so the kind is refused while drillDown
        // is filled. The user has to clear drillDown first.
        ok = v.has_value() && !(SubReportKind(*v) == SubReportKind::Section && !c.drillDown.isEmpty());
        if (ok)
            c.subReportKind = SubReportKind(*v);
    } else if (p == QLatin1String("drillDown")) {
        // The other half of that rule: a name is accepted only for a Child, while clearing it is
        // allowed for every kind.
        ok = c.subReportKind == SubReportKind::Child || text.trimmed().isEmpty();
        if (ok)
            c.drillDown = text.trimmed();
    } else if (p == QLatin1String("expanded"))
        c.expanded = toBool(value);
    else if (p == QLatin1String("resetPageNo"))
        c.resetPageNo = toBool(value);
    else
        ok = setComponentLook(c, p, value);
    return ok;
}

// The font, alignment, colours and shape of a component.
bool ReportDesigner::setComponentLook(ReportComponent &c, const QString &p, const QVariant &value) {
    const QString text = value.toString();
    bool ok = true;
    if (p == QLatin1String("font")) {
        ok = !text.trimmed().isEmpty();
        if (ok)
            c.font.family = text.trimmed();
    } else if (p == QLatin1String("fontSize")) {
        const double size = value.toDouble(&ok);
        ok = ok && size > 0 && size <= 400;
        if (ok)
            c.font.pointSize = size;
    } else if (p == QLatin1String("bold"))
        c.font.bold = toBool(value);
    else if (p == QLatin1String("italic"))
        c.font.italic = toBool(value);
    else if (p == QLatin1String("underline"))
        c.font.underline = toBool(value);
    else if (p == QLatin1String("color"))
        ok = parseColor(text, c.font.color, false);
    else if (p == QLatin1String("align") || p == QLatin1String("valign")) {
        const auto v = p == QLatin1String("align") ? valueOf(kAligns, text) : valueOf(kVAligns, text);
        ok = v.has_value();
        if (ok) {
            // Only one direction is replaced. Setting "center" on a component aligned right and
            // top keeps AlignTop and adds AlignHCenter; assigning the new flag alone would lose
            // the top.
            const Qt::Alignment keep = c.alignment & (p == QLatin1String("align") ? Qt::AlignVertical_Mask
                                                                                  : Qt::AlignHorizontal_Mask);
            c.alignment = keep | Qt::Alignment(*v);
        }
    } else if (p == QLatin1String("wrap"))
        c.wordWrap = toBool(value);
    else if (p == QLatin1String("stretch"))
        c.stretch = toBool(value);
    else if (p == QLatin1String("back"))
        ok = parseColor(text, c.backColor, true);
    else if (p == QLatin1String("pen"))
        ok = parseMm(value, c.penWidth);
    else if (p == QLatin1String("penColor"))
        ok = parseColor(text, c.penColor, false);
    else if (p == QLatin1String("brush"))
        ok = parseColor(text, c.brushColor, true);
    else if (p == QLatin1String("shape")) {
        const auto v = reportValueOf(ReportNameList::Shapes, text);
        ok = v.has_value();
        if (ok)
            c.shape = ShapeKind(*v);
    }
    return ok;
}

// The editor of the selected item: one row per property, each writing through setPropertyValue.
void ReportDesigner::rebuildProperties() {
    while (properties_->rowCount() > 0) properties_->removeRow(0);
    // The old rows have been deleted by now, so the form stays empty when nothing is selected.
    const Item *i = currentItem();
    if (!i)
        return;
    // The three sets of names choose the editor: a check box, a spin box or a fixed list. A new
    // property that is in none of them and has no branch below gets a plain line edit.
    static const QSet<QString> bools = {"twoPass",   "visible",     "newPage", "reprintHeader",
                                        "expanded",  "resetPageNo", "bold",    "italic",
                                        "underline", "wrap",        "stretch"};
    static const QSet<QString> numbers = {"pageWidth",   "pageHeight",   "marginLeft", "marginTop",
                                          "marginRight", "marginBottom", "height",     "x",
                                          "y",           "width",        "fontSize",   "pen"};
    const QHash<QString, QStringList> choices = {
        {"orientation", textsOf(kOrientations)},
        {"calc", reportNames(ReportNameList::Calcs)},
        {"reset", reportNames(ReportNameList::Resets)},
        {"lookAhead", textsOf(kLookAheads)},
        {"variable", reportNames(ReportNameList::Variables)},
        {"subReportType", reportNames(ReportNameList::SubReports)},
        {"align", textsOf(kAligns)},
        {"valign", textsOf(kVAligns)},
        {"shape", reportNames(ReportNameList::Shapes)},
    };
    const QStringList symbologies = barcodeSymbologies();
    for (const QString &p : propertyNames()) {
        // A property without a caption shows its own name.
        const QString label = propertyLabels().value(p, p);
        const QVariant value = propertyValue(p);
        QWidget *editor = nullptr;
        if (bools.contains(p)) {
            auto *box = new QCheckBox(propertyPanel_);
            box->setChecked(value.toBool());
            connect(box, &QCheckBox::toggled, this, [this, p](bool on) { setPropertyValue(p, on); });
            editor = box;
        } else if (numbers.contains(p)) {
            auto *spin = new QDoubleSpinBox(propertyPanel_);
            spin->setRange(p == QLatin1String("fontSize") ? 1 : 0, 5000);
            spin->setDecimals(2);
            // Set before the connection, so that filling the box does not count as an edit. The
            // box rounds to two decimals, and the layout keeps its finer value until the user
            // changes it.
            spin->setValue(value.toDouble());
            connect(spin, &QDoubleSpinBox::valueChanged, this,
                    [this, p](double v) { setPropertyValue(p, v); });
            editor = spin;
        } else if (p == QLatin1String("tag")) {
            auto *spin = new QSpinBox(propertyPanel_);
            spin->setRange(-1000000, 1000000);
            spin->setValue(value.toInt());
            connect(spin, &QSpinBox::valueChanged, this, [this, p](int v) { setPropertyValue(p, v); });
            editor = spin;
        } else if (choices.contains(p) || p == QLatin1String("symbology")) {
            auto *combo = new QComboBox(propertyPanel_);
            combo->addItems(p == QLatin1String("symbology") ? symbologies : choices.value(p));
            combo->setCurrentText(value.toString());
            // textActivated is raised by the user's choice and not by setCurrentText, so filling
            // the box writes nothing back.
            connect(combo, &QComboBox::textActivated, this,
                    [this, p](const QString &t) { setPropertyValue(p, t); });
            editor = combo;
        } else if (p == QLatin1String("font")) {
            auto *combo = new QFontComboBox(propertyPanel_);
            // Connected only afterwards, as currentFontChanged also fires for changes made by
            // code.
            combo->setCurrentFont(QFont(value.toString()));
            connect(combo, &QFontComboBox::currentFontChanged, this,
                    [this, p](const QFont &f) { setPropertyValue(p, f.family()); });
            editor = combo;
        } else if (p == QLatin1String("text") && i->component && i->component->kind != ComponentKind::Label) {
            // Memos, rich text and barcodes get several lines; a label falls through to the
            // single-line edit at the end.
            auto *edit = new QPlainTextEdit(value.toString(), propertyPanel_);
            edit->setMaximumHeight(90);
            // Writes on each keystroke, so tree and preview follow the typing; the preview timer
            // keeps this from rendering per letter.
            connect(edit, &QPlainTextEdit::textChanged, this, [this, p, edit] {
                const QSignalBlocker block(tree_);
                setPropertyValue(p, edit->toPlainText());
            });
            editor = edit;
        } else if (p == QLatin1String("pipeline") || p == QLatin1String("groupPipeline") ||
                   p == QLatin1String("field") || p == QLatin1String("groupField") ||
                   p == QLatin1String("format") || p == QLatin1String("rowField") ||
                   p == QLatin1String("columnField") || p == QLatin1String("valueField")) {
            editor = listEditor(*i, p, value);
        } else if (p == QLatin1String("imageFile")) {
            auto *edit = new QLineEdit(propertyPanel_);
            edit->setPlaceholderText(tr("path of a PNG or JPEG file"));
            // editingFinished also comes when the field merely loses the focus. The row starts
            // empty, so without the test leaving it untouched would try to read a file with no
            // name.
            connect(edit, &QLineEdit::editingFinished, this, [this, p, edit] {
                if (!edit->text().isEmpty())
                    setPropertyValue(p, edit->text());
            });
            editor = edit;
        } else {
            auto *edit = new QLineEdit(value.toString(), propertyPanel_);
            connect(edit, &QLineEdit::editingFinished, this, [this, p, edit] {
                // An unchanged text is not written, as moving through the fields would otherwise
                // mark the layout modified. A refused text is replaced by the value still in
                // force.
                if (edit->text() != propertyValue(p).toString() && !setPropertyValue(p, edit->text()))
                    edit->setText(propertyValue(p).toString());
            });
            editor = edit;
        }
        // Gives each editor a name that code can look up, for example "prop_width".
        editor->setObjectName(QStringLiteral("prop_") + p);
        properties_->addRow(label, editor);
    }
}

// A pipeline, field or display format: typed freely or picked from the report's pipelines, the fields
// of the item's pipeline, or the formats of the field's type.
QWidget *ReportDesigner::listEditor(const Item &item, const QString &p, const QVariant &value) {
    const Item *i = &item;
    Report *owner = i->report;
    // An empty pipeline name means the pipeline of the report the item lies in. An unknown one
    // gives an empty list, and the box still accepts typed names.
    auto pipelineFields = [&](const QString &name) {
        const ReportPipeline *pipe = owner->pipeline(name.isEmpty() ? owner->pipelineName : name);
        return pipe ? pipe->fieldNames() : QStringList();
    };
    auto *combo = new QComboBox(propertyPanel_);
    combo->setEditable(true);
    // The missing first letter is deliberate in effect: the ending fits both "pipeline" and
    // "groupPipeline", which differ in the case of the P.
    if (p.endsWith(QLatin1String("ipeline"))) {
        combo->addItem(QString());
        combo->addItems(owner->pipelineNames());
    } else if (p == QLatin1String("format")) {
        // Double stays in force for calculations, cross tables and fields whose pipeline is not
        // found. System variables other than Time and Date are offered the formats for DateTime.
        ReportDataType type = ReportDataType::Double;
        if (const ReportComponent *c = i->component) {
            if (c->kind == ComponentKind::SystemVariable)
                type = c->variable == SystemVariableKind::Time   ? ReportDataType::Time
                       : c->variable == SystemVariableKind::Date ? ReportDataType::Date
                                                                 : ReportDataType::DateTime;
            else if (c->kind != ComponentKind::Calc && c->kind != ComponentKind::CrossTab)
                if (const ReportPipeline *pipe =
                        owner->pipeline(c->pipeline.isEmpty() ? owner->pipelineName : c->pipeline))
                    type = pipe->fieldType(c->field);
        }
        combo->addItem(QString());
        for (const DisplayFormatEntry &e : displayFormatsFor(type)) {
            combo->addItem(e.format);
            // The entry just added is the last one, hence count() - 1; its tooltip shows a sample
            // of the format.
            combo->setItemData(combo->count() - 1, e.sample, Qt::ToolTipRole);
        }
    } else {
        // Components and groups each name their own pipeline; an empty name falls back to the
        // report's in pipelineFields.
        const QString pipe = i->component ? i->component->pipeline
                             : i->group   ? i->group->pipeline
                                          : QString();
        combo->addItems(pipelineFields(pipe));
    }
    combo->setCurrentText(value.toString());
    // Connected last, because adding the first entry and setting the text both change the current
    // text and would be taken for edits. From here on it fires for each typed letter as well as
    // for a pick.
    connect(combo, &QComboBox::currentTextChanged, this, [this, p](const QString &t) {
        const QSignalBlocker block(tree_);
        setPropertyValue(p, t);
    });
    return combo;
}

// ---- adding and deleting

QString ReportDesigner::uniqueName(const QString &base) const {
    // Takes the lowest free number: with Label1 and Label3 in use the next one is Label2. The
    // search asks the main report, even when the component goes into a sub-report.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (report_.findByName(name).empty())
            return name;
    }
}

// Adds a component next to the selection and selects it. It needs a band, so it returns null when
// a report node or nothing is selected.
ReportComponent *ReportDesigner::addComponent(ComponentKind kind) {
    const Item *i = currentItem();
    if (!i || !i->band)
        return nullptr;
    Report &owner = *i->report;
    std::vector<std::unique_ptr<ReportComponent>> *target = &i->band->components;
    // A selected region takes the new component as a child. Any other component passes on the list
    // it sits in, so a sibling inside a region stays in that region. With a band selected, the
    // band's own list is used.
    if (i->component) {
        if (i->component->kind == ComponentKind::Region)
            target = &i->component->children;
        else if (auto *list = containerOf(i->band->components, i->component))
            target = list;
    }
    auto c = std::make_unique<ReportComponent>(kind);
    QString base = kindName(kind);
    // Gives the name a capital letter before the number is added. It needs a kind name that is not
    // empty.
    base[0] = base[0].toUpper();
    c->name = uniqueName(base);
    // The starting place is the top left corner, 40 by 5 mm; the cases below change the size where
    // that does not suit the kind.
    c->rect = QRectF(0, 0, 40, 5);
    switch (kind) {
        case ComponentKind::Label:
        case ComponentKind::Memo:
            c->text = c->name;
            break;
        case ComponentKind::Line:
            c->rect.setHeight(0);
            break;
        case ComponentKind::Shape:
        case ComponentKind::Region:
            c->rect.setSize(QSizeF(40, 15));
            break;
        case ComponentKind::SubReport:
            // As wide as the space between the margins: a page of 210 mm with margins of 10 gives
            // 190.
            c->rect.setWidth(owner.page.width - owner.page.marginLeft - owner.page.marginRight);
            // The nested report gets the component's name, so the two nodes can be matched in the
            // tree. The component lives on the heap, so its address stays the same when the
            // pointer moves into the list below.
            owner.createSubReport(*c).name = c->name;
            break;
        case ComponentKind::CrossTab:
            c->rect.setSize(QSizeF(120, 20));
            break;
        case ComponentKind::Barcode:
            c->text = QStringLiteral("12345678");
            c->rect.setSize(QSizeF(40, 12));
            break;
        default:
            break;
    }
    if (kind == ComponentKind::Memo || kind == ComponentKind::DBMemo)
        c->wordWrap = true;
    if (kind == ComponentKind::Calc)
        c->calcKind = CalcKind::Count;  // needs no field until one is chosen
    if (takesField(kind) && kind != ComponentKind::Calc) {
        // The first field of the report's pipeline is a working start. The component's own
        // pipeline name stays empty, which listEditor reads as the report's.
        if (const ReportPipeline *pipe = owner.pipeline(owner.pipelineName))
            c->field = pipe->fieldNames().value(0);
        if (c->field.isEmpty())
            c->field = QStringLiteral("FIELD");
    }
    // Kept before the move, which leaves c empty.
    ReportComponent *added = c.get();
    target->push_back(std::move(c));
    // Frees the item that i points to. Only owner, target and added are still usable here, and the
    // last one leads reselect to the new node.
    rebuildTree();
    reselect(added);
    changed();
    return added;
}

// Adds a group with a header and a footer of 6 mm to the report of the selection, after the groups
// it already has, and selects the header. Returns null without a selection or with a blank field.
ReportGroup *ReportDesigner::addGroup(const QString &field) {
    Report *owner = selectedReport();
    if (!owner || field.trimmed().isEmpty())
        return nullptr;
    auto g = std::make_unique<ReportGroup>();
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Group%1").arg(n);
        // Unlike uniqueName this compares only with the groups of the same report, so a sub-report
        // may have a Group1 of its own.
        if (std::none_of(owner->groups.begin(), owner->groups.end(),
                         [&](const auto &x) { return x->name == name; })) {
            g->name = name;
            break;
        }
    }
    g->field = field.trimmed();
    g->header->height = 6;
    g->footer->height = 6;
    ReportGroup *added = g.get();
    owner->groups.push_back(std::move(g));
    rebuildTree();
    reselect(added->header.get());
    changed();
    return added;
}

// Deletes a component, or a whole group when its header or footer is selected. Returns false for a
// report or a fixed band. There is no question and no undo here.
bool ReportDesigner::deleteSelected() {
    const Item *i = currentItem();
    if (!i)
        return false;
    if (i->kind == ItemKind::Component) {
        // The component may lie inside a region, so the list to erase from has to be searched for.
        // Erasing frees the component together with the children it owns.
        auto *list = containerOf(i->band->components, i->component);
        if (!list)
            return false;
        // Copied because rebuildTree frees the item before the band is selected again.
        ReportBand *band = i->band;
        list->erase(
            std::find_if(list->begin(), list->end(), [&](const auto &p) { return p.get() == i->component; }));
        rebuildTree();
        reselect(band);
    } else if (i->kind == ItemKind::Band && i->group) {
        Report *owner = i->report;
        // Erasing the group removes both of its bands and what they hold, so the selection goes to
        // the report and not to a band.
        ReportGroup *group = i->group;
        owner->groups.erase(std::find_if(owner->groups.begin(), owner->groups.end(),
                                         [&](const auto &g) { return g.get() == group; }));
        rebuildTree();
        reselect(owner);
    } else {
        return false;  // the fixed bands stay; they shrink to nothing instead
    }
    changed();
    return true;
}

// ---- the preview

void ReportDesigner::changed() {
    // Called after each accepted edit. start() on a running timer begins its 300 ms again, so
    // edits at 0, 100 and 200 ms give one preview at about 500 ms.
    modified_ = true;
    previewTimer_->start();
}

void ReportDesigner::refreshPreview() {
    // This run already covers the pending edits; without the stop the timer would render the same
    // layout once more.
    previewTimer_->stop();
    // Read before generate() and set again after it, so that an edit does not throw the reader
    // back from the page being looked at.
    const int page = preview_->currentPage();
    previewError_.clear();
    // A half-finished layout often cannot be rendered. The error is caught and shown in the status
    // line without a message box, because this runs while the user types.
    try {
        preview_->setReport(&report_);
        preview_->generate();
        preview_->setCurrentPage(page);
    } catch (const ReportError &e) {
        previewError_ = e.message();
    } catch (const std::exception &e) {
        previewError_ = QString::fromUtf8(e.what());
    }
    if (previewError_.isEmpty()) {
        status_->setStyleSheet(QString());
        status_->setText(tr("%n page(s)", nullptr, preview_->pageCount()));
    } else {
        // Takes away the pages of the last good run, which would no longer match the layout.
        preview_->setRendered(RenderedReport());
        status_->setStyleSheet(QStringLiteral("color: #b00000"));
        status_->setText(previewError_);
    }
}

// Opens the designer on one template and returns the dialog's result, or Rejected when the file
// cannot be loaded. The Close button rejects even after a save, so Rejected does not mean that the
// template is unchanged.
int DesignReportTemplate(Report &report, const QString &path, QWidget *parent) {
    ReportDesigner designer(report, parent);
    if (!designer.openTemplate(path))
        return QDialog::Rejected;
    return ExecModal(designer);
}
