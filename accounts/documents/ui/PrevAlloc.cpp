/*
 * Shows the earlier allocations of one account line in a read-only grid. OpenAllocations fills the
 * form's own DataChain and sets the number formats, and ShowPreviousAllocations runs the whole
 * life of the form in one call.
 */
#include "accounts/documents/ui/PrevAlloc.h"

#include "accounts/documents/DataUpdations.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ModalDialog.h"
#include "shell/core/NumberFormats.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TPrevAllocForm::TPrevAllocForm(QWidget *parent)
    : QDialog(parent), PrevAlloc(QStringLiteral("PrevAlloc"), QString()) {
    setObjectName(QStringLiteral("TPrevAllocForm"));
    setWindowTitle(QStringLiteral("Allocations"));
    cdsPrevAlloc.SetReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    cxgrdPrevAlloc = new DataGrid(this);
    const struct {
        const char *field, *caption;
    } cols[] = {{"TRAN_ABBREV", "Type"},       {"VOUCHER_NO", "Vch#"}, {"VOUCHER_DATE", "Date"},
                {"CURRENCY_CODE", "Currency"}, {"CONV_RATE", "Rate"},  {"APPL_FC_AMOUNT", "Amount (FC)"},
                {"APPL_AMOUNT", "Amount"}};
    for (const auto &c : cols)
        cxgrdPrevAlloc->addColumn(QLatin1String(c.field), QLatin1String(c.caption)).readOnly = true;
    // The footer adds up the base currency column alone. The foreign amounts have no total because
    // each row may be in a different currency.
    cxgrdPrevAlloc->columnByField(QStringLiteral("APPL_AMOUNT"))->footerSummary = SummaryKind::Sum;
    cxgrdPrevAlloc->columnsChanged();
    cxgrdPrevAlloc->setFooterVisible(true);
    cxgrdPrevAlloc->setDataSource(&PrevAlloc.ds);
    layout->addWidget(cxgrdPrevAlloc, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    row->addWidget(btnClose);
    layout->addLayout(row);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(620, 300);
}

// The chain is a member and is destroyed before the QDialog base deletes the child grid, so the
// grid lets go of its source first.
TPrevAllocForm::~TPrevAllocForm() {
    cxgrdPrevAlloc->setDataSource(nullptr);
    cdsPrevAlloc.Close();
}

void TPrevAllocForm::OpenAllocations(qint32 TranCode, qint32 TranNo, qint32 SerialNo, const QString &AcCode) {
    OpenPreviousAllocations(PrevAlloc, TranCode, TranNo, SerialNo, AcCode);
    // Without a data module two decimals are used. The fields are formatted after the query is
    // open, and the footer gets the same format so that the total matches its column.
    const QString format = GetBracketFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    for (const char *f : {"APPL_FC_AMOUNT", "APPL_AMOUNT"})
        cdsPrevAlloc.FieldByName(QLatin1String(f)).SetDisplayFormat(format);
    cxgrdPrevAlloc->columnByField(QStringLiteral("APPL_AMOUNT"))->footerFormat = format;
    cxgrdPrevAlloc->columnsChanged();
}

// The form lives on the stack: ExecModal returns when it is closed, and the destructor then closes
// the data.
void ShowPreviousAllocations(qint32 TranCode, qint32 TranNo, qint32 SerialNo, const QString &AcCode) {
    TPrevAllocForm form;
    form.OpenAllocations(TranCode, TranNo, SerialNo, AcCode);
    form.move(QCursor::pos());
    ExecModal(form);
}
