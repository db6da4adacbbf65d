/*
 * Keeps the employee master together with the rows that hang on its code: ledger account, photo,
 * pay items, documents and work rows. Moving to another employee reopens these details by code,
 * except while the employee row is being edited. New or Edit starts an entry, details are then
 * changed in memory, and Save brings them in line with the employee's final code before writing
 * all six datasets together. The chosen account group supplies the parent of a new ledger account,
 * so it has to be right before Save.
 */
#include "E_Employee.h"

#include "E_Common.h"
#include "E_Masters.h"
#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AccountCodes.h"
#include "accounts/core/AccountsModule.h"
#include "accounts/core/CodeLists.h"
#include "platform/data/Field.h"
#include "shell/core/Errors.h"
#include "shell/core/NumberFormats.h"

#include <QFile>

const QString NoEmployeeGroupMessage =
    QStringLiteral("Employee type not defined in Chart of Accounts Level 3");
const QString FirstLetterMessage = QStringLiteral("The first letter should be an alphabet !!");

namespace {

const QString kEmployee = QStringLiteral("select * from E_EMPMAS order by EMPNAME");
const QString kAccount = QStringLiteral("select * from ACMASTER where AC_CODE = :AC_CODE");
const QString kPhoto = QStringLiteral("select * from E_EMPPHOTO where AC_CODE = :AC_CODE");
const QString kPay = QStringLiteral("select * from E_EMPPAY where AC_CODE = :AC_CODE");
const QString kDocs = QStringLiteral("select * from E_EMPDOCS where AC_CODE = :AC_CODE order by SERIAL_NO");
const QString kWork = QStringLiteral("select * from E_EMPWORK where AC_CODE = :AC_CODE order by SLNO");
const QString kPositionsL =
    QStringLiteral("select POSITIONID, POSITIONDESC from E_POSITIONS order by POSITIONDESC");
const QString kUsersL = QStringLiteral("select USERID, USERNAME from USERS order by USERNAME");
const QString kPayItemsL = QStringLiteral(
    "select PAYMENTID, PAYMENTDESC, PAYMENTCODE, AC_CODE, PAYTYPE from E_PAYMENTS where PAYTYPE in ('1', "
    "'2') "
    "order by DISPLAY_ORDER, PAYMENTID");
const QString kDocKindsL = QStringLiteral("select DOC_CODE, DOC_NAME from E_DOCUMENTS order by DOC_NAME");
const QString kGroups = QStringLiteral(
    "select L3_CODE, L3_NAME, ALPHA_CODES from ACLEVEL3 where SUBGROUP_TYPE = :T order by L3_CODE");
// The left join keeps an account whose parent is not found in ACLEVEL3, with a NULL subgroup. The
// last column counts the employees that already use the code.
const QString kAccountOwner = QStringLiteral(
    "select m.AC_NAME, l3.SUBGROUP_TYPE, (select count(*) from E_EMPMAS e where e.AC_CODE = m.AC_CODE) "
    "from ACMASTER m left join ACLEVEL3 l3 on l3.L3_CODE = m.PARENT_CODE where m.AC_CODE = :A");
const QString kEmployeeExists = QStringLiteral("select count(*) from E_EMPMAS where AC_CODE = :A");
// RDB$DATABASE has a single row in Firebird, so the query returns one number: the sum of the
// code's rows in four payroll tables.
const QString kPayrollRows = QStringLiteral(
    "select (select count(*) from E_PAYDET where AC_CODE = :A) + (select count(*) from E_PAYTRANS where "
    "AC_CODE = :A) + (select count(*) from E_LOANHDR where EMP_AC_CODE = :A) + (select count(*) from "
    "E_PAYSLIP where AC_CODE = :A) from RDB$DATABASE");

// Takes the highest number plus one, not the row count: rows 1, 2 and 4 give 5, and an empty list
// gives 1. Records are counted from 1.
int nextNumber(DataSet &ds, const char *field) {
    int top = 0;
    const Field &f = F(ds, field);
    for (int i = 1; i <= ds.RecordCount(); ++i) top = std::max(top, ds.ValueAt(i, f).toInt());
    return top + 1;
}

// Closing first drops whatever the dataset still held and lets the new code take effect at the
// opening.
void openWithCode(DataSet &ds, const QString &code) {
    ds.Close();
    ds.SetParam(QStringLiteral("AC_CODE"), code);
    ds.Open();
}

}  // namespace

