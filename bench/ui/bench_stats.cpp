// The statistics window on a year of tallies for 20 seller accounts (7,300
// day rows in three run modes): reading and summing the tally alone, and
// opening the window on it (the read, the charts, the table, drawn once
// offscreen), against the 200 ms the seller should wait at most. A month of
// the same store beside it. Also the cost of counting one reply in the
// workers' observer, against the 200 ms cycle of a worker.
#include "app/RunServices.h"
#include "base/AppPaths.h"
#include "base/Clock.h"
#include "base/MessageBoxes.h"
#include "engine/DailyTally.h"
#include "records/TMyComm.h"
#include "store/TMyDbCls.h"
#include "store/TallyReport.h"
#include "ui/stats/TfrmStats.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {
constexpr int kAccounts = 20;
constexpr int kDays = 365;
constexpr int kRuns = 9;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F> double medianMs(F&& step)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

void fill(TMyDbCls& store, const QDate& last)
{
    std::mt19937 random(7);
    std::vector<DailyTallyRow> rows;
    rows.reserve(kAccounts * kDays);
    for (int a = 0; a < kAccounts; ++a) {
        for (int d = 0; d < kDays; ++d) {
            DailyTallyRow r;
            r.day = last.addDays(-d);
            r.account = QStringLiteral("shop%1:agent").arg(a);
            r.runMode = 1 + a % 3; // an account keeps its mode: one row a day
            const int q = 20 + static_cast<int>(random() % 200);
            r.questions = q;
            if (r.runMode == 1) {
                r.assistShown = q * 8 / 10;
                r.assistTaken = q / 2;
                r.learned = q / 10;
            } else if (r.runMode == 2) {
                r.exact = q / 4;
                r.keyword = q / 3;
                r.similar = q / 10;
                r.handOff = q / 20;
                r.fallback = q - r.exact - r.keyword - r.similar - r.handOff;
            } else {
                r.menu = q * 9 / 10;
                r.fallback = q - r.menu;
            }
            for (int b = 0; b < DailyTallyRow::kReplyBuckets; ++b)
                r.replies[static_cast<size_t>(b)] = static_cast<int>(random() % 20);
            rows.push_back(r);
        }
    }
    store.AddTally(rows);
    for (int i = 0; i < 500; ++i)
        store.RecordMiss(QStringLiteral("问题%1有没有").arg(i),
                         QStringLiteral("shop%1:agent").arg(i % kAccounts),
                         QStringLiteral("b(…): 问题%1有没有").arg(i));
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installMessageHandler(std::make_shared<ConsoleMessageHandler>());
    QTemporaryDir dir;
    const QString home = withTrailingSlash(dir.path());
    ensureHomeFolders(home);
    setSoftPath(home);
    RunServices services(home);
    if (!services.openStore()) {
        std::fprintf(stderr, "cannot open the database\n");
        return 1;
    }
    TMyDbCls& store = services.store();
    const QDate last = clockNow().date();
    QElapsedTimer filling;
    filling.start();
    fill(store, last);
    std::printf(
        "store: %d accounts x %d days = %d tally rows, 500 unanswered questions (written in %lld ms)\n\n",
        kAccounts, kDays, kAccounts * kDays, static_cast<long long>(filling.elapsed()));

    struct Range
    {
        const char* name;
        QDate from;
    };
    const Range ranges[] = {{"a year", last.addDays(1 - kDays)}, {"30 days", last.addDays(-29)}};
    std::printf("%-8s | %12s | %12s | %14s\n", "range", "read+sum ms", "window ms", "window / 200ms");
    for (const Range& range : ranges) {
        const double read = medianMs([&] { TallyReport::read(store, range.from, last, {}); });
        const double window = medianMs([&] {
            TfrmStats stats(store, {});
            stats.setRange(range.from, last);
            stats.show();
            // Drawn once, charts included.
            stats.grab();
        });
        std::printf("%-8s | %12.1f | %12.1f | %14.2f\n", range.name, read, window, window / 200.0);
    }
    {
        const double oneAccount = medianMs([&] {
            TfrmStats stats(store, {});
            stats.setRange(last.addDays(1 - kDays), last);
            stats.setAccount(QStringLiteral("shop7:agent"));
            stats.show();
            stats.grab();
        });
        std::printf("a year, one account (opened on all, then filtered) | window %.1f ms\n", oneAccount);
    }

    // Given a file name: the year's window as a picture, to look at.
    if (argc > 1) {
        TfrmStats stats(store, {});
        stats.resize(1180, 760);
        stats.setRange(last.addDays(1 - kDays), last);
        stats.show();
        stats.grab().save(QString::fromLocal8Bit(argv[1]));
    }

    // What a worker pays per reply: a count in memory under a lock.
    DailyTally tally(0);
    IEngineObserver::AutoAnswer reply;
    reply.seller = QStringLiteral("shop1:agent");
    reply.kind = ReplyKind::Keyword;
    reply.sent = true;
    reply.textPutMs = 120;
    constexpr int kReplies = 1000000;
    QElapsedTimer counting;
    counting.start();
    for (int i = 0; i < kReplies; ++i)
        tally.onAutoAnswer(reply);
    const double perReplyNs = static_cast<double>(counting.nsecsElapsed()) / kReplies;
    QElapsedTimer flushing;
    flushing.start();
    tally.flush();
    std::printf(
        "\ncounting one reply: %.0f ns (%.6f%% of a worker's 200 ms cycle); writing a batch: %.2f ms\n",
        perReplyNs, perReplyNs / 2e8 * 100.0, static_cast<double>(flushing.nsecsElapsed()) / 1e6);
    return 0;
}
