// The similar-question search and the index it reads: the terms of every
// question an entry was stored for, and how many stored questions hold each
// term, kept current as entries are saved and deleted.
#include "TMyDbCls.h"

#include "DbError.h"
#include "DbTransaction.h"
#include "LearnedRows.h"
#include "ReadSnapshot.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "matching/AnsiLimitedText.h"
#include "matching/QuestionTerms.h"
#include "matching/SynonymTable.h"
#include "matching/TMyDict.h"
#include "matching/TextNormaliser.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
// An entry keeps the first few questions it was stored for: enough for the
// ways buyers put one thing, without letting an answer like "好的" that is
// learned for everything grow without end.
constexpr int kMaxPhrasings = 16;
// BM25's usual constants: how fast repeats of a term stop counting, and how
// much a long stored question is marked down.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
// A term held by more stored questions than this says little about any of
// them; its rows are not read (it still counts in what a perfect match would
// score, so leaving it out only ever lowers a similarity).
constexpr qint64 kMinSkippedDf = 2000;
// How many of the best-scored stored questions are measured against their own
// score before the best is chosen.
constexpr std::size_t kCandidates = 8;
// How many stored-question rows of the rarest terms are read to find the
// candidates (at least one term's, however common).
constexpr qint64 kPostingBudget = 800;
constexpr qint64 kTermDfCacheMs = 60 * 1000;

const QString kStatKey = QString(); // the '' row: question count and summed length

// The version of how questions are cut into terms, with the synonym table
// and the dictionary that take part; a different one has the index rebuilt.
QString indexVersion()
{
    const SynonymTable* synonyms = MyComm ? MyComm->MySynonyms : nullptr;
    const TMyDict* dict = MyComm ? MyComm->MyDict : nullptr;
    return QStringLiteral("1/%1/%2/%3")
        .arg(synonyms ? QString::fromLatin1(synonyms->digest()) : QStringLiteral("-"))
        .arg(dict ? dict->DictLen() : 0)
        .arg(TextNormaliser::converterLoaded() ? 1 : 0);
}

const QString kIndexVersionKey = QStringLiteral("cQuestionIndexVersion");

std::vector<QuestionTerms::Term> termsOf(const QString& question)
{
    return QuestionTerms::of(question, MyComm ? MyComm->MyDict : nullptr,
                             MyComm ? MyComm->MySynonyms : nullptr);
}

// Two questions that read the same once normalised are one phrasing.
int phraseId(const QString& question)
{
    const QByteArray digest =
        QCryptographicHash::hash(TextNormaliser::normalise(question).toUtf8(), QCryptographicHash::Md5);
    quint32 id = 0;
    for (int i = 0; i < 4; ++i)
        id = (id << 8) | quint8(digest.at(i));
    return int(id & 0x7fffffff);
}

double idf(double questions, double df)
{
    return std::log(1.0 + (questions - df + 0.5) / (df + 0.5));
}

double termWeight(double tf, double length, double averageLength)
{
    return tf * (kK1 + 1.0) / (tf + kK1 * (1.0 - kB + kB * length / averageLength));
}
} // namespace

void TMyDbCls::addTermStat(const QString& term, int df, int total)
{
    m_termDfCache.clear();
    const DbParams params{
        {QStringLiteral("t"), term}, {QStringLiteral("d"), df}, {QStringLiteral("n"), total}};
    if (execQuery(
            qryTempB,
            QStringLiteral("UPDATE tTermStat SET iDf = iDf + :d, iTotal = iTotal + :n WHERE cTerm = :t"),
            params) == 0 &&
        df > 0) {
        execQuery(qryTempB, QStringLiteral("INSERT INTO tTermStat (cTerm, iDf, iTotal) VALUES (:t, :d, :n)"),
                  params);
    }
}

