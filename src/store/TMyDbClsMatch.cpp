// The answer search.
#include "TMyDbCls.h"

#include "DbDialect.h"
#include "DbError.h"
#include "KeywordRows.h"
#include "ReadSnapshot.h"

#include "base/CommonFunctions.h"
#include "base/Log.h"
#include "matching/AnswerRanking.h"
#include "matching/QuestionKeywords.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"
#include "records/TMyComm.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>

namespace {
int maxQKey()
{
    return MyComm ? MyComm->iMaxQKey.load() : 50;
}

// ":k0,:k1,..." for `count` parameters named k0... (or another letter)
QString placeholders(qsizetype count, QChar letter = u'k')
{
    QStringList names;
    for (qsizetype i = 0; i < count; ++i)
        names << u':' + letter + QString::number(i);
    return names.join(u',');
}

// Runs `run` with "IN" lists over the ids of `entries` (sorted or not), in
// chunks of a few fixed sizes so that each statement is prepared once; a
// short chunk repeats its last id.
template <class Run> void forEachIdChunk(const std::vector<AnswerRanking::EntrySum>& entries, Run&& run)
{
    static const QList<qsizetype> sizes{8, 64, 512};
    static const QStringList lists{placeholders(8, u'i'), placeholders(64, u'i'), placeholders(512, u'i')};
    static const QStringList names = [] {
        QStringList all;
        for (int i = 0; i < 512; ++i)
            all << QStringLiteral("i%1").arg(i);
        return all;
    }();
    for (std::size_t at = 0; at < entries.size();) {
        const std::size_t left = entries.size() - at;
        int which = 0;
        while (which < 2 && sizes.at(which) < qsizetype(left))
            ++which;
        const std::size_t size = std::size_t(sizes.at(which));
        DbParams params;
        params.reserve(qsizetype(size) + 1);
        for (std::size_t i = 0; i < size; ++i)
            params.append({names.at(qsizetype(i)), entries[at + std::min(i, left - 1)].iSmartId});
        run(lists.at(which), params);
        at += std::min(size, left);
    }
}

const QString kEntryColumns = QStringLiteral(
    "s.iSmartId, s.iClassID, s.iCateType, s.cShortKey, s.cAnswersMsg, s.cAdvisoryMsg, s.iFrequency");
} // namespace

bool TMyDbCls::AddExKey(const QString& Str, QStringList& KeyList)
{
    const QStringList candidates = QuestionKeywords::candidates(Str);
    if (candidates.isEmpty())
        return false;
    // One statement of one row: a column per candidate, the stored keyword or
    // null. Each look-up stops at the first keyword row instead of walking
    // every row of a common keyword.
    static const auto statement = [](qsizetype count) -> QString {
        QStringList columns;
        for (qsizetype i = 0; i < count; ++i)
            columns << QStringLiteral("(SELECT cWord FROM tWordList WHERE cWord = :k%1 LIMIT 1)").arg(i);
        return QStringLiteral("SELECT ") + columns.join(u',');
    };
    // Candidates are the piece and its prefixes; the windows of up to five
    // characters need no more than four.
    static const QStringList statements{statement(1), statement(2), statement(3), statement(4)};
    static const QStringList names{QStringLiteral("k0"), QStringLiteral("k1"), QStringLiteral("k2"),
                                   QStringLiteral("k3")};
    DbParams params;
    params.reserve(candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i)
        params.append({i < names.size() ? names.at(i) : QStringLiteral("k%1").arg(i), candidates.at(i)});
    const QString sql = candidates.size() <= statements.size() ? statements.at(candidates.size() - 1)
                                                               : statement(candidates.size());
    QSqlQuery& q = runCached(sql, params);
    // The whole piece first, then its prefixes from the shortest. Read by
    // position: this runs dozens of times per question.
    QStringList found;
    if (q.next()) {
        for (int i = 0; i < int(candidates.size()); ++i) {
            const QVariant value = q.value(i);
            if (!value.isNull())
                found.append(dialect().fromDbText(value).trimmed());
        }
    }
    q.finish();
    if (found.isEmpty())
        return false;
    return QuestionKeywords::appendFound(found, KeyList);
}

QStringList IMyDbClsInt::questionKeywords(const QString& question)
{
    return QuestionKeywords::extract(
        question, [this](const QString& Str, QStringList& KeyList) { return AddExKey(Str, KeyList); },
        MyComm ? &MyComm->bIsExit : nullptr);
}

