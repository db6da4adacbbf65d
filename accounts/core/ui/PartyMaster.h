#pragma once
// TPartyMasterForm: customers and suppliers, the accounts of level-3 groups of type "R" and "P" with
// their PARTYMAS rows (contact, credit, trading data) and ACREMARKS rows (alternate address, remarks).
// The mode text decides the kind: "D" customers (TCustomerForm, accounts form 110), anything else
// suppliers (TSupplierForm, form 111). A save writes the account row, the party row, its remarks and the
// salesman link in one transaction, so a party never exists without its account or the other way round.
// Main thread only.

#include "accounts/core/ui/CodeListForm.h"
#include "platform/data/DataSet.h"
#include "shell/core/DataChain.h"

class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

class TPartyMasterForm : public TCodeListForm {
    Q_OBJECT
public:
    explicit TPartyMasterForm(QWidget *parent = nullptr);
    ~TPartyMasterForm() override;

    // "R" for customers, "P" for suppliers (from the mode text when shown).
    QString PartyType() const { return partyType_; }
    bool IsCustomer() const { return partyType_ == QLatin1String("R"); }
    DataSet &Parties() const;
    DataSet &Remarks() const;
    QString GroupCode() const;
    bool SelectGroup(const QString &l3Code);

    // ---- components
    QComboBox *cbGroup;
    QLabel *lblGroup;
    QToolButton *btnPrint, *btnSpreadsheet;
    QMenu *SpreadsheetMenu;
    QTabWidget *pcDetails;
    DBTextEdit *edtCode, *edtName, *edtTitle, *edtContact, *edtMobile, *edtRegNo1, *edtRegNo2;
    QLabel *lblRegNo1, *lblRegNo2, *lblCurrency, *lblSalesDisc, *lblPriceType, *lblCurrentBalance;
    QCheckBox *cbUpperCase;
    DBCheckBox *chkInactive;
    QPushButton *btnLookup, *btnLocationMap, *btnDocuments;
    DBRadioGroup *rgLocalOverseas;
    DBLookupCombo *lcbCurrency, *lcbTerms, *lcbPriceType, *lcbTags, *lcbArea, *lcbCountry;
    DBCalcEdit *edtCrPeriod, *edtCrLimit, *edtSalesDisc;
    DBMemo *memRemarks;
    QGroupBox *grpLogin;
    DBTextEdit *edtUserID, *edtPassword;
    DataSource dsRemarks;
    DataChain Groups, CountryL, PriceTypeL;  // the group chooser's, the country and the price-type lists
    DataSet &cdsGroups = Groups.cds;
    DataSet &cdsCountryL = CountryL.cds;
    DataSet &cdsPriceTypeL = PriceTypeL.cds;

    // ---- handlers
    void FormShow() override;
    void FormClose() override;
    void btnNewClick() override;
    void btnEditClick() override;
    void btnSaveClick() override;
    void btnUndoClick() override;
    void btnDeleteClick() override;
    void dsEntryStateChange() override;
    bool FormKeyPress(QKeyEvent *Key) override;
    void btnFindClick();
    void cbGroupChange();
    void OpenTables();
    void btnLookupClick();
    void btnLocationMapClick();
    void btnDocumentsClick();
    void btnPrintClick();
    void ExportClick();
    void ImportClick();
    void dsEntryDataChange();
    // The next code of the chosen group: numeric, or from the letter for an alphabetic group.
    QString GetAcMasterNextCode();
    QString GetAcMasterNextCodeAlpha(QChar letter);
    // Typing into the code (or, for an empty code, the name) of a new party; true when the key was used.
    bool edtCodeKeyPress(QChar key);
    bool edtNameKeyPress(QChar key);
    // The address the map shows: the address lines (a post-office box left out), city, state, country.
    static QString MapAddress(const QString &address1, const QString &address2, const QString &address3,
                              const QString &city, const QString &state, const QString &country);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Customers add the salesman link to the save.
    // A customer saved keeps exactly one link to its salesman.
    virtual bool LinksSalesman() const { return false; }
    virtual void AfterSave() {}

private:
    // The parts of the constructor, in the order it calls them: the party's own fields, the address and
    // other detail tabs, the bar's commands.
    void buildPartyFields();
    void buildDetailTabs();
    void buildCommands();
    void layoutPath(QString &path) const;
    QString alphaCodes() const;
    bool groupIsAdministrator(const QString &package) const;
    void showBalance();
    QString partyType_ = QStringLiteral("P");
    bool opened_ = false;
};

class TCustomerForm : public TPartyMasterForm {
    Q_OBJECT
public:
    explicit TCustomerForm(QWidget *parent = nullptr);
    DBLookupCombo *lcbSalesman;

protected:
    bool LinksSalesman() const override { return true; }
    void AfterSave() override;
};

class TSupplierForm : public TPartyMasterForm {
    Q_OBJECT
public:
    explicit TSupplierForm(QWidget *parent = nullptr);
};

// The party kind of the last shown party screen ("R" or "P").
extern QString LastPartyType;
