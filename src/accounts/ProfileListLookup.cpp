/*
 * Passes the chat windows' profile look-ups and run-mode changes on to the list and its profiles;
 * a null profile reads as kRunTypeNone.
 */
#include "ProfileListLookup.h"

#include "tAccProfile.h"
#include "tAccProfileList.h"

tAccProfile* ProfileListLookup::GetProfileOfAcc(const QString& Account)
{
    // The raw pointer outlives this shared one because the list keeps removed profiles in
    // m_removed.
    return m_list.GetProfileOfAcc(Account).get();
}

int ProfileListLookup::runTypeOf(const tAccProfile* profile) const
{
    return profile ? profile->iRunType.load() : kRunTypeNone;
}

void ProfileListLookup::setRunTypeOf(tAccProfile* profile, int runType)
{
    if (profile)
        profile->setRunType(runType);
}
