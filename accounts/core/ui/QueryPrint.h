#pragma once
// QueryPrint: a screen's printout over the rows of one query on the accounts connection. Keep it in a
// function-local static: its preview tab outlives the screen and keeps reading the report and its rows.
// Main thread only.

#include "platform/data/DataSet.h"
#include "platform/data/Provider.h"
#include "platform/report/DataSetPipeline.h"
#include "platform/report/Report.h"

#include <QVariantHash>

struct QueryPrint {
    SqlQuery query;
    Provider provider{&query};
    DataSet rows;
    DataSetPipeline pipeline;
    Report report;

    QueryPrint(const QString &sql, const QString &rowsName, const QString &pipelineName);
    // Reads the rows with the parameters and loads the layout file of the accounts screens' resources.
    // False, after telling "No Records Found", when there are no rows; raises EMvException when the layout
    // is missing.
    bool Load(const QString &layoutFile, const QVariantHash &params);
};
