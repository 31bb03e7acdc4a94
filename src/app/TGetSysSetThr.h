#pragma once

#include "base/JoiningThread.h"

#include <QString>

#include <atomic>
#include <functional>

class DbConnection;
class IMyDbClsInt;

// The initialisation thread: reads the version and folders, loads the
// dictionary and the plug-ins, checks for updates, upgrades and compacts the
// database, reads the settings and accounts, has the long-lived windows made,
// and then stays to refresh the remote settings until the program ends.
// Steps that touch the store or windows run on the main thread.
class TGetSysSetThr
{
public:
    // What the program around the thread supplies. Every hook runs on the main thread.
    struct Hooks
    {
        std::function<void(const QString&)> status; // the splash's status line
        std::function<int()> fixUpdate;             // 1 update started, 0 none needed, -1 none started
        std::function<void()> initIntfMenu;         // the plug-in entries of the program menu
        std::function<void()> createWindows;        // quick-phrase and prompt windows
        std::function<void()> netLoadSetData;       // remote settings of every profile
    };

    // Starts at once. `connection` and `store` must outlive the thread.
    TGetSysSetThr(DbConnection& connection, IMyDbClsInt& store, Hooks hooks);
    // Joins; the program must be exiting (bIsExit) for the refresh loop to end.
    ~TGetSysSetThr() = default;
    TGetSysSetThr(const TGetSysSetThr&) = delete;
    TGetSysSetThr& operator=(const TGetSysSetThr&) = delete;

    int FixUpdateRet() const { return m_fixUpdateRet.load(); }
    bool over() const { return finished(m_thread); }

    // The refresh loop's pause and the pause after loading, in milliseconds
    // (tests shorten them).
    static void setPauses(int refreshCheckMs, int afterLoadMs);

private:
    void Execute();
    void startUpValues();
    void replaceUpdater();
    bool pause(int ms);

    DbConnection& m_connection;
    IMyDbClsInt& m_store;
    Hooks m_hooks;
    std::atomic<int> m_fixUpdateRet{-1};
    JoiningThread::UniquePtr m_thread; // last: joined before the members it uses go
};
