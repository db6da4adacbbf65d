/*
 * Runs a report's walk over rows and keeps the optional link that limits it to rows whose fields
 * match given values. traverseFirst and traverseNext choose the linked or plain movement, pass
 * over rows the filter refuses and then announce the row through onTraversal. The base class finds
 * linked rows by scanning, while MemoryPipeline looks them up in an index keyed by the same
 * linkKey text.
 */
#include "platform/report/Pipeline.h"

void ReportPipeline::moveNext() {
    if (linked())
        nextLinked();
    else
        next();
}

void ReportPipeline::skipFiltered() {
    // Skipping goes through moveNext, so in a linked walk it stays within the linked rows.
    if (rowFilter_)
        while (!eof() && !rowFilter_(*this)) moveNext();
}

void ReportPipeline::traverseFirst() {
    if (linked())
        firstLinked();
    else
        first();
    skipFiltered();
    if (!eof() && onTraversal)
        onTraversal(*this);
}

void ReportPipeline::traverseNext() {
    moveNext();
    skipFiltered();
    if (!eof() && onTraversal)
        onTraversal(*this);
}

void ReportPipeline::setMasterLink(ReportPipeline *master, const QStringList &masterFields,
                                   const QStringList &detailFields) {
    if (master && masterFields.size() != detailFields.size())
        throw ReportError(QStringLiteral("The data pipeline %1 links %2 master fields to %3 detail fields")
                              .arg(name_)
                              .arg(masterFields.size())
                              .arg(detailFields.size()));
    master_ = master;
    masterFields_ = master ? masterFields : QStringList();
    detailFields_ = master ? detailFields : QStringList();
}

// Numbers are written alike whatever their type, so an int 7 and a double 7.0 both give 7, while
// strings keep their text and 007 stays different. A null gives an empty part. The separator keeps
// the pairs (ab, c) and (a, bc) apart.
QString ReportPipeline::linkKey(const QVariantList &values) {
    QStringList parts;
    for (const QVariant &v : values) {
        bool number = false;
        const double d = (v.typeId() == QMetaType::QString || v.isNull()) ? 0 : v.toDouble(&number);
        parts << (number ? QString::number(d, 'g', 17) : v.toString());
    }
    return parts.join(QChar(0x1f));
}

void ReportPipeline::setLink(const QStringList &detailFields, const QVariantList &values) {
    // The fields are checked before anything is stored, so a failed call leaves the previous link
    // in place.
    for (const QString &f : detailFields)
        if (!hasField(f))
            unknownField(f);
    linkFields_ = detailFields;
    linkKey_ = linkKey(values);
}

void ReportPipeline::clearLink() {
    linkFields_.clear();
    linkKey_.clear();
}

bool ReportPipeline::rowMatchesLink() const {
    QVariantList values;
    for (const QString &f : linkFields_) values << value(f);
    return linkKey(values) == linkKey_;
}

void ReportPipeline::firstLinked() {
    first();
    while (!eof() && !rowMatchesLink()) next();
}

void ReportPipeline::nextLinked() {
    next();
    while (!eof() && !rowMatchesLink()) next();
}

void ReportPipeline::unknownField(const QString &field) const {
    throw ReportError(QStringLiteral("The data pipeline %1 has no field %2").arg(name_, field));
}

MemoryPipeline::MemoryPipeline(QString name, QStringList fields)
    : ReportPipeline(std::move(name)), fields_(std::move(fields)) {
    for (int i = 0; i < fields_.size(); ++i) index_.insert(fields_[i].toUpper(), i);
}

int MemoryPipeline::indexOf(const QString &field) const {
    return index_.value(field.toUpper(), -1);
}

void MemoryPipeline::addRow(const QVariantList &row) {
    if (row.size() != fields_.size())
        throw ReportError(QStringLiteral("A row of the data pipeline %1 has %2 values for %3 fields")
                              .arg(name())
                              .arg(row.size())
                              .arg(fields_.size()));
    rows_ << row;
    // Clearing the field list makes the next firstLinked rebuild the index for its link fields. A
    // linked walk under way ends at its next step because linkList_ is null.
    linkIndexFields_.clear();
    linkList_ = nullptr;
}

QVariant MemoryPipeline::value(const QString &field) const {
    const int i = indexOf(field);
    if (i < 0)
        unknownField(field);
    if (pos_ >= rows_.size())
        return {};
    return rows_[pos_][i];
}

void MemoryPipeline::firstLinked() {
    const QString fields = linkFields().join(';').toUpper();
    if (fields != linkIndexFields_) {
        linkRows_.clear();
        QList<int> columns;
        for (const QString &f : linkFields()) columns << indexOf(f);
        // For rows with the link values 7, 8 and 7 the index holds rows 0 and 2 under 7 and row 1
        // under 8.
        for (int r = 0; r < rows_.size(); ++r) {
            QVariantList values;
            for (int c : columns) values << rows_[r][c];
            linkRows_[linkKey(values)] << r;
        }
        linkIndexFields_ = fields;
    }
    auto it = linkRows_.constFind(linkValueKey());
    linkList_ = it == linkRows_.constEnd() ? nullptr : &it.value();
    linkPos_ = 0;
    // rows_.size() is the position past the last row, where value gives a null.
    pos_ = linkList_ ? linkList_->front() : int(rows_.size());
}

void MemoryPipeline::nextLinked() {
    if (!linkList_ || ++linkPos_ >= linkList_->size()) {
        pos_ = int(rows_.size());
        return;
    }
    pos_ = linkList_->at(linkPos_);
}
