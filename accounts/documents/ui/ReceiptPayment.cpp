// The one-party receipt and payment screen: its datasets, its rules and its save.
#include "accounts/documents/ui/ReceiptPayment.h"

#include "accounts/documents/VoucherSearches.h"

#include "accounts/documents/VoucherSave.h"
#include "accounts/documents/ui/Alloc.h"
#include "accounts/documents/ui/Receipt.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/AcDataMdlRules.h"
#include "accounts/core/ui/SearchEx.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/UiTags.h"
#include "platform/ui/WaitWindow.h"
#include "shell/ReportOutput.h"
#include "shell/Session.h"
#include "shell/UMPassword.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/Numbering.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace acrules;

namespace {

const QString kLine = QStringLiteral(
    "select * from TRANDET where TRAN_CODE = :TRAN_CODE and TRAN_NO = :TRAN_NO and SERIAL_NO = 1");
const QString kCashBank = QStringLiteral(
    "SELECT M.AC_CODE, M.AC_NAME, L3.SUBGROUP_TYPE FROM ACMASTER M JOIN ACLEVEL3 L3 ON L3.L3_CODE = "
    "M.PARENT_CODE "
    "WHERE L3.SUBGROUP_TYPE IN ('C', 'B') ORDER BY L3.SUBGROUP_TYPE DESC, M.AC_NAME");
const QString kTranCtrl = QStringLiteral(
    "SELECT TRAN_CODE, TRAN_ABBREV, DEF_HEADER_ACCODE, DEF_DETAIL_ACCODE, DR_CR_H FROM TRANCTRL ORDER BY "
    "TRAN_CODE");

QString otherSide(const QString &side) {
    return side == QLatin1String("D") ? QStringLiteral("C") : QStringLiteral("D");
}

}  // namespace

TReceiptPaymentForm::TReceiptPaymentForm(QWidget *parent)
    : TBaseTransForm(parent),
      TranHead(QStringLiteral("TranHead"), QStringLiteral("SELECT * FROM TRANHEAD WHERE TRAN_CODE = -1"),
               UpdateMode::WhereKeyOnly),
      TranDet(QStringLiteral("TranDet"), kLine, UpdateMode::WhereKeyOnly),
      CashBank(QStringLiteral("CashBank"), kCashBank),
      TranCtrl(QStringLiteral("TranCtrl"), kTranCtrl) {
    setObjectName(QStringLiteral("TReceiptPaymentForm"));
    TrnCode = dmAccounts && dmAccounts->AC_ActiveTranCode() > 0 ? dmAccounts->AC_ActiveTranCode() : 3;
    setWindowTitle(TrnCode == 4 ? QStringLiteral("Payment") : QStringLiteral("Receipt"));
    TranHead.dsp.SetUpdateTableName(QStringLiteral("TRANHEAD"));
    TranDet.dsp.SetUpdateTableName(QStringLiteral("TRANDET"));
    cdsTranDet.SetMasterSource(&TranHead.ds);
    cdsTranDet.SetMasterFields(QStringLiteral("TRAN_CODE;TRAN_NO"));
    cdsTranDet.SetPacketRecords(0);
    cdsCashBank.SetReadOnly(true);
    cdsTranCtrl.SetReadOnly(true);
    dsEntry.SetDataSet(&cdsTranHead);
    dsDetEntry.SetDataSet(&cdsTranDet);
    dsDet.SetDataSet(&cdsTranDet);
    dsUnalloc.SetDataSet(&cdsUnalloc);
    Rows.OnTotalsChanged = [this] { RowsTotalsChanged(); };
    BindRules();
    BuildControls();
}

TReceiptPaymentForm::~TReceiptPaymentForm() {
    cxgrdUnalloc->setDataSource(nullptr);
    Rows.Close();
    dsEntry.SetDataSet(nullptr);
    dsDetEntry.SetDataSet(nullptr);
    for (DataSet *ds : {&cdsTranDet, &cdsTranHead, &cdsCashBank, &cdsTranCtrl}) ds->Close();
}

