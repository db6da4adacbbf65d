// TdmAccounts: the master datasets and their rules (account tree, parties, currencies, code lists).
#include "AcDataMdl.h"

#include "AccountCodes.h"
#include "CodeLists.h"
#include "QueryValue.h"
#include "platform/data/DataSetScopes.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/Secrets.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"

#include <QScopeGuard>

// Wires the master datasets to their queries and handlers, and holds the rules and transactions by
// which they are saved and deleted. MastersCreate has to run first: it sets the SQL, links details
// to masters and attaches the handlers that number rows, refuse changes to used codes and keep
// dependent rows in step. Rows of the account tree are written at once from their post and delete
// events, while parties, currencies and openings are saved by explicit calls returning a
// TRowSaveResult. Handlers pass values on in members, such as FNextCode from BeforeInsert to
// OnNewRecord.
const QString PartyGroupsSql =
    QStringLiteral("SELECT * FROM ACLEVEL3 WHERE SUBGROUP_TYPE = :SUBGROUP_TYPE order by L3_NAME");
const QString PartyPriceTypesSql = QStringLiteral("select * from I_PRICETYPE order by PTYPEKEY");

const QString AccountTypesSql = QStringLiteral("select * from ACLEVE1 order by L1_CODE");
const QString AccountGroupsSql = QStringLiteral("select * from ACLEVEL2 order by L2_CODE");
const QString AccountSubGroupsSql = QStringLiteral("select * from ACLEVEL3 order by L3_CODE");
const QString AccountsSql = QStringLiteral("select * from ACMASTER order by AC_CODE");
// The upper levels of an account are cut from its parent code: under sub-group 1205 it gets L1 1,
// L2 12 and L3 1205. This holds only while a code begins with the code of its parent. LVL runs
// from 0 for types to 3 for accounts.
const QString AccountTreeSql = QStringLiteral(
    "select cast(L1_CODE as varchar(8)) CODE, cast(L1_NAME as varchar(100)) NAME, cast('0' as varchar(8)) "
    "PARENT, "
    "cast(L1_CODE as varchar(4)) L1, cast('0' as varchar(4)) L2, cast('0' as varchar(4)) L3, 0 LVL from "
    "ACLEVE1 "
    "union all select L2_CODE, L2_NAME, PARENT_CODE, PARENT_CODE, L2_CODE, '0', 1 from ACLEVEL2 "
    "union all select L3_CODE, L3_NAME, PARENT_CODE, substring(PARENT_CODE from 1 for 1), PARENT_CODE, "
    "L3_CODE, 2 "
    "from ACLEVEL3 "
    "union all select AC_CODE, AC_NAME, PARENT_CODE, substring(PARENT_CODE from 1 for 1), "
    "substring(PARENT_CODE from 1 for 2), PARENT_CODE, 3 from ACMASTER "
    "order by 1, 2");
const QString PartyOfAccountSql =
    QStringLiteral("select * from PARTYMAS where AC_CODE = :AC_CODE order by AC_NAME");
const QString AssetsOfAccountSql =
    QStringLiteral("select * from ASSET where AC_CODE = :AC_CODE order by ASSET_CODE");
const QString BudgetOfAccountSql = QStringLiteral(
    "select * from BUDGET where AC_CODE = :AC_CODE and PERIOD <= :MAXPERIOD and CYEAR between :Y1 and :Y2 "
    "order by CYEAR, PERIOD");

// The codes themselves, cast to integers, serve as tree IDs, so they must be numeric and differ
// between the levels. The root has ID 0 and parent -1, and its empty code sorts it first.
const QString OpeningGroupTreeSql = QStringLiteral(
    "select 0 ID, -1 PARENTID, cast('Accounts' as varchar(30)) ACNAME, cast('' as varchar(4)) CODE from "
    "RDB$DATABASE "
    "union all select cast(L1_CODE as integer), 0, L1_NAME, L1_CODE from ACLEVE1 "
    "union all select cast(L2_CODE as integer), cast(PARENT_CODE as integer), L2_NAME, L2_CODE from ACLEVEL2 "
    "union all select cast(L3_CODE as integer), cast(PARENT_CODE as integer), L3_NAME, L3_CODE from ACLEVEL3 "
    "order by 4");
// The signed balance is split into two columns: -250 shows as credit 250 with an empty debit, and
// 0 shows as 0 in both. The year is tested in the join and not in the where clause, so accounts
// without a balance row stay on the list with both columns null.
const QString OpeningBalancesSql = QStringLiteral(
    "select l3.L3_CODE, l3.L3_NAME, m.AC_CODE, m.AC_NAME, "
    "cast(case when b.OP_AMOUNT >= 0 then b.OP_AMOUNT end as double precision) DEBIT, "
    "cast(case when b.OP_AMOUNT <= 0 then -b.OP_AMOUNT end as double precision) CREDIT, l3.SUBGROUP_TYPE "
    "from ACMASTER m join ACLEVEL3 l3 on l3.L3_CODE = m.PARENT_CODE join ACLEVEL2 l2 on l2.L2_CODE = "
    "l3.PARENT_CODE "
    "join ACLEVE1 l1 on l1.L1_CODE = l2.PARENT_CODE left join ACBALANCE b on b.AC_CODE = m.AC_CODE and "
    "b.FIN_YR_CODE = :Y where l1.PL_BS = 'B' order by m.AC_CODE");
const QString OpeningEntriesSql = QStringLiteral(
    "select * from TRANHEAD where TRAN_CODE = 0 and AC_CODE = cast(:AC_CODE as varchar(8)) order by "
    "VOUCHER_NO");

// ALL_ROWS = 1 switches the salesman filter off; with another value only the given salesman's
// customers are read.
const QString SalesmanCustomersSql = QStringLiteral(
    "select s.SALESMAN_CODE, s.SALESMAN_NAME, c.CUST_CODE, m.AC_NAME from SALESMAN s "
    "join SALESMANCUSTOMER c on c.SALESMAN_CODE = s.SALESMAN_CODE left join ACMASTER m on m.AC_CODE = "
    "c.CUST_CODE "
    "where (:ALL_ROWS = 1 or s.SALESMAN_CODE = :SALESMAN_CODE) order by s.SALESMAN_CODE, c.CUST_CODE");

namespace {

const QString kAcLevel2 =
    QStringLiteral("select * from ACLEVEL2 where PARENT_CODE = :L1_CODE order by L2_CODE");
const QString kAcLevel3 =
    QStringLiteral("select * from ACLEVEL3 where PARENT_CODE = :L2_CODE order by L3_CODE");
const QString kAcMaster =
    QStringLiteral("select * from ACMASTER where PARENT_CODE = :L3_CODE order by AC_CODE");
// Ends after the joins with a trailing blank so that a where clause can be appended. The joins are
// outer ones, so an account whose parent is missing still appears until a condition on
// SUBGROUP_TYPE drops it.
const QString kAccountsWithLevels = QStringLiteral(
    "select m.AC_CODE, m.AC_NAME, m.PARENT_CODE, m.BILL_ALLOCATION, m.MAX_LIMIT, m.PREFIX, m.ACNO, "
    "m.ACTIVEACC, "
    "m.MODIFIEDON, m.TAX_CODE, m.CURRENCY_CODE, l3.L3_NAME, l3.SUBGROUP_TYPE, l3.ALPHA_CODES, l2.L2_CODE, "
    "l2.L2_NAME, l1.L1_CODE, l1.L1_NAME, l1.PL_BS, l1.DR_CR "
    "from ACMASTER m left join ACLEVEL3 l3 on l3.L3_CODE = m.PARENT_CODE "
    "left join ACLEVEL2 l2 on l2.L2_CODE = l3.PARENT_CODE left join ACLEVE1 l1 on l1.L1_CODE = "
    "l2.PARENT_CODE ");
const QString kCashBankL =
    kAccountsWithLevels +
    QStringLiteral("where l3.SUBGROUP_TYPE in ('C', 'B') and m.ACTIVEACC = 1 order by m.AC_NAME");
const QString kCustomerL =
    kAccountsWithLevels + QStringLiteral("where l3.SUBGROUP_TYPE = 'R' order by m.AC_NAME");
const QString kParties =
    QStringLiteral("SELECT * FROM PARTYMAS WHERE PARENT_CODE = :PARENT_CODE ORDER BY AC_NAME");
const QString kPartyRemarks = QStringLiteral("select * from ACREMARKS where AC_CODE = :AC_CODE");
// Ordered by date within a currency, so the current factor follows the latest dated rate.
const QString kCurrencyDet = QStringLiteral(
    "select * from CURRDET where CURRENCY_CODE = cast(:CURRENCY_CODE as varchar(4)) order by CURRENCY_CODE, "
    "NDATE");
const QString kDept = QStringLiteral("select * from DEPT");
const QString kDeptL = QStringLiteral("select * from DEPT order by DEPTCODE");
const QString kArea = QStringLiteral("select * from AREA order by AREA_CODE");
const QString kSalesMan = QStringLiteral("select * from SALESMAN order by SALESMAN_CODE");
const QString kSalesmanL =
    QStringLiteral("select * from SALESMAN where ISACTIVE = 'Y' order by SALESMAN_CODE");
const QString kSalesmanCustomer =
    QStringLiteral("select * from SALESMANCUSTOMER where SALESMAN_CODE = :SALESMAN_CODE order by CUST_CODE");
const QString kTerms = QStringLiteral("select * from TERMS");
const QString kCountry = QStringLiteral("select * from COUNTRY order by COUNTRY_CODE");
const QString kPaymentMethod = QStringLiteral("select * from PAYMENT_METHOD order by PM_DESC");
const QString kTags = QStringLiteral("select * from TAGS order by TAG_DESCRIPTION");

const QString kSubGroupType = QStringLiteral(
    "select l3.SUBGROUP_TYPE from ACMASTER m join ACLEVEL3 l3 on l3.L3_CODE = m.PARENT_CODE where m.AC_CODE "
    "= :AC_CODE");
const QString kGroupOf =
    QStringLiteral("select SUBGROUP_TYPE, ALPHA_CODES from ACLEVEL3 where L3_CODE = :L3_CODE");
const QString kTermDays = QStringLiteral("select NOOFDAYS from TERMS where TERMSKEY = :K");
const QString kTaxInUse = QStringLiteral("select count(*) ctr from trandet where tax_code = :TAX_CODE");
const QString kRemarksFound = QStringLiteral("select count(*) from ACREMARKS where AC_CODE = :AC_CODE");
const QString kRemarksUpdate =
    QStringLiteral("update ACREMARKS set REMARKS = :REMARKS where AC_CODE = :AC_CODE");
const QString kRemarksInsert =
    QStringLiteral("insert into ACREMARKS (AC_CODE, REMARKS) values (:AC_CODE, :REMARKS)");
// Accounts of a group or sub-group, for the check before the whole branch goes.
const QString kAccountsUnder = QStringLiteral(
    "select m.AC_CODE from ACMASTER m join ACLEVEL3 l3 on l3.L3_CODE = m.PARENT_CODE "
    "where l3.L3_CODE = cast(:CODE as varchar(8)) or l3.PARENT_CODE = cast(:CODE as varchar(8))");
const QString kDeletePartiesUnder = QStringLiteral(
    "delete from PARTYMAS where AC_CODE in (select m.AC_CODE from ACMASTER m join ACLEVEL3 l3 on l3.L3_CODE "
    "= "
    "m.PARENT_CODE where l3.L3_CODE = cast(:CODE as varchar(8)) or l3.PARENT_CODE = cast(:CODE as "
    "varchar(8)))");
const QString kDeleteAccountsUnder = QStringLiteral(
    "delete from ACMASTER where PARENT_CODE in (select L3_CODE from ACLEVEL3 where L3_CODE = cast(:CODE as "
    "varchar(8)) or PARENT_CODE = cast(:CODE as varchar(8)))");
const QString kDeleteSubGroupsUnder = QStringLiteral("delete from ACLEVEL3 where PARENT_CODE = :CODE");

// Null amounts count as zero, so a balance row that holds only nulls or zeros does not make the
// account used.
const QString kHasBalance = QStringLiteral(
    "select count(*) from ACBALANCE where AC_CODE = :AC_CODE and (coalesce(OP_AMOUNT, 0) <> 0 or "
    "coalesce(CUR_AMOUNT, 0) <> 0)");

const QString kInUseDelete = QStringLiteral("Cannot Delete! \rAlready some transaction exists.");
const QString kInUseEdit = QStringLiteral("Cannot Edit! \rAlready some transaction exists.");

// Does nothing on a dataset that is closed, empty or already being edited, so event handlers can
// call it without checks of their own.
void putInEdit(DataSet &ds) {
    if (ds.Active() && !ds.IsEditing() && !ds.IsEmpty())
        ds.Edit();
}

QString str(const DataSet &ds, const char *field) {
    return ds.FieldByName(QLatin1String(field)).AsString();
}

bool isParty(const QString &subGroupType) {
    return subGroupType == QLatin1String("R") || subGroupType == QLatin1String("P");
}

}  // namespace

