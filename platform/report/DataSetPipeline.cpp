/*
 * Feeds a report with the rows of an open dataset by moving that dataset's own cursor, so the
 * current row is shared with whatever else uses the dataset. A linked walk starts in firstLinked,
 * which maps link values to record numbers, and nextLinked then steps through the list found
 * there. Both finish through toEnd, so eof turns true in the same way as after a plain walk.
 */
#include "platform/report/DataSetPipeline.h"

void DataSetPipeline::first() {
    if (!dataSet_.Active())
        throw ReportError(QStringLiteral("The dataset %1 of the data pipeline %2 is not open")
                              .arg(dataSet_.Name(), name()));
    dataSet_.First();
}

void DataSetPipeline::next() {
    if (dataSet_.Active())
        dataSet_.Next();
}

bool DataSetPipeline::eof() const {
    return !dataSet_.Active() || dataSet_.Eof();
}

bool DataSetPipeline::hasField(const QString &field) const {
    return dataSet_.FindField(field) != nullptr;
}

QStringList DataSetPipeline::fieldNames() const {
    return dataSet_.FieldNames();
}

QVariant DataSetPipeline::value(const QString &field) const {
    const Field *f = dataSet_.FindField(field);
    // unknownField throws, so f is not null below. fieldType answers Other for the same unknown
    // name instead.
    if (!f)
        unknownField(field);
    if (f->IsNull())
        return {};
    switch (f->DataType()) {
        case FieldType::Currency:
            return f->AsCurrency().toDouble();
        case FieldType::Memo:
        case FieldType::FixedChar:
        case FieldType::String:
            return f->AsString();
        default:
            return f->Value();
    }
}

ReportDataType DataSetPipeline::fieldType(const QString &field) const {
    const Field *f = dataSet_.FindField(field);
    if (!f)
        return ReportDataType::Other;
    switch (f->DataType()) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::Memo:
            return ReportDataType::String;
        case FieldType::Smallint:
        case FieldType::Integer:
            return ReportDataType::Integer;
        case FieldType::LargeInt:
            return ReportDataType::LargeInt;
        case FieldType::Float:
        case FieldType::Numeric:
            return ReportDataType::Double;
        case FieldType::Currency:
            return ReportDataType::Currency;
        case FieldType::Boolean:
            return ReportDataType::Boolean;
        case FieldType::Date:
            return ReportDataType::Date;
        case FieldType::Time:
            return ReportDataType::Time;
        case FieldType::DateTime:
            return ReportDataType::DateTime;
        default:
            return ReportDataType::Other;
    }
}

void DataSetPipeline::toEnd() {
    if (!dataSet_.IsEmpty()) {
        // Last stops on the final row, and the extra Next steps past it so that Eof turns true.
        dataSet_.Last();
        dataSet_.Next();
    }
}

void DataSetPipeline::firstLinked() {
    first();  // raises for a closed dataset
    const QString fields = linkFields().join(QLatin1Char(';')).toUpper();
    const quint64 stamp = dataSet_.ViewStamp();
    if (fields != indexFields_ || stamp != indexStamp_) {
        // One walk over the rows: the record numbers of each link value, in the dataset's order.
        index_.clear();
        for (; !dataSet_.Eof(); dataSet_.Next()) {
            QVariantList values;
            for (const QString &f : linkFields()) values << value(f);
            index_[linkKey(values)] << dataSet_.RecNo();
        }
        indexFields_ = fields;
        // The stamp is read again after the walk, so the index is tied to the view as the walk
        // left it.
        indexStamp_ = dataSet_.ViewStamp();
    }
    auto it = index_.constFind(linkValueKey());
    // linkRows_ points into index_, so it must be looked up again after a rebuild. A list in the
    // index holds at least one record number, which makes front() valid.
    linkRows_ = it == index_.constEnd() ? nullptr : &it.value();
    linkPos_ = 0;
    if (linkRows_)
        dataSet_.SetRecNo(linkRows_->front());
    else
        toEnd();
}

void DataSetPipeline::nextLinked() {
    // With records 3 and 8 in the list, the first call moves to 8 and the second finds linkPos_ 2
    // equal to the size and ends the walk.
    if (!linkRows_ || ++linkPos_ >= linkRows_->size()) {
        toEnd();
        return;
    }
    dataSet_.SetRecNo(linkRows_->at(linkPos_));
}
