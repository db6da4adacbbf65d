/*
 * Edits currencies together with their dated rates, which live in a second dataset behind
 * dsCurrencyDet. FormCreate opens both datasets of dmAccounts, and rates are then typed in the
 * grid or fetched from a web service. One Save and one Undo serve both: state changes of the rates
 * are routed into dsEntryStateChange, which keeps the main buttons on while a rate is pending.
 * Saving checks the currency's fields first and then leaves the writing of both datasets to
 * dmAccounts, which must exist from FormCreate to FormClose.
 */
#include "accounts/core/ui/CurrencyForm.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/CurrencyConvertor.h"
#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/WaitWindow.h"
#include "shell/WinUtils.h"
#include "shell/core/Errors.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shown for whatever exception a fetch raises; the exception's own text is not passed on.
const QString kServiceFailed =
    QStringLiteral("Cannot connect to webservice to get currency rate!\nPlease enter rates manually.");
}

TCurrencyForm::TCurrencyForm(QWidget *parent) : TCodeListForm(parent) {
    setWindowTitle(QStringLiteral("Currency"));
    edtCode = AddText("edtCode", QStringLiteral("Currency Code"), "CURRENCY_CODE", true);
    edtName = AddText("edtName", QStringLiteral("Currency Name"), "CURRENCY_NAME", true);
    edtDecimals = AddNumber("edtDecimals", QStringLiteral("Decimals"), "DECIMALS");
    edtPrefix = AddText("edtPrefix", QStringLiteral("Prefix"), "PREFIX", true);
    edtSuffix = AddText("edtSuffix", QStringLiteral("Suffix"), "SUFFIX", true);
    edtRate = AddNumber("edtRate", QStringLiteral("Rate"), "CONV_FACTOR");

    auto *rates = new QGroupBox(QStringLiteral("Rates"), EditPanel);
    auto *rl = new QVBoxLayout(rates);
    cxgrdRates = new DataGrid(rates);
    cxgrdRates->setObjectName(QStringLiteral("cxgrdRates"));
    cxgrdRates->setDataSource(&dsCurrencyDet);
    cxgrdRates->setAppendAllowed(true);
    rl->addWidget(cxgrdRates);
    auto *buttons = new QHBoxLayout;
    btnAddRate = new QPushButton(QStringLiteral("Add"), rates);
    btnAddRate->setObjectName(QStringLiteral("btnAddRate"));
    btnDeleteRate = new QPushButton(QStringLiteral("Delete"), rates);
    btnDeleteRate->setObjectName(QStringLiteral("btnDeleteRate"));
    buttons->addWidget(btnAddRate);
    buttons->addWidget(btnDeleteRate);
    buttons->addStretch();
    rl->addLayout(buttons);
    EditLayout->addRow(rates);

    btnGetRate = new QToolButton(Panel1);
    btnGetRate->setObjectName(QStringLiteral("btnGetRate"));
    btnGetRate->setText(QStringLiteral("Get Currency Rate"));
    // The button has no action of its own, so a click opens the menu at once.
    btnGetRate->setPopupMode(QToolButton::InstantPopup);
    GetRateMenu = new QMenu(btnGetRate);
    GetRateMenu->addAction(QStringLiteral("Update Selected"), this,
                           [this] { RunHandler([this] { UpdateSelected1Click(); }); });
    GetRateMenu->addAction(QStringLiteral("Update All"), this,
                           [this] { RunHandler([this] { UpdateAll1Click(); }); });
    btnGetRate->setMenu(GetRateMenu);
    lblGettingRate = new QLabel(QStringLiteral("Getting Currency Rate from the Web"), Panel1);
    lblGettingRate->setObjectName(QStringLiteral("lblGettingRate"));
    lblGettingRate->hide();
    if (auto *bar = qobject_cast<QHBoxLayout *>(Panel1->layout())) {
        // Inserting at count() - 1 keeps the bar's last item last. With 6 items the button goes to
        // index 5; the count is then 7, so the label goes to index 6, right after the button.
        bar->insertWidget(bar->count() - 1, btnGetRate);
        bar->insertWidget(bar->count() - 1, lblGettingRate);
    }
    bindClick(btnAddRate, [this] { btnAddRateClick(); });
    bindClick(btnDeleteRate, [this] { btnDeleteRateClick(); });
    // Edits of the rates do not pass through dsEntry, so without this hook a changed rate would
    // leave Save and Undo as they were.
    dsCurrencyDet.OnStateChange = [this](DataSource &) { RunHandler([this] { dsEntryStateChange(); }); };
}