// Only stores settings and handlers; it opens no dataset. Handlers that belong to a single field
// are therefore attached from AfterOpen, when the field can be looked up.
void TdmAccounts::MastersCreate() {
    const auto sql = [](DataChain &chain, const QString &text) { chain.sds.SetSQL(text); };
    sql(AcLevel1, AccountTypesSql);
    sql(AcLevel2, kAcLevel2);
    sql(AcLevel3, kAcLevel3);
    sql(AcMaster, kAcMaster);
    sql(PartyMaster, PartyOfAccountSql);
    sql(AcLevel3L, AccountSubGroupsSql);
    sql(CashBankL, kCashBankL);
    sql(CustomerL, kCustomerL);
    // Customers and suppliers share one statement and are told apart only by the PARENT_CODE given
    // when the dataset is opened.
    sql(Customer, kParties);
    sql(Supplier, kParties);
    sql(CustomerRemarks, kPartyRemarks);
    sql(SupplierRemarks, kPartyRemarks);
    sql(CurrencyM, CurrencyTableSql);
    sql(CurrencyDet, kCurrencyDet);
    sql(Dept, kDept);
    sql(DeptL, kDeptL);
    sql(Area, kArea);
    sql(AreaMasL, kArea);
    sql(SalesMan, kSalesMan);
    sql(SalesmanL, kSalesmanL);
    sql(SalesmanCustomer, kSalesmanCustomer);
    sql(Terms, kTerms);
    sql(TermsL, kTerms);
    sql(Country, kCountry);
    sql(TAX, TaxCodesSql);
    sql(PaymentMethod, kPaymentMethod);
    sql(Tags, kTags);
    sql(TagsL, kTags);
    sql(Branch, BranchesListSql);
    sql(BranchL, BranchesListSql);
    // The lists are read-only; the account list and the tax list are set up with the voucher rules.
    for (DataSet *ds : {&cdsAcLevel3L, &cdsCashBankL, &cdsCustomerL, &cdsDeptL, &cdsAreaMasL, &cdsSalesmanL,
                        &cdsTagsL, &fdqBranchL})
        ds->SetReadOnly(true);

    // The tree: each level is a detail of the one above, fetched per master row.
    const auto detail = [](DataChain &chain, DataChain &master, const char *masterField, const char *index) {
        chain.cds.SetMasterSource(&master.ds);
        // The master field's name is also the parameter name in the detail's SQL, as with :L1_CODE
        // in the level 2 statement, so the two have to be renamed together.
        chain.cds.SetMasterFields(QLatin1String(masterField));
        chain.cds.SetIndexFieldNames(QLatin1String(index));
        chain.cds.SetPacketRecords(0);
    };
    detail(AcLevel2, AcLevel1, "L1_CODE", "PARENT_CODE;L2_CODE");
    detail(AcLevel3, AcLevel2, "L2_CODE", "PARENT_CODE;L3_CODE");
    detail(AcMaster, AcLevel3, "L3_CODE", "PARENT_CODE;AC_CODE");
    detail(PartyMaster, AcMaster, "AC_CODE", "AC_CODE");
    detail(CustomerRemarks, Customer, "AC_CODE", "AC_CODE");
    detail(SupplierRemarks, Supplier, "AC_CODE", "AC_CODE");
    detail(CurrencyDet, CurrencyM, "CURRENCY_CODE", "CURRENCY_CODE");
    detail(SalesmanCustomer, SalesMan, "SALESMAN_CODE", "SALESMAN_CODE;CUST_CODE");

    cdsAcLevel1.BeforeInsert = [this](DataSet &ds) { cdsAcLevel1BeforeInsert(ds); };
    cdsAcLevel1.BeforeDelete = [this](DataSet &ds) { cdsAcLevel1BeforeDelete(ds); };
    for (DataSet *ds : {&cdsAcLevel1, &cdsAcLevel2, &cdsAcLevel3, &cdsAcMaster})
        ds->BeforeEdit = [this](DataSet &d) { cdsAcLevelBeforeEdit(d); };
    cdsAcLevel2.BeforeInsert = [this](DataSet &ds) { cdsAcLevel2BeforeInsert(ds); };
    cdsAcLevel3.BeforeInsert = [this](DataSet &ds) { cdsAcLevel3BeforeInsert(ds); };
    cdsAcMaster.BeforeInsert = [this](DataSet &ds) { cdsAcMasterBeforeInsert(ds); };
    cdsAcLevel2.OnNewRecord = [this](DataSet &ds) { cdsAcLevel2NewRecord(ds); };
    cdsAcLevel3.OnNewRecord = [this](DataSet &ds) { cdsAcLevel3NewRecord(ds); };
    cdsAcMaster.OnNewRecord = [this](DataSet &ds) { cdsAcMasterNewRecord(ds); };
    cdsAcMaster.AfterInsert = [this](DataSet &ds) { cdsAcMasterAfterInsert(ds); };
    cdsAcMaster.BeforePost = [this](DataSet &ds) { cdsAcMasterBeforePost(ds); };
    cdsAcMaster.AfterPost = [this](DataSet &ds) { cdsAcMasterAfterPost(ds); };
    cdsAcMaster.BeforeDelete = [this](DataSet &ds) { cdsAcMasterBeforeDelete(ds); };
    cdsAcMaster.BeforeCancel = [this](DataSet &ds) { cdsAcMasterBeforeCancel(ds); };
    // The party row was already deleted in memory by cdsAcMasterBeforeDelete, so both datasets are
    // applied together: the account and its party go in one transaction or not at all.
    cdsAcMaster.AfterDelete = [this](DataSet &) { applyNow({&cdsAcMaster, &cdsPartyMaster}); };
    for (DataSet *ds : {&cdsAcLevel1, &cdsAcLevel2, &cdsAcLevel3})
        ds->AfterPost = [this](DataSet &d) { applyNow({&d}); };
    cdsAcLevel1.AfterDelete = [this](DataSet &d) { applyNow({&d}); };
    for (DataSet *ds : {&cdsAcLevel2, &cdsAcLevel3}) {
        ds->BeforeDelete = [this](DataSet &d) { cdsAcLevelGroupBeforeDelete(d); };
        ds->AfterDelete = [this](DataSet &d) { cdsAcLevelGroupAfterDelete(d); };
    }
    cdsPartyMaster.OnNewRecord = [this](DataSet &ds) { cdsPartyMasterNewRecord(ds); };
    // Editing the party pulls its account into edit as well, because the columns the two share are
    // copied from the account when the account is posted.
    cdsPartyMaster.BeforeEdit = [this](DataSet &) { putInEdit(cdsAcMaster); };
    cdsPartyMaster.AfterEdit = [this](DataSet &ds) { cdsPartyMasterAfterEdit(ds); };
    cdsPartyMaster.AfterPost = [this](DataSet &ds) { applyNow({&ds}); };
    cdsPartyMaster.BeforeDelete = [this](DataSet &ds) { cdsPartyMasterBeforeDelete(ds); };

    for (DataSet *ds : {&cdsCustomer, &cdsSupplier}) {
        ds->OnNewRecord = [this](DataSet &d) { cdsCustomerNewRecord(d); };
        ds->BeforePost = [this](DataSet &d) { cdsCustomerBeforePost(d); };
        // The handler sits on the field and not on the dataset, so it is attached each time the
        // dataset has been opened.
        ds->AfterOpen = [this](DataSet &d) {
            d.FieldByName(QStringLiteral("TERMSKEY")).OnChange = [this](Field &f) {
                cdsCustomerTERMSKEYChange(f);
            };
        };
    }
    for (DataSet *ds : {&cdsCustomer, &cdsSupplier, &cdsCustomerRemarks, &cdsSupplierRemarks})
        ds->OnReconcileError = [this](DataSet &d, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
            cdsACRaiseErrorMessage(d, e, k, a);
        };

    cdsCurrency.SetIndexFieldNames(QStringLiteral("CURRENCY_CODE"));
    cdsCurrency.OnNewRecord = [this](DataSet &ds) { cdsCurrencyNewRecord(ds); };
    cdsCurrency.BeforeDelete = [this](DataSet &ds) { cdsCurrencyBeforeDelete(ds); };
    cdsCurrencyDet.OnNewRecord = [this](DataSet &ds) { cdsCurrencyDetNewRecord(ds); };
    // Inserting, editing or deleting a dated rate goes through the same handler first, so that the
    // currency is in edit before its factor may have to change.
    cdsCurrencyDet.BeforeInsert = [this](DataSet &ds) { cdsCurrencyDetBeforeChange(ds); };
    cdsCurrencyDet.BeforeEdit = [this](DataSet &ds) { cdsCurrencyDetBeforeChange(ds); };
    cdsCurrencyDet.BeforeDelete = [this](DataSet &ds) { cdsCurrencyDetBeforeChange(ds); };
    cdsCurrencyDet.BeforePost = [this](DataSet &ds) { cdsCurrencyDetBeforePost(ds); };
    cdsCurrencyDet.AfterPost = [this](DataSet &ds) { cdsCurrencyDetAfterChange(ds); };
    cdsCurrencyDet.AfterDelete = [this](DataSet &ds) { cdsCurrencyDetAfterChange(ds); };

    cdsDept.SetIndexFieldNames(QStringLiteral("DEPTCODE"));
    cdsDept.OnNewRecord = [this](DataSet &ds) { cdsDeptNewRecord(ds); };
    // One handler serves post, cancel and open because it only puts back the code check that
    // cdsDeptNewRecord takes off.
    cdsDept.AfterPost = [this](DataSet &ds) { cdsDeptAfterPost(ds); };
    cdsDept.AfterCancel = [this](DataSet &ds) { cdsDeptAfterPost(ds); };
    cdsDept.AfterOpen = [this](DataSet &ds) { cdsDeptAfterPost(ds); };
    cdsDept.BeforeDelete = [this](DataSet &ds) { cdsDeptBeforeDelete(ds); };
    cdsArea.SetIndexFieldNames(QStringLiteral("AREA_CODE"));
    cdsArea.AfterOpen = [this](DataSet &ds) {
        ds.FieldByName(QStringLiteral("AREA_CODE")).OnValidate = [this](Field &f) {
            cdsAreaAREA_CODEValidate(f);
        };
    };
    cdsArea.BeforeDelete = [this](DataSet &ds) { cdsAreaBeforeDelete(ds); };
    cdsSalesMan.SetIndexFieldNames(QStringLiteral("SALESMAN_CODE"));
    cdsSalesMan.OnNewRecord = [this](DataSet &ds) { cdsSalesManNewRecord(ds); };
    cdsSalesMan.AfterEdit = [this](DataSet &ds) { cdsSalesManAfterEdit(ds); };
    cdsSalesMan.AfterOpen = [this](DataSet &ds) {
        ds.FieldByName(QStringLiteral("SALESMAN_CODE")).OnValidate = [this](Field &f) {
            cdsSalesManSALESMAN_CODEValidate(f);
        };
    };
    cdsSalesMan.BeforeDelete = [this](DataSet &ds) { cdsSalesManBeforeDelete(ds); };
    cdsSalesmanCustomer.AddLookupField(QStringLiteral("CustomerName"), FieldType::String, 100, &cdsAcmasterL,
                                       QStringLiteral("CUST_CODE"), QStringLiteral("AC_CODE"),
                                       QStringLiteral("AC_NAME"));
    for (DataSet *ds : {&cdsTerms, &cdsTermsL})
        ds->OnNewRecord = [this](DataSet &d) { cdsTermsNewRecord(d); };
    cdsTAX.BeforeDelete = [this](DataSet &ds) { cdsTAXBeforeDelete(ds); };
    cdsPaymentMethod.OnNewRecord = [this](DataSet &ds) { cdsPaymentMethodNewRecord(ds); };
    cdsTags.OnNewRecord = [this](DataSet &ds) { cdsTagsNewRecord(ds); };
    fdqBranch.AfterPost = [this](DataSet &ds) { applyNow({&ds}); };
    fdqBranch.AfterDelete = [this](DataSet &ds) { applyNow({&ds}); };
}

