#pragma once
// Small pieces the inventory document screens build their widgets from: a data-aware editor bound to a
// field (or a header row of one under its caption), a named label and button, a grid column (plain or on a
// lookup list), the charges grid every sales document shares, a list read again. Main thread only.

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/UiTags.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <type_traits>
#include <utility>

class DBRadioGroup;
class QHBoxLayout;
class DBTextEdit;

namespace ivui {

template <class Editor>
Editor *bound(QWidget *parent, const char *name, DataSource *source, const char *field, int tag = 0) {
    Editor *e = nullptr;
    if constexpr (std::is_constructible_v<Editor, QWidget *>)
        e = new Editor(parent);
    else
        e = new Editor(QString(), parent);
    e->setObjectName(QLatin1String(name));
    e->setDataSource(source);
    e->setDataField(QLatin1String(field));
    if (tag != 0)
        setTag(e, tag);
    return e;
}

// A header row: the editor bound to the field, added to the rows of the box (a form layout) under its
// caption.
template <class Editor>
Editor *headerEditor(QWidget *box, DataSource &source, const char *name, const char *field,
                     const QString &caption, int tag = 0) {
    Editor *e = bound<Editor>(box, name, &source, field, tag);
    qobject_cast<QFormLayout *>(box->layout())->addRow(caption, e);
    return e;
}
// A header row of a radio choice of values likewise.
DBRadioGroup *headerChoice(QWidget *box, DataSource &source, const char *name, const char *field,
                           const QString &caption,
                           std::initializer_list<std::pair<const char *, QVariant>> items);

QLabel *label(QWidget *parent, const char *name, const QString &text);
QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint = QString());
void reopen(DataSet &ds);

GridColumn &column(DataGrid *grid, const char *field, const char *caption, bool readOnly = false);
// A column picked from a list: the key field of the list and the fields it shows (";" between).
GridColumn &lookupColumn(DataGrid *grid, const char *field, const QString &caption, DataSet *list,
                         const char *key, const char *shown);
// A line grid's "Unit" column: shown over every unit, edited over the units of the line's family
// (TIvShared::UnitFamilyOf, every unit when the line names none), read afresh as the cell's edit starts.
GridColumn &unitColumn(GridColumn &column, DataGrid *grid);
// The charges (or services) lines of a sales document: charge, heading, then of description, department,
// job, quantity, price and discount those the family's charge lines carry (its chargeFields), amount and
// tax.
void salesChargeColumns(DataGrid *grid, DataSet *charges, const QStringList &fields);

// The job of a line or charge row (put into edit when one is chosen) from the open jobs of the row's
// department; with anyDept a row without one picks from every open job (openOnly: of either status as
// the family's search gives them) and takes the job's department. Nothing without a department
// otherwise, nor when the search ends without a choice.
void pickRowJob(DataSet &rows, bool anyDept, bool openOnly, const QString &memory);
// The cost centre (CCKEY) of the line's job, from the job's cost centres; nothing without a job.
void pickLineCostCentre(DataSet &lines, QWidget *parent);
// The charges' "Heading" (NARRATION) offers the headings entered before on documents of the code: a recent
// list kept in the temporary folder as "<code>.mru", newest first.
void keepRecentHeadings(DataGrid *charges, qint32 tranCode);
QString recentHeadingsFile(qint32 tranCode);

// The ship-to rows of a sales document's header box, on the narration row's source: the name with the
// "Select Ship-to Address" button, contact, the three address lines ("Address 1", " 2", "3" when numbered,
// else one "Address" caption), telephones and fax, and the first registration number under the company's
// caption (showReg1: hidden without one).
struct TShipToRows {
    DBTextEdit *shipTo = nullptr, *contact = nullptr, *address1 = nullptr, *address2 = nullptr,
               *address3 = nullptr, *tel1 = nullptr, *tel2 = nullptr, *fax = nullptr, *reg1 = nullptr;
    QPushButton *select = nullptr;
    QLabel *lblReg1 = nullptr;
    void showReg1() const;
};
TShipToRows addShipToRows(QWidget *box, QFormLayout *rows, DataSource *narration, bool numberedAddress);
// A box that shows a party's name keeps room for about fifteen characters of it, however the header is
// folded.
void keepNameReadable(QWidget *box);
// A row of two telephone fields (under the row's own caption): the first, the second's caption, the second.
QHBoxLayout *phoneRow(QWidget *box, QWidget *first, const QString &secondCaption, QWidget *second);

// The location of a screen's new lines: the one the user last took on it (the "Loc#" setting of the
// section), else the settings' location, else the first of the list; 0 when there is none.
qint32 lastLocation(const QString &section);
void keepLocation(const QString &section, qint32 location);

}  // namespace ivui
