// Point of sale: the payment split of an entry, the hot-key buttons kept with the settings, and the
// datasets of a touch sale.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Numbering.h"

using namespace ivrules;

namespace {
// The columns of the payment split. New-record zeroing, display formats, the cash calculation and
// clearPaid all loop over this list, so a column added here takes part in all four.
const char *kPaidAmounts[] = {"AMT1", "AMT2", "AMT3", "AMT4", "AMT5", "AMT6", "AMT7", "AMT8", "AMT9"};

// A new discount changes the net, so a split entered against the old net no longer fits. Both
// discount validators call this once the new discount stands.
void clearPaid(DataSet &h) {
    putQuiet(h, "PAIDAMOUNT", 0.0);
    for (const char *n : kPaidAmounts) putQuiet(h, n, 0.0);
}
}  // namespace

// Connects the point-of-sale datasets to their handlers and declares the calculated and lookup
// fields. The handlers capture this module by pointer, so they may fire only while it lives.
void TI_DataModule::InitPosRules() {
    validate(cdsInvPos, "PAYKEY", [this](Field &f) { cdsInvPosPAYKEYValidate(f); });

    DataSet &b = cdsPosButtons;
    b.BeforeEdit = [this](DataSet &ds) { cdsPosButtonsBeforeEdit(ds); };
    b.BeforeInsert = [this](DataSet &ds) { cdsPosButtonsBeforeInsert(ds); };
    b.OnNewRecord = [this](DataSet &ds) { cdsPosButtonsNewRecord(ds); };
    b.OnReconcileError = [this](DataSet &d, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
        cdsPosButtonsReconcileError(d, e, k, a);
    };

    DataSet &t = cdsPosTrMas;
    // cdsPosTrMasCalcFields fills these by the same names; a name changed here must change there
    // too.
    for (const char *n : {"cash", "netamount", "changeamt", "salesamt"})
        t.AddCalcField(QLatin1String(n), FieldType::Float);
    t.OnNewRecord = [this](DataSet &ds) { cdsPosTrMasNewRecord(ds); };
    t.OnCalcFields = [this](DataSet &ds) { cdsPosTrMasCalcFields(ds); };
    validate(t, "DISC_PER", [this](Field &f) { cdsPosTrMasDISC_PERValidate(f); });
    validate(t, "DISC_AMOUNT", [this](Field &f) { cdsPosTrMasDISC_AMOUNTValidate(f); });

    DataSet &d = cdsPosTrDet;
    d.AddCalcField(QStringLiteral("Amount"), FieldType::Float).SetDisplayFormat(QStringLiteral("0.000"));
    declare(d, "PRICE").SetDisplayFormat(QStringLiteral("0.000"));
    d.AddLookupField(QStringLiteral("ProdDesc"), FieldType::String, 200, &cdsPProductList,
                     QStringLiteral("PRODKEY"), QStringLiteral("PRODKEY"), QStringLiteral("PRODDESC"));
    d.OnCalcFields = [this](DataSet &ds) { cdsPosTrDetCalcFields(ds); };

    DataSet &i = cdsBtnItems;
    // Filled from CAT_ID in cdsBtnItemsCalcFields, while the other three fields are looked up in
    // cdsPProductList by PRODKEY.
    i.AddCalcField(QStringLiteral("category"), FieldType::String, 60);
    i.AddLookupField(QStringLiteral("proddesc"), FieldType::String, 200, &cdsPProductList,
                     QStringLiteral("PRODKEY"), QStringLiteral("PRODKEY"), QStringLiteral("PRODDESC"));
    i.AddLookupField(QStringLiteral("prodcode1"), FieldType::String, 25, &cdsPProductList,
                     QStringLiteral("PRODKEY"), QStringLiteral("PRODKEY"), QStringLiteral("PRODCODE1"));
    i.AddLookupField(QStringLiteral("price"), FieldType::Float, 0, &cdsPProductList,
                     QStringLiteral("PRODKEY"), QStringLiteral("PRODKEY"), QStringLiteral("PRICE"));
    i.OnCalcFields = [this](DataSet &ds) { cdsBtnItemsCalcFields(ds); };
}

