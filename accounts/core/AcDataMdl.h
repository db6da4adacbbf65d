#pragma once
// TdmAccounts (global dmAccounts): the accounts data module. It owns the accounting dataset chains on
// the main window's connections (SQLConnAcctData, FDConnection1), the session context of the open
// company and year, and the answers every voucher rule asks of the session: periods, decimals and
// currency rates. It registers itself with the shell as the session's TAccountsContext and as the
// currency list of the number formats. The accounting rules of the voucher and master datasets join as
// one named handler per event, kept in files of their own (AcDataMdlTranCtrl, AcDataMdlVoucher,
// AcDataMdlVoucherLines, AcDataMdlTax, AcDataMdlPdc, AcDataMdlPjv, AcDataMdlParty, AcDataMdlAlloc); they
// raise EMvException, UMAccessError or InitError with the program's texts and leave the dataset editing.
// The voucher datasets reach the database only when a screen applies them inside its save transaction.
// Main thread only; the shared statement datasets (cdsGen, cdsGenBase, fdQuery, cdsLookup) are closed and
// reopened by every method that uses them.

#include "platform/data/Currency.h"
#include "platform/data/LinesAsTyped.h"
#include "shell/core/DataChain.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/RowSave.h"
#include "shell/core/SessionState.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

#include <functional>
#include <optional>

// Texts of the voucher header rules that several voucher forms share.
extern const QString PeriodClosedMessage;       // "Period is Closed, Can't create/alter transaction."
extern const QString OutsideYearMessage;        // "Date is outside the active financial year."
extern const QString FutureDateWarning;         // "Check Date, You entered a future date !"
extern const QString FutureDateWarningJournal;  // "Check date, you entered a future date !"

// A voucher's additional narration rows (:TRAN_CODE, :TRAN_NO).
extern const QString AdditionalNarrationsSql;

// The party master's lists: the level-3 groups of one party type (:SUBGROUP_TYPE) by name, the price
// types by key (its countries are CountriesByNameSql of CodeLists.h).
extern const QString PartyGroupsSql;
extern const QString PartyPriceTypesSql;

// The account tree's tables whole, by code: the chart of accounts' pages and the data module's lists.
extern const QString AccountTypesSql;      // ACLEVE1
extern const QString AccountGroupsSql;     // ACLEVEL2
extern const QString AccountSubGroupsSql;  // ACLEVEL3
extern const QString AccountsSql;          // ACMASTER
// The chart of accounts' tree: one row per node of the four levels, CODE, NAME, PARENT (the code above,
// '0' for a type), L1 / L2 / L3 (the node's type, group and sub-group codes, '0' above its level) and LVL
// (0 type, 1 group, 2 sub-group, 3 account), by code.
extern const QString AccountTreeSql;
// Of one account (:AC_CODE): its party row, its assets by code, its budget rows of the years :Y1 to :Y2 up
// to period :MAXPERIOD by year and period.
extern const QString PartyOfAccountSql;
extern const QString AssetsOfAccountSql;
extern const QString BudgetOfAccountSql;

// The opening balances screen: the group tree (ID, PARENTID, ACNAME, CODE; a root "Accounts" of ID 0 over
// the three levels), the balance-sheet accounts with their sub-group, SUBGROUP_TYPE and the opening of year
// :Y as DEBIT or CREDIT, and the opening entries (TRAN_CODE 0) of one account (:AC_CODE) by number.
extern const QString OpeningGroupTreeSql;
extern const QString OpeningBalancesSql;
extern const QString OpeningEntriesSql;

// The salesmen (all, or the one of :SALESMAN_CODE unless :ALL_ROWS is 1) with their customers' codes and
// names, by salesman and customer.
extern const QString SalesmanCustomersSql;

// The voucher date rule of a header, as each voucher form asks it; the steps run in this order. The
// date must lie in a period of the active year (OutsideYearMessage) whatever the form.
struct TVoucherDateRule {
    bool refuseClosedPeriod = false;  // a date in a closed period: PeriodClosedMessage, before the year check
    QString futureDateWarning;        // shown (OK) for a date after WorkingDate, the date kept; empty: none
    bool checkBankStatement = false;  // the header account's bank statement of that month must be open
    bool dueDateFollows = false;      // DUE_DATE = the date, except for transaction codes 1 and 2
    bool headerAccountMustExist = false;  // a header account must be in the accounts
    QString bankClosedMessage{};  // the refusal of a closed statement; empty: the account rule's own text
};
// One ledger entry of a voucher, as the bank-month check of a change compares them.
struct TVoucherEntry {
    QString account;
    QString side;  // "D" or "C"
    Currency amount;
};
// The forms' rules.
extern const TVoucherDateRule VoucherDateOfVouchers;   // cash, bank and party vouchers (cdsTranHdrTrans)
extern const TVoucherDateRule VoucherDateOfJournal;    // the journal's own header (TJvData)
extern const TVoucherDateRule VoucherDateOfCashBank;   // the receipt and payment screens
extern const TVoucherDateRule VoucherDateOfPdc;        // post-dated cheques (cdsPdHdrTrans)
extern const TVoucherDateRule VoucherDateOfRecurring;  // recurring templates (cdsPJHdrTrans)
extern const TVoucherDateRule VoucherDateOfInvoice;    // the accounts-side invoice (TSalesInvData)

// The plain decimal format of the base currency ("0.00"), set with AC_BaseCurrencyDecimals.
extern QString BaseDecimalFormat;
// Decimals that default currency formatting shows (SetDecimal); -1 until a currency sets it.
extern int CurrencyFormatDecimals;

// "0.0" ... "0.0000" for 1 to 4 decimals; empty (the default formatting) for any other count.
QString TransDecimalFormatText(int decimals);

class TdmAccounts : public QObject, public TAccountsContext, public CurrencyListSource {
    Q_OBJECT
public:
    explicit TdmAccounts(QObject *parent = nullptr);
    ~TdmAccounts() override;

    void DataModuleCreate();

    // ---- session context
    QString AC_UserID() const { return FAC_UserID; }
    QString AC_ActiveCompCode() const { return FAC_ActiveCompCode; }
    qint32 AC_ActiveFinYrCode() const { return FAC_ActiveFinYrCode; }
    qint16 AC_ActiveNoPeriods() const { return FAC_ActiveNoPeriods; }
    qint16 AC_ActiveStMonth() const { return FAC_ActiveStMonth; }
    qint16 AC_ActiveStYear() const { return FAC_ActiveStYear; }
    qint16 AC_ActiveEnMonth() const { return FAC_ActiveEnMonth; }
    qint16 AC_ActiveEnYear() const { return FAC_ActiveEnYear; }
    QString AC_BaseCurrency() const { return FAC_BaseCurrency; }
    qint16 AC_BaseCurrencyDecimals() const { return FAC_BaseCurrencyDecimals; }
    QString AC_FinYrStartDate() const { return FAC_FinYrStartDate; }
    QDateTime AC_TrStDate() const { return FAC_TrStDate; }
    QDateTime AC_TrEnDate() const { return FAC_TrEnDate; }
    qint16 AC_ActiveTranCode() const { return FAC_ActiveTranCode; }
    QString AC_ActiveTranType() const { return FAC_ActiveTranType; }
    QString AC_ErrorMessage() const { return FAC_ErrorMessage; }
    QString PrevHAcCode() const { return FPrevHAcCode; }
    QString PrevDAcCode() const { return FPrevDAcCode; }
    QString TrandetAcCode() const { return FTrandetAcCode; }

