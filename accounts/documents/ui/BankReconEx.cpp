/*
 * Runs a statement-sheet reconciliation screen with three stacked pages: the bank's lines, the
 * import of a statement file, and the matching of open bank items against open book items. The
 * rules and figures sit in the data member; handlers here call it and then refresh the screen
 * through UpdateControls(), or refreshTotals() for the matching figures. Pages switch by button
 * while the same sheet stays open, and matching or importing needs that sheet in edit mode. The
 * widgets must exist before the entry source gets its data set, because its events write to them.
 * The import column letters are kept in local settings between sessions.
 */
#include "accounts/documents/ui/BankReconEx.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "accounts/documents/VoucherSearches.h"
#include "platform/data/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiTags.h"
#include "shell/ReportDelivery.h"
#include "shell/core/Errors.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/NumberFormats.h"
#include "shell/core/ReportHelpers.h"
#include "shell/core/SessionState.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// These three arrays run in parallel with colPickers: index 3 is "BRSCol4", default "D", caption
// "Debit". importColumns() relies on the same order, so an insertion has to be made in all four
// places.
const char *const kColumnSettings[7] = {"BRSCol1", "BRSCol2", "BRSCol3", "BRSCol4",
                                        "BRSCol5", "BRSCol6", "BRSCol7"};
// A blank default means the statement is not expected to have that column; as set here, amounts
// come from separate Debit and Credit columns.
const char *const kColumnDefaults[7] = {"A", "B", "C", "D", "E", "", ""};
const char *const kColumnCaptions[7] = {"Date",   "Particulars", "Cheque No.", "Debit",
                                        "Credit", "Amount",      "D/C"};

// Gives "0.000" for 3 decimals and an empty text outside 1 to 4; FormShow then leaves the fields'
// own formats in place.
QString amountFormat(int decimals) {
    return decimals >= 1 && decimals <= 4 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0'))
                                          : QString();
}

// Which side a Debit or Credit column is: the statement's (the bank's books) or the company's.
const QString kBankDebitCaption = QStringLiteral("Bank Debit (paid out)");
const QString kBankCreditCaption = QStringLiteral("Bank Credit (paid in)");
// The two sets of books mirror each other: money coming in is a credit on the bank's statement and
// a debit in the company's ledger. Pairing debit with debit would match a receipt to a payment.
const QString kBookDebitCaption = QStringLiteral("Book Debit (paid in)");
const QString kBookCreditCaption = QStringLiteral("Book Credit (paid out)");
constexpr int kSideColumnWidth = 150;

// The C locale keeps the text independent of the user's regional settings and adds no thousands
// separators: 1234.5 with 3 decimals becomes "1234.500".
QString money(Currency v, int decimals) {
    return QLocale::c().toString(v.toDouble(), 'f', decimals);
}

// A stored balance with its side, "528.000 C".
QString sidedText(DataSet &h, const char *amount, const char *side, int decimals) {
    // Reads the current row without checking that there is one, so callers first make sure that a
    // sheet is open or being entered.
    return QLocale::c().toString(h.FieldByName(QLatin1String(amount)).AsCurrency().toDouble(), 'f',
                                 decimals) +
           QLatin1Char(' ') + h.FieldByName(QLatin1String(side)).AsString();
}

// An invalid date, such as the one of an empty field, becomes an empty text.
QString dmy(const QDate &d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

}  // namespace

// The side list is filled and the line sources are bound before buildLayout() creates the editors
// that use them.
TBankReconExForm::TBankReconExForm(QWidget *parent) : TBaseMasterForm(parent) {
    setWindowTitle(QStringLiteral("Bank Reconciliation"));
    setObjectName(QStringLiteral("BankReconExForm"));
    dsLines.SetDataSet(&data.fdqBankStDet);
    dsBank.SetDataSet(&data.fdqBank);
    FieldDef side;
    side.name = QStringLiteral("SIDE");
    side.size = 1;
    cdsSides.AddField(side);
    cdsSides.CreateDataSet();
    cdsSides.AppendRecord({QStringLiteral("D")});
    cdsSides.AppendRecord({QStringLiteral("C")});
    report.bindPipeline(&pipeline_);
    buildLayout();
    // Bound last on purpose. Once this source has a data set, its state and data events can reach
    // UpdateControls() and showClosings(), which write to labels and buttons made in
    // buildLayout().
    dsEntry.SetDataSet(&data.fdqBankStHdr);
}

// Closes previews of this report while the report member still exists; members are destroyed after
// this body has run.
TBankReconExForm::~TBankReconExForm() {
    CloseReportPreviewTabs(&report);
}

// The order is fixed by what the parts share: the header creates lblStatus and lblCurrency, which
// are placed later, the actions need both open-item grids, and the connections need all the
// buttons.
void TBankReconExForm::buildLayout() {
    buildNavigationButtons();
    buildSheetHeader();

    pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    ClientLayout->addWidget(pages, 1);
    ClientLayout->addWidget(lblStatus);

    buildLinesPage();
    buildImportPage();
    buildMatchingPage();
    buildMatchingActions();
    connectButtons();
}

// Replaces the navigator of the base form with buttons that open sheets through data. The cast
// expects Panel1 to have a horizontal layout, since the bar is used without a null test.
void TBankReconExForm::buildNavigationButtons() {
    auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout());
    cxDBNavigator->hide();
    const auto barButton = [this, bar](const char *name, const QString &caption, int at) {
        auto *b = new QPushButton(caption, Panel1);
        b->setObjectName(QLatin1String(name));
        setTag(b, 1);
        bar->insertWidget(at, b);
        return b;
    };
    btnFirst = barButton("btnFirst", QStringLiteral("First"), 1);
    btnPrior = barButton("btnPrior", QStringLiteral("Prior"), 2);
    btnNext = barButton("btnNext", QStringLiteral("Next"), 3);
    btnLast = barButton("btnLast", QStringLiteral("Last"), 4);
    // Counting from the end keeps these in front of the bar's last two items. With 10 items Print
    // goes in at 8; the bar then has 11, so Refresh goes in at 9, directly after Print.
    btnPrint = barButton("btnPrint", QStringLiteral("&Print"), bar->count() - 2);
    btnRefresh = barButton("btnRefresh", QStringLiteral("Refresh"), bar->count() - 2);
}

