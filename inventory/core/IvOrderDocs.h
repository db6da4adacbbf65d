#pragma once
// TIvOrderDocs: the order side of the sales documents, a family class of the inventory data module
// (I_DataModule->OrderDocs()): the quotation and sales order (codes 30, 31), the delivery order (32, 34,
// 39) and the delivery return (33). It owns their chains and families, the named handlers of their rules
// and the hooks of their save and cancel; it builds on what the module shares (the sales header, line and
// charge rules, the product and unit lookups, the settings, the stock queries, the cancel checks,
// SaveFamily and CancelFamily). Rules raise InitError with the program's texts. Every chain runs on
// SQLConnAcctData. Main thread only.

#include "IvFamilies.h"
#include "IvFieldRules.h"
#include "shell/core/DataChain.h"

#include <QString>

#include <optional>

class TIvShared;

class TIvOrderDocs {
public:
    // The shared value of the module that owns the object; it must outlive it.
    explicit TIvOrderDocs(TIvShared &shared);
    TIvOrderDocs(const TIvOrderDocs &) = delete;
    TIvOrderDocs &operator=(const TIvOrderDocs &) = delete;

    DataChain QuoteMas, QuoteDet, QuoteAcc, QuoteAddlNarr;
    DataChain DoMas, DoDet, DoAcc, DoAddlNarr;
    DataChain DORetMas, DORetDet;
    DataSet &cdsQuoteMas = QuoteMas.cds, &cdsQuoteDet = QuoteDet.cds, &cdsQuoteAcc = QuoteAcc.cds,
            &cdsQuoteAddlNarr = QuoteAddlNarr.cds;
    DataSet &cdsDoMas = DoMas.cds, &cdsDoDet = DoDet.cds, &cdsDoAcc = DoAcc.cds,
            &cdsDoAddlNarr = DoAddlNarr.cds;
    DataSet &cdsDORetMas = DORetMas.cds, &cdsDORetDet = DORetDet.cds;

    TIvFamily famQuote, famDo, famDORet;

    // ==== Quotations, sales orders, delivery orders and returns (IvOrderDocs.cpp) ==========================
    void SetQUODecimalFormat(const QString &CurrCode);
    void SetDODecimalFormat(const QString &CurrCode);
    // Branch numbering of a new document: the branch's counter + 1 as its number; false when none applies.
    bool GenerateQuoteNoFromBranch();
    bool GenerateDONoFromBranch();
    // What remains of a delivery-order line for the return being entered (other active returns and active
    // invoices taken off, in base units), in the unit given.
    double OpenOfDoLine(qint32 doKey, qint32 doSlKey, qint32 prodKey, qint32 exceptReturn, qint32 unitKey);
    // The Find lists of the delivery orders and of the quotations or sales orders of a code in the open
    // year: number and date first, then the references, status, parties and addresses (the ship-to joined).
    QString DeliveryOrderFindSql(qint32 tranCode) const;
    QString QuoteFindSql(qint32 tranCode) const;

    // ==== Saving quotations, orders, deliveries and returns (IvOrderDocsSave.cpp) ==========================
    // New documents with their kind's defaults: a quotation (30) or sales order (31), a delivery order
    // (32, 34, 39; in job-card mode dated with the time of day), a delivery return (33); the number shown
    // is the branch's counter + 1 where branch numbering applies, else TRANNO's.
    void NewQuote(qint32 tranCode);
    void NewDeliveryOrder(qint32 tranCode);
    void NewDeliveryReturn();
    // False (after "Insufficient Stock for " + the line's description) when a line added since the last
    // save, of a stock product, asks more of its location than it holds, all the document's lines of that
    // product and location counted and what the stored document took there counted back; true at once when
    // NSTOCK allows negative stock.
    bool CheckDeliveryStock();
    // Each is the family's save (SaveFamily) with its hooks: the pending line and charge finished, the
    // header checked (InitError with the text: party, date, rate, the mandatory user field 1), the log
    // "QUO", "DO", "DO"/"DORET" and the branch counter of the kind. Cancel* (CancelFamily) refuse while a
    // later document that is not cancelled uses the document (a quotation or order: a delivery or invoice;
    // a delivery order: an invoice or delivery return), then save it with status "C"; a cancellation that
    // does not go through leaves the document as stored.
    TIvSaveResult SaveQuote(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelQuote(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult SaveDeliveryOrder(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelDeliveryOrder(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult SaveDeliveryReturn(const std::optional<TIvEditStart> &editStart = {});
    TIvSaveResult CancelDeliveryReturn(const std::optional<TIvEditStart> &editStart = {});

private:
    void InitChains();
    void InitFamilies();
    // The rules of each family and their named handlers (IvOrderDocs.cpp).
    // The header rules the quotation (quotation) and the delivery order share; recMoved is set on scroll.
    void orderHeaderRules(TIvFamily &f, bool quotation, bool &recMoved);
    // The line rules they share (delivery: the delivery order's), with each one's product, location and
    // quantity rules; the handlers of the shared ones take the family.
    void orderLineRules(TIvFamily &f, bool delivery, const ivrules::FieldRule &product,
                        const ivrules::FieldRule &location, const ivrules::FieldRule &quantity);
    void orderLineChanged(TIvFamily &f, DataSet &ds, bool posted, bool delivery);  // after post, delete
    void orderLineUnit(TIvFamily &f, Field &u, bool delivery);
    void orderLinePrice(TIvFamily &f, Field &p, bool delivery);
    void InitQuoteRules();
    void cdsQuoteDetPRODKEYValidate(Field &);
    void cdsQuoteDetQUANTITYValidate(Field &);
    void InitDoRules();
    void cdsDoDetNewRecord(DataSet &);
    void cdsDoDetPRODKEYValidate(Field &);
    void cdsDoDetLOCKEYValidate(Field &);
    void cdsDoDetQUANTITYValidate(Field &);
    void InitDORetRules();
    // The hooks of these families on the shared save and cancel (IvOrderDocsSave.cpp).
    void InitOrderSaves();
    bool checkQuoteSave();
    void quoteSaveOptions(TIvSaveOptions &options);
    bool checkDeliveryOrderSave();
    bool checkDeliveryReturnSave();

    TIvShared &m_;
};