// Writes the pending changes of the datasets in one transaction. A refusal takes the changes back (the
// rows return to what the database holds) and raises the server's message: nothing looks saved that is
// not.
void TdmAccounts::applyNow(std::initializer_list<DataSet *> dataSets) {
    FAC_ErrorMessage.clear();
    TRowSave save;
    // Closed datasets and those without pending changes are left out, so a call with nothing to
    // write returns before it reaches SaveRows.
    for (DataSet *ds : dataSets)
        if (ds->Active() && ds->ChangeCount() > 0)
            save.datasets << ds;
    if (save.datasets.isEmpty())
        return;
    // This runs inside dataset events, where the row has already been posted or deleted in memory,
    // so another active transaction must not turn the save away.
    save.refuseWhenBusy = false;
    // The connection is taken from the first dataset's query and used for them all, so datasets
    // passed together have to live on the same connection.
    const SqlQuery *q = save.datasets.first()->GetProvider()->Query();
    const TRowSaveResult r = SaveRows(q->Connection() ? *q->Connection() : AcctDataConnection(), save);
    if (r.saved())
        return;
    // All the datasets are taken back and not just the refused one, since their changes were to be
    // written together.
    for (DataSet *ds : save.datasets) ds->CancelUpdates();
    if (r.outcome == TRowSaveResult::Outcome::Refused) {
        FAC_ErrorMessage = r.message;
        throw EMvException(QStringLiteral("Error: ") + r.message);
    }
    // Any other failure is passed on as the exception recorded by the save, so callers still see
    // its own type.
    std::rethrow_exception(r.error);
}

// ---- saves of the master screens -------------------------------------------------------------------------