void TReceiptPaymentForm::BindRules() {
    DataSet &h = cdsTranHead;
    DataSet &d = cdsTranDet;
    h.BeforeInsert = [this](DataSet &ds) { cdsTranHeadBeforeInsert(ds); };
    h.OnNewRecord = [this](DataSet &ds) { cdsTranHeadNewRecord(ds); };
    h.AfterEdit = [this](DataSet &ds) { cdsTranHeadAfterEdit(ds); };
    h.BeforePost = [this](DataSet &ds) { cdsTranHeadBeforePost(ds); };
    d.OnNewRecord = [this](DataSet &ds) { cdsTranDetNewRecord(ds); };
    d.BeforePost = [this](DataSet &ds) { cdsTranDetBeforePost(ds); };
    h.OnReconcileError =
        d.OnReconcileError = [](DataSet &ds, const ReconcileError &e, UpdateKind k, ReconcileAction &a) {
            if (dmAccounts)
                dmAccounts->cdsACRaiseErrorMessage(ds, e, k, a);
        };
    declare(h, "VOUCHER_DATE").OnValidate = [this](Field &f) { cdsTranHeadVOUCHER_DATEValidate(f); };
    declare(h, "TRAN_TYPE").OnChange = [this](Field &f) { cdsTranHeadTRAN_TYPEChange(f); };
    declare(h, "CURRENCY_CODE").OnValidate = [this](Field &f) { cdsTranHeadCURRENCY_CODEValidate(f); };
    declare(h, "CONV_RATE").OnValidate = [this](Field &f) { cdsTranHeadCONV_RATEValidate(f); };
    declare(h, "AC_CODE").OnChange = [this](Field &f) { cdsTranHeadAC_CODEChange(f); };
    Field &party = declare(d, "AC_CODE");
    party.OnValidate = [this](Field &f) { cdsTranDetAC_CODEValidate(f); };
    party.OnChange = [this](Field &) {
        edtPartyName->reload();
        const bool any = LoadOpenItems();
        btnAutoAllocate->setEnabled(any && btnSave->isEnabled());
    };
    declare(d, "FC_AMOUNT").OnChange = [this](Field &f) { cdsTranDetFC_AMOUNTChange(f); };
    h.AddLookupField(QStringLiteral("actype"), FieldType::String, 1, &cdsCashBank, QStringLiteral("AC_CODE"),
                     QStringLiteral("AC_CODE"), QStringLiteral("SUBGROUP_TYPE"));
    if (dmAccounts)
        d.AddLookupField(QStringLiteral("ac_name"), FieldType::String, 100, &dmAccounts->cdsAcmasterL,
                         QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
}

void TReceiptPaymentForm::BuildControls() {
    auto *body = new QVBoxLayout;
    auto *top = new QHBoxLayout;
    auto *leftBox = new QWidget(this);
    auto *rightBox = new QWidget(this);
    auto *left = new QFormLayout(leftBox);
    auto *right = new QFormLayout(rightBox);
    left->setContentsMargins(0, 0, 0, 0);
    right->setContentsMargins(0, 0, 0, 0);
    auto text = [this](DataSource *src, const char *field, bool upper = false) {
        auto *e = new DBTextEdit(this);
        e->setDataSource(src);
        e->setDataField(QLatin1String(field));
        e->setUpperCase(upper);
        return e;
    };
    auto date = [this](const char *field) {
        auto *e = new DBDateEdit(this);
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        return e;
    };
    edtVoucherNo = text(&dsEntry, "VOUCHER_NO");
    edtVoucherNo->setReadOnly(true);
    setTag(edtVoucherNo, 1);
    edtDate = date("VOUCHER_DATE");
    edtRef1 = text(&dsEntry, "REF_DOC_NO");
    edtRef1Date = date("REF_DOC_DATE");
    edtRef2 = text(&dsEntry, "DOC_CR_REF");
    edtRef2Date = date("DOC_CR_DATE");
    cmbBranch = new DBLookupCombo(this);
    cmbBranch->setDataSource(&dsEntry);
    cmbBranch->setDataField(QStringLiteral("BRANCH_CODE"));
    if (dmAccounts)
        cmbBranch->setListSource(&dmAccounts->fdqBranchL, QStringLiteral("BRANCH_CODE"),
                                 QStringLiteral("BRANCH_CODE"));
    left->addRow(QStringLiteral("Voucher No"), edtVoucherNo);
    left->addRow(QStringLiteral("Date"), edtDate);
    left->addRow(QStringLiteral("Ref#"), edtRef1);
    left->addRow(QStringLiteral("Ref Date"), edtRef1Date);
    left->addRow(QStringLiteral("Ref No"), edtRef2);
    left->addRow(QStringLiteral("Ref2 Date"), edtRef2Date);
    left->addRow(QStringLiteral("Branch"), cmbBranch);

    edtParty = new DBButtonEdit(this);
    edtParty->setDataSource(&dsDet);
    edtParty->setDataField(QStringLiteral("AC_CODE"));
    edtParty->setUpperCase(true);
    edtPartyName = text(&dsDet, "ac_name");
    edtPartyName->setReadOnly(true);
    setTag(edtPartyName, 1);
    lblParty = new QLabel(TrnCode == 4 ? QStringLiteral("Paid to") : QStringLiteral("Received from"), this);
    edtAmount = new DBCalcEdit(this);
    edtAmount->setDataSource(&dsDet);
    edtAmount->setDataField(QStringLiteral("FC_AMOUNT"));
    cmbDepositTo = new DBLookupCombo(this);
    cmbDepositTo->setDataSource(&dsEntry);
    cmbDepositTo->setDataField(QStringLiteral("AC_CODE"));
    cmbDepositTo->setListSource(&cdsCashBank, QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    cmbCurrency = new DBLookupCombo(this);
    cmbCurrency->setDataSource(&dsEntry);
    cmbCurrency->setDataField(QStringLiteral("CURRENCY_CODE"));
    if (dmAccounts)
        cmbCurrency->setListSource(&dmAccounts->cdsCurrencyL, QStringLiteral("CURRENCY_CODE"),
                                   QStringLiteral("CURRENCY_CODE"));
    edtRate = new DBCalcEdit(this);
    edtRate->setDataSource(&dsEntry);
    edtRate->setDataField(QStringLiteral("CONV_RATE"));
    edtNarration = text(&dsEntry, "NARRATION");
    edtNarration2 = text(&dsEntry, "NARRATION2");
    right->addRow(lblParty, edtParty);
    right->addRow(QString(), edtPartyName);
    right->addRow(QStringLiteral("Amount"), edtAmount);
    right->addRow(QStringLiteral("Deposit to"), cmbDepositTo);
    right->addRow(QStringLiteral("Currency"), cmbCurrency);
    right->addRow(QStringLiteral("Rate"), edtRate);
    right->addRow(QStringLiteral("Narration"), edtNarration);
    right->addRow(QString(), edtNarration2);

    pnlCheque = new QWidget(this);
    auto *cheque = new QFormLayout(pnlCheque);
    cheque->setContentsMargins(0, 0, 0, 0);
    edtChequeNo = text(&dsDet, "CHEQUE_NO");
    edtChequeDate = new DBDateEdit(pnlCheque);
    edtChequeDate->setDataSource(&dsDet);
    edtChequeDate->setDataField(QStringLiteral("CHEQUE_DATE"));
    chkPostDated = new DBCheckBox(QStringLiteral("Post Dated"), pnlCheque);
    chkPostDated->setDataSource(&dsEntry);
    chkPostDated->setDataField(QStringLiteral("TRAN_TYPE"));
    chkPostDated->setValues(QStringLiteral("P"), QStringLiteral("N"));
    edtBank = text(&dsDet, "BANK", true);
    cheque->addRow(QStringLiteral("Cheque No"), edtChequeNo);
    cheque->addRow(QStringLiteral("Cheque Date"), edtChequeDate);
    cheque->addRow(QString(), chkPostDated);
    cheque->addRow(QStringLiteral("Bank"), edtBank);
    right->addRow(pnlCheque);
    top->addWidget(leftBox);
    top->addWidget(rightBox);
    body->addLayout(top);

    lblCancelled = new QLabel(QStringLiteral("  C a n c e l l e d"), this);
    lblCancelled->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    lblCancelled->hide();
    body->addWidget(lblCancelled);

    cxgrdUnalloc = new DataGrid(this);
    cxgrdUnalloc->setObjectName(QStringLiteral("cxgrdUnalloc"));
    BuildAllocationColumns(*cxgrdUnalloc);
    cxgrdUnalloc->setDataSource(&dsUnalloc);
    body->addWidget(cxgrdUnalloc, 1);
    connect(cxgrdUnalloc, &DataGrid::buttonClicked, this,
            [this](const QString &) { RunHandler([this] { cxgrdUnallocButtonClick(); }); });
    cxgrdUnalloc->onKeyDown = [this](QKeyEvent *e) {
        const GridColumn *c = cxgrdUnalloc->model()->columnAt(cxgrdUnalloc->view()->currentIndex().column());
        if (c && c->fieldName == QLatin1String("data_modified") && !e->text().isEmpty()) {
            RunHandler([this] { cxgrdUnallocButtonClick(); });
            return true;
        }
        return false;
    };

    auto *buttons = new QHBoxLayout;
    btnAutoAllocate = new QPushButton(QStringLiteral("Auto Allocate"), this);
    btnRemoveAllocation = new QPushButton(QStringLiteral("Remove Allocation"), this);
    buttons->addWidget(btnAutoAllocate);
    buttons->addWidget(btnRemoveAllocation);
    buttons->addStretch();
    body->addLayout(buttons);
    static_cast<QVBoxLayout *>(pnlTrans->layout())->addLayout(body);

    auto *nav = qobject_cast<QHBoxLayout *>(Panel1->layout());
    btnFirst = new QPushButton(QStringLiteral("First"), Panel1);
    btnPrior = new QPushButton(QStringLiteral("Prior"), Panel1);
    btnNext = new QPushButton(QStringLiteral("Next"), Panel1);
    btnLast = new QPushButton(QStringLiteral("Last"), Panel1);
    int at = 0;
    for (QPushButton *b : {btnFirst, btnPrior, btnNext, btnLast}) nav->insertWidget(at++, b);
    cxDBNavigator->hide();

    bindClick(btnFind, [this] { btnFindClick(); });
    QObject::disconnect(btnPrintDirect, &QPushButton::clicked, nullptr, nullptr);
    bindClick(btnPrintDirect, [this] { btnPrintDirectClick(); });
    bindClick(btnFirst, [this] { btnFirstClick(); });
    bindClick(btnPrior, [this] { btnPriorClick(); });
    bindClick(btnNext, [this] { btnNextClick(); });
    bindClick(btnLast, [this] { btnLastClick(); });
    bindClick(btnAutoAllocate, [this] { btnAutoAllocateClick(); });
    bindClick(btnRemoveAllocation, [this] { btnRemoveAllocationClick(); });
    connect(edtParty, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { edtPartyButtonClick(); }); });
    TReceiptPaymentForm::dsEntryStateChange();
}

