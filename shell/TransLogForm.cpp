/*
 * Shows the transaction log for a range of log dates in a read-only grid with search, header
 * filters and printing. The constructor builds the widgets, binds grid, navigator and record label
 * to one data source and ends in FormCreate, which picks the dates and runs btnGenerateClick for
 * the first time; the Generate button runs the same method later. A failure of that first run is
 * told in a message and leaves the screen open. Closing the window closes the dataset.
 */
#include "shell/TransLogForm.h"

#include "platform/data/ExceptionText.h"
#include "platform/data/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/Session.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/dxPrintPreview.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The chain only holds the query; nothing is read until FormCreate runs as the last step, when the
// widgets it writes to exist.
TTransLogForm::TTransLogForm(QWidget *parent)
    : TScreenBase(parent),
      TransLog(QStringLiteral("TransLog"), TransLogQuery(), UpdateMode::WhereKeyOnly, DataChain::On::Direct) {
    setObjectName(QStringLiteral("TTransLogForm"));
    setWindowTitle(QStringLiteral("Transaction Log"));
    fdqTransLog.SetReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    dtFrom = new QDateEdit(this);
    dtTo = new QDateEdit(this);
    for (QDateEdit *d : {dtFrom, dtTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QtShortDateFormat());
    }
    btnGenerate = new QPushButton(QStringLiteral("Generate"), this);
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    cxDBNavigator1 = new DBNavigator(this);
    cxDBNavigator1->priorButton()->hide();
    cxDBNavigator1->nextButton()->hide();
    cxDBNavigator1->setDataSource(&TransLog.ds);
    lblRecord = new QLabel(this);
    bar->addWidget(new QLabel(QStringLiteral("Voucher Date:   From"), this));
    bar->addWidget(dtFrom);
    bar->addWidget(new QLabel(QStringLiteral("To"), this));
    bar->addWidget(dtTo);
    bar->addWidget(btnGenerate);
    bar->addStretch(1);
    bar->addWidget(cxDBNavigator1);
    bar->addWidget(lblRecord);
    bar->addWidget(btnPrint);
    bar->addWidget(btnClose);
    layout->addLayout(bar);
    cxgrdTransLog = new DataGrid(this);
    cxgrdTransLog->setObjectName(QStringLiteral("cxgrdTransLog"));
    layout->addWidget(cxgrdTransLog, 1);
    struct Column {
        const char *field;
        const char *caption;
    };
    const Column columns[] = {{"SLKEY", ""},
                              {"TRAN_DATE", "Log Date"},
                              {"MODULENAME", "Module"},
                              {"TRAN_TYPE", "Type"},
                              {"TRAN_NAME_AC", "Transaction Description"},
                              {"TRAN_ABBREV", "Vch Type"},
                              {"VOUCHER_NO", "Vch. No"},
                              {"VOUCHER_DATE", "Vch Date"},
                              {"PREV_VOUCHER_DATE", "Prev. Date"},
                              {"AC_CODE", "Ac Code"},
                              {"AC_NAME", "Ac Name"},
                              {"PREV_AC_NAME", "Prev Ac Name"},
                              {"NET_AMOUNT", "Amount"},
                              {"PREV_NET_AMOUNT", "Prev Amount"},
                              {"USERID", "User Id"},
                              {"REMARKS", "Remarks"}};
    for (const Column &c : columns) {
        GridColumn &column = cxgrdTransLog->addColumn(QLatin1String(c.field), QLatin1String(c.caption));
        column.readOnly = true;
    }
    // SLKEY stays in the grid as its key field and is only hidden.
    cxgrdTransLog->columnByField(QStringLiteral("SLKEY"))->visible = false;
    cxgrdTransLog->columnByField(QStringLiteral("TRAN_DATE"))->footerSummary = SummaryKind::Count;
    cxgrdTransLog->columnsChanged();
    cxgrdTransLog->setKeyFieldName(QStringLiteral("SLKEY"));
    cxgrdTransLog->setFindPanelVisible(true);
    cxgrdTransLog->setHeaderFiltersEnabled(true);
    cxgrdTransLog->setFooterVisible(true);
    cxgrdTransLog->setDataSource(&TransLog.ds);

    connect(btnGenerate, &QPushButton::clicked, this, &TTransLogForm::btnGenerateClick);
    connect(btnPrint, &QPushButton::clicked, this, &TTransLogForm::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &TTransLogForm::btnCloseClick);
    // Gives a position text such as "3 of 120"; a closed or empty dataset clears it, so no count
    // of an earlier range is left standing.
    TransLog.ds.OnDataChange = [this](DataSource &, Field *) {
        lblRecord->setText(
            fdqTransLog.Active() && !fdqTransLog.IsEmpty()
                ? QStringLiteral("%1 of %2").arg(fdqTransLog.RecNo()).arg(fdqTransLog.RecordCount())
                : QString());
    };
    FormCreate();
}

// TransLog is a member and goes before the base class deletes the child widgets, so grid and
// navigator must let go of its data source here.
TTransLogForm::~TTransLogForm() {
    cxgrdTransLog->setDataSource(nullptr);
    cxDBNavigator1->setDataSource(nullptr);
}

void TTransLogForm::FormCreate() {
    const QDate today = QDate::currentDate();
    QDate start, end;
    // Takes the current month, except when a transaction period is known and ended before today.
    // With a period up to 31/03/2024, a start on 31/03/2024 still gives 01/03 to 31/03, and one on
    // 01/04/2024 gives the whole period.
    if (!TransactionPeriod(start, end) || today <= end) {
        start = QDate(today.year(), today.month(), 1);
        end = QDate(today.year(), today.month(), today.daysInMonth());
    }
    dtFrom->setDate(start);
    dtTo->setDate(end);
    // Fields exist only once the query ran: open first, then the amount format of the base currency.
    try {
        btnGenerateClick();
    } catch (const std::exception &e) {
        MessageDlg(exceptionText(e), mtError, mbOK);
    }
}

void TTransLogForm::btnGenerateClick() {
    // The dataset is closed while the parameters change and opened afterwards, so the grid shows
    // rows of the new dates. The amount columns are looked up with FindField, so one missing from
    // the result is passed over.
    fdqTransLog.Close();
    TransLog.sds.SetParam(QStringLiteral("fromdate"), QDateTime(dtFrom->date(), QTime(0, 0)));
    TransLog.sds.SetParam(QStringLiteral("todate"), dtTo->date());
    fdqTransLog.Open();
    for (const char *name : {"NET_AMOUNT", "PREV_NET_AMOUNT"})
        if (Field *f = fdqTransLog.FindField(QLatin1String(name)))
            f->SetDisplayFormat(GetDecimalFormat(CompanyDefaultDecimals));
    // Sorting is set anew on each run: a column order the user clicked gives way to newest log
    // date first.
    cxgrdTransLog->setSortColumn(QStringLiteral("TRAN_DATE"), Qt::DescendingOrder);
    cxgrdTransLog->fitColumns();
}

void TTransLogForm::btnPrintClick() {
    PreviewGrid(cxgrdTransLog, QStringLiteral("Transaction Log") + QStringLiteral(" Preview"),
                QStringLiteral("Transaction Log"), false, false);
}

// close() leads to closeEvent and so to FormClose, the same way as closing the window by its
// frame.
void TTransLogForm::btnCloseClick() {
    close();
}

void TTransLogForm::FormClose() {
    fdqTransLog.Close();
}

void TTransLogForm::closeEvent(QCloseEvent *event) {
    FormClose();
    QWidget::closeEvent(event);
}
