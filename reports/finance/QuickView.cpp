/*
 * Lets the user browse customers and suppliers on two pages of the same build, each with the sub
 * pages List (0), Details (1) and Transactions (2). Both pages share one party data set and one
 * transaction data set, so only the page in front has its data loaded. Changing the main page
 * reopens the party set for the other type and returns to the list. Changing the sub page goes
 * through subPageChanged(), which fills the card or loads the entries for the party on the current
 * row of the list. The Back and Forward buttons only move the tab index and leave the loading to
 * that signal.
 */
#include "reports/finance/QuickView.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "reports/finance/FinRptDataModule.h"
#include "reports/finance/FinScreenUtils.h"
#include "reports/finance/VoucherDrillDown.h"
#include "reports/finance/rules/FinSession.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/dxPrintPreview.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

const QString QuickViewOtherYearMessage =
    QStringLiteral("This Transaction not in the Current Financial Year!");

namespace {

// The card's fields: the account at the top, then the groups "Location", "Communication" and "Payments".
struct CardField {
    // The field name is both the column read from cdsPartyHV and the object name of the edit that
    // shows it.
    const char *field, *caption;
    // Used as an index into the four form layouts in buildPage(), so it must stay within 0 to 3.
    int group;  // 0 the top, 1 "Location", 2 "Communication", 3 "Payments"
};
// Within a group the rows appear on the card in the order given here.
const CardField kCard[] = {{"AC_CODE", "A/c Code", 0},
                           {"AC_NAME", "A/c Name", 0},
                           {"CONTACT_PERSON", "Contact Person", 0},
                           {"ADDRESS1", "Address 1", 1},
                           {"ADDRESS2", "Address 2", 1},
                           {"ADDRESS3", "Address 3", 1},
                           {"CITY", "City", 1},
                           {"STATE", "State", 1},
                           {"COUNTRY", "Country", 1},
                           {"POSTAL_CODE", "Postal Code", 1},
                           {"TELEPHONE1", "Tel  1", 2},
                           {"TELEPHONE2", "Tel  2", 2},
                           {"FACSIMILE", "Facsimile", 2},
                           {"EMAIL", "E-mail", 2},
                           {"DEFA_CURRENCY", "Currency", 3},
                           {"CR_PERIOD", "Credit Period", 3},
                           {"BANK", "Bank", 3},
                           {"AC_NO", "A/c No", 3},
                           {"CLIMIT", "Cr.Limit", 3}};

}  // namespace

