#pragma once
// The dispatcher TarvenMenus: turns a package and a form number into a screen class, the mode text the
// screen reads from its Hint, and the guards that keep some voucher screens single; the screen then
// opens in a tab of the main window (TMainForm::CreateForm). Screen classes are found by name in the
// screen registry, so a subsystem that is not part of the build yet leaves its numbers unanswered: the
// tab host tells the user that the screen is not available. The unit also encodes and decodes the menu
// tags, keeps the list of form numbers the menus leave out, and refreshes the shared lookups.
//
// What the dispatcher needs of the data modules (the active transaction code of the accounts module,
// the open quotation of the inventory module, their lookup datasets) reaches it through
// DispatchServices, which the program entry fills. Main thread only.

#include "shell/core/CompanyLookups.h"  // DefaultTaxCode

#include <QList>
#include <QString>

#include <functional>

class QObject;
class Report;

// ---- values of the dispatcher --------------------------------------------------------------------------
extern QList<int> HiddenForms;        // form numbers the menus of the package built last leave out
extern QString QuoteMode;             // "QUI" quotation or "SOI" sales order
extern int ActiveMenuTag;             // with ActiveMenuCaption: a tab opened by a sender that is no menu item
extern QString OpenCashBankFormName;  // caption of the open cash/bank screen (it stores it when shown)
extern QString OpenPDCFormName;       // caption of the open post-dated-cheque screen
extern qint16 CashBankTranCode, PDCTranCode, RecurringTranCode;
extern bool LookupsLoaded;          // the shared lookups were loaded at least once
extern bool SalesmanwiseInvoiceNo;  // I_SETTINGS.SALESMANWISEINVNO = 1

// ---- menu tags: "-", the package digit and the form number, read as one number -------------------------
// AC 1, IV 2, RE 3, SP 4, E 5; 0 for any other package.
int PackageTagDigit(const QString &package);
// The tag of a form of a package (accounts 101 gives -1101); the form number itself for an unknown
// package.
int MenuTag(const QString &package, int formNo);
// A negative tag gives its package ("-1" AC ... "-5" E, any other prefix unknownPackage) and form
// number and true; a tag of 0 or more is the form number itself with an empty package, and false.
bool DecodeMenuTag(int tag, QString &package, int &formNo,
                   const QString &unknownPackage = QStringLiteral("CRM"));

// ---- the dispatch tables ---------------------------------------------------------------------------------
struct TDispatchEntry {
    QString package;    // AC, IV or E
    int formNo = 0;     // the form number; accounts transactions: 20000000 + the transaction code
    QString className;  // the screen class
    QString mode;       // the mode text the screen receives in its Hint
};
// Every screen the dispatcher can open, package by package in form-number order (both screens of a
// number that depends on a company option).
QList<TDispatchEntry> DispatchTable();

// ---- what the dispatcher needs of the data modules ------------------------------------------------------
struct TDispatchServices {
    // TdmAccounts: AC_ActiveTranCode, its setter, and a direct write that skips the setter.
    std::function<qint16()> ActiveTranCode;
    std::function<void(qint16)> SetActiveTranCode;
    std::function<void(qint16)> RestoreActiveTranCode;
    // TdmAccounts.IsNewReceiptForm; unset: the plain receipt screen.
    std::function<bool(int)> IsNewReceiptForm;
    // TI_DataModule: the quotation header dataset cdsQuoteMas is open; its settings dataset reopened.
    std::function<bool()> QuotationOpen;
    std::function<void()> ReopenInventorySettings;
    // The lookup groups of RefreshLookups, in its order; an unset group is skipped.
    std::function<void()> RefreshAccountsLookups;  // currencies, accounts, salesmen, ... signatories
    std::function<void()> RefreshTaxCodes;
    std::function<void()> RefreshCashBankAndTags;  // cash and bank accounts, tags, tag links, scheduler
    std::function<void()> RefreshBranches;
    std::function<void()> RefreshInventoryLookups;  // the product lookups of TI_LkpDataModule
    // TdmAccounts.cdsRptTemplate's VCHRTMTYPE of the current row, and TdmFinRpt.AcVchReport.
    std::function<int()> CurrentTemplateType;
    std::function<Report *()> AccountsVoucherReport;
    // The open-order picker: the picked order's POKEY (0 when none) and a text of it (empty when none).
    std::function<QString(qint32 &poKey)> SelectOpenPurchaseOrder;
    // The main window's refresh line: a text ("" clears it) and a step of its progress (0 resets).
    std::function<void(const QString &)> ShowRefreshStatus;
    std::function<void(int)> StepRefreshProgress;
};
extern TDispatchServices DispatchServices;

// ---- procedures -------------------------------------------------------------------------------------------
void SetBuildEdition();
void BuildHiddenFormList(const QString &package);
// The menu click's entry: refused with NotPermittedToOpenMessage unless MayOpenScreen, else all five
// rights flags set, then the package's dispatcher. When nothing
// opened (an unknown package, a refused guard, a screen that is not available), the rights of the
// active tab are applied again.
void OpenScreen(const QString &package, QObject *sender, int formNo);
// The package's dispatcher (AC, SP, RE, IV, E) without touching the rights flags; nothing for any other.
void OpenPackageScreen(const QString &package, QObject *sender, int formNo);
// When it goes and no screen came to the front of the main window meanwhile, applies the active tab's
// rights again (TMainForm::ApplyActiveTabRights): a command that opened nothing leaves the rights of
// the screen in front, not those it set while it looked. Without a main window it puts back the five
// flags it found.
class TRightsKeeper {
public:
    TRightsKeeper();
    ~TRightsKeeper();
    TRightsKeeper(const TRightsKeeper &) = delete;
    TRightsKeeper &operator=(const TRightsKeeper &) = delete;

private:
    int opened_;
    bool flags_[5];
};
// ---- the rights of every road into a screen -----------------------------------------------------------
// The one check: the user may view the form of the package (CanViewForm). The ribbon and the side menu
// show an item by it, the menu click asks it again, and every other road into a screen (a drill-down from
// a report, a toolbar button, the start screen) asks it before it opens anything.
bool MayOpenScreen(const QString &package, int formNo);
extern const QString NotPermittedToOpenMessage;  // "You are not permitted to open %1." (the screen's caption)
// A screen opened outside the menus, as its menu item would open it: the tab carries the form's menu tag,
// and with it the form's rights, and the caption given. Refused with NotPermittedToOpenMessage unless
// MayOpenScreen; null when nothing opened.
QWidget *OpenFormScreen(const QString &package, int formNo, const QString &frmClass, const QString &caption,
                        const QString &mode);
void OpenAccountsScreen(QObject *sender, int formNo);
void OpenInventoryScreen(QObject *sender, int formNo);
void OpenPayrollScreen(QObject *sender, int formNo);
void OpenShippingScreen(QObject *sender, int formNo);
void OpenRealEstateScreen(QObject *sender, int formNo);
void OpenSettingsScreen(const QString &package, QObject *sender, int formNo);
void OpenQuickView(const QString &package, QObject *sender, int formNo);
void OpenBalanceUpdate(const QString &package, QObject *sender, int formNo);
void OpenThingsToDo(const QString &package);
void OpenSynchronise();
void RefreshLookups();
void RefreshLookupsFor(const QString &package);
void GetTemplateReport(Report *&report);
// The picked purchase order's POKEY and the picker's text of it; 0 and empty when none was picked, the
// text empty too from the accounts invoice's own picker (used when the inventory reports are not present).
void PickPurchaseOrderForInvoice(QString &result, qint32 &poKey);