// A file that cannot be opened gives an empty array, just as an empty file does, so the caller
// cannot tell the two apart.
QByteArray ReadPhotoFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The six chains given an update mode are the ones Save writes, and the rest are look-up lists.
// Nothing is opened here; Open does that.
TE_EmployeeData::TE_EmployeeData()
    : Employee(QStringLiteral("Employee"), kEmployee, UpdateMode::WhereKeyOnly),
      Account(QStringLiteral("EmpAccount"), kAccount, UpdateMode::WhereKeyOnly),
      Photo(QStringLiteral("EmpPhoto"), kPhoto, UpdateMode::WhereKeyOnly),
      Pay(QStringLiteral("EmpPay"), kPay, UpdateMode::WhereKeyOnly),
      Docs(QStringLiteral("EmpDocs"), kDocs, UpdateMode::WhereKeyOnly),
      Work(QStringLiteral("EmpWork"), kWork, UpdateMode::WhereKeyOnly),
      DeptL(QStringLiteral("EmpDeptL"), DepartmentsByCodeSql),
      PositionsL(QStringLiteral("EmpPositionsL"), kPositionsL),
      CountryL(QStringLiteral("EmpCountryL"), CountriesByNameSql),
      CashBankL(QStringLiteral("EmpCashBankL"), CashBankAccountsSql),
      AccountsL(QStringLiteral("EmpAccountsL"), AccountsByCodeSql),
      UsersL(QStringLiteral("EmpUsersL"), kUsersL),
      SalesmanL(QStringLiteral("EmpSalesmanL"), SalesmenByNameSql),
      WorkSiteL(QStringLiteral("EmpWorkSiteL"), WorkSitesByNameSql),
      WorkLocationL(QStringLiteral("EmpWorkLocationL"), WorkLocationsByNameSql),
      PayItemsL(QStringLiteral("EmpPayItemsL"), kPayItemsL),
      DocKindsL(QStringLiteral("EmpDocKindsL"), kDocKindsL) {
    initRules();
}

