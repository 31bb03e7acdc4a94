#include "StoreTestSupport.h"
#include "records/SystemSettings.h"

#include "store/DbSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>

namespace {
struct CliRun
{
    int exitCode = -1;
    QJsonObject json;
    QString error;
};

CliRun runCli(const QString& home, const QStringList& args, const QString& dbUrlVariable = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VERBANDO_DB_URL"));
    if (!dbUrlVariable.isEmpty())
        environment.insert(QStringLiteral("VERBANDO_DB_URL"), dbUrlVariable);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VERBANDO_CLI), QStringList{QStringLiteral("--home"), home} + args);
    process.waitForFinished(60000);
    CliRun run;
    run.exitCode = process.exitCode();
    run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    run.error = QString::fromUtf8(process.readAllStandardError());
    return run;
}
} // namespace

class CliDbTest : public HomeFolderTest
{
};

TEST_F(CliDbTest, UpgradeCompactAndSettingsOnAnOldDatabase)
{
    {
        DbConnection connection(DbConnectionSettings::fromUrl({}, home()));
        ASSERT_TRUE(connection.open());
        QSqlDatabase& db = connection.database();
        for (const DbSchema::Table& table : DbSchema::tables())
            QSqlQuery(db).exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table.name)));
        DbSchema::createBaseSchema(db, connection.dialect());
        QSqlQuery(db).exec(QStringLiteral("INSERT INTO tSetSys (cKey, cValue) VALUES ('QCount', '4')"));
    }

    const CliRun upgrade = runCli(home(), {QStringLiteral("db"), QStringLiteral("upgrade")});
    ASSERT_EQ(upgrade.exitCode, 0) << upgrade.error.toStdString();
    EXPECT_TRUE(upgrade.json[QStringLiteral("ok")].toBool());
    const QJsonArray steps = upgrade.json[QStringLiteral("steps")].toArray();
    ASSERT_EQ(steps.size(), 31);
    EXPECT_EQ(steps.first().toString(), QStringLiteral("1 tSmartDb.iFrequency"));
    EXPECT_EQ(steps.last().toString(), QStringLiteral("35 tDailyTally"));
    EXPECT_EQ(runCli(home(), {QStringLiteral("db"), QStringLiteral("upgrade")})
                  .json[QStringLiteral("steps")]
                  .toArray()
                  .size(),
              0);

    const CliRun compact = runCli(home(), {QStringLiteral("db"), QStringLiteral("compact")});
    ASSERT_EQ(compact.exitCode, 0) << compact.error.toStdString();
    EXPECT_GT(compact.json[QStringLiteral("sizeBefore")].toInteger(), 0);
    EXPECT_GT(compact.json[QStringLiteral("sizeAfter")].toInteger(), 0);

    const CliRun settings = runCli(home(), {QStringLiteral("db"), QStringLiteral("settings")});
    ASSERT_EQ(settings.exitCode, 0) << settings.error.toStdString();
    const QJsonArray entries = settings.json[QStringLiteral("settings")].toArray();
    // Every row of the settings table, in the order it is read.
    QStringList keys;
    for (const QJsonValue& entry : entries)
        keys << entry.toObject()[QStringLiteral("key")].toString();
    QStringList rows;
    for (const SystemSetting& row : SystemSettings::table())
        rows << QLatin1String(row.key);
    EXPECT_EQ(keys, rows);
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        const QString key = object[QStringLiteral("key")].toString();
        if (key == QLatin1String("QCount")) {
            EXPECT_EQ(object[QStringLiteral("value")].toInt(), 4);
        } else if (key == QLatin1String("iSleepClose")) {
            EXPECT_EQ(object[QStringLiteral("value")].toInt(), 10000);
        }
    }
}

