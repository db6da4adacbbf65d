#include "SchemaScripts.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// A change: the objects it brings, as the script defines them, and statements that put existing rows in
// step with them (each runnable again).
struct Change {
    const char *version;
    const char *package;
    QStringList objects;
    QStringList statements;
};

const QList<Change> &changes() {
    static const QList<Change> list = {
        // Numbers that must be unique have a key; a header written without its number holds a stand-in.
        {"1010",
         "AC",
         {"TRIG_TRANHEAD_INSERT", "PJHEAD_IDX1", "PDHEAD_IDX1", "BANKSTHDR_IDX1", "E_LOANHDR_IDX1"},
         {}},
        // Every counter of the order documents ends the same whatever the order of a document's rows, and
        // the counters are counted again from the documents once.
        {"1010",
         "IV",
         {"FUNC_IV_DOCACTIVE",
          "FUNC_IV_SOHELD",
          "PROC_IV_SORESERVE",
          "PROC_IV_SOHOLD",
          "PROC_IV_ISSUEDOC",
          "PROC_IV_ORDERDOC",
          "PROC_IV_ORDERLINE",
          "PROC_IV_ISSUELINE",
          "PROC_IV_POSHEAD",
          "TRIG_INVMAS_INSERT",
          "TRIG_INVMAS_UPDATE",
          "TRIG_PCHMAS_INSERT",
          "TRIG_PCHMAS_UPDATE",
          "TRIG_POSMAS_INSERT",
          "TRIG_POSMAS_UPDATE",
          "TRIG_QUODET_INSERT",
          "TRIG_QUODET_UPDATE",
          "TRIG_QUODET_DELETE",
          "TRIG_QUOTEMAS_INSERT",
          "TRIG_QUOTEMAS_UPDATE",
          "TRIG_DOMAS_UPDATE",
          "TRIG_DOMAS_INSERT",
          "TRIG_PODET_INSERT",
          "TRIG_PODET_UPDATE",
          "TRIG_PODET_DELETE",
          "TRIG_GRVDET_ONORDER",
          "TRIG_GRVMAS_INSERT",
          "TRIG_GRVMAS_ONORDER",
          "TRIG_POMAS_INSERT",
          "TRIG_POMAS_UPDATE",
          "TRIG_POMAS_DELETE",
          "TRIG_PCHDET_INSERT",
          "TRIG_PCHDET_UPDATE",
          "TRIG_PCHDET_DELETE",
          "UI_ADJMAS",
          "UI_ASMMAS"},
         {"EXECUTE PROCEDURE PROC_RECALC_ONORDER", "EXECUTE PROCEDURE PROC_RECALC_SO_ISSUEDQTY",
          "EXECUTE PROCEDURE PROC_RECALC_RESERVED"}},
    };
    return list;
}

// The line where the object's last definition starts, -1 when there is none.
qsizetype definitionStart(const QStringList &lines, const QString &name, bool &isIndex) {
    const QRegularExpression head(
        QStringLiteral("^(?:CREATE(?: OR ALTER)?|RECREATE|ALTER) (PROCEDURE|FUNCTION|TRIGGER) %1\\b")
            .arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression index(QStringLiteral("^CREATE (?:UNIQUE )?(?:ASC |DESC )?INDEX %1\\b")
                                       .arg(QRegularExpression::escape(name)),
                                   QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (head.match(lines[i]).hasMatch()) {
            isIndex = false;
            return i;
        }
        if (index.match(lines[i]).hasMatch()) {
            isIndex = true;
            return i;
        }
    }
    return -1;
}

QString quoted(QString text) {
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

QString schemaObjectText(const QString &script, const QString &name) {
    const QStringList lines = schemaScriptText(script).split(QLatin1Char('\n'));
    bool isIndex = false;
    const qsizetype start = definitionStart(lines, name, isIndex);
    if (start < 0)
        return {};
    if (isIndex) {
        QString statement = lines[start].trimmed();
        if (statement.endsWith(QLatin1Char(';')))
            statement.chop(1);
        return statement;
    }
    QStringList body;
    for (qsizetype i = start; i < lines.size(); ++i) {
        body << lines[i];
        if (lines[i].trimmed() == QLatin1String("END^"))
            break;
    }
    static const QRegularExpression create(QStringLiteral("^(?:CREATE(?: OR ALTER)?|RECREATE|ALTER) "),
                                           QRegularExpression::CaseInsensitiveOption);
    body[0].replace(create, QStringLiteral("CREATE OR ALTER "));
    return body.join(QLatin1Char('\n'));
}

QList<SchemaUpgrade> schemaUpgrades() {
    QList<SchemaUpgrade> out;
    for (const Change &c : changes()) {
        const QString script = QLatin1String(c.package);
        const QStringList lines = schemaScriptText(script).split(QLatin1Char('\n'));
        // The objects in the order the script creates them, so that each finds what it calls.
        QList<std::pair<qsizetype, QString>> objects;
        for (const QString &name : c.objects) {
            bool isIndex = false;
            const qsizetype at = definitionStart(lines, name, isIndex);
            if (at < 0)
                throw std::runtime_error(
                    QStringLiteral("%1 is not in script %2").arg(name, script).toStdString());
            objects.push_back({at, name});
        }
        std::sort(objects.begin(), objects.end());
        QStringList text{QStringLiteral("SET SQL DIALECT 3;"), QStringLiteral("SET TERM ^ ;")};
        for (const auto &[at, name] : objects) {
            const QString object = schemaObjectText(script, name);
            if (object.startsWith(QLatin1String("CREATE OR ALTER"), Qt::CaseInsensitive)) {
                text << object;
                continue;
            }
            // An index is created where it is missing, so that the script can run again.
            text << QStringLiteral(
                        "EXECUTE BLOCK AS\nBEGIN\n  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES "
                        "WHERE RDB$INDEX_NAME = %1)) THEN\n    EXECUTE STATEMENT %2;\nEND^")
                        .arg(quoted(name.toUpper()), quoted(object));
        }
        text << QStringLiteral("SET TERM ; ^") << QStringLiteral("COMMIT;");
        for (const QString &statement : c.statements) text << statement + QLatin1Char(';');
        text << QStringLiteral("COMMIT;");
        out.push_back({QLatin1String(c.version), script, text.join(QLatin1Char('\n')) + QLatin1Char('\n')});
    }
    return out;
}
