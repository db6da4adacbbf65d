/*
 * Builds the accounting dataset chains, wires their master links and handlers, and answers the
 * questions voucher code asks about periods, currency decimals, rates and codes in use. Most
 * answers run through openStatement, which loads a statement into one of the shared chains
 * GenBase, Gen or Lookup, so a result must be read before the next call that uses the same chain.
 * Currency answers come from cdsCurrencyL, whose current row moves with each lookup, and
 * GetDecimal keeps its last answer until ReopenCurrencyList clears it. The active year, base
 * currency and base decimals must be set first, because the period and rate methods read them
 * without checking.
 */
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"
#include "AccountsModule.h"
#include "CodeLists.h"
#include "QueryValue.h"

#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionReads.h"
#include "shell/core/SessionState.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

// Points to the first module constructed and goes back to null when that module is destroyed.
TdmAccounts *dmAccounts = nullptr;

// Callers get a reference, so a module that does not exist has to surface as an exception here
// rather than as a null dereference later.
TdmAccounts &AccountsModule() {
    if (!dmAccounts)
        throw MolvoError(QStringLiteral("The accounts data module is not created."));
    return *dmAccounts;
}
QString BaseDecimalFormat;
int CurrencyFormatDecimals = -1;

namespace {
// The casts drop any time of day, so a voucher dated on the first or last day of a period still
// falls inside it.
const QString kGetPeriod = QStringLiteral(
    "SELECT COUNT(*) AS N FROM PERIODS WHERE FIN_YR_CODE = :Y AND CAST(START_DATE AS DATE) <= :D "
    "AND CAST(END_DATE AS DATE) >= :D");
const QString kGetPeriodEx = QStringLiteral(
    "SELECT PERIOD FROM PERIODS WHERE FIN_YR_CODE = :Y AND CAST(START_DATE AS DATE) <= :D "
    "AND CAST(END_DATE AS DATE) >= :D");
// There is no year filter here: where periods of several years contain the date, the lowest year
// code and then the lowest period decides.
const QString kIsPeriodClosed = QStringLiteral(
    "SELECT FIRST 1 CLOSED FROM PERIODS WHERE CAST(START_DATE AS DATE) <= :D AND CAST(END_DATE AS DATE) >= "
    ":D "
    "ORDER BY FIN_YR_CODE, PERIOD");
const QString kIsYearEndDone = QStringLiteral("SELECT COUNT(*) AS N FROM FINYEAR WHERE FIN_YR_CODE > :Y");
// The comparison is strictly less than, so the caller passes midnight of the following day to
// include the rates of the day itself.
const QString kRateInForce = QStringLiteral(
    "SELECT FIRST 1 CONV_FACTOR FROM CURRDET WHERE CURRENCY_CODE = CAST(:C AS VARCHAR(4)) AND NDATE < :D "
    "ORDER BY NDATE DESC");
const QString kTransCurrencyRate =
    QStringLiteral("SELECT CONV_RATE FROM TRANHEAD WHERE TRAN_CODE = :C AND TRAN_NO = :N");

// Each condition names the same parameter :V, so one bound value serves however many tables are
// joined. Table and column are pasted into the text and must stay literals of the program.
QString exists(const char *table, const char *column) {
    return QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = :V)")
        .arg(QLatin1String(table), QLatin1String(column));
}

// RDB$DATABASE is Firebird's one-row system table, so the statement yields one row when at least
// one condition holds and no row otherwise. inUse relies on exactly that.
QString usage(std::initializer_list<QString> conditions) {
    return QStringLiteral("SELECT 1 AS X FROM RDB$DATABASE WHERE ") +
           QStringList(conditions).join(QStringLiteral(" OR "));
}

// Fields the dataset does not have are passed over, so one list of names can serve a dataset whose
// fields vary or are not there yet.
void setFormats(DataSet &ds, std::initializer_list<const char *> fields, const QString &format) {
    for (const char *name : fields) {
        if (Field *f = ds.FindField(QLatin1String(name))) {
            f->SetDisplayFormat(format);
            f->SetEditFormat(format);
        }
    }
}
}  // namespace

QString TransDecimalFormatText(int decimals) {
    switch (decimals) {
        case 1:
            return QStringLiteral("0.0");
        case 2:
            return QStringLiteral("0.00");
        case 3:
            return QStringLiteral("0.000");
        case 4:
            return QStringLiteral("0.0000");
        default:
            return {};
    }
}

