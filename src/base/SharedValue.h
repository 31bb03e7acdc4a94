#pragma once

#include <QStringList>

#include <mutex>
#include <utility>

// A value that one thread replaces while others read it: readers always get a
// whole old or whole new value. Copies are cheap for Qt's implicitly shared
// types, so the lock is held only for a reference-count bump.
template <class T> class SharedValue
{
public:
    SharedValue() = default;
    explicit SharedValue(T value) : m_value(std::move(value)) {}
    SharedValue(const SharedValue&) = delete;
    SharedValue& operator=(const SharedValue&) = delete;

    T get() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            std::swap(m_value, value);
        }
        // the old value dies here, outside the lock
    }
    operator T() const { return get(); }
    SharedValue& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};

// A sorted list of texts without duplicates (compared ignoring case, as the
// exclusion lists of the settings are kept), safe to replace while read.
class SortedStringList
{
public:
    void set(const QStringList& items);
    void add(const QString& item);
    void clear() { m_items.set({}); }
    QStringList items() const { return m_items.get(); }
    qsizetype count() const { return m_items.get().size(); }

private:
    SharedValue<QStringList> m_items;
};
