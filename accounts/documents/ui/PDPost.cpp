/*
 * Moves due post-dated cheques into vouchers: the user ticks rows, picks a bank on each and
 * confirms a posting date, and a second tab lists what has been posted. The constructor ties both
 * grids to data sources inside Posting, and FormShow then sets the mode from the hint and loads
 * the data. Posting works from its own PostingDate, so the refresh and post handlers copy the date
 * box into it before calling. PostSelected reports back through result flags, which the screen
 * turns into focus on the control to correct.
 */
#include "accounts/documents/ui/PDPost.h"

#include "accounts/documents/ui/PostingParts.h"
#include "accounts/documents/ui/VoucherRights.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/TarvenMenus.h"
#include "shell/UMPassword.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

TPDpostForm::TPDpostForm(QWidget *parent) : TScreenForm(parent) {
    setObjectName(QStringLiteral("PDpostForm"));
    setWindowTitle(QStringLiteral("Post Dated Cheque Posting"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    cxdtPostDate = NewPostingDateEdit(this);
    top->addRow(QStringLiteral("Date of Posting"), cxdtPostDate);
    layout->addLayout(top);

    pgPosting = new QTabWidget(this);
    pgPosting->setObjectName(QStringLiteral("pgPosting"));
    cxgrdDue = new DataGrid(pgPosting);
    cxgrdDue->setObjectName(QStringLiteral("cxgrdDue"));
    cxgrdDue->setDataSource(&Posting.Due.ds);
    // The tick lives in the row as the text "Y" or "N". Select and Bank are the two columns of
    // this grid left writable; the others are set read-only.
    GridColumn &tick = cxgrdDue->addColumn(QStringLiteral("SELECTITEM"), QStringLiteral("Select"));
    tick.editor = ColumnEditor::Check;
    tick.checkedValue = QStringLiteral("Y");
    tick.uncheckedValue = QStringLiteral("N");
    for (auto [field, caption] : {std::pair{"VOUCHER_DATE", "Vch.Date"}, std::pair{"VOUCHER_NO", "Vch.No"},
                                  std::pair{"CHEQUE_NO", "Chq.No"}, std::pair{"CHEQUE_DATE", "Chq.Date"}})
        cxgrdDue->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = true;
    GridColumn &bank = cxgrdDue->addColumn(QStringLiteral("HDRBANKCODE"), QStringLiteral("Bank"));
    bank.editor = ColumnEditor::Lookup;
    // The cell stores the bank's AC_CODE in HDRBANKCODE and shows its AC_NAME, looked up in
    // cdsBank.
    bank.lookupList = &Posting.cdsBank;
    bank.lookupKeyField = QStringLiteral("AC_CODE");
    bank.lookupListFields = QStringLiteral("AC_NAME");
    for (auto [field, caption] :
         {std::pair{"AC_CODE", "A/c Code"}, std::pair{"PARTY", "Party"}, std::pair{"FC_AMOUNT", "Amount"}})
        cxgrdDue->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = true;
    cxgrdDue->columnsChanged();
    cxgrdDue->setEditable(true);
    cxgrdDue->setAppendAllowed(false);
    // The caption stays empty because it depends on the mode. FormShow sets both captions by
    // position, 0 for due and 1 for posted, so the order of the two addTab calls matters.
    pgPosting->addTab(cxgrdDue, QString());

    cxgrdPosted = new DataGrid(pgPosting);
    cxgrdPosted->setObjectName(QStringLiteral("cxgrdPosted"));
    cxgrdPosted->setDataSource(&Posting.Posted.ds);
    for (auto [field, caption] :
         {std::pair{"TRAN_ABBREV", ""}, std::pair{"VOUCHER_NO", "Vch.No"}, std::pair{"VOUCHER_DATE", "Date"},
          std::pair{"CHEQUE_NO", "Chq.No"}, std::pair{"CHEQUE_DATE", "Chq.Date"}, std::pair{"BANK", "Bank"},
          std::pair{"EFFECT_DATE", "Eff.Date"}, std::pair{"FC_AMOUNT", "Amount"},
          std::pair{"AC_CODE", "A/c Code"}, std::pair{"AC_NAME", "Description"}})
        cxgrdPosted->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = true;
    cxgrdPosted->columnsChanged();
    cxgrdPosted->setEditable(false);
    pgPosting->addTab(cxgrdPosted, QString());
    layout->addWidget(pgPosting, 1);

    auto *bar = new QHBoxLayout;
    cxbtnSelectAll = AddBarButton(this, bar, "cxbtnSelectAll", QStringLiteral("Select All"));
    cxbtnRefresh = AddBarButton(this, bar, "cxbtnRefresh", QStringLiteral("Refresh"));
    bar->addStretch();
    cxbtnPost = AddBarButton(this, bar, "cxbtnPost", QStringLiteral("Post"));
    btnPrint = AddBarButton(this, bar, "btnPrint", QStringLiteral("Print"));
    cxbtnClose = AddBarButton(this, bar, "cxbtnClose", QStringLiteral("Close"));
    layout->addLayout(bar);

    // Qt emits editingFinished on Enter and again on loss of focus, changed or not. Comparing with
    // the date last handed to Posting limits the reload to a real change.
    connect(cxdtPostDate, &QDateEdit::editingFinished, this, [this] {
        if (cxdtPostDate->date() != Posting.PostingDate)
            RunHandler([this] { cxbtnRefreshClick(); });
    });
    connect(cxbtnSelectAll, &QPushButton::clicked, this,
            [this] { RunHandler([this] { Posting.SetAllSelected(true); }); });
    connect(cxbtnRefresh, &QPushButton::clicked, this,
            [this] { RunHandler([this] { cxbtnRefreshClick(); }); });
    connect(cxbtnPost, &QPushButton::clicked, this, [this] { RunHandler([this] { cxbtnPostClick(); }); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    connect(cxbtnClose, &QPushButton::clicked, this, &QWidget::close);
    // The rights check is handed in as a function, so the posting rules can ask about a voucher
    // code without knowing the screen's rights code.
    Posting.MayAddVoucher = [](qint16 code) { return MayAddVoucherOf(code); };
    // Closing deletes the form, which is what runs the destructor and lowers the counts. The form
    // must therefore be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
}

// The guards keep either count from going below zero. The grids are detached because Posting is a
// member and is destroyed before the QWidget base deletes its child grids, which would otherwise
// still point at its data sources.
TPDpostForm::~TPDpostForm() {
    if (OpenPDCForms > 0)
        --OpenPDCForms;
    if (OpenCashBankForms > 0)
        --OpenCashBankForms;
    cxgrdDue->setDataSource(nullptr);
    cxgrdPosted->setDataSource(nullptr);
}

// A hint of "PDR" selects receipts and anything else selects issues. The mode is set first, before
// the banks, due cheques and posted vouchers are loaded.
void TPDpostForm::FormShow() {
    const bool receipts = Hint() == QLatin1String("PDR");
    Posting.SetMode(receipts ? QStringLiteral("PDR") : QStringLiteral("PDI"));
    setWindowTitle(receipts ? QStringLiteral("PDC Posting - Receipts")
                            : QStringLiteral("PDC Posting - Issues"));
    OpenCashBankFormName = windowTitle();
    pgPosting->setTabText(0, receipts ? QStringLiteral("PDC - Receipts") : QStringLiteral("PDC - Issues"));
    pgPosting->setTabText(1, receipts ? QStringLiteral("Posted Receipt Voucher(s)")
                                      : QStringLiteral("Posted Payment Voucher(s)"));
    // Form right 401 covers receipts and 402 covers issues. Here it governs the Post button alone;
    // the lists load either way.
    cxbtnPost->setEnabled(CanViewForm(receipts ? 401 : 402, QStringLiteral("AC")));
    // Amounts in the company's amount format, as the other voucher screens show them.
    QString format;
    GetAmountFormat(true, format);
    for (DataGrid *grid : {cxgrdDue, cxgrdPosted})
        if (GridColumn *amount = grid->columnByField(QStringLiteral("FC_AMOUNT"))) {
            amount->displayFormat = format;
            grid->columnsChanged();
        }
    // The refresh looks for cheques due by PostingDate, so the date is set before the lists open.
    // The banks come before the due rows so that the Bank column can resolve its names.
    Posting.PostingDate = WorkingDate;
    Posting.OpenBanks();
    Posting.RefreshDuePostDatedCheques();
    Posting.OpenPostedPD();
    cxdtPostDate->setDate(Posting.PostingDate);
    pgPosting->setCurrentIndex(0);
}

void TPDpostForm::FormClose() {
    for (DataSet *ds : {&Posting.cdsPDPosting, &Posting.cdsPostedPD, &Posting.cdsBank}) ds->Close();
    TScreenForm::FormClose();
}

// The box is written back after the refresh so that it and Posting agree on whatever date the call
// leaves there.
void TPDpostForm::cxbtnRefreshClick() {
    Posting.PostingDate = cxdtPostDate->date();
    Posting.RefreshDuePostDatedCheques();
    cxdtPostDate->setDate(Posting.PostingDate);
}

void TPDpostForm::cxbtnPostClick() {
    Posting.PostingDate = cxdtPostDate->date();
    // Publishes the voucher code of this posting in the shared variable that the TReceiptForm
    // constructor also reads as its starting code.
    CashBankTranCode = Posting.CashBankTranCode;
    // The question goes in as a callback, so PostSelected decides when to ask it. Any answer other
    // than Yes counts as a refusal.
    const TPdcPostResult r = Posting.PostSelected([this] {
        return MessageDlg(QStringLiteral("Post Selected PD Voucher(s) with date of posting as ") +
                              cxdtPostDate->text() + QStringLiteral(". Are you sure?"),
                          mtConfirmation, mbYesNo) == mrYes;
    });
    if (r.dateRefused)
        cxdtPostDate->setFocus();
    if (r.bankMissing) {  // on the row that names none, in its Bank cell
        // This relies on PostSelected leaving cdsPDPosting on the row without a bank. The record
        // number is translated into a grid row and the field name into a column before the cell is
        // made current.
        DataGridModel *model = cxgrdDue->model();
        cxgrdDue->view()->setCurrentIndex(model->index(model->rowOfRecNo(Posting.cdsPDPosting.RecNo()),
                                                       model->columnOfField(QStringLiteral("HDRBANKCODE"))));
        cxgrdDue->view()->setFocus();
    }
}

// Prints the grid of the tab in front: index 0 is the due list, the other tab the posted vouchers.
void TPDpostForm::btnPrintClick() {
    if (pgPosting->currentIndex() == 0)
        PreviewGrid(cxgrdDue, QStringLiteral("PDC List"), QStringLiteral("PDC List"), false, true);
    else
        PreviewGrid(cxgrdPosted, QStringLiteral("Posted PDC List"), QStringLiteral("Posted PDC List"), false,
                    true);
}
