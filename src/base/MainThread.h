#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// The main thread owns every window, every data-store call and every plug-in
// call that may show a window. Background threads hand such steps over and
// wait for them:
//
//   runOnMainThread([&] { store.save(entry); });
//
// From the main thread itself the call runs directly (a blocking queued call
// from the main thread would wait for itself). An exception thrown by the step
// reaches the caller. When no event loop will ever run the step (the program
// is tearing down) the call returns false / nullopt instead of hanging.
bool runOnMainThread(const std::function<void()>& step);

// Hands a step over without waiting for it: steps a thread posts run in the
// order it posted them, and before any step it hands over afterwards. For
// what only shows something (the dialogue history); an exception the step
// throws is dropped. From the main thread the step runs directly. False when
// the program is tearing down and the step will not run.
bool postToMainThread(std::function<void()> step);

template <class F> auto runOnMainThreadResult(F&& step) -> std::optional<std::invoke_result_t<F>>
{
    std::optional<std::invoke_result_t<F>> result;
    if (!runOnMainThread([&] { result.emplace(step()); }))
        return std::nullopt;
    return result;
}

// True on the thread that runs the application's event loop.
bool isMainThread();

// Cancels every hand-over that waits now or comes later: callers get false.
// Used at the very end of shutdown, after the last event was processed.
void shutdownMainThreadHandOver();
// Undoes shutdownMainThreadHandOver (tests create several programs in a row).
void resetMainThreadHandOver();

// Runs main-thread steps and other events as they come until `done` returns
// true, which is looked at every `sliceMs`. Shutdown uses it to join threads
// that may be blocked in a hand-over. Off the main thread it only waits.
void processEventsUntil(const std::function<bool()>& done, int sliceMs = 5);
