#pragma once
// The payroll masters and settings without their widgets: positions, pay items, work locations, work
// sites with the jobs assigned to them, leave kinds, employee document kinds, and the one-row payroll
// settings with the week's working days and the holiday calendar. Each master keeps its rows in a
// dataset chain; its Save checks the row, posts it and writes it at once (refused rows stay pending with
// the database's message), its delete is checked and written at once. New rows take their keys from the
// masters' generators. Main thread only.

#include "platform/db/Database.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QString>

class TE_MastersData {
public:
    TE_MastersData();
    TE_MastersData(const TE_MastersData &) = delete;
    TE_MastersData &operator=(const TE_MastersData &) = delete;

    // ---- positions (E_POSITIONS)
    DataChain Positions;
    DataSet &cdsPositions = Positions.cds;
    void SavePosition();

    // ---- pay items (E_PAYMENTS), by DISPLAY_ORDER
    DataChain Payments;
    DataSet &cdsPayments = Payments.cds;
    // The accounts a pay item may post to: profit-and-loss accounts of debit nature and every
    // balance-sheet account, by name.
    DataChain PaymentAccounts;
    void SavePayment();
    // Exchanges the current item's place with the one before (-1) or after (+1) and writes both at once;
    // nothing happens at either end or on an empty list.
    void MovePayment(int direction);

    // ---- work locations and work sites (direct connection)
    DataChain WorkLocations, WorkSites, SiteLocationsL, SiteJobs;
    DataSet &fdqWorkLocations = WorkLocations.cds;
    DataSet &fdqWorkSites = WorkSites.cds;
    DataSet &fdqSiteJobs = SiteJobs.cds;
    void SaveWorkLocation();
    void SaveWorkSite();
    // The jobs the search offers for a site: every job with its description, department and the site it
    // is on (a job on no site included), searched by job number.
    static const QString JobSearchSql;
    // Puts the first job of the number on the current site (taking it off another), written at once.
    void AssignJob(const QString &jobNo);
    // Takes the current job off its site, written at once.
    void RemoveCurrentJob();
    void ReopenSiteJobs();

    // ---- leave kinds (direct connection)
    DataChain LeaveKinds;
    DataSet &fdqLeaveKinds = LeaveKinds.cds;
    void SaveLeaveKind();

    // ---- employee document kinds (E_DOCUMENTS)
    DataChain DocumentKinds;
    DataSet &cdsDocumentKinds = DocumentKinds.cds;
    void SaveDocumentKind();

    // ---- settings (E_SETTINGS on the direct connection), working days, holidays of the active year
    DataChain Settings, WorkDays, Holidays, SettingsPayItemsL;
    DataSet &fdqSettings = Settings.cds;
    DataSet &cdsWorkDays = WorkDays.cds;
    DataSet &cdsHolidays = Holidays.cds;
    // Opens the settings (adding the row when the table has none), the working days, the holidays
    // between the year's dates and the pay-item list.
    void OpenSettings(const QDate &yearStart, const QDate &yearEnd);
    void EditSettings();
    // Writes the settings; true when the session's TimesheetEnabled changed with them (the timesheet
    // screens are then to be shown or hidden).
    bool SaveSettings();
    void UndoSettings();
    bool SettingsEditing() const;
    void CloseSettings();

private:
    void initRules();
};

// The default salary account of a new pay item: SALARY_AC_CODE of the first settings row.
QString DefaultSalaryAccount(DbTransaction &tr);

// Posts a pending edit of the dataset and writes its changes in one transaction on its connection; a
// refused row rolls everything back, stays pending and raises EMvException "Error: " + the database's
// message.
void PostAndWrite(DataSet &ds);
// The same for several datasets in one transaction, with the text to raise when a row is refused (the
// database's message when empty).
void WriteTogether(const QList<DataSet *> &dataSets, const QString &refusalMessage = {});
