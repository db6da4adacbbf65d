// What the import screen shows of its target table, read by the import's rules.

#include "admin/maintenance/DataImport.h"
#include "tests/support/CompanyDb.h"

#include <QHash>

#include <algorithm>

namespace {

class DataImportTest : public CompanyDbTest {};

TEST_F(DataImportTest, TargetTableRowsWithTheirColumns) {
    {
        DbTransaction tr(db);
        addFinYear(tr, 1, 2026);
        addFinYear(tr, 2, 2027);
        tr.commit();
    }
    const dataimport::TableRows t = dataimport::ReadTable(db, QStringLiteral("finyear"));
    ASSERT_TRUE(t.columns.contains(QStringLiteral("FIN_YR_CODE")));
    ASSERT_EQ(t.rows.size(), 2);
    const qsizetype code = t.columns.indexOf(QStringLiteral("FIN_YR_CODE"));
    EXPECT_EQ(t.rows[0].at(code).toInt() + t.rows[1].at(code).toInt(), 3);
    EXPECT_EQ(t.rows[0].size(), t.columns.size());
    EXPECT_TRUE(db.activeTransactions().isEmpty());
    // A table name from the mapping table is never run as SQL text.
    EXPECT_THROW(dataimport::ReadTable(db, QStringLiteral("FINYEAR; DELETE FROM FINYEAR")), DbError);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM FINYEAR")).toInt(), 2);
}

// A shipped mapping reads each spreadsheet column into one field at most: a column shared by two fields
// fills one of them with the other's value (a price taken for a product code).
TEST_F(DataImportTest, EachDefaultMappingGivesAColumnToOneFieldOnly) {
    const QList<dataimport::MapTable> tables = dataimport::Tables(db);
    ASSERT_TRUE(std::any_of(tables.begin(), tables.end(), [](const dataimport::MapTable &t) {
        return t.tableName == QLatin1String("I_PRODUCT");
    }));
    for (const dataimport::MapTable &t : tables) {
        QHash<int, QString> taken;
        for (const dataimport::MapField &f : dataimport::Fields(db, t.id)) {
            const int column = dataimport::ColumnIndex(f.column);
            if (column < 0 || f.hidden())
                continue;
            EXPECT_FALSE(taken.contains(column))
                << t.description.toStdString() << ": " << f.name.toStdString() << " and "
                << taken.value(column).toStdString() << " on " << f.column.toStdString();
            taken.insert(column, f.name);
        }
    }
}

}  // namespace
