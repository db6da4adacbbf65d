/*
 * Builds the stock value dialog and turns its controls into a criteria record, a filled dataset
 * and one of four report layouts. The constructor creates the widgets, wires the signals and loads
 * the layouts; FormCreate then fills the lists from the lookup datasets and sets the defaults, so
 * it has to run before the first print. On Print, Criteria() reads the controls, data.Open()
 * fetches the rows, and the chosen report is adjusted and sent to Output(). The combos are read by
 * index through sortFields_ and codeFields_, which must stay in step with their entries.
 */
#include "reports/inventory/ui/I_StockValueReport.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "reports/inventory/ui/I_RptCriteriaControls.h"
#include "shell/UMPassword.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Millimetres in an inch. The column positions below are kept in inches and multiplied by this
// when they are applied.
constexpr double kInch = 25.4;

}  // namespace

// data is declared before the pipelines in the class, so its datasets already exist when the two
// pipelines are given them.
TI_StockValueReportForm::TI_StockValueReportForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent),
      plStockValue(QStringLiteral("plStockValue"), data.cdsStockValue),
      plLocStock(QStringLiteral("plLocStock"), data.cdsLocStock) {
    setObjectName(QStringLiteral("TI_StockValueReportForm"));
    setWindowTitle(QStringLiteral("Stock Value Report"));
    // The four variants have pages of their own; the general page is not used here.
    cxpgRpts->removeTab(cxpgRpts->indexOf(cxtbsGen));
    // removeTab takes the page out of the tabs but does not delete the widget, so it is hidden as
    // well.
    cxtbsGen->hide();

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    auto *asOnRow = new QHBoxLayout;
    auto *asOnLabel = new QLabel(QStringLiteral("&As on"), top);
    cxdeAsOn = new QDateEdit(top);
    cxdeAsOn->setObjectName(QStringLiteral("cxdeAsOn"));
    cxdeAsOn->setCalendarPopup(true);
    cxdeAsOn->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    asOnLabel->setBuddy(cxdeAsOn);
    asOnRow->addWidget(asOnLabel);
    asOnRow->addWidget(cxdeAsOn);
    asOnRow->addStretch();
    topLayout->addLayout(asOnRow);
    // The button id serves as the page index and is cast to TStockValueVariant. These captions,
    // the order of the AddPage calls below and the enum must therefore keep the same order.
    cxRgSelection = RadioGroup(top, topLayout, QStringLiteral("cxRgSelection"),
                               {QStringLiteral("Code wise"), QStringLiteral("Category wise"),
                                QStringLiteral("Manufacturer wise"), QStringLiteral("Location wise")},
                               Qt::Horizontal);

    // Code
    QGridLayout *g = nullptr;
    QWidget *page = AddPage(QStringLiteral("tsCode"), QStringLiteral("Code"), &g);
    auto *codeBox = new QVBoxLayout;
    cxRgCode = RadioGroup(page, codeBox, QStringLiteral("cxRgCode"),
                          {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
    g->addLayout(codeBox, 0, 0, 1, 4);
    cxFromCode = IvButtonEdit(page, QStringLiteral("cxFromCode"));
    cxToCode = IvButtonEdit(page, QStringLiteral("cxToCode"));
    auto *fromLabel = new QLabel(QStringLiteral("&From"), page);
    auto *toLabel = new QLabel(QStringLiteral("&To"), page);
    fromLabel->setBuddy(cxFromCode);
    toLabel->setBuddy(cxToCode);
    g->addWidget(fromLabel, 1, 0);
    g->addWidget(cxFromCode, 1, 1);
    g->addWidget(toLabel, 1, 2);
    g->addWidget(cxToCode, 1, 3);
    // Matches the "All" choice; cxRgCodePropertiesChange enables both edits when "Range" is
    // chosen.
    for (DBButtonEdit *e : {cxFromCode, cxToCode}) e->setEnabled(false);
    codeRange_ = new TIvCodeRange(this, cxFromCode, cxToCode);

    // Category
    page = AddPage(QStringLiteral("tsCategory"), QStringLiteral("Category"), &g);
    cxBtnEdtCat = IvButtonEdit(page, QStringLiteral("cxBtnEdtCat"));
    // Read only because the text merely shows the category. The criteria use catKey_, which typing
    // would not change.
    cxBtnEdtCat->setReadOnly(true);
    auto *catLabel = new QLabel(QStringLiteral("Categor&y"), page);
    catLabel->setBuddy(cxBtnEdtCat);
    g->addWidget(catLabel, 0, 0);
    g->addWidget(cxBtnEdtCat, 0, 1);

    // Manufacturer
    page = AddPage(QStringLiteral("tsManufacturer"), QStringLiteral("Manufacturer"), &g);
    auto *manBox = new QVBoxLayout;
    cxRgMan = RadioGroup(page, manBox, QStringLiteral("cxRgMan"),
                         {QStringLiteral("All"), QStringLiteral("Selected")}, Qt::Horizontal);
    g->addLayout(manBox, 0, 0, 1, 2);
    cxLkpCbManuf = new QComboBox(page);
    cxLkpCbManuf->setObjectName(QStringLiteral("cxLkpCbManuf"));
    cxLkpCbManuf->setEnabled(false);
    auto *manLabel = new QLabel(QStringLiteral("&Manufaturer"), page);
    manLabel->setBuddy(cxLkpCbManuf);
    g->addWidget(manLabel, 1, 0);
    g->addWidget(cxLkpCbManuf, 1, 1);

    // Location
    page = AddPage(QStringLiteral("tsLocation"), QStringLiteral("Location"), &g);
    cxLkpLoc = new QComboBox(page);
    cxLkpLoc->setObjectName(QStringLiteral("cxLkpLoc"));
    auto *locLabel = new QLabel(QStringLiteral("&Location"), page);
    locLabel->setBuddy(cxLkpLoc);
    g->addWidget(locLabel, 0, 0);
    g->addWidget(cxLkpLoc, 0, 1);

    auto *options = new QGridLayout;
    cxCbSort = new QComboBox(top);
    cxCbSort->setObjectName(QStringLiteral("cxCbSort"));
    cxCbCode = new QComboBox(top);
    cxCbCode->setObjectName(QStringLiteral("cxCbCode"));
    auto *sortLabel = new QLabel(QStringLiteral("Sort &By"), top);
    sortLabel->setBuddy(cxCbSort);
    auto *codeLabel = new QLabel(QStringLiteral("Show a&dditional Code"), top);
    codeLabel->setBuddy(cxCbCode);
    options->addWidget(sortLabel, 0, 0);
    options->addWidget(cxCbSort, 0, 1);
    options->addWidget(codeLabel, 1, 0);
    options->addWidget(cxCbCode, 1, 1);
    cxcbSkipZero = new QCheckBox(QStringLiteral("S&kip Zero Quantity"), top);
    cxcbSkipZero->setObjectName(QStringLiteral("cxcbSkipZero"));
    cxcbSkipZero->setChecked(true);
    cxCbHideCost = new QCheckBox(QStringLiteral("&Hide Cost"), top);
    cxCbHideCost->setObjectName(QStringLiteral("cxCbHideCost"));
    cxCbRound = new QCheckBox(QStringLiteral("&Round Decimals"), top);
    cxCbRound->setObjectName(QStringLiteral("cxCbRound"));
    cxShowExpiry = new QCheckBox(QStringLiteral("Show &Expiry date"), top);
    cxShowExpiry->setObjectName(QStringLiteral("cxShowExpiry"));
    // Stays hidden until FormCreate finds SHOWEXPIRYDATE set to 1 in the inventory settings.
    cxShowExpiry->hide();
    options->addWidget(cxcbSkipZero, 2, 0);
    options->addWidget(cxCbHideCost, 2, 1);
    options->addWidget(cxCbRound, 3, 0);
    options->addWidget(cxShowExpiry, 3, 1);

    // Criteria above and below the variant's page.
    auto *outer = static_cast<QBoxLayout *>(layout());
    outer->insertWidget(0, top);
    auto *bottom = new QWidget(this);
    bottom->setLayout(options);
    // Index 2 counts the widget just inserted at 0, so the order of the two inserts matters: top
    // is 0, what stood first is now 1, and these options follow it.
    outer->insertWidget(2, bottom);

    BindPageSelection(cxRgSelection);
    // idToggled fires for the button switched off as well as the one switched on. Testing "on"
    // runs the handler once per change, and the same holds for the two groups below.
    connect(cxRgSelection, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxRgSelectionPropertiesChange();
    });
    connect(cxRgCode, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxRgCodePropertiesChange();
    });
    connect(cxRgMan, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxRgManPropertiesChange();
    });
    connect(cxBtnEdtCat, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxBtnEdtCatPropertiesButtonClick(); }); });

    // The first three variants read the same dataset and differ only in layout; the location
    // variant has a dataset and pipeline of its own.
    for (Report *r : {&rptStockValue, &rptStockValueCategory, &rptStockValueManuf})
        r->bindPipeline(&plStockValue);
    rptStockValueLoc.bindPipeline(&plLocStock);
    LoadInventoryLayout(rptStockValue, QStringLiteral("rptStockValue"));
    LoadInventoryLayout(rptStockValueCategory, QStringLiteral("rptStockValueCategory"));
    LoadInventoryLayout(rptStockValueManuf, QStringLiteral("rptStockValueManuf"));
    LoadInventoryLayout(rptStockValueLoc, QStringLiteral("rptStockValueLoc"));
}