void TE_EmployeeData::initRules() {
    cdsEmployee.AddLookupField(QStringLiteral("DEPTNAME"), FieldType::String, 50, &DeptL.cds,
                               QStringLiteral("DEPTCODE"), QStringLiteral("DEPTCODE"),
                               QStringLiteral("DEPTNAME"));
    cdsEmployee.OnNewRecord = [this](DataSet &ds) {
        F(ds, "ISACTIVE").SetAsInteger(1);
        F(ds, "SALUTATION").SetAsString(QStringLiteral("Mr."));
        F(ds, "GENDER").SetAsString(QStringLiteral("M"));
        F(ds, "PRINT_PAYSLIP").SetAsInteger(1);
        const QDate today = QDate::currentDate();
        // A start on the first of the month also puts the employee in that month's list of
        // additions and deductions, which takes those with DOJ on or before its first day. Entered
        // on 17 March 2026, the default is 1 March.
        F(ds, "DOJ").SetAsDate(QDate(today.year(), today.month(), 1));
        // The first cash or bank account by code is proposed. Without one the field stays unset,
        // and Save refuses the entry until it is filled.
        if (CashBankL.cds.Active() && !CashBankL.cds.IsEmpty())
            F(ds, "PAC_CODE").SetValue(CashBankL.cds.ValueAt(1, F(CashBankL.cds, "AC_CODE")));
        F(ds, "HAS_TIMESHEET").SetAsInteger(0);
        F(ds, "OT_PERCENT").SetAsFloat(1.25);
    };
    cdsEmployee.AfterScroll = [this](DataSet &ds) {
        // Reopening the details in the middle of an entry would throw away the rows typed for it.
        if (!ds.IsEditing())
            OpenDetails();
    };
    // The code may still be empty or provisional when a detail row is added to a new employee.
    // stampDetailCodes puts the final one in during Save.
    cdsPay.OnNewRecord = [this](DataSet &ds) { F(ds, "AC_CODE").SetAsString(code()); };
    cdsDocs.OnNewRecord = [this](DataSet &ds) {
        F(ds, "AC_CODE").SetAsString(code());
        F(ds, "ISACTIVE").SetAsInteger(1);
    };
    cdsWork.OnNewRecord = [this](DataSet &ds) {
        F(ds, "AC_CODE").SetAsString(code());
        F(ds, "WORKTIME").SetValue(QTime(0, 0));
    };
    cdsPhoto.OnNewRecord = [this](DataSet &ds) { F(ds, "AC_CODE").SetAsString(code()); };
    cdsAccount.OnNewRecord = [this](DataSet &ds) {
        // Read when the account row is appended, that is during Save, so the group chosen last is
        // the one used.
        F(ds, "PARENT_CODE").SetAsString(Chosen.code);
        F(ds, "ACTIVEACC").SetAsInteger(1);
        F(ds, "BILL_ALLOCATION").SetAsString(QStringLiteral("N"));
    };
    // The exception is raised before the row is removed, so an employee with payroll rows stays in
    // the dataset.
    cdsEmployee.BeforeDelete = [this](DataSet &ds) {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kPayrollRows);
        st.setParam(QStringLiteral("A"), F(ds, "AC_CODE").AsString());
        st.execute();
        if (st.next() && st.value(0).toLongLong() > 0)
            throw InitError(InUseDeleteMessage);
    };
}

// Gives the code trimmed and in capitals, so the queries and comparisons in this class use one
// form. It is empty when the dataset is closed or has no row. The const_cast is there because F
// takes a dataset that is not const.
QString TE_EmployeeData::code() const {
    DataSet &ds = const_cast<DataSet &>(cdsEmployee);
    return ds.Active() && !ds.IsEmpty() ? F(ds, "AC_CODE").AsString().trimmed().toUpper() : QString();
}

QString TE_EmployeeData::CurrentCode() const {
    return code();
}

bool TE_EmployeeData::Editing() const {
    return cdsEmployee.IsEditing();
}

bool TE_EmployeeData::Inserting() const {
    return cdsEmployee.State() == DataSetState::Insert;
}

bool TE_EmployeeData::LoadEmployeeGroups(const QString &subGroupType) {
    Groups.clear();
    DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
    DbStatement st(tr, kGroups);
    st.setParam(QStringLiteral("T"), subGroupType);
    st.execute();
    while (st.next())
        Groups << TEmployeeGroup{st.value(0).toString().trimmed(), st.value(1).toString(),
                                 st.value(2).toString().trimmed().left(1).toUpper()};
    // Without groups the result is false and Chosen keeps its earlier value. Otherwise the first
    // group by code becomes the default.
    if (Groups.isEmpty())
        return false;
    ChooseGroup(0);
    return true;
}

void TE_EmployeeData::ChooseGroup(int index) {
    // An index outside the list, such as -1 from an empty selection, leaves the present choice
    // standing.
    if (index >= 0 && index < Groups.size())
        Chosen = Groups[index];
}

QString TE_EmployeeData::GetNextEmployeeCode() {
    // The next code is worked out from the ledger accounts under the group and not from the
    // employee table, so accounts without an employee are taken into account too.
    return NextNumericAccountCode(
        Chosen.code, AccountsModule().CodesStartingWith(QStringLiteral("ACMASTER"), Chosen.code));
}

