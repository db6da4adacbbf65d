// The inventory lookup data module: its lists, the download sources with each line's open quantity, and
// the category helpers.
#include "I_InvLkpDataModule.h"
#include "I_InvDataModule.h"
#include "IvRules.h"
#include "shell/core/Errors.h"

// Points to the first module built; a later instance leaves it alone, and it returns to null when
// that first one is destroyed.
TI_LkpDataModule *I_LkpDataModule = nullptr;

using namespace ivrules;

namespace {

// A line's quantity in its base unit, and base quantities brought back into a line's unit: the open
// quantities below compare the stock engine's base-unit figures (issued, invoiced, purchased, returned)
// with the line in one measure whatever units the linked lines use.
#define BASE(alias) "(" alias ".QUANTITY * FUNC_LMFACTOR(" alias ".UNITKEY))"
// With a line of 5 units of factor 12, BASE is 60; 24 base units issued come back as 24 / 12 = 2
// units, leaving 3. The inner brackets around expr matter, because callers pass sums.
#define IN_UNIT(expr, alias) "((" expr ") / FUNC_LMFACTOR(" alias ".UNITKEY))"
// Float residue of base-unit sums is not an open quantity.
#define OPEN_EPS "0.0000001"

const char *kProdTransL =
    "select V.*, P.DISC_LIMIT, P.CCKEY, P.MAXLEVEL as LMAXLEVEL, V.LOWERUNIT as LLOWERUNIT "
    "from VI_I_PRODUCTS V join I_PRODUCT P on P.PRODKEY = V.PRODKEY order by V.PRODKEY";
// :PRODKEY takes its value from the product row the list follows, as set up in InitLists. The
// inner join leaves out stock rows that have no location record.
const char *kProdLocTransL =
    "select L.LOCKEY, L.LOCKEY as LLOCKEY, O.LOCCODE, O.LOCDESC, L.PRODKEY, L.LPKGSTOCK, L.LPKGOSTOCK "
    "from I_PRODLOC L join I_LOCATION O on O.LOCKEY = L.LOCKEY where L.PRODKEY = :PRODKEY order by L.LOCKEY";
// %1 takes the quoted subgroup types: 'P' for ProdVendors, 'R' for ProdCustL and both for PartyL.
// Accounts without a parent in ACLEVEL3 drop out through the inner join.
const char *kParties =
    "select M.AC_CODE, M.AC_NAME, L3.SUBGROUP_TYPE from ACMASTER M join ACLEVEL3 L3 on L3.L3_CODE = "
    "M.PARENT_CODE where L3.SUBGROUP_TYPE in (%1) order by M.AC_NAME";

// Put in for %1 in the order, goods receipt and purchase headers below. The names need I_ADDLNARR
// joined as N, and because that is a left join they are null for a document without such a row.
const char *kNarrCols =
    "N.AC_NAME, N.CONTACT_PERSON, N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, N.TELEPHONE1, N.TELEPHONE2, "
    "N.FACSIMILE, "
    "N.UFLD1, N.UFLD2, N.UFLD3, N.UFLD4, N.UFLD5, N.REMARKS, N.POSTED_TRAN_CODE, N.POSTED_TRAN_NO";

// Active sales returns' base quantity of one invoice line, and so of the other sources.
#define SR_BASE(d) \
    "(select coalesce(sum(" BASE("S") "), 0) from I_SRDET S join I_SRMAS R on R.SRKEY = S.SRKEY where " \
    "R.TRAN_STATUS = 'A' and S.INVKEY = " d ".INVKEY and S.INVSLKEY = " d ".SLKEY)"
// The argument is the alias of the outer line, and must not be S or R, which the subselect uses
// itself. Coalesce matters: a sum over no rows is null and would turn the whole balance null
// instead of leaving the line fully open.
#define PR_BASE(d) \
    "(select coalesce(sum(" BASE("S") "), 0) from I_PRDET S join I_PRMAS R on R.PRKEY = S.PRKEY where " \
    "R.TRAN_STATUS = 'A' and S.PCHKEY = " d ".PCHKEY and S.PCHSLKEY = " d ".SLKEY)"
// The product is matched besides the document and line keys, so a return whose line names another
// product does not count against this line.
#define DORET_BASE(d) \
    "(select coalesce(sum(" BASE("S") "), 0) from I_DORETDET S join I_DORETMAS R on R.DORETKEY = "   \
    "S.DORETKEY where R.TRAN_STATUS = 'A' and S.PRODKEY = " d ".PRODKEY and S.DOKEY = " d ".DOKEY and " \
    "S.DOSLKEY = " d ".SLKEY)"
#define GRVRET_BASE(d) \
    "(select coalesce(sum(" BASE("S") "), 0) from I_GRVRETDET S join I_GRVRETMAS R on R.GRVRETKEY = " \
    "S.GRVRETKEY where R.TRAN_STATUS = 'A' and S.PRODKEY = " d ".PRODKEY and S.GRVKEY = " d          \
    ".GRVKEY and S.GRVSLKEY = " d ".SLKEY)"
#define GRVPCH_BASE(d) \
    "(select coalesce(sum(" BASE("S") "), 0) from I_PCHDET S join I_PCHMAS R on R.PCHKEY = S.PCHKEY " \
    "where R.TRAN_STATUS = 'A' and S.PRODKEY = " d ".PRODKEY and S.GRVKEY = " d ".GRVKEY and "       \
    "S.GRVSLKEY = " d ".SLKEY)"
// An order line can be used up in two ways, by goods receipts here and by purchases in POPCH_BASE,
// so the balance and PO_OPEN take off both.
#define POGRV_BASE(d) \
    "(select coalesce(sum(" BASE("S") "), 0) from I_GRVDET S join I_GRVMAS R on R.GRVKEY = S.GRVKEY " \
    "where R.TRAN_STATUS = 'A' and S.PRODKEY = " d ".PRODKEY and S.POKEY = " d ".POKEY and "         \
    "S.POSLKEY = " d ".SLKEY)"
#define POPCH_BASE(d) \
    "(select coalesce(sum(" BASE("S") "), 0) from I_PCHDET S join I_PCHMAS R on R.PCHKEY = S.PCHKEY " \
    "where R.TRAN_STATUS = 'A' and S.PRODKEY = " d ".PRODKEY and S.POKEY = " d ".POKEY and "         \
    "S.POSLKEY = " d ".SLKEY)"

// A header is offered while one of its lines has more base quantity than its stored RETQUANTITY.
// The same text serves returns and copies into another invoice, so TRAN_CODE is held to 1 and 21
// for both.
const char *kInvForReturnMas =
    "select M.*, N.AC_NAME, N.CONTACT_PERSON, N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, N.TELEPHONE1, "
    "N.TELEPHONE2, "
    "N.FACSIMILE from I_INVMAS M left join I_ADDLNARR N on N.TRAN_CODE = M.TRAN_CODE and N.TRAN_KEY = "
    "M.INVKEY "
    "where M.TRAN_STATUS is distinct from 'C' and M.FIN_YR_CODE <= :FIN_YR_CODE and M.TRAN_CODE in (1, 21) "
    "and exists (select 1 from I_INVDET D where D.INVKEY = M.INVKEY and " BASE(
        "D") " - coalesce(D.RETQUANTITY, 0) > " OPEN_EPS ") order by M.INVNO";
// Two figures are at work: RETQTY and BALQTY are summed from the active returns, while the row
// filter reads the line's stored RETQUANTITY. The filter takes the absolute value, so a line whose
// stored figure exceeds its quantity passes here too, until OpenInvoiceSource adds the one-sided
// test for returns.
const char *kInvForReturnDet =
    "select D.*, P.PRODCODE1, U.UNITDESC, D.QUANTITY * D.PRICE as AMOUNT, " IN_UNIT(SR_BASE("D"), "D")
    " as RETQTY, D.QUANTITY - " IN_UNIT(SR_BASE("D"), "D")
    " as BALQTY from I_INVDET D left join I_PRODUCT P on P.PRODKEY = D.PRODKEY left join I_UNIT U on "
    "U.UNITKEY = D.UNITKEY where D.INVKEY = :INVKEY and abs(" BASE("D")
    " - coalesce(D.RETQUANTITY, 0)) > " OPEN_EPS " order by D.SLKEY";

// A delivery order is offered while a line is open or while it has a row in I_DOACC, even when its
// goods are all invoiced. The brackets around the two tests are needed: condition() adds more with
// AND, which would otherwise bind to the second test alone.
const char *kDOForInvMas =
    "select M.*, A.AC_NAME as ACNAME, N.AC_NAME, N.CONTACT_PERSON, N.ADDRESS1, N.ADDRESS2, N.ADDRESS3, "
    "N.TELEPHONE1, N.TELEPHONE2, N.FACSIMILE, N.UFLD1, N.REMARKS from I_DOMAS M left join ACMASTER A on "
    "A.AC_CODE = M.AC_CODE left join I_ADDLNARR N on N.TRAN_CODE = M.TRAN_CODE and N.TRAN_KEY = M.DOKEY "
    "where M.TRAN_STATUS = 'A' and M.STATUS is distinct from 'C' and (exists (select 1 from I_DODET D where "
    "D.DOKEY = M.DOKEY and " BASE("D") " - " DORET_BASE(
        "D") " - coalesce(D.INVQUANTITY, 0) > " OPEN_EPS
             ") or exists (select 1 from I_DOACC C where C.DOKEY = M.DOKEY)) order by M.DONO";
// Returned and invoiced quantities are added in base units before the division: 5 units of factor
// 12, with 12 returned and 24 invoiced, leave 5 - 36 / 12 = 2.
const char *kDOForInvDet =
    "select D.*, P.PRODCODE1, U.UNITDESC, " IN_UNIT(DORET_BASE("D"), "D") " as DORETQTY, D.QUANTITY - " IN_UNIT(
        DORET_BASE("D") " + coalesce(D.INVQUANTITY, 0)",
        "D") " as BALQTY from I_DODET D left join I_PRODUCT P on P.PRODKEY = D.PRODKEY left join I_UNIT U on "
             "U.UNITKEY = D.UNITKEY where D.DOKEY = :DOKEY order by D.SLKEY";

// The tests with "is distinct from" let a null through: a quotation whose TRANSFERRED was never
// set is still offered, where a plain inequality would drop it.
const char *kQuoForDoMas =
    "select M.*, M.AMOUNT - coalesce(M.DISC_AMOUNT, 0) as TOTAL, N.AC_NAME, N.CONTACT_PERSON, N.ADDRESS1, "
    "N.ADDRESS2, N.ADDRESS3, N.TELEPHONE1, N.TELEPHONE2, "
    "N.FACSIMILE, N.UFLD1, N.UFLD2, N.UFLD3, N.UFLD4, N.UFLD5, N.REMARKS from I_QUOTEMAS M left join "
    "I_ADDLNARR N on N.TRAN_CODE = M.TRAN_CODE and N.TRAN_KEY = M.QUOTEKEY where M.QUOTENO > 0 and "
    "M.TRAN_STATUS is distinct from 'C' and M.TRANSFERRED is distinct from 'Y' order by M.TRAN_CODE, "
    "M.QUOTENO";
const char *kQuoForDoDet =
    "select D.*, P.PRODCODE1, U.UNITDESC, D.QUANTITY * D.PRICE as AMOUNT, D.QUANTITY - " IN_UNIT(
        "coalesce(D.ISSUEDQUANTITY, 0)",
        "D") " as BALQTY from I_QUOTEDET D left join I_PRODUCT P on P.PRODKEY = D.PRODKEY left join I_UNIT U "
             "on U.UNITKEY = D.UNITKEY where D.QUOTEKEY = :QUOTEKEY order by D.SLKEY";

const char *kPoForPchMas =
    "select M.POKEY, M.PONO, M.PODATE, M.AC_CODE, A.AC_NAME as ACNAME, M.DISC_AMOUNT, M.AMOUNT, "
    "M.CHARGEAMOUNT, M.CURRENCY_CODE, M.CONV_RATE, M.NARRATION, M.TAX_INCLUSIVE, M.BRANCH_CODE, M.TRAN_CODE, "
    "M.FIN_YR_CODE, %1 from I_POMAS M left join ACMASTER A on A.AC_CODE = M.AC_CODE left join I_ADDLNARR N "
    "on "
    "N.TRAN_CODE = M.TRAN_CODE and N.TRAN_KEY = M.POKEY where M.TRAN_STATUS = 'A' and M.FIN_YR_CODE <= "
    ":FIN_YR_CODE and (M.TRANSFERRED is null or M.TRANSFERRED = 'N') order by M.PONO";
// Receipts and purchases are added before they are turned into the line's unit: 10 units of factor
// 12, with 48 received and 24 purchased, leave 10 - 72 / 12 = 4.
const char *kPoForPchDet =
    "select D.POKEY, D.SLKEY, D.PRODKEY, D.PRODDESC, D.LOCKEY, D.UNITKEY, D.QUANTITY, D.PRICE, D.COST, "
    "D.DISC_PER, D.DISC_AMOUNT, D.PURCHASED, D.TAX_CODE, D.QUANTITY * D.PRICE as AMOUNT, P.PRODCODE1, "
    "U.UNITDESC, " IN_UNIT(POGRV_BASE("D"), "D") " as GRVQTY, " IN_UNIT(POPCH_BASE("D"), "D")
    " as PCHQUANTITY, D.QUANTITY - " IN_UNIT(POGRV_BASE("D") " + " POPCH_BASE("D"), "D")
    " as BALQTY from I_PODET D left join I_PRODUCT P on P.PRODKEY = D.PRODKEY left join I_UNIT U on U.UNITKEY "
    "= D.UNITKEY where D.POKEY = :POKEY order by D.SLKEY";

// PCHCOUNT counts active purchases, not their lines: the exists test makes a purchase with four
// lines of this receipt count once.
const char *kGrvForPchMas =
    "select M.GRVKEY, M.GRVNO, M.REFNO, M.GRVDATE, M.AC_CODE, A.AC_NAME as ACNAME, M.DISC_AMOUNT, M.AMOUNT, "
    "M.CURRENCY_CODE, M.CONV_RATE, M.NARRATION, M.TAX_INCLUSIVE, M.TRAN_CODE, M.FIN_YR_CODE, (select "
    "count(*) "
    "from I_PCHMAS H where H.TRAN_STATUS = 'A' and exists (select 1 from I_PCHDET L where L.PCHKEY = "
    "H.PCHKEY "
    "and L.GRVKEY = M.GRVKEY)) as PCHCOUNT, %1 from I_GRVMAS M left join ACMASTER A on A.AC_CODE = M.AC_CODE "
    "left join I_ADDLNARR N on N.TRAN_CODE = M.TRAN_CODE and N.TRAN_KEY = M.GRVKEY where M.TRAN_STATUS = 'A' "
    "and M.FIN_YR_CODE <= :FIN_YR_CODE order by M.GRVNO";
const char *kGrvForPchDet =
    "select D.GRVKEY, D.SLKEY, D.PRODKEY, D.PRODDESC, D.LOCKEY, D.UNITKEY, D.QUANTITY, D.PRICE, D.COST, "
    "D.DISC_PER, D.DISC_AMOUNT, D.DOWNLOADED, D.POKEY, D.POSLKEY, D.QUANTITY * D.PRICE as AMOUNT, P.PRODCODE1, "
    "U.UNITDESC, D.DEPTCODE, D.JOB_NO, D.TAX_CODE, " IN_UNIT(GRVRET_BASE("D"), "D") " as GRVRETQTY, " IN_UNIT(
        GRVPCH_BASE("D"), "D") " as PCHQUANTITY, D.QUANTITY - " IN_UNIT(GRVRET_BASE("D") " + " GRVPCH_BASE("D"),
                                                                        "D")
    " as BALQTY from I_GRVDET D left join I_PRODUCT P on P.PRODKEY = D.PRODKEY left join I_UNIT U on "
    "U.UNITKEY = D.UNITKEY where D.GRVKEY = :GRVKEY order by D.SLKEY";

const char *kPchForPrMas =
    "select M.PCHKEY, M.PCHNO, M.PCHDATE, M.AC_CODE, A.AC_NAME as ACNAME, M.DISC_AMOUNT, M.AMOUNT, "
    "M.TOTCHARGEBC, M.CURRENCY_CODE, M.CONV_RATE, M.NARRATION, M.TAX_INCLUSIVE, M.TRAN_CODE, M.FIN_YR_CODE, "
    "%1 "
    "from I_PCHMAS M left join ACMASTER A on A.AC_CODE = M.AC_CODE left join I_ADDLNARR N on N.TRAN_CODE = "
    "M.TRAN_CODE and N.TRAN_KEY = M.PCHKEY where M.TRAN_STATUS is distinct from 'C' and M.FIN_YR_CODE <= "
    ":FIN_YR_CODE and exists (select 1 from I_PCHDET D where D.PCHKEY = M.PCHKEY and " BASE(
        "D") " - coalesce(D.RETQUANTITY, 0) > " OPEN_EPS ") order by M.PCHNO";
const char *kPchForPrDet =
    "select D.*, D.QUANTITY * D.PRICE as AMOUNT, P.PRODCODE1, U.UNITDESC, " IN_UNIT(PR_BASE("D"), "D")
    " as RETQTY, D.QUANTITY - " IN_UNIT(PR_BASE("D"), "D")
    " as BALQTY from I_PCHDET D left join I_PRODUCT P on P.PRODKEY = D.PRODKEY left join I_UNIT U on "
    "U.UNITKEY = D.UNITKEY where D.PCHKEY = :PCHKEY and abs(" BASE("D")
    " - coalesce(D.RETQUANTITY, 0)) > " OPEN_EPS " order by D.SLKEY";

// What a dialog adds to its source's own conditions (fixed text; the values are parameters): a line with
// something still open in base units, and a header with such a line.
#define QUO_OPEN(d) BASE(d) " - coalesce(" d ".ISSUEDQUANTITY, 0) > " OPEN_EPS
// Compares in base units without dividing, so the line's own unit has no bearing on the size of
// the residue allowed. A line of 60 base units with 12 returned and 48 invoiced leaves 0 and is
// closed.
#define DO_OPEN(d) BASE(d) " - " DORET_BASE(d) " - coalesce(" d ".INVQUANTITY, 0) > " OPEN_EPS
#define PO_OPEN(d) BASE(d) " - " POGRV_BASE(d) " - " POPCH_BASE(d) " > " OPEN_EPS
#define GRV_OPEN(d) BASE(d) " - " GRVRET_BASE(d) " - " GRVPCH_BASE(d) " > " OPEN_EPS
const char *kQuoLineOpen = QUO_OPEN("D");
// The header form wraps the line test in an exists over the same alias D. A header is then listed
// only when one of its lines passes that test; otherwise the dialog could show headers with no
// rows under them.
const char *kQuoHeadOpen =
    "exists (select 1 from I_QUOTEDET D where D.QUOTEKEY = M.QUOTEKEY and " QUO_OPEN("D") ")";
const char *kDoLineOpen = DO_OPEN("D");
const char *kPoLineOpen = PO_OPEN("D");
const char *kPoHeadOpen = "exists (select 1 from I_PODET D where D.POKEY = M.POKEY and " PO_OPEN("D") ")";
const char *kGrvLineOpen = GRV_OPEN("D");
const char *kGrvHeadOpen =
    "exists (select 1 from I_GRVDET D where D.GRVKEY = M.GRVKEY and " GRV_OPEN("D") ")";
// Serves invoice and purchase lines alike, as both tables keep RETQUANTITY on the line. Having no
// absolute value, it bars lines returned in excess.
const char *kReturnLineOpen = BASE("D") " - coalesce(D.RETQUANTITY, 0) > " OPEN_EPS;
#undef QUO_OPEN
#undef DO_OPEN
#undef PO_OPEN
#undef GRV_OPEN

#undef BASE
#undef IN_UNIT
#undef OPEN_EPS
#undef SR_BASE
#undef PR_BASE
#undef DORET_BASE
#undef GRVRET_BASE
#undef GRVPCH_BASE
#undef POGRV_BASE
#undef POPCH_BASE

QString sql(const char *text) {
    return QString::fromLatin1(text);
}

// Ties a detail to its master's current row. The field lists must match in number and order, and
// the detail's SQL holds a parameter of the same name as the field, such as :POKEY for the order
// lines.
void follow(DataChain &detail, DataChain &master, const char *masterFields, const char *detailFields) {
    detail.cds.SetMasterSource(&master.ds);
    detail.cds.SetMasterFields(QLatin1String(masterFields));
    detail.cds.SetIndexFieldNames(QLatin1String(detailFields));
    detail.cds.SetPacketRecords(0);
}

}  // namespace

