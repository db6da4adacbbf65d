/*
 * Builds the SQL text of a party search and a voucher search, and copies the description rows of
 * one voucher into a dataset of the caller. The party search binds its group code but writes its
 * optional registration columns into the text itself, so their aliases must be identifiers first.
 * The copy reads through a query, provider and dataset of its own on the caller's connection. It
 * only appends and posts into the target, so applying those rows is left to the caller.
 */
#include "accounts/core/CoreSearches.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Provider.h"
#include "shell/core/TextUtils.h"

namespace {

// The %1 follows contact_person with no comma, so each inserted column has to bring its own
// leading comma. An empty insert still leaves a valid select list.
const QString kPartySearch = QStringLiteral(
    "select upper(b.ac_name) ac_name, a.ac_code, a.postal_code, a.telephone1 as Telephone, "
    "upper(a.contact_person) as contact_person %1 from partymas a, acmaster b where a.ac_code=b.ac_code  "
    "and b.parent_code = CAST(:PARENT_CODE AS VARCHAR(60))");
const QString kVoucherDescriptionSearch = QStringLiteral(
    "SELECT TRANHEAD.VOUCHER_NO, TRANHEAD.VOUCHER_DATE, TRANHEAD.AC_CODE, "
    "ACMASTER.AC_NAME,TRANHEAD.REF_DOC_NO,"
    "TRANHEAD.AMOUNT,TRANHEAD.TRAN_NO FROM TRANHEAD INNER JOIN ACMASTER ON (TRANHEAD.AC_CODE = "
    "ACMASTER.AC_CODE) WHERE TRAN_CODE=%1");
const QString kVoucherDescriptions = QStringLiteral(
    "SELECT TRANDETD.TRAN_CODE, TRANDETD.TRAN_NO, TRANDETD.SERIAL_NO, TRANDETD.SUBKEY, TRANDETD.DESCRIPTION, "
    "TRANDETD.QUANTITY, TRANDETD.AMOUNT, TRANDETD.DESCDETAILS FROM TRANDETD "
    "WHERE TRANDETD.TRAN_CODE = :TRAN_CODE AND TRANDETD.TRAN_NO = :TRAN_NO");

// The name of the registration number column under caption; empty: no column.
QString registrationName(const QString &caption) {
    return caption.isEmpty() ? QString() : MakeIdentifier(caption);
}

}  // namespace

TSearchQuery PartySearchQuery(const QString &groupCode, const QString &reg1Caption,
                              const QString &reg2Caption) {
    // The text stays empty here because the select list is known only once the loop below has run.
    TSearchQuery query(QString(), {{QStringLiteral("PARENT_CODE"), groupCode}});
    // a typed text is tested on the party's and the account's own columns, not upper-cased
    query.findOn = {{QStringLiteral("AC_NAME"), QStringLiteral("b.ac_name")},
                    {QStringLiteral("AC_CODE"), QStringLiteral("a.ac_code")},
                    {QStringLiteral("POSTAL_CODE"), QStringLiteral("a.postal_code")},
                    {QStringLiteral("TELEPHONE"), QStringLiteral("a.telephone1")},
                    {QStringLiteral("CONTACT_PERSON"), QStringLiteral("a.contact_person")}};
    QString registrations;
    // If MakeIdentifier turns the first caption into VatNo, this adds ", a.RegNo1 as VatNo" to the
    // select list and maps VATNO to a.RegNo1 in findOn.
    for (const auto &[column, caption] :
         {std::pair{"RegNo1", reg1Caption}, std::pair{"RegNo2", reg2Caption}}) {
        const QString name = registrationName(caption);
        if (name.isEmpty())
            continue;
        registrations += QStringLiteral(", a.%1 as %2").arg(QLatin1String(column), name);
        query.findOn.insert(name.toUpper(), QStringLiteral("a.") + QLatin1String(column));
    }
    query.text = kPartySearch.arg(registrations);
    return query;
}

QString VoucherDescriptionSearchQuery(int tranCode) {
    return kVoucherDescriptionSearch.arg(tranCode);
}

int CopyVoucherDescriptions(DbConnection &connection, DataSet &target, int tranCode, qint64 tranNo) {
    // The locals are destroyed in reverse order, so the dataset goes before the provider it points
    // to, and the provider before the query.
    SqlQuery query(connection, kVoucherDescriptions);
    query.SetParam(QStringLiteral("TRAN_CODE"), tranCode);
    query.SetParam(QStringLiteral("TRAN_NO"), tranNo);
    Provider provider(&query);
    DataSet source(QStringLiteral("sdsTranDetDCopy"));
    source.SetProvider(&provider);
    source.Open();
    int added = 0;
    for (source.First(); !source.Eof(); source.Next()) {
        target.Append();
        // The voucher key, SERIAL_NO and SUBKEY are read but not written here, so the new rows do
        // not take over the key of the source voucher.
        target.FieldByName(QStringLiteral("DESCRIPTION"))
            .SetValue(source.FieldByName(QStringLiteral("DESCRIPTION")).Value());
        for (const char *name : {"QUANTITY", "AMOUNT"}) {
            const Field &from = source.FieldByName(QLatin1String(name));
            // A null is skipped so that the target field keeps whatever Append gave it. The two
            // text fields are copied even when null.
            if (!from.IsNull())
                target.FieldByName(QLatin1String(name)).SetValue(from.Value());
        }
        target.FieldByName(QStringLiteral("DESCDETAILS"))
            .SetValue(source.FieldByName(QStringLiteral("DESCDETAILS")).Value());
        target.Post();
        ++added;
    }
    source.Close();
    return added;
}