TQuickViewForm::TQuickViewForm(QWidget *parent)
    : TScreenBase(parent), cdsPartyTrans(QStringLiteral("cdsPartyTrans")) {
    setWindowTitle(QStringLiteral("Quick View"));
    // loadTransactions() appends its values by position, so these 14 fields and the list there
    // must keep the same order.
    cdsPartyTrans.FieldDefs() = {InMemoryField("TRAN_ABBREV", FieldType::String, 3),
                                 InMemoryField("VOUCHER_NO", FieldType::Integer),
                                 InMemoryField("VOUCHER_DATE", FieldType::Date),
                                 InMemoryField("REF_DOC_NO", FieldType::String, 20),
                                 InMemoryField("DEPTCODE", FieldType::String, 10),
                                 InMemoryField("JOB_NO", FieldType::String, 15),
                                 InMemoryField("NARRATION", FieldType::String, 100),
                                 InMemoryField("AMOUNT", FieldType::Float),
                                 InMemoryField("DR_CR", FieldType::String, 1),
                                 InMemoryField("DISC_AMOUNT", FieldType::Float),
                                 InMemoryField("BAL_AMOUNT", FieldType::Float),
                                 InMemoryField("BAL_FC_AMOUNT", FieldType::Float),
                                 InMemoryField("TRAN_CODE", FieldType::Integer),
                                 InMemoryField("Period", FieldType::String, 40)};
    cdsPartyTrans.SetLogChanges(false);
    dsPartyTrans.SetDataSet(&cdsPartyTrans);

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    cxBtnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    cxBtnBack = new QPushButton(QStringLiteral("< Back"), this);
    cxBtnForward = new QPushButton(QStringLiteral("Forward >"), this);
    cxBtnBack->setObjectName(QStringLiteral("cxBtnBack"));
    cxBtnForward->setObjectName(QStringLiteral("cxBtnForward"));
    for (QPushButton *b : {btnClose, cxBtnPrint, btnExport, cxBtnBack, cxBtnForward}) bar->addWidget(b);
    bar->addStretch();
    layout->addLayout(bar);
    cxPgMain = new QTabWidget(this);
    cxPgMain->setObjectName(QStringLiteral("cxPgMain"));
    // Customer has to be added first, because current() takes tab 0 to be Cust.
    buildPage(Cust, QStringLiteral("Customer"), true);
    buildPage(Supp, QStringLiteral("Supplier"), false);
    layout->addWidget(cxPgMain, 1);

    // Wraps a slot so that it runs through RunHandler. The returned lambda keeps its own copy of
    // the function, so it outlives this constructor.
    auto guard = [](const std::function<void()> &f) { return [f] { RunHandler(f); }; };
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(cxBtnPrint, &QPushButton::clicked, this, guard([this] { print(); }));
    connect(btnExport, &QPushButton::clicked, this, guard([this] { exportGrid(); }));
    connect(cxBtnBack, &QPushButton::clicked, this, guard([this] { back(); }));
    connect(cxBtnForward, &QPushButton::clicked, this, guard([this] { forward(); }));
    // Connected after the pages are built: adding the first tab changes the current index from -1
    // to 0 and would otherwise run mainPageChanged() during construction.
    connect(cxPgMain, &QTabWidget::currentChanged, this, guard([this] { mainPageChanged(); }));
}

// The grids are child widgets, deleted by the QWidget base after this class's members are gone.
// They are detached here so that they do not keep pointers to data sources that were destroyed
// before them.
TQuickViewForm::~TQuickViewForm() {
    for (Page *p : {&Cust, &Supp}) {
        p->list->setDataSource(nullptr);
        p->trans->setDataSource(nullptr);
    }
}