namespace {

const QString kDeletePartyRow = QStringLiteral("delete from PARTYMAS where AC_CODE = :AC_CODE");
const QString kDeleteBudgetRows = QStringLiteral("delete from BUDGET where AC_CODE = :AC_CODE");
const QString kDeleteBalanceRows = QStringLiteral("DELETE FROM ACBALANCE WHERE AC_CODE = :AC_CODE");
const QString kDeleteAccountRow = QStringLiteral("DELETE FROM ACMASTER WHERE AC_CODE = :AC_CODE");
const QString kDeleteRemarksRow = QStringLiteral("delete from ACREMARKS where AC_CODE = :AC_CODE");
const QString kDeleteSalesmanLinks =
    QStringLiteral("delete from SALESMANCUSTOMER where CUST_CODE = :AC_CODE");
const QString kPeriodStarts =
    QStringLiteral("select PERIOD, START_DATE from PERIODS where FIN_YR_CODE = :Y order by PERIOD");
// Ledger rows, and balances typed on the opening list.
const QString kAccountEntries = QStringLiteral(
    "select cast(count(*) as integer) + (select count(*) from ACBALANCE b where b.AC_CODE = :ac_code and "
    "(coalesce(b.OP_AMOUNT, 0) <> 0 or coalesce(b.CUR_AMOUNT, 0) <> 0)) ctr from vi_ledger where ac_code = "
    ":ac_code");
// The outer query matches at most one sub-group, so the count is 1 when it has an account and 0
// otherwise, however many accounts there are.
const QString kSubGroupAccounts = QStringLiteral(
    "select count(*) from ACLEVEL3 l where l.L3_CODE = :L3_CODE and exists (select 1 from ACMASTER m where "
    "m.PARENT_CODE = l.L3_CODE)");
const QString kPackageAdministrator = QStringLiteral(
    "select count(*) from GROUPDET where USERID = :U and PKGCODE = :K and GROUPID = 'ADMINISTRATOR'");
const QString kDefaultPartyGroups =
    QStringLiteral("select first 1 DEBTOR_GROUP, CREDITOR_GROUP from DEFA_AC");
const QString kInsertPartyAccount = QStringLiteral(
    "insert into ACMASTER (AC_CODE, AC_NAME, PARENT_CODE, BILL_ALLOCATION, MAX_LIMIT, PREFIX, ACNO, "
    "ACTIVEACC, MODIFIEDON, TAX_CODE) values (:AC_CODE, :AC_NAME, :PARENT_CODE, 'Y', 'N', :PREFIX, '', "
    ":ACTIVEACC, :MODIFIEDON, 'N/A')");
const QString kUpdatePartyAccount = QStringLiteral(
    "update ACMASTER set AC_NAME = :AC_NAME, PREFIX = :PREFIX, ACTIVEACC = :ACTIVEACC, MODIFIEDON = "
    ":MODIFIEDON where AC_CODE = :AC_CODE");
const QString kSalesmanLinkCount =
    QStringLiteral("select count(*) from SALESMANCUSTOMER where SALESMAN_CODE = :S and CUST_CODE = :C");
const QString kInsertSalesmanLink =
    QStringLiteral("insert into SALESMANCUSTOMER (SALESMAN_CODE, CUST_CODE) values (:S, :C)");
const QString kLastInvoices = QStringLiteral(
    "select h.AC_CODE, h.SALESMAN_CODE, h.TRAN_NO from TRANHEAD h where h.TRAN_CODE = 1 and h.TRAN_STATUS = "
    "'A' and h.TRAN_NO = (select max(x.TRAN_NO) from TRANHEAD x where x.TRAN_CODE = 1 and x.AC_CODE = "
    "h.AC_CODE) order by h.AC_CODE, h.SALESMAN_CODE");
const QString kSalesmanWiseInvNo = QStringLiteral("select first 1 SALESMANWISEINVNO from I_SETTINGS");
const QString kHighestOpeningNo = QStringLiteral("select max(VOUCHER_NO) from TRANHEAD where TRAN_CODE = 0");
const QString kOpeningsLocked =
    QStringLiteral("select count(*) ctr from periods where fin_yr_code=1 and period=1 and closed=1");
// An opening entry counts as allocated from either side: when something was applied against it, or
// when it was itself applied to something else.
const QString kOpeningAllocated = QStringLiteral(
    "select count(*) from BILLALLO where AC_CODE = :AC and ((ALLOC_TRAN_CODE = 0 and ALLOC_TRAN_NO = :N) or "
    "(TRAN_CODE = 0 and TRAN_NO = :N))");
const QString kOpeningCount =
    QStringLiteral("select count(*) from TRANHEAD where TRAN_CODE = 0 and AC_CODE = cast(:AC as varchar(8))");
const QString kUpdateOpeningBalance =
    QStringLiteral("update ACBALANCE set OP_AMOUNT = :OP where AC_CODE = :AC and FIN_YR_CODE = :Y");
// Each amount is cast to four decimals before it is summed, so both sides are added at a fixed
// precision. Balances of 100, -40 and 0 give 100 and 40.
const QString kOpeningSides = QStringLiteral(
    "select sum(iif(OP_AMOUNT > 0, cast(OP_AMOUNT as numeric(18, 4)), 0)), sum(iif(OP_AMOUNT < 0, "
    "cast(-OP_AMOUNT as numeric(18, 4)), 0)) from ACBALANCE where FIN_YR_CODE = :Y");
const QString kInsertOpeningBalance = QStringLiteral(
    "insert into ACBALANCE (FIN_YR_CODE, AC_CODE, OP_AMOUNT, CUR_AMOUNT) values (:Y, :AC, :OP, 0)");
// The opening entry made from a balance already in OP_AMOUNT must not count it a second time.
const QString kTakeBackOpening = QStringLiteral(
    "update ACBALANCE set OP_AMOUNT = OP_AMOUNT - :V where AC_CODE = :AC and FIN_YR_CODE = :Y");

// Writes the changed rows of the opening list to ACBALANCE inside the caller's transaction. It
// does not commit and leaves the rows marked as modified, so the commit and any refresh of the
// list are up to the caller.
void writeListBalances(DbTransaction &tr, DataSet &list, qint32 year) {
    const bool filtered = list.Filtered();
    // Without this, changed rows hidden by the current filter would be skipped. The guard puts the
    // filter back as it was, also when a statement throws.
    list.SetFiltered(false);
    const auto refilter = qScopeGuard([&list, filtered] { list.SetFiltered(filtered); });
    for (list.First(); !list.Eof(); list.Next()) {
        if (list.GetUpdateStatus() != UpdateStatus::Modified)
            continue;
        // The table holds one signed amount: debit 0 and credit 250 become -250.
        const double op = (list.FieldByName(QStringLiteral("DEBIT")).AsCurrency() -
                           list.FieldByName(QStringLiteral("CREDIT")).AsCurrency())
                              .toDouble();
        const QVariantHash params{
            {QStringLiteral("OP"), op},
            {QStringLiteral("AC"), list.FieldByName(QStringLiteral("AC_CODE")).AsString()},
            {QStringLiteral("Y"), year}};
        DbStatement update(tr, kUpdateOpeningBalance);
        for (auto it = params.begin(); it != params.end(); ++it) update.setParam(it.key(), it.value());
        update.execute();
        // An account may have no balance row for the year yet. The update then touches nothing,
        // and the row is inserted with the same values and a current amount of 0.
        if (update.rowsAffected() == 0) {
            DbStatement insert(tr, kInsertOpeningBalance);
            for (auto it = params.begin(); it != params.end(); ++it) insert.setParam(it.key(), it.value());
            insert.execute();
        }
    }
}

// Runs the statements in the order given, so rows that depend on the account must be listed ahead
// of the account itself. Each statement has to name its parameter AC_CODE.
void deleteByAccount(DbTransaction &tr, std::initializer_list<QString> statements, const QString &code) {
    for (const QString &sql : statements) {
        DbStatement st(tr, sql);
        st.setParam(QStringLiteral("AC_CODE"), code);
        st.execute();
    }
}

// Deletes the current row and applies the delete with what the statements write first; a delete that does
// not commit is taken back.
TRowSaveResult deleteRow(DbConnection &connection, DataSet &row, std::function<void(DbTransaction &)> before,
                         bool refuseWhenBusy) {
    // Tested before the row is deleted, so a busy answer leaves the dataset untouched and nothing
    // needs to be taken back.
    if (refuseWhenBusy && !connection.activeTransactions().isEmpty()) {
        TRowSaveResult busy;
        busy.outcome = TRowSaveResult::Outcome::Busy;
        return busy;
    }
    // This removes the row in memory only and fires the dataset's own delete events; the database
    // changes in SaveRows below.
    row.Delete();
    TRowSave save;
    save.datasets = {&row};
    save.before = std::move(before);
    save.refuseWhenBusy = refuseWhenBusy;
    const TRowSaveResult r = SaveRows(connection, save);
    if (!r.saved())
        row.CancelUpdates();
    return r;
}

}  // namespace

// Saves a chart row, and the budget rows if there are pending ones, in a single save. Failures
// come back in the result; unlike applyNow, this neither throws on a refusal nor takes the changes
// back itself.
TRowSaveResult TdmAccounts::SaveChartRow(DataSet &row, DataSet *budget) {
    TRowSave save;
    save.datasets = {&row};
    save.refuseWhenBusy = false;
    if (budget && budget->Active() && budget->ChangeCount() > 0) {
        // the budget follows the account's code as saved, also when the code was typed after its rows
        const QString code = row.FieldByName(QStringLiteral("AC_CODE")).AsString();
        // Only rows that are themselves changed and carry another code are rewritten. Rows as they
        // were read stay unmodified and so are not sent to the database.
        for (budget->First(); !budget->Eof(); budget->Next())
            if (budget->GetUpdateStatus() != UpdateStatus::Unmodified &&
                budget->FieldByName(QStringLiteral("AC_CODE")).AsString() != code) {
                budget->Edit();
                budget->FieldByName(QStringLiteral("AC_CODE")).SetAsString(code);
                budget->Post();
            }
        save.datasets << budget;
    }
    return SaveRows(DirectConnection(), save);
}

// Passing an empty account code deletes just the row itself, as suits groups and sub-groups. With
// a code, the party, budget, remarks and salesman links are deleted ahead of the account, in the
// same transaction.
TRowSaveResult TdmAccounts::DeleteChartRow(DataSet &row, const QString &accountCode) {
    return deleteRow(
        DirectConnection(), row,
        [accountCode](DbTransaction &tr) {
            if (!accountCode.isEmpty())
                deleteByAccount(tr,
                                {kDeletePartyRow, kDeleteBudgetRows, kDeleteRemarksRow, kDeleteSalesmanLinks},
                                accountCode);
        },
        false);
}

QList<QPair<int, QDate>> TdmAccounts::PeriodStarts(qint32 finYrCode) {
    QList<QPair<int, QDate>> periods;
    DbTransaction tr(DirectConnection());
    DbStatement st(tr, kPeriodStarts);
    st.setParam(QStringLiteral("Y"), finYrCode);
    st.execute();
    while (st.next()) periods << qMakePair(st.value(0).toInt(), st.value(1).toDateTime().date());
    // The cursor is closed before the commit ends the transaction it reads in.
    st.close();
    tr.commit();
    return periods;
}

bool TdmAccounts::AccountHasEntries(const QString &accountCode) {
    return QueryValue(DirectConnection(), kAccountEntries, {{QStringLiteral("ac_code"), accountCode}})
               .toInt() > 0;
}

bool TdmAccounts::SubGroupHasAccounts(const QString &subGroupCode) {
    return QueryValue(DirectConnection(), kSubGroupAccounts, {{QStringLiteral("L3_CODE"), subGroupCode}})
               .toInt() > 0;
}

bool TdmAccounts::IsPackageAdministrator(const QString &userId, const QString &package) {
    return QueryValue(AcctDataConnection(), kPackageAdministrator,
                      {{QStringLiteral("U"), userId}, {QStringLiteral("K"), package}})
               .toInt() > 0;
}

// Takes the debtor or the creditor group from the first DEFA_AC row, trimmed. Without a row, or
// with a null group, the result is empty.
QString TdmAccounts::DefaultPartyGroup(bool customer) {
    DbTransaction tr(AcctDataConnection());
    DbStatement st(tr, kDefaultPartyGroups);
    st.execute();
    QString group;
    if (st.next())
        group = st.value(customer ? 0 : 1).toString().trimmed();
    st.close();
    tr.commit();
    return group;
}

