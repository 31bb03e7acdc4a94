// A helper process for the store tests: it holds a lock on a database, writes
// into one until it is killed, or opens one as another user.
//
//   store_test_child write-loop FILE     prints the number of every committed row
//   store_test_child lock FILE           holds an exclusive lock, prints "locked"
//   store_test_child open FILE [UID]     exit 0 when the store opens, 3 when not
#include "store/DbConnection.h"
#include "store/TMyDbCls.h"
#include "store/tBuyerInfo.h"
#include "store/tGuestbook.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QThread>

#include <cstdio>

#include <unistd.h>

namespace {
DbConnectionSettings sqliteFile(const QString& path)
{
    DbConnectionSettings settings;
    settings.filePath = path;
    settings.busyTimeoutMs = 10000;
    return settings;
}

int writeLoop(const QString& path)
{
    DbConnection connection(sqliteFile(path));
    if (!connection.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.lastError()));
        return 3;
    }
    TMyDbCls store(connection);
    for (int i = 1;; ++i) {
        tGuestbook entry;
        entry.cClassAccName = QStringLiteral("buyer%1").arg(i % 17);
        entry.cSeftAccName = QStringLiteral("shop:agent");
        entry.cMessage = QStringLiteral("row %1 ").arg(i) + QString(200, u'留');
        entry.dData = QDateTime::currentDateTime();
        store.SaveGuestbook(entry);
        if (i % 5 == 0) {
            // A multi-statement save too, so the kill can land inside one.
            tBuyerInfo buyer;
            buyer.setAccNameAndSub(QStringLiteral("buyer%1").arg(i));
            buyer.cRemarks << QStringLiteral("row %1").arg(i);
            store.SetBuyerInfo(buyer, false, QStringLiteral("note %1").arg(i));
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

int holdLock(const QString& path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lock"));
    db.setDatabaseName(path);
    if (!db.open())
        return 3;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE")) ||
        !query.exec(QStringLiteral("INSERT INTO tSetSys (cKey, cValue) VALUES ('held', '1')")))
        return 3;
    std::printf("locked\n");
    std::fflush(stdout);
    QThread::sleep(120);
    return 0;
}

int openAs(const QString& path, int uid)
{
    if (uid >= 0 && (setgid(static_cast<gid_t>(uid)) != 0 || setuid(static_cast<uid_t>(uid)) != 0)) {
        std::fprintf(stderr, "cannot change user\n");
        return 4;
    }
    DbConnection connection(sqliteFile(path));
    if (!connection.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.lastError()));
        return 3;
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString mode = args[1];
    if (mode == QLatin1String("write-loop"))
        return writeLoop(args[2]);
    if (mode == QLatin1String("lock"))
        return holdLock(args[2]);
    if (mode == QLatin1String("open"))
        return openAs(args[2], args.size() > 3 ? args[3].toInt() : -1);
    return 2;
}