std::vector<QuestionTerms::Term> TMyDbCls::writeQuestionRows(int iSmartId, int phrase,
                                                             const QString& question, int& length)
{
    std::vector<QuestionTerms::Term> terms = termsOf(question);
    length = QuestionTerms::length(terms);
    runCached(QStringLiteral("INSERT INTO tSmartQuestion (iSmartId, iPhrase, cQuestion, iLength) "
                             "VALUES (:id, :p, :q, :n)"),
              {{QStringLiteral("id"), iSmartId},
               {QStringLiteral("p"), phrase},
               {QStringLiteral("q"), AnsiLimitedText::cut(question)},
               {QStringLiteral("n"), length}})
        .finish();
    for (const QuestionTerms::Term& term : terms) {
        runCached(QStringLiteral("INSERT INTO tQuestionTerm (cTerm, iSmartId, iPhrase, iCount, iLength) "
                                 "VALUES (:t, :id, :p, :c, :n)"),
                  {{QStringLiteral("t"), term.text},
                   {QStringLiteral("id"), iSmartId},
                   {QStringLiteral("p"), phrase},
                   {QStringLiteral("c"), term.count},
                   {QStringLiteral("n"), length}})
            .finish();
    }
    return terms;
}

void TMyDbCls::indexQuestion(int iSmartId, const QString& question, bool replace)
{
    if (replace)
        unindexEntry(iSmartId);
    if (TextNormaliser::normalise(question).isEmpty())
        return;
    const int phrase = phraseId(question);
    int phrasings = 0;
    bool known = false;
    {
        QSqlQuery& q = runCached(QStringLiteral("SELECT iPhrase FROM tSmartQuestion WHERE iSmartId = :id"),
                                 {{QStringLiteral("id"), iSmartId}});
        while (q.next()) {
            ++phrasings;
            known = known || q.value(0).toInt() == phrase;
        }
        q.finish();
    }
    if (known || phrasings >= kMaxPhrasings)
        return;
    int length = 0;
    for (const QuestionTerms::Term& term : writeQuestionRows(iSmartId, phrase, question, length))
        addTermStat(term.text, 1, 0);
    addTermStat(kStatKey, 1, length);
}

void TMyDbCls::indexLearnedQuestion(LearnedRows& rows, int iSmartId, const QString& question,
                                    TermStatDeltas& deltas)
{
    if (TextNormaliser::normalise(question).isEmpty())
        return;
    const int phrase = phraseId(question);
    const QList<int> phrasings = rows.phrasings(iSmartId);
    if (phrasings.contains(phrase) || phrasings.size() >= kMaxPhrasings)
        return;
    const std::vector<QuestionTerms::Term> terms = termsOf(question);
    const int length = QuestionTerms::length(terms);
    rows.insertQuestion(iSmartId, phrase, AnsiLimitedText::cut(question), length);
    for (const QuestionTerms::Term& term : terms) {
        rows.insertTerm(term.text, iSmartId, phrase, term.count, length);
        ++deltas[term.text].first;
    }
    auto& questions = deltas[kStatKey];
    ++questions.first;
    questions.second += length;
}

void TMyDbCls::writeTermStats(LearnedRows& rows, const TermStatDeltas& deltas)
{
    if (deltas.isEmpty())
        return;
    m_termDfCache.clear();
    for (auto it = deltas.cbegin(); it != deltas.cend(); ++it) {
        const auto [df, total] = it.value();
        if (rows.addTermStat(it.key(), df, total) == 0 && df > 0)
            rows.insertTermStat(it.key(), df, total);
    }
}

