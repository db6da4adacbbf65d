// The point of sale's own datasets: the payment split of an entry, the touch sale's header and lines with
// its button lists, the hot-key buttons kept with the settings and the cashier's shifts; their chains and
// rules.
#include "IvPosDocs.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvSalesDocs.h"
#include "IvShared.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

#include <iterator>

using namespace ivrules;

namespace {
// The nine payment columns of a touch sale. Clearing a payment, the display formats, a new sale's
// zeros and the cash remainder all loop over this list, so a column added here is taken up by all
// four.
const char *kPaidAmounts[] = {"AMT1", "AMT2", "AMT3", "AMT4", "AMT5", "AMT6", "AMT7", "AMT8", "AMT9"};

// Position matters: index 0 pairs with button group letter A, index 6 with G. The array's length
// is also the upper bound both for captions and for adding buttons.
const char *const kGroupColumns[] = {"POS_CAT_A", "POS_CAT_B", "POS_CAT_C", "POS_CAT_D",
                                     "POS_CAT_E", "POS_CAT_F", "POS_CAT_G"};

// A code search of the year's POS sales (the invoice search of code 7).
const char *kPosSaleFindSql =
    "SELECT M.INVNO, M.INVDATE AS InvDate, M.LPONO AS location, M.REFNO, M.SALESMAN_CODE, M.AMOUNT, "
    "M.DISC_AMOUNT, M.NARRATION AS Narration, N.AC_NAME, N.CONTACT_PERSON, N.ADDRESS1, N.ADDRESS2, "
    "N.ADDRESS3, "
    "N.TELEPHONE1, N.TELEPHONE2, N.FACSIMILE FROM I_INVMAS M LEFT JOIN I_ADDLNARR N ON N.TRAN_CODE = "
    "M.TRAN_CODE "
    "AND N.TRAN_KEY = M.INVKEY WHERE M.TRAN_CODE = 7 AND M.FIN_YR_CODE = %1 ORDER BY M.INVNO";

// Both discount rules call this once they have changed the net, because a payment split entered
// for the old net no longer fits. The total goes to zero together with its nine parts so that the
// two cannot disagree.
void clearPaid(DataSet &h) {
    putQuiet(h, "PAIDAMOUNT", 0.0);
    for (const char *n : kPaidAmounts) putQuiet(h, n, 0.0);
}

using D = TIvPosDocs;

// The touch sale's header selects one sale by its key, its lines follow it; the lists it reads.
const ChainSetup<D> kPosChains[] = {
    {&D::PosTrMas, "select * from P_TRMAS where TRANKEY = :TRANKEY"},
    {&D::PosTrDet, "select * from P_TRDET where TRANKEY = :TRANKEY order by SLKEY", &D::PosTrMas, "TRANKEY",
     "TRANKEY;SLKEY"},
    {&D::PosButtons, "select * from I_POSBTNS order by BTN_ID"},
    {&D::PosShift, "select * from I_POSSHIFT where USERID = :USERID order by SHIFT_ID"},
    {&D::BtnItems, "select * from P_BTNITEMS order by CAT_ID, ITEM_ID"},
    {&D::PBtnCategory, "select * from P_BTNCATEGORY"},
    {&D::PProductList,
     "select C.CATDESC, P.PRODKEY, P.PRODCODE1, P.PRODCODE2, P.PRODDESC, R.PRICE, P.LPKGSTOCK "
     "from I_PRODUCT P left join I_CATEGORY C on C.CATKEY = P.CATKEY "
     "left join I_PRODPRICE R on R.PRODKEY = P.PRODKEY and R.PTYPEKEY = 1 "
     "where P.ISACTIVE = 1 order by C.CATDESC, P.PRODDESC"},
};

}  // namespace

// Builds a chain whose text name is the member's own name, with updates matched on the key alone.
// InvPos is written out in the constructor because it takes a further argument.
#define IV_KEYED(name) name(QStringLiteral(#name), QString(), UpdateMode::WhereKeyOnly)

