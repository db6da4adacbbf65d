#include "reports/finance/PdcReport.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/ReportHelpers.h"
#include "shell/ReportOutput.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using O = TPdcReportOptions;

// The post-dated receipts and payments of the open year, party line; the bank line as HAC_CODE.
const QString kLedgerPart = QStringLiteral(
    "select L.VOUCHER_NO, L.VOUCHER_DATE, "
    "(select first 1 K.AC_CODE from VI_LEDGER K where K.TRAN_CODE = L.TRAN_CODE and K.TRAN_NO = L.TRAN_NO "
    "and K.BILL_ALLOCATION = 'N') as HAC_CODE, "
    "L.REF_DOC_NO, L.DOC_CR_REF, L.REF_DOC_DATE, L.CURRENCY_CODE, L.CHEQUE_NO, L.CHEQUE_DATE, "
    "L.DUE_DATE as EFFECT_DATE, L.BANK, L.JOB_NO, L.AC_CODE, L.AC_NAME, L.FC_AMOUNT, L.DEPTCODE, "
    "L.NARRATION, "
    "cast(iif(L.TRAN_CODE = 3, 'R', 'P') as varchar(1)) as SUBGROUP_TYPE, cast('N' as varchar(1)) as POSTED "
    "from VI_LEDGER L where L.TRAN_CODE in (3, 4) and L.FIN_YR_CODE = :FIN_YR_CODE and L.TRAN_TYPE = 'P' "
    "and L.BILL_ALLOCATION = 'Y'");
// The lines of the option's documents: %1 the line table, %2 the header table, %3 the posted column.
const QString kDocumentPart = QStringLiteral(
    "select H.VOUCHER_NO, cast(H.VOUCHER_DATE as date), H.AC_CODE, H.REF_DOC_NO, H.DOC_CR_REF, "
    "cast(H.REF_DOC_DATE as date), H.CURRENCY_CODE, D.CHEQUE_NO, cast(D.CHEQUE_DATE as date), "
    "cast(D.EFFECT_DATE as date), D.BANK, D.JOB_NO, D.AC_CODE, M.AC_NAME, D.FC_AMOUNT, D.DEPTCODE, "
    "D.NARRATION, G.SUBGROUP_TYPE, %3 "
    "from %1 D join %2 H on H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = D.TRAN_NO "
    "join ACMASTER M on M.AC_CODE = D.AC_CODE left join ACLEVEL3 G on G.L3_CODE = M.PARENT_CODE "
    "where H.TRAN_CODE = :TRAN_CODE and H.TRAN_STATUS is distinct from 'C'");

bool postDated(O::Option o) {
    return o == O::PdcReceipts || o == O::PdcIssues;
}

int tranCodeOf(O::Option o) {
    switch (o) {
        case O::PdcReceipts:
            return 8;
        case O::PdcIssues:
            return 9;
        case O::Receipts:
            return 3;
        case O::Payments:
            return 4;
    }
    return 8;
}

// The page's range on the given columns (date or cheque number), and the drawer's bank by number.
QString pageFilter(const O &o, const QString &voucherDate, const QString &chequeDate, const QString &chequeNo,
                   const QString &bank) {
    switch (o.page) {
        case O::List:
            return QStringLiteral(" and ") + voucherDate + QStringLiteral(" between :FROM_DATE and :TO_DATE");
        case O::DueOnDate:
        case O::Partywise:
            return QStringLiteral(" and ") + chequeDate + QStringLiteral(" between :FROM_DATE and :TO_DATE");
        case O::ChequeNo:
            return QStringLiteral(" and ") + chequeNo + QStringLiteral(" between :CHQ_FROM and :CHQ_TO") +
                   (o.bankWise ? QStringLiteral(" and ") + bank + QStringLiteral(" = :BANK_CODE")
                               : QString());
    }
    return {};
}

