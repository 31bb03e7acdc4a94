#pragma once

#include "IEngineObserver.h"

#include <memory>
#include <vector>

// Hands every report of the workers to several observers in turn (the daily
// tally and a run's own observer), so the workers keep reporting to one.
class ObserverFanOut : public IEngineObserver
{
public:
    explicit ObserverFanOut(std::vector<std::shared_ptr<IEngineObserver>> observers);

    void onAutoAnswer(const AutoAnswer& answer) override;
    void onCandidates(const QString& buyer, const QString& question, int count) override;
    void onLearned(const QString& question, const QString& answer) override;
    void onConversationEnded(const QString& buyer) override;
    void onHandOff(const HandOff& handOff) override;
    void onSuggestions(const Suggestions& suggestions) override;
    void onSellerAnswer(const SellerAnswer& answer) override;
    void onTranscriptParsed(const QString& buyer) override;

private:
    std::vector<std::shared_ptr<IEngineObserver>> m_observers;
};