QString TI_LkpDataModule::UnitFamilyQuery() {
    return QStringLiteral("select * from I_UNIT where LUNITKEY = :LUNITKEY order by UNITKEY");
}

// A parameter of 0 becomes null through NULLIF, and COALESCE then compares the column with itself,
// which lets through the rows that have a LUNITKEY. A parameter of 7 gives the units of 7 alone.
QString TI_LkpDataModule::UnitFamilyOrAllQuery() {
    return QStringLiteral(
        "select * from I_UNIT where LUNITKEY = COALESCE(NULLIF(:LUNITKEY, 0), LUNITKEY) order by UNITKEY");
}

// The initialisers give each dataset chain its name and starting SQL; the body then ties details
// to masters and binds starting parameters before the module is announced to others. That order
// matters, since from AttachLookups on the data module can reach the lists.
TI_LkpDataModule::TI_LkpDataModule(QObject *parent)
    : QObject(parent),
      ProdTransL(QStringLiteral("ProdTransL"), sql(kProdTransL)),
      ProdLocTransL(QStringLiteral("ProdLocTransL"), sql(kProdLocTransL)),
      ProdPriceTransL(QStringLiteral("ProdPriceTransL"),
                      QStringLiteral("select * from I_PRODPRICE where PRODKEY = :PRODKEY")),
      ProdUnitTransL(QStringLiteral("ProdUnitTransL"), UnitFamilyQuery()),
      UnitL(QStringLiteral("UnitL"), QStringLiteral("select * from I_UNIT order by UNITKEY")),
      PrintUnitL(QStringLiteral("PrintUnitL"), QStringLiteral("select * from I_UNIT order by UNITKEY")),
      LUnitL(QStringLiteral("LUnitL"),
             QStringLiteral("select * from I_UNIT where ISLUNIT = 1 order by UNITKEY")),
      LocL(QStringLiteral("LocL"),
           QStringLiteral("select * from I_LOCATION where ISACTIVE = 1 or ISACTIVE is null order by LOCKEY")),
      BinL(QStringLiteral("BinL"), QStringLiteral("select * from I_BIN order by BINKEY")),
      ManufL(QStringLiteral("ManufL"), QStringLiteral("select * from I_MANUF order by MANUFKEY")),
      LabRateL(QStringLiteral("LabRateL"), QStringLiteral("select * from I_LABRATE order by LCATKEY")),
      ChargesL(QStringLiteral("ChargesL"), QStringLiteral("select * from I_CHARGES order by CHARGEKEY")),
      ChargesL1(QStringLiteral("ChargesL1"), QStringLiteral("select * from I_CHARGES order by CHARGEKEY")),
      PriceTypeL(QStringLiteral("PriceTypeL"),
                 QStringLiteral("select * from I_PRICETYPE order by PTYPEDESC")),
      CategoryL(QStringLiteral("CategoryL"), QStringLiteral("select * from I_CATEGORY order by CATKEY")),
      ProductL(QStringLiteral("ProductL"), QStringLiteral("select * from VI_I_PRODUCTS order by PRODCODE1")),
      AsmComp(QStringLiteral("AsmComp"),
              QStringLiteral("select * from VI_I_PRODUCTS where NONSTOCK = 0 order by PRODCODE1")),
      ProductList(
          QStringLiteral("ProductList"),
          QStringLiteral("select PRODKEY, PRODDESC from I_PRODUCT where ISACTIVE = 1 order by PRODDESC")),
      ProdLocL(
          QStringLiteral("ProdLocL"),
          QStringLiteral("select L.*, O.LOCCODE, O.LOCDESC from I_PRODLOC L join I_LOCATION O on O.LOCKEY = "
                         "L.LOCKEY order by L.PRODKEY, L.LOCKEY")),
      InvSettingsL(QStringLiteral("InvSettingsL"), QStringLiteral("select * from I_SETTINGS")),
      PartyL(QStringLiteral("PartyL"), sql(kParties).arg(QStringLiteral("'R', 'P'"))),
      ProdVendors(QStringLiteral("ProdVendors"), sql(kParties).arg(QStringLiteral("'P'"))),
      ProdCustL(QStringLiteral("ProdCustL"), sql(kParties).arg(QStringLiteral("'R'"))),
      PayTypeL(QStringLiteral("PayTypeL"),
               QStringLiteral("select T.*, A.AC_NAME from I_PAYTYPEPOS T left join ACMASTER A on A.AC_CODE = "
                              "T.AC_CODE order by T.PAYKEY")),
      PaymentMethodL(QStringLiteral("PaymentMethodL"),
                     QStringLiteral("select * from PAYMENT_METHOD order by PM_DESC")),
      PosButtonsL(
          QStringLiteral("PosButtonsL"),
          QStringLiteral("select B.*, P.PRODDESC, P.PRODCODE1, R.PRICE from I_POSBTNS B join I_PRODUCT P "
                         "on P.PRODKEY = B.PRODKEY left join I_PRODPRICE R on R.PRODKEY = B.PRODKEY and "
                         "R.PTYPEKEY = (select first 1 POS_DEFPRICE from I_SETTINGS) where P.ISACTIVE = 1 "
                         "order by B.BTN_ID")),
      UserLkp(QStringLiteral("UserLkp"),
              QStringLiteral("select USERID, USERNAME, DEPTCODE, BRANCH_CODE from USERS order by USERID")),
      SInvL(QStringLiteral("SInvL"),
            QStringLiteral("select M.INVKEY, M.INVNO, T.TRAN_ABBREV from I_INVMAS M left join TRANCTRL T on "
                           "T.TRAN_CODE = M.TRAN_CODE where M.FIN_YR_CODE = :FIN_YR_CODE and M.TRAN_CODE = "
                           ":TRAN_CODE order by M.INVNO")),
      SInvL1(QStringLiteral("SInvL1"),
             QStringLiteral(
                 "select M.INVKEY, M.INVNO, M.TRAN_CODE, T.TRAN_ABBREV from I_INVMAS M left join "
                 "TRANCTRL T on T.TRAN_CODE = M.TRAN_CODE where M.FIN_YR_CODE = :FIN_YR_CODE order by "
                 "M.INVNO")),
      PchL(QStringLiteral("PchL"),
           QStringLiteral("select PCHKEY, PCHNO, TRAN_STATUS from I_PCHMAS order by PCHNO")),
      PchConsL(QStringLiteral("PchConsL"),
               QStringLiteral("select distinct P.CONSNO from I_PCHMAS P where P.CONSNO is not null and "
                              "trim(P.CONSNO) <> '' and not exists (select 1 from I_COST C where C.CONSNO = "
                              "P.CONSNO) order by P.CONSNO")),
      InvAcMasL(QStringLiteral("InvAcMasL"), QString()),
      LookupIV(QStringLiteral("LookupIV"), QString()),
      POForPCHMas(QStringLiteral("POForPCHMas"), sql(kPoForPchMas).arg(sql(kNarrCols))),
      POForPCHDet(QStringLiteral("POForPCHDet"), sql(kPoForPchDet)),
      GRVforPCHMas(QStringLiteral("GRVforPCHMas"), sql(kGrvForPchMas).arg(sql(kNarrCols))),
      GRVforPCHDet(QStringLiteral("GRVforPCHDet"), sql(kGrvForPchDet)),
      PchForPRMas(QStringLiteral("PchForPRMas"), sql(kPchForPrMas).arg(sql(kNarrCols))),
      PchForPRDet(QStringLiteral("PchForPRDet"), sql(kPchForPrDet)),
      DOForINVMas(QStringLiteral("DOForINVMas"), sql(kDOForInvMas)),
      DOForINVDet(QStringLiteral("DOForINVDet"), sql(kDOForInvDet)),
      DOForINVAcc(QStringLiteral("DOForINVAcc"),
                  QStringLiteral("select * from I_DOACC where DOKEY = :DOKEY")),
      INVForSRMas(QStringLiteral("INVForSRMas"), sql(kInvForReturnMas)),
      INVForSRDet(QStringLiteral("INVForSRDet"), sql(kInvForReturnDet)),
      InvForInvMas(QStringLiteral("InvForInvMas"), sql(kInvForReturnMas)),
      InvForInvDet(QStringLiteral("InvForInvDet"), sql(kInvForReturnDet)),
      QUOForDOMas(QStringLiteral("QUOForDOMas"), sql(kQuoForDoMas)),
      QUOForDODet(QStringLiteral("QUOForDODet"), sql(kQuoForDoDet)),
      QuoCharges(QStringLiteral("QuoCharges"),
                 QStringLiteral("select * from I_QUOTEACC where QUOTEKEY = :QUOTEKEY order by SLKEY")) {
    InitLists();
    InitDownloads();
    if (!I_LkpDataModule)
        I_LkpDataModule = this;
    if (I_DataModule)
        I_DataModule->AttachLookups(*this);
}

