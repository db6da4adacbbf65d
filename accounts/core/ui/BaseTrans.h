#pragma once
// TBaseTransForm: TBaseMasterForm for transaction screens. Adds print buttons checked against the print
// right, the detail (line) data source dsDetEntry, the caption label and the "Clone Transaction" popup
// entry; the delete button becomes "Cancel" and only checks the right (descendants cancel).

#include "accounts/core/ui/BaseMaster.h"

class QAction;

class TBaseTransForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TBaseTransForm(QWidget *parent = nullptr);

    QPushButton *btnPrint;
    QPushButton *btnPrintDirect;
    QLabel *lblTranName;
    QWidget *pnlTrans;  // descendants fill it
    DataSource dsDetEntry;
    QAction *CloneTransaction1;

    void FormShow() override;
    void btnDeleteClick() override;
    virtual void btnPrintClick();
    void btnUndoClick() override;
    void dsEntryStateChange() override;
};
