/*
 * Runs a modal editor for the detail rows under one voucher line, working directly on a dataset
 * the caller owns. The constructor binds that dataset to an editable grid through a data source,
 * and the buttons act on the same dataset, so both share its current row and edit state. The
 * button handlers run through one wrapper that turns exceptions into a message box. Close posts a
 * pending row and accepts; Cancel drops the pending row and rejects. Copying picks a voucher in a
 * search and then appends its rows.
 */
#include "accounts/core/ui/TranDetD.h"

#include "accounts/core/CoreSearches.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An empty documents folder would give a path at the file system root, so the temp folder stands
// in.
QString unitMruFile() {
    const QString folder = !UserDocumentsFolder.isEmpty() ? UserDocumentsFolder : QDir::tempPath();
    return folder + QStringLiteral("/TranDetDUnit.mru");
}

}  // namespace

TTranDetDForm::TTranDetDForm(int tranCode, int tranNo, DataSet &dataSet, QWidget *parent)
    : QDialog(parent), ATranCode(tranCode), ATranNo(tranNo), ADataSet(&dataSet) {
    setObjectName(QStringLiteral("TranDetDForm"));
    setWindowTitle(QStringLiteral("Transaction details"));
    resize(760, 420);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    cxbtnAdd = new QPushButton(QStringLiteral("&Add"), this);
    cxbtnDel = new QPushButton(QStringLiteral("Delete"), this);
    cxbtnCopyFrm = new QPushButton(QStringLiteral("Copy from another voucher"), this);
    top->addWidget(cxbtnAdd);
    top->addWidget(cxbtnDel);
    top->addWidget(cxbtnCopyFrm);
    top->addStretch();
    layout->addLayout(top);

    dsTranDetDTrans.SetDataSet(ADataSet);
    cxgrdTranDetD = new DataGrid(this);
    cxgrdTranDetD->setObjectName(QStringLiteral("cxgrdTranDetD"));
    cxgrdTranDetD->setDataSource(&dsTranDetDTrans);
    cxgrdTranDetD->addColumn(QStringLiteral("DESCRIPTION"), QStringLiteral("Description")).width = 320;
    cxgrdTranDetD->addColumn(QStringLiteral("QUANTITY"), QStringLiteral("Quantity")).editor =
        ColumnEditor::Calc;
    GridColumn &unit = cxgrdTranDetD->addColumn(QStringLiteral("UNIT"), QStringLiteral("Unit"));
    unit.editor = ColumnEditor::Mru;
    unit.mruFile = unitMruFile();
    cxgrdTranDetD->addColumn(QStringLiteral("AMOUNT"), QStringLiteral("Price")).editor = ColumnEditor::Calc;
    GridColumn &total = cxgrdTranDetD->addColumn(QStringLiteral("totamount"), QStringLiteral("Amount"));
    total.readOnly = true;
    total.footerSummary = SummaryKind::Sum;
    total.footerFormat = QStringLiteral("#,##0.00");
    for (const char *hidden : {"TRAN_CODE", "TRAN_NO", "SERIAL_NO", "SUBKEY", "DESCDETAILS"})
        cxgrdTranDetD->addColumn(QString::fromLatin1(hidden)).visible = false;
    cxgrdTranDetD->columnsChanged();
    cxgrdTranDetD->setEditable(true);
    cxgrdTranDetD->setAppendAllowed(true);
    cxgrdTranDetD->setEnterMovesToNextCell(true);
    cxgrdTranDetD->setDeleteConfirmation(false);
    cxgrdTranDetD->setFooterVisible(true);
    cxgrdTranDetD->fitColumns();
    layout->addWidget(cxgrdTranDetD, 1);

    auto *bottom = new QHBoxLayout;
    cxButton1 = new QPushButton(QStringLiteral("&Cancel"), this);
    CloseBtn = new QPushButton(QStringLiteral("&Close"), this);
    CloseBtn->setToolTip(QStringLiteral("Close this Voucher"));
    // Qt makes buttons in a dialog auto-default, so Enter could press one; here Enter has to move
    // between the grid's cells.
    for (QPushButton *b : {cxbtnAdd, cxbtnDel, cxbtnCopyFrm, cxButton1, CloseBtn}) b->setAutoDefault(false);
    bottom->addStretch();
    bottom->addWidget(cxButton1);
    bottom->addWidget(CloseBtn);
    layout->addLayout(bottom);

    // The handlers are virtual, so an override in a subclass is what runs. Exceptions stop here
    // because Qt doesn't support throwing out of a slot; SilentAbort ends the handler without a
    // message.
    const auto run = [this](void (TTranDetDForm::*handler)()) {
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const SilentAbort &) {
            } catch (const std::exception &e) {
                MessageDlg(exceptionText(e), mtError, mbOK);
            }
        };
    };
    connect(cxbtnAdd, &QPushButton::clicked, this, run(&TTranDetDForm::cxbtnAddClick));
    connect(cxbtnDel, &QPushButton::clicked, this, run(&TTranDetDForm::cxbtnDelClick));
    connect(cxbtnCopyFrm, &QPushButton::clicked, this, run(&TTranDetDForm::cxbtnCopyFrmClick));
    connect(cxButton1, &QPushButton::clicked, this, run(&TTranDetDForm::cxButton1Click));
    connect(CloseBtn, &QPushButton::clicked, this, run(&TTranDetDForm::CloseBtnClick));
}

