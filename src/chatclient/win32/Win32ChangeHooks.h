#pragma once

// The window system's own change events (WinEvents) turned into the seam's
// change notifications. The hooks are out of context: the system queues
// each event for our hook thread, so no other program ever waits for us, and
// the thread hands every event to the subscriptions at once.

#include "chatclient/WindowChangeHub.h"

#include <cstdint>
#include <memory>

namespace winsys {

class Win32ChangeHooks
{
public:
    // Starts the hook thread and installs the hooks; running() says whether
    // that worked.
    explicit Win32ChangeHooks(WindowChangeHub& hub);
    // Removes the hooks and ends the thread.
    ~Win32ChangeHooks();
    Win32ChangeHooks(const Win32ChangeHooks&) = delete;
    Win32ChangeHooks& operator=(const Win32ChangeHooks&) = delete;

    bool running() const;

    // What one WinEvent means to the seam; false for events it ignores.
    // event and ids are the hook's arguments.
    static bool translate(std::uint32_t event, long idObject, long idChild, ChangeKind& kind);

private:
    class Thread;
    std::unique_ptr<Thread> m_thread;
};

} // namespace winsys
