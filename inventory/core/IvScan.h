#pragma once
// What the barcode box of the inventory documents reads: "quantity*code", a bare code, or a weighing-scale
// label (a prefix, the product code and the weight in grams at fixed places, as the settings give them).
// Window-free and without the database.

#include <QString>

// The places of a weighing-scale label: POS_EANCCODE and POS_EAND1 to POS_EAND3 of the settings.
struct TIvScaleFormat {
    QString prefix = QStringLiteral("45");
    int prefixLength = 2;
    int codeLength = 5;
    int weightLength = 5;
};

struct TIvScan {
    QString code;     // the product code to look up (trimmed, upper case)
    QString qtyText;  // the quantity as entered or read from the label
    int starPos = 0;  // position of "*" (1-based), 1 for a scale label; 0: no quantity given
};

// Reads the box's text. An empty code raises InitError "Invalid Product Code *"; a scale label whose code
// or weight is not a number raises InitError with the conversion's text.
TIvScan ParseScan(const QString &text, const TIvScaleFormat &scale);

// The quantity of the line: 1 when none was given, else the quantity text as a number (InitError when it
// is not one).
double ScanQuantity(const TIvScan &scan);
