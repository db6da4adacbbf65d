#pragma once
// TAcBaseRptDlgForm: the report dialog base of the accounts reports (ledger, chart of accounts, party
// list, salesman commission, transaction list). A page control cxpgRpts with one page cxtbsGen holding the
// From and To dates, and a bottom panel pnlRight with the run button cxbtnExecute ("Print") and btnClose
// ("Close"). Descendants add their controls to GenLayout, hide what they do not use and override the
// handlers, calling the base handler first. Handlers run through RunHandler: an exception is shown with
// the standard message dialog, a SilentAbort shows nothing. FormCreate and then FormShow run once, when
// the screen is first shown. Tag and Hint are the screen's properties (the menu tag and the mode text). Main
// thread only.

#include "shell/ScreenBase.h"

#include <QWidget>

#include <functional>

class QDateEdit;
class QGridLayout;
class QPushButton;
class QTabWidget;

class TAcBaseRptDlgForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TAcBaseRptDlgForm(QWidget *parent = nullptr);
    ~TAcBaseRptDlgForm() override;

    // Runs the run button's handler with the button disabled, enabled again also after an error.
    void RunDisabled(QPushButton *button, const std::function<void()> &handler);

    QTabWidget *cxpgRpts = nullptr;
    QWidget *cxtbsGen = nullptr;
    QGridLayout *GenLayout = nullptr;  // of cxtbsGen; rows 0 hold the date edits
    QDateEdit *cxdeFrmDate = nullptr, *cxdeToDate = nullptr;
    QWidget *pnlRight = nullptr;
    QPushButton *cxbtnExecute = nullptr, *btnClose = nullptr;

    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormClose() {}
    virtual void cxbtnExecuteClick() {}
    virtual void btnCloseClick();

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent *event) override;
    void bindClick(QPushButton *button, std::function<void()> handler);
};
