/*
 * Holds one payroll month's addition and deduction rows for editing and writes them back. SetMonth
 * comes first: it stores the month, refreshes the lists and loads the rows, and new rows then take
 * their year and period from that stored month. Entries gather in the rows dataset until Save
 * writes them, while a deletion is written at once. Editable records whether the month was open
 * when last loaded, and Save asks the database again before writing.
 */
#include "E_AddDed.h"

#include "E_Common.h"
#include "E_Masters.h"
#include "platform/data/Field.h"
#include "shell/core/Errors.h"
#include "shell/core/Numbering.h"
#include "shell/core/SessionState.h"

namespace {

const QString kRows = QStringLiteral(
    "select t.FIN_YR_CODE, t.PERIOD, t.SLNO, t.AC_CODE, t.PAYMENTID, t.NARRATION, t.AMOUNT, t.TSPOSTING "
    "from E_PAYTRANS t where t.FIN_YR_CODE = :FIN_YR_CODE and t.PERIOD = :PERIOD order by t.SLNO");
const QString kEmployeesL =
    QStringLiteral("select AC_CODE, EMPNAME, ID from E_EMPMAS where DOJ <= :START_DATE order by AC_CODE");
const QString kNamesL = QStringLiteral("select AC_CODE, EMPNAME, ID from E_EMPMAS order by AC_CODE");
const QString kPayItemsL = QStringLiteral(
    "select PAYMENTID, PAYMENTDESC, PAYTYPE from E_PAYMENTS where PAYTYPE in ('3', '4') order by PAYMENTID");

}  // namespace

// The new-row handler captures this object, so it must stay at one address for as long as its
// datasets are in use.
TE_AddDedData::TE_AddDedData()
    : Rows(QStringLiteral("AddDed"), kRows, UpdateMode::WhereKeyOnly),
      EmployeesL(QStringLiteral("AddDedEmployeesL"), kEmployeesL),
      PayItemsL(QStringLiteral("AddDedPayItemsL"), kPayItemsL),
      NamesL(QStringLiteral("AddDedNamesL"), kNamesL) {
    // The names the grid shows: of every employee, one not offered for the month too (his joining date
    // put later after his row was entered).
    cdsRows.AddLookupField(QStringLiteral("EMPNAME"), FieldType::String, 100, &NamesL.cds,
                           QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("EMPNAME"));
    cdsRows.AddLookupField(QStringLiteral("ID"), FieldType::String, 20, &NamesL.cds,
                           QStringLiteral("AC_CODE"), QStringLiteral("AC_CODE"), QStringLiteral("ID"));
    cdsRows.AddLookupField(QStringLiteral("PAYMENTDESC"), FieldType::String, 30, &PayItemsL.cds,
                           QStringLiteral("PAYMENTID"), QStringLiteral("PAYMENTID"),
                           QStringLiteral("PAYMENTDESC"));
    // Set again at each opening, so the format follows the base currency decimals known at that
    // moment.
    cdsRows.AfterOpen = [](DataSet &ds) {
        if (Field *f = ds.FindField(QStringLiteral("AMOUNT")))
            f->SetDisplayFormat(PayrollAmountFormat());
    };
    // The pay item says whether the amount is paid or taken off; a negative figure would turn it round.
    cdsRows.BeforePost = [](DataSet &ds) {
        if (F(ds, "AMOUNT").AsFloat() < 0)
            throw InitError(
                QStringLiteral("The Amount of the line cannot be negative: its pay item adds it to "
                               "the pay or deducts it."));
    };
    cdsRows.OnNewRecord = [this](DataSet &ds) {
        // The connection has to be resolved before the next line dereferences it.
        Rows.ResolveConnection();
        DbTransaction tr(*Rows.sds.Connection());
        const qint32 slno = GetGeneratorNext(tr, QStringLiteral("E_PAYTRANSSLNO"));
        // The number is committed on its own, ahead of the row. A row cancelled later does not
        // give it back, so SLNO can have gaps.
        tr.commit();
        F(ds, "FIN_YR_CODE").SetAsInteger(Month.finYrCode);
        F(ds, "PERIOD").SetAsInteger(Month.period);
        F(ds, "SLNO").SetAsInteger(slno);
    };
}

