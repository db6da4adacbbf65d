/*
 * One dialog for the inventory journals, shaped by a TIvJournalDef: the definition decides which
 * choices and pages are built, and those it does without stay null pointers. The constructor
 * builds the controls and binds the layouts, FormCreate fills the lists, and the click handlers
 * keep the choices consistent with one another. Execute then reads them through Criteria, picks
 * the journal to print with ActiveDef, opens the data and adapts a layout to it. Layouts are
 * reused between runs, so a run has to set again what an earlier one may have changed.
 */
#include "reports/inventory/ui/I_JournalReport.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/UMPassword.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTabWidget>

#include <tuple>

namespace {

QComboBox *combo(QWidget *parent, const QString &name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

// Each item shows the text field and carries the key field as its data. SUBGROUP_TYPE is read only
// when a filter is given, so datasets without that field can be used too. The box ends with
// nothing chosen (index -1), and Criteria relies on that to tell a missing choice from the first
// row.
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

// A box for a document number: one of a list to choose from, or one typed; typing offers the numbers that
// begin so. The lists' rows are of one height, so that a year of many documents opens at once.
QComboBox *numberBox(QWidget *parent, const QString &name) {
    auto *c = combo(parent, name);
    // Made editable first: QComboBox ignores a validator or completer while it has no line edit.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    // setNumbers casts the model to QStringListModel without a check, so this type must stay. The
    // completer below shares the same model and therefore offers the new numbers after each
    // reload.
    c->setModel(new QStringListModel(c));
    // The upper bound is the largest 32-bit signed integer, which the toInt() calls in Criteria
    // can still read; a larger number would come out as 0.
    c->setValidator(new QIntValidator(0, 2147483647, c));
    auto *completer = new QCompleter(c->model(), c);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    c->setCompleter(completer);
    for (QAbstractItemView *view : {c->view(), completer->popup()})
        if (auto *list = qobject_cast<QListView *>(view))
            list->setUniformItemSizes(true);
    return c;
}

// Works only on boxes made by numberBox. The typed text is cleared as well, since a number left
// from the former list might not belong to the type now chosen.
void setNumbers(QComboBox *box, const QStringList &numbers) {
    static_cast<QStringListModel *>(box->model())->setStringList(numbers);
    box->setCurrentIndex(-1);
    box->clearEditText();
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
    "lblAmount", "DBAmount",  "TotAmount",  "lblDisc",   "DBDisc",     "TotDisc",     "lblNetAmt",
    "DBNetAmt",  "TotNetAmt", "lblCharges", "DBCharges", "TotCharges", "lblNetTot",   "DBNetTot",
    "TotNetTot", "lblTax",    "DBTax",      "TotTax",    "lblBaseTot", "DBBaseTot",   "TotBaseTot",
    "lblPrice",  "DBLPrice",  "DBLAmount",  "DocAmount", "DBLDisc",    "DocDisc",     "DBLNetAmt",
    "DocNetAmt", "lblTotal",  "lblLAmount", "lblLDisc",  "lblLNetAmt", "lblLSubTotal"};

}  // namespace

// The four pipelines are built over datasets of data, which therefore has to be constructed before
// them. The build steps follow the controls from top to bottom, and bindLayouts comes last.
TI_JournalRptDlgForm::TI_JournalRptDlgForm(TIvJournalKind kind, const QString &className, QWidget *parent)
    : TI_BaseRptDlgForm(parent),
      def(IvJournal(kind)),
      plJournal(QStringLiteral("plJournal"), data.cdsJournal),
      plJournalLines(QStringLiteral("plJournalLines"), data.cdsJournalLines),
      plJournalPayments(QStringLiteral("plJournalPayments"), data.cdsJournalPayments),
      plJournalCharges(QStringLiteral("plJournalCharges"), data.cdsJournalCharges) {
    setObjectName(className);
    setWindowTitle(def.title);
    cxextlkpGen->hide();
    cxpgRpts->setTabText(cxpgRpts->indexOf(cxtbsGen), QStringLiteral("Period"));

    auto *top = new QWidget(this);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    buildReportChoices(top, topLayout);
    buildLocationAndFormat(top, topLayout);
    buildPeriod(top, topLayout);
    buildPages();
    if (!def.executeCaption.isEmpty())
        cxbtnExecute->setText(def.executeCaption);
    static_cast<QBoxLayout *>(layout())->insertWidget(0, top);
    connect(cxpgRpts, &QTabWidget::currentChanged, this,
            [this] { RunHandler([this] { cxpgRptsChange(); }); });

    bindLayouts();
}

// The choices over the pages: the report type, the document type, cash or credit, the journal's own
// options.
void TI_JournalRptDlgForm::buildReportChoices(QWidget *top, QVBoxLayout *topLayout) {
    QStringList reportTypes;
    // A negative defaultReportType means the default is searched for: the first summary type if
    // the journal has a summary layout, else the first detail type. With a summary layout and the
    // types detail, summary, index 0 fails (true against false) and index 1 matches, so the
    // default is 1. If none fits, std::max turns -1 into 0.
    int defaultType = def.defaultReportType;
    for (int i = 0; i < def.reportTypes.size(); ++i) {
        reportTypes << def.reportTypes[i].caption;
        if (defaultType < 0 && def.reportTypes[i].detail == def.summaryLayout.isEmpty())
            defaultType = i;
    }
    cxrgRtype = RadioGroup(top, topLayout, QStringLiteral("cxrgRtype"), reportTypes, Qt::Horizontal,
                           def.reportTypeCaption, std::max(defaultType, 0));
    // A journal of its detail alone offers no choice.
    groupBox(cxrgRtype)->setVisible(!def.summaryLayout.isEmpty());
    // Connected after RadioGroup has made its default choice, because the handler uses cxCbAllLoc
    // and cxLkpCbLoc, which buildLocationAndFormat creates only later.
    connect(cxrgRtype, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            cxrgRtypeClick();
    });
    // With one type or none cxrgPtype stays null; Criteria then takes the code of the single type,
    // if there is one.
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
    // Cash or credit: the sales journal's own words, the purchases' "Cash", "Credit", "All".
    if (def.kind == TIvJournalKind::Sales)
        rgCashOrCredit =
            RadioGroup(top, topLayout, QStringLiteral("rgCashOrCredit"),
                       {QStringLiteral("Credit Sales"), QStringLiteral("Cash Sales"), QStringLiteral("Both")},
                       Qt::Horizontal, QString(), 2);
    else if (!def.creditColumn.isEmpty())
        rgCashOrCredit = RadioGroup(top, topLayout, QStringLiteral("rgCashOrCredit"),
                                    {QStringLiteral("Cash"), QStringLiteral("Credit"), QStringLiteral("All")},
                                    Qt::Horizontal,
                                    def.kind == TIvJournalKind::Purchase ? QStringLiteral("Payment Type")
                                                                         : QStringLiteral("Pay Type"),
                                    2);
    // cxOptions gets one group per entry of def.options in the same order; cxrgRtypeClick and
    // Criteria pair the two by index.
    for (const TIvJournalOption &o : def.options) {
        QButtonGroup *g =
            RadioGroup(top, topLayout, o.name, o.items, Qt::Horizontal, o.caption, o.defaultItem);
        cxOptions << g;
    }
}

