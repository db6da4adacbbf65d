// What the download dialogs do with the sources the lookup module reads: the ticks of headers and lines,
// kept only in the rows read, and the copy of what is ticked into the document being entered, through the
// copy routine of the source and target (one or many delivery orders into an invoice with the delivery
// order's header discount). Nothing is saved.
#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvRules.h"
#include "IvSalesDocs.h"

#include "platform/sys/Questions.h"

#include <cmath>

using namespace ivrules;

namespace {
const QString kYes = QStringLiteral("Y"), kNo = QStringLiteral("N");

void setTick(DataSet &header, bool on) {
    if (!header.Active() || header.IsEmpty())
        return;
    ensureEditing(header);
    F(header, "CHECKCOL").SetAsBoolean(on);
    header.Post();
}
}  // namespace

bool TI_DataModule::DownloadQuote(qint32 targetCode, bool copyPrice, qint32 locKey) {
    switch (targetCode) {
        case 30:
        case 31:
            InsertFromQUOtoSO(copyPrice);
            return true;
        case 32:
        case 34:
        case 39:
            InsertFromQUOtoDO(copyPrice, locKey);
            return true;
        case 1:
        case 21:
            InsertFromQUOtoINV(copyPrice, locKey);
            return true;
        case 35:
            InsertFromQUOtoPO(copyPrice, locKey);
            return true;
        default:
            return false;
    }
}

void TI_DataModule::MarkDownloadLines(DataSet &lines, const char *mark, bool on) {
    if (!lines.Active() || lines.IsEmpty())
        return;
    ControlsOff frozen(lines);
    for (lines.First(); !lines.Eof(); lines.Next()) {
        lines.Edit();
        F(lines, mark).SetAsString(on ? kYes : kNo);
        lines.Post();
    }
    lines.First();
}

void TI_DataModule::TickDownloadHeader(DataSet &header, DataSet &lines, const char *mark, bool on) {
    setTick(header, on);
    MarkDownloadLines(lines, mark, on);
}

void TI_DataModule::TickAllDownloadHeaders(DataSet &header, DataSet &lines, const char *mark, bool on) {
    if (!header.Active() || header.IsEmpty())
        return;
    KeepPosition keep(header);
    for (header.First(); !header.Eof(); header.Next()) TickDownloadHeader(header, lines, mark, on);
}

void TI_DataModule::DownloadLineTicked(DataSet &header) {
    if (header.Active() && !header.IsEmpty() && !F(header, "CHECKCOL").AsBoolean())
        setTick(header, true);
}

void TI_DataModule::CopyDOToInvoice(bool copyPrice) {
    DataSet &src = shared_.lookups().cdsDOForINVMas;
    DataSet &h = SalesDocs().cdsInvMas;
    const bool newParty = empty(h, "AC_CODE");
    const QVariant lpoNo = F(h, "LPONO").Value(), refNo = F(h, "REFNO").Value();
    InsertFromDOtoINV(copyPrice);
    ensureEditing(h);
    if (!newParty) {
        // The references are the first delivery order's: a later one adds its lines only.
        putQuiet(h, "LPONO", lpoNo);
        putQuiet(h, "REFNO", refNo);
    } else {
        if (!empty(src, "LPONO"))
            putQuiet(h, "LPONO", F(src, "LPONO").Value());
        for (const char *n : {"BRANCH_CODE", "TRAN_TYPE"}) putQuiet(h, n, F(src, n).Value());
        if (SalesDocs().cdsInvAddlNarr.Active() && !SalesDocs().cdsInvAddlNarr.IsEmpty()) {
            ensureEditing(SalesDocs().cdsInvAddlNarr);
            F(SalesDocs().cdsInvAddlNarr, "UFLD1").SetValue(F(src, "UFLD1").Value());
        }
    }
    // The whole delivery order keeps its discount amount, a part of it its percentage.
    if (std::abs(M(h, "AMOUNT") - M(src, "AMOUNT")) < 5e-5)
        put(h, "DISC_AMOUNT", QVariant::fromValue(C(src, "DISC_AMOUNT")));
    else
        put(h, "DISC_PER", N(src, "DISC_PER"));
}

void TI_DataModule::DownloadDOsToInvoice(bool copyPrice, bool multiple) {
    BusyScope busy;
    DataSet &heads = shared_.lookups().cdsDOForINVMas;
    const Suspended downloading(shared_.Downloading);
    if (!multiple) {
        CopyDOToInvoice(copyPrice);
    } else {
        QList<qint32> keys;
        {
            ControlsOff frozen(heads);
            KeepPosition keep(heads);
            for (heads.First(); !heads.Eof(); heads.Next())
                if (F(heads, "CHECKCOL").AsBoolean())
                    keys << I(heads, "DOKEY");
        }
        for (qint32 key : keys)
            if (heads.Locate(QStringLiteral("DOKEY"), key) && F(heads, "CHECKCOL").AsBoolean())
                CopyDOToInvoice(copyPrice);
    }
    if (SalesDocs().cdsInvDet.Active())
        SalesDocs().cdsInvDet.First();
}
