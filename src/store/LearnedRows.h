#pragma once

#include "DbDialect.h"
#include "StoreRows.h"

#include "base/Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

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

    // The placeholders in `sql`: `texts`' names, or `?` in their order.
    enum class Placeholders { Named, Positional };
    static AnswerLookup of(const DbDialect& dialect, const QString& answer,
                           Placeholders placeholders = Placeholders::Named);
};

// The rows that learning a question-and-answer pair reads and writes, one
// call per statement (the batch save decides which), so that a batch of pairs
// runs on statements prepared once. Texts are bound as the store binds them
// everywhere. Errors throw DbError.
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

    LearnedRows(StoreRows rows, const DbDialect& dialect);

    std::optional<Found> find(const QString& answer);
    // A new entry (bIsOver set, no operator); its id.
    int insertEntry(const Entry& entry);
    // The fields learning changes on an existing entry.
    void updateEntry(int id, const Entry& entry);
    void setKeyCount(int id, int count);

    // The entry's keyword rows as stored (blanks kept).
    QStringList keywords(int id);
    void deleteKeyword(int id, const QString& stored);
    // The keyword rows of a word (compared as the column compares), set anew or added.
    void updateKeyword(int id, const QString& word, Currency weight, int count, Currency score);
    // New keyword rows of the entry, one per word, in one statement.
    void insertKeywords(int id, const QStringList& words, Currency weight, int count, Currency score);

    // The phrasings stored for the entry.
    QList<int> phrasings(int id);
    // A stored question with its terms (QuestionIndex::encode), written by change `seq`.
    void insertQuestion(int id, int phrase, const QString& question, int length, const QString& terms,
                        qint64 seq);
    // The entry's stored questions (every entry's for 0) leave the index by change `seq`.
    void removeQuestions(int id, qint64 seq);
    // The number of a new change to the similar-question index. Changes are
    // numbered in the order they commit: the counter's row stays locked until then.
    qint64 nextIndexSeq();
    // The number of the last committed change (of this transaction's, inside one).
    qint64 lastIndexSeq();

private:
    StoreRows m_rows;
    const DbDialect& m_dialect;
};
