#pragma once
// The criteria controls the inventory report dialogs share: a button edit whose F4 opens its search, a
// lookup combo filled from a lookup list, the product-code range whose ellipsis opens the product search
// (the other edit of the pair follows an empty one), and the selection pages of the product and stock
// lists (code range, category, manufacturer, category and manufacturer, supplier, location) with their
// checks. Main thread only.

#include "reports/inventory/IvProductCodes.h"
#include "reports/inventory/IvStockReports.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class DBButtonEdit;
class DataSet;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QWidget;
class TI_BaseRptDlgForm;
class TI_LkpDataModule;

DBButtonEdit *IvButtonEdit(QWidget *parent, const QString &name);
QDateEdit *IvDateEdit(QWidget *parent, const QString &name);
QComboBox *IvCombo(QWidget *parent, const QString &name);
// The combo's items: textField of each row, keyField as its data; none chosen, or the first row.
void IvFillLookup(QComboBox *combo, DataSet &rows, const QString &keyField, const QString &textField,
                  bool noneChosen = true);
TI_LkpDataModule &IvLookups();
// QTYDECIMALS of the inventory settings (0 when there is no settings row).
int IvQtyDecimals();

// A pair of product-code edits (upper case): the ellipsis opens the product search over the codes in use;
// a code chosen or typed into one edit also fills the other when that is empty.
class TIvCodeRange : public QObject {
    Q_OBJECT
public:
    TIvCodeRange(TI_BaseRptDlgForm *form, DBButtonEdit *from, DBButtonEdit *to);
    DBButtonEdit *from, *to;
    QList<TIvProductCode> codes;  // the codes the search shows; read from the settings when empty

    void search(DBButtonEdit *edit, DBButtonEdit *other);
    static void follow(DBButtonEdit *edit, DBButtonEdit *other);

private:
    TI_BaseRptDlgForm *form_;
};

// The selection pages of the product and stock lists on a dialog: a radio group cxRgSelection that picks
// the page (tabs hidden), and per page its controls.
class TIvProductPages : public QObject {
    Q_OBJECT
public:
    // pages: the selections offered, in order; codeRadio names the All / Range group. With tabCaptions the
    // pages are chosen by their tabs, captioned so, and there is no radio group (cxRgSelection null).
    TIvProductPages(TI_BaseRptDlgForm *form, const QList<TIvSelection> &pages, const QString &codeRadio,
                    const QStringList &tabCaptions = {});

    QButtonGroup *cxRgSelection = nullptr, *cxrgProduct = nullptr;
    QComboBox *cxExtLkpCBpcodeF = nullptr, *cxExtLkpCBpcodeT = nullptr;
    DBButtonEdit *cxBtnEdtCat = nullptr, *cxBtnEdtCatMan = nullptr;
    QComboBox *cxLkpCbManuf = nullptr, *cxLkpCbManufCat = nullptr, *cxExtLkpCbVendor = nullptr,
              *cxlkpCBLocation = nullptr;
    QCheckBox *cxcbLoc = nullptr;  // "Select All Location"
    QVariant catKey;               // shared by both category pickers

    // Reopens and fills the product, manufacturer, supplier and location lookups.
    void FillLookups();
    TIvSelection Page() const;
    TIvProductSelection Selection() const;
    // Stops a Print whose page misses its criterion; bothProducts is the code page's message.
    void Check(const QString &bothProducts) const;
    // "MANUFACTURER : name" on the manufacturer pages, "" elsewhere; "VENDOR : name" on the vendor page.
    QString ManufacturerCaption() const;
    QString VendorCaption() const;
    void cxrgProductClick();

private:
    TI_BaseRptDlgForm *form_;
    QList<TIvSelection> pages_;
};

// The pages of the stock valuations (stock value, ageing, forecast): "Code wise" with All / Range and the
// product-code range, "Category wise" with the category picker, "Manufacturer wise" with All / Selected
// and the manufacturer lookup; a radio group cxRgSelection picks the page (tabs hidden).
class TIvValuePages : public QObject {
    Q_OBJECT
public:
    TIvValuePages(TI_BaseRptDlgForm *form, QWidget *above, QBoxLayout *aboveLayout);

    QButtonGroup *cxRgSelection = nullptr, *cxRgCode = nullptr, *cxRgMan = nullptr;
    DBButtonEdit *cxFromCode = nullptr, *cxToCode = nullptr, *cxBtnEdtCat = nullptr;
    QComboBox *cxLkpCbManuf = nullptr;
    TIvCodeRange *range = nullptr;
    QVariant catKey;

    void FillLookups();
    int Page() const;
    // The range when "Range" is chosen (an empty To is From), else empty texts.
    QString FromCode() const;
    QString ToCode() const;
    // The chosen manufacturer when "Selected", else unassigned.
    QVariant ManufKey() const;

private:
    TI_BaseRptDlgForm *form_;
};
