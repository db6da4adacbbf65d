#pragma once
// The financial-year chooser TChangeCompFYForm ("Change Financial Year"): the company's years as their
// year text, opened on the session's year; "Apply" leaves the login data module's cdsFinYr on the chosen
// year for the company and year change of the main window. Modal through ExecModal, so tests answer it
// by its object name. Main thread only.

#include <QDialog>

class QListWidget;
class QPushButton;

class TChangeCompFYForm : public QDialog {
    Q_OBJECT
public:
    explicit TChangeCompFYForm(QWidget *parent = nullptr);

    QListWidget *grdYears = nullptr;  // one row per year, its FIN_YR_CODE as the row's data
    QPushButton *btnApply = nullptr;
    QPushButton *btnClose = nullptr;

    // Reopens cdsFinYr, lists its years on the session's one and shows the chooser; true when "Apply"
    // was pressed, cdsFinYr then on the chosen year (on the session's year otherwise).
    bool Setup();
};

// The main window's year change: TChangeCompFYForm.Setup on a chooser of its own.
bool ShowChangeCompanyYear();
