#pragma once
// A ledger with jobs across two departments and two salesmen in the open year: invoices with two job
// lines, a purchase, journals with a debit and a credit on an expense account, a sales return allocated
// against an invoice, a cancelled invoice, and a job dated before the year.

#include "tests/reports/finance/FinanceFixture.h"

#include "platform/data/DataSet.h"

class Report;

struct JobLedgerKeys {
    qint64 invoice101 = 0, invoice102 = 0, return401 = 0, journal301 = 0, journal2025 = 0;
};
// Writes the ledger, a profit-and-loss schedule of the sales and expense groups, and a journal of 2025 in
// the year before (code 0, so the last year stays the open one), in the caller's transaction.
JobLedgerKeys WriteJobLedger(DbTransaction &tr);
// The text of the report exported to a PDF under the title.
QString pdfOf(Report *report, const QString &title);

class JobReportTest : public FinanceScreenTest {
protected:
    void writeLedger() override;
    // The sum of a field over the rows (of one job when given).
    static double total(DataSet &rows, const char *field, const QString &jobNo = QString(),
                        const char *jobField = "JOB_NO");
    JobLedgerKeys keys;
};
