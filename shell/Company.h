#pragma once
// The new-company wizard TCompanyForm. It collects the company, its first financial year and the
// administrator's sign-in, then creates the company database from the carried scripts with the isql tool
// in a background task (progress and log lines handed to the main thread), the document database, and in
// one transaction the COMPANY row, the voucher counters, the financial year with its periods, and the
// administrator groups and users. The company list gains the company only after that commit. Any
// failure stops the creation, removes both half-made databases and logs what failed; "Database Created
// Successfully" appears only after everything succeeded. No password goes into a file or a command line.
// Main thread only, apart from the background task, which touches no widget.

#include "platform/db/Database.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;

// The base currencies the wizard offers, in order.
extern const QStringList WizardCurrencies;

// Where the wizard takes a script's text from (schemaScriptText by default); tests swap a script.
extern std::function<QString(const QString &name)> CompanyScriptSource;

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

class TCompanyForm : public QDialog {
    Q_OBJECT
public:
    explicit TCompanyForm(QWidget *parent = nullptr);
    ~TCompanyForm() override;

    void FormShow();
    void btnNextClick();
    void btnBackClick();
    void btnCancelClick();

    // Field rules of the in-memory records.
    void cdsCompanyRecCOMPANY_CODEValidate(Field &);
    void cdsFinYrRecFIN_YR_CODEValidate(Field &);
    void cdsFinYrRecSTART_MONTHValidate(Field &);
    void cdsFinYrRecSTART_YEARValidate(Field &);
    void cdsFinYrRecEND_YEARValidate(Field &);
    // Rules of the target COMPANY row.
    void cdsCompanyBeforePost(DataSet &);
    void cdsCompanyAfterPost(DataSet &);

    bool IsCompanyCreated = false;
    bool CreationRunning = false;
    QStringList ErrList;
    QString aPkg;
    TRegion ARegion;
    QString strNewDB;
    QString WinFilePath;

    // Widgets under their given names.
    QStackedWidget *pcMain = nullptr;
    QPushButton *btnNext = nullptr, *btnBack = nullptr, *btnCancel = nullptr;
    QLineEdit *edtCompanyCode = nullptr, *edtCompanyName = nullptr, *edtAddress1 = nullptr,
              *edtAddress2 = nullptr, *edtAddress3 = nullptr, *edtCity = nullptr, *edtState = nullptr,
              *edtCountry = nullptr, *edtPostalCode = nullptr, *edtTelephone1 = nullptr,
              *edtTelephone2 = nullptr, *edtFacsimile = nullptr, *edtEmail = nullptr, *edtWebsite = nullptr;
    QComboBox *cbBaseCurrency = nullptr;
    QSpinBox *seStartMonth = nullptr, *seEndMonth = nullptr, *seStartYear = nullptr, *seEndYear = nullptr;
    QLineEdit *edtUserID = nullptr, *edtPassword = nullptr, *edtConfirmPassword = nullptr;
    QListWidget *lbLog = nullptr;
    QLabel *lblWait = nullptr;
    QProgressBar *pbCreate = nullptr;
    QList<QLabel *> companyNameLabels;

    // The in-memory records and the target datasets on SQLConnAcctData.
    DataSet cdsCompanyRec{QStringLiteral("cdsCompanyRec")};
    DataSet cdsFinYrRec{QStringLiteral("cdsFinYrRec")};
    DataSet cdsCompLib{QStringLiteral("cdsCompLib")};
    DataChain Company, FinYear, Periods, GroupMas, GroupDet, Users, TranNo, TranCtrl;

    // Ends the program when Cancel is pressed without a company list; tests replace it.
    std::function<void()> TerminateApplication;

signals:
    void creationFinished(bool ok);

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildControls();
    void Log(const QString &line);
    void ResetWizard();
    bool LeaveCompanyPage();
    bool LeaveFinYearPage();
    bool LeaveLoginPage();
    void BuildAndRunCreation();
    void CreationScriptsDone(bool ok, const QString &error);
    void SaveNewCompany();  // raises on failure
    void CopyCompanyAndFinYear();
    void GeneratePeriods();
    void CreateAdminUsersAndGroups();
    void CreateCompanyDocumentsDatabase();  // raises on failure
    void FailCreation(const QString &what);
    void WriteErrorFile();
    DbConnectParams newDbParams() const;
    QString docDbPath() const;
    int nextCounter_ = 0;
    int backCounter_ = 0;
    bool docCreated_ = false;
};

// Shows the wizard modally and returns whether a company was created.
bool ShowNewCompanyWizard();
