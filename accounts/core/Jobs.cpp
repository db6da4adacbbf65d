/*
 * Keeps a job and its detail lists consistent while a screen edits them, and writes them out
 * together. The constructor wires the handlers for one of two kinds, and Open then loads the jobs,
 * the lookups and that kind's details, which follow the current job through JOB_NO. Changing a
 * detail row puts the job into edit and, for some lists, carries a sum up to it. Save posts the
 * details before the job, because those sums land in the job row, and with automatic numbers
 * renumbers the rows in the saving transaction. The free functions work in a transaction that the
 * caller opens and commits.
 */
#include "accounts/core/Jobs.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "accounts/core/CodeLists.h"

#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"
#include "shell/core/RowSave.h"
#include "shell/core/SessionState.h"
#include "shell/core/TextUtils.h"

using namespace acrules;

const QString JobMaxNoMessage = QStringLiteral("Max. Job No allowed is 999999, reset Job No");
const QString JobInUseMessage = QStringLiteral("Cannot Delete! \rAlready some transaction exists.");
const QString JobFindQuery = QStringLiteral(
    "select job_no,deptcode,job_date,job_description,clientname,contcode from job_dept order by job_no");
// The inner join makes a job without budget rows return nothing, while the left joins keep a
// budget row whose customer, salesman or account is not found. A null amount counts as 0, so a
// budget of 500 with no actuals shows a variance of 500. Any status other than 'O', null included,
// reads as Closed.
const QString JobDetailsQuery = QStringLiteral(
    "select J.JOB_NO, J.JOB_DESCRIPTION, J.JOB_DATE, J.STARTDATE, J.COMPLETIONDATE, C.AC_NAME as CLIENT, "
    "S.SALESMAN_NAME, J.CONTRACTAMT, B.ACCODE, A.AC_NAME, B.BUDGETAMT, B.VARIANCEAMT, "
    "coalesce(B.BUDGETAMT, 0) - coalesce(B.VARIANCEAMT, 0) as VARIANCE, "
    "cast(case when J.STATUS = 'O' then 'Open' else 'Closed' end as varchar(6)) as STATUS_TEXT "
    "from JOB_BUDG B join JOB_DEPT J on J.JOB_NO = B.JOB_NO and J.DEPTCODE = :DEPT "
    "left join ACMASTER C on C.AC_CODE = J.CONTCODE left join SALESMAN S on S.SALESMAN_CODE = "
    "J.SALESMAN_CODE "
    "left join ACMASTER A on A.AC_CODE = B.ACCODE where B.JOB_NO = :JOB order by B.ACCODE, B.SERIALNO");

namespace {

const QString kJobs = QStringLiteral("select * from JOB_DEPT order by DEPTCODE, JOB_NO");
const QString kCustomers = QStringLiteral(
    "select A.AC_CODE, A.AC_NAME from ACMASTER A join ACLEVEL3 L on L.L3_CODE = A.PARENT_CODE "
    "where L.SUBGROUP_TYPE = 'R' order by A.AC_NAME");
// PL_BS sits on the top account level, so the query climbs from the account through its three
// parent levels. An account with a break in that chain is left out by the inner joins.
const QString kPlAccounts = QStringLiteral(
    "select A.AC_CODE, A.AC_NAME from ACMASTER A join ACLEVEL3 L3 on L3.L3_CODE = A.PARENT_CODE "
    "join ACLEVEL2 L2 on L2.L2_CODE = L3.PARENT_CODE join ACLEVE1 L1 on L1.L1_CODE = L2.PARENT_CODE "
    "where L1.PL_BS = 'P' order by A.AC_NAME");
// The series prefix is bound with its LIKE wildcards escaped; the longest number is the highest.
const QString kSeries = QStringLiteral(
    "select JOB_NO from JOB_DEPT where JOB_NO like :P escape '!' order by char_length(JOB_NO) desc, JOB_NO "
    "desc");
// Credits add and any other DR_CR value subtracts, after conversion at the voucher's rate; a null
// rate counts as 1. A credit of 100 at rate 2 and a debit of 50 without a rate give 200 - 50 =
// 150.
const QString kActuals = QStringLiteral(
    "select D.AC_CODE, sum(iif(D.DR_CR = 'C', 1, -1) * coalesce(D.FC_AMOUNT, 0) * coalesce(H.CONV_RATE, 1)) "
    "from TRANDET D join TRANHEAD H on H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO "
    "where H.TRAN_STATUS = 'A' and D.JOB_NO = :J group by D.AC_CODE order by D.AC_CODE");

}  // namespace

