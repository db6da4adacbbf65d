#pragma once
// The employee master without its widgets (TE_EmployeeForm's rules). Every employee is a ledger account:
// the E_EMPMAS row keeps the account row of ACMASTER with the same code, under a level-3 group of
// sub-group type "E" whose ALPHA_CODES picks the numbering (N numeric codes, Y a letter and a serial, M
// typed). With the employee go his fixed pay items (E_EMPPAY), photo (E_EMPPHOTO), documents (E_EMPDOCS)
// and work schedule (E_EMPWORK); the save writes all of them and the account row in one transaction.
// Main thread only; dmAccounts must exist.

#include "platform/data/Currency.h"
#include "platform/db/Database.h"
#include "shell/core/DataChain.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct TEmployeeGroup {
    QString code;  // L3_CODE, four characters
    QString name;
    QString mode;  // "N", "Y" or "M"
};

extern const QString NoEmployeeGroupMessage;  // "Employee type not defined in Chart of Accounts Level 3"
extern const QString FirstLetterMessage;      // "The first letter should be an alphabet !!"

class TE_EmployeeData {
public:
    TE_EmployeeData();
    TE_EmployeeData(const TE_EmployeeData &) = delete;
    TE_EmployeeData &operator=(const TE_EmployeeData &) = delete;

    // The employee list (all employees by name) is the record the screen edits.
    DataChain Employee, Account, Photo, Pay, Docs, Work;
    DataSet &cdsEmployee = Employee.cds;
    DataSet &cdsAccount = Account.cds;
    DataSet &cdsPhoto = Photo.cds;
    DataSet &cdsPay = Pay.cds;
    DataSet &cdsDocs = Docs.cds;
    DataSet &cdsWork = Work.cds;
    // Lookups.
    DataChain DeptL, PositionsL, CountryL, CashBankL, AccountsL, UsersL, SalesmanL, WorkSiteL, WorkLocationL,
        PayItemsL, DocKindsL;

    // ---- groups and codes
    QList<TEmployeeGroup> Groups;
    TEmployeeGroup Chosen;
    // The level-3 groups of the sub-group type; false when there is none.
    bool LoadEmployeeGroups(const QString &subGroupType = QStringLiteral("E"));
    void ChooseGroup(int index);
    // The next codes of the chosen group (numeric, or of a letter); raise when the range is full.
    QString GetNextEmployeeCode();
    QString GetNextEmployeeLetterCode(QChar letter);

    // ---- life of the record
    void Open();  // the list, the current employee's rows and every lookup
    void Close();
    // The rows of the current employee (after the list moved).
    void OpenDetails();
    // A new employee with its defaults, and empty detail rows; in mode "N" the code is set at once.
    void New();
    // Edit of the current employee; its account row is re-created under the chosen group when missing.
    void Edit();
    void Undo();
    // Checks, then writes the employee, photo, pay items, documents, work schedule and account row in one
    // transaction. A refused row rolls everything back ("Error: Unable to save"), the entry stays.
    void Save();
    // Deletes the current employee (pay items and photo go with him) at once; refused while payroll rows
    // name him.
    void Delete();
    bool Editing() const;
    bool Inserting() const;
    QString CurrentCode() const;

    // ---- the lists
    void AddPayItem();
    void AddDocument();
    void AddWorkRow();
    void SetPhoto(const QByteArray &bytes);

    // The sum of the pay items' amounts (the pay grid's footer).
    Currency PayTotal();

private:
    void initRules();
    void stampDetailCodes();
    void signDeductions();
    QString code() const;
};

// Reads the whole bytes of a picture file for the photo; empty when it cannot be read.
QByteArray ReadPhotoFile(const QString &path);
