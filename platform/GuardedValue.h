#pragma once

#include <mutex>
#include <utility>

// A value read and written from more than one thread: the one way the items,
// models and threads keep a property that QML reads on the main thread while
// a worker sets it. Every read copies under the value's own lock; set()
// stores only a different value and tells the caller whether it changed, so
// the owner emits its change signal outside the lock:
//
//     QString Thing::lastErr() const { return m_lastErr.get(); }
//     void Thing::setLastErr(const QString& v) { if (m_lastErr.set(v)) emit lastErrChanged(); }
//
// Lists compare element by element (operator==), as property setters must.
//
// NOTE: std::mutex rather than QMutex: the thread sanitizer does not see
// Qt 5's QMutex hand a value over once the lock was contended (that path
// runs in the uninstrumented Qt library), and so reports races that are not.
template <typename T>
class GuardedValue
{
public:
    GuardedValue() = default;
    explicit GuardedValue(T initial) : m_value(std::move(initial)) {}
    GuardedValue(const GuardedValue&) = delete;
    GuardedValue& operator=(const GuardedValue&) = delete;

    T get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

    // Stores value and returns true when it differs from the one held.
    bool set(const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_value == value)
            return false;
        m_value = value;
        return true;
    }

    // Replaces the value and returns the one it held, in one step (a flag
    // that must be taken exactly once, for example).
    T exchange(T value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_value, value);
        return value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};
