#include "QuestionIndex.h"

#include "TDictH.h"
#include "WordCommonness.h"

#include <algorithm>
#include <cmath>

namespace {
// BM25's usual constants: how fast repeats of a term stop counting, and how
// much a long stored question is marked down.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
// A term held by more stored questions than this says little about any of
// them; its stored questions are not gathered (it still counts in what a
// perfect match would score, so leaving it out only ever lowers a similarity).
constexpr qint64 kMinSkippedDf = 2000;
// How many of the best-scored stored questions are measured against their own
// score before the best is chosen.
constexpr std::size_t kCandidates = 8;
// How many stored questions of the rarest terms are gathered to find the
// candidates (at least one term's, however common).
constexpr qint64 kPostingBudget = 800;
// More repeats of one term than a stored question can hold: a kept text that
// says so is not one this program wrote.
constexpr qint64 kMaxCount = 65535;

double idf(double questions, double df)
{
    return std::log(1.0 + (questions - df + 0.5) / (df + 0.5));
}

double termWeight(double tf, double length, double averageLength)
{
    return tf * (kK1 + 1.0) / (tf + kK1 * (1.0 - kB + kB * length / averageLength));
}
} // namespace

void QuestionIndex::setCommonness(const WordCommonness* table)
{
    m_commonSource = table;
    m_commonDigest = table ? table->digest() : QByteArray();
    m_commonness = table && !table->isEmpty() ? table : nullptr;
    for (auto it = m_termIds.cbegin(); it != m_termIds.cend(); ++it)
        m_informative[std::size_t(it.value())] = informative(it.key());
}

double QuestionIndex::Query::coverage(double sharedTelling) const
{
    // A question without a telling term (a greeting) is measured as it was.
    return tellingPerfect > 0 ? std::pow(std::min(1.0, sharedTelling / tellingPerfect), kCoverageExponent)
                              : 1.0;
}

bool QuestionIndex::weighsBy(const WordCommonness* table) const
{
    return m_commonSource == table && (!table || table->digest() == m_commonDigest);
}

bool QuestionIndex::informative(const QString& text) const
{
    // A lone character is too little to match on; a run of letters or digits
    // (a model name, a size) is not.
    if (text.size() == 1 && isCommonIdeograph(text.at(0).unicode()))
        return false;
    return !m_commonness || m_commonness->carriesMeaning(text);
}

int QuestionIndex::termId(const QString& text)
{
    const auto found = m_termIds.constFind(text);
    if (found != m_termIds.cend())
        return *found;
    const int id = int(m_postings.size());
    m_termIds.insert(text, id);
    m_postings.emplace_back();
    m_answerPostings.emplace_back();
    m_informative.push_back(informative(text));
    return id;
}

void QuestionIndex::add(int entry, int phrase, int length, const std::vector<QuestionTerms::Term>& terms)
{
    std::vector<std::uint32_t>& slots = m_slotsOfEntry[entry];
    for (const std::uint32_t slot : slots) {
        if (m_phrasings[slot].phrase == phrase)
            return;
    }
    std::uint32_t slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = std::uint32_t(m_phrasings.size());
        m_phrasings.emplace_back();
    }
    Phrasing& p = m_phrasings[slot];
    p.entry = entry;
    p.phrase = phrase;
    p.length = length;
    p.live = true;
    p.terms.clear();
    p.terms.reserve(terms.size());
    for (const QuestionTerms::Term& term : terms) {
        const int id = termId(term.text);
        p.terms.push_back({std::uint32_t(id), std::uint32_t(term.count)});
        m_postings[std::size_t(id)].push_back({slot, std::uint32_t(term.count)});
    }
    slots.push_back(slot);
    ++m_phrasingCount;
    m_totalLength += length;
}

void QuestionIndex::setAnswer(int entry, const std::vector<QuestionTerms::Term>& terms)
{
    removeAnswer(entry);
    if (terms.empty() || m_slotsOfEntry.find(entry) == m_slotsOfEntry.end())
        return;
    std::vector<Posting>& answer = m_answers[entry];
    answer.reserve(terms.size());
    for (const QuestionTerms::Term& term : terms) {
        const int id = termId(term.text);
        answer.push_back({std::uint32_t(id), std::uint32_t(term.count)});
        m_answerPostings[std::size_t(id)].push_back(entry);
    }
}

