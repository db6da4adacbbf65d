#pragma once
// TdmFinRpt (global dmFinRpt), the accounting report data module: its window-free part
// (TFinRptModuleData, reports/finance/rules/FinRptModuleData.h: the datasets, pipelines, layouts,
// calculated fields and balance services) and the output of its printouts through the shell's report
// output: the voucher printouts of the three kinds, the party list, and the shared voucher send. Application
// lifetime, main thread only, one printout at a time.

#include "platform/report/Report.h"
#include "reports/finance/rules/FinRptModuleData.h"

#include <QObject>

#include <memory>

class TdmFinRpt : public QObject, public TFinRptModuleData {
    Q_OBJECT
public:
    explicit TdmFinRpt(QObject *parent = nullptr);
    ~TdmFinRpt() override;

    // The file the last voucher printout wrote (PDF, xlsx, RTF); empty for screen and printer.
    QString LastOutputFile() const { return lastOutputFile_; }

    // One voucher of the active year. EFinRptError "Report template missing.." when the template file is
    // absent; "Sorry !!! No Records Found." (and no output) when there is no such voucher. True when the
    // voucher was output. Database errors propagate.
    bool PrintVoucher_TypeA(int Trancode, int VchNo);
    bool PrintVoucher_TypeB(int Trancode, int VchNo);
    bool PrintVoucher_TypeC(int Trancode, int VchNo);
    // The routine of VchType with VchTranCode and VchNo; false for any other kind letter.
    bool PrintByKind();
    void PrintVoucher(Report &ppRpt, const QString &CurrCode, const QString &ToEmailAddr,
                      const QString &ToName);
    // Without currency formats, recipient and against-voucher text (the expense sheet's own report).
    void PrintVoucher(Report &ppRpt);
    // Copies the shipped templates the reports folder lacks into it, once per folder; a failure is
    // written to the error log and printing goes on with the templates present.
    void InstallShippedTemplates();

    // DrCr 0 debtors, 1 creditors, else both; LOParty 0 local, 1 overseas, else all; rptType 1 the layout
    // PartyListReport ("Type 2"), else rptPartyList. "Sorry !!! No Records Found." and no output for an
    // empty list. The title the list printed with is returned (empty when nothing printed).
    QString GeneratePartyList(int DrCr, int LOParty, int rptType);

private:
    void checkTemplate();
    void outputVoucher(Report &report, bool withMail, const QString &toEmailAddr, const QString &toName);
    // Kinds B and C: the kept voucher (header and its details) of the number, printed through report.
    bool printKept(DataChain &head, std::initializer_list<DataSet *> details, Report &report, int tranCode,
                   int vchNo);

    QString lastOutputFile_;
    std::unique_ptr<DataSetPipeline> loadedPJHead_, loadedPJDet_, loadedPJParty_;
    QString installedFor_;  // the reports folder the shipped templates were last installed into
};

extern TdmFinRpt *dmFinRpt;

// The output of a voucher printout, shared by the accounts and the inventory documents: the device of the
// chosen output (none chosen keeps the report's), the file <documents folder>/<report name><extension>,
// the print dialog on the printer as chosen, then the one report output, mail-ready (withMail) or plain;
// a written file is opened.
struct TVoucherSend {
    std::optional<ReportChoice> sendOutput;
    QString documentName;
    bool withMail = false;
    bool showPrintDialog = true;
    QString toEmail, toName;
};
// The file written and opened ("" for the screen and the printer).
QString SendVoucherReport(Report &report, const TVoucherSend &send);
