/*
 * Builds three report dialogs, for sales analysis, purchase analysis and under-cost sales, on top
 * of the shared report dialog base. Each constructor lays out the criteria controls, binds a
 * dataset pipeline to its report and loads a generated layout; filling the lookups and the period
 * comes later, in FormShow or FormCreate. A click on the execute button reads the controls, has
 * the dialog's data object fill a dataset, stops with a message when that is empty, and otherwise
 * writes the header texts into the layout before Output. Label, cross-tab and field names are
 * plain strings that tie layout, header text and hooks together, so a rename has to be made in
 * each place.
 */
#include "reports/inventory/ui/I_SalesAnalysisReports.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/WaitWindow.h"
#include "reports/inventory/IvListReportEvents.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/WinUtils.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/ReportHelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using K = TIvLayoutColumn;

QComboBox *combo(QWidget *parent, const QString &name, bool enabled = true) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEnabled(enabled);
    return c;
}

// Refills a combo from the start of the dataset to its end, with the text column as caption and
// the key column as item data. The cursor of the passed dataset is left at its end, so a caller
// that needs a certain row must locate it afterwards.
void fill(QComboBox *box, DataSet &rows, const QString &key, const QString &text, bool blank = false) {
    box->clear();
    if (blank)
        box->addItem(QString(), QVariant());
    for (rows.First(); !rows.Eof(); rows.Next())
        box->addItem(rows.FieldByName(text).AsString(), rows.FieldByName(key).Value());
    // Qt selects the first item added to an empty combo. Going back to -1 makes "nothing chosen"
    // visible to the currentIndex() >= 0 checks made before a report runs.
    box->setCurrentIndex(-1);
}

QDateEdit *dateEdit(QWidget *parent, const QString &name) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QtShortDateFormat());
    return d;
}

// The period row under the pages.
QWidget *periodRow(QWidget *parent, QDateEdit *&from, QDateEdit *&to) {
    // Hands the two new date edits back through the reference parameters. They are children of the
    // row widget and live as long as it does, so the caller only has to place the row in a layout.
    auto *row = new QWidget(parent);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    from = dateEdit(row, QStringLiteral("cxDtfrom"));
    to = dateEdit(row, QStringLiteral("cxDtTo"));
    l->addWidget(new QLabel(QStringLiteral("From"), row));
    l->addWidget(from);
    l->addWidget(new QLabel(QStringLiteral("To"), row));
    l->addWidget(to);
    l->addStretch();
    return row;
}

// A read-only category path with an ellipsis, enabled while its "All Category" box is unchecked.
QLineEdit *categoryEdit(QWidget *parent, const QString &name, QCheckBox *&all, QGridLayout *g, int row,
                        const std::function<void(QLineEdit *)> &pick) {
    // The check box goes back to the caller through the reference, while the edit is the return
    // value. Only the name "cxBtnEdtCat" maps to "cxchkCat"; another name gets a suffix, so
    // "cxBtnEdtCatCust" gives "cxBtnEdtCatCustChk".
    all = new QCheckBox(QStringLiteral("All Category"), parent);
    all->setObjectName(name == QLatin1String("cxBtnEdtCat") ? QStringLiteral("cxchkCat")
                                                            : name + QStringLiteral("Chk"));
    // Checked before the toggled handler is connected, so the handler does not run for this first
    // state. That is why the edit and the ellipsis are disabled by hand below.
    all->setChecked(true);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setEnabled(false);
    auto *dots = new QToolButton(parent);
    dots->setText(QStringLiteral("..."));
    dots->setEnabled(false);
    g->addWidget(all, row, 0);
    g->addWidget(edit, row, 1);
    g->addWidget(dots, row, 2);
    // Each toggle clears the path, in both directions: ticking "All Category" drops the earlier
    // choice, and unticking it starts from an empty text that the dialogs' checks can recognise as
    // nothing picked.
    QObject::connect(all, &QCheckBox::toggled, edit, [edit, dots](bool on) {
        edit->clear();
        edit->setEnabled(!on);
        dots->setEnabled(!on);
    });
    // The pick function is captured by copy because the parameter is only a reference to the
    // caller's object, while the click comes long after this function has returned.
    QObject::connect(dots, &QToolButton::clicked, edit, [edit, pick] { RunHandler([&] { pick(edit); }); });
    return edit;
}

