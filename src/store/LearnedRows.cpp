/*
 * Builds the SQL that learning a question-and-answer pair needs and hands it with positional
 * values to StoreRows, which passes result rows back through a lambda. AnswerLookup::of() chooses
 * the statement that finds an existing answer, and find() runs it; the id found, or the one
 * insertEntry() returns, is the iSmartId that the keyword and question calls take. Changes to
 * stored questions carry a number, so nextIndexSeq() comes before insertQuestion() and
 * removeQuestions(). No transaction is opened here: which statements stand or fall together is up
 * to the caller.
 */
#include "LearnedRows.h"

#include "DbConnection.h"
#include "DbSchema.h"

namespace {
// A LIKE pattern that matches texts starting with `prefix` taken literally.
QString literalPrefixPattern(const QString& prefix)
{
    QString pattern;
    pattern.reserve(prefix.size() + 8);
    for (const QChar c : prefix) {
        // "!" is the character the ESCAPE clause of the statement names, so it has to be escaped
        // itself: "50%_a!" becomes "50!%!_a!!" and then gets the closing "%".
        if (c == u'!' || c == u'%' || c == u'_')
            pattern += u'!';
        pattern += c;
    }
    return pattern + u'%';
}

// True when UTF-16 units and characters differ in number: 200 units holding one whole surrogate
// pair are only 199 characters.
bool hasSurrogates(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}
} // namespace

AnswerLookup AnswerLookup::of(const DbDialect& dialect, const QString& answer, Placeholders placeholders)
{
    // The index condition only narrows the rows read: each statement keeps the
    // comparison that decides, so the result is what reading every row gave.
    // An equal answer has an equal start; a long answer whose start matches
    // has those 200 characters (200 code points, when the start holds no
    // surrogate) as its start.
    const auto mark = [&](const char* name) {
        // Both forms share one SQL layout. For "?" the order of `texts` must follow the order of
        // the marks, the start before the answer or pattern.
        return placeholders == Placeholders::Named ? QLatin1String(name) : QLatin1String("?");
    };
    const int length = DbSchema::kAnswerStartLength;
    const QString select = QStringLiteral("SELECT iSmartId, iFrequency FROM tSmartDb WHERE ");
    const QString byStart = DbSchema::answerStart(dialect) + QStringLiteral(" = ") +
                            DbSchema::answerStartOf(dialect, mark(":start")) + QStringLiteral(" AND ");
    const QString order = QStringLiteral(" ORDER BY iSmartId");
    // The size counts UTF-16 units, so a text within the limit never has more characters than
    // that. It is then its own start and is bound to both parameters. At exactly 200 units an
    // answer is still compared whole; at 201 only its start counts.
    if (answer.size() <= length) {
        return {Kind::Whole,
                select + byStart + QStringLiteral("cAnswersMsg = ") + mark(":answer") + order,
                {{QStringLiteral(":start"), answer}, {QStringLiteral(":answer"), answer}}};
    }
    // The start is matched literally: a "%" or "_" in an answer is no wildcard.
    const QString start = answer.left(length);
    const QString like =
        QStringLiteral("cAnswersMsg LIKE ") + mark(":pattern") + QStringLiteral(" ESCAPE '!'");
    // With a surrogate in it, `start` has fewer characters than the stored 200-character start, so
    // the equality would miss longer answers that do match. Only the LIKE is kept.
    if (hasSurrogates(start))
        return {Kind::StartUnindexed,
                select + like + order,
                {{QStringLiteral(":pattern"), literalPrefixPattern(start)}}};
    return {Kind::Start,
            select + byStart + like + order,
            {{QStringLiteral(":start"), start}, {QStringLiteral(":pattern"), literalPrefixPattern(start)}}};
}

LearnedRows::LearnedRows(StoreRows rows, const DbDialect& dialect)
    : m_rows(std::move(rows)), m_dialect(dialect)
{
}

std::optional<LearnedRows::Found> LearnedRows::find(const QString& answer)
{
    // The values are bound by position, so only the texts are passed on, in the order of the
    // marks; the names are dropped.
    const AnswerLookup lookup = AnswerLookup::of(m_dialect, answer, AnswerLookup::Placeholders::Positional);
    QVariantList values;
    for (const auto& [name, text] : lookup.texts)
        values << text;
    std::optional<Found> found;
    // The statement has no LIMIT and can yield several rows. They come by ascending id, so keeping
    // the first picks the oldest: of 7 and 12, entry 7.
    m_rows.run(lookup.sql, values, [&](std::size_t, const StoreRow& row) {
        if (!found)
            found = Found{int(row.integer(0)), int(row.integer(1))}; // a null frequency counts 0
    });
    return found;
}

