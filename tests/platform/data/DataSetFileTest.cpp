/*
 * Saves a data set to a file and loads it back in three situations: into an empty data set, over
 * one that already holds other rows, and into one whose fields were declared beforehand. The first
 * must give back rows, nested rows, pending changes and the index; the second must refuse bad
 * content with the right reason and leave the old rows alone; the third must reconcile the
 * declared fields with the file's. The tests share a small product list, and the damaged files are
 * made by altering the bytes of a good one.
 */
#include "DataTestUtil.h"
#include "platform/data/DataSetFile.h"

#include <QFile>

namespace {

// A product list with nested price rows, a pending change of each kind and an index definition.
void makeProducts(DataSet &ds) {
    FieldDef prices = MakeFieldDef("PRICES", FieldType::Nested);
    prices.children = {MakeFieldDef("PTYPEKEY", FieldType::Integer),
                       MakeFieldDef("PRICE", FieldType::Currency)};
    FieldDef key = MakeFieldDef("PRODKEY", FieldType::Integer, 0, true);
    // Flags beyond the defaults, so that the round trip can tell whether pfInKey was stored.
    key.providerFlags = pfInUpdate | pfInWhere | pfInKey;
    ds.FieldDefs() = {key,
                      MakeFieldDef("CODE", FieldType::String, 20),
                      MakeFieldDef("NOTE", FieldType::Memo),
                      MakeFieldDef("COST", FieldType::Float),
                      MakeFieldDef("ACTIVE", FieldType::Boolean),
                      MakeFieldDef("MADE", FieldType::DateTime),
                      MakeFieldDef("OPENED", FieldType::Date),
                      MakeFieldDef("AT", FieldType::Time),
                      MakeFieldDef("BIN", FieldType::Blob),
                      MakeFieldDef("BIG", FieldType::LargeInt),
                      prices};
    ds.CreateDataSet();
    ds.AddIndex("byCode", "CODE", ixUnique | ixCaseInsensitive);
    DataSet *nested = ds.FieldByName("PRICES").NestedDataSet();
    // Values go in field order and stop at BIG, leaving PRICES to the nested data set. The blob's
    // length is given because its first byte is zero and would otherwise end the string; 1 << 40
    // does not fit in 32 bits.
    ds.AppendRecord({1, QString::fromUtf8("Çay 1"), "long\ntext", 1.25, true,
                     QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)), QDate(2024, 1, 2), QTime(23, 59, 58),
                     QByteArray("\x00\x01\xff", 3), qint64(1) << 40});
    // Nested rows belong to the current parent row, so both are added before the next product is
    // appended. The second has a null price, which must come back as null and not as zero.
    nested->AppendRecord({1, QVariant::fromValue(Currency::fromScaled(12345))});
    nested->AppendRecord({2, QVariant()});
    ds.Post();
    ds.AppendRecord({2, "B", QVariant(), QVariant(), false});
    ds.AppendRecord({3, "C"});
    // Makes the three rows so far the baseline. What follows is then the whole change log: product
    // 2 modified, 3 deleted and 4 inserted, which leaves rows 1, 2 and 4 with three changes.
    ds.MergeChangeLog();
    ds.Locate("PRODKEY", 2);
    ds.Edit();
    ds.FieldByName("CODE").SetValue("B2");
    ds.Post();
    ds.Locate("PRODKEY", 3);
    ds.Delete();
    ds.AppendRecord({4, "D"});
}

// EXPECT is used because ASSERT can only return from a void function.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// A failed ASSERT leaves this helper only, and the calling test goes on. The file is closed when f
// goes out of scope, so the bytes are written before the caller loads them.
void writeBytes(const QString &path, const QByteArray &b) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

}  // namespace

