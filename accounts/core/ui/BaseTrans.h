#pragma once
// TBaseTransForm: TBaseMasterForm for transaction screens. Adds print buttons checked against the print
// right, the detail (line) data source dsDetEntry, the caption label and the "Clone Transaction" popup
// entry; the delete button becomes "Cancel" and only checks the right (descendants cancel).

#include "accounts/core/ui/BaseMaster.h"

#include <QPointer>

#include <functional>

class DataGrid;
class QAction;

class TBaseTransForm : public TBaseMasterForm {
    Q_OBJECT
public:
    explicit TBaseTransForm(QWidget *parent = nullptr);
    ~TBaseTransForm() override;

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

protected:
    // The line of grid being typed, left for another field of this screen, is posted when ready says it
    // names what it is for (a product, an account), so that the totals show it at once.
    void PostLineWhenLeft(DataGrid *grid, std::function<bool(DataSet &lines)> ready);

private:
    struct LeftLineGrid {
        QPointer<DataGrid> grid;
        std::function<bool(DataSet &)> ready;
    };
    void postLeftLine(const LeftLineGrid &g);
    QList<LeftLineGrid> leftLineGrids_;
    QMetaObject::Connection leftLineWatch_;
};