// GenBase, Lookup, Gen and FdQuery start without SQL because their text is set at each use. The
// body links the details, attaches handlers and runs the rule set-up before it publishes the
// module through the global pointers, so other code does not reach it half built.
TdmAccounts::TdmAccounts(QObject *parent)
    : QObject(parent),
      TranHdrTrans(QStringLiteral("TranHdrTrans"),
                   QStringLiteral("select * from TRANHEAD order by TRAN_CODE, TRAN_NO"),
                   UpdateMode::WhereKeyOnly),
      TranDetTrans(
          QStringLiteral("TranDetTrans"),
          QStringLiteral("select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO"),
          UpdateMode::WhereKeyOnly),
      TranDesc(
          QStringLiteral("TranDesc"),
          QStringLiteral("select * from TRANDESC where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO and "
                         "SERIAL_NO = :SERIAL_NO"),
          UpdateMode::WhereKeyOnly),
      PdHdrTrans(QStringLiteral("PdHdrTrans"),
                 QStringLiteral("select * from PDHEAD order by TRAN_CODE, TRAN_NO"),
                 UpdateMode::WhereKeyOnly),
      PdDetTrans(QStringLiteral("PdDetTrans"),
                 QStringLiteral("select * from PDDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO"),
                 UpdateMode::WhereKeyOnly),
      PeriodsL(
          QStringLiteral("PeriodsL"),
          QStringLiteral("select FIN_YR_CODE, PERIOD, CAST(START_DATE AS DATE) AS START_DATE, "
                         "CAST(END_DATE AS DATE) AS END_DATE, CLOSED, EXTRACT(YEAR FROM START_DATE) AS CYEAR "
                         "from PERIODS order by PERIOD")),
      FinYrL(QStringLiteral("FinYrL"), QStringLiteral("select * from FINYEAR order by FIN_YR_CODE")),
      GenBase(QStringLiteral("GenBase"), QString()),
      CurrencyL(QStringLiteral("CurrencyL"), CurrencyTableSql),
      GetTransCurrL(QStringLiteral("GetTransCurrL"), CurrencyTableSql),
      Tarven(QStringLiteral("Tarven"), QStringLiteral("select * from TARVEN")),
      Modules(QStringLiteral("Modules"), ModulesListSql),
      UserL(QStringLiteral("UserL"), UsersByIdSql),
      DefAcMasL(QStringLiteral("DefAcMasL"), QStringLiteral("select * from DEFA_AC")),
      Lookup(QStringLiteral("Lookup"), QString()),
      Gen(QStringLiteral("Gen"), QString(), UpdateMode::WhereKeyOnly),
      FdQuery(QStringLiteral("FdQuery"), QString(), UpdateMode::WhereAll, DataChain::On::Direct) {
    // The detail chains fetch their rows per master row, none ahead.
    TranDetTrans.cds.SetMasterSource(&TranHdrTrans.ds);
    TranDetTrans.cds.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    TranDetTrans.cds.SetPacketRecords(0);
    // Three levels hang together here: header, line, line description. The master field names
    // equal the parameter names in the detail SELECTs, so renaming one side means renaming the
    // other.
    TranDesc.cds.SetMasterSource(&TranDetTrans.ds);
    TranDesc.cds.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO;SERIAL_NO"));
    TranDesc.cds.SetPacketRecords(0);
    PdDetTrans.cds.SetMasterSource(&PdHdrTrans.ds);
    PdDetTrans.cds.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    PdDetTrans.cds.SetPacketRecords(0);

    for (DataSet *ds : {&cdsTranHdrTrans, &cdsTranDetTrans})
        ds->OnReconcileError = [this](DataSet &d, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
            cdsACRaiseErrorMessage(d, e, k, a);
        };
    // cdsPeriodsLCalcFields looks PeriodStr up by name, so the field has to be added before the
    // handler can run.
    cdsPeriodsL.AddCalcField(QStringLiteral("PeriodStr"), FieldType::String, 30);
    cdsPeriodsL.OnCalcFields = [this](DataSet &ds) { cdsPeriodsLCalcFields(ds); };
    cdsPeriodsL.BeforeInsert = [this](DataSet &ds) { cdsPeriodsLBeforeInsert(ds); };
    for (DataSet *ds : {&cdsPeriodsL, &cdsFinYrL, &cdsCurrencyL, &cdsGetTransCurrL, &cdsTarven, &cdsUserL})
        ds->SetReadOnly(true);

    InitAccountingRules();
    MastersCreate();

    DataModuleCreate();
    // A second module does not take over dmAccounts, but the context pointer and the currency list
    // source below do move to the newest one.
    if (!dmAccounts)
        dmAccounts = this;
    AccountsContext = this;
    SetCurrencyListSource(this);
}

