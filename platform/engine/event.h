#pragma once
// Multicast events. Handlers are added and removed by identity: an object and one of its
// methods, or a token for a free function. Raising walks the handlers present when it began, so
// a handler may add or remove handlers (itself included) safely. A handler whose object is an
// engine Object that has since been destroyed is skipped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/object.h"

namespace engine {

struct EventToken {
    uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
};

template <class... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    template <class C>
    void Add(C* target, void (C::*method)(Args...)) {
        if (!target) return;
        Handler h;
        h.target = target;
        h.method = KeyOf(method);
        h.type = &typeid(C);
        if constexpr (std::is_base_of_v<Object, C>) h.owner = static_cast<const Object*>(target)->id();
        h.call = [target, method](Args... args) { (target->*method)(args...); };
        Append(std::move(h));
    }

    // Removes the most recently added handler with this object and method; nothing if none.
    template <class C>
    void Remove(C* target, void (C::*method)(Args...)) {
        const MethodKey key = KeyOf(method);
        auto matches = [&](const Handler& h) {
            return !h.removed && h.target == target && h.type == &typeid(C) && h.method == key;
        };
        for (size_t i = added_.size(); i-- > 0;) {
            if (matches(added_[i])) {
                added_.erase(added_.begin() + ptrdiff_t(i));
                return;
            }
        }
        for (size_t i = handlers_.size(); i-- > 0;) {
            if (matches(handlers_[i])) {
                Erase(i);
                return;
            }
        }
    }

    EventToken Add(Function function) { return AddOwned(nullptr, std::move(function)); }

    // A function that only runs while `owner` lives.
    EventToken AddOwned(const Object* owner, Function function) {
        Handler h;
        h.call = std::move(function);
        if (owner) h.owner = owner->id();
        h.token = ++lastToken_;
        const uint64_t token = h.token;
        Append(std::move(h));
        return {token};
    }

    void Remove(EventToken token) {
        if (token.value == 0) return;
        for (size_t i = 0; i < handlers_.size(); ++i) {
            if (!handlers_[i].removed && handlers_[i].token == token.value) {
                Erase(i);
                return;
            }
        }
        std::erase_if(added_, [&](const Handler& h) { return h.token == token.value; });
    }

    void Invoke(Args... args) {
        const size_t count = handlers_.size();
        ++depth_;
        for (size_t i = 0; i < count; ++i) {
            Handler& h = handlers_[i];
            if (h.removed) continue;
            if (h.owner.index != 0 && ObjectRegistry::Resolve(h.owner) == nullptr) continue;
            h.call(args...);  // handlers added meanwhile wait in added_, so h stays put
        }
        if (--depth_ == 0) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

    void Clear() {
        added_.clear();
        if (depth_ == 0) {
            handlers_.clear();
            return;
        }
        for (Handler& h : handlers_) h.removed = true;
        dirty_ = true;
    }
    // Live handlers (destroyed owners still count until the next raise).
    size_t Count() const {
        size_t n = added_.size();
        for (const Handler& h : handlers_) n += !h.removed;
        return n;
    }
    bool Empty() const { return Count() == 0; }

private:
    using MethodKey = std::array<unsigned char, 2 * sizeof(void*)>;

    template <class M>
    static MethodKey KeyOf(M method) {
        static_assert(sizeof(M) <= sizeof(MethodKey));
        MethodKey key{};
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }

    struct Handler {
        const void* target = nullptr;
        MethodKey method{};
        const std::type_info* type = nullptr;
        ObjectId owner;
        uint64_t token = 0;
        bool removed = false;
        Function call;
    };

    // While a raise is under way the handler list must not move: the running handler lives in it.
    void Append(Handler h) {
        if (depth_ > 0) {
            added_.push_back(std::move(h));
            dirty_ = true;
        } else {
            handlers_.push_back(std::move(h));
        }
    }

    void Erase(size_t i) {
        if (depth_ > 0) {
            handlers_[i].removed = true;  // its function may be running: destroy it after the raise
            dirty_ = true;
        } else {
            handlers_.erase(handlers_.begin() + ptrdiff_t(i));
        }
    }

    void Compact() {
        if (!dirty_) return;
        std::erase_if(handlers_, [](const Handler& h) { return h.removed; });
        for (Handler& h : added_) handlers_.push_back(std::move(h));
        added_.clear();
        dirty_ = false;
    }

    std::vector<Handler> handlers_;
    std::vector<Handler> added_;
    uint64_t lastToken_ = 0;
    int depth_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
