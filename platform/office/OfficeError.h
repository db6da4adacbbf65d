#pragma once
// The one failure type of the office formats: a message naming the file and what went wrong.

#include <QString>
#include <stdexcept>

class OfficeError : public std::runtime_error {
public:
    explicit OfficeError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};
