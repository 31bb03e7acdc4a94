#include "tMySearchWinThr.h"

#include "TMyAutowwThr.h"
#include "base/Log.h"

#include "chatclient/TChatWin.h"
#include "chatclient/TChatWinList.h"
#include "records/TMyComm.h"

#include <algorithm>
#include <chrono>

namespace {
std::atomic<int> g_passPauseMs{1000};

bool isExiting()
{
    return !MyComm || MyComm->bIsExit.load();
}
} // namespace

void tMySearchWinThr::setPassPauseMs(int ms)
{
    g_passPauseMs = std::max(1, ms);
}

tMySearchWinThr::tMySearchWinThr(bool start)
{
    if (start)
        m_thread = JoiningThread::start("watcher", [this] { Execute(); });
}

tMySearchWinThr::~tMySearchWinThr()
{
    m_thread.reset(); // no new workers from here on
    FMyAutowwThrList.waitAll();
}

void tMySearchWinThr::Execute()
{
    while (!isExiting()) {
        try {
            GetAutowwThrList();
        } catch (...) {
            logCaught("looking for chat windows");
        }
        FMyAutowwThrList.FreeSuspendAutowwThrList();
        SleepTime(g_passPauseMs);
    }
}

void tMySearchWinThr::SleepTime(int ms)
{
    WaitUnlessExiting(ms);
}

void tMySearchWinThr::GetAutowwThrList()
{
    TChatWinList found;
    if (TChatWinList::GetChatWinListAll(found, false) <= 0)
        return;
    for (int i = 0; i < found.Count(); ++i) {
        const TChatWin* chatWin = found.Get(i);
        if (!chatWin || FMyAutowwThrList.ExistWwThr(chatWin->MyChatWinH))
            continue;
        FMyAutowwThrList.Add(std::make_unique<TMyAutowwThr>(chatWin->MyChatWinH, chatWin->iChatType()));
    }
}
