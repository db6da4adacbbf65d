#pragma once
// TPartyListForm (accounts form 302, "Party List"): prints the list of customers, suppliers or both,
// local or overseas, in one of two layouts, through the financial reports' party list
// (AccountsServices.GeneratePartyList). Print is not available while a list is being prepared. Main
// thread only.

#include "accounts/core/ui/ScreenForm.h"

class QButtonGroup;
class QPushButton;

class TPartyListForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TPartyListForm(QWidget *parent = nullptr);

    QButtonGroup *rgPartyKind;  // "Debtors" 0, "Creditors" 1, "Both" 2
    QButtonGroup *rgLocation;   // "Local" 0, "Overseas" 1
    QButtonGroup *rgLayout;     // "Type 1" 0, "Type 2" 1
    QPushButton *btnPrint, *btnClose;

    void btnPrintClick();
};
