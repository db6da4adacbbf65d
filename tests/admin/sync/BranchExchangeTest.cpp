// Two company databases as branch BR1 and head office, one exchange folder between them: documents saved
// at the branch through the inventory data module arrive at head office with their numbers, amounts and
// stock; masters and purchase orders travel the other way; a file that arrives again changes nothing, and
// a damaged, foreign or misaddressed file is refused with a note while nothing of its document is written.
#include "tests/inventory/core/dm/IvModuleFixture.h"

#include "admin/maintenance/SyncData.h"
#include "inventory/core/InventoryServices.h"
#include "inventory/core/IvPurchaseDocs.h"
#include "inventory/core/IvSalesDocs.h"
#include "platform/data/DataSetFile.h"
#include "platform/data/Provider.h"
#include "platform/db/Database.h"
#include "shell/core/SessionState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace stock;

namespace {

// The code stands in both databases and in the file names: purchase 1 travels as
// pch_1BR1000001.cds, the digit of the dataset, then BR1, then the number filled up to six digits.
const QString Branch = QStringLiteral("BR1");

void run(DbConnection &c, const QString &sql, const QVariantHash &params = {}) {
    c.executeImmediate(sql, params);
}

// Each call reads in a new transaction, so it sees what a synchronisation has committed since the
// last one. No row gives an empty QVariant, which the callers turn into 0 or an empty string.
QVariant scalarOn(DbConnection &c, const QString &sql, const QVariantHash &params = {}) {
    DbTransaction tr(c);
    DbStatement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it) st.setParam(it.key(), it.value());
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

// The fixture's own database is the branch and is worked through the data module; head office is a
// second database, read and changed by plain SQL through ho. Saving a branch document writes its
// files into the folder, and RunSynchronise, given the path of the receiving database, takes them
// in. Product keys differ by 5000 between the sites while the codes agree, so a line that kept the
// branch's key would show at once.
class BranchExchangeTest : public IvModuleTest {
protected:
    void SetUp() override {
        IvModuleTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so it has to be looked for
        // here before its database is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(folder.isValid());
        {
            DbTransaction tr(db);
            addCompany(tr, QStringLiteral("BR"), QStringLiteral("Branch One"));
            tr.commit();
        }
        // The folder and the switches are set twice, in the COMPANY row here and in the session
        // variables below, and the two must agree.
        exec(QStringLiteral("UPDATE COMPANY SET SYNC_ENABLED = 'Y', SYNC_FOLDER = :F, BRANCH_ENABLED = 'Y', "
                            "BRANCH_CODE = :B"),
             {{QStringLiteral("F"), folder.path()}, {QStringLiteral("B"), Branch}});
        exec(QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, INV_REFNO) VALUES (:B, 'One', 0)"),
             {{QStringLiteral("B"), Branch}});
        accounts->SetAC_ActiveCompCode(QStringLiteral("BR"));
        BranchEnabled = true;
        SyncEnabled = true;
        SyncFolder = folder.path();
        // From here on, saving or cancelling a document also writes its exchange files; TearDown
        // takes the hooks out again.
        RegisterSyncExports();