// Creates the editors bound to the sheet's header row, and the labels that UpdateControls() fills.
// Opening balances are editors, while the closings are plain labels because they are worked out,
// not typed.
void TBankReconExForm::buildSheetHeader() {
    auto *head = new QGridLayout;
    const auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    const auto sidePicker = [this](const char *name, const char *field) {
        auto *c = new DBLookupCombo(this);
        c->setObjectName(QLatin1String(name));
        c->setListSource(&cdsSides, QStringLiteral("SIDE"), QStringLiteral("SIDE"));
        c->setDataSource(&dsEntry);
        c->setDataField(QLatin1String(field));
        c->setMaximumWidth(60);
        setTag(c, 1);
        return c;
    };
    const auto amount = [this](const char *name, const char *field) {
        auto *e = new DBCalcEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setDataSource(&dsEntry);
        e->setDataField(QLatin1String(field));
        setTag(e, 1);
        return e;
    };
    lblSheetNo = label("lblSheetNo");
    cmbBank = new DBLookupCombo(this);
    cmbBank->setObjectName(QStringLiteral("cmbBank"));
    // The account code is what gets stored; the name and code together are what the list shows.
    cmbBank->setListSource(&data.fdqBank, QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME;AC_CODE"));
    cmbBank->setDataSource(&dsEntry);
    cmbBank->setDataField(QStringLiteral("AC_CODE"));
    cmbBank->setMinimumWidth(240);
    setTag(cmbBank, 1);
    edtFromDate = new DBDateEdit(this);
    edtFromDate->setObjectName(QStringLiteral("edtFromDate"));
    edtFromDate->setDataSource(&dsEntry);
    edtFromDate->setDataField(QStringLiteral("FROM_DATE"));
    setTag(edtFromDate, 1);
    edtToDate = new DBDateEdit(this);
    edtToDate->setObjectName(QStringLiteral("edtToDate"));
    edtToDate->setDataSource(&dsEntry);
    edtToDate->setDataField(QStringLiteral("TO_DATE"));
    setTag(edtToDate, 1);
    edtOpBalance = amount("edtOpBalance", "OP_BALANCE");
    cmbOpSide = sidePicker("cmbOpSide", "OP_DR_CR");
    edtBopBalance = amount("edtBopBalance", "BOP_BALANCE");
    cmbBopSide = sidePicker("cmbBopSide", "BOP_DR_CR");
    lblClosing = label("lblClosing");
    lblBookClosing = label("lblBookClosing");
    lblClosed = label("lblClosed");
    // The text never changes; UpdateControls() shows or hides the label according to whether the
    // period is closed.
    lblClosed->setText(QStringLiteral("Closed"));
    lblClosed->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lblCurrency = label("lblCurrency");
    // Created here with the other labels, but placed by buildLayout() under the pages so that it
    // stays visible on each of them.
    lblStatus = label("lblStatus");
    head->addWidget(new QLabel(QStringLiteral("Sheet No:"), this), 0, 0);
    head->addWidget(lblSheetNo, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Bank:"), this), 0, 2);
    head->addWidget(cmbBank, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("From:"), this), 0, 4);
    head->addWidget(edtFromDate, 0, 5);
    head->addWidget(new QLabel(QStringLiteral("To:"), this), 0, 6);
    head->addWidget(edtToDate, 0, 7);
    head->addWidget(lblClosed, 0, 8);
    head->addWidget(new QLabel(QStringLiteral("Opening as per Bank"), this), 1, 0);
    head->addWidget(edtOpBalance, 1, 1);
    head->addWidget(cmbOpSide, 1, 2);
    head->addWidget(new QLabel(QStringLiteral("Closing as per Bank"), this), 1, 3);
    head->addWidget(lblClosing, 1, 4);
    head->addWidget(new QLabel(QStringLiteral("Opening as per Books"), this), 2, 0);
    head->addWidget(edtBopBalance, 2, 1);
    head->addWidget(cmbBopSide, 2, 2);
    head->addWidget(new QLabel(QStringLiteral("Closing as per Books"), this), 2, 3);
    head->addWidget(lblBookClosing, 2, 4);
    ClientLayout->addLayout(head);
}

// Builds the page where statement lines are typed or reviewed, with the line buttons beneath the
// grid.
void TBankReconExForm::buildLinesPage() {
    tsLines = new QWidget(pages);
    tsLines->setObjectName(QStringLiteral("tsLines"));
    auto *ll = new QVBoxLayout(tsLines);
    auto *caption = new QHBoxLayout;
    caption->addWidget(new QLabel(QStringLiteral("As per Bank Statement"), tsLines));
    caption->addWidget(lblCurrency);
    caption->addStretch();
    ll->addLayout(caption);
    grdLines = new DataGrid(tsLines);
    grdLines->setObjectName(QStringLiteral("grdLines"));
    grdLines->setDataSource(&dsLines);
    GridColumn &date = grdLines->addColumn(QStringLiteral("TRAN_DATE"), QStringLiteral("Date"));
    date.editor = ColumnEditor::Date;
    date.width = 90;  // the whole date in view on an empty sheet
    GridColumn &particulars =
        grdLines->addColumn(QStringLiteral("PARTICULARS"), QStringLiteral("Particulars"));
    particulars.editor = ColumnEditor::UpperText;
    particulars.width = 280;
    grdLines->addColumn(QStringLiteral("CHEQUE_NO"), QStringLiteral("Cheque No."));
    // The statement's own sides, as the bank prints them: its debit takes money out of the account.
    for (const auto &[field, caption] :
         {std::pair{"DEBIT", kBankDebitCaption}, std::pair{"CREDIT", kBankCreditCaption}}) {
        GridColumn &c = grdLines->addColumn(QLatin1String(field), caption);
        c.footerSummary = SummaryKind::Sum;
        c.width = kSideColumnWidth;  // the whole caption in view
    }
    // This column and the two amounts after it cannot be typed. The letter Y in it also selects
    // the blue row style below and lets a double-click list the matched vouchers.
    grdLines->addColumn(QStringLiteral("RECONCILED"), QStringLiteral("Reconciled")).readOnly = true;
    GridColumn &rec =
        grdLines->addColumn(QStringLiteral("reconciled_amount"), QStringLiteral("Reconciled Amount"));
    rec.readOnly = true;
    rec.footerSummary = SummaryKind::Sum;
    GridColumn &unrec =
        grdLines->addColumn(QStringLiteral("unreconciled_amount"), QStringLiteral("Un Reconciled Amount"));
    unrec.readOnly = true;
    unrec.footerSummary = SummaryKind::Sum;
    grdLines->columnsChanged();
    grdLines->fitColumns();  // the side columns take their widths
    grdLines->setFooterVisible(true);
    grdLines->setSortColumn(QStringLiteral("TRAN_DATE"));
    grdLines->addRowStyle(RowStyle{[](const GridRow &r) {
                                       return r.value(QStringLiteral("RECONCILED")).toString() ==
                                              QLatin1String("Y");
                                   },
                                   QColor(), QColor(Qt::blue), false});
    ll->addWidget(grdLines, 1);
    auto *lb = new QHBoxLayout;
    const auto lineButton = [this, lb](const char *name, const QString &text) {
        auto *b = new QPushButton(text, tsLines);
        b->setObjectName(QLatin1String(name));
        setTag(b, 1);
        lb->addWidget(b);
        return b;
    };
    btnAdd1 = lineButton("btnAdd1", QStringLiteral("Add"));
    btnDel1 = lineButton("btnDel1", QStringLiteral("Delete"));
    btnDeleteAll = lineButton("btnDeleteAll", QStringLiteral("Delete All"));
    btnResetVerify = lineButton("btnResetVerify", QStringLiteral("Reset/Verify"));
    // A push button with a menu opens that menu when pressed, so the reset is connected to the
    // menu entry and the button has no click handler of its own.
    auto *resetMenu = new QMenu(btnResetVerify);
    resetMenu->addAction(QStringLiteral("Reset"), this, [this] {
        RunHandler([this] {
            // The totals are redrawn just when the reset was carried out, which also clears the
            // check marks in both open-item grids.
            if (data.ResetReconciliation())
                refreshTotals();
        });
    });
    btnResetVerify->setMenu(resetMenu);
    btnReconcile = lineButton("btnReconcile", QStringLiteral("Reconcile"));
    btnImport = lineButton("btnImport", QStringLiteral("Import"));
    btnExport = lineButton("btnExport", QStringLiteral("Export"));
    lb->addStretch();
    ll->addLayout(lb);
    pages->addWidget(tsLines);
}

// Builds the page that previews a file and lets the user say which column holds what before the
// rows are imported.
void TBankReconExForm::buildImportPage() {
    tsImport = new QWidget(pages);
    tsImport->setObjectName(QStringLiteral("tsImport"));
    auto *il = new QVBoxLayout(tsImport);
    il->addWidget(new QLabel(QStringLiteral("Import Bank Statement"), tsImport));
    auto *ib = new QHBoxLayout;
    btnOpen = new QPushButton(QStringLiteral("Open"), tsImport);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    lblFile = new QLabel(tsImport);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    ib->addWidget(btnOpen);
    ib->addWidget(lblFile, 1);
    il->addLayout(ib);
    auto *cols = new QHBoxLayout;
    // The blank entry comes first, so index 0 means "no such column", A is 1 and E is 5. Columns
    // beyond Z cannot be chosen.
    QStringList letters{QString()};
    for (char c = 'A'; c <= 'Z'; ++c) letters << QString(QLatin1Char(c));
    for (int i = 0; i < 7; ++i) {
        cols->addWidget(new QLabel(QLatin1String(kColumnCaptions[i]), tsImport));
        colPickers[i] = new QComboBox(tsImport);
        colPickers[i]->setObjectName(QStringLiteral("cmbCol%1").arg(i + 1));
        colPickers[i]->addItems(letters);
        cols->addWidget(colPickers[i]);
    }
    cols->addWidget(new QLabel(QStringLiteral("Starting Row"), tsImport));
    spnStartRow = new QSpinBox(tsImport);
    spnStartRow->setObjectName(QStringLiteral("spnStartRow"));
    // Rows are counted from 1 as in a spreadsheet, and the upper limit is the number of rows an
    // xlsx sheet can have.
    spnStartRow->setRange(1, 1048576);
    cols->addWidget(spnStartRow);
    cols->addStretch();
    il->addLayout(cols);
    sheetView = new QTableWidget(tsImport);
    sheetView->setObjectName(QStringLiteral("sheetView"));
    // The table is a preview of importRows_. Text changed in it would not reach the import, so
    // editing is switched off.
    sheetView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    il->addWidget(sheetView, 1);
    auto *ib2 = new QHBoxLayout;
    btnImportEx = new QPushButton(QStringLiteral("Import"), tsImport);
    btnImportEx->setObjectName(QStringLiteral("btnImportEx"));
    btnBack = new QPushButton(QStringLiteral("Back"), tsImport);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    for (QPushButton *b : {btnImportEx, btnBack, btnOpen}) setTag(b, 1);
    ib2->addWidget(btnImportEx);
    ib2->addWidget(btnBack);
    ib2->addStretch();
    il->addLayout(ib2);
    pages->addWidget(tsImport);
}

// Sets the bank's open items on the left and the books' on the right, with the matching buttons
// between them and the running figures below.
void TBankReconExForm::buildMatchingPage() {
    tsReconcile = new QWidget(pages);
    tsReconcile->setObjectName(QStringLiteral("tsReconcile"));
    auto *rl = new QVBoxLayout(tsReconcile);
    auto *split = new QSplitter(tsReconcile);
    // One builder serves both grids. The book flag adds the voucher type and number, which bank
    // items lack, and picks the captions that tell in which direction a debit or credit moves
    // money.
    const auto openGrid = [this, split](const char *name, DataSource *source, bool book) {
        auto *box = new QWidget(split);
        auto *bl = new QVBoxLayout(box);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->addWidget(
            new QLabel(book ? QStringLiteral("Book Open Items") : QStringLiteral("Bank Open Items"), box));
        auto *g = new DataGrid(box);
        g->setObjectName(QLatin1String(name));
        g->setDataSource(source);
        // The check marks in this column are the user's selection; itemsOf() turns them into ITEM
        // numbers, the key by which data knows an open item.
        g->setSelectionColumn(true);
        g->setKeyFieldName(QStringLiteral("ITEM"));
        g->addColumn(QStringLiteral("tran_date"), QStringLiteral("Date")).width = 80;  // the whole date
        if (book) {
            g->addColumn(QStringLiteral("tran_abbrev"), QStringLiteral("Type"));
            g->addColumn(QStringLiteral("voucher_no"), QStringLiteral("Vch#"));
        }
        g->addColumn(QStringLiteral("particulars"), QStringLiteral("Particulars"));
        g->addColumn(QStringLiteral("cheque_no"), QStringLiteral("Chq. No."));
        for (const auto &[field, caption] :
             {std::pair{"debit", book ? kBookDebitCaption : kBankDebitCaption},
              std::pair{"credit", book ? kBookCreditCaption : kBankCreditCaption}}) {
            GridColumn &c = g->addColumn(QLatin1String(field), caption);
            c.footerSummary = SummaryKind::Sum;
            c.width = kSideColumnWidth;
        }
        g->columnsChanged();
        g->fitColumns();
        g->setFooterVisible(true);
        g->setSortColumn(QStringLiteral("tran_date"));
        // With this policy Qt builds the context menu from the actions added to the grid, which
        // buildMatchingActions() supplies.
        g->setContextMenuPolicy(Qt::ActionsContextMenu);
        bl->addWidget(g, 1);
        return g;
    };
    grdBankOpen = openGrid("grdBankOpen", &data.dsBankOpenItems, false);
    auto *middle = new QWidget(split);
    auto *ml = new QVBoxLayout(middle);
    ml->addStretch();
    btnMatch = new QPushButton(QStringLiteral("<< F9 >>"), middle);
    btnMatch->setObjectName(QStringLiteral("btnMatch"));
    ml->addWidget(btnMatch);
    btnAutoReconcile = new QPushButton(QStringLiteral("Auto Reconcile"), middle);
    btnAutoReconcile->setObjectName(QStringLiteral("btnAutoReconcile"));
    ml->addWidget(btnAutoReconcile);
    btnBack2 = new QPushButton(QStringLiteral("Back"), middle);
    btnBack2->setObjectName(QStringLiteral("btnBack2"));
    ml->addWidget(btnBack2);
    ml->addStretch();
    for (QPushButton *b : {btnMatch, btnAutoReconcile, btnBack2}) setTag(b, 1);
    grdBookOpen = openGrid("grdBookOpen", &data.dsBookOpenItems, true);
    rl->addWidget(split, 1);
    lblSelected = new QLabel(tsReconcile);
    lblSelected->setObjectName(QStringLiteral("lblSelected"));
    rl->addWidget(lblSelected);
    lblTotals = new QLabel(tsReconcile);
    lblTotals->setObjectName(QStringLiteral("lblTotals"));
    rl->addWidget(lblTotals);
    pages->addWidget(tsReconcile);
}

// Creates the F9 action and the context menu entries of the two open-item grids.
void TBankReconExForm::buildMatchingActions() {
    actRec = new QAction(QStringLiteral("Reconcile"), this);
    actRec->setShortcut(Qt::Key_F9);
    // F9 works while the focus is on this form or a widget inside it, so it does not fire for
    // other open screens.
    actRec->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actRec);
    auto *bankSearch = new QAction(QStringLiteral("Search by Amount"), grdBankOpen);
    grdBankOpen->addAction(bankSearch);
    auto *bookSearch = new QAction(QStringLiteral("Search by Amount"), grdBookOpen);
    grdBookOpen->addAction(bookSearch);
    actRemoveFromList = new QAction(QStringLiteral("Remove from list"), grdBookOpen);
    grdBookOpen->addAction(actRemoveFromList);

    connect(actRec, &QAction::triggered, this, [this] { RunHandler([this] { actRecExecute(); }); });
    // The button triggers the action instead of calling the handler, so the key and the mouse take
    // the same path and the same checks.
    connect(btnMatch, &QPushButton::clicked, actRec, &QAction::trigger);
    connect(bankSearch, &QAction::triggered, this, [this] {
        // Takes the current bank row, not the checked ones, and moves the book grid to an item
        // found for its amount. A negative result means none was found, and the book grid stays
        // where it is.
        const int item =
            data.BookItemForAmount(data.cdsBankOpenItems.FieldByName(QStringLiteral("ITEM")).AsInteger());
        if (item >= 0)
            data.cdsBookOpenItems.Locate(QStringLiteral("ITEM"), item);
    });
    // The same search in the other direction, from the current book row to the bank's items.
    connect(bookSearch, &QAction::triggered, this, [this] {
        const int item =
            data.BankItemForAmount(data.cdsBookOpenItems.FieldByName(QStringLiteral("ITEM")).AsInteger());
        if (item >= 0)
            data.cdsBankOpenItems.Locate(QStringLiteral("ITEM"), item);
    });
    connect(actRemoveFromList, &QAction::triggered, this, [this] {
        RunHandler([this] {
            // Works on the checked book items. UpdateControls() shows this entry just for the
            // first sheet, and while editing.
            if (data.RemoveFromList(itemsOf(grdBookOpen, data.cdsBookOpenItems)))
                refreshTotals();
        });
    });
}

