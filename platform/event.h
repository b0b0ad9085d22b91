#pragma once
// The one event binding every control and engine class uses: a handler, a guard on the
// receiving object, and an extra value. An event fires synchronously on the raising thread and
// is skipped when its receiver is gone or being destroyed. The guard is safe when an event fires
// on a worker thread: a receiver's detachEvents() waits for firings under way and blocks new ones.
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <type_traits>
#include <vector>

namespace plat {

class ReceiverToken {
public:
    // Returns false when the receiver is gone; otherwise keeps it from finishing its destruction
    // (shared lock) until release().
    bool acquire()
    {
        m_lock.lock_shared();
        if (m_alive.load(std::memory_order_acquire)) {
            heldByThisThread().push_back(this);
            return true;
        }
        m_lock.unlock_shared();
        return false;
    }
    void release()
    {
        auto& held = heldByThisThread();
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if (*it == this) {
                held.erase(std::next(it).base());
                break;
            }
        }
        m_lock.unlock_shared();
    }
    void invalidate()
    {
        // A handler that destroys its own receiver: block later firings, but do not wait for
        // ourselves.
        for (ReceiverToken* t : heldByThisThread()) {
            if (t == this) {
                m_alive.store(false, std::memory_order_release);
                return;
            }
        }
        std::unique_lock lock(m_lock);
        m_alive.store(false, std::memory_order_release);
    }
    bool alive() const { return m_alive.load(std::memory_order_acquire); }

private:
    static std::vector<ReceiverToken*>& heldByThisThread()
    {
        thread_local std::vector<ReceiverToken*> held;
        return held;
    }

    std::shared_mutex m_lock;
    std::atomic<bool> m_alive{true};
};

// Base of every object that receives events. Its destructor detaches; a receiver whose events can
// fire on other threads calls detachEvents() first thing in its own destructor.
class EventReceiver {
public:
    EventReceiver() : m_token(std::make_shared<ReceiverToken>()) {}
    EventReceiver(const EventReceiver&) : m_token(std::make_shared<ReceiverToken>()) {}
    EventReceiver& operator=(const EventReceiver&) { return *this; }
    virtual ~EventReceiver() { detachEvents(); }

    void detachEvents() { m_token->invalidate(); }
    std::shared_ptr<ReceiverToken> eventToken() const { return m_token; }

private:
    std::shared_ptr<ReceiverToken> m_token;
};

template <typename Signature> class Event;

template <typename R, typename... Args> class Event<R(Args...)> {
public:
    using Handler = std::function<R(Args...)>;

    // Binds the event to a receiver; replaces an earlier binding.
    void bind(const EventReceiver* receiver, Handler handler, qint64 extra = 0)
    {
        m_token = receiver ? receiver->eventToken() : nullptr;
        m_handler = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
        m_extra = extra;
        m_bound = true;
    }
    // A binding without a receiver object (free handlers, tests).
    void bind(Handler handler, qint64 extra = 0)
    {
        m_token.reset();
        m_handler = handler ? std::make_shared<const Handler>(std::move(handler)) : nullptr;
        m_extra = extra;
        m_bound = true;
    }
    void unbind()
    {
        m_handler = nullptr;
        m_token.reset();
        m_bound = false;
    }

    bool isBound() const { return m_bound && m_handler; }
    qint64 extra() const { return m_extra; }

    // Fires the event; the result is empty when nothing handled it.
    auto fire(Args... args) const
    {
        if constexpr (std::is_void_v<R>) {
            callGuarded([&](const Handler& handler) { handler(args...); });
        } else {
            std::optional<R> result;
            callGuarded([&](const Handler& handler) { result = handler(args...); });
            return result;
        }
    }

    // Fires and returns the handler's result, or fallback when nothing handled it.
    template <typename T = R> std::enable_if_t<!std::is_void_v<T>, T> fireOr(T fallback, Args... args) const
    {
        auto r = fire(args...);
        return r ? *r : fallback;
    }

private:
    template <typename F> void callGuarded(F&& call) const
    {
        if (!isBound())
            return;
        // A handler may unbind or rebind this event, or destroy the object that holds it: the
        // handler being called stays alive until it returns.
        const std::shared_ptr<const Handler> handler = m_handler;
        if (!m_token) {
            call(*handler);
            return;
        }
        std::shared_ptr<ReceiverToken> token = m_token;  // stays valid while we fire
        if (!token->acquire())
            return;
        struct Release {
            ReceiverToken* t;
            ~Release() { t->release(); }
        } release{token.get()};
        call(*handler);
    }

    std::shared_ptr<const Handler> m_handler;
    std::shared_ptr<ReceiverToken> m_token;
    qint64 m_extra = 0;
    bool m_bound = false;
};

}  // namespace plat
