#pragma once
// A report pipeline over a client dataset: the report walks the dataset's visible rows in its current
// order (filter and index apply) and reads fields by name. The dataset stays owned by its data module and
// must be open when the report prints; the report leaves its cursor after the last row.

#include "platform/data/DataSet.h"
#include "platform/report/Pipeline.h"

class DataSetPipeline : public ReportPipeline {
public:
    DataSetPipeline(QString name, DataSet &dataSet) : ReportPipeline(std::move(name)), dataSet_(dataSet) {}

    DataSet &dataSet() const { return dataSet_; }

    void first() override;
    void next() override;
    bool eof() const override;
    bool hasField(const QString &field) const override;
    QStringList fieldNames() const override;
    // Currency values come as double; null fields as a null QVariant.
    QVariant value(const QString &field) const override;
    ReportDataType fieldType(const QString &field) const override;

private:
    DataSet &dataSet_;
};