// InitChains takes the address of the invoice header's chain through the shared value, so the
// sales documents must already exist when this object is built. Members are initialised before the
// body runs, so m_ is ready for both calls.
TIvPosDocs::TIvPosDocs(TIvShared &shared)
    : InvPos(QStringLiteral("InvPos"), QString(), UpdateMode::WhereKeyOnly, DataChain::On::Direct),
      IV_KEYED(PosTrMas),
      IV_KEYED(PosTrDet),
      IV_KEYED(PosButtons),
      IV_KEYED(PosShift),
      IV_KEYED(BtnItems),
      IV_KEYED(PBtnCategory),
      IV_KEYED(PProductList),
      m_(shared) {
    InitChains();
    InitPosRules();
}

#undef IV_KEYED

void TIvPosDocs::InitChains() {
    // The payment rows follow the invoice header of the module.
    setUpChain(InvPos, "select * from I_INVPOS where INVKEY = :INVKEY", &m_.SalesDocs().InvMas, "INVKEY",
               "INVKEY;PAYKEY", "INVKEY;PAYKEY");
    applyChainSetups(*this, kPosChains);
    // The touch sale's header selects one sale; none until one is opened.
    PosTrMas.sds.SetParam(QStringLiteral("TRANKEY"), -1);
    PosShift.sds.SetParam(QStringLiteral("USERID"), QString());
    // The list is a join of product, category and price that feeds the lookup fields of the sale
    // lines and the button items; it is never written back.
    PProductList.cds.SetReadOnly(true);
    // A refused payment row stops the write-back; the save's result or exception tells the user, once.
    InvPos.cds.OnReconcileError = [](DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &a) {
        a = ReconcileAction::Abort;
    };
}

// Ties each dataset's events and field rules to the methods below and adds the fields that are
// computed or looked up rather than stored.
void TIvPosDocs::InitPosRules() {
    DataSet &p = cdsInvPos;
    validate(p, "PAYKEY", [this](Field &f) { cdsInvPosPAYKEYValidate(f); });
    // One handler serves insert, edit and delete, since each of them changes the invoice's
    // payments and must touch its header.
    for (DataSet::Event *e : {&p.BeforeInsert, &p.BeforeEdit, &p.BeforeDelete})
        *e = [this](DataSet &ds) { cdsInvPosBeforeInsert(ds); };

    DataSet &b = cdsPosButtons;
    b.BeforeEdit = [this](DataSet &ds) { cdsPosButtonsBeforeEdit(ds); };
    b.BeforeInsert = [this](DataSet &ds) { cdsPosButtonsBeforeInsert(ds); };
    b.OnNewRecord = [this](DataSet &ds) { cdsPosButtonsNewRecord(ds); };
    b.OnReconcileError = [this](DataSet &d, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
        cdsPosButtonsReconcileError(d, e, k, a);
    };

    DataSet &t = cdsPosTrMas;
    for (const char *n : {"cash", "netamount", "changeamt", "salesamt"})
        t.AddCalcField(QLatin1String(n), FieldType::Float);
    t.OnNewRecord = [this](DataSet &ds) { cdsPosTrMasNewRecord(ds); };
    t.OnCalcFields = [this](DataSet &ds) { cdsPosTrMasCalcFields(ds); };
    validate(t, "DISC_PER", [this](Field &f) { cdsPosTrMasDISC_PERValidate(f); });
    validate(t, "DISC_AMOUNT", [this](Field &f) { cdsPosTrMasDISC_AMOUNTValidate(f); });

    DataSet &d = cdsPosTrDet;
    d.AddCalcField(QStringLiteral("Amount"), FieldType::Float).SetDisplayFormat(QStringLiteral("0.000"));
    declare(d, "PRICE").SetDisplayFormat(QStringLiteral("0.000"));
    // Finds the description in the product list by PRODKEY, so no copy of it is kept on the sale
    // line.
    d.AddLookupField(QStringLiteral("ProdDesc"), FieldType::String, 200, &cdsPProductList,
                     QStringLiteral("PRODKEY"), QStringLiteral("PRODKEY"), QStringLiteral("PRODDESC"));
    d.OnCalcFields = [this](DataSet &ds) { cdsPosTrDetCalcFields(ds); };

    DataSet &i = cdsBtnItems;
    i.AddCalcField(QStringLiteral("category"), FieldType::String, 60);
    i.AddLookupField(QStringLiteral("proddesc"), FieldType::String, 200, &cdsPProductList,
                     QStringLiteral("PRODKEY"), QStringLiteral("PRODKEY"), QStringLiteral("PRODDESC"));
    i.AddLookupField(QStringLiteral("prodcode1"), FieldType::String, 25, &cdsPProductList,
                     QStringLiteral("PRODKEY"), QStringLiteral("PRODKEY"), QStringLiteral("PRODCODE1"));
    i.AddLookupField(QStringLiteral("price"), FieldType::Float, 0, &cdsPProductList,
                     QStringLiteral("PRODKEY"), QStringLiteral("PRODKEY"), QStringLiteral("PRICE"));
    i.OnCalcFields = [this](DataSet &ds) { cdsBtnItemsCalcFields(ds); };
}

