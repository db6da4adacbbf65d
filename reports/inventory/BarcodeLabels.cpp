/*
 * Prints product labels by filling a text template and piping the result to the lp command.
 * TIvLabelData::Open turns the criteria into product rows; IvPrintLabels walks them, fills the
 * template lines through IvFillLabelLine and sends one job per labelled product through
 * IvWriteLabelJob. IvLabelOneAtATime only returns a message, so the caller has to ask it before
 * printing. An error in the middle of a run ends it, and the jobs already sent stay sent.
 */
#include "reports/inventory/BarcodeLabels.h"

#include "inventory/core/IvBarcodeLists.h"
#include "reports/inventory/IvRptCriteria.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTextStream>

namespace {

// The inner join leaves out products that have no I_PRODPRICE row for the chosen price type, so
// they get no label at all.
const char *const kProductsSql =
    "SELECT prod.*, prprice.PTYPEKEY, prprice.PRICE FROM VI_I_PRODUCTS prod "
    "JOIN I_PRODPRICE prprice ON prprice.PRODKEY = prod.PRODKEY WHERE prprice.PTYPEKEY = :PTYPEKEY";

// The raw option makes lp pass the bytes on unchanged, which the printer commands in the template
// depend on. Without -d, lp uses its default destination.
void lpJob(const QString &printer, const QByteArray &job) {
    QStringList args{QStringLiteral("-o"), QStringLiteral("raw")};
    if (!printer.trimmed().isEmpty())
        args << QStringLiteral("-d") << printer.trimmed();
    QProcess lp;
    lp.start(QStringLiteral("lp"), args);
    if (!lp.waitForStarted(10000))
        throw MolvoError(QStringLiteral("The label printer cannot be reached: ") + lp.errorString());
    lp.write(job);
    // End of input tells lp that the job is complete; with the channel open it would go on waiting
    // for data.
    lp.closeWriteChannel();
    lp.waitForFinished(30000);
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        throw MolvoError(QStringLiteral("The label job was not printed: ") +
                         QString::fromLocal8Bit(lp.readAllStandardError()).trimmed());
}

}  // namespace

std::function<void(const QString &, const QByteArray &)> IvWriteLabelJob = lpJob;

QString IvLabelTemplateName(TIvLabelType type) {
    // Type 2 gives 'C'. A value outside the enum is held to the nearest end, so 7 gives 'D'.
    const char letter = char('A' + std::clamp(int(type), 0, 3));
    return QStringLiteral("BarCodeLabel%1.txt").arg(QLatin1Char(letter));
}

QString IvFillLabelLine(const QString &line, const TIvLabelValues &v) {
    // The C locale keeps a decimal point and no thousands separator whatever the user's settings:
    // 1234.5 becomes "1234.500". The marks from +Qty on have no closing plus, so "+Qty+" with a
    // count of 3 leaves "3+".
    const std::pair<const char *, QString> fills[] = {
        {"+CompName+", v.companyName.left(15)},
        {"+ProdDesc+", v.prodDesc},
        {"+ManufDesc+", v.manufDesc},
        {"+ProdCode+", v.prodCode},
        {"+Amt+", QLocale::c().toString(v.amount, 'f', 3)},
        {"+Qty", QString::number(v.count)},
        {"+Code1", v.codes[0]},
        {"+Code2", v.codes[1]},
        {"+Code3", v.codes[2]},
        {"+Code4", v.codes[3]},
        {"+Code5", v.codes[4]},
    };
    for (const auto &[mark, value] : fills) {
        const QString placeholder = QLatin1String(mark);
        if (line.contains(placeholder))
            return QString(line).replace(placeholder, value);  // the inserted value is not searched again
    }
    return line;
}

QStringList IvReadLabelTemplate(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MolvoError(
            QStringLiteral("The label file %1 cannot be read: %2").arg(path, file.errorString()));
    QStringList lines;
    // readLine drops the line ending and IvPrintLabels adds CR LF again, so templates saved with
    // either kind of ending give the same job.
    QTextStream in(&file);
    while (!in.atEnd()) lines << in.readLine();
    return lines;
}

