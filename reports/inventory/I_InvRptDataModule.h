#pragma once
// TI_RptDataModule (global I_RptDataModule), the inventory report data module, window-free: the print
// state of inventory documents and its setters, the inventory template list and the rules shared by the
// inventory reports (category paths, default periods). Every query binds its values; a template name is a
// base name inside the inventory template folder. Application lifetime, main thread only.

#include "platform/data/Currency.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"

#include <QDate>
#include <QObject>
#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <functional>

extern const QString IvReportTemplateMissingMessage;  // "Report template missing.."
extern const QString IvNoRecordsFoundMessage;         // "Sorry !!! No Records Found."

// A template name is a base name inside its folder: refuses separators, "..", drive colons and empty names.
bool IsSafeIvTemplateName(const QString &name);

// The period a report dialog proposes on the day today: the current month while today is not after the
// financial year's end, else the whole financial year.
QPair<QDate, QDate> IvDefaultReportPeriod(const QDate &today, const QDate &yearStart, const QDate &yearEnd);
// The as-on date a report dialog proposes: today, or the year's end when today lies after it.
QDate IvDefaultAsOnDate(const QDate &today, const QDate &yearEnd);
// The working date clamped into the financial year.
QDate IvClampIntoYear(const QDate &date, const QDate &yearStart, const QDate &yearEnd);

class TI_RptDataModule : public QObject {
    Q_OBJECT
public:
    explicit TI_RptDataModule(QObject *parent = nullptr);
    ~TI_RptDataModule() override;

    // ---- print state (start values false, 0, empty; kept for the whole run)
    bool PrintCompDet = false, PrintFinYr = false, PrintLocation = false, PrintPageNo = false,
         PrintDateTime = false, PrintItemDisc = false;
    int VchTranCode = 0;
    int VchNo = 0;
    QString VchType;
    QString VchRtmName;
    QString SendOutput;
    bool ShowPrintDialog = false;

    void SetPrintCompDet(bool Value) { PrintCompDet = Value; }
    void SetPrintFinYr(bool Value) { PrintFinYr = Value; }
    void SetPrintLocation(bool Value) { PrintLocation = Value; }
    void SetPrintPageNo(bool Value) { PrintPageNo = Value; }
    void SetPrintDateTime(bool Value) { PrintDateTime = Value; }
    void SetPrintItemDisc(bool Value) { PrintItemDisc = Value; }
    void SetVchTranCode(int Value) { VchTranCode = Value; }
    void SetVchNo(int Value) { VchNo = Value; }
    void SetVchType(const QString &Value) { VchType = Value; }
    // The inventory template folder + Value; empty for an empty Value. Raises MolvoError for a name that
    // would leave the folder.
    void SetVchRtmName(const QString &Value);
    void SetSendOutput(const QString &Value);
    // Also the shared show-print-dialog choice (ShowPrintDialogChoice, read by the screens' output).
    void SetSendOutput(const QString &Value, bool ShowDialog);
    bool ShowPrintDialogChoice = true;

    // ---- templates: RPTTEMPLATES of package IV by SORTORDER, then VCHRPTDESC
    DataChain IVRptTemplateL;
    DataSet &cdsIVRptTemplateL = IVRptTemplateL.cds;
    DataSource &dsIVRptTemplateL = IVRptTemplateL.ds;
    // Reopens the list filtered to the transaction code; the RPTID of its first row (0: none).
    int FilterTemplateList(int tranCode);
    void UnfilterTemplateList();
    // VCHRTMNAME of the template row ("" when there is none; an id of 0 looks up nothing).
    QString GetVoucherTemplateName(int rptId);
    // The template file is there, else "Report template missing..". Before it looks, ensureTemplates (set
    // by the screens library: the shipped templates copied into a reports folder that lacks them) runs.
    void CheckTemplate();
    std::function<void()> EnsureTemplates;

    // ---- shared report rules
    // "<ancestors joined by \>\<own description>" of a category: its parent's path through
    // TI_DataModule::GetTreeNodeDesc_Ex and its own CATDESC; empty when the key is not in the category
    // lookup or negative.
    QString CategoryPath(const QVariant &catKey);

private:
    QString installedFor_;
};

extern TI_RptDataModule *I_RptDataModule;