// Saves a party in one transaction: the ACMASTER row first, then the party and remarks datasets,
// then the salesman link. The two steps hold the argument by reference, which works because
// SaveRows has finished with them before this method returns.
TRowSaveResult TdmAccounts::SaveParty(const TPartySave &party) {
    TRowSave save;
    save.datasets = {party.party, party.remarks};
    save.before = [&party](DbTransaction &tr) {
        DbStatement account(tr, party.isNew ? kInsertPartyAccount : kUpdatePartyAccount);
        account.setParam(QStringLiteral("AC_CODE"), party.code);
        account.setParam(QStringLiteral("AC_NAME"), party.name);
        // Only the insert statement has a PARENT_CODE parameter. The update leaves the group
        // alone, so this save does not move an existing party to another group.
        if (party.isNew)
            account.setParam(QStringLiteral("PARENT_CODE"), party.groupCode);
        account.setParam(QStringLiteral("PREFIX"), party.title);
        account.setParam(QStringLiteral("ACTIVEACC"), party.active ? 1 : 0);
        // Stores today's date at midnight, without the time of day.
        account.setParam(QStringLiteral("MODIFIEDON"), QDateTime(QDate::currentDate(), QTime()));
        account.execute();
    };
    save.after = [&party](DbTransaction &tr) {
        if (!party.linkSalesman)
            return;
        // The link is looked up first so that saving the same party again does not add a second
        // row for the same salesman and customer.
        DbStatement exists(tr, kSalesmanLinkCount);
        exists.setParam(QStringLiteral("S"), party.salesman);
        exists.setParam(QStringLiteral("C"), party.code);
        exists.execute();
        const bool found = exists.next() && exists.value(0).toInt() > 0;
        exists.close();
        if (found)
            return;
        DbStatement insert(tr, kInsertSalesmanLink);
        insert.setParam(QStringLiteral("S"), party.salesman);
        insert.setParam(QStringLiteral("C"), party.code);
        insert.execute();
    };
    // Cleared before the save so that a message left by an earlier refusal is not taken for the
    // result of this one.
    SetAC_ErrorMessage(QString());
    const TRowSaveResult r = SaveRows(AcctDataConnection(), save);
    if (r.outcome == TRowSaveResult::Outcome::Refused)
        SetAC_ErrorMessage(r.message);
    return r;
}

// Unlike a chart row, a party is not deleted while the connection has an active transaction; the
// caller then gets the Busy outcome and the row stays. Otherwise the account row goes last of the
// four statements, after its remarks, salesman links and balances.
TRowSaveResult TdmAccounts::DeleteParty(DataSet &party, const QString &code) {
    return deleteRow(
        AcctDataConnection(), party,
        [code](DbTransaction &tr) {
            // A later party given the same code must not inherit the remarks or the salesman of this one.
            deleteByAccount(
                tr, {kDeleteRemarksRow, kDeleteSalesmanLinks, kDeleteBalanceRows, kDeleteAccountRow}, code);
        },
        true);
}

// The currency and its dated rates are saved together because a change to a rate can also rewrite
// the factor on the currency row.
TRowSaveResult TdmAccounts::SaveCurrency() {
    TRowSave save;
    save.datasets = {&cdsCurrency, &cdsCurrencyDet};
    save.refuseWhenBusy = false;
    return SaveRows(AcctDataConnection(), save);
}

bool TdmAccounts::SalesmanWiseInvoiceNumbers() {
    return QueryValue(AcctDataConnection(), kSalesmanWiseInvNo, {}).toInt() == 1;
}

// Throws away the present links and builds new ones from the last invoices. Both steps share one
// transaction, so other users do not see the table empty in between and a failure keeps the old
// links.
void TdmAccounts::RebuildSalesmanCustomers() {
    DbTransaction tr(AcctDataConnection());
    {
        DbStatement del(tr, QStringLiteral("delete from SALESMANCUSTOMER"));
        del.execute();
        DbStatement read(tr, kLastInvoices);
        read.execute();
        DbStatement ins(tr, kInsertSalesmanLink);
        QString last;
        while (read.next()) {
            const QString account = read.value(0).toString().trimmed();
            const QString salesman = read.value(1).toString().trimmed();
            // Rows arrive sorted by account and then salesman, so comparing with the previous
            // account is enough to keep one link per account: with 1201 under both A and B, only A
            // is linked. Rows without an account or salesman are passed over.
            if (account.isEmpty() || salesman.isEmpty() || account == last)
                continue;
            last = account;
            ins.setParam(QStringLiteral("S"), salesman);
            ins.setParam(QStringLiteral("C"), account);
            ins.execute();
        }
    }
    // The statements were destroyed at the end of the inner block, so none of them is still open
    // when the transaction commits.
    tr.commit();
}

// ---- account tree ----------------------------------------------------------------------------------------

QString TdmAccounts::GetAcType(const QString &Accode) {
    return QueryValue(AcctDataConnection(), kSubGroupType, {{QStringLiteral("AC_CODE"), Accode}}).toString();
}

// The account list is read again on each call so that accounts added since are found, which makes
// this costly inside a loop. The code is trimmed and put in upper case first, and an unknown code
// gives an empty name.
QString TdmAccounts::GetAcName(const QString &Accode) {
    AcmasterL.Reopen();
    const QVariant name =
        cdsAcmasterL.Lookup(QStringLiteral("AC_CODE"), Accode.trimmed().toUpper(), QStringLiteral("AC_NAME"));
    return name.toString();
}

// The remarks are bound values (the program's text of this statement spliced them in quoted).
void TdmAccounts::UpdateAccRemarks(const QString &Accode, const QString &Remarks) {
    const QVariantHash params{{QStringLiteral("AC_CODE"), Accode},
                              {QStringLiteral("REMARKS"), Remarks.toUtf8()}};
    DbConnection &c = AcctDataConnection();
    // The count decides between update and insert. An insert without it could leave an account
    // with two remarks rows or fail on the one it has.
    const bool found = QueryValue(c, kRemarksFound, {{QStringLiteral("AC_CODE"), Accode}}).toInt() > 0;
    if (!ExecuteSql(c, found ? kRemarksUpdate : kRemarksInsert, params)) {
        Tell(QStringLiteral("Error: Updation to A/c Remarks failed."), mtError);
        // The user has been told of the failure just above, so the operation is ended here without
        // a second message.
        throw SilentAbort();
    }
}

// Reads the codes already in use below a prefix, as input for working out the next free one. It
// sees what the database holds and not rows that are still pending in a dataset.
QStringList TdmAccounts::CodesStartingWith(const QString &table, const QString &prefix) {
    // Table and column names cannot be bound as parameters and are put into the statement text.
    // Only names found in this map get there; any other table throws.
    static const QHash<QString, QString> column{{QStringLiteral("ACLEVEL2"), QStringLiteral("L2_CODE")},
                                                {QStringLiteral("ACLEVEL3"), QStringLiteral("L3_CODE")},
                                                {QStringLiteral("ACMASTER"), QStringLiteral("AC_CODE")}};
    const QString col = column.value(table.toUpper());
    if (col.isEmpty())
        throw MolvoError(
            QStringLiteral("CodesStartingWith: %1 is not a table of the account tree.").arg(table));
    DbTransaction tr(AcctDataConnection());
    DbStatement st(tr, QStringLiteral("select %1 from %2 where %1 starting with cast(:P as varchar(8))")
                           .arg(col, table.toUpper()));
    // The prefix is bound and trimmed, since trailing blanks would keep it from matching longer
    // codes.
    st.setParam(QStringLiteral("P"), prefix.trimmed());
    st.execute();
    QStringList codes;
    while (st.next()) codes << st.value(0).toString();
    tr.commit();
    return codes;
}

QString TdmAccounts::GetAcMasterNextCode(const QString &GroupCode) {
    return NextNumericAccountCode(GroupCode, CodesStartingWith(QStringLiteral("ACMASTER"), GroupCode));
}

QString TdmAccounts::GetAcMasterNextCodeAlpha(const QString &GroupCode, QChar Letter) {
    // Group 1201 and letter a give the prefix 1201A, so only codes that already use this letter
    // take part in the numbering.
    const QString prefix = GroupCode.trimmed() + Letter.toUpper();
    return NextLetterAccountCode(GroupCode, Letter, CodesStartingWith(QStringLiteral("ACMASTER"), prefix));
}

bool TdmAccounts::HasAccountBalance(const QString &Accode) {
    return QueryValue(AcctDataConnection(), kHasBalance, {{QStringLiteral("AC_CODE"), Accode}}).toInt() > 0;
}

// The generator's next value, moved past the keys the table already holds: the default rows of a new
// company carry keys of their own (terms 1 to 44) while the generators start at 0.
qint32 TdmAccounts::NextGeneratorValue(const QString &generator) {
    static const QHash<QString, QString> maxKey{
        {QStringLiteral("TERMSKEY"), QStringLiteral("select max(TERMSKEY) from TERMS")},
        {QStringLiteral("PM_ID"), QStringLiteral("select max(PM_ID) from PAYMENT_METHOD")},
        {QStringLiteral("TAG_ID"), QStringLiteral("select max(TAG_ID) from TAGS")}};
    DbConnection &connection = AcctDataConnection();
    qint32 value = GetGeneratorNext(connection, generator);
    // A generator that is not in the map is not compared with a table; its next value is returned
    // as it came.
    if (const auto sql = maxKey.constFind(generator.toUpper()); sql != maxKey.constEnd()) {
        const qint64 highest = QueryValue(connection, *sql).toLongLong();
        // The generator is stepped by the missing distance, which also moves it on for later
        // calls. With a value of 3 and a highest key of 44, it steps by 42 and gives 45.
        if (value <= highest)
            value = qint32(connection.genId(generator.toUpper(), highest - value + 1));
    }
    return value;
}

void TdmAccounts::cdsAcLevel1BeforeInsert(DataSet &ds) {
    cdsAcLevel1BeforeDelete(ds);
}

// The five default account types (codes 1 to 5) stay as they are.
void TdmAccounts::cdsAcLevel1BeforeDelete(DataSet &ds) {
    if (!ds.IsEmpty() && str(ds, "L1_CODE") < QLatin1String("6"))
        throw SilentAbort();
}

void TdmAccounts::cdsAcLevelBeforeEdit(DataSet &ds) {
    // A row that was added and not yet written can still be changed without the right to edit, so
    // a user who may only add can complete it.
    if (!CanEdit && ds.GetUpdateStatus() != UpdateStatus::Inserted)
        throw UMAccessError(EditAccessDeniedMessage);
}

