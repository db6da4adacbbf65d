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

namespace {
// Both halves name the other voucher's own ledger line of the account, so each allocation is one row.
const QString kAllocations = QStringLiteral(
    "SELECT B.ALLOC_TRAN_CODE AS O_CODE, B.ALLOC_TRAN_NO AS O_NO, B.ALLOC_SERIAL_NO AS O_SERIAL, "
    "L.TRAN_ABBREV, L.VOUCHER_NO, L.VOUCHER_DATE, L.CURRENCY_CODE, L.CONV_RATE, B.APPL_FC_AMOUNT, "
    "B.APPL_AMOUNT FROM BILLALLO B JOIN VI_LEDGER L ON L.TRAN_CODE = B.ALLOC_TRAN_CODE "
    "AND L.TRAN_NO = B.ALLOC_TRAN_NO AND L.UNALLOCSLNO = B.ALLOC_SERIAL_NO AND L.AC_CODE = B.AC_CODE "
    "WHERE B.TRAN_CODE = :C AND B.TRAN_NO = :N AND B.SERIAL_NO = :S AND B.AC_CODE = :A "
    "UNION "
    "SELECT B.TRAN_CODE, B.TRAN_NO, B.SERIAL_NO, L.TRAN_ABBREV, L.VOUCHER_NO, L.VOUCHER_DATE, "
    "L.CURRENCY_CODE, L.CONV_RATE, B.APPL_FC_AMOUNT, B.APPL_AMOUNT FROM BILLALLO B JOIN VI_LEDGER L "
    "ON L.TRAN_CODE = B.TRAN_CODE AND L.TRAN_NO = B.TRAN_NO AND L.UNALLOCSLNO = B.SERIAL_NO "
    "AND L.AC_CODE = B.AC_CODE "
    "WHERE B.ALLOC_TRAN_CODE = :C AND B.ALLOC_TRAN_NO = :N AND B.ALLOC_SERIAL_NO = :S AND B.AC_CODE = :A "
    "ORDER BY 6, 4");
}  // namespace

TPrevAllocForm::TPrevAllocForm(QWidget *parent)
    : QDialog(parent), PrevAlloc(QStringLiteral("PrevAlloc"), kAllocations) {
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

TPrevAllocForm::~TPrevAllocForm() {
    cxgrdPrevAlloc->setDataSource(nullptr);
    cdsPrevAlloc.Close();
}

void TPrevAllocForm::OpenAllocations(qint32 TranCode, qint32 TranNo, qint32 SerialNo, const QString &AcCode) {
    cdsPrevAlloc.Close();
    PrevAlloc.sds.SetParam(QStringLiteral("C"), TranCode);
    PrevAlloc.sds.SetParam(QStringLiteral("N"), TranNo);
    PrevAlloc.sds.SetParam(QStringLiteral("S"), SerialNo);
    PrevAlloc.sds.SetParam(QStringLiteral("A"), AcCode);
    cdsPrevAlloc.Open();
    const QString format = GetBracketFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    for (const char *f : {"APPL_FC_AMOUNT", "APPL_AMOUNT"})
        cdsPrevAlloc.FieldByName(QLatin1String(f)).SetDisplayFormat(format);
    cxgrdPrevAlloc->columnByField(QStringLiteral("APPL_AMOUNT"))->footerFormat = format;
    cxgrdPrevAlloc->columnsChanged();
}

void ShowPreviousAllocations(qint32 TranCode, qint32 TranNo, qint32 SerialNo, const QString &AcCode) {
    TPrevAllocForm form;
    form.OpenAllocations(TranCode, TranNo, SerialNo, AcCode);
    form.move(QCursor::pos());
    ExecModal(form);
}