QString NextDepartmentJobNo(DbTransaction &tr, const QString &deptCode, bool claim) {
    DbStatement st(tr, QStringLiteral("select PREFIX, JOB_NO, SUFFIX from DEPT where DEPTCODE = :D"));
    st.setParam(QStringLiteral("D"), deptCode);
    st.execute();
    if (!st.next())
        return {};
    // Null prefix and suffix become empty text and a null counter becomes 0, so a department that
    // has not numbered a job yet starts at 000001.
    const QString prefix = st.isNull(0) ? QString() : st.value(0).toString().trimmed();
    const qint64 counter = st.isNull(1) ? 0 : st.value(1).toLongLong();
    const QString suffix = st.isNull(2) ? QString() : st.value(2).toString().trimmed();
    st.close();
    // The limit keeps the number within its six digits: a counter of 999998 still gives 999999,
    // the next call is refused. The test stands before the update, so a refusal leaves the counter
    // as it was.
    if (counter + 1 > 999999) {
        Tell(JobMaxNoMessage, mtWarning);
        return {};
    }
    // The new counter is written in the caller's transaction and lasts only if that commits; a
    // rollback gives the number back.
    if (claim) {
        DbStatement up(tr, QStringLiteral("update DEPT set JOB_NO = :N where DEPTCODE = :D"));
        up.setParam(QStringLiteral("N"), counter + 1);
        up.setParam(QStringLiteral("D"), deptCode);
        up.execute();
    }
    return prefix + QString::number(counter + 1).rightJustified(6, QLatin1Char('0')) + suffix;
}

QString JobNoWithSeries(DbTransaction &tr, const QString &typed) {
    const QString text = typed.trimmed();
    // Text without the trailing dash goes back exactly as typed, blanks included, so a caller can
    // compare the result with its input to see whether anything changed.
    if (!text.endsWith(QLatin1Char('-')))
        return typed;
    DbStatement st(tr, kSeries);
    st.setParam(QStringLiteral("P"), LikePrefixPattern(text));
    st.execute();
    // This start value is also raised by one below, so the first number of series "Q-" is
    // "Q-0001".
    QString number = QStringLiteral("0000");
    if (st.next() && !st.isNull(0))
        number = st.value(0).toString().trimmed().mid(text.size());
    st.close();
    // Padding to the width found keeps the series' own format: "Q-0041" leads to "Q-0042". The
    // width is a minimum, so "Q-9999" leads to "Q-10000".
    if (!number.isEmpty() && IsAllDigits(number))
        number = QString::number(number.toLongLong() + 1).rightJustified(number.size(), QLatin1Char('0'));
    return text + number;
}

Currency JobPaymtAppAmount(DbTransaction &tr, const QString &jobNo) {
    return toCurrency(QueryFirstValue(tr,
                                      QStringLiteral("select sum(AMOUNT) from PAYMTAPP where JOB_NO = :J"),
                                      {{QStringLiteral("J"), jobNo}}));
}