TCurrencyForm::~TCurrencyForm() {
    // The handler captures this. Members are destroyed after this body, and a state change
    // signalled then would call into a form already partly gone.
    dsCurrencyDet.OnStateChange = nullptr;
}

void TCurrencyForm::FormCreate() {
    if (!dsCurrencyDet.GetDataSet())
        dsCurrencyDet.SetDataSet(&dmAccounts->cdsCurrencyDet);
    BindAndReopen(dmAccounts->cdsCurrency);
    // BindAndReopen serves only dsEntry's dataset, so the rates are closed and opened again here
    // to be read afresh as well.
    DataSet &det = dmAccounts->cdsCurrencyDet;
    if (det.Active())
        det.Close();
    det.Open();
    listColumns();
    // Runs last, when both datasets are open and the grids have their columns.
    TCodeListForm::FormCreate();
}

void TCurrencyForm::listColumns() {
    cxGrid->clearColumns();
    cxGrid->addColumn(QStringLiteral("CURRENCY_CODE"), QStringLiteral("Currency Code")).readOnly = true;
    cxGrid->addColumn(QStringLiteral("CURRENCY_NAME"), QStringLiteral("Currency Name")).readOnly = true;
    cxGrid->columnsChanged();
    cxGrid->setIncrementalSearch(true);
    cxgrdRates->clearColumns();
    // In the rates grid only the date and the rate can be typed, each with an editor of its kind;
    // the code is just shown.
    cxgrdRates->addColumn(QStringLiteral("CURRENCY_CODE"), QStringLiteral("Currency Code")).readOnly = true;
    cxgrdRates->addColumn(QStringLiteral("NDATE"), QStringLiteral("Date")).editor = ColumnEditor::Date;
    cxgrdRates->addColumn(QStringLiteral("CONV_FACTOR"), QStringLiteral("Rate")).editor = ColumnEditor::Calc;
    cxgrdRates->columnsChanged();
}

void TCurrencyForm::FormClose() {
    TCodeListForm::FormClose();
    // The inherited close covers only the dataset of dsEntry.
    dmAccounts->cdsCurrencyDet.Close();
}

void TCurrencyForm::btnNewClick() {
    TCodeListForm::btnNewClick();
    edtCode->setFocus();
}

void TCurrencyForm::btnAddRateClick() {
    DataSet &det = dmAccounts->cdsCurrencyDet;
    if (!det.Active())
        return;
    // Text still sitting in a currency editor goes into its field before the focus moves to the
    // rates grid.
    CommitEditors();
    det.Append();
    cxgrdRates->setFocus();
    cxgrdRates->focusFirstCellOfCurrentRow();
    // Sent only after the grid has the focus and the new row's first cell is current, since the
    // key press is meant for that cell.
    SimulateKeyPress(13);
}

void TCurrencyForm::btnDeleteRateClick() {
    DataSet &det = dmAccounts->cdsCurrencyDet;
    if (!det.Active() || det.IsEmpty())
        return;
    // The deleted row waits in the change log: Save writes the deletion, and Undo brings the row
    // back through CancelUpdates.
    if (MessageDlg(QStringLiteral("Delete this Record?"), mtConfirmation, mbYesNo) == mrYes)
        det.Delete();
}

// The checks read fields, not editors, so the editors are committed first. The first check that
// fails throws before the base's save is reached, leaving the entry on the screen to be corrected.
void TCurrencyForm::btnSaveClick() {
    CommitEditors();
    DataSet &c = dmAccounts->cdsCurrency;
    // Comes before the checks so that they see any change it makes to the currency row.
    dmAccounts->SettlePendingRate();
    if (c.FieldByName(QStringLiteral("CURRENCY_CODE")).AsString().trimmed().isEmpty())
        throw InitError(QStringLiteral("Currency Code cannot be empty."));
    // Zero and negative values are refused; 1 is the smallest that passes.
    if (!(c.FieldByName(QStringLiteral("DECIMALS")).AsInteger() > 0))
        throw InitError(QStringLiteral("Invalid value for decimal."));
    if (c.FieldByName(QStringLiteral("PREFIX")).AsString().trimmed().isEmpty())
        throw InitError(QStringLiteral("Prefix cannot be empty."));
    if (!(c.FieldByName(QStringLiteral("CONV_FACTOR")).AsFloat() > 0))
        throw InitError(QStringLiteral("Invalid value for Conv.Rate"));
    // PostAndApply is not used here because it would write the currency's change log on its own,
    // apart from the rates.
    TBaseMasterForm::btnSaveClick();
    // The currency and its dated rates in one transaction: a rate is never saved without its factor.
    const TRowSaveResult saved = dmAccounts->SaveCurrency();
    if (!saved.saved()) {
        // A refusal arrives as a result, not as an exception. The buttons are set before throwing
        // so that Save and Undo stay open for the pending rows.
        dsEntryStateChange();
        throw EMvException(QStringLiteral("Error: ") + saved.message);
    }
    // Reached only after a successful write, so the re-read does not meet refused rows.
    c.Refresh();
    dmAccounts->ReopenCurrencyList();
    dsEntryStateChange();
}

