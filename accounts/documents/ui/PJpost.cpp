/*
 * Posts recurring voucher templates: the user picks a voucher kind, ticks templates and confirms a
 * date. Choosing a kind passes it to Posting and reloads the due templates, which the upper grid
 * shows with their lines below. The grids are bound to datasets of the shared dmAccounts module,
 * so the module must exist before the form is built, and FormClose closes those datasets again.
 * The posting date and the single-voucher choice reach Posting just before PostTicked runs.
 */
#include "accounts/documents/ui/PJpost.h"

#include "accounts/documents/ui/PostingParts.h"
#include "accounts/documents/ui/VoucherRights.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/TarvenMenus.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPJpostForm::TPJpostForm(QWidget *parent) : TScreenForm(parent) {
    setObjectName(QStringLiteral("PJpostForm"));
    setWindowTitle(QStringLiteral("Periodic Journal Posting"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    cxLkpTranType = new QComboBox(this);
    cxLkpTranType->setObjectName(QStringLiteral("cxLkpTranType"));
    top->addRow(QStringLiteral("Transaction Type"), cxLkpTranType);
    cxdtPostDate = NewPostingDateEdit(this);
    top->addRow(QStringLiteral("Date of Posting"), cxdtPostDate);
    cxchkSingleVoucher = new QCheckBox(QStringLiteral("Post in Single Voucher"), this);
    cxchkSingleVoucher->setObjectName(QStringLiteral("cxchkSingleVoucher"));
    top->addRow(QString(), cxchkSingleVoucher);
    layout->addLayout(top);

    TdmAccounts &m = *dmAccounts;
    cxgrdTemplates = new DataGrid(this);
    cxgrdTemplates->setObjectName(QStringLiteral("cxgrdTemplates"));
    cxgrdTemplates->setDataSource(&m.PJHdrL.ds);
    GridColumn &tick = cxgrdTemplates->addColumn(QStringLiteral("checkcol"), QStringLiteral("Post"));
    // The tick is held as the number 1 or 0 in checkcol. It is the one writable column of this
    // grid.
    tick.editor = ColumnEditor::Check;
    tick.checkedValue = 1;
    tick.uncheckedValue = 0;
    for (auto [field, caption] :
         {std::pair{"VOUCHER_NO", "Vch.No"}, std::pair{"VOUCHER_DATE", "Date"},
          std::pair{"NARRATION", "Narration"}, std::pair{"REMAINING", "Remaining"},
          std::pair{"LASTPOSTEDON", "Last Posted on"}, std::pair{"nextpostingdate", "Next Posting date"}})
        cxgrdTemplates->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = true;
    cxgrdTemplates->columnsChanged();
    cxgrdTemplates->setEditable(true);
    // The rows are the templates that ReloadDueTemplates finds, so the user may tick them but not
    // add one.
    cxgrdTemplates->setAppendAllowed(false);
    layout->addWidget(cxgrdTemplates, 2);

    cxgrdLines = new DataGrid(this);
    cxgrdLines->setObjectName(QStringLiteral("cxgrdLines"));
    cxgrdLines->setDataSource(&m.PJDetL.ds);
    for (auto [field, caption] : {std::pair{"AC_CODE", "A/c Code"}, std::pair{"NARRATION", "Narration"},
                                  std::pair{"DEPTCODE", "Dept"}, std::pair{"JOB_NO", "Job No"},
                                  std::pair{"FC_AMOUNT", "Amount"}, std::pair{"DR_CR", "Dr/Cr"}})
        cxgrdLines->addColumn(QLatin1String(field), QLatin1String(caption)).readOnly = true;
    cxgrdLines->columnsChanged();
    cxgrdLines->setEditable(false);
    layout->addWidget(cxgrdLines, 1);

    // The print list: every line of the listed templates, printed as the grid shows it.
    dsPrintList.SetDataSet(&m.fdqPJList);
    cxgrdPrintList = new DataGrid(this);
    cxgrdPrintList->setObjectName(QStringLiteral("cxgrdPrintList"));
    cxgrdPrintList->setDataSource(&dsPrintList);
    for (auto [field, caption] :
         {std::pair{"VOUCHER_NO", "Vch.No"}, std::pair{"VOUCHER_DATE", "Date"},
          std::pair{"NARRATION", "Narration"}, std::pair{"REMAINING", "Remaining"},
          std::pair{"AC_NAME", "A/c Name"}, std::pair{"LINE_NARRATION", "Line Narration"},
          std::pair{"FC_AMOUNT", "Amount"}, std::pair{"DR_CR", "Dr/Cr"},
          std::pair{"CONTACT_PERSON", "Contact"}})
        cxgrdPrintList->addColumn(QLatin1String(field), QLatin1String(caption));
    cxgrdPrintList->columnsChanged();
    // The grid is in no layout and stays hidden. It exists to give PreviewGrid its columns and
    // captions, and the form as its parent deletes it.
    cxgrdPrintList->hide();

    auto *bar = new QHBoxLayout;
    cxbtnSelectAll = AddBarButton(this, bar, "cxbtnSelectAll", QStringLiteral("Select All"));
    cxbtnClearAll = AddBarButton(this, bar, "cxbtnClearAll", QStringLiteral("Clear All"));
    bar->addStretch();
    cxbtnPost = AddBarButton(this, bar, "cxbtnPost", QStringLiteral("Post"));
    btnPrint = AddBarButton(this, bar, "btnPrint", QStringLiteral("Print"));
    cxbtnClose = AddBarButton(this, bar, "cxbtnClose", QStringLiteral("Close"));
    layout->addLayout(bar);

    connect(cxLkpTranType, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cxLkpTranTypePropertiesChange(); }); });
    connect(cxbtnSelectAll, &QPushButton::clicked, this,
            [this] { RunHandler([this] { cxbtnSelectAllClick(); }); });
    connect(cxbtnClearAll, &QPushButton::clicked, this,
            [this] { RunHandler([this] { cxbtnClearAllClick(); }); });
    connect(cxbtnPost, &QPushButton::clicked, this, [this] { RunHandler([this] { cxbtnPostClick(); }); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrintClick(); }); });
    connect(cxbtnClose, &QPushButton::clicked, this, &QWidget::close);
    // Lets the posting rules ask whether the user may add a voucher of a given code without
    // depending on the screen.
    Posting.MayAddVoucher = [](qint16 code) { return MayAddVoucherOf(code); };
    setAttribute(Qt::WA_DeleteOnClose);
}