void TE_AddDedData::LoadPeriods() {
    Periods = PayPeriods(CurrentFinYrCode);
}

// Month is stored first because ReloadMonth and the new-row handler read it. The start date is set
// before the employee list is reopened: for March the limit is 1 March, so someone who joined on 2
// March is not offered.
void TE_AddDedData::SetMonth(const TPayPeriod &month) {
    Month = month;
    EmployeesL.cds.SetParam(QStringLiteral("START_DATE"), month.start);
    EmployeesL.Reopen();
    NamesL.Reopen();
    PayItemsL.Reopen();
    ReloadMonth();
}

void TE_AddDedData::ReloadMonth() {
    cdsRows.SetParam(QStringLiteral("FIN_YR_CODE"), Month.finYrCode);
    cdsRows.SetParam(QStringLiteral("PERIOD"), Month.period);
    Rows.Reopen();
    // Cleared before the test, so a month that is not valid, or a test that throws, leaves the
    // rows closed to editing.
    Editable = false;
    if (Month.isValid()) {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        Editable = !IsPayMonthClosed(tr, Month.finYrCode, Month.period);
    }
}

void TE_AddDedData::Add() {
    if (!Editable)
        throw InitError(PayrollClosedMessage);
    cdsRows.Append();
}

void TE_AddDedData::Save() {
    if (cdsRows.IsEditing()) {
        // A line left untouched goes; one begun is saved whole or refused, naming what it still lacks.
        const std::pair<const char *, const char *> needed[] = {
            {"AC_CODE", "Employee"}, {"PAYMENTID", "Payment"}, {"AMOUNT", "Amount"}};
        QStringList missing;
        // Text in the narration alone also counts as a begun line. A line with only "Bonus" typed
        // there is refused with "Enter the Employee, Payment, Amount of the line, or Undo it.",
        // and a line with nothing in these four fields is cancelled.
        bool begun = !F(cdsRows, "NARRATION").AsString().trimmed().isEmpty();
        for (const auto &[field, caption] : needed) {
            const bool empty = F(cdsRows, field).IsNull() || F(cdsRows, field).AsString().trimmed().isEmpty();
            if (empty)
                missing << QLatin1String(caption);
            begun = begun || !empty;
        }
        if (!begun)
            cdsRows.Cancel();
        else if (!missing.isEmpty())
            throw InitError(QStringLiteral("Enter the %1 of the line, or Undo it.")
                                .arg(missing.join(QStringLiteral(", "))));
        else
            cdsRows.Post();
    }
    // With nothing pending, the closed test and the reload are both skipped.
    if (cdsRows.ChangeCount() == 0)
        return;
    // Another workstation may have closed the month since it was loaded.
    {
        DbTransaction tr(AcctDataConnection(), {DbIsolation::ReadCommitted, true});
        if (IsPayMonthClosed(tr, Month.finYrCode, Month.period))
            throw InitError(PayrollClosedMessage);
    }
    // If the write throws, the reload below is not reached, and the reload would replace the
    // pending rows with the stored ones.
    WriteTogether({&cdsRows}, UnableToSaveMessage);
    ReloadMonth();
}

void TE_AddDedData::Undo() {
    // The row being edited is cancelled first, then the changes already posted to the dataset but
    // not yet written.
    if (cdsRows.IsEditing())
        cdsRows.Cancel();
    cdsRows.CancelUpdates();
}

void TE_AddDedData::DeleteCurrent() {
    if (!Editable)
        throw InitError(PayrollClosedMessage);
    if (cdsRows.IsEmpty())
        return;
    cdsRows.Delete();
    // Once this has succeeded the deletion is stored, and Undo, which drops pending changes,
    // cannot bring the row back.
    WriteTogether({&cdsRows});
}

void TE_AddDedData::Close() {
    for (DataSet *ds : {&cdsRows, &EmployeesL.cds, &PayItemsL.cds, &NamesL.cds})
        if (ds->Active())
            ds->Close();
}
