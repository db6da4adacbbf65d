#pragma once
// TPDpostForm ("Post Dated Cheque Posting", forms 401 "PDR" and 402 "PDI"): the cheques due by a posting
// date, ticked and given their bank by the user, posted into receipts or payments; post-dated receipts
// and payments released. The rules are TPdcPosting's (PdcPosting.h). The dispatcher counts the screen
// among the open cheque screens and the open cash and bank screens; closing it lowers both.

#include "accounts/documents/PdcPosting.h"

#include "accounts/core/ui/ScreenForm.h"

class DataGrid;
class QDateEdit;
class QPushButton;
class QTabWidget;

class TPDpostForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TPDpostForm(QWidget *parent = nullptr);
    ~TPDpostForm() override;

    TPdcPosting Posting;

    QDateEdit *cxdtPostDate;
    QTabWidget *pgPosting;
    DataGrid *cxgrdDue, *cxgrdPosted;
    QPushButton *cxbtnSelectAll, *cxbtnRefresh, *cxbtnPost, *btnPrint, *cxbtnClose;

    void FormShow() override;
    void FormClose() override;
    virtual void cxbtnPostClick();
    virtual void cxbtnRefreshClick();
    virtual void btnPrintClick();
};