// The sign of a line is not considered here, unlike in kActuals, and a line with a null amount or
// rate adds nothing, because SQL's sum skips null products.
Currency JobReceiptAmount(DbTransaction &tr, const QString &jobNo) {
    return toCurrency(QueryFirstValue(
        tr,
        QStringLiteral("select sum(D.FC_AMOUNT * H.CONV_RATE) from TRANDET D join TRANHEAD H on "
                       "H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO where H.TRAN_CODE = 3 "
                       "and H.TRAN_STATUS = 'A' and D.JOB_NO = :J"),
        {{QStringLiteral("J"), jobNo}}));
}

// Chains are built for both kinds, but only the details of the given kind get a master link and
// handlers, and Open loads only those. A new detail list therefore needs its attachDetail call
// here and its place in Open, Close and Save.
TJobData::TJobData(Kind kind)
    : JobDept(QStringLiteral("JobDept"), kJobs, UpdateMode::WhereKeyOnly),
      JobCC(QStringLiteral("JobCC"),
            QStringLiteral("select * from JOB_CCENTRE where JOB_NO = :JOB_NO order by SLNO"),
            UpdateMode::WhereKeyOnly),
      JobVar(QStringLiteral("JobVarC"),
             QStringLiteral("select * from JOB_VAR where JOB_NO = :JOB_NO order by SERIALNO"),
             UpdateMode::WhereKeyOnly),
      JobRetention(QStringLiteral("JobRetention"),
                   QStringLiteral("select * from JOB_RETENTION where JOB_NO = :JOB_NO order by SERIALNO"),
                   UpdateMode::WhereKeyOnly),
      JobBOQ(QStringLiteral("JobBOQ"),
             QStringLiteral("select * from JOB_BOQ where JOB_NO = :JOB_NO order by SLNO"),
             UpdateMode::WhereKeyOnly),
      JobTrans(QStringLiteral("JobTrans"),
               QStringLiteral("select * from JOB_TRANS where JOB_NO = :JOB_NO order by FIN_YR_CODE"),
               UpdateMode::WhereKeyOnly),
      JobBudget(QStringLiteral("JobBudget"),
                QStringLiteral("select * from JOB_BUDG where JOB_NO = :JOB_NO order by SERIALNO"),
                UpdateMode::WhereKeyOnly),
      CCentreL(QStringLiteral("CCentreL"),
               QStringLiteral("select CCKEY, CCCODE, CCDESC from CCENTRE order by CCCODE")),
      EngineerL(QStringLiteral("EngineerL"),
                QStringLiteral("select ENGKEY, ENGNAME from ENGINEER order by ENGNAME")),
      ConsultantL(QStringLiteral("ConsultantL"),
                  QStringLiteral("select CONSKEY, CONSNAME from CONSULTANT order by CONSNAME")),
      DeptL(QStringLiteral("DeptL"), DepartmentsByNameSql),
      CustomerL(QStringLiteral("CustomerL"), kCustomers),
      SalesmanL(QStringLiteral("SalesmanL"), SalesmenByNameSql),
      PlAccountsL(QStringLiteral("PlAccountsL"), kPlAccounts),
      AccountsL(QStringLiteral("AccountsL"),
                QStringLiteral("select AC_CODE, AC_NAME from ACMASTER order by AC_NAME")),
      FinYearL(QStringLiteral("FinYearL"),
               QStringLiteral(
                   "select FIN_YR_CODE, START_YEAR || ' - ' || END_YEAR as YEARTEXT from FINYEAR order by "
                   "FIN_YR_CODE")),
      kind_(kind) {
    DataSet &job = cdsJobDept;
    for (const char *name : {"DEPTCODE",         "JOB_NO",           "JOB_DATE",      "STARTDATE",
                             "COMPLETIONDATE",   "JOB_DESCRIPTION",  "CLIENTNAME",    "CONTCODE",
                             "OFFERNO",          "OFFERDATE",        "ENGKEY",        "CONSKEY",
                             "STATUS",           "CONTRACTAMT",      "ESTIMATEDAMT",  "CONTVARIANCETOTAL",
                             "ESTVARIANCETOTAL", "RETTOTAL",         "SALESMAN_CODE", "MATERIAL_COST",
                             "LABOUR_COST",      "OTHER_COST",       "DIRECT_COST",   "OVERHEAD_COST",
                             "AC_CODE",          "PERCENT_COMPLETED"})
        declare(job, name);
    if (kind == Kind::Costing) {
        declareCurrencyCalc(job, "revContAmt");
        declareCurrencyCalc(job, "revEstAmt");
        // The revised amounts are the original plus the total of the variations: a contract of
        // 1000 with variations of 200 shows 1200. They follow the totals that the JobVar handlers
        // write into the job.
        job.OnCalcFields = [](DataSet &ds) {
            F(ds, "revContAmt").SetValue((C(ds, "CONTRACTAMT") + C(ds, "CONTVARIANCETOTAL")).toDouble());
            F(ds, "revEstAmt").SetValue((C(ds, "ESTIMATEDAMT") + C(ds, "ESTVARIANCETOTAL")).toDouble());
        };
    } else {
        declareCurrencyCalc(job, "totalcost");
        declareCurrencyCalc(job, "profit");
        // Costs of 300, 200, 50, 0 and 100 give a total of 650, and a contract of 1000 then shows
        // a profit of 350.
        job.OnCalcFields = [](DataSet &ds) {
            Currency total;
            for (const char *n :
                 {"MATERIAL_COST", "LABOUR_COST", "OTHER_COST", "DIRECT_COST", "OVERHEAD_COST"})
                total = total + C(ds, n);
            F(ds, "totalcost").SetValue(total.toDouble());
            F(ds, "profit").SetValue((C(ds, "CONTRACTAMT") - total).toDouble());
        };
    }
    job.OnNewRecord = [](DataSet &ds) {
        F(ds, "STATUS").SetAsString(QStringLiteral("O"));
        F(ds, "JOB_DATE").SetValue(QDateTime(WorkingDate, QTime(0, 0)));
        for (const char *n :
             {"CONTRACTAMT", "ESTIMATEDAMT", "CONTVARIANCETOTAL", "ESTVARIANCETOTAL", "RETTOTAL"})
            F(ds, n).SetAsCurrency(0);
        F(ds, "PERCENT_COMPLETED").SetValue(0);
    };
    // The department chosen for a new job previews its number (automatic numbers); the job number typed
    // on the costing screen is refused when a voucher line carries it.
    F(job, "DEPTCODE").OnChange = [this](Field &) {
        // On the costing screen choosing another department replaces the number already there, as
        // it may belong to the former department; on the other screen a number already entered is
        // kept. Jobs that exist already are not renumbered.
        if (AutoJobNo && cdsJobDept.State() == DataSetState::Insert &&
            (kind_ == Kind::Costing || S(cdsJobDept, "JOB_NO").trimmed().isEmpty()))
            PreviewJobNo();
    };
    if (kind == Kind::Costing)
        F(job, "JOB_NO").OnValidate = [](Field &f) {
            // ValidateJobNo returning true means the number is in use, the reverse of what its
            // name suggests. Blank text skips the check, so the field can be emptied.
            if (!f.AsString().trimmed().isEmpty() && dmAccounts->ValidateJobNo(f.AsString()))
                throw EMvException(QStringLiteral("Cannot Edit! \rAlready some transaction exists."));
        };
    job.BeforeDelete = [](DataSet &ds) {
        if (dmAccounts->ValidateJobNo(S(ds, "JOB_NO")))
            throw EMvException(JobInUseMessage);
    };
    if (kind == Kind::Costing) {
        attachDetail(JobCC, "SLNO");
        // Mind the argument order, where the second pair is reversed: total, its source, then
        // second source, second total. CONTVARIANCETOTAL sums CONTVARIANCEAMT, and
        // ESTVARIANCETOTAL sums ESTVARIANCEAMT.
        attachDetail(JobVar, "SERIALNO", "CONTVARIANCETOTAL", "CONTVARIANCEAMT", "ESTVARIANCEAMT",
                     "ESTVARIANCETOTAL");
        attachDetail(JobRetention, "SERIALNO", "RETTOTAL", "RETAMT");
        attachDetail(JobBOQ, "SLNO");
        // Without a serial field a new yearly row receives just the job number from the handlers;
        // its year has to come from elsewhere.
        attachDetail(JobTrans, nullptr);
        declare(JobBOQ.cds, "ESTIMATEDCOST");
        declare(JobBOQ.cds, "ESTIMATEDQTY");
        declareCurrencyCalc(JobBOQ.cds, "totamt");
        JobBOQ.cds.OnCalcFields = [](DataSet &ds) {
            F(ds, "totamt")
                .SetValue(ds.FieldByName(QStringLiteral("ESTIMATEDQTY")).AsFloat() *
                          ds.FieldByName(QStringLiteral("ESTIMATEDCOST")).AsCurrency().toDouble());
        };
        for (const char *n : {"MATERIAL", "WAGES"}) declare(JobTrans.cds, n);
        declareCurrencyCalc(JobTrans.cds, "totexpenses");
        JobTrans.cds.OnCalcFields = [](DataSet &ds) {
            F(ds, "totexpenses").SetValue((C(ds, "MATERIAL") + C(ds, "WAGES")).toDouble());
        };
    } else {
        attachDetail(JobBudget, "SERIALNO");
        for (const char *n : {"BUDGETAMT", "VARIANCEAMT"}) declare(JobBudget.cds, n);
        declareCurrencyCalc(JobBudget.cds, "Variance");
        // VARIANCEAMT holds the actuals that RecalculateJobActuals writes, not a difference; a
        // budget of 1000 with actuals of 400 gives a Variance of 600.
        JobBudget.cds.OnCalcFields = [](DataSet &ds) {
            F(ds, "Variance").SetValue((C(ds, "BUDGETAMT") - C(ds, "VARIANCEAMT")).toDouble());
        };
    }
}

