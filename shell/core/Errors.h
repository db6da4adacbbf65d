#pragma once
// The program's exceptions and its request to end. Every exception of the program derives from MolvoError,
// which carries the message text shown to the user unchanged. SilentAbort abandons an operation without any
// message; the event loop swallows it.

#include <QString>

#include <stdexcept>

// Base of the program's own exceptions: a message and nothing else.
class MolvoError : public std::runtime_error {
public:
    explicit MolvoError(const QString &message);
    QString message() const { return message_; }

private:
    QString message_;
};

// Accounting and voucher validation (closed period, date outside the year, lost number race ...).
class EMvException : public MolvoError {
public:
    using MolvoError::MolvoError;
};

// Inventory validation, missing report templates, missing or closed periods of inventory and payroll.
class InitError : public MolvoError {
public:
    using MolvoError::MolvoError;
};

// An argument outside the range a helper accepts ("RoundN: Invalid value").
class ERangeError : public MolvoError {
public:
    using MolvoError::MolvoError;
};

// A device or file that cannot be opened or written (pole display port, error log).
class EInOutError : public MolvoError {
public:
    using MolvoError::MolvoError;
};

// Abandons the current operation without a message (a cancelled dialog that ends the program).
class SilentAbort : public MolvoError {
public:
    SilentAbort();
};

// Asks the program to end: the event loop ends at once when it runs, or does not start at all.
void RequestTerminate();
bool TerminateRequested();
void ResetTerminateRequest();  // for tests that run the start-up more than once