void TMyDbCls::unindexEntry(int iSmartId)
{
    QHash<QString, int> terms;
    {
        QSqlQuery& q = runCached(QStringLiteral("SELECT cTerm FROM tQuestionTerm WHERE iSmartId = :id"),
                                 {{QStringLiteral("id"), iSmartId}});
        while (q.next())
            ++terms[fieldRawText(q, QStringLiteral("cTerm"))];
        q.finish();
    }
    int phrasings = 0;
    int length = 0;
    {
        QSqlQuery& q = runCached(QStringLiteral("SELECT iLength FROM tSmartQuestion WHERE iSmartId = :id"),
                                 {{QStringLiteral("id"), iSmartId}});
        while (q.next()) {
            ++phrasings;
            length += q.value(0).toInt();
        }
        q.finish();
    }
    if (phrasings == 0 && terms.isEmpty())
        return;
    for (auto it = terms.cbegin(); it != terms.cend(); ++it)
        addTermStat(it.key(), -it.value(), 0);
    addTermStat(kStatKey, -phrasings, -length);
    execQuery(qryTempB, QStringLiteral("DELETE FROM tTermStat WHERE iDf <= 0 AND cTerm <> ''"));
    execQuery(qryTempB, QStringLiteral("DELETE FROM tQuestionTerm WHERE iSmartId = :id"),
              {{QStringLiteral("id"), iSmartId}});
    execQuery(qryTempB, QStringLiteral("DELETE FROM tSmartQuestion WHERE iSmartId = :id"),
              {{QStringLiteral("id"), iSmartId}});
}

int TMyDbCls::rekeyNormalisedQuestions()
{
    int rekeyed = 0;
    const TMyDict* dict = MyComm ? MyComm->MyDict : nullptr;
    if (!dict || dict->DictLen() == 0)
        return 0;
    // Questions stored before they were normalised were keyed as typed: a
    // question in traditional characters found none of the dictionary's
    // words. Their normalised words join the keywords the entry has.
    std::vector<std::pair<int, QString>> entries;
    {
        QSqlQuery& q =
            openQuery(qryTempA, QStringLiteral("SELECT iSmartId, cAdvisoryMsg FROM tSmartDb "
                                               "WHERE cAdvisoryMsg IS NOT NULL AND cAdvisoryMsg <> ''"));
        while (q.next())
            entries.emplace_back(q.value(0).toInt(), fieldText(q, QStringLiteral("cAdvisoryMsg")));
        q.finish();
    }
    for (const auto& [id, question] : entries) {
        const QString normalised = TextNormaliser::normalise(question);
        if (normalised == question)
            continue;
        QStringList before, after;
        dict->GetMaxWordList(question, before);
        dict->GetMaxWordList(normalised, after);
        QStringList stored = readKeywords(id);
        bool missing = false;
        for (const QString& w : after)
            missing = missing || !stored.contains(w, Qt::CaseInsensitive);
        if (!missing)
            continue;
        QStringList words = after;
        for (const QString& w : stored) {
            if (!words.contains(w, Qt::CaseInsensitive))
                words.append(w);
        }
        words = words.mid(0, std::max(1, MyComm ? MyComm->iMaxQKey.load() : 50));
        SaveWordList(id, words, true);
        execQuery(qryTempB, QStringLiteral("UPDATE tSmartDb SET iKeyCount = :n WHERE iSmartId = :id"),
                  {{QStringLiteral("n"), int(words.size())}, {QStringLiteral("id"), id}});
        m_upgradeSteps << QStringLiteral("rekeyed %1").arg(id);
        ++rekeyed;
    }
    return rekeyed;
}