// Builds one main page and stores its widgets in p. The title is also compared with "Customer" to
// choose the object names, so changing the tab caption changes those too. Without withBalance,
// p.balance stays null, which fillCard() tests for.
void TQuickViewForm::buildPage(Page &p, const QString &title, bool withBalance) {
    p.page = new QWidget;
    auto *pl = new QVBoxLayout(p.page);
    p.sub = new QTabWidget(p.page);
    p.sub->setObjectName(title == QLatin1String("Customer") ? QStringLiteral("cxPgCust")
                                                            : QStringLiteral("cxPgSupp"));
    // List.
    p.list = new DataGrid;
    // Both pages' lists use this one source, so each shows whichever party type was opened last.
    p.list->setDataSource(&data.PartyHV.ds);
    for (const char *f : {"AC_CODE", "AC_NAME", "CONTACT_PERSON", "ADDRESS1", "ADDRESS2", "ADDRESS3",
                          "TELEPHONE1", "TELEPHONE2", "FACSIMILE", "EMAIL"})
        p.list->addColumn(QString::fromLatin1(f)).readOnly = true;
    p.list->columnsChanged();
    p.list->setFindPanelVisible(true);
    p.list->setIncrementalSearch(true);
    p.sub->addTab(p.list, QStringLiteral("List"));
    // Details.
    auto *details = new QWidget;
    auto *dl = new QVBoxLayout(details);
    // The first form gets no box of its own. Adding it to dl makes its parentWidget() the details
    // widget, which the loop over kCard needs when it creates the edits.
    QFormLayout *forms[4] = {new QFormLayout, nullptr, nullptr, nullptr};
    dl->addLayout(forms[0]);
    auto *groups = new QHBoxLayout;
    for (const char *title : {"Location", "Communication", "Payments"}) {
        auto *box = new QGroupBox(QString::fromLatin1(title), details);
        // The count is read before the box is added: 0 for "Location", giving index 1, then 2 for
        // "Communication" and 3 for "Payments", matching CardField::group.
        forms[groups->count() + 1] = new QFormLayout(box);
        groups->addWidget(box, 1, Qt::AlignTop);
    }
    dl->addLayout(groups);
    for (const CardField &c : kCard) {
        auto *edit = new QLineEdit(forms[c.group]->parentWidget());
        edit->setReadOnly(true);
        edit->setObjectName(QString::fromLatin1(c.field));
        forms[c.group]->addRow(QString::fromLatin1(c.caption), edit);
        p.card.append({QString::fromLatin1(c.field), edit});
    }
    if (withBalance) {
        p.balance = new QLabel(details);
        p.balance->setObjectName(QStringLiteral("lblCurrentBalance"));
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Current Balance"), details));
        row->addWidget(p.balance, 1);
        dl->addLayout(row);
    }
    dl->addStretch();
    p.sub->addTab(details, QStringLiteral("Details"));
    // Transactions.
    auto *trans = new QWidget;
    auto *tl = new QVBoxLayout(trans);
    auto *head = new QHBoxLayout;
    p.header = new QLabel(trans);
    // The caption doubles as the state: "Expand" means the rows are ungrouped, "Collapse" that
    // they are grouped by month. toggleExpand() and loadTransactions() compare this text, so a
    // change of wording has to be made there as well.
    p.expand = new QPushButton(QStringLiteral("Expand"), trans);
    p.expand->setObjectName(title == QLatin1String("Customer") ? QStringLiteral("cxBtnExpandCust")
                                                               : QStringLiteral("cxBtnExpandSupp"));
    head->addWidget(new QLabel(title + QLatin1Char(':'), trans));
    head->addWidget(p.header, 1);
    head->addWidget(p.expand);
    tl->addLayout(head);
    p.trans = new DataGrid(trans);
    p.trans->setDataSource(&dsPartyTrans);
    for (const char *f : {"TRAN_ABBREV", "VOUCHER_NO", "VOUCHER_DATE", "REF_DOC_NO", "DEPTCODE", "JOB_NO",
                          "NARRATION", "AMOUNT", "DR_CR", "DISC_AMOUNT", "BAL_AMOUNT"})
        p.trans->addColumn(QString::fromLatin1(f)).readOnly = true;
    // Kept out of sight: Period is the field the rows are grouped by, and TRAN_CODE is the code
    // openTransaction() reads from the data set to open a voucher.
    for (const char *f : {"BAL_FC_AMOUNT", "TRAN_CODE", "Period"}) {
        GridColumn &c = p.trans->addColumn(QString::fromLatin1(f));
        c.readOnly = true;
        c.visible = false;
    }
    p.trans->columnsChanged();
    tl->addWidget(p.trans, 1);
    p.sub->addTab(trans, QStringLiteral("Transactions"));
    pl->addWidget(p.sub);
    cxPgMain->addTab(p.page, title);

    // Points to Cust or Supp, which are members of the form, so the lambdas can hold it for as
    // long as the widgets exist.
    Page *pp = &p;
    // A double click on a party only switches to the Transactions tab; the change of tab then
    // loads the entries. If the tab is connected differently, this jump shows an empty grid.
    connect(p.list, &DataGrid::rowDoubleClicked, this,
            [this, pp] { RunHandler([pp] { pp->sub->setCurrentIndex(2); }); });
    connect(p.sub, &QTabWidget::currentChanged, this,
            [this, pp] { RunHandler([this, pp] { subPageChanged(*pp); }); });
    connect(p.trans, &DataGrid::rowDoubleClicked, this,
            [this, pp] { RunHandler([this, pp] { openTransaction(*pp); }); });
    connect(p.expand, &QPushButton::clicked, this,
            [this, pp] { RunHandler([this, pp] { toggleExpand(*pp); }); });
}

void TQuickViewForm::FirstShow() {
    FormShow();
}

