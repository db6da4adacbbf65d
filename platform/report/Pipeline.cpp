#include "platform/report/Pipeline.h"

void ReportPipeline::traverseFirst() {
    first();
    if (!eof() && onTraversal)
        onTraversal(*this);
}

void ReportPipeline::traverseNext() {
    next();
    if (!eof() && onTraversal)
        onTraversal(*this);
}

void ReportPipeline::unknownField(const QString &field) const {
    throw ReportError(QStringLiteral("The data pipeline %1 has no field %2").arg(name_, field));
}

MemoryPipeline::MemoryPipeline(QString name, QStringList fields)
    : ReportPipeline(std::move(name)), fields_(std::move(fields)) {
    for (int i = 0; i < fields_.size(); ++i)
        index_.insert(fields_[i].toUpper(), i);
}

int MemoryPipeline::indexOf(const QString &field) const { return index_.value(field.toUpper(), -1); }

void MemoryPipeline::addRow(const QVariantList &row) {
    if (row.size() != fields_.size())
        throw ReportError(QStringLiteral("A row of the data pipeline %1 has %2 values for %3 fields")
                              .arg(name())
                              .arg(row.size())
                              .arg(fields_.size()));
    rows_ << row;
}

QVariant MemoryPipeline::value(const QString &field) const {
    const int i = indexOf(field);
    if (i < 0)
        unknownField(field);
    if (pos_ >= rows_.size())
        return {};
    return rows_[pos_][i];
}
