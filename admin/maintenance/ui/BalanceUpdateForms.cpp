/*
 * Builds the two System Maintenance screens and registers the maintenance screens and hooks with
 * the shell. The rebuild work runs in the calling thread on DirectConnection(), so the screens
 * lock their buttons first and paint their status text before each step. The inventory screen
 * keeps the years it read in years_ and the user's ticks in ticks_, two lists of the same shape,
 * while the period list shows one year at a time. A run passes its work through step(), which
 * stops doing anything once run_ holds a failure. finishRun() then reports the outcome, unlocks
 * the screen and clears run_.
 */
#include "admin/maintenance/ui/BalanceUpdateForms.h"

#include "admin/maintenance/BackupSet.h"
#include "admin/maintenance/SyncData.h"
#include "admin/maintenance/ui/BackupForm.h"
#include "admin/maintenance/ui/ConsolidationForm.h"
#include "admin/maintenance/ui/ImportXlsData.h"
#include "admin/maintenance/ui/RestoreForm.h"
#include "admin/maintenance/ui/SyncForm.h"
#include "admin/maintenance/ui/YearEndForm.h"
#include "platform/data/ExceptionText.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/Main.h"
#include "shell/ScreenRegistry.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

std::function<void()> TIVBalUpdateForm::UpdateDOStatus;

namespace {

// Paints pending changes in the middle of a run. User input is excluded, so a click made meanwhile
// cannot start a second run inside the first; Qt keeps it for the normal event loop.
void letScreenRepaint() {
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

TAcbalUpdateForm::TAcbalUpdateForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TAcbalUpdateForm"));
    setWindowTitle(QStringLiteral("System Maintenance"));
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("Accounts Data Verification"));
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    for (const QString &text :
         {QStringLiteral(
              "This process will re-process the data from all the financial years and rectifies any "
              "discrepancies found in account balances and allocations."),
          QStringLiteral(
              "Note: If you have a large volume of data this process can take considerable amount of time "
              "to complete")}) {
        auto *l = new QLabel(text);
        l->setWordWrap(true);
        layout->addWidget(l);
    }
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnExecute2 = new QPushButton(QStringLiteral("Execute"));
    cxbtnClose = new QPushButton(QStringLiteral("&Close"));
    buttons->addWidget(btnExecute2);
    buttons->addWidget(cxbtnClose);
    layout->addLayout(buttons);
    connect(btnExecute2, &QPushButton::clicked, this, [this]() { btnExecute2Click(); });
    connect(cxbtnClose, &QPushButton::clicked, this, [this]() { close(); });
}

// Runs the account rebuild in one call and turns an exception into text. An empty error string
// means success, so the choice of message rests on it alone.
void TAcbalUpdateForm::btnExecute2Click() {
    btnExecute2->setEnabled(false);
    cxbtnClose->setEnabled(false);
    // Declared outside the block so that the text outlives it: the wait cursor object is destroyed
    // and both buttons are enabled again before a message box opens.
    QString error;
    {
        WaitCursor wait;
        try {
            rebuild::AccountBalances(DirectConnection(), true);
        } catch (const std::exception &e) {
            error = rebuild::StepFailureText(e);
        }
    }
    btnExecute2->setEnabled(true);
    cxbtnClose->setEnabled(true);
    if (error.isEmpty())
        MessageDlgCaption(QString(),
                          QStringLiteral("Accounts balance updation process completed Successfully"),
                          mtInformation, mbOK, mbOK);
    else
        MessageDlg(error, mtError, mbOK);
}

