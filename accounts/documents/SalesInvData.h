#pragma once
// The rules of the accounts-side invoice screen (TSalesInvForm) without its widgets: invoices, purchases,
// debit and credit notes, bank deposits, advance invoices and cash memos (codes 1, 2, 10, 11, 13, 14, 15,
// 17, 21; 22 from the reports) posted straight into the ledger: one header account against account lines
// with line discounts, a header discount, tax per line and the voucher's currency. The journal's data
// (JvData.h) with the invoice's own arithmetic: the lines' tax and net amounts, the header totals, the
// generated tax and discount lines (TRAN_TYPE_ID 99, serial 100 upward, hidden from the lines), the line
// descriptions (TRANDETD), the purchase-order download and the save. Main thread only.

#include "JvData.h"

class TSalesInvData : public TJvData {
public:
    TSalesInvData();
    ~TSalesInvData() override;

    DataChain TranDetD;
    DataSet &cdsTranDetD = TranDetD.cds;  // descriptions of the current line
    // The net amount and the POKEY of the purchase order downloaded into this voucher, 0 when none.
    Currency POAmt;
    qint32 POKey = 0;

    // The tax-account side of the code: the tax code's RAC_CODE for sales codes, PAC_CODE otherwise.
    bool SalesSide() const;
    // Tax is shown and posted: tax enabled and a voucher of this module.
    bool TaxShown() const;

    // The header discount editors left (percent or amount): the other one follows, and the base amount.
    void HeaderDiscountEntered(bool percent);
    // DEFA_AC's discount account of the header's side into dmAccounts->DefSalesDiscAc; refuses when the
    // account does not exist.
    void CheckSalesDiscountAccount();
    // Regenerates the tax and discount lines from the ordinary lines.
    void PostInvoiceTaxLines();
    // The line's FC_AMOUNT and NARRATION from its descriptions (after the descriptions dialog).
    void TakeLineDetails();

    // Fills the voucher from the purchase order picked, read once by its key in the layout of
    // "no;date;supplier;name;tel;amount;ref;narration;desc;~account>total,account>total,"
    // (PurchaseOrderText), whichever picker chose it; nothing for no key or no such order. Missing fields
    // stay empty. The save marks the order of poKey transferred: order numbers repeat across years.
    void DownloadPurchaseOrder(qint32 poKey);
    // The picker's text for one purchase order (its POKEY); empty when there is no such order.
    static QString PurchaseOrderText(qint32 poKey);
    // Open orders not yet transferred, for the picker's search (POKEY first).
    static QString OpenPurchaseOrdersQuery();

    // The saved voucher's exchange files for its branch in the synchronisation folder: cm_1<branch><number
    // in 6 digits>.cds with its header row (a cancelled one too), cm_2...cds with its lines. Without a branch
    // the user is told "Branch Code not entered!" and nothing is written.
    void ExportInvoiceBranchFiles(const QString &folder);

    bool MayChange() const override;
    void RecalcJvTotals() override;
    void SaveJv() override;

    void cdsTranHeadNewRecord(DataSet &ds) override;
    void cdsTranHeadBeforePost(DataSet &ds) override;
    void cdsTranDetCalcFields(DataSet &ds) override;
    void cdsTranDetAfterPost(DataSet &ds) override;
    void cdsTranDetAC_CODEValidate(Field &Sender) override;
    void cdsTranDetFC_AMOUNTValidate(Field &Sender) override;

protected:
    bool TemplateCarriesHeader() const override { return true; }
    void AfterOpenVoucher() override;

private:
    void checkJobBudget(DataSet &line, const QString &indent, bool plain);
    void setDueDate(DataSet &header);
    bool discountFromAmount_ = false;
    int nextSubKey_ = 1;
};
