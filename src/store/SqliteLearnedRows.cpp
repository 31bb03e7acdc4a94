/*
 * Runs the learning statements on an SQLite handle through SqliteStatement, without the Qt query
 * class. Each Slot holds one prepared statement, which statement() creates at its first use and
 * returns again afterwards. Writing methods bind their values and call run(); reading methods step
 * through the rows under a ReadGuard that resets the statement when they leave. Parameters are
 * numbered from 1 and result columns from 0, so the order of the bind calls has to match the SQL
 * beside them.
 */
#include "SqliteLearnedRows.h"

#include "SqliteStatement.h"

namespace {
// A date-time as the Qt driver writes it to SQLite; an invalid one is NULL.
void bindDate(SqliteStatement& s, int position, const QDateTime& when)
{
    if (when.isValid())
        s.bindText(position, when.toString(Qt::ISODateWithMs));
    else
        s.bindNull(position);
}

// SQLite keeps the money columns as doubles (see DbDialect::moneyParam).
double money(Currency value)
{
    return value.toDouble();
}

// Resets the statement of a read on every way out.
class ReadGuard
{
public:
    // Created before binding and stepping, so the reset also happens on an early return or an
    // exception. An SQLite statement left in the middle of its rows would keep its read lock.
    explicit ReadGuard(SqliteStatement& s) : m_s(s) {}
    ~ReadGuard() { m_s.reset(); }
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    SqliteStatement& m_s;
};
} // namespace

// The handle is borrowed: it is not closed here and must stay open as long as the statements are
// used.
SqliteLearnedRows::SqliteLearnedRows(sqlite3* handle) : m_handle(handle) {}

SqliteLearnedRows::~SqliteLearnedRows() = default;

SqliteStatement& SqliteLearnedRows::statement(Slot slot, const char* sql)
{
    // Once the slot is filled, `sql` is ignored. A slot must therefore go with a single SQL text,
    // or a call would silently run another call's statement.
    auto& kept = m_statements[std::size_t(slot)];
    if (!kept)
        kept = std::make_unique<SqliteStatement>(m_handle, sql);
    return *kept;
}

SqliteStatement& SqliteLearnedRows::statement(Slot slot, const QString& sql)
{
    // The temporary UTF-8 bytes live until the end of the full expression, so only the constructor
    // may read them.
    auto& kept = m_statements[std::size_t(slot)];
    if (!kept)
        kept = std::make_unique<SqliteStatement>(m_handle, sql.toUtf8().constData());
    return *kept;
}

std::optional<LearnedRows::Found> SqliteLearnedRows::find(const QString& answer)
{
    const AnswerLookup lookup = AnswerLookup::of(DbDialect(DbDialect::Kind::Sqlite), answer);
    // Each kind has its own SQL and so its own slot; sharing one would run the first kind's
    // statement for answers of the others.
    const Slot slot = lookup.kind == AnswerLookup::Kind::Whole   ? FindWhole
                      : lookup.kind == AnswerLookup::Kind::Start ? FindStart
                                                                 : FindStartUnindexed;
    SqliteStatement& s = statement(slot, lookup.sql);
    ReadGuard guard(s);
    // These parameters are named, so their positions are asked of the statement instead of being
    // assumed.
    for (const auto& [name, text] : lookup.texts)
        s.bindText(s.index(name.toLatin1().constData()), text);
    // One step is enough: the rows are sorted by id, so the first is the oldest entry. The result
    // is built from the columns before the guard's destructor resets the statement.
    if (!s.step())
        return std::nullopt;
    return Found{int(s.columnInt(0)), s.isNull(1) ? 0 : int(s.columnInt(1))};
}

int SqliteLearnedRows::insertEntry(const Entry& entry)
{
    // bIsOver and iOptId are the literals 1 and 0, so the key count is parameter 8 although it
    // fills the tenth column.
    SqliteStatement& s = statement(
        InsertEntry,
        "INSERT INTO tSmartDb (cAnswersMsg, cShortKey, iClassID, cAdvisoryMsg, dAddTime, iFrequency, "
        "iCateType, bIsOver, iOptId, iKeyCount) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 0, ?)");
    s.bindText(1, entry.answer);
    s.bindText(2, entry.shortKey);
    s.bindInt(3, entry.classId);
    s.bindText(4, entry.question);
    bindDate(s, 5, entry.added);
    s.bindInt(6, entry.frequency);
    s.bindInt(7, entry.cateType);
    s.bindInt(8, entry.keyCount);
    s.run();
    // Taken directly after the insert, before another one on the same connection can replace the
    // last id.
    return int(s.lastInsertId());
}

void SqliteLearnedRows::updateEntry(int id, const Entry& entry)
{
    // The six fields come first and the id is parameter 7, as the WHERE clause stands last.
    SqliteStatement& s =
        statement(UpdateEntry, "UPDATE tSmartDb SET cAnswersMsg = ?, cShortKey = ?, iClassID = ?, "
                               "cAdvisoryMsg = ?, dAddTime = ?, iFrequency = ? WHERE iSmartId = ?");
    s.bindText(1, entry.answer);
    s.bindText(2, entry.shortKey);
    s.bindInt(3, entry.classId);
    s.bindText(4, entry.question);
    bindDate(s, 5, entry.added);
    s.bindInt(6, entry.frequency);
    s.bindInt(7, id);
    s.run();
}