// Sets the amount formats here rather than in buildPage(), using the decimals of the session at
// the time of showing. The Customer list is then opened directly, since setCurrentIndex(0) sends
// no signal when the index is already 0; the explicit subPageChanged() sets the buttons for the
// same reason.
void TQuickViewForm::FormShow() {
    const QString format = GetDecimalFormat(ActiveBaseDecimals());
    for (Page *p : {&Cust, &Supp}) {
        for (const char *f : {"AMOUNT", "DISC_AMOUNT", "BAL_AMOUNT", "BAL_FC_AMOUNT"})
            if (GridColumn *c = p->trans->columnByField(QString::fromLatin1(f)))
                c->displayFormat = format;
        p->trans->columnsChanged();
    }
    cxPgMain->setCurrentIndex(0);
    Cust.sub->setCurrentIndex(0);
    openParties(QStringLiteral("R"));
    subPageChanged(Cust);
}

void TQuickViewForm::openParties(const QString &type) {
    WaitCursor wait;
    data.OpenParties(type);
}

// The other page has been using the same data sets, so its transactions are closed and the parties
// are read again, "R" for customers and "P" for suppliers.
void TQuickViewForm::mainPageChanged() {
    Page &p = current();
    cdsPartyTrans.Close();
    {
        // Resetting the tab would otherwise run subPageChanged() once before the new parties are
        // open; it is called at the end instead. Only the tab widget's own signals are blocked, so
        // the page still switches.
        const QSignalBlocker block(p.sub);
        p.sub->setCurrentIndex(0);
    }
    openParties(&p == &Cust ? QStringLiteral("R") : QStringLiteral("P"));
    subPageChanged(p);
}

// Called on every change of sub page, and directly when the main page changes. Back is off on page
// 0 and Forward on page 2. The transactions are closed first in all cases, so rows of one party
// cannot stay behind when another is chosen; entering page 2 reads them afresh.
void TQuickViewForm::subPageChanged(Page &p) {
    const int i = p.sub->currentIndex();
    cxBtnBack->setEnabled(i > 0);
    cxBtnForward->setEnabled(i < 2);
    cdsPartyTrans.Close();
    if (i == 2)
        loadTransactions(p);
    else if (i == 1)
        fillCard(p);
}

// Reads the current row of cdsPartyHV, the one chosen in the list. With no parties open or an
// empty list, all edits are cleared, so that no details of an earlier party remain.
void TQuickViewForm::fillCard(Page &p) {
    const bool any = cdsPartyHV.Active() && !cdsPartyHV.IsEmpty();
    for (const auto &[field, edit] : p.card)
        edit->setText(any ? cdsPartyHV.FieldByName(field).AsString() : QString());
    if (p.balance) {
        const QString code = any ? cdsPartyHV.FieldByName(QStringLiteral("AC_CODE")).AsString() : QString();
        // Zero is shown when there is no party or no accounts data module.
        const double balance =
            dmAccounts && !code.isEmpty() ? dmAccounts->GetCurrentBalance(code).toDouble() : 0;
        p.balance->setText(QLocale().toCurrencyString(balance));
    }
}

// Reads the entries into memory first, then rebuilds cdsPartyTrans from them. With no party the
// set is still created, but stays empty. The controls are disabled while rows are appended so that
// the grid does not follow each one.
void TQuickViewForm::loadTransactions(Page &p) {
    const bool any = cdsPartyHV.Active() && !cdsPartyHV.IsEmpty();
    const QString code = any ? cdsPartyHV.FieldByName(QStringLiteral("AC_CODE")).AsString() : QString();
    p.header->setText(any ? cdsPartyHV.FieldByName(QStringLiteral("AC_NAME")).AsString() : QString());
    QList<StatementRow> rows;
    if (!code.isEmpty()) {
        WaitCursor wait;
        rows = TQuickViewData::PartyEntries(code);
    }
    cdsPartyTrans.DisableControls();
    cdsPartyTrans.Close();
    cdsPartyTrans.CreateDataSet();
    // The last value is the Period text used for grouping. 5 March 2024 gives "2024 (03) March" in
    // an English locale; the year and two-digit month come first so that sorting the text also
    // sorts by date.
    for (const StatementRow &r : rows)
        cdsPartyTrans.AppendRecord({r.TRAN_ABBREV, r.VOUCHER_NO, r.VOUCHER_DATE, r.REF_DOC_NO, r.DEPTCODE,
                                    r.JOB_NO, r.NARRATION, r.AMOUNT, r.DR_CR, r.DISC_AMOUNT, r.BAL_AMOUNT,
                                    r.BAL_FC_AMOUNT, r.TRAN_CODE,
                                    r.VOUCHER_DATE.toString(QStringLiteral("yyyy (MM) ")) +
                                        QLocale().monthName(r.VOUCHER_DATE.month())});
    cdsPartyTrans.First();
    cdsPartyTrans.EnableControls();
    // "Collapse" showing means the months are shown as groups.
    p.trans->setGroupBy(p.expand->text() == QLatin1String("Collapse") ? QStringList{QStringLiteral("Period")}
                                                                      : QStringList{});
}

