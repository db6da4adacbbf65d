/*
 * Prints vouchers and party lists through the reports and datasets of one shared module. A voucher
 * print loads its data, stops with a message if there is none, checks the template, and then loads
 * the layout, sets its formats and sends it to the chosen device. PrintByKind picks the route from
 * VchType; the three routes differ in where the data comes from and in whether a mail recipient is
 * passed on. afterLoad_ carries layout adjustments from one step to a later one, so each route
 * sets or clears it before printing.
 */
#include "reports/finance/FinRptDataModule.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/report/ReportDevices.h"
#include "reports/finance/rules/FinRptData.h"
#include "reports/finance/rules/FinSession.h"
#include "reports/templates/ShippedTemplates.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"

#include <QDir>
#include <QFileInfo>

TdmFinRpt *dmFinRpt = nullptr;

namespace {

// Codes whose vouchers mail to the header's party; the others mail to the first line's party.
const QList<int> kHeaderPartyDocs = {1, 2, 10, 11, 13, 14, 15, 17, 21, 22};

QString str(const DataSet &ds, const char *name) {
    return ds.FieldByName(QString::fromLatin1(name)).AsString();
}

double dbl(const DataSet &ds, const char *name) {
    return ds.FieldByName(QString::fromLatin1(name)).AsFloat();
}

}  // namespace

TdmFinRpt::TdmFinRpt(QObject *parent) : QObject(parent) {
    // The first instance becomes the global one; a later instance leaves it alone, and the
    // destructor clears the pointer only for the instance it points to.
    if (!dmFinRpt)
        dmFinRpt = this;
}

TdmFinRpt::~TdmFinRpt() {
    if (dmFinRpt == this)
        dmFinRpt = nullptr;
}

void TdmFinRpt::InstallShippedTemplates() {
    // Runs once per folder: a change of ReportsFolder makes the names differ and allows another
    // installation.
    if (ReportsFolder.isEmpty() || installedFor_ == ReportsFolder)
        return;
    // Recorded before the attempt, so a folder that cannot be written is not tried again at each
    // print.
    installedFor_ = ReportsFolder;
    try {
        InstallMissingTemplates(ReportsFolder);
    } catch (const std::exception &e) {
        // A read-only share still prints with the templates it has; the cause goes to the error log.
        AppendErrorLog(QString::fromUtf8(e.what()));
    }
}

void TdmFinRpt::checkTemplate() {
    // A shipped template the folder lacks is put there first, so a fresh share prints at once.
    if (!VchRtmName.isEmpty() && !QFileInfo::exists(VchRtmName))
        InstallShippedTemplates();
    // Checked again after the installation, because that may have failed or may not include this
    // template. An empty name ends here too.
    if (VchRtmName.isEmpty() || !FileIsPresent(VchRtmName))
        throw EFinRptError(ReportTemplateMissingMessage);
}

// Prints a voucher with its mail recipient. Returns false when the voucher has no header record,
// before the template is checked.
bool TdmFinRpt::PrintVoucher_TypeA(int Trancode, int VchNo_) {
    loadTypeA(Trancode, VchNo_);
    GetAgainstVch();
    if (cdsTranHeadVchL.IsEmpty()) {
        ShowNoRecordsFound();
        return false;
    }
    checkTemplate();
    QString email, contact;
    // Code 10 is in the list, so the header's address is used; code 3 is not, so the first detail
    // line supplies it. Without detail lines both texts stay empty.
    if (kHeaderPartyDocs.contains(Trancode)) {
        email = str(cdsTranHeadVchL, "EMAIL");
        contact = str(cdsTranHeadVchL, "CONTACT_PERSON");
    } else if (!cdsTranDetVchL.IsEmpty()) {
        cdsTranDetVchL.First();
        email = str(cdsTranDetVchL, "EMAIL");
        contact = str(cdsTranDetVchL, "CONTACT_PERSON");
    }
    const QString currency = str(cdsTranHeadVchL, "CURRENCY_CODE").trimmed();
    const QString allocCurrency = figures_.samountCurrency;
    // The callback is kept in a member and outlives this call, so the two currency codes are
    // captured by value. The header dataset is read when the callback runs and must still hold
    // this voucher.
    afterLoad_ = [this, currency, allocCurrency](Report &r) {
        FormatReportAmounts(currency.isEmpty() ? ActiveBaseCurrency() : currency, &r);
        // Allocated amounts in another currency take that currency's decimals.
        if (!allocCurrency.isEmpty())
            FormatReportAmounts(allocCurrency, &r);
        SetReportComponentVisible(QStringLiteral("PostedImage"),
                                  str(cdsTranHeadVchL, "VERIFIED") == QLatin1String("Y"), &r);
        // The header is read, not walked, by most layouts: its traversal rule is applied here as well.
        SetReportComponentVisible(QStringLiteral("DiscountRegion"),
                                  dbl(cdsTranHeadVchL, "DISC_FC_AMOUNT") > 0, &r);
        // A layout with a last-page footer needs two passes, since the last page is not known
        // until the pages have been counted. A layout that already asks for two passes keeps them.
        r.twoPass = r.twoPass || !r.findByName(QStringLiteral("FooterRegionLastPage")).empty();
    };
    PrintVoucher(AcVchReport, currency, email.trimmed(), contact.trimmed());
    return true;
}

