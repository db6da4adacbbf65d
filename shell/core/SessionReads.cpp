/*
 * Answers the small questions screens ask about the open company and writes its version, mail log
 * and sign-in log. Each read or write pairs a fixed statement or a helper with a transaction or
 * connection for that one call and hands back plain values, so no cursor outlives it. Company data
 * goes through the direct connection; the user's group, the last year and the voucher template go
 * through the accounts connection. Some functions take the year or user from the session, so the
 * sign-in must have set those first. The list statements and the side menu query are only handed
 * out as text.
 */
#include "shell/core/SessionReads.h"

#include "platform/db/Database.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"
#include "shell/core/TransLog.h"

#include <QDateTime>

namespace {

const QString kTaxCodes = QStringLiteral("select TAX_CODE, IS_DEFAULT from TAX");
const QString kInventorySettings = QStringLiteral("select SALESMANWISEINVNO, IV_AC_POSTING from I_SETTINGS");
const QString kFinYearMonths = QStringLiteral(
    "select START_MONTH, START_YEAR, END_MONTH, END_YEAR from FINYEAR where FIN_YR_CODE = :code");
// ReadCompanyAddressRow copies these nine columns by position, so a column added, removed or moved
// here changes what its callers find at each index.
const QString kCompanyAddress = QStringLiteral(
    "select COMPANY_NAME, ADDRESS_LINE1, ADDRESS_LINE2, ADDRESS_LINE3, ADDRESS1, CITY, COUNTRY, TELEPHONE1, "
    "FACSIMILE from COMPANY");
// There is no where clause: the update reaches every COMPANY row and counts on the table holding
// just the one company.
const QString kUpdateVersion = QStringLiteral("UPDATE COMPANY SET UPDATEVERSION = :V");
const QString kEmailSent = QStringLiteral(
    "insert into EMAIL_SENTLOG (ID, SENT_ON, USER_ID, SENT_FROM, SENT_TO, CONTACT_PERSON, AC_CODE, "
    "CC_ADDRESS, "
    "REPORT_TYPE, STATUS, STATUS_MESSAGE) values (:ID, :SENT_ON, :USER_ID, :SENT_FROM, :SENT_TO, "
    ":CONTACT_PERSON, :AC_CODE, :CC_ADDRESS, :REPORT_TYPE, :STATUS, :STATUS_MESSAGE)");
const QString kUserGroup =
    QStringLiteral("select GROUPID from groupdet where pkgcode=:pcode and UserId=:uid");
const QString kTemplateName = QStringLiteral("select vchrtmname from RPTTEMPLATES where rptid=:rptid");

// The package filters of the side menu by edition; the texts are fixed here, nothing else is spliced.
struct TEditionPackages {
    // An initializer_list does not own its elements. They live as long as the table below because
    // that is a namespace-scope object initialized with braces; a copy of a row must not outlast
    // it.
    std::initializer_list<const char *> editions;
    const char *filter;
};
// No edition stands in two rows. Each filter ends with a space because SideMenuSql puts the order
// by clause directly behind it.
const TEditionPackages kSideMenuPackages[] = {
    {{"MOLVOA"}, "and a.pkgcode in ('AC', 'E') "},
    {{"MOLVOI", "MOLVOIP", "MOLVOIS"}, "and a.pkgcode in ('AC','IV', 'E') "},
    {{"MOLVOR"}, "and a.pkgcode in ('AC','RE', 'E') "},
    {{"MOLVORP"}, "and a.pkgcode in ('AC','RE', 'IV', 'E') "},
    {{"MOLVOS", "MOLVOSP"}, "and a.pkgcode in ('AC','SP','IV','E') "},
};

// Runs f inside a fresh transaction on the direct connection. The result is returned by value and
// the transaction object is destroyed afterwards, so f must not return a statement or anything
// else that still needs the transaction. No commit is made here, so this helper is for reads.
template <class F>
auto onDirectRead(F &&f) {
    DbTransaction tr(DirectConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    return f(tr);
}

}  // namespace

// This and the next two checks read CurrentFinYrCode at the moment of the call, so they follow a
// change of year in the session at once.
bool IsFirstFinYearOfSession() {
    return onDirectRead([](DbTransaction &tr) { return IsFirstFinYear(tr, CurrentFinYrCode); });
}

bool IsLatestFinYearOfSession() {
    return onDirectRead([](DbTransaction &tr) { return IsLatestFinYear(tr, CurrentFinYrCode); });
}

bool IsFinYearOfSessionClosed() {
    return onDirectRead([](DbTransaction &tr) { return IsFinYearClosed(tr, CurrentFinYrCode); });
}

// Scans the unsorted TAX rows and stops at the first one marked "Y"; with several marked rows the
// database's order decides.
QString ReadDefaultTaxCode() {
    return onDirectRead([](DbTransaction &tr) {
        DbStatement st(tr, kTaxCodes);
        st.execute();
        bool na = false;
        while (st.next()) {
            const QString code = st.value(0).toString();
            if (st.value(1).toString() == QLatin1String("Y"))
                return code;
            // "N/A" is remembered rather than returned, because a marked row may still follow.
            // With N/A unmarked and then SR marked, the first pass sets na and the second returns
            // SR.
            na = na || code == QLatin1String("N/A");
        }
        return na ? QStringLiteral("N/A") : QString();
    });
}

TInventoryOptions ReadInventoryOptions() {
    TInventoryOptions o = onDirectRead([](DbTransaction &tr) {
        DbStatement st(tr, kInventorySettings);
        st.execute();
        TInventoryOptions read;
        // Only the value 1 switches an option on; null reads as 0 and leaves it off. Without a
        // settings row the struct's defaults stay, so both options are false.
        if (st.next()) {
            read.salesmanwiseInvoiceNo = st.value(0).toInt() == 1;
            read.accountsPosting = st.value(1).toInt() == 1;
        }
        return read;
    });
    return o;
}

void ReadJobCardFlag() {
    onDirectRead([](DbTransaction &tr) {
        LoadJobCardFlag(tr);
        return 0;
    });
}

// For DBA the result is true although no row is written, so true does not prove that a row exists.
// The check reads CurrentUserID, so at sign-out this must run before the session's user is
// cleared.
bool WriteLoginLog(bool signIn) {
    if (CurrentUserID == QLatin1String("DBA"))
        return true;
    return signIn
               ? WriteSystemLogEntry(DirectConnection(), -1, QStringLiteral("IN"), QStringLiteral("Login!"))
               : WriteSystemLogEntry(DirectConnection(), -1, QStringLiteral("OUT"),
                                     QStringLiteral("Logout!"));
}

// Writes straight into the session through the two references. If the caption read throws,
// TimesheetEnabled already has its new value.
void ReadTimesheetAndSalesmanCaption() {
    onDirectRead([](DbTransaction &tr) {
        TimesheetEnabled = IsTimesheetEnabled(tr);
        GetSalesmanCaption(tr, SalesmanCaption);
        return 0;
    });
}

QString ReadUserGroupId(const QString &pkgCode, const QString &userId) {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kUserGroup);
    st.setParam(QStringLiteral("pcode"), pkgCode);
    st.setParam(QStringLiteral("uid"), userId);
    st.execute();
    const QString group = st.next() ? st.value(0).toString() : QString();
    // The group text is copied out before the cursor is closed, and the cursor is closed before
    // the transaction ends.
    st.close();
    tr.commit();
    return group;
}

