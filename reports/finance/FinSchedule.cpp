/*
 * Lets the user browse and edit financial schedules, held in memory as groups that contain
 * sub-groups that contain account codes. The editor loads one schedule from the header list and
 * keeps its place by index: cur_ for the header, grp_ and sub_ for the nested lists, and acct_ for
 * an account. Navigation changes these indexes and then has showRecord copy the data into the
 * controls, while typing goes the other way, straight into the schedule in memory. Save hands over
 * the whole schedule and reloads it, whereas Undo just loads it again. The editing_ flag decides
 * which controls work and blocks moving to another schedule. A modal dialog adds and removes the
 * accounts of one sub-group.
 */
#include "reports/finance/FinSchedule.h"

#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "reports/finance/FinScreenUtils.h"
#include "shell/WinUtils.h"
#include "shell/core/TextUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

namespace {
const QString kDeleteGroup =
    QStringLiteral("Are you sure you want to delete this group\nand all accounts selected");
const QString kDeleteSubGroup =
    QStringLiteral("Are you sure you want to delete this sub group\nand all accounts selected");

// The prior and next arrows of a box's navigation row.
void addArrows(QWidget *parent, QToolButton *&prior, QToolButton *&next, QHBoxLayout *row) {
    // The pointers are taken by reference because the form's own button members are created here;
    // the parent widget owns the buttons.
    prior = new QToolButton(parent);
    prior->setArrowType(Qt::LeftArrow);
    next = new QToolButton(parent);
    next->setArrowType(Qt::RightArrow);
    row->addWidget(prior);
    row->addWidget(next);
}

}  // namespace

// ---- account groups of a sub-group