// ---- opening ----------------------------------------------------------------------------------------------

void TReceiptPaymentForm::FormShow() {
    TBaseTransForm::FormShow();
    if (dmAccounts && dmAccounts->AC_ActiveTranCode() > 0)
        TrnCode = dmAccounts->AC_ActiveTranCode();
    if (!ActiveMenuCaption.isEmpty())
        setWindowTitle(ActiveMenuCaption);
    lblTranName->setText(windowTitle());
    lblParty->setText(TrnCode == 4 ? QStringLiteral("Paid to") : QStringLiteral("Received from"));
    TdmAccounts &dm = *dmAccounts;
    dm.GetTranControlDefaults(qint16(TrnCode));
    for (DataChain *c : {&dm.AcmasterL, &dm.CurrencyL, &dm.DefAcMasL}) c->Reopen();
    if (BranchEnabled)
        dm.BranchL.Reopen();
    CashBank.Reopen();
    TranCtrl.Reopen();
    for (QWidget *w : std::initializer_list<QWidget *>{cmbCurrency, edtRate})
        w->setVisible(MultiCurrencyEnabled);
    ShowFormRow(cmbBranch, BranchEnabled);
    for (DBLookupCombo *c : {cmbDepositTo, cmbCurrency, cmbBranch}) c->reloadList();
    ApplyTranCtrl();
    OpenLast();
}