// The location, the cancelled documents, the alternative journal and the landscape format.
void TI_JournalRptDlgForm::buildLocationAndFormat(QWidget *top, QVBoxLayout *topLayout) {
    auto *row = new QHBoxLayout;
    cxCbAllLoc = new QCheckBox(QStringLiteral("All &Locations"), top);
    cxCbAllLoc->setObjectName(QStringLiteral("cxCbAllLoc"));
    // Also the state in a journal that hides the box: it stays checked, so Criteria sets no
    // location.
    cxCbAllLoc->setChecked(true);
    cxLkpCbLoc = combo(top, QStringLiteral("cxLkpCbLoc"));
    cxLkpCbLoc->setEnabled(false);
    connect(cxCbAllLoc, &QCheckBox::toggled, this, [this] { UpdateLocation(); });
    // A journal that takes no location offers none.
    cxCbAllLoc->setVisible(!def.noLocation);
    cxLkpCbLoc->setVisible(!def.noLocation);
    cxchkCancel =
        new QCheckBox(def.kind == TIvJournalKind::Sales ? QStringLiteral("Show &Cancelled Transactions")
                                                        : QStringLiteral("Show &Cancelled"),
                      top);
    cxchkCancel->setObjectName(QStringLiteral("cxchkCancel"));
    // When hidden the box stays unchecked, so Criteria asks for no cancelled documents.
    cxchkCancel->setVisible(!def.activeOnly);
    row->addWidget(cxCbAllLoc);
    row->addWidget(cxLkpCbLoc, 1);
    row->addWidget(cxchkCancel);
    topLayout->addLayout(row);
    if (def.alternative.journal >= 0 || !def.portraitLayout.isEmpty()) {
        auto *checks = new QHBoxLayout;
        if (def.alternative.journal >= 0) {
            cxChkDeptWise = new QCheckBox(def.alternative.caption, top);
            cxChkDeptWise->setObjectName(def.alternative.name);
            connect(cxChkDeptWise, &QCheckBox::toggled, this, [this] { cxChkDeptWiseClick(); });
            checks->addWidget(cxChkDeptWise);
        }
        if (!def.portraitLayout.isEmpty()) {
            cxChkLandscape = new QCheckBox(QStringLiteral("Landscape Format"), top);
            cxChkLandscape->setObjectName(QStringLiteral("cxChkLandscape"));
            cxChkLandscape->setChecked(true);
            checks->addWidget(cxChkLandscape);
        }
        checks->addStretch();
        topLayout->addLayout(checks);
    }
}

// The period, the party beside it where it holds on every page, and the date type.
void TI_JournalRptDlgForm::buildPeriod(QWidget *top, QVBoxLayout *topLayout) {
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
    if (def.partyOnAllPages) {
        // An optional party beside the period, in force on every page; the empty first item chooses none.
        cxExtLkpCbParty = combo(top, QStringLiteral("cxLkpCustomer"));
        auto *partyLabel = new QLabel(def.partyCaption, top);
        partyLabel->setBuddy(cxExtLkpCbParty);
        dates->addWidget(partyLabel);
        dates->addWidget(cxExtLkpCbParty, 1);
    }
    dates->addStretch();
    topLayout->addLayout(dates);
    if (!def.dateTypes.isEmpty())
        cxRgDateType = RadioGroup(top, topLayout, QStringLiteral("cxRgDateType"), def.dateTypes,
                                  Qt::Horizontal, QString());
}

