// The invoice screen's Save against the data module's save of the same invoice, in the same run on the same
// company.
//
// Workload: 400 invoices of ten lines (products drawn at random from 200, fixed seed) to the cash customer
// on the invoice benchmarks' company (bench/common/InvoiceBench.h), forced writes on.
//   screen: the sales invoice screen shown offscreen; New pressed and the lines typed into its datasets (not
//           timed), then Save pressed: the click and the events it leaves (repaints, the document shown
//           again) are timed
//   module: the same invoice typed into the module's datasets with no screen open and saved by
//           TIvSalesDocs::SaveInvoice, the save alone timed
// The two alternate in blocks of ten after a warm-up of ten each (the screen is closed while the module
// saves, as a window bound to the datasets would follow them). Prints the median and slowest of each and
// ends with "ratio: <median of the screen / median of the module>". An argument sets the number of invoices.
#include "bench/common/InvoiceBench.h"
#include "bench/common/ScriptDatabase.h"

#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/IvSalesDocs.h"
#include "inventory/core/ui/I_SalesInvoice.h"
#include "inventory/core/ui/InventoryScreens.h"
#include "platform/sys/Questions.h"
#include "shell/UMPassword.h"
#include "shell/core/Connections.h"
#include "shell/core/SessionState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int Lines = 10, Block = 10;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double moduleSave(TI_DataModule &iv, const TBenchSale &s) {
    EnterBenchSale(iv, 1, s);
    QElapsedTimer timer;
    timer.start();
    const TIvSaveResult r = iv.SalesDocs().SaveInvoice();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!r.saved())
        throw std::runtime_error(("module: invoice refused: " + r.message).toStdString());
    return seconds;
}

double screenSave(TI_SalesInvoiceForm &form, TI_DataModule &iv, const TBenchSale &s, QStringList &messages) {
    form.btnNew->click();
    EnterBenchSale(iv, 1, s, false);
    QApplication::processEvents();
    messages.clear();
    QElapsedTimer timer;
    timer.start();
    form.btnSave->click();
    QApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!messages.isEmpty() || iv.SalesDocs().cdsInvMas.IsEditing())
        throw std::runtime_error(
            ("screen: invoice not saved: " + messages.join(QLatin1Char('|'))).toStdString());
    return seconds;
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's note on every window shown says nothing about the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (!text.contains(QLatin1String("propagateSizeHints")))
            qt_message_output(type, context, text);
    });
    QApplication app(argc, argv);
    const int invoices = argc > 1 ? std::max(2 * Block, std::atoi(argv[1])) : 400;
    const QString path = benchDatabasePath("invoice_screen");
    int rc = 1;
    try {
        MakeInvoiceBenchCompany(path);
        TInvoiceBenchSession session(path);
        TI_DataModule &iv = *session.iv;
        QStringList messages;
        SetMessageAnswerer([&messages](const MessageRecord &m) {
            messages << m.text;
            return static_cast<int>(ResultOfButton(m.defaultButton));
        });
        RegisterInventoryScreens();
        TSearchExForm::AcctConnection = &AcctDataConnection();
        TSearchExForm::BaseCurrencyDecimals = 2;
        TPasswordForm login;
        PasswordForm = &login;
        IsAdminUser = true;

        std::mt19937 rnd(31);
        std::vector<double> screen, module;
        const auto block = [&](bool onScreen, bool timed) {
            std::unique_ptr<TI_SalesInvoiceForm> form;
            if (onScreen) {
                form = std::make_unique<TI_SalesInvoiceForm>();
                form->resize(1100, 720);
                form->show();
                QApplication::processEvents();
            }
            for (int i = 0; i < Block; ++i) {
                const TBenchSale s = DrawBenchSale(rnd, Lines);
                const double t = onScreen ? screenSave(*form, iv, s, messages) : moduleSave(iv, s);
                if (timed)
                    (onScreen ? screen : module).push_back(t);
            }
            if (form)
                form->close();
            form.reset();
            QApplication::processEvents();
        };
        block(true, false);
        block(false, false);
        for (int b = 0; b < invoices / Block; ++b) block(b % 2 == 0, true);
        const double sm = median(screen), mm = median(module);
        std::printf(
            "invoices of %d lines: %zu saved on the screen, %zu by the module, one transaction each, forced "
            "writes on (after a warm-up of %d each)\n",
            Lines, screen.size(), module.size(), Block);
        std::printf("screen (Save pressed): median %.2f ms, slowest %.2f ms\n", sm * 1e3,
                    *std::max_element(screen.begin(), screen.end()) * 1e3);
        std::printf("module (SaveInvoice): median %.2f ms, slowest %.2f ms\n", mm * 1e3,
                    *std::max_element(module.begin(), module.end()) * 1e3);
        std::printf("ratio: %.2f\n", sm / mm);
        PasswordForm = nullptr;
        SetMessageAnswerer({});
        rc = 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "invoice_screen: %s\n", e.what());
    }
    QFile::remove(path);
    return rc;
}
