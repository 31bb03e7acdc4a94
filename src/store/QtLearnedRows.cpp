/*
 * Runs the learning statements through QSqlQuery with named placeholders, keeping one prepared
 * query per SQL text in m_queries. run() prepares on first use, binds and executes for the other
 * methods; find() repeats those steps because its parameter names come from AnswerLookup as
 * strings. What run() returns is the kept query itself, so a method takes its results from it and
 * then calls finish(), leaving no result open until the next use. Failures to prepare or execute
 * throw DbError with the SQL appended.
 */
#include "QtLearnedRows.h"

#include "DbError.h"

#include <QSqlError>

// The database object is held by reference and must outlive this one; the dialect is a copy.
QtLearnedRows::QtLearnedRows(QSqlDatabase& db, const DbDialect& dialect) : m_db(db), m_dialect(dialect) {}

QtLearnedRows::~QtLearnedRows() = default;

QSqlQuery& QtLearnedRows::run(const QString& sql, Values values)
{
    // The key is the full SQL text, so a statement is reused only if its text is identical. Adding
    // to a std::map does not move its other elements, so query references handed out earlier stay
    // valid.
    auto it = m_queries.find(sql);
    if (it == m_queries.end()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        // A statement that fails to prepare is not kept, so a later call tries it afresh.
        if (!query.prepare(sql))
            throw DbError(query.lastError().text() + QStringLiteral(" [") + sql.simplified() + u']');
        it = m_queries.emplace(sql, std::move(query)).first;
    }
    QSqlQuery& query = it->second;
    // Closes a result that an earlier use may have left open, for example when an exception cut it
    // short, before new values are bound.
    query.finish();
    // The query is reused, so each caller passes the full set of names its SQL holds.
    for (const auto& [name, value] : values)
        query.bindValue(QLatin1String(name), value);
    if (!query.exec())
        throw DbError(query.lastError().text() + QStringLiteral(" [") + sql.simplified() + u']');
    return query;
}

std::optional<LearnedRows::Found> QtLearnedRows::find(const QString& answer)
{
    const AnswerLookup lookup = AnswerLookup::of(m_dialect, answer);
    // The SQL holds placeholders instead of the answer, so however many answers are looked up,
    // this adds at most three queries, one per AnswerLookup kind.
    auto it = m_queries.find(lookup.sql);
    if (it == m_queries.end()) {
        QSqlQuery query(m_db);
        query.setForwardOnly(true);
        if (!query.prepare(lookup.sql))
            throw DbError(query.lastError().text() + QStringLiteral(" [") + lookup.sql.simplified() + u']');
        it = m_queries.emplace(lookup.sql, std::move(query)).first;
    }
    QSqlQuery& q = it->second;
    q.finish();
    for (const auto& [name, value] : lookup.texts)
        q.bindValue(name, text(value));
    if (!q.exec())
        throw DbError(q.lastError().text() + QStringLiteral(" [") + lookup.sql.simplified() + u']');
    std::optional<Found> found;
    // Rows come by ascending id, so the first is the oldest entry; any others are dropped by
    // finish(). A NULL frequency counts as 0.
    if (q.next())
        found = Found{q.value(0).toInt(), q.value(1).isNull() ? 0 : q.value(1).toInt()};
    q.finish();
    return found;
}

int QtLearnedRows::insertEntry(const Entry& entry)
{
    QSqlQuery& q = run(QStringLiteral("INSERT INTO tSmartDb (cAnswersMsg, cShortKey, iClassID, cAdvisoryMsg, "
                                      "dAddTime, iFrequency, iCateType, bIsOver, iOptId, iKeyCount) VALUES "
                                      "(:a, :k, :c, :q, :t, :f, :ct, :o, 0, :n)"),
                       {{":a", text(entry.answer)},
                        {":k", text(entry.shortKey)},
                        {":c", entry.classId},
                        {":q", text(entry.question)},
                        {":t", DbDialect::dateParam(entry.added)},
                        {":f", entry.frequency},
                        {":ct", entry.cateType},
                        {":o", true},
                        {":n", entry.keyCount}});
    // The id has to be read before finish(): an inactive query returns an invalid variant, which
    // would become id 0.
    const int id = q.lastInsertId().toInt();
    q.finish();
    return id;
}

void QtLearnedRows::updateEntry(int id, const Entry& entry)
{
    // Leaves the category type and key count alone, though `entry` carries both; setKeyCount()
    // writes the latter.
    run(QStringLiteral(
            "UPDATE tSmartDb SET cAnswersMsg = :a, cShortKey = :k, iClassID = :c, cAdvisoryMsg = :q, "
            "dAddTime = :t, iFrequency = :f WHERE iSmartId = :id"),
        {{":a", text(entry.answer)},
         {":k", text(entry.shortKey)},
         {":c", entry.classId},
         {":q", text(entry.question)},
         {":t", DbDialect::dateParam(entry.added)},
         {":f", entry.frequency},
         {":id", id}})
        .finish();
}