// Shared by types B and C: loads the header and details, then prints without a recipient.
bool TdmFinRpt::printKept(DataChain &head, std::initializer_list<DataSet *> details, Report &report,
                          int tranCode, int vchNo) {
    if (!loadKept(head, details, tranCode, vchNo)) {
        ShowNoRecordsFound();
        return false;
    }
    checkTemplate();
    // Clears the callback of an earlier type A print, which would otherwise read that voucher's
    // datasets for this report.
    afterLoad_ = nullptr;
    PrintVoucher(report, str(head.cds, "CURRENCY_CODE").trimmed(), QString(), QString());
    return true;
}

bool TdmFinRpt::PrintVoucher_TypeB(int Trancode, int VchNo_) {
    return printKept(PDHead, {&cdsPDDet}, PDCVchReport, Trancode, VchNo_);
}

// Prints from the datasets of the open recurring-voucher screen when they hold the requested
// number, and otherwise from the saved voucher.
bool TdmFinRpt::PrintVoucher_TypeC(int Trancode, int VchNo_) {
    // The template the recurring-voucher screen holds (with what it has not saved yet), on that number.
    DataSet *loaded = dmAccounts ? &dmAccounts->cdsPJHdrTrans : nullptr;
    // The tests run in this order because the number can be read only from an existing, active
    // dataset with a record.
    if (loaded && loaded->Active() && !loaded->IsEmpty() &&
        loaded->FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger() == VchNo_) {
        // The wrappers around the live datasets are created on first use and kept for later
        // prints.
        if (!loadedPJHead_) {
            loadedPJHead_ = std::make_unique<DataSetPipeline>(PJHeadVchPipeline.name(), *loaded);
            loadedPJDet_ =
                std::make_unique<DataSetPipeline>(PJDetVchPipeline.name(), dmAccounts->cdsPJDetTrans);
            loadedPJParty_ =
                std::make_unique<DataSetPipeline>(PJPartyPipeline.name(), dmAccounts->cdsPJParty);
        }
        // The named pipelines stay the same and just their targets change, so one layout serves
        // both live and saved data.
        PJHeadVchPipeline.setTarget(loadedPJHead_.get());
        PJDetVchPipeline.setTarget(loadedPJDet_.get());
        // The party has its own test, as its live dataset can be closed while the header is open;
        // the saved party is used then.
        PJPartyPipeline.setTarget(dmAccounts->cdsPJParty.Active() ? loadedPJParty_.get() : &savedPJParty_);
        EnsureCurrencyList();
        againstVch_.clear();
        checkTemplate();
        afterLoad_ = nullptr;
        PrintVoucher(PJVVchReport, str(*loaded, "CURRENCY_CODE").trimmed(), QString(), QString());
        return true;
    }
    // An earlier call may have pointed the pipelines at the live datasets, so they are set back
    // before the saved voucher is loaded.
    PJHeadVchPipeline.setTarget(&savedPJHead_);
    PJDetVchPipeline.setTarget(&savedPJDet_);
    PJPartyPipeline.setTarget(&savedPJParty_);
    return printKept(PJHead, {&cdsPJDet, &cdsPJParty}, PJVVchReport, Trancode, VchNo_);
}

bool TdmFinRpt::PrintByKind() {
    if (VchType == QLatin1String("A"))
        return PrintVoucher_TypeA(VchTranCode, VchNo);
    if (VchType == QLatin1String("B"))
        return PrintVoucher_TypeB(VchTranCode, VchNo);
    if (VchType == QLatin1String("C"))
        return PrintVoucher_TypeC(VchTranCode, VchNo);
    // Any other VchType prints nothing, and the caller learns it from the result.
    return false;
}

// Formats and texts are set on the components of the loaded layout, so the layout must be loaded
// first. An empty currency code falls back to the base currency.
void TdmFinRpt::PrintVoucher(Report &ppRpt, const QString &CurrCode, const QString &ToEmailAddr,
                             const QString &ToName) {
    loadVoucherLayout(ppRpt);
    SetReportAmountFormatByName(QStringLiteral("Amount"),
                                CurrCode.isEmpty() ? ActiveBaseCurrency() : CurrCode, &ppRpt);
    // The text is blanked for types other than A, because againstVch_ may still hold that of an
    // earlier voucher.
    SetReportText(QStringLiteral("AgainstVoucher"), VchType == QLatin1String("A") ? againstVch_ : QString(),
                  &ppRpt);
    outputVoucher(ppRpt, true, ToEmailAddr, ToName);
}

