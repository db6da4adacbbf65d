// Transaction codes: the control rows (TRANCTRL), the voucher counters (TRANNO), the per-code account
// filters (CODEFIL3, CODEFIL4), voucher navigation and the emptiness checks.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"
#include "QueryValue.h"

#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

#include <utility>

using namespace acrules;

namespace {
// Maintains the transaction codes and answers questions about the vouchers filed under them.
// InitTranCtrlRules gives the datasets their SQL and attaches the handlers; posting a control row
// then switches the matching menu entries and sends the row to the database. Voucher counters are
// compared with the highest number in use before they are posted. Navigation and the emptiness
// checks query the voucher tables directly, and the account filter part builds the SQL text of an
// account picker from the groups listed for a code and a side.
const QString kTranCtrl =
    QStringLiteral("select * from TRANCTRL where TRAN_CODE <> 0 order by TRAN_CODE, MENUORDER");
// Unlike kTranCtrl, this list leaves out negative codes and follows the menu order.
const QString kTranCtrlL =
    QStringLiteral("select * from TRANCTRL where TRAN_CODE > 0 order by MENUORDER, TRAN_CODE");
const QString kTranCtrlDef = QStringLiteral("select * from TRANCTRL where TRAN_CODE = :TCODE");
const QString kTranNo = QStringLiteral(
    "select * from TRANNO where FIN_YR_CODE = :FIN_YR_CODE and TRAN_CODE < 100 order by TRAN_CODE");
// CODEFIL3 holds group codes: its AC_CODE is matched with an account's PARENT_CODE, so one filter
// row brings in every account directly under that group.
const QString kCodeFilter = QStringLiteral(
    "select C.TRAN_CODE, C.CTYPE, M.AC_CODE, M.AC_NAME from CODEFIL3 C "
    "join ACMASTER M on M.PARENT_CODE = C.AC_CODE where C.TRAN_CODE = :TRAN_CODE order by C.CTYPE, "
    "M.AC_CODE");
const QString kCodeFilter3 = QStringLiteral("select * from CODEFIL3 order by TRAN_CODE, CTYPE, AC_CODE");
// Here AC_CODE is the account itself, not a group as in CODEFIL3. The %1 becomes H or D when
// InitTranCtrlRules sets up the two filters.
const QString kCodeFilter4 = QStringLiteral(
    "select F.TRAN_CODE, F.CTYPE, F.AC_CODE, V.AC_NAME, V.POBOX, V.TEL1, V.CONTACT_PERSON from CODEFIL4 F "
    "join VI_ACCTMASTER V on V.AC_CODE = F.AC_CODE where F.TRAN_CODE = :TRAN_CODE and F.CTYPE = '%1' "
    "order by F.AC_CODE");
// The last two digits of FORMNO carry the transaction code: form 20000122 gives MOD 22 and follows
// code 22. A code outside 0 to 99 therefore matches no row.
const QString kShowModules = QStringLiteral(
    "UPDATE MODULES SET SHOWITEM = :ENABLED WHERE FORMNO > 20000000 AND MOD(FORMNO, 100) = :TRAN_CODE");
// The pay types a till takes are kept on a master of their own that no menu offers until the till is.
const QString kShowPayTypes =
    QStringLiteral("UPDATE MODULES SET SHOWITEM = :ENABLED WHERE PKGCODE = 'IV' AND FORMNO = 110");
constexpr qint32 kPointOfSaleCode = 22;
const QString kMaxVchNo =
    QStringLiteral("SELECT MAX(VOUCHER_NO) FROM TRANHEAD WHERE TRAN_CODE = :C AND FIN_YR_CODE = :Y");
const QString kHasCode = QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = :C");
// The %1 takes a table name written out in this file, never user input. There is no financial year
// in the condition, so a number used in any year counts as used.
const QString kHasNumber = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TRAN_CODE = :C AND VOUCHER_NO = :N");
const QString kDetVch = QStringLiteral("SELECT DET_VCH FROM TRANCTRL WHERE TRAN_CODE = :C");
const QString kCodeFilterCount =
    QStringLiteral("SELECT COUNT(*) FROM CODEFIL3 WHERE TRAN_CODE = :C AND CTYPE = :S");
const QString kPartyGroups = QStringLiteral(
    "SELECT COUNT(*) FROM CODEFIL3 F JOIN ACLEVEL3 L ON L.L3_CODE = F.AC_CODE "
    "WHERE F.TRAN_CODE = :C AND F.CTYPE = :S AND L.SUBGROUP_TYPE IN ('R', 'P')");

// Accepts either case and surrounding blanks, so " h " becomes "H". Anything else throws, which
// matters because OpenCodeFilterAC places the letter straight into SQL text.
QString sideLetter(const QString &HDTag) {
    const QString side = HDTag.trimmed().toUpper();
    if (side != QLatin1String("H") && side != QLatin1String("D"))
        throw MolvoError(QStringLiteral("Account filter side \"%1\" is neither H nor D.").arg(HDTag));
    return side;
}
}  // namespace