// The letter becomes part of the prefix searched: group "1205" with letter "K" looks at the codes
// that start with "1205K".
QString TE_EmployeeData::GetNextEmployeeLetterCode(QChar letter) {
    return NextLetterAccountCode(
        Chosen.code, letter,
        AccountsModule().CodesStartingWith(QStringLiteral("ACMASTER"), Chosen.code + letter));
}

// The lists are refreshed before the employees because the employee rows and the pay item handler
// look values up in them.
void TE_EmployeeData::Open() {
    for (DataChain *c : {&DeptL, &PositionsL, &CountryL, &CashBankL, &AccountsL, &UsersL, &SalesmanL,
                         &WorkSiteL, &WorkLocationL, &PayItemsL, &DocKindsL})
        c->Reopen();
    Employee.Reopen();
    OpenDetails();
}

void TE_EmployeeData::Close() {
    for (DataChain *c :
         {&Employee, &Account, &Photo, &Pay, &Docs, &Work, &DeptL, &PositionsL, &CountryL, &CashBankL,
          &AccountsL, &UsersL, &SalesmanL, &WorkSiteL, &WorkLocationL, &PayItemsL, &DocKindsL})
        c->cds.Close();
}

// Loads the details of the current employee and drops unsaved changes in them, so call it when
// nothing typed has to survive. The amount format and the pay item handler are set after the
// opening, on the field of the open dataset.
void TE_EmployeeData::OpenDetails() {
    const QString c = code();
    for (DataSet *ds : {&cdsAccount, &cdsPhoto, &cdsPay, &cdsDocs, &cdsWork}) openWithCode(*ds, c);
    QString format;
    GetAmountFormat(true, format);
    F(cdsPay, "AMOUNT").SetDisplayFormat(format);
    // Choosing a pay item charges it to the item's own account.
    F(cdsPay, "PAYMENTID").OnChange = [this](Field &f) {
        const QVariant account =
            PayItemsL.cds.Lookup(QStringLiteral("PAYMENTID"), f.Value(), QStringLiteral("AC_CODE"));
        // An item without an account leaves the row's SALARY_AC_CODE as it was.
        if (account.isValid() && !account.isNull())
            F(cdsPay, "SALARY_AC_CODE").SetValue(account);
    };
}

void TE_EmployeeData::New() {
    cdsEmployee.Append();
    // Opened with an empty code, so that the rows of the employee shown before are not carried
    // into the new one.
    for (DataSet *ds : {&cdsAccount, &cdsPhoto, &cdsPay, &cdsDocs, &cdsWork}) openWithCode(*ds, QString());
    // Other modes leave the code blank here, and Save does not accept a blank one.
    if (Chosen.mode == QLatin1String("N"))
        F(cdsEmployee, "AC_CODE").SetAsString(GetNextEmployeeCode());
}

void TE_EmployeeData::Edit() {
    if (!cdsEmployee.Active() || cdsEmployee.IsEmpty())
        return;
    cdsEmployee.Edit();
    // A missing account row is made again under the group of the code.
    const QString group = code().left(4);
    for (const TEmployeeGroup &g : Groups)
        if (g.code == group)
            Chosen = g;
    // A group missing from the loaded list still supplies the parent code for the account.
    if (Chosen.code != group)
        Chosen.code = group;
}

void TE_EmployeeData::Undo() {
    // The employee row goes back first, so that the OpenDetails at the end reads the code of the
    // row that is current after the cancel.
    if (cdsEmployee.IsEditing())
        cdsEmployee.Cancel();
    for (DataSet *ds : {&cdsPay, &cdsDocs, &cdsWork, &cdsPhoto, &cdsAccount}) {
        if (!ds->Active())
            continue;
        if (ds->IsEditing())
            ds->Cancel();
        ds->CancelUpdates();
    }
    OpenDetails();
}

