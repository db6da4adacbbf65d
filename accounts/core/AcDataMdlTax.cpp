// Tax on voucher lines: the percentage of a tax code, the tax in an amount (exclusive or inclusive), and
// the generated ledger lines (TRAN_TYPE_ID 99) that carry the lines' tax to the tax accounts, move the tax
// of tax-inclusive lines out of the lines' accounts and carry the header discount.
#include "AcDataMdl.h"
#include "AcDataMdlRules.h"

#include "platform/db/Database.h"
#include "shell/core/CompanyLookups.h"
#include "shell/core/SessionState.h"

#include <optional>

using namespace acrules;

namespace {
constexpr int kGenerated = 99;
const QString kOnlyGenerated = QStringLiteral("TRAN_TYPE_ID = 99");

FieldDef textDef(const char *name, int size) {
    FieldDef def;
    def.name = QLatin1String(name);
    def.type = FieldType::String;
    def.size = size;
    return def;
}

// Adds `amount` to the working row of (tax code, account, side), appending the row when it is missing.
void addWorking(DataSet &work, const QString &taxCode, const QString &account, const QString &side,
                Currency amount) {
    if (!work.Locate(QStringLiteral("TAX_CODE;AC_CODE;DR_CR"), QVariantList{taxCode, account, side})) {
        work.Append();
        F(work, "TAX_CODE").SetAsString(taxCode);
        F(work, "AC_CODE").SetAsString(account);
        F(work, "DR_CR").SetAsString(side);
        F(work, "AMOUNT").SetAsCurrency(Currency());
    } else {
        work.Edit();
    }
    F(work, "AMOUNT").SetAsCurrency(C(work, "AMOUNT") + amount);
    work.Post();
}

// Closes the working table when the run ends, however it ends.
struct CloseAtEnd {
    DataSet &ds;
    ~CloseAtEnd() { ds.Close(); }
};
}  // namespace

void TdmAccounts::InitTaxRules() {
    cdsTaxPosting.FieldDefs() << textDef("AC_CODE", 8) << textDef("DR_CR", 1) << textDef("DEPTCODE", 10)
                              << textDef("JOB_NO", 15);
    FieldDef amount;
    amount.name = QStringLiteral("AMOUNT");
    amount.type = FieldType::Currency;
    cdsTaxPosting.FieldDefs() << amount << textDef("TAX_CODE", 5);
}

double TdmAccounts::GetTaxPerc(const QString &TaxCode) {
    if (!cdsTaxL.Active())
        cdsTaxL.Open();
    const QVariant perc = cdsTaxL.Lookup(QStringLiteral("TAX_CODE"), TaxCode, QStringLiteral("TAX_PERC"));
    return perc.isValid() ? perc.toDouble() : 0.0;
}

Currency TdmAccounts::GetTaxAmount(Currency Amount, double TaxPerc, const QString &TaxInclusive) {
    if (TaxInclusive != QLatin1String("Y"))
        return mulC(Amount, static_cast<long double>(TaxPerc) / 100);
    const Currency net = mulC(Amount, 1.0L / (1.0L + static_cast<long double>(TaxPerc) / 100));
    return Amount - net;
}

// A change of the tax-inclusive choice: the lines' tax and net amounts follow from their calculation
// event, and the header's tax and amounts are brought up to date with them at once rather than at the
// next line or header post. Nothing to recalculate without an open voucher.
bool TdmAccounts::RecalculateTax(const QString &TaxInclusive) {
    DataSet &h = cdsTranHdrTrans;
    if (!h.Active() || h.IsEmpty())
        return true;
    const QString inclusive = TaxInclusive == QLatin1String("Y") ? QStringLiteral("Y") : QStringLiteral("N");
    if (S(h, "TAX_INCLUSIVE") != inclusive) {
        ensureEditing(h);
        F(h, "TAX_INCLUSIVE").SetAsString(inclusive);
    }
    if (cdsTranDetTrans.Active())
        UpdateTotals();
    return true;
}

void TdmAccounts::PostTaxEntry() {
    TTaxPosting p;
    p.header = &cdsTranHdrTrans;
    p.lines = &cdsTranDetTrans;
    p.taxAccount = [](DbTransaction &tr, const QString &taxCode, const QString &side) {
        QString a;
        GetTaxAccountForParty(tr, taxCode, side, a);
        return a;
    };
    p.updateTotals = [this] { UpdateTotals(); };
    PostTaxEntry(p);
}