void QuestionIndex::removeAnswer(int entry)
{
    const auto found = m_answers.find(entry);
    if (found == m_answers.end())
        return;
    for (const Posting& term : found->second) {
        std::vector<int>& entries = m_answerPostings[term.slot];
        const auto at = std::find(entries.begin(), entries.end(), entry);
        if (at != entries.end()) {
            *at = entries.back();
            entries.pop_back();
        }
    }
    m_answers.erase(found);
}

void QuestionIndex::removeEntry(int entry)
{
    removeAnswer(entry);
    const auto found = m_slotsOfEntry.find(entry);
    if (found == m_slotsOfEntry.end())
        return;
    for (const std::uint32_t slot : found->second) {
        Phrasing& p = m_phrasings[slot];
        for (const Posting& term : p.terms) {
            std::vector<Posting>& postings = m_postings[term.slot];
            const auto at = std::find_if(postings.begin(), postings.end(),
                                         [&](const Posting& posting) { return posting.slot == slot; });
            if (at != postings.end()) {
                *at = postings.back();
                postings.pop_back();
            }
        }
        --m_phrasingCount;
        m_totalLength -= p.length;
        p.live = false;
        p.terms = {};
        m_freeSlots.push_back(slot);
    }
    m_slotsOfEntry.erase(found);
}

void QuestionIndex::clear()
{
    const WordCommonness* source = m_commonSource;
    *this = QuestionIndex();
    setCommonness(source);
}

int QuestionIndex::documentFrequency(const QString& term) const
{
    const auto found = m_termIds.constFind(term);
    return found == m_termIds.cend() ? 0 : int(m_postings[std::size_t(*found)].size());
}

QuestionIndex::Query QuestionIndex::query(const std::vector<QuestionTerms::Term>& terms) const
{
    Query query;
    query.questions = double(m_phrasingCount);
    query.averageLength = std::max(1.0, double(m_totalLength) / std::max(1.0, query.questions));
    // The question's terms by id (-1: no stored question holds it).
    query.ids.reserve(terms.size());
    query.informative.reserve(terms.size());
    for (const QuestionTerms::Term& term : terms) {
        const auto found = m_termIds.constFind(term.text);
        const int id = found == m_termIds.cend() ? -1 : *found;
        query.ids.push_back(id);
        query.informative.push_back(id >= 0 ? m_informative[std::size_t(id)] : informative(term.text));
        query.anyInformative = query.anyInformative || query.informative.back();
    }
    // What this question scores against itself; terms no stored question
    // holds count here too.
    query.length = QuestionTerms::length(terms);
    for (std::size_t at = 0; at < terms.size(); ++at) {
        const double weight = idf(query.questions, double(dfOf(query.ids[at]))) *
                              termWeight(terms[at].count, query.length, query.averageLength);
        query.perfect += weight;
        if (query.informative[at])
            query.tellingPerfect += weight;
        if (query.ids[at] >= 0)
            query.askedCount.emplace(query.ids[at], terms[at].count);
    }
    return query;
}

QuestionIndex::Scored QuestionIndex::measure(const Query& query, std::uint32_t slot) const
{
    // Measured against both questions' own scores (a weighted Dice): a short
    // stored question inside a long buyer question, or a short buyer question
    // inside a long stored one, is only half a match.
    const Phrasing& p = m_phrasings[slot];
    double storedLength = 0;
    for (const Posting& term : p.terms)
        storedLength += double(term.count);
    double own = 0, shared = 0, sharedTelling = 0;
    bool storedInformative = false, sharedInformative = false;
    for (const Posting& term : p.terms) {
        // A stored term is held by its own question at least.
        const bool telling = m_informative[term.slot] != 0;
        const double w = idf(query.questions, double(std::max<qint64>(1, dfOf(int(term.slot)))));
        own += w * termWeight(term.count, storedLength, query.averageLength);
        storedInformative = storedInformative || telling;
        const auto asked = query.askedCount.find(int(term.slot));
        if (asked != query.askedCount.end()) {
            shared +=
                w * termWeight(std::min(int(term.count), asked->second), storedLength, query.averageLength);
            sharedInformative = sharedInformative || telling;
            if (telling) // weighed as the question weighs it (see Query::tellingPerfect)
                sharedTelling += w * termWeight(std::min(int(term.count), asked->second), query.length,
                                                query.averageLength);
        }
    }
    const double similarity =
        std::min(1.0, 2.0 * shared / (query.perfect + std::max(own, shared))) * query.coverage(sharedTelling);
    return {p.entry, similarity, sharedInformative || (!query.anyInformative && !storedInformative)};
}

