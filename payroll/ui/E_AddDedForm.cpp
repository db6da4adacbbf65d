/*
 * Shows one month's additions and deductions in a grid and edits the current row in the editors
 * below it. Grid and editors share the data source Data.Rows.ds, so moving in the grid moves the
 * editors along. Choosing a month reloads the rows through Data.SetMonth, and the buttons hand
 * their work to Data. SetButtons derives what is enabled from the data's state; it runs after each
 * button handler, each month change and each state change of the rows.
 */
#include "E_AddDedForm.h"

#include "E_ScreenParts.h"
#include "platform/data/Field.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "shell/dxPrintPreview.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TE_AddDedForm::TE_AddDedForm(QWidget *parent) : TScreenForm(parent) {
    setWindowTitle(QStringLiteral("Additions / Deductions"));
    auto *l = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Month"), this));
    // Left empty here; FormShow fills it once the periods are loaded.
    cmbMonth = MonthCombo(this, {}, -1);
    top->addWidget(cmbMonth);
    top->addStretch();
    l->addLayout(top);
    cxGrid = ListGrid(this, "cxGrid", &Data.Rows.ds,
                      {{"EMPNAME", "Employee"},
                       {"ID", "ID"},
                       {"PAYMENTDESC", "Payment"},
                       {"AMOUNT", "Amount"},
                       {"NARRATION", "Narration"}});
    l->addWidget(cxGrid, 1);
    auto *form = new QFormLayout;
    lcbEmployee = new DBLookupCombo(this);
    lcbEmployee->setObjectName(QStringLiteral("lcbEmployee"));
    lcbEmployee->setListSource(&Data.EmployeesL.cds, QStringLiteral("AC_CODE"),
                               QStringLiteral("EMPNAME;AC_CODE"));
    lcbPayment = new DBLookupCombo(this);
    lcbPayment->setObjectName(QStringLiteral("lcbPayment"));
    lcbPayment->setListSource(&Data.PayItemsL.cds, QStringLiteral("PAYMENTID"),
                              QStringLiteral("PAYMENTDESC"));
    edtNarration = new DBTextEdit(this);
    edtNarration->setObjectName(QStringLiteral("edtNarration"));
    edtAmount = new DBCalcEdit(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    const std::pair<DataEditor *, const char *> bound[] = {{lcbEmployee, "AC_CODE"},
                                                           {lcbPayment, "PAYMENTID"},
                                                           {edtNarration, "NARRATION"},
                                                           {edtAmount, "AMOUNT"}};
    for (const auto &[editor, field] : bound) {
        editor->setDataSource(&Data.Rows.ds);
        editor->setDataField(QLatin1String(field));
    }
    form->addRow(QStringLiteral("Employee"), lcbEmployee);
    form->addRow(QStringLiteral("Payment"), lcbPayment);
    form->addRow(QStringLiteral("Narration"), edtNarration);
    form->addRow(QStringLiteral("Amount"), edtAmount);
    l->addLayout(form);
    auto *buttons = new QHBoxLayout;
    btnAdd = PayrollButton(this, "btnAdd", QStringLiteral("&Add"));
    btnEdit = PayrollButton(this, "btnEdit", QStringLiteral("&Edit"));
    btnDelete = PayrollButton(this, "btnDelete", QStringLiteral("&Delete"));
    btnSave = PayrollButton(this, "btnSave", QStringLiteral("&Save"));
    btnUndo = PayrollButton(this, "btnUndo", QStringLiteral("Undo"));
    btnPrint = PayrollButton(this, "btnPrint", QStringLiteral("&Print"));
    btnClose = PayrollButton(this, "btnClose", QStringLiteral("&Close"));
    for (QPushButton *b : {btnAdd, btnEdit, btnDelete, btnSave, btnUndo, btnPrint}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    l->addLayout(buttons);

    // Wraps a handler in RunHandler and refreshes the buttons afterwards, so a change in the
    // number of pending rows shows even when the dataset's state stays the same.
    const auto click = [this](QPushButton *b, void (TE_AddDedForm::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] {
            RunHandler([this, handler] { (this->*handler)(); });
            SetButtons();
        });
    };
    click(btnAdd, &TE_AddDedForm::btnAddClick);
    click(btnEdit, &TE_AddDedForm::btnEditClick);
    click(btnDelete, &TE_AddDedForm::btnDeleteClick);
    click(btnSave, &TE_AddDedForm::btnSaveClick);
    click(btnUndo, &TE_AddDedForm::btnUndoClick);
    click(btnPrint, &TE_AddDedForm::btnPrintClick);
    // Close skips the helper: there are no buttons to refresh on a screen that is going away.
    connect(btnClose, &QPushButton::clicked, this, [this] { close(); });
    Data.Rows.ds.OnStateChange = [this](DataSource &) { SetButtons(); };
    SetEnterGoesOn();
}