// Links the buttons to their handlers. Those that change the sheet or its lines end in
// UpdateControls(), directly or through the handler they call.
void TBankReconExForm::connectButtons() {
    bindClick(btnFirst, [this] {
        data.OpenSheet(TBankStatementData::Mode::First);
        UpdateControls();
    });
    bindClick(btnPrior, [this] {
        // Prior and Next are relative, so they pass the number of the sheet on screen; First and
        // Last need none.
        data.OpenSheet(TBankStatementData::Mode::Prior, data.SheetNo());
        UpdateControls();
    });
    bindClick(btnNext, [this] {
        data.OpenSheet(TBankStatementData::Mode::Next, data.SheetNo());
        UpdateControls();
    });
    bindClick(btnLast, [this] {
        data.OpenSheet(TBankStatementData::Mode::Last);
        UpdateControls();
    });
    bindClick(btnFind, [this] { btnFindClick(); });
    bindClick(btnPrint, [this] { btnPrintClick(); });
    bindClick(btnRefresh, [this] {
        data.Refresh();
        refreshTotals();
        UpdateControls();
    });
    // After adding a line the cursor goes to its first cell, so that the user can type the date
    // straight away.
    bindClick(btnAdd1, [this] {
        data.AddLine();
        grdLines->focusFirstCellOfCurrentRow();
    });
    bindClick(btnDel1, [this] {
        data.DeleteLine();
        UpdateControls();
    });
    bindClick(btnDeleteAll, [this] {
        data.DeleteAll();
        UpdateControls();
    });
    bindClick(btnReconcile, [this] { btnReconcileClick(); });
    bindClick(btnImport, [this] { btnImportClick(); });
    bindClick(btnExport, [this] { btnExportClick(); });
    bindClick(btnOpen, [this] { btnOpenClick(); });
    bindClick(btnImportEx, [this] { btnImportExClick(); });
    // Going back changes the page and nothing else: the sheet stays in edit mode, and rows already
    // read from a file stay loaded until Import is chosen again.
    bindClick(btnBack, [this] {
        pages->setCurrentWidget(tsLines);
        UpdateControls();
    });
    bindClick(btnBack2, [this] {
        pages->setCurrentWidget(tsLines);
        UpdateControls();
    });
    bindClick(btnAutoReconcile, [this] { btnAutoReconcileClick(); });
    // A check mark in either grid changes the difference, so both lead to the same recalculation.
    for (DataGrid *g : {grdBankOpen, grdBookOpen})
        connect(g, &DataGrid::checkedChanged, this, [this] { showSelected(); });
    // The source can report a change without naming a field, hence the test of f. Other fields are
    // ignored because the closings have fields of their own, which report their change in turn.
    dsEntry.OnDataChange = [this](DataSource &, Field *f) {
        // the closings follow the bank, the dates, the opening and the lines at once, amount and side
        static const QStringList balances = {QStringLiteral("CL_BALANCE"), QStringLiteral("CL_DR_CR"),
                                             QStringLiteral("BCL_BALANCE"), QStringLiteral("BCL_DR_CR")};
        if (f && balances.contains(f->FieldName(), Qt::CaseInsensitive))
            showClosings();
    };
    // Unreconciled lines have no vouchers to list and are skipped. The values are read by record
    // number from the row that was clicked, so the result does not depend on the current record.
    connect(grdLines, &DataGrid::rowDoubleClicked, this, [this](int recNo) {
        DataSet &l = data.fdqBankStDet;
        if (l.ValueAt(recNo, l.FieldByName(QStringLiteral("RECONCILED"))).toString() == QLatin1String("Y"))
            RunHandler([this, recNo, &l] {
                showMatches(l.ValueAt(recNo, l.FieldByName(QStringLiteral("SLNO"))).toInt());
            });
    });
    // Moving to another header row, as opening a sheet does, refreshes the buttons and labels
    // without a call from the code that moved it.
    data.fdqBankStHdr.AfterScroll = [this](DataSet &) { UpdateControls(); };
}

