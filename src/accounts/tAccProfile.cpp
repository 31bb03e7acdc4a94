/*
 * Keeps one account's live state and the steps that change it: binding a menu, fetching remote
 * settings and switching the run mode. LoadValueData configures the client from the global MyComm,
 * fetches, and then copies the results out. Mode changes go to a single process-wide listener
 * guarded by its own mutex.
 */
#include "tAccProfile.h"

#include "menus/TMenuInfo.h"
#include "records/TMyComm.h"
#include "service/TNetKeyCls.h"

#include <mutex>

tAccProfile::tAccProfile()
    : MenuInfo(std::make_unique<TMenuInfo>()), NetKeyCls(std::make_unique<TNetKeyCls>())
{
}

tAccProfile::~tAccProfile() = default;

void tAccProfile::FillDefData()
{
    NetKeyCls->cEditClsType = QStringLiteral("RichEditComponent");
    NetKeyCls->cEnterStr = QStringLiteral("结束对话");
    NetKeyCls->cEnterClsType = QStringLiteral("StandardButton");
}

int tAccProfile::LoadValueData()
{
    if (MyComm) {
        const tUserH header = MyComm->UserH.get();
        const tProxyInfo proxy = MyComm->ProxyInfo.get();
        NetKeyCls->configure(ServiceConfig::fromIni(MyComm->IniFileName.get()), &header, &proxy);
    }
    const int result = NetKeyCls->LoadValueData(UserInfo.get());
    if (result == 0) {
        NetKeyCls->FillSetData();
        if (MyComm) {
            MyComm->iReLoadSetTime = NetKeyCls->iReLoadSetTime;
            MyComm->cHelpUrl = NetKeyCls->cHelpUrl;
            MyComm->cNewUrl = NetKeyCls->cNewUrl;
        }
    } else if (result == kServiceUnreachable) {
        FillDefData();
    }
    return result;
}

void tAccProfile::BindMenu(const QString& menuName)
{
    // The name stays bound even when the file does not load, since LoadMenu's result is not looked
    // at.
    cMenuName = menuName;
    MenuInfo->LoadMenu(menuName);
}

QString runTypeText(int runType)
{
    switch (runType) {
    case kRunTypePause:
        return QStringLiteral("暂停模式");
    case kRunTypeAssist:
        return QStringLiteral("辅助模式");
    case kRunTypeAuto:
        return QStringLiteral("自动模式");
    case kRunTypeMenu:
        return QStringLiteral("菜单模式");
    default:
        return {};
    }
}

namespace {
std::mutex g_runTypeListenerMutex;
tAccProfile::RunTypeListener g_runTypeListener;
} // namespace

void tAccProfile::setRunType(int runType)
{
    // One atomic step compares and sets: of two threads that both change 1 to 2, the first gets 1
    // back and notifies, the second gets 2 and returns.
    if (iRunType.exchange(runType) == runType)
        return;
    // Called from a copy, outside the lock, so a listener may itself call setRunTypeListener
    // without deadlock; a copy already taken can still run after its replacement.
    RunTypeListener listener;
    {
        std::lock_guard lock(g_runTypeListenerMutex);
        listener = g_runTypeListener;
    }
    if (listener)
        listener(*this);
}

void tAccProfile::setRunTypeListener(RunTypeListener listener)
{
    std::lock_guard lock(g_runTypeListenerMutex);
    g_runTypeListener = std::move(listener);
}