// The body runs before the member datasets are destroyed, so the shared part of the data module is
// told to let go of them while they still exist. The data module may already be gone, hence the
// test.
TI_LkpDataModule::~TI_LkpDataModule() {
    if (I_DataModule)
        I_DataModule->Shared().DetachLookups(*this);
    if (I_LkpDataModule == this)
        I_LkpDataModule = nullptr;
}

void TI_LkpDataModule::InitLists() {
    follow(ProdLocTransL, ProdTransL, "PRODKEY", "PRODKEY");
    follow(ProdPriceTransL, ProdTransL, "PRODKEY", "PRODKEY");
    // Units follow LUNITKEY and not PRODKEY: they belong to a unit family, which several products
    // may share.
    follow(ProdUnitTransL, ProdTransL, "LUNITKEY", "LUNITKEY");
    // The product lists and the party list of the documents take no new rows, silently.
    for (DataSet *ds : {&cdsProdTransL, &cdsInvAcMasL})
        ds->OnNewRecord = [](DataSet &) { throw SilentAbort(); };
    // Zeros give the queries a value for each parameter until real ones come. SetFinYear later
    // replaces the year; the TRAN_CODE of SInvL is not touched there and is left to the user of
    // the list.
    for (DataChain *c : {&SInvL}) {
        c->sds.SetParam(QStringLiteral("TRAN_CODE"), 0);
        c->sds.SetParam(QStringLiteral("FIN_YR_CODE"), 0);
    }
    for (DataChain *c : {&SInvL1}) c->sds.SetParam(QStringLiteral("FIN_YR_CODE"), 0);
}

