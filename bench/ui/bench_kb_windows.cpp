// The knowledge-base manager on a 100,000-entry knowledge base: opening it,
// a text filter, a page forward and back; the teaching list over 100,000
// recorded misses; and the chat-log import of a generated 10 MB log, side by
// side with saving the same pairs one by one through SaveNodeDb, each in a
// transaction of its own. Windows are real widgets, offscreen.
#include "KbGenerator.h"
#include "RatioReporter.h"

#include "app/ChatLogImport.h"
#include "base/Clock.h"
#include "base/MessageBoxes.h"
#include "chatclient/ChatLogParser.h"
#include "matching/ShippedDictionary.h"
#include "matching/TMyDict.h"
#include "records/TMyComm.h"
#include "store/DbTransaction.h"
#include "store/DirectStatements.h"
#include "ui/conversation/TfrmTeachNext.h"
#include "ui/manage/TfrmQAutoDb.h"

#include <QApplication>
#include <QTableWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

// These pointers borrow main's locals, and the log figures come from writeLog. main fills them in
// before it runs the benchmarks.
TMyDict* g_dict = nullptr;
kbgen::Kb* g_kb = nullptr;
QString g_logPath;
qint64 g_logBytes = 0;
int g_logPairs = 0; // question-and-answer line pairs written

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Each step timed on its own; Google Benchmark keeps the mean.
void BM_OpenManager(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        TfrmQAutoDb window(*g_kb->store, 50, g_dict);
        window.applyFilter({});
        // SetIterationTime takes seconds. The window is destroyed at the end of the round, after
        // the time has been taken, so closing it is not counted.
        state.SetIterationTime(msSince(start) / 1000.0);
    }
}

