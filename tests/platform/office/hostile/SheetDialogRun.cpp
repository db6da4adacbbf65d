// One workbook through the spreadsheet import dialog as a user takes it: the dialog shown, Open pressed on
// the file, the grid given the focus and Ctrl+End pressed (the far corner of the sheet shown), then Import
// pressed when it is enabled. Run by the hostile-file test, one process per file, so a crash names its file
// and the peak memory is that file's.
//
//   molvo_sheet_dialog <workbook>
//
// Prints "shown: <rows> x <columns>, corner <cell>, imported <records> x <fields>" or "refused: <message>"
// (what the dialog said), then "peak <kilobytes>" on a line of its own; exits 0 unless something crashed.

#include "accounts/core/AcDataMdl.h"
#include "admin/ui/ExcelExchangeForm.h"
#include "platform/data/DataSet.h"
#include "platform/office/Xlsx.h"
#include "platform/sys/Questions.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdio>

#include <sys/resource.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: molvo_sheet_dialog <workbook>\n");
        return 2;
    }
    QStringList said;
    SetMessageAnswerer([&said](const MessageRecord &m) {
        said << m.text;
        return int(mrOk);
    });
    TdmAccounts accounts;
    dmAccounts = &accounts;
    QString result;
    {
        TXLImportExportForm form(TXLImportExportForm::Mode::Import, QStringLiteral("Import from Excel"));
        form.resize(1366, 768);
        form.show();
        QApplication::processEvents();
        form.FileName = app.arguments().at(1);
        QTest::mouseClick(form.btnOpen, Qt::LeftButton);
        QApplication::processEvents();
        QTableView *grid = form.Spreadsheet;
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
        grid->viewport()->repaint();
        QApplication::processEvents();
        const QModelIndex corner = grid->currentIndex();
        if (!said.isEmpty()) {
            result = QStringLiteral("refused: ") + said.join(QLatin1String(" | "));
        } else {
            result = QStringLiteral("shown: %1 x %2, corner %3")
                         .arg(grid->model()->rowCount())
                         .arg(grid->model()->columnCount())
                         .arg(corner.isValid() ? xlsxCellName(corner.row(), corner.column())
                                               : QStringLiteral("none"));
            if (form.btnImport->isEnabled()) {
                QTest::mouseClick(form.btnImport, Qt::LeftButton);
                QApplication::processEvents();
                if (!said.isEmpty())
                    result += QStringLiteral(", import refused: ") + said.join(QLatin1String(" | "));
                else
                    result += QStringLiteral(", imported %1 x %2")
                                  .arg(accounts.MemTable.Active() ? accounts.MemTable.RecordCount() : 0)
                                  .arg(accounts.MemTable.FieldCount());
            }
        }
    }
    dmAccounts = nullptr;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s\npeak %ld\n", qPrintable(result), long(usage.ru_maxrss));
    return 0;
}
