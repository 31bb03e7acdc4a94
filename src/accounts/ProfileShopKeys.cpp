/*
 * Leads from a profile's apiId to its shop keys and the logistics reply made with them.
 */
#include "ProfileShopKeys.h"

#include "tAccProfile.h"

#include "platform/TMyTaobao.h"

std::optional<tAppKeyInfo> ProfileShopKeys::LoadProfileKeys(const tAccProfile* Profile)
{
    if (!Profile)
        return std::nullopt;
    return TMyTaobao::LoadBoundKeys(Profile->apiId.load());
}

int ProfileShopKeys::DOQWL(const tAccProfile* Profile, const QString& cBuyAccName, const QString& WLFormat,
                           QString& SendStr)
{
    SendStr.clear();
    if (!Profile || cBuyAccName.isEmpty())
        return -1;
    const std::optional<tAppKeyInfo> keys = LoadProfileKeys(Profile);
    // Missing keys go on as a null pointer, so TMyTaobao::DOQWL sets the result for that case.
    return TMyTaobao::DOQWL(keys ? &*keys : nullptr, cBuyAccName, WLFormat, SendStr);
}