// Gives the detail rows the code under which the employee is being saved, which may have been
// typed after they were added. The account is not among them, since Save opens it by that code
// itself.
void TE_EmployeeData::stampDetailCodes() {
    const QString c = code();
    for (DataSet *ds : {&cdsPay, &cdsDocs, &cdsWork, &cdsPhoto}) {
        if (!ds->Active())
            continue;
        // A row still being edited is posted before the loop moves through the records.
        if (ds->IsEditing())
            ds->Post();
        for (int i = 1; i <= ds->RecordCount(); ++i) {
            ds->SetRecNo(i);
            // Rows that already have the code are not put into edit, so they do not become changes
            // to be written.
            if (F(*ds, "AC_CODE").AsString() != c) {
                ds->Edit();
                F(*ds, "AC_CODE").SetAsString(c);
                ds->Post();
            }
        }
    }
}

// Runs after stampDetailCodes, which has posted any pay row still being edited.
void TE_EmployeeData::signDeductions() {
    if (!cdsPay.Active())
        return;
    // A fixed deduction is kept negative, as the pay run, the payslip and the grid's total add it; typed
    // as a positive figure it would be paid instead of taken off.
    for (int i = 1; i <= cdsPay.RecordCount(); ++i) {
        cdsPay.SetRecNo(i);
        const QVariant type = PayItemsL.cds.Lookup(QStringLiteral("PAYMENTID"),
                                                   F(cdsPay, "PAYMENTID").Value(), QStringLiteral("PAYTYPE"));
        const double amount = F(cdsPay, "AMOUNT").AsFloat();
        // A deduction typed as 50 becomes -50, while -50 and 0 stay as they are, so saving again
        // does not turn the sign back.
        if (type.toString() == QLatin1String("2") && amount > 0) {
            cdsPay.Edit();
            F(cdsPay, "AMOUNT").SetAsFloat(-amount);
            cdsPay.Post();
        }
    }
}

// The required fields are checked before anything is posted, so a refusal leaves the entry open.
// The rest follows a fixed order: the employee is posted under the final code, the account is made
// or updated from it, the details are corrected, and all of it is written in one go.
void TE_EmployeeData::Save() {
    if (!cdsEmployee.IsEditing())
        return;
    const QString c = code();
    if (c.isEmpty())
        throw InitError(QStringLiteral("Employee A/c code cannot be empty."));
    if (F(cdsEmployee, "EMPNAME").AsString().trimmed().isEmpty())
        throw InitError(QStringLiteral("Employee Name cannot be empty."));
    if (F(cdsEmployee, "PAC_CODE").AsString().trimmed().isEmpty())
        throw InitError(QStringLiteral("Bank / Cash Payment Account cannot be empty."));
    if (Inserting()) {
        // A typed code may not take over an account that is not an employee's.
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kAccountOwner);
        st.setParam(QStringLiteral("A"), c);
        st.execute();
        // Refuses a code whose account has a subgroup other than "E", a NULL one included, or
        // already has an employee. An "E" account without an employee may be taken, and its row is
        // then updated further down.
        if (st.next() && (st.value(1).toString() != QLatin1String("E") || st.value(2).toLongLong() > 0))
            throw InitError(
                QStringLiteral("The code %1 is already in use by %2.").arg(c, st.value(0).toString()));
    }
    // The trimmed and capitalised code is stored back, so the employee row agrees with the code
    // given to the account and the details.
    F(cdsEmployee, "AC_CODE").SetAsString(c);
    F(cdsEmployee, "EMPNAME").SetAsString(F(cdsEmployee, "EMPNAME").AsString().trimmed().toUpper());
    if (!F(cdsEmployee, "EMAIL").IsNull())
        F(cdsEmployee, "EMAIL").SetAsString(F(cdsEmployee, "EMAIL").AsString().trimmed().toLower());
    cdsEmployee.Post();

    // During a new entry the account dataset was opened without a code, so it is read again under
    // the final one to see whether the account exists.
    openWithCode(cdsAccount, c);
    if (cdsAccount.IsEmpty()) {
        cdsAccount.Append();
        F(cdsAccount, "AC_CODE").SetAsString(c);
    } else {
        cdsAccount.Edit();
    }
    // The ledger account takes its name from the employee at every save, so a name changed in the
    // account alone is overwritten here.
    F(cdsAccount, "AC_NAME").SetAsString(F(cdsEmployee, "EMPNAME").AsString());
    F(cdsAccount, "PREFIX").SetValue(F(cdsEmployee, "SALUTATION").Value());
    cdsAccount.Post();
    stampDetailCodes();
    signDeductions();
    if (cdsDocs.Active())
        for (int i = 1; i <= cdsDocs.RecordCount(); ++i) {
            cdsDocs.SetRecNo(i);
            const QString no = F(cdsDocs, "DOC_NO").AsString();
            // Only numbers that contain small letters are edited: "ab12" becomes "AB12", and
            // "AB12" is left alone.
            if (no != no.toUpper()) {
                cdsDocs.Edit();
                F(cdsDocs, "DOC_NO").SetAsString(no.toUpper());
                cdsDocs.Post();
            }
        }
    try {
        WriteTogether({&cdsEmployee, &cdsPhoto, &cdsPay, &cdsDocs, &cdsWork, &cdsAccount},
                      UnableToSaveMessage);
    } catch (...) {
        // The entry stays as typed: back in editing for the user to correct it and save again.
        if (!cdsEmployee.IsEditing())
            cdsEmployee.Edit();
        throw;
    }
    Employee.Reopen();
    // The reopening loses the current row, and a changed name may also have moved the employee in
    // the list ordered by name. The row is found again by code before its details are loaded.
    cdsEmployee.Locate(QStringLiteral("AC_CODE"), c);
    OpenDetails();
    // The shared account list is read again so that it includes a new or renamed account.
    AccountsModule().AcmasterL.Reopen();
}

