/*
 * Prints inventory vouchers, either through a small dialog or straight to the printer. Both entry
 * functions load the voucher's transaction code, number and kind into the shared TI_RptDataModule,
 * narrow its template list to that code, and leave an Unfilter object to undo this on the way out.
 * The dialog copies the narrowed list into a combo and, on Print, passes the chosen template and
 * output to the module. As the module holds the state, its setters must run before its
 * PrintInvVoucher().
 */
#include "reports/inventory/ui/I_VchPrnDlg.h"

#include "platform/ui/ModalDialog.h"
#include "platform/ui/WaitWindow.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/inventory/ui/I_InvVoucherPrint.h"
#include "shell/Main.h"
#include "shell/WinUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// EnsureInventoryVoucherOutput must come first, because the pointer is dereferenced straight after
// it.
TI_RptDataModule &module() {
    EnsureInventoryVoucherOutput();
    return *I_RptDataModule;
}

// Switches the template filter off when the printing ends, however it ends.
struct Unfilter {
    TI_RptDataModule &m;
    bool toScreen = false;
    // A destructor is used so that the clean-up also runs when an exception leaves the function.
    // toScreen is for the direct print, which switches the output to the printer without the user
    // choosing it.
    ~Unfilter() {
        if (toScreen)
            m.SetSendOutput(ReportChoice::Screen, true);
        m.UnfilterTemplateList();
    }
};

}  // namespace

