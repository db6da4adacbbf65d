#pragma once
// TConsolidationForm ("Consolidation"): builds the consolidated company of the active financial year from
// the companies the user ticks (page "Setup"), on Finish (page "Process Consolidation"), then lets the main
// window switch its connections to the consolidated database for its reports, and back.

#include "shell/ScreenBase.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// True while the main window works on the consolidated database.
extern bool ConsolidatedCompanyOpen;

class TConsolidationForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TConsolidationForm(QWidget *parent = nullptr);

    QTableWidget *grdCompanies = nullptr;  // "Code", "Company Name", the tick; in order of name
    QLabel *lblProgress = nullptr;
    QPushButton *btnBack = nullptr, *btnNext = nullptr, *btnFinish = nullptr, *btnCancel = nullptr;
    QPushButton *btnSwitch2ConsCompany = nullptr, *btnSwitchBack = nullptr;

    void FormCreate();
    void RunConsolidation();
    QStringList TickedCompanies() const;  // codes, in order of name
    QString ConsolidatedDatabase() const;
    void btnSwitch2ConsCompanyClick();
    void btnSwitchBackClick();

private:
    void showPage(int page);
    QStackedWidget *pages_ = nullptr;
};
