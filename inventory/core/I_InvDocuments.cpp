// The documents of a family by number: the open by number, the moves of the navigation buttons and the
// find list.
#include "IvDocuments.h"

#include "I_InvDataModule.h"
#include "IvRules.h"

#include "accounts/core/AcDataMdl.h"
#include "shell/core/DataChain.h"

namespace {

DbConnection &connectionOf(const TIvFamily &f) {
    return f.direct ? DirectConnection() : AcctDataConnection();
}

// The year's documents of the family (and code): the condition on header M and its parameters.
QString scope(const TIvFamily &f, qint32 tranCode, QVariantHash &params) {
    // The text brings the WHERE itself, so a caller may add to it only with AND. A tranCode of 0
    // or less leaves the code open and binds no :C.
    params.insert(QStringLiteral("Y"), dmAccounts->AC_ActiveFinYrCode());
    QString where = QStringLiteral(" WHERE M.FIN_YR_CODE = :Y");
    if (tranCode > 0) {
        params.insert(QStringLiteral("C"), tranCode);
        where += QStringLiteral(" AND M.TRAN_CODE = :C");
    }
    return where;
}

}  // namespace

// Finds a neighbour with MIN or MAX instead of adding or taking one, so gaps are stepped over.
// With 3, 5 and 9 on file and 5 shown, Prior gives 3 and Next gives 9; from 9, Next finds nothing
// and 9 is returned. A result of 0 means the scope holds no document.
qint32 IvDocumentNumberAt(TIvFamily &f, qint32 tranCode, TIvMove move, qint32 shown) {
    // With nothing shown there is no number to compare with: Prior becomes First and Next becomes
    // Last, which also lets an empty year answer 0.
    if (shown <= 0 && move == TIvMove::Prior)
        move = TIvMove::First;
    if (shown <= 0 && move == TIvMove::Next)
        move = TIvMove::Last;
    QVariantHash params;
    QString where = scope(f, tranCode, params);
    const QString number = QLatin1String(f.number);
    QString pick;
    switch (move) {
        case TIvMove::First:
            pick = QStringLiteral("MIN");
            break;
        case TIvMove::Last:
            pick = QStringLiteral("MAX");
            break;
        case TIvMove::Prior:
            pick = QStringLiteral("MAX");
            where += QStringLiteral(" AND M.") + number + QStringLiteral(" < :N");
            params.insert(QStringLiteral("N"), shown);
            break;
        case TIvMove::Next:
            pick = QStringLiteral("MIN");
            where += QStringLiteral(" AND M.") + number + QStringLiteral(" > :N");
            params.insert(QStringLiteral("N"), shown);
            break;
    }
    const QVariant v = ivsql::value(
        connectionOf(f),
        QStringLiteral("SELECT %1(M.%2) FROM %3 M").arg(pick, number, QLatin1String(f.masterTable)) + where,
        params);
    // MIN and MAX over no rows still return one row holding a null, so the null test is the one
    // that catches an empty result.
    if (v.isValid() && !v.isNull())
        return v.toInt();
    // At an end the document shown stays.
    return (move == TIvMove::Prior || move == TIvMove::Next) ? shown : 0;
}

// A number of 0 or less asks for the highest number in the scope.
bool IvOpenDocumentByNumber(TIvFamily &f, qint32 tranCode, qint32 number) {
    QVariantHash params;
    QString sql = QStringLiteral("SELECT FIRST 1 M.%1 FROM %2 M")
                      .arg(QLatin1String(f.key), QLatin1String(f.masterTable)) +
                  scope(f, tranCode, params);
    if (number > 0) {
        // Without a tranCode several documents can bear the same number; the one with the highest
        // key is taken.
        sql += QStringLiteral(" AND M.") + QLatin1String(f.number) + QStringLiteral(" = :N ORDER BY M.") +
               QLatin1String(f.key) + QStringLiteral(" DESC");
        params.insert(QStringLiteral("N"), number);
    } else {
        sql += QStringLiteral(" ORDER BY M.") + QLatin1String(f.number) + QStringLiteral(" DESC, M.") +
               QLatin1String(f.key) + QStringLiteral(" DESC");
    }
    const QVariant key = ivsql::value(connectionOf(f), sql, params);
    const bool found = key.isValid() && !key.isNull();
    // The family is opened on a miss too, with key -1; the result alone tells the caller that
    // nothing was found.
    I_DataModule->Shared().OpenDocument(f, found ? key.toInt() : -1);
    return found;
}

