#pragma once
// The rules of the accounts settings screen: transaction control rows and their account-group filters,
// the control accounts, the voucher counters of a year, the financial years and their periods (locks and
// the extension of the last year), the side menu, the key and value pairs and the company's options and
// report settings. Each save is one apply; a refused row stays pending with the server's words raised.
// The cloud secret of the company is stored encrypted. No windows; main thread only.

#include "shell/core/DataChain.h"

#include <QMap>

#include <QDate>
#include <QString>
#include <QStringList>

// The month starts from the first day of from's month up to to (both months counted).
int CountMonths(const QDate &from, const QDate &to);
// The transaction-control filter of an edition.
QString TranCtrlFilterOfEdition(const QString &edition);
// The package whose screen "Set as Startup" opens for an edition: IV, RE or AC.
QString StartupPackageOfEdition(const QString &edition);

class TCompanySetupData {
public:
    TCompanySetupData();
    TCompanySetupData(const TCompanySetupData &) = delete;
    TCompanySetupData &operator=(const TCompanySetupData &) = delete;

    // Opens every list for the edition and the year; the keys only for DBA. REPORTS_FOLDER empty
    // becomes "Reports" and is saved at once.
    void Open(const QString &edition, qint32 finYrCode, bool isDba);
    void Close();

    DataChain TranCtrl, CodeFilter, AcLevel3, DefAc, TranNo, FinYr, Periods, Company, Menu, MenuGroups, Keys,
        Accounts, SalesGroups, CustomerGroups, SupplierGroups;

    // ---- transaction control
    // Posts and applies the rows; the menu entries of each saved code follow its ENABLED.
    void SaveTranCtrl();
    void UndoTranCtrl();
    // StartupPkg, StartupTag and StartupCaption of the user under the company code.
    void SetAsStartup(const QString &edition);
    QString CodeFilterSide = QStringLiteral("H");
    void ShowCodeFilter(const QString &side);  // "H" or "D"
    void AddCodeFilter(const QStringList &groupCodes);
    void DeleteCodeFilter(const QStringList &groupCodes);

    // ---- control accounts and voucher counters
    void SaveDefAc();
    void SaveTranNo();
    void UndoTranNo();

    // ---- financial periods of the current year
    void LockAll(bool lock);
    // Posts, sets the year's status from its periods ("C" when every period is locked), applies both.
    void SavePeriods();
    void CancelPeriods();
    // The latest voucher date of the current year, or the first day of its start month.
    QDate LatestVoucherDate();
    // Replaces the periods of the current year up to the new end (months of one day to one month);
    // nothing is written until SavePeriods. Refuses an end before the month of LatestVoucherDate.
    void ExtendPeriod(int endMonth, int endYear);
    bool IsLastYear() const;

    // ---- side menu
    void MoveMenuItem(int delta);  // MENUORDER by delta, posted at once
    void NewMenuGroup(const QString &name);
    void SetMenuGroup(const QString &name);  // copies the group's order when it exists

    // ---- keys
    void ApplyKeys();

    // ---- company options and report settings
    // The cloud secret as the screen shows it: empty, or the placeholder when one is stored.
    QString CloudSecretShown() const;
    // Posts and applies the company row (a new cloud secret encrypted, the placeholder keeps the stored
    // one), then switches the bank-reconciliation screens by BANKRECON_TYPE.
    void SaveCompany(const QString &cloudSecret);
    void UndoCompany();

private:
    QMap<qint32, bool> postedCodes_;  // transaction-control rows posted since the last save: ENABLED
    void apply(DataSet &ds);
    void reopenCodeFilter();
    // One statement per group code (parameters T, C, A) in one transaction; failure raised as given.
    void writeCodeFilter(const QString &sql, const QStringList &groupCodes, const QString &failure);
};
