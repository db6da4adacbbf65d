#include "reports/inventory/ui/I_PriceListPrnDlg.h"

#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportHelpers.h"
#include "shell/ReportOutput.h"
#include "shell/UMPassword.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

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

DBButtonEdit *categoryPicker(QWidget *parent, const char *name) {
    auto *e = new DBButtonEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setProperty("Tag", 0);
    return e;
}

QString asOnToday() {
    return QLocale::c().toString(QDate::currentDate(), QStringLiteral("MMM dd,yyyy"));
}

}  // namespace

TI_PriceListPrnDlgForm::TI_PriceListPrnDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plPriceList(QStringLiteral("plPriceList"), data.fdqPriceList) {
    setObjectName(QStringLiteral("TI_PriceListPrnDlgForm"));
    setWindowTitle(QStringLiteral("Price List"));
    cxpgRpts->removeTab(cxpgRpts->indexOf(cxtbsGen));
    cxtbsGen->hide();

    QGridLayout *g = nullptr;
    QWidget *page = AddPage(QStringLiteral("tsCode"), QStringLiteral("Code wise"), &g);
    auto *codeBox = new QVBoxLayout;
    cxrgProduct = RadioGroup(page, codeBox, QStringLiteral("cxrgProduct"),
                             {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
    g->addLayout(codeBox, 0, 0, 1, 4);
    cxExtLkpCBpcodeF = Combo(page, "cxExtLkpCBpcodeF");
    cxExtLkpCBpcodeT = Combo(page, "cxExtLkpCBpcodeT");
    g->addWidget(new QLabel(QStringLiteral("From"), page), 1, 0);
    g->addWidget(cxExtLkpCBpcodeF, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("To"), page), 1, 2);
    g->addWidget(cxExtLkpCBpcodeT, 1, 3);

    page = AddPage(QStringLiteral("tsCategory"), QStringLiteral("Category wise"), &g);
    cxBtnEdtCat = categoryPicker(page, "cxBtnEdtCat");
    g->addWidget(new QLabel(QStringLiteral("Category"), page), 0, 0);
    g->addWidget(cxBtnEdtCat, 0, 1);

    page = AddPage(QStringLiteral("tsManufacturer"), QStringLiteral("Manufacturer wise"), &g);
    cxLkpCbManuf = Combo(page, "cxLkpCbManuf");
    g->addWidget(new QLabel(QStringLiteral("Manufacturer"), page), 0, 0);
    g->addWidget(cxLkpCbManuf, 0, 1);

    page = AddPage(QStringLiteral("tsCatMan"), QStringLiteral("Category / Manufacturer wise"), &g);
    cxBtnEdtCatMan = categoryPicker(page, "cxBtnEdtCatMan");
    cxLkpCbManufCat = Combo(page, "cxLkpCbManufCat");
    g->addWidget(new QLabel(QStringLiteral("Category"), page), 0, 0);
    g->addWidget(cxBtnEdtCatMan, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Manufacturer"), page), 1, 0);
    g->addWidget(cxLkpCbManufCat, 1, 1);

    page = AddPage(QStringLiteral("tsVendor"), QStringLiteral("Vendor wise"), &g);
    cxExtLkpCbVendor = Combo(page, "cxExtLkpCbVendor");
    g->addWidget(new QLabel(QStringLiteral("Vendor"), page), 0, 0);
    g->addWidget(cxExtLkpCbVendor, 0, 1);

    pnlRight->setFixedWidth(230);
    auto *right = new QVBoxLayout;
    auto *form = new QGridLayout;
    cxLkpCbPriceLevel = Combo(pnlRight, "cxLkpCbPriceLevel");
    cxCbSort = Combo(pnlRight, "cxCbSort");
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
    if (auto *box = qobject_cast<QBoxLayout *>(pnlRight->layout()))
        box->insertLayout(0, right);

    connect(cxrgProduct, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxrgProductClick();
    });
    connect(cxRgRptType, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxRgRptTypeClick();
    });
    connect(cxBtnEdtCat, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxBtnEdtCatPropertiesButtonClick(); }); });
    connect(cxBtnEdtCatMan, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxBtnEdtCatManPropertiesButtonClick(); }); });

    for (Report *r : {&PriceListDetReport, &PriceListReport, &rptQrPriceList}) r->bindPipeline(&plPriceList);
    LoadInventoryLayout(PriceListDetReport, QStringLiteral("PriceListDetReport"));
    LoadInventoryLayout(PriceListReport, QStringLiteral("PriceListReport"));
    LoadInventoryLayout(rptQrPriceList, QStringLiteral("rptQrPriceList"));
}