// Carries the payment type's account code onto the payment row. The list of types is opened on
// first use; a PAYKEY it does not hold leaves AC_CODE as it was.
void TIvPosDocs::cdsInvPosPAYKEYValidate(Field &f) {
    DataSet &types = m_.lookups().cdsPayTypeL;
    if (!types.Active())
        types.Open();
    if (types.Locate(QStringLiteral("PAYKEY"), f.Value()))
        F(f.Owner(), "AC_CODE").SetValue(F(types, "AC_CODE").Value());
}

// Puts the invoice header into edit before a payment row changes, despite the name also for edits
// and deletes. With the header closed there is nothing to mark.
void TIvPosDocs::cdsInvPosBeforeInsert(DataSet &) {
    if (m_.SalesDocs().cdsInvMas.Active())
        ensureEditing(m_.SalesDocs().cdsInvMas);
}

void TIvPosDocs::cdsPosButtonsBeforeEdit(DataSet &) {
    ensureEditing(m_.Settings());
}

// Reads the last button's number into btnId_ before the new row exists; cdsPosButtonsNewRecord
// then adds one. The chain's query sorts by BTN_ID, so the last row loaded carries the highest
// number. With a last button of 12 the new one becomes 13; with no buttons it becomes 1.
void TIvPosDocs::cdsPosButtonsBeforeInsert(DataSet &ds) {
    ensureEditing(m_.Settings());
    if (ds.IsEmpty()) {
        btnId_ = 0;
        return;
    }
    ds.Last();
    btnId_ = I(ds, "BTN_ID");
}

// Relies on the before-insert handler having just set btnId_. BTN_ID and BUTTON_NO start out
// equal.
void TIvPosDocs::cdsPosButtonsNewRecord(DataSet &ds) {
    ++btnId_;
    F(ds, "BTN_ID").SetAsInteger(btnId_);
    F(ds, "BUTTON_NO").SetAsInteger(btnId_);
}

void TIvPosDocs::cdsPosButtonsReconcileError(DataSet &, const ReconcileError &, UpdateKind,
                                             ReconcileAction &action) {
    action = ReconcileAction::Abort;  // the save tells the user
}

// Needs the base currency to be known, which is why it stands apart from the constructor's set-up.
void TIvPosDocs::PosCurrencyDisplayFormat() {
    const QString format = GetDecimalFormat(dmAccounts->AC_BaseCurrencyDecimals());
    for (const char *n : kPaidAmounts) declare(cdsPosTrMas, n).SetDisplayFormat(format);
    for (const char *n : {"AMOUNT", "DISC_AMOUNT", "PAIDAMOUNT"})
        declare(cdsPosTrMas, n).SetDisplayFormat(format);
}

