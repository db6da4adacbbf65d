#pragma once
// TLedgerForm (accounts form 309, caption "Ledger"): the account-group tree, the account list with its
// ticks and current balances, the dates, the branch, department and job filters and the report options;
// the run button prints the ledger of the ticked accounts in the chosen type. Thin: the lists and the
// builders are the functions of LedgerData.h, the report datasets those of the report data module.

#include "platform/data/Currency.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/finance/AcBaseRptDlg.h"
#include "reports/finance/LedgerPrint.h"
#include "reports/finance/rules/PeriodSelection.h"

#include <memory>

class DataGrid;
class DataTreeList;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;

extern const QString
    LedgerToDateMessage;  // "Invalid Date!  Please select the date within active financial year"

class TLedgerForm : public TAcBaseRptDlgForm {
    Q_OBJECT
public:
    explicit TLedgerForm(QWidget *parent = nullptr);
    ~TLedgerForm() override;

    DataSet cdsAcGroup, cdsAcList;
    DataSource dsAcGroup, dsAcList;
    DataTreeList *cxDBTreeAcGroup = nullptr;
    DataGrid *cxgrdLedgerAcDBTableView = nullptr;
    QGroupBox *pnlBranch = nullptr, *pnlDept = nullptr, *pnlJob = nullptr;
    QButtonGroup *cxRgBranchAll = nullptr, *cxRgDeptAll = nullptr, *cxRgJobAll = nullptr;
    QComboBox *cxLkpBranch = nullptr, *cxLkpDept = nullptr, *cxLkpJob = nullptr, *cxLkpPeriod = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cxCbExpanded = nullptr, *cbFCAmount = nullptr, *cbHideZero = nullptr,
              *cxCbSaveReport = nullptr;
    QButtonGroup *cxrgbPrintOption = nullptr, *rgOrientation = nullptr;
    QPushButton *btnOpenReport = nullptr, *cxBtnRefresh = nullptr, *cxBtnPrintList = nullptr,
                *btnExport = nullptr, *cxButton1 = nullptr;
    Currency CurrDrtot, CurrCrTot;

    void FormCreate() override;
    void FormShow() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    void cxDBTreeAcGroupClick();
    void cdsAcListCalcFields(DataSet &ds);
    void cxBtnRefreshClick();
    void rgOrientationClick();
    void cxrgbPrintOptionClick();
    void cxLkpPeriodPropertiesChange();
    bool cxdeToDatePropertiesValidate();
    void cxBtnPrintListClick();
    void btnExportClick();
    void btnOpenReportClick();

    // The ticked accounts (code, name) in list order.
    QList<QPair<QString, QString>> tickedAccounts() const;
    // Ticks the account in the list (tests and keyboard users); false when it is not listed.
    bool tickAccount(const QString &acCode, bool on = true);
    QString lastOutputFile;

private:
    void buildControls();
    void fillAccountList(const QList<AcListRow> &rows);
    QString chosen(QButtonGroup *all, QComboBox *lookup) const;
    QString groupCode_;
    QList<PeriodRow> periodRows_;
    std::unique_ptr<PeriodSelector> periods_;
    QDate lastValidTo_;
};
