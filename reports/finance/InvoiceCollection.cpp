#include "reports/finance/InvoiceCollection.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/db/Database.h"
#include "platform/sys/Questions.h"
#include "shell/ReportHelpers.h"
#include "shell/ReportOutput.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/SessionState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// What receipts (code 3) or credit notes (11) applied against the invoice, the receipts within a span of
// days after the invoice date; only for invoices dated in the range.
QString applied(int code, const QString &days) {
    return QStringLiteral(
               "COALESCE((SELECT SUM(B.APPL_AMOUNT) FROM BILLALLO B JOIN TRANHEAD R ON R.TRAN_CODE = "
               "B.TRAN_CODE "
               "AND R.TRAN_NO = B.TRAN_NO WHERE B.ALLOC_TRAN_CODE = T.TRAN_CODE AND B.ALLOC_TRAN_NO = "
               "T.TRAN_NO "
               "AND R.TRAN_STATUS = 'A' AND R.TRAN_CODE = %1 AND CAST(T.VOUCHER_DATE AS DATE) BETWEEN "
               ":FROMDATE "
               "AND :TODATE%2), 0)")
        .arg(code)
        .arg(days.isEmpty() ? QString() : QStringLiteral(" AND ") + days);
}

QString daysAfter(const QString &condition) {
    return QStringLiteral(
               "DATEDIFF(DAY FROM CAST(T.VOUCHER_DATE AS DATE) TO CAST(R.VOUCHER_DATE AS DATE)) ") +
           condition;
}

QString statement(bool oneSalesman) {
    return QStringLiteral(
               "SELECT T.VOUCHER_DATE, T.VOUCHER_NO, T.AC_CODE, A.AC_NAME, T.SALESMAN_CODE, S.SALESMAN_NAME, "
               "(COALESCE(T.AMOUNT, 0) - COALESCE(T.DISC_AMOUNT, 0)) INVAMOUNT, %1 RETAMOUNT, %2 RV30, %3 "
               "RV60, "
               "%4 RV90, %5 RV120, %6 RVABOVE FROM TRANHEAD T JOIN ACMASTER A ON A.AC_CODE = T.AC_CODE "
               "JOIN ACLEVEL3 G ON G.L3_CODE = A.PARENT_CODE LEFT JOIN SALESMAN S ON S.SALESMAN_CODE = "
               "T.SALESMAN_CODE WHERE T.TRAN_STATUS = 'A' AND T.TRAN_CODE IN (0, 1) AND T.DR_CR = 'D' AND "
               "G.SUBGROUP_TYPE = 'R' AND CAST(T.VOUCHER_DATE AS DATE) <= :TODATE%7 "
               "ORDER BY T.SALESMAN_CODE, T.VOUCHER_DATE, T.VOUCHER_NO")
        .arg(applied(11, {}), applied(3, daysAfter(QStringLiteral("<= :L1"))),
             applied(3, daysAfter(QStringLiteral("> :L1 AND ")) + daysAfter(QStringLiteral("<= :L2"))),
             applied(3, daysAfter(QStringLiteral("> :L2 AND ")) + daysAfter(QStringLiteral("<= :L3"))),
             applied(3, daysAfter(QStringLiteral("> :L3 AND ")) + daysAfter(QStringLiteral("<= :L4"))),
             applied(3, daysAfter(QStringLiteral("> :L4"))),
             oneSalesman ? QStringLiteral(" AND T.SALESMAN_CODE = :SALESMAN") : QString());
}

FieldDef def(const char *name, FieldType type, int size = 0) {
    FieldDef d;
    d.name = QLatin1String(name);
    d.type = type;
    d.size = size;
    return d;
}

const char *const kColumns[] = {"RV30", "RV60", "RV90", "RV120", "RVABOVE"};

}  // namespace