void TE_AddDedForm::FormShow() {
    Data.LoadPeriods();
    const int index = DefaultPeriodIndex(Data.Periods);
    FillMonths(cmbMonth, Data.Periods, index);
    if (index >= 0)
        Data.SetMonth(Data.Periods[index]);
    // Connected only after the combo is filled and the first month set, otherwise filling it would
    // already load months through MonthChanged.
    connect(cmbMonth, &QComboBox::currentIndexChanged, this, [this] {
        RunHandler([this] { MonthChanged(); });
        SetButtons();
    });
    SetButtons();
}

void TE_AddDedForm::FormClose() {
    // Both links are cut before the data closes, so closing the datasets does not call back into
    // SetButtons or MonthChanged.
    disconnect(cmbMonth, nullptr, this, nullptr);
    Data.Rows.ds.OnStateChange = nullptr;
    Data.Close();
    TScreenForm::FormClose();
}

void TE_AddDedForm::MonthChanged() {
    const int i = cmbMonth->currentIndex();
    // The index is -1 while nothing is selected; the rows then stay as they are.
    if (i >= 0 && i < Data.Periods.size())
        Data.SetMonth(Data.Periods[i]);
}

// With an open month and no edit, Add is on, and Edit and Delete too if there are rows. During an
// edit these go off, and Save, Undo and the editors come on. After an edit that left unsaved
// changes, Add and Save are on together. In a month that is not editable all of them are off.
void TE_AddDedForm::SetButtons() {
    DataSet &rows = Data.cdsRows;
    const bool editing = rows.Active() && rows.IsEditing();
    const bool add = Data.Editable && !editing;
    btnAdd->setEnabled(add);
    btnEdit->setEnabled(add && rows.Active() && !rows.IsEmpty());
    btnDelete->setEnabled(add && rows.Active() && !rows.IsEmpty());
    // Editable without add can only mean that a row is being edited.
    const bool entry = Data.Editable && !add;
    // Changes already posted to the dataset but not yet saved also count, so a deleted row can
    // still be saved or undone.
    const bool pending = entry || (Data.Editable && rows.Active() && rows.ChangeCount() > 0);
    btnSave->setEnabled(pending);
    btnUndo->setEnabled(pending);
    for (QWidget *w : std::initializer_list<QWidget *>{lcbEmployee, lcbPayment, edtNarration, edtAmount})
        w->setEnabled(entry);
}

void TE_AddDedForm::btnAddClick() {
    Data.Add();
    lcbEmployee->setFocus();
}

void TE_AddDedForm::btnEditClick() {
    // Repeats the button's own conditions, so a call that does not come from the enabled button
    // cannot open an edit on an empty or closed month.
    if (!Data.Editable || Data.cdsRows.IsEmpty())
        return;
    Data.cdsRows.Edit();
    lcbEmployee->setFocus();
}

void TE_AddDedForm::btnSaveClick() {
    Data.Save();
}

void TE_AddDedForm::btnUndoClick() {
    Data.Undo();
}

void TE_AddDedForm::btnDeleteClick() {
    // Anything but Yes, closing the box included, leaves the row alone.
    if (MessageDlg(QStringLiteral("Are you sure to delete?"), mtInformation, mbYesNo) != mrYes)
        return;
    Data.DeleteCurrent();
}

void TE_AddDedForm::btnPrintClick() {
    PreviewGrid(cxGrid, QStringLiteral("Additions and Deductions Preview"),
                QStringLiteral("Additions and Deductions"), true, false);
}
