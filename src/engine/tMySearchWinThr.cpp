#include "tMySearchWinThr.h"

#include "TMyAutowwThr.h"
#include "base/Log.h"

#include "accounts/tAccProfile.h"
#include "chatclient/TChatWin.h"
#include "chatclient/TChatWinList.h"
#include "chatclient/TFunCommCls.h"
#include "records/TMyComm.h"

#include <algorithm>
#include <chrono>

namespace {
std::atomic<int> g_passPauseMs{0}; // 0: from the workers' safety poll

bool isExiting()
{
    return !MyComm || MyComm->bIsExit.load();
}
} // namespace

void tMySearchWinThr::setPassPauseMs(int ms)
{
    g_passPauseMs = std::max(0, ms);
}

int tMySearchWinThr::passPauseMs(bool notified)
{
    if (const int set = g_passPauseMs.load(); set > 0)
        return set;
    if (!WindowWake::mode().safetyPoll && notified)
        return -1;
    return notified ? std::max(1000, 5 * TMyAutowwThr::cyclePauseMs()) : 1000;
}

tMySearchWinThr::tMySearchWinThr(bool start)
{
    // A run mode changed in a window of ours: the account's workers look at
    // their chat windows at once instead of at their next safety poll.
    tAccProfile::setRunTypeListener(
        [this](const tAccProfile& profile) { FMyAutowwThrList.wakeServing(&profile); });
    if (start)
        m_thread = JoiningThread::start(
            "watcher", [this] { Execute(); }, [this] { m_wake.poke(); });
}

tMySearchWinThr::~tMySearchWinThr()
{
    tAccProfile::setRunTypeListener({});
    m_thread.reset(); // no new workers from here on
    FMyAutowwThrList.waitAll();
}

void tMySearchWinThr::Execute()
{
    // A new window, a child window appearing in one (the parts of a chat
    // window come after its frame), or a top-level window's new title.
    m_wake.keepWindows(true);
    m_wake.watch(winsys::ChangeFilter{.kinds = static_cast<unsigned>(winsys::ChangeKind::Created) |
                                               static_cast<unsigned>(winsys::ChangeKind::Changed)},
                 [](const winsys::WindowChange& change) {
                     return change.kind == winsys::ChangeKind::Created || change.window == change.topLevel;
                 });
    bool fullPass = true;
    while (!isExiting()) {
        const std::uint64_t seen = m_wake.changes();
        const std::vector<winsys::Handle> fresh = m_wake.takeWindows();
        if (fullPass)
            FMyAutowwThrList.FreeSuspendAutowwThrList();
        try {
            if (fullPass)
                GetAutowwThrList();
            else
                serveNewWindows(fresh);
        } catch (...) {
            logCaught("looking for chat windows");
        }
        fullPass = !m_wake.waitForChange(seen, passPauseMs(m_wake.notified()));
    }
}

void tMySearchWinThr::GetAutowwThrList()
{
    std::vector<winsys::Handle> windows = TFunCommCls::GetTopWindows(QStringLiteral("StandardFrame"));
    if (MyComm && MyComm->bOpenQQInf) {
        for (const auto handle : TFunCommCls::GetTopWindows(QStringLiteral("TXGuiFoundation")))
            windows.push_back(handle);
    }
    serveNewWindows(windows);
}

void tMySearchWinThr::serveNewWindows(const std::vector<winsys::Handle>& windows)
{
    for (const auto handle : windows) {
        // Served windows first: telling a chat window apart reads its tree.
        if (handle == 0)
            continue;
        if (FMyAutowwThrList.ExistWwThr(handle)) {
            if (!FMyAutowwThrList.OverWwThr(handle))
                continue;
            // Its worker has finished: the handle is a new window's now.
            FMyAutowwThrList.FreeSuspendAutowwThrList();
        }
        const int chatType = TChatWinList::ChatTypeOf(handle);
        if (chatType >= 0)
            FMyAutowwThrList.Add(std::make_unique<TMyAutowwThr>(handle, chatType));
    }
}