TIVBalUpdateForm::TIVBalUpdateForm(QWidget *parent) : TScreenBase(parent) {
    setObjectName(QStringLiteral("TIVBalUpdateForm"));
    setWindowTitle(QStringLiteral("System Maintenance"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget;
    layout->addWidget(tabs);

    auto *first = new QWidget;
    auto *fl = new QVBoxLayout(first);
    cmbYear = new QComboBox;
    fl->addWidget(new QLabel(QStringLiteral("Financial Year")));
    fl->addWidget(cmbYear);
    cxCBSelect = new QCheckBox(QStringLiteral("Select all"));
    fl->addWidget(cxCBSelect);
    lstPeriods = new QListWidget;
    lstPeriods->setObjectName(QStringLiteral("lstPeriods"));
    fl->addWidget(lstPeriods, 1);
    auto *days = new QHBoxLayout;
    cbDay = new QCheckBox(QStringLiteral("Transaction Date"));
    edtFromDate = new QDateEdit;
    edtToDate = new QDateEdit;
    // The date editors start disabled and follow cbDay, whose toggled handler enables them
    // together with the cost-of-sales box.
    for (QDateEdit *e : {edtFromDate, edtToDate}) {
        e->setCalendarPopup(true);
        e->setEnabled(false);
    }
    cbCOS = new QCheckBox(QStringLiteral("COS Posting Only"));
    cbCOS->setEnabled(false);
    days->addWidget(cbDay);
    days->addWidget(edtFromDate);
    days->addWidget(edtToDate);
    days->addWidget(cbCOS);
    fl->addLayout(days);
    lblStatus = new QLabel;
    lblStatus2 = new QLabel;
    fl->addWidget(lblStatus);
    fl->addWidget(lblStatus2);
    auto *b1 = new QHBoxLayout;
    b1->addStretch();
    btnExecute = new QPushButton(QStringLiteral("Execute"));
    auto *close1 = new QPushButton(QStringLiteral("&Close"));
    b1->addWidget(btnExecute);
    b1->addWidget(close1);
    fl->addLayout(b1);
    tabs->addTab(first, QStringLiteral("Inventory Data Verification"));

    auto *second = new QWidget;
    auto *sl = new QVBoxLayout(second);
    auto *group = new QGroupBox;
    auto *gl = new QVBoxLayout(group);
    chkDOStatus = new QCheckBox(QStringLiteral("Update DO Status"));
    chkAssemblyCost = new QCheckBox(QStringLiteral("Update Assembly Cost"));
    chkReserved = new QCheckBox(QStringLiteral("Update Reserved Quantity"));
    chkOnOrder = new QCheckBox(QStringLiteral("Update On Order quantity"));
    for (QCheckBox *c : {chkDOStatus, chkAssemblyCost, chkReserved, chkOnOrder}) gl->addWidget(c);
    // The hook is looked at once, while the screen is built, so it has to be assigned before then;
    // a later assignment leaves this box disabled on a screen that is already open.
    chkDOStatus->setEnabled(bool(UpdateDOStatus));
    sl->addWidget(group);
    sl->addStretch();
    auto *b2 = new QHBoxLayout;
    b2->addStretch();
    btnRecalc = new QPushButton(QStringLiteral("Execute"));
    auto *close2 = new QPushButton(QStringLiteral("&Close"));
    b2->addWidget(btnRecalc);
    b2->addWidget(close2);
    sl->addLayout(b2);
    tabs->addTab(second, QStringLiteral("Recalculations"));

    connect(cmbYear, &QComboBox::currentIndexChanged, this, [this](int i) { showYear(i); });
    // Choosing a period fills in its date range. The From date must be set first, because its
    // change handler copies it into To. For a period of 1 to 31 March, From becomes 1 March and
    // drags To to 1 March, then the second line moves To to 31 March. In the other order To would
    // end on 1 March.
    connect(lstPeriods, &QListWidget::currentRowChanged, this, [this](int row) {
        const int y = cmbYear->currentIndex();
        if (y < 0 || row < 0 || row >= years_[y].periods.size())
            return;
        edtFromDate->setDate(years_[y].periods[row].start);
        edtToDate->setDate(years_[y].periods[row].end);
    });
    // Copies a tick from the list into ticks_, which is what a run reads. Taking back the tick of
    // a closed period emits itemChanged again, and that nested call stores false, so the outer
    // call can simply return.
    connect(lstPeriods, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const int y = cmbYear->currentIndex(), row = lstPeriods->row(item);
        if (y < 0 || row < 0)
            return;
        // A closed period cannot be ticked.
        if (years_[y].periods[row].closed && item->checkState() == Qt::Checked) {
            item->setCheckState(Qt::Unchecked);
            return;
        }
        ticks_[y][row] = item->checkState() == Qt::Checked;
    });
    // Listens to clicked and not toggled, because showYear() and SelectAll() set this box from
    // code. setChecked() emits toggled but not clicked, so they do not come back in here.
    connect(cxCBSelect, &QCheckBox::clicked, this, [this](bool on) { SelectAll(on); });
    // Switching to days reduces the range to the single From day, so a whole period left over from
    // the list is not run by accident; the user then widens it with To.
    connect(cbDay, &QCheckBox::toggled, this, [this](bool on) {
        edtFromDate->setEnabled(on);
        edtToDate->setEnabled(on);
        cbCOS->setEnabled(on);
        if (on)
            edtToDate->setDate(edtFromDate->date());
    });
    // To follows each change of From, so a range has to be entered From first.
    connect(edtFromDate, &QDateEdit::dateChanged, this, [this](const QDate &d) { edtToDate->setDate(d); });
    connect(btnExecute, &QPushButton::clicked, this, [this]() { btnExecuteClick(); });
    connect(btnRecalc, &QPushButton::clicked, this, [this]() { btnRecalcClick(); });
    for (QPushButton *c : {close1, close2}) connect(c, &QPushButton::clicked, this, [this]() { close(); });
    FormShow();
}

// Reloads the years and starts with nothing ticked, on the session's current year, or on the first
// one if that code is not in the list. When the years cannot be read the screen stays empty.
void TIVBalUpdateForm::FormShow() {
    years_.clear();
    ticks_.clear();
    try {
        years_ = rebuild::OpenYears(DirectConnection());
    } catch (const std::exception &) {
        years_.clear();
    }
    // Adding the first item to an empty combo box makes it current and would call showYear(0)
    // before ticks_ has a row for that year, which showYear() indexes without a check. The signals
    // stay blocked until both lists are complete.
    cmbYear->blockSignals(true);
    cmbYear->clear();
    int active = 0;
    for (int i = 0; i < years_.size(); ++i) {
        cmbYear->addItem(years_[i].text);
        ticks_ << QList<bool>(years_[i].periods.size(), false);
        if (years_[i].code == CurrentFinYrCode)
            active = i;
    }
    cmbYear->blockSignals(false);
    if (!years_.isEmpty()) {
        cmbYear->setCurrentIndex(active);
        // Called directly because setCurrentIndex() emits nothing when the active year is the
        // first one, which is already current after filling.
        showYear(active);
        lstPeriods->setCurrentRow(0);
        // Selecting the first row has just set To to the end of that period. The day range is to
        // begin as one day, so both editors go back to the period's first day; To needs its own
        // call because From may not change and then emits nothing.
        if (!years_[active].periods.isEmpty()) {
            edtFromDate->setDate(years_[active].periods[0].start);
            edtToDate->setDate(years_[active].periods[0].start);
        }
    }
}

// Rebuilds the period list from years_ and ticks_, so ticks survive a change of year. The list's
// signals are blocked meanwhile, and neither of its handlers sees the rows being replaced.
void TIVBalUpdateForm::showYear(int index) {
    lstPeriods->blockSignals(true);
    lstPeriods->clear();
    if (index >= 0 && index < years_.size()) {
        const rebuild::RebuildYear &year = years_[index];
        for (int i = 0; i < year.periods.size(); ++i) {
            auto *item = new QListWidgetItem(year.periods[i].start.toString(QStringLiteral("yyyy - MMMM")));
            Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
            // Without the enabled flag a closed period stays visible but cannot be ticked or
            // selected by the user.
            if (year.periods[i].closed)
                flags &= ~Qt::ItemIsEnabled;
            item->setFlags(flags);
            item->setCheckState(ticks_[index][i] ? Qt::Checked : Qt::Unchecked);
            lstPeriods->addItem(item);
        }
        // Select all shows as ticked when no open period lacks its tick. With 12 periods of which
        // 3 are closed, 9 ticks are enough. A year whose periods are all closed counts as ticked,
        // a year without periods does not.
        bool all = !year.periods.isEmpty();
        for (int i = 0; i < year.periods.size(); ++i)
            if (!year.periods[i].closed && !ticks_[index][i])
                all = false;
        cxCBSelect->setChecked(all);
    }
    lstPeriods->blockSignals(false);
}

// Changes the ticks of the year on show and leaves other years as they are. It writes ticks_
// directly and lets showYear() redraw the rows.
void TIVBalUpdateForm::SelectAll(bool on) {
    const int y = cmbYear->currentIndex();
    if (y < 0)
        return;
    for (int i = 0; i < years_[y].periods.size(); ++i) ticks_[y][i] = on && !years_[y].periods[i].closed;
    showYear(y);
    // showYear() has set the box by its own rule, which differs when the year has no open period:
    // clearing the box on a fully closed year would tick it again. This puts back what the user
    // clicked.
    cxCBSelect->setChecked(on);
}

void TIVBalUpdateForm::setBusy(bool busy) {
    for (QWidget *w :
         {static_cast<QWidget *>(btnExecute), static_cast<QWidget *>(btnRecalc),
          static_cast<QWidget *>(lstPeriods), static_cast<QWidget *>(cmbYear), static_cast<QWidget *>(cbDay)})
        w->setEnabled(!busy);
    // The dates come back only if day mode is on, the same rule as in the cbDay handler; enabling
    // them outright would open them in period mode.
    edtFromDate->setEnabled(!busy && cbDay->isChecked());
    edtToDate->setEnabled(!busy && cbDay->isChecked());
    cxCBSelect->setVisible(!busy);
}

bool TIVBalUpdateForm::step(const QString &status, const std::function<void(DbConnection &)> &work) {
    if (run_.failed())
        return false;
    WaitCursor wait;
    lblStatus2->setText(status);
    // The work blocks this thread, so the status has to be painted now or it would not be seen
    // until the step is over.
    letScreenRepaint();
    // DirectConnection() is called inside the work handed to run_, so trouble in getting the
    // connection belongs to the step just as trouble in the work does.
    const bool done = run_.run(status, [&work]() { work(DirectConnection()); });
    lblStatus2->clear();
    return done;
}

bool TIVBalUpdateForm::finishRun(const QString &done) {
    const bool finished = !run_.failed();
    if (finished) {
        lblStatus2->clear();
        lblStatus->setText(done);
    } else {
        lblStatus2->setText(run_.failureText());
        lblStatus->setText(QStringLiteral("-- NOT FINISHED --"));
    }
    // The screen is unlocked before the error box opens, and run_ is cleared after it, because the
    // box still needs the failure text.
    setBusy(false);
    if (!finished)
        MessageDlg(QStringLiteral("The rebuild did not finish.\n") + run_.failureText(), mtError, mbOK);
    run_ = {};
    return finished;
}

// Runs either a range of days or the ticked periods, depending on cbDay. The day branch asks for
// no confirmation and does not go on to the product totals.
void TIVBalUpdateForm::btnExecuteClick() {
    run_ = {};
    if (cbDay->isChecked()) {
        if (edtFromDate->date() > edtToDate->date()) {
            MessageDlg(QStringLiteral("From date should be less than To date!"), mtWarning, mbOK);
            edtToDate->setFocus();
            return;
        }
        setBusy(true);
        lblStatus->setText(QStringLiteral("Recalculating..."));
        const bool cos = cbCOS->isChecked();
        // One step per day, both ends included: 1 to 3 March makes three steps, equal dates make
        // one. The first failed day ends the loop, and finishRun() reports that day.
        for (QDate d = edtFromDate->date(); d <= edtToDate->date(); d = d.addDays(1)) {
            const QString day = QLocale().toString(d, QLocale::ShortFormat);
            if (!step(day, [d, cos](DbConnection &db) {
                    if (cos)
                        rebuild::UpdateCos(db, d);
                    else
                        rebuild::RecalcStock(db, d, d);
                }))
                break;
        }
        finishRun(QStringLiteral("-- DONE  --"));
        return;
    }
    if (MessageDlg(QStringLiteral(
                       "Please close all connections to the server before proceeeding \n\rAre you sure to do "
                       "this process?"),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    setBusy(true);
    // Each period's stock ledger carries on from the one before it, and the product columns are summed
    // from the whole ledger: after a failed step nothing later runs.
    for (int y = 0; y < years_.size() && !run_.failed(); ++y)
        for (int p = 0; p < years_[y].periods.size() && !run_.failed(); ++p) {
            // Ticks count in every year and not just in the one on show, in the order of years_.
            // The closed flag is tested again here, so a closed period is skipped whatever ticks_
            // says.
            const rebuild::RebuildPeriod &period = years_[y].periods[p];
            if (!ticks_[y][p] || period.closed)
                continue;
            // Opening stock goes in ahead of the first period of the year with code 1, and only
            // when that period is itself ticked. If the step fails, the break leaves the inner
            // loop and the outer condition ends the rest.
            if (years_[y].code == 1 && period.period == 1) {
                lblStatus->setText(QStringLiteral("Processing Opening Balances..."));
                if (!step(QStringLiteral("Processing Opening Balances..."),
                          [](DbConnection &db) { rebuild::InsertOpeningStock(db); }))
                    break;
            }
            lblStatus->setText(QStringLiteral("Recalculating... ") + years_[y].text);
            // The result can be ignored, since both loop conditions ask run_ for a failure before
            // another period starts.
            step(QStringLiteral("Recalculating Stock..."),
                 [&period](DbConnection &db) { rebuild::RecalcStock(db, period.start, period.end); });
        }
    // Comes after the last period; with nothing ticked it is the whole run. The log entry is
    // written only when this step succeeded, which also means that no earlier step failed.
    if (step(QStringLiteral("Recalculating Stock..."), [](DbConnection &db) { rebuild::RecalcProducts(db); }))
        rebuild::LogInventoryRebuild(DirectConnection());
    finishRun(QStringLiteral("-- DONE --"));
}

// Runs the ticked recalculations in a fixed order. After a failure the remaining calls to step()
// return at once, and finishRun() shows the error; its done text is empty because that branch is
// not reached.
void TIVBalUpdateForm::btnRecalcClick() {
    run_ = {};
    btnRecalc->setEnabled(false);
    btnExecute->setEnabled(false);
    if (chkDOStatus->isChecked() && UpdateDOStatus)
        step(QStringLiteral("Updating DO Status..."), [](DbConnection &) { UpdateDOStatus(); });
    if (chkAssemblyCost->isChecked())
        step(QStringLiteral("Updating Assembly Cost..."),
             [](DbConnection &db) { rebuild::UpdateAssemblyCost(db); });
    if (chkReserved->isChecked())
        step(QStringLiteral("Updating Reserved Quantity..."),
             [](DbConnection &db) { rebuild::RecalcReserved(db); });
    if (chkOnOrder->isChecked())
        step(QStringLiteral("Updating On Order Quantity..."),
             [](DbConnection &db) { rebuild::RecalcOnOrder(db); });
    if (run_.failed())
        finishRun(QString());
    else
        run_ = {};
    btnRecalc->setEnabled(true);
    btnExecute->setEnabled(true);
}

void RegisterMaintenanceScreens() {
    RegisterScreen<TBackupForm>(QStringLiteral("TBackupForm"));                // 501
    RegisterScreen<TRestoreForm>(QStringLiteral("TRestoreForm"));              // 502
    RegisterScreen<TConsolidationForm>(QStringLiteral("TConsolidationForm"));  // 511
    RegisterScreen<TAcbalUpdateForm>(QStringLiteral("TAcbalUpdateForm"));      // 513, AC
    RegisterScreen<TIVBalUpdateForm>(QStringLiteral("TIVBalUpdateForm"));      // 513, IV
    RegisterScreen<TImportXlsDataForm>(QStringLiteral("TImportXlsDataForm"));  // 512
    RegisterScreen<TSyncForm>(QStringLiteral("TSyncForm"));                    // 527, IV
    RegisterSyncExports();
    MainWindowServices.OpenYearEnd = [](int tag) { OpenYearEnd(tag); };
    // Hands the shell a check for an interrupted restore, which passes on just the message of the
    // result.
    InterruptedRestoreCheck = [](const DbConnectParams &company, const QString &name) {
        return backup::RecoverInterruptedRestore(company, name).message;
    };
}