// Binds a detail list to the current job and installs the handlers shared by the lists. A null
// serialField turns numbering off, a null totalField turns summing off. The handlers hold
// references to this object and to the chain's dataset, so both must outlive them.
void TJobData::attachDetail(DataChain &chain, const char *serialField, const char *totalField,
                            const char *sumField, const char *sumField2, const char *total2) {
    DataSet &d = chain.cds;
    d.SetMasterSource(&JobDept.ds);
    d.SetMasterFields(QStringLiteral("JOB_NO"));
    d.SetPacketRecords(0);
    declare(d, "JOB_NO");
    const QString serial = serialField ? QLatin1String(serialField) : QString();
    if (serialField)
        declare(d, serialField);
    // The next serial number: 1 for the job's first row, else the last row's + 1.
    d.BeforeInsert = [this, &d, serial](DataSet &) {
        // The job goes into edit along with its detail, so that Save finds it changed too and the
        // job number can be copied from it.
        ensureEditing(cdsJobDept);
        if (serial.isEmpty())
            return;
        int next = 1;
        // The last row has to be read now, before the new row becomes the current one. The lists
        // are sorted by serial, so rows 1, 2 and 4 lead to 5; gaps are not refilled.
        if (!d.IsEmpty()) {
            d.Last();
            next = d.FieldByName(serial).AsInteger() + 1;
        }
        nextSerial_ = qint16(next);
    };
    d.OnNewRecord = [this, serial](DataSet &ds) {
        F(ds, "JOB_NO").SetAsString(S(cdsJobDept, "JOB_NO"));
        // BeforeInsert set this value for the same insert, which is why one variable can serve
        // several lists.
        if (!serial.isEmpty())
            ds.FieldByName(serial).SetValue(nextSerial_);
    };
    d.BeforeEdit = [this](DataSet &) { ensureEditing(cdsJobDept); };
    d.BeforeDelete = [this](DataSet &) { ensureEditing(cdsJobDept); };
    if (!totalField)
        return;
    const QString total = QLatin1String(totalField), sum = QLatin1String(sumField);
    const QString totalB = total2 ? QLatin1String(total2) : QString(),
                  sumB = sumField2 ? QLatin1String(sumField2) : QString();
    for (const char *n : {sumField, sumField2})
        if (n)
            declare(d, n);
    // The sum is taken afresh over the rows after a post or delete instead of being adjusted, so
    // changed and removed rows need no separate handling: deleting 50 from 100 and 50 writes 100.
    const auto totals = [this, &d, total, sum, totalB, sumB](DataSet &) {
        ensureEditing(cdsJobDept);
        cdsJobDept.FieldByName(total).SetAsCurrency(SumCurrency(d.FieldByName(sum)));
        if (!totalB.isEmpty())
            cdsJobDept.FieldByName(totalB).SetAsCurrency(SumCurrency(d.FieldByName(sumB)));
    };
    d.AfterPost = totals;
    d.AfterDelete = totals;
}

