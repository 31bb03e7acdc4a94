/*
 * Builds a throwaway SQLite database with repeatable content and leaves it open for measuring. A
 * caller takes a Vocabulary from a loaded dictionary and passes it with a fresh Kb to generate,
 * which draws each question through makeQuestion and splits it with the same dictionary. The
 * entry, its keyword rows and its optional FTS5 row share one id, and questions.at(id - 1) is that
 * entry's text. A failed insert ends the process, so no run measures a partly filled base.
 */
#pragma once

// The generated knowledge base of the benchmarks: buyer-like questions drawn
// from the shipped dictionary's words (by their frequency in the word list,
// or evenly), stored the way the store writes entries, in one transaction.
#include "matching/TMyDict.h"
#include "matching/tNodeData.h"
#include "store/DbConnection.h"
#include "store/TMyDbCls.h"

#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace kbgen {
inline constexpr const char* kWordList = "/usr/lib/python3/dist-packages/jieba/dict.txt";

struct Vocabulary
{
    // Parallel to weights: an index drawn from a distribution over weights is used directly in
    // words.
    QStringList words;
    std::vector<double> weights;
};

// Dictionary words with their frequency in the word list (1 when unknown).
inline Vocabulary vocabulary(const TMyDict& dict, bool byFrequency)
{
    QHash<QString, double> frequency;
    QFile file(QString::fromUtf8(kWordList));
    // If the list cannot be opened, the table stays empty and every word weighs 1, the same as an
    // even draw.
    if (byFrequency && file.open(QIODevice::ReadOnly)) {
        while (!file.atEnd()) {
            const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
            if (fields.size() >= 2)
                frequency.insert(QString::fromUtf8(fields.at(0)), fields.at(1).toDouble());
        }
    }
    Vocabulary v;
    v.words = dict.DictList();
    v.weights.reserve(std::size_t(v.words.size()));
    // The floor of 1 keeps a word listed with count 0 drawable.
    for (const QString& w : v.words)
        v.weights.push_back(byFrequency ? std::max(1.0, frequency.value(w, 1.0)) : 1.0);
    return v;
}

// A buyer-like question of 10 to 40 characters: dictionary words with the odd
// particle or punctuation between them.
inline QString makeQuestion(const Vocabulary& v, std::discrete_distribution<int>& pick, std::mt19937& rng)
{
    static const QStringList particles{QStringLiteral("的"), QStringLiteral("吗"), QStringLiteral("了"),
                                       QStringLiteral("呢"), QStringLiteral("，"), QStringLiteral("我")};
    // rng() % 31 is 0 to 30, so the target is 10 to 40.
    const int target = 10 + int(rng() % 31);
    QString q;
    while (q.size() < target) {
        // Needs a non-empty vocabulary, and pick built from this v's weights.
        const QString& w = v.words.at(pick(rng));
        if (q.size() + w.size() > 40)
            break;
        q += w;
        if (rng() % 8 == 0)
            q += particles.at(int(rng() % particles.size()));
    }
    // Reached only when a long word broke the loop early: after 5 characters, one of 36 or more
    // does.
    if (q.size() < 10)
        q += QStringLiteral("请问一下可以吗");
    // A particle after a word that ends at character 40 makes 41; the cut drops it.
    return q.left(40);
}

// Member order matters: destruction runs in reverse, so the store goes before its connection, and
// the connection before the directory is removed.
struct Kb
{
    QTemporaryDir dir;
    std::unique_ptr<DbConnection> connection;
    std::unique_ptr<TMyDbCls> store;
    QStringList questions;
    qint64 keywordRows = 0;
};

inline void exec(QSqlQuery& q)
{
    if (!q.exec()) {
        std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        std::exit(1);
    }
}

// Fills a new database the way the store writes entries, in one transaction,
// plus the FTS5 table of the comparison over the same entries' words.
inline void generate(Kb& kb, const TMyDict& dict, const Vocabulary& v, int entries, bool withFts = true)
{
    kb.connection = std::make_unique<DbConnection>(DbConnectionSettings::fromUrl({}, kb.dir.path()));
    if (!kb.connection->open()) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(kb.connection->lastError()));
        std::exit(1);
    }
    QSqlDatabase& db = kb.connection->database();
    QSqlQuery ddl(db);
    if (withFts)
        ddl.exec(QStringLiteral("CREATE VIRTUAL TABLE ftsQuestions USING fts5(words)"));
    db.transaction();
    QSqlQuery entry(db), word(db), fts(db);
    entry.prepare(QStringLiteral("INSERT INTO tSmartDb (iSmartId, iClassID, iCateType, cShortKey, "
                                 "cAnswersMsg, cAdvisoryMsg, iFrequency, "
                                 "iKeyCount, iSort, bIsOver, iOptId, dAddTime) VALUES (:id, -1, 0, '', :a, "
                                 ":q, 1, :n, NULL, 1, 0, :t)"));
    word.prepare(QStringLiteral("INSERT INTO tWordList (cWord, iSmartId, fWeights, iWordCount, fScore) "
                                "VALUES (:w, :id, :weight, :n, 100)"));
    // Without withFts the table does not exist, and this statement is never run.
    fts.prepare(QStringLiteral("INSERT INTO ftsQuestions (rowid, words) VALUES (:id, :words)"));
    // The fixed seed gives the same questions for the same vocabulary and standard library.
    std::mt19937 rng(2026);
    std::discrete_distribution<int> pick(v.weights.begin(), v.weights.end());
    const QDateTime now = QDateTime::currentDateTime();
    for (int id = 1; id <= entries; ++id) {
        const QString q = makeQuestion(v, pick, rng);
        KeywordList words;
        dict.GetMaxWordList(q, words);
        kb.questions.append(q);
        entry.bindValue(QStringLiteral(":id"), id);
        entry.bindValue(QStringLiteral(":a"), QStringLiteral("答案%1").arg(id));
        entry.bindValue(QStringLiteral(":q"), q);
        entry.bindValue(QStringLiteral(":n"), int(words.count()));
        entry.bindValue(QStringLiteral(":t"), now);
        exec(entry);
        // Equal shares to four places: 3 words give 0.3333 each, 7 give 0.1429. The empty case
        // avoids dividing by zero.
        const double weight = words.isEmpty() ? 0 : std::round(10000.0 / double(words.count())) / 10000.0;
        QStringList quoted;
        for (const QString& w : words) {
            word.bindValue(QStringLiteral(":w"), w);
            word.bindValue(QStringLiteral(":id"), id);
            word.bindValue(QStringLiteral(":weight"), weight);
            word.bindValue(QStringLiteral(":n"), int(words.count()));
            exec(word);
            ++kb.keywordRows;
            quoted << w;
        }
        if (withFts) {
            fts.bindValue(QStringLiteral(":id"), id);
            // Spaces make each dictionary word its own token; FTS5's default tokenizer would take
            // an unbroken run of Chinese characters as one.
            fts.bindValue(QStringLiteral(":words"), quoted.join(u' '));
            exec(fts);
        }
    }
    db.commit();
    kb.store = std::make_unique<TMyDbCls>(*kb.connection);
}

} // namespace kbgen
