#include "Company.h"

#include "LoginDat.h"
#include "UMPassword.h"
#include "WinUtils.h"
#include "platform/data/DataSetFile.h"
#include "platform/db/Script.h"
#include "platform/sys/Files.h"
#include "platform/sys/Versions.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WaitWindow.h"
#include "schema/SchemaScripts.h"
#include "shell/core/Attachments.h"
#include "shell/core/Connections.h"
#include "shell/core/EventLoops.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/RowSave.h"
#include "shell/core/TextUtils.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <QUuid>
#include <QVBoxLayout>

const QStringList WizardCurrencies = {
    QStringLiteral("BHD"), QStringLiteral("USD"), QStringLiteral("SAR"), QStringLiteral("AED"),
    QStringLiteral("AUD"), QStringLiteral("CAD"), QStringLiteral("INR"), QStringLiteral("GBP"),
    QStringLiteral("OMR"), QStringLiteral("KWD"), QStringLiteral("LBP"), QStringLiteral("EUR"),
    QStringLiteral("EGP"), QStringLiteral("PKR"), QStringLiteral("CYP"), QStringLiteral("FRF"),
    QStringLiteral("HKD"), QStringLiteral("SGD"), QStringLiteral("IEP"), QStringLiteral("DEM"),
    QStringLiteral("QAR"), QStringLiteral("NZD"), QStringLiteral("ZAR")};

std::function<QString(const QString &name)> CompanyScriptSource = [](const QString &name) {
    return schemaScriptText(name);
};

namespace {
const QString kAdministrator = QStringLiteral("ADMINISTRATOR");

FieldDef fieldDef(const char *name, FieldType type, int size = 0, bool required = false) {
    FieldDef d;
    d.name = QLatin1String(name);
    d.type = type;
    d.size = size;
    d.required = required;
    return d;
}

QString stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMddHHmm"));
}

// Forced writes of a database, set in its header by an attachment of its own. The creation runs
// without them (a half-made database is thrown away anyway) and switches them back on before the
// company's rows are written.
void setForcedWrites(DbConnectParams params, bool on) {
    params.forcedWrites = on ? 1 : 0;
    DbConnection c;
    c.open(params);
    c.close();
}

// The percentage of the bar when each script has run; the rows and the document database take the rest.
int scriptProgress(int done, int total) {
    return total > 0 ? 5 + done * 80 / total : 85;
}
}  // namespace

QStringList CompanyScriptNames(const QString &edition) {
    QStringList names = {QStringLiteral("AC")};
    static const QStringList withIV = {QStringLiteral("MOLVOI"), QStringLiteral("MOLVOIP"),
                                       QStringLiteral("MOLVOIS"), QStringLiteral("MOLVORP"),
                                       QStringLiteral("MOLVOSP")};
    if (withIV.contains(edition))
        names << QStringLiteral("IV");
    names << QStringLiteral("AC_DEFAULTS");
    if (edition == QLatin1String("MOLVOI") || edition == QLatin1String("MOLVOSP"))
        names << QStringLiteral("IV_DEFAULTS");
    return names;
}

QList<NewPeriod> GeneratePeriodDates(int startMonth, int startYear, int endMonth, int endYear) {
    QList<NewPeriod> result;
    const QDate first(startYear, startMonth, 1);
    const QDate last(endYear, endMonth, QDate(endYear, endMonth, 1).daysInMonth());
    if (!first.isValid() || !last.isValid() || last < first)
        return result;
    const int count = int(double(first.daysTo(last)) / 30.4375) + 1;
    QDate start = first;
    for (int p = 1; p <= count; ++p) {
        const QDate next = start.addMonths(1);
        result.append({p, start, next.addDays(-1)});
        start = next;
    }
    return result;
}

void EditionPackages(const QString &edition, QString &package, QString &pkg, bool &withInventory) {
    static const QHash<QString, QPair<QString, QString>> table = {
        {QStringLiteral("MOLVOI"), {QStringLiteral("IV"), QStringLiteral("IV")}},
        {QStringLiteral("MOLVOIP"), {QStringLiteral("IV"), QStringLiteral("IP")}},
        {QStringLiteral("MOLVOIS"), {QStringLiteral("IV"), QStringLiteral("IS")}},
        {QStringLiteral("MOLVOR"), {QStringLiteral("RE"), QStringLiteral("RE")}},
        {QStringLiteral("MOLVOS"), {QStringLiteral("SP"), QStringLiteral("SP")}},
        {QStringLiteral("MOLVORP"), {QStringLiteral("RE"), QStringLiteral("RP")}},
        {QStringLiteral("MOLVOSP"), {QStringLiteral("SP"), QStringLiteral("SP")}},
    };
    const auto p = table.value(edition, {QStringLiteral("AC"), QStringLiteral("AC")});
    package = p.first;
    pkg = p.second;
    withInventory = edition == QLatin1String("MOLVORP") || edition == QLatin1String("MOLVOSP");
}

