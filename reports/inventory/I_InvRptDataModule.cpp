/*
 * Holds what inventory report printing shares: the voucher datasets, the path of the chosen
 * template and the output choice, with date and category helpers beside them. A template id from
 * FilterTemplateList can be turned into a file name by GetVoucherTemplateName; SetVchRtmName joins
 * that name to the reports folder, and CheckTemplate tests the file on disk. SetVchRtmName does
 * not look for the file, so CheckTemplate has to run before printing. The module registers itself
 * in a global pointer, and CategoryPath relies on two other global modules.
 */
#include "reports/inventory/I_InvRptDataModule.h"

#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QFileInfo>

const QString IvReportTemplateMissingMessage = QStringLiteral("Report template missing..");
const QString IvNoRecordsFoundMessage = QStringLiteral("Sorry !!! No Records Found.");

TI_RptDataModule *I_RptDataModule = nullptr;

// Accepts a bare file name only, because SetVchRtmName joins it to IVReportsFolder and a
// separator, a drive colon or ".." could lead out of that folder. The test for ".." is plain text
// search, so "a..b.rtm" is refused as well.
bool IsSafeIvTemplateName(const QString &name) {
    const QString n = name.trimmed();
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) &&
           !n.contains(QLatin1String("..")) && !n.contains(QLatin1Char(':'));
}

// Once the financial year is over the period is the whole year, otherwise the calendar month of
// today. A day before yearStart still gets its own month.
QPair<QDate, QDate> IvDefaultReportPeriod(const QDate &today, const QDate &yearStart, const QDate &yearEnd) {
    if (yearEnd.isValid() && today > yearEnd)
        return {yearStart, yearEnd};
    const QDate first(today.year(), today.month(), 1);
    // Going to the next month's first day and one day back gives the right month length: in a leap
    // year, February ends on the 29th.
    return {first, first.addMonths(1).addDays(-1)};
}

// Only the end of the year limits the date; for both ends use IvClampIntoYear.
QDate IvDefaultAsOnDate(const QDate &today, const QDate &yearEnd) {
    return yearEnd.isValid() && today > yearEnd ? yearEnd : today;
}

// An invalid bound is skipped. An invalid date sorts before every valid one in Qt, so it becomes
// yearStart when that is valid.
QDate IvClampIntoYear(const QDate &date, const QDate &yearStart, const QDate &yearEnd) {
    if (yearStart.isValid() && date < yearStart)
        return yearStart;
    if (yearEnd.isValid() && date > yearEnd)
        return yearEnd;
    return date;
}

// Only the template list gets its SQL here; the other chains start with an empty statement and
// cannot be opened until one is set.
TI_RptDataModule::TI_RptDataModule(QObject *parent)
    : QObject(parent),
      IVRptTemplateL(QStringLiteral("IVRptTemplateL"),
                     QStringLiteral("SELECT * FROM RPTTEMPLATES WHERE PKGCODE = 'IV' "
                                    "ORDER BY SORTORDER NULLS LAST, VCHRPTDESC")),
      QuoteMasVch(QStringLiteral("QuoteMasVch"), QString()),
      QuoteDetVch(QStringLiteral("QuoteDetVch"), QString()),
      QuoteAccVch(QStringLiteral("QuoteAccVch"), QString()),
      DOMasVch(QStringLiteral("DOMasVch"), QString()),
      DODetVch(QStringLiteral("DODetVch"), QString()),
      DoAccVch(QStringLiteral("DoAccVch"), QString()),
      InvMasVch(QStringLiteral("InvMasVch"), QString()),
      InvDetVch(QStringLiteral("InvDetVch"), QString()),
      InvAccVch(QStringLiteral("InvAccVch"), QString()),
      SRmasVch(QStringLiteral("SRmasVch"), QString()),
      SRdetVch(QStringLiteral("SRdetVch"), QString()),
      SRAccVch(QStringLiteral("SRAccVch"), QString()),
      POmasvch(QStringLiteral("POmasvch"), QString()),
      POdetvch(QStringLiteral("POdetvch"), QString()),
      POAccvch(QStringLiteral("POAccvch"), QString()),
      PRmasVch(QStringLiteral("PRmasVch"), QString()),
      PRdetVch(QStringLiteral("PRdetVch"), QString()),
      PRAccVch(QStringLiteral("PRAccVch"), QString()),
      PchmasVch(QStringLiteral("PchmasVch"), QString()),
      PchdetVch(QStringLiteral("PchdetVch"), QString()),
      PchAccVch(QStringLiteral("PchAccVch"), QString()),
      TrMasVch(QStringLiteral("TrMasVch"), QString()),
      TrDetVch(QStringLiteral("TrDetVch"), QString()),
      AdjMasVch(QStringLiteral("AdjMasVch"), QString()),
      AdjDetVch(QStringLiteral("AdjDetVch"), QString()),
      GRVMasVch(QStringLiteral("GRVMasVch"), QString()),
      GRVDetVch(QStringLiteral("GRVDetVch"), QString()),
      GRRMasVch(QStringLiteral("GRRMasVch"), QString()),
      GRRDetVch(QStringLiteral("GRRDetVch"), QString()),
      DORMasVch(QStringLiteral("DORMasVch"), QString()),
      DORDetVch(QStringLiteral("DORDetVch"), QString()),
      CostMas(QStringLiteral("CostMas"), QString()),
      CostDet(QStringLiteral("CostDet"), QString()),
      CostItems(QStringLiteral("CostItems"), QString()),
      I_AddlNarr(QStringLiteral("I_AddlNarr"), QString()),
      InvDetSlNo(QStringLiteral("InvDetSlNo"), QString()),
      JobDept(QStringLiteral("JobDept"), QString()),
      fdqInvTax(QStringLiteral("fdqInvTax"), QString(), UpdateMode::WhereAll, DataChain::On::Direct),
      fdqQuoteTax(QStringLiteral("fdqQuoteTax"), QString(), UpdateMode::WhereAll, DataChain::On::Direct),
      fdqDOTax(QStringLiteral("fdqDOTax"), QString(), UpdateMode::WhereAll, DataChain::On::Direct),
      fdqProdImage(QStringLiteral("fdqProdImage"), QString(), UpdateMode::WhereAll, DataChain::On::Direct) {
    initDocuments();
    // The first module created takes the global pointer; later ones work but do not replace it.
    if (!I_RptDataModule)
        I_RptDataModule = this;
}