void TI_LkpDataModule::InitDownloads() {
    follow(POForPCHDet, POForPCHMas, "POKEY", "POKEY");
    follow(GRVforPCHDet, GRVforPCHMas, "GRVKEY", "GRVKEY");
    follow(PchForPRDet, PchForPRMas, "PCHKEY", "PCHKEY");
    follow(DOForINVDet, DOForINVMas, "DOKEY", "DOKEY");
    follow(DOForINVAcc, DOForINVMas, "DOKEY", "DOKEY");
    follow(INVForSRDet, INVForSRMas, "INVKEY", "INVKEY");
    // The same SQL as the sales return pair but chains of its own, so conditions put on one, and
    // its open rows, do not disturb the other.
    follow(InvForInvDet, InvForInvMas, "INVKEY", "INVKEY");
    follow(QUOForDODet, QUOForDOMas, "QUOTEKEY", "QUOTEKEY");
    follow(QuoCharges, QUOForDOMas, "QUOTEKEY", "QUOTEKEY");
    // The quotation header is not in this list: its base SQL has no :FIN_YR_CODE, which comes in
    // with the conditions of OpenQuoteSource. The delivery order header has no year test at all.
    for (DataChain *c : {&POForPCHMas, &GRVforPCHMas, &PchForPRMas, &INVForSRMas, &InvForInvMas})
        c->sds.SetParam(QStringLiteral("FIN_YR_CODE"), 0);
    // The tick of a GRV line is the dialog's own: it lives in the rows read, never in the database.
    internalField(cdsGRVforPCHDet, "purchased", FieldType::String, 1);
    // The header tick of the dialogs, kept in the rows read.
    for (DataSet *h : {&cdsQUOForDOMas, &cdsDOForINVMas, &cdsINVForSRMas, &cdsInvForInvMas, &cdsPOForPCHMas,
                       &cdsGRVforPCHMas})
        internalField(*h, "CHECKCOL", FieldType::Boolean);
    cdsQUOForDODet.AfterPost = [this](DataSet &ds) { cdsQUOForDODetAfterPost(ds); };
}