QString statement(const O &o) {
    const bool pdc = postDated(o.option);
    QString sql =
        kLedgerPart +
        pageFilter(o, QStringLiteral("L.VOUCHER_DATE"), QStringLiteral("L.CHEQUE_DATE"),
                   QStringLiteral("L.CHEQUE_NO"), QStringLiteral("L.BANK")) +
        QStringLiteral(" union all ") +
        kDocumentPart.arg(pdc ? QStringLiteral("PDDET") : QStringLiteral("TRANDET"),
                          pdc ? QStringLiteral("PDHEAD") : QStringLiteral("TRANHEAD"),
                          pdc ? QStringLiteral("D.POSTED") : QStringLiteral("cast('N' as varchar(1))"));
    if (o.bank != QLatin1String("*"))
        sql += QStringLiteral(" and H.AC_CODE = :BANK");
    if (pdc && o.posted != O::Both)
        sql += QStringLiteral(" and D.POSTED = :POSTED");
    sql += pageFilter(o, QStringLiteral("cast(H.VOUCHER_DATE as date)"),
                      QStringLiteral("cast(D.CHEQUE_DATE as date)"), QStringLiteral("D.CHEQUE_NO"),
                      QStringLiteral("D.BANK"));
    if (o.page == O::Partywise && o.party != O::AllParties)
        sql += QStringLiteral(" and G.SUBGROUP_TYPE = :PARTY_TYPE");
    switch (o.page) {
        case O::List:
            return sql + QStringLiteral(" order by 2, 1");
        case O::DueOnDate:
            return sql + QStringLiteral(" order by 9, 1");
        case O::Partywise:
            return sql + QStringLiteral(" order by 13, 9");
        case O::ChequeNo:
            return sql + QStringLiteral(" order by 8");
    }
    return sql;
}

}  // namespace

TPdcReportData::TPdcReportData()
    : PDList(QStringLiteral("PDList"), QString()),
      PDListPipeline(QStringLiteral("PDListPipeline"), PDList.cds) {
    cdsPDList.SetReadOnly(true);
    PDTransReport.bindPipeline(&PDListPipeline);
    QFile f(QStringLiteral(":/finance/layouts/PDTransReport.rtm"));
    if (f.open(QIODevice::ReadOnly))
        PDTransReport.loadFromData(f.readAll(), QStringLiteral("PDTransReport"));
}

QString TPdcReportData::Title(O::Option option) {
    switch (option) {
        case O::PdcReceipts:
            return QStringLiteral("PDR TRANSACTION LIST");
        case O::PdcIssues:
            return QStringLiteral("PDI TRANSACTION LIST");
        case O::Receipts:
            return QStringLiteral("CHEQUES RECEIVED LIST");
        case O::Payments:
            return QStringLiteral("CHEQUE ISSUED LIST");
    }
    return {};
}

QString TPdcReportData::Criteria(const O &o) {
    const auto dates = [&](const char *lead) {
        return QLatin1String(lead) + o.from.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" to ") +
               o.to.toString(QStringLiteral("dd/MM/yyyy"));
    };
    switch (o.page) {
        case O::List:
            return dates("Vch. From ");
        case O::DueOnDate:
        case O::Partywise:
            return dates("Chq.Date. From ");
        case O::ChequeNo:
            return QStringLiteral("Chq.Nos. From ") + o.chequeFrom + QStringLiteral(" to ") + o.chequeTo;
    }
    return {};
}

bool TPdcReportData::Open(const O &o) {
    cdsPDList.Close();
    PDList.sds.SetSQL(statement(o));
    SqlQuery &q = PDList.sds;
    q.SetParam(QStringLiteral("FIN_YR_CODE"), dmAccounts->AC_ActiveFinYrCode());
    q.SetParam(QStringLiteral("TRAN_CODE"), tranCodeOf(o.option));
    if (o.page == O::ChequeNo) {
        q.SetParam(QStringLiteral("CHQ_FROM"), o.chequeFrom);
        q.SetParam(QStringLiteral("CHQ_TO"), o.chequeTo);
        if (o.bankWise)
            q.SetParam(QStringLiteral("BANK_CODE"), o.bankCode);
    } else {
        q.SetParam(QStringLiteral("FROM_DATE"), o.from);
        q.SetParam(QStringLiteral("TO_DATE"), o.to);
    }
    if (o.bank != QLatin1String("*"))
        q.SetParam(QStringLiteral("BANK"), o.bank);
    if (postDated(o.option) && o.posted != O::Both)
        q.SetParam(QStringLiteral("POSTED"),
                   o.posted == O::PostedOnly ? QStringLiteral("Y") : QStringLiteral("N"));
    if (o.page == O::Partywise && o.party != O::AllParties)
        q.SetParam(QStringLiteral("PARTY_TYPE"),
                   o.party == O::Debtors ? QStringLiteral("R") : QStringLiteral("P"));
    cdsPDList.Open();
    SetReportText(QStringLiteral("pplblCriteria"), Criteria(o), &PDTransReport);
    return !cdsPDList.IsEmpty();
}

