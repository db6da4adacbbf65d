/*
 * Builds the widgets shared by the inventory report dialogs and passes their events to virtual
 * handlers that descendants override. The first show runs FormCreate, then FormShow, then moves
 * Print and Close to the end of the focus order; a Print click reaches cxbtnExecuteClick, where
 * Require can stop the run and Output hands over the report. Closing by the button or by the
 * window ends in closeEvent and so in FormClose. The party and category lookups belong to the
 * shared lookup module, so the party filter has to be lifted on close, and partyFiltered_ records
 * that this dialog set it.
 */
#include "reports/inventory/ui/I_BaseRptDlg.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/report/Report.h"
#include "platform/ui/FocusChain.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/WaitWindow.h"
#include "reports/inventory/I_InvRptDataModule.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The category tree over the category lookup, fully expanded; OK takes the current node.
QVariant chooseCategoryFromTree(QWidget *parent) {
    if (!I_LkpDataModule)
        throw MolvoError(QStringLiteral("The inventory lookup data module has not been created."));
    DataSet &cats = I_LkpDataModule->cdsCategoryL;
    // The lookup is reopened for each choice, and the loop below moves the shared cursor to the
    // end.
    ReopenDataSet(cats);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TI_CategorySearchForm"));
    dialog.setWindowTitle(QStringLiteral("Category"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *tree = new QTreeWidget(&dialog);
    tree->setObjectName(QStringLiteral("cxDBTreeList1"));
    tree->setHeaderHidden(true);
    layout->addWidget(tree);
    // Two passes are needed because a child row may come before its parent's row: with category 5
    // under 2 read first, item 2 does not exist yet. The first pass creates the items, the second
    // links them.
    QHash<qint64, QTreeWidgetItem *> items;
    QList<QPair<qint64, qint64>> links;
    for (cats.First(); !cats.Eof(); cats.Next()) {
        const qint64 key = cats.FieldByName(QStringLiteral("CATKEY")).Value().toLongLong();
        auto *item = new QTreeWidgetItem(QStringList{cats.FieldByName(QStringLiteral("CATDESC")).AsString()});
        item->setData(0, Qt::UserRole, key);
        items.insert(key, item);
        // A null PARENTID becomes 0 here, which normally matches no key and makes the category a
        // top node.
        links.append({key, cats.FieldByName(QStringLiteral("PARENTID")).Value().toLongLong()});
    }
    for (const auto &[key, parentKey] : links) {
        QTreeWidgetItem *item = items.value(key);
        // A category that names itself or an unknown key as parent gets no parent item and goes to
        // the top level.
        QTreeWidgetItem *up = parentKey != key ? items.value(parentKey) : nullptr;
        // A node below itself (a cycle) goes to the top rather than vanishing.
        for (QTreeWidgetItem *p = up; p; p = p->parent())
            if (p == item)
                up = nullptr;
        // With 1 under 2 and 2 under 1, the first link hangs 1 below 2; for the second, the walk
        // up from 1 meets 2, so 2 becomes a top node and both stay visible.
        if (up)
            up->addChild(item);
        else
            tree->addTopLevelItem(item);
    }
    tree->expandAll();
    // Preselecting the first node means that OK without a click returns that category. An empty
    // tree has no current item, and the result is then the same as a cancel.
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(tree, &QTreeWidget::itemActivated, &dialog, &QDialog::accept);
    if (ExecModal(dialog) != QDialog::Accepted || !tree->currentItem())
        return QVariant();
    // The key is copied out before the dialog, a local object, destroys the tree and its items.
    return tree->currentItem()->data(0, Qt::UserRole);
}

}  // namespace

// Starts out as the tree picker; PickCategory also accepts an empty function and treats it as a
// cancelled choice.
std::function<QVariant(QWidget *parent)> ChooseInventoryCategory = chooseCategoryFromTree;

// Only the frame is built here. FormCreate is virtual and a call from this constructor would not
// reach a descendant's override, so it waits for FirstShow.
TI_BaseRptDlgForm::TI_BaseRptDlgForm(QWidget *parent) : TScreenBase(parent) {
    SetFocusRoot(this);
    setObjectName(QStringLiteral("I_BaseRptDlgForm"));
    setWindowTitle(QStringLiteral("I_BaseRptDlgForm"));
    resize(484, 247);
    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    cxpgRpts = new QTabWidget(this);
    cxpgRpts->setObjectName(QStringLiteral("cxpgRpts"));
    cxtbsGen = new QWidget(cxpgRpts);
    cxtbsGen->setObjectName(QStringLiteral("cxtbsGen"));
    GenLayout = new QGridLayout(cxtbsGen);
    cxextlkpGen = new QComboBox(cxtbsGen);
    cxextlkpGen->setObjectName(QStringLiteral("cxextlkpGen"));
    // The lookup takes row 0, column 0 of GenLayout, so criteria added by a descendant need other
    // cells.
    GenLayout->addWidget(cxextlkpGen, 0, 0);
    cxpgRpts->addTab(cxtbsGen, QStringLiteral("General"));
    body->addWidget(cxpgRpts, 1);

    pnlRight = new QWidget(this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    pnlRight->setFixedWidth(129);
    auto *buttons = new QVBoxLayout(pnlRight);
    buttons->addStretch();
    cxbtnExecute = new QPushButton(QStringLiteral("&Print"), pnlRight);
    cxbtnExecute->setObjectName(QStringLiteral("cxbtnExecute"));
    cxbtnExecute->setDefault(true);
    cxbtnCancel = new QPushButton(QStringLiteral("&Close"), pnlRight);
    cxbtnCancel->setObjectName(QStringLiteral("cxbtnCancel"));
    buttons->addWidget(cxbtnExecute);
    buttons->addWidget(cxbtnCancel);
    body->addWidget(pnlRight);
    outer->addLayout(body, 1);

    SB = new QStatusBar(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setSizeGripEnabled(false);
    outer->addWidget(SB);

    connect(cxbtnExecute, &QPushButton::clicked, this, [this] {
        // Disabling the button keeps a second click from starting another Print while a message
        // box or preview runs its own event loop. Enabling it again relies on RunHandler letting
        // no exception out.
        cxbtnExecute->setEnabled(false);
        {
            // The inner block ends the wait cursor before the button is enabled again.
            WaitCursor wait;
            RunHandler([this] { cxbtnExecuteClick(); });
        }
        cxbtnExecute->setEnabled(true);
    });
    connect(cxbtnCancel, &QPushButton::clicked, this, [this] { RunHandler([this] { cxbtnCancelClick(); }); });
}

TI_BaseRptDlgForm::~TI_BaseRptDlgForm() = default;

void TI_BaseRptDlgForm::FormCreate() {
    if (cxpgRpts->count() > 0)
        cxpgRpts->setCurrentIndex(0);
}

// The filter is lifted only if this dialog set it, and clearing the flag keeps a repeated close
// from removing a filter that another dialog has set since.
void TI_BaseRptDlgForm::FormClose() {
    if (partyFiltered_ && I_LkpDataModule) {
        I_LkpDataModule->cdsPartyL.SetFiltered(false);
        partyFiltered_ = false;
    }
}

void TI_BaseRptDlgForm::cxbtnCancelClick() {
    close();
}

QString TI_BaseRptDlgForm::ReportTitle() const {
    return windowTitle();
}

// Pages are numbered in the order they are added: with cxtbsGen at 0, the first page added here
// gets index 1. Button ids used with BindPageSelection must follow the same order.
QWidget *TI_BaseRptDlgForm::AddPage(const QString &name, const QString &caption, QGridLayout **layout) {
    auto *page = new QWidget(cxpgRpts);
    page->setObjectName(name);
    auto *grid = new QGridLayout(page);
    if (layout)
        *layout = grid;
    cxpgRpts->addTab(page, caption);
    return page;
}

// Call it once the pages exist, because the page of the button already checked is selected at
// once.
void TI_BaseRptDlgForm::BindPageSelection(QButtonGroup *group) {
    cxpgRpts->tabBar()->hide();
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // One change of choice emits the signal twice, for the button going off and for the one
        // going on; only the second switches the page.
        if (on && id >= 0 && id < cxpgRpts->count())
            cxpgRpts->setCurrentIndex(id);
    });
    if (group->checkedId() >= 0)
        cxpgRpts->setCurrentIndex(group->checkedId());
}

// Needs at least one item and a checked value from 0 to the item count minus 1, since button()
// returns null for an unknown id. The choice is made before the caller can connect to the group,
// so setting it up triggers none of the caller's handlers.
QButtonGroup *TI_BaseRptDlgForm::RadioGroup(QWidget *parent, QBoxLayout *layout, const QString &name,
                                            const QStringList &items, Qt::Orientation orientation,
                                            const QString &title, int checked) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    QBoxLayout *inner = orientation == Qt::Horizontal ? static_cast<QBoxLayout *>(new QHBoxLayout(box))
                                                      : new QVBoxLayout(box);
    // Owned by the box, the button group lives exactly as long as its radio buttons.
    auto *group = new QButtonGroup(box);
    group->setObjectName(name);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        inner->addWidget(b);
    }
    group->button(checked)->setChecked(true);
    layout->addWidget(box);
    return group;
}