TFinScheduleAcctForm::TFinScheduleAcctForm(FinSchSubGroup &subGroup, const QList<Level3Group> &level3,
                                           QWidget *parent)
    : QDialog(parent), sg_(subGroup), level3_(level3) {
    // The dialog edits the caller's sub-group directly, so each add or delete takes effect at once
    // and no cancel path restores the earlier list.
    setObjectName(QStringLiteral("TFinScheduleAcctForm"));
    setWindowTitle(subGroup.SUBGROUPNAME);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Account Groups for Selection"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Selected Accounts"), this), 0, 2);
    cdsAclevel3Lkp = new QListWidget(this);
    cdsFinSchAcct = new QListWidget(this);
    grid->addWidget(cdsAclevel3Lkp, 1, 0, 3, 1);
    grid->addWidget(cdsFinSchAcct, 1, 2, 3, 1);
    cxBtnAddAcGroup = new QPushButton(QStringLiteral("Add"), this);
    cxBtnRemoveAcGroup = new QPushButton(QStringLiteral("Delete"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    grid->addWidget(cxBtnAddAcGroup, 1, 1);
    grid->addWidget(cxBtnRemoveAcGroup, 2, 1);
    grid->addWidget(btnClose, 4, 2, Qt::AlignRight);
    for (const Level3Group &g : level3_) {
        auto *item =
            new QListWidgetItem(g.L3_CODE.trimmed() + QStringLiteral("  ") + g.L3_NAME, cdsAclevel3Lkp);
        // The trimmed code is kept as item data, so adding an account does not have to take it
        // back out of the visible text.
        item->setData(Qt::UserRole, g.L3_CODE.trimmed());
    }
    // Starting on the first row lets Add work at once; without a current row addFocused does
    // nothing.
    if (cdsAclevel3Lkp->count() > 0)
        cdsAclevel3Lkp->setCurrentRow(0);
    refill();
    connect(cxBtnAddAcGroup, &QPushButton::clicked, this, [this] { addFocused(); });
    connect(cxBtnRemoveAcGroup, &QPushButton::clicked, this, [this] { removeFocused(); });
    connect(cdsAclevel3Lkp, &QListWidget::itemDoubleClicked, this, [this] { addFocused(); });
    connect(cdsFinSchAcct, &QListWidget::itemDoubleClicked, this, [this] { removeFocused(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Rebuilds the selected list in the order of sg_.accounts, so that a row number is also the index
// in that list. removeFocused and currentAccount depend on this, so sorting or filtering the rows
// here would make them hit the wrong account.
void TFinScheduleAcctForm::refill() {
    // The row has to be read before clear, which loses the selection.
    const int row = cdsFinSchAcct->currentRow();
    cdsFinSchAcct->clear();
    QHash<QString, QString> names;
    // The codes are trimmed to match the stored PARENT_CODE. An account whose code is not in
    // level3_ is still listed, with an empty name.
    for (const Level3Group &g : level3_) names.insert(g.L3_CODE.trimmed(), g.L3_NAME);
    for (const FinSchAcct &a : sg_.accounts)
        new QListWidgetItem(a.PARENT_CODE + QStringLiteral("  ") + names.value(a.PARENT_CODE), cdsFinSchAcct);
    // Deleting the last of three rows gives clamp(2, 0, 1), so row 1 is selected; no earlier
    // selection (-1) gives row 0. The count check is needed because an empty list would make the
    // upper bound -1, below the lower one, which std::clamp does not allow.
    if (cdsFinSchAcct->count() > 0)
        cdsFinSchAcct->setCurrentRow(std::clamp(row, 0, cdsFinSchAcct->count() - 1));
}

void TFinScheduleAcctForm::addFocused() {
    if (QListWidgetItem *item = cdsAclevel3Lkp->currentItem())
        if (AddFinSchAccount(sg_, item->data(Qt::UserRole).toString())) {
            // The list is rebuilt only when the add reports success; the last row is then selected
            // in place of the one refill kept.
            refill();
            cdsFinSchAcct->setCurrentRow(cdsFinSchAcct->count() - 1);
        }
}

void TFinScheduleAcctForm::removeFocused() {
    const int row = cdsFinSchAcct->currentRow();
    // Covers the empty list, where the current row is -1, before the row is used as an index.
    if (row < 0 || row >= sg_.accounts.size())
        return;
    sg_.accounts.removeAt(row);
    refill();
}

// Gives -1 when no account is selected. The caller reads it after the dialog has closed but while
// the dialog object still exists.
int TFinScheduleAcctForm::currentAccount() const {
    return cdsFinSchAcct->currentRow();
}

// ---- the editor

TFinScheduleForm::TFinScheduleForm(QWidget *parent) : TScreenBase(parent) {
    setWindowTitle(QStringLiteral("Financial Schedule"));
    buildControls();
}

// Creates all controls first and connects them last, since the connections need the finished
// widgets. No data is loaded here; that waits for FormShow.
void TFinScheduleForm::buildControls() {
    auto *grid = new QGridLayout(this);
    buildScheduleBox(grid);
    buildGroupBox(grid);
    buildSubGroupBox(grid);
    // Tree and verification
    cxDBTreeList1 = new QTreeWidget(this);
    cxDBTreeList1->setHeaderHidden(true);
    cxDBTreeList1->setColumnCount(1);
    // Without this policy the tree does not emit customContextMenuRequested, and the Move Up and
    // Move Down menu would not appear.
    cxDBTreeList1->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->addWidget(cxDBTreeList1, 0, 1, 3, 1);
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setReadOnly(true);
    // The memo stays hidden until a verification is shown, so its grid row takes no space before
    // then.
    cxMemo1->hide();
    grid->addWidget(cxMemo1, 3, 1);
    auto *tools = new QHBoxLayout;
    cxBtnVerify = new QPushButton(QStringLiteral("Verify Schedule"), this);
    cxBtnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    cxBtnDefaults = new QPushButton(QStringLiteral("Create Default Schedule"), this);
    for (QPushButton *b : {cxBtnVerify, cxBtnRefresh, cxBtnDefaults}) tools->addWidget(b);
    grid->addLayout(tools, 4, 1);
    auto *buttons = new QHBoxLayout;
    btnNew = new QPushButton(QStringLiteral("New"), this);
    btnEdit = new QPushButton(QStringLiteral("Edit"), this);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnUndo = new QPushButton(QStringLiteral("Undo"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnNew->setToolTip(QStringLiteral("To Create a New Record"));
    btnEdit->setToolTip(QStringLiteral("To Edit the Current Record"));
    btnSave->setToolTip(QStringLiteral("To Save the Current Record"));
    btnUndo->setToolTip(QStringLiteral("To Undo the Changes made in the Current Record"));
    btnClose->setToolTip(QStringLiteral("To Close the Current Window"));
    for (QPushButton *b : {btnNew, btnEdit, btnSave, btnUndo, btnClose}) buttons->addWidget(b);
    grid->addLayout(buttons, 4, 0);
    grid->setColumnStretch(1, 1);

    connectButtons();
    // The editors write into the schedule being edited.
    connectEditors();
}

void TFinScheduleForm::buildScheduleBox(QGridLayout *grid) {
    auto *sch = new QGroupBox(this);
    auto *sl = new QGridLayout(sch);
    auto *schNav = new QHBoxLayout;
    addArrows(this, schPrior, schNext, schNav);
    navSchedule = new QLabel(this);
    schNav->addWidget(navSchedule);
    schNav->addStretch();
    // The arrows were created with the form as parent; adding the row to the box's grid moves them
    // into the box.
    sl->addLayout(schNav, 0, 0, 1, 3);
    sl->addWidget(new QLabel(QStringLiteral("Schedule Name"), sch), 1, 0);
    cxDBTextEdit1 = new QLineEdit(sch);
    cxDBTextEdit1->setMaxLength(30);
    sl->addWidget(cxDBTextEdit1, 1, 1, 1, 2);
    QGroupBox *typeBox = nullptr;
    // The rest of the form addresses these buttons by id, 0 for Balance Sheet and 1 for Profit &
    // Loss. The doubled ampersand shows as one, as a single one would mark a shortcut key.
    cxRgPlBs =
        MakeRadioGroup(this, QStringLiteral("Type"),
                       {QStringLiteral("Balance Sheet"), QStringLiteral("Profit && Loss")}, 2, &typeBox);
    sl->addWidget(typeBox, 2, 0, 1, 2);
    cxDBCheckBox2 = new QCheckBox(
        QStringLiteral("Show Receivable balance in Payable side if Balance goes Negative && Vice versa"),
        sch);
    sl->addWidget(cxDBCheckBox2, 3, 0, 1, 3);
    grid->addWidget(sch, 0, 0);
}

void TFinScheduleForm::buildGroupBox(QGridLayout *grid) {
    auto *grp = new QGroupBox(QStringLiteral("Group"), this);
    auto *gl = new QGridLayout(grp);
    auto *grpNav = new QHBoxLayout;
    addArrows(this, grpPrior, grpNext, grpNav);
    cxBtnGroupAdd = new QPushButton(QStringLiteral("Add"), grp);
    cxBtnGroupRemove = new QPushButton(QStringLiteral("Delete"), grp);
    grpNav->addStretch();
    grpNav->addWidget(cxBtnGroupAdd);
    grpNav->addWidget(cxBtnGroupRemove);
    gl->addLayout(grpNav, 0, 0, 1, 4);
    gl->addWidget(new QLabel(QStringLiteral("Name"), grp), 1, 0);
    cxDBTextEdit2 = new QLineEdit(grp);
    cxDBTextEdit2->setMaxLength(30);
    gl->addWidget(cxDBTextEdit2, 1, 1, 1, 3);
    gl->addWidget(new QLabel(QStringLiteral("Print Order"), grp), 2, 0);
    cxDBSpinEdit2 = new QSpinBox(grp);
    // A stored order outside this range is shown clamped. The filling_ check in the valueChanged
    // handler keeps the clamped number from being written back.
    cxDBSpinEdit2->setRange(0, 9999);
    gl->addWidget(cxDBSpinEdit2, 2, 1);
    QGroupBox *posBox = nullptr;
    // The ids 1 and 2 are given explicitly because the clicked id is stored as text in PL_BS_TYPE,
    // so they must stay equal to the stored values.
    cxDBRadioGroup1 = MakeRadioGroup(this, QStringLiteral("Position"),
                                     {QStringLiteral("Above"), QStringLiteral("Below")}, 2, &posBox, {1, 2});
    gl->addWidget(posBox, 2, 2, 1, 2);
    grid->addWidget(grp, 1, 0);
}

void TFinScheduleForm::buildSubGroupBox(QGridLayout *grid) {
    auto *sub = new QGroupBox(QStringLiteral("Sub Group"), this);
    auto *ul = new QGridLayout(sub);
    DBText1 = new QLabel(sub);
    ul->addWidget(DBText1, 0, 0, 1, 4);
    auto *subNav = new QHBoxLayout;
    addArrows(this, subPrior, subNext, subNav);
    cxBtnSubGroupAdd = new QPushButton(QStringLiteral("Add"), sub);
    cxBtnSubGroupRemove = new QPushButton(QStringLiteral("Delete"), sub);
    cxBtnAccounts = new QPushButton(QStringLiteral("Accounts ..."), sub);
    subNav->addStretch();
    for (QPushButton *b : {cxBtnSubGroupAdd, cxBtnSubGroupRemove, cxBtnAccounts}) subNav->addWidget(b);
    ul->addLayout(subNav, 1, 0, 1, 4);
    ul->addWidget(new QLabel(QStringLiteral("Name"), sub), 2, 0);
    auto *nameRow = new QHBoxLayout;
    cxDBButtonEdit1 = new QLineEdit(sub);
    cxDBButtonEdit1->setMaxLength(30);
    subEllipsis = new QToolButton(sub);
    subEllipsis->setText(QStringLiteral("..."));
    nameRow->addWidget(cxDBButtonEdit1);
    nameRow->addWidget(subEllipsis);
    ul->addLayout(nameRow, 2, 1, 1, 3);
    ul->addWidget(new QLabel(QStringLiteral("Print Order"), sub), 3, 0);
    cxDBSpinEdit1 = new QSpinBox(sub);
    cxDBSpinEdit1->setRange(0, 9999);
    ul->addWidget(cxDBSpinEdit1, 3, 1);
    cxDBCheckBox = new QCheckBox(QStringLiteral("P && L Group"), sub);
    ul->addWidget(cxDBCheckBox, 3, 2, 1, 2);
    grid->addWidget(sub, 2, 0);
}

void TFinScheduleForm::connectButtons() {
    // Every button handler goes through RunHandler by way of this helper. The callable is captured
    // by value, since it has to outlive connectButtons and last as long as the connection.
    auto click = [this](QAbstractButton *b, auto &&f) {
        connect(b, &QAbstractButton::clicked, this, [this, f] { RunHandler([this, f] { f(); }); });
    };
    click(btnNew, [this] { btnNewClick(); });
    click(btnEdit, [this] { btnEditClick(); });
    click(btnSave, [this] { btnSaveClick(); });
    click(btnUndo, [this] { btnUndoClick(); });
    click(btnClose, [this] { close(); });
    click(cxBtnGroupAdd, [this] { groupAdd(); });
    click(cxBtnGroupRemove, [this] { groupRemove(); });
    click(cxBtnSubGroupAdd, [this] { subGroupAdd(); });
    click(cxBtnSubGroupRemove, [this] { subGroupRemove(); });
    click(cxBtnAccounts, [this] { accountsClick(); });
    click(cxBtnVerify, [this] { verifyClick(); });
    click(cxBtnRefresh, [this] { CreateTreeView(); });
    click(cxBtnDefaults, [this] { defaultsClick(); });
    // No end check is needed for the schedule arrows, because selectSchedule clamps the index.
    click(schPrior, [this] { selectSchedule(cur_ - 1); });
    click(schNext, [this] { selectSchedule(cur_ + 1); });
    // The arrows pass the neighbour's number, not its index. The -1 stands for no particular
    // sub-group, for which selectNode falls back to the first one.
    click(grpPrior, [this] {
        if (grp_ > 0)
            selectNode(schedule.groups[grp_ - 1].SLNO, -1);
    });
    click(grpNext, [this] {
        if (grp_ + 1 < schedule.groups.size())
            selectNode(schedule.groups[grp_ + 1].SLNO, -1);
    });
    click(subPrior, [this] {
        if (group() && sub_ > 0)
            selectNode(group()->SLNO, group()->subGroups[sub_ - 1].SUBSLNO);
    });
    click(subNext, [this] {
        if (group() && sub_ + 1 < group()->subGroups.size())
            selectNode(group()->SLNO, group()->subGroups[sub_ + 1].SUBSLNO);
    });
    click(subEllipsis, [this] {
        if (group() && subGroup())
            selectNode(group()->SLNO, subGroup()->SUBSLNO);
    });
    // Reads back the two numbers CreateTreeView stored in the item. Clicking also works while
    // browsing, when the group and sub-group arrows are disabled.
    connect(cxDBTreeList1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        selectNode(item->data(0, Qt::UserRole).toInt(), item->data(0, Qt::UserRole + 1).toInt());
    });
    connect(cxDBTreeList1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        if (!editing_)
            return;
        QMenu menu(this);
        QAction *up = menu.addAction(QStringLiteral("Move Up"));
        QAction *down = menu.addAction(QStringLiteral("Move Down"));
        // exec returns null when the menu is dismissed, and then nothing moves. With two entries,
        // anything other than Move Down means up.
        if (QAction *a = menu.exec(cxDBTreeList1->viewport()->mapToGlobal(at)))
            moveAccount(a == down);
        (void)up;
    });
}

void TFinScheduleForm::connectEditors() {
    // textEdited fires for typing but not for setText, so the text handlers need no filling_
    // check. The check box and spin box signals also fire when code sets the value, so those
    // handlers do need it.
    connect(cxDBTextEdit1, &QLineEdit::textEdited, this,
            [this](const QString &t) { schedule.FINSCHDESC = t; });
    // The account groups on offer depend on the type, so they are reloaded after PL_BS is set;
    // showRecord then adapts the check boxes to the new type.
    connect(cxRgPlBs, &QButtonGroup::idClicked, this, [this](int id) {
        schedule.PL_BS = id == 1 ? QStringLiteral("P") : QStringLiteral("B");
        reloadLevel3();
        showRecord();
    });
    // Without the filling_ check, moving from a schedule with Y to one with an empty flag would
    // untick the box and write N into a record that was only being displayed.
    connect(cxDBCheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            schedule.FINSCHDETAULT = on ? QStringLiteral("Y") : QStringLiteral("N");
    });
    connect(cxDBTextEdit2, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (FinSchGroup *g = group())
            g->GROUPNAME = t;
        // The caption above the sub-group follows the typing; the tree keeps the old name until it
        // is rebuilt, for instance by Refresh.
        DBText1->setText(t);
    });
    connect(cxDBSpinEdit2, &QSpinBox::valueChanged, this, [this](int v) {
        if (!filling_ && group())
            group()->PRINTORDER = v;
    });
    connect(cxDBRadioGroup1, &QButtonGroup::idClicked, this, [this](int id) {
        if (FinSchGroup *g = group())
            g->PL_BS_TYPE = QString::number(id);
    });
    connect(cxDBButtonEdit1, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (FinSchSubGroup *s = subGroup())
            s->SUBGROUPNAME = t;
    });
    connect(cxDBSpinEdit1, &QSpinBox::valueChanged, this, [this](int v) {
        if (!filling_ && subGroup())
            subGroup()->PRINTORDER = v;
    });
    connect(cxDBCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_ && subGroup())
            subGroup()->PLGROUP = on ? QStringLiteral("Y") : QStringLiteral("N");
    });
}

