#pragma once
// TdmAccounts (global dmAccounts): the accounts data module. It owns the accounting dataset chains on
// the main window's connections (SQLConnAcctData, FDConnection1), the session context of the open
// company and year, and the answers every voucher rule asks of the session: periods, decimals and
// currency rates. It registers itself with the shell as the session's TAccountsContext and as the
// currency list of the number formats. The accounting rules of the voucher and master datasets join as
// one named handler per event. Main thread only; the shared statement datasets (cdsGen, cdsGenBase,
// fdQuery, cdsLookup) are closed and reopened by every method that uses them.

#include "platform/data/Currency.h"
#include "shell/DataChain.h"
#include "shell/NumberFormats.h"
#include "shell/Session.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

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
    DataSet &ReopenCurrencyList() override;
    DataSet &ReopenTarven() override;

    // CurrencyListSource (the number formats' view of cdsCurrencyL)
    bool isOpen() const override;
    void open() override;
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
    double GetTransCurrencyRate(qint32 TranCode, qint32 TranNo);
    void SetTransDecimalFormat(const QString &Currcode);
    void SetPDTransDecimalFormat(const QString &Currcode);
    // A foreign amount in the base currency: unchanged for the base currency, else amount x rate, and
    // rounded to the base decimals when round is set.
    Currency ToBaseCurrency(const QString &CurrencyCode, Currency FcAmount, double ConvRate, bool round) const;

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
    double Amount = 0, FcAmount = 0, DiscAmt = 0, DiscFcAmt = 0;
    double PrevTranDetNet = 0;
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

private:
    // Runs sql on a statement chain with the given parameters and leaves its dataset open.
    void openStatement(DataChain &chain, const QString &sql, const QVariantHash &params);
    bool inUse(const QString &sql, const QVariant &value);

    QString FAC_UserID, FAC_ActiveCompCode, FAC_BaseCurrency, FAC_FinYrStartDate, FAC_ActiveTranType,
        FAC_ErrorMessage, FPrevHAcCode, FPrevDAcCode, FTrandetAcCode;
    qint32 FAC_ActiveFinYrCode = 0;
    qint16 FAC_ActiveNoPeriods = 0, FAC_ActiveStMonth = 0, FAC_ActiveStYear = 0, FAC_ActiveEnMonth = 0,
           FAC_ActiveEnYear = 0, FAC_BaseCurrencyDecimals = 0, FAC_ActiveTranCode = 0;
    QDateTime FAC_TrStDate, FAC_TrEnDate;
};

extern TdmAccounts *dmAccounts;
