#include "IProfileLookup.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<IProfileLookup> g_lookup;
} // namespace

void setProfileLookup(std::shared_ptr<IProfileLookup> lookup)
{
    std::lock_guard lock(g_mutex);
    g_lookup = std::move(lookup);
}

std::shared_ptr<IProfileLookup> profileLookup()
{
    std::lock_guard lock(g_mutex);
    return g_lookup;
}
