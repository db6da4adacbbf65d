#pragma once
// The failure type of the report engine: templates that are missing, damaged or name unknown
// pipelines, fields a pipeline lacks, values a barcode cannot encode, devices that cannot write.

#include <QString>
#include <stdexcept>

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};
