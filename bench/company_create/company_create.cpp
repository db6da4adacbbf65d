// Creating a company: the new-company wizard's own road (its pages filled and Finish pressed: the empty
// database, the four carried scripts through isql, forced writes back on, the document database, the
// company rows in one transaction, the company list) against the same four scripts run by hand with the
// isql tool in the same run: as a person would type them (CREATE DATABASE in the first script; first
// round only, it is several times slower) and on a database without forced writes, as the wizard runs
// them. Embedded databases under a temporary folder; each road runs `rounds` times, the best time counts. The
// ratio is the wizard's best time over the faster of the two hand-run baselines.

#include "platform/data/DataSet.h"
#include "platform/db/Script.h"
#include "platform/sys/UserSettings.h"
#include "schema/SchemaScripts.h"
#include "shell/Company.h"
#include "shell/UMPassword.h"
#include "shell/core/Connections.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LoginDat.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int rounds = 2;

double wizardRun(const QString &code) {
    TCompanyForm w;
    w.FormShow();
    QElapsedTimer t;
    t.start();
    w.btnNext->click();
    w.edtCompanyCode->setText(code);
    w.edtCompanyName->setText(QStringLiteral("Bench Co"));
    w.edtEmail->setText(QStringLiteral("bench@example.com"));
    w.btnNext->click();
    w.btnNext->click();
    w.edtPassword->setText(QStringLiteral("bench pw"));
    w.edtConfirmPassword->setText(QStringLiteral("bench pw"));
    w.btnNext->click();
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&w, &TCompanyForm::creationFinished, &loop, [&](bool done) {
        ok = done;
        loop.quit();
    });
    w.btnNext->click();
    loop.exec();
    const double s = t.nsecsElapsed() / 1e9;
    if (!ok || !w.IsCompanyCreated) {
        std::fprintf(stderr, "wizard creation failed\n");
        for (int i = 0; i < w.lbLog->count(); ++i)
            std::fprintf(stderr, "  %s\n", qPrintable(w.lbLog->item(i)->text()));
        std::exit(1);
    }
    return s;
}

double handRun(const QString &folder, const QString &name, bool withoutForcedWrites) {
    const QString db = folder + QLatin1Char('/') + name + QStringLiteral(".FDB");
    QElapsedTimer t;
    t.start();
    const QStringList scripts = schemaScriptNames();
    for (int i = 0; i < scripts.size(); ++i) {
        QString text = schemaScriptText(scripts[i]);
        DbConnectParams p;
        if (i == 0 && !withoutForcedWrites) {
            text =
                QStringLiteral("CREATE DATABASE '%1' PAGE_SIZE 16384 DEFAULT CHARACTER SET UTF8;\n").arg(db) +
                text;
        } else {
            if (i == 0) {
                p.database = db;
                p.pageSize = 16384;
                DbConnection c;
                c.create(p);
                c.close();
                QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("gfix")),
                                  {QStringLiteral("-write"), QStringLiteral("async"), db});
            }
            p.database = db;
        }
        const QString file =
            folder + QLatin1Char('/') + name + QLatin1Char('_') + scripts[i] + QStringLiteral(".sql");
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        f.close();
        const DbIsqlResult r = DbIsql::runFile(file, p);
        QFile::remove(file);
        if (!r.ok) {
            std::fprintf(stderr, "isql failed on %s: %s\n", qPrintable(scripts[i]), qPrintable(r.message));
            std::exit(1);
        }
    }
    return t.nsecsElapsed() / 1e9;
}
}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("7.0.3.1"));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/company_create-XXXXXX"));
    const QString root = dir.path();
    SharedFolder = root + QStringLiteral("/share");
    DatabaseLocation = root + QStringLiteral("/data");
    QDir().mkpath(SharedFolder);
    QDir().mkpath(DatabaseLocation);
    UserSettings::setFilePath(root + QStringLiteral("/user.ini"));
    CurrentProgCode = QStringLiteral("MOLVOI");
    LoginSettings.Loaded = true;
    LoginSettings.InitialDBAPassword = QStringLiteral("bench dba");
    TConnection acct(QStringLiteral("SQLConnAcctData"));
    AppConnections.SQLConnAcctData = &acct;

    std::printf("workload: one company (4 scripts: AC, IV, AC_DEFAULTS, IV_DEFAULTS), %d rounds, best time\n",
                rounds);
    double wizard = 1e9, hand = 1e9, handAsync = 1e9;
    for (int r = 0; r < rounds; ++r) {
        wizard = std::min(wizard, wizardRun(QStringLiteral("W%1").arg(r)));
        acct.Close();
        if (r == 0)  // several times slower than the others: once is enough to show it
            hand = handRun(DatabaseLocation, QStringLiteral("H%1").arg(r), false);
        handAsync = std::min(handAsync, handRun(DatabaseLocation, QStringLiteral("A%1").arg(r), true));
    }
    const double baseline = std::min(hand, handAsync);
    std::printf("wizard (scripts, rows, document database, list): %.2f s\n", wizard);
    std::printf("isql by hand, forced writes on:                   %.2f s\n", hand);
    std::printf("isql by hand, forced writes off:                  %.2f s\n", handAsync);
    std::printf("ratio: %.2f\n", wizard / baseline);
    return 0;
}