TI_VchPrnDlgForm::TI_VchPrnDlgForm(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TI_VchPrnDlgForm"));
    setWindowTitle(QStringLiteral("Print"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint);
    resize(384, 166);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    cxlkpcbRptTemplate = new QComboBox(this);
    cxlkpcbRptTemplate->setObjectName(QStringLiteral("cxlkpcbRptTemplate"));
    cxcbOutput = new QComboBox(this);
    cxcbOutput->setObjectName(QStringLiteral("cxcbOutput"));
    for (const auto &[caption, choice] : {std::pair{"Screen", ReportChoice::Screen},
                                          {"Printer", ReportChoice::Printer},
                                          {"PDF", ReportChoice::Pdf},
                                          {"MS Excel", ReportChoice::Excel},
                                          {"MS Word", ReportChoice::Word}})
        cxcbOutput->addItem(QString::fromLatin1(caption), int(choice));
    auto *templLabel = new QLabel(QStringLiteral("Report &Template"), this);
    templLabel->setBuddy(cxlkpcbRptTemplate);
    auto *outLabel = new QLabel(QStringLiteral("Send &output to"), this);
    outLabel->setBuddy(cxcbOutput);
    form->addRow(templLabel, cxlkpcbRptTemplate);
    form->addRow(outLabel, cxcbOutput);
    layout->addLayout(form);
    cxchkPrintComp = new QCheckBox(QStringLiteral("Print &Company Details"), this);
    cxchkPrintComp->setObjectName(QStringLiteral("cxchkPrintComp"));
    cxchkPrintComp->setChecked(true);
    layout->addWidget(cxchkPrintComp);
    cxGBMultiple = new QGroupBox(QStringLiteral("Print Voucher"), this);
    cxGBMultiple->setObjectName(QStringLiteral("cxGBMultiple"));
    auto *range = new QHBoxLayout(cxGBMultiple);
    cxSpFrom = new QSpinBox(cxGBMultiple);
    cxSpTo = new QSpinBox(cxGBMultiple);
    // A spin box stops at 99 by default and setValue clamps to the range, so voucher 1250 would
    // become 99 without this.
    for (QSpinBox *s : {cxSpFrom, cxSpTo}) s->setRange(0, 999999999);
    auto *fromLabel = new QLabel(QStringLiteral("&From"), cxGBMultiple);
    fromLabel->setBuddy(cxSpFrom);
    auto *toLabel = new QLabel(QStringLiteral("T&o"), cxGBMultiple);
    toLabel->setBuddy(cxSpTo);
    range->addWidget(fromLabel);
    range->addWidget(cxSpFrom);
    range->addWidget(toLabel);
    range->addWidget(cxSpTo);
    // Hidden to match "Screen", the first output in the list; the handler that shows it is not
    // connected yet.
    cxGBMultiple->hide();
    layout->addWidget(cxGBMultiple);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cxbtnPrint = new QPushButton(QStringLiteral("&Print"), this);
    cxbtnPrint->setObjectName(QStringLiteral("cxbtnPrint"));
    cxbtnPrint->setDefault(true);
    cxbtnCancel = new QPushButton(QStringLiteral("Close"), this);
    cxbtnCancel->setObjectName(QStringLiteral("cxbtnCancel"));
    buttons->addWidget(cxbtnPrint);
    buttons->addWidget(cxbtnCancel);
    layout->addLayout(buttons);

    // Connected only after the combo is filled. The first addItem changes the index from -1 to 0,
    // which would run the handler before cxGBMultiple exists.
    connect(cxcbOutput, &QComboBox::currentIndexChanged, this,
            [this] { cxcbOutputPropertiesEditValueChanged(); });
    // accept() follows the printing, so one Print also closes the dialog.
    connect(cxbtnPrint, &QPushButton::clicked, this, [this] {
        cxbtnPrintClick();
        accept();
    });
    connect(cxbtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies the module's template list as it is filtered at this moment, so FilterTemplateList has to
// run first. The first template is preselected; an empty list leaves no selection.
void TI_VchPrnDlgForm::LoadTemplates() {
    DataSet &list = module().cdsIVRptTemplateL;
    cxlkpcbRptTemplate->clear();
    for (list.First(); !list.Eof(); list.Next())
        cxlkpcbRptTemplate->addItem(list.FieldByName(QStringLiteral("VCHRPTDESC")).AsString(),
                                    list.FieldByName(QStringLiteral("RPTID")).AsInteger());
    cxlkpcbRptTemplate->setCurrentIndex(cxlkpcbRptTemplate->count() > 0 ? 0 : -1);
}

void TI_VchPrnDlgForm::cxcbOutputPropertiesEditValueChanged() {
    // A range of numbers applies to the printer only; the other outputs use Vno.
    cxGBMultiple->setVisible(chosenOutput() == ReportChoice::Printer);
}

ReportChoice TI_VchPrnDlgForm::chosenOutput() const {
    // The choice is stored as item data, so the order of the captions can change without affecting
    // it.
    return ReportChoice(cxcbOutput->currentData().toInt());
}

void TI_VchPrnDlgForm::PrintInvVoucher() {
    module().PrintInvVoucher();
}

void TI_VchPrnDlgForm::cxbtnPrintClick() {
    // Keeps a second click from starting another print while this one runs.
    cxbtnPrint->setEnabled(false);
    {
        WaitCursor wait;
        RunHandler([this] {
            TI_RptDataModule &m = module();
            m.SetPrintCompDet(cxchkPrintComp->isChecked());
            const int rptId =
                cxlkpcbRptTemplate->currentIndex() >= 0 ? cxlkpcbRptTemplate->currentData().toInt() : 0;
            m.SetVchRtmName(m.GetVoucherTemplateName(rptId));
            const ReportChoice out = chosenOutput();
            if (out == ReportChoice::Printer) {
                const int from = cxSpFrom->value(), to = cxSpTo->value();
                // One document asks for the printer; a range prints without asking for each.
                m.SetSendOutput(out, from == to);
                // From 12 to 15 makes four passes, each setting its number before printing. From
                // 12 to 12 makes one, and a From above To makes none. The print count goes up only
                // for kind "INV" and only when the print returned true, so a failed document is
                // not counted.
                for (int n = from; n <= to; ++n) {
                    m.SetVchNo(n);
                    if (m.PrintInvVoucher() && m.VchType == QLatin1String("INV"))
                        m.IncrementInvPrintCount(m.VchTranCode, n);
                }
            } else {
                m.SetSendOutput(out, true);
                m.SetVchNo(Vno);
                PrintInvVoucher();
            }
        });
    }
    cxbtnPrint->setEnabled(true);
}

void ShowInvVoucherPrintDialog(int TranCode, int Number, const QString &Kind) {
    TI_RptDataModule &m = module();
    // Declared before the dialog, so it is destroyed after it and the filter stays on for as long
    // as the dialog exists.
    Unfilter unfilter{m};
    TI_VchPrnDlgForm dialog(MainForm);
    m.SetVchTranCode(TranCode);
    m.SetVchNo(Number);
    m.SetVchType(Kind);
    m.FilterTemplateList(TranCode);
    // Must follow FilterTemplateList, or the combo would offer templates that were not narrowed to
    // this transaction code.
    dialog.LoadTemplates();
    // Both ends start at the same number, so printing without touching them gives just this
    // document.
    dialog.cxSpFrom->setValue(Number);
    dialog.cxSpTo->setValue(Number);
    dialog.Vno = Number;
    ExecModal(dialog);
}

void PrintInvVoucherDirect(int TranCode, int Number, const QString &Kind) {
    TI_RptDataModule &m = module();
    Unfilter restore{m, true};
    m.SetVchTranCode(TranCode);
    m.SetVchNo(Number);
    m.SetVchType(Kind);
    // The returned id stands in for the user's choice of template and is turned into a template
    // name below.
    const int first = m.FilterTemplateList(TranCode);
    // There is no dialog to ask, so all six print options are switched on. The setters share one
    // signature, which lets a single loop call them through member pointers.
    for (auto set : {&TI_RptDataModule::SetPrintCompDet, &TI_RptDataModule::SetPrintDateTime,
                     &TI_RptDataModule::SetPrintFinYr, &TI_RptDataModule::SetPrintItemDisc,
                     &TI_RptDataModule::SetPrintLocation, &TI_RptDataModule::SetPrintPageNo})
        (m.*set)(true);
    // False prints without asking for the printer; the Unfilter object above sets the output back
    // to the screen afterwards.
    m.SetSendOutput(ReportChoice::Printer, false);
    m.SetVchRtmName(m.GetVoucherTemplateName(first));
    m.PrintInvVoucher();
}
