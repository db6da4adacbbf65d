/*
 * Writes rows to the transaction log through the procedure UPDATETRANSLOG and shows them again in
 * a read-only screen. Both write functions build their own remark and hand the rest to writeRow,
 * which works inside the caller's transaction and answers true or false; after a false,
 * LastTransLogError gives the database's message. The screen picks its dates when it is built,
 * runs the query through btnGenerateClick and binds grid, navigator and record label to one data
 * source. The table of negative system codes feeds both the query and SystemLogEntryName, so one
 * entry changes both.
 */
#include "TransLog.h"

#include "GlobalVars.h"
#include "platform/data/Field.h"
#include "platform/sys/Workstation.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/NumberFormats.h"
#include "shell/Session.h"
#include "shell/dxPrintPreview.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

const QString TransLogFailedMessage = QStringLiteral("Transaction log updation failed.");

namespace {

// Kept per thread, so it must be asked on the thread that wrote. A successful write clears it, so
// a failure on one thread is neither overwritten nor cleared by another.
thread_local QString lastError;

// A parameter added here needs its setParam line in writeRow. Binding there goes by name, but the
// order in this list must match the procedure's own.
const QString ExecUpdateTransLog = QStringLiteral(
    "EXECUTE PROCEDURE UPDATETRANSLOG(:NPKGCODE, :NTRAN_CODE, :NTRAN_NO, :NTRAN_TYPE, :NVOUCHER_NO, "
    ":NVOUCHER_DATE, :NPREV_VOUCHER_DATE, :NHAC_CODE, :NPREV_HAC_CODE, :NITEM_TOTAL, :NPREV_ITEM_TOTAL, "
    ":NNET_AMOUNT, :NPREV_NET_AMOUNT, :NUSERID, :NREMARKS)");

// In a web remoting session the remark carries the IP address in place of the computer name.
QString workstation() {
    return WebRemoting::isActive() ? SysWorkstation::localIpAddress() : SysWorkstation::computerName();
}

// Date-time 0 of the stored form (30/12/1899) and anything before it mean "no previous value".
QVariant previousDate(const QDateTime &d) {
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    // The limit itself is excluded: 31/12/1899 is stored, while 30/12/1899 00:00 or an invalid
    // value becomes null.
    return d.isValid() && d > zero ? QVariant(d) : QVariant();
}

// Runs the procedure once on the caller's transaction. It neither commits nor rolls back, so the
// log row stands or falls with whatever else that transaction holds. A DbError becomes a false
// result with its text in lastError; any other exception passes through to the caller.
bool writeRow(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo, const QString &tranType,
              const QDateTime &voucherDate, const QDateTime &prevVoucherDate, const QString &account,
              const QString &prevAccount, double itemTotal, double prevItemTotal, double netAmount,
              double prevNetAmount, const QString &remarks) {
    try {
        DbStatement st(tr, ExecUpdateTransLog);
        // The module and the user come from the session's globals, not from the caller, so both
        // must be set before a row is logged.
        st.setParam(QStringLiteral("NPKGCODE"), CurrentPkgCode);
        st.setParam(QStringLiteral("NTRAN_CODE"), tranCode);
        st.setParam(QStringLiteral("NTRAN_NO"), tranNo);
        st.setParam(QStringLiteral("NTRAN_TYPE"), tranType);
        st.setParam(QStringLiteral("NVOUCHER_NO"), voucherNo);
        // An invalid voucher date is stored as null; unlike the previous date, a valid one from
        // 1899 or earlier is passed on unchanged.
        st.setParam(QStringLiteral("NVOUCHER_DATE"),
                    voucherDate.isValid() ? QVariant(voucherDate) : QVariant());
        st.setParam(QStringLiteral("NPREV_VOUCHER_DATE"), previousDate(prevVoucherDate));
        st.setParam(QStringLiteral("NHAC_CODE"), account);
        st.setParam(QStringLiteral("NPREV_HAC_CODE"), prevAccount);
        st.setParam(QStringLiteral("NITEM_TOTAL"), itemTotal);
        st.setParam(QStringLiteral("NPREV_ITEM_TOTAL"), prevItemTotal);
        st.setParam(QStringLiteral("NNET_AMOUNT"), netAmount);
        st.setParam(QStringLiteral("NPREV_NET_AMOUNT"), prevNetAmount);
        st.setParam(QStringLiteral("NUSERID"), CurrentUserID);
        // The cut to 50 characters counts the prefix the callers put in front: with "PC01: "
        // taking 6, the remark itself keeps 44.
        st.setParam(QStringLiteral("NREMARKS"), remarks.left(50));
        st.execute();
        st.close();
        lastError.clear();
        return true;
    } catch (const DbError &e) {
        lastError = e.message();
        return false;
    }
}

}  // namespace

