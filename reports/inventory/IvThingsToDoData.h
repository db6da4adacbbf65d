#pragma once
// The lists of the things-to-do board: products whose stock is below their minimum or re-order level,
// invoices whose due date has come and whose balance rounds above 0, active employee documents expiring by
// the end of the working month, and the post-dated cheques received or issued whose date has come and
// that are not yet allocated. Window-free; main thread only.

#include "shell/core/DataChain.h"

#include <QDate>

class TThingsToDoData {
public:
    TThingsToDoData();

    DataChain Stock, DueInvoices, DocExpiry, PDC;
    DataSet &cdsStock = Stock.cds;
    DataSet &cdsDueInvoices = DueInvoices.cds;
    DataSet &scdsDocExpiry = DocExpiry.cds;
    DataSet &cdsPDC = PDC.cds;

    // Each list (re)opened; LoadReorderItems only while it is closed.
    void LoadReorderItems();
    void LoadDueInvoices(const QDate &workingDate);
    void LoadPdc(int tranCode, const QDate &workingDate);  // 8 receipts, 9 issues
    void LoadDocumentExpiry(const QDate &workingDate);
    void Close();
};