void TJobData::Open() {
    // The jobs come first because the details take their JOB_NO from the current job.
    JobDept.Reopen();
    for (DataChain *c : {&CCentreL, &EngineerL, &ConsultantL, &DeptL, &CustomerL, &SalesmanL, &PlAccountsL,
                         &AccountsL, &FinYearL})
        c->Reopen();
    for (DataChain *c : kind_ == Kind::Costing
                            ? QList<DataChain *>{&JobCC, &JobVar, &JobRetention, &JobBOQ, &JobTrans}
                            : QList<DataChain *>{&JobBudget})
        c->Reopen();
}

void TJobData::Close() {
    // Details close before the job they depend on. The lookup lists are left open.
    for (DataChain *c : {&JobCC, &JobVar, &JobRetention, &JobBOQ, &JobTrans, &JobBudget, &JobDept})
        c->cds.Close();
}

// Holds the details without the job: Save puts the job in front of them and Delete puts it behind.
QList<DataSet *> TJobData::CostingDetails() {
    return {&JobBOQ.cds, &JobRetention.cds, &JobVar.cds, &JobCC.cds, &JobTrans.cds};
}

QString TJobData::MissingCostingFields() {
    DataSet &j = cdsJobDept;
    QString text;
    // A field of blanks counts as empty. Messages are collected instead of stopping at the first,
    // so the user sees the gaps together.
    const auto need = [&](const char *field, const char *message) {
        if (S(j, field).trimmed().isEmpty())
            text += QLatin1String(message) + QLatin1Char('\n');
    };
    need("JOB_NO", "Job No cannot be empty.");
    need("JOB_DESCRIPTION", "Job Description cannot be empty.");
    need("DEPTCODE", "Department code cannot be empty.");
    need("CONTCODE", "Contract Account code cannot be empty.");
    return text;
}