// Restores the import letters, sets the amount formats and then opens the data. The AfterOpen
// handlers have to be in place before ShowScreen() for its data sets to be formatted.
void TBankReconExForm::FormShow() {
    for (int i = 0; i < 7; ++i) {
        QString v;
        ReadLocalSetting(QLatin1String(kColumnSettings[i]), QLatin1String(kColumnDefaults[i]), v);
        // A stored letter that is not in the list, for example "AA", makes findText return -1; max
        // turns that into 0, the blank entry.
        colPickers[i]->setCurrentIndex(std::max(0, colPickers[i]->findText(v)));
    }
    const QString format = amountFormat(dmAccounts ? dmAccounts->AC_BaseCurrencyDecimals() : 2);
    // The format is captured by value because this handler is called long after FormShow has
    // returned.
    data.fdqBankStDet.AfterOpen = [format](DataSet &ds) {
        if (!format.isEmpty())
            for (const char *f : {"DEBIT", "CREDIT", "reconciled_amount", "unreconciled_amount"})
                ds.FieldByName(QLatin1String(f)).SetDisplayFormat(format);
    };
    data.fdqBankStHdr.AfterOpen = [format](DataSet &ds) {
        if (!format.isEmpty())
            for (const char *f : {"OP_BALANCE", "BOP_BALANCE", "CL_BALANCE", "BCL_BALANCE"})
                ds.FieldByName(QLatin1String(f)).SetDisplayFormat(format);
    };
    // The open-item sets are formatted directly, not when opened, so their fields must exist by
    // this point.
    if (!format.isEmpty())
        for (DataSet *ds : {&data.cdsBankOpenItems, &data.cdsBookOpenItems})
            for (const char *f : {"debit", "credit", "balance"})
                ds->FieldByName(QLatin1String(f)).SetDisplayFormat(format);
    data.ShowScreen();
    // The bank list is read again after ShowScreen(), since the picker was set up in the
    // constructor, before the data was shown.
    cmbBank->reloadList();
    pages->setCurrentWidget(tsLines);
    UpdateControls();
}

