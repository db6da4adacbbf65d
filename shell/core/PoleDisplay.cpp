/*
 * Writes two fitted lines to a display device opened as a file, and separately packs five invoice
 * values into Base64 text for a QR code. The display path runs from the session's switches through
 * the explicit-device function, which fits, encodes and checks each line before sending the next.
 * The QR path touches no device and shares no state with it.
 */
#include "shell/core/PoleDisplay.h"

#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"

#include <QByteArray>
#include <QFile>

bool TouchKeyboardEnabled = false;

namespace {

constexpr int kPoleWidth = 20;
constexpr int kMaxTlvValue = 255;

// The device takes one byte per character; characters it cannot show become "?".
QByteArray deviceBytes(const QString &line) {
    return FitPoleLine(line).toLatin1();
}

void writeAll(QFile &file, const QByteArray &bytes, const QString &device) {
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("I/O error writing to %1: %2").arg(device, file.errorString()));
}

// UTF-8 of value, cut to at most 255 bytes without splitting a character.
QByteArray tlvValue(const QString &value) {
    QByteArray bytes = value.toUtf8();
    if (bytes.size() <= kMaxTlvValue)
        return bytes;
    // With 254 ASCII bytes followed by a two-byte character, the byte at 255 is a continuation
    // byte, so cut steps back to 254 and the whole character is dropped.
    qsizetype cut = kMaxTlvValue;
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;  // bytes.at(cut) is the first byte left out; back up to a lead byte
    bytes.truncate(cut);
    return bytes;
}

}  // namespace

QString FitPoleLine(const QString &line) {
    // Both steps are needed for an exact width: nothing separates the lines on the device, so a
    // shorter first line would pull the second one forward.
    return line.left(kPoleWidth).leftJustified(kPoleWidth, QLatin1Char(' '));
}

void WritePoleDisplayTo(const QString &device, const QString &line1, const QString &line2) {
    QFile file(device);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw EInOutError(QStringLiteral("I/O error opening %1: %2").arg(device, file.errorString()));
    writeAll(file, deviceBytes(line1), device);
    writeAll(file, deviceBytes(line2), device);
    file.close();
}

void WritePoleDisplay(const QString &line1, const QString &line2) {
    const QString port = PoleDisplayPort.trimmed();
    if (!PoleDisplayEnabled || port.isEmpty())
        return;
    WritePoleDisplayTo(port, line1, line2);
}

void BuildQrTlvText(const QString &sellerName, const QString &taxNumber, const QString &timeStamp,
                    const QString &invoiceTotal, const QString &taxTotal, QString &text) {
    const QString values[] = {sellerName, taxNumber, timeStamp, invoiceTotal, taxTotal};
    QByteArray tlv;
    for (int i = 0; i < 5; ++i) {
        const QByteArray v = tlvValue(values[i]);
        tlv.append(static_cast<char>(i + 1));
        // tlvValue keeps the size within one byte. "AB" as the first value gives the bytes 01 02
        // 41 42; an empty value still writes its tag and a zero length.
        tlv.append(static_cast<char>(v.size()));
        tlv.append(v);
    }
    text = QString::fromLatin1(tlv.toBase64());
}