TInvoiceCollectionData::TInvoiceCollectionData()
    : InvColl(QStringLiteral("InvColl"), QString()),
      InvCollPipeline(QStringLiteral("InvCollPipeline"), cdsInvColl) {
    cdsInvColl.FieldDefs() << def("VOUCHER_DATE", FieldType::DateTime)
                           << def("VOUCHER_NO", FieldType::Integer) << def("AC_CODE", FieldType::String, 8)
                           << def("AC_NAME", FieldType::String, 45)
                           << def("SALESMAN_CODE", FieldType::String, 3)
                           << def("SALESMAN_NAME", FieldType::String, 30)
                           << def("INVAMOUNT", FieldType::Float) << def("RETAMOUNT", FieldType::Float);
    for (const char *c : kColumns) cdsInvColl.FieldDefs() << def(c, FieldType::Float);
    cdsInvColl.FieldDefs() << def("balamount", FieldType::Currency) << def("RVTotal", FieldType::Currency);
    rptInvColl.bindPipeline(&InvCollPipeline);
    QFile f(QStringLiteral(":/finance/layouts/rptInvColl.rtm"));
    if (f.open(QIODevice::ReadOnly))
        rptInvColl.loadFromData(f.readAll(), QStringLiteral("rptInvColl"));
}

std::array<int, 4> TInvoiceCollectionData::LimitsFrom(int first) {
    return {first, 2 * first, 3 * first, 4 * first};
}

bool TInvoiceCollectionData::Open(const TInvoiceCollectionOptions &o) {
    DataSet &rows = cdsInvColl;
    rows.Close();
    rows.CreateDataSet();
    DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
    DbStatement st(tr, statement(!o.salesman.isEmpty()));
    st.setParam(QStringLiteral("FROMDATE"), o.from);
    st.setParam(QStringLiteral("TODATE"), o.to);
    for (int i = 0; i < 4; ++i) st.setParam(QStringLiteral("L%1").arg(i + 1), o.limits[size_t(i)]);
    if (!o.salesman.isEmpty())
        st.setParam(QStringLiteral("SALESMAN"), o.salesman);
    st.execute();
    while (st.next()) {
        double collected[5];
        double total = 0;
        for (int i = 0; i < 5; ++i) total += collected[i] = st.value(8 + i).toDouble();
        if (o.hideWithoutReceipts && total == 0)
            continue;
        const double returned = st.value(7).toDouble();
        double invoice = st.value(6).toDouble();
        if (returned > 0)
            invoice -= returned;
        rows.Append();
        rows.FieldByName(QStringLiteral("VOUCHER_DATE")).SetValue(st.value(0));
        rows.FieldByName(QStringLiteral("VOUCHER_NO")).SetValue(st.value(1));
        for (int i = 2; i < 6; ++i)
            rows.FieldByName(QString::fromLatin1(i == 2   ? "AC_CODE"
                                                 : i == 3 ? "AC_NAME"
                                                 : i == 4 ? "SALESMAN_CODE"
                                                          : "SALESMAN_NAME"))
                .SetAsString(st.value(i).toString());
        rows.FieldByName(QStringLiteral("INVAMOUNT")).SetAsFloat(invoice);
        rows.FieldByName(QStringLiteral("RETAMOUNT")).SetAsFloat(returned);
        for (int i = 0; i < 5; ++i) rows.FieldByName(QLatin1String(kColumns[i])).SetAsFloat(collected[i]);
        rows.FieldByName(QStringLiteral("balamount")).SetAsCurrency(Currency::fromDouble(invoice - total));
        rows.FieldByName(QStringLiteral("RVTotal")).SetAsCurrency(Currency::fromDouble(total));
        rows.Post();
    }
    rows.First();
    for (int i = 0; i < 5; ++i)
        SetReportText(QStringLiteral("lblAg%1").arg(i + 1),
                      QString::number(o.limits[size_t(qMin(i, 3))]) + QStringLiteral(" days"), &rptInvColl);
    FormatReportAmounts(dmAccounts ? dmAccounts->AC_BaseCurrency() : QString(), &rptInvColl);
    return !rows.IsEmpty();
}