        // Head office: the same chart, locations and settings, products under keys of its own.
        hoPath = testdb::freshCopy();
        ho.open(testdb::embedded(hoPath));
        DbTransaction tr(ho);
        addFinYear(tr, 1, 2026, 1);
        addAccount(tr, Customer, QStringLiteral("CUSTOMER ONE"), true);
        addAccount(tr, Supplier, QStringLiteral("SUPPLIER ONE"), true);
        addCompany(tr, QStringLiteral("HO"), QStringLiteral("Head Office"));
        tr.commit();
        // Comes after the commit, because run does not work inside tr.
        run(ho, QStringLiteral("UPDATE I_SETTINGS SET IV_AC_POSTING = 1, NSTOCK = 1"));
        run(ho,
            QStringLiteral("INSERT INTO I_LOCATION (LOCKEY, LOCCODE, LOCDESC, ISACTIVE) VALUES (102, 'T2', "
                           "'Two', 1)"));
        run(ho,
            QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME, INV_REFNO) VALUES (:B, 'One', 0)"),
            {{QStringLiteral("B"), Branch}});
    }

    void TearDown() override {
        // The hooks and the session variables are shared by the whole program. Left set, they
        // would have later tests exporting into a folder that no longer exists.
        InventoryServices.ExportInvFiles = nullptr;
        InventoryServices.ExportPchFiles = nullptr;
        InventoryServices.ExportPOFiles = nullptr;
        InventoryServices.ExportMasterFiles = nullptr;
        SyncEnabled = BranchEnabled = false;
        SyncFolder.clear();
        // The file can be removed only once the connection has let go of it. Both checks also
        // cover a SetUp that stopped before head office was opened.
        if (ho.isOpen())
            ho.close();
        if (!hoPath.isEmpty())
            QFile::remove(hoPath);
        IvModuleTest::TearDown();
    }

    // The same product at both sites: the branch's key from the fixture, head office's another.
    int bothSites(const QString &code) {
        // A branch key of 12 becomes 5012 at head office. Only the branch's key is returned;
        // hoStock and the tests add the 5000 themselves.
        const int key = addProduct(code);
        stocked(key);
        run(ho,
            QStringLiteral(
                "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, "
                "ASSEMBLED, NONSTOCK, LPKGCOST, LPKGSTOCK, IAC_CODE, PAC_CODE, SAC_CODE, "
                "COSTING_METHOD) VALUES (:K, :C, :C, 1, 1, 1, 0, 0, 0, 0, :I, :P, :S, 0)"),
            {{QStringLiteral("K"), key + 5000},
             {QStringLiteral("C"), code},
             {QStringLiteral("I"), Inventory},
             {QStringLiteral("P"), Cogs},
             {QStringLiteral("S"), Sales}});
        run(ho, QStringLiteral("INSERT INTO I_PRODLOC (PRODKEY, LOCKEY) VALUES (:P, 1)"),
            {{QStringLiteral("P"), key + 5000}});
        return key;
    }

    TIvSaveResult purchase(int prod, double qty, double price) {
        // The purchase goes through the data module as the screen would save it, so saving also
        // exports it. A refused save is reported here but does not stop the caller, who gets the
        // result either way.
        iv().PurchaseDocs().NewPurchaseSide(iv().PurchaseDocs().famPch, 2);
        f(iv().PurchaseDocs().cdsPchMas, "AC_CODE").SetAsString(Supplier);
        f(iv().PurchaseDocs().cdsPchMas, "INVNO").SetAsString(QStringLiteral("S-1"));
        // The branch code on the document is what puts BR1 into its file names and, later, into
        // head office's row.
        f(iv().PurchaseDocs().cdsPchMas, "BRANCH_CODE").SetAsString(Branch);
        line(iv().PurchaseDocs().cdsPchDet, prod, qty, price);
        const TIvSaveResult r = iv().PurchaseDocs().SavePurchase();
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r;
    }

    TIvSaveResult invoice(int prod, double qty, double price) {
        // One line and the branch code, saved like the purchase; the result carries the number and
        // the key that the tests look the invoice up by.
        newInvoice();
        f(iv().SalesDocs().cdsInvMas, "BRANCH_CODE").SetAsString(Branch);
        addInvLine(prod, qty, Pcs, price);
        const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r;
    }

    QStringList files() const {
        // Sorted by name, so a test can compare the whole list in one go.
        return QDir(folder.path()).entryList({QStringLiteral("*.cds")}, QDir::Files, QDir::Name);
    }

    // Every log line of one head-office synchronisation.
    QStringList syncHeadOffice() {
        QStringList entries;
        // The empty branch code makes this the head office's side of the exchange; the branch's
        // own run passes BR1 instead.
        RunSynchronise(hoPath, folder.path(), QString(), [&](const QString &e) { entries << e; });
        return entries;
    }

    double hoNum(const QString &sql, const QVariantHash &params = {}) {
        return scalarOn(ho, sql, params).toDouble();
    }
    double hoStock(int branchKey) {
        // Takes the branch's key, so one variable serves both this and stockOf.
        return hoNum(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODUCT WHERE PRODKEY = :K"),
                     {{QStringLiteral("K"), branchKey + 5000}});
    }
    // Sum of the ledger: the debits less the credits of every active voucher line of year 1.
    double hoLedger(const QString &acCode) {
        // Reads the balance kept in ACBALANCE, so it shows whether the import posted the document
        // and not merely whether the voucher lines arrived. An account without a row counts as 0.
        return hoNum(QStringLiteral("SELECT COALESCE(CUR_AMOUNT, 0) FROM ACBALANCE WHERE FIN_YR_CODE = 1 AND "
                                    "AC_CODE = :A"),
                     {{QStringLiteral("A"), acCode}});
    }

    QTemporaryDir folder;
    QString hoPath;
    DbConnection ho;
};

}  // namespace

