#pragma once
// A recursive mutex that serves waiting threads in arrival order. The adapter link is shared
// by a worker issuing command after command and the user-interface thread painting a view: a
// plain mutex lets the worker take the lock straight back after each command, and the view
// can starve for hundreds of commands. With tickets, the view waits for one command at most.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CFairRecursiveMutex
{
public:
    void lock()
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        const std::thread::id me = std::this_thread::get_id();
        if (m_nDepth > 0 && m_owner == me) {
            ++m_nDepth;
            return;
        }
        const std::uint64_t nTicket = m_nNextTicket++;
        if (m_nServing != nTicket) {
            ++m_nWaiters;
            m_cv.wait(guard, [&] { return m_nServing == nTicket; });
            --m_nWaiters;
        }
        m_owner = me;
        m_nDepth = 1;
    }

    bool try_lock()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        const std::thread::id me = std::this_thread::get_id();
        if (m_nDepth > 0 && m_owner == me) {
            ++m_nDepth;
            return true;
        }
        if (m_nDepth > 0 || m_nServing != m_nNextTicket)
            return false;
        ++m_nNextTicket;
        m_owner = me;
        m_nDepth = 1;
        return true;
    }

    void unlock()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (--m_nDepth > 0)
            return;
        m_owner = std::thread::id();
        ++m_nServing;
        if (m_nWaiters > 0)
            m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uint64_t m_nNextTicket = 0;
    std::uint64_t m_nServing = 0;
    std::thread::id m_owner;
    int m_nDepth = 0;
    int m_nWaiters = 0;
};
