/*
 * Shows the depreciation of assets up to the end of a chosen month, with the journal it leads to
 * and the journals already posted. The Data member holds the datasets and does the calculating and
 * posting; the form feeds it a date and displays the result. Data.AsOnDate is the shared state:
 * FormShow and the month list set it, and the calculation, the label, the posting and the print
 * titles read it. FormShow must run before the rest, since it opens the periods.
 */
#include "accounts/documents/ui/AssetDepreciation.h"

#include "accounts/documents/ui/PostingParts.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/data/Field.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/SessionState.h"
#include "shell/dxPrintPreview.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Each column is read-only. Only fields named in amounts get the amount format, and the names must
// match exactly, including case, as in "bookValue"; the others keep the grid's default format.
void addColumns(DataGrid *grid, std::initializer_list<std::pair<const char *, const char *>> columns,
                const QString &amountFormat, const QStringList &amounts) {
    for (const auto &[field, caption] : columns) {
        GridColumn &c = grid->addColumn(QLatin1String(field), QLatin1String(caption));
        c.readOnly = true;
        if (amounts.contains(QLatin1String(field)))
            c.displayFormat = amountFormat;
    }
}

}  // namespace

TAssetDepreciationForm::TAssetDepreciationForm(QWidget *parent) : TScreenForm(parent) {
    setObjectName(QStringLiteral("AssetDepreciationForm"));
    setWindowTitle(QStringLiteral("Asset Depreciation Details"));
    dsAssetTrans.SetDataSet(&Data.cdsAssetTrans);
    dsDeprJv.SetDataSet(&Data.cdsDeprJv);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    btnClose = AddBarButton(this, top, "btnClose", QStringLiteral("&Close"));
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("Month"), this));
    cxLkpPeriod = new QComboBox(this);
    cxLkpPeriod->setObjectName(QStringLiteral("cxLkpPeriod"));
    cxLkpPeriod->setMaxVisibleItems(12);
    cxLkpPeriod->setMinimumContentsLength(16);
    top->addWidget(cxLkpPeriod);
    top->addStretch();
    btnPrint1 = AddBarButton(this, top, "btnPrint1", QStringLiteral("Format 1"));
    btnPrint2 = AddBarButton(this, top, "btnPrint2", QStringLiteral("Format 2"));
    layout->addLayout(top);

    // Needs dmAccounts to exist when the form is constructed. One format, with the base currency's
    // decimals, serves the amounts of both the asset grid and the journal.
    const QString amount = GetAmountDisplayFormat(dmAccounts->AC_BaseCurrencyDecimals());
    const QStringList amounts{"COST",        "SALVAGE_VALUE", "depreciable_value", "monthly_depreciation",
                              "totalamount", "bookValue",     "op_Depreciation",   "Debit",
                              "Credit"};
    auto *split = new QSplitter(Qt::Vertical, this);
    cxGrdAssets = new DataGrid(split);
    cxGrdAssets->setObjectName(QStringLiteral("cxGrdAssets"));
    cxGrdAssets->setDataSource(&dsAssetTrans);
    addColumns(cxGrdAssets,
               {{"ac_name", "Asset A/c"},
                {"ASSET_CODE", "Asset Code"},
                {"DESCRIPTION", "Asset Name"},
                {"PCH_DATE", "Purchase Date"},
                {"DEPR_PERC", "Depr. %"},
                {"expirydate", "Expiry Date"},
                {"COST", "Cost"},
                {"SALVAGE_VALUE", "Salvage Value"},
                {"depreciable_value", "Depreciable Value"},
                {"monthly_depreciation", "This Month Depreciation"},
                {"months_depreciated", "Months Depreciated"},
                {"totalamount", "Total Depreciation"},
                {"bookValue", "Book Value"},
                {"AC_CODE", "Account"},
                {"op_Depreciation", "Opening Depreciation"},
                {"REMARKS", "Remarks"},
                {"WRITEOFF_DATE", "Write off Date"}},
               amount, amounts);
    // ac_name is hidden as a column because the rows are grouped by it below.
    for (const char *hidden : {"AC_CODE", "op_Depreciation", "REMARKS", "WRITEOFF_DATE", "ac_name"})
        cxGrdAssets->columnByField(QLatin1String(hidden))->visible = false;
    GridColumn *month = cxGrdAssets->columnByField(QStringLiteral("monthly_depreciation"));
    // The same sum appears under each asset account's group and, for the whole schedule, in the
    // footer.
    month->footerSummary = month->groupSummary = SummaryKind::Sum;
    month->footerFormat = month->groupFormat = amount;
    cxGrdAssets->columnByField(QStringLiteral("ASSET_CODE"))->footerSummary = SummaryKind::Count;
    cxGrdAssets->columnsChanged();
    cxGrdAssets->setGroupBy({QStringLiteral("ac_name")});
    cxGrdAssets->setFooterVisible(true);
    cxGrdAssets->setEditable(false);

    auto *bottom = new QWidget(split);
    auto *bl = new QHBoxLayout(bottom);
    auto *journal = new QVBoxLayout;
    journal->addWidget(new QLabel(QStringLiteral("Depreciation Journal"), bottom));
    cxGrdJournal = new DataGrid(bottom);
    cxGrdJournal->setObjectName(QStringLiteral("cxGrdJournal"));
    cxGrdJournal->setDataSource(&dsDeprJv);
    addColumns(cxGrdJournal,
               {{"Ac_code", "A/c Code"}, {"Ac_name", "A/c Name"}, {"Debit", "Debit"}, {"Credit", "Credit"}},
               amount, amounts);
    for (const char *side : {"Debit", "Credit"}) {
        GridColumn *c = cxGrdJournal->columnByField(QLatin1String(side));
        c->footerSummary = SummaryKind::Sum;
        c->footerFormat = amount;
    }
    cxGrdJournal->columnsChanged();
    cxGrdJournal->setFooterVisible(true);
    cxGrdJournal->setEditable(false);
    journal->addWidget(cxGrdJournal);
    auto *post = new QHBoxLayout;
    lblPostingDate = new QLabel(this);
    lblPostingDate->setObjectName(QStringLiteral("lblPostingDate"));
    post->addWidget(lblPostingDate);
    post->addStretch();
    cxbtnPost = AddBarButton(bottom, post, "cxbtnPost", QStringLiteral("&Post"));
    journal->addLayout(post);
    bl->addLayout(journal, 3);
    auto *posted = new QVBoxLayout;
    posted->addWidget(new QLabel(QStringLiteral("Posted Journals"), bottom));
    cxGrdPosted = new DataGrid(bottom);
    cxGrdPosted->setObjectName(QStringLiteral("cxGrdPosted"));
    cxGrdPosted->setDataSource(&Data.PostedJV.ds);
    addColumns(cxGrdPosted, {{"VOUCHER_NO", "JV#"}, {"VOUCHER_DATE", "Date"}, {"NARRATION", "Narration"}},
               amount, {});
    cxGrdPosted->columnsChanged();
    cxGrdPosted->setEditable(false);
    posted->addWidget(cxGrdPosted);
    bl->addLayout(posted, 2);
    split->addWidget(cxGrdAssets);
    split->addWidget(bottom);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    // PrintAssetSchedule is an optional hook, and without it Format 1 is not offered. This is
    // decided once, so the hook has to be set before the form is created.
    btnPrint1->setVisible(bool(PrintAssetSchedule));
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Connected before the list has entries, which is why FormShow blocks the combo box's signals
    // while it fills it.
    connect(cxLkpPeriod, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { cxLkpPeriodPropertiesEditValueChanged(); }); });
    connect(cxbtnPost, &QPushButton::clicked, this, [this] { RunHandler([this] { cxbtnPostClick(); }); });
    connect(btnPrint1, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrint1Click(); }); });
    connect(btnPrint2, &QPushButton::clicked, this, [this] { RunHandler([this] { btnPrint2Click(); }); });
    // Closing deletes the form, so a pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
}

