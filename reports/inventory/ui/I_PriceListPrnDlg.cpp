/*
 * Prints the price list of one price level for a chosen set of products. The constructor binds
 * three reports to the one data pipeline and loads their layouts, so the report type picks a ready
 * layout rather than another query. FormCreate must run before a print, as it fills the sort box
 * together with the parallel list of sort fields, and FormShow applies the cost right and fills
 * the lookups. A print checks the pages, reads the criteria, writes the labels, opens the rows and
 * hands the chosen report to Output.
 */
#include "reports/inventory/ui/I_PriceListPrnDlg.h"

#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "reports/inventory/ui/I_RptCriteriaControls.h"
#include "shell/ReportDelivery.h"
#include "shell/UMPassword.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/ReportHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The C locale keeps the month abbreviation English whatever the user's regional settings are.
QString asOnToday() {
    return QLocale::c().toString(QDate::currentDate(), QStringLiteral("MMM dd,yyyy"));
}

}  // namespace

TI_PriceListPrnDlgForm::TI_PriceListPrnDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plPriceList(QStringLiteral("plPriceList"), data.fdqPriceList) {
    setObjectName(QStringLiteral("TI_PriceListPrnDlgForm"));
    setWindowTitle(QStringLiteral("Price List"));
    pages = new TIvProductPages(
        this,
        {TIvSelection::Code, TIvSelection::Category, TIvSelection::Manufacturer,
         TIvSelection::CategoryManufacturer, TIvSelection::Vendor},
        QStringLiteral("cxrgProduct"),
        {QStringLiteral("Code wise"), QStringLiteral("Category wise"), QStringLiteral("Manufacturer wise"),
         QStringLiteral("Category / Manufacturer wise"), QStringLiteral("Vendor wise")});

    pnlRight->setFixedWidth(230);
    auto *right = new QVBoxLayout;
    auto *form = new QGridLayout;
    cxLkpCbPriceLevel = IvCombo(pnlRight, QStringLiteral("cxLkpCbPriceLevel"));
    cxCbSort = IvCombo(pnlRight, QStringLiteral("cxCbSort"));
    form->addWidget(new QLabel(QStringLiteral("Price Level"), pnlRight), 0, 0);
    form->addWidget(cxLkpCbPriceLevel, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("Sort By"), pnlRight), 1, 0);
    form->addWidget(cxCbSort, 1, 1);
    right->addLayout(form);
    cxChkShowStk = new QCheckBox(QStringLiteral("Show Stock"), pnlRight);
    cxChkShowStk->setObjectName(QStringLiteral("cxChkShowStk"));
    cxChkShowCost = new QCheckBox(QStringLiteral("Show Cost"), pnlRight);
    cxChkShowCost->setObjectName(QStringLiteral("cxChkShowCost"));
    cxCbIgnoreZero = new QCheckBox(QStringLiteral("Skip Zero Qty"), pnlRight);
    cxCbIgnoreZero->setObjectName(QStringLiteral("cxCbIgnoreZero"));
    for (QCheckBox *c : {cxChkShowStk, cxChkShowCost, cxCbIgnoreZero}) right->addWidget(c);
    cxRgRptType = RadioGroup(pnlRight, right, QStringLiteral("cxRgRptType"),
                             {QStringLiteral("Price List"), QStringLiteral("Price List - 2 Column"),
                              QStringLiteral("Price List with QRCode")},
                             Qt::Vertical);
    // Index 0 puts the criteria above whatever the base form already placed in this panel.
    if (auto *box = qobject_cast<QBoxLayout *>(pnlRight->layout()))
        box->insertLayout(0, right);

    // idToggled fires once for the button going off and once for the one going on; only the second
    // is acted on.
    connect(cxRgRptType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxRgRptTypeClick();
    });

    for (Report *r : {&PriceListDetReport, &PriceListReport, &rptQrPriceList}) r->bindPipeline(&plPriceList);
    LoadInventoryLayout(PriceListDetReport, QStringLiteral("PriceListDetReport"));
    LoadInventoryLayout(PriceListReport, QStringLiteral("PriceListReport"));
    LoadInventoryLayout(rptQrPriceList, QStringLiteral("rptQrPriceList"));
}

TI_PriceListPrnDlgForm::~TI_PriceListPrnDlgForm() = default;

void TI_PriceListPrnDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    TI_LkpDataModule &lk = IvLookups();
    ReopenDataSet(lk.cdsInvSettingsL);
    // Kept for cxbtnExecuteClick, which looks up the caption of code 2 in it.
    codes_ = IvProductCodesInUse(lk.cdsInvSettingsL);
    // sortFields_ runs parallel to the entries of cxCbSort, so both must grow in the same order.
    // With codes 1, 2 and 3 in use the box holds Code, Description, code 2, code 3, and index 3
    // gives the field of code 3.
    sortFields_ = {QStringLiteral("PRODCODE1"), QStringLiteral("PRODDESC")};
    cxCbSort->clear();
    cxCbSort->addItems({QStringLiteral("Code"), QStringLiteral("Description")});
    // Code 1 is skipped because it is already the first entry, PRODCODE1.
    for (const TIvProductCode &c : codes_)
        if (c.number > 1) {
            cxCbSort->addItem(c.caption);
            sortFields_ << c.field;
        }
    cxCbSort->setCurrentIndex(0);
    // Called directly because the signal was connected only after the radio group was built, so
    // its initial state has not passed through the handler.
    cxRgRptTypeClick();
}