// Hooks the named cross tabs so that month numbers in their caption row are replaced by caption
// text. Only caption cells of row 1 to the right of column 0 are touched, and only if the text is
// a whole number: "3" or "03" both go to IvCrossTabCaption as "3", while a text such as "Total"
// fails toInt and stays as it is. The names must be those given to the cross tabs in the layout.
void monthCaptions(Report &report, const QStringList &crossTabs) {
    for (const QString &name : crossTabs)
        report.onComponent(name).crossTabCell = [](ReportComponent &, CrossTabCell &cell) {
            if (cell.caption && cell.row == 1 && cell.column > 0) {
                bool ok = false;
                const int m = cell.text.toInt(&ok);
                if (ok)
                    cell.text = IvCrossTabCaption(TIvCrossTab::ProdCaption, QString::number(m));
            }
        };
}

// Common frame of the landscape cross-tab reports; the heading doubles as the document name. Each
// label in labels can later be filled by SetReportText under the same name, so a report with a
// second header line has to pass its own list, as the product and customer report does.
TIvListLayout crossLayout(const char *name, const char *pipeline, const char *heading,
                          QList<TIvLayoutCrossTab> tabs,
                          QStringList labels = {QStringLiteral("LblHCaptPO1")}) {
    TIvListLayout l;
    l.name = QLatin1String(name);
    l.pipeline = QLatin1String(pipeline);
    l.documentName = QString::fromUtf8(heading);
    l.heading = QString::fromUtf8(heading);
    l.headerLabels = labels;
    l.crossTabs = tabs;
    l.landscape = true;
    return l;
}

// Start of the period offered first: the date held by the accounts module, or today when that
// module does not exist. end() works the same way for the closing date.
QDate start() {
    return dmAccounts ? dmAccounts->AC_TrStDate().date() : QDate::currentDate();
}
QDate end() {
    return dmAccounts ? dmAccounts->AC_TrEnDate().date() : QDate::currentDate();
}

}  // namespace

// One key per dialog class, not per instance, so it outlives a closed dialog and starts out
// unassigned. The category text in an edit is only its display; the queries get this key, and only
// while the "All Category" box that applies is unticked.
QVariant TI_SalesAnlzRptDlgForm::CategoryKey;
QVariant TI_PchAnlzRptDlgForm::CategoryKey;

// ---- sales analysis

