// The answer search.
#include "TMyDbCls.h"

#include "DbError.h"

#include "app/CommonFunctions.h"
#include "app/TMyComm.h"
#include "matching/QuestionKeywords.h"
#include "matching/tNodeData.h"
#include "matching/tNodeDataList.h"

#include <algorithm>

namespace {
int maxQKey()
{
    return MyComm ? MyComm->iMaxQKey.load() : 50;
}

// ":k0,:k1,..." for `count` parameters named k0...
QString placeholders(qsizetype count)
{
    QStringList names;
    for (qsizetype i = 0; i < count; ++i)
        names << QStringLiteral(":k%1").arg(i);
    return names.join(u',');
}

const QString kEntryColumns = QStringLiteral(
    "s.iSmartId, s.iClassID, s.iCateType, s.cShortKey, s.cAnswersMsg, s.cAdvisoryMsg, s.iFrequency");
} // namespace

bool TMyDbCls::AddExKey(const QString& Str, QStringList& KeyList)
{
    const QStringList candidates = QuestionKeywords::candidates(Str);
    if (candidates.isEmpty())
        return false;
    // One statement; each branch stops at the first keyword row of its candidate
    // instead of walking every row of a common keyword.
    QStringList branches;
    DbParams params;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        branches << QStringLiteral(
                        "SELECT * FROM (SELECT cWord, %1 AS n FROM tWordList WHERE cWord = :k%1 LIMIT 1) "
                        "AS b%1")
                        .arg(i);
        params.append({QStringLiteral("k%1").arg(i), candidates.at(i)});
    }
    QSqlQuery& q = runCached(branches.join(QStringLiteral(" UNION ALL ")), params);
    std::vector<QString> byCandidate(std::size_t(candidates.size()));
    bool any = false;
    while (q.next()) {
        const int n = fieldInt(q, QStringLiteral("n"));
        if (n >= 0 && n < int(byCandidate.size())) {
            byCandidate[std::size_t(n)] = fieldText(q, QStringLiteral("cWord"));
            any = true;
        }
    }
    q.finish();
    if (!any)
        return false;
    // The whole piece first, then its prefixes from the shortest.
    QStringList found;
    for (const QString& word : byCandidate) {
        if (!word.isEmpty())
            found.append(word);
    }
    return QuestionKeywords::appendFound(found, KeyList);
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
    GetNodeDataListOfcAdvisoryMsg(cAdvisoryMsg, NodeDataList);
    const int exact = NodeDataList.Count();
    if (exact >= Max || WordList.isEmpty())
        return true;

    const qsizetype used = std::min<qsizetype>(std::max(0, maxQKey()), WordList.size());
    if (used == 0)
        return !NodeDataList.isEmpty();
    DbParams params;
    for (qsizetype i = 0; i < used; ++i)
        params.append({QStringLiteral("k%1").arg(i), WordList.at(i)});
    params.append({QStringLiteral("q"), cAdvisoryMsg});
    params.append({QStringLiteral("max"), Max});
    QString having;
    if (MinScore > 0) {
        having = QStringLiteral(" AND g.fS > :minScore");
        params.append({QStringLiteral("minScore"), MinScore});
    }
    // Scores are summed over the keyword rows first, per entry; only then are
    // the entries read. An entry whose stored question is null never matches
    // (null <> q is not true), as the stored question is compared as SQL does.
    const QString sql =
        QStringLiteral(
            "SELECT %1, g.fS, g.fF FROM "
            "(SELECT w.iSmartId, SUM(w.fScore + COALESCE(w.iFrequency, 0)) AS fS, SUM(w.fScore) AS fF "
            "FROM tWordList w WHERE w.cWord IN (%2) GROUP BY w.iSmartId) g "
            "JOIN tSmartDb s ON s.iSmartId = g.iSmartId "
            "WHERE s.cAdvisoryMsg <> :q%3 "
            "ORDER BY s.iCateType DESC, g.fF DESC, COALESCE(s.iKeyCount, 0) ASC, s.iSmartId ASC "
            "LIMIT :max")
            .arg(kEntryColumns, placeholders(used), having);
    QSqlQuery& q = runCached(sql, params);
    int rank = 0;
    const int room = Max - exact;
    while (rank < room && q.next()) {
        tNodeData& node = NodeDataList.Add(std::make_shared<tNodeData>());
        readEntryNode(q, node);
        node.fScore = fieldMoney(q, QStringLiteral("fS"));
        node.Sort = rank++;
        node.AdvisoryKeyCount = int(WordList.size());
    }
    q.finish();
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