void TdmAccounts::InitTranCtrlRules() {
    TranCtrl.sds.SetSQL(kTranCtrl);
    TranCtrlL.sds.SetSQL(kTranCtrlL);
    TranCtrlDef.sds.SetSQL(kTranCtrlDef);
    TranNo.sds.SetSQL(kTranNo);
    CodeFilter.sds.SetSQL(kCodeFilter);
    CodeFilter3.sds.SetSQL(kCodeFilter3);
    HeaderFilter.sds.SetSQL(kCodeFilter4.arg(QLatin1Char('H')));
    DetailFilter.sds.SetSQL(kCodeFilter4.arg(QLatin1Char('D')));

    cdsTranCtrl.SetIndexFieldNames(QStringLiteral("TRAN_CODE"));
    cdsTranCtrlL.SetIndexFieldNames(QStringLiteral("MENUORDER;TRAN_CODE"));
    // Ties the filter accounts to the current control row: TRAN_CODE of the master supplies the
    // parameter of kCodeFilter.
    cdsCodeFilter.SetMasterSource(&TranCtrl.ds);
    cdsCodeFilter.SetMasterFields(QStringLiteral("TRAN_CODE"));
    cdsCodeFilter.SetPacketRecords(0);

    // Each of these two handlers may set the other's field. They cannot chase each other, because
    // the one for SHOWDEPT acts only on "N" and the one for SHOWJOB only on "Y".
    declare(cdsTranCtrl, "SHOWDEPT").OnChange = [this](Field &f) { cdsTranCtrlSHOWDEPTChange(f); };
    declare(cdsTranCtrl, "SHOWJOB").OnChange = [this](Field &f) { cdsTranCtrlSHOWJOBChange(f); };
    cdsTranCtrl.AfterPost = [this](DataSet &ds) { cdsTranCtrlAfterPost(ds); };
    cdsTranCtrl.OnReconcileError = [this](DataSet &d, const ReconcileError &e, UpdateKind k,
                                          ReconcileAction &a) { cdsACRaiseErrorMessage(d, e, k, a); };

    cdsTranNo.SetIndexFieldNames(QStringLiteral("TRAN_NO"));
    // The 40 characters match the row of dashes that cdsTranNoCalcFields writes for a code without
    // a name.
    cdsTranNo.AddCalcField(QStringLiteral("tranname"), FieldType::String, 40);
    cdsTranNo.BeforePost = [this](DataSet &ds) { cdsTranNoBeforePost(ds); };
    cdsTranNo.BeforeDelete = [this](DataSet &ds) { cdsTranNoBeforeDelete(ds); };
    cdsTranNo.AfterCancel = [this](DataSet &ds) { cdsTranNoAfterCancel(ds); };
    cdsTranNo.OnCalcFields = [this](DataSet &ds) { cdsTranNoCalcFields(ds); };
}

// ---- control rows ---------------------------------------------------------------------------------------

void TdmAccounts::cdsTranCtrlSHOWDEPTChange(Field &Sender) {
    // The other half of the rule that a job column needs a department column: switching the
    // department off takes the job with it.
    if (Sender.AsString() == QLatin1String("N"))
        F(Sender.Owner(), "SHOWJOB").SetAsString(QStringLiteral("N"));
}

// A job column needs the department column.
void TdmAccounts::cdsTranCtrlSHOWJOBChange(Field &Sender) {
    DataSet &ds = Sender.Owner();
    if (Sender.AsString() == QLatin1String("Y") && S(ds, "SHOWDEPT") == QLatin1String("N"))
        F(ds, "SHOWDEPT").SetAsString(QStringLiteral("Y"));
}