TEST_F(CliDbTest, SettingsDescribedSayWhatEachMeansAndItsUnit)
{
    const CliRun plain = runCli(home(), {QStringLiteral("db"), QStringLiteral("settings")});
    ASSERT_EQ(plain.exitCode, 0) << plain.error.toStdString();
    EXPECT_FALSE(plain.json[QStringLiteral("settings")].toArray().first().toObject().contains(
        QStringLiteral("description")))
        << "the plain listing stays as it was";

    const CliRun described =
        runCli(home(), {QStringLiteral("db"), QStringLiteral("settings"), QStringLiteral("--describe")});
    ASSERT_EQ(described.exitCode, 0) << described.error.toStdString();
    const QJsonArray entries = described.json[QStringLiteral("settings")].toArray();
    ASSERT_FALSE(entries.isEmpty());
    for (const QJsonValue& entry : entries) {
        const QJsonObject object = entry.toObject();
        const QString key = object[QStringLiteral("key")].toString();
        EXPECT_FALSE(object[QStringLiteral("description")].toString().isEmpty()) << key.toStdString();
        EXPECT_FALSE(object[QStringLiteral("unit")].toString().isEmpty()) << key.toStdString();
        // What the dialog shows, where it shows it and the range it lets the seller type.
        const SystemSetting* row = SystemSettings::find(key);
        ASSERT_NE(row, nullptr) << key.toStdString();
        EXPECT_EQ(object.contains(QStringLiteral("dialog")), row->dialog.page != SettingPage::None)
            << key.toStdString();
        if (key == QLatin1String("iAutoSendMinPP")) {
            EXPECT_EQ(object[QStringLiteral("unit")].toString(), QStringLiteral("%"));
            const QJsonObject dialog = object[QStringLiteral("dialog")].toObject();
            EXPECT_EQ(dialog[QStringLiteral("page")].toString(), QStringLiteral("自动回复设置"));
            EXPECT_EQ(dialog[QStringLiteral("caption")].toString(), QStringLiteral("自动发送时最小匹配度："));
            EXPECT_EQ(dialog[QStringLiteral("maximum")].toDouble(), 100);
        } else if (key == QLatin1String("iSleepClose")) {
            EXPECT_EQ(object[QStringLiteral("unit")].toString(), QStringLiteral("秒"));
            EXPECT_EQ(object[QStringLiteral("default")].toString(), QStringLiteral("10"));
        }
    }

    const CliRun wrong = runCli(home(), {QStringLiteral("db"), QStringLiteral("settings"),
                                         QStringLiteral("--describe"), QStringLiteral("extra")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.error.contains(QStringLiteral("usage")));
}

TEST_F(CliDbTest, UnusableDatabaseGivesTheConnectionFailureAndAnExitCode)
{
    writeFile(QStringLiteral("Data.db"), QByteArray("not a database").repeated(100));
    const CliRun run = runCli(home(), {QStringLiteral("db"), QStringLiteral("init")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.error.contains(QStringLiteral("连接数据库失败！")));
}

// Every command that opens the database finds it by the same rule: the
// variable, else the INI file, else the home folder's Data.db.
TEST_F(CliDbTest, EveryCommandUsesTheConfiguredDatabase)
{
    struct Source
    {
        const char* name;
        bool inIni;
    };
    for (const Source& source : {Source{"ini", true}, Source{"variable", false}}) {
        SCOPED_TRACE(source.name);
        const QString configured = home() + QStringLiteral("shared/%1.db").arg(QLatin1String(source.name));
        ASSERT_TRUE(QDir().mkpath(home() + QStringLiteral("shared")));
        QFile::remove(home() + QStringLiteral("Parlomat.ini"));
        if (source.inIni)
            writeFile(QStringLiteral("Parlomat.ini"), "[Database]\r\nUrl=" + configured.toUtf8() + "\r\n");
        const QString variable = source.inIni ? QString() : configured;
        const QString question = QStringLiteral("什么时候发货%1").arg(QLatin1String(source.name));
        const QList<QStringList> commands = {
            {QStringLiteral("db"), QStringLiteral("init")},
            {QStringLiteral("kb"), QStringLiteral("add"), QStringLiteral("--question"), question,
             QStringLiteral("--answer"), QStringLiteral("今天发货")},
            {QStringLiteral("kb"), QStringLiteral("search"), question},
            {QStringLiteral("kb"), QStringLiteral("text"), QStringLiteral("今天")},
            {QStringLiteral("db"), QStringLiteral("settings")},
            {QStringLiteral("db"), QStringLiteral("compact")},
        };
        for (const QStringList& command : commands) {
            SCOPED_TRACE(command.join(u' ').toStdString());
            const CliRun run = runCli(home(), command, variable);
            EXPECT_EQ(run.exitCode, 0) << run.error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("Data.db")))
                << "the home folder's database was used instead of " << configured.toStdString();
        }
        DbConnectionSettings settings;
        settings.filePath = configured;
        DbConnection connection(settings);
        ASSERT_TRUE(connection.open()) << connection.lastError().toStdString();
        QSqlQuery pairs(connection.database());
        ASSERT_TRUE(pairs.exec(QStringLiteral("SELECT count(*) FROM tSmartDb")) && pairs.next());
        EXPECT_EQ(pairs.value(0).toInt(), 1);
    }
}

TEST_F(CliDbTest, UnusableDatabaseUrlIsReportedWithAnExitCode)
{
    const char* urls[] = {"ftp://x/y", "postgresql://h/shop?bogus=1"};
    const QList<QStringList> commands = {
        {QStringLiteral("db"), QStringLiteral("settings")},
        {QStringLiteral("kb"), QStringLiteral("search"), QStringLiteral("q")}};
    for (const char* url : urls) {
        for (const QStringList& command : commands) {
            SCOPED_TRACE(std::string(url) + " " + command.join(u' ').toStdString());
            const CliRun run =
                runCli(home(), QStringList{QStringLiteral("--db"), QString::fromLatin1(url)} + command);
            EXPECT_NE(run.exitCode, 0);
            EXPECT_TRUE(run.error.contains(QStringLiteral("database URL"))) << run.error.toStdString();
        }
    }
}
