/*
 * Tests two outputs of the till: the two-line customer display and the text encoded in a QR code.
 * The display tests set a global switch and port, let the program write to a pseudo-terminal and
 * compare the bytes that come out at its other end. The QR tests build the text, undo its Base64
 * and walk through the tag, length and value of each field. Both compare bytes, because padding,
 * cutting and field lengths are counted in fixed sizes.
 */
#include "shell/core/Errors.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/PoleDisplay.h"

#include <QByteArray>
#include <QDir>
#include <QList>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal standing in for the display's port: the program writes to the slave's path, the
// test reads what arrived on the master side.
class PseudoTerminal {
public:
    // A failed step leaves the remaining descriptors at -1 instead of throwing, so a test has to
    // ask ok() before using the path.
    PseudoTerminal() {
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        // ptsname returns a buffer that a later call may overwrite, so the name is copied at once.
        path_ = QString::fromLocal8Bit(ptsname(master_));
        // Holding the slave open keeps the master readable after the program closes its handle.
        slave_ = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(slave_, &t);
        // Raw mode switches off echo and output processing, so the master receives exactly the
        // bytes written, with no newline translation.
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
    ~PseudoTerminal() {
        // The descriptors are checked separately, since the constructor can stop with only the
        // master open.
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    bool ok() const { return master_ >= 0 && slave_ >= 0; }
    QString path() const { return path_; }

    // Everything that arrives within a short wait.
    QByteArray read() {
        QByteArray all;
        pollfd p{master_, POLLIN, 0};
        // The 200 ms wait starts anew after each chunk, so a frame arriving in pieces is gathered
        // whole. Reading ends after 200 ms of silence.
        while (poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            all.append(buf, n);
        }
        return all;
    }

private:
    // -1 marks a descriptor that is not open, because 0 is a valid one.
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

class PoleDisplay : public ::testing::Test {
protected:
    // Both settings are global. Left set, they would have later tests in this process write to a
    // terminal that no longer exists.
    void TearDown() override {
        PoleDisplayEnabled = false;
        PoleDisplayPort.clear();
    }
};

}  // namespace

TEST(PoleLines, FittedToTwentyCharacters) {
    EXPECT_EQ(FitPoleLine(QStringLiteral("Welcome...")), QStringLiteral("Welcome...          "));
    EXPECT_EQ(FitPoleLine(QStringLiteral("12345678901234567890")), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(FitPoleLine(QStringLiteral("12345678901234567890XYZ")), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(FitPoleLine(QString()), QString(20, QLatin1Char(' ')));
}

TEST_F(PoleDisplay, WritesTwoLinesBackToBackToTheDevice) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    PoleDisplayEnabled = true;
    PoleDisplayPort = QStringLiteral("  ") + pty.path() + QStringLiteral(" ");  // trimmed before use

    // 14 characters and 6 blanks, then 9 characters and 11 blanks: 40 bytes with no line end
    // between them. The second line starts in the right place only because the first is padded to
    // full width.
    WritePoleDisplay(QStringLiteral("Total Amount :"), QStringLiteral("1,250.500"));
    EXPECT_EQ(pty.read(), QByteArray("Total Amount :      1,250.500           "));

    // The long text is cut after 20 characters, which include the blank behind "description". An
    // empty second line is still sent as 20 blanks, so the frame keeps its length.
    WritePoleDisplay(QStringLiteral("Product description longer than the display"), QString());
    const QByteArray frame = pty.read();
    EXPECT_EQ(frame.size(), 40);
    EXPECT_EQ(frame, QByteArray("Product description ") + QByteArray(20, ' '));
}

TEST_F(PoleDisplay, DisabledOrWithoutPortOpensNothing) {
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-dir/pole");
    PoleDisplayEnabled = false;
    PoleDisplayPort = missing;
    EXPECT_NO_THROW(WritePoleDisplay(QStringLiteral("Welcome..."), QString()));  // would fail if opened
    PoleDisplayEnabled = true;
    // A port of blanks is empty once trimmed and counts as no port, even with the display enabled.
    PoleDisplayPort = QStringLiteral("   ");
    EXPECT_NO_THROW(WritePoleDisplay(QStringLiteral("Welcome..."), QString()));
}

TEST_F(PoleDisplay, MissingDeviceRaisesAnInputOutputError) {
    PoleDisplayEnabled = true;
    PoleDisplayPort = QDir::tempPath() + QStringLiteral("/no-such-dir/pole");
    EXPECT_THROW(WritePoleDisplay(QStringLiteral("Next Customer.."), QString()), EInOutError);
}

namespace {

// Splits the decoded QR payload into its fields; fails the test on a malformed layout.
QList<QPair<int, QByteArray>> decodeTlv(const QString &text) {
    // With this option a character outside the Base64 alphabet makes the decoding fail instead of
    // being skipped.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(decoded);
    const QByteArray bytes = *decoded;
    QList<QPair<int, QByteArray>> fields;
    qsizetype i = 0;
    while (i + 2 <= bytes.size()) {
        const int tag = static_cast<unsigned char>(bytes[i]);
        // A plain char may be signed, and a length of 254 would then read as -2 and send the walk
        // backwards.
        const int len = static_cast<unsigned char>(bytes[i + 1]);
        EXPECT_LE(i + 2 + len, bytes.size());
        fields.append({tag, bytes.mid(i + 2, len)});
        i += 2 + len;
    }
    // The walk must end exactly at the last byte. A single byte left over or a length that is too
    // large fails here.
    EXPECT_EQ(i, bytes.size());
    return fields;
}

}  // namespace

TEST(QrText, DecodesBackIntoItsFiveFields) {
    const QString arabicSeller = QStringLiteral("\u0634\u0631\u0643\u0629 \u0645\u0644\u0648\u0641\u0648");
    QString text;
    BuildQrTlvText(arabicSeller, QStringLiteral("310122393500003"), QStringLiteral("2024-03-05T14:30:00Z"),
                   QStringLiteral("1150.00"), QStringLiteral("150.00"), text);
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    const auto fields = decodeTlv(text);
    ASSERT_EQ(fields.size(), 5);
    // The tags run from 1 to 5 in the order of the arguments.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fields[i].first, i + 1);
    EXPECT_EQ(QString::fromUtf8(fields[0].second), arabicSeller);
    EXPECT_EQ(fields[0].second.size(), 2 * arabicSeller.size() - 1);  // two bytes per letter, one blank
    EXPECT_EQ(fields[1].second, QByteArray("310122393500003"));
    EXPECT_EQ(fields[2].second, QByteArray("2024-03-05T14:30:00Z"));
    EXPECT_EQ(fields[3].second, QByteArray("1150.00"));
    EXPECT_EQ(fields[4].second, QByteArray("150.00"));

    // Known bytes: tag 1, length 1, "A", then four empty fields.
    BuildQrTlvText(QStringLiteral("A"), {}, {}, {}, {}, text);
    // The explicit length of 11 is needed because the zero length bytes would otherwise end the
    // string early. The literal is split before the A, which would be read as another hex digit of
    // \x01.
    EXPECT_EQ(text, QString::fromLatin1(QByteArray("\x01\x01"
                                                   "A\x02\x00\x03\x00\x04\x00\x05\x00",
                                                   11)
                                            .toBase64()));
}

TEST(QrText, SellerNameOver255BytesIsCutAtACharacterBoundary) {
    // 130 Arabic letters are 260 bytes of UTF-8: the one-byte length cannot carry them.
    const QString longSeller = QString(130, QChar(0x0645));
    QString text;
    BuildQrTlvText(longSeller, QStringLiteral("300000000000003"), QStringLiteral("2024-01-01T00:00:00Z"),
                   QStringLiteral("10"), QStringLiteral("1.5"), text);
    const auto fields = decodeTlv(text);
    ASSERT_EQ(fields.size(), 5);
    // 255 bytes would hold 127 letters and the first half of another, so the cut goes back to 254.
    EXPECT_EQ(fields[0].second.size(), 254);  // 127 whole letters; half a letter is never written
    EXPECT_EQ(QString::fromUtf8(fields[0].second), QString(127, QChar(0x0645)));
    // The fields behind the cut one are intact only if its length byte states the shortened size;
    // with 260 or its low byte the reader would lose step.
    EXPECT_EQ(fields[1].second, QByteArray("300000000000003"));
    EXPECT_EQ(fields[4].second, QByteArray("1.5"));

    // Exactly 255 bytes fit unchanged.
    const QString exact = QString(255, QLatin1Char('x'));
    BuildQrTlvText(exact, {}, {}, {}, {}, text);
    EXPECT_EQ(decodeTlv(text).first().second.size(), 255);
}
