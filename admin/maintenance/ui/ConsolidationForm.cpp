/*
 * Leads the user through a consolidation in three pages: tick companies, confirm, then switch the
 * main window between the company's own database and the consolidated one. The ticks in the grid
 * are the only record of the choice, read again for the confirmation text and for the run. The run
 * happens in the calling thread and reports through lblProgress. Switching points the main
 * window's two connections at the other database and rebuilds its menus, and
 * ConsolidatedCompanyOpen remembers which side is open.
 */
#include "admin/maintenance/ui/ConsolidationForm.h"

#include "admin/maintenance/Consolidation.h"
#include "platform/data/ExceptionText.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Main.h"
#include "shell/Session.h"
#include "shell/TarvenMenus.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Kept outside the form, so the state outlives it: a consolidation screen opened later can still
// switch back.
bool ConsolidatedCompanyOpen = false;

TConsolidationForm::TConsolidationForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TConsolidationForm"));
    setWindowTitle(QStringLiteral("Consolidation"));
    auto *layout = new QVBoxLayout(this);
    pages_ = new QStackedWidget;
    layout->addWidget(pages_, 1);

    auto *setup = new QWidget;
    auto *sl = new QVBoxLayout(setup);
    sl->addWidget(new QLabel(QStringLiteral("Setup\nChoose companies for consolidation and click Next")));
    grdCompanies = new QTableWidget(0, 3);
    grdCompanies->setObjectName(QStringLiteral("grdCompanies"));
    grdCompanies->setHorizontalHeaderLabels(
        {QStringLiteral("Code"), QStringLiteral("Company Name"), QString()});
    grdCompanies->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdCompanies->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sl->addWidget(grdCompanies, 1);
    pages_->addWidget(setup);

    auto *process = new QWidget;
    auto *pl = new QVBoxLayout(process);
    pl->addWidget(new QLabel(QStringLiteral("Process Consolidation\nClick Finish to process Consolidation")));
    lblProgress = new QLabel;
    lblProgress->setWordWrap(true);
    pl->addWidget(lblProgress, 1);
    pages_->addWidget(process);

    auto *result = new QWidget;
    auto *rl = new QVBoxLayout(result);
    btnSwitch2ConsCompany = new QPushButton(QStringLiteral("Switch to Consolidated Company"));
    btnSwitchBack = new QPushButton(QStringLiteral("Switch Back"));
    // Being checkable, the two buttons show which database is open. They are not in an exclusive
    // group, so each click handler sets both states itself.
    for (QPushButton *b : {btnSwitch2ConsCompany, btnSwitchBack}) {
        b->setCheckable(true);
        rl->addWidget(b);
    }
    rl->addStretch();
    pages_->addWidget(result);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnBack = new QPushButton(QStringLiteral("Back"));
    btnNext = new QPushButton(QStringLiteral("Next"));
    btnFinish = new QPushButton(QStringLiteral("Finish"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"));
    for (QPushButton *b : {btnBack, btnNext, btnFinish, btnCancel}) buttons->addWidget(b);
    layout->addLayout(buttons);

    // Writes the ticked names, one to a line, and the financial year into the label of the next
    // page, so the user can check the choice before Finish.
    connect(btnNext, &QPushButton::clicked, this, [this]() {
        QString text = QStringLiteral("Consolidating\n\r");
        for (int r = 0; r < grdCompanies->rowCount(); ++r)
            if (grdCompanies->item(r, 2)->checkState() == Qt::Checked)
                text += grdCompanies->item(r, 1)->text() + QStringLiteral("\n\r");
        lblProgress->setText(text + QStringLiteral("for Financial Year ") + CompanyYearText);
        showPage(1);
    });
    connect(btnBack, &QPushButton::clicked, this, [this]() {
        btnFinish->setEnabled(true);
        btnCancel->setText(QStringLiteral("Cancel"));
        showPage(0);
    });
    connect(btnFinish, &QPushButton::clicked, this, [this]() {
        btnFinish->setEnabled(false);
        RunConsolidation();
        showPage(2);
        // Marks the company's own database as the open one. setChecked() does not emit clicked, so
        // no switch is carried out here.
        btnSwitchBack->setChecked(true);
        btnCancel->setText(QStringLiteral("Close"));
    });
    connect(btnCancel, &QPushButton::clicked, this, [this]() { close(); });
    connect(btnSwitch2ConsCompany, &QPushButton::clicked, this, [this]() { btnSwitch2ConsCompanyClick(); });
    connect(btnSwitchBack, &QPushButton::clicked, this, [this]() { btnSwitchBackClick(); });
    FormCreate();
}

// Sets the page and the buttons that belong to it: Next on page 0, Back and Finish on page 1. On
// page 2 just btnCancel is left, so there is no way back into the wizard from the result.
void TConsolidationForm::showPage(int page) {
    pages_->setCurrentIndex(page);
    btnBack->setEnabled(page == 1);
    btnNext->setEnabled(page == 0);
    btnFinish->setEnabled(page == 1);
}

// Fills the grid with a row for each company. If the list cannot be loaded and stays inactive, the
// grid is empty and the screen still opens.
void TConsolidationForm::FormCreate() {
    DataSet list;
    try {
        LoadCompanyList(list);
    } catch (const std::exception &) {
    }
    QList<std::pair<QString, QString>> companies;
    if (list.Active())
        for (list.First(); !list.Eof(); list.Next())
            companies.append({list.FieldByName(QStringLiteral("COMPANY_CODE")).AsString().trimmed(),
                              list.FieldByName(QStringLiteral("COMPANY_NAME")).AsString().trimmed()});
    // Sorts by name with plain string comparison, in which capitals come before small letters:
    // "Zeta" stands ahead of "alpha". This order carries over to the list passed to the
    // consolidation.
    std::sort(companies.begin(), companies.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    grdCompanies->setRowCount(int(companies.size()));
    for (int r = 0; r < companies.size(); ++r) {
        grdCompanies->setItem(r, 0, new QTableWidgetItem(companies[r].first));
        grdCompanies->setItem(r, 1, new QTableWidgetItem(companies[r].second));
        auto *tick = new QTableWidgetItem;
        // The box can be ticked although the grid allows no editing, because toggling a check
        // state opens no editor. The item must exist in each row, as the loops over column 2 use
        // it without a null test.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        tick->setCheckState(Qt::Unchecked);
        grdCompanies->setItem(r, 2, tick);
    }
    showPage(0);
}

QStringList TConsolidationForm::TickedCompanies() const {
    QStringList codes;
    for (int r = 0; r < grdCompanies->rowCount(); ++r)
        if (grdCompanies->item(r, 2)->checkState() == Qt::Checked)
            codes << grdCompanies->item(r, 0)->text();
    return codes;
}

// Derives the path from the database location and the first date of the active year, so each
// financial year leads to its own path argument. Returns an empty string when the year's dates
// cannot be read.
QString TConsolidationForm::ConsolidatedDatabase() const {
    try {
        return consolidate::ConsolidatedDatabasePath(
            DatabaseLocation, consolidate::YearDates(DirectConnection(), CurrentFinYrCode).first);
    } catch (const std::exception &) {
        return QString();
    }
}

void TConsolidationForm::RunConsolidation() {
    WaitCursor wait;
    try {
        QList<std::pair<QString, QString>> companies;
        for (int r = 0; r < grdCompanies->rowCount(); ++r)
            if (grdCompanies->item(r, 2)->checkState() == Qt::Checked)
                companies.append({grdCompanies->item(r, 0)->text(), grdCompanies->item(r, 1)->text()});
        const consolidate::Request request = consolidate::SessionRequest(
            DirectConnection(), CurrentFinYrCode, DatabaseLocation, CurrentUserID, companies);
        // Each progress text is painted at once, since the run holds this thread. Input is
        // excluded, so the ticks cannot be changed or the form closed by a click while it works.
        consolidate::Run(request, [this](const QString &text) {
            lblProgress->setText(text);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        lblProgress->clear();
    } catch (const DbError &e) {
        lblProgress->clear();
        MessageDlg(exceptionText(e), mtError, mbOK);
    } catch (const MolvoError &e) {
        lblProgress->clear();
        MessageDlg(e.message(), mtError, mbOK);
    }
}

void TConsolidationForm::btnSwitch2ConsCompanyClick() {
    btnSwitch2ConsCompany->setChecked(true);
    btnSwitchBack->setChecked(false);
    if (!MainForm)
        return;
    // The path is worked out before anything is closed, because it reads the year's dates through
    // DirectConnection().
    const QString database = ConsolidatedDatabase();
    MainForm->CloseDatabases();
    ConnectionTarget target;
    target.database = database;
    // Both connections of the main window get the same target; changing one alone would leave its
    // data split between two databases.
    MainForm->SQLConnAcctData.setTarget(target);
    MainForm->FDConnection1.setTarget(target);
    MainForm->ClearMenus();
    MainForm->PopulateACMenus();
    // Only the statements, ledger, trial balance, balance sheet, profit and loss and the four analyses
    // work on the consolidated company.
    static const QList<int> reports = {304, 317, 309, 323, 322, 601, 602, 603, 604};
    // Walks the form numbers 100 to 699 and hides whatever is not in the list: 304 stays, 305
    // goes. Numbers without a menu item give null and are skipped. The full menu is built just
    // before, so this has to follow PopulateACMenus().
    for (int formNo = 100; formNo < 700; ++formNo)
        if (QAction *item = MainForm->MenuItemOfTag(MenuTag(QStringLiteral("AC"), formNo)))
            item->setVisible(reports.contains(formNo));
    MainForm->PopulateSideMenu();
    MainForm->DisableToolsMenu();
    ConsolidatedCompanyOpen = true;
}

// Sets the button states in any case, but touches the connections and menus only if the
// consolidated database is open, so a second click does no further work.
void TConsolidationForm::btnSwitchBackClick() {
    btnSwitch2ConsCompany->setChecked(false);
    btnSwitchBack->setChecked(true);
    if (!MainForm || !ConsolidatedCompanyOpen)
        return;
    // The connections return to the company first and the menus are rebuilt after that, which also
    // brings back the items hidden for the consolidated company.
    MainForm->SetDatabase();
    if (SessionHooks.BuildMenus)
        SessionHooks.BuildMenus();
    ConsolidatedCompanyOpen = false;
}