void TPdcReportData::Print(const O &o) {
    if (!Open(o)) {
        ShowNoRecordsFound();
        return;
    }
    EmailReport(&PDTransReport, Title(o.option), QString(), QString(), true);
}

// ---- dialog -------------------------------------------------------------------------------------------

namespace {

QButtonGroup *radios(QWidget *parent, QBoxLayout *into, const QString &title, const QStringList &items,
                     int checked, QWidget **box = nullptr) {
    auto *group = new QGroupBox(title, parent);
    auto *l = new QHBoxLayout(group);
    auto *buttons = new QButtonGroup(group);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], group);
        buttons->addButton(b, i);
        b->setChecked(i == checked);
        l->addWidget(b);
    }
    into->addWidget(group);
    if (box)
        *box = group;
    return buttons;
}

QDateEdit *dateEdit(QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

const QString kBanks = QStringLiteral(
    "select M.AC_CODE, M.AC_NAME from ACMASTER M join ACLEVEL3 G on G.L3_CODE = M.PARENT_CODE "
    "where G.SUBGROUP_TYPE = 'B' order by M.AC_NAME");

}  // namespace

TPdcRepOptForm::TPdcRepOptForm(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PdcRepOptForm"));
    setWindowTitle(QStringLiteral("Post Dated Cheques"));
    auto *layout = new QVBoxLayout(this);
    cxRgOption = radios(this, layout, QString(),
                        {QStringLiteral("PDC Receipts"), QStringLiteral("PDC Issues"),
                         QStringLiteral("Receipts"), QStringLiteral("Payments")},
                        0);
    auto *bankRow = new QFormLayout;
    cxLkpBank = new QComboBox(this);
    cxLkpBank->setObjectName(QStringLiteral("cxLkpBank"));
    bankRow->addRow(QStringLiteral("Bank"), cxLkpBank);
    layout->addLayout(bankRow);
    cxRgPosted = radios(this, layout, QString(),
                        {QStringLiteral("Posted"), QStringLiteral("Not Posted"), QStringLiteral("Both")}, 1,
                        &cxRgPostedBox);

    pgPDTrans = new QTabWidget(this);
    pgPDTrans->setObjectName(QStringLiteral("pgPDTrans"));
    const QString dateCaptions[3] = {QStringLiteral("Voucher Date"), QStringLiteral("Chq. Date"),
                                     QStringLiteral("Chq. Date")};
    const QString pages[3] = {QStringLiteral("List"), QStringLiteral("Due on Date"),
                              QStringLiteral("Partywise")};
    for (int i = 0; i < 3; ++i) {
        auto *page = new QWidget(pgPDTrans);
        auto *v = new QVBoxLayout(page);
        auto *f = new QFormLayout;
        FromDate[i] = dateEdit(page);
        ToDate[i] = dateEdit(page);
        f->addRow(dateCaptions[i] + QStringLiteral(" From"), FromDate[i]);
        f->addRow(QStringLiteral("To"), ToDate[i]);
        v->addLayout(f);
        if (i == 2)
            PartyRadioGroup =
                radios(page, v, QString(),
                       {QStringLiteral("Debtors"), QStringLiteral("Creditors"), QStringLiteral("Both")}, 0);
        v->addStretch();
        pgPDTrans->addTab(page, pages[i]);
    }
    tsChqNo = new QWidget(pgPDTrans);
    {
        auto *f = new QFormLayout(tsChqNo);
        FChqEdit = new QLineEdit(tsChqNo);
        TChqEdit = new QLineEdit(tsChqNo);
        BankWiseCB = new QCheckBox(QStringLiteral("Bank wise"), tsChqNo);
        BCodeEdit = new QLineEdit(tsChqNo);
        BCodeEdit->setEnabled(false);
        f->addRow(QStringLiteral("From"), FChqEdit);
        f->addRow(QStringLiteral("To"), TChqEdit);
        f->addRow(BankWiseCB, BCodeEdit);
        connect(BankWiseCB, &QCheckBox::toggled, BCodeEdit, &QWidget::setEnabled);
    }
    layout->addWidget(pgPDTrans, 1);

    auto *bar = new QHBoxLayout;
    bar->addStretch();
    cxBtnExecute = new QPushButton(QStringLiteral("Print"), this);
    cxBtnExecute->setObjectName(QStringLiteral("cxBtnExecute"));
    cxBtnClose = new QPushButton(QStringLiteral("Close"), this);
    cxBtnClose->setObjectName(QStringLiteral("cxBtnClose"));
    bar->addWidget(cxBtnExecute);
    bar->addWidget(cxBtnClose);
    layout->addLayout(bar);

    connect(cxRgOption, &QButtonGroup::idClicked, this,
            [this] { RunGuarded([this] { cxRgOptionClick(); }); });
    connect(cxBtnExecute, &QPushButton::clicked, this, [this] {
        cxBtnExecute->setEnabled(false);
        RunGuarded([this] { cxBtnExecuteClick(); });
        cxBtnExecute->setEnabled(true);
    });
    connect(cxBtnClose, &QPushButton::clicked, this, &QWidget::close);
    setAttribute(Qt::WA_DeleteOnClose);
}

