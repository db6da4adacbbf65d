#include "reports/inventory/ui/I_BarCodeGenPrnDlg.h"

#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionReads.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

TI_BarCodeGenPrnDlgForm::TI_BarCodeGenPrnDlgForm(QWidget *parent) : TI_BaseRptDlgForm(parent) {
    setObjectName(QStringLiteral("TI_BarCodeGenPrnDlgForm"));
    setWindowTitle(QStringLiteral("Barcode Printing"));
    cxpgRpts->removeTab(cxpgRpts->indexOf(cxtbsGen));
    cxtbsGen->hide();
    SB->hide();

    QGridLayout *g = nullptr;
    QWidget *page = AddPage(QStringLiteral("tsCode"), QStringLiteral("Code"), &g);
    auto *codeBox = new QVBoxLayout;
    cxrgCode = RadioGroup(page, codeBox, QStringLiteral("cxrgCode"),
                          {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
    g->addLayout(codeBox, 0, 0, 1, 4);
    cxExtLkpCBpcodeF = Combo(page, "cxExtLkpCBpcodeF");
    cxExtLkpCBpcodeT = Combo(page, "cxExtLkpCBpcodeT");
    g->addWidget(new QLabel(QStringLiteral("From"), page), 1, 0);
    g->addWidget(cxExtLkpCBpcodeF, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("To"), page), 1, 2);
    g->addWidget(cxExtLkpCBpcodeT, 1, 3);
    cxCbSkipZero = new QCheckBox(QStringLiteral("Skip Zero Qty."), page);
    cxCbSkipZero->setObjectName(QStringLiteral("cxCbSkipZero"));
    cxCbCode = Combo(page, "cxCbCode");
    g->addWidget(cxCbSkipZero, 2, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Code"), page), 2, 2);
    g->addWidget(cxCbCode, 2, 3);

    page = AddPage(QStringLiteral("tsCategory"), QStringLiteral("Category"), &g);
    cxBtnEdtCat = new DBButtonEdit(page);
    cxBtnEdtCat->setObjectName(QStringLiteral("cxBtnEdtCat"));
    cxBtnEdtCat->setReadOnly(true);
    g->addWidget(new QLabel(QStringLiteral("Category"), page), 0, 0);
    g->addWidget(cxBtnEdtCat, 0, 1);

    page = AddPage(QStringLiteral("tsManufacturer"), QStringLiteral("Manufacturer"), &g);
    cxLkpCbManuf = Combo(page, "cxLkpCbManuf");
    g->addWidget(new QLabel(QStringLiteral("Manufacturer"), page), 0, 0);
    g->addWidget(cxLkpCbManuf, 0, 1);

    pnlRight->setFixedWidth(230);
    auto *right = new QGridLayout;
    cxCbSort = Combo(pnlRight, "cxCbSort");
    cxCbSort->addItems({QStringLiteral("Code"), QStringLiteral("Description")});
    cxLkpCbPriceLevel = Combo(pnlRight, "cxLkpCbPriceLevel");
    cxcbBCodeType = Combo(pnlRight, "cxcbBCodeType");
    cxcbBCodeType->addItems({QStringLiteral("Normal"), QStringLiteral("Rat-tail"), QStringLiteral("Dumbell"),
                             QStringLiteral("1.5 x 1 inch Label")});
    cxspedtLabels = new QSpinBox(pnlRight);
    cxspedtLabels->setObjectName(QStringLiteral("cxspedtLabels"));
    cxspedtLabels->setRange(1, 25);
    cxspedtLabels->setValue(1);
    cxCbPrinters = Combo(pnlRight, "cxCbPrinters");
    cxCbPrinters->hide();
    right->addWidget(new QLabel(QStringLiteral("Sort By"), pnlRight), 0, 0);
    right->addWidget(cxCbSort, 0, 1);
    right->addWidget(new QLabel(QStringLiteral("Price Level"), pnlRight), 1, 0);
    right->addWidget(cxLkpCbPriceLevel, 1, 1);
    right->addWidget(new QLabel(QStringLiteral("Barcode Label Type"), pnlRight), 2, 0, 1, 2);
    right->addWidget(cxcbBCodeType, 3, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("No. of Labels"), pnlRight), 4, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("Count"), pnlRight), 5, 0);
    right->addWidget(cxspedtLabels, 5, 1);
    if (auto *box = qobject_cast<QBoxLayout *>(pnlRight->layout()))
        box->insertLayout(0, right);

    connect(cxrgCode, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxrgCodeClick();
    });
    connect(cxBtnEdtCat, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { cxBtnEdtCatPropertiesButtonClick(); }); });
    cxrgCodeClick();
}

