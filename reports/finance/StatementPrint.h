#pragma once
// The printed side of the statement screen: statements of account (one per account or merged), the bills
// due by date, the ageing reports and the balance list as on a date, put out through the shared report
// output; and the bulk mail of outstanding statements, one PDF per account, each mail logged.
// Statement and open-item ageing layouts are templates of the accounts template folder (shipped copies
// are installed where missing); the as-on ageing, department ageing and balance-list layouts travel
// with the program. Main thread only.

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/StatementData.h"

#include <QString>
#include <QStringList>

#include <functional>

struct StatementLayoutOptions {
    enum Layout { Default = 0, PrePrinted = 1, MultiCurrency = 2, Landscape = 3 };
    int layout = Default;
    int refField = 0;  // 0 "Ref#1", 1 "Ref#2", 2 "None"
    bool printLines = false;
    bool logo = true;
    bool stretch = true;
    bool showSalesman = true;
    bool showCode = false;  // open-item ageing summary "with code"
    ReportChoice output = ReportChoice::Screen;
    bool saveReport = false;
    QString footer;      // the company's statement footer
    int deptReport = 4;  // item 4 "Aging - Dept. wise Summary" or 5 "Aging - Dept. wise"
};

// "\Statement.rtm" ... by layout.
QString StatementTemplateFile(int layout);

struct StatementMailOutcome {
    int sent = 0, failed = 0;
};

class TStatementPrinter {
public:
    TStatementPrinter();
    TStatementPrinter(const TStatementPrinter &) = delete;
    TStatementPrinter &operator=(const TStatementPrinter &) = delete;

    MemoryPipeline OsPipeLine_Ex, plOsBills, plAgeingSummaryEx, plAgeingDetailEx, plAgeing, plAgeingDet,
        plDeptAgeing, plBalanceList;
    Report OsReport_Ex, OsGroupReport, OsBillsRpt, rptAgeingSummaryEx, rptAgeingSummaryEx3,
        rptAgeingSummaryEx2, rptAgeingDetailEx, AGReport, AGDetailReport, AGDeptReport, AGSMReport,
        rptBalanceList;

    // The statement the statement reports print (kept for a preview that renders later).
    StatementResult Current;
    // The file the last run wrote ("Save Report" or a file device); empty for screen and printer.
    QString LastFile;

    // Loads the layout's template and sets the named components; the rows of the result fill the pipeline.
    void PrepareStatementReport(Report &report, const StatementResult &r, const StatementOptions &so,
                                const StatementLayoutOptions &lo, bool merged);
    void PrintStatement(const StatementResult &r, const StatementOptions &so,
                        const StatementLayoutOptions &lo, const QString &currentAccountName,
                        const QString &email, const QString &contact);
    void PrintMergedStatement(const StatementResult &r, const StatementOptions &so,
                              const StatementLayoutOptions &lo);
    void PrintOutstandingBills(const QList<DueBillRow> &rows, const QDate &asOn,
                               const StatementLayoutOptions &lo);

    // Ageing as on any date: variant 0 landscape (five or seven columns), 1 portrait (always five).
    void PrintAgeingSummaryAsOn(const QList<AgeingSummaryRow> &rows, const AgeingAsOnOptions &ao, int variant,
                                const QString &acType, const StatementLayoutOptions &lo);
    void PrintAgeingDetailAsOn(const QList<AgeingDetailRow> &rows, const AgeingAsOnOptions &ao,
                               const QString &acType, const StatementLayoutOptions &lo);
    // Open-item ageing from the stored balances.
    void PrintOpenItemSummary(QList<OpenItemSummaryRow> rows, const QDate &asOn, const AgeingBuckets &b,
                              const QString &acType, const StatementLayoutOptions &lo);
    void PrintOpenItemDetailed(const QList<OpenItemRow> &rows, const QDate &asOn, const AgeingBuckets &b,
                               const QString &acType, const StatementLayoutOptions &lo);
    void PrintDeptAgeing(const QList<OpenItemRow> &rows, const QDate &asOn, const AgeingBuckets &b,
                         const QString &acType, const StatementLayoutOptions &lo);
    void PrintSalesmanAgeing(const QList<OpenItemRow> &rows, const QDate &asOn, const AgeingBuckets &b,
                             const StatementLayoutOptions &lo);

    // The rows passing the filter, totalled, as "BALANCE LIST ..." of the account type.
    void PrintBalanceList(const QList<BalanceListRow> &rows, BalanceFilter filter, double s,
                          const QString &acType, const QDate &asOn, const StatementLayoutOptions &lo);

    // One outstanding statement per account with an e-mail address (an address without "@" is passed
    // over), exported to PDF and mailed by the user's mail choice; every mail is logged "SEND" or
    // "NOT SEND" and a failed one does not stop the run. build makes the statement of one account.
    StatementMailOutcome MailStatements(const QList<StatementListAccount> &accounts,
                                        const std::function<StatementResult(const QString &acCode)> &build,
                                        const StatementOptions &so, const StatementLayoutOptions &lo,
                                        const QString &subject, const QString &cc, const QString &bcc,
                                        const QString &message);

private:
    void output(Report &report, const QString &title, const QString &savedName,
                const StatementLayoutOptions &lo);
    // The steps of PrepareStatementReport.
    void fillStatementRows(const StatementResult &r, const StatementOptions &so,
                           const StatementLayoutOptions &lo);
    void setLayoutComponents(Report &report, const StatementOptions &so, const StatementLayoutOptions &lo,
                             bool merged);
    void bindPartyTexts(Report &report, const StatementResult &r, const StatementOptions &so,
                        const StatementLayoutOptions &lo);
};