TEST(DataSetFile, RoundTripKeepsFieldsRowsNestedRowsAndChangeLog) {
    DataSet src;
    makeProducts(src);
    const QString path = testdb::tempPath(".cds");
    src.SaveToFile(path);
    // The temporary file beside the target must not outlive a successful save.
    EXPECT_FALSE(QFile::exists(path + ".tmp"));

    DataSet back;
    back.LoadFromFile(path);
    ASSERT_TRUE(back.Active());
    EXPECT_EQ(back.FieldNames(), src.FieldNames());
    EXPECT_EQ(back.FieldByName("CODE").Size(), 20);
    EXPECT_TRUE(back.FieldByName("PRODKEY").Required());
    EXPECT_TRUE(back.FieldByName("PRODKEY").GetProviderFlags() & pfInKey);
    EXPECT_EQ(back.RecordCount(), 3);
    EXPECT_EQ(back.ChangeCount(), 3);
    for (int r = 1; r <= src.RecordCount(); ++r) {
        for (int f = 0; f < src.FieldCount(); ++f) {
            // Nested rows are checked by content further down.
            if (src.FieldAt(f).DataType() == FieldType::Nested)
                continue;
            EXPECT_EQ(back.ValueAt(r, back.FieldAt(f)), src.ValueAt(r, src.FieldAt(f)))
                << "row " << r << " field " << src.FieldAt(f).FieldName().toStdString();
        }
    }
    back.First();
    DataSet *nested = back.FieldByName("PRICES").NestedDataSet();
    EXPECT_EQ(nested->RecordCount(), 2);
    EXPECT_EQ(nested->Lookup("PTYPEKEY", 1, "PRICE").value<Currency>().scaled(), 12345);
    EXPECT_FALSE(nested->Lookup("PTYPEKEY", 2, "PRICE").isValid());

    back.Locate("PRODKEY", 2);
    EXPECT_EQ(back.GetUpdateStatus(), UpdateStatus::Modified);
    // The old value comes from the change log, since the row itself now holds "B2".
    EXPECT_EQ(back.FieldByName("CODE").OldValue().toString(), "B");
    back.Locate("PRODKEY", 4);
    EXPECT_EQ(back.GetUpdateStatus(), UpdateStatus::Inserted);
    back.CancelUpdates();  // the deleted row comes back, the inserted one goes
    EXPECT_EQ(ids(back, "PRODKEY"), (std::vector<int>{1, 2, 3}));
    // The unique index travelled with the file.
    back.Append();
    back.FieldByName("PRODKEY").SetValue(9);
    // Clashes with "C" of product 3, which CancelUpdates has just brought back, and only when case
    // is ignored. Key 9 is unused, so the code alone makes the Post fail.
    back.FieldByName("CODE").SetValue("c");
    EXPECT_THROW(back.Post(), DataSetError);
    QFile::remove(path);
}

// One target serves every case, so anything a refused load leaves behind shows up in the checks
// after it.
TEST(DataSetFile, DamagedTruncatedAndForeignFilesAreRefusedAndTheDataSetIsUnchanged) {
    DataSet src;
    makeProducts(src);
    const QString good = testdb::tempPath(".cds");
    src.SaveToFile(good);
    const QByteArray bytes = fileBytes(good);

    DataSet target;
    target.FieldDefs() = {MakeFieldDef("COMPANY_CODE", FieldType::String, 5)};
    target.CreateDataSet();
    target.AppendRecord({"C1"});
    target.AppendRecord({"C2"});
    // Puts the cursor on C2, so that a refused load that moves it is noticed as well.
    target.Last();

    struct Case {
        const char *name;
        QByteArray content;
        DataSetFileError::Reason reason;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"truncated in the rows", bytes.left(bytes.size() - 40), DataSetFileError::Reason::Truncated});
    cases.push_back({"truncated in the header", bytes.left(12), DataSetFileError::Reason::Truncated});
    // A piece of the magic counts as a cut file, whereas an empty file, below, counts as foreign.
    cases.push_back({"cut to the magic's start", bytes.left(3), DataSetFileError::Reason::Truncated});
    // These positions lie past the 8-byte magic and the two version bytes, so a flipped bit there
    // must be reported as damage, even in the very last byte.
    for (int pos : {30, int(bytes.size()) / 2, int(bytes.size()) - 40, int(bytes.size()) - 1}) {
        QByteArray flipped = bytes;
        flipped[pos] = char(flipped[pos] ^ 0x10);
        cases.push_back({"one bit flipped", flipped, DataSetFileError::Reason::Damaged});
    }
    cases.push_back({"extra bytes at the end", bytes + "x", DataSetFileError::Reason::Damaged});
    cases.push_back(
        {"foreign", QByteArray("<?xml version=\"1.0\"?><DATAPACKET/>"), DataSetFileError::Reason::Foreign});
    cases.push_back({"empty", QByteArray(), DataSetFileError::Reason::Foreign});
    // The other bytes stay as saved, so the reader must answer Version here and not Damaged.
    QByteArray newer = bytes;
    newer[8] = char(9);  // the format version, big-endian, after the 8-byte magic
    newer[9] = char(9);
    cases.push_back({"newer format", newer, DataSetFileError::Reason::Version});

    for (const Case &c : cases) {
        const QString path = testdb::tempPath(".cds");
        writeBytes(path, c.content);
        try {
            target.LoadFromFile(path);
            // Reached only when the load did not throw.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const DataSetFileError &e) {
            EXPECT_EQ(e.reason(), c.reason) << c.name << ": " << e.what();
            EXPECT_TRUE(e.message().contains(path) || c.reason == DataSetFileError::Reason::Io) << e.what();
        }
        EXPECT_TRUE(target.Active()) << c.name;
        EXPECT_EQ(target.FieldNames(), QStringList{"COMPANY_CODE"}) << c.name;
        EXPECT_EQ(target.RecordCount(), 2) << c.name;
        EXPECT_EQ(target.FieldByName("COMPANY_CODE").AsString(), "C2") << c.name;
        QFile::remove(path);
    }
    EXPECT_THROW(target.LoadFromFile(testdb::tempPath(".missing")), DataSetFileError);
    QFile::remove(good);
}

