#pragma once
// The product entry of a document's line grid, as the stock documents (transfer, adjustment, assembly)
// share it: the "Code" column's button runs the screen's product search, a typed code is looked up as a
// product's first code (not found: the search), and leaving another column of a line without a product
// runs the search and returns to "Code"; the "Unit" column offers the units of the line product's family.
// The screen names its search; the line rules of the data module complete the line. Main thread only.

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class DataGrid;
class DataSet;
class FunctionLink;
class QLabel;
class QWidget;
class TI_BaseTransForm;

// What the transfer and adjustment screens show of the document base's totals strip: the barcode box and
// the keys' hint line ("F3 - Transactions ..."), returned; no discount or totals.
QLabel *ShowBarcodeAndHintOnly(TI_BaseTransForm &form);
// The header's account search of a stock document (the accounts of the code's filter, side "H"),
// remembered under searchName; the chosen code goes into AC_CODE (the header put into edit first).
// False when nothing was chosen.
bool PickHeaderAccount(DataSet &header, qint32 tranCode, const QString &searchName);

class TIvLineEntry : public QObject {
    Q_OBJECT
public:
    // search: the screen's product search for the current line (it puts the chosen products on it).
    TIvLineEntry(QWidget *screen, DataGrid *grid, std::function<void()> search);
    ~TIvLineEntry() override;

    // The columns the entry binds: "Code" (PRODCODE with its button) and "Unit" (ivui::unitColumn).
    void AddCodeColumn(const QString &caption = QStringLiteral("Code"));
    void AddUnitColumn(const QString &caption = QStringLiteral("Unit"));

    // A code typed into the current line: its product, or the search when no first code matches.
    void CodeTyped(const QString &code);
    // The product search for the current line, as the button runs it.
    void Search();
    // The current line takes the product and its first code (put into edit first).
    void PutProduct(qint32 prodKey);
    // The single-choice product search on the query, remembered under searchName; the chosen product goes
    // on the current line.
    void SearchProduct(const QString &sql, const QString &searchName);

private:
    void onRecordChanged(const QString &fieldName);
    void onCellLeft(int fromColumn);
    DataSet *lines() const;

    QWidget *screen_;
    DataGrid *grid_;
    std::function<void()> search_;
    std::unique_ptr<FunctionLink> link_;
    bool searching_ = false;
    bool settingProduct_ = false;
};
