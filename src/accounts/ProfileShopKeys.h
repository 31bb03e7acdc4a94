#pragma once

#include "records/tAppKeyInfo.h"

#include <QString>

#include <optional>

class tAccProfile;

// The open-platform calls of a served account, through its shop-key binding.
class ProfileShopKeys
{
public:
    // The shop keys bound to the account, read from the data store on the main
    // thread (any thread may call this). nullopt without a profile; a record
    // that fails IsOk when the account has no usable binding, the store is
    // unavailable or raised an error.
    static std::optional<tAppKeyInfo> LoadProfileKeys(const tAccProfile* Profile);
    // The logistics reply of a menu entry for the account (TMyTaobao::DOQWL
    // with its keys); -1 without a profile or buyer name.
    static int DOQWL(const tAccProfile* Profile, const QString& cBuyAccName, const QString& WLFormat,
                     QString& SendStr);
};
