#pragma once
// What "Quick View" reads: the customers or suppliers with their party rows, and a party's ledger
// entries of every year. Changes no stored data. Main thread only; database errors propagate.

#include "reports/finance/rules/StatementData.h"
#include "shell/core/DataChain.h"

#include <QList>
#include <QString>

extern const QString QuickViewPartiesSql;  // accounts of the sub-group type :CType with their party rows

class TQuickViewData {
public:
    TQuickViewData();
    DataChain PartyHV;
    // "R" customers, "P" suppliers, by code.
    void OpenParties(const QString &type);
    // The account's ledger entries of every year without openings, by date, code and number, read in a
    // snapshot of its own.
    static QList<StatementRow> PartyEntries(const QString &acCode);
};