void RemoveDatabase(const DbConnectParams &params) {
    if (params.database.isEmpty())
        return;
    try {
        DbConnection c;
        c.open(params);
        c.dropDatabase();
    } catch (const std::exception &) {
        // A database the tool left unusable cannot be opened to be dropped: remove the file itself.
    }
    if (!params.isRemote())
        QFile::remove(params.database);
}

// ---- the wizard ----------------------------------------------------------------------------------------

TCompanyForm::TCompanyForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Company(QStringLiteral("Company"), QStringLiteral("select * from COMPANY order by COMPANY_CODE")),
      FinYear(QStringLiteral("FinYear"), QStringLiteral("select * from FINYEAR")),
      Periods(
          QStringLiteral("Periods"),
          QStringLiteral(
              "select FIN_YR_CODE, PERIOD, START_DATE, END_DATE, CLOSED from PERIODS order by FIN_YR_CODE")),
      GroupMas(QStringLiteral("GroupMas"), QStringLiteral("select * from GROUPMAS")),
      GroupDet(QStringLiteral("GroupDet"), QStringLiteral("select * from GROUPDET")),
      Users(QStringLiteral("Users"), QStringLiteral("select * from USERS")),
      TranNo(QStringLiteral("TranNo"), QStringLiteral("select * from TRANNO")),
      TranCtrl(QStringLiteral("TranCtrl"), QStringLiteral("select TRAN_CODE from TRANCTRL")) {
    setObjectName(QStringLiteral("TCompanyForm"));
    Company.dsp.SetUpdateTableName(QStringLiteral("COMPANY"));
    Company.dsp.SetKeyFields(QStringLiteral("COMPANY_CODE"));
    Periods.dsp.SetUpdateTableName(QStringLiteral("PERIODS"));
    Periods.dsp.SetKeyFields(QStringLiteral("FIN_YR_CODE;PERIOD"));
    FinYear.dsp.SetKeyFields(QStringLiteral("FIN_YR_CODE"));
    GroupMas.dsp.SetKeyFields(QStringLiteral("PKGCODE;GROUPID"));
    GroupDet.dsp.SetKeyFields(QStringLiteral("PKGCODE;GROUPID;USERID"));
    Users.dsp.SetKeyFields(QStringLiteral("USERID"));
    TranNo.dsp.SetKeyFields(QStringLiteral("FIN_YR_CODE;TRAN_CODE"));
    for (DataChain *c : {&Company, &FinYear, &Periods, &GroupMas, &GroupDet, &Users, &TranNo})
        c->dsp.SetUpdateMode(UpdateMode::WhereKeyOnly);
    Company.cds.BeforePost = [this](DataSet &ds) { cdsCompanyBeforePost(ds); };
    Company.cds.AfterPost = [this](DataSet &ds) { cdsCompanyAfterPost(ds); };
    TerminateApplication = [] { ExitRunningLoops(); };

    LoadLoginSettings();
    ErrList.clear();
    BuildControls();
    btnNext->setEnabled(true);
    try {
        GetRegionByIp(ARegion);
    } catch (const std::exception &) {
        ARegion = TRegion();
        ARegion.Country_Code = QStringLiteral("BH");
    }
}

TCompanyForm::~TCompanyForm() = default;

