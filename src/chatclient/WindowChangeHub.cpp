/*
 * Keeps change callbacks in a shared state and runs those whose filter wants a published change.
 * Subscriptions on one top-level window sit in a multimap under that handle and the others in a
 * list, so publishing looks at the list and at one window's entries. Destroying the object that
 * subscribe() returns removes its entry, under the same mutex that subscribing and publishing
 * take.
 */
#include "WindowChangeHub.h"

#include <algorithm>

namespace winsys {

class WindowChangeHub::Subscription final : public ChangeSubscription
{
public:
    Subscription(std::weak_ptr<State> state, std::uint64_t id, Handle topLevel)
        : m_state(std::move(state)), m_id(id), m_topLevel(topLevel)
    {
    }

    ~Subscription() override
    {
        const auto state = m_state.lock();
        if (!state)
            return;
        // The mutex is not recursive and publish() holds it while callbacks run, so a callback
        // must not end a subscription, subscribe or publish on its own thread.
        std::lock_guard lock(state->mutex);
        if (m_topLevel != 0) {
            // Several subscriptions can watch the same window, so the id picks out the one to
            // remove.
            auto [first, last] = state->byWindow.equal_range(m_topLevel);
            for (auto it = first; it != last; ++it) {
                if (it->second.id == m_id) {
                    state->byWindow.erase(it);
                    break;
                }
            }
        } else {
            std::erase_if(state->wide, [this](const Entry& entry) { return entry.id == m_id; });
        }
    }

private:
    std::weak_ptr<State> m_state;
    std::uint64_t m_id;
    Handle m_topLevel;
};

WindowChangeHub::WindowChangeHub() : m_state(std::make_shared<State>()) {}

WindowChangeHub::~WindowChangeHub() = default;

std::unique_ptr<ChangeSubscription> WindowChangeHub::subscribe(const ChangeFilter& filter,
                                                               ChangeCallback callback)
{
    if (!callback)
        return nullptr;
    std::lock_guard lock(m_state->mutex);
    Entry entry{m_state->nextId++, filter, std::move(callback)};
    const std::uint64_t id = entry.id;
    if (filter.topLevel != 0)
        m_state->byWindow.emplace(filter.topLevel, std::move(entry));
    else
        m_state->wide.push_back(std::move(entry));
    return std::make_unique<Subscription>(m_state, id, filter.topLevel);
}

void WindowChangeHub::publish(const WindowChange& change) const
{
    std::lock_guard lock(m_state->mutex);
    for (const Entry& entry : m_state->wide) {
        if (entry.filter.wants(change))
            entry.callback(change);
    }
    // A change without a top-level window has no key to look up.
    if (change.topLevel == 0)
        return;
    auto [first, last] = m_state->byWindow.equal_range(change.topLevel);
    for (auto it = first; it != last; ++it) {
        if (it->second.filter.wants(change))
            it->second.callback(change);
    }
}

bool WindowChangeHub::hasSubscribers() const
{
    std::lock_guard lock(m_state->mutex);
    return !m_state->wide.empty() || !m_state->byWindow.empty();
}

} // namespace winsys