TI_PriceListPrnDlgForm::~TI_PriceListPrnDlgForm() = default;

void TI_PriceListPrnDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    TI_LkpDataModule &lk = Lookups();
    ReopenDataSet(lk.cdsInvSettingsL);
    codes_ = IvProductCodesInUse(lk.cdsInvSettingsL);
    sortFields_ = {QStringLiteral("PRODCODE1"), QStringLiteral("PRODDESC")};
    cxCbSort->clear();
    cxCbSort->addItems({QStringLiteral("Code"), QStringLiteral("Description")});
    for (const TIvProductCode &c : codes_)
        if (c.number > 1) {
            cxCbSort->addItem(c.caption);
            sortFields_ << c.field;
        }
    cxCbSort->setCurrentIndex(0);
    cxrgProductClick();
    cxRgRptTypeClick();
}

void TI_PriceListPrnDlgForm::FormShow() {
    cxChkShowCost->setVisible(CanViewForm(525, QStringLiteral("IV")));
    FilterPartyLookup(QLatin1Char('P'));
    TI_LkpDataModule &lk = Lookups();
    ReopenDataSet(lk.cdsManufL);
    ReopenDataSet(lk.cdsProductL);
    ReopenDataSet(lk.cdsInvSettingsL);
    ReopenDataSet(lk.cdsPriceTypeL);
    FillCombo(cxLkpCbManuf, lk.cdsManufL, "MANUFKEY", "MANUFDESC", true);
    FillCombo(cxLkpCbManufCat, lk.cdsManufL, "MANUFKEY", "MANUFDESC", true);
    FillCombo(cxExtLkpCbVendor, lk.cdsPartyL, "AC_CODE", "AC_NAME", true);
    FillCombo(cxExtLkpCBpcodeF, lk.cdsProductL, "PRODCODE1", "PRODCODE1", true);
    FillCombo(cxExtLkpCBpcodeT, lk.cdsProductL, "PRODCODE1", "PRODCODE1", true);
    FillCombo(cxLkpCbPriceLevel, lk.cdsPriceTypeL, "PTYPEKEY", "PTYPEDESC", false);
    cxLkpCbPriceLevel->setCurrentIndex(cxLkpCbPriceLevel->count() > 0 ? 0 : -1);
}

void TI_PriceListPrnDlgForm::FormClose() {
    data.Close();
    TI_BaseRptDlgForm::FormClose();
}

void TI_PriceListPrnDlgForm::cxrgProductClick() {
    FollowCodeRange(cxrgProduct, cxExtLkpCBpcodeF, cxExtLkpCBpcodeT);
}

void TI_PriceListPrnDlgForm::cxRgRptTypeClick() {
    const bool detailed = cxRgRptType->checkedId() == 0;
    cxChkShowStk->setEnabled(detailed);
    cxChkShowCost->setEnabled(detailed);
}

void TI_PriceListPrnDlgForm::cxBtnEdtCatPropertiesButtonClick() {
    QVariant key;
    if (PickCategory(cxBtnEdtCat, key))
        cxBtnEdtCat->setProperty("Tag", key);
}

void TI_PriceListPrnDlgForm::cxBtnEdtCatManPropertiesButtonClick() {
    QVariant key;
    if (PickCategory(cxBtnEdtCatMan, key))
        cxBtnEdtCatMan->setProperty("Tag", key);
}

