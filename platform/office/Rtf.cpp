/*
 * Builds RTF documents from paragraphs and runs, and extracts the plain text of existing ones. The
 * writer appends finished markup to a body while it collects the fonts and colours used; toRtf()
 * then puts the header, both tables and the page setup in front of that body. The body refers to
 * the tables by number, so their entries must keep their places once added. Paragraphs open by
 * themselves when text or a tab arrives outside one. The text reader is independent of the writer:
 * one pass over the bytes with a stack of group states.
 */
#include "platform/office/Rtf.h"

#include <QSaveFile>

#include <cctype>

namespace {

QByteArray escapeText(const QString &text) {
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\r') {
            continue;
        } else if (u < 0x80 && u >= 0x20) {
            out += char(u);
        } else if (u < 0x20) {
            continue;
        } else {
            // \uN takes a signed 16-bit value; surrogate pairs come out as two escapes, as readers expect.
            out += "\\u" + QByteArray::number(static_cast<short>(u)) + "?";
        }
    }
    return out;
}

}  // namespace

void RtfWriter::setPage(double widthMm, double heightMm, double leftMm, double topMm, double rightMm,
                        double bottomMm) {
    // Kept apart from the body, so the page can be set at any time before toRtf(), and a later
    // call replaces an earlier one. A4 gives 210 mm = 11906 and 297 mm = 16838 twips. For
    // landscape the caller passes the width and height already swapped.
    pageSetup_ = "\\paperw" + QByteArray::number(mmToTwips(widthMm)) + "\\paperh" +
                 QByteArray::number(mmToTwips(heightMm)) + "\\margl" + QByteArray::number(mmToTwips(leftMm)) +
                 "\\margt" + QByteArray::number(mmToTwips(topMm)) + "\\margr" +
                 QByteArray::number(mmToTwips(rightMm)) + "\\margb" + QByteArray::number(mmToTwips(bottomMm));
    if (widthMm > heightMm)
        pageSetup_ += "\\landscape";
    pageSetup_ += '\n';
}

int RtfWriter::fontIndex(const QString &family) {
    // The position in the list is the N of \fN in the body and in the font table.
    int i = fonts_.indexOf(family);
    if (i < 0) {
        fonts_ << family;
        i = fonts_.size() - 1;
    }
    return i;
}

int RtfWriter::colorIndex(const QColor &color) {
    // Index 0 of the colour table is "auto"; ours start at 1.
    int i = colors_.indexOf(color);
    if (i < 0) {
        colors_ << color;
        i = colors_.size() - 1;
    }
    return i + 1;
}