    void SetAC_UserID(const QString &value) override { FAC_UserID = value; }
    void SetAC_ActiveCompCode(const QString &value) override { FAC_ActiveCompCode = value; }
    void SetAC_ActiveFinYrCode(qint32 value) override { FAC_ActiveFinYrCode = value; }
    void SetAC_ActiveNoPeriods(qint16 value) override { FAC_ActiveNoPeriods = value; }
    void SetAC_ActiveStMonth(qint16 value) override { FAC_ActiveStMonth = value; }
    void SetAC_ActiveStYear(qint16 value) override { FAC_ActiveStYear = value; }
    void SetAC_ActiveEnMonth(qint16 value) override { FAC_ActiveEnMonth = value; }
    void SetAC_ActiveEnYear(qint16 value) override { FAC_ActiveEnYear = value; }
    void SetAC_BaseCurrency(const QString &value) override { FAC_BaseCurrency = value; }
    void SetAC_TrStDate(const QDateTime &value) override { FAC_TrStDate = value; }
    void SetAC_TrEnDate(const QDateTime &value) override { FAC_TrEnDate = value; }
    void SetAC_FinYrStartDate(const QString &value) override { FAC_FinYrStartDate = value; }
    void SetAC_BaseCurrencyDecimals(qint16 value) override;
    void SetAC_ActiveTranCode(qint16 value) { FAC_ActiveTranCode = value; }
    void SetAC_ActiveTranType(const QString &value) { FAC_ActiveTranType = value; }
    void SetAC_ErrorMessage(const QString &value) { FAC_ErrorMessage = value; }
    void SetPrevHAcCode(const QString &value) { FPrevHAcCode = value; }
    void SetPrevDAcCode(const QString &value) { FPrevDAcCode = value; }
    void SetTrandetAcCode(const QString &value) { FTrandetAcCode = value; }

    // TAccountsContext
    QString BaseCurrency() const override { return FAC_BaseCurrency; }
    void SetInvDetails(bool value) override { InvDetails = value; }
    DataSet &ReopenPeriodList() override;
    DataSet &ReopenTarven() override;
    DataSet &ReopenCurrencyList();

    // CurrencyListSource (the shell's view of cdsCurrencyL)
    bool isOpen() const override;
    void open() override;
    void reopen() override;
    void close() override;
    std::optional<CurrencyUnits> find(const QString &currencyCode) const override;

    // ---- periods, decimals and rates
    bool GetPeriod(const QDate &VchDate);
    qint16 GetPeriodEx(const QDate &VoucherDate);
    bool IsPeriodClosed(const QDate &VchDate);
    bool IsYearEndDone();
    qint16 GetDecimal(const QString &Currcode);
    qint16 GetTransCurrDecimal(const QString &Currcode);
    void SetDecimal(const QString &Currcode);
    double GetCurrencyRate(const QString &Currcode);
    // The default rate of a document of the day: 1 for the base currency; else the currency's latest dated
    // rate on or before the day, and without one (or without a day) its factor (GetCurrencyRate).
    double RateOn(const QString &Currcode, const QDate &day);
    // In the rule of a new document's date (its header holds CURRENCY_CODE and CONV_RATE): a rate the earlier
    // date gave moves to the rate in force on the new date; a rate the user typed stays.
    void FollowRateToDate(Field &docDate);
    double GetTransCurrencyRate(qint32 TranCode, qint32 TranNo);
    void SetTransDecimalFormat(const QString &Currcode);
    void SetPDTransDecimalFormat(const QString &Currcode);
    // A foreign amount in the base currency: unchanged for the base currency, else amount x rate, and
    // rounded to the base decimals when round is set.
    Currency ToBaseCurrency(const QString &CurrencyCode, Currency FcAmount, double ConvRate,
                            bool round) const;

    // ---- general purpose
    // "SELECT * FROM <table> WHERE <condition>"; the condition is column = value pairs joined by AND,
    // each value bound as a parameter. The rows stay in cdsLookup. Raises MolvoError for a table or
    // condition of another form.
    bool Found(const QString &TableName, const QString &WhereCondition);
    Currency SumOfField(Field &AField);
    void GetCrDrTotal(Field &IField1, Field &IField2, Currency &DrTot, Currency &CrTot);
    void SetTranDetSNo(DataSet &ADataSet);
    bool ValidateAccount(const QString &Accode);
    bool ValidateCurrency(const QString &Currcode);
    bool ValidateDept(const QString &Deptcode);
    bool ValidateJobNo(const QString &JobNo);
    bool ValidateCCentre(qint32 CCKey);
    bool ValidateSalesMan(const QString &SalesManCode);
    bool ValidateAreaCode(const QString &AreaCode);

    // ---- handlers
    void cdsACRaiseErrorMessage(DataSet &, const ReconcileError &, UpdateKind, ReconcileAction &);
    void cdsPeriodsLCalcFields(DataSet &);
    void cdsPeriodsLBeforeInsert(DataSet &);

    // ---- working fields
    qint16 VarTranDetSNo = 0;
    qint16 TranDetDSlNo = 0;
    bool TranDetInsFlag = false, TranDetEditFlag = false;
    bool CurrencyChanged = false;
    bool InvDetails = false;
    bool DetChq = false;
    QString BankAbbrev;
    Currency Amount, FcAmount, DiscAmt, DiscFcAmt;
    Currency PrevTranDetNet;
    QString PrevTranDetDrCr;
    QString PrevAcCode;
    QString PrevNarration, PrevChequeNo, PrevBank, PrevJobNo;
    QDateTime PrevCheqDate;
    QString DefSalesDiscAc, DefPurchDiscAc;
    qint32 DetVchNo = 0;
    QString DetVchDate;
    bool bwaEntryFromOutSide = true;
    qint32 newVoucherNo = 0;
    QDateTime newVoucherdate;
    QString newBillCurrency, newDocCrRef;
    double newConvRate = 0;
    bool FromPDPost = false;
    QString TranCurrencyCode;
    qint16 TranCurrencyDecimals = 0;
    QString LocCode;
    double PrevDiscPerc = 0;
    qint32 SchLastId = 0;
    qint16 SlKey = 0;
    bool Tax_Enabled = false;

