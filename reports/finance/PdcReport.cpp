/*
 * Runs the dialog for the cheque list: it collects the choices, opens the matching data and prints
 * it. The constructor builds the controls, FirstShow fills in the dates and banks, and
 * cxRgOptionClick shows only the parts that fit the chosen kind of list. On Print, Options turns
 * the controls into one options value, Data opens the rows for it, and the report held in Data
 * goes to OutputReport. Button ids and page indexes are cast straight to the option enums, so
 * captions, pages and enum values have to stay in the same order.
 */
#include "reports/finance/PdcReport.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/sys/Questions.h"
#include "shell/ReportDelivery.h"
#include "shell/WinUtils.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

// ---- dialog -------------------------------------------------------------------------------------------

namespace {

using O = TPdcReportOptions;

// Gives each button its index in items as id, which checkedId later returns. The optional box
// hands out the surrounding group box, so that a caller can hide the whole group; the QButtonGroup
// itself is not a widget.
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

}  // namespace

TPdcRepOptForm::TPdcRepOptForm(QWidget *parent) : TScreenBase(parent) {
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
    // The page index i is also the index into FromDate and ToDate and the value cast to O::Page,
    // so pages cannot be reordered on their own. Only the third page gets the party choice.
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
    // Built here but not yet added as a tab; cxRgOptionClick does that when the option calls for
    // it. The tab widget is its parent, so the page is freed with the form even while it is not
    // shown as a tab.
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
        // The bank code can be typed only while "Bank wise" is ticked; it starts disabled to match
        // the unticked box.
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

    // idClicked fires for clicks by the user, not when a button is checked by code, so the first
    // state has to be set by a direct call in FirstShow.
    connect(cxRgOption, &QButtonGroup::idClicked, this,
            [this] { RunHandler([this] { cxRgOptionClick(); }); });
    // The button is off while the report runs, so a second click cannot start another run on the
    // same Data.
    connect(cxBtnExecute, &QPushButton::clicked, this, [this] {
        cxBtnExecute->setEnabled(false);
        RunHandler([this] { cxBtnExecuteClick(); });
        cxBtnExecute->setEnabled(true);
    });
    connect(cxBtnClose, &QPushButton::clicked, this, &QWidget::close);
    // Closing the window deletes the form together with Data, so a pointer to it must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
}

// A preview may still show the report that is a member of Data. The destructor body runs before
// members are destroyed, so the tabs are closed while the report still exists.
TPdcRepOptForm::~TPdcRepOptForm() {
    CloseReportPreviewTabs(&Data.PDTransReport);
}

// Each page starts with the range from AC_TrStDate to the working date. The "<All>" entry carries
// "*" as its data, the same value Options falls back to. The closing call brings the tabs and the
// posted group in line with the checked option.
void TPdcRepOptForm::FirstShow() {
    for (int i = 0; i < 3; ++i) {
        FromDate[i]->setDate(dmAccounts->AC_TrStDate().date());
        ToDate[i]->setDate(WorkingDate);
    }
    cxLkpBank->clear();
    cxLkpBank->addItem(QStringLiteral("<All>"), QStringLiteral("*"));
    for (const CodeName &b : ReadBankAccounts()) cxLkpBank->addItem(b.name, b.code);
    cxLkpBank->setCurrentIndex(0);
    pgPDTrans->setCurrentIndex(0);
    cxRgOptionClick();
}

// The posted choice applies to the two PDC options, and the cheque number page to PDC issues and
// payments. For "Payments" the group is therefore hidden and the page is present.
void TPdcRepOptForm::cxRgOptionClick() {
    const int option = cxRgOption->checkedId();
    cxRgPostedBox->setVisible(option == O::PdcReceipts || option == O::PdcIssues);
    const bool chequeNos = option == O::PdcIssues || option == O::Payments;
    // indexOf gives -1 while the page is not a tab, so choosing the same kind twice neither adds
    // it again nor removes another page. removeTab leaves the widget alive for the next time.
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
    // With no current entry the data is an empty string, which is treated as all banks.
    if (o.bank.isEmpty())
        o.bank = QStringLiteral("*");
    o.posted = O::Posted(cxRgPosted->checkedId());
    const int page = pgPDTrans->currentIndex();
    // The cheque number page is recognised by its widget. It has no date fields, and its index 3
    // would lie outside the three-element date arrays, so from and to keep their defaults there.
    o.page = pgPDTrans->widget(page) == tsChqNo ? O::ChequeNo : O::Page(page);
    if (o.page != O::ChequeNo) {
        o.from = FromDate[page]->date();
        o.to = ToDate[page]->date();
    }
    // These values are copied whatever page is open, so o.page has to be looked at to know which
    // of them apply.
    o.party = O::Party(PartyRadioGroup->checkedId());
    o.chequeFrom = FChqEdit->text();
    o.chequeTo = TChqEdit->text();
    o.bankWise = BankWiseCB->isChecked();
    o.bankCode = BCodeEdit->text();
    return o;
}

// The options are taken once, so the rows and the title come from the same choice even if a
// control changes during the run.
void TPdcRepOptForm::cxBtnExecuteClick() {
    BusyScope busy;
    const TPdcReportOptions o = Options();
    if (!Data.Open(o)) {
        ShowNoRecordsFound();
        return;
    }
    OutputReport(&Data.PDTransReport, {.title = TPdcReportData::Title(o.option), .singlePage = true});
}
