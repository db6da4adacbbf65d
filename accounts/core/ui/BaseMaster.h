#pragma once
// TBaseMasterForm: base of every master and single-record entry screen. A descendant binds its dataset to
// dsEntry; the toolbar (New, Edit, Save, Undo, Delete, Search, Close) and the editors then follow that
// dataset's state, and the rights flags are checked when a button is pressed. Handlers are virtual: a
// descendant overrides one and calls the base handler first. Handlers raise the program's exceptions; a
// button click shows them with the standard message dialog (a SilentAbort shows nothing).
// FormCreate runs once, after construction, before the first FormShow. Main thread only.

#include "platform/data/DataSource.h"
#include "platform/ui/DataControls.h"
#include "shell/ScreenBase.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCloseEvent;
class QKeyEvent;
class QMenu;
class QPushButton;
class QVBoxLayout;

// The editor status rule over every widget below root (see BaseMaster.cpp); screens that are not base
// screens apply it to their own editors.
void ChangeEditorStatus(QWidget *root, bool ReadOnlyStatus);

class TBaseMasterForm : public TScreenBase {
    Q_OBJECT
    // What the tab host asks before it lets anything replace or close the screen.
    Q_PROPERTY(bool UnsavedChanges READ HasUnsavedChanges)
public:
    explicit TBaseMasterForm(QWidget *parent = nullptr);
    ~TBaseMasterForm() override;

    // Editor status rule: visits every widget of the screen in creation order (see BaseMaster.cpp).
    virtual void ChangeStatus(bool ReadOnlyStatus);

    // Something typed waits for Save or Undo (the test the close guard makes).
    bool HasUnsavedChanges() const;

    // ---- components
    QWidget *Panel1;
    DBNavigator *cxDBNavigator;
    QPushButton *btnFind;
    QPushButton *btnNew;
    QPushButton *btnEdit;
    QPushButton *btnSave;
    QPushButton *btnUndo;
    QPushButton *btnDelete;
    QPushButton *CloseBtn;
    DataSource dsEntry;
    QMenu *PopupMenu;
    QLabel *cxLabel;
    DBLookupCombo *cxDBLookupComboBox;
    DBTextEdit *cxDBTextEdit;
    QWidget *ClientArea;  // descendants place their editors here
    QVBoxLayout *ClientLayout;

    // ---- handlers
    virtual void FormCreate();
    virtual void FormShow();
    virtual void FormClose();
    virtual void FormCloseQuery(bool &CanClose);
    // Returns true when the key was swallowed.
    virtual bool FormKeyPress(QKeyEvent *Key);
    virtual void btnNewClick();
    virtual void btnEditClick();
    virtual void btnSaveClick();
    virtual void btnUndoClick();
    virtual void btnDeleteClick();
    virtual void CloseBtnClick();
    virtual void dsEntryStateChange();

protected:
    void FirstShow() override { EnsureCreated(); }
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab from a field of the screen go to the next control the user can type in or press.
    bool focusNextPrevChild(bool next) override;
    // Connects a button to a handler run through RunHandler.
    void bindClick(QPushButton *button, std::function<void()> handler);
    void EnsureCreated();

private:
    bool created_ = false;
    std::optional<bool> editorStatus_;  // the status ChangeStatus last gave the editors
};
