#pragma once

#include "chatclient/IProfileLookup.h"

class tAccProfileList;

// Binds chat windows to the profiles of the served-account list. The pointers
// it hands out stay valid as long as the list lives, also for profiles deleted
// meanwhile.
class ProfileListLookup : public IProfileLookup
{
public:
    explicit ProfileListLookup(tAccProfileList& list) : m_list(list) {}

    tAccProfile* GetProfileOfAcc(const QString& Account) override;
    int runTypeOf(const tAccProfile* profile) const override;
    void setRunTypeOf(tAccProfile* profile, int runType) override;

private:
    tAccProfileList& m_list;
};
