/*
 * Builds the controls that inventory report dialogs use to choose what a report covers, and turns
 * the user's choice into values for the report. Small factory functions make named edits and
 * combos, and the shared lookup module supplies the rows that fill them. One page set is assembled
 * from a list of selection kinds, the other has three fixed pages; both take the place of the base
 * dialog's first tab. A dialog constructs a page set, calls its FillLookups to load the lists, and
 * then reads the choice back through the getters, which look at the page currently selected. The
 * code range helper links a From and a To edit with a product search, so that one entry can fill
 * both ends.
 */
#include "reports/inventory/ui/I_RptCriteriaControls.h"

#include "accounts/core/ui/SearchEx.h"
#include "inventory/core/I_InvLkpDataModule.h"
#include "platform/ui/DataControls.h"
#include "reports/inventory/ui/I_BaseRptDlg.h"
#include "shell/core/DataHelpers.h"
#include "shell/core/Errors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

DBButtonEdit *IvButtonEdit(QWidget *parent, const QString &name) {
    auto *e = new DBButtonEdit(parent);
    e->setObjectName(name);
    // F4 opens the edit's search from the keyboard.
    auto *key = new QShortcut(QKeySequence(Qt::Key_F4), e, nullptr, nullptr, Qt::WidgetShortcut);
    // Signal joined to signal: the key raises buttonClicked itself, so whatever a dialog connects
    // to the button also answers F4. The shortcut has widget scope and fires only while this edit
    // has the focus, so several such edits on one dialog don't compete for the key.
    QObject::connect(key, &QShortcut::activated, e, &DBButtonEdit::buttonClicked);
    return e;
}

QDateEdit *IvDateEdit(QWidget *parent, const QString &name) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

QComboBox *IvCombo(QWidget *parent, const QString &name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    return c;
}

// Replaces the combo's items with one per row, the text shown and the key kept as item data, which
// is what currentData() returns later. It walks the dataset's own cursor and leaves it at the end,
// so a caller that needs its row position must restore it.
void IvFillLookup(QComboBox *combo, DataSet &rows, const QString &keyField, const QString &textField,
                  bool noneChosen) {
    combo->clear();
    for (rows.First(); !rows.Eof(); rows.Next())
        combo->addItem(rows.FieldByName(textField).AsString(), rows.FieldByName(keyField).Value());
    // Qt makes the first item added to an empty combo current, so without this reset the first row
    // would look like the user's choice.
    if (noneChosen)
        combo->setCurrentIndex(-1);
}

// The one way into the lookup module in this code: a missing module raises an error with a
// readable message instead of a null dereference.
TI_LkpDataModule &IvLookups() {
    if (!I_LkpDataModule)
        throw MolvoError(QStringLiteral("The inventory lookup data module has not been created."));
    return *I_LkpDataModule;
}

// Opens the settings only if they are closed, so repeated calls don't requery. A missing
// QTYDECIMALS field or an empty settings table gives 0 decimals.
int IvQtyDecimals() {
    DataSet &s = IvLookups().cdsInvSettingsL;
    if (!s.Active())
        ReopenDataSet(s);
    const Field *f = s.FindField(QStringLiteral("QTYDECIMALS"));
    return f && !s.IsEmpty() ? f->AsInteger() : 0;
}

// ---------------------------------------------------------------- code range

