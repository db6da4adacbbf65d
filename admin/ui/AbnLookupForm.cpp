/*
 * Looks up a business number and offers the result for the party master. ShowABNLookup fetches the
 * record, builds the dialog from it and runs it modally; the two buttons decide what stands in the
 * dialog's PDetails, which is copied to the caller at the end. The caller learns the outcome from
 * Ac_Name and not from a return value.
 */
#include "admin/ui/AbnLookupForm.h"

#include "platform/data/ExceptionText.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/GlobalVars.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The texts are copied into the controls and the record itself is not kept, so it need only live
// as long as this constructor runs.
TABNLookupForm::TABNLookupForm(const AbnRecord &record, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ABNLookupForm"));
    setWindowTitle(QStringLiteral("ABN Lookup"));
    auto *form = new QFormLayout(this);
    // Makes one read-only row and returns its edit, so that the members can be read later by
    // btnUpdateMasterClick. The object name repeats the member name.
    const auto field = [this, form](const char *name, const QString &caption, const QString &value) {
        auto *e = new QLineEdit(value, this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        form->addRow(caption, e);
        return e;
    };
    edtOrganisationName =
        field("edtOrganisationName", QStringLiteral("Organisation Name"), record.organisationName);
    edtEntityDescription =
        field("edtEntityDescription", QStringLiteral("Entity Description"), record.entityDescription);
    edtASICNumber = field("edtASICNumber", QStringLiteral("ASIC Number"), record.asicNumber);
    edtStateCode = field("edtStateCode", QStringLiteral("State"), record.stateCode);
    edtEntityStatusCode = field("edtEntityStatusCode", QStringLiteral("Status"), record.entityStatusCode);
    edtPostCode = field("edtPostCode", QStringLiteral("Post Code"), record.postCode);
    edtEffectiveFrom = field("edtEffectiveFrom", QStringLiteral("Effective From"), record.effectiveFrom);
    edtUsageStatement = new QPlainTextEdit(record.usageStatement, this);
    edtUsageStatement->setObjectName(QStringLiteral("edtUsageStatement"));
    edtUsageStatement->setReadOnly(true);
    edtUsageStatement->setMaximumHeight(90);
    form->addRow(QStringLiteral("ABN Lookup Usage Statement"), edtUsageStatement);
    auto *buttons = new QHBoxLayout;
    btnUpdateMaster = new QPushButton(QStringLiteral("Update Master"), this);
    btnUpdateMaster->setObjectName(QStringLiteral("btnUpdateMaster"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(btnUpdateMaster);
    buttons->addWidget(btnClose);
    form->addRow(buttons);
    connect(btnUpdateMaster, &QPushButton::clicked, this, [this] { btnUpdateMasterClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

// Takes the values from the edits, which the user cannot change, so they are the ones looked up.
// Name, state and post code are the only fields set; the rest of PDetails keeps its initial
// values.
void TABNLookupForm::btnUpdateMasterClick() {
    PDetails.Ac_Name = edtOrganisationName->text();
    PDetails.State = edtStateCode->text();
    PDetails.Postal_Code = edtPostCode->text();
    accept();
}

// The name is cleared because ShowABNLookup copies PDetails whatever the dialog's result is.
void TABNLookupForm::CloseBtnClick() {
    PDetails.Ac_Name.clear();
    reject();
}

void ShowABNLookup(const QString &businessNumber, TPartyDetails &details) {
    // Reset before the lookup, so a failure that returns early cannot leave the caller with
    // details from a previous party.
    details = TPartyDetails();
    AbnRecord record;
    try {
        record = LookUpAbn(businessNumber);
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtError, mbOK);
        return;
    }
    TABNLookupForm form(record);
    // The result is not needed. The form is a local object, so PDetails can still be read after
    // the dialog has closed.
    ExecModal(form);
    // Only Update Master fills the name; the close box leaves the dialog's record empty.
    details = form.PDetails;
}