int LearnedRows::insertEntry(const Entry& entry)
{
    // Ten columns take nine values: iOptId is a literal 0, so the ninth value, the key count,
    // belongs to the tenth column.
    return int(m_rows.insert(
        QStringLiteral(
            "INSERT INTO tSmartDb (cAnswersMsg, cShortKey, iClassID, cAdvisoryMsg, dAddTime, iFrequency, "
            "iCateType, bIsOver, iOptId, iKeyCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
        {entry.answer, entry.shortKey, entry.classId, entry.question, DbDialect::dateParam(entry.added),
         entry.frequency, entry.cateType, true, entry.keyCount}));
}

void LearnedRows::updateEntry(int id, const Entry& entry)
{
    // cateType and keyCount of `entry` are ignored here; a changed keyword count is written by
    // setKeyCount().
    m_rows.exec(
        QStringLiteral("UPDATE tSmartDb SET cAnswersMsg = ?, cShortKey = ?, iClassID = ?, cAdvisoryMsg = ?, "
                       "dAddTime = ?, iFrequency = ? WHERE iSmartId = ?"),
        {entry.answer, entry.shortKey, entry.classId, entry.question, DbDialect::dateParam(entry.added),
         entry.frequency, id});
}

void LearnedRows::setKeyCount(int id, int count)
{
    // The condition spares a write when the count is already right. NULL needs its own test,
    // because NULL <> ? is not true and the row would be skipped. The count is listed twice since
    // each "?" takes its own value.
    m_rows.exec(QStringLiteral("UPDATE tSmartDb SET iKeyCount = ? WHERE iSmartId = ? AND "
                               "(iKeyCount IS NULL OR iKeyCount <> ?)"),
                {count, id, count});
}

QStringList LearnedRows::keywords(int id)
{
    QStringList words;
    m_rows.run(QStringLiteral("SELECT cWord FROM tWordList WHERE iSmartId = ?"), QVariantList{id},
               [&](std::size_t, const StoreRow& row) { words.append(row.text(0)); });
    return words;
}

void LearnedRows::deleteKeyword(int id, const QString& stored)
{
    // `stored` should be a text as keywords() returned it: a trimmed copy may not equal a row
    // stored with blanks.
    m_rows.exec(QStringLiteral("DELETE FROM tWordList WHERE iSmartId = ? AND cWord = ?"), {id, stored});
}

void LearnedRows::updateKeyword(int id, const QString& word, Currency weight, int count, Currency score)
{
    // Changes nothing when the entry has no such word, and the caller is not told.
    m_rows.exec(QStringLiteral("UPDATE tWordList SET fWeights = ?, iWordCount = ?, fScore = ? "
                               "WHERE iSmartId = ? AND cWord = ?"),
                {m_dialect.moneyParam(weight), count, m_dialect.moneyParam(score), id, word});
}

void LearnedRows::insertKeywords(int id, const QStringList& words, Currency weight, int count, Currency score)
{
    // Without words the SQL would end after VALUES, which is a syntax error.
    if (words.isEmpty())
        return;
    QString sql =
        QStringLiteral("INSERT INTO tWordList (cWord, iSmartId, fWeights, iWordCount, fScore) VALUES ");
    QVariantList values;
    values.reserve(words.size() * 5);
    const QVariant weightValue = m_dialect.moneyParam(weight);
    const QVariant scoreValue = m_dialect.moneyParam(score);
    // Marks and values grow in step, five per word: two words give two groups and ten values. The
    // SQL text thus differs with the number of words, and a long list counts against the
    // database's limit on bound parameters.
    for (qsizetype i = 0; i < words.size(); ++i) {
        sql += i == 0 ? QStringLiteral("(?, ?, ?, ?, ?)") : QStringLiteral(", (?, ?, ?, ?, ?)");
        values << words.at(i) << id << weightValue << count << scoreValue;
    }
    m_rows.exec(sql, values);
}

QList<int> LearnedRows::phrasings(int id)
{
    QList<int> phrases;
    m_rows.run(QStringLiteral("SELECT iPhrase FROM tSmartQuestion WHERE iSmartId = ?"), QVariantList{id},
               [&](std::size_t, const StoreRow& row) { phrases.append(int(row.integer(0))); });
    return phrases;
}

void LearnedRows::insertQuestion(int id, int phrase, const QString& question, int length,
                                 const QString& terms, qint64 seq)
{
    m_rows.exec(
        QStringLiteral("INSERT INTO tSmartQuestion (iSmartId, iPhrase, cQuestion, iLength, cTerms, iSeq) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {id, phrase, question, length, terms, seq});
}

void LearnedRows::removeQuestions(int id, qint64 seq)
{
    // The removal is recorded even if the entry has no stored questions. An id of 0 is recorded as
    // such, one row standing for all entries.
    m_rows.exec(QStringLiteral("INSERT INTO tQuestionGone (iSeq, iSmartId) VALUES (?, ?)"), {seq, id});
    if (id == 0)
        m_rows.exec(QStringLiteral("DELETE FROM tSmartQuestion"), QVariantList{});
    else
        m_rows.exec(QStringLiteral("DELETE FROM tSmartQuestion WHERE iSmartId = ?"), QVariantList{id});
}

qint64 LearnedRows::nextIndexSeq()
{
    // No row updated means the counter's table is still empty, so the first change gets number 1
    // and the next one 2. Updating before reading takes the lock that makes another writer wait.
    if (m_rows.exec(QStringLiteral("UPDATE tIndexSeq SET iSeq = iSeq + 1"), QVariantList{}) == 0)
        m_rows.exec(QStringLiteral("INSERT INTO tIndexSeq (iSeq) VALUES (1)"), QVariantList{});
    // This is the caller's own number only while its transaction holds the counter's row; outside
    // one, another change could be counted in between.
    return lastIndexSeq();
}

qint64 LearnedRows::lastIndexSeq()
{
    qint64 seq = 0;
    // max() over an empty table still yields one row, holding NULL, which counts as 0: no change
    // yet.
    m_rows.run(QStringLiteral("SELECT max(iSeq) FROM tIndexSeq"), QVariantList{},
               [&](std::size_t, const StoreRow& row) { seq = row.integer(0); });
    return seq;
}
