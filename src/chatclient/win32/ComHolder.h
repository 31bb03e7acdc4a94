#pragma once

// Holding COM on a worker thread: the apartment is entered once per thread
// and left when the thread ends, and every interface is held by a smart
// pointer that releases it.

#include <windows.h>

#include <wrl/client.h>

namespace winsys {

template <class T> using ComPtr = Microsoft::WRL::ComPtr<T>;

// Makes sure the calling thread is in a COM apartment. A thread that is
// already in one (the GUI thread is single-threaded) keeps it; a worker joins
// the multithreaded apartment and leaves it again when it ends.
class ComApartment
{
public:
    // True when the calling thread can make COM calls.
    static bool ensure();

    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment();

private:
    ComApartment();
    bool m_usable = false;
    bool m_mustLeave = false;
};

// A string the browser hands out, freed when the holder goes.
class BstrHolder
{
public:
    BstrHolder() = default;
    BstrHolder(const BstrHolder&) = delete;
    BstrHolder& operator=(const BstrHolder&) = delete;
    ~BstrHolder() { SysFreeString(m_value); }
    BSTR* out()
    {
        SysFreeString(m_value);
        m_value = nullptr;
        return &m_value;
    }
    const wchar_t* data() const { return m_value ? m_value : L""; }
    unsigned length() const { return m_value ? SysStringLen(m_value) : 0; }

private:
    BSTR m_value = nullptr;
};

} // namespace winsys
