#pragma once
// TI_JournalRptDlgForm: the criteria dialog every inventory journal shares (sales, quotations, sales
// orders, delivery orders, sales returns, purchase orders, purchases, purchase returns, goods received and
// returned, delivery returns, stock transfers, stock adjustments, assemblies). The journal's definition
// (TIvJournalDef) says which criteria it offers: the document types, cash or credit, the party, the
// salesman, its further choices (one radio group each, those of the lines with the detail alone). Pages:
// Period, document numbers, party and salesman; the sales journal adds Supplier wise and Product wise
// (with the detail of invoices or cash memos), Tax wise (with tax enabled; a summary) and POS (alone, with
// the type Point of Sale: the journal with lines and payments, or the payment summary). Above them the
// report type (Summary: one row per document; Detail: the lines by document), the location, Show
// Cancelled Transactions and the period. Each journal names its layouts; the amounts of a journal of
// costs print only for users with the cost right. Main thread only.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/inventory/IvJournalData.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"

#include <map>
#include <memory>

class QCheckBox;
class QVBoxLayout;

class TI_JournalRptDlgForm : public TI_BaseRptDlgForm {
    Q_OBJECT
public:
    TI_JournalRptDlgForm(TIvJournalKind kind, const QString &className, QWidget *parent = nullptr);
    ~TI_JournalRptDlgForm() override;

    const TIvJournalDef &def;
    QButtonGroup *cxrgRtype = nullptr, *cxrgPtype = nullptr, *rgCashOrCredit = nullptr;
    QList<QButtonGroup *> cxOptions;  // one per option of the journal, named as the option
    QCheckBox *cxCbAllLoc = nullptr, *cxchkCancel = nullptr;
    QComboBox *cxLkpCbLoc = nullptr, *cxExtLkpCbParty = nullptr, *cxLkpCbSman = nullptr;
    QComboBox *cxExtLkpCbVendor = nullptr, *cxLkpCbProduct = nullptr, *cxLkpCbSmanProd = nullptr,
              *cxLkpCbTax = nullptr;
    QDateEdit *cxDtFrom = nullptr, *cxDtTo = nullptr;
    // The number boxes: the journal's numbers to choose from (TIvJournalData::OpenNumbers), or one typed.
    QComboBox *cxFromNo = nullptr, *cxToNo = nullptr;
    QWidget *tsNumber = nullptr, *tsParty = nullptr, *tsSalesman = nullptr, *tsBranch = nullptr;
    QComboBox *cxExtLkpCbBra = nullptr;                  // the branch, while branches are on
    QComboBox *cxLkpFNo = nullptr, *cxLkpTNo = nullptr;  // numbers beside the party, as on the number page
    QButtonGroup *cxRgDateType = nullptr;                // the document's own date or the journal's second
    QCheckBox *cxChkDeptWise = nullptr;   // the journal's alternative (TIvJournalDef::alternative)
    QCheckBox *cxChkLandscape = nullptr;  // the detail on landscape paper, where a portrait one exists
    QWidget *cxtsSupplier = nullptr, *cxtsProduct = nullptr, *cxTsTax = nullptr, *cxtsPOS = nullptr;
    QCheckBox *cxCbAllUsers = nullptr;
    QComboBox *cxLkpcbUsr = nullptr;
    QButtonGroup *rgPosSumRptType = nullptr;  // the till's edition: its transaction or payment summary

    TIvJournalData data;
    DataSetPipeline plJournal, plJournalLines, plJournalPayments, plJournalCharges;
    Report rptJournal, rptJournalDetail;
    Report *lastReport = nullptr;  // the report the last Print output (for tests)

    void FormCreate() override;
    void FormClose() override;
    void cxbtnExecuteClick() override;
    void cxpgRptsChange();
    void cxrgPtypeClick();
    void cxrgRtypeClick();
    void cxChkDeptWiseClick();
    // Fills the number boxes with the numbers of the journal's documents of the type chosen.
    void ReloadNumbers();

    // The journal the active page prints: the sales by tax code on the Tax wise page; on the POS page the
    // point-of-sale journal or the payment summary (in the till's edition the till's journal, transaction
    // summary or payment summary); else the dialog's.
    const TIvJournalDef &ActiveDef() const;
    // The layout of that name, loaded on first use and bound to the documents or the lines.
    Report &Layout(const QString &name);
    // The criteria of the active page; a missing one stops with its message.
    TIvJournalCriteria Criteria() const;
    // Whether the location chosen is a criterion of this run (the detail alone, where the journal says so;
    // never with the alternative); UpdateLocation enables its controls so.
    bool LocationApplies() const;
    void UpdateLocation();
    // Whether the journal's amounts may be shown to this user.
    bool ShowAmounts() const;

private:
    // The constructor's parts, in the order it runs them.
    void buildReportChoices(QWidget *top, QVBoxLayout *topLayout);
    void buildLocationAndFormat(QWidget *top, QVBoxLayout *topLayout);
    void buildPeriod(QWidget *top, QVBoxLayout *topLayout);
    void buildPages();
    void bindLayouts();
    bool detail() const;
    QWidget *groupBox(QButtonGroup *group) const;
    std::map<QString, std::unique_ptr<Report>> layouts_;
    bool continued_ = false;  // the run prints "Continued..." at the foot of every page but the last
};

// Registers the journal screens under the class names of the dispatcher's table.
void RegisterInventoryJournalScreens();
