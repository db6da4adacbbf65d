// The inventory families' shared value: the module's family classes it reaches, the settings row, opening
// a family's document by its key, and the document currency's decimals and rate.
#include "IvShared.h"

#include "I_InvDataModule.h"
#include "I_InvLkpDataModule.h"
#include "IvPosDocs.h"
#include "IvRules.h"
#include "IvSalesDocs.h"

#include "accounts/core/AcDataMdl.h"
#include "platform/db/Database.h"
#include "shell/core/DataChain.h"
#include "shell/core/Errors.h"

using namespace ivrules;

TIvShared::TIvShared(TI_DataModule &module) : m_(module) {}

TIvSalesDocs &TIvShared::SalesDocs() const {
    return m_.SalesDocs();
}

TIvPosDocs &TIvShared::PosDocs() const {
    return m_.PosDocs();
}

DataChain &TIvShared::ComponentsList() const {
    return m_.ProdAsmL;
}

TI_LkpDataModule &TIvShared::lookups() {
    if (!lkp_)
        throw MolvoError(QStringLiteral("The inventory lookup data module is not created."));
    return *lkp_;
}

DataSet &TIvShared::Settings() {
    if (!m_.cdsInvSettings.Active())
        m_.cdsInvSettings.Open();
    return m_.cdsInvSettings;
}

QString TIvShared::SettingText(const char *column) {
    DataSet &s = Settings();
    return s.IsEmpty() ? QString() : F(s, column).AsString();
}

int TIvShared::SettingInt(const char *column) {
    DataSet &s = Settings();
    return s.IsEmpty() ? 0 : F(s, column).AsInteger();
}

// The header and every detail are read in one read-only transaction of the header's connection: one view
// of the stored document, and no transaction of its own for each of them. A lost link reads it all again.
void TIvShared::OpenDocument(TIvFamily &f, qint32 key) {
    QList<DataChain *> chains{f.mas};
    for (DataChain *c : {f.det, f.acc, f.narr})
        if (c)
            chains << c;
    chains << f.others;
    for (DataChain *c : chains) c->ResolveConnection();
    // Each chain reads on its own, in its connection's kept read transaction: the document's header and
    // details are read without starting a transaction.
    RunAgainAfterLostLink(*f.mas->sds.Connection(), [&] {
        CloseDocument(f);
        f.mas->sds.SetParam(QLatin1String(f.key), key);
        for (DataChain *c : chains) c->cds.Open();
    });
}

void TIvShared::CloseDocument(TIvFamily &f) {
    for (DataChain *c : f.others) c->cds.Close();
    for (DataChain *c : {f.narr, f.acc, f.det, f.mas})
        if (c)
            c->cds.Close();
}

int TIvShared::docDecimals(TIvFamily &f) {
    const Field *cur = f.master().FindField(QStringLiteral("CURRENCY_CODE"));
    return dmAccounts->GetDecimal(cur ? cur->AsString() : dmAccounts->AC_BaseCurrency());
}

double TIvShared::rateOf(TIvFamily &f) {
    const Field *rate = f.master().FindField(QStringLiteral("CONV_RATE"));
    const double r = rate ? rate->AsFloat() : 1.0;
    return r > 0 ? r : 1.0;
}

double TIvShared::defaultRate(TIvFamily &f, const QString &currency) {
    return dmAccounts->RateOn(currency, F(f.master(), f.date).AsDate());
}

ivmath::TaxOf TIvShared::TaxStep() const {
    return [](double amount, double percent, bool inclusive) {
        return dmAccounts
            ->GetTaxAmount(Currency::fromDouble(amount), percent,
                           inclusive ? QStringLiteral("Y") : QStringLiteral("N"))
            .toDouble();
    };
}