// The chain's own text with the conditions put before its ORDER BY; the text the chain was made with is
// kept as the base of every later call.
void TI_LkpDataModule::condition(DataChain &chain, const QStringList &conditions) {
    // Opening a source twice thus yields one set of conditions, not two, and an empty list
    // restores the plain text. The base must already have a WHERE, since the addition begins with
    // AND.
    if (!baseSql_.contains(&chain))
        baseSql_.insert(&chain, chain.sds.SQL());
    QString text = baseSql_.value(&chain);
    if (!conditions.isEmpty()) {
        // The last ORDER BY is the statement's own. A text ending in D.DOKEY = :DOKEY order by
        // D.SLKEY becomes D.DOKEY = :DOKEY and (condition) order by D.SLKEY; with no ORDER BY the
        // addition goes to the end.
        const int order = text.lastIndexOf(QLatin1String(" order by "), -1, Qt::CaseInsensitive);
        const int at = order < 0 ? int(text.size()) : order;
        text.insert(at,
                    QStringLiteral(" and (") + conditions.join(QStringLiteral(") and (")) + QLatin1Char(')'));
    }
    // Closed first, as the rows held belong to the old text. Callers bind parameters after this
    // call, because a condition can bring new ones such as :AC_CODE.
    chain.cds.Close();
    chain.sds.SetSQL(text);
}

