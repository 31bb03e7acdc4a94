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

// Reads of several statements run in one read transaction when the caller has
// none open: one consistent view of the keywords, and the database's locks are
// taken once instead of once per statement (the bulk of a short look-up's cost).
class ReadSnapshot
{
public:
    explicit ReadSnapshot(DbConnection& connection) : m_connection(connection)
    {
        m_owned = m_connection.database().transaction();
    }
    ~ReadSnapshot()
    {
        if (m_owned)
            m_connection.database().commit();
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    DbConnection& m_connection;
    bool m_owned = false;
};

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
    return IMyDbClsInt::questionKeywords(question);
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
    DbParams params;
    for (qsizetype i = 0; i < used; ++i)
        params.append({QStringLiteral("k%1").arg(i), WordList.at(i)});
    params.append({QStringLiteral("q"), cAdvisoryMsg});
    params.append({QStringLiteral("max"), Max});
    QString having;
    if (MinScore > 0) {
        // Applied to the sums before any entry is read: most entries share a
        // common keyword or two and never pass.
        having = QStringLiteral(" HAVING SUM(w.fScore + COALESCE(w.iFrequency, 0)) > :minScore");
        params.append({QStringLiteral("minScore"), MinScore});
    }
    // Scores are summed over the keyword rows first, per entry; only then are
    // the entries read. An entry whose stored question is null never matches
    // (null <> q is not true), as the stored question is compared as SQL does.
    const QString sql =
        QStringLiteral(
            "SELECT %1, g.fS, g.fF FROM "
            "(SELECT w.iSmartId, SUM(w.fScore + COALESCE(w.iFrequency, 0)) AS fS, SUM(w.fScore) AS fF "
            "FROM tWordList w WHERE w.cWord IN (%2) GROUP BY w.iSmartId%3) g "
            "JOIN tSmartDb s ON s.iSmartId = g.iSmartId "
            "WHERE s.cAdvisoryMsg <> :q "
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
