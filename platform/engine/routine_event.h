#pragma once
// An event whose subscribers each answer with a routine, run one after another: the scene
// switch waits for every loading step a scene has (the level ground, then the track) before it
// goes on. Subscribers are added and removed by object and method, as with Event; one whose
// object has been destroyed, or that was removed meanwhile, is skipped when its turn comes.

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace engine {

template <class... Args>
class RoutineEvent {
public:
    template <class C>
    void Add(C* target, Routine (C::*method)(Args...)) {
        if (!target) return;
        Handler h;
        h.target = target;
        std::memcpy(h.method, &method, sizeof method);
        h.type = &typeid(C);
        h.id = ++lastId_;
        if constexpr (std::is_base_of_v<Object, C>) h.owner = static_cast<const Object*>(target)->id();
        h.call = [target, method](Args... args) { return (target->*method)(args...); };
        handlers_.push_back(std::move(h));
    }

    template <class C>
    void Remove(C* target, Routine (C::*method)(Args...)) {
        unsigned char key[sizeof(Handler::method)] = {};
        std::memcpy(key, &method, sizeof method);
        for (size_t i = handlers_.size(); i-- > 0;) {
            const Handler& h = handlers_[i];
            if (h.target == target && h.type == &typeid(C) && std::memcmp(h.method, key, sizeof key) == 0) {
                handlers_.erase(handlers_.begin() + ptrdiff_t(i));
                return;
            }
        }
    }

    size_t Count() const { return handlers_.size(); }

    // Runs each subscriber's routine in subscription order, each to its end before the next.
    Routine RunEach(Args... args) {
        std::vector<uint64_t> ids;
        for (const Handler& h : handlers_) ids.push_back(h.id);
        for (uint64_t id : ids) {
            const Handler* h = FindLive(id);
            if (!h) continue;
            co_await h->call(args...);
        }
    }

private:
    struct Handler {
        const void* target = nullptr;
        unsigned char method[2 * sizeof(void*)] = {};
        const std::type_info* type = nullptr;
        ObjectId owner;
        uint64_t id = 0;
        std::function<Routine(Args...)> call;
    };

    const Handler* FindLive(uint64_t id) const {
        for (const Handler& h : handlers_) {
            if (h.id != id) continue;
            if (h.owner.index != 0 && !ObjectRegistry::Resolve(h.owner)) return nullptr;
            return &h;
        }
        return nullptr;
    }

    std::vector<Handler> handlers_;
    uint64_t lastId_ = 0;
};

}  // namespace engine