// Gives the payment row the account of the chosen pay type. The pay type list is opened on first
// use, and a key it does not hold leaves AC_CODE untouched.
void TI_DataModule::cdsInvPosPAYKEYValidate(Field &f) {
    DataSet &types = lookups().cdsPayTypeL;
    if (!types.Active())
        types.Open();
    if (types.Locate(QStringLiteral("PAYKEY"), f.Value()))
        F(f.Owner(), "AC_CODE").SetValue(F(types, "AC_CODE").Value());
}

void TI_DataModule::cdsInvPosBeforeInsert(DataSet &) {
    if (cdsInvMas.Active())
        ensureEditing(cdsInvMas);
}

// The buttons are kept with the settings, so the settings record must be in edit state before a
// button changes.
void TI_DataModule::cdsPosButtonsBeforeEdit(DataSet &) {
    ensureEditing(Settings());
}

// Runs before cdsPosButtonsNewRecord and leaves in BtnId the number to count on from: 0 for an
// empty set, otherwise the id of the last row. With a last id of 12 the new button becomes 13.
// This relies on the last row carrying the highest id.
void TI_DataModule::cdsPosButtonsBeforeInsert(DataSet &ds) {
    ensureEditing(Settings());
    if (ds.IsEmpty()) {
        BtnId = 0;
        return;
    }
    ds.Last();
    BtnId = I(ds, "BTN_ID");
}

void TI_DataModule::cdsPosButtonsNewRecord(DataSet &ds) {
    ++BtnId;
    F(ds, "BTN_ID").SetAsInteger(BtnId);
    F(ds, "BUTTON_NO").SetAsInteger(BtnId);
}

void TI_DataModule::cdsPosButtonsReconcileError(DataSet &ds, const ReconcileError &e, UpdateKind kind,
                                                ReconcileAction &action) {
    action = ReconcileAction::Abort;  // the save tells the user
}

// The decimals come from the base currency, so this can only run once dmAccounts can supply them.
// It changes the display, not the stored amounts.
void TI_DataModule::PosCurrencyDisplayFormat() {
    const QString format = GetDecimalFormat(dmAccounts->AC_BaseCurrencyDecimals());
    for (const char *n : kPaidAmounts) declare(cdsPosTrMas, n).SetDisplayFormat(format);
    for (const char *n : {"AMOUNT", "DISC_AMOUNT", "PAIDAMOUNT"})
        declare(cdsPosTrMas, n).SetDisplayFormat(format);
}

