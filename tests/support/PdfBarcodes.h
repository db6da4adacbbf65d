#pragma once
// What outside readers find in a PDF: every barcode zbarimg decodes on its pages (rendered by pdftoppm),
// as "SYMBOLOGY:text" (zbar's names: "QR-Code", "CODE-39" ...) page by page.

#include "tests/support/ReadBack.h"

#include <QString>
#include <QStringList>

QStringList PdfBarcodes(const QString &pdfPath, int dpi = 300);
// The same for one picture file (PNG).
QStringList ImageBarcodes(const QString &imagePath);
