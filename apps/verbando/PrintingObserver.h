#pragma once

#include "engine/IEngineObserver.h"

#include <QString>

#include <QHash>

#include <mutex>

class SandboxWorkbench;

// The console run's view of the robot: prints what the workers do as it
// happens, in the seller's language, one label per line and a text's further
// lines under its first, and keeps the figures of the summary printed at the
// end. Workers call it from their threads.
class PrintingObserver : public IEngineObserver
{
public:
    // One whole line on standard output, never mixed with another thread's.
    static void printLine(const QString& line);

    void onAutoAnswer(const AutoAnswer& a) override;
    void onCandidates(const QString& buyer, const QString& question, int count) override;
    void onLearned(const QString& question, const QString& answer) override;
    void onConversationEnded(const QString& buyer) override;

    struct Figures
    {
        int fromKnowledge = 0;
        int fromMenu = 0;
        int fallbacks = 0;
        int suggested = 0;
        int learned = 0;
        int handOffs = 0;
    };
    Figures figures() const;

    // The summary of a run: the buyers' messages and how many were answered,
    // by the robot and by the seller (the scenario's scripted seller, or the
    // person at the keyboard), the answers by source, and the reaction times
    // of each taken from the sandbox's own record of the conversation.
    void printSummary(const SandboxWorkbench& workbench) const;

private:
    mutable std::mutex m_mutex;
    Figures m_figures;
    QHash<QString, int> m_robotSent; // texts the robot sent, how often
};
