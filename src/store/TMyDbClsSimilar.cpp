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

#include <map>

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

void TMyDbCls::writeQuestionRows(LearnedRows& rows, int iSmartId, int phrase, const QString& question,
                                 const std::function<void(const QString& term)>& counted, int& length)
{
    const std::vector<QuestionTerms::Term> terms = termsOf(question);
    length = QuestionTerms::length(terms);
    rows.insertQuestion(iSmartId, phrase, AnsiLimitedText::cut(question), length);
    for (const QuestionTerms::Term& term : terms) {
        rows.insertTerm(term.text, iSmartId, phrase, term.count, length);
        counted(term.text);
    }
}

void TMyDbCls::indexQuestion(int iSmartId, const QString& question, bool replace)
{
    if (replace)
        unindexEntry(iSmartId);
    LearnedRows rows(storeRows(), dialect());
    TermStatDeltas deltas;
    indexLearnedQuestion(rows, iSmartId, question, deltas);
    writeTermStats(rows, deltas);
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
    int length = 0;
    writeQuestionRows(
        rows, iSmartId, phrase, question, [&](const QString& term) { ++deltas[term].first; }, length);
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
    TermStatDeltas deltas;
    for (auto it = terms.cbegin(); it != terms.cend(); ++it)
        deltas.insert(it.key(), {-it.value(), 0});
    deltas.insert(kStatKey, {-phrasings, -length});
    LearnedRows rows(storeRows(), dialect());
    writeTermStats(rows, deltas);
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

    LearnedRows rows(storeRows(), dialect());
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
        writeQuestionRows(
            rows, id, phrase, question, [&](const QString& term) { ++df[term]; }, length);
        totalLength += length;
        ++phrasings;
    }
    for (auto it = df.cbegin(); it != df.cend(); ++it)
        rows.insertTermStat(it.key(), it.value(), 0);
    rows.insertTermStat(kStatKey, phrasings, totalLength);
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
    StoreRows rows = storeRows();

    // The terms met in this search, the question's first, each by its place:
    // its text, and how many stored questions hold it (-1 while not known).
    QHash<QString, int> termAt;
    QStringList termText;
    std::vector<qint64> termDf;
    auto placeOfTerm = [&](const QString& text) {
        const auto found = termAt.constFind(text);
        if (found != termAt.cend())
            return *found;
        const int at = int(termText.size());
        termAt.insert(text, at);
        termText << text;
        termDf.push_back(-1);
        return at;
    };
    for (const QuestionTerms::Term& term : terms)
        placeOfTerm(term.text);
    const int askedTerms = int(terms.size()); // the places below this are the question's

    // Buyers' questions and the stored ones share the same few thousand
    // terms question after question: their counts are kept a minute, or
    // until this store writes. The totals are read every time.
    const qint64 now = clockSteadyMs();
    if (now - m_termDfCacheMs > kTermDfCacheMs) {
        m_termDfCache.clear();
        m_termDfCacheMs = now;
    }
    double questions = 0, totalLength = 0;
    // Fills in the counts of the terms from place `from` on, from the cache
    // or the store, and reads the totals (the '' row) when asked to.
    auto readDf = [&](int from, bool withTotals) {
        std::vector<int> wanted;
        for (int at = from; at < int(termText.size()); ++at) {
            const auto cached = m_termDfCache.find(termText.at(at));
            if (cached != m_termDfCache.end())
                termDf[std::size_t(at)] = cached->second;
            else
                wanted.push_back(at);
        }
        // In chunks of a few fixed sizes, each size one statement; every
        // chunk asks for the totals too, so that there is one per size.
        std::map<qsizetype, std::vector<QVariantList>> bySize;
        for (std::size_t at = 0; at < wanted.size() || (withTotals && at == 0);) {
            const std::size_t left = wanted.size() - at;
            const std::size_t size = left <= 16 ? 16 : (left <= 64 ? 64 : 256);
            QVariantList values{kStatKey};
            for (std::size_t i = 0; i < size; ++i)
                values << (left > 0 ? termText.at(wanted[at + std::min(i, left - 1)]) : kStatKey);
            bySize[qsizetype(size)].push_back(std::move(values));
            at += std::max<std::size_t>(1, std::min(size, left));
        }
        for (const int at : wanted)
            termDf[std::size_t(at)] = 0;
        bool totalsRead = !withTotals;
        for (const auto& [size, runs] : bySize) {
            rows.run(QStringLiteral("SELECT cTerm, iDf, iTotal FROM tTermStat WHERE cTerm IN (%1)")
                         .arg(QStringList(size + 1, QStringLiteral("?")).join(u',')),
                     runs, [&](std::size_t run, const StoreRow& row) {
                         const QString term = row.text(0);
                         if (!term.isEmpty()) {
                             const auto found = termAt.constFind(term);
                             if (found != termAt.cend())
                                 termDf[std::size_t(*found)] += row.integer(1); // in one chunk only
                         } else if (!totalsRead && run == 0) {
                             questions += double(row.integer(1));
                             totalLength += double(row.integer(2));
                         }
                     });
            totalsRead = true;
        }
        for (const int at : wanted)
            m_termDfCache.insert_or_assign(termText.at(at), termDf[std::size_t(at)]);
    };
    readDf(0, true);
    if (questions < 1)
        return result;
    const double averageLength = std::max(1.0, totalLength / questions);

    // The stored questions that share terms with this one, scored as BM25
    // scores them. Terms no stored question holds add nothing here, but
    // count in what this question scores against itself below.
    const int length = QuestionTerms::length(terms);
    double perfect = 0; // this question against itself
    const qint64 skipAbove = std::max<qint64>(kMinSkippedDf, qint64(questions / 20));
    std::vector<int> rarestFirst;
    for (int at = 0; at < askedTerms; ++at) {
        const qint64 df = termDf[std::size_t(at)];
        perfect +=
            idf(questions, double(df)) * termWeight(terms[std::size_t(at)].count, length, averageLength);
        if (df > 0 && df <= skipAbove)
            rarestFirst.push_back(at);
    }
    // The candidates come from the rarest terms' stored questions, as many
    // rows as the budget allows: those terms tell the questions apart, and a
    // large base would otherwise have every common term's thousands read.
    // Every candidate is then scored on all of its terms below.
    std::stable_sort(rarestFirst.begin(), rarestFirst.end(),
                     [&](int a, int b) { return termDf[std::size_t(a)] < termDf[std::size_t(b)]; });
    std::vector<int> read;
    qint64 rowsRead = 0;
    for (const int at : rarestFirst) {
        const qint64 df = termDf[std::size_t(at)];
        if (rowsRead > 0 && rowsRead + df > kPostingBudget)
            break;
        rowsRead += df;
        read.push_back(at);
    }

    struct Scored
    {
        qint64 key; // iSmartId << 31 | iPhrase, or an iSmartId
        double score;
    };
    std::vector<Scored> best; // the score of the terms read, per stored question
    {
        std::vector<QVariantList> runs;
        std::vector<double> weights;
        for (const int at : read) {
            runs.push_back({termText.at(at)});
            weights.push_back(idf(questions, double(termDf[std::size_t(at)])));
        }
        std::vector<Scored> parts;
        parts.reserve(std::size_t(rowsRead));
        rows.run(
            QStringLiteral("SELECT iSmartId, iPhrase, iCount, iLength FROM tQuestionTerm WHERE cTerm = ?"),
            runs, [&](std::size_t run, const StoreRow& row) {
                const double tf =
                    double(std::min<qint64>(row.integer(2), terms[std::size_t(read[run])].count));
                parts.push_back({(row.integer(0) << 31) | row.integer(1),
                                 weights[run] * termWeight(tf, double(row.integer(3)), averageLength)});
            });
        // Summed per stored question in the order the terms were read.
        std::stable_sort(parts.begin(), parts.end(),
                         [](const Scored& a, const Scored& b) { return a.key < b.key; });
        for (const Scored& part : parts) {
            if (!best.empty() && best.back().key == part.key)
                best.back().score += part.score;
            else
                best.push_back(part);
        }
    }
    if (best.empty() || perfect <= 0)
        return result;

    // The best few are measured against both questions' own scores (a
    // weighted Dice): a short stored question inside a long buyer question,
    // or a short buyer question inside a long stored one, is only half a match.
    const auto higher = [](const Scored& a, const Scored& b) {
        return a.score != b.score ? a.score > b.score : a.key < b.key;
    };
    const std::size_t considered = std::min<std::size_t>(kCandidates, best.size());
    std::partial_sort(best.begin(), best.begin() + std::ptrdiff_t(considered), best.end(), higher);
    best.resize(considered);
    struct StoredTerm
    {
        int at; // place of the term
        int count;
    };
    std::vector<std::vector<StoredTerm>> storedTerms(considered);
    // Every candidate's terms in one statement, by entry; the rows of an
    // entry's other phrasings are left out here.
    QVariantList ids;
    for (std::size_t i = 0; i < kCandidates; ++i)
        ids << (best[std::min(i, considered - 1)].key >> 31);
    const int known = int(termText.size());
    rows.run(
        QStringLiteral("SELECT iSmartId, iPhrase, cTerm, iCount FROM tQuestionTerm WHERE iSmartId IN (%1)")
            .arg(QStringList(qsizetype(kCandidates), QStringLiteral("?")).join(u',')),
        ids, [&](std::size_t, const StoreRow& row) {
            const qint64 key = (row.integer(0) << 31) | row.integer(1);
            for (std::size_t i = 0; i < considered; ++i) {
                if (best[i].key == key) {
                    storedTerms[i].push_back({placeOfTerm(row.text(2)), int(row.integer(3))});
                    return;
                }
            }
        });
    readDf(known, false);
    QHash<int, double> byEntry;
    for (std::size_t i = 0; i < considered; ++i) {
        int storedLength = 0;
        for (const StoredTerm& term : storedTerms[i])
            storedLength += term.count;
        double own = 0, shared = 0;
        for (const StoredTerm& term : storedTerms[i]) {
            // A stored term is held by its own question at least.
            const double weight = idf(questions, double(std::max<qint64>(1, termDf[std::size_t(term.at)])));
            own += weight * termWeight(term.count, storedLength, averageLength);
            if (term.at < askedTerms) {
                const int inQuestion = terms[std::size_t(term.at)].count;
                shared += weight * termWeight(std::min(term.count, inQuestion), storedLength, averageLength);
            }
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