void TReceiptPaymentForm::FormClose() {
    cdsCashBank.Close();
    cdsTranCtrl.Close();
    TBaseTransForm::FormClose();
}

void TReceiptPaymentForm::ApplyTranCtrl() {
    DataSet &t = dmAccounts->cdsTranCtrlDef;
    const bool row = t.Active() && !t.IsEmpty();
    auto flag = [&](const char *name) { return row && F(t, name).AsInteger() == 1; };
    auto caption = [&](const char *name, const QString &fallback) {
        const QString c = row ? S(t, name) : QString();
        return c.isEmpty() ? fallback : c;
    };
    const struct {
        QWidget *editor;
        const char *visible, *caption;
        QString fallback;
    } fields[] = {{edtRef1, "UFLD1VISIBLE", "UFLD1CAPTION", QStringLiteral("Ref#")},
                  {edtRef1Date, "UFLD2VISIBLE", "UFLD2CAPTION", QStringLiteral("Ref Date")},
                  {edtRef2, "UFLD3VISIBLE", "UFLD3CAPTION", QStringLiteral("Ref No")},
                  {edtRef2Date, "UFLD4VISIBLE", "UFLD4CAPTION", QStringLiteral("Ref2 Date")}};
    for (const auto &f : fields) ShowFormRow(f.editor, flag(f.visible), caption(f.caption, f.fallback));
}

void TReceiptPaymentForm::OpenByNumber(const QString &numberExpression, const QVariant &number) {
    const QString code = QString::number(TrnCode);
    const QString year = QString::number(dmAccounts->AC_ActiveFinYrCode());
    Rows.Close();
    cdsTranDet.Close();
    cdsTranHead.Close();
    TranHead.sds.SetSQL(QStringLiteral("SELECT * FROM TRANHEAD  WHERE TRAN_CODE=") + code +
                        QStringLiteral(" AND FIN_YR_CODE=") + year + QStringLiteral(" AND VOUCHER_NO=") +
                        numberExpression);
    if (number.isValid())
        TranHead.sds.SetParam(QStringLiteral("VOUCHER_NO"), number);
    cdsTranHead.Open();
    cdsTranDet.Open();
    SetFormats();
    const bool any = !cdsTranHead.IsEmpty() && LoadOpenItems();
    btnAutoAllocate->setEnabled(any && btnSave->isEnabled());
    ShowState();
}

void TReceiptPaymentForm::OpenVoucher(qint32 VoucherNo) {
    OpenByNumber(QStringLiteral(":VOUCHER_NO"), VoucherNo);
}

void TReceiptPaymentForm::OpenFirst() {
    OpenByNumber(
        QStringLiteral("(SELECT MIN(VOUCHER_NO) FROM TRANHEAD WHERE TRAN_CODE=%1 AND FIN_YR_CODE=%2)")
            .arg(TrnCode)
            .arg(dmAccounts->AC_ActiveFinYrCode()),
        {});
}

void TReceiptPaymentForm::OpenLast() {
    OpenByNumber(
        QStringLiteral("(SELECT MAX(VOUCHER_NO) FROM TRANHEAD WHERE TRAN_CODE=%1 AND FIN_YR_CODE=%2)")
            .arg(TrnCode)
            .arg(dmAccounts->AC_ActiveFinYrCode()),
        {});
}

bool TReceiptPaymentForm::LoadOpenItems() {
    Rows.Close();
    DataSet &h = cdsTranHead;
    DataSet &d = cdsTranDet;
    if (!h.Active() || h.IsEmpty() || !d.Active() || d.IsEmpty() || S(d, "AC_CODE").isEmpty())
        return false;
    TdmAccounts &dm = *dmAccounts;
    Rows.baseCurrency = dm.AC_BaseCurrency();
    Rows.baseDecimals = dm.AC_BaseCurrencyDecimals();
    AllocLine &line = Rows.line;
    line.tranCode = TrnCode;
    line.tranNo = F(h, "TRAN_NO").AsInteger();
    line.serialNo = 1;
    line.excludeSerial = 0;
    line.acCode = S(d, "AC_CODE");
    line.excludeSide = TrnCode == 3 ? QStringLiteral("C") : QStringLiteral("D");
    line.currCode = S(h, "CURRENCY_CODE").isEmpty() ? Rows.baseCurrency : S(h, "CURRENCY_CODE");
    line.currRate = F(h, "CONV_RATE").AsFloat() > 0 ? F(h, "CONV_RATE").AsFloat() : 1.0;
    line.noOfDecimals = dm.GetDecimal(line.currCode);
    Currency others;
    const bool any = Rows.Load(&others);
    OthersFcAmount = Rows.ToLineCurrency(others);
    // With no amount entered each allocated row takes its whole balance; what others applied against the
    // party line is not offered again.
    Rows.ToAllocFcAmount = OthersFcAmount > Currency() ? C(d, "FC_AMOUNT") - OthersFcAmount : Currency();
    Rows.AmtToApply = Currency();
    Rows.BalFcAmtToApply =
        Rows.ToAllocFcAmount != Currency() ? Rows.ToAllocFcAmount - Rows.AppliedFcAmount : Currency();
    SetAllocationFormats(*cxgrdUnalloc, cdsUnalloc, Rows.baseCurrency, Rows.baseDecimals, line.currCode,
                         line.noOfDecimals);
    cxgrdUnalloc->setEditable(btnSave->isEnabled());
    return any;
}