qint32 GetLastFinYearCode() {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    return GetLastFinYearCodeOf(tr);
}

TFinYearMonths ReadFinYearMonths(int finYrCode) {
    return RunInTransaction(DirectConnection(), {}, [&](DbTransaction &tr) {
        DbStatement st(tr, kFinYearMonths);
        st.setParam(QStringLiteral("code"), finYrCode);
        st.execute();
        TFinYearMonths m;
        // The values fill the struct in member order, so the column order of kFinYearMonths must
        // match it. A row 4, 2024, 3, 2025 gives startMonth 4, startYear 2024, endMonth 3, endYear
        // 2025 and found true.
        if (st.next())
            m = {st.value(0).toInt(), st.value(1).toInt(), st.value(2).toInt(), st.value(3).toInt(), true};
        st.close();
        return m;
    });
}

QStringList ReadCompanyAddressRow() {
    return RunInTransaction(DirectConnection(), {}, [](DbTransaction &tr) {
        DbStatement st(tr, kCompanyAddress);
        st.execute();
        // Created with nine empty texts, so callers can index 0 to 8 even when the company row is
        // missing.
        QStringList v(9);
        if (st.next())
            for (int i = 0; i < 9; ++i) v[i] = st.value(i).toString().trimmed();
        st.close();
        return v;
    });
}

