/*
 * Creates a company and its database through a six-page wizard, and decides whether that wizard
 * has to run at all. The company, year and login pages each have a check that must pass before
 * Next moves on, and the first two checks fill the records that FormShow has prepared. Finish
 * writes the creation scripts on the main thread, runs them on a pool thread and gets progress and
 * result back as queued calls. CreationScriptsDone then saves the company on the main thread.
 * IsCompanyCreated carries the outcome, and CreationRunning keeps the dialog from being dismissed
 * meanwhile.
 */
#include "Company.h"

#include "WinUtils.h"
#include "platform/data/DataSetFile.h"
#include "platform/sys/Files.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WaitWindow.h"
#include "schema/SchemaScripts.h"
#include "shell/core/Connections.h"
#include "shell/core/Errors.h"
#include "shell/core/EventLoops.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/Secrets.h"
#include "shell/core/TextUtils.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

// The order here is the order in the base currency box. The code doubles as the item's data:
// FormShow finds the row by it and LeaveCompanyPage stores it in BC_CODE, so each code may appear
// once only.
const QList<WizardCurrency> WizardCurrencies = {
    {QStringLiteral("BHD"), QStringLiteral("BAHRAINI DINAR")},
    {QStringLiteral("USD"), QStringLiteral("US DOLLARS")},
    {QStringLiteral("SAR"), QStringLiteral("SAUDI RIYAL")},
    {QStringLiteral("AED"), QStringLiteral("UAE DIRHAMS")},
    {QStringLiteral("AUD"), QStringLiteral("AUSTRALIAN DOLLAR")},
    {QStringLiteral("CAD"), QStringLiteral("CANADIAN DOLLAR")},
    {QStringLiteral("INR"), QStringLiteral("INDIAN RUPEE")},
    {QStringLiteral("GBP"), QStringLiteral("POUND STERLING")},
    {QStringLiteral("OMR"), QStringLiteral("OMANI RIYAL")},
    {QStringLiteral("KWD"), QStringLiteral("KUWAITI DINAR")},
    {QStringLiteral("LBP"), QStringLiteral("LEBANESE POUND")},
    {QStringLiteral("EUR"), QStringLiteral("EURO")},
    {QStringLiteral("EGP"), QStringLiteral("EGYPTIAN POUND")},
    {QStringLiteral("PKR"), QStringLiteral("PAKISTAN RUPEE")},
    {QStringLiteral("HKD"), QStringLiteral("HONG KONG DOLLAR")},
    {QStringLiteral("SGD"), QStringLiteral("SINGAPORE DOLLAR")},
    {QStringLiteral("QAR"), QStringLiteral("QATAR RIYAL")},
    {QStringLiteral("NZD"), QStringLiteral("NEW ZEALAND DOLLAR")},
    {QStringLiteral("ZAR"), QStringLiteral("SOUTH AFRICAN RAND")}};

// BuildAndRunCreation passes this function on to turn script names into script text. Being a
// variable it can be replaced, which has to happen before Finish is pressed.
std::function<QString(const QString &name)> CompanyScriptSource = [](const QString &name) {
    return schemaScriptText(name);
};

namespace {
// Local time to the minute as ten digits. Two calls within one minute give the same text, so a
// name that must be unique needs something more, as the script files' base name has.
QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmm"));
}
}  // namespace

// ---- the wizard ----------------------------------------------------------------------------------------

TCompanyForm::TCompanyForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // The window flags ask for a title bar without the usual system buttons, which leaves the
    // wizard's own buttons as the visible way out.
    setObjectName(QStringLiteral("TCompanyForm"));
    // The handler writes to lbLog, which does not exist until BuildControls has run, so data must
    // not log anything before then.
    data.Log = [this](const QString &line) { Log(line); };
    TerminateApplication = [] { ExitRunningLoops(); };

    LoadLoginSettings();
    ErrList.clear();
    BuildControls();
    btnNext->setEnabled(true);
    // The region only supplies defaults for the first page, so a failed lookup must not stop the
    // wizard. The fallback starts from a fresh TRegion to drop anything a half-finished lookup
    // filled in, and sets just the country code, leaving the other parts at their defaults.
    try {
        GetRegionByIp(ARegion);
    } catch (const std::exception &) {
        ARegion = TRegion();
        ARegion.Country_Code = QStringLiteral("BH");
    }
}

