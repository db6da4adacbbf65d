#pragma once
// The new-company wizard TCompanyForm. It collects the company, its first financial year and the
// administrator's sign-in into the records of TNewCompanyData (shell/core/NewCompany.h), then runs the
// creation's steps: the scripts in a background task (progress and log lines handed to the main thread),
// the document database and the company's rows. Any failure stops the creation, and the data removes both
// half-made databases; the wizard logs what failed. "Database Created Successfully" appears only after
// everything succeeded. Main thread only, apart from the background task, which touches no widget.

#include "shell/core/GlobalVars.h"
#include "shell/core/NewCompany.h"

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

// Where the wizard takes a script's text from (schemaScriptText by default); tests swap a script.
extern std::function<QString(const QString &name)> CompanyScriptSource;

// The base currencies the wizard offers, in order, each with the name the company's currency list gives it.
struct WizardCurrency {
    QString code, name;
};
extern const QList<WizardCurrency> WizardCurrencies;

// The company list loaded into list (when given); when it is missing or empty, the new-company wizard
// (wizard, or ShowNewCompanyWizard when empty) runs, and list is loaded with what it saved. False when
// no company was created, and after a damaged list was reported: a damaged list is never replaced.
bool EnsureCompanyExists(DataSet *list = nullptr, const std::function<bool()> &wizard = {});

class TCompanyForm : public QDialog {
    Q_OBJECT
public:
    explicit TCompanyForm(QWidget *parent = nullptr);
    ~TCompanyForm() override;

    void FormShow();
    void btnNextClick();
    void btnBackClick();
    void btnCancelClick();

    bool IsCompanyCreated = false;
    bool CreationRunning = false;
    QStringList ErrList;
    TRegion ARegion;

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

    // The records, the company list and the creation's steps.
    TNewCompanyData data;
    DataSet &cdsCompanyRec = data.cdsCompanyRec;
    DataSet &cdsFinYrRec = data.cdsFinYrRec;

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
    void FailCreation(const QString &what);
    void WriteErrorFile();
    int nextCounter_ = 0;
    int backCounter_ = 0;
};

// Shows the wizard modally and returns whether a company was created.
bool ShowNewCompanyWizard();
