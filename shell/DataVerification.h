#pragma once
// The system-maintenance launcher TDataVerificationForm ("System Maintenance"): one button per package
// that leads, after the rights check of form 513, to that package's balance-update screen. The screens
// are opened through OpenBalanceUpdateHandler, which the dispatcher registers. Main thread only.

#include "shell/ScreenBase.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QPushButton;

// Opens the balance update of a package for the button pressed (form 513): registered by the dispatcher.
extern std::function<void(const QString &package, QWidget *sender, int formNo)> OpenBalanceUpdateHandler;

class TDataVerificationForm : public TScreenBase {
public:
    explicit TDataVerificationForm(QWidget *parent = nullptr);

    void FormCreate();
    void btnAcDataClick();
    void btnIvDataClick();
    void btnReDataClick();
    void btnSPDataClick();
    void cxbtnCloseClick();

    QPushButton *btnAcData = nullptr, *btnIvData = nullptr, *btnReData = nullptr, *btnSPData = nullptr,
                *cxbtnClose = nullptr;
    QGroupBox *IVLayoutGroup = nullptr, *RELayoutGroup = nullptr, *SPLayoutGroup = nullptr;

private:
    void open(const QString &package, QWidget *sender);
};
