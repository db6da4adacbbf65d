/*
 * Prints the daily movements of the accounts in one chosen group over a range of dates. The
 * constructor builds the controls and then runs FormCreate, which loads the groups and sets both
 * dates to the working date. Print checks the choice, reads the rows, copies them into plDaily and
 * outputs them through rptDaily. The combo box and groups_ are parallel lists, so a position in
 * one is used directly in the other.
 */
#include "reports/finance/DailySummary.h"

#include "platform/sys/Questions.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/StatementParts.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/DataChain.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TDailySummaryForm::TDailySummaryForm(QWidget *parent)
    : TScreenBase(parent),
      plDaily(QStringLiteral("plDaily"), {QStringLiteral("VOUCHER_DATE"), QStringLiteral("AC_CODE"),
                                          QStringLiteral("AC_NAME"), QStringLiteral("AMOUNT")}) {
    setWindowTitle(QStringLiteral("Daily Summary"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Account Group"), this), 0, 0);
    cxCBLName = new QComboBox(this);
    cxCBLName->setObjectName(QStringLiteral("cxCBLName"));
    cxCBLName->setEditable(true);
    // Typed text is not added to the list, which keeps the item positions equal to those in
    // groups_.
    cxCBLName->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(cxCBLName, 0, 1);
    auto *date = new QGroupBox(QStringLiteral("Date"), this);
    auto *dl = new QGridLayout(date);
    AddDateRange(date, dl, 0, 0, cxdpFromDate, cxdpToDate);
    grid->addWidget(date, 1, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    cxBtnExecute = new QPushButton(QStringLiteral("Print"), this);
    cxBtnClose = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(cxBtnExecute);
    buttons->addWidget(cxBtnClose);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    connect(cxBtnExecute, &QPushButton::clicked, this, [this] { cxBtnExecuteClick(); });
    connect(cxBtnClose, &QPushButton::clicked, this, [this] { close(); });
    // Comes last, because FormCreate fills the combo box and the date boxes created above.
    RunHandler([this] { FormCreate(); });
}

TDailySummaryForm::~TDailySummaryForm() {
    // Closes the previews while rptDaily and plDaily still exist; the members are destroyed after
    // this body.
    CloseReportPreviewTabs(&rptDaily);
}

void TDailySummaryForm::FormCreate() {
    groups_ = ReadAccountGroups();
    for (const AccountGroup &g : groups_) cxCBLName->addItem(g.name, g.code);
    // Starts without a selection, so the user has to choose a group before printing.
    cxCBLName->setCurrentIndex(-1);
    cxdpFromDate->setDate(WorkingDate);
    cxdpToDate->setDate(WorkingDate);
}

void TDailySummaryForm::cxBtnExecuteClick() {
    cxBtnExecute->setEnabled(false);
    RunHandler([this] {
        const int i = cxCBLName->currentIndex();
        // In an editable box the text can differ from the selected item, so the index alone is not
        // enough: the text must equal the group's name too.
        if (i < 0 || i >= groups_.size() || cxCBLName->currentText() != groups_[i].name) {
            Tell(QStringLiteral("Please select an account group"), mtInformation);
            return;
        }
        const AccountGroup &g = groups_[i];
        QList<DailyRow> rows;
        {
            // The inner block ends the wait cursor once the rows are read, before the report is
            // output.
            WaitCursor wait;
            rows = ReadDailySummary(g.code, g.drCr == QLatin1String("C"), cxdpFromDate->date(),
                                    cxdpToDate->date());
        }
        plDaily.clear();
        // The values follow the field names given to plDaily in the constructor. The pipeline is
        // reused, hence the clear before it.
        for (const DailyRow &r : rows) plDaily.addRow({r.date, r.acCode, r.acName, r.amount});
        rptDaily.bindPipeline(&plDaily);
        LoadCarriedLayout(rptDaily, QStringLiteral("rptDaily"));
        lastTitle = QStringLiteral("DAILY ACCOUNTS SUMMARY FOR ") + cxCBLName->currentText() +
                    QStringLiteral(" FROM ") + cxdpFromDate->text() + QStringLiteral(" TO ") +
                    cxdpToDate->text();
        FormatReportAmounts(ActiveBaseCurrency(), &rptDaily);
        OutputReport(&rptDaily, {.title = lastTitle, .singlePage = true});
    });
    // The early return above leaves just the lambda, so the button is enabled again after a
    // refused choice as well.
    cxBtnExecute->setEnabled(true);
}
