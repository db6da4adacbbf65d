#pragma once
// The voucher print dialog TVchPrnDlgForm ("Print") and the two ways voucher screens print: through the
// dialog (ShowVoucherPrintDialog) or at once on the printer with the first template of the code
// (PrintVoucherDirect). Both set the printing state of the report data module first and remove the
// template-list filter afterwards, also after an error. Kinds: "A" TRANHEAD vouchers, "B" post-dated
// cheques, "C" recurring journals. Main thread only.

#include "platform/report/ReportChoice.h"

#include <QDialog>

class Report;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

class TVchPrnDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TVchPrnDlgForm(QWidget *parent = nullptr);

    QComboBox *cxlkpcbRptTemplate = nullptr;
    QButtonGroup *rgPrintOption = nullptr;
    QGroupBox *cxGBMultiple = nullptr;
    QSpinBox *cxSpFrom = nullptr, *cxSpTo = nullptr;
    QCheckBox *cxchkPrintComp = nullptr;
    QPushButton *cxbtnPrint = nullptr, *cxbtnCancel = nullptr;
    int VoucherNo = 0;  // the number given at opening

    void FormShow();
    void rgPrintOptionClick();
    void cxchkPrintCompClick();
    // Prints as chosen; the dialog closes when the printing went through. False after an error (shown).
    bool cxbtnPrintClick();
    void PrintAcVoucher();
    ReportChoice chosenOutput() const;
    // Fills the template list from the report data module's filtered list, the first row chosen.
    void LoadTemplates();
};

// The Print button of a voucher screen: the dialog for the voucher, modal.
void ShowVoucherPrintDialog(int TranCode, int VchNo, const QString &VchType);
// The direct-print button: the printer without a dialog, the code's first template, the company header.
void PrintVoucherDirect(int TranCode, int VchNo, const QString &VchType);
// A screen's own voucher report (the expense sheet's) with the first accounts template of the code loaded
// into it, on the screen with the print dialog; the template list is unfiltered afterwards.
void PrintScreenVoucher(Report &report, int TranCode);
