#pragma once
// TThingstodoIVForm (inventory form 517, caption "Things to do!"): a board of the lists that need action
// today, one page each: products to re-order, due invoices, expiring employee documents, post-dated
// cheques received and issued whose date has come. A list is read when its page is entered (the re-order
// list once per opening); Print and Export act on the list of the page last entered. A due invoice opens
// in its entry screen, a re-order row in the product's quick information. Main thread only.

#include "reports/inventory/IvThingsToDoData.h"
#include "shell/ScreenBase.h"

#include "platform/data/DataSource.h"

#include <QWidget>

#include <functional>

class DataGrid;
class QLabel;
class QPushButton;
class QTabWidget;

class TThingstodoIVForm : public TScreenBase {
    Q_OBJECT
public:
    explicit TThingstodoIVForm(QWidget *parent = nullptr);
    ~TThingstodoIVForm() override;

    TThingsToDoData data;
    DataSource dsStock, dsDueInvoices, dsDocExpiry, dsPDC;
    QTabWidget *cxPageControl = nullptr;
    QWidget *tsNews = nullptr, *tsReorder = nullptr, *tsDue = nullptr, *tsDocs = nullptr,
            *tsPdcReceipts = nullptr, *tsPdcIssues = nullptr;
    DataGrid *grdNews = nullptr, *grdReorder = nullptr, *grdDue = nullptr, *grdDocs = nullptr,
             *grdPdcReceipts = nullptr, *grdPdcIssues = nullptr;
    QLabel *lblSelected = nullptr, *lblTranName = nullptr;
    QPushButton *btnPrint = nullptr, *btnExport = nullptr, *CloseBtn = nullptr;
    DataGrid *target = nullptr;  // the list Print and Export act on
    QString targetCaption;

    void FormCreate();
    void cxPageControlPageChanging(int index);
    void QuickInfo1Click();
    void cxGridDBTableView2DblClick();
    void OpenDueInvoice(int voucherNo);
    void btnPrintClick();
    void btnExportClick();

private:
    void formatColumns();
};