TI_SalesAnlzRptDlgForm::TI_SalesAnlzRptDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent),
      plSalesAnlz(QStringLiteral("cdsSalesAnlzRpt"), data.SalesAnlz.cds),
      plProdCust(QStringLiteral("cdsSalesAnlzProdCust"), data.SalesAnlzProdCust.cds),
      plSalesSummary(QStringLiteral("cdsSalesRptAnlz"), data.SalesRptAnlz.cds) {
    setObjectName(QStringLiteral("TI_SalesAnlzRptDlgForm"));
    setWindowTitle(QStringLiteral("Sales Analysis"));
    cxextlkpGen->hide();
    cxbtnExecute->setText(QStringLiteral("Generate"));
    auto *top = new QWidget(this);
    auto *tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    // The position of a caption here is the id that cxbtnExecuteClick, allCategories and the party
    // filter below switch on, and it also has to match the order in which the pages are added.
    // Inserting a selection in the middle means changing all of these. The doubled ampersand is
    // how Qt shows a single one instead of marking a shortcut key.
    cxRgSelection = RadioGroup(top, tl, QStringLiteral("cxRgSelection"),
                               {QStringLiteral("Code wise"), QStringLiteral("Category wise"),
                                QStringLiteral("Category && Customer wise"), QStringLiteral("Salesman wise"),
                                QStringLiteral("Product && Customer wise"), QStringLiteral("Sales Summary")},
                               Qt::Horizontal);
    // The cast is unchecked: it relies on the base dialog's layout being a box layout. This row
    // takes index 0 and pushes the base's own widgets down by one, which the index used for the
    // bottom row counts on.
    static_cast<QBoxLayout *>(layout())->insertWidget(0, top);

    auto pick = [this](QLineEdit *e) { categoryPick(e); };
    QGridLayout *g = nullptr;
    cxpgRpts->setTabText(0, QStringLiteral("Product"));
    g = GenLayout;
    auto *pl = new QVBoxLayout;
    cxrgProduct = RadioGroup(cxtbsGen, pl, QStringLiteral("cxrgProduct"),
                             {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
    g->addLayout(pl, 0, 0, 1, 4);
    cxExtLkpCBpcodeF = combo(cxtbsGen, QStringLiteral("cxExtLkpCBpcodeF"), false);
    cxExtLkpCBpcodeT = combo(cxtbsGen, QStringLiteral("cxExtLkpCBpcodeT"), false);
    g->addWidget(new QLabel(QStringLiteral("From"), cxtbsGen), 1, 0);
    g->addWidget(cxExtLkpCBpcodeF, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("To"), cxtbsGen), 1, 2);
    g->addWidget(cxExtLkpCBpcodeT, 1, 3);
    // A change of choice emits this signal twice, for the button going off and for the one going
    // on; only the second is used. The combos keep their selection when disabled, so code reading
    // them must test for "Range" first, as GenerateSalAnlz does.
    connect(cxrgProduct, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) {
            cxExtLkpCBpcodeF->setEnabled(id == 1);
            cxExtLkpCBpcodeT->setEnabled(id == 1);
        }
    });
    QWidget *p = AddPage(QStringLiteral("tsCategory"), QStringLiteral("Category"), &g);
    cxBtnEdtCat = categoryEdit(p, QStringLiteral("cxBtnEdtCat"), cxchkCat, g, 0, pick);
    p = AddPage(QStringLiteral("tsCatCust"), QStringLiteral("Category - Customer"), &g);
    cxBtnEdtCatCust = categoryEdit(p, QStringLiteral("cxBtnEdtCatCust"), cxchkCatCust, g, 0, pick);
    cxchkCust = new QCheckBox(QStringLiteral("All Customers"), p);
    cxchkCust->setObjectName(QStringLiteral("cxchkCust"));
    cxchkCust->setChecked(true);
    cxExtLkpCbCust = combo(p, QStringLiteral("cxExtLkpCbCust"), false);
    // Both directions reset the choice, so unticking "All Customers" leaves no customer selected
    // and the check before the category and customer report asks for one.
    connect(cxchkCust, &QCheckBox::toggled, this, [this](bool on) {
        cxExtLkpCbCust->setCurrentIndex(-1);
        cxExtLkpCbCust->setEnabled(!on);
    });
    g->addWidget(cxchkCust, 1, 0);
    g->addWidget(cxExtLkpCbCust, 1, 1);
    p = AddPage(QStringLiteral("tsSalesman"), QStringLiteral("Salesman"), &g);
    cxBtnEdtCatSman = categoryEdit(p, QStringLiteral("cxBtnEdtCatSman"), cxchkCatSman, g, 0, pick);
    cxLkpCbSman = combo(p, QStringLiteral("cxLkpCbSman"));
    g->addWidget(new QLabel(QStringLiteral("Salesman"), p), 1, 0);
    g->addWidget(cxLkpCbSman, 1, 1);
    p = AddPage(QStringLiteral("tsProdCust"), QStringLiteral("Product - Customer"), &g);
    cxExtLkpCbProductcust = combo(p, QStringLiteral("cxExtLkpCbProductcust"));
    cxExtLkpCbPcust = combo(p, QStringLiteral("cxExtLkpCbPcust"));
    g->addWidget(new QLabel(QStringLiteral("Product"), p), 0, 0);
    g->addWidget(cxExtLkpCbProductcust, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Customer"), p), 1, 0);
    g->addWidget(cxExtLkpCbPcust, 1, 1);
    auto *sl = new QVBoxLayout;
    cxrgShowSales = RadioGroup(p, sl, QStringLiteral("cxrgShowSales"),
                               {QStringLiteral("Quantity"), QStringLiteral("Amount")}, Qt::Horizontal,
                               QStringLiteral("Show Sales"));
    g->addLayout(sl, 2, 0, 1, 2);
    AddPage(QStringLiteral("tsGeneral"), QStringLiteral("General"), &g);
    // Called once the pages have all been added, in the same order as the radio captions: the
    // base's page 0, then category, category and customer, salesman, product and customer, and
    // general.
    BindPageSelection(cxRgSelection);
    // Ids 2 and 4 are the two pages with a customer combo. They ask for the party type 'R', the
    // same type that FormShow lets into those combos.
    connect(cxRgSelection, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on && (id == 2 || id == 4))
            RunHandler([this] { FilterPartyLookup(QLatin1Char('R')); });
    });

    auto *bottom = new QWidget(this);
    auto *bl = new QVBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(periodRow(bottom, cxDtfrom, cxDtTo));
    // GenerateSalAnlz casts the chosen id straight to TSalesAnlzCriteria::Kind, so the order of
    // these captions must stay in step with that enum.
    cxrgPtype = RadioGroup(bottom, bl, QStringLiteral("cxrgPtype"),
                           {QStringLiteral("Invoice"), QStringLiteral("Cash Memo"),
                            QStringLiteral("Point of Sale"), QStringLiteral("All")},
                           Qt::Horizontal, QStringLiteral("Type"), 3);
    // Index 2 counts the selection row already inserted at 0, which puts this row after the first
    // widget of the base dialog.
    static_cast<QBoxLayout *>(layout())->insertWidget(2, bottom);
    cxPB = new QProgressBar(this);
    cxPB->setObjectName(QStringLiteral("cxPB"));
    cxPB->hide();
    SB->addWidget(cxPB, 1);

    SalesAnlzRpt.bindPipeline(&plSalesAnlz);
    // Two cross tabs read the same pipeline, both with products down and months across: one sums
    // up quantities with up to three decimals, the other amounts with two.
    LoadGeneratedLayout(
        SalesAnlzRpt,
        crossLayout("SalesAnlzRpt", "cdsSalesAnlzRpt", "SALES ANALYSIS",
                    {{QStringLiteral("ppProdCrossTab"), QStringLiteral("PRODSTOCK"),
                      QStringLiteral("MONTHKEY"), QStringLiteral("QUANTITY"), QStringLiteral("#,0.###")},
                     {QStringLiteral("ppProdCrossTabAmt"), QStringLiteral("PRODSTOCK"),
                      QStringLiteral("MONTHKEY"), QStringLiteral("AMOUNT"), QStringLiteral("#,0.00")}}));
    // These names repeat the ones given in the layout just loaded; a cross tab left out here would
    // show bare month numbers.
    monthCaptions(SalesAnlzRpt, {QStringLiteral("ppProdCrossTab"), QStringLiteral("ppProdCrossTabAmt")});
    SalesAnlzProdCustRpt.bindPipeline(&plProdCust);
    // A single cross tab serves both quantity and amount. It starts out on QUANTITY, and
    // GenerateProdCustAnlz sets its value field and format again before each output.
    LoadGeneratedLayout(
        SalesAnlzProdCustRpt,
        crossLayout("SalesAnlzProdCustRpt", "cdsSalesAnlzProdCust", "SALES ANALYSIS",
                    {{QStringLiteral("ppCrosstbSaleQty"), QStringLiteral("AC_NAME"),
                      QStringLiteral("MONTHKEY"), QStringLiteral("QUANTITY"), QStringLiteral("#,0.###")}},
                    {QStringLiteral("LblHCaptPO1"), QStringLiteral("lblProdDescPcust")}));
    monthCaptions(SalesAnlzProdCustRpt, {QStringLiteral("ppCrosstbSaleQty")});
    // The summary is a plain column list grouped by CATEGORY, not a cross tab, so its layout is
    // put together here instead of in crossLayout.
    TIvListLayout summary;
    summary.name = QStringLiteral("SalesReportAnlzRpt");
    summary.pipeline = QStringLiteral("cdsSalesRptAnlz");
    summary.documentName = summary.heading = QStringLiteral("SALES SUMMARY");
    summary.headerLabels = {QStringLiteral("lblCaptSReport")};
    summary.groups = {{QStringLiteral("CATEGORY"), {QStringLiteral("CATEGORY")}}};
    summary.columns = {{QStringLiteral("Code"), QStringLiteral("PRODCODE"), 30},
                       {QStringLiteral("Description"), QStringLiteral("PRODDESC"), 70},
                       {QStringLiteral("Qty"), QStringLiteral("QTY"), 20, K::Number},
                       {QStringLiteral("Cash"), QStringLiteral("CASH"), 25, K::Money},
                       {QStringLiteral("Credit"), QStringLiteral("CREDIT"), 25, K::Money},
                       {QStringLiteral("Total"), QStringLiteral("TAMOUNT"), 26, K::Money}};
    summary.amountTag = true;
    SalesReportAnlzRpt.bindPipeline(&plSalesSummary);
    LoadGeneratedLayout(SalesReportAnlzRpt, summary);
}

