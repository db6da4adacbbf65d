#pragma once
// Small pieces the report screens of this subsystem share: titled radio groups, the file dialogs (run
// through ExecModal, so tests answer them by object name) and "Open Saved Report". Main thread only.

#include "reports/finance/rules/LedgerData.h"
#include "shell/WinUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DataGrid;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QWidget;

// A box titled title with one radio button per item, laid out in columns; button ids are ids (or the
// positions), the first button checked.
QButtonGroup *MakeRadioGroup(QWidget *parent, const QString &title, const QStringList &items, int columns,
                             QGroupBox **box = nullptr, const QList<int> &ids = {});

// Code-and-name lists in a combo box: the name shown, the code as the item's data; an empty first item
// stands for no choice.
void FillCodeCombo(QComboBox *combo, const QList<CodeName> &rows);
QString ComboCode(const QComboBox *combo);

// A file chosen in a dialog of our own ("FinFileDialog"): empty when cancelled. For saving, the name of the
// filter chosen comes back in chosenFilter.
QString ChooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
QString ChooseSaveFile(QWidget *parent, const QString &caption, const QString &path, const QString &filter,
                       QString *chosenFilter = nullptr);

// "Export": the grid's shown rows written as a spreadsheet, text, HTML or XML file by the type chosen in the
// save dialog (htmlSuffix ".htm" or ".html"); the path written, empty when cancelled.
QString ExportGridToChosenFile(QWidget *parent, DataGrid *grid, const QString &caption, const QString &path,
                               const QString &htmlSuffix);

// "Open Saved Report": the PDF viewer screen in a tab of the main window when the program has one, else a
// saved PDF of the output folder chosen and opened with the desktop's viewer.
void OpenSavedReport(QWidget *parent);