void TReceiptPaymentForm::SetFormats() {
    DataSet &h = cdsTranHead;
    if (!h.Active() || h.IsEmpty())
        return;
    const QString currency = S(h, "CURRENCY_CODE");
    const QString format = GetBracketFormat(dmAccounts->GetDecimal(currency));
    if (Field *f = cdsTranDet.FindField(QStringLiteral("FC_AMOUNT")))
        f->SetDisplayFormat(format);
    edtRate->setReadOnly(currency == dmAccounts->AC_BaseCurrency() || !btnSave->isEnabled());
}

void TReceiptPaymentForm::ShowState() {
    DataSet &h = cdsTranHead;
    const bool any = h.Active() && !h.IsEmpty();
    lblCancelled->setVisible(any && S(h, "TRAN_STATUS") == QLatin1String("C"));
    pnlCheque->setVisible(IsBankDeposit());
}

bool TReceiptPaymentForm::IsBankDeposit() {
    DataSet &h = cdsTranHead;
    if (!h.Active() || h.IsEmpty() || !cdsCashBank.Active())
        return false;
    return cdsCashBank
               .Lookup(QStringLiteral("AC_CODE"), F(h, "AC_CODE").Value(), QStringLiteral("SUBGROUP_TYPE"))
               .toString() == QLatin1String("B");
}

bool TReceiptPaymentForm::Allocated() {
    DataSet &h = cdsTranHead;
    if (!h.Active() || h.IsEmpty())
        return false;
    return dmAccounts->CheckAllocation(TrnCode, F(h, "TRAN_NO").AsInteger(), 1) ||
           Rows.AppliedFcAmount > Currency();
}

void TReceiptPaymentForm::btnFirstClick() {
    WaitCursor wait;
    OpenFirst();
}

void TReceiptPaymentForm::btnLastClick() {
    WaitCursor wait;
    OpenLast();
}

void TReceiptPaymentForm::btnPriorClick() {
    DataSet &h = cdsTranHead;
    const qint32 current = h.Active() && !h.IsEmpty() ? F(h, "VOUCHER_NO").AsInteger() : 0;
    WaitCursor wait;
    if (const qint32 n = dmAccounts->PriorVoucher(TrnCode, current, QStringLiteral("TRANHEAD"),
                                                  QStringLiteral("VOUCHER_NO")))
        OpenVoucher(n);
}

void TReceiptPaymentForm::btnNextClick() {
    DataSet &h = cdsTranHead;
    const qint32 current = h.Active() && !h.IsEmpty() ? F(h, "VOUCHER_NO").AsInteger() : 0;
    WaitCursor wait;
    if (const qint32 n = dmAccounts->NextVoucher(TrnCode, current, QStringLiteral("TRANHEAD"),
                                                 QStringLiteral("VOUCHER_NO")))
        OpenVoucher(n);
}

void TReceiptPaymentForm::btnFindClick() {
    const QString code = QString::number(TrnCode);
    QVariant chosen;
    const QString key = QStringLiteral("Receipt-") + code;
    if (TSearchExForm::GetCodeFromQuery(CashBankSearchQuery(TrnCode, dmAccounts->AC_ActiveFinYrCode()),
                                        QStringLiteral("Voucher_No"), AcctDataConnection(), chosen,
                                        QStringLiteral("CUSTOMER"), key, key) &&
        chosen.isValid())
        OpenVoucher(chosen.toInt());
}

void TReceiptPaymentForm::btnPrintClick() {
    TBaseTransForm::btnPrintClick();
    DataSet &h = cdsTranHead;
    if (h.Active() && !h.IsEmpty() && ShowVoucherPrintDialogHook)
        ShowVoucherPrintDialogHook(F(h, "TRAN_CODE").AsInteger(), F(h, "VOUCHER_NO").AsInteger(),
                                   QStringLiteral("A"));
}

void TReceiptPaymentForm::btnPrintDirectClick() {
    TBaseTransForm::btnPrintClick();
    DataSet &h = cdsTranHead;
    if (h.Active() && !h.IsEmpty() && PrintVoucherDirectHook)
        PrintVoucherDirectHook(F(h, "TRAN_CODE").AsInteger(), F(h, "VOUCHER_NO").AsInteger(),
                               QStringLiteral("A"));
}

// ---- entry ------------------------------------------------------------------------------------------------

void TReceiptPaymentForm::btnNewClick() {
    Suspended noCurrencyRules(suspendCurrency_);
    Rows.Close();
    TBaseTransForm::btnNewClick();
    cdsTranDet.Append();
    edtDate->setFocus();
    btnAutoAllocate->setEnabled(false);
    SetFormats();
    ShowState();
}

void TReceiptPaymentForm::btnEditClick() {
    DataSet &h = cdsTranHead;
    if (h.Active() && !h.IsEmpty() && S(h, "TRAN_STATUS") == QLatin1String("C"))
        throw EMvException(QStringLiteral("Cannot make changes in cancelled transaction."));
    TBaseTransForm::btnEditClick();
}

