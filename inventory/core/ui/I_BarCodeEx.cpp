/*
 * Previews the code of the selected product as up to five identical barcode labels and prints them
 * on one report layout. Tab, row and setting changes end in redraw(), which renders one image from
 * symbology_, text_ and the controls and gives it to every preview label. BuildPrintout() renders
 * again from the same state and places the labels in millimetres. TabChanged() must have run
 * before either is useful, since it fills symbology_, rotation_ and fitMode_; FormShow() sees to
 * that after opening the product list. While loading_ is set, row and setting handlers do nothing.
 */
#include "I_BarCodeEx.h"

#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/IvBarcodeLists.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportRenderer.h"
#include "platform/ui/DataGrid.h"
#include "shell/ReportDelivery.h"
#include "shell/core/DataHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A tab's caption and the symbology key handed to the renderer. The position in kTabs is also the
// tab index, and TabChanged() tests those indices as plain numbers, so inserting or reordering an
// entry means updating its lists and kQrTab.
struct Tab {
    const char *caption;
    const char *symbology;
};
const Tab kTabs[] = {{"Code 11", "code11"},
                     {"Code 39", "code39"},
                     {"Code 39 Extended", "code39ext"},
                     {"Code 93", "code93"},
                     {"Code 93 Extended", "code93ext"},
                     {"Code128", "code128"},
                     {"EAN-8", "ean8"},
                     {"EAN-13", "ean13"},
                     {"Interleaved 2 of 5", "itf"},
                     {"MSI", "msi"},
                     {"UPC-A", "upca"},
                     {"UPC-E", "upce"},
                     {"QR Code", "qr"}};
constexpr int kQrTab = 12;
constexpr double kMmPerPixel = 25.4 / 96.0;  // labels are laid out at screen resolution
// Ten screen pixels, about 2.65 mm: used once above the first printed label and twice after each
// one.
constexpr double kGapMm = 10 * kMmPerPixel;

bool oneOf(int tab, std::initializer_list<int> tabs) {
    return std::find(tabs.begin(), tabs.end(), tab) != tabs.end();
}

// Puts a caption beside an editor. The layout reparents the editor to the returned widget, so
// hiding that widget hides caption and editor together, which is how TabChanged() shows or removes
// a setting.
QWidget *row(QWidget *parent, const QString &caption, QWidget *editor) {
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(caption, w));
    h->addWidget(editor, 1);
    return w;
}

QComboBox *list(QWidget *parent, const char *name, const QStringList &items, int current) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

// A text a barcode takes: without blanks and control characters at either end.
QString trimmedCode(const QString &code) {
    // Cuts by character code, so blanks inside the code stay and, unlike QString::trimmed(), so
    // does a non-breaking space at an end. A tab followed by "AB 12" and a carriage return gives
    // "AB 12"; a text of blanks only gives an empty string because start meets end.
    qsizetype start = 0, end = code.size();
    while (start < end && code.at(start).unicode() <= 0x20) ++start;
    while (end > start && code.at(end - 1).unicode() <= 0x20) --end;
    return code.mid(start, end - start);
}

// Font size, text and the human-readable part: the symbol's own for EAN and UPC, a label below otherwise.
bool ownText(const QString &symbology) {
    // Matched by prefix, which covers ean8, ean13, upca and upce in kTabs. A new key with either
    // prefix would lose its separate caption too.
    return symbology.startsWith(QLatin1String("ean")) || symbology.startsWith(QLatin1String("upc"));
}

}  // namespace

