#pragma once

#include "store/DbError.h"

#include <type_traits>
#include <utility>

// A window's call into the store. A store failure never escapes into the
// event loop and never passes in silence: it is logged with what was being
// done and shown to the seller as an error box with the store's message.
// True when the call went through (and, for a call that answers yes or no,
// answered yes). `sellerText`, when given, is shown above the store's
// message (a window's own words for what failed).
template <class F> bool storeCall(const char* step, F&& call, const char* sellerText = nullptr);

namespace storecall_detail {
void reportFailure(const char* step, const char* sellerText, const DbError& failure);
void reportFailure(const char* step, const char* sellerText, const std::exception& failure);
} // namespace storecall_detail

template <class F> bool storeCall(const char* step, F&& call, const char* sellerText)
{
    try {
        if constexpr (std::is_same_v<std::invoke_result_t<F>, bool>) {
            return std::forward<F>(call)();
        } else {
            std::forward<F>(call)();
            return true;
        }
    } catch (const DbError& failure) {
        storecall_detail::reportFailure(step, sellerText, failure);
    } catch (const std::exception& failure) {
        storecall_detail::reportFailure(step, sellerText, failure);
    }
    return false;
}