// Without the accounts module the year's bounds go in as null dates, and both edits are still set.
void TI_BaseRptDlgForm::SetDefaultPeriod(QDateEdit *from, QDateEdit *to) {
    const QDate start = dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate();
    const QDate end = dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate();
    const auto period = IvDefaultReportPeriod(QDate::currentDate(), start, end);
    from->setDate(period.first);
    to->setDate(period.second);
}

void TI_BaseRptDlgForm::SetDefaultAsOn(QDateEdit *asOn) {
    asOn->setDate(
        IvDefaultAsOnDate(QDate::currentDate(), dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate()));
}

void TI_BaseRptDlgForm::FilterPartyLookup(QChar subgroupType) {
    if (!I_LkpDataModule)
        throw MolvoError(QStringLiteral("The inventory lookup data module has not been created."));
    DataSet &parties = I_LkpDataModule->cdsPartyL;
    parties.SetFiltered(false);
    // For customers the text becomes subgroup_type='R'. The old filter is off while the text
    // changes.
    parties.SetFilter(QStringLiteral("subgroup_type='") + subgroupType + QLatin1Char('\''));
    parties.SetFiltered(true);
    ReopenDataSet(parties);
    partyFiltered_ = true;
}

// The exception leaves the whole Print handler, so code after the call can rely on the criterion.
// It is a silent one because the user has already read the message; call this only from handlers
// run through RunHandler.
void TI_BaseRptDlgForm::Require(bool present, const QString &message) {
    if (present)
        return;
    MessageDlg(message, mtInformation, mbOK);
    throw SilentAbort();
}

