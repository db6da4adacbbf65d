#pragma once
// TCodeListForm: what the small master screens share on top of TBaseMasterForm: a list grid of the rows
// beside a column of captioned editors bound to dsEntry, and a save that writes the dataset's change
// log and tells the user when the database refused a row. Refused rows stay pending on the screen (Save
// and Undo stay enabled) until they are saved again or undone. Main thread only.

#include "accounts/core/ui/BaseMaster.h"

#include <QStringList>

#include <functional>

#include <initializer_list>
#include <utility>

class DataGrid;
class QFormLayout;
class QGroupBox;

class TCodeListForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TCodeListForm(QWidget *parent = nullptr);

    DataGrid *cxGrid;    // the list
    QWidget *EditPanel;  // the editors' column
    QFormLayout *EditLayout;

    void btnUndoClick() override;
    void dsEntryStateChange() override;
    void FormClose() override;

protected:
    // Binds dsEntry to the dataset unless it is bound, and (re)opens the dataset.
    void BindAndReopen(DataSet &dataSet);
    // Captioned editors in EditLayout (or in the given form layout of a group), bound to dsEntry.
    DBTextEdit *AddText(const char *name, const QString &caption, const char *field, bool upperCase = false,
                        QFormLayout *into = nullptr);
    DBCalcEdit *AddNumber(const char *name, const QString &caption, const char *field,
                          QFormLayout *into = nullptr);
    DBCheckBox *AddCheck(const char *name, const QString &caption, const char *field, const QVariant &checked,
                         const QVariant &unchecked, QFormLayout *into = nullptr);
    DBLookupCombo *AddLookup(const char *name, const QString &caption, const char *field, DataSet *list,
                             const QString &keyField, const QString &listFields, QFormLayout *into = nullptr);
    QGroupBox *AddGroup(const char *name, const QString &caption, QFormLayout *&layout);
    // Writes every editor's pending text into its field (the save checks read the fields).
    void CommitEditors();
    // Posts the row being edited, then writes the change log of dsEntry's dataset (maxErrors as
    // ApplyUpdates). Raises EMvException "Error: " + the server's message when a row was refused.
    void PostAndApply(int maxErrors);
    // The same for any dataset.
    static void ApplyReporting(DataSet &dataSet, int maxErrors);
};

// Calls f whenever the widget loses the focus (a code completed from its series on leaving the editor).
void OnFocusOut(QWidget *widget, std::function<void()> f);
// A list grid of read-only columns: (field, caption) pairs in order.
void ListColumns(DataGrid *grid, std::initializer_list<std::pair<const char *, const char *>> columns);
// A field's text without its surrounding blanks.
QString TrimmedField(DataSet &ds, const char *field);

// The Save and Undo buttons of a screen are enabled while the row is edited or its dataset holds changes
// the database has not taken yet.
bool HasPendingWork(const DataSet *dataSet);