void WriteCompanyUpdateVersion(double version) {
    RunInTransaction(DirectConnection(), {}, [&](DbTransaction &tr) {
        DbStatement st(tr, kUpdateVersion);
        st.setParam(QStringLiteral("V"), version);
        st.execute();
    });
}

// Catches everything, a failed commit included, so trouble with the log reaches the caller as
// false and not as an exception.
bool WriteEmailSentLog(const QString &sender, const QString &recipient, const QString &contact,
                       const QString &acCode, const QString &ccAddress, const QString &reportType,
                       const QString &status, const QString &statusMessage) {
    try {
        DbTransaction tr(DirectConnection());
        DbStatement st(tr, kEmailSent);
        // A Firebird generator is not rolled back with its transaction, so a failed insert leaves
        // a gap in the IDs.
        st.setParam(QStringLiteral("ID"), GetGeneratorNextOn(tr, QStringLiteral("EMAIL_SENTLOG_ID")));
        // The time comes from this workstation's clock, not from the database server.
        st.setParam(QStringLiteral("SENT_ON"), QDateTime::currentDateTime());
        st.setParam(QStringLiteral("USER_ID"), CurrentUserID);
        st.setParam(QStringLiteral("SENT_FROM"), sender);
        st.setParam(QStringLiteral("SENT_TO"), recipient);
        st.setParam(QStringLiteral("CONTACT_PERSON"), contact);
        st.setParam(QStringLiteral("AC_CODE"), acCode);
        st.setParam(QStringLiteral("CC_ADDRESS"), ccAddress);
        st.setParam(QStringLiteral("REPORT_TYPE"), reportType);
        st.setParam(QStringLiteral("STATUS"), status);
        st.setParam(QStringLiteral("STATUS_MESSAGE"), statusMessage);
        st.execute();
        tr.commit();
        return true;
    } catch (...) {
        return false;
    }
}

QString ReadVoucherTemplateName(const QVariant &templateId) {
    // In SQL a comparison with null matches no row, so an unset id is looked up under the real
    // value -1.
    const QVariant id = templateId.isNull() || !templateId.isValid() ? QVariant(-1) : templateId;
    return RunInTransaction(AcctDataConnection(), {}, [&](DbTransaction &tr) {
        DbStatement st(tr, kTemplateName);
        st.setParam(QStringLiteral("rptid"), id);
        st.execute();
        const QString name = st.next() ? st.value(0).toString() : QString();
        st.close();
        return name;
    });
}

// These constants are visible to other files because the included header declares them extern; a
// namespace-scope const without that declaration would be private to this file.
const QString UsersListSql = QStringLiteral("select * from USERS order by USERID");
const QString GroupMembersListSql = QStringLiteral("SELECT * FROM GROUPDET ORDER BY PKGCODE,GROUPID");
const QString GrantsListSql = QStringLiteral("select * from RIGHTS order by PKGCODE, GROUPID, FORMNO");
const QString ModulesListSql = QStringLiteral("select * from MODULES order by PKGCODE, FORMNO");
const QString BranchesListSql = QStringLiteral("SELECT * FROM BRANCH ORDER BY BRANCH_NAME");
const QString TranCtrlMenuSql = QStringLiteral("select * from TRANCTRL order by MENUORDER, TRAN_CODE");

// The edition code is only compared, case-sensitively, and never enters the SQL. For MOLVOR the
// query gains the filter on AC, RE and E. A code that is not in the table leaves the filter empty,
// and the text is still a complete query.
QString SideMenuSql(const QString &progCode) {
    QString filter;
    for (const TEditionPackages &e : kSideMenuPackages)
        for (const char *edition : e.editions)
            if (filter.isEmpty() && progCode == QLatin1String(edition))
                filter = QLatin1String(e.filter);
    return QStringLiteral(
               "select a.menugrouporder, a.menugroup, a.formdescription, a.formno, a.iconid, a.pkgcode, "
               "a.menuorder from modules a inner join tarven b on b.progcode=a.pkgcode where a.showitem=1 "
               "and a.menugrouporder >= 0 and a.menugroup <> '' ") +
           filter + QStringLiteral("order by a.pkgcode, a.menugroup, a.menugrouporder, a.formdescription ");
}