QStringList TMyDbCls::questionKeywords(const QString& question)
{
    ReadSnapshot snapshot(FconData);
    const std::atomic<bool>* exitFlag = MyComm ? &MyComm->bIsExit : nullptr;
    // The walk asks a few dozen look-ups of a few candidates each. Where the
    // database allows it, the walk runs twice: once to learn every candidate,
    // which are then looked up together, and once more answering each
    // look-up from those results. The keywords come out as AddExKey call by
    // call gives them.
    QStringList asked;
    QSet<QString> seen;
    QuestionKeywords::extract(
        question,
        [&](const QString& Str, QStringList&) {
            for (const QString& candidate : QuestionKeywords::candidates(Str)) {
                if (!seen.contains(candidate)) {
                    seen.insert(candidate);
                    asked.append(candidate);
                }
            }
            return false;
        },
        exitFlag);
    QHash<QString, QString> stored; // candidate -> the stored keyword it found
    if (!findStoredKeywordsDirect(FconData, asked, stored))
        return IMyDbClsInt::questionKeywords(question);
    return QuestionKeywords::extract(
        question,
        [&](const QString& Str, QStringList& KeyList) {
            QStringList found;
            for (const QString& candidate : QuestionKeywords::candidates(Str)) {
                const auto it = stored.constFind(candidate);
                if (it != stored.cend())
                    found.append(*it);
            }
            return !found.isEmpty() && QuestionKeywords::appendFound(found, KeyList);
        },
        exitFlag);
}

bool TMyDbCls::GetNodeDataListOfcAdvisoryMsg(const QString& cAdvisoryMsg, tNodeDataList& NodeDataList)
{
    QSqlQuery& q = runCached(QStringLiteral("SELECT %1 FROM tSmartDb s WHERE s.cAdvisoryMsg = :q "
                                            "ORDER BY s.iCateType DESC, s.dAddTime DESC, s.iSmartId DESC")
                                 .arg(kEntryColumns),
                             {{QStringLiteral("q"), cAdvisoryMsg}});
    while (q.next()) {
        tNodeData& node = NodeDataList.Add(std::make_shared<tNodeData>());
        readEntryNode(q, node);
        node.fScore = Currency::fromInt(-1);
        node.Sort = 0;
        node.AdvisoryKeyCount = 0;
    }
    q.finish();
    return true;
}