void TI_LkpDataModule::openSource(DataChain &master, std::initializer_list<DataChain *> details) {
    master.Reopen();
    // The header queries sort by document number, the quotations within the one code bound, so the
    // dialog starts on the highest number.
    master.cds.Last();
    // Details given conditions were closed by condition() and are opened here; one without, such
    // as QuoCharges, may still be open and follows the new header row.
    for (DataChain *d : details)
        if (!d->cds.Active())
            d->cds.Open();
}

void TI_LkpDataModule::OpenQuoteSource(qint32 sourceCode, qint32 finYrCode, const QString &account,
                                       bool pendingOnly) {
    // Quotations of code 31 are tracked by the SALESORDER mark and the rest by INVOICED; the same
    // name goes into the header and line conditions, so both tables need the column.
    const char *mark = sourceCode == 31 ? "SALESORDER" : "INVOICED";
    QStringList head{QStringLiteral("M.TRAN_CODE = :TRAN_CODE"),
                     QStringLiteral("M.STATUS is distinct from 'C'"),
                     QStringLiteral("M.FIN_YR_CODE <= :FIN_YR_CODE"), sql(kQuoHeadOpen)};
    QStringList lines{sql(kQuoLineOpen)};
    if (pendingOnly) {
        head << QStringLiteral("M.%1 is distinct from 'Y'").arg(QLatin1String(mark));
        lines << QStringLiteral("D.%1 is distinct from 'Y'").arg(QLatin1String(mark));
    }
    // The :AC_CODE parameter exists only when this condition is added, so the binding below
    // repeats the same test; condition and binding must stay paired.
    if (!account.isEmpty())
        head << QStringLiteral("M.AC_CODE = cast(:AC_CODE as varchar(100))");
    condition(QUOForDOMas, head);
    condition(QUOForDODet, lines);
    QUOForDOMas.sds.SetParam(QStringLiteral("TRAN_CODE"), sourceCode);
    QUOForDOMas.sds.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    if (!account.isEmpty())
        QUOForDOMas.sds.SetParam(QStringLiteral("AC_CODE"), account);
    openSource(QUOForDOMas, {&QUOForDODet, &QuoCharges});
}