TI_RptDataModule::~TI_RptDataModule() {
    // Only the registered module clears the pointer, so destroying a second instance does not cut
    // off users of the first. No surviving instance takes over afterwards.
    if (I_RptDataModule == this)
        I_RptDataModule = nullptr;
}

void TI_RptDataModule::SetVchRtmName(const QString &Value) {
    // No template chosen: nothing to load, and printing ends in "Report template missing..".
    if (Value.trimmed().isEmpty()) {
        VchRtmName.clear();
        return;
    }
    // Raised before the assignment, so a refused name leaves the previous template path in place.
    if (!IsSafeIvTemplateName(Value))
        throw MolvoError(QStringLiteral("Invalid report template name: ") + Value);
    VchRtmName = QDir(IVReportsFolder).filePath(Value.trimmed());
}

// Turns the print dialog back on, so a false given to the two-argument overload does not carry
// over to the next report.
void TI_RptDataModule::SetSendOutput(ReportChoice Value) {
    SendOutput = Value;
    ShowPrintDialog = true;
}

void TI_RptDataModule::SetSendOutput(ReportChoice Value, bool ShowDialog) {
    SendOutput = Value;
    ShowPrintDialog = ShowDialog;
}

// Returns the first template of a transaction type by SORTORDER, or 0 when there is none. The
// filter stays on afterwards so that a list can show the same choice; UnfilterTemplateList ends
// it.
int TI_RptDataModule::FilterTemplateList(int tranCode) {
    cdsIVRptTemplateL.SetFiltered(false);
    cdsIVRptTemplateL.SetFilter(QStringLiteral("PKGCODE='IV' AND TRAN_CODE=") + QString::number(tranCode));
    cdsIVRptTemplateL.SetFiltered(true);
    // Reopening reads the table again, so templates changed since the last call are included.
    IVRptTemplateL.Reopen();
    cdsIVRptTemplateL.First();
    return cdsIVRptTemplateL.IsEmpty() ? 0
                                       : cdsIVRptTemplateL.FieldByName(QStringLiteral("RPTID")).AsInteger();
}

void TI_RptDataModule::UnfilterTemplateList() {
    cdsIVRptTemplateL.SetFiltered(false);
}

QString TI_RptDataModule::GetVoucherTemplateName(int rptId) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, QStringLiteral("SELECT VCHRTMNAME FROM RPTTEMPLATES WHERE RPTID = :RPTID"));
    // 0 is FilterTemplateList's answer for no template and is looked up as -1. An id without a
    // row, or a null name, gives an empty string; passed to SetVchRtmName it clears the path, and
    // CheckTemplate then raises.
    st.setParam(QStringLiteral("RPTID"), rptId == 0 ? -1 : rptId);
    st.execute();
    const QString name = st.next() && !st.isNull(0) ? st.value(0).toString().trimmed() : QString();
    st.close();
    tr.commit();
    return name;
}

// A missing file gets one chance to be supplied by EnsureTemplates before the final test raises
// InitError. That test also refuses a folder of the same name.
void TI_RptDataModule::CheckTemplate() {
    if (!VchRtmName.isEmpty() && !QFileInfo::exists(VchRtmName) && EnsureTemplates &&
        installedFor_ != IVReportsFolder) {
        // Noted before the call, so an attempt that fails or raises is not repeated until
        // IVReportsFolder changes.
        installedFor_ = IVReportsFolder;
        EnsureTemplates();
    }
    if (VchRtmName.isEmpty() || !QFileInfo(VchRtmName).isFile())
        throw InitError(IvReportTemplateMissingMessage);
}

// Returns the category's path with backslashes between levels, or an empty string when the key is
// null, negative or unknown or a needed module does not exist.
QString TI_RptDataModule::CategoryPath(const QVariant &catKey) {
    if (!catKey.isValid() || catKey.isNull() || catKey.toLongLong() < 0 || !I_LkpDataModule || !I_DataModule)
        return QString();
    DataSet &cats = I_LkpDataModule->cdsCategoryL;
    if (!cats.Active())
        cats.Open();
    // This moves the cursor of the shared category lookup, and the lookup stays open afterwards.
    if (!cats.Locate(QStringLiteral("CATKEY"), catKey))
        return QString();
    // Parent and description are read before the call below, which works on the same DataSet and
    // may move it off this row.
    const QVariant parent = cats.FieldByName(QStringLiteral("PARENTID")).Value();
    const QString own = cats.FieldByName(QStringLiteral("CATDESC")).AsString();
    // The tree walk starts at the parent and the category's own name is added last: "Taps" under
    // "Plumbing" gives "Plumbing\Taps". The backslash is added even if the parent part comes back
    // empty.
    return I_DataModule->GetTreeNodeDesc_Ex(QStringLiteral("CATKEY"), QStringLiteral("PARENTID"),
                                            QStringLiteral("CATDESC"), parent, cats) +
           QLatin1Char('\\') + own;
}
