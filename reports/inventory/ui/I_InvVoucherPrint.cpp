/*
 * Prints inventory documents such as quotations, orders and invoices from template files. One
 * VoucherReports object, shared by the functions here, owns a report per document layout and the
 * pipelines over the module's datasets. A print request enters through the OutputVoucher hook,
 * finds its report by name, binds it, loads the chosen template, sets the optional parts and hands
 * the result to SendVoucherReport. Binding comes before loading, and it also marks the report
 * whose footers the traversal handlers switch, so the report to be printed has to be the one bound
 * last.
 */
#include "reports/inventory/ui/I_InvVoucherPrint.h"

#include "platform/report/DataSetPipeline.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "reports/templates/ShippedTemplates.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/ReportHelpers.h"

#include <QFileInfo>

#include <map>
#include <memory>
#include <vector>

namespace {

// Used by two tables with different meanings: in kPipelines the second text is a pipeline's name,
// in kFooterLines it is the name of a footer region. In both, the first is a dataset's name
// without its first three characters.
struct PipelineName {
    const char *chain, *pipeline;
};
// The pipelines' names as the template files spell them, by the dataset they read.
const PipelineName kPipelines[] = {
    {"QuoteMasVch", "QuoteMasVchPipeline"},
    {"QuoteDetVch", "QuoteDetVchPipeline"},
    {"QuoteAccVch", "QuoteAccVchPipeline"},
    {"fdqQuoteTax", "QuoteTaxPipeline"},
    {"DOMasVch", "DOmasVchpipeline"},
    {"DODetVch", "DODetVchPipeLine"},
    {"DoAccVch", "DOAccVchPipeline"},
    {"fdqDOTax", "DOTaxPipeline"},
    {"InvMasVch", "InvMasVchPipeline"},
    {"InvDetVch", "InvDetVchPipeline"},
    {"InvAccVch", "InvAccVchPipeline"},
    {"fdqInvTax", "InvTaxPipeline"},
    {"SRmasVch", "SRmasVchPipeline"},
    {"SRdetVch", "SRdetVchPipeline"},
    {"SRAccVch", "SRAccVchPipeline"},
    {"POmasvch", "POmasvchPipeline"},
    {"POdetvch", "POdetvchPipeline"},
    {"POAccvch", "POAccvchPipeline"},
    {"PRmasVch", "PRmasVchPipeline"},
    {"PRdetVch", "PRdetVchPipeline"},
    {"PRAccVch", "PRAccVchPipeline"},
    {"PchmasVch", "PchmasVchPipeline"},
    {"PchdetVch", "PchdetVchPipeline"},
    {"PchAccVch", "PchAccVchPipeline"},
    {"TrMasVch", "TrMasVchPipeline"},
    {"TrDetVch", "TrDetVchPipeline"},
    {"AdjMasVch", "ADjMasVchPipeline"},
    {"AdjDetVch", "ADjDetVchPipeline"},
    {"GRVMasVch", "GRVMasVchPipeline"},
    {"GRVDetVch", "GRVDetVchPipeline"},
    {"GRRMasVch", "GRRMasVchPipeline"},
    {"GRRDetVch", "GRRDetVchPipeline"},
    {"DORMasVch", "DORVchMasPipeline"},
    {"DORDetVch", "DORDetVchPipeline"},
    {"CostMas", "plCostMas"},
    {"CostDet", "plCostDet"},
    {"CostItems", "plCostItems"},
    {"I_AddlNarr", "plI_AddlNarr"},
    {"JobDept", "plJobDept"},
    {"fdqProdImage", "ProdImagePipeline"},
};

// Lines whose product picture prints beside them.
const char *const kPictureLines[] = {"QuoteDetVch", "DODetVch", "InvDetVch", "POdetvch"};

// Line (and charge) datasets whose moves choose between the running and the closing footer.
const PipelineName kFooterLines[] = {
    {"SRdetVch", "SRFooterRegion"},  {"SRAccVch", "SRFooterRegion"},   {"PRdetVch", "PRFooterRegion"},
    {"PRAccVch", "PRFooterRegion"},  {"PchdetVch", "PCHFooterRegion"}, {"PchAccVch", "PCHFooterRegion"},
    {"TrDetVch", "STFFooterRegion"}, {"AdjDetVch", "ADJFooterRegion"},
};

// The handlers set in bind capture this object and raw pipeline pointers, so it has to stay at one
// address for as long as a report may traverse them; the static in reports() sees to that.
class VoucherReports {
public:
    VoucherReports() {
        for (const char *n : {"QUOVchReport", "DOVchReport", "INVVchReport", "SRVchReport", "POVchReport",
                              "PRVchReport", "PCHVchReport", "STFVchReport", "ADJVchReport", "GRVVchReport",
                              "GRRVchReport", "DORVchReport", "PchCosVchReport"}) {
            auto r = std::make_unique<Report>();
            r->name = QString::fromLatin1(n);
            reports_[r->name] = std::move(r);
        }
    }

    // Gives a borrowed pointer, null for an unknown name. Entries are added in the constructor
    // alone, so a pointer stays valid until the program ends.
    Report *report(const QString &name) {
        const auto it = reports_.find(name);
        return it == reports_.end() ? nullptr : it->second.get();
    }

