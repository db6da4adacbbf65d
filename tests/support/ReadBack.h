#pragma once
// What outside readers find in the files the program writes, compared the way a reader searches them:
// ligatures and compatibility forms folded (NFKC), so a "ﬁ" sign reads "fi". A reader that fails gives
// its error text instead ("<pdftotext: ...>"), which no expected text contains.

#include <QString>

// A text as a reader searches it.
QString ReaderText(const QString &text);

// pdftotext's reading of a PDF, each page ended by '\f': laid out in its printed columns, or in reading
// order (layout false); unfolded only where a test looks at the signs the file holds.
struct PdfReading {
    bool layout = true;
    bool fold = true;
};
QString PdfText(const QString &pdfPath, PdfReading how = {});

// LibreOffice's plain-text reading of a document it opens (RTF, xlsx ...), page breaks as '\f' where it
// keeps them; its profile is kept per test program under the test scratch folder.
QString OfficeText(const QString &path);

// The cell texts of the first sheet of an xlsx file as openpyxl reads them: one row a line, the cells
// tab-separated (an empty cell empty); an unreadable file gives openpyxl's error text.
QString XlsxText(const QString &path);