// On false neither key nor edit has been touched, so an earlier choice survives a cancel.
bool TI_BaseRptDlgForm::PickCategory(QLineEdit *edit, QVariant &key) {
    const QVariant chosen = ChooseInventoryCategory ? ChooseInventoryCategory(this) : QVariant();
    if (!chosen.isValid() || chosen.isNull() || chosen.toString().isEmpty())
        return false;
    key = chosen;
    if (I_RptDataModule)
        edit->setText(I_RptDataModule->CategoryPath(chosen));
    return true;
}

void TI_BaseRptDlgForm::Output(Report &report, const QString &title) {
    // The shared output marks a report it printed and prints it again without a preview; each Print
    // starts unmarked, so the screen output previews.
    OutputReport(&report, {.title = title.isEmpty() ? ReportTitle() : title, .singlePage = true});
}

// Each handler is guarded separately, so FormShow still runs after FormCreate has failed.
void TI_BaseRptDlgForm::FirstShow() {
    RunHandler([this] { FormCreate(); });
    RunHandler([this] { FormShow(); });
    // The criteria the screens add come before Print and Close.
    ButtonsAfterFields(this, {cxbtnExecute, cxbtnCancel});
}

// Tab and Shift+Tab walk the dialog's own criteria and buttons, not the main window's around it.
bool TI_BaseRptDlgForm::focusNextPrevChild(bool next) {
    return TabWithin(this, next) || QWidget::focusNextPrevChild(next);
}

// The event is accepted whatever FormClose does, so a failing clean-up cannot keep the dialog
// open.
void TI_BaseRptDlgForm::closeEvent(QCloseEvent *event) {
    RunHandler([this] { FormClose(); });
    event->accept();
}
