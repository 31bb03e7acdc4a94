/*
 * Runs each store test against either SQLite or Postgres, chosen by the test parameter. SetUp
 * picks a schema name of the test's own for Postgres, settings() puts it into the connection
 * settings, and open() builds the connection and then the store on top of it. TearDown drops that
 * schema before both are released. The remaining helpers query the open connection directly, so
 * open() has to come before them.
 */
#include "StoreTestSupport.h"

#include "matching/DictBuilder.h"
#include "matching/TMyDict.h"
#include "store/DbError.h"
#include "store/DbSchema.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>

namespace {
// Together with the process id this keeps schema names apart, within one run and between parallel
// ones: process 4711 gets vt_4711_1, then vt_4711_2.
std::atomic<int> g_schemaCounter{0};

void dropAllTables(DbConnection& connection)
{
    QSqlDatabase& db = connection.database();
    for (const DbSchema::Table& table : DbSchema::tables()) {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table.name))))
            throw DbError(query.lastError().text());
    }
}
} // namespace

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

QString testPgUrl()
{
    return qEnvironmentVariable("VERBANDO_TEST_PG_URL");
}

void StoreTest::SetUp()
{
    HomeFolderTest::SetUp();
    if (GetParam() == Backend::Postgres) {
        // The skip returns from this function only; a derived SetUp has to check IsSkipped()
        // before it goes on. m_schema then stays empty, which tells TearDown there is nothing to
        // drop.
        if (testPgUrl().isEmpty())
            GTEST_SKIP() << "VERBANDO_TEST_PG_URL is not set";
        m_schema = QStringLiteral("vt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++g_schemaCounter);
    }
}

void StoreTest::TearDown()
{
    // A test may have closed its connection, so one is opened again for the drop. Exceptions end
    // here so that the release and the base class's TearDown still run.
    if (!m_schema.isEmpty()) {
        try {
            if (!m_connection || !m_connection->isOpen())
                open();
            QSqlQuery query(m_connection->database());
            query.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
        } catch (...) {
        }
    }
    closeAll();
    HomeFolderTest::TearDown();
}

DbConnectionSettings StoreTest::settings() const
{
    if (GetParam() == Backend::Sqlite)
        return DbConnectionSettings::fromUrl({}, home());
    const QString url = testPgUrl();
    DbConnectionSettings result = DbConnectionSettings::fromUrl(url, home());
    result.schema = m_schema;
    return result;
}

DbConnection& StoreTest::open()
{
    closeAll();
    m_connection = std::make_unique<DbConnection>(settings());
    if (!m_connection->open())
        throw DbError(QStringLiteral("cannot open the test database: ") + m_connection->lastError());
    m_store = std::make_unique<TMyDbCls>(*m_connection);
    return *m_connection;
}

void StoreTest::makeOldDatabase()
{
    // Opening comes first because the tables are replaced through that connection; the store is
    // rebuilt only once the base schema stands.
    open();
    m_store.reset();
    dropAllTables(*m_connection);
    DbSchema::createBaseSchema(m_connection->database(), m_connection->dialect());
    m_store = std::make_unique<TMyDbCls>(*m_connection);
}

void StoreTest::reopen()
{
    open();
}

void StoreTest::closeAll()
{
    // The store is built on the connection, so it goes first.
    m_store.reset();
    m_connection.reset();
}

QVariant StoreTest::scalar(const QString& sql, const DbParams& params)
{
    QSqlQuery query(m_connection->database());
    if (!query.prepare(sql))
        throw DbError(query.lastError().text());
    // Parameter names come without the colon: "id" binds :id.
    for (const auto& [name, value] : params)
        query.bindValue(u':' + name, value);
    if (!query.exec())
        throw DbError(query.lastError().text());
    // No row gives an invalid QVariant, which toInt() turns into 0.
    return query.next() ? query.value(0) : QVariant();
}

QStringList StoreTest::columns(const QString& table)
{
    return m_connection->dialect().columnNames(m_connection->database(), table);
}

bool StoreTest::hasTable(const QString& table)
{
    return m_connection->dialect().tableExists(m_connection->database(), table);
}

void PrintTo(Backend backend, std::ostream* os)
{
    *os << (backend == Backend::Sqlite ? "Sqlite" : "Postgres");
}

::testing::AssertionResult StoreTest::loadDictionary(const QString& wordList, TMyDict& dict)
{
    QString words;
    if (!DictBuilder::readWordListFile(wordList, words))
        return ::testing::AssertionFailure() << "cannot read " << qPrintable(wordList);
    DictBuilder builder;
    builder.addWordListText(words);
    if (!builder.writeFile(home() + QStringLiteral("Dict.dat")))
        return ::testing::AssertionFailure() << "cannot write Dict.dat";
    if (!dict.LoadDictFromDat(QStringLiteral("Dict.dat")))
        return ::testing::AssertionFailure() << "cannot load Dict.dat";
    return ::testing::AssertionSuccess();
}