    // ---- masters: account tree, parties, currencies and the code lists (AcDataMdlMasters.cpp) ----------
    // The chains over the account tree apply each post and each delete at once; the other masters hold
    // their changes until the screen that edits them saves.
    DataChain AcLevel1{QStringLiteral("AcLevel1"), {}}, AcLevel2{QStringLiteral("AcLevel2"), {}},
        AcLevel3{QStringLiteral("AcLevel3"), {}},
        AcMaster{QStringLiteral("AcMaster"), {}, UpdateMode::WhereKeyOnly},
        PartyMaster{QStringLiteral("PartyMaster"), {}, UpdateMode::WhereKeyOnly};
    DataChain AcLevel3L{QStringLiteral("AcLevel3L"), {}}, CashBankL{QStringLiteral("CashBankL"), {}},
        CustomerL{QStringLiteral("CustomerL"), {}};
    DataChain Customer{QStringLiteral("Customer"), {}, UpdateMode::WhereKeyOnly},
        Supplier{QStringLiteral("Supplier"), {}, UpdateMode::WhereKeyOnly},
        CustomerRemarks{QStringLiteral("CustomerRemarks"), {}, UpdateMode::WhereKeyOnly},
        SupplierRemarks{QStringLiteral("SupplierRemarks"), {}, UpdateMode::WhereKeyOnly};
    DataChain CurrencyM{QStringLiteral("Currency"), {}}, CurrencyDet{QStringLiteral("CurrencyDet"), {}};
    DataChain Dept{QStringLiteral("Dept"), {}, UpdateMode::WhereKeyOnly}, DeptL{QStringLiteral("DeptL"), {}},
        Area{QStringLiteral("Area"), {}}, AreaMasL{QStringLiteral("AreaMasL"), {}},
        SalesMan{QStringLiteral("SalesMan"), {}, UpdateMode::WhereKeyOnly},
        SalesmanL{QStringLiteral("SalesmanL"), {}}, SalesmanCustomer{QStringLiteral("SalesmanCustomer"), {}},
        Terms{QStringLiteral("Terms"), {}, UpdateMode::WhereKeyOnly},
        TermsL{QStringLiteral("TermsL"), {}, UpdateMode::WhereKeyOnly},
        Country{QStringLiteral("Country"), {}, UpdateMode::WhereKeyOnly}, TAX{QStringLiteral("TAX"), {}},
        PaymentMethod{QStringLiteral("PaymentMethod"), {}}, Tags{QStringLiteral("Tags"), {}},
        TagsL{QStringLiteral("TagsL"), {}};
    // Direct queries on FDConnection1: a posted branch is written at once.
    DataChain Branch{QStringLiteral("Branch"), {}, UpdateMode::WhereAll, DataChain::On::Direct},
        BranchL{QStringLiteral("BranchL"), {}, UpdateMode::WhereAll, DataChain::On::Direct};
    DataSet &cdsAcLevel1 = AcLevel1.cds;
    DataSet &cdsAcLevel2 = AcLevel2.cds;
    DataSet &cdsAcLevel3 = AcLevel3.cds;
    DataSet &cdsAcMaster = AcMaster.cds;
    DataSet &cdsPartyMaster = PartyMaster.cds;
    DataSet &cdsAcLevel3L = AcLevel3L.cds;
    DataSet &cdsCashBankL = CashBankL.cds;
    DataSet &cdsCustomerL = CustomerL.cds;
    DataSet &cdsCustomer = Customer.cds;
    DataSet &cdsSupplier = Supplier.cds;
    DataSet &cdsCustomerRemarks = CustomerRemarks.cds;
    DataSet &cdsSupplierRemarks = SupplierRemarks.cds;
    DataSet &cdsCurrency = CurrencyM.cds;
    DataSet &cdsCurrencyDet = CurrencyDet.cds;
    DataSet &cdsDept = Dept.cds;
    DataSet &cdsDeptL = DeptL.cds;
    DataSet &cdsArea = Area.cds;
    DataSet &cdsAreaMasL = AreaMasL.cds;
    DataSet &cdsSalesMan = SalesMan.cds;
    DataSet &cdsSalesmanL = SalesmanL.cds;
    DataSet &cdsSalesmanCustomer = SalesmanCustomer.cds;
    DataSet &cdsTerms = Terms.cds;
    DataSet &cdsTermsL = TermsL.cds;
    DataSet &cdsCountry = Country.cds;
    DataSet &cdsTAX = TAX.cds;
    DataSet &cdsPaymentMethod = PaymentMethod.cds;
    DataSet &cdsTags = Tags.cds;
    DataSet &cdsTagsL = TagsL.cds;
    DataSet &fdqBranch = Branch.cds;
    DataSet &fdqBranchL = BranchL.cds;
    // The shared in-memory table of the spreadsheet export and import (fields made by each user).
    DataSet MemTable{QStringLiteral("MemTable")};
    // An import reads these columns of the sheet (MemTable as the import dialog filled it): refused, naming
    // those the sheet lacks, before anything is taken.
    static void RequireSheetColumns(DataSet &sheet, const QStringList &columns);

    // Account tree (the sub-group type of an account, the name of an account, its remarks).
    QString GetAcType(const QString &Accode);
    QString GetAcName(const QString &Accode);
    void UpdateAccRemarks(const QString &Accode, const QString &Remarks);
    // Codes of the table (ACLEVEL2, ACLEVEL3 or ACMASTER) that begin with prefix, read afresh on
    // SQLConnAcctData: what the next-code rules of AccountCodes.h work from.
    QStringList CodesStartingWith(const QString &table, const QString &prefix);
    // The next party code of a level-3 group: numeric, or for a letter of an alphabetic group.
    QString GetAcMasterNextCode(const QString &GroupCode);
    QString GetAcMasterNextCodeAlpha(const QString &GroupCode, QChar Letter);
    // True when a balance row of the account holds an amount (an opening typed on the list counts: the
    // books would no longer balance without it).
    bool HasAccountBalance(const QString &Accode);
    // The next value of a generator on SQLConnAcctData, in a transaction of its own.
    qint32 NextGeneratorValue(const QString &generator);

    // Stamps a new header of the code: the next internal key (generator TRANNO), the active year, the
    // tentative voucher number of the code and year, and the voucher date.
    void stampNewVoucher(DataSet &ds, qint16 tranCode, const QDate &voucherDate);

    // ---- saves of the master screens (the screens post their datasets and check what they show first)
    // A row of the chart of accounts, and for an account its budget rows, which follow the account's code
    // as saved, in one transaction on FDConnection1.
    TRowSaveResult SaveChartRow(DataSet &row, DataSet *budget);
    // Deletes the current row of the chart; an account (accountCode set) takes its party row and budget
    // with it. A delete that does not commit leaves the row in place.
    TRowSaveResult DeleteChartRow(DataSet &row, const QString &accountCode);
    // The periods of the year with their start dates, in order.
    QList<QPair<int, QDate>> PeriodStarts(qint32 finYrCode);
    // The account has ledger rows, or a balance typed on the opening list: either keeps its row.
    bool AccountHasEntries(const QString &accountCode);
    // The sub-group holds accounts, so its type and code mode stay as they are.
    bool SubGroupHasAccounts(const QString &subGroupCode);
    // The user belongs to the administrators of the package.
    bool IsPackageAdministrator(const QString &userId, const QString &package);
    // The default level-3 group of new customers (debtors) or suppliers (creditors); empty when none is set.
    QString DefaultPartyGroup(bool customer);
    // A party: its account row (inserted for a new party, else renamed), the party and remark rows, and for
    // a customer with a salesman exactly one link to that salesman, in one transaction.
    struct TPartySave {
        DataSet *party = nullptr, *remarks = nullptr;
        QString code, name, groupCode, title;
        bool isNew = false;
        bool active = true;
        bool linkSalesman = false;  // customers: a link to the salesman is kept
        QString salesman;
    };
    TRowSaveResult SaveParty(const TPartySave &save);
    // Deletes the current party with its account and balance rows; a delete that does not commit leaves
    // the party in place.
    TRowSaveResult DeleteParty(DataSet &party, const QString &code);
    // The currency and its dated rates (cdsCurrency, cdsCurrencyDet) in one transaction: a rate is never
    // saved without its factor.
    TRowSaveResult SaveCurrency();
    // The rate line being typed before a save: one appended and left untouched (Enter off the last cell)
    // is dropped, any other is posted through its checks.
    void SettlePendingRate();
    // Invoice numbers run per salesman (inventory settings).
    bool SalesmanWiseInvoiceNumbers();
    // Makes each customer's salesman the one of its last active invoice, in one transaction: the old
    // links stay whole unless the new ones are written whole.
    void RebuildSalesmanCustomers();

