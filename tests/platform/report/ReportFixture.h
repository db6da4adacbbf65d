/*
 * Generates 300 sales rows in memory and adds up their totals in the same loop, so tests can
 * compare printed figures with sums the report engine had no part in. SalesData hands its
 * pipelines to a Report through bind(), and SalesReportTest does this before it loads the
 * template. The rows depend only on their index, so each run prints the same values.
 */
#pragma once
// Shared by the report tests: the application object, a scratch folder, the sales fixture data behind
// tests/platform/report/fixtures/SalesByCategory.rtm, and outside readers (tests/support/ReadBack.h).

#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "tests/support/ReadBack.h"

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

inline QString testTempRoot() {
    const QString root = qEnvironmentVariable("MOLVO_TEST_TMP", QDir::tempPath());
    QDir().mkpath(root);
    return root;
}

// The environment variable takes the place of the source folder compiled in, so a built test can
// run against a tree elsewhere.
inline QString fixturePath(const QString &name) {
    return qEnvironmentVariable("MOLVO_SOURCE_DIR", QStringLiteral(MOLVO_TEST_SOURCE_DIR)) +
           QStringLiteral("/tests/platform/report/fixtures/") + name;
}

// Money as the fixture prints it: "#,0.00;(#,0.00)".
inline QString money(double v) {
    // The English locale is fixed so that the system's settings cannot change the separators. The
    // sign is shown by brackets alone: -1234.5 gives (1,234.50).
    const QString text = QLocale(QLocale::English).toString(std::abs(v), 'f', 2);
    return v < 0 ? '(' + text + ')' : text;
}

struct SalesData {
    static constexpr int kRows = 300;
    inline static const QStringList kCategories = {"Beverages", "Dairy", "Grains", "Produce", "Seafood"};

    MemoryPipeline sales{QStringLiteral("Sales"), {"CODE", "CATEGORY", "DESCRIPTION", "QTY", "AMOUNT"}};
    MemoryPipeline regions{QStringLiteral("Regions"), {"REGION", "TOTAL"}};
    std::map<QString, double> categoryTotal;
    std::map<QString, int> categoryQty;
    double grandTotal = 0;

    SalesData() {
        for (int i = 0; i < kRows; ++i) {
            // Sixty rows in a run for each of the five categories, so groups stay together without
            // sorting. More than 300 rows would index past the list.
            const QString category = kCategories[i / 60];
            // Amounts are quarters from 0 to 249.75, which binary holds exactly, so the sums carry
            // no rounding error. Every fiftieth row loses 400 and is therefore negative: row 49 is
            // 813 / 4 - 400 = -196.75.
            const double amount = ((i * 37) % 1000) / 4.0 - (i % 50 == 49 ? 400 : 0);
            const int qty = i % 7 + 1;
            sales.addRow({QStringLiteral("P%1").arg(i, 4, 10, QChar('0')), category,
                          QStringLiteral("Item %1 of %2").arg(i).arg(category), qty, amount});
            categoryTotal[category] += amount;
            categoryQty[category] += qty;
            grandTotal += amount;
        }
        regions.addRow({"North", 1500.5});
        regions.addRow({"South", 2250.25});
        regions.addRow({"East", -100.0});
    }

    // The report is given pointers, so this object has to outlive it.
    void bind(Report &report) {
        report.bindPipeline(&sales);
        report.bindPipeline(&regions);
    }
};

// Failures come back as text in angle brackets, so a failed comparison shows the cause. The wait
// is checked first because the exit code means nothing until the process has ended.
inline QString runTool(const QString &program, const QStringList &args, int timeoutMs = 60000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs))
        return QStringLiteral("<timeout>");
    if (p.exitCode() != 0)
        return QStringLiteral("<exit %1: %2>")
            .arg(p.exitCode())
            .arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The sales template bound to its data, with a scratch folder of its own (prefix names it).
class SalesReportTest : public ::testing::Test {
protected:
    explicit SalesReportTest(const char *prefix = "report") : prefix_(QLatin1String(prefix)) {}
    void SetUp() override {
        data.bind(report);
        report.load(fixturePath(QStringLiteral("SalesByCategory.rtm")));
        dir = std::make_unique<QTemporaryDir>(testTempRoot() + QLatin1Char('/') + prefix_ +
                                              QStringLiteral("-XXXXXX"));
    }

    // Declared before the report so that it is destroyed after it.
    SalesData data;
    Report report;
    std::unique_ptr<QTemporaryDir> dir;

private:
    QString prefix_;
};
