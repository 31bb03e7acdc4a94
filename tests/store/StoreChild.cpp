// A helper process for the store tests: it holds a lock on a database, writes
// into one until it is killed, or opens one as another user.
//
//   store_test_child write-loop FILE [N] prints the number of every committed row
//                                        (on one connection; stops after N rows)
//   store_test_child write-each FILE N [PAUSE_MS]
//                                        the same with a connection of its own per
//                                        row, as one command-line call after another
//                                        (PAUSE_MS apart)
//   store_test_child learn FILE TAG N    N question-answer pairs saved as
//                                        self-learning saves them (read, then write)
//   store_test_child lock FILE           holds an exclusive lock, prints "locked"
//   store_test_child open FILE [UID]     exit 0 when the store opens, 3 when not
#include "matching/tNodeData.h"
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

tGuestbook rowEntry(int i)
{
    tGuestbook entry;
    entry.cClassAccName = QStringLiteral("buyer%1").arg(i % 17);
    entry.cSeftAccName = QStringLiteral("shop:agent");
    entry.cMessage = QStringLiteral("row %1 ").arg(i) + QString(200, u'留');
    entry.dData = QDateTime::currentDateTime();
    return entry;
}

int writeEach(const QString& path, int count, int pauseMs)
{
    for (int i = 1; i <= count; ++i) {
        if (pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
        DbConnection connection(sqliteFile(path));
        if (!connection.open()) {
            std::fprintf(stderr, "%s\n", qPrintable(connection.lastError()));
            return 3;
        }
        TMyDbCls store(connection);
        tGuestbook entry = rowEntry(i);
        if (!store.SaveGuestbook(entry)) {
            std::fprintf(stderr, "row %d not saved\n", i);
            return 5;
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
}

int learn(const QString& path, const QString& tag, int count)
{
    DbConnection connection(sqliteFile(path));
    if (!connection.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.lastError()));
        return 3;
    }
    TMyDbCls store(connection);
    for (int i = 1; i <= count; ++i) {
        tNodeData pair =
            tNodeData::LearnedPair(QStringLiteral("%1 question %2").arg(tag).arg(i),
                                   QStringLiteral("%1 answer %2").arg(tag).arg(i), nullptr, nullptr, nullptr);
        try {
            if (!store.SaveNodeDb(pair, 1)) {
                std::fprintf(stderr, "pair %d not saved\n", i);
                return 5;
            }
        } catch (const std::exception& error) {
            std::fprintf(stderr, "pair %d: %s\n", i, error.what());
            return 5;
        }
    }
    return 0;
}

int writeLoop(const QString& path, int count)
{
    DbConnection connection(sqliteFile(path));
    if (!connection.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(connection.lastError()));
        return 3;
    }
    TMyDbCls store(connection);
    for (int i = 1; count <= 0 || i <= count; ++i) {
        tGuestbook entry;
        entry.cClassAccName = QStringLiteral("buyer%1").arg(i % 17);
        entry.cSeftAccName = QStringLiteral("shop:agent");
        entry.cMessage = QStringLiteral("row %1 ").arg(i) + QString(200, u'留');
        entry.dData = QDateTime::currentDateTime();
        if (!store.SaveGuestbook(entry)) {
            std::fprintf(stderr, "row %d not saved\n", i);
            return 5;
        }
        if (i % 5 == 0) {
            // A multi-statement save too, so the kill can land inside one.
            tBuyerInfo buyer;
            buyer.setcAccNameAndSub(QStringLiteral("buyer%1").arg(i));
            buyer.cRemarks << QStringLiteral("row %1").arg(i);
            store.SetBuyerInfo(buyer, false, QStringLiteral("note %1").arg(i));
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    return 0;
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
#ifdef Q_OS_WIN
    const bool changed = uid < 0; // Windows changes no process's user
#else
    const bool changed =
        uid < 0 || (setgid(static_cast<gid_t>(uid)) == 0 && setuid(static_cast<uid_t>(uid)) == 0);
#endif
    if (!changed) {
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
        return writeLoop(args[2], args.size() > 3 ? args[3].toInt() : 0);
    if (mode == QLatin1String("write-each") && args.size() > 3)
        return writeEach(args[2], args[3].toInt(), args.size() > 4 ? args[4].toInt() : 0);
    if (mode == QLatin1String("learn") && args.size() > 4)
        return learn(args[2], args[3], args[4].toInt());
    if (mode == QLatin1String("lock"))
        return holdLock(args[2]);
    if (mode == QLatin1String("open"))
        return openAs(args[2], args.size() > 3 ? args[3].toInt() : -1);
    return 2;
}
