#pragma once
// A printer of the test's in place of the real one while it lives: each report the output sends to the
// printer goes to `print` with its settings (name, print-dialog choice, printer name) and counts as
// printed. The file devices and the search dialog stay as they are.

#include "platform/report/Report.h"
#include "platform/report/ReportDevices.h"

#include <functional>

class ScopedReportPrinter {
public:
    explicit ScopedReportPrinter(
        std::function<void(const RenderedReport &rendered, const Report &settings)> print)
        : kept_(reportWindows()) {
        ReportWindows windows = kept_;
        windows.print = [print = std::move(print)](const RenderedReport &rendered, const Report &settings,
                                                   QWidget *, int) {
            print(rendered, settings);
            return true;
        };
        SetReportWindows(std::move(windows));
    }
    ~ScopedReportPrinter() { SetReportWindows(kept_); }
    ScopedReportPrinter(const ScopedReportPrinter &) = delete;
    ScopedReportPrinter &operator=(const ScopedReportPrinter &) = delete;

private:
    ReportWindows kept_;
};