QString TJobData::MissingDepartmentFields() {
    DataSet &j = cdsJobDept;
    QString text;
    if (S(j, "DEPTCODE").trimmed().isEmpty())
        text += QStringLiteral("Department Code cannot be empty.\n");
    if (S(j, "JOB_NO").trimmed().isEmpty())
        text += QStringLiteral("Job No cannot be empty.\n");
    return text;
}

void TJobData::PreviewJobNo() {
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    // Without a claim the counter stays put, so an abandoned new job uses up no number, and two
    // workstations can preview the same one. An unknown department or an exhausted counter empties
    // the field.
    const QString no = NextDepartmentJobNo(tr, S(cdsJobDept, "DEPTCODE"), false);
    tr.commit();
    F(cdsJobDept, "JOB_NO").SetAsString(no);
}

void TJobData::CompleteJobNoSeries() {
    // Completion is limited to a job being inserted; an existing job whose number ends in a dash
    // keeps it.
    if (cdsJobDept.State() != DataSetState::Insert)
        return;
    const QString typed = S(cdsJobDept, "JOB_NO");
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    const QString code = JobNoWithSeries(tr, typed);
    tr.commit();
    if (code != typed)
        F(cdsJobDept, "JOB_NO").SetAsString(code);
}

namespace {

void raiseUnsaved(const TRowSaveResult &r) {
    if (r.saved())
        return;
    // Rethrowing the stored exception keeps its original type for callers that tell errors apart;
    // other outcomes carry only a message.
    if (r.outcome == TRowSaveResult::Outcome::Failed && r.error)
        std::rethrow_exception(r.error);
    throw EMvException(QStringLiteral("Error: ") + r.message);
}

}  // namespace