TI_SalesAnlzRptDlgForm::~TI_SalesAnlzRptDlgForm() = default;

// Sets the period and the first page again and refills the combos from freshly reopened lookups.
// Either module may be null, in which case its combos are simply not filled. The product list
// stays open afterwards, because GenerateProdCustAnlz looks up the chosen product in it; FormClose
// closes it.
void TI_SalesAnlzRptDlgForm::FormShow() {
    cxDtfrom->setDate(start());
    cxDtTo->setDate(end());
    cxpgRpts->setCurrentIndex(0);
    if (I_LkpDataModule) {
        ReopenDataSet(I_LkpDataModule->cdsProductL);
        // The range combos use the code as both text and data, since the query takes the code
        // texts. The combo of the product and customer page shows the description instead and
        // carries PRODKEY as its data.
        for (QComboBox *c : {cxExtLkpCBpcodeF, cxExtLkpCBpcodeT})
            fill(c, I_LkpDataModule->cdsProductL, QStringLiteral("PRODCODE1"), QStringLiteral("PRODCODE1"));
        fill(cxExtLkpCbProductcust, I_LkpDataModule->cdsProductL, QStringLiteral("PRODKEY"),
             QStringLiteral("PRODDESC"));
        DataSet &parties = I_LkpDataModule->cdsPartyL;
        ReopenDataSet(parties);
        // Written out instead of calling fill() because only parties whose SUBGROUP_TYPE is "R"
        // may enter the customer combos. The data is AC_CODE, which the reports pass on as the
        // customer.
        for (QComboBox *c : {cxExtLkpCbCust, cxExtLkpCbPcust}) {
            c->clear();
            for (parties.First(); !parties.Eof(); parties.Next())
                if (parties.FieldByName(QStringLiteral("SUBGROUP_TYPE")).AsString() == QLatin1String("R"))
                    c->addItem(parties.FieldByName(QStringLiteral("AC_NAME")).AsString(),
                               parties.FieldByName(QStringLiteral("AC_CODE")).Value());
            c->setCurrentIndex(-1);
        }
    }
    if (dmAccounts) {
        ReopenDataSet(dmAccounts->cdsSalesmanL);
        fill(cxLkpCbSman, dmAccounts->cdsSalesmanL, QStringLiteral("SALESMAN_CODE"),
             QStringLiteral("SALESMAN_NAME"));
    }
}

