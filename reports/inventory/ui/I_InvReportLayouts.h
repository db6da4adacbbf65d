#pragma once
// The layouts the inventory reports carry (Qt resources ":/inventory/reports/<name>.rtm", from the
// folder reports/inventory/ui/layouts). Bind a report's pipelines first: loading checks them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Report;

// Raises ReportError when the program carries no such layout.
void LoadInventoryLayout(Report &report, const QString &name);

// A list layout generated from its columns: the company lines, the heading, the labels named in
// headerLabels (each a centred line, e.g. the range line "LblHCaptPO1"), the column captions; per group
// a header with the fields it shows and a footer with the sums of the money columns; the detail row; a
// summary band with the money totals and, under a percentage column, the label "ProfitSummPerc"; the
// financial year "FinYr" and the page in the footer. Cross-tabs, when given, stand in the summary band
// one under the other.
struct TIvLayoutColumn {
    enum Kind { Text, Date, Money, Percent, Number };
    QString caption, field;
    double width = 20;  // millimetres
    Kind kind = Text;
};
struct TIvLayoutGroup {
    QString field;
    QStringList shows;  // the fields its header prints, in order
};
struct TIvLayoutCrossTab {
    QString name, rowField, columnField, valueField, format = QStringLiteral("#,0.00");
};
struct TIvListLayout {
    QString name, pipeline, documentName, heading;
    QStringList headerLabels = {QStringLiteral("LblHCaptPO1")};
    QList<TIvLayoutGroup> groups;
    QList<TIvLayoutColumn> columns;
    QList<TIvLayoutCrossTab> crossTabs;
    bool amountTag = false;  // money fields carry the amount tag (the company's amount format)
    bool percentTagged = false;
    QString moneyFormat = QStringLiteral("0.000");
    bool landscape = false;
};
QByteArray IvListLayoutXml(const TIvListLayout &layout);
// Costs for those who may see them (CanViewCost): without the right, every component of report that
// prints one of fields (its value or a sum of it), the caption "lbl" + field (any case) and the
// components named are hidden. With it nothing changes.
void HideCostsWithoutRight(Report &report, const QStringList &fields, const QStringList &components = {});
// The generated layout loaded into report (its pipelines bound first).
void LoadGeneratedLayout(Report &report, const TIvListLayout &layout);