TTranDetDForm::~TTranDetDForm() {
    // The caller's dataset outlives the dialog, so the source lets go of it before the members and
    // the child grid are destroyed.
    dsTranDetDTrans.SetDataSet(nullptr);
}

void TTranDetDForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormShow();
}

void TTranDetDForm::FormShow() {
    // Clears a result left from an earlier showing; 0 equals QDialog::Rejected, so it takes
    // accept() to make ShowTransactionDetails return true.
    setResult(0);
}

void TTranDetDForm::cxbtnAddClick() {
    // Append puts the dataset on the new row first; the focus and edit calls then act on that
    // current row.
    ADataSet->Append();
    cxgrdTranDetD->focusFirstCellOfCurrentRow();
    cxgrdTranDetD->editCurrentCell();  // the first cell opens for editing
}

void TTranDetDForm::cxbtnDelClick() {
    if (ADataSet->Active() && !ADataSet->IsEmpty())
        ADataSet->Delete();
}

void TTranDetDForm::cxButton1Click() {
    // Just the row being edited is undone; rows posted earlier stay in the caller's dataset even
    // though the dialog is rejected.
    if (ADataSet->IsEditing())
        ADataSet->Cancel();
    reject();
}

void TTranDetDForm::CloseBtnClick() {
    // a row still being typed is kept: Close means the lines stand as shown
    ADataSet->CheckBrowseMode();
    // Not reached when posting the pending row throws: the wrapper shows the message and the
    // dialog stays open for a correction.
    accept();
}

int TTranDetDForm::CopyFromVoucher(qint64 tranNo) {
    // Checked here as well as in the button handler because this method is public and can be
    // called without a search.
    if (!TSearchExForm::AcctConnection)
        throw std::logic_error("The accounts connection of the searches is not set");
    return CopyVoucherDescriptions(*TSearchExForm::AcctConnection, *ADataSet, ATranCode, tranNo);
}

void TTranDetDForm::cxbtnCopyFrmClick() {
    if (!TSearchExForm::AcctConnection)
        throw std::logic_error("The accounts connection of the searches is not set");
    QVariant chosen;
    TSearchExForm::GetCodeFromQuery(VoucherDescriptionSearchQuery(ATranCode), QStringLiteral("TRAN_NO"),
                                    *TSearchExForm::AcctConnection, chosen, QStringLiteral("Voucher_No"),
                                    QStringLiteral("TranDetD"), QStringLiteral("1"), false);
    // An invalid or null value means no voucher was picked, so nothing is copied.
    if (!chosen.isValid() || chosen.isNull())
        return;
    CopyFromVoucher(chosen.toLongLong());
}

bool ShowTransactionDetails(int ATranCode, int ATranNo, DataSet &ADataSet) {
    TTranDetDForm dialog(ATranCode, ATranNo, ADataSet);
    return ExecModal(dialog) == QDialog::Accepted;
}
