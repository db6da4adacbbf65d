/*
 * Turns statement, ageing, outstanding bill and balance list rows into printed, exported or mailed
 * reports. The print methods share one path: empty a memory pipeline, fill it by position, load a
 * layout, bind the two, set texts and amount formats, then send the report out. Texts and formats
 * must come after the load because they address components of the loaded layout. Pipelines and
 * reports belong to the printer and are reused from call to call, some pipelines by two or three
 * reports, so a new print replaces the rows of the last one. LastFile carries the path of the file
 * produced, if any, back to the caller.
 */
#include "reports/finance/StatementPrint.h"

#include "platform/report/ReportDevices.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/Splash.h"
#include "shell/UMPassword.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/TextUtils.h"
#include "shell/uSMTPMailer.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The order of these names is a contract with fillStatementRows, which adds values by position. A
// field added, removed or moved here needs the same change there, or later columns print under the
// wrong name. The layouts and the text handlers look fields up by these names.
QStringList statementFields() {
    return QStringLiteral(
               "AC_CODE TRANTYPE VOUCHER_DATE TRAN_CODE TRAN_NO SERIAL_NO VOUCHER_NO VOUCHER_NO_TEXT "
               "TRAN_ABBREV "
               "AC_NAME REF_DOC_NO DOC_CR_REF CURRENCY_CODE CONV_RATE AMOUNT FC_AMOUNT DR_CR NARRATION "
               "CHEQUE_NO CHEQUE_DATE BANK BILL_AMOUNT baldebit balcredit balance baldr_cr mbaldebit "
               "mbalcredit mbalance mbillamount mbalanceamount AG1 AG2 AG3 AG4 AG5 PARTY_AMOUNT CLOSING "
               "CLOSING_DRCR FOOTER LINE_1")
        .split(QLatin1Char(' '));
}

// The header texts are filled whether or not the logo is wanted; the flag only shows or hides the
// logo component. Must run after the layout is loaded, since it works on the report's components.
void companyTexts(Report &report, bool logo) {
    FillReportCompanyHeader(&report);
    SetReportComponentVisible(QStringLiteral("CompanyLogo"), logo, &report);
}

// Puts a layout from the reports folder into a report object that may still hold the layout of an
// earlier print. Components changed before this call are lost, so captions, visibility and
// handlers are set afterwards.
void loadTemplate(Report &report, const QString &file) {
    // The shipped templates are installed before the load so that the file can be found. Without
    // the finance data module this step is skipped, and the template must already be in the
    // folder.
    if (dmFinRpt)
        dmFinRpt->InstallShippedTemplates();
    report.clear();
    report.load(QDir(ACReportsFolder).filePath(file));
}

// Captions count from 0 and labels from 1, so captions[0] goes to pplblAg1 and captions[4] to
// pplblAg5. Labels beyond the number of captions keep the text of the layout, which is why callers
// set sevenColumns to match the columns they print.
void bucketCaptions(Report &report, const AgeingBuckets &b, const QString &suffix = {}) {
    const QStringList captions = b.captions();
    for (int k = 0; k < captions.size(); ++k)
        SetReportText(QStringLiteral("pplblAg%1").arg(k + 1), captions[k] + suffix, &report);
}

QString asOnText(const QDate &d) {
    return QStringLiteral("As on ") + d.toString(QtShortDateFormat());
}

// Only "R" gives receivables; any other account type is titled as payables.
QString typeSuffix(const QString &acType) {
    return acType == QLatin1String("R") ? QStringLiteral(" - RECEIVABLES") : QStringLiteral(" - PAYABLES");
}

// Adds one open item in the order of openItemFields. The detailed, department and salesman ageing
// all fill their pipelines through here, so a change of columns reaches the three reports
// together. The seven ages are added even when the report is captioned for five.
void addOpenItemRow(MemoryPipeline &p, const OpenItemRow &r) {
    p.addRow({r.SALESMAN_CODE,
              r.SALESMAN_NAME,
              r.DEPTCODE,
              r.DEPTNAME,
              r.AC_CODE,
              r.AC_NAME,
              r.VOUCHER_DATE.date(),
              r.TRAN_ABBREV,
              r.VOUCHER_NO,
              r.REF_DOC_NO,
              r.DOC_CR_REF,
              r.BAL_AMOUNT,
              r.age[0].toDouble(),
              r.age[1].toDouble(),
              r.age[2].toDouble(),
              r.age[3].toDouble(),
              r.age[4].toDouble(),
              r.age[5].toDouble(),
              r.age[6].toDouble(),
              r.unallocated.toDouble(),
              r.total().toDouble()});
}

// Field names for both plAgeingDet and plDeptAgeing; the order must match the values in
// addOpenItemRow.
QStringList openItemFields() {
    return QStringLiteral(
               "SALESMAN_CODE SALESMAN_NAME DEPTCODE DEPTNAME AC_CODE AC_NAME VOUCHER_DATE "
               "TRAN_ABBREV VOUCHER_NO REF_DOC_NO DOC_CR_REF BAL_AMOUNT age1amt age2amt age3amt "
               "age4amt age5amt age6amt age7amt unallocated total")
        .split(QLatin1Char(' '));
}

// Points the reference column at the document number for refField 0 and at DOC_CR_REF for any
// other value. That includes 2, for which the statement layouts hide the column; here it stays in
// place.
void bindRef(Report &report, const StatementLayoutOptions &lo) {
    for (ReportComponent *c : report.findByName(QStringLiteral("AgdRef")))
        c->field = lo.refField == 0 ? QStringLiteral("REF_DOC_NO") : QStringLiteral("DOC_CR_REF");
}

}  // namespace