void SqliteLearnedRows::setKeyCount(int id, int count)
{
    // ?1 stands in two places and is bound once. The condition avoids rewriting a row that already
    // has the count; NULL is tested separately, since NULL <> ?1 is not true.
    SqliteStatement& s = statement(SetKeyCount, "UPDATE tSmartDb SET iKeyCount = ?1 WHERE iSmartId = ?2 AND "
                                                "(iKeyCount IS NULL OR iKeyCount <> ?1)");
    s.bindInt(1, count);
    s.bindInt(2, id);
    s.run();
}

QStringList SqliteLearnedRows::keywords(int id)
{
    SqliteStatement& s = statement(Keywords, "SELECT cWord FROM tWordList WHERE iSmartId = ?");
    ReadGuard guard(s);
    s.bindInt(1, id);
    QStringList words;
    // There is no ORDER BY, so callers cannot rely on the order of the words.
    while (s.step())
        words.append(s.columnText(0));
    return words;
}

void SqliteLearnedRows::deleteKeyword(int id, const QString& stored)
{
    // The word is matched as stored, blanks included, which is why keywords() returns it
    // unchanged.
    SqliteStatement& s = statement(DeleteKeyword, "DELETE FROM tWordList WHERE iSmartId = ? AND cWord = ?");
    s.bindInt(1, id);
    s.bindText(2, stored);
    s.run();
}

void SqliteLearnedRows::updateKeyword(int id, const QString& word, Currency weight, int count, Currency score)
{
    // Positions follow the SQL: the three new values first, then id and word. insertKeyword() has
    // word and id in front, so the bind calls of the two cannot be swapped.
    SqliteStatement& s =
        statement(UpdateKeyword, "UPDATE tWordList SET fWeights = ?, iWordCount = ?, fScore = ? "
                                 "WHERE iSmartId = ? AND cWord = ?");
    s.bindDouble(1, money(weight));
    s.bindInt(2, count);
    s.bindDouble(3, money(score));
    s.bindInt(4, id);
    s.bindText(5, word);
    s.run();
}

void SqliteLearnedRows::insertKeyword(int id, const QString& word, Currency weight, int count, Currency score)
{
    SqliteStatement& s = statement(
        InsertKeyword,
        "INSERT INTO tWordList (cWord, iSmartId, fWeights, iWordCount, fScore) VALUES (?, ?, ?, ?, ?)");
    s.bindText(1, word);
    s.bindInt(2, id);
    s.bindDouble(3, money(weight));
    s.bindInt(4, count);
    s.bindDouble(5, money(score));
    s.run();
}

QList<int> SqliteLearnedRows::phrasings(int id)
{
    // Gives the phrase numbers already in use for the entry, in no fixed order; an entry without
    // questions gives an empty list.
    SqliteStatement& s = statement(Phrasings, "SELECT iPhrase FROM tSmartQuestion WHERE iSmartId = ?");
    ReadGuard guard(s);
    s.bindInt(1, id);
    QList<int> phrases;
    while (s.step())
        phrases.append(int(s.columnInt(0)));
    return phrases;
}

void SqliteLearnedRows::insertQuestion(int id, int phrase, const QString& question, int length)
{
    SqliteStatement& s =
        statement(InsertQuestion,
                  "INSERT INTO tSmartQuestion (iSmartId, iPhrase, cQuestion, iLength) VALUES (?, ?, ?, ?)");
    s.bindInt(1, id);
    s.bindInt(2, phrase);
    s.bindText(3, question);
    s.bindInt(4, length);
    s.run();
}

void SqliteLearnedRows::insertTerm(const QString& term, int id, int phrase, int count, int length)
{
    // Writes one row for a term in one phrasing, so `count` and `length` must already be totals
    // for that phrasing; nothing is added up here.
    SqliteStatement& s = statement(
        InsertTerm,
        "INSERT INTO tQuestionTerm (cTerm, iSmartId, iPhrase, iCount, iLength) VALUES (?, ?, ?, ?, ?)");
    s.bindText(1, term);
    s.bindInt(2, id);
    s.bindInt(3, phrase);
    s.bindInt(4, count);
    s.bindInt(5, length);
    s.run();
}

int SqliteLearnedRows::addTermStat(const QString& term, qint64 df, qint64 total)
{
    // Adds to the stored numbers inside the UPDATE, so no earlier read is needed: 10 and 25 with
    // amounts 1 and 3 become 11 and 28.
    SqliteStatement& s =
        statement(AddTermStat, "UPDATE tTermStat SET iDf = iDf + ?, iTotal = iTotal + ? WHERE cTerm = ?");
    s.bindInt(1, df);
    s.bindInt(2, total);
    s.bindText(3, term);
    // The result tells the caller whether the term had a row; with 0, insertTermStat() has to
    // create it.
    return s.run();
}

void SqliteLearnedRows::insertTermStat(const QString& term, qint64 df, qint64 total)
{
    // Does not check for an existing row of the term, so it belongs after addTermStat() has found
    // none.
    SqliteStatement& s =
        statement(InsertTermStat, "INSERT INTO tTermStat (cTerm, iDf, iTotal) VALUES (?, ?, ?)");
    s.bindText(1, term);
    s.bindInt(2, df);
    s.bindInt(3, total);
    s.run();
}
