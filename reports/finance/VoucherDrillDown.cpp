/*
 * Maps a transaction code to the class name of an entry screen and opens that screen on one
 * voucher. The opener makes the code current in the accounts data module, takes the tab caption
 * from the defaults loaded for it, and passes code and number on as one text such as "5#120".
 * OpenCashBankForms is a global count that is raised before a TReceiptForm opens and lowered again
 * here only when the opening fails.
 */
#include "reports/finance/VoucherDrillDown.h"

#include "accounts/core/AcDataMdl.h"
#include "shell/Main.h"
#include "shell/TarvenMenus.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/GlobalVars.h"

QString DrillDownScreenClass(int tranCode, DrillDownScreens screens, bool receiptDetailed) {
    switch (tranCode) {
        case 1:
        case 2:
        case 10:
        case 11:
        case 13:
        case 14:
        case 15:
        case 17:
        case 21:
        case 22:
            return QStringLiteral("TSalesInvForm");
        case 3:
        case 4:
            // Both conditions are needed: code 3 from the statement with receiptDetailed true
            // gives TReceiptPaymentForm, while the same code from the quick view ignores the flag
            // and gives TReceiptForm.
            return screens == DrillDownScreens::Statement && receiptDetailed
                       ? QStringLiteral("TReceiptPaymentForm")
                       : QStringLiteral("TReceiptForm");
        case 12:
        case 16:
            return QStringLiteral("TReceiptForm");
        case 5:
        case 7:
        case 19:
            return QStringLiteral("TJvForm");
        case 23:
            // From the quick view the name is empty, which makes OpenVoucherFromReport return
            // false before it changes anything.
            return screens == DrillDownScreens::Statement ? QStringLiteral("TExpenseSheetForm") : QString();
        default:
            return {};
    }
}

bool OpenVoucherFromReport(int tranCode, qint64 voucherNo, DrillDownScreens screens) {
    const bool detailed =
        dmAccounts && (tranCode == 3 || tranCode == 4) && dmAccounts->IsNewReceiptForm(tranCode);
    const QString cls = DrillDownScreenClass(tranCode, screens, detailed);
    if (cls.isEmpty() || !MainForm)
        return false;
    // Only TReceiptForm is counted; TReceiptPaymentForm passes this test and opens whatever the
    // count is.
    if (cls == QLatin1String("TReceiptForm")) {
        if (OpenCashBankForms > 0)
            return false;
        ++OpenCashBankForms;
    }
    QString caption = ActiveMenuCaption;
    if (dmAccounts) {
        // The defaults call takes no code, so the active code has to be set before it. The menu
        // caption stays in use when no defaults row or no TRAN_NAME_AC field comes back.
        dmAccounts->SetAC_ActiveTranCode(qint16(tranCode));
        dmAccounts->GetTranControlDefaults();
        DataSet &ctrl = dmAccounts->cdsTranCtrlDef;
        if (ctrl.Active() && !ctrl.IsEmpty() && ctrl.FindField(QStringLiteral("TRAN_NAME_AC")))
            caption = ctrl.FieldByName(QStringLiteral("TRAN_NAME_AC")).AsString().trimmed();
    }
    // The voucher opens as its menu item would, under the rights of the code's form, not the report's.
    const bool opened =
        OpenFormScreen(QStringLiteral("AC"), TranCtrlFormNo(tranCode), cls, caption,
                       QString::number(tranCode) + QLatin1Char('#') + QString::number(voucherNo)) != nullptr;
    if (!opened && cls == QLatin1String("TReceiptForm"))
        --OpenCashBankForms;
    return opened;
}