// Fills a new touch sale: a date inside the accounting period, its key and voucher number, base
// currency at rate 1, and zero amounts.
void TI_DataModule::cdsPosTrMasNewRecord(DataSet &ds) {
    QDate date = WorkingDate;
    const QDate start = dmAccounts->AC_TrStDate().date(), end = dmAccounts->AC_TrEnDate().date();
    // The working date is pulled to the nearer end of the period: with a period ending 31
    // December, a working date of 5 January gives 31 December. An invalid bound does not limit.
    if (start.isValid() && date < start)
        date = start;
    if (end.isValid() && date > end)
        date = end;
    F(ds, "VOUCHERDATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
    F(ds, "TRANKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("P_TRANKEY")));
    {
        // A transaction of its own, committed at once, so none stays open while the sale is being
        // entered.
        DbTransaction tr(AcctDataConnection());
        F(ds, "VOUCHER_NO").SetAsInteger(GetNextVoucherNo(tr, dmAccounts->AC_ActiveFinYrCode(), 7));
        tr.commit();
    }
    F(ds, "USERID").SetAsString(CurrentUserName);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "CURRENCY_CODE").SetAsString(dmAccounts->AC_BaseCurrency());
    F(ds, "CONV_RATE").SetAsFloat(1);
    F(ds, "AC_CODE").SetAsString(QString());
    for (const char *n : kPaidAmounts) F(ds, n).SetAsCurrency(Currency());
    F(ds, "AMOUNT").SetAsCurrency(Currency());
    put(ds, "DISC_PER", 0.0);
    put(ds, "DISC_AMOUNT", 0.0);
    F(ds, "PAIDAMOUNT").SetAsCurrency(Currency());
}

// With AMOUNT 100, DISC_AMOUNT 10, AMT1 30 and PAIDAMOUNT 100, the net is 90, cash is the
// unallocated 60, and changeamt is -10: negative means money to give back.
void TI_DataModule::cdsPosTrMasCalcFields(DataSet &ds) {
    const int b = dmAccounts->AC_BaseCurrencyDecimals();
    try {
        const double net = RoundN(M(ds, "AMOUNT") - M(ds, "DISC_AMOUNT"), b);
        double paid = 0;
        for (const char *n : kPaidAmounts) paid += M(ds, n);
        setMoney(F(ds, "salesamt"), net);
        setMoney(F(ds, "netamount"), net);
        setMoney(F(ds, "changeamt"), RoundN(net - M(ds, "PAIDAMOUNT"), b));
        setMoney(F(ds, "cash"), ivmath::at4(net - paid));
    } catch (const ERangeError &) {
        // A figure too large to round leaves the calculated fields as they were.
    }
}

namespace {
void refuseDiscountOutOfBounds(Field &f) {
    if (f.AsFloat() < 0 || f.AsFloat() > 99) {
        putQuiet(f.Owner(), "DISC_AMOUNT", 0.0);
        throw InitError(QStringLiteral("Invalid discount"));
    }
}
}  // namespace

void TI_DataModule::cdsPosTrMasDISC_PERValidate(Field &f) {
    refuseDiscountOutOfBounds(f);
    DataSet &ds = f.Owner();
    // Each of the two validators writes the other's field. Without this, a write here would fire
    // the other one, which would write back.
    Detach off(ds, {"DISC_PER", "DISC_AMOUNT"});
    const double amount = M(ds, "AMOUNT");
    // Without an amount there is nothing to take a discount from; the payment split is left as it
    // is.
    if (amount == 0) {
        F(ds, "DISC_AMOUNT").SetAsCurrency(Currency());
        return;
    }
    // 10 percent on an amount of 250 gives 25, rounded to the base currency's decimals.
    setMoney(F(ds, "DISC_AMOUNT"), RoundN(f.AsFloat() * amount / 100, dmAccounts->AC_BaseCurrencyDecimals()));
    clearPaid(ds);
}

void TI_DataModule::cdsPosTrMasDISC_AMOUNTValidate(Field &f) {
    refuseDiscountOutOfBounds(f);
    DataSet &ds = f.Owner();
    Detach off(ds, {"DISC_PER", "DISC_AMOUNT"});
    const double amount = M(ds, "AMOUNT");
    // Also keeps the division below from running on zero.
    if (amount == 0) {
        f.SetAsCurrency(Currency());
        return;
    }
    // The reverse of the percent validator: 25 on 250 gives 10 percent, kept unrounded.
    const double percent = f.AsCurrency().toDouble() / amount * 100;
    F(ds, "DISC_PER").SetAsFloat(percent);
    // The first check looked at the bare figure, this one at the percentage it makes: 50 on an
    // amount of 40 gives 125 percent, so DISC_PER goes back to 0 and the entry is refused.
    if (percent >= 0 && percent <= 99) {
        clearPaid(ds);
        return;
    }
    F(ds, "DISC_PER").SetAsFloat(0);
    throw InitError(QStringLiteral("Invalid discount"));
}

void TI_DataModule::cdsPosTrDetCalcFields(DataSet &ds) {
    setMoney(F(ds, "Amount"), ivmath::at4(N(ds, "QUANTITY") * M(ds, "PRICE")));
}

void TI_DataModule::cdsBtnItemsCalcFields(DataSet &ds) {
    const int cat = I(ds, "CAT_ID");
    QString caption;
    // CAT_ID 3 reads BTN3_CAPTION from the current row. A number outside 1 to 5, or a closed or
    // empty category set, leaves the caption empty instead of asking for a column by a wrong name.
    if (cat >= 1 && cat <= 5 && cdsPBtnCategory.Active() && !cdsPBtnCategory.IsEmpty())
        caption =
            F(cdsPBtnCategory, QStringLiteral("BTN%1_CAPTION").arg(cat).toLatin1().constData()).AsString();
    F(ds, "category").SetAsString(caption);
}