TdmAccounts::~TdmAccounts() {
    if (AccountsContext == this)
        AccountsContext = nullptr;
    SetCurrencyListSource(nullptr);
    if (dmAccounts == this)
        dmAccounts = nullptr;
}

void TdmAccounts::DataModuleCreate() {
    bwaEntryFromOutSide = true;
    LocCode.clear();
}

// Collects every missing column before throwing, so the user sees them all in one message. A
// closed sheet counts as lacking each column. With CODE and NAME absent the text lists "CODE",
// "NAME"; with one absent it uses the singular wording.
void TdmAccounts::RequireSheetColumns(DataSet &sheet, const QStringList &columns) {
    QStringList missing;
    for (const QString &c : columns)
        if (!sheet.Active() || !sheet.FindField(c))
            missing << QLatin1Char('"') + c + QLatin1Char('"');
    if (missing.size() == 1)
        throw EMvException(
            QStringLiteral("The sheet has no column %1. Nothing was imported.").arg(missing[0]));
    if (!missing.isEmpty())
        throw EMvException(QStringLiteral("The sheet has no columns %1. Nothing was imported.")
                               .arg(missing.join(QStringLiteral(", "))));
}

// BaseDecimalFormat is derived from this value, so the decimals should change only through this
// setter or the two drift apart.
void TdmAccounts::SetAC_BaseCurrencyDecimals(qint16 value) {
    FAC_BaseCurrencyDecimals = value;
    BaseDecimalFormat = GetDecimalFormat(value);
}

DataSet &TdmAccounts::ReopenPeriodList() {
    PeriodsL.Reopen();
    return cdsPeriodsL;
}

DataSet &TdmAccounts::ReopenCurrencyList() {
    CurrencyL.Reopen();
    TranCurrencyCode.clear();  // the cached decimals may be those of a currency just changed
    return cdsCurrencyL;
}

DataSet &TdmAccounts::ReopenTarven() {
    Tarven.Reopen();
    return cdsTarven;
}

bool TdmAccounts::isOpen() const {
    return cdsCurrencyL.Active();
}

void TdmAccounts::open() {
    if (!cdsCurrencyL.Active())
        cdsCurrencyL.Open();
}

// Goes through ReopenCurrencyList rather than the chain itself, so that the decimals remembered by
// GetDecimal are dropped as well.
void TdmAccounts::reopen() {
    ReopenCurrencyList();
}

void TdmAccounts::close() {
    cdsCurrencyL.Close();
}

// Unlike GetDecimal and the rate methods, this does not open a closed list: closed and unknown
// both give nullopt, and the caller has to cope with either.
std::optional<CurrencyUnits> TdmAccounts::find(const QString &currencyCode) const {
    if (!cdsCurrencyL.Active())
        return std::nullopt;
    // Locate moves the current row, which a const dataset does not allow. The move is visible to
    // everyone who reads cdsCurrencyL afterwards.
    DataSet &list = const_cast<DataSet &>(cdsCurrencyL);
    if (!list.Locate(QStringLiteral("CURRENCY_CODE"), currencyCode))
        return std::nullopt;
    CurrencyUnits u;
    u.decimals = list.FieldByName(QStringLiteral("DECIMALS")).AsInteger();
    u.prefix = list.FieldByName(QStringLiteral("PREFIX")).AsString();
    u.suffix = list.FieldByName(QStringLiteral("SUFFIX")).AsString();
    u.convFactor = list.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat();
    // The column is optional. Without it taxEnabled keeps the initial value of CurrencyUnits; with
    // it, only an exact "Y" turns tax on.
    if (const Field *tax = list.FindField(QStringLiteral("TAX_ENABLED")))
        u.taxEnabled = tax->AsString() == QLatin1String("Y");
    return u;
}

