#pragma once

#include "base/SingleInstance.h"

#include "DemoShop.h"
#include "TGetSysSetThr.h"

#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;
class RunServices;
class SandboxWorkbench;

// How every run of the program starts, whatever shows it: the home folder and
// the one-copy lock, the scenario and its shop when the sandbox is served, the
// store, the update-file rule of the first argument, the initialisation
// thread with its remote-settings refresh, and the wait for loading. The
// desktop program and the console run differ only in the hooks: what is
// drawn, where the status goes, which chat-client backend a run without a
// scenario serves.
//
// Failures are told to the seller with the usual boxes (ShowMeg) and logged
// with what went wrong; start() then returns the exit code.
//
// Main thread only; needs a QCoreApplication.
class ProgramStart
{
public:
    struct Options
    {
        QString home; // --home; empty: $VERBANDO_HOME, else as resolveHomeFolder finds it
        // With neither --home nor $VERBANDO_HOME: a fresh home folder removed at
        // the end instead of the usual one (the demo never mixes with a
        // seller's own data).
        bool freshHomeWhenNone = false;
        QString dbUrl;                          // empty: as configured for the home folder
        const QString* firstArgument = nullptr; // the update-check rule
        QString scenario;                       // the sandbox scenario; empty: no sandbox
        bool scenarioIsDemo = false;            // the program's own demo shop (its failure says so)
        QString menuFolder;         // reply menus and plug-ins put into the home's Menu/ when missing there
        QString instanceLockFolder; // empty: the user's runtime folder
        int loadWaitMs = 15000;
        int waitSliceMs = 200;
    };

    struct Hooks
    {
        // After the lock, before the slow part: the splash.
        std::function<void()> opening;
        // The store is open and the run's services are set up: make what the
        // initialisation thread's steps use, install a chat-client backend
        // when no scenario gives one. False ends the start (exit code 1).
        std::function<bool()> storeOpened;
        // The scenario's shop went into the store.
        std::function<void(const DemoShopReport&)> shopSeeded;
        // Polled while loading is waited for: the system asked the program to end.
        std::function<bool()> endRequested;
        // The initialisation thread's steps on the main thread. An empty
        // fixUpdate is the program's own update-file check, an empty
        // netLoadSetData the remote settings of every profile.
        TGetSysSetThr::Hooks thread;
    };

    static constexpr int kUp = -1;

    ProgramStart(Options options, Hooks hooks);
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    // Everything up to the message loop. kUp when the program is up, else the
    // exit code: 1 for a failure (said to the seller), 0 when the program is
    // ending already (an update is being installed, or it was asked to end).
    int start();

    // The end, in three steps so that the windows made by the hooks can go in
    // between: the initialisation thread is told to end and joined; the run's
    // services are taken down; the workbench, the lock and a fresh home go.
    // Each runs once; finish() runs what was not run yet.
    void stopThreads();
    void releaseServices();
    void finish();

    // Only after start() got so far.
    RunServices& services() { return *m_services; }
    bool hasServices() const { return m_services != nullptr; }
    const std::shared_ptr<SandboxWorkbench>& workbench() const { return m_workbench; }
    TGetSysSetThr* initThread() const { return m_init.get(); }
    QString home() const { return m_home; }
    bool freshHome() const { return m_freshHome != nullptr; }

private:
    bool prepareHome();
    bool loadScenario();
    void copyMenus();
    void seedShop();

    Options m_options;
    Hooks m_hooks;
    QString m_home;
    std::unique_ptr<QTemporaryDir> m_freshHome;
    std::unique_ptr<SingleInstance::Lock> m_instanceLock;
    std::unique_ptr<RunServices> m_services;
    std::shared_ptr<SandboxWorkbench> m_workbench;
    QJsonObject m_shop;
    std::unique_ptr<TGetSysSetThr> m_init;
};
