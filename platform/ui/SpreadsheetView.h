#pragma once
// A workbook on screen: one tab per sheet with its cells as the workbook stores them (a formula whose
// result is not stored shows as its formula), a formula bar over them, and editing that writes back into
// the workbook (a text starting with "=" is a formula, a number a number, anything else text; an empty
// cell is cleared). The workbook is not owned. Main thread only.

#include <QWidget>

class QLineEdit;
class QTabWidget;
class QTableWidget;
class XlsxTemplate;

class SpreadsheetView : public QWidget {
    Q_OBJECT
public:
    explicit SpreadsheetView(QWidget *parent = nullptr);

    // nullptr shows nothing. Rebuilds the sheets.
    void setWorkbook(XlsxTemplate *book);
    XlsxTemplate *workbook() const { return book_; }
    // Shows the workbook's cells again (after it was changed from code), keeping the active sheet.
    void refresh();
    int activeSheet() const;
    void setActiveSheet(int index);
    QTabWidget *sheets() const { return tabs_; }
    QLineEdit *formulaBar() const { return formula_; }
    QTableWidget *sheetTable(int index) const;

private:
    void fill(int sheet);
    void showCurrent();
    void commit(int sheet, int row, int column, const QString &text);
    XlsxTemplate *book_ = nullptr;
    QTabWidget *tabs_;
    QLineEdit *formula_;
    bool filling_ = false;
};
