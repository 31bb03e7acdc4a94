/*
 * Fills the in-memory state from the store: one profile per account row, and after that the
 * settings.
 */
#include "AccountStore.h"

#include "tAccProfile.h"
#include "tAccProfileList.h"

#include "records/TMyComm.h"
#include "store/IMyDbClsInt.h"

void LoadProfiles(IMyDbClsInt& store, tAccProfileList& ProfileList)
{
    for (const StoredAccount& account : store.ReadAccounts()) {
        auto profile = std::make_shared<tAccProfile>();
        // Set directly: the profile is not in the list yet, so no listener needs to hear of it.
        profile->iRunType = account.iRunType;
        profile->BindMenu(account.cMenuName);
        profile->UserInfo = account.UserInfo;
        // The shop keys of a positive apiId are loaded when a call needs them
        // (ProfileShopKeys).
        profile->apiId = account.apiId;
        // Added last, so other threads that read the list find only complete profiles.
        ProfileList.Add(std::move(profile));
    }
}

void ReadSysSet(IMyDbClsInt& store, TMyComm& MyCommTemp)
{
    if (MyCommTemp.ProfileList)
        LoadProfiles(store, *MyCommTemp.ProfileList);
    store.GetSysSet(MyCommTemp, false);
}