// Builds the controls and wires them last, so setting the initial values triggers no handler. The
// product query starts empty and gets its SQL in FormShow().
TI_BarCodeExForm::TI_BarCodeExForm(QWidget *parent)
    : TScreenForm(parent),
      ProductList(QStringLiteral("BarcodeProducts"), QString(), UpdateMode::WhereAll, DataChain::On::Direct) {
    setObjectName(QStringLiteral("TI_BarCodeExForm"));
    setWindowTitle(QStringLiteral("Barcode Designer"));
    ProductList.cds.SetReadOnly(true);
    auto *layout = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    cxgrdProducts = new DataGrid(this);
    cxgrdProducts->setObjectName(QStringLiteral("cxgrdProducts"));
    cxgrdProducts->setDataSource(&ProductList.ds);
    cxgrdProducts->addColumn(QStringLiteral("CATDESC"), QStringLiteral("Category")).readOnly = true;
    cxgrdProducts->addColumn(QStringLiteral("PRODCODE"), QStringLiteral("Code")).readOnly = true;
    cxgrdProducts->addColumn(QStringLiteral("PRODDESC"), QStringLiteral("Product Description")).readOnly =
        true;
    cxgrdProducts->columnsChanged();
    cxgrdProducts->setEditable(false);
    cxgrdProducts->setFindPanelVisible(true);
    left->addWidget(cxgrdProducts, 1);
    layout->addLayout(left, 2);

    auto *middle = new QVBoxLayout;
    tabSymbology = new QTabBar(this);
    tabSymbology->setObjectName(QStringLiteral("tabSymbology"));
    for (const Tab &t : kTabs) tabSymbology->addTab(QLatin1String(t.caption));
    tabSymbology->setCurrentIndex(-1);
    middle->addWidget(tabSymbology);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlLabels"));
    panel->setStyleSheet(QStringLiteral("#pnlLabels { background: white; }"));
    auto *stack = new QVBoxLayout(panel);
    stack->setSpacing(20);
    // The count of five is repeated in the range of spnLabels, in LabelCountChanged(),
    // LabelVisible() and BuildPrintout(); change them together.
    for (int i = 0; i < 5; ++i) {
        BarCode[i] = new QLabel(panel);
        BarCode[i]->setObjectName(QStringLiteral("BarCode%1").arg(i + 1));
        BarCode[i]->setAlignment(Qt::AlignCenter);
        stack->addWidget(BarCode[i]);
    }
    stack->addStretch();
    middle->addWidget(panel, 1);
    layout->addLayout(middle, 3);

    auto *right = new QVBoxLayout;
    cxpgProperties = new QTabWidget(this);
    cxpgProperties->setObjectName(QStringLiteral("cxpgProperties"));
    tsCommon = new QWidget(cxpgProperties);
    auto *common = new QVBoxLayout(tsCommon);
    spnFontSize = new QSpinBox(tsCommon);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    spnFontSize->setRange(6, 30);
    spnFontSize->setValue(13);
    grpFontSize = row(tsCommon, QStringLiteral("Font Size:"), spnFontSize);
    cbRotation = list(tsCommon, "cbRotation", {"0", "-90", "90", "180"}, 0);
    spnModuleSize = new QSpinBox(tsCommon);
    spnModuleSize->setObjectName(QStringLiteral("spnModuleSize"));
    spnModuleSize->setRange(1, 20);
    spnModuleSize->setValue(1);
    cbFitMode = list(tsCommon, "cbFitMode", {"Normal", "Stretch", "ProportionalStretch", "Fit"}, 0);
    chkShowText = new QCheckBox(tsCommon);
    chkShowText->setObjectName(QStringLiteral("chkShowText"));
    chkShowText->setChecked(true);
    common->addWidget(grpFontSize);
    common->addWidget(row(tsCommon, QStringLiteral("Rotation Angle:"), cbRotation));
    common->addWidget(row(tsCommon, QStringLiteral("Module Size:"), spnModuleSize));
    common->addWidget(row(tsCommon, QStringLiteral("Fit Mode:"), cbFitMode));
    common->addWidget(row(tsCommon, QStringLiteral("Show Text:"), chkShowText));
    common->addStretch();
    cxpgProperties->addTab(tsCommon, QStringLiteral("Common Properties"));

    tsSpecific = new QWidget(cxpgProperties);
    auto *specific = new QVBoxLayout(tsSpecific);
    spnRatio = new QDoubleSpinBox(tsSpecific);
    spnRatio->setObjectName(QStringLiteral("spnRatio"));
    spnRatio->setRange(2.0, 3.0);
    spnRatio->setSingleStep(0.1);
    spnRatio->setValue(2.0);
    grpRatio = row(tsSpecific, QStringLiteral("Wide Narrow Ratio:"), spnRatio);
    chkChecksum = new QCheckBox(tsSpecific);
    chkChecksum->setObjectName(QStringLiteral("chkChecksum"));
    chkChecksum->setChecked(true);
    grpChecksum = row(tsSpecific, QStringLiteral("Checksum:"), chkChecksum);
    cbCharSet = list(tsSpecific, "cbCharSet", {"Auto", "A", "B", "C"}, 0);
    grpCharSet = row(tsSpecific, QStringLiteral("Character Set:"), cbCharSet);
    cbCompaction = list(tsSpecific, "cbCompaction", {"Numeric", "AlphaNumeric", "Byte"}, 2);
    grpCompaction = row(tsSpecific, QStringLiteral("Compaction Mode:"), cbCompaction);
    cbErrorLevel = list(tsSpecific, "cbErrorLevel", {"L", "M", "Q", "H"}, 1);
    grpErrorLevel = row(tsSpecific, QStringLiteral("Error Correction Level:"), cbErrorLevel);
    // "Auto" sits at index 0, so the index equals the version number: index 7 is "Version 7".
    // Style() passes the index on as it is.
    QStringList versions{QStringLiteral("Auto")};
    for (int v = 1; v <= 40; ++v) versions << QStringLiteral("Version %1").arg(v);
    cbVersion = list(tsSpecific, "cbVersion", versions, 0);
    grpVersion = row(tsSpecific, QStringLiteral("Size Version:"), cbVersion);
    for (QWidget *w : {grpRatio, grpChecksum, grpCharSet, grpCompaction, grpErrorLevel, grpVersion})
        specific->addWidget(w);
    specific->addStretch();
    cxpgProperties->addTab(tsSpecific, QStringLiteral("Specific Properties"));
    right->addWidget(cxpgProperties, 1);
    spnLabels = new QSpinBox(this);
    spnLabels->setObjectName(QStringLiteral("spnLabels"));
    spnLabels->setRange(1, 5);
    spnLabels->setValue(5);
    right->addWidget(row(this, QStringLiteral("No of Labels / Page"), spnLabels));
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    right->addWidget(btnPrint);
    layout->addLayout(right, 2);

    connect(tabSymbology, &QTabBar::currentChanged, this, [this] { RunHandler([this] { TabChanged(); }); });
    // One handler serves the settings that only need a new image, as redraw() reads these controls
    // afresh each time.
    const auto setting = [this] { RunHandler([this] { SettingChanged(); }); };
    connect(spnFontSize, &QSpinBox::valueChanged, this, setting);
    connect(spnModuleSize, &QSpinBox::valueChanged, this, setting);
    connect(chkShowText, &QCheckBox::toggled, this, setting);
    connect(spnRatio, &QDoubleSpinBox::valueChanged, this, setting);
    connect(chkChecksum, &QCheckBox::toggled, this, setting);
    for (QComboBox *c : {cbCharSet, cbCompaction, cbErrorLevel, cbVersion})
        connect(c, &QComboBox::currentIndexChanged, this, setting);
    // The label count changes which labels are visible, not what they show, so no redraw is
    // needed.
    connect(spnLabels, &QSpinBox::valueChanged, this, [this] { LabelCountChanged(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    ProductList.cds.AfterScroll = [this](DataSet &) { RowChanged(); };
    // The value 5 was set before the signal was connected, so the visibility has to be brought in
    // line by hand.
    LabelCountChanged();
}

TI_BarCodeExForm::~TI_BarCodeExForm() {
    // The callback captures this. ProductList is a member and outlives the destructor body, so the
    // callback is dropped before the members it would use are destroyed.
    ProductList.cds.AfterScroll = nullptr;
}

// Any index outside kTabs, such as the -1 of a tab bar without a current tab, gives an empty
// string.
QString TI_BarCodeExForm::TabSymbology(int tab) {
    return tab >= 0 && tab < int(std::size(kTabs)) ? QLatin1String(kTabs[tab].symbology) : QString();
}

// Opens the product list with a query chosen by the BARCODEFIELD setting, or by an empty letter
// when there is no data module. The SQL and its parameter must be in place before Reopen().
void TI_BarCodeExForm::FormShow() {
    const QString letter = I_DataModule ? I_DataModule->Shared().SettingText("BARCODEFIELD") : QString();
    ProductList.sds.SetSQL(IvBarcodeDesignerSql(letter));
    ProductList.sds.SetParam(QStringLiteral("PTYPEKEY"), 1);
    ProductList.Reopen();
    tabSymbology->setCurrentIndex(0);
    // Called directly because the tab bar emits no change when tab 0 is already current; without
    // it the newly opened list's first product might not be drawn.
    TabChanged();
}

void TI_BarCodeExForm::FormClose() {
    // Dropped before the data set closes, so that nothing the close sets off can reach
    // RowChanged().
    ProductList.cds.AfterScroll = nullptr;
    CloseDataSet(ProductList.cds);
    TScreenForm::FormClose();
}

// Switches symbology: shows the settings that apply to it, resets module size and text display to
// the tab's defaults, takes over rotation and fit mode, rereads the product code and draws once at
// the end.
void TI_BarCodeExForm::TabChanged() {
    const int tab = tabSymbology->currentIndex();
    if (tab < 0)
        return;
    // Setting the spin box and check box below emits their change signals. Without this flag each
    // would redraw halfway, with the new symbology but the old text_.
    loading_ = true;
    try {
        symbology_ = TabSymbology(tab);
        // Indices into kTabs: Code 39, Code 39 Extended, Code128, Interleaved 2 of 5 and QR Code.
        // The other tabs have no row on the specific page, so it is disabled and the common page
        // is brought forward.
        const bool specific = oneOf(tab, {1, 2, 5, 8, 12});
        tsSpecific->setEnabled(specific);
        if (!specific)
            cxpgProperties->setCurrentWidget(tsCommon);
        // EAN and UPC tabs: their text is part of the symbol, so the caption font does not apply.
        grpFontSize->setVisible(!oneOf(tab, {6, 7, 10, 11}));
        grpRatio->setVisible(oneOf(tab, {1, 2, 8}));
        grpChecksum->setVisible(oneOf(tab, {1, 2, 8}));
        grpCharSet->setVisible(tab == 5);
        for (QWidget *w : {grpCompaction, grpErrorLevel, grpVersion}) w->setVisible(tab == kQrTab);
        // Follows the order of the cbRotation entries, with -90 expressed as 270. The clamp turns
        // an index of -1, no selection, into 0.
        static const int kRotations[] = {0, 270, 90, 180};
        rotation_ = kRotations[std::clamp(cbRotation->currentIndex(), 0, 3)];
        fitMode_ = cbFitMode->currentIndex();
        // Overwrites what the user had chosen: going from QR Code to Code 39 puts the module size
        // back to 1 and turns the text on again.
        spnModuleSize->setValue(tab == kQrTab ? 5 : 1);
        chkShowText->setChecked(tab != kQrTab);
        // A closed or empty list leaves no code to encode, and FieldByName() is not reached in
        // that case.
        text_ = ProductList.cds.Active() && !ProductList.cds.IsEmpty()
                    ? trimmedCode(ProductList.cds.FieldByName(QStringLiteral("PRODCODE")).AsString())
                    : QString();
    } catch (...) {
        // Cleared on failure too; otherwise later row and setting changes would be ignored until a
        // tab change succeeded. The exception goes on to the caller.
        loading_ = false;
        throw;
    }
    loading_ = false;
    redraw();
}

// Takes the code of the row just scrolled to. The symbology and settings stay as they are.
void TI_BarCodeExForm::RowChanged() {
    if (loading_)
        return;
    text_ = ProductList.cds.Active() && !ProductList.cds.IsEmpty()
                ? trimmedCode(ProductList.cds.FieldByName(QStringLiteral("PRODCODE")).AsString())
                : QString();
    redraw();
}

void TI_BarCodeExForm::SettingChanged() {
    if (loading_)
        return;
    redraw();
}

void TI_BarCodeExForm::LabelCountChanged() {
    // The first label is left out of the loop and so stays visible. With a count of 3, labels 0, 1
    // and 2 show, and 3 and 4 are hidden.
    for (int i = 1; i < 5; ++i) BarCode[i]->setVisible(spnLabels->value() > i);
}

// The same rule as LabelCountChanged(), read from the spin box rather than from the widgets,
// because isVisible() is false for a label whose window is not shown. Indices outside 0 to 4 give
// false.
bool TI_BarCodeExForm::LabelVisible(int index) const {
    return index == 0 || (index > 0 && index < 5 && spnLabels->value() > index);
}

// Collects the renderer's options for preview and print alike, so both encode the same symbol.
BarcodeStyle TI_BarCodeExForm::Style() const {
    BarcodeStyle s;
    s.rotation = rotation_;
    s.moduleSize = spnModuleSize->value();
    // The renderer draws the text for EAN and UPC only; for the rest redraw() and BuildPrintout()
    // add a caption, and passing true here would ask for the text twice.
    s.showText = chkShowText->isChecked() && ownText(symbology_);
    s.checksum = chkChecksum->isChecked();
    // Index 0 is "Auto" and leaves characterSet at its default; A, B and C are passed by name.
    if (symbology_ == QLatin1String("code128") && cbCharSet->currentIndex() > 0)
        s.characterSet = cbCharSet->currentText();
    if (symbology_ == QLatin1String("qr")) {
        // The combo box counts from 0 and the level from 1: L is 1, M is 2, Q is 3 and H is 4.
        s.errorCorrection = cbErrorLevel->currentIndex() + 1;
        s.version = cbVersion->currentIndex();
    }
    return s;
}

// Renders once and shares the result among the labels, hidden ones included, so raising the label
// count later reveals labels that are already up to date.
void TI_BarCodeExForm::redraw() {
    QPixmap pixmap;
    QString problem;
    try {
        const QImage image = renderBarcodeImage(symbology_, text_, Style());
        pixmap = QPixmap::fromImage(image);
    } catch (const ReportError &e) {
        problem = e.message();  // drawn as the text it could not encode
    }
    // Needed only where the symbol does not carry its own text, and pointless for an empty code.
    const bool caption = chkShowText->isChecked() && !ownText(symbology_) && !text_.isEmpty();
    for (QLabel *l : BarCode) {
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(spnFontSize->value());
        l->setFont(font);
        if (!pixmap.isNull() && !caption) {
            l->setPixmap(pixmap);
        } else if (!pixmap.isNull()) {
            // The symbol with its text below it, as printed.
            QPixmap both(pixmap.width(), pixmap.height() + l->fontMetrics().height() + 4);
            // A new pixmap has undefined content, so the strip around the caption must be filled.
            // The 4 extra pixels leave 2 above and 2 below the text.
            both.fill(Qt::white);
            QPainter p(&both);
            p.drawPixmap(0, 0, pixmap);
            p.setFont(font);
            p.drawText(QRect(0, pixmap.height() + 2, pixmap.width(), l->fontMetrics().height()),
                       Qt::AlignCenter, text_);
            // Painting has to end before the pixmap is handed over, as a pixmap should not be
            // copied while a painter is active on it.
            p.end();
            l->setPixmap(both);
        } else {
            // No image: the label shows the plain code if encoding failed and is blank otherwise.
            l->setPixmap(QPixmap());
            l->setText(problem.isEmpty() ? QString() : text_);
        }
    }
}

// Rebuilds the given report from scratch, stacking the visible labels in the title band. y is the
// running top edge in millimetres, and every component placed moves it down.
void TI_BarCodeExForm::BuildPrintout(Report &report) const {
    report.clear();
    report.name = QStringLiteral("rptBarcodeLabels");
    report.documentName = QStringLiteral("Barcode");
    report.page.width = 210.01;
    report.page.height = 297;
    report.page.marginLeft = report.page.marginRight = report.page.marginTop = report.page.marginBottom =
        12.7;
    // The printable width between the margins: 210.01 - 25.4 = 184.61 mm.
    const double width = report.page.width - 2 * 12.7;
    // The header and footer spaces of the page.
    report.pageHeader->height = 5.08;
    report.pageFooter->height = 5.08;
    const BarcodeStyle style = Style();
    QSizeF size;
    try {
        // Rendered here only to measure it; the component gets the symbology, style and text and
        // not this image.
        const QImage image = renderBarcodeImage(symbology_, text_, style);
        size = QSizeF(image.width() * kMmPerPixel, image.height() * kMmPerPixel);
    } catch (const ReportError &) {
        // A default QSizeF is -1 by -1, so the width test below skips scaling and the rectangle
        // falls back to 1 by 1 mm.
        size = QSizeF();
    }
    // Fits the symbol into the page width and a height of at least 40 mm, keeping its proportions.
    // A 50 by 20 mm symbol may grow 3.69 times in width but only 2 times in height, so it becomes
    // 100 by 40 mm.
    if (fitMode_ != 0 && size.width() > 0)
        size.scale(QSizeF(width, std::max(size.height(), 40.0)), Qt::KeepAspectRatio);
    const bool caption = chkShowText->isChecked() && !ownText(symbology_) && !text_.isEmpty();
    // Points to millimetres with 30% added for line spacing: 13 pt gives about 5.96 mm.
    const double captionHeight = caption ? spnFontSize->value() * 0.3528 * 1.3 : 0;
    double y = kGapMm;
    for (int i = 0; i < 5; ++i) {
        if (!LabelVisible(i))
            continue;
        auto barcode = std::make_unique<ReportComponent>(ComponentKind::Barcode);
        barcode->name = QStringLiteral("BarCode%1").arg(i + 1);
        barcode->symbology = symbology_;
        barcode->barcode = style;
        barcode->text = text_;
        // Centred across the printable width. The minimum of 1 mm keeps the rectangle from being
        // empty or negative when there was nothing to measure.
        barcode->rect =
            QRectF((width - size.width()) / 2, y, std::max(size.width(), 1.0), std::max(size.height(), 1.0));
        // Must be read before the move below, which leaves barcode null.
        y += barcode->rect.height();
        report.title->components.push_back(std::move(barcode));
        if (caption) {
            auto label = std::make_unique<ReportComponent>(ComponentKind::Label);
            label->name = QStringLiteral("BarCode%1Text").arg(i + 1);
            label->text = text_;
            label->font.family = QStringLiteral("Tahoma");
            label->font.pointSize = spnFontSize->value();
            label->alignment = Qt::AlignHCenter | Qt::AlignTop;
            label->rect = QRectF(0, y, width, captionHeight);
            y += captionHeight;
            report.title->components.push_back(std::move(label));
        }
        y += 2 * kGapMm;
    }
    // The band ends after the last label's gap. Five 20 mm labels without captions need 2.65 + 5 *
    // (20 + 5.29), about 129.1 mm.
    report.title->height = y;
}

void TI_BarCodeExForm::btnPrintClick() {
    // BuildPrintout() starts by clearing the report, so the chosen output device is kept aside and
    // put back before output.
    const ReportDevice device = rptLabels.deviceType;
    BuildPrintout(rptLabels);
    rptLabels.deviceType = device;
    OutputReport(&rptLabels, {.title = QStringLiteral("Barcode"), .singlePage = true});
}