void TI_PriceListPrnDlgForm::FormShow() {
    cxChkShowCost->setVisible(CanViewCost());
    pages->FillLookups();  // the supplier list filtered to suppliers
    TI_LkpDataModule &lk = IvLookups();
    ReopenDataSet(lk.cdsInvSettingsL);
    ReopenDataSet(lk.cdsPriceTypeL);
    IvFillLookup(cxLkpCbPriceLevel, lk.cdsPriceTypeL, QStringLiteral("PTYPEKEY"), QStringLiteral("PTYPEDESC"),
                 false);
}

void TI_PriceListPrnDlgForm::FormClose() {
    data.Close();
    TI_BaseRptDlgForm::FormClose();
}

// Stock and cost exist only in the detailed list. The boxes are disabled but keep their ticks, so
// cxbtnExecuteClick tests the layout again before using them.
void TI_PriceListPrnDlgForm::cxRgRptTypeClick() {
    const bool detailed = cxRgRptType->checkedId() == 0;
    cxChkShowStk->setEnabled(detailed);
    cxChkShowCost->setEnabled(detailed);
}

TPriceListCriteria TI_PriceListPrnDlgForm::Criteria() const {
    TPriceListCriteria c;
    c.selection = pages->Selection();
    c.priceType = cxLkpCbPriceLevel->currentData();
    // With nothing selected the index is -1, and value() then falls back to sorting by the first
    // code.
    c.sortField = sortFields_.value(cxCbSort->currentIndex(), QStringLiteral("PRODCODE1"));
    c.skipZero = cxCbIgnoreZero->isChecked();
    return c;
}

void TI_PriceListPrnDlgForm::cxbtnExecuteClick() {
    pages->Check(QStringLiteral("Select Both Products to continue"));
    const TPriceListCriteria c = Criteria();
    const TIvSelection page = c.selection.page;
    // checkedId() is -1 when no button is checked; that counts as the detailed list.
    const int layout = std::max(0, cxRgRptType->checkedId());
    Report *report = layout == 0 ? &PriceListDetReport : layout == 1 ? &PriceListReport : &rptQrPriceList;

    QString criteriaText;
    // A range of A100 to A200 prints as "From : A100 to A200". An empty first code leaves the
    // label blank.
    if (page == TIvSelection::Code && !c.selection.fromCode.isEmpty())
        criteriaText =
            QStringLiteral("From : ") + c.selection.fromCode + QStringLiteral(" to ") + c.selection.toCode;
    else if (page == TIvSelection::Manufacturer || page == TIvSelection::CategoryManufacturer)
        criteriaText = pages->ManufacturerCaption();
    const QString vendorText = page == TIvSelection::Vendor ? pages->VendorCaption() : QString();
    const bool showStock = layout == 0 && cxChkShowStk->isChecked();
    // FormShow hides the box from users without the cost right but does not untick it, hence the
    // visibility test beside the tick.
    const bool showCost = layout == 0 && cxChkShowCost->isVisible() && cxChkShowCost->isChecked();
    // The vendor goes into the detail heading's label with the stock shown, else into the criteria label.
    const bool vendorInDetail = !vendorText.isEmpty() && showStock;
    if (!vendorText.isEmpty() && !showStock)
        criteriaText = vendorText;
    // The report objects are reused from run to run, so both labels are written even when empty;
    // otherwise the text of the previous run would stay.
    SetReportText(QStringLiteral("pplblPriceListH"), criteriaText, report);
    SetReportText(QStringLiteral("pplblPriceListDH"), vendorInDetail ? vendorText : QString(), report);

    DataSet &rows = data.Open(c);
    // Leaves before lastReport is set, so it still points to the report of the previous output.
    if (rows.IsEmpty()) {
        ShowNoRecordsFound();
        return;
    }
    QString title;
    if (layout == 0) {
        // The category heading band is switched both ways on each detailed run, since an earlier
        // run may have left it hidden or shown.
        const bool tree = page == TIvSelection::Category || page == TIvSelection::CategoryManufacturer;
        if (ReportBand *band = report->findBand(QStringLiteral("ppPricelistGroupBand")))
            band->visible = tree;
        // In the detailed layout tag 2 marks the stock items and tag 3 the cost items.
        SetReportVisibleByTag(2, showStock, report);
        SetReportVisibleByTag(3, showCost, report);
        // The second code column: code 2 when sorting by code or description, else the sort code.
        const int sort = cxCbSort->currentIndex();
        // Indexes 0 and 1 are Code and Description; from 2 on the entry is a further product code.
        // If code 2 is not in use, the default column keeps the field PRODCODE2 with an empty
        // caption.
        const bool byOtherCode = sort >= 2;
        const QString field = byOtherCode ? sortFields_.value(sort) : QStringLiteral("PRODCODE2");
        QString caption = byOtherCode ? cxCbSort->currentText() : QString();
        if (!byOtherCode)
            for (const TIvProductCode &code : codes_)
                if (code.number == 2)
                    caption = code.caption;
        SetReportDataField(QStringLiteral("ppDBTxtPlCode2"), field, report);
        SetReportText(QStringLiteral("ppLblPlCode2"), caption, report);
        title = QStringLiteral("Price List as on ") + asOnToday();
    } else {
        // These layouts name the price level in the title, for example "Price List - (Retail)  as
        // on " followed by the date.
        title = windowTitle() + QStringLiteral(" - (") + cxLkpCbPriceLevel->currentText() +
                QStringLiteral(")  as on ") + asOnToday();
    }
    lastReport = report;
    Output(*report, title);
}