TI_StockValueReportForm::~TI_StockValueReportForm() = default;

// Sets the defaults and refills every list, clearing the sort and code lists first so that a
// second run does not add the entries twice.
void TI_StockValueReportForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    cxCbHideCost->setChecked(false);
    cxCbHideCost->setVisible(CanViewCost());
    const QDate start = dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate();
    const QDate end = dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate();
    // Starts from the working date, or today if none is set, fitted to the accounting year.
    // Without dmAccounts both bounds are invalid dates.
    cxdeAsOn->setDate(
        IvClampIntoYear(WorkingDate.isValid() ? WorkingDate : QDate::currentDate(), start, end));
    cxpgRpts->setCurrentIndex(0);

    TI_LkpDataModule &lk = IvLookups();
    // Reopened before the codes are read, so captions and codes in use come from the current
    // settings.
    ReopenDataSet(lk.cdsInvSettingsL);
    codes_ = IvProductCodesInUse(lk.cdsInvSettingsL);
    codeRange_->codes = codes_;
    // The first two entries are fixed and must match the two captions added to cxCbSort just
    // below.
    sortFields_ = {QStringLiteral("PRODCODE1"), QStringLiteral("PRODDESC")};
    cxCbSort->clear();
    cxCbSort->addItems({QStringLiteral("Code"), QStringLiteral("Description")});
    cxCbCode->clear();
    codeFields_.clear();
    for (const TIvProductCode &c : codes_) {
        // Code 1 is already in the sort list as "Code", so only higher numbers are added there,
        // while the additional code list takes them all. With codes 1, 2 and 4 in use, code 4 is
        // index 3 in cxCbSort (Code, Description, 2, 4) but index 2 in cxCbCode. That is why each
        // combo has its own field list.
        if (c.number > 1) {
            cxCbSort->addItem(c.caption);
            sortFields_ << c.field;
        }
        cxCbCode->addItem(c.caption);
        codeFields_ << c.field;
    }
    cxCbSort->setCurrentIndex(0);
    cxCbCode->setCurrentIndex(0);
    ReopenDataSet(lk.cdsManufL);
    ReopenDataSet(lk.cdsLocL);
    IvFillLookup(cxLkpCbManuf, lk.cdsManufL, QStringLiteral("MANUFKEY"), QStringLiteral("MANUFDESC"), false);
    IvFillLookup(cxLkpLoc, lk.cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"), false);
    // Preselects the first location so that the location variant has a key to start with. With no
    // locations the index is -1 and currentData() is an invalid QVariant.
    cxLkpLoc->setCurrentIndex(cxLkpLoc->count() > 0 ? 0 : -1);
    const Field *expiry = lk.cdsInvSettingsL.FindField(QStringLiteral("SHOWEXPIRYDATE"));
    cxShowExpiry->setVisible(expiry && !lk.cdsInvSettingsL.IsEmpty() && expiry->AsInteger() == 1);
    // The category variant starts on key 1, so it can be printed without picking a category first.
    setCategory(1);
}