void TCompanyForm::BuildControls() {
    auto *outer = new QVBoxLayout(this);
    pcMain = new QStackedWidget(this);
    outer->addWidget(pcMain);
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
    cbBaseCurrency->addItems(WizardCurrencies);
    f1->addRow(QStringLiteral("Company Code:"), edtCompanyCode);
    f1->addRow(QStringLiteral("Company Name:"), edtCompanyName);
    f1->addRow(QStringLiteral("Address:"), edtAddress1);
    f1->addRow(QString(), edtAddress2);
    f1->addRow(QString(), edtAddress3);
    f1->addRow(QStringLiteral("City:"), edtCity);
    f1->addRow(QStringLiteral("State:"), edtState);
    f1->addRow(QStringLiteral("Country:"), edtCountry);
    f1->addRow(QStringLiteral("Postal Code:"), edtPostalCode);
    f1->addRow(QStringLiteral("Telephone:"), edtTelephone1);
    f1->addRow(QString(), edtTelephone2);
    f1->addRow(QStringLiteral("Fax:"), edtFacsimile);
    f1->addRow(QStringLiteral("Email:"), edtEmail);
    f1->addRow(QStringLiteral("Website:"), edtWebsite);
    f1->addRow(QStringLiteral("Base Currency:"), cbBaseCurrency);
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
    f3->addRow(new QLabel(QStringLiteral("Login detaiils"), p3));
    f3->addRow(QStringLiteral("Company Name:"), nameLabel(p3));
    edtUserID = line(p3, 20);
    edtPassword = line(p3, 100);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtConfirmPassword = line(p3, 100);
    edtConfirmPassword->setEchoMode(QLineEdit::Password);
    f3->addRow(QStringLiteral("User ID"), edtUserID);
    f3->addRow(QStringLiteral("Password"), edtPassword);
    f3->addRow(QStringLiteral("Confirm password"), edtConfirmPassword);
    f3->addRow(new QLabel(QStringLiteral("User ID is case in sensitive"), p3));
    f3->addRow(new QLabel(QStringLiteral("Password is case sensitive"), p3));
    f3->addRow(
        new QLabel(QStringLiteral("Enter User ID and password for the Admin user.  You can always change the "
                                  "password later from the User Manager option."),
                   p3));
    pcMain->addWidget(p3);

    // 4 summary, 5 creation: the log moves from one to the other
    auto *p4 = new QWidget;
    auto *l4 = new QVBoxLayout(p4);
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
    connect(btnNext, &QPushButton::clicked, this, [this]() { btnNextClick(); });
    connect(btnBack, &QPushButton::clicked, this, [this]() { btnBackClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this]() { btnCancelClick(); });
}

void TCompanyForm::FormShow() {
    LoadCompanyList(cdsCompLib);

    cdsCompanyRec.Close();
    cdsCompanyRec.FieldDefs().clear();
    auto text = [](const char *name, int size) { return fieldDef(name, FieldType::String, size); };
    cdsCompanyRec.FieldDefs() << fieldDef("COMPANY_CODE", FieldType::String, 5, true)
                              << text("COMPANY_NAME", 100) << text("ADDRESS1", 60) << text("ADDRESS2", 60)
                              << text("ADDRESS3", 60) << text("CITY", 30) << text("STATE", 30)
                              << text("COUNTRY", 30) << text("POSTAL_CODE", 15) << text("TELEPHONE1", 20)
                              << text("TELEPHONE2", 20) << text("FACSIMILE", 20) << text("TELEX", 20)
                              << text("EMAIL", 40) << text("WEBSITE", 40) << text("SALESMAN_MASTER", 1)
                              << text("JOB_ALLOCATION", 1) << text("LC_MODULE", 1)
                              << text("MULTIPLE_CURRENCY", 1) << text("PAYROLL", 1) << text("AUTO_JOB_NO", 1)
                              << text("TAX_INCLUSIVE", 1) << text("BANKRECON_TYPE", 1)
                              << fieldDef("COMPANY_LOGO", FieldType::Blob) << text("BC_CODE", 4)
                              << fieldDef("STATEMENTFOOTER", FieldType::Memo) << text("REG1CAPTION", 15);
    cdsCompanyRec.CreateDataSet();
    cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_CODE")).OnValidate = [this](Field &f) {
        cdsCompanyRecCOMPANY_CODEValidate(f);
    };

    cdsFinYrRec.Close();
    cdsFinYrRec.FieldDefs().clear();
    auto small = [](const char *name) { return fieldDef(name, FieldType::Smallint); };
    cdsFinYrRec.FieldDefs() << fieldDef("FIN_YR_CODE", FieldType::Integer, 0, true) << small("START_MONTH")
                            << small("START_YEAR") << small("END_MONTH") << small("END_YEAR")
                            << small("PERIODS") << text("STATUS", 1);
    cdsFinYrRec.CreateDataSet();
    cdsFinYrRec.FieldByName(QStringLiteral("FIN_YR_CODE")).OnValidate = [this](Field &f) {
        cdsFinYrRecFIN_YR_CODEValidate(f);
    };
    cdsFinYrRec.FieldByName(QStringLiteral("START_MONTH")).OnValidate = [this](Field &f) {
        cdsFinYrRecSTART_MONTHValidate(f);
    };
    cdsFinYrRec.FieldByName(QStringLiteral("START_YEAR")).OnValidate = [this](Field &f) {
        cdsFinYrRecSTART_YEARValidate(f);
    };
    cdsFinYrRec.FieldByName(QStringLiteral("END_YEAR")).OnValidate = [this](Field &f) {
        cdsFinYrRecEND_YEARValidate(f);
    };

    cdsCompanyRec.Append();
    auto set = [this](const char *name, const QString &value) {
        cdsCompanyRec.FieldByName(QLatin1String(name)).SetAsString(value);
    };
    const bool plainEdition = CurrentProgCode == QLatin1String("MOLVOIS");
    set("SALESMAN_MASTER", QStringLiteral("Y"));
    set("BC_CODE", QStringLiteral("BHD"));
    set("TAX_INCLUSIVE", QStringLiteral("N"));
    set("AUTO_JOB_NO", QStringLiteral("N"));
    set("LC_MODULE", QStringLiteral("N"));
    set("JOB_ALLOCATION", plainEdition ? QStringLiteral("N") : QStringLiteral("Y"));
    set("MULTIPLE_CURRENCY", plainEdition ? QStringLiteral("N") : QStringLiteral("Y"));
    set("BC_CODE", ARegion.Currency_Code);
    set("COUNTRY", ARegion.Country_Name);
    set("STATE", ARegion.Region_Name);
    set("CITY", ARegion.City);
    ResetWizard();

    const QString bc = cdsCompanyRec.FieldByName(QStringLiteral("BC_CODE")).AsString();
    if (cbBaseCurrency->findText(bc) < 0)
        cbBaseCurrency->addItem(bc);
    cbBaseCurrency->setCurrentText(bc);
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
    nextCounter_ = backCounter_ = 0;
    btnBack->setEnabled(false);
    if (cdsCompanyRec.FieldByName(QStringLiteral("BC_CODE")).AsString().isEmpty())
        cdsCompanyRec.FieldByName(QStringLiteral("BC_CODE")).SetAsString(QStringLiteral("AUD"));
}