// Returns null when grp_ is -1 or out of range, so callers must test it. The pointer leads into
// schedule.groups and must not be kept across adding or removing a group or replacing the
// schedule.
FinSchGroup *TFinScheduleForm::group() {
    return grp_ >= 0 && grp_ < schedule.groups.size() ? &schedule.groups[grp_] : nullptr;
}

// sub_ counts within the current group, so it means something only together with grp_ and has to
// be set again whenever grp_ changes.
FinSchSubGroup *TFinScheduleForm::subGroup() {
    FinSchGroup *g = group();
    return g && sub_ >= 0 && sub_ < g->subGroups.size() ? &g->subGroups[sub_] : nullptr;
}

void TFinScheduleForm::FirstShow() {
    FormShow();
}

// Enter moves to the next control, except in the memo and the tree.
void TFinScheduleForm::keyPressEvent(QKeyEvent *event) {
    QWidget *focus = focusWidget();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focus != cxMemo1 &&
        focus != cxDBTreeList1) {
        focusNextChild();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFinScheduleForm::FormShow() {
    // The headers must be loaded first, as selectSchedule checks and clamps against them. If there
    // are none, the form opens empty with New enabled and Edit disabled.
    headers_ = LoadScheduleHeaders();
    selectSchedule(0);
}

void TFinScheduleForm::reloadLevel3() {
    level3_ = LoadLevel3Groups(schedule.PL_BS);
}

// Loads the schedule at the index and starts at its first group and sub-group. During an edit it
// loads nothing and just refreshes the controls, so unsaved changes are not overwritten; callers
// that want a reload must clear editing_ first.
void TFinScheduleForm::selectSchedule(int index) {
    if (editing_ || headers_.isEmpty()) {
        ChangeStatus(!editing_);
        showRecord();
        return;
    }
    // With three schedules, Next on the last one asks for 3 and gets 2, and Prior on the first
    // asks for -1 and gets 0. The empty list was ruled out above, so the upper bound is at least
    // 0.
    cur_ = std::clamp(index, 0, int(headers_.size()) - 1);
    schedule = LoadFinSchedule(headers_[cur_].FINSCHKEY, level3_);
    grp_ = schedule.groups.isEmpty() ? -1 : 0;
    // grp_ must already be set here, because group() reads it.
    sub_ = group() && !group()->subGroups.isEmpty() ? 0 : -1;
    acct_ = -1;
    closeVerify();
    CreateTreeView();
    ChangeStatus(true);
    showRecord();
}

// Finds the position by number, since tree items carry numbers and not indexes. If the group is
// found but the sub-group number is not, its first sub-group is taken, or -1 if it has none. An
// unknown group number leaves the position as it was.
void TFinScheduleForm::selectNode(int slno, int subslno) {
    for (int g = 0; g < schedule.groups.size(); ++g)
        if (schedule.groups[g].SLNO == slno) {
            grp_ = g;
            sub_ = schedule.groups[g].subGroups.isEmpty() ? -1 : 0;
            for (int s = 0; s < schedule.groups[g].subGroups.size(); ++s)
                if (schedule.groups[g].subGroups[s].SUBSLNO == subslno)
                    sub_ = s;
            // acct_ was an index into the previous sub-group's accounts, so it is dropped.
            acct_ = -1;
            break;
        }
    showRecord();
}

void TFinScheduleForm::showRecord() {
    // While this is set, the toggled and valueChanged handlers ignore the changes made below. It
    // must be cleared again at the end, or the user's own changes would be lost.
    filling_ = true;
    navSchedule->setText(headers_.isEmpty() ? QString()
                                            : QStringLiteral("%1 of %2").arg(cur_ + 1).arg(headers_.size()));
    cxDBTextEdit1->setText(schedule.FINSCHDESC);
    // Any type other than P, an empty one included, counts as a balance sheet, here and for the
    // flag below.
    cxRgPlBs->button(schedule.PL_BS == QLatin1String("P") ? 1 : 0)->setChecked(true);
    const bool bs = schedule.PL_BS != QLatin1String("P");
    cxDBCheckBox2->setVisible(bs);
    cxDBCheckBox2->setChecked(schedule.FINSCHDETAULT == QLatin1String("Y"));
    cxDBCheckBox->setText(bs ? QStringLiteral("P && L Group") : QStringLiteral("Direct Income/Expense"));
    const FinSchGroup *g = group();
    cxDBTextEdit2->setText(g ? g->GROUPNAME : QString());
    cxDBSpinEdit2->setValue(g ? g->PRINTORDER : 0);
    // A position other than 2 is shown as Above without being stored, since setChecked does not
    // emit idClicked.
    cxDBRadioGroup1->button(g && g->PL_BS_TYPE == QLatin1String("2") ? 2 : 1)->setChecked(true);
    DBText1->setText(g ? g->GROUPNAME : QString());
    const FinSchSubGroup *s = subGroup();
    cxDBButtonEdit1->setText(s ? s->SUBGROUPNAME : QString());
    cxDBSpinEdit1->setValue(s ? s->PRINTORDER : 0);
    cxDBCheckBox->setChecked(s && s->PLGROUP == QLatin1String("Y"));
    filling_ = false;
}

// Rebuilds the tree from the schedule in memory, so unsaved groups and names appear too. The nodes
// must arrive with each parent before its children, because the parent is looked up among the
// items already made; parentid 0 marks a top-level node.
void TFinScheduleForm::CreateTreeView() {
    cxDBTreeList1->clear();
    QHash<int, QTreeWidgetItem *> items;
    for (const FinSchTreeNode &n : FinScheduleTree(schedule, level3_)) {
        QTreeWidgetItem *item = n.parentid == 0 ? new QTreeWidgetItem(cxDBTreeList1)
                                                : new QTreeWidgetItem(items.value(n.parentid));
        item->setText(0, n.desc);
        item->setData(0, Qt::UserRole, n.slno);
        item->setData(0, Qt::UserRole + 1, n.subslno);
        items.insert(n.id, item);
    }
    cxDBTreeList1->expandAll();
}

// Called whenever another schedule is loaded or a new one is started, so that an old verification
// text is not left beside different data.
void TFinScheduleForm::closeVerify() {
    cxMemo1->hide();
    cxBtnVerify->setText(QStringLiteral("Verify Schedule"));
}

void TFinScheduleForm::ChangeStatus(bool browsing) {
    editing_ = !browsing;
    btnSave->setEnabled(editing_);
    btnUndo->setEnabled(editing_);
    btnNew->setEnabled(browsing);
    btnEdit->setEnabled(browsing && !headers_.isEmpty());
    // The Close button is off during an edit, so the user has to choose Save or Undo before using
    // it.
    btnClose->setEnabled(browsing);
    // The type can be chosen only for a new schedule; an existing one keeps the type it was saved
    // with.
    for (QAbstractButton *b : cxRgPlBs->buttons()) b->setEnabled(editing_ && schedule.isNew);
    for (QLineEdit *e : {cxDBTextEdit1, cxDBTextEdit2, cxDBButtonEdit1}) e->setReadOnly(browsing);
    for (QSpinBox *e : {cxDBSpinEdit1, cxDBSpinEdit2}) e->setReadOnly(browsing);
    for (QWidget *w : {static_cast<QWidget *>(cxDBCheckBox), static_cast<QWidget *>(cxDBCheckBox2)})
        w->setEnabled(editing_);
    for (QAbstractButton *b : cxDBRadioGroup1->buttons()) b->setEnabled(editing_);
    for (QWidget *w : std::initializer_list<QWidget *>{cxBtnGroupAdd, cxBtnGroupRemove, cxBtnSubGroupAdd,
                                                       cxBtnSubGroupRemove, cxBtnAccounts, cxBtnRefresh,
                                                       grpPrior, grpNext, subPrior, subNext})
        w->setEnabled(editing_);
    schPrior->setEnabled(browsing);
    schNext->setEnabled(browsing);
    // Verify and the default schedule do not depend on the mode, just on there being at least one
    // schedule in the header list.
    const bool any = !headers_.isEmpty();
    cxBtnDefaults->setEnabled(any);
    cxBtnVerify->setEnabled(any);
}

void TFinScheduleForm::btnNewClick() {
    schedule = NewFinSchedule();
    // Has to follow the new schedule, whose PL_BS selects the account groups. cur_ is left alone,
    // so Undo returns to the schedule shown before.
    reloadLevel3();
    grp_ = sub_ = acct_ = -1;
    closeVerify();
    CreateTreeView();
    ChangeStatus(false);
    showRecord();
    cxDBTextEdit1->setFocus();
}

void TFinScheduleForm::btnEditClick() {
    if (headers_.isEmpty())
        return;
    ChangeStatus(false);
}

// Returns false and stays in edit mode when a name is blank. If saving throws, editing_ is still
// set and the entry stays in memory.
bool TFinScheduleForm::btnSaveClick() {
    if (schedule.FINSCHDESC.trimmed().isEmpty()) {
        MessageDlg(QStringLiteral("Schedule Name cannot be empty."), mtWarning, mbOK);
        cxDBTextEdit1->setFocus();
        return false;
    }
    for (const FinSchGroup &g : schedule.groups)
        for (const FinSchSubGroup &s : g.subGroups)
            if (s.SUBGROUPNAME.trimmed().isEmpty()) {
                MessageDlg(QStringLiteral("Sub group name cannot be empty."), mtWarning, mbOK);
                // Brings the first nameless sub-group into the editors, so that the field given
                // the focus is the one to fill in.
                selectNode(g.SLNO, s.SUBSLNO);
                cxDBButtonEdit1->setFocus();
                return false;
            }
    // The key finds the saved schedule again in the reloaded headers, where its position may
    // differ. If no header has it, cur_ keeps its value and selectSchedule clamps it.
    const int key = schedule.FINSCHKEY;
    SaveFinSchedule(schedule);
    headers_ = LoadScheduleHeaders();
    for (int i = 0; i < headers_.size(); ++i)
        if (headers_[i].FINSCHKEY == key)
            cur_ = i;
    // Must come before selectSchedule, which would otherwise refuse to reload.
    editing_ = false;
    selectSchedule(cur_);
    return true;
}

void TFinScheduleForm::btnUndoClick() {
    editing_ = false;
    selectSchedule(cur_);
}

void TFinScheduleForm::groupAdd() {
    FinSchGroup &g = AddFinSchGroup(schedule);
    // Relies on AddFinSchGroup putting the new group at the end of the list.
    grp_ = int(schedule.groups.size()) - 1;
    sub_ = -1;
    CreateTreeView();
    showRecord();
    cxDBTextEdit2->setFocus();
    (void)g;
}

void TFinScheduleForm::groupRemove() {
    // The question is asked only when there is a current group. Its sub-groups and accounts are
    // stored inside it and go with it.
    if (!group() || MessageDlg(kDeleteGroup, mtConfirmation, mbOKCancel) != mrOk)
        return;
    schedule.groups.removeAt(grp_);
    // Removing index 2 of three groups gives min(2, 1), so the new last group becomes current;
    // removing index 0 keeps 0, now the following group. An empty list gives -1.
    grp_ = schedule.groups.isEmpty() ? -1 : std::min(grp_, int(schedule.groups.size()) - 1);
    sub_ = group() && !group()->subGroups.isEmpty() ? 0 : -1;
    CreateTreeView();
    showRecord();
}

void TFinScheduleForm::subGroupAdd() {
    FinSchGroup *g = group();
    if (!g)
        return;
    AddFinSchSubGroup(*g);
    sub_ = int(g->subGroups.size()) - 1;
    CreateTreeView();
    showRecord();
    cxDBButtonEdit1->setFocus();
}

void TFinScheduleForm::subGroupRemove() {
    FinSchGroup *g = group();
    // A non-null subGroup() implies a non-null group, so g can be used below without its own
    // check.
    if (!subGroup() || MessageDlg(kDeleteSubGroup, mtConfirmation, mbOKCancel) != mrOk)
        return;
    g->subGroups.removeAt(sub_);
    sub_ = g->subGroups.isEmpty() ? -1 : std::min(sub_, int(g->subGroups.size()) - 1);
    CreateTreeView();
    showRecord();
}

void TFinScheduleForm::accountsClick() {
    FinSchSubGroup *s = subGroup();
    if (!s)
        return;
    // The dialog changes *s in place, so this pointer must stay valid while it runs; no group or
    // sub-group may be added or removed meanwhile.
    TFinScheduleAcctForm dialog(*s, level3_, this);
    ExecModal(dialog);
    // Remembers the row the dialog was closed on, as the account that Move Up and Move Down will
    // act on.
    acct_ = dialog.currentAccount();
    CreateTreeView();
}

void TFinScheduleForm::moveAccount(bool down) {
    FinSchSubGroup *s = subGroup();
    if (!s || s->accounts.isEmpty())
        return;
    // Without a remembered account the first one is moved. acct_ follows only a successful move:
    // from -1, a move down takes index 0 and leaves acct_ at 1.
    const int index = acct_ >= 0 ? acct_ : 0;
    if (MoveFinSchAccount(*s, index, down))
        acct_ = down ? index + 1 : index - 1;
}

void TFinScheduleForm::verifyClick() {
    // The button works as a switch: a second click hides the result. The check runs on the
    // schedule in memory, so during an edit it covers unsaved changes.
    if (cxMemo1->isVisible()) {
        closeVerify();
        return;
    }
    const QString text = VerifyFinSchedule(schedule);
    cxMemo1->setPlainText(text);
    cxMemo1->show();
    cxBtnVerify->setText(QStringLiteral("Done"));
}

void TFinScheduleForm::defaultsClick() {
    if (MessageDlg(FinSchDefaultQuestion, mtConfirmation, mbYesNo) == mrYes) {
        CreateDefaultFinSchedule(schedule);
        // During an edit the header list is left as it is; btnSaveClick reloads it later.
        if (!headers_.isEmpty() && !editing_)
            headers_ = LoadScheduleHeaders();
        // The groups may have changed, so the old indexes are replaced with the first group and
        // its first sub-group.
        grp_ = schedule.groups.isEmpty() ? -1 : 0;
        sub_ = group() && !group()->subGroups.isEmpty() ? 0 : -1;
    }
    // Also runs after a No, when it redraws the unchanged schedule.
    CreateTreeView();
    showRecord();
}