    // ---- openings (the opening balances screen; its datasets are the screen's own)
    // The highest opening entry number (TRAN_CODE 0).
    qint32 HighestOpeningNo();
    // The openings are locked once the first period of the first year is closed.
    bool OpeningsLocked();
    // The opening entry (its TRAN_NO) of the account is allocated, as the bill or as the payment.
    bool OpeningEntryAllocated(const QString &account, qint64 tranNo);
    // The account has an opening entry.
    bool HasOpeningEntries(const QString &account);
    // The opening entries of one account with its balance on the list, in one transaction: new entries
    // numbered after the highest opening number, a log row for every new or changed entry, the list row's
    // debit or credit the entries' total, then the balances typed on the list.
    TRowSaveResult SaveOpeningEntries(DataSet &entries, DataSet &list, const QString &account);
    // The balances typed on the changed rows of the list (OP_AMOUNT of the active year), in one transaction.
    void SaveListBalances(DataSet &list);
    // The openings of the active year, debit and credit sides summed over every account.
    struct TOpeningTotals {
        Currency debit, credit;
    };
    TOpeningTotals OpeningTotals();
    // What the user is told while the openings of the active year do not balance (empty when they do):
    // both sides and their difference, in the amount format.
    QString OpeningImbalanceNote();
    // The opening entry made for a balance already in OP_AMOUNT (the entry's trigger adds it once more, so
    // the same transaction takes that addition back), with its log row.
    TRowSaveResult PostOpeningFromBalance(DataSet &entry, const QString &account, Currency signedAmount,
                                          Currency amount);

    void cdsAcLevel1BeforeInsert(DataSet &);
    void cdsAcLevel1BeforeDelete(DataSet &);
    void cdsAcLevelBeforeEdit(DataSet &);
    void cdsAcLevel2BeforeInsert(DataSet &);
    void cdsAcLevel3BeforeInsert(DataSet &);
    void cdsAcMasterBeforeInsert(DataSet &);
    void cdsAcLevel2NewRecord(DataSet &);
    void cdsAcLevel3NewRecord(DataSet &);
    void cdsAcMasterNewRecord(DataSet &);
    void cdsAcMasterAfterInsert(DataSet &);
    void cdsAcMasterBeforePost(DataSet &);
    void cdsAcMasterAfterPost(DataSet &);
    void cdsAcLevelGroupBeforeDelete(DataSet &);
    void cdsAcLevelGroupAfterDelete(DataSet &);
    void cdsAcMasterBeforeDelete(DataSet &);
    void cdsAcMasterBeforeCancel(DataSet &);
    void cdsPartyMasterNewRecord(DataSet &);
    void cdsPartyMasterAfterEdit(DataSet &);
    void cdsPartyMasterBeforeDelete(DataSet &);
    void cdsCustomerNewRecord(DataSet &);
    void cdsCustomerBeforePost(DataSet &);
    void cdsCustomerTERMSKEYChange(Field &);
    void cdsCurrencyNewRecord(DataSet &);
    void cdsCurrencyBeforeDelete(DataSet &);
    void cdsCurrencyDetNewRecord(DataSet &);
    void cdsCurrencyDetBeforeChange(DataSet &);
    void cdsCurrencyDetBeforePost(DataSet &);
    void cdsCurrencyDetAfterChange(DataSet &);
    void cdsDeptNewRecord(DataSet &);
    void cdsDeptAfterPost(DataSet &);
    void cdsDeptDEPTCODEValidate(Field &);
    void cdsDeptBeforeDelete(DataSet &);
    void cdsAreaAREA_CODEValidate(Field &);
    void cdsAreaBeforeDelete(DataSet &);
    void cdsSalesManNewRecord(DataSet &);
    void cdsSalesManAfterEdit(DataSet &);
    void cdsSalesManSALESMAN_CODEValidate(Field &);
    void cdsSalesManBeforeDelete(DataSet &);
    void cdsTermsNewRecord(DataSet &);
    void cdsTAXBeforeDelete(DataSet &);
    void cdsPaymentMethodNewRecord(DataSet &);
    void cdsTagsNewRecord(DataSet &);

    // ---- dataset chains of this module (more join with the rules that use them)
    DataChain TranHdrTrans, TranDetTrans, TranDesc, PdHdrTrans, PdDetTrans;
    DataChain PeriodsL, FinYrL, GenBase, CurrencyL, GetTransCurrL, Tarven, Modules, UserL, DefAcMasL;
    DataChain Lookup, Gen, FdQuery;
    DataSet &cdsTranHdrTrans = TranHdrTrans.cds;
    DataSet &cdsTranDetTrans = TranDetTrans.cds;
    DataSet &cdsTranDesc = TranDesc.cds;
    DataSet &cdsPdHdrTrans = PdHdrTrans.cds;
    DataSet &cdsPdDetTrans = PdDetTrans.cds;
    DataSet &cdsPeriodsL = PeriodsL.cds;
    DataSet &cdsFinYrL = FinYrL.cds;
    DataSet &cdsGenBase = GenBase.cds;
    DataSet &cdsCurrencyL = CurrencyL.cds;
    DataSet &cdsGetTransCurrL = GetTransCurrL.cds;
    DataSet &cdsTarven = Tarven.cds;
    DataSet &cdsModules = Modules.cds;
    DataSet &cdsUserL = UserL.cds;
    DataSet &cdsDefAcMasL = DefAcMasL.cds;
    DataSet &cdsLookup = Lookup.cds;
    DataSet &cdsGen = Gen.cds;
    DataSet &fdQuery = FdQuery.cds;
    SqlQuery &sdsLookup = Lookup.sds;
    SqlQuery &qryGen = Gen.sds;
    SqlQuery &qryGenBase = GenBase.sds;

