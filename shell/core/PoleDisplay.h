#pragma once
// The customer pole display (two 20-character lines on a device) and the text of the invoice QR code
// (Base64 of five tag-length-value fields). Main thread only.

#include <QString>

// The workstation's on-screen keyboard switch ("TouchKeyboard" == "Y"), set after the inventory settings
// save.
extern bool TouchKeyboardEnabled;

// Writes the two lines to PoleDisplayPort when PoleDisplayEnabled and the trimmed port name is not empty;
// otherwise does nothing. Each line is cut or blank-padded to 20 characters; no line terminators.
// A device that cannot be opened or written raises EInOutError.
void WritePoleDisplay(const QString &line1, const QString &line2);
// The same on an explicit device, whatever the session's switches say.
void WritePoleDisplayTo(const QString &device, const QString &line1, const QString &line2);
// A line fitted to the display: its first 20 characters, blanks on the right.
QString FitPoleLine(const QString &line);

// Base64 (standard alphabet, padded, one line) of tags 1..5: seller name, tax number, time stamp
// ("yyyy-mm-ddThh:nn:00Z"), invoice total and tax total, each tag byte + length byte + UTF-8 bytes.
// A value longer than 255 bytes is cut at a character boundary so that readers of the one-byte length
// still find every field.
void BuildQrTlvText(const QString &sellerName, const QString &taxNumber, const QString &timeStamp,
                    const QString &invoiceTotal, const QString &taxTotal, QString &text);
