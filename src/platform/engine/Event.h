#pragma once
// Event<Args...>: a plain multicast event. Listeners are called in the order they were added. Listeners may add
// or remove listeners (also themselves) while the event runs: a listener removed during a call is not called any
// more; one added during a call is first called by the next Invoke.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine/Ref.h"

namespace engine {

class Object;

// Identifies one added listener; 0 is "none".
using ListenerId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    // Copies take the listeners, not the state of a call that is running.
    Event(const Event& o) : entries_(o.entries_), nextId_(o.nextId_) { Compact(); }
    Event& operator=(const Event& o) {
        if (this != &o) {
            entries_ = o.entries_;
            nextId_ = o.nextId_;
            pendingCompact_ = true;
            if (depth_ == 0) Compact();
        }
        return *this;
    }
    ~Event() = default;

    ListenerId Add(Handler handler) {
        ListenerId id = ++nextId_;
        entries_.push_back(Entry{id, std::move(handler), {}, false});
        return id;
    }
    // Adds a listener that belongs to an engine object: it is skipped and dropped once the object is destroyed.
    template <class O>
    ListenerId Add(O* owner, Handler handler) {
        ListenerId id = ++nextId_;
        entries_.push_back(Entry{id, std::move(handler), Ref<Object>(owner), true});
        return id;
    }
    // Removes a listener; returns false when it was not there.
    bool Remove(ListenerId id) {
        for (auto& e : entries_) {
            if (e.id == id && e.handler) {
                e.handler = nullptr;
                pendingCompact_ = true;
                if (depth_ == 0) Compact();
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& e : entries_) e.handler = nullptr;
        pendingCompact_ = true;
        if (depth_ == 0) Compact();
    }
    // Number of live listeners.
    std::size_t Count() const {
        std::size_t n = 0;
        for (auto& e : entries_)
            if (e.handler && (!e.owned || e.owner.get())) ++n;
        return n;
    }
    bool empty() const { return Count() == 0; }

    void Invoke(Args... args) {
        // A listener may free the object that holds this event (DestroyImmediate) or throw: the token tells
        // whether the event still exists, the guard ends the call either way.
        if (!alive_) alive_ = std::make_shared<char>();
        std::weak_ptr<char> alive = alive_;
        struct Depth {
            Event* e;
            std::weak_ptr<char>& alive;
            ~Depth() {
                if (alive.expired()) return;
                if (--e->depth_ == 0 && e->pendingCompact_) e->Compact();
            }
        } depth{this, alive};
        ++depth_;
        std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
            if (!entries_[i].handler) continue;
            if (entries_[i].owned && !entries_[i].owner.get()) {
                entries_[i].handler = nullptr;
                pendingCompact_ = true;
                continue;
            }
            Handler h = entries_[i].handler;  // a copy: the listener may remove itself while it runs
            h(args...);
            if (alive.expired()) return;
        }
    }
    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

private:
    struct Entry {
        ListenerId id;
        Handler handler;
        Ref<Object> owner;
        bool owned;
    };
    void Compact() {
        std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
        pendingCompact_ = false;
    }
    std::vector<Entry> entries_;
    ListenerId nextId_ = 0;
    int depth_ = 0;
    bool pendingCompact_ = false;
    std::shared_ptr<char> alive_;  // made on the first Invoke; never shared with copies
};

}  // namespace engine