void TReceiptPaymentForm::edtPartyButtonClick() {
    DataSet &d = cdsTranDet;
    if (!cdsTranHead.IsEditing() || !d.Active())
        return;
    const QString chosen = PickReceiptAccount(QStringLiteral("D"), TrnCode);
    if (chosen.isEmpty())
        return;
    ensureEditing(d);
    F(d, "AC_CODE").SetAsString(chosen);
}

void TReceiptPaymentForm::cxgrdUnallocButtonClick() {
    if (!btnSave->isEnabled() || !cdsUnalloc.Active() || cdsUnalloc.IsEmpty())
        return;
    if (F(cdsUnalloc, "TRAN_CODE").AsInteger() == TrnCode &&
        F(cdsUnalloc, "TRAN_NO").AsInteger() == F(cdsTranHead, "TRAN_NO").AsInteger())
        throw EMvException(SameVoucherMessage);
    Rows.AllocateRow();
}

void TReceiptPaymentForm::btnAutoAllocateClick() {
    if (!btnSave->isEnabled() || !cdsUnalloc.Active())
        return;
    Rows.RemoveAllocation();
    // The entered amount, less what other vouchers already applied against this receipt.
    Rows.ToAllocFcAmount = C(cdsTranDet, "FC_AMOUNT") - OthersFcAmount;
    Rows.AppliedFcAmount = Rows.SumAppliedFc();
    Rows.AutoAllocate();
}

void TReceiptPaymentForm::btnRemoveAllocationClick() {
    if (!btnSave->isEnabled() || !cdsUnalloc.Active())
        return;
    Rows.RemoveAllocation();
    const Currency total = Rows.SumAppliedFc();
    if (total != Currency())
        Rows.BalFcAmtToApply = C(cdsTranDet, "FC_AMOUNT") - total;
}

void TReceiptPaymentForm::RowsTotalsChanged() {
    if (inTotals_ || !cdsTranHead.IsEditing() || !cdsTranDet.Active() || cdsTranDet.IsEmpty())
        return;
    Suspended busy(inTotals_);
    const Currency total = Rows.SumAppliedFc();
    if (total > C(cdsTranDet, "FC_AMOUNT")) {
        ensureEditing(cdsTranDet);
        F(cdsTranDet, "FC_AMOUNT").SetAsCurrency(total);
    }
}

// ---- rules
// -------------------------------------------------------------------------------------------------

void TReceiptPaymentForm::cdsTranHeadBeforeInsert(DataSet &) {
    if (!CanAdd)
        throw UMAccessError(NewAccessDeniedMessage);
}

void TReceiptPaymentForm::cdsTranHeadNewRecord(DataSet &ds) {
    TdmAccounts &dm = *dmAccounts;
    QDate d = WorkingDate;
    if (d < dm.AC_TrStDate().date())
        d = dm.AC_TrStDate().date();
    if (d > dm.AC_TrEnDate().date())
        d = dm.AC_TrEnDate().date();
    if (dm.IsPeriodClosed(d))
        throw EMvException(QStringLiteral("Period is Closed, Can't create/alter transaction."));
    dm.stampNewVoucher(ds, TrnCode, d);
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    F(ds, "TAX_INCLUSIVE").SetAsString(QStringLiteral("Y"));
    for (const char *f : {"TAX_AMOUNT", "AMOUNT", "FC_AMOUNT", "DISC_PERC", "DISC_AMOUNT", "DISC_FC_AMOUNT",
                          "RECEIVED_AMOUNT"})
        F(ds, f).SetAsFloat(0);
    F(ds, "TRAN_TYPE").SetAsString(QStringLiteral("N"));
    F(ds, "CURRENCY_CODE").SetAsString(dm.AC_BaseCurrency());
    F(ds, "CONV_RATE").SetAsFloat(1);
    F(ds, "TRAN_STATUS").SetAsString(QStringLiteral("A"));
    F(ds, "USER_ID").SetAsString(CurrentUserID);
    F(ds, "VERIFIED").SetAsString(QStringLiteral("N"));
    F(ds, "RECONCILED").SetAsString(QStringLiteral("N"));
    F(ds, "PRINTCOUNT").SetAsInteger(0);
    F(ds, "MODULECODE").SetAsString(QStringLiteral("A"));
    F(ds, "RECEIVED_AC_CODE").SetAsString(QString());
    if (cdsTranCtrl.Locate(QStringLiteral("TRAN_CODE"), TrnCode)) {
        const QString account = S(cdsTranCtrl, "DEF_HEADER_ACCODE").trimmed();
        if (!account.isEmpty())
            F(ds, "AC_CODE").SetAsString(account);
        F(ds, "DR_CR").SetAsString(S(cdsTranCtrl, "DR_CR_H"));
    }
    if (F(ds, "DR_CR").AsString().isEmpty())
        F(ds, "DR_CR").SetAsString(TrnCode == 3 ? QStringLiteral("D") : QStringLiteral("C"));
}

void TReceiptPaymentForm::cdsTranHeadAfterEdit(DataSet &) {
    if (cdsTranDet.Active() && !cdsTranDet.IsEmpty())
        ensureEditing(cdsTranDet);
}