void TCurrencyForm::btnUndoClick() {
    DataSet &det = dmAccounts->cdsCurrencyDet;
    if (det.Active()) {
        // A rate still being edited is cancelled first; CancelUpdates then drops the rates already
        // posted. The rates go before the currency because the inherited undo ends in
        // dsEntryStateChange, which would still find them pending and keep Save and Undo enabled.
        if (det.State() != DataSetState::Browse)
            det.Cancel();
        det.CancelUpdates();
    }
    TCodeListForm::btnUndoClick();
}

void TCurrencyForm::dsEntryStateChange() {
    TCodeListForm::dsEntryStateChange();
    // The inherited method looks only at the currency. If one rate of an untouched currency is
    // deleted, the currency has no changes but the rates have 1, so Save and Undo are turned on
    // here and New, Edit and Delete off until the rate is saved or undone.
    if (HasPendingWork(dsCurrencyDet.GetDataSet())) {
        btnSave->setEnabled(true);
        btnUndo->setEnabled(true);
        btnNew->setEnabled(false);
        btnEdit->setEnabled(false);
        btnDelete->setEnabled(false);
        ChangeStatus(false);
    }
    // The state of btnNew stands for browsing, so it must be read after the block above has had
    // its say.
    const bool browsing = btnNew->isEnabled();
    // Rates can be added or deleted without pressing Edit first; an open currency dataset is
    // enough.
    btnAddRate->setEnabled(dsEntry.GetDataSet() && dsEntry.GetDataSet()->Active());
    btnDeleteRate->setEnabled(btnAddRate->isEnabled());
    btnGetRate->setEnabled(browsing || btnSave->isEnabled());
}

void TCurrencyForm::fetchRates(bool all) {
    DataSet &c = dmAccounts->cdsCurrency;
    if (!c.Active() || c.IsEmpty())
        return;
    WaitCursor wait;
    lblGettingRate->show();
    // Lets the label be painted before the service call holds up the main thread.
    QApplication::processEvents();
    std::unique_ptr<CurrencyConvertorSoap> own;
    // A Service that has been set is used and stays with its owner; otherwise one is created and
    // freed by own when the method ends.
    CurrencyConvertorSoap *service = Service;
    if (!service) {
        own = GetCurrencyRateService();
        service = own.get();
    }
    try {
        // Updating all currencies can take many calls, so it gets a callback that keeps the window
        // handling events in between.
        if (all)
            UpdateAllCurrencyRates(c, dmAccounts->cdsCurrencyDet, dmAccounts->AC_BaseCurrency(), *service,
                                   [] { QApplication::processEvents(); });
        else
            UpdateSelectedCurrencyRate(c, dmAccounts->cdsCurrencyDet, dmAccounts->AC_BaseCurrency(),
                                       *service);
    } catch (const std::exception &) {
        // The label is hidden before the message, which waits for the user. Nothing already
        // changed is undone here, so the buttons are set again to match what the datasets now
        // hold.
        lblGettingRate->hide();
        dsEntryStateChange();
        MessageDlg(kServiceFailed, mtInformation, mbOK);
        return;
    }
    lblGettingRate->hide();
    // Fetched rates may have left changes in either dataset, and Save and Undo have to follow
    // them.
    dsEntryStateChange();
}

void TCurrencyForm::UpdateSelected1Click() {
    fetchRates(false);
}

void TCurrencyForm::UpdateAll1Click() {
    fetchRates(true);
}
