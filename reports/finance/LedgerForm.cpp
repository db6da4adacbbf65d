/*
 * Shows a ledger screen on plain Qt widgets and prints the portrait ledger of the ticked accounts.
 * The constructor builds the controls and then calls FormShow, which loads periods, account groups
 * and accounts through the connection in ctx_. accounts_ keeps the full list; a click in the tree
 * filters it into the table without a new read, and Refresh loads it again. Ticks live only in the
 * table's cells, so each refill by showAccounts clears them.
 */
#include "reports/finance/LedgerForm.h"

#include "platform/ui/MessageDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTreeWidget>

const QString LedgerToDateMessage =
    QStringLiteral("Invalid Date!  Please select the date within active financial year");

TLedgerForm::TLedgerForm(const FinRptContext &ctx, const QString &groupId, QWidget *parent)
    : QWidget(parent), ctx_(ctx), groupId_(groupId) {
    setWindowTitle(QStringLiteral("Ledger"));
    buildControls();
    FormShow();
}

TLedgerForm::~TLedgerForm() = default;

void TLedgerForm::buildControls() {
    auto *grid = new QGridLayout(this);
    cxDBTreeAcGroup = new QTreeWidget(this);
    cxDBTreeAcGroup->setHeaderHidden(true);
    grid->addWidget(cxDBTreeAcGroup, 0, 0, 8, 1);
    cxgrdLedgerAcDBTableView = new QTableWidget(this);
    cxgrdLedgerAcDBTableView->setColumnCount(5);
    cxgrdLedgerAcDBTableView->setHorizontalHeaderLabels({QStringLiteral("A/c Code"),
                                                         QStringLiteral("A/c Name"), QStringLiteral("Type"),
                                                         QStringLiteral("Debit"), QStringLiteral("Credit")});
    cxgrdLedgerAcDBTableView->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(cxgrdLedgerAcDBTableView, 0, 1, 1, 4);
    cxdeFrmDate = new QDateEdit(this);
    cxdeToDate = new QDateEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("From"), this), 1, 1);
    grid->addWidget(cxdeFrmDate, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("To"), this), 1, 3);
    grid->addWidget(cxdeToDate, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Period"), this), 2, 1);
    cxLkpPeriod = new QComboBox(this);
    grid->addWidget(cxLkpPeriod, 2, 2);
    cxCbUpto = new QCheckBox(QStringLiteral("Upto"), this);
    grid->addWidget(cxCbUpto, 2, 3);
    cxLkpBranch = new QLineEdit(this);
    cxLkpDept = new QLineEdit(this);
    cxLkpJob = new QLineEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("Branch"), this), 3, 1);
    grid->addWidget(cxLkpBranch, 3, 2);
    grid->addWidget(new QLabel(QStringLiteral("Department"), this), 4, 1);
    grid->addWidget(cxLkpDept, 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("Job"), this), 5, 1);
    grid->addWidget(cxLkpJob, 5, 2);
    cbHideZero = new QCheckBox(QStringLiteral("Hide Zero Values"), this);
    cbHideZero->setChecked(true);
    grid->addWidget(cbHideZero, 3, 3);
    cxCbSaveReport = new QCheckBox(QStringLiteral("Save Report"), this);
    cxCbSaveReport->setToolTip(QStringLiteral("Save Report in PDF Format"));
    grid->addWidget(cxCbSaveReport, 4, 3);
    cxrgbPrintOption = new QButtonGroup(this);
    // The grid column less one is the button id: Screen 0, Printer 1, Excel 2. cxbtnExecuteClick
    // uses the id as an index into its output names, so both lists need the same order.
    int col = 1;
    for (const char *name : {"Screen", "Printer", "Excel"}) {
        auto *b = new QRadioButton(QString::fromLatin1(name), this);
        cxrgbPrintOption->addButton(b, col - 1);
        grid->addWidget(b, 6, col++);
    }
    cxrgbPrintOption->button(0)->setChecked(true);
    cxBtnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    cxbtnExecute = new QPushButton(QStringLiteral("Preview"), this);
    grid->addWidget(cxBtnRefresh, 7, 3);
    grid->addWidget(cxbtnExecute, 7, 4);

    connect(cxDBTreeAcGroup, &QTreeWidget::itemClicked, this, &TLedgerForm::cxDBTreeAcGroupClick);
    connect(cxBtnRefresh, &QPushButton::clicked, this, &TLedgerForm::cxBtnRefreshClick);
    connect(cxbtnExecute, &QPushButton::clicked, this, &TLedgerForm::cxbtnExecuteClick);
    connect(cxdeToDate, &QDateEdit::editingFinished, this, &TLedgerForm::cxdeToDatePropertiesValidate);
    connect(cxrgbPrintOption, &QButtonGroup::idClicked, this, [this](int id) {
        cxbtnExecute->setText(id == 2   ? QStringLiteral("Generate")
                              : id == 1 ? QStringLiteral("Print")
                                        : QStringLiteral("Preview"));
    });
    // Serves both the combo and the Upto box. The signals are connected before FormShow makes
    // periods_, hence the null test; index -1 means no period is chosen.
    auto applyPeriod = [this] {
        if (!periods_ || cxLkpPeriod->currentIndex() < 0)
            return;
        periods_->upto = cxCbUpto->isChecked();
        periods_->applyPeriod(cxLkpPeriod->currentData().toInt());
        cxdeFrmDate->setDate(periods_->fromDate);
        cxdeToDate->setDate(periods_->toDate);
    };
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this, applyPeriod);
    connect(cxCbUpto, &QCheckBox::toggled, this, applyPeriod);
}