TEST_F(BranchExchangeTest, BranchDocumentsArriveAtHeadOfficeWithTheirNumbersAmountsAndStock) {
    const int a = bothSites(QStringLiteral("A"));
    const TIvSaveResult p = purchase(a, 10, 4);
    const TIvSaveResult s = invoice(a, 3, 9);
    // Number 1 filled up to six digits gives pch_1BR1000001.cds. The digit after the underscore
    // numbers the datasets of one document, and 1 is its head.
    const QString pch = QStringLiteral("pch_1BR1%1.cds").arg(p.number, 6, 10, QLatin1Char('0'));
    const QString inv = QStringLiteral("inv_1BR1%1.cds").arg(s.number, 6, 10, QLatin1Char('0'));
    EXPECT_TRUE(files().contains(pch)) << files().join(' ').toStdString();
    EXPECT_TRUE(files().contains(inv)) << files().join(' ').toStdString();

    // Keep what arrived, to send it a second time below.
    QTemporaryDir copy;
    // Has to happen before the synchronisation, which removes the files it has taken in.
    for (const QString &name : files())
        QFile::copy(QDir(folder.path()).filePath(name), QDir(copy.path()).filePath(name));

    // One entry for a document, however many files it has, and the purchase before the issue of
    // the same goods.
    EXPECT_EQ(syncHeadOffice(),
              (QStringList{QStringLiteral("Imported Purchase"), QStringLiteral("Imported Stock Issues")}));
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();

    const QVariantHash pno{{QStringLiteral("N"), p.number}}, ino{{QStringLiteral("N"), s.number}};
    EXPECT_EQ(
        scalarOn(ho, QStringLiteral("SELECT BRANCH_CODE FROM I_PCHMAS WHERE PCHNO = :N AND FIN_YR_CODE = 1"),
                 pno)
            .toString(),
        Branch);
    // Compared with the branch's own figure rather than a written one, so the check is that both
    // sites agree.
    EXPECT_DOUBLE_EQ(hoNum(QStringLiteral("SELECT AMOUNT FROM I_PCHMAS WHERE PCHNO = :N"), pno),
                     num(QStringLiteral("SELECT AMOUNT FROM I_PCHMAS WHERE PCHNO = :N"), pno));
    EXPECT_DOUBLE_EQ(
        hoNum(QStringLiteral("SELECT AMOUNT FROM I_INVMAS WHERE INVNO = :N AND TRAN_CODE = 1"), ino),
        num(QStringLiteral("SELECT AMOUNT FROM I_INVMAS WHERE INVNO = :N AND TRAN_CODE = 1"), ino));
    // The lines name head office's own product.
    EXPECT_EQ(
        hoNum(QStringLiteral("SELECT MIN(D.PRODKEY) FROM I_INVDET D JOIN I_INVMAS M ON M.INVKEY = D.INVKEY "
                             "WHERE M.INVNO = :N"),
              ino),
        a + 5000);
    // 10 bought less 3 sold.
    EXPECT_DOUBLE_EQ(hoStock(a), 7);
    EXPECT_DOUBLE_EQ(hoStock(a), stockOf(a));
    EXPECT_DOUBLE_EQ(hoLedger(Customer), balance(Customer));
    EXPECT_DOUBLE_EQ(hoLedger(Supplier), balance(Supplier));
    const double stockThen = hoStock(a), customerThen = hoLedger(Customer);

    // The same files again: skipped, nothing changes.
    for (const QString &name : QDir(copy.path()).entryList(QDir::Files))
        QFile::copy(QDir(copy.path()).filePath(name), QDir(folder.path()).filePath(name));
    const QStringList again = syncHeadOffice();
    // The skip is also told once for a document, under the name of its head file. The skipped
    // files leave the folder as well, since the next run reports the edited invoice alone.
    EXPECT_EQ(again, (QStringList{QStringLiteral("Skipped %1: already imported").arg(pch),
                                  QStringLiteral("Skipped %1: already imported").arg(inv)}));
    // Taken in twice, the two documents would have brought the stock to 14.
    EXPECT_DOUBLE_EQ(hoStock(a), stockThen);
    EXPECT_DOUBLE_EQ(hoLedger(Customer), customerThen);
    EXPECT_EQ(hoNum(QStringLiteral("SELECT COUNT(*) FROM I_PCHMAS")), 1);
    EXPECT_EQ(hoNum(QStringLiteral("SELECT COUNT(*) FROM I_INVDET")), 1);

    // Edited at the branch and saved again: the document travels again and is updated in place.
    iv().Shared().OpenDocument(iv().SalesDocs().famInv, s.key);
    // The master is put into edit as well as the line, so that the save treats the whole document
    // as changed.
    iv().SalesDocs().cdsInvMas.Edit();
    iv().SalesDocs().cdsInvDet.First();
    iv().SalesDocs().cdsInvDet.Edit();
    // From 3 to 5 sold, which has to leave 10 - 5 = 5. If the new quantity were taken off without
    // giving the old one back, head office would show 7 - 5 = 2.
    f(iv().SalesDocs().cdsInvDet, "QUANTITY").SetAsFloat(5);
    iv().SalesDocs().cdsInvDet.Post();
    ASSERT_TRUE(iv().SalesDocs().SaveInvoice().saved());
    // The file has the same name as the one skipped above and is still imported, so a repeat is
    // not recognised by its name alone.
    EXPECT_EQ(syncHeadOffice(), QStringList{QStringLiteral("Imported Stock Issues")});
    EXPECT_DOUBLE_EQ(hoStock(a), 5);
    EXPECT_EQ(hoNum(QStringLiteral("SELECT COUNT(*) FROM I_INVMAS")), 1);
}