void TIvPosDocs::cdsPosTrMasNewRecord(DataSet &ds) {
    // The working date is pulled into the accounting period: a date three days past the end
    // becomes the end date, one before the start becomes the start. A bound that is not a valid
    // date is skipped.
    QDate date = WorkingDate;
    const QDate start = dmAccounts->AC_TrStDate().date(), end = dmAccounts->AC_TrEnDate().date();
    if (start.isValid() && date < start)
        date = start;
    if (end.isValid() && date > end)
        date = end;
    F(ds, "VOUCHERDATE").SetAsDateTime(QDateTime(date, QTime(0, 0)));
    // The key is drawn as soon as the header is created, since the sale's lines are tied to it by
    // TRANKEY.
    F(ds, "TRANKEY").SetAsInteger(dmAccounts->NextGeneratorValue(QStringLiteral("P_TRANKEY")));
    F(ds, "VOUCHER_NO")
        .SetAsInteger(GetNextVoucherNo(AcctDataConnection(), dmAccounts->AC_ActiveFinYrCode(), 7));
    F(ds, "USERID").SetAsString(CurrentUserName);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "CURRENCY_CODE").SetAsString(dmAccounts->AC_BaseCurrency());
    F(ds, "CONV_RATE").SetAsFloat(1);
    F(ds, "AC_CODE").SetAsString(QString());
    for (const char *n : kPaidAmounts) F(ds, n).SetAsCurrency(Currency());
    // AMOUNT is zeroed ahead of the discounts, so a discount rule that runs here takes its exit
    // for a zero amount.
    F(ds, "AMOUNT").SetAsCurrency(Currency());
    put(ds, "DISC_PER", 0.0);
    put(ds, "DISC_AMOUNT", 0.0);
    F(ds, "PAIDAMOUNT").SetAsCurrency(Currency());
}

// With AMOUNT 50, DISC_AMOUNT 5, PAIDAMOUNT 60 and AMT1 20 as the sole split, salesamt and
// netamount are 45, changeamt is 45 - 60 = -15 and cash is 45 - 20 = 25. The cash figure is thus
// what the nine payment columns leave uncovered and does not look at PAIDAMOUNT.
void TIvPosDocs::cdsPosTrMasCalcFields(DataSet &ds) {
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
// Zero and 99 themselves pass. DISC_AMOUNT is cleared before the throw so that a refused entry
// leaves no earlier discount in the net; the write is quiet because the callers have not yet
// detached the discount rules.
void refuseDiscountOutOfBounds(Field &f) {
    if (f.AsFloat() < 0 || f.AsFloat() > 99) {
        putQuiet(f.Owner(), "DISC_AMOUNT", 0.0);
        throw InitError(QStringLiteral("Invalid discount"));
    }
}
}  // namespace

void TIvPosDocs::cdsPosTrMasDISC_PERValidate(Field &f) {
    refuseDiscountOutOfBounds(f);
    DataSet &ds = f.Owner();
    // Each discount field's rule writes the other field. Without detaching both, setting
    // DISC_AMOUNT here would start its rule, which would write DISC_PER again.
    Detach off(ds, {"DISC_PER", "DISC_AMOUNT"});
    const double amount = M(ds, "AMOUNT");
    if (amount == 0) {
        F(ds, "DISC_AMOUNT").SetAsCurrency(Currency());
        return;
    }
    // Ten percent of an AMOUNT of 200 gives a discount of 20, at the base currency's decimals.
    setMoney(F(ds, "DISC_AMOUNT"),
             ivmath::discountOfPercent(amount, f.AsFloat(), dmAccounts->AC_BaseCurrencyDecimals()));
    clearPaid(ds);
}