// Closes the result datasets and the product lookup before handing over to the base. Lookups are
// reopened by the next FormShow, so nothing may read the product list between the two.
void TI_SalesAnlzRptDlgForm::FormClose() {
    data.Close();
    if (I_LkpDataModule)
        CloseDataSet(I_LkpDataModule->cdsProductL);
    TI_BaseRptDlgForm::FormClose();
}

// The three category pages share one CategoryKey, so a pick on one page changes the category of
// the others too. Copying the text to the other enabled edits keeps them showing the key in force;
// edits under a ticked "All Category" are disabled and stay empty. If PickCategory returns false,
// key and texts are left alone.
void TI_SalesAnlzRptDlgForm::categoryPick(QLineEdit *edit) {
    QVariant key;
    if (PickCategory(edit, key)) {
        CategoryKey = key;
        for (QLineEdit *e : {cxBtnEdtCat, cxBtnEdtCatCust, cxBtnEdtCatSman})
            if (e != edit && e->isEnabled())
                e->setText(edit->text());
    }
}

// Tells whether the current page leaves the category open, reading the box of that page only.
// Pages 0, 4 and 5 have no such box and count as all categories, so a key picked earlier on
// another page does not narrow their report.
bool TI_SalesAnlzRptDlgForm::allCategories() const {
    switch (cxRgSelection->checkedId()) {
        case 1:
            return cxchkCat->isChecked();
        case 2:
            return cxchkCatCust->isChecked();
        case 3:
            return cxchkCatSman->isChecked();
        default:
            return true;
    }
}

// Checks the criteria of the chosen page and starts its report. The codes "P", "C", "SC" and "CC"
// select the grouping in the data object and also decide which controls GenerateSalAnlz reads, so
// a new code has to be handled there as well.
void TI_SalesAnlzRptDlgForm::cxbtnExecuteClick() {
    switch (cxRgSelection->checkedId()) {
        case 0:
            // With "Range" one chosen code is enough to go on; the message comes only if both
            // combos are at -1.
            Require(cxrgProduct->checkedId() == 0 || cxExtLkpCBpcodeF->currentIndex() >= 0 ||
                        cxExtLkpCBpcodeT->currentIndex() >= 0,
                    QStringLiteral("Select Product and Continue."));
            GenerateSalAnlz(QStringLiteral("P"));
            break;
        case 1:
            GenerateSalAnlz(QStringLiteral("C"));
            break;
        case 3:
            Require(cxLkpCbSman->currentIndex() >= 0, QStringLiteral("Select salesman and continue."));
            Require(cxchkCatSman->isChecked() || !cxBtnEdtCatSman->text().isEmpty(),
                    QStringLiteral("select any category and continue."));
            GenerateSalAnlz(QStringLiteral("SC"));
            break;
        case 2:
            Require(cxchkCust->isChecked() || cxExtLkpCbCust->currentIndex() >= 0,
                    QStringLiteral("Select Customer and Continue."));
            Require(cxchkCatCust->isChecked() || !cxBtnEdtCatCust->text().isEmpty(),
                    QStringLiteral("Select Category and Continue."));
            GenerateSalAnlz(QStringLiteral("CC"));
            break;
        case 4:
            GenerateProdCustAnlz();
            break;
        default:
            GenerateSalesReport();
            break;
    }
}