// ---- periods ---------------------------------------------------------------------------------------------

void TdmAccounts::openStatement(DataChain &chain, const QString &sql, const QVariantHash &params) {
    // The order matters: the dataset is closed before its SQL changes, and parameters are cleared
    // on both the query and the dataset so that nothing bound for an earlier statement reaches
    // this one.
    chain.cds.Close();
    chain.sds.SetSQL(sql);
    chain.sds.GetParams().Clear();
    chain.cds.GetParams().Clear();
    for (auto it = params.begin(); it != params.end(); ++it) chain.sds.SetParam(it.key(), it.value());
    chain.cds.Open();
}

// Tells whether the date lies in a period of the active year. It runs through QueryValue, so rows
// held in cdsGenBase are left alone.
bool TdmAccounts::GetPeriod(const QDate &VchDate) {
    return QueryValue(DirectConnection(), kGetPeriod,
                      {{QStringLiteral("Y"), FAC_ActiveFinYrCode}, {QStringLiteral("D"), VchDate}})
               .toInt() > 0;
}

// Returns 0 when no period of the active year holds the date. cdsGenBase stays open on the row
// found until the next statement on that chain.
qint16 TdmAccounts::GetPeriodEx(const QDate &VoucherDate) {
    openStatement(GenBase, kGetPeriodEx,
                  {{QStringLiteral("Y"), FAC_ActiveFinYrCode}, {QStringLiteral("D"), VoucherDate}});
    return cdsGenBase.IsEmpty() ? 0 : qint16(cdsGenBase.FieldByName(QStringLiteral("PERIOD")).AsInteger());
}

// Looks across all years, not just the active one, and only a CLOSED value of 1 counts as closed.
// Whether the date belongs to the active year is a separate question for GetPeriod.
bool TdmAccounts::IsPeriodClosed(const QDate &VchDate) {
    return QueryValue(AcctDataConnection(), kIsPeriodClosed, {{QStringLiteral("D"), VchDate}}).toInt() == 1;
}

// Year end counts as done as soon as FINYEAR holds a higher year code: with 2023 active, a row for
// 2024 is enough. This depends on codes that rise with time.
bool TdmAccounts::IsYearEndDone() {
    openStatement(GenBase, kIsYearEndDone, {{QStringLiteral("Y"), FAC_ActiveFinYrCode}});
    const bool done = cdsGenBase.FieldByName(QStringLiteral("N")).AsInteger() > 0;
    cdsGenBase.Close();
    return done;
}

// The label comes from START_DATE alone, so a period running into a second month carries the name
// of its first.
void TdmAccounts::cdsPeriodsLCalcFields(DataSet &ds) {
    ds.FieldByName(QStringLiteral("PeriodStr"))
        .SetAsString(FormatDateTime(QStringLiteral("yyyy - mm (mmmm)"),
                                    ds.FieldByName(QStringLiteral("START_DATE")).AsDateTime()));
}

// Throwing from BeforeInsert stops the insert before a new row exists.
void TdmAccounts::cdsPeriodsLBeforeInsert(DataSet &) {
    throw DataSetAbort();
}

// ---- decimals and rates ----------------------------------------------------------------------------------

qint16 TdmAccounts::GetDecimal(const QString &Currcode) {
    // A repeated question about the same currency is answered from memory, without moving
    // cdsCurrencyL. An empty code is excluded because an empty TranCurrencyCode means that nothing
    // is remembered.
    if (Currcode == TranCurrencyCode && !TranCurrencyCode.isEmpty())
        return TranCurrencyDecimals;
    if (!cdsCurrencyL.Active())
        cdsCurrencyL.Open();
    // An unknown currency takes the base decimals, and that answer is remembered under its code
    // like any other.
    TranCurrencyDecimals = cdsCurrencyL.Locate(QStringLiteral("CURRENCY_CODE"), Currcode)
                               ? qint16(cdsCurrencyL.FieldByName(QStringLiteral("DECIMALS")).AsInteger())
                               : FAC_BaseCurrencyDecimals;
    TranCurrencyCode = Currcode;
    return TranCurrencyDecimals;
}

