#pragma once
// TI_JournalRptDlgForm: the criteria dialog every inventory journal shares (sales, quotations, sales
// orders, delivery orders, sales returns, purchase orders, purchases, purchase returns, stock transfers,
// stock adjustments). The journal's definition (TIvJournalDef) says which criteria it offers: the document
// types, cash or credit, the party, the salesman. Pages: Period, document numbers, party and salesman;
// above them the report type (Summary: one row per document; Detail: the lines by document), the
// location, Show Cancelled Transactions and the period. Summary prints rptJournal, Detail
// rptJournalDetail; the amounts of a journal of costs print only for users with the cost right.
// Main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvJournalData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"

class QCheckBox;
class QLineEdit;

class TI_JournalRptDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    TI_JournalRptDlgForm(TIvJournalKind kind, const QString &className, QWidget *parent = nullptr);
    ~TI_JournalRptDlgForm() override;

    const TIvJournalDef &def;
    QButtonGroup *cxrgRtype = nullptr, *cxrgPtype = nullptr, *rgCashOrCredit = nullptr;
    QCheckBox *cxCbAllLoc = nullptr, *cxchkCancel = nullptr;
    QComboBox *cxLkpCbLoc = nullptr, *cxExtLkpCbParty = nullptr, *cxLkpCbSman = nullptr;
    QDateEdit *cxDtFrom = nullptr, *cxDtTo = nullptr;
    QLineEdit *cxFromNo = nullptr, *cxToNo = nullptr;
    QWidget *tsNumber = nullptr, *tsParty = nullptr, *tsSalesman = nullptr;

    TIvJournalData data;
    DataSetPipeline plJournal, plJournalLines;
    Report rptJournal, rptJournalDetail;
    Report *lastReport = nullptr;  // the report the last Print output (for tests)

    void FormCreate() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    void cxpgRptsChange();
    void cxrgPtypeClick();

    // The criteria of the active page; a missing one stops with its message.
    TIvJournalCriteria Criteria() const;
    // Whether the journal's amounts may be shown to this user.
    bool ShowAmounts() const;
};

// Registers the journal screens under the class names of the dispatcher's table.
void RegisterInventoryJournalScreens();
