/*
 * Prints accounting vouchers in three ways: from a dialog, from a report passed in for the screen,
 * or straight to the printer. All of them set the voucher, template and output on the one shared
 * dmFinRpt and then call its print methods, so the setters must run first. The dialog picks its
 * template from the list filtered by transaction code. Guard objects lift that filter again when
 * each entry point ends, even after an exception.
 */
#include "reports/finance/VchPrnDlg.h"

#include "platform/sys/Workstation.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "shell/Main.h"
#include "shell/core/Errors.h"
#include "shell/core/LocalSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Turns a missing module into a readable error instead of a null dereference; the code here
// reaches the module through it.
TdmFinRpt &module() {
    if (!dmFinRpt)
        throw MolvoError(QStringLiteral("The financial report data module has not been created."));
    return *dmFinRpt;
}

// The two lists run in parallel: a button's id is its position in kOutputs and the index of its
// ReportChoice in kChoices. A new output must be added at the same place in both.
const QStringList kOutputs = {QStringLiteral("Screen"), QStringLiteral("Printer"), QStringLiteral("Excel"),
                              QStringLiteral("PDF")};
const ReportChoice kChoices[] = {ReportChoice::Screen, ReportChoice::Printer, ReportChoice::Excel,
                                 ReportChoice::Pdf};
}  // namespace

