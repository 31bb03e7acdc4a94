#include "TGetSysSetThr.h"

#include "base/AppPaths.h"
#include "base/Clock.h"
#include "base/CommonFunctions.h"
#include "records/TMyComm.h"

#include "UpdateCheck.h"
#include "accounts/AccountStore.h"
#include "base/Log.h"
#include "base/MainThread.h"
#include "matching/ShippedDictionary.h"
#include "matching/SynonymTable.h"
#include "matching/TMyDict.h"
#include "matching/WordCommonness.h"
#include "menus/TMyIntfList.h"
#include "store/DbConnection.h"
#include "store/IMyDbClsInt.h"

#include <QFile>

#include <chrono>

namespace {
std::atomic<int> g_refreshCheckMs{10000};
std::atomic<int> g_afterLoadMs{2000};
} // namespace

void TGetSysSetThr::setPauses(int refreshCheckMs, int afterLoadMs)
{
    g_refreshCheckMs = refreshCheckMs;
    g_afterLoadMs = afterLoadMs;
}

TGetSysSetThr::TGetSysSetThr(DbConnection& connection, IMyDbClsInt& store, Hooks hooks)
    : m_connection(connection), m_store(store), m_hooks(std::move(hooks))
{
    MyComm->bIsExit = false;
    m_thread = JoiningThread::start("initialisation", [this] { Execute(); });
}

bool TGetSysSetThr::pause(int ms)
{
    return WaitUnlessExiting(ms);
}

void TGetSysSetThr::startUpValues()
{
    MyComm->cVer = GetFileVer();
    MyComm->SetHomeFolder(GetSoftPath());
    tUserH header = MyComm->UserH.get();
    header.iSysType = 1;
    header.cVer = MyComm->cVer.get();
    header.dDate = clockNow();
    MyComm->UserH = header;
    // A first start has no dictionary yet: put the shipped one in place; one
    // that does not load is replaced by it. Without any dictionary start-up
    // goes on (the problem is logged).
    loadHomeDictionary(*MyComm->MyDict, MyComm->MySoftPath.get());
    if (MyComm->MySynonyms)
        SynonymTable::loadHome(*MyComm->MySynonyms, MyComm->MySoftPath.get());
    if (MyComm->MyCommonWords)
        WordCommonness::loadShipped(*MyComm->MyCommonWords);
    MyComm->GetProxyInfo();
    MyComm->MyIntfList->LoadData(MyComm->MyMenuPath.get());
}

void TGetSysSetThr::replaceUpdater()
{
    // The updater cannot replace its own running file, so it leaves the new
    // copy packed beside it for us to put in place.
    try {
        AutoUpDateFile();
    } catch (...) {
        logCaught("installing the updater left by the last update");
    }
}

void TGetSysSetThr::Execute()
{
    auto status = [this](const QString& text) {
        if (m_hooks.status)
            m_hooks.status(text);
    };
    try {
        startUpValues();
        replaceUpdater();

        if (MyComm->bIsFixUpdate) {
            runOnMainThread([&] {
                status(QStringLiteral("正在读取更新文件列表..."));
                m_fixUpdateRet = m_hooks.fixUpdate ? m_hooks.fixUpdate() : -1;
            });
        }
        if (m_fixUpdateRet == 1) {
            MyComm->bIsExit = true;
            MyComm->bIsLoadOver = true;
            return;
        }

        runOnMainThread([&] {
            status(QStringLiteral("正在进行系统初始化..."));
            if (m_hooks.initIntfMenu)
                m_hooks.initIntfMenu();
            try {
                m_store.UpDbField();
                // Only when the free pages pay for it: a compaction of a large
                // base holds every writer for a second or more.
                if (m_connection.compactionPays())
                    m_connection.MyCompactDatabase();
                m_store.prepareSimilarSearch();
            } catch (...) {
                // The upgrade and the compaction report their own failures to
                // the seller; the start goes on with the database as it is.
                logCaught("upgrading and compacting the database");
            }
        });
        runOnMainThread([&] {
            status(QStringLiteral("正在读取系统设置..."));
            ReadSysSet(m_store, *MyComm);
        });
        runOnMainThread([&] {
            status(QStringLiteral("正在更新设置...."));
            if (m_hooks.createWindows)
                m_hooks.createWindows();
        });
        runOnMainThread([&] {
            if (m_hooks.netLoadSetData)
                m_hooks.netLoadSetData();
        });
        runOnMainThread([&] {
            MyComm->bIsLoadOver = true;
            status(QStringLiteral("加载设置完成...."));
            pause(g_afterLoadMs);
        });

        // Periodic refresh of the remote settings.
        int interval = MyComm->iReLoadSetTime;
        qint64 last = clockSteadyMs();
        while (!MyComm->bIsExit) {
            if (!pause(g_refreshCheckMs))
                break;
            if (clockSteadyMs() - last > interval) {
                try {
                    runOnMainThread([&] {
                        if (m_hooks.netLoadSetData)
                            m_hooks.netLoadSetData();
                    });
                } catch (...) {
                    logCaught("refreshing the remote settings");
                }
                interval = MyComm->iReLoadSetTime;
                last = clockSteadyMs();
            }
        }
    } catch (...) {
        // The seller is not bothered with a failed start-up step; the program
        // goes on with defaults.
        logCaught("starting up");
        MyComm->bIsLoadOver = true;
    }
}
