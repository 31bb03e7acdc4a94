// verbando-cli db init|upgrade|compact|settings: the data store from the command line.
#include "CliCommand.h"

#include "base/AppPaths.h"
#include "records/SystemSettings.h"
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/DbError.h"
#include "store/DbSchema.h"
#include "store/TMyDbCls.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace {
// Declared above the registration at the end of the file, which copies it while statics are being
// initialised.
const QString kUsage =
    QStringLiteral("db init|upgrade|compact|settings [--describe]  create, upgrade or compact the database, "
                   "or print every setting (with what it means and its unit)");

// Turns a DbError into exit code 2, so settings that cannot be resolved count as a usage error and
// not as a failed database action.
DbConnectionSettings resolvedSettings(const CliContext& context)
{
    try {
        return DbConnectionSettings::resolve(context.dbUrl, GetSoftPath());
    } catch (const DbError& error) {
        throw CliError{error.message(), 2};
    }
}

// Common entry of all four actions: returns an open connection or throws, so callers need no null
// check. The caller owns the connection and closes it by letting the pointer go.
std::unique_ptr<DbConnection> openDatabase(const CliContext& context)
{
    const DbConnectionSettings settings = resolvedSettings(context);
    // Only SQLite needs the folder, since its database is a file; it must exist before open()
    // runs. For a server database the home folder is not created here.
    if (settings.kind == DbDialect::Kind::Sqlite && !ensureHomeFolders(GetSoftPath()))
        throw CliError{QStringLiteral("cannot create the home folder %1").arg(GetSoftPath())};
    auto connection = std::make_unique<DbConnection>(settings);
    if (!connection->open())
        throw CliError{DbConnection::connectFailedText() + u' ' + connection->lastError()};
    return connection;
}

// Starts the JSON result of each action, so every one names its database and backend under the
// same keys.
QJsonObject describe(const DbConnection& connection)
{
    QJsonObject object;
    object[QStringLiteral("database")] = connection.settings().displayName();
    object[QStringLiteral("backend")] =
        connection.dialect().isSqlite() ? QStringLiteral("sqlite") : QStringLiteral("postgresql");
    return object;
}

int runInit(const CliContext& context)
{
    const DbConnectionSettings settings = resolvedSettings(context);
    // Has to be checked before openDatabase, because opening SQLite creates a missing file and the
    // answer would then always be true. For a server database it stays false and "created" is left
    // out.
    const bool existed = settings.kind == DbDialect::Kind::Sqlite && QFileInfo::exists(settings.filePath);
    auto connection = openDatabase(context);
    QJsonObject result = describe(*connection);
    if (settings.kind == DbDialect::Kind::Sqlite)
        result[QStringLiteral("created")] = !existed;
    QJsonArray tables;
    for (const DbSchema::Table& table : DbSchema::tables()) {
        // Lists only the schema tables actually found in the opened database, so a missing one
        // shows up by its absence.
        if (connection->dialect().tableExists(connection->database(), QLatin1String(table.name)))
            tables.append(QLatin1String(table.name));
    }
    result[QStringLiteral("tables")] = tables;
    cliPrintJson(QJsonDocument(result));
    return 0;
}

int runUpgrade(const CliContext& context)
{
    auto connection = openDatabase(context);
    TMyDbCls store(*connection);
    // The steps and the database are printed even when this returns false, so the JSON shows how
    // far the upgrade came; the message goes to standard error and keeps standard output
    // parseable.
    const bool ok = store.UpDbField();
    QJsonObject result = describe(*connection);
    result[QStringLiteral("ok")] = ok;
    result[QStringLiteral("steps")] = QJsonArray::fromStringList(store.lastUpgradeSteps());
    cliPrintJson(QJsonDocument(result));
    if (!ok)
        cliPrintError(QStringLiteral("the upgrade stopped at a failed step; the rest runs next time"));
    return ok ? 0 : 1;
}

