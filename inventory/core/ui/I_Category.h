#pragma once
// TI_CategoryForm (inventory form 101): the category tree beside the active products of the chosen
// category. New Current Level and New Next Level add a category beside or under the focused one,
// "Organise" lets a category be dragged under another, Edit makes the product list's Category column
// editable so products move between categories. TI_CategSearchForm and ShowCategorySearch: the modal
// category picker of the report dialogs. The rules are the inventory data module's and TI_CategoryData's.
// Main thread only.

#include "accounts/core/ui/BaseMaster.h"
#include "inventory/core/I_InvCategoryData.h"

#include <QDialog>

class DataGrid;
class DataTreeList;
class QCheckBox;

class TI_CategoryForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TI_CategoryForm(QWidget *parent = nullptr);
    ~TI_CategoryForm() override;

    TI_CategoryData Data;
    DataGrid *grdProducts;
    DataTreeList *tlCategory = nullptr;
    DBTextEdit *edtName;
    QPushButton *btnExpand, *btnCollapse, *btnNewCurrent, *btnNewNext;
    QCheckBox *chkOrganise;

    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void dsEntryStateChange() override;
    void NewLevel(bool nextLevel);
    void NodeChosen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool productsEditable_ = false;
};

class TI_CategSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TI_CategSearchForm(QWidget *parent = nullptr);
    DataTreeList *tlCategory;
    DBNavigator *navigator;
    QPushButton *btnExpand, *btnCollapse, *btnOk, *btnCancel, *btnFind, *btnNew;
};

// The category chosen in the picker, or a null QVariant when it was cancelled.
void ShowCategorySearch(QVariant &Result);