void TJobData::Save() {
    DataSet &job = cdsJobDept;
    // Read before posting, since Post ends the Insert state and a new job could no longer be
    // recognised.
    const bool isNew = job.State() == DataSetState::Insert;
    // Done before the posts below so that fresh actuals go into the same save as the budget rows.
    if (kind_ == Kind::ByDepartment)
        RecalculateJobActuals();
    // Posting a detail can write totals into the job and put it into edit, so the job is posted
    // after the details; the other order would leave those totals unposted.
    for (DataSet *d : kind_ == Kind::Costing ? CostingDetails() : QList<DataSet *>{&JobBudget.cds})
        if (d->IsEditing())
            d->Post();
    if (job.IsEditing())
        job.Post();
    const QString dept = S(job, "DEPTCODE"), typed = S(job, "JOB_NO");
    const bool claim = AutoJobNo && isNew;
    QString claimed;
    TRowSave save;
    save.datasets = kind_ == Kind::Costing ? CostingDetails() : QList<DataSet *>{};
    // The job goes in front so that its row is written before the details that refer to it.
    save.datasets.prepend(&job);
    if (kind_ == Kind::ByDepartment)
        save.datasets.append(&JobBudget.cds);
    // The number claimed in the same transaction replaces the one the rows were written with.
    save.after = [&](DbTransaction &tr) {
        claimed.clear();
        if (!claim)
            return;
        // The preview may be out of date: if two workstations both previewed 000042, the first to
        // save takes 42 and the second is given 43.
        claimed = NextDepartmentJobNo(tr, dept, true);
        if (claimed.isEmpty())
            throw EMvException(QStringLiteral("Job No cannot be empty."));
        // The rows were written under the typed number, so each table that carries it is moved to
        // the claimed one. The list covers both kinds; tables without matching rows are
        // unaffected.
        for (const char *table :
             {"JOB_DEPT", "JOB_CCENTRE", "JOB_VAR", "JOB_RETENTION", "JOB_BOQ", "JOB_TRANS", "JOB_BUDG"}) {
            DbStatement st(
                tr,
                QStringLiteral("update %1 set JOB_NO = :NEW where JOB_NO = :OLD").arg(QLatin1String(table)) +
                    (QLatin1String(table) == QLatin1String("JOB_DEPT") ? QStringLiteral(" and DEPTCODE = :D")
                                                                       : QString()));
            st.setParam(QStringLiteral("NEW"), claimed);
            st.setParam(QStringLiteral("OLD"), typed);
            if (QLatin1String(table) == QLatin1String("JOB_DEPT"))
                st.setParam(QStringLiteral("D"), dept);
            st.execute();
        }
    };
    raiseUnsaved(SaveRows(AcctDataConnection(), save));
    // The rows in memory still carry the typed number, so the jobs are read again and the saved
    // one is looked up under its final number.
    JobDept.Reopen();
    job.Locate(QStringLiteral("DEPTCODE;JOB_NO"), QVariantList{dept, claimed.isEmpty() ? typed : claimed});
}

void TJobData::Undo() {
    for (DataSet *d : CostingDetails() + QList<DataSet *>{&JobBudget.cds, &cdsJobDept}) {
        // Only one kind's details are open, so closed datasets are passed over. An unfinished edit
        // is cancelled first, then the changes already posted are dropped.
        if (!d->Active())
            continue;
        if (d->IsEditing())
            d->Cancel();
        d->CancelUpdates();
    }
}

