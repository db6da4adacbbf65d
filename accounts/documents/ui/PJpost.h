#pragma once
// TPJpostForm ("Periodic Journal Posting", form 403): the recurring templates of one kind with postings
// left, ticked by the user and posted on a date into vouchers of that kind. The rules are
// TRecurringPosting's (RecurringPosting.h); the screen binds its due list and lines and calls it. The
// dispatcher counts the screen among the open cash and bank screens; closing it lowers the count.

#include "accounts/documents/RecurringPosting.h"

#include "accounts/core/ui/ScreenForm.h"
#include "platform/data/DataSource.h"

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

class TPJpostForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TPJpostForm(QWidget *parent = nullptr);
    ~TPJpostForm() override;

    TRecurringPosting Posting;

    QComboBox *cxLkpTranType;  // "Transaction Type": codes 1 to 5
    QDateEdit *cxdtPostDate;   // "Date of Posting"
    QCheckBox *cxchkSingleVoucher;
    DataGrid *cxgrdTemplates, *cxgrdLines, *cxgrdPrintList;
    QPushButton *cxbtnSelectAll, *cxbtnClearAll, *cxbtnPost, *btnPrint, *cxbtnClose;
    DataSource dsPrintList;

    void FormShow() override;
    void FormClose() override;
    virtual void cxLkpTranTypePropertiesChange();
    virtual void cxbtnSelectAllClick();
    virtual void cxbtnClearAllClick();
    virtual void cxbtnPostClick();
    virtual void btnPrintClick();

private:
    bool counted_ = true;  // the dispatcher counted the screen as open
};
