#pragma once
// Every scene object and component is an Object with a slot in one registry. Other objects
// never point at it directly for longer than a call: they keep a Ref<T> (slot index plus
// generation), which reads as null as soon as its target is destroyed, even if the slot has
// been reused since.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

struct ObjectId {
    uint32_t index = 0;  // slot 0 is never used, so a default id is null
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

class Object;

// Slots of live objects. Main thread only.
class ObjectRegistry {
public:
    static ObjectId Register(Object* object);
    static void Release(ObjectId id);
    static Object* Resolve(ObjectId id);
    static size_t LiveCount();
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    virtual std::string_view Name() const = 0;

private:
    ObjectId id_;
};

// A handle that reads as null once its object is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : id_(object ? static_cast<const Object*>(object)->id() : ObjectId{}) {}
    Ref(T& object) : id_(static_cast<const Object&>(object).id()) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The object, or nullptr when it was never set or has been destroyed.
    T* Get() const { return static_cast<T*>(ObjectRegistry::Resolve(id_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId id() const { return id_; }

    bool operator==(const Ref& other) const { return id_ == other.id_; }
    bool operator==(const T* other) const { return Get() == other; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    ObjectId id_;
};

}  // namespace engine
