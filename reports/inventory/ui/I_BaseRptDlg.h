#pragma once
// TI_BaseRptDlgForm: the frame every inventory report dialog is built on. A page control cxpgRpts (first
// page cxtbsGen with the lookup cxextlkpGen), a right-hand panel pnlRight with the Print button
// cxbtnExecute and the Close button cxbtnCancel, and the status bar SB. A descendant adds its pages and
// criteria in FormCreate (after the base's), its Print action in cxbtnExecuteClick and its clean-up in
// FormClose, calling the base handler first, and uses the pattern helpers below: the proposed period and
// as-on date, the radio group that picks the page, the party lookup's filter (removed again on close),
// the category picker, the information box that stops a Print whose criteria are incomplete, and the
// shared output. Handlers run guarded: an exception is shown in the standard error box and the dialog
// stays usable; Print runs with its button disabled and the wait cursor. FormCreate and FormShow run
// once, when the screen is first shown. The caption (the menu text the tab host gives) is the report
// title. Main thread only.

#include "shell/ScreenBase.h"

#include <QVariant>
#include <QWidget>

#include <functional>

class DataSet;
class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class Report;

class TI_BaseRptDlgForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TI_BaseRptDlgForm(QWidget *parent = nullptr);
    ~TI_BaseRptDlgForm() override;

    QTabWidget *cxpgRpts = nullptr;
    QWidget *cxtbsGen = nullptr;
    QGridLayout *GenLayout = nullptr;  // of cxtbsGen
    QComboBox *cxextlkpGen = nullptr;
    QWidget *pnlRight = nullptr;
    QPushButton *cxbtnExecute = nullptr, *cxbtnCancel = nullptr;
    QStatusBar *SB = nullptr;

    virtual void FormCreate();  // the first page active
    virtual void FormShow() {}
    virtual void FormClose();  // the party lookup's filter removed
    virtual void cxbtnExecuteClick() {}
    virtual void cxbtnCancelClick();

    // The title the report is output under: the dialog's caption.
    QString ReportTitle() const;

    // ---- the pattern helpers
    // A page with a grid layout, appended to cxpgRpts.
    QWidget *AddPage(const QString &name, const QString &caption, QGridLayout **layout = nullptr);
    // The page tabs hidden and the page shown whose index equals the group's checked id.
    void BindPageSelection(QButtonGroup *group);
    // A radio group in a group box (titled when title is given) added to layout, the buttons' ids their
    // indexes, the checked one checked.
    static QButtonGroup *RadioGroup(QWidget *parent, QBoxLayout *layout, const QString &name,
                                    const QStringList &items, Qt::Orientation orientation,
                                    const QString &title = QString(), int checked = 0);
    // From and To: the current month, or the financial year once today lies after its end.
    void SetDefaultPeriod(QDateEdit *from, QDateEdit *to);
    // Today, or the financial year's end once today lies after it.
    void SetDefaultAsOn(QDateEdit *asOn);
    // The shared party lookup of the inventory lookups filtered to customers ('R') or suppliers ('P') and
    // reopened; the filter is removed when the dialog closes.
    void FilterPartyLookup(QChar subgroupType);
    // Stops a Print whose criterion is missing: the information box with the text, then a silent abort.
    static void Require(bool present, const QString &message);
    // The category picker: on a choice the key comes back in key and the edit shows the category's path.
    bool PickCategory(QLineEdit *edit, QVariant &key);
    // The report to the shared output with the dialog's title, single pages on.
    void Output(Report &report, const QString &title = QString());

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool partyFiltered_ = false;
};

// The category choice as the report dialogs make it (the category tree picker of the inventory screens):
// the chosen CATKEY, or an invalid QVariant when cancelled. Tests replace it.
extern std::function<QVariant(QWidget *parent)> ChooseInventoryCategory;