    // ==== Transaction codes, transaction control and voucher navigation (AcDataMdlTranCtrl.cpp) ====
    // The TRANCTRL row of AC_ActiveTranCode (or of TrnCode) into cdsTranCtrlDef; the new-record rules
    // read it while it is open.
    void GetTranControlDefaults();
    void GetTranControlDefaults(qint16 TrnCode);
    qint32 GetMaxVchNo(qint32 TranCode, qint32 FinYrCode);
    // The nearest lower (higher) number of column fldName in table tblName for the code in the session's
    // year, 0 when none. Table and column must name a table and column of the company database.
    qint32 PriorVoucher(qint32 TranCode, qint32 VchNo, const QString &tblName, const QString &fldName);
    qint32 NextVoucher(qint32 TranCode, qint32 VchNo, const QString &tblName, const QString &fldName);
    bool IsTranHeadEmpty(qint32 TranCode);
    bool IsTranHeadEmpty(qint32 TranCode, qint32 VoucherNo);
    bool IsPDHeadEmpty(qint32 TranCode, qint32 VoucherNo);
    bool IsPJvHeadEmpty(qint32 TranCode, qint32 VoucherNo);
    bool IsNewReceiptForm(qint32 tran_code);
    // The menu entries of a code's screens follow its ENABLED: the transaction screens whose form number
    // ends in the code, and for the point of sale (22) the till's pay type master (inventory form 110)
    // too. MenusChanged() tells, once, that entries were switched since it was last asked.
    void ShowScreensOfTranCode(qint32 tranCode, bool enabled);
    bool MenusChanged();
    // The account lookup query of a voucher side ("H" header, "D" lines) for the search dialog. The text
    // carries the code and the side letter, both the program's own; any other side raises MolvoError.
    void OpenCodeFilterAC(const QString &HDTag, QString &strSQL, qint32 TranCode);
    bool CodeFilterHasPartyGroups(qint32 TranCode, const QString &HDTag);

    void cdsTranCtrlSHOWDEPTChange(Field &Sender);
    void cdsTranCtrlSHOWJOBChange(Field &Sender);
    void cdsTranCtrlAfterPost(DataSet &ds);
    void cdsTranNoBeforePost(DataSet &ds);
    void cdsTranNoBeforeDelete(DataSet &ds);
    void cdsTranNoAfterCancel(DataSet &ds);
    void cdsTranNoCalcFields(DataSet &ds);

    DataChain TranCtrl{QStringLiteral("TranCtrl"), QString()};
    DataChain TranCtrlL{QStringLiteral("TranCtrlL"), QString()};
    DataChain TranCtrlDef{QStringLiteral("TranCtrlDef"), QString()};
    DataChain TranNo{QStringLiteral("TranNo"), QString()};
    DataChain CodeFilter{QStringLiteral("CodeFilter"), QString(), UpdateMode::WhereKeyOnly};
    DataChain CodeFilter3{QStringLiteral("CodeFilter3"), QString()};
    DataChain CodeFilterHdrL{QStringLiteral("CodeFilterHdrL"), QString()};
    DataChain CodeFilterDetL{QStringLiteral("CodeFilterDetL"), QString()};
    DataChain HeaderFilter{QStringLiteral("HeaderFilter"), QString()};
    DataChain DetailFilter{QStringLiteral("DetailFilter"), QString(), UpdateMode::WhereKeyOnly};
    DataSet &cdsTranCtrl = TranCtrl.cds;
    DataSet &cdsTranCtrlL = TranCtrlL.cds;
    DataSet &cdsTranCtrlDef = TranCtrlDef.cds;
    SqlQuery &qryTranCtrlDef = TranCtrlDef.sds;
    DataSet &cdsTranNo = TranNo.cds;
    DataSet &cdsCodeFilter = CodeFilter.cds;
    DataSet &cdsCodeFilter3 = CodeFilter3.cds;
    DataSet &cdsCodeFilterHdrL = CodeFilterHdrL.cds;
    DataSet &cdsCodeFilterDetL = CodeFilterDetL.cds;
    DataSet &cdsHeaderFilter = HeaderFilter.cds;
    DataSet &cdsDetailFilter = DetailFilter.cds;

    // ==== Lookup lists the voucher rules read (account list, tax list, cost centres, open jobs) ====
    DataChain AcmasterL{QStringLiteral("AcmasterL"), QString()};
    DataChain TaxL{QStringLiteral("TaxL"), QString()};
    DataChain CCentreL{QStringLiteral("CCentreL"), QString()};
    DataChain JobDeptL{QStringLiteral("JobDeptL"), QString(), UpdateMode::WhereAll, DataChain::On::Direct};
    DataSet &cdsAcmasterL = AcmasterL.cds;
    DataSet &cdsTaxL = TaxL.cds;
    DataSet &cdsCCentreL = CCentreL.cds;
    DataSet &fdqJobDeptL = JobDeptL.cds;
    DataChain PartyMasL{QStringLiteral("PartyMasL"), QString()};
    DataSet &cdsPartyMasL = PartyMasL.cds;

    // ==== Voucher header rules (AcDataMdlVoucher.cpp) ====
    void UpdateTotals();
    void CalcHdrBaseCurrAmount();
    void TranHdrCancel();
    // Refuses a reference number already on another voucher of the code (of the same account for codes
    // 2, 10 and 15): error box, then SilentAbort. Only for codes whose control row asks UFLD1UNIQUE.
    void ValidateREF_DOC_NO(qint32 TrCode, qint32 VchNo, const QString &ACode, const QString &refno);
    // The net amount of purchase order `pono` of financial year `finYrCode`, or of the order `poKey` where
    // one was picked and still has that number; none where the limit does not apply (another edition or
    // code) or no such order exists, so nothing is refused.
    std::optional<Currency> AmountMoreThanLPO(qint32 pono, qint32 finYrCode, qint32 poKey = 0);

    void cdsTranHdrTransBeforeOpen(DataSet &ds);
    void cdsTranHdrTransBeforeInsert(DataSet &ds);
    void cdsTranHdrTransNewRecord(DataSet &ds);
    void cdsTranHdrTransBeforeEdit(DataSet &ds);
    void cdsTranHdrTransBeforePost(DataSet &ds);
    void cdsTranHdrTransCalcFields(DataSet &ds);
    void cdsTranHdrTransVOUCHER_DATEValidate(Field &Sender);
    void cdsTranHdrTransAC_CODEValidate(Field &Sender);
    void cdsTranHdrTransREF_DOC_NOValidate(Field &Sender);
    void cdsTranHdrTransCURRENCY_CODEValidate(Field &Sender);
    void cdsTranHdrTransCURRENCY_CODEChange(Field &Sender);
    void cdsTranHdrTransCONV_RATEValidate(Field &Sender);
    void cdsTranHdrTransFC_AMOUNTValidate(Field &Sender);

    // ==== Voucher line rules (AcDataMdlVoucherLines.cpp) ====
    void cdsTranDetTransBeforeOpen(DataSet &ds);
    void cdsTranDetTransBeforeInsert(DataSet &ds);
    void cdsTranDetTransNewRecord(DataSet &ds);
    void cdsTranDetTransBeforeEdit(DataSet &ds);
    void cdsTranDetTransAfterEdit(DataSet &ds);
    void cdsTranDetTransBeforePost(DataSet &ds);
    void cdsTranDetTransAfterPost(DataSet &ds);  // also after delete
    void cdsTranDetTransAfterCancel(DataSet &ds);
    void cdsTranDetTransBeforeDelete(DataSet &ds);
    void cdsTranDetTransCalcFields(DataSet &ds);
    void cdsTranDetTransAC_CODEValidate(Field &Sender);
    void cdsTranDetTransDR_CRValidate(Field &Sender);
    void cdsTranDetTransFC_AMOUNTValidate(Field &Sender);
    void cdsTranDetTransFC_AMOUNTChange(Field &Sender);
    void cdsTranDetTransDISC_PERCValidate(Field &Sender);
    void cdsTranDetTransDISC_FC_AMOUNTValidate(Field &Sender);
    void cdsTranDetTransJOB_NOValidate(Field &Sender);
    void cdsTranDetTransDEPTCODEValidate(Field &Sender);
    void cdsTranDetDTransBeforeInsert(DataSet &ds);
    void cdsTranDetDTransNewRecord(DataSet &ds);
    void cdsTranDetDTransBeforeEdit(DataSet &ds);  // also before delete
    void cdsTranDetDTransCalcFields(DataSet &ds);
    void cdsAddlNarrTransBeforeInsert(DataSet &ds);  // also before edit and before delete
    // The budget check of a job for a voucher line: UsedCost comes in holding the line's amount and
    // leaves with the job's whole used cost; true when the budget covers it.
    bool ValidateBudgetedCost(DataSet &AClientDataSet, qint32 ATranCode, qint32 ATranNo,
                              const QString &ACosAcCode, const QString &AJobNo, Currency &UsedCost,
                              Currency &BudgetedCost);