// The count drops just when this screen was counted and the count is above zero. dsPrintList is a
// member and is destroyed before the base class deletes the child grids, so the print grid must
// let go of it here. The source then lets go of its dataset, which belongs to the data module.
TPJpostForm::~TPJpostForm() {
    if (counted_ && OpenCashBankForms > 0)
        --OpenCashBankForms;
    cxgrdTemplates->setDataSource(nullptr);
    cxgrdLines->setDataSource(nullptr);
    cxgrdPrintList->setDataSource(nullptr);
    dsPrintList.SetDataSet(nullptr);
}

void TPJpostForm::FormShow() {
    OpenCashBankFormName = windowTitle();
    cxdtPostDate->setDate(WorkingDate);
    dmAccounts->AcmasterL.Reopen();
    // Clearing and filling the box changes its current index, and each change would reload the
    // templates. Signals stay blocked to the end of the method, and the direct call on the last
    // line does the one load that is needed.
    const QSignalBlocker quiet(cxLkpTranType);
    cxLkpTranType->clear();
    for (const auto &[code, name] : RecurringVoucherKinds()) cxLkpTranType->addItem(name, code);
    // Each item carries its voucher code as data. Code 5 is preselected; findData gives -1 when it
    // is not listed, and then the first item is taken.
    const int journal = cxLkpTranType->findData(5);
    cxLkpTranType->setCurrentIndex(journal >= 0 ? journal : 0);
    cxLkpTranTypePropertiesChange();
}

// Lines and narrations are closed before the headers they belong to. The last three datasets are
// the voucher sets that the receipt screen binds too.
void TPJpostForm::FormClose() {
    TdmAccounts &m = *dmAccounts;
    for (DataSet *ds : {&m.cdsPJAddlNarrL, &m.cdsPJDetL, &m.cdsPJHdrL, &m.fdqPJList, &m.cdsAddlNarrTrans,
                        &m.cdsTranDetTrans, &m.cdsTranHdrTrans})
        ds->Close();
    TScreenForm::FormClose();
}

// With no current item the data converts to 0, and that becomes the kind. The single-voucher box
// is offered for kind 5 alone and is cleared on each change, so a tick made for journals cannot
// carry over to another kind.
void TPJpostForm::cxLkpTranTypePropertiesChange() {
    Posting.Kind = qint16(cxLkpTranType->currentData().toInt());
    cxchkSingleVoucher->setVisible(Posting.Kind == 5);
    cxchkSingleVoucher->setChecked(false);
    Posting.ReloadDueTemplates();
}

void TPJpostForm::cxbtnSelectAllClick() {
    Posting.SetAllTicked(true);
}

void TPJpostForm::cxbtnClearAllClick() {
    Posting.SetAllTicked(false);
}

// Nothing is passed to Posting until the user says Yes. Editing the date box does not reload the
// list on this screen; its value is first used here.
void TPJpostForm::cxbtnPostClick() {
    if (MessageDlg(QStringLiteral("Post Selected Periodic Journal Voucher(s) with date of posting as ") +
                       cxdtPostDate->text() + QStringLiteral(". Are you sure?"),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    Posting.PostingDate = cxdtPostDate->date();
    // A hidden box counts as unticked, so kinds other than 5 post separate vouchers.
    Posting.SingleVoucher = cxchkSingleVoucher->isVisible() && cxchkSingleVoucher->isChecked();
    Posting.PostTicked();
}

void TPJpostForm::btnPrintClick() {
    TdmAccounts &m = *dmAccounts;
    // The query is closed so that it runs again with the current year and kind. It reads the
    // templates itself, so the printout does not depend on which ones are ticked.
    m.fdqPJList.Close();
    m.PJList.sds.SetParam(QStringLiteral("FIN_YR_CODE"), m.AC_ActiveFinYrCode());
    m.PJList.sds.SetParam(QStringLiteral("TRAN_TYPE_ID"), Posting.Kind);
    m.fdqPJList.Open();
    // The kind's name goes into the title in capitals: a kind named Journal gives "RECURRING
    // JOURNAL LIST".
    const QString title =
        QStringLiteral("RECURRING ") + cxLkpTranType->currentText().toUpper() + QStringLiteral(" LIST");
    PreviewGrid(cxgrdPrintList, title, title, false, true);
}