TIvCodeRange::TIvCodeRange(TI_BaseRptDlgForm *form, DBButtonEdit *from, DBButtonEdit *to)
    : QObject(form), from(from), to(to), form_(form) {
    // Codes are upper-cased as they are typed. textEdited fires for user edits and not for
    // setText, so the handler doesn't trigger itself. setText moves the cursor to the end, hence
    // the restore: typing b between A and C gives "AbC" with the cursor at 2, and it stays at 2
    // after the text becomes "ABC".
    for (DBButtonEdit *e : {from, to}) {
        connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            const int pos = e->cursorPosition();
            e->setText(t.toUpper());
            e->setCursorPosition(pos);
        });
    }
    // The members are named through this-> because the constructor's parameters have the same
    // names and the lambda doesn't capture them. Each button passes its own edit first and the
    // opposite one second, which is the order search relies on.
    connect(from, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { search(this->from, this->to); }); });
    connect(to, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { search(this->to, this->from); }); });
    // editingFinished comes when the user presses Return or leaves the edit, so the other end is
    // filled once the code is complete and not after its first letter.
    connect(from, &QLineEdit::editingFinished, this, [this] { follow(this->from, this->to); });
    connect(to, &QLineEdit::editingFinished, this, [this] { follow(this->to, this->from); });
}

// Runs the product search for one end of the range. The list of product codes in use is loaded on
// the first search unless the owner has already set it, and is kept for later searches. A search
// that returns false leaves both edits as they were; a found code goes into this edit, and into
// the other one only if that is empty.
void TIvCodeRange::search(DBButtonEdit *edit, DBButtonEdit *other) {
    if (!TSearchExForm::AcctConnection)
        throw MolvoError(QStringLiteral("The search has no connection."));
    if (codes.isEmpty()) {
        ReopenDataSet(IvLookups().cdsInvSettingsL);
        codes = IvProductCodesInUse(IvLookups().cdsInvSettingsL);
    }
    // The first code in use decides the column the search returns. value(0) gives a default entry
    // when the list is empty, so this line doesn't fail on an empty list, and PRODCODE1 is handed
    // over as the fallback name.
    const QString keyField = IvCaptionColumnName(codes.value(0).caption, QStringLiteral("PRODCODE1"));
    QVariant code, desc, unused3, unused4;
    if (!TSearchExForm::GetCodeFromQuery(IvProductCodeSearchSql(codes), keyField,
                                         QStringLiteral("Description"), QString(), QString(),
                                         *TSearchExForm::AcctConnection, code, desc, unused3, unused4,
                                         keyField, QStringLiteral("ProductTrans"), QStringLiteral("1"), true))
        return;
    edit->setText(code.toString());
    if (other->text().isEmpty())
        other->setText(code.toString());
}

// Copies a typed code to the opposite end while that is empty, so a single entry makes a range of
// one product: From "A100" with an empty To sets To to "A100". An end that already has text is
// never overwritten.
void TIvCodeRange::follow(DBButtonEdit *edit, DBButtonEdit *other) {
    if (!edit->text().isEmpty() && other->text().isEmpty())
        other->setText(edit->text());
}

// ---------------------------------------------------------------- selection pages

