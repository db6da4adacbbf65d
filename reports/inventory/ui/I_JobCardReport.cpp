/*
 * Lets the user choose a period and a customer and prints the job cards found for them. The
 * constructor lays out the page and loads the layout on plJobCard, FormCreate fills the customer
 * list, and Execute fetches the rows, copies them into that in-memory pipeline and outputs the
 * report. The pipeline ties these steps together: its field names are fixed at construction, and
 * each row is added by position.
 */
#include "reports/inventory/ui/I_JobCardReport.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvCounter.h"
#include "inventory/core/IvSalesDocs.h"
#include "reports/inventory/ui/I_InvReportLayouts.h"
#include "shell/ReportDelivery.h"
#include "shell/core/Errors.h"
#include "shell/core/ReportHelpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QDateEdit *dateEdit(QWidget *parent, const char *name) {
    auto *e = new QDateEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}

}  // namespace

// The 17 field names are in the same order as the values that cxbtnExecuteClick passes to addRow:
// JOBNO is first there as r.jobNo, profitperc last as the percentage. A field added or moved here
// has to be added or moved there too, or the values land in the wrong columns.
TI_JobCardReportForm::TI_JobCardReportForm(QWidget *parent)
    : TI_BaseRptDlgForm(parent),
      plJobCard(QStringLiteral("plJobCard"),
                {QStringLiteral("JOBNO"), QStringLiteral("JOBDATE"), QStringLiteral("SONO"),
                 QStringLiteral("SODATE"), QStringLiteral("OURREFNO"), QStringLiteral("SOAMOUNT"),
                 QStringLiteral("CUSTOMER"), QStringLiteral("MATERIAL_COST"), QStringLiteral("LABOUR_COST"),
                 QStringLiteral("OTHER_COST"), QStringLiteral("DIRECT_COST"), QStringLiteral("OVERHEAD_COST"),
                 QStringLiteral("REMARKS"), QStringLiteral("INVNO"), QStringLiteral("total_cost"),
                 QStringLiteral("profit"), QStringLiteral("profitperc")}) {
    setObjectName(QStringLiteral("TI_JobCardReportForm"));
    setWindowTitle(QStringLiteral("Job Card Report"));
    cxpgRpts->setTabText(cxpgRpts->indexOf(cxtbsGen), QStringLiteral("Job Cards"));
    cxbtnExecute->setText(QStringLiteral("&Execute"));
    auto *fromLabel = new QLabel(QStringLiteral("&From"), cxtbsGen);
    auto *toLabel = new QLabel(QStringLiteral("&To"), cxtbsGen);
    auto *customerLabel = new QLabel(QStringLiteral("C&ustomer"), cxtbsGen);
    cxdeFrom = dateEdit(cxtbsGen, "cxdeFrom");
    cxdeTo = dateEdit(cxtbsGen, "cxdeTo");
    // The general page's lookup is the customer list.
    cxLkpCustomer = cxextlkpGen;
    // The base form has already placed this box in the grid, so it is taken out before being added
    // again in row 1 over three columns.
    GenLayout->removeWidget(cxLkpCustomer);
    fromLabel->setBuddy(cxdeFrom);
    toLabel->setBuddy(cxdeTo);
    customerLabel->setBuddy(cxLkpCustomer);
    GenLayout->addWidget(fromLabel, 0, 0);
    GenLayout->addWidget(cxdeFrom, 0, 1);
    GenLayout->addWidget(toLabel, 0, 2);
    GenLayout->addWidget(cxdeTo, 0, 3);
    GenLayout->addWidget(customerLabel, 1, 0);
    GenLayout->addWidget(cxLkpCustomer, 1, 1, 1, 3);
    GenLayout->setRowStretch(2, 1);
    setTabOrder(cxdeFrom, cxdeTo);
    setTabOrder(cxdeTo, cxLkpCustomer);
    setTabOrder(cxLkpCustomer, cxbtnExecute);
    rptJobCard.bindPipeline(&plJobCard);
    LoadInventoryLayout(rptJobCard, QStringLiteral("rptJobCard"));
}

TI_JobCardReportForm::~TI_JobCardReportForm() = default;

void TI_JobCardReportForm::FormCreate() {
    TI_BaseRptDlgForm::FormCreate();
    SetDefaultPeriod(cxdeFrom, cxdeTo);
    // The party filter is set before the loop below walks cdsPartyL, so that the box is filled
    // from the filtered list.
    FilterPartyLookup(QLatin1Char('R'));
    DataSet &parties = I_LkpDataModule->cdsPartyL;
    cxLkpCustomer->clear();
    // The first item carries its own text as data, so Execute passes that text in place of an
    // account code when no single customer is chosen.
    cxLkpCustomer->addItem(kAllCustomers, kAllCustomers);
    for (parties.First(); !parties.Eof(); parties.Next())
        cxLkpCustomer->addItem(parties.FieldByName(QStringLiteral("AC_NAME")).AsString(),
                               parties.FieldByName(QStringLiteral("AC_CODE")).AsString());
    cxLkpCustomer->setCurrentIndex(0);
    cxdeFrom->setFocus();
}

// HideCostsWithoutRight finds a caption by lbl plus the field's name: lblProfit follows from
// profit, but lblMaterial does not follow from MATERIAL_COST, so such captions are listed by name.
void TI_JobCardReportForm::cxbtnExecuteClick() {
    if (!I_DataModule)
        throw MolvoError(QStringLiteral("The inventory data module has not been created."));
    const QList<TIvJobCardReportRow> rows = I_DataModule->SalesDocs().JobCardReport(
        cxdeFrom->date(), cxdeTo->date(), cxLkpCustomer->currentData().toString());
    if (rows.isEmpty()) {
        ShowNoRecordsFound();
        return;
    }
    // The pipeline outlives a run; without this the rows of the last run would print again.
    plJobCard.clear();
    for (const TIvJobCardReportRow &r : rows) {
        // A missing percentage, like an invalid order date, goes in as an empty QVariant, so that
        // the field counts as having no value and not as 0.
        const std::optional<qint64> perc = r.profitPercent();
        plJobCard.addRow({r.jobNo, r.jobDate, r.soNo, r.soDate.isValid() ? QVariant(r.soDate) : QVariant(),
                          r.ourRefNo, r.soAmount, r.customer, r.material, r.labour, r.other, r.direct,
                          r.overhead, r.remarks, r.invoiceNo, r.totalCost(), r.profit(),
                          perc ? QVariant(*perc) : QVariant()});
    }
    SetReportText(QStringLiteral("lblPeriod"), cxdeFrom->text() + QStringLiteral(" - ") + cxdeTo->text(),
                  &rptJobCard);
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &rptJobCard);
    // Without the cost right the jobs and their orders, no costs or profit.
    HideCostsWithoutRight(
        rptJobCard,
        {QStringLiteral("MATERIAL_COST"), QStringLiteral("LABOUR_COST"), QStringLiteral("OTHER_COST"),
         QStringLiteral("DIRECT_COST"), QStringLiteral("OVERHEAD_COST"), QStringLiteral("total_cost"),
         QStringLiteral("profit"), QStringLiteral("profitperc")},
        {QStringLiteral("lblMaterial"), QStringLiteral("lblLabour"), QStringLiteral("lblOther"),
         QStringLiteral("lblDirect"), QStringLiteral("lblOverhead"), QStringLiteral("lblTotalCost"),
         QStringLiteral("lblProfitPerc")});
    Output(rptJobCard);
}
