#pragma once
// RTF documents. RtfWriter builds a document of paragraphs and runs (fonts, colours, tab stops, page
// breaks) and writes it as RTF 1.x with Unicode escapes. rtfToPlainText reads the text of an RTF
// document back (paragraphs and line breaks as "\n", tabs as "\t", page breaks as "\f"), skipping
// font tables, pictures and other destinations; damaged input (unbalanced groups, no "{\rtf") raises
// OfficeError.

#include "platform/office/OfficeError.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

struct RtfRunStyle {
    QString family = QStringLiteral("Helvetica");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
};

struct RtfTabStop {
    int twips = 0;
    int align = 0;  // 0 left, 1 centre, 2 right
};

class RtfWriter {
public:
    // Paper and margins in millimetres.
    void setPage(double widthMm, double heightMm, double leftMm, double topMm, double rightMm,
                 double bottomMm);
    // align: 0 left, 1 centre, 2 right, 3 justified. spaceBeforeTwips moves the paragraph down.
    void beginParagraph(int align = 0, const QList<RtfTabStop> &tabs = {}, int spaceBeforeTwips = 0);
    void addText(const QString &text, const RtfRunStyle &style = {});
    void addTab();
    void endParagraph();
    void pageBreak();

    QByteArray toRtf() const;
    void save(const QString &path) const;

    static int mmToTwips(double mm) { return qRound(mm * 1440.0 / 25.4); }

private:
    int fontIndex(const QString &family);
    int colorIndex(const QColor &color);

    QStringList fonts_;
    QList<QColor> colors_;
    QByteArray body_;
    QByteArray pageSetup_;
    bool inParagraph_ = false;
};

QString rtfToPlainText(const QByteArray &rtf);
