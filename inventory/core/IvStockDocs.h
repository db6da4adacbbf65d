#pragma once
// TIvStockDocs: the stock documents without a trading party, a family class of the inventory data module
// (I_DataModule->StockDocs()): transfers between locations (code 40), adjustments of the stock at a
// location (41) and assemblies (42), which are saved without moving stock and posted through the stock
// adjustment they generate. It owns their chains and families, the named handlers of their rules and the
// hooks of their save and cancel; it builds on what the module shares (the line rules, the product and
// unit lookups, the settings, the stock queries, SaveFamily and CancelFamily). Rules raise InitError or
// UMAccessError with the program's texts. Every chain runs on SQLConnAcctData. Main thread only.

#include "IvFamilies.h"
#include "shell/core/DataChain.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class TIvShared;

class TIvStockDocs {
public:
    // The shared value of the module that owns the object; it must outlive it.
    explicit TIvStockDocs(TIvShared &shared);
    TIvStockDocs(const TIvStockDocs &) = delete;
    TIvStockDocs &operator=(const TIvStockDocs &) = delete;

    DataChain TrMas, TrDet, TrAddlNarr;
    DataChain AdjMas, AdjDet;
    DataChain AsmMas, AsmDet, AsmItems;
    DataSet &cdsTrMas = TrMas.cds, &cdsTrDet = TrDet.cds, &cdsTrAddlNarr = TrAddlNarr.cds;
    DataSet &cdsAdjMas = AdjMas.cds, &cdsAdjDet = AdjDet.cds;
    DataSet &cdsAsmMas = AsmMas.cds, &cdsAsmDet = AsmDet.cds, &cdsAsmItems = AsmItems.cds;

    TIvFamily famTr, famAdj, famAsm;

    // ==== Stock documents (IvStockDocs.cpp) ================================================================
    // True when no adjustment dated before ADjDate has a line of the product at the location.
    bool IsValidForADJEntry(qint32 ProdKey, qint32 LocKey, const QDateTime &ADjDate);

    // ==== Saving transfers, adjustments and assemblies (IvStockDocsSave.cpp) ===============================
    // Each save shows what went wrong and reopens the stored document; a failure keeps the entry as the
    // user left it. Header checks raise InitError before anything is written.
    // A new transfer (code 40) or assembly (code 42, "Assemble", not posted) with its kind's defaults.
    void NewTransfer();
    void NewAdjustment();
    void NewAssembly();
    // The dates and both locations required and different, the user's confirmation of the locations (No
    // stops silently), the pending line posted, then the save with the log "STF" and the stock posting.
    TIvSaveResult SaveTransfer(const std::optional<TIvEditStart> &editStart = std::nullopt);
    // Status "C" saved as a transfer (its stock moves are taken out); nothing when already cancelled; when
    // it does not go through the transfer shows as it is stored.
    TIvSaveResult CancelTransfer(const std::optional<TIvEditStart> &editStart = std::nullopt);
    // A pending line without a product dropped, else posted; the save with the log "Stock Adjustment"
    // (item total TOTALVALUE), the stock and ledger posting; the product-location list read again.
    TIvSaveResult SaveAdjustment(const std::optional<TIvEditStart> &editStart = std::nullopt);
    // True for an adjustment an assembly generated: it changes only through the assembly's posting.
    bool GeneratedAdjustment();
    // The issued rows of the assembly in view from its lines and their bills of materials: per line each
    // component (at the components location, quantity x bill quantity, out for "Assemble", in for
    // "Dismantle") and then the assembled product itself (at the assembly location, the other way), SUBKEY
    // running on across lines. The removals and additions stay pending until the save writes them.
    void RebuildAssemblyItems();
    // Removes the current line and its issued rows (written with the next save).
    void DeleteAssemblyLine();
    // The date required, the issued rows rebuilt, the save with the log "ASM"; no stock moves.
    TIvSaveResult SaveAssembly();
    // The assembly (saved with it when it is being edited) and the stock adjustment it generates (code 41,
    // TRAN_TYPE 1: one line per issued row, the same adjustment rebuilt on every posting) written and the
    // adjustment posted in one transaction; a failure leaves the assembly unposted as it was.
    TIvSaveResult PostAssembly();
    // Status "C" saved (logged "Cancel"); refused for a posted assembly; nothing when already cancelled.
    TIvSaveResult CancelAssembly();
    bool AssemblyPosted();
    // The Find lists of the year's transfers, adjustments and assemblies (an assembly's status "Posted" /
    // "Not Posted"), and the printed assembly's number and date, lines and issued rows with their texts
    // (parameter ASMKEY).
    static QString TransferSearchSql(qint32 finYrCode);
    static QString AdjustmentSearchSql(qint32 finYrCode);
    static QString AssemblySearchSql(qint32 finYrCode);
    static QString AssemblyPrintHeadSql();
    static QString AssemblyPrintLinesSql();
    static QString AssemblyPrintItemsSql();

private:
    void InitChains();
    void InitFamilies();
    // The rules of each family and their named handlers (IvStockDocs.cpp).
    void InitTransferRules();
    static void cdsTrMasLocationValidate(Field &);  // FLOCKEY and TLOCKEY
    void cdsTrDetBeforeEdit(DataSet &);
    void cdsTrDetTotal(DataSet &);  // after post and after delete
    void cdsTrDetPRODKEYValidate(Field &);
    void cdsTrDetQUANTITYValidate(Field &);
    void InitAdjustmentRules();
    void cdsAdjMasNewRecord(DataSet &);
    void cdsAdjDetBeforePost(DataSet &);
    void cdsAdjDetTotal(DataSet &);  // after post and after delete
    void cdsAdjDetPRODKEYValidate(Field &);
    void cdsAdjDetQUANTITYValidate(Field &);
    double adjustmentStockBefore(qint32 prod, qint32 loc);
    void InitAssemblyRules();
    void cdsAsmDetBeforePost(DataSet &);
    void cdsAsmDetPRODKEYValidate(Field &);
    void stockMasterRules(TIvFamily &f, bool periodBeforeEdit);
    // Refuses lines that together leave a location short of a stock product, counting back what the
    // stored document (code, key) took; locOf names a line's location, sign turns its quantity into the
    // change of stock there.
    void refuseShortStock(DataSet &lines, qint32 code, qint32 key,
                          const std::function<qint32(DataSet &)> &locOf, double sign);
    // The hooks of these families on the shared save and cancel (IvStockDocsSave.cpp).
    void InitStockSaves();
    bool checkTransferSave();
    bool checkAdjustmentSave();
    bool checkAssemblySave();
    void buildAssemblyAdjustment();

    TIvShared &m_;
    bool generatingAdjustment_ = false;       // the assembly's posting writes its adjustment
    qint32 OldFLocKey = -1, OldTLocKey = -1;  // the transfer's locations when its header entered edit
    // The stock before the adjustment line being edited, as its quantity rule read it.
    struct AdjStockBefore {
        qint32 adjKey = 0, prod = 0, loc = 0;
        double stock = 0;
    };
    std::optional<AdjStockBefore> adjStockBefore_;
};
