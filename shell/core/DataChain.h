#pragma once
// One dataset chain of a data module: the query-side dataset (sds), its provider (dsp), the client-side
// dataset the screens edit (cds) and its data source (ds), all under one base name. The chain does not
// own its connection: it resolves the main window's connection (AppConnections) each time the client
// dataset opens, so a connection that was closed (an upgrade run, a company switch) reattaches on the
// next open. A handler that needs BeforeOpen of such a dataset calls ResolveConnection() first.
// Main thread only.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Provider.h"

#include <QString>

class TConnection;

// The main window's three connections as the data modules reach them. The main window fills this when
// it creates its connections; tests point it at connections of their own.
struct MainConnections {
    TConnection *SQLConnAcctData = nullptr;
    TConnection *FDConnection1 = nullptr;
    TConnection *DocConnection = nullptr;
};
extern MainConnections AppConnections;

// The attached connection behind SQLConnAcctData / FDConnection1; raises MolvoError when the main
// window has not set it, DbError when it cannot be opened.
DbConnection &AcctDataConnection();
DbConnection &DirectConnection();

class DataChain {
public:
    enum class On { AcctData, Direct };
    DataChain(const QString &baseName, const QString &sql, UpdateMode mode = UpdateMode::WhereAll,
              On on = On::AcctData);
    DataChain(const DataChain &) = delete;
    DataChain &operator=(const DataChain &) = delete;

    void ResolveConnection();
    // Closes the client dataset when open and opens it again (fetching afresh).
    void Reopen();

    SqlQuery sds;
    Provider dsp;
    DataSet cds;
    DataSource ds;

private:
    On on_;
};
