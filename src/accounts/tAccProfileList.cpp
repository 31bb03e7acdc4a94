/*
 * Guards the served profiles with one mutex and hands out shared pointers or copies, so callers
 * work without the lock. Removal moves a profile from m_items to m_removed instead of dropping it,
 * which keeps raw pointers to it valid.
 */
#include "tAccProfileList.h"

#include "tAccProfile.h"

#include <QCoreApplication>

#include <algorithm>

void tAccProfileList::Add(std::shared_ptr<tAccProfile> profile)
{
    std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(profile));
}

int tAccProfileList::Count() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_items.size());
}

std::shared_ptr<tAccProfile> tAccProfileList::Item(int index) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<size_t>(index)];
}

std::vector<std::shared_ptr<tAccProfile>> tAccProfileList::Items() const
{
    std::lock_guard lock(m_mutex);
    return m_items;
}

void tAccProfileList::Clear()
{
    std::lock_guard lock(m_mutex);
    m_removed.insert(m_removed.end(), m_items.begin(), m_items.end());
    m_items.clear();
}

std::shared_ptr<tAccProfile> tAccProfileList::GetProfileOfAcc(const QString& Account) const
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const auto& profile) { return profile->cAccount() == Account; });
    return it == m_items.end() ? nullptr : *it;
}

bool tAccProfileList::ChgRunType(const QString& Account, int RunType)
{
    const auto profile = GetProfileOfAcc(Account);
    if (!profile)
        return false;
    // GetProfileOfAcc has released m_mutex by now; the listener that setRunType may call can
    // therefore use the list without deadlock.
    profile->setRunType(RunType);
    return true;
}

void tAccProfileList::DelProfile(const QString& Account)
{
    std::lock_guard lock(m_mutex);
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [&](const auto& profile) { return profile->cAccount() == Account; });
    if (it != m_items.end()) {
        // Must come before the erase, which invalidates the iterator and would drop the list's
        // reference.
        m_removed.push_back(*it);
        m_items.erase(it);
    }
}

bool tAccProfileList::NetLoadSetData()
{
    // Items() returns a copy, so accounts added or deleted while events are processed do not
    // disturb the loop: a new one is not fetched in this pass, a deleted one still is.
    for (const std::shared_ptr<tAccProfile>& profile : Items()) {
        profile->LoadValueData();
        QCoreApplication::processEvents();
    }
    return true;
}