// doKey has effect only together with an account; given alone it is ignored and the open delivery
// orders of all accounts are listed. No financial year is applied to them.
void TI_LkpDataModule::OpenDOSource(const QString &account, qint32 doKey) {
    QStringList head;
    if (!account.isEmpty()) {
        head << QStringLiteral("M.AC_CODE = cast(:AC_CODE as varchar(100))");
        if (doKey > 0)
            head << QStringLiteral("M.DOKEY = :DOKEY");
    }
    condition(DOForINVMas, head);
    condition(DOForINVDet, {sql(kDoLineOpen)});
    if (!account.isEmpty()) {
        DOForINVMas.sds.SetParam(QStringLiteral("AC_CODE"), account);
        if (doKey > 0)
            DOForINVMas.sds.SetParam(QStringLiteral("DOKEY"), doKey);
    }
    openSource(DOForINVMas, {&DOForINVDet, &DOForINVAcc});
}

void TI_LkpDataModule::OpenInvoiceSource(bool forReturn, qint32 finYrCode, qint32 invKey) {
    DataChain &mas = forReturn ? INVForSRMas : InvForInvMas;
    DataChain &det = forReturn ? INVForSRDet : InvForInvDet;
    QStringList head;
    if (invKey > 0)
        head << QStringLiteral("M.INVKEY = :INVKEY");
    condition(mas, head);
    // A copy into another invoice takes every line whatever was returned of it.
    condition(det, forReturn ? QStringList{sql(kReturnLineOpen)} : QStringList{});
    mas.sds.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    if (invKey > 0)
        mas.sds.SetParam(QStringLiteral("INVKEY"), invKey);
    openSource(mas, {&det});
}

void TI_LkpDataModule::OpenPOSource(qint32 finYrCode, const QString &account) {
    QStringList head{sql(kPoHeadOpen)};
    if (!account.isEmpty())
        head << QStringLiteral("M.AC_CODE = cast(:AC_CODE as varchar(100))");
    condition(POForPCHMas, head);
    condition(POForPCHDet, {sql(kPoLineOpen)});
    POForPCHMas.sds.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    if (!account.isEmpty())
        POForPCHMas.sds.SetParam(QStringLiteral("AC_CODE"), account);
    openSource(POForPCHMas, {&POForPCHDet});
}