// Collects the criteria for the four cross-tab selections and returns false when there was nothing
// to print. Fields that the code does not call for stay at their defaults: a salesman left
// selected on another page, for example, has no effect on a "P" report.
bool TI_SalesAnlzRptDlgForm::GenerateSalAnlz(const QString &code) {
    WaitCursor wait;
    TSalesAnlzCriteria c;
    c.code = code;
    c.from = cxDtfrom->date();
    c.to = cxDtTo->date();
    // checkedId() is -1 when no button is checked; the lower bound turns that into 0, the first
    // kind.
    c.kind = TSalesAnlzCriteria::Kind(std::max(0, cxrgPtype->checkedId()));
    if (code == QLatin1String("P") && cxrgProduct->checkedId() == 1) {
        c.fromCode = cxExtLkpCBpcodeF->currentText();
        c.toCode = cxExtLkpCBpcodeT->currentText();
    }
    if (!allCategories())
        c.catKey = CategoryKey;
    if (code == QLatin1String("SC"))
        c.salesman = cxLkpCbSman->currentData().toString();
    if (code == QLatin1String("CC") && !cxchkCust->isChecked())
        c.customer = cxExtLkpCbCust->currentData().toString();
    QString header = SalesAnlzHeader(c.from, c.to, QtShortDateFormat());
    if (code == QLatin1String("SC"))
        header += QStringLiteral(" Salesman: ") + cxLkpCbSman->currentText();
    // The codes are named in the header only if both are chosen. With A10 and A20 the text "
    // From Code: A10 To Code: A20" is appended; with just A10 the header shows the period alone.
    if (code == QLatin1String("P") && !c.fromCode.isEmpty() && !c.toCode.isEmpty())
        header += QStringLiteral("    From Code: ") + c.fromCode + QStringLiteral(" To Code: ") + c.toCode;
    DataSet &ds = data.GenerateSalAnlz(c);
    SetReportText(QStringLiteral("LblHCaptPO1"), header, &SalesAnlzRpt);
    // Set before the test for an empty result, so lastReport names this layout even when no
    // records were found.
    lastReport = &SalesAnlzRpt;
    if (ds.IsEmpty()) {
        ShowNoRecordsFound();
        return false;
    }
    Output(SalesAnlzRpt);
    return true;
}

// Needs a product, while the customer is optional: with none chosen currentData() is an unassigned
// value and its text is empty. Apart from these two only the period goes to the query; "Show
// Sales" affects just the layout.
void TI_SalesAnlzRptDlgForm::GenerateProdCustAnlz() {
    Require(cxExtLkpCbProductcust->currentIndex() >= 0, QStringLiteral("Select any product and coninue."));
    DataSet &ds = data.GenerateProdCustAnlz(cxExtLkpCbProductcust->currentData(),
                                            cxExtLkpCbPcust->currentData().toString(), cxDtfrom->date(),
                                            cxDtTo->date());
    lastReport = &SalesAnlzProdCustRpt;
    if (ds.IsEmpty()) {
        ShowNoRecordsFound();
        return;
    }
    // Field and format are both set on each run, because the report object keeps its state between
    // clicks: after an "Amount" run a "Quantity" run must switch back from AMOUNT and two
    // decimals.
    const bool amount = cxrgShowSales->checkedId() == 1;
    for (ReportComponent *c : SalesAnlzProdCustRpt.findByName(QStringLiteral("ppCrosstbSaleQty"))) {
        c->valueField = amount ? QStringLiteral("AMOUNT") : QStringLiteral("QUANTITY");
        c->displayFormat = amount ? QStringLiteral("#,0.00") : QStringLiteral("#,0.###");
    }
    // Starts as the description shown in the combo and becomes "code - description" if the product
    // is found, for example "A10 - Bolt". Locate moves the cursor of the shared product lookup.
    QString product = cxExtLkpCbProductcust->currentText();
    if (I_LkpDataModule &&
        I_LkpDataModule->cdsProductL.Locate(QStringLiteral("PRODKEY"), cxExtLkpCbProductcust->currentData()))
        product = I_LkpDataModule->cdsProductL.FieldByName(QStringLiteral("PRODCODE1")).AsString() +
                  QStringLiteral(" - ") +
                  I_LkpDataModule->cdsProductL.FieldByName(QStringLiteral("PRODDESC")).AsString();
    SetReportText(QStringLiteral("lblProdDescPcust"), product, &SalesAnlzProdCustRpt);
    SetReportText(QStringLiteral("LblHCaptPO1"),
                  SalesAnlzHeader(cxDtfrom->date(), cxDtTo->date(), QtShortDateFormat()),
                  &SalesAnlzProdCustRpt);
    Output(SalesAnlzProdCustRpt);
}