// The grids are child widgets and outlive the members Data, dsAssetTrans and dsDeprJv, so they are
// detached first, then the sources from their datasets.
TAssetDepreciationForm::~TAssetDepreciationForm() {
    for (DataGrid *g : {cxGrdAssets, cxGrdJournal, cxGrdPosted}) g->setDataSource(nullptr);
    dsAssetTrans.SetDataSet(nullptr);
    dsDeprJv.SetDataSet(nullptr);
}

// Recalculates for Data.AsOnDate and refits the columns to the new contents. The form is disabled
// meanwhile, so no second month or posting can be started from it.
void TAssetDepreciationForm::calculate() {
    setEnabled(false);
    // Re-enables the form on leaving the scope, also when the calculation throws; otherwise an
    // error would leave the window locked.
    struct Enable {
        QWidget *w;
        ~Enable() { w->setEnabled(true); }
    } enable{this};
    Data.CalculateDepreciation(Data.AsOnDate);
    for (DataGrid *g : {cxGrdAssets, cxGrdJournal, cxGrdPosted}) g->fitColumns();
}

void TAssetDepreciationForm::showPostingDate() {
    lblPostingDate->setText(QStringLiteral("Date of Posting: ") +
                            Data.AsOnDate.toString(QtShortDateFormat()));
}

