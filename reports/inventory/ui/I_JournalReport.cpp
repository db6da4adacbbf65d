#include "reports/inventory/ui/I_JournalReport.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportHelpers.h"
#include "shell/ReportOutput.h"
#include "shell/ScreenRegistry.h"
#include "shell/UMPassword.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace {

QComboBox *combo(QWidget *parent, const QString &name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

void fill(QComboBox *box, DataSet &rows, const QString &key, const QString &text,
          const QString &filter = {}) {
    box->clear();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (!filter.isEmpty() && rows.FieldByName(QStringLiteral("SUBGROUP_TYPE")).AsString() != filter)
            continue;
        box->addItem(rows.FieldByName(text).AsString(), rows.FieldByName(key).Value());
    }
    box->setCurrentIndex(-1);
}

QDateEdit *dateEdit(QWidget *parent, const QString &name) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// The amount columns of both layouts, hidden in a journal of costs for users without the cost right.
const char *const kAmountComponents[] = {
    "lblAmount", "DBAmount",   "TotAmount",  "lblDisc",    "DBDisc",     "TotDisc",  "lblNetAmt", "DBNetAmt",
    "TotNetAmt", "lblCharges", "DBCharges",  "TotCharges", "lblNetTot",  "DBNetTot", "TotNetTot", "lblTax",
    "DBTax",     "TotTax",     "lblBaseTot", "DBBaseTot",  "TotBaseTot", "lblPrice", "DBLPrice",  "DBLAmount",
    "DocAmount", "DBLDisc",    "DocDisc",    "DBLNetAmt",  "DocNetAmt",  "lblTotal"};

}  // namespace

TI_JournalRptDlgForm::TI_JournalRptDlgForm(TIvJournalKind kind, const QString &className, QWidget *parent)
    : TI_BaseRptDlgForm(parent),
      def(IvJournal(kind)),
      plJournal(QStringLiteral("plJournal"), data.cdsJournal),
      plJournalLines(QStringLiteral("plJournalLines"), data.cdsJournalLines) {
    setObjectName(className);
    setWindowTitle(def.title);
    cxextlkpGen->hide();
    cxpgRpts->setTabText(cxpgRpts->indexOf(cxtbsGen), QStringLiteral("Period"));

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    cxrgRtype = RadioGroup(top, topLayout, QStringLiteral("cxrgRtype"),
                           {QStringLiteral("Summary Report"), QStringLiteral("Detail Report")},
                           Qt::Horizontal, QStringLiteral("Report Type"));
    if (def.types.size() > 1) {
        QStringList items;
        for (const TIvJournalType &t : def.types) items << t.caption;
        cxrgPtype = RadioGroup(top, topLayout, QStringLiteral("cxrgPtype"), items, Qt::Horizontal,
                               QStringLiteral("Type"));
        connect(cxrgPtype, &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (on)
                cxrgPtypeClick();
        });
    }
    if (!def.creditColumn.isEmpty())
        rgCashOrCredit = RadioGroup(
            top, topLayout, QStringLiteral("rgCashOrCredit"),
            {def.kind == TIvJournalKind::Sales ? QStringLiteral("Credit Sales") : QStringLiteral("Credit"),
             def.kind == TIvJournalKind::Sales ? QStringLiteral("Cash Sales") : QStringLiteral("Cash"),
             QStringLiteral("Both")},
            Qt::Horizontal, QString(), 2);
    auto *row = new QHBoxLayout;
    cxCbAllLoc = new QCheckBox(QStringLiteral("All &Locations"), top);
    cxCbAllLoc->setObjectName(QStringLiteral("cxCbAllLoc"));
    cxCbAllLoc->setChecked(true);
    cxLkpCbLoc = combo(top, QStringLiteral("cxLkpCbLoc"));
    cxLkpCbLoc->setEnabled(false);
    connect(cxCbAllLoc, &QCheckBox::toggled, this, [this](bool all) { cxLkpCbLoc->setEnabled(!all); });
    cxchkCancel = new QCheckBox(QStringLiteral("Show &Cancelled Transactions"), top);
    cxchkCancel->setObjectName(QStringLiteral("cxchkCancel"));
    row->addWidget(cxCbAllLoc);
    row->addWidget(cxLkpCbLoc, 1);
    row->addWidget(cxchkCancel);
    topLayout->addLayout(row);
    auto *dates = new QHBoxLayout;
    cxDtFrom = dateEdit(top, QStringLiteral("cxDtFrom"));
    cxDtTo = dateEdit(top, QStringLiteral("cxDtTo"));
    auto *fromLabel = new QLabel(QStringLiteral("&From"), top);
    auto *toLabel = new QLabel(QStringLiteral("&To"), top);
    fromLabel->setBuddy(cxDtFrom);
    toLabel->setBuddy(cxDtTo);
    dates->addWidget(fromLabel);
    dates->addWidget(cxDtFrom);
    dates->addWidget(toLabel);
    dates->addWidget(cxDtTo);
    dates->addStretch();
    topLayout->addLayout(dates);

    QGridLayout *g = nullptr;
    tsNumber = AddPage(QStringLiteral("tsNumber"), def.numberCaption + QStringLiteral(" wise"), &g);
    cxFromNo = new QLineEdit(tsNumber);
    cxFromNo->setObjectName(QStringLiteral("cxFromNo"));
    cxToNo = new QLineEdit(tsNumber);
    cxToNo->setObjectName(QStringLiteral("cxToNo"));
    for (QLineEdit *e : {cxFromNo, cxToNo}) e->setValidator(new QIntValidator(0, 2147483647, e));
    g->addWidget(new QLabel(QStringLiteral("From"), tsNumber), 0, 0);
    g->addWidget(cxFromNo, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("To"), tsNumber), 0, 2);
    g->addWidget(cxToNo, 0, 3);
    if (!def.partyCaption.isEmpty()) {
        tsParty = AddPage(QStringLiteral("tsParty"), def.partyCaption + QStringLiteral(" wise"), &g);
        cxExtLkpCbParty = combo(tsParty, QStringLiteral("cxExtLkpCbParty"));
        g->addWidget(new QLabel(def.partyCaption, tsParty), 0, 0);
        g->addWidget(cxExtLkpCbParty, 0, 1);
    }
    if (!def.salesmanColumn.isEmpty()) {
        tsSalesman = AddPage(QStringLiteral("tsSalesman"), QStringLiteral("Salesman wise"), &g);
        cxLkpCbSman = combo(tsSalesman, QStringLiteral("cxLkpCbSman"));
        g->addWidget(new QLabel(QStringLiteral("Salesman"), tsSalesman), 0, 0);
        g->addWidget(cxLkpCbSman, 0, 1);
    }
    static_cast<QBoxLayout *>(layout())->insertWidget(0, top);
    connect(cxpgRpts, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { cxpgRptsChange(); }); });

    rptJournal.bindPipeline(&plJournal);
    rptJournalDetail.bindPipeline(&plJournalLines);
    LoadInventoryLayout(rptJournal, QStringLiteral("rptJournal"));
    LoadInventoryLayout(rptJournalDetail, QStringLiteral("rptJournalDetail"));
}

