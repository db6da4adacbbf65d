#pragma once
// What the accounts masters use of later subsystems: the business-register lookup, the spreadsheet
// export and import and the map (data administration), the party's attachments (the shell's documents)
// and the party list printout (financial reports). A later subsystem sets its hooks when it registers,
// so nothing here includes its headers. An unset hook means the service is not part of the program: the
// screens then hide the command that needs it. Main thread only.

#include "shell/core/GlobalVars.h"

#include <QString>

#include <functional>

class DataSet;
class Report;
class QWidget;

struct TAccountsServices {
    // Looks the business number up; returns the organisation name in Ac_Name, the state code in State
    // and the post code in Postal_Code, or an empty Ac_Name when the user did not take the answer.
    std::function<void(const QString &businessNumber, TPartyDetails &details)> ShowABNLookup;
    // The export dialog over dmAccounts->MemTable, titled with the caption; true when it was saved.
    std::function<bool(const QString &caption)> ShowExcelExport;
    // The import dialog: on OK the chosen sheet is in dmAccounts->MemTable (first row: the field names).
    std::function<bool()> ImportFromExcel;
    // The same into dmAccounts->MemTable given the fields of the source first.
    std::function<bool(DataSet &source)> ImportExcelIntoDataSet;
    // The map of the address, in a tab of the main window.
    std::function<void(const QString &name, const QString &address, QWidget *sender)> ShowGoogleMap;
    // The attachments of an account.
    std::function<void(const QString &acCode)> ShowPartyDocuments;
    // kind 0 debtors, 1 creditors, 2 both; location 0 local, 1 overseas; layout 0 or 1.
    std::function<void(int kind, int location, int layout)> GeneratePartyList;
    // The contract cost analysis of a job (the job costing screen's print).
    std::function<void(const QString &jobNo)> PrintContractCost;
    // A screen's own voucher report printed with the code's first accounts template (the expense sheet).
    std::function<void(Report &report, int tranCode)> PrintScreenVoucher;
};

extern TAccountsServices AccountsServices;