QuestionIndex::Scored QuestionIndex::measureAnswer(const Query& query, int entry,
                                                   const std::vector<Posting>& answer) const
{
    // How much of the question's own weight the answer holds.
    double held = 0, heldTelling = 0;
    bool telling = false;
    for (const Posting& term : answer) {
        const auto asked = query.askedCount.find(int(term.slot));
        if (asked == query.askedCount.end())
            continue;
        const double weight =
            idf(query.questions, double(dfOf(int(term.slot)))) *
            termWeight(std::min(int(term.count), asked->second), query.length, query.averageLength);
        held += weight;
        if (m_informative[term.slot]) {
            heldTelling += weight;
            telling = true;
        }
    }
    return {entry, std::min(1.0, held / query.perfect) * kAnswerWeight * query.coverage(heldTelling),
            telling};
}

void QuestionIndex::keepBest(std::vector<Scored>& byEntry, const Scored& scored)
{
    const auto same = std::find_if(byEntry.begin(), byEntry.end(),
                                   [&](const Scored& s) { return s.entry == scored.entry; });
    if (same == byEntry.end())
        byEntry.push_back(scored);
    else if (scored.meaningful != same->meaningful ? scored.meaningful : scored.score > same->score)
        *same = scored; // a phrasing that carries the match counts before one that does not
}

std::vector<QuestionIndex::Scored> QuestionIndex::search(const std::vector<QuestionTerms::Term>& terms,
                                                         int max) const
{
    std::vector<Scored> result;
    if (terms.empty() || max <= 0 || m_phrasingCount < 1)
        return result;
    const Query q = query(terms);
    if (q.perfect <= 0)
        return result;
    // The candidates come from the rarest terms' stored questions, as many as
    // the budget allows: those terms tell the questions apart, and a large
    // base would otherwise have every common term's thousands gathered.
    // Every candidate is then scored on all of its terms below.
    const qint64 skipAbove = std::max<qint64>(kMinSkippedDf, qint64(q.questions / 20));
    std::vector<std::size_t> rarestFirst;
    for (std::size_t at = 0; at < terms.size(); ++at) {
        const qint64 df = dfOf(q.ids[at]);
        if (df > 0 && df <= skipAbove)
            rarestFirst.push_back(at);
    }
    std::stable_sort(rarestFirst.begin(), rarestFirst.end(),
                     [&](std::size_t a, std::size_t b) { return dfOf(q.ids[a]) < dfOf(q.ids[b]); });

    struct Part
    {
        qint64 key; // entry << 31 | phrase
        std::uint32_t slot;
        double score;
    };
    std::vector<Part> parts;
    qint64 gathered = 0;
    for (const std::size_t at : rarestFirst) {
        const std::vector<Posting>& postings = m_postings[std::size_t(q.ids[at])];
        const qint64 df = qint64(postings.size());
        if (gathered > 0 && gathered + df > kPostingBudget)
            break;
        gathered += df;
        const double w = idf(q.questions, double(df));
        for (const Posting& posting : postings) {
            const Phrasing& p = m_phrasings[posting.slot];
            const double tf = double(std::min<qint64>(posting.count, terms[at].count));
            parts.push_back({keyOf(p), posting.slot, w * termWeight(tf, double(p.length), q.averageLength)});
        }
    }
    // Summed per stored question in the order the terms were gathered.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.key < b.key; });
    std::vector<Part> best;
    for (const Part& part : parts) {
        if (!best.empty() && best.back().key == part.key)
            best.back().score += part.score;
        else
            best.push_back(part);
    }
    if (best.empty())
        return result;

    // The best few are measured whole.
    const auto higher = [](const Part& a, const Part& b) {
        return a.score != b.score ? a.score > b.score : a.key < b.key;
    };
    const std::size_t considered = std::min(kCandidates, best.size());
    std::partial_sort(best.begin(), best.begin() + std::ptrdiff_t(considered), best.end(), higher);
    best.resize(considered);
    std::vector<Scored> byEntry;
    for (const Part& candidate : best)
        keepBest(byEntry, measure(q, candidate.slot));
    // The answers that hold one of the question's telling terms, the rarest
    // terms' first, as many as the budget allows.
    std::vector<std::size_t> tellingFirst;
    for (std::size_t at = 0; at < terms.size(); ++at) {
        if (q.ids[at] >= 0 && q.informative[at] && !m_answerPostings[std::size_t(q.ids[at])].empty())
            tellingFirst.push_back(at);
    }
    std::stable_sort(tellingFirst.begin(), tellingFirst.end(), [&](std::size_t a, std::size_t b) {
        return m_answerPostings[std::size_t(q.ids[a])].size() <
               m_answerPostings[std::size_t(q.ids[b])].size();
    });
    std::vector<int> answers;
    gathered = 0;
    for (const std::size_t at : tellingFirst) {
        const std::vector<int>& entries = m_answerPostings[std::size_t(q.ids[at])];
        if (gathered > 0 && gathered + qint64(entries.size()) > kPostingBudget)
            break;
        gathered += qint64(entries.size());
        answers.insert(answers.end(), entries.begin(), entries.end());
    }
    std::sort(answers.begin(), answers.end());
    answers.erase(std::unique(answers.begin(), answers.end()), answers.end());
    for (const int entry : answers) {
        const Scored scored = measureAnswer(q, entry, m_answers.at(entry));
        // An answer counts where it says more than the entry's questions do.
        const auto same =
            std::find_if(byEntry.begin(), byEntry.end(), [&](const Scored& s) { return s.entry == entry; });
        if (scored.meaningful && (same == byEntry.end() || !same->meaningful || scored.score > same->score))
            keepBest(byEntry, scored);
    }
    const std::size_t taken = std::min<std::size_t>(std::size_t(max), byEntry.size());
    std::partial_sort(byEntry.begin(), byEntry.begin() + std::ptrdiff_t(taken), byEntry.end(),
                      [](const Scored& a, const Scored& b) {
                          return a.score != b.score ? a.score > b.score : a.entry < b.entry;
                      });
    byEntry.resize(taken);
    return byEntry;
}