// Opens the data for the working date, which also yields the first AsOnDate, then fills the month
// list and calculates once.
void TAssetDepreciationForm::FormShow() {
    Data.AsOnDate = Data.OpenForWorkingDate(WorkingDate);
    {
        // Clearing the list and adding the first entry change the current index, and each change
        // would otherwise start a calculation.
        const QSignalBlocker quiet(cxLkpPeriod);
        cxLkpPeriod->clear();
        DataSet &p = Data.cdsPeriods;
        // Read before the loop below moves the cursor; Locate puts the cursor back on this period
        // afterwards.
        const int chosen = p.IsEmpty() ? 0 : p.FieldByName(QStringLiteral("PERIOD")).AsInteger();
        for (p.First(); !p.Eof(); p.Next())
            cxLkpPeriod->addItem(p.FieldByName(QStringLiteral("MonthYear")).AsString(),
                                 p.FieldByName(QStringLiteral("END_DATE")).AsDate());
        p.Locate(QStringLiteral("PERIOD"), chosen);
        // Relies on periods being numbered from 1 in row order: period 4 is entry 3. With no
        // periods chosen is 0, and index -1 selects nothing.
        cxLkpPeriod->setCurrentIndex(chosen - 1);
    }
    showPostingDate();
    calculate();
}

void TAssetDepreciationForm::FormClose() {
    Data.Close();
    TScreenForm::FormClose();
}

// Each entry carries its period's END_DATE, so choosing a month moves AsOnDate to that date. An
// index below zero means no entry is selected and leaves the date as it was.
void TAssetDepreciationForm::cxLkpPeriodPropertiesEditValueChanged() {
    if (!Data.cdsPeriods.Active() || cxLkpPeriod->currentIndex() < 0)
        return;
    Data.AsOnDate = cxLkpPeriod->currentData().toDate();
    showPostingDate();
    calculate();
}

QString TAssetDepreciationForm::ScheduleTitle() const {
    // The C locale keeps the month abbreviation in English whatever the user's regional settings;
    // the label and the messages use the local short format instead.
    return QStringLiteral("SCHEDULE OF ASSETS AND DEPRECIATION AS ON ") +
           QLocale::c().toString(Data.AsOnDate, QStringLiteral("dd-MMM-yyyy"));
}

// Posts only after a Yes and only when GetPeriod accepts the date; a refusal puts the focus on the
// month list. The posted list is reopened afterwards so that it includes the new journal.
void TAssetDepreciationForm::cxbtnPostClick() {
    if (MessageDlg(QStringLiteral("Post Depreciation Journal Voucher with date of posting as ") +
                       Data.AsOnDate.toString(QtShortDateFormat()) + QStringLiteral(". Are you sure?"),
                   mtConfirmation, mbYesNo) != mrYes)
        return;
    if (!dmAccounts->GetPeriod(Data.AsOnDate)) {
        MessageDlg(DepreciationOutsideYearMessage, mtError, mbOK);
        cxLkpPeriod->setFocus();
        return;
    }
    Data.PostDepreciationVoucher();
    Data.ReopenPostedJournals();
}

// Hands the dataset itself to the hook, so the figures must have been calculated; they are if the
// set is not open yet.
void TAssetDepreciationForm::btnPrint1Click() {
    if (!Data.cdsAssetTrans.Active())
        calculate();
    if (PrintAssetSchedule)
        PrintAssetSchedule(Data.cdsAssetTrans, ScheduleTitle());
}

// Prints the asset grid itself, unlike Format 1, so it does not depend on the hook.
void TAssetDepreciationForm::btnPrint2Click() {
    PreviewGrid(cxGrdAssets, QStringLiteral("Schedule of Asset Preview"), ScheduleTitle(), false, true);
}