void TdmAccounts::PostTaxEntry(const TTaxPosting &p) {
    DataSet &h = *p.header;
    DataSet &l = *p.lines;
    if (!h.Active() || !l.Active())
        return;
    EventSuspend<DataSet::Event> noTotalsPerLine(l.AfterPost);
    ControlsOff off(l);
    KeepPosition keep(l);
    cdsTaxPosting.Close();
    cdsTaxPosting.CreateDataSet();
    CloseAtEnd closeWork{cdsTaxPosting};
    const QString filter = l.Filter();
    struct RestoreFilter {
        DataSet &l;
        QString text;
        ~RestoreFilter() {
            try {
                if (l.IsEditing())
                    l.Cancel();
                l.SetFilter(text);
                l.SetFiltered(true);
            } catch (...) {
            }
        }
    } restoreFilter{l, filter};

    // The generated lines go first; the header totals follow once, at the end.
    {
        EventSuspend<DataSet::Event> noTotalsPerDelete(l.AfterDelete);
        // Lines numbered here are the voucher's own to regenerate, not the user's to delete.
        std::optional<EventSuspend<DataSet::Event>> noDeleteRule;
        if (p.firstSerial > 0)
            noDeleteRule.emplace(l.BeforeDelete);
        l.SetFilter(kOnlyGenerated);
        l.SetFiltered(true);
        while (!l.IsEmpty()) {
            l.First();
            l.Delete();
        }
        l.SetFiltered(false);
        l.SetFilter(filter);
    }

    const bool inclusive = S(h, "TAX_INCLUSIVE") == QLatin1String("Y");
    {
        DbTransaction tr(AcctDataConnection(), DbTransactionOptions{DbIsolation::ReadCommitted, true});
        for (l.First(); !l.Eof(); l.Next()) {
            if (F(l, "TRAN_TYPE_ID").AsInteger() == kGenerated)
                continue;
            const QString s = S(l, "DR_CR");
            const QString o = s == QLatin1String("C") ? QStringLiteral("D") : QStringLiteral("C");
            const QString c = S(l, "TAX_CODE");
            const Currency t = C(l, "TAX_AMOUNT");
            if (t <= Currency())
                continue;
            addWorking(cdsTaxPosting, c, p.taxAccount(tr, c, s), s, t);
            if (inclusive)  // the tax inside the line's gross amount leaves the line's account
                addWorking(cdsTaxPosting, c, S(l, "AC_CODE"), o, t);
        }
    }

    int serial = p.firstSerial;
    // The amounts of a generated line are the voucher's own: the entry rules of a typed amount (which
    // would clear the header discount) do not apply to them.
    std::optional<EventSuspend<std::function<void(Field &)>>> noAmountRule;
    if (p.firstSerial > 0)
        noAmountRule.emplace(F(l, "FC_AMOUNT").OnValidate);
    auto postGenerated = [&](const QString &taxCode, const QString &account, const QString &side,
                             const QVariant &amount, const QVariant &fcAmount, bool taxLine) {
        const bool found = l.Locate(QStringLiteral("TRAN_TYPE_ID;AC_CODE;DR_CR") +
                                        (taxLine ? QStringLiteral(";TAX_CODE") : QString()),
                                    taxLine ? QVariantList{kGenerated, account, side, taxCode}
                                            : QVariantList{kGenerated, account, side});
        if (found) {
            l.Edit();
        } else if (serial > 0) {
            EventSuspend<DataSet::Event> noInsertRule(l.BeforeInsert);
            EventSuspend<DataSet::Event> noDefaults(l.OnNewRecord);
            l.Append();
            F(l, "SERIAL_NO").SetAsInteger(serial++);
            F(l, "DISC_PERC").SetAsFloat(0);
            for (const char *name : {"DISC_AMOUNT", "DISC_FC_AMOUNT"}) F(l, name).SetAsCurrency(0);
            F(l, "RECONCILED").SetAsString(QStringLiteral("N"));
            F(l, "TAX_CODE").SetAsString(taxLine ? taxCode : QStringLiteral("N/A"));
            if (!F(h, "DEPTCODE").IsNull())
                F(l, "DEPTCODE").SetValue(F(h, "DEPTCODE").Value());
        } else {
            l.Append();
        }
        if (!found) {
            F(l, "AC_CODE").SetAsString(account);
            F(l, "DR_CR").SetAsString(side);
            if (taxLine)
                F(l, "TAX_CODE").SetAsString(taxCode);
            F(l, "TRAN_TYPE_ID").SetAsInteger(kGenerated);
            if (taxLine)
                F(l, "NARRATION").SetAsString(QStringLiteral("Tax posting"));
        }
        F(l, "AMOUNT").SetValue(amount);
        F(l, "FC_AMOUNT").SetValue(fcAmount);
        l.Post();
    };

    for (cdsTaxPosting.First(); !cdsTaxPosting.Eof(); cdsTaxPosting.Next()) {
        const QVariant amount = QVariant::fromValue(C(cdsTaxPosting, "AMOUNT"));
        postGenerated(S(cdsTaxPosting, "TAX_CODE"), S(cdsTaxPosting, "AC_CODE"), S(cdsTaxPosting, "DR_CR"),
                      amount, amount, true);
    }

    // The header totals are those the header's own post will compute: from the ordinary lines, whose net
    // amounts hold their tax already.
    l.SetFiltered(true);
    if (p.updateTotals)
        p.updateTotals();
    l.SetFiltered(false);

    // The header discount needs a line of its own on the header's side, whether or not the amounts
    // include tax, or the voucher would not balance by the discount.
    if (C(h, "DISC_AMOUNT") > Currency()) {
        if (!cdsDefAcMasL.Active())
            cdsDefAcMasL.Open();
        const QString side = S(h, "DR_CR");
        const QString account = side == QLatin1String("D") ? S(cdsDefAcMasL, "SALES_DISC_ACCODE")
                                                           : S(cdsDefAcMasL, "PURCH_DISC_ACCODE");
        postGenerated(QString(), account, side, F(h, "DISC_AMOUNT").Value(), F(h, "DISC_FC_AMOUNT").Value(),
                      false);
    }
}
