#pragma once
// TChartOfAccountsForm (accounts form 101, "Chart of Accounts"): the whole account tree on the left, the
// page of the focused node's level on the right. Groups, sub-groups and ordinary accounts are added,
// edited and deleted here, with their codes generated from the parent's (AccountCodes.h); customers and
// suppliers are referred to their own screens. The screen's datasets are direct queries on
// FDConnection1 that hold one change at a time until Save writes it. While a row is added or edited the
// tree is disabled, so the pages cannot drift from the node. Main thread only.

#include "accounts/core/ui/ScreenForm.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DataControls.h"
#include "shell/core/DataChain.h"

#include <QWidget>

#include <functional>

class DataGrid;
class DataTreeList;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

class TChartOfAccountsForm : public TScreenForm {
    Q_OBJECT
public:
    explicit TChartOfAccountsForm(QWidget *parent = nullptr);
    ~TChartOfAccountsForm() override;

    // ---- datasets
    DataChain AcLevel1, AcLevel2, AcLevel3, AcMaster, Tree, Partymas, Asset, Budget, Currency, Country;
    DataSet &fdqAcLevel1 = AcLevel1.cds;
    DataSet &fdqAcLevel2 = AcLevel2.cds;
    DataSet &fdqAcLevel3 = AcLevel3.cds;
    DataSet &fdqAcMaster = AcMaster.cds;
    DataSet &fdqTree = Tree.cds;
    DataSet &fdqPartymas = Partymas.cds;
    DataSet &fdqAsset = Asset.cds;
    DataSet &fdqBudget = Budget.cds;
    DataSet &fdqCurrency = Currency.cds;
    DataSet &fdqCountry = Country.cds;

    QString ParentCode;  // parent of the row being added
    QString PAcCode;     // tree code selected when adding
    QString AcCode;      // code of the row being added; after a save or delete, the node to return to

    // ---- components
    QWidget *Panel1;
    QPushButton *btnEdit, *btnSave, *btnUndo, *btnDelete, *CloseBtn, *btnNewCurrent, *btnNewNext;
    QToolButton *btnExpand, *btnCollapse;
    QLineEdit *FindEdit;
    DataTreeList *AccountsTreeList;
    QMenu *TreePopup;
    QStackedWidget *cxPageControl1;
    QWidget *tsLevel1, *tsLevel2, *tsLevel3, *tsAccount;
    DBTextEdit *dbeditL1Code, *dbeditL1Name, *dbeditL2Code, *dbeditL2Name, *dbeditL3Code, *dbeditL3Name;
    DBRadioGroup *rgPLBS, *rgDRCR;
    DBRadioGroup *rgGroupTypeA, *rgGroupTypeL, *rgGroupTypeI, *rgGroupTypeE, *rgGroupTypeO, *rgCodeGen;
    DBTextEdit *dbeditAcCode4, *dbeditAcName4, *dbeditPrefix;
    QLabel *lblPrefix, *lblCurrency, *lblTaxCode;
    DBCheckBox *chkActive;
    QCheckBox *cxcbAcNameCase;
    DBLookupCombo *lcbCurrency, *lcbTaxCode;
    QStackedWidget *cxPageControl2;
    QWidget *tsParty, *tsAssets, *tsBudget, *tsNone;
    DataGrid *grdAssets, *grdBudget;
    DBCalcEdit *edtYearlyBudget;  // unbound: the yearly amount that Apply spreads
    QLabel *lblYearlyBudget;
    QPushButton *btnBudgetApply;

    // ---- handlers
    void FormShow() override;
    void FormClose() override;
    virtual bool FormKeyPress(QKeyEvent *Key);
    void AccountsTreeListFocusedNodeChanged();
    void dsTreeDataChange();
    void AccountsTreeListFindCriteriaBeforeChange();
    void btnExpandClick();
    void btnCollapseClick();
    void btnNewCurrentClick();
    void btnNewNextClick();
    void btnEditClick();
    void btnSaveClick();
    void btnUndoClick();
    void btnDeleteClick();
    void CloseBtnClick();
    void cxcbAcNameCasePropertiesEditValueChanged();
    // Typing into an empty account code of a manual sub-group; true when the key was used.
    bool dbeditAcCode4KeyPress(QChar key);
    void fdqAcLevel2BeforeInsert(DataSet &);
    void fdqAcLevel3BeforeInsert(DataSet &);
    void fdqAcMasterBeforeInsert(DataSet &);
    void fdqAcLevel2NewRecord(DataSet &);
    void fdqAcLevel3NewRecord(DataSet &);
    void fdqAcMasterNewRecord(DataSet &);
    void fdqAcMasterBeforePost(DataSet &);
    void fdqBudgetCalcFields(DataSet &);
    void btnBudgetApplyClick();

    // ---- state the tests and the handlers read
    int NodeLevel() const;  // 0..3 of the focused node, -1 without one
    QString NodeCode() const;
    bool Editing() const;
    void SyncWithTree();
    void SetButtonStates();
    bool SelectNode(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    // The builders of buildLayout, in the order it calls them: one per level's page.
    void buildButtonBar(QVBoxLayout *layout);
    void buildTreeAndPages(QVBoxLayout *layout);
    void buildAccountTypePage();
    void buildAccountGroupPage();
    void buildSubGroupPage();
    void buildAccountPage();
    void buildAccountDetailPages();
    void connectEvents();
    void ShowLevelOptions();
    void ShowAccountOptions();
    void addAccount(const QString &subGroupCode);
    DataSet *pageDataSet() const;
    QString level1Value(const char *field);
    QString subGroupValue(const char *field);
    bool subGroupHasAccounts();
    void openAccountDetails();
    void reReadTree(const QString &code);
    void findNext(bool restart);

    bool following_ = true;
    int periodCount_ = 0;
};