void TdmAccounts::cdsTranCtrlAfterPost(DataSet &ds) {
    // Only an ENABLED of exactly 1 shows the screens; any other value hides them.
    ShowScreensOfTranCode(F(ds, "TRAN_CODE").AsInteger(), F(ds, "ENABLED").AsInteger() == 1);
    // Zero tolerated errors: a single rejected row makes the result nonzero and is raised to the
    // user as an exception.
    if (ds.ApplyUpdates(0) != 0)
        throw EMvException(QStringLiteral("Error: %1").arg(AC_ErrorMessage()));
}

// Shows or hides the menu entries of one code. Each update commits on its own through
// executeOnAcct, and menusChanged_ is set only after they have gone through.
void TdmAccounts::ShowScreensOfTranCode(qint32 tranCode, bool enabled) {
    const QVariantHash params{{QStringLiteral("ENABLED"), enabled ? 1 : 0},
                              {QStringLiteral("TRAN_CODE"), tranCode}};
    executeOnAcct(kShowModules, params);
    if (tranCode == kPointOfSaleCode)
        executeOnAcct(kShowPayTypes, {{QStringLiteral("ENABLED"), enabled ? 1 : 0}});
    menusChanged_ = true;
}

// Reads and clears the flag in one step, so a change is reported once and a second call returns
// false until another control row is posted.
bool TdmAccounts::MenusChanged() {
    return std::exchange(menusChanged_, false);
}

void TdmAccounts::GetTranControlDefaults() {
    GetTranControlDefaults(FAC_ActiveTranCode);
}

// The dataset is closed first so that reopening reads the row for the new code. Later code such as
// newRepeatingLine takes its defaults from whatever row was loaded last, so this has to run when
// the code changes.
void TdmAccounts::GetTranControlDefaults(qint16 TrnCode) {
    cdsTranCtrlDef.Close();
    qryTranCtrlDef.SetParam(QStringLiteral("TCODE"), TrnCode);
    cdsTranCtrlDef.Open();
}

// ---- voucher counters -----------------------------------------------------------------------------------

// A counter typed below the highest number in use is not refused: the user may take the highest one, go
// back to the old value, or keep what was typed.
void TdmAccounts::cdsTranNoBeforePost(DataSet &ds) {
    // With 57 as the highest number in use, a typed 57 or more passes without a question. A typed
    // 40 asks: Yes stores 57, No puts CurValue back, and any other answer keeps 40. The post goes
    // ahead in each case.
    const qint32 m = GetMaxVchNo(F(ds, "TRAN_CODE").AsInteger(), CurrentFinYrCode);
    Field &vrNo = F(ds, "VR_NO");
    if (vrNo.AsInteger() >= m)
        return;
    const int answer = Ask(
        QStringLiteral("The current running Voucher no is %1 !!\n\rDo you want to use this number?").arg(m),
        mtInformation, mbYes | mbNo | mbIgnore);
    if (answer == mrYes)
        vrNo.SetAsInteger(m);
    else if (answer == mrNo)
        vrNo.SetValue(vrNo.CurValue());
}

void TdmAccounts::cdsTranNoBeforeDelete(DataSet &) {
    // Throwing from the before-delete event stops the deletion, so counter rows cannot be removed
    // through this dataset.
    throw SilentAbort();
}

void TdmAccounts::cdsTranNoAfterCancel(DataSet &ds) {
    // Cancelling gives up more than the row being edited: changes already posted to the dataset
    // but not yet applied are dropped too.
    ds.CancelUpdates();
}

void TdmAccounts::cdsTranNoCalcFields(DataSet &ds) {
    if (!cdsTranCtrlL.Active())
        cdsTranCtrlL.Open();
    // The lookup returns the columns as a list in the order named here, with the code at index 0
    // and the names from index 1 on.
    const QVariant row =
        cdsTranCtrlL.Lookup(QStringLiteral("TRAN_CODE"), F(ds, "TRAN_CODE").Value(),
                            QStringLiteral("TRAN_CODE;TRAN_NAME_AC;TRAN_NAME_IV;TRAN_NAME_RE;TRAN_NAME_SP"));
    if (!row.isValid())
        return;  // a code without a control row has no name
    const QVariantList names = row.toList();
    QString name = names.value(1).toString();
    // TRAN_NAME_AC wins whenever it is filled. Only when it is empty does the running program
    // decide which of the other name columns is used.
    if (name.isEmpty()) {
        if (QStringList{QStringLiteral("MOLVOA"), QStringLiteral("MOLVOI"), QStringLiteral("MOLVOIP")}
                .contains(CurrentProgCode))
            name = names.value(2).toString();
        else if (CurrentProgCode == QLatin1String("MOLVOR") || CurrentProgCode == QLatin1String("MOLVORP"))
            name = names.value(3).toString();
        else if (CurrentProgCode == QLatin1String("MOLVOS") || CurrentProgCode == QLatin1String("MOLVOSP"))
            name = names.value(4).toString();
    }
    if (name.isEmpty())
        name = QString(40, QLatin1Char('-'));
    F(ds, "tranname").SetAsString(name);
}