// Takes nothing but the period from the dialog; the page for this selection has no controls of its
// own. Returns false when no records were found.
bool TI_SalesAnlzRptDlgForm::GenerateSalesReport() {
    DataSet &ds = data.GenerateSalesReport(cxDtfrom->date(), cxDtTo->date());
    lastReport = &SalesReportAnlzRpt;
    if (ds.IsEmpty()) {
        ShowNoRecordsFound();
        return false;
    }
    SetReportText(QStringLiteral("lblCaptSReport"),
                  SalesAnlzHeader(cxDtfrom->date(), cxDtTo->date(), QtShortDateFormat()),
                  &SalesReportAnlzRpt);
    // Has to come before Output, as it works on the layout that is about to be shown. Without the
    // accounts module the currency passed is empty.
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &SalesReportAnlzRpt);
    Output(SalesReportAnlzRpt, QStringLiteral("SALES SUMMARY"));
    return true;
}

// ---- purchase analysis

TI_PchAnlzRptDlgForm::TI_PchAnlzRptDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plPchAnlz(QStringLiteral("cdsPchAnlzRpt"), data.PchAnlz.cds) {
    setObjectName(QStringLiteral("TI_PchAnlzRptDlgForm"));
    setWindowTitle(QStringLiteral("Purchase Analysis"));
    cxextlkpGen->hide();
    cxpgRpts->setTabText(0, QStringLiteral("General"));
    QGridLayout *g = GenLayout;
    // Only one category edit exists here, so a successful pick just stores the key and there is no
    // text to copy to other edits. The key is separate from the one of the sales dialog.
    cxBtnEdtCat = categoryEdit(cxtbsGen, QStringLiteral("cxBtnEdtCat"), cxchkCat, g, 0, [this](QLineEdit *e) {
        QVariant key;
        if (PickCategory(e, key))
            CategoryKey = key;
    });
    auto *pl = new QVBoxLayout;
    cxrgProduct = RadioGroup(cxtbsGen, pl, QStringLiteral("cxrgProduct"),
                             {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
    g->addLayout(pl, 1, 0, 1, 3);
    cxExtLkpCBpcodeF = combo(cxtbsGen, QStringLiteral("cxExtLkpCBpcodeF"), false);
    cxExtLkpCBpcodeT = combo(cxtbsGen, QStringLiteral("cxExtLkpCBpcodeT"), false);
    g->addWidget(cxExtLkpCBpcodeF, 2, 0);
    g->addWidget(cxExtLkpCBpcodeT, 2, 1);
    connect(cxrgProduct, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on) {
            cxExtLkpCBpcodeF->setEnabled(id == 1);
            cxExtLkpCBpcodeT->setEnabled(id == 1);
        }
    });
    // Index 1 is the same place as index 2 in the sales dialog, which has first inserted a
    // selection row above.
    static_cast<QBoxLayout *>(layout())->insertWidget(1, periodRow(this, cxDtfrom, cxDtTo));
    PchAnlzRpt.bindPipeline(&plPchAnlz);
    LoadGeneratedLayout(
        PchAnlzRpt,
        crossLayout("PchAnlzRpt", "cdsPchAnlzRpt", "PURCHASE ANALYSIS",
                    {{QStringLiteral("ppCrossTab1"), QStringLiteral("PRODDESC"), QStringLiteral("MONTHKEY"),
                      QStringLiteral("QUANTITY"), QStringLiteral("#,0.###")},
                     {QStringLiteral("ppCrossTab1Amt"), QStringLiteral("PRODDESC"),
                      QStringLiteral("MONTHKEY"), QStringLiteral("AMOUNT"), QStringLiteral("#,0.00")}}));
    monthCaptions(PchAnlzRpt, {QStringLiteral("ppCrossTab1"), QStringLiteral("ppCrossTab1Amt")});
}

TI_PchAnlzRptDlgForm::~TI_PchAnlzRptDlgForm() = default;

// The base's own FormCreate runs first, then the period and the two code combos are set, so the
// values given here are the ones that stand. The product lookup is needed only for this filling.
void TI_PchAnlzRptDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    cxDtfrom->setDate(start());
    cxDtTo->setDate(end());
    if (I_LkpDataModule) {
        ReopenDataSet(I_LkpDataModule->cdsProductL);
        for (QComboBox *c : {cxExtLkpCBpcodeF, cxExtLkpCBpcodeT})
            fill(c, I_LkpDataModule->cdsProductL, QStringLiteral("PRODCODE1"), QStringLiteral("PRODCODE1"));
    }
}

void TI_PchAnlzRptDlgForm::cxbtnExecuteClick() {
    GenaratePchAnlz();
}