// Meant to run once per form, from the constructor: it adds periods and groups without clearing
// what is there.
void TLedgerForm::FormShow() {
    QList<AcGroupNode> groups;
    {
        // One snapshot transaction covers the three reads, so periods, groups and balances belong
        // to the same state of the database. The inner block ends it before the widgets are
        // filled.
        DbTransaction tr(*ctx_.connection, {DbIsolation::Snapshot, true});
        periodRows_ = LoadPeriods(tr, ctx_.year.finYrCode);
        groups = LoadAccountGroups(tr, groupId_);
        accounts_ = LoadAccountList(tr, ctx_.year, groupId_);
    }
    periods_ = std::make_unique<PeriodSelector>(periodRows_, PeriodSelector::YearStart::List,
                                                ctx_.year.startDate, ctx_.year.endDate, ctx_.workingDate);
    // After the year end To is the year's last day, else the working date; a To of 15 March gives
    // a From of 1 March.
    const QDate to = QDate::currentDate() > ctx_.year.endDate ? ctx_.year.endDate : ctx_.workingDate;
    const QDate from(to.year(), to.month(), 1);
    cxdeFrmDate->setDate(from);
    cxdeToDate->setDate(to);
    // Adding the first item to the empty combo makes it current, which already runs applyPeriod.
    // The next loop moves on to the period starting on From, whose dates then stand in the edits.
    for (const PeriodRow &p : periodRows_) cxLkpPeriod->addItem(p.monthYear(), p.period);
    for (int i = 0; i < periodRows_.size(); ++i)
        if (periodRows_[i].startDate == from)
            cxLkpPeriod->setCurrentIndex(i);
    // Parents are looked up by ID while building, so a parent must come before its children in the
    // list; a group whose parent is not there yet becomes a top-level node.
    QHash<int, QTreeWidgetItem *> items;
    for (const AcGroupNode &g : groups) {
        QTreeWidgetItem *parent = items.value(g.PARENTID);
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(cxDBTreeAcGroup);
        item->setText(0, g.ACNAME);
        item->setData(0, Qt::UserRole, g.CODE);
        // If an ID comes twice, the later item takes over as parent for the groups that follow
        // only when its own PARENTID is not negative.
        if (!items.contains(g.ID) || g.PARENTID >= 0)
            items.insert(g.ID, item);
    }
    if (cxDBTreeAcGroup->topLevelItemCount() > 0) {
        // setCurrentItem does not emit itemClicked, so the table is filled by the showAccounts
        // call below, with the full list.
        cxDBTreeAcGroup->setCurrentItem(cxDBTreeAcGroup->topLevelItem(0));
        cxDBTreeAcGroup->topLevelItem(0)->setExpanded(true);
    }
    showAccounts(accounts_);
}

