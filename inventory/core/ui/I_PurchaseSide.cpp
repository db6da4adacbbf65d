/*
 * Adds the supplier block to the shared document entry form and keeps the displayed supplier name
 * in step with the current header record. The constructor builds the widgets and installs the
 * event handler, but events arrive only once SetPurchaseSide attaches the link to the entry data
 * source. From then on, header events and DocumentShown both lead to showSupplierName, which looks
 * the name up from the account code. FormClose and the destructor detach the link again.
 */
#include "I_PurchaseSide.h"

#include "inventory/core/ui/IvScreenParts.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/DataSet.h"
#include "platform/ui/FormColumns.h"
#include "shell/Main.h"
#include "shell/UMPassword.h"
#include "shell/core/SessionState.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace {

QString text(DataSet &ds, const char *name) {
    return ds.FieldByName(QLatin1String(name)).AsString();
}

// Gives null when the box has no form layout. The constructor uses the result directly, so
// cxgrpHD2 must already have one.
QFormLayout *formOf(QWidget *box) {
    return qobject_cast<QFormLayout *>(box->layout());
}

template <class T>
T *named(T *w, const char *name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// A form layout's label is a separate widget, so it is switched along with its field. A field
// outside a form layout, or without a label, changes alone.
void setRowVisible(QWidget *field, bool on) {
    field->setVisible(on);
    if (QFormLayout *form = FormLayoutOf(field))
        if (QWidget *label = form->labelForField(field))
            label->setVisible(on);
}

}  // namespace

// ---- the supplier frame
// ------------------------------------------------------------------------------------------

TI_PurchaseSideForm::TI_PurchaseSideForm(QWidget *parent) : TI_DocEntryForm(parent) {
    lblCustomer->setText(SupplierCaption.isEmpty() ? QStringLiteral("Supplier") : SupplierCaption);
    setRowVisible(cxdblkpPriceType, false);
    lblSupplierName = named(new QLabel(cxgrpHD2), "lblSupplierName");
    lblSupplierName->setMinimumWidth(160);
    btnNewCust = named(new QToolButton(cxgrpHD2), "btnNewCust");
    btnNewCust->setText(QStringLiteral("+"));
    btnNewCust->setToolTip(QStringLiteral("Create new supplier"));
    auto *party = new QHBoxLayout;
    party->addWidget(lblSupplierName, 1);
    party->addWidget(btnNewCust);
    // Goes in as row 1, pushing the rows from there on down by one.
    formOf(cxgrpHD2)->insertRow(1, QString(), party);
    // The supplier's contact and address as the document keeps them (the supplier's rule fills them);
    // Tab passes them by.
    QFormLayout *rows = formOf(cxgrpHD2);
    int at = 2;
    const auto address = [this](const char *name, const char *field) {
        auto *e = ivui::bound<DBTextEdit>(cxgrpHD2, name, &dsAddlNarr, field);
        // Click focus keeps the field editable by mouse while leaving it out of the Tab order.
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    rows->insertRow(at++, QStringLiteral("Cont.Person"), address("edtSupplierContact", "CONTACT_PERSON"));
    rows->insertRow(at++, QStringLiteral("Address"), address("edtSupplierAddress1", "ADDRESS1"));
    rows->insertRow(at++, QString(), address("edtSupplierAddress2", "ADDRESS2"));
    rows->insertRow(at++, QString(), address("edtSupplierAddress3", "ADDRESS3"));
    DBTextEdit *tel1 = address("edtSupplierTel1", "TELEPHONE1");
    DBTextEdit *tel2 = address("edtSupplierTel2", "TELEPHONE2");
    rows->insertRow(at++, QStringLiteral("Tel. 1"),
                    ivui::phoneRow(cxgrpHD2, tel1, QStringLiteral("Tel. 2"), tel2));
    rows->insertRow(at++, QStringLiteral("Fax."), address("edtSupplierFax", "FACSIMILE"));
    connect(btnNewCust, &QToolButton::clicked, this, [this] {
        RunHandler([this] {
            if (MainForm)
                MainForm->CreateForm(QStringLiteral("TSupplierForm"), this, QStringLiteral("C"));
        });
    });
    // The supplier's name follows its code.
    headerLink_.onEvent = [this](DataEvent event, Field *field) {
        // A field change counts only for AC_CODE, so editing a narration causes no lookup. Moving
        // to another record, opening or closing can change the supplier without a field event,
        // hence the other two cases.
        if ((event == DataEvent::RecordChanged && field && field->FieldName() == QLatin1String("AC_CODE")) ||
            event == DataEvent::Scrolled || event == DataEvent::ActiveChanged)
            showSupplierName();
    };
}

// Covers a form destroyed without FormClose; the handler captures this and must not be called
// during teardown.
TI_PurchaseSideForm::~TI_PurchaseSideForm() {
    headerLink_.SetSource(nullptr);
}

void TI_PurchaseSideForm::SetPurchaseSide(const TIvDocScreen &document, const TIvEntrySide &side) {
    SetEntrySide(document, side);
    headerLink_.SetSource(&dsEntry);
}

void TI_PurchaseSideForm::FormCreate() {
    TI_DocEntryForm::FormCreate();
    btnNewCust->setVisible(CanViewForm(111, QStringLiteral("AC")));
    // Stays null unless a derived screen assigns it, and that must happen before FormCreate runs.
    if (taxTotal_) {
        taxTotal_->setVisible(IsTaxEnabled);
        if (QLabel *caption = TotalCaption(taxTotal_))
            caption->setVisible(IsTaxEnabled);
    }
}

void TI_PurchaseSideForm::FormClose() {
    // Detached before the base closes, so events raised while closing don't reach the name label.
    headerLink_.SetSource(nullptr);
    TI_DocEntryForm::FormClose();
}

void TI_PurchaseSideForm::DocumentShown() {
    TI_DocEntryForm::DocumentShown();
    showSupplierName();
}

void TI_PurchaseSideForm::showSupplierName() {
    DataSet &h = Header();
    // A closed or empty header clears the label instead of reading a field with no record behind
    // it.
    lblSupplierName->setText(h.Active() && !h.IsEmpty() ? dmAccounts->GetAcName(text(h, "AC_CODE").trimmed())
                                                        : QString());
}
