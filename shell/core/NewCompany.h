#pragma once
// The creation of a new company, without windows. TNewCompanyData holds what the new-company wizard fills
// (the company record and its first financial year, checked by their field rules), the company list, and
// the creation's steps: the company database from the carried scripts run by the isql tool, the document
// database, and in one transaction the COMPANY row, the voucher counters, the financial year with its
// periods, and the administrator groups and users; the company list gains the company only after that
// commit. A failed creation removes both half-made databases. No password goes into a file or a command
// line. Main thread only, apart from RunCreationScripts, which any thread may run.

#include "platform/db/Database.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"

#include <QStringList>

#include <functional>

// The scripts an edition runs, in order: AC, IV, AC_DEFAULTS, IV_DEFAULTS as the edition has them.
QStringList CompanyScriptNames(const QString &edition);

// One period of a new financial year.
struct NewPeriod {
    int period = 0;
    QDate startDate, endDate;
};
// Monthly periods from the first day of the start month to the last day of the end month: the whole
// number of average months (30.4375 days) between them, plus one.
QList<NewPeriod> GeneratePeriodDates(int startMonth, int startYear, int endMonth, int endYear);

// Package codes of an edition for the administrator groups: the package and aPkg.
void EditionPackages(const QString &edition, QString &package, QString &aPkg, bool &withInventory);

// Removes a database and, for a local file, whatever is left of it. Never raises.
void RemoveDatabase(const DbConnectParams &params);

// The progress log's line for a script that ran ("Accounts tables created" for "AC" ...).
QString ScriptDoneText(const QString &script);

// Creates the database of params (without forced writes) and runs the script files on it with the isql
// tool, in order, reporting after each script its share of the progress bar and its ScriptDoneText ("" after
// a failure); then switches forced writes on. Deletes the files. False with the failing script, its line
// and the tool's message in error. Touches no dataset or global: any thread.
bool RunCreationScripts(const QStringList &files, const QStringList &names, const DbConnectParams &params,
                        const std::function<void(int percent, const QString &line)> &progress,
                        QString &error);

class TNewCompanyData {
public:
    TNewCompanyData();

    // Fresh records for the edition with the region's currency and address defaults, and the company
    // list loaded.
    void NewRecords(const QString &edition, const TRegion &region);

    // Field rules of the records. The company code must be new to the list and to the database folder;
    // it sets strNewDB.
    void cdsCompanyRecCOMPANY_CODEValidate(Field &);
    void cdsFinYrRecFIN_YR_CODEValidate(Field &);
    void cdsFinYrRecSTART_MONTHValidate(Field &);
    void cdsFinYrRecSTART_YEARValidate(Field &);
    void cdsFinYrRecEND_YEARValidate(Field &);
    // Rules of the target COMPANY row.
    void cdsCompanyBeforePost(DataSet &);
    void cdsCompanyAfterPost(DataSet &);

    // The new database's parameters and its document database's file (DB_ of the name turned to DOC_).
    DbConnectParams newDbParams() const;
    QString docDbPath() const;

    // Writes the scripts of the names, as scriptText gives them, to files base_<name>.txt; raises (and
    // leaves none behind) on failure.
    QStringList WriteScriptFiles(const QStringList &names, const QString &base,
                                 const std::function<QString(const QString &)> &scriptText) const;
    // After the scripts: the document database, then the rows in one transaction and the company list.
    // Raises on failure; Log receives the steps.
    void CreateCompanyDocumentsDatabase();
    void SaveNewCompany(const QString &edition, const QString &adminUser, const QString &adminPassword);
    // Closes the datasets and the connection and removes what a failed creation made.
    void DiscardCreation();

    std::function<void(const QString &line)> Log;

    QString aPkg;
    QString strNewDB;
    QString WinFilePath;

    DataSet cdsCompanyRec{QStringLiteral("cdsCompanyRec")};
    DataSet cdsFinYrRec{QStringLiteral("cdsFinYrRec")};
    DataSet cdsCompLib{QStringLiteral("cdsCompLib")};
    DataChain Company, FinYear, Periods, GroupMas, GroupDet, Users, TranNo, TranCtrl;

private:
    void CopyCompanyAndFinYear();
    void GeneratePeriods();
    void CreateAdminUsersAndGroups(const QString &edition, const QString &adminUser,
                                   const QString &adminPassword);
    void log(const QString &line) const;
    bool docCreated_ = false;
};