// Saves the letters on closing, blanks included, whether or not an import was made.
void TBankReconExForm::FormClose() {
    for (int i = 0; i < 7; ++i)
        WriteLocalSetting(QLatin1String(kColumnSettings[i]), colPickers[i]->currentText());
    TBaseMasterForm::FormClose();
}

// Starts on the lines page with the focus on the bank, which can be chosen on a new sheet and is
// fixed once that sheet has been saved.
void TBankReconExForm::btnNewClick() {
    data.NewSheet();
    pages->setCurrentWidget(tsLines);
    cmbBank->setFocus();
    UpdateControls();
}

void TBankReconExForm::btnEditClick() {
    data.Edit();
    UpdateControls();
}

// Returns to the lines page, so that a save made while matching or importing does not leave a page
// open whose work needs edit mode.
void TBankReconExForm::btnSaveClick() {
    data.SaveSheet(false);
    pages->setCurrentWidget(tsLines);
    UpdateControls();
}

// The data drops its changes first, and the base form's own undo follows; the page is reset as
// after a save.
void TBankReconExForm::btnUndoClick() {
    data.Undo();
    TBaseMasterForm::btnUndoClick();
    pages->setCurrentWidget(tsLines);
    UpdateControls();
}

void TBankReconExForm::btnDeleteClick() {
    data.DeleteSheet();
    UpdateControls();
}

