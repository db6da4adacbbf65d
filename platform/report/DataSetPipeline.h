#pragma once
// A report pipeline over a client dataset: the report walks the dataset's visible rows in its current
// order (filter and index apply) and reads fields by name. The dataset stays owned by its data module and
// must be open when the report prints; the report leaves its cursor after the last row. A linked walk
// (a sub-report's) goes straight to the rows of its link.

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

protected:
    // Linked walks look the rows up in an index of the link fields' values, built on first use and again
    // whenever the dataset's rows change.
    void firstLinked() override;
    void nextLinked() override;

private:
    void toEnd();

    DataSet &dataSet_;
    QString indexFields_;  // the fields index_ was built for
    quint64 indexStamp_ = 0;
    QHash<QString, QList<int>> index_;  // link value -> record numbers
    const QList<int> *linkRows_ = nullptr;
    int linkPos_ = 0;
};
