#include "ChatLogImport.h"

#include "base/Log.h"
#include "chatclient/ChatLogParser.h"
#include "matching/tNodeData.h"
#include "store/DbError.h"
#include "store/DbTransaction.h"
#include "store/TMyDbCls.h"

#include <QElapsedTimer>

#include <algorithm>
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

    std::vector<tNodeData> batch;
    auto flush = [&]() -> bool {
        if (batch.empty())
            return true;
        bool ok = true;
        qint64 savedInMs = 0;
        m_onStore([&] {
            QElapsedTimer timer;
            timer.start();
            try {
                DbTransaction transaction(m_store.connection());
                const int saved = m_store.SaveLearnedBatch(batch);
                transaction.commit();
                result.imported += saved;
            } catch (const DbError& e) {
                result.error = QStringLiteral("保存失败：%1").arg(e.what());
                ok = false;
            }
            savedInMs = timer.elapsed();
        });
        if (!m_fixedBatchSize) {
            const qint64 sized = qint64(batch.size()) * kBatchMs / std::max<qint64>(savedInMs, 1);
            m_batchSize = int(std::clamp<qint64>(sized, kMinBatch, kMaxBatch));
        }
        batch.clear();
        return ok;
    };

    ChatLogParser parser;
    QString line;
    if (file.readLine(line)) {
        parser.setOwner(line);
        ChatLogPair pair;
        while (file.readLine(line)) {
            if (progress && !progress(file.position(), file.size())) {
                result.cancelled = true;
                break;
            }
            if (!parser.feedLine(line, pair))
                continue;
            ++result.pairs;
            tNodeData node = tNodeData::LearnedPair(pair.question.left(kQuestionLength), pair.answer, m_dict);
            node.iFrequency = 0;
            if (node.WordList.count() == 0) {
                ++result.skipped;
                continue;
            }
            batch.push_back(std::move(node));
            if (int(batch.size()) >= m_batchSize && !flush())
                break;
        }
    }
    if (result.error.isEmpty())
        flush();
    result.bytes = file.position();
    if (file.overlongLines() > 0)
        logProblem("importing a chat log",
                   QStringLiteral("%1 overlong lines skipped").arg(file.overlongLines()));
    if (progress && !result.cancelled)
        progress(file.size(), file.size());
    return result;
}

QString ChatLogImport::summary(const Result& result)
{
    QString text = QStringLiteral("导入数据完成，共导入%1条数据！").arg(result.imported);
    if (result.cancelled)
        text += QStringLiteral("\n导入已取消，已导入的数据已保存。");
    if (!result.error.isEmpty())
        text += u'\n' + result.error;
    return text;
}
