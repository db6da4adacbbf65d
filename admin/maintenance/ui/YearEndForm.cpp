/*
 * Runs the wizard that sets up the next financial year. InitYearEndWizard loads the proposed year
 * into NewYear and the settings page, or shows why none can be opened and blocks Next.
 * EnterSummary copies the user's ending month and year back into NewYear, has them checked and
 * logs the choice, and RunWork saves that same NewYear. The steps share nothing but NewYear and
 * the controls, so they depend on running in that order.
 */
#include "admin/maintenance/ui/YearEndForm.h"

#include "admin/maintenance/BalanceRebuild.h"
#include "platform/data/ExceptionText.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Main.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Builds the settings page once. InitYearEndWizard must stay the last call, because it writes into
// the labels, spin boxes and group box created above it.
TYearEndForm::TYearEndForm(QWidget *parent) : TWizardForm(parent) {
    setObjectName(QStringLiteral("TYearEndForm"));
    setWelcomeText(QStringLiteral("Year end process\n\nThis wizard opens the next financial year of %1, "
                                  "with its periods, and carries the voucher numbering on.")
                       .arg(CompanyNameText));
    settingsPage()->addWidget(new QLabel(QStringLiteral("New financial year settings")));
    settingsPage()->addWidget(new QLabel(QStringLiteral("%1  %2").arg(CurrentCompCode, CompanyNameText)));
    settingsPage()->addWidget(new QLabel(CompanyYearText));
    grpParameters = new QGroupBox(QStringLiteral("Parameters for new Financial Year"));
    grpParameters->setObjectName(QStringLiteral("grpParameters"));
    auto *form = new QFormLayout(grpParameters);
    lblStart = new QLabel;
    lblStartYear = new QLabel;
    edtEndMonth = new QSpinBox;
    edtEndMonth->setObjectName(QStringLiteral("edtEndMonth"));
    edtEndMonth->setRange(1, 12);
    edtEndYear = new QSpinBox;
    edtEndYear->setObjectName(QStringLiteral("edtEndYear"));
    // QSpinBox clamps what setValue gives it to this range, so a proposed ending year outside 1980
    // to 2050 would be shown as the nearest limit. EnterSettings later raises the lower limit.
    edtEndYear->setRange(1980, 2050);
    form->addRow(QStringLiteral("Start Month"), lblStart);
    form->addRow(QStringLiteral("Start Year"), lblStartYear);
    form->addRow(QStringLiteral("Ending Month"), edtEndMonth);
    form->addRow(QStringLiteral("Ending Year"), edtEndYear);
    settingsPage()->addWidget(grpParameters);
    lblMessage = new QLabel;
    settingsPage()->addWidget(lblMessage);
    settingsPage()->addStretch();
    InitYearEndWizard();
}

void TYearEndForm::InitYearEndWizard() {
    ResetWizard();
    // Stays false unless PrepareNewFinYear returns, so either catch below leaves the parameters
    // hidden by the last line of this method.
    LastFinYr = false;
    try {
        NewYear = yearend::PrepareNewFinYear(DirectConnection(), CurrentFinYrCode);
        LastFinYr = true;
        setWindowTitle(QStringLiteral("Creating new Financial Year Wizard -"));
        lblStart->setText(rebuild::MonthName(NewYear.startMonth));
        lblStartYear->setText(QString::number(NewYear.startYear));
        edtEndMonth->setValue(NewYear.endMonth);
        edtEndYear->setValue(NewYear.endYear);
    } catch (const MolvoError &e) {
        lblMessage->setText(e.message());
        bbtnNext->setEnabled(false);
    } catch (const DbError &e) {
        lblMessage->setText(exceptionText(e));
        bbtnNext->setEnabled(false);
    }
    // Reached on success and after both handled errors. On an error the group disappears and
    // lblMessage, which stands outside it, remains to give the reason.
    grpParameters->setVisible(LastFinYr);
}

// Narrows the year only. With a start of April 2024 the user cannot go below 2024, but can still
// pick February 2024, so the month and year together are left to the check in EnterSummary.
void TYearEndForm::EnterSettings() {
    edtEndYear->setMinimum(NewYear.startYear);
    edtEndMonth->setFocus();
}

void TYearEndForm::EnterSummary() {
    NewYear.endMonth = edtEndMonth->value();
    NewYear.endYear = edtEndYear->value();
    // Comes before the period count and the log lines: if the check throws, neither is reached,
    // and the log gets no summary of a refused year.
    yearend::CheckNewFinYear(NewYear);
    NewYear.periods =
        yearend::PeriodCount(NewYear.startMonth, NewYear.startYear, NewYear.endMonth, NewYear.endYear);
    AddLogLine(QStringLiteral("***********************************************"));
    AddLogLine(QStringLiteral("Selected Company..") + CurrentCompCode);
    AddLogLine(QStringLiteral("Current Financial Year..") + CompanyYearText);
    AddLogLine(QStringLiteral("New Financial Year..") + yearend::NewFinYearText(NewYear));
    AddLogLine(QStringLiteral("***********************************************"));
}

// Cancel becomes the Close button of the finished wizard. It is disabled while the year is being
// written, so each path that ends here normally has to enable it again.
void TYearEndForm::RunWork() {
    bbtnCancel->setText(QStringLiteral("Close"));
    bbtnCancel->setEnabled(false);
    const QString stars(52, QLatin1Char('*'));
    {
        // The inner block limits the wait cursor to the save itself; it ends before Close is
        // enabled on the successful path.
        WaitCursor wait;
        try {
            AddLogLine(QStringLiteral("Creating new financial year..") + CurrentCompCode + QLatin1Char(' ') +
                       QString::number(NewYear.code));
            // The callback puts the progress lines of SaveYearEnd into the same log, between the
            // opening line above and the completion lines below.
            yearend::SaveYearEnd(DirectConnection(), CurrentFinYrCode, NewYear,
                                 [this](const QString &line) { AddLogLine(line); });
            AddLogLine(QStringLiteral("Completing new financial year creation."));
            AddLogLine(stars);
            AddLogLine(QStringLiteral("Financial year creation is over"));
            AddLogLine(QStringLiteral("******************E N D*************************"));
        } catch (const MolvoError &e) {
            AddLogLine(e.message());
            // The return below skips the enabling at the end of the method, so the button is
            // released here, before the message box waits for the user.
            bbtnCancel->setEnabled(true);
            MessageDlg(e.message(), mtError, mbOK);
            return;
        }
    }
    bbtnCancel->setEnabled(true);
}

// Return and keypad Enter move to the next control, like Tab, and are not passed to TWizardForm,
// so neither key acts on the wizard through its own handler.
void TYearEndForm::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        focusNextChild();
        return;
    }
    TWizardForm::keyPressEvent(event);
}

void OpenYearEnd(int tag) {
    TRightsKeeper keep;
    SetFormRights(505, QStringLiteral("AC"));
    // CanView is read only after SetFormRights has run for this form. Without the right the
    // function ends silently, before a wizard is built or the database is asked for a new year.
    if (!CanView)
        return;
    auto form = std::make_unique<TYearEndForm>();
    form->setProperty("Tag", tag);
    ExecWizardModal(std::move(form), MainForm, QSize(560, 420));
}
