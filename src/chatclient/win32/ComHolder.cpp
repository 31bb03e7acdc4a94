#include "ComHolder.h"

namespace winsys {

ComApartment::ComApartment()
{
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hr)) {
        m_usable = true;
        m_mustLeave = true; // S_FALSE also counts one entry that must be left
    } else if (hr == RPC_E_CHANGED_MODE) {
        m_usable = true; // the thread already lives in a single-threaded apartment
    }
}

ComApartment::~ComApartment()
{
    if (m_mustLeave)
        CoUninitialize();
}

bool ComApartment::ensure()
{
    static thread_local ComApartment apartment;
    return apartment.m_usable;
}

} // namespace winsys
