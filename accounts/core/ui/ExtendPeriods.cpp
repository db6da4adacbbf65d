/*
 * Lets the user pick the month and year up to which a financial year is to run, and hands them
 * back only after a valid, confirmed choice. ShowExtendPeriods runs the dialog modally. OK passes
 * through OkBtnClick, whose verdict in Accepted decides the dialog's result code, and the caller's
 * variables are filled from the two editors.
 */
#include "accounts/core/ui/ExtendPeriods.h"

#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

// earliest is cut back to the first of its month because the chosen end is also built as day 1.
// With 17 March 2024 the limit is 1 March, so March 2024 passes and February 2024 is refused.
TExtendPeriodsForm::TExtendPeriodsForm(int month, int year, const QDate &earliest, QWidget *parent)
    : QDialog(parent), earliest_(QDate(earliest.year(), earliest.month(), 1)) {
    setObjectName(QStringLiteral("ExtendPeriodsForm"));
    setWindowTitle(QStringLiteral("Extend Period"));
    auto *form = new QFormLayout(this);
    cbMonth = new QComboBox(this);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    for (int m = 1; m <= 12; ++m) cbMonth->addItem(QLocale::c().monthName(m), m);
    cbMonth->setCurrentIndex(std::clamp(month, 1, 12) - 1);
    seYear = new QSpinBox(this);
    seYear->setObjectName(QStringLiteral("seYear"));
    seYear->setRange(2000, 3000);
    seYear->setValue(std::clamp(year, 2000, 3000));
    form->addRow(QStringLiteral("Up to Month"), cbMonth);
    form->addRow(QStringLiteral("Up to Year"), seYear);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkBtn"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        OkBtnClick();
        // Accepted is the form's own flag, which hides QDialog's enumerator of that name. A
        // refused date or a No therefore closes the dialog as rejected; it does not stay open for
        // another try.
        done(Accepted ? QDialog::Accepted : QDialog::Rejected);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TExtendPeriodsForm::OkBtnClick() {
    // Cleared first, so the early return below leaves a refusal behind.
    Accepted = false;
    const QDate end(seYear->value(), cbMonth->currentData().toInt(), 1);
    if (end < earliest_) {
        MessageDlg(QStringLiteral("Invalid date! Transaction Exists after the end date"), mtError, mbOK);
        return;
    }
    Accepted =
        MessageDlg(QStringLiteral("Do you want to change this financial year up to ") +
                       cbMonth->currentText() + QStringLiteral(", ") + QString::number(seYear->value()) +
                       QStringLiteral("\n\r") + QStringLiteral("Are you sure?"),
                   mtConfirmation, mbYesNo) == mrYes;
}

bool ShowExtendPeriods(int &month, int &year, const QDate &earliest) {
    TExtendPeriodsForm dialog(month, year, earliest);
    ExecModal(dialog);
    if (dialog.Accepted && dialog.result() == QDialog::Accepted) {
        month = dialog.cbMonth->currentData().toInt();
        year = dialog.seYear->value();
        return true;
    }
    month = 0;
    year = 0;
    return false;
}