QString IvLabelOneAtATime(const TIvLabelCriteria &c, TIvLabelType type) {
    if (type != TIvLabelType::RatTail)
        return {};
    const TIvProductSelection &s = c.selection;
    // Blanks around the codes do not count: "P1 " to "P1" is one product. Two empty ends are not,
    // as they would select every product.
    const bool oneProduct = s.page == TIvSelection::Code && !s.fromCode.trimmed().isEmpty() &&
                            s.fromCode.trimmed() == s.toCode.trimmed();
    if ((s.page == TIvSelection::Code && !oneProduct) || s.page == TIvSelection::Category)
        return QStringLiteral("For the specified label type only one label can be printed at a time.");
    return {};
}

TIvLabelData::TIvLabelData()
    : Products(QStringLiteral("LabelProducts"), QString(), UpdateMode::WhereAll, DataChain::On::Direct) {
    cdsProducts.SetReadOnly(true);
}

// A code range needs both ends; with one of them empty no code condition is set and all priced
// products are listed. The returned DataSet belongs to this object and is refilled by the next
// call.
DataSet &TIvLabelData::Open(const TIvLabelCriteria &c) {
    CloseDataSet(cdsProducts);
    TIvCriteria criteria;
    const TIvProductSelection &s = c.selection;
    if (s.page == TIvSelection::Code && !s.fromCode.trimmed().isEmpty() && !s.toCode.trimmed().isEmpty())
        criteria.range(QStringLiteral("prod.prodcode1"), s.fromCode.trimmed(), s.toCode.trimmed());
    else if (s.page == TIvSelection::Category)
        criteria.equals(QStringLiteral("prod.catkey"), s.catKey);
    else if (s.page == TIvSelection::Manufacturer)
        criteria.equals(QStringLiteral("prod.manufkey"), s.manufKey);
    if (c.skipZeroQty)
        criteria.where(QStringLiteral("coalesce(prod.stock, 0) <> 0"));
    criteria.orderBy({c.byDescription ? QStringLiteral("prod.proddesc") : QStringLiteral("prod.prodcode1")});
    SqlQuery &q = Products.sds;
    // Old parameters go first, since the previous criteria may have bound names that the new text
    // lacks. Values are bound only after the SQL is set.
    q.GetParams().Clear();
    q.SetSQL(criteria.sql(QString::fromLatin1(kProductsSql), true));
    criteria.bind(q);
    q.SetParam(QStringLiteral("PTYPEKEY"), c.priceType);
    Products.Reopen();
    return cdsProducts;
}

void TIvLabelData::Close() {
    CloseDataSet(cdsProducts);
}

int IvPrintLabels(DataSet &products, const QStringList &lines, const QString &barcodeLetter,
                  const QString &companyName, int count, const QString &printer,
                  const std::function<void()> &afterEach) {
    const QString codeField = IvBarcodeCodeField(barcodeLetter, false);
    // A column missing from the rows reads as empty text, so the label still prints without that
    // value.
    const auto text = [&products](const QString &name) {
        const Field *f = products.FindField(name);
        return f ? f->AsString() : QString();
    };
    int printed = 0;  // a product without a barcode code gets no label and is not counted
    for (products.First(); !products.Eof(); products.Next()) {
        const QString code = codeField.isEmpty() ? QString() : text(codeField).trimmed();
        if (!code.isEmpty()) {
            ++printed;
            TIvLabelValues v;
            v.companyName = companyName;
            v.prodDesc = text(QStringLiteral("PRODDESC"));
            v.manufDesc = text(QStringLiteral("MANUFDESC"));
            v.prodCode = code;
            v.amount = products.FieldByName(QStringLiteral("PRICE")).AsCurrency().toDouble();
            // The count only fills the +Qty mark. The job is sent once, so several copies need a
            // template that carries this mark.
            v.count = count;
            for (int i = 0; i < 5; ++i) v.codes[i] = text(QStringLiteral("PRODCODE%1").arg(i + 1));
            QByteArray job;
            for (const QString &line : lines) job += IvFillLabelLine(line, v).toUtf8() + "\r\n";
            IvWriteLabelJob(printer, job);
        }
        // Called for products without a label too, so a progress display advances once per row.
        if (afterEach)
            afterEach();
    }
    return printed;
}