// A file that cannot be applied is refused with a note naming it; nothing of its document is written and
// its files stay for a later export to replace. The other documents of the run still arrive.
TEST_F(BranchExchangeTest, DamagedForeignAndMisaddressedFilesAreRefused) {
    const int a = bothSites(QStringLiteral("A"));
    // A case spoils either the head file, whose path it is given, or head office's own data, and
    // then ignores the path.
    struct Case {
        const char *what;
        std::function<void(const QString &head)> spoil;
        QString reason;  // a part of the note
    };
    const Case cases[] = {
        {"truncated",
         [](const QString &head) {
             QFile f(head);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // Half the length keeps the start of the file as it was, so it is found damaged only
             // when the reading runs out of data.
             f.resize(f.size() / 2);
         },
         QStringLiteral("truncated")},
        {"no dataset file",
         [](const QString &head) {
             QFile f(head);
             // The old contents go and the name stays, so the refusal has to come from what is
             // inside.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write("PK\x03\x04 a zip archive, not an exchange file");
         },
         QStringLiteral("not")},
        {"from a branch head office does not list",
         [this](const QString &) {
             run(ho, QStringLiteral("DELETE FROM BRANCH"));
             // Another branch is put in so that the list is not empty. With no branch listed at
             // all, head office leaves the files alone and logs nothing, and there would be no
             // refusal to check.
             run(ho, QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME) VALUES ('BR2', 'Two')"));
         },
         QStringLiteral("does not list")},
        {"a product head office does not have",
         [this](const QString &) { run(ho, QStringLiteral("UPDATE I_PRODUCT SET PRODCODE1 = 'A-OLD'")); },
         QStringLiteral("product A")},
        {"the number of a document of head office's own",
         [this](const QString &) {
             // Same year, kind and number as the branch's purchase but without a branch code,
             // which makes it head office's own. Updating it in place would overwrite a different
             // document.
             run(ho,
                 QStringLiteral(
                     "INSERT INTO I_PCHMAS (PCHKEY, FIN_YR_CODE, PCHNO, TRAN_CODE, PCHDATE, AC_CODE, "
                     "TRAN_STATUS) VALUES (900, 1, 1, 2, '2026-02-01', :S, 'A')"),
                 {{QStringLiteral("S"), Supplier}});
         },
         QStringLiteral("already a document of this company")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TIvSaveResult p = purchase(a, 10, 4);
        // The file name below and the clashing row above both rely on the number 1, which is why
        // the number counter is set back after each case.
        ASSERT_EQ(p.number, 1);
        const QString name = QStringLiteral("pch_1BR1000001.cds");
        c.spoil(QDir(folder.path()).filePath(name));
        // Counted after the spoiling, so that whatever the case itself put in is not taken for an
        // import.
        const double before = hoNum(QStringLiteral("SELECT COUNT(*) FROM I_PCHDET"));
        const QStringList entries = syncHeadOffice();
        ASSERT_EQ(entries.size(), 1);
        EXPECT_TRUE(entries.first().startsWith(QStringLiteral("Refused ") + name))
            << entries.first().toStdString();
        EXPECT_TRUE(entries.first().contains(c.reason)) << entries.first().toStdString();
        EXPECT_EQ(hoNum(QStringLiteral("SELECT COUNT(*) FROM I_PCHDET")), before);
        // The refused purchase of 10 has not touched the stock.
        EXPECT_DOUBLE_EQ(hoStock(a), 0);
        EXPECT_TRUE(files().contains(name));

        // Put both sites back as they were for the next case.
        for (const QString &n : files()) QFile::remove(QDir(folder.path()).filePath(n));
        // The same steps run after every case, whichever it was; the ones that do not concern it
        // find nothing to change or write the same values again.
        run(ho, QStringLiteral("DELETE FROM I_PCHMAS"));
        run(ho, QStringLiteral("UPDATE I_PRODUCT SET PRODCODE1 = 'A' WHERE PRODCODE1 = 'A-OLD'"));
        run(ho, QStringLiteral("DELETE FROM BRANCH"));
        run(ho, QStringLiteral("INSERT INTO BRANCH (BRANCH_CODE, BRANCH_NAME) VALUES ('BR1', 'One')"));
        exec(QStringLiteral("DELETE FROM I_PCHMAS"));
        // With the counter at 0 the next purchase is given number 1 again.
        exec(QStringLiteral("UPDATE TRANNO SET VR_NO = 0 WHERE TRAN_CODE = 2"));
    }
}

// A document number of seven digits keeps all seven in the name; head office without a branch listed
// imports nothing.
TEST_F(BranchExchangeTest, DocumentsTravelUnderTheirWholeNumberOnlyToAHeadOfficeThatListsTheBranch) {
    const int a = bothSites(QStringLiteral("A"));
    const TIvSaveResult s = invoice(a, 1, 9);
    // These carry the number given on saving and would stand beside the ones exported below.
    for (const QString &n : files()) QFile::remove(QDir(folder.path()).filePath(n));
    // The number is changed behind the data module's back, so no export follows by itself and it
    // is called by hand.
    exec(QStringLiteral("UPDATE I_INVMAS SET INVNO = 1234567 WHERE INVKEY = :K"),
         {{QStringLiteral("K"), s.key}});
    ExportInvFiles(dbPath, folder.path(), s.key);
    // Filling up to six digits only lengthens a short number and does not cut a long one: 1234567
    // follows BR1 whole. An invoice travels in four files.
    EXPECT_EQ(files(),
              (QStringList{QStringLiteral("inv_1BR11234567.cds"), QStringLiteral("inv_2BR11234567.cds"),
                           QStringLiteral("inv_3BR11234567.cds"), QStringLiteral("inv_4BR11234567.cds")}))
        << files().join(' ').toStdString();
    // An empty list means that head office takes no part: nothing is imported, no refusal is
    // logged and the four files stay where they are.
    run(ho, QStringLiteral("DELETE FROM BRANCH"));
    EXPECT_TRUE(syncHeadOffice().isEmpty());
    EXPECT_EQ(files().size(), 4);
}

// Across the document's life: a line removed at the branch goes at head office too, and a cancellation
// travels and takes the document's stock back.
TEST_F(BranchExchangeTest, RemovedLinesAndCancellationsTravel) {
    const int a = bothSites(QStringLiteral("A")), b = bothSites(QStringLiteral("B"));
    const TIvSaveResult p = purchase(a, 10, 4);
    // Built here because invoice() makes one line, and this document needs a second one to remove
    // later.
    const TIvSaveResult s = [&] {
        newInvoice();
        f(iv().SalesDocs().cdsInvMas, "BRANCH_CODE").SetAsString(Branch);
        addInvLine(a, 2, Pcs, 9);
        addInvLine(b, 1, Pcs, 5);
        const TIvSaveResult r = iv().SalesDocs().SaveInvoice();
        EXPECT_TRUE(r.saved()) << r.message.toStdString();
        return r;
    }();
    ASSERT_TRUE(p.saved() && s.saved());
    syncHeadOffice();
    // 10 bought less 2 sold for A. B was sold without ever being bought, so its stock goes to -1
    // and the import accepts that.
    EXPECT_DOUBLE_EQ(hoStock(a), 8);
    EXPECT_DOUBLE_EQ(hoStock(b), -1);

    iv().Shared().OpenDocument(iv().SalesDocs().famInv, s.key);
    iv().SalesDocs().cdsInvMas.Edit();
    // An ASSERT, because Delete works on the current row and would take A's line if B's were not
    // found.
    ASSERT_TRUE(iv().SalesDocs().cdsInvDet.Locate(QStringLiteral("PRODKEY"), b));
    iv().SalesDocs().cdsInvDet.Delete();
    ASSERT_TRUE(iv().SalesDocs().SaveInvoice().saved());
    EXPECT_EQ(syncHeadOffice(), QStringList{QStringLiteral("Imported Stock Issues")});
    // The removed line is gone and its stock given back: B returns from -1 to 0, while A's line
    // stays.
    EXPECT_EQ(hoNum(QStringLiteral("SELECT COUNT(*) FROM I_INVDET")), 1);
    EXPECT_DOUBLE_EQ(hoStock(b), 0);
    EXPECT_DOUBLE_EQ(hoLedger(Customer), balance(Customer));

    // a charge that travelled and was then removed at the branch, the document left without charges
    const QVariantHash byKey{{QStringLiteral("K"), s.key}};
    // Put in by SQL and with an amount of 0, so the invoice's total still holds; since nothing is
    // saved, the export has to be called by hand.
    exec(QStringLiteral(
             "INSERT INTO I_INVACC (INVKEY, SLKEY, CHARGEKEY, AMOUNT, NARRATION) VALUES (:K, 1, 1, 0, "
             "'Packing')"),
         byKey);
    ExportInvFiles(dbPath, folder.path(), s.key);
    syncHeadOffice();
    EXPECT_EQ(hoNum(QStringLiteral("SELECT COUNT(*) FROM I_INVACC")), 1);
    exec(QStringLiteral("DELETE FROM I_INVACC WHERE INVKEY = :K"), byKey);
    // Now there are no charge rows to send. Head office has to take that as "none left" and delete
    // its own row; adding and updating alone would leave the old charge standing.
    ExportInvFiles(dbPath, folder.path(), s.key);
    EXPECT_EQ(syncHeadOffice(), QStringList{QStringLiteral("Imported Stock Issues")});
    EXPECT_EQ(hoNum(QStringLiteral("SELECT COUNT(*) FROM I_INVACC")), 0);

    iv().Shared().OpenDocument(iv().SalesDocs().famInv, s.key);
    ASSERT_TRUE(iv().SalesDocs().CancelInvoice().saved());
    // Cancelling exports by itself, and head office logs it as an ordinary import of the invoice.
    EXPECT_EQ(syncHeadOffice(), QStringList{QStringLiteral("Imported Stock Issues")});
    EXPECT_EQ(scalarOn(ho, QStringLiteral("SELECT TRAN_STATUS FROM I_INVMAS")).toString(),
              QStringLiteral("C"));
    // The 2 still sold come back, 8 + 2 = 10, which leaves the purchase alone.
    EXPECT_DOUBLE_EQ(hoStock(a), 10);
    EXPECT_DOUBLE_EQ(hoStock(a), stockOf(a));
    EXPECT_DOUBLE_EQ(hoLedger(Customer), balance(Customer));
}

// An accounts-side invoice voucher of the branch, in the files its screen writes ("cm_1", "cm_2"): head
// office's only entry is "Imported Cash Memo", under a voucher number of the branch's and a ledger of its
// own.
TEST_F(BranchExchangeTest, VouchersArriveAsCashMemos) {
    {
        // Posted at the branch with its balances, 250 to the customer against 250 credited to
        // sales, so there are branch figures to compare head office with.
        DbTransaction tr(db);
        TestVoucher v;
        v.tranCode = 1;
        v.voucherNo = 31;
        v.acCode = Customer;
        v.amount = 250;
        v.currencyCode = QStringLiteral("AED");
        v.lines = {{Sales, 250, QStringLiteral("C")}};
        postVoucher(tr, v);
        tr.commit();
    }
    // Has to come before the files are written, as they are made from these rows and carry the
    // branch code with them.
    exec(QStringLiteral("UPDATE TRANHEAD SET BRANCH_CODE = :B WHERE TRAN_CODE = 1 AND VOUCHER_NO = 31"),
         {{QStringLiteral("B"), Branch}});
    // The dataset reads through the provider and the provider through the query, so all three are
    // kept alive until the file is saved.
    const auto write = [&](const QString &sql, const QString &name) {
        SqlQuery q(db, sql);
        Provider p(&q);
        DataSet ds;
        ds.SetProvider(&p);
        ds.Open();
        DataSetFile::save(ds, QDir(folder.path()).filePath(name));
    };
    const QString where = QStringLiteral(" where TRAN_CODE = 1 and VOUCHER_NO = 31");
    write(QStringLiteral("select * from TRANHEAD") + where, QStringLiteral("cm_1BR1000031.cds"));
    // TRANDET is joined to the head by kind and internal number, because the voucher number is
    // looked up in TRANHEAD.
    write(QStringLiteral(
              "select D.* from TRANDET D join TRANHEAD H on H.TRAN_CODE = D.TRAN_CODE and H.TRAN_NO = "
              "D.TRAN_NO where H.TRAN_CODE = 1 and H.VOUCHER_NO = 31 order by D.SERIAL_NO"),
          QStringLiteral("cm_2BR1000031.cds"));
    // A second set of the files for the repeat, kept before the import removes the first.
    QTemporaryDir copy;
    for (const QString &name : files())
        QFile::copy(QDir(folder.path()).filePath(name), QDir(copy.path()).filePath(name));

    EXPECT_EQ(syncHeadOffice(), QStringList{QStringLiteral("Imported Cash Memo")});
    EXPECT_EQ(
        hoNum(QStringLiteral("SELECT COUNT(*) FROM TRANHEAD WHERE TRAN_CODE = 1 AND VOUCHER_NO = 31 AND "
                             "BRANCH_CODE = 'BR1'")),
        1);
    EXPECT_DOUBLE_EQ(hoLedger(Customer), balance(Customer));
    EXPECT_DOUBLE_EQ(hoLedger(Sales), balance(Sales));
    for (const QString &name : QDir(copy.path()).entryList(QDir::Files))
        QFile::copy(QDir(copy.path()).filePath(name), QDir(folder.path()).filePath(name));
    // Two files but one entry, named after the head file, as for the inventory documents.
    EXPECT_EQ(syncHeadOffice(), QStringList{QStringLiteral("Skipped cm_1BR1000031.cds: already imported")});
    EXPECT_DOUBLE_EQ(hoLedger(Customer), balance(Customer));
}

// Head office's masters changed today reach the branch: the new product with its prices and the branch's
// default accounts, the branch's own stock of a product it has left alone; its purchase order for the
// branch follows under the branch's product keys.
TEST_F(BranchExchangeTest, MastersAndPurchaseOrdersTravelFromHeadOfficeToTheBranch) {
    const int a = bothSites(QStringLiteral("A"));
    // Gives the branch a stock of 6, to be told apart from the 99 that head office is given next.
    opening(a, Loc1, 6, 2);
    // The stamp of today is what makes the product count as changed. The new description is to
    // travel, the stock of 99 is not.
    run(ho,
        QStringLiteral(
            "UPDATE I_PRODUCT SET PRODDESC = 'A renamed', LPKGSTOCK = 99, MODIFIEDON = CURRENT_TIMESTAMP"));
    // The stock of 40 and the account 41010099 are head office's own. The branch has to start the
    // product at 0 and give it the sales account from its own setting.
    run(ho,
        QStringLiteral(
            "INSERT INTO I_PRODUCT (PRODKEY, PRODCODE1, PRODDESC, PUNITKEY, LUNITKEY, LMFACTOR, ASSEMBLED, "
            "NONSTOCK, LPKGSTOCK, SAC_CODE, ISACTIVE, MODIFIEDON) VALUES (7000, 'NEW', 'New one', 1, 1, "
            "1, 0, 0, 40, '41010099', 1, CURRENT_TIMESTAMP)"));
    run(ho, QStringLiteral(
                "INSERT INTO I_PRODPRICE (PRODKEY, PTYPEKEY, PRICE, ISDEFAULT) VALUES (7000, 2, 12.5, 1)"));
    setting(QStringLiteral("SAC_CODE"), Sales);
    ASSERT_TRUE(ExportMasterFiles(hoPath, folder.path(), QString()));
    EXPECT_TRUE(files().contains(QStringLiteral("maBR1_pr.cds"))) << files().join(' ').toStdString();

    // A purchase order of head office for the branch.
    run(ho,
        QStringLiteral(
            "INSERT INTO I_POMAS (POKEY, FIN_YR_CODE, PONO, TRAN_CODE, PODATE, AC_CODE, AMOUNT, "
            "CURRENCY_CODE, CONV_RATE, TRAN_STATUS, BRANCH_CODE) VALUES (77, 1, 12, 35, '2026-02-03', "
            ":S, 50, 'AED', 1, 'A', 'BR1')"),
        {{QStringLiteral("S"), Supplier}});
    // 4 at 12.50 make the 50 of the order's head. The line carries head office's key, 7000, and
    // the code NEW by which the branch can find its own.
    run(ho, QStringLiteral(
                "INSERT INTO I_PODET (POKEY, SLKEY, PRODKEY, PRODCODE, LOCKEY, UNITKEY, QUANTITY, PRICE) "
                "VALUES (77, 1, 7000, 'NEW', 1, 1, 4, 12.5)"));
    ASSERT_TRUE(ExportPOFiles(hoPath, folder.path(), 77));
    // An order's file names the branch it is meant for, then the digit of the dataset and number
    // 12 filled up to six digits.
    EXPECT_TRUE(files().contains(QStringLiteral("poBR1_1000012.cds")));

    QStringList entries;
    RunSynchronise(dbPath, folder.path(), Branch, [&](const QString &e) { entries << e; });
    // The masters have to come first: the order's line is for the product NEW, which the branch
    // knows only once they are in.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Imported master"), QStringLiteral("Imported PO")}));
    EXPECT_TRUE(files().isEmpty()) << files().join(' ').toStdString();

    EXPECT_EQ(scalar(QStringLiteral("SELECT PRODDESC FROM I_PRODUCT WHERE PRODKEY = :K"),
                     {{QStringLiteral("K"), a}})
                  .toString(),
              QStringLiteral("A renamed"));
    EXPECT_DOUBLE_EQ(stockOf(a), 6);
    // The branch gives the product a key of its own, so it is looked up by its code and the key is
    // used in the checks that follow.
    const int fresh = scalar(QStringLiteral("SELECT PRODKEY FROM I_PRODUCT WHERE PRODCODE1 = 'NEW'")).toInt();
    ASSERT_GT(fresh, 0);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT LPKGSTOCK FROM I_PRODUCT WHERE PRODKEY = :K"),
                         {{QStringLiteral("K"), fresh}}),
                     0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SAC_CODE FROM I_PRODUCT WHERE PRODKEY = :K"),
                     {{QStringLiteral("K"), fresh}})
                  .toString(),
              Sales);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT PRICE FROM I_PRODPRICE WHERE PRODKEY = :K AND PTYPEKEY = 2"),
                         {{QStringLiteral("K"), fresh}}),
                     12.5);
    // The order line has been turned from 7000 to the branch's key for the same product.
    EXPECT_EQ(num(QStringLiteral(
                  "SELECT D.PRODKEY FROM I_PODET D JOIN I_POMAS M ON M.POKEY = D.POKEY WHERE M.PONO = 12")),
              fresh);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("SELECT AMOUNT FROM I_POMAS WHERE PONO = 12")), 50);

    // An order for another branch stays in the folder, unread.
    run(ho, QStringLiteral("UPDATE I_POMAS SET BRANCH_CODE = 'BR2'"));
    // The same order again, now addressed to BR2. The branch code is part of the file name, so
    // BR1's run passes it by without an entry.
    ASSERT_TRUE(ExportPOFiles(hoPath, folder.path(), 77));
    entries.clear();
    RunSynchronise(dbPath, folder.path(), Branch, [&](const QString &e) { entries << e; });
    EXPECT_TRUE(entries.isEmpty()) << entries.join('|').toStdString();
    EXPECT_TRUE(files().contains(QStringLiteral("poBR2_1000012.cds")));
}