void TInvoiceCollectionData::Print(const TInvoiceCollectionOptions &o) {
    if (!Open(o)) {
        ShowNoRecordsFound();
        return;
    }
    OutputReport(&rptInvColl, QStringLiteral("Invoice Collection"), false);
}

// ---- dialog
// ---------------------------------------------------------------------------------------------------

TInvoiceCollectionForm::TInvoiceCollectionForm(QWidget *parent)
    : QWidget(parent),
      Periods(QStringLiteral("Periods"),
              QStringLiteral(
                  "select fin_yr_code,period,cast(start_date as date) start_date,cast(end_date as date) "
                  "end_date,closed from PERIODS where fin_yr_code=:fin_yr_code order by period")) {
    setObjectName(QStringLiteral("InvoiceCollectionForm"));
    setWindowTitle(QStringLiteral("Invoice Collection"));
    cdsPeriods.SetReadOnly(true);
    auto *main = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    main->addLayout(form);
    cxLkpPeriod = new QComboBox(this);
    cxLkpPeriod->setObjectName(QStringLiteral("cxLkpPeriod"));
    cxCbUpto = new QCheckBox(QStringLiteral("Upto"), this);
    cxCbUpto->setObjectName(QStringLiteral("cxCbUpto"));
    cxCbUpto->setChecked(true);
    auto *period = new QHBoxLayout;
    period->addWidget(cxLkpPeriod, 1);
    period->addWidget(cxCbUpto);
    form->addRow(QStringLiteral("Period"), period);
    cxFromDate = new QDateEdit(this);
    cxFromDate->setObjectName(QStringLiteral("cxFromDate"));
    cxToDate = new QDateEdit(this);
    cxToDate->setObjectName(QStringLiteral("cxToDate"));
    for (QDateEdit *d : {cxFromDate, cxToDate}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QtShortDateFormat());
    }
    form->addRow(QStringLiteral("From"), cxFromDate);
    form->addRow(QStringLiteral("To"), cxToDate);
    cbSalesman = new QCheckBox(QStringLiteral("Salesman"), this);
    cbSalesman->setObjectName(QStringLiteral("cbSalesman"));
    cxLkpCbSman = new QComboBox(this);
    cxLkpCbSman->setObjectName(QStringLiteral("cxLkpCbSman"));
    cxLkpCbSman->setEnabled(false);
    form->addRow(cbSalesman, cxLkpCbSman);
    cbHideNoReceipts = new QCheckBox(QStringLiteral("Hide invoice with no receipts"), this);
    cbHideNoReceipts->setObjectName(QStringLiteral("cbHideNoReceipts"));
    cbHideNoReceipts->setChecked(true);
    form->addRow(QString(), cbHideNoReceipts);

    auto *group = new QGroupBox(QStringLiteral("Collected in"), this);
    auto *ages = new QHBoxLayout(group);
    const char *captions[] = {"0 -", "31 -", "61 -", "91 -", "Above"};
    const int defaults[] = {30, 60, 90, 120, 120};
    for (int i = 0; i < 5; ++i) {
        lblAg[i] = new QLabel(QLatin1String(captions[i]), group);
        edtAg[i] = new QLineEdit(QString::number(defaults[i]), group);
        edtAg[i]->setObjectName(QStringLiteral("edtAg%1").arg(i + 1));
        edtAg[i]->setValidator(new QIntValidator(0, 9999, edtAg[i]));
        edtAg[i]->setMaximumWidth(50);
        ages->addWidget(lblAg[i]);
        ages->addWidget(edtAg[i]);
        ages->addWidget(new QLabel(QStringLiteral("days"), group));
    }
    edtAg[4]->setReadOnly(true);
    main->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    main->addLayout(buttons);
    main->addStretch();

    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this, [this] { RangeChanged(); });
    connect(cxCbUpto, &QCheckBox::clicked, this, [this] { RangeChanged(); });
    connect(cbSalesman, &QCheckBox::toggled, this, [this](bool on) {
        cxLkpCbSman->setEnabled(on);
        if (!on)
            cxLkpCbSman->setCurrentIndex(-1);
    });
    for (int i = 0; i < 4; ++i)
        connect(edtAg[i], &QLineEdit::textChanged, this, [this, i] { LimitChanged(i); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnPrintClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
}

TInvoiceCollectionForm::~TInvoiceCollectionForm() = default;

void TInvoiceCollectionForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TInvoiceCollectionForm::FormShow() {
    TdmAccounts &dm = *dmAccounts;
    cdsPeriods.Close();
    Periods.sds.SetParam(QStringLiteral("fin_yr_code"), CurrentFinYrCode);
    cdsPeriods.Open();
    const QDate yearStart = dm.AC_TrStDate().date(), yearEnd = dm.AC_TrEnDate().date();
    const QDate monthStart(WorkingDate.year(), WorkingDate.month(), 1);
    int chosen = -1;
    {
        QSignalBlocker quiet(cxLkpPeriod);
        cxLkpPeriod->clear();
        int i = 0;
        for (cdsPeriods.First(); !cdsPeriods.Eof(); cdsPeriods.Next(), ++i) {
            const QDate start = cdsPeriods.FieldByName(QStringLiteral("START_DATE")).AsDate();
            cxLkpPeriod->addItem(
                QLocale::c().toString(start, QStringLiteral("MMMM yyyy")),
                QVariantList{start, cdsPeriods.FieldByName(QStringLiteral("END_DATE")).AsDate()});
            if (start == monthStart)
                chosen = i;
        }
        if (chosen < 0 && cxLkpPeriod->count() > 0)
            chosen = monthStart >= yearStart ? cxLkpPeriod->count() - 1 : 0;
        cxLkpPeriod->setCurrentIndex(chosen);
    }
    cxFromDate->setDate(yearStart);
    cxToDate->setDate(qBound(yearStart, WorkingDate, yearEnd));
    if (!dm.cdsSalesmanL.Active())
        dm.cdsSalesmanL.Open();
    cxLkpCbSman->clear();
    DataSet &s = dm.cdsSalesmanL;
    for (s.First(); !s.Eof(); s.Next())
        cxLkpCbSman->addItem(s.FieldByName(QStringLiteral("SALESMAN_NAME")).AsString(),
                             s.FieldByName(QStringLiteral("SALESMAN_CODE")).AsString());
    cxLkpCbSman->setCurrentIndex(-1);
}

void TInvoiceCollectionForm::RangeChanged() {
    const QVariantList range = cxLkpPeriod->currentData().toList();
    if (range.size() != 2)
        return;
    cxFromDate->setDate(cxCbUpto->isChecked() && dmAccounts ? dmAccounts->AC_TrStDate().date()
                                                            : range[0].toDate());
    cxToDate->setDate(range[1].toDate());
}

void TInvoiceCollectionForm::LimitChanged(int index) {
    // Each limit moves the next one by the first; the next field's change carries the step on.
    const int first = edtAg[0]->text().toInt();
    const int own = edtAg[index]->text().toInt();
    if (index < 3) {
        lblAg[index + 1]->setText(QString::number(own + 1) + QStringLiteral(" -"));
        edtAg[index + 1]->setText(QString::number(index == 0 ? 2 * first : own + first));
    } else {
        edtAg[4]->setText(edtAg[3]->text());
    }
}

TInvoiceCollectionOptions TInvoiceCollectionForm::Options() const {
    TInvoiceCollectionOptions o;
    o.from = cxFromDate->date();
    o.to = cxToDate->date();
    if (cbSalesman->isChecked())
        o.salesman = cxLkpCbSman->currentData().toString();
    o.hideWithoutReceipts = cbHideNoReceipts->isChecked();
    for (int i = 0; i < 4; ++i) o.limits[size_t(i)] = edtAg[i]->text().toInt();
    return o;
}

void TInvoiceCollectionForm::btnPrintClick() {
    btnPrint->setEnabled(false);
    struct Enable {
        QPushButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{btnPrint};
    BusyScope busy;
    Data.Print(Options());
}
