#pragma once
// TLedgerForm (accounts form 309, caption "Ledger"): the group tree, the account list with ticks and
// balances, dates, filters and options; "Preview" runs the portrait ledger. Thin, plain Qt widgets: the
// lists and the builder are the functions of Ledger.h.

#include "reports/finance/Ledger.h"
#include "reports/finance/PeriodSelection.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

class TLedgerForm : public QWidget {
public:
    TLedgerForm(const FinRptContext &ctx, const QString &groupId, QWidget *parent = nullptr);
    ~TLedgerForm() override;

    QTreeWidget *cxDBTreeAcGroup = nullptr;
    QTableWidget *cxgrdLedgerAcDBTableView = nullptr;
    QDateEdit *cxdeFrmDate = nullptr, *cxdeToDate = nullptr;
    QComboBox *cxLkpPeriod = nullptr;
    QCheckBox *cxCbUpto = nullptr, *cbHideZero = nullptr, *cxCbSaveReport = nullptr;
    QLineEdit *cxLkpDept = nullptr, *cxLkpJob = nullptr, *cxLkpBranch = nullptr;
    QButtonGroup *cxrgbPrintOption = nullptr;
    QPushButton *cxbtnExecute = nullptr, *cxBtnRefresh = nullptr;

    void FormShow();
    void cxDBTreeAcGroupClick();
    void cxBtnRefreshClick();
    void cxbtnExecuteClick();
    void cxdeToDatePropertiesValidate();
    QList<QPair<QString, QString>> tickedAccounts() const;
    QString lastOutputFile;

private:
    void buildControls();
    void showAccounts(const QList<AcListRow> &rows);
    FinRptContext ctx_;
    QString groupId_;
    QList<AcListRow> accounts_;
    QList<PeriodRow> periodRows_;
    std::unique_ptr<PeriodSelector> periods_;
};

extern const QString
    LedgerToDateMessage;  // "Invalid Date!  Please select the date within active financial year"
