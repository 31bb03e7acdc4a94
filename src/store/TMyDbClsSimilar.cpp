// The similar-question search and the index it reads: the terms of every
// question an entry was stored for, kept with each stored question in the
// store and held in memory for the search, brought up to date by the store's
// change numbers as entries are saved and deleted (by any program).
#include "TMyDbCls.h"

#include "DbError.h"
#include "DbTransaction.h"
#include "LearnedRows.h"
#include "ReadSnapshot.h"
#include "StoredQuestion.h"

#include "base/Log.h"
#include "matching/QuestionIndex.h"
#include "matching/QuestionTerms.h"
#include "matching/SynonymTable.h"
#include "matching/TMyDict.h"
#include "matching/TextNormaliser.h"
#include "matching/WordCommonness.h"
#include "matching/tNodeData.h"
#include "records/TMyComm.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {
// An entry keeps the first few questions it was stored for: enough for the
// ways buyers put one thing, without letting an answer like "好的" that is
// learned for everything grow without end.
constexpr int kMaxPhrasings = 16;
// More changes than this since the index in memory was brought up to date
// (an import, a rebuild) and it is read afresh instead.
constexpr qint64 kMaxChangedRows = 20000;

// The version of how questions are cut into terms and kept, with the synonym
// table and the dictionary that take part; a different one has the index rebuilt.
QString indexVersion()
{
    const SynonymTable* synonyms = MyComm ? MyComm->MySynonyms : nullptr;
    const TMyDict* dict = MyComm ? MyComm->MyDict : nullptr;
    return QStringLiteral("2/%1/%2/%3")
        .arg(synonyms ? QString::fromLatin1(synonyms->digest()) : QStringLiteral("-"))
        .arg(dict ? dict->DictLen() : 0)
        .arg(TextNormaliser::converterLoaded() ? 1 : 0);
}

const QString kIndexVersionKey = QStringLiteral("cQuestionIndexVersion");

// A stored question's row as the index takes it: its kept terms, or, where a
// row has none it can read (written by an older version), its question cut again.
void addRow(QuestionIndex& index, const StoreRow& row, int first)
{
    std::vector<QuestionTerms::Term> terms;
    int length = int(row.integer(first + 2));
    if (!QuestionIndex::decode(row.text(first + 4), terms) || terms.empty()) {
        terms = StoredQuestion::termsOf(row.text(first + 3));
        length = QuestionTerms::length(terms);
    }
    if (!terms.empty())
        index.add(int(row.integer(first)), int(row.integer(first + 1)), length, terms);
}

const QString kRowColumns = QStringLiteral("iSmartId, iPhrase, iLength, cQuestion, cTerms");

// The answers of the entries the index holds questions of: all of them, or
// those of `entries`.
void readAnswers(StoreRows& rows, QuestionIndex& index, const QSet<int>* entries = nullptr)
{
    const auto add = [&](std::size_t, const StoreRow& row) {
        index.setAnswer(int(row.integer(0)), StoredQuestion::termsOf(row.text(1)));
    };
    if (!entries) {
        rows.run(QStringLiteral("SELECT s.iSmartId, s.cAnswersMsg FROM tSmartDb s WHERE s.iSmartId IN "
                                "(SELECT q.iSmartId FROM tSmartQuestion q)"),
                 QVariantList{}, add);
        return;
    }
    for (const int entry : *entries)
        rows.run(QStringLiteral("SELECT iSmartId, cAnswersMsg FROM tSmartDb WHERE iSmartId = ?"),
                 QVariantList{entry}, add);
}

} // namespace

void TMyDbCls::writeQuestionRow(LearnedRows& rows, int iSmartId, StoredQuestion& stored,
                                const QString& question, qint64 seq)
{
    if (!stored.hasTerms)
        stored.cutTerms(question);
    rows.insertQuestion(iSmartId, stored.phrase, stored.text, stored.length, stored.terms, seq);
}