    // The pipelines over the module's datasets, made once for the module they read.
    void bind(TI_RptDataModule &m, Report &report) {
        if (boundTo_ != &m) {
            pipelines_.clear();
            boundTo_ = &m;
            QHash<QString, DataChain *> chains;
            // The key drops the first three characters of the dataset's name, so a dataset called
            // cdsInvMasVch is found as InvMasVch, the spelling in the first column of kPipelines.
            for (DataChain *c : m.DocumentChains()) chains[c->cds.Name().mid(3)] = c;
            for (const PipelineName &p : kPipelines) {
                DataChain *c = chains.value(QString::fromLatin1(p.chain));
                if (!c)
                    continue;
                auto pl = std::make_unique<DataSetPipeline>(QString::fromLatin1(p.pipeline), c->cds);
                pipelineOf_[QString::fromLatin1(p.chain)] = pl.get();
                pipelines_.push_back(std::move(pl));
            }
            // A pipeline has one onTraversal handler, so a dataset should stand in kPictureLines
            // or in kFooterLines but not in both: the footer loop, which runs later, would replace
            // the picture's handler.
            for (const char *line : kPictureLines)
                if (DataSetPipeline *pl = pipelineOf_.value(QString::fromLatin1(line)))
                    pl->onTraversal = [&m, pl](ReportPipeline &) {
                        m.LoadProductImage(pl->dataSet().FieldByName(QStringLiteral("PRODKEY")).Value());
                    };
            for (const PipelineName &f : kFooterLines)
                if (DataSetPipeline *pl = pipelineOf_.value(QString::fromLatin1(f.chain))) {
                    const QString region = QString::fromLatin1(f.pipeline);
                    pl->onTraversal = [this, region](ReportPipeline &) {
                        if (!current_)
                            return;
                        // On page 2 of 3 the running region shows and the one ending in LastPage
                        // is hidden; on page 3 of 3 it is the other way round. This needs the
                        // total page count to be known while the lines are traversed.
                        const bool running = current_->absolutePageNo() != current_->absolutePageCount();
                        SetReportComponentVisible(region, running, current_);
                        SetReportComponentVisible(region + QStringLiteral("LastPage"), !running, current_);
                    };
                }
            company_.reset();
        }
        // Tried on each call, because LoginDataMod may not have existed when the module's
        // pipelines were made.
        if (!company_ && LoginDataMod)
            company_ = std::make_unique<DataSetPipeline>(QStringLiteral("CompanyPipeline"),
                                                         LoginDataMod->cdsCompany);
        if (company_)
            report.bindPipeline(company_.get());
        for (const auto &p : pipelines_) report.bindPipeline(p.get());
        current_ = &report;
    }

private:
    std::map<QString, std::unique_ptr<Report>> reports_;
    std::vector<std::unique_ptr<DataSetPipeline>> pipelines_;
    QHash<QString, DataSetPipeline *> pipelineOf_;
    std::unique_ptr<DataSetPipeline> company_;
    const TI_RptDataModule *boundTo_ = nullptr;
    Report *current_ = nullptr;
};

VoucherReports &reports() {
    static VoucherReports r;
    return r;
}

// PrintVoucherReport: the template loaded, the print options applied, the output by SendOutput.
void printVoucherReport(TI_RptDataModule &m, const TIvVoucherOutput &out) {
    Report *report = reports().report(out.report);
    if (!report)
        throw MolvoError(QStringLiteral("Unknown document layout: ") + out.report);
    reports().bind(m, *report);
    report->load(m.VchRtmName);
    report->documentName = out.title;
    SetReportComponentVisible(QStringLiteral("FinYr"), m.PrintFinYr, report);
    SetReportComponentVisible(QStringLiteral("PrintDate"), m.PrintDateTime, report);
    SetReportComponentVisible(QStringLiteral("PageNo"), m.PrintPageNo, report);
    for (const char *n : {"CompanyName", "Address1", "Address2", "Address3", "CompanyLogo"})
        SetReportComponentVisible(QString::fromLatin1(n), m.PrintCompDet, report);
    for (const char *n : {"LocationH", "LocationD"})
        SetReportComponentVisible(QString::fromLatin1(n), m.PrintLocation, report);
    FormatReportQuantities(out.currency, true, report);
    TVoucherSend send;
    send.sendOutput = m.SendOutput;
    send.documentName = out.title;
    send.withMail = true;
    send.showPrintDialog = m.ShowPrintDialog;
    send.toEmail = out.email;
    send.toName = out.contact;
    SendVoucherReport(*report, send);
}

}  // namespace

// Without I_RptDataModule the report is returned with nothing newly bound. Otherwise the call also
// makes it the report whose footers are switched.
Report *InventoryVoucherReport(const QString &name) {
    Report *r = reports().report(name);
    if (r && I_RptDataModule)
        reports().bind(*I_RptDataModule, *r);
    return r;
}

void EnsureInventoryVoucherOutput() {
    if (!I_RptDataModule)
        throw MolvoError(QStringLiteral("The inventory report data module has not been created."));
    TI_RptDataModule &m = *I_RptDataModule;
    // A hook that is already set stays, so calling this again changes nothing. The handler may
    // hold the module by reference because it is stored in that same module.
    if (!m.OutputVoucher)
        m.OutputVoucher = [&m](const TIvVoucherOutput &out) { printVoucherReport(m, out); };
    // absolutePath() gives the parent folder, so a path ending in Reports/IV yields Reports; with
    // a slash at the end it would yield the IV folder itself.
    if (!m.EnsureTemplates)
        m.EnsureTemplates = [] {
            // The shipped templates go into the folder above the inventory one (its "IV" is theirs).
            if (!IVReportsFolder.isEmpty())
                InstallMissingTemplates(QFileInfo(IVReportsFolder).absolutePath());
        };
}