// As with delivery orders, the single key is honoured only with an account. The check on grvKey
// appears twice because the :GRVKEY parameter exists only if its condition was added.
void TI_LkpDataModule::OpenGRVSource(qint32 finYrCode, const QString &account, qint32 grvKey) {
    QStringList head{sql(kGrvHeadOpen)};
    if (!account.isEmpty()) {
        head << QStringLiteral("M.AC_CODE = cast(:AC_CODE as varchar(100))");
        if (grvKey > 0)
            head << QStringLiteral("M.GRVKEY = :GRVKEY");
    }
    condition(GRVforPCHMas, head);
    condition(GRVforPCHDet, {sql(kGrvLineOpen)});
    GRVforPCHMas.sds.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    if (!account.isEmpty()) {
        GRVforPCHMas.sds.SetParam(QStringLiteral("AC_CODE"), account);
        if (grvKey > 0)
            GRVforPCHMas.sds.SetParam(QStringLiteral("GRVKEY"), grvKey);
    }
    openSource(GRVforPCHMas, {&GRVforPCHDet});
}

// Here pchKey works by itself, without an account, and 0 lists the purchases of the years up to
// finYrCode that still have something to return.
void TI_LkpDataModule::OpenPurchaseSource(qint32 finYrCode, qint32 pchKey) {
    QStringList head;
    if (pchKey > 0)
        head << QStringLiteral("M.PCHKEY = :PCHKEY");
    condition(PchForPRMas, head);
    condition(PchForPRDet, {sql(kReturnLineOpen)});
    PchForPRMas.sds.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
    if (pchKey > 0)
        PchForPRMas.sds.SetParam(QStringLiteral("PCHKEY"), pchKey);
    openSource(PchForPRMas, {&PchForPRDet});
}

// Finds the details by their master source, so any header chain tied in InitDownloads can be
// passed. A detail newly tied there must also join this list, or it stays open behind a closed
// header.
void TI_LkpDataModule::CloseSource(DataChain &master) {
    for (DataChain *c : {&QUOForDODet, &QuoCharges, &DOForINVDet, &DOForINVAcc, &INVForSRDet, &InvForInvDet,
                         &POForPCHDet, &GRVforPCHDet, &PchForPRDet})
        if (c->cds.MasterSource() == &master.ds)
            c->cds.Close();
    master.cds.Close();
}

// Only the parameters change; nothing is reopened here. SInvL and SInvL1 match this year exactly,
// while the download sources take it and earlier ones.
void TI_LkpDataModule::SetFinYear(qint32 finYrCode) {
    for (DataChain *c :
         {&SInvL, &SInvL1, &POForPCHMas, &GRVforPCHMas, &PchForPRMas, &INVForSRMas, &InvForInvMas})
        c->sds.SetParam(QStringLiteral("FIN_YR_CODE"), finYrCode);
}

bool TI_LkpDataModule::SubCategoryExists(qint32 CatKey) {
    return ivsql::value(AcctDataConnection(),
                        QStringLiteral("select first 1 CATKEY from I_CATEGORY where PARENTID = :K"),
                        {{QStringLiteral("K"), CatKey}})
        .isValid();
}

// A category with children gives its descendants without itself, a leaf gives its own key. If 10
// has 11 and 12, and 12 has 13, then 10 yields 11,12,13 and 13 yields 13.
QString TI_LkpDataModule::SubCategorys(qint32 CatKey) {
    if (!SubCategoryExists(CatKey))
        return QString::number(CatKey);
    // The recursion follows PARENTID downwards and relies on the tree having no loops, as UNION
    // ALL does not drop keys met before.
    const QList<QVariantList> found = ivsql::rows(
        AcctDataConnection(),
        QStringLiteral("with recursive SUB as (select CATKEY from I_CATEGORY where PARENTID = :K union all "
                       "select C.CATKEY from I_CATEGORY C join SUB S on C.PARENTID = S.CATKEY) "
                       "select distinct CATKEY from SUB order by CATKEY"),
        {{QStringLiteral("K"), CatKey}});
    QStringList keys;
    for (const QVariantList &r : found) keys << QString::number(r.first().toLongLong());
    return keys.join(QLatin1Char(','));
}

QString TI_LkpDataModule::GetProdCode(qint32) {
    return QString();
}

// Keeps the header marks in step with the lines: with three lines whose INVOICED is Y, Y and N the
// header holds N, and once the third is posted as Y it turns to Y.
void TI_LkpDataModule::cdsQUOForDODetAfterPost(DataSet &lines) {
    DataSet &head = cdsQUOForDOMas;
    if (!head.Active() || head.IsEmpty())
        return;
    ensureEditing(head);
    bool invoiced = true, salesOrder = true;
    {
        // The guards end with this block, before the header is written. The position must come
        // back, because this runs inside the post of a line and a caller such as MarkDownloadLines
        // goes on from there to the next line.
        KeepPosition keep(lines);
        ControlsOff off(lines);
        for (lines.First(); !lines.Eof(); lines.Next()) {
            invoiced = invoiced && isYes(lines, "INVOICED");
            salesOrder = salesOrder && isYes(lines, "SALESORDER");
        }
    }
    F(head, "INVOICED").SetAsString(invoiced ? QStringLiteral("Y") : QStringLiteral("N"));
    F(head, "SALESORDER").SetAsString(salesOrder ? QStringLiteral("Y") : QStringLiteral("N"));
    head.Post();
}