void TLedgerForm::showAccounts(const QList<AcListRow> &rows) {
    cxgrdLedgerAcDBTableView->clearContents();
    cxgrdLedgerAcDBTableView->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const AcListRow &r = rows[i];
        // The first cell carries all that tickedAccounts needs: the code as text, the tick, and
        // the name under Qt::UserRole.
        auto *code = new QTableWidgetItem(r.AC_CODE);
        code->setFlags(code->flags() | Qt::ItemIsUserCheckable);
        code->setCheckState(Qt::Unchecked);
        code->setData(Qt::UserRole, r.AC_NAME);
        cxgrdLedgerAcDBTableView->setItem(i, 0, code);
        cxgrdLedgerAcDBTableView->setItem(i, 1, new QTableWidgetItem(r.AC_NAME));
        cxgrdLedgerAcDBTableView->setItem(i, 2, new QTableWidgetItem(r.type()));
        // A null amount shows as an empty cell, while zero is written out: with two decimals 0
        // gives 0.00 and 1234.5 gives 1234.50.
        cxgrdLedgerAcDBTableView->setItem(
            i, 3,
            new QTableWidgetItem(
                r.DEBIT.isNull() ? QString() : QString::number(r.DEBIT.toDouble(), 'f', ctx_.baseDecimals)));
        cxgrdLedgerAcDBTableView->setItem(
            i, 4,
            new QTableWidgetItem(r.CREDIT.isNull()
                                     ? QString()
                                     : QString::number(r.CREDIT.toDouble(), 'f', ctx_.baseDecimals)));
    }
}

// Filters from accounts_, not from the rows on view, so going from one group to another loses no
// accounts. With no current item the code is empty.
void TLedgerForm::cxDBTreeAcGroupClick() {
    const QTreeWidgetItem *item = cxDBTreeAcGroup->currentItem();
    showAccounts(FilterAccountsByGroup(accounts_, item ? item->data(0, Qt::UserRole).toString() : QString()));
}

// Ends through the tree handler, so the chosen group stays in force for the new figures.
void TLedgerForm::cxBtnRefreshClick() {
    DbTransaction tr(*ctx_.connection, {DbIsolation::Snapshot, true});
    accounts_ = LoadAccountList(tr, ctx_.year, groupId_, false);
    cxDBTreeAcGroupClick();
}

void TLedgerForm::cxdeToDatePropertiesValidate() {
    const QDate d = cxdeToDate->date();
    if (d < ctx_.year.startDate || d > ctx_.year.endDate) {
        MessageDlg(LedgerToDateMessage, mtError, mbOK);
        // Moves the date to the nearer end of the year: with a year from 1 January to 31 December,
        // a date in the following January becomes 31 December, and one in the December before
        // becomes 1 January.
        cxdeToDate->setDate(ctx_.year.endDate < d ? ctx_.year.endDate : ctx_.year.startDate);
    }
}

QList<QPair<QString, QString>> TLedgerForm::tickedAccounts() const {
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < cxgrdLedgerAcDBTableView->rowCount(); ++i) {
        const QTableWidgetItem *it = cxgrdLedgerAcDBTableView->item(i, 0);
        if (it && it->checkState() == Qt::Checked)
            out.append({it->text(), it->data(Qt::UserRole).toString()});
    }
    return out;
}

void TLedgerForm::cxbtnExecuteClick() {
    cxbtnExecute->setEnabled(false);
    // The destructor of this local guard enables the button again on each way out, also when the
    // builder throws. Until then no second run can be started from it.
    struct Enable {
        QPushButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{cxbtnExecute};
    LedgerOptions o;
    o.fromDate = cxdeFrmDate->date();
    o.toDate = cxdeToDate->date();
    o.hideZero = cbHideZero->isChecked();
    o.deptCode = cxLkpDept->text().trimmed();
    o.jobNo = cxLkpJob->text().trimmed();
    o.branchCode = cxLkpBranch->text().trimmed();
    static const QStringList outputs = {QStringLiteral("Screen"), QStringLiteral("Printer"),
                                        QStringLiteral("Excel")};
    // value() falls back to the first name, Screen, when no button is checked and the id is -1.
    o.output = outputs.value(cxrgbPrintOption->checkedId(), outputs.first());
    o.saveReport = cxCbSaveReport->isChecked();
    lastOutputFile.clear();
    PrintLedgerPortrait(ctx_, tickedAccounts(), o, &lastOutputFile);
    if (!o.jobNo.isEmpty())
        cxLkpDept->clear();  // a job filter resets the department choice
}
