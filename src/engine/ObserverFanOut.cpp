/*
 * Passes each report on, in the calling thread, to the observers in the order of the vector given
 * at construction. The vector is not changed afterwards, so the loops take no lock; the observers
 * guard their own state.
 */
#include "ObserverFanOut.h"

// Entries must not be null, as the methods call through them untested; an empty vector turns every
// report into a no-op.
ObserverFanOut::ObserverFanOut(std::vector<std::shared_ptr<IEngineObserver>> observers)
    : m_observers(std::move(observers))
{
}

void ObserverFanOut::onAutoAnswer(const AutoAnswer& answer)
{
    // The observers share one reference, and a slow one holds up those after it.
    for (const auto& o : m_observers)
        o->onAutoAnswer(answer);
}

void ObserverFanOut::onCandidates(const QString& buyer, const QString& question, int count)
{
    for (const auto& o : m_observers)
        o->onCandidates(buyer, question, count);
}

void ObserverFanOut::onLearned(const QString& question, const QString& answer)
{
    for (const auto& o : m_observers)
        o->onLearned(question, answer);
}

void ObserverFanOut::onConversationEnded(const QString& buyer)
{
    for (const auto& o : m_observers)
        o->onConversationEnded(buyer);
}

void ObserverFanOut::onHandOff(const HandOff& handOff)
{
    for (const auto& o : m_observers)
        o->onHandOff(handOff);
}

void ObserverFanOut::onSuggestions(const Suggestions& suggestions)
{
    for (const auto& o : m_observers)
        o->onSuggestions(suggestions);
}

void ObserverFanOut::onSellerAnswer(const SellerAnswer& answer)
{
    for (const auto& o : m_observers)
        o->onSellerAnswer(answer);
}

void ObserverFanOut::onTranscriptParsed(const QString& buyer)
{
    for (const auto& o : m_observers)
        o->onTranscriptParsed(buyer);
}
