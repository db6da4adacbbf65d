#pragma once
// TdmFinRpt, the accounting report data module (global dmFinRpt): the voucher-printing state and
// routines, the account-balance services and small look-ups. Voucher data is offered to templates through
// the pipelines TranHeadVchLPipeline and TranDetVchLPipeline (owned here). One printout at a time, main
// thread only; every query binds its values. The context (connection, year, folders) is the caller's.

#include "reports/finance/FinRptContext.h"

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"

#include <QObject>

#include <memory>

extern const QString ReportTemplateMissingMessage;  // "Report template missing.."
extern const QString NoRecordsFoundMessage;         // "Sorry !!! No Records Found."
extern const QString InvalidTemplateNameMessage;

// A template name is a base name inside its folder: refuses separators, ".." and empty names.
bool IsSafeTemplateName(const QString &name);

struct PartyAddress {
    QString acName, address1, address2, address3;
};

class TdmFinRpt : public QObject {
    Q_OBJECT
public:
    explicit TdmFinRpt(FinRptContext context, QObject *parent = nullptr);
    ~TdmFinRpt() override;

    FinRptContext &context() { return ctx_; }

    bool PrintCompDet = false, PrintFinYr = false, PrintDateTime = false, PrintPageNo = false,
         PrintNarr = false, PrintAddlNarr = false;
    int VchTranCode = 0;
    int VchNo = 0;
    QString VchType;
    QString VchRtmName;
    QString SendOutput;

    void SetSendOutput(const QString &value);
    void SetSendOutput(const QString &value, bool showDialog);
    void SetPrintCompDet(bool v) { PrintCompDet = v; }
    void SetPrintFinYr(bool v) { PrintFinYr = v; }
    void SetPrintDateTime(bool v) { PrintDateTime = v; }
    void SetPrintPageNo(bool v) { PrintPageNo = v; }
    void SetPrintNarr(bool v) { PrintNarr = v; }
    void SetPrintAddlNarr(bool v) { PrintAddlNarr = v; }
    void SetVchNo(int v) { VchNo = v; }
    void SetVchTranCode(int v);  // also loads the transaction name
    void SetVchType(const QString &v) { VchType = v; }
    // Template folder of package AC + the name; raises EFinRptError for an unsafe name.
    void SetVchRtmName(const QString &value);

    QString TranName() const { return tranName_; }
    QString AgainstVoucherText() const { return againstVch_; }
    QString LastOutputFile() const { return lastOutputFile_; }

    // Kind A: vouchers of TRANHEAD/TRANDET in the active year. Raises EFinRptError "Report template
    // missing.." when the template file is absent; shows "Sorry !!! No Records Found." when there is no
    // such voucher. Returns true when something was output.
    bool PrintVoucher_TypeA(int tranCode, int vchNo);
    bool PrintVoucher(Report &report, const QString &currCode, const QString &toEmailAddr,
                      const QString &toName);
    void GetAgainstVch();

    // Voucher pipelines as last loaded (header row and line rows with the calculated fields).
    MemoryPipeline *headerPipeline() const { return head_.get(); }
    MemoryPipeline *linePipeline() const { return lines_.get(); }
    Report &AcVchReport() { return acVchReport_; }

    // RPTTEMPLATES: the file of a template row; the first template of a code (SORTORDER, description).
    QString GetVoucherTemplateName(int rptId);
    int FirstTemplateId(const QString &pkgCode, int tranCode);
    // PRINTCOUNT of the printed voucher: 0 when null, then + 1.
    void IncrementPrintCount(int tranCode, int vchNo);

    // Balance services (raise DbError).
    double GetOpeningBalance(const QString &acCode, const QDate &asOnDate, QString &balDrCr);
    double GetOpeningBalance(const QString &acCode, const QDate &asOnDate, double &debitTotal,
                             double &creditTotal);
    double GetOpeningBalance(const QString &acCode, const QString &deptCode, const QString &jobNo,
                             const QString &branchCode, const QDate &asOnDate, double &debitTotal,
                             double &creditTotal);
    double GetCurrentBalance(const QString &acCode);
    double GetBudgetAmount(const QString &acCode, const QString &jobNo);
    PartyAddress GetPartyAddress(const QString &acCode);

private:
    bool loadVoucherA(DbTransaction &tr, int tranCode, int vchNo);

    FinRptContext ctx_;
    QString tranName_;
    bool showPrintDialog_ = true;
    QString againstVch_;
    QString lastOutputFile_;
    std::unique_ptr<MemoryPipeline> head_, lines_;
    Report acVchReport_;
};

class EFinRptError : public std::runtime_error {
public:
    explicit EFinRptError(const QString &m) : std::runtime_error(m.toStdString()), message_(m) {}
    QString message() const { return message_; }

private:
    QString message_;
};

extern TdmFinRpt *dmFinRpt;
