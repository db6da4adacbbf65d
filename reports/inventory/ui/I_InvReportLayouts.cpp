/*
 * Gives a Report its layout, either a ready-made one from the program's resources or one generated
 * as XML from a TIvListLayout of columns, groups and cross tabs. Both ways end in loadFromData and
 * then set the report's name. The generator appends to one string from top to bottom, in the order
 * page header, title, groups, detail, summary and page footer, and the column positions worked out
 * for the header are reused by every later band. HideCostsWithoutRight works on the components a
 * report already has, so it has to follow the loading.
 */
#include "reports/inventory/ui/I_InvReportLayouts.h"

#include "platform/report/Report.h"
#include "shell/UMPassword.h"

#include <QFile>

// The name is the resource's base name: "Stock" reads :/inventory/reports/Stock.rtm. A missing
// resource throws before the report is changed.
void LoadInventoryLayout(Report &report, const QString &name) {
    QFile f(QStringLiteral(":/inventory/reports/") + name + QStringLiteral(".rtm"));
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report layout missing: ") + name);
    report.loadFromData(f.readAll(), name);
    // Assigned after loading, so the report carries the requested name whatever the layout itself
    // says.
    report.name = name;
}

namespace {

// Escapes ampersands, angle brackets and double quotes but not apostrophes, so the attributes
// written below must stay in double quotes.
QString esc(const QString &t) {
    return t.toHtmlEscaped();
}

// Writes a decimal point whatever the system's locale, as the XML needs: 197.2 becomes "197.20".
QString num(double v) {
    return QString::number(v, 'f', 2);
}

bool rightAligned(TIvLayoutColumn::Kind k) {
    return k == TIvLayoutColumn::Money || k == TIvLayoutColumn::Percent || k == TIvLayoutColumn::Number;
}

}  // namespace