bool TMyDbCls::QAnswersMsgListOfWord(const QString& cAdvisoryMsg, const QStringList& WordList,
                                     tNodeDataList& NodeDataList, int Max, int MinScore)
{
    NodeDataList.ClearData();
    ReadSnapshot snapshot(FconData);
    GetNodeDataListOfcAdvisoryMsg(cAdvisoryMsg, NodeDataList);
    const int exact = NodeDataList.Count();
    if (exact >= Max || WordList.isEmpty())
        return true;

    const qsizetype used = std::min<qsizetype>(std::max(0, maxQKey()), WordList.size());
    if (used == 0)
        return !NodeDataList.isEmpty();

    // The keyword rows are summed per entry by the ranking rather than by a
    // GROUP BY: the database reads the rows of a keyword in index order
    // cheaply, but grouping the rows of several keywords goes through a
    // temporary tree and costs several times the reading.
    std::vector<KeywordRow> rows;
    if (!readKeywordRowsDirect(FconData, WordList.mid(0, used), rows)) {
        DbParams keys;
        for (qsizetype i = 0; i < used; ++i)
            keys.append({QStringLiteral("k%1").arg(i), WordList.at(i)});
        QSqlQuery& q = runCached(
            QStringLiteral("SELECT w.iSmartId, w.fScore, w.iFrequency FROM tWordList w WHERE w.cWord IN (%1)")
                .arg(placeholders(used)),
            keys);
        while (q.next()) {
            const QVariant id = q.value(0);
            if (id.isNull())
                continue; // joins no entry
            rows.push_back({id.toLongLong(), DbDialect::moneyFromDb(q.value(1)),
                            Currency::fromInt(q.value(2).toLongLong())}); // a null frequency counts 0
        }
        q.finish();
    }
    AnswerRanking ranking;
    ranking.sumByEntry(rows, MinScore);
    const std::vector<AnswerRanking::EntrySum>& passing = ranking.passing();
    if (passing.empty())
        return !NodeDataList.isEmpty();

    // What the order needs of the entries that passed, and whether their
    // stored question differs from this one (compared as the database
    // compares; a null question never differs). Asked in chunks of ids. A
    // few entries are read whole at once; of many, only the chosen are read.
    const bool whole = passing.size() <= 64;
    const QString columns = whole ? kEntryColumns + QStringLiteral(", s.iKeyCount")
                                  : QStringLiteral("s.iSmartId, s.iCateType, s.iKeyCount");
    // The entries read whole, in the order they were added to the ranking,
    // which is what a candidate's `added` counts.
    std::vector<std::shared_ptr<tNodeData>> read;
    if (whole)
        read.reserve(passing.size());
    forEachIdChunk(passing, [&](const QString& in, DbParams params) {
        params.append({QStringLiteral("q"), cAdvisoryMsg});
        QSqlQuery& q = runCached(
            QStringLiteral("SELECT %1 FROM tSmartDb s WHERE s.iSmartId IN (%2) AND s.cAdvisoryMsg <> :q")
                .arg(columns, in),
            params);
        const QSqlRecord record = q.record();
        const int cateColumn = record.indexOf(QStringLiteral("iCateType"));
        const int keyCountColumn = record.indexOf(QStringLiteral("iKeyCount"));
        while (q.next()) {
            // A null key count reads as 0.
            if (!ranking.addCandidate(q.value(0).toLongLong(), q.value(cateColumn).toInt(),
                                      q.value(keyCountColumn).toLongLong()))
                continue;
            if (whole) {
                read.push_back(std::make_shared<tNodeData>());
                readEntryNode(q, *read.back());
            }
        }
        q.finish();
    });
    const std::vector<AnswerRanking::Candidate>& chosen =
        ranking.keepBest(std::size_t(std::max(0, Max - exact)));
    if (chosen.empty())
        return !NodeDataList.isEmpty();

    std::vector<std::shared_ptr<tNodeData>> nodes;
    nodes.reserve(chosen.size());
    for (const AnswerRanking::Candidate& c : chosen)
        nodes.push_back(whole ? std::move(read[c.added]) : nullptr);
    if (!whole) {
        std::vector<AnswerRanking::EntrySum> byId;
        byId.reserve(chosen.size());
        for (const AnswerRanking::Candidate& c : chosen)
            byId.push_back(c.sum);
        std::sort(byId.begin(), byId.end(),
                  [](const AnswerRanking::EntrySum& a, const AnswerRanking::EntrySum& b) {
                      return a.iSmartId < b.iSmartId;
                  });
        forEachIdChunk(byId, [&](const QString& in, const DbParams& params) {
            QSqlQuery& q = runCached(
                QStringLiteral("SELECT %1 FROM tSmartDb s WHERE s.iSmartId IN (%2)").arg(kEntryColumns, in),
                params);
            while (q.next()) {
                const qint64 id = q.value(0).toLongLong();
                for (std::size_t rank = 0; rank < chosen.size(); ++rank) {
                    if (chosen[rank].sum.iSmartId == id && !nodes[rank]) {
                        nodes[rank] = std::make_shared<tNodeData>();
                        readEntryNode(q, *nodes[rank]);
                        break;
                    }
                }
            }
            q.finish();
        });
    }
    for (std::size_t rank = 0; rank < nodes.size(); ++rank) {
        if (!nodes[rank])
            continue; // deleted in between
        nodes[rank]->fScore = chosen[rank].sum.s;
        nodes[rank]->Sort = int(rank);
        nodes[rank]->AdvisoryKeyCount = int(WordList.size());
    }
    for (std::shared_ptr<tNodeData>& node : nodes) {
        if (node) // an entry deleted in between is left out
            NodeDataList.Add(std::move(node));
    }
    return !NodeDataList.isEmpty();
}

bool TMyDbCls::QAnswersMsgListOfKey(const QString& key, tNodeDataList& NodeDataList, int Max)
{
    const QString cleaned = DelDoubleQuote(key);
    if (cleaned.isEmpty())
        return false;
    NodeDataList.ClearData();
    // The text goes between two "%" as a parameter: a "%" or "_" the seller
    // types stays a wildcard, which the prompt window's search relies on.
    QSqlQuery& q = runCached(
        QStringLiteral("SELECT %1 FROM tSmartDb s WHERE s.cAnswersMsg LIKE :pattern "
                       "ORDER BY s.iSmartId ASC LIMIT :max")
            .arg(kEntryColumns),
        {{QStringLiteral("pattern"), QString(u'%' + cleaned + u'%')}, {QStringLiteral("max"), Max}});
    int rank = 0;
    while (q.next()) {
        tNodeData& node = NodeDataList.Add(std::make_shared<tNodeData>());
        readEntryNode(q, node);
        node.fScore = Currency();
        node.Sort = rank++;
        node.AdvisoryKeyCount = 0;
    }
    q.finish();
    return !NodeDataList.isEmpty();
}
