#pragma once

#include "TestSupport.h"

#include "store/DbConnection.h"
#include "store/TMyDbCls.h"

#include <QVariant>

class TMyDict;

#include <memory>

// The store tests run on SQLite always, and on PostgreSQL too when
// VERBANDO_TEST_PG_URL names a server (each test then works in a schema of its own).
enum class Backend {
    Sqlite,
    Postgres,
};

std::string backendName(const ::testing::TestParamInfo<Backend>& info);
// The PostgreSQL URL of the environment, or empty.
QString testPgUrl();

class StoreTest : public HomeFolderTest, public ::testing::WithParamInterface<Backend>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Where this test's database lives.
    DbConnectionSettings settings() const;
    // Opens (a new database gets the full schema) and makes the store object.
    DbConnection& open();
    // Drops every table and creates the layout of an older version (base tables
    // with their base columns only).
    void makeOldDatabase();
    void reopen();
    void closeAll();

    TMyDbCls& store() { return *m_store; }
    DbConnection& connection() { return *m_connection; }
    bool isPostgres() const { return GetParam() == Backend::Postgres; }

    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const DbParams& params = {});
    QStringList columns(const QString& table);
    bool hasTable(const QString& table);
    // Builds the dictionary of the word list at `wordList` into the home
    // folder's Dict.dat and loads it into `dict`.
    ::testing::AssertionResult loadDictionary(const QString& wordList, TMyDict& dict);

private:
    QString m_schema;
    std::unique_ptr<DbConnection> m_connection;
    std::unique_ptr<TMyDbCls> m_store;
};

#define VERBANDO_STORE_BACKENDS(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::Values(Backend::Sqlite, Backend::Postgres),         \
                             backendName)

void PrintTo(Backend backend, std::ostream* os);