TPdcRepOptForm::~TPdcRepOptForm() {
    CloseReportPreviewTabs(&Data.PDTransReport);
}

void TPdcRepOptForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    RunGuarded([this] {
        for (int i = 0; i < 3; ++i) {
            FromDate[i]->setDate(dmAccounts->AC_TrStDate().date());
            ToDate[i]->setDate(WorkingDate);
        }
        cxLkpBank->clear();
        cxLkpBank->addItem(QStringLiteral("<All>"), QStringLiteral("*"));
        DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
        DbStatement st(tr, kBanks);
        st.execute();
        while (st.next()) cxLkpBank->addItem(st.value(1).toString(), st.value(0).toString());
        tr.commit();
        cxLkpBank->setCurrentIndex(0);
        pgPDTrans->setCurrentIndex(0);
        cxRgOptionClick();
    });
}

void TPdcRepOptForm::cxRgOptionClick() {
    const int option = cxRgOption->checkedId();
    cxRgPostedBox->setVisible(option == O::PdcReceipts || option == O::PdcIssues);
    const bool chequeNos = option == O::PdcIssues || option == O::Payments;
    const int at = pgPDTrans->indexOf(tsChqNo);
    if (chequeNos && at < 0)
        pgPDTrans->addTab(tsChqNo, QStringLiteral("Chq. No."));
    else if (!chequeNos && at >= 0)
        pgPDTrans->removeTab(at);
}

TPdcReportOptions TPdcRepOptForm::Options() const {
    O o;
    o.option = O::Option(cxRgOption->checkedId());
    o.bank = cxLkpBank->currentData().toString();
    if (o.bank.isEmpty())
        o.bank = QStringLiteral("*");
    o.posted = O::Posted(cxRgPosted->checkedId());
    const int page = pgPDTrans->currentIndex();
    o.page = pgPDTrans->widget(page) == tsChqNo ? O::ChequeNo : O::Page(page);
    if (o.page != O::ChequeNo) {
        o.from = FromDate[page]->date();
        o.to = ToDate[page]->date();
    }
    o.party = O::Party(PartyRadioGroup->checkedId());
    o.chequeFrom = FChqEdit->text();
    o.chequeTo = TChqEdit->text();
    o.bankWise = BankWiseCB->isChecked();
    o.bankCode = BCodeEdit->text();
    return o;
}

void TPdcRepOptForm::cxBtnExecuteClick() {
    BusyScope busy;
    Data.Print(Options());
}
