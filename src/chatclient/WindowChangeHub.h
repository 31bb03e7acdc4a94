#pragma once

// The subscriptions of one window-system backend and their delivery. Shared
// by the backends, so it is as free of Qt as the seam it serves.

#include "chatclient/IWindowSystem.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace winsys {

class WindowChangeHub
{
public:
    WindowChangeHub();
    ~WindowChangeHub();
    WindowChangeHub(const WindowChangeHub&) = delete;
    WindowChangeHub& operator=(const WindowChangeHub&) = delete;

    // A subscription may outlive the hub (and its backend); it then simply
    // hears nothing more.
    std::unique_ptr<ChangeSubscription> subscribe(const ChangeFilter& filter, ChangeCallback callback);

    // Hands the change to every subscription that wants it, on the calling
    // thread. Cheap when nobody listens.
    void publish(const WindowChange& change) const;

    bool hasSubscribers() const;

private:
    struct Entry
    {
        std::uint64_t id = 0;
        ChangeFilter filter;
        ChangeCallback callback;
    };
    // The lock is held while callbacks run, so that ending a subscription
    // waits for a callback of it that is running.
    struct State
    {
        mutable std::mutex mutex;
        std::unordered_multimap<Handle, Entry> byWindow; // filters on one top-level window
        std::vector<Entry> wide;                         // every other filter
        std::uint64_t nextId = 1;
    };
    class Subscription;

    std::shared_ptr<State> m_state;
};

} // namespace winsys