// Fields and handlers are set up before the load, which opens the data set itself.
TEST(DataSetFile, DeclaredFieldsKeepTheirHandlersAndMustBeInTheFile) {
    DataSet list;
    list.FieldDefs() = {MakeFieldDef("COMPANY_CODE", FieldType::String, 5),
                        MakeFieldDef("COMPANY_NAME", FieldType::String, 100)};
    list.CreateDataSet();
    list.AppendRecord({"A1", "Alpha"});
    // 60 characters: fits the file's column of 100 but not the 45 declared by the reader below, so
    // a load that kept the declared size would cut it.
    const QString longName = QString(60, QLatin1Char('n'));
    list.AppendRecord({"A2", longName});
    const QString path = testdb::tempPath(".xml");
    list.SaveToFile(path);

    DataSet reader;
    reader.AddField(MakeFieldDef("COMPANY_CODE", FieldType::String, 5));
    reader.AddField(MakeFieldDef("COMPANY_NAME", FieldType::String, 45));  // narrower than the file's column
    // A calculated field is not stored in the file, so its absence there must not count as a
    // mismatch.
    reader.AddCalcField("LABEL", FieldType::String, 120);
    reader.OnCalcFields = [](DataSet &d) {
        d.FieldByName("LABEL").SetValue(d.FieldByName("COMPANY_CODE").AsString() + " " +
                                        d.FieldByName("COMPANY_NAME").AsString());
    };
    reader.LoadFromFile(path);
    // Shows that the handler survived the load and that the cursor stands on the first row.
    EXPECT_EQ(reader.FieldByName("LABEL").AsString(), "A1 Alpha");
    EXPECT_EQ(reader.Lookup("COMPANY_CODE", "A2", "COMPANY_NAME").toString(), longName);  // nothing cut
    // The file's size wins over the declared 45.
    EXPECT_EQ(reader.FieldByName("COMPANY_NAME").Size(), 100);
    EXPECT_EQ(reader.FindField("IBDBFILE_PATH"), nullptr);  // callers can tell an older list

    DataSet strict;
    // A declared field that is not calculated must be in the file; otherwise the load fails and
    // the data set stays closed.
    strict.AddField(MakeFieldDef("IBDBFILE_PATH", FieldType::String, 50));
    try {
        strict.LoadFromFile(path);
        ADD_FAILURE() << "a file without a declared field was accepted";
    } catch (const DataSetFileError &e) {
        EXPECT_EQ(e.reason(), DataSetFileError::Reason::Mismatch);
    }
    EXPECT_FALSE(strict.Active());
    QFile::remove(path);
}