std::vector<QuestionIndex::Scored> QuestionIndex::similarityTo(const std::vector<QuestionTerms::Term>& terms,
                                                               const std::vector<int>& entries) const
{
    std::vector<Scored> result;
    if (terms.empty() || m_phrasingCount < 1)
        return result;
    const Query q = query(terms);
    if (q.perfect <= 0)
        return result;
    for (const int entry : entries) {
        const auto found = m_slotsOfEntry.find(entry);
        if (found == m_slotsOfEntry.end())
            continue;
        std::vector<Scored> one;
        for (const std::uint32_t slot : found->second)
            keepBest(one, measure(q, slot));
        const auto answer = m_answers.find(entry);
        if (answer != m_answers.end()) {
            const Scored scored = measureAnswer(q, entry, answer->second);
            if (scored.meaningful && (!one.front().meaningful || scored.score > one.front().score))
                one.front() = scored;
        }
        if (!one.empty())
            result.push_back(one.front());
    }
    return result;
}

namespace {
void appendNumber(QString& text, std::uint32_t n)
{
    char16_t digits[10];
    int at = 10;
    do {
        digits[--at] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    text.append(QStringView(digits + at, 10 - at));
}
} // namespace

QString QuestionIndex::encode(const std::vector<QuestionTerms::Term>& terms)
{
    QString text;
    qsizetype size = 0;
    for (const QuestionTerms::Term& term : terms)
        size += term.text.size() + 6;
    text.reserve(size);
    for (const QuestionTerms::Term& term : terms) {
        appendNumber(text, std::uint32_t(std::max(term.count, 0)));
        text += u':';
        appendNumber(text, std::uint32_t(term.text.size()));
        text += u':';
        text += term.text;
    }
    return text;
}

bool QuestionIndex::decode(QStringView text, std::vector<QuestionTerms::Term>& terms)
{
    terms.clear();
    qsizetype at = 0;
    // A number of at most nine digits and its colon.
    const auto number = [&](qint64& value) {
        value = 0;
        const qsizetype start = at;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && at - start < 9)
            value = value * 10 + (text[at++].unicode() - u'0');
        if (at == start || at >= text.size() || text[at] != u':')
            return false;
        ++at;
        return true;
    };
    while (at < text.size()) {
        qint64 count = 0, size = 0;
        if (!number(count) || !number(size) || count < 1 || count > kMaxCount || size < 1 ||
            size > text.size() - at)
            return false;
        QString term = text.mid(at, size).toString();
        if (!terms.empty() && !(terms.back().text < term))
            return false; // out of order, or twice
        terms.push_back({std::move(term), int(count)});
        at += size;
    }
    return true;
}
