#pragma once
// The printer of the report output: QPrinter and its dialog. Linking this library installs it, with the
// search dialog, as the windows of platform/report's output (SetReportWindows), so printReport and
// sendToDevice reach the printer and ask for search values in every program with screens.

#include "platform/report/DisplayList.h"

class QPrinter;

// Prints the pages the printer's range names (all, a range, or currentPage when that is its choice),
// painting each copy itself when the driver cannot make copies.
void printRenderedReport(const RenderedReport &report, QPrinter &printer, int currentPage = -1);

// Installs the printer and the search dialog as the report output's windows; runs when the program
// starts (the preview and this file call it), again is harmless.
bool InstallReportWindows();
