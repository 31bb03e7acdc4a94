#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class tAccProfile;

// The profiles of all served seller accounts, in load order then order of
// addition. Chat windows and the prompt window hold profiles as shared
// references, so a profile taken out of the list lives on while one of them
// still uses it. The list itself may be read from any thread.
class tAccProfileList
{
public:
    tAccProfileList() = default;
    tAccProfileList(const tAccProfileList&) = delete;
    tAccProfileList& operator=(const tAccProfileList&) = delete;

    void Add(std::shared_ptr<tAccProfile> profile);
    int Count() const;
    std::shared_ptr<tAccProfile> Item(int index) const;
    std::vector<std::shared_ptr<tAccProfile>> Items() const;
    void Clear();

    // The first profile whose account name equals Account exactly (case-sensitive,
    // no trimming), or none.
    std::shared_ptr<tAccProfile> GetProfileOfAcc(const QString& Account) const;
    // Sets the run mode of that profile; false when there is none.
    bool ChgRunType(const QString& Account, int RunType);
    // Takes the first profile of that account out of the list.
    void DelProfile(const QString& Account);

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<tAccProfile>> m_items;
};
