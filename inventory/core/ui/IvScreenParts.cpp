#include "IvScreenParts.h"

#include "accounts/core/AcDataMdl.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "shell/core/LocalSettings.h"

namespace ivui {

QLabel *label(QWidget *parent, const char *name, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoDefault(false);
    return b;
}

void reopen(DataSet &ds) {
    if (ds.Active())
        ds.Close();
    ds.Open();
}

GridColumn &column(DataGrid *grid, const char *field, const char *caption, bool readOnly) {
    GridColumn &c = grid->addColumn(QLatin1String(field), QLatin1String(caption));
    c.readOnly = readOnly;
    return c;
}

GridColumn &lookupColumn(DataGrid *grid, const char *field, const char *caption, DataSet *list,
                         const char *key, const char *shown) {
    GridColumn &c = column(grid, field, caption);
    c.editor = ColumnEditor::Lookup;
    c.lookupList = list;
    c.lookupKeyField = QLatin1String(key);
    c.lookupListFields = QLatin1String(shown);
    return c;
}

void salesChargeColumns(DataGrid *grid, DataSet *charges, bool discounts, const QStringList &without) {
    const auto want = [&without](const char *field) { return !without.contains(QLatin1String(field)); };
    lookupColumn(grid, "CHARGEKEY", "Charge Name", charges, "CHARGEKEY", "CHARGEDESC");
    column(grid, "NARRATION", "Heading");
    if (want("DESCRIPTION"))
        column(grid, "DESCRIPTION", "Description").editor = ColumnEditor::Memo;
    if (want("DEPTCODE"))
        lookupColumn(grid, "DEPTCODE", "Dept", &dmAccounts->cdsDeptL, "DEPTCODE", "DEPTNAME");
    if (want("JOB_NO"))
        column(grid, "JOB_NO", "Job No").editor = ColumnEditor::UpperText;
    if (want("QUANTITY"))
        column(grid, "QUANTITY", "Quantity").editor = ColumnEditor::Calc;
    if (want("PRICE"))
        column(grid, "PRICE", "Price").editor = ColumnEditor::Calc;
    if (discounts) {
        column(grid, "DISC_PER", "Disc%");
        column(grid, "DISC_AMOUNT", "Discount").editor = ColumnEditor::Calc;
    }
    column(grid, "AMOUNT", "Amount").footerSummary = SummaryKind::Sum;
    lookupColumn(grid, "TAX_CODE", "Tax", &dmAccounts->cdsTAX, "TAX_CODE", "TAX_CODE;TAX_NAME");
    grid->columnsChanged();
}

qint32 lastLocation(const QString &section) {
    QString stored;
    AccessCompanySetting(section, QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), stored);
    qint32 loc = stored.toInt();
    DataSet &locations = I_LkpDataModule->cdsLocL;
    if (!locations.Active())
        locations.Open();
    if (loc < 0 || !locations.Locate(QStringLiteral("LOCKEY"), loc)) {
        loc = I_DataModule->SettingInt("LOCKEY");
        if (!locations.Locate(QStringLiteral("LOCKEY"), loc)) {
            if (locations.IsEmpty())
                return 0;
            locations.First();
            loc = locations.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
        }
    }
    return loc;
}

void keepLocation(const QString &section, qint32 location) {
    QString ignored;
    AccessCompanySetting(section, QStringLiteral("Loc#"), QStringLiteral("-1"), QString::number(location),
                         QStringLiteral("W"), ignored);
}

}  // namespace ivui