    DataChain TranDetDTrans{QStringLiteral("TranDetDTrans"), QString(), UpdateMode::WhereKeyOnly};
    DataChain AddlNarrTrans{QStringLiteral("AddlNarrTrans"), QString(), UpdateMode::WhereKeyOnly};
    DataSet &cdsTranDetDTrans = TranDetDTrans.cds;
    DataSet &cdsAddlNarrTrans = AddlNarrTrans.cds;

    // ==== Tax on voucher lines and tax posting (AcDataMdlTax.cpp) ====
    double GetTaxPerc(const QString &TaxCode);
    Currency GetTaxAmount(Currency Amount, double TaxPerc, const QString &TaxInclusive);
    bool RecalculateTax(const QString &TaxInclusive);
    // Regenerates the tax and header-discount lines (TRAN_TYPE_ID 99) of the voucher in cdsTranDetTrans.
    void PostTaxEntry();
    // The generated lines of any voucher's header and lines: the tax account of a line's tax code and
    // side, the totals run once the tax lines stand, and where their serial numbers start (0: the lines'
    // own numbering of new rows; otherwise the rows are numbered from there without the lines' insert
    // rules, which would clear the header discount).
    struct TTaxPosting {
        DataSet *header = nullptr;
        DataSet *lines = nullptr;
        std::function<QString(DbTransaction &, const QString &taxCode, const QString &side)> taxAccount;
        std::function<void()> updateTotals;
        int firstSerial = 0;
    };
    void PostTaxEntry(const TTaxPosting &p);
    // The refusal of a line over its job's budget (the indent before each of the three figures).
    static QString JobBudgetMessage(Currency budget, Currency used, Currency line, const QString &indent);
    // The header account rules of a voucher header (AC_CODE of `Sender`'s dataset); noLines: the voucher
    // has no lines yet, so the party's default currency may become the voucher's.
    void ValidateVoucherHeaderAccount(Field &Sender, bool noLines);
    // Refuses a header whose net amount exceeds the purchase order it names under an "LPO" caption of
    // the control row ("Amount more than LPO Amount (...)"): the order of the header's year, or the order
    // `poKey` picked for it.
    void CheckOrderAmountLimit(DataSet &header, DataSet &control, qint32 poKey = 0);
    // A line's DISC_FC_AMOUNT: not below 0, not above FC_AMOUNT; DISC_PERC follows with its own rule off
    // (percentRuleOff set meanwhile).
    void ValidateLineDiscountAmount(Field &Sender, bool &percentRuleOff);
    DataSet cdsTaxPosting{QStringLiteral("cdsTaxPosting")};

    // ==== Post-dated cheque rules (AcDataMdlPdc.cpp) ====
    void UpdatePDTotals();
    void CalcPDHdrBaseCurrAmount();
    void PDHdrCancel();
    void cdsPdHdrTransNewRecord(DataSet &ds);
    void cdsPdHdrTransBeforeEdit(DataSet &ds);  // also before delete
    void cdsPdHdrTransBeforePost(DataSet &ds);
    void cdsPdHdrTransCalcFields(DataSet &ds);
    void cdsPdHdrTransVOUCHER_DATEValidate(Field &Sender);
    void cdsPdHdrTransAC_CODEValidate(Field &Sender);
    void cdsPdHdrTransCURRENCY_CODEValidate(Field &Sender);
    void cdsPdHdrTransCURRENCY_CODEChange(Field &Sender);
    void cdsPdDetTransBeforeInsert(DataSet &ds);
    void cdsPdDetTransNewRecord(DataSet &ds);
    void cdsPdDetTransBeforeEdit(DataSet &ds);
    void cdsPdDetTransBeforePost(DataSet &ds);
    void cdsPdDetTransAfterPost(DataSet &ds);
    void cdsPdDetTransBeforeDelete(DataSet &ds);
    void cdsPdDetTransAC_CODEValidate(Field &Sender);
    void cdsPdDetTransFC_AMOUNTValidate(Field &Sender);
    void cdsPdAddlNarrTransBeforeInsert(DataSet &ds);  // also before edit and before delete

    DataChain PdAddlNarrTrans{QStringLiteral("PdAddlNarrTrans"), QString(), UpdateMode::WhereKeyOnly};
    DataChain PDHeadL{QStringLiteral("PDHeadL"), QString()};
    DataChain PDDetL{QStringLiteral("PDDetL"), QString()};
    DataSet &cdsPdAddlNarrTrans = PdAddlNarrTrans.cds;
    DataSet &cdsPDHeadL = PDHeadL.cds;
    DataSet &cdsPDDetL = PDDetL.cds;

    // ==== Recurring voucher rules (AcDataMdlPjv.cpp) ====
    void UpdatePJTotals();
    void CalcPJHdrBaseCurrAmount();
    void cdsPJHdrTransBeforeInsert(DataSet &ds);
    void cdsPJHdrTransNewRecord(DataSet &ds);
    void cdsPJHdrTransBeforeEdit(DataSet &ds);
    void cdsPJHdrTransBeforeDelete(DataSet &ds);
    void cdsPJHdrTransCalcFields(DataSet &ds);
    void cdsPJHdrTransVOUCHER_DATEValidate(Field &Sender);
    void cdsPJDetTransBeforeInsert(DataSet &ds);
    void cdsPJDetTransNewRecord(DataSet &ds);
    void cdsPJDetTransBeforeEdit(DataSet &ds);
    void cdsPJDetTransBeforeDelete(DataSet &ds);
    void cdsPJDetTransAfterPost(DataSet &ds);  // also after delete
    void cdsPJDetTransCalcFields(DataSet &ds);
    void cdsPJDetTransFC_AMOUNTValidate(Field &Sender);
    void cdsPJAddlNarrTransBeforeInsert(DataSet &ds);  // also before edit and before delete
    void cdsPJHdrLCalcFields(DataSet &ds);
    // The date from which the next posting of a template is counted (today; tests set their own).
    std::function<QDate()> Today = [] { return QDate::currentDate(); };

