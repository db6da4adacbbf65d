/*
 * Holds the datasets, pipelines and reports for printing vouchers, ledgers and party lists, and
 * fills them for one printout at a time. For a voucher, loadTypeA or loadKept opens the header and
 * then the details that follow it, and loadVoucherLayout reads the chosen template and decides
 * which parts of it show. Figures that no single row can give are gathered in loadTypeA and kept
 * in figures_ and lineAllocations_; the OnCalcFields handlers copy them into the rows, so the rows
 * are made current again once the figures are known. For a ledger the order is ResetLedgerData,
 * then the rows, then FinishLedgerData, and CloseLedgerData after printing. The open year, the
 * base currency and the company come from the session, which has to be set up first.
 */
#include "reports/finance/rules/FinRptModuleData.h"

#include "accounts/core/AcDataMdl.h"
#include "reports/finance/rules/BalanceCore.h"
#include "reports/finance/rules/FinRptData.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Numbering.h"
#include "shell/core/PoleDisplay.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/ReportPreparation.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>

namespace {

// Codes whose lines carry a net amount (documents with tax lines).
const QList<int> kNetAmountDocs = {1, 2, 4, 10, 11, 13, 14, 15, 17, 21, 22};

Field &calc(DataSet &ds, const char *name, FieldType type, int size = 0) {
    return ds.AddCalcField(QString::fromLatin1(name), type, size);
}

// The field is looked up by its text at run time, so a misspelt name compiles and shows up only
// when a row is calculated.
void setCalc(DataSet &ds, const char *name, const QVariant &value) {
    ds.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

double dbl(const DataSet &ds, const char *name) {
    return ds.FieldByName(QString::fromLatin1(name)).AsFloat();
}

QString str(const DataSet &ds, const char *name) {
    return ds.FieldByName(QString::fromLatin1(name)).AsString();
}

Currency money(double v) {
    return Currency::fromDouble(v);
}

// Tax on an amount: added on top unless the document is tax inclusive, else the part of it that is tax.
Currency taxOf(const QString &taxInclusive, double perc, Currency amount) {
    // Voucher lines come through here even when tax is switched off, for their base-currency tax,
    // so dmAccounts has to exist before a voucher is loaded. Mind the order of the arguments:
    // GetTaxAmount takes the amount before the percentage.
    if (!dmAccounts)
        throw MolvoError(QStringLiteral("The accounts data module has not been created."));
    return dmAccounts->GetTaxAmount(amount, perc, taxInclusive);
}

// The 'f' format keeps closing zeros: 12.5 with 3 decimals becomes "12.500".
QString amountText(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

void reopen(DataChain &chain) {
    chain.Reopen();
}

// Leaves a dataset that is already open as it is, so the call is harmless for a detail that was
// opened before.
void openDetail(DataSet &ds) {
    if (!ds.Active())
        ds.Open();
}

}  // namespace

// The three PJ pipelines start without a target; linkVoucherDatasets points them at the saved
// ones, which carry the same names. RptTemplate is the one chain here that is given an update
// mode. In the body the calculated fields and the pipelines are set up before DataModuleCreate
// reads the layouts, so what a layout refers to by name is there when it is loaded. The handlers
// are lambdas that hold this, so they are valid only as long as the module lives at the same
// address.
TFinRptModuleData::TFinRptModuleData()
    : TranHeadVchL(QStringLiteral("TranHeadVchL"), FinRptSql::VoucherHeader()),
      TranDetVchL(QStringLiteral("TranDetVchL"), FinRptSql::VoucherLines()),
      TranDetDVchL(QStringLiteral("TranDetDVchL"), FinRptSql::VoucherLineDetails()),
      AddlNarrVchL(QStringLiteral("AddlNarrVchL"), AdditionalNarrationsSql),
      BillAlloVchL(QStringLiteral("BillAlloVchL"), FinRptSql::LineAllocations()),
      BillAlloVchHL(QStringLiteral("BillAlloVchHL"), FinRptSql::HeaderAllocations()),
      TranHeadVchLPipeline(QStringLiteral("TranHeadVchLPipeline"), cdsTranHeadVchL),
      TranDetVchLPipeline(QStringLiteral("TranDetVchLPipeline"), cdsTranDetVchL),
      TranDetDVchLPipeline(QStringLiteral("TranDetDVchLPipeline"), cdsTranDetDVchL),
      AddlNarrVchLPipeline(QStringLiteral("AddlNarrVchLPipeline"), cdsAddlNarrVchL),
      BillAlloVchLPipeline(QStringLiteral("BillAlloVchLPipeline"), cdsBillAlloVchL),
      BillAlloVchHLPipeline(QStringLiteral("BillAlloVchHLPipeline"), cdsBillAlloVchHL),
      PDHead(QStringLiteral("PDHead"), FinRptSql::PostDatedHeader()),
      PDDet(QStringLiteral("PDDet"), FinRptSql::PostDatedLines()),
      PDCHeadPipeline(QStringLiteral("PDCHeadPipeline"), cdsPDHead),
      PDCDetPipeline(QStringLiteral("PDCDetPipeline"), cdsPDDet),
      PJHead(QStringLiteral("PJHead"), FinRptSql::RecurringHeader()),
      PJDet(QStringLiteral("PJDet"), FinRptSql::RecurringLines()),
      PJParty(QStringLiteral("PJParty"), FinRptSql::RecurringParty()),
      PJHeadVchPipeline(QStringLiteral("PJHeadVchPipeline"), nullptr),
      PJDetVchPipeline(QStringLiteral("PJDetVchPipeline"), nullptr),
      PJPartyPipeline(QStringLiteral("PJPartyPipeline"), nullptr),
      RptTemplate(QStringLiteral("RptTemplate"), FinRptSql::Templates(), UpdateMode::WhereKeyOnly),
      AcRptTemplateL(QStringLiteral("AcRptTemplateL"), FinRptSql::AccountsTemplates()),
      Branch(QStringLiteral("Branch"), BranchesListSql),
      BranchPipeline(QStringLiteral("BranchPipeline"), Branch.cds),
      cdsLedgMas(QStringLiteral("cdsLedgMas")),
      cdsLedgSumm(QStringLiteral("cdsLedgSumm")),
      SelectedList(QStringLiteral("SelectedList")),
      LedgerDet(QStringLiteral("LedgerDet"), FinRptSql::LedgerVoucherLines()),
      LedgerReportPipeLine(QStringLiteral("LedgerReportPipeLine"), cdsLedgMas),
      LedgSummPipeline(QStringLiteral("LedgSummPipeline"), cdsLedgSumm),
      LedgerDetPipeLine(QStringLiteral("LedgerDetPipeLine"), cdsLedgerDet),
      LedgMasPipeline(QStringLiteral("LedgMasPipeline"), LandscapeLineFields()),
      LedgDetPipeline(QStringLiteral("LedgDetPipeline"), LandscapeDetailFields()),
      LedgerSummaryPipeline(QStringLiteral("LedgerSummaryPipeline"),
                            {QStringLiteral("ac_code"), QStringLiteral("ac_name"), QStringLiteral("op_bal"),
                             QStringLiteral("cur_bal"), QStringLiteral("balance")}),
      PartyList(QStringLiteral("PartyList"), FinRptSql::PartyList(QStringLiteral("('R', 'P')"), false)),
      PartyListDBPipeline(QStringLiteral("PartyListDBPipeline"), PartyList.cds),
      savedPJHead_(QStringLiteral("PJHeadVchPipeline"), cdsPJHead),
      savedPJDet_(QStringLiteral("PJDetVchPipeline"), cdsPJDet),
      savedPJParty_(QStringLiteral("PJPartyPipeline"), cdsPJParty) {
    linkVoucherDatasets();
    addVoucherCalcFields();
    bindVoucherReports();
    setUpLedgerData();

    calc(cdsPartyList, "address", FieldType::String, 200);
    cdsPartyList.OnCalcFields = [this](DataSet &ds) { cdsPartyListCalcFields(ds); };
    for (Report *r : {&PartyListReport, &rptPartyList}) r->bindPipeline(&PartyListDBPipeline);

    DataModuleCreate();
}

// The saved recurring pipelines stand behind the report's ones; voucher details follow their master
// on its key fields and fetch on demand.
void TFinRptModuleData::linkVoucherDatasets() {
    // PJVVchReport is bound to the outer pipelines, so giving them another target changes the data
    // it prints without binding the report again.
    PJHeadVchPipeline.setTarget(&savedPJHead_);
    PJDetVchPipeline.setTarget(&savedPJDet_);
    PJPartyPipeline.setTarget(&savedPJParty_);
    // Voucher details follow their master on its key fields and fetch on demand.
    cdsTranDetVchL.SetMasterSource(&TranHeadVchL.ds);
    cdsTranDetVchL.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    cdsAddlNarrVchL.SetMasterSource(&TranHeadVchL.ds);
    cdsAddlNarrVchL.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    cdsBillAlloVchHL.SetMasterSource(&TranHeadVchL.ds);
    cdsBillAlloVchHL.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    // These two belong to a line and not to the voucher, so SERIAL_NO joins the key; with the two
    // voucher fields alone, each line would show the details of the whole voucher.
    for (DataSet *d : {&cdsTranDetDVchL, &cdsBillAlloVchL}) {
        d->SetMasterSource(&TranDetVchL.ds);
        d->SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"));
    }
    cdsPDDet.SetMasterSource(&PDHead.ds);
    cdsPDDet.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    cdsPJDet.SetMasterSource(&PJHead.ds);
    cdsPJDet.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    // The party hangs on the recurring line and not on the header, so it changes with the account
    // of the current line.
    cdsPJParty.SetMasterSource(&PJDet.ds);
    cdsPJParty.SetMasterFields(QStringLiteral("AC_CODE"));
}

// The calculated fields of the voucher datasets and the handlers that fill them.
void TFinRptModuleData::addVoucherCalcFields() {
    // The names here, in the layouts and in the handlers' setCalc calls have to agree. A field
    // added here without a setCalc in the matching handler prints empty.
    for (const char *f :
         {"CreditTotal3", "netamount", "CurrentBalance", "net_before_tax", "net_before_taxb", "tax_amountb",
          "total_amountb", "TAX1_AMOUNT", "TAX2_AMOUNT", "TAX3_AMOUNT", "samount"})
        calc(cdsTranHeadVchL, f, FieldType::Float);
    for (const char *f : {"NumToWords3", "numtowords", "NumToWords2", "NumToWords4", "taxamount_inwords",
                          "bc_inwords", "qrcode_details"})
        calc(cdsTranHeadVchL, f, FieldType::String, 500);
    for (const char *f :
         {"AccountName", "voucher_no_ar", "voucher_date_ar", "fc_amount_ar", "tax_amount_ar",
          "net_before_tax_ar", "netamount_ar", "IsCancelled", "PrintStatus", "samount_currency"})
        calc(cdsTranHeadVchL, f, FieldType::String, 120);
    calc(cdsTranHeadVchL, "samount_inwords", FieldType::String, 500);
    cdsTranHeadVchL.OnCalcFields = [this](DataSet &ds) { cdsTranHeadVchLCalcFields(ds); };

    for (const char *f : {"BALAMOUNT", "total_amount", "tax_amount", "btaxamount", "bnetamount", "net_amount",
                          "aamount", "anetamount", "ataxamount", "adiscount", "samount"})
        calc(cdsTranDetVchL, f, FieldType::Float);
    for (const char *f : {"ChequeDateExt", "adiscount_desc", "tax_perc_desc", "fc_amount_ar", "tax_amount_ar",
                          "anetamount_ar", "tax_perc_ar", "adiscount_ar"})
        calc(cdsTranDetVchL, f, FieldType::String, 60);
    cdsTranDetVchL.OnCalcFields = [this](DataSet &ds) { cdsTranDetVchLCalcFields(ds); };

    for (const char *f : {"netamount", "aamount", "anetamount", "atax_perc", "atax_amount", "atotal_amount"})
        calc(cdsTranDetDVchL, f, FieldType::Float);
    cdsTranDetDVchL.OnCalcFields = [this](DataSet &ds) { cdsTranDetDVchLCalcFields(ds); };

    calc(cdsPDHead, "numtowords", FieldType::String, 500);
    cdsPDHead.OnCalcFields = [this](DataSet &ds) { cdsPDHeadCalcFields(ds); };

    cdsRptTemplate.OnNewRecord = [this](DataSet &ds) { cdsRptTemplateNewRecord(ds); };
    TranHeadVchLPipeline.onTraversal = [this](ReportPipeline &p) { TranHeadVchLPipelineTraversal(p); };
    TranDetVchLPipeline.onTraversal = [this](ReportPipeline &p) { TranDetVchLPipelineTraversal(p); };
}

void TFinRptModuleData::bindVoucherReports() {
    for (ReportPipeline *p : std::initializer_list<ReportPipeline *>{
             &TranHeadVchLPipeline, &TranDetVchLPipeline, &TranDetDVchLPipeline, &AddlNarrVchLPipeline,
             &BillAlloVchLPipeline, &BillAlloVchHLPipeline})
        AcVchReport.bindPipeline(p);
    AcVchReport.name = QStringLiteral("AcVchReport");
    PDCVchReport.bindPipeline(&PDCHeadPipeline);
    PDCVchReport.bindPipeline(&PDCDetPipeline);
    PDCVchReport.name = QStringLiteral("PDCVchReport");
    for (ReportPipeline *p :
         std::initializer_list<ReportPipeline *>{&PJHeadVchPipeline, &PJDetVchPipeline, &PJPartyPipeline})
        PJVVchReport.bindPipeline(p);
    PJVVchReport.name = QStringLiteral("PJVVchReport");
    // The three reports share one branch pipeline, and so one position in the branch rows. Its
    // dataset isn't opened here but in bindCommonPipelines, before a layout is loaded.
    for (Report *r : {&AcVchReport, &PDCVchReport, &PJVVchReport}) r->bindPipeline(&BranchPipeline);
}

// Ledger rows, period totals and the chosen accounts, and the ledger layouts over them.
void TFinRptModuleData::setUpLedgerData() {
    // These datasets have no statement behind them: CreateDataSet builds them empty from these
    // definitions, and the rows are put in by code. The string sizes are therefore the room a
    // value has, for instance 500 characters for a narration.
    cdsLedgMas.FieldDefs() = {
        InMemoryField("Voucher_Date", FieldType::Date),     InMemoryField("Tran_Code", FieldType::Smallint),
        InMemoryField("Tran_No", FieldType::Integer),       InMemoryField("Serial_NO", FieldType::Integer),
        InMemoryField("Tran_Abbrev", FieldType::String, 5), InMemoryField("Voucher_No", FieldType::Integer),
        InMemoryField("Ref_Doc_No", FieldType::String, 20), InMemoryField("Ref_Doc_Date", FieldType::Date),
        InMemoryField("Ac_Code", FieldType::String, 8),     InMemoryField("Ac_Name", FieldType::String, 100),
        InMemoryField("Narration", FieldType::String, 500), InMemoryField("Debit", FieldType::Currency),
        InMemoryField("Credit", FieldType::Currency),       InMemoryField("Balance", FieldType::Currency),
        InMemoryField("Job_No", FieldType::String, 15),     InMemoryField("Cheque_No", FieldType::String, 10),
        InMemoryField("Cheque_Date", FieldType::Date),      InMemoryField("Bank", FieldType::String, 10),
        InMemoryField("DeptCode", FieldType::String, 10)};
    calc(cdsLedgMas, "desc", FieldType::String, 200);
    // CurrDr and CurrCr repeat the account's period totals on each of its rows, so a layout can
    // print them from whichever row it stands on. The handler takes them from ledgerTotals_, which
    // FinishLedgerData fills.
    calc(cdsLedgMas, "CurrDr", FieldType::Currency);
    calc(cdsLedgMas, "CurrCr", FieldType::Currency);
    cdsLedgMas.OnCalcFields = [this](DataSet &ds) { cdsLedgMasCalcFields(ds); };
    dsLedgMas.SetDataSet(&cdsLedgMas);
    cdsLedgSumm.FieldDefs() = {
        InMemoryField("Ac_Code", FieldType::String, 8), InMemoryField("CurrDr", FieldType::Currency),
        InMemoryField("CurrCr", FieldType::Currency), InMemoryField("Remarks", FieldType::String, 100)};
    SelectedList.FieldDefs() = {InMemoryField("AC_CODE", FieldType::String, 8),
                                InMemoryField("AC_NAME", FieldType::String, 100)};
    // The rows are never sent back to a database, so a log of their changes would only cost memory
    // as the ledger grows.
    for (DataSet *d : {&cdsLedgMas, &cdsLedgSumm, &SelectedList}) d->SetLogChanges(false);

    LedgerReport1.bindPipeline(&LedgerReportPipeLine);
    LedgerReport1.bindPipeline(&LedgSummPipeline);
    LedgerReport2.bindPipeline(&LedgerReportPipeLine);
    LedgerReport2.bindPipeline(&LedgerDetPipeLine);
    // The band and the text are found by name, so these strings have to match the components in
    // LedgerReport1's layout; renaming one there would leave its handler without effect.
    LedgerReport1.onBand(QStringLiteral("LedgerReport1DetailBand")).beforePrint = [this](ReportBand &b) {
        LedgerReport1DetailBandBeforePrint(b);
    };
    LedgerReport1.onComponent(QStringLiteral("LedgerReport1DBText3")).getText =
        [this](ReportComponent &c, QString &text) { LedgerReport1DBText3GetText(c, text); };

    for (Report *r : {&rptLedger, &rptLedger1}) {
        r->bindPipeline(&LedgMasPipeline);
        r->bindPipeline(&LedgDetPipeline);
    }
    rptLedgerSummary.bindPipeline(&LedgerSummaryPipeline);
    // Makes a detail out of plain memory rows: each time the report moves to another ledger row,
    // the detail pipeline is emptied and refilled with the rows stored for that voucher's code and
    // number. A voucher without stored rows leaves it empty, so the details of the row before
    // don't print again.
    LedgMasPipeline.onTraversal = [this](ReportPipeline &p) {
        LedgDetPipeline.clear();
        const QPair<int, qint64> key{p.value(QStringLiteral("TRAN_CODE")).toInt(),
                                     p.value(QStringLiteral("TRAN_NO")).toLongLong()};
        QList<QVariantList> rows = landscapeDetails_.values(key);
        std::reverse(rows.begin(), rows.end());  // QMultiHash gives the last inserted first
        for (const QVariantList &r : rows) LedgDetPipeline.addRow(r);
    };
}

TFinRptModuleData::~TFinRptModuleData() = default;

// These layouts are loaded once and serve for the life of the module, while voucher templates are
// read from a file for each printout. A missing layout throws ReportError, and as this runs in the
// constructor the module is then not created at all.
void TFinRptModuleData::DataModuleCreate() {
    LoadCarriedLayout(LedgerReport1, QStringLiteral("LedgerReport1"));
    LoadCarriedLayout(LedgerReport2, QStringLiteral("LedgerReport2"));
    LoadCarriedLayout(rptLedger, QStringLiteral("rptLedger"));
    LoadCarriedLayout(rptLedger1, QStringLiteral("rptLedger1"));
    LoadCarriedLayout(rptLedgerSummary, QStringLiteral("rptLedgerSummary"));
    LoadCarriedLayout(PartyListReport, QStringLiteral("PartyListReport"));
    LoadCarriedLayout(rptPartyList, QStringLiteral("rptPartyList"));
}

// The table is taken by value and moved in, so a caller who moves it too hands over a long ledger
// without a copy. Rows still in the pipeline came from the old table and are dropped; the next
// move of LedgMasPipeline fills it again.
void TFinRptModuleData::SetLandscapeDetails(QMultiHash<QPair<int, qint64>, QVariantList> details) {
    landscapeDetails_ = std::move(details);
    LedgDetPipeline.clear();
}

// ---- state ---------------------------------------------------------------------------------------------

void TFinRptModuleData::SetSendOutput(ReportChoice Value) {
    // This form switches the dialog on again, so a false passed earlier to the form with two
    // arguments doesn't carry over to the next output.
    SendOutput = Value;
    showPrintDialog_ = true;
}

void TFinRptModuleData::SetSendOutput(ReportChoice Value, bool ShowDialog) {
    SendOutput = Value;
    showPrintDialog_ = ShowDialog;
}

// The name is read in the same step, so a code without a name leaves tranName_ empty and not with
// the name of the code set before.
void TFinRptModuleData::SetVchTranCode(int Value) {
    VchTranCode = Value;
    tranName_ = ReadTransactionName(Value);
}

void TFinRptModuleData::SetVchRtmName(const QString &Value) {
    // No template chosen: nothing to load, and printing ends in "Report template missing..".
    if (Value.trimmed().isEmpty()) {
        VchRtmName.clear();
        return;
    }
    // The check comes before the path is built. A refused name throws and leaves the earlier
    // VchRtmName as it was.
    if (!IsSafeTemplateName(Value))
        throw EFinRptError(InvalidTemplateNameMessage + Value);
    // What is kept is the full path below ACReportsFolder and not the bare name. The name is
    // trimmed here because the check looked at the trimmed form.
    VchRtmName = QDir(ACReportsFolder).filePath(Value.trimmed());
}

// ---- template list ---------------------------------------------------------------------------------------

int TFinRptModuleData::FilterTemplateList(int tranCode) {
    // Reopening first brings in templates saved since the last call. The statement sorts by
    // SORTORDER and then by description, so the RPTID returned is that of the first template in
    // this order for the code, and 0 means there is none. The filter stays on afterwards, so the
    // list shows the templates of this code until UnfilterTemplateList is called.
    reopen(AcRptTemplateL);
    cdsAcRptTemplateL.SetFilter(QStringLiteral("PKGCODE='AC' AND TRAN_CODE=") + QString::number(tranCode));
    cdsAcRptTemplateL.SetFiltered(true);
    cdsAcRptTemplateL.First();
    return cdsAcRptTemplateL.IsEmpty() ? 0
                                       : cdsAcRptTemplateL.FieldByName(QStringLiteral("RPTID")).AsInteger();
}

void TFinRptModuleData::UnfilterTemplateList() {
    cdsAcRptTemplateL.SetFiltered(false);
}

void TFinRptModuleData::cdsRptTemplateNewRecord(DataSet &ds) {
    // The number is read from the database when the row is begun and not when it is saved, so
    // starting a new template already needs the connection.
    ds.FieldByName(QStringLiteral("RPTID")).SetAsInteger(ReadNextTemplateId());
    ds.FieldByName(QStringLiteral("VCHRPTDEFAULT")).SetAsInteger(1);
    // the template type follows the package; a package without its own templates leaves it empty
    static const QHash<QString, int> types{{QStringLiteral("AC"), 100},
                                           {QStringLiteral("IV"), 200},
                                           {QStringLiteral("RE"), 300},
                                           {QStringLiteral("SP"), 400}};
    // A package of "IV" gives type 200. For a package that isn't in the table the field is not set
    // at all, which keeps it apart from a type of 0.
    if (const auto it = types.find(CurrentPkgCode); it != types.end())
        ds.FieldByName(QStringLiteral("VCHRTMTYPE")).SetAsInteger(*it);
}

QString TFinRptModuleData::ApplyTemplateChange(const QString &logType, const QString &remarks) {
    return WriteTemplateChange(cdsRptTemplate, logType, remarks);
}

// An id of 0, which FilterTemplateList returns when nothing matches, goes on as an empty QVariant
// and not as the number 0. The leading :: picks the global function; without it the name would
// find this member, which takes one argument.
QString TFinRptModuleData::GetVoucherTemplateName(int rptId) {
    QString name;
    ::GetVoucherTemplateName(rptId > 0 ? QVariant(rptId) : QVariant(), name);
    return name.trimmed();
}

// The open year is used here as in loadTypeA, because a voucher is looked up by code, number and
// year together. The count reaches the voucher that was printed as long as the open year hasn't
// changed in between.
void TFinRptModuleData::IncrementPrintCount(int tranCode, int vchNo) {
    WritePrintCount(tranCode, vchNo, CurrentFinYrCode);
}

// ---- voucher printing -------------------------------------------------------------------------------------

void TFinRptModuleData::loadTypeA(int tranCode, int vchNo) {
    // The handlers need the decimals of the voucher's currency as soon as the header opens, so the
    // currency list has to be there before any row is read.
    EnsureCurrencyList();
    // The details are closed before the header gets its new key, those of the lines before the
    // lines themselves, so that none of them follows a master that is being reopened.
    for (DataSet *d :
         {&cdsBillAlloVchL, &cdsTranDetDVchL, &cdsBillAlloVchHL, &cdsAddlNarrVchL, &cdsTranDetVchL})
        d->Close();
    // Cleared before the header is reopened: its handler already runs at that point and would
    // otherwise put the totals of the voucher printed before into the new one.
    figures_ = HeaderFigures();
    cdsTranHeadVchL.SetParam(QStringLiteral("VCH_TRAN_CODE"), tranCode);
    cdsTranHeadVchL.SetParam(QStringLiteral("VCH_NO"), vchNo);
    cdsTranHeadVchL.SetParam(QStringLiteral("VCH_FIN_YR"), CurrentFinYrCode);
    reopen(TranHeadVchL);
    // A master comes before what hangs on it: the lines are opened before the line details and the
    // line allocations, which take their key from the current line.
    for (DataSet *d :
         {&cdsTranDetVchL, &cdsAddlNarrVchL, &cdsBillAlloVchHL, &cdsTranDetDVchL, &cdsBillAlloVchL})
        openDetail(*d);
    // An unknown voucher ends here with the datasets open but empty and the figures at zero.
    // Nothing is thrown or returned, so a caller has to look at the header to find out.
    if (cdsTranHeadVchL.IsEmpty())
        return;

    // Figures the header shows, read once: the credit total of the lines, the allocations of each line
    // (the first line's first allocation names their currency) and the balance of the voucher's account.
    const int tranNo = cdsTranHeadVchL.FieldByName(QStringLiteral("TRAN_NO")).AsInteger();
    const QHash<int, Currency> perLine = ReadLineAllocations(tranCode, tranNo);

    Currency credit, total;
    int sno = 0, firstSerial = -1;
    QString firstAccount;
    // The loop walks through the lines only to add up and number them, so attached displays are
    // kept from following it.
    cdsTranDetVchL.DisableControls();
    cdsTranDetVchL.First();
    while (!cdsTranDetVchL.Eof()) {
        const int serial = cdsTranDetVchL.FieldByName(QStringLiteral("SERIAL_NO")).AsInteger();
        // The lines come sorted by SERIAL_NO, so the first one met has the lowest serial. Its
        // account can decide whose balance is shown, and its serial decides which currency the
        // allocated total is shown in.
        if (sno == 0) {
            firstAccount = str(cdsTranDetVchL, "AC_CODE");
            firstSerial = serial;
        }
        // Lines of 100 debit, 60 credit and 40 credit give a credit total of 100, in the currency
        // of the voucher.
        if (str(cdsTranDetVchL, "DR_CR") == QLatin1String("C"))
            credit += money(dbl(cdsTranDetVchL, "FC_AMOUNT"));
        // A line without an allocation has no entry in perLine, and value() then adds zero.
        total += perLine.value(serial);
        // SNO is written into the lines (the template numbers them 1, 2, 3 ...); nothing is saved.
        cdsTranDetVchL.Edit();
        cdsTranDetVchL.FieldByName(QStringLiteral("SNO")).SetAsInteger(++sno);
        cdsTranDetVchL.Post();
        cdsTranDetVchL.Next();
    }
    // Takes the numbering over as the state of the rows, so the edits of SNO don't stay behind as
    // pending changes.
    cdsTranDetVchL.MergeChangeLog();
    cdsTranDetVchL.EnableControls();
    // The currency is looked up only when the first line has an allocation, which saves a query
    // for the other vouchers.
    if (perLine.contains(firstSerial)) {
        figures_.samountCurrency = ReadFirstAllocationCurrency(tranCode, tranNo, firstSerial);
    }
    lineAllocations_ = perLine;
    figures_.creditTotal3 = credit;
    figures_.haveSamount = total > Currency();
    figures_.samount = total;
    if (!figures_.haveSamount)
        figures_.samountCurrency.clear();
    // Receipts and payments show the balance of the party on their first line.
    const QString balanceAccount = (tranCode == 3 || tranCode == 4) && !firstAccount.isEmpty()
                                       ? firstAccount
                                       : str(cdsTranHeadVchL, "AC_CODE");
    figures_.currentBalance = GetCurrentBalance(balanceAccount);
    // Without a login module or a company row the name and the VAT number stay empty, and the
    // voucher still prints. FindField is used for VAT_REGNO because its result can be tested for
    // null when the company dataset lacks that column.
    if (LoginDataMod && LoginDataMod->cdsCompany.Active() && !LoginDataMod->cdsCompany.IsEmpty()) {
        figures_.companyName =
            LoginDataMod->cdsCompany.FieldByName(QStringLiteral("COMPANY_NAME")).AsString().trimmed();
        if (Field *vat = LoginDataMod->cdsCompany.FindField(QStringLiteral("VAT_REGNO")))
            figures_.companyVatNo = vat->AsString().trimmed();
    }
    // The header's calculated fields are worked out when it becomes current: again, with the figures.
    cdsTranHeadVchL.First();
    // The lines need it as well: while they were being counted, lineAllocations_ didn't hold this
    // voucher's amounts yet, so samount can only be right from here on.
    cdsTranDetVchL.First();
}

// Runs whenever a header row becomes current, more than once for the same voucher. It therefore
// only combines the row with figures_ and the session's values and leaves the voucher's totals to
// loadTypeA; a query placed here would run again on each pass.
void TFinRptModuleData::cdsTranHeadVchLCalcFields(DataSet &ds) {
    const QString cur = str(ds, "CURRENCY_CODE").trimmed();
    const int dec = GetCurrencyDecimals(cur);
    // With an FC_AMOUNT of 115, a discount of 5 and a tax of 10, net is 110 and beforeTax is 100.
    // TAX_AMOUNT is thus taken as already contained in the header's amount.
    const Currency net = money(dbl(ds, "FC_AMOUNT")) - money(dbl(ds, "DISC_FC_AMOUNT"));
    const Currency tax = money(dbl(ds, "TAX_AMOUNT"));
    const double rate = dbl(ds, "CONV_RATE");
    const Currency beforeTax = net - tax;
    // Both base amounts are brought to four decimals on their own, and total_amountb adds these
    // two results, so the printed parts add up to the printed total. At a rate of 0.5, 100 and 10
    // become 50 and 5, and the total is 55.
    const Currency beforeTaxB = money(beforeTax.toDouble() * rate), taxB = money(tax.toDouble() * rate);
    setCalc(ds, "CreditTotal3", figures_.creditTotal3.toDouble());
    setCalc(ds, "NumToWords3", AmountInWordsPlain(cur, true, figures_.creditTotal3.toDouble()));
    setCalc(ds, "netamount", net.toDouble());
    setCalc(ds, "numtowords", AmountInWords(cur, net.toDouble()));
    setCalc(ds, "NumToWords2", AmountInWordsPlain(cur, false, net.toDouble()));
    setCalc(ds, "NumToWords4", AmountInWordsStarred(cur, false, QStringLiteral("U"), net.toDouble()));
    setCalc(ds, "AccountName", (str(ds, "PREFIX") + QLatin1Char(' ') + str(ds, "AC_NAME")).trimmed());
    setCalc(ds, "CurrentBalance", figures_.currentBalance.toDouble());
    setCalc(ds, "IsCancelled",
            str(ds, "TRAN_STATUS") == QLatin1String("C") ? QStringLiteral("CANCELLED") : QString());
    // PRINTCOUNT is the count as it was when the header was read, so the first printout shows
    // nothing here and a voucher loaded again after it was counted shows DUPLICATE.
    setCalc(ds, "PrintStatus",
            ds.FieldByName(QStringLiteral("PRINTCOUNT")).AsInteger() >= 1 ? QStringLiteral("DUPLICATE")
                                                                          : QString());
    setCalc(ds, "net_before_tax", beforeTax.toDouble());
    setCalc(ds, "net_before_taxb", beforeTaxB.toDouble());
    setCalc(ds, "tax_amountb", taxB.toDouble());
    setCalc(ds, "total_amountb", (beforeTaxB + taxB).toDouble());
    const QString base = ActiveBaseCurrency();
    // Only a company whose base currency is INR gets these three fields, and only on a voucher
    // with tax; otherwise they stay unset and print empty.
    if (base == QLatin1String("INR") && tax > Currency()) {
        // Tax within one state splits in two halves; between states it is one tax.
        const bool sameState =
            str(ds, "BRANCH_REGNO1").trimmed().left(2) == str(ds, "UFLD1").trimmed().left(2);
        // An Indian GST registration number starts with a two-digit state code, which is what the
        // comparison above uses. A tax of 18 gives 9, 9 and 0 within a state and 0, 0 and 18
        // between two. Two empty numbers compare as equal and so take the first way.
        const Currency half = money(tax.toDouble() / 2);
        setCalc(ds, "TAX1_AMOUNT", sameState ? half.toDouble() : 0.0);
        setCalc(ds, "TAX2_AMOUNT", sameState ? half.toDouble() : 0.0);
        setCalc(ds, "TAX3_AMOUNT", sameState ? 0.0 : tax.toDouble());
    }
    setCalc(ds, "taxamount_inwords", AmountInWordsPlain(cur, true, tax.toDouble()));  // nothing for no tax
    // The company's own BC_CODE comes first, and the session's base currency stands in when there
    // is no company row to read it from.
    const QString companyBase =
        LoginDataMod && LoginDataMod->cdsCompany.Active() && !LoginDataMod->cdsCompany.IsEmpty()
            ? LoginDataMod->cdsCompany.FieldByName(QStringLiteral("BC_CODE")).AsString().trimmed()
            : base;
    setCalc(ds, "bc_inwords", AmountInWords(companyBase, dbl(ds, "AMOUNT")));
    const QDateTime now = QDateTime::currentDateTime();
    QString qr;
    // Both amounts are in base currency but are written differently: the total in the shortest
    // form that reads back as the same number, such as "115.5", and the tax with two decimals,
    // such as "15.00". The time is that of the calculation and not the voucher's date, so the text
    // changes from one printout to the next.
    BuildQrTlvText(figures_.companyName, figures_.companyVatNo,
                   now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
                       now.toString(QStringLiteral("HH:mm")) + QStringLiteral(":00Z"),
                   QString::number(dbl(ds, "AMOUNT"), 'g', QLocale::FloatingPointShortest),
                   QString::number(taxB.toDouble(), 'f', 2), qr);
    setCalc(ds, "qrcode_details", qr);
    // The digits are swapped last, on the finished text. The amounts below have by then been given
    // the decimals of the voucher's currency by amountText.
    setCalc(ds, "voucher_no_ar", ToArabicIndicDigits(str(ds, "VOUCHER_NO")));
    setCalc(ds, "voucher_date_ar",
            ToArabicIndicDigits(
                ds.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDate().toString(QtShortDateFormat())));
    setCalc(ds, "fc_amount_ar", ToArabicIndicDigits(amountText(dbl(ds, "FC_AMOUNT"), dec)));
    setCalc(ds, "tax_amount_ar", ToArabicIndicDigits(amountText(tax.toDouble(), dec)));
    setCalc(ds, "net_before_tax_ar", ToArabicIndicDigits(amountText(beforeTax.toDouble(), dec)));
    setCalc(ds, "netamount_ar", ToArabicIndicDigits(amountText(net.toDouble(), dec)));
    // Without a positive allocation the three fields are left unset, so the template prints blanks
    // and not a zero amount in words.
    if (figures_.haveSamount) {
        setCalc(ds, "samount", figures_.samount.toDouble());
        setCalc(ds, "samount_currency", figures_.samountCurrency);
        setCalc(ds, "samount_inwords", AmountInWords(figures_.samountCurrency, figures_.samount.toDouble()));
    }
}

// Works from the header's current row as well as from the line, so the header has to stand on the
// right voucher before the lines are calculated. Without a header the code is 0, which means no
// turned sign, no header discount and no net amount.
void TFinRptModuleData::cdsTranDetVchLCalcFields(DataSet &ds) {
    const DataSet &h = cdsTranHeadVchL;
    const bool headOn = h.Active() && !h.IsEmpty();
    const int code = headOn ? h.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger() : 0;
    const QString taxInclusive = headOn ? str(h, "TAX_INCLUSIVE") : QString();
    const double discPerc = headOn ? dbl(h, "DISC_PERC") : 0;
    const QString cur = headOn ? str(h, "CURRENCY_CODE").trimmed() : QString();
    const int dec = GetCurrencyDecimals(cur);
    const bool debit = str(ds, "DR_CR") == QLatin1String("D");
    // On a document of code 1, which is on the debit side, a debit line of 100 shows as -100 and a
    // credit line as 100. Code 2 is on the credit side and does the reverse. A code on neither
    // side turns nothing.
    const bool negative = (IsDebitSideDocument(code) && debit) || (IsCreditSideDocument(code) && !debit);
    const double sign = negative ? -1 : 1;
    const double perc = dbl(ds, "TAX_PERC");

    setCalc(ds, "BALAMOUNT", dbl(ds, "DEBITAMOUNT") - dbl(ds, "CREDITAMOUNT"));
    const QDate cheque = ds.FieldByName(QStringLiteral("CHEQUE_DATE")).AsDate();
    if (cheque.isValid()) {
        QStringList chars;
        // The digits are set apart with two blanks: 5 March 2024 becomes "0  5  0  3  2  0  2  4".
        for (QChar c : cheque.toString(QStringLiteral("ddMMyyyy"))) chars << QString(c);
        setCalc(ds, "ChequeDateExt", chars.join(QStringLiteral("  ")));
    }
    // The header's discount percentage comes off each line before its tax.
    auto lessHeaderDiscount = [discPerc](Currency a) { return a - money(a.toDouble() * discPerc / 100.0); };
    Currency tax;
    // Tax in the voucher's currency is worked out only with tax switched on and a MODULECODE of
    // "A"; in other cases tax keeps its initial zero, and the fields further down that use it show
    // zero too.
    if (IsTaxEnabled && headOn && str(h, "MODULECODE") == QLatin1String("A")) {
        // An FC_AMOUNT of 110 with a line discount of 10 leaves 100, and a DISC_PERC of 5 then
        // leaves 95. With tax added on top at 10 percent, the tax is 9.5.
        const Currency d = lessHeaderDiscount(money(dbl(ds, "FC_AMOUNT")) - money(dbl(ds, "DISC_FC_AMOUNT")));
        tax = taxOf(taxInclusive, perc, d);
        setCalc(ds, "total_amount", d.toDouble());
    } else {
        setCalc(ds, "total_amount", 0.0);
    }
    setCalc(ds, "tax_amount", tax.toDouble());
    // The same steps on the base-currency columns. These don't depend on the condition above, so
    // btaxamount can hold a tax where tax_amount is zero.
    const Currency b = lessHeaderDiscount(money(dbl(ds, "AMOUNT")) - money(dbl(ds, "DISC_AMOUNT")));
    const Currency btax = taxOf(taxInclusive, perc, b);
    setCalc(ds, "btaxamount", btax.toDouble());
    setCalc(ds, "bnetamount", (b + btax).toDouble());
    // Stays null for codes outside kNetAmountDocs, so net_amount and the fields made from it print
    // blank, which a zero wouldn't.
    QVariant net;
    if (kNetAmountDocs.contains(code)) {
        Currency n = money(dbl(ds, "FC_AMOUNT")) - money(dbl(ds, "DISC_FC_AMOUNT"));
        // A tax-inclusive amount already contains its tax, so adding it would count it twice: 100
        // less a discount of 10 with a tax of 9 gives 99 on top and 90 when inclusive.
        if (taxInclusive != QLatin1String("Y"))
            n += tax;
        net = RoundN(n.toDouble(), dec);
    }
    setCalc(ds, "net_amount", net);
    setCalc(ds, "aamount", sign * dbl(ds, "AMOUNT"));
    setCalc(ds, "anetamount", net.isNull() ? QVariant() : QVariant(sign * net.toDouble()));
    setCalc(ds, "ataxamount", sign * tax.toDouble());
    const double disc = dbl(ds, "DISC_AMOUNT");
    // A discount is printed as a deduction: 10 becomes -10 with the text "Less Discount". With no
    // discount the figure is 0 and the text is empty.
    setCalc(ds, "adiscount", disc > 0 ? -disc : 0.0);
    setCalc(ds, "adiscount_desc", disc > 0 ? QStringLiteral("Less Discount") : QString());
    const QString percText = QString::number(perc, 'g', QLocale::FloatingPointShortest);
    // A rate of zero is shown as "Exempt" in this field only; tax_perc_ar shows the digit.
    setCalc(ds, "tax_perc_desc", perc == 0 ? QStringLiteral("Exempt") : percText);
    setCalc(ds, "fc_amount_ar", ToArabicIndicDigits(amountText(dbl(ds, "FC_AMOUNT"), dec)));
    setCalc(ds, "tax_amount_ar", ToArabicIndicDigits(amountText(tax.toDouble(), dec)));
    setCalc(ds, "anetamount_ar",
            net.isNull() ? QString() : ToArabicIndicDigits(amountText(sign * net.toDouble(), dec)));
    setCalc(ds, "tax_perc_ar", ToArabicIndicDigits(percText));
    setCalc(ds, "adiscount_ar", ToArabicIndicDigits(amountText(disc > 0 ? -disc : 0.0, dec)));
    // Looked up with constFind and not value(), to tell a line without an allocation, whose
    // samount stays blank, from one with an amount.
    const auto s = lineAllocations_.constFind(ds.FieldByName(QStringLiteral("SERIAL_NO")).AsInteger());
    if (s != lineAllocations_.cend())
        setCalc(ds, "samount", s->toDouble());
}

// The side of the sign rule comes from the voucher line this row belongs to, because the detail
// row's own DR_CR isn't consulted. Line and header must therefore both be current.
void TFinRptModuleData::cdsTranDetDVchLCalcFields(DataSet &ds) {
    const Field &qty = ds.FieldByName(QStringLiteral("QUANTITY"));
    const Field &amount = ds.FieldByName(QStringLiteral("AMOUNT"));
    const DataSet &line = cdsTranDetVchL;
    const bool lineOn = line.Active() && !line.IsEmpty();
    const int code = cdsTranHeadVchL.Active() && !cdsTranHeadVchL.IsEmpty()
                         ? cdsTranHeadVchL.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger()
                         : 0;
    const bool debit = lineOn && str(line, "DR_CR") == QLatin1String("D");
    const bool negative = (IsDebitSideDocument(code) && debit) || (IsCreditSideDocument(code) && !debit);
    const double sign = negative ? -1 : 1;
    QVariant net;
    // AMOUNT is multiplied by QUANTITY, so 3 at 2.5 gives 7.5. If either is null the product is
    // unknown and the net fields stay blank.
    if (!qty.IsNull() && !amount.IsNull())
        net = money(qty.AsFloat() * amount.AsCurrency().toDouble()).toDouble();
    const double a = amount.IsNull() ? 0 : sign * amount.AsCurrency().toDouble();
    setCalc(ds, "aamount", amount.IsNull() ? QVariant() : QVariant(a));
    setCalc(ds, "netamount", net);
    setCalc(ds, "anetamount", net.isNull() ? QVariant() : QVariant(sign * net.toDouble()));
    // The tax fields are filled only when the signed amount is above zero, so a row whose sign was
    // turned to minus keeps them blank. A net of 7.5 at 10 percent gives a tax of 0.75 and a total
    // of 8.25.
    if (a > 0) {
        const double perc = lineOn ? dbl(line, "TAX_PERC") : 0;
        const Currency n = money(net.toDouble());
        const Currency t = perc > 0 ? money(n.toDouble() * perc / 100.0) : Currency();
        setCalc(ds, "atax_perc", perc);
        setCalc(ds, "atax_amount", t.toDouble());
        setCalc(ds, "atotal_amount", (n + t).toDouble());
    }
}

// Needs nothing but the row itself, so a post-dated voucher can be loaded by loadKept without
// gathering figures first.
void TFinRptModuleData::cdsPDHeadCalcFields(DataSet &ds) {
    setCalc(ds, "numtowords", AmountInWords(str(ds, "CURRENCY_CODE").trimmed(), dbl(ds, "FC_AMOUNT")));
}

void TFinRptModuleData::TranHeadVchLPipelineTraversal(ReportPipeline &p) {
    // Set again for each header row and in both directions, since a region hidden for one voucher
    // would otherwise stay hidden for the next one that has a discount.
    SetReportComponentVisible(QStringLiteral("DiscountRegion"),
                              p.value(QStringLiteral("DISC_FC_AMOUNT")).toDouble() > 0, &AcVchReport);
}

void TFinRptModuleData::TranDetVchLPipelineTraversal(ReportPipeline &) {
    // The page count is known in the second pass; the first pass lays out as if every page were the last.
    const bool last = AcVchReport.absolutePageNo() >= AcVchReport.absolutePageCount();
    // One of the two footers shows and the other doesn't: of three pages, the first two carry
    // FooterRegion and the third FooterRegionLastPage.
    SetReportComponentVisible(QStringLiteral("FooterRegion"), !last, &AcVchReport);
    SetReportComponentVisible(QStringLiteral("FooterRegionLastPage"), last, &AcVchReport);
}

// Reads for the code and number held by the module, so both have to be set before the call. The
// text is kept until the next call or until loadKept clears it.
void TFinRptModuleData::GetAgainstVch() {
    againstVch_ = ReadAgainstVoucherText(VchTranCode, VchNo, CurrentFinYrCode);
}

bool TFinRptModuleData::loadKept(DataChain &head, std::initializer_list<DataSet *> details, int tranCode,
                                 int vchNo) {
    // Serves a header chain whose statement takes the three VCH_ parameters, such as PDHead or
    // PJHead. The details are opened in the order of the list, so one that is master to another
    // has to come first: cdsPJDet before cdsPJParty. The against-voucher text is cleared so that
    // one read for an earlier voucher isn't printed on this one. False means that there is no such
    // voucher.
    EnsureCurrencyList();
    for (DataSet *d : details) d->Close();
    head.cds.SetParam(QStringLiteral("VCH_TRAN_CODE"), tranCode);
    head.cds.SetParam(QStringLiteral("VCH_NO"), vchNo);
    head.cds.SetParam(QStringLiteral("VCH_FIN_YR"), CurrentFinYrCode);
    reopen(head);
    for (DataSet *d : details) openDetail(*d);
    againstVch_.clear();
    return !head.cds.IsEmpty();
}

// The company and year pipelines are made on first use because they wrap datasets of LoginDataMod,
// and without that module the report goes without them. The module owns them and the report gets
// plain pointers, so a report bound here must not be printed after the module is gone.
void TFinRptModuleData::bindCommonPipelines(Report &report) {
    if (LoginDataMod) {
        if (!compPipeline_)
            compPipeline_ =
                std::make_unique<DataSetPipeline>(QStringLiteral("CompPipeline"), LoginDataMod->cdsCompany);
        if (!finYearPipeline_)
            finYearPipeline_ =
                std::make_unique<DataSetPipeline>(QStringLiteral("FinYearPipeline"), LoginDataMod->cdsFinYr);
        report.bindPipeline(compPipeline_.get());
        report.bindPipeline(finYearPipeline_.get());
    }
    if (!signatoriesPipeline_)
        signatoriesPipeline_ =
            std::make_unique<DataSetPipeline>(QStringLiteral("SignatoriesPipeline"), SignatoriesDataSet());
    report.bindPipeline(signatoriesPipeline_.get());
    report.bindPipeline(&BranchPipeline);
    if (!Branch.cds.Active())
        Branch.Reopen();
}

// The order counts. Pipelines are bound before the template is read, so that its components find
// them. The afterLoad_ hook, if one is set, then sees the template as loaded, and the print
// options come last, so they overrule the visibility that the template or the hook gave these
// components. VchRtmName must already hold a path.
void TFinRptModuleData::loadVoucherLayout(Report &ppRpt) {
    bindCommonPipelines(ppRpt);
    ppRpt.load(VchRtmName);
    if (afterLoad_)
        afterLoad_(ppRpt);
    SetReportComponentVisible(QStringLiteral("FinYr"), PrintFinYr, &ppRpt);
    SetReportComponentVisible(QStringLiteral("PrintDate"), PrintDateTime, &ppRpt);
    SetReportComponentVisible(QStringLiteral("PageNo"), PrintPageNo, &ppRpt);
    for (const char *n : {"CompanyName", "Address1", "Address2", "Address3", "CompanyLogo"})
        SetReportComponentVisible(QString::fromLatin1(n), PrintCompDet, &ppRpt);
    SetReportComponentVisible(QStringLiteral("AddlNarr"), PrintAddlNarr, &ppRpt);
    for (const char *n : {"NarrationH1", "NarrationH2", "NarrationD1"})
        SetReportComponentVisible(QString::fromLatin1(n), PrintNarr, &ppRpt);
}

// ---- party list
// --------------------------------------------------------------------------------------------

void TFinRptModuleData::cdsPartyListCalcFields(DataSet &ds) {
    // "Block 5", "" and "Building 2" become "Block 5, Building 2": an empty line brings no comma.
    QString address = str(ds, "ADDRESS1").trimmed();
    for (const char *f : {"ADDRESS2", "ADDRESS3"})
        if (!str(ds, f).isEmpty())
            address += QStringLiteral(", ") + str(ds, f).trimmed();
    setCalc(ds, "address", address);
}

// ---- balance services
// --------------------------------------------------------------------------------------

Currency TFinRptModuleData::GetOpeningBalance(const QString &AcCode, const QDate &AsOnDate,
                                              QString &BalDrCr) {
    // This form returns the amount without its sign and names the side apart: -250 comes back as
    // 250 with "C", and zero counts as "D". The two forms below return the signed balance and also
    // split it into debit and credit.
    const Currency b = OpeningBalanceInYear(ActiveFinYear(), AcCode, AsOnDate);
    BalDrCr = b >= Currency() ? QStringLiteral("D") : QStringLiteral("C");
    return b >= Currency() ? b : -b;
}

Currency TFinRptModuleData::GetOpeningBalance(const QString &AcCode, const QDate &AsOnDate,
                                              Currency &Debittotal, Currency &Credittotal) {
    // The year follows from the date here and not from the open year, so a date in another year is
    // answered from that year's opening.
    const Currency b = BookBalanceBefore(AcCode, AsOnDate);
    SplitOpening(b, Debittotal, Credittotal);
    return b;
}

// Adds the session's base decimals to the plain read, which itself knows nothing of the session.
Currency BookBalanceBefore(const QString &AcCode, const QDate &AsOnDate) {
    return ReadBookBalanceBefore(AcCode, AsOnDate, ActiveBaseDecimals());
}

Currency TFinRptModuleData::GetOpeningBalance(const QString &AcCode, const QString &DeptCode,
                                              const QString &JobNo, const QString &BranchCode,
                                              const QDate &AsOnDate, Currency &Debittotal,
                                              Currency &Credittotal) {
    // The form that can narrow the balance to a department, job or branch. It asks the balance
    // core, so it shouldn't be swapped for the forms above, which read the books by a query of
    // their own.
    const Currency b = CoreOpeningBalance(ActiveFinYear(), AcCode, {DeptCode, JobNo, BranchCode}, AsOnDate);
    SplitOpening(b, Debittotal, Credittotal);
    return b;
}

Currency TFinRptModuleData::GetCurrentBalance(const QString &AcCode) {
    // Checked here as in taxOf, so a missing module gives a message and not a crash. loadTypeA
    // comes through here for each voucher it finds.
    if (!dmAccounts)
        throw MolvoError(QStringLiteral("The accounts data module has not been created."));
    return dmAccounts->GetCurrentBalance(AcCode);
}

double TFinRptModuleData::GetBudgetAmount(const QString &Accode, const QString &JobNo) {
    return ReadBudgetAmount(Accode, JobNo);
}

PartyAddress TFinRptModuleData::GetPartyAddress(const QString &AcCode) {
    return ReadPartyAddress(AcCode);
}

// ---- ledger
// ---------------------------------------------------------------------------------------------------

void TFinRptModuleData::ResetLedgerData() {
    // The detail is cut loose first, so it doesn't follow cdsLedgMas while that is closed and
    // built anew. The three datasets then start empty, and rows can be added at once.
    cdsLedgerDet.SetMasterSource(nullptr);
    for (DataSet *d : {&cdsLedgMas, &cdsLedgSumm, &SelectedList}) {
        d->Close();
        d->CreateDataSet();
    }
    // Without an index the rows keep the order in which they are added; FinishLedgerData switches
    // the sorting on when they are all in.
    cdsLedgMas.SetIndexName(QString());
    ledgerTotals_.clear();
}

void TFinRptModuleData::FinishLedgerData() {
    // The totals have to be in place before First() makes a ledger row current below, because
    // cdsLedgMasCalcFields copies them from here into the rows.
    ledgerTotals_.clear();
    for (cdsLedgSumm.First(); !cdsLedgSumm.Eof(); cdsLedgSumm.Next())
        ledgerTotals_.insert(str(cdsLedgSumm, "Ac_Code"),
                             {cdsLedgSumm.FieldByName(QStringLiteral("CurrDr")).AsCurrency(),
                              cdsLedgSumm.FieldByName(QStringLiteral("CurrCr")).AsCurrency()});
    // The rows print in the order of idxVchDate: account, date, code, number, serial.
    if (cdsLedgMas.IndexDefs().isEmpty())
        cdsLedgMas.AddIndex(QStringLiteral("idxVchDate"),
                            QStringLiteral("AC_CODE;VOUCHER_DATE;TRAN_CODE;VOUCHER_NO;SERIAL_NO"));
    // Naming the index is what sorts the rows; its definition is added only if there is none yet,
    // so a second ledger uses the one from the first.
    cdsLedgMas.SetIndexName(QStringLiteral("idxVchDate"));
    cdsLedgMas.First();
    // The connection is found before the dataset is tied to the ledger rows, and it is opened
    // last, when the current row can already supply its TRAN_CODE and TRAN_NO.
    if (!cdsLedgerDet.Active())
        LedgerDet.ResolveConnection();
    cdsLedgerDet.SetMasterSource(&dsLedgMas);
    cdsLedgerDet.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    if (!cdsLedgerDet.Active())
        cdsLedgerDet.Open();
}

void TFinRptModuleData::CloseLedgerData() {
    // Cuts the detail loose before its master closes. The landscape rows and pipelines are emptied
    // as well, so a later ledger can't print rows left from this one.
    cdsLedgerDet.SetMasterSource(nullptr);
    for (DataSet *d : {&cdsLedgerDet, &cdsLedgMas, &cdsLedgSumm, &SelectedList}) d->Close();
    ledgerTotals_.clear();
    for (MemoryPipeline *p : {&LedgMasPipeline, &LedgDetPipeline, &LedgerSummaryPipeline}) p->clear();
    landscapeDetails_.clear();
}

// A narration of "Rent" with cheque 123 becomes "Rent Chq#: 123 Dated: ... Bank: ..."; a row
// without a cheque number keeps its narration alone. An account that has no row in the period
// totals leaves CurrDr and CurrCr unset.
void TFinRptModuleData::cdsLedgMasCalcFields(DataSet &ds) {
    QString desc = str(ds, "Narration");
    const QString cheque = str(ds, "Cheque_No");
    if (!cheque.isEmpty())
        desc += QStringLiteral(" Chq#: ") + cheque + QStringLiteral(" Dated: ") +
                ds.FieldByName(QStringLiteral("Cheque_Date")).AsDate().toString(QtShortDateFormat()) +
                QStringLiteral(" Bank: ") + str(ds, "Bank");
    setCalc(ds, "desc", desc);
    const auto t = ledgerTotals_.constFind(str(ds, "Ac_Code"));
    if (t != ledgerTotals_.cend()) {
        ds.FieldByName(QStringLiteral("CurrDr")).SetAsCurrency(t->first);
        ds.FieldByName(QStringLiteral("CurrCr")).SetAsCurrency(t->second);
    }
}

namespace {
// Millimetres from the left of LedgerReport1's detail band: after the credit and after the debit column.
constexpr double kLedgerDrLabelLeft = 194, kLedgerCrLabelLeft = 171;
}  // namespace

// Called for each row with the same components, so each property is set both ways: a font made
// bold for one row would otherwise stay bold for the rows after it.
void TFinRptModuleData::LedgerReport1DetailBandBeforePrint(ReportBand &) {
    const DataSet &m = cdsLedgMas;
    const int code = m.FieldByName(QStringLiteral("Tran_Code")).AsInteger();
    const bool summaryRow = code == 0 || code == 99;
    const bool closing = str(m, "Narration").trimmed() == QLatin1String("Closing Balance");
    // The closing amount stands on the side opposite the balance; the label names the balance's side.
    const Currency dc = m.FieldByName(QStringLiteral("Debit")).AsCurrency() -
                        m.FieldByName(QStringLiteral("Credit")).AsCurrency();
    // "Dr" follows the credit column, "Cr" the debit column: beside the amount it qualifies.
    for (ReportComponent *c : LedgerReport1.findByName(QStringLiteral("ppLblDrCr"))) {
        c->visible = closing;
        // A closing row with credit 300 gives dc = -300, so the label reads "Dr" and moves to 194;
        // with debit 300 it reads "Cr" at 171. Text and position use the same test and have to be
        // changed together.
        c->text = dc < Currency() ? QStringLiteral("Dr") : QStringLiteral("Cr");
        c->rect.moveLeft(dc < Currency() ? kLedgerDrLabelLeft : kLedgerCrLabelLeft);
    }
    // findByName returns a list, so a layout that lacks the component, or has it more than once,
    // needs no special case.
    for (ReportComponent *c : LedgerReport1.findByName(QStringLiteral("LedgerDesc"))) {
        c->font.bold = c->font.italic = summaryRow;
        c->alignment = (summaryRow ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
    }
    for (const char *n : {"LedgerDebit", "LedgerCredit"})
        for (ReportComponent *c : LedgerReport1.findByName(QString::fromLatin1(n))) c->font.bold = summaryRow;
}

// Blanks this text on the rows that the detail band treats as summary rows. The codes 0 and 99 are
// tested in both places, so a change to one belongs in the other.
void TFinRptModuleData::LedgerReport1DBText3GetText(ReportComponent &, QString &text) {
    const int code = cdsLedgMas.FieldByName(QStringLiteral("Tran_Code")).AsInteger();
    if (code == 0 || code == 99)
        text.clear();
}
