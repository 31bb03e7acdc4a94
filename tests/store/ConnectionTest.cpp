#include "StoreTestSupport.h"

#include "store/DbSchema.h"

#include <QFile>

class ConnectionTest : public StoreTest
{
};

TEST_P(ConnectionTest, NewDatabaseGetsEveryTableColumnAndIndex)
{
    open();
    for (const DbSchema::Table& table : DbSchema::tables()) {
        ASSERT_TRUE(hasTable(QLatin1String(table.name))) << table.name;
        const QStringList names = columns(QLatin1String(table.name));
        for (const DbSchema::Column& column : table.columns)
            EXPECT_TRUE(names.contains(QLatin1String(column.name), Qt::CaseInsensitive))
                << table.name << "." << column.name;
    }
    for (const DbSchema::Index& index : DbSchema::indexes())
        EXPECT_TRUE(connection().dialect().indexExists(connection().database(), QLatin1String(index.name)))
            << index.name;
    if (!isPostgres()) {
        EXPECT_EQ(scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    }
}

VERBANDO_STORE_BACKENDS(ConnectionTest);
