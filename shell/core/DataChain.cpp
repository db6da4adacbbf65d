/*
 * Finds the main window's connections for the data modules and wires each dataset chain so that it
 * asks for its connection at every opening of the client dataset, never holding one from
 * construction.
 */
#include "shell/core/DataChain.h"

#include "shell/core/Connections.h"
#include "shell/core/Errors.h"

MainConnections AppConnections;

namespace {
DbConnection &resolve(TConnection *connection, const char *name) {
    if (!connection)
        throw MolvoError(QStringLiteral("%1 is not set up.").arg(QLatin1String(name)));
    return connection->connection();
}
}  // namespace

DbConnection &AcctDataConnection() {
    return resolve(AppConnections.SQLConnAcctData, "SQLConnAcctData");
}

DbConnection &DirectConnection() {
    return resolve(AppConnections.FDConnection1, "FDConnection1");
}

DataChain::DataChain(const QString &baseName, const QString &sql, UpdateMode mode, On on)
    : sds(), dsp(&sds, mode), cds(QStringLiteral("cds") + baseName), on_(on) {
    sds.SetSQL(sql);
    cds.SetProvider(&dsp);
    ds.SetDataSet(&cds);
    // The handler captures this, and the parts point at one another, so a chain must stay where it
    // was built.
    cds.BeforeOpen = [this](DataSet &) { ResolveConnection(); };
}

void DataChain::ResolveConnection() {
    sds.SetConnection(on_ == On::AcctData ? &AcctDataConnection() : &DirectConnection());
}

void DataChain::Reopen() {
    if (cds.Active())
        cds.Close();
    cds.Open();
}