void TCompanyForm::Log(const QString &line) {
    lbLog->addItem(line);
    lbLog->scrollToBottom();
}

void TCompanyForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape)
        return;  // the wizard ends through its buttons only
    QDialog::keyPressEvent(event);
}

void TCompanyForm::reject() {
    if (CreationRunning)
        return;
    QDialog::reject();
}

// ---- field rules -----------------------------------------------------------------------------------------

void TCompanyForm::cdsCompanyRecCOMPANY_CODEValidate(Field &f) {
    const QString code = f.AsString().trimmed();
    if (code.isEmpty())
        return;
    if (cdsCompLib.Active() && cdsCompLib.Locate(QStringLiteral("COMPANY_CODE"), code, loCaseInsensitive))
        throw EMvException(QStringLiteral("Company Code already Exists!\n\rPlease use another code"));

    WaitCursor hourglass;
    WinFilePath = DatabaseLocation;
    strNewDB = CompanyDatabasePath(DatabaseLocation, code);
    DbConnectParams check = newDbParams();
    if (!check.isRemote()) {
        QDir().mkpath(QFileInfo(strNewDB).absolutePath());
        if (QFileInfo::exists(strNewDB))
            throw MolvoError(
                QStringLiteral("Database already exists with this code!\n\rPlease use another code"));
        return;
    }
    try {
        DbConnection c;
        c.open(check);
        c.close();
    } catch (const DbError &) {
        return;  // no such database: the normal case
    }
    throw MolvoError(QStringLiteral("Database already exists with this code!\n\rPlease use another code"));
}

void TCompanyForm::cdsFinYrRecFIN_YR_CODEValidate(Field &f) {
    if (!f.IsNull() && f.AsInteger() < 1)
        throw EMvException(QStringLiteral("Value must be greater then 0."));
}

void TCompanyForm::cdsFinYrRecSTART_MONTHValidate(Field &f) {
    if (f.IsNull() || f.AsInteger() < 1 || f.AsInteger() > 12)
        throw EMvException(QStringLiteral("Value must be from 1 to 12."));
}

void TCompanyForm::cdsFinYrRecSTART_YEARValidate(Field &f) {
    if (f.AsInteger() < 1000)
        throw EMvException(QStringLiteral("Invalid year."));
    f.Owner().FieldByName(QStringLiteral("FIN_YR_CODE")).SetAsInteger(1);
}

void TCompanyForm::cdsFinYrRecEND_YEARValidate(Field &f) {
    if (f.AsInteger() < f.Owner().FieldByName(QStringLiteral("START_YEAR")).AsInteger())
        throw EMvException(QStringLiteral("Invalid Input."));
    cdsFinYrRecSTART_YEARValidate(f);
}

// ---- pages -----------------------------------------------------------------------------------------------

