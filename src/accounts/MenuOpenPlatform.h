#pragma once

#include "menus/IMenuPlatform.h"
#include "records/tAppKeyInfo.h"

#include <functional>
#include <optional>

// The open platform behind the reply menus: the buyer's paid orders for a
// recharge, the logistics reply and the shipping mark. Runs on the worker's
// thread; the shop keys are read through the main thread (see
// ProfileShopKeys). Never raises.
class MenuOpenPlatform : public IMenuPlatform
{
public:
    // Finds the shop keys of the account a menu serves; nullopt when it has none.
    using KeysOf = std::function<std::optional<tAppKeyInfo>(const IMenuProfile*)>;

    // Without a resolver the keys come from the served account of that name
    // in the global profile list.
    explicit MenuOpenPlatform(KeysOf keysOf = {});

    int GetTradesList(const IMenuProfile* profile, const QString& buyer, MenuTradeList& trades) override;
    int DOQWL(const IMenuProfile* profile, const QString& buyer, const QString& WLFormat,
              QString& SendStr) override;
    bool DummySend(const IMenuProfile* profile, const QString& tid) override;

    // The default resolver.
    static std::optional<tAppKeyInfo> KeysOfServedAccount(const IMenuProfile* profile);

private:
    KeysOf m_keysOf;
};
