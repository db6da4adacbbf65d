/*
 * Supplies rows, a column reader and an event recorder. makeItems fills a dataset with five rows
 * and leaves it on the first, ids lists one column in record order, and EventLog puts a handler
 * into the dataset's event slots and joins what they noted into one text to compare.
 */
#pragma once
// Small fixtures for the dataset tests: in-memory tables, an event recorder and scratch databases.

#include "platform/data/DataSet.h"
#include "platform/data/FieldDefs.h"
#include "platform/db/Database.h"
#include "tests/support/CompanyDb.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// ID (integer), NAME (text 20), QTY (integer, may be null), PRICE (float), DAY (date).
inline void makeItems(DataSet &ds) {
    ds.FieldDefs() = {MakeFieldDef("ID", FieldType::Integer), MakeFieldDef("NAME", FieldType::String, 20),
                      MakeFieldDef("QTY", FieldType::Integer), MakeFieldDef("PRICE", FieldType::Float),
                      MakeFieldDef("DAY", FieldType::Date)};
    ds.CreateDataSet();
    ds.AppendRecord({1, "apple", 5, 1.5, QDate(2024, 1, 10)});
    // The null QTY and the capital letter are needed by the Locate tests.
    ds.AppendRecord({2, "Banana", QVariant(), 0.25, QDate(2024, 2, 1)});
    ds.AppendRecord({3, "cherry", 120, 7.0, QDate(2024, 3, 15)});
    ds.AppendRecord({4, "Date", 250, 3.0, QVariant()});
    ds.AppendRecord({5, "elder", 99, 2.0, QDate(2024, 1, 31)});
    // Turns the appended rows into the starting state, so they do not count as pending changes.
    ds.MergeChangeLog();
    ds.First();
}

// ValueAt takes row numbers from 1 and leaves the current row where it is.
inline std::vector<int> ids(DataSet &ds, const QString &field = QStringLiteral("ID")) {
    std::vector<int> out;
    for (int i = 1; i <= ds.RecordCount(); ++i) out.push_back(ds.ValueAt(i, ds.FieldByName(field)).toInt());
    return out;
}

// Records the order in which dataset events fire.
struct EventLog {
    std::vector<std::string> names;
    void attach(DataSet &ds) {
        // The handlers keep the log's address, so it must stay in place while the dataset can
        // still fire them. Attaching replaces handlers already set.
        auto rec = [this](const char *n) { return [this, n](DataSet &) { names.emplace_back(n); }; };
        ds.BeforeOpen = rec("BeforeOpen");
        ds.AfterOpen = rec("AfterOpen");
        ds.BeforeClose = rec("BeforeClose");
        ds.AfterClose = rec("AfterClose");
        ds.BeforeInsert = rec("BeforeInsert");
        ds.AfterInsert = rec("AfterInsert");
        ds.BeforeEdit = rec("BeforeEdit");
        ds.AfterEdit = rec("AfterEdit");
        ds.BeforePost = rec("BeforePost");
        ds.AfterPost = rec("AfterPost");
        ds.BeforeCancel = rec("BeforeCancel");
        ds.AfterCancel = rec("AfterCancel");
        ds.BeforeDelete = rec("BeforeDelete");
        ds.AfterDelete = rec("AfterDelete");
        ds.BeforeScroll = rec("BeforeScroll");
        ds.AfterScroll = rec("AfterScroll");
        ds.OnNewRecord = rec("OnNewRecord");
    }
    std::string joined() const {
        std::string s;
        // The blank goes before each name but the first; no events give an empty text.
        for (const auto &n : names) s += (s.empty() ? "" : " ") + n;
        return s;
    }
};