// The pages: by number, by party, branch and salesman, and the sales journal's supplier, product,
// tax and counter pages.
void TI_JournalRptDlgForm::buildPages() {
    // AddPage points g at the grid of the page just added, so widgets added through g go to the
    // latest page.
    QGridLayout *g = nullptr;
    tsNumber =
        AddPage(QStringLiteral("tsNumber"),
                def.numberPage.isEmpty() ? def.numberCaption + QStringLiteral(" wise") : def.numberPage, &g);
    cxFromNo = numberBox(tsNumber, QStringLiteral("cxFromNo"));
    cxToNo = numberBox(tsNumber, QStringLiteral("cxToNo"));
    g->addWidget(new QLabel(QStringLiteral("From"), tsNumber), 0, 0);
    g->addWidget(cxFromNo, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("To"), tsNumber), 0, 2);
    g->addWidget(cxToNo, 0, 3);
    // Each box is described as objectName|label and split at the first bar: cxLkpCbTax|Tax gives a
    // box named cxLkpCbTax beside the label Tax. The new box is stored through the pointer in the
    // pair, so the member is set here. The lambda holds g by reference, which lets the code after
    // a call add more rows to the same page.
    auto comboPage = [this, &g](QWidget *&page, const char *name, const QString &caption,
                                QList<std::pair<QComboBox **, QString>> boxes) {
        page = AddPage(QString::fromLatin1(name), caption, &g);
        int r = 0;
        for (auto &[box, label] : boxes) {
            *box = combo(page, label.section(QLatin1Char('|'), 0, 0));
            g->addWidget(new QLabel(label.section(QLatin1Char('|'), 1), page), r, 0);
            g->addWidget(*box, r++, 1);
        }
    };
    if (!def.partyCaption.isEmpty() && !def.partyOnAllPages)
        comboPage(tsParty, "tsParty", def.partyCaption + QStringLiteral(" wise"),
                  {{&cxExtLkpCbParty, QStringLiteral("cxExtLkpCbParty|") + def.partyCaption}});
    // Still the party page's grid: the party took row 0, the two number boxes go to rows 1 and 2.
    // This block has to follow its comboPage call directly, before g moves on to another page.
    if (tsParty && def.partyNumbers) {
        // An optional range of numbers beside the party.
        cxLkpFNo = numberBox(tsParty, QStringLiteral("cxLkpFNo"));
        cxLkpTNo = numberBox(tsParty, QStringLiteral("cxLkpTNo"));
        g->addWidget(new QLabel(QStringLiteral("From No"), tsParty), 1, 0);
        g->addWidget(cxLkpFNo, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("To No"), tsParty), 2, 0);
        g->addWidget(cxLkpTNo, 2, 1);
    }
    if (!def.branchColumn.isEmpty() && BranchEnabled)
        comboPage(tsBranch, "tsBranch", QStringLiteral("Branch wise"),
                  {{&cxExtLkpCbBra, QStringLiteral("cxExtLkpCbBra|Branch")}});
    // The salesman's page and label carry the company's own name for a salesman.
    if (!def.salesmanColumn.isEmpty())
        comboPage(tsSalesman, "tsSalesman", SalesmanCaption + QStringLiteral(" wise"),
                  {{&cxLkpCbSman, QStringLiteral("cxLkpCbSman|") + SalesmanCaption}});
    // These pages exist for the sales journal alone, so their pointers serve elsewhere as a test
    // for it: cxrgRtypeClick returns early when cxtsSupplier is null, and cxrgPtypeClick looks at
    // cxtsPOS.
    if (def.kind == TIvJournalKind::Sales) {
        comboPage(cxtsSupplier, "cxtsSupplier", QStringLiteral("Supplier wise"),
                  {{&cxExtLkpCbVendor, QStringLiteral("cxExtLkpCbVendor|Supplier")}});
        comboPage(cxtsProduct, "cxtsProduct", QStringLiteral("Product wise"),
                  {{&cxLkpCbProduct, QStringLiteral("cxLkpCbProduct|Product")},
                   {&cxLkpCbSmanProd, QStringLiteral("cxLkpCbSmanProd|Salesman")}});
        comboPage(cxTsTax, "cxTsTax", QStringLiteral("Tax wise"),
                  {{&cxLkpCbTax, QStringLiteral("cxLkpCbTax|Tax")}});
        cxLkpCbTax->setMaxVisibleItems(15);
        cxtsPOS = AddPage(QStringLiteral("cxtsPOS"), QStringLiteral("POS"), &g);
        cxCbAllUsers = new QCheckBox(QStringLiteral("All Users"), cxtsPOS);
        cxCbAllUsers->setObjectName(QStringLiteral("cxCbAllUsers"));
        cxCbAllUsers->setChecked(true);
        cxLkpcbUsr = combo(cxtsPOS, QStringLiteral("cxLkpcbUsr"));
        cxLkpcbUsr->setEnabled(false);
        connect(cxCbAllUsers, &QCheckBox::toggled, this, [this](bool all) { cxLkpcbUsr->setEnabled(!all); });
        g->addWidget(cxCbAllUsers, 0, 0);
        g->addWidget(cxLkpcbUsr, 0, 1);
        auto *box = new QVBoxLayout;
        g->addLayout(box, 1, 0, 1, 2);
        rgPosSumRptType =
            RadioGroup(cxtsPOS, box, QStringLiteral("rgPosSumRptType"),
                       {QStringLiteral("Transaction Summary"), QStringLiteral("Payment Summary")},
                       Qt::Horizontal, QStringLiteral("Report Type"));
    }
}

// The two layouts on the journal's pipelines, with their sub-reports and the continued label.
void TI_JournalRptDlgForm::bindLayouts() {
    rptJournal.bindPipeline(&plJournal);
    rptJournal.bindPipeline(&plJournalLines);
    rptJournal.bindPipeline(&plJournalCharges);
    rptJournalDetail.bindPipeline(&plJournalLines);
    LoadInventoryLayout(rptJournal, QStringLiteral("rptJournal"));
    LoadInventoryLayout(rptJournalDetail, QStringLiteral("rptJournalDetail"));
    // A document's lines and charges print under it; their headings and sub-totals only where it has some.
    const std::tuple<const char *, DataSetPipeline *, const char *, const char *> subs[] = {
        {"LinesSubReport", &plJournalLines, "LinesSubTitle", "LinesSubSummary"},
        {"AccSubReport", &plJournalCharges, "AccSubTitle", "AccSubSummary"}};
    for (const auto &[name, pipe, title, summary] : subs)
        for (ReportComponent *sub : rptJournal.findByName(QString::fromLatin1(name)))
            if (sub->subReport)
                for (const char *band : {title, summary})
                    sub->subReport->onBand(QString::fromLatin1(band)).beforePrint = [pipe](ReportBand &b) {
                        // Goes back to the first row before testing: by the time the summary band
                        // prints, the lines have run to the end, and eof() alone would hide it
                        // even for a document with lines.
                        pipe->traverseFirst();
                        b.visible = !pipe->eof();
                    };
    // The supplier's lines say "Continued..." on every page but the last, where their totals print.
    rptJournalDetail.onComponent(QStringLiteral("lblCntdSjnl")).beforePrint = [this](ReportComponent &c) {
        // Both values are read while printing: Execute sets continued_ for the supplier's page,
        // and on page 1 of 2 the label shows, on page 2 of 2 it does not.
        c.visible = continued_ && rptJournalDetail.absolutePageNo() < rptJournalDetail.absolutePageCount();
    };
}