// Checks the right to add, then works out the code while the parent group is still at hand and
// leaves it in FNextCode, from which cdsAcLevel2NewRecord fills the new row. A refusal here stops
// the insert before a row exists.
void TdmAccounts::cdsAcLevel2BeforeInsert(DataSet &) {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    const QString l1 = str(cdsAcLevel1, "L1_CODE");
    FNextCode = NextGroupCode(l1, CodesStartingWith(QStringLiteral("ACLEVEL2"), l1));
}

void TdmAccounts::cdsAcLevel3BeforeInsert(DataSet &) {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    const QString l2 = str(cdsAcLevel2, "L2_CODE");
    // The next sub-group code is based on the current row of level 2, so that row must be the
    // intended parent when the insert starts.
    FNextCode = NextSubGroupCode(l2, CodesStartingWith(QStringLiteral("ACLEVEL3"), l2));
}

void TdmAccounts::cdsAcMasterBeforeInsert(DataSet &) {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
    const QString l3 = str(cdsAcLevel3, "L3_CODE");
    // FNextCode is shared by the three lower levels of the tree. Without the clearing, a code left
    // by an earlier insert would go into an account of a group that uses letters.
    FNextCode.clear();
    // Only sub-groups marked N get a number of their own accord. For the others the code stays
    // empty, to be filled in later, for instance with a letter code from GetAcMasterNextCodeAlpha.
    if (str(cdsAcLevel3, "ALPHA_CODES") == QLatin1String("N"))
        FNextCode = NextNumericAccountCode(l3, CodesStartingWith(QStringLiteral("ACMASTER"), l3));
}

void TdmAccounts::cdsAcLevel2NewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("L2_CODE")).SetAsString(FNextCode);
}

void TdmAccounts::cdsAcLevel3NewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("L3_CODE")).SetAsString(FNextCode);
    ds.FieldByName(QStringLiteral("SUBGROUP_TYPE")).SetAsString(QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("ALPHA_CODES")).SetAsString(QStringLiteral("N"));
}

void TdmAccounts::cdsAcMasterNewRecord(DataSet &ds) {
    // An empty code means the sub-group is not numbered automatically, so AC_CODE is left unset.
    if (!FNextCode.isEmpty())
        ds.FieldByName(QStringLiteral("AC_CODE")).SetAsString(FNextCode);
    // Accounts of sub-group types R and P start with bill-wise allocation on, other accounts with
    // it off.
    const bool party = isParty(str(cdsAcLevel3, "SUBGROUP_TYPE"));
    ds.FieldByName(QStringLiteral("BILL_ALLOCATION"))
        .SetAsString(party ? QStringLiteral("Y") : QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("MAX_LIMIT")).SetAsString(QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("ACTIVEACC")).SetAsInteger(1);
    ds.FieldByName(QStringLiteral("MODIFIEDON")).SetAsDateTime(QDateTime::currentDateTime());
}

// Opens a party row along with a new R or P account so that its details can be entered at the same
// time. Sub-groups with letter codes are left out here; cdsAcMasterBeforePost adds the missing row
// when the account is posted.
void TdmAccounts::cdsAcMasterAfterInsert(DataSet &) {
    if (!isParty(str(cdsAcLevel3, "SUBGROUP_TYPE")) || str(cdsAcLevel3, "ALPHA_CODES") == QLatin1String("Y"))
        return;
    if (cdsPartyMaster.Active() && cdsPartyMaster.IsEmpty() && !cdsPartyMaster.IsEditing())
        cdsPartyMaster.Append();
}

void TdmAccounts::cdsAcMasterBeforePost(DataSet &ds) {
    const QString name = str(ds, "AC_NAME").trimmed();
    // The name is checked only for new accounts, against a list read afresh so that accounts added
    // in the meantime count too. Changing the name of an existing account does not go through this
    // check.
    if (ds.State() == DataSetState::Insert) {
        AcmasterL.Reopen();
        if (cdsAcmasterL.Locate(QStringLiteral("AC_NAME"), name))
            throw EMvException(QStringLiteral("Account with same name already exists!"));
    }
    ds.FieldByName(QStringLiteral("MODIFIEDON")).SetAsDateTime(QDateTime::currentDateTime());
    if (!isParty(str(cdsAcLevel3, "SUBGROUP_TYPE")) || !cdsPartyMaster.Active())
        return;
    // The party row may be missing, present but not in edit, or already open from the insert.
    // After this block it is in edit in each case, as the copying below requires.
    if (!cdsPartyMaster.IsEditing()) {
        if (cdsPartyMaster.IsEmpty())
            cdsPartyMaster.Append();
        else
            cdsPartyMaster.Edit();
    }
    // The account is the source of these four columns, so whatever the party row held in them is
    // overwritten on each post.
    for (const char *f : {"AC_CODE", "AC_NAME", "PARENT_CODE", "PREFIX"})
        cdsPartyMaster.FieldByName(QLatin1String(f)).SetValue(ds.FieldByName(QLatin1String(f)).Value());
}

// The account first, then its party row: the party trigger then finds the account it belongs to.
void TdmAccounts::cdsAcMasterAfterPost(DataSet &ds) {
    // If the account is refused, this throws and the party row below is not posted.
    applyNow({&ds});
    // Posting fires the party's own AfterPost, which writes it in a separate transaction. The
    // account therefore stays saved even if its party row is then refused.
    if (cdsPartyMaster.Active() && cdsPartyMaster.IsEditing())
        cdsPartyMaster.Post();
}

// A group or sub-group goes with everything below it, in one transaction, and only when none of its
// accounts has been used.
void TdmAccounts::cdsAcLevelGroupBeforeDelete(DataSet &ds) {
    // The same handler serves groups and sub-groups and tells them apart by the dataset's address,
    // which in turn decides which code field is read.
    const bool group = &ds == &cdsAcLevel2;
    const QString code = str(ds, group ? "L2_CODE" : "L3_CODE");
    DbTransaction tr(AcctDataConnection());
    QStringList accounts;
    {
        DbStatement st(tr, kAccountsUnder);
        st.setParam(QStringLiteral("CODE"), code);
        st.execute();
        while (st.next()) accounts << st.value(0).toString();
    }
    // The codes are collected and the transaction ended before the checks, since each of those
    // runs queries of its own.
    tr.commit();
    // One used account below the group is enough to refuse the whole delete, before anything has
    // been removed in memory or in the database.
    for (const QString &a : accounts)
        if (ValidateAccount(a) || HasAccountBalance(a))
            throw EMvException(kInUseDelete);
    // Kept for cdsAcLevelGroupAfterDelete: by then the deleted row is gone and the dataset stands
    // on another one.
    FDeletedGroupCode = code;
}

void TdmAccounts::cdsAcLevelGroupAfterDelete(DataSet &ds) {
    const bool group = &ds == &cdsAcLevel2;
    const QString code = FDeletedGroupCode;
    FDeletedGroupCode.clear();
    QString refusal;
    // The dataset's error handler is replaced for a while so that the server's message ends up in
    // the local string. The replacement refers to that local, so the old handler has to be put
    // back on each way out.
    auto saved = ds.OnReconcileError;
    ds.OnReconcileError = [&refusal](DataSet &, const ReconcileError &e, UpdateKind, ReconcileAction &) {
        refusal = e.message;
    };
    try {
        DbTransaction tr(AcctDataConnection());
        // The order runs from the bottom up: parties, then their accounts, then for a group its
        // sub-groups. The group's or sub-group's own row comes last, as the pending delete applied
        // by the batch.
        QStringList statements{kDeletePartiesUnder, kDeleteAccountsUnder};
        if (group)
            statements << kDeleteSubGroupsUnder;
        for (const QString &sql : statements) {
            DbStatement st(tr, sql);
            st.setParam(QStringLiteral("CODE"), code);
            st.execute();
        }
        // The batch works in the same transaction as the statements above, so the branch and its
        // own row go together or not at all.
        UpdateBatch batch(tr);
        // Commits only when the row's delete met no error. Otherwise the transaction is left
        // uncommitted and the deletes above do not last either.
        if (batch.Apply(ds, 0) == 0)
            batch.Commit();
    } catch (...) {
        // Covers an exception from the statements or the batch: the handler is restored, the
        // deleted row is brought back into the dataset and the exception goes on.
        ds.OnReconcileError = saved;
        ds.CancelUpdates();
        throw;
    }
    ds.OnReconcileError = saved;
    // A refusal reported through the handler does not arrive as an exception, so it is turned into
    // one here, after the row has been taken back.
    if (!refusal.isEmpty()) {
        ds.CancelUpdates();
        throw EMvException(QStringLiteral("Error: ") + refusal);
    }
}

void TdmAccounts::cdsAcMasterBeforeDelete(DataSet &ds) {
    const QString code = str(ds, "AC_CODE");
    if (ValidateAccount(code) || HasAccountBalance(code))
        throw EMvException(kInUseDelete);
    if (isParty(str(cdsAcLevel3, "SUBGROUP_TYPE")) && cdsPartyMaster.Active() && !cdsPartyMaster.IsEmpty()) {
        // The party's own handler would ask again whether the same account is used, which was
        // settled above, so it is switched off for this delete. The row goes only from memory
        // here; the account's AfterDelete writes both deletes.
        EventSuspend<DataSet::Event> check(cdsPartyMaster.BeforeDelete);
        cdsPartyMaster.Delete();
    }
}

// Drops the party row that was opened with the account; otherwise it would stay in edit with no
// account being entered.
void TdmAccounts::cdsAcMasterBeforeCancel(DataSet &) {
    if (isParty(str(cdsAcLevel3, "SUBGROUP_TYPE")) && cdsPartyMaster.Active() && cdsPartyMaster.IsEditing())
        cdsPartyMaster.Cancel();
}

