/*
 * Supplies the shared widgets and file handling of the report screens. MakeRadioGroup builds a
 * framed set of choices, while FillCodeCombo and ComboCode form a pair: the first stores codes as
 * item data and the second reads the current one back. Both file choosers go through one dialog
 * routine, whose empty result means that nothing was chosen. The grid export uses the save chooser
 * and picks the writer from the selected filter; OpenSavedReport uses the open chooser only when
 * no viewer screen could be brought up.
 */
#include "reports/finance/FinScreenUtils.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/MessageDlg.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/UiErrors.h"
#include "shell/Main.h"
#include "shell/ReportDelivery.h"
#include "shell/ScreenRegistry.h"
#include "shell/WinUtils.h"
#include "shell/core/GlobalVars.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>

// The button group is a child of the frame, so it is destroyed with it. A short or empty ids list
// falls back to the item's position. Items fill row by row: with 2 columns, item 4 goes to row 2,
// column 0.
QButtonGroup *MakeRadioGroup(QWidget *parent, const QString &title, const QStringList &items, int columns,
                             QGroupBox **box, const QList<int> &ids) {
    auto *frame = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(frame);
    auto *group = new QButtonGroup(frame);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], frame);
        group->addButton(b, ids.value(i, i));
        // qMax keeps a column count of zero from causing a division by zero.
        grid->addWidget(b, i / qMax(1, columns), i % qMax(1, columns));
    }
    if (!group->buttons().isEmpty())
        group->buttons().first()->setChecked(true);
    if (box)
        *box = frame;
    return group;
}

void FillCodeCombo(QComboBox *combo, const QList<CodeName> &rows) {
    // Signals stay blocked while the list is rebuilt, so a screen that reacts to the combo's
    // changes must refresh itself afterwards.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(QString(), QString());
    for (const CodeName &r : rows) combo->addItem(r.name.isEmpty() ? r.code : r.name, r.code);
    combo->setCurrentIndex(0);
}

// The blank first item and a combo with no current item both give an empty string.
QString ComboCode(const QComboBox *combo) {
    return combo->currentData().toString();
}

namespace {
QString runFileDialog(QWidget *parent, QFileDialog::AcceptMode mode, const QString &caption,
                      const QString &path, const QString &filter, QString *chosenFilter) {
    QFileDialog dialog(parent, caption, path, filter);
    dialog.setObjectName(QStringLiteral("FinFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // Written only after acceptance; on cancel the caller's string keeps its value.
    if (chosenFilter)
        *chosenFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}
}  // namespace

QString ChooseOpenFile(QWidget *parent, const QString &caption, const QString &folder,
                       const QString &filter) {
    return runFileDialog(parent, QFileDialog::AcceptOpen, caption, folder, filter, nullptr);
}

QString ChooseSaveFile(QWidget *parent, const QString &caption, const QString &path, const QString &filter,
                       QString *chosenFilter) {
    return runFileDialog(parent, QFileDialog::AcceptSave, caption, path, filter, chosenFilter);
}

QString ExportGridToChosenFile(QWidget *parent, DataGrid *grid, const QString &caption, const QString &path,
                               const QString &htmlSuffix) {
    QString filter;
    const QString file = ChooseSaveFile(
        parent, caption, path,
        QStringLiteral("Excel File (*.xlsx);;Text File (*.txt);;HTML File (*.htm);;XML File (*.xml)"),
        &filter);
    if (file.isEmpty())
        return {};
    // The selected filter decides the type, not the typed name. A name "ledger" with the HTML
    // filter and htmlSuffix ".html" becomes "ledger.html"; "ledger.txt" with the Excel filter
    // becomes "ledger.txt.xlsx". A filter matching none of the three tests falls to .xlsx.
    const QString suffix = filter.contains(QLatin1String("*.txt"))   ? QStringLiteral(".txt")
                           : filter.contains(QLatin1String("*.htm")) ? htmlSuffix
                           : filter.contains(QLatin1String("*.xml")) ? QStringLiteral(".xml")
                                                                     : QStringLiteral(".xlsx");
    const QString out = file.endsWith(suffix, Qt::CaseInsensitive) ? file : file + suffix;
    if (suffix == QLatin1String(".txt"))
        grid->exportToText(out);
    else if (suffix == htmlSuffix)
        grid->exportToHtml(out);
    else if (suffix == QLatin1String(".xml"))
        grid->exportToXml(out);
    else
        grid->exportToXlsx(out);
    return out;
}

void OpenSavedReport(QWidget *parent) {
    if (IsScreenClassRegistered(QStringLiteral("TPDFViewerForm"))) {
        if (MainForm) {
            MainForm->CreateForm(QStringLiteral("TPDFViewerForm"), nullptr, QString());
            return;
        }
        // Without a main form the viewer is placed in the report tabs directly. If neither host
        // exists, or the screen can't be created, control falls through to the file dialog.
        if (ReportPageControl) {
            if (QWidget *viewer = CreateScreen(QStringLiteral("TPDFViewerForm"), nullptr)) {
                ReportPageControl->setCurrentIndex(
                    ReportPageControl->addTab(viewer, QStringLiteral("PDF Viewer")));
                return;
            }
        }
    }
    const QString file = ChooseOpenFile(parent, QStringLiteral("Open Saved Report"), UserDocumentsFolder,
                                        QStringLiteral("PDF Files (*.pdf)"));
    if (!file.isEmpty())
        ShellOpenFile(file);
}
