#pragma once
// The invoice collection's rows: for the customer invoices (and opening balances) on receivable accounts,
// how much receipts collected against each and how soon after the invoice date, in five columns of days,
// with the credit notes taken off the invoice amount, the balance and the total collected, by salesman.
// Built from the allocations (BILLALLO), every value bound; and TInvoiceCollectionData, the rows and the
// layout rptInvColl they fill. Window-free; writes nothing.

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

struct TInvoiceCollectionOptions {
    QDate from, to;
    QString salesman;  // empty: every salesman
    bool hideWithoutReceipts = true;
    std::array<int, 4> limits{30, 60, 90, 120};  // upper limits in days of the first four columns
};

// The limits that follow from a first one (30: 30, 60, 90, 120).
std::array<int, 4> InvoiceCollectionLimitsFrom(int first);
// The fields of the rows, in the report's order.
QList<FieldDef> InvoiceCollectionFields();
// Refills rows (of those fields) with one row per invoice, in report order, in a read of its own on the
// accounts connection; invoices without a receipt are left out when asked.
void ReadInvoiceCollection(const TInvoiceCollectionOptions &o, DataSet &rows);

class TInvoiceCollectionData {
public:
    TInvoiceCollectionData();
    TInvoiceCollectionData(const TInvoiceCollectionData &) = delete;
    TInvoiceCollectionData &operator=(const TInvoiceCollectionData &) = delete;

    DataChain InvColl;
    DataSet cdsInvColl{QStringLiteral("cdsInvColl")};  // one row per invoice, in report order
    DataSetPipeline InvCollPipeline;
    Report rptInvColl;

    // The limits that follow from a first one (30: 30, 60, 90, 120).
    static std::array<int, 4> LimitsFrom(int first);
    // Builds cdsInvColl for the options, with the limits and amount formats in the layout; false when it
    // holds no row.
    bool Open(const TInvoiceCollectionOptions &o);
};