TEST(SyncLog, KeepsTheFiftyNewestEntriesNewestFirst) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("SyncLog.txt"));
    // A log that has not been written yet reads as empty and not as a failure.
    EXPECT_TRUE(TSyncLog::Load(path).isEmpty());
    QStringList lines;
    // Fills the log to its limit, with "old 0" as the newest entry and "old 49" as the oldest.
    for (int i = 0; i < 50; ++i) lines << QStringLiteral("old %1").arg(i);
    TSyncLog::Save(path, lines);
    QStringList back = TSyncLog::Load(path);
    ASSERT_EQ(back.size(), 50);
    // The seconds are there to be dropped: the entry below shows 14:05, not 14:05:33.
    const QDateTime at(QDate(2025, 3, 10), QTime(14, 5, 33));
    for (const char *t : {"Imported PO", "Imported master", "Imported Cash Memo"})
        back.prepend(TSyncLog::Entry(QLatin1String(t), at));
    // Now 53 entries. The three over the limit go from the old end, "old 47" to "old 49", which
    // leaves "old 46" last; the entry put in front last comes out first.
    TSyncLog::Save(path, back);
    back = TSyncLog::Load(path);
    ASSERT_EQ(back.size(), 50);
    EXPECT_EQ(back.first(), QStringLiteral("10/03/2025 14:05 Imported Cash Memo"));
    EXPECT_EQ(back.last(), QStringLiteral("old 46"));
}
