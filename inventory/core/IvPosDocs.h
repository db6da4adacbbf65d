#pragma once
// TIvPosDocs: the point of sale, a family class of the inventory data module (I_DataModule->PosDocs()).
// The till sells through the invoice family (an entry of code 7 on the invoice's header and lines); this
// class owns what is the till's own: the payment split of an entry (InvPos, a detail of the invoice
// header), the touch sale's header and lines (PosTrMas, PosTrDet) with its button lists, the hot-key
// buttons kept with the settings (PosButtons) and the cashier's shifts (PosShift); the named handlers of
// their rules; the bill, the tender and the save of an entry; the cash drawer, the receipt printer, the
// pole display and the hot view. It builds on what the module shares (the invoice family and its save,
// the settings, the lookups). Rules raise InitError with the program's texts. The payment split runs on
// FDConnection1 with the invoice family, every other chain on SQLConnAcctData. Main thread only.

#include "IvCounter.h"
#include "IvFamilies.h"
#include "shell/core/DataChain.h"

#include <QString>
#include <QVector>

#include <optional>

class TIvShared;

class TIvPosDocs {
public:
    // The module that owns the object, with its chains set up; its shared rules must outlive it.
    explicit TIvPosDocs(TIvShared &shared);
    TIvPosDocs(const TIvPosDocs &) = delete;
    TIvPosDocs &operator=(const TIvPosDocs &) = delete;

    DataChain InvPos;  // the payment rows of the invoice-family entry in view
    DataChain PosTrMas, PosTrDet;
    DataChain PosButtons, PosShift;
    DataChain BtnItems, PBtnCategory, PProductList;
    DataSet &cdsInvPos = InvPos.cds;
    DataSet &cdsPosTrMas = PosTrMas.cds, &cdsPosTrDet = PosTrDet.cds;
    DataSet &cdsPosButtons = PosButtons.cds, &cdsPosShift = PosShift.cds;
    DataSet &cdsBtnItems = BtnItems.cds, &cdsPBtnCategory = PBtnCategory.cds,
            &cdsPProductList = PProductList.cds;

    // ==== The till's datasets and buttons (IvPosDocs.cpp) ==================================================
    // The paid amounts of the touch sale shown with the base currency's decimals.
    void PosCurrencyDisplayFormat();
    // The caption of button group index (0 = "A" .. 6 = "G"): POS_CAT_x, or the letter when empty.
    QString PosGroupCaption(int index);
    // A button row for each product not on a button yet, in the group (its caption and letter), then all
    // written (none may be refused) and read again; the number of buttons added.
    int AddPosButtons(const QVector<int> &prodKeys, const QString &groupCaption, int groupIndex);
    // The Find list of the POS sales (code 7) of the open year by number.
    static QString PosSaleFindSql();

    // ==== The sale of an entry (IvPosDocsSale.cpp) =========================================================
    // What the cashier is told when the till has no pay type to take a sale with, naming where to set them
    // up.
    static const QString kNoPayTypes;
    bool HasPayTypes();
    // The payment rows of the entry in view as they are typed, summed in the document's currency.
    double PosAllocated();
    // The bill the payments settle: the entry's total, rounded to its currency.
    double PosBill();
    // The bill, the payment rows and the cash tendered (unset: none) as the panel shows them.
    TIvPosSettlement PosSettlement(std::optional<double> tendered);
    // The close check of the payment details: a row being entered is posted when it names a pay type (an
    // empty one is dropped); a row without a pay type raises InitError "Payment Type cannot be empty.", a
    // row of the bill's other sign (taking money in on a refund, paying out on a sale) names its pay type
    // and amount, rows adding up to more than the bill "More amount allocated." with both figures.
    void ValidatePOStotals();
    // Refuses the delete of the only payment row ("Atleast one payment type should be selected.").
    void CheckPosPaymentDelete();
    // Refuses cash tendered short of what it must pay (the bill less the rows of other pay types).
    void CheckTender(double tendered);
    // The save of a point-of-sale entry; one with no lines is refused. With cash tendered, the row of the
    // cash account's pay type takes what the tender pays (short of it: refused); without, the payment rows
    // must be there and add up to the bill. A return (a bill below nothing) is given back in cash for what
    // the other rows do not. PAIDAMOUNT is then the bill the rows post, TENDERED the cash handed over (none
    // without a tender, nor on a return). Any refusal is an InitError with
    // nothing written; the invoice family's save writes the rows in the sale's transaction. After a committed
    // save the receipt prints when POS_PRNONSAVE is 1 and the pole display greets the next customer; after a
    // failure neither happens.
    TIvSaveResult SavePOS(const std::optional<TIvEditStart> &editStart = std::nullopt,
                          std::optional<double> tendered = std::nullopt);
    // Opens the cash drawer: the kick ESC p 0 25 250 on the workstation's "CashDrawer" device (the receipt
    // printer's device for "Receipt Printer"); a device that fails is a warning.
    void OpenCashDrawer();
    // The receipt of the saved entry in view, through the receipt printer service.
    void PrintPOSReceipt();
    // The sales discount account of DEFA_AC is an account of the chart.
    bool CheckPOSDiscountAccount();
    // Writes to the pole display; a device that fails is reported as a warning, the till goes on.
    void ShowOnPole(const TIvPoleLines &lines);
    // The hot view's product by key, or by any of its five codes (without case); unset when there is none
    // or it has no price of the POS price type.
    std::optional<TIvHotViewProduct> HotViewProduct(qint32 prodKey);
    std::optional<TIvHotViewProduct> HotViewProduct(const QString &code);

private:
    void InitChains();
    void InitPosRules();
    // The pay type into the entry's cash account, 0 when there is none.
    qint32 cashPayType();
    void settleCash(const TIvPosSettlement &s);
    // Takes the rows of the cash account's pay type off the entry (none while a row is being entered).
    void dropCashRows();
    void cdsInvPosPAYKEYValidate(Field &);
    void cdsInvPosBeforeInsert(DataSet &);  // also before edit and before delete
    void cdsPosButtonsBeforeEdit(DataSet &);
    void cdsPosButtonsBeforeInsert(DataSet &);
    void cdsPosButtonsNewRecord(DataSet &);
    void cdsPosButtonsReconcileError(DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &);
    void cdsPosTrMasNewRecord(DataSet &);
    void cdsPosTrMasCalcFields(DataSet &);
    void cdsPosTrMasDISC_PERValidate(Field &);
    void cdsPosTrMasDISC_AMOUNTValidate(Field &);
    void cdsPosTrDetCalcFields(DataSet &);
    void cdsBtnItemsCalcFields(DataSet &);

    TIvShared &m_;
    qint32 btnId_ = 0;  // the last button's id while a button row is added
};