// MAX over no vouchers is null and comes back as 0, so the first counter of a year raises no
// question in cdsTranNoBeforePost.
qint32 TdmAccounts::GetMaxVchNo(qint32 TranCode, qint32 FinYrCode) {
    return QueryValue(AcctDataConnection(), kMaxVchNo,
                      {{QStringLiteral("C"), TranCode}, {QStringLiteral("Y"), FinYrCode}})
        .toInt();
}

// ---- navigation -----------------------------------------------------------------------------------------

namespace {
// Finds the nearest voucher number before or after VchNo within the code and the current financial
// year. Gaps do no harm: with vouchers 5, 8 and 9, standing on 8 gives MAX below 8, which is 5, or
// MIN above 8, which is 9.
qint32 neighbour(DataChain &chain, bool prior, qint32 TranCode, qint32 VchNo, const QString &table,
                 const QString &column) {
    QString t, c;
    {
        // Table and column names cannot be bound as parameters, so they are put through these
        // checks before they become part of the SQL text. The read-only work ends with this block,
        // ahead of the query itself.
        DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
        t = CheckedTableName(tr, table);
        c = CheckedColumnName(tr, table, column);
    }
    const QString sql =
        QStringLiteral("SELECT %1(%2) FROM %3 WHERE TRAN_CODE = :C AND %2 %4 :N AND FIN_YR_CODE = :Y")
            .arg(prior ? QStringLiteral("MAX") : QStringLiteral("MIN"), c, t,
                 prior ? QStringLiteral("<") : QStringLiteral(">"));
    // The chain belongs to the caller and is used again for each search, so it is closed and its
    // old parameters are cleared on both sides before the new statement gets its own.
    chain.cds.Close();
    chain.sds.SetSQL(sql);
    chain.sds.GetParams().Clear();
    chain.cds.GetParams().Clear();
    chain.sds.SetParam(QStringLiteral("C"), TranCode);
    chain.sds.SetParam(QStringLiteral("N"), VchNo);
    chain.sds.SetParam(QStringLiteral("Y"), CurrentFinYrCode);
    chain.cds.Open();
    const qint32 value = chain.cds.IsEmpty() ? 0 : chain.cds.FieldAt(0).AsInteger();
    chain.cds.Close();
    return value;
}
}  // namespace

qint32 TdmAccounts::PriorVoucher(qint32 TranCode, qint32 VchNo, const QString &tblName,
                                 const QString &fldName) {
    return neighbour(Gen, true, TranCode, VchNo, tblName, fldName);
}

qint32 TdmAccounts::NextVoucher(qint32 TranCode, qint32 VchNo, const QString &tblName,
                                const QString &fldName) {
    return neighbour(Gen, false, TranCode, VchNo, tblName, fldName);
}

// Looks at the code across all financial years, so one voucher from an earlier year is enough to
// make it not empty.
bool TdmAccounts::IsTranHeadEmpty(qint32 TranCode) {
    return QueryValue(AcctDataConnection(), kHasCode, {{QStringLiteral("C"), TranCode}}).toLongLong() == 0;
}

bool TdmAccounts::IsTranHeadEmpty(qint32 TranCode, qint32 VoucherNo) {
    return QueryValue(AcctDataConnection(), kHasNumber.arg(QStringLiteral("TRANHEAD")),
                      {{QStringLiteral("C"), TranCode}, {QStringLiteral("N"), VoucherNo}})
               .toLongLong() == 0;
}

bool TdmAccounts::IsPDHeadEmpty(qint32 TranCode, qint32 VoucherNo) {
    return QueryValue(AcctDataConnection(), kHasNumber.arg(QStringLiteral("PDHEAD")),
                      {{QStringLiteral("C"), TranCode}, {QStringLiteral("N"), VoucherNo}})
               .toLongLong() == 0;
}