// Category and code range can be combined here, unlike in the sales dialog, where the selection
// page decides between them. "All" gives empty code texts and a ticked "All Category" an
// unassigned key, which is how each criterion is left out.
void TI_PchAnlzRptDlgForm::GenaratePchAnlz() {
    const bool range = cxrgProduct->checkedId() == 1;
    const QString first = range ? cxExtLkpCBpcodeF->currentText() : QString();
    const QString last = range ? cxExtLkpCBpcodeT->currentText() : QString();
    QString header = SalesAnlzHeader(cxDtfrom->date(), cxDtTo->date(), QtShortDateFormat());
    if (range)
        header += QStringLiteral("    From Code: ") + first + QStringLiteral(" To Code: ") + last;
    DataSet &ds = data.GenaratePchAnlz(cxDtfrom->date(), cxDtTo->date(),
                                       cxchkCat->isChecked() ? QVariant() : CategoryKey, first, last);
    SetReportText(QStringLiteral("LblHCaptPO1"), header, &PchAnlzRpt);
    if (ds.IsEmpty()) {
        ShowNoRecordsFound();
        return;
    }
    Output(PchAnlzRpt);
}

// ---- under-cost sales

TI_UnderCostRptDlgForm::TI_UnderCostRptDlgForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent), plUndrCost(QStringLiteral("cdsUndrCostRpt"), data.UndrCost.cds) {
    setObjectName(QStringLiteral("TI_UnderCostRptDlgForm"));
    setWindowTitle(QStringLiteral("Under Cost Product Sales"));
    cxextlkpGen->hide();
    cxpgRpts->setTabText(0, QStringLiteral("Period"));
    GenLayout->addWidget(periodRow(cxtbsGen, cxDtfrom, cxDtTo), 0, 0);
    TIvListLayout l;
    l.name = QStringLiteral("UnderCostSalesReport");
    l.pipeline = QStringLiteral("cdsUndrCostRpt");
    l.documentName = l.heading = QStringLiteral("UNDER COST PRODUCT SALES");
    l.headerLabels = {QStringLiteral("LblCaptUndrCost")};
    l.groups = {{QStringLiteral("CATDESC"), {QStringLiteral("CATDESC")}}};
    l.columns = {{QStringLiteral("Code"), QStringLiteral("PRODCODE1"), 30},
                 {QStringLiteral("Description"), QStringLiteral("PRODDESC"), 70},
                 {QStringLiteral("Vch No"), QStringLiteral("VCHNO"), 30},
                 {QStringLiteral("Sales Price"), QStringLiteral("PRICE"), 32, K::Money},
                 {QStringLiteral("Cost Price"), QStringLiteral("COST"), 32, K::Money}};
    l.amountTag = true;
    UnderCostSalesReport.bindPipeline(&plUndrCost);
    LoadGeneratedLayout(UnderCostSalesReport, l);
}

TI_UnderCostRptDlgForm::~TI_UnderCostRptDlgForm() = default;

void TI_UnderCostRptDlgForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    SetDefaultPeriod(cxDtfrom, cxDtTo);
}

// The closing date goes first and the opening date second, the reverse of the other reports. Both
// are QDate, so the compiler would accept them swapped.
void TI_UnderCostRptDlgForm::cxbtnExecuteClick() {
    GenerateUnderCostSales(cxDtTo->date(), cxDtfrom->date());
}

void TI_UnderCostRptDlgForm::GenerateUnderCostSales(const QDate &to, const QDate &from) {
    DataSet &ds = data.GenerateUnderCostSales(to, from);
    if (ds.IsEmpty()) {
        ShowNoRecordsFound();
        return;
    }
    // The period goes into the label listed in headerLabels by the constructor; the two names must
    // agree.
    SetReportText(QStringLiteral("LblCaptUndrCost"),
                  QStringLiteral("From ") + from.toString(QtShortDateFormat()) + QStringLiteral(" To ") +
                      to.toString(QtShortDateFormat()),
                  &UnderCostSalesReport);
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &UnderCostSalesReport);
    // Applied after the data is known to exist and before Output, so the cost column is dealt with
    // on each run. The name is the field of the "Cost Price" column, and a further cost column in
    // the layout would have to be added to this list.
    HideCostsWithoutRight(UnderCostSalesReport, {QStringLiteral("COST")});
    Output(UnderCostSalesReport);
}

// Makes the three dialogs known to the screen registry. Each is registered under its class name,
// which is also the object name its constructor sets.
void RegisterInventoryAnalysisReportScreens() {
    RegisterScreen<TI_SalesAnlzRptDlgForm>(QStringLiteral("TI_SalesAnlzRptDlgForm"));  // 366
    RegisterScreen<TI_PchAnlzRptDlgForm>(QStringLiteral("TI_PchAnlzRptDlgForm"));      // 377
    RegisterScreen<TI_UnderCostRptDlgForm>(QStringLiteral("TI_UnderCostRptDlgForm"));  // 378
}