qint64 TMyDbCls::beginIndexChange()
{
    return LearnedRows(storeRows(), dialect()).nextIndexSeq();
}

void TMyDbCls::indexQuestion(int iSmartId, const QString& question, bool replace, qint64 seq)
{
    LearnedRows rows(storeRows(), dialect());
    if (replace)
        rows.removeQuestions(iSmartId, seq);
    StoredQuestion stored = StoredQuestion::of(question, false);
    indexLearnedQuestion(rows, iSmartId, stored, question, seq);
}

void TMyDbCls::indexLearnedQuestion(LearnedRows& rows, int iSmartId, StoredQuestion& stored,
                                    const QString& question, qint64 seq)
{
    if (!stored.indexable())
        return;
    const QList<int> phrasings = rows.phrasings(iSmartId);
    if (phrasings.contains(stored.phrase) || phrasings.size() >= kMaxPhrasings)
        return;
    writeQuestionRow(rows, iSmartId, stored, question, seq);
}

void TMyDbCls::unindexEntry(int iSmartId, qint64 seq)
{
    LearnedRows(storeRows(), dialect()).removeQuestions(iSmartId, seq);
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
    DbTransaction transaction(FconData);
    LearnedRows rows(storeRows(), dialect());
    const qint64 seq = rows.nextIndexSeq(); // first: see beginIndexChange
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
    rows.removeQuestions(0, seq);
    int phrasings = 0;
    QHash<int, QSet<int>> phrasesOf;
    for (const auto& [id, question] : questions) {
        StoredQuestion stored = StoredQuestion::of(question, false);
        if (!stored.indexable())
            continue;
        QSet<int>& phrases = phrasesOf[id];
        if (phrases.contains(stored.phrase) || phrases.size() >= kMaxPhrasings)
            continue;
        phrases.insert(stored.phrase);
        writeQuestionRow(rows, id, stored, question, seq);
        ++phrasings;
    }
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

void TMyDbCls::loadQuestionIndex()
{
    auto index = std::make_unique<QuestionIndex>();
    index->setCommonness(MyComm ? MyComm->MyCommonWords : nullptr);
    StoreRows rows = storeRows();
    const qint64 seq = LearnedRows(rows, dialect()).lastIndexSeq();
    rows.run(QStringLiteral("SELECT %1 FROM tSmartQuestion").arg(kRowColumns), QVariantList{},
             [&](std::size_t, const StoreRow& row) { addRow(*index, row, 0); });
    readAnswers(rows, *index);
    m_questionIndex = std::move(index);
    m_questionIndexSeq = seq;
}

void TMyDbCls::syncQuestionIndex()
{
    // Inside this connection's own write transaction the rows read may still
    // be rolled back: the index is used as it is, or, when there is none yet,
    // read with what the transaction sees and read again afterwards.
    const bool settled = !FconData.inWriteTransaction();
    if (!settled) {
        if (!m_questionIndex)
            loadQuestionIndex();
        m_questionIndexSeq = -1;
        return;
    }
    if (!m_questionIndex || m_questionIndexSeq < 0) {
        loadQuestionIndex();
        return;
    }
    StoreRows rows = storeRows();
    const qint64 seq = LearnedRows(rows, dialect()).lastIndexSeq();
    if (seq == m_questionIndexSeq)
        return;
    // Changes commit in the order of their numbers, so every change up to
    // `seq` is there to read. Each change's removals come before its rows.
    qint64 changed = 0;
    rows.run(QStringLiteral("SELECT count(*) FROM tSmartQuestion WHERE iSeq > ? AND iSeq <= ?"),
             QVariantList{m_questionIndexSeq, seq},
             [&](std::size_t, const StoreRow& row) { changed = row.integer(0); });
    if (seq < m_questionIndexSeq || changed > kMaxChangedRows) {
        loadQuestionIndex();
        return;
    }
    std::vector<std::pair<qint64, int>> gone;
    rows.run(
        QStringLiteral("SELECT iSeq, iSmartId FROM tQuestionGone WHERE iSeq > ? AND iSeq <= ? ORDER BY iSeq"),
        QVariantList{m_questionIndexSeq, seq},
        [&](std::size_t, const StoreRow& row) { gone.emplace_back(row.integer(0), int(row.integer(1))); });
    std::size_t nextGone = 0;
    bool cleared = false;
    QSet<int> touched; // entries whose answer is read again
    const auto removeUpTo = [&](qint64 upTo) {
        for (; nextGone < gone.size() && gone[nextGone].first <= upTo; ++nextGone) {
            if (gone[nextGone].second == 0) {
                m_questionIndex->clear();
                cleared = true;
            } else {
                m_questionIndex->removeEntry(gone[nextGone].second);
                touched.insert(gone[nextGone].second);
            }
        }
    };
    rows.run(QStringLiteral("SELECT iSeq, %1 FROM tSmartQuestion WHERE iSeq > ? AND iSeq <= ? ORDER BY iSeq")
                 .arg(kRowColumns),
             QVariantList{m_questionIndexSeq, seq}, [&](std::size_t, const StoreRow& row) {
                 removeUpTo(row.integer(0));
                 addRow(*m_questionIndex, row, 1);
                 touched.insert(int(row.integer(1)));
             });
    removeUpTo(seq);
    readAnswers(rows, *m_questionIndex, cleared ? nullptr : &touched);
    m_questionIndexSeq = seq;
}

const QuestionIndex& TMyDbCls::currentQuestionIndex()
{
    syncQuestionIndex();
    const WordCommonness* commonness = MyComm ? MyComm->MyCommonWords : nullptr;
    if (!m_questionIndex->weighsBy(commonness))
        m_questionIndex->setCommonness(commonness);
    return *m_questionIndex;
}

void TMyDbCls::prepareSimilarSearch()
{
    ReadSnapshot snapshot(FconData);
    syncQuestionIndex();
}

std::vector<SimilarAnswer> TMyDbCls::SimilarAnswers(const QString& question, int Max)
{
    std::vector<SimilarAnswer> result;
    const std::vector<QuestionTerms::Term> terms = StoredQuestion::termsOf(question);
    if (terms.empty() || Max <= 0)
        return result;
    ReadSnapshot snapshot(FconData);
    const QuestionIndex& index = currentQuestionIndex();
    for (const QuestionIndex::Scored& s : index.search(terms, Max)) {
        QSqlQuery& q = runCached(QStringLiteral("SELECT s.iSmartId, s.iClassID, s.iCateType, s.cShortKey, "
                                                "s.cAnswersMsg, s.cAdvisoryMsg, s.iFrequency FROM tSmartDb s "
                                                "WHERE s.iSmartId = :id"),
                                 {{QStringLiteral("id"), s.entry}});
        if (q.next()) {
            auto node = std::make_shared<tNodeData>();
            readEntryNode(q, *node);
            node->Sort = int(result.size());
            result.push_back({std::move(node), s.score, s.meaningful});
        }
        q.finish();
    }
    return result;
}

QHash<int, double> TMyDbCls::SimilarityOf(const QString& question, const std::vector<int>& entries)
{
    QHash<int, double> result;
    const std::vector<QuestionTerms::Term> terms = StoredQuestion::termsOf(question);
    if (terms.empty() || entries.empty())
        return result;
    ReadSnapshot snapshot(FconData);
    const QuestionIndex& index = currentQuestionIndex();
    for (const QuestionIndex::Scored& s : index.similarityTo(terms, entries))
        result.insert(s.entry, s.meaningful ? s.score : 0.0);
    return result;
}

std::vector<SimilarAnswer> IMyDbClsInt::SimilarAnswers(const QString&, int)
{
    return {};
}

QHash<int, double> IMyDbClsInt::SimilarityOf(const QString&, const std::vector<int>&)
{
    return {};
}
