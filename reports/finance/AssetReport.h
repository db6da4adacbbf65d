#pragma once
// The schedule of assets and depreciation (layout AssetReport): the depreciation list of a month, grouped
// by asset account with sub-totals and a total. The rows are copied when the report is made, so a
// preview outlives the screen that asked for it. Main thread only.

#include <QString>

class DataSet;
class Report;

// Opens the list when it is closed; "Sorry !!! No Records Found." and a silent abort when it has no rows;
// otherwise the report through the shared output, titled with the title cleaned of unprintable
// characters, the opening column headed "As on, " + the day before the open year.
void GenerateAssetReport(DataSet &list, const QString &title);
// The report made ready for the list and title (rows copied, headings set) without output.
Report &PrepareAssetReport(DataSet &list, const QString &title);