    DataChain PJHdrTrans{QStringLiteral("PJHdrTrans"), QString(), UpdateMode::WhereKeyOnly};
    DataChain PJDetTrans{QStringLiteral("PJDetTrans"), QString(), UpdateMode::WhereKeyOnly};
    DataChain PJAddlNarrTrans{QStringLiteral("PJAddlNarrTrans"), QString(), UpdateMode::WhereKeyOnly};
    DataChain PJHdrL{QStringLiteral("PJHdrL"), QString()};
    DataChain PJDetL{QStringLiteral("PJDetL"), QString()};
    DataChain PJAddlNarrL{QStringLiteral("PJAddlNarrL"), QString()};
    DataChain PJParty{QStringLiteral("PJParty"), QString()};
    DataChain PJList{QStringLiteral("PJList"), QString(), UpdateMode::WhereAll, DataChain::On::Direct};
    DataSet &cdsPJHdrTrans = PJHdrTrans.cds;
    DataSet &cdsPJDetTrans = PJDetTrans.cds;
    DataSet &cdsPJAddlNarrTrans = PJAddlNarrTrans.cds;
    DataSet &cdsPJHdrL = PJHdrL.cds;
    DataSet &cdsPJDetL = PJDetL.cds;
    DataSet &cdsPJAddlNarrL = PJAddlNarrL.cds;
    DataSet &cdsPJParty = PJParty.cds;
    DataSet &fdqPJList = PJList.cds;

    // ==== Customer checks, document expiry reminders, synchronisation log (AcDataMdlParty.cpp) ====
    bool DueDaysBlocking(const QString &Accode);
    // Raises InitError for a blocked customer or, with LocalLookup, one over its credit limit.
    void ValidateCustomer(const QString &Ac_code, Currency NewAmount, Currency PrevAmount, double Conv_Rate);
    // Rebuilds the calendar events of an attached document: one per member of its group.
    void CheckDocExpiry(qint32 DocID);
    // Records a changed row for branch synchronisation in a transaction of its own (the caller's save is
    // committed). A failure raises EMvException naming it; the saved data stay.
    void InsertSyncLog(const QString &TableName, const QString &KeyFieldName, const QString &KeyFieldValue,
                       const QString &KeyField2Name, const QString &KeyField2Value,
                       const QString &KeyField3Name, const QString &KeyField3Value);
    bool IsSyncEnabled();

    // ==== Allocation checks, current balance and reconciliation status (AcDataMdlAlloc.cpp) ====
    // Raises EMvException with the list of allocating vouchers; false when there is none.
    bool IsAllocated(const QString &Accode, qint32 TranCode, qint32 TranNo);
    bool CheckAllocation(qint32 TranCode, qint32 TranNo, qint32 SerialNo);
    bool CheckBillwiseAlloc(const QString &Accode);
    bool ValidToEditTrans(qint32 TranCode, qint32 TranNo, qint32 SerialNo);
    bool ValidToEditTrans(qint32 TranCode, qint32 TranNo);
    // True when what was applied against the entry does not exceed FcAmount.
    bool ValidToEditTrans(qint32 TranCode, qint32 TranNo, qint32 SerialNo, Currency FcAmount);
    bool ValidToEditTrans(qint32 TranCode, qint32 TranNo, Currency FcAmount);
    // A double amount would be taken for a serial number: it goes through Currency::fromDouble.
    bool ValidToEditTrans(qint32 TranCode, qint32 TranNo, double FcAmount) = delete;
    bool ValidToEditTrans(qint32 TranCode, qint32 TranNo, qint32 SerialNo, double FcAmount) = delete;
    bool CheckNetBalance(Currency NewAmount, const QString &Ac_code, qint32 tran_code, qint32 Tran_no,
                         qint32 Serial_No);
    // The header-level limit for the line being edited: raises EMvException when the voucher's amount
    // after the edit would fall below what was allocated against its header; true otherwise.
    bool ValidateNetAmount();
    bool ValidateAlloc();
    Currency GetCurrentBalance(const QString &Accode);
    qint32 AcReconcileStatus(const QString &AcCode, const QDate &RDate, QString &Status);
    void cdsUnallocLCalcFields(DataSet &ds);

    DataChain UnallocL{QStringLiteral("UnallocL"), QString()};
    DataSet &cdsUnallocL = UnallocL.cds;

    // ==== Account checks the voucher screens share ====
    // The account in the account list cdsAcmasterL (opened when closed), which then stands on its row. A
    // code missing from the list reads the list again before it is refused.
    bool locateAccount(const QString &acCode);
    // What a voucher takes from the account's PARTYMAS row; none when the account is no party's.
    struct PartyTerms {
        QString restriction;    // CRESTRICT: "Y" takes no transaction
        QVariant creditPeriod;  // CR_PERIOD, null when not set
        Currency limit;         // CLIMIT
        QString currency;       // DEFA_CURRENCY
    };
    std::optional<PartyTerms> partyOf(const QString &acCode);
    // The currency a bank account (sub-group type "B") is kept in when that is not the base currency;
    // empty for a bank in the base currency and for any other account.
    QString foreignBankCurrency(const QString &acCode);
    // Refuses a voucher that is not cancelled and whose header or own line is a bank kept in another
    // currency than the voucher's: its base amounts would enter the bank's balance in that currency.
    void RefuseOtherCurrencyOnForeignBanks(DataSet &header, DataSet &lines);
    // Refuses a date of a bank account in a month locked by reconciliation or in a closed statement sheet.
    void checkBankMonthOpen(const QString &acCode, const QDate &date, const QString &message = QString());
    // The voucher date rule of the header that owns the field (see TVoucherDateRule).
    // A future date warns only when the user gives it: not the stamp of a new voucher, nor a date kept.
    void ValidateVoucherDate(Field &date, const TVoucherDateRule &rule);

