/*
 * Imports a chat log with two threads: a reader parses lines into question-answer pairs and
 * gathers them into batches, while the calling thread has each batch saved through m_onStore. They
 * meet at a one-batch slot, ready, guarded by mutex and signalled through changed; readerDone and
 * stop tell the other side that no more will come or is wanted. The reader counts in its own
 * Result, which is merged after it has been joined. Batch size adapts to the saving time, unless
 * it is fixed.
 */
#include "ChatLogImport.h"

#include "base/Log.h"
#include "chatclient/ChatLogParser.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"
#include "store/DbError.h"
#include "store/DbTransaction.h"
#include "store/TMyDbCls.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace {
constexpr int kQuestionLength = 255;
}

ChatLogImport::ChatLogImport(TMyDbCls& store, const TMyDict* dict, StepRunner onStore)
    : m_store(store), m_dict(dict), m_onStore(std::move(onStore))
{
    if (!m_onStore)
        m_onStore = [](const std::function<void()>& step) { step(); };
}

ChatLogImport::Result ChatLogImport::run(const QString& path, const Progress& progress)
{
    Result result;
    ChatLogFile file;
    if (!file.open(path, &result.error))
        return result;
    result.opened = true;

    // A reading thread turns lines into batches of pairs, with their keywords
    // and rows of the similar-question index, while the batch before is being
    // saved: at most one batch waits between the two.
    struct Batch
    {
        std::vector<tNodeData> nodes;
        std::vector<StoredQuestion> questions;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Batch> ready;
    bool readerDone = false;
    std::atomic<bool> stop{false}; // the saving side failed: read no further
    std::atomic<int> batchSize{m_batchSize};
    Result read; // the reader's counts

    auto handOver = [&](Batch& batch) {
        if (batch.nodes.empty())
            return true;
        std::unique_lock lock(mutex);
        // Waits until the slot is free; stop also ends the wait, since a failed saver will never
        // empty the slot.
        changed.wait(lock, [&] { return !ready || stop; });
        if (stop)
            return false;
        ready = std::move(batch);
        batch = {};
        changed.notify_all();
        return true;
    };
    auto readLines = [&] {
        ChatLogParser parser;
        QString line;
        Batch batch;
        if (file.readLine(line)) {
            parser.setOwner(line);
            ChatLogPair pair;
            while (!stop && file.readLine(line)) {
                // Runs on the reader's thread for each line after the first; false stops reading,
                // and the pairs gathered so far are still handed over below.
                if (progress && !progress(file.position(), file.size())) {
                    read.cancelled = true;
                    break;
                }
                ++read.lines;
                if (!parser.feedLine(line, pair))
                    continue;
                ++read.pairs;
                tNodeData node = tNodeData::LearnedPair(pair.question.left(kQuestionLength), pair.answer,
                                                        m_dict, MyComm ? MyComm->MyCommonWords : nullptr,
                                                        MyComm ? MyComm->MySynonyms : nullptr);
                node.iFrequency = 0;
                // A question without keywords is dropped; it still counts in read.pairs, so 10
                // pairs with 3 skipped leave 7 to save.
                if (node.WordList.count() == 0) {
                    ++read.skipped;
                    continue;
                }
                // Taken before node is moved away; both vectors grow together, so the same index
                // means the same pair.
                batch.questions.push_back(TMyDbCls::learnedQuestionOf(node));
                batch.nodes.push_back(std::move(node));
                if (int(batch.nodes.size()) >= batchSize && !handOver(batch))
                    break;
            }
        }
        // Hands over the last, partly filled batch. After stop it returns at once, and an empty
        // batch is ignored.
        handOver(batch);
    };
    {
        std::jthread reader([&] {
            try {
                readLines();
            } catch (const std::exception& e) {
                read.error = QStringLiteral("读取失败：%1").arg(QString::fromLocal8Bit(e.what()));
            }
            // Reached after a caught exception too; otherwise the saving side would wait for ever.
            std::lock_guard lock(mutex);
            readerDone = true;
            changed.notify_all();
        });
        // However the saving side leaves (an exception from the hand-over
        // too), the reader is told to stop before it is joined.
        struct StopReader
        {
            std::mutex& mutex;
            std::condition_variable& changed;
            std::atomic<bool>& stop;
            ~StopReader()
            {
                // The lock matters although stop is atomic: without it, a reader that has just
                // tested its condition could go to sleep after the notify and miss it.
                std::lock_guard lock(mutex);
                stop = true;
                changed.notify_all();
            }
        } stopReader{mutex, changed, stop};

        bool longWrites = false;
        auto endLongWrites = [&] {
            if (std::exchange(longWrites, false))
                m_onStore([&] { m_store.connection().endLongWrites(); });
        };
        try {
            for (;;) {
                Batch batch;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return ready || readerDone; });
                    // A batch left in the slot is saved even when the reader has finished; only an
                    // empty slot then ends the loop.
                    if (!ready)
                        break;
                    batch = std::move(*ready);
                    // Freed before saving, so the reader can hand over the next batch meanwhile.
                    ready.reset();
                    changed.notify_all();
                }
                bool ok = true;
                qint64 savedInMs = 0;
                // The step uses locals by reference and its outcome is read right after, so
                // m_onStore must not return before the step has run.
                m_onStore([&] {
                    QElapsedTimer timer;
                    timer.start();
                    if (!longWrites) {
                        m_store.connection().beginLongWrites();
                        longWrites = true;
                    }
                    try {
                        DbTransaction transaction(m_store.connection());
                        const int saved = m_store.SaveLearnedBatch(batch.nodes, batch.questions);
                        transaction.commit();
                        // Added after the commit, so imported covers stored batches only, and
                        // these stay when a later batch fails.
                        result.imported += saved;
                    } catch (const DbError& e) {
                        result.error = QStringLiteral("保存失败：%1").arg(e.what());
                        ok = false;
                    }
                    savedInMs = timer.elapsed();
                });
                if (!ok) {
                    std::lock_guard lock(mutex);
                    stop = true;
                    changed.notify_all();
                    break;
                }
                if (!m_fixedBatchSize) {
                    // Scales the batch towards kBatchMs per save: one that took twice as long
                    // leads to half its size, one that took half as long to double, within the
                    // limits below. A time of 0 ms counts as 1 to avoid dividing by zero.
                    const qint64 sized =
                        qint64(batch.nodes.size()) * kBatchMs / std::max<qint64>(savedInMs, 1);
                    m_batchSize = int(std::clamp<qint64>(sized, kMinBatch, kMaxBatch));
                    batchSize = m_batchSize;
                }
            }
        } catch (...) {
            // The usual log limit comes back whatever ended the saving.
            try {
                // A second exception here is swallowed, so that the one that ended the saving is
                // the one rethrown.
                endLongWrites();
            } catch (...) {
            }
            throw;
        }
        endLongWrites();
    } // the reader has ended

    result.pairs = read.pairs;
    result.skipped = read.skipped;
    result.cancelled = read.cancelled;
    // A saving error wins over a reading error.
    if (result.error.isEmpty())
        result.error = read.error;
    result.lines = read.lines;
    result.bytes = file.position();
    result.overlongLines = file.overlongLines();
    result.undecodableLines = file.undecodableLines();
    result.binaryLines = file.binaryLines();
    if (result.skippedLines() > 0)
        logProblem("importing a chat log",
                   QStringLiteral("%1 lines skipped: %2 overlong, %3 undecodable, %4 binary")
                       .arg(result.skippedLines())
                       .arg(result.overlongLines)
                       .arg(result.undecodableLines)
                       .arg(result.binaryLines));
    if (progress && !result.cancelled)
        progress(file.size(), file.size());
    return result;
}

QString ChatLogImport::summary(const Result& result)
{
    QString text = result.failed() ? QStringLiteral("导入数据失败！")
                                   : QStringLiteral("导入数据完成，共导入%1条数据！").arg(result.imported);
    if (result.skippedLines() > 0) {
        QStringList why;
        // Only the kinds that occurred are named: 2 overlong lines and 1 binary line give
        // "过长2行，含二进制内容1行".
        if (result.overlongLines > 0)
            why << QStringLiteral("过长%1行").arg(result.overlongLines);
        if (result.undecodableLines > 0)
            why << QStringLiteral("编码无法识别%1行").arg(result.undecodableLines);
        if (result.binaryLines > 0)
            why << QStringLiteral("含二进制内容%1行").arg(result.binaryLines);
        text += QStringLiteral("\n已跳过%1行（%2）。")
                    .arg(result.skippedLines())
                    .arg(why.join(QStringLiteral("，")));
    }
    if (result.cancelled)
        text += QStringLiteral("\n导入已取消，已导入的数据已保存。");
    if (!result.error.isEmpty())
        text += u'\n' + result.error;
    return text;
}
