#pragma once
// The search criteria of a report (Report::searchFields): the check of what the user typed, the row
// filters the renderer puts on the pipelines while it lays the report out. The dialog that asks for the
// values is platform/report/ui/ReportSearchDialog. Main thread only.

#include "platform/report/Report.h"

#include <QString>

// The caption a criterion shows: its caption, else its field name.
QString searchFieldCaption(const ReportSearchField &field);
// The operator as the dialog shows it ("=", "<>", "<", "<=", ">", ">=", "begins with", "contains",
// "between").
QString searchOperatorText(SearchOperator op);

// The first fault of the criteria as a message for the user (a mandatory value left empty, a value that is
// not a number or a date where the field holds one, a field the pipeline lacks); empty when there is none.
QString reportSearchError(Report &report);

// Puts the filters of the report's active criteria on their pipelines and takes them off again when it
// goes out of scope. Raises ReportError with the message of reportSearchError.
class ReportSearchFilters {
public:
    explicit ReportSearchFilters(Report &report);
    ~ReportSearchFilters();
    ReportSearchFilters(const ReportSearchFilters &) = delete;
    ReportSearchFilters &operator=(const ReportSearchFilters &) = delete;

private:
    std::vector<ReportPipeline *> filtered_;
};
