#pragma once
// The inventory document print dialog TI_VchPrnDlgForm ("Print") and the two ways the inventory document
// screens print: through the dialog (ShowInvVoucherPrintDialog) or at once on the printer with the first
// template of the code, every option on (PrintInvVoucherDirect). Both set the print state of
// I_RptDataModule first and switch the template filter off afterwards, also after an error. Main thread.

#include "platform/report/ReportChoice.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

class TI_VchPrnDlgForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_VchPrnDlgForm(QWidget *parent = nullptr);

    QComboBox *cxlkpcbRptTemplate = nullptr;
    QComboBox *cxcbOutput = nullptr;
    QCheckBox *cxchkPrintComp = nullptr;
    QGroupBox *cxGBMultiple = nullptr;
    QSpinBox *cxSpFrom = nullptr, *cxSpTo = nullptr;
    QPushButton *cxbtnPrint = nullptr, *cxbtnCancel = nullptr;
    int Vno = 0;  // the document the dialog was opened from

    // The template list from the module's filtered list, its first row chosen.
    void LoadTemplates();
    void cxcbOutputPropertiesEditValueChanged();
    // Prints as chosen (a printer range number by number, counting printed invoices); errors are shown.
    void cxbtnPrintClick();
    void PrintInvVoucher();
    ReportChoice chosenOutput() const;
};

void ShowInvVoucherPrintDialog(int TranCode, int Number, const QString &Kind);
void PrintInvVoucherDirect(int TranCode, int Number, const QString &Kind);