// Turns the description into layout XML. Column widths are used as given, without scaling, so the
// caller keeps their sum within the printable width.
QByteArray IvListLayoutXml(const TIvListLayout &l) {
    // A4 in millimetres, with the sides swapped for landscape.
    const double pageWidth = l.landscape ? 297 : 210, pageHeight = l.landscape ? 210 : 297;
    // Takes off the left and right margins of 6.4 each: 197.2 remain in portrait, 284.2 in
    // landscape.
    const double width = pageWidth - 12.8;
    QString x;
    x += QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<report version=\"1\" name=\"%1\" "
             "documentName=\"%2\" "
             "pipeline=\"%3\">\n")
             .arg(esc(l.name), esc(l.documentName), esc(l.pipeline));
    x += QStringLiteral(
             "  <page width=\"%1\" height=\"%2\" left=\"6.4\" top=\"6.4\" right=\"6.4\" bottom=\"6.4\"/>\n")
             .arg(num(pageWidth), num(pageHeight));
    // All values go into a single arg call, which replaces the markers in one pass; a heading that
    // itself contains %1 is therefore printed as it stands.
    auto label = [&](const QString &name, double px, double py, double w, double h, double size, bool bold,
                     const QString &align, const QString &text, bool tag = false) {
        x += QStringLiteral(
                 "    <label name=\"%1\"%2 x=\"%3\" y=\"%4\" width=\"%5\" height=\"%6\" "
                 "size=\"%7\"%8%9>%10</label>\n")
                 .arg(esc(name), tag ? QStringLiteral(" tag=\"1\"") : QString(), num(px), num(py), num(w),
                      num(h), QString::number(size), bold ? QStringLiteral(" bold=\"1\"") : QString(),
                      align.isEmpty() ? QString() : QStringLiteral(" align=\"") + align + QLatin1Char('"'),
                      esc(text));
    };
    // Room for the fixed lines, 5 for each header label and 6 for the captions. Two labels with
    // columns give 44; the captions then start at 35 and the rule lies at 40, inside the band.
    const double headerHeight = 28 + 5 * l.headerLabels.size() + (l.columns.isEmpty() ? 0 : 6);
    x += QStringLiteral("  <band kind=\"pageheader\" name=\"PageHeaderBand\" height=\"%1\">\n")
             .arg(num(headerHeight));
    // These labels go out without text, so code that fills them has to find them by these exact
    // names.
    label(QStringLiteral("CompanyName"), 0, 0, width, 6, 12, true, QStringLiteral("center"), QString());
    label(QStringLiteral("Address1"), 0, 6, width, 4, 8, false, QStringLiteral("center"), QString());
    label(QStringLiteral("Address2"), 0, 10, width, 4, 8, false, QStringLiteral("center"), QString());
    label(QStringLiteral("Address3"), 0, 14, width, 3.5, 7, false, QStringLiteral("center"), QString());
    label(QStringLiteral("Heading"), 0, 18, width, 6, 11, true, QStringLiteral("center"), l.heading);
    double y = 24.5;
    for (const QString &name : l.headerLabels) {
        label(name, 0, y, width, 4.5, 8, false, QStringLiteral("center"), QString());
        y += 5;
    }
    y += 0.5;
    // Keeps the left edge of every column for the detail, sum and percent cells. Widths 30, 20 and
    // 25 give 0, 30 and 50; each cell is 1 narrower than its column, which leaves a gap to the
    // next.
    QList<double> xs;
    double px = 0;
    for (const TIvLayoutColumn &c : l.columns) {
        xs << px;
        label(QStringLiteral("lbl") + c.field, px, y, c.width - 1, 4.5, 8, true,
              rightAligned(c.kind) ? QStringLiteral("right") : QString(), c.caption);
        px += c.width;
    }
    if (!l.columns.isEmpty())
        x += QStringLiteral("    <line x=\"0\" y=\"%1\" width=\"%2\" height=\"0\" pen=\"0.3\"/>\n")
                 .arg(num(y + 5), num(width));
    x += QStringLiteral("  </band>\n");
    // The first cross tab is printed in the title band, ahead of the rows, and a second goes into
    // the summary. Further ones are not written.
    if (!l.crossTabs.isEmpty()) {
        const TIvLayoutCrossTab &t = l.crossTabs.first();
        x += QStringLiteral(
                 "  <band kind=\"title\" name=\"TitleBand\" height=\"24\">\n    <crosstab name=\"%1\" "
                 "x=\"0\" y=\"1\" "
                 "width=\"%2\" height=\"20\" pipeline=\"%3\" rowField=\"%4\" columnField=\"%5\" "
                 "valueField=\"%6\" "
                 "calc=\"sum\" format=\"%7\" size=\"7\"/>\n  </band>\n")
                 .arg(esc(t.name), num(width), esc(l.pipeline), esc(t.rowField), esc(t.columnField),
                      esc(t.valueField), esc(t.format));
    }
    // Writes one cell of a column: a calc element that sums the field, or a plain dbtext for a
    // detail row. Text columns get no format.
    auto field = [&](const TIvLayoutColumn &c, double cx, const QString &prefix, bool calc, bool bold) {
        const QString format = c.kind == TIvLayoutColumn::Percent  ? QStringLiteral("0.00")
                               : c.kind == TIvLayoutColumn::Money  ? l.moneyFormat
                               : c.kind == TIvLayoutColumn::Date   ? QStringLiteral("dd/mm/yyyy")
                               : c.kind == TIvLayoutColumn::Number ? QStringLiteral("0.###")
                                                                   : QString();
        // Money cells are tagged whenever amountTag is set; percent cells need percentTagged as
        // well.
        const bool tag = l.amountTag && (c.kind == TIvLayoutColumn::Money ||
                                         (l.percentTagged && c.kind == TIvLayoutColumn::Percent));
        x += QStringLiteral(
                 "      <%1 name=\"%2\"%3 x=\"%4\" y=\"0.5\" width=\"%5\" height=\"4.5\" field=\"%6\"%7%8%9 "
                 "size=\"8\"%10/>\n")
                 .arg(calc ? QStringLiteral("calc") : QStringLiteral("dbtext"), esc(prefix + c.field),
                      tag ? QStringLiteral(" tag=\"1\"") : QString(), num(cx), num(c.width - 1), esc(c.field),
                      format.isEmpty() ? QString() : QStringLiteral(" format=\"") + format + QLatin1Char('"'),
                      calc ? QStringLiteral(" calc=\"sum\"") : QString(),
                      rightAligned(c.kind) ? QStringLiteral(" align=\"right\"") : QString(),
                      bold ? QStringLiteral(" bold=\"1\"") : QString());
    };
    // Only money columns are summed; number and percent columns stay empty in the footers. The
    // prefix keeps names apart: field SALES gives grp0SumSALES in the first group and TotSALES in
    // the summary.
    auto sums = [&](const QString &prefix) {
        for (int i = 0; i < l.columns.size(); ++i)
            if (l.columns[i].kind == TIvLayoutColumn::Money)
                field(l.columns[i], xs[i], prefix, true, true);
    };
    for (int g = 0; g < l.groups.size(); ++g) {
        const TIvLayoutGroup &grp = l.groups[g];
        // The number is filled in first and contains no marker, so the second arg finds only %2
        // left.
        x += QStringLiteral(
                 "  <group name=\"grp%1\" field=\"%2\">\n    <header name=\"grp%1Header\" height=\"5.5\">\n")
                 .arg(g)
                 .arg(esc(grp.field));
        // Each group level is indented by 4. In the second group, showing VDATE and AC_NAME puts
        // the date at 4 with width 24 and the name at 30 with width 70.
        double hx = g * 4;
        for (const QString &f : grp.shows) {
            // Format and width follow from the ending of the field name, in capitals: DATE gets
            // the date format, NAME, DESC and the field CATEGORY get the wide cell.
            const bool date = f.endsWith(QLatin1String("DATE"));
            const double w = f.endsWith(QLatin1String("NAME")) || f.endsWith(QLatin1String("DESC")) ||
                                     f == QLatin1String("CATEGORY")
                                 ? 70
                                 : 24;
            x += QStringLiteral(
                     "      <dbtext name=\"grp%1%2\" x=\"%3\" y=\"0.5\" width=\"%4\" height=\"4.5\" "
                     "field=\"%2\"%5 size=\"8\" "
                     "bold=\"1\"/>\n")
                     .arg(g)
                     .arg(esc(f), num(hx), num(w),
                          date ? QStringLiteral(" format=\"dd/mm/yyyy\"") : QString());
            hx += w + 2;
        }
        x += QStringLiteral("    </header>\n    <footer name=\"grp%1Footer\" height=\"6\">\n").arg(g);
        sums(QStringLiteral("grp%1Sum").arg(g));
        x += QStringLiteral("    </footer>\n  </group>\n");
    }
    // A layout made of cross tabs alone has no columns and so gets no detail band.
    if (!l.columns.isEmpty()) {
        x += QStringLiteral("  <band kind=\"detail\" name=\"DetailBand\" height=\"5\">\n");
        for (int i = 0; i < l.columns.size(); ++i)
            field(l.columns[i], xs[i], QStringLiteral("DB"), false, false);
        x += QStringLiteral("  </band>\n");
    }
    // The height of 30 holds a second cross tab, which ends at 28 below the totals or at 22
    // without columns.
    x += QStringLiteral("  <band kind=\"summary\" name=\"SummaryBand\" height=\"%1\">\n")
             .arg(num(l.crossTabs.size() > 1 ? 30 : 9));
    if (!l.columns.isEmpty()) {
        x += QStringLiteral("    <line x=\"0\" y=\"0.5\" width=\"%1\" height=\"0\" pen=\"0.3\"/>\n")
                 .arg(num(width));
        label(QStringLiteral("lblTotal"), 0, 1.5, 40, 4.5, 8, true, QString(), QStringLiteral("Total"));
        sums(QStringLiteral("Tot"));
        // A total percentage is not the sum of the rows' percentages, so the column gets an empty
        // label to be filled by name. Its tag depends on percentTagged alone.
        for (int i = 0; i < l.columns.size(); ++i)
            if (l.columns[i].kind == TIvLayoutColumn::Percent)
                label(QStringLiteral("ProfitSummPerc"), xs[i], 1.5, l.columns[i].width - 1, 4.5, 8, true,
                      QStringLiteral("right"), QString(), l.percentTagged);
    }
    auto crossTab = [&](const TIvLayoutCrossTab &t, double cy) {
        x += QStringLiteral(
                 "    <crosstab name=\"%1\" x=\"0\" y=\"%2\" width=\"%3\" height=\"20\" pipeline=\"%4\" "
                 "rowField=\"%5\" "
                 "columnField=\"%6\" valueField=\"%7\" calc=\"sum\" format=\"%8\" size=\"7\"/>\n")
                 .arg(esc(t.name), num(cy), num(width), esc(l.pipeline), esc(t.rowField), esc(t.columnField),
                      esc(t.valueField), esc(t.format));
    };
    // Starts at 8 to clear the total line, whose label ends at 6.
    if (l.crossTabs.size() > 1)
        crossTab(l.crossTabs[1], l.columns.isEmpty() ? 2 : 8);
    x += QStringLiteral("  </band>\n  <band kind=\"pagefooter\" name=\"PageFooterBand\" height=\"7\">\n");
    label(QStringLiteral("FinYr"), 0, 1, 80, 4.5, 7, false, QString(), QString());
    // Page number and FinYr are 80 wide each; in portrait this one starts at 117.2, clear of the
    // other.
    x += QStringLiteral(
             "    <sysvar name=\"PageNo\" x=\"%1\" y=\"1\" width=\"80\" height=\"4.5\" var=\"pagesetdesc\" "
             "size=\"7\" "
             "align=\"right\"/>\n  </band>\n</report>\n")
             .arg(num(width - 80));
    return x.toUtf8();
}

// Hides cost figures from users without the cost right and changes nothing for the others. With
// COST in fields, the cells bound to that field disappear, sums included, and so does the caption
// lblCOST, matched by its name after the first three letters. Field names match in any case,
// component names only exactly.
void HideCostsWithoutRight(Report &report, const QStringList &fields, const QStringList &components) {
    if (CanViewCost())
        return;
    report.forEachComponent([&](ReportComponent &c) {
        const bool cost =
            (!c.field.isEmpty() && fields.contains(c.field, Qt::CaseInsensitive)) ||
            components.contains(c.name) ||
            (c.name.startsWith(QLatin1String("lbl")) && fields.contains(c.name.mid(3), Qt::CaseInsensitive));
        if (cost)
            c.visible = false;
    });
}

void LoadGeneratedLayout(Report &report, const TIvListLayout &layout) {
    report.loadFromData(IvListLayoutXml(layout), layout.name);
    report.name = layout.name;
}
