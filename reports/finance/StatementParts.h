#pragma once
// Controls the statement and list screens share: date edits in the session's short format, the output
// block (Expanded, Save Report, "Output Report to", Open Saved Report / Preview / Close), the schedule row,
// and the period choice of Upto / For / Today with the period lookup (the choice variant of the period
// selection) bound to a From and To edit. Main thread only.

#include "reports/finance/rules/PeriodSelection.h"

#include <QList>
#include <QObject>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QPushButton;
class QWidget;

// "From" edit "To" edit, into grid row at column col onwards.
void AddDateRange(QWidget *parent, QGridLayout *grid, int row, int col, QDateEdit *&from, QDateEdit *&to);
QDateEdit *MakeDateEdit(QWidget *parent);

struct OutputControls {
    QCheckBox *expanded = nullptr, *save = nullptr;
    QButtonGroup *option = nullptr;  // 0 Screen, 1 Printer, 2 Excel
    QPushButton *open = nullptr, *print = nullptr, *close = nullptr;
};
// Rows row and row + 1 of the grid; the output choice names the print button.
OutputControls AddOutputControls(QWidget *parent, QGridLayout *grid, int row, const QString &closeCaption);
// "Schedule" and its combo over the whole row.
QComboBox *AddScheduleRow(QWidget *parent, QGridLayout *grid, int row);

class PeriodChoice : public QObject {
    Q_OBJECT
public:
    // The boxes and the lookup go into grid row; uptoFirst ticks "Upto" at start, else "For".
    PeriodChoice(QWidget *parent, QGridLayout *grid, int row, QDateEdit *from, QDateEdit *to, bool uptoFirst);
    QCheckBox *upto = nullptr, *forBox = nullptr, *today = nullptr;
    QComboBox *period = nullptr;
    // Loads the periods of the open year, chooses today's month's period and runs the start box's click.
    void load();

private:
    void show();
    void run(const std::function<void()> &change);
    QDateEdit *from_, *to_;
    bool uptoFirst_;
    std::unique_ptr<PeriodSelector> selector_;
    QList<PeriodRow> rows_;
};
