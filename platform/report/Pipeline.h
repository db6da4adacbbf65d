#pragma once
// Data pipelines: the rows a report walks, bound to the report by name. The renderer calls first() and
// next() and reads fields of the current row by name; onTraversal runs after each move onto a row.
// A pipeline is owned by whoever feeds it (a data module, a screen, a test) and must outlive every
// render of a report it is bound to. MemoryPipeline holds its rows itself.
//
// Master-field links: a detail pipeline walked by a sub-report visits only the rows whose detail fields
// equal the master fields of the current master row. The link comes from the sub-report's template
// (Report::masterFields) or from the pipeline itself (setMasterLink, which survives template reloads);
// the renderer sets it around each walk.

#include "platform/report/DisplayFormat.h"
#include "platform/report/ReportError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class ReportPipeline {
public:
    explicit ReportPipeline(QString name) : name_(std::move(name)) {}
    virtual ~ReportPipeline() = default;
    ReportPipeline(const ReportPipeline &) = delete;
    ReportPipeline &operator=(const ReportPipeline &) = delete;

    QString name() const { return name_; }

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual bool hasField(const QString &field) const = 0;
    virtual QStringList fieldNames() const = 0;
    // The current row's value; raises ReportError for a field the pipeline lacks.
    virtual QVariant value(const QString &field) const = 0;
    // The field's declared type, when the pipeline knows it (display formats differ for currency);
    // Other lets the formatter go by the value.
    virtual ReportDataType fieldType(const QString &field) const { return ReportDataType::Other; }

    // Traversal event: after every move onto a row (not onto the end).
    std::function<void(ReportPipeline &)> onTraversal;

    // Moves used by the renderer: the move (within the link, when one is set, and past the rows the row
    // filter drops), then the traversal event.
    void traverseFirst();
    void traverseNext();

    // The rows a walk keeps (the report's search criteria); the renderer sets it around a render.
    void setRowFilter(std::function<bool(const ReportPipeline &)> keep) { rowFilter_ = std::move(keep); }
    bool keepsRow() const { return !rowFilter_ || rowFilter_(*this); }

    // This pipeline as the detail of master: detailFields[i] equals masterFields[i] of master's row.
    void setMasterLink(ReportPipeline *master, const QStringList &masterFields,
                       const QStringList &detailFields);
    ReportPipeline *masterPipeline() const { return master_; }
    const QStringList &masterFields() const { return masterFields_; }
    const QStringList &detailFields() const { return detailFields_; }

    // The link in force during one walk; raises ReportError for a field the pipeline lacks.
    void setLink(const QStringList &detailFields, const QVariantList &values);
    void clearLink();
    bool linked() const { return !linkFields_.isEmpty(); }

    // The text a link compares values by (numbers by value, so 1 and 1.0 match).
    static QString linkKey(const QVariantList &values);

protected:
    [[noreturn]] void unknownField(const QString &field) const;
    // Moves onto the first (next) row the link lets through. The default scans; a pipeline that can
    // seek overrides both.
    virtual void firstLinked();
    virtual void nextLinked();
    bool rowMatchesLink() const;
    const QStringList &linkFields() const { return linkFields_; }
    const QString &linkValueKey() const { return linkKey_; }

private:
    void moveNext();
    void skipFiltered();

    QString name_;
    std::function<bool(const ReportPipeline &)> rowFilter_;
    ReportPipeline *master_ = nullptr;
    QStringList masterFields_, detailFields_;
    QStringList linkFields_;
    QString linkKey_;
};

class MemoryPipeline : public ReportPipeline {
public:
    MemoryPipeline(QString name, QStringList fields);

    // One value per field, in field order.
    void addRow(const QVariantList &row);
    void clear() {
        rows_.clear();
        linkIndexFields_.clear();
        linkList_ = nullptr;
    }
    int rowCount() const { return rows_.size(); }

    void first() override { pos_ = 0; }
    void next() override {
        if (pos_ < rows_.size())
            ++pos_;
    }
    bool eof() const override { return pos_ >= rows_.size(); }
    bool hasField(const QString &field) const override { return indexOf(field) >= 0; }
    QStringList fieldNames() const override { return fields_; }
    QVariant value(const QString &field) const override;

protected:
    // Linked walks look the rows up in an index of the link fields, built on first use.
    void firstLinked() override;
    void nextLinked() override;

private:
    int indexOf(const QString &field) const;

    QStringList fields_;
    QHash<QString, int> index_;  // upper-cased names: field names are not case-sensitive
    QList<QVariantList> rows_;
    int pos_ = 0;
    QString linkIndexFields_;  // the fields linkRows_ was built for
    QHash<QString, QList<int>> linkRows_;
    const QList<int> *linkList_ = nullptr;
    int linkPos_ = 0;
};