// Searches a list of its own, so the current row of cdsCurrencyL and the decimals remembered by
// GetDecimal stay as they were.
qint16 TdmAccounts::GetTransCurrDecimal(const QString &Currcode) {
    if (!cdsGetTransCurrL.Active())
        cdsGetTransCurrL.Open();
    return cdsGetTransCurrL.Locate(QStringLiteral("CURRENCY_CODE"), Currcode)
               ? qint16(cdsGetTransCurrL.FieldByName(QStringLiteral("DECIMALS")).AsInteger())
               : FAC_BaseCurrencyDecimals;
}

void TdmAccounts::SetDecimal(const QString &Currcode) {
    if (!cdsCurrencyL.Active())
        cdsCurrencyL.Open();
    // An unknown code leaves CurrencyFormatDecimals at the value of the currency before it.
    if (cdsCurrencyL.Locate(QStringLiteral("CURRENCY_CODE"), Currcode))
        CurrencyFormatDecimals = cdsCurrencyL.FieldByName(QStringLiteral("DECIMALS")).AsInteger();
}

// An unknown currency gets 1.0, so amounts converted with it pass through unchanged and no error
// tells the caller.
double TdmAccounts::GetCurrencyRate(const QString &Currcode) {
    if (!cdsCurrencyL.Active())
        cdsCurrencyL.Open();
    return cdsCurrencyL.Locate(QStringLiteral("CURRENCY_CODE"), Currcode)
               ? cdsCurrencyL.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat()
               : 1.0;
}

double TdmAccounts::RateOn(const QString &Currcode, const QDate &day) {
    if (Currcode == FAC_BaseCurrency)
        return 1.0;
    // For 15 March the bound is 16 March 00:00, since an invalid QTime becomes midnight. A rate
    // stamped 15 March 17:30 therefore counts, and one stamped 16 March 00:00 does not.
    if (day.isValid()) {
        openStatement(
            Gen, kRateInForce,
            {{QStringLiteral("C"), Currcode}, {QStringLiteral("D"), QDateTime(day.addDays(1), QTime())}});
        const std::optional<double> dated =
            cdsGen.IsEmpty()
                ? std::nullopt
                : std::optional<double>(cdsGen.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat());
        // The rate was copied out first, because closing the dataset discards the row. A dated
        // rate of zero or less is treated as absent and falls through to the currency's own
        // factor.
        cdsGen.Close();
        if (dated && *dated > 0)
            return *dated;
    }
    return GetCurrencyRate(Currcode);
}

// Recognises a typed rate by comparison, as no flag records it. Say the rate is 3.67 from 1 March
// and 3.70 from 10 March. A new document of 5 March holding 3.67 and moved to 10 March gets 3.70;
// had it held 3.68, the rate would stay.
void TdmAccounts::FollowRateToDate(Field &docDate) {
    DataSet &h = docDate.Owner();
    Field *currency = h.FindField(QStringLiteral("CURRENCY_CODE"));
    Field *rate = h.FindField(QStringLiteral("CONV_RATE"));
    // An inserted row that was posted but not yet applied still counts as new; documents already
    // stored keep their rate whatever happens to the date.
    const bool newDocument =
        h.State() == DataSetState::Insert || h.GetUpdateStatus() == UpdateStatus::Inserted;
    if (!currency || !rate || !newDocument || currency->IsNull() || docDate.IsNull())
        return;
    const QString code = currency->AsString();
    const QVariant &prior = docDate.PriorValue();
    // Without an earlier date this stays invalid, and RateOn then answers with the currency's
    // factor, the rate an undated document would have been given.
    const QDate before = prior.isValid() && !prior.isNull() ? prior.toDate() : QDate();
    if (before == docDate.AsDate() || std::abs(rate->AsFloat() - RateOn(code, before)) > 1e-9)
        return;
    const double now = RateOn(code, docDate.AsDate());
    // Writes only on a real difference, so the rate's own field rules do not run for nothing. The
    // tolerance absorbs floating-point noise.
    if (std::abs(rate->AsFloat() - now) > 1e-9)
        rate->SetAsFloat(now);
}

double TdmAccounts::GetTransCurrencyRate(qint32 TranCode, qint32 TranNo) {
    openStatement(Gen, kTransCurrencyRate, {{QStringLiteral("C"), TranCode}, {QStringLiteral("N"), TranNo}});
    // 0.0 means that no such voucher exists, so callers must test for it before dividing or
    // converting.
    const double rate = cdsGen.IsEmpty() ? 0.0 : cdsGen.FieldByName(QStringLiteral("CONV_RATE")).AsFloat();
    cdsGen.Close();
    return rate;
}