// Print leaves the rows open after the output; they are released here, ahead of the base dialog's
// own closing.
void TI_StockValueReportForm::FormClose() {
    data.Close();
    TI_BaseRptDlgForm::FormClose();
}

// Sets key and shown text together, so the edit does not show one category while the criteria hold
// another. Without I_RptDataModule the key is still set and the text is empty.
void TI_StockValueReportForm::setCategory(const QVariant &key) {
    catKey_ = key;
    catDesc_ = I_RptDataModule ? I_RptDataModule->CategoryPath(key) : QString();
    cxBtnEdtCat->setText(catDesc_);
}

void TI_StockValueReportForm::cxRgSelectionPropertiesChange() {
    cxpgRpts->setCurrentIndex(cxRgSelection->checkedId());
}

void TI_StockValueReportForm::cxRgCodePropertiesChange() {
    const bool range = cxRgCode->checkedId() == 1;
    cxFromCode->setEnabled(range);
    cxToCode->setEnabled(range);
}

void TI_StockValueReportForm::cxRgManPropertiesChange() {
    cxLkpCbManuf->setEnabled(cxRgMan->checkedId() == 1);
}

void TI_StockValueReportForm::cxBtnEdtCatPropertiesButtonClick() {
    QVariant key;
    QLineEdit *edit = cxBtnEdtCat;
    // When PickCategory returns false, the earlier key and description stay. Otherwise the
    // description is read back from the edit, so it must be taken after the call.
    if (PickCategory(edit, key)) {
        catKey_ = key;
        catDesc_ = edit->text();
    }
}