void BM_TextFilter(benchmark::State& state)
{
    TfrmQAutoDb window(*g_kb->store, 50, g_dict);
    BrowseFilter filter;
    filter.addContains(QStringLiteral("cAdvisoryMsg"), QStringLiteral("发货"));
    for (auto _ : state) {
        const auto start = Clock::now();
        window.applyFilter(filter);
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    state.counters["matches"] = window.cursor().RecCount();
}

void BM_PageForwardAndBack(benchmark::State& state)
{
    TfrmQAutoDb window(*g_kb->store, 50, g_dict);
    window.applyFilter({});
    for (int i = 0; i < 900; ++i) // somewhere in the middle
        window.nextPage();
    for (auto _ : state) {
        const auto start = Clock::now();
        window.nextPage();
        window.priorPage();
        // Forward and back return to the page the round started on, so the rounds stay comparable.
        // Dividing by 2000 turns milliseconds into seconds and halves them: 8 ms for the two steps
        // give 0.004 s, 4 ms a page.
        state.SetIterationTime(msSince(start) / 2000.0); // per page
    }
    state.counters["page"] = window.cursor().PageNo();
}

void BM_TeachNextList(benchmark::State& state)
{
    TfrmTeachNext list(*g_kb->store, g_dict);
    for (auto _ : state) {
        const auto start = Clock::now();
        list.refresh();
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    state.counters["rows"] = list.table()->rowCount();
}

// A fresh store for each import, so both ways write the same rows.
struct FreshStore
{
    // Declaration order matters: members are destroyed in reverse, so the store goes before the
    // connection it was built on, and both before the directory that holds the database files.
    QTemporaryDir dir;
    std::unique_ptr<DbConnection> connection;
    std::unique_ptr<TMyDbCls> store;
    FreshStore()
    {
        connection = std::make_unique<DbConnection>(DbConnectionSettings::fromUrl({}, dir.path()));
        if (!connection->open())
            std::exit(1);
        store = std::make_unique<TMyDbCls>(*connection);
    }
};

// Each pair of the log as the import reads them, until `onPair` returns false.
void forEachPair(const std::function<bool(const ChatLogPair&)>& onPair)
{
    ChatLogFile file;
    QString error;
    file.open(g_logPath, &error);
    ChatLogParser parser;
    QString line;
    // The first line of the log is the owner's name, which writeLog puts there; the parser is told
    // it before the first message line.
    if (file.readLine(line))
        parser.setOwner(line);
    ChatLogPair pair;
    while (file.readLine(line)) {
        // feedLine returns true when a line completes a pair, and && keeps onPair from seeing one
        // that is not ready. A false from onPair ends the reading early, which the one-by-one
        // import uses to stop at its share.
        if (parser.feedLine(line, pair) && !onPair(pair))
            return;
    }
}

void BM_ImportBatched(benchmark::State& state)
{
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshStore fresh;
        state.ResumeTiming();
        // The clock starts once the empty database exists. Under manual timing this start, not
        // PauseTiming, decides what is counted; building the importer is included.
        const auto start = Clock::now();
        ChatLogImport importer(*fresh.store, g_dict);
        imported = importer.run(g_logPath).imported;
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    state.SetBytesProcessed(state.iterations() * g_logBytes);
    state.counters["entries"] = imported;
}

// Saving pair by pair commits every pair on its own and takes many times as
// long: it runs on the first share of the log (VERBANDO_BENCH_ONE_BY_ONE_SHARE,
// 1/10 unless set), and its time is scaled to the whole log by pairs read. The
// early pairs meet a smaller store than the late ones, so the scaled time is
// if anything short.
int oneByOneShare()
{
    // An unset or non-numeric variable reads as 0, so those cases fall back to 10, as zero and
    // negative numbers do.
    const int share = qEnvironmentVariableIntValue("VERBANDO_BENCH_ONE_BY_ONE_SHARE");
    return share > 0 ? share : 10;
}

void BM_ImportOneByOne(benchmark::State& state)
{
    int imported = 0;
    int pairsRead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FreshStore fresh;
        state.ResumeTiming();
        const auto start = Clock::now();
        imported = 0;
        pairsRead = 0;
        // With 60,000 pairs and a share of 10 the reading stops at 6,000. The limit counts pairs
        // read, not pairs saved, since the scaling below divides by the pairs read.
        const int stopAt = std::max(1, g_logPairs / oneByOneShare());
        forEachPair([&](const ChatLogPair& pair) {
            ++pairsRead;
            tNodeData node = tNodeData::LearnedPair(pair.question.left(255), pair.answer, g_dict,
                                                    MyComm->MyCommonWords, MyComm->MySynonyms);
            node.iFrequency = 0;
            // A pair without keywords is not saved or counted as an entry, though it has already
            // been counted as read.
            if (node.WordList.count() > 0 && fresh.store->SaveNodeDb(node, 1))
                ++imported;
            return pairsRead < stopAt;
        });
        // Scales the time up to the whole log: 30 s for 6,000 of 60,000 pairs are reported as 300
        // s. The max guards the division when no pair was read. Because of this scaling the byte
        // count below is the full log's.
        state.SetIterationTime(msSince(start) / 1000.0 * double(g_logPairs) / double(std::max(1, pairsRead)));
    }
    state.SetBytesProcessed(state.iterations() * g_logBytes);
    state.counters["entries"] = imported;
    state.counters["share_read"] = double(pairsRead) / double(std::max(1, g_logPairs));
}

// The rows the import writes and nothing else: each pair's entry, keyword
// rows and stored question, worked out beforehand and inserted with plain
// prepared SQLite statements, without the look-ups the import makes for an
// earlier entry with the same answer, its keywords and its phrasings. No
// import that writes these rows can take less on this machine: the floor the
// import is measured against. Arg: pairs per transaction, 0 for the whole log in one.
struct PreparedPair
{
    QString answer;
    QString question;
    QStringList words;
    StoredQuestion stored;
};
// Filled once by the first rows_only run and kept, so the 2500 run and the whole-log run insert
// the same rows.
std::vector<PreparedPair> g_prepared;

void prepareRows()
{
    forEachPair([](const ChatLogPair& pair) {
        const tNodeData node = tNodeData::LearnedPair(pair.question.left(255), pair.answer, g_dict,
                                                      MyComm->MyCommonWords, MyComm->MySynonyms);
        // Dropping pairs without keywords matches BM_ImportOneByOne and also keeps the weight 1 /
        // words.size() in BM_RowsOnly from dividing by zero.
        if (node.WordList.count() > 0)
            g_prepared.push_back({node.GetNameText(false), TMyDbCls::learnedQuestionText(node),
                                  node.WordList.items(), TMyDbCls::learnedQuestionOf(node)});
        return true;
    });
}

void BM_RowsOnly(benchmark::State& state)
{
    if (g_prepared.empty())
        prepareRows();
    // An Arg of 2500 splits 6,000 pairs into batches of 2,500, 2,500 and 1,000; an Arg of 0 makes
    // the batch as large as the list.
    const std::size_t perTransaction =
        state.range(0) > 0 ? std::size_t(state.range(0)) : std::max<std::size_t>(g_prepared.size(), 1);
    for (auto _ : state) {
        state.PauseTiming();
        FreshStore fresh;
        sqlite3* db = DirectStatements::handleOf(fresh.connection->database());
        const QString added = QDateTime::currentDateTime().toString(Qt::ISODate);
        state.ResumeTiming();
        const auto start = Clock::now();
        fresh.connection->beginLongWrites();
        sqlite3_stmt* entry = nullptr;
        sqlite3_stmt* word = nullptr;
        sqlite3_stmt* question = nullptr;
        // Prepared once a round and reused for each entry. The placeholders are, in order, answer,
        // question, time and keyword count, so a change of the columns has to be carried over to
        // the bind calls below.
        sqlite3_prepare_v2(
            db,
            "INSERT INTO tSmartDb (cAnswersMsg, cShortKey, iClassID, cAdvisoryMsg, dAddTime, "
            "iFrequency, iCateType, bIsOver, iOptId, iKeyCount) VALUES (?, '', -1, ?, ?, 0, 0, 1, 0, ?)",
            -1, &entry, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO tWordList (cWord, iSmartId, fWeights, iWordCount, fScore) "
                           "VALUES (?, ?, ?, ?, 100.0)",
                           -1, &word, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO tSmartQuestion (iSmartId, iPhrase, cQuestion, iLength, cTerms, iSeq) "
                           "VALUES (?, ?, ?, ?, ?, 1)",
                           -1, &question, nullptr);
        // An insert returns no rows, so SQLITE_DONE is its one good end; a failure ends the
        // program, since a floor with missing rows would look too fast. Reset readies the
        // statement for the next row but keeps its bindings, so each use binds every parameter
        // again.
        auto step = [](sqlite3_stmt* statement) {
            if (sqlite3_step(statement) != SQLITE_DONE)
                std::exit(1);
            sqlite3_reset(statement);
        };
        for (std::size_t at = 0; at < g_prepared.size(); at += perTransaction) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (std::size_t i = at; i < std::min(g_prepared.size(), at + perTransaction); ++i) {
                const PreparedPair& p = g_prepared[i];
                DirectStatements::bindText(entry, 1, p.answer);
                DirectStatements::bindText(entry, 2, p.question);
                DirectStatements::bindText(entry, 3, added);
                sqlite3_bind_int(entry, 4, int(p.words.size()));
                step(entry);
                // Read at once: the keyword inserts below change the last row id, and both the
                // keyword rows and the stored question need the entry's.
                const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
                for (const QString& w : p.words) {
                    DirectStatements::bindText(word, 1, w);
                    sqlite3_bind_int64(word, 2, id);
                    // The keywords share a weight of 1 equally: four words get 0.25 each.
                    sqlite3_bind_double(word, 3, 1.0 / double(p.words.size()));
                    sqlite3_bind_int(word, 4, int(p.words.size()));
                    step(word);
                }
                if (p.stored.indexable()) {
                    sqlite3_bind_int64(question, 1, id);
                    sqlite3_bind_int(question, 2, p.stored.phrase);
                    DirectStatements::bindText(question, 3, p.stored.text);
                    sqlite3_bind_int(question, 4, p.stored.length);
                    DirectStatements::bindText(question, 5, p.stored.terms);
                    step(question);
                }
            }
            // The commit lies inside the measured time, and small batches pay for it more often;
            // that difference is what the two Args bring out.
            if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
                std::exit(1);
        }
        // The handle belongs to the connection, which is closed with the store at the end of the
        // round. SQLite cannot fully close a connection while statements are open, so they go
        // first.
        sqlite3_finalize(entry);
        sqlite3_finalize(word);
        sqlite3_finalize(question);
        fresh.connection->endLongWrites();
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    state.SetBytesProcessed(state.iterations() * g_logBytes);
    state.counters["entries"] = double(g_prepared.size());
}

// About 10 MB: a seller's day of conversations, each line a buyer's question
// or the seller's answer.
void writeLog(const QString& path, const kbgen::Vocabulary& v, qint64 bytes)
{
    // The fixed seed gives the same log for the same vocabulary and size; entries with a larger
    // weight are drawn more often.
    std::mt19937 rng(7);
    std::discrete_distribution<int> pick(v.weights.begin(), v.weights.end());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    QByteArray out = "seller\n";
    int n = 0;
    // The size is tested before a pair is added, so the log ends with a full pair and runs over
    // the wanted size by at most that pair's two lines.
    while (out.size() < bytes) {
        // One pair per second: n = 3661 gives 01:01:01, and after 86,400 pairs the clock starts at
        // 00:00:00 again with the same date.
        const QString t = QStringLiteral("2024-03-10 %1:%2:%3")
                              .arg(n / 3600 % 24, 2, 10, QChar(u'0'))
                              .arg(n / 60 % 60, 2, 10, QChar(u'0'))
                              .arg(n % 60, 2, 10, QChar(u'0'));
        // The date and the blank after it take 11 characters; what remains is the time alone,
        // which both lines repeat in brackets.
        const QString mark = t.mid(11);
        out += QStringLiteral("%1 buyer%2(%3): %4\n")
                   .arg(t)
                   .arg(n % 5000)
                   .arg(mark, kbgen::makeQuestion(v, pick, rng))
                   .toUtf8();
        out += QStringLiteral("%1 seller(%2): 亲，%3，回复%4\n")
                   .arg(t, mark, kbgen::makeQuestion(v, pick, rng))
                   .arg(n % 20000)
                   .toUtf8();
        ++n;
    }
    file.write(out);
    // The real size, not the wanted one, because throughput is worked out from it.
    g_logBytes = out.size();
    g_logPairs = n;
}

void recordMisses(TMyDbCls& store, int count)
{
    std::mt19937 rng(11);
    // One transaction around the lot. With one to three records per question, 100,000 questions
    // make about 200,000 calls, and committing each on its own would dominate the set-up.
    DbTransaction transaction(store.connection());
    for (int i = 0; i < count; ++i) {
        const QString q = QStringLiteral("没有答案的问题%1").arg(i);
        const int repeats = 1 + int(rng() % 3);
        for (int r = 0; r < repeats; ++r)
            store.RecordMiss(q, QStringLiteral("shop%1").arg(rng() % 3), QStringLiteral("b: ") + q);
    }
    transaction.commit();
}
} // namespace

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform when it is constructed. A value
    // set outside is overwritten.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installMessageHandler(std::make_shared<RecordingMessageHandler>());
    MyComm = std::make_unique<TMyComm>();
    MyComm->iMaxQKey = 50;
    TMyDict dict;
    dict.LoadDictFromFile(shippedDictionaryPath());
    if (dict.DictLen() == 0) {
        std::fprintf(stderr, "no shipped dictionary (build the verbando_dictionary target)\n");
        return 1;
    }
    MyComm->MyDict = &dict;
    g_dict = &dict;

    const kbgen::Vocabulary v = kbgen::vocabulary(dict, true);
    kbgen::Kb kb;
    kbgen::generate(kb, dict, v, 100000, false);
    g_kb = &kb;
    recordMisses(*kb.store, 100000);
    QTemporaryDir logDir;
    g_logPath = logDir.filePath(QStringLiteral("chat.txt"));
    // VERBANDO_BENCH_LOG_MB makes the log smaller on a busy machine.
    const int logMb = qEnvironmentVariableIsSet("VERBANDO_BENCH_LOG_MB")
                          ? qEnvironmentVariableIntValue("VERBANDO_BENCH_LOG_MB")
                          : 10;
    // At least 1 MB, whatever the variable says. The cast comes first so that the product is
    // worked out in 64 bits: 2048 MB would overflow an int.
    writeLog(g_logPath, v, qint64(std::max(logMb, 1)) * 1024 * 1024);
    std::printf("knowledge base: 100000 entries; misses: 100000 questions; chat log: %.1f MB\n",
                double(g_logBytes) / 1048576.0);

    // UseManualTime makes the library take the times passed to SetIterationTime. It also adds
    // /manual_time to the name, as Iterations adds its count.
    benchmark::RegisterBenchmark("open_manager", BM_OpenManager)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("text_filter", BM_TextFilter)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("page_fwd_back", BM_PageForwardAndBack)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50);
    benchmark::RegisterBenchmark("teach_next_list", BM_TeachNextList)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(10);
    benchmark::RegisterBenchmark("import_batched", BM_ImportBatched)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    // Each Arg makes a run of its own and becomes part of the name, /2500 and /0.
    benchmark::RegisterBenchmark("rows_only", BM_RowsOnly)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Arg(2500)
        ->Arg(0);
    benchmark::RegisterBenchmark("import_one_by_one", BM_ImportOneByOne)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(RatioReporter::Clock::Real);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf(
        "targets: open_manager, text_filter, page_fwd_back (per page), teach_next_list each < 100 ms; "
        "import_batched >= 5 MB/s\n");
    std::printf("import_one_by_one: saved the first 1/%d of the log's pairs (share_read), time scaled to the "
                "whole log\n",
                oneByOneShare());
    // Both names must equal the registered ones with their added parts, so a new iteration count
    // above has to be repeated here.
    reporter.printRatio("import_one_by_one/iterations:1/manual_time",
                        "import_batched/iterations:1/manual_time");
    std::printf(
        "rows_only: the import's rows alone, made beforehand and inserted with plain prepared statements, "
        "2500 pairs per transaction (/2500) or the whole log in one (/0): the floor of any import that "
        "writes them\n");
    reporter.printRatio("import_batched/iterations:1/manual_time", "rows_only/2500/iterations:1/manual_time");
    reporter.printRatio("import_batched/iterations:1/manual_time", "rows_only/0/iterations:1/manual_time");
    benchmark::Shutdown();
    // Released here because MyComm is a global that points at the local dict, which is gone once
    // main returns.
    MyComm.reset();
    return 0;
}