    // ==== Voucher header and line rules every voucher dataset attaches (AcDataMdlVoucherRules.cpp) ====
    // The module's own voucher datasets, the journal and invoice (TJvData), the one-party receipt
    // (TReceiptPaymentData), the post-dated cheques and the recurring templates attach these; where the
    // forms differ the difference is a parameter.
    // The working date kept within AC_TrStDate .. AC_TrEnDate: the date of a new voucher.
    QDate newVoucherDate() const;
    // A header's edit: its date in a closed period (PeriodClosedMessage) or outside the year ("Cannot
    // locate period.") refuses.
    void CheckVoucherPeriodOpen(DataSet &header);
    // A header's post: refused in a closed period; EDITSTATUS "C", LASTUSER the user, TRAN_DATE now.
    void StampVoucherPost(DataSet &header);
    // TRAN_TYPE_ID (credit days) set: DUE_DATE is VOUCHER_DATE plus the days.
    static void ValidateVoucherTerms(Field &Sender);
    // DISC_AMOUNT below zero: "Discount should be greater than zero".
    static void ValidateVoucherDiscount(Field &Sender);
    // DISC_PERC of a header without an amount: no discount amount.
    static void ValidateVoucherDiscountPerc(Field &Sender);
    // A discount percentage below 0 or over 100 is refused.
    static void RefuseDiscountPercentOutOfRange(const Field &percent);
    // CURRENCY_CODE: CONV_RATE the currency's rate (1 for the base currency), the display decimals the
    // currency's; the header discount cleared when clearDiscount.
    void ValidateVoucherCurrency(Field &Sender, bool clearDiscount);
    // CONV_RATE: refused while the header's open item is allocated (IsAllocated's message) or any line is
    // (allocatedMessage).
    void ValidateVoucherRate(Field &Sender, DataSet &lines, const QString &allocatedMessage);
    // The net of the lines against the header's side: amountOf of a line on the other side counts up, on
    // the header's side down (nullopt: the line does not count). A negative net turns the header's side
    // and is returned as a positive amount, rounded to flipDecimals when that is 0 or more. The header is
    // put into edit; the lines keep their position, and the line being typed counts as typed.
    Currency NetOfLines(DataSet &header, DataSet &lines,
                        const std::function<std::optional<Currency>(DataSet &line)> &amountOf,
                        int flipDecimals);
    // The base amount of a header's document-currency amount fc: times its rate in a foreign currency,
    // rounded to the base decimals (RoundN) when rounded, else kept at the product's four decimals.
    Currency HeaderBaseAmount(DataSet &header, Currency fc, bool rounded);
    // AMOUNT and DISC_AMOUNT of a header from FC_AMOUNT and DISC_FC_AMOUNT, rounded (HeaderBaseAmount).
    void SetVoucherBaseAmounts(DataSet &header);
    // Every line's base amounts at the header's rate, the lines' checks suspended meanwhile (and their
    // after-post totals when quietTotals); the generated lines too when withHidden.
    void RebaseVoucherLines(DataSet &header, DataSet &lines, bool withHidden, bool quietTotals);
    // Cancels the header: refused with the allocation message when its open item (invoice codes) or any
    // line is allocated, and when the header's or a line's bank statement of the voucher date is closed;
    // then TRAN_STATUS "C" and the header posted.
    void CancelVoucher(DataSet &header, DataSet &lines);
    // Refuses when the bank statement of date is closed for the header's account or any line's.
    void CheckVoucherBankMonths(DataSet &header, DataSet &lines, const QDate &date);
    // Refuses an edit of a stored voucher that changes a bank's entries in a month closed to them
    // (CheckChangedBankEntries with the header's and the own lines' entries at the header's date).
    void CheckEditedVoucherBankMonths(DataSet &header, DataSet &lines);
    // The entries of the stored voucher (tranCode, tranNo), the header's first, and its stored date;
    // none and an invalid date when it is not stored.
    QList<TVoucherEntry> StoredVoucherEntries(qint32 tranCode, qint64 tranNo, QDate &date);
    // Refuses a change of the stored voucher (tranCode, tranNo) to `entries` at `date` where it changes a
    // bank's entries in a month closed to them: each account whose entries (side, amount) or date change
    // is checked with its stored entries at the stored date and its new ones at `date`. No entries: the
    // voucher leaves the ledger (a cancel). A voucher not stored yet is not checked.
    void CheckChangedBankEntries(qint32 tranCode, qint64 tranNo, const QDate &date,
                                 const QList<TVoucherEntry> &entries);
    // The account rule of every voucher family's lines (and a held voucher's header account): the code
    // must be one of the accounts ("A/c Code does not exist.") and its party not restricted ("Cannot make
    // transactions for this account.").
    void CheckEntryAccount(const QString &account);
    // A line about to be posted without an account: "Account Code not Selected!".
    static void RequireLineAccount(DataSet &line);
    // A ledger voucher line's account: CheckEntryAccount, and its bank statement of the voucher's month
    // open; an account other than accountAtEdit may not replace an allocated line's.
    void ValidateLineAccount(Field &Sender, DataSet &header, const QString &accountAtEdit);
    // A line's FC_AMOUNT: not negative ("Cannot accept negative amount"), no discount on a zero amount,
    // and (outside invoice codes) not below what is allocated against the line.
    void ValidateLineAmount(Field &Sender, DataSet &header);
    // A line's DISC_FC_AMOUNT from its DISC_PERC after FC_AMOUNT changed, in the header currency's decimals.
    void LineDiscountFromPercent(Field &Sender, DataSet &header);
    // A profit-and-loss line without a department while departments are mandatory: "Dept Code not Selected!".
    void CheckLineDepartment(DataSet &line);

private:
    // Runs sql on a statement chain with the given parameters and leaves its dataset open.
    void openStatement(DataChain &chain, const QString &sql, const QVariantHash &params);
    bool inUse(const QString &sql, const QVariant &value);
    void MastersCreate();  // AcDataMdlMasters.cpp
    void applyNow(std::initializer_list<DataSet *> dataSets);
    QString FNextCode, FDeletedGroupCode;

    QString FAC_UserID, FAC_ActiveCompCode, FAC_BaseCurrency, FAC_FinYrStartDate, FAC_ActiveTranType,
        FAC_ErrorMessage, FPrevHAcCode, FPrevDAcCode, FTrandetAcCode;
    qint32 FAC_ActiveFinYrCode = 0;
    qint16 FAC_ActiveNoPeriods = 0, FAC_ActiveStMonth = 0, FAC_ActiveStYear = 0, FAC_ActiveEnMonth = 0,
           FAC_ActiveEnYear = 0, FAC_BaseCurrencyDecimals = 0, FAC_ActiveTranCode = 0;
    QDateTime FAC_TrStDate, FAC_TrEnDate;
    bool FStampingNewVoucher = false;  // stampNewVoucher is setting the new header's date

    // ==== helpers of the accounting rules ====
    void InitAccountingRules();
    void InitTranCtrlRules();
    void InitVoucherRules();
    void InitVoucherLineRules();
    void InitTaxRules();
    void InitPdcRules();
    void InitPjvRules();
    void InitAllocRules();
    // One statement on SQLConnAcctData in a transaction of its own, committed.
    void executeOnAcct(const QString &sql, const QVariantHash &params);
    bool menusChanged_ = false;
    bool isForeignVoucher(DataSet &header) const;
    // The voucher's header amount as UpdateTotals computes it from the lines, with the current line
    // left out (excludeCurrent) or counted with its values being edited; sideFlips tells that the header
    // side would change. Reads the lines without moving them.
    Currency headerNetWith(bool excludeCurrent, bool &sideFlips);
    // The header-level allocation limit: true when what was applied against the header's open item
    // fits the header amount with the current line left out (or as edited).
    bool headerAllocationFits(bool excludeCurrent);
    // The narration, cheque number, cheque date and bank of the current line, each when it has one, as
    // the Prev... values a new line may repeat.
    void rememberLine(DataSet &ds);
    // A new cheque or template line: the next serial, no amounts, the control row's line side and the
    // last line's narration.
    void newRepeatingLine(DataSet &ds);
    bool lineCalcBusy_ = false;
    bool lineDiscPercSuspended_ = false;
    // The headers' totals of the vouchers, cheques and templates follow their lines as they are typed.
    dsutil::FollowLines voucherTotals_, chequeTotals_, templateTotals_;
    // The voucher's totals from its lines, with a journal's debit and credit totals.
    void voucherLineTotals();
    // The template's totals from its lines, with its debit and credit totals.
    void templateLineTotals();
};

extern TdmAccounts *dmAccounts;

// Program-wide values of the voucher screens that the voucher rules read and write: the code of the
// voucher, cheque and recurring screen in use, and the values a voucher had when its edit began, which
// the screens pass to the transaction log.
extern qint16 CurrentTranCode;
extern qint16 CurrentPDCTranCode;
extern qint16 CurrentPJTranCode;
extern QString LogPrevAcCode;
extern QDateTime LogPrevVoucherDate;
extern Currency LogPrevAmount;
extern Currency LogPrevFcAmount;
