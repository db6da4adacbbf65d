#include "SystemSettings.h"

#include "platform/ui/MessageDlg.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TSystemSettingsForm::TSystemSettingsForm(QWidget *parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("System Settings"));
    auto *l = new QVBoxLayout(this);
    const auto add = [this, l](const char *name, const QString &caption, const char *package) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(220);
        l->addWidget(b, 0, Qt::AlignLeft);
        if (package)
            connect(b, &QPushButton::clicked, this, [this, package] {
                try {
                    OpenSettingsScreen(QLatin1String(package), this, 508);
                } catch (const std::exception &e) {
                    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
                }
            });
        return b;
    };
    btnSystemSettings = add("btnSystemSettings", QStringLiteral("System Settings"), "AC");
    btnInventorySettings = add("btnInventorySettings", QStringLiteral("Inventory Settings"), "IV");
    btnRealestateSettings = add("btnRealestateSettings", QStringLiteral("Realestate Settings"), "RE");
    btnShippingSettings = add("btnShippingSettings", QStringLiteral("Shipping Settings"), "SP");
    btnPayrollSettings = add("btnPayrollSettings", QStringLiteral("Payroll Settings"), "E");
    btnClose = add("btnClose", QStringLiteral("&Close"), nullptr);
    l->addStretch();
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

void TSystemSettingsForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TSystemSettingsForm::FormShow() {
    const auto edition = [](std::initializer_list<const char *> codes) {
        for (const char *c : codes)
            if (CurrentProgCode == QLatin1String(c))
                return true;
        return false;
    };
    btnInventorySettings->setVisible(edition({"MOLVOI", "MOLVOIP", "MOLVOIS", "MOLVORP", "MOLVOSP"}));
    btnShippingSettings->setVisible(edition({"MOLVOS", "MOLVOSP", "MOLVOSDS"}));
    btnRealestateSettings->setVisible(edition({"MOLVOR", "MOLVORP"}));
    // The payroll settings are where timesheets are switched on, so they cannot wait for them.
    btnPayrollSettings->setVisible(InstalledPackages.contains(QStringLiteral("PY")));
}