int TMyDbCls::rebuildQuestionIndex()
{
    m_termDfCache.clear();
    DbTransaction transaction(FconData);
    // The questions each entry was stored for; entries from before the index
    // have their one question.
    QList<std::pair<int, QString>> questions;
    {
        QSqlQuery& q = openQuery(qryTempA, QStringLiteral("SELECT iSmartId, cQuestion FROM tSmartQuestion "
                                                          "ORDER BY iSmartId"));
        while (q.next())
            questions.append({q.value(0).toInt(), fieldText(q, QStringLiteral("cQuestion"))});
        q.finish();
    }
    QSet<int> known;
    for (const auto& entry : questions)
        known.insert(entry.first);
    {
        QSqlQuery& q =
            openQuery(qryTempA, QStringLiteral("SELECT iSmartId, cAdvisoryMsg FROM tSmartDb "
                                               "WHERE cAdvisoryMsg IS NOT NULL AND cAdvisoryMsg <> '' "
                                               "ORDER BY iSmartId"));
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (!known.contains(id))
                questions.append({id, fieldText(q, QStringLiteral("cAdvisoryMsg"))});
        }
        q.finish();
    }
    execQuery(qryTempB, QStringLiteral("DELETE FROM tQuestionTerm"));
    execQuery(qryTempB, QStringLiteral("DELETE FROM tSmartQuestion"));
    execQuery(qryTempB, QStringLiteral("DELETE FROM tTermStat"));

    QHash<QString, int> df;
    qint64 totalLength = 0;
    int phrasings = 0;
    QHash<int, QSet<int>> phrasesOf;
    for (const auto& [id, question] : questions) {
        if (TextNormaliser::normalise(question).isEmpty())
            continue;
        const int phrase = phraseId(question);
        QSet<int>& phrases = phrasesOf[id];
        if (phrases.contains(phrase) || phrases.size() >= kMaxPhrasings)
            continue;
        phrases.insert(phrase);
        int length = 0;
        for (const QuestionTerms::Term& term : writeQuestionRows(id, phrase, question, length))
            ++df[term.text];
        totalLength += length;
        ++phrasings;
    }
    for (auto it = df.cbegin(); it != df.cend(); ++it) {
        runCached(QStringLiteral("INSERT INTO tTermStat (cTerm, iDf, iTotal) VALUES (:t, :d, 0)"),
                  {{QStringLiteral("t"), it.key()}, {QStringLiteral("d"), it.value()}})
            .finish();
    }
    runCached(QStringLiteral("INSERT INTO tTermStat (cTerm, iDf, iTotal) VALUES (:t, :d, :n)"),
              {{QStringLiteral("t"), kStatKey},
               {QStringLiteral("d"), phrasings},
               {QStringLiteral("n"), totalLength}})
        .finish();
    transaction.commit();
    return phrasings;
}

void TMyDbCls::refreshQuestionIndex()
{
    const QString version = indexVersion();
    if (GetValue(kIndexVersionKey) == version)
        return;
    {
        DbTransaction transaction(FconData);
        rekeyNormalisedQuestions();
        transaction.commit();
    }
    // A database without questions has nothing to index: no step to report.
    if (rebuildQuestionIndex() > 0)
        m_upgradeSteps << QStringLiteral("question index %1").arg(version);
    SetValue(kIndexVersionKey, version);
}