TI_BarCodeGenPrnDlgForm::~TI_BarCodeGenPrnDlgForm() = default;

void TI_BarCodeGenPrnDlgForm::FormShow() {
    TI_LkpDataModule &lk = Lookups();
    ReopenDataSet(lk.cdsProductL);
    ReopenDataSet(lk.cdsCategoryL);
    ReopenDataSet(lk.cdsManufL);
    ReopenDataSet(lk.cdsPriceTypeL);
    ReopenDataSet(lk.cdsInvSettingsL);
    FillCombo(cxExtLkpCBpcodeF, lk.cdsProductL, "PRODCODE1", "PRODCODE1", true);
    FillCombo(cxExtLkpCBpcodeT, lk.cdsProductL, "PRODCODE1", "PRODCODE1", true);
    FillCombo(cxLkpCbManuf, lk.cdsManufL, "MANUFKEY", "MANUFDESC", true);
    FillCombo(cxLkpCbPriceLevel, lk.cdsPriceTypeL, "PTYPEKEY", "PTYPEDESC", false);
    cxLkpCbPriceLevel->setCurrentIndex(cxLkpCbPriceLevel->count() > 0 ? 0 : -1);
    ReadLocalSetting(QStringLiteral("POSBarCodePrinter"), QString(), BarcodePrinter);
}

void TI_BarCodeGenPrnDlgForm::FormClose() {
    data.Close();
    TI_BaseRptDlgForm::FormClose();
}

void TI_BarCodeGenPrnDlgForm::cxrgCodeClick() {
    FollowCodeRange(cxrgCode, cxExtLkpCBpcodeF, cxExtLkpCBpcodeT);
}

void TI_BarCodeGenPrnDlgForm::cxBtnEdtCatPropertiesButtonClick() {
    QVariant key;
    if (PickCategory(cxBtnEdtCat, key))
        catKey_ = key;
}

TIvLabelCriteria TI_BarCodeGenPrnDlgForm::Criteria() const {
    TIvLabelCriteria c;
    c.page = static_cast<TIvLabelPage>(std::max(0, cxpgRpts->currentIndex()));
    c.range = cxrgCode->checkedId() == 1;
    c.fromCode = cxExtLkpCBpcodeF->currentData().toString();
    c.toCode = cxExtLkpCBpcodeT->currentData().toString();
    c.catKey = catKey_;
    c.manufKey = cxLkpCbManuf->currentData();
    c.priceType = cxLkpCbPriceLevel->currentData();
    c.byDescription = cxCbSort->currentIndex() == 1;
    return c;
}

void TI_BarCodeGenPrnDlgForm::cxbtnExecuteClick() {
    const TIvLabelCriteria c = Criteria();
    const auto type = static_cast<TIvLabelType>(std::max(0, cxcbBCodeType->currentIndex()));
    const QString missing = IvLabelCriteriaMissing(c, type);
    Require(missing.isEmpty(), missing);
    TemplateFile = QDir(IVReportsFolder).filePath(IvLabelTemplateName(type));
    CompanyName = ReadCompanyAddressRow().value(0);
    Require(QFileInfo::exists(TemplateFile), QStringLiteral("BarCode Label file not found."));

    DataSet &rows = data.Open(c);
    const int count = cxspedtLabels->value();
    const int answer =
        MessageDlg(QString::number(rows.RecordCount() * count) +
                       QStringLiteral(" label(s) will be printed ") + QStringLiteral("\r") +
                       QStringLiteral("Please setup the printer and make sure you have sufficient labels ") +
                       QStringLiteral("\r") + QStringLiteral("Press Ok to Print Labels, or Cancel to Return"),
                   mtInformation, mbOKCancel, 0);
    if (answer != mrOk)
        return;
    const QStringList lines = IvReadLabelTemplate(TemplateFile);
    const QString letter =
        I_LkpDataModule && Lookups().cdsInvSettingsL.Active()
            ? Lookups().cdsInvSettingsL.FieldByName(QStringLiteral("BARCODEFIELD")).AsString()
            : QString();
    LabelsPrinted = IvPrintLabels(rows, lines, letter, CompanyName, count, BarcodePrinter,
                                  [] { QApplication::processEvents(); });
    MessageDlg(QStringLiteral("%1 labels printed").arg(LabelsPrinted), mtInformation, mbOK, 0);
}
