/*
 * Declares the operations on learned entries, their keywords, phrasings, question terms and term
 * statistics as statements run directly on a SQLite handle. A slot of the private enum picks one
 * element of the statement array, and `statement` pairs that slot with its SQL.
 */
#pragma once

#include "LearnedRows.h"

#include <array>

class SqliteStatement;
struct sqlite3;

// LearnedRows on a SQLite connection's own handle: each statement is prepared
// the first time it runs and kept until the object goes (one batch), then
// finalised.
class SqliteLearnedRows : public LearnedRows
{
public:
    explicit SqliteLearnedRows(sqlite3* handle);
    // Defined out of line because SqliteStatement is only declared here, and destroying the
    // unique_ptr elements needs the complete type.
    ~SqliteLearnedRows() override;

    std::optional<Found> find(const QString& answer) override;
    int insertEntry(const Entry& entry) override;
    void updateEntry(int id, const Entry& entry) override;
    void setKeyCount(int id, int count) override;
    QStringList keywords(int id) override;
    void deleteKeyword(int id, const QString& stored) override;
    void updateKeyword(int id, const QString& word, Currency weight, int count, Currency score) override;
    void insertKeyword(int id, const QString& word, Currency weight, int count, Currency score) override;
    QList<int> phrasings(int id) override;
    void insertQuestion(int id, int phrase, const QString& question, int length) override;
    void insertTerm(const QString& term, int id, int phrase, int count, int length) override;
    int addTermStat(const QString& term, qint64 df, qint64 total) override;
    void insertTermStat(const QString& term, qint64 df, qint64 total) override;

private:
    enum Slot {
        FindWhole,
        FindStart,
        FindStartUnindexed,
        InsertEntry,
        UpdateEntry,
        SetKeyCount,
        Keywords,
        DeleteKeyword,
        UpdateKeyword,
        InsertKeyword,
        Phrasings,
        InsertQuestion,
        InsertTerm,
        AddTermStat,
        InsertTermStat,
        // Sizes the array of statements, so it must stay last: a slot added after it would index
        // past the end.
        SlotCount
    };
    // A slot must go with the same SQL on each call, since the kept statement is reused by slot.
    SqliteStatement& statement(Slot slot, const QString& sql);
    SqliteStatement& statement(Slot slot, const char* sql);

    sqlite3* m_handle;
    std::array<std::unique_ptr<SqliteStatement>, SlotCount> m_statements;
};
