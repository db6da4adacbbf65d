#pragma once
// The cheque list's rows: post-dated cheques received or issued, or the cheques of receipts and payments,
// by voucher date, by cheque date, by cheque date and party kind, or by a range of cheque numbers,
// together with the receipts and payments saved as post-dated in the year; one statement, every value
// bound; and TPdcReportData, the list's dataset and the layout PDTransReport it fills. Window-free.

#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"
#include "reports/finance/rules/LedgerData.h"
#include "shell/core/DataChain.h"

#include <QDate>
#include <QList>
#include <QString>

struct TPdcReportOptions {
    enum Option { PdcReceipts, PdcIssues, Receipts, Payments };
    enum Posted { PostedOnly, NotPosted, Both };
    enum Page { List, DueOnDate, Partywise, ChequeNo };
    enum Party { Debtors, Creditors, AllParties };
    Option option = PdcReceipts;
    QString bank = QStringLiteral("*");  // header account; "*": all banks
    Posted posted = NotPosted;
    Page page = List;
    QDate from, to;  // voucher dates (List) or cheque dates
    Party party = Debtors;
    QString chequeFrom, chequeTo;  // compared as text
    bool bankWise = false;
    QString bankCode;  // the drawer's bank of the lines, with bankWise
};

QString PdcReportTitle(TPdcReportOptions::Option option);
// The range the report names under its title.
QString PdcReportCriteria(const TPdcReportOptions &o);
// Reopens the list's dataset on the statement of the options for the year.
void OpenPdcList(DataChain &list, const TPdcReportOptions &o, int finYrCode);
// The bank accounts (level-3 groups of type B) by name, in a read of their own.
QList<CodeName> ReadBankAccounts();

class TPdcReportData {
public:
    TPdcReportData();
    TPdcReportData(const TPdcReportData &) = delete;
    TPdcReportData &operator=(const TPdcReportData &) = delete;

    DataChain PDList;
    DataSet &cdsPDList = PDList.cds;
    DataSetPipeline PDListPipeline;
    Report PDTransReport;

    static QString Title(TPdcReportOptions::Option option);
    static QString Criteria(const TPdcReportOptions &o);
    // Opens cdsPDList for the options, with the criteria in the layout; false when it holds no row.
    bool Open(const TPdcReportOptions &o);
};
