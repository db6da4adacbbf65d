/*
 * Collects the choices for a run of barcode labels and prints them by filling a label template
 * from the selected product rows. The constructor only builds the controls; FormShow fills them
 * from the lookup tables, the local settings and the installed printers, so it has to run before a
 * print. cxbtnExecuteClick then checks the selection, turns the controls into criteria, opens the
 * rows, asks for confirmation and hands rows, template lines and printer to IvPrintLabels.
 * BarcodePrinter ties the steps together: it is read on show, preselects the printer and is stored
 * again when another one is used.
 */
#include "reports/inventory/ui/I_BarCodeGenPrnDlg.h"

#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/MessageDlg.h"
#include "reports/inventory/ui/I_RptCriteriaControls.h"
#include "reports/templates/ShippedTemplates.h"
#include "shell/WinUtils.h"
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
#include <QPrinterInfo>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

TI_BarCodeGenPrnDlgForm::TI_BarCodeGenPrnDlgForm(QWidget *parent) : TI_BaseRptDlgForm(parent) {
    setObjectName(QStringLiteral("TI_BarCodeGenPrnDlgForm"));
    setWindowTitle(QStringLiteral("Barcode Printing"));
    SB->hide();
    // Code has to stay first in these lists, because the block below adds its two controls to page
    // 0.
    pages = new TIvProductPages(
        this, {TIvSelection::Code, TIvSelection::Category, TIvSelection::Manufacturer},
        QStringLiteral("cxrgCode"),
        {QStringLiteral("Code"), QStringLiteral("Category"), QStringLiteral("Manufacturer")});
    // The code page's zero-stock switch and the product code the labels carry as their barcode.
    if (auto *code = qobject_cast<QGridLayout *>(cxpgRpts->widget(0)->layout())) {
        QWidget *page = cxpgRpts->widget(0);
        cxCbSkipZero = new QCheckBox(QStringLiteral("Skip Zero Qty."), page);
        cxCbSkipZero->setObjectName(QStringLiteral("cxCbSkipZero"));
        cxCbCode = IvCombo(page, QStringLiteral("cxCbCode"));
        // Taken once, before anything is added: the first addWidget raises rowCount, and a second
        // call would put the combo one row lower than the check box.
        const int row = code->rowCount();
        code->addWidget(cxCbSkipZero, row, 0);
        code->addWidget(cxCbCode, row, 1);
    }

    pnlRight->setFixedWidth(230);
    auto *right = new QGridLayout;
    cxCbSort = IvCombo(pnlRight, QStringLiteral("cxCbSort"));
    // Criteria tests for index 1 to sort by description, so the order of these two entries
    // matters.
    cxCbSort->addItems({QStringLiteral("Code"), QStringLiteral("Description")});
    cxLkpCbPriceLevel = IvCombo(pnlRight, QStringLiteral("cxLkpCbPriceLevel"));
    cxcbBCodeType = IvCombo(pnlRight, QStringLiteral("cxcbBCodeType"));
    // cxbtnExecuteClick casts the chosen index straight to TIvLabelType, so the entries must keep
    // the order of that enum's values.
    cxcbBCodeType->addItems({QStringLiteral("Normal"), QStringLiteral("Rat-tail"), QStringLiteral("Dumbell"),
                             QStringLiteral("1.5 x 1 inch Label")});
    cxspedtLabels = new QSpinBox(pnlRight);
    cxspedtLabels->setObjectName(QStringLiteral("cxspedtLabels"));
    cxspedtLabels->setRange(1, 25);
    cxspedtLabels->setValue(1);
    cxCbPrinters = IvCombo(pnlRight, QStringLiteral("cxCbPrinters"));
    right->addWidget(new QLabel(QStringLiteral("Sort By"), pnlRight), 0, 0);
    right->addWidget(cxCbSort, 0, 1);
    right->addWidget(new QLabel(QStringLiteral("Price Level"), pnlRight), 1, 0);
    right->addWidget(cxLkpCbPriceLevel, 1, 1);
    right->addWidget(new QLabel(QStringLiteral("Barcode Label Type"), pnlRight), 2, 0, 1, 2);
    right->addWidget(cxcbBCodeType, 3, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("No. of Labels"), pnlRight), 4, 0, 1, 2);
    right->addWidget(new QLabel(QStringLiteral("Count"), pnlRight), 5, 0);
    right->addWidget(cxspedtLabels, 5, 1);
    right->addWidget(new QLabel(QStringLiteral("Printer"), pnlRight), 6, 0, 1, 2);
    right->addWidget(cxCbPrinters, 7, 0, 1, 2);
    if (auto *box = qobject_cast<QBoxLayout *>(pnlRight->layout()))
        box->insertLayout(0, right);
}

