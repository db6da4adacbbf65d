#pragma once
// TAcOpeningForm (accounts form 414, "Account Opening Balance"): the opening balances of the
// balance-sheet accounts for the first year of the books. Ordinary accounts get one figure on the list,
// written into ACBALANCE.OP_AMOUNT; receivable and payable accounts get theirs bill by bill as opening
// vouchers (TRAN_CODE 0, header only), whose ledger triggers add them to OP_AMOUNT and open them as items
// for allocation. A save is one transaction on SQLConnAcctData: the entries, their numbers, their
// transaction-log rows and the list balances. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "shell/core/DataChain.h"

#include <QWidget>

#include <functional>

class DataGrid;
class DataTreeList;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

class TAcOpeningForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TAcOpeningForm(QWidget *parent = nullptr);
    ~TAcOpeningForm() override;

    // ---- datasets
    DataChain GroupTree, AcList, TranHead, CurrencyL, DeptL, SalesmanL;
    DataSet &cdsGroupTree = GroupTree.cds;
    DataSet &cdsAcList = AcList.cds;
    DataSet &cdsTranHead = TranHead.cds;
    DataSet &cdsCurrencyL = CurrencyL.cds;
    DataSet &cdsDeptL = DeptL.cds;
    DataSet &cdsSalesmanL = SalesmanL.cds;

    bool Locked = false;  // the first period of year 1 is closed
    qint32 vchno = 0;     // the running opening number

    // ---- components
    QPushButton *btnEdit, *btnSave, *btnUndo, *btnAdd, *btnDelete, *btnBack, *btnPrint, *CloseBtn,
        *btnFixOpening;
    QToolButton *btnExpand, *btnCollapse;
    QStackedWidget *cxPageControl;
    QWidget *tsList, *tsOpening;
    DataTreeList *tlGroups;
    DataGrid *grdList, *grdOpening;
    QLabel *lblImbalance;  // both sides and their difference while the openings do not balance

    // ---- handlers
    void FormShow() override;
    void FormClose() override;
    void tlGroupsClick();
    void btnEditClick();
    void btnSaveClick();
    void btnUndoClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnBackClick();
    void btnPrintClick();
    void CloseBtnClick();
    void btnFixOpeningClick();
    void grdListDblClick();
    void cdsAcListBeforeEdit(DataSet &);
    void cdsAcListCalcFields(DataSet &);
    void cdsTranHeadNewRecord(DataSet &);
    void cdsTranHeadBeforeEdit(DataSet &);
    void cdsTranHeadBeforeDelete(DataSet &);
    void cdsTranHeadCURRENCY_CODEChange(Field &);
    void cdsTranHeadAmountChange(Field &);

    // ---- the work behind the buttons (also reached by tests)
    // Shows the entries of the list's current account (a receivable or payable one).
    void ShowOpeningPage();
    // Saves the entries of the shown account with the list balances, in one transaction.
    void SaveOpeningEntries();
    // Writes OP_AMOUNT of every list row changed since the list was loaded.
    void SaveListBalances();
    void LoadAccountList();
    qint32 HighestOpeningNo();
    bool IsEditing() const;
    bool OnOpeningPage() const;

private:
    void buildLayout();
    void setEditing(bool on);
    bool isAllocated(qint64 tranNo);
    qint32 NextGeneratorNo();
    QString accountType() const;
    void filterList(const QString &prefix);
};
