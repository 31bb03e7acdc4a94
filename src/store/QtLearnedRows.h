#pragma once

#include "LearnedRows.h"

#include <QSqlQuery>

#include <map>

class QSqlDatabase;

// LearnedRows through the query class (PostgreSQL): each statement is
// prepared the first time it runs and kept until the object goes (one batch).
class QtLearnedRows : public LearnedRows
{
public:
    QtLearnedRows(QSqlDatabase& db, const DbDialect& dialect);
    ~QtLearnedRows() override;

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
    using Values = std::initializer_list<std::pair<const char*, QVariant>>;
    // Binds (texts through the dialect) and runs the statement prepared for `sql`.
    QSqlQuery& run(const QString& sql, Values values);
    QVariant text(const QString& value) const { return m_dialect.textParam(value); }

    QSqlDatabase& m_db;
    DbDialect m_dialect;
    std::map<QString, QSqlQuery> m_queries;
};
