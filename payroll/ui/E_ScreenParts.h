#pragma once
// Small parts the payroll screens build alike: named buttons, the month list of a year's periods, a
// captioned editor bound to a data source, and a data grid with its columns.

#include "payroll/E_Common.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <utility>

class DataGrid;
class DataSource;
class QComboBox;
class QFormLayout;
class QPushButton;
class QWidget;

QPushButton *PayrollButton(QWidget *parent, const char *name, const QString &caption);
// A "Month" combo box of the periods ("mmmm yyyy"), the given one chosen; -1 chooses nothing.
QComboBox *MonthCombo(QWidget *parent, const QList<TPayPeriod> &periods, int chosen);
void FillMonths(QComboBox *box, const QList<TPayPeriod> &periods, int chosen);
// A read-only grid of the source with (field, caption) columns.
DataGrid *ListGrid(QWidget *parent, const char *name, DataSource *source,
                   std::initializer_list<std::pair<const char *, const char *>> columns);