void TdmAccounts::cdsPartyMasterNewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("DEFA_CURRENCY")).SetAsString(FAC_BaseCurrency);
    ds.FieldByName(QStringLiteral("LOCAL_OVERSEAS")).SetAsString(QStringLiteral("L"));
    // The address lines start as empty text and not as null.
    for (const char *f : {"ADDRESS1", "ADDRESS2", "ADDRESS3"})
        ds.FieldByName(QLatin1String(f)).SetAsString(QString());
    ds.FieldByName(QStringLiteral("CR_PERIOD")).SetAsInteger(0);
}

void TdmAccounts::cdsPartyMasterAfterEdit(DataSet &ds) {
    putInEdit(cdsAcMaster);
    ds.FieldByName(QStringLiteral("MODIFIEDON")).SetAsDateTime(QDateTime::currentDateTime());
}

void TdmAccounts::cdsPartyMasterBeforeDelete(DataSet &ds) {
    if (ValidateAccount(str(ds, "AC_CODE")))
        throw EMvException(kInUseDelete);
}

// ---- parties ---------------------------------------------------------------------------------------------

void TdmAccounts::cdsCustomerNewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("LOCAL_OVERSEAS")).SetAsString(QStringLiteral("L"));
    ds.FieldByName(QStringLiteral("DEFA_CURRENCY")).SetAsString(FAC_BaseCurrency);
    ds.FieldByName(QStringLiteral("PTYPE")).SetAsString(QStringLiteral("W"));
    ds.FieldByName(QStringLiteral("CRESTRICT")).SetAsString(QStringLiteral("A"));
    ds.FieldByName(QStringLiteral("CR_PERIOD")).SetAsInteger(0);
}

// The party's login password is kept in the stored form of user passwords, never as it was typed; a
// password left as it was is not touched.
void TdmAccounts::cdsCustomerBeforePost(DataSet &ds) {
    // The password is passed over when the dataset has no such field or when it is null or empty,
    // so a party without a password does not get the hash of an empty one.
    Field *password = ds.FindField(QStringLiteral("UPASSWORD"));
    if (!password || password->IsNull() || password->AsString().isEmpty())
        return;
    // CurValue is the value as it was read. Hashing an untouched password again would store the
    // hash of a hash, and the party's real password would no longer match it.
    if (password->AsString() != password->CurValue().toString())
        password->SetAsString(HashUserPassword(password->AsString()));
}

// Copies the number of days of the chosen terms into the credit period. Clearing the terms, or a
// key that is not in TERMS, leaves the period as it was. The row is reached through the field's
// owner, so one handler serves customers and suppliers.
void TdmAccounts::cdsCustomerTERMSKEYChange(Field &f) {
    if (f.IsNull())
        return;
    const QVariant days = QueryValue(AcctDataConnection(), kTermDays, {{QStringLiteral("K"), f.AsInteger()}});
    if (days.isValid())
        f.Owner().FieldByName(QStringLiteral("CR_PERIOD")).SetAsInteger(days.toInt());
}

// ---- currencies ------------------------------------------------------------------------------------------

void TdmAccounts::cdsCurrencyNewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("CONV_FACTOR")).SetAsFloat(1);
    ds.FieldByName(QStringLiteral("DECIMALS")).SetAsInteger(FAC_BaseCurrencyDecimals);
}

void TdmAccounts::cdsCurrencyBeforeDelete(DataSet &ds) {
    if (ValidateCurrency(str(ds, "CURRENCY_CODE")))
        throw EMvException(kInUseDelete);
}

void TdmAccounts::cdsCurrencyDetNewRecord(DataSet &ds) {
    // A new rate is dated with the working date when one is set and with today otherwise, at
    // midnight, so rates compare by day.
    ds.FieldByName(QStringLiteral("NDATE"))
        .SetAsDateTime(QDateTime(WorkingDate.isValid() ? WorkingDate : QDate::currentDate(), QTime()));
}

// Puts the currency in edit before the rate changes, so that the pair is handled as one change and
// cdsCurrencyDetAfterChange can write the new factor.
void TdmAccounts::cdsCurrencyDetBeforeChange(DataSet &) {
    if (cdsCurrency.Active() && !cdsCurrency.IsEditing())
        cdsCurrency.Edit();
}

// CURRDET keeps three characters of the code; a longer code would be cut and its rate lost.
void TdmAccounts::cdsCurrencyDetBeforePost(DataSet &ds) {
    if (str(cdsCurrency, "CURRENCY_CODE").trimmed().size() > 3)
        throw EMvException(
            QStringLiteral("Dated rates can be kept only for currency codes of up to three characters."));
    if (ds.FieldByName(QStringLiteral("NDATE")).IsNull())
        throw EMvException(QStringLiteral("Enter the date of the rate."));
    // Written as a negation so that a value which compares with nothing, such as NaN, is refused
    // along with zero and negative rates.
    if (!(ds.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat() > 0))
        throw EMvException(QStringLiteral("Enter the rate of the date (above 0)."));
}

// Brings an open rate row to rest. A new row in which nothing was entered is dropped, as posting
// it would only raise the demand for a rate; any other open row is posted and has to pass
// cdsCurrencyDetBeforePost.
void TdmAccounts::SettlePendingRate() {
    DataSet &ds = cdsCurrencyDet;
    if (ds.State() == DataSetState::Insert && !ds.Modified())
        ds.Cancel();
    else if (ds.IsEditing())
        ds.Post();
}

// The currency's factor follows its latest dated rate; without dated rates it stays.
void TdmAccounts::cdsCurrencyDetAfterChange(DataSet &ds) {
    if (ds.IsEmpty() || !cdsCurrency.Active())
        return;
    Field &date = ds.FieldByName(QStringLiteral("NDATE"));
    Field &rate = ds.FieldByName(QStringLiteral("CONV_FACTOR"));
    QDateTime latest;
    double factor = 0;
    // Goes through the rows by record number and not with First and Next, so the loop leaves the
    // grid's current row where it is.
    for (int r = 1; r <= ds.RecordCount(); ++r) {
        const QDateTime d = ds.ValueAt(r, date).toDateTime();
        // With 3.65 dated 1 March and 3.67 dated 1 April the factor becomes 3.67, in whatever
        // order they are met. For equal dates the later row wins, because of the >= test.
        if (!latest.isValid() || d >= latest) {
            latest = d;
            factor = ds.ValueAt(r, rate).toDouble();
        }
    }
    if (!cdsCurrency.IsEditing())
        cdsCurrency.Edit();
    cdsCurrency.FieldByName(QStringLiteral("CONV_FACTOR")).SetAsFloat(factor);
}

// ---- code lists ------------------------------------------------------------------------------------------

// A new department's code is not checked; the check comes back once the row is posted or dropped.
void TdmAccounts::cdsDeptNewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("DEPTCODE")).OnValidate = nullptr;
}

void TdmAccounts::cdsDeptAfterPost(DataSet &ds) {
    ds.FieldByName(QStringLiteral("DEPTCODE")).OnValidate = [this](Field &f) { cdsDeptDEPTCODEValidate(f); };
}

// A code that vouchers use is neither taken by another department nor given up by its own: either
// would leave vouchers pointing at the wrong department or at none.
void TdmAccounts::cdsDeptDEPTCODEValidate(Field &f) {
    const QString old = f.OldValue().toString();
    // Changing D1 to D2 is refused when vouchers use D2 and also when they use D1. A new row has
    // no old value, so for it only the typed code counts.
    if (ValidateDept(f.AsString()) || (!old.isEmpty() && old != f.AsString() && ValidateDept(old)))
        throw EMvException(kInUseEdit);
}

void TdmAccounts::cdsDeptBeforeDelete(DataSet &ds) {
    if (ValidateDept(str(ds, "DEPTCODE")))
        throw EMvException(kInUseDelete);
}

// Keeps the same rule as for departments: going from area 10 to 20 passes only when neither code
// is in use. It is checked while the code is being entered, before the row is posted.
void TdmAccounts::cdsAreaAREA_CODEValidate(Field &f) {
    const QString old = f.OldValue().toString();
    if (ValidateAreaCode(f.AsString()) || (!old.isEmpty() && old != f.AsString() && ValidateAreaCode(old)))
        throw EMvException(kInUseEdit);
}

void TdmAccounts::cdsAreaBeforeDelete(DataSet &ds) {
    if (ValidateAreaCode(str(ds, "AREA_CODE")))
        throw EMvException(kInUseDelete);
}

void TdmAccounts::cdsSalesManNewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("ISACTIVE")).SetAsString(QStringLiteral("Y"));
}

void TdmAccounts::cdsSalesManAfterEdit(DataSet &ds) {
    ds.FieldByName(QStringLiteral("MODIFIEDON")).SetAsDateTime(QDateTime::currentDateTime());
}

// The old code is tested as well as the new one, so a salesman whose code is in use keeps it, and
// a code in use cannot be given to someone else.
void TdmAccounts::cdsSalesManSALESMAN_CODEValidate(Field &f) {
    const QString old = f.OldValue().toString();
    if (ValidateSalesMan(f.AsString()) || (!old.isEmpty() && old != f.AsString() && ValidateSalesMan(old)))
        throw EMvException(kInUseEdit);
}

void TdmAccounts::cdsSalesManBeforeDelete(DataSet &ds) {
    if (ValidateSalesMan(str(ds, "SALESMAN_CODE")))
        throw EMvException(kInUseDelete);
}

void TdmAccounts::cdsTermsNewRecord(DataSet &ds) {
    // The key is drawn as soon as the row is started, so a row that is then cancelled leaves a gap
    // in the numbers.
    ds.FieldByName(QStringLiteral("TERMSKEY")).SetAsInteger(NextGeneratorValue(QStringLiteral("TERMSKEY")));
    ds.FieldByName(QStringLiteral("TERMSTYPE")).SetAsInteger(0);
}

