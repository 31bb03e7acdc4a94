#pragma once

#include "TestSupport.h"

#include "app/RunServices.h"
#include "chatclient/sandbox/SandboxWorkbench.h"
#include "engine/IEngineObserver.h"
#include "engine/TMyAutowwThr.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

class QWidget;
class TfrmRecList;
class TMyDbCls;
class VisibleWorkbench;

// The desktop's surroundings for one test: a home folder with a real SQLite
// store and the shipped dictionary, the real prompt window installed as the
// run's prompt window, and a deterministic sandbox on the manual clock whose
// workers the test drives from the main thread.
class UiTest : public HomeFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // One seller login "shop:a1"; `more` adds top-level scenario members.
    SandboxWorkbench& startSandbox(const QByteArray& more = {});
    void addProfile(const QString& account, int runType);
    void addPair(const QString& question, const QString& answer);
    // Serves the seller's chat window with a worker driven from this thread.
    std::unique_ptr<TMyAutowwThr> workerFor(const QString& seller);
    void cycles(TMyAutowwThr& worker, int n);
    // Chinese text arrives through the input method, as committed text.
    static void typeText(QWidget* widget, const QString& text);
    // The run mode stored for the account.
    int storedRunType(const QString& account);

    SandboxWorkbench& sandbox() { return *m_sandbox; }
    std::shared_ptr<SandboxWorkbench> sandboxPtr() { return m_sandbox; }
    TMyDbCls& store();
    RunServices& run() { return *m_run; }
    TfrmRecList& prompt() { return *m_prompt; }

    struct Recorder : IEngineObserver
    {
        void onLearned(const QString& q, const QString& a) override
        {
            std::lock_guard lock(mutex);
            learned.push_back({q, a});
        }
        void onCandidates(const QString&, const QString& question, int) override
        {
            std::lock_guard lock(mutex);
            candidateSearches.push_back(question);
        }
        std::mutex mutex;
        std::vector<std::pair<QString, QString>> learned;
        std::vector<QString> candidateSearches;
    };
    std::shared_ptr<Recorder> recorder;

private:
    ScopedManualClock m_clock{QDateTime(QDate(2013, 5, 12), QTime(10, 0))};
    std::shared_ptr<SandboxWorkbench> m_sandbox;
    std::unique_ptr<RunServices> m_run;
    std::shared_ptr<TfrmRecList> m_prompt;
};