// Formats document amounts by the voucher's currency and AMOUNT and DISC_AMOUNT by the base
// currency. With a 3-decimal currency over a 2-decimal base, FC_AMOUNT shows as 0.000 and AMOUNT
// as 0.00. The call also makes this currency the one GetDecimal remembers.
void TdmAccounts::SetTransDecimalFormat(const QString &Currcode) {
    const QString format = TransDecimalFormatText(GetDecimal(Currcode));
    setFormats(cdsTranHdrTrans, {"FC_AMOUNT", "DISC_FC_AMOUNT", "TOTALFC", "TAX_AMOUNT"}, format);
    setFormats(cdsTranHdrTrans, {"AMOUNT", "DISC_AMOUNT"}, TransDecimalFormatText(FAC_BaseCurrencyDecimals));
    setFormats(cdsTranDetTrans, {"FC_AMOUNT", "DISC_FC_AMOUNT", "NET_AMOUNT", "TAX_AMOUNT"}, format);
    setFormats(cdsTranDetDTrans, {"AMOUNT", "TotAmount"}, format);
}

// Only the document-currency amounts of the cheques are formatted here; their base amounts keep
// the format they have.
void TdmAccounts::SetPDTransDecimalFormat(const QString &Currcode) {
    const QString format = TransDecimalFormatText(GetDecimal(Currcode));
    setFormats(cdsPdHdrTrans, {"FC_AMOUNT", "totalfc"}, format);
    setFormats(cdsPdDetTrans, {"FC_AMOUNT"}, format);
}

Currency TdmAccounts::ToBaseCurrency(const QString &CurrencyCode, Currency FcAmount, double ConvRate,
                                     bool round) const {
    if (CurrencyCode == FAC_BaseCurrency)
        return FcAmount;
    const Currency base = Currency::fromDouble(FcAmount.toDouble() * ConvRate);
    // 10.20 at a rate of 3.6725 gives 37.4595, which is returned as it is without rounding and as
    // 37.46 when rounded to 2 base decimals.
    return round ? acrules::roundC(base, FAC_BaseCurrencyDecimals) : base;
}

// ---- general purpose -------------------------------------------------------------------------------------