TI_JournalRptDlgForm::~TI_JournalRptDlgForm() = default;

void TI_JournalRptDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    SetDefaultPeriod(cxDtFrom, cxDtTo);
    if (I_LkpDataModule) {
        ReopenDataSet(I_LkpDataModule->cdsLocL);
        fill(cxLkpCbLoc, I_LkpDataModule->cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
        if (cxExtLkpCbParty) {
            ReopenDataSet(I_LkpDataModule->cdsPartyL);
            fill(cxExtLkpCbParty, I_LkpDataModule->cdsPartyL, QStringLiteral("AC_CODE"),
                 QStringLiteral("AC_NAME"), QString(def.partyType));
        }
    }
    if (cxLkpCbSman && dmAccounts) {
        ReopenDataSet(dmAccounts->cdsSalesmanL);
        fill(cxLkpCbSman, dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_CODE"),
             QStringLiteral("SALESMAN_NAME"));
    }
    cxrgPtypeClick();
}

void TI_JournalRptDlgForm::FormClose() {
    data.Close();
    TI_BaseRptDlgForm::FormClose();
}

void TI_JournalRptDlgForm::cxpgRptsChange() {
    // The number page selects by numbers alone.
    const bool numbers = cxpgRpts->currentWidget() == tsNumber;
    cxDtFrom->setEnabled(!numbers);
    cxDtTo->setEnabled(!numbers);
}

void TI_JournalRptDlgForm::cxrgPtypeClick() {
    // Cash or credit is a choice of invoices alone.
    if (rgCashOrCredit && cxrgPtype)
        rgCashOrCredit->buttons().first()->parentWidget()->setEnabled(
            def.types.value(cxrgPtype->checkedId()).tranCode == QVariant(1));
}

bool TI_JournalRptDlgForm::ShowAmounts() const {
    return !def.costs || CanViewForm(525, QStringLiteral("IV"));
}