void TE_EmployeeData::Delete() {
    if (!cdsEmployee.Active() || cdsEmployee.IsEmpty())
        return;
    cdsEmployee.Delete();
    // This method itself writes the employee dataset alone. The details are then loaded for
    // whichever employee is current after the deletion.
    PostAndWrite(cdsEmployee);
    OpenDetails();
}

void TE_EmployeeData::AddPayItem() {
    cdsPay.Append();
}

void TE_EmployeeData::AddDocument() {
    // The number is taken before the append, so the scan sees just the rows already there. The
    // employee code comes from the new-row handler.
    const int serial = nextNumber(cdsDocs, "SERIAL_NO");
    cdsDocs.Append();
    F(cdsDocs, "SERIAL_NO").SetAsInteger(serial);
}

void TE_EmployeeData::AddWorkRow() {
    // Numbered as documents are, among the work rows loaded for this employee.
    const int slno = nextNumber(cdsWork, "SLNO");
    cdsWork.Append();
    F(cdsWork, "SLNO").SetAsInteger(slno);
}

// Replaces the photo row if there is one, otherwise adds it, so repeated calls do not pile up
// rows. The picture is posted to the dataset here and reaches the database with Save.
void TE_EmployeeData::SetPhoto(const QByteArray &bytes) {
    if (!cdsPhoto.Active())
        openWithCode(cdsPhoto, code());
    if (cdsPhoto.IsEmpty())
        cdsPhoto.Append();
    else
        cdsPhoto.Edit();
    F(cdsPhoto, "EMPIMAGE").SetValue(bytes);
    cdsPhoto.Post();
}

// A closed pay list gives zero. Deductions lower the total through their negative amounts: 1000
// and -50 give 950.
Currency TE_EmployeeData::PayTotal() {
    Currency total;
    if (!cdsPay.Active())
        return total;
    const Field &amount = F(cdsPay, "AMOUNT");
    // AMOUNT is a DOUBLE PRECISION column: each value is taken at four decimals before it is added.
    for (int i = 1; i <= cdsPay.RecordCount(); ++i)
        total += Currency::fromDouble(cdsPay.ValueAt(i, amount).toDouble());
    return total;
}