void TI_StockValueReportForm::cxFromCodePropertiesButtonClick() {
    // The first argument is the edit being searched for, the second its partner at the other end
    // of the range; the To handler passes them swapped.
    codeRange_->search(cxFromCode, cxToCode);
}

void TI_StockValueReportForm::cxToCodePropertiesButtonClick() {
    codeRange_->search(cxToCode, cxFromCode);
}

void TI_StockValueReportForm::cxFromCodePropertiesValidate() {
    TIvCodeRange::follow(cxFromCode, cxToCode);
}

void TI_StockValueReportForm::cxToCodePropertiesValidate() {
    TIvCodeRange::follow(cxToCode, cxFromCode);
}

// Reads the controls without changing them. Values for every variant are filled in, whichever one
// is chosen, so the data side has to use those that belong to c.variant.
TStockValueCriteria TI_StockValueReportForm::Criteria() const {
    TStockValueCriteria c;
    // checkedId() is -1 when no button is checked; max turns that into 0, the first variant.
    c.variant = static_cast<TStockValueVariant>(std::max(0, cxRgSelection->checkedId()));
    c.asOn = cxdeAsOn->date();
    // With "All" chosen the two codes keep their defaults, even if text from an earlier range is
    // still in the disabled edits. The manufacturer below is treated the same way.
    if (cxRgCode->checkedId() == 1) {
        c.fromCode = cxFromCode->text();
        c.toCode = cxToCode->text();
    }
    // An index outside the list, such as -1 for no selection, falls back to PRODCODE1.
    c.sortField = sortFields_.value(cxCbSort->currentIndex(), QStringLiteral("PRODCODE1"));
    c.catKey = catKey_;
    c.orderBy = codeFields_.value(cxCbCode->currentIndex(), QStringLiteral("PRODCODE1")).toUpper();
    if (cxRgMan->checkedId() == 1)
        c.manufKey = cxLkpCbManuf->currentData();
    c.locKey = cxLkpLoc->currentData();
    c.skipZero = cxcbSkipZero->isChecked();
    c.roundCost = cxCbRound->isChecked();
    return c;
}