std::vector<SimilarAnswer> TMyDbCls::SimilarAnswers(const QString& question, int Max)
{
    std::vector<SimilarAnswer> result;
    const std::vector<QuestionTerms::Term> terms = termsOf(question);
    if (terms.empty() || Max <= 0)
        return result;
    ReadSnapshot snapshot(FconData);

    // How many stored questions hold each term, and the totals.
    QHash<QString, qint64> df;
    double questions = 0, averageLength = 1;
    auto readDf = [&](const QStringList& wanted, bool withTotals) {
        // In chunks of a few fixed sizes, so each statement is prepared once.
        for (qsizetype at = 0; at < wanted.size() || (withTotals && at == 0);) {
            const qsizetype left = wanted.size() - at;
            const qsizetype size = left <= 16 ? 16 : (left <= 64 ? 64 : 256);
            DbParams params{{QStringLiteral("t"), kStatKey}};
            QStringList names{QStringLiteral(":t")};
            for (qsizetype i = 0; i < size; ++i) {
                params.append({QStringLiteral("t%1").arg(i),
                               left > 0 ? wanted.at(at + std::min(i, left - 1)) : kStatKey});
                names << QStringLiteral(":t%1").arg(i);
            }
            QSqlQuery& q = runCached(QStringLiteral("SELECT cTerm, SUM(iDf), SUM(iTotal) FROM tTermStat "
                                                    "WHERE cTerm IN (%1) GROUP BY cTerm")
                                         .arg(names.join(u',')),
                                     params);
            while (q.next()) {
                const QString term = fieldRawText(q, QStringLiteral("cTerm"));
                if (term.isEmpty()) {
                    questions = q.value(1).toDouble();
                    averageLength = questions > 0 ? std::max(1.0, q.value(2).toDouble() / questions) : 1.0;
                } else {
                    df.insert(term, q.value(1).toLongLong());
                }
            }
            q.finish();
            at += std::max<qsizetype>(1, std::min(size, left));
        }
    };
    {
        QStringList wanted;
        for (const QuestionTerms::Term& term : terms)
            wanted << term.text;
        readDf(wanted, true);
    }
    if (questions < 1)
        return result;

    // The stored questions that share terms with this one, scored as BM25
    // scores them. Terms no stored question holds add nothing here, but
    // count in what this question scores against itself below.
    const int length = QuestionTerms::length(terms);
    double perfect = 0; // this question against itself
    const qint64 skipAbove = std::max<qint64>(kMinSkippedDf, qint64(questions / 20));
    QHash<QString, int> asked; // the question's terms and their counts
    std::vector<const QuestionTerms::Term*> rarestFirst;
    for (const QuestionTerms::Term& term : terms) {
        const qint64 termDf = df.value(term.text, 0);
        perfect += idf(questions, double(termDf)) * termWeight(term.count, length, averageLength);
        asked.insert(term.text, term.count);
        if (termDf > 0 && termDf <= skipAbove)
            rarestFirst.push_back(&term);
    }
    // The candidates come from the rarest terms' stored questions, as many
    // rows as the budget allows: those terms tell the questions apart, and a
    // large base would otherwise have every common term's thousands read.
    // Every candidate is then scored on all of its terms below.
    std::stable_sort(rarestFirst.begin(), rarestFirst.end(),
                     [&](const auto* a, const auto* b) { return df.value(a->text) < df.value(b->text); });
    std::vector<const QuestionTerms::Term*> read;
    qint64 rowsRead = 0;
    for (const QuestionTerms::Term* termAt : rarestFirst) {
        const qint64 termDf = df.value(termAt->text, 0);
        if (rowsRead > 0 && rowsRead + termDf > kPostingBudget)
            break;
        rowsRead += termDf;
        read.push_back(termAt);
    }
    QHash<qint64, double> byPhrase; // (iSmartId << 31 | iPhrase) -> score of the terms read
    for (const QuestionTerms::Term* termAt : read) {
        const QuestionTerms::Term& term = *termAt;
        const double weight = idf(questions, double(df.value(term.text, 0)));
        QSqlQuery& q =
            runCached(QStringLiteral("SELECT iSmartId, iPhrase, iCount, iLength FROM tQuestionTerm "
                                     "WHERE cTerm = :t"),
                      {{QStringLiteral("t"), term.text}});
        while (q.next()) {
            const qint64 key = (q.value(0).toLongLong() << 31) | q.value(1).toLongLong();
            const double tf = std::min(q.value(2).toDouble(), double(term.count));
            byPhrase[key] += weight * termWeight(tf, q.value(3).toDouble(), averageLength);
        }
        q.finish();
    }
    if (byPhrase.isEmpty() || perfect <= 0)
        return result;

    // The best few are measured against both questions' own scores (a
    // weighted Dice): a short stored question inside a long buyer question,
    // or a short buyer question inside a long stored one, is only half a match.
    struct Scored
    {
        qint64 key;
        double score;
    };
    std::vector<Scored> best;
    best.reserve(std::size_t(byPhrase.size()));
    for (auto it = byPhrase.cbegin(); it != byPhrase.cend(); ++it)
        best.push_back({it.key(), it.value()});
    const auto higher = [](const Scored& a, const Scored& b) {
        return a.score != b.score ? a.score > b.score : a.key < b.key;
    };
    const std::size_t considered = std::min<std::size_t>(kCandidates, best.size());
    std::partial_sort(best.begin(), best.begin() + std::ptrdiff_t(considered), best.end(), higher);
    best.resize(considered);
    std::vector<std::vector<QuestionTerms::Term>> storedTerms(considered);
    QStringList unknown;
    QSet<QString> unknownSet;
    // The candidates' other terms are the same few thousand question after
    // question: their counts are kept a minute, or until this store writes.
    const qint64 now = clockSteadyMs();
    if (now - m_termDfCacheMs > kTermDfCacheMs) {
        m_termDfCache.clear();
        m_termDfCacheMs = now;
    }
    // Every candidate's terms in one statement, by entry; the rows of an
    // entry's other phrasings are left out here.
    QHash<qint64, std::size_t> placeOf;
    DbParams ids;
    QStringList idNames;
    for (std::size_t i = 0; i < kCandidates; ++i) {
        const std::size_t from = std::min(i, considered - 1);
        placeOf.insert(best[from].key, from);
        ids.append({QStringLiteral("i%1").arg(i), best[from].key >> 31});
        idNames << QStringLiteral(":i%1").arg(i);
    }
    {
        QSqlQuery& q = runCached(QStringLiteral("SELECT iSmartId, iPhrase, cTerm, iCount FROM tQuestionTerm "
                                                "WHERE iSmartId IN (%1)")
                                     .arg(idNames.join(u',')),
                                 ids);
        while (q.next()) {
            const auto place = placeOf.constFind((q.value(0).toLongLong() << 31) | q.value(1).toLongLong());
            if (place == placeOf.cend())
                continue;
            const QString term = dialect().fromDbText(q.value(2));
            storedTerms[*place].push_back({term, q.value(3).toInt()});
            if (df.contains(term) || unknownSet.contains(term))
                continue;
            const auto cached = m_termDfCache.constFind(term);
            if (cached != m_termDfCache.cend()) {
                df.insert(term, *cached);
            } else {
                unknownSet.insert(term);
                unknown << term;
            }
        }
        q.finish();
    }
    readDf(unknown, false);
    for (const QString& term : unknown)
        m_termDfCache.insert(term, df.value(term, 0));
    QHash<int, double> byEntry;
    for (std::size_t i = 0; i < considered; ++i) {
        const int storedLength = QuestionTerms::length(storedTerms[i]);
        double own = 0, shared = 0;
        for (const QuestionTerms::Term& term : storedTerms[i]) {
            const double weight = idf(questions, double(df.value(term.text, 1)));
            own += weight * termWeight(term.count, storedLength, averageLength);
            const auto inQuestion = asked.constFind(term.text);
            if (inQuestion != asked.cend())
                shared += weight * termWeight(std::min(term.count, *inQuestion), storedLength, averageLength);
        }
        const double similarity = std::min(1.0, 2.0 * shared / (perfect + std::max(own, shared)));
        double& entry = byEntry[int(best[i].key >> 31)];
        entry = std::max(entry, similarity);
    }
    std::vector<Scored> entries;
    for (auto it = byEntry.cbegin(); it != byEntry.cend(); ++it)
        entries.push_back({it.key(), it.value()});
    const std::size_t taken = std::min<std::size_t>(std::size_t(Max), entries.size());
    std::partial_sort(entries.begin(), entries.begin() + std::ptrdiff_t(taken), entries.end(), higher);
    entries.resize(taken);
    for (const Scored& s : entries) {
        QSqlQuery& q = runCached(QStringLiteral("SELECT s.iSmartId, s.iClassID, s.iCateType, s.cShortKey, "
                                                "s.cAnswersMsg, s.cAdvisoryMsg, s.iFrequency FROM tSmartDb s "
                                                "WHERE s.iSmartId = :id"),
                                 {{QStringLiteral("id"), s.key}});
        if (q.next()) {
            auto node = std::make_shared<tNodeData>();
            readEntryNode(q, *node);
            node->Sort = int(result.size());
            result.push_back({std::move(node), s.score});
        }
        q.finish();
    }
    return result;
}

std::vector<SimilarAnswer> IMyDbClsInt::SimilarAnswers(const QString&, int)
{
    return {};
}