TI_JournalRptDlgForm::~TI_JournalRptDlgForm() = default;

// RadioGroup puts the buttons directly into their box, so the parent of the first is the box to
// hide or disable. The group must have at least one button, as first() may not be called on an
// empty list.
QWidget *TI_JournalRptDlgForm::groupBox(QButtonGroup *group) const {
    return group->buttons().first()->parentWidget();
}

bool TI_JournalRptDlgForm::detail() const {
    return def.reportTypes.value(cxrgRtype->checkedId()).detail;
}

// The two main layouts are members loaded by bindLayouts; the others are loaded at their first use
// and kept in layouts_, which owns them. A layout comes back with the changes of the last run
// still in it, so the caller has to set again what may differ.
Report &TI_JournalRptDlgForm::Layout(const QString &name) {
    if (name == QLatin1String("rptJournal"))
        return rptJournal;
    if (name == QLatin1String("rptJournalDetail"))
        return rptJournalDetail;
    std::unique_ptr<Report> &r = layouts_[name];
    if (!r) {
        r = std::make_unique<Report>();
        r->bindPipeline(&plJournal);
        r->bindPipeline(&plJournalLines);
        r->bindPipeline(&plJournalPayments);
        LoadInventoryLayout(*r, name);
    }
    return *r;
}

// Fills the boxes that exist for this journal, reopening each lookup first so that its rows are
// current. The final cxrgPtypeClick loads the document numbers and brings pages and choices in
// line with the defaults, since no signal has done so yet.
void TI_JournalRptDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    SetDefaultPeriod(cxDtFrom, cxDtTo);
    if (I_LkpDataModule) {
        ReopenDataSet(I_LkpDataModule->cdsLocL);
        fill(cxLkpCbLoc, I_LkpDataModule->cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
        if (cxExtLkpCbParty || cxExtLkpCbVendor)
            ReopenDataSet(I_LkpDataModule->cdsPartyL);
        if (cxExtLkpCbParty) {
            // A null partyType gives an empty filter, and fill then takes parties of every type.
            fill(cxExtLkpCbParty, I_LkpDataModule->cdsPartyL, QStringLiteral("AC_CODE"),
                 QStringLiteral("AC_NAME"), def.partyType.isNull() ? QString() : QString(def.partyType));
            if (def.partyOnAllPages) {
                // The empty row shifts the parties by one, so index 0 means no party; Criteria
                // tests for an index above 0 for that reason.
                cxExtLkpCbParty->insertItem(0, QString(), QVariant());
                cxExtLkpCbParty->setCurrentIndex(0);
            }
        }
        if (cxExtLkpCbVendor)
            fill(cxExtLkpCbVendor, I_LkpDataModule->cdsPartyL, QStringLiteral("AC_CODE"),
                 QStringLiteral("AC_NAME"), QStringLiteral("P"));
        if (cxLkpcbUsr) {
            ReopenDataSet(I_LkpDataModule->cdsUserLkp);
            fill(cxLkpcbUsr, I_LkpDataModule->cdsUserLkp, QStringLiteral("USERID"), QStringLiteral("USERID"));
        }
        if (cxLkpCbProduct) {
            ReopenDataSet(I_LkpDataModule->cdsProductL);
            fill(cxLkpCbProduct, I_LkpDataModule->cdsProductL, QStringLiteral("PRODKEY"),
                 QStringLiteral("PRODDESC"));
        }
    }
    if (dmAccounts) {
        if (cxLkpCbSman || cxLkpCbSmanProd)
            ReopenDataSet(dmAccounts->cdsSalesmanL);
        for (QComboBox *box : {cxLkpCbSman, cxLkpCbSmanProd})
            if (box)
                fill(box, dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_CODE"),
                     QStringLiteral("SALESMAN_NAME"));
        if (cxExtLkpCbBra) {
            ReopenDataSet(dmAccounts->fdqBranchL);
            fill(cxExtLkpCbBra, dmAccounts->fdqBranchL, QStringLiteral("BRANCH_CODE"),
                 QStringLiteral("BRANCH_NAME"));
        }
        if (cxLkpCbTax) {
            ReopenDataSet(dmAccounts->cdsTaxL);
            fill(cxLkpCbTax, dmAccounts->cdsTaxL, QStringLiteral("TAX_CODE"), QStringLiteral("TAX_NAME"));
        }
    }
    if (cxTsTax)
        cxpgRpts->setTabVisible(cxpgRpts->indexOf(cxTsTax), IsTaxEnabled);
    if (cxChkDeptWise)
        cxChkDeptWise->setVisible(!def.alternative.costRight || CanViewCost());
    cxrgPtypeClick();
}

void TI_JournalRptDlgForm::FormClose() {
    data.Close();
    TI_BaseRptDlgForm::FormClose();
}

void TI_JournalRptDlgForm::cxpgRptsChange() {
    // The number page selects by numbers alone; the tax page prints its summary alone.
    QWidget *page = cxpgRpts->currentWidget();
    cxDtFrom->setEnabled(page != tsNumber);
    cxDtTo->setEnabled(page != tsNumber);
    if (cxRgDateType)
        groupBox(cxRgDateType)->setEnabled(page != tsNumber);
    // The null test matters: outside the sales journal cxTsTax is null, and a missing current page
    // would otherwise pass for the tax page.
    const bool tax = page != nullptr && page == cxTsTax && cxpgRpts->isTabVisible(cxpgRpts->indexOf(page));
    if (tax)
        cxrgRtype->button(0)->setChecked(true);
    groupBox(cxrgRtype)->setEnabled(!tax);
}