void TReceiptPaymentForm::cdsTranHeadBeforePost(DataSet &ds) {
    DataSet &d = cdsTranDet;
    if (d.Active() && !d.IsEmpty()) {
        F(ds, "FC_AMOUNT").SetValue(F(d, "FC_AMOUNT").Value());
        F(ds, "AMOUNT").SetValue(F(d, "AMOUNT").Value());
    }
    F(ds, "LASTUSER").SetAsString(CurrentUserID);
    F(ds, "TRAN_DATE").SetAsDateTime(QDateTime::currentDateTime());
    const bool postDated = S(ds, "TRAN_TYPE") == QLatin1String("P");
    F(ds, "DUE_DATE")
        .SetValue(postDated && d.Active() && !d.IsEmpty() ? F(d, "CHEQUE_DATE").Value()
                                                          : F(ds, "VOUCHER_DATE").Value());
}

void TReceiptPaymentForm::cdsTranDetNewRecord(DataSet &ds) {
    DataSet &h = cdsTranHead;
    F(ds, "TRAN_CODE").SetValue(F(h, "TRAN_CODE").Value());
    F(ds, "TRAN_NO").SetValue(F(h, "TRAN_NO").Value());
    F(ds, "SERIAL_NO").SetAsInteger(1);
    for (const char *f : {"AMOUNT", "FC_AMOUNT", "DISC_PERC", "DISC_AMOUNT", "DISC_FC_AMOUNT"})
        F(ds, f).SetAsFloat(0);
    F(ds, "TRAN_TYPE_ID").SetAsInteger(0);
    F(ds, "RECONCILED").SetAsString(QStringLiteral("N"));
    F(ds, "BANK").SetAsString(QString());
    F(ds, "CHEQUE_DATE").SetAsDateTime(QDateTime::currentDateTime());
    F(ds, "TAX_CODE").SetAsString(QStringLiteral("N/A"));
    F(ds, "DR_CR").SetAsString(otherSide(S(h, "DR_CR")));
}

void TReceiptPaymentForm::cdsTranDetBeforePost(DataSet &ds) {
    DataSet &h = cdsTranHead;
    if (!F(ds, "CHEQUE_DATE").IsNull())
        F(ds, "EFFECT_DATE").SetValue(F(ds, "CHEQUE_DATE").Value());
    const qint16 bd = dmAccounts->AC_BaseCurrencyDecimals();
    if (S(h, "CURRENCY_CODE") != dmAccounts->AC_BaseCurrency()) {
        const double rate = F(h, "CONV_RATE").AsFloat();
        F(ds, "AMOUNT").SetAsCurrency(roundC(mulC(C(ds, "FC_AMOUNT"), rate), bd));
        F(ds, "DISC_AMOUNT").SetAsCurrency(roundC(mulC(C(ds, "DISC_FC_AMOUNT"), rate), bd));
    } else {
        F(ds, "AMOUNT").SetValue(F(ds, "FC_AMOUNT").Value());
        F(ds, "DISC_AMOUNT").SetValue(F(ds, "DISC_FC_AMOUNT").Value());
    }
}

void TReceiptPaymentForm::cdsTranHeadVOUCHER_DATEValidate(Field &Sender) {
    dmAccounts->ValidateVoucherDate(Sender, VoucherDateOfCashBank);
}

void TReceiptPaymentForm::cdsTranHeadTRAN_TYPEChange(Field &Sender) {
    if (Sender.AsString() != QLatin1String("P"))
        return;
    DataSet &defaults = dmAccounts->cdsDefAcMasL;
    if (!defaults.Active())
        defaults.Open();
    const QString pdc = defaults.IsEmpty() ? QString() : S(defaults, "PDC_ACCODE");
    DataSet &h = Sender.Owner();
    if (!pdc.isEmpty() && S(h, "AC_CODE") != pdc)
        F(h, "AC_CODE").SetAsString(pdc);
}

void TReceiptPaymentForm::cdsTranHeadCURRENCY_CODEValidate(Field &Sender) {
    if (suspendCurrency_)
        return;
    if (Allocated())
        throw EMvException(
            QStringLiteral("Cannot change currency as this Voucher is already allocated! \nPlease "
                           "unallocate before changing currency."));
    DataSet &h = Sender.Owner();
    const QString currency = Sender.AsString();
    {
        Suspended noRateRule(suspendCurrency_);
        F(h, "CONV_RATE")
            .SetAsFloat(currency != dmAccounts->AC_BaseCurrency() ? dmAccounts->GetCurrencyRate(currency)
                                                                  : 1.0);
    }
    F(h, "DISC_PERC").SetAsFloat(0);
    F(h, "DISC_FC_AMOUNT").SetAsFloat(0);
    edtRate->setReadOnly(currency == dmAccounts->AC_BaseCurrency());
}

void TReceiptPaymentForm::cdsTranHeadCONV_RATEValidate(Field &) {
    if (suspendCurrency_)
        return;
    if (Allocated())
        throw EMvException(
            QStringLiteral("Cannot change currency rate as this Voucher is already allocated! "
                           "\nPlease unallocate before changing currency."));
}

void TReceiptPaymentForm::cdsTranHeadAC_CODEChange(Field &) {
    ShowState();
}

