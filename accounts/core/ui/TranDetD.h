#pragma once
// TTranDetDForm, "Transaction details": descriptive sub-lines (text, quantity, unit, price) under one line
// of a voucher, kept in the caller's dataset over TRANDETD (restricted to that line; its new-row handler
// fills TRAN_CODE, TRAN_NO, SERIAL_NO and SUBKEY). Rows can be copied from another voucher of the same
// transaction code. Changes go straight into the caller's dataset; writing them is the caller's, with
// the voucher. The copy reads through TSearchExForm::AcctConnection. Main thread only.

#include "platform/data/DataSource.h"

#include <QDialog>

class DataGrid;
class DataSet;
class QPushButton;

class TTranDetDForm : public QDialog {
    Q_OBJECT
public:
    TTranDetDForm(int tranCode, int tranNo, DataSet &dataSet, QWidget *parent = nullptr);
    ~TTranDetDForm() override;

    int ATranCode;
    int ATranNo;
    DataSet *ADataSet;

    DataSource dsTranDetDTrans;
    DataGrid *cxgrdTranDetD;  // the entry grid and its view
    QPushButton *cxbtnAdd;
    QPushButton *cxbtnDel;
    QPushButton *cxbtnCopyFrm;
    QPushButton *cxButton1;  // "&Cancel"
    QPushButton *CloseBtn;   // "&Close"

    virtual void FormShow();
    virtual void cxbtnAddClick();
    virtual void cxbtnDelClick();
    virtual void cxButton1Click();
    virtual void cxbtnCopyFrmClick();
    virtual void CloseBtnClick();
    // Appends the description rows of the voucher tranNo (same transaction code) to ADataSet; returns
    // how many were added.
    int CopyFromVoucher(qint64 tranNo);

protected:
    void showEvent(QShowEvent *event) override;
};

// Creates the dialog on ADataSet, shows it modally (ExecModal, object name "TranDetDForm") and frees it;
// true when it was closed with "&Close".
bool ShowTransactionDetails(int ATranCode, int ATranNo, DataSet &ADataSet);
