#include "LearnedRows.h"

#include "DirectStatements.h"

#include "DbConnection.h"
#include "DbSchema.h"
#include "QtLearnedRows.h"
#include "SqliteLearnedRows.h"
#include "SqliteStatement.h"

namespace {
// A LIKE pattern that matches texts starting with `prefix` taken literally.
QString literalPrefixPattern(const QString& prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + 8);
    for (const QChar c : prefix) {
        if (c == u'!' || c == u'%' || c == u'_')
            pattern += u'!';
        pattern += c;
    }
    return pattern + u'%';
}

bool hasSurrogates(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}
} // namespace

AnswerLookup AnswerLookup::of(const DbDialect& dialect, const QString& answer)
{
    // The index condition only narrows the rows read: each statement keeps the
    // comparison that decides, so the result is what reading every row gave.
    // An equal answer has an equal start; a long answer whose start matches
    // has those 200 characters (200 code points, when the start holds no
    // surrogate) as its start.
    const int length = DbSchema::kAnswerStartLength;
    const QString select = QStringLiteral("SELECT iSmartId, iFrequency FROM tSmartDb WHERE ");
    const QString byStart = DbSchema::answerStart(dialect) + QStringLiteral(" = ") +
                            DbSchema::answerStartOf(dialect, QStringLiteral(":start")) +
                            QStringLiteral(" AND ");
    const QString order = QStringLiteral(" ORDER BY iSmartId");
    if (answer.size() <= length) {
        return {Kind::Whole,
                select + byStart + QStringLiteral("cAnswersMsg = :answer") + order,
                {{QStringLiteral(":start"), answer}, {QStringLiteral(":answer"), answer}}};
    }
    // The start is matched literally: a "%" or "_" in an answer is no wildcard.
    const QString start = answer.left(length);
    const QString like = QStringLiteral("cAnswersMsg LIKE :pattern ESCAPE '!'");
    if (hasSurrogates(start))
        return {Kind::StartUnindexed,
                select + like + order,
                {{QStringLiteral(":pattern"), literalPrefixPattern(start)}}};
    return {Kind::Start,
            select + byStart + like + order,
            {{QStringLiteral(":start"), start}, {QStringLiteral(":pattern"), literalPrefixPattern(start)}}};
}

std::unique_ptr<LearnedRows> LearnedRows::on(DbConnection& connection)
{
    if (sqlite3* handle = DirectStatements::handleOf(connection.database()))
        return std::make_unique<SqliteLearnedRows>(handle);
    return std::make_unique<QtLearnedRows>(connection.database(), connection.dialect());
}
