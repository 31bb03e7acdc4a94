#pragma once

#include <QString>

#include <atomic>
#include <functional>

class TMyDbCls;
class TMyDict;

// Learns question-and-answer pairs from a chat log exported as text: each
// pair whose question holds a dictionary word is stored the way
// self-learning stores it. Reading, parsing, keyword extraction and cutting
// the questions' terms run on a thread of the import's own, a batch ahead of
// the writes; the writes go through `onStore`, called on the caller's thread
// (the main thread's hand-over in the program, a direct call in tests), one
// transaction per batch, so a stop or an error keeps every batch written
// before it.
class ChatLogImport
{
public:
    struct Result
    {
        bool opened = false; // the file could be read as a chat log
        int imported = 0;    // entries written and committed
        int pairs = 0;       // pairs found in the log
        int skipped = 0;     // pairs whose question holds no dictionary word
        qint64 bytes = 0;    // bytes read
        int lines = 0;       // lines read after the owner's, whole and valid
        // Lines skipped, by why: longer than ChatLogFile::kMaxLineBytes, text
        // in neither UTF-8 nor GBK, holding binary bytes.
        int overlongLines = 0;
        int undecodableLines = 0;
        int binaryLines = 0;
        bool cancelled = false;
        QString error; // why the import stopped early, for the seller

        int skippedLines() const { return overlongLines + undecodableLines + binaryLines; }
        // Nothing could be read: the file was refused, every line was
        // skipped, or reading failed before anything was stored.
        bool failed() const
        {
            return !opened || (lines == 0 && skippedLines() > 0) || (imported == 0 && !error.isEmpty());
        }
    };
    using StepRunner = std::function<void(const std::function<void()>&)>;
    // done, total bytes; false asks to stop. Called on the reading thread.
    using Progress = std::function<bool(qint64, qint64)>;

    ChatLogImport(TMyDbCls& store, const TMyDict* dict, StepRunner onStore = {});

    // Pairs per transaction. Unless set, a batch is sized after the last one
    // so that saving it takes about kBatchMs: each commit costs as much as
    // hundreds of pairs, and a batch holds up the window while it is saved.
    void setBatchSize(int pairs)
    {
        m_batchSize = pairs > 0 ? pairs : 1;
        m_fixedBatchSize = true;
    }
    static constexpr int kBatchMs = 250;
    static constexpr int kMinBatch = 200;
    static constexpr int kMaxBatch = 20000;
    Result run(const QString& path, const Progress& progress = {});

    // "导入数据完成，共导入N条数据！" ("导入数据失败！" when nothing could be
    // read) with the lines skipped and why, and what else the seller should know.
    static QString summary(const Result& result);

private:
    TMyDbCls& m_store;
    const TMyDict* m_dict;
    StepRunner m_onStore;
    int m_batchSize = 1000;
    bool m_fixedBatchSize = false;
};
