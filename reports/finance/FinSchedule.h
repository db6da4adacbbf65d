#pragma once
// TFinScheduleForm (accounts form 413, caption "Financial Schedule"): the editor of the balance-sheet and
// profit-and-loss schedules with its own New / Edit / Save / Undo; groups and sub-groups with their
// navigators, the tree of the schedule, the level-3 groups of a sub-group chosen in
// TFinScheduleAcctForm ("Account Group Selection"), the verification and the default schedule. The
// rules are FinScheduleData's; the schedule being edited lives here until Save writes it.

#include "reports/finance/rules/FinScheduleData.h"
#include "shell/ScreenBase.h"

#include <QDialog>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;

class TFinScheduleAcctForm : public QDialog {
    Q_OBJECT
public:
    TFinScheduleAcctForm(FinSchSubGroup &subGroup, const QList<Level3Group> &level3,
                         QWidget *parent = nullptr);
    QListWidget *cdsAclevel3Lkp = nullptr, *cdsFinSchAcct = nullptr;
    QPushButton *cxBtnAddAcGroup = nullptr, *cxBtnRemoveAcGroup = nullptr, *btnClose = nullptr;
    void addFocused();
    void removeFocused();
    int currentAccount() const;  // the row last focused in the right list, -1 when none

private:
    void refill();
    FinSchSubGroup &sg_;
    QList<Level3Group> level3_;
};

class TFinScheduleForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TFinScheduleForm(QWidget *parent = nullptr);

    QLineEdit *cxDBTextEdit1 = nullptr, *cxDBTextEdit2 = nullptr, *cxDBButtonEdit1 = nullptr;
    QButtonGroup *cxRgPlBs = nullptr, *cxDBRadioGroup1 = nullptr;
    QCheckBox *cxDBCheckBox2 = nullptr, *cxDBCheckBox = nullptr;
    QSpinBox *cxDBSpinEdit2 = nullptr, *cxDBSpinEdit1 = nullptr;
    QLabel *DBText1 = nullptr, *navSchedule = nullptr;
    QToolButton *schPrior = nullptr, *schNext = nullptr, *grpPrior = nullptr, *grpNext = nullptr,
                *subPrior = nullptr, *subNext = nullptr, *subEllipsis = nullptr;
    QPushButton *cxBtnGroupAdd = nullptr, *cxBtnGroupRemove = nullptr, *cxBtnSubGroupAdd = nullptr,
                *cxBtnSubGroupRemove = nullptr, *cxBtnAccounts = nullptr, *cxBtnVerify = nullptr,
                *cxBtnRefresh = nullptr, *cxBtnDefaults = nullptr, *btnNew = nullptr, *btnEdit = nullptr,
                *btnSave = nullptr, *btnUndo = nullptr, *btnClose = nullptr;
    QTreeWidget *cxDBTreeList1 = nullptr;
    QPlainTextEdit *cxMemo1 = nullptr;

    FinSchedule schedule;  // the current schedule, with its pending changes
    bool editing() const { return editing_; }
    int currentGroup() const { return grp_; }
    int currentSubGroup() const { return sub_; }
    int currentAccount() const { return acct_; }

    void FormShow();
    void btnNewClick();
    void btnEditClick();
    bool btnSaveClick();
    void btnUndoClick();
    void groupAdd();
    void groupRemove();
    void subGroupAdd();
    void subGroupRemove();
    void accountsClick();
    void verifyClick();
    void defaultsClick();
    void moveAccount(bool down);
    void selectSchedule(int index);
    void selectNode(int slno, int subslno);
    void CreateTreeView();

protected:
    void FirstShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildControls();
    // The builders of buildControls, in the order it calls them.
    void buildScheduleBox(QGridLayout *grid);
    void buildGroupBox(QGridLayout *grid);
    void buildSubGroupBox(QGridLayout *grid);
    void connectButtons();
    void connectEditors();
    void ChangeStatus(bool browsing);
    void showRecord();
    void reloadLevel3();
    void closeVerify();
    FinSchGroup *group();
    FinSchSubGroup *subGroup();
    QList<FinSchedule> headers_;
    QList<Level3Group> level3_;
    int cur_ = -1, grp_ = -1, sub_ = -1, acct_ = -1;
    bool editing_ = false, filling_ = false;
};