bool TdmAccounts::Found(const QString &TableName, const QString &WhereCondition) {
    // \G ties each match to the position where the last one ended, so stray text between terms
    // fails instead of being skipped. A term is a column, an equals sign and a quoted text or
    // number, followed by AND or the end of the string.
    static const QRegularExpression term(
        QStringLiteral(
            "\\G\\s*([A-Za-z_][A-Za-z0-9_$]*)\\s*=\\s*('(?:[^']|'')*'|-?\\d+(?:\\.\\d+)?)\\s*(AND\\b|$)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList conditions;
    QVariantHash params;
    qsizetype pos = 0;
    while (pos < WhereCondition.size()) {
        const QRegularExpressionMatch m = term.match(WhereCondition, pos);
        if (!m.hasMatch() || m.capturedLength() == 0)
            throw MolvoError(QStringLiteral("Found: the condition \"%1\" is not of the form column = value.")
                                 .arg(WhereCondition));
        QString value = m.captured(2);
        QVariant bound;
        // The outer quotes go and doubled quotes become single. AC_CODE = 'A''1' AND TRAN_NO = 12
        // binds P0 to the text A'1 and P1 to the integer 12; a number with a point is bound as a
        // double.
        if (value.startsWith(QLatin1Char('\'')))
            bound = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        else
            bound =
                value.contains(QLatin1Char('.')) ? QVariant(value.toDouble()) : QVariant(value.toLongLong());
        // Numbering by position keeps the names distinct even when a column appears twice. Column
        // names cannot be bound as parameters, so they go through dbIdentifier instead.
        const QString name = QStringLiteral("P%1").arg(conditions.size());
        conditions << QStringLiteral("%1 = :%2").arg(dbIdentifier(m.captured(1)), name);
        params.insert(name, bound);
        pos = m.capturedEnd();
        if (m.captured(3).isEmpty())
            break;
    }
    // An empty condition is refused, as there would be nothing to put after WHERE.
    if (conditions.isEmpty())
        throw MolvoError(QStringLiteral("Found: no condition given."));
    openStatement(Lookup,
                  QStringLiteral("SELECT * FROM %1 WHERE %2")
                      .arg(dbIdentifier(TableName), conditions.join(QStringLiteral(" AND "))),
                  params);
    return !cdsLookup.IsEmpty();
}

// Walks the dataset itself and leaves it at the end, so a caller that needs its current row must
// restore it. An empty dataset sums to zero.
Currency TdmAccounts::SumOfField(Field &AField) {
    DataSet &ds = AField.Owner();
    Currency total;
    for (ds.First(); !ds.Eof(); ds.Next()) total = total + AField.AsCurrency();
    return total;
}

// Both fields must belong to the same dataset, since only the owner of IField1 is walked. Rows of
// D 100, C 40 and D 25 give 125 and 40; a row with any other side enters neither total.
void TdmAccounts::GetCrDrTotal(Field &IField1, Field &IField2, Currency &DrTot, Currency &CrTot) {
    DrTot = Currency();
    CrTot = Currency();
    dsutil::readRowsAsTyped(IField1.Owner(), [&] {
        const QString side = IField2.AsString();
        if (side == QLatin1String("D"))
            DrTot = DrTot + IField1.AsCurrency();
        else if (side == QLatin1String("C"))
            CrTot = CrTot + IField1.AsCurrency();
    });
}

// The next number is that of the last row plus one: 8 after a last row of 7, and 1 for an empty
// dataset. It is the highest only while the rows stand in serial order, and the dataset is left on
// its last row.
void TdmAccounts::SetTranDetSNo(DataSet &ADataSet) {
    if (ADataSet.IsEmpty()) {
        VarTranDetSNo = 1;
        return;
    }
    ADataSet.Last();
    VarTranDetSNo = qint16(ADataSet.FieldByName(QStringLiteral("Serial_No")).AsInteger() + 1);
}

// The presence of a row is the whole answer, so sql must return none when the value is not used,
// as the text built by usage does.
bool TdmAccounts::inUse(const QString &sql, const QVariant &value) {
    openStatement(Gen, sql, {{QStringLiteral("V"), value}});
    const bool used = !cdsGen.IsEmpty();
    cdsGen.Close();
    return used;
}

// Despite the name, true means that the code is in use: at least one of these tables still refers
// to it. The Validate methods below answer the same way, so a new table holding such a code has to
// be added to the matching list.
bool TdmAccounts::ValidateAccount(const QString &Accode) {
    return inUse(usage({exists("TRANHEAD", "AC_CODE"), exists("TRANDET", "AC_CODE"),
                        exists("UNALLOC", "AC_CODE"), exists("BILLALLO", "AC_CODE")}),
                 Accode);
}

bool TdmAccounts::ValidateCurrency(const QString &Currcode) {
    return inUse(usage({exists("TRANHEAD", "CURRENCY_CODE")}), Currcode);
}

bool TdmAccounts::ValidateDept(const QString &Deptcode) {
    return inUse(usage({exists("TRANHEAD", "DEPTCODE"), exists("TRANDET", "DEPTCODE")}), Deptcode);
}

bool TdmAccounts::ValidateJobNo(const QString &JobNo) {
    return inUse(usage({exists("TRANDET", "JOB_NO")}), JobNo);
}

bool TdmAccounts::ValidateCCentre(qint32 CCKey) {
    return inUse(usage({exists("TRANDET", "CCKEY")}), CCKey);
}

bool TdmAccounts::ValidateSalesMan(const QString &SalesManCode) {
    return inUse(usage({exists("TRANHEAD", "SALESMAN_CODE")}), SalesManCode);
}

// Area codes are looked for on party rows, not on vouchers.
bool TdmAccounts::ValidateAreaCode(const QString &AreaCode) {
    return inUse(usage({exists("PARTYMAS", "AREA_CODE")}), AreaCode);
}

// Keeps only the message, for AC_ErrorMessage to hand out, and a later error replaces an earlier
// one. The action argument is left as the dataset passed it.
void TdmAccounts::cdsACRaiseErrorMessage(DataSet &, const ReconcileError &e, UpdateKind, ReconcileAction &) {
    FAC_ErrorMessage = e.message;
}
