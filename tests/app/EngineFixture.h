#pragma once

#include "TestSupport.h"

#include "app/RunServices.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/HeadlessSellerAlert.h"
#include "engine/HeadlessWindows.h"
#include "engine/IEngineObserver.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class TMyAutowwThr;
class TMyDbCls;

// The robot's surroundings for one test: a home folder with a real SQLite
// store, the shipped dictionary, a profile list bound to the chat windows,
// headless windows and a deterministic sandbox on the manual clock.
class EngineTest : public HomeFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the sandbox with one seller "shop" (sub-account "shop:a1").
    // `more` adds top-level scenario members, e.g. R"("qq": ["阿强"])".
    SandboxWorkbench& startSandbox(const QByteArray& sellerOptions = {}, const QByteArray& more = {});
    // A served account with its run mode (stored and in memory).
    void addProfile(const QString& account, int runType);
    void addPair(const QString& question, const QString& answer);

    // Serves the seller's chat window with a worker driven from this thread.
    std::unique_ptr<TMyAutowwThr> workerFor(const QString& seller);
    // Up to n cycles of the worker, the sandbox's pending work after each;
    // stops when the chat window is gone.
    void cycles(TMyAutowwThr& worker, int n);

    SandboxWorkbench& sandbox() { return *m_sandbox; }
    RunServices& run() { return *m_run; }
    TMyDbCls& store();
    HeadlessPromptWindow& prompt() { return *m_prompt; }
    // Puts a prompt window that prints its rows in place of the silent one,
    // as the console run does.
    void usePrintingPrompt(HeadlessPrinter printer);
    QStringList sellerTexts(const QString& buyer) const;

    struct Recorder : IEngineObserver
    {
        void onAutoAnswer(const AutoAnswer& a) override
        {
            std::lock_guard lock(mutex);
            answers.push_back(a);
        }
        void onCandidates(const QString&, const QString& question, int) override
        {
            std::lock_guard lock(mutex);
            candidateSearches.push_back(question);
        }
        void onLearned(const QString& q, const QString& a) override
        {
            std::lock_guard lock(mutex);
            learned.push_back({q, a});
        }
        void onTranscriptParsed(const QString&) override { ++parses; }
        void onHandOff(const HandOff& h) override
        {
            std::lock_guard lock(mutex);
            handOffs.push_back(h);
        }
        std::mutex mutex;
        std::atomic<int> parses{0};
        std::vector<AutoAnswer> answers;
        std::vector<std::pair<QString, QString>> learned;
        std::vector<QString> candidateSearches;
        std::vector<HandOff> handOffs;
    };
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<HeadlessSellerAlert> alert;
    std::shared_ptr<HeadlessDialogueHistory> history;

private:
    ScopedManualClock m_clock{QDateTime(QDate(2013, 5, 12), QTime(10, 0))};
    std::shared_ptr<SandboxWorkbench> m_sandbox;
    std::unique_ptr<RunServices> m_run;
    std::shared_ptr<HeadlessPromptWindow> m_prompt;
};