void QtLearnedRows::setKeyCount(int id, int count)
{
    // The named :count fills both places with one binding. Rows that already hold the count are
    // not rewritten, and the IS NULL test is needed because a comparison with NULL is never true.
    run(QStringLiteral("UPDATE tSmartDb SET iKeyCount = :count WHERE iSmartId = :id AND "
                       "(iKeyCount IS NULL OR iKeyCount <> :count)"),
        {{":count", count}, {":id", id}})
        .finish();
}

QStringList QtLearnedRows::keywords(int id)
{
    // The texts are only converted from the database's form, not trimmed, so that each can be
    // given to deleteKeyword() and match its row.
    QSqlQuery& q = run(QStringLiteral("SELECT cWord FROM tWordList WHERE iSmartId = :id"), {{":id", id}});
    QStringList words;
    while (q.next())
        words.append(m_dialect.fromDbText(q.value(0)));
    q.finish();
    return words;
}

void QtLearnedRows::deleteKeyword(int id, const QString& stored)
{
    run(QStringLiteral("DELETE FROM tWordList WHERE iSmartId = :id AND cWord = :word"),
        {{":id", id}, {":word", text(stored)}})
        .finish();
}

void QtLearnedRows::updateKeyword(int id, const QString& word, Currency weight, int count, Currency score)
{
    // A word the entry does not have is no error: no row changes and nothing is reported.
    run(QStringLiteral("UPDATE tWordList SET fWeights = :weight, iWordCount = :count, fScore = :score "
                       "WHERE iSmartId = :id AND cWord = :word"),
        {{":weight", m_dialect.moneyParam(weight)},
         {":count", count},
         {":score", m_dialect.moneyParam(score)},
         {":id", id},
         {":word", text(word)}})
        .finish();
}

void QtLearnedRows::insertKeyword(int id, const QString& word, Currency weight, int count, Currency score)
{
    // Adds a row without looking for an existing one of the same word; updateKeyword() is the call
    // for those.
    run(QStringLiteral("INSERT INTO tWordList (cWord, iSmartId, fWeights, iWordCount, fScore) "
                       "VALUES (:word, :id, :weight, :count, :score)"),
        {{":word", text(word)},
         {":id", id},
         {":weight", m_dialect.moneyParam(weight)},
         {":count", count},
         {":score", m_dialect.moneyParam(score)}})
        .finish();
}

QList<int> QtLearnedRows::phrasings(int id)
{
    QSqlQuery& q =
        run(QStringLiteral("SELECT iPhrase FROM tSmartQuestion WHERE iSmartId = :id"), {{":id", id}});
    QList<int> phrases;
    while (q.next())
        phrases.append(q.value(0).toInt());
    q.finish();
    return phrases;
}

void QtLearnedRows::insertQuestion(int id, int phrase, const QString& question, int length)
{
    // The length is stored as the caller gives it; it is not derived from the question here.
    run(QStringLiteral(
            "INSERT INTO tSmartQuestion (iSmartId, iPhrase, cQuestion, iLength) VALUES (:id, :p, :q, :n)"),
        {{":id", id}, {":p", phrase}, {":q", text(question)}, {":n", length}})
        .finish();
}

void QtLearnedRows::insertTerm(const QString& term, int id, int phrase, int count, int length)
{
    run(QStringLiteral("INSERT INTO tQuestionTerm (cTerm, iSmartId, iPhrase, iCount, iLength) "
                       "VALUES (:t, :id, :p, :c, :n)"),
        {{":t", text(term)}, {":id", id}, {":p", phrase}, {":c", count}, {":n", length}})
        .finish();
}

int QtLearnedRows::addTermStat(const QString& term, qint64 df, qint64 total)
{
    // `df` and `total` are amounts to add, not new values: a row with 10 and 25 given 1 and 3
    // becomes 11 and 28, and negative amounts lower it.
    QSqlQuery& q =
        run(QStringLiteral("UPDATE tTermStat SET iDf = iDf + :d, iTotal = iTotal + :n WHERE cTerm = :t"),
            {{":d", df}, {":n", total}, {":t", text(term)}});
    // Read before finish(), after which the query would report -1. A result of 0 means the term
    // has no row yet, the case for insertTermStat().
    const int changed = q.numRowsAffected();
    q.finish();
    return changed;
}

void QtLearnedRows::insertTermStat(const QString& term, qint64 df, qint64 total)
{
    // Here the two numbers are the starting values of a new row, not additions.
    run(QStringLiteral("INSERT INTO tTermStat (cTerm, iDf, iTotal) VALUES (:t, :d, :n)"),
        {{":t", text(term)}, {":d", df}, {":n", total}})
        .finish();
}