namespace {

const char *pageCaption(TIvSelection s) {
    switch (s) {
        case TIvSelection::Code:
            return "Code wise";
        case TIvSelection::Category:
            return "Category wise";
        case TIvSelection::Manufacturer:
            return "Manufacturer wise";
        case TIvSelection::CategoryManufacturer:
            // The doubled ampersand shows as one "&" on the button; a single one would be taken as
            // the mark for a keyboard mnemonic.
            return "Category && Manufacturer wise";
        case TIvSelection::Vendor:
            return "Vendor wise";
        case TIvSelection::Location:
            return "Location wise";
    }
    return "";
}

// The buddy link makes the mnemonic in the label's text work: Alt with the letter after "&" moves
// the focus to the control beside it.
QLabel *label(QWidget *parent, const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// True when the combo exists, has a current item and that item's text isn't empty. A blank row
// from the lookup therefore counts as no choice, and a null pointer is accepted.
bool chosen(const QComboBox *c) {
    return c && c->currentIndex() >= 0 && !c->currentText().isEmpty();
}

}  // namespace

TIvProductPages::TIvProductPages(TI_BaseRptDlgForm *form, const QList<TIvSelection> &pages,
                                 const QString &codeRadio, const QStringList &tabCaptions)
    : QObject(form), form_(form), pages_(pages) {
    // Without tab captions the pages are chosen by a radio group placed above the tabs. With
    // captions no group is made, cxRgSelection stays null and the tabs themselves are the choice;
    // Page() and the binding at the end depend on that difference.
    if (tabCaptions.isEmpty()) {
        auto *top = new QWidget(form);
        auto *topLayout = new QVBoxLayout(top);
        topLayout->setContentsMargins(0, 0, 0, 0);
        QStringList items;
        for (TIvSelection s : pages) items << QString::fromLatin1(pageCaption(s));
        cxRgSelection = TI_BaseRptDlgForm::RadioGroup(top, topLayout, QStringLiteral("cxRgSelection"), items,
                                                      Qt::Vertical);
        // The cast is unchecked, so the form's top-level layout must be a box layout. Position 0
        // puts the radio group above everything else in the dialog.
        static_cast<QBoxLayout *>(form->layout())->insertWidget(0, top);
    }
    // The base dialog's first tab has to go before any page is added, because Page() uses a radio
    // id or tab index directly as a position in pages_. removeTab takes the page out without
    // deleting the widget, so cxtbsGen remains a valid pointer.
    form->cxtbsGen->hide();
    form->cxpgRpts->removeTab(0);

    for (TIvSelection s : pages) {
        QGridLayout *g = nullptr;
        switch (s) {
            case TIvSelection::Code: {
                QWidget *p = form->AddPage(QStringLiteral("cxtbsCode"), QStringLiteral("Code"), &g);
                auto *box = new QVBoxLayout;
                cxrgProduct = TI_BaseRptDlgForm::RadioGroup(
                    p, box, codeRadio, {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
                g->addLayout(box, 0, 0, 1, 2);
                cxExtLkpCBpcodeF = IvCombo(p, QStringLiteral("cxExtLkpCBpcodeF"));
                cxExtLkpCBpcodeT = IvCombo(p, QStringLiteral("cxExtLkpCBpcodeT"));
                g->addWidget(label(p, QStringLiteral("&From"), cxExtLkpCBpcodeF), 1, 0);
                g->addWidget(cxExtLkpCBpcodeF, 1, 1);
                g->addWidget(label(p, QStringLiteral("&To"), cxExtLkpCBpcodeT), 2, 0);
                g->addWidget(cxExtLkpCBpcodeT, 2, 1);
                // Switching the choice toggles two buttons, one off and one on; reacting to the
                // one going on runs the handler once per change.
                connect(cxrgProduct, &QButtonGroup::idToggled, this, [this](int, bool on) {
                    if (on)
                        cxrgProductClick();
                });
                // Connecting doesn't fire the signal, so the handler is called once by hand to
                // give the two combos their starting state. Both must already exist here.
                cxrgProductClick();
                break;
            }
            case TIvSelection::Category: {
                QWidget *p = form->AddPage(QStringLiteral("cxtsCategory"), QStringLiteral("Category"), &g);
                cxBtnEdtCat = IvButtonEdit(p, QStringLiteral("cxBtnEdtCat"));
                // Typing is blocked so that the category text comes from the picker, which is
                // handed catKey along with the edit. Check() tests the text while Selection()
                // passes on the key, so the two have to change together.
                cxBtnEdtCat->setReadOnly(true);
                g->addWidget(label(p, QStringLiteral("Categor&y"), cxBtnEdtCat), 0, 0);
                g->addWidget(cxBtnEdtCat, 0, 1);
                connect(cxBtnEdtCat, &DBButtonEdit::buttonClicked, this,
                        [this] { RunHandler([this] { form_->PickCategory(cxBtnEdtCat, catKey); }); });
                break;
            }
            case TIvSelection::Manufacturer: {
                QWidget *p =
                    form->AddPage(QStringLiteral("cxTsManufacturer"), QStringLiteral("Manufacturer"), &g);
                cxLkpCbManuf = IvCombo(p, QStringLiteral("cxLkpCbManuf"));
                g->addWidget(label(p, QStringLiteral("&Manufacturer"), cxLkpCbManuf), 0, 0);
                g->addWidget(cxLkpCbManuf, 0, 1);
                break;
            }
            case TIvSelection::CategoryManufacturer: {
                QWidget *p = form->AddPage(QStringLiteral("cxTsCatMauf"),
                                           QStringLiteral("Category && Manufacturer"), &g);
                cxBtnEdtCatMan = IvButtonEdit(p, QStringLiteral("cxBtnEdtCatMan"));
                cxBtnEdtCatMan->setReadOnly(true);
                cxLkpCbManufCat = IvCombo(p, QStringLiteral("cxLkpCbManufCat"));
                g->addWidget(label(p, QStringLiteral("Categor&y"), cxBtnEdtCatMan), 0, 0);
                g->addWidget(cxBtnEdtCatMan, 0, 1);
                g->addWidget(label(p, QStringLiteral("&Manufacturer"), cxLkpCbManufCat), 1, 0);
                g->addWidget(cxLkpCbManufCat, 1, 1);
                connect(cxBtnEdtCatMan, &DBButtonEdit::buttonClicked, this,
                        [this] { RunHandler([this] { form_->PickCategory(cxBtnEdtCatMan, catKey); }); });
                break;
            }
            case TIvSelection::Vendor: {
                QWidget *p = form->AddPage(QStringLiteral("cxTsVendor"), QStringLiteral("Vendor"), &g);
                cxExtLkpCbVendor = IvCombo(p, QStringLiteral("cxExtLkpCbVendor"));
                g->addWidget(label(p, QStringLiteral("&Vendor"), cxExtLkpCbVendor), 0, 0);
                g->addWidget(cxExtLkpCbVendor, 0, 1);
                break;
            }
            case TIvSelection::Location: {
                QWidget *p = form->AddPage(QStringLiteral("Location"), QStringLiteral("Location"), &g);
                cxlkpCBLocation = IvCombo(p, QStringLiteral("cxlkpCBLocation"));
                cxcbLoc = new QCheckBox(QStringLiteral("Select &All Location"), p);
                cxcbLoc->setObjectName(QStringLiteral("cxcbLoc"));
                g->addWidget(label(p, QStringLiteral("&Location"), cxlkpCBLocation), 0, 0);
                g->addWidget(cxlkpCBLocation, 0, 1);
                g->addWidget(cxcbLoc, 1, 1);
                break;
            }
        }
        // The row after the last used one takes the spare height, which keeps the controls
        // together at the top of the page.
        if (g)
            g->setRowStretch(g->rowCount(), 1);
        const int index = form->cxpgRpts->count() - 1;
        // Captions are matched to pages by position and may be fewer than the pages: with two
        // captions and three pages, index 2 is not below 2 and the third tab keeps its default
        // text.
        if (index < tabCaptions.size())
            form->cxpgRpts->setTabText(index, tabCaptions.at(index));
    }
    // Bound after the loop, when the pages that the radio buttons stand for have been added.
    if (cxRgSelection)
        form->BindPageSelection(cxRgSelection);
}

// Id 1 is "Range", the second radio item. Going back to "All" also clears both combos, so an old
// range doesn't reappear when "Range" is chosen again.
void TIvProductPages::cxrgProductClick() {
    const bool range = cxrgProduct->checkedId() == 1;
    for (QComboBox *c : {cxExtLkpCBpcodeF, cxExtLkpCBpcodeT}) {
        c->setEnabled(range);
        if (!range)
            c->setCurrentIndex(-1);
    }
}

// Loads the lists for the pages this dialog was built with; a null control means its page wasn't
// requested, and its query is then skipped. Filling a combo clears it first, so calling this again
// replaces the lists and loses the choices made in them.
void TIvProductPages::FillLookups() {
    TI_LkpDataModule &lk = IvLookups();
    if (cxExtLkpCBpcodeF) {
        ReopenDataSet(lk.cdsProductL);
        IvFillLookup(cxExtLkpCBpcodeF, lk.cdsProductL, QStringLiteral("PRODKEY"),
                     QStringLiteral("PRODCODE1"));
        // The same open dataset serves the second combo, since IvFillLookup goes back to the first
        // row before it reads.
        IvFillLookup(cxExtLkpCBpcodeT, lk.cdsProductL, QStringLiteral("PRODKEY"),
                     QStringLiteral("PRODCODE1"));
    }
    if (cxLkpCbManuf || cxLkpCbManufCat) {
        ReopenDataSet(lk.cdsManufL);
        for (QComboBox *c : {cxLkpCbManuf, cxLkpCbManufCat})
            if (c)
                IvFillLookup(c, lk.cdsManufL, QStringLiteral("MANUFKEY"), QStringLiteral("MANUFDESC"));
    }
    if (cxExtLkpCbVendor) {
        // The party filter must be applied before the fill, which copies whatever rows the dataset
        // presents at that moment.
        form_->FilterPartyLookup(QLatin1Char('P'));
        IvFillLookup(cxExtLkpCbVendor, lk.cdsPartyL, QStringLiteral("AC_CODE"), QStringLiteral("AC_NAME"));
    }
    if (cxlkpCBLocation) {
        ReopenDataSet(lk.cdsLocL);
        IvFillLookup(cxlkpCBLocation, lk.cdsLocL, QStringLiteral("LOCKEY"), QStringLiteral("LOCDESC"));
    }
}

// Maps the checked radio button, or the current tab when there is no group, to a selection kind.
// Qt reports -1 when nothing is chosen, and that is raised to 0: with pages {Category, Vendor}, id
// 1 gives Vendor and -1 gives Category. A position past the end of the list falls back to Code.
TIvSelection TIvProductPages::Page() const {
    const int index = cxRgSelection ? cxRgSelection->checkedId() : form_->cxpgRpts->currentIndex();
    return pages_.value(std::max(0, index), TIvSelection::Code);
}

// Fills in the fields of the current page alone; the others keep their defaults, so leftovers on a
// page the user has moved away from don't reach the report. Nothing is validated here: a combo
// without a current item yields an invalid key, which is what Check() is there to catch.
TIvProductSelection TIvProductPages::Selection() const {
    TIvProductSelection s;
    s.page = Page();
    switch (s.page) {
        case TIvSelection::Code:
            if (cxrgProduct->checkedId() == 1) {
                // The range is passed as the product codes shown, not as the PRODKEY values held
                // in the item data. Under "All" both ends keep their defaults.
                s.fromCode = cxExtLkpCBpcodeF->currentText();
                s.toCode = cxExtLkpCBpcodeT->currentText();
            }
            break;
        case TIvSelection::Category:
            s.catKey = catKey;
            break;
        case TIvSelection::Manufacturer:
            s.manufKey = cxLkpCbManuf->currentData();
            break;
        case TIvSelection::CategoryManufacturer:
            s.catKey = catKey;
            s.manufKey = cxLkpCbManufCat->currentData();
            break;
        case TIvSelection::Vendor:
            s.vendor = cxExtLkpCbVendor->currentData().toString();
            break;
        case TIvSelection::Location:
            // With the all-locations box ticked the key stays unset, even if a location is still
            // selected in the combo.
            if (!(cxcbLoc && cxcbLoc->isChecked()))
                s.locKey = cxlkpCBLocation->currentData();
            break;
    }
    return s;
}

// Tests the current page's inputs and hands each result to Require with the message for the user.
// The caller supplies the text for an incomplete product range; the other messages are fixed. It
// should run before Selection() is used, and must cover the same pages.
void TIvProductPages::Check(const QString &bothProducts) const {
    const QString category = QStringLiteral("Select any Category to continue");
    const QString manufacturer = QStringLiteral("Select any Manufacturer to continue");
    switch (Page()) {
        case TIvSelection::Code:
            // "All" needs no input, so the two codes are required only for a range, and then both
            // of them.
            if (cxrgProduct->checkedId() == 1)
                TI_BaseRptDlgForm::Require(chosen(cxExtLkpCBpcodeF) && chosen(cxExtLkpCBpcodeT),
                                           bothProducts);
            break;
        case TIvSelection::Category:
            TI_BaseRptDlgForm::Require(!cxBtnEdtCat->text().isEmpty(), category);
            break;
        case TIvSelection::Manufacturer:
            TI_BaseRptDlgForm::Require(chosen(cxLkpCbManuf), manufacturer);
            break;
        case TIvSelection::CategoryManufacturer:
            TI_BaseRptDlgForm::Require(!cxBtnEdtCatMan->text().isEmpty(), category);
            TI_BaseRptDlgForm::Require(chosen(cxLkpCbManufCat), manufacturer);
            break;
        case TIvSelection::Vendor:
            TI_BaseRptDlgForm::Require(chosen(cxExtLkpCbVendor),
                                       QStringLiteral("Select any Vendor to continue"));
            break;
        case TIvSelection::Location:
            TI_BaseRptDlgForm::Require(chosen(cxlkpCBLocation) || (cxcbLoc && cxcbLoc->isChecked()),
                                       QStringLiteral("Select any Location to continue"));
            break;
    }
}

// Gives the manufacturer line for the two page kinds that have one, each read from its own combo,
// and an empty string for the rest. The page is tested first because the combo of a page that
// wasn't built doesn't exist.
QString TIvProductPages::ManufacturerCaption() const {
    if (Page() == TIvSelection::Manufacturer)
        return QStringLiteral("MANUFACTURER : ") + cxLkpCbManuf->currentText();
    if (Page() == TIvSelection::CategoryManufacturer)
        return QStringLiteral("MANUFACTURER : ") + cxLkpCbManufCat->currentText();
    return QString();
}

QString TIvProductPages::VendorCaption() const {
    return Page() == TIvSelection::Vendor ? QStringLiteral("VENDOR : ") + cxExtLkpCbVendor->currentText()
                                          : QString();
}

// ---------------------------------------------------------------- valuation pages

TIvValuePages::TIvValuePages(TI_BaseRptDlgForm *form, QWidget *above, QBoxLayout *aboveLayout)
    : QObject(form), form_(form) {
    // The order of these three items is the order in which the pages are added below, and Page()
    // returns the same numbers: 0 code, 1 category, 2 manufacturer. Change them together.
    cxRgSelection = TI_BaseRptDlgForm::RadioGroup(
        above, aboveLayout, QStringLiteral("cxRgSelection"),
        {QStringLiteral("Code wise"), QStringLiteral("Category wise"), QStringLiteral("Manufacturer wise")},
        Qt::Horizontal);
    form->cxtbsGen->hide();
    form->cxpgRpts->removeTab(0);
    QGridLayout *g = nullptr;
    QWidget *page = form->AddPage(QStringLiteral("tsCode"), QStringLiteral("Code"), &g);
    auto *codeBox = new QVBoxLayout;
    cxRgCode =
        TI_BaseRptDlgForm::RadioGroup(page, codeBox, QStringLiteral("cxRgCode"),
                                      {QStringLiteral("All"), QStringLiteral("Range")}, Qt::Horizontal);
    g->addLayout(codeBox, 0, 0, 1, 4);
    cxFromCode = IvButtonEdit(page, QStringLiteral("cxFromCode"));
    cxToCode = IvButtonEdit(page, QStringLiteral("cxToCode"));
    g->addWidget(label(page, QStringLiteral("&From"), cxFromCode), 1, 0);
    g->addWidget(cxFromCode, 1, 1);
    g->addWidget(label(page, QStringLiteral("&To"), cxToCode), 1, 2);
    g->addWidget(cxToCode, 1, 3);
    // The range helper adds upper-casing, the search and the filling of the opposite end to the
    // two edits, so both must exist before it is made. The form owns it as its parent.
    range = new TIvCodeRange(form, cxFromCode, cxToCode);
    page = form->AddPage(QStringLiteral("tsCategory"), QStringLiteral("Category"), &g);
    cxBtnEdtCat = IvButtonEdit(page, QStringLiteral("cxBtnEdtCat"));
    cxBtnEdtCat->setReadOnly(true);
    g->addWidget(label(page, QStringLiteral("Categor&y"), cxBtnEdtCat), 0, 0);
    g->addWidget(cxBtnEdtCat, 0, 1);
    page = form->AddPage(QStringLiteral("tsManufacturer"), QStringLiteral("Manufacturer"), &g);
    auto *manBox = new QVBoxLayout;
    cxRgMan =
        TI_BaseRptDlgForm::RadioGroup(page, manBox, QStringLiteral("cxRgMan"),
                                      {QStringLiteral("All"), QStringLiteral("Selected")}, Qt::Horizontal);
    g->addLayout(manBox, 0, 0, 1, 2);
    cxLkpCbManuf = IvCombo(page, QStringLiteral("cxLkpCbManuf"));
    g->addWidget(label(page, QStringLiteral("&Manufaturer"), cxLkpCbManuf), 1, 0);
    g->addWidget(cxLkpCbManuf, 1, 1);
    // Reads the group's state instead of the signal's arguments, so the same lambda serves for the
    // first call and for both toggles that a switch causes.
    auto enableRange = [this] {
        const bool on = cxRgCode->checkedId() == 1;
        cxFromCode->setEnabled(on);
        cxToCode->setEnabled(on);
    };
    enableRange();
    // Matches the "All" choice: the combo becomes usable once "Selected" is checked.
    cxLkpCbManuf->setEnabled(false);
    connect(cxRgCode, &QButtonGroup::idToggled, this, enableRange);
    connect(cxRgMan, &QButtonGroup::idToggled, this,
            [this] { cxLkpCbManuf->setEnabled(cxRgMan->checkedId() == 1); });
    connect(cxBtnEdtCat, &DBButtonEdit::buttonClicked, this,
            [this] { RunHandler([this] { form_->PickCategory(cxBtnEdtCat, catKey); }); });
    form->BindPageSelection(cxRgSelection);
}

// Reloads the manufacturers and the product codes in use. Setting the range's codes here replaces
// the list it may have kept from an earlier search, so the next search follows the current
// settings.
void TIvValuePages::FillLookups() {
    TI_LkpDataModule &lk = IvLookups();
    ReopenDataSet(lk.cdsManufL);
    IvFillLookup(cxLkpCbManuf, lk.cdsManufL, QStringLiteral("MANUFKEY"), QStringLiteral("MANUFDESC"));
    ReopenDataSet(lk.cdsInvSettingsL);
    range->codes = IvProductCodesInUse(lk.cdsInvSettingsL);
}

int TIvValuePages::Page() const {
    return std::max(0, cxRgSelection->checkedId());
}

// Empty under "All", even if the disabled edit still holds text from an earlier range.
QString TIvValuePages::FromCode() const {
    return cxRgCode->checkedId() == 1 ? cxFromCode->text().trimmed() : QString();
}

// An empty To falls back to From, so From "A100" with To blank asks for "A100" to "A100", a single
// product. The trim comes first, so a To made of spaces counts as blank too.
QString TIvValuePages::ToCode() const {
    if (cxRgCode->checkedId() != 1)
        return QString();
    const QString to = cxToCode->text().trimmed();
    return to.isEmpty() ? FromCode() : to;
}

// An invalid variant stands for no manufacturer filter under "All". "Selected" with no current
// item gives an invalid variant as well, so a caller that must tell the two apart has to look at
// cxRgMan.
QVariant TIvValuePages::ManufKey() const {
    return cxRgMan->checkedId() == 1 ? cxLkpCbManuf->currentData() : QVariant();
}
