#pragma once

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class tAccProfile;

// The profiles of all served seller accounts, in load order then order of
// addition. The list owns its profiles for the whole run: one taken out of the
// list (DelProfile) stays alive, because chat windows, the prompt window and
// the menu executor may still point at it. The list may be read from any thread.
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
    // Fetches the remote settings of every profile in list order (main thread;
    // pending events are processed after each); the last successful fetch
    // decides the global help and news addresses. Always true.
    bool NetLoadSetData();

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<tAccProfile>> m_items;
    std::vector<std::shared_ptr<tAccProfile>> m_removed; // kept alive until the list dies
};