// The statement has no parameters. The columns text is inserted as it is, so it must be a fixed
// list, with names from M, or from N when withShipTo joins that table.
QString IvDocumentFindSql(const TIvFamily &f, qint32 tranCode, const QString &columns, bool withShipTo) {
    QString select = QStringLiteral("SELECT M.%1, M.%2").arg(QLatin1String(f.number), QLatin1String(f.date));
    if (!columns.isEmpty())
        select += QStringLiteral(", ") + columns;
    QString from = QStringLiteral(" FROM ") + QLatin1String(f.masterTable) + QStringLiteral(" M");
    if (withShipTo) {
        select += QStringLiteral(", N.AC_NAME");
        from += QStringLiteral(" LEFT JOIN I_ADDLNARR N ON N.TRAN_CODE = M.TRAN_CODE AND N.TRAN_KEY = M.") +
                QLatin1String(f.key);
    }
    // Only numbers of the session go into the text, never what the user typed.
    QString where = QStringLiteral(" WHERE M.FIN_YR_CODE = %1").arg(dmAccounts->AC_ActiveFinYrCode());
    if (tranCode > 0)
        where += QStringLiteral(" AND M.TRAN_CODE = %1").arg(tranCode);
    return select + from + where + QStringLiteral(" ORDER BY M.") + QLatin1String(f.number);
}

TIvTranControl IvTranControl(qint32 tranCode) {
    TIvTranControl control;
    const QVariantList row = ivsql::row(
        AcctDataConnection(),
        QStringLiteral(
            "SELECT UFLD1VISIBLE, UFLD2VISIBLE, UFLD3VISIBLE, UFLD4VISIBLE, UFLD5VISIBLE, UFLD1CAPTION, "
            "UFLD2CAPTION, UFLD3CAPTION, UFLD4CAPTION, UFLD5CAPTION, UFLD1MANDATORY, SHOWDEPT, SHOWJOB "
            "FROM TRANCTRL WHERE TRAN_CODE = :C"),
        {{QStringLiteral("C"), tranCode}});
    // Thirteen is the number of columns selected; without a row the defaults of TIvTranControl
    // stand.
    if (row.size() < 13)
        return control;
    control.found = true;
    for (int i = 0; i < 5; ++i) {
        // Flags lie at 0 to 4 and captions at 5 to 9: for i = 2 these are UFLD3VISIBLE in row[2]
        // and UFLD3CAPTION in row[7].
        control.fieldVisible[i] = !row[i].isNull() && row[i].toInt() == 1;
        control.fieldCaption[i] = row[5 + i].toString().trimmed();
    }
    control.ufld1Mandatory = row[10].toInt();
    control.showDept = row[11].toString().trimmed() == QLatin1String("Y");
    // The job is shown only along with the department: SHOWJOB Y with SHOWDEPT N gives false.
    control.showJob = control.showDept && row[12].toString().trimmed() == QLatin1String("Y");
    return control;
}

// A code with no row, or with a null ENABLED, converts to 0 and counts as disabled.
bool IvTranCodeEnabled(qint32 tranCode) {
    return ivsql::value(AcctDataConnection(),
                        QStringLiteral("SELECT ENABLED FROM TRANCTRL WHERE TRAN_CODE = :C"),
                        {{QStringLiteral("C"), tranCode}})
               .toInt() != 0;
}