// The remark starts with the workstation, so that the cut in writeRow shortens the end of the
// caller's text and not the origin of the change.
bool UpdateTransLog(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo,
                    const QString &tranType, const QDateTime &voucherDate, const QDateTime &prevVoucherDate,
                    const QString &account, const QString &prevAccount, double itemTotal,
                    double prevItemTotal, double netAmount, double prevNetAmount, const QString &remarks) {
    return writeRow(tr, tranCode, tranNo, voucherNo, tranType, voucherDate, prevVoucherDate, account,
                    prevAccount, itemTotal, prevItemTotal, netAmount, prevNetAmount,
                    workstation() + QStringLiteral(": ") + remarks);
}

// Here the remark is made of the module and the computer name, and the caller gives no text of its
// own. The fixed parts take 14 characters, which leaves 36 for both names: a module name of 30
// characters lets only the first 6 of the computer name through.
bool UpdateTransLogWithModule(DbTransaction &tr, qint32 tranCode, qint32 tranNo, qint32 voucherNo,
                              const QString &moduleName, const QDateTime &voucherDate,
                              const QDateTime &prevVoucherDate, const QString &account,
                              const QString &prevAccount, double itemTotal, double prevItemTotal,
                              double netAmount, double prevNetAmount, const QString &tranType) {
    const QString pc = SysWorkstation::computerName();
    return writeRow(tr, tranCode, tranNo, voucherNo, tranType, voucherDate, prevVoucherDate, account,
                    prevAccount, itemTotal, prevItemTotal, netAmount, prevNetAmount,
                    QStringLiteral("Module: ") + moduleName + QStringLiteral("  PC: ") + pc);
}

QString LastTransLogError() {
    return lastError;
}

namespace {

struct SystemEntry {
    int code;
    const char *name;
};
// Each name goes into the SQL text between single quotes as it stands, so it must not contain a
// quote itself. Codes must not repeat, since the lookup and the CASE both take the first match.
constexpr SystemEntry kSystemEntries[] = {
    {-10, "Bank Reconciliation"},
    {-9, "Job Card"},
    {-8, "User Manager"},
    {-7, "Product Master"},
    {-6, "Report Modification"},
    {-5, "Database Restore"},
    {-4, "System Query Update"},
    {-3, "Inventory Balance Updation"},
    {-2, "Account Balance Updation"},
    {-1, "Login-Logout"},
};

// The date range is closed at both ends on the date part of the log time; the half-open form keeps the
// index on TRAN_DATE usable.
QString transLogQuery() {
    // Collects one WHEN branch per system code, for example: when -1 then 'Login-Logout'. The
    // trailing space keeps the next branch or the ELSE apart.
    QString names;
    for (const SystemEntry &e : kSystemEntries)
        names += QStringLiteral("when %1 then '%2' ").arg(e.code).arg(QLatin1String(e.name));
    // The joins are outer joins, so an entry whose module, transaction kind or account is not
    // found still appears, with those columns null. A code outside the system table takes its name
    // from TRANCTRL. The upper bound adds one day to todate: with 31/03 it is before 01/04 00:00,
    // so the whole last day counts.
    return QStringLiteral(
               "select a.SLKEY, a.TRAN_DATE, b.MODULENAME, a.TRAN_TYPE, "
               "case a.TRAN_CODE ") +
           names +
           QStringLiteral(
               "else c.TRAN_NAME_AC end as TRAN_NAME_AC, c.TRAN_ABBREV, a.VOUCHER_NO, "
               "cast(a.VOUCHER_DATE as date) as VOUCHER_DATE, cast(a.PREV_VOUCHER_DATE as date) as "
               "PREV_VOUCHER_DATE, "
               "a.HAC_CODE as AC_CODE, d.AC_NAME, e.AC_NAME as PREV_AC_NAME, a.NET_AMOUNT, "
               "a.PREV_NET_AMOUNT, "
               "a.USERID, a.REMARKS "
               "from TRANSLOG a "
               "left join TARVEN b on b.PROGCODE = a.PKGCODE "
               "left join TRANCTRL c on c.TRAN_CODE = a.TRAN_CODE "
               "left join ACMASTER d on d.AC_CODE = a.HAC_CODE "
               "left join ACMASTER e on e.AC_CODE = a.PREV_HAC_CODE "
               "where a.TRAN_DATE >= :fromdate and a.TRAN_DATE < dateadd(1 day to cast(:todate as date)) "
               "order by a.SLKEY desc");
}

}  // namespace

