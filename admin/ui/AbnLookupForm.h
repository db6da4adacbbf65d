#pragma once
// The business-number lookup's dialog TABNLookupForm: the register's record for a number (admin/AbnLookup.h)
// shown for the party master, which "Update Master" takes. Main thread only.

#include "admin/AbnLookup.h"
#include "shell/core/GlobalVars.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Runs the lookup and shows the dialog; "Update Master" hands back the name, state and post code shown,
// anything else an empty Ac_Name. A failed lookup is reported, the dialog not shown, Ac_Name empty.
void ShowABNLookup(const QString &businessNumber, TPartyDetails &details);

class TABNLookupForm : public QDialog {
    Q_OBJECT
public:
    explicit TABNLookupForm(const AbnRecord &record, QWidget *parent = nullptr);
    QLineEdit *edtOrganisationName, *edtEntityDescription, *edtASICNumber, *edtStateCode,
        *edtEntityStatusCode, *edtPostCode, *edtEffectiveFrom;
    QPlainTextEdit *edtUsageStatement;
    QPushButton *btnUpdateMaster, *btnClose;
    TPartyDetails PDetails;

    void btnUpdateMasterClick();
    void CloseBtnClick();
};
