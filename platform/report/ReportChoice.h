#pragma once
// Where a report goes (ReportDevice) and what a report screen offers its user to send it to
// (ReportChoice): each choice goes to one device, so a screen keeps its captions and hands the
// choice on, never a device's name.

// The preview, the printer, or a file of its kind (PDF, xlsx, RTF, plain text).
enum class ReportDevice { Screen, Printer, Pdf, Xlsx, Rtf, Text };

// The output choices of the report screens and the voucher printers. Email is the statements'
// mail to each party, which goes out as PDF.
enum class ReportChoice { Screen, Printer, Pdf, Excel, Word, Email };

constexpr ReportDevice DeviceOfChoice(ReportChoice choice) {
    switch (choice) {
        case ReportChoice::Printer:
            return ReportDevice::Printer;
        case ReportChoice::Pdf:
        case ReportChoice::Email:
            return ReportDevice::Pdf;
        case ReportChoice::Excel:
            return ReportDevice::Xlsx;
        case ReportChoice::Word:
            return ReportDevice::Rtf;
        case ReportChoice::Screen:
            break;
    }
    return ReportDevice::Screen;
}