// An open paragraph is ended first. "\pard\plain" resets paragraph and character formatting, so
// nothing carries over from the paragraph before.
void RtfWriter::beginParagraph(int align, const QList<RtfTabStop> &tabs, int spaceBeforeTwips) {
    if (inParagraph_)
        endParagraph();
    static const char *aligns[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    body_ += "\\pard\\plain";
    body_ += aligns[qBound(0, align, 3)];
    if (spaceBeforeTwips > 0)
        body_ += "\\sb" + QByteArray::number(spaceBeforeTwips);
    // The alignment word must stand before its \tx, since it applies to the tab stop that follows.
    for (const RtfTabStop &t : tabs) {
        if (t.align == 1)
            body_ += "\\tqc";
        else if (t.align == 2)
            body_ += "\\tqr";
        body_ += "\\tx" + QByteArray::number(t.twips);
    }
    body_ += ' ';
    inParagraph_ = true;
}

void RtfWriter::addText(const QString &text, const RtfRunStyle &style) {
    if (!inParagraph_)
        beginParagraph();
    // Each run is a group of its own, so bold, colour and the rest end at its brace. \fs counts
    // half points: 10.5 pt is written as \fs21.
    body_ += "{\\f" + QByteArray::number(fontIndex(style.family)) + "\\fs" +
             QByteArray::number(qRound(style.pointSize * 2)) + "\\cf" +
             QByteArray::number(colorIndex(style.color));
    if (style.bold)
        body_ += "\\b";
    if (style.italic)
        body_ += "\\i";
    if (style.underline)
        body_ += "\\ul";
    if (style.strikeOut)
        body_ += "\\strike";
    // The space ends the last control word; without it, "\b" before the text "old" would read as
    // the word "\bold".
    body_ += ' ' + escapeText(text) + '}';
}

void RtfWriter::addTab() {
    if (!inParagraph_)
        beginParagraph();
    body_ += "\\tab ";
}

void RtfWriter::endParagraph() {
    // With no paragraph open this writes an empty one, so a second call in a row gives a blank
    // line.
    if (!inParagraph_)
        beginParagraph();
    body_ += "\\par\n";
    inParagraph_ = false;
}

void RtfWriter::pageBreak() {
    if (inParagraph_)
        endParagraph();
    body_ += "\\page\n";
}

QByteArray RtfWriter::toRtf() const {
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    QStringList fonts = fonts_;
    // \deff0 names font 0 as the default, so the table needs an entry even when no text was added.
    if (fonts.isEmpty())
        fonts << QStringLiteral("Helvetica");
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + "\\fnil " + escapeText(fonts[i]) + ";}";
    // The ";" right after \colortbl is the empty entry 0, which is why colorIndex() counts from 1.
    out += "}\n{\\colortbl;";
    for (const QColor &c : colors_)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ";";
    out += "}\n" + pageSetup_ + body_;
    // Closes an unfinished paragraph in the output only; the writer itself stays as it is and can
    // take more text.
    if (inParagraph_)
        out += "\\par\n";
    out += "}\n";
    return out;
}

void RtfWriter::save(const QString &path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OfficeError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    file.write(toRtf());
    if (!file.commit())
        throw OfficeError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QString rtfToPlainText(const QByteArray &rtf) {
    if (!rtf.trimmed().startsWith("{\\rtf"))
        throw OfficeError(QStringLiteral("The text is not an RTF document"));

    // What a "{" saves and its "}" restores. A nested group starts with a copy, so everything
    // inside a skipped group is skipped too.
    struct State {
        bool skip = false;
        int uc = 1;
    };
    QList<State> stack;
    State state;
    QString out;
    int pendingSkip = 0;  // characters to drop after a \uN
    const qsizetype n = rtf.size();
    static const QList<QByteArray> destinations = {
        "fonttbl",   "colortbl",          "stylesheet", "info",      "pict",      "header",
        "footer",    "headerl",           "headerr",    "footerl",   "footerr",   "object",
        "listtable", "listoverridetable", "rsidtbl",    "generator", "themedata", "colorschememapping",
        "datastore", "latentstyles",      "xmlnstbl",   "fldinst",   "filetbl",   "revtbl"};
    // True from a "{" to its first control word or text: only there can a destination name start
    // one.
    bool destinationNext = false;

    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            stack << state;
            destinationNext = true;
            continue;
        }
        if (c == '}') {
            if (stack.isEmpty())
                throw OfficeError(QStringLiteral("The RTF document has an unbalanced group"));
            state = stack.takeLast();
            destinationNext = false;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= n)
                break;
            const char next = rtf[i + 1];
            if (next == '\\' || next == '{' || next == '}') {
                if (!state.skip) {
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        out += QChar(next);
                }
                ++i;
                destinationNext = false;
                continue;
            }
            // "\*" marks a destination a reader may ignore, so the group is skipped whatever word
            // follows.
            if (next == '*') {
                state.skip = true;
                ++i;
                continue;
            }
            if (next == '\'') {
                if (i + 3 < n) {
                    const int code = rtf.mid(i + 2, 2).toInt(nullptr, 16);
                    if (!state.skip) {
                        if (pendingSkip > 0)
                            --pendingSkip;
                        else
                            out += QString::fromLatin1(QByteArray(1, char(code)));
                    }
                }
                i += 3;
                destinationNext = false;
                continue;
            }
            if (!std::isalpha(static_cast<unsigned char>(next))) {
                // Control symbols: \~ non-breaking space, \- optional hyphen, \_ non-breaking hyphen.
                if (!state.skip) {
                    if (next == '~')
                        out += QChar(0xA0);
                    else if (next == '_')
                        out += '-';
                    else if (next == '\n' || next == '\r')
                        out += '\n';
                }
                ++i;
                destinationNext = false;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j]))) ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
                ++k;
                while (k < n && std::isdigit(static_cast<unsigned char>(rtf[k]))) ++k;
            }
            const QByteArray param = rtf.mid(j, k - j);
            if (k < n && rtf[k] == ' ')
                ++k;
            // The loop adds one more, so scanning goes on at k.
            i = k - 1;
            if (destinationNext && destinations.contains(word))
                state.skip = true;
            destinationNext = false;
            if (state.skip)
                continue;
            if (word == "par" || word == "line" || word == "row" || word == "sect")
                out += '\n';
            else if (word == "tab" || word == "cell")
                out += '\t';
            else if (word == "page")
                out += '\f';
            else if (word == "uc")
                state.uc = param.toInt();
            else if (word == "u") {
                // Undoes the signed form: -3 + 65536 = 65533, U+FFFD. The halves of a surrogate
                // pair arrive as two escapes and join up in the string.
                int code = param.toInt();
                if (code < 0)
                    code += 65536;
                out += QChar(static_cast<char16_t>(code));
                pendingSkip = state.uc;
            } else if (word == "emdash")
                out += QChar(0x2014);
            else if (word == "endash")
                out += QChar(0x2013);
            else if (word == "bullet")
                out += QChar(0x2022);
            continue;
        }
        destinationNext = false;
        // Raw line breaks only wrap the source; breaks in the text come from control words.
        if (c == '\r' || c == '\n')
            continue;
        if (state.skip)
            continue;
        if (pendingSkip > 0) {
            --pendingSkip;
            continue;
        }
        // The unsigned cast keeps bytes from 0x80 up within 0x80 to 0xFF instead of turning
        // negative.
        out += QChar(static_cast<unsigned char>(c));
    }
    if (!stack.isEmpty())
        throw OfficeError(QStringLiteral("The RTF document ends inside a group"));
    return out;
}