TVchPrnDlgForm::TVchPrnDlgForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TVchPrnDlgForm"));
    setWindowTitle(QStringLiteral("Print"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QVBoxLayout(this);
    auto *templ = new QHBoxLayout;
    templ->addWidget(new QLabel(QStringLiteral("Report Template"), this));
    cxlkpcbRptTemplate = new QComboBox(this);
    cxlkpcbRptTemplate->setObjectName(QStringLiteral("cxlkpcbRptTemplate"));
    templ->addWidget(cxlkpcbRptTemplate, 1);
    layout->addLayout(templ);
    QGroupBox *box = nullptr;
    rgPrintOption = MakeRadioGroup(this, QStringLiteral("Output Report to"), kOutputs, 4, &box);
    layout->addWidget(box);
    cxGBMultiple = new QGroupBox(QStringLiteral("Print Voucher"), this);
    auto *range = new QHBoxLayout(cxGBMultiple);
    cxSpFrom = new QSpinBox(cxGBMultiple);
    cxSpTo = new QSpinBox(cxGBMultiple);
    // The upper limit lies below the largest int, so the counter of the print loop cannot
    // overflow.
    for (QSpinBox *s : {cxSpFrom, cxSpTo}) s->setRange(0, 999999999);
    range->addWidget(new QLabel(QStringLiteral("From"), cxGBMultiple));
    range->addWidget(cxSpFrom);
    range->addWidget(new QLabel(QStringLiteral("To"), cxGBMultiple));
    range->addWidget(cxSpTo);
    cxGBMultiple->hide();
    layout->addWidget(cxGBMultiple);
    cxchkPrintComp = new QCheckBox(QStringLiteral("Print Company Details"), this);
    layout->addWidget(cxchkPrintComp);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cxbtnPrint = new QPushButton(QStringLiteral("Print"), this);
    cxbtnCancel = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(cxbtnPrint);
    buttons->addWidget(cxbtnCancel);
    layout->addLayout(buttons);

    connect(rgPrintOption, &QButtonGroup::idClicked, this, [this] { rgPrintOptionClick(); });
    // clicked, unlike toggled, does not fire on setChecked, so restoring the tick in FormShow does
    // not write the setting back.
    connect(cxchkPrintComp, &QCheckBox::clicked, this, [this] { cxchkPrintCompClick(); });
    // The dialog closes only when cxbtnPrintClick returns true; otherwise it stays open for
    // another try.
    connect(cxbtnPrint, &QPushButton::clicked, this, [this] {
        if (cxbtnPrintClick())
            accept();
    });
    connect(cxbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Anything but a stored "Y" leaves the company details unticked. The last call is needed because
// ticking a button in code does not emit idClicked, and the range box would not follow the choice.
void TVchPrnDlgForm::FormShow() {
    QString setting;
    ReadLocalSetting(QStringLiteral("VchPrnDlg"), QStringLiteral("N"), setting);
    cxchkPrintComp->setChecked(setting == QLatin1String("Y"));
    // In a browser every output is a file the browser downloads; the printer is the usual choice.
    if (WebRemoting::isActive())
        rgPrintOption->button(1)->setChecked(true);
    rgPrintOptionClick();
}

// Lists the module's templates as they are currently filtered, so FilterTemplateList has to run
// first. Each item carries its RPTID, which cxbtnPrintClick reads back. An empty list leaves
// nothing selected.
void TVchPrnDlgForm::LoadTemplates() {
    TdmFinRpt &m = module();
    cxlkpcbRptTemplate->clear();
    DataSet &list = m.cdsAcRptTemplateL;
    for (list.First(); !list.Eof(); list.Next())
        cxlkpcbRptTemplate->addItem(list.FieldByName(QStringLiteral("VCHRPTDESC")).AsString(),
                                    list.FieldByName(QStringLiteral("RPTID")).AsInteger());
    cxlkpcbRptTemplate->setCurrentIndex(cxlkpcbRptTemplate->count() > 0 ? 0 : -1);
}

// The From and To range applies to the printer only; other outputs print the single VoucherNo.
void TVchPrnDlgForm::rgPrintOptionClick() {
    cxGBMultiple->setVisible(rgPrintOption->checkedId() == 1);
}

void TVchPrnDlgForm::cxchkPrintCompClick() {
    WriteLocalSetting(QStringLiteral("VchPrnDlg"),
                      cxchkPrintComp->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
}

// With no button checked the id is -1, and the result is Screen.
ReportChoice TVchPrnDlgForm::chosenOutput() const {
    const int id = rgPrintOption->checkedId();
    return id >= 0 && id < int(std::size(kChoices)) ? kChoices[id] : kChoices[0];
}

void TVchPrnDlgForm::PrintAcVoucher() {
    module().PrintByKind();
}

// The button is disabled during the run so that it cannot start a second one. RunHandler's result
// decides whether the dialog closes.
bool TVchPrnDlgForm::cxbtnPrintClick() {
    cxbtnPrint->setEnabled(false);
    WaitCursor wait;
    const bool printed = RunHandler([this] {
        TdmFinRpt &m = module();
        m.SetPrintCompDet(cxchkPrintComp->isChecked());
        // 0 stands for no template selected; GetVoucherTemplateName receives it like any other id.
        const int rptId =
            cxlkpcbRptTemplate->currentIndex() >= 0 ? cxlkpcbRptTemplate->currentData().toInt() : 0;
        m.SetVchRtmName(m.GetVoucherTemplateName(rptId));
        if (chosenOutput() == ReportChoice::Printer) {
            // From 12 to 14 prints vouchers 12, 13 and 14 with the second argument false; from 12
            // to 12 passes true.
            const int from = cxSpFrom->value(), to = cxSpTo->value();
            // One voucher asks for the printer; a range prints without asking for each.
            m.SetSendOutput(ReportChoice::Printer, from == to);
            for (int n = from; n <= to; ++n) {
                m.SetVchNo(n);
                // The count goes up only for a voucher that PrintByKind reports as printed, and
                // only for type "A".
                if (m.PrintByKind() && m.VchType == QLatin1String("A"))
                    m.IncrementPrintCount(m.VchTranCode, n);
            }
        } else {
            m.SetSendOutput(chosenOutput());
            // Sets the number again because an earlier printer run in the same dialog may have
            // left the module on another voucher.
            m.SetVchNo(VoucherNo);
            PrintAcVoucher();
        }
    });
    cxbtnPrint->setEnabled(true);
    return printed;
}

// The filter must be set before LoadTemplates and stay until the modal dialog returns, as the
// template name is looked up while it is open. Both range ends start at VchNo, so the printer
// choice prints just that voucher unless the user widens it.
void ShowVoucherPrintDialog(int TranCode, int VchNo, const QString &VchType) {
    TdmFinRpt &m = module();
    TVchPrnDlgForm dialog(MainForm);
    struct Unfilter {
        TdmFinRpt &m;
        ~Unfilter() { m.UnfilterTemplateList(); }
    } unfilter{m};
    m.SetVchTranCode(TranCode);
    m.SetVchNo(VchNo);
    m.SetVchType(VchType);
    m.FilterTemplateList(TranCode);
    dialog.LoadTemplates();
    dialog.cxSpFrom->setValue(VchNo);
    dialog.cxSpTo->setValue(VchNo);
    dialog.VoucherNo = VchNo;
    dialog.FormShow();
    ExecModal(dialog);
}

// Uses the template id that FilterTemplateList returns and prints the caller's report, without
// setting a voucher number on the module.
void PrintScreenVoucher(Report &report, int TranCode) {
    TdmFinRpt &m = module();
    struct Unfilter {
        TdmFinRpt &m;
        ~Unfilter() { m.UnfilterTemplateList(); }
    } unfilter{m};
    const int first = m.FilterTemplateList(TranCode);
    m.SetSendOutput(ReportChoice::Screen, true);
    m.SetVchRtmName(m.GetVoucherTemplateName(first));
    m.PrintVoucher(report);
}

void PrintVoucherDirect(int TranCode, int VchNo, const QString &VchType) {
    TdmFinRpt &m = module();
    // Besides lifting the filter, this puts the output back to Screen, so the printer choice does
    // not carry over to the next print through the shared module.
    struct Restore {
        TdmFinRpt &m;
        ~Restore() {
            m.SetSendOutput(ReportChoice::Screen, true);
            m.UnfilterTemplateList();
        }
    } restore{m};
    m.SetVchTranCode(TranCode);
    m.SetVchNo(VchNo);
    // Company details are printed here whatever the tick saved by the dialog says.
    m.SetPrintCompDet(true);
    m.SetVchType(VchType);
    const int first = m.FilterTemplateList(TranCode);
    m.SetSendOutput(ReportChoice::Printer, false);
    m.SetVchRtmName(m.GetVoucherTemplateName(first));
    m.PrintByKind();
}