// Maps the layout choice to a template file name. A value outside the named layouts falls back to
// the plain statement, so the result is never empty.
QString StatementTemplateFile(int layout) {
    switch (layout) {
        case StatementLayoutOptions::PrePrinted:
            return QStringLiteral("Statement Pre-Printed.rtm");
        case StatementLayoutOptions::MultiCurrency:
            return QStringLiteral("Statement Multi-Currency.rtm");
        case StatementLayoutOptions::Landscape:
            return QStringLiteral("Statement-Landscape.rtm");
        default:
            return QStringLiteral("Statement.rtm");
    }
}

// Each pipeline gets its field names once, here; later prints clear and refill rows only. The
// names are in the order in which the matching print method adds its values.
TStatementPrinter::TStatementPrinter()
    : OsPipeLine_Ex(QStringLiteral("OsPipeLine_Ex"), statementFields()),
      plOsBills(
          QStringLiteral("plOsBills"),
          QStringLiteral("DEPTCODE DEPTNAME VOUCHER_DATE VOUCHER_NO DUE_DATE AC_CODE TRAN_CODE REF_DOC_NO "
                         "AMOUNT BAL_AMOUNT AC_NAME collected_amount")
              .split(QLatin1Char(' '))),
      plAgeingSummaryEx(
          QStringLiteral("plAgeingSummaryEx"),
          QStringLiteral("AC_CODE AC_NAME BAL_AMOUNT DUE_PERIOD1 DUE_PERIOD2 DUE_PERIOD3 DUE_PERIOD4 "
                         "DUE_PERIOD5 DUE_PERIOD6 ABOVE_PERIOD4 ABOVE_PERIOD6")
              .split(QLatin1Char(' '))),
      plAgeingDetailEx(
          QStringLiteral("plAgeingDetailEx"),
          QStringLiteral("AC_CODE AC_NAME CREDIT_TEXT VOUCHER_DATE TRAN_ABBREV VOUCHER_NO REF_DOC_NO "
                         "DAYS_PAST_DUE AMOUNT APPL_AMOUNT APPL_AMOUNT2 BAL_AMOUNT CLIMIT CR_PERIOD "
                         "DUE_PERIOD1 DUE_PERIOD2 DUE_PERIOD3 DUE_PERIOD4 ABOVE_PERIOD4")
              .split(QLatin1Char(' '))),
      plAgeing(QStringLiteral("plAgeing"),
               QStringLiteral("AC_CODE AC_NAME AGE1AMT AGE2AMT AGE3AMT AGE4AMT AGE5AMT "
                              "AGE6AMT AGE7AMT UNALLOCATED TOTAL PDCAMT")
                   .split(QLatin1Char(' '))),
      plAgeingDet(QStringLiteral("plAgeingDet"), openItemFields()),
      plDeptAgeing(QStringLiteral("plDeptAgeing"), openItemFields()),
      plBalanceList(QStringLiteral("plBalanceList"),
                    {QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"), QStringLiteral("BALANCE")}) {
    // Both statement reports read the same pipeline, as do the three ageing summaries below and
    // the department and salesman ageing. Preparing one of a group therefore replaces the rows
    // behind the others, so finish with one report before filling for the next. The print methods
    // bind again after loading a layout.
    for (Report *r : {&OsReport_Ex, &OsGroupReport}) r->bindPipeline(&OsPipeLine_Ex);
    OsBillsRpt.bindPipeline(&plOsBills);
    for (Report *r : {&rptAgeingSummaryEx, &rptAgeingSummaryEx3, &rptAgeingSummaryEx2})
        r->bindPipeline(&plAgeingSummaryEx);
    rptAgeingDetailEx.bindPipeline(&plAgeingDetailEx);
    AGReport.bindPipeline(&plAgeing);
    AGDetailReport.bindPipeline(&plAgeingDet);
    AGDeptReport.bindPipeline(&plDeptAgeing);
    AGSMReport.bindPipeline(&plDeptAgeing);
    rptBalanceList.bindPipeline(&plBalanceList);
}

// Last step for the reports other than the single-account statement, which needs letter and mail
// settings of its own. Expects a report already loaded, bound and captioned. The title names the
// output and savedName the PDF.
void TStatementPrinter::output(Report &report, const QString &title, const QString &savedName,
                               const StatementLayoutOptions &lo) {
    LastFile.clear();
    // The title serves only as a fallback, so a document name from the layout or from the calling
    // method is kept.
    if (report.documentName.isEmpty())
        report.documentName = title;
    // The saved PDF is an extra copy, made before the chosen output and whatever the device is.
    // Its path stays in LastFile unless the output itself writes a file.
    if (lo.saveReport) {
        QString file;
        ExportReportToPdf(&report, savedName, file);
        LastFile = file;
    }
    OutputReport(&report, {.title = title, .device = DeviceOfChoice(lo.output), .singlePage = true});
    // The device is read from the report after the output has run. When it is a file device, that
    // file takes the place of the saved PDF's path; for screen or printer the PDF's path, or an
    // empty string, remains.
    if (isFileDevice(report.deviceType))
        LastFile = report.textFileName;
}

// Shared by the single, merged and mailed statements. It leaves the report ready to print or
// export but sends nothing out. The order matters: the layout is loaded before its components are
// shown, moved, captioned or given handlers, because those steps find components by name.
void TStatementPrinter::PrepareStatementReport(Report &report, const StatementResult &r,
                                               const StatementOptions &so, const StatementLayoutOptions &lo,
                                               bool merged) {
    OsPipeLine_Ex.clear();
    fillStatementRows(r, so, lo);
    loadTemplate(report, StatementTemplateFile(lo.layout));
    report.bindPipeline(&OsPipeLine_Ex);
    if (report.documentName.isEmpty())
        report.documentName = QStringLiteral("Statement");
    companyTexts(report, lo.logo);

    setLayoutComponents(report, so, lo, merged);
    bindPartyTexts(report, r, so, lo);
    // The merged report also has a heading component of its own to fill; the others get their
    // title through the output settings.
    if (merged)
        SetReportText(QStringLiteral("Heading"),
                      so.kind == StatementKind::Full ? QStringLiteral("STATEMENT OF ACCOUNT")
                                                     : QStringLiteral("OUTSTANDING STATEMENT"),
                      &report);
}

// The statement's rows into the printer's pipeline, each with its party's closing and ageing.
void TStatementPrinter::fillStatementRows(const StatementResult &r, const StatementOptions &so,
                                          const StatementLayoutOptions &lo) {
    // Decides which closing figure the rows carry: the party's amount in the statement currency,
    // or its amount in base currency.
    const bool multi = lo.layout == StatementLayoutOptions::MultiCurrency;
    for (const StatementRow &row : r.rows) {
        // The party lookup can find nothing. The row is still added, with the account name from
        // the row itself, zero ageing and a closing of 0 marked "Dr".
        const StatementParty *p = r.party(row.AC_CODE);
        const Currency closing = p ? p->amount : Currency();
        const bool bank = so.acType == QLatin1String("B");
        // Bank accounts get a null bill amount, since that column is used for the cheque date. For
        // other types it is the foreign amount less its discount: 1000 with a discount of 50 gives
        // 950.
        QVariant bill = bank ? QVariant() : QVariant(row.FC_AMOUNT - row.DISC_FC_AMOUNT);
        // Values follow statementFields one for one. A brought-forward row has a null date and the
        // opening balance narration in place of its voucher number. The closing is added three
        // times: signed, absolute and as a side, so a party at -250 gives -250, 250 and "Cr",
        // while zero counts as "Dr". Party figures repeat on each of the party's rows, so a footer
        // can read them from whichever row is current.
        OsPipeLine_Ex.addRow({row.AC_CODE,
                              row.TRANTYPE,
                              row.broughtForward ? QVariant() : QVariant(row.VOUCHER_DATE),
                              row.TRAN_CODE,
                              row.TRAN_NO,
                              row.SERIAL_NO,
                              row.VOUCHER_NO,
                              row.broughtForward ? OpeningBalanceNarration : QString::number(row.VOUCHER_NO),
                              row.TRAN_ABBREV,
                              p ? p->AC_NAME : row.AC_NAME,
                              row.REF_DOC_NO,
                              row.DOC_CR_REF,
                              row.CURRENCY_CODE,
                              row.CONV_RATE,
                              row.AMOUNT,
                              row.FC_AMOUNT,
                              row.DR_CR,
                              row.NARRATION,
                              row.CHEQUE_NO,
                              row.CHEQUE_DATE,
                              row.BANK,
                              bill,
                              row.baldebit.toDouble(),
                              row.balcredit.toDouble(),
                              row.balance.toDouble(),
                              row.baldr_cr,
                              row.mbaldebit,
                              row.mbalcredit,
                              row.mbalance,
                              row.mbillamount,
                              row.mbalanceamount,
                              p ? p->ag[0].toDouble() : 0.0,
                              p ? p->ag[1].toDouble() : 0.0,
                              p ? p->ag[2].toDouble() : 0.0,
                              p ? p->ag[3].toDouble() : 0.0,
                              p ? p->ag[4].toDouble() : 0.0,
                              multi ? (p ? p->amountInCurrency : 0.0) : closing.toDouble(),
                              multi ? std::abs(p ? p->amountInCurrency : 0.0) : std::abs(closing.toDouble()),
                              (multi ? p && p->amountInCurrency < 0 : closing < Currency())
                                  ? QStringLiteral("Cr")
                                  : QStringLiteral("Dr"),
                              lo.footer,
                              row.LINE_1});
    }
}

// The layout's components shown, placed and captioned for the account type, the kind and the options.
void TStatementPrinter::setLayoutComponents(Report &report, const StatementOptions &so,
                                            const StatementLayoutOptions &lo, bool merged) {
    const bool defaultLayout = lo.layout == StatementLayoutOptions::Default;
    const bool bank = so.acType == QLatin1String("B");
    // Moves the label and both narration variants together, so the column lines up whichever
    // variant is shown. A component the layout lacks is simply not found, and the loop does
    // nothing for it.
    auto placeNarration = [&report](double left, double width) {
        for (const char *n : {"lblNarration", "dbNarration", "dbMemoNarration"})
            for (ReportComponent *c : report.findByName(QString::fromLatin1(n))) {
                // Report units are inches; the layouts are in millimetres.
                c->rect.setLeft(left * 25.4);
                // Must follow setLeft: moving the left edge keeps the right edge and so changes
                // the width. Setting the width last gives the intended size, for example 2.4
                // inches as 60.96 mm.
                c->rect.setWidth(width * 25.4);
            }
    };
    // refField 2 means no reference column; 0 and 1 choose which field fills it.
    const bool none = lo.refField == 2;
    SetReportComponentVisible(QStringLiteral("lblRefNo"), !none, &report);
    SetReportComponentVisible(QStringLiteral("dbRefNo"), !none, &report);
    if (defaultLayout || merged) {
        if (none)
            placeNarration(bank ? 2.5 : 2.8, 1.5833);
        else
            placeNarration(2, 2.4);
    }
    if (!none)
        for (ReportComponent *c : report.findByName(QStringLiteral("dbRefNo")))
            c->field = lo.refField == 0 ? QStringLiteral("REF_DOC_NO") : QStringLiteral("DOC_CR_REF");
    // Bank statements use the bill columns for cheques: the bill caption becomes the cheque date,
    // and the cheque fields show where currency and bill amount would be. The two sets are
    // switched by opposite flags, so they never print over each other.
    SetReportComponentVisible(QStringLiteral("LblChqNo"), bank, &report);
    SetReportText(QStringLiteral("LblBillAmt"),
                  bank ? QStringLiteral("Chq. Date") : QStringLiteral("Bill Amount"), &report);
    SetReportComponentVisible(QStringLiteral("DBCurrency"), !bank, &report);
    SetReportComponentVisible(QStringLiteral("DBBillAmt"), !bank, &report);
    SetReportComponentVisible(QStringLiteral("DBCheque_No"), bank, &report);
    SetReportComponentVisible(QStringLiteral("DBCheque_Date"), bank, &report);
    // Exactly one of the two narration components is visible: the memo when stretching is chosen,
    // the plain field otherwise.
    SetReportComponentVisible(QStringLiteral("dbMemoNarration"), lo.stretch, &report);
    SetReportComponentVisible(QStringLiteral("dbNarration"), !lo.stretch, &report);
    // A full statement covers a period and prints both dates. An outstanding one is a position on
    // a single day, prints only the end date, and is the only kind that shows the ageing region.
    const bool full = so.kind == StatementKind::Full;
    SetReportText(QStringLiteral("FromToLabel"),
                  full ? QStringLiteral("From ") + so.from.toString(QtShortDateFormat()) +
                             QStringLiteral(" - To ") + so.to.toString(QtShortDateFormat())
                       : asOnText(so.to),
                  &report);
    SetReportComponentVisible(QStringLiteral("regOsAgg3"), !full, &report);
    if (!full) {
        // Works on a copy, so the caller's options stay as they are. The statement rows carry five
        // ageing values, AG1 to AG5, so the captions are forced to the five-column form even if
        // seven were chosen.
        AgeingBuckets five = so.buckets;
        five.sevenColumns = false;
        bucketCaptions(report, five, QStringLiteral(" days"));
    }
    SetReportComponentVisible(QStringLiteral("Line2"), lo.printLines, &report);
    // Only the visibility is set here; the name itself is supplied for each party by
    // bindPartyTexts.
    SetReportComponentVisible(QStringLiteral("SalesmanName"), lo.showSalesman, &report);
    FormatReportAmounts(so.baseCurrency, &report);
    // The statement currency's format is applied after the base currency's, so keep this order on
    // the multi-currency layout.
    if (lo.layout == StatementLayoutOptions::MultiCurrency) {
        SetReportText(QStringLiteral("pplblCurrency"), QStringLiteral("Currency: ") + so.currency, &report);
        FormatReportAmounts(so.currency, &report);
    }
}

// The header and footer texts follow the account of the row being printed.
void TStatementPrinter::bindPartyTexts(Report &report, const StatementResult &r, const StatementOptions &so,
                                       const StatementLayoutOptions &lo) {
    const QString currency =
        lo.layout == StatementLayoutOptions::MultiCurrency ? so.currency : so.baseCurrency;
    const bool full = so.kind == StatementKind::Full;
    // The remarks of all parties are read in one call before printing starts, so the text handler
    // only looks them up in the hash and does not query while the report runs.
    QStringList partyCodes;
    for (const StatementParty &p : r.parties) partyCodes << p.AC_CODE;
    const QHash<QString, QString> remarks = ReadAccountRemarks(partyCodes);
    // The handlers run later, while the report prints, when the caller's result may be gone. They
    // therefore read this copy, which the printer owns. The next prepared statement overwrites it,
    // and the printer must outlive any output that still uses the handlers.
    Current = r;
    const StatementResult *result = &Current;
    MemoryPipeline *pipe = &OsPipeLine_Ex;
    // Wraps a function of a party into a text handler. At print time it takes AC_CODE from the
    // pipeline's current row, finds the party and sets the text; with no such party the text is
    // blanked, so nothing is left over from the previous account.
    auto partyText = [result, pipe](const std::function<QString(const StatementParty &)> &f) {
        return [result, pipe, f](ReportComponent &, QString &text) {
            const StatementParty *p = result->party(pipe->value(QStringLiteral("AC_CODE")).toString());
            text = p ? f(*p) : QString();
        };
    };
    // Trimming removes the joining space when the prefix is empty, and other blanks at either end.
    report.onComponent(QStringLiteral("AcName")).getText = partyText(
        [](const StatementParty &p) { return (p.PREFIX + QLatin1Char(' ') + p.AC_NAME).trimmed(); });
    report.onComponent(QStringLiteral("ContactPerson")).getText = partyText([](const StatementParty &p) {
        return p.CONTACT_PERSON.isEmpty() ? QString() : QStringLiteral("Attn: ") + p.CONTACT_PERSON;
    });
    report.onComponent(QStringLiteral("Telephone1")).getText = partyText([](const StatementParty &p) {
        QString t;
        if (!p.TELEPHONE1.isEmpty())
            t = QStringLiteral("Tel: ") + p.TELEPHONE1;
        if (!p.TELEPHONE2.isEmpty())
            t += QStringLiteral(", ") + p.TELEPHONE2;
        if (!p.FACSIMILE.isEmpty())
            t += QStringLiteral(" Fax: ") + p.FACSIMILE;
        return t;
    });
    report.onComponent(QStringLiteral("SalesmanName")).getText =
        partyText([](const StatementParty &p) { return p.SALESMAN_NAME; });
    // The text is the same for every party, but going through partyText still blanks it when the
    // row's account is not found.
    report.onComponent(QStringLiteral("lblBalAmtOSSt")).getText =
        partyText([full, currency](const StatementParty &) {
            return (full ? QStringLiteral("Balance Amount (") : QStringLiteral("Amount (")) + currency +
                   QLatin1Char(')');
        });
    report.onComponent(QStringLiteral("LabelAcRemarks")).getText =
        partyText([remarks](const StatementParty &p) { return remarks.value(p.AC_CODE); });
    const bool multi = lo.layout == StatementLayoutOptions::MultiCurrency;
    // The options are captured by value because the handler outlives this call. The words are made
    // from the absolute amount, so they do not tell debit from credit; the "Dr" or "Cr" in
    // CLOSING_DRCR does.
    report.onComponent(QStringLiteral("TotalInWords")).getText =
        partyText([multi, so](const StatementParty &p) {
            return multi ? AmountInWords(so.currency, std::abs(p.amountInCurrency))
                         : AmountInWords(so.baseCurrency, std::abs(p.amount.toDouble()));
        });
    // The caption depends on the row current when the subtotal prints: transaction codes 8 and 9
    // are totalled as PDC, the rest as a plain total.
    report.onComponent(QStringLiteral("lblSubTotal")).getText = [pipe](ReportComponent &, QString &text) {
        const int code = pipe->value(QStringLiteral("TRAN_CODE")).toInt();
        text = code == 8 || code == 9 ? QStringLiteral("Total PDC") : QStringLiteral("Total");
    };
    const bool hidePdc = so.hidePdc;
    // Visibility is worked out anew before each print of the line, so a line hidden for code 8 or
    // 9 comes back for the next group. With hidePdc off it always shows.
    report.onComponent(QStringLiteral("ppLine90")).beforePrint = [pipe, hidePdc](ReportComponent &c) {
        const int code = pipe->value(QStringLiteral("TRAN_CODE")).toInt();
        c.visible = !((code == 8 || code == 9) && hidePdc);
    };
}

// Prints one account's statement. It calls OutputReport directly instead of output() because the
// letter form, the company header and the mail recipient have to be passed along.
void TStatementPrinter::PrintStatement(const StatementResult &r, const StatementOptions &so,
                                       const StatementLayoutOptions &lo, const QString &currentAccountName,
                                       const QString &email, const QString &contact) {
    PrepareStatementReport(OsReport_Ex, r, so, lo, false);
    const bool full = so.kind == StatementKind::Full;
    const QString title = full ? QStringLiteral("STATEMENT") : QStringLiteral("OUTSTANDING STATEMENT");
    LastFile.clear();
    QString saved;
    if (lo.saveReport) {
        ExportReportToPdf(&OsReport_Ex, QStringLiteral("Statement ") + currentAccountName.trimmed(), saved);
    }
    OutputReport(&OsReport_Ex, {.form = TReportOutput::Form::Letter,
                                .title = title,
                                .device = DeviceOfChoice(lo.output),
                                .singlePage = true,
                                .companyHeader = lo.logo,
                                .mailTo = email,
                                .mailContact = contact});
    // The file written by the output comes first, then the PDF saved above. With neither, saved is
    // still empty and so is LastFile.
    LastFile = isFileDevice(OsReport_Ex.deviceType) ? OsReport_Ex.textFileName : saved;
}

void TStatementPrinter::PrintMergedStatement(const StatementResult &r, const StatementOptions &so,
                                             const StatementLayoutOptions &lo) {
    PrepareStatementReport(OsGroupReport, r, so, lo, true);
    const QString heading = so.kind == StatementKind::Full ? QStringLiteral("STATEMENT OF ACCOUNT")
                                                           : QStringLiteral("OUTSTANDING STATEMENT");
    // Gives the report a default file in the user's documents folder, named after the heading,
    // before the output step can use it.
    OsGroupReport.textFileName = QDir(UserDocumentsFolder).filePath(ProperCase(heading));
    output(OsGroupReport, heading, ProperCase(heading), lo);
}

void TStatementPrinter::PrintOutstandingBills(const QList<DueBillRow> &rows, const QDate &asOn,
                                              const StatementLayoutOptions &lo) {
    // The amounts come straight from the bill rows; only the collected amount is worked out, by
    // the row itself, as it is added.
    plOsBills.clear();
    for (const DueBillRow &b : rows)
        plOsBills.addRow({b.DEPTCODE, b.DEPTNAME, b.VOUCHER_DATE, b.VOUCHER_NO, b.DUE_DATE, b.AC_CODE,
                          b.TRAN_CODE, b.REF_DOC_NO, b.AMOUNT, b.BAL_AMOUNT, b.AC_NAME,
                          b.collected_amount()});
    loadTemplate(OsBillsRpt, QStringLiteral("Outstanding Bills.rtm"));
    OsBillsRpt.bindPipeline(&plOsBills);
    if (OsBillsRpt.documentName.isEmpty())
        OsBillsRpt.documentName = QStringLiteral("Statement");
    companyTexts(OsBillsRpt, lo.logo);
    SetReportText(QStringLiteral("AsOn"), asOnText(asOn), &OsBillsRpt);
    FormatReportAmounts(ActiveBaseCurrency(), &OsBillsRpt);
    output(OsBillsRpt, QStringLiteral("OUTSTANDING BILLS"), QStringLiteral("Outstanding Bills"), lo);
}

void TStatementPrinter::PrintAgeingSummaryAsOn(const QList<AgeingSummaryRow> &rows,
                                               const AgeingAsOnOptions &ao, int variant,
                                               const QString &acType, const StatementLayoutOptions &lo) {
    plAgeingSummaryEx.clear();
    // Seven columns need both the option and variant 0; variant 1 is always a five-column report.
    // This one flag steers the row values, the layout and the captions, so that the three agree.
    const bool seven = variant == 0 && ao.buckets.sevenColumns;
    for (const AgeingSummaryRow &r : rows) {
        // With periods 10, 20, 30, 40, 50 and the five-column form, DUE_PERIOD1 to 4 get 10 to 40
        // and ABOVE_PERIOD4 gets 50, while the fields for periods 5, 6 and above 6 are 0. In the
        // seven-column form p[4] goes to DUE_PERIOD5 instead, and ABOVE_PERIOD4 is 0.
        const double *p = r.period;
        // Five columns: periods 1-4 and above 4; seven: periods 1-6 and above 6.
        plAgeingSummaryEx.addRow({r.AC_CODE, r.AC_NAME, r.BAL_AMOUNT, p[0], p[1], p[2], p[3],
                                  seven ? p[4] : 0.0, seven ? p[5] : 0.0, seven ? 0.0 : p[4],
                                  seven ? p[6] : 0.0});
    }
    Report &report = variant == 1 ? rptAgeingSummaryEx2 : seven ? rptAgeingSummaryEx3 : rptAgeingSummaryEx;
    LoadCarriedLayout(report, variant == 1 ? QStringLiteral("rptAgeingSummaryEx2")
                              : seven      ? QStringLiteral("rptAgeingSummaryEx3")
                                           : QStringLiteral("rptAgeingSummaryEx"));
    report.bindPipeline(&plAgeingSummaryEx);
    companyTexts(report, lo.logo);
    SetReportText(QStringLiteral("AsOn"), asOnText(ao.asOn), &report);
    // The captions follow the form actually printed, not the option: variant 1 with seven columns
    // ticked still gets five captions.
    AgeingBuckets b = ao.buckets;
    b.sevenColumns = seven;
    bucketCaptions(report, b);
    FormatReportAmounts(ActiveBaseCurrency(), &report);
    output(report, QStringLiteral("AGEING ANALYSIS SUMMARY") + typeSuffix(acType),
           QStringLiteral("Ageing Summary"), lo);
}

void TStatementPrinter::PrintAgeingDetailAsOn(const QList<AgeingDetailRow> &rows, const AgeingAsOnOptions &ao,
                                              const QString &acType, const StatementLayoutOptions &lo) {
    plAgeingDetailEx.clear();
    // A party with no limit or period (none set, or no party row) prints them as 0, the limit as an amount.
    const QString limitFormat = ReportAmountFormat(1, CompanyDefaultDecimals);
    for (const AgeingDetailRow &r : rows) {
        // Limit and period are joined into one text for the CREDIT_TEXT field, and are also added
        // as separate values further along the row.
        const QString credit =
            QStringLiteral("Credit Limit: ") + FormatFloat(limitFormat, r.CLIMIT.toDouble()) +
            QStringLiteral("   Credit Period: ") + QString::number(r.CR_PERIOD.toLongLong());
        plAgeingDetailEx.addRow({r.AC_CODE, r.AC_NAME, credit, r.VOUCHER_DATE, r.TRAN_ABBREV, r.VOUCHER_NO,
                                 r.REF_DOC_NO, r.DAYS_PAST_DUE, r.AMOUNT, r.APPL_AMOUNT, r.APPL_AMOUNT2,
                                 r.BAL_AMOUNT, r.CLIMIT, r.CR_PERIOD, r.period[0], r.period[1], r.period[2],
                                 r.period[3], r.period[4]});
    }
    // A layout saved in the template folder is used; otherwise the carried one is written there.
    const QString file = QDir(ACReportsFolder).filePath(QStringLiteral("Ageing Detailed - Landscape.rtm"));
    if (QFileInfo::exists(file)) {
        rptAgeingDetailEx.clear();
        rptAgeingDetailEx.load(file);
    } else {
        LoadCarriedLayout(rptAgeingDetailEx, QStringLiteral("rptAgeingDetailEx"));
        // The reports folder may not exist yet, and the save below needs it.
        QDir().mkpath(ACReportsFolder);
        // Saved before rows, company texts, date and formats are applied, so the file holds the
        // bare layout and nothing from this run. Later runs find the file and load it, which lets
        // a layout edited there take effect.
        rptAgeingDetailEx.save(file);
    }
    rptAgeingDetailEx.bindPipeline(&plAgeingDetailEx);
    if (rptAgeingDetailEx.documentName.isEmpty())
        rptAgeingDetailEx.documentName = QStringLiteral("Ageing");
    companyTexts(rptAgeingDetailEx, lo.logo);
    SetReportText(QStringLiteral("AsOn"), asOnText(ao.asOn), &rptAgeingDetailEx);
    AgeingBuckets b = ao.buckets;
    b.sevenColumns = false;
    bucketCaptions(rptAgeingDetailEx, b);
    FormatReportAmounts(ActiveBaseCurrency(), &rptAgeingDetailEx);
    output(rptAgeingDetailEx, QStringLiteral("AGEING ANALYSIS") + typeSuffix(acType),
           QStringLiteral("Ageing Detailed"), lo);
}

void TStatementPrinter::PrintOpenItemSummary(QList<OpenItemSummaryRow> rows, const QDate &asOn,
                                             const AgeingBuckets &b, const QString &acType,
                                             const StatementLayoutOptions &lo) {
    // The list is taken by value, so sorting leaves the caller's order alone. The key matches the
    // layout: by code when codes are shown, by name otherwise. A stable sort keeps accounts with
    // equal names in the order they came.
    std::stable_sort(rows.begin(), rows.end(),
                     [&lo](const OpenItemSummaryRow &x, const OpenItemSummaryRow &y) {
                         return lo.showCode ? x.AC_CODE < y.AC_CODE : x.AC_NAME < y.AC_NAME;
                     });
    plAgeing.clear();
    for (const OpenItemSummaryRow &r : rows)
        plAgeing.addRow({r.AC_CODE, r.AC_NAME, r.AGE[0].toDouble(), r.AGE[1].toDouble(), r.AGE[2].toDouble(),
                         r.AGE[3].toDouble(), r.AGE[4].toDouble(), r.AGE[5].toDouble(), r.AGE[6].toDouble(),
                         r.UNALLOCATED.toDouble(), r.TOTAL.toDouble(), r.PDCAMT});
    loadTemplate(AGReport, lo.showCode ? QStringLiteral("Ageing Summary (With Code).rtm")
                                       : QStringLiteral("Ageing Summary.rtm"));
    AGReport.bindPipeline(&plAgeing);
    // The ruled lines of this template are recognised by tag -1; give new lines the same tag if
    // they should follow the option.
    for (ReportComponent *c : AGReport.findByTag(-1)) c->visible = lo.printLines;
    SetReportComponentVisible(QStringLiteral("dbMemoAcName"), lo.stretch, &AGReport);
    SetReportComponentVisible(QStringLiteral("dbAcName"), !lo.stretch, &AGReport);
    // A template without the memo variant would print no account name at all when stretching is
    // on, so the plain field is turned back on.
    if (AGReport.findByName(QStringLiteral("dbMemoAcName")).empty())
        SetReportComponentVisible(QStringLiteral("dbAcName"), true, &AGReport);
    companyTexts(AGReport, lo.logo);
    SetReportText(QStringLiteral("AsOn"), asOnText(asOn), &AGReport);
    // Only the captions are reduced to five; the rows above still carry all seven ages.
    AgeingBuckets five = b;
    five.sevenColumns = false;
    bucketCaptions(AGReport, five);
    FormatReportAmounts(ActiveBaseCurrency(), &AGReport);
    output(AGReport, QStringLiteral("AGEING ANALYSIS SUMMARY") + typeSuffix(acType),
           QStringLiteral("Ageing Summary"), lo);
}

// Prints the open items one by one, in the order given; unlike the summary there is no sorting
// here, so the caller decides the order.
void TStatementPrinter::PrintOpenItemDetailed(const QList<OpenItemRow> &rows, const QDate &asOn,
                                              const AgeingBuckets &b, const QString &acType,
                                              const StatementLayoutOptions &lo) {
    plAgeingDet.clear();
    for (const OpenItemRow &r : rows) addOpenItemRow(plAgeingDet, r);
    loadTemplate(AGDetailReport, QStringLiteral("Ageing Detailed.rtm"));
    AGDetailReport.bindPipeline(&plAgeingDet);
    bindRef(AGDetailReport, lo);
    companyTexts(AGDetailReport, lo.logo);
    SetReportText(QStringLiteral("AsOn"), asOnText(asOn), &AGDetailReport);
    AgeingBuckets five = b;
    five.sevenColumns = false;
    bucketCaptions(AGDetailReport, five);
    FormatReportAmounts(ActiveBaseCurrency(), &AGDetailReport);
    output(AGDetailReport, QStringLiteral("AGEING ANALYSIS") + typeSuffix(acType),
           QStringLiteral("Ageing Detailed"), lo);
}

void TStatementPrinter::PrintDeptAgeing(const QList<OpenItemRow> &rows, const QDate &asOn,
                                        const AgeingBuckets &b, const QString &acType,
                                        const StatementLayoutOptions &lo) {
    plDeptAgeing.clear();
    for (const OpenItemRow &r : rows) addOpenItemRow(plDeptAgeing, r);
    const QString file =
        QDir(ACReportsFolder)
            .filePath(lo.deptReport == 4 ? QStringLiteral("Ageing Department Wise Summary.rtm")
                                         : QStringLiteral("Ageing Department Wise.rtm"));
    // A file in the reports folder wins over the carried layout. If it is missing, the summary
    // choice (deptReport 4) and the detailed one both fall back to the same carried layout, and it
    // is not written to the folder.
    if (QFileInfo::exists(file)) {
        AGDeptReport.clear();
        AGDeptReport.load(file);
    } else {
        LoadCarriedLayout(AGDeptReport, QStringLiteral("AGDeptReport"));
    }
    AGDeptReport.bindPipeline(&plDeptAgeing);
    bindRef(AGDeptReport, lo);
    companyTexts(AGDeptReport, lo.logo);
    SetReportText(QStringLiteral("AsOn"), asOnText(asOn), &AGDeptReport);
    AgeingBuckets five = b;
    five.sevenColumns = false;
    bucketCaptions(AGDeptReport, five);
    FormatReportAmounts(ActiveBaseCurrency(), &AGDeptReport);
    output(AGDeptReport, QStringLiteral("AGEING ANALYSIS DEPARTMENT WISE") + typeSuffix(acType),
           QStringLiteral("Ageing Department Wise"), lo);
}

void TStatementPrinter::PrintSalesmanAgeing(const QList<OpenItemRow> &rows, const QDate &asOn,
                                            const AgeingBuckets &b, const StatementLayoutOptions &lo) {
    // The department report reads this same pipeline, so its rows are replaced here.
    plDeptAgeing.clear();
    for (const OpenItemRow &r : rows) addOpenItemRow(plDeptAgeing, r);
    loadTemplate(AGSMReport, QStringLiteral("Ageing Salesman Wise.rtm"));
    AGSMReport.bindPipeline(&plDeptAgeing);
    bindRef(AGSMReport, lo);
    companyTexts(AGSMReport, lo.logo);
    SetReportText(QStringLiteral("AsOn"), asOnText(asOn), &AGSMReport);
    AgeingBuckets five = b;
    five.sevenColumns = false;
    bucketCaptions(AGSMReport, five);
    FormatReportAmounts(ActiveBaseCurrency(), &AGSMReport);
    output(AGSMReport, QStringLiteral("AGEING - SALESMAN WISE"), QStringLiteral("Ageing Salesman Wise"), lo);
}

void TStatementPrinter::PrintBalanceList(const QList<BalanceListRow> &rows, BalanceFilter filter, double s,
                                         const QString &acType, const QDate &asOn,
                                         const StatementLayoutOptions &lo) {
    plBalanceList.clear();
    // Filtering happens while the pipeline is filled, so rejected accounts never reach the report
    // or its totals. If none passes, the report is still produced, with no rows.
    for (const BalanceListRow &r : rows)
        if (PassesBalanceFilter(r.BALANCE, filter, s))
            plBalanceList.addRow({r.AC_CODE, r.AC_NAME, r.BALANCE});
    LoadCarriedLayout(rptBalanceList, QStringLiteral("rptBalanceList"));
    rptBalanceList.bindPipeline(&plBalanceList);
    if (rptBalanceList.documentName.isEmpty())
        rptBalanceList.documentName = QStringLiteral("Balance List");
    const QString title = BalanceListTitle(acType);
    companyTexts(rptBalanceList, lo.logo);
    SetReportText(QStringLiteral("asondate"), asOnText(asOn), &rptBalanceList);
    FormatReportAmounts(ActiveBaseCurrency(), &rptBalanceList);
    output(rptBalanceList, title, ProperCase(title), lo);
}

// Mails each account its outstanding statement as a PDF, one after another, and returns how many
// were sent and how many failed. One account's failure does not stop the rest. OsReport_Ex and its
// pipeline are refilled for each account, and LastFile ends as the last PDF made.
StatementMailOutcome TStatementPrinter::MailStatements(
    const QList<StatementListAccount> &accounts, const std::function<StatementResult(const QString &)> &build,
    const StatementOptions &so, const StatementLayoutOptions &lo, const QString &subject, const QString &cc,
    const QString &bcc, const QString &message) {
    StatementMailOutcome outcome;
    // These are the same for every mail, so they are prepared once; the address differs by account
    // and is treated the same way inside the loop.
    const QString safeSubject = MailHeaderText(subject), safeCc = MailHeaderText(cc),
                  safeBcc = MailHeaderText(bcc);
    StatementLayoutOptions mailLayout = lo;
    ShowWaitWindow(QStringLiteral("Sending Emails"));
    // The destructor closes the wait window on every way out, including an exception the loop does
    // not catch.
    const struct WaitWindowClose {
        ~WaitWindowClose() { HideWaitWindow(); }
    } closeWait;
    for (const StatementListAccount &a : accounts) {
        const QString email = MailHeaderText(a.EMAIL).trimmed();
        // An account without a usable address is passed over before anything is built. It is
        // neither logged nor counted: of five accounts, one without an address and one whose
        // statement fails, the outcome is at most 3 sent, with at least 1 failed.
        if (!email.contains(QLatin1Char('@')))
            continue;
        UpdateWaitWindow(a.CONTACT_PERSON.trimmed().isEmpty()
                             ? QStringLiteral("Sending Email to ") + email
                             : QStringLiteral("Sending Email to %1 (%2) ").arg(a.CONTACT_PERSON, email));
        bool sent = false;
        QString failure;
        try {
            const StatementResult r = build(a.AC_CODE);
            // The mailed statement is outstanding whatever kind the caller's options name; the
            // other options are kept.
            StatementOptions outstanding = so;
            outstanding.kind = StatementKind::Outstanding;
            PrepareStatementReport(OsReport_Ex, r, outstanding, mailLayout, false);
            const QString body = PersonaliseStatementMessage(message, a.CONTACT_PERSON);
            QString pdf;
            ExportReportToPdf(&OsReport_Ex, QStringLiteral("Outstanding Statement"), pdf, true);
            LastFile = pdf;
            sent = SendMailAsUserChose(email, safeSubject, safeCc, safeBcc, body, pdf, &failure);
        } catch (const std::exception &e) {
            // The statement could not be made; the run goes on with the next account.
            failure = QString::fromUtf8(e.what());
            sent = false;
        }
        // Runs for failures as well as successes, so each attempted account leaves a log entry
        // with its status and the failure text.
        LogEmailSent(SessionUser.LOGONUSING, email, a.CONTACT_PERSON, a.AC_CODE, safeCc,
                     QStringLiteral("Statement"), sent ? QStringLiteral("SEND") : QStringLiteral("NOT SEND"),
                     failure);
        ++(sent ? outcome.sent : outcome.failed);
    }
    return outcome;
}
