/*
 * Builds the buttons, month lists and read-only grids of the payroll screens, giving each an
 * object name by which it can be found.
 */
#include "E_ScreenParts.h"

#include "platform/ui/DataGrid.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalBlocker>

QPushButton *PayrollButton(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

void FillMonths(QComboBox *box, const QList<TPayPeriod> &periods, int chosen) {
    // Keeps clearing and refilling from sending currentIndexChanged, so a form's month handler
    // does not run for a change the user did not make.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const TPayPeriod &p : periods) box->addItem(p.monthYear());
    // Qt selects the first item added to an empty combo box, so the choice is made last; -1 then
    // removes that selection.
    box->setCurrentIndex(chosen);
}

QComboBox *MonthCombo(QWidget *parent, const QList<TPayPeriod> &periods, int chosen) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cmbMonth"));
    box->setMinimumWidth(160);
    FillMonths(box, periods, chosen);
    return box;
}

DataGrid *ListGrid(QWidget *parent, const char *name, DataSource *source,
                   std::initializer_list<std::pair<const char *, const char *>> columns) {
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setDataSource(source);
    for (const auto &[field, caption] : columns)
        grid->addColumn(QLatin1String(field), QString::fromUtf8(caption)).readOnly = true;
    // Called once after the last column is added, so the grid takes up the whole set together.
    grid->columnsChanged();
    grid->setEditable(false);
    return grid;
}