TCompanyForm::~TCompanyForm() = default;

// Pages are addressed by their index in pcMain, which is the order of the addWidget calls.
// btnNextClick and btnBackClick use these numbers directly, so a page added or moved here means
// changing both of them.
void TCompanyForm::BuildControls() {
    auto *outer = new QVBoxLayout(this);
    pcMain = new QStackedWidget(this);
    outer->addWidget(pcMain);
    // Labels made here are collected so that LeaveCompanyPage can write the company name on the
    // later pages in one go.
    auto nameLabel = [this](QWidget *page) {
        auto *l = new QLabel(page);
        companyNameLabels << l;
        return l;
    };
    auto line = [](QWidget *page, int maxLength) {
        auto *e = new QLineEdit(page);
        e->setMaxLength(maxLength);
        return e;
    };

    // 0 welcome
    auto *p0 = new QWidget;
    (new QVBoxLayout(p0))->addWidget(new QLabel(QStringLiteral("CREATE COMPANY DATABASE"), p0));
    pcMain->addWidget(p0);

    // 1 company
    auto *p1 = new QWidget;
    auto *f1 = new QFormLayout(p1);
    edtCompanyCode = line(p1, 5);
    edtCompanyName = line(p1, 100);
    edtAddress1 = line(p1, 60);
    edtAddress2 = line(p1, 60);
    edtAddress3 = line(p1, 60);
    edtCity = line(p1, 30);
    edtState = line(p1, 30);
    edtCountry = line(p1, 30);
    edtPostalCode = line(p1, 15);
    edtTelephone1 = line(p1, 20);
    edtTelephone2 = line(p1, 20);
    edtFacsimile = line(p1, 20);
    edtEmail = line(p1, 40);
    edtWebsite = line(p1, 40);
    cbBaseCurrency = new QComboBox(p1);
    // The text shown joins code and name, as in "BHD - BAHRAINI DINAR", while the data holds "BHD"
    // alone. Code that needs the currency must read the data and not the text.
    for (const WizardCurrency &c : WizardCurrencies)
        cbBaseCurrency->addItem(c.code + QStringLiteral(" - ") + c.name, c.code);
    edtCompanyCode->setToolTip(QStringLiteral("Enter a code for your company (Max 5 characters)"));
    f1->addRow(new QLabel(QStringLiteral("Company Details"), p1));
    f1->addRow(QStringLiteral("Code *"), edtCompanyCode);
    f1->addRow(QStringLiteral("Name *"), edtCompanyName);
    f1->addRow(QStringLiteral("Address"), edtAddress1);
    f1->addRow(QString(), edtAddress2);
    f1->addRow(QString(), edtAddress3);
    f1->addRow(QStringLiteral("City"), edtCity);
    f1->addRow(QStringLiteral("State"), edtState);
    f1->addRow(QStringLiteral("Country"), edtCountry);
    f1->addRow(QStringLiteral("Postal Code"), edtPostalCode);
    f1->addRow(QStringLiteral("Telephone"), edtTelephone1);
    f1->addRow(QString(), edtTelephone2);
    f1->addRow(QStringLiteral("Fax"), edtFacsimile);
    f1->addRow(QStringLiteral("E-mail *"), edtEmail);
    f1->addRow(QStringLiteral("Website"), edtWebsite);
    f1->addRow(QStringLiteral("Base Currency"), cbBaseCurrency);
    pcMain->addWidget(p1);

    // 2 financial year
    auto *p2 = new QWidget;
    auto *f2 = new QFormLayout(p2);
    f2->addRow(new QLabel(QStringLiteral("Financial Year Settings"), p2));
    f2->addRow(QStringLiteral("Company Name:"), nameLabel(p2));
    auto spin = [p2](int lo, int hi) {
        auto *s = new QSpinBox(p2);
        s->setRange(lo, hi);
        return s;
    };
    seStartMonth = spin(1, 12);
    seEndMonth = spin(1, 12);
    seStartYear = spin(1980, 2050);
    seEndYear = spin(1980, 2050);
    f2->addRow(QStringLiteral("Starting Month"), seStartMonth);
    f2->addRow(QStringLiteral("Starting Year"), seStartYear);
    f2->addRow(QStringLiteral("Ending Month"), seEndMonth);
    f2->addRow(QStringLiteral("Ending Year"), seEndYear);
    f2->addRow(
        new QLabel(QStringLiteral("Please make sure you are entering the correct period for Financial Year.  "
                                  "Your opening balances should be entered as of the starting period of the "
                                  "financial year."),
                   p2));
    pcMain->addWidget(p2);

    // 3 login details
    auto *p3 = new QWidget;
    auto *f3 = new QFormLayout(p3);
    f3->addRow(new QLabel(QStringLiteral("Login details"), p3));
    f3->addRow(QStringLiteral("Company Name:"), nameLabel(p3));
    edtUserID = line(p3, 20);
    edtPassword = line(p3, 100);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtConfirmPassword = line(p3, 100);
    edtConfirmPassword->setEchoMode(QLineEdit::Password);
    f3->addRow(QStringLiteral("User ID"), edtUserID);
    f3->addRow(QStringLiteral("Password"), edtPassword);
    f3->addRow(QStringLiteral("Confirm password"), edtConfirmPassword);
    f3->addRow(new QLabel(QStringLiteral("User ID is not case sensitive"), p3));
    f3->addRow(new QLabel(QStringLiteral("Password is case sensitive"), p3));
    f3->addRow(
        new QLabel(QStringLiteral("Enter User ID and password for the Admin user.  You can always change the "
                                  "password later from the User Manager option."),
                   p3));
    pcMain->addWidget(p3);

    // 4 summary, 5 creation: the log moves from one to the other
    auto *p4 = new QWidget;
    auto *l4 = new QVBoxLayout(p4);
    // This one list serves both pages: btnNextClick moves it to the creation page when Finish is
    // pressed, so the summary lines stay above the progress lines.
    lbLog = new QListWidget(p4);
    l4->addWidget(lbLog);
    l4->addWidget(new QLabel(QStringLiteral("Start"), p4));
    pcMain->addWidget(p4);
    auto *p5 = new QWidget;
    auto *l5 = new QVBoxLayout(p5);
    l5->addWidget(new ActivityDots(p5));
    lblWait = new QLabel(QStringLiteral("Please wait"), p5);
    l5->addWidget(lblWait);
    l5->addWidget(new QLabel(QStringLiteral("Creating and configuring Molvo database"), p5));
    pcMain->addWidget(p5);
    pbCreate = new QProgressBar(p5);
    pbCreate->setRange(0, 100);
    l5->addWidget(pbCreate);

    auto *buttons = new QHBoxLayout;
    btnBack = new QPushButton(QStringLiteral("< Back"), this);
    btnNext = new QPushButton(QStringLiteral("Next >"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    // Enter or Tab past a page's last field reaches Next, not Back.
    ButtonsAfterFields(this, {btnNext, btnCancel, btnBack});
    connect(btnNext, &QPushButton::clicked, this, [this]() { btnNextClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this]() { btnBackClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this]() { btnCancelClick(); });
}

// Must run once before the dialog is shown, as ShowNewCompanyWizard does: the constructor builds
// the controls but leaves the records unprepared. ResetWizard comes after NewRecords because it
// looks at the new record's currency, and before the box is set because it may fill that currency
// in.
void TCompanyForm::FormShow() {
    data.NewRecords(CurrentProgCode, ARegion);
    ResetWizard();

    const QString bc = cdsCompanyRec.FieldByName(QStringLiteral("BC_CODE")).AsString();
    // A listed code is simply selected: AUD is found at index 4. A code outside the 19 listed
    // ones, say CHF, gives -1, is appended as index 19 and is then found there, so the region's
    // currency is not silently replaced by another.
    if (cbBaseCurrency->findData(bc) < 0)
        cbBaseCurrency->addItem(bc, bc);  // the region's own currency, named by its code
    cbBaseCurrency->setCurrentIndex(cbBaseCurrency->findData(bc));
    edtCountry->setText(ARegion.Country_Name);
    edtState->setText(ARegion.Region_Name);
    edtCity->setText(ARegion.City);
    edtUserID->setText(QStringLiteral("ADMIN"));
    edtPassword->setText(LoginSettings.InitialAdminPassword);
    edtConfirmPassword->setText(LoginSettings.InitialAdminPassword);
}

void TCompanyForm::ResetWizard() {
    lbLog->clear();
    setWindowTitle(QStringLiteral("Company Setup "));
    pcMain->setCurrentIndex(0);
    // Both counters follow the page index, so they return to 0 together with the page.
    nextCounter_ = backCounter_ = 0;
    btnBack->setEnabled(false);
    // Applies only when NewRecords left the currency empty; a currency taken from the region
    // stays.
    if (cdsCompanyRec.FieldByName(QStringLiteral("BC_CODE")).AsString().isEmpty())
        cdsCompanyRec.FieldByName(QStringLiteral("BC_CODE")).SetAsString(QStringLiteral("AUD"));
}

void TCompanyForm::Log(const QString &line) {
    lbLog->addItem(line);
    lbLog->scrollToBottom();
}

// Enter in a field moves to the next control, as Tab does. It is not passed to QDialog, which
// would press the default button and could leave the page before its other fields are filled.
void TCompanyForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;  // the wizard ends through its buttons only
    QDialog::keyPressEvent(event);
}

// Closing the window by the system ends up here too. While creation runs the request is dropped,
// because the result still has to be handled and shown by this form.
void TCompanyForm::reject() {
    if (CreationRunning)
        return;
    QDialog::reject();
}

// ---- pages -----------------------------------------------------------------------------------------------

bool TCompanyForm::LeaveCompanyPage() {
    // The name is cleaned before it is tested, so one that has nothing left after StripSymbols is
    // refused as empty, and the user sees the cleaned text in the field. The checks stop at the
    // first failure and put the focus on the field concerned.
    edtCompanyName->setText(StripSymbols(edtCompanyName->text()));
    if (edtCompanyCode->text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Enter Company code and proceed."), mtInformation, mbOK);
        edtCompanyCode->setFocus();
        return false;
    }
    // The code goes into the record at once, ahead of the other fields, because the record may
    // refuse it. The user then gets the record's own message and stays on the page. Input such as
    // " ab1 " is stored as "AB1".
    try {
        cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_CODE"))
            .SetAsString(edtCompanyCode->text().trimmed().toUpper());
    } catch (const MolvoError &e) {
        MessageDlg(e.message(), mtError, mbOK);
        edtCompanyCode->setFocus();
        return false;
    }
    if (edtCompanyName->text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Enter Company Name and proceed."), mtInformation, mbOK);
        edtCompanyName->setFocus();
        return false;
    }
    if (edtEmail->text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Enter Email address and proceed."), mtInformation, mbOK);
        edtEmail->setFocus();
        return false;
    }
    static const QRegularExpression email(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!email.match(edtEmail->text().trimmed()).hasMatch()) {
        MessageDlg(QStringLiteral("Enter a valid Email address and proceed."), mtInformation, mbOK);
        edtEmail->setFocus();
        return false;
    }
    const QList<QPair<const char *, QLineEdit *>> copies = {{"COMPANY_NAME", edtCompanyName},
                                                            {"ADDRESS1", edtAddress1},
                                                            {"ADDRESS2", edtAddress2},
                                                            {"ADDRESS3", edtAddress3},
                                                            {"CITY", edtCity},
                                                            {"STATE", edtState},
                                                            {"COUNTRY", edtCountry},
                                                            {"POSTAL_CODE", edtPostalCode},
                                                            {"TELEPHONE1", edtTelephone1},
                                                            {"TELEPHONE2", edtTelephone2},
                                                            {"FACSIMILE", edtFacsimile},
                                                            {"EMAIL", edtEmail},
                                                            {"WEBSITE", edtWebsite}};
    // Reached only when the required fields have passed. Going back and forward again copies
    // everything anew, so the record follows the latest input.
    for (const auto &c : copies)
        cdsCompanyRec.FieldByName(QLatin1String(c.first)).SetAsString(c.second->text().trimmed());
    cdsCompanyRec.FieldByName(QStringLiteral("BC_CODE"))
        .SetAsString(cbBaseCurrency->currentData().toString());

    // True only on the first pass, before a year row has been started. On later passes the row is
    // in insert state and the block is skipped, so a period the user has already entered survives
    // going back to this page. The first proposal is January to December of the current year.
    if (cdsFinYrRec.IsEmpty() && cdsFinYrRec.State() != DataSetState::Insert) {
        cdsFinYrRec.Append();
        const int year = QDate::currentDate().year();
        seStartMonth->setValue(1);
        seEndMonth->setValue(12);
        seStartYear->setValue(year);
        seEndYear->setValue(year);
    }
    for (QLabel *l : companyNameLabels) l->setText(edtCompanyName->text());
    return true;
}

// The record gets the four numbers first and may refuse one with a MolvoError. After that the
// period as a whole is tested, since four values that are valid singly can still make no usable
// year.
bool TCompanyForm::LeaveFinYearPage() {
    try {
        cdsFinYrRec.FieldByName(QStringLiteral("START_MONTH")).SetAsInteger(seStartMonth->value());
        cdsFinYrRec.FieldByName(QStringLiteral("END_MONTH")).SetAsInteger(seEndMonth->value());
        cdsFinYrRec.FieldByName(QStringLiteral("START_YEAR")).SetAsInteger(seStartYear->value());
        cdsFinYrRec.FieldByName(QStringLiteral("END_YEAR")).SetAsInteger(seEndYear->value());
    } catch (const MolvoError &e) {
        MessageDlg(e.message(), mtError, mbOK);
        return false;
    }
    // An empty result means that no periods can be made from this start and end. The dates
    // themselves are not kept here; the call serves as the test.
    if (GeneratePeriodDates(seStartMonth->value(), seStartYear->value(), seEndMonth->value(),
                            seEndYear->value())
            .isEmpty()) {
        MessageDlg(QStringLiteral("Invalid Input."), mtError, mbOK);
        return false;
    }
    return true;
}

// Nothing is copied to a record here. CreationScriptsDone reads the user ID and password from
// these fields once the scripts are through, so the fields must keep their text until then.
bool TCompanyForm::LeaveLoginPage() {
    if (edtUserID->text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Enter User ID to Logon to the Database"), mtInformation, mbOK);
        edtUserID->setFocus();
        return false;
    }
    // The administrator must choose a password, typed twice alike: no company starts with a known one.
    if (edtPassword->text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Enter a password for the Admin user."), mtInformation, mbOK);
        edtPassword->setFocus();
        return false;
    }
    // Compares the texts exactly as typed, spaces and case included: "Abc" and "Abc " differ,
    // although the test above trims the text to find out whether it is blank.
    if (edtPassword->text() != edtConfirmPassword->text()) {
        MessageDlg(QStringLiteral("The password and its confirmation differ."), mtInformation, mbOK);
        edtConfirmPassword->setFocus();
        return false;
    }
    return true;
}

// nextCounter_ is the number of the page being left. A failed check returns at once, so page and
// counters stay as they were and the next click repeats the same check.
void TCompanyForm::btnNextClick() {
    switch (nextCounter_) {
        case 0:
            btnBack->setEnabled(true);  // back to the welcome page
            pcMain->setCurrentIndex(1);
            edtCompanyCode->setFocus();
            nextCounter_ = 1;
            break;
        case 1:
            if (!LeaveCompanyPage())
                return;
            btnBack->setEnabled(true);
            pcMain->setCurrentIndex(2);
            seStartYear->setFocus();
            nextCounter_ = 2;
            break;
        case 2:
            if (!LeaveFinYearPage())
                return;
            btnBack->setEnabled(true);
            pcMain->setCurrentIndex(3);
            btnNext->setFocus();
            nextCounter_ = 3;
            break;
        case 3:
            if (!LeaveLoginPage())
                return;
            btnBack->setEnabled(true);
            btnNext->setText(QStringLiteral("Finish"));
            nextCounter_ = 4;
            lbLog->clear();
            pcMain->setCurrentIndex(4);
            // The summary is read back from the record, not from the fields, so it shows the code
            // and name as they will be used, for example with the code in upper case.
            Log(QStringLiteral("Company Code: ") +
                cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_CODE")).AsString());
            Log(QStringLiteral("Company Name: ") +
                cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_NAME")).AsString());
            break;
        case 4:
            pcMain->setCurrentIndex(5);
            // A widget given a new parent is hidden by Qt, hence the show() after it has joined
            // the other page's layout.
            lbLog->setParent(pcMain->widget(5));
            pcMain->widget(5)->layout()->addWidget(lbLog);
            lbLog->show();
            // All three buttons are locked and the counter moved on before creation starts.
            // BuildAndRunCreation can fail before it returns and then enables Cancel again as
            // "Close", which a later lock would undo.
            btnNext->setEnabled(false);
            btnBack->setEnabled(false);
            btnCancel->setEnabled(false);
            nextCounter_ = 5;
            BuildAndRunCreation();
            break;
        default:
            break;
    }
    backCounter_ = nextCounter_;
}

// Works from the page shown. Both the login page and the summary go back to the financial year
// page, so Next leads through the year and login checks again before Finish can be reached.
void TCompanyForm::btnBackClick() {
    const int page = pcMain->currentIndex();
    if (page == 1) {
        btnBack->setEnabled(false);
        pcMain->setCurrentIndex(0);
    } else if (page == 2) {
        btnBack->setEnabled(true);
        pcMain->setCurrentIndex(1);
    } else if (page == 3 || page == 4) {
        btnBack->setEnabled(true);
        pcMain->setCurrentIndex(2);
    } else {
        return;
    }
    // Sets the counters to the page now shown, so that Next runs that page's check: from the
    // summary they go from 4 to 2. The button text is restored because the summary had turned it
    // into "Finish".
    nextCounter_ = backCounter_ = pcMain->currentIndex();
    btnNext->setText(QStringLiteral("Next >"));
}

void TCompanyForm::btnCancelClick() {
    // With no company list on disk and none created here there is nothing to log in to, so leaving
    // the wizard ends the program's loops. If a list exists, only the dialog closes.
    if (!SysFiles::fileIsPresent(CompanyListPath()) && !IsCompanyCreated && TerminateApplication)
        TerminateApplication();
    CreationRunning = false;
    // Goes past reject() and its guard, and gives the dialog result from IsCompanyCreated. The
    // same button closes the wizard as "Close" after creation, so a success ends as Accepted.
    done(IsCompanyCreated ? QDialog::Accepted : QDialog::Rejected);
}

// ---- creation ------------------------------------------------------------------------------------------

void TCompanyForm::BuildAndRunCreation() {
    // Set before any work begins, so that reject() refuses to close from here on. Each way out of
    // creation has to clear it again.
    CreationRunning = true;
    pbCreate->setValue(0);
    const QStringList names = CompanyScriptNames(CurrentProgCode);
    QString folder;
    GetTempFolder(folder);
    // The process id keeps two workstations' creations in one minute on one machine apart: the same
    // name would let one delete the other's scripts while its tool still reads them.
    const QString base = folder + QStringLiteral("r6") + stamp() + QLatin1Char('_') +
                         QString::number(QCoreApplication::applicationPid());
    QStringList files;
    try {
        files = data.WriteScriptFiles(names, base, CompanyScriptSource);
    } catch (const std::exception &e) {
        // No script has run at this point, so the failure is only logged and reported. It does not
        // pass through FailCreation, which discards a started creation and writes an error file.
        Log(QStringLiteral("Error:"));
        Log(QStringLiteral("Unable to create database for New company"));
        Log(QString::fromUtf8(e.what()));
        CreationRunning = false;
        btnCancel->setText(QStringLiteral("Close"));
        btnCancel->setEnabled(true);
        emit creationFinished(false);
        return;
    }
    Log(QStringLiteral("Preparing..."));
    Log(QStringLiteral("Creating database.."));

    // The connection parameters are taken on the main thread and copied into the task, so the
    // worker does not touch data or the form while it runs.
    const DbConnectParams params = data.newDbParams();
    // The form may be gone before the worker is done. The guarded pointer becomes null then, and
    // reports that arrive later are dropped.
    QPointer<TCompanyForm> self(this);
    QThreadPool::globalInstance()->start([self, files, names, params]() {
        QString error;
        const bool ok = RunCreationScripts(
            files, names, params,
            [self](int percent, const QString &line) {
                // The call is posted to qApp, which outlives the form, and runs on the main
                // thread. The form is destroyed on that thread too, so it cannot vanish between
                // the test of self and its use. Widgets may be used only there in any case.
                QMetaObject::invokeMethod(
                    qApp,
                    [self, percent, line]() {
                        if (!self)
                            return;
                        self->pbCreate->setValue(percent);
                        if (!line.isEmpty())
                            self->Log(line);
                    },
                    Qt::QueuedConnection);
            },
            error);
        // Posted from the same thread to the same receiver as the progress calls, so it is
        // delivered after them and the last script lines are in the log before the result is
        // handled.
        QMetaObject::invokeMethod(
            qApp,
            [self, ok, error]() {
                if (self)
                    self->CreationScriptsDone(ok, error);
            },
            Qt::QueuedConnection);
    });
}

// The common end for failures from the scripts onward. The half-made creation is discarded before
// Close is enabled, so the user cannot leave ahead of the clean-up. Clearing CreationRunning lets
// the dialog close, and the signal comes last, when the form is in its final state.
void TCompanyForm::FailCreation(const QString &what) {
    ErrList << what;
    data.DiscardCreation();
    Log(QStringLiteral("Error:"));
    Log(QStringLiteral("Unable to create database for New company"));
    Log(what);
    // Has to follow the append to ErrList above, since an empty list writes no file.
    WriteErrorFile();
    IsCompanyCreated = false;
    CreationRunning = false;
    lblWait->setText(QStringLiteral("The company was not created."));
    btnCancel->setText(QStringLiteral("Close"));
    btnCancel->setEnabled(true);
    emit creationFinished(false);
}

void TCompanyForm::WriteErrorFile() {
    if (ErrList.isEmpty())
        return;
    // The file goes to the current directory. Its name is exact to the minute and opening it for
    // writing empties it, so a second failure in the same minute replaces the first. If it cannot
    // be opened the reason is still in the wizard's log.
    QFile f(QDir(QDir::currentPath()).filePath(QStringLiteral("Error") + stamp() + QStringLiteral(".txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Text))
        f.write(ErrList.join(QLatin1Char('\n')).toUtf8() + '\n');
}

// Runs on the main thread when the scripts have ended. The documents database is made first and
// the company saved after it, so a failure in the first step means the company is not saved.
// IsCompanyCreated is set after both and stays false if either throws.
void TCompanyForm::CreationScriptsDone(bool ok, const QString &error) {
    if (!ok) {
        FailCreation(error);
        return;
    }
    const QString name = data.cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_NAME")).AsString();
    try {
        data.CreateCompanyDocumentsDatabase();
        pbCreate->setValue(90);
        data.SaveNewCompany(CurrentProgCode, edtUserID->text(), edtPassword->text());
        IsCompanyCreated = true;
    } catch (const DbError &e) {
        // Database errors are put into words for the user with the company's name; the other two
        // kinds already carry a readable message. All three end in FailCreation.
        FailCreation(DatabaseFailureText(e, name));
        return;
    } catch (const MolvoError &e) {
        FailCreation(e.message());
        return;
    } catch (const DataSetError &e) {
        FailCreation(e.message());
        return;
    }
    pbCreate->setValue(100);
    Log(QStringLiteral("Created Database for ") + name);
    pbCreate->hide();
    lblWait->setText(QStringLiteral("Database Created Successfully"));
    Log(QStringLiteral("Close and Re-Login Molvo to access ") + name);
    btnCancel->setText(QStringLiteral("Close"));
    btnCancel->setEnabled(true);
    // Cleared before the signal, so a listener that closes the dialog in response is not turned
    // away by reject().
    CreationRunning = false;
    emit creationFinished(true);
}

// True means that a company exists, found in the list or just created. A missing file and an empty
// list both lead to the wizard. The optional wizard function replaces the real dialog, and list
// may be null if the caller does not need the rows.
bool EnsureCompanyExists(DataSet *list, const std::function<bool()> &wizard) {
    const QString path = CompanyListPath();
    bool haveCompany = false;
    if (SysFiles::fileIsPresent(path)) {
        DataSet own;
        // Without a caller's list the file is read into a local dataset, just to see whether it
        // has rows.
        DataSet &target = list ? *list : own;
        try {
            target.LoadFromFile(path);  // a refused file leaves the list as it was
            haveCompany = !target.IsEmpty();
        } catch (const std::exception &e) {
            // A list that exists but cannot be read is not treated as empty: the user is told and
            // the wizard does not start, because companies may well be in it.
            MessageDlg(CompanyListUnreadableMessage(QString::fromUtf8(e.what())), mtError, mbOK, 0);
            return false;
        }
    }
    if (haveCompany)
        return true;
    if (!(wizard ? wizard() : ShowNewCompanyWizard()))
        return false;
    // This load stands outside the try above, so a failure here reaches the caller as an exception
    // and not as false.
    if (list)  // the caller's list shows the company just created
        list->LoadFromFile(path);
    return true;
}

// The answer is taken from IsCompanyCreated and not from the dialog's result, so it depends on the
// creation itself and not on how the window was closed.
bool ShowNewCompanyWizard() {
    TCompanyForm form;
    form.FormShow();
    ExecModal(form);
    return form.IsCompanyCreated;
}