void TI_StockValueReportForm::cxbtnExecuteClick() {
    const TStockValueCriteria c = Criteria();
    // Costs only for those who may see them; they may hide them too.
    const bool hideCost = !CanViewCost() || cxCbHideCost->isChecked();
    // The four reports are members reused by each Print, so whatever is adjusted below stays on
    // the layout until the next run sets it again.
    Report *report = &rptStockValue;
    switch (c.variant) {
        case TStockValueVariant::Code:
            report = &rptStockValue;
            break;
        case TStockValueVariant::Category:
            report = &rptStockValueCategory;
            break;
        case TStockValueVariant::Manufacturer:
            report = &rptStockValueManuf;
            break;
        case TStockValueVariant::Location:
            report = &rptStockValueLoc;
            break;
    }
    data.Open(c);
    const QString heading = StockValueHeading(c.variant, hideCost);
    TI_LkpDataModule &lk = IvLookups();
    // Quantities get no decimals when the setting's field is missing or the settings are empty.
    const Field *qtyDec = lk.cdsInvSettingsL.FindField(QStringLiteral("QTYDECIMALS"));
    SetReportQtyFormatByName(QStringLiteral("stock"), report,
                             qtyDec && !lk.cdsInvSettingsL.IsEmpty() ? qtyDec->AsInteger() : 0, true);
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), report);
    const QString asOnText = cxdeAsOn->text();
    // Only the location variant puts a name before the date, as the rows are for that one
    // location.
    if (c.variant == TStockValueVariant::Location)
        SetReportText(QStringLiteral("AsOnDate"),
                      cxLkpLoc->currentText() + QStringLiteral(" as on ") + asOnText, report);
    else
        SetReportText(QStringLiteral("AsOnDate"), QStringLiteral("as on ") + asOnText, report);
    // Visibility is set both ways, not just switched off. A print with hidden costs would
    // otherwise leave these components hidden in the next print that should show them.
    for (const char *n : {"lblAvgCost", "DBTxtAvgCost", "lblValue", "DBTxtValue", "DBCalcValue",
                          "DBCalcGValue", "lblTotStockValue", "lnValue", "lnGValue"})
        SetReportComponentVisible(QString::fromLatin1(n), !hideCost, report);
    // Only these two layouts have their code, expiry and column positions set here; the other two
    // keep what was loaded, apart from the changes above.
    if (c.variant == TStockValueVariant::Code || c.variant == TStockValueVariant::Category) {
        const QString codeField = codeFields_.value(cxCbCode->currentIndex(), QStringLiteral("PRODCODE1"));
        SetReportDataField(QStringLiteral("DBTextCode1"), codeField, report);
        SetReportText(QStringLiteral("lblCode1"), cxCbCode->currentText(), report);
        // A hidden check box must not count, even if it is checked. The expiry column and the
        // second code column are alternatives: exactly one of them is switched on.
        const bool expiry = cxShowExpiry->isVisible() && cxShowExpiry->isChecked();
        SetReportComponentVisible(QStringLiteral("lblExpiry"), expiry, report);
        SetReportComponentVisible(QStringLiteral("DBTextExpiry"), expiry, report);
        SetReportComponentVisible(QStringLiteral("lblCode2"), !expiry, report);
        SetReportComponentVisible(QStringLiteral("DBTextCode2"), !expiry, report);
        struct Column {
            const char *label, *text;
            double left, width;
        };
        // Left edges and widths in inches; with expiry shown, all three columns move left and keep
        // their widths. The description starts at 1.4792 * 25.4 = 37.57 mm with expiry and at
        // 2.5729 * 25.4 = 65.35 mm without. Both sets are needed because the reused report may
        // still hold the other one.
        const Column columns[] = {
            {"lblProdDesc", "DBMemoProdDesc", expiry ? 1.4792 : 2.5729, 2.2813},
            {"lblUnit", "DBTextUnit", expiry ? 4.4576 : 4.927, 0.4065},
            {"lblAvgCost", "DBTxtAvgCost", expiry ? 4.8637 : 5.4479, 0.65},
        };
        for (const Column &col : columns) {
            SetReportComponentPosition(QString::fromLatin1(col.label), report, col.left * kInch,
                                       col.width * kInch);
            SetReportComponentPosition(QString::fromLatin1(col.text), report, col.left * kInch,
                                       col.width * kInch);
        }
    }
    // Set before the output, so it names the chosen report even if Output does not finish.
    lastReport = report;
    Output(*report, heading);
}