TI_BarCodeGenPrnDlgForm::~TI_BarCodeGenPrnDlgForm() = default;

void TI_BarCodeGenPrnDlgForm::FormShow() {
    // The shipped label templates go where none is (the folder above the inventory one holds "IV"); a
    // read-only share keeps what it has, the cause in the error log.
    if (!IVReportsFolder.isEmpty()) {
        try {
            // absolutePath drops the last path element, so "C:/Reports/IV" gives "C:/Reports";
            // this relies on the folder carrying no trailing slash, with which "IV" itself would
            // be returned.
            InstallMissingTemplates(QFileInfo(IVReportsFolder).absolutePath());
        } catch (const std::exception &e) {
            AppendErrorLog(QString::fromUtf8(e.what()));
        }
    }
    pages->FillLookups();
    TI_LkpDataModule &lk = IvLookups();
    // These tables are opened before the fills below: the price levels come from cdsPriceTypeL,
    // and FillCodes reads the captions from cdsInvSettingsL only while it is active.
    ReopenDataSet(lk.cdsCategoryL);
    ReopenDataSet(lk.cdsPriceTypeL);
    ReopenDataSet(lk.cdsInvSettingsL);
    IvFillLookup(cxLkpCbPriceLevel, lk.cdsPriceTypeL, QStringLiteral("PTYPEKEY"), QStringLiteral("PTYPEDESC"),
                 false);
    // Has to precede FillPrinters, which preselects this name; without a stored setting the
    // default is empty and the system's default printer is chosen.
    ReadLocalSetting(QStringLiteral("POSBarCodePrinter"), QString(), BarcodePrinter);
    FillCodes();
    FillPrinters();
}

void TI_BarCodeGenPrnDlgForm::FillCodes() {
    // The product codes in use under their captions, the settings' barcode code chosen.
    cxCbCode->clear();
    // Without the lookup module or an active settings table this is null; text then yields an
    // empty string for each column, and the list comes down to "Code 1".
    DataSet *settings =
        I_LkpDataModule && IvLookups().cdsInvSettingsL.Active() ? &IvLookups().cdsInvSettingsL : nullptr;
    const auto text = [settings](const QString &column) {
        const Field *f = settings ? settings->FindField(column) : nullptr;
        return f ? f->AsString().trimmed() : QString();
    };
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString::number(i);
        // Code 1 is listed whatever its setting, so the combo has at least one entry; codes 2 to 5
        // need "1" in their visible column.
        if (i > 1 && text(QStringLiteral("PCODE%1VISIBLE").arg(n)) != QLatin1String("1"))
            continue;
        const QString caption = text(QStringLiteral("PCODE%1CAPTION").arg(n));
        // The entry's data is the code's letter, 1 to 5 becoming "A" to "E"; code 3 gives 'A' + 3
        // - 1, which is "C".
        cxCbCode->addItem(caption.isEmpty() ? QStringLiteral("Code ") + n : caption,
                          QString(QChar(u'A' + i - 1)));
    }
    // Searched by letter because hidden codes shift the positions: with only codes 1 and 3
    // visible, "C" sits at index 1. A hidden or missing code gives -1 and falls back to the first
    // entry.
    const int at = cxCbCode->findData(text(QStringLiteral("BARCODEFIELD")).toUpper());
    cxCbCode->setCurrentIndex(at >= 0 ? at : 0);
}

