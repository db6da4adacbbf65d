#pragma once
// TAcBaseTransForm: base of the accounting vouchers. Adds the voucher header editors, the totals, the line
// grid on dsDetEntry with its Add/Delete buttons, voucher navigation and the two-question cancel. The base
// sets no field names on the header editors; descendants bind them.

#include "accounts/core/ui/BaseTrans.h"

#include <functional>

class DataGrid;
class QGroupBox;
class QTabWidget;
class QVBoxLayout;

class TAcBaseTransForm : public TBaseTransForm {
    Q_OBJECT
public:
    explicit TAcBaseTransForm(QWidget *parent = nullptr);
    ~TAcBaseTransForm() override;

    // header, left
    QGroupBox *cxgrpHD1;
    DBTextEdit *cxdbtxtVchNo;
    DBDateEdit *cxdbeVchDate;
    DBTextEdit *cxdbtxtRef1;
    DBDateEdit *cxdbeRefDate;
    DBTextEdit *cxdbtxtRef2;
    // header, middle
    QGroupBox *cxgrpHD2;
    DBButtonEdit *cxdbbtnAcCodeH;
    DBLookupCombo *cxdbextlkpAcCode;
    DBTextEdit *cxdbtxtAcNameH;
    DBTextEdit *cxdbtxtNarr1;
    DBTextEdit *cxdbtxtNarr2;
    DBLookupCombo *cxdblkpSalesman;
    DBLookupCombo *cxDBDept;
    // header, right
    QGroupBox *cxgrpHD3;
    QLabel *lblCurr;
    DBLookupCombo *cxdblkpCurr;
    QLabel *lblCurrRate;
    DBCalcEdit *cxdbtxtCurrRate;
    DBCalcEdit *cxtxtCrDays;
    DBDateEdit *cxdbeDueDate;
    // footer
    QGroupBox *cxgrpTotal;
    QGroupBox *cxgrpAddnNarr;
    DataSource dsAddlNarr;
    DBTextEdit *cxdbtxtAddNarr1, *cxdbtxtAddNarr2, *cxdbtxtAddNarr3, *cxdbtxtAddNarr4, *cxdbtxtAddNarr5;
    QGroupBox *cxgrpAmt;
    DBCalcEdit *cxdbtxtSubTotal;
    DBCalcEdit *cxdbtxtDiscPerc;
    DBCalcEdit *cxdbtxtDiscAmt;
    DBCalcEdit *cxdbtxtTotalBaseCurr;
    DBCalcEdit *cxdbtxtTotal;
    DBTextEdit *cxdbtxtDrCr1, *cxdbtxtDrCr2, *cxdbtxtDrCr3, *cxdbtxtDrCr4;
    DBTextEdit *cxdbtxtCreatedBy;   // USER_ID
    DBTextEdit *cxdbtxtModifiedBy;  // LASTUSER
    DBTextEdit *cxdbtxtModifiedOn;  // TRAN_DATE
    // lines
    QTabWidget *cxpgTrans;
    QWidget *cxtbsAcEntry;
    DataGrid *cxgrdAcEntry;  // its view is the line entry view on dsDetEntry
    DataSource dsCodeFilterHdrL;
    DataSource dsCodeFilterDetL;
    DataGrid *cxgrdAcSelectionHeader;
    DataGrid *cxgrdAcSelectionDetail;
    QLabel *CancelledImage;
    QWidget *pnlDet;
    QPushButton *cxbtnAdd;
    QPushButton *cxbtnDel;
    // voucher navigation
    QWidget *pnlNavig;
    QPushButton *btnFirst, *btnPrior, *btnNext, *btnLast;
    QMenu *PopupMenu1;
    QAction *Reminder1;

    void FormCreate() override;
    void FormShow() override;
    void btnNewClick() override;
    void btnDeleteClick() override;
    void dsEntryStateChange() override;
    virtual void cxbtnAddClick();
    virtual void cxbtnDelClick();
    virtual void cxgrpHD3Exit();
    virtual void cxgrdAcEntryEnter();

protected:
    // The line field naming the line's account: a line left for another field is posted once it has one.
    QString LineAccountField = QStringLiteral("AC_CODE");
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The line grid's headers name the keys of its job and narration columns (F4, F5).
    void HintLineKeys();
    // show runs whenever the header's currency is chosen, so that the amounts take its places.
    void FollowVoucherCurrency(std::function<void()> show);

private:
    // The builders of the constructor, in the order it calls them.
    void buildHeaderGroups(QVBoxLayout *main);
    void buildLinesPage(QVBoxLayout *main);
    void buildTotalsGroup(QVBoxLayout *main);
    void buildVoucherNavigation();
    void buildLineMenu();

    QMetaObject::Connection focusWatch_;
    FunctionLink currencyLink_;
};
