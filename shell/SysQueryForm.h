#pragma once
// The SQL console TSysQueryForm ("System Query") and the maintenance screen TUpgradeScriptForm. The
// console's rules and its access check are TSysQueryData (shell/core/SysQuery.h): the screen cannot be
// made for anyone but an administrator who signed in with his password.

#include "shell/ScreenBase.h"
#include "shell/core/SysQuery.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QRadioButton;

class TSysQueryForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TSysQueryForm(QWidget *parent = nullptr);
    ~TSysQueryForm() override;

    void ExecuteQueryClick();
    void ApplyUpdatesClick();
    void ExportClick();
    void ExecuteScriptClick();
    void ReadAndExecuteScriptClick();
    void GenerateInsertScriptClick();
    void SetDatabaseClick();
    void SelectImportFileClick();
    void TableChanged();
    void ImportClick();

    std::unique_ptr<TSysQueryData> data;
    QTabWidget *pages = nullptr;
    QPlainTextEdit *memSQL = nullptr, *memScript = nullptr;
    QLineEdit *edtIndex = nullptr;
    DataGrid *grdResult = nullptr;
    QLabel *lblDatabase = nullptr, *lblFile = nullptr;
    QPushButton *btnExecute = nullptr, *btnApply = nullptr, *btnExport = nullptr, *btnPrint = nullptr,
                *btnSetDatabase = nullptr, *btnTables = nullptr, *btnViews = nullptr, *btnFields = nullptr,
                *btnGenerators = nullptr, *btnMismatched = nullptr, *btnExecuteScript = nullptr,
                *btnReadScript = nullptr, *btnGenerateInsert = nullptr, *btnSelectFile = nullptr,
                *btnImport = nullptr, *btnClose = nullptr;
    QComboBox *cbTable = nullptr;
    QTableWidget *tblFields = nullptr;  // field, spreadsheet column
    QSpinBox *spnFirstRow = nullptr, *spnLastRow = nullptr;
    QRadioButton *rbInsert = nullptr, *rbUpdate = nullptr;
    QComboBox *cbKeyColumn = nullptr;
    QList<QStringList> sheet;  // the import file's active sheet, rows of cells

    // File and text choosers (tests answer them).
    std::function<QString()> OpenScriptDialog, OpenImportDialog, SaveExportDialog;
    std::function<QString(const QString &)> AskDatabase;  // pre-filled answer -> answer ("" cancels)

private:
    // One builder per tab, called in the order of the tabs.
    void buildSqlPage();
    void buildImportPage();
    void buildScriptPage();
    bool tablesListed_ = false;
};

class TUpgradeScriptForm : public QDialog {
    Q_OBJECT
public:
    explicit TUpgradeScriptForm(QWidget *parent = nullptr);
    ~TUpgradeScriptForm() override;

    void SetDatabaseVersionClick();
    void UpgradeDatabaseClick();
    void SystemQueryClick();
    void SaveClick();
    void CreateDocClick();
    void MoveDocClick();
    // Save only while a script row is being edited or inserted; Add and Delete only while none is.
    void UpdateScriptButtons();

    QLineEdit *edtVersion = nullptr;
    DataGrid *grdScripts = nullptr, *grdSearch = nullptr;
    QPlainTextEdit *memScript = nullptr;
    QPushButton *btnSetVersion = nullptr, *btnUpgrade = nullptr, *btnRestore = nullptr,
                *btnSystemQuery = nullptr, *btnAdd = nullptr, *btnDelete = nullptr, *btnSave = nullptr,
                *btnClose = nullptr, *btnCreateDoc = nullptr, *btnMoveDoc = nullptr;
    QString ScriptFile;
    DataSource dsScripts;
};

// The restore wizard of data administration in a mode; unset: "Restore Data" is not offered.
extern std::function<void(int mode)> ShowRestoreHook;

// The maintenance screen from the sign-in: true when it closed with OK.
bool ShowUpgradeScriptForm();
