/*
 * Builds widgets and grid columns for document screens, and runs the small searches that fill a
 * row from a chosen job or cost centre. The builders create a named object, bind it to its field
 * where it has one, and hand it back for the caller to finish. Some columns point at lists held by
 * global data modules, so those modules must exist before the grid is built. The pick functions
 * read the current row, ask the user, and put the row into edit once there is something to write.
 * The location functions share one setting key, so a screen must pass both the same section.
 */
#include "IvScreenParts.h"

#include "I_SearchForm.h"

#include "accounts/core/AcDataMdl.h"
#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvDataModule.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "inventory/core/IvFieldRules.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/UiTags.h"
#include "shell/core/DataChain.h"
#include "shell/core/GlobalVars.h"
#include "shell/core/LocalSettings.h"
#include "shell/core/SessionState.h"

#include <QDir>
#include <QHBoxLayout>

#include <memory>

namespace ivui {

// The box must already have a QFormLayout as its layout, because the row is added through a cast
// to that type. The choices appear in the order of the list, each showing its text and storing its
// value in the field.
DBRadioGroup *headerChoice(QWidget *box, DataSource &source, const char *name, const char *field,
                           const QString &caption,
                           std::initializer_list<std::pair<const char *, QVariant>> items) {
    auto *g = bound<DBRadioGroup>(box, name, &source, field);
    for (const auto &[text, value] : items) g->addItem(QLatin1String(text), value);
    qobject_cast<QFormLayout *>(box->layout())->addRow(caption, g);
    return g;
}

QLabel *label(QWidget *parent, const char *name, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    // Inside a QDialog a push button is auto-default unless told otherwise, so Enter pressed in an
    // editor could click it.
    b->setAutoDefault(false);
    return b;
}

void reopen(DataSet &ds) {
    if (ds.Active())
        ds.Close();
    ds.Open();
}

// Returns the grid's own column by reference, so a caller can go on setting it in the same
// statement, as salesChargeColumns does with the editor.
GridColumn &column(DataGrid *grid, const char *field, const char *caption, bool readOnly) {
    GridColumn &c = grid->addColumn(QLatin1String(field), QLatin1String(caption));
    c.readOnly = readOnly;
    return c;
}

// The column stores the list's address and does not open it. The list must outlive the grid, and
// opening it is up to the caller.
GridColumn &lookupColumn(DataGrid *grid, const char *field, const QString &caption, DataSet *list,
                         const char *key, const char *shown) {
    GridColumn &c = grid->addColumn(QLatin1String(field), caption);
    c.editor = ColumnEditor::Lookup;
    c.lookupList = list;
    c.lookupKeyField = QLatin1String(key);
    c.lookupListFields = QLatin1String(shown);
    return c;
}

GridColumn &unitColumn(GridColumn &c, DataGrid *grid) {
    DataSet &units = I_LkpDataModule->cdsUnitL;
    if (!units.Active())
        units.Open();
    // The column's edit list is a raw pointer into this chain, and the closure below holds the
    // shared pointer that keeps it alive. Replacing beforeEdit on the column would free the chain
    // while lookupEditList still pointed at it.
    auto family =
        std::make_shared<DataChain>(QStringLiteral("LineUnits"), TI_LkpDataModule::UnitFamilyOrAllQuery());
    c.editor = ColumnEditor::Lookup;
    c.lookupList = &units;
    c.lookupKeyField = QStringLiteral("UNITKEY");
    c.lookupListFields = QStringLiteral("UNITDESC");
    c.lookupEditList = &family->cds;
    c.beforeEdit = [family, grid] {
        DataSet *lines = grid->dataSet();
        // Falls back to 0 when the grid has no open dataset or the data module does not exist.
        const qint32 lower =
            lines && lines->Active() && I_DataModule ? I_DataModule->Shared().UnitFamilyOf(*lines) : 0;
        // The parameter counts from the next opening, so the list is closed, given the line's
        // family and opened again before the cell shows it.
        family->cds.Close();
        family->sds.SetParam(QStringLiteral("LUNITKEY"), lower);
        family->cds.Open();
    };
    return c;
}

// Charge, heading, amount and tax are added for any family, the others when their field name is in
// the list. The match is case-sensitive, so "quantity" would not bring the QUANTITY column.
void salesChargeColumns(DataGrid *grid, DataSet *charges, const QStringList &fields) {
    const auto want = [&fields](const char *field) { return fields.contains(QLatin1String(field)); };
    lookupColumn(grid, "CHARGEKEY", "Charge Name", charges, "CHARGEKEY", "CHARGEDESC");
    column(grid, "NARRATION", "Heading");
    if (want("DESCRIPTION"))
        column(grid, "DESCRIPTION", "Description").editor = ColumnEditor::Memo;
    if (want("DEPTCODE"))
        lookupColumn(grid, "DEPTCODE", "Dept", &dmAccounts->cdsDeptL, "DEPTCODE", "DEPTNAME");
    if (want("JOB_NO"))
        column(grid, "JOB_NO", "Job No").editor = ColumnEditor::Button;
    if (want("QUANTITY"))
        column(grid, "QUANTITY", "Quantity").editor = ColumnEditor::Calc;
    if (want("PRICE"))
        column(grid, "PRICE", "Price").editor = ColumnEditor::Calc;
    if (want("DISC_PER"))
        column(grid, "DISC_PER", "Disc%");
    if (want("DISC_AMOUNT"))
        column(grid, "DISC_AMOUNT", "Discount").editor = ColumnEditor::Calc;
    column(grid, "AMOUNT", "Amount").footerSummary = SummaryKind::Sum;
    lookupColumn(grid, "TAX_CODE", "Tax", &dmAccounts->cdsTAX, "TAX_CODE", "TAX_CODE;TAX_NAME");
    // Told once at the end, because the editors and the footer sum are set after their columns
    // were added.
    grid->columnsChanged();
}

void pickRowJob(DataSet &rows, bool anyDept, bool openOnly, const QString &memory) {
    if (!rows.Active())
        return;
    const QString dept = rows.FieldByName(QStringLiteral("DEPTCODE")).AsString().trimmed();
    // From here anyDept means that the row really has no department. With anyDept passed as true,
    // a row of department "10" searches that department alone, and a blank row searches them all
    // and also asks for the job's department.
    anyDept = anyDept && dept.isEmpty();
    if (dept.isEmpty() && !anyDept)
        return;
    const TSearchQuery sql = TI_DataModule::JobSearchSql(dept, openOnly);
    QVariant job, jobDept, unused3, unused4;
    const bool chosen =
        anyDept ? TSearchExForm::GetCodeFromQuery(sql, QStringLiteral("JOB_NO"), QStringLiteral("DEPTCODE"),
                                                  QString(), QString(), AcctDataConnection(), job, jobDept,
                                                  unused3, unused4, QStringLiteral("Description"), memory,
                                                  QStringLiteral("7"))
                : TSearchExForm::GetCodeFromQuery(sql, QStringLiteral("JOB_NO"), AcctDataConnection(), job,
                                                  QStringLiteral("Description"), memory, QStringLiteral("7"),
                                                  false, true);
    // The row is still untouched at this point, so a search ended without a job does not put it
    // into edit.
    if (!chosen || !job.isValid() || job.toString().isEmpty())
        return;
    if (!rows.IsEditing())
        rows.Edit();
    rows.FieldByName(QStringLiteral("JOB_NO")).SetAsString(job.toString());
    // A job chosen from every open job brings its department to a row without one.
    if (anyDept && jobDept.isValid() && !jobDept.toString().isEmpty()) {
        // The guard lasts to the end of this block, so it covers the DEPTCODE assignment and not
        // the JOB_NO one above.
        ivrules::Detach quiet(rows, {"DEPTCODE"});
        rows.FieldByName(QStringLiteral("DEPTCODE")).SetAsString(jobDept.toString());
    }
}

void pickLineCostCentre(DataSet &lines, QWidget *parent) {
    if (!lines.Active())
        return;
    const QString job = lines.FieldByName(QStringLiteral("JOB_NO")).AsString().trimmed();
    if (job.isEmpty())
        return;
    // A key of 0 or less means that no cost centre was taken, and the line is then left as it was.
    const qint32 key = ShowInvSearchKey(I_DataModule->JobCostCentres(job), QStringLiteral("CCKEY"), parent);
    if (key <= 0)
        return;
    if (!lines.IsEditing())
        lines.Edit();
    lines.FieldByName(QStringLiteral("CCKEY")).SetAsInteger(key);
}

QString recentHeadingsFile(qint32 tranCode) {
    // QDir::tempPath() gives no closing slash, so one is added. TempFolder is joined as it stands
    // and has to end in a separator itself. Code 19 gives "19.mru" in that folder.
    const QString folder = TempFolder.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : TempFolder;
    return folder + QString::number(tranCode) + QStringLiteral(".mru");
}

// Call this after the charge columns exist, for example after salesChargeColumns. Without a
// NARRATION column it does nothing.
void keepRecentHeadings(DataGrid *charges, qint32 tranCode) {
    GridColumn *heading = charges->columnByField(QStringLiteral("NARRATION"));
    if (!heading)
        return;
    heading->editor = ColumnEditor::Mru;
    heading->mruFile = recentHeadingsFile(tranCode);
    charges->columnsChanged();
}

void keepNameReadable(QWidget *box) {
    // Measured with the font the box has now: an average width of 7 pixels gives 105. A font set
    // later does not change the minimum.
    box->setMinimumWidth(box->fontMetrics().averageCharWidth() * 15);
}

// Both fields get the same stretch and share the spare width equally. The returned layout has no
// parent until the caller adds it to another layout, which then owns it.
QHBoxLayout *phoneRow(QWidget *box, QWidget *first, const QString &secondCaption, QWidget *second) {
    auto *row = new QHBoxLayout;
    row->addWidget(first, 1);
    row->addWidget(new QLabel(secondCaption, box));
    row->addWidget(second, 1);
    return row;
}

// Qt's default tab order follows the order of construction, so moving the creation lines changes
// how Tab walks through the fields, even when the rows stay in place. The registration label
// starts empty, and the caller runs showReg1 to give it a caption or hide its row.
TShipToRows addShipToRows(QWidget *box, QFormLayout *rows, DataSource *n, bool numberedAddress) {
    TShipToRows r;
    r.shipTo = bound<DBTextEdit>(box, "edtShipTo", n, "AC_NAME");
    keepNameReadable(r.shipTo);
    r.select =
        button(box, "cxBtnSelectShipto", QStringLiteral("..."), QStringLiteral("Select Ship-to Address"));
    setTag(r.select, -1);
    r.contact = bound<DBTextEdit>(box, "edtContact", n, "CONTACT_PERSON");
    r.address1 = bound<DBTextEdit>(box, "edtAddress1", n, "ADDRESS1");
    r.address2 = bound<DBTextEdit>(box, "edtAddress2", n, "ADDRESS2");
    r.address3 = bound<DBTextEdit>(box, "edtAddress3", n, "ADDRESS3");
    r.tel1 = bound<DBTextEdit>(box, "edtTel1", n, "TELEPHONE1");
    r.tel2 = bound<DBTextEdit>(box, "edtTel2", n, "TELEPHONE2");
    r.fax = bound<DBTextEdit>(box, "edtFax", n, "FACSIMILE");
    r.reg1 = bound<DBTextEdit>(box, "dbTextReg1", n, "UFLD1");
    r.lblReg1 = label(box, "lblReg1", QString());
    auto *ship = new QHBoxLayout;
    ship->addWidget(r.shipTo, 1);
    ship->addWidget(r.select);
    rows->addRow(QStringLiteral("Ship to:"), ship);
    rows->addRow(QStringLiteral("Cont.Person"), r.contact);
    rows->addRow(numberedAddress ? QStringLiteral("Address 1") : QStringLiteral("Address"), r.address1);
    rows->addRow(numberedAddress ? QStringLiteral(" 2") : QString(), r.address2);
    rows->addRow(numberedAddress ? QStringLiteral("3") : QString(), r.address3);
    rows->addRow(QStringLiteral("Tel. 1"), phoneRow(box, r.tel1, QStringLiteral("Tel. 2"), r.tel2));
    rows->addRow(QStringLiteral("Fax."), r.fax);
    rows->addRow(r.lblReg1, r.reg1);
    return r;
}

// Label and editor are shown or hidden together, so no lone half of the row remains. It needs a
// struct filled by addShipToRows, since the pointers start as null.
void TShipToRows::showReg1() const {
    lblReg1->setText(Reg1Caption);
    lblReg1->setVisible(!Reg1Caption.isEmpty());
    reg1->setVisible(!Reg1Caption.isEmpty());
}

qint32 lastLocation(const QString &section) {
    QString stored;
    AccessCompanySetting(section, QStringLiteral("Loc#"), QStringLiteral("-1"), QString(),
                         QStringLiteral("R"), stored);
    // Text that is not a number becomes 0, which then has to be found in the list like any other
    // key.
    qint32 loc = stored.toInt();
    DataSet &locations = I_LkpDataModule->cdsLocL;
    if (!locations.Active())
        locations.Open();
    // A remembered key counts only while the list still has it. If 5 was stored and location 5 is
    // gone, the settings' location is tried, then the first row. The searches move the current row
    // of the shared location list.
    if (loc < 0 || !locations.Locate(QStringLiteral("LOCKEY"), loc)) {
        loc = I_DataModule->Shared().SettingInt("LOCKEY");
        if (!locations.Locate(QStringLiteral("LOCKEY"), loc)) {
            if (locations.IsEmpty())
                return 0;
            locations.First();
            loc = locations.FieldByName(QStringLiteral("LOCKEY")).AsInteger();
        }
    }
    return loc;
}

// Writes under the section and key that lastLocation reads, so the value is offered the next time
// that section is asked for.
void keepLocation(const QString &section, qint32 location) {
    QString ignored;
    AccessCompanySetting(section, QStringLiteral("Loc#"), QStringLiteral("-1"), QString::number(location),
                         QStringLiteral("W"), ignored);
}

}  // namespace ivui
