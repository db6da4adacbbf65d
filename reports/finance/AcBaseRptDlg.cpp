/*
 * Builds the dates page and the button row, and sends the button clicks, the first show and the
 * close through RunHandler into virtual handlers. The handlers are called when the event arrives,
 * not in the constructor, so a descendant's override is the one that runs.
 */
#include "reports/finance/AcBaseRptDlg.h"

#include "reports/finance/FinScreenUtils.h"

#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiErrors.h"
#include "shell/core/GlobalVars.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

TAcBaseRptDlgForm::TAcBaseRptDlgForm(QWidget *parent) : TScreenBase(parent) {
    auto *outer = new QVBoxLayout(this);
    cxpgRpts = new QTabWidget(this);
    cxpgRpts->setObjectName(QStringLiteral("cxpgRpts"));
    cxtbsGen = new QWidget(cxpgRpts);
    cxtbsGen->setObjectName(QStringLiteral("cxtbsGen"));
    cxpgRpts->addTab(cxtbsGen, QStringLiteral("General"));
    GenLayout = new QGridLayout(cxtbsGen);
    cxdeFrmDate = new QDateEdit(cxtbsGen);
    cxdeFrmDate->setObjectName(QStringLiteral("cxdeFrmDate"));
    cxdeToDate = new QDateEdit(cxtbsGen);
    cxdeToDate->setObjectName(QStringLiteral("cxdeToDate"));
    for (QDateEdit *d : {cxdeFrmDate, cxdeToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QtShortDateFormat());
    }
    auto *dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("From"), cxtbsGen));
    dates->addWidget(cxdeFrmDate);
    dates->addWidget(new QLabel(QStringLiteral("To"), cxtbsGen));
    dates->addWidget(cxdeToDate);
    dates->addStretch();
    // A column span of -1 reaches the grid's right edge, however many columns descendants add
    // below.
    GenLayout->addLayout(dates, 0, 0, 1, -1);
    outer->addWidget(cxpgRpts, 1);

    pnlRight = new QWidget(this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    auto *buttons = new QHBoxLayout(pnlRight);
    buttons->addStretch();
    cxbtnExecute = new QPushButton(QStringLiteral("Print"), pnlRight);
    cxbtnExecute->setObjectName(QStringLiteral("cxbtnExecute"));
    btnClose = new QPushButton(QStringLiteral("Close"), pnlRight);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(cxbtnExecute);
    buttons->addWidget(btnClose);
    outer->addWidget(pnlRight);

    connect(cxbtnExecute, &QPushButton::clicked, this,
            [this] { RunDisabled(cxbtnExecute, [this] { cxbtnExecuteClick(); }); });
    bindClick(btnClose, [this] { btnCloseClick(); });
}

TAcBaseRptDlgForm::~TAcBaseRptDlgForm() = default;

// The disabled button takes no second click while the handler lets events run. Enabling it again
// is a plain statement after the call, so it relies on RunHandler returning after an exception.
void TAcBaseRptDlgForm::RunDisabled(QPushButton *button, const std::function<void()> &handler) {
    button->setEnabled(false);
    RunHandler(handler);
    button->setEnabled(true);
}

void TAcBaseRptDlgForm::bindClick(QPushButton *button, std::function<void()> handler) {
    // The closure owns the handler for as long as the connection lives, and the connection ends
    // with the form.
    connect(button, &QPushButton::clicked, this,
            [this, handler = std::move(handler)] { RunHandler(handler); });
}

void TAcBaseRptDlgForm::btnCloseClick() {
    close();
}

void TAcBaseRptDlgForm::FirstShow() {
    // Two separate calls, so FormShow still runs when FormCreate has failed and its error has been
    // reported.
    RunHandler([this] { FormCreate(); });
    RunHandler([this] { FormShow(); });
    // The criteria the screens add come before Print and Close.
    ButtonsAfterFields(this, {cxbtnExecute, btnClose});
}

void TAcBaseRptDlgForm::closeEvent(QCloseEvent *event) {
    // The close is accepted whatever FormClose does: an error there is reported but does not keep
    // the screen open.
    RunHandler([this] { FormClose(); });
    event->accept();
}