// Asks for the numbers of the chosen type and the active financial year. Without a type group the
// code is an invalid QVariant, and without the accounts module the boxes stay as they are.
void TI_JournalRptDlgForm::ReloadNumbers() {
    if (!dmAccounts)
        return;
    const QVariant code = cxrgPtype ? def.types.value(cxrgPtype->checkedId()).tranCode : QVariant();
    const QStringList numbers = data.OpenNumbers(def, code, dmAccounts->AC_ActiveFinYrCode());
    for (QComboBox *box : {cxFromNo, cxToNo, cxLkpFNo, cxLkpTNo})
        if (box)
            setNumbers(box, numbers);
}

// Handles a change of the document type and also sets the first state for FormCreate. It ends with
// cxrgRtypeClick, since the supplier's and the product's pages depend on both the document type
// and the report type.
void TI_JournalRptDlgForm::cxrgPtypeClick() {
    // The numbers to choose from are those of the type.
    ReloadNumbers();
    // Cash or credit is a choice of invoices alone.
    if (rgCashOrCredit && cxrgPtype)
        groupBox(rgCashOrCredit)->setEnabled(def.types.value(cxrgPtype->checkedId()).tranCode == QVariant(1));
    if (cxtsPOS) {
        // Point of sale: its page alone (and the tax codes'); any other type: the other pages.
        const bool pos = def.types.value(cxrgPtype->checkedId()).tranCode == QVariant(7);
        // The page to show first, so that hiding the current one moves nowhere else.
        QWidget *shown = pos ? cxtsPOS : cxtbsGen;
        cxpgRpts->setTabVisible(cxpgRpts->indexOf(shown), true);
        cxpgRpts->setCurrentWidget(shown);
        for (QWidget *page : {cxtbsGen, tsNumber, tsParty, tsSalesman})
            cxpgRpts->setTabVisible(cxpgRpts->indexOf(page), !pos);
        cxpgRpts->setTabVisible(cxpgRpts->indexOf(cxtsPOS), pos);
    }
    cxrgRtypeClick();
}

// Checking the box forces the choices the alternative needs: a detail type, all locations and the
// general page. Clearing it gives the other pages back but leaves those choices as they are.
void TI_JournalRptDlgForm::cxChkDeptWiseClick() {
    // The alternative prints the lines of the period at every location.
    const bool on = cxChkDeptWise->isChecked();
    if (on) {
        for (int i = 0; i < def.reportTypes.size(); ++i)
            if (def.reportTypes[i].detail)
                cxrgRtype->button(i)->setChecked(true);
        cxCbAllLoc->setChecked(true);
        cxpgRpts->setCurrentWidget(cxtbsGen);
    }
    UpdateLocation();
    for (int i = 0; i < cxpgRpts->count(); ++i)
        cxpgRpts->setTabEnabled(i, !on || cxpgRpts->widget(i) == cxtbsGen);
}

// False in two cases: the journal knows locations only in its detail and a summary is chosen, or
// the alternative is checked. UpdateLocation uses this to disable the boxes and Criteria to ignore
// them, so a location chosen earlier has no effect while they are grey.
bool TI_JournalRptDlgForm::LocationApplies() const {
    return !(def.locationOfDetail && !detail()) && !(cxChkDeptWise && cxChkDeptWise->isChecked());
}

void TI_JournalRptDlgForm::UpdateLocation() {
    const bool applies = LocationApplies();
    cxCbAllLoc->setEnabled(applies);
    cxLkpCbLoc->setEnabled(applies && !cxCbAllLoc->isChecked());
}

void TI_JournalRptDlgForm::cxrgRtypeClick() {
    // The alternative prints lines, so choosing a summary clears it. That runs cxChkDeptWiseClick
    // with the box off, which enables the other pages again.
    if (cxChkDeptWise && !detail())
        cxChkDeptWise->setChecked(false);
    UpdateLocation();
    if (cxChkLandscape)
        cxChkLandscape->setEnabled(detail());
    // The choices belong to this journal's own reports, not to a list printed in its place.
    const bool own = def.reportTypes.value(cxrgRtype->checkedId()).journal < 0;
    // A disabled group keeps its checked button, but Criteria reports it as -1, so the choice does
    // not reach the data.
    for (int i = 0; i < cxOptions.size(); ++i)
        groupBox(cxOptions[i])->setEnabled(own && (!def.options[i].detailOnly || detail()));
    if (!cxtsSupplier)
        return;
    // The supplier's and the product's lines: the detail of invoices or cash memos.
    const QVariant code = cxrgPtype ? def.types.value(cxrgPtype->checkedId()).tranCode : QVariant();
    const bool lines = detail() && (code == QVariant(1) || code == QVariant(21));
    for (QWidget *page : {cxtsSupplier, cxtsProduct}) {
        // Moves to the general page before the tab is hidden, so that QTabWidget does not pick the
        // next page itself.
        if (!lines && cxpgRpts->currentWidget() == page)
            cxpgRpts->setCurrentWidget(cxtbsGen);
        cxpgRpts->setTabVisible(cxpgRpts->indexOf(page), lines);
    }
    // Shown under the same conditions in which ActiveDef reads it: a summary, in the program where
    // the choice exists.
    groupBox(rgPosSumRptType)->setVisible(!detail() && CurrentProgCode == QLatin1String("MOLVOIP"));
}

bool TI_JournalRptDlgForm::ShowAmounts() const {
    return !def.costs || CanViewCost();
}