void TI_BarCodeGenPrnDlgForm::FillPrinters() {
    // The installed printers; the user's label printer first when it is not installed here.
    cxCbPrinters->clear();
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (!BarcodePrinter.trimmed().isEmpty() && !names.contains(BarcodePrinter.trimmed()))
        names.prepend(BarcodePrinter.trimmed());
    cxCbPrinters->addItems(names);
    const QString chosen =
        BarcodePrinter.trimmed().isEmpty() ? QPrinterInfo::defaultPrinterName() : BarcodePrinter.trimmed();
    // indexOf gives -1 when there is no default printer or it is not in the list; that becomes 0,
    // the first entry.
    cxCbPrinters->setCurrentIndex(std::max<int>(0, int(names.indexOf(chosen))));
}

// Closes the label rows, which stay open after a print and also after a cancelled one.
void TI_BarCodeGenPrnDlgForm::FormClose() {
    data.Close();
    TI_BaseRptDlgForm::FormClose();
}

TIvLabelCriteria TI_BarCodeGenPrnDlgForm::Criteria() const {
    TIvLabelCriteria c;
    c.selection = pages->Selection();
    c.priceType = cxLkpCbPriceLevel->currentData();
    c.byDescription = cxCbSort->currentIndex() == 1;
    // The check box exists only if the code page had a grid layout, hence the null test; without
    // it zero quantities are not skipped.
    c.skipZeroQty = cxCbSkipZero && cxCbSkipZero->isChecked();
    return c;
}

void TI_BarCodeGenPrnDlgForm::cxbtnExecuteClick() {
    pages->Check(QStringLiteral("Select both Products to continue."));
    const TIvLabelCriteria c = Criteria();
    // A combo with nothing selected reports -1, which is raised to 0, the first label type.
    const auto type = static_cast<TIvLabelType>(std::max(0, cxcbBCodeType->currentIndex()));
    const QString oneAtATime = IvLabelOneAtATime(c, type);
    // An empty text means this selection and label type go together; otherwise the text is itself
    // the message shown.
    Require(oneAtATime.isEmpty(), oneAtATime);
    TemplateFile = QDir(IVReportsFolder).filePath(IvLabelTemplateName(type));
    CompanyName = ReadCompanyAddressRow().value(0);
    Require(QFileInfo::exists(TemplateFile), QStringLiteral("BarCode Label file not found."));

    DataSet &rows = data.Open(c);
    const int count = cxspedtLabels->value();
    // The total is rows times the count per row: 40 rows with a count of 3 announce 120 labels.
    const int answer =
        MessageDlg(QString::number(rows.RecordCount() * count) +
                       QStringLiteral(" label(s) will be printed ") + QStringLiteral("\r") +
                       QStringLiteral("Please setup the printer and make sure you have sufficient labels ") +
                       QStringLiteral("\r") + QStringLiteral("Press Ok to Print Labels, or Cancel to Return"),
                   mtInformation, mbOKCancel, 0);
    // Leaving here keeps the stored printer as it was, since the setting is written only after the
    // confirmation.
    if (answer != mrOk)
        return;
    const QStringList lines = IvReadLabelTemplate(TemplateFile);
    const QString letter = cxCbCode->currentData().toString();
    // The printer chosen is the user's label printer from now on.
    const QString printer = cxCbPrinters->currentText().trimmed();
    if (printer != BarcodePrinter.trimmed()) {
        BarcodePrinter = printer;
        WriteLocalSetting(QStringLiteral("POSBarCodePrinter"), printer);
    }
    // The callback lets pending window events be handled during the job. The returned number, not
    // the total announced before, is what the closing message reports.
    LabelsPrinted = IvPrintLabels(rows, lines, letter, CompanyName, count, printer,
                                  [] { QApplication::processEvents(); });
    MessageDlg(QStringLiteral("%1 labels printed").arg(LabelsPrinted), mtInformation, mbOK, 0);
}
