#pragma once
// TI_LkpDataModule (global I_LkpDataModule): the read-only lists of the inventory screens and rules
// (products with their locations, prices and units, units, locations, categories, parties, payment
// kinds, document numbers) and the sources of the download dialogs that copy one document into another,
// each line with its open quantity in the line's own unit. Every list is a chain on SQLConnAcctData that
// is never written back; a list is opened by its first user and refreshed by ReopenDataSet. Created right
// after TI_DataModule, whose lookup fields it serves. Main thread only.

#include "shell/core/DataChain.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class TI_LkpDataModule : public QObject {
    Q_OBJECT
public:
    explicit TI_LkpDataModule(QObject *parent = nullptr);
    ~TI_LkpDataModule() override;

    // The units of one unit family (parameter LUNITKEY), as the line grids list them.
    static QString UnitFamilyQuery();
    // The units of one family, or every unit for the family 0 (parameter LUNITKEY).
    static QString UnitFamilyOrAllQuery();

    // ---- lists of the rules and screens
    DataChain ProdTransL, ProdLocTransL, ProdPriceTransL, ProdUnitTransL;
    DataChain UnitL, PrintUnitL, LUnitL, LocL, BinL, ManufL, LabRateL, ChargesL, ChargesL1, PriceTypeL,
        CategoryL;
    DataChain ProductL, AsmComp, ProductList, ProdLocL, InvSettingsL;
    DataChain PartyL, ProdVendors, ProdCustL, PayTypeL, PaymentMethodL, PosButtonsL, UserLkp;
    DataChain SInvL, SInvL1, PchL, PchConsL, InvAcMasL, LookupIV;
    DataSet &cdsProdTransL = ProdTransL.cds, &cdsProdLocTransL = ProdLocTransL.cds,
            &cdsProdPriceTransL = ProdPriceTransL.cds, &cdsProdUnitTransL = ProdUnitTransL.cds;
    DataSet &cdsUnitL = UnitL.cds, &cdsPrintUnitL = PrintUnitL.cds, &cdsLUnitL = LUnitL.cds,
            &cdsLocL = LocL.cds, &cdsBinL = BinL.cds, &cdsManufL = ManufL.cds, &cdsLabRateL = LabRateL.cds,
            &cdsChargesL = ChargesL.cds, &cdsChargesL1 = ChargesL1.cds, &cdsPriceTypeL = PriceTypeL.cds,
            &cdsCategoryL = CategoryL.cds;
    DataSet &cdsProductL = ProductL.cds, &cdsAsmComp = AsmComp.cds, &cdsProductList = ProductList.cds,
            &cdsProdLocL = ProdLocL.cds, &cdsInvSettingsL = InvSettingsL.cds;
    DataSet &cdsPartyL = PartyL.cds, &cdsProdVendors = ProdVendors.cds, &cdsProdCustL = ProdCustL.cds,
            &cdsPayTypeL = PayTypeL.cds, &cdsPaymentMethodL = PaymentMethodL.cds,
            &cdsPosButtonsL = PosButtonsL.cds, &cdsUserLkp = UserLkp.cds;
    // The journals' number lists are the journal frame's own statement (TIvJournalData::OpenNumbers).
    DataSet &cdsSInvL = SInvL.cds, &cdsSInvL1 = SInvL1.cds, &cdsPchL = PchL.cds, &cdsPchConsL = PchConsL.cds,
            &cdsInvAcMasL = InvAcMasL.cds, &cdsLookupIV = LookupIV.cds;

    // ---- download sources: the chosen document (master) and its lines with their open quantity
    DataChain POForPCHMas, POForPCHDet, GRVforPCHMas, GRVforPCHDet, PchForPRMas, PchForPRDet;
    DataChain DOForINVMas, DOForINVDet, DOForINVAcc, INVForSRMas, INVForSRDet, InvForInvMas, InvForInvDet;
    DataChain QUOForDOMas, QUOForDODet, QuoCharges;
    DataSet &cdsPOForPCHMas = POForPCHMas.cds, &cdsPOForPCHDet = POForPCHDet.cds,
            &cdsGRVforPCHMas = GRVforPCHMas.cds, &cdsGRVforPCHDet = GRVforPCHDet.cds,
            &cdsPchForPRMas = PchForPRMas.cds, &cdsPchForPRDet = PchForPRDet.cds;
    DataSet &cdsDOForINVMas = DOForINVMas.cds, &cdsDOForINVDet = DOForINVDet.cds,
            &cdsDOForINVAcc = DOForINVAcc.cds, &cdsINVForSRMas = INVForSRMas.cds,
            &cdsINVForSRDet = INVForSRDet.cds, &cdsInvForInvMas = InvForInvMas.cds,
            &cdsInvForInvDet = InvForInvDet.cds;
    DataSet &cdsQUOForDOMas = QUOForDOMas.cds, &cdsQUOForDODet = QUOForDODet.cds,
            &cdsQuoCharges = QuoCharges.cds;

    // True when some category has the key as its parent.
    bool SubCategoryExists(qint32 CatKey);
    // The keys of every category below CatKey at any depth, ascending and joined by ","; CatKey itself
    // when it has none. Made of the integers read, so a report may put it in an IN list as it stands.
    QString SubCategorys(qint32 CatKey);
    QString GetProdCode(qint32 ProdKey);
    // After a tick of a download line: the quotation's INVOICED and SALESORDER follow its lines'.
    void cdsQUOForDODetAfterPost(DataSet &);
    // Opens the source lists of the active financial year (those whose query takes one).
    void SetFinYear(qint32 finYrCode);

    // ---- the sources of the download dialogs, each with its lines (and charges), positioned on the last
    // header. Only what is still open is read: a line with something left of it in base units (issued,
    // delivered back, invoiced, received, purchased or returned by active documents taken off), a header
    // with such a line (a delivery order also with charges only). The caller's conditions are parameters.
    // Quotations (30) or sales orders (31) of years up to finYrCode, of the account when one is given;
    // pendingOnly: neither the header nor the line marked as taken (INVOICED / SALESORDER "Y").
    void OpenQuoteSource(qint32 sourceCode, qint32 finYrCode, const QString &account, bool pendingOnly);
    // Active delivery orders; with an account only its own, and with a key > 0 as well only that one.
    void OpenDOSource(const QString &account, qint32 doKey);
    // Invoices and cash memos of years up to finYrCode with something left to return (forReturn), or any
    // for a copy into another invoice with all their lines; invKey > 0: that invoice only.
    void OpenInvoiceSource(bool forReturn, qint32 finYrCode, qint32 invKey);
    // Purchase orders not transferred; goods received vouchers (with a key > 0 and an account, that one
    // only); purchases with something left to return (pchKey > 0: that one only).
    void OpenPOSource(qint32 finYrCode, const QString &account);
    void OpenGRVSource(qint32 finYrCode, const QString &account, qint32 grvKey);
    void OpenPurchaseSource(qint32 finYrCode, qint32 pchKey);
    // Closes a source's header list and the lists that follow it.
    void CloseSource(DataChain &master);

private:
    void InitLists();
    void InitDownloads();
    void condition(DataChain &chain, const QStringList &conditions);
    void openSource(DataChain &master, std::initializer_list<DataChain *> details);
    QHash<const DataChain *, QString> baseSql_;
};

extern TI_LkpDataModule *I_LkpDataModule;