// The short form: no callback, no currency format, no recipient, and the output goes the plain
// printout way.
void TdmFinRpt::PrintVoucher(Report &ppRpt) {
    afterLoad_ = nullptr;
    loadVoucherLayout(ppRpt);
    outputVoucher(ppRpt, false, QString(), QString());
}

// Sets the device and file name, outputs the report and returns the path for a file device, or an
// empty text for any other.
QString SendVoucherReport(Report &report, const TVoucherSend &send) {
    const QString base = QDir(UserDocumentsFolder).filePath(report.name);
    // Without a choice the report keeps the device and file name it already has.
    if (send.sendOutput) {
        const ReportDevice device = DeviceOfChoice(*send.sendOutput);
        report.deviceType = device;
        if (!isFileDevice(device)) {
            report.textFileName = base;
            if (device == ReportDevice::Printer)
                report.showPrintDialog = send.showPrintDialog;
        } else {
            // Files carry the extension of what they hold, so their viewers open them without asking.
            report.textFileName =
                base + (device == ReportDevice::Pdf ? QStringLiteral(".PDF") : deviceFileExtension(device));
            report.showPrintDialog = false;
        }
    }
    report.documentName = send.documentName;
    // The printer asks for its dialog as this voucher chose (a range asks once, not for each); the session's
    // choice comes back after.
    struct SessionDialog {
        bool kept = ReportShowPrintDialog;
        // Restores the session's setting when the function is left, even if the output throws.
        ~SessionDialog() { ReportShowPrintDialog = kept; }
    } sessionDialog;
    if (report.deviceType == ReportDevice::Printer)
        ReportShowPrintDialog = send.showPrintDialog;
    if (send.withMail)
        OutputReport(&report, {.title = send.documentName,
                               .singlePage = true,
                               .mailTo = send.toEmail,
                               .mailContact = send.toName});
    else
        OutputReport(&report, {.form = TReportOutput::Form::Printout, .singlePage = true});
    const QString written = isFileDevice(report.deviceType) ? report.textFileName : QString();
    // The file is opened only if it is really there, but the path is returned either way.
    if (!written.isEmpty() && QFileInfo::exists(written))
        OpenSavedFile(written);
    return written;
}

void TdmFinRpt::outputVoucher(Report &report, bool withMail, const QString &toEmailAddr,
                              const QString &toName) {
    TVoucherSend send;
    send.sendOutput = SendOutput;
    send.documentName = tranName_;
    send.withMail = withMail;
    send.showPrintDialog = showPrintDialog_;
    send.toEmail = toEmailAddr;
    send.toName = toName;
    lastOutputFile_ = SendVoucherReport(report, send);
}

// Lists debtors for DrCr 0, creditors for 1 and both for any other value; LOParty 0 or 1 narrows
// the list by location. DrCr 1 with LOParty 0 gives the title "CREDITORS LIST(Local)". The title
// is returned, or an empty text when no party is found.
QString TdmFinRpt::GeneratePartyList(int DrCr, int LOParty, int rptType) {
    const QString types = DrCr == 0   ? QStringLiteral("('R')")
                          : DrCr == 1 ? QStringLiteral("('P')")
                                      : QStringLiteral("('P', 'R')");
    QString title = DrCr == 0   ? QStringLiteral("DEBTORS LIST")
                    : DrCr == 1 ? QStringLiteral("CREDITORS LIST")
                                : QStringLiteral("DEBTORS/CREDITORS LIST");
    const bool byLocation = LOParty == 0 || LOParty == 1;
    if (byLocation)
        title += LOParty == 0 ? QStringLiteral("(Local)") : QStringLiteral("(Overseas)");
    cdsPartyList.Close();
    // The query is told whether to filter by location, and the parameter is set under the same
    // condition. Closing comes before the new SQL, and reopening after the parameter.
    PartyList.sds.SetSQL(FinRptSql::PartyList(types, byLocation));
    if (byLocation)
        cdsPartyList.SetParam(QStringLiteral("LOCAL_OVERSEAS"),
                              LOParty == 0 ? QStringLiteral("L") : QStringLiteral("O"));
    PartyList.Reopen();
    if (cdsPartyList.IsEmpty()) {
        ShowNoRecordsFound();
        return {};
    }
    Report &report = rptType == 1 ? PartyListReport : rptPartyList;
    OutputReport(&report, {.title = title, .singlePage = true});
    return title;
}