bool TdmAccounts::IsPJvHeadEmpty(qint32 TranCode, qint32 VoucherNo) {
    return QueryValue(AcctDataConnection(), kHasNumber.arg(QStringLiteral("PJHEAD")),
                      {{QStringLiteral("C"), TranCode}, {QStringLiteral("N"), VoucherNo}})
               .toLongLong() == 0;
}

// A code without a control row yields an empty value and so counts as false.
bool TdmAccounts::IsNewReceiptForm(qint32 tran_code) {
    return QueryValue(AcctDataConnection(), kDetVch, {{QStringLiteral("C"), tran_code}}).toString() ==
           QLatin1String("Y");
}

// ---- account filters ------------------------------------------------------------------------------------

bool TdmAccounts::CodeFilterHasPartyGroups(qint32 TranCode, const QString &HDTag) {
    return QueryValue(AcctDataConnection(), kPartyGroups,
                      {{QStringLiteral("C"), TranCode}, {QStringLiteral("S"), sideLetter(HDTag)}})
               .toLongLong() > 0;
}

// Writes one of three statements into strSQL, replacing what it held: all active accounts, the
// active accounts of the listed groups, or those accounts with their party details. The statement
// is only built here, not run.
void TdmAccounts::OpenCodeFilterAC(const QString &HDTag, QString &strSQL, qint32 TranCode) {
    const QString side = sideLetter(HDTag);
    const bool listed = QueryValue(AcctDataConnection(), kCodeFilterCount,
                                   {{QStringLiteral("C"), TranCode}, {QStringLiteral("S"), side}})
                            .toLongLong() > 0;
    // Only the code, a number, and the side, one of two letters checked above, stand in the text.
    const QString groups =
        QStringLiteral("(SELECT F.AC_CODE FROM CODEFIL3 F WHERE F.TRAN_CODE = %1 AND F.CTYPE = '%2')")
            .arg(TranCode)
            .arg(side);
    // No filter rows for this side means no restriction, not an empty list.
    if (!listed) {
        strSQL = QStringLiteral(
            "SELECT AC_CODE, UPPER(AC_NAME) AS ac_name FROM ACMASTER WHERE ACTIVEACC = 1 "
            "ORDER BY AC_CODE");
        return;
    }
    // One party group among the listed ones is enough to go past this branch, and the wider column
    // set then applies to the accounts of all the groups.
    if (!CodeFilterHasPartyGroups(TranCode, side)) {
        strSQL = QStringLiteral(
                     "SELECT AC_CODE, UPPER(AC_NAME) AS ac_name FROM ACMASTER WHERE ACTIVEACC = 1 "
                     "AND PARENT_CODE IN %1 ORDER BY AC_CODE")
                     .arg(groups);
        return;
    }
    // The registration columns appear under their configured captions. A caption that is blank, or
    // that leaves nothing once made into an identifier, drops its column, so this text may stay
    // empty and the statement is still valid.
    QString regColumns;
    for (const auto &[column, caption] :
         {std::pair{"REGNO1", Reg1Caption}, std::pair{"REGNO2", Reg2Caption}}) {
        const QString alias = MakeIdentifier(caption);
        if (!caption.trimmed().isEmpty() && !alias.isEmpty())
            regColumns += QStringLiteral(", P.%1 AS \"%2\"").arg(QLatin1String(column), alias);
    }
    // The left join keeps accounts that have no PARTYMAS row; their party columns are null. Both
    // texts go in through a single arg call, so a percent sign inside a caption's alias is not
    // taken for a placeholder.
    strSQL = QStringLiteral(
                 "SELECT M.AC_CODE, M.AC_NAME, P.TELEPHONE1 AS Telephone, P.POSTAL_CODE, P.CONTACT_PERSON, "
                 "P.ADDRESS1, P.ADDRESS2, P.CITY, P.STATE, P.COUNTRY%1 FROM ACMASTER M "
                 "LEFT JOIN PARTYMAS P ON P.AC_CODE = M.AC_CODE WHERE M.ACTIVEACC = 1 "
                 "AND M.PARENT_CODE IN %2 ORDER BY M.AC_CODE")
                 .arg(regColumns, groups);
}