void TIvPosDocs::cdsPosTrMasDISC_AMOUNTValidate(Field &f) {
    refuseDiscountOutOfBounds(f);
    DataSet &ds = f.Owner();
    Detach off(ds, {"DISC_PER", "DISC_AMOUNT"});
    // A zero AMOUNT has to leave here, as the percentage below divides by it.
    const double amount = M(ds, "AMOUNT");
    if (amount == 0) {
        f.SetAsCurrency(Currency());
        return;
    }
    // A discount of 20 on 200 is stored as 10 percent. One of 15 on an AMOUNT of 10 gives 150
    // percent, so DISC_PER goes back to zero and the entry is refused, with the payments left
    // untouched.
    const double percent = f.AsCurrency().toDouble() / amount * 100;
    F(ds, "DISC_PER").SetAsFloat(percent);
    if (percent >= 0 && percent <= 99) {
        clearPaid(ds);
        return;
    }
    F(ds, "DISC_PER").SetAsFloat(0);
    throw InitError(QStringLiteral("Invalid discount"));
}

void TIvPosDocs::cdsPosTrDetCalcFields(DataSet &ds) {
    setMoney(F(ds, "Amount"), ivmath::at4(N(ds, "QUANTITY") * M(ds, "PRICE")));
}

// Category 3 reads BTN3_CAPTION from the category dataset's current row; the captions are columns
// of one row, so no search is made. A number outside 1 to 5, or a category list that is closed or
// empty, gives an empty caption.
void TIvPosDocs::cdsBtnItemsCalcFields(DataSet &ds) {
    const int cat = I(ds, "CAT_ID");
    QString caption;
    if (cat >= 1 && cat <= 5 && cdsPBtnCategory.Active() && !cdsPBtnCategory.IsEmpty())
        caption =
            F(cdsPBtnCategory, QStringLiteral("BTN%1_CAPTION").arg(cat).toLatin1().constData()).AsString();
    F(ds, "category").SetAsString(caption);
}

// ---- the buttons and the sales list
// ------------------------------------------------------------------------

QString TIvPosDocs::PosGroupCaption(int index) {
    // An index outside the seven groups returns an empty text instead of raising. A group whose
    // setting is blank falls back to its letter, so index 2 shows as "C".
    if (index < 0 || index >= int(std::size(kGroupColumns)))
        return {};
    const QString caption = m_.SettingText(kGroupColumns[index]).trimmed();
    return caption.isEmpty() ? QString(QLatin1Char(char('A' + index))) : caption;
}

// Adds one button for each product, saves them in one go and returns how many were added. Unlike
// PosGroupCaption, it raises on a group outside the range, before any row is touched.
int TIvPosDocs::AddPosButtons(const QVector<int> &prodKeys, const QString &groupCaption, int groupIndex) {
    if (groupIndex < 0 || groupIndex >= int(std::size(kGroupColumns)))
        throw InitError(QStringLiteral("Select a button group."));
    DataSet &b = cdsPosButtons;
    if (!b.Active())
        PosButtons.Reopen();
    int added = 0;
    for (int key : prodKeys) {
        // Keys of zero or less are skipped, as are products that already have a button in any
        // group. A key given twice is caught as well, since its first row has been posted by then.
        if (key <= 0 || b.Locate(QStringLiteral("PRODKEY"), key))
            continue;
        b.Append();
        F(b, "PRODKEY").SetAsInteger(key);
        // The caption is cut to ten characters, while BTN_GROUP keeps the group's letter, so the
        // group stays identifiable when captions are changed or shortened.
        F(b, "POS_CAT").SetAsString(groupCaption.left(10));
        F(b, "BTN_GROUP").SetAsString(QString(QLatin1Char(char('A' + groupIndex))));
        b.Post();
        ++added;
    }
    // When every key was skipped nothing is pending and no save is tried. If the save raises, the
    // reload below is not reached.
    if (b.ChangeCount() > 0)
        ApplyOrRaise(b, 0, QStringLiteral("The buttons were not saved: "));
    PosButtons.Reopen();
    return added;
}

// Only the active financial year's code is filled in; the transaction code 7 is fixed in the text
// and matches the one used to number new touch sales.
QString TIvPosDocs::PosSaleFindSql() {
    return QString::fromLatin1(kPosSaleFindSql).arg(dmAccounts->AC_ActiveFinYrCode());
}