// Asks only the voucher lines in trandet: one line with the code blocks the delete, and the
// message names the code.
void TdmAccounts::cdsTAXBeforeDelete(DataSet &ds) {
    const QString code = str(ds, "TAX_CODE");
    if (QueryValue(AcctDataConnection(), kTaxInUse, {{QStringLiteral("TAX_CODE"), code}}).toInt() > 0)
        throw EMvException(QStringLiteral("Cannot Delete! Tax Code '") + code +
                           QStringLiteral("' is in use"));
}

void TdmAccounts::cdsPaymentMethodNewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("PM_ID")).SetAsInteger(NextGeneratorValue(QStringLiteral("PM_ID")));
}

void TdmAccounts::cdsTagsNewRecord(DataSet &ds) {
    ds.FieldByName(QStringLiteral("TAG_ID")).SetAsInteger(NextGeneratorValue(QStringLiteral("TAG_ID")));
}

// ---- openings --------------------------------------------------------------------------------------------

namespace {
// The number shown at a new opening entry is tentative: the claim gives it the next one of every year's
// openings, whoever else saves openings meanwhile.
void numberNewOpening(DbTransaction &tr, DataSet &e) {
    // The number is claimed in the caller's transaction, the same one that writes the entry, so
    // the two belong to one save.
    const qint32 number = ClaimNextOpeningNo(tr);
    // The entry may still be in insert or already posted to the dataset; either way it ends up
    // posted with its final number.
    if (!e.IsEditing())
        e.Edit();
    e.FieldByName(QStringLiteral("VOUCHER_NO")).SetAsInteger(number);
    e.Post();
}
}  // namespace

// Gives 0 when there is no opening entry yet, since the maximum is then null.
qint32 TdmAccounts::HighestOpeningNo() {
    return QueryValue(AcctDataConnection(), kHighestOpeningNo).toInt();
}

// Depends only on period 1 of year 1 being closed, whichever year is active.
bool TdmAccounts::OpeningsLocked() {
    return QueryValue(AcctDataConnection(), kOpeningsLocked).toInt() == 1;
}

bool TdmAccounts::OpeningEntryAllocated(const QString &account, qint64 tranNo) {
    return QueryValue(AcctDataConnection(), kOpeningAllocated,
                      {{QStringLiteral("AC"), account}, {QStringLiteral("N"), tranNo}})
               .toInt() > 0;
}

bool TdmAccounts::HasOpeningEntries(const QString &account) {
    return QueryValue(AcctDataConnection(), kOpeningCount, {{QStringLiteral("AC"), account}}).toInt() > 0;
}

// Saves the opening entries of one account and carries their total into the opening list, all in
// one transaction. The list has to stand on the row of this account when the method is called,
// because the total goes into its current row.
TRowSaveResult TdmAccounts::SaveOpeningEntries(DataSet &e, DataSet &list, const QString &account) {
    SetAC_ErrorMessage(QString());
    const qint32 year = AC_ActiveFinYrCode();
    TRowSave save;
    save.datasets = {&e};
    save.refuseWhenBusy = false;
    save.before = [&](DbTransaction &tr) {
        Currency total;
        // The loop walks through the rows and may edit them, so connected controls are held still;
        // the guard turns them on again even if the log write throws.
        e.DisableControls();
        const auto enable = qScopeGuard([&e] { e.EnableControls(); });
        for (e.First(); !e.Eof(); e.Next()) {
            // The status, amounts and date are taken before a new entry gets its number, since
            // numbering edits and posts the row.
            const UpdateStatus status = e.GetUpdateStatus();
            const Currency amount = e.FieldByName(QStringLiteral("AMOUNT")).AsCurrency();
            const Currency fc = e.FieldByName(QStringLiteral("FC_AMOUNT")).AsCurrency();
            const QDateTime date = e.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime();
            // New entries get their number before the log is written, so the log holds the final
            // number and not the tentative one shown on screen.
            if (status == UpdateStatus::Inserted)
                numberNewOpening(tr, e);
            if (status == UpdateStatus::Inserted || status == UpdateStatus::Modified) {
                const bool inserted = status == UpdateStatus::Inserted;
                const Field &oldDate = e.FieldByName(QStringLiteral("VOUCHER_DATE"));
                // A new entry has no earlier amounts, so the log gets zero as its old values; a
                // changed one gets what was stored before.
                const Currency oldAmount = inserted ? Currency() : dsutil::oldC(e, "AMOUNT");
                const Currency oldFc = inserted ? Currency() : dsutil::oldC(e, "FC_AMOUNT");
                // A failed log write throws, which gives up the whole save, so no entry is stored
                // without its trace in the log.
                if (!UpdateTransLog(tr, 0, e.FieldByName(QStringLiteral("TRAN_NO")).AsInteger(),
                                    e.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger(),
                                    inserted ? QStringLiteral("Insert") : QStringLiteral("Edit"), date,
                                    inserted ? date : oldDate.OldValue().toDateTime(), account,
                                    inserted ? QString() : account, amount, oldAmount, fc, oldFc,
                                    QStringLiteral("Opening")))
                    throw EMvException(TransLogFailedMessage);
            }
            // Unchanged entries count in the total as well: debit 500 and credit 200 give +300.
            const bool debit = e.FieldByName(QStringLiteral("DR_CR")).AsString() == QLatin1String("D");
            total = debit ? total + amount : total - amount;
        }
        list.Edit();
        // The sign picks the column: +300 goes to debit with credit 0, and -300 becomes credit 300
        // with debit 0. A total of zero puts 0 in both.
        list.FieldByName(QStringLiteral("DEBIT")).SetAsCurrency(total >= Currency() ? total : Currency());
        list.FieldByName(QStringLiteral("CREDIT")).SetAsCurrency(total >= Currency() ? Currency() : -total);
        EventSuspend<DataSet::Event> free(list.BeforeEdit);
        list.Post();
    };
    // Runs after the entries are written, so the total worked out above is what finally stands in
    // OP_AMOUNT. It writes all modified rows of the list, including balances typed for other
    // accounts.
    save.after = [&list, year](DbTransaction &tr) { writeListBalances(tr, list, year); };
    const TRowSaveResult r = SaveRows(AcctDataConnection(), save);
    if (r.outcome == TRowSaveResult::Outcome::Refused)
        SetAC_ErrorMessage(r.message);
    return r;
}

// Writes the typed balances in a transaction of its own, so either all changed rows reach the
// active year or, if a statement throws before the commit, none do.
void TdmAccounts::SaveListBalances(DataSet &list) {
    DbTransaction tr(AcctDataConnection());
    writeListBalances(tr, list, AC_ActiveFinYrCode());
    tr.commit();
}

TdmAccounts::TOpeningTotals TdmAccounts::OpeningTotals() {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kOpeningSides);
    st.setParam(QStringLiteral("Y"), AC_ActiveFinYrCode());
    st.execute();
    TOpeningTotals totals;
    if (st.next()) {
        // With no balances in the year both sums are null and come out as 0, so the two sides
        // agree.
        totals.debit = Currency::fromDouble(st.value(0).toDouble());
        totals.credit = Currency::fromDouble(st.value(1).toDouble());
    }
    return totals;
}

// Returns an empty text when both sides agree, so a caller can test for that. Debits of 1000 and
// credits of 900 are reported as a difference of 100 Dr, the reverse as 100 Cr; the difference
// itself is shown without a sign.
QString TdmAccounts::OpeningImbalanceNote() {
    const TOpeningTotals t = OpeningTotals();
    if (t.debit == t.credit)
        return QString();
    QString format;
    GetAmountFormat(true, format);
    const auto text = [&format](Currency c) { return FormatFloat(format, c.toDouble()); };
    const Currency difference = t.debit - t.credit;
    return QStringLiteral(
               "The opening balances do not balance: debits %1, credits %2, difference %3 %4. "
               "The trial balance will not agree until both sides are equal.")
        .arg(text(t.debit), text(t.credit), text(difference > Currency() ? difference : -difference),
             difference > Currency() ? QStringLiteral("Dr") : QStringLiteral("Cr"));
}

// Turns a balance that was only typed into an opening entry for it. signedAmount is negative for a
// credit and corrects the balance, while amount is the figure that goes into the log.
TRowSaveResult TdmAccounts::PostOpeningFromBalance(DataSet &entry, const QString &account,
                                                   Currency signedAmount, Currency amount) {
    const qint32 year = AC_ActiveFinYrCode();
    TRowSave save;
    save.datasets = {&entry};
    save.refuseWhenBusy = false;
    save.before = [&entry](DbTransaction &tr) {
        // Covers both a row still being entered and one already posted but not yet written. An
        // entry that was saved earlier keeps its number.
        if (entry.State() == DataSetState::Insert || entry.GetUpdateStatus() == UpdateStatus::Inserted)
            numberNewOpening(tr, entry);
    };
    save.after = [&entry, account, signedAmount, amount, year](DbTransaction &tr) {
        // With 250 in OP_AMOUNT, the new entry raises it to 500 and this takes 250 off again. It
        // has to share the entry's transaction, or the balance could be left doubled.
        DbStatement takeBack(tr, kTakeBackOpening);
        takeBack.setParam(QStringLiteral("V"), signedAmount.toDouble());
        takeBack.setParam(QStringLiteral("AC"), account);
        takeBack.setParam(QStringLiteral("Y"), year);
        takeBack.execute();
        const QDateTime date = entry.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDateTime();
        // The one amount is logged both as amount and as foreign currency amount, with 0 as the
        // old values. A failure throws, so the entry and the corrected balance are given up too.
        if (!UpdateTransLog(tr, 0, entry.FieldByName(QStringLiteral("TRAN_NO")).AsInteger(),
                            entry.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger(),
                            QStringLiteral("Insert"), date, date, account, QString(), amount, 0, amount, 0,
                            QStringLiteral("Opening")))
            throw EMvException(TransLogFailedMessage);
    };
    const TRowSaveResult r = SaveRows(AcctDataConnection(), save);
    if (r.outcome == TRowSaveResult::Outcome::Refused)
        SetAC_ErrorMessage(r.message);
    return r;
}
