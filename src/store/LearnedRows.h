#pragma once

#include "DbDialect.h"

#include "base/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class DbConnection;

// The statement that finds the entry stored for a learned answer: the entry
// with the same answer text, or for an answer over 200 characters the one
// whose answer starts with the same 200 characters, compared as the column
// compares (SQLite: ASCII letters in any case; PostgreSQL: citext), the
// oldest first. Its columns: iSmartId, iFrequency.
struct AnswerLookup
{
    // Which of the statements: each is prepared once and kept by its caller.
    enum class Kind {
        Whole,
        Start,
        // A start that ends inside or holds a character outside the BMP: the
        // index counts characters, not UTF-16 units, so this one reads the table.
        StartUnindexed,
    };
    Kind kind;
    QString sql;
    // (":name", text) of each parameter.
    QList<std::pair<QString, QString>> texts;

    static AnswerLookup of(const DbDialect& dialect, const QString& answer);
};

// The rows that learning a question-and-answer pair reads and writes, one
// call per statement (LearnedBatch decides which), so that a batch of pairs
// runs on statements prepared once. Texts are bound through the dialect, as
// the store binds them everywhere. Errors throw DbError.
class LearnedRows
{
public:
    struct Found
    {
        int id;
        int frequency;
    };
    struct Entry
    {
        QString answer;
        QString shortKey;
        int classId;
        QString question;
        QDateTime added;
        int frequency;
        int cateType; // new entries only
        int keyCount; // new entries only
    };

    // The rows of a SQLite connection through its own handle, of any other
    // through the query class.
    static std::unique_ptr<LearnedRows> on(DbConnection& connection);
    virtual ~LearnedRows() = default;

    virtual std::optional<Found> find(const QString& answer) = 0;
    // A new entry (bIsOver set, no operator); its id.
    virtual int insertEntry(const Entry& entry) = 0;
    // The fields learning changes on an existing entry.
    virtual void updateEntry(int id, const Entry& entry) = 0;
    virtual void setKeyCount(int id, int count) = 0;

    // The entry's keyword rows as stored (blanks kept).
    virtual QStringList keywords(int id) = 0;
    virtual void deleteKeyword(int id, const QString& stored) = 0;
    // The keyword rows of a word (compared as the column compares), set anew or added.
    virtual void updateKeyword(int id, const QString& word, Currency weight, int count, Currency score) = 0;
    virtual void insertKeyword(int id, const QString& word, Currency weight, int count, Currency score) = 0;

    // The phrasings stored for the entry.
    virtual QList<int> phrasings(int id) = 0;
    virtual void insertQuestion(int id, int phrase, const QString& question, int length) = 0;
    virtual void insertTerm(const QString& term, int id, int phrase, int count, int length) = 0;
    // Adds to a term's counts; the rows changed (0: the term has no row yet).
    virtual int addTermStat(const QString& term, qint64 df, qint64 total) = 0;
    virtual void insertTermStat(const QString& term, qint64 df, qint64 total) = 0;
};