// Called when the header's data set changes state, for instance on entering or leaving an edit, so
// the buttons follow even when the change did not start from a button here.
void TBankReconExForm::dsEntryStateChange() {
    TBaseMasterForm::dsEntryStateChange();
    UpdateControls();
}

// Lets the user pick a sheet of the active year from a search list, with the session's year as
// fallback when dmAccounts is absent. Without a valid key the sheet on screen stays open.
void TBankReconExForm::btnFindClick() {
    QVariant key;
    const int year = dmAccounts ? dmAccounts->AC_ActiveFinYrCode() : CurrentFinYrCode;
    if (TSearchExForm::GetCodeFromQuery(BankSheetSearchQuery(year), QStringLiteral("Sheet_No"),
                                        DirectConnection(), key, QStringLiteral("Ac_Name"),
                                        QStringLiteral("Bank Reconciliation"), QStringLiteral("BankRecon")) &&
        key.isValid()) {
        data.OpenSheet(TBankStatementData::Mode::Number, key.toInt());
        UpdateControls();
    }
}

// The sheet is saved before the import page opens. Rows, preview and file name of an earlier
// import are cleared, so they cannot be brought in a second time by mistake.
void TBankReconExForm::btnImportClick() {
    data.SaveSheet(true);
    importRows_.clear();
    sheetView->clear();
    sheetView->setRowCount(0);
    lblFile->clear();
    pages->setCurrentWidget(tsImport);
    UpdateControls();
}

// A caller may pass the file name; when it is empty the user is asked. Cancelling the dialog
// returns before anything is replaced, so rows loaded earlier remain.
void TBankReconExForm::btnOpenClick(const QString &fileName) {
    const QString file = fileName.isEmpty() ? QFileDialog::getOpenFileName(
                                                  this, QStringLiteral("Open"), QString(),
                                                  QStringLiteral("Excel Files (*.xlsx);;CSV Files (*.csv)"))
                                            : fileName;
    if (file.isEmpty())
        return;
    importRows_ = ReadStatementFile(file);
    lblFile->setText(file);
    // Rows may differ in length, so the preview is as wide as the longest: rows of 7, 3 and 5
    // cells give 7 columns, and the short ones leave blanks at the end.
    int columns = 0;
    for (const auto &r : importRows_) columns = std::max(columns, int(r.size()));
    sheetView->setRowCount(int(importRows_.size()));
    sheetView->setColumnCount(columns);
    for (int r = 0; r < importRows_.size(); ++r)
        for (int c = 0; c < importRows_[r].size(); ++c)
            sheetView->setItem(r, c, new QTableWidgetItem(importRows_[r][c].toString()));
}

// Collects the user's choices in the order of kColumnCaptions. An unused column is passed as an
// empty text, and the starting row counts from 1.
BankImportColumns TBankReconExForm::importColumns() const {
    BankImportColumns c;
    c.date = colPickers[0]->currentText();
    c.particulars = colPickers[1]->currentText();
    c.cheque = colPickers[2]->currentText();
    c.debit = colPickers[3]->currentText();
    c.credit = colPickers[4]->currentText();
    c.amount = colPickers[5]->currentText();
    c.drCr = colPickers[6]->currentText();
    c.startRow = spnStartRow->value();
    return c;
}

// Imports the previewed rows and returns to the lines. If ImportRows throws, the lines after it
// are skipped, so the rows and the page stay for another try.
void TBankReconExForm::btnImportExClick() {
    btnOpen->setEnabled(false);
    btnImportEx->setEnabled(false);
    // Both buttons are disabled during the import so that it cannot be started twice or lose its
    // rows to a newly opened file. The destructor enables them again on each way out, an exception
    // included.
    struct Enable {
        TBankReconExForm *f;
        ~Enable() {
            f->btnOpen->setEnabled(true);
            f->btnImportEx->setEnabled(true);
        }
    } enable{this};
    data.ImportRows(importRows_, importColumns());
    importRows_.clear();
    sheetView->clear();
    sheetView->setRowCount(0);
    pages->setCurrentWidget(tsLines);
    UpdateControls();
}

