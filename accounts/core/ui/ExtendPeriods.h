#pragma once
// TExtendPeriodsForm ("Extend Period"): the month and year the open financial year is to end in. The
// end may not lie before the month of the year's last voucher. ShowExtendPeriods shows it modally.

#include <QDate>
#include <QDialog>

class QComboBox;
class QSpinBox;

class TExtendPeriodsForm : public QDialog {
    Q_OBJECT
public:
    TExtendPeriodsForm(int month, int year, const QDate &earliest, QWidget *parent = nullptr);
    QComboBox *cbMonth;  // "Up to Month"
    QSpinBox *seYear;    // "Up to Year"
    bool Accepted = false;
    void OkBtnClick();

private:
    QDate earliest_;
};

// True with the chosen month and year when the user confirmed an end not before the month of earliest;
// false with both set to 0 otherwise.
bool ShowExtendPeriods(int &month, int &year, const QDate &earliest);
