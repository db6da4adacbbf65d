#pragma once
// The download dialogs: a document screen fills the document being entered from an earlier one. One base
// dialog (TI_BaseDownloadForm: header grid, "Items" and "Charges" pages, Download and Close) and a
// descendant per source: quotations and sales orders, delivery orders, invoices here, the purchase side's
// in I_PurchaseDownloads. Each Show* procedure opens the source through the lookup module (only what is
// still open, the caller's conditions bound), shows its dialog modally (ExecModal, object name "<class
// without TI_>"), and closes the source afterwards (TI_BaseDownloadForm::SourceOpen), also when the dialog
// or the copy raised. The ticks live only in the rows read; "Download" copies through the data module and
// closes; a copy that raises is shown and the dialog stays open. Main thread only.

#include "platform/data/DataSource.h"

#include <QDialog>
#include <QString>

class DataChain;
class DataGrid;
struct GridColumn;
class DataSet;
class DBLookupCombo;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

class TI_BaseDownloadForm : public QDialog {
    Q_OBJECT
public:
    TI_BaseDownloadForm(const QString &objectName, QWidget *parent);
    ~TI_BaseDownloadForm() override;

    DataSource dsHeader, dsLines, dsCharges;
    DataGrid *cxgrdHeaderTrans, *cxgrdDetTrans, *cxgrdAccTrans;
    QTabWidget *cxPageControl1;
    QWidget *tsItems, *tsCharges, *bottomPanel;
    QPushButton *cxbtnDwnld, *cxbtnCancel, *cxBtnSelectAll, *cxBtnClearAll;

    void cxbtnDwnldClick();
    void cxBtnSelectAllClick();
    void cxBtnClearAllClick();
    // The header tick of the focused header changed: its lines follow.
    void HeaderTickChanged(bool on);

    // Closes the source of the lookup module when the dialog is done, however it ends.
    class SourceOpen {
    public:
        explicit SourceOpen(DataChain &master) : master_(master) {}
        ~SourceOpen();
        SourceOpen(const SourceOpen &) = delete;
        SourceOpen &operator=(const SourceOpen &) = delete;

    private:
        DataChain &master_;
    };
    // A column of one of the grids that shows the source as it is.
    static GridColumn &readOnly(DataGrid *grid, const char *field, const QString &caption);

protected:
    // The source's datasets and the line column that carries the tick; a header tick column when the
    // source has CHECKCOL.
    void bind(DataChain &header, DataChain &lines, DataChain *charges, const char *lineMark, bool headerTick);
    // The copy of what is ticked into the document being entered.
    virtual void copy() = 0;
    // The header moved: the charges page for a header of services (TRAN_TYPE 1), else the items page.
    void followHeader();
    void formatFigures();
    QByteArray lineMark_;
    bool marking_ = false;  // ticks set by the dialog itself, not by the user
};

class TI_QuoteDwnloadForm : public TI_BaseDownloadForm {
    Q_OBJECT
public:
    explicit TI_QuoteDwnloadForm(QWidget *parent = nullptr);
    quint32 trncode = 30, strncode = 0;
    DBLookupCombo *lkpLocation;
    QCheckBox *cbCopyPrice;
    void FormShow();

protected:
    void copy() override;
};

class TI_DoDwnloadForm : public TI_BaseDownloadForm {
    Q_OBJECT
public:
    explicit TI_DoDwnloadForm(QWidget *parent = nullptr);
    ~TI_DoDwnloadForm() override;
    bool ToInvoice = false;
    QCheckBox *cbCopyPrice, *cbMultipleDo;
    QPushButton *btnSelectAllDO, *btnClearAllDO;
    void cbMultipleDoPropertiesEditValueChanged();
    void btnSelectAllDOClick();
    void btnClearAllDOClick();

protected:
    void copy() override;
};

class TI_InvDwnloadForm : public TI_BaseDownloadForm {
    Q_OBJECT
public:
    explicit TI_InvDwnloadForm(bool toReturn, QWidget *parent = nullptr);
    bool DownloadToSR = true;

protected:
    void copy() override;
};

// Quotations (source 30) or sales orders (31) into the document of the target code, of the account when
// one is given; pendingOnly leaves out what is marked as taken.
void ShowQuoteDownload(QWidget *owner, const QString &account, quint32 source, quint32 target,
                       bool pendingOnly);
// Delivery orders into the invoice being entered (target "INV") or the delivery return; with an account
// only its own, and with a key > 0 only that one.
void ShowDeliveryOrderDownload(QWidget *owner, const QString &account, const QString &target, qint32 doKey);
// The invoice chosen on the sales return (its key) into the return; any invoice into the invoice being
// entered (a copy of every line of it).
void ShowInvoiceDownloadForReturn(QWidget *owner, qint32 invKey);
void ShowInvoiceDownloadForClone(QWidget *owner);