// Writes the statement grid to an xlsx file. "Export" is the name proposed in the dialog, not its
// title.
void TBankReconExForm::btnExportClick(const QString &fileName) {
    const bool asked = fileName.isEmpty();
    const QString file = asked ? QFileDialog::getSaveFileName(this, QString(), QStringLiteral("Export"),
                                                              QStringLiteral("Excel File (*.xlsx)"))
                               : fileName;
    if (file.isEmpty())
        return;
    grdLines->exportToXlsx(file);
    // The file is opened for viewing just when the user chose the name here and the file was in
    // fact written; a caller that passes a name gets no window.
    if (asked && QFile::exists(file))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// The data prepares the open items before the page is shown, and the totals are then drawn from
// the figures it left.
void TBankReconExForm::btnReconcileClick() {
    data.Reconcile();
    pages->setCurrentWidget(tsReconcile);
    refreshTotals();
    UpdateControls();
}

// Check marks are kept by record number, while data works with ITEM numbers, so each checked
// record is translated. With nothing checked the list is empty.
QList<int> TBankReconExForm::itemsOf(DataGrid *grid, DataSet &items) const {
    QList<int> list;
    for (int recNo : grid->checkedRecNos())
        list << items.ValueAt(recNo, items.FieldByName(QStringLiteral("ITEM"))).toInt();
    return list;
}

// The F9 key reaches this from any page and also outside an edit, where the button is hidden or
// disabled, so both conditions are tested here.
void TBankReconExForm::actRecExecute() {
    if (pages->currentWidget() != tsReconcile || !data.IsEditing())
        return;
    // When Match returns false the check marks are left alone, and the user can correct the
    // selection instead of making it again.
    if (data.Match(itemsOf(grdBankOpen, data.cdsBankOpenItems), itemsOf(grdBookOpen, data.cdsBookOpenItems)))
        refreshTotals();
}

void TBankReconExForm::btnAutoReconcileClick() {
    data.AutoReconcile();
    refreshTotals();
}

// Shows what the checked items add up to on both sides. A bank credit of 500 and a book debit of
// 500 both appear as "paid in 500", so equal figures stand under equal words although the ledger
// sides are opposite.
void TBankReconExForm::showSelected() {
    const QList<int> bank = itemsOf(grdBankOpen, data.cdsBankOpenItems),
                     book = itemsOf(grdBookOpen, data.cdsBookOpenItems);
    if (bank.isEmpty() && book.isEmpty()) {
        lblSelected->setText(QStringLiteral("Selected: none"));
        return;
    }
    Currency in, out;
    for (int i : bank) {
        in += data.BankItems.value(i).credit;
        out += data.BankItems.value(i).debit;
    }
    // The fields are swapped compared with the bank loop above: here the debit is the money coming
    // in.
    Currency bookIn, bookOut;
    for (int i : book) {
        bookIn += data.BookItems.value(i).debit;
        bookOut += data.BookItems.value(i).credit;
    }
    const int d = data.CurDecimals;
    // the same difference the match button refuses by
    lblSelected->setText(
        QStringLiteral("Selected: Bank paid in %1, paid out %2   Books paid in %3, paid out %4   "
                       "Difference %5")
            .arg(money(in, d), money(out, d), money(bookIn, d), money(bookOut, d),
                 money(data.SelectedDifference(bank, book), d)));
}

// Clears the selection before showing the figures, because after a match or reset the checked
// records may no longer be the same items. showSelected() is called directly as well, so the line
// is right even if no check mark changed.
void TBankReconExForm::refreshTotals() {
    grdBankOpen->setAllChecked(false);
    grdBookOpen->setAllChecked(false);
    showSelected();
    const int d = data.CurDecimals;
    lblTotals->setText(
        QStringLiteral("Bank Balance %1   Bank Open Items %2   Book Open Items %3   Total %4   "
                       "TB Balance %5   Difference %6")
            .arg(money(data.bankbal, d), money(data.obankbal, d), money(data.obookbal, d),
                 money(data.ototal, d), money(data.tbbal, d), money(data.bdiff, d)));
}

// Lists the vouchers matched to one statement line, identified by its SLNO, and offers to undo the
// match. It can be looked at without an edit, but un-allocating needs one.
void TBankReconExForm::showMatches(int slno) {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("BankMatchesDialog"));
    dialog.setWindowTitle(QStringLiteral("Matched Vouchers"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QTableWidget(&dialog);
    list->setObjectName(QStringLiteral("lstMatches"));
    list->setColumnCount(3);
    list->setHorizontalHeaderLabels(
        {QStringLiteral("Type"), QStringLiteral("Vch. No"), QStringLiteral("Date")});
    const QList<BankMatchedVoucher> matches = data.MatchedVouchers(slno);
    list->setRowCount(int(matches.size()));
    for (int i = 0; i < matches.size(); ++i) {
        list->setItem(i, 0, new QTableWidgetItem(matches[i].tranAbbrev));
        list->setItem(i, 1, new QTableWidgetItem(QString::number(matches[i].voucherNo)));
        list->setItem(i, 2, new QTableWidgetItem(dmy(matches[i].date)));
    }
    layout->addWidget(list);
    auto *unallocate = new QPushButton(QStringLiteral("Un-allocate"), &dialog);
    unallocate->setObjectName(QStringLiteral("btnUnallocate1"));
    unallocate->setEnabled(data.IsEditing());
    layout->addWidget(unallocate);
    // The dialog closes after the attempt in either case, since its list would no longer describe
    // the line once the match is undone.
    connect(unallocate, &QPushButton::clicked, &dialog, [this, slno, &dialog] {
        RunHandler([this, slno] { data.Unallocate(slno); });
        dialog.accept();
    });
    dialog.move(QCursor::pos());
    ExecModal(dialog);
    // The dialog is modal, so this runs after it has closed and picks up what un-allocating
    // changed.
    UpdateControls();
}

// Prints a saved sheet that is not being edited, the same condition that enables the button. The
// template is opened first, so a missing one stops the print before the items are gathered.
void TBankReconExForm::btnPrintClick() {
    if (!data.HasSheet() || data.IsEditing())
        return;
    QFile layout(QStringLiteral(":/documents/layouts/BankReconEx.rtm"));
    if (!layout.open(QIODevice::ReadOnly))
        throw EMvException(QStringLiteral("Report template missing.."));
    // The print rows are filled before the report is output, since it reads them at that time.
    data.FillPrintItems();
    report.loadFromData(layout.readAll(), QStringLiteral("BankReconEx.rtm"));
    const int d = data.CurDecimals;
    DataSet &h = data.fdqBankStHdr;
    // Pads to eight characters so that short figures line up at the right: "528.000" gets one
    // leading space. Longer figures are kept whole, not cut.
    const auto num = [d](Currency v) {
        return QLocale::c().toString(v.toDouble(), 'f', d).rightJustified(8);
    };
    const auto sided = [&h, d](const char *amount, const char *side) {
        return sidedText(h, amount, side, d);
    };
    SetReportText(QStringLiteral("SheetNo"), QString::number(data.SheetNo()), &report);
    SetReportText(QStringLiteral("BankName"), data.BankName(), &report);
    SetReportText(QStringLiteral("Period"), dmy(data.FromDate()) + QStringLiteral(" - ") + dmy(data.ToDate()),
                  &report);
    SetReportText(QStringLiteral("CapBankBal"), QStringLiteral("Bank Balance as on ") + dmy(data.ToDate()),
                  &report);
    SetReportText(QStringLiteral("CapTBBal"), QStringLiteral("TB Balance as on ") + dmy(data.ToDate()),
                  &report);
    // These six figures are the ones refreshTotals() shows on the matching page, so paper and
    // screen agree for the same state of data.
    SetReportText(QStringLiteral("BankBal"), num(data.bankbal), &report);
    SetReportText(QStringLiteral("BankOpItems"), num(data.obankbal), &report);
    SetReportText(QStringLiteral("BookOpItems"), num(data.obookbal), &report);
    SetReportText(QStringLiteral("Total"), num(data.ototal), &report);
    SetReportText(QStringLiteral("TBBal"), num(data.tbbal), &report);
    SetReportText(QStringLiteral("Difference"), num(data.bdiff), &report);
    SetReportText(QStringLiteral("CapBankClosing"),
                  QStringLiteral("Bank Balance as on ") + dmy(data.ToDate()), &report);
    SetReportText(QStringLiteral("CapBookClosing"),
                  QStringLiteral("Book Balance as on ") + dmy(data.ToDate()), &report);
    SetReportText(QStringLiteral("BankOpening"), sided("OP_BALANCE", "OP_DR_CR"), &report);
    SetReportText(QStringLiteral("BankClosing"), sided("CL_BALANCE", "CL_DR_CR"), &report);
    SetReportText(QStringLiteral("BookOpening"), sided("BOP_BALANCE", "BOP_DR_CR"), &report);
    SetReportText(QStringLiteral("BookClosing"), sided("BCL_BALANCE", "BCL_DR_CR"), &report);
    FormatReportAmounts(data.CurrencyCode(), &report);
    OutputReport(&report, {.form = TReportOutput::Form::Printout});
}

// Sets buttons, editors and labels afresh from the state of data. It keeps nothing between calls,
// so the handlers and data events may call it repeatedly and in any order.
void TBankReconExForm::UpdateControls() {
    const bool has = data.HasSheet() || data.IsNew();
    const bool editing = data.IsEditing();
    const bool isNew = data.IsNew();
    // Tells an edit of a saved sheet from the entry of a new one. Refresh, Reconcile and Import
    // are limited to the former.
    const bool existing = editing && !isNew;
    // Starts as true and is replaced by the answer of IsFirstSheet() when there is a sheet. It
    // decides whether the bank's opening can be typed and whether book items can be removed from
    // the list.
    bool first = true;
    if (has)
        RunHandler([&] { first = data.IsFirstSheet(); });
    for (QPushButton *b : {btnFirst, btnPrior, btnNext, btnLast}) b->setEnabled(!editing);
    btnPrint->setEnabled(!editing && data.HasSheet());
    btnRefresh->setEnabled(existing);
    btnAdd1->setEnabled(editing);  // a new sheet's statement lines are typed before its first save too
    btnDel1->setEnabled(editing);
    btnDeleteAll->setEnabled(editing);
    btnResetVerify->setEnabled(editing);
    btnReconcile->setEnabled(existing);
    btnImport->setEnabled(existing);
    btnExport->setEnabled(!editing);
    btnMatch->setEnabled(editing);
    btnAutoReconcile->setEnabled(editing);
    actRemoveFromList->setVisible(editing && first);
    // Bank and dates define the sheet, so they can be entered on a new one and are fixed after
    // that, even during an edit.
    for (DataEditor *e : std::initializer_list<DataEditor *>{cmbBank, edtFromDate, edtToDate})
        e->setReadOnlyState(!isNew);
    // The opening is typed on the first sheet alone; on later ones it is shown but locked.
    for (DataEditor *e : std::initializer_list<DataEditor *>{edtOpBalance, cmbOpSide})
        e->setReadOnlyState(!(editing && first));
    // the books' opening is the ledger's
    for (DataEditor *e : std::initializer_list<DataEditor *>{edtBopBalance, cmbBopSide})
        e->setReadOnlyState(true);
    // Open items are checked and matched, not changed, so these grids stay closed to typing even
    // while the sheet is edited.
    grdBankOpen->setEditable(false);
    grdBookOpen->setEditable(false);
    DataSet &h = data.fdqBankStHdr;
    lblSheetNo->setText(has ? QString::number(data.SheetNo()) : QString());
    showClosings();
    // A new sheet is not asked about, and the label stays hidden unless PeriodClosed() returns
    // true.
    bool closed = false;
    if (data.HasSheet())
        RunHandler([&] { closed = data.PeriodClosed(); });
    lblClosed->setVisible(closed);
    lblCurrency->setText(has ? data.CurrencyCode() : QString());
    lblStatus->setText(
        has ? QStringLiteral("Created by: %1   Created on: %2   Modified by: %3   Modified on: %4")
                  .arg(h.FieldByName(QStringLiteral("USER_ID")).AsString(),
                       dmy(h.FieldByName(QStringLiteral("CREATED_ON")).AsDate()),
                       h.FieldByName(QStringLiteral("LASTUSER")).AsString(),
                       dmy(h.FieldByName(QStringLiteral("MODIFIED_ON")).AsDate()))
            : QString());
}

// Kept apart from UpdateControls() so that a change of a closing field can redraw these two labels
// without going through all the buttons. With no sheet the labels are blank, and the header row is
// not read.
void TBankReconExForm::showClosings() {
    const bool has = data.HasSheet() || data.IsNew();
    DataSet &h = data.fdqBankStHdr;
    lblClosing->setText(has ? sidedText(h, "CL_BALANCE", "CL_DR_CR", data.CurDecimals) : QString());
    lblBookClosing->setText(has ? sidedText(h, "BCL_BALANCE", "BCL_DR_CR", data.CurDecimals) : QString());
}