// Gives the query's names to callers that hold only the code: -2 gives Account Balance Updation,
// and a code outside the table, such as 5, an empty string.
QString SystemLogEntryName(int tranCode) {
    for (const SystemEntry &e : kSystemEntries)
        if (e.code == tranCode)
            return QLatin1String(e.name);
    return {};
}

TTransLogForm::TTransLogForm(QWidget *parent)
    : QWidget(parent),
      TransLog(QStringLiteral("TransLog"), transLogQuery(), UpdateMode::WhereKeyOnly, DataChain::On::Direct) {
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
                              {"TRAN_ABBREV", ""},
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
    TransLog.ds.OnDataChange = [this](DataSource &, Field *) {
        lblRecord->setText(
            fdqTransLog.Active() && !fdqTransLog.IsEmpty()
                ? QStringLiteral("%1 of %2").arg(fdqTransLog.RecNo()).arg(fdqTransLog.RecordCount())
                : QString());
    };
    FormCreate();
}

// The data chain is a member and is gone before the base class deletes the child widgets, so grid
// and navigator must let go of its data source first.
TTransLogForm::~TTransLogForm() {
    cxgrdTransLog->setDataSource(nullptr);
    cxDBNavigator1->setDataSource(nullptr);
}

void TTransLogForm::FormCreate() {
    const QDate today = QDate::currentDate();
    QDate start, end;
    // The current month is the default; the transaction period replaces it only when it has
    // already ended. With a period ending 31/12/2023, 15/06/2023 gives 01/06 to 30/06/2023, while
    // 10/01/2024 gives the whole period.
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
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

void TTransLogForm::btnGenerateClick() {
    fdqTransLog.Close();
    // fromdate is midnight of the first day, while todate goes in as a plain date because the
    // query itself adds the day after it.
    TransLog.sds.SetParam(QStringLiteral("fromdate"), QDateTime(dtFrom->date(), QTime(0, 0)));
    TransLog.sds.SetParam(QStringLiteral("todate"), dtTo->date());
    fdqTransLog.Open();
    for (const char *name : {"NET_AMOUNT", "PREV_NET_AMOUNT"})
        if (Field *f = fdqTransLog.FindField(QLatin1String(name)))
            f->SetDisplayFormat(GetDecimalFormat(CompanyDefaultDecimals));
    cxgrdTransLog->setSortColumn(QStringLiteral("TRAN_DATE"), Qt::DescendingOrder);
    cxgrdTransLog->fitColumns();
}

void TTransLogForm::btnPrintClick() {
    PreviewGrid(cxgrdTransLog, QStringLiteral("Transaction Log") + QStringLiteral(" Preview"),
                QStringLiteral("Transaction Log"), false, false);
}

// close() raises closeEvent, which runs FormClose, so the button and the window frame end the same
// way.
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
