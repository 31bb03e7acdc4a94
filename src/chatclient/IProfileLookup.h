#pragma once

#include <QString>

#include <memory>

class tAccProfile;

// How a chat window finds the profile of its seller account and reads or
// writes that profile's run mode. The account-profile list implements it; the
// chat-window code knows profiles only through here.
class IProfileLookup
{
public:
    virtual ~IProfileLookup() = default;
    // The profile whose account equals the name exactly; nullptr when none.
    virtual tAccProfile* GetProfileOfAcc(const QString& Account) = 0;
    virtual int runTypeOf(const tAccProfile* profile) const = 0;
    virtual void setRunTypeOf(tAccProfile* profile, int runType) = 0;
};

// The lookup chat windows bind through; none installed means no window gets
// a profile. Installed once at start-up, before any chat window is made.
void setProfileLookup(std::shared_ptr<IProfileLookup> lookup);
std::shared_ptr<IProfileLookup> profileLookup();