bool TCompanyForm::LeaveCompanyPage() {
    edtCompanyName->setText(StripSymbols(edtCompanyName->text()));
    if (edtCompanyCode->text().trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Enter Company code and proceed."), mtInformation, mbOK);
        edtCompanyCode->setFocus();
        return false;
    }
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
    for (const auto &c : copies)
        cdsCompanyRec.FieldByName(QLatin1String(c.first)).SetAsString(c.second->text().trimmed());
    cdsCompanyRec.FieldByName(QStringLiteral("BC_CODE")).SetAsString(cbBaseCurrency->currentText());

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
    if (GeneratePeriodDates(seStartMonth->value(), seStartYear->value(), seEndMonth->value(),
                            seEndYear->value())
            .isEmpty()) {
        MessageDlg(QStringLiteral("Invalid Input."), mtError, mbOK);
        return false;
    }
    return true;
}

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
    if (edtPassword->text() != edtConfirmPassword->text()) {
        MessageDlg(QStringLiteral("The password and its confirmation differ."), mtInformation, mbOK);
        edtConfirmPassword->setFocus();
        return false;
    }
    return true;
}

void TCompanyForm::btnNextClick() {
    switch (nextCounter_) {
        case 0:
            btnBack->setEnabled(false);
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
            Log(QStringLiteral("Company Code: ") +
                cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_CODE")).AsString());
            Log(QStringLiteral("Company Name: ") +
                cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_NAME")).AsString());
            break;
        case 4:
            pcMain->setCurrentIndex(5);
            lbLog->setParent(pcMain->widget(5));
            pcMain->widget(5)->layout()->addWidget(lbLog);
            lbLog->show();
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

void TCompanyForm::btnBackClick() {
    const int page = pcMain->currentIndex();
    if (page == 1) {
        btnBack->setEnabled(false);
        pcMain->setCurrentIndex(0);
    } else if (page == 2) {
        btnBack->setEnabled(false);
        pcMain->setCurrentIndex(1);
    } else if (page == 3 || page == 4) {
        btnBack->setEnabled(true);
        pcMain->setCurrentIndex(2);
    } else {
        return;
    }
    nextCounter_ = backCounter_ = pcMain->currentIndex();
    btnNext->setText(QStringLiteral("Next >"));
}

void TCompanyForm::btnCancelClick() {
    if (!SysFiles::fileIsPresent(CompanyListPath()) && !IsCompanyCreated && TerminateApplication)
        TerminateApplication();
    CreationRunning = false;
    done(IsCompanyCreated ? QDialog::Accepted : QDialog::Rejected);
}

// ---- creation ------------------------------------------------------------------------------------------

DbConnectParams TCompanyForm::newDbParams() const {
    DbConnectParams p;
    p.database = strNewDB;
    p.pageSize = 16384;
    p.pageBuffers = DatabasePageBuffers;
    SetConnectionCredentials(p);
    return p;
}

QString TCompanyForm::docDbPath() const {
    // Only the file name changes: a folder that happens to hold "DB_" keeps it.
    const QFileInfo fi(strNewDB);
    QString name = fi.fileName();
    name.replace(QRegularExpression(QStringLiteral("^DB_"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("DOC_"));
    return strNewDB.left(strNewDB.size() - fi.fileName().size()) + name;
}

void TCompanyForm::BuildAndRunCreation() {
    CreationRunning = true;
    pbCreate->setValue(0);
    const QString edition = CurrentProgCode;
    const QStringList names = CompanyScriptNames(edition);
    QString folder;
    GetTempFolder(folder);
    // The process id keeps two workstations' creations in one minute on one machine apart: the same
    // name would let one delete the other's scripts while its tool still reads them.
    const QString base = folder + QStringLiteral("r6") + stamp() + QLatin1Char('_') +
                         QString::number(QCoreApplication::applicationPid());
    QStringList files;
    try {
        for (int i = 0; i < names.size(); ++i) {
            QString text = CompanyScriptSource(names[i]);
            const QString file = base + QLatin1Char('_') + names[i] + QStringLiteral(".txt");
            QFile::remove(file);
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0)
                throw MolvoError(QStringLiteral("%1: %2").arg(file, out.errorString()));
            files << file;
        }
    } catch (const std::exception &e) {
        for (const QString &f : files) QFile::remove(f);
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

    const DbConnectParams params = newDbParams();
    QPointer<TCompanyForm> self(this);
    QThreadPool::globalInstance()->start([self, files, names, params]() {
        QString error;
        bool ok = true;
        // The tool runs the scripts on an empty database made here (dialect 3, UTF8, 16 KB pages); the
        // credentials reach the tool through its environment, so no file holds a password.
        try {
            DbConnectParams withoutForcedWrites = params;
            withoutForcedWrites.forcedWrites = 0;
            DbConnection c;
            c.create(withoutForcedWrites);
            c.close();
        } catch (const DbError &e) {
            ok = false;
            error = e.message();
        }
        for (int i = 0; i < files.size() && ok; ++i) {
            const DbIsqlResult r = DbIsql::runFile(files[i], params);
            if (!r.ok) {
                ok = false;
                error = QStringLiteral("%1 line %2: %3")
                            .arg(names[i])
                            .arg(r.failedLine)
                            .arg(r.message.isEmpty() ? r.output.trimmed() : r.message);
            }
            const int percent = scriptProgress(i + 1, int(files.size()));
            const QString line = ok ? QStringLiteral("Ran %1").arg(names[i]) : QString();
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
        }
        for (const QString &f : files) QFile::remove(f);
        if (ok) {
            try {
                setForcedWrites(params, true);
            } catch (const DbError &e) {
                ok = false;
                error = QStringLiteral("Forced writes cannot be switched on again for %1: %2")
                            .arg(params.database, e.message());
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, ok, error]() {
                if (self)
                    self->CreationScriptsDone(ok, error);
            },
            Qt::QueuedConnection);
    });
}

void TCompanyForm::FailCreation(const QString &what) {
    ErrList << what;
    for (DataChain *c : {&Company, &FinYear, &Periods, &GroupMas, &GroupDet, &Users, &TranNo, &TranCtrl})
        c->cds.Close();
    if (AppConnections.SQLConnAcctData)
        AppConnections.SQLConnAcctData->Close();
    if (AppConnections.FDConnection1)
        AppConnections.FDConnection1->Close();
    RemoveDatabase(newDbParams());
    if (docCreated_) {
        DbConnectParams doc = newDbParams();
        doc.database = docDbPath();
        RemoveDatabase(doc);
    }
    Log(QStringLiteral("Error:"));
    Log(QStringLiteral("Unable to create database for New company"));
    Log(what);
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
    QFile f(QDir(QDir::currentPath()).filePath(QStringLiteral("Error") + stamp() + QStringLiteral(".txt")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Text))
        f.write(ErrList.join(QLatin1Char('\n')).toUtf8() + '\n');
}

void TCompanyForm::CreationScriptsDone(bool ok, const QString &error) {
    if (!ok) {
        FailCreation(error);
        return;
    }
    const QString name = cdsCompanyRec.FieldByName(QStringLiteral("COMPANY_NAME")).AsString();
    try {
        CreateCompanyDocumentsDatabase();
        pbCreate->setValue(90);
        SaveNewCompany();
    } catch (const DbError &e) {
        FailCreation(e.message());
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
    btnCancel->setText(QStringLiteral("Çlose"));
    btnCancel->setEnabled(true);
    CreationRunning = false;
    emit creationFinished(true);
}

void TCompanyForm::CreateCompanyDocumentsDatabase() {
    Log(QStringLiteral("Preparing Document database.."));
    DbConnectParams doc = newDbParams();
    doc.database = docDbPath();
    doc.pageSize = 8192;
    doc.forcedWrites = 0;
    DbConnection c;
    c.create(doc);
    docCreated_ = true;
    DbScriptRunner(c).run(DocumentsDatabaseSchema);
    c.close();
    setForcedWrites(doc, true);
    Log(QStringLiteral("Created Document database.."));
}

void TCompanyForm::SaveNewCompany() {
    TConnection *acct = AppConnections.SQLConnAcctData;
    if (!acct)
        throw MolvoError(QStringLiteral("SQLConnAcctData is not set up."));
    acct->Close();
    ConnectionTarget target;
    target.database = strNewDB;
    acct->setTarget(target);
    DbConnection &conn = acct->connection();

    for (DataChain *c : {&Company, &FinYear, &Periods, &GroupMas, &GroupDet, &Users, &TranNo, &TranCtrl})
        c->Reopen();

    CopyCompanyAndFinYear();
    GeneratePeriods();
    CreateAdminUsersAndGroups();

    TRowSave save;
    for (DataChain *c : {&Periods, &FinYear, &Company, &GroupMas, &GroupDet, &Users, &TranNo})
        save.datasets << &c->cds;
    const TRowSaveResult saved = SaveRows(conn, save);
    if (saved.outcome == TRowSaveResult::Outcome::Refused)
        throw MolvoError(QStringLiteral("The new company's rows were refused by the database: ") +
                         saved.message);
    if (saved.outcome == TRowSaveResult::Outcome::Busy)
        throw MolvoError(QStringLiteral("The new company's rows were not written: a transaction is open."));
    if (saved.error)
        std::rethrow_exception(saved.error);
    if (!saved.saved())
        throw MolvoError(saved.message);
    SaveCompanyList(cdsCompLib);
    IsCompanyCreated = true;
}

void TCompanyForm::CopyCompanyAndFinYear() {
    DataSet &c = Company.cds;
    const bool appended = c.IsEmpty();
    if (appended) {
        c.Append();
        auto set = [&c](const char *name, const QVariant &v) {
            c.FieldByName(QLatin1String(name)).SetValue(v);
        };
        set("SALESMAN_MASTER", QStringLiteral("Y"));
        set("JOB_ALLOCATION", QStringLiteral("N"));
        set("LC_MODULE", QStringLiteral("N"));
        set("MULTIPLE_CURRENCY", QStringLiteral("N"));
        set("BC_CODE", QStringLiteral("BHD"));
        set("SUPPRESS_DECIMAL", 0.0);
        set("PDF_EMBED_FONTS", QStringLiteral("N"));
        set("PDF_FONT_ENCODING", QStringLiteral("A"));
        set("PDF_COMPRESSION_LEVEL", 0);
        set("PDF_IMAGE_COMPRESSION", 0);
        set("DOC_DATABASE", QStringLiteral("Y"));
    } else {
        c.First();
        c.Edit();
    }
    for (int i = 0; i < cdsCompanyRec.FieldCount(); ++i) {
        const Field &src = cdsCompanyRec.FieldAt(i);
        if (Field *dst = c.FindField(src.FieldName()))
            dst->SetValue(src.Value());
    }
    c.FieldByName(QStringLiteral("UPDATEVERSION"))
        .SetAsFloat(FourDigitVersion(SysVersions::programVersion()).toDouble());
    c.FieldByName(QStringLiteral("BANKRECON_TYPE")).SetAsString(QStringLiteral("S"));
    c.Post();

    const QList<NewPeriod> periods =
        GeneratePeriodDates(cdsFinYrRec.FieldByName(QStringLiteral("START_MONTH")).AsInteger(),
                            cdsFinYrRec.FieldByName(QStringLiteral("START_YEAR")).AsInteger(),
                            cdsFinYrRec.FieldByName(QStringLiteral("END_MONTH")).AsInteger(),
                            cdsFinYrRec.FieldByName(QStringLiteral("END_YEAR")).AsInteger());
    DataSet &y = FinYear.cds;
    y.Append();
    for (const char *name : {"FIN_YR_CODE", "START_MONTH", "START_YEAR", "END_MONTH", "END_YEAR"})
        y.FieldByName(QLatin1String(name)).SetValue(cdsFinYrRec.FieldByName(QLatin1String(name)).Value());
    // The year records how many periods it was given, so the session's period count is true.
    y.FieldByName(QStringLiteral("PERIODS")).SetAsInteger(int(periods.size()));
    y.FieldByName(QStringLiteral("STATUS")).SetAsString(QStringLiteral("O"));
    y.Post();
}

void TCompanyForm::cdsCompanyBeforePost(DataSet &ds) {
    const QString bc = ds.FieldByName(QStringLiteral("BC_CODE")).AsString();
    if (bc == QLatin1String("AUD"))
        ds.FieldByName(QStringLiteral("REG1CAPTION")).SetAsString(QStringLiteral("ABN"));
    else if (bc == QLatin1String("BHD"))
        ds.FieldByName(QStringLiteral("REG1CAPTION")).SetAsString(QStringLiteral("CR.No."));
    const int year = cdsFinYrRec.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
    DataSet &codes = TranCtrl.cds;
    DataSet &counters = TranNo.cds;
    for (codes.First(); !codes.Eof(); codes.Next()) {
        const int code = codes.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger();
        if (counters.Locate(QStringLiteral("FIN_YR_CODE;TRAN_CODE"), QVariantList{year, code}))
            continue;
        counters.Append();
        counters.FieldByName(QStringLiteral("FIN_YR_CODE")).SetAsInteger(year);
        counters.FieldByName(QStringLiteral("TRAN_CODE")).SetAsInteger(code);
        counters.FieldByName(QStringLiteral("TRAN_NO")).SetAsInteger(0);
        counters.FieldByName(QStringLiteral("VR_NO")).SetAsInteger(0);
        counters.Post();
    }
}

void TCompanyForm::cdsCompanyAfterPost(DataSet &ds) {
    const QString code = ds.FieldByName(QStringLiteral("COMPANY_CODE")).AsString();
    if (cdsCompLib.Locate(QStringLiteral("COMPANY_CODE"), code))
        cdsCompLib.Edit();
    else {
        cdsCompLib.Append();
        cdsCompLib.FieldByName(QStringLiteral("COMPANY_CODE")).SetAsString(code);
    }
    cdsCompLib.FieldByName(QStringLiteral("COMPANY_NAME"))
        .SetAsString(ds.FieldByName(QStringLiteral("COMPANY_NAME")).AsString());
    cdsCompLib.Post();
}

void TCompanyForm::GeneratePeriods() {
    const int year = cdsFinYrRec.FieldByName(QStringLiteral("FIN_YR_CODE")).AsInteger();
    DataSet &p = Periods.cds;
    for (const NewPeriod &np :
         GeneratePeriodDates(cdsFinYrRec.FieldByName(QStringLiteral("START_MONTH")).AsInteger(),
                             cdsFinYrRec.FieldByName(QStringLiteral("START_YEAR")).AsInteger(),
                             cdsFinYrRec.FieldByName(QStringLiteral("END_MONTH")).AsInteger(),
                             cdsFinYrRec.FieldByName(QStringLiteral("END_YEAR")).AsInteger())) {
        p.Append();
        p.FieldByName(QStringLiteral("PERIOD")).SetAsInteger(np.period);
        p.FieldByName(QStringLiteral("FIN_YR_CODE")).SetAsInteger(year);
        p.FieldByName(QStringLiteral("START_DATE")).SetAsDateTime(np.startDate.startOfDay());
        p.FieldByName(QStringLiteral("END_DATE")).SetAsDateTime(np.endDate.startOfDay());
        p.FieldByName(QStringLiteral("CLOSED")).SetAsInteger(0);
        p.Post();
    }
}

void TCompanyForm::CreateAdminUsersAndGroups() {
    QString package;
    bool withInventory = false;
    EditionPackages(CurrentProgCode, package, aPkg, withInventory);
    const QString userId = edtUserID->text().trimmed().toUpper();

    DataSet &gm = GroupMas.cds;
    auto group = [&gm](const QString &pkg, const QString &name) {
        if (gm.Locate(QStringLiteral("PKGCODE;GROUPID"), QVariantList{pkg, kAdministrator}))
            return;
        gm.Append();
        gm.FieldByName(QStringLiteral("PKGCODE")).SetAsString(pkg);
        gm.FieldByName(QStringLiteral("GROUPID")).SetAsString(kAdministrator);
        gm.FieldByName(QStringLiteral("GROUPNAME")).SetAsString(name);
        gm.Post();
    };
    group(QStringLiteral("AC"), QStringLiteral("ADMIN - ACCOUNTS"));
    group(package, QStringLiteral("ADMIN - ") + package);
    group(QStringLiteral("E"), QStringLiteral("ADMIN - PAYROLL"));
    if (withInventory)
        group(QStringLiteral("IV"), QStringLiteral("ADMIN - IV"));

    DataSet &gd = GroupDet.cds;
    QStringList packages = {QStringLiteral("AC"), package};
    if (withInventory)
        packages << QStringLiteral("IV");
    packages << QStringLiteral("E");
    for (const QString &pkg : packages) {
        for (const QString &user : {QStringLiteral("DBA"), userId}) {
            if (gd.Locate(QStringLiteral("PKGCODE;GROUPID;USERID"), QVariantList{pkg, kAdministrator, user}))
                continue;
            gd.Append();
            gd.FieldByName(QStringLiteral("PKGCODE")).SetAsString(pkg);
            gd.FieldByName(QStringLiteral("GROUPID")).SetAsString(kAdministrator);
            gd.FieldByName(QStringLiteral("USERID")).SetAsString(user);
            gd.Post();
        }
    }

    DataSet &u = Users.cds;
    auto addUser = [&u](const QString &id, const QString &name, const QString &passwordHash) {
        if (u.Locate(QStringLiteral("USERID"), id))
            return;
        u.Append();
        u.FieldByName(QStringLiteral("USERID")).SetAsString(id);
        u.FieldByName(QStringLiteral("USERNAME")).SetAsString(name);
        u.FieldByName(QStringLiteral("UPASSWORD")).SetAsString(passwordHash);
        u.Post();
    };
    // Without an installation password for DBA the account gets a random one nobody knows, so it cannot
    // sign in until an administrator sets a password.
    const QString dbaPassword = LoginSettings.InitialDBAPassword.isEmpty()
                                    ? QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64())
                                    : LoginSettings.InitialDBAPassword;
    addUser(QStringLiteral("DBA"), QStringLiteral("Database Administrator"), HashUserPassword(dbaPassword));
    addUser(userId, userId, HashUserPassword(edtPassword->text().trimmed()));
}

bool ShowNewCompanyWizard() {
    TCompanyForm form;
    form.FormShow();
    ExecModal(form);
    return form.IsCompanyCreated;
}