// Chooses the definition to print, in this order: the alternative if checked, then the journal of
// the report type on ordinary pages, then those of the tax page and of point of sale. It returns
// def itself when the dialog's own journal is meant, because Execute compares the addresses to
// find that out; a copy would break the comparison.
const TIvJournalDef &TI_JournalRptDlgForm::ActiveDef() const {
    if (cxChkDeptWise && cxChkDeptWise->isChecked())
        return IvJournal(TIvJournalKind(def.alternative.journal));
    QWidget *page = cxpgRpts->currentWidget();
    if (page == nullptr || (page != cxTsTax && page != cxtsPOS)) {
        const int other = def.reportTypes.value(cxrgRtype->checkedId()).journal;
        return other < 0 ? def : IvJournal(TIvJournalKind(other));
    }
    if (page == cxTsTax)
        return IvJournal(TIvJournalKind::SalesTax);
    // Outside that program the report type alone decides: detail gives PosSales, a summary
    // PosPayments. Inside it the detail is TillSales, and for a summary the group on the page
    // chooses, id 1 for TillPayments and otherwise TillSummary.
    if (CurrentProgCode != QLatin1String("MOLVOIP"))
        return IvJournal(detail() ? TIvJournalKind::PosSales : TIvJournalKind::PosPayments);
    if (detail())
        return IvJournal(TIvJournalKind::TillSales);
    return IvJournal(rgPosSumRptType->checkedId() == 1 ? TIvJournalKind::TillPayments
                                                       : TIvJournalKind::TillSummary);
}

// Turns the current page and choices into a selection. The inputs a page must have are checked
// with Require before they are read; what does not apply keeps the default of TIvJournalCriteria.
TIvJournalCriteria TI_JournalRptDlgForm::Criteria() const {
    TIvJournalCriteria c;
    QWidget *page = cxpgRpts->currentWidget();
    if (page == tsNumber) {
        // A journal of blankNumberIsZero takes an empty number as 0.
        Require(
            def.blankNumberIsZero || (!cxFromNo->currentText().isEmpty() && !cxToNo->currentText().isEmpty()),
            def.numberMessage.isEmpty()
                ? QStringLiteral("Select Both ") + def.numberCaption + QStringLiteral(" to continue")
                : def.numberMessage);
        c.fromNo = cxFromNo->currentText().toInt();
        c.toNo = cxToNo->currentText().toInt();
    } else {
        if (page == tsParty) {
            Require(cxExtLkpCbParty->currentIndex() >= 0,
                    QStringLiteral("Select any ") + def.partyCaption + QStringLiteral(" to continue"));
            c.party = cxExtLkpCbParty->currentData().toString();
            // The range counts only when both ends are filled: 10 with an empty second box leaves
            // both numbers unset, and the party alone selects. cxLkpTNo needs no test of its own,
            // as both boxes are made together.
            if (cxLkpFNo && !cxLkpFNo->currentText().isEmpty() && !cxLkpTNo->currentText().isEmpty()) {
                c.fromNo = cxLkpFNo->currentText().toInt();
                c.toNo = cxLkpTNo->currentText().toInt();
            }
        } else if (page == tsBranch) {
            Require(cxExtLkpCbBra->currentIndex() >= 0, QStringLiteral("Select any Branch to continue"));
            c.branch = cxExtLkpCbBra->currentData().toString();
        } else if (page == tsSalesman) {
            Require(cxLkpCbSman->currentIndex() >= 0, QStringLiteral("Select any Salesman to continue"));
            c.salesman = cxLkpCbSman->currentData().toString();
        } else if (page == cxtsSupplier) {
            Require(cxExtLkpCbVendor->currentIndex() >= 0, QStringLiteral("Select any vendor to conitue"));
            c.supplier = cxExtLkpCbVendor->currentData().toString();
        } else if (page == cxtsProduct) {
            // Product and salesman may both stay empty here: with index -1 the first gives an
            // invalid QVariant, the second an empty string.
            c.prodKey = cxLkpCbProduct->currentData();
            c.salesman = cxLkpCbSmanProd->currentData().toString();
        } else if (page == cxTsTax) {
            c.taxCode = cxLkpCbTax->currentData().toString();
        } else if (page == cxtsPOS && !cxCbAllUsers->isChecked()) {
            Require(cxLkpcbUsr->currentIndex() >= 0, QStringLiteral("Select any user to conitue"));
            c.userId = cxLkpcbUsr->currentData().toString();
        }
        Require(cxDtFrom->date().isValid() && cxDtTo->date().isValid(),
                QStringLiteral("Select Both Date to continue"));
        c.from = cxDtFrom->date();
        c.to = cxDtTo->date();
    }
    // The pages of the lines and of the tax codes read every kind of sales document of every year.
    const bool byLines = page != nullptr && (page == cxtsSupplier || page == cxtsProduct || page == cxTsTax);
    if (byLines)
        c.allYears = true;
    else if (cxrgPtype)
        c.tranCode = def.types.value(cxrgPtype->checkedId()).tranCode;
    else if (def.types.size() == 1)
        c.tranCode = def.types.first().tranCode;
    // Credit is set only while its group is enabled, so a type for which cxrgPtypeClick disabled
    // it keeps the default.
    if (rgCashOrCredit && groupBox(rgCashOrCredit)->isEnabled() && page != cxTsTax) {
        using Credit = TIvJournalCriteria::Credit;
        // The two arrays follow the order of the captions in buildReportChoices: id 0 is Credit
        // Sales in the sales journal but Cash elsewhere, id 2 is both in either. Captions and
        // arrays have to be changed together.
        static const Credit sales[] = {Credit::Credit, Credit::Cash, Credit::Both};
        static const Credit others[] = {Credit::Cash, Credit::Credit, Credit::Both};
        const int id = std::clamp(rgCashOrCredit->checkedId(), 0, 2);
        c.credit = def.kind == TIvJournalKind::Sales ? sales[id] : others[id];
    }
    // The second date on the pages of a period; the number page always shows it.
    if (cxRgDateType)
        c.secondDate = page == tsNumber || cxRgDateType->checkedId() == 1;
    if (def.partyOnAllPages && cxExtLkpCbParty->currentIndex() > 0)
        c.party = cxExtLkpCbParty->currentData().toString();
    if (!cxCbAllLoc->isChecked() && LocationApplies())
        c.locKey = cxLkpCbLoc->currentData();
    c.cancelled = cxchkCancel->isChecked();
    // One entry per group, with -1 for a disabled one, so that the positions still match
    // def.options.
    for (int i = 0; i < cxOptions.size(); ++i)
        c.options << (groupBox(cxOptions[i])->isEnabled() ? cxOptions[i]->checkedId() : -1);
    return c;
}

