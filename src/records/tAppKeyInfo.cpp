/*
 * Picks default credentials for a new or cleared object and judges whether the held ones suffice
 * for a call.
 */
#include "tAppKeyInfo.h"

#include "PlatformSettings.h"
#include "base/CommonFunctions.h"

tAppKeyInfo::tAppKeyInfo()
{
    Clear();
}

void tAppKeyInfo::Clear()
{
    const PlatformSettings settings = PlatformSettings::current();
    int index = GetRandomInt(2);
    const auto configured = [&](int i) {
        return !settings.defaultAppKey[i].isEmpty() && !settings.defaultAppSecret[i].isEmpty();
    };
    // When just one pair is complete, the draw ends there: index 0 without a secret becomes 1 if
    // pair 1 has both parts.
    if (!configured(index) && configured(1 - index))
        index = 1 - index;
    apiId = index;
    nick.clear();
    sessionkey.clear();
    if (configured(index)) {
        appkey = settings.defaultAppKey[index];
        appsecret = settings.defaultAppSecret[index];
    } else {
        appkey.clear();
        appsecret.clear();
    }
}

bool tAppKeyInfo::IsOk() const
{
    // After Clear apiId can be 1, so it is the empty session key that keeps a default pair from
    // passing.
    return apiId > 0 && !sessionkey.isEmpty() && !appsecret.isEmpty() && !appkey.isEmpty();
}

bool tAppKeyInfo::IsOk2() const
{
    return !appsecret.isEmpty() && !appkey.isEmpty();
}
