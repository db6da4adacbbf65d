/*
 * Turns a click on a package button into a call of OpenBalanceUpdateHandler with the package code
 * and the pressed button. The constructor builds the groups, connects the buttons and ends with
 * FormCreate, which shows or hides the package groups by the running program code. The screen
 * holds no records and opens no balance update itself.
 */
#include "DataVerification.h"

#include "shell/core/GlobalVars.h"

#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

std::function<void(const QString &, QWidget *, int)> OpenBalanceUpdateHandler;

TDataVerificationForm::TDataVerificationForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TDataVerificationForm"));
    setWindowTitle(QStringLiteral("System Maintenance"));
    auto *layout = new QVBoxLayout(this);
    // button refers to the member pointer itself, so the connect calls below find it already set.
    auto group = [this, layout](QPushButton *&button, const QString &caption) {
        auto *box = new QGroupBox(this);
        button = new QPushButton(caption, box);
        (new QVBoxLayout(box))->addWidget(button);
        layout->addWidget(box);
        return box;
    };
    group(btnAcData, QStringLiteral("Accounts Data Verification"));
    IVLayoutGroup = group(btnIvData, QStringLiteral("Inventory Data Verification"));
    RELayoutGroup = group(btnReData, QStringLiteral("Realestate Data Verification"));
    SPLayoutGroup = group(btnSPData, QStringLiteral("Shipping Data Verification"));
    cxbtnClose = new QPushButton(QStringLiteral("&Close"), this);
    layout->addWidget(cxbtnClose);
    connect(btnAcData, &QPushButton::clicked, this, [this]() { btnAcDataClick(); });
    connect(btnIvData, &QPushButton::clicked, this, [this]() { btnIvDataClick(); });
    connect(btnReData, &QPushButton::clicked, this, [this]() { btnReDataClick(); });
    connect(btnSPData, &QPushButton::clicked, this, [this]() { btnSPDataClick(); });
    connect(cxbtnClose, &QPushButton::clicked, this, [this]() { cxbtnCloseClick(); });
    FormCreate();
}

void TDataVerificationForm::FormCreate() {
    const QString e = CurrentProgCode;
    // Whole codes are compared: MOLVORP shows the real estate group and hides the other two, and a
    // code not listed here hides all three. The accounts group is left alone.
    IVLayoutGroup->setVisible(e == QLatin1String("MOLVOI") || e == QLatin1String("MOLVOIP"));
    RELayoutGroup->setVisible(e == QLatin1String("MOLVOR") || e == QLatin1String("MOLVORP"));
    SPLayoutGroup->setVisible(e == QLatin1String("MOLVOS") || e == QLatin1String("MOLVOSP"));
}

void TDataVerificationForm::open(const QString &package, QWidget *sender) {
    // Without a registered handler a click does nothing. The form number is the same for the four
    // packages; only the code tells them apart.
    if (OpenBalanceUpdateHandler)
        OpenBalanceUpdateHandler(package, sender, 513);
}

void TDataVerificationForm::btnAcDataClick() {
    open(QStringLiteral("AC"), btnAcData);
}

void TDataVerificationForm::btnIvDataClick() {
    open(QStringLiteral("IV"), btnIvData);
}

void TDataVerificationForm::btnReDataClick() {
    open(QStringLiteral("RE"), btnReData);
}

void TDataVerificationForm::btnSPDataClick() {
    open(QStringLiteral("SP"), btnSPData);
}

void TDataVerificationForm::cxbtnCloseClick() {
    close();
}
