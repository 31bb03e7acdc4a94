#include "DailyTally.h"

#include "base/Clock.h"
#include "base/Log.h"
#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"
#include "store/MyDbCls.h"

#include <QTimer>

namespace {
QString offerKey(const QString& seller, const QString& buyer)
{
    return seller + u'\n' + buyer;
}

void countReply(DailyTallyRow& row, qint64 ms)
{
    const int bucket = DailyTallyRow::replyBucket(ms);
    if (bucket >= 0)
        ++row.replies[static_cast<size_t>(bucket)];
}
} // namespace

DailyTally::DailyTally(int flushIntervalMs)
{
    if (flushIntervalMs > 0) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setInterval(flushIntervalMs);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { flush(); });
        m_timer->start();
    }
}

DailyTally::~DailyTally() = default;

DailyTallyRow& DailyTally::row(const QString& seller, int runMode)
{
    // The day of the clock now: a clock put back adds to an earlier day's
    // row, never takes from one.
    const QDate day = clockNow().date();
    DailyTallyRow& r = m_pending[{day, seller.trimmed(), runMode}];
    if (!r.day.isValid()) {
        r.day = day;
        r.account = seller.trimmed();
        r.runMode = runMode;
    }
    return r;
}

QString DailyTally::pickedText()
{
    return MyComm ? MyComm->cLastSelectString.get() : QString();
}

void DailyTally::onAutoAnswer(const AutoAnswer& answer)
{
    // A reply that did not go out is tried again in the next cycle and
    // counted then.
    if (!answer.sent)
        return;
    std::lock_guard lock(m_mutex);
    DailyTallyRow& r = row(answer.seller, answer.kind == ReplyKind::Menu ? 3 : 2);
    ++r.questions;
    switch (answer.kind) {
    case ReplyKind::Exact:
        ++r.exact;
        break;
    case ReplyKind::Keyword:
        ++r.keyword;
        break;
    case ReplyKind::Similar:
        ++r.similar;
        break;
    case ReplyKind::Menu:
        ++r.menu;
        break;
    case ReplyKind::Fallback:
        ++r.fallback;
        break;
    case ReplyKind::HandOff:
        ++r.handOff;
        break;
    }
    // Steady clock: from the question found in the transcript to the reply
    // in the input box.
    if (answer.textPutMs >= answer.questionSeenMs)
        countReply(r, answer.textPutMs - answer.questionSeenMs);
}

void DailyTally::onSuggestions(const Suggestions& suggestions)
{
    const QString picked = pickedText();
    std::lock_guard lock(m_mutex);
    DailyTallyRow& r = row(suggestions.seller, suggestions.runMode);
    ++r.questions;
    const QString key = offerKey(suggestions.seller, suggestions.buyer);
    if (suggestions.candidates.isEmpty()) {
        m_offers.remove(key);
        return;
    }
    ++r.assistShown;
    m_offers.insert(key, Offer{suggestions.question.trimmed(), suggestions.candidates, picked});
}

void DailyTally::onSellerAnswer(const SellerAnswer& answer)
{
    const QString picked = pickedText();
    std::lock_guard lock(m_mutex);
    DailyTallyRow& r = row(answer.seller, answer.runMode);
    if (answer.learned)
        ++r.learned;
    // Both times come from the chat client; an answer stamped before its
    // question (a clock put back) is left out of the reply times.
    if (answer.askedAt.isValid() && answer.answeredAt.isValid())
        countReply(r, answer.askedAt.msecsTo(answer.answeredAt));
    const auto offer = m_offers.constFind(offerKey(answer.seller, answer.buyer));
    if (offer == m_offers.constEnd())
        return;
    if (offer->question == answer.question.trimmed() &&
        taken(answer.answer, offer->candidates, offer->pickedBefore, picked))
        ++r.assistTaken;
    m_offers.erase(offer);
}

bool DailyTally::taken(const QString& answer, const QStringList& candidates, const QString& pickedBefore,
                       const QString& pickedNow)
{
    const QString sent = answer.trimmed();
    if (sent.isEmpty())
        return false;
    for (const QString& candidate : candidates) {
        const QString c = candidate.trimmed();
        if (c.isEmpty())
            continue;
        if (sent.contains(c))
            return true; // as it was, or with words added
        if (c.contains(sent) && sent.size() * 2 >= c.size())
            return true; // cut down to most of it
    }
    const QString picked = pickedNow.trimmed();
    if (!picked.isEmpty() && pickedNow != pickedBefore) {
        for (const QString& candidate : candidates) {
            if (candidate.trimmed() == picked)
                return true; // picked, then rewritten
        }
    }
    return false;
}

int DailyTally::flush()
{
    std::vector<DailyTallyRow> rows;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [key, r] : m_pending)
            rows.push_back(r);
        m_pending.clear();
    }
    if (rows.empty())
        return 0;
    bool written = false;
    try {
        written = MyDbCls && MyDbCls->AddTally(rows);
    } catch (...) {
        logCaught("writing the daily tally");
    }
    if (written)
        return static_cast<int>(rows.size());
    // Kept for the next write.
    std::lock_guard lock(m_mutex);
    for (const DailyTallyRow& r : rows) {
        DailyTallyRow& into = m_pending[{r.day, r.account, r.runMode}];
        if (!into.day.isValid()) {
            into.day = r.day;
            into.account = r.account;
            into.runMode = r.runMode;
        }
        into.add(r);
    }
    return 0;
}

std::vector<DailyTallyRow> DailyTally::pending() const
{
    std::lock_guard lock(m_mutex);
    std::vector<DailyTallyRow> rows;
    for (const auto& [key, r] : m_pending)
        rows.push_back(r);
    return rows;
}