TIvJournalCriteria TI_JournalRptDlgForm::Criteria() const {
    TIvJournalCriteria c;
    QWidget *page = cxpgRpts->currentWidget();
    if (page == tsNumber) {
        Require(!cxFromNo->text().isEmpty() && !cxToNo->text().isEmpty(),
                QStringLiteral("Select Both ") + def.numberCaption + QStringLiteral(" to continue"));
        c.fromNo = cxFromNo->text().toInt();
        c.toNo = cxToNo->text().toInt();
    } else {
        if (page == tsParty) {
            Require(cxExtLkpCbParty->currentIndex() >= 0,
                    QStringLiteral("Select any ") + def.partyCaption + QStringLiteral(" to continue"));
            c.party = cxExtLkpCbParty->currentData().toString();
        } else if (page == tsSalesman) {
            Require(cxLkpCbSman->currentIndex() >= 0, QStringLiteral("Select any Salesman to continue"));
            c.salesman = cxLkpCbSman->currentData().toString();
        }
        Require(cxDtFrom->date().isValid() && cxDtTo->date().isValid(),
                QStringLiteral("Select Both Date to continue"));
        c.from = cxDtFrom->date();
        c.to = cxDtTo->date();
    }
    if (cxrgPtype)
        c.tranCode = def.types.value(cxrgPtype->checkedId()).tranCode;
    else if (def.types.size() == 1)
        c.tranCode = def.types.first().tranCode;
    if (rgCashOrCredit && rgCashOrCredit->buttons().first()->parentWidget()->isEnabled())
        c.credit = static_cast<TIvJournalCriteria::Credit>((rgCashOrCredit->checkedId() + 1) % 3);
    if (!cxCbAllLoc->isChecked())
        c.locKey = cxLkpCbLoc->currentData();
    c.cancelled = cxchkCancel->isChecked();
    return c;
}

void TI_JournalRptDlgForm::cxbtnExecuteClick() {
    const TIvJournalCriteria c = Criteria();
    if (!data.Open(def, c, dmAccounts ? dmAccounts->AC_ActiveFinYrCode() : 0)) {
        ShowNoRecordsFound();
        return;
    }
    Report *report = cxrgRtype->checkedId() == 1 ? &rptJournalDetail : &rptJournal;
    const QString base = dmAccounts ? dmAccounts->AC_BaseCurrency() : QString();
    FormatReportAmounts(base, report);
    if (I_LkpDataModule) {
        DataSet &settings = I_LkpDataModule->cdsInvSettingsL;
        ReopenDataSet(settings);
        const Field *qtyDec = settings.FindField(QStringLiteral("QTYDECIMALS"));
        SetReportQtyFormatByName(QStringLiteral("DBLQty"), report,
                                 qtyDec && !settings.IsEmpty() ? qtyDec->AsInteger() : 0, true);
    }
    SetReportText(QStringLiteral("Heading"), def.heading, report);
    SetReportText(QStringLiteral("lblBaseTot"), QStringLiteral("NET(") + base + QLatin1Char(')'), report);
    SetReportText(
        QStringLiteral("LblHCapt"),
        IvJournalCaption(def, c, cxExtLkpCbParty ? cxExtLkpCbParty->currentText() : QString(),
                         cxLkpCbSman ? cxLkpCbSman->currentText() : QString(), QStringLiteral("dd/MM/yyyy")),
        report);
    const bool amounts = ShowAmounts();
    for (const char *n : kAmountComponents)
        SetReportComponentVisible(QString::fromLatin1(n), amounts, report);
    lastReport = report;
    Output(*report, ReportTitle().isEmpty() ? def.title : ReportTitle());
}

void RegisterInventoryJournalScreens() {
    const struct {
        const char *className;
        TIvJournalKind kind;
    } screens[] = {
        {"TI_QuotePrnDlgForm", TIvJournalKind::Quotation},            // 351
        {"TI_DoPrnDlgForm", TIvJournalKind::DeliveryOrder},           // 352
        {"TI_SalesPrnDlgForm", TIvJournalKind::Sales},                // 353
        {"TI_SRPrnDlgForm", TIvJournalKind::SalesReturn},             // 354
        {"TI_PoPrnDlgForm", TIvJournalKind::PurchaseOrder},           // 356
        {"TI_PchPrnDlgForm", TIvJournalKind::Purchase},               // 357
        {"TI_PrPrnDlgForm", TIvJournalKind::PurchaseReturn},          // 358
        {"TI_StkTransferPrnDlgForm", TIvJournalKind::StockTransfer},  // 359
        {"TI_SalesOrderPrnDlgForm", TIvJournalKind::SalesOrder},      // 380
        {"TI_GRVJournalForm", TIvJournalKind::Grv},                   // 381
        {"TI_GRRJournalForm", TIvJournalKind::GrvReturn},             // 382
        {"TI_DORetJournalForm", TIvJournalKind::DoReturn},            // 383
        {"TI_AdjJournalForm", TIvJournalKind::StockAdjustment},       // 384
    };
    for (const auto &s : screens) {
        const QString name = QString::fromLatin1(s.className);
        const TIvJournalKind kind = s.kind;
        RegisterScreenClass(name, [name, kind](QWidget *parent) -> QWidget * {
            return new TI_JournalRptDlgForm(kind, name, parent);
        });
    }
}