void TJobData::Delete() {
    DataSet &job = cdsJobDept;
    if (job.IsEmpty())
        return;
    const QString no = S(job, "JOB_NO");
    // The job's own BeforeDelete makes the same check, but it would fire after the details had
    // been emptied, so the refusal has to come here.
    if (dmAccounts->ValidateJobNo(no))
        throw EMvException(JobInUseMessage);
    QList<DataSet *> details = kind_ == Kind::Costing ? CostingDetails() : QList<DataSet *>{&JobBudget.cds};
    // Details go while their job is still current; once the job row is deleted they would follow
    // another job.
    for (DataSet *d : details)
        while (d->Active() && !d->IsEmpty()) d->Delete();
    job.Delete();
    TRowSave save;
    // The reverse of the order in Save: detail rows are removed before the job row they refer to.
    save.datasets = details;
    save.datasets.append(&job);
    const TRowSaveResult r = SaveRows(AcctDataConnection(), save);
    if (!r.saved()) {
        // The rows are already gone in memory, so they are restored before the error is raised.
        Undo();
        if (r.outcome == TRowSaveResult::Outcome::Failed && r.error)
            std::rethrow_exception(r.error);
        throw EMvException(QStringLiteral("Error: ") + r.message);
    }
    for (DataSet *d : details) d->CommitUpdates();
}

void TJobData::RecalculateJobActuals() {
    DataSet &b = JobBudget.cds;
    const QString no = S(cdsJobDept, "JOB_NO");
    if (no.trimmed().isEmpty() || !b.Active())
        return;
    QList<QVariantList> rows;
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kActuals);
        st.setParam(QStringLiteral("J"), no);
        st.execute();
        // The totals are fetched in full and the transaction is ended before any budget row is
        // touched, so it is not held open while the handlers run.
        rows = st.fetchAll();
        tr.commit();
    }
    for (const QVariantList &r : rows) {
        if (b.Locate(QStringLiteral("ACCODE"), r.value(0)))
            b.Edit();
        else {
            // Append goes through the attachDetail handlers, which supply the job number and the
            // next serial; with rows 1 and 2 present, a newly found account becomes row 3.
            b.Append();
            F(b, "ACCODE").SetValue(r.value(0));
        }
        F(b, "VARIANCEAMT").SetAsCurrency(Currency::fromDouble(r.value(1).toDouble()));
        b.Post();
    }
}

void TJobData::ApplyBudget() {
    // Only budget rows are written below, so a job still being edited, perhaps not stored yet, has
    // to be saved first.
    if (cdsJobDept.IsEditing())
        throw EMvException(QStringLiteral("Save the job first."));
    RecalculateJobActuals();
    DataSet &b = JobBudget.cds;
    if (b.IsEditing())
        b.Post();
    TRowSave save;
    save.datasets = {&b};
    raiseUnsaved(SaveRows(AcctDataConnection(), save));
}

void TJobData::FillPaymtAppAmount() {
    DataSet &t = JobTrans.cds;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    // The total covers the whole job, not the year of the row it is put into. It stays in memory
    // until Save.
    const Currency amount = JobPaymtAppAmount(tr, S(cdsJobDept, "JOB_NO"));
    tr.commit();
    t.Edit();
    F(t, "PAYAPPAMT").SetAsCurrency(amount);
    t.Post();
}

void TJobData::FillReceivedAmount() {
    DataSet &t = JobTrans.cds;
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    const Currency amount = JobReceiptAmount(tr, S(cdsJobDept, "JOB_NO"));
    tr.commit();
    // Editing the yearly row also puts the job into edit through the BeforeEdit handler, so the
    // new figure is pending on both.
    t.Edit();
    F(t, "RECVDAMT").SetAsCurrency(amount);
    t.Post();
}
