// Start-up cost of the data store on a large database: open, no-op upgrade and
// compaction of a file with 100,000 knowledge-base entries and 1,000,000 keyword
// rows, and the file size. Start-up compacts only when the free-page check says
// it pays, so the compaction's time is set beside what that check costs.
//
//   bench_store [--entries N] [--keywords K] [--dir DIR]
#include "records/TMyComm.h"
#include "store/DbConnection.h"
#include "store/DbError.h"
#include "store/TMyDbCls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <random>

namespace {
// The value is the argument right after the name, so "--entries 500" gives 500. A name that is
// absent or stands last on the line gives the fallback. Text that is no number becomes 0 through
// toInt(), not the fallback.
int optionValue(const QStringList& args, const QString& name, int fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

// Turns Qt's false return into a DbError, so a failed insert stops the generation at once instead
// of leaving rows out unnoticed.
void exec(QSqlQuery& query)
{
    if (!query.exec())
        throw DbError(query.lastError().text());
}

// Questions of 10-40 characters and answers made of common characters;
// keywords are two-character words drawn from the same text.
void generate(DbConnection& connection, int entries, int keywordsPerEntry)
{
    static const QString alphabet = QStringLiteral(
        "我你他的是了在有不这个们来到时大地为子中上说生国年着就那和要她出也得里后自以会家可下而过天去能对小多"
        "然于心"
        "学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些所同日手又行意动方期它头经"
        "长儿回位"
        "分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活正感快递包邮发货退换尺码颜色价格优惠");
    // The fixed seed makes every run draw the same text for the same options, which keeps timings
    // comparable between runs.
    std::mt19937 random(20130512);
    // Each character of the alphabet is one UTF-16 unit, so indexing by QChar cannot cut a
    // character in half. All draws share one generator, so adding or moving a call changes all the
    // text after it.
    const auto pick = [&](int length) {
        QString text;
        text.reserve(length);
        for (int i = 0; i < length; ++i)
            text += alphabet[static_cast<qsizetype>(random() % alphabet.size())];
        return text;
    };
    QSqlDatabase& db = connection.database();
    QSqlQuery entry(db);
    QSqlQuery word(db);
    // The placeholder :id stands twice in the first statement, so iSort gets the same value as
    // iSmartId. Both statements are prepared once and only rebound in the loops, which spares
    // parsing the SQL for each row.
    if (!entry.prepare(QStringLiteral("INSERT INTO tSmartDb (iSmartId, iClassID, iCateType, cShortKey, "
                                      "cAnswersMsg, cAdvisoryMsg, iFrequency, "
                                      "iKeyCount, iSort, bIsOver, iOptId, dAddTime) VALUES (:id, -1, 0, '', "
                                      ":answer, :question, 1, :count, :id, "
                                      "1, 0, :now)")) ||
        !word.prepare(
            QStringLiteral("INSERT INTO tWordList (iSmartId, cWord, fWeights, iWordCount, fScore) VALUES "
                           "(:id, :word, :weight, :count, 100)")))
        throw DbError(entry.lastError().text() + word.lastError().text());
    const QDateTime now = QDateTime::currentDateTime();
    // The weights of one entry add up to 1: with 10 keywords each row gets 0.1.
    const double weight = 1.0 / keywordsPerEntry;
    connection.beginTransaction();
    for (int id = 1; id <= entries; ++id) {
        const QString question = pick(10 + static_cast<int>(random() % 31));
        entry.bindValue(QStringLiteral(":id"), id);
        entry.bindValue(QStringLiteral(":answer"), pick(20 + static_cast<int>(random() % 60)));
        entry.bindValue(QStringLiteral(":question"), question);
        entry.bindValue(QStringLiteral(":count"), keywordsPerEntry);
        entry.bindValue(QStringLiteral(":now"), now);
        exec(entry);
        for (int k = 0; k < keywordsPerEntry; ++k) {
            word.bindValue(QStringLiteral(":id"), id);
            // The start wraps at size - 1, so two characters are left even at the last start: a
            // question of 10 characters has starts 0 to 8, and k = 5 gives 10 % 9 = 1. The
            // appended k keeps the words of one entry distinct when the starts repeat.
            word.bindValue(QStringLiteral(":word"),
                           QString(question.mid((k * 2) % (question.size() - 1), 2) + QString::number(k)));
            word.bindValue(QStringLiteral(":weight"), weight);
            word.bindValue(QStringLiteral(":count"), keywordsPerEntry);
            exec(word);
        }
        // Commits in batches to bound the size of a transaction: with 10 keywords, one batch is
        // 20,000 entries and 200,000 keyword rows. A new transaction is opened at once, so the
        // commit after the loop has one to close, even an empty one when the count is a multiple
        // of 20,000.
        if (id % 20000 == 0) {
            connection.commit();
            connection.beginTransaction();
        }
    }
    connection.commit();
    // Moves the write-ahead log into the database file and empties the log, so that the timed open
    // does not start with the log of the generation.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

double ms(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

void print(const char* what, double value, const char* unit)
{
    std::printf("%-44s %12.1f %s\n", what, value, unit);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int entries = optionValue(args, QStringLiteral("--entries"), 100000);
    const int keywords = optionValue(args, QStringLiteral("--keywords"), 10);
    // Removed with its contents on leaving main, after the connections in the try block are gone.
    // Without --dir each run therefore generates its own database; with --dir the file stays and a
    // later run measures it again.
    QTemporaryDir temp;
    const qsizetype dirIndex = args.indexOf(QStringLiteral("--dir"));
    const QString folder = dirIndex >= 0 && dirIndex + 1 < args.size() ? args[dirIndex + 1] : temp.path();
    QDir().mkpath(folder);
    MyComm = std::make_unique<TMyComm>();

    try {
        DbConnectionSettings settings = DbConnectionSettings::fromUrl({}, folder);
        // Has to be read before anything opens the database, as opening creates a missing SQLite
        // file.
        const bool fresh = !QFileInfo::exists(settings.filePath);
        QElapsedTimer timer;
        if (fresh) {
            // This connection lives only in this block, so the open timed below starts from a
            // closed database.
            DbConnection connection(settings);
            if (!connection.open())
                throw DbError(connection.lastError());
            timer.start();
            generate(connection, entries, keywords);
            std::printf("generated %d entries, %d keyword rows in %.1f s\n", entries, entries * keywords,
                        ms(timer) / 1000);
        }

        // What start-up does: open, upgrade, compact.
        timer.start();
        DbConnection connection(settings);
        if (!connection.open())
            throw DbError(connection.lastError());
        const double openMs = ms(timer);
        TMyDbCls store(connection);

        timer.start();
        const bool upgraded = store.UpDbField();
        const double upgradeMs = ms(timer);

        // The check start-up runs to skip a compaction with nothing to gain.
        timer.start();
        // Both checks have to come before the compaction, which changes the free pages they look
        // at.
        const bool pays = connection.compactionPays();
        const double paysMs = ms(timer);
        timer.start();
        QSqlQuery pages(connection.database());
        pages.exec(QStringLiteral("SELECT (SELECT freelist_count FROM pragma_freelist_count), "
                                  "(SELECT page_count FROM pragma_page_count)"));
        pages.next();
        const qint64 freePages = pages.value(0).toLongLong();
        const qint64 allPages = pages.value(1).toLongLong();
        // Ends the SELECT, so that no statement is still active on the connection when the
        // compaction runs.
        pages.finish();
        const double checkMs = ms(timer);

        const qint64 sizeBefore = connection.fileSize();
        timer.start();
        const bool compacted = connection.MyCompactDatabase();
        const double compactMs = ms(timer);
        const qint64 sizeAfter = connection.fileSize();

        // A second compaction right after: nothing left to reclaim, the same price.
        timer.start();
        connection.MyCompactDatabase();
        const double secondCompactMs = ms(timer);

        // The counts are the option values; nothing is counted in the file, also when an existing
        // one is reused.
        std::printf("database: %d entries, %d keyword rows (%s)\n", entries, entries * keywords,
                    qPrintable(settings.filePath));
        print("open (checks, WAL, indexes)", openMs, "ms");
        print(upgraded ? "upgrade (no-op)" : "upgrade (FAILED)", upgradeMs, "ms");
        print(compacted ? "compaction" : "compaction (FAILED)", compactMs, "ms");
        print("compaction again, nothing to reclaim", secondCompactMs, "ms");
        print("free-page check", checkMs, "ms");
        print(pays ? "compactionPays() (yes)" : "compactionPays() (no)", paysMs, "ms");
        // Leaves out the free-page checks and the second compaction, so it is the cost of a
        // start-up that does compact.
        print("start-up total (open + upgrade + compaction)", openMs + upgradeMs + compactMs, "ms");
        print("file size before compaction", static_cast<double>(sizeBefore) / (1024.0 * 1024.0), "MiB");
        print("file size after compaction", static_cast<double>(sizeAfter) / (1024.0 * 1024.0), "MiB");
        std::printf("%-44s %12lld of %lld\n", "free pages before compaction",
                    static_cast<long long>(freePages), static_cast<long long>(allPages));
        // The lower bound of 0.001 ms keeps the division defined when the check is too quick to
        // measure. A compaction of 800 ms against a check of 0.2 ms prints 4000x.
        std::printf("%-44s %12.0fx\n", "ratio compaction / free-page check",
                    compactMs / std::max(checkMs, 0.001));
    } catch (const DbError& error) {
        // A false result from the upgrade or the compaction does not lead here: it shows as FAILED
        // in the table and the exit code stays 0.
        std::fprintf(stderr, "bench_store: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