// Runs the journal: the selection is read and checked first, then the definition and the layout
// are chosen, the data opened, and the layout adjusted before it is output. An empty result can
// end the run before any of the adjustments.
void TI_JournalRptDlgForm::cxbtnExecuteClick() {
    const TIvJournalCriteria c = Criteria();
    const TIvJournalDef &active = ActiveDef();
    QWidget *page = cxpgRpts->currentWidget();
    // The detail of a journal of documentDetail prints each document as its summary does, its lines and
    // charges under it; the supplier's and the product's pages print lines.
    const bool underDocuments =
        detail() && active.documentDetail && page != cxtsSupplier && page != cxtsProduct;
    // Detail printed under documents uses the summary layout, other detail the detail layout. So
    // with documentDetail set, the general page gives summaryLayout and the supplier's page
    // detailLayout for the same report type; a journal without a summary layout takes detailLayout
    // in either case.
    QString layoutName = (detail() && !underDocuments) || active.summaryLayout.isEmpty()
                             ? active.detailLayout
                             : active.summaryLayout;
    if (page != nullptr && page == cxtsProduct)
        layoutName = QStringLiteral("rptSjProduct");
    // The address test keeps portraitLayout from being used for a journal printed in place of this
    // one.
    if (&active == &def && detail() && cxChkLandscape && !cxChkLandscape->isChecked())
        layoutName = def.portraitLayout;
    Report *report = &Layout(layoutName);
    // A summary prints the documents alone.
    const bool lines = underDocuments || layoutName != active.summaryLayout;
    // When Open returns false, whenEmpty decides: Print goes on to the output, Message tells the
    // user and stops, any other value stops silently. The last argument asks for the lines only
    // when the layout prints them.
    if (!data.Open(active, c, dmAccounts ? dmAccounts->AC_ActiveFinYrCode() : 0, lines) &&
        active.whenEmpty != TIvEmptyRun::Print) {
        if (active.whenEmpty == TIvEmptyRun::Message)
            ShowNoRecordsFound();
        return;
    }
    const QString base = dmAccounts ? dmAccounts->AC_BaseCurrency() : QString();
    // The point-of-sale journal and the lines of a supplier or a product keep the layout's own formats.
    const bool ownFormats =
        active.kind == TIvJournalKind::PosSales || page == cxtsSupplier || page == cxtsProduct;
    if (!ownFormats)
        FormatReportAmounts(base, report);
    // The quantity decimals come from the settings, reopened so that a change made since counts;
    // without a row or the field QTYDECIMALS they are 0.
    if (I_LkpDataModule && active.kind != TIvJournalKind::PosSales) {
        DataSet &settings = I_LkpDataModule->cdsInvSettingsL;
        ReopenDataSet(settings);
        const Field *qtyDec = settings.FindField(QStringLiteral("QTYDECIMALS"));
        const int decimals = qtyDec && !settings.IsEmpty() ? qtyDec->AsInteger() : 0;
        for (const char *n : {"DBLQty", "DBQty", "DocQty", "TotQty", "DBAsmQty", "DBInvQty", "DBUnbilledQty"})
            SetReportQtyFormatByName(QString::fromLatin1(n), report, decimals, true);
    }
    // A report type of the journal's own may carry its own heading.
    const TIvReportType &type = def.reportTypes.value(cxrgRtype->checkedId());
    // A heading of the report type is used only if this journal itself is printed. The result is
    // compared with active.heading at the end to choose the output's title.
    const bool ownHeading = &active == &def && !type.heading.isEmpty();
    const QString heading = ownHeading ? IvJournalTitle(active, c, type.heading, type.headingAlone)
                                       : IvJournalTitle(active, c, active.heading);
    SetReportText(QStringLiteral("Heading"), heading, report);
    SetReportText(QStringLiteral("lblBaseTot"), QStringLiteral("NET(") + base + QLatin1Char(')'), report);
    const QString partyName = page == cxtsSupplier && cxExtLkpCbVendor ? cxExtLkpCbVendor->currentText()
                              : page == tsBranch && cxExtLkpCbBra      ? cxExtLkpCbBra->currentText()
                              : cxExtLkpCbParty                        ? cxExtLkpCbParty->currentText()
                                                                       : QString();
    SetReportText(QStringLiteral("LblHCapt"),
                  IvJournalCaption(active, c, partyName, cxLkpCbSman ? cxLkpCbSman->currentText() : QString(),
                                   QStringLiteral("dd/MM/yyyy")),
                  report);
    SetReportText(QStringLiteral("LblShow"), IvJournalChoiceCaption(active, c), report);
    if (page == cxTsTax)
        SetReportText(QStringLiteral("SubHeading"), cxLkpCbTax->currentText(), report);
    if (page == cxtsProduct) {
        // Empty texts are written too, so that a salesman or location of an earlier run does not
        // stay in the reused layout.
        SetReportText(QStringLiteral("LblSmanJnlP"),
                      cxLkpCbSmanProd->currentIndex() >= 0
                          ? QStringLiteral("SALES PERSON: ") + cxLkpCbSmanProd->currentText()
                          : QString(),
                      report);
        SetReportText(
            QStringLiteral("lblLocSjnlP"),
            c.locKey.isValid() ? QStringLiteral("LOCATION:") + cxLkpCbLoc->currentText() : QString(), report);
    }
    // The documents' account code and reference beside their number, where the journal has them; the name
    // after them.
    const bool ref = !active.refCaption.isEmpty();
    const bool code = active.accountCode;
    SetReportText(QStringLiteral("lblRefNo"), active.refCaption, report);
    for (const char *n : {"lblRefNo", "DBRefNo"})
        SetReportComponentVisible(QString::fromLatin1(n), ref, report);
    for (const char *n : {"lblAcCode", "DBAcCode"})
        SetReportComponentVisible(QString::fromLatin1(n), code, report);
    // Columns are moved to fill the gaps: the reference starts at 59 beside a code and at 40
    // without one. The positions are absolute, so running this again on the reused layout gives
    // the same result.
    if (report == &rptJournal) {
        SetReportText(QStringLiteral("lblNo"), active.numberHeading, report);
        SetReportText(QStringLiteral("lblDate"), active.dateHeading, report);
        SetReportText(QStringLiteral("lblName"), active.nameHeading, report);
        for (const char *n : {"lblRefNo", "DBRefNo"})
            for (ReportComponent *c : rptJournal.findByName(QString::fromLatin1(n)))
                c->rect.moveLeft(code ? 59 : 40);
        // Each extra column takes 19: the name starts at 40 with neither, 59 with one and 78 with
        // both. setLeft keeps the right edge, so the name gets narrower, while moveLeft above
        // keeps the width.
        for (const char *n : {"lblName", "DBName"})
            for (ReportComponent *c : rptJournal.findByName(QString::fromLatin1(n)))
                c->rect.setLeft(40 + 19 * (int(code) + int(ref)));
    }
    // The journal's further quantities of a line, the columns it lacks hidden.
    for (int i = 0; i < 3; ++i) {
        // Indexes 0 to 2 map to the components numbered 1 to 3: with two quantities lblQty1 and
        // lblQty2 get their captions and the third pair is hidden. A fourth quantity would not be
        // printed here.
        const QString n = QString::number(i + 1);
        const bool used = i < active.quantities.size();
        if (used)
            SetReportText(QStringLiteral("lblQty") + n, active.quantities[i].caption, report);
        SetReportComponentVisible(QStringLiteral("lblQty") + n, used, report);
        SetReportComponentVisible(QStringLiteral("DBQty") + n, used, report);
    }
    // With tax on, each line's tax and its net with the tax, where the journal has no further quantities
    // there.
    const bool lineTax = active.lineTax && IsTaxEnabled && active.quantities.isEmpty();
    for (const char *n : {"lblLTax", "DBLTax", "lblLNet", "DBLNet", "DocLNet", "TotLNet"})
        SetReportComponentVisible(QString::fromLatin1(n), lineTax, report);
    // The documents' lines and charges under them, the charges with their tax where the journal's carry
    // it; the documents' own columns bold above them.
    SetReportComponentVisible(QStringLiteral("LinesSubReport"), underDocuments, report);
    // Charges need a query of their own in the definition; with empty chargesSql the sub-report is
    // hidden even under documents.
    SetReportComponentVisible(QStringLiteral("AccSubReport"), underDocuments && !active.chargesSql.isEmpty(),
                              report);
    if (report == &rptJournal)
        for (const char *n : {"DBNo", "DBDate", "DBName", "DBBaseTot"})
            for (ReportComponent *c : rptJournal.findByName(QString::fromLatin1(n)))
                c->font.bold = underDocuments;
    const bool chargeTax = active.chargeTax && IsTaxEnabled;
    for (const char *n : {"lblCTax", "DBCTax", "lblCNet", "DBCNet", "SubCNet"})
        SetReportComponentVisible(QString::fromLatin1(n), chargeTax, report);
    SetReportText(QStringLiteral("lblCAmount"),
                  chargeTax ? QStringLiteral("Price") : QStringLiteral("Amount"), report);
    // The red marker of a run over the cancelled documents.
    SetReportComponentVisible(QStringLiteral("LblCancelled"), c.cancelled && !active.activeOnly, report);
    const bool amounts = ShowAmounts();
    // This loop comes before the step for headerTotals: both touch names such as TotAmount and
    // lblTotal, and in the other order the loop would show again what that step hid.
    for (const char *n : kAmountComponents)
        SetReportComponentVisible(QString::fromLatin1(n), amounts, report);
    // A journal of headerTotals ends each document's lines with the header's totals, and no grand total.
    for (const char *n : {"DocAmount", "DocDisc", "DocNetAmt", "DocSumLine", "TotAmount", "TotDisc",
                          "TotNetAmt", "TotSumLine", "lblTotal"})
        if (active.headerTotals)
            SetReportComponentVisible(QString::fromLatin1(n), false, report);
    for (const char *n : {"lblHdrTotal", "HdrAmount", "lblHdrDisc", "HdrDisc", "lblHdrNet", "HdrNet"})
        SetReportComponentVisible(QString::fromLatin1(n), amounts && active.headerTotals, report);
    // Set before Output, because the handler of the Continued label reads it while the pages
    // print; the null test keeps other journals, where cxtsSupplier is null, from matching.
    continued_ = page != nullptr && page == cxtsSupplier;
    lastReport = report;
    // The output's title is the heading (the output writes it there) where a choice of the run made it.
    Output(*report, heading != active.heading || active.headingTitles ? heading
                    : &active != &def && active.title != def.title ? IvJournalTitle(active, c, active.title)
                    : ReportTitle().isEmpty()                      ? def.title
                                                                   : ReportTitle());
}

void RegisterInventoryJournalScreens() {
    // The kinds for tax and point of sale have no class here; ActiveDef reaches them from the
    // sales journal.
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
        {"TI_AsmJournalForm", TIvJournalKind::Assembly},              // 360
    };
    for (const auto &s : screens) {
        const QString name = QString::fromLatin1(s.className);
        const TIvJournalKind kind = s.kind;
        // name and kind are captured by value, because the function runs after this loop and its
        // table are gone. The name is both the key of the screen and the form's object name.
        RegisterScreenClass(name, [name, kind](QWidget *parent) -> QWidget * {
            return new TI_JournalRptDlgForm(kind, name, parent);
        });
    }
}