int runCompact(const CliContext& context)
{
    auto connection = openDatabase(context);
    // Read before compacting so both sizes can be compared. A negative value means there is no
    // file size to report, and then both size keys are left out.
    const qint64 before = connection->fileSize();
    QElapsedTimer timer;
    timer.start();
    const bool ok = connection->MyCompactDatabase();
    // Taken right after the compaction, so building and printing the result is not counted.
    const qint64 elapsed = timer.elapsed();
    QJsonObject result = describe(*connection);
    result[QStringLiteral("ok")] = ok;
    if (before >= 0) {
        result[QStringLiteral("sizeBefore")] = before;
        result[QStringLiteral("sizeAfter")] = connection->fileSize();
    }
    result[QStringLiteral("milliseconds")] = elapsed;
    cliPrintJson(QJsonDocument(result));
    return ok ? 0 : 1;
}

int runSettings(const CliContext& context, bool describeRows)
{
    auto connection = openDatabase(context);
    TMyDbCls store(*connection);
    // A local settings object is filled from the store, so printing does not touch the global one.
    TMyComm c;
    store.GetSysSet(c, false);
    // Every row of the settings table in the order it is read, each with the
    // value the program works with and the text the store holds.
    QJsonArray settings;
    for (const SystemSetting& row : SystemSettings::table()) {
        QJsonObject entry;
        entry[QStringLiteral("key")] = QLatin1String(row.key);
        // The value comes from the loaded object and "stored" straight from the table, so a
        // difference between them shows how the stored text was interpreted.
        entry[QStringLiteral("value")] = QJsonValue::fromVariant(SystemSettings::value(row, c));
        entry[QStringLiteral("stored")] = store.GetValue(QLatin1String(row.key));
        if (describeRows) {
            entry[QStringLiteral("description")] = QString::fromUtf8(row.description);
            entry[QStringLiteral("unit")] = QString::fromUtf8(row.unit);
            entry[QStringLiteral("default")] = row.defaultText;
            // Rows without a dialog page get no "dialog" entry.
            if (row.dialog.page != SettingPage::None) {
                QJsonObject dialog{{QStringLiteral("page"), SystemSettings::pageCaption(row.dialog.page)},
                                   {QStringLiteral("caption"), QString::fromUtf8(row.dialog.caption)}};
                // Limits make sense only for number-like kinds, so the boolean and text kinds are
                // printed without minimum and maximum.
                if (row.kind != SettingKind::Boolean && row.kind != SettingKind::Text &&
                    row.kind != SettingKind::TextOrDefault) {
                    dialog[QStringLiteral("minimum")] = row.dialog.minimum;
                    dialog[QStringLiteral("maximum")] = row.dialog.maximum;
                }
                entry[QStringLiteral("dialog")] = dialog;
            }
        }
        settings.append(entry);
    }
    QJsonObject result = describe(*connection);
    result[QStringLiteral("settings")] = settings;
    // The two answer lists are not rows of the settings table, so they are added separately.
    result[QStringLiteral("NMsgAnswersSaveList")] = QJsonArray::fromStringList(c.NMsgAnswersSaveList.items());
    result[QStringLiteral("NMsgAdvisorySaveList")] =
        QJsonArray::fromStringList(c.NMsgAdvisorySaveList.items());
    cliPrintJson(QJsonDocument(result));
    return 0;
}

int runDb(CliContext& context)
{
    // "settings --describe" is the one action with an option.
    const bool describeRows = context.args.size() == 2 && context.args.at(0) == QLatin1String("settings") &&
                              context.args.at(1) == QLatin1String("--describe");
    // Any other form must have exactly one argument, so "init extra" or "settings --other" ends
    // with the usage text. The check also guarantees that first() below has an element.
    if (!describeRows)
        cliExpectArgs(context.args, 1, kUsage);
    const QString action = context.args.first();
    // Database errors from an action become a CliError with the default exit code 1; a CliError
    // thrown inside passes through unchanged and keeps its own code.
    try {
        if (action == QLatin1String("init"))
            return runInit(context);
        if (action == QLatin1String("upgrade"))
            return runUpgrade(context);
        if (action == QLatin1String("compact"))
            return runCompact(context);
        if (action == QLatin1String("settings"))
            return runSettings(context, describeRows);
    } catch (const DbError& error) {
        throw CliError{error.message()};
    }
    throw CliError{QStringLiteral("unknown db action '%1'; usage: %2").arg(action, kUsage), 2};
}

const CliRegistration registration{{QStringLiteral("db"), kUsage, &runDb}};
} // namespace
