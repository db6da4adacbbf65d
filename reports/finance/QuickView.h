#pragma once
// TQuickViewForm (caption "Quick View"): a browse-only view of customers ("Customer" page) and suppliers
// ("Supplier" page), each with its searchable list, a card of the party's master data (customers with
// their current balance) and the party's ledger transactions, grouped by month, from which a voucher of
// the open year opens in its own screen. Changes no stored data.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "reports/finance/rules/QuickViewData.h"
#include "shell/ScreenBase.h"

#include <QWidget>

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

extern const QString QuickViewOtherYearMessage;  // "This Transaction not in the Current Financial Year!"

class TQuickViewForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TQuickViewForm(QWidget *parent = nullptr);
    ~TQuickViewForm() override;

    TQuickViewData data;
    DataSet &cdsPartyHV = data.PartyHV.cds;
    DataSet cdsPartyTrans;
    DataSource dsPartyTrans;

    struct Page {
        QWidget *page = nullptr;
        QTabWidget *sub = nullptr;
        DataGrid *list = nullptr, *trans = nullptr;
        QLabel *header = nullptr, *balance = nullptr;
        QPushButton *expand = nullptr;
        QList<std::pair<QString, QLineEdit *>> card;
    };
    QTabWidget *cxPgMain = nullptr;
    Page Cust, Supp;
    QPushButton *btnClose = nullptr, *cxBtnPrint = nullptr, *btnExport = nullptr, *cxBtnBack = nullptr,
                *cxBtnForward = nullptr;

    Page &current();
    void FormShow();
    void mainPageChanged();
    void subPageChanged(Page &p);
    void back();
    void forward();
    void toggleExpand(Page &p);
    void print();
    void exportGrid();
    void openTransaction(Page &p);
    QString lastExportFile;

protected:
    void FirstShow() override;

private:
    void buildPage(Page &p, const QString &title, bool withBalance);
    void openParties(const QString &type);
    void loadTransactions(Page &p);
    void fillCard(Page &p);
};