TQuickViewForm::Page &TQuickViewForm::current() {
    return cxPgMain->currentIndex() == 0 ? Cust : Supp;
}

// Only moves the tab; the tab's signal then loads the page. On page 0 it does nothing.
void TQuickViewForm::back() {
    Page &p = current();
    if (p.sub->currentIndex() > 0)
        p.sub->setCurrentIndex(p.sub->currentIndex() - 1);
}

void TQuickViewForm::forward() {
    Page &p = current();
    if (p.sub->currentIndex() < 2)
        p.sub->setCurrentIndex(p.sub->currentIndex() + 1);
}

// Regroups the rows already loaded without reading them again. From "Expand" the caption becomes
// "Collapse" and the rows group by Period; the next click clears the grouping.
void TQuickViewForm::toggleExpand(Page &p) {
    const bool expand = p.expand->text() == QLatin1String("Expand");
    p.expand->setText(expand ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
    p.trans->setGroupBy(expand ? QStringList{QStringLiteral("Period")} : QStringList{});
}

// Prints the transactions from sub page 2 and the party list from either of the others, so Details
// prints the list. Titles come out as "Customer Transactions" or "Supplier List", for example.
void TQuickViewForm::print() {
    Page &p = current();
    const bool trans = p.sub->currentIndex() == 2;
    const QString title = (&p == &Cust ? QStringLiteral("Customer ") : QStringLiteral("Supplier ")) +
                          (trans ? QStringLiteral("Transactions") : QStringLiteral("List"));
    PreviewGrid(trans ? p.trans : p.list, title, title, false, true);
}

// Chooses the grid in the same way as print(). An empty path leaves lastExportFile at its previous
// value.
void TQuickViewForm::exportGrid() {
    Page &p = current();
    const QString path =
        ExportGridToChosenFile(this, p.sub->currentIndex() == 2 ? p.trans : p.list, QStringLiteral("Export"),
                               UserDocumentsFolder, QStringLiteral(".html"));
    if (!path.isEmpty())
        lastExportFile = path;
}

// The page is not needed, as both pages share cdsPartyTrans and its current row.
void TQuickViewForm::openTransaction(Page &) {
    if (!cdsPartyTrans.Active() || cdsPartyTrans.IsEmpty())
        return;
    const QDate date = cdsPartyTrans.FieldByName(QStringLiteral("VOUCHER_DATE")).AsDate();
    const FinYearContext year = ActiveFinYear();
    // Both ends of the year are included. For 1 April 2024 to 31 March 2025, a voucher of 31 March
    // 2025 opens, while one of 1 April 2025 brings the message.
    if (!date.isValid() || date < year.startDate || date > year.endDate) {
        MessageDlg(QuickViewOtherYearMessage, mtInformation, mbOK);
        return;
    }
    OpenVoucherFromReport(cdsPartyTrans.FieldByName(QStringLiteral("TRAN_CODE")).AsInteger(),
                          cdsPartyTrans.FieldByName(QStringLiteral("VOUCHER_NO")).AsInteger(),
                          DrillDownScreens::QuickView);
}
