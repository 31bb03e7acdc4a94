#pragma once

#include "base/SharedValue.h"
#include "menus/IMenuProfile.h"
#include "records/tUserInfo.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class TMenuInfo;
class TNetKeyCls;

// Run modes of a served account, with the texts every window shows for them.
enum : int {
    kRunTypeNone = -1, // a chat window without profile; acts like pause
    kRunTypePause = 0,
    kRunTypeAssist = 1,
    kRunTypeAuto = 2,
    kRunTypeMenu = 3,
};
// "暂停模式", "辅助模式", "自动模式", "菜单模式" for 0..3; empty for anything else.
QString runTypeText(int runType);

// The profile of one served seller account. Conversation workers read the run
// mode and the bindings while the main thread changes them: the run mode is one
// atomic integer, texts are replaced as whole values.
class tAccProfile : public IMenuProfile
{
public:
    tAccProfile();
    ~tAccProfile() override;
    tAccProfile(const tAccProfile&) = delete;
    tAccProfile& operator=(const tAccProfile&) = delete;

    SharedValue<tUserInfo> UserInfo;
    // Read by the workers; a change of a served account goes through
    // setRunType so that they hear of it.
    std::atomic<int> iRunType{kRunTypePause};
    // Sets the run mode and, when it changed, tells the listener: the workers
    // wait for their chat window to change and would otherwise see the new
    // mode only at their next safety poll.
    void setRunType(int runType);
    using RunTypeListener = std::function<void(const tAccProfile&)>;
    // One listener for the process (the watcher of the chat windows); an
    // empty one removes it. It is called on the thread that sets the mode.
    static void setRunTypeListener(RunTypeListener listener);
    // Reply menu file name without folder and ".xml"; empty or "-" means none.
    SharedValue<QString> cMenuName;
    // The reply menu loaded from cMenuName; empty (not loaded) when there is none.
    std::unique_ptr<TMenuInfo> MenuInfo;
    // The bound shop keys' row in tAppKeyInfo; 0 means none.
    std::atomic<int> apiId{0};
    // The account's remote settings and the client that fetches them (main
    // thread only; the client keeps its switch to the fallback endpoint).
    std::unique_ptr<TNetKeyCls> NetKeyCls;

    // The recognition defaults of NetKeyCls, used when the service cannot be reached.
    void FillDefData();
    // Fetches this account's remote settings with the service settings of the
    // INI file, the global header and proxy, and applies them: on success the
    // named fields, and the refresh interval, help and news addresses of the
    // global state; when unreachable the defaults; otherwise nothing changes.
    // Returns the fetch's result.
    int LoadValueData();

    QString cAccount() const { return UserInfo.get().cAccount; }

    // Binds the reply menu: sets the name and loads the menu file (a missing
    // file or "-" leaves the menu empty).
    void BindMenu(const QString& menuName);

    QString sellerAccountName() const override { return cAccount(); }
    QString boundMenuName() const override { return cMenuName.get(); }
};