TPriceListCriteria TI_PriceListPrnDlgForm::Criteria() const {
    TPriceListCriteria c;
    c.page = static_cast<TPriceListPage>(std::max(0, cxpgRpts->currentIndex()));
    c.priceType = cxLkpCbPriceLevel->currentData();
    c.sortField = sortFields_.value(cxCbSort->currentIndex(), QStringLiteral("PRODCODE1"));
    c.skipZero = cxCbIgnoreZero->isChecked();
    c.range = cxrgProduct->checkedId() == 1;
    c.fromCode = cxExtLkpCBpcodeF->currentData().toString();
    c.toCode = cxExtLkpCBpcodeT->currentData().toString();
    const DBButtonEdit *picker =
        c.page == TPriceListPage::CategoryManufacturer ? cxBtnEdtCatMan : cxBtnEdtCat;
    c.catKey = picker->property("Tag");
    c.catText = picker->text();
    c.manufKey =
        (c.page == TPriceListPage::CategoryManufacturer ? cxLkpCbManufCat : cxLkpCbManuf)->currentData();
    c.vendor = cxExtLkpCbVendor->currentData().toString();
    return c;
}

void TI_PriceListPrnDlgForm::cxbtnExecuteClick() {
    const TPriceListCriteria c = Criteria();
    const QString missing = PriceListCriteriaMissing(c);
    Require(missing.isEmpty(), missing);
    const int layout = std::max(0, cxRgRptType->checkedId());
    Report *report = layout == 0 ? &PriceListDetReport : layout == 1 ? &PriceListReport : &rptQrPriceList;

    QString criteriaText, vendorText;
    if (c.page == TPriceListPage::Code && c.range)
        criteriaText = QStringLiteral("From : ") + c.fromCode + QStringLiteral(" to ") + c.toCode;
    else if (c.page == TPriceListPage::Manufacturer)
        criteriaText = QStringLiteral("MANUFACTURER : ") + cxLkpCbManuf->currentText();
    else if (c.page == TPriceListPage::CategoryManufacturer && !cxLkpCbManufCat->currentText().isEmpty())
        criteriaText = QStringLiteral("MANUFACTURER : ") + cxLkpCbManufCat->currentText();
    else if (c.page == TPriceListPage::Vendor)
        vendorText = QStringLiteral("VENDOR : ") + cxExtLkpCbVendor->currentText();
    const bool showStock = layout == 0 && cxChkShowStk->isChecked();
    const bool showCost = layout == 0 && cxChkShowCost->isVisible() && cxChkShowCost->isChecked();
    if (!vendorText.isEmpty()) {
        if (showStock)
            SetReportText(QStringLiteral("pplblPriceListDH"), vendorText, report);
        else
            criteriaText = vendorText;
    }
    SetReportText(QStringLiteral("pplblPriceListH"), criteriaText, report);
    if (layout == 0 && vendorText.isEmpty())
        SetReportText(QStringLiteral("pplblPriceListDH"), criteriaText, report);

    DataSet &rows = data.Open(c);
    if (rows.IsEmpty()) {
        ShowNoRecordsFound();
        return;
    }
    QString title;
    if (layout == 0) {
        const bool tree =
            c.page == TPriceListPage::Category || c.page == TPriceListPage::CategoryManufacturer;
        if (ReportBand *band = report->findBand(QStringLiteral("ppPricelistGroupBand")))
            band->visible = tree;
        SetReportVisibleByTag(2, showStock, report);
        SetReportVisibleByTag(3, showCost, report);
        // The second code column: code 2 when sorting by code or description, else the sort code.
        const int sort = cxCbSort->currentIndex();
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
        title = windowTitle() + QStringLiteral(" - (") + cxLkpCbPriceLevel->currentText() +
                QStringLiteral(")  as on ") + asOnToday();
    }
    lastReport = report;
    Output(*report, title);
}