void TReceiptPaymentForm::cdsTranDetAC_CODEValidate(Field &Sender) {
    const QString account = Sender.AsString().trimmed();
    if (account.isEmpty())
        return;
    TdmAccounts &dm = *dmAccounts;
    if (!dm.cdsAcmasterL.Active())
        dm.cdsAcmasterL.Open();
    if (!dm.cdsAcmasterL.Locate(QStringLiteral("AC_CODE"), account))
        throw EMvException(QStringLiteral("A/c Code does not exist."));
    if (account == S(cdsTranHead, "AC_CODE"))
        throw EMvException(QStringLiteral("Cannot select the same account selected in the header."));
    QString quotedCode = account;
    quotedCode.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (dm.Found(QStringLiteral("PARTYMAS"), QStringLiteral("AC_CODE = '%1'").arg(quotedCode)) &&
        S(dm.cdsLookup, "CRESTRICT") == QLatin1String("Y"))
        throw EMvException(QStringLiteral("Cannot make transactions for this account."));
    if (Allocated())
        throw EMvException(
            QStringLiteral("This Voucher is already allocated! Before changing the party you should "
                           "unallocate that amount from previous party."));
}

void TReceiptPaymentForm::cdsTranDetFC_AMOUNTChange(Field &) {
    Rows.AppliedFcAmount = Rows.SumAppliedFc();
}

// ---- save, cancel, undo --------------------------------------------------------------------------------

void TReceiptPaymentForm::btnSaveClick() {
    DataSet &h = cdsTranHead;
    DataSet &d = cdsTranDet;
    if (!h.Active() || h.IsEmpty())
        return;
    if (!dmAccounts->GetPeriod(F(h, "VOUCHER_DATE").AsDate()))
        throw EMvException(OutsideYearMessage);
    if (S(h, "AC_CODE").trimmed().isEmpty())
        throw EMvException(QStringLiteral("Bank or Cash account not selected."));
    if (IsBankDeposit()) {
        if (S(d, "CHEQUE_NO").trimmed().isEmpty())
            throw EMvException(QStringLiteral("Cheque No not entered!"));
        if (F(d, "CHEQUE_DATE").IsNull())
            throw EMvException(QStringLiteral("Cheque Date not entered!"));
    }
    if (!d.Active() || d.IsEmpty() || S(d, "AC_CODE").trimmed().isEmpty())
        throw EMvException(TrnCode == 3 ? QStringLiteral("Customer account not selected.")
                                        : QStringLiteral("Supplier account not selected."));
    cdsUnalloc.CheckBrowseMode();
    if (d.IsEditing())
        d.Post();

    TVoucherSaveRequest request;
    request.header = &h;
    request.details = {&d};
    request.remarks = windowTitle();
    request.logEntry = [&h](bool isNew) {
        TVoucherLogEntry e;
        e.voucherDate = F(h, "VOUCHER_DATE").AsDateTime();
        e.acCode = S(h, "AC_CODE");
        const double amount = F(h, "AMOUNT").AsFloat();
        e.netAmount = amount;
        if (isNew) {
            e.kind = QStringLiteral("Insert");
            e.prevVoucherDate = e.voucherDate;
            return e;
        }
        e.kind =
            S(h, "TRAN_STATUS") == QLatin1String("C") ? QStringLiteral("Cancel") : QStringLiteral("Edit");
        e.prevVoucherDate = F(h, "VOUCHER_DATE").OldValue().toDateTime();
        e.prevAcCode = F(h, "AC_CODE").OldValue().toString();
        e.itemTotal = amount;
        e.prevItemTotal = e.prevNetAmount = F(h, "AMOUNT").OldValue().toDouble();
        return e;
    };
    request.afterApply = [this, &h](DbTransaction &tr) {
        const QDateTime date = F(h, "VOUCHER_DATE").AsDateTime();
        Rows.SaveModified(tr, [date](DataSet &) { return date; });
    };
    const TVoucherSaveResult result = SaveVoucher(request);
    if (result.saved())
        OpenVoucher(result.voucherNo);
}

void TReceiptPaymentForm::btnDeleteClick() {
    TBaseTransForm::btnDeleteClick();
    DataSet &h = cdsTranHead;
    if (!h.Active() || h.IsEmpty() || S(h, "TRAN_STATUS") == QLatin1String("C"))
        return;
    if (MessageDlg(QStringLiteral("Are you sure you want to cancel this transaction?"), mtConfirmation,
                   mbYesNo) != mrYes)
        return;
    ensureEditing(h);
    // Every allocation goes with the voucher: the save deletes its rows and the bills are open again.
    Rows.RemoveAllocation();
    F(h, "TRAN_STATUS").SetAsString(QStringLiteral("C"));
    btnSaveClick();
}

void TReceiptPaymentForm::btnUndoClick() {
    Rows.Close();
    TBaseTransForm::btnUndoClick();
    cdsTranDet.CancelUpdates();
    cdsTranHead.CancelUpdates();
    if (cdsTranHead.Active() && cdsTranHead.IsEmpty())
        OpenLast();
    const bool any = LoadOpenItems();
    btnAutoAllocate->setEnabled(any && btnSave->isEnabled());
    ShowState();
}

void TReceiptPaymentForm::dsEntryStateChange() {
    TBaseTransForm::dsEntryStateChange();
    const bool editing = btnSave->isEnabled();
    if (btnRemoveAllocation) {
        btnRemoveAllocation->setEnabled(editing);
        btnAutoAllocate->setEnabled(editing && cdsUnalloc.Active() && !cdsUnalloc.IsEmpty());
        cxgrdUnalloc->setEditable(editing);
        edtRate->setReadOnly(!editing || !cdsTranHead.Active() || cdsTranHead.IsEmpty() ||
                             S(cdsTranHead, "CURRENCY_CODE") == dmAccounts->AC_BaseCurrency());
    }
}
